// The tube optic and Information dialogs on the fake logical microscope.
#include <gtest/gtest.h>

#include "control/sheets/tube/tests/tube_test_rig.h"
#include "control/sheets/tube/tube_dialogs.h"

namespace pelvoran {
namespace {

using testing::Failure;
using testing::FakeCall;
using testing::Result;
using testing::TubeRig;

// ---- Tube optic ---------------------------------------------------------------------------

struct TubeOpticTest : ::testing::Test {
  // Scripts the positions of the fake. Positions count from 1 and the vectors from 0, so position
  // 2 reads mags[1]. Both vectors need an entry for each position the dialog asks for, since the
  // index is not checked. The handlers keep copies, because the arguments are gone by the time the
  // dialog calls. A second call replaces the answers of the first.
  void Positions(std::vector<double> mags, std::vector<int> types, int current) {
    rig.kyr.On("TopGetNoOfPositions").Returns(static_cast<int>(mags.size()));
    rig.kyr.On("TopGetMag").Handle([mags](const FakeCall& c) {
      return Result(mags[static_cast<std::size_t>(c.IntArg("position") - 1)]);
    });
    rig.kyr.On("TopGetPositionType").Handle([types](const FakeCall& c) {
      return Result(types[static_cast<std::size_t>(c.IntArg("position") - 1)]);
    });
    rig.kyr.On("TopGetCurrentPos").Returns(current);
  }
  // Call Positions first: LoadPositions reads the answers straight away.
  void Load() {
    dialog.SetLinks(rig.Links());
    dialog.Create();
    dialog.LoadPositions();
  }
  TubeRig rig;
  CTubeOpticDlg dialog;
};

// Type 1 shows the magnification with two decimals; types 2 and 3 show a fixed name instead,
// although positions 1 and 3 have magnifications too. Current position 2 becomes index 1 in
// selected().
TEST_F(TubeOpticTest, ButtonsShowTypesAndMagnifications) {
  Positions({1.0, 1.25, 1.6}, {2, 1, 3}, 2);
  Load();
  auto& v = dialog.view();
  EXPECT_EQ(v.Text(topids::kPosition1), "Bertrand");
  EXPECT_EQ(v.Text(topids::kPosition2), "1.25");
  EXPECT_EQ(v.Text(topids::kPosition3), "UV");
  EXPECT_FALSE(v.IsVisible(topids::kPosition4));
  EXPECT_FALSE(v.IsEnabled(topids::kPosition4));
  EXPECT_EQ(dialog.selected(), 1);
  EXPECT_EQ(v.Check(topids::kPosition2), 1);
  EXPECT_EQ(rig.Reports(), 0);

  // Loading again with fewer positions must undo the first load: "Bertrand" gives way to 1.00, and
  // the third button disappears.
  Positions({1.0, 1.6}, {1, 1}, 1);
  dialog.LoadPositions();
  EXPECT_EQ(v.Text(topids::kPosition1), "1.00");
  EXPECT_EQ(v.Text(topids::kPosition2), "1.60");
  EXPECT_FALSE(v.IsVisible(topids::kPosition3));
}

// There are six positions but four buttons. The list still gets six entries, those past the
// buttons staying 0.
TEST_F(TubeOpticTest, SixPositionsAndTheOnceASecondRefresh) {
  Positions({1, 1.25, 1.6, 2, 2.5, 4}, {1, 1, 1, 1, 1, 1}, 1);
  rig.recorded.clock.now = 10'000;
  Load();
  ASSERT_EQ(dialog.magnifications().size(), 6u);
  EXPECT_TRUE(dialog.view().IsVisible(topids::kPosition4));
  EXPECT_EQ(dialog.view().Text(topids::kPosition4), "2.00");
  EXPECT_DOUBLE_EQ(dialog.magnifications()[4], 0);  // beyond the buttons: not read

  // 7 belongs to no position, so the 0 expected below can only have been written by the refresh.
  rig.setupData.topMagnification = 7;
  rig.kyr.On("TopGetCurrentPos").Returns(5);
  rig.Clear();
  rig.recorded.clock.now = 10'900;
  EXPECT_FALSE(dialog.Refresh());  // same second as the load
  rig.recorded.clock.now = 11'000;
  EXPECT_TRUE(dialog.Refresh());
  rig.recorded.clock.now = 11'250;
  EXPECT_FALSE(dialog.Refresh());
  // Of the three refreshes so far only the one at 11'000 asked the microscope; the ones that
  // return false make no such call.
  EXPECT_EQ(rig.kyr.CallCount("TopGetCurrentPos"), 1);
  EXPECT_EQ(dialog.selected(), 4);
  // Position 5 is index 4, which has no button, so none is checked. Its magnification was never
  // read, and the 0 kept for it is what gets stored.
  for (qzui::ControlId id : CTubeOpticDlg::kButtons) EXPECT_EQ(dialog.view().Check(id), 0);
  EXPECT_DOUBLE_EQ(rig.setupData.topMagnification, 0);

  // Position 2 has a button and a magnification that was read, so 1.25 replaces the 0. At 11'999
  // the last refresh is 999 back and nothing is read; at 12'000 it is 1000 back.
  rig.kyr.On("TopGetCurrentPos").Returns(2);
  rig.recorded.clock.now = 11'999;
  EXPECT_FALSE(dialog.Refresh());
  rig.recorded.clock.now = 12'000;
  EXPECT_TRUE(dialog.Refresh());
  EXPECT_DOUBLE_EQ(rig.setupData.topMagnification, 1.25);
  rig.kyr.On("TopGetCurrentPos").Returns(0);  // no position: stored magnification kept
  rig.recorded.clock.now = 13'000;
  EXPECT_TRUE(dialog.Refresh());
  EXPECT_EQ(dialog.selected(), -1);
  EXPECT_DOUBLE_EQ(rig.setupData.topMagnification, 1.25);
}

TEST_F(TubeOpticTest, ClickStoresTheMagnificationBeforeTheCommand) {
  Positions({1.0, 1.25, 1.6}, {2, 1, 1}, 1);
  Load();
  rig.Clear();
  // Starts at -1 so that a command that never arrives cannot pass for a stored value. The handler
  // notes what setupData holds at the moment of the command.
  double storedAtCommand = -1;
  rig.kyr.On("TopSetCurrentPos").Handle([&](const FakeCall&) {
    storedAtCommand = rig.setupData.topMagnification;
    return Result(1);
  });
  dialog.view().UserClick(topids::kPosition3);
  // Naming KyrSetStandAckMode as well shows that the click leaves the acknowledge mode alone.
  // Button 3 sends position 3 and selects index 2.
  EXPECT_EQ(rig.Calls({"TopSetCurrentPos", "KyrSetStandAckMode"}), std::vector<std::string>{"TopSetCurrentPos 3"});
  EXPECT_DOUBLE_EQ(storedAtCommand, 1.6);
  EXPECT_EQ(dialog.selected(), 2);
}

// Each type read fails, yet one report is expected, and that is for the first magnification.
// Without a type the buttons fall back to the magnification; the one that could not be read shows
// as 0.00.
TEST_F(TubeOpticTest, FailuresReportedExceptThePositionType) {
  Positions({1.0, 1.25}, {1, 1}, 1);
  rig.kyr.On("TopGetPositionType").Default(Failure(8, 3, 5));
  rig.kyr.On("TopGetMag").Then(Failure(8, 3, 4)).Then(Result(1.25));
  Load();
  EXPECT_EQ(rig.Reports(), 1);
  EXPECT_EQ(dialog.view().Text(topids::kPosition1), "0.00");
  EXPECT_EQ(dialog.view().Text(topids::kPosition2), "1.25");
}

// ---- Information -------------------------------------------------------------------------

struct InformationTest : ::testing::Test {
  // Fills one record of exits. The record number matters, not only the name: in these tests 1
  // holds the visual exit, 0 the top one, 2 the left or back one, and 3 and 4 the ports. With the
  // default chip an exit has no field size to show.
  void Exit(int record, const std::string& name, const std::string& topType = "NoTop",
            const std::string& chip = "Undefined", double x = 0, double y = 0) {
    TubeExitRecord& r = rig.setupData.exits[static_cast<std::size_t>(record)];
    r.present = 1;
    r.exitName = name;
    r.topType = topType;
    r.tvCameraChipName = chip;
    r.chipXSize = x;
    r.chipYSize = y;
  }
  // Every exit measures `mag`; the exits measured are kept in `measured`.
  void Measures(double mag) {
    rig.kyr.On("TubSetOpticalPath").Handle([this](const FakeCall& c) {
      measured.push_back(c.Arg("exit"));
      return Result(1);
    });
    rig.kyr.On("TubGetMag").Returns(mag);
  }
  // Tube code, stand and exits have to be set before this, since InitList builds the rows and the
  // tube line from them. Values come only with UpdateValues.
  void Open() {
    dialog.Create();
    dialog.SetLinks(rig.Links());
    dialog.InitList();
  }
  std::vector<std::string> Column(int c) const {
    std::vector<std::string> cells;
    for (const auto& row : dialog.rows()) cells.push_back(row[static_cast<std::size_t>(c)]);
    return cells;
  }
  TubeRig rig;
  CTubeInfoDlg dialog;
  std::vector<std::string> measured;
};

// Three decimals at most, then trailing zeros go, but one decimal stays: 2.0004 becomes 2.000 and
// then 2.0, while 0.125 keeps all three.
TEST_F(InformationTest, FormatTrimmedKeepsTheDecimalsThatCount) {
  EXPECT_EQ(CTubeInfoDlg::FormatTrimmed(100), "100.0");
  EXPECT_EQ(CTubeInfoDlg::FormatTrimmed(12.5), "12.5");
  EXPECT_EQ(CTubeInfoDlg::FormatTrimmed(1.25), "1.25");
  EXPECT_EQ(CTubeInfoDlg::FormatTrimmed(0.125), "0.125");
  EXPECT_EQ(CTubeInfoDlg::FormatTrimmed(6.4), "6.4");
  EXPECT_EQ(CTubeInfoDlg::FormatTrimmed(2.0004), "2.0");
}

// The rows begin with the visual exit although it is record 1 and the top exit record 0; the exits
// are measured in the same order.
TEST_F(InformationTest, ZoomTubeRowsMagnificationsAndFields) {
  rig.session.tubeCode = 1;
  rig.session.standType = 20;
  Exit(1, "VIS_EXIT");
  Exit(0, "WUK_TOP_EXIT", "NoTop", "CCD", 6.4, 4.8);
  Exit(2, "WUK_LEFT_EXIT");
  rig.setupData.topMagnification = 1.25;
  rig.setupData.currentMagnification = 10;
  Measures(1.0);
  Open();
  EXPECT_EQ(dialog.columns(), (std::vector<std::string>{"Exit            ", "Total Magn.", "X - Object field size",
                                                        "Y - Object field size"}));
  EXPECT_EQ(Column(0), (std::vector<std::string>{"VIS_EXIT", "WUK_TOP_EXIT", "WUK_LEFT_EXIT"}));
  EXPECT_EQ(dialog.view().Text(infoids::kTubeType), "WUK28 ");
  EXPECT_EQ(dialog.view().Text(infoids::kMissing), "");

  dialog.UpdateValues();
  EXPECT_EQ(measured, (std::vector<std::string>{"VIS_EXIT", "WUK_TOP_EXIT", "WUK_LEFT_EXIT"}));
  // The total is tube times tube optic times objective: 1.0 * 1.25 * 10 = 12.5.
  EXPECT_EQ(Column(1), (std::vector<std::string>{"12.5 x", "12.5 x", "12.5 x"}));
  // The field is the chip size divided by the total, times 1000 for micrometres: 6.4 / 12.5 * 1000
  // = 512 and 4.8 / 12.5 * 1000 = 384.
  EXPECT_EQ(dialog.rows()[1][2], "512.0 \xC2\xB5m");
  EXPECT_EQ(dialog.rows()[1][3], "384.0 \xC2\xB5m");
  EXPECT_EQ(dialog.rows()[2][2], "not available");  // chip "Undefined"
  for (const FakeCall& c : rig.kyr.CallsTo("TubSetOpticalPath")) {
    EXPECT_EQ(c.Arg("entry"), "StandardEntry");
    EXPECT_EQ(c.Arg("write"), "0");
  }
}

// The first update finds a stored factor of 0, shows no value and sets the factor to 1. The second
// can then compute 1.0 * 1 * 10 = 10, and a field of 6.4 / 10 * 1000 = 640.
TEST_F(InformationTest, ZeroTubeOpticMagnificationIsUnavailableOnceThenOne) {
  rig.session.tubeCode = 1;
  Exit(1, "VIS_EXIT");
  Exit(0, "WUK_TOP_EXIT", "NoTop", "CCD", 6.4, 4.8);
  rig.setupData.topMagnification = 0;
  rig.setupData.currentMagnification = 10;
  Measures(1.0);
  Open();
  dialog.UpdateValues();
  EXPECT_EQ(Column(1), (std::vector<std::string>{"not available", "not available"}));
  EXPECT_EQ(dialog.rows()[1][2], "not available");
  EXPECT_DOUBLE_EQ(rig.setupData.topMagnification, 1.0);
  dialog.UpdateValues();
  EXPECT_EQ(Column(1), (std::vector<std::string>{"10.0 x", "10.0 x"}));
  EXPECT_EQ(dialog.rows()[1][2], "640.0 \xC2\xB5m");
}

// The tube line depends on more than the code: code 3 reads differently on stands 91 and 20, and a
// topKind other than 0 adds what sits on top. A code without a name gives " ? ". The list of
// missing components names the tube optic and the nosepiece, but not the tube, which code 0
// reports in the line alone.
TEST_F(InformationTest, TubeLinesAndMissingComponents) {
  struct Case {
    int code, stand, topKind;
    bool optic, turret;
    std::string line, missing;
  } cases[] = {
      {2, 20, 0, false, true, "The component <tube optic> is not enabled !  ",
       "ERROR! missing components: |Tube Optic|"},
      {0, 20, 0, true, false, "The component <tube> is not enabled !  ", "ERROR! missing components: |Nosepiece|"},
      {0, 20, 0, false, true, "The components <tube> and <tube optic> are not enabled !",
       "ERROR! missing components: |Tube Optic|"},
      {3, 91, 2, true, true, "Y3KJ GY  and dichromatic beamsplitter", ""},
      {3, 20, 2, true, true, "GYV and switchable eyepiece tube", ""},
      {21, 20, 3, true, true, "Trinocular and Photo-TV-Module", ""},
      {102, 302, 1, true, true, "Tube and mot. port switcher", ""},
      {103, 102, 0, true, true, "GYV mot. WOX", ""},
      {7, 20, 0, true, true, " ? ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Each case gets its own rig and dialog, so a component set to null in one does not carry over
    // to the next.
    TubeRig local;
    local.session.tubeCode = c.code;
    local.session.standType = c.stand;
    local.setupData.topKind = c.topKind;
    // Null without an entry in unconfiguredSlots means a component that the kit has but that
    // failed, hence the error text.
    if (!c.optic) local.session.tubeOptic = nullptr;
    if (!c.turret) local.session.turret = nullptr;
    CTubeInfoDlg info;
    info.Create();
    info.SetLinks(local.Links());
    info.InitList();
    EXPECT_EQ(info.view().Text(infoids::kTubeType), c.line);
    EXPECT_EQ(info.view().Text(infoids::kMissing), c.missing);
    // A failed tube optic leaves the total unknown, so the update does not even ask for the tube's
    // magnification.
    if (!c.optic) {
      info.UpdateValues();
      EXPECT_EQ(local.kyr.CallCount("TubGetMag"), 0);
    }
  }
}

// A component the kit does not configure counts as 1x and is named nowhere
// as an error; only one that is configured and failed is (the test above).
TEST_F(InformationTest, AComponentTheKitDoesNotHaveCountsAsOneAndIsNoError) {
  struct Case {
    const char* slot;
    const char* total;
  };
  // The stored factors are 1.25 for the tube optic and 10 for the objective. The one whose slot is
  // not configured is replaced by 1, whatever is stored: 1 * 10 = 10.0 x without the tube optic,
  // 1.25 * 1 = 1.25 x without the turret.
  for (const Case& c : {Case{"Tubeoptic", "10.0 x"}, Case{"Turret", "1.25 x"}}) {
    SCOPED_TRACE(c.slot);
    TubeRig local;
    local.session.tubeCode = 3;
    local.session.standType = 1;
    local.session.unconfiguredSlots.insert(c.slot);
    if (std::string(c.slot) == "Tubeoptic") local.session.tubeOptic = nullptr;
    if (std::string(c.slot) == "Turret") local.session.turret = nullptr;
    TubeExitRecord& visual = local.setupData.exits[1];
    visual.present = 1;
    visual.exitName = "Eyepieces";
    local.setupData.topMagnification = 1.25;
    local.setupData.currentMagnification = 10;
    local.kyr.On("TubGetMag").Returns(1.0);
    CTubeInfoDlg info;
    info.Create();
    info.SetLinks(local.Links());
    info.InitList();
    info.UpdateValues();
    EXPECT_EQ(info.view().Text(infoids::kTubeType), "GYV ");
    EXPECT_EQ(info.view().Text(infoids::kMissing), "");
    ASSERT_FALSE(info.rows().empty());
    EXPECT_EQ(info.rows()[0][1], c.total);
  }
}

// With this tube the back exit and the two ports get their own row names instead of the exit
// names, and neither the back exit nor the second port is measured.
TEST_F(InformationTest, WoxTubeRowsAndPortCells) {
  rig.session.tubeCode = 103;
  rig.session.standType = 102;
  Exit(1, "VIS_EXIT");
  Exit(0, "GYV_TOP_EXIT", "SwitchableEyepieceTube", "CCD", 6.4, 4.8);
  Exit(2, "GYV_BACK_EXIT");
  Exit(3, "GYVMOT_PORT1", "NoTop", "CCD", 6.4, 4.8);
  Exit(4, "GYVMOT_PORT2");
  rig.setupData.topMagnification = 1;
  rig.setupData.currentMagnification = 1000;
  Measures(1.0);
  Open();
  EXPECT_EQ(Column(0), (std::vector<std::string>{"VIS_EXIT", "GYV_TOP_EXIT", "WOX-PORT", "PORT_1", "PORT_WOX"}));
  EXPECT_EQ(dialog.exitRows(), 5);
  dialog.UpdateValues();
  EXPECT_EQ(measured, (std::vector<std::string>{"VIS_EXIT", "GYV_TOP_EXIT", "GYVMOT_PORT1"}));
  // The magnification column counts no rear row for this tube, the field
  // columns count it.
  EXPECT_EQ(dialog.rows()[2][1], "1000.0 x");
  // The port rows show "--" in the magnification column, even for PORT_1, which was measured.
  EXPECT_EQ(dialog.rows()[3][1], "--");
  // The total is 1.0 * 1 * 1000, so the 6.4 chip gives 6.4 / 1000 * 1000 = 6.4. PORT_2's record
  // has no chip, and its fields show "--" where an exit of the zoom tube shows "not available".
  EXPECT_EQ(dialog.rows()[3][2], "6.4 \xC2\xB5m");
  EXPECT_EQ(dialog.rows()[4][2], "--");
  EXPECT_EQ(dialog.rows()[4][3], "--");
}

TEST_F(InformationTest, MagnificationErrorsReportedOnlyWhilePollingRuns) {
  rig.session.tubeCode = 2;
  Exit(1, "HO_VIS");
  Exit(2, "HO_LEFT_EXIT");
  rig.setupData.topMagnification = 1;
  rig.setupData.currentMagnification = 10;
  // Default makes every read fail, not just the next, so both updates below meet the same
  // failures.
  rig.kyr.On("TubGetMag").Default(Failure(7, 3, 12).Returns(-1.0));
  Open();
  dialog.UpdateValues();
  EXPECT_EQ(rig.Reports(), 2);  // visual and left exit; the top exit is not measured for code 2
  EXPECT_EQ(Column(1), (std::vector<std::string>{"not available", "not available"}));

  // A refresh while the box is up shows no second box inside it.
  int nested = 0;
  // Only the first box starts another update, which keeps the handler from calling itself without
  // end.
  rig.recorded.messages.onShow = [&](const qzui::MessageRequest&) {
    if (nested++ == 0) dialog.UpdateValues();
  };
  dialog.UpdateValues();
  // Two reports from the first update and two from the outer second one. The nested update also
  // fails to read but adds none, so the handler has run twice, not more.
  EXPECT_EQ(rig.Reports(), 4);
  EXPECT_EQ(nested, 2);
}

}  // namespace
}  // namespace pelvoran
