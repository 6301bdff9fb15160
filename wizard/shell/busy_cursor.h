// The wizard's busy cursor and its guarded window timers.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "app_common/ui/services.h"

namespace sundrell {

// SetBusyCursor(true) shows the wait cursor and remembers that it did;
// SetBusyCursor(false) first throws away the mouse and keyboard input
// queued meanwhile, then takes the wait cursor back when one is shown.
class BusyCursor {
 public:
  BusyCursor(qzui::WaitCursor& cursor, std::function<void()> discardInput)
      : cursor_(cursor), discardInput_(std::move(discardInput)) {}

  void SetBusyCursor(bool on);
  // Removes the queued mouse and keyboard input without acting on it.
  void DiscardInputMessages() {
    if (discardInput_) discardInput_();
  }
  bool IsBusy() const { return saved_; }

 private:
  qzui::WaitCursor& cursor_;
  std::function<void()> discardInput_;
  bool saved_ = false;
};

// Window timers whose ticks never run inside themselves: a tick that is
// still running (a message box in it keeps the other timers going) makes
// the next tick of the same timer do nothing, also when the tick set its
// timer anew. One guard per timer.
class GuardedTimers : public qzui::Timers {
 public:
  explicit GuardedTimers(qzui::Timers& timers) : timers_(timers) {}

  void Set(qzui::WindowId owner, std::int32_t id, std::uint32_t intervalMs, std::function<void()> onTick) override;
  void Kill(qzui::WindowId owner, std::int32_t id) override;

 private:
  qzui::Timers& timers_;
  std::map<std::pair<qzui::WindowId, std::int32_t>, std::shared_ptr<bool>> guards_;  // kept across restarts
};

}  // namespace sundrell
