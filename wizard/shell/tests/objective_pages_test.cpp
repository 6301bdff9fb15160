// The objective pages: properties per position, the sequence skip, focus
// positions and thresholds, the parfocality pages of the manual stands and
// the learning pages of the motorized stands, and the Koehler page.
#include <gtest/gtest.h>

#include "shell_test_support.h"

namespace {

using namespace wiztest;
using Lines = std::vector<std::string>;
using sundrell::CObjective;

// Magnification codes of the test table: 0 Empty, 1 "4", 2 "10", 3 "20",
// 4 "40", 5 "63", 6 "100".
struct Obj {
  int mag;
  int dim = 1;
  int parf = 0;
};

struct ObjectiveRig : ShellRig {
  ObjectiveRig(int type, const std::vector<Obj>& objectives, std::set<std::string> slots = {"Turret", "Focus"}) {
    SetStand(type, slots);
    stand.magnifications.clear();
    for (double m : {0.0, 4.0, 10.0, 20.0, 40.0, 63.0, 100.0}) stand.magnifications.emplace_back(m, 1, "Empty");
    sundrell::CTurret& t = stand.turret;
    t.positionCount = static_cast<int>(objectives.size());
    t.currentList.clear();
    for (std::size_t i = 0; i < objectives.size(); ++i) {
      CObjective& o = t.objectives[i];
      o = CObjective{};
      o.stand = &stand;
      o.magIndex = objectives[i].mag;
      o.immersion = objectives[i].dim;
      o.parfocality = objectives[i].parf;
      t.currentList.push_back(&o);
    }
    t.BuildObjectiveOrderAscending();
    t.BuildObjectiveOrderDescending();
  }
  // The nosepiece positions turned to, in order.
  Lines Turns() const { return Calls("TurSetPos"); }
  Lines Writes(const std::string& key) const {
    Lines lines;
    for (const FakeCall& call : kyr.CallsTo("TurSetLensPosData"))
      if (call.Arg("key") == key) lines.push_back(call.Arg("position") + "=" + call.Arg("value"));
    return lines;
  }
};

// ---- learning pages of the motorized stands ----

TEST(LearnPage, StepsThroughTheLearnSequenceSkippingEmptyObjectives) {
  // Positions 2 and 4 empty: learn sequence 1, 3, 5 (dry, rising magnification).
  ObjectiveRig rig(20, {{1}, {0}, {2}, {0}, {3}});
  EXPECT_EQ(rig.stand.turret.learnSequence, (std::vector<int>{4, 2, 1, 3, 5}));
  sundrell::CWizQZPEparf& page = rig.sheet.pagePeParf;
  page.OnInitDialog();
  ASSERT_TRUE(page.OnSetActive());
  EXPECT_EQ(page.index(), 3);  // the first non-empty sequence index
  page.OnShowWindow(true);
  EXPECT_EQ(page.view().Text(sundrell::parfctl::kPosition), "1");
  Lines visited{page.view().Text(sundrell::parfctl::kPosition)};
  while (page.OnWizardNext() == -1) visited.push_back(page.view().Text(sundrell::parfctl::kPosition));
  EXPECT_EQ(visited, (Lines{"1", "3", "5"}));
  Lines back;
  while (page.OnWizardBack() == -1) back.push_back(page.view().Text(sundrell::parfctl::kPosition));
  EXPECT_EQ(back, (Lines{"3", "1"}));
}

TEST(LearnPage, RefusedWhenOnlyTheLastObjectiveOfTheSequenceExists) {
  ObjectiveRig rig(102, {{0}, {0}, {4}});
  rig.sheet.pagePeParf.OnInitDialog();
  EXPECT_FALSE(rig.sheet.pagePeParf.OnSetActive());
  ObjectiveRig gyv(91, {{0}, {5, 0}});
  gyv.sheet.pageGyvParf.OnInitDialog();
  EXPECT_FALSE(gyv.sheet.pageGyvParf.OnSetActive());
}

TEST(LearnPage, TheFirstPressSetsTheReferenceForTheWholeSequence) {
  struct Case {
    const char* what;
    int learnedParf;
    Lines parf;  // "position=value" written in order
  };
  // Learn sequence 4 (empty), 1 (4x, learned), 2 (10x, Parf 1000), 3 (20x,
  // Parf 0): the order of the writes.
  const std::vector<Case> cases{
      {"recorded 1200 at 1500: the others move by 300",
       1200,
       {"1=1500", "4=1500", "3=1500", "4=300", "2=1300", "3=300"}},
      {"recorded 0: those without a value get 1500, the others keep theirs", 0, {"1=1500", "4=1500", "3=1500"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectiveRig rig(20, {{1, 1, c.learnedParf}, {2, 1, 1000}, {3, 1, 0}, {0, 1, 0}});
    rig.kyr.On("ZdrGetPos").Returns(1500);
    sundrell::CWizQZPEparf& page = rig.sheet.pagePeParf;
    page.OnInitDialog();
    ASSERT_TRUE(page.OnSetActive());
    page.OnShowWindow(true);
    EXPECT_EQ(page.view().Text(sundrell::parfctl::kLearn), "Set Reference");
    EXPECT_TRUE(page.view().IsVisible(sundrell::parfctl::kWarning));
    rig.kyr.ClearCalls();
    page.view().UserClick(sundrell::parfctl::kLearn);
    Lines parf = rig.Writes("Parf");
    // The record written last repeats the learned value.
    ASSERT_FALSE(parf.empty());
    EXPECT_EQ(parf.back(), "1=1500");
    parf.pop_back();
    EXPECT_EQ(parf, c.parf);
    EXPECT_EQ(page.reference(), 1);
    EXPECT_EQ(page.view().Text(sundrell::parfctl::kLearn), "Learn");
    EXPECT_TRUE(page.view().IsVisible(sundrell::parfctl::kPictureFirst));
    // Not the first index of the sequence: the zero position stays.
    EXPECT_TRUE(rig.Calls("ZdrSetUpperThreshold").empty());

    // A second press learns only this objective; leaving clears the reference.
    rig.kyr.ClearCalls();
    page.view().UserClick(sundrell::parfctl::kLearn);
    EXPECT_EQ(rig.Writes("Parf"), (Lines{"1=1500", "1=1500"}));
    page.OnKillActive();
    EXPECT_EQ(page.reference(), 0);
  }
}

TEST(LearnPage, ThePeStandLearnsLampAndApertureWithTheObjective) {
  ObjectiveRig rig(20, {{1}, {2}}, {"Turret", "Focus", "Trdiamod", "Lamp1"});
  rig.kyr.On("ZdrGetPos").Returns(-1);  // unreadable: no Parf, the rest still
  rig.kyr.On("LmpGetBrightness").Returns(700);
  rig.kyr.On("TrdGetApertureDiaPos").Returns(33);
  sundrell::CWizQZPEparf& page = rig.sheet.pagePeParf;
  page.OnInitDialog();
  ASSERT_TRUE(page.OnSetActive());
  page.OnShowWindow(true);
  rig.kyr.ClearCalls();
  page.view().UserClick(sundrell::parfctl::kLearn);
  EXPECT_EQ(rig.Writes("Parf").size(), 1u);  // the record's own value only
  EXPECT_EQ(rig.Writes("LmpSet"), (Lines{"1=700"}));
  EXPECT_EQ(rig.Writes("ApertDia"), (Lines{"1=33"}));
  EXPECT_TRUE(page.view().IsVisible(sundrell::parfctl::kPictureFirst));
}

TEST(LearnPage, HomePositionAboveTheFocusGivesZero) {
  ObjectiveRig rig(91, {{1, 0}, {2, 0}});
  rig.kyr.On("ZdrGetUpperThreshold").Returns(1000);
  rig.kyr.On("ZdrGetPos").Returns(1500);
  sundrell::CWizQZPGYVparf& page = rig.sheet.pageGyvParf;
  page.OnInitDialog();
  ASSERT_TRUE(page.OnSetActive());
  page.OnShowWindow(true);
  EXPECT_EQ(page.view().Text(sundrell::parfctl::kLearn), "1. Set Reference");
  page.view().UserClick(sundrell::parfctl::kHome);
  EXPECT_EQ(rig.Writes("FocLow"), (Lines{"1=0"}));
  // The first index of the sequence sets the zero position.
  page.view().UserClick(sundrell::parfctl::kLearn);
  EXPECT_EQ(rig.Calls("ZdrSetUpperThreshold"), (Lines{"1500"}));
  EXPECT_EQ(rig.Writes("Parf"), (Lines{"1=1500", "2=1500"}));
  rig.kyr.On("ZdrGetUpperThreshold").Returns(4000);
  page.view().UserClick(sundrell::parfctl::kHome);
  EXPECT_EQ(rig.Writes("FocLow"), (Lines{"1=0", "1=2500"}));
  EXPECT_TRUE(page.view().IsVisible(sundrell::parfctl::kPictureFirst + 1));
}

// ---- objective properties ----

TEST(ObjectivePage, TurnedPositionOnTheUjo2AndStepPresets) {
  using P = sundrell::CWizPage3;
  EXPECT_EQ(P::TurnedPosition(302, 1, 6), 4);
  EXPECT_EQ(P::TurnedPosition(302, 4, 6), 1);
  EXPECT_EQ(P::TurnedPosition(302, 6, 6), 3);
  EXPECT_EQ(P::TurnedPosition(102, 1, 6), 1);
  const std::vector<std::pair<int, int>> presets{{1, 4}, {6, 4}, {7, 3}, {8, 3}, {9, 2}, {10, 2}, {11, 1}, {13, 1}, {14, 0}};
  for (auto [code, step] : presets) EXPECT_EQ(P::StepForMagnification(code), step) << code;
}

TEST(ObjectivePage, TypingAnOrderNumberOfAnotherMagnificationSwitchesItFirst) {
  ObjectiveRig rig(1, {{1}, {2}}, {"Turret", "Focus", "Lens"});
  rig.stand.lensHandle = FakeHandle<LenHandle>(11);
  rig.kyr.On("LenGetAllNamesPerMag").Handle([](const FakeCall& call) {
    return Result(2).Text("buf", call.IntArg("type") == 4 ? "440001 440002" : "410001");
  });
  rig.kyr.On("LenGetDescription").Handle([](const FakeCall& call) {
    return Result(0).Text("buf", "Plan#" + call.Arg("objective"));
  });
  rig.kyr.On("LenGetData").Handle([](const FakeCall& call) {
    const std::string& column = call.Arg("column");
    if (column == "Magnification") return Result(0).Text("buf", "40");
    if (column == "Phase") return Result(0).Text("buf", "ph2");
    if (column == "ImmType") return Result(0).Text("buf", "Imm");
    return Result(0).Text("buf", "");
  });
  sundrell::CWizPage3& page = rig.sheet.page3;
  page.OnInitDialog();
  page.OnSetActive();
  EXPECT_EQ(page.view().ItemText(sundrell::objctl::kType, 0), "Plan 410001");
  page.view().UserEdit(sundrell::objctl::kOrderNumber, "440002");
  CObjective& o = rig.stand.turret.objectives[0];
  EXPECT_EQ(o.magIndex, 4);
  EXPECT_EQ(o.lens, 440002);
  EXPECT_EQ(o.name, "Plan 440002");
  EXPECT_EQ(o.phase, 3);
  EXPECT_EQ(o.immersion, 0);
  EXPECT_EQ(page.view().CurSel(sundrell::objctl::kType), 1);

  // Next saves the position and goes on; the last position leaves.
  EXPECT_EQ(page.OnWizardNext(), -1);
  EXPECT_EQ(rig.Writes("Mag"), (Lines{"1=4"}));
  EXPECT_EQ(rig.stand.changeFlags[sundrell::kChangedObjectives], 1);
  EXPECT_EQ(page.position(), 2);
  EXPECT_EQ(page.OnWizardNext(), 0);
}

TEST(ObjectivePage, TheIcPrismOfAnObjectiveIsReadOnlyWhileItsListIsShown) {
  struct Case {
    int type;
    Lines columns;  // read from the lens data on choosing the objective
    int icPrism;
  };
  for (const Case& c : {Case{102, {"Phase", "ImmType"}, -1}, Case{302, {"Phase", "ImmType", "Icr"}, 2}}) {
    SCOPED_TRACE(c.type);
    ObjectiveRig rig(c.type, {{1}}, {"Turret", "Focus", "Lens", "ICTurret"});
    rig.stand.lensHandle = FakeHandle<LenHandle>(11);
    rig.kyr.On("LenGetAllNamesPerMag").Default(Result(1).Text("buf", "410001"));
    // A lens library with the phase and operating mode but no IC prism column.
    rig.kyr.On("LenGetData").Handle([&](const FakeCall& call) {
      const std::string& column = call.Arg("column");
      if (column == "Phase") return Result(0).Text("buf", "PH1");
      if (column == "ImmType") return Result(0).Text("buf", "DRY");
      if (column == "Icr" && c.type == 302) return Result(0).Text("buf", "A");
      return Failure(4, 3, 23, "Index of item " + column + ", section LensOper in file lens.dat was not found.");
    });
    sundrell::CWizPage3& page = rig.sheet.page3;
    page.OnInitDialog();
    page.OnSetActive();
    EXPECT_EQ(page.view().IsVisible(sundrell::objctl::kIcPrism), c.type == 302);
    rig.kyr.ClearCalls();
    page.view().UserSelect(sundrell::objctl::kOrderNumber, 0);
    Lines columns;
    for (const FakeCall& call : rig.kyr.CallsTo("LenGetData")) columns.push_back(call.Arg("column"));
    EXPECT_EQ(columns, c.columns);
    EXPECT_EQ(rig.BoxTexts(), Lines{});
    const CObjective& o = rig.stand.turret.objectives[0];
    EXPECT_EQ(o.lens, 410001);
    EXPECT_EQ(o.phase, 2);
    EXPECT_EQ(o.immersion, 1);
    EXPECT_EQ(o.icPrism, c.icPrism);
  }
}

TEST(ObjectivePage, AnEmptyPositionClearsTheListsAndSavesDimTwo) {
  ObjectiveRig rig(102, {{2}, {1}}, {"Turret", "Focus", "Lens"});
  rig.stand.lensHandle = FakeHandle<LenHandle>(11);
  rig.kyr.On("LenGetAllNamesPerMag").Returns(1);
  sundrell::CWizPage3& page = rig.sheet.page3;
  page.OnInitDialog();
  page.OnSetActive();
  page.view().UserSelect(sundrell::objctl::kMagnification, 0);
  EXPECT_EQ(page.view().Count(sundrell::objctl::kOrderNumber), 0);
  EXPECT_EQ(rig.stand.turret.objectives[0].step, 4);  // motorized: preset from the code
  page.OnWizardBack();
  EXPECT_EQ(rig.Writes("Mag"), (Lines{"1=0"}));
  EXPECT_EQ(rig.Writes("DIM"), (Lines{"1=2"}));
}

TEST(ObjectivePage, AGoodSequenceSkipsTheInformationPageBothWays) {
  for (bool good : {true, false}) {
    SCOPED_TRACE(good);
    ObjectiveRig rig(1, good ? std::vector<Obj>{{1}, {2}} : std::vector<Obj>{{2}, {1}});
    rig.sheet.AddPage(&rig.sheet.page3);
    rig.sheet.AddPage(&rig.sheet.pageInfo3);
    rig.sheet.AddPage(&rig.sheet.page4);
    rig.sheet.AddPage(&rig.sheet.pageInfo2);
    rig.sheet.SetModalLoop([&](sundrell::WizardFrame& f) {
      f.PressNext();
      f.PressNext();
      EXPECT_EQ(f.GetActivePage(), good ? static_cast<sundrell::WizardPage*>(&rig.sheet.page4) : &rig.sheet.pageInfo3);
      if (!good) f.PressNext();
      f.PressBack();
      EXPECT_EQ(f.GetActivePage(), good ? static_cast<sundrell::WizardPage*>(&rig.sheet.page3) : &rig.sheet.pageInfo3);
      f.PressCancel();
    });
    rig.sheet.DoModal();
  }
}

// ---- focus positions and thresholds ----

TEST(FocusPage, ThresholdOrderOnManualStandsAndTheDeletionOfParfocality) {
  ObjectiveRig rig(1, {{1}, {2}});
  rig.sheet.AddPage(&rig.sheet.page4);
  rig.kyr.On("ZdrGetPos").Returns(500);
  rig.kyr.On("ZdrGetUpperThreshold").Returns(400);
  rig.kyr.On("ZdrGetLowThreshold").Returns(100);
  sundrell::CWizPage4& page = rig.sheet.page4;
  page.OnInitDialog();
  page.OnSetActive();
  page.view().UserClick(sundrell::focusctl::kSetLower);
  EXPECT_EQ(rig.BoxTexts(), (Lines{"ERROR: For the lower threshold you must use an z-value below the focus level !  "}));
  EXPECT_TRUE(rig.Calls("ZdrSetLowThreshold").empty());
  page.view().UserClick(sundrell::focusctl::kSetFocus);
  EXPECT_EQ(rig.Calls("ZdrSetUpperThreshold"), (Lines{"500"}));
  EXPECT_TRUE(page.view().IsVisible(sundrell::focusctl::kFocusMark));
  EXPECT_EQ(rig.stand.changeFlags[sundrell::kChangedFocusThresholds], 1);

  // Types 1 and 6 take the upper threshold as every parfocality value.
  rig.kyr.ClearCalls();
  page.view().UserClick(sundrell::focusctl::kDelete);
  EXPECT_EQ(rig.Writes("Parf"), (Lines{"1=400", "2=400"}));
  EXPECT_TRUE(page.view().IsVisible(sundrell::focusctl::kWarning));

  ObjectiveRig other(11, {{1}, {2}});
  other.kyr.On("ZdrGetUpperThreshold").Returns(400);
  other.sheet.page4.OnInitDialog();
  other.sheet.page4.view().UserClick(sundrell::focusctl::kDelete);
  EXPECT_EQ(other.Writes("Parf"), (Lines{"1=0", "2=0"}));
}

TEST(FocusPage, MotorizedActivationClearsUnsetThresholdsAndPej21ShowsOnlyTheDeletion) {
  ObjectiveRig rig(91, {{1, 0}});
  rig.kyr.On("ZdrGetUpperThreshold").Returns(9999999);
  rig.kyr.On("ZdrGetLowThreshold").Returns(9999999);
  rig.sheet.page4.OnInitDialog();
  rig.sheet.page4.OnSetActive();
  EXPECT_EQ(rig.Calls("ZdrSetUpperThreshold"), (Lines{"0"}));
  EXPECT_EQ(rig.Calls("ZdrSetLowThreshold"), (Lines{"0"}));
  EXPECT_FALSE(rig.sheet.page4.view().IsVisible(sundrell::focusctl::kSetLower));

  ObjectiveRig pej(21, {{1}});
  pej.sheet.page4.OnInitDialog();
  EXPECT_FALSE(pej.sheet.page4.view().IsVisible(sundrell::focusctl::kSetFocus));
  EXPECT_TRUE(pej.sheet.page4.view().IsVisible(sundrell::focusctl::kDelete));
  EXPECT_TRUE(pej.sheet.page4.view().IsVisible(sundrell::focusctl::kExplanation1));
}

// ---- parfocality of the manual stands ----

TEST(ParfocalityPage, ImmersionObjectivesWaitForRaiseAndTheDropStaysAboveTheLowerThreshold) {
  ObjectiveRig rig(1, {{2, 0}, {4, 0}, {0, 1}});
  rig.stand.fDrive.hardwareMode = 1;
  rig.kyr.On("ZdrGetLowThreshold").Returns(75000);
  rig.kyr.On("ZdrGetPos").Returns(100000);
  sundrell::CWizPage5& page = rig.sheet.page5;
  page.OnInitDialog();
  page.OnSetActive();
  page.OnShowWindow(true);
  EXPECT_EQ(rig.Calls("ZdrSetPos"), (Lines{"75000 2"}));
  EXPECT_EQ(page.lowered(), 25000);
  EXPECT_FALSE(page.view().IsEnabled(sundrell::parfctl::kLearn));
  EXPECT_TRUE(page.view().IsVisible(sundrell::parfctl::kRaise));
  page.view().UserClick(sundrell::parfctl::kRaise);
  EXPECT_EQ(rig.Calls("ZdrSetPos"), (Lines{"75000 2", "125000 2"}));
  EXPECT_TRUE(page.view().IsEnabled(sundrell::parfctl::kLearn));
  // Highest magnification first: position 2 (40x), then 1; the empty one never.
  EXPECT_EQ(page.view().Text(sundrell::parfctl::kPosition), "2");
  EXPECT_EQ(page.OnWizardNext(), -1);
  EXPECT_EQ(page.view().Text(sundrell::parfctl::kPosition), "1");
  EXPECT_EQ(page.OnWizardNext(), 0);
}

TEST(ParfocalityPage, LearnStoresTheWindowsPositionForTheObjective) {
  ObjectiveRig rig(6, {{2}, {3}});
  rig.sheet.AddPage(&rig.sheet.page5);
  rig.kyr.On("ZdrGetPos").Returns(4321);
  sundrell::CWizPage5& page = rig.sheet.page5;
  page.OnInitDialog();
  page.OnSetActive();
  page.OnShowWindow(true);
  page.view().UserClick(sundrell::parfctl::kLearn);
  EXPECT_EQ(rig.Writes("Parf"), (Lines{"2=4321"}));
  page.OnWizardNext();
  EXPECT_EQ(rig.stand.changeFlags[sundrell::kChangedObjectives], 1);
  EXPECT_EQ(rig.stand.turret.pageFlags[0], 1);
}

// ---- Koehler ----

TEST(KoehlerPage, VisitsEveryPositionAndSavesWhatWasLearned) {
  ObjectiveRig rig(1, {{1}, {0}, {2}, {3}, {4}}, {"Turret", "Trdiamod"});
  rig.sheet.AddPage(&rig.sheet.page6);
  rig.sheet.transLightWindow().Create();
  rig.stand.turret.objectives[2].apertureDia = 40;
  rig.stand.turret.objectives[2].fieldDia = 60;
  rig.stand.turret.objectives[2].conTop = 1;
  sundrell::CWizPage6& page = rig.sheet.page6;
  page.OnInitDialog();
  page.OnSetActive();
  page.OnShowWindow(true);
  for (int p = 2; p <= 5; ++p) EXPECT_EQ(page.OnWizardNext(), -1);
  EXPECT_EQ(page.position(), 5);
  // Position 3's stored values went into the window (module in demo mode).
  page.OnWizardBack();
  page.OnWizardBack();
  int aperture = 0, field = 0, top = 0;
  rig.sheet.transLightWindow().GetValues(aperture, field, top);
  EXPECT_EQ(aperture, 40);
  EXPECT_EQ(field, 60);
  page.view().UserClick(sundrell::koehlerctl::kLearn);
  page.OnWizardNext();
  EXPECT_EQ(rig.Writes("ApertDia"), (Lines{"3=40"}));
  page.OnWizardNext();
  rig.sheet.transLightWindow().Show();
  EXPECT_EQ(page.OnWizardNext(), 0);
  EXPECT_FALSE(rig.sheet.transLightWindow().IsVisible());
}

}  // namespace
