// Texts the stand and the procedure files deliver: condenser disc hole names
// and decimal numbers.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>

namespace qz {

// The name with every blank removed; an empty result becomes "-?-".
inline std::string DiscNameWithoutBlanks(std::string_view name) {
  std::string out;
  for (char c : name)
    if (c != ' ') out += c;
  return out.empty() ? "-?-" : out;
}

// atoi of a 32-bit platform: the decimal number after leading blanks, 0
// without digits, saturated on overflow.
inline int LeadingNumber(const char* text) {
  return static_cast<int>(std::clamp<long long>(std::strtoll(text, nullptr, 10), INT_MIN, INT_MAX));
}

}  // namespace qz
