#include "app_common/ui/qt/testing/qt_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>

#include "app_common/ui/qt/hot_tab_ctrl.h"
#include "app_common/ui/qt/leak_check.h"
#include "app_common/ui/qt/window_placement.h"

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
    } else if (const auto* tool = qobject_cast<QToolButton*>(button);
               tool != nullptr && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull()) {
      continue;  // the text is not shown
    } else if (qobject_cast<QPushButton*>(button) != nullptr || qobject_cast<QToolButton*>(button) != nullptr) {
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
  for (const std::string& fault : CutControls(window)) clipped.push_back(fault);
  return clipped;
}

std::string CutTitle(QWidget* window) {
  if (!window->isWindow() || window->windowTitle().isEmpty() ||
      window->windowFlags().testFlag(Qt::FramelessWindowHint) || window->width() >= TitleBarWidth(window))
    return {};
  return "window title " + Line(window->windowTitle(), QSize(TitleBarWidth(window), 0), QSize(window->width(), 0));
}

namespace {

// Inside a composite control of Qt's own (a combo's or spin box's edit, a
// scroll area's viewport and what scrolls in it, a tab bar's scroll
// buttons): its parts are not the dialog's controls.
bool PartOfACompositeControl(const QWidget* w, const QWidget* window) {
  for (const QWidget* p = w->parentWidget(); p != nullptr && p != window; p = p->parentWidget())
    if (qobject_cast<const QComboBox*>(p) != nullptr || qobject_cast<const QAbstractSpinBox*>(p) != nullptr ||
        qobject_cast<const QAbstractScrollArea*>(p) != nullptr || qobject_cast<const QTabBar*>(p) != nullptr)
      return true;
  return false;
}

// The part of the widget its ancestors up to its own window let be seen,
// in the widget's own coordinates.
QRect SeenPart(const QWidget* w) {
  QRect seen = w->rect();
  QPoint offset(0, 0);  // of w in the ancestor's coordinates
  for (const QWidget* p = w; !p->isWindow() && p->parentWidget() != nullptr; p = p->parentWidget()) {
    offset += p->pos();
    seen &= p->parentWidget()->rect().translated(-offset);
  }
  return seen;
}

std::string Named(const QWidget* w) {
  QString text;
  if (const auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
  if (const auto* l = qobject_cast<const QLabel*>(w)) text = l->text();
  if (const auto* c = qobject_cast<const QComboBox*>(w)) text = c->currentText();
  const QString name = QString::fromLatin1(w->metaObject()->className());
  return (text.isEmpty() ? name : QString("%1 \"%2\"").arg(name, text.simplified())).toStdString();
}

}  // namespace

std::vector<std::string> CutControls(QWidget* window) {
  std::vector<std::string> faults;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!Shown(w, window) || w->isWindow() || PartOfACompositeControl(w, window)) continue;
    // Controls: a container is judged by what it holds (a group box by its
    // frame too).
    if (qobject_cast<QGroupBox*>(w) == nullptr && !w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
      continue;
    const QRect seen = SeenPart(w);
    if (w->width() > 0 && w->height() > 0 && seen != w->rect())
      faults.push_back(Named(w) + QString(": outside its window, %1x%2 of %3x%4 seen")
                                      .arg(seen.width() < 0 ? 0 : seen.width())
                                      .arg(seen.height() < 0 ? 0 : seen.height())
                                      .arg(w->width())
                                      .arg(w->height())
                                      .toStdString());
  }
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (!Shown(button, window) || PartOfACompositeControl(button, window)) continue;
    const auto* tool = qobject_cast<QToolButton*>(button);
    const bool plain = qobject_cast<QPushButton*>(button) != nullptr || (tool != nullptr && tool->arrowType() == Qt::NoArrow);
    if (plain && button->text().trimmed().isEmpty() && button->icon().isNull())
      faults.push_back(Named(button) + ": a button without caption or picture");
  }
  for (QComboBox* combo : window->findChildren<QComboBox*>()) {
    if (!Shown(combo, window)) continue;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    const QFontMetrics metrics = combo->fontMetrics();
    for (int i = 0; i < combo->count(); ++i) {
      const QString text = combo->itemText(i).trimmed();
      const int need = metrics.horizontalAdvance(text) + (combo->itemIcon(i).isNull() ? 0 : combo->iconSize().width() + 4);
      if (need > field.width()) faults.push_back(Line(text, QSize(need, metrics.height()), field.size()));
    }
  }
  for (QTabBar* tabs : window->findChildren<QTabBar*>()) {
    if (!Shown(tabs, window)) continue;
    const QFontMetrics metrics = tabs->fontMetrics();
    for (int i = 0; i < tabs->count(); ++i) {
      const QRect r = tabs->tabRect(i);
      const QString text = tabs->tabText(i).trimmed();
      const int need = metrics.size(Qt::TextShowMnemonic, text).width();
      if (!tabs->rect().contains(r) || need > r.width())
        faults.push_back(Line(text, QSize(need, r.height()), (r & tabs->rect()).size()) + " (tab)");
    }
  }
  for (CHotTabCtrl* tabs : window->findChildren<CHotTabCtrl*>()) {
    if (!Shown(tabs, window)) continue;
    for (int i = 0; i < tabs->Model().Count(); ++i) {
      const QRect r = tabs->TabRect(i);
      if (!tabs->rect().contains(r))
        faults.push_back(tabs->Model().TabAt(i).text + ": tab outside its control");
    }
  }
  return faults;
}

QString StatusText(QStatusBar* bar) {
  if (!bar->currentMessage().isEmpty()) return bar->currentMessage();
  const auto* idle = bar->findChild<QLabel*>(QStringLiteral("qzIdleText"), Qt::FindDirectChildrenOnly);
  return idle != nullptr && idle->isVisible() ? idle->text() : QString();
}

}  // namespace qzui::testing
