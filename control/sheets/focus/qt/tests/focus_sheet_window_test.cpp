// The focus sheet's window on the fake microscope, offscreen: a held
// button reaches its model, a hidden window lets go of it, and the setup
// page shows a result row; screenshots of both pages.
#include <gtest/gtest.h>

#include <QTabBar>
#include <QTest>

#include "app_common/ui/qt/testing/qt_test_support.h"
#include "control/sheets/focus/qt/focus_sheet_window.h"
#include "control/sheets/focus/qt/motion_pictures.h"
#include "control/sheets/testing/motion_test_rig.h"

namespace {

using namespace pelvoran;
using namespace pelvoran::testing;

// Real mouse events go to the widget that FindControl returns for a control id, and the effect is
// checked on the model behind it (upButton) and in the calls the fake received.
TEST(FocusSheetWindow, HeldButtonMovesUntilReleasedOrHidden) {
  qzui::testing::EnsureApplication();
  MotionRig rig;
  rig.session.standType = 6;
  // 12345 lies well inside 100 to 200000, so the press starts a constant-speed move instead of
  // positioning on the threshold.
  rig.kyr.On("ZdrGetUpperThreshold").Returns(200000);
  rig.kyr.On("ZdrGetLowThreshold").Returns(100);
  rig.kyr.On("ZdrGetPos").Returns(12345);
  QtFocusSheet sheet;
  sheet.SetLinks(rig.Links());
  sheet.InitSheet();
  sheet.Create();
  sheet.Show();
  ASSERT_NE(sheet.window(), nullptr);
  QWidget* up = qzui::FindControl(sheet.window(), focusids::kUp);
  ASSERT_NE(up, nullptr);
  EXPECT_TRUE(up->isEnabled());
  EXPECT_FALSE(qzui::testing::SaveScreenshot(sheet.window(), "Pelvoran.FocusSheet.Control.Stand6").isEmpty());

  // Drops the calls made while the sheet was created and shown, so the counts below start at zero.
  rig.Clear();
  QTest::mousePress(up, Qt::LeftButton);
  EXPECT_EQ(rig.kyr.CallCount("ZdrMoveConst"), 1);
  EXPECT_TRUE(sheet.controlPage().upButton()->pressed());
  QTest::mouseRelease(up, Qt::LeftButton);
  EXPECT_EQ(rig.kyr.CallCount("ZdrStopMoveConst"), 1);

  // This press gets no mouse release: Hide has to do the release's work. The calls are not cleared
  // in between, so the stop count goes from 1 to 2.
  QTest::mousePress(up, Qt::LeftButton);
  sheet.Hide();
  EXPECT_FALSE(sheet.controlPage().upButton()->pressed());
  EXPECT_EQ(rig.kyr.CallCount("ZdrStopMoveConst"), 2);
  EXPECT_FALSE(rig.recorded.timers.IsSet(focusids::kUp, kFocusRepeatTimer));

  sheet.Show();
  sheet.sheet().SetActivePage(1);
  QWidget* save = qzui::FindControl(sheet.window(), focusids::kSaveFocus);
  ASSERT_NE(save, nullptr);
  // The fake does not keep what is set. Saving stores the position 12345 and compares the
  // read-back with it, so the read-back is scripted to match; 200000 would give the failure row.
  rig.kyr.On("ZdrGetUpperThreshold").Returns(12345);
  QTest::mouseClick(save, Qt::LeftButton);
  auto* text = qobject_cast<qzui::CColorLabel*>(qzui::FindControl(sheet.window(), focusids::kResultText0));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->isVisible());
  EXPECT_EQ(text->text(), "Successfully changed");
  EXPECT_EQ(text->TextColor(), qzui::Rgb(0, 127, 0));
  EXPECT_FALSE(qzui::testing::SaveScreenshot(sheet.window(), "Pelvoran.FocusSheet.Setup").isEmpty());
}

TEST(MotionPictures, IconsAndBitmapsAreSeparateAndDrawn) {
  qzui::testing::EnsureApplication();
  for (int id : {294, 295, 296, 297, 8002, 8003, 8004, 8005}) EXPECT_FALSE(MotionIconImage(id).isNull()) << id;
  // Pixel (16, 20) lies inside the triangle of both icons compared here, so it shows the fill
  // colour: green for 297, black for 294.
  const QImage pressed = MotionIconImage(297);
  EXPECT_EQ(pressed.pixelColor(16, 20), QColor(0, 160, 0)) << "pressed is green";
  EXPECT_EQ(MotionIconImage(294).pixelColor(16, 20), QColor(0, 0, 0));
  EXPECT_TRUE(MotionBitmap(297).isNull()) << "bitmap 297 is no icon";
  for (int id : {166, 777, 285, 286, 287, 288}) EXPECT_FALSE(MotionBitmap(id).isNull()) << id;
  EXPECT_EQ(MotionBitmap(285).size(), QSize(20, 16));
}

}  // namespace
