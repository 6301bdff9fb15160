#include "app_common/ui/qt/accessibility.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "app_common/ui/qt/animated_text.h"
#include "app_common/ui/qt/hot_tab_ctrl.h"
#include "app_common/ui/qt/owner_drawn.h"
#include "app_common/ui/qt/qt_basics.h"
#include "app_common/ui/qt/trackbar.h"

namespace qzui {

namespace {

constexpr const char* kRoleProperty = "qzAccessibleRole";
constexpr const char* kNamedProperty = "qzNamedBySurroundings";
constexpr const char* kOneOfAGroupProperty = "qzOneOfAGroup";
// How far a label may lie from the control it names.
constexpr int kBesideGap = 40;
constexpr int kAboveGap = 24;

// ---- Names ------------------------------------------------------------------------

bool SameRow(const QRect& a, const QRect& b) {
  return std::abs(a.center().y() - b.center().y()) <= std::min(a.height(), b.height()) / 2 + 2;
}

bool OverlapsColumn(const QRect& a, const QRect& b) { return a.left() <= b.right() && b.left() <= a.right(); }

// A number (with its sign, separators or a percent sign) is a value shown,
// not a name.
bool IsValueText(const QString& text) {
  bool digit = false;
  for (QChar c : text) {
    if (c.isDigit()) {
      digit = true;
    } else if (!c.isSpace() && QStringLiteral(".,-+%").indexOf(c) < 0) {
      return false;
    }
  }
  return digit;
}

// What a label says as a name: empty for a picture, a value or nothing.
QString LabelText(const QLabel* label) {
  if (label->isHidden() || !label->pixmap().isNull() || label->textFormat() == Qt::RichText) return QString();
  const QString text = CleanName(label->text());
  return IsValueText(text) ? QString() : text;
}

// A sibling that may name a control: a label, or a radio button or check
// box with a caption (it names what follows it in its row). A number names
// nothing beside a control but may head a row.
struct NameSource {
  const QWidget* widget;
  QString text;
  bool value;
  bool button;
};

// The group box drawn around a widget by its parent: the smallest sibling
// frame that holds it (null when none does).
const QGroupBox* FrameAround(const QWidget* w) {
  const QWidget* parent = w->parentWidget();
  if (parent == nullptr) return nullptr;
  const QGroupBox* frame = nullptr;
  for (const QGroupBox* group : parent->findChildren<const QGroupBox*>(Qt::FindDirectChildrenOnly)) {
    const QRect g = group->geometry();
    if (group == w || group->isHidden() || !g.contains(w->geometry())) continue;
    if (frame == nullptr || g.width() * g.height() < frame->width() * frame->height()) frame = group;
  }
  return frame;
}

// Siblings that may name the control: those in the same frame as it.
std::vector<NameSource> SiblingNames(const QWidget* control) {
  std::vector<NameSource> sources;
  const QWidget* parent = control->parentWidget();
  if (parent == nullptr) return sources;
  const QGroupBox* frame = FrameAround(control);
  for (const QWidget* w : parent->findChildren<const QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w == control || w->isHidden() || FrameAround(w) != frame) continue;
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
      if (!label->pixmap().isNull() || label->textFormat() == Qt::RichText) continue;
      const QString text = CleanName(label->text());
      if (!text.isEmpty()) sources.push_back({w, text, IsValueText(text), false});
    } else if (qobject_cast<const QRadioButton*>(w) != nullptr || qobject_cast<const QCheckBox*>(w) != nullptr) {
      const QString text = CleanName(static_cast<const QAbstractButton*>(w)->text());
      if (!text.isEmpty()) sources.push_back({w, text, false, true});
    }
  }
  return sources;
}

