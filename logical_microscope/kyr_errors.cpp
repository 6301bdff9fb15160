// The process error record and the error helpers shared by every family.
#include <cstring>

#include "kyr_internal.h"
#include "qz_kyr.h"

namespace kyr {

namespace {
ErrorRecord g_errorRecord{};
}  // namespace

ErrorRecord* ErrorRec() { return &g_errorRecord; }

void Fail(std::uint32_t* err, std::int32_t module, std::int32_t number, const char* insert1, const char* insert2,
          const char* insert3) {
  std::uint32_t local = 0;
  SetError(err != nullptr ? err : &local, module, kClassConfig, number, insert1, insert2, insert3, ErrorRec());
}

bool CheckHandle(const void* handle, std::int32_t typeId, std::uint32_t* err) {
  if (handle != nullptr) return true;
  Fail(err, typeId, kErrBadParameter);
  return false;
}

void CopyText(char* dst, std::int32_t size, const char* src) {
  if (dst == nullptr || size < 1) return;
  const std::size_t n = src == nullptr ? 0 : strnlen(src, static_cast<std::size_t>(size) - 1);
  if (n > 0) std::memcpy(dst, src, n);
  dst[n] = '\0';
}

char* CopyTextOut(std::int32_t typeId, char* buf, std::int32_t size, const char* src, std::uint32_t* err) {
  if (buf == nullptr || size < 1) {
    Fail(err, typeId, kErrBadParameter);
    return nullptr;
  }
  CopyText(buf, size, src);
  return buf;
}

}  // namespace kyr

QZ_EXPORT std::int32_t QZAPI KyrGetLastError(ErrorRecord* record) {
  if (record != nullptr) *record = *kyr::ErrorRec();
  *kyr::ErrorRec() = ErrorRecord{};
  return 0;
}
