// A group of choices is one stop of the Tab walk, as in every desktop
// program: Tab and Shift+Tab stop at its checked button (the first one the
// user can choose when none is checked, or when the checked one is
// disabled or hidden), the arrow keys choose inside it. Groups are the
// radio buttons of one exclusive QButtonGroup (the groups a ControlBinding
// makes of a page's declared groups, push-like buttons included), radio
// buttons of one parent without a group, and the items of a TabRow.
#pragma once

#include <vector>

class QAbstractButton;
class QObject;
class QWidget;

namespace qzui {

// The window's groups of choices, each in its order (the group's, the
// parent's, the row's), with their hidden and disabled buttons.
std::vector<std::vector<QAbstractButton*>> ChoiceGroups(const QWidget* window);

// The button of a group Tab stops at; null when none can take the focus.
QAbstractButton* GroupTabStop(const std::vector<QAbstractButton*>& group);

// Makes each group of the window one Tab stop (GroupTabStop).
void SetGroupTabStops(QWidget* window);

// Every window of the program keeps its groups so, whenever Tab or
// Shift+Tab is typed and when a window is activated. Installed once per
// application (QtServices and the window tests' application do).
void KeepGroupsOneTabStop();

// Marks a QButtonGroup whose buttons are push-like choices of one group
// (not exclusive for Qt: the page's view decides what is checked).
void MarkChoiceGroup(QObject* group);

}  // namespace qzui
