// The learn pages and the lamp memory against the fake logical microscope
// serving a stand's objective data.
#include <gtest/gtest.h>

#include "control/sheets/nosepiece/nosepiece_sheet.h"
#include "control/sheets/testing/motion_test_rig.h"
#include "control/stand_setup_data.h"

namespace {

using namespace pelvoran;
using namespace pelvoran::testing;
using Lines = std::vector<std::string>;

// Sets up a stand with four holes for each test. Start has to run before a page is used; it is not
// part of the construction, so a test can choose the stand and prepare answers beforehand.
// Activate then shows a page and drops the calls this made.
class LearnPagesTest : public ::testing::Test {
 protected:
  // Holes 1 (10x, dry), 2 (40x, dry), 3 (63x, immersion), 4 (empty, DIM 1).
  void Start(int stand, int reportedHoles = 4) {
    rig.session.standType = stand;
    rig.session.standName = stand == 91 ? "PGYV" : stand == 1 ? "KEV" : "KEV2";
    rig.session.transmittedLight = FakeKyrApi::Handle<TrdHandle>(8);
    // Codes, not factors: 7, 12 and 14 go with 10x, 40x and 63x, and 0 is the empty hole. The DIM
    // codes below are 1 for dry and 0 for immersion.
    const int mags[] = {7, 12, 14, 0};
    const int dims[] = {1, 1, 0, 1};
    for (int h = 1; h <= 4; ++h) {
      rig.standData[{h, "Mag"}] = mags[h - 1];
      rig.standData[{h, "DIM"}] = dims[h - 1];
    }
    rig.ServeObjectiveData();
    // The objective data is loaded under a count of 4 in every test. The reported count replaces
    // it only afterwards, so a nosepiece can claim six holes while four records exist.
    rig.kyr.On("TurGetUpperLimit").Returns(4);
    rig.kyr.On("TurGetPos").Returns(1);
    rig.kyr.On("TurGetImmDryMode").Returns(1);
    rig.setupData.FillChoiceLists();
    rig.setupData.LoadObjectiveData();
    rig.kyr.On("TurGetUpperLimit").Returns(reportedHoles);
    sheet.SetLinks(rig.Links());
    sheet.InitSheet();
    sheet.Create();
    // Tests count calls from here on, without those made while the sheet was built.
    rig.Clear();
  }
  // Activates a page answering its box with OK or Cancel.
  void Activate(qzui::PropertyPage& page, bool ok) {
    // Queued before the activation, because the box takes its answer while the page is being
    // shown.
    rig.recorded.messages.answers.push_back(ok ? qzui::MessageResult::Ok : qzui::MessageResult::Cancel);
    sheet.sheet().SetActivePage(&page);
    rig.Clear();
  }