// The label beside it: on its left or right in its row, or just above it
// (a button's: or just below it, as under a picture; the nearest; the left
// before the right; the caption of a radio button or check box only on its
// left). `above` tells whether it was above.
QString LabelBeside(const QWidget* control, const std::vector<NameSource>& sources, bool* above) {
  const QRect r = control->geometry();
  const bool button = qobject_cast<const QAbstractButton*>(control) != nullptr;
  int best = INT_MAX;
  QString name;
  for (const NameSource& source : sources) {
    const auto* label = qobject_cast<const QLabel*>(source.widget);
    if (label != nullptr && label->buddy() == control && !source.value) return source.text;
    if (source.value) continue;
    const QRect l = source.widget->geometry();
    int gap = INT_MAX;
    bool over = false;
    if (SameRow(l, r) && l.right() < r.left()) {
      gap = r.left() - l.right();
    } else if (source.button) {
      continue;
    } else if (SameRow(l, r) && l.left() > r.right()) {
      gap = l.left() - r.right() + 1;
    } else if (OverlapsColumn(l, r) && l.bottom() < r.top() && r.top() - l.bottom() <= kAboveGap) {
      gap = r.top() - l.bottom();
      over = true;
    } else if (button && OverlapsColumn(l, r) && l.top() > r.bottom() && l.top() - r.bottom() <= kAboveGap) {
      gap = l.top() - r.bottom() + 1;
    }
    if (gap <= kBesideGap && gap < best) {
      best = gap;
      name = source.text;
      *above = over;
    }
  }
  return name;
}

// In a grid: the label that heads its row (the nearest on its left, a
// number too) and the one that heads its column (the nearest above it). A
// control of a row's height only.
constexpr int kRowHeight = 40;

QString RowAndColumn(const QWidget* control, const std::vector<NameSource>& sources) {
  const QRect r = control->geometry();
  if (r.height() > kRowHeight) return QString();
  QString row, column;
  int rowGap = INT_MAX, columnGap = INT_MAX;
  for (const NameSource& source : sources) {
    if (source.button) continue;
    const QRect l = source.widget->geometry();
    if (SameRow(l, r) && l.right() < r.left() && r.left() - l.right() < rowGap) {
      rowGap = r.left() - l.right();
      row = source.text;
    } else if (!source.value && OverlapsColumn(l, r) && l.bottom() < r.top() && r.top() - l.bottom() < columnGap) {
      columnGap = r.top() - l.bottom();
      column = source.text;
    }
  }
  if (row.isEmpty() || column.isEmpty()) return QString();
  return row + ", " + column;
}

// The field a spin control sits against on its left (its buddy).
const QWidget* SpinBuddy(const QWidget* spin) {
  const QWidget* parent = spin->parentWidget();
  if (parent == nullptr) return nullptr;
  const QRect r = spin->geometry();
  for (const QWidget* w : parent->findChildren<const QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w->isHidden() || (qobject_cast<const QLineEdit*>(w) == nullptr && qobject_cast<const QLabel*>(w) == nullptr))
      continue;
    const QRect b = w->geometry();
    if (SameRow(b, r) && b.right() < r.left() && r.left() - b.right() <= 8) return w;
  }
  return nullptr;
}

// What an item before a control in its row names it by: a label's text, or
// the caption of the radio button or check box it belongs to. A value shown
// between (a number) is passed over: `passOver`.
QString RowName(const QWidget* item, bool* passOver) {
  *passOver = false;
  if (item == nullptr || item->isHidden()) {
    *passOver = item != nullptr;
    return QString();
  }
  if (const auto* label = qobject_cast<const QLabel*>(item)) {
    const QString text = LabelText(label);
    *passOver = text.isEmpty();
    return text;
  }
  if (qobject_cast<const QRadioButton*>(item) != nullptr || qobject_cast<const QCheckBox*>(item) != nullptr)
    return CleanName(static_cast<const QAbstractButton*>(item)->text());
  return QString();
}

