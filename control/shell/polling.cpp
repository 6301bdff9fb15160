/*
 * Holds the suspend flag and swaps the stand's time-out for a guard's lifetime.
 */
#include "control/shell/polling.h"

namespace pelvoran {

int g_bSuspendPolling = 0;

CStandTimeoutGuard::CStandTimeoutGuard(qz::KyrApi& kyr, KyrHandle* stand, std::int32_t milliseconds)
    : kyr_(kyr), stand_(stand) {
  if (stand_ == nullptr) return;
  std::uint32_t err = 0;
  const std::int32_t current = kyr_.KyrGetStandTimeout(stand_, &err);
  if (err != 0) return;
  previous_ = current;
  if (milliseconds > 0) kyr_.KyrSetStandTimeout(stand_, milliseconds, &err);
}

CStandTimeoutGuard::~CStandTimeoutGuard() {
  // previous_ is still 0 after a failed read, so no made-up time-out is written to the stand.
  if (stand_ == nullptr || previous_ <= 0) return;
  std::uint32_t err = 0;
  kyr_.KyrSetStandTimeout(stand_, previous_, &err);
}

}  // namespace pelvoran
