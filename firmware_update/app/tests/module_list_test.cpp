// The module list: rows of the package, stand readings and verdicts, the
// automatic question, the Start Update command with the start dialog's
// choices, and an update run through the list's progress.
#include "firmware_update/app/module_list.h"

#include <gmock/gmock.h>

#include "app_common/kyr_api/testing/failed_open_texts.h"
#include "platform/testsupport/held_port.h"
#include "firmware_update/app/tests/program_fixture.h"
#include "platform/serial/serialport.h"
#include "firmware_update/app/update_progress.h"

namespace jorvekt {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ModuleListTest : public test::ProgramTest {
 protected:
  ModuleListTest() {
    rec_.messages.defaultAnswer = qzui::MessageResult::No;
    Make();
    program_->view().OnCreate();
  }
  DownloadListView& View() { return program_->view(); }
  void Open(const std::vector<test::PackageModule>& modules, const std::string& configure = "") {
    ASSERT_TRUE(program_->OpenFile(WritePackage("pkg", modules, configure)));
  }
  // One idle poll of the worker and what it handed to the window thread.
  void Poll() {
    program_->worker().RunRound();
    window_.RunAll();
  }
  std::vector<std::string> Column(int column) {
    std::vector<std::string> texts;
    for (int i = 0; i < View().RowCount(); ++i) texts.push_back(View().Row(i).texts[static_cast<std::size_t>(column)]);
    return texts;
  }
  std::vector<int> Images() {
    std::vector<int> images;
    for (int i = 0; i < View().RowCount(); ++i) images.push_back(View().Row(i).image);
    return images;
  }
  std::vector<bool> Selection() {
    std::vector<bool> selected;
    for (int i = 0; i < View().RowCount(); ++i) selected.push_back(View().Row(i).selected);
    return selected;
  }
  // The out-of-date modules updated as the user starts it when asked: the
  // reading, the question and the start dialog, then the update.
  void UpdateOutOfDate() {
    rec_.messages.defaultAnswer = qzui::MessageResult::Yes;
    dialogs_.choice = kChoiceOutOfDate;
    Poll();
    ASSERT_TRUE(program_->worker().IsJobPending());
    program_->worker().RunRound();
    window_.RunAll();
  }
  // Whether the worker polls again (it was left unpaused): the stand is asked.
  bool PollingResumed() {
    stand_.calls.clear();
    for (int i = 0; i < 4; ++i) program_->worker().RunRound();
    return !stand_.calls.empty();
  }
};

TEST_F(ModuleListTest, RowsShowThePackagesModules) {
  Open({{"Stand", "id=\"70\" version=\"V2.00\"", "<update-intro ticket=\"1.5\"/>"},
        {"Focus", "id=\"71\" version=\"V1.40\"", "<description>Focus drive</description>"}});
  EXPECT_THAT(Column(kColumnModule), ElementsAre("Stand", "Focus drive"));
  EXPECT_THAT(Column(kColumnVersion), ElementsAre("V2.00", "V1.40"));
  EXPECT_THAT(Column(kColumnBanks), ElementsAre("0", "0"));
  EXPECT_THAT(Images(), ElementsAre(kImageModule, kImageModule));
  EXPECT_EQ(View().Row(1).module->rowIndex(), 1);
  EXPECT_TRUE(View().IsCommandEnabled(kCmdStartUpdate));
  EXPECT_FALSE(View().IsCommandEnabled(kCmdFirmwareNotes));

  program_->document().SetExpertMode(true);  // modules with a ticket are marked
  View().OnUpdate();
  EXPECT_THAT(Column(kColumnVersion), ElementsAre("V2.00*", "V1.40"));
}

TEST_F(ModuleListTest, PackageWithoutModulesGivesAnEmptyListAndNoStart) {
  Open({});
  EXPECT_EQ(View().RowCount(), 0);
  EXPECT_FALSE(View().IsCommandEnabled(kCmdStartUpdate));
}

TEST_F(ModuleListTest, StandReadingSetsVersionsVerdictsAndUnknownModules) {
  stand_.modules[72] = test::MakeModule("StageX", "V0.9");
  stand_.modules[76] = test::MakeModule("Nosepiece", "V3.00");
  stand_.modules[76].loader = true;  // in its boot loader
  Open({{"Stand", "id=\"70\" version=\"V2.00\"", ""},
        {"Focus", "id=\"71\" version=\"V1.40\"", ""},
        {"Nosepiece", "id=\"76\" version=\"V3.00\"", ""},
        {"Lamp", "id=\"77\" version=\"V1.00\"", ""}});
  stand_.modules[71].version = "V1.50";
  Poll();
  EXPECT_THAT(Column(kColumnModule), ElementsAre("Stand", "Focus", "Nosepiece", "Lamp", "StageX"));
  EXPECT_THAT(Column(kColumnMicVersion), ElementsAre("V1.00", "V1.50", "V3.00 (Boot)", "", "V0.9"));
  EXPECT_THAT(Images(), ElementsAre(kImagePackageNewer, kImageModule, kImageSameVersion, kImageUnknown, kImageUnknown));
  EXPECT_EQ(View().Row(4).module, nullptr);

  // The next reading reuses the appended row; a module that went away loses its version.
  stand_.modules.erase(71);
  program_->worker().RunRound();
  program_->worker().RunRound();
  Poll();
  EXPECT_THAT(Column(kColumnModule), ElementsAre("Stand", "Focus", "Nosepiece", "Lamp", "StageX"));
  EXPECT_THAT(Column(kColumnMicVersion), ElementsAre("V1.00", "", "V3.00 (Boot)", "", "V0.9"));
  EXPECT_THAT(Images(), ElementsAre(kImagePackageNewer, kImageUnknown, kImageSameVersion, kImageUnknown, kImageUnknown));
}

TEST_F(ModuleListTest, OutOfDateModulesAskOnceAndThenNeverAgain) {
  stand_.modules[72] = test::MakeModule("StageX", "V0.9");
  Open({{"Stand", "id=\"70\" version=\"V2.00\"", ""},
        {"Focus", "id=\"71\" version=\"V1.50\"", ""},
        {"StageX", "id=\"72\" version=\"V1.0\"", ""}});
  rec_.messages.answers = {qzui::MessageResult::No};
  Poll();
  ASSERT_EQ(rec_.messages.shown.size(), 1u);
  EXPECT_EQ(rec_.messages.shown[0].caption, "Firmware Update Wizard");
  EXPECT_EQ(rec_.messages.shown[0].buttons, qzui::MessageButtons::YesNo);
  EXPECT_EQ(rec_.messages.shown[0].icon, qzui::MessageIcon::Information);
  EXPECT_EQ(dialogs_.runs, 0);
  EXPECT_EQ(View().questionCounter(), 2);
  EXPECT_TRUE(PollingResumed());  // also after the "No"
  window_.RunAll();
  EXPECT_EQ(rec_.messages.shown.size(), 1u);
  EXPECT_EQ(dialogs_.runs, 0);
}

TEST_F(ModuleListTest, NoQuestionWhileNothingIsOutOfDate) {
  stand_.modules[70].version = "V2.00";
  Open(StandardModules());
  Poll();
  EXPECT_THAT(rec_.messages.shown, IsEmpty());
  EXPECT_EQ(View().questionCounter(), 0);
}

// Start without a stand says what failed, as every program says a failed
// open (captioned by the connection to the stand, then what to check), with
// the reason the stand's side gave, from the first poll on: only a stand
// server without the download functions is one that does not support the
// update, the program's own message.
TEST_F(ModuleListTest, StartWithoutStandTellsWhy) {
  Open(StandardModules());
  // A port or protocol failure names the stand's line.
  kyr_.On("GetKyrStandPort").Default(qz::testing::Result(4).Text("dst", "COM1"));
  const std::string device = plat::serial::DevicePathOf("COM1");
  const std::string line = "\nThe stand's line COM1" + (device.empty() ? std::string() : " (" + device + ")");
  const std::string noStand = "There is no Microscope connected to the PC!\n\n";
  const std::string check = "\n\n" + qz::testing::kConnectionAdvice;
  struct Case {
    const char* what;
    std::int32_t openError;  // 0: the open succeeds
    const char* openText;
    bool answering;
    std::string message;
    const char* caption;
    std::string unit20 = "";  // a stand answering as unit 20 with this name
  };
  const Case cases[] = {
      {"the port cannot be opened", 501, "Cannot open port COM1.", true,
       noStand + "The microscope does not answer on its port: Cannot open port COM1 (" + device + "). " + device +
           ": No such file or directory." + check,
       "Connection to the stand"},
      {"no stand on the line", 514, "No connection possible with device QZKEV2.", true,
       noStand + "The microscope does not answer on its port: No connection possible with device QZKEV2." + line +
           ": no stand answers on it." + check,
       "Connection to the stand"},
      {"opened, but the stand is silent", 0, "", false,
       noStand + "The microscope does not answer on its port: Device QZH2 timed out." + line +
           ": the stand's reply was lost (no answer in time)." + check,
       "Connection to the stand"},
      {"a stand server without the download functions", kErrMissingServerFunction, "Missing function.", true,
       "The selected microscope does not support Firmware Update!", "Orvia Firmware Update"},
      {"a kit that names no download server for its stand", 8, "Could not load executable file /kit\\None.", true,
       "The selected microscope does not support Firmware Update!\r\n\r\nThe kit names no server for the firmware "
       "download of its stand: its physical configuration (phys.ini) has no download section for the stand (\"S\" "
       "followed by the stand's name, with Server and ServerApi). Only the current stands' server loads firmware; the "
       "firmware of this stand is not updated with this program.",
       "Orvia Firmware Update"},
      {"a download server that cannot be loaded", 8, "Could not load executable file /kit/Qzh2.dll.", true,
       noStand + "The microscope does not answer on its port: Could not load executable file /kit/Qzh2.dll." + check,
       "Connection to the stand"},
      // It answers: what was found, and why it cannot be updated.
      {"a stand answering as unit 20", 0, "", true,
       "The microscope answers, but the Firmware Update cannot update it: it is a stand that answers as unit 20 "
       "(\"SKERO-Qzgyk\"), and such a stand does not list its modules and their versions, which an update needs to "
       "compare them with the package and to load them.\r\n\r\nNo firmware is loaded into it with this program; "
       "please contact your Orvia technical service.",
       "Orvia Firmware Update", "SKERO-Qzgyk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rec_.messages.shown.clear();
    program_->worker().session().Close();
    stand_.openFailures = c.openError != 0 ? 1000 : 0;
    stand_.openErrorNumber = c.openError;
    stand_.openErrorClass = c.openError == 501 || c.openError == 514 ? 1 : 3;  // port errors
    stand_.openErrorText = c.openText;
    stand_.answering = c.answering;
    stand_.unit20 = c.unit20;
    // Every open fails; the rounds reach the next poll.
    for (int round = 0; round < 4; ++round) Poll();
    View().OnStartUpdate();
    EXPECT_THAT(MessageTexts(), ElementsAre(c.message));
    ASSERT_FALSE(rec_.messages.shown.empty());
    EXPECT_EQ(rec_.messages.shown[0].caption, c.caption);
    EXPECT_EQ(rec_.messages.shown[0].icon, qzui::MessageIcon::Warning);
    EXPECT_EQ(dialogs_.runs, 0);
  }
  stand_.openFailures = 0;
  stand_.answering = true;
  stand_.unit20.clear();
  EXPECT_TRUE(PollingResumed());
}

// A port another program holds (a control program on the same kit): the
// message names it and asks to close it, not to check the stand's cable.
TEST_F(ModuleListTest, StartWithThePortAnotherProgramHoldsNamesIt) {
  Open(StandardModules());
  qztest::HeldPort held;
  ASSERT_TRUE(held.ok());
  rec_.messages.shown.clear();
  program_->worker().session().Close();
  stand_.openFailures = 1000;
  stand_.openErrorNumber = 501;
  stand_.openErrorClass = 1;
  stand_.openErrorText = "Cannot open port COM1.";
  for (int round = 0; round < 4; ++round) Poll();
  View().OnStartUpdate();
  ASSERT_EQ(MessageTexts().size(), 1u);
  const std::string text = MessageTexts()[0];
  EXPECT_EQ(qz::testing::AdviceOf(text), qz::testing::HeldPortAdvice(held.Holder())) << text;
  EXPECT_EQ(text.find("switched on"), std::string::npos) << text;
  stand_.openFailures = 0;
  stand_.openErrorClass = 3;
}

// A package made for another stand: none of its modules is on this stand,
// and the message says for which stand the package is and which stand is
// connected, rather than that the modules' state is not known.
TEST_F(ModuleListTest, APackageForAnotherStandSaysWhichStands) {
  stand_.modules[70] = test::MakeModule("QZKEV2", "V3.2");
  stand_.modules[71] = test::MakeModule("FOCUS", "V1.0");
  Open({{"QZ5000", "id=\"70\" version=\"V4.00\" priority=\"1\"", ""},
        {"QZ5000FOCUS", "id=\"71\" version=\"V2.00\"", ""}});
  Poll();
  EXPECT_THAT(rec_.messages.shown, IsEmpty()) << "nothing out of date to ask about";
  dialogs_.choice = kChoiceAll;
  View().OnStartUpdate();
  EXPECT_FALSE(program_->worker().IsJobPending());
  EXPECT_THAT(MessageTexts(),
              ElementsAre("Nothing was started: this firmware package is for the QZ5000, and the microscope "
                          "connected is a QZKEV2.\r\n\r\nOpen the firmware package made for the QZKEV2."));
}

struct ChoiceCase {
  const char* name;
  int choice;                      // -1: the dialog's default
  std::vector<bool> userSelected;  // rows the user selected before
  std::vector<bool> selected;      // rows selected afterwards
  bool started;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class StartChoices : public ModuleListTest, public ::testing::WithParamInterface<ChoiceCase> {};

// Stand newer than the package (row 0), package newer (row 1), same (row 2).
TEST_P(StartChoices, SelectRowsAndQueueTheJob) {
  const ChoiceCase& c = GetParam();
  stand_.modules[70].version = "V3.00";
  stand_.modules[72] = test::MakeModule("StageX", "V1.0");
  Open({{"Stand", "id=\"70\" version=\"V2.00\"", ""},
        {"Focus", "id=\"71\" version=\"V1.50\"", ""},
        {"StageX", "id=\"72\" version=\"V1.0\"", ""}});
  Poll();  // the automatic question, answered No
  rec_.messages.shown.clear();
  rec_.messages.defaultAnswer = qzui::MessageResult::Yes;
  for (int i = 0; i < View().RowCount(); ++i) View().UserSetSelected(i, c.userSelected[static_cast<std::size_t>(i)]);
  dialogs_.choice = c.choice;
  View().OnStartUpdate();
  EXPECT_EQ(dialogs_.runs, 1);
  EXPECT_EQ(Selection(), c.selected);
  EXPECT_EQ(program_->worker().IsJobPending(), c.started);
  auto& package = program_->document().package();
  const int choice = c.choice >= 0 ? c.choice : dialogs_.initialChoice;
  EXPECT_EQ(package.includeNewModules(), choice != kChoiceSelected);
  EXPECT_EQ(package.outOfDateOnly(), choice == kChoiceOutOfDate);
  for (int i = 0; i < View().RowCount(); ++i)
    EXPECT_EQ(View().Row(i).module->IsSelected(), c.started && c.selected[static_cast<std::size_t>(i)]) << i;
  EXPECT_TRUE(PollingResumed() || c.started);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, StartChoices,
    ::testing::Values(
        ChoiceCase{"AllKnownModules", kChoiceAll, {false, false, false}, {true, true, true}, true},
        ChoiceCase{"OnlyOutOfDate", kChoiceOutOfDate, {true, false, true}, {false, true, false}, true},
        ChoiceCase{"SelectedStay", kChoiceSelected, {false, true, false}, {false, true, false}, true},
        ChoiceCase{"DefaultWithSelectionIsSelected", -1, {false, true, true}, {false, true, true}, true},
        ChoiceCase{"DefaultWithoutSelectionIsAll", -1, {false, false, false}, {true, true, true}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModuleListTest, StartDialogKnowsSelectionAndNotes) {
  Open(StandardModules(), "<configure master-id=\"70\" popup-note=\"no\"/><note>n</note>");
  stand_.modules[70].version = "V2.00";
  Poll();
  dialogs_.start = false;
  View().OnStartUpdate();
  EXPECT_FALSE(dialogs_.selectedEnabled);
  EXPECT_TRUE(dialogs_.notesEnabled);
  EXPECT_EQ(dialogs_.initialChoice, kChoiceAll);
  EXPECT_FALSE(program_->worker().IsJobPending());
  EXPECT_TRUE(PollingResumed());  // also after Cancel

  // The Notes button of the dialog is the view's notes command, posted.
  View().UserSetSelected(0, true);
  dialogs_.clickNotes = true;
  View().OnStartUpdate();
  EXPECT_TRUE(dialogs_.selectedEnabled);
  EXPECT_EQ(dialogs_.initialChoice, kChoiceSelected);
  EXPECT_THAT(notes_.documents, IsEmpty());
  window_.RunAll();
  EXPECT_EQ(notes_.documents.size(), 1u);
}

// No module of the package is newer than the stand's: that is the reason
// given, also when the stand has modules the package does not hold (their
// rows have no state, but they are no module of the package).
TEST_F(ModuleListTest, OutOfDateChoiceWithEverythingUpToDateStartsNothing) {
  const struct {
    const char* what;
    const char* standVersion;               // of the master, the package's is V2.00
    std::vector<std::string> othersOnStand; // modules the package does not hold
  } cases[] = {
      {"the stand's modules all in the package", "V2.00", {}},
      {"the stand has more modules", "V2.00", {"StageX", "Display"}},
      {"the stand's master newer, and more modules", "V3.00", {"StageX"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rec_.messages.shown.clear();
    stand_.modules[70].version = c.standVersion;
    int unit = 72;
    for (const std::string& name : c.othersOnStand) stand_.modules[unit++] = test::MakeModule(name, "V1.0");
    program_.reset();
    window_.DropPending();
    Make();
    program_->view().OnCreate();
    Open(StandardModules());
    Poll();
    ASSERT_EQ(View().RowCount(), static_cast<int>(2 + c.othersOnStand.size()));
    dialogs_.choice = kChoiceOutOfDate;
    View().OnStartUpdate();
    EXPECT_THAT(Selection(), ::testing::Each(false));
    EXPECT_FALSE(program_->worker().IsJobPending());
    EXPECT_THAT(MessageTexts(),
                ElementsAre("Nothing was started: no module of the package is newer than the one on the microscope."));
    EXPECT_TRUE(PollingResumed());
    for (int u = 72; u < unit; ++u) stand_.modules.erase(u);
  }
}

// The stand answers only as its loader, which the package does not name:
// no module has a known state, so All and Out of date choose none, and the
// user is told why and how to go on.
TEST_F(ModuleListTest, AStandInItsLoaderStartsNothingAndSaysWhatToDo) {
  stand_.masterInLoader = true;
  stand_.modules[70] = test::MakeModule("BIOS", "V0.9");
  stand_.modules.erase(71);
  Open(StandardModules());
  Poll();
  ASSERT_THAT(Column(kColumnModule), ElementsAre("Stand", "Focus drive", "BIOS"));
  const struct {
    bool expert;
    int choice;
    const char* starts;
    const char* tells;
  } cases[] = {
      {false, kChoiceAll, "Nothing was started: the state of the microscope's modules is not known",
       "only in the expert mode: start the Firmware Update with the switch /plenx"},
      {false, kChoiceOutOfDate, "Nothing was started: the state of the microscope's modules is not known",
       "/plenx, select the modules in the list and choose \"Selected modules\"."},
      {true, kChoiceAll, "Nothing was started: the state of the microscope's modules is not known",
       "Select the modules to load in the list and choose \"Selected modules\"."},
  };
  for (const auto& c : cases) {
    rec_.messages.shown.clear();
    program_->document().SetExpertMode(c.expert);
    dialogs_.choice = c.choice;
    View().OnStartUpdate();
    EXPECT_FALSE(program_->worker().IsJobPending());
    ASSERT_EQ(MessageTexts().size(), 1u) << c.choice;
    EXPECT_THAT(MessageTexts()[0], ::testing::StartsWith(c.starts));
    EXPECT_THAT(MessageTexts()[0], ::testing::HasSubstr(c.tells));
    EXPECT_EQ(rec_.messages.shown[0].caption, "Orvia Firmware Update");
  }
  EXPECT_THAT(stand_.CommandsWithCode("70009"), IsEmpty());
}

TEST_F(ModuleListTest, ModulesThatAreNotOutOfDateAreConfirmedOrRefused) {
  stand_.modules[70].version = "V3.00";
  stand_.modules[72] = test::MakeModule("StageX", "V1.0");
  Open({{"Stand", "id=\"70\" version=\"V2.00\"", ""},
        {"Focus", "id=\"71\" version=\"V1.50\"", ""},
        {"StageX", "id=\"72\" version=\"V1.0\"", ""},
        {"Lamp", "id=\"77\" version=\"V1.0\"", ""}});
  rec_.messages.defaultAnswer = qzui::MessageResult::No;
  Poll();  // the automatic question, answered No
  rec_.messages.shown.clear();
  dialogs_.choice = kChoiceSelected;

  // Stand newer: asked, No as default; No starts nothing.
  View().UserSetSelected(0, true);
  View().OnStartUpdate();
  ASSERT_EQ(rec_.messages.shown.size(), 1u);
  EXPECT_EQ(rec_.messages.shown[0].text,
            "The Microscope already has a newer Version of Stand.\r\n\r\nDO YOU REALLY WANT TO CONTINUE?");
  EXPECT_EQ(rec_.messages.shown[0].icon, qzui::MessageIcon::Question);
  EXPECT_EQ(rec_.messages.shown[0].defaultButton, 1);
  EXPECT_FALSE(program_->worker().IsJobPending());
  EXPECT_TRUE(PollingResumed());

  // Same version, then Yes: started.
  View().UserSetSelected(0, false);
  View().UserSetSelected(2, true);
  rec_.messages.answers = {qzui::MessageResult::Yes};
  View().OnStartUpdate();
  EXPECT_EQ(rec_.messages.shown.back().text,
            "StageX is up to date on the Microscope!\r\n\r\nDO YOU REALLY WANT TO CONTINUE?");
  EXPECT_TRUE(program_->worker().IsJobPending());
  program_->worker().QueueJob(nullptr, nullptr);

  // Unknown verdict: refused outside the expert mode ...
  View().UserSetSelected(2, false);
  View().UserSetSelected(3, true);
  View().OnStartUpdate();
  EXPECT_EQ(rec_.messages.shown.back().text, "Lamp can not be loaded to the Microscope!");
  EXPECT_EQ(rec_.messages.shown.back().icon, qzui::MessageIcon::Warning);
  EXPECT_FALSE(program_->worker().IsJobPending());
  EXPECT_TRUE(PollingResumed());
  // ... and asked in it.
  program_->document().SetExpertMode(true);
  rec_.messages.answers = {qzui::MessageResult::Yes};
  View().OnStartUpdate();
  EXPECT_EQ(rec_.messages.shown.back().text,
            "Lamp can not be loaded to the Microscope!\r\n\r\nDO YOU REALLY WANT TO CONTINUE?");
  EXPECT_TRUE(program_->worker().IsJobPending());
}

TEST_F(ModuleListTest, UpdateRunsAndReportsInTheListAndTheTitle) {
  stand_.modules[70].newVersion = "V2.00";
  Open(StandardModules());
  rec_.messages.defaultAnswer = qzui::MessageResult::Yes;
  dialogs_.choice = kChoiceOutOfDate;
  Poll();  // question, dialog, job queued
  ASSERT_TRUE(program_->worker().IsJobPending());
  UpdateProgress* progress = View().progress();
  ASSERT_NE(progress, nullptr);
  EXPECT_FALSE(View().IsCommandEnabled(kCmdStartUpdate));
  EXPECT_FALSE(View().IsCommandEnabled(kCmdOpen));
  View().OnStartUpdate();  // a posted start while the job waits changes nothing
  EXPECT_EQ(View().progress(), progress);

  program_->worker().RunRound();  // the update
  EXPECT_FALSE(program_->worker().IsJobPending());
  EXPECT_TRUE(stand_.modules[70].accepted);
  EXPECT_FALSE(stand_.modules[71].accepted);
  window_.RunAll();
  EXPECT_EQ(View().Row(0).texts[kColumnStatus], "updating succeeded!");
  EXPECT_THAT(View().Row(0).image, ::testing::AnyOf(kImageRunning0, kImageRunning1, kImageRunning2));
  EXPECT_EQ(View().Row(1).texts[kColumnStatus], "");
  EXPECT_EQ(program_->frame().title(), "firmware.dld - Orvia Firmware Update") << "the file name after the update";
  EXPECT_EQ(rec_.messages.shown.back().text, "Firmware Update finished successfully!");
  EXPECT_EQ(rec_.messages.shown.back().icon, qzui::MessageIcon::Information);

  // The next reading after the update shows the new version.
  for (int i = 0; i < 3; ++i) program_->worker().RunRound();
  window_.RunAll();
  EXPECT_THAT(Column(kColumnMicVersion), ElementsAre("V2.00", "V1.40"));
  EXPECT_THAT(Images(), ElementsAre(kImageSameVersion, kImageSameVersion));
}

// The closing message of an update that ended well carries what the user
// must know: here the version the stand reports after the update, which is
// not the package's.
TEST_F(ModuleListTest, TheClosingMessageSaysWhatTheUserMustKnow) {
  stand_.modules[70].newVersion = "V1.90";
  Open(StandardModules());
  UpdateOutOfDate();
  ASSERT_FALSE(rec_.messages.shown.empty());
  EXPECT_EQ(rec_.messages.shown.back().text,
            "Firmware Update finished successfully!\r\n\r\nStand: after the update the microscope reports the "
            "version V1.90, the package holds V2.00.");
  EXPECT_EQ(rec_.messages.shown.back().icon, qzui::MessageIcon::Warning);
}

// A module that refuses its first record: the row and the message say
// failed, the message says why, and the title is the file name again.
TEST_F(ModuleListTest, AFailedUpdateSaysWhyAndGivesTheTitleBack) {
  stand_.modules[70].rejectRecord = 0;
  Open(StandardModules());
  UpdateOutOfDate();
  EXPECT_EQ(View().Row(0).texts[kColumnStatus], "updating failed!");
  EXPECT_EQ(program_->frame().title(), "firmware.dld - Orvia Firmware Update");
  ASSERT_FALSE(rec_.messages.shown.empty());
  EXPECT_EQ(rec_.messages.shown.back().text,
            "Error: Firmware Update failed!\r\n\r\nStand: line 1 of Stand0.hex was not accepted after 20 tries: the "
            "module refused it (stand error)");
  EXPECT_EQ(rec_.messages.shown.back().icon, qzui::MessageIcon::Error);
  EXPECT_NE(test::ReadText(Path("histlog.txt")).find("update failed: Stand: line 1 of Stand0.hex"), std::string::npos);
}

// The stand's settings cannot be saved before the update: before any module
// is loaded the user is told so and asked, while the update waits; No loads
// nothing, Yes loads the modules and the end does not say "successfully".
TEST_F(ModuleListTest, SettingsThatCannotBeSavedAreToldAndAskedBeforeFlashing) {
  backup_.failOpen = true;
  backup_.failure = "module 73: the stand's answer to 73033 is \"1Z0000\", not a whole number";
  for (const qzui::MessageResult answer : {qzui::MessageResult::No, qzui::MessageResult::Yes}) {
    SCOPED_TRACE(answer == qzui::MessageResult::Yes ? "yes" : "no");
    stand_.modules[70] = test::MakeModule("Stand", "V1.00");
    stand_.modules[70].newVersion = "V2.00";
    if (answer == qzui::MessageResult::No) {
      Open(StandardModules(), "<configure><save-and-restore enabled=\"yes\"/></configure>");
      rec_.messages.defaultAnswer = qzui::MessageResult::Yes;
      dialogs_.choice = kChoiceOutOfDate;
      Poll();  // the automatic question, the dialog: the job queued
    } else {
      for (int i = 0; i < 4; ++i) Poll();
      View().OnStartUpdate();
    }
    ASSERT_TRUE(program_->worker().IsJobPending());
    rec_.messages.shown.clear();
    stand_.calls.clear();
    rec_.messages.answers = {answer};
    test::RunRoundWithTheWindow(program_->worker(), window_);
    const std::vector<std::string> texts = MessageTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_THAT(texts[0], ::testing::StartsWith("The microscope's settings could not be saved before the "
                                                "update:\r\nmodule 73: the stand's answer to 73033"));
    if (answer == qzui::MessageResult::No) {
      EXPECT_THAT(texts[1], ::testing::StartsWith("Nothing was loaded into the microscope"));
      EXPECT_EQ(stand_.modules[70].version, "V1.00");
      EXPECT_FALSE(stand_.modules[70].accepted);
    } else {
      EXPECT_THAT(texts[1], ::testing::StartsWith("Firmware Update finished, but the microscope's settings were not "
                                                  "kept.\r\n\r\nThe microscope's settings were not saved"));
      EXPECT_EQ(stand_.modules[70].version, "V2.00");
    }
    EXPECT_THAT(texts[1], ::testing::Not(::testing::HasSubstr("successfully")));
  }
}

// An update saved the stand's settings and failed before writing them back.
// The next start names that file and its date and lets the user choose it,
// a fresh save of the present settings, or nothing; a file once written
// back is never offered again.
TEST_F(ModuleListTest, AnUnrestoredBackupIsNamedAndTheUserChooses) {
  const std::string saved = kit_.root() + "/Data/jorvekt SN-12345 MAIN-STAND";
  stand_.modules[70].rejectRecord = 0;
  stand_.modules[70].newVersion = "V2.00";
  Open(StandardModules(), "<configure><save-and-restore enabled=\"yes\"/></configure>");
  rec_.messages.defaultAnswer = qzui::MessageResult::Yes;
  dialogs_.choice = kChoiceOutOfDate;
  Poll();  // the automatic question: the first update, nothing to reuse yet
  program_->worker().RunRound();
  window_.RunAll();
  ASSERT_THAT(backup_.log, ::testing::Contains("save " + saved + ".QZS"));
  // The file's journal entry, dated 2025-03-14 12:00 UTC.
  CJournal& journal = program_->journal();
  for (std::size_t i = 0; i < journal.GetCount(); ++i)
    if (journal.GetAt(i)->code == kCodeSavedFile) journal.GetAt(i)->time = 133864272000000000ull;
  stand_.modules[70].rejectRecord = -1;

  auto start = [&](qzui::MessageResult answer) {
    rec_.messages.shown.clear();
    rec_.messages.answers = {answer};
    backup_.log.clear();
    View().OnStartUpdate();
  };
  start(qzui::MessageResult::Cancel);
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_THAT(MessageTexts()[0], ::testing::HasSubstr("\r\n\r\n" + saved + ".QZS\r\nsaved 2025-03-14 "));
  EXPECT_THAT(MessageTexts()[0], ::testing::StartsWith("An earlier update of this microscope did not end"));
  EXPECT_EQ(rec_.messages.shown[0].buttons, qzui::MessageButtons::YesNoCancel);
  EXPECT_FALSE(program_->worker().IsJobPending()) << "Cancel starts nothing";

  start(qzui::MessageResult::Yes);  // the earlier file is written back
  ASSERT_TRUE(program_->worker().IsJobPending());
  program_->worker().RunRound();
  EXPECT_THAT(backup_.log, ElementsAre("create", "load " + saved + ".QZS", "restore"));
  EXPECT_EQ(stand_.modules[70].version, "V2.00");

  // Once written back it is not offered again: the next update saves anew
  // without a question, and fails.
  stand_.modules[70].version = "V1.00";
  stand_.modules[70].records = 0;
  stand_.modules[70].rejectRecord = 0;
  for (int i = 0; i < 4; ++i) Poll();
  start(qzui::MessageResult::Yes);
  EXPECT_THAT(MessageTexts(), IsEmpty());
  program_->worker().RunRound();
  EXPECT_THAT(backup_.log, ::testing::Contains("save " + saved + "(1).QZS"));
  stand_.modules[70].rejectRecord = -1;

  start(qzui::MessageResult::No);  // the present settings, saved afresh
  ASSERT_FALSE(MessageTexts().empty());
  EXPECT_THAT(MessageTexts()[0], ::testing::HasSubstr(saved + "(1).QZS"));
  program_->worker().RunRound();
  EXPECT_THAT(backup_.log, ElementsAre("create", "open", "comment Firmware Update", "save " + saved + "(2).QZS",
                                       "create", "load " + saved + "(2).QZS", "restore"));
}

// An update flashed every module and its write-back of the saved settings
// failed. Once a reading finds no module of the package out of date, the
// user is asked once whether to write those settings back now; Yes writes
// them alone, without any firmware command; the next start asks again as
// long as they are not written back. While a module is out of date, or the
// stand runs its loader, nothing is offered (the update offers the file).
TEST_F(ModuleListTest, SettingsNeverWrittenBackAreOfferedOnceNoModuleIsOutOfDate) {
  const std::string saved = kit_.root() + "/Data/jorvekt SN-12345 MAIN-STAND.QZS";
  stand_.modules[70].newVersion = "V2.00";
  const std::string package =
      WritePackage("pkg", StandardModules(), "<configure><save-and-restore enabled=\"yes\"/></configure>");
  // Programs started as the user starts them (their journal kept on disk);
  // their worker's own rounds wait long, the test runs them.
  constexpr std::uint32_t kLongRound = 3600 * 1000;
  program_.reset();
  ASSERT_TRUE(Make(kLongRound).InitInstance({package}));
  backup_.failRestore = true;
  UpdateOutOfDate();
  ASSERT_EQ(stand_.modules[70].version, "V2.00");
  ASSERT_EQ(test::JournalLines(program_->journal()).back(), "199 =0");
  backup_.failRestore = false;
  auto offers = [&] {
    std::vector<std::string> texts;
    for (const std::string& text : MessageTexts())
      if (text.rfind("An earlier update of this microscope saved its settings and ended before", 0) == 0)
        texts.push_back(text);
    return texts;
  };
  auto pollTwice = [&] {
    for (int i = 0; i < 8; ++i) Poll();
  };

  // Out of date again (another module): the update offers the file, not the start.
  stand_.modules[71].version = "V1.00";
  rec_.messages.shown.clear();
  rec_.messages.defaultAnswer = qzui::MessageResult::No;
  pollTwice();
  EXPECT_THAT(offers(), IsEmpty());
  stand_.modules[71].version = "V1.40";
  // Its loader runs: it holds no settings.
  stand_.masterInLoader = true;
  pollTwice();
  EXPECT_THAT(offers(), IsEmpty());
  stand_.masterInLoader = false;

  // Nothing out of date: asked once; No leaves them.
  rec_.messages.answers = {qzui::MessageResult::No};
  pollTwice();
  ASSERT_EQ(offers().size(), 1u);
  EXPECT_THAT(offers()[0], ::testing::HasSubstr("\r\n\r\n" + saved + "\r\nsaved "));
  EXPECT_THAT(offers()[0], ::testing::HasSubstr("Yes: write these saved settings back to the microscope now, "
                                                "without loading any firmware."));
  EXPECT_FALSE(program_->worker().IsJobPending());
  backup_.log.clear();

  // A start that offers them as a restore that did not end (the module's
  // mark), answered No, does not offer them twice.
  program_->ExitInstance();
  program_.reset();
  window_.DropPending();
  rec_.messages.shown.clear();
  backup_.interrupted = InterruptedRestore{kit_.root() + "\\Data\\jorvekt SN-12345 MAIN-STAND.QZS", "today"};
  rec_.messages.answers = {qzui::MessageResult::No};
  ASSERT_TRUE(Make(kLongRound).InitInstance({package}));
  pollTwice();
  EXPECT_THAT(MessageTexts(), ElementsAre(::testing::StartsWith("Writing saved settings back to the microscope did "
                                                                "not end")));
  EXPECT_FALSE(backup_.interrupted);
  backup_.log.clear();

  // The next start asks again; Yes writes them back alone.
  program_->ExitInstance();
  program_.reset();
  window_.DropPending();
  rec_.messages.shown.clear();
  rec_.messages.answers = {qzui::MessageResult::Yes};
  ASSERT_TRUE(Make(kLongRound).InitInstance({package}));
  stand_.calls.clear();
  Poll();
  ASSERT_EQ(offers().size(), 1u);
  ASSERT_TRUE(program_->worker().IsJobPending());
  program_->worker().RunRound();
  window_.RunAll();
  EXPECT_THAT(backup_.log, ElementsAre("create", "load " + saved, "restore"));
  EXPECT_THAT(test::JournalLines(program_->journal()), ::testing::Contains("105 " + saved));
  EXPECT_EQ(MessageTexts().back(), "The saved settings\r\n" + saved + "\r\nwere written back to the microscope.");
  for (const char* code : {"009", "010", "011", "018", "099"})
    EXPECT_THAT(stand_.CommandsWithCode(std::string("70") + code), IsEmpty()) << "no firmware command: " << code;
  EXPECT_THAT(stand_.CommandsWithCode("71020"), IsEmpty()) << "no end of an update";

  // Written back: asked no more.
  rec_.messages.shown.clear();
  pollTwice();
  EXPECT_THAT(offers(), IsEmpty());
}

TEST_F(ModuleListTest, StaleReadingIsDroppedWhileAJobIsPending) {
  Open(StandardModules());
  program_->worker().RunRound();  // a reading waits on the window thread
  UpdateJob job;
  program_->worker().QueueJob(&job, nullptr);
  window_.RunAll();
  EXPECT_THAT(Column(kColumnMicVersion), ElementsAre("", ""));
  program_->worker().RunRound();
}

// Rows hold their modules: a reading that arrives after another package
// was opened meets only the new rows, and the old modules stay valid as
// long as anything refers to them.
TEST_F(ModuleListTest, ReadingAfterTheDocumentChangedMeetsTheNewRows) {
  Open(StandardModules());
  const Ref<CFirmwareModule> old = View().Row(0).module;
  program_->worker().RunRound();  // reading posted
  ASSERT_TRUE(program_->OpenFile(WritePackage("other", {{"Focus", "id=\"71\" version=\"V1.40\"", ""}})));
  EXPECT_EQ(program_->document().package().modules().Find("Stand"), nullptr);
  EXPECT_EQ(old->name(), "Stand");  // still a valid object
  window_.RunAll();
  EXPECT_THAT(Column(kColumnModule), ElementsAre("Focus", "Stand"));
  EXPECT_THAT(Column(kColumnMicVersion), ElementsAre("V1.40", "V1.00"));
  EXPECT_EQ(View().Row(1).module, nullptr);
}

TEST_F(ModuleListTest, StatusBarIsHandedToTheFrame) {
  View().OnInitialUpdate();
  EXPECT_EQ(program_->frame().statusWindow(), MainFrame::kStatusBarId);
}

}  // namespace
}  // namespace jorvekt
