// The nosepiece control page, the IC turret page and the change-objective
// prompt against the fake logical microscope.
#include <gtest/gtest.h>

#include <algorithm>

#include "control/sheets/nosepiece/nosepiece_sheet.h"
#include "control/sheets/testing/leaving_ways.h"
#include "control/sheets/testing/motion_test_rig.h"

namespace {

using namespace pelvoran;
using namespace pelvoran::testing;
using Lines = std::vector<std::string>;

// The text is padded to 20 characters with equal halves on both sides. "10 x" has 4 characters, so
// 16 are left and each side gets 8. "Empty" has 5, so 15 are left and each side gets 7; the odd
// space is dropped and the text is only 19 long. An 18-character name plus " x" fills the width
// and gets no padding. Magnification code 0 leaves out the " x".
TEST(ObjectiveTabText, CentredInTwentyCharacters) {
  EXPECT_EQ(ObjectiveTabText("10", 7), std::string(8, ' ') + "10 x" + std::string(8, ' '));
  EXPECT_EQ(ObjectiveTabText("Empty", 0), std::string(7, ' ') + "Empty" + std::string(7, ' '));
  const std::string long20(18, 'm');
  EXPECT_EQ(ObjectiveTabText(long20, 3), long20 + " x");
}

TEST(PassingImmersion, ShortWayRoundVisitsTheHolesUpToTheTarget) {
  std::vector<ObjectiveRecord> holes(6);
  for (auto& r : holes) {
    r.mag = 7;
    r.dim = 1;
  }
  struct Case {
    int from, to;
    Lines visited;
  };
  // The hole it starts from is not visited, the target is. Between 1 and 6 the way wraps round in
  // one step. From 5 to 2 both ways take three steps, and the tie goes to the way without the
  // wrap: 4, 3, 2 and not 6, 1, 2. Staying on hole 3 visits nothing.
  for (const Case& c : {Case{1, 6, {"6"}}, Case{6, 1, {"1"}}, Case{5, 2, {"4", "3", "2"}}, Case{2, 5, {"3", "4", "5"}},
                        Case{3, 3, {}}}) {
    std::vector<int> visited;
    EXPECT_FALSE(PassesImmersionObjective(c.from, c.to, 6, holes, &visited));
    Lines text;
    for (int h : visited) text.push_back(std::to_string(h));
    EXPECT_EQ(text, c.visited) << c.from << "->" << c.to;
  }
  holes[2].dim = 0;  // hole 3 holds an immersion objective
  // The way 5, 4, 3, 2 goes through hole 3, while the single step from 1 to 2 in the next check
  // does not touch it.
  EXPECT_TRUE(PassesImmersionObjective(5, 2, 6, holes));
  EXPECT_FALSE(PassesImmersionObjective(1, 2, 6, holes));
  holes[2].mag = 0;  // an empty hole is no immersion objective
  EXPECT_FALSE(PassesImmersionObjective(5, 2, 6, holes));
  EXPECT_FALSE(PassesImmersionObjective(-1, 2, 6, holes)) << "an unread last objective";
}

class NosepieceTest : public ::testing::Test {
 protected:
  // Holes: 1 10x dry, 2 40x dry, 3 63x immersion, 4 empty dry, 5 20x combi.
  void SetUpHoles() {
    auto& o = rig.setupData.objectives;
    o.resize(5);
    // These are magnification codes, not factors: 7 stands for 10x, 9 for 20x, 12 for 40x, 14 for
    // 63x and 0 for an empty hole. A higher code is a higher magnification, which the tests of the
    // magnification buttons rely on.
    const int mags[] = {7, 12, 14, 0, 9};
    // The code is 0 for immersion, 1 for dry and 2 for a combination objective that serves both
    // modes.
    const int dims[] = {1, 1, 0, 1, 2};
    for (int i = 0; i < 5; ++i) {
      o[i].mag = mags[i];
      o[i].dim = dims[i];
      o[i].description = "Objective " + std::to_string(i + 1);
    }
    rig.setupData.holeCount = 5;
    rig.setupData.FillChoiceLists();
    rig.kyr.On("TurGetUpperLimit").Returns(5);
  }
  // Brings the sheet up on the given stand. Answers that creation needs, such as the nosepiece
  // position, must be programmed before this call. The closing Clear drops the calls recorded
  // while the sheet was built, so a test sees only the calls it causes itself; programmed answers
  // stay in force.
  void Start(int stand, int immDry = 1) {
    rig.session.standType = stand;
    rig.setupData.immDryMode = immDry;
    // The stored mode and the mode the microscope reports are kept equal, so the page starts from
    // one consistent mode.
    rig.kyr.On("TurGetImmDryMode").Returns(immDry);
    sheet.SetLinks(rig.Links());
    sheet.InitSheet();
    sheet.Create();
    rig.Clear();
  }
  CTURno1& page() { return sheet.controlPage(); }
  // Reads the tabs from left to right and returns the hole behind each. The item data holds the
  // hole counted from 0, so 1 is added to get the numbers used by the facade calls.
  std::vector<int> TabHoles() {
    std::vector<int> holes;
    for (int t = 0; t < page().view().Count(turids::kObjectiveTabs); ++t)
      holes.push_back(static_cast<int>(page().view().ItemData(turids::kObjectiveTabs, t)) + 1);
    return holes;
  }

