// Stand type codes from the configured stand name, as each program
// classifies it: the first pattern of the program's table that occurs in the
// name decides. Shared by the control program and the setup wizard, whose
// tables differ in order and entries.
#pragma once

#include <functional>
#include <span>
#include <string>

namespace qzsetup {

struct StandNamePattern {
  const char* part;
  int code;
};

// The stand type code of the older "OSKA" stand: 3, or 6 with a newer
// firmware.
inline constexpr int kOskaStandCode = 3;
inline constexpr int kNewerOskaStandCode = 6;

// The code of the first pattern whose part occurs in the name, 0 when none
// does. A match of the code kOskaStandCode asks firmware() for the stand's
// firmware version and gives kNewerOskaStandCode when the version contains
// "2.4", "2.5", "2.6", "2.7" or "3.".
int ClassifyStandName(const std::string& standName, std::span<const StandNamePattern> patterns,
                      const std::function<std::string()>& firmware);

}  // namespace qzsetup
