#include "app_common/ui/qt/window_placement.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "app_common/ui/qt/qt_basics.h"

namespace qzui {

QRect PlaceInside(const QRect& frame, const QRect& available) {
  QRect placed = frame;
  if (placed.right() > available.right()) placed.moveRight(available.right());
  if (placed.bottom() > available.bottom()) placed.moveBottom(available.bottom());
  if (placed.left() < available.left()) placed.moveLeft(available.left());
  if (placed.top() < available.top()) placed.moveTop(available.top());
  return placed;
}

QMargins FrameMargins(const QWidget* window) {
  if (window->windowFlags().testFlag(Qt::FramelessWindowHint)) return {};
  if (const QWindow* handle = window->windowHandle(); handle != nullptr && !handle->frameMargins().isNull())
    return handle->frameMargins();
  const int caption = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
  return QMargins(4, caption + 4, 4, 4);
}

// The window manager draws the caption in bold, a point smaller than the
// window's text (openbox's theme: sans 8 bold beside Qt's 9 pt), a few
// per cent wider than Qt measures it; icon, buttons and margins take about
// 110 pixels beside it.
constexpr int kTitleBarExtras = 110;
constexpr int kCaptionPercent = 105;

int TitleBarWidth(const QWidget* window) {
  QFont bold = window->font();
  bold.setBold(true);
  if (bold.pointSizeF() > 1) bold.setPointSizeF(bold.pointSizeF() - 1);
  return QFontMetrics(bold).horizontalAdvance(window->windowTitle()) * kCaptionPercent / 100 + kTitleBarExtras;
}

namespace {

bool IsPlacedWindow(const QWidget* w) {
  if (!w->isWindow()) return false;
  switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Tool:
    case Qt::Sheet: return true;
    default: return false;
  }
}

}  // namespace

bool KeepInsideScreen(QWidget* window) {
  const QMargins margins = FrameMargins(window);
  // pos() is where move() puts the frame's top-left corner.
  const QRect frame(window->pos(), window->size().grownBy(margins));
  QScreen* screen = QGuiApplication::screenAt(frame.center());
  if (screen == nullptr) screen = window->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return false;
  const QRect placed = PlaceInside(frame, screen->availableGeometry());
  if (placed.topLeft() == frame.topLeft()) return false;
  window->move(placed.topLeft());
  return true;
}

void CentreOnScreen(QWidget* window) {
  QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QSize size = window->frameGeometry().size();
  window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

namespace {

// The x coordinate (in its parent) up to which a control placed by hand may
// grow to the right without covering another: the nearest sibling beside
// it (in its rows, to its right), the right edge of a frame around it, the
// parent's edge.
int RightmostFreeX(const QWidget* w) {
  const QWidget* parent = w->parentWidget();
  if (parent == nullptr) return QWIDGETSIZE_MAX;
  const QRect g = w->geometry();
  int limit = parent->width() > g.right() ? parent->width() : QWIDGETSIZE_MAX;
  for (const QObject* object : parent->children()) {
    const auto* sibling = qobject_cast<const QWidget*>(object);
    if (sibling == nullptr || sibling == w || sibling->isWindow()) continue;
    const QRect r = sibling->geometry();
    if (r.contains(g)) {
      limit = std::min(limit, r.right() - 3);  // inside the frame's border
    } else if (r.left() > g.right() && r.top() <= g.bottom() && r.bottom() >= g.top()) {
      limit = std::min(limit, r.left() - 4);
    }
  }
  return limit;
}

}  // namespace

void FitComboToItems(QComboBox* combo) {
  const QFontMetrics metrics = combo->fontMetrics();
  int longest = 0;
  for (int i = 0; i < combo->count(); ++i)
    longest = std::max(longest, metrics.horizontalAdvance(combo->itemText(i)));
  const int scrollBar = combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, combo);
  combo->view()->setMinimumWidth(longest + scrollBar + 16);
  if (combo->count() == 0) return;
  // The box around the longest line as the style draws it.
  QStyleOptionComboBox option;
  option.initFrom(combo);
  option.editable = combo->isEditable();
  if (!combo->iconSize().isEmpty()) longest += combo->iconSize().width() + 4;
  const int need =
      combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(longest, metrics.height()), combo).width();
  // Never narrower than before: boxes of one column keep their common width.
  if (IsLaidOut(combo)) {
    if (need > combo->minimumWidth() && need > combo->sizeHint().width()) combo->setMinimumWidth(need);
  } else if (need > combo->width()) {
    // Only into the free room beside it; the open list shows the whole line.
    const int room = RightmostFreeX(combo) - combo->x();
    if (room > combo->width()) combo->resize(std::min(need, room), combo->height());
  }
}

WindowPlacement::WindowPlacement(QObject* parent) : QObject(parent) {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

WindowPlacement::~WindowPlacement() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type != QEvent::Show && type != QEvent::Move) || event->spontaneous() || placing_ || !watched->isWidgetType())
    return QObject::eventFilter(watched, event);
  auto* w = static_cast<QWidget*>(watched);
  if (!IsPlacedWindow(w) || (type == QEvent::Move && !w->isVisible())) return QObject::eventFilter(watched, event);
  placing_ = true;
  if (type == QEvent::Show)
    for (QComboBox* combo : w->findChildren<QComboBox*>()) FitComboToItems(combo);
  KeepInsideScreen(w);
  placing_ = false;
  return QObject::eventFilter(watched, event);
}

}  // namespace qzui
