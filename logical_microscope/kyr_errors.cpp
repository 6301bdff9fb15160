// The process error record and the error helpers shared by every family.
#include <mutex>
#include <unordered_map>

#include "logical_microscope/kyr_internal.h"
#include "logical_microscope/qz_kyr.h"

namespace kyr {

namespace {
// One record serves the whole process, not one per thread, so a later failure replaces an earlier
// one that nobody has fetched.
ErrorRecord g_errorRecord{};
}  // namespace

ErrorRecord* ErrorRec() { return &g_errorRecord; }

// A caller may pass no error flag; the local one takes its place so that the details still reach
// SetError.
void ErrorSink::Fail(std::int32_t number, const char* insert1, const char* insert2, const char* insert3) const {
  std::uint32_t local = 0;
  SetError(err != nullptr ? err : &local, module, kClassConfig, number, insert1, insert2, insert3, record);
}

void Fail(std::uint32_t* err, std::int32_t module, std::int32_t number, const char* insert1, const char* insert2,
          const char* insert3) {
  ErrorSink{module, err, ErrorRec()}.Fail(number, insert1, insert2, insert3);
}

namespace {

std::mutex g_liveMutex;

// Never destroyed: handles may still be closed while the process ends.
std::unordered_map<const void*, std::int32_t>& LiveHandles() {
  static auto* handles = new std::unordered_map<const void*, std::int32_t>();
  return *handles;
}

// The family of a live handle; 0 for anything else.
std::int32_t LiveFamily(const void* handle) {
  if (handle == nullptr) return 0;
  std::lock_guard<std::mutex> lock(g_liveMutex);
  const auto found = LiveHandles().find(handle);
  return found != LiveHandles().end() ? found->second : 0;
}

}  // namespace

// An address that is already listed takes the new family, so a reused address is not judged by its
// former owner.
void RegisterHandle(const void* handle, std::int32_t family) {
  if (handle == nullptr) return;
  std::lock_guard<std::mutex> lock(g_liveMutex);
  LiveHandles()[handle] = family;
}

// Call this before the memory is freed. The address may be handed out again at once, and a late
// release would remove the new owner's entry.
void ReleaseHandle(const void* handle) {
  if (handle == nullptr) return;
  std::lock_guard<std::mutex> lock(g_liveMutex);
  LiveHandles().erase(handle);
}

// Only the address is looked up and the handle is not read, so a closed handle can be tested too.
// The lock is gone on return: the answer does not keep the handle alive.
bool IsLiveHandle(const void* handle, std::int32_t family) {
  return handle != nullptr && LiveFamily(handle) == family;
}

bool CheckHandle(const void* handle, std::int32_t typeId, std::uint32_t* err) {
  if (IsLiveHandle(handle, typeId)) return true;
  Fail(err, typeId, kErrBadParameter);
  return false;
}

// The download family is tried without reporting anything; a handle of neither family is thus
// reported once, under the stand type.
bool CheckMicroscopeHandle(const void* handle, std::uint32_t* err) {
  if (IsLiveHandle(handle, kTypeDownload)) return true;
  return CheckHandle(handle, kTypeStand, err);
}

bool IsLiveComponentHandle(const void* handle) {
  const std::int32_t family = LiveFamily(handle);
  for (const SlotOps& slot : kSlots) {
    if (family != 0 && slot.typeId == family) return true;
  }
  return false;
}

char* CopyTextOut(std::int32_t typeId, char* buf, std::int32_t size, const char* src, std::uint32_t* err) {
  if (buf == nullptr || size < 1) {
    Fail(err, typeId, kErrBadParameter);
    return nullptr;
  }
  plat::CopyText(buf, size, src);
  return buf;
}

}  // namespace kyr

// Fetching also resets the record, so a second call yields an empty one. With a null record the
// call only resets.
QZ_EXPORT std::int32_t QZAPI KyrGetLastError(ErrorRecord* record) {
  if (record != nullptr) *record = *kyr::ErrorRec();
  *kyr::ErrorRec() = ErrorRecord{};
  return 0;
}
