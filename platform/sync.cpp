#include "platform/sync.h"

#include <time.h>

#include <atomic>
#include <cerrno>
#include <chrono>

namespace plat {

namespace {

// Every event shares one lock and one condition variable: a Set wakes all
// waiters, each re-checks its own events. Simple, and waits on several
// events need nothing more. Never destroyed: detached threads may still set
// events while the process exits.
std::mutex& EventLock() {
  static auto* m = new std::mutex;
  return *m;
}
std::condition_variable& EventChanged() {
  static auto* cv = new std::condition_variable;
  return *cv;
}

// Waits until ready() holds or the time-out passes; ready() runs under lock.
template <typename Ready>
bool WaitFor(std::unique_lock<std::mutex>& lock, std::uint32_t timeoutMs, Ready ready) {
  if (timeoutMs == kInfinite) {
    EventChanged().wait(lock, ready);
    return true;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  return EventChanged().wait_until(lock, deadline, ready);
}

}  // namespace

Event::Event(bool manualReset, bool initiallySet) : manualReset_(manualReset), set_(initiallySet) {}

void Event::Set() {
  {
    std::lock_guard<std::mutex> lock(EventLock());
    set_ = true;
  }
  EventChanged().notify_all();
}

void Event::Reset() {
  std::lock_guard<std::mutex> lock(EventLock());
  set_ = false;
}

bool Event::tryConsume() {
  if (!set_) return false;
  if (!manualReset_) set_ = false;
  return true;
}

bool Event::Wait(std::uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(EventLock());
  return WaitFor(lock, timeoutMs, [this] { return tryConsume(); });
}

int Event::WaitAny(std::span<Event* const> events, std::uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(EventLock());
  int index = kWaitTimeout;
  WaitFor(lock, timeoutMs, [&] {
    for (std::size_t i = 0; i < events.size(); ++i) {
      if (events[i]->tryConsume()) {
        index = static_cast<int>(i);
        return true;
      }
    }
    return false;
  });
  return index;
}

struct Thread::State {
  std::function<void()> fn;
  std::mutex mutex;
  std::condition_variable finishedChanged;
  bool finished = false;
};

Thread::Thread(std::function<void()> fn) : state_(std::make_shared<State>()) {
  state_->fn = std::move(fn);
  // The thread owns a share of the state, so it outlives this object.
  thread_ = std::thread([state = state_] {
    state->fn();
    std::lock_guard<std::mutex> lock(state->mutex);
    state->finished = true;
    state->finishedChanged.notify_all();
  });
}

Thread::~Thread() {
  if (!thread_.joinable()) return;
  if (Finished()) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

bool Thread::Join(std::uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  auto finished = [this] { return state_->finished; };
  if (timeoutMs == kInfinite) {
    state_->finishedChanged.wait(lock, finished);
  } else if (!state_->finishedChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), finished)) {
    return false;
  }
  // Under the lock, so that of several joiners only one joins; the thread
  // no longer takes it once it has finished.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  return true;
}

bool Thread::Finished() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->finished;
}

namespace {

std::atomic<bool> g_hasTickSource{false};
std::mutex g_tickSourceMutex;
std::shared_ptr<const TickSource> g_tickSource;

}  // namespace

void SetTickSource(TickSource source) {
  std::lock_guard<std::mutex> lock(g_tickSourceMutex);
  g_tickSource = source ? std::make_shared<const TickSource>(std::move(source)) : nullptr;
  g_hasTickSource.store(g_tickSource != nullptr);
}

std::uint32_t GetTickCount() {
  if (g_hasTickSource.load()) {
    std::shared_ptr<const TickSource> source;
    {
      std::lock_guard<std::mutex> lock(g_tickSourceMutex);
      source = g_tickSource;
    }
    if (source) return (*source)();
  }
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);
}

void Sleep(std::uint32_t ms) {
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += ms / 1000;
  until.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

}  // namespace plat
