// Where a dialog's background bitmap goes: mode 1 stretched over the client
// area, mode 2 centred (after the normal erase; a larger bitmap lands at
// negative coordinates), any other mode tiled from the top-left corner.
#pragma once

#include <vector>

#include "app_common/ui/draw_list.h"

namespace qzui {

inline constexpr int kBackgroundTile = 0;
inline constexpr int kBackgroundStretch = 1;
inline constexpr int kBackgroundCentre = 2;

struct BackgroundPlan {
  bool eraseFirst = false;  // the plain background is painted first
  std::vector<Rect> copies;  // destination of each copy of the whole bitmap
};

BackgroundPlan PlanBackground(int mode, int clientWidth, int clientHeight, int imageWidth, int imageHeight);

}  // namespace qzui
