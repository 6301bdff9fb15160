#include "qt_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLayout>
#include <QPixmap>

#include <cstdlib>

namespace qzui::testing {

void EnsureApplication() {
  if (QApplication::instance() != nullptr) return;
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "qz_ui_test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives as long as the test program
}

QString SaveScreenshot(QWidget* widget, const QString& name) {
  QString file = name;
  if (file.isEmpty()) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    file = info != nullptr ? QString("%1.%2").arg(info->test_suite_name(), info->name()) : QString("screenshot");
    file.replace('/', '_');
  }
  const QDir dir(QStringLiteral(QZ_SCREENSHOT_DIR));
  if (!dir.mkpath(".")) return QString();
  widget->ensurePolished();
  if (widget->layout() != nullptr) widget->layout()->activate();
  const QString path = dir.filePath(file + ".png");
  return widget->grab().save(path, "PNG") ? path : QString();
}

void ProcessEvents() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

}  // namespace qzui::testing
