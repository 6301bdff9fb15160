// Binds a page's ControlView to the widgets of its window. The widgets show
// the view's state (updated with their signals blocked, so nothing set by
// code is reported) and only their user-originated signals reach the view:
//   buttons            clicked                   -> Clicked
//   check box, radio   clicked (state stored)    -> Clicked
// Radio buttons are grouped by the view's declared groups, whatever their
// parent widget; a radio without one groups with the ungrouped radios of
// its parent. Each group is a QButtonGroup of its own, so the buttons keep
// their role and their arrow keys (which check the next one, a click).
//   line edit          textEdited / focus out    -> EditChanged / KillFocus
//   combo box          activated, text typed     -> SelectionChanged / EditChanged
//   list, table, tree  row selected by the user  -> SelectionChanged, DoubleClicked
//                      (keys and clicks alike, row_selection.h; a table's
//                      or tree's rows are filled by its window, with the
//                      list's signals blocked)
//                      row clicked, Space or Return on it -> Clicked (after
//                      its SelectionChanged): the row chosen, where moving
//                      through the rows with the keys only selects
//   Trackbar, SpinButton  userScroll             -> Scroll (code, position)
//   Trackbar value changed another way (an assistive tool sets it)
//                                                -> Scroll thumb-position, end-scroll
//   TabRow             userSelected              -> SelectionChanged
// F1 in the window bound by BindChildren clicks its Help button ("Help",
// "Help...", "?") while that is shown and enabled (help_key.h).
// QLabel and QGroupBox show the text; QProgressBar the range and position.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QRadioButton;

#include <map>
#include <utility>

#include "app_common/ui/control_view.h"

class QKeyEvent;
class QAbstractButton;

namespace qzui {

class ControlBinding : public QObject, private ControlObserver {
  Q_OBJECT
 public:
  explicit ControlBinding(ControlView& view, QObject* parent = nullptr);
  ~ControlBinding() override;

  // Binds a widget to an id (again for the same id: the new widget takes
  // over). An id the view does not know yet is declared by the widget's
  // kind and takes the widget's text, state and lines (the layout's
  // values); a known id pushes the view's state to the widget.
  void Bind(ControlId id, QWidget* widget);
  // Binds every descendant of `dialog` that carries a control id.
  void BindChildren(QWidget* dialog);
  QWidget* Widget(ControlId id) const;

 private:
  void ControlChanged(ControlId id, Aspect aspect) override;
  void Push(ControlId id, QWidget* w, Aspect aspect);
  void Pull(ControlId id, QWidget* w);
  void Connect(ControlId id, QWidget* w);
  void RadioClicked(ControlId id, QRadioButton* r);
  // Puts the radio button into the button group of its view group (or of
  // its parent's ungrouped radios).
  void JoinRadioGroup(ControlId id, QRadioButton* r);
  // Puts a push-like button of a view group into a button group of the
  // group's push-like buttons, not exclusive (the view decides), which is
  // one stop of the Tab walk (tab_stops.h).
  void JoinPushLikeGroup(ControlId id, QAbstractButton* b);
  // The buttons of the radio group of a bound button, in the group's order
  // (the view's group, else the parent's ungrouped radios); none for a
  // button of no group.
  std::vector<QAbstractButton*> RadioGroupButtons(ControlId id, QAbstractButton* b) const;
  // An arrow key on a button of a radio group: Up and Left the one before,
  // Down and Right the one after (round), the disabled and hidden passed
  // over; it takes the focus and is chosen. False for another key.
  bool StepInRadioGroup(QAbstractButton* b, const QKeyEvent& key);
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A Help button bound: F1 in its window (the one BindChildren bound,
  // else its parent) clicks it.
  void AnswerHelpKeyBy(QWidget* w);
  // Clicks the first bound Help button shown in the scope; false when none is.
  bool ClickHelpButton(const QWidget* scope);

  ControlView& view_;
  QPointer<QWidget> root_;
  std::map<ControlId, QPointer<QWidget>> widgets_;
  // Button groups by the first id of a view group, or by the parent of
  // ungrouped radios (id 0).
  std::map<std::pair<ControlId, const QObject*>, QButtonGroup*> radioGroups_;
  // The push-like buttons' groups by the first id of the view group.
  std::map<ControlId, QButtonGroup*> pushLikeGroups_;
};

// The view kind a widget stands for.
ControlKind KindOfWidget(const QWidget* w);

}  // namespace qzui
