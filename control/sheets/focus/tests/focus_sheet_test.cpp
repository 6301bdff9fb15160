// The focus drive sheet's models against the fake logical microscope.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "app_common/ui/scroll_models.h"
#include "control/sheets/focus/focus_sheet.h"
#include "control/sheets/testing/leaving_ways.h"
#include "control/sheets/testing/motion_test_rig.h"
#include "control/shell/polling.h"

namespace {

using namespace pelvoran;
using namespace pelvoran::testing;
using Lines = std::vector<std::string>;

TEST(FocusDisplay, TenthsOnPlainStandsAndOneDecimalOnMotorisedOnes) {
  struct Case {
    int position;
    bool motorised;
    double converted;
    const char* text;
  };
  for (const Case& c : {Case{0, false, 0, ".0 "}, Case{-5, false, 0, "-.5 "}, Case{12345, false, 0, "1234.5 "},
                        Case{7, false, 0, ".7 "}, Case{-25, false, 0, "-2.5 "}, Case{-250000, false, 0, "-25000.0 "},
                        Case{123, true, 12.34, "12.3 "}, Case{0, true, -0.25, "-0.2 "}}) {
    EXPECT_EQ(FocusDisplayText(c.position, c.motorised, c.converted), c.text) << c.position;
  }
}

// The same counts read the same on every stand family, in the unit the
// kit's focus table gives (factor 100: hundredths of a micrometre).
TEST(FocusDisplay, FollowsTheUnitTableOnEveryStandFamily) {
  struct Table {
    std::int32_t factor;
    std::int32_t position;
  };
  // Both tables stand for the same height: -200000 / 100 and -20000 / 10 are -2000 um.
  for (int stand : {0, 1, 2, 3, 6, 11, 20, 91, 102, 112, 302}) {
    for (const Table& t : {Table{100, -200000}, Table{10, -20000}}) {
      SCOPED_TRACE("stand " + std::to_string(stand) + " factor " + std::to_string(t.factor));
      MotionRig rig;
      // Lets the helper functions run the production code, so the unit conversion is really
      // computed and not a scripted answer.
      rig.kyr.PassThrough(rig.production, qz::testing::kPureHelperFunctions);
      rig.session.standType = stand;
      // Packs the unit pair into one value: the factor in the low 32 bits and 1 in the high 32
      // bits.
      rig.kyr.On("ZdrGetCal").Returns(static_cast<std::int64_t>(t.factor) | (std::int64_t{1} << 32));
      rig.kyr.On("ZdrGetPos").Returns(t.position);
      CZsheet sheet;
      sheet.SetLinks(rig.Links());
      sheet.InitSheet();
      sheet.Create();
      sheet.controlPage().UpdatePosition(0);
      EXPECT_EQ(sheet.controlPage().displayText(), "-2000.0 ");
    }
  }
}

// Every step a stand family shows moves the focus by what its label says,
// in the drive's unit as the kit's table gives it (hundredths or tenths of
// a micrometre): a line by the width, a page by ten times it; on motorised
// stands (labels by magnification) by the stand's steps. The step index
// goes to the drive only where the drive keeps one.
TEST(FocusStepWidths, EveryLabelMovesTheFocusByItsWidthOnEveryStandFamily) {
  // The place in this array is the step index, so radios[i] belongs with entry i of the two tables
  // below.
  const qzui::ControlId radios[5] = {focusids::kS0, focusids::kS1, focusids::kS2, focusids::kS3, focusids::kSC};
  // The motorised stands' steps in micrometres: a line and a page.
  const double motorisedLines[5] = {0.01, 0.01, 0.1, 1, 10};
  // These are the motorised line and page sizes of StepSizes divided by 100, for example 6000 for
  // a page of S3 is 60 um.
  const double motorisedPages[5] = {1, 1, 10, 60, 120};
  for (int stand : {0, 1, 2, 3, 6, 11, 90, 20, 91, 102, 112, 302}) {
    for (std::int32_t factor : {100, 10}) {
      SCOPED_TRACE("stand " + std::to_string(stand) + " factor " + std::to_string(factor));
      MotionRig rig;
      rig.kyr.PassThrough(rig.production, qz::testing::kPureHelperFunctions);
      rig.session.standType = stand;
      rig.kyr.On("ZdrGetCal").Returns(qz::MakeValuePair(factor, 1));
      CZsheet sheet;
      sheet.SetLinks(rig.Links());
      sheet.InitSheet();
      sheet.Create();
      qzui::ControlView& v = sheet.controlPage().view();
      const bool motorised = stand == 20 || stand == 91 || stand == 102 || stand == 112 || stand == 302;
      // Counts the visible radio buttons. A stand that showed none would otherwise pass without a
      // single move being checked.
      int shown = 0;
      for (int i = 0; i < 5; ++i) {
        if (!v.IsVisible(radios[i])) continue;
        ++shown;
        const std::string label = v.Text(radios[i]);
        double width = motorisedLines[i];
        // A plain label such as "SC (15 um)" carries its width, and atof reads the 15 after the
        // bracket and stops at the unit. Motorised labels carry magnifications, so there the width
        // comes from the table.
        if (!motorised) {
          const std::size_t open = label.find('(');
          ASSERT_NE(open, std::string::npos) << label;
          width = std::atof(label.c_str() + open + 1);
          EXPECT_NE(label.find("\xC2\xB5m)"), std::string::npos) << label;
        }
        // Drops earlier calls, so that a ZdrSetStepWidth found below was caused by this click and
        // not by the creation or the step before.
        rig.kyr.ClearCalls();
        v.UserClick(radios[i]);
        const bool sent = rig.kyr.CallCount("ZdrSetStepWidth") > 0;
        EXPECT_EQ(sent, stand == 1 || stand == 2 || stand == 3 || stand == 6 || stand == 11) << label;
        // One code upwards and one downwards, so both directions are met; the comparison below
        // uses the absolute offset.
        for (int code : {qzui::kSbLineUp, qzui::kSbPageDown}) {
          rig.kyr.ClearCalls();
          sheet.controlPage().OnVScroll(code);
          const auto moves = rig.kyr.CallsTo("ZdrSetOffs");
          ASSERT_EQ(moves.size(), 1u) << label;
          const bool line = code == qzui::kSbLineUp;
          // A page is ten lines on plain stands: a line of 1.5 um makes a page of 15 um. The
          // motorised pages are not all in one ratio to their lines (S2 is 0.1 and 10, S3 is 1 and
          // 60), so they are listed.
          const double expected = line ? width : motorised ? motorisedPages[i] : 10 * width;
          const double moved = std::abs(static_cast<double>(moves[0].IntArg("offset"))) / factor;
          // The tolerance is one count of the drive. A line of 0.01 um at factor 10 is a tenth of
          // a count, which a whole offset cannot express.
          EXPECT_NEAR(moved, expected, 1.0 / factor) << label << (line ? " a line" : " a page");
        }
      }
      // The remaining stands of the list (0, 2 and 90) show three steps. Stand 2 is among them
      // although it is sent the step index.
      EXPECT_EQ(shown, motorised || stand == 1 || stand == 3 || stand == 6 || stand == 11 ? 5 : 3);
    }
  }
}

TEST(FocusStepSizes, TableByStandKindAndIndexesOutsideTheTableChangeNothing) {
  // Indexed by stand kind (0 plain, 1 motorised), then step index, then line and page.
  const int expected[2][5][2] = {{{1, 10}, {1, 10}, {10, 100}, {20, 200}, {250, 2500}},
                                 {{1, 100}, {1, 100}, {10, 1000}, {100, 6000}, {1000, 12000}}};
  for (int m = 0; m < 2; ++m)
    for (int i = 0; i < 5; ++i) {
      int line = 0, page = 0;
      ASSERT_TRUE(StepSizes(i, m == 1, line, page));
      EXPECT_EQ(line, expected[m][i][0]);
      EXPECT_EQ(page, expected[m][i][1]);
    }
  // 7 and 9 occur nowhere in the table, so any write by a refused call would show.
  int line = 7, page = 9;
  EXPECT_FALSE(StepSizes(-1, true, line, page));
  EXPECT_FALSE(StepSizes(5, false, line, page));
  EXPECT_EQ(line, 7);
  EXPECT_EQ(page, 9);
}

// Holds one rig and one sheet for a test. Answers the creation depends on, such as the mode,
// thresholds and step width, are scripted before Start; answers queued for a single later call are
// scripted after it, or the creation could use them up.
class FocusSheetTest : public ::testing::Test {
 protected:
  // The stand type has to be set before the sheet is built, because it decides which controls and
  // buttons exist. The final Clear leaves the tests with just the calls they cause themselves.
  void Start(int stand) {
    rig.session.standType = stand;
    sheet.SetLinks(rig.Links());
    sheet.InitSheet();
    sheet.Create();
    rig.Clear();
  }
  CZcontrol& page() { return sheet.controlPage(); }
  // A plain stand, thresholds 10 and 100000, step S2 (P = 100).
  void StartWithUpperThresholdAtStepS2() {
    rig.kyr.On("ZdrGetUpperThreshold").Returns(100000);
    rig.kyr.On("ZdrGetLowThreshold").Returns(10);
    // The mode found at the press, which the release has to put back.
    rig.kyr.On("KyrGetStandAckMode").Returns(1);
    Start(1);
    page().view().UserClick(focusids::kS2);
  }

