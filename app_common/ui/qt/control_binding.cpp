/*
 * Keeps Qt widgets and a ControlView in step, the view holding the state that counts. Bind ties a
 * widget to an id: Pull fills the view from the widget if the id is new to it, Push shows the
 * view's state on the widget, and Connect reports the user's actions to the view. Later changes
 * come through ControlChanged, which pushes one aspect with the widget's signals blocked, so they
 * are not taken for user input. Radio groups follow the view's declarations, and the event filter
 * steps through them with the arrow keys.
 */
#include "app_common/ui/qt/control_binding.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>

#include "app_common/ui/qt/accessibility.h"
#include "app_common/ui/qt/help_key.h"
#include "app_common/ui/qt/qt_basics.h"
#include "app_common/ui/qt/row_selection.h"
#include "app_common/ui/qt/tab_stops.h"
#include "app_common/ui/qt/trackbar.h"
#include "app_common/ui/qt/window_placement.h"
#include "app_common/ui/scroll_codes.h"

namespace qzui {

// The order matters: check boxes and radio buttons are QAbstractButtons too and would be taken for
// push buttons if that test came first. Lists, tables and trees all count as ListBox, being item
// views.
ControlKind KindOfWidget(const QWidget* w) {
  if (qobject_cast<const QCheckBox*>(w)) return ControlKind::CheckBox;
  if (qobject_cast<const QRadioButton*>(w)) return ControlKind::RadioButton;
  if (qobject_cast<const QAbstractButton*>(w)) return ControlKind::PushButton;
  if (qobject_cast<const QLineEdit*>(w)) return ControlKind::Edit;
  if (qobject_cast<const QLabel*>(w) || qobject_cast<const QGroupBox*>(w)) return ControlKind::Static;
  if (qobject_cast<const QComboBox*>(w)) return ControlKind::ComboBox;
  if (qobject_cast<const QAbstractItemView*>(w)) return ControlKind::ListBox;
  if (qobject_cast<const Trackbar*>(w)) return ControlKind::Trackbar;
  if (qobject_cast<const SpinButton*>(w)) return ControlKind::Spin;
  if (qobject_cast<const TabRow*>(w)) return ControlKind::TabRow;
  if (qobject_cast<const QProgressBar*>(w)) return ControlKind::Progress;
  return ControlKind::Generic;
}

// The view is kept by reference and used again in the destructor, so it must outlive the binding.
ControlBinding::ControlBinding(ControlView& view, QObject* parent) : QObject(parent), view_(view) {
  InstallAccessibleInterfaces();
  view_.AddObserver(this);
}

ControlBinding::~ControlBinding() {
  view_.RemoveObserver(this);
  // A list that outlives the binding tells it nothing more.
  for (const auto& [id, w] : widgets_)
    if (RowSelection* rows = RowSelection::Of(qobject_cast<QAbstractItemView*>(w.data()))) rows->SetHandler({});
}

namespace {

// The list's selection keeper, made on first use.
RowSelection* RowsOf(QAbstractItemView* list) {
  RowSelection* rows = RowSelection::Of(list);
  // Made without handlers; Connect sets them. The pointer is not stored here, since later calls
  // look the keeper up through RowSelection::Of.
  return rows != nullptr ? rows : new RowSelection(list, {});
}

}  // namespace

QWidget* ControlBinding::Widget(ControlId id) const {
  auto it = widgets_.find(id);
  return it == widgets_.end() ? nullptr : it->second.data();
}

void ControlBinding::BindChildren(QWidget* dialog) {
  // Set before the loop, because Bind reaches AnswerHelpKeyBy, which takes root_ as the window
  // that answers F1.
  root_ = dialog;
  for (QWidget* w : dialog->findChildren<QWidget*>()) {
    if (const ControlId id = GetControlId(w); id != 0) Bind(id, w);
  }
}

void ControlBinding::Bind(ControlId id, QWidget* w) {
  // When an id passes to another widget, the old one is cut off first: its signals, event filter,
  // button group and row handler would otherwise go on reporting under an id that is no longer its
  // own.
  if (QWidget* old = Widget(id); old != nullptr && old != w) {
    old->disconnect(this);
    old->removeEventFilter(this);
    if (auto* b = qobject_cast<QAbstractButton*>(old); b != nullptr && b->group() != nullptr) b->group()->removeButton(b);
    if (RowSelection* rows = RowSelection::Of(qobject_cast<QAbstractItemView*>(old))) rows->SetHandler({});
  }
  // An id the page has already declared keeps the view's state, and the pushes below overwrite
  // what the layout gave the widget. Pull runs before w enters widgets_, so a change the view
  // reports meanwhile finds no widget in ControlChanged and cannot write half-read values back.
  if (!view_.Has(id)) {
    view_.Declare(id, KindOfWidget(w));
    Pull(id, w);
  }
  // The tie is stored both ways, id to widget and widget to id. StepInRadioGroup and eventFilter
  // act only when the two agree, which leaves out a widget that has been replaced.
  widgets_[id] = w;
  SetControlId(w, id);
  NameControlsBy(w->parentWidget());
  // Qt would make the radio buttons of one parent one group; the view's
  // groups decide instead.
  if (auto* r = qobject_cast<QRadioButton*>(w)) JoinRadioGroup(id, r);
  // Items go before Selection, since an index means nothing until its rows exist.
  for (Aspect a : {Aspect::Text, Aspect::Enabled, Aspect::Visible, Aspect::Checked, Aspect::Items, Aspect::Scroll,
                   Aspect::Selection}) {
    Push(id, w, a);
  }
  // Connected after the pushes, so that filling the widget for the first time cannot come back as
  // an action of the user.
  Connect(id, w);
  AnswerHelpKeyBy(w);
}

// F1 in the bound window clicks its Help button while that is shown.
void ControlBinding::AnswerHelpKeyBy(QWidget* w) {
  // The scope is the dialog given to BindChildren, else the parent of a button bound singly; other
  // widgets bound without a dialog set up no answer. A scope that already has an answer keeps it.
  QWidget* scope = root_ != nullptr ? root_.data() : qobject_cast<QAbstractButton*>(w) != nullptr ? w->parentWidget() : nullptr;
  if (scope == nullptr || HasHelpKeyAnswer(scope)) return;
  // The answer is kept by the scope and may be called after the binding is gone, hence the guarded
  // pointers; it then returns false.
  SetHelpKeyAnswer(scope, [self = QPointer<ControlBinding>(this), scope = QPointer<QWidget>(scope)] {
    return self != nullptr && scope != nullptr && self->ClickHelpButton(scope);
  });
}

// The captions are read when F1 comes: a page may set them after binding.
bool ControlBinding::ClickHelpButton(const QWidget* scope) {
  for (const auto& [id, w] : widgets_) {
    auto* button = qobject_cast<QAbstractButton*>(w.data());
    if (button == nullptr || button->isCheckable() || !IsHelpCaption(button->text())) continue;
    // isVisibleTo asks whether the button would show with its scope, so a button on a hidden page
    // inside it is passed over. Whether it is enabled is asked of the view, not of the widget.
    if (!scope->isAncestorOf(button) || !button->isVisibleTo(scope) || !view_.IsEnabled(id)) continue;
    // The loop is left right after the click, so a page that binds other controls in answer to it
    // does not disturb the iteration.
    view_.UserClick(id);
    return true;
  }
  return false;
}

// The layout's values become the view's first state.
void ControlBinding::Pull(ControlId id, QWidget* w) {
  view_.Enable(id, w->isEnabled());
  // A widget not shown yet counts as visible unless it was hidden on purpose.
  view_.Show(id, !(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)));
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    view_.SetText(id, b->text().toStdString());
    if (auto* c = qobject_cast<QCheckBox*>(w)) {
      // The view counts 0 for unchecked, 1 for checked and 2 for partly checked; Push turns the
      // numbers back the same way.
      view_.SetCheck(id, c->checkState() == Qt::PartiallyChecked ? 2 : c->isChecked() ? 1 : 0);
    } else {
      view_.SetCheck(id, b->isChecked() ? 1 : 0);
    }
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    view_.SetText(id, e->text().toStdString());
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    view_.SetText(id, l->text().toStdString());
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
    view_.SetText(id, g->title().toStdString());
  } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
    for (int i = 0; i < cb->count(); ++i) view_.AddString(id, cb->itemText(i).toStdString());
    view_.SetCurSel(id, cb->currentIndex());
    // The line of an editable box may match none of its rows, so it is read separately, after the
    // selection.
    if (cb->isEditable()) view_.SetText(id, cb->currentText().toStdString());
  } else if (auto* list = qobject_cast<QAbstractItemView*>(w); list != nullptr && list->model() != nullptr) {
    // Only the first column of the top-level rows is read; a tree's child rows and further columns
    // do not reach the view.
    const QAbstractItemModel& rows = *list->model();
    for (int i = 0; i < rows.rowCount(list->rootIndex()); ++i)
      view_.AddString(id, rows.index(i, 0, list->rootIndex()).data().toString().toStdString());
    view_.SetCurSel(id, RowsOf(list)->Selected());
  } else if (auto* t = qobject_cast<Trackbar*>(w)) {
    const ScrollState s = t->State();
    view_.SetRange(id, s.min, s.max);
    view_.SetLineSize(id, s.line);
    view_.SetPageSize(id, s.page);
    view_.SetPos(id, s.pos);
  } else if (auto* p = qobject_cast<QProgressBar*>(w)) {
    view_.SetRange(id, p->minimum(), p->maximum());
    view_.SetPos(id, p->value());
  }
}

