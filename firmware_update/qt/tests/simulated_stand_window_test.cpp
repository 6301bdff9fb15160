// The program Jorvekt on the simulated current stand: the page models and
// the main window over the download link of QZ_KYR with Qzh2.so, a package
// opened, the out-of-date modules updated with the stand's settings saved
// and restored through Fenwold.so, and the window shot during the update.
#include <gmock/gmock.h>

#include <QAction>
#include <QApplication>
#include <QTreeWidget>

#include "app_common/ui/qt/testing/qt_test_support.h"
#include "firmware_update/qt/jorvekt_qt_resources.h"
#include "firmware_update/qt/main_window.h"
#include "firmware_update/qt/tests/program_on_simulated_stand.h"

namespace jorvekt {
namespace {

using qzui::testing::SaveScreenshot;

class JorvektOnSimulatedStand : public simtest::ProgramOnSimulatedStand {
 protected:
  JorvektOnSimulatedStand() : link_with_hook_(link_, 1) {
    qzui::testing::EnsureApplication();
    InitJorvektResources();
    rec_.messages.defaultAnswer = qzui::MessageResult::No;
  }

  void SetUp() override {
    ProgramOnSimulatedStand::SetUp();
    WritePackage("V1.0");
    program_ = MakeProgram(link_with_hook_, 1000);
    program_->view().OnCreate();
    window_widget_ = std::make_unique<JorvektMainWindow>(*program_);
    ASSERT_TRUE(program_->OpenFile(Path("pkg/firmware.dld")));
    window_widget_->RefreshAll();
  }
  void TearDown() override {
    window_widget_.reset();
    program_.reset();
    qzui::testing::ProcessEvents();
    ProgramOnSimulatedStand::TearDown();
  }

  QString Cell(int row, int column) { return window_widget_->list()->topLevelItem(row)->text(column); }