// In a layout: what is before it in its row (a grid's cells to its left, a
// form's label, the items before it in a row of a box layout).
QString LabelInLayout(const QLayout* layout, const QWidget* control) {
  if (layout == nullptr) return QString();
  const int index = layout->indexOf(const_cast<QWidget*>(control));
  if (index >= 0) {
    // Back along the row from `at` while the items are values shown.
    auto back = [](auto itemAt, int at) {
      for (; at >= 0; --at) {
        const QLayoutItem* item = itemAt(at);
        if (item == nullptr || item->widget() == nullptr) continue;
        bool passOver = false;
        const QString name = RowName(item->widget(), &passOver);
        if (!passOver) return name;
      }
      return QString();
    };
    if (const auto* form = qobject_cast<const QFormLayout*>(layout)) {
      const auto* label = qobject_cast<const QLabel*>(form->labelForField(const_cast<QWidget*>(control)));
      return label != nullptr ? LabelText(label) : QString();
    }
    if (const auto* grid = qobject_cast<const QGridLayout*>(layout)) {
      int row = 0, column = 0, rows = 0, columns = 0;
      grid->getItemPosition(index, &row, &column, &rows, &columns);
      return back([grid, row](int c) { return grid->itemAtPosition(row, c); }, column - 1);
    }
    const auto* box = qobject_cast<const QBoxLayout*>(layout);
    if (box != nullptr && (box->direction() == QBoxLayout::LeftToRight || box->direction() == QBoxLayout::RightToLeft))
      return back([box](int i) { return box->itemAt(i); }, index - 1);
    return QString();
  }
  for (int i = 0; i < layout->count(); ++i) {
    if (const QLayout* inner = layout->itemAt(i)->layout(); inner != nullptr) {
      if (const QString name = LabelInLayout(inner, control); !name.isEmpty()) return name;
    }
  }
  return QString();
}

// The group box around it: its parent, or a sibling whose frame holds it.
QString GroupTitle(const QWidget* control) {
  if (const auto* group = qobject_cast<const QGroupBox*>(control->parentWidget())) return CleanName(group->title());
  const QGroupBox* frame = FrameAround(control);
  return frame != nullptr ? CleanName(frame->title()) : QString();
}

QString TooltipName(const QWidget* control) { return CleanName(control->toolTip()); }

// ---- Text shown -------------------------------------------------------------------

// What a control shows as a read-only text, for a tool that reads texts.
class ShownTextInterface : public QAccessibleTextInterface {
 public:
  virtual QString Shown() const = 0;
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int start, int end) const override { return Shown().mid(start, end - start); }
  int characterCount() const override { return static_cast<int>(Shown().size()); }
  QRect characterRect(int) const override { return QRect(); }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override {
    *start = *end = 0;
    return QString();
  }
};

// ---- Buttons ----------------------------------------------------------------------

bool InTabRow(const QAbstractButton* button) { return qobject_cast<const TabRow*>(button->parentWidget()) != nullptr; }

class ButtonInterface : public QAccessibleWidget {
 public:
  explicit ButtonInterface(QAbstractButton* button) : QAccessibleWidget(button, RoleOf(button)) {}

  QAbstractButton* button() const { return static_cast<QAbstractButton*>(object()); }

