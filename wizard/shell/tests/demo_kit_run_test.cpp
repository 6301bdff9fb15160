// The wizard run on the bundled demo kit through the real logical
// microscope: Start, every page from the first with Next, Finish, and the
// program ends with the stand closed.
#include <gtest/gtest.h>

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

}  // namespace