void ControlBinding::ControlChanged(ControlId id, Aspect aspect) {
  // A change to an id without a widget needs no action now: Bind pushes the state when a widget
  // comes.
  if (QWidget* w = Widget(id)) Push(id, w, aspect);
}

void ControlBinding::Push(ControlId id, QWidget* w, Aspect aspect) {
  const ControlState& s = view_.State(id);
  // Holds for the whole push and ends at whichever return is taken. Without it a trackbar's new
  // value, for one, would reach the valueChanged handler made in Connect.
  const QSignalBlocker block(w);
  switch (aspect) {
    case Aspect::Enabled: w->setEnabled(s.enabled); return;
    case Aspect::Visible:
      // A widget without a parent would become a window of its own.
      if (!s.visible || !w->isWindow()) w->setVisible(s.visible);
      return;
    case Aspect::Text: {
      const QString text = QString::fromStdString(s.text);
      // An unchanged text is not set again: each set repaints the widget.
      if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        if (b->text() != text) b->setText(text);
      } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        if (e->text() == text) return;
        // A text the page mends as it is typed (capitals, say) keeps the
        // cursor where the user types.
        const int at = e->cursorPosition();
        const bool typing = e->hasFocus();
        e->setText(text);
        // setText moves the cursor to the end, so the old place is put back, cut to the new
        // length: a cursor at 5 in a text mended to three characters goes to 3.
        if (typing) e->setCursorPosition(std::min(at, static_cast<int>(text.size())));
      } else if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->text() == text) return;
        l->setText(text);
        NameControlsBy(l->parentWidget());  // a label names the controls beside it
      } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        if (g->title() == text) return;
        g->setTitle(text);
        NameControlsBy(g->parentWidget());
      } else if (auto* cb = qobject_cast<QComboBox*>(w); cb && cb->isEditable()) {
        // Only an editable box takes a text of its own; another one shows its selected row.
        if (cb->currentText() != text) cb->setEditText(text);
      }
      return;
    }
    case Aspect::Checked:
      if (auto* c = qobject_cast<QCheckBox*>(w)) {
        c->setCheckState(s.checked == 2 ? Qt::PartiallyChecked : s.checked == 1 ? Qt::Checked : Qt::Unchecked);
      } else if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable()) {
        // The page may declare its groups after binding, so membership is looked up again whenever
        // the check state is pushed. It has to be settled before b->group() is read below.
        if (auto* r = qobject_cast<QRadioButton*>(w)) JoinRadioGroup(id, r);
        // A push-like button of a radio group is announced as one of it.
        if (qobject_cast<QRadioButton*>(w) == nullptr) {
          SetOneOfAGroup(b, view_.RadioGroupOf(id) != nullptr);
          JoinPushLikeGroup(id, b);
        }
        // Exclusive buttons would refuse to uncheck the checked one and
        // uncheck the others: the view's state is shown as it is.
        QButtonGroup* group = b->group();
        const bool groupExclusive = group != nullptr && group->exclusive();
        if (groupExclusive) group->setExclusive(false);
        const bool exclusive = b->autoExclusive();
        b->setAutoExclusive(false);
        // These buttons have two states, so a 2 in the view shows as unchecked.
        b->setChecked(s.checked == 1);
        b->setAutoExclusive(exclusive);
        if (groupExclusive) group->setExclusive(true);
      }
      return;
    case Aspect::Items:
      if (auto* cb = qobject_cast<QComboBox*>(w)) {
        const QString edit = cb->currentText();
        cb->clear();
        for (int i = 0; i < s.items.Count(); ++i) cb->addItem(QString::fromStdString(s.items[i].text));
        cb->setCurrentIndex(s.selection);
        // Set after the index, because choosing a row replaces the line of an editable box with
        // that row's text.
        if (cb->isEditable()) cb->setEditText(QString::fromStdString(s.text));
        FitComboToItems(cb);
      } else if (auto* lw = qobject_cast<QListWidget*>(w)) {
        lw->clear();
        for (int i = 0; i < s.items.Count(); ++i) {
          // The constructor appends the item to the list, which then owns it.
          auto* item = new QListWidgetItem(QString::fromStdString(s.items[i].text), lw);
          if (!s.items[i].enabled) item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
        }
        RowsOf(lw)->Select(s.selection);
      } else if (auto* list = qobject_cast<QAbstractItemView*>(w)) {
        // A table's or tree's rows are its window's to fill.
        RowsOf(list)->Select(s.selection);
      } else if (auto* row = qobject_cast<TabRow*>(w)) {
        row->SetItems(s.items);
        row->SetSelection(s.selection);
      }
      return;
    case Aspect::Selection:
      if (auto* cb = qobject_cast<QComboBox*>(w)) {
        cb->setCurrentIndex(s.selection);
      } else if (auto* list = qobject_cast<QAbstractItemView*>(w)) {
        RowsOf(list)->Select(s.selection);
      } else if (auto* row = qobject_cast<TabRow*>(w)) {
        row->SetSelection(s.selection);
      }
      return;
    case Aspect::Scroll:
      if (auto* t = qobject_cast<Trackbar*>(w)) {
        t->SetState(s.scroll);
      } else if (auto* sp = qobject_cast<SpinButton*>(w)) {
        sp->SetState(s.scroll);
      } else if (auto* p = qobject_cast<QProgressBar*>(w)) {
        // The view's range may run backwards, but QProgressBar needs the smaller end first: 100 to
        // 0 becomes 0 to 100. The range goes before the value because the bar ignores a value
        // outside its range.
        p->setRange(std::min(s.scroll.min, s.scroll.max), std::max(s.scroll.min, s.scroll.max));
        p->setValue(s.scroll.pos);
      }
      return;
  }
}

