// A wire-command code is five digits "UUCCC": the unit UU and the command
// CCC of that unit ("71022": unit 71, command 22). Parameters may follow
// the code ("70024 2"); these helpers read the first five characters only.
#pragma once

#include <cstddef>
#include <string_view>

namespace qzcmd {

inline constexpr std::size_t kWireCodeLength = 5;

// Whether text starts with a five-digit code.
constexpr bool StartsWithWireCode(std::string_view text) {
  if (text.size() < kWireCodeLength) return false;
  for (std::size_t i = 0; i < kWireCodeLength; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// The unit of a code ("71022": 71); -1 when the text starts with no code.
constexpr int UnitOf(std::string_view code) {
  if (!StartsWithWireCode(code)) return -1;
  return (code[0] - '0') * 10 + (code[1] - '0');
}

// The command number within its unit ("71022": 22); -1 when the text starts
// with no code.
constexpr int NumberOf(std::string_view code) {
  if (!StartsWithWireCode(code)) return -1;
  return (code[2] - '0') * 100 + (code[3] - '0') * 10 + (code[4] - '0');
}

}  // namespace qzcmd
