// Dialog backgrounds: tiled, centred and stretched.
#include <gmock/gmock.h>

#include "app_common/ui/ui_model.h"

using namespace qzui;
using ::testing::ElementsAre;

namespace {

TEST(Background, TilesCoverTheClientAreaFromTheCorner) {
  const BackgroundPlan plan = PlanBackground(kBackgroundTile, 640, 480, 300, 238);
  EXPECT_FALSE(plan.eraseFirst);
  // Columns start at 0, 300 and 600 and rows at 0, 238 and 476, making 3 x 3 copies. The last ones
  // overhang the client area: only 4 pixel rows of the bottom ones fall inside it.
  ASSERT_EQ(plan.copies.size(), 9u);
  std::vector<Point> corners;
  for (const Rect& r : plan.copies) corners.push_back({r.left, r.top});
  EXPECT_THAT(corners, ElementsAre(Point{0, 0}, Point{300, 0}, Point{600, 0}, Point{0, 238}, Point{300, 238},
                                   Point{600, 238}, Point{0, 476}, Point{300, 476}, Point{600, 476}));
  EXPECT_EQ(PlanBackground(7, 640, 480, 300, 238).copies.size(), 9u) << "any other mode tiles";
}

TEST(Background, CentredBitmapMayStartAtNegativeCoordinates) {
  const BackgroundPlan plan = PlanBackground(kBackgroundCentre, 200, 100, 300, 238);
  EXPECT_TRUE(plan.eraseFirst);
  // (200 - 300) / 2 = -50 and (100 - 238) / 2 = -69; the copy keeps the bitmap's full size.
  EXPECT_THAT(plan.copies, ElementsAre(Rect{-50, -69, 250, 169}));
}

TEST(Background, StretchedBitmapCoversTheClientArea) {
  EXPECT_THAT(PlanBackground(kBackgroundStretch, 378, 300, 64, 64).copies, ElementsAre(Rect{0, 0, 378, 300}));
}

TEST(Background, EmptyBitmapTilesNothing) {
  // One zero dimension is enough: a width of 0 gives no step from tile to tile.
  EXPECT_TRUE(PlanBackground(kBackgroundTile, 640, 480, 0, 10).copies.empty());
}

}  // namespace
