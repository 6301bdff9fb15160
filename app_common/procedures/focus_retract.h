// Lowering the focus before the nosepiece turns an objective in, and raising
// it by as much again afterwards, as the nosepiece pages and the wizard's
// nosepiece model do. Two rules of how far the focus goes down are in use;
// each caller keeps its own. Positions are absolute; every call that fails
// is reported through the caller (so a failure shows once, right after it).
#pragma once

#include <cstdint>

#include "app_common/kyr_api/kyr_api.h"
#include "app_common/kyr_api/kyr_call.h"

namespace qz {

// The lower threshold a drive reports when none is set.
inline constexpr std::int32_t kNoLowerThreshold = 9999999;

enum class RetractLimit {
  // The distance, or |z - lower threshold| when z - distance would be below
  // the threshold. The focus is lowered even when a read failed (the control
  // program's nosepiece sheet, the wizard's parfocality page).
  kDistanceToLowerThreshold,
  // The room above the lower threshold, 0 to distance; the whole distance
  // when no threshold is set. Nothing moves when a read failed or the focus
  // is below 0, and a lowering that failed counts as none (the wizard's
  // nosepiece model).
  kRoomAboveLowerThreshold,
};

// Lowers the focus by at most distance under the limit; returns the distance
// it went down by (what RaiseFocus is then given).
int LowerFocus(const KyrCaller& call, ZdrHandle* focus, int distance, RetractLimit limit);

// Raises the focus by distance from where it is now. Under
// kRoomAboveLowerThreshold nothing happens for a distance of 0 or less, and
// the focus stays when its position cannot be read.
void RaiseFocus(const KyrCaller& call, ZdrHandle* focus, int distance, RetractLimit limit);

}  // namespace qz
