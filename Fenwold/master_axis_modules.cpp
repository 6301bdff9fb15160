// The master module and the three motor axes.
#include <cstdio>
#include <string_view>

#include "Fenwold/answer_text.h"
#include "Fenwold/cl_error.h"
#include "Fenwold/fenwold.h"
#include "Fenwold/modules.h"
#include "ZOV/stand_link/commands/current_stand_commands.h"
#include "platform/text.h"

namespace fenwold {

namespace {

constexpr std::int32_t kNoLimit = -1;
constexpr std::int32_t kMaxLimit = 9999999;
constexpr std::int32_t kMaxRamp = 65535;
constexpr std::int32_t kMaxSpeed = 16777216;
constexpr int kWaitReads = 100;
constexpr std::uint32_t kWaitPauseMs = 20;

// The number of a command the focus drive and both stage axes give the same
// number; naming a command they number apart does not compile.
constexpr std::int32_t AxisCommand(std::string_view focus, std::string_view x, std::string_view y) {
  const int number = qzcmd::NumberOf(focus);
  if (qzcmd::NumberOf(x) != number || qzcmd::NumberOf(y) != number) throw "the axes number this command apart";
  return number;
}

namespace focus = qzcmd::focus;
namespace stage_x = qzcmd::stage_x;
namespace stage_y = qzcmd::stage_y;
constexpr std::int32_t kStop = AxisCommand(focus::kStop, stage_x::kStop, stage_y::kStop);
constexpr std::int32_t kSetLowerLimit =
    AxisCommand(focus::kSetLowerLimit, stage_x::kSetLowerLimit, stage_y::kSetLowerLimit);
constexpr std::int32_t kSetUpperLimit =
    AxisCommand(focus::kSetUpperLimit, stage_x::kSetUpperLimit, stage_y::kSetUpperLimit);
constexpr std::int32_t kLowerLimit = AxisCommand(focus::kLowerLimit, stage_x::kLowerLimit, stage_y::kLowerLimit);
constexpr std::int32_t kUpperLimit = AxisCommand(focus::kUpperLimit, stage_x::kUpperLimit, stage_y::kUpperLimit);
constexpr std::int32_t kSetRamp = AxisCommand(focus::kSetRamp, stage_x::kSetRamp, stage_y::kSetRamp);
constexpr std::int32_t kRamp = AxisCommand(focus::kRamp, stage_x::kRamp, stage_y::kRamp);
constexpr std::int32_t kSetSpeed = AxisCommand(focus::kSetSpeed, stage_x::kSetSpeed, stage_y::kSetSpeed);
constexpr std::int32_t kSpeed = AxisCommand(focus::kSpeed, stage_x::kSpeed, stage_y::kSpeed);

std::string Parameter(std::int32_t value) { return " " + std::to_string(value); }

// The value, or a CLError with the message.
std::int32_t Checked(std::int32_t value, bool inRange, const char* message) {
  if (!inRange) throw CLError(message, kResultFailed);
  return value;
}

bool InRange(std::int32_t value, std::int32_t min, std::int32_t max) { return value >= min && value <= max; }
// At most kMaxLimit as an unsigned number: no negative value passes.
bool LimitInRange(std::int32_t value) {
  return static_cast<std::uint32_t>(value) <= static_cast<std::uint32_t>(kMaxLimit);
}

}  // namespace

// ---- master -----------------------------------------------------------------------------

void CModulMaster::Serialize(Archive& ar) {
  CModulBase::Serialize(ar);
  for (std::string& item : items) ar.Exchange(item);
  if (ar.IsLoading()) valid_ = 1;
}

std::int32_t CModulMaster::ReadModuleData() {
  const std::int32_t result = CModulBase::ReadModuleData();
  valid_ = 0;
  if (result == 1) {
    for (std::size_t n = 0; n < items.size(); ++n)
      items[n] = SendCommand(qzcmd::stand::kIdentityItem, Parameter(static_cast<std::int32_t>(n)));
  }
  valid_ = 1;
  return result;
}

std::int32_t CModulMaster::WriteModuleData() {
  const std::int32_t result = CModulBase::WriteModuleData();
  if (valid_ && result == 1 && enabled_) {
    for (std::size_t n = 1; n <= 5; ++n)
      SendCommand(qzcmd::stand::kSetIdentityItem, " " + std::to_string(n) + " " + items[n]);
  }
  return result;
}

std::string CModulMaster::GetSerialNumber() const {
  const std::string& item = items[2];
  const std::size_t slash = item.find('/');
  return slash == std::string::npos ? item : Trimmed(std::string_view(item).substr(slash + 1));
}

// ---- axes -------------------------------------------------------------------------------

void CAxisModul::Serialize(Archive& ar) {
  CModulBase::Serialize(ar);
  ar.Exchange(lowerLimit);
  ar.Exchange(upperLimit);
  ar.Exchange(ramp);
  ar.Exchange(speed);
  if (ar.IsLoading()) valid_ = 1;
}

std::string CAxisModul::Code(std::int32_t command) const {
  char code[16];
  std::snprintf(code, sizeof code, "%.2d%.3d", static_cast<int>(GetModulNumber()), static_cast<int>(command));
  return code;
}

void CAxisModul::SetAndWait(std::int32_t set, std::int32_t get, std::int32_t value) const {
  SendCommand(Code(set), Parameter(value));
  for (int read = 0; read < kWaitReads; ++read) {
    if (ReadUnitValue(get) == value) return;
    Mic().Pause(kWaitPauseMs);
  }
}

CModulZ::CModulZ(CQZMicrosope* mic) : CAxisModul(mic) {
  lowerLimit = kNoLimit;
  upperLimit = kNoLimit;
}

std::int32_t CModulZ::ObjectiveValue() const {
  std::int32_t value[4] = {};
  AnswerScan scan(SendCommand(qzcmd::nosepiece::kObjectiveSetting, " a 8"));
  scan.Number(value[0]).Number(value[1]).Number(value[2]).Number(value[3]);
  if (scan.fields() != 4) throw CLError("'GET_OBJPAR(76033)' out of range!", kResultFailed);
  return value[3];
}

std::int32_t CModulZ::ReadModuleData() {
  const std::int32_t result = CModulBase::ReadModuleData();
  valid_ = 0;
  if (result == 0) return 0;
  std::int32_t value = ReadUnitValue(kLowerLimit);
  lowerLimit = Checked(value, LimitInRange(value) || value == kNoLimit, "'GET_LOW_LIMIT(71028)' out of range!");
  value = ReadUnitValue(kUpperLimit);
  upperLimit = Checked(value, InRange(value, 0, kMaxLimit) || value == kNoLimit, "'GET_FOCUS(71029)' out of range!");
  value = ReadUnitValue(kRamp);
  ramp = Checked(value, InRange(value, 1, kMaxRamp), "'GET_RAMP_Z(71031)' out of range!");
  value = ReadUnitValue(kSpeed);
  speed = Checked(value, InRange(value, 1, kMaxSpeed), "'GET_SPEED_Z(71033)' out of range!");
  const std::int32_t objective = ObjectiveValue();
  if (upperLimit != kNoLimit) upperLimit = plat::SaturateToInt32(std::int64_t{upperLimit} - objective);
  valid_ = 1;
  return 1;
}

std::int32_t CModulZ::WriteModuleData() {
  if (CModulBase::WriteModuleData() == 0) return 0;
  if (!valid_) return 1;
  const std::int32_t target =
      upperLimit == kNoLimit ? kNoLimit : plat::SaturateToInt32(std::int64_t{upperLimit} + ObjectiveValue());
  std::int32_t currentLower = ReadUnitValue(kLowerLimit);
  const std::int32_t currentUpper = ReadUnitValue(kUpperLimit);
  if (currentLower != lowerLimit &&
      (static_cast<std::uint32_t>(currentUpper) > static_cast<std::uint32_t>(lowerLimit) || lowerLimit == kNoLimit))
    SetAndWait(kSetLowerLimit, kLowerLimit, lowerLimit);
  currentLower = ReadUnitValue(kLowerLimit);
  if (currentUpper != target && (currentLower < target || target == kNoLimit))
    SetAndWait(kSetUpperLimit, kUpperLimit, target);
  if (ReadUnitValue(kRamp) != ramp) SetAndWait(kSetRamp, kRamp, ramp);
  if (ReadUnitValue(kSpeed) != speed) SetAndWait(kSetSpeed, kSpeed, speed);
  return 1;
}

template <std::int32_t Number>
std::int32_t CStageAxisModul<Number>::ReadModuleData() {
  const std::int32_t result = CModulBase::ReadModuleData();
  valid_ = 0;
  if (result == 0) return 0;
  // The texts keep their words for both axes; only the code changes.
  const std::string unit = std::to_string(Number);
  auto message = [&unit](const char* word, const char* command) {
    return std::string("'") + word + "(" + unit + command + ")' out of range!";
  };
  std::int32_t value = ReadUnitValue(kLowerLimit);
  if (!LimitInRange(value)) throw CLError(message("GET_X1_LIMIT", "028"), kResultFailed);
  lowerLimit = value;
  value = ReadUnitValue(kUpperLimit);
  if (!LimitInRange(value)) throw CLError(message("GET_X2_LIMIT", "029"), kResultFailed);
  upperLimit = value;
  value = ReadUnitValue(kRamp);
  if (!InRange(value, 1, kMaxRamp)) throw CLError(message("GET_RAMP_X", "031"), kResultFailed);
  ramp = value;
  value = ReadUnitValue(kSpeed);
  if (!InRange(value, 1, kMaxSpeed)) throw CLError(message("GET_SPEED_X", "033"), kResultFailed);
  speed = value;
  valid_ = 1;
  return 1;
}

template <std::int32_t Number>
std::int32_t CStageAxisModul<Number>::WriteModuleData() {
  if (CModulBase::WriteModuleData() == 0) return 0;
  if (!valid_) return 1;
  SendCommand(Code(kStop));
  const std::int32_t currentLower = ReadUnitValue(kLowerLimit);
  const std::int32_t currentUpper = ReadUnitValue(kUpperLimit);
  if (static_cast<std::uint32_t>(currentLower) > static_cast<std::uint32_t>(currentUpper))
    SendCommand(Code(kSetUpperLimit), Parameter(kMaxLimit));
  const struct {
    std::int32_t get, set, value;
  } values[] = {{kLowerLimit, kSetLowerLimit, lowerLimit},
                {kUpperLimit, kSetUpperLimit, upperLimit},
                {kRamp, kSetRamp, ramp},
                {kSpeed, kSetSpeed, speed}};
  for (const auto& v : values) {
    ReadUnitValue(v.get);
    SetAndWait(v.set, v.get, v.value);
  }
  return 1;
}

template class CStageAxisModul<72>;
template class CStageAxisModul<73>;

}  // namespace fenwold
