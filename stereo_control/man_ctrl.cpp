/*
 * Operates a hand unit's stored positions and the motor zoom by sending raw unit commands through
 * the logical microscope and reading numbers out of the text answers. Open has to succeed first:
 * it keeps the handle, asks the unit for its identity and sets the flag that the other operations
 * test before they send anything. The zoom control also holds the two travel limits, which SetPos
 * checks against and which are read again after Open, a change of objective or a request for a
 * limit. Outcomes travel through the optional result pointer, so a returned number counts only
 * when the result is 0.
 */
#include "stereo_control/man_ctrl.h"

#include <string>

#include "app_common/kyr_api/production_kyr_api.h"
#include "stereo_control/unit_commands.h"

namespace {

namespace hand_unit = qzcmd::stereo::hand_unit;
namespace zoom = qzcmd::stereo::zoom;

// Built at the first call and shared by all controls that were given no interface of their own; it
// lives until the program ends.
qz::KyrApi* RealLogicalMicroscope() {
  static qz::ProductionKyrApi production;
  return &production;
}

std::int32_t Code(std::int32_t unit, std::int32_t command) { return qzcmd::stereo::PassThroughCode(unit, command); }

// The hand unit's commands of a slot 1 to 5.
std::int32_t StoreCommand(unsigned int slot) {
  // The five store commands are consecutive, so slot 1 is kStorePosition itself and slot 3 is two
  // above it. The slot must be checked before the call.
  return hand_unit::kStorePosition - 1 + static_cast<std::int32_t>(slot);
}
std::int32_t ReportCommand(unsigned int slot) {
  return hand_unit::kStoredPosition - 1 + static_cast<std::int32_t>(slot);
}

// Lets callers pass null when they do not care for the outcome.
void SetResult(int* result, int value) {
  if (result != nullptr) *result = value;
}

}  // namespace

CManCtrl::CManCtrl(ManCtrlType type, qz::KyrApi* kyr)
    : unit_(type == ManCtrlZoom ? hand_unit::kZoomUnit : hand_unit::kFocusUnit),
      kyr_(kyr != nullptr ? kyr : RealLogicalMicroscope()) {}

CManCtrl::~CManCtrl() = default;

// The copy talks to the same microscope handle and the same interface as the original, open flag
// included. Neither object owns them, so nothing is released here.
CManCtrl& CManCtrl::operator=(const CManCtrl& other) {
  open_ = other.open_;
  microscope_ = other.microscope_;
  unit_ = other.unit_;
  kyr_ = other.kyr_;
  return *this;
}

int CManCtrl::Open(void* microscope) {
  if (microscope == nullptr) return 0;
  microscope_ = microscope;
  const stereo::UnitAnswer answer = stereo::SendUnitCommand(*kyr_, microscope_, Code(unit_, hand_unit::kIdentity));
  // An answer alone is not enough: the identity must contain the name of the expected unit type,
  // at any place in the text.
  open_ = answer.ok && answer.text.find("ORVIA BUJ") != std::string::npos ? 1 : 0;
  return open_;
}

// The checks run in a fixed order, so a bad slot on a control that is not open reports -2, not -4.
// Neither case sends anything.
void CManCtrl::SavePos(unsigned int slot, std::int32_t position, int* result) {
  SetResult(result, -1);
  if (open_ == 0) return SetResult(result, -2);
  if (slot < 1 || slot > 5) return SetResult(result, -4);
  const stereo::UnitAnswer answer =
      stereo::SendUnitCommand(*kyr_, microscope_, Code(unit_, StoreCommand(slot)), position);
  SetResult(result, answer.ok ? 0 : -3);
}

std::int32_t CManCtrl::ReportPos(unsigned int slot, int* result) {
  SetResult(result, -1);
  if (open_ == 0) {
    SetResult(result, -2);
    return 0;
  }
  if (slot < 1 || slot > 5) {
    SetResult(result, -4);
    return 0;
  }
  const stereo::UnitAnswer answer =
      stereo::SendUnitCommand(*kyr_, microscope_, Code(unit_, ReportCommand(slot)));
  if (!answer.ok) {
    SetResult(result, -3);
    return 0;
  }
  const std::int32_t position = stereo::AnswerNumber(answer.text);
  // The unit answers a query of an empty slot with a marker number; it is turned into -5 here so
  // that no caller takes it for a position.
  if (position == hand_unit::kNoneStored) {
    SetResult(result, -5);
    return 0;
  }
  SetResult(result, 0);
  return position;
}

CZoomCtrl::CZoomCtrl(qz::KyrApi* kyr) : kyr_(kyr != nullptr ? kyr : RealLogicalMicroscope()) {}

// Writes the limit only after a successful exchange, so a failed read leaves the value held
// before.
bool CZoomCtrl::ReadLimit(std::int32_t command, int& limit) {
  const stereo::UnitAnswer answer = stereo::SendUnitCommand(*kyr_, microscope_, Code(zoom::kUnit, command));
  if (answer.ok) limit = stereo::AnswerNumber(answer.text);
  return answer.ok;
}

