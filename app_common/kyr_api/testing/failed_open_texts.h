// The English advice every program's box of a failed open of the logical
// microscope ends with (failed_open.h), as the programs' tests expect it.
#pragma once

#include <string>

namespace qz::testing {

// A port or protocol failure: the stand and its port.
inline const std::string kConnectionAdvice =
    "Check that the stand is switched on and connected to the port the kit names, and that it is the stand the kit "
    "is made for (the configuration editor Calvestr chooses the kit's stand and its port).";
// Any other failure: the kit's configuration.
inline const std::string kConfigurationAdvice =
    "Check the kit's configuration: the setup wizard and the configuration editor set it up.";
// A reply garbled on the line.
inline const std::string kGarbledAdvice =
    "A reply garbled on the way is a fault of the line: check the cable between the stand and the port and its "
    "plugs, keep it away from what may disturb it (motors, mains cables), then try again.";
// A port another program holds (holder: "<program> (process <id>)").
inline std::string HeldPortAdvice(const std::string& holder) {
  return "Another program holds the port: " + holder + ". Close it, then try again.";
}
// The end of a box's text after its blank line: the advice it gives.
inline std::string AdviceOf(const std::string& text) {
  const std::size_t at = text.rfind("\n\n");
  return at == std::string::npos ? std::string() : text.substr(at + 2);
}

}  // namespace qz::testing
