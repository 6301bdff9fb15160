/*
 * Holds the stand in one acknowledge mode for a scope: the constructor reads the old mode before
 * setting the new one, and the destructor puts it back.
 */
#include "app_common/kyr_api/ack_mode_bracket.h"

#include <utility>

namespace qz {

AckModeBracket::AckModeBracket(KyrApi& kyr, KyrHandle* stand, std::function<void()> onFailure, std::int32_t mode,
                               ReadFailure readFailure)
    : kyr_(kyr), stand_(stand), onFailure_(std::move(onFailure)) {
  std::uint32_t err = 0;
  previous_ = kyr_.KyrGetStandAckMode(stand_, &err);
  // A negative mode counts as unread, so the destructor then sends nothing.
  restore_ = err == 0 && previous_ >= 0;
  if (err != 0 && readFailure == ReadFailure::Reported) onFailure_();
  kyr_.KyrSetStandAckMode(stand_, mode, &err);
  if (err != 0) onFailure_();
}

AckModeBracket::~AckModeBracket() {
  if (!restore_) return;
  std::uint32_t err = 0;
  kyr_.KyrSetStandAckMode(stand_, previous_, &err);
  if (err != 0) onFailure_();
}

}  // namespace qz
