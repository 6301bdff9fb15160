// What assistive tools (a screen reader through AT-SPI) learn of the
// toolkit's controls and of the dialogs built on it. Every button, slider,
// spin control, tab row, hot-tracking tab control, LED, picture and
// seven-segment display is announced with its role, its name and its value:
//   buttons        push button, check box or radio button (a push-like
//                  button of a radio group too; a button of a
//                  tab row: a tab, selected when checked); "press" and
//                  "toggle" click it, so the page hears of it as of a click
//   Trackbar       slider, its position the value (setting it is a move)
//   SpinButton     spin control, its position the value
//   TabRow,        a list of tabs, one tab per item (the hot tabs' "press"
//   CHotTabCtrl    is a click on the tab)
//   QComboBox      combo box named as a control, its line the value (Qt
//                  names it by its line on Linux)
//   CLedStatic     indicator, its colour and state the value
//   CTransparentBitmap, CSevenSegmentDisplay, CAnimatedText: picture,
//                  text with the figures shown as its value, animation
// The name is the control's accessible name when one is set, else its
// caption (a bitmap button: its tooltip first), its tooltip, the label
// beside it (left or right on its row, or just above), the label of its row
// with the heading of its column, or the title of the group box around it;
// mnemonic markers, line breaks and blanks around and doubled are taken out
// of it, and a colon at its end. Names are worked out when a tool asks, so
// they follow the texts.
//
// The interfaces are installed with the toolkit's widgets, bindings and
// services; a program need do nothing. Qt's own edits, list boxes, tables
// and progress bars keep Qt's interfaces: the binding names them
// (NameControlsBy), and the text field of an editable combo box by the
// box's name.
#pragma once

#include <QAccessible>
#include <QString>

class QLabel;
class QWidget;

namespace qzui {

// Installs the toolkit's accessible interfaces (once; safe to call often).
void InstallAccessibleInterfaces();

// A text as a name: '&' markers out, a menu command's shortcut (after a
// tab) dropped, whitespace simplified, a colon at the end dropped.
QString CleanName(const QString& text);

// The name an assistive tool announces for the control (see above).
QString AccessibleNameOf(const QWidget* control);

// The name the control's surroundings give it: the label beside it, the
// label of its row with its column's heading, or the title of the group box
// around it; empty when there is none.
QString NameFromSurroundings(const QWidget* control);

// Qt's own edits, list boxes, tables, trees, spin boxes and progress bars
// among the widget's children that have no accessible name of their own
// take the one their surroundings give, the text field of an editable
// combo box the box's; names taken so are worked out again on every call
// (the binding calls it when a label's text changes).
void NameControlsBy(QWidget* parent);

// A push-like button that is one of a group of which one is chosen (a radio
// group of the page's view): announced as a radio button. The binding marks
// the buttons of its view's groups.
void SetOneOfAGroup(QWidget* button, bool oneOfAGroup);

// Gives an owner-drawn widget of a program a role for assistive tools (the
// toolkit's own widgets have theirs). Its name follows the rules above.
void SetAccessibleRole(QWidget* widget, QAccessible::Role role);

}  // namespace qzui