  simtest::ScaledTimeouts link_with_hook_;
  std::unique_ptr<JorvektMainWindow> window_widget_;
};

TEST_F(JorvektOnSimulatedStand, UpdatesTheOutOfDateModules) {
  ASSERT_TRUE(sim().SetValue(71, "upper", 550000));
  Poll();  // the automatic question is answered No
  QTreeWidget* list = window_widget_->list();
  ASSERT_EQ(list->topLevelItemCount(), 15) << "the package's three modules, then the stand's other twelve";
  EXPECT_EQ(Cell(0, kColumnModule), "QZKEV2");
  EXPECT_EQ(Cell(0, kColumnMicVersion), "V3.2");
  EXPECT_EQ(Cell(1, kColumnModule), "Focus drive");
  EXPECT_EQ(Cell(1, kColumnMicVersion), "V1.0");
  EXPECT_EQ(Cell(2, kColumnMicVersion), "V1.0");
  EXPECT_TRUE(window_widget_->commandAction(kCmdStartUpdate)->isEnabled());
  EXPECT_FALSE(SaveScreenshot(window_widget_.get(), "JorvektOnSimulatedStand.BeforeTheUpdate").isEmpty());

  bool shot = false;
  link_with_hook_.afterCommand = [&](const std::string& command) {
    if (shot || command != "71010") return;
    shot = true;
    window_.RunAll();
    EXPECT_EQ(Cell(1, kColumnStatus).left(8), "updating");
    EXPECT_TRUE(window_widget_->windowTitle().startsWith("updating"));
    EXPECT_FALSE(window_widget_->commandAction(kCmdStartUpdate)->isEnabled());
    EXPECT_FALSE(SaveScreenshot(window_widget_.get(), "JorvektOnSimulatedStand.DuringTheUpdate").isEmpty());
  };
  dialogs_.choice = kChoiceOutOfDate;
  window_widget_->RunCommand(kCmdStartUpdate);
  ASSERT_TRUE(program_->worker().IsJobPending());
  program_->worker().RunRound();
  window_.RunAll();
  link_with_hook_.afterCommand = nullptr;
  EXPECT_TRUE(shot);
  EXPECT_EQ(rec_.messages.shown.back().text, "Firmware Update finished successfully!");
  EXPECT_EQ(window_widget_->windowTitle().toStdString(), "firmware.dld - Orvia Firmware Update")
      << "the file name again after the update";
  EXPECT_TRUE(Cell(1, kColumnStatus).endsWith("succeeded!")) << "the row keeps the outcome";

  // The stand runs the package's firmware and kept its settings; the list
  // shows the stand's new versions after the next poll.
  ASSERT_TRUE(sim().Firmware(70) && sim().Firmware(71));
  EXPECT_EQ(sim().Firmware(70)->accepted, 1);
  EXPECT_EQ(sim().Firmware(71)->accepted, 1);
  EXPECT_EQ(sim().Firmware(77), std::nullopt);
  EXPECT_EQ(sim().Value(71, "upper"), 550000);
  EXPECT_EQ(Sent("71020").size(), 1u);
  for (int i = 0; i < 4; ++i) Poll();
  EXPECT_EQ(Cell(0, kColumnMicVersion), "V4.00");
  EXPECT_EQ(Cell(1, kColumnMicVersion), "V1.50");
  EXPECT_FALSE(SaveScreenshot(window_widget_.get(), "JorvektOnSimulatedStand.AfterTheUpdate").isEmpty());
}

// A noisy line (replies lost or garbled at random): an idle poll that missed
// a reply shows nothing of it. The versions the stand reported stay, the
// stand stays connected (Start Update offered), nothing asks or tells; the
// next round reads again.
TEST_F(JorvektOnSimulatedStand, AReplyLostOrGarbledInTheIdlePollIsReadAgain) {
  constexpr int kFaults = 5;  // lost and garbled replies each
  Poll();  // the automatic question is answered No
  QTreeWidget* list = window_widget_->list();
  const auto versions = [&] {
    std::vector<std::string> all;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
      all.push_back(Cell(row, kColumnModule).toStdString() + " " + Cell(row, kColumnMicVersion).toStdString());
    return all;
  };
  const std::vector<std::string> read = versions();
  ASSERT_EQ(read.size(), 15u);
  const std::size_t boxes = rec_.messages.shown.size();
  sim().SetFaultRate(0.03);
  std::vector<std::string> seen;  // what a round showed otherwise
  for (int round = 0; round < 2000; ++round) {
    const qzsim::RandomFaultCount faults = sim().RandomFaults();
    if (faults.lost >= kFaults && faults.garbled >= kFaults) break;
    Poll();
    window_widget_->RefreshAll();
    if (!program_->worker().IsStandConnected()) seen.push_back("round " + std::to_string(round) + ": no stand");
    if (versions() != read) seen.push_back("round " + std::to_string(round) + ": " + ::testing::PrintToString(versions()));
  }
  sim().SetFaultRate(0);
  const qzsim::RandomFaultCount faults = sim().RandomFaults();
  EXPECT_GE(faults.lost, kFaults);
  EXPECT_GE(faults.garbled, kFaults);
  EXPECT_THAT(seen, ::testing::IsEmpty()) << faults.lost << " replies lost and " << faults.garbled << " garbled";
  EXPECT_EQ(rec_.messages.shown.size(), boxes);
  EXPECT_TRUE(window_widget_->commandAction(kCmdStartUpdate)->isEnabled());
}

// The module list by the keyboard: Tab and Shift+Tab leave it, the keys
// move through its rows, and none of it sends the stand anything.
TEST_F(JorvektOnSimulatedStand, TheKeysInTheModuleListSendTheStandNothing) {
  Poll();
  window_widget_->show();
  window_widget_->activateWindow();
  qzui::testing::ProcessEvents();
  ASSERT_GT(window_widget_->list()->topLevelItemCount(), 0);
  const std::size_t before = Sent("").size();
  EXPECT_THAT(qzui::testing::ListKeyFaults(window_widget_.get()), ::testing::IsEmpty());
  EXPECT_EQ(Sent("").size(), before);
}

// The worker's thread starts with the window, before the package is read:
// a round it runs then sends nothing, and the first query the stand gets is
// for the master unit the package names (not unit 0).
class JorvektStartOnSimulatedStand : public simtest::ProgramOnSimulatedStand {
 protected:
  void SetUp() override {
    ProgramOnSimulatedStand::SetUp();
    WritePackage("V1.0");
  }
  void TearDown() override {
    if (program_) program_->ExitInstance();
    program_.reset();
    window_.DropPending();
    ProgramOnSimulatedStand::TearDown();
  }
};

TEST_F(JorvektStartOnSimulatedStand, NoQueryGoesOutBeforeThePackageNamesTheMasterUnit) {
  program_ = MakeProgram(link_, 3600 * 1000);
  sim().ClearTranscript();
  // The window first, and a round of its worker before the package is read.
  program_->frame().OnCreate();
  program_->worker().RunRound();
  EXPECT_THAT(stand_.HostLines(), ::testing::IsEmpty()) << "the stand was asked before the package was read";
  ASSERT_TRUE(program_->InitInstance({Path("pkg/firmware.dld")}));
  Poll();
  const std::vector<std::string> lines = stand_.HostLines();
  std::vector<std::string> queries;
  for (const std::string& line : lines) {
    EXPECT_NE(line.rfind("00", 0), 0u) << "a command to unit 0: " << line;
    if (line.size() == 5 && line.compare(2, 3, "001") == 0) queries.push_back(line);
  }
  ASSERT_FALSE(queries.empty()) << ::testing::PrintToString(lines);
  EXPECT_EQ(queries.front(), "70001") << ::testing::PrintToString(lines);
  EXPECT_TRUE(program_->worker().IsStandConnected());
}

}  // namespace
}  // namespace jorvekt
