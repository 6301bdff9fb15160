/*
 * Formats magnifications for display and finds a tube's camera exits.
 */
#include "wizard/shell/pages/tube_page_helpers.h"

#include <cstdio>

#include "platform/text.h"
#include "wizard/stand_model.h"

namespace sundrell {

std::string Fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Slots are visited in order, so the first index returned is the lowest camera slot; a tube
// without cameras gives an empty list.
std::vector<int> CameraExitIndexes(const CTube& tube) {
  std::vector<int> indexes;
  for (int i = 0; i < kMaxTubeExits; ++i) {
    const CTubeExit* e = tube.currentExits[static_cast<std::size_t>(i)];
    if (e != nullptr && e->inUse != 0 && e->exitType == "StandardTvExit" && !plat::Contains(e->name, "PORT"))
      indexes.push_back(i);
  }
  return indexes;
}

std::string EyepieceText(double magnification) {
  std::string text = Fixed(magnification, 1);
  // The cut follows the rounding to one decimal: 7.96 becomes "8.0" and then "8".
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  return text;
}

}  // namespace sundrell
