#include "app_common/ui/qt/testing/qt_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>

#include <algorithm>
#include <cstdlib>

#include "app_common/ui/qt/leak_check.h"

namespace qzui::testing {

namespace {

// The leak check runs when the tests are done, while Qt's own threads and
// globals still live (app_common/ui/qt/leak_check.h).
class LeakCheckWhenTestsEnd : public ::testing::Environment {
 public:
  void TearDown() override { CheckLeaksNow(); }
};

const ::testing::Environment* const kLeakCheck = ::testing::AddGlobalTestEnvironment(new LeakCheckWhenTestsEnd);

}  // namespace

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

namespace {

std::string Line(const QString& text, QSize need, QSize has) {
  return QString("%1: needs %2x%3, has %4x%5")
      .arg(text.simplified())
      .arg(need.width())
      .arg(need.height())
      .arg(has.width())
      .arg(has.height())
      .toStdString();
}

// Shown inside the window (hidden ancestors hide it too).
bool Shown(const QWidget* w, const QWidget* window) { return w->isVisibleTo(const_cast<QWidget*>(window)); }

}  // namespace

std::vector<std::string> ClippedTexts(QWidget* window) {
  window->ensurePolished();
  if (window->layout() != nullptr) window->layout()->activate();
  for (QWidget* child : window->findChildren<QWidget*>())
    if (child->layout() != nullptr) child->layout()->activate();
  std::vector<std::string> clipped;
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (!Shown(label, window) || label->text().isEmpty() || label->textFormat() == Qt::RichText) continue;
    if (!label->pixmap().isNull()) continue;
    const QRect room = label->contentsRect();
    const int indent = label->indent() > 0 ? label->indent() : 0;
    const QFontMetrics metrics = label->fontMetrics();
    // Blanks at the end take room but show nothing.
    const QString text = label->text().trimmed();
    QSize need;
    if (label->wordWrap()) {
      const QRect r = metrics.boundingRect(QRect(0, 0, room.width() - indent, 100000),
                                           Qt::TextWordWrap | int(label->alignment()), text);
      need = QSize(r.width() + indent, r.height());
    } else {
      need = metrics.size(Qt::TextShowMnemonic, text);
      need.rwidth() += indent;
    }
    // A wrapped text may use the font's leading below its last line.
    const int leading = label->wordWrap() ? std::max(0, metrics.lineSpacing() - metrics.height()) + 1 : 0;
    if (need.width() > room.width() || need.height() > room.height() + leading)
      clipped.push_back(Line(text, need, room.size()));
  }
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (!Shown(button, window) || button->text().isEmpty()) continue;
    const QString text = button->text().trimmed();
    const QFontMetrics metrics = button->fontMetrics();
    QStyle* style = button->style();
    // Lines broken where the text breaks them; mnemonic markers not shown.
    const QSize lines = metrics.size(Qt::TextShowMnemonic, text);
    int width = lines.width();
    int height = lines.height();
    if (qobject_cast<QCheckBox*>(button) != nullptr) {
      width += style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
    } else if (qobject_cast<QRadioButton*>(button) != nullptr) {
      width += style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
    } else if (qobject_cast<QPushButton*>(button) != nullptr) {
      // Inside the frame.
      const int frame = 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
      width += frame;
      height += frame;
      if (!button->icon().isNull()) width += button->iconSize().width() + 4;
    } else {
      continue;
    }
    const QSize need(width, height);
    if (need.width() > button->width() || need.height() > button->height())
      clipped.push_back(Line(text, need, button->size()));
  }
  return clipped;
}

QString StatusText(QStatusBar* bar) {
  if (!bar->currentMessage().isEmpty()) return bar->currentMessage();
  const auto* idle = bar->findChild<QLabel*>(QStringLiteral("qzIdleText"), Qt::FindDirectChildrenOnly);
  return idle != nullptr && idle->isVisible() ? idle->text() : QString();
}

}  // namespace qzui::testing
