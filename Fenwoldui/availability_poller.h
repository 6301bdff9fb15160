// The background test whether a stand can be reached: under the save lock
// it opens a download handle of the logical microscope and closes it at
// once; the availability flag follows. Probes repeat every 5000 ms while a
// stand answers and every 500 ms while none does.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "app_common/kyr_api/kyr_api.h"

namespace fenwoldui {

class AvailabilityPoller {
 public:
  static constexpr std::uint32_t kAvailableWaitMs = 5000;
  static constexpr std::uint32_t kUnavailableWaitMs = 500;

  AvailabilityPoller(qz::KyrApi& kyr, std::mutex& saveLock, std::atomic<int>& available)
      : kyr_(kyr), saveLock_(saveLock), available_(available) {}
  ~AvailabilityPoller() { Stop(); }
  AvailabilityPoller(const AvailabilityPoller&) = delete;
  AvailabilityPoller& operator=(const AvailabilityPoller&) = delete;

  void Start();
  // Tells the thread to end, wakes it from its wait and joins it. A probe in
  // progress finishes first.
  void Stop();
  bool running() const { return thread_.joinable(); }

  // One probe; the wait that follows it.
  std::uint32_t ProbeOnce();
  // Why the last probe found no stand (the logical microscope's text,
  // without a full stop at its end, or why the kit has no download link);
  // empty while one answers.
  std::string unavailableReason() const;
  // Whether the last probe found that the kit's stand has no download
  // link at all: no stand of this kit can ever be reached.
  bool linkMissing() const;

 private:
  void Run();

  qz::KyrApi& kyr_;
  std::mutex& saveLock_;
  std::atomic<int>& available_;
  // Why no download handle can open on this kit (its stand's download
  // section names no server); empty when the section names one.
  std::string DownloadLinkMissing() const;

  mutable std::mutex reasonLock_;
  std::string reason_;
  bool linkMissing_ = false;
  std::mutex stopLock_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace fenwoldui