  QAccessible::Role role() const override { return RoleOf(button()); }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    const QAbstractButton* b = button();
    if (InTabRow(b)) {
      s.selectable = true;
      s.selected = b->isChecked();
      return s;
    }
    if (b->isCheckable()) s.checkable = true;
    if (b->isChecked()) s.checked = true;
    if (const auto* c = qobject_cast<const QCheckBox*>(b); c != nullptr && c->checkState() == Qt::PartiallyChecked)
      s.checkStateMixed = true;
    if (b->isDown()) s.pressed = true;
    if (const auto* p = qobject_cast<const QPushButton*>(b)) {
      if (p->isDefault()) s.defaultButton = true;
      if (p->menu() != nullptr) s.hasPopup = true;
    }
    if (const auto* t = qobject_cast<const QToolButton*>(b); t != nullptr && t->menu() != nullptr) s.hasPopup = true;
    return s;
  }

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name: return AccessibleNameOf(button());
      case QAccessible::Description: {
        const QString own = button()->accessibleDescription();
        if (!own.isEmpty()) return own;
        const QString tip = TooltipName(button());
        return tip != AccessibleNameOf(button()) ? tip : QString();
      }
      case QAccessible::Accelerator: {
        const QKeySequence mnemonic = QKeySequence::mnemonic(button()->text());
        if (!mnemonic.isEmpty()) return mnemonic.toString(QKeySequence::NativeText);
        return button()->shortcut().toString(QKeySequence::NativeText);
      }
      default: return QAccessibleWidget::text(t);
    }
  }

  QStringList actionNames() const override {
    QStringList names;
    if (button()->isEnabled()) {
      if (HasMenu(button()))
        names << showMenuAction();
      else if (button()->isCheckable() && !InTabRow(button()))
        names << toggleAction();
      else
        names << pressAction();
    }
    return names + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    if (!button()->isEnabled()) return;
    if (action == pressAction() || action == toggleAction()) {
      button()->click();  // what a click does: the page hears of it
    } else if (action == showMenuAction()) {
      if (auto* p = qobject_cast<QPushButton*>(button())) p->showMenu();
      if (auto* t = qobject_cast<QToolButton*>(button())) t->showMenu();
    } else {
      QAccessibleWidget::doAction(action);
    }
  }

 private:
  static bool HasMenu(const QAbstractButton* b) {
    if (const auto* p = qobject_cast<const QPushButton*>(b)) return p->menu() != nullptr;
    if (const auto* t = qobject_cast<const QToolButton*>(b)) return t->menu() != nullptr;
    return false;
  }

  static QAccessible::Role RoleOf(const QAbstractButton* b) {
    if (InTabRow(b)) return QAccessible::PageTab;
    if (qobject_cast<const QRadioButton*>(b) != nullptr) return QAccessible::RadioButton;
    if (qobject_cast<const QCheckBox*>(b) != nullptr) return QAccessible::CheckBox;
    if (const auto* t = qobject_cast<const QToolButton*>(b); t != nullptr && t->menu() != nullptr)
      return t->popupMode() == QToolButton::InstantPopup ? QAccessible::ButtonMenu : QAccessible::ButtonDropDown;
    if (HasMenu(b)) return QAccessible::ButtonMenu;
    if (b->isCheckable()) {
      const bool exclusive = b->autoExclusive() || (b->group() != nullptr && b->group()->exclusive()) ||
                             b->property(kOneOfAGroupProperty).toBool();
      return exclusive ? QAccessible::RadioButton : QAccessible::CheckBox;
    }
    return QAccessible::Button;
  }
};

// ---- Sliders and spin controls -------------------------------------------------------

// A trackbar's and a spin control's position as seen by a tool.
struct Position {
  int value, min, max, step;
};

Position PositionOf(const Trackbar* t) { return {t->value(), t->minimum(), t->maximum(), t->singleStep()}; }
Position PositionOf(const SpinButton* s) {
  const ScrollState st = s->State();
  return {st.pos, std::min(st.min, st.max), std::max(st.min, st.max), 1};
}
// A value set by a tool is a move of the user's (the page hears of it).
void MoveTo(Trackbar* t, int value) { t->setValue(value); }
void MoveTo(SpinButton* s, int value) { s->SetByUser(value); }

template <class Control>
class PositionInterface : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  PositionInterface(Control* control, QAccessible::Role role) : QAccessibleWidget(control, role) {}
  Control* control() const { return static_cast<Control*>(object()); }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return AccessibleNameOf(control());
    if (t == QAccessible::Value) return QString::number(PositionOf(control()).value);
    return QAccessibleWidget::text(t);
  }
  QVariant currentValue() const override { return PositionOf(control()).value; }
  void setCurrentValue(const QVariant& value) override { MoveTo(control(), value.toInt()); }
  QVariant maximumValue() const override { return PositionOf(control()).max; }
  QVariant minimumValue() const override { return PositionOf(control()).min; }
  QVariant minimumStepSize() const override { return PositionOf(control()).step; }
};

// ---- Combo boxes -----------------------------------------------------------------------
// Qt names a combo box by its current line on Linux: the name here is the
// control's, the line its value and its text. Children as Qt's: the list,
// then the edit.

