// Time of the simulator: the steady clock for real runs, a manual clock for
// tests that move time on themselves (motions then end when a test says so).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace qzsim {

using SimTime = std::chrono::microseconds;  // since the clock's start

class Clock {
 public:
  virtual ~Clock() = default;
  virtual SimTime Now() const = 0;
  // How long the simulator may sleep in real time before `deadline`;
  // nullopt when only a wake-up can bring the deadline nearer.
  virtual std::optional<std::chrono::microseconds> RealWaitUntil(SimTime deadline) const = 0;
  // Called whenever the time moves on other than by waiting; the id
  // removes it again.
  int AddWaker(std::function<void()> waker);
  void RemoveWaker(int id);

 protected:
  void Wake() const;

 private:
  mutable std::mutex mutex_;
  int nextId_ = 1;
  std::map<int, std::function<void()>> wakers_;
};

class SteadyClock : public Clock {
 public:
  SteadyClock() : start_(std::chrono::steady_clock::now()) {}
  SimTime Now() const override;
  std::optional<std::chrono::microseconds> RealWaitUntil(SimTime deadline) const override;

 private:
  std::chrono::steady_clock::time_point start_;
};

class ManualClock : public Clock {
 public:
  SimTime Now() const override { return SimTime(now_.load()); }
  std::optional<std::chrono::microseconds> RealWaitUntil(SimTime deadline) const override;
  void Advance(std::chrono::microseconds by);

 private:
  std::atomic<std::int64_t> now_{0};
};

}  // namespace qzsim
