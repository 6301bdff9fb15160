// The scrolling text's timing, styles, column and pictures.
#include <gmock/gmock.h>

#include <map>
#include <string>

#include "app_common/ui/ui_model.h"

using namespace qzui;

namespace {

// Fixed metrics let the expected rectangles be worked out by hand: 7 pixels a character, so "abc"
// is 21 wide, and the style's own height for any text. A picture name missing from the map reports
// failure and leaves w and h unset.
struct FakeMeasure : AnimatedTextMeasure {
  int TextWidth(const std::string& text, const TextStyle&) override { return 7 * static_cast<int>(text.size()); }
  int TextHeight(const std::string&, const TextStyle& style) override { return style.height; }
  bool PictureSize(const std::string& name, int* w, int* h) override {
    auto it = pictures.find(name);
    if (it == pictures.end()) return false;
    *w = it->second.first;
    *h = it->second.second;
    return true;
  }
  std::map<std::string, std::pair<int, int>> pictures;
};

const Rect kClient{0, 0, 200, 120};

class AnimatedTextTest : public ::testing::Test {
 protected:
  // Ticks until a new line is taken; returns how many ticks that took.
  int TicksToNextLine(int limit = 1000) {
    for (int n = 1; n <= limit; ++n) {
      last = model.Tick(kClient, measure);
      // Both counters stand at 1 on the tick that takes a line, so that tick is included in the
      // count and its result stays in last for the checks that follow.
      if (model.TickCounter() == 1 && model.Scrolled() == 1) return n;
    }
    return -1;
  }
  AnimatedTextModel model;
  FakeMeasure measure;
  AnimatedTick last;
};

TEST_F(AnimatedTextTest, FirstLineAfter15TicksAndAHeadingOneLine21TicksBeforeTheNext) {
  model.SetText("Title\t|next line|x", '|');
  ASSERT_TRUE(model.Start());
  // The first line waits for the starting height of 15. After that each wait is the height of the
  // line on show: 21 for the heading, then 15 for the plain line.
  EXPECT_EQ(TicksToNextLine(), 15);
  EXPECT_EQ(model.CurrentLine(), "Title\t");
  EXPECT_EQ(model.LineHeight(), 21);
  EXPECT_EQ(last.text, "Title") << "the marker is not drawn";
  EXPECT_TRUE(last.style.bold);
  EXPECT_EQ(last.style.color, model.Color(1));
  EXPECT_EQ(TicksToNextLine(), 21);
  EXPECT_EQ(model.CurrentLine(), "next line");
  EXPECT_EQ(TicksToNextLine(), 15);
}

TEST_F(AnimatedTextTest, TextGrowsFromTheBottomOfTheCentredColumn) {
  model.SetText("abc", '|');
  model.Start();
  TicksToNextLine();
  EXPECT_EQ(model.ColumnWidth(), 21) << "measured on its first tick";
  // The column is centred: (200 - 21) / 2 = 89 on the left and 89 + 21 = 110 on the right.
  EXPECT_EQ(last.column, (Rect{89, 0, 110, 120}));
  EXPECT_EQ(last.textRect, (Rect{89, 119, 110, 120}));
  last = model.Tick(kClient, measure);
  EXPECT_TRUE(last.scroll);
  EXPECT_EQ(last.scrollColumn, last.column) << "only the column scrolls";
  EXPECT_EQ(last.fill, (Rect{89, 119, 110, 120})) << "and only its uncovered bottom row is refilled";
  // Two rows are in after the second tick, so the text's top is 120 - 2 = 118.
  EXPECT_EQ(last.textRect, (Rect{89, 118, 110, 120}));
}

TEST_F(AnimatedTextTest, BeforeAnyWidthIsMeasuredTheBottomRowIsFilled) {
  model.SetText("abc", '|');
  model.Start();
  last = model.Tick(kClient, measure);
  EXPECT_TRUE(last.newLayer);
  EXPECT_FALSE(last.scroll);
  // No line is taken on the first tick, so there is no column yet and the fill spans the full
  // client width.
  EXPECT_EQ(last.fill, (Rect{0, 119, 200, 120}));
  EXPECT_FALSE(model.Tick(kClient, measure).newLayer);
}

TEST_F(AnimatedTextTest, ATabOnlyLineIsAGapOf21Pixels) {
  model.SetText("\t|b", '|');
  model.Start();
  TicksToNextLine();
  EXPECT_EQ(last.text, "");
  EXPECT_EQ(TicksToNextLine(), 21);
  EXPECT_EQ(model.CurrentLine(), "b");
}

TEST_F(AnimatedTextTest, TrailingDelimiterAddsAnEmptyLineThatKeepsThePreviousHeight) {
  model.SetText("H2\n|", '|');
  // The empty text after the last delimiter counts as a line of its own.
  EXPECT_EQ(model.LineCount(), 2);
  model.Start();
  TicksToNextLine();
  EXPECT_EQ(TicksToNextLine(), 19);
  EXPECT_EQ(model.CurrentLine(), "");
  EXPECT_EQ(last.draw, AnimatedTick::Draw::Nothing);
  EXPECT_EQ(TicksToNextLine(), 19) << "the empty line spaces like the heading before it";
}

TEST_F(AnimatedTextTest, AfterTheFirstPassLongerLinesAreNoLongerMeasured) {
  model.SetText("ab|abc", '|');
  model.Start();
  TicksToNextLine();
  TicksToNextLine();
  EXPECT_EQ(model.ColumnWidth(), 21);
  // Taking the last line ends the first pass, and new text does not start another. The longer line
  // would measure 18 x 7 = 126, yet the column stays at the 21 of "abc".
  EXPECT_FALSE(model.FirstPass());
  model.SetText("a much longer line", '|');
  TicksToNextLine();
  EXPECT_EQ(model.ColumnWidth(), 21);
}

TEST_F(AnimatedTextTest, ColumnIsCappedAtTheWindowWidth) {
  model.SetText(std::string(40, 'w'), '|');
  model.Start();
  TicksToNextLine();
  // 40 characters measure 280, more than the client's 200.
  EXPECT_EQ(model.ColumnWidth(), 200);
}

TEST_F(AnimatedTextTest, ZeroOrNegativeLineHeightCountsAsOne) {
  // Index 3 is the style of unmarked lines. The height is stored as given, so LineHeight() reads
  // back 0; only the wait for the next line is raised to one tick.
  model.SetTextHeight(3, 0);
  model.SetText("a|b|c", '|');
  model.Start();
  EXPECT_EQ(TicksToNextLine(), 15) << "the first line waits for the starting height";
  EXPECT_EQ(model.LineHeight(), 0);
  EXPECT_EQ(TicksToNextLine(), 1);
  model.SetTextHeight(3, -4);
  EXPECT_EQ(TicksToNextLine(), 1);
}

TEST_F(AnimatedTextTest, PictureLineScrollsInRowByRowThenTheNextLineFollows) {
  measure.pictures["LOGO"] = {40, 3};
  model.SetText("LOGO^|after", '|');
  model.Start();
  TicksToNextLine();
  EXPECT_EQ(last.draw, AnimatedTick::Draw::Picture);
  EXPECT_EQ(last.picture, "LOGO");
  EXPECT_EQ(last.pictureRows, 1);
  EXPECT_EQ(model.ColumnWidth(), 40);
  // A picture 40 wide is centred at (200 - 40) / 2 = 80 and starts on the bottom row, 119. Being 3
  // high, it needs two more ticks to show all its rows.
  EXPECT_EQ(last.pictureAt, (Point{80, 119}));
  last = model.Tick(kClient, measure);
  EXPECT_EQ(last.pictureRows, 2);
  last = model.Tick(kClient, measure);
  EXPECT_EQ(last.pictureRows, 3);
  EXPECT_EQ(model.CurrentLine(), "") << "the picture has fully entered";
  EXPECT_EQ(TicksToNextLine(), 15);
  EXPECT_EQ(model.CurrentLine(), "after");
}

TEST_F(AnimatedTextTest, PictureThatDoesNotLoadIsPlainTextWithItsMarker) {
  model.SetText("NOPE^", '|');
  model.Start();
  TicksToNextLine();
  // The map is empty, so PictureSize fails and the line falls back to text with the marker kept.
  EXPECT_EQ(last.draw, AnimatedTick::Draw::Text);
  EXPECT_EQ(last.text, "NOPE^");
  EXPECT_TRUE(last.style.fallback);
}

TEST_F(AnimatedTextTest, SpeedsAndStart) {
  EXPECT_EQ(model.Period(), 40);
  model.SetSpeed(1, 0);
  EXPECT_EQ(model.Period(), 40) << "period 0 keeps the period";
  // A period of 0 selects the entry but leaves its stored period alone, which is 40 at index 1 and
  // 10 at index 2.
  model.SetSpeed(2, 0);
  EXPECT_EQ(model.Period(), 10);
  model.SetSpeed(0, 100);
  EXPECT_EQ(model.Period(), 100);
  model.SetSpeed(5, 1);
  EXPECT_EQ(model.SpeedIndex(), 0) << "an index outside the table is ignored";
  // No text was set, so Start has no lines to work with.
  EXPECT_FALSE(model.Start()) << "nothing to scroll";
  EXPECT_FALSE(model.IsScrolling());
}

TEST_F(AnimatedTextTest, LayoutWhileNotScrollingStacksTheLinesFromTheTop) {
  measure.pictures["P"] = {30, 10};
  model.SetText("T\t|P^||body", '|');
  const std::vector<LayoutLine> lines = model.Layout(kClient, measure);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].textRect.top, 0);
  EXPECT_EQ(lines[0].text, "T");
  EXPECT_TRUE(lines[1].isPicture);
  EXPECT_EQ(lines[1].pictureAt, (Point{85, 21}));
  // The heading's 21 and the picture's 10 add up to 31. The empty line takes its height from the
  // heading, not from the picture between them.
  EXPECT_EQ(lines[2].textRect.top, 31);
  EXPECT_EQ(lines[3].textRect.top, 31 + 21) << "the empty line took the heading's height";
  EXPECT_EQ(lines[3].style.height, 15);
}

}  // namespace
