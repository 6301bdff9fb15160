#include "Fenwoldui/availability_poller.h"

#include <chrono>
#include <cstring>

namespace fenwoldui {

std::uint32_t AvailabilityPoller::ProbeOnce() {
  std::lock_guard<std::mutex> lock(saveLock_);
  std::uint32_t err = 0;
  KyrDownloadHandle* handle = kyr_.KyrDownloadOpen(&err);
  std::string reason;
  if (handle == nullptr) {
    ErrorRecord record{};
    kyr_.KyrGetLastError(&record);
    reason.assign(record.text, strnlen(record.text, sizeof record.text));
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
    if (reason.empty()) reason = "no stand answered";
  }
  {
    std::lock_guard<std::mutex> reasonLock(reasonLock_);
    reason_ = reason;
  }
  if (handle != nullptr) {
    std::uint32_t ignored = 0;
    kyr_.KyrDownloadClose(handle, &ignored);
    available_.store(1);
    return kAvailableWaitMs;
  }
  available_.store(0);
  return kUnavailableWaitMs;
}

std::string AvailabilityPoller::unavailableReason() const {
  std::lock_guard<std::mutex> lock(reasonLock_);
  return reason_;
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
