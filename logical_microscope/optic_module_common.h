// Queries that the fluorescence and transmitted-light modules answer the
// same way: description, version and hardware error.
#pragma once

#include <cstdint>
#include <cstdio>

#include "logical_microscope/component_queries.h"
#include "logical_microscope/kyr_internal.h"

namespace kyr::optics {

inline bool HasBuffer(const char* buf, std::int32_t size) { return buf != nullptr && size >= 1; }

// Ends a server-filled buffer in its last character.
inline void TerminateLast(char* buf, std::int32_t size) {
  if (HasBuffer(buf, size)) buf[size - 1] = '\0';
}

// The server's description when it has one, else the data file's; a
// server's text is ended in the buffer's last character.
inline char* Description(const ComponentBase& rec, ServerTextFn serverDescription, char* buf, std::int32_t size,
                         std::uint32_t* err) {
  ClearFlag(err);
  char* result = DescriptionOf(rec, serverDescription, buf, size, err);
  if (rec.bound == 1 && serverDescription != nullptr) TerminateLast(buf, size);
  return result;
}

// The stand hardware error number (class 2) the server reports, else 0.
inline std::int32_t HardwareError(const ComponentBase& rec, ServerGetIntFn serverError, std::uint32_t* err) {
  ClearFlag(err);
  return HardwareErrorOf(rec, serverError, err);
}

// Version text: the server's, ended in the buffer's last character, else "00".
inline void Version(const ComponentBase& rec, ServerTextFn serverVersion, char* buf, std::int32_t size,
                    std::uint32_t* err) {
  ClearFlag(err);
  VersionOf(rec, serverVersion, buf, size, err);
  if (rec.bound == 1 && serverVersion != nullptr) TerminateLast(buf, size);
}

// "Pos" followed by n.
inline void PositionKey(std::int32_t n, char* key, std::size_t size) {
  std::snprintf(key, size, "Pos%d", static_cast<int>(n));
}

}  // namespace kyr::optics
