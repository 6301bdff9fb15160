// The wizard run on the bundled demo kit through the real logical
// microscope: Start, every page from the first with Next, Finish, and the
// program ends with the stand closed.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/testsupport/child_process.h"
#include "wizard/shell/pages/objective_properties_page.h"
#include "wizard/shell/pages/visual_exit_page.h"
#include "wizard/shell/tests/demo_kit_rig.h"
#include "wizard/shell/tests/page_changes.h"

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
  // Start, a written objectives change, Cancel.
  void StartAndCancelAfterAnObjectivesChange() {
    dialog->sheet().SetModalLoop([](sundrell::WizardFrame& frame) {
      auto& sheet = static_cast<sundrell::CWizSheet&>(frame);
      sheet.stand()->changeFlags[sundrell::kChangedObjectives] = 1;
      sheet.PressCancel();
    });
    dialog->OnShowWindow(true);
    dialog->OnStart();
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
  StartAndCancelAfterAnObjectivesChange();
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

// The page of the parameter (each press of Next counts) changed as a user
// would change it, left with Next, then Cancel: whatever the change wrote
// into the kit makes the restore question come, and Yes leaves every file of
// the kit as it was (the learn pages' values, the tube optic's position, the
// condenser's top lens as well as the objectives and exits).
class DemoKitCancel : public DemoKitRun, public ::testing::WithParamInterface<int> {};

TEST_P(DemoKitCancel, TheRestoreLeavesTheWholeKitAsItWas) {
  const std::map<std::string, std::string> before = KitFiles(root);
  ASSERT_FALSE(before.empty());
  recorded.messages.defaultAnswer = qzui::MessageResult::Yes;
  std::string changedOn;
  bool written = false;
  dialog->SetRestoreRunner([](sundrell::CRestoreSettingsDlg& restore) { restore.OnContinue(); });
  dialog->sheet().SetModalLoop([&](sundrell::WizardFrame& frame) {
    auto& sheet = static_cast<sundrell::CWizSheet&>(frame);
    for (int step = 0; step < GetParam() && !sheet.HasEnded() && !sheet.FinishShown(); ++step) {
      sheet.DeliverPosted();
      sheet.PressNext();
      sheet.DeliverPosted();
    }
    auto* page = dynamic_cast<sundrell::SundrellPage*>(sheet.GetActivePage());
    ASSERT_NE(page, nullptr);
    changedOn = std::string(page->className()) + " \"" + sheet.Title() + "\"";
    wiztest::ChangePage(*page);
    sheet.DeliverPosted();
    if (!sheet.HasEnded() && !sheet.FinishShown()) sheet.PressNext();
    written = KitFiles(root) != before;
    if (!sheet.HasEnded()) sheet.PressCancel();
  });
  dialog->OnShowWindow(true);
  dialog->OnStart();
  SCOPED_TRACE("changed on " + changedOn);
  EXPECT_EQ(dialog->sheetResult(), sundrell::kIdCancel);
  const bool asked = Boxes().find("SETUP interrupted: ") != std::string::npos;
  if (written) {
    EXPECT_TRUE(asked) << Boxes();
  }
  if (asked) {
    EXPECT_TRUE(dialog->restoreDialog().ended());
    EXPECT_EQ(dialog->restoreDialog().view().Text(sundrell::restorectl::kText), "Restore was completed successfully.")
        << Boxes();
  }
  const std::map<std::string, std::string> after = KitFiles(root);
  for (const auto& [name, bytes] : before) {
    const auto now = after.find(name);
    ASSERT_NE(now, after.end()) << name;
    EXPECT_EQ(now->second, bytes) << name;
  }
  EXPECT_EQ(after.size(), before.size());
}

// A magnification picked on the page of objective 2 is stored when the
// page is left. Cancel first asks whether to end without it: No keeps the
// page with the choice (Next then stores it); Yes ends the run and drops it,
// and with nothing written the kit is as it was and no restore is offered.
TEST_F(DemoKitRun, CancelWithAChoiceNotStoredAsksBeforeEnding) {
  const std::string unstored = strings.Text(sundrell::text::kUnstoredChoice);
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "No, then Next" : "Yes");
    const std::string parent = testEnv.dir().Path(keep ? "keep" : "drop");
    std::filesystem::create_directories(parent);
    const std::string kit = qztest::TempKit::CopyKit(QZ_DEMO_KIT_DIR, parent);
    ASSERT_FALSE(kit.empty());
    sundrell::CSundrellDlg run(env);
    run.OnInitDialog();
    const std::map<std::string, std::string> before = KitFiles(kit);
    recorded.messages.shown.clear();
    recorded.messages.answers = {keep ? qzui::MessageResult::No : qzui::MessageResult::Yes};
    recorded.messages.defaultAnswer = qzui::MessageResult::No;  // no restore
    std::string picked;
    bool stayed = false;
    run.sheet().SetModalLoop([&](sundrell::WizardFrame& frame) {
      auto& sheet = static_cast<sundrell::CWizSheet&>(frame);
      for (int step = 0; step < 20 && !sheet.HasEnded(); ++step) {
        sheet.DeliverPosted();
        if (sheet.GetActivePage() == &sheet.page3 && sheet.Title().find("No. 2") != std::string::npos) break;
        sheet.PressNext();
      }
      ASSERT_EQ(sheet.GetActivePage(), &sheet.page3);
      qzui::ControlView& view = sheet.page3.view();
      const int now = view.CurSel(sundrell::objctl::kMagnification);
      view.UserSelect(sundrell::objctl::kMagnification, now == 1 ? 2 : 1);
      picked = view.ItemText(sundrell::objctl::kMagnification, view.CurSel(sundrell::objctl::kMagnification));
      sheet.PressCancel();
      stayed = !sheet.HasEnded();
      if (!stayed) return;
      EXPECT_EQ(sheet.GetActivePage(), &sheet.page3);
      EXPECT_EQ(view.ItemText(sundrell::objctl::kMagnification, view.CurSel(sundrell::objctl::kMagnification)),
                picked);
      sheet.PressNext();
      EXPECT_NE(KitFiles(kit), before) << "Next stores the magnification kept";
      sheet.PressCancel();
    });
    run.OnShowWindow(true);
    run.OnStart();
    ASSERT_FALSE(picked.empty());
    EXPECT_EQ(stayed, keep);
    ASSERT_GE(recorded.messages.shown.size(), 1u);
    EXPECT_EQ(recorded.messages.shown[0].caption + ": " + recorded.messages.shown[0].text,
              "SETUP interrupted: " + unstored);
    EXPECT_EQ(recorded.messages.shown[0].defaultButton, 1) << "No, the safe answer, is the default";
    EXPECT_EQ(run.sheetResult(), sundrell::kIdCancel);
    if (!keep) {
      EXPECT_EQ(Boxes(), "SETUP interrupted: " + unstored + "\n") << "nothing written, no restore offered";
      EXPECT_EQ(KitFiles(kit), before);
    }
  }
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

