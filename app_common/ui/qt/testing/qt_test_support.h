// Test support for windows built on the toolkit (library qz_ui_testing):
// the application object, the screenshot harness and the check for texts
// that do not fit their controls.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QStatusBar;

namespace qzui {
class PropertySheetWindow;
}  // namespace qzui

namespace qzui::testing {

// The test program's QApplication, made on first use (on the offscreen
// platform when QT_QPA_PLATFORM is not set), with the toolkit's accessible
// interfaces. Call it before making widgets.
void EnsureApplication();

// Saves what the widget shows as <build>/screenshots/<name>.png and returns
// the path (empty when it could not be written). Without a name, the name
// is "<suite>.<test>" of the running test. The widget is laid out and
// painted first; it need not be shown.
QString SaveScreenshot(QWidget* widget, const QString& name = QString());

// Lets queued events (deferred deletes, posted updates) run.
void ProcessEvents();

// The texts of the window's visible labels and buttons (push buttons,
// check boxes, radio buttons) that do not fit their controls in the
// control's font: wider than a one-line control, or, wrapped, taller than
// the control. One line each: "<text>: needs WxH, has WxH". The window is
// laid out first; it need not be shown. The faults of CutControls too.
std::vector<std::string> ClippedTexts(QWidget* window);

// "window title <title>: needs W, has W" when the window (a top-level one)
// is narrower than the window manager's title bar needs for its whole
// title (TitleBarWidth); "" when it fits.
std::string CutTitle(QWidget* window);

// Controls the user cannot reach or read whole: shown controls (and group
// boxes) that lie partly outside their window or a parent that clips them, push
// and tool buttons with neither caption nor picture, combo box items wider
// than the combo's field, and tabs that are cut or lie outside their bar.
std::vector<std::string> CutControls(QWidget* window);

// What an assistive tool finds wanting in a window, walked through Qt's
// accessibility interface (the shown parts only): controls (buttons, check
// boxes, radio buttons, tabs, sliders, spin and combo boxes, edits, lists,
// progress bars, indicators) without a name; names of controls with line
// breaks, control characters, blanks at either end or doubled blanks (texts
// and groups: control characters but line breaks);
// owner-drawn widgets announced as a bare client area; tab rows whose tabs
// are not announced as tabs; sliders and spin controls without a value.
// One line each: "<role> <name or class>: <fault>".
std::vector<std::string> AccessibilityFaults(QWidget* window);

// The window's lists (shown, enabled item views with rows: list, table and
// tree widgets) that the keyboard does not work: one that Tab or Shift+Tab
// (sent with the focus on it) does not leave for another control of the
// window, or that they move to another row or cell; of those with a
// selection, one whose single selection the toolkit does not keep
// (RowSelection, so that the program hears of the rows the keys choose),
// and any whose keys Down, Home, End, Up and Page Down leave no row
// selected, a selected row another than the one the keys stand on, or Home
// and End not at the first and the last row the user can choose. One line
// each: "list <name>: <fault>". The lists are left with the rows the keys
// chose.
std::vector<std::string> ListKeyFaults(QWidget* window);

// The window's groups of choices (its shown buttons announced as radio
// buttons or as tabs of a tab row, one group per button group, else per
// parent widget) that the keyboard's Tab walk does not stop at once, at the
// checked button (the first one the user can choose when none is checked or
// the checked one cannot be chosen): Tab from the focus round the window,
// then Shift+Tab. One line each: "<keys>: group <names>: <fault>". The
// focus ends where the walk left it.
std::vector<std::string> TabWalkFaults(QWidget* window);

// The page keys of a property sheet window typed where its focus is:
// Ctrl+Tab and Ctrl+Page Down choose the next page, Ctrl+Shift+Tab and
// Ctrl+Page Up the one before (round at the ends). One line each: "<keys>
// on page <caption>: <fault>". The sheet ends on the page it was on.
std::vector<std::string> PageKeyFaults(qzui::PropertySheetWindow& sheet);

// The window's accessible tree, one node a line, indented by depth:
// "<role> \"<name>\" [= <value>]" (for a test's message).
std::string AccessibleTree(QWidget* window);

// Entries of the window's menu bar and its menus (and the menus below
// them) a user cannot reach by a key: without a mnemonic ("&F"), or with a
// letter that another entry of the same menu uses. One line each:
// "<menu> > <entry>: <fault>". Separators and hidden entries aside.
std::vector<std::string> MenuEntriesWithoutKeys(QWidget* window);

// The fields of a dialog (edits, combo and spin boxes that take the focus)
// a user cannot reach by a key: no label leads to it (its buddy), or its
// label has no mnemonic; and the labels and buttons whose letter another
// one of the dialog uses. One line each: "<name>: <fault>".
std::vector<std::string> FieldsWithoutKeys(QWidget* dialog);

// The help requests (help file, context; -1: the contents) whose section
// the kit does not ship: no HTML page beside the help file (HelpPagesFor),
// one the help window cannot read, or one without a heading whose id is the
// context (a section of its own: the window's title names it). One line each.
std::vector<std::string> MissingHelpTopics(const std::vector<std::pair<std::string, std::int32_t>>& requests);

// What a status bar shows: its message (a prompt), else its idle text
// (SetIdleText) while that is visible, else "".
QString StatusText(QStatusBar* bar);

}  // namespace qzui::testing
