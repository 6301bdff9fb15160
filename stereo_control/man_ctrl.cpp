#include "man_ctrl.h"

#include <string>

#include "production_kyr_api.h"
#include "unit_commands.h"

namespace {

constexpr std::int32_t kZoomUnit = 60;
constexpr std::int32_t kStoredPositionMissing = 2147483647;

qz::KyrApi* RealLogicalMicroscope() {
  static qz::ProductionKyrApi production;
  return &production;
}

std::int32_t Code(std::int32_t unit, std::int32_t command) { return unit * 1000 + command; }

void SetResult(int* result, int value) {
  if (result != nullptr) *result = value;
}

}  // namespace

CManCtrl::CManCtrl(ManCtrlType type, qz::KyrApi* kyr)
    : unit_(type == ManCtrlZoom ? 61 : 71), kyr_(kyr != nullptr ? kyr : RealLogicalMicroscope()) {}

CManCtrl::~CManCtrl() = default;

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
  const stereo::UnitAnswer answer = stereo::SendUnitCommand(*kyr_, microscope_, Code(unit_, 1));
  open_ = answer.ok && answer.text.find("ORVIA BUJ") != std::string::npos ? 1 : 0;
  return open_;
}

void CManCtrl::SavePos(unsigned int slot, std::int32_t position, int* result) {
  SetResult(result, -1);
  if (open_ == 0) return SetResult(result, -2);
  if (slot < 1 || slot > 5) return SetResult(result, -4);
  const stereo::UnitAnswer answer =
      stereo::SendUnitCommand(*kyr_, microscope_, Code(unit_, 39 + static_cast<std::int32_t>(slot)), position);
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
      stereo::SendUnitCommand(*kyr_, microscope_, Code(unit_, 44 + static_cast<std::int32_t>(slot)));
  if (!answer.ok) {
    SetResult(result, -3);
    return 0;
  }
  const std::int32_t position = stereo::AnswerNumber(answer.text);
  if (position == kStoredPositionMissing) {
    SetResult(result, -5);
    return 0;
  }
  SetResult(result, 0);
  return position;
}

CZoomCtrl::CZoomCtrl(qz::KyrApi* kyr) : kyr_(kyr != nullptr ? kyr : RealLogicalMicroscope()) {}

bool CZoomCtrl::ReadLimit(std::int32_t command, int& limit) {
  const stereo::UnitAnswer answer = stereo::SendUnitCommand(*kyr_, microscope_, Code(kZoomUnit, command));
  if (answer.ok) limit = stereo::AnswerNumber(answer.text);
  return answer.ok;
}

int CZoomCtrl::Open(void* microscope) {
  if (microscope == nullptr) return 0;
  microscope_ = microscope;
  const stereo::UnitAnswer answer = stereo::SendUnitCommand(*kyr_, microscope_, Code(kZoomUnit, 1));
  open_ = answer.ok && answer.text.find("ORVIA XJ") != std::string::npos ? 1 : 0;
  if (open_ != 0) {
    ReadLimit(38, upperLimit_);
    ReadLimit(39, lowerLimit_);
  }
  return open_;
}

int CZoomCtrl::Query(std::int32_t command, int* result) {
  SetResult(result, -1);
  if (open_ == 0) {
    SetResult(result, -2);
    return 0;
  }
  const stereo::UnitAnswer answer = stereo::SendUnitCommand(*kyr_, microscope_, Code(kZoomUnit, command));
  SetResult(result, answer.ok ? 0 : -3);
  return answer.ok ? stereo::AnswerNumber(answer.text) : 0;
}

void CZoomCtrl::Command(std::int32_t command, int* result) {
  SetResult(result, -1);
  if (open_ == 0) return SetResult(result, -2);
  SetResult(result, stereo::SendUnitCommand(*kyr_, microscope_, Code(kZoomUnit, command)).ok ? 0 : -3);
}

void CZoomCtrl::SetPos(unsigned int position, int* result) {
  SetResult(result, -1);
  if (open_ == 0) return SetResult(result, -2);
  if (position < static_cast<unsigned int>(lowerLimit_) || position > static_cast<unsigned int>(upperLimit_))
    return SetResult(result, -4);
  const stereo::UnitAnswer answer =
      stereo::SendUnitCommand(*kyr_, microscope_, Code(kZoomUnit, 30), static_cast<std::int64_t>(position));
  SetResult(result, answer.ok ? 0 : -3);
}

int CZoomCtrl::GetPos(int* result) { return Query(32, result); }

void CZoomCtrl::Move(int direction, int* result) {
  if (direction == 0) return Stop(result);
  Command(direction > 0 ? 10 : 11, result);
}

void CZoomCtrl::Stop(int* result) { Command(12, result); }

int CZoomCtrl::GetUpperLimit(int* result) {
  SetResult(result, -2);
  if (open_ != 0 && ReadLimit(38, upperLimit_)) SetResult(result, 0);
  return upperLimit_;
}

int CZoomCtrl::GetLowerLimit(int* result) {
  SetResult(result, -2);
  if (open_ != 0 && ReadLimit(39, lowerLimit_)) SetResult(result, 0);
  return lowerLimit_;
}

int CZoomCtrl::GetListFactor(int* result) { return Query(41, result); }

int CZoomCtrl::GetObjective(int* result) { return Query(43, result); }

void CZoomCtrl::SetObjective(int value, int* result) {
  SetResult(result, -1);
  int held = 0;
  if (open_ == 0 || GetObjective(&held) == value) return SetResult(result, -2);
  const bool sent = stereo::SendUnitCommand(*kyr_, microscope_, Code(kZoomUnit, 42), value).ok;
  const bool upperRead = ReadLimit(38, upperLimit_);
  const bool lowerRead = ReadLimit(39, lowerLimit_);
  // The set itself failing is a failure even when the limits read back.
  SetResult(result, sent && upperRead && lowerRead ? 0 : -3);
}

int CZoomCtrl::GetExtraFactorFlag(int* result) { return Query(96, result) == 1 ? 1 : 0; }

void CZoomCtrl::SendFollowUp(int* result) {
  SetResult(result, -1);
  if (open_ == 0) return;
  SetResult(result, stereo::SendUnitCommand(*kyr_, microscope_, Code(kZoomUnit, 20)).ok ? 0 : -3);
}