void ControlBinding::JoinRadioGroup(ControlId id, QRadioButton* r) {
  const std::vector<ControlId>* declared = view_.RadioGroupOf(id);
  // A declared group is keyed by its first id with no parent, so the members of 101, 102, 103 all
  // find (101, null). Buttons without one share the key (0, parent), which gives each parent its
  // own group.
  const std::pair<ControlId, const QObject*> key =
      declared != nullptr && !declared->empty() ? std::make_pair(declared->front(), static_cast<const QObject*>(nullptr))
                                                : std::make_pair(ControlId{0}, static_cast<const QObject*>(r->parentWidget()));
  // A reference into the map: a new key yields a null pointer, and the group made below is stored
  // through it.
  QButtonGroup*& group = radioGroups_[key];
  if (group == nullptr) {
    group = new QButtonGroup(this);
    group->setExclusive(true);
  }
  if (r->group() == group) return;
  if (r->group() != nullptr) r->group()->removeButton(r);
  r->setAutoExclusive(true);  // a radio button's own; the group decides which are exclusive together
  group->addButton(r);
}

void ControlBinding::JoinPushLikeGroup(ControlId id, QAbstractButton* b) {
  const std::vector<ControlId>* declared = view_.RadioGroupOf(id);
  if (declared == nullptr || declared->empty()) {
    // Only groups made by this binding are left; a group the program itself put the button in
    // stays.
    if (b->group() != nullptr && b->group()->parent() == this) b->group()->removeButton(b);
    return;
  }
  QButtonGroup*& group = pushLikeGroups_[declared->front()];
  if (group == nullptr) {
    group = new QButtonGroup(this);
    // Not exclusive: the group only marks the buttons as belonging together, and which of them is
    // checked comes from the view.
    group->setExclusive(false);
    MarkChoiceGroup(group);
  }
  if (b->group() == group) return;
  if (b->group() != nullptr) b->group()->removeButton(b);
  group->addButton(b);
}

