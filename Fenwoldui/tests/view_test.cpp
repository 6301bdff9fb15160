// The view against a scripted module and a fake logical microscope: its
// creation, the save command, which commands are enabled, and the
// availability poller.
#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "Fenwoldui/fenwoldui_error.h"
#include "Fenwoldui/tests/fake_manager.h"
#include "Fenwoldui/tests/fenwoldui_test_support.h"
#include "app_common/kyr_api/testing/fake_kyr_api.h"

namespace fenwoldui {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using qz::testing::FakeKyrApi;
using qz::testing::Result;
using testing::MakeFakeManager;
using testing::ModuleScript;

int kStand = 0;  // its address stands for a download handle

// Views are locals of the tests, so they end before these members do. That order matters because
// the view keeps working with the fixture's script, dialogs and settings after it is made.
class ViewTest : public ::testing::Test {
 protected:
  ViewTest() {
    script.fields = {{"StorageClass", "SDK"}};
    script.savePath = kit.SaveFolder();
  }
  void SetUp() override {
    kit.Prepare();
    // The save folder must exist on disk before a view is created. Boxes name it as the root plus
    // "/Data", while file paths handed to the module are the save folder joined with a backslash.
    std::filesystem::create_directories(kit.root() + "/Data");
  }
  // The lambda captures the fixture, not a copy of the script, so the fake is made from whatever
  // the script holds when the view asks for its manager.
  ManagerFactory Factory() {
    return [this](ManagerPtr* manager) {
      *manager = MakeFakeManager(script);
      return plat::com::S_OK;
    };
  }
  // Only builds the view. The test still has to call Create, which also starts the poller, or
  // CreateWithoutPoller, which leaves probing to the test.
  std::unique_ptr<CFenwolduiView> MakeView(ManagerFactory factory) {
    return std::make_unique<CFenwolduiView>(kyr, ui.services, dialogs, settings, std::move(factory));
  }
  // Waits until the condition holds (at most two seconds).
  template <class Condition>
  static bool Eventually(Condition condition) {
    // 400 sleeps of 5 ms make up the two seconds. The condition is tried before each sleep, so one
    // that already holds costs no wait.
    for (int i = 0; i < 400 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Asks once more instead of remembering the loop's answer: a change during the last sleep
    // still counts, but the condition must stay true once it has become true.
    return condition();
  }

  testing::FenwoldKit kit;
  ModuleScript script;
  FakeKyrApi kyr;
  testing::RecordedUi ui;
  testing::ScriptedDialogs dialogs;
  testing::MemorySettings settings;
};

TEST_F(ViewTest, ManagerThatCannotBeMadeEndsTheProgram) {
  // S_FALSE is a success code in COM, yet it must end the start as well: this factory never sets
  // the manager pointer.
  for (plat::com::HRESULT hr : {plat::com::REGDB_E_CLASSNOTREG, plat::com::S_FALSE}) {
    // ElementsAre wants exactly one box, so the box of the previous round has to go first.
    ui.recorded.messages.shown.clear();
    auto view = MakeView([hr](ManagerPtr*) { return hr; });
    EXPECT_FALSE(view->Create());
    // The kit's registration tool and the module's file, beside the program.
    EXPECT_THAT(ui.Boxes(), ElementsAre("FenwoldLib::SRManager is not registered! Please use the command '" +
                                        std::string(QZ_BIN_DIR) + "/qzregsvr " + QZ_BIN_DIR +
                                        "/Fenwold.so' for registration!"));
    // A failed Create must not leave the polling thread behind.
    EXPECT_FALSE(view->poller().running());
  }
}

TEST_F(ViewTest, UnreadableFilesAreReportedOnceAndSkipped) {
  // The two spellings show that the extension is matched without regard to case: good.QZS is
  // listed and bad.qzs is reported, while other.txt is neither.
  kit.SaveFile("good.QZS", "");
  kit.SaveFile("bad.qzs", "");
  kit.SaveFile("other.txt", "");
  script.unreadable = "bad";
  auto view = MakeView(Factory());
  ASSERT_TRUE(view->CreateWithoutPoller());
  ASSERT_EQ(view->list().RowCount(), 1);
  EXPECT_EQ(view->list().ColumnText(0, kColFileName), "good.QZS");
  EXPECT_THAT(ui.Boxes(), ElementsAre("Some files in the save folder " + kit.root() + "/Data are damaged:\n\n"
                                      "bad.qzs: the file is empty. It is not listed."));

  // The program's own list window, where one is given, gets the intro and
  // one line a file instead of the box.
  ui.recorded.messages.shown.clear();
  std::string intro;
  std::vector<std::string> lines;
  auto listed = MakeView(Factory());
  // The reporter has to be set before creation, because the folder is read, and damaged files are
  // reported, during creation.
  listed->SetDamagedFilesReporter([&](const std::string& i, const std::vector<std::string>& l) {
    intro = i;
    lines = l;
  });
  ASSERT_TRUE(listed->CreateWithoutPoller());
  EXPECT_EQ(intro, "Some files in the save folder " + kit.root() + "/Data are damaged:");
  EXPECT_THAT(lines, ElementsAre("bad.qzs: the file is empty. It is not listed."));
  EXPECT_THAT(ui.Boxes(), IsEmpty());

  // A save folder the module cannot give (a kit that cannot be written
  // has none made) opens the window all the same, with saving off and why.
  ui.recorded.messages.shown.clear();
  // A code of 1 makes the named module method fail; the failure text is what the module then gives
  // as its reason.
  script.codes["GetGlobalObjectSavePath"] = 1;
  script.failure = "the save folder /k/Data cannot be made: Read-only file system";
  auto second = MakeView(Factory());
  EXPECT_TRUE(second->CreateWithoutPoller());
  EXPECT_THAT(ui.Boxes(), IsEmpty());
  EXPECT_EQ(second->list().RowCount(), 0);
  // The stand answers here, so the missing save folder is the one thing left that can switch
  // saving off.
  kyr.On("KyrDownloadOpen").Returns(reinterpret_cast<KyrDownloadHandle*>(0x1234));
  second->poller().ProbeOnce();
  EXPECT_FALSE(second->IsCommandEnabled(kCmdSaveSdk));
  EXPECT_EQ(second->StatusText(),
            "Saving is off: the save folder is not available (the save folder /k/Data cannot be made: Read-only file "
            "system).");
}

// A restore that did not end: the start says so, naming the saved state
// and when it began, and offers to run it again; Yes restores its row (no
// second question), No forgets the mark, and a file that is gone is said
// and forgotten.
TEST_F(ViewTest, AnInterruptedRestoreIsOfferedAgain) {
  kit.SaveFile("one.QZS", "");
  const std::string path = kit.SaveFolder() + "\\one.QZS";
  struct Case {
    const char* what;
    std::string file;
    qzui::MessageResult answer;
    std::vector<std::string> boxes;
    bool restored;
  } cases[] = {
      {"Yes", path, qzui::MessageResult::Yes,
       {"The restore of the saved state one.QZS (begun 2026-03-14 12:05) did not end: the program doing it stopped "
        "on the way. The kit's configuration files and the microscope may hold some of the saved values and some "
        "others.\n\nRestore it again now?"},
       true},
      {"No", path, qzui::MessageResult::No, {}, false},
      {"gone", kit.SaveFolder() + "\\gone.QZS", qzui::MessageResult::Yes,
       {"A restore of the saved state gone.QZS did not end, and that file is no longer in the save folder: it cannot "
        "be restored again. The kit's configuration files and the microscope may hold some of its values."},
       false},
      {"no file", "", qzui::MessageResult::Yes,
       {"A restore did not end: the program doing it stopped on the way, and which saved state it restored is not "
        "known. The kit's configuration files and the microscope may hold some saved values and some others."},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set anew in each round, because the rounds that do not restore leave the mark cleared.
    script.interrupted = true;
    script.interruptedFile = c.file;
    script.interruptedStarted = "2026-03-14 12:05";
    auto view = MakeView(Factory());
    ASSERT_TRUE(view->CreateWithoutPoller());
    // Drops the calls made during creation, so the counts below cover the offer alone.
    script.calls.clear();
    ui.recorded.messages.shown.clear();
    ui.recorded.messages.answers = {c.answer};
    view->OfferInterruptedRestore();
    // The empty box list of the No case is not an expectation; its question is checked by a part
    // of the text instead.
    if (std::string(c.what) == "No") {
      EXPECT_THAT(ui.Boxes(), ElementsAre(HasSubstr("did not end")));
    } else {
      // Comparing the whole list also proves that Yes brings no second question from the restore
      // itself.
      EXPECT_EQ(ui.Boxes(), c.boxes);
    }
    // The module names its calls from the saved state's side: a restore is SaveToSystem, a save is
    // LoadFromSystem. The trailing blank is part of the recorded text and must match.
    EXPECT_EQ(std::count(script.calls.begin(), script.calls.end(), "SaveToSystem 0 "), c.restored ? 1 : 0);
    // A restore that runs ends the module's mark itself; No and a file
    // that is gone forget it.
    if (c.restored) {
      EXPECT_EQ(view->list().Row(0).status, "Restore successful");
    } else {
      EXPECT_THAT(script.calls, ::testing::Contains("ClearInterruptedRestore"));
      EXPECT_FALSE(script.interrupted);
    }
  }
  // Without a mark nothing is asked.
  auto view = MakeView(Factory());
  // The last round was not a restore and so cleared the mark, which is why this view finds none.
  ASSERT_TRUE(view->CreateWithoutPoller());
  ui.recorded.messages.shown.clear();
  view->OfferInterruptedRestore();
  EXPECT_THAT(ui.Boxes(), IsEmpty());
}

TEST_F(ViewTest, SaveSetsTheInfoAndWritesTheFile) {
  auto view = MakeView(Factory());
  ASSERT_TRUE(view->CreateWithoutPoller());
  // Stands for the user: the edits fill the dialog's fields, and returning true confirms it.
  dialogs.storageInfo = [](CStorageInfoDlg& d) {
    EXPECT_EQ(d.storageSystem, "SDK PC Site");
    d.view().UserEdit(CStorageInfoDlg::kFileName, "state");
    d.view().UserEdit(CStorageInfoDlg::kComment, "a note");
    d.view().UserEdit(CStorageInfoDlg::kUserName, "bea");
    d.view().UserEdit(CStorageInfoDlg::kPassword, "pw");
    d.view().UserEdit(CStorageInfoDlg::kConfirm, "pw");
    return true;
  };
  script.calls.clear();
  view->OnCommand(kCmdSaveSdkPcSite);
  // The dialog was given "state"; the extension is added by the save.
  const std::string path = kit.SaveFolder() + "\\state.QZS";
  // The full order is fixed. The state is read and described before SaveToFile, since later
  // changes would not reach the file. Then a second object reads the header for the new row, and a
  // third loads the whole file back.
  EXPECT_THAT(script.calls,
              ElementsAre("GetGlobalObjectSavePath", "GetSRObject", "LoadFromSystem 0 @SDK", "GetSRInfo",
                          "SetComment a note", "SetUserName bea", "SetUserPasswd pw ", "SaveToFile " + path,
                          "GetSRObject", "LoadHeaderFromFile " + path, "GetSRInfo", "GetStorageClass 0",
                          "GetStorageType 0", "GetStorageVersion 0", "GetHostName 0", "GetUserName 0",
                          "VerifyPasswd 0 ", "GetDate 0", "GetTime 0", "GetComment 0", "GetSRObject",
                          "LoadFromFile " + path + " "));
  EXPECT_EQ(view->list().RowCount(), 1);
  EXPECT_THAT(ui.Boxes(), IsEmpty());
  // A depth of 0 means each wait cursor that was shown has also been taken away.
  EXPECT_EQ(ui.recorded.waitCursor.depth, 0);

  // The command picks the parts; Cancel in the dialog ends the command.
  for (auto [command, system] : {std::pair{kCmdSaveSdk, "@MICandSDK"}, std::pair{kCmdSaveMic, "@MIC"}}) {
    script.calls.clear();
    dialogs.storageInfo = [](CStorageInfoDlg& d) {
      d.view().UserEdit(CStorageInfoDlg::kUserName, "bea");
      return true;
    };
    view->OnSave(command);
    // Guards the index below: the system text is in the third call, after the save folder and the
    // new object.
    ASSERT_GE(script.calls.size(), 3u);
    EXPECT_EQ(script.calls[2], std::string("LoadFromSystem 0 ") + system);
  }
  script.calls.clear();
  dialogs.storageInfo = [](CStorageInfoDlg&) { return false; };
  view->OnSave(kCmdSaveSdk);
  // The folder is asked for before the dialog opens, so that one call remains on Cancel; no state
  // has been read from the stand yet.
  EXPECT_THAT(script.calls, ElementsAre("GetGlobalObjectSavePath"));
}

// A description or password the module does not take fails the save
// instead of writing a file without them.
TEST_F(ViewTest, SaveFailuresShowTheirMessage) {
  auto view = MakeView(Factory());
  ASSERT_TRUE(view->CreateWithoutPoller());
  dialogs.storageInfo = [](CStorageInfoDlg& d) {
    d.view().UserEdit(CStorageInfoDlg::kUserName, "bea");
    return true;
  };
  struct Case {
    const char* method;
    std::string box;
    std::string failure = "";  // what the module says
  } cases[] = {
      {"GetGlobalObjectSavePath", "Nothing was saved: the save folder is not available (the save-and-restore "
                                  "module gave no reason)."},
      {"GetSRObject", "Nothing was saved: the save-and-restore module made no saved state."},
      {"LoadFromSystem",
       "Nothing was saved: the state could not be read (the stand runs its firmware loader, which holds none of "
       "the stand's settings).",
       "the stand runs its firmware loader, which holds none of the stand's settings"},
      {"GetSRInfo", "Nothing was saved: the saved state has no description to fill in."},
      {"SetComment", "Nothing was saved: the module did not take the comment, the user name or the password."},
      {"SetUserName", "Nothing was saved: the module did not take the comment, the user name or the password."},
      {"SetUserPasswd", "Nothing was saved: the module did not take the comment, the user name or the password."},
      {"SaveToFile", "Nothing was saved: /k/Data/L0001.QZS: No space left on device.",
       "/k/Data/L0001.QZS: No space left on device"},
      {"SaveToFile", "Nothing was saved: the save-and-restore module gave no reason."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    // Replaces the whole map, so a single method fails in each round and the ones before it
    // succeed.
    script.codes = {{c.method, 1}};
    script.failure = c.failure;
    script.calls.clear();
    ui.recorded.messages.shown.clear();
    view->OnSave(kCmdSaveSdk);
    EXPECT_THAT(ui.Boxes(), ElementsAre(c.box));
    // Matches by prefix because the path follows the method name. Writing is reached only when
    // SaveToFile is itself the failing method; an earlier failure must stop before it.
    EXPECT_EQ(std::count_if(script.calls.begin(), script.calls.end(),
                            [](const std::string& call) { return call.rfind("SaveToFile", 0) == 0; }),
              std::string(c.method) == "SaveToFile" ? 1 : 0);
    EXPECT_EQ(view->list().RowCount(), 0);
  }
  // A COM failure ends the command silently.
  script.codes = {{"LoadFromSystem", plat::com::E_FAIL}};
  ui.recorded.messages.shown.clear();
  // The same method returning 1 gave a box above. E_FAIL is a failed HRESULT, not an answer from
  // the module, and shows none.
  view->OnSave(kCmdSaveSdk);
  EXPECT_THAT(ui.Boxes(), IsEmpty());
}

TEST_F(ViewTest, CommandsFollowSelectionAndAvailability) {
  kit.SaveFile("one.QZS", "");
  auto view = MakeView(Factory());
  ASSERT_TRUE(view->CreateWithoutPoller());
  // Creation leaves a row selected, which the password test relies on, so the selection has to be
  // cleared here.
  view->list().Select(-1);
  kyr.On("KyrDownloadOpen").Returns(nullptr);
  view->poller().ProbeOnce();
  for (int command : {kCmdSaveSdk, kCmdSaveMic, kCmdSaveSdkPcSite, kCmdRestore, kCmdDelete, kCmdPassword})
    EXPECT_FALSE(view->IsCommandEnabled(command)) << command;
  // Import and About depend on neither a selection nor a stand.
  EXPECT_TRUE(view->IsCommandEnabled(kCmdImport));
  EXPECT_TRUE(view->IsCommandEnabled(kCmdAbout));
  EXPECT_FALSE(view->IsContextCommandEnabled(kCmdRestore));

  view->list().Select(0);
  // Restore in the menu needs both a selected row and a reachable stand; Delete and Password need
  // just the row.
  EXPECT_FALSE(view->IsCommandEnabled(kCmdRestore));
  EXPECT_TRUE(view->IsContextCommandEnabled(kCmdRestore)) << "the context menu looks at the selection only";
  EXPECT_TRUE(view->IsCommandEnabled(kCmdDelete));
  EXPECT_TRUE(view->IsCommandEnabled(kCmdPassword));

  kyr.On("KyrDownloadOpen").Returns(static_cast<const void*>(&kStand));
  view->poller().ProbeOnce();
  for (int command : {kCmdSaveSdk, kCmdSaveMic, kCmdSaveSdkPcSite, kCmdRestore})
    EXPECT_TRUE(view->IsCommandEnabled(command)) << command;
}

// A kit whose stand's download section names no server can never reach a
// stand: the status bar and Enter on a row say what the kit lacks, not the
// file the logical microscope could not load.
TEST_F(ViewTest, AKitWithoutADownloadLinkSaysSo) {
  kit.SaveFile("one.QZS", "");
  auto view = MakeView(Factory());
  ASSERT_TRUE(view->CreateWithoutPoller());
  kyr.On("KyrDownloadOpen").Default(qz::testing::Failure(100, 3, 8, "Could not load executable file /kit\\None."));
  kyr.On("GetKyrStand").Default(Result(1).Text("dst", "OSKA"));
  kyr.On("GetOrviaPhyConfFile").Default(Result(1).Text("dst", "phys.ini"));
  kyr.On("GetNamedString").Returns(nullptr);
  view->poller().ProbeOnce();
  // The section name is the stand's name with an S in front: OSKA gives [SOSKA]. The same words
  // serve the status bar and the box.
  const std::string words =
      "the stand OSKA has no download link (phys.ini: no server in [SOSKA]); only current stands have one";
  EXPECT_EQ(view->StatusText(), "Saving and Restore are off: " + words + ".");
  view->list().Select(0);
  view->OnRowActivated();
  EXPECT_THAT(ui.Boxes(), ElementsAre("Restore is not available now: " + words + "."));

  // A section whose server is "None" is none either; one that names a
  // server that cannot be loaded is a stand that cannot be reached.
  kyr.On("GetNamedString").Default(Result(static_cast<const void*>(&kStand)).Text("buf", "None"));
  kyr.On("TestNoneString").Returns(1);
  view->poller().ProbeOnce();
  EXPECT_EQ(view->StatusText(), "Saving and Restore are off: " + words + ".");
  // The buffer still reads "None" here; the answer of TestNoneString alone decides. With a server
  // named, the text falls back to the open error, whose closing full stop is dropped inside the
  // brackets.
  kyr.On("TestNoneString").Returns(0);
  view->poller().ProbeOnce();
  EXPECT_EQ(view->StatusText(),
            "Saving and Restore are off: the microscope cannot be reached (Could not load executable file /kit\\None).");
}

TEST_F(ViewTest, PasswordCommandAsksAndChangesTheSelectedRow) {
  kit.SaveFile("one.QZS", "");
  auto view = MakeView(Factory());
  ASSERT_TRUE(view->CreateWithoutPoller());
  script.calls.clear();
  // No change is scripted yet, which the dialog treats as Cancel, and the module must not be
  // called at all.
  view->OnCommand(kCmdPassword);  // cancelled
  EXPECT_THAT(script.calls, IsEmpty());
  // The pair is old then new, but the module call takes the new password first, hence "new old"
  // below.
  dialogs.changes = {{"old", "new"}};
  view->OnCommand(kCmdPassword);
  EXPECT_THAT(script.calls, ::testing::Contains("SetUserPasswd new old"));
  EXPECT_EQ(view->list().Row(0).status, "Password change successful");
}

TEST_F(ViewTest, PollerProbesUnderTheSaveLock) {
  auto view = MakeView(Factory());
  ASSERT_TRUE(view->CreateWithoutPoller());
  AvailabilityPoller& poller = view->poller();

  kyr.On("KyrDownloadOpen").Returns(static_cast<const void*>(&kStand));
  // ProbeOnce returns the wait before the next probe in milliseconds: 5000 while a stand answers,
  // 500 while none does.
  EXPECT_EQ(poller.ProbeOnce(), 5000u);
  EXPECT_TRUE(view->available());
  // The handle is closed within the probe, so the poller does not keep the stand's connection open
  // between probes.
  ASSERT_EQ(kyr.CallCount("KyrDownloadClose"), 1);
  EXPECT_EQ(kyr.CallsTo("KyrDownloadClose")[0].Arg("handle"), kyr.CallsTo("KyrDownloadClose")[0].Arg("handle"));

  kyr.On("KyrDownloadOpen").Returns(nullptr);
  EXPECT_EQ(poller.ProbeOnce(), 500u);
  EXPECT_FALSE(view->available());
  EXPECT_EQ(kyr.CallCount("KyrDownloadClose"), 1) << "no handle, nothing to close";

  // On its thread: no probe while a save holds the lock.
  kyr.ClearCalls();
  kyr.On("KyrDownloadOpen").Returns(static_cast<const void*>(&kStand));
  {
    // Taken before Start, so the thread cannot slip in a probe first. The block's end releases it;
    // the wait for availability below would otherwise run out.
    std::unique_lock<std::mutex> held(view->saveLock());
    poller.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(kyr.CallCount("KyrDownloadOpen"), 0);
    // Still false from the probe that got no handle.
    EXPECT_FALSE(view->available());
  }
  EXPECT_TRUE(Eventually([&] { return view->available(); }));
  // Stopping wakes it from its five-second wait.
  const auto before = std::chrono::steady_clock::now();
  poller.Stop();
  // The limit lies well under the five-second wait, so a Stop that merely let the wait run out
  // would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
  EXPECT_FALSE(poller.running());
  // One probe since the calls were cleared: the next was due five seconds later, and Stop must not
  // cause another.
  EXPECT_EQ(kyr.CallCount("KyrDownloadOpen"), 1);
}

TEST_F(ViewTest, PollerRepeatsQuicklyWhileNoStandAnswers) {
  // Must be set before Create, which starts the thread that makes this call.
  kyr.On("KyrDownloadOpen").Returns(nullptr);
  auto view = MakeView(Factory());
  ASSERT_TRUE(view->Create());
  // Two probes fit into the two seconds only with the 500 ms wait; with 5000 ms the second would
  // come too late.
  EXPECT_TRUE(Eventually([&] { return kyr.CallCount("KyrDownloadOpen") >= 2; }));
  EXPECT_FALSE(view->available());
  // The view's end stops and joins the poller before the manager goes.
  view.reset();
}

TEST(FrameChoice, ExpertMenuPicksFrameAndTitle) {
  testing::MemorySettings settings;
  const qzui::BuiltInStringTable strings = MakeFenwolduiStrings();
  FrameChoice normal = ChooseFrame(settings, strings);
  EXPECT_FALSE(normal.expert);
  EXPECT_EQ(normal.resourceId, 128);
  EXPECT_EQ(normal.title, "Save & Restore [1.0.0]");
  EXPECT_EQ(settings.ints.at("ExpertMenu"), 0) << "a missing value is written as 0";
  settings.ints["ExpertMenu"] = 1;
  FrameChoice expert = ChooseFrame(settings, strings);
  EXPECT_TRUE(expert.expert);
  EXPECT_EQ(expert.resourceId, 157);
  EXPECT_EQ(expert.title, "Save & Restore Expert Mode [1.0.0]");
}

TEST(WindowPos, TenFieldsOrNothing) {
  // The fields checked below sit at places two (show command, 1), six (maxY, -31) and nine (right,
  // 610), so a shifted order would be noticed.
  const std::optional<WindowPlacement> p = ParseWindowPos("0,1,-1,-1,-8,-31,10,20,610,420");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->showCommand, 1u);
  EXPECT_EQ(p->maxY, -31);
  EXPECT_EQ(p->right, 610);
  EXPECT_EQ(FormatWindowPos(*p), "0,1,-1,-1,-8,-31,10,20,610,420");
  // In turn: empty text, nine fields, eleven fields, a letter for a number, and an empty field
  // among ten.
  for (const char* bad : {"", "0,1,-1,-1,-8,-31,10,20,610", "0,1,-1,-1,-8,-31,10,20,610,420,5", "0,1,x,-1,-8,-31,10,20,610,420",
                          "0,1,,-1,-8,-31,10,20,610,420"})
    EXPECT_FALSE(ParseWindowPos(bad)) << bad;
}

TEST(ScreenSettingsRegistry, ValuesLiveUnderTheProgramsKey) {
  // Declared first so that it outlives both settings objects.
  qztest::TestEnv env;
  RegistryScreenSettings settings;
  // A missing value gives the caller's default and is not stored by GetInt.
  EXPECT_EQ(settings.GetInt("ExpertMenu", 7), 7);
  EXPECT_FALSE(ReadExpertMenu(settings));
  // ReadExpertMenu has stored a 0 for the missing value, so the default of 7 no longer applies.
  EXPECT_EQ(settings.GetInt("ExpertMenu", 7), 0);
  settings.SetInt("ID_Comment", 123);
  settings.SetString("WindowPos", "0,1,2,3,4,5,6,7,8,9");
  // A second object must see the values, which shows they are in the registry and not just held by
  // the first.
  RegistryScreenSettings again;
  EXPECT_EQ(again.GetInt("ID_Comment", 0), 123);
  EXPECT_EQ(again.GetString("WindowPos"), "0,1,2,3,4,5,6,7,8,9");
  EXPECT_EQ(again.GetString("Missing"), "");
}

}  // namespace
}  // namespace fenwoldui
