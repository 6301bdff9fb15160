// A save and a restore through the view's commands on a copy of the bundled
// demo kit, with Fenwold.so and the real logical microscope: the kit's
// configuration comes back as it was saved.
#include <gmock/gmock.h>

#include <filesystem>

#include "Fenwoldui/tests/fenwoldui_test_support.h"
#include "app_common/kyr_api/testing/fake_kyr_api.h"

namespace fenwoldui {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;

int kStand = 0;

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
  view.OnCommand(kCmdRestore);
  EXPECT_THAT(ui.Boxes(), IsEmpty());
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
  view.OnCommand(kCmdRestore);
  EXPECT_EQ(view.list().Row(cut).status, "Damaged file");
  EXPECT_EQ(view.list().Row(cut).image, kImageFailure);
  EXPECT_THAT(ui.Boxes(), ::testing::ElementsAre(::testing::HasSubstr("The saved state cut.QZS is damaged")));
  EXPECT_EQ(fenwold_client::ReadFile(root + "/kyr.ini"), "[MicStand]\r\nStand=KEV2 COM9\r\n");

  // The whole one restores as before.
  view.list().Select(1 - cut);
  view.OnCommand(kCmdRestore);
  EXPECT_EQ(view.list().Row(1 - cut).status, "Restore successful");
  EXPECT_NE(fenwold_client::ReadFile(root + "/kyr.ini"), "[MicStand]\r\nStand=KEV2 COM9\r\n");
}

}  // namespace
}  // namespace fenwoldui
