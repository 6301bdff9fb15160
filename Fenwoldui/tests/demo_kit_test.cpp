// A save and a restore through the view's commands on a copy of the bundled
// demo kit, with Fenwold.so and the real logical microscope: the kit's
// configuration comes back as it was saved.
#include <gmock/gmock.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "Fenwoldui/tests/fenwoldui_test_support.h"
#include "app_common/kyr_api/testing/fake_kyr_api.h"
#include "platform/testsupport/child_process.h"

namespace fenwoldui {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;

int kStand = 0;

// Every file and folder below path given to the unprivileged user 65534,
// and the folders opened for others to pass (the kit as another user's).
void GiveAway(const fs::path& path) {
  ::chown(path.c_str(), 65534, 65534);
  if (fs::is_directory(path)) fs::permissions(path, fs::perms(0755));
  for (const auto& entry : fs::recursive_directory_iterator(path)) {
    ::chown(entry.path().c_str(), 65534, 65534);
    if (entry.is_directory()) fs::permissions(entry.path(), fs::perms(0755));
  }
}

// Folders that may not be written: mode 0555 (0755 again with writable).
void SetWritable(const fs::path& root, bool writable) {
  const fs::perms mode = writable ? fs::perms(0755) : fs::perms(0555);
  fs::permissions(root, mode);
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_directory()) fs::permissions(entry.path(), mode);
}

// Runs fn where permission bits count: directly, or for root in a child
// that has become the unprivileged user 65534.
qztest::ChildOutcome RunUnprivileged(const std::function<int(std::string& text)>& fn) {
  return qztest::RunInChildWithText([&](std::string& text) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 200;
    return fn(text);
  });
}

class DemoKit : public ::testing::Test {
 protected:
  void SetUp() override {
    root = qztest::TempKit::CopyKit(QZ_DEMO_KIT_DIR, env.dir().path());
    ASSERT_FALSE(root.empty());
    kit.PrepareModule();
    // The probe finds a stand; the module reads the kit itself.
    kyr.On("KyrDownloadOpen").Returns(static_cast<const void*>(&kStand));
  }

  qztest::TestEnv env;
  std::string root;
  testing::FenwoldKit kit;  // only for the module's registration
  qz::testing::FakeKyrApi kyr;
  testing::RecordedUi ui;
  testing::ScriptedDialogs dialogs;
  testing::MemorySettings settings;
};

TEST_F(DemoKit, SavedConfigurationIsRestored) {
  const std::string logical = fenwold_client::ReadFile(root + "/kyr.ini");
  const std::string fluorochromes = fenwold_client::ReadFile(root + "/mic/fluochr.dat");
  ASSERT_FALSE(logical.empty());

  CFenwolduiView view(kyr, ui.services, dialogs, settings);
  ASSERT_TRUE(view.CreateWithoutPoller());
  EXPECT_EQ(view.list().RowCount(), 0);
  view.poller().ProbeOnce();
  ASSERT_TRUE(view.IsCommandEnabled(kCmdSaveSdkPcSite));
  dialogs.storageInfo = [](CStorageInfoDlg& d) {
    d.view().UserEdit(CStorageInfoDlg::kUserName, "demo");
    d.view().UserEdit(CStorageInfoDlg::kFileName, "demo state");
    d.view().UserEdit(CStorageInfoDlg::kComment, "before the change");
    d.view().UserEdit(CStorageInfoDlg::kPassword, "pw");
    d.view().UserEdit(CStorageInfoDlg::kConfirm, "pw");
    return true;
  };
  view.OnCommand(kCmdSaveSdkPcSite);
  EXPECT_THAT(ui.Boxes(), IsEmpty());
  ASSERT_TRUE(fs::exists(root + "/Data/demo state.QZS"));
  ASSERT_EQ(view.list().RowCount(), 1);
  EXPECT_EQ(view.list().ColumnText(0, kColSystem), "SDK PC Site");
  EXPECT_EQ(view.list().ColumnText(0, kColPassword), kPasswordMask);
  EXPECT_EQ(view.list().ColumnText(0, kColComment), "before the change");
  EXPECT_EQ(view.list().ColumnText(0, kColUser), "demo");

  // The kit changes, then the state is restored.
  fenwold_client::WriteFile(root + "/kyr.ini", "[MicStand]\r\nStand=KEV2 COM9\r\n");
  fenwold_client::WriteFile(root + "/mic/fluochr.dat", "changed");
  view.list().Select(0);
  ASSERT_TRUE(view.IsCommandEnabled(kCmdRestore));
  dialogs.passwords = {"pw"};
  ui.recorded.messages.answers = {qzui::MessageResult::Yes};
  view.OnCommand(kCmdRestore);
  EXPECT_THAT(ui.Boxes(), ::testing::ElementsAre(::testing::StartsWith("Restore the saved state demo state.QZS?")));
  EXPECT_EQ(view.list().Row(0).status, "Restore successful");
  EXPECT_EQ(view.list().Row(0).image, kImageSuccess);
  EXPECT_EQ(fenwold_client::ReadFile(root + "/kyr.ini"), logical);
  EXPECT_EQ(fenwold_client::ReadFile(root + "/mic/fluochr.dat"), fluorochromes);

  // A second view lists the saved state from the folder.
  CFenwolduiView again(kyr, ui.services, dialogs, settings);
  ASSERT_TRUE(again.CreateWithoutPoller());
  ASSERT_EQ(again.list().RowCount(), 1);
  EXPECT_EQ(again.list().ColumnText(0, kColFileName), "demo state.QZS");
}

