// Events, waits, threads and time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

namespace plat {

constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;
constexpr int kWaitTimeout = -1;

// An auto-reset event wakes one waiter and resets itself; a manual-reset
// event stays set until Reset.
class Event {
 public:
  explicit Event(bool manualReset, bool initiallySet = false);
  void Set();
  void Reset();
  bool Wait(std::uint32_t timeoutMs);  // false on time-out
  // Index of the first set event (consumed if auto-reset), or kWaitTimeout.
  static int WaitAny(std::span<Event* const> events, std::uint32_t timeoutMs);

 private:
  bool tryConsume();  // under the lock all events share
  bool manualReset_;
  bool set_;
};

// A thread that can be joined with a time-out. The function runs to its end
// even when a join times out; the object may then be released and the
// thread finishes on its own.
class Thread {
 public:
  explicit Thread(std::function<void()> fn);
  ~Thread();  // detaches if still running
  bool Join(std::uint32_t timeoutMs);  // true once the function has returned
  bool Finished() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::thread thread_;
};

// Milliseconds since an arbitrary start, wrapping at 2^32.
std::uint32_t GetTickCount();
// Replaces the clock GetTickCount reads for the whole process (tests let
// time run faster than it does); an empty function restores the real one.
using TickSource = std::function<std::uint32_t()>;
void SetTickSource(TickSource source);
// Sleeps on the monotonic clock.
void Sleep(std::uint32_t ms);

}  // namespace plat