class ComboInterface : public QAccessibleWidget, public ShownTextInterface {
 public:
  explicit ComboInterface(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}
  QComboBox* combo() const { return static_cast<QComboBox*>(object()); }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QString Shown() const override { return combo()->isEditable() ? combo()->lineEdit()->text() : combo()->currentText(); }
  QString text(int start, int end) const override { return ShownTextInterface::text(start, end); }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return AccessibleNameOf(combo());
    if (t == QAccessible::Value) return Shown();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    s.expanded = combo()->view()->isVisible();
    s.editable = combo()->isEditable();
    return s;
  }
  int childCount() const override { return combo()->isEditable() ? 2 : 1; }
  QAccessibleInterface* child(int index) const override {
    if (index == 0) return QAccessible::queryAccessibleInterface(combo()->view());
    if (index == 1 && combo()->isEditable()) return QAccessible::queryAccessibleInterface(combo()->lineEdit());
    return nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr) return -1;
    if (child->object() == combo()->view()) return 0;
    if (combo()->isEditable() && child->object() == combo()->lineEdit()) return 1;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    if (!combo()->isEditable()) return nullptr;
    const QLineEdit* edit = combo()->lineEdit();
    return QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()).contains(x, y) ? child(1) : nullptr;
  }
  // The edit of an editable combo box has its focus through the box.
  QAccessibleInterface* focusChild() const override { return combo()->isEditable() ? child(1) : nullptr; }
  QStringList actionNames() const override { return QStringList{showMenuAction(), pressAction()}; }
  void doAction(const QString& action) override {
    if (action != showMenuAction() && action != pressAction()) return QAccessibleWidget::doAction(action);
    if (combo()->view()->isVisible())
      combo()->hidePopup();
    else
      combo()->showPopup();
  }
};

// ---- Tab rows and hot tabs --------------------------------------------------------------

class TabListInterface : public QAccessibleWidget {
 public:
  explicit TabListInterface(QWidget* tabs) : QAccessibleWidget(tabs, QAccessible::PageTabList) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return AccessibleNameOf(widget());
    return QAccessibleWidget::text(t);
  }
};

class HotTabInterface;

