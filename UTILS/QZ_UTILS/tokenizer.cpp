// Re-entrant tokenizer: each handle cuts tokens out of its own copy of the
// text.
#include <cstring>
#include <new>

#include "UTILS/QZ_UTILS/qz_utils.h"

struct StrTokExHandle {
  char* text;              // private copy, cut in place
  const char* delimiters;  // the caller's set, not copied
  char* cursor;            // where the next search starts
};

namespace {

bool IsDelimiter(char c, const char* delimiters) { return c != '\0' && std::strchr(delimiters, c) != nullptr; }

// Overwrites the run of delimiters at p with zeros; returns its end.
char* ClearDelimiterRun(char* p, const char* delimiters) {
  while (IsDelimiter(*p, delimiters)) *p++ = '\0';
  return p;
}

}  // namespace

QZ_EXPORT StrTokExHandle* QZAPI CreateStrTokEx(const char* text, const char* delimiters) {
  if (text == nullptr || delimiters == nullptr) return nullptr;
  auto* handle = new (std::nothrow) StrTokExHandle{};
  if (handle == nullptr) return nullptr;
  const std::size_t size = std::strlen(text) + 1;
  handle->text = new (std::nothrow) char[size];
  if (handle->text == nullptr) {
    delete handle;
    return nullptr;
  }
  std::memcpy(handle->text, text, size);
  handle->delimiters = delimiters;
  handle->cursor = handle->text;
  return handle;
}

QZ_EXPORT char* QZAPI GetStrTokEx(StrTokExHandle* handle, const char* delimiters) {
  if (handle == nullptr) return nullptr;
  if (delimiters != nullptr) handle->delimiters = delimiters;
  char* token = ClearDelimiterRun(handle->cursor, handle->delimiters);
  handle->cursor = token;
  if (*token == '\0') return nullptr;
  char* end = token;
  while (*end != '\0' && !IsDelimiter(*end, handle->delimiters)) ++end;
  handle->cursor = ClearDelimiterRun(end, handle->delimiters);
  return token;
}

QZ_EXPORT std::int32_t QZAPI CloseStrTokEx(StrTokExHandle* handle) {
  if (handle == nullptr) return 0;
  delete[] handle->text;
  delete handle;
  return 1;
}
