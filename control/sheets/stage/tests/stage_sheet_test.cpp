/*
 * Runs the whole stage sheet, its control and setup pages and their two dialogs, against a
 * scripted stage and recorded message boxes. A test builds the rig, changes the scripted answers
 * if it must, calls Open, and then clicks controls or calls the page handlers. A dialog opened on
 * the way is handed to the runner, which plays the test's function in place of a user and returns
 * to the handler that opened it. Results are read from the settings, the map, the recorded driver
 * calls and the settings file in the rig's own directory.
 */
#include "control/sheets/stage/stage_sheet.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app_common/ui/scroll_models.h"
#include "control/sheets/stage/tests/stage_test_stage.h"
#include "control/sheets/testing/leaving_ways.h"

namespace pelvoran {
namespace {

using testing::ScriptedStage;
using testing::SheetRig;
using testing::Result;
using testing::Failure;

// Takes the place of the modal loop: the dialog is initialised, the test's function acts on it,
// and control goes back to the caller. With no function set, the dialog is opened and left without
// any input.
struct Runner : StageDialogRunner {
  std::function<void(CScanRegionDlg&)> scan;
  std::function<void(CStagePropertiesDlg&)> properties;
  void RunScanRegion(CScanRegionDlg& d) override {
    d.OnInitDialog();
    if (scan) scan(d);
  }
  void RunStageProperties(CStagePropertiesDlg& d) override {
    d.OnInitDialog();
    if (properties) properties(d);
  }
};

// The session and settings are filled before the sheet is opened. The runner is declared before
// the sheet and so outlives it, which matters because the sheet is given a pointer to it.
struct StageSheetRig : SheetRig {
  explicit StageSheetRig(int hardware = 1, int standType = 102, int stageType = 0) : stage(kyr, hardware) {
    session.stage = qz::testing::FakeKyrApi::Handle<StgHandle>(7);
    session.standType = standType;
    session.stageType = stageType;
    session.stageSpeed = 30000;
    settings.SetDefaults();
    sheet.SetLinks(links);
    sheet.SetDialogRunner(&runner);
  }
  // Kept out of the constructor so that a test can replace driver answers first, as the factor and
  // version reads below do.
  void Open() {
    sheet.InitSheet();
    sheet.Create();
  }
  qzui::ControlView& control() { return sheet.controlPage().view(); }
  qzui::ControlView& setup() { return sheet.setupPage().view(); }
  ScriptedStage stage;
  Runner runner;
  CStageSheet sheet;
};

TEST(StageSheet, CaptionShowsDemoModeWithoutHardware) {
  StageSheetRig demo(0);
  demo.Open();
  EXPECT_EQ(demo.sheet.sheet().Title(), "Stage module - Demo Mode");
  StageSheetRig real;
  real.Open();
  EXPECT_EQ(real.sheet.sheet().Title(), "Stage module");
  EXPECT_EQ(real.sheet.sheet().GetPageCount(), 2);
}

TEST(StageSheet, SpeedSliderMapsTopToFastestAndBottomToSlowest) {
  struct Case {
    int stageType;
    int sliderMin;
    const char* shownAtBottom;
    int sentAtBottom;
  };
  // The slider runs backwards: its top is the lowest position, and the bottom, 30000, sends the
  // low end of the range, 5 or 2450. For stage type 122 the text is not the speed sent: it shows
  // 100 while 2450 goes to the stage.
  for (const Case c : {Case{0, 5, "5", 5}, Case{122, 2450, "100", 2450}}) {
    StageSheetRig rig(1, 102, c.stageType);
    rig.Open();
    EXPECT_EQ(rig.control().RangeMin(stagectl::kSpeedSlider), c.sliderMin);
    EXPECT_EQ(rig.control().RangeMax(stagectl::kSpeedSlider), 30000);
    EXPECT_EQ(rig.control().Pos(stagectl::kSpeedSlider), c.sliderMin);
    EXPECT_EQ(rig.control().IsVisible(stagectl::kStop), c.stageType != 122);
    rig.kyr.ClearCalls();
    rig.control().UserScroll(stagectl::kSpeedSlider, qzui::kSbBottom, 30000);
    EXPECT_EQ(rig.control().Text(stagectl::kSpeedText), c.shownAtBottom);
    const auto speed = rig.kyr.CallsTo("StgSetSpeed");
    // The calls were cleared before the scroll, so this one call, carrying both axes, is the
    // scroll's own.
    ASSERT_EQ(speed.size(), 1u);
    EXPECT_EQ(speed[0].IntArg("x"), c.sentAtBottom);
    EXPECT_EQ(speed[0].IntArg("y"), c.sentAtBottom);
    EXPECT_FALSE(rig.control().IsVisible(stagectl::kDirectGroup));
  }
}

TEST(StageSheet, GoToStartRunsInAcknowledgeAndEndsInMode0) {
  StageSheetRig rig;
  rig.Open();
  rig.kyr.ClearCalls();
  rig.control().UserClick(stagectl::kGoToStart);
  EXPECT_EQ(rig.stage.x, 3000);
  EXPECT_EQ(rig.stage.y, 4000);
  const auto names = rig.kyr.CallNames();
  // The move is enclosed: both acknowledge modes and the timeout are set before it, and set again
  // after it. Swapping any two of these steps fails the test.
  const std::vector<std::string> expected{"StgGetSavedPoint", "StgSetAckMode",   "KyrSetStandAckMode",
                                          "StgSetTimeout",    "StgSetPosXY",     "StgSetTimeout",
                                          "StgSetAckMode",    "KyrSetStandAckMode"};
  // The range built below takes eight names, so a shorter list must stop the test here. Further
  // calls after the eighth are allowed.
  ASSERT_GE(names.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 8), expected);
  EXPECT_EQ(rig.kyr.CallsTo("StgSetAckMode").back().IntArg("mode"), 0);
  EXPECT_EQ(rig.kyr.CallsTo("KyrSetStandAckMode").back().IntArg("mode"), 0);
  // Depth 0 means that each wait cursor shown during the move was taken away again.
  EXPECT_EQ(rig.recorded.waitCursor.depth, 0);
  // An unsaved load point (-1, -1) moves nothing.
  rig.stage.loadX = rig.stage.loadY = -1;
  rig.kyr.ClearCalls();
  rig.control().UserClick(stagectl::kGoToLoad);
  EXPECT_EQ(rig.kyr.CallNames(), (std::vector<std::string>{"StgGetSavedPoint"}));
}

TEST(StageSheet, StopBreaksAndDropsTheGoToTarget) {
  StageSheetRig rig;
  rig.Open();
  // The stage now accepts the move but stays where it is, so the double click leaves a target
  // pending for Stop to drop.
  rig.stage.followMoves = false;
  rig.sheet.controlPage().map().OnLButtonDblClk({100, 50});
  ASSERT_TRUE(rig.sheet.controlPage().map().targetPending());
  rig.control().UserClick(stagectl::kStop);
  EXPECT_EQ(rig.kyr.CallCount("StgBreak"), 1);
  EXPECT_FALSE(rig.sheet.controlPage().map().targetPending());
}

TEST(StageSheet, ScanRegionOrientationComesFromTheCornersOrder) {
  struct Case {
    StagePoint first, second;
    int orientation;
  };
  // The number can be worked out as 1, plus 1 if x falls from the first corner to the second, plus
  // 2 if y falls. From (1000, 4000) to (5000, 1000) only y falls, which gives 3; when both fall it
  // is 4.
  for (const Case c : {Case{{1000, 1000}, {5000, 4000}, 1}, Case{{5000, 4000}, {1000, 1000}, 4},
                       Case{{1000, 4000}, {5000, 1000}, 3}, Case{{5000, 1000}, {1000, 4000}, 2}}) {
    StageSheetRig rig;
    rig.Open();
    rig.sheet.sheet().SetActivePage(1);
    rig.runner.scan = [&](CScanRegionDlg& d) {
      EXPECT_EQ(d.buttonBitmap(), "SCANRU");
      // The prompt is the same in all four cases: the user may start at another corner, and the
      // order is worked out from the two positions.
      EXPECT_EQ(d.view().Text(stagectl::kScanLine1), "Adjust stage to the upper left corner");
      rig.stage.x = c.first.x;
      rig.stage.y = c.first.y;
      d.OnOK();
      // Result 0 means the dialog is still open. The first OK only takes a corner and moves on to
      // step 1; the second ends the dialog with 1.
      EXPECT_EQ(d.result(), 0);
      EXPECT_EQ(d.step(), 1);
      EXPECT_EQ(d.buttonBitmap(), "SCANRD");
      EXPECT_TRUE(d.buttonPressed());
      EXPECT_EQ(d.view().Text(stagectl::kScanLine1), "Adjust stage to the lower right corner");
      rig.stage.x = c.second.x;
      rig.stage.y = c.second.y;
      d.OnOK();
      EXPECT_EQ(d.result(), 1);
    };
    rig.setup().UserClick(stagectl::kScanRegion);
    EXPECT_EQ(rig.settings.scanRegionOrientation, c.orientation);
    EXPECT_EQ(rig.sheet.controlPage().map().orientation(), c.orientation);
    // Left and top are the smaller coordinates and the size is positive whichever corner came
    // first, so the direction is kept in the orientation alone.
    EXPECT_EQ(rig.settings.scanRegionLeft, 1000);
    EXPECT_EQ(rig.settings.scanRegionTop, 1000);
    EXPECT_EQ(rig.settings.scanRegionWidth, 4000);
    EXPECT_EQ(rig.settings.scanRegionHeight, 3000);
    EXPECT_EQ(rig.sheet.controlPage().map().upper(), (StagePoint{5000, 4000}));
    EXPECT_EQ(rig.sheet.controlPage().map().lower(), (StagePoint{1000, 1000}));
  }
}

// A region without width or height is refused with a message; the dialog
// waits for another second corner and the stored region stays.
TEST(StageSheet, ScanRegionOfNoSizeIsRefused) {
  // The three second corners give no width, no height, and neither, against a first corner at
  // (1000, 1000).
  for (const StagePoint second : {StagePoint{1000, 4000}, StagePoint{5000, 1000}, StagePoint{1000, 1000}}) {
    StageSheetRig rig;
    rig.Open();
    // Starting from 0 makes sure that the width of 4000 found at the end was stored by this scan.
    rig.settings.scanRegionWidth = 0;
    rig.runner.scan = [&](CScanRegionDlg& d) {
      rig.stage.x = 1000;
      rig.stage.y = 1000;
      d.OnOK();
      rig.stage.x = second.x;
      rig.stage.y = second.y;
      d.OnOK();
      EXPECT_EQ(d.result(), 0) << "still open";
      EXPECT_EQ(d.step(), 1);
      // A failed ASSERT returns from this function only; the checks after OnScanRegion still run.
      ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
      EXPECT_NE(rig.recorded.messages.shown[0].text.find("no size"), std::string::npos)
          << rig.recorded.messages.shown[0].text;
      // The first corner was kept through the refusal, so this one position completes the region:
      // 5000 - 1000 wide and 4000 - 1000 high.
      rig.stage.x = 5000;
      rig.stage.y = 4000;
      d.OnOK();
      EXPECT_EQ(d.result(), 1);
    };
    rig.sheet.setupPage().OnScanRegion();
    EXPECT_EQ(rig.settings.scanRegionWidth, 4000);
    EXPECT_EQ(rig.settings.scanRegionHeight, 3000);
  }
}

// Cancel after the first corner leaves the map's region as it was: the
// travel, not the travel from the corner taken on.
TEST(StageSheet, ACancelledScanLeavesTheMapsRegion) {
  StageSheetRig rig;
  rig.Open();
  CStageMapWnd& map = rig.sheet.controlPage().map();
  const StagePoint before = map.lowerCorner();
  rig.runner.scan = [&](CScanRegionDlg& d) {
    rig.stage.x = before.x + 10182;
    rig.stage.y = before.y + 12500;
    d.OnOK();
    // The map has taken the corner before the scan is complete, so Cancel has something to undo.
    EXPECT_EQ(map.lowerCorner().x, before.x + 10182) << "the first corner while the scan runs";
    d.OnCancel();
  };
  rig.sheet.setupPage().OnScanRegion();
  EXPECT_EQ(map.lowerCorner().x, before.x);
  EXPECT_EQ(map.lowerCorner().y, before.y);
}

TEST(StageSheet, ScanOnThePositioningStageLiftsTheLimitsAndLeavesThemLiftedOnCancel) {
  StageSheetRig rig(1, 302, 122);
  rig.Open();
  rig.runner.scan = [](CScanRegionDlg& d) {
    EXPECT_EQ(d.buttonBitmap(), "8012");
    d.OnCancel();
  };
  const int width = rig.settings.scanRegionWidth;
  rig.kyr.ClearCalls();
  rig.sheet.setupPage().OnScanRegion();
  const auto upper = rig.kyr.CallsTo("StgSetUpperThresholdXY");
  // Exactly one call: setting the old limit again on Cancel would add a second and fail here.
  ASSERT_EQ(upper.size(), 1u);
  EXPECT_EQ(upper[0].IntArg("x"), 9999999);
  EXPECT_EQ(rig.kyr.CallCount("StgSetLowerThresholdXY"), 1);
  EXPECT_EQ(rig.settings.scanRegionWidth, width);
}

TEST(StageSheet, SetupStoresColourAndTraceOnlyWhenChanged) {
  StageSheetRig rig;
  rig.Open();
  // Set before the setup page is activated, because the page fills its buttons from the settings
  // at that point.
  rig.settings.stageColourIndex = 1;
  rig.settings.stageTrace = 1;
  rig.sheet.sheet().SetActivePage(1);
  EXPECT_EQ(rig.setup().Check(stagectl::kYellow), 1);
  EXPECT_EQ(rig.setup().Check(stagectl::kTrace), 1);
  rig.sheet.sheet().Close();
  EXPECT_FALSE(rig.sheet.IsVisible());
  // Closing with nothing changed neither marks the settings as modified nor creates the file.
  EXPECT_EQ(rig.settings.modified, 0);
  EXPECT_FALSE(std::filesystem::exists(rig.dir.Path("micini.dat")));
  rig.sheet.Show();
  rig.setup().UserClick(stagectl::kGreen);
  rig.setup().UserClick(stagectl::kTrace);
  rig.sheet.sheet().Close();
  EXPECT_EQ(rig.settings.stageColour, static_cast<std::int32_t>(qzui::Rgb(0, 255, 0)));
  EXPECT_EQ(rig.settings.stageColourIndex, 2);
  EXPECT_EQ(rig.settings.stageTrace, 0);
  // Back at 0 although both values changed, since closing has already written them to the file.
  EXPECT_EQ(rig.settings.modified, 0);
  EXPECT_TRUE(std::filesystem::exists(rig.dir.Path("micini.dat")));
}

TEST(StageSheet, SavePointsGoToTheSettingsAndTheStage) {
  StageSheetRig rig;
  rig.Open();
  rig.stage.x = 1234;
  rig.stage.y = 5678;
  rig.setup().UserClick(stagectl::kSaveStart);
  EXPECT_EQ(rig.settings.startPositionX, 1234);
  const auto saved = rig.kyr.CallsTo("StgSavePoint");
  ASSERT_EQ(saved.size(), 1u);
  // Point 1 is start and point 0 is load, the same numbers by which the scripted stage answers its
  // saved points.
  EXPECT_EQ(saved[0].IntArg("n"), 1);
  rig.setup().UserClick(stagectl::kSaveLoad);
  EXPECT_EQ(rig.settings.loadPositionY, 5678);
  EXPECT_EQ(rig.kyr.CallsTo("StgSavePoint")[1].IntArg("n"), 0);

  // A point the stage's data file does not take is said, and the settings
  // keep the point stored before.
  rig.kyr.On("StgSavePoint").Default(Failure(5, 3, 36, "Could not  write data into file stage.dat."));
  // 99 differs from the stored 1234, so a setting written in spite of the stage's refusal would
  // show.
  rig.stage.x = 99;
  rig.setup().UserClick(stagectl::kSaveStart);
  ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
  EXPECT_EQ(rig.recorded.messages.shown[0].text, "Could not  write data into file stage.dat.");
  EXPECT_EQ(rig.settings.startPositionX, 1234);
}

TEST(StageSheet, PropertiesDialogMapsMotorTypeAndPitch) {
  StageSheetRig rig;
  // x carries the motor type and y the pitch: 2 selects entry 1 and 4 selects entry 2. Choosing
  // pitch entry 1 therefore sends y as 2 and leaves x at 2.
  rig.kyr.On("StgGetFactor").Default(Result(1).Out("x", 2).Out("y", 4));
  rig.Open();
  rig.runner.properties = [](CStagePropertiesDlg& d) {
    EXPECT_EQ(d.view().CurSel(stagectl::kMotorType), 1);
    EXPECT_EQ(d.view().CurSel(stagectl::kPitch), 2);
    d.view().UserSelect(stagectl::kPitch, 1);
    d.OnApply();
  };
  rig.sheet.setupPage().OnStageProperties();
  const auto set = rig.kyr.CallsTo("StgSetFactor");
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].IntArg("x"), 2);
  EXPECT_EQ(set[0].IntArg("y"), 2);
  ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
  EXPECT_EQ(rig.recorded.messages.shown[0].caption, "Stage initialisation");
  // A controller that does not take them: its error, not the restart
  // notice; the dialog stays with what the controller holds.
  rig.recorded.messages.shown.clear();
  rig.kyr.On("StgSetFactor").Default(Failure(5, 3, 28, "Function not implemented."));
  // Starts as true so that the false expected later can only come from OnApply.
  bool ended = true;
  rig.runner.properties = [&](CStagePropertiesDlg& d) {
    d.view().UserSelect(stagectl::kPitch, 0);
    ended = d.OnApply();
    // The read still answers 4 for y, so the refused choice of entry 0 goes back to entry 2.
    EXPECT_EQ(d.view().CurSel(stagectl::kPitch), 2) << "as the controller holds it";
    EXPECT_EQ(d.result(), 0);
  };
  rig.sheet.setupPage().OnStageProperties();
  EXPECT_FALSE(ended);
  ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
  EXPECT_EQ(rig.recorded.messages.shown[0].text, "Function not implemented.");
  EXPECT_EQ(rig.recorded.messages.shown[0].caption, "Stage");
  // Properties the controller's could not be read for: none chosen, and
  // Apply sets none the user did not choose.
  rig.recorded.messages.shown.clear();
  rig.kyr.On("StgGetFactor").Default(Failure(5, 1, 503, "timed out"));
  // Accepting again, so that a false from OnApply below cannot be put down to a refusal by the
  // controller.
  rig.kyr.On("StgSetFactor").Default(Result(1));
  rig.runner.properties = [&](CStagePropertiesDlg& d) {
    EXPECT_EQ(d.view().CurSel(stagectl::kMotorType), -1);
    EXPECT_EQ(d.view().CurSel(stagectl::kPitch), -1);
    ended = d.OnApply();
    d.view().UserSelect(stagectl::kMotorType, 0);
    EXPECT_FALSE(d.OnApply()) << "the pitch still unchosen";
  };
  // The calls of the earlier parts are still on record, so the count is compared with this one and
  // not with 0.
  const std::size_t setsBefore = rig.kyr.CallsTo("StgSetFactor").size();
  rig.sheet.setupPage().OnStageProperties();
  EXPECT_FALSE(ended);
  EXPECT_EQ(rig.kyr.CallsTo("StgSetFactor").size(), setsBefore) << "nothing set";
  ASSERT_EQ(rig.recorded.messages.shown.size(), 2u);
  EXPECT_NE(rig.recorded.messages.shown[0].text.find("could not be read"), std::string::npos);
  // A failing version read disables the button.
  StageSheetRig broken;
  // Must be in place before Open, and on a rig of its own, since the first sheet is already open
  // with a readable version.
  broken.kyr.On("StgGetVersion").Default(Failure(4, 3, 12));
  broken.Open();
  broken.sheet.sheet().SetActivePage(1);
  EXPECT_FALSE(broken.setup().IsEnabled(stagectl::kProperties));
}