// One tab of a hot-tracking tab control: no widget of its own.
class HotTabItem : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  HotTabItem(CHotTabCtrl* tabs, int index) : tabs_(tabs), index_(index) {}

  bool isValid() const override { return !tabs_.isNull() && index_ < tabs_->Model().Count(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return parent() != nullptr ? parent()->window() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(tabs_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && isValid()) return CleanName(QString::fromStdString(tabs_->Model().TabAt(index_).text));
    return QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return QRect();
    const QRect r = tabs_->TabRect(index_);
    return QRect(tabs_->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override { return QAccessible::PageTab; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) return s;
    s.selectable = true;
    s.selected = tabs_->Model().Selection() == index_;
    if (!tabs_->Model().IsTabEnabled(index_)) s.disabled = true;
    if (!tabs_->isVisible()) s.invisible = true;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& action) override {
    if (action == pressAction() && isValid()) tabs_->UserClickTab(index_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QPointer<CHotTabCtrl> tabs_;
  int index_;
};

// The tabs first, then the pages the control holds.
class HotTabInterface : public TabListInterface {
 public:
  explicit HotTabInterface(CHotTabCtrl* tabs) : TabListInterface(tabs) {}
  ~HotTabInterface() override {
    for (QAccessible::Id id : items_) QAccessible::deleteAccessibleInterface(id);
  }
  CHotTabCtrl* tabs() const { return static_cast<CHotTabCtrl*>(object()); }

  int childCount() const override { return tabs()->Model().Count() + QAccessibleWidget::childCount(); }
  QAccessibleInterface* child(int index) const override {
    const int count = tabs()->Model().Count();
    if (index < 0) return nullptr;
    if (index >= count) return QAccessibleWidget::child(index - count);
    while (static_cast<int>(items_.size()) <= index) {
      auto* item = new HotTabItem(tabs(), static_cast<int>(items_.size()));
      items_.push_back(QAccessible::registerAccessibleInterface(item));
    }
    return QAccessible::accessibleInterface(items_[static_cast<std::size_t>(index)]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (QAccessible::accessibleInterface(items_[i]) == child) return static_cast<int>(i);
    const int own = QAccessibleWidget::indexOfChild(child);
    return own < 0 ? -1 : own + tabs()->Model().Count();
  }

 private:
  mutable std::vector<QAccessible::Id> items_;
};

// ---- Indicators, pictures, figures -------------------------------------------------------------

QString LedValue(const LedSetting& led) {
  if (led.state == LED_DISABLED) return "disabled";
  const char* colour = led.colour == LED_GREEN ? "green" : led.colour == LED_YELLOW ? "yellow"
                       : led.colour == LED_BLUE ? "blue" : "red";
  return QString("%1, %2").arg(colour, led.state == LED_ON ? "on" : "off");
}

// A widget of a role with the toolkit's name, and a value text. A picture
// goes by its own name or tooltip only: what is beside it names something
// else.
class OwnerDrawnInterface : public QAccessibleWidget {
 public:
  OwnerDrawnInterface(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && role() == QAccessible::Graphic)
      return CleanName(widget()->accessibleName().isEmpty() ? widget()->toolTip() : widget()->accessibleName());
    if (t == QAccessible::Name) return AccessibleNameOf(widget());
    if (t == QAccessible::Value) {
      if (const auto* led = qobject_cast<const CLedStatic*>(widget())) return LedValue(led->Led());
      if (const auto* figures = qobject_cast<const CSevenSegmentDisplay*>(widget())) return figures->Shown();
    }
    return QAccessibleWidget::text(t);
  }
};

// The figures also as text, so that a tool reads what they show.
class FiguresInterface : public OwnerDrawnInterface, public ShownTextInterface {
 public:
  explicit FiguresInterface(CSevenSegmentDisplay* w) : OwnerDrawnInterface(w, QAccessible::StaticText) {}
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return OwnerDrawnInterface::interface_cast(t);
  }
  QString Shown() const override { return static_cast<const CSevenSegmentDisplay*>(widget())->Shown(); }
  QString text(int start, int end) const override { return ShownTextInterface::text(start, end); }
  QString text(QAccessible::Text t) const override { return OwnerDrawnInterface::text(t); }
};

// ---- The factory -------------------------------------------------------------------------

QAccessibleInterface* ToolkitInterface(const QString&, QObject* object) {
  auto* w = qobject_cast<QWidget*>(object);
  if (w == nullptr) return nullptr;
  const QVariant role = w->property(kRoleProperty);
  if (role.isValid()) return new OwnerDrawnInterface(w, static_cast<QAccessible::Role>(role.toInt()));
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return new ButtonInterface(b);
  if (auto* t = qobject_cast<Trackbar*>(w)) return new PositionInterface<Trackbar>(t, QAccessible::Slider);
  if (auto* c = qobject_cast<QComboBox*>(w)) return new ComboInterface(c);
  if (auto* s = qobject_cast<SpinButton*>(w)) return new PositionInterface<SpinButton>(s, QAccessible::SpinBox);
  if (qobject_cast<TabRow*>(w) != nullptr) return new TabListInterface(w);
  if (auto* h = qobject_cast<CHotTabCtrl*>(w)) return new HotTabInterface(h);
  if (qobject_cast<CLedStatic*>(w) != nullptr) return new OwnerDrawnInterface(w, QAccessible::Indicator);
  if (qobject_cast<CTransparentBitmap*>(w) != nullptr) return new OwnerDrawnInterface(w, QAccessible::Graphic);
  if (auto* f = qobject_cast<CSevenSegmentDisplay*>(w)) return new FiguresInterface(f);
  if (qobject_cast<CAnimatedText*>(w) != nullptr) return new OwnerDrawnInterface(w, QAccessible::Animation);
  return nullptr;
}

}  // namespace

void InstallAccessibleInterfaces() {
  // Qt's own interfaces come with the application object; the factory
  // installed last is asked first, so ours goes in after it.
  static bool installed = false;
  if (installed || QCoreApplication::instance() == nullptr) return;
  installed = true;
  QAccessible::installFactory(&ToolkitInterface);
}

QString CleanName(const QString& text) {
  QString out;
  out.reserve(text.size());
  // A menu command's text: its shortcut after a tab is no part of its name.
  const qsizetype end = text.contains('\t') && !text.startsWith('\t') ? text.indexOf('\t') : text.size();
  for (qsizetype i = 0; i < end; ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') out += text[++i];
      continue;
    }
    out += text[i];
  }
  out = out.simplified();
  if (out.endsWith(':')) out = out.chopped(1).trimmed();
  return out;
}

