// The stereo control window on the offscreen platform against a scripted
// stereo stand; saved as build/screenshots/SarvikWindow.*.png.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>

#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/testing/recording_services.h"
#include "stereo_control/qt/sarvik_window.h"
#include "stereo_control/tests/sarvik_test_support.h"

namespace {

using namespace sarvik;

// Each test sets the scripted units first and then builds the window, because opening reads
// descriptions, memories and limits from the rig. Commands are judged by the raw lines the rig has
// recorded.
class SarvikWindowTest : public ::testing::Test {
 protected:
  // Qt needs its application object before the first widget is built.
  void SetUp() override { qzui::testing::EnsureApplication(); }
  // A control of another class than W comes back as null, so a wrong id shows up at the first use
  // or in an ASSERT_NE.
  template <class W>
  W* Control(QWidget* window, qzui::ControlId id) {
    return qobject_cast<W*>(qzui::FindControl(window, id));
  }
  // Searches the whole record since the rig was made, so it proves that a line went out, not when
  // or how often.
  bool Sent(const std::string& line) const {
    return std::find(rig.units.sent.begin(), rig.units.sent.end(), line) != rig.units.sent.end();
  }

  sarvik::testing::SarvikRig rig;
  // Declared before services, which is built on it, and ui is a view of services; members are
  // built in this order and destroyed in reverse.
  qzui::BuiltInStringTable strings{};
  qzui::QtServices services{strings};
  qzui::Services ui = services.view();
};

TEST_F(SarvikWindowTest, MainDialog) {
  // Must be set before the window exists: the memories are read while it opens, and 1500 is then
  // the text of the first focus memory.
  rig.units.stored[71045] = 1500;
  SarvikWindow window(rig.kyr, ui, services.windows);
  EXPECT_EQ(window.windowTitle(), "Stereo Microscope Control");
  EXPECT_EQ(Control<QRadioButton>(&window, ctl::kFocusMemory1)->text(), QString::fromUtf8("1500 \xC2\xB5m"));
  EXPECT_TRUE(services.timers.IsSet(CSarvikDlg::kDialogId, CSarvikDlg::kTimerId));

  // The second objective is chosen and stored: the turret moves, the zoom unit learns it.
  auto* objective2 = Control<QComboBox>(&window, ctl::kObjective2List);
  ASSERT_EQ(objective2->currentText(), "1.60");
  // One step down from 1.60 is 2.00, which reaches the zoom unit as 2000 and the turret as code
  // 21.
  QTest::keyClick(objective2, Qt::Key_Down);
  // Choosing in the second list also checks its radio button, and that makes Store take the second
  // objective as the one in use.
  EXPECT_TRUE(Control<QRadioButton>(&window, ctl::kObjective2Radio)->isChecked());
  QTest::mouseClick(Control<QPushButton>(&window, ctl::kObjectiveStore), Qt::LeftButton);
  EXPECT_TRUE(Sent("60042 2000"));
  EXPECT_EQ(rig.lensMag[2], 21);

  // Holding zoom + moves the zoom until the button is let go.
  auto* zoomPlus = Control<QPushButton>(&window, ctl::kZoomPlus);
  QTest::mousePress(zoomPlus, Qt::LeftButton);
  // The press itself sends nothing; the move starts at the next timer tick, hence the wait.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Sent("60010"); }, 5000));
  QTest::mouseRelease(zoomPlus, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Sent("60012"); }, 5000));
  EXPECT_EQ(Control<QLabel>(&window, ctl::kZoomText)->text(), "1.000");
  EXPECT_FALSE(qzui::testing::SaveScreenshot(&window).isEmpty());
  EXPECT_THAT(qzui::testing::ClippedTexts(&window), ::testing::IsEmpty());
  EXPECT_THAT(qzui::testing::AccessibilityFaults(&window), ::testing::IsEmpty());
  // The memories and the objectives are each one stop of the Tab walk, at
  // the one chosen.
  window.show();
  // Needs the window shown, as hidden widgets take no keyboard focus.
  EXPECT_THAT(qzui::testing::TabWalkFaults(&window), ::testing::IsEmpty());

  // Closing the dialog, not destroying it, has to close the microscope and kill the timer: the
  // window still exists when both are checked.
  window.reject();
  EXPECT_EQ(rig.kyr.CallCount("KyrClo"), 1);
  EXPECT_FALSE(services.timers.IsSet(CSarvikDlg::kDialogId, CSarvikDlg::kTimerId));
}

