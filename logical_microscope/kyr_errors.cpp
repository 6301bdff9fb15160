// The process error record and the error helpers shared by every family.
#include "kyr_internal.h"
#include "qz_kyr.h"

namespace kyr {

namespace {
ErrorRecord g_errorRecord{};
}  // namespace

ErrorRecord* ErrorRec() { return &g_errorRecord; }

void ErrorSink::Fail(std::int32_t number, const char* insert1, const char* insert2, const char* insert3) const {
  std::uint32_t local = 0;
  SetError(err != nullptr ? err : &local, module, kClassConfig, number, insert1, insert2, insert3, record);
}

void Fail(std::uint32_t* err, std::int32_t module, std::int32_t number, const char* insert1, const char* insert2,
          const char* insert3) {
  ErrorSink{module, err, ErrorRec()}.Fail(number, insert1, insert2, insert3);
}

bool CheckHandle(const void* handle, std::int32_t typeId, std::uint32_t* err) {
  if (handle != nullptr) return true;
  Fail(err, typeId, kErrBadParameter);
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

QZ_EXPORT std::int32_t QZAPI KyrGetLastError(ErrorRecord* record) {
  if (record != nullptr) *record = *kyr::ErrorRec();
  *kyr::ErrorRec() = ErrorRecord{};
  return 0;
}