  // Declared before the sheet and therefore destroyed after it, so the links given to the sheet
  // stay valid for its whole life.
  MotionRig rig;
  CZsheet sheet;
};

TEST_F(FocusSheetTest, ControlPageShowsWhatTheStandHas) {
  struct Case {
    int stand;
    bool constGroup, commandButtons, park, initialize, s0, goToFocus;
    const char* goToFocusText;
    const char* sc;
  };
  // Stands 1 and 6 differ just in the SC label. Stand 21 shows no focus button, yet its caption is
  // set and compared as well.
  for (const Case& c : {
           Case{1, true, false, false, false, true, true, "Focus Reference", "SC (15 \xC2\xB5m)"},
           Case{6, true, false, false, false, true, true, "Focus Reference", "SC (12 \xC2\xB5m)"},
           Case{11, false, false, false, false, true, true, "Focus Reference", "SC (12 \xC2\xB5m)"},
           Case{102, true, true, false, true, true, true, "Go to &Focus Position", " SC  (1.6 - 5 x)"},
           Case{91, false, false, true, true, true, true, "Home position", " SC  (1.6 - 5 x)"},
           Case{21, false, false, false, true, true, false, "Go to &Focus Position", " SC  (1.6 - 5 x)"},
           Case{5, false, false, false, false, false, true, "Focus Reference", "SC (15 \xC2\xB5m)"},
       }) {
    // Each case needs its own rig and sheet instead of the fixture's pair, since a sheet is built
    // for one stand type.
    MotionRig r;
    r.session.standType = c.stand;
    r.kyr.On("ZdrGetUpperThreshold").Returns(5000);
    r.kyr.On("ZdrGetLowThreshold").Returns(100);
    CZsheet s;
    s.SetLinks(r.Links());
    s.InitSheet();
    s.Create();
    qzui::ControlView& v = s.controlPage().view();
    EXPECT_EQ(v.IsVisible(focusids::kConstGroup), c.constGroup) << c.stand;
    EXPECT_EQ(v.IsVisible(focusids::kUp), c.constGroup) << c.stand;
    EXPECT_EQ(s.controlPage().upCommandButton() != nullptr, c.commandButtons) << c.stand;
    // A stand has either command buttons or constant-speed buttons. The latter exist as objects
    // even where their group is hidden, as on stands 11 and 91.
    EXPECT_EQ(s.controlPage().upButton() != nullptr, !c.commandButtons) << c.stand;
    EXPECT_EQ(v.IsVisible(focusids::kPark), c.park) << c.stand;
    EXPECT_EQ(v.IsVisible(focusids::kInitialize), c.initialize) << c.stand;
    EXPECT_EQ(v.IsVisible(focusids::kS0), c.s0) << c.stand;
    EXPECT_EQ(v.IsVisible(focusids::kGoToFocus), c.goToFocus) << c.stand;
    EXPECT_EQ(v.Text(focusids::kGoToFocus), c.goToFocusText) << c.stand;
    EXPECT_EQ(v.Text(focusids::kSC), c.sc) << c.stand;
  }
}

TEST_F(FocusSheetTest, DemoCaptionAndScaleRange) {
  // Hardware mode 0 is what turns the caption into the demo one.
  rig.kyr.On("ZdrGetHardwareMode").Returns(0);
  rig.kyr.On("ZdrGetStepWidth").Returns(1);  // read back on activation
  Start(1);
  EXPECT_EQ(sheet.sheet().Title(), "Focus Drive - Demo Mode");
  EXPECT_EQ(page().range(), 50000);
  // The slider rests in the middle of its range, 50000 / 2, so that it can jog both ways.
  EXPECT_EQ(page().view().Pos(focusids::kSlider), 25000);
  EXPECT_EQ(page().stepIndex(), 1);
  EXPECT_EQ(page().pageSize(), 10);
}

// Up button with P = 100 (step S2 on a plain stand), upper threshold 100000.
TEST_F(FocusSheetTest, UpButtonRunsSlowsByThirdsNearTheThresholdAndStops) {
  StartWithUpperThresholdAtStepS2();
  ASSERT_EQ(page().pageSize(), 100);
  rig.Clear();

  // Queued for one read, so the press gets this position and the ticks below are given their own.
  rig.kyr.On("ZdrGetPos").Then(Result(50000));  // the press: far from the threshold
  CZUpButton& up = *page().upButton();
  up.OnLButtonDown();
  EXPECT_EQ(up.icon(), focusicon::kUpPressed);
  EXPECT_EQ(rig.Calls({"ZdrSetUpperLimit", "ZdrSetLowLimit", "KyrSetStandAckMode", "ZdrMoveConst", "ZdrSetPos"}),
            (Lines{"ZdrSetUpperLimit 250000", "ZdrSetLowLimit -250000", "KyrSetStandAckMode 0",
                   "KyrSetStandAckMode 0", "ZdrMoveConst 100"}));
  // The ticks come every 20 on stand 1, against 50 on stand 6 in the down button's test.
  EXPECT_EQ(rig.recorded.timers.Interval(focusids::kUp, kFocusRepeatTimer), 20u);

  // Far: a tick redraws only. Near (pos + 120 * |speed| >= threshold): 33, 11, stop.
  rig.Clear();
  // 80000 + 120 * 100 = 92000 is still below 100000, so this tick leaves the speed alone.
  rig.kyr.On("ZdrGetPos").Then(Result(80000)).Then(Result(80000));  // the tick's test, the readout
  ASSERT_TRUE(rig.recorded.timers.Fire(focusids::kUp, kFocusRepeatTimer));
  EXPECT_EQ(rig.kyr.CallCount("ZdrMoveConst"), 0);
  EXPECT_EQ(rig.kyr.CallCount("ZdrSetPos"), 0);
  rig.Clear();
  // 90000 + 120 * 100 = 102000 reaches the threshold, and the speed drops from 100 to 33.
  rig.kyr.On("ZdrGetPos").Then(Result(90000));
  rig.recorded.timers.Fire(focusids::kUp, kFocusRepeatTimer);
  // The test uses the current speed: 97000 + 120 * 33 = 100960 is still near, so 33 becomes 11.
  rig.kyr.On("ZdrGetPos").Then(Result(97000));
  rig.recorded.timers.Fire(focusids::kUp, kFocusRepeatTimer);
  // 99000 + 120 * 11 = 100320 is near again. A further third would be 3, and the move is stopped
  // instead.
  rig.kyr.On("ZdrGetPos").Then(Result(99000));
  rig.recorded.timers.Fire(focusids::kUp, kFocusRepeatTimer);
  EXPECT_EQ(rig.Calls({"ZdrMoveConst", "ZdrStopMoveConst", "ZdrSetPos"}),
            (Lines{"ZdrMoveConst 33", "ZdrSetPos 0 1", "ZdrMoveConst 11", "ZdrSetPos 0 1", "ZdrStopMoveConst",
                   "ZdrSetPos 0 1"}));
  // The timer ends with the move, while the button is still held.
  EXPECT_FALSE(rig.recorded.timers.IsSet(focusids::kUp, kFocusRepeatTimer));

  rig.Clear();
  up.OnLButtonUp();
  // The release sends the stop again although the tick has already stopped the move, and restores
  // the acknowledge mode 1 from before the press.
  EXPECT_EQ(rig.Calls({"ZdrStopMoveConst", "KyrSetStandAckMode"}), (Lines{"ZdrStopMoveConst", "KyrSetStandAckMode 1"}));
  EXPECT_EQ(up.icon(), focusicon::kUpReleased);
  EXPECT_EQ(rig.Reports(), 0);
}

// The slow-down near the threshold fails with an error box: the ticks under
// the box go on, slow the move and stop it; the box's own tick then ends.
TEST_F(FocusSheetTest, AnErrorBoxOpenedByATickDoesNotHoldUpTheStopAtTheThreshold) {
  StartWithUpperThresholdAtStepS2();
  rig.kyr.On("ZdrGetPos").Then(Result(50000));
  CZUpButton& up = *page().upButton();
  up.OnLButtonDown();
  rig.Clear();

  rig.kyr.On("ZdrMoveConst").Then(Result(0).Fails(2, 2, 803));
  // The first position goes to the outer tick, the other two to the ticks fired under its error
  // box. The nested ticks have to read on from there, or the move would run past the threshold
  // while the box is open.
  rig.kyr.On("ZdrGetPos").Then(Result(90000)).Then(Result(97000)).Then(Result(99000));
  std::vector<bool> firedUnderBox;
  // Runs while the box is shown, as timer messages would under an open box, and fires two ticks
  // inside the first one.
  rig.recorded.messages.onShow = [&](const qzui::MessageRequest&) {
    for (int i = 0; i < 2; ++i) firedUnderBox.push_back(rig.recorded.timers.Fire(focusids::kUp, kFocusRepeatTimer));
  };
  ASSERT_TRUE(rig.recorded.timers.Fire(focusids::kUp, kFocusRepeatTimer));
  EXPECT_EQ(rig.Reports(), 1);
  EXPECT_EQ(firedUnderBox, (std::vector<bool>{true, true}));
  // The failed 33 still counts as the current speed, so the nested tick goes on to 11 and not to
  // 33 again. The last ZdrSetPos belongs to the outer tick, which finishes after the box has
  // closed.
  EXPECT_EQ(rig.Calls({"ZdrMoveConst", "ZdrStopMoveConst", "ZdrSetPos"}),
            (Lines{"ZdrMoveConst 33", "ZdrMoveConst 11", "ZdrSetPos 0 1", "ZdrStopMoveConst", "ZdrSetPos 0 1",
                   "ZdrSetPos 0 1"}));
  EXPECT_FALSE(rig.recorded.timers.IsSet(focusids::kUp, kFocusRepeatTimer)) << "stopped under the box";
  // The handler refers to local variables of this test, so it is removed once the box has been
  // dealt with.
  rig.recorded.messages.onShow = {};
  up.OnLButtonUp();
}

TEST_F(FocusSheetTest, DownButtonNearTheLowerThresholdOnlyPositionsAndTheReleaseStillStops) {
  rig.kyr.On("ZdrGetUpperThreshold").Returns(100000);
  rig.kyr.On("ZdrGetLowThreshold").Returns(1000);
  rig.kyr.On("KyrGetStandAckMode").Returns(2);
  Start(6);
  rig.kyr.On("ZdrGetPos").Then(Result(1050));  // 1050 - 10 * 10 is not above 1000
  CZDownButton& down = *page().downButton();
  down.OnLButtonDown();
  // Mode 0 comes from the press, 1 is for positioning on the threshold 1000, and 2 is the saved
  // mode. ZdrMoveConst is absent: no constant-speed move was started.
  EXPECT_EQ(rig.Calls({"KyrSetStandAckMode", "ZdrMoveConst", "ZdrSetPos"}),
            (Lines{"KyrSetStandAckMode 0", "KyrSetStandAckMode 1", "ZdrSetPos 1000 2", "KyrSetStandAckMode 2"}));
  EXPECT_EQ(rig.recorded.timers.Interval(focusids::kDown, kFocusRepeatTimer), 50u);
  rig.Clear();
  down.OnLButtonUp();
  // The release does not depend on how the press ended: it sends the stop and the saved mode even
  // though the button merely positioned.
  EXPECT_EQ(rig.Calls({"ZdrStopMoveConst", "KyrSetStandAckMode"}), (Lines{"ZdrStopMoveConst", "KyrSetStandAckMode 2"}));
}

// A release the button never saw (the sheet hidden, the page switched) is a
// release: the move stops, the timer dies and the acknowledge mode returns.
TEST_F(FocusSheetTest, LostReleaseStopsTheMoveOnHideAndPageSwitch) {
  rig.kyr.On("ZdrGetUpperThreshold").Returns(100000);
  rig.kyr.On("ZdrGetLowThreshold").Returns(10);
  rig.kyr.On("ZdrGetPos").Returns(500);
  Start(1);
  // Way 0 hides the sheet and way 1 switches to the setup page; both have to leave the same calls
  // and the same state behind.
  for (int way = 0; way < 2; ++way) {
    CZUpButton& up = *page().upButton();
    up.OnLButtonDown();
    ASSERT_TRUE(rig.recorded.timers.IsSet(focusids::kUp, kFocusRepeatTimer));
    rig.Clear();
    if (way == 0) {
      // Start does not show the sheet, so it is shown first to make the hiding a real change.
      sheet.Show();
      sheet.Hide();
    } else {
      sheet.sheet().SetActivePage(1);
    }
    EXPECT_EQ(rig.Calls({"ZdrStopMoveConst", "KyrSetStandAckMode"}),
              (Lines{"ZdrStopMoveConst", "KyrSetStandAckMode 1"}))
        << way;
    EXPECT_FALSE(rig.recorded.timers.IsSet(focusids::kUp, kFocusRepeatTimer)) << way;
    EXPECT_FALSE(up.pressed());
    // Brings the control page back for the next press.
    sheet.sheet().SetActivePage(0);
  }
}

TEST_F(FocusSheetTest, CommandButtonsMoveWithoutPollingAndALostReleaseBreaks) {
  rig.kyr.On("ZdrGetUpperThreshold").Returns(7000);
  rig.kyr.On("ZdrGetLowThreshold").Returns(0);
  rig.kyr.On("KyrGetStandAckMode").Returns(1);
  Start(102);
  CZCommandButton& up = *page().upCommandButton();
  // The bar marks a set threshold. The upper one is 7000; the lower one is 0, which counts as
  // unset, so the down button has no bar although its target is still 0.
  EXPECT_EQ(up.icon(), focusicon::kUpBarReleased) << "the upper threshold is set";
  EXPECT_EQ(page().downCommandButton()->icon(), focusicon::kDownReleased);
  EXPECT_EQ(page().upMoveTo()->target(), 7000);
  EXPECT_EQ(page().downMoveTo()->target(), 0);

  // The flag is a global shared with other tests, so it gets a known value before the press.
  g_bSuspendPolling = 0;
  up.OnLButtonDown();
  EXPECT_EQ(g_bSuspendPolling, 1);
  EXPECT_EQ(up.icon(), focusicon::kUpBarPressed);
  // The brackets are nested: the acknowledge mode outside, the units inside. The target 7000 is a
  // threshold in Control units, so the move has to lie between the two unit switches.
  EXPECT_EQ(rig.Calls({"KyrSetStandAckMode", "ZdrSelectUnits", "ZdrSetPos"}),
            (Lines{"KyrSetStandAckMode 2", "ZdrSelectUnits Control", "ZdrSetPos 7000 2", "ZdrSelectUnits Microns",
                   "KyrSetStandAckMode 1"}));
  rig.Clear();
  sheet.Show();
  // Closing counts as the release that the button did not see: the move is broken off, polling
  // resumes and the icon goes back.
  sheet.sheet().Close();  // the close box while held
  EXPECT_EQ(rig.Calls({"ZdrBreak"}), (Lines{"ZdrBreak"}));
  EXPECT_EQ(g_bSuspendPolling, 0);
  EXPECT_EQ(up.icon(), focusicon::kUpBarReleased);
}

TEST_F(FocusSheetTest, MoveToAndBreakCommandsGuardTheirHandles) {
  KyrHandle* stand = FakeKyrApi::Handle<KyrHandle>(1);
  ZdrHandle* focus = FakeKyrApi::Handle<ZdrHandle>(2);
  ZdrHandle* none = nullptr;
  g_bSuspendPolling = 0;
  // The target -1 is refused before anything happens: no call is made and polling is not
  // suspended.
  CZMoveToCommand refused(&stand, &focus, rig.kyr, -1);
  EXPECT_EQ(refused.Execute(), 0);
  EXPECT_EQ(g_bSuspendPolling, 0);
  EXPECT_TRUE(rig.kyr.calls().empty());

  g_bSuspendPolling = 1;
  // Without a focus handle nothing can be broken off and Execute returns 0, but the flag is still
  // cleared. Otherwise polling would stay suspended after a release.
  CZBreakCommand noFocus(&stand, &none, rig.kyr);
  EXPECT_EQ(noFocus.Execute(), 0);
  EXPECT_EQ(g_bSuspendPolling, 0);

  // A failed acknowledge read: no mode change, units still switched back.
  rig.kyr.On("KyrGetStandAckMode").Then(Failure(10, 1, 500));
  // The target 0 is valid, unlike -1. As the mode could not be read, it is neither changed nor
  // restored around the move.
  CZMoveToCommand down(&stand, &focus, rig.kyr, 0);
  EXPECT_EQ(down.Execute(), 1);
  EXPECT_EQ(rig.Calls({"KyrSetStandAckMode", "ZdrSelectUnits", "ZdrSetPos"}),
            (Lines{"ZdrSelectUnits Control", "ZdrSetPos 0 2", "ZdrSelectUnits Microns"}));
  g_bSuspendPolling = 0;
}

TEST_F(FocusSheetTest, SliderJogsByPageStepsAndTheWheelMovesOneStep) {
  rig.kyr.PassThrough(rig.production, qz::testing::kPureHelperFunctions);
  rig.kyr.On("ZdrGetCal").Returns(qz::MakeValuePair(100, 1));  // hundredths of a micrometre
  Start(1);
  page().view().UserClick(focusids::kS3);  // a page of 15 um: 1500
  rig.Clear();
  qzui::ControlView& v = page().view();
  const int centre = v.Pos(focusids::kSlider);
  // Three positions off the centre send nothing. Four send a page and eight another one; coming
  // back from 8 to 6 sends none, so four scrolls make two moves.
  v.UserScroll(focusids::kSlider, qzui::kSbThumbTrack, centre - 3);
  EXPECT_EQ(rig.kyr.CallCount("ZdrSetOffs"), 0);
  v.UserScroll(focusids::kSlider, qzui::kSbThumbTrack, centre - 4);
  v.UserScroll(focusids::kSlider, qzui::kSbThumbTrack, centre - 8);
  v.UserScroll(focusids::kSlider, qzui::kSbThumbTrack, centre - 6);
  EXPECT_EQ(rig.Calls({"ZdrSetOffs"}), (Lines{"ZdrSetOffs 1500 0", "ZdrSetOffs 1500 0"}));
  rig.Clear();
  // Just the sign of the wheel's delta counts: -960 and 1 both move by one page, in opposite
  // directions.
  page().slider().OnMouseWheel(-960);
  page().slider().OnMouseWheel(1);
  EXPECT_EQ(rig.Calls({"ZdrSetOffs"}), (Lines{"ZdrSetOffs -1500 0", "ZdrSetOffs 1500 0"}));
  rig.Clear();
  page().slider().OnLButtonDown();
  EXPECT_EQ(rig.Calls({"KyrSetStandAckMode"}), (Lines{"KyrSetStandAckMode 0"}));
  page().slider().OnLButtonUp();
  EXPECT_EQ(rig.Calls({"KyrSetStandAckMode"}), (Lines{"KyrSetStandAckMode 0"})) << "the slider leaves the mode at 0";

  // At an end the slider is re-centred first and the cursor follows.
  int cursorMoves = 0;
  // Replaces the real cursor move with a counter.
  page().moveCursorToSliderCentre = [&] { ++cursorMoves; };
  // Position 0 is the end of the range. The slider goes back to range / 2, and the cursor has to
  // follow once so that the drag can continue from the centre.
  v.UserScroll(focusids::kSlider, qzui::kSbThumbTrack, 0);
  EXPECT_EQ(v.Pos(focusids::kSlider), page().range() / 2);
  EXPECT_EQ(cursorMoves, 1);
}

// With the stand gone the commands that did nothing say so: "Go to Lower
// Threshold" whose threshold cannot be read, and the jog slider (once until
// a move succeeds again).
TEST(FocusCommandsOnALostStand, EveryFailingCommandSaysSo) {
  const auto lost = qz::testing::Failure(2, 1, 503, "Device QZKEV2 timed out.");
  // One stand with command buttons, stand 91 with its own home position, and a plain one.
  for (int stand : {102, 91, 1}) {
    SCOPED_TRACE(stand);
    MotionRig rig;
    rig.session.standType = stand;
    CZsheet sheet;
    sheet.SetLinks(rig.Links());
    sheet.InitSheet();
    sheet.Create();
    rig.recorded.messages.shown.clear();
    // Default answers every later call, where a queued answer would serve just one, so the stand
    // stays lost until an answer is changed.
    for (const char* f : {"ZdrGetLowThreshold", "ZdrGetUpperThreshold", "ZdrSetPos", "KyrSetStandAckMode"})
      rig.kyr.On(f).Default(lost);
    sheet.controlPage().OnGoToLowerThreshold();
    // Stated as a minimum, since several calls of this command fail and the test leaves open how
    // many of them are reported.
    EXPECT_GE(rig.recorded.messages.shown.size(), 1u) << "Go to Lower Threshold";
    // rfind from position 0 checks that the text begins with the device's message; more may follow
    // it.
    for (const auto& box : rig.recorded.messages.shown) EXPECT_EQ(box.text.rfind("Device QZKEV2 timed out.", 0), 0u);

    rig.recorded.messages.shown.clear();
    rig.kyr.On("ZdrSetOffs").Default(lost);
    qzui::ControlView& v = sheet.controlPage().view();
    const int centre = v.Pos(focusids::kSlider);
    // Three failing jogs give one box. A drag sends many moves, and a box for each would bury the
    // user.
    v.UserScroll(focusids::kSlider, qzui::kSbLineUp, centre);
    v.UserScroll(focusids::kSlider, qzui::kSbLineDown, centre);
    v.UserScroll(focusids::kSlider, qzui::kSbPageUp, centre);
    EXPECT_EQ(rig.recorded.messages.shown.size(), 1u) << "the jog slider";
    // One successful move arms the report again, so the next failure brings the total to two.
    rig.kyr.On("ZdrSetOffs").Default(qz::testing::Result(1));
    v.UserScroll(focusids::kSlider, qzui::kSbLineUp, centre);
    rig.kyr.On("ZdrSetOffs").Default(lost);
    v.UserScroll(focusids::kSlider, qzui::kSbLineUp, centre);
    EXPECT_EQ(rig.recorded.messages.shown.size(), 2u) << "again after a move that succeeded";

    rig.recorded.messages.shown.clear();
    rig.kyr.On("ZdrInitialize").Default(lost);
    sheet.controlPage().OnInitialize();
    EXPECT_EQ(rig.recorded.messages.shown.size(), 1u) << "Initialize";
  }
}

TEST_F(FocusSheetTest, StandNinetyOneJogsTheOtherWay) {
  Start(91);
  // With the unit pair at 0 the offsets are the page and line sizes themselves, as the expected
  // lines show.
  rig.kyr.On("ZdrGetCal").Returns(0);
  qzui::ControlView& v = page().view();
  const int centre = v.Pos(focusids::kSlider);
  rig.Clear();
  // The same drag sends a positive offset on stand 1; here the page and the line above the centre
  // both come out negative.
  v.UserScroll(focusids::kSlider, qzui::kSbThumbTrack, centre - 4);
  v.UserScroll(focusids::kSlider, qzui::kSbLineUp, centre - 4);
  EXPECT_EQ(rig.Calls({"ZdrSetOffs"}), (Lines{"ZdrSetOffs -" + std::to_string(page().pageSize()) + " 0",
                                              "ZdrSetOffs -" + std::to_string(page().lineSize()) + " 0"}));
}

TEST_F(FocusSheetTest, StepIndexSentToTheDriveStaysInsideTheTable) {
  rig.setupData.objectives.resize(3);
  rig.setupData.objectives[0].step = 0;  // "no step": keeps the held index
  rig.setupData.objectives[1].step = 4;
  // Holes count from 1 and the list from 0, so hole 1 is objectives[0].
  rig.setupData.currentHole = 1;
  rig.kyr.On("ZdrGetStepWidth").Returns(1);
  Start(1);
  ASSERT_EQ(page().stepIndex(), 1);
  // An answer outside the table is not taken over: the index stays 1.
  rig.kyr.On("ZdrGetStepWidth").Returns(-1);
  page().RefreshAll();
  EXPECT_EQ(page().stepIndex(), 1);
  rig.setupData.currentHole = 2;
  page().RefreshAll();
  // A stored step counts from 1 because 0 means none, so the objective's step 4 is index 3.
  EXPECT_EQ(page().stepIndex(), 3);
  // Checks the calls of both refreshes, since an index outside 0 to 4 must not reach the drive
  // even for a moment.
  for (const FakeCall& call : rig.kyr.CallsTo("ZdrSetStepWidth")) {
    EXPECT_GE(call.IntArg("width"), 0);
    EXPECT_LE(call.IntArg("width"), 4);
  }
  EXPECT_EQ(rig.Calls({"ZdrSetStepWidth"}).back(), "ZdrSetStepWidth 3");
}

TEST_F(FocusSheetTest, MotorisedStepWidthFollowsTheObjectiveDatum) {
  rig.kyr.On("TurGetPos").Returns(2);
  rig.kyr.On("TurGetLensPosData").Default(Result(1).Out("value", 3));
  Start(102);
  // The datum 3 of the objective in hole 2 becomes the step index, and index 3 on a motorised
  // stand has a page of 6000.
  EXPECT_EQ(page().stepIndex(), 3);
  EXPECT_EQ(page().pageSize(), 6000);
  EXPECT_EQ(page().range(), 1999999);
  rig.Clear();
  page().view().UserClick(focusids::kS0);
  // The choice is stored as the objective's datum and in the user settings, not in the drive's
  // step width.
  EXPECT_EQ(rig.Calls({"TurSetLensPosData"}), (Lines{"TurSetLensPosData 2 2 Step 0"}));
  EXPECT_EQ(page().pageSize(), 100);
  EXPECT_EQ(rig.settings.focusStepWidthIndex, 0);
  EXPECT_EQ(rig.kyr.CallCount("ZdrSetStepWidth"), 0);
}

TEST_F(FocusSheetTest, ThresholdButtonsFollowTheThresholdsOnPlainStands) {
  rig.kyr.On("ZdrGetUpperThreshold").Returns(0);
  rig.kyr.On("ZdrGetLowThreshold").Returns(5);
  Start(1);
  qzui::ControlView& v = page().view();
  // An upper threshold of 0 counts as unset, which takes away both the button that goes there and
  // the button that moves towards it. The lower one is 5 and keeps its pair enabled.
  EXPECT_FALSE(v.IsEnabled(focusids::kGoToFocus));
  EXPECT_FALSE(v.IsEnabled(focusids::kUp));
  EXPECT_TRUE(v.IsEnabled(focusids::kGoToLower));
  EXPECT_TRUE(v.IsEnabled(focusids::kDown));
  rig.kyr.On("ZdrGetUpperThreshold").Returns(9000);
  // Fails a single read. It is treated like 0 and not reported, since the page merely updates its
  // controls here.
  rig.kyr.On("ZdrGetLowThreshold").Then(Failure(2, 2, 801));
  page().UpdateThresholdControls();
  EXPECT_TRUE(v.IsEnabled(focusids::kGoToFocus));
  EXPECT_TRUE(v.IsEnabled(focusids::kUp));
  EXPECT_FALSE(v.IsEnabled(focusids::kGoToLower)) << "a failed read counts as unset";
  EXPECT_EQ(rig.Reports(), 0);
}

TEST_F(FocusSheetTest, GoToHandlersRunInsideTheAcknowledgeBracket) {
  rig.kyr.On("KyrGetStandAckMode").Returns(2);
  rig.kyr.On("ZdrGetLowThreshold").Returns(1234);
  Start(1);
  page().OnGoToLowerThreshold();
  // The mode 2 found at the start is replaced by 1 for the move and comes back afterwards. The
  // target is the threshold 1234 that was read.
  EXPECT_EQ(rig.Calls({"KyrSetStandAckMode", "ZdrSetPos"}),
            (Lines{"KyrSetStandAckMode 1", "ZdrSetPos 1234 2", "KyrSetStandAckMode 2"}));
  rig.Clear();
  page().OnGoToFocusPosition();
  EXPECT_EQ(rig.Calls({"KyrSetStandAckMode", "ZdrSetPos"}),
            (Lines{"KyrSetStandAckMode 1", "ZdrSetPos 0 1", "KyrSetStandAckMode 2"}));
  // A depth of 0 means that each wait cursor set by the two handlers was also taken away.
  EXPECT_EQ(rig.recorded.waitCursor.depth, 0);
}

TEST_F(FocusSheetTest, HomePositionOnStandNinetyOneUsesTheObjectivesFocusLowering) {
  rig.setupData.objectives.resize(2);
  // objectives[1] belongs to hole 2, which TurGetPos reports. The home position is the current one
  // less its lowering: 10000 - 3000 = 7000.
  rig.setupData.objectives[1].focLow = 3000;
  rig.kyr.On("TurGetPos").Returns(2);
  Start(91);
  // Queued after Start, because the position reads of the creation would use it up.
  rig.kyr.On("ZdrGetPos").Then(Result(10000));
  page().OnGoToFocusPosition();
  EXPECT_EQ(rig.Calls({"ZdrSelectUnits", "ZdrSetPos"}),
            (Lines{"ZdrSelectUnits Control", "ZdrSetPos 7000 2", "ZdrSelectUnits Microns"}));
}

TEST_F(FocusSheetTest, StandNinetyOneInDemoModeRunsTheFocusReferenceOnActivation) {
  rig.kyr.On("ZdrGetHardwareMode").Returns(0);
  rig.kyr.On("ZdrGetUpperThreshold").Returns(5000);
  Start(91);
  // Leaves the control page, so that coming back is a fresh activation whose calls can be looked
  // at alone.
  sheet.sheet().SetActivePage(1);
  rig.Clear();
  sheet.sheet().SetActivePage(0);
  EXPECT_EQ(rig.Calls({"ZdrSetPos"}), (Lines{"ZdrSetPos 0 1"}));
  EXPECT_EQ(page().view().Text(focusids::kGoToLower), "Focus Reference");
}

TEST_F(FocusSheetTest, SaveThresholdShowsTheResultForFiveSecondsAndAlwaysSwitchesUnitsBack) {
  rig.kyr.On("ZdrGetPos").Returns(4200);
  // Equal to the position 4200 that is saved, so the focus row reports success; the fake does not
  // store the value that is set.
  rig.kyr.On("ZdrGetUpperThreshold").Returns(4200);
  rig.kyr.On("ZdrGetLowThreshold").Returns(4100);  // read-back differs
  Start(102);
  sheet.sheet().SetActivePage(1);
  CZsetup2& setup = sheet.setupPage();
  rig.Clear();
  setup.view().UserClick(focusids::kSaveFocus);
  EXPECT_EQ(setup.resultBitmap(0), kBitmapTick);
  EXPECT_EQ(setup.view().Text(focusids::kResultText0), "Successfully changed");
  setup.view().UserClick(focusids::kSaveLower);
  EXPECT_EQ(setup.resultBitmap(1), kBitmapExclamation);
  EXPECT_EQ(setup.view().Text(focusids::kResultText1), "Not changed!");
  EXPECT_EQ(setup.resultColour(1), qzui::Rgb(127, 0, 0));

  // A failed position read: reported, failure shown, units back to microns.
  rig.Clear();
  // Fails the one read that would supply the threshold. Nothing may be set from it, so
  // ZdrSetUpperThreshold is missing below, while the units are still switched back.
  rig.kyr.On("ZdrGetPos").Then(Failure(2, 2, 808));
  setup.view().UserClick(focusids::kSaveFocus);
  EXPECT_EQ(rig.Calls({"ZdrSelectUnits", "ZdrSetUpperThreshold"}),
            (Lines{"ZdrSelectUnits Control", "ZdrSelectUnits Microns"}));
  EXPECT_EQ(rig.Reports(), 1);
  EXPECT_EQ(setup.resultBitmap(0), kBitmapExclamation);

  // Four ticks leave the result standing and the fifth hides it. Row 1 was filled by an earlier
  // save and goes away at the same tick.
  for (int second = 1; second <= 4; ++second) rig.recorded.timers.Fire(kFocusSetupDialog, 1);
  EXPECT_TRUE(setup.view().IsVisible(focusids::kResultText0));
  rig.recorded.timers.Fire(kFocusSetupDialog, 1);
  EXPECT_FALSE(setup.view().IsVisible(focusids::kResultText0));
  EXPECT_FALSE(setup.view().IsVisible(focusids::kResultBitmap1));
}

TEST_F(FocusSheetTest, ClosingWhileTheSetupPageIsActiveSavesTheUserSettings) {
  Start(1);
  sheet.sheet().SetActivePage(1);
  sheet.Show();
  int closes = 0;
  // Counts the calls to the owner, which has to be told exactly once per close.
  sheet.SetOwnerCloseHandler([&] { ++closes; });
  sheet.sheet().Close();
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(sheet.IsVisible());
  EXPECT_EQ(rig.settings.modified, 0);
  // A second settings object reads the same path, so the result shows what is on disk and not what
  // the sheet holds in memory.
  CMICINIdata reread(rig.ui, rig.dir.Path("micini.dat"));
  EXPECT_EQ(reread.Load(), 1) << "the settings file was written";
}

// Adds a way of leaving the page as the parameter to the sheet fixture, so one test body covers
// the whole list of ways.
class FocusSetupLeaving : public FocusSheetTest, public ::testing::WithParamInterface<LeavingWay> {};

// A display colour chosen on the setup page is stored however the page is left.
TEST_P(FocusSetupLeaving, TheChosenColourIsStored) {
  Start(1);
  sheet.sheet().SetActivePage(1);
  sheet.Show();
  // Stands in for the colour dialog: it writes the chosen colour through the reference, and true
  // means the choice was accepted.
  sheet.setupPage().chooseColour = [](qzui::ColorRef& colour) {
    colour = qzui::Rgb(0, 255, 0);
    return true;
  };
  sheet.setupPage().view().UserClick(focusids::kSelectColour);
  GetParam().leave(sheet, 0);
  // Read from the file by a fresh object, since the sheet's own settings would hold the colour
  // even if nothing had been stored.
  CMICINIdata reread(rig.ui, rig.dir.Path("micini.dat"));
  ASSERT_EQ(reread.Load(), 1);
  EXPECT_EQ(reread.focusColour, static_cast<std::int32_t>(qzui::Rgb(0, 255, 0)));
  // A way that closes must hide the sheet, and the others must leave it visible.
  EXPECT_EQ(sheet.IsVisible(), !GetParam().closes);
}

INSTANTIATE_TEST_SUITE_P(Ways, FocusSetupLeaving, ::testing::ValuesIn(kLeavingWays), LeavingWayName);

}  // namespace
