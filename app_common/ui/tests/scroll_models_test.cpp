// Trackbar and spin scroll codes, the wheel slider's quarter page, and the
// scroll stepper driven by a spin control the way the tube exit page is.
#include <gmock/gmock.h>

#include <vector>

#include "app_common/ui/ui_model.h"

using namespace qzui;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Line and page default to 1 and 10, so a test names them only where the step size matters to it.
ScrollState Range(int min, int max, int pos, int line = 1, int page = 10) {
  ScrollState s;
  s.min = min;
  s.max = max;
  s.pos = pos;
  s.line = line;
  s.page = page;
  return s;
}

// The events are the whole expected sequence in order, so an extra or a missing event fails the
// case as much as a wrong position does.
struct StepCase {
  TrackbarAction action;
  int start;
  std::vector<ScrollEvent> events;
};

class TrackbarKeys : public ::testing::TestWithParam<StepCase> {};

TEST_P(TrackbarKeys, EachKeyGivesItsCodeThenEndScroll) {
  // A line of 2 and a page of 25 keep the two step sizes apart: from 50, LineUp gives 48 and
  // PageUp 25. PageDown from 90 would reach 115 and is held at 100.
  ScrollState s = Range(0, 100, GetParam().start, 2, 25);
  EXPECT_EQ(TrackbarStep(s, GetParam().action), GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TrackbarKeys,
    ::testing::Values(StepCase{TrackbarAction::LineUp, 50, {{kSbLineUp, 48}, {kSbEndScroll, 48}}},
                      StepCase{TrackbarAction::LineDown, 50, {{kSbLineDown, 52}, {kSbEndScroll, 52}}},
                      StepCase{TrackbarAction::PageUp, 50, {{kSbPageUp, 25}, {kSbEndScroll, 25}}},
                      StepCase{TrackbarAction::PageDown, 90, {{kSbPageDown, 100}, {kSbEndScroll, 100}}},
                      StepCase{TrackbarAction::Top, 50, {{kSbTop, 0}, {kSbEndScroll, 0}}},
                      StepCase{TrackbarAction::Bottom, 50, {{kSbBottom, 100}, {kSbEndScroll, 100}}},
                      // At the end of the range only the end-scroll comes.
                      StepCase{TrackbarAction::LineUp, 0, {{kSbEndScroll, 0}}}));

TEST(Trackbar, DraggingTracksThenReleasesWithThumbPosition) {
  ControlView view;
  view.Declare(5, ControlKind::Trackbar);
  std::vector<Notification> got;
  view.SetHandler([&](const Notification& n) { got.push_back(n); });
  // Three moves give only two tracks, because the second 10 changes nothing and 250 becomes 100.
  // Letting go then adds the thumb position and the end-scroll, which makes four.
  UserTrackbarDrag(view, 5, {10, 10, 250});
  // This has to be an ASSERT: the lines below index got[0] to got[3] and would read past the end
  // of a shorter vector.
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].scrollCode, kSbThumbTrack);
  EXPECT_EQ(got[0].position, 10);
  EXPECT_EQ(got[1].scrollCode, kSbThumbTrack) << "a move that does not change the position tells nothing";
  EXPECT_EQ(got[1].position, 100) << "clamped to the range";
  EXPECT_EQ(got[2].scrollCode, kSbThumbPosition);
  EXPECT_EQ(got[2].position, 100);
  EXPECT_EQ(got[3].scrollCode, kSbEndScroll);
  EXPECT_EQ(view.Pos(5), 100);
}

TEST(Trackbar, VerticalLayoutHasItsMinimumAtTheTop) {
  ScrollState s = Range(0, 100, 0);
  const int topY = LayoutTrackbar(40, 200, false, s).thumb.top;
  s.pos = 100;
  // Only the position differs from the layout above, so nothing else can account for the lower
  // thumb.
  const TrackbarLayout bottom = LayoutTrackbar(40, 200, false, s);
  EXPECT_LT(topY, bottom.thumb.top);
  EXPECT_EQ(TrackbarPosAt(bottom, false, s, bottom.channel.top), 0);
  // The last row before the channel's bottom edge must already give the maximum, or the end of the
  // range could not be reached with the mouse.
  EXPECT_EQ(TrackbarPosAt(bottom, false, s, bottom.channel.bottom - 1), 100);
  // The up key lowers the position, so the thumb moves up.
  s.pos = 50;
  // TrackbarStep changes the state it is given as well as returning the events, so the new
  // position is read from s: 50 less one line is 49.
  TrackbarStep(s, TrackbarAction::LineUp);
  EXPECT_EQ(s.pos, 49);
}

// For delta only the sign counts: with a page of 20, the deltas -1, -120 and -960 each take 50 to
// 45, because 20 / 4 = 5.
struct WheelCase {
  int page;
  int pos;
  int delta;
  int target;
};

class WheelSlider : public ::testing::TestWithParam<WheelCase> {};