// Every folder and file below root: readable by all, written by none.
void MakeReadOnly(const std::string& root) {
  namespace fs = std::filesystem;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    ::chmod(entry.path().c_str(), entry.is_directory() ? 0555 : 0444);
  ::chmod(root.c_str(), 0555);
}

// On a kit that its user may not write (run as another user than root,
// who writes anyway): an edited objective that cannot be saved gives one
// message naming every file not written and stays shown; Cancel then asks
// only whether to end without the choice the page could not store (nothing
// changed: no restore is offered), and nothing is written.
TEST_F(DemoKitRun, OnAReadOnlyKitAFailedSaveIsOneMessageAndThePageStays) {
  const std::map<std::string, std::string> before = KitFiles(root);
  ::chmod(testEnv.dir().path().c_str(), 0777);
  ::chmod(testEnv.lockDir().c_str(), 0777);
  ::chmod(testEnv.registryFile().c_str(), 0644);
  MakeReadOnly(root);
  const qztest::ChildOutcome outcome = qztest::RunInChildWithText([&](std::string& text) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 100;
    recorded.messages.onShow = [&](const qzui::MessageRequest& box) {
      if (box.text == strings.Text(sundrell::text::kUnstoredChoice))
        recorded.messages.answers.push_front(qzui::MessageResult::Yes);
    };
    std::size_t boxesOnLeaving = 0;
    std::string stayedOn;
    dialog->sheet().SetModalLoop([&](sundrell::WizardFrame& frame) {
      auto& sheet = static_cast<sundrell::CWizSheet&>(frame);
      for (int step = 0; step < 10 && !sheet.HasEnded(); ++step) {
        sheet.DeliverPosted();
        auto* page = dynamic_cast<sundrell::CWizPage3*>(sheet.GetActivePage());
        if (page == nullptr) {
          sheet.PressNext();
          continue;
        }
        const std::size_t shown = recorded.messages.shown.size();
        page->view().UserSelect(sundrell::objctl::kMagnification, 3);
        sheet.PressNext();
        boxesOnLeaving = recorded.messages.shown.size() - shown;
        stayedOn = sheet.Title();
        sheet.PressCancel();
      }
    });
    dialog->OnShowWindow(true);
    dialog->OnStart();
    text = std::to_string(boxesOnLeaving) + "|" + stayedOn + "|" + Boxes();
    return 0;
  });
  ASSERT_EQ(outcome.status, 0) << outcome.text;
  const std::size_t first = outcome.text.find('|');
  const std::size_t second = outcome.text.find('|', first + 1);
  EXPECT_EQ(outcome.text.substr(0, first), "1") << outcome.text;
  EXPECT_EQ(outcome.text.substr(first + 1, second - first - 1), "Setup  -  Properties for Objective No. 1")
      << "the page whose save failed stays";
  const std::string boxes = outcome.text.substr(second + 1);
  EXPECT_NE(boxes.find("turret_kev2.dat"), std::string::npos) << boxes;
  EXPECT_NE(boxes.find(strings.Text(sundrell::text::kUnstoredChoice)), std::string::npos) << boxes;
  EXPECT_EQ(boxes.find(strings.Text(sundrell::text::kAskRestore)), std::string::npos) << boxes;
  EXPECT_EQ(KitFiles(root), before);
}

// A component data file larger than any the kit can need (a sparse one of
// 2 GB) is not read into memory: its name is given, and a restore leaves it.
TEST_F(DemoKitRun, ADataFileLargerThanTheKitsLimitIsRefusedByName) {
  const std::filesystem::path lens = std::filesystem::path(root) / "mic" / "lens_kev2.dat";
  std::filesystem::resize_file(lens, std::uintmax_t{2} << 30);
  recorded.messages.answers = {qzui::MessageResult::Yes};
  StartAndCancelAfterAnObjectivesChange();
  std::size_t named = 0;
  for (const auto& box : recorded.messages.shown)
    if (box.text.find(lens.string()) != std::string::npos) ++named;
  EXPECT_EQ(named, 1u) << Boxes();
  for (const sundrell::KeptDataFile& kept : dialog->stand().keptDataFiles) EXPECT_NE(kept.path, lens.string());
  EXPECT_EQ(std::filesystem::file_size(lens), std::uintmax_t{2} << 30) << "left as it is";
}

// The demo kit's run has 29 pages; a case beyond cancels on the last page.
INSTANTIATE_TEST_SUITE_P(EveryPage, DemoKitCancel, ::testing::Range(0, 30));

}  // namespace
