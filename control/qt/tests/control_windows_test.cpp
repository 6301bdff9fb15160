// The control program's windows on the demo kit, offscreen: the main dialog
// with its bitmap buttons and a stand-in sheet, the start-up progress window,
// the About box with its credits, the main setup dialog and the stage
// DIP-switch warning, each saved as a screenshot.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/resources/toolkit_resources.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/testing/recording_services.h"
#include "control/control_strings.h"
#include "control/qt/control_windows.h"
#include "control/shell/tests/shell_test_support.h"

namespace {

using namespace pelvoran;

// Whether most pixels of the image differ from the window's plain colour.
bool HasPicture(const QImage& image, QColor plain) {
  // Samples every fourth pixel in both directions and wants more than half of the samples to
  // differ. For a 378 by 300 image the limit is 94 * 75 / 2 = 3525, so 3526 differing samples
  // pass.
  int differing = 0;
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4)
      if (image.pixelColor(x, y) != plain) ++differing;
  return differing > (image.width() / 4) * (image.height() / 4) / 2;
}

// Runs the main dialog on a copy of the demo kit with recorded message boxes and processes, so a
// test can read what the user would have been shown.
class ControlWindowsTest : public ::testing::Test {
 protected:
  // The members below are built before this runs, so none of them may need a QApplication in its
  // constructor. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    qzui::testing::EnsureApplication();
    qzres::InitToolkitResources();
    ASSERT_TRUE(kit.registered());
  }
  // Only builds the window; the caller still has to run OnInitDialog on its model. The settings
  // path is given so that the test uses the kit's directory, not the working directory.
  std::unique_ptr<MainDialogWindow> MakeMainDialog() {
    auto window = std::make_unique<MainDialogWindow>(
        kyr, recorded.view(), windows, app, sheets,
        invertedStand.Objects(),
        kit.env.dir().Path("micini.dat"));
    return window;
  }
  // Empty when no message box was shown; also streamed into failed assertions to show why a
  // start-up failed.
  std::string Boxes() const {
    return qzui::testing::ShownBoxes(recorded.messages);
  }

  // The kit comes first because the objects after it work on it, and it is destroyed after them.
  // kyr likewise precedes app and invertedStand, which are built on it.
  pelvoran::testing::DemoKitCopy kit{QZ_DEMO_KIT_DIR};
  qz::ProductionKyrApi kyr;
  ControlStringTable strings;
  qzui::testing::RecordingServices recorded;
  qzui::WindowRegistry windows;
  CTest1App app{kyr, recorded.processes, recorded.messages};
  QtSheetFactory sheets;
  InvertedStand invertedStand{kyr};

  // Copies the program's texts for ids 100 to 61999 into the recording services, skipping empty
  // ones. Tests call it before making a window, so that titles and tooltips can be compared with
  // the real wording.
  void UseProgramStrings() {
    ControlStringTable program;
    for (std::int32_t id = 100; id < 62000; ++id) {
      std::string text = program.Text(id);
      if (!text.empty()) recorded.strings.texts[id] = text;
    }
  }
};

