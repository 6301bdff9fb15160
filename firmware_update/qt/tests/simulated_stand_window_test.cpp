// The program Jorvekt on the simulated current stand: the page models and
// the main window over the download link of QZ_KYR with Qzh2.so, a package
// opened, the out-of-date modules updated with the stand's settings saved
// and restored through Fenwold.so, and the window shot during the update.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTreeWidget>

#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/testing/recording_services.h"
#include "firmware_update/app/jorvekt_program.h"
#include "firmware_update/app/jorvekt_strings.h"
#include "firmware_update/app/tests/app_fixtures.h"
#include "firmware_update/links/tests/simulated_stand.h"
#include "firmware_update/qt/jorvekt_qt_resources.h"
#include "firmware_update/qt/main_window.h"

namespace jorvekt {
namespace {

using qzui::testing::SaveScreenshot;

class JorvektOnSimulatedStand : public simtest::SimulatedKit {
 protected:
  JorvektOnSimulatedStand() : link_with_hook_(link_, 1) {
    qzui::testing::EnsureApplication();
    InitJorvektResources();
    rec_.messages.defaultAnswer = qzui::MessageResult::No;
  }

  void SetUp() override {
    SimulatedKit::SetUp();
    std::filesystem::create_directories(Path("bin"));
    std::filesystem::create_directories(Path("pkg"));
    Hex("pkg/stand0.hex", {"QZKEV2 master V4.00", "master code"});
    Hex("pkg/standsum.hex", {"master sum"});
    Hex("pkg/focus0.hex", {"FOCUS V1.50 firmware"});
    Hex("pkg/focussum.hex", {"focus sum"});
    Hex("pkg/lamp0.hex", {"LAMP V1.0"});
    Hex("pkg/lampsum.hex", {"lamp sum"});
    test::WriteText(Path("pkg/firmware.dld"),
                    "<firmware version=\"1.4\"><package version=\"P-9\">"
                    "<configure><save-and-restore enabled=\"yes\"/></configure>" +
                        Module("QZKEV2", "id=\"70\" version=\"V4.00\" priority=\"1\"", "stand") +
                        Module("FOCUS", "id=\"71\" version=\"V1.50\" priority=\"5\"", "focus",
                               "<description>Focus drive</description>") +
                        Module("LAMP", "id=\"77\" version=\"V1.0\" priority=\"5\"", "lamp") +
                        "</package></firmware>");
    program_ = std::make_unique<JorvektProgram>(ProgramSetting{kyr_, link_with_hook_, backup_, strings_, Services(),
                                                               window_, notes_, dialogs_, recent_, Path("bin/jorvekt"),
                                                               &clock_, 1000});
    program_->view().OnCreate();
    window_widget_ = std::make_unique<JorvektMainWindow>(*program_);
    ASSERT_TRUE(program_->OpenFile(Path("pkg/firmware.dld")));
    window_widget_->RefreshAll();
  }
  void TearDown() override {
    window_widget_.reset();
    program_.reset();
    qzui::testing::ProcessEvents();
    SimulatedKit::TearDown();
  }

  static std::string Module(const std::string& name, const std::string& attributes, const std::string& stem,
                            const std::string& extra = "") {
    return "<module name=\"" + name + "\" " + attributes + "><hex-records><bank id=\"0\" file=\"" + stem +
           "0.hex\"/><checksum file=\"" + stem + "sum.hex\"/></hex-records>" + extra + "</module>";
  }

  qzui::Services Services() {
    return qzui::Services{rec_.messages, rec_.beeper, rec_.help, rec_.waitCursor, rec_.processes, rec_.clock, strings_,
                          rec_.timers};
  }
  void Poll() {
    program_->worker().RunRound();
    window_.RunAll();
  }
  QString Cell(int row, int column) { return window_widget_->list()->topLevelItem(row)->text(column); }

  simtest::ScaledTimeouts link_with_hook_;
  qzui::BuiltInStringTable strings_ = MakeJorvektStrings();
  qzui::testing::RecordingServices rec_;
  test::ManualWindowThread window_;
  test::RecordingNoteViewer notes_;
  test::ScriptedDialogRunner dialogs_;
  test::MemoryRecentFiles recent_;
  std::unique_ptr<JorvektProgram> program_;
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

}  // namespace
}  // namespace jorvekt
