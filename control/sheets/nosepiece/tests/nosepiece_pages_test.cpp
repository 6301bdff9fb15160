// The objective setup page against the fake logical microscope serving a
// stand's objective data.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "control/sheets/nosepiece/nosepiece_sheet.h"
#include "control/sheets/testing/leaving_ways.h"
#include "control/sheets/testing/motion_test_rig.h"
#include "control/stand_setup_data.h"

namespace {

using namespace pelvoran;
using namespace pelvoran::testing;
using Lines = std::vector<std::string>;

class ObjectiveSetupTest : public ::testing::Test {
 protected:
  // Holes (Mag, DIM, Step, Parf): 1 10x dry, 2 40x dry, 3 63x immersion,
  // 4 empty.
  void Start(int stand) {
    rig.session.standType = stand;
    rig.session.standName = stand == 91 ? "PGYV" : "KEV2";
    rig.session.icTurret = stand == 6 ? FakeKyrApi::Handle<IctHandle>(9) : nullptr;
    const int mags[] = {7, 12, 14, 0};
    const int dims[] = {1, 1, 0, 1};
    const int parfs[] = {0, 5000, 0, 0};
    for (int h = 1; h <= 4; ++h) {
      rig.standData[{h, "Mag"}] = mags[h - 1];
      rig.standData[{h, "DIM"}] = dims[h - 1];
      rig.standData[{h, "Parf"}] = parfs[h - 1];
      rig.standData[{h, "Step"}] = 2;
      rig.standData[{h, "Lens"}] = 0;
    }
    rig.standData[{2, "FocDip"}] = 109637;
    rig.standData[{3, "FocDip"}] = 100000;
    for (const auto& [at, value] : held) rig.standData[at] = value;
    rig.ServeObjectiveData();
    if (!unreadable.empty()) {
      rig.kyr.On("TurGetLensPosData").Handle([this](const FakeCall& call) {
        const std::pair<int, std::string> at{static_cast<int>(call.IntArg("position")), call.Arg("key")};
        if (unreadable.count(at) != 0) return Failure(3, 1, 503, "no answer").Returns(-1);
        const auto it = rig.standData.find(at);
        return Result(2).Out("value", it == rig.standData.end() ? 0 : it->second);
      });
    }
    rig.kyr.On("TurGetUpperLimit").Returns(4);
    // The nosepiece goes where it is sent.
    rig.kyr.On("TurSetPos").Handle([this](const FakeCall& call) {
      position = static_cast<int>(call.IntArg("position"));
      return Result(1);
    });
    rig.kyr.On("TurGetPos").Handle([this](const FakeCall&) { return Result(position); });
    rig.kyr.On("TurGetImmDryMode").Returns(1);
    rig.kyr.On("TurGetOperMode").Returns(2);
    rig.setupData.FillChoiceLists();
    rig.setupData.LoadObjectiveData();
    sheet.SetLinks(rig.Links());
    sheet.InitSheet();
    sheet.Create();
    sheet.sheet().SetActivePage(&sheet.setupPage());
    rig.Clear();
  }
  CTURsetup& page() { return sheet.setupPage(); }

