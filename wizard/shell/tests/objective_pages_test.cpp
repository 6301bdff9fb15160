// The objective pages: properties per position, the sequence skip, focus
// positions and thresholds, the parfocality pages of the manual stands and
// the learning pages of the motorized stands, and the Koehler page.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "wizard/shell/tests/shell_test_support.h"

namespace {

using namespace wiztest;
using Lines = std::vector<std::string>;
using sundrell::CObjective;

// Magnification codes of the test table: 0 Empty, 1 "4", 2 "10", 3 "20",
// 4 "40", 5 "63", 6 "100".
struct Obj {
  // Index into the magnification table that the rig builds; 0 makes the position empty.
  int mag;
  // 1 is a dry objective and 0 an immersion one, as the lens data "DRY" and "Imm" are stored
  // further down. A saved empty position gets 2.
  int dim = 1;
  // The recorded parfocality value; 0 stands for none learned yet.
  int parf = 0;
};

struct ObjectiveRig : ShellRig {
  // Puts a stand of the given type together without opening one: the magnification table, the
  // turret's objectives from position 1 on, and the orders that the pages step through.
  ObjectiveRig(int type, const std::vector<Obj>& objectives, std::set<std::string> slots = {"Turret", "Focus"}) {
    SetStand(type, slots);
    stand.magnifications.clear();
    for (double m : {0.0, 4.0, 10.0, 20.0, 40.0, 63.0, 100.0}) stand.magnifications.emplace_back(m, 1, "Empty");
    sundrell::CTurret& t = stand.turret;
    t.positionCount = static_cast<int>(objectives.size());
    t.currentList.clear();
    for (std::size_t i = 0; i < objectives.size(); ++i) {
      // The objectives are reset in place and the list holds pointers to them, as well as a
      // pointer back to the stand. A rig must therefore not be moved once it is built.
      CObjective& o = t.objectives[i];
      o = CObjective{};
      o.stand = &stand;
      o.magIndex = objectives[i].mag;
      o.immersion = objectives[i].dim;
      o.parfocality = objectives[i].parf;
      t.currentList.push_back(&o);
    }
    // The orders are derived from the magnifications, so they can be built only after all
    // objectives are filled in. Without this the pages would step through an order that does not
    // fit the objectives.
    t.BuildObjectiveOrderAscending();
    t.BuildObjectiveOrderDescending();
  }
  // The nosepiece positions turned to, in order.
  Lines Turns() const { return Calls("TurSetPos"); }
  // Gives the writes of one lens record key as "position=value" in the order they were made.
  // Writes of other keys are left out, so a test can check one value without listing whole
  // records.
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
  // Empty positions sort to the front of the sequence, here 4 and 2, followed by the others with
  // rising magnification: 1 (4x), 3 (10x) and 5 (20x).
  EXPECT_EQ(rig.stand.turret.learnSequence, (std::vector<int>{4, 2, 1, 3, 5}));
  sundrell::CWizQZPEparf& page = rig.sheet.pagePeParf;
  page.OnInitDialog();
  ASSERT_TRUE(page.OnSetActive());
  // The index counts from 1, so 3 is the place after the two empty positions and stands for
  // position 1.
  EXPECT_EQ(page.index(), 3);  // the first non-empty sequence index
  page.OnShowWindow(true);
  EXPECT_EQ(page.view().Text(sundrell::parfctl::kPosition), "1");
  // The page shows one objective at a time. OnWizardNext and OnWizardBack return -1 while they
  // step within the page and 0 when the sheet may leave it, so both loops end at the ends of the
  // sequence.
  Lines visited{page.view().Text(sundrell::parfctl::kPosition)};
  while (page.OnWizardNext() == -1) visited.push_back(page.view().Text(sundrell::parfctl::kPosition));
  EXPECT_EQ(visited, (Lines{"1", "3", "5"}));
  Lines back;
  while (page.OnWizardBack() == -1) back.push_back(page.view().Text(sundrell::parfctl::kPosition));
  // Going back stops at the first objective that is not empty; the empty positions in front of it
  // are not visited.
  EXPECT_EQ(back, (Lines{"3", "1"}));
}

TEST(LearnPage, RefusedWhenOnlyTheLastObjectiveOfTheSequenceExists) {
  // The one objective sorts to the last place of the sequence, behind the two empty positions. The
  // page then refuses its activation, and the second rig shows the same for the GYV page.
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
    // The value position 1 holds before the press. It decides whether the others are shifted or
    // only filled in.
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
  // Position 1 is learned at 1500. With 1200 recorded the reference has moved by 300, so position
  // 2 goes from 1000 to 1300. With 0 recorded there is no old reference to take a difference from:
  // position 2 keeps its 1000 and is not written at all.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectiveRig rig(20, {{1, 1, c.learnedParf}, {2, 1, 1000}, {3, 1, 0}, {0, 1, 0}});
    rig.kyr.On("ZdrGetPos").Returns(1500);
    sundrell::CWizQZPEparf& page = rig.sheet.pagePeParf;
    page.OnInitDialog();
    ASSERT_TRUE(page.OnSetActive());
    page.OnShowWindow(true);
    // The button's text tells which kind of press comes next: the reference for the whole sequence
    // first, single objectives after it.
    EXPECT_EQ(page.view().Text(sundrell::parfctl::kLearn), "Set Reference");
    EXPECT_TRUE(page.view().IsVisible(sundrell::parfctl::kWarning));
    rig.kyr.ClearCalls();
    page.view().UserClick(sundrell::parfctl::kLearn);
    // The press writes in two stages: the parfocality values of the sequence, then the full record
    // of the learned objective, which holds its Parf once more. That last write is checked and
    // taken off before the rest is compared.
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
    // With the reference set, the press writes position 1 alone. The value appears twice because
    // the record saved afterwards repeats it.
    EXPECT_EQ(rig.Writes("Parf"), (Lines{"1=1500", "1=1500"}));
    // The reference lasts only as long as the page is active; the next visit has to start with a
    // new one.
    page.OnKillActive();
    EXPECT_EQ(page.reference(), 0);
  }
}

