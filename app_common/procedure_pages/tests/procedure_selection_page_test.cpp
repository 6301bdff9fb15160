// The procedure change-over sheet and its first page against the recording
// fake: creation, the LEDs and the tab of the stand's method, the objective
// change, the return from page 2, the refresh protocol and closing.
#include <fstream>

#include "app_common/procedure_pages/tests/procedure_pages_test_kit.h"

namespace {

using namespace pagetest;
namespace p1 = qz::page1ctl;
using qzui::LED_DISABLED;
using qzui::LED_GREEN;
using qzui::LED_OFF;
using qzui::LED_ON;
using qzui::LED_RED;
using qzui::LED_YELLOW;

// Tests set the method the fake stand reports, fire page 1's timer and compare what the page
// shows. An LED is read as one colour and state pair, so a single comparison covers both.
class ProcedureSelectionTest : public ProcedureSheetTest {
 protected:
  // The stand's current method as a TLContMeth mask.
  void StandMethod(int mask) { kyr().On("KyrGetCurrentTLMethod").Default(Result(1).Out("method", mask)); }
  std::pair<int, int> Led(int method) {
    const qzui::LedSetting led = page1().decor().Led(qz::MethodLed(method));
    return {led.colour, led.state};
  }
};

TEST_F(ProcedureSelectionTest, CreationBuildsThePageAndSwitchesTheStandToBrightfield) {
  Hardware();
  // The fixture puts the nosepiece at hole 3, the one with the empty name, so the selected entry
  // is also the unnamed one.
  setup.objectives = {"5x", "10x", "", "40x", "63x", "100x"};
  ReadNames();
  { std::ofstream(dir.Path("UJO2LogFile.txt")) << "old trace"; }
  // Drops the calls made while reading names, so the command checks below see only what building
  // the sheet sends.
  kyr().ClearCalls();
  Build();

  EXPECT_EQ(model.Title(), "UJO2 Procedure Change Over");
  EXPECT_EQ(model.GetPageCaption(0), "Adjust Procedure Settings");
  EXPECT_EQ(model.GetPageCaption(1), "Preferred Property");
  EXPECT_EQ(sheet.activePage(), 1);
  EXPECT_EQ(sheet.activeTab(), 1);
  EXPECT_FALSE(model.IsVisible());
  std::ifstream trace(dir.Path("UJO2LogFile.txt"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(trace), {}), "") << "the trace file is emptied";

  qz::MethodTabControl& tabs = page1().tabControl();
  ASSERT_EQ(tabs.Count(), 4);
  const char* captions[] = {"Brightfield", "Darkfield", "Phasecontrast", "DIC"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(tabs.TabAt(i).text, captions[i]);
    // Tabs count from 0 and methods from 1, so tab i belongs to method i + 1. All four LEDs stay
    // red until a tick has read the stand's method.
    EXPECT_EQ(tabs.TabAt(i).image, i);
    EXPECT_EQ(Led(i + 1), std::make_pair(LED_RED, LED_ON));
  }
  EXPECT_EQ(tabs.Selection(), 0);
  EXPECT_EQ(tabs.SelectedTextColor(), qz::kSelectedTabText);
  EXPECT_EQ(tabs.HoverColor(), qz::kTabHover);

  qzui::ControlView& v = page1().view();
  ASSERT_EQ(v.Count(p1::kObjectiveCombo), 6);
  EXPECT_EQ(v.ItemText(p1::kObjectiveCombo, 1), "10x");
  EXPECT_EQ(v.ItemText(p1::kObjectiveCombo, 2), "Empty");
  EXPECT_EQ(v.CurSel(p1::kObjectiveCombo), 2) << "the nosepiece is at hole 3";
  EXPECT_TRUE(kit.services.timers.IsSet(qz::kProcedureSelectionDialog, qz::kRefreshTimerId));
  EXPECT_EQ(kit.services.timers.Interval(qz::kProcedureSelectionDialog, qz::kRefreshTimerId), 250u);
  EXPECT_EQ(CommandsStarting(kyr(), "82035"), (std::vector<std::string>{"82035 0"}));
  EXPECT_TRUE(CommandsStarting(kyr(), "82038").empty()) << "nothing cleared at start-up";
  EXPECT_TRUE(kit.services.messages.shown.empty());
}

// The LED state tells whether the objective allows the method. The colour turns green only for a
// method that is both allowed and current on the stand.
TEST_F(ProcedureSelectionTest, LedsFollowTheAllowedMethodsAndTheStandsMethodComesToTheFront) {
  Hardware();
  Build();
  // Hole 3 is where the nosepiece stands. Brightfield is expected to be allowed without being set
  // here, and phase contrast is left out on purpose.
  e().SetMethodAllowed(3, kMethodDF, true);
  e().SetMethodAllowed(3, kMethodIC, true);
  struct Row {
    int mask;
    std::pair<int, int> bf, df, ph, dic;
    int tab;
  };
  // Mask 4 is darkfield, 2 phase contrast, 8 DIC and 16 brightfield. With mask 2 the
  // phase-contrast tab comes to the front, yet its LED stays yellow and off because hole 3 does
  // not allow it. Brightfield comes last, since its tab is in front at the start and a change to
  // it would not show.
  const Row rows[] = {
      {4, {LED_YELLOW, LED_ON}, {LED_GREEN, LED_ON}, {LED_YELLOW, LED_OFF}, {LED_YELLOW, LED_ON}, 1},
      {2, {LED_YELLOW, LED_ON}, {LED_YELLOW, LED_ON}, {LED_YELLOW, LED_OFF}, {LED_YELLOW, LED_ON}, 2},
      // Showing the phase-contrast tab does not allow phase contrast.
      {8, {LED_YELLOW, LED_ON}, {LED_YELLOW, LED_ON}, {LED_YELLOW, LED_OFF}, {LED_GREEN, LED_ON}, 3},
      {16, {LED_GREEN, LED_ON}, {LED_YELLOW, LED_ON}, {LED_YELLOW, LED_OFF}, {LED_YELLOW, LED_ON}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mask);
    StandMethod(r.mask);
    // Cleared in each round, so the query count below belongs to one tick.
    kyr().ClearCalls();
    ASSERT_TRUE(Tick());
    EXPECT_EQ(Led(kMethodBF), r.bf);
    EXPECT_EQ(Led(kMethodDF), r.df);
    EXPECT_EQ(Led(kMethodPH), r.ph);
    EXPECT_EQ(Led(kMethodIC), r.dic);
    EXPECT_EQ(kyr().CallCount("KyrGetCurrentTLMethod"), 1) << "one stand query per tick";
    EXPECT_EQ(page1().tabControl().Selection(), r.tab);
    EXPECT_EQ(sheet.activeTab(), r.tab + 1) << "the tab's showing ran";
  }
  EXPECT_FALSE(e().IsMethodAllowed(3, kMethodPH));
  // A tab the user shows stays in front while the stand keeps its method.
  page1().tabControl().SelectTab(2);
  // The stand still reports 16 from the last row, so this tick sees no change of method and must
  // not pull the front tab back to 0.
  Tick();
  EXPECT_EQ(page1().tabControl().Selection(), 2);

  // Index -1 means no selection and gives hole 0, as holes are the index plus one. Even
  // brightfield, which the stand still reports, then loses its green.
  page1().view().SetCurSel(p1::kObjectiveCombo, -1);
  Tick();
  for (int m = 1; m <= 4; ++m) EXPECT_EQ(Led(m), std::make_pair(LED_YELLOW, LED_OFF)) << "hole 0 allows nothing";
}

TEST_F(ProcedureSelectionTest, ChoosingAnObjectiveSwitchesToBrightfieldMovesAndWaits) {
  Hardware();
  setup.objectives = {"5x", "10x", "", "40x", "63x", "100x"};
  ReadNames();
  Build();
  StandMethod(4);
  // Leaves a tab other than brightfield in front, so the return to tab 0 at the end proves
  // something.
  Tick();  // darkfield in front
  ASSERT_EQ(page1().tabControl().Selection(), 1);
  qzui::ControlView& v = page1().view();

  kyr().ClearCalls();
  // Index 2 is hole 3, which has no name. It is also the selected hole, so this step alone cannot
  // tell a restored selection from one left alone.
  v.UserSelect(p1::kObjectiveCombo, 2);
  EXPECT_EQ(v.CurSel(p1::kObjectiveCombo), 2) << "back to the selected objective";
  EXPECT_TRUE(kyr().calls().empty()) << "an empty hole moves nothing";
  // With hole 1 selected, the same refused choice has to go back to index 0, which shows that the
  // selection really is restored.
  e().SetSelectedObjective(1);
  v.UserSelect(p1::kObjectiveCombo, 2);
  EXPECT_EQ(v.CurSel(p1::kObjectiveCombo), 0);

  const std::uint32_t before = kit.services.clock.now;
  // Index 4 is hole 5, the 63x, hence position 5 in the move command.
  v.UserSelect(p1::kObjectiveCombo, 4);
  const int brightfield = CallIndex(kyr(), "KyrByPass", "command", "82035 0");
  const int move = CallIndex(kyr(), "TurSetPos", "position", "5");
  ASSERT_GE(brightfield, 0);
  ASSERT_GE(move, 0);
  EXPECT_LT(brightfield, move) << "brightfield before the nosepiece moves";
  EXPECT_EQ(e().GetSelectedObjective(), 5);
  EXPECT_GE(kit.services.clock.now - before, 3000u);
  // All four tabs must show the new objective, not just the one in front.
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(page1().Tab(n).view().Text(qz::tabctl::kObjective), "63x");
  EXPECT_EQ(page1().tabControl().Selection(), 0);
  EXPECT_EQ(kit.services.waitCursor.depth, 0);
}

TEST_F(ProcedureSelectionTest, ReturningFromPageTwoClearsThePreferredObjectivesWithAMessage) {
  Hardware();
  Build();
  ShowAsTheProcedureButtonDoes();
  kyr().ClearCalls();
  kit.services.messages.shown.clear();
  // The second round shows that the clearing and the message come with every return, not only the
  // first.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(model.SetActivePage(1));
    EXPECT_EQ(sheet.activePage(), 2);
    // Gives the engine a preferred method to lose, so the clearing is checked in its table as well
    // as in the commands.
    e().SetMethodSelected(4, kMethodDF, true);
    // Drops whatever showing page 2 sent, leaving only the commands of the return. The messages
    // are not cleared, so their count grows by one per round.
    kyr().ClearCalls();
    ASSERT_TRUE(model.SetActivePage(0));
    EXPECT_EQ(sheet.activePage(), 1);
    EXPECT_EQ(CommandsStarting(kyr(), "82038"),
              (std::vector<std::string>{"82038 1 -1", "82038 2 -1", "82038 3 -1", "82038 4 -1", "82038 5 -1",
                                        "82038 6 -1"}));
    EXPECT_FALSE(e().IsMethodSelected(4, kMethodDF));
    ASSERT_EQ(kit.services.messages.shown.size(), static_cast<std::size_t>(round + 1));
    EXPECT_EQ(kit.services.messages.shown.back().text,
              "Attention! Because returning to page 1 your preferred objective settings on page 2 was deleted.\n"
              "To save your preferred objectives go to page2, adjust your settings and leave the dialog without "
              "returning to page 1!");
    EXPECT_EQ(CommandsStarting(kyr(), "82035"), (std::vector<std::string>{"82035 0"})) << "page 1 shown again";
  }
}

