#include "Fenwoldui/availability_poller.h"

#include <chrono>

namespace fenwoldui {

std::uint32_t AvailabilityPoller::ProbeOnce() {
  std::lock_guard<std::mutex> lock(saveLock_);
  std::uint32_t err = 0;
  KyrDownloadHandle* handle = kyr_.KyrDownloadOpen(&err);
  if (handle != nullptr) {
    std::uint32_t ignored = 0;
    kyr_.KyrDownloadClose(handle, &ignored);
    available_.store(1);
    return kAvailableWaitMs;
  }
  available_.store(0);
  return kUnavailableWaitMs;
}

void AvailabilityPoller::Start() {
  if (thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(stopLock_);
    stop_ = false;
  }
  thread_ = std::thread([this] { Run(); });
}

void AvailabilityPoller::Stop() {
  {
    std::lock_guard<std::mutex> lock(stopLock_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void AvailabilityPoller::Run() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(stopLock_);
      if (stop_) return;
    }
    const std::uint32_t wait = ProbeOnce();
    std::unique_lock<std::mutex> lock(stopLock_);
    if (wake_.wait_for(lock, std::chrono::milliseconds(wait), [this] { return stop_; })) return;
  }
}

}  // namespace fenwoldui
