// The preferred objective page against the recording fake: the lists, LEDs
// and placeholders, conflicting choices and their messages, the Test
// buttons, and Save, Load and Reset with their exact titles.
#include <filesystem>

#include "app_common/procedure_pages/tests/procedure_pages_test_kit.h"

namespace {

using namespace pagetest;
namespace p2 = qz::page2ctl;
using Page2 = qz::CUJO2ProcedureSwitchPPage2;
using qzui::MessageResult;

// Fixture for the preferred objective page inside the complete sheet. Set-up reads the names
// before it builds and shows the sheet. Tests then change the engine's data, open page 2 and act
// through its controls, and they check the result in three places: the controls, the engine's
// preferences and the commands the fake recorded.
class PreferredObjectiveTest : public ProcedureSheetTest {
 protected:
  void SetUp() override {
    Hardware();
    ReadNames();
    Build();
    ShowAsTheProcedureButtonDoes();
  }
  void OpenPage2() {
    // Going to the first page beforehand makes the next line a real change of page, so page 2 is
    // activated again and fills its lists from the present data. Permissions and preferences must
    // therefore be set before this helper is called. Calls and messages are cleared last, so a
    // test counts what it causes itself.
    model.SetActivePage(0);
    ASSERT_TRUE(model.SetActivePage(1));
    kyr().ClearCalls();
    kit.services.messages.shown.clear();
  }
  qzui::ControlView& v() { return page2().view(); }
  std::vector<std::string> Items(int m) {
    std::vector<std::string> items;
    for (int i = 0; i < v().Count(qz::PreferredCombo(m)); ++i) items.push_back(v().ItemText(qz::PreferredCombo(m), i));
    return items;
  }
  std::string Selected(int m) { return v().ItemText(qz::PreferredCombo(m), v().CurSel(qz::PreferredCombo(m))); }
  // Gives -1 when no hole prefers the method and 99 when more than one does. A check for a
  // particular hole therefore also proves that no other hole holds the method.
  int PreferredHole(int m) {
    int hole = -1;
    for (int h = 0; h <= 6; ++h)
      if (e().IsMethodSelected(h, m)) hole = hole == -1 ? h : 99;
    return hole;
  }
  std::pair<int, int> Led(int m) {
    const qzui::LedSetting led = page2().decor().Led(qz::MethodLed(m));
    return {led.colour, led.state};
  }
};

TEST_F(PreferredObjectiveTest, ListsPlaceholdersLedsAndTestButtons) {
  e().SetMethodAllowed(2, kMethodDF, true);
  e().SetMethodAllowed(4, kMethodDF, true);
  e().SetMethodAllowed(6, kMethodIC, true);
  e().SetMethodSelected(6, kMethodIC, true);
  OpenPage2();
  // The sheet counts its pages from 1, while the model's index starts at 0, so index 1 is page 2.
  EXPECT_EQ(sheet.activePage(), 2);
  // No test step allowed brightfield, yet all six objectives are listed, because brightfield needs
  // no permission. The other lists hold just the permitted objectives, followed by the no-action
  // row, or the single not-possible row if there are none.
  EXPECT_EQ(Items(kMethodBF), (std::vector<std::string>{"5x", "10x", "20x", "40x", "63x", "100x", Page2::kNoAction}));
  EXPECT_EQ(Selected(kMethodBF), Page2::kNoAction);
  EXPECT_EQ(Items(kMethodDF), (std::vector<std::string>{"10x", "40x", Page2::kNoAction}));
  EXPECT_EQ(Items(kMethodPH), (std::vector<std::string>{Page2::kNotPossible}));
  EXPECT_EQ(Selected(kMethodPH), Page2::kNotPossible);
  EXPECT_EQ(Selected(kMethodIC), "100x") << "the preferred objective";
  // A Test button is usable when its list stands on a real objective. Here that is true of DIC
  // alone, which has a preference; the others stand on a placeholder.
  EXPECT_FALSE(v().IsEnabled(p2::kTestBF));
  EXPECT_FALSE(v().IsEnabled(p2::kTestDF));
  EXPECT_FALSE(v().IsEnabled(p2::kTestPH));
  EXPECT_TRUE(v().IsEnabled(p2::kTestDIC));
  EXPECT_EQ(Led(kMethodBF), std::make_pair(qzui::LED_YELLOW, qzui::LED_ON));
  EXPECT_EQ(Led(kMethodDF), std::make_pair(qzui::LED_YELLOW, qzui::LED_ON));
  EXPECT_EQ(Led(kMethodPH), std::make_pair(qzui::LED_YELLOW, qzui::LED_DISABLED)) << "not possible: grey";
  EXPECT_EQ(page2().decor().Led(p2::kLegendSelected).colour, qzui::LED_GREEN);
  EXPECT_EQ(page2().decor().Led(p2::kLegendImpossible).state, qzui::LED_DISABLED);
  EXPECT_EQ(page2().decor().Picture(p2::kArrowBF + 3), qz::kTestArrowBitmap);
  // A row is not a hole number: darkfield is allowed on holes 2 and 4, so row 1 is hole 4. Row 2
  // is the no-action row and carries -1, as does a request with method 0.
  EXPECT_EQ(page2().GetEntry(kMethodDF, 1).hole, 4);
  EXPECT_EQ(page2().GetEntry(kMethodDF, 2).hole, -1);
  EXPECT_EQ(page2().GetEntry(kMethodDF, 7).name, "?") << "outside the table: an entry without objective";
  EXPECT_EQ(page2().GetEntry(0, 0).hole, -1);
}

TEST_F(PreferredObjectiveTest, APreferredNameSelectsTheFirstItemItBegins) {
  setup.objectives = {"10x Ph1", "10x", "20x", "40x", "63x", "5x"};
  // The engine holds its own copy of the names, so the changed set has to be read again before the
  // page fills its lists.
  ReadNames();
  // The preference is for hole 2, \"10x\", but the match is made by the beginning of the text, and
  // the row of hole 1 comes first.
  e().SetMethodSelected(2, kMethodBF, true);
  e().SetMethodSelected(6, kMethodDF, true);
  e().SetMethodAllowed(6, kMethodDF, true);
  OpenPage2();
  EXPECT_EQ(Selected(kMethodBF), "10x Ph1") << "\"10x\" begins \"10x Ph1\", listed above it";
  EXPECT_EQ(Selected(kMethodDF), "5x");
}

TEST_F(PreferredObjectiveTest, TheSameObjectiveForTwoMethodsClearsTheOtherWithItsMessage) {
  // With everything allowed the four lists have the same rows, so row 2 is hole 3 in each and two
  // methods can be made to collide on it.
  for (int ob = 1; ob <= 6; ++ob)
    for (int m = 1; m <= 4; ++m) e().SetMethodAllowed(ob, m, true);
  // The texts are compared character by character, wording and spacing included. The dark field
  // message exists in two forms: one space before its second sentence when bright field takes the
  // objective, two when phase contrast or DIC does.
  const char* bfMsg =
      "Problem! You had already selected this objective for bright field! The selection for bright field will "
      "deleted!";
  const char* dfFromBf =
      "Problem! You had already selected this objective for dark field! The selection for dark field will deleted!";
  const char* dfFromOthers =
      "Problem! You had already selected this objective for dark field!  The selection for dark field will deleted!";
  const char* phMsg =
      "Problem! You had already selected this objective for phase contrast!  The selection for phase contrast will "
      "deleted!";
  const char* dicMsg = "Problem! You had already selected this objective for DIC!  The selection for DIC will deleted!";
  struct Row {
    int m, o;
    const char* text;
  };
  // The twelve ordered pairs of two different methods among the four. m is the method chosen
  // second, o the one that had the objective and loses it.
  const Row rows[] = {{1, 2, dfFromBf}, {1, 3, phMsg},        {1, 4, dicMsg}, {2, 1, bfMsg},
                      {2, 3, phMsg},    {2, 4, dicMsg},       {3, 1, bfMsg},  {3, 2, dfFromOthers},
                      {3, 4, dicMsg},   {4, 1, bfMsg},        {4, 2, dfFromOthers}, {4, 3, phMsg}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.m) + " after " + std::to_string(r.o));
    EXPECT_EQ(qz::ConflictMessage(r.m, r.o), r.text);
    OpenPage2();
    v().UserSelect(qz::PreferredCombo(r.o), 2);  // "20x", hole 3
    ASSERT_EQ(PreferredHole(r.o), 3);
    ASSERT_TRUE(v().IsEnabled(qz::TestButton(r.o)));
    kyr().ClearCalls();
    v().UserSelect(qz::PreferredCombo(r.m), 2);
    ASSERT_EQ(kit.services.messages.shown.size(), 1u);
    EXPECT_EQ(kit.services.messages.shown[0].text, r.text);
    EXPECT_EQ(kit.services.messages.shown[0].icon, qzui::MessageIcon::Information);
    EXPECT_EQ(kit.services.messages.shown[0].buttons, qzui::MessageButtons::Ok);
    EXPECT_EQ(Selected(r.o), Page2::kNoAction);
    EXPECT_EQ(PreferredHole(r.o), -1);
    EXPECT_FALSE(v().IsEnabled(qz::TestButton(r.o)));
    EXPECT_EQ(PreferredHole(r.m), 3);
    EXPECT_TRUE(v().IsEnabled(qz::TestButton(r.m)));
    // The command names the hole and then the stand's method code, with -1 for none, since 0
    // already means brightfield. The clearing has to come first; in the reverse order it would
    // wipe out the new choice.
    EXPECT_EQ(CommandsStarting(kyr(), "82038 3 "),
              (std::vector<std::string>{"82038 3 -1", "82038 3 " + std::to_string(qz::StandCodeOfMethod(r.m))}));
  }
}

