/*
 * Three widgets turn keys, mouse and wheel into scroll codes or tab choices and send them out as
 * signals, while SetState and SetSelection stay silent. The slider copies its state into a
 * ScrollState, lets the step functions of scroll_models work out the events, and Deliver writes
 * each position back and emits it. The spin control hands its own state_ to those functions and
 * repeats them on a timer. The tab row keeps its buttons' checked marks in line with selection_,
 * whichever way the choice arrives.
 */
#include "app_common/ui/qt/trackbar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <optional>

#include "app_common/ui/qt/accessibility.h"
#include "app_common/ui/qt/qt_basics.h"

namespace qzui {

namespace {

// No value means the key is not the slider's; press and release both test this, so they agree on
// which keys they take.
std::optional<TrackbarAction> ActionOfKey(int key) {
  switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Left: return TrackbarAction::LineUp;
    case Qt::Key_Down:
    case Qt::Key_Right: return TrackbarAction::LineDown;
    case Qt::Key_PageUp: return TrackbarAction::PageUp;
    case Qt::Key_PageDown: return TrackbarAction::PageDown;
    case Qt::Key_Home: return TrackbarAction::Top;
    case Qt::Key_End: return TrackbarAction::Bottom;
    default: return std::nullopt;
  }
}

// The step alone; the end-scroll comes with the release.
std::vector<ScrollEvent> WithoutEnd(std::vector<ScrollEvent> events) {
  // A step that could not move holds the end-scroll alone, so the result is then empty and the
  // press reports nothing.
  if (!events.empty() && events.back().code == kSbEndScroll) events.pop_back();
  return events;
}

}  // namespace