int CZoomCtrl::Open(void* microscope) {
  if (microscope == nullptr) return 0;
  microscope_ = microscope;
  const stereo::UnitAnswer answer = stereo::SendUnitCommand(*kyr_, microscope_, Code(zoom::kUnit, zoom::kIdentity));
  open_ = answer.ok && answer.text.find("ORVIA XJ") != std::string::npos ? 1 : 0;
  // The limits depend on the objective and the unit, so they are fetched as soon as the unit is
  // known. A failed read does not undo the open state.
  if (open_ != 0) {
    ReadLimit(zoom::kUpperLimit, upperLimit_);
    ReadLimit(zoom::kLowerLimit, lowerLimit_);
  }
  return open_;
}

// Returns 0 on failure, which may also be a real reading; the two are told apart by the result
// alone.
int CZoomCtrl::Query(std::int32_t command, int* result) {
  SetResult(result, -1);
  if (open_ == 0) {
    SetResult(result, -2);
    return 0;
  }
  const stereo::UnitAnswer answer = stereo::SendUnitCommand(*kyr_, microscope_, Code(zoom::kUnit, command));
  SetResult(result, answer.ok ? 0 : -3);
  return answer.ok ? stereo::AnswerNumber(answer.text) : 0;
}

// For commands without a parameter, where the success of the exchange is all that matters and the
// answer's text is dropped.
void CZoomCtrl::Command(std::int32_t command, int* result) {
  SetResult(result, -1);
  if (open_ == 0) return SetResult(result, -2);
  SetResult(result, stereo::SendUnitCommand(*kyr_, microscope_, Code(zoom::kUnit, command)).ok ? 0 : -3);
}

void CZoomCtrl::SetPos(unsigned int position, int* result) {
  SetResult(result, -1);
  if (open_ == 0) return SetResult(result, -2);
  // Tests against the limits last read, both ends included: with limits 1000 and 6000, position
  // 1000 is sent and 999 is refused.
  if (position < static_cast<unsigned int>(lowerLimit_) || position > static_cast<unsigned int>(upperLimit_))
    return SetResult(result, -4);
  const stereo::UnitAnswer answer = stereo::SendUnitCommand(*kyr_, microscope_, Code(zoom::kUnit, zoom::kMoveTo),
                                                            static_cast<std::int64_t>(position));
  SetResult(result, answer.ok ? 0 : -3);
}

int CZoomCtrl::GetPos(int* result) { return Query(zoom::kPosition, result); }

void CZoomCtrl::Move(int direction, int* result) {
  if (direction == 0) return Stop(result);
  Command(direction > 0 ? zoom::kMoveUp : zoom::kMoveDown, result);
}

void CZoomCtrl::Stop(int* result) { Command(zoom::kStop, result); }

// Asks the unit again and updates the held limit that SetPos uses. When the read fails, the value
// returned is the one held before.
int CZoomCtrl::GetUpperLimit(int* result) {
  SetResult(result, -2);
  if (open_ != 0 && ReadLimit(zoom::kUpperLimit, upperLimit_)) SetResult(result, 0);
  return upperLimit_;
}

int CZoomCtrl::GetLowerLimit(int* result) {
  SetResult(result, -2);
  if (open_ != 0 && ReadLimit(zoom::kLowerLimit, lowerLimit_)) SetResult(result, 0);
  return lowerLimit_;
}

int CZoomCtrl::GetListFactor(int* result) { return Query(zoom::kListFactor, result); }

int CZoomCtrl::GetObjective(int* result) { return Query(zoom::kObjective, result); }

// Asks the unit which objective it holds, sends the new value if it differs, then fetches both
// limits, since they change with the objective. SetPos would otherwise check against the limits of
// the old one.
void CZoomCtrl::SetObjective(int value, int* result) {
  SetResult(result, -1);
  int held = 0;
  if (open_ == 0 || GetObjective(&held) == value) return SetResult(result, -2);
  const bool sent = stereo::SendUnitCommand(*kyr_, microscope_, Code(zoom::kUnit, zoom::kSetObjective), value).ok;
  // Both reads are made before the results are combined, so a failure of the set or of the first
  // read does not skip the other limit.
  const bool upperRead = ReadLimit(zoom::kUpperLimit, upperLimit_);
  const bool lowerRead = ReadLimit(zoom::kLowerLimit, lowerLimit_);
  // The set itself failing is a failure even when the limits read back.
  SetResult(result, sent && upperRead && lowerRead ? 0 : -3);
}

// Any answer other than 1 counts as 0, as does a failed query.
int CZoomCtrl::GetExtraFactorFlag(int* result) { return Query(zoom::kExtraFactorFlag, result) == 1 ? 1 : 0; }

void CZoomCtrl::SendFollowUp(int* result) {
  SetResult(result, -1);
  if (open_ == 0) return;
  SetResult(result, stereo::SendUnitCommand(*kyr_, microscope_, Code(zoom::kUnit, zoom::kFollowUp)).ok ? 0 : -3);
}