// "No action" clears the method on the stand too: the stand holds what the
// user chose, no preferred objective of before.
TEST_F(PreferredObjectiveTest, ChoosingNoActionClearsTheMethodOnTheStandToo) {
  e().SetMethodAllowed(2, kMethodPH, true);
  OpenPage2();
  // The method is allowed on one objective, so row 0 is that objective, hole 2, and row 1 is the
  // no-action row.
  v().UserSelect(qz::PreferredCombo(kMethodPH), 0);
  ASSERT_EQ(PreferredHole(kMethodPH), 2);
  kyr().ClearCalls();
  v().UserSelect(qz::PreferredCombo(kMethodPH), 1);
  EXPECT_EQ(PreferredHole(kMethodPH), -1);
  EXPECT_FALSE(v().IsEnabled(p2::kTestPH));
  EXPECT_EQ(ByPassCommands(kyr()), (std::vector<std::string>{"82038 2 -1"}));
}

// The stand may hold one method as preferred on several objectives (its own
// default on every hole, say): a choice leaves it on the chosen one alone,
// so that the next showing of the sheet shows the choice.
TEST_F(PreferredObjectiveTest, AChoiceLeavesTheMethodOnTheChosenObjectiveAlone) {
  for (int hole = 1; hole <= 6; ++hole) {
    e().SetMethodAllowed(hole, kMethodBF, true);
    e().SetMethodSelected(hole, kMethodBF, true);
  }
  OpenPage2();
  // While the sheet is open each holder found replaces the one before, so the highest hole, 6, is
  // shown as row 5.
  EXPECT_EQ(v().CurSel(qz::PreferredCombo(kMethodBF)), 5) << "the last of them shows";
  kyr().ClearCalls();
  v().UserSelect(qz::PreferredCombo(kMethodBF), 2);
  std::vector<std::string> cleared;
  for (const std::string& c : ByPassCommands(kyr()))
    if (c.size() > 8 && c.compare(c.size() - 3, 3, " -1") == 0 && c.rfind("82038 ", 0) == 0) cleared.push_back(c);
  // The other five holes are cleared in rising order, then the chosen one, which is written
  // straight afterwards with code 0.
  EXPECT_EQ(cleared, (std::vector<std::string>{"82038 1 -1", "82038 2 -1", "82038 4 -1", "82038 5 -1",
                                              "82038 6 -1", "82038 3 -1"}));
  EXPECT_EQ(CommandsStarting(kyr(), "82038 3 "), (std::vector<std::string>{"82038 3 -1", "82038 3 0"}));
  EXPECT_EQ(PreferredHole(kMethodBF), 3);
}

