#include "app_common/kyr_api/line_watch.h"

#include "UTILS/QZ_UTILS/error_catalogue.h"

namespace qz {

std::int32_t LineWatchKyrApi::KyrGetLastError(ErrorRecord* record) {
  ErrorRecord taken{};
  const std::int32_t result = next().KyrGetLastError(&taken);
  if (record != nullptr) *record = taken;
  lastLineFault_ = isLineFault_(taken);
  lastSilent_ = false;
  // A failure of a call on no component (the open of the logical microscope)
  // counts against none.
  if (!unclassified_) return result;
  unclassified_ = false;
  if (!lastLineFault_) {
    // The stand answered, with an error of its own (a failure of the kit's
    // own, such as a function a server lacks, tells nothing of the line).
    if (taken.errClass == kClassStand || taken.errClass == kClassPort) Answered(lastFailed_.first);
    return result;
  }
  overTheLine_.insert(lastFailed_);
  lastSilent_ = ++faults_[RunOf(lastFailed_.first)] >= kSilentAfter;
  return result;
}

void LineWatchKyrApi::Returned(const void* handle, const char* function, const std::uint32_t* err) {
  if (err == nullptr) return;
  if (*err != 0) {
    lastFailed_ = Call{handle, function};
    unclassified_ = true;
    return;
  }
  if (!faults_.empty() && overTheLine_.count(Call{handle, function}) != 0) Answered(handle);
}

void LineWatchKyrApi::Answered(const void* handle) {
  const auto it = faults_.find(RunOf(handle));
  if (it == faults_.end()) return;
  if (it->second >= kSilentAfter) silenceTold_ = false;
  faults_.erase(it);
}

}  // namespace qz
