// Colour slider: the colour rules, the thumb and channel drawing lists and
// the selection (none for an empty range).
#include <gmock/gmock.h>

#include <algorithm>
#include <variant>

#include "app_common/ui/ui_model.h"

using namespace qzui;

namespace {

// Picks the operations of one kind out of a drawing list and keeps their order, so a test can
// check them without fixing the rest of the list. Callers that use front() rely on at least one
// being there.
template <typename Op>
std::vector<Op> OpsOf(const DrawList& list) {
  std::vector<Op> out;
  for (const DrawOp& op : list) {
    if (const Op* o = std::get_if<Op>(&op)) out.push_back(*o);
  }
  return out;
}

TEST(ColorRules, LighteningKeepsChannelsThatWouldPassFullBrightness) {
  // Each channel is judged by itself: 230 + 51 would be 281, so it stays, while 10 and 100 become
  // 61 and 151.
  EXPECT_EQ(Lighten51(Rgb(230, 10, 100)), Rgb(230, 61, 151));
  // The limit is inclusive: 204 + 51 is exactly 255 and is taken, but 205 stays.
  EXPECT_EQ(Lighten51(Rgb(204, 205, 255)), Rgb(255, 205, 255));
  EXPECT_EQ(Darken51(Rgb(100, 40, 200)), Rgb(49, 40, 149));
  // Darkening has the same edge at the bottom: 51 reaches 0, while 50 would go below it and stays.
  EXPECT_EQ(Darken51(Rgb(51, 50, 0)), Rgb(0, 50, 0));
}

TEST(ColorRules, HalfwayRoundsTowardsMinusInfinity) {
  EXPECT_EQ(Halfway(Rgb(212, 208, 200), Rgb(128, 128, 128)), Rgb(170, 168, 164));
  // Half the difference is added to the first colour, so the order of the arguments matters for
  // odd differences: 129 + (-1) = 128 and 0 + 1 = 1. Truncating division would leave 129.
  EXPECT_EQ(Halfway(Rgb(129, 0, 10), Rgb(128, 3, 10)), Rgb(128, 1, 10)) << "-1 / 2 is -1, 3 / 2 is 1";
}

TEST(ColorRules, SetterDefaultMeansTheSystemColour) {
  SystemColors sys;
  EXPECT_EQ(ResolveColor(kDefaultColor, sys.btnText), sys.btnText);
  EXPECT_EQ(ResolveColor(Rgb(1, 2, 3), sys.btnText), Rgb(1, 2, 3));
}

TEST(ColorSliderColorsTest, StartsInSystemColoursAndShadesTheThumb) {
  SystemColors sys;
  ColorSliderColors c(sys);
  EXPECT_EQ(c.Thumb(), sys.btnFace);
  EXPECT_EQ(c.Selection(), sys.highlight);
  EXPECT_EQ(c.Channel(), sys.window);
  EXPECT_EQ(c.LightMid(), Halfway(sys.btnFace, sys.btnShadow));
  EXPECT_EQ(c.ShadowMid(), Halfway(sys.btnShadow, sys.dkShadow3d));

  c.SetThumbColor(Rgb(141, 182, 3));
  EXPECT_EQ(c.Light1(), Rgb(192, 233, 54));
  // The second shade applies the step to the first one: 192 becomes 243 and 54 becomes 105, but
  // 233 would pass 255 and stays. Dark2 follows from Dark1 in the same way.
  EXPECT_EQ(c.Light2(), Rgb(243, 233, 105));
  EXPECT_EQ(c.Dark1(), Rgb(90, 131, 3));
  EXPECT_EQ(c.Dark2(), Rgb(39, 80, 3));
}

TEST(ColorSliderColorsTest, PressedThumbIsDrawnOneStepDarkerAndDisabledChannelInFaceColour) {
  SystemColors sys;
  ColorSliderColors c(sys);
  c.SetThumbColor(Rgb(100, 40, 200));
  c.SetChannelColor(Rgb(1, 2, 3));
  const RolePalette pressed = c.Palette(true, true);
  EXPECT_EQ(pressed[ColorRole::Thumb], Rgb(49, 40, 149));
  // The shades are derived again from the darkened thumb, giving (100, 91, 200) here. That is not
  // the unpressed thumb colour, because darkening had left the 40 alone.
  EXPECT_EQ(pressed[ColorRole::Light1], Lighten51(Rgb(49, 40, 149)));
  EXPECT_EQ(c.Thumb(), Rgb(100, 40, 200)) << "the stored colour comes back after the drawing";
  EXPECT_EQ(c.Palette(false, true)[ColorRole::Channel], Rgb(1, 2, 3));
  EXPECT_EQ(c.Palette(false, false)[ColorRole::Channel], sys.btnFace);
}

TEST(ColorSliderDrawing, ThumbShapePicksTheRule) {
  // Taller than wide: the upright rule, pointing down by default.
  const DrawList upright = ColorSliderThumb(Rect{10, 5, 21, 26}, TickSides::BottomRight, true);
  // The thumb is 11 wide, so h is 11 / 2 = 5 and the tip lies at x = 14. Right and bottom edges
  // are exclusive, which makes 25 the last row.
  const auto outline = OpsOf<PolylineOp>(upright).front();
  EXPECT_EQ(outline.pen, ColorRole::WindowFrame);
  EXPECT_EQ(outline.points[2], (Point{10 + 5 - 1, 25})) << "(L+h-1, B-1): the point at the bottom";
  // Wider than tall: the lying rule, pointing right by default.
  const auto lying = OpsOf<PolylineOp>(ColorSliderThumb(Rect{5, 10, 26, 21}, TickSides::BottomRight, true)).front();
  // Here h is half the height, 5, which puts the tip at (25, 16).
  EXPECT_EQ(lying.points[4], (Point{25, 21 - 5})) << "(R-1, B-h): the point at the right";
  // Ticks on both sides: a rounded box with a 3D edge.
  const DrawList box = ColorSliderThumb(Rect{10, 5, 21, 26}, TickSides::Both, true);
  EXPECT_EQ(OpsOf<RoundRectOp>(box).size(), 1u);
  EXPECT_EQ(OpsOf<Rect3dOp>(box).front().rect, (Rect{11, 6, 20, 25}));
}

TEST(ColorSliderDrawing, GripOnlyWhenEnabledAndWideEnough) {
  auto darkLines = [](const DrawList& l) {
    const auto lines = OpsOf<LineOp>(l);
    // Grip lines are told apart by their Dark2 pen, so the count holds only while no other line of
    // these thumbs uses that pen.
    return std::count_if(lines.begin(), lines.end(), [](const LineOp& o) { return o.pen == ColorRole::Dark2; });
  };
  const Rect thumb{10, 5, 21, 26};
  EXPECT_EQ(darkLines(ColorSliderThumb(thumb, TickSides::TopLeft, true)), 3) << "w 11 > 9: three dark grip lines";
  EXPECT_EQ(darkLines(ColorSliderThumb(thumb, TickSides::TopLeft, false)), 0);
  EXPECT_EQ(darkLines(ColorSliderThumb(Rect{10, 5, 17, 26}, TickSides::TopLeft, true)), 2) << "w 7: two";
}

// Fields not named here, such as pos and ticFreq, keep the defaults of ScrollState.
ScrollState Sel(int min, int max, int start, int end) {
  ScrollState s;
  s.min = min;
  s.max = max;
  s.selStart = start;
  s.selEnd = end;
  return s;
}

TEST(ColorSliderDrawing, SelectionRunsAlongTheChannel) {
  const Rect channel{10, 20, 210, 26};
  auto fills = OpsOf<FillRectOp>(ColorSliderChannel(channel, true, Sel(0, 100, 25, 50)));
  ASSERT_EQ(fills.size(), 1u);
  // The channel is 200 long, so 25 and 50 of 100 lie 50 and 100 from its left edge. Each end is
  // then drawn in by 2, giving 62 to 108.
  EXPECT_EQ(fills[0].rect, (Rect{10 + 50 + 2, 22, 10 + 100 - 2, 25}));
  EXPECT_EQ(fills[0].brush, ColorRole::Selection);

  fills = OpsOf<FillRectOp>(ColorSliderChannel(Rect{20, 10, 26, 110}, false, Sel(0, 10, 0, 3)));
  ASSERT_EQ(fills.size(), 1u);
  // The ends are again drawn in by 2: 10 + 0 + 2 = 12 and 10 + 30 - 2 = 38. Across the channel the
  // inset is 1 on both sides.
  EXPECT_EQ(fills[0].rect, (Rect{21, 12, 25, 38})) << "vertical: 100 x 3 / 10 = 30 from the top";
}

TEST(ColorSliderDrawing, NoSelectionWithoutARangeOrWithAnEmptyRange) {
  const Rect channel{10, 20, 210, 26};
  EXPECT_TRUE(OpsOf<FillRectOp>(ColorSliderChannel(channel, true, Sel(0, 100, 40, 40))).empty());
  // A start beyond the end counts as empty too; the two are not swapped.
  EXPECT_TRUE(OpsOf<FillRectOp>(ColorSliderChannel(channel, true, Sel(0, 100, 60, 40))).empty());
  EXPECT_TRUE(OpsOf<FillRectOp>(ColorSliderChannel(channel, true, Sel(50, 50, 10, 90))).empty())
      << "maximum equal to minimum: nothing to divide by, nothing drawn";
}

TEST(ColorSliderDrawing, ChannelBodyOnlyWhenThickerThanThree) {
  ScrollState s = Sel(0, 100, 0, 0);
  EXPECT_EQ(OpsOf<RoundRectOp>(ColorSliderChannel(Rect{10, 20, 210, 26}, true, s)).size(), 1u);
  EXPECT_TRUE(OpsOf<RoundRectOp>(ColorSliderChannel(Rect{10, 20, 210, 24}, true, s)).empty());
}

TEST(TrackbarLayoutTest, ThumbFollowsThePositionAndTicksMarkTheRange) {
  ScrollState s = Sel(0, 100, 0, 0);
  s.ticFreq = 10;
  s.pos = 50;
  const TrackbarLayout l = LayoutTrackbar(220, 30, true, s);
  // Both ends carry a tick, so 0 to 100 in steps of 10 gives 11, and ticks[5] stands for position
  // 50.
  EXPECT_EQ(l.ticks.size(), 11u);
  EXPECT_EQ((l.thumb.left + l.thumb.right) / 2, l.ticks[5]);
  EXPECT_GT(l.thumb.Height(), l.thumb.Width());
  // The way back from a pixel to a position must agree with the tick layout: the tick at index 7
  // reads as 70.
  EXPECT_EQ(TrackbarPosAt(l, true, s, l.ticks[7]), 70);
  s.ticFreq = 1;
  // A tick for each position would mean ten million of them on a control 220 pixels long.
  s.max = 9999999;
  EXPECT_EQ(LayoutTrackbar(220, 30, true, s).ticks.size(), 2u) << "too dense: only the ends";
}

}  // namespace