  // Declared before the sheet so that it is destroyed after it: the sheet is linked to the rig's
  // objects.
  MotionRig rig;
  CTURsheet sheet;
};

TEST_F(LearnPagesTest, ParfocalityOrderAndSkippingEmptyHoles) {
  Start(6);
  CTURparf& parf = sheet.parfocalityPage();
  Activate(parf, false);  // stand 6 shows no box: the current objective
  // The order holds hole numbers counted from 0: the dry holes by falling magnification code (12,
  // 7, 0), then the immersion objective. Read as holes this is 2, 1, 4, 3.
  EXPECT_EQ(rig.setupData.parfocalityLearnOrder, (std::vector<std::int16_t>{1, 0, 3, 2}));
  EXPECT_EQ(parf.ShownHole(), 0) << "hole 1, the current objective";
  EXPECT_TRUE(rig.recorded.messages.shown.empty());
  // From hole 1, the second of the order, the next entry is the empty hole 4. It is passed over
  // and hole 3, the last entry, is shown, which is why Next is disabled. Back passes over hole 4
  // in the same way.
  parf.OnNext();
  EXPECT_EQ(parf.ShownHole(), 2) << "hole 4 is empty and skipped";
  EXPECT_EQ(parf.view().Text(learnids::kHole), "3");
  EXPECT_EQ(parf.view().Text(learnids::kMode), "Immersion");
  EXPECT_FALSE(parf.view().IsEnabled(learnids::kNext));
  parf.OnBack();
  EXPECT_EQ(parf.ShownHole(), 0);
}

// Showing a page moves the focus drive only after a box has said so, and a
// page shown with the current objective does not turn the nosepiece onto it.
TEST(LearnPagesFocusMoves, ShowingAPageMovesOnlyAfterSayingSo) {
  // The values index the pages array below, so the two must keep the same order.
  enum Page { Objectives, Parfocality, Home, Koehler };
  struct Case {
    const char* what;
    int stand;
    Page page;
    qzui::MessageResult answer;
    int focusMoves;  // ZdrSetPos calls
    int turns;       // TurSetPos calls
  };
  // Each case expects at most one focus move and no turn: the nosepiece already stands at a filled
  // hole, which the cancelled pages simply keep.
  const Case cases[] = {
      {"objectives on stand 91: lowered after the notice", 91, Objectives, qzui::MessageResult::Ok, 1, 0},
      {"parfocality cancelled: stays on the current objective", 102, Parfocality, qzui::MessageResult::Cancel, 0, 0},
      {"home position confirmed: to the zero position", 91, Home, qzui::MessageResult::Ok, 1, 0},
      {"home position cancelled: the focus stays", 91, Home, qzui::MessageResult::Cancel, 0, 0},
      {"Koehler cancelled: stays on the current objective", 102, Koehler, qzui::MessageResult::Cancel, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MotionRig rig;
    rig.session.standType = c.stand;
    rig.session.standName = c.stand == 91 ? "PGYV" : "KEV2";
    rig.session.transmittedLight = FakeKyrApi::Handle<TrdHandle>(8);
    for (int h = 1; h <= 3; ++h) {
      // Codes 7, 9 and 11 for three dry objectives, so no hole is empty and no change to immersion
      // mixes further moves into the counts.
      rig.standData[{h, "Mag"}] = 5 + 2 * h;
      rig.standData[{h, "DIM"}] = 1;
    }
    rig.ServeObjectiveData();
    rig.kyr.On("TurGetUpperLimit").Returns(3);
    rig.kyr.On("TurGetPos").Returns(2);
    rig.kyr.On("TurGetImmDryMode").Returns(1);
    rig.setupData.FillChoiceLists();
    rig.setupData.LoadObjectiveData();
    CTURsheet sheet;
    sheet.SetLinks(rig.Links());
    sheet.InitSheet();
    sheet.Create();
    rig.Clear();
    std::vector<int> movesBeforeBox;
    // Notes, each time a box appears, how many focus moves have been made by then. The first entry
    // must be 0: the user is told before anything moves.
    rig.recorded.messages.onShow = [&](const qzui::MessageRequest&) {
      movesBeforeBox.push_back(rig.kyr.CallCount("ZdrSetPos"));
    };
    // Set as the default and not queued, so that every box of the case gets the same answer,
    // however many appear.
    rig.recorded.messages.defaultAnswer = c.answer;
    qzui::PropertyPage* pages[] = {&sheet.setupPage(), &sheet.parfocalityPage(), &sheet.homePage(),
                                   &sheet.koehlerPage()};
    sheet.sheet().SetActivePage(pages[c.page]);
    EXPECT_EQ(rig.kyr.CallCount("ZdrSetPos"), c.focusMoves);
    EXPECT_EQ(rig.kyr.CallCount("TurSetPos"), c.turns);
    // An assertion and not an expectation, because front() on an empty vector is undefined.
    ASSERT_FALSE(movesBeforeBox.empty()) << "a box before anything moves";
    EXPECT_EQ(movesBeforeBox.front(), 0);
  }
}

// After the reference is learned the page says so: the red reference hint
// goes and the button reads Learn beside "Successfully changed".
TEST_F(LearnPagesTest, TheReferenceHintGoesOnceTheReferenceIsSet) {
  Start(102);
  CTURparf& parf = sheet.parfocalityPage();
  Activate(parf, true);
  // These two checks fix the starting state; without them the test would also pass on a page that
  // had no hint to begin with.
  ASSERT_TRUE(parf.view().IsVisible(learnids::kReferenceText));
  ASSERT_EQ(parf.view().Text(learnids::kLearn), "Set Reference");
  parf.OnLearn();
  EXPECT_TRUE(parf.view().IsVisible(learnids::kSuccessText));
  EXPECT_FALSE(parf.view().IsVisible(learnids::kReferenceText));
  EXPECT_EQ(parf.view().Text(learnids::kLearn), "Learn");
  // rfind with start position 0 can match at the very beginning only, so this tests for a prefix.
  EXPECT_EQ(parf.view().Text(learnids::kInstruction).rfind("Please adjust the focus position", 0), 0u);
}

// The nosepiece reports more holes than the learn order holds: stepping
// stays inside the order.
TEST_F(LearnPagesTest, SteppingIsBoundedByTheLearnOrder) {
  Start(102, 6);
  CTURkoehler& koehler = sheet.koehlerPage();
  Activate(koehler, true);
  EXPECT_EQ(koehler.holeCount(), 6);
  // Six holes are reported, but the order is built from four records. Stepping by the reported
  // count would index past its end.
  ASSERT_EQ(rig.setupData.koehlerLearnOrder.size(), 4u);
  // Eight steps are twice the length of the order; the index has to stop at 3, the last valid one.
  for (int i = 0; i < 8; ++i) koehler.OnNext();
  EXPECT_EQ(koehler.learnIndex(), 3);
  EXPECT_FALSE(koehler.view().IsEnabled(learnids::kNext));
  EXPECT_EQ(koehler.ShownHole(), rig.setupData.koehlerLearnOrder[3]);
}

TEST_F(LearnPagesTest, FirstLearnOnAMotorisedStandSetsTheReferenceForAll) {
  Start(102);
  // Set after the loading, so that the stand's value differs from the record. The shift is taken
  // from what the stand holds: 5000 - 4000 = 1000.
  rig.standData[{2, "Parf"}] = 4000;  // the stand's stored value for hole 2
  // The two other holes cover both rules: a record with a value is shifted (3000 + 1000 = 4000),
  // and a record of 0 is first given the reference and then overwritten by the shift (0 + 1000).
  rig.setupData.objectives[0].parf = 3000;
  rig.setupData.objectives[2].parf = 0;
  CTURparf& parf = sheet.parfocalityPage();
  Activate(parf, true);  // OK: the first objective of the order, hole 2 (40x)
  ASSERT_EQ(parf.ShownHole(), 1);
  EXPECT_EQ(parf.view().Text(learnids::kLearn), "Set Reference");
  EXPECT_TRUE(parf.view().IsVisible(learnids::kReferenceText));
  // The new position is scripted after the activation, so that it is what the click on Learn
  // reads.
  rig.kyr.On("ZdrGetPos").Returns(5000);
  parf.view().UserClick(learnids::kLearn);
  EXPECT_EQ((rig.standData[{2, "Parf"}]), 5000);
  EXPECT_EQ((rig.standData[{1, "Parf"}]), 4000) << "record 3000 shifted by 1000";
  EXPECT_EQ((rig.standData[{3, "Parf"}]), 1000) << "first 5000 (no value), then 0 + 1000";
  EXPECT_EQ(rig.Calls({"ZdrSetUpperThreshold"}), (Lines{"ZdrSetUpperThreshold 5000"}));
  EXPECT_TRUE(parf.referenceSet());
  EXPECT_TRUE(parf.view().IsVisible(learnids::kSuccessText));
  EXPECT_EQ(parf.LabelColour(learnids::kSuccessText), qzui::Rgb(0, 127, 0));
  // Learning reads the position in control units. Whatever it does in between, the last selection
  // must be microns, or later moves would be taken in the wrong unit.
  const Lines units = rig.Calls({"ZdrSelectUnits"});
  ASSERT_FALSE(units.empty());
  EXPECT_EQ(units.back(), "ZdrSelectUnits Microns");

  // A second Learn stores that objective only.
  parf.OnNext();
  // Without this, the writes to all holes from the first Learn would fail the loop below.
  rig.Clear();
  rig.kyr.On("ZdrGetPos").Returns(7000);
  parf.view().UserClick(learnids::kLearn);
  // Learning stores the whole record, so only the Parf writes are examined: they may go to hole 1
  // alone. Its value becomes the position read, 7000, with no shift, and hole 3 stays at 1000.
  for (const FakeCall& call : rig.kyr.CallsTo("TurSetLensPosData")) {
    if (call.Arg("key") == "Parf") {
      EXPECT_EQ(call.IntArg("position"), 1);
    }
  }
  EXPECT_EQ((rig.standData[{1, "Parf"}]), 7000);
  EXPECT_EQ((rig.standData[{3, "Parf"}]), 1000);
}

TEST_F(LearnPagesTest, HomePositionStoresTheDistanceBelowTheUpperThreshold) {
  Start(91);
  CTURhome& home = sheet.homePage();
  // Makes sure that the sheet of this stand contains the home page at all before it is activated.
  ASSERT_GE(sheet.sheet().GetPageIndex(&home), 0);
  Activate(home, true);
  rig.kyr.On("ZdrGetUpperThreshold").Returns(10000);
  // 10000 - 7000 gives the stored 3000. The second position, 12000, lies above the threshold; the
  // difference of -2000 is not stored but cut off at 0.
  rig.kyr.On("ZdrGetPos").Then(Result(7000));
  home.OnLearn();
  EXPECT_EQ(rig.setupData.objectives[static_cast<std::size_t>(home.ShownHole())].focLow, 3000);
  rig.kyr.On("ZdrGetPos").Then(Result(12000));
  home.OnLearn();
  EXPECT_EQ(rig.setupData.objectives[static_cast<std::size_t>(home.ShownHole())].focLow, 0);
}

// The automatic run's buttons belong to the parfocality page; the home
// page shares its dialog and keeps them hidden, captions and all.
TEST_F(LearnPagesTest, TheHomePageKeepsTheAutomaticRunsButtonsHidden) {
  Start(91);
  CTURhome& home = sheet.homePage();
  Activate(home, true);
  for (qzui::ControlId id : {learnids::kStart, learnids::kStop}) {
    // Both halves matter: the buttons exist with their captions, and they are hidden rather than
    // removed.
    EXPECT_FALSE(home.view().IsVisible(id)) << id;
    EXPECT_FALSE(home.view().Text(id).empty()) << id;
  }
}

// Each learn notice names the order its sequence runs in: the parfocality
// order from higher to lower magnification, the Koehler order from lower to
// higher (10x before 40x here).
TEST_F(LearnPagesTest, TheLearnNoticesNameTheOrderOfTheirSequence) {
  Start(1);
  rig.recorded.messages.answers.push_back(qzui::MessageResult::Ok);
  sheet.sheet().SetActivePage(&sheet.koehlerPage());
  ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
  EXPECT_NE(rig.recorded.messages.shown[0].text.find("(From lower to higher magnification)"), std::string::npos)
      << rig.recorded.messages.shown[0].text;
  // Counted from 0, by code: hole 4 (0), hole 1 (7), hole 2 (12), hole 3 (14). The empty hole
  // leads the order but is passed over, so the page opens on hole 1.
  EXPECT_EQ(rig.setupData.koehlerLearnOrder, (std::vector<std::int16_t>{3, 0, 1, 2})) << "rising magnification";
  EXPECT_EQ(sheet.koehlerPage().ShownHole(), 0) << "the first objective: 10x";
  // Goes back to the first page and forgets the boxes shown so far, so that the count of one below
  // belongs to the parfocality page alone.
  sheet.sheet().SetActivePage(0);
  rig.recorded.messages.shown.clear();
  rig.recorded.messages.answers.push_back(qzui::MessageResult::Ok);
  sheet.sheet().SetActivePage(&sheet.parfocalityPage());
  ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
  EXPECT_NE(rig.recorded.messages.shown[0].text.find("(From higher to lower magnification)"), std::string::npos);
}

TEST_F(LearnPagesTest, KoehlerLearnsTheDiaphragmsAndSetsThemInDemoMode) {
  // Hardware mode 0 is the demo mode, in which the page itself moves the diaphragms to the
  // recorded values.
  rig.kyr.On("TrdGetHardwareMode").Returns(0);
  Start(102);
  rig.setupData.objectives[1].conTop = 0;
  rig.setupData.objectives[1].apertDia = 30;
  CTURkoehler& koehler = sheet.koehlerPage();
  rig.recorded.messages.answers.push_back(qzui::MessageResult::Cancel);  // the current objective
  // Replaces the position 1 set by Start. With Cancel the page stays on hole 2, whose record was
  // filled above.
  rig.kyr.On("TurGetPos").Returns(2);
  sheet.sheet().SetActivePage(&koehler);
  EXPECT_EQ(koehler.ShownHole(), 1);
  EXPECT_EQ(rig.Calls({"TrdSetApertureDiaPos", "TrdSetTopLensPos"}),
            (Lines{"TrdSetApertureDiaPos 30", "TrdSetTopLensPos 2"}));
  // The top lens is translated in both directions: a conTop of 0 was sent as position 2, and
  // position 2 read here comes back as 0.
  rig.kyr.On("TrdGetTopLensPos").Returns(2);
  rig.kyr.On("TrdGetApertureDiaPos").Returns(44);
  rig.kyr.On("TrdGetFieldDiaPos").Returns(55);
  koehler.view().UserClick(learnids::kKoehlerLearn);
  const ObjectiveRecord& r = rig.setupData.objectives[1];
  EXPECT_EQ(r.conTop, 0);
  EXPECT_EQ(r.apertDia, 44);
  EXPECT_EQ(r.fieldDia, 55);
  EXPECT_EQ((rig.standData[{2, "ApertDia"}]), 44);
  EXPECT_TRUE(koehler.view().IsVisible(learnids::kKoehlerText));
}

TEST_F(LearnPagesTest, AutomaticRunStopsAtAnAutofocusFailure) {
  Start(1);
  rig.session.focus = FakeKyrApi::Handle<ZdrHandle>(2);
  CTURparf& parf = sheet.parfocalityPage();
  Activate(parf, true);
  // The first objective is focused; the second fails directly and again after the far search. That
  // gives one call of af_FarCombFocus and an error box as the last one shown.
  rig.kyr.On("af_ShortRangeFocus").Then(Result(1)).Then(Result(0)).Then(Result(0));
  rig.kyr.On("ZdrGetPos").Returns(3000);
  parf.OnStart();
  ASSERT_EQ(rig.recorded.messages.shown.size(), 2u);
  EXPECT_EQ(rig.recorded.messages.shown[1].caption, "Error ");
  EXPECT_EQ(rig.kyr.CallCount("af_FarCombFocus"), 1);
  EXPECT_EQ(rig.recorded.beeper.beeps.size(), 2u);
  // After the failure the page is back at the first objective of its order, and the buttons allow
  // a new start.
  EXPECT_EQ(parf.learnIndex(), 0);
  EXPECT_TRUE(parf.view().IsEnabled(learnids::kStart));
  EXPECT_FALSE(parf.view().IsEnabled(learnids::kStop));
}

TEST(TurretLightMemory, RestoresOnlyIntoTheSameNosepiece) {
  MotionRig rig;
  TurHandle* turret = FakeKyrApi::Handle<TurHandle>(3);
  rig.kyr.On("TurGetLowLimit").Returns(1);
  rig.kyr.On("TurGetUpperLimit").Returns(3);
  rig.kyr.On("TurGetID").Returns(5);
  rig.standData[{1, "LmpSet"}] = 10;
  rig.standData[{2, "LmpSet"}] = 20;
  rig.standData[{3, "LmpSet"}] = 30;
  rig.ServeObjectiveData();
  CTurretLightMemory memory(rig.kyr);
  ASSERT_EQ(memory.Load(turret), 1);
  // One value for each hole from the lower to the upper limit, here 1 to 3.
  EXPECT_EQ(memory.values(), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(MakeTurretDark(rig.kyr, turret), 1);
  EXPECT_EQ((rig.standData[{2, "LmpSet"}]), 0);
  // The memory belongs to the nosepiece it was read from. Under another identification Restore
  // returns 0 and writes nothing, so hole 2 stays dark.
  rig.kyr.On("TurGetID").Returns(6);
  EXPECT_EQ(memory.Restore(turret), 0) << "another nosepiece";
  EXPECT_EQ((rig.standData[{2, "LmpSet"}]), 0);
  rig.kyr.On("TurGetID").Returns(5);
  EXPECT_EQ(memory.Restore(turret), 1);
  EXPECT_EQ((rig.standData[{3, "LmpSet"}]), 30);

  // The first hole is read, the second fails. A partly read memory is not kept: the count returns
  // to 0 and the identification to -1.
  rig.kyr.On("TurGetLensPosData").Then(Result(2).Out("value", 1)).Then(Failure(3, 3, 17));
  EXPECT_EQ(memory.Load(turret), 0);
  EXPECT_EQ(memory.count(), 0);
  EXPECT_EQ(memory.identification(), -1);
  EXPECT_EQ(memory.Restore(turret), 0) << "an empty memory fits no nosepiece with holes";
  EXPECT_EQ(MakeTurretDark(rig.kyr, nullptr), 0);
}

}  // namespace
