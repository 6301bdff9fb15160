/*
 * Draws the row of tabs and passes mouse moves, clicks, timer ticks and program calls to a model
 * that decides what they do. The model mostly answers with a HotTabEffects value, which Apply
 * carries out: children shown or hidden, the hover timer started or stopped, tabs marked for
 * redraw. Painting feeds back into the model, as it reports each tab it draws. TabRect is the one
 * source of tab geometry for drawing, hit tests and the size hint.
 */
#include "app_common/ui/qt/hot_tab_ctrl.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include "app_common/ui/qt/accessibility.h"
#include "app_common/ui/qt/qt_basics.h"

namespace qzui {

namespace {

constexpr int kTabTop = 2;
constexpr int kTabHeight = 24;
constexpr int kTabPadding = 10;
constexpr int kEdge = 2;  // the frame's edge height

}  // namespace

CHotTabCtrl::CHotTabCtrl(QWidget* parent) : QWidget(parent) {
  InstallAccessibleInterfaces();
  // Without tracking, Qt sends moves only while a button is held, and hovering would go unseen.
  setMouseTracking(true);
  hoverTimer_ = new QTimer(this);
  connect(hoverTimer_, &QTimer::timeout, this, [this] { Apply(model_.TimerTick(TabAt(mouse_))); });
}

// The child is stored before Apply, because the effects name tabs by index and Child looks them up
// in children_. A null child takes a slot too, so later indices still match the model's.
int CHotTabCtrl::AddTab(QWidget* child, const QString& text, int image) {
  HotTabEffects fx;
  const int index = model_.AddTab(text.toStdString(), image, fx);
  if (child != nullptr && child->parentWidget() != this) child->setParent(this);
  if (child != nullptr) child->move(kChildX, kChildY);
  children_.push_back(child);
  Apply(fx);
  updateGeometry();
  return index;
}

bool CHotTabCtrl::SelectTab(int index) {
  HotTabEffects fx;
  const bool ok = model_.SelectTab(index, fx);
  Apply(fx);
  return ok;
}

void CHotTabCtrl::EnableTab(int index, bool enabled) {
  model_.EnableTab(index, enabled);
  update();
}

void CHotTabCtrl::SetSelectedTextColor(ColorRef c) {
  model_.SetSelectedTextColor(c);
  update();
}

QWidget* CHotTabCtrl::Child(int index) const {
  return index >= 0 && index < static_cast<int>(children_.size()) ? children_[static_cast<std::size_t>(index)]
                                                                    : nullptr;
}

// Adds up the widths from the left. With texts 40 and 30 pixels wide and no images, tab 0 starts
// at x = 2 and is 60 wide, tab 1 starts at 62 and is 50 wide. An index out of range gives a null
// rectangle.
QRect CHotTabCtrl::TabRect(int index) const {
  const QFontMetrics fm(font());
  int x = 2;
  for (int i = 0; i < model_.Count(); ++i) {
    const HotTabModel::Tab& tab = model_.TabAt(i);
    int w = fm.horizontalAdvance(QString::fromStdString(tab.text)) + 2 * kTabPadding;
    if (tab.image >= 0 && tab.image < images_.size()) w += fm.horizontalAdvance(' ') + images_[tab.image].width();
    if (i == index) return QRect(x, kTabTop, w, kTabHeight);
    x += w;
  }
  return QRect();
}

int CHotTabCtrl::TabAt(QPoint p) const {
  for (int i = 0; i < model_.Count(); ++i) {
    if (TabRect(i).contains(p)) return i;
  }
  return -1;
}

// Hidden children count too. With no tabs, the null rectangle's right() is -1 and the child area
// decides: 8 by 32.
QSize CHotTabCtrl::sizeHint() const {
  QSize area(0, 0);
  for (QWidget* c : children_) {
    if (c != nullptr) area = area.expandedTo(c->sizeHint());
  }
  const QRect last = TabRect(model_.Count() - 1);
  return QSize(std::max(last.right() + 4, kChildX + area.width() + 4), kChildY + area.height() + 4);
}

// A redrawn tab's area grows by one row, since an unselected tab has its lower highlight one pixel
// below its rectangle.
void CHotTabCtrl::Apply(const HotTabEffects& fx) {
  for (const auto& [tab, shown] : fx.childVisibility) {
    if (QWidget* c = Child(tab)) c->setVisible(shown);
  }
  if (fx.timer == HotTabEffects::Timer::Start) hoverTimer_->start(10);
  if (fx.timer == HotTabEffects::Timer::Stop) hoverTimer_->stop();
  // Only the named tabs are drawn again (a drawing marks the tab under the
  // cursor, so repainting others would mark them too early).
  for (int tab : fx.redraw) update(TabRect(tab).adjusted(0, 0, 0, 1));
}

void CHotTabCtrl::paintEvent(QPaintEvent* e) {
  const SystemColors sys = SystemColorsFromPalette(palette());
  QPainter p(this);
  // The page area's frame.
  const QRect area = rect().adjusted(0, kTabTop + kTabHeight, -1, -1);
  p.fillRect(area, ToQColor(sys.btnFace));
  p.setPen(ToQColor(sys.btnHighlight));
  p.drawLine(area.topLeft(), area.bottomLeft());
  p.setPen(ToQColor(sys.btnShadow));
  p.drawLine(area.bottomLeft(), area.bottomRight());
  p.drawLine(area.topRight(), area.bottomRight());
  p.setPen(ToQColor(sys.btnHighlight));
  const QFontMetrics fm(font());
  for (int i = 0; i < model_.Count(); ++i) {
    QRect item = TabRect(i);
    if (!e->region().intersects(item)) continue;
    const bool selected = i == model_.Selection();
    if (!selected) item.adjust(0, kEdge, 0, 0);
    // The tab's frame, then the owner-drawn part inside it.
    p.setPen(ToQColor(sys.btnHighlight));
    p.drawLine(item.left(), item.bottom(), item.left(), item.top() + 1);
    p.drawLine(item.left() + 1, item.top(), item.right() - 1, item.top());
    p.setPen(ToQColor(sys.btnShadow));
    p.drawLine(item.right(), item.top() + 1, item.right(), item.bottom());
    // This highlight lies on row 26, the page area's top edge. The selected tab goes without it
    // and its fill reaches that row, so it opens into the page.
    if (!selected) {
      p.setPen(ToQColor(sys.btnHighlight));
      p.drawLine(item.left(), item.bottom() + 1, item.right(), item.bottom() + 1);
    }
    // Must come before TextColor, so the colour is asked for once the model knows whether the
    // pointer is on this tab.
    model_.TabDrawn(i, item.contains(mouse_));
    QRect r = item.adjusted(1, 1 + kEdge, -1, selected ? 1 : 0);
    p.fillRect(r, ToQColor(sys.btnFace));
    const HotTabModel::Tab& tab = model_.TabAt(i);
    const bool hasImage = tab.image >= 0 && tab.image < images_.size();
    const TabContent content =
        TabContentLayout(FromQRect(r), hasImage, fm.horizontalAdvance(' '), hasImage ? images_[tab.image].width() : 0);
    if (hasImage) p.drawPixmap(content.image.x, content.image.y, images_[tab.image]);
    // Raising only the top edge by 2 moves the centred text up by 1.
    QRect textRect = ToQRect(content.text).adjusted(0, -kEdge, 0, 0);
    p.setPen(ToQColor(model_.TextColor(i, sys)));
    p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(tab.text));
  }
}

void CHotTabCtrl::mouseMoveEvent(QMouseEvent* e) {
  mouse_ = e->position().toPoint();
  Apply(model_.MouseMove(TabAt(mouse_)));
}

// No tab contains (-1, -1), as tabs start at x = 2, so the next timer tick gives the model -1.
void CHotTabCtrl::leaveEvent(QEvent*) { mouse_ = QPoint(-1, -1); }

void CHotTabCtrl::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) UserClickTab(TabAt(e->position().toPoint()));
}

// A press beside the tabs arrives here as -1.
void CHotTabCtrl::UserClickTab(int index) {
  HotTabEffects fx;
  if (model_.UserSelect(index, fx)) Apply(fx);
}

}  // namespace qzui