TEST_F(ControlWindowsTest, MainDialogOnTheDemoKit) {
  UseProgramStrings();
  auto window = MakeMainDialog();
  CTest1Dlg& model = window->model();
  // Called directly in place of DoModal, so no modal loop blocks the test; 1 means the start-up
  // succeeded.
  ASSERT_EQ(model.OnInitDialog(), 1) << Boxes();
  EXPECT_EQ(Boxes(), "");
  window->show();
  EXPECT_EQ(window->windowTitle(), "Pelvoran  [1.0.0]");
  EXPECT_FALSE(window->progressWindow()->isVisible()) << "the progress window is gone after start-up";

  for (qzui::ControlId id : {mainids::kFocusButton, mainids::kNosepieceButton, mainids::kAutofocusButton,
                             mainids::kTransmittedLightButton, mainids::kPcoButton}) {
    auto* button = qobject_cast<qzui::CMappedBitmapButton*>(qzui::FindControl(window.get(), id));
    ASSERT_NE(button, nullptr) << id;
    EXPECT_EQ(button->size(), QSize(40, 40)) << id;
    // The widget and the model's view each report an enabled state, and the two must agree.
    EXPECT_EQ(button->isEnabled(), model.view().IsEnabled(id)) << id;
  }
  EXPECT_FALSE(qzui::FindControl(window.get(), mainids::kAutofocusButton)->isEnabled());
  EXPECT_EQ(qzui::FindControl(window.get(), mainids::kTransmittedLightButton)->toolTip(),
            "Transmission light module");
  auto* group = qobject_cast<QGroupBox*>(qzui::FindControl(window.get(), mainids::kGroup));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->title(), "Microscope control - KEV2");
  ASSERT_EQ(window->menuCommands().size(), 1u);
  EXPECT_FALSE(qzui::testing::SaveScreenshot(window.get(), "Pelvoran.MainDialog").isEmpty());
  EXPECT_THAT(qzui::testing::AccessibilityFaults(window.get()), ::testing::IsEmpty());
  // The component buttons are named by what their tooltips say.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(qzui::FindControl(window.get(), mainids::kTransmittedLightButton))
                ->text(QAccessible::Name),
            "Transmission light module");

  QTest::mouseClick(qzui::FindControl(window.get(), mainids::kFocusButton), Qt::LeftButton);
  auto* focus = dynamic_cast<QtSheet<NullFocusSheet>*>(model.focusSheet());
  ASSERT_NE(focus, nullptr);
  ASSERT_NE(focus->window(), nullptr);
  EXPECT_TRUE(focus->window()->isVisible());
  // Without a parent the sheet is a top-level window of its own.
  EXPECT_EQ(focus->window()->parentWidget(), nullptr);
  EXPECT_EQ(focus->window()->windowTitle(), "Focus Drive - Demo Mode");
  EXPECT_EQ(model.focusSheetShown, 1);
  EXPECT_FALSE(qzui::testing::SaveScreenshot(focus->window(), "Pelvoran.FocusSheetStandIn").isEmpty());
  focus->window()->close();  // the close box only hides
  EXPECT_FALSE(focus->window()->isVisible());
  // Closing the sheet's window must also reach the model, or it would still count the sheet as
  // shown.
  EXPECT_EQ(model.focusSheetShown, 0);

  QTest::mouseClick(qzui::FindControl(window.get(), mainids::kExit), Qt::LeftButton);
  EXPECT_TRUE(model.closing());
  EXPECT_FALSE(window->isVisible());
  // Lets anything the click has queued run while the window and the fixture still exist.
  qzui::testing::ProcessEvents();
}

TEST_F(ControlWindowsTest, StartupProgressWindowKeepsItsProportionsAndShowsTheSteps) {
  UseProgramStrings();
  qzui::Services ui = recorded.view();
  // Declared before the window that refers to it, so it is destroyed after it.
  CStartupProgressDlg model(ui, "1.0.0.0");
  StartupProgressWindow window(model);
  EXPECT_TRUE(window.isVisible());
  model.SetPercentage(40);
  model.ShowMicroscopeLine("KEV2");
  model.ShowMessage("Initialising Focus-Drive");
  EXPECT_EQ(window.width(), 378);
  EXPECT_EQ(window.height(), 300);
  auto* message = qobject_cast<QLabel*>(qzui::FindControl(&window, progressids::kMessage));
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->text(), "Initialising Focus-Drive");
  // pixelSize() gives -1 for a font set in points, so this also checks that the text size does not
  // depend on the screen's resolution.
  EXPECT_EQ(message->font().pixelSize(), 12);
  EXPECT_TRUE(message->font().bold());
  EXPECT_EQ(qobject_cast<QLabel*>(qzui::FindControl(&window, progressids::kTitle))->font().pixelSize(), 18);
  // One above the 40 passed to SetPercentage.
  EXPECT_EQ(qobject_cast<QProgressBar*>(qzui::FindControl(&window, progressids::kBar))->value(), 41);
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  const QImage shot = window.grab().toImage();
  EXPECT_TRUE(HasPicture(shot, window.palette().color(QPalette::Window))) << "the background bitmap is drawn";
  EXPECT_FALSE(qzui::testing::SaveScreenshot(&window, "Pelvoran.StartupProgress").isEmpty());
  EXPECT_THAT(qzui::testing::AccessibilityFaults(&window), ::testing::IsEmpty());
  // The model takes the window off the screen; the window object itself lives on until the end of
  // the test.
  model.window().Destroy();
  EXPECT_FALSE(window.isVisible());
}

