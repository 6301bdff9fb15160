/*
 * Turns a background mode and the two sizes into a list of destination rectangles, without
 * painting anything.
 */
#include "app_common/ui/background_layout.h"

namespace qzui {

BackgroundPlan PlanBackground(int mode, int w, int h, int iw, int ih) {
  BackgroundPlan plan;
  if (mode == kBackgroundStretch) {
    plan.copies.push_back(Rect{0, 0, w, h});
  } else if (mode == kBackgroundCentre) {
    plan.eraseFirst = true;
    // A bitmap 140 wide in a client area of 100 starts at x = -20.
    const int x = (w - iw) / 2, y = (h - ih) / 2;
    plan.copies.push_back(Rect{x, y, x + iw, y + ih});
  } else if (iw > 0 && ih > 0) {
    // Zero image sizes are excluded above, as the loops would never advance. Tiles may overhang:
    // width 100 with 40-pixel tiles gives 0, 40 and 80.
    for (int y = 0; y < h; y += ih) {
      for (int x = 0; x < w; x += iw) plan.copies.push_back(Rect{x, y, x + iw, y + ih});
    }
  }
  return plan;
}

}  // namespace qzui
