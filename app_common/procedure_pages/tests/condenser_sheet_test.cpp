// The condenser sheet with its head, turret and check pages against the
// recording fake: head buttons and the first refresh, the turret lists by
// head, the check page's aperture mapping, moves and stores, its stand
// queries on every show, and closing.
#include "app_common/procedure_pages/tests/procedure_pages_test_kit.h"
#include "app_common/ui/scroll_models.h"

namespace {

using namespace pagetest;
namespace hc = qz::headctl;
namespace cc = qz::checkctl;

// Gives the tests short access to the three pages' control views. They act as the user through the
// views and read the result from the table, the decor and the fake's recorded calls, without any
// Qt widget.
class CondenserPagesTest : public CondenserSheetTest {
 protected:
  qzui::ControlView& head() { return sheet.headPage().view(); }
  qzui::ControlView& turret() { return sheet.turretPage().view(); }
  qzui::ControlView& check() { return sheet.checkPage().view(); }
  qz::CUJO2CondensorPPage3& checkPage() { return sheet.checkPage(); }
  // Reads a list of the turret page; the ids of the other pages do not belong here.
  std::vector<std::string> Items(qzui::ControlId id) {
    std::vector<std::string> items;
    for (int i = 0; i < turret().Count(id); ++i) items.push_back(turret().ItemText(id, i));
    return items;
  }
  // Keeps the calls that move the disc, the polariser or the iris, in the order sent, so that
  // queries in between do not disturb a comparison.
  std::vector<std::string> Moves() {
    return CallsAmong(kyr, {"TrdSetCondDiskPos", "TrdSetPolarizerPos", "TrdSetApertureDiaPos"});
  }
};

TEST_F(CondenserPagesTest, HeadPageShowsTheTablesHeadAfterTheFirstRefresh) {
  sheet.SetupSheet();
  EXPECT_EQ(model.Title(), "UJO2 Condensor Settings");
  // No page is active until Create, which activates the first; the sheet numbers its pages from 1.
  EXPECT_EQ(sheet.activePage(), 0);
  model.Create();
  EXPECT_EQ(sheet.activePage(), 1);
  EXPECT_EQ(model.GetPageCaption(0), "Specify the condensor head");
  EXPECT_EQ(model.GetPageCaption(2), "Check Condensor Set-Up");
  EXPECT_FALSE(head().IsEnabled(hc::kR15));
  EXPECT_FALSE(head().IsEnabled(hc::kR70));
  // The dry button is the preset of the page and says nothing about the table, whose head is still
  // 0.
  EXPECT_EQ(head().Check(hc::kDry), 1) << "before the first refresh";

  Poll();  // a new table: head 0, refresh pending
  // Head 0 matches none of the six buttons, so the refresh clears the preset too.
  for (qzui::ControlId id : {hc::kDry, hc::kOil, hc::kR15, hc::kR23, hc::kR70, hc::kNone})
    EXPECT_EQ(head().Check(id), 0) << id;
  EXPECT_FALSE(table.IsRefreshPending());

  // Top lens 3 is R15. Disabling its button keeps the user from choosing it, but does not keep a
  // head read from the stand from being shown.
  kyr.On("TrdGetTopLensType").Returns(3);
  table.LoadFromMicroscope();
  Poll();
  EXPECT_EQ(head().Check(hc::kR15), 1) << "R15 read from the stand shows, though its button is disabled";
  EXPECT_EQ(sheet.selectedHead(), 3);

  kyr.ClearCalls();
  // A click goes to the sheet and to the table at once; the stand is written on closing, if the
  // user agrees.
  head().UserClick(hc::kR23);
  EXPECT_EQ(sheet.selectedHead(), 4);
  EXPECT_EQ(table.GetCondensorHead(), 4);
  EXPECT_EQ(head().Check(hc::kR15), 0);
  EXPECT_TRUE(kyr.calls().empty()) << "nothing goes to the stand before closing";
  head().UserClick(hc::kR70);
  EXPECT_EQ(table.GetCondensorHead(), 4) << "R70 cannot be pressed";
}

// Heads 1, 2, 4 and 5 offer 16 names for holes 2 to 4 and 8 names for holes 5 and 6. Hole 1 has no
// choices, and neither do the other heads tried, 7 being beyond the last head.
TEST(CondenserTurretChoices, ByHeadAndHole) {
  const std::vector<std::string> wide{"PH1", "PH2", "PH3", "DFS", "K3", "K4", "K5",  "K6",
                                      "K7",  "K8",  "K10", "K11", "P1", "P2", "P3", "-E-"};
  const std::vector<std::string> narrow{"PH0", "PH1", "PH2", "PH3", "P1", "P2", "P3", "-E-"};
  for (int head : {1, 2, 4, 5}) {
    for (int hole : {2, 3, 4}) EXPECT_EQ(qz::TurretChoices(head, hole), wide);
    for (int hole : {5, 6}) EXPECT_EQ(qz::TurretChoices(head, hole), narrow);
    EXPECT_TRUE(qz::TurretChoices(head, 1).empty());
  }
  for (int head : {0, 3, 6, 7})
    for (int hole = 1; hole <= 6; ++hole) EXPECT_TRUE(qz::TurretChoices(head, hole).empty());
}

TEST_F(CondenserPagesTest, TurretPageListsByHeadAndStoresTheChoice) {
  Build();
  table.SetCondensorHead(1);
  table.SetDescription(1, 3, "PH2");
  table.SetNumber(1, 3, 1);
  // Hole 5 lists 8 names, with positions 0 to 7, so 12 points at nothing.
  table.SetNumber(1, 5, 12);  // beyond the hole-5 list
  ASSERT_TRUE(model.SetActivePage(1));
  EXPECT_EQ(sheet.activePage(), 2);
  EXPECT_EQ(turret().Text(qz::turretctl::kHeadLabel), "R1 (Dry)");
  EXPECT_EQ(Items(qz::TurretCombo(2)).size(), 16u);
  EXPECT_EQ(turret().Text(qz::TurretLabel(1)), "BF");
  EXPECT_EQ(sheet.turretPage().decor().TextColor(qz::TurretLabel(1)), qz::kBrightfieldHoleText);
  EXPECT_EQ(turret().Text(qz::TurretLabel(3)), "PH2");
  EXPECT_EQ(turret().CurSel(qz::TurretCombo(3)), 1);
  EXPECT_EQ(turret().CurSel(qz::TurretCombo(5)), -1) << "a kept position beyond the list selects nothing";

  // Positions count from 0, so 4 is "K3" after PH1, PH2, PH3 and DFS. The name, the position and
  // the label must all follow the choice.
  turret().UserSelect(qz::TurretCombo(2), 4);
  EXPECT_EQ(table.GetDescription(1, 2), "K3");
  EXPECT_EQ(table.GetNumber(1, 2), 4);
  EXPECT_EQ(turret().Text(qz::TurretLabel(2)), "K3");
  turret().UserEdit(qz::TurretCombo(2), "typed");
  EXPECT_EQ(table.GetDescription(1, 2), "K3") << "typed text is not taken over";

  // R15 and none list nothing; the labels show the table's names.
  for (int headIndex : {3, 6}) {
    SCOPED_TRACE(headIndex);
    table.SetCondensorHead(headIndex);
    table.SetDescription(headIndex, 4, "K7");
    // Leaving and returning runs the page's activation again, which fills the lists for the new
    // head.
    model.SetActivePage(0);
    model.SetActivePage(1);
    for (int hole = 2; hole <= 6; ++hole) EXPECT_EQ(turret().Count(qz::TurretCombo(hole)), 0);
    EXPECT_EQ(turret().Text(qz::TurretLabel(4)), "K7");
    EXPECT_EQ(turret().Text(qz::TurretLabel(1)), "BF");
  }
  EXPECT_EQ(turret().Text(qz::turretctl::kHeadLabel), "None");

  // Head 0 leaves the head label and the lists as they were.
  table.SetCondensorHead(1);
  // Shows head 1 first, so that its label and lists are there to be kept when head 0 follows.
  model.SetActivePage(0);
  model.SetActivePage(1);
  table.SetCondensorHead(0);
  model.SetActivePage(0);
  model.SetActivePage(1);
  EXPECT_EQ(turret().Text(qz::turretctl::kHeadLabel), "R1 (Dry)");
  // The head's eight, and the table's name of hole 6 ("BF"), which they lack.
  EXPECT_EQ(turret().Count(qz::TurretCombo(6)), 9);
  turret().UserClick(qz::turretctl::kHelp);
  EXPECT_EQ(services.help.requests.back(), (std::pair<std::string, std::int32_t>{"PELVORAN.HLP", 5001}));
}

// The stand's own names of the disc holes that the head's list lacks are
// shown, chosen and kept in the hole's list for the page's life; a name is
// shown by its entry whatever position the table kept; a hole without a
// name shows none; a head without choices keeps its lists empty.
TEST_F(CondenserPagesTest, TurretPageShowsAndKeepsTheStandsOwnNames) {
  Build();
  table.SetCondensorHead(1);
  // Names the holes by letter, hole 2 "DISKB" up to hole 6 "DISKF"; holes 3 and 6 are overwritten
  // below.
  for (int hole = 2; hole <= 6; ++hole) table.SetDescription(1, hole, std::string("DISK") + char('A' + hole - 1));
  table.SetDescription(1, 3, "PH2");
  // Position and name disagree: "PH2" stands at position 1 of the list. The page must select by
  // the name.
  table.SetNumber(1, 3, 7);  // "K5": a position kept from another name
  table.SetDescription(1, 6, "-?-");
  ASSERT_TRUE(model.SetActivePage(1));
  // Gives the text of the selected entry, or "(none)" when nothing is selected and the position is
  // -1.
  const auto shown = [&](int hole) {
    const qzui::ControlId combo = qz::TurretCombo(hole);
    return turret().CurSel(combo) >= 0 ? turret().ItemText(combo, turret().CurSel(combo)) : std::string("(none)");
  };
  EXPECT_EQ(shown(2), "DISKB");
  EXPECT_EQ(shown(3), "PH2");
  EXPECT_EQ(shown(4), "DISKD");
  EXPECT_EQ(shown(5), "DISKE");
  EXPECT_EQ(shown(6), "(none)") << "the stand gave no name";
  // The 16 standard names and "DISKB", which is added at the end and so has position 16.
  EXPECT_EQ(Items(qz::TurretCombo(2)).size(), 17u);
  EXPECT_EQ(Items(qz::TurretCombo(2)).back(), "DISKB");
  EXPECT_EQ(Items(qz::TurretCombo(3)).size(), 16u) << "a listed name is not added";
  // The list keeps its 8 names: "-?-" stands for a hole without a name and is not added as a
  // choice.
  EXPECT_EQ(Items(qz::TurretCombo(6)).size(), 8u);
  // The position is still -1, so filling and selecting in the list did not write back to the table
  // as a user's choice would.
  EXPECT_EQ(table.GetNumber(1, 2), -1) << "showing changes nothing";

  // Another choice, and the stand's name again.
  turret().UserSelect(qz::TurretCombo(2), 4);
  EXPECT_EQ(table.GetDescription(1, 2), "K3");
  turret().UserSelect(qz::TurretCombo(2), 16);
  EXPECT_EQ(table.GetDescription(1, 2), "DISKB");
  EXPECT_EQ(table.GetNumber(1, 2), 16);
  // The hole becomes "K3", so the table no longer holds "DISKB"; the page itself has to remember
  // the name for it to be offered again.
  turret().UserSelect(qz::TurretCombo(2), 4);
  // Shown again: the name the hole no longer has is still offered.
  model.SetActivePage(0);
  model.SetActivePage(1);
  EXPECT_EQ(shown(2), "K3");
  EXPECT_EQ(Items(qz::TurretCombo(2)).back(), "DISKB");

  // Head 3 has no choices, and the hole's own name does not make a list for it; the name is seen
  // in the label alone.
  table.SetCondensorHead(3);
  table.SetDescription(3, 2, "DISKB");
  model.SetActivePage(0);
  model.SetActivePage(1);
  for (int hole = 2; hole <= 6; ++hole) EXPECT_EQ(turret().Count(qz::TurretCombo(hole)), 0) << hole;
  EXPECT_EQ(turret().Text(qz::TurretLabel(2)), "DISKB");
}

TEST(CondenserCheckAperture, PercentToPosition) {
  struct Row {
    int percent, upper, position;
  };
  // With an upper limit the result is percent * upper / 100, rounded down: 50 % of 41 is 20.5 and
  // gives 20, and of -41 is -20.5 and gives -21. With a limit of 0 the rows give fixed positions:
  // 23 for 1 to 99 % and 41 from 100 %. Percentages of 0 and below give 0.
  const Row rows[] = {{50, 41, 20},  {75, 41, 30}, {100, 41, 41}, {120, 0, 41}, {0, 41, 0},   {-3, 41, 0},
                      {1, 0, 23},    {50, 0, 23},  {99, 0, 23},   {50, 100, 50}, {50, -41, -21}, {100, 0, 41}};
  for (const Row& r : rows) EXPECT_EQ(qz::AperturePercentToPosition(r.percent, r.upper), r.position)
      << r.percent << " % of " << r.upper;
}

TEST_F(CondenserPagesTest, CheckPageAsksTheStandOnEveryShowing) {
  Build();
  table.SetCondensorHead(1);
  head().UserClick(hc::kDry);
  // Stored for hole 4, the hole the stand is about to report, so the page has an aperture to show.
  table.SetAperturIris(1, 4, 30);
  StandHole(" 4");
  kyr.ClearCalls();
  ASSERT_TRUE(model.SetActivePage(2));
  EXPECT_EQ(ByPassCommands(kyr), (std::vector<std::string>{"82023", "82023"})) << "activation and showing";
  EXPECT_EQ(sheet.activePage(), 3);
  EXPECT_EQ(checkPage().currentHole(), 4);
  EXPECT_EQ(checkPage().holeButtonIndex(), 2);
  EXPECT_EQ(check().Check(qz::HoleButton(4)), 1);
  EXPECT_EQ(checkPage().decor().Picture(cc::kDiscPicture), 418);
  // The slider runs against the percentage: position = 100 - percent, so 30 % stands at 70.
  EXPECT_EQ(check().Pos(cc::kSlider), 70);
  EXPECT_EQ(check().Text(cc::kPercent), "30 %");
  EXPECT_EQ(checkPage().decor().TextColor(qz::HoleLabel(4)), qz::kCurrentHoleText);
  EXPECT_EQ(checkPage().decor().TextColor(qz::HoleLabel(2)), qz::kHoleText);
  EXPECT_EQ(check().Text(cc::kHeadLabel), "R1 (Dry) selected");

  // A stand answer of 0 shows the plain disc and leaves slider and colours.
  StandHole(" 0");
  model.SetActivePage(1);
  model.SetActivePage(2);
  EXPECT_EQ(checkPage().currentHole(), 0);
  EXPECT_EQ(checkPage().decor().Picture(cc::kDiscPicture), 417);
  EXPECT_EQ(check().Pos(cc::kSlider), 70);
  EXPECT_EQ(checkPage().decor().TextColor(qz::HoleLabel(4)), qz::kCurrentHoleText);
  // The page must not take 9 as a hole, since the hole is used to pick a button, a picture and a
  // row of the table.
  StandHole(" 9");
  model.SetActivePage(1);
  model.SetActivePage(2);
  EXPECT_EQ(checkPage().currentHole(), 0) << "outside 0..6 counts as 0";

  // Leaving the page: the page shown keeps the active-page number.
  kyr.ClearCalls();
  model.SetActivePage(0);
  EXPECT_EQ(sheet.activePage(), 1);
  // Neither leaving the check page nor showing the head page asks the stand for its hole.
  EXPECT_TRUE(ByPassCommands(kyr).empty());
}

TEST_F(CondenserPagesTest, HoleButtonTurnsTheDiscAndSetsPolariserAndApertureOfTheHole) {
  Build();
  table.SetCondensorHead(2);
  head().UserClick(hc::kOil);
  table.SetAperturIris(2, 4, 50);
  table.SetPolarisator(2, 4, true);
  model.SetActivePage(2);
  kyr.ClearCalls();
  check().UserClick(qz::HoleButton(4));
  // The disc turns first, then the polariser and the iris take the values stored for hole 4 under
  // head 2. The aperture of 50 % becomes 50 * 41 / 100 = 20.5, sent as 20.
  EXPECT_EQ(Moves(), (std::vector<std::string>{"TrdSetCondDiskPos 4", "TrdSetPolarizerPos 1",
                                                "TrdSetApertureDiaPos 20"}));
  EXPECT_EQ(checkPage().decor().Picture(cc::kPolariserPicture), qz::kPolariserInBitmap);
  EXPECT_EQ(check().Check(cc::kPolariserOn), 1);
  EXPECT_EQ(table.GetNumber(2, 4), -1) << "a hole button stores nothing";

  // A hole never adjusted here: 100 %, polariser out, the iris fully open.
  kyr.ClearCalls();
  check().UserClick(qz::HoleButton(5));
  // The defaults are sent as well, so nothing of hole 4's setting stays in the light path: 100 %
  // gives position 41, and the slider stands at 100 - 100 = 0.
  EXPECT_EQ(Moves(), (std::vector<std::string>{"TrdSetCondDiskPos 5", "TrdSetPolarizerPos 0",
                                                "TrdSetApertureDiaPos 41"}));
  EXPECT_EQ(check().Pos(cc::kSlider), 0);
}

TEST_F(CondenserPagesTest, SliderAndPolariserButtonsStoreTheHole) {
  Build();
  table.SetCondensorHead(1);
  head().UserClick(hc::kDry);
  StandHole(" 3");
  model.SetActivePage(2);
  kyr.ClearCalls();
  // Position 30 means 70 %, and 70 * 41 / 100 = 28.7 is sent as 28. Unlike a hole button, the
  // slider writes to the table: the aperture and the hole's number, both for head 1, hole 3.
  check().UserScroll(cc::kSlider, qzui::kSbThumbTrack, 30);
  EXPECT_EQ(check().Text(cc::kPercent), "70 %");
  EXPECT_EQ(table.GetAperturIris(1, 3), 70);
  EXPECT_EQ(table.GetNumber(1, 3), 3);
  EXPECT_EQ(Moves(), (std::vector<std::string>{"TrdSetApertureDiaPos 28"}));

  // The two ends of the slider: position 0 is 100 % and opens the iris to 41, position 100 is 0 %
  // and closes it to 0.
  for (const auto& [pos, sent] : {std::pair{0, "TrdSetApertureDiaPos 41"}, std::pair{100, "TrdSetApertureDiaPos 0"}}) {
    kyr.ClearCalls();
    check().UserScroll(cc::kSlider, qzui::kSbBottom, pos);
    EXPECT_EQ(Moves(), (std::vector<std::string>{sent}));
  }

  kyr.ClearCalls();
  check().UserClick(cc::kPolariserOn);
  EXPECT_TRUE(table.GetPolarisator(1, 3));
  // One click sends the polariser's position twice, and the test holds the page to exactly these
  // two calls.
  EXPECT_EQ(Moves(), (std::vector<std::string>{"TrdSetPolarizerPos 1", "TrdSetPolarizerPos 1"}));
  EXPECT_EQ(checkPage().decor().Picture(cc::kPolariserPicture), qz::kPolariserInBitmap);
  EXPECT_EQ(checkPage().polariserIndex(), 1);
  check().UserClick(cc::kPolariserOff);
  EXPECT_FALSE(table.GetPolarisator(1, 3));
  EXPECT_EQ(check().Check(cc::kPolariserOn), 0);
  EXPECT_EQ(checkPage().decor().Picture(cc::kPolariserPicture), qz::kPolariserOutBitmap);
}

// Head 0 means that no head is known, yet it has a row of its own in the table. The page reads and
// writes that row instead of falling back to head 1, whose name the label still shows.
TEST_F(CondenserPagesTest, HeadZeroShowsAndStoresTheRowOfHeadZero) {
  Build();
  table.SetDescription(0, 2, "K4");
  table.SetAperturIris(0, 2, 20);
  StandHole(" 2");
  model.SetActivePage(2);
  EXPECT_EQ(sheet.selectedHead(), 0);
  EXPECT_EQ(check().Text(cc::kHeadLabel), "R1 (Dry) selected") << "the label keeps its text";
  EXPECT_EQ(check().Text(qz::HoleLabel(2)), "K4");
  EXPECT_EQ(check().Text(qz::HoleLabel(1)), "BF");
  // 20 % stands at 100 - 20 = 80; moving the slider to 10 below stores 90 %.
  EXPECT_EQ(check().Pos(cc::kSlider), 80);
  check().UserScroll(cc::kSlider, qzui::kSbThumbTrack, 10);
  EXPECT_EQ(table.GetAperturIris(0, 2), 90);
}

TEST_F(CondenserPagesTest, OnlyTheActivePageRefreshes) {
  Build();
  Poll();
  model.SetActivePage(1);
  table.SetCondensorHead(5);
  // The poll reaches the turret page alone, so the sheet's selected head stays 0 although the
  // table already has head 5.
  Poll();
  EXPECT_EQ(sheet.selectedHead(), 0) << "the head page is not active";
  EXPECT_EQ(turret().Text(qz::TurretLabel(2)), "-") << "the turret page refreshed from the table";
  table.SetDescription(5, 2, "K8");
  Poll();
  EXPECT_EQ(turret().Text(qz::TurretLabel(2)), "K8");
  model.SetActivePage(0);
  // Once the head page is active again, the next poll catches up with the table; head 5 is R70,
  // shown although its button is disabled.
  Poll();
  EXPECT_EQ(sheet.selectedHead(), 5);
  EXPECT_EQ(head().Check(hc::kR70), 1);
}

TEST_F(CondenserPagesTest, ClosingOffersToSaveThenHides) {
  Build();
  model.Show();
  table.SetCondensorHead(1);
  // The answer is queued before Close, which asks the question and waits for the result. With "No"
  // nothing is written to the stand, but the sheet is hidden all the same.
  services.messages.answers = {qzui::MessageResult::No};
  model.Close();
  ASSERT_EQ(services.messages.shown.size(), 1u);
  EXPECT_EQ(services.messages.shown[0].text, "Would you like to save your condensor settings within the microscope?");
  EXPECT_EQ(kyr.CallCount("TrdSetTopLensType"), 0);
  EXPECT_EQ(kyr.CallCount("TrdSetCondDiskPosFiltername"), 0);
  EXPECT_EQ(host.shownFlag, 0);
  EXPECT_FALSE(model.IsVisible());

  // Shown again, so that the same sheet can be closed a second time with the other answer.
  model.Show();
  services.messages.answers = {qzui::MessageResult::Yes};
  model.Close();
  EXPECT_EQ(kyr.CallCount("TrdSetTopLensType"), 1);
  // "Yes" writes the head once and the names of all six holes, including hole 1, which the user
  // cannot change.
  EXPECT_EQ(kyr.CallCount("TrdSetCondDiskPosFiltername"), 6);
}

// The check page asks for its own help topic, 5002, where the turret page asks for 5001 in the
// same help file.
TEST_F(CondenserPagesTest, CheckPageHelp) {
  Build();
  model.SetActivePage(2);
  check().UserClick(cc::kHelp);
  EXPECT_EQ(services.help.requests.back(), (std::pair<std::string, std::int32_t>{"PELVORAN.HLP", 5002}));
}

}  // namespace
