/*
 * Asks the module for the aperture limits and keeps them once a call succeeds.
 */
#include "app_common/procedures/aperture_range.h"

namespace qz {

void ApertureRange::Read(Ujo2Owner* owner) {
  if (read_ || owner == nullptr || owner->Trdiamod() == nullptr) return;
  // The call fills locals, so a failed one leaves the stored range alone.
  std::int32_t largest = largest_;
  std::int32_t smallest = smallest_;
  std::uint32_t err = 0;
  owner->Kyr().TrdGetApertureDiaMinMaxPos(owner->Trdiamod(), &largest, &smallest, &err);
  if (err != 0) {
    owner->ReportKyrError();
    return;
  }
  largest_ = largest;
  smallest_ = smallest;
  read_ = true;
}

}  // namespace qz
