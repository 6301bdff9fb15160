// Tube value helpers shared by the control program and the setup wizard:
// the exit each page writes for a tube code, and the two-decimal number
// text of the adapter and chip pages.
#pragma once

#include <optional>
#include <string>

namespace qzsetup {

// GYV family: the tube codes 3, 20, 21, 30, 31 and the motorised 102, 103.
bool IsGyvFamilyTube(int tubeCode);

// The exit a writer kind (1 visual, 2 and 3 camera exits, 4 and 5 the ports
// of a motorised tube) names for a tube code, with its exit record index
// and the exit type written; none when the kind writes nothing there.
struct ExitTarget {
  const char* exitName;
  int record;
  const char* exitType;
};
std::optional<ExitTarget> ExitForWriterKind(int kind, int tubeCode);

// The absolute value rounded to two decimals: integer digits (none below 1),
// a point and two decimals; 12.5 gives "12.50", 0.05 gives ".05".
std::string FormatTwoDecimals(double value);

}  // namespace qzsetup
