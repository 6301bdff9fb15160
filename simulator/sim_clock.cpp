/*
 * Turns deadlines into real waits and wakes sleepers when time jumps. On the steady clock the wait
 * is the time left; on the manual clock a future deadline has none, so a sleeper relies on
 * Advance().
 */
#include "simulator/sim_clock.h"

namespace qzsim {

int Clock::AddWaker(std::function<void()> waker) {
  std::lock_guard<std::mutex> lock(mutex_);
  wakers_[nextId_] = std::move(waker);
  return nextId_++;
}

void Clock::RemoveWaker(int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  wakers_.erase(id);
}

// Wakers run with mutex_ held, so a waker must not add or remove one.
void Clock::Wake() const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [id, waker] : wakers_) waker();
}

SimTime SteadyClock::Now() const {
  return std::chrono::duration_cast<SimTime>(std::chrono::steady_clock::now() - start_);
}

std::optional<std::chrono::microseconds> SteadyClock::RealWaitUntil(SimTime deadline) const {
  const SimTime left = deadline - Now();
  if (left <= SimTime::zero()) return SimTime::zero();
  return left;
}

std::optional<std::chrono::microseconds> ManualClock::RealWaitUntil(SimTime deadline) const {
  if (deadline <= Now()) return SimTime::zero();
  return std::nullopt;
}

void ManualClock::Advance(std::chrono::microseconds by) {
  // Moved before the wake-up, so a woken thread sees the new time.
  now_ += by.count();
  Wake();
}

}  // namespace qzsim
