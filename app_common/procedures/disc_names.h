// Names of the condenser disc holes as the stand gives them.
#pragma once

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

}  // namespace qz
