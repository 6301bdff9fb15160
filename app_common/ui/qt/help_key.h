// F1 asks for the help of the window it is pressed in. A window, or a part
// of one (a sheet's page), says what its help is with SetHelpKeyAnswer;
// F1 runs the answer of the nearest widget around the one that has the
// keyboard (the focus, else the window) that takes it, a dialog's owner's
// when the dialog has none of its own, else the program's
// (SetProgramHelpKeyAnswer). An answer may decline (false), e.g. while the
// Help button it stands for is hidden: the next one out is asked then.
// A ControlBinding gives the window it binds the answer of its Help button
// ("Help", "Help...", "?"); a PropertySheetWindow answers with its active
// page's. A message box of no owner answers as the window it came
// up over (qt_services.h).
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace qzui {

// True when it answered (showed help, or keeps F1 from doing anything here).
using HelpKeyAnswer = std::function<bool()>;

// The answer of F1 inside the scope (replacing one it had; an empty answer
// removes it). It goes with the scope.
void SetHelpKeyAnswer(QWidget* scope, HelpKeyAnswer answer);

// True when the scope has an answer of its own.
bool HasHelpKeyAnswer(const QWidget* scope);

// The answer of F1 in the program's windows that have none of their own.
void SetProgramHelpKeyAnswer(HelpKeyAnswer answer);

// What F1 pressed in the widget does; false when nothing answered.
bool AnswerHelpKey(QWidget* from);

// The first answer that takes it among the part's own and those of its
// shown descendants (a sheet's page and the parts of the page).
bool AnswerHelpKeyWithin(QWidget* part);

// A button caption that stands for help: "Help", "&Help...", "?".
bool IsHelpCaption(const QString& caption);

// The window the user last pressed a key or a mouse button in, once
// WatchInput was called (null before, or when it is gone).
void WatchInput();
QWidget* LastInputWindow();

}  // namespace qzui
