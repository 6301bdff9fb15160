// The editor's windows on the offscreen platform: built on a copy of the
// demo kit, driven by a user action, saved as screenshots
// (build/screenshots/CalvestrWindow.*.png).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <filesystem>
#include <fstream>
#include <set>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/testing/recording_services.h"
#include "calvestr/qt/calvestr_windows.h"
#include "platform/ini.h"
#include "platform/testsupport/temp_kit.h"
#include "platform/testsupport/test_env.h"

namespace {

using namespace calvestr;
namespace fs = std::filesystem;

// Answers for the serial ports in place of the machine, so that the tests see COM1 and COM2
// wherever they run.
class TwoPorts : public PortProbe {
 public:
  bool CanOpen(const std::string& name) override { return name == "COM1" || name == "COM2"; }
};

class CalvestrWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qzui::testing::EnsureApplication();
    // The tests work on a copy, as the editor writes to the kit's files.
    fs::copy(std::string(QZ_SOURCE_DIR) + "/kit", root, fs::copy_options::recursive);
    // Has to happen before a test builds a window, because the constructors already load the kit
    // through kyr.
    ASSERT_TRUE(qztest::TempKit::SetRegistry(root.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
  }
  template <class W>
  W* Control(QWidget* window, qzui::ControlId id) {
    // Gives nullptr both for an unknown id and for a control of another class.
    return qobject_cast<W*>(qzui::FindControl(window, id));
  }

  // The order of these members matters: root takes its path from env, services refers to strings,
  // and ui is a view of services.
  qztest::TestEnv env;
  std::string root = env.dir().Path("kit");
  qz::ProductionKyrApi kyr;
  CalvestrStringTable strings;
  qzui::QtServices services{strings};
  qzui::Services ui = services.view();
  TwoPorts probe;
};

TEST_F(CalvestrWindowTest, MainDialog) {
  // The window gets a pointer to probe, which the fixture keeps alive longer. The fixed version
  // keeps the title independent of the build.
  CalvestrWindow window(kyr, ui, services.windows,
                        CalvestrEnvironment{&probe, nullptr, "", qzapp::ProgramVersion{true, 1, 0, 0, 0}, {}});
  // A fourth version number of 0 is left out of the title. The About box test uses 3 and expects
  // 1.0.0.3.
  EXPECT_EQ(window.windowTitle(), "Orvia Microscope Configuration Tool  [1.0.0]");
  auto* stand = Control<QComboBox>(&window, ctl::kStandList);
  ASSERT_NE(stand, nullptr);
  EXPECT_EQ(stand->currentText(), "KEV2");
  auto* comButton = Control<qzui::CMappedBitmapButton>(&window, ctl::kComSettings);
  ASSERT_NE(comButton, nullptr);
  EXPECT_TRUE(comButton->isEnabled());
  // Kept as a copy to compare with the disabled picture at the end of the test.
  const QImage enabledPicture = comButton->CurrentBitmap();

  // The user chooses no photo unit: its port goes, its box is disabled.
  const ComponentRowSpec& photo = kComponentRows[kRowPhoto];
  auto* photoServers = Control<QComboBox>(&window, photo.serverList);
  ASSERT_EQ(photoServers->currentText(), "QZWU");
  photoServers->setFocus();
  // A key press counts as the user's choice and reaches the model, and moves from QZWU to the
  // entry above it, which is None.
  QTest::keyClick(photoServers, Qt::Key_Up);
  EXPECT_EQ(window.model().row(kRowPhoto).deviceName, "None");
  EXPECT_EQ(Control<QComboBox>(&window, photo.portList)->currentText(), "None");
  EXPECT_FALSE(Control<QCheckBox>(&window, photo.connectBox)->isEnabled());
  // The window is not shown yet, so isVisible would be false for every control. isVisibleTo asks
  // whether the control would appear once the window does.
  EXPECT_FALSE(Control<QWidget>(&window, kComponentRows[kRowLamp2].serverList)->isVisibleTo(&window));
  EXPECT_FALSE(qzui::testing::SaveScreenshot(&window).isEmpty());
  EXPECT_THAT(qzui::testing::ClippedTexts(&window), ::testing::IsEmpty());
  EXPECT_THAT(qzui::testing::AccessibilityFaults(&window), ::testing::IsEmpty());
  // Shown only now because the Tab walk needs controls that can take the focus.
  window.show();
  EXPECT_THAT(qzui::testing::TabWalkFaults(&window), ::testing::IsEmpty());

  // The stand without a port: the COM settings button shows its disabled picture.
  auto* standPort = Control<QComboBox>(&window, ctl::kStandPortList);
  // Starts from COM1 so that the End key changes the selection. A key that leaves the index as it
  // is would report nothing.
  standPort->setCurrentText("COM1");
  QTest::keyClick(standPort, Qt::Key_End);
  EXPECT_EQ(window.model().standPort(), "None");
  EXPECT_FALSE(comButton->isEnabled());
  EXPECT_NE(comButton->CurrentBitmap(), enabledPicture);
  // Different pictures of the same size show that the state changed the drawing and not the
  // layout.
  EXPECT_EQ(comButton->CurrentBitmap().size(), enabledPicture.size());
}

// Help and F1 in each window find its topic in the help the kit ships:
// the main window's, the serial settings' and, for the About box, its owner's.
TEST_F(CalvestrWindowTest, HelpAndF1FindTheirTopics) {
  // Records each request for help instead of opening a help window. The other services stay those
  // of the fixture.
  qzui::testing::RecordingHelp help;
  qzui::Services withHelp{services.messages, services.beeper,  help,    services.waitCursor,
                          services.processes, services.clock,  strings, services.timers};
  CalvestrWindow window(kyr, withHelp, services.windows,
                        CalvestrEnvironment{&probe, nullptr, "", qzapp::ProgramVersion{true, 1, 0, 0, 0}, {}});
  window.show();
  QTest::mouseClick(Control<QPushButton>(&window, ctl::kHelp), Qt::LeftButton);
  QTest::keyClick(Control<QComboBox>(&window, ctl::kStandList), Qt::Key_F1);
  ComSettingsWindow serial(kyr, withHelp, "KEV2", &window);
  // The same hand-over RunComSettings makes, needed here because the test opens the dialog
  // directly.
  serial.model().SetHelpFile(window.model().helpFile());
  serial.show();
  QTest::mouseClick(Control<QPushButton>(&serial, comctl::kHelp), Qt::LeftButton);
  QTest::keyClick(Control<QCheckBox>(&serial, comctl::kLogBox), Qt::Key_F1);
  AboutWindow about(MakeAboutBoxTexts(strings, qzapp::ProgramVersion{true, 1, 0, 0, 0}), &window);
  about.show();
  // The About box has no help of its own, so the key falls through to the answer the main window
  // installed. That window must still exist at this point.
  QTest::keyClick(&about, Qt::Key_F1);
  const std::string file = window.model().helpFile();
  // In order: the main window's button and F1 with topic 1, the serial settings' button and F1
  // with topic 300, and the About box with topic 1 again.
  EXPECT_EQ(help.requests, (std::vector<std::pair<std::string, std::int32_t>>{
                               {file, 1}, {file, 1}, {file, 300}, {file, 300}, {file, 1}}));
  EXPECT_THAT(qzui::testing::MissingHelpTopics(help.requests), ::testing::IsEmpty());
  EXPECT_THAT(qzui::testing::ClippedTexts(&serial), ::testing::IsEmpty());
}

TEST_F(CalvestrWindowTest, SerialSettingsDialog) {
  // The entry and the data file have to be in place before the window is built, since its
  // constructor reads them.
  ASSERT_TRUE(plat::WritePrivateProfileString("SKEV2", "ServerData", "mic\\kev2_serial.dat", (root + "/phys.ini").c_str()));
  std::ofstream(root + "/mic/kev2_serial.dat") << "[InputOutputOperData]\nServerOprBaudrate=9600\nLogDataTraffic=1\n";
  ComSettingsWindow window(kyr, ui, "KEV2");
  EXPECT_EQ(window.windowTitle(), "COM Settings");
  // The slider holds an index into the table of rates and not the rate itself: 9600 is entry 4.
  EXPECT_EQ(window.slider()->value(), 4);
  EXPECT_EQ(Control<QLabel>(&window, comctl::kBaudText)->text(), "9600 Baud");
  EXPECT_TRUE(Control<QCheckBox>(&window, comctl::kLogBox)->isChecked());

  // One wheel notch up: the next rate of the table.
  const QPointF at(window.slider()->width() / 2.0, window.slider()->height() / 2.0);
  // An angle delta of 120 is one notch of a standard wheel. The event is sent to the middle of the
  // slider, in local and in global coordinates.
  QWheelEvent wheel(at, window.slider()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  // sendEvent returns after the event is handled, so the checks need not wait.
  QApplication::sendEvent(window.slider(), &wheel);
  EXPECT_EQ(window.model().baudRate(), 19200);
  EXPECT_EQ(Control<QLabel>(&window, comctl::kBaudText)->text(), "19200 Baud");
  EXPECT_FALSE(qzui::testing::SaveScreenshot(&window).isEmpty());
  EXPECT_THAT(qzui::testing::ClippedTexts(&window), ::testing::IsEmpty());
  EXPECT_THAT(qzui::testing::AccessibilityFaults(&window), ::testing::IsEmpty());
}

TEST_F(CalvestrWindowTest, AboutBox) {
  AboutWindow window(MakeAboutBoxTexts(strings, qzapp::ProgramVersion{true, 1, 0, 0, 3}));
  EXPECT_EQ(window.windowTitle(), "Orvia");
  EXPECT_EQ(Control<QLabel>(&window, aboutctl::kVersionLine)->text(), "C A L V E S T R  Version 1.0.0.3");
  EXPECT_FALSE(qzui::testing::SaveScreenshot(&window).isEmpty());
  EXPECT_THAT(qzui::testing::ClippedTexts(&window), ::testing::IsEmpty());
  EXPECT_THAT(qzui::testing::AccessibilityFaults(&window), ::testing::IsEmpty());
}

}  // namespace