class StageSetupLeaving : public ::testing::TestWithParam<testing::LeavingWay> {};

// The track and colour chosen on the setup page are stored however the page is left.
TEST_P(StageSetupLeaving, TheChosenColourAndTrackAreStored) {
  StageSheetRig rig;
  rig.Open();
  rig.settings.stageColourIndex = 1;
  rig.settings.stageTrace = 1;
  rig.sheet.sheet().SetActivePage(1);
  rig.sheet.Show();
  rig.setup().UserClick(stagectl::kGreen);
  rig.setup().UserClick(stagectl::kTrace);
  GetParam().leave(rig.sheet, 0);
  // A second settings object loads the file, so the check is on what reached the disk and not on
  // the rig's values in memory.
  CMICINIdata reread(rig.ui, rig.dir.Path("micini.dat"));
  ASSERT_EQ(reread.Load(), 1);
  EXPECT_EQ(reread.stageColourIndex, 2);
  EXPECT_EQ(reread.stageTrace, 0);
  // Some ways close the sheet and others leave it showing; the values must be stored in both
  // cases.
  EXPECT_EQ(rig.sheet.IsVisible(), !GetParam().closes);
}

// A way added to kLeavingWays is tested here without further change.
INSTANTIATE_TEST_SUITE_P(Ways, StageSetupLeaving, ::testing::ValuesIn(testing::kLeavingWays), testing::LeavingWayName);

}  // namespace
}  // namespace pelvoran