TEST_F(ControlWindowsTest, AboutBoxStartsItsCreditsOnCtrlShiftDoubleClickOnThePicture) {
  AboutWindow about("1.0.0.0");
  about.show();
  EXPECT_EQ(qobject_cast<QLabel*>(qzui::FindControl(&about, aboutids::kVersion))->text(),
            "Pelvoran Version 1.0.0.0");
  EXPECT_FALSE(qzui::testing::SaveScreenshot(&about, "Pelvoran.About").isEmpty());
  QWidget* picture = qzui::FindControl(&about, aboutids::kPicture);
  ASSERT_NE(picture, nullptr);
  // The double-clicks are sent to the About window and not to the picture, so the point comes from
  // geometry(), which is in the parent's coordinates; rect() would be relative to the picture.
  const QPoint onPicture = picture->geometry().center();

  QTest::mouseDClick(&about, Qt::LeftButton, Qt::ShiftModifier, onPicture);
  EXPECT_EQ(about.credits(), nullptr) << "Shift alone does nothing special";
  QTest::mouseDClick(&about, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, onPicture);
  ASSERT_NE(about.credits(), nullptr);
  EXPECT_TRUE(about.credits()->Model().IsScrolling());
  // The credits take the place of the update lines while they are shown.
  EXPECT_FALSE(qzui::FindControl(&about, aboutids::kUpdateHeading)->isVisible());
  // Steps by hand rather than waiting for a timer, so that the screenshot shows credits that have
  // moved on.
  for (int i = 0; i < 120; ++i) about.credits()->Step();
  EXPECT_FALSE(qzui::testing::SaveScreenshot(&about, "Pelvoran.AboutCredits").isEmpty());
  EXPECT_THAT(qzui::testing::AccessibilityFaults(&about), ::testing::IsEmpty());

  // The same gesture again brings the update lines back, without stopping the credits.
  QTest::mouseDClick(&about, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, onPicture);
  EXPECT_TRUE(qzui::FindControl(&about, aboutids::kUpdateHeading)->isVisible());
  EXPECT_TRUE(about.credits()->Model().IsScrolling()) << "the credits keep running";
}

// The About box shows its update lines (not an empty panel) and no line
// about another system.
TEST_F(ControlWindowsTest, AboutBoxShowsItsUpdateLinesAndNoForeignSystem) {
  AboutWindow about("1.0.0.0");
  // isVisible() is false for children of a hidden window, so the box must be shown before its
  // lines are checked.
  about.show();
  for (qzui::ControlId id :
       {aboutids::kUpdateHeading, aboutids::kUpdateServer, aboutids::kUpdateWeb, aboutids::kUpdateDirectory}) {
    auto* line = qobject_cast<QLabel*>(qzui::FindControl(&about, id));
    ASSERT_NE(line, nullptr) << id;
    EXPECT_TRUE(line->isVisible()) << id;
    EXPECT_FALSE(line->text().isEmpty()) << id;
  }
  EXPECT_EQ(qobject_cast<QLabel*>(qzui::FindControl(&about, aboutids::kUpdateHeading))->text(),
            "For SDK and firmware updates please check:");
  // Goes through every label, including those without a checked id. The match is case-sensitive
  // and on part of a word, so "Window" would fail too.
  for (QLabel* label : about.findChildren<QLabel*>())
    EXPECT_FALSE(label->text().contains("Win")) << label->text().toStdString();
}

