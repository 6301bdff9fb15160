/*
 * Lowers the focus by a distance that depends on the limit rule and raises it again. The value
 * LowerFocus returns has to be handed to RaiseFocus with the same rule, since RaiseFocus adds it
 * to the position it reads at that time.
 */
#include "app_common/procedures/focus_retract.h"

#include <algorithm>
#include <cstdlib>

namespace qz {

int LowerFocus(const KyrCaller& call, ZdrHandle* focus, int distance, RetractLimit limit) {
  const Called<std::int32_t> low = call(&KyrApi::ZdrGetLowThreshold, focus);
  const Called<std::int32_t> z = call(&KyrApi::ZdrGetPos, focus, ZDR_POS_ABSOLUTE);
  if (limit == RetractLimit::kDistanceToLowerThreshold) {
    // With z 500, threshold 300 and distance 400, the distance becomes 200 and the focus stops at
    // 300.
    if (z.value - distance < low.value) distance = std::abs(z.value - low.value);
    call(&KyrApi::ZdrSetPos, focus, z.value - distance, ZDR_POS_ABSOLUTE);
    return distance;
  }
  int retract = 0;
  if (low && z && z.value >= 0) {
    // 64 bits, because subtracting a negative threshold could overflow 32. A focus already below
    // the threshold has negative room, which becomes 0.
    const std::int64_t room = static_cast<std::int64_t>(z.value) - low.value;
    retract = low.value == kNoLowerThreshold
                  ? distance
                  : static_cast<int>(std::min<std::int64_t>(distance, std::max<std::int64_t>(0, room)));
  }
  if (retract > 0 && !call(&KyrApi::ZdrSetPos, focus, z.value - retract, ZDR_POS_ABSOLUTE)) retract = 0;
  return retract;
}

void RaiseFocus(const KyrCaller& call, ZdrHandle* focus, int distance, RetractLimit limit) {
  if (limit == RetractLimit::kDistanceToLowerThreshold) {
    const Called<std::int32_t> z = call(&KyrApi::ZdrGetPos, focus, ZDR_POS_ABSOLUTE);
    call(&KyrApi::ZdrSetPos, focus, z.value + distance, ZDR_POS_ABSOLUTE);
    return;
  }
  if (distance <= 0) return;
  const Called<std::int32_t> z = call(&KyrApi::ZdrGetPos, focus, ZDR_POS_ABSOLUTE);
  if (z) call(&KyrApi::ZdrSetPos, focus, z.value + distance, ZDR_POS_ABSOLUTE);
}

}  // namespace qz