TEST(LearnPage, ThePeStandLearnsLampAndApertureWithTheObjective) {
  ObjectiveRig rig(20, {{1}, {2}}, {"Turret", "Focus", "Trdiamod", "Lamp1"});
  rig.stand.standName = "QZPE";  // a stand the library keeps the lamp setting of
  // The page takes a negative position as one it could not read and writes no parfocality value
  // from it. Lamp and aperture do not depend on the focus and are learned all the same.
  rig.kyr.On("ZdrGetPos").Returns(-1);  // unreadable: no Parf, the rest still
  rig.kyr.On("LmpGetBrightness").Returns(700);
  rig.kyr.On("TrdGetApertureDiaPos").Returns(33);
  sundrell::CWizQZPEparf& page = rig.sheet.pagePeParf;
  page.OnInitDialog();
  ASSERT_TRUE(page.OnSetActive());
  page.OnShowWindow(true);
  rig.kyr.ClearCalls();
  page.view().UserClick(sundrell::parfctl::kLearn);
  // Both values below belong to position 1, the first of the sequence; position 2 is not touched,
  // as no reference came out of this press.
  EXPECT_EQ(rig.Writes("Parf").size(), 1u);  // the record's own value only
  EXPECT_EQ(rig.Writes("LmpSet"), (Lines{"1=700"}));
  EXPECT_EQ(rig.Writes("ApertDia"), (Lines{"1=33"}));
  EXPECT_TRUE(page.view().IsVisible(sundrell::parfctl::kPictureFirst));
}

TEST(LearnPage, HomePositionAboveTheFocusGivesZero) {
  ObjectiveRig rig(91, {{1, 0}, {2, 0}});
  // The home value is the upper threshold minus the present focus. 1000 - 1500 would be -500 and
  // is stored as 0; with the threshold at 4000 below it is 4000 - 1500 = 2500.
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
  // Neither position is empty, so position 1 is at the first index and its press moves the zero
  // position as well. No value was recorded before, so both positions get 1500. Unlike the PE
  // page, this page saves no full record afterwards, and each position appears once.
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
  // On type 302 the position turned to lies half a turn away: 1 becomes 4, and 4 becomes 4 + 3 - 6
  // = 1. Other types, such as 102, turn to the position itself.
  EXPECT_EQ(P::TurnedPosition(302, 1, 6), 4);
  EXPECT_EQ(P::TurnedPosition(302, 4, 6), 1);
  EXPECT_EQ(P::TurnedPosition(302, 6, 6), 3);
  EXPECT_EQ(P::TurnedPosition(102, 1, 6), 1);
  // The preset falls as the code rises. The pairs sit at the edges of the bands: 6 still gives 4
  // and 7 gives 3, 8 gives 3 and 9 gives 2, 10 gives 2 and 11 gives 1, 13 gives 1 and 14 gives 0.
  const std::vector<std::pair<int, int>> presets{{1, 4}, {6, 4}, {7, 3}, {8, 3}, {9, 2}, {10, 2}, {11, 1}, {13, 1}, {14, 0}};
  for (auto [code, step] : presets) EXPECT_EQ(P::StepForMagnification(code), step) << code;
}

TEST(ObjectivePage, TypingAnOrderNumberOfAnotherMagnificationSwitchesItFirst) {
  ObjectiveRig rig(1, {{1}, {2}}, {"Turret", "Focus", "Lens"});
  rig.stand.lensHandle = FakeHandle<LenHandle>(11);
  // The list depends on the magnification code asked for: code 4 has the two 44 numbers, the
  // others have 410001. The typed number can thus be found only after the page has switched to
  // code 4.
  rig.kyr.On("LenGetAllNamesPerMag").Handle([](const FakeCall& call) {
    return Result(2).Text("buf", call.IntArg("type") == 4 ? "440001 440002" : "410001");
  });
  // The description comes with "#" between its parts; the page shows and stores it with a space
  // instead.
  rig.kyr.On("LenGetDescription").Handle([](const FakeCall& call) {
    return Result(0).Text("buf", "Plan#" + call.Arg("objective"));
  });
  // The lens data decides what the typed number means. Magnification "40" is code 4 in the rig's
  // table, "ph2" is stored as phase 3 and "Imm" as immersion 0. The texts differ in case from
  // those of the other tests, so case must not matter.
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
  // The position holds a 4x objective before this. The page looks up the number's magnification,
  // loads the list of code 4 and then selects the second entry, which is why the type list stands
  // at index 1 below.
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
  // Type 302 shows the prism list and reads the column "Icr", where "A" becomes 2. Type 102 does
  // not show it, must not ask for the column, and leaves the prism at -1.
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
      // A column that is not served fails with a message. If type 102 asked for the prism after
      // all, the empty list of boxes expected below would not hold.
      return Failure(4, 3, 23, "Index of item " + column + ", section LensOper in file lens.dat was not found.");
    });
    sundrell::CWizPage3& page = rig.sheet.page3;
    page.OnInitDialog();
    page.OnSetActive();
    EXPECT_EQ(page.view().IsVisible(sundrell::objctl::kIcPrism), c.type == 302);
    // Activation has its own calls; they are dropped so that the columns listed are those read on
    // choosing the objective.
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
  // Entry 0 of the magnification list is the empty one. Choosing it empties the list of order
  // numbers, since no lens belongs to it.
  page.view().UserSelect(sundrell::objctl::kMagnification, 0);
  EXPECT_EQ(page.view().Count(sundrell::objctl::kOrderNumber), 0);
  EXPECT_EQ(rig.stand.turret.objectives[0].step, 4);  // motorized: preset from the code
  // Going back saves the position just as going on does, so a change is not lost when the page is
  // left at its first position.
  page.OnWizardBack();
  EXPECT_EQ(rig.Writes("Mag"), (Lines{"1=0"}));
  EXPECT_EQ(rig.Writes("DIM"), (Lines{"1=2"}));
}

// Another magnification drops the objective number of the old one: the
// record saved holds no number of another magnification (-1), on a stand
// whose records are in the data file as on one that keeps them itself.
TEST(ObjectivePage, AnotherMagnificationDropsTheOldObjectiveNumber) {
  for (int type : {0, 1, 102}) {
    SCOPED_TRACE(type);
    ObjectiveRig rig(type, {{3}, {1}}, {"Turret", "Focus", "Lens"});
    rig.stand.lensHandle = FakeHandle<LenHandle>(11);
    // The same number is offered for every magnification. A lens of -1 after the change therefore
    // shows that the old number was dropped and not found again in the new list.
    rig.kyr.On("LenGetAllNamesPerMag").Default(Result(1).Text("buf", "731006"));
    rig.kyr.On("LenGetDescription").Handle([](const FakeCall&) { return Result(0).Text("buf", "Plan 731006"); });
    CObjective& o = rig.stand.turret.objectives[0];
    o.lens = 731006;
    o.name = "Plan 731006";
    sundrell::CWizPage3& page = rig.sheet.page3;
    page.OnInitDialog();
    page.OnSetActive();
    EXPECT_EQ(page.view().CurSel(sundrell::objctl::kOrderNumber), 0);
    page.view().UserSelect(sundrell::objctl::kMagnification, 4);  // 40
    EXPECT_EQ(o.lens, -1);
    EXPECT_EQ(o.name, "Empty");
    page.OnWizardNext();
    EXPECT_EQ(rig.Writes("Lens"), (Lines{"1=-1"}));
    EXPECT_EQ(rig.Writes("Mag"), (Lines{"1=4"}));
    // Type 0 keeps its records in source 1, the other two types in source 2. Each write of the
    // record has to name the same source, or a part of it would be missing when it is read back.
    const int source = type == 0 ? 1 : 2;
    for (const FakeCall& call : rig.kyr.CallsTo("TurSetLensPosData"))
      EXPECT_EQ(call.IntArg("source"), source) << call.Arg("key") << ": where the records are read from";
  }
}

