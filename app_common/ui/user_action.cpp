/*
 * Keeps one scope for the whole process and runs each action through it, or directly when none is
 * set.
 */
#include "app_common/ui/user_action.h"

namespace qzui {

namespace {

UserActionScope& Scope() {
  static UserActionScope scope;
  return scope;
}

}  // namespace

void SetUserActionScope(UserActionScope scope) { Scope() = std::move(scope); }

void RunUserAction(const std::function<void()>& action) {
  const UserActionScope scope = Scope();  // the action may change it
  if (scope) {
    scope(action);
  } else {
    action();
  }
}

}  // namespace qzui