Trackbar::Trackbar(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {
  InstallAccessibleInterfaces();
  // Qt puts a vertical slider's minimum at the bottom; inverting the appearance moves it to the
  // top.
  setInvertedAppearance(orientation == Qt::Vertical);
  setFocusPolicy(Qt::StrongFocus);
  setRange(0, 100);
  setPageStep(20);
  setSingleStep(1);
}

ScrollState Trackbar::State() const {
  ScrollState s;
  s.min = minimum();
  s.max = maximum();
  s.pos = value();
  s.line = singleStep();
  s.page = pageStep();
  s.selStart = selStart_;
  s.selEnd = selEnd_;
  // An interval of 0 is Qt's "not set", reported here as a tick at every position.
  s.ticFreq = tickInterval() > 0 ? tickInterval() : 1;
  return s;
}

void Trackbar::SetState(const ScrollState& s) {
  const QSignalBlocker block(this);
  // The range goes in before the value, because Qt clamps a value to the range in force: going
  // from 0..100 to 0..500 with position 300, the other order would leave 100.
  setRange(s.min, s.max);
  setValue(s.pos);
  setSingleStep(s.line);
  setPageStep(s.page);
  if (tickInterval() != s.ticFreq) setTickInterval(s.ticFreq);  // repaints even when unchanged
  if (fillFromMax_ != s.fillFromMax) SetFillFromMax(s.fillFromMax);
  // The slider repaints itself for the rest; an unchanged state paints nothing.
  if (selStart_ != s.selStart || selEnd_ != s.selEnd) {
    selStart_ = s.selStart;
    selEnd_ = s.selEnd;
    update();
  }
}

void Trackbar::SetTickSides(TickSides sides) {
  ticks_ = sides;
  switch (sides) {
    // Qt gives below and right the same enum value, and above and left likewise, so these cases
    // serve both orientations.
    case TickSides::BottomRight: setTickPosition(QSlider::TicksBelow); break;
    case TickSides::TopLeft: setTickPosition(QSlider::TicksAbove); break;
    case TickSides::Both: setTickPosition(QSlider::TicksBothSides); break;
    case TickSides::None: setTickPosition(QSlider::NoTicks); break;
  }
  update();
}

void Trackbar::SetFillFromMax(bool fromMax) {
  fillFromMax_ = fromMax;
  update();
}

void Trackbar::paintEvent(QPaintEvent* e) {
  if (!fillFromMax_) return QSlider::paintEvent(e);
  // The style fills from the minimum end: drawn mirrored, with the thumb
  // at the mirrored position, it stands where it is and fills the other end.
  QPainter painter(this);
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  opt.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
  if (tickPosition() != QSlider::NoTicks) opt.subControls |= QStyle::SC_SliderTickmarks;
  opt.upsideDown = !opt.upsideDown;
  // In 0..100 a position of 30 becomes 70, and with the direction flipped as well the thumb lands
  // on the same pixel as before. Flipping only one of the two would move the thumb away from where
  // ThumbRect finds it.
  opt.sliderPosition = minimum() + maximum() - opt.sliderPosition;
  opt.sliderValue = minimum() + maximum() - opt.sliderValue;
  style()->drawComplexControl(QStyle::CC_Slider, &opt, &painter, this);
}

void Trackbar::SetSelection(int start, int end) {
  selStart_ = start;
  selEnd_ = end;
  update();
}

QRect Trackbar::ThumbRect() const {
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  return style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
}

// Takes the point as the thumb's centre: half a thumb comes off, and the rest is scaled over the
// span the thumb can travel. With a groove 210 wide at x 0, a thumb of 10 and the range 0..100, x
// 105 gives 100 of 200, so 50. Points beyond either end give the end value.
int Trackbar::PosAt(QPoint p) const {
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
  const QRect handle = ThumbRect();
  if (IsHorizontal()) {
    const int span = groove.width() - handle.width();
    return QStyle::sliderValueFromPosition(minimum(), maximum(), p.x() - groove.x() - handle.width() / 2, span,
                                           opt.upsideDown);
  }
  const int span = groove.height() - handle.height();
  return QStyle::sliderValueFromPosition(minimum(), maximum(), p.y() - groove.y() - handle.height() / 2, span,
                                         opt.upsideDown);
}

void Trackbar::Deliver(const std::vector<ScrollEvent>& events) {
  for (const ScrollEvent& e : events) {
    {
      // The block hides Qt's own value signals and must end before the emit, or userScroll would
      // be swallowed too. The value is set first, so a receiver that reads value() finds the
      // reported position.
      const QSignalBlocker block(this);
      setValue(e.pos);
    }
    emit userScroll(e.code, e.pos);
  }
}

void Trackbar::keyPressEvent(QKeyEvent* e) {
  const auto action = ActionOfKey(e->key());
  if (!action) {
    // Goes past QSlider to QWidget, so the slider's built-in key handling never moves the value
    // without a scroll code.
    QWidget::keyPressEvent(e);
    return;
  }
  ScrollState s = State();
  Deliver(WithoutEnd(TrackbarStep(s, *action)));
}

void Trackbar::keyReleaseEvent(QKeyEvent* e) {
  if (!ActionOfKey(e->key())) {
    QWidget::keyReleaseEvent(e);
    return;
  }
  // A held key arrives as repeated press and release pairs; only the real release ends the scroll,
  // so a long hold gives many steps and one end-scroll.
  if (!e->isAutoRepeat()) Deliver({{kSbEndScroll, value()}});
}

void Trackbar::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  setFocus(Qt::MouseFocusReason);
  const QPoint p = e->position().toPoint();
  const QRect thumb = ThumbRect();
  if (thumb.contains(p)) {
    dragging_ = true;
    // Keeps the grip point under the pointer: pressing 3 pixels right of the centre stores 3, and
    // each move takes it off again, so the thumb does not jump when the drag starts.
    dragOffset_ = IsHorizontal() ? p.x() - thumb.center().x() : p.y() - thumb.center().y();
    return;
  }
  const int target = PosAt(p);
  // A click that stands for the current value leaves paged_ unset, so its release reports nothing
  // either.
  if (target == value()) return;
  // Towards the minimum is "page up".
  ScrollState s = State();
  // Tells the release that an end-scroll is still owed. One press makes one page step and does not
  // jump to the pointer: from 50 with a page of 20, a click at 90 goes to 70.
  paged_ = true;
  Deliver(WithoutEnd(TrackbarStep(s, target < value() ? TrackbarAction::PageUp : TrackbarAction::PageDown)));
}

