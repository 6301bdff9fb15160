// The reset-to-default page model: its set-up, the reset with and without a
// backup, and loading and saving procedure files.
#include <filesystem>
#include <fstream>

#include "platform/testsupport/temp_dir.h"
#include "wizard/tests/wizard_test_support.h"

namespace {

using namespace wiztest;
using sundrell::CUJO2PCOReset2Default;
namespace ctl = sundrell::resetctl;

// Drives the page that resets a UJO2 stand to default data, with a scripted kit API in place of
// the hardware, and judges it by the commands sent, the boxes shown and the files asked for. The
// fixture opens the rig, links the engine to the stand, a policy and recording services, then
// initialises the page and forgets the calls made so far. A test queues message box answers and a
// file name, triggers a page handler, and then reads the recorded commands, dialog requests and
// engine state. The dialog stub keeps every request and returns one preset answer, which stands
// for a cancel while it is empty.
class RecordingFileDialogs : public qz::FileDialogs {
 public:
  std::string Ask(const qz::FileDialogRequest& request) override {
    requests.push_back(request);
    return answer;
  }
  std::vector<qz::FileDialogRequest> requests;
  std::string answer;
};

class ResetPageTest : public ::testing::Test {
 protected:
  // The order counts: the files and scripted answers must be there before the rig opens the stand,
  // and the page needs its engine and stand before OnInitDialog. The calls are cleared last, so
  // that a test sees only what it caused itself.
  void SetUp() override {
    std::ofstream(dir.Path("kyr.ini")) << "[Configuration]\nTrdiamod=Trdia8 COM1 1\n";
    // The text gives the file a size above zero, without which the check for an emptied trace file
    // would prove nothing.
    std::ofstream(dir.Path("UJO2LogFile.txt")) << "old trace";
    rig.kyr.On("GetOrviaRootDir").Default(Result(1).Text("dst", dir.path()));
    rig.kyr.On("GetOrviaLogConfFile").Default(Result(1).Text("dst", "kyr.ini"));
    rig.kyr.On("TurGetHardwareMode").Returns(1);
    rig.kyr.On("TurGetUpperLimit").Returns(6);
    rig.Open("UJO2");
    ui.messages = &rig.recorded.messages;
    ui.waitCursor = &rig.recorded.waitCursor;
    ui.clock = &rig.recorded.clock;
    ui.fileDialogs = &files;
    engine.SetLinks(&rig.stand, &policy, ui);
    page.SetEngine(&engine);
    page.SetStand(&rig.stand);
    page.OnInitDialog();
    rig.kyr.ClearCalls();
  }
  // Keeps the order of sending and covers everything since the last ClearCalls, so a second run
  // within one test has to clear first.
  std::vector<std::string> Commands() const {
    std::vector<std::string> commands;
    for (const FakeCall& call : rig.kyr.CallsTo("KyrByPass")) commands.push_back(call.Arg("command"));
    return commands;
  }
  // Replaces the whole queue, so answers left from an earlier run cannot slip in. For a reset the
  // first answer goes to the overwrite question and the second to the backup question.
  void Answer(std::initializer_list<qzui::MessageResult> answers) {
    rig.recorded.messages.answers.assign(answers.begin(), answers.end());
  }
  void Click(qzui::ControlId id) { page.view().UserClick(id); }

