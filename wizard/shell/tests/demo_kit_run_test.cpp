// The wizard run on the bundled demo kit through the real logical
// microscope: Start, every page from the first with Next, Finish, and the
// program ends with the stand closed.
#include <gtest/gtest.h>

#include "main_dialog.h"
#include "production_kyr_api.h"
#include "recording_services.h"
#include "temp_kit.h"
#include "test_env.h"

namespace {

class DemoKitRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root.empty());
    ErrorRecord ignored;
    kyr.KyrGetLastError(&ignored);
    app.SetupLanguage();
    env.kyr = &kyr;
    env.ui = &ui;
    env.app = &app;
    env.busy = &busy;
    env.timers = &timers;
    dialog = std::make_unique<sundrell::CSundrellDlg>(env);
    dialog->SetCloseWindow([this] { ++closes; });
    dialog->OnInitDialog();
  }
  std::string Boxes() const {
    std::string all;
    for (const auto& box : recorded.messages.shown) all += box.caption + ": " + box.text + "\n";
    return all;
  }

  qztest::TestEnv testEnv;
  std::string root = qztest::TempKit::CopyKit(QZ_DEMO_KIT_DIR, testEnv.dir().path());
  qz::ProductionKyrApi kyr;
  qzui::testing::RecordingServices recorded;
  sundrell::SundrellStringTable strings;
  qzui::Services ui{recorded.messages,  recorded.beeper, recorded.help, recorded.waitCursor,
                    recorded.processes, recorded.clock,  strings,       recorded.timers};
  sundrell::GuardedTimers timers{recorded.timers};
  sundrell::BusyCursor busy{recorded.waitCursor, {}};
  sundrell::CSundrellApp app{kyr, strings, recorded.messages};
  sundrell::MainDialogEnvironment env;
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

}  // namespace