TEST_F(PreferredObjectiveTest, TestMovesToTheSelectedItemsHoleThenSwitchesTheMethod) {
  // Two objectives share the name \"10x\", at holes 2 and 5. A choice is passed on by name and so
  // lands on hole 2, while the Test button uses the hole kept with the selected row and moves to
  // 5.
  setup.objectives = {"5x", "10x", "20x", "40x", "10x", "100x"};
  ReadNames();
  e().SetMethodAllowed(2, kMethodIC, true);
  e().SetMethodAllowed(5, kMethodIC, true);
  OpenPage2();
  v().UserSelect(qz::PreferredCombo(kMethodIC), 1);  // the second "10x", hole 5
  EXPECT_EQ(PreferredHole(kMethodIC), 2) << "the stand learns the first hole of that name";
  EXPECT_EQ(CommandsStarting(kyr(), "82038 2 "), (std::vector<std::string>{"82038 2 -1", "82038 2 3"}));

  kyr().ClearCalls();
  const std::uint32_t before = kit.services.clock.now;
  v().UserClick(p2::kTestDIC);
  const int move = CallIndex(kyr(), "TurSetPos", "position", "5");
  const int method = CallIndex(kyr(), "KyrByPass", "command", "82035 3");
  // The move must have been found before the two positions are compared. The turret has to turn
  // first, so that the method is switched for the objective that is then in the light path.
  ASSERT_GE(move, 0);
  EXPECT_GT(method, move);
  EXPECT_EQ(kit.services.clock.now - before, 2000u);
  EXPECT_EQ(Led(kMethodIC), std::make_pair(qzui::LED_GREEN, qzui::LED_ON));
  EXPECT_EQ(Led(kMethodBF), std::make_pair(qzui::LED_YELLOW, qzui::LED_ON));
  EXPECT_FALSE(page2().reload());

  // The test's own changes do not reload the lists at the next tick.
  e().SetMethodSelected(5, kMethodBF, true);
  Poll();
  EXPECT_EQ(Selected(kMethodBF), Page2::kNoAction);
  EXPECT_EQ(v().Check(p2::kTestDIC), 1) << "the pressed Test button stays until a reload";
  e().SetMethodSelected(5, kMethodBF, false);
  e().SetMethodSelected(1, kMethodBF, true);
  Poll();
  EXPECT_EQ(Selected(kMethodBF), "5x");
  EXPECT_EQ(v().Check(p2::kTestDIC), 0);
}

