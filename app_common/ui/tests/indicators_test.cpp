// LED cells, the scroll stepper, and the seven-segment figures.
#include <gmock/gmock.h>

#include <cstdint>
#include <limits>
#include <string>
#include <variant>

#include "app_common/ui/ui_model.h"

using namespace qzui;

namespace {

// Checks the arithmetic behind three small indicators without drawing them. LED tests map colour,
// state and shape to a 16 by 16 cell of a picture and to a colour. Stepper tests turn scroll
// messages into steps of a value kept within its limits. Seven-segment tests look at both results
// of a drawing: the glyphs, one per cell, and the list of operations, which starts with the box
// and goes on with the strokes.
TEST(Led, ANewLedShowsTheDarkRedRoundCell) {
  const LedSetting led;
  EXPECT_EQ(LedCell(led), (Rect{16, 0, 32, 16}));
  EXPECT_EQ(LedColor(led.colour, led.state), Rgb(128, 0, 0));
}

struct CellCase {
  LedSetting led;
  Rect cell;
  ColorRef color;
};

class LedCells : public ::testing::TestWithParam<CellCase> {};

TEST_P(LedCells, CellIsAtStateColumnAndColourPlusShapeRow) {
  // Left is state * 16 and top is (colour + 4 * shape) * 16. A blue square has row 3 + 4 = 7, so
  // its top is 112; off is column 1, so its left is 16.
  EXPECT_EQ(LedCell(GetParam().led), GetParam().cell);
  EXPECT_EQ(LedColor(GetParam().led.colour, GetParam().led.state), GetParam().color);
}

// The colour does not follow one formula: blue lights up as cyan, not as a brighter blue, and a
// disabled LED is grey.
INSTANTIATE_TEST_SUITE_P(
    Table, LedCells,
    ::testing::Values(CellCase{{LED_GREEN, LED_ON, LED_ROUND}, {0, 16, 16, 32}, Rgb(0, 255, 0)},
                      CellCase{{LED_YELLOW, LED_OFF, LED_ROUND}, {16, 32, 32, 48}, Rgb(128, 128, 0)},
                      CellCase{{LED_BLUE, LED_ON, LED_SQUARE}, {0, 112, 16, 128}, Rgb(0, 255, 255)},
                      CellCase{{LED_BLUE, LED_OFF, LED_SQUARE}, {16, 112, 32, 128}, Rgb(0, 0, 128)},
                      CellCase{{LED_GREEN, LED_DISABLED, LED_ROUND}, {32, 16, 48, 32}, Rgb(128, 128, 128)},
                      CellCase{{LED_RED, LED_ON, LED_SQUARE}, {0, 64, 16, 80}, Rgb(255, 0, 0)}));

TEST(Led, SquareIsCentredOnlyInAWindowLargerThan15) {
  EXPECT_EQ(LedSquare(10, 10), (Rect{0, 0, 16, 16}));
  // Both sides must exceed 15. A height of 15 keeps the square in the corner although the width
  // has room. In 21 by 30 the offsets are (21 - 16) / 2 = 2, rounded down, and (30 - 16) / 2 = 7.
  EXPECT_EQ(LedSquare(40, 15), (Rect{0, 0, 16, 16}));
  EXPECT_EQ(LedSquare(21, 30), (Rect{2, 7, 18, 23}));
}

TEST(ScrollStepperTest, OnlyStandType91HasNone) {
  // Type 91 gives a null pointer, so callers must check before use.
  EXPECT_EQ(CreateScrollStepper(91), nullptr);
  auto stepper = CreateScrollStepper(302);
  ASSERT_NE(stepper, nullptr);
  // The value starts in the middle of its limits: (33 + 240) / 2 = 136, rounded down.
  EXPECT_EQ(stepper->Value(), 136);
  EXPECT_EQ(stepper->Minimum(), 33);
  EXPECT_EQ(stepper->Maximum(), 240);
  EXPECT_EQ(stepper->PageStep(), 10);
  // Releasing also sets the caller's pointer to null.
  ReleaseScrollStepper(stepper);
  EXPECT_EQ(stepper, nullptr);
}

TEST(ScrollStepperTest, RangeEitherWayRoundAndValuesOutsideAreRefused) {
  CScrollStepper s(240, 33, 2);
  EXPECT_EQ(s.Minimum(), 33);
  EXPECT_EQ(s.Value(), 136);
  // 241 and 32 lie just outside the limits and are refused, not pulled in; the limit 240 itself is
  // accepted.
  EXPECT_FALSE(s.SetValue(241));
  EXPECT_FALSE(s.SetValue(32));
  EXPECT_TRUE(s.SetValue(240));
  s.OnScroll(kSbThumbPosition, 0);  // up by one line: refused at the top
  EXPECT_EQ(s.Value(), 240);
}

TEST(ScrollStepperTest, DirectionComesFromThePositionChange) {
  CScrollStepper s(0, 1000, 1);  // 500
  s.OnScroll(kSbThumbPosition, 60);   // d > 0: down
  EXPECT_EQ(s.Value(), 499);
  s.OnScroll(kSbThumbPosition, 60);   // d = 0, position above 49: down, by a page now
  EXPECT_EQ(s.Value(), 489);
  s.OnScroll(kSbThumbTrack, 20);      // only thumb-position moves the value
  EXPECT_EQ(s.Value(), 489);
  // After the end of a scroll the step is a line again: 489 becomes 490, where a page would give
  // 499.
  s.OnScroll(kSbEndScroll, 20);
  s.OnScroll(kSbThumbPosition, 20);   // d = 0, position at most 49: up by a line
  EXPECT_EQ(s.Value(), 490);
}

struct NumberCase {
  int cells;
  std::int64_t value;
  std::string glyphs;
};

class SevenSegmentNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(SevenSegmentNumbers, CellsShowTheFigures) {
  EXPECT_EQ(SevenSegmentNumber(0, 0, 8, GetParam().cells, GetParam().value).glyphs, GetParam().glyphs);
}

// Short numbers are filled with zeros and a minus takes the first cell. A leading part that is no
// single digit leaves its cell blank: 1234 has 12 hundreds in three cells, giving " 34". The
// smallest 64-bit value loses its leading 9 likewise, as the sign uses one of the 19 cells. A
// count of zero or less gives no glyphs.
INSTANTIATE_TEST_SUITE_P(
    Table, SevenSegmentNumbers,
    ::testing::Values(NumberCase{3, 1000, "900"}, NumberCase{3, 1234, " 34"}, NumberCase{3, -5, "-05"},
                      NumberCase{5, 42, "00042"}, NumberCase{1, 0, "0"}, NumberCase{7, 9999999, "9999999"},
                      NumberCase{7, -123456, "-123456"},
                      // Beyond 32 bits: powers of ten up to 10^18.
                      NumberCase{12, 123456789012, "123456789012"},
                      NumberCase{19, std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
                      NumberCase{19, std::numeric_limits<std::int64_t>::min(), "- 23372036854775808"},
                      NumberCase{25, 7, "0000000000000000007"},  // at most 19 cells
                      NumberCase{0, 5, ""}, NumberCase{-3, 5, ""}));

TEST(SevenSegment, GeometryOfAnEight) {
  const SevenSegmentDrawing d = SevenSegmentNumber(20, 18, 10, 1, 8);
  ASSERT_TRUE(std::holds_alternative<FrameRectOp>(d.ops[0]));
  EXPECT_EQ(std::get<FrameRectOp>(d.ops[0]).rect, (Rect{20, 18, 40, 48}));
  // One box and the seven strokes of an eight.
  ASSERT_EQ(d.ops.size(), 8u);
  // p = 10 / 10 + 2 = 3; XL = 25, XR = 35; Y0 = 23, Y1 = 33, Y2 = 43.
  const LineOp a = std::get<LineOp>(d.ops[1]);
  EXPECT_EQ(a.a, (Point{28, 23}));
  EXPECT_EQ(a.b, (Point{32, 23}));
  EXPECT_EQ(a.width, 3);
  EXPECT_EQ(a.pen, ColorRole::Segment);
  const LineOp b = std::get<LineOp>(d.ops[2]);
  EXPECT_EQ(b.a, (Point{35, 26}));
  EXPECT_EQ(b.b, (Point{35, 30}));
}

TEST(SevenSegment, MinusSitsOnTheMiddleRowOfTheFirstCell) {
  const SevenSegmentDrawing d = SevenSegmentNumber(0, 0, 10, 2, -1);
  const LineOp minus = std::get<LineOp>(d.ops[1]);
  EXPECT_EQ(minus.a, (Point{5 + 3, 15}));
  EXPECT_EQ(minus.b, (Point{5 + 10 - 3, 15}));
}

TEST(SevenSegment, TextFillsOneCellPerCharacterUpToTheBlank) {
  EXPECT_EQ(SevenSegmentText(0, 0, 8, 5, "12.34 ").glyphs, "12.34");
  EXPECT_EQ(SevenSegmentText(0, 0, 8, 8, "-2.5 99").glyphs, "-2.5");
  EXPECT_EQ(SevenSegmentText(0, 0, 8, 5, "1a2").glyphs, "1 2") << "other characters leave their cell empty";
  // A blank ends the text, so a leading one leaves nothing to show.
  const SevenSegmentDrawing blank = SevenSegmentText(0, 0, 8, 5, " 12");
  EXPECT_EQ(blank.glyphs, "");
  EXPECT_EQ(blank.ops.size(), 1u) << "only the box";
  // The dot: a short stroke on the bottom row, half a segment left of the right column.
  const SevenSegmentDrawing dot = SevenSegmentText(0, 0, 10, 1, ".");
  const LineOp stroke = std::get<LineOp>(dot.ops[1]);
  // The right column is at 15, so the dot starts at 15 - 5 = 10 and is 3 long.
  EXPECT_EQ(stroke.a, (Point{10, 25}));
  EXPECT_EQ(stroke.b, (Point{13, 25}));
}

}  // namespace