// A click checks the radio button (also one already checked) and unchecks the
// others of its group: the group the view declares, else the bound radio
// buttons of the same parent that have none.
void ControlBinding::RadioClicked(ControlId id, QRadioButton* r) {
  JoinRadioGroup(id, r);
  // Without a declared group the view has no list of the others, so they are unchecked here one by
  // one. Those already unchecked are left alone, which spares needless changes.
  if (view_.RadioGroupOf(id) == nullptr) {
    for (const auto& [other, w] : widgets_) {
      auto* o = qobject_cast<QRadioButton*>(w.data());
      if (other != id && o != nullptr && o->parentWidget() == r->parentWidget() && view_.RadioGroupOf(other) == nullptr &&
          view_.Check(other) != 0)
        view_.SetCheck(other, 0);
    }
  }
  {
    const QSignalBlocker block(r);
    r->setChecked(true);
  }
  // The view is brought up to date before the page hears of the click, so a handler that asks
  // which button is checked gets the new answer.
  view_.CheckRadio(id);
  view_.Notify({id, NotifyCode::Clicked});
}

// The types are tested in KindOfWidget's order for the same reason. The binding is the context of
// every connection, so they end with it.
void ControlBinding::Connect(ControlId id, QWidget* w) {
  if (auto* c = qobject_cast<QCheckBox*>(w)) {
    connect(c, &QCheckBox::clicked, this, [this, id, c] {
      view_.SetCheck(id, c->checkState() == Qt::PartiallyChecked ? 2 : c->isChecked() ? 1 : 0);
      view_.Notify({id, NotifyCode::Clicked});
    });
  } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
    connect(r, &QRadioButton::clicked, this, [this, id, r] { RadioClicked(id, r); });
    r->installEventFilter(this);
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    connect(b, &QAbstractButton::clicked, this, [this, id, b] {
      // Qt has already toggled the button by now; the view takes over its state before the page is
      // told.
      if (b->isCheckable()) view_.SetCheck(id, b->isChecked() ? 1 : 0);
      view_.Notify({id, NotifyCode::Clicked});
    });
    // A push-like button of a radio group steps through it.
    b->installEventFilter(this);
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    // textEdited comes only from the user's typing, not from setText, so texts pushed by the view
    // do not return as edits.
    connect(e, &QLineEdit::textEdited, this, [this, id](const QString& t) { view_.UserEdit(id, t.toStdString()); });
    e->installEventFilter(this);
  } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
    // Likewise activated is sent for the user's choice only, not for setCurrentIndex.
    connect(cb, &QComboBox::activated, this, [this, id](int index) { view_.UserSelect(id, index); });
    if (cb->lineEdit() != nullptr) {
      connect(cb->lineEdit(), &QLineEdit::textEdited, this,
              [this, id](const QString& t) { view_.UserEdit(id, t.toStdString()); });
    }
  } else if (auto* list = qobject_cast<QAbstractItemView*>(w)) {
    // The row chosen (a click, Space or Return on it) also as a click.
    RowsOf(list)->SetHandler([this, id](int row) { view_.UserSelect(id, row); },
                             [this, id](int row) {
                               // A click is passed on only if the view has this row selected by
                               // then; a row it did not keep gives none.
                               if (view_.CurSel(id) == row) view_.UserClick(id);
                             });
    connect(list, &QAbstractItemView::doubleClicked, this, [this, id] { view_.UserDoubleClick(id); });
  } else if (auto* t = qobject_cast<Trackbar*>(w)) {
    connect(t, &Trackbar::userScroll, this, [this, id](int code, int pos) { view_.UserScroll(id, code, pos); });
    // The trackbar's own steps and the view's values come with the signal
    // blocked; a value that changes otherwise (an assistive tool, a
    // style's action) is a move the page hears of like a thumb's.
    connect(t, &QAbstractSlider::valueChanged, this, [this, id](int pos) {
      if (pos == view_.Pos(id)) return;
      // The page gets the new position first and then the end of the move, as after dragging the
      // thumb.
      view_.UserScroll(id, kSbThumbPosition, pos);
      view_.UserScroll(id, kSbEndScroll, pos);
    });
  } else if (auto* sp = qobject_cast<SpinButton*>(w)) {
    connect(sp, &SpinButton::userScroll, this, [this, id](int code, int pos) { view_.UserScroll(id, code, pos); });
  } else if (auto* row = qobject_cast<TabRow*>(w)) {
    connect(row, &TabRow::userSelected, this, [this, id](int index) { view_.UserSelect(id, index); });
  }
}