  MotionRig rig;
  CTURsheet sheet;
  int position = 2;
  // Data the stand holds besides the holes above, and those it does not answer for.
  std::map<std::pair<int, std::string>, int> held;
  std::set<std::pair<int, std::string>> unreadable;
};

// What the stand holds is shown as it is: a value the page has no name for
// as its number, one that could not be read as "?" (no entry chosen), and
// neither is written back when the record is saved for another change. A
// value the user chooses is written.
TEST_F(ObjectiveSetupTest, AValueNotReadOrWithoutANameIsShownAsHeldAndNotWrittenBack) {
  held = {{{1, "Step"}, 4}, {{2, "Step"}, 3}, {{2, "ApertDia"}, 40}, {{3, "Phase"}, 7}};
  unreadable = {{2, "Step"}, {2, "ApertDia"}};
  Start(6);
  EXPECT_EQ(page().Cell(0, "Step"), "4") << "no step name on this stand";
  EXPECT_EQ(page().Cell(1, "Step"), kUnreadValue);
  EXPECT_EQ(page().Cell(2, "Phase"), "7");
  EXPECT_GE(rig.recorded.messages.shown.size(), 2u) << "the failed reads are reported";

  struct Edit {
    int row;
    qzui::ControlId editor;
    int entry;
  };
  for (const Edit& e : {Edit{1, setupids::kMode, 0}, Edit{0, setupids::kPhase, 2}, Edit{2, setupids::kMode, 0}}) {
    page().OnSelectRow(e.row);
    if (e.row == 1) {
      EXPECT_EQ(page().view().CurSel(setupids::kStep), -1) << "no step width chosen for it";
    }
    if (e.row == 2) {
      EXPECT_EQ(page().view().CurSel(setupids::kPhase), -1) << "no phase entry for 7";
    }
    page().view().UserSelect(e.editor, e.entry);
  }
  sheet.sheet().SetActivePage(0);
  EXPECT_EQ((rig.standData[{2, "DIM"}]), 0) << "chosen";
  EXPECT_EQ((rig.standData[{1, "Phase"}]), 2) << "chosen";
  EXPECT_EQ((rig.standData[{3, "DIM"}]), 0) << "chosen";
  EXPECT_EQ((rig.standData[{1, "Step"}]), 4);
  EXPECT_EQ((rig.standData[{2, "Step"}]), 3) << "not read, not written";
  EXPECT_EQ((rig.standData[{2, "ApertDia"}]), 40) << "not read, not written";
  EXPECT_EQ((rig.standData[{3, "Phase"}]), 7);

  // Chosen by the user, the step width is written.
  unreadable.clear();
  sheet.sheet().SetActivePage(&sheet.setupPage());
  page().OnSelectRow(1);
  page().view().UserSelect(setupids::kStep, 1);
  sheet.sheet().SetActivePage(0);
  EXPECT_EQ((rig.standData[{2, "Step"}]), 1);
}

TEST_F(ObjectiveSetupTest, ColumnsAndCellsByStand) {
  Start(6);
  EXPECT_EQ(page().columns(), (Lines{"Obj", "Magn.", "Description", "Order No.", "Phase", "Mode", "Step", "IC Prism"}));
  EXPECT_EQ(page().rowCount(), 4);
  EXPECT_EQ(page().Cell(1, "Magn."), "40");
  EXPECT_EQ(page().Cell(2, "Mode"), "Imm.");
  EXPECT_EQ(page().Cell(0, "Step"), "S2");
  EXPECT_EQ(page().Cell(0, "Order No."), "") << "no lens";
  EXPECT_EQ(page().Cell(3, "Magn."), "Empty");
  EXPECT_EQ(page().Cell(0, "DIP distance"), "") << "a column the stand does not have";
  EXPECT_EQ(page().selectedRow(), 1) << "the objective in the light path";
  EXPECT_EQ(page().rowImage(1), 1);
  EXPECT_EQ(page().view().Text(setupids::kGroup), "Modify data for the selected objective   2");
}

TEST_F(ObjectiveSetupTest, DipDistancesOnStandNinetyOne) {
  Start(91);
  EXPECT_EQ(page().columns(), (Lines{"Obj", "Magn.", "Description", "Order No.", "DIP distance"}));
  EXPECT_EQ(page().Cell(1, "DIP distance"), "1.0 mm");
  EXPECT_EQ(page().Cell(2, "DIP distance"), "???");
  EXPECT_EQ(page().view().Text(setupids::kStepLabel), "DIP distance");
  page().view().UserSelect(setupids::kStep, 1);
  EXPECT_EQ(rig.setupData.objectives[1].focDip, 54819);
  EXPECT_EQ(page().Cell(1, "DIP distance"), "0.5 mm");
}

TEST_F(ObjectiveSetupTest, MagnificationPresetsTheStepAndTakesTheNeighboursParfocality) {
  Start(102);
  page().OnSelectRow(3);  // the empty hole 4
  struct Case {
    int mag, step;
  };
  for (const Case& c : {Case{12, 1}, Case{14, 0}, Case{6, 4}, Case{8, 3}, Case{10, 2}}) {
    rig.setupData.objectives[3].mag = 0;
    page().view().UserSelect(setupids::kMagnification, c.mag);
    EXPECT_EQ(rig.setupData.objectives[3].step, c.step) << c.mag;
    EXPECT_EQ(rig.setupData.objectives[3].parf, 5000) << "the nearest lower hole with a parfocality";
    EXPECT_EQ(rig.setupData.objectives[3].lens, -1);
    EXPECT_EQ(rig.setupData.objectives[3].changed, 1);
  }
}

TEST_F(ObjectiveSetupTest, LeavingWritesChangedRecordsAndRestoresTheNosepiece) {
  Start(102);
  EXPECT_EQ((rig.standData[{3, "Mag"}]), 14);
  page().OnSelectRow(2);
  page().view().UserSelect(setupids::kPhase, 3);
  ASSERT_EQ(rig.setupData.objectives[2].changed, 1);
  rig.Clear();
  sheet.sheet().SetActivePage(0);
  EXPECT_EQ((rig.standData[{3, "Phase"}]), 3);
  EXPECT_EQ(rig.setupData.objectives[2].changed, 0);
  EXPECT_EQ(rig.Calls({"TurSetImmDryMode", "TurSetPos", "TurSetOperMode"}),
            (Lines{"TurSetOperMode 0", "TurSetImmDryMode 0", "TurSetOperMode 2"}))
      << "the selected immersion objective sets the mode, the nosepiece stays, and the control page puts back "
         "the operation mode it had when it was left";

  // With the empty hole selected the saved mode and position come back:
  // the immersion objective of hole 3, where the page found the nosepiece.
  sheet.sheet().SetActivePage(&sheet.setupPage());
  page().OnSelectRow(3);
  rig.Clear();
  sheet.sheet().SetActivePage(0);
  EXPECT_EQ(rig.Calls({"TurSetImmDryMode", "TurSetPos"}), (Lines{"TurSetImmDryMode 0", "TurSetPos 3"}));
}

class ObjectiveSetupLeaving : public ObjectiveSetupTest, public ::testing::WithParamInterface<LeavingWay> {};

// However the page is left (also with the sheet closed on it), the edit is
// written and the nosepiece leaves the page's learn mode; shown again, the
// page is entered again.
TEST_P(ObjectiveSetupLeaving, TheEditIsWrittenAndTheNosepieceLeavesLearnMode) {
  Start(102);
  sheet.Show();
  page().OnSelectRow(2);
  page().view().UserSelect(setupids::kPhase, 3);
  rig.Clear();
  GetParam().leave(sheet, 0);
  EXPECT_EQ((rig.standData[{3, "Phase"}]), 3);
  EXPECT_EQ(rig.setupData.objectives[2].changed, 0);
  const Lines modes = rig.Calls({"TurSetOperMode"});
  ASSERT_FALSE(modes.empty());
  EXPECT_EQ(modes.front(), "TurSetOperMode 0");
  EXPECT_EQ(page().IsActive(), 0);
  EXPECT_EQ(sheet.IsVisible(), !GetParam().closes);
  if (!GetParam().closes) return;
  rig.Clear();
  sheet.Show();
  EXPECT_EQ(rig.Calls({"TurSetOperMode"}), Lines{"TurSetOperMode 1"});
  EXPECT_EQ(page().IsActive(), 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, ObjectiveSetupLeaving, ::testing::ValuesIn(kLeavingWays), LeavingWayName);

// A row chosen but not turned in (demo mode: rows do not turn the
// nosepiece) leaves the mode of the objective in the light path: the 63x
// immersion objective stays in immersion mode after a dry row was chosen.
TEST_F(ObjectiveSetupTest, LeavingKeepsTheModeOfTheObjectiveInTheLightPath) {
  rig.kyr.On("TurGetHardwareMode").Returns(0);
  position = 3;
  Start(102);
  rig.kyr.On("TurGetImmDryMode").Returns(0);
  sheet.sheet().SetActivePage(0);
  sheet.sheet().SetActivePage(&sheet.setupPage());
  page().view().UserSelect(setupids::kList, 0);  // the 10x dry objective
  rig.Clear();
  sheet.sheet().SetActivePage(0);
  EXPECT_EQ(position, 3) << "nothing turned";
  EXPECT_EQ(rig.Calls({"TurSetImmDryMode", "TurSetPos"}), (Lines{"TurSetImmDryMode 0"}));
}

// Another magnification drops the objective number of the old one: the
// saved record holds none (-1), not the old magnification's number.
TEST_F(ObjectiveSetupTest, AnotherMagnificationStoresNoObjectiveNumberOfTheOldOne) {
  Start(102);
  rig.setupData.objectives[1].lens = 731007;  // a 40x objective
  page().OnSelectRow(1);
  page().view().UserSelect(setupids::kMagnification, 9);
  sheet.sheet().SetActivePage(0);
  EXPECT_EQ((rig.standData[{2, "Mag"}]), 9);
  EXPECT_EQ((rig.standData[{2, "Lens"}]), -1);
}

TEST_F(ObjectiveSetupTest, FailedSaveStillClearsTheChangedMark) {
  Start(102);
  page().OnSelectRow(0);
  page().view().UserSelect(setupids::kMode, 2);
  rig.kyr.On("TurSetLensPosData").Then(qz::testing::Failure(3, 3, 17));
  sheet.sheet().SetActivePage(0);
  EXPECT_EQ(rig.setupData.objectives[0].changed, 0);
  EXPECT_GE(rig.Reports(), 1);
}

TEST_F(ObjectiveSetupTest, ActivationPutsTheNosepieceInLearnModeAndLowersTheFocus) {
  rig.kyr.On("ZdrGetPos").Returns(1000);
  Start(102);
  sheet.sheet().SetActivePage(0);
  rig.Clear();
  sheet.sheet().SetActivePage(&sheet.setupPage());
  EXPECT_EQ(rig.Calls({"TurSetOperMode"}), (Lines{"TurSetOperMode 1"}));
  EXPECT_GE(rig.kyr.CallCount("ZdrSelectUnits"), 1) << "lowered to the safe position";
  EXPECT_TRUE(sheet.IsSetupPageActive());
}

// The user setting behind "Change objective" defaults to 1; in demo mode
// the box is unchecked and greyed, and a row does not turn the nosepiece.
TEST_F(ObjectiveSetupTest, ARowTurnsTheNosepieceOnlyWhenTheCheckBoxShowsTheSettingOn) {
  struct Case {
    int stand, hardware;
    bool untick;  // the user unticks the box
    bool enabled, checked, turns;
  };
  for (const Case& c : {Case{102, 0, false, false, false, false}, Case{1, 0, false, false, false, false},
                        Case{91, 0, false, false, false, false}, Case{102, 1, false, true, true, true},
                        Case{102, 1, true, true, false, false}, Case{1, 1, false, true, true, true}}) {
    SCOPED_TRACE("stand " + std::to_string(c.stand) + " hardware " + std::to_string(c.hardware) +
                 (c.untick ? " unticked" : ""));
    MotionRig r;
    ASSERT_EQ(r.settings.changeObjectiveCheck, 1);
    r.kyr.On("TurGetHardwareMode").Returns(c.hardware);
    r.session.standType = c.stand;
    r.standData[{1, "Mag"}] = 7;
    r.standData[{2, "Mag"}] = 12;
    r.standData[{3, "Mag"}] = 14;
    r.ServeObjectiveData();
    r.kyr.On("TurGetUpperLimit").Returns(3);
    r.kyr.On("TurGetPos").Returns(1);
    r.setupData.FillChoiceLists();
    r.setupData.LoadObjectiveData();
    CTURsheet s;
    s.SetLinks(r.Links());
    s.InitSheet();
    s.Create();
    s.sheet().SetActivePage(&s.setupPage());
    qzui::ControlView& v = s.setupPage().view();
    if (c.untick) v.UserClick(setupids::kChangeObjective);
    r.Clear();
    EXPECT_EQ(v.IsEnabled(setupids::kChangeObjective), c.enabled);
    EXPECT_EQ(v.Check(setupids::kChangeObjective) != 0, c.checked) << "the box shows the setting in force";
    s.setupPage().OnSelectRow(2);
    EXPECT_EQ(r.kyr.CallCount("TurSetPos") > 0, c.turns);
  }
}

// With "Change objective" the keys move through the rows and the editors
// follow, but the nosepiece turns only for a row chosen (a click, Space or
// Return), and moving writes nothing before a row is chosen or the page
// left: on a motorised stand and on stand 1, whose empty holes take the
// parfocality of the row before.
class ObjectiveSetupKeys : public ObjectiveSetupTest, public ::testing::WithParamInterface<int> {};

TEST_P(ObjectiveSetupKeys, MoveThroughTheRowsAndOnlyAChosenRowTurnsTheNosepiece) {
  const int stand = GetParam();
  {
    rig.kyr.On("TurGetHardwareMode").Returns(1);
    position = 3;
    Start(stand);
    qzui::ControlView& v = page().view();
    ASSERT_EQ(v.Check(setupids::kChangeObjective), 1);
    ASSERT_EQ(page().selectedRow(), 2) << "the objective in place";
    rig.Clear();
    const struct {
      const char* action;
      int row;  // the row the keys go to, -1: the one they stand on is chosen
      const char* turned;
    } steps[] = {{"Down", 3, nullptr},   {"Up", 2, nullptr},   {"Up", 1, nullptr}, {"Space", -1, "TurSetPos 2"},
                 {"Return", -1, nullptr}, {"Down", 2, nullptr}, {"Down", 3, nullptr}};
    for (const auto& step : steps) {
      SCOPED_TRACE(step.action);
      rig.Clear();
      if (step.row >= 0) v.UserSelect(setupids::kList, step.row);
      else v.UserClick(setupids::kList);
      const int row = page().selectedRow();
      EXPECT_EQ(v.Text(setupids::kGroup).back(), static_cast<char>('1' + row)) << "the editors show the row";
      EXPECT_EQ(v.CurSel(setupids::kMagnification), rig.setupData.objectives[static_cast<std::size_t>(row)].mag);
      EXPECT_EQ(rig.Calls({"TurSetPos"}), step.turned != nullptr ? Lines{step.turned} : Lines{});
      EXPECT_EQ(rig.kyr.CallCount("TurSetLensPosData"), 0) << "nothing written";
    }
    // Moving from the objective of hole 3 to the empty hole 4 on stand 1
    // gave hole 4 a parfocality: written with the page left.
    sheet.sheet().SetActivePage(0);
    EXPECT_EQ(rig.kyr.CallCount("TurSetLensPosData") > 0, stand == 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Stands, ObjectiveSetupKeys, ::testing::Values(102, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return "Stand" + std::to_string(info.param); });

TEST_F(ObjectiveSetupTest, ChoosingAnOrderNumberTakesTheLensLibrarysData) {
  rig.session.lens = FakeKyrApi::Handle<LenHandle>(7);
  rig.kyr.On("LenGetAllNamesPerMag").Default(Result(1).Text("buf", "440001 440002"));
  rig.kyr.On("LenGetDescription").Handle([](const FakeCall& call) {
    return Result(nullptr).Text("buf", "Plan " + call.Arg("objective"));
  });
  rig.kyr.On("LenGetData").Handle([](const FakeCall& call) {
    const std::string key = call.Arg("column");
    return Result(nullptr).Text("buf", key == "Phase" ? "ph2" : key == "ImmType" ? "Imm" : "");
  });
  rig.kyr.PassThrough(rig.production, qz::testing::kPureHelperFunctions);
  Start(102);
  page().OnSelectRow(0);
  ASSERT_EQ(page().view().Count(setupids::kOrderNumber), 2);
  page().view().UserSelect(setupids::kOrderNumber, 1);
  const ObjectiveRecord& r = rig.setupData.objectives[0];
  EXPECT_EQ(r.lens, 440002);
  EXPECT_EQ(r.description, "Plan 440002");
  EXPECT_EQ(r.phase, 3);
  EXPECT_EQ(r.dim, 0);
  EXPECT_EQ(page().Cell(0, "Description"), "Plan 440002");
  EXPECT_EQ(page().Cell(0, "Order No."), "440002");
}

}  // namespace
