// The text a library call left in a caller's buffer, up to its terminator
// or the buffer's end.
#pragma once

#include <cstring>
#include <string>

namespace sundrell {

inline std::string BufferText(const char* buffer, std::size_t size) {
  return std::string(buffer, strnlen(buffer, size));
}

}  // namespace sundrell
