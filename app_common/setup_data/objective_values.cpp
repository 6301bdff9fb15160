/*
 * Blanks two marker characters in a lens description in place, and maps dip depths to choice
 * indexes and back, keeping no state.
 */
#include "app_common/setup_data/objective_values.h"

namespace qzsetup {

void BlankLensDescriptionMarks(std::string& text) {
  for (char& c : text)
    if (c == '\x15' || c == '#') c = ' ';
}

int FocDipToIndex(std::int32_t value) {
  if (value == 0) return 0;
  if (value >= 50001 && value <= 99999) return 1;
  if (value >= 100001 && value <= 159999) return 2;
  if (value >= 160001 && value <= 209999) return 3;
  return -1;
}

// The values given for 1 to 3 lie inside the ranges of FocDipToIndex: 54819 gives 1 again.
std::int32_t IndexToFocDip(int index) {
  switch (index) {
    case 0:
      return 0;
    case 1:
      return 54819;
    case 2:
      return 109637;
    case 3:
      return 164456;
    default:
      return -1;
  }
}

}  // namespace qzsetup
