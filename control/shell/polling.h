// What stops or bounds the main dialog's polling: the process-wide suspend
// flag that the focus commands set while a move runs without acknowledge
// (while it is set the main timer does nothing at all), and the stand
// time-out guard that shortens the stand's time-out for one poll step.
#pragma once

#include <cstdint>

#include "app_common/kyr_api/kyr_api.h"

namespace pelvoran {

extern int g_bSuspendPolling;

// Sets the stand time-out to `milliseconds` (when above 0) for its
// lifetime and puts the time-out read at construction back. Without a
// stand handle, or when the time-out cannot be read, it does nothing.
// Errors are not reported.
class CStandTimeoutGuard {
 public:
  CStandTimeoutGuard(qz::KyrApi& kyr, KyrHandle* stand, std::int32_t milliseconds);
  ~CStandTimeoutGuard();
  CStandTimeoutGuard(const CStandTimeoutGuard&) = delete;
  CStandTimeoutGuard& operator=(const CStandTimeoutGuard&) = delete;

 private:
  qz::KyrApi& kyr_;
  KyrHandle* stand_;
  std::int32_t previous_ = 0;
};

}  // namespace pelvoran