void Trackbar::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) return;
  QPoint p = e->position().toPoint();
  if (IsHorizontal()) {
    p.rx() -= dragOffset_;
  } else {
    p.ry() -= dragOffset_;
  }
  ScrollState s = State();
  // Moves that stay on the same position give no events, so only real changes are reported.
  Deliver(TrackbarDrag(s, PosAt(p)));
}

void Trackbar::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  if (dragging_) {
    dragging_ = false;
    ScrollState s = State();
    // Settles on the value already tracked, not on the release point. Pressing and releasing the
    // thumb without moving it still reports thumb-position and end-scroll.
    Deliver(TrackbarRelease(s, value()));
  } else if (paged_) {
    paged_ = false;
    Deliver({{kSbEndScroll, value()}});
  }
}

void Trackbar::wheelEvent(QWheelEvent* e) {
  // One line per wheel event; rolling away from the user is "line up".
  ScrollState s = State();
  // Falls back to the horizontal angle when there is no vertical one. Only the sign counts, so a
  // small turn moves as far as a large one.
  const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
  if (delta == 0) return;
  // The end-scroll stays in here, since no release follows a wheel turn; at the end of the range
  // it is the only event.
  Deliver(TrackbarStep(s, delta > 0 ? TrackbarAction::LineUp : TrackbarAction::LineDown));
  // Accepted even when the slider stands at its end, so the turn does not go on to scroll a
  // parent.
  e->accept();
}

SpinButton::SpinButton(QWidget* parent) : QWidget(parent) {
  InstallAccessibleInterfaces();
  state_.min = 100;
  state_.max = 0;
  state_.pos = 0;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  up_ = new QToolButton(this);
  up_->setArrowType(Qt::UpArrow);
  up_->setAccessibleName("Up");
  down_ = new QToolButton(this);
  down_->setArrowType(Qt::DownArrow);
  down_->setAccessibleName("Down");
  for (QToolButton* b : {up_, down_}) {
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(b);
  }
  repeat_ = new QTimer(this);
  connect(repeat_, &QTimer::timeout, this, &SpinButton::Repeat);
  connect(up_, &QToolButton::pressed, this, [this] { Press(true); });
  connect(down_, &QToolButton::pressed, this, [this] { Press(false); });
  connect(up_, &QToolButton::released, this, &SpinButton::Release);
  connect(down_, &QToolButton::released, this, &SpinButton::Release);
}

void SpinButton::SetByUser(int pos) {
  // The bounds are sorted because the range may run backwards, as the default 100..0 does, and
  // std::clamp needs the lower one first.
  state_.pos = std::clamp(pos, std::min(state_.min, state_.max), std::max(state_.min, state_.max));
  emit userScroll(kSbThumbPosition, state_.pos);
  emit userScroll(kSbEndScroll, state_.pos);
}

// Makes the first step at once, then waits 400 ms before repeating, so that a short click moves by
// one.
void SpinButton::Press(bool up) {
  repeatingUp_ = up;
  const ScrollEvent e = SpinStep(state_, up);
  emit userScroll(e.code, e.pos);
  repeat_->start(400);
}

void SpinButton::Repeat() {
  // Restarting with 100 ms replaces the longer first wait, and the steps then follow at that rate
  // until Release stops the timer.
  repeat_->start(100);
  const ScrollEvent e = SpinStep(state_, repeatingUp_);
  emit userScroll(e.code, e.pos);
}

void SpinButton::Release() {
  repeat_->stop();
  const ScrollEvent e = SpinRelease(state_);
  emit userScroll(e.code, e.pos);
}

TabRow::TabRow(QWidget* parent) : QWidget(parent) {
  InstallAccessibleInterfaces();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  // The stretch stays last and takes the spare width, so the buttons inserted before it keep to
  // the left.
  layout->addStretch();
}

// Existing buttons keep their icons; the images are read in SetItems, so they have to be set
// before it.
void TabRow::SetImages(const QList<QIcon>& images) { images_ = images; }

