// The wizard run on the bundled demo kit through the real logical
// microscope: Start, every page from the first with Next, Finish, and the
// program ends with the stand closed.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include <gtest/gtest.h>

#include "wizard/shell/pages/visual_exit_page.h"
#include "wizard/shell/tests/demo_kit_rig.h"

namespace {

class DemoKitRun : public wiztest::DemoKitRig {
 protected:
  void SetUp() override {
    DemoKitRig::SetUp();
    if (HasFatalFailure()) return;
    dialog = std::make_unique<sundrell::CSundrellDlg>(env);
    dialog->SetCloseWindow([this] { ++closes; });
    dialog->OnInitDialog();
  }

  std::unique_ptr<sundrell::CSundrellDlg> dialog;
  int closes = 0;
};

TEST_F(DemoKitRun, FromTheFirstPageToFinish) {
  std::vector<std::string> visited;
  dialog->sheet().SetModalLoop([&](sundrell::WizardFrame& frame) {
    auto& sheet = static_cast<sundrell::CWizSheet&>(frame);
    for (int step = 0; step < 40 && !sheet.HasEnded(); ++step) {
      sheet.DeliverPosted();
      auto* page = dynamic_cast<sundrell::SundrellPage*>(sheet.GetActivePage());
      ASSERT_NE(page, nullptr);
      if (visited.empty() || visited.back() != page->className()) visited.push_back(page->className());
      // The polling tick runs on the way without finding anything.
      recorded.timers.Fire(sundrell::kSheetWindow, sundrell::kPollingTimer);
      if (sheet.FinishShown())
        sheet.PressFinish();
      else
        sheet.PressNext();
    }
  });
  dialog->OnShowWindow(true);
  dialog->view().UserClick(sundrell::mainctl::kStart);

  EXPECT_EQ(Boxes(), "");
  EXPECT_EQ(dialog->stand().standType, 102);
  EXPECT_EQ(dialog->microscopeText(), "Microscope: QZ KEV2");
  EXPECT_EQ(dialog->sheetResult(), sundrell::kIdWizFinish);
  // Objectives in order: the sequence information is skipped.
  std::vector<std::string> shown = dialog->sheet().PageNames();
  if (dialog->stand().turret.sequenceFlag == 1) std::erase(shown, std::string("CWizPageInfo3"));
  EXPECT_EQ(visited, shown);
  ASSERT_FALSE(visited.empty());
  EXPECT_EQ(visited.front(), "CWizPageFactorySettings");
  EXPECT_EQ(visited.back(), "CWizPageInfo2");
  EXPECT_EQ(dialog->stand().micHandle, nullptr);  // closed at the end
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(recorded.waitCursor.depth, 0);
}

TEST_F(DemoKitRun, CancelAfterAWrittenChangeRestoresTheObjectives) {
  recorded.messages.answers = {qzui::MessageResult::Yes};
  int restores = 0;
  dialog->SetRestoreRunner([&](sundrell::CRestoreSettingsDlg& restore) {
    ++restores;
    restore.OnContinue();
  });
  dialog->sheet().SetModalLoop([&](sundrell::WizardFrame& frame) {
    auto& sheet = static_cast<sundrell::CWizSheet&>(frame);
    sheet.stand()->changeFlags[sundrell::kChangedObjectives] = 1;
    sheet.PressCancel();
  });
  dialog->OnShowWindow(true);
  dialog->OnStart();
  EXPECT_EQ(restores, 1);
  EXPECT_EQ(dialog->restoreDialog().view().Text(sundrell::restorectl::kText), "Restore was completed successfully.");
  EXPECT_EQ(closes, 1);
}

// Every file below root, by its path relative to root, with its bytes.
std::map<std::string, std::string> KitFiles(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[std::filesystem::relative(entry.path(), root).string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

// Cancelled on the page of the parameter, after choosing 16 x on the visual
// exit page on the way: the restore leaves every file of the kit as it was.
class DemoKitCancel : public DemoKitRun, public ::testing::WithParamInterface<int> {};

TEST_P(DemoKitCancel, TheRestoreLeavesTheWholeKitAsItWas) {
  const std::map<std::string, std::string> before = KitFiles(root);
  ASSERT_FALSE(before.empty());
  recorded.messages.answers = {qzui::MessageResult::Yes};
  bool visualExitChanged = false;
  int pages = 0;
  std::string cancelledOn;
  dialog->SetRestoreRunner([](sundrell::CRestoreSettingsDlg& restore) { restore.OnContinue(); });
  dialog->sheet().SetModalLoop([&](sundrell::WizardFrame& frame) {
    auto& sheet = static_cast<sundrell::CWizSheet&>(frame);
    for (int step = 0; step < 40 && !sheet.HasEnded(); ++step) {
      sheet.DeliverPosted();
      auto* page = dynamic_cast<sundrell::SundrellPage*>(sheet.GetActivePage());
      ASSERT_NE(page, nullptr);
      auto* visual = dynamic_cast<sundrell::CWizPage9*>(page);
      if (visual != nullptr) visual->view().UserClick(sundrell::visctl::kFirst + 3);  // 16 x
      if (pages++ == GetParam() || sheet.FinishShown()) {
        cancelledOn = page->className();
        sheet.PressCancel();
      } else {
        visualExitChanged = visualExitChanged || visual != nullptr;  // written on leaving
        sheet.PressNext();
      }
    }
  });
  dialog->OnShowWindow(true);
  dialog->OnStart();
  SCOPED_TRACE("cancelled on " + cancelledOn);
  EXPECT_EQ(dialog->sheetResult(), sundrell::kIdCancel);
  if (visualExitChanged) {
    EXPECT_TRUE(dialog->restoreDialog().ended());
    EXPECT_EQ(dialog->restoreDialog().view().Text(sundrell::restorectl::kText), "Restore was completed successfully.");
  }
  EXPECT_EQ(Boxes(), visualExitChanged ? "SETUP interrupted: " + strings.Text(sundrell::text::kAskRestore) +
                                             "\nInformation: Restore finished !\n"
                                       : "");
  const std::map<std::string, std::string> after = KitFiles(root);
  for (const auto& [name, bytes] : before) {
    const auto now = after.find(name);
    ASSERT_NE(now, after.end()) << name;
    EXPECT_EQ(now->second, bytes) << name;
  }
  EXPECT_EQ(after.size(), before.size());
}

// A tube file that cannot be put back (a folder stands at its name) is
// reported, and the restore does not claim success.
TEST_F(DemoKitRun, ARestoreThatCannotWriteTheTubeFileSaysSo) {
  recorded.messages.answers = {qzui::MessageResult::Yes};
  const std::filesystem::path tubeFile = std::filesystem::path(root) / "mic" / "tube_kev2.dat";
  dialog->SetRestoreRunner([&](sundrell::CRestoreSettingsDlg& restore) {
    std::filesystem::remove(tubeFile);
    std::filesystem::create_directory(tubeFile);
    restore.OnContinue();
  });
  dialog->sheet().SetModalLoop([&](sundrell::WizardFrame& frame) {
    auto& sheet = static_cast<sundrell::CWizSheet&>(frame);
    for (int step = 0; step < 40 && !sheet.HasEnded(); ++step) {
      sheet.DeliverPosted();
      if (auto* visual = dynamic_cast<sundrell::CWizPage9*>(sheet.GetActivePage())) {
        visual->view().UserClick(sundrell::visctl::kFirst + 3);
        sheet.PressNext();
        sheet.PressCancel();
      } else {
        sheet.PressNext();
      }
    }
  });
  dialog->OnShowWindow(true);
  dialog->OnStart();
  EXPECT_TRUE(dialog->restoreDialog().ended());
  EXPECT_EQ(dialog->restoreDialog().view().Text(sundrell::restorectl::kText), "Restore was completed with errors.");
  EXPECT_NE(Boxes().find("tube_kev2.dat"), std::string::npos) << Boxes();
}

// The demo kit's run has 29 pages; a case beyond cancels on the last page.
INSTANTIATE_TEST_SUITE_P(EveryPage, DemoKitCancel, ::testing::Range(0, 30));

}  // namespace