// A zoom unit without an objective offers only its two limits; after an
// objective is stored the list holds what lies between them.
TEST_F(SarvikWindowTest, PresetListWithoutAndWithAnObjective) {
  // With objective 0 each preset product is 0 and is left out, so the two limits remain.
  rig.units.objective = 0;
  SarvikWindow window(rig.kyr, ui, services.windows);
  auto* presets = Control<QComboBox>(&window, ctl::kPresetList);
  ASSERT_NE(presets, nullptr);
  ASSERT_EQ(presets->count(), 2);
  EXPECT_EQ(presets->itemText(0), "0.800x");
  EXPECT_EQ(presets->itemText(1), "8.000x");
  auto* objective1 = Control<QComboBox>(&window, ctl::kObjective1List);
  EXPECT_EQ(objective1->currentText(), "Empty") << "what the zoom unit holds";
  // Stops at the last entry too, so a list without 1.00 fails the assertion below instead of
  // looping forever.
  while (objective1->currentText() != "1.00" && objective1->currentIndex() + 1 < objective1->count())
    QTest::keyClick(objective1, Qt::Key_Down);
  ASSERT_EQ(objective1->currentText(), "1.00");
  QTest::mouseClick(Control<QPushButton>(&window, ctl::kObjectiveStore), Qt::LeftButton);
  EXPECT_TRUE(Sent("60042 1000"));
  // Eleven presets from 0.80x to 8.00x lie within the limits; with the limit at either end that
  // makes 13, and 10.00x (10000 against 8000) drops out.
  ASSERT_EQ(presets->count(), 13);
  EXPECT_EQ(presets->itemText(11), "8.00x");
  EXPECT_EQ(presets->itemText(12), "8.000x") << "no 10.00x above the upper limit";
  presets->showPopup();
  EXPECT_FALSE(qzui::testing::SaveScreenshot(&window).isEmpty());
  EXPECT_THAT(qzui::testing::ClippedTexts(&window), ::testing::IsEmpty());
  EXPECT_THAT(qzui::testing::AccessibilityFaults(&window), ::testing::IsEmpty());
  presets->hidePopup();
}

// Help and F1 show the program's page, also while the units are disabled.
TEST_F(SarvikWindowTest, HelpAndF1ShowTheProgramsPage) {
  const std::string root = std::string(QZ_SOURCE_DIR) + "/kit";
  rig.kyr.On("GetOrviaRootDir").Default(qz::testing::FakeOutcome().Text("dst", root));
  rig.kyr.On("KyrOpn").Default(qz::testing::FakeOutcome());
  qzui::testing::RecordingHelp help;
  qzui::Services withHelp = ui;
  // The same services with the help replaced by the recorder; built before the window, so it
  // outlives it.
  qzui::Services recorded{withHelp.messages, withHelp.beeper, help,    withHelp.waitCursor,
                          withHelp.processes, withHelp.clock, strings, withHelp.timers};
  SarvikWindow window(rig.kyr, recorded, services.windows);
  window.show();
  auto* button = Control<QPushButton>(&window, ctl::kHelp);
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isEnabled());
  QTest::mouseClick(button, Qt::LeftButton);
  QTest::keyClick(Control<QComboBox>(&window, ctl::kPresetList), Qt::Key_F1);
  const std::pair<std::string, std::int32_t> page{root + "\\mic\\SarvikEng.hlp", 102};
  // The click and F1 must ask for the same page, in the same file and with the same context
  // number.
  EXPECT_EQ(help.requests, (std::vector<std::pair<std::string, std::int32_t>>{page, page}));
  EXPECT_THAT(qzui::testing::MissingHelpTopics(help.requests), ::testing::IsEmpty());
}

TEST_F(SarvikWindowTest, WithoutStereoUnits) {
  // This description lacks the prefix the dialog looks for, so the focus counts as a foreign drive
  // and its controls are disabled; the zoom is turned away by its identity.
  rig.kyr.On("ZdrGetDescription").Default(qz::testing::FakeOutcome().Text("buf", "Focus drive"));
  rig.units.zoomId = " none";
  SarvikWindow window(rig.kyr, ui, services.windows);
  EXPECT_FALSE(Control<QPushButton>(&window, ctl::kFocusPlus)->isEnabled());
  EXPECT_FALSE(Control<QPushButton>(&window, ctl::kObjectiveStore)->isEnabled());
  EXPECT_FALSE(qzui::testing::SaveScreenshot(&window).isEmpty());
  EXPECT_THAT(qzui::testing::ClippedTexts(&window), ::testing::IsEmpty());
  EXPECT_THAT(qzui::testing::AccessibilityFaults(&window), ::testing::IsEmpty());
}

}  // namespace