  // The rig is declared before the sheet because the sheet works through links into it: members
  // are destroyed in reverse order, so the sheet goes first.
  MotionRig rig;
  CTURsheet sheet;
};

TEST_F(NosepieceTest, TabsFollowTheImmersionModeAndEmptyHolesOnlyOnPlainStands) {
  SetUpHoles();
  rig.kyr.On("TurGetPos").Returns(1);
  Start(102, 1);
  // Hole 3 is missing because it is immersion only, and hole 4 because it is empty and stand 102
  // shows no empty holes.
  EXPECT_EQ(TabHoles(), (std::vector<int>{1, 2, 5})) << "dry and combination objectives";
  EXPECT_EQ(page().view().CurSel(turids::kObjectiveTabs), 0);
  EXPECT_EQ(page().view().Text(turids::kDescription), "Objective 1");
  EXPECT_EQ(page().view().ItemText(turids::kObjectiveTabs, 1), std::string(8, ' ') + "40 x" + std::string(8, ' '));

  // The same objectives on stand 3 need a rig and a sheet of their own, since the stand type is
  // set before the sheet is created.
  MotionRig plainRig;
  CTURsheet plain;
  plainRig.setupData.objectives = rig.setupData.objectives;
  plainRig.setupData.FillChoiceLists();
  plainRig.kyr.On("TurGetUpperLimit").Returns(5);
  plainRig.session.standType = 3;
  plain.SetLinks(plainRig.Links());
  plain.InitSheet();
  plain.Create();
  EXPECT_EQ(plain.controlPage().view().Count(turids::kObjectiveTabs), 5) << "every hole, empty ones too";
  EXPECT_FALSE(plain.controlPage().view().IsVisible(turids::kHigher));
}

// Where the program cannot turn the nosepiece (its tabs only show the
// objective in the light path) the page says that it is turned by hand;
// on every stand whose nosepiece the program turns it says nothing of it.
// The sheet of a stand with three 10x objectives.
struct SheetOnStand {
  // Everything the page depends on is set before Create, because the tests look at the controls
  // straight after construction.
  explicit SheetOnStand(int stand) {
    rig.setupData.objectives.resize(3);
    for (auto& o : rig.setupData.objectives) o.mag = 7;
    rig.setupData.FillChoiceLists();
    rig.kyr.On("TurGetUpperLimit").Returns(3);
    rig.kyr.On("TurGetImmDryMode").Returns(1);
    rig.session.standType = stand;
    sheet.SetLinks(rig.Links());
    sheet.InitSheet();
    sheet.Create();
  }
  MotionRig rig;
  CTURsheet sheet;
};

// Both stand tests below run over this list. A new stand type has to be added here and, if its
// nosepiece is turned by hand, also to the condition in the first of them.
constexpr int kStands[] = {0, 1, 2, 3, 4, 5, 6, 11, 20, 21, 90, 91, 102, 112, 302};

TEST(NosepieceByHand, ThePageSaysTheNosepieceIsTurnedByHandWhereTheTabsCannotTurnIt) {
  for (int stand : kStands) {
    SCOPED_TRACE(stand);
    SheetOnStand on(stand);
    const qzui::ControlView& v = on.sheet.controlPage().view();
    // Taken from the page itself and not from the stand number, so the note is compared with what
    // the tabs really allow. The stand numbers are checked separately.
    const bool byHand = !v.IsEnabled(turids::kObjectiveTabs);
    EXPECT_EQ(byHand, stand == 0 || stand == 2 || stand == 4 || stand == 5 || stand == 11 || stand == 90 ||
                          stand == 112);
    EXPECT_EQ(v.IsVisible(turids::kHandTurnedNote), byHand);
    if (byHand) {
      EXPECT_NE(v.Text(turids::kHandTurnedNote).find("turned by hand"), std::string::npos);
      EXPECT_NE(v.Text(turids::kHandTurnedNote).find("turn it on the microscope"), std::string::npos);
    }
  }
}

// A stand without the immersion/dry mode shows none of its lines: no
// label stands there without what it names.
TEST(NosepieceModeLines, AreShownOnlyWithTheModeTheyName) {
  for (int stand : kStands) {
    SCOPED_TRACE(stand);
    SheetOnStand on(stand);
    const qzui::ControlView& v = on.sheet.controlPage().view();
    // A stand with no visible mode line passes without further checks; where the line is visible
    // it must have a text and the mode tabs must be there too.
    if (v.IsVisible(turids::kModeText)) {
      EXPECT_FALSE(v.Text(turids::kModeText).empty()) << "an empty mode line";
      EXPECT_TRUE(v.IsVisible(turids::kImmDryTabs)) << v.Text(turids::kModeText) << " without the mode";
    }
  }
}

TEST_F(NosepieceTest, OneFilledHoleGivesOneTabAndNoMagnificationButtons) {
  // Only hole 2 of the three is filled. With a single tab there is no neighbouring magnification
  // to go to, so both buttons are disabled.
  rig.setupData.objectives.resize(3);
  rig.setupData.objectives[1].mag = 7;
  rig.setupData.objectives[1].dim = 1;
  rig.kyr.On("TurGetUpperLimit").Returns(3);
  Start(20, 1);
  EXPECT_EQ(TabHoles(), (std::vector<int>{2}));
  EXPECT_FALSE(page().view().IsEnabled(turids::kHigher));
  EXPECT_FALSE(page().view().IsEnabled(turids::kLower));
}

// Stand 6 (not motorised) in immersion mode: lowered by the retract
// distance before the turn and raised after it, inside the bracket.
TEST_F(NosepieceTest, PlainStandLowersAndRaisesTheFocusAroundTheTurnWithRetractClipping) {
  SetUpHoles();
  rig.kyr.On("TurGetPos").Returns(1);
  rig.kyr.On("KyrGetStandAckMode").Returns(2);
  Start(6, 0);
  rig.kyr.On("ZdrGetLowThreshold").Returns(20000);
  // Queued after Start so that creating the sheet cannot use them up. The first answer is read
  // before lowering, the second before raising.
  rig.kyr.On("ZdrGetPos").Then(Result(50000)).Then(Result(20000));
  page().ChangeObjective(3);
  // The retract starts at 40000, and 50000 - 40000 = 10000 would lie below the threshold of 20000,
  // so the focus stops at 20000. The distance really moved, 30000, is kept and added to the second
  // reading: 20000 + 30000 = 50000. The acknowledge mode goes to 1 first and back to the 2 that
  // was read only after the raise.
  EXPECT_EQ(rig.Calls({"KyrGetStandAckMode", "KyrSetStandAckMode", "ZdrSetPos", "TurSetPos"}),
            (Lines{"KyrGetStandAckMode", "KyrSetStandAckMode 1", "ZdrSetPos 20000 2", "TurSetPos 3", "ZdrSetPos 50000 2",
                   "KyrSetStandAckMode 2"}));
  EXPECT_EQ(page().retractDistance(), 30000);
  EXPECT_EQ(rig.setupData.currentHole, 3);
  EXPECT_DOUBLE_EQ(rig.setupData.currentMagnification, 63.0);
  EXPECT_EQ(page().lastObjective(), 1);
  EXPECT_TRUE(page().view().IsEnabled(turids::kLast));
  // A depth of 0 means that each wait cursor shown during the change was also taken away.
  EXPECT_EQ(rig.recorded.waitCursor.depth, 0);

  rig.Clear();
  rig.kyr.On("ZdrGetPos").Then(Result(90000)).Then(Result(50000));
  page().ChangeObjective(1);
  // 90000 - 40000 = 50000 is above the threshold, so nothing is clipped, and the raise gives 50000
  // + 40000 = 90000. With the 30000 left over from the first change the focus would have gone to
  // 60000.
  EXPECT_EQ(rig.Calls({"ZdrSetPos"}), (Lines{"ZdrSetPos 50000 2", "ZdrSetPos 90000 2"}))
      << "the next change starts again from 40000";
}

// The retract by itself (the setup page lowers and raises through it): every
// call of the facade in order, each failure reported right after its call
// (a failed read still moves), and the clamped distance kept for the raise.
TEST_F(NosepieceTest, RetractCallsAndReportsInOrderAndKeepsTheClampedDistance) {
  SetUpHoles();
  Start(6, 0);
  // The three outcome lists are queued as the answers to the threshold read, the position reads
  // and the moves. An empty list leaves the fake's default answer.
  struct Case {
    const char* what;
    std::vector<qz::testing::FakeOutcome> low, z, set;
    Lines calls;
    int retract;
  };
  // In the second case the failed reads still deliver values, and these are used. The threshold of
  // 1000 does not clip 100000 - 40000 = 60000, so the distance stays 40000. The raise then starts
  // from the 7000 of the failed read and goes to 47000.
  const Case cases[] = {
      {"clamped at the threshold",
       {Result(20000)},
       {Result(50000), Result(20000)},
       {},
       {"ZdrGetLowThreshold", "ZdrGetPos 2", "ZdrSetPos 20000 2", "ZdrGetPos 2", "ZdrSetPos 50000 2"},
       30000},
      {"failed reads and moves",
       {Failure(2, 2, 801).Returns(1000)},
       {Result(100000), Failure(2, 2, 802).Returns(7000)},
       {Result(0), Failure(2, 2, 803)},
       {"ZdrGetLowThreshold", "KyrGetLastError", "ZdrGetPos 2", "ZdrSetPos 60000 2", "ZdrGetPos 2", "KyrGetLastError",
        "ZdrSetPos 47000 2", "KyrGetLastError"},
       40000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set again for each case, because the first one leaves the clipped 30000 behind.
    page().setRetractDistance(40000);
    for (const auto& o : c.low) rig.kyr.On("ZdrGetLowThreshold").Then(o);
    for (const auto& o : c.z) rig.kyr.On("ZdrGetPos").Then(o);
    for (const auto& o : c.set) rig.kyr.On("ZdrSetPos").Then(o);
    const int reports = rig.Reports();
    rig.Clear();
    page().LowerFocusByRetract();
    page().RaiseFocusBack();
    EXPECT_EQ(rig.Calls(), c.calls);
    EXPECT_EQ(page().retractDistance(), c.retract);
    // Each failure asks for the last error once and gives one report, so the expected number is
    // counted from the call list: none in the first case, three in the second.
    EXPECT_EQ(rig.Reports() - reports, static_cast<int>(std::count(c.calls.begin(), c.calls.end(), "KyrGetLastError")));
  }
}

TEST_F(NosepieceTest, DryModeTurnsWithoutFocusAndMixedModeLowersWhenPassingImmersion) {
  SetUpHoles();
  rig.kyr.On("TurGetPos").Returns(1);
  Start(6, 1);
  page().ChangeObjective(2);
  EXPECT_EQ(rig.kyr.CallCount("ZdrSetPos"), 0);

  // In mode 2 the way of the turn decides, not only the target: holes 5 and 2 can both be used
  // dry, but hole 3 lies between them.
  rig.setupData.immDryMode = 2;
  rig.kyr.On("TurGetPos").Returns(5);
  rig.kyr.On("ZdrGetPos").Returns(60000);
  rig.Clear();
  page().ChangeObjective(2);  // 5 -> 4, 3 (immersion), 2
  // 60000 - 40000 = 20000. There is no second move after the turn, unlike in immersion mode.
  EXPECT_EQ(rig.Calls({"ZdrSetPos", "TurSetPos"}), (Lines{"ZdrSetPos 20000 2", "TurSetPos 2"}))
      << "lowered and left lowered";
}

TEST_F(NosepieceTest, FailedRestoreOfTheAcknowledgeModeKeepsTheCurrentHole) {
  SetUpHoles();
  rig.kyr.On("TurGetPos").Returns(1);
  Start(102, 1);
  rig.setupData.currentHole = 1;
  // The first answer serves the switch before the turn, the second the restore after it, so only
  // the restore fails.
  rig.kyr.On("KyrSetStandAckMode").Then(Result(1)).Then(Failure(10, 1, 500));
  page().ChangeObjective(2);
  // The turn itself succeeded, so the magnification is already that of hole 2, but the current
  // hole is not taken over when the restore fails.
  EXPECT_EQ(rig.setupData.currentHole, 1);
  EXPECT_DOUBLE_EQ(rig.setupData.currentMagnification, 40.0);
  EXPECT_EQ(rig.Reports(), 1);
}

TEST_F(NosepieceTest, FailedTurnIsReportedExceptOnStandNinetyOne) {
  SetUpHoles();
  // Each stand gets a fresh rig and sheet, so the reports of one are not counted for the other.
  for (int stand : {102, 91}) {
    MotionRig r;
    r.setupData.objectives = std::vector<ObjectiveRecord>(5);
    r.kyr.On("TurGetUpperLimit").Returns(5);
    r.kyr.On("TurSetPos").Default(Failure(3, 2, 803));
    r.session.standType = stand;
    CTURsheet s;
    s.SetLinks(r.Links());
    s.InitSheet();
    s.Create();
    s.controlPage().ChangeObjective(2);
    EXPECT_EQ(r.Reports(), stand == 91 ? 0 : 1) << stand;
  }
}

TEST_F(NosepieceTest, ManualNosepieceOnlyAsksForTheObjective) {
  SetUpHoles();
  rig.kyr.On("TurGetPos").Returns(1);
  Start(112, 1);
  EXPECT_FALSE(page().view().IsEnabled(turids::kObjectiveTabs));
  // Called directly because the tabs are disabled. The request opens the prompt for hole 3 and
  // sends no turn.
  page().ChangeObjective(3);
  EXPECT_EQ(rig.kyr.CallCount("TurSetPos"), 0);
  ASSERT_NE(page().prompt(), nullptr);
  EXPECT_TRUE(page().prompt()->window().IsVisible());
  EXPECT_EQ(page().prompt()->requested(), 3);
  // Hiding from the page also stops the polling, so the prompt cannot come back by itself. The
  // prompt object stays.
  page().HideChangeObjectivePrompt();
  EXPECT_FALSE(page().prompt()->window().IsVisible());
  EXPECT_FALSE(page().prompt()->timerRunning());
}

TEST_F(NosepieceTest, MagnificationButtonsPickTheNeighbouringClass) {
  SetUpHoles();
  rig.setupData.objectives[3].mag = 12;  // a second 40x in hole 4 (dry)
  rig.kyr.On("TurGetPos").Returns(1);
  Start(102, 1);
  ASSERT_EQ(TabHoles(), (std::vector<int>{1, 2, 4, 5}));
  // The start is the selected tab, not the reported position, which stays 1 throughout. The tabs
  // carry the codes 7, 12, 12 and 9, and the nearest code above 7 is 9, in hole 5 on the tab with
  // index 3.
  page().OnHigherMagnification();  // from 10x: 20x in hole 5
  EXPECT_EQ(rig.Calls({"TurSetPos"}), (Lines{"TurSetPos 5"}));
  EXPECT_EQ(page().view().CurSel(turids::kObjectiveTabs), 3);
  rig.Clear();
  page().OnHigherMagnification();  // two 40x: the last tab wins
  EXPECT_EQ(rig.Calls({"TurSetPos"}), (Lines{"TurSetPos 4"}));
  rig.Clear();
  // The 63x in hole 3 has no tab in dry mode, so 40x is the highest that can be reached.
  page().OnHigherMagnification();  // nothing higher
  // Setting the selection from code turns nothing; it only gives the next button a new start at
  // 10x.
  page().view().SetCurSel(turids::kObjectiveTabs, 0);
  page().OnLowerMagnification();  // nothing lower
  EXPECT_TRUE(rig.Calls({"TurSetPos"}).empty());
}

TEST_F(NosepieceTest, LowerOnAnEmptyHoleActsAsHigher) {
  SetUpHoles();
  rig.kyr.On("TurGetPos").Returns(4);
  Start(3, 1);
  ASSERT_EQ(page().view().CurSel(turids::kObjectiveTabs), 3);
  // The empty hole has code 0 and nothing lies below it. The nearest code above is 7, the 10x in
  // hole 1.
  page().OnLowerMagnification();
  EXPECT_EQ(rig.Calls({"TurSetPos"}), (Lines{"TurSetPos 1"}));
}

TEST_F(NosepieceTest, LastObjectiveReturnsOnlyBetweenCompatibleImmersionModes) {
  SetUpHoles();
  rig.kyr.On("TurGetPos").Returns(1);
  Start(102, 1);
  page().ChangeObjective(3);  // last objective 1
  const auto dimOf = [](const FakeCall& call) {
    // Indexed by the hole number from 1 to 5; the entry at 0 is only a filler.
    const int dims[] = {0, 1, 1, 0, 1, 2};
    return Result(1).Out("value", dims[call.IntArg("position")]);
  };
  rig.kyr.On("TurGetLensPosData").Handle(dimOf);
  rig.kyr.On("TurGetPos").Returns(3);
  rig.Clear();
  page().OnLastObjective();  // immersion (3) back to dry (1): refused
  EXPECT_EQ(rig.kyr.CallCount("TurSetPos"), 0);

  // The position is put back to 1 before the change, so that hole 1 is the one left and becomes
  // the last objective.
  rig.kyr.On("TurGetPos").Returns(1);
  page().ChangeObjective(5);  // last objective 1
  rig.kyr.On("TurGetPos").Returns(5);
  rig.Clear();
  page().OnLastObjective();  // from a combination objective: allowed
  EXPECT_EQ(rig.Calls({"TurSetPos"}), (Lines{"TurSetPos 1"}));
}

TEST_F(NosepieceTest, DryImmersionSwitchOnMotorisedStandsLowersToTheSafePositionAndBack) {
  SetUpHoles();
  // Answers from the same records the page uses, so microscope and setup data agree. Positions
  // count from 1, the records from 0.
  rig.kyr.On("TurGetLensPosData").Handle([this](const FakeCall& call) {
    const ObjectiveRecord& r = rig.setupData.objectives[static_cast<std::size_t>(call.IntArg("position") - 1)];
    return Result(2).Out("value", call.Arg("key") == "Mag" ? r.mag : r.dim);
  });
  rig.kyr.On("TurGetPos").Returns(1);
  Start(102, 1);
  ASSERT_TRUE(page().view().IsEnabled(turids::kImmDryTabs)) << "immersion objectives exist";
  rig.kyr.On("ZdrGetPos").Returns(5000);
  page().view().UserSelect(turids::kImmDryTabs, 0);
  EXPECT_EQ(rig.setupData.immDryMode, 0);
  EXPECT_EQ(page().view().Text(turids::kModeText), "Immersion objectives and");
  EXPECT_EQ(TabHoles(), (std::vector<int>{3, 5}));
  // The focus stays down after the switch, and this flag remembers it until the next change of
  // objective raises the focus and clears it.
  EXPECT_EQ(page().focusLowered(), 1);
  EXPECT_EQ(rig.kyr.CallCount("TurSetImmDryMode"), 1);
  // Either an absolute move or an offset counts as lowering here.
  EXPECT_GE(rig.kyr.CallCount("ZdrSetPos") + rig.kyr.CallCount("ZdrSetOffs"), 1) << "lowered";
  rig.Clear();
  page().ChangeObjective(3);
  EXPECT_EQ(rig.Calls({"ZdrSetPos"}), (Lines{"ZdrSetPos 0 1"})) << "back to the zero position";
  EXPECT_EQ(page().focusLowered(), 0);
}

TEST_F(NosepieceTest, IcPrismLineComparesTheObjectivesPrismWithTheTurrets) {
  SetUpHoles();
  rig.session.icTurret = FakeKyrApi::Handle<IctHandle>(9);
  rig.setupData.icPrismCodes = {1, 2, 4, 0};  // H, A, C, --
  rig.setupData.objectives[0].icPrism = 2;    // A
  rig.kyr.On("TurGetPos").Returns(1);
  rig.kyr.On("IctGetPos").Returns(2);
  Start(6, 1);
  qzui::ControlView& v = page().view();
  EXPECT_EQ(v.Text(turids::kIcObjective), "A");
  EXPECT_EQ(v.Text(turids::kIcTurret), "A");
  EXPECT_FALSE(v.IsVisible(turids::kIcWarning));
  struct Case {
    int position;
    const char* turret;
    bool warning;
  };
  // The objective in hole 1 has prism A. Position 3 holds C, which does not match, and position 4
  // holds none, so both warn. Position 1 holds H, which gives no warning although it differs from
  // A. Position 7 lies beyond the four known codes and shows an empty text with the warning.
  for (const Case& c : {Case{3, "C", true}, Case{1, "H", false}, Case{4, "--", true}, Case{7, "", true}}) {
    page().ShowIcPrismLine(1, c.position);
    EXPECT_EQ(v.Text(turids::kIcTurret), c.turret) << c.position;
    EXPECT_EQ(v.IsVisible(turids::kIcWarning), c.warning) << c.position;
  }
  // Position 0 is not a place on the turret, so the line shows a question mark and no prism.
  rig.kyr.On("IctGetPos").Returns(0);
  page().ShowIcPrismForObjective();
  EXPECT_EQ(v.Text(turids::kIcTurret), "?");
}

TEST_F(NosepieceTest, NosepieceReportedByTheTimerMovesTheTabAndTheLastObjective) {
  SetUpHoles();
  rig.kyr.On("TurGetPos").Returns(1);
  Start(102, 1);
  rig.setupData.currentHole = 1;
  rig.kyr.On("TurGetPos").Returns(2);
  // The hole stored so far, 1, becomes the last objective before the new position is taken over.
  // The second call below finds no change; without that check hole 2 would become its own last
  // objective.
  page().OnNosepieceChanged();
  EXPECT_EQ(rig.setupData.currentHole, 2);
  EXPECT_EQ(page().lastObjective(), 1);
  EXPECT_EQ(page().view().CurSel(turids::kObjectiveTabs), 1);
  EXPECT_EQ(page().view().Text(turids::kDescription), "Objective 2");
  page().OnNosepieceChanged();  // the same position again: the last objective stays
  EXPECT_EQ(page().lastObjective(), 1);
}

TEST_F(NosepieceTest, IcTurretPageMarksThePositionAndWritesOnlyAfterAChange) {
  rig.session.icTurret = FakeKyrApi::Handle<IctHandle>(9);
  rig.setupData.FillChoiceLists();
  // The code is also the index in the choice list of its row. Rows start at control 1260 and
  // markers at 1265, so turret position 3 is marked in 1267.
  rig.setupData.icPrismCodes = {1, 2, 9, 0, 3};  // H, A, out of the list, --, B not read
  rig.setupData.icPrismsRead = {true, true, true, true, false};
  rig.kyr.On("IctGetPos").Returns(3);
  Start(6, 1);
  ASSERT_GE(sheet.sheet().GetPageIndex(&sheet.icPrismPage()), 0);
  sheet.sheet().SetActivePage(&sheet.icPrismPage());
  qzui::ControlView& v = sheet.icPrismPage().view();
  EXPECT_EQ(v.CurSel(1260), 1);
  EXPECT_EQ(v.CurSel(1261), 2);
  EXPECT_EQ(v.CurSel(1262), -1) << "an index outside the list is no prism of the list";
  EXPECT_EQ(v.CurSel(1263), 0);
  EXPECT_EQ(v.Text(1267), "<-  Selected position");
  EXPECT_EQ(v.Text(1265), " ");
  // Leaving the page is the moment at which changes are written.
  sheet.sheet().SetActivePage(0);
  EXPECT_EQ(rig.kyr.CallCount("IctSetPosData"), 0) << "only looked at";

  sheet.sheet().SetActivePage(&sheet.icPrismPage());
  v.UserSelect(1261, 4);  // A -> C
  rig.Clear();
  sheet.sheet().SetActivePage(0);
  // The last two numbers are the turret position, counted from 1, and the new prism code: row 1261
  // is position 2, and 4 is C.
  EXPECT_EQ(rig.Calls({"IctSetPosData"}), (Lines{"IctSetPosData 2 2 4"}))
      << "only the position the user chose a prism for: no other takes a value it was not given";
}

// A position whose code could not be read shows no prism and is not written.
TEST_F(NosepieceTest, IcTurretPageShowsAnUnreadPositionAsNoneAndKeepsIt) {
  rig.session.icTurret = FakeKyrApi::Handle<IctHandle>(9);
  rig.setupData.FillChoiceLists();
  rig.kyr.On("IctGetMaxPos").Returns(3);
  // Position 2 fails and the others answer with code 2, so one load gives both read and unread
  // positions.
  rig.kyr.On("IctGetPosData").Handle([](const FakeCall& call) {
    if (call.IntArg("position") == 2) return Failure(12, 1, 503, "no answer");
    return Result(1).Out("code", 2);
  });
  rig.setupData.LoadIcPrisms();
  rig.kyr.On("IctGetPos").Returns(1);
  Start(6, 1);
  sheet.sheet().SetActivePage(&sheet.icPrismPage());
  qzui::ControlView& v = sheet.icPrismPage().view();
  EXPECT_EQ(v.CurSel(1260), 2);
  EXPECT_EQ(v.CurSel(1261), -1) << "not read";
  v.UserSelect(1262, 3);
  rig.Clear();
  sheet.sheet().SetActivePage(0);
  // Position 3 was chosen by the user and is written. Writing the unread position 2 as well would
  // replace a code on the turret that the program never saw.
  EXPECT_EQ(rig.Calls({"IctSetPosData"}), (Lines{"IctSetPosData 2 3 3"}));
}

// Runs the same test once for each way of leaving the page, with the fixture's rig and sheet.
class IcTurretLeaving : public NosepieceTest, public ::testing::WithParamInterface<LeavingWay> {};

TEST_P(IcTurretLeaving, AChangedPrismIsWrittenHoweverThePageIsLeft) {
  rig.session.icTurret = FakeKyrApi::Handle<IctHandle>(9);
  rig.setupData.FillChoiceLists();
  rig.setupData.icPrismCodes = {1, 2, 9, 0};
  rig.kyr.On("IctGetPos").Returns(3);
  Start(6, 1);
  sheet.sheet().SetActivePage(&sheet.icPrismPage());
  // The sheet has to be visible first, or the last check could not tell a way that closes it from
  // one that does not.
  sheet.Show();
  sheet.icPrismPage().view().UserSelect(1261, 4);  // A -> C
  rig.Clear();
  GetParam().leave(sheet, 0);
  EXPECT_EQ(rig.Calls({"IctSetPosData"}), (Lines{"IctSetPosData 2 2 4"}));
  EXPECT_EQ(sheet.IsVisible(), !GetParam().closes);
}

INSTANTIATE_TEST_SUITE_P(Ways, IcTurretLeaving, ::testing::ValuesIn(kLeavingWays), LeavingWayName);

// An IC turret with two positions shows two rows and writes two positions.
TEST_F(NosepieceTest, IcTurretPageShowsOnlyThePositionsTheTurretHas) {
  rig.session.icTurret = FakeKyrApi::Handle<IctHandle>(9);
  rig.setupData.FillChoiceLists();
  // The number of codes sets the number of rows. The reported position 4 lies outside it on
  // purpose: its marker would be 1268.
  rig.setupData.icPrismCodes = {2, 3};
  rig.kyr.On("IctGetPos").Returns(4);
  Start(6, 1);
  sheet.sheet().SetActivePage(&sheet.icPrismPage());
  qzui::ControlView& v = sheet.icPrismPage().view();
  EXPECT_TRUE(v.IsVisible(1261));
  EXPECT_FALSE(v.IsVisible(1262));
  EXPECT_FALSE(v.IsVisible(1263));
  EXPECT_EQ(v.Text(1268), " ") << "no marker beyond the rows";
  v.UserSelect(1260, 0);
  rig.Clear();
  sheet.sheet().SetActivePage(0);
  EXPECT_EQ(rig.Calls({"IctSetPosData"}), (Lines{"IctSetPosData 2 1 0"}));
  // Writing must not enlarge the list to the number of rows the page has room for.
  EXPECT_EQ(rig.setupData.icPrismCodes.size(), 2u);
}

TEST(ChangeObjectivePrompt, HidesAfterFourMatchingPollsAndComesBackWhenTurnedAway) {
  MotionRig rig;
  TurHandle* turret = FakeKyrApi::Handle<TurHandle>(3);
  CChangeObjectiveDlg prompt(rig.kyr, rig.ui);
  prompt.SetNosepiece(turret);
  rig.kyr.On("TurGetLensPosData").Default(Result(2).Out("value", 12));
  prompt.ShowRequest(3);
  EXPECT_TRUE(prompt.window().IsVisible());
  EXPECT_EQ(prompt.view().Text(2203), "3");
  EXPECT_EQ(rig.recorded.timers.Interval(kChangeObjectiveDialog, 1), 250u);

  // One poll is one queued position and one firing of the timer. A failed assertion in here leaves
  // only the lambda, not the test.
  const auto poll = [&](int position) {
    rig.kyr.On("TurGetPos").Then(Result(position));
    ASSERT_TRUE(rig.recorded.timers.Fire(kChangeObjectiveDialog, 1));
  };
  poll(1);
  EXPECT_EQ(prompt.view().Text(2201), "1");
  EXPECT_EQ(prompt.currentColour(), qzui::Rgb(255, 0, 0));
  EXPECT_EQ(prompt.view().Text(2202), "40x");
  // The colour turns blue as soon as the position matches, but three matches are not enough to
  // hide the window.
  for (int i = 0; i < 3; ++i) poll(3);
  EXPECT_EQ(prompt.currentColour(), qzui::Rgb(0, 0, 255));
  EXPECT_TRUE(prompt.window().IsVisible());
  poll(3);
  EXPECT_FALSE(prompt.window().IsVisible()) << "the fourth matching poll";
  // The timer must go on while the window is hidden, otherwise the next poll could not bring the
  // prompt back.
  EXPECT_TRUE(prompt.timerRunning());
  poll(2);
  EXPECT_TRUE(prompt.window().IsVisible()) << "turned away again";

  // A failed read counts as not matching: the position is emptied and the colour goes back to red,
  // so no old position is left standing.
  rig.kyr.On("TurGetPos").Then(Failure(3, 2, 800));
  rig.recorded.timers.Fire(kChangeObjectiveDialog, 1);
  EXPECT_EQ(prompt.view().Text(2201), "");
  EXPECT_EQ(prompt.currentColour(), qzui::Rgb(255, 0, 0));
  // Unlike hiding after the matching polls, Stop ends the timer as well.
  prompt.Stop();
  EXPECT_FALSE(rig.recorded.timers.IsSet(kChangeObjectiveDialog, 1));
  EXPECT_FALSE(prompt.window().IsVisible());
}

TEST_F(NosepieceTest, CaptionByNosepieceIdentification) {
  rig.session.nosepieceId = 2;
  // Hardware mode 0 adds "Demo Mode" to the caption, and the identification 2 gives the number in
  // it.
  rig.kyr.On("TurGetHardwareMode").Returns(0);
  Start(102, 1);
  EXPECT_EQ(sheet.sheet().Title(), "Nosepiece 2 module - Demo Mode");
}

}  // namespace