TEST_P(WheelSlider, MovesAQuarterPagePerWheelEventWhateverTheDelta) {
  const WheelCase& c = GetParam();
  EXPECT_EQ(WheelSliderTarget(Range(0, 100, c.pos, 1, c.page), c.delta), c.target);
}

INSTANTIATE_TEST_SUITE_P(Table, WheelSlider,
                         ::testing::Values(WheelCase{20, 50, -120, 45}, WheelCase{20, 50, -1, 45},
                                           WheelCase{20, 50, -960, 45}, WheelCase{20, 50, 120, 55},
                                           WheelCase{20, 50, 0, 55},     // not negative: up
                                           WheelCase{22, 50, 120, 55},   // 22 / 4 = 5
                                           WheelCase{3, 50, -120, 50},   // a page below 4 steps by 0
                                           WheelCase{20, 2, -120, 0}, WheelCase{20, 98, 120, 100}));

TEST(WheelSlider, TellsThePageOnlyWhenTheThumbMoved) {
  ScrollState s = Range(0, 100, 50, 1, 20);
  // The quarter page is told with a line code, not a page code, and the end-scroll repeats the
  // same position: 50 - 20 / 4 = 45.
  EXPECT_THAT(WheelSliderStep(s, -120), ElementsAre(ScrollEvent{kSbLineUp, 45}, ScrollEvent{kSbEndScroll, 45}));
  s.page = 3;
  // In whole numbers 3 / 4 is 0, so the thumb stays and not even an end-scroll comes, unlike a
  // trackbar key pressed at the end of the range.
  EXPECT_THAT(WheelSliderStep(s, -120), IsEmpty());
}

// Notifications of the spin land in got as pairs of code and position, so a test can compare a
// whole sequence at once and clear it between two actions.
class SpinTest : public ::testing::Test {
 protected:
  SpinTest() {
    view.Declare(kSpin, ControlKind::Spin);
    view.SetHandler([this](const Notification& n) { got.push_back({n.scrollCode, n.position}); });
  }
  static constexpr ControlId kSpin = 1141;
  ControlView view;
  std::vector<ScrollEvent> got;
};

TEST_F(SpinTest, DefaultRangeMakesTheUpArrowLowerThePosition) {
  EXPECT_EQ(view.RangeMin(kSpin), 100);
  EXPECT_EQ(view.RangeMax(kSpin), 0);
  view.SetPos(kSpin, 50);
  // The range runs from 100 down to 0, so a step towards its maximum makes the number smaller,
  // here 50 to 49.
  UserSpin(view, kSpin, true);
  EXPECT_THAT(got, ElementsAre(ScrollEvent{kSbThumbPosition, 49}, ScrollEvent{kSbEndScroll, 49}));
  got.clear();
  // The last argument is the number of steps within one press. Each step tells its position, and
  // one end-scroll closes the press: 49 goes to 50, then 51.
  UserSpin(view, kSpin, false, 2);
  EXPECT_THAT(got, ElementsAre(ScrollEvent{kSbThumbPosition, 50}, ScrollEvent{kSbThumbPosition, 51},
                               ScrollEvent{kSbEndScroll, 51}));
}

TEST_F(SpinTest, AnOrdinaryRangeMakesTheUpArrowRaiseIt) {
  view.SetRange(kSpin, 0, 10);
  view.SetPos(kSpin, 9);
  // The first step reaches 10 and the other two stay there, yet three positions are told before
  // the end-scroll.
  UserSpin(view, kSpin, true, 3);
  EXPECT_THAT(got, ElementsAre(ScrollEvent{kSbThumbPosition, 10}, ScrollEvent{kSbThumbPosition, 10},
                               ScrollEvent{kSbThumbPosition, 10}, ScrollEvent{kSbEndScroll, 10}))
      << "at the end of the range every step still tells the position";
}

// The stepper on the tube exit page reads the notifications of a spin left
// at its default range and position: the up arrow keeps the position at 0
// (or lowers it), which the stepper takes as "up".
TEST_F(SpinTest, StepperStepsByOneLineThenByTenWhileTheArrowIsHeld) {
  auto stepper = CreateScrollStepper(3);
  ASSERT_NE(stepper, nullptr);
  view.SetHandler([&](const Notification& n) { stepper->OnScroll(n.scrollCode, n.position); });
  UserSpin(view, kSpin, true);
  EXPECT_EQ(stepper->Value(), 137);
  UserSpin(view, kSpin, false);
  // The spin stood at 0 and the down arrow raised it to 1. The stepper takes the higher position
  // as "down" and goes back from 137 to 136.
  EXPECT_EQ(view.Pos(kSpin), 1);
  EXPECT_EQ(stepper->Value(), 136);
  // The hold adds one line and two pages of ten: 136 + 1 + 10 + 10 = 157.
  UserSpin(view, kSpin, true, 3);  // held: one line, then pages
  EXPECT_EQ(stepper->Value(), 157);
  // A new press begins with a single line again: 157 + 1 = 158, not 167.
  UserSpin(view, kSpin, true);
  EXPECT_EQ(stepper->Value(), 158);
}

}  // namespace