// A saved state of the demo kit cut short is listed as damaged, named at
// start-up, and its restore fails and says so, with the kit untouched.
TEST_F(DemoKit, ACutSavedStateIsShownAsDamagedAndNotRestored) {
  {
    CFenwolduiView view(kyr, ui.services, dialogs, settings);
    ASSERT_TRUE(view.CreateWithoutPoller());
    view.poller().ProbeOnce();
    dialogs.storageInfo = [](CStorageInfoDlg& d) {
      d.view().UserEdit(CStorageInfoDlg::kUserName, "demo");
      d.view().UserEdit(CStorageInfoDlg::kFileName, "whole");
      return true;
    };
    view.OnCommand(kCmdSaveSdkPcSite);
    ASSERT_THAT(ui.Boxes(), IsEmpty());
  }
  const std::string saved = fenwold_client::ReadFile(root + "/Data/whole.QZS");
  ASSERT_GT(saved.size(), 2000u);
  fenwold_client::WriteFile(root + "/Data/cut.QZS", saved.substr(0, 2000));
  fenwold_client::WriteFile(root + "/kyr.ini", "[MicStand]\r\nStand=KEV2 COM9\r\n");

  CFenwolduiView view(kyr, ui.services, dialogs, settings);
  ASSERT_TRUE(view.CreateWithoutPoller());
  EXPECT_THAT(ui.Boxes(), ::testing::ElementsAre("Some files in the save folder " + root +
                                                 "/Data are damaged:\n\ncut.QZS: the file ends early or its lengths "
                                                 "do not match its contents. It is listed, but it cannot be restored."));
  ui.recorded.messages.shown.clear();
  view.poller().ProbeOnce();
  ASSERT_EQ(view.list().RowCount(), 2);
  const int cut = view.list().ColumnText(0, kColFileName) == "cut.QZS" ? 0 : 1;
  EXPECT_EQ(view.list().ColumnText(cut, kColStatus), "Damaged file");
  EXPECT_EQ(view.list().ColumnText(1 - cut, kColStatus), "");
  view.list().Select(cut);
  ui.recorded.messages.defaultAnswer = qzui::MessageResult::Yes;
  view.OnCommand(kCmdRestore);
  EXPECT_EQ(view.list().Row(cut).status, "Damaged file");
  EXPECT_EQ(view.list().Row(cut).image, kImageFailure);
  EXPECT_THAT(ui.Boxes(), ::testing::ElementsAre(::testing::StartsWith("Restore the saved state cut.QZS?"),
                                                 ::testing::HasSubstr("The saved state cut.QZS is damaged")));
  EXPECT_EQ(fenwold_client::ReadFile(root + "/kyr.ini"), "[MicStand]\r\nStand=KEV2 COM9\r\n");

  // The whole one restores as before.
  view.list().Select(1 - cut);
  view.OnCommand(kCmdRestore);
  EXPECT_EQ(view.list().Row(1 - cut).status, "Restore successful");
  EXPECT_NE(fenwold_client::ReadFile(root + "/kyr.ini"), "[MicStand]\r\nStand=KEV2 COM9\r\n");
}