TEST(ObjectivePage, AGoodSequenceSkipsTheInformationPageBothWays) {
  for (bool good : {true, false}) {
    SCOPED_TRACE(good);
    // A good sequence has the magnification rising with the position: 4x then 10x. The other
    // order, 10x then 4x, brings up the information page.
    ObjectiveRig rig(1, good ? std::vector<Obj>{{1}, {2}} : std::vector<Obj>{{2}, {1}});
    rig.sheet.AddPage(&rig.sheet.page3);
    rig.sheet.AddPage(&rig.sheet.pageInfo3);
    rig.sheet.AddPage(&rig.sheet.page4);
    rig.sheet.AddPage(&rig.sheet.pageInfo2);
    rig.sheet.SetModalLoop([&](sundrell::WizardFrame& f) {
      // There are two positions, so the first Next steps from 1 to 2 inside page3 and the second
      // one leaves it.
      f.PressNext();
      f.PressNext();
      // The two branches are pointers to different page classes; the cast to the common base gives
      // the conditional one type.
      EXPECT_EQ(f.GetActivePage(), good ? static_cast<sundrell::WizardPage*>(&rig.sheet.page4) : &rig.sheet.pageInfo3);
      // Without the skip one more Next is needed to stand on page4, so Back starts from the same
      // page in both cases.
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
  // The focus at 500 lies above the upper threshold of 400. A lower threshold there would be out
  // of order, so it is refused with a message and nothing is written. The same position is
  // accepted as the new focus level, as it is above the lower threshold of 100.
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
  // The fake goes on answering 400 whatever was written, so the values below are the threshold
  // read at this click and not the 500 set before.
  page.view().UserClick(sundrell::focusctl::kDelete);
  EXPECT_EQ(rig.Writes("Parf"), (Lines{"1=400", "2=400"}));
  EXPECT_TRUE(page.view().IsVisible(sundrell::focusctl::kWarning));

  // A type outside that pair takes 0 as the deleted value, although its upper threshold also reads
  // 400.
  ObjectiveRig other(11, {{1}, {2}});
  other.kyr.On("ZdrGetUpperThreshold").Returns(400);
  other.sheet.page4.OnInitDialog();
  other.sheet.page4.view().UserClick(sundrell::focusctl::kDelete);
  EXPECT_EQ(other.Writes("Parf"), (Lines{"1=0", "2=0"}));
}

TEST(FocusPage, MotorizedActivationClearsUnsetThresholdsAndPej21ShowsOnlyTheDeletion) {
  ObjectiveRig rig(91, {{1, 0}});
  // The page takes 9999999 as a threshold that was never set and writes 0 in its place on
  // activation.
  rig.kyr.On("ZdrGetUpperThreshold").Returns(9999999);
  rig.kyr.On("ZdrGetLowThreshold").Returns(9999999);
  rig.sheet.page4.OnInitDialog();
  rig.sheet.page4.OnSetActive();
  EXPECT_EQ(rig.Calls("ZdrSetUpperThreshold"), (Lines{"0"}));
  EXPECT_EQ(rig.Calls("ZdrSetLowThreshold"), (Lines{"0"}));
  EXPECT_FALSE(rig.sheet.page4.view().IsVisible(sundrell::focusctl::kSetLower));

  // On type 21 nothing is left to set by hand: the focus button is hidden, while the deletion and
  // its explanation stay.
  ObjectiveRig pej(21, {{1}});
  pej.sheet.page4.OnInitDialog();
  EXPECT_FALSE(pej.sheet.page4.view().IsVisible(sundrell::focusctl::kSetFocus));
  EXPECT_TRUE(pej.sheet.page4.view().IsVisible(sundrell::focusctl::kDelete));
  EXPECT_TRUE(pej.sheet.page4.view().IsVisible(sundrell::focusctl::kExplanation1));
}

// ---- parfocality of the manual stands ----

TEST(ParfocalityPage, ImmersionObjectivesWaitForRaiseAndTheDropStaysAboveTheLowerThreshold) {
  // Positions 1 (10x) and 2 (40x) carry immersion objectives and position 3 is empty. The page
  // begins with the highest magnification, so an immersion objective is the first to be shown.
  ObjectiveRig rig(1, {{2, 0}, {4, 0}, {0, 1}});
  rig.stand.fDrive.hardwareMode = 1;
  rig.kyr.On("ZdrGetLowThreshold").Returns(75000);
  rig.kyr.On("ZdrGetPos").Returns(100000);
  sundrell::CWizPage5& page = rig.sheet.page5;
  page.OnInitDialog();
  page.OnSetActive();
  page.OnShowWindow(true);
  // The drive goes down before the objective is turned in, but no further than the lower
  // threshold: from 100000 to 75000, which leaves 25000 to be made good later.
  EXPECT_EQ(rig.Calls("ZdrSetPos"), (Lines{"75000 2"}));
  EXPECT_EQ(page.lowered(), 25000);
  // Learning is locked while the drive is lowered, because the position would not be that of the
  // focus. Raise unlocks it.
  EXPECT_FALSE(page.view().IsEnabled(sundrell::parfctl::kLearn));
  EXPECT_TRUE(page.view().IsVisible(sundrell::parfctl::kRaise));
  page.view().UserClick(sundrell::parfctl::kRaise);
  // Raising adds the lowered amount to the position read at that time. The fake still reports
  // 100000, so the target is 100000 + 25000 = 125000.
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
  // Position 2 holds the 20x objective and comes first, as this page runs from the highest
  // magnification down. Position 1 is not written.
  EXPECT_EQ(rig.Writes("Parf"), (Lines{"2=4321"}));
  page.OnWizardNext();
  // The change flag is checked after Next. It is what makes the main dialog ask about a restore
  // when the sheet is cancelled.
  EXPECT_EQ(rig.stand.changeFlags[sundrell::kChangedObjectives], 1);
  EXPECT_EQ(rig.stand.turret.pageFlags[0], 1);
}

// ---- Koehler ----

TEST(KoehlerPage, VisitsEveryPositionAndSavesWhatWasLearned) {
  // Position 2 is empty and is visited nevertheless: four steps lead from 1 to 5, unlike on the
  // learning pages, which pass over empty positions.
  ObjectiveRig rig(1, {{1}, {0}, {2}, {3}, {4}}, {"Turret", "Trdiamod"});
  rig.sheet.AddPage(&rig.sheet.page6);
  rig.sheet.transLightWindow().Create();
  // Only position 3 gets stored values, so finding 40 and 60 in the window proves that they came
  // from this position.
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
  // Learn takes the window's values for position 3 and the Next after it writes them. The
  // positions passed without Learn write no aperture, so a single write is expected.
  page.view().UserClick(sundrell::koehlerctl::kLearn);
  page.OnWizardNext();
  EXPECT_EQ(rig.Writes("ApertDia"), (Lines{"3=40"}));
  page.OnWizardNext();
  // The window is shown again first so that the last check means something: leaving the page from
  // position 5 has to hide it.
  rig.sheet.transLightWindow().Show();
  EXPECT_EQ(page.OnWizardNext(), 0);
  EXPECT_FALSE(rig.sheet.transLightWindow().IsVisible());
}

// ---- call sequences ----

FakeOutcome Refused() { return Failure(3, 2, 800, "refused"); }

// One handler's facade calls in order, each failure's report (its
// KyrGetLastError) right after the call that failed: the rig, what brings
// the page to the handler (its calls not counted), the handler, its calls.
struct PageCalls {
  const char* what;
  // A factory and not a finished rig: every case gets a fresh one, so a refusal scripted for one
  // case cannot reach the next.
  std::function<std::unique_ptr<ObjectiveRig>()> make;
  // Brings the page to the state the handler needs and then scripts the refusals. It may be empty.
  std::function<void(ObjectiveRig&)> prepare;
  std::function<void(ObjectiveRig&)> act;
  // The complete log of the handler, arguments included. An additional call, a missing one or
  // another order makes the case fail.
  Lines log;
};

void CheckCalls(const PageCalls& c) {
  SCOPED_TRACE(c.what);
  std::unique_ptr<ObjectiveRig> rig = c.make();
  if (c.prepare) c.prepare(*rig);
  // Clearing drops the calls recorded so far but not the scripted answers, so a refusal set in the
  // preparation is still in force when the handler runs.
  rig->kyr.ClearCalls();
  c.act(*rig);
  EXPECT_EQ(rig->CallLog(), c.log);
}

// The rig is kept on the heap because its objectives point to the stand inside it; handing over
// the pointer leaves those addresses valid.
std::unique_ptr<ObjectiveRig> Make(int type, std::vector<Obj> objectives,
                                   std::set<std::string> slots = {"Turret", "Focus"}) {
  return std::make_unique<ObjectiveRig>(type, objectives, std::move(slots));
}

TEST(PageCalls, ParfocalityPageLowersAndRaises) {
  auto make = [] {
    auto rig = Make(1, {{2, 0}, {4, 0}, {0, 1}});
    rig->stand.fDrive.hardwareMode = 1;
    // The mode found before a move. The logs show it being read, switched to 1 for the move and
    // put back to 2 afterwards, in the failing cases too.
    rig->kyr.On("KyrGetStandAckMode").Returns(2);
    rig->kyr.On("TurGetImmDryMode").Returns(1);
    rig->kyr.On("ZdrGetLowThreshold").Returns(75000);
    rig->kyr.On("ZdrGetPos").Returns(100000);
    rig->sheet.AddPage(&rig->sheet.page5);
    return rig;
  };
  auto activate = [](ObjectiveRig& r) {
    r.sheet.page5.OnInitDialog();
    r.sheet.page5.OnSetActive();
  };
  auto show = [](ObjectiveRig& r) { r.sheet.page5.OnShowWindow(true); };
  auto shown = [&](ObjectiveRig& r) {
    activate(r);
    show(r);
  };
  auto raise = [](ObjectiveRig& r) { r.sheet.page5.view().UserClick(sundrell::parfctl::kRaise); };
  const PageCalls cases[] = {
      {"shown: lowered before the immersion objective", make, activate, show,
       {"KyrGetStandAckMode", "KyrSetStandAckMode 1", "ZdrGetLowThreshold", "ZdrGetPos 2", "ZdrSetPos 75000 2",
        "KyrSetStandAckMode 2", "TurGetImmDryMode", "TurSetImmDryMode 0", "TurSetImmDryMode 1", "TurSetPos 2"}},
      {"shown, the position refused", make,
       [&](ObjectiveRig& r) {
         // The refusal is scripted after the activation, so it meets the calls made on showing and
         // not those that set the page up.
         activate(r);
         r.kyr.On("ZdrGetPos").Default(Refused());
       },
       show,
       {"KyrGetStandAckMode", "KyrSetStandAckMode 1", "ZdrGetLowThreshold", "ZdrGetPos 2", "KyrGetLastError",
        "ZdrSetPos -75000 2", "KyrSetStandAckMode 2", "TurGetImmDryMode", "TurSetImmDryMode 0", "TurSetImmDryMode 1",
        "TurSetPos 2"}},
      {"shown, the immersion mode refused", make,
       [&](ObjectiveRig& r) {
         activate(r);
         // Both changes of the immersion mode fail and both are reported, yet the turret is still
         // turned to position 2. The mode is no condition for showing the objective.
         r.kyr.On("TurSetImmDryMode").Default(Refused());
       },
       show,
       {"KyrGetStandAckMode", "KyrSetStandAckMode 1", "ZdrGetLowThreshold", "ZdrGetPos 2", "ZdrSetPos 75000 2",
        "KyrSetStandAckMode 2", "TurGetImmDryMode", "TurSetImmDryMode 0", "KyrGetLastError", "TurSetImmDryMode 1",
        "KyrGetLastError", "TurSetPos 2"}},
      {"raised", make, shown, raise,
       {"KyrGetStandAckMode", "KyrSetStandAckMode 1", "ZdrGetPos 2", "ZdrSetPos 125000 2", "KyrSetStandAckMode 2"}},
      {"raised, the lowering refused", make,
       [&](ObjectiveRig& r) {
         shown(r);
         // The raise fails after the page was shown normally. Its report comes before the
         // acknowledge mode is put back, and the mode is put back in spite of it.
         r.kyr.On("ZdrSetPos").Default(Refused());
       },
       raise,
       {"KyrGetStandAckMode", "KyrSetStandAckMode 1", "ZdrGetPos 2", "ZdrSetPos 125000 2", "KyrGetLastError",
        "KyrSetStandAckMode 2"}},
  };
  for (const PageCalls& c : cases) CheckCalls(c);
}

TEST(PageCalls, PeLearningPage) {
  auto make = [] {
    auto rig = Make(20, {{1}, {2}}, {"Turret", "Focus", "Trdiamod", "Lamp1"});
    rig->stand.standName = "QZPE";
    rig->kyr.On("KyrGetStandAckMode").Returns(2);
    rig->kyr.On("ZdrGetPos").Returns(1500);
    rig->kyr.On("TurGetImmDryMode").Returns(0);
    rig->kyr.On("TrdGetApertureDiaPos").Returns(33);
    rig->sheet.AddPage(&rig->sheet.pagePeParf);
    return rig;
  };
  auto init = [](ObjectiveRig& r) { r.sheet.pagePeParf.OnInitDialog(); };
  auto activate = [](ObjectiveRig& r) { r.sheet.pagePeParf.OnSetActive(); };
  auto show = [](ObjectiveRig& r) { r.sheet.pagePeParf.OnShowWindow(true); };
  // The order is that of the sheet: initialise, activate, show. The learn cases start from here
  // because the objective's position is set up by the showing.
  auto shown = [&](ObjectiveRig& r) {
    init(r);
    activate(r);
    show(r);
  };
  auto learn = [](ObjectiveRig& r) { r.sheet.pagePeParf.view().UserClick(sundrell::parfctl::kLearn); };
  // In these logs each switch to Control units is followed by a switch back to Microns, also when
  // the reading in between was refused. Leaving that out would have later readings come in the
  // wrong units.
  const PageCalls cases[] = {
      {"activated", make, init, activate,
       {"ZdrSelectUnits Control", "ZdrGetPos 2", "ZdrSelectUnits Microns", "TurSetOperMode 0"}},
      {"activated, the focus refused", make,
       [&](ObjectiveRig& r) {
         init(r);
         // A focus that cannot be read is reported, but the activation still restores the units
         // and sets the turret's operating mode.
         r.kyr.On("ZdrGetPos").Default(Refused());
       },
       activate,
       {"ZdrSelectUnits Control", "ZdrGetPos 2", "KyrGetLastError", "ZdrSelectUnits Microns", "TurSetOperMode 0"}},
      {"shown", make,
       [&](ObjectiveRig& r) {
         init(r);
         activate(r);
       },
       show,
       {"KyrGetStandAckMode", "KyrSetStandAckMode 1", "TurGetImmDryMode", "TurGetLensPosData 2 1 DIM", "TurSetPos 1",
        "KyrSetStandAckMode 2", "TurGetImmDryMode", "TurSetImmDryMode 1", "TurGetImmDryMode",
        "TurGetLensPosData 2 1 DIM", "TurSetPos 1"}},
      {"shown, the immersion mode refused", make,
       [&](ObjectiveRig& r) {
         init(r);
         activate(r);
         // The mode is asked for three times while showing, so three reports are expected. After
         // the second one the page sets mode 1 itself, since it does not know the present one, and
         // the turret is turned both times.
         r.kyr.On("TurGetImmDryMode").Default(Refused());
       },
       show,
       {"KyrGetStandAckMode", "KyrSetStandAckMode 1", "TurGetImmDryMode", "KyrGetLastError",
        "TurGetLensPosData 2 1 DIM", "TurSetPos 1", "KyrSetStandAckMode 2", "TurGetImmDryMode", "KyrGetLastError",
        "TurSetImmDryMode 1", "TurGetImmDryMode", "KyrGetLastError", "TurGetLensPosData 2 1 DIM", "TurSetPos 1"}},
      {"learned", make, shown, learn,
       {"ZdrSelectUnits Control", "ZdrGetPos 2", "ZdrSelectUnits Microns", "TurSetLensPosData 2 1 Parf 1500",
        "TurSetLensPosData 2 2 Parf 1500", "ZdrSelectUnits Control", "ZdrGetPos 2", "ZdrSetUpperThreshold 1500",
        "ZdrSelectUnits Microns", "ZdrSetPos 0 1", "LmpGetUnits 128", "LmpSelectUnits Control", "LmpGetBrightness",
        "LmpSelectUnits ", "TrdGetApertureDiaPos", "TurSetLensPosData 2 1 Mag 1", "TurSetLensPosData 2 1 DIM 1",
        "TurSetLensPosData 2 1 Parf 1500", "TurSetLensPosData 2 1 ApertDia 33", "TurSetLensPosData 2 1 LmpSet 0"}},
      {"learned, the aperture refused", make,
       [&](ObjectiveRig& r) {
         shown(r);
         // The record is written without its aperture value. An unread value is left out so that
         // it does not replace what is stored, and the lamp value after it is still saved.
         r.kyr.On("TrdGetApertureDiaPos").Default(Refused());
       },
       learn,
       {"ZdrSelectUnits Control", "ZdrGetPos 2", "ZdrSelectUnits Microns", "TurSetLensPosData 2 1 Parf 1500",
        "TurSetLensPosData 2 2 Parf 1500", "ZdrSelectUnits Control", "ZdrGetPos 2", "ZdrSetUpperThreshold 1500",
        "ZdrSelectUnits Microns", "ZdrSetPos 0 1", "LmpGetUnits 128", "LmpSelectUnits Control", "LmpGetBrightness",
        "LmpSelectUnits ", "TrdGetApertureDiaPos", "KyrGetLastError", "TurSetLensPosData 2 1 Mag 1",
        "TurSetLensPosData 2 1 DIM 1", "TurSetLensPosData 2 1 Parf 1500", "TurSetLensPosData 2 1 LmpSet 0"}},
      {"learned, a parfocality refused", make,
       [&](ObjectiveRig& r) {
         shown(r);
         // The three answers meet the writes in turn. The first is position 1's Parf: reported,
         // and position 2 follows. The second passes. The third is the record's first key, Mag:
         // there the saving stops, so DIM, Parf and the rest are not sent.
         r.kyr.On("TurSetLensPosData").Then(Refused()).Then(Result(1)).Then(Refused());
       },
       learn,
       {"ZdrSelectUnits Control", "ZdrGetPos 2", "ZdrSelectUnits Microns", "TurSetLensPosData 2 1 Parf 1500",
        "KyrGetLastError", "TurSetLensPosData 2 2 Parf 1500", "ZdrSelectUnits Control", "ZdrGetPos 2",
        "ZdrSetUpperThreshold 1500", "ZdrSelectUnits Microns", "ZdrSetPos 0 1", "LmpGetUnits 128",
        "LmpSelectUnits Control", "LmpGetBrightness", "LmpSelectUnits ", "TrdGetApertureDiaPos",
        "TurSetLensPosData 2 1 Mag 1", "KyrGetLastError"}},
  };
  for (const PageCalls& c : cases) CheckCalls(c);
}

TEST(PageCalls, GyvLearningPage) {
  auto make = [] {
    auto rig = Make(91, {{1, 0}, {2, 0}}, {"Turret", "Focus", "Lamp1"});
    rig->kyr.On("KyrGetStandAckMode").Returns(2);
    rig->kyr.On("ZdrGetPos").Returns(1500);
    // With the focus at 1500 this gives the home value 4000 - 1500 = 2500 seen in the log; the
    // threshold has to be read before the position.
    rig->kyr.On("ZdrGetUpperThreshold").Returns(4000);
    rig->kyr.On("LmpGetBrightness").Returns(700);
    rig->sheet.AddPage(&rig->sheet.pageGyvParf);
    return rig;
  };
  auto init = [](ObjectiveRig& r) { r.sheet.pageGyvParf.OnInitDialog(); };
  auto activate = [](ObjectiveRig& r) { r.sheet.pageGyvParf.OnSetActive(); };
  auto shown = [&](ObjectiveRig& r) {
    init(r);
    activate(r);
    r.sheet.pageGyvParf.OnShowWindow(true);
  };
  // Builds the handler for one button. The id is captured by value because the parameter is gone
  // by the time the handler is called.
  auto click = [](qzui::ControlId id) {
    return [id](ObjectiveRig& r) { r.sheet.pageGyvParf.view().UserClick(id); };
  };
  const PageCalls cases[] = {
      {"activated", make, init, activate,
       {"ZdrSelectUnits Control", "ZdrGetPos 2", "ZdrSelectUnits Microns", "ZdrSetPos 0 1", "TurSetOperMode 2"}},
      {"activated, the move to zero refused", make,
       [&](ObjectiveRig& r) {
         init(r);
         // The refused move to zero is reported and the operating mode is set regardless, so the
         // turret is ready even if the drive did not move.
         r.kyr.On("ZdrSetPos").Default(Refused());
       },
       activate,
       {"ZdrSelectUnits Control", "ZdrGetPos 2", "ZdrSelectUnits Microns", "ZdrSetPos 0 1", "KyrGetLastError",
        "TurSetOperMode 2"}},
      {"learned", make, shown, click(sundrell::parfctl::kLearn),
       {"ZdrSelectUnits Control", "ZdrGetPos 2", "ZdrSelectUnits Microns", "TurSetLensPosData 2 1 Parf 1500",
        "TurSetLensPosData 2 2 Parf 1500", "ZdrSelectUnits Control", "ZdrGetPos 2", "ZdrSetUpperThreshold 1500",
        "ZdrSelectUnits Microns", "ZdrSetPos 0 1"}},
      {"learned, the upper threshold refused", make,
       [&](ObjectiveRig& r) {
         shown(r);
         // The parfocality values are already written when the threshold fails; they stay, and the
         // units and the move to zero still follow.
         r.kyr.On("ZdrSetUpperThreshold").Default(Refused());
       },
       click(sundrell::parfctl::kLearn),
       {"ZdrSelectUnits Control", "ZdrGetPos 2", "ZdrSelectUnits Microns", "TurSetLensPosData 2 1 Parf 1500",
        "TurSetLensPosData 2 2 Parf 1500", "ZdrSelectUnits Control", "ZdrGetPos 2", "ZdrSetUpperThreshold 1500",
        "KyrGetLastError", "ZdrSelectUnits Microns", "ZdrSetPos 0 1"}},
      {"home", make, shown, click(sundrell::parfctl::kHome),
       {"ZdrSelectUnits Control", "ZdrGetUpperThreshold", "ZdrGetPos 2", "TurSetLensPosData 2 1 FocLow 2500",
        "ZdrSelectUnits Microns", "ZdrSetPos 0 1"}},
      {"home, the upper threshold refused", make,
       [&](ObjectiveRig& r) {
         shown(r);
         // Without the upper threshold there is nothing to subtract from, so the position is not
         // even read and no FocLow is written. The units are put back and the drive goes to zero
         // as usual.
         r.kyr.On("ZdrGetUpperThreshold").Default(Refused());
       },
       click(sundrell::parfctl::kHome),
       {"ZdrSelectUnits Control", "ZdrGetUpperThreshold", "KyrGetLastError", "ZdrSelectUnits Microns",
        "ZdrSetPos 0 1"}},
      // What could not be read is learned as nothing.
      {"home, the position not read", make,
       [&](ObjectiveRig& r) {
         shown(r);
         r.kyr.On("ZdrGetPos").Default(Refused());
       },
       click(sundrell::parfctl::kHome),
       {"ZdrSelectUnits Control", "ZdrGetUpperThreshold", "ZdrGetPos 2", "KyrGetLastError",
        "ZdrSelectUnits Microns", "ZdrSetPos 0 1"}},
      {"illumination", make, shown, click(sundrell::parfctl::kIllumination),
       {"LmpGetBrightness", "TurSetLensPosData 2 1 LmpSet 700"}},
      {"illumination, the brightness refused", make,
       [&](ObjectiveRig& r) {
         shown(r);
         // A brightness that was not read leaves the stored LmpSet alone: the log ends with the
         // report.
         r.kyr.On("LmpGetBrightness").Default(Refused());
       },
       click(sundrell::parfctl::kIllumination),
       {"LmpGetBrightness", "KyrGetLastError"}},
  };
  for (const PageCalls& c : cases) CheckCalls(c);
}

TEST(PageCalls, FocusPositionsPage) {
  auto motorized = [] {
    auto rig = Make(102, {{1}, {2}});
    rig->kyr.On("KyrGetStandAckMode").Returns(2);
    rig->kyr.On("ZdrGetPos").Returns(500);
    // Both thresholds read as unset, which is why the activation of this rig writes two zeros.
    rig->kyr.On("ZdrGetUpperThreshold").Returns(9999999);
    rig->kyr.On("ZdrGetLowThreshold").Returns(9999999);
    rig->sheet.AddPage(&rig->sheet.page4);
    return rig;
  };
  // The activation of this stand also moves: it notes the focus (500), drives to 0, turns to
  // position 2 and returns to 500. The turn thus happens with the drive down. When the focus could
  // not be read, the return goes to 0.
  auto gyv = [] {
    auto rig = Make(91, {{1, 0}, {2, 0}});
    rig->stand.turret.hardwareMode = 1;
    for (sundrell::CObjective& o : rig->stand.turret.objectives) o.focusLow = 0;
    rig->kyr.On("KyrGetStandAckMode").Returns(2);
    rig->kyr.On("ZdrGetPos").Returns(500);
    rig->kyr.On("ZdrGetUpperThreshold").Returns(400);
    rig->kyr.On("ZdrGetLowThreshold").Returns(100);
    rig->sheet.AddPage(&rig->sheet.page4);
    return rig;
  };
  auto manual = [] {
    auto rig = Make(1, {{1}, {2}});
    rig->kyr.On("KyrGetStandAckMode").Returns(2);
    // 300 lies between the thresholds 100 and 400, so it is acceptable both as a focus position
    // and as a lower threshold; each button can be followed to its write.
    rig->kyr.On("ZdrGetPos").Returns(300);
    rig->kyr.On("ZdrGetUpperThreshold").Returns(400);
    rig->kyr.On("ZdrGetLowThreshold").Returns(100);
    rig->sheet.AddPage(&rig->sheet.page4);
    return rig;
  };
  auto init = [](ObjectiveRig& r) { r.sheet.page4.OnInitDialog(); };
  auto activate = [](ObjectiveRig& r) { r.sheet.page4.OnSetActive(); };
  auto click = [](qzui::ControlId id) {
    return [id](ObjectiveRig& r) { r.sheet.page4.view().UserClick(id); };
  };
  // Makes a preparation that initialises the page and then has one library function refuse. init
  // is copied into the returned function so that it holds what it needs itself.
  auto refused = [&](const char* function) {
    return [init, function](ObjectiveRig& r) {
      init(r);
      r.kyr.On(function).Default(Refused());
    };
  };
  // A threshold refused on activation is passed over without a report and is not cleared, while
  // the other one still is. On the manual stand a refused threshold is reported and ends the
  // button's work, since the order of the levels could not be checked. Deleting writes whole
  // records there, but on the GYV stand just Parf.
  const PageCalls cases[] = {
      {"activated, motorized", motorized, init, activate,
       {"TurSetOperMode 0", "ZdrSelectUnits Control", "ZdrGetUpperThreshold", "ZdrSetUpperThreshold 0",
        "ZdrGetLowThreshold", "ZdrSetLowThreshold 0", "ZdrSelectUnits Microns"}},
      {"activated, motorized, the upper threshold refused", motorized, refused("ZdrGetUpperThreshold"), activate,
       {"TurSetOperMode 0", "ZdrSelectUnits Control", "ZdrGetUpperThreshold", "ZdrGetLowThreshold",
        "ZdrSetLowThreshold 0", "ZdrSelectUnits Microns"}},
      {"activated, GYV", gyv, init, activate,
       {"TurSetOperMode 2", "ZdrSelectUnits Control", "ZdrGetPos 2", "ZdrSetPos 0 2", "KyrGetStandAckMode",
        "KyrSetStandAckMode 1", "TurSetPos 2", "KyrSetStandAckMode 2", "ZdrSetPos 500 2", "ZdrSelectUnits Microns",
        "ZdrSelectUnits Control", "ZdrGetUpperThreshold", "ZdrGetLowThreshold", "ZdrSelectUnits Microns"}},
      {"activated, GYV, the position refused", gyv, refused("ZdrGetPos"), activate,
       {"TurSetOperMode 2", "ZdrSelectUnits Control", "ZdrGetPos 2", "KyrGetLastError", "ZdrSetPos 0 2",
        "KyrGetStandAckMode", "KyrSetStandAckMode 1", "TurSetPos 2", "KyrSetStandAckMode 2", "ZdrSetPos 0 2",
        "ZdrSelectUnits Microns", "ZdrSelectUnits Control", "ZdrGetUpperThreshold", "ZdrGetLowThreshold",
        "ZdrSelectUnits Microns"}},
      // A motorized stand stores the position it reports in control units,
      // read once; the lower threshold is no matter there.
      {"focus position, motorized", motorized, init, click(sundrell::focusctl::kSetFocus),
       {"ZdrSelectUnits Control", "ZdrGetPos 2", "KyrGetStandAckMode",
        "KyrSetStandAckMode 1", "ZdrSetUpperThreshold 500", "ZdrSetPos 0 1", "KyrSetStandAckMode 2", "ZdrSetPos 0 1",
        "ZdrSelectUnits Microns", "ZdrGetUpperThreshold", "ZdrSelectUnits Microns", "ZdrGetPos 1", "ZdrGetCal",
        "LcvToDouble 500 {0,0}"}},
      {"focus position, motorized, the threshold refused", motorized, refused("ZdrSetUpperThreshold"),
       click(sundrell::focusctl::kSetFocus),
       {"ZdrSelectUnits Control", "ZdrGetPos 2", "KyrGetStandAckMode",
        "KyrSetStandAckMode 1", "ZdrSetUpperThreshold 500", "KyrGetLastError", "ZdrSetPos 0 1", "KyrSetStandAckMode 2",
        "ZdrSetPos 0 1", "ZdrSelectUnits Microns", "ZdrGetUpperThreshold", "ZdrSelectUnits Microns", "ZdrGetPos 1",
        "ZdrGetCal", "LcvToDouble 500 {0,0}"}},
      {"focus position, manual", manual, init, click(sundrell::focusctl::kSetFocus),
       {"ZdrGetPos 2", "ZdrGetLowThreshold", "KyrGetStandAckMode", "KyrSetStandAckMode 1", "ZdrSetUpperThreshold 300",
        "ZdrSetPos 0 1", "KyrSetStandAckMode 2"}},
      // The level is checked against a lower threshold that was read.
      {"focus position, manual, the lower threshold refused", manual, refused("ZdrGetLowThreshold"),
       click(sundrell::focusctl::kSetFocus), {"ZdrGetPos 2", "ZdrGetLowThreshold", "KyrGetLastError"}},
      {"focus position, motorized, the position not read", motorized, refused("ZdrGetPos"),
       click(sundrell::focusctl::kSetFocus),
       {"ZdrSelectUnits Control", "ZdrGetPos 2", "KyrGetLastError", "ZdrSelectUnits Microns"}},
      {"lower threshold, motorized", motorized, init, click(sundrell::focusctl::kSetLower),
       {"ZdrSelectUnits Control", "ZdrGetPos 2", "KyrGetStandAckMode",
        "KyrSetStandAckMode 1", "ZdrSetLowThreshold 500", "KyrSetStandAckMode 2", "ZdrSelectUnits Microns",
        "ZdrGetUpperThreshold", "ZdrSelectUnits Microns", "ZdrGetPos 1", "ZdrGetCal", "LcvToDouble 500 {0,0}"}},
      {"lower threshold, motorized, refused", motorized, refused("ZdrSetLowThreshold"),
       click(sundrell::focusctl::kSetLower),
       {"ZdrSelectUnits Control", "ZdrGetPos 2", "KyrGetStandAckMode",
        "KyrSetStandAckMode 1", "ZdrSetLowThreshold 500", "KyrGetLastError", "KyrSetStandAckMode 2",
        "ZdrSelectUnits Microns", "ZdrGetUpperThreshold", "ZdrSelectUnits Microns", "ZdrGetPos 1", "ZdrGetCal",
        "LcvToDouble 500 {0,0}"}},
      {"lower threshold, manual", manual, init, click(sundrell::focusctl::kSetLower),
       {"ZdrGetPos 2", "ZdrGetUpperThreshold", "KyrGetStandAckMode", "KyrSetStandAckMode 1", "ZdrSetLowThreshold 300",
        "KyrSetStandAckMode 2"}},
      {"lower threshold, manual, the upper threshold refused", manual, refused("ZdrGetUpperThreshold"),
       click(sundrell::focusctl::kSetLower), {"ZdrGetPos 2", "ZdrGetUpperThreshold", "KyrGetLastError"}},
      {"parfocality deleted, manual", manual, init, click(sundrell::focusctl::kDelete),
       {"ZdrSelectUnits Control", "ZdrGetUpperThreshold", "ZdrGetLowThreshold", "TurSetLensPosData 2 1 Mag 1",
        "TurSetLensPosData 2 1 DIM 1", "TurSetLensPosData 2 1 Parf 400", "TurSetLensPosData 2 2 Mag 2",
        "TurSetLensPosData 2 2 DIM 1", "TurSetLensPosData 2 2 Parf 400", "ZdrSetUpperThreshold 400",
        "ZdrSetLowThreshold 100", "ZdrSelectUnits Microns"}},
      {"parfocality deleted, motorized", gyv, init, click(sundrell::focusctl::kDelete),
       {"ZdrSelectUnits Control", "ZdrGetUpperThreshold", "ZdrGetLowThreshold", "TurSetLensPosData 2 1 Parf 0",
        "TurSetLensPosData 2 2 Parf 0", "ZdrSetUpperThreshold 400", "ZdrSetLowThreshold 100",
        "ZdrSelectUnits Microns"}},
      {"parfocality deleted, motorized, a position refused", gyv,
       [&](ObjectiveRig& r) {
         init(r);
         // Only the first write fails. It is reported, position 2 is still reset, and both
         // thresholds are written back with the values read at the start.
         r.kyr.On("TurSetLensPosData").Then(Refused());
       },
       click(sundrell::focusctl::kDelete),
       {"ZdrSelectUnits Control", "ZdrGetUpperThreshold", "ZdrGetLowThreshold", "TurSetLensPosData 2 1 Parf 0",
        "KyrGetLastError", "TurSetLensPosData 2 2 Parf 0", "ZdrSetUpperThreshold 400", "ZdrSetLowThreshold 100",
        "ZdrSelectUnits Microns"}},
  };
  for (const PageCalls& c : cases) CheckCalls(c);
}

TEST(PageCalls, ObjectivePropertiesPageLensLists) {
  auto make = [] {
    auto rig = Make(1, {{1}, {2}}, {"Turret", "Focus", "Lens"});
    rig->stand.lensHandle = FakeHandle<LenHandle>(11);
    rig->kyr.On("LenGetAllNamesPerMag").Default(Result(1).Text("buf", "410001"));
    // Every column but Phase answers "DRY"; the log is what shows that Phase and ImmType are the
    // two columns read on this stand.
    rig->kyr.On("LenGetData").Handle([](const FakeCall& call) {
      return Result(0).Text("buf", call.Arg("column") == "Phase" ? "PH1" : "DRY");
    });
    rig->sheet.AddPage(&rig->sheet.page3);
    return rig;
  };
  auto init = [](ObjectiveRig& r) { r.sheet.page3.OnInitDialog(); };
  auto activate = [](ObjectiveRig& r) { r.sheet.page3.OnSetActive(); };
  auto active = [&](ObjectiveRig& r) {
    init(r);
    activate(r);
  };
  // Picks the first entry of the order number list, so the page has to be active and the list
  // filled before.
  auto choose = [](ObjectiveRig& r) { r.sheet.page3.view().UserSelect(sundrell::objctl::kOrderNumber, 0); };
  const PageCalls cases[] = {
      {"activated", make, init, activate,
       {"LenGetAllNamesPerMag 1 1024", "CreateStrTokEx 410001  \t", "GetStrTokEx", "GetStrTokEx", "CloseStrTokEx",
        "LenGetDescription 200 410001", "TurSetImmDryMode 1", "TurSetPos 1"}},
      {"activated, the list refused", make,
       [&](ObjectiveRig& r) {
         init(r);
         // A refused list is treated as one without names: the token reader is opened and closed
         // as usual, no description is asked for, and the turret is still turned to position 1.
         r.kyr.On("LenGetAllNamesPerMag").Default(Refused());
       },
       activate,
       {"LenGetAllNamesPerMag 1 1024", "CreateStrTokEx   \t", "GetStrTokEx", "CloseStrTokEx", "TurSetImmDryMode 1",
        "TurSetPos 1"}},
      {"chosen", make, active, choose, {"LenGetData 410001 Phase 128", "LenGetData 410001 ImmType 128"}},
      {"chosen, the phase refused", make,
       [&](ObjectiveRig& r) {
         active(r);
         // The refusal holds for one call only, the Phase column; after its report the scripted
         // answer serves ImmType again. One unreadable column does not keep the next from being
         // read.
         r.kyr.On("LenGetData").Then(Refused());
       },
       choose, {"LenGetData 410001 Phase 128", "KyrGetLastError", "LenGetData 410001 ImmType 128"}},
  };
  for (const PageCalls& c : cases) CheckCalls(c);
}

}  // namespace