QString NameFromSurroundings(const QWidget* control) {
  const QWidget* parent = control->parentWidget();
  if (parent != nullptr && parent->layout() != nullptr && IsLaidOut(control))
    if (const QString name = LabelInLayout(parent->layout(), control); !name.isEmpty()) return name;
  // A spin control steps the field it sits against: it goes by its name.
  if (qobject_cast<const SpinButton*>(control) != nullptr && !IsLaidOut(control))
    if (const QWidget* buddy = SpinBuddy(control))
      return qobject_cast<const QLineEdit*>(buddy) != nullptr ? AccessibleNameOf(buddy) : NameFromSurroundings(buddy);
  const auto sources = SiblingNames(control);
  bool above = false;
  QString name = LabelBeside(control, sources, &above);
  // A label just above that heads a column of a grid with labelled rows:
  // the row's label too, as in the rows below.
  if (name.isEmpty() || above) {
    const QString grid = RowAndColumn(control, sources);
    if (!grid.isEmpty()) name = grid;
  }
  if (name.isEmpty()) name = GroupTitle(control);
  return name;
}

QString AccessibleNameOf(const QWidget* control) {
  if (control == nullptr) return QString();
  if (!control->accessibleName().isEmpty()) return CleanName(control->accessibleName());
  if (const auto* b = qobject_cast<const QAbstractButton*>(control)) {
    // A bitmap button does not show its caption: its tooltip says what it is.
    const bool pictureOnly = qobject_cast<const CMappedBitmapButton*>(control) != nullptr;
    const QString caption = CleanName(b->text());
    const QString tip = TooltipName(control);
    if (pictureOnly && !tip.isEmpty()) return tip;
    if (!caption.isEmpty()) return caption;
    if (!tip.isEmpty()) return tip;
  } else if (const QString tip = TooltipName(control); !tip.isEmpty()) {
    return tip;
  }
  return NameFromSurroundings(control);
}

namespace {

// The text field of an editable combo box goes by the box's name.
void NameComboEdit(QComboBox* combo) {
  QLineEdit* edit = combo->lineEdit();
  if (edit == nullptr) return;
  const bool ours = edit->property(kNamedProperty).toString() == edit->accessibleName();
  if (!edit->accessibleName().isEmpty() && !ours) return;
  const QString name = AccessibleNameOf(combo);
  if (name == edit->accessibleName()) return;
  edit->setAccessibleName(name);
  edit->setProperty(kNamedProperty, name);
}

}  // namespace

void NameControlsBy(QWidget* parent) {
  if (parent == nullptr) return;
  for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
      if (combo->isEditable()) NameComboEdit(combo);
      continue;
    }
    const bool qtControl = qobject_cast<QLineEdit*>(w) != nullptr || qobject_cast<QAbstractItemView*>(w) != nullptr || qobject_cast<QProgressBar*>(w) != nullptr ||
                           qobject_cast<QAbstractSpinBox*>(w) != nullptr;
    if (!qtControl) continue;
    // A name set by anyone else stays.
    const bool ours = w->property(kNamedProperty).toString() == w->accessibleName();
    if (!w->accessibleName().isEmpty() && !ours) continue;
    const QString name = TooltipName(w).isEmpty() ? NameFromSurroundings(w) : TooltipName(w);
    if (name == w->accessibleName()) continue;
    w->setAccessibleName(name);
    w->setProperty(kNamedProperty, name);
  }
}

void SetOneOfAGroup(QWidget* button, bool oneOfAGroup) { button->setProperty(kOneOfAGroupProperty, oneOfAGroup); }

void SetAccessibleRole(QWidget* widget, QAccessible::Role role) {
  InstallAccessibleInterfaces();
  widget->setProperty(kRoleProperty, static_cast<int>(role));
}

}  // namespace qzui
