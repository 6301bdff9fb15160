// The scope every user action runs in: a notification of a control, a tab
// of a property sheet chosen, a sheet's close box. A program may set one
// (the control program holds back a failure repeated within one action);
// without one an action simply runs. The user's actions in a modal window
// that an action opened are actions of their own.
#pragma once

#include <functional>

namespace qzui {

using UserActionScope = std::function<void(const std::function<void()>& action)>;

// Sets the program's scope (empty: none).
void SetUserActionScope(UserActionScope scope);

// Runs the user's action in the scope.
void RunUserAction(const std::function<void()>& action);

}  // namespace qzui
