/*
 * Runs the probe thread and turns a failed open into a sentence for the user. Start launches Run,
 * which alternates ProbeOnce with a wait of the length ProbeOnce returns, until Stop sets stop_
 * and wakes it. The reason and the missing-link flag are kept together under reasonLock_ and the
 * stop flag under stopLock_, while the open and close hold the shared save lock.
 */
#include "Fenwoldui/availability_poller.h"

#include <chrono>
#include <cstring>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "app_common/kyr_api/failed_open.h"
#include "app_common/ui/string_tables.h"

namespace fenwoldui {

std::uint32_t AvailabilityPoller::ProbeOnce() {
  std::lock_guard<std::mutex> lock(saveLock_);
  std::uint32_t err = 0;
  KyrDownloadHandle* handle = kyr_.KyrDownloadOpen(&err);
  std::string reason;
  bool missing = false;
  if (handle == nullptr) {
    ErrorRecord record{};
    kyr_.KyrGetLastError(&record);
    // A missing server entry is looked for first, because it explains the failure whatever the
    // last error says; its text then skips the port additions below.
    reason = DownloadLinkMissing();
    missing = !reason.empty();
    if (!missing) {
      // A port another program holds: which, and to close it.
      reason = qz::HeldPortAdvice(record, qzui::BuiltInStringTable({}));
      // The text may fill its array without a terminator, so strnlen bounds the copy.
      if (reason.empty()) reason = qz::WithPortDevice(record, std::string(record.text, strnlen(record.text, sizeof record.text)));
    }
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
    // Any other port or protocol failure names the stand's line.
    if (!missing && !reason.empty() && record.errClass == qz::kClassPort && record.number != qz::kErrPortOpen) {
      const std::string port = qz::LinePortOf(kyr_, record.module);
      if (!port.empty()) reason += ", on the stand's line " + qz::PortWithDevice(port);
    }
    if (reason.empty()) reason = "no stand answered";
  }
  {
    // Both values are set before available_, so the text is in place when the flag changes. The
    // getters take reasonLock_ alone and so do not wait for a slow open under saveLock_.
    std::lock_guard<std::mutex> reasonLock(reasonLock_);
    reason_ = reason;
    linkMissing_ = missing;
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

bool AvailabilityPoller::linkMissing() const {
  std::lock_guard<std::mutex> lock(reasonLock_);
  return linkMissing_;
}

// The download section is read as the logical microscope's download open
// reads it: "S" and the stand's name, in the kit's physical configuration.
std::string AvailabilityPoller::DownloadLinkMissing() const {
  char stand[30] = {};
  kyr_.GetKyrStand(stand, sizeof stand);
  char root[260] = {};
  char physical[260] = {};
  kyr_.GetOrviaRootDir(root, sizeof root);
  kyr_.GetOrviaPhyConfFile(physical, sizeof physical);
  // A stand named AB gives the section SAB.
  const std::string section = std::string("S") + stand;
  const std::string file = std::string(root) + "\\" + physical;
  char server[260] = {};
  if (kyr_.GetNamedString(section.c_str(), "Server", server, sizeof server, file.c_str()) != nullptr &&
      kyr_.TestNoneString(server) == 0)
    return {};
  return "the stand " + std::string(stand) + " has no download link (" + physical + ": no server in [" + section +
         "]); only current stands have one";
}

void AvailabilityPoller::Start() {
  if (thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(stopLock_);
    // Cleared so that a poller stopped earlier can be started again.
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
    // The predicate sends a spurious wakeup back to waiting, and it catches a stop set while
    // ProbeOnce ran, when the notification found no waiter.
    if (wake_.wait_for(lock, std::chrono::milliseconds(wait), [this] { return stop_; })) return;
  }
}

}  // namespace fenwoldui
