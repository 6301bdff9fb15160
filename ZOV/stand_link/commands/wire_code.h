// A wire-command code is five digits "UUCCC": the unit UU and the command
// CCC of that unit ("71022": unit 71, command 22). Parameters may follow
// the code ("70024 2"); these helpers read the first five characters only.
// The codes themselves are named per unit in the tables beside this header
// (current_stand_commands.h).
#pragma once

#include <cstddef>
#include <string_view>

namespace qzcmd {

inline constexpr std::size_t kWireCodeLength = 5;
// The longest command line a stand takes: code, parameters and the CR.
inline constexpr std::size_t kMaxCommandLine = 263;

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

// The code as one number ("71022": 71022), as the stand's "$" messages and
// report masks are handled; -1 when the text starts with no code.
constexpr int AsInteger(std::string_view code) {
  if (!StartsWithWireCode(code)) return -1;
  return UnitOf(code) * 1000 + NumberOf(code);
}

// A code followed by one blank ("82032 "), as a constant text for tables of
// command prefixes: WithBlank<condenser::kMethodTableItem>::text.
template <const char (&Code)[kWireCodeLength + 1]>
struct WithBlank {
  static_assert(StartsWithWireCode(Code));
  static constexpr char text[] = {Code[0], Code[1], Code[2], Code[3], Code[4], ' ', '\0'};
};

// A code, a blank and a one-character parameter ("82044 1"), as a constant
// text: WithParameter<condenser::kSetProcedureDialog, '1'>::text.
template <const char (&Code)[kWireCodeLength + 1], char Parameter>
struct WithParameter {
  static_assert(StartsWithWireCode(Code));
  static constexpr char text[] = {Code[0], Code[1], Code[2], Code[3], Code[4], ' ', Parameter, '\0'};
};

}  // namespace qzcmd