TEST_F(ProcedureSelectionTest, RefreshTimerRunsOnceAndStops) {
  Build();
  auto& timers = kit.services.timers;
  // Creation has already started the timer. Stopping twice and starting twice must each leave the
  // same state as doing it once.
  sheet.StopRefreshTimer();
  sheet.StopRefreshTimer();
  EXPECT_FALSE(timers.IsSet(qz::kProcedureSelectionDialog, qz::kRefreshTimerId));
  EXPECT_EQ(page1().timerId(), 0);
  sheet.StartRefreshTimer();
  sheet.StartRefreshTimer();
  EXPECT_TRUE(timers.IsSet(qz::kProcedureSelectionDialog, qz::kRefreshTimerId));
  EXPECT_EQ(page1().timerId(), qz::kRefreshTimerId);
  page1().OnClose();
  EXPECT_FALSE(timers.IsSet(qz::kProcedureSelectionDialog, qz::kRefreshTimerId));
}

TEST_F(ProcedureSelectionTest, PollingRefreshesOnlyTheActivePageAndTab) {
  kyr().On("TurGetHardwareMode").Returns(0);  // names at every read
  Build();
  model.Show();
  Poll();
  setup.objectives[0] = "2.5x";
  // Hole 3 is the current objective, so its brightfield lamp value is the one tab 1 shows on its
  // slider.
  e().SetLampValue(3, kMethodBF, 420);
  Poll();
  EXPECT_EQ(page1().view().ItemText(p1::kObjectiveCombo, 0), "2.5x");
  EXPECT_EQ(page1().Tab(1).view().Pos(qz::tabctl::kLampSlider), 420);

  ASSERT_TRUE(model.SetActivePage(1));
  setup.objectives[0] = "1.25x";
  // Both values change again while page 2 is in front. Page 1 has to keep 2.5x and 420 from the
  // poll before.
  e().SetLampValue(3, kMethodBF, 880);
  Poll();
  EXPECT_EQ(page1().view().ItemText(p1::kObjectiveCombo, 0), "2.5x") << "page 1 is not refreshed behind page 2";
  EXPECT_EQ(page1().Tab(1).view().Pos(qz::tabctl::kLampSlider), 420);
}