// A kit that may not be written: the window opens, lists the saved state
// and offers its restore (which says why it cannot be done), and saving is
// off with the reason in the status bar; without a save folder (none can be
// made) it opens with an empty list and says that.
TEST_F(DemoKit, AReadOnlyKitOpensForListingAndRestoringWithSavingOff) {
  {
    CFenwolduiView view(kyr, ui.services, dialogs, settings);
    ASSERT_TRUE(view.CreateWithoutPoller());
    view.poller().ProbeOnce();
    dialogs.storageInfo = [](CStorageInfoDlg& d) {
      d.view().UserEdit(CStorageInfoDlg::kUserName, "demo");
      d.view().UserEdit(CStorageInfoDlg::kFileName, "kept");
      return true;
    };
    view.OnCommand(kCmdSaveSdkPcSite);
    ASSERT_TRUE(fs::exists(root + "/Data/kept.QZS"));
  }
  GiveAway(env.dir().path());
  GiveAway(kit.env().dir().path());
  const auto open = [&] {
    return RunUnprivileged([&](std::string& text) {
      plat::com::CoInitializeEx(nullptr, plat::com::COINIT_MULTITHREADED);
      CFenwolduiView view(kyr, ui.services, dialogs, settings);
      if (!view.CreateWithoutPoller()) return 1;
      view.poller().ProbeOnce();
      text = view.StatusText() + "|" + std::to_string(view.list().RowCount()) + "|" +
             (view.IsCommandEnabled(kCmdSaveSdk) ? "save on" : "save off");
      if (view.list().RowCount() == 0) return 0;
      view.list().Select(0);
      text += view.IsCommandEnabled(kCmdRestore) ? "|restore on" : "|restore off";
      ui.recorded.messages.answers = {qzui::MessageResult::Yes};
      view.OnCommand(kCmdRestore);
      text += "|" + (ui.Boxes().empty() ? std::string() : ui.Boxes().back());
      return 0;
    });
  };
  const std::string logical = fenwold_client::ReadFile(root + "/kyr.ini");
  SetWritable(root, false);
  qztest::ChildOutcome outcome = open();
  EXPECT_EQ(outcome.status, 0) << outcome.text;
  EXPECT_THAT(outcome.text, ::testing::StartsWith("Saving is off: the save folder " + root +
                                                  "/Data cannot be written.|1|save off|restore on|The saved state "
                                                  "kept.QZS was not restored: the kit's configuration cannot be "
                                                  "written ("));
  EXPECT_THAT(outcome.text, ::testing::EndsWith("Permission denied)."));
  EXPECT_EQ(fenwold_client::ReadFile(root + "/kyr.ini"), logical);

  SetWritable(root, true);
  fs::remove_all(root + "/Data");
  SetWritable(root, false);
  outcome = open();
  EXPECT_EQ(outcome.status, 0) << outcome.text;
  EXPECT_EQ(outcome.text, "Saving is off: the save folder is not available (the save folder " + root +
                              "/Data cannot be made: Permission denied).|0|save off");
  SetWritable(root, true);
}

// A save that the disk does not take (here a file size limit) says what
// failed and why, and leaves no file.
TEST_F(DemoKit, ASaveTheDiskDoesNotTakeSaysWhy) {
  const qztest::ChildOutcome outcome = qztest::RunInChildWithText([&](std::string& text) {
    std::signal(SIGXFSZ, SIG_IGN);
    CFenwolduiView view(kyr, ui.services, dialogs, settings);
    if (!view.CreateWithoutPoller()) return 1;
    view.poller().ProbeOnce();
    dialogs.storageInfo = [](CStorageInfoDlg& d) {
      d.view().UserEdit(CStorageInfoDlg::kUserName, "demo");
      d.view().UserEdit(CStorageInfoDlg::kFileName, "full");
      return true;
    };
    const rlimit limit{1024, 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
    view.OnCommand(kCmdSaveSdkPcSite);
    text = ui.Boxes().empty() ? std::string() : ui.Boxes().back();
    return 0;
  });
  EXPECT_EQ(outcome.status, 0);
  EXPECT_THAT(outcome.text, ::testing::StartsWith("Nothing was saved: " + root + "/Data/full.QZS: "));
  EXPECT_THAT(outcome.text, ::testing::EndsWith("File too large."));
  EXPECT_FALSE(fs::exists(root + "/Data/full.QZS"));
}

}  // namespace
}  // namespace fenwoldui