TEST_F(PreferredObjectiveTest, AnItemWithoutObjectiveTestsNothing) {
  OpenPage2();
  // The page keeps this button disabled on a placeholder, so it is enabled by force to reach the
  // handler's own check for a row without a hole.
  v().Enable(p2::kTestBF, true);  // on the placeholder
  v().UserClick(p2::kTestBF);
  EXPECT_EQ(kyr().CallCount("TurSetPos"), 0);
  EXPECT_TRUE(CommandsStarting(kyr(), "82035").empty());
  EXPECT_EQ(kit.services.waitCursor.depth, 0);
}

TEST_F(PreferredObjectiveTest, SaveAndLoadAskForProcedureFilesAndLoadingClearsThePreferences) {
  const std::string path = dir.Path("procedures.ver");
  // Stored before saving, so the file contains a preference and its absence after loading shows
  // that it was cleared and not merely missing from the file.
  e().SetMethodSelected(3, kMethodBF, true);
  OpenPage2();
  dialogs.answers = {path};
  v().UserClick(p2::kSave);
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_TRUE(dialogs.requests[0].save);
  EXPECT_EQ(dialogs.requests[0].title, "Save the REVAR2 procedure change over file...");
  EXPECT_EQ(dialogs.requests[0].defaultExtension, "ver");
  EXPECT_EQ(dialogs.requests[0].filter, "UJO2 Procedure (*.ver)|*.ver|");
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_FALSE(v().IsVisible(p2::kSaving));

  // Changed after the save, so that a load which read nothing would leave the 111 in place.
  e().SetLampValue(2, kMethodBF, 111);
  dialogs.answers = {path};
  v().UserClick(p2::kLoad);
  ASSERT_EQ(dialogs.requests.size(), 2u);
  EXPECT_FALSE(dialogs.requests[1].save);
  EXPECT_EQ(dialogs.requests[1].title, "Load a REVAR2 procedure change over file...");
  EXPECT_NE(e().GetLampValue(2, kMethodBF), 111) << "the file's data";
  EXPECT_EQ(PreferredHole(kMethodBF), -1) << "the file's preferences are cleared at once";
  EXPECT_EQ(Selected(kMethodBF), Page2::kNoAction);
  EXPECT_FALSE(v().IsVisible(p2::kLoading));

  // A cancelled dialog reads nothing but still clears and reloads.
  e().SetMethodSelected(1, kMethodBF, true);
  // No answer is queued for the file dialog this time, which makes it a cancelled one.
  v().UserClick(p2::kLoad);
  EXPECT_EQ(PreferredHole(kMethodBF), -1);
  EXPECT_EQ(kit.services.waitCursor.depth, 0);
}