TEST_F(ProcedureSelectionTest, TheNameRefreshLeavesTheObjectiveListWhileItHasTheFocus) {
  kyr().On("TurGetHardwareMode").Returns(0);
  Build();
  page1().OnSetfocusObjectiveCombobox();
  // Entry 1 is hole 2. The changed name is held back while the list has the focus and picked up by
  // the first read afterwards, so it is not lost.
  setup.objectives[1] = "12x";
  e().ReadComponentNames();
  EXPECT_EQ(e().GetObjectiveName(2), "10x");
  page1().OnKillfocusObjectiveCombobox();
  e().ReadComponentNames();
  EXPECT_EQ(e().GetObjectiveName(2), "12x");
}

TEST_F(ProcedureSelectionTest, ClosingHidesAndGivesTheStandBackWhileTheMainWindowSaysSaving) {
  Hardware();
  // The clock writes into the main window's event list, so waits and window calls can be checked
  // as one sequence. It reaches the engine through the links set below, while the sheet keeps the
  // services it was built with.
  LoggingClock clock(host.events);
  kit.ui.clock = &clock;
  e().SetLinks(&owner(), &policy, kit.ui);
  Build();
  ShowAsTheProcedureButtonDoes();
  host.events.clear();
  kyr().ClearCalls();

  model.Close();
  EXPECT_FALSE(model.IsVisible());
  EXPECT_EQ(host.shownFlag, 0);
  // The sheet reports itself closed before the saving caption appears. The main window stays
  // disabled during the wait, and its former caption comes back last.
  EXPECT_EQ(host.events, (std::vector<std::string>{"closed", "caption   Saving data to microscope ... ", "disable",
                                                    "wait 3000", "enable", "caption Pelvoran  [1.0]"}));
  EXPECT_EQ(ByPassCommands(kyr()),
            (std::vector<std::string>{"84005 1", "85005 1", "82050 1"}))
      << "manual control on, and no dialog-hidden command";
  EXPECT_TRUE(e().IsDataLoaded()) << "the flags stay set";
  kit.services.messages.shown.clear();
  // The dialog was marked visible before it was shown, and closing leaves that mark, so the
  // message still appears.
  e().ShowInfoMessage("still visible");
  EXPECT_EQ(kit.services.messages.shown.size(), 1u);

  model.Show();
  EXPECT_EQ(model.GetActiveIndex(), 0) << "the same sheet with its pages as they were";
}

}  // namespace