// Gives the buttons in the order the arrow keys step through: a declared group in its declared
// order, leaving out ids without a bound button, else the radio button's Qt group. A push button
// outside any declared group gets an empty list, which StepInRadioGroup takes as nothing to step
// through.
std::vector<QAbstractButton*> ControlBinding::RadioGroupButtons(ControlId id, QAbstractButton* b) const {
  std::vector<QAbstractButton*> buttons;
  if (const std::vector<ControlId>* declared = view_.RadioGroupOf(id)) {
    for (ControlId member : *declared)
      if (auto* m = qobject_cast<QAbstractButton*>(Widget(member))) buttons.push_back(m);
  } else if (auto* r = qobject_cast<QRadioButton*>(b); r != nullptr && r->group() != nullptr) {
    for (QAbstractButton* m : r->group()->buttons()) buttons.push_back(m);
  }
  return buttons;
}

// Qt steps a radio group by the buttons' places: Down finds nothing in a
// row, Right nothing in a column. A dialog's group steps in its order.
bool ControlBinding::StepInRadioGroup(QAbstractButton* b, const QKeyEvent& key) {
  // Arrows on the numeric keypad carry KeypadModifier and count as plain ones; with Shift, Ctrl or
  // Alt the key is left to Qt.
  if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  int step = 0;
  switch (key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Left: step = -1; break;
    case Qt::Key_Down:
    case Qt::Key_Right: step = 1; break;
    default: return false;
  }
  const ControlId id = GetControlId(b);
  if (id == 0 || Widget(id) != b) return false;
  const std::vector<QAbstractButton*> buttons = RadioGroupButtons(id, b);
  const auto at = std::find(buttons.begin(), buttons.end(), b);
  if (buttons.size() < 2 || at == buttons.end()) return false;
  const int n = static_cast<int>(buttons.size());
  const int from = static_cast<int>(at - buttons.begin());
  for (int i = 1; i < n; ++i) {
    // Wraps at both ends, and adding n mends the negative remainder C++ gives: with three buttons,
    // from 0 and step -1, i = 1 gives 2 and i = 2 gives 1. Since i stays below n, b itself is
    // never tried.
    QAbstractButton* next = buttons[static_cast<std::size_t>(((from + step * i) % n + n) % n)];
    if (!next->isEnabled() || !next->isVisibleTo(b->window())) continue;
    next->setFocus(Qt::TabFocusReason);
    // click() runs the handlers made in Connect, so the view unchecks the others and the page is
    // told as after a mouse click. A button already checked only takes the focus.
    if (!next->isChecked()) next->click();
    return true;
  }
  return false;  // the only one that can be chosen
}

bool ControlBinding::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    // A handled arrow key stops here; otherwise Qt would step once more by its own rules.
    if (auto* b = qobject_cast<QAbstractButton*>(watched); b != nullptr && StepInRadioGroup(b, *static_cast<QKeyEvent*>(event)))
      return true;
  }
  if (event->type() == QEvent::FocusOut) {
    if (auto* w = qobject_cast<QLineEdit*>(watched)) {
      // The view hears of the lost focus before the edit handles it, and the event then goes on to
      // the widget as usual.
      if (const ControlId id = GetControlId(w); id != 0 && Widget(id) == w) view_.UserKillFocus(id);
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace qzui