// Four runs through the reset: refused at the first question, accepted without a backup, accepted
// with one, and with dialogs switched off. A run that is refused or gets no question must send
// nothing to the stand.
TEST_F(PreferredObjectiveTest, ResetAsksTwiceOffersABackupAndSwitchesToBrightfield) {
  OpenPage2();
  auto& boxes = kit.services.messages;
  const std::string overwrite =
      "You will overwrite now all(!) actual UJO2 Settings with default values! Are you sure to do that?";

  boxes.answers = {MessageResult::No};
  v().UserClick(p2::kToDefault);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, overwrite);
  EXPECT_EQ(boxes.shown[0].buttons, qzui::MessageButtons::YesNo);
  EXPECT_TRUE(ByPassCommands(kyr()).empty());

  boxes.shown.clear();
  boxes.answers = {MessageResult::Yes, MessageResult::No};
  v().UserClick(p2::kToDefault);
  // Two answers serve three boxes: the overwrite question, the backup offer and the closing
  // notice, which just informs.
  ASSERT_EQ(boxes.shown.size(), 3u);
  EXPECT_EQ(boxes.shown[1].text, "Would you like to save the old REVAR2 data?");
  EXPECT_EQ(boxes.shown[2].text, "Your Microscope is now reseted to default values! Please start the configuration.");
  EXPECT_TRUE(dialogs.requests.empty()) << "no backup";
  EXPECT_FALSE(CommandsStarting(kyr(), "82031").empty()) << "the default table is programmed";
  // The switch to brightfield has to be the last command, after the default table has been
  // programmed.
  EXPECT_EQ(ByPassCommands(kyr()).back(), "82035 0");
  EXPECT_FALSE(v().IsVisible(p2::kGenerating));

  boxes.shown.clear();
  boxes.answers = {MessageResult::Yes, MessageResult::Yes};
  dialogs.answers = {dir.Path("backup.ver")};
  v().UserClick(p2::kToDefault);
  // The run without a backup opened no file dialog, so the single request belongs to this run.
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].title, "Select the name of the file you like to make your data backup ...");
  EXPECT_TRUE(std::filesystem::exists(dir.Path("backup.ver")));

  // Without the dialog-visible flag the question answers 0 without a box.
  e().SetDialogVisible(false);
  boxes.shown.clear();
  kyr().ClearCalls();
  v().UserClick(p2::kToDefault);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(ByPassCommands(kyr()).empty());
}

TEST_F(PreferredObjectiveTest, HelpAndRefreshOnlyWhileActive) {
  OpenPage2();
  v().UserClick(p2::kHelp);
  EXPECT_EQ(kit.services.help.requests.back(), (std::pair<std::string, std::int32_t>{"PELVORAN.HLP", 6005}));
  model.SetActivePage(0);
  // With page 2 in front this permission would turn the not-possible row into a list with one
  // objective. The list must stay as it was built, because a tick refreshes the page just while it
  // is active.
  e().SetMethodAllowed(1, kMethodPH, true);
  Poll();
  EXPECT_EQ(Items(kMethodPH), (std::vector<std::string>{Page2::kNotPossible})) << "page 2 is not refreshed behind page 1";
}

}  // namespace
