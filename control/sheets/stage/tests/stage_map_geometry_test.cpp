/*
 * Checks the integer arithmetic that carries points between a map window and the stage range it
 * shows, and the drawing list built from the result. The cases set a window and a range, convert
 * points or add markers and track points, and read the values back. Both the window and the range
 * need a size above zero in each direction before anything converts or draws.
 */
#include "control/sheets/stage/stage_map_geometry.h"

#include <gtest/gtest.h>

namespace pelvoran {
namespace {

CStageMapGeometry Geometry(qzui::Rect window, int x0, int y0, int x1, int y1) {
  CStageMapGeometry g;
  g.SetWindowRect(window);
  g.SetRange(x0, y0, x1, y1);
  return g;
}

TEST(StageMapGeometry, ConvertsBetweenWindowAndStageWithTheProductFirst) {
  const auto g = Geometry({10, 20, 210, 120}, 0, 0, 720000, 320000);
  EXPECT_EQ(g.StageToWindow(360000, 160000), (qzui::Point{110, 70}));
  EXPECT_EQ(g.StageToWindow(1000, 1000), (qzui::Point{10, 20}));  // 1000 * 200 / 720000 = 0
  EXPECT_EQ(g.WindowToStage({110, 70}), (StagePoint{360000, 160000}));
  EXPECT_EQ(g.WindowToStage({11, 21}), (StagePoint{3600, 3200}));
  // Spans of up to 9999999 units on a wide window do not overflow.
  const auto wide = Geometry({0, 0, 1600, 1200}, 0, 0, 9999999, 9999999);
  // 9999999 * 1600 is about 16 billion, more than 32 bits hold, so the product needs a wider type
  // before the division.
  EXPECT_EQ(wide.StageToWindow(9999999, 5000000), (qzui::Point{1600, 600}));
  EXPECT_EQ(wide.WindowToStage({1600, 1200}), (StagePoint{9999999, 9999999}));
}

TEST(StageMapGeometry, EmptySpansAndWindowsConvertNothing) {
  EXPECT_FALSE(Geometry({0, 0, 100, 100}, 5, 0, 5, 100).StageToWindow(5, 50));
  EXPECT_FALSE(Geometry({0, 0, 100, 100}, 0, 7, 100, 7).StageToWindow(5, 7));
  EXPECT_FALSE(Geometry({0, 0, 0, 100}, 0, 0, 100, 100).WindowToStage({0, 0}));
  EXPECT_FALSE(Geometry({0, 0, 100, 0}, 0, 0, 100, 100).WindowToStage({0, 0}));
  EXPECT_FALSE(Geometry({0, 0, 100, 100}, 5, 0, 5, 100).IsVisible(5, 50));
  MapDrawing ops;
  auto g = Geometry({0, 0, 100, 100}, 5, 5, 5, 5);
  g.AddNamedPoint(5, 5, "Load");
  g.AddTrackPoint(5, 5);
  g.Draw(ops);
  EXPECT_TRUE(ops.empty());
}

TEST(StageMapGeometry, FitSpanCoversTheLongerWindowSide) {
  CStageMapGeometry g;
  g.SetWindowRect({0, 0, 300, 200});
  // The longer side, 300 pixels, takes the whole span; the shorter one gets 36183 * 200 / 300 =
  // 24122.
  ASSERT_TRUE(g.FitSpan(36183));
  EXPECT_EQ(g.GetCorner(), (StagePoint{36183, 24122}));
  g.SetWindowRect({0, 0, 200, 300});
  ASSERT_TRUE(g.FitSpan(3000));
  EXPECT_EQ(g.GetCorner(), (StagePoint{2000, 3000}));
  g.SetWindowRect({0, 0, 0, 0});
  EXPECT_FALSE(g.FitSpan(3000));
}

TEST(StageMapGeometry, RefinedConversionStaysWithinOneUnitAndLandsOnTheClickedPixel) {
  // At 1.5 units a pixel truncation shows: pixel 7 plainly gives 1050 / 100 = 10, but unit 10 goes
  // back to pixel 6. Refining has to give 11, which lands on 7.
  const auto g = Geometry({0, 0, 100, 100}, 0, 0, 150, 150);
  for (int x = 0; x < 100; x += 7) {
    const qzui::Point p{x, x};
    const auto plain = g.WindowToStage(p);
    const auto refined = g.WindowToStageRefined(p);
    ASSERT_TRUE(plain && refined);
    EXPECT_LE(std::abs(refined->x - plain->x), 1);
    EXPECT_LE(std::abs(refined->y - plain->y), 1);
    EXPECT_EQ(g.StageToWindow(refined->x, refined->y), p);
  }
}

TEST(StageMapGeometry, TrackKeepsTheNewest150DistinctPoints) {
  CStageMapGeometry g;
  EXPECT_TRUE(g.AddTrackPoint(1, 1));
  EXPECT_FALSE(g.AddTrackPoint(1, 1));
  EXPECT_EQ(g.Track().size(), 1u);
  // These 150 points follow (1, 1), so the last one pushes the oldest out and (2, 2) leads.
  for (int i = 2; i <= 151; ++i) EXPECT_TRUE(g.AddTrackPoint(i, i));
  ASSERT_EQ(g.Track().size(), 150u);
  EXPECT_EQ(g.Track().front(), (StagePoint{2, 2}));
  EXPECT_EQ(g.GetLastTrackPoint(), (StagePoint{151, 151}));
}

TEST(StageMapGeometry, DrawsMarkersNamesTrackAndTheNewestPointsCross) {
  auto g = Geometry({0, 0, 100, 100}, 0, 0, 1000, 1000);
  EXPECT_EQ(g.AddNamedPoint(500, 500, "Load"), 0);
  g.AddTrackPoint(100, 100);
  g.AddTrackPoint(200, 300);
  MapDrawing hidden;
  g.Draw(hidden);
  // Marker, name and the two strokes of the cross; no track line.
  ASSERT_EQ(hidden.size(), 4u);
  const auto& marker = std::get<MapBitmap>(hidden[0]);
  EXPECT_EQ(marker.bitmapId, kFlagMarkerBitmap);
  EXPECT_EQ(marker.rect, (qzui::Rect{42, 42, 58, 58}));
  EXPECT_EQ(std::get<MapText>(hidden[1]).text, "Load");
  const auto& stroke = std::get<MapLine>(hidden[2]);
  // The newest point (200, 300) is pixel (20, 30), and the stroke reaches 4 pixels to either side
  // of it.
  EXPECT_EQ(stroke.a, (qzui::Point{16, 26}));
  EXPECT_EQ(stroke.b, (qzui::Point{24, 34}));
  EXPECT_EQ(stroke.width, 2);
  // The track line comes after the name and before the cross, so the cross is drawn over it.
  g.SetShowTrack(true);
  MapDrawing shown;
  g.Draw(shown);
  ASSERT_EQ(shown.size(), 5u);
  const auto& line = std::get<MapPolyline>(shown[2]);
  EXPECT_EQ(line.pen, MapPen::DashDotDot);
  EXPECT_EQ(line.points, (std::vector<qzui::Point>{{10, 10}, {20, 30}}));
}

}  // namespace
}  // namespace pelvoran