TEST_F(ControlWindowsTest, AboutBoxKeyState) {
  // The result is a sum of flags: left button 1, right button 2, Shift 4, Control 8, middle button
  // 16. Here 1 + 4 + 8 = 13; below, 1 + 2 = 3 and 16 + 8 = 0x18.
  EXPECT_EQ(AboutWindow::KeyState(Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier), 13);
  EXPECT_EQ(AboutWindow::KeyState(Qt::LeftButton | Qt::RightButton, Qt::NoModifier), 3);
  EXPECT_EQ(AboutWindow::KeyState(Qt::MiddleButton, Qt::ControlModifier), 0x18);
}

TEST_F(ControlWindowsTest, MainSetupDialogOnTheDemoKit) {
  UseProgramStrings();
  auto window = MakeMainDialog();
  ASSERT_EQ(window->model().OnInitDialog(), 1) << Boxes();
  // The click returns with the setup window still open, so the test can go on working its
  // controls.
  QTest::mouseClick(qzui::FindControl(window.get(), mainids::kMainSetup), Qt::LeftButton);
  MainSetupWindow* setup = window->mainSetupWindow();
  ASSERT_TRUE(setup->isVisible());
  auto* focusKeys = qobject_cast<QComboBox*>(qzui::FindControl(setup, setupids::kFocusKeys));
  auto* objectiveKeys = qobject_cast<QComboBox*>(qzui::FindControl(setup, setupids::kNosepieceKeys));
  ASSERT_NE(focusKeys, nullptr);
  ASSERT_EQ(focusKeys->count(), 2);
  EXPECT_TRUE(focusKeys->isEnabled()) << "the demo stand is a second-generation stand";
  focusKeys->setCurrentIndex(0);
  // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so the
  // signal is sent by hand.
  emit focusKeys->activated(0);  // as the user's choice
  // The two key settings are coupled: choosing entry 0 for the focus keys puts the objective keys
  // on entry 1.
  EXPECT_EQ(objectiveKeys->currentIndex(), 1);
  EXPECT_EQ(objectiveKeys->currentText(), "Right side of microscope");
  EXPECT_FALSE(qzui::testing::SaveScreenshot(setup, "Pelvoran.MainSetup").isEmpty());
  QTest::mouseClick(qzui::FindControl(setup, setupids::kOk), Qt::LeftButton);
  EXPECT_FALSE(setup->isVisible());
  std::uint32_t err = 0;
  // Read back through the interface and not from the dialog, which shows that OK passed the choice
  // on.
  EXPECT_EQ(kyr.KyrGetStandUserSettings(window->model().session().stand, &err), 3) << "written to the stand";
  // Ends what OnInitDialog began, since no DoModal call is there to do it.
  window->model().OnCancel();
}

TEST_F(ControlWindowsTest, StageDipSwitchWarning) {
  DipSwitchWindow warning;
  warning.show();
  // Null when the control is missing or of another class, so the next check covers both.
  auto* picture = qobject_cast<qzui::CTransparentBitmap*>(qzui::FindControl(&warning, 313));
  ASSERT_NE(picture, nullptr);
  // Fails if the control exists but its bitmap was not loaded.
  EXPECT_FALSE(picture->Bitmap().isNull());
  EXPECT_EQ(warning.windowTitle(), "Warning");
  EXPECT_FALSE(qzui::testing::SaveScreenshot(&warning, "Pelvoran.StageDipSwitchWarning").isEmpty());
  EXPECT_THAT(qzui::testing::AccessibilityFaults(&warning), ::testing::IsEmpty());
}

}  // namespace