  // Members are built in this order and destroyed in reverse. The engine takes a path from dir,
  // and policy and page take parts of rig, so dir and rig must stay above them.
  qztest::TempDir dir;
  WizardRig rig;
  sundrell::WizardProcedurePolicy policy{rig.stand};
  RecordingFileDialogs files;
  qz::ProcedureEngineUi ui;
  qz::CUJO2VerfahrensUmschaltung engine{dir.Path("UJO2LogFile.txt")};
  CUJO2PCOReset2Default page{rig.ui, "mic\\WizEng.hlp"};
};

TEST_F(ResetPageTest, SetUpColoursTheLabelsAndSwitchesTheEngineToDirectRemote) {
  EXPECT_EQ(page.TextColor(ctl::kRecommendation), qzui::Rgb(0, 128, 200));
  EXPECT_EQ(page.TextColor(ctl::kImportant), qzui::Rgb(200, 0, 0));
  EXPECT_EQ(page.TextColor(ctl::kProgress), qzui::Rgb(200, 0, 0));
  EXPECT_EQ(page.TextColor(ctl::kInformation), qzui::kDefaultColor);
  EXPECT_FALSE(page.view().IsVisible(ctl::kProgress));
  EXPECT_EQ(page.view().Text(ctl::kResetButton), "Reset to default data");
  EXPECT_TRUE(engine.DirectRemote().IsHardwareAvailable());
  EXPECT_EQ(std::filesystem::file_size(dir.Path("UJO2LogFile.txt")), 0u) << "the trace file is emptied";
  engine.MicSetMethod(qz::kMethodPH);
  EXPECT_EQ(Commands(), std::vector<std::string>{"82035 1"}) << "methods go through the direct remote link";
  page.OnHelp();
  ASSERT_EQ(rig.recorded.help.requests.size(), 1u);
  EXPECT_EQ(rig.recorded.help.requests[0], (std::pair<std::string, std::int32_t>{"mic\\WizEng.hlp", 5020}));
  EXPECT_TRUE(page.OnWizardNext());
}

TEST_F(ResetPageTest, NoToTheFirstQuestionChangesNothingButTheEngineShowsItsMessagesFromNowOn) {
  // A copy of the engine before the click, as the reference for DiffersFrom after the No.
  qz::CUJO2VerfahrensUmschaltung before;
  before.CopyFrom(engine);
  Answer({qzui::MessageResult::No});
  Click(ctl::kResetButton);
  ASSERT_EQ(rig.boxes().size(), 1u);
  EXPECT_EQ(rig.boxes()[0].text,
            "You will overwrite now all(!) actual UJO2 Settings with default values! Are you sure to do that?");
  EXPECT_TRUE(Commands().empty());
  EXPECT_FALSE(engine.DiffersFrom(before));
  engine.ShowInfoMessage("shown");
  EXPECT_EQ(rig.boxes().back().text, "shown");
}

TEST_F(ResetPageTest, YesWithoutBackupWritesTheDefaultsAndReadsTheStandBack) {
  Answer({qzui::MessageResult::Yes, qzui::MessageResult::No});
  // The label is hidden again by the time the handler returns, so its visibility has to be sampled
  // while the closing note is on display.
  bool labelShownAtTheNote = false;
  rig.recorded.messages.onShow = [&](const qzui::MessageRequest& box) {
    if (box.icon == qzui::MessageIcon::Information) labelShownAtTheNote = page.view().IsVisible(ctl::kProgress);
  };
  // Allows a method that the reset has to take away; otherwise the darkfield check at the end
  // could hold without any reset.
  engine.SetMethodAllowed(3, qz::kMethodDF, true);
  page.OnToDefault();
  EXPECT_TRUE(files.requests.empty());
  const std::vector<std::string> commands = Commands();
  // A lower bound of 62 commands. Index 0 is the brightfield command, so the block of 54 fills
  // indexes 1 to 54 and commands[54] is its last entry.
  ASSERT_GE(commands.size(), 1u + 54u + 6u + 1u);
  EXPECT_EQ(commands.front(), "82035 0") << "brightfield first";
  EXPECT_EQ(commands[1], "82031 1 4 0000000000000001");
  EXPECT_EQ(commands[54], "82038 6 -1");
  EXPECT_EQ(commands.back(), "82035 0") << "brightfield again at the end";
  EXPECT_GE(rig.kyr.CallCount("TurGetLensPosDataCM"), 2 * 6 * 7) << "read back by the reset and the reload";
  ASSERT_EQ(rig.boxes().size(), 3u);
  EXPECT_EQ(rig.boxes()[1].text, "Would you like to save the old REVAR2 data?");
  EXPECT_EQ(rig.boxes()[2].text, "Your Microscope is now reseted to default values! Please start the configuration.");
  EXPECT_TRUE(labelShownAtTheNote);
  EXPECT_EQ(page.view().Text(ctl::kProgress), "writing default data ...");
  EXPECT_FALSE(page.view().IsVisible(ctl::kProgress));
  EXPECT_FALSE(engine.IsMethodAllowed(3, qz::kMethodDF)) << "the stand allows no darkfield after the reset";
  EXPECT_TRUE(engine.IsMethodAllowed(1, qz::kMethodBF));
  EXPECT_EQ(engine.GetSelectedMethod(), qz::kMethodBF);
  // Depth 0 means that each wait cursor begun was also ended; the next check rules out that none
  // was begun at all.
  EXPECT_EQ(rig.recorded.waitCursor.depth, 0);
  EXPECT_GE(rig.recorded.waitCursor.begun, 1);
}

TEST_F(ResetPageTest, YesWithBackupSavesThePresentDataFirst) {
  Answer({qzui::MessageResult::Yes, qzui::MessageResult::Yes});
  files.answer = dir.Path("backup.ver");
  page.OnToDefault();
  ASSERT_EQ(files.requests.size(), 1u);
  EXPECT_TRUE(files.requests[0].save);
  EXPECT_EQ(files.requests[0].title, "Select the name of the file you like to make your data backup ...");
  EXPECT_TRUE(std::filesystem::exists(files.answer));
  EXPECT_EQ(Commands().front(), "82035 0");

  // The first reset used up both answers and left more than 54 commands behind, so the answers are
  // queued again and the calls cleared before the cancelled run.
  files.answer.clear();
  Answer({qzui::MessageResult::Yes, qzui::MessageResult::Yes});
  rig.kyr.ClearCalls();
  page.OnToDefault();
  EXPECT_GT(Commands().size(), 54u) << "a cancelled backup dialog still resets";
}

TEST_F(ResetPageTest, LoadingAllowsBrightfieldFirstThenLoadsTheFileOverTheData) {
  files.answer = dir.Path("saved.ver");
  // Saved from the untouched engine, which is changed only afterwards, so brightfield as the
  // selected method at the end has to come from the load.
  engine.SaveProcedureToFile(files.answer);
  rig.kyr.ClearCalls();
  engine.SetMethodAllowed(1, qz::kMethodBF, false);
  engine.SetSelectedMethod(qz::kMethodIC);
  page.OnLoadProcedureSettings();
  ASSERT_EQ(files.requests.size(), 1u);
  EXPECT_FALSE(files.requests[0].save);
  EXPECT_EQ(files.requests[0].title, "Load a REVAR2 procedure change over file...");
  const std::vector<std::string> commands = Commands();
  ASSERT_GT(commands.size(), 1u);
  EXPECT_EQ(commands[0], "82035 0");
  EXPECT_EQ(commands[1], "82031 1 4 0000000000000001") << "then the file programs the stand";
  EXPECT_EQ(engine.GetSelectedMethod(), qz::kMethodBF);
  EXPECT_FALSE(page.view().IsVisible(ctl::kProgress));
  EXPECT_EQ(page.view().Text(ctl::kProgress), "loading data ...");
  EXPECT_EQ(rig.recorded.waitCursor.depth, 0);
}

TEST_F(ResetPageTest, ACancelledLoadStillReloadsFromTheStand) {
  page.OnLoadProcedureSettings();
  const std::vector<std::string> commands = Commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands[0], "82035 0");
  // Counts the commands that start with 82031, the first one a loaded file sends. None may appear
  // here, while the lens reads below show that the reload still took place.
  EXPECT_EQ(
      std::count_if(commands.begin(), commands.end(), [](const std::string& c) { return c.rfind("82031", 0) == 0; }),
      0);
  EXPECT_GT(rig.kyr.CallCount("TurGetLensPosDataCM"), 0);
}

TEST_F(ResetPageTest, SavingWritesTheChosenFileAndACancelWritesNothing) {
  Click(ctl::kSaveButton);
  ASSERT_EQ(files.requests.size(), 1u);
  EXPECT_TRUE(files.requests[0].save);
  EXPECT_EQ(files.requests[0].title, "Save the REVAR2 procedure change over file...");
  // The first click ran with an empty answer. Checking the same path now shows that the file found
  // later comes from the second click.
  EXPECT_FALSE(std::filesystem::exists(dir.Path("saved.ver")));
  files.answer = dir.Path("saved.ver");
  Click(ctl::kSaveButton);
  EXPECT_TRUE(std::filesystem::exists(files.answer));
  EXPECT_EQ(page.view().Text(ctl::kProgress), "saving data ...");
  EXPECT_FALSE(page.view().IsVisible(ctl::kProgress));
  EXPECT_TRUE(Commands().empty()) << "saving sends nothing";
}

}  // namespace
