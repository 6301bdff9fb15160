/*
 * Shows the wait cursor once however often it is asked for, and wraps each timer's tick so that it
 * cannot run inside itself.
 */
#include "wizard/shell/busy_cursor.h"

namespace sundrell {

void BusyCursor::SetBusyCursor(bool on) {
  if (on) {
    // Begin runs once however often true comes, because a single End follows.
    if (!saved_) cursor_.Begin();
    saved_ = true;
    return;
  }
  DiscardInputMessages();
  if (saved_) {
    saved_ = false;
    cursor_.End();
  }
}

void GuardedTimers::Set(qzui::WindowId owner, std::int32_t id, std::uint32_t intervalMs,
                        std::function<void()> onTick) {
  std::shared_ptr<bool>& guard = guards_[{owner, id}];
  if (!guard) guard = std::make_shared<bool>(false);
  auto busy = guard;
  timers_.Set(owner, id, intervalMs, [busy, tick = std::move(onTick)] {
    if (*busy) return;
    *busy = true;
    tick();
    *busy = false;
  });
}

void GuardedTimers::Kill(qzui::WindowId owner, std::int32_t id) {
  timers_.Kill(owner, id);
}

}  // namespace sundrell
