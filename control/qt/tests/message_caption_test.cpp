// Message boxes the control program shows without a caption (the
// parfocality learn sequence's box, the damaged user settings) carry the
// program's title.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "app_common/ui/qt/qt_services.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "control/control_strings.h"

namespace {

// Puts up one real box through QtMessageBoxes, reads its title from inside the box's own event
// loop and answers it there, then checks both the answer and the title.
TEST(PelvoranMessageBoxes, WithoutCaptionTheyCarryTheProgramsTitle) {
  qzui::testing::EnsureApplication();
  pelvoran::ControlStringTable strings;
  qzui::WindowRegistry windows;
  qzui::QtMessageBoxes boxes(windows, &strings);
  QString caption;
  // Armed before Show, which returns only once the box is answered: the timer fires while Show
  // waits and presses Cancel. Armed after it, nothing would press a button and the test would
  // hang.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) {
        caption = box->windowTitle();
        qzui::testing::SaveScreenshot(box);
        box->button(QMessageBox::Cancel)->click();
      }
    }
  });
  qzui::MessageRequest request;
  request.text = "Before learning the parfocality for all objectives, a reference position has to be set !";
  request.buttons = qzui::MessageButtons::OkCancel;
  request.icon = qzui::MessageIcon::Information;
  request.modality = qzui::MessageModality::System;
  EXPECT_EQ(boxes.Show(request), qzui::MessageResult::Cancel);
  EXPECT_EQ(caption, "Pelvoran");
}

}  // namespace
