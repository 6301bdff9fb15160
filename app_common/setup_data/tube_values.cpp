/*
 * Stateless helpers. A writer kind and a tube code pick one exit, with the family test shared by
 * kinds 2 and 3, and a number becomes two-decimal text without its sign.
 */
#include "app_common/setup_data/tube_values.h"

#include <cmath>
#include <cstdio>

namespace qzsetup {

bool IsGyvFamilyTube(int tubeCode) {
  switch (tubeCode) {
    case 3:
    case 20:
    case 21:
    case 30:
    case 31:
    case 102:
    case 103:
      return true;
    default:
      return false;
  }
}

std::optional<ExitTarget> ExitForWriterKind(int kind, int tubeCode) {
  // Codes 102 and 103 also pass the family test, so kinds 2 to 5 all name an exit for them: 102
  // with kind 4 gives record 3.
  const bool motorisedGyv = tubeCode == 102 || tubeCode == 103;
  switch (kind) {
    case 1:
      return ExitTarget{"VIS_EXIT", 1, "VisualExit"};
    case 2:
      if (tubeCode == 1) return ExitTarget{"WUK_LEFT_EXIT", 2, "StandardTvExit"};
      if (tubeCode == 2) return ExitTarget{"HO_LEFT_EXIT", 2, "StandardTvExit"};
      if (IsGyvFamilyTube(tubeCode)) return ExitTarget{"GYV_TOP_EXIT", 0, "StandardTvExit"};
      return std::nullopt;
    case 3:
      if (tubeCode == 1) return ExitTarget{"WUK_TOP_EXIT", 0, "StandardTvExit"};
      if (IsGyvFamilyTube(tubeCode)) return ExitTarget{"GYV_BACK_EXIT", 2, "StandardTvExit"};
      return std::nullopt;
    case 4:
      if (motorisedGyv) return ExitTarget{"GYVMOT_PORT1", 3, "StandardTvExit"};
      return std::nullopt;
    case 5:
      if (motorisedGyv) return ExitTarget{"GYVMOT_PORT2", 4, "StandardTvExit"};
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::string FormatTwoDecimals(double value) {
  // Rounding comes before the split into whole and cents, so a carry reaches the integer digits:
  // 0.999 becomes 100 cents and prints "1.00".
  const long long cents = std::llround(std::fabs(value) * 100.0);
  const long long whole = cents / 100;
  char text[32];
  if (whole == 0)
    std::snprintf(text, sizeof(text), ".%02lld", cents % 100);
  else
    std::snprintf(text, sizeof(text), "%lld.%02lld", whole, cents % 100);
  return text;
}

}  // namespace qzsetup