void TabRow::SetItems(const ItemList& items) {
  // Deleting a button also takes it out of the layout, which leaves just the stretch, so inserting
  // at index i below keeps the items in order.
  for (QToolButton* b : buttons_) delete b;
  buttons_.clear();
  auto* row = static_cast<QHBoxLayout*>(layout());
  for (int i = 0; i < items.Count(); ++i) {
    auto* b = new QToolButton(this);
    b->setCheckable(true);
    b->setText(QString::fromStdString(items[i].text));
    b->setEnabled(items[i].enabled);
    if (items[i].image >= 0 && items[i].image < images_.size()) {
      b->setIcon(images_[items[i].image]);
      b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    connect(b, &QToolButton::clicked, this, [this, i] { Clicked(i); });
    b->installEventFilter(this);
    row->insertWidget(i, b);
    buttons_.push_back(b);
  }
  // The items take the row's place in the Tab walk, not the end's (Qt
  // orders only widgets that take the focus).
  const Qt::FocusPolicy own = focusPolicy();
  // The row accepts focus only while the order is being set; its own policy comes back afterwards.
  setFocusPolicy(Qt::TabFocus);
  QWidget* before = this;
  for (QToolButton* b : buttons_) {
    QWidget::setTabOrder(before, b);
    before = b;
  }
  setFocusPolicy(own);
  // The selected index survives a rebuild if it still exists: 3 stays with five items but becomes
  // -1 with three. The call also checks the new button, as all start unchecked.
  SetSelection(selection_ < Count() ? selection_ : -1);
  FitItems();
}

// A row placed by hand grows to show every item's whole text, and its
// parents with it; in a layout the buttons' size hints reach the layout.
void TabRow::FitItems() {
  if (IsLaidOut(this)) return;
  // Brings the layout up to date with the buttons just inserted before its size hint is read.
  layout()->activate();
  const int need = layout()->sizeHint().width();
  if (need <= width()) return;
  resize(need, height());
  GrowParentsToShow(this);
}

void TabRow::SetSelection(int index) {
  selection_ = index >= 0 && index < Count() ? index : -1;
  for (int i = 0; i < Count(); ++i) {
    const QSignalBlocker block(buttons_[static_cast<std::size_t>(i)]);
    buttons_[static_cast<std::size_t>(i)]->setChecked(i == selection_);
  }
}

bool TabRow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  const auto at = std::find(buttons_.begin(), buttons_.end(), watched);
  // Arrow keys on the number pad carry the keypad modifier, so it is let through; with Ctrl, Shift
  // or Alt the key is left to others.
  if (at == buttons_.end() || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
    return QWidget::eventFilter(watched, event);
  // Return chooses, as Space does; the arrows only move among the items:
  // an item may start a motion, which no focus move does.
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    (*at)->click();
    return true;
  }
  int step = 0;
  if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Up) step = -1;
  if (key->key() == Qt::Key_Right || key->key() == Qt::Key_Down) step = 1;
  if (step == 0) return QWidget::eventFilter(watched, event);
  const int n = Count();
  const int from = static_cast<int>(at - buttons_.begin());
  for (int i = 1; i < n; ++i) {
    // Adding n before the second remainder keeps the index positive: from item 0 of 3 with step
    // -1, -1 becomes 2. The loop ends before it returns to the starting item, so with no other
    // usable item the focus stays.
    QToolButton* next = buttons_[static_cast<std::size_t>(((from + step * i) % n + n) % n)];
    if (!next->isEnabled() || !next->isVisibleTo(window())) continue;
    next->setFocus(Qt::TabFocusReason);
    break;
  }
  return true;
}

// Runs after Qt has already toggled the button, so both paths go through SetSelection to put the
// checked marks right. The selection is stored before the signal, and a receiver sees the new
// index.
void TabRow::Clicked(int index) {
  if (index == selection_) {
    SetSelection(selection_);  // the click unchecked it; it stays selected
    return;
  }
  SetSelection(index);
  emit userSelected(index);
}

}  // namespace qzui
