// The hot-tracking tab control: children per tab, the enable flags the
// procedure page relies on, and the hover highlight.
#include <gmock/gmock.h>

#include "app_common/ui/ui_model.h"

using namespace qzui;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Timer = HotTabEffects::Timer;

namespace {

// Tests a tab model that draws nothing itself: its calls hand back or fill in a HotTabEffects
// saying which child windows to show or hide, which tabs to redraw and what to do with the timer.
// The tests play the window's part by feeding in mouse moves, timer ticks and reports of drawn
// tabs. The hover highlight needs these in sequence: a move asks for a redraw, TabDrawn confirms
// the highlight, and ticks find out when the cursor has left.
class HotTabTest : public ::testing::Test {
 protected:
  HotTabTest() {
    for (const char* t : {"Brightfield", "Darkfield", "Phasecontrast"}) model.AddTab(t, -1, added);
  }
  HotTabModel model;
  HotTabEffects added;
};

TEST_F(HotTabTest, AddingShowsOnlyTheFirstTabsChild) {
  // The pairs are tab index and visibility. The three AddTab calls share one effects object, so
  // their entries line up in the order of adding.
  EXPECT_THAT(added.childVisibility,
              ElementsAre(std::pair{0, true}, std::pair{1, false}, std::pair{2, false}));
  EXPECT_EQ(model.Selection(), 0);
  EXPECT_TRUE(model.IsTabEnabled(2)) << "tabs start enabled";
}

TEST_F(HotTabTest, SelectingTheSelectedTabChangesNothing) {
  HotTabEffects fx;
  // Selecting the current tab by code counts as success with nothing to do, whereas UserSelect
  // returns false for it.
  EXPECT_TRUE(model.SelectTab(0, fx));
  EXPECT_THAT(fx.childVisibility, IsEmpty());
}

TEST_F(HotTabTest, SelectTabSwapsTheChildren) {
  HotTabEffects fx;
  EXPECT_TRUE(model.SelectTab(2, fx));
  // The old child is hidden before the new one is shown.
  EXPECT_THAT(fx.childVisibility, ElementsAre(std::pair{0, false}, std::pair{2, true}));
  EXPECT_EQ(model.Selection(), 2);
}

TEST_F(HotTabTest, DisabledTabsCannotBeSelected) {
  model.EnableTab(1, false);
  HotTabEffects fx;
  // Both ways of selecting refuse a disabled tab, and index 7 is past the last tab. A refusal
  // leaves the effects empty and the selection where it was.
  EXPECT_FALSE(model.SelectTab(1, fx));
  EXPECT_FALSE(model.UserSelect(1, fx));
  EXPECT_FALSE(model.SelectTab(7, fx));
  EXPECT_THAT(fx.childVisibility, IsEmpty());
  EXPECT_EQ(model.Selection(), 0);
  model.EnableTab(1, true);
  EXPECT_TRUE(model.SelectTab(1, fx));
}

TEST_F(HotTabTest, UserSelectionRemembersThePreviousTab) {
  HotTabEffects fx;
  EXPECT_TRUE(model.UserSelect(2, fx));
  EXPECT_EQ(model.PreviousSelection(), 0);
  EXPECT_FALSE(model.UserSelect(2, fx)) << "a click on the selected tab does nothing";
}

TEST_F(HotTabTest, TextColours) {
  SystemColors sys;
  EXPECT_EQ(model.TextColor(0, sys), sys.btnText) << "selected colour not set";
  model.SetSelectedTextColor(Rgb(0, 128, 0));
  model.EnableTab(2, false);
  EXPECT_EQ(model.TextColor(0, sys), Rgb(0, 128, 0));
  EXPECT_EQ(model.TextColor(1, sys), sys.btnText);
  EXPECT_EQ(model.TextColor(2, sys), sys.grayText);
}

TEST_F(HotTabTest, HoverNeedsAHoverColour) {
  const HotTabEffects fx = model.MouseMove(1);
  EXPECT_EQ(fx.timer, Timer::Keep);
  EXPECT_THAT(fx.redraw, IsEmpty());
}

TEST_F(HotTabTest, MovingToTheNextTabClearsAtOnceAndLightsItAfterTheTimer) {
  SystemColors sys;
  model.SetHoverColor(Rgb(255, 0, 0));

  HotTabEffects fx = model.MouseMove(1);
  EXPECT_EQ(fx.timer, Timer::Start);
  EXPECT_THAT(fx.redraw, ElementsAre(1));
  model.TabDrawn(1, true);  // the redraw finds the cursor inside
  EXPECT_EQ(model.TextColor(1, sys), Rgb(255, 0, 0));

  fx = model.MouseMove(2);
  EXPECT_THAT(fx.redraw, ElementsAre(1)) << "the first tab's highlight goes at once";
  EXPECT_EQ(model.Hovered(), -1);
  fx = model.MouseMove(2);
  EXPECT_THAT(fx.redraw, IsEmpty()) << "still tracking: the second tab waits";
  // The cursor is on tab 2, but no tab is highlighted, so the tick ends tracking. Until then moves
  // over tab 2 ask for nothing; the next one starts the cycle again.
  EXPECT_EQ(model.TimerTick(2).timer, Timer::Stop);
  EXPECT_FALSE(model.Tracking());

  fx = model.MouseMove(2);
  EXPECT_THAT(fx.redraw, ElementsAre(2));
  model.TabDrawn(2, true);
  EXPECT_EQ(model.Hovered(), 2);
  EXPECT_EQ(model.TimerTick(2).timer, Timer::Keep) << "cursor still on the tab";
  // -1 means the cursor is on no tab: the highlighted tab is redrawn and gets its normal colour
  // back.
  fx = model.TimerTick(-1);
  EXPECT_EQ(fx.timer, Timer::Stop);
  EXPECT_THAT(fx.redraw, ElementsAre(2));
  EXPECT_EQ(model.TextColor(2, sys), sys.btnText);
}

TEST(TabContent, WithoutAnImageTheTextHasTheWholeItem) {
  const Rect item{10, 2, 110, 24};
  EXPECT_EQ(TabContentLayout(item, false, 4, 16).text, item);
  // The image starts 4 in from the left, 10 + 4 = 14, and the text follows its 16 of width, 14 +
  // 16 = 30. The other edges stay.
  const TabContent c = TabContentLayout(item, true, 4, 16);
  EXPECT_EQ(c.image, (Point{14, 2}));
  EXPECT_EQ(c.text, (Rect{30, 2, 110, 24}));
}

}  // namespace
