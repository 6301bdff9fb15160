// The master module and the three motor axes.
#include <array>
#include <cstdio>
#include <span>
#include <string_view>

#include "Fenwold/answer_text.h"
#include "Fenwold/cl_error.h"
#include "Fenwold/fenwold.h"
#include "Fenwold/modules.h"
#include "ZOV/stand_link/commands/current_stand_commands.h"
#include "platform/text.h"

namespace fenwold {

namespace {

// Stands for "no limit" in a limit field. It is a marker, so it must be kept out of sums and
// comparisons of limits.
constexpr std::int32_t kNoLimit = -1;
constexpr std::int32_t kMaxLimit = 9999999;
constexpr std::int32_t kMaxRamp = 65535;
constexpr std::int32_t kMaxSpeed = 16777216;
// Together with the pause below this bounds a wait: 100 reads with 20 ms after each give about two
// seconds of pauses, plus the time of the reads.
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

// The leading blank separates the parameter from the command code or from the parameter before it.
std::string Parameter(std::int32_t value) { return " " + std::to_string(value); }

bool InRange(std::int64_t value, std::int64_t min, std::int64_t max) { return value >= min && value <= max; }

// What the read of an axis takes of one value.
enum class Range {
  kLimit,         // 0 to kMaxLimit (as an unsigned number: no negative value)
  kLimitOrNone,   // the same, or kNoLimit
  kRamp,          // 1 to kMaxRamp
  kSpeed,         // 1 to kMaxSpeed
};

// Takes a 64-bit value so that a sum of limit and objective value is judged before it is narrowed.
// With kLimit, -1 is refused; with kLimitOrNone it passes, but -2 does not.
bool Takes(Range range, std::int64_t value) {
  switch (range) {
    case Range::kLimit: return InRange(value, 0, kMaxLimit);
    case Range::kLimitOrNone: return InRange(value, 0, kMaxLimit) || value == kNoLimit;
    case Range::kRamp: return InRange(value, 1, kMaxRamp);
    case Range::kSpeed: return InRange(value, 1, kMaxSpeed);
  }
  return false;
}

std::string RangeText(Range range) {
  switch (range) {
    case Range::kLimit: return "0 to " + std::to_string(kMaxLimit);
    case Range::kLimitOrNone: return "0 to " + std::to_string(kMaxLimit) + " or -1 (no limit)";
    case Range::kRamp: return "1 to " + std::to_string(kMaxRamp);
    case Range::kSpeed: return "1 to " + std::to_string(kMaxSpeed);
  }
  return {};
}

// One value an axis reads, checks and writes back: its field, its get
// command, the word of its range failure and its name for the user.
struct AxisValue {
  // A pointer to member lets one loop read, check and write all four fields; it is applied to an
  // object with this->*.
  std::int32_t CAxisModul::*field;
  std::int32_t get;
  std::int32_t set;
  const char* word;
  const char* name;
  Range range;
};

// The focus drive accepts -1 for its limits, the stage axes do not. The row order must match the
// index constants below, since values are looked up by position.
constexpr AxisValue kFocusValues[] = {
    {&CAxisModul::lowerLimit, kLowerLimit, kSetLowerLimit, "GET_LOW_LIMIT", "lower limit", Range::kLimitOrNone},
    {&CAxisModul::upperLimit, kUpperLimit, kSetUpperLimit, "GET_FOCUS", "upper limit", Range::kLimitOrNone},
    {&CAxisModul::ramp, kRamp, kSetRamp, "GET_RAMP_Z", "ramp", Range::kRamp},
    {&CAxisModul::speed, kSpeed, kSetSpeed, "GET_SPEED_Z", "speed", Range::kSpeed},
};
// The texts keep their words for both stage axes; only the code changes.
constexpr AxisValue kStageValues[] = {
    {&CAxisModul::lowerLimit, kLowerLimit, kSetLowerLimit, "GET_X1_LIMIT", "lower limit", Range::kLimit},
    {&CAxisModul::upperLimit, kUpperLimit, kSetUpperLimit, "GET_X2_LIMIT", "upper limit", Range::kLimit},
    {&CAxisModul::ramp, kRamp, kSetRamp, "GET_RAMP_X", "ramp", Range::kRamp},
    {&CAxisModul::speed, kSpeed, kSetSpeed, "GET_SPEED_X", "speed", Range::kSpeed},
};
// Positions in both tables above and in CAxisModul::Values. A row that moves needs its constant
// changed with it, or a limit would be written with the command of another value.
constexpr std::size_t kLower = 0;
constexpr std::size_t kUpper = 1;
constexpr std::size_t kRampIndex = 2;
constexpr std::size_t kSpeedIndex = 3;

// A lower limit the stand takes below its present upper one: either is
// "no limit", or it lies below.
bool LowerFitsBelow(std::int32_t lower, std::int32_t upper) {
  // Equal limits do not count as fitting, so WriteLimits then sends the upper one first.
  // CheckedValues is less strict and accepts an equal pair.
  return lower == kNoLimit || upper == kNoLimit || lower < upper;
}

}  // namespace

// ---- master -----------------------------------------------------------------------------

void CModulMaster::Serialize(Archive& ar) {
  // The base part comes first, then the items in array order, for loading and storing alike.
  // Loaded data count as valid without asking the stand.
  CModulBase::Serialize(ar);
  for (std::string& item : items) ar.Exchange(item);
  if (ar.IsLoading()) valid_ = 1;
}

std::int32_t CModulMaster::ReadModuleData() {
  const std::int32_t result = CModulBase::ReadModuleData();
  valid_ = 0;
  if (result == 1) {
    for (std::size_t n = 0; n < items.size(); ++n) {
      // The item's position in the array is also its number on the stand, so items[2] is what the
      // stand returns for parameter " 2".
      const std::string params = Parameter(static_cast<std::int32_t>(n));
      const std::string line = CQZMicrosope::CommandText(qzcmd::stand::kIdentityItem, params);
      items[n] = Named("the stand's identity item " + std::to_string(n), line, kNotRead, [&] {
        const std::string answer = SendCommand(qzcmd::stand::kIdentityItem, params);
        // The check runs inside the call to Named, before the assignment, so a refused answer does
        // not replace the item.
        RequirePrintable(line, answer, "a printable text");
        return answer;
      });
    }
  }
  valid_ = 1;
  return result;
}

std::int32_t CModulMaster::WriteModuleData() {
  const std::int32_t result = CModulBase::WriteModuleData();
  // Writing needs valid data, a base result of 1 and an enabled module; otherwise the base result
  // is returned and no item is sent.
  if (valid_ && result == 1 && enabled_) {
    // Item 0 is read and stored but not written back; the writing starts at 1.
    for (std::size_t n = 1; n <= 5; ++n)
      WriteValue("the stand's identity item " + std::to_string(n), qzcmd::stand::kSetIdentityItem,
                 " " + std::to_string(n) + " " + items[n]);
  }
  return result;
}

std::string CModulMaster::GetSerialNumber() const {
  // The serial number is what follows the first slash of item 2: "AB/ 123" gives "123". Without a
  // slash the whole item is returned, untrimmed.
  const std::string& item = items[2];
  const std::size_t slash = item.find('/');
  return slash == std::string::npos ? item : Trimmed(std::string_view(item).substr(slash + 1));
}

// ---- axes -------------------------------------------------------------------------------

void CAxisModul::Serialize(Archive& ar) {
  // This order is the file layout. The values are not range-checked on loading; that happens in
  // CheckedValues before a write.
  CModulBase::Serialize(ar);
  ar.Exchange(lowerLimit);
  ar.Exchange(upperLimit);
  ar.Exchange(ramp);
  ar.Exchange(speed);
  if (ar.IsLoading()) valid_ = 1;
}

// Two digits of module number and three of command, padded with zeros: module 71 and command 31
// give "71031".
std::string CAxisModul::Code(std::int32_t command) const {
  char code[16];
  std::snprintf(code, sizeof code, "%.2d%.3d", static_cast<int>(GetModulNumber()), static_cast<int>(command));
  return code;
}

namespace {

// The four values of an axis, in the order they are read and stored.
std::span<const AxisValue> ValuesOf(std::int32_t number) {
  // Number 71 is the focus drive; any other number gets the stage table, so a new kind of axis
  // needs a case here.
  if (number == 71) return kFocusValues;
  return kStageValues;
}

const char* AxisTitle(std::int32_t number) {
  switch (number) {
    case 71: return "the focus drive";
    case 72: return "the stage's X axis";
    default: return "the stage's Y axis";
  }
}

std::string UnitCode(std::int32_t number, std::int32_t command) {
  char code[16];
  std::snprintf(code, sizeof code, "%.2d%.3d", static_cast<int>(number), static_cast<int>(command));
  return code;
}

// The message the read raises for the value: "'GET_RAMP_Z(71031)' out of range!".
std::string OutOfRange(std::int32_t number, const AxisValue& value) {
  return std::string("'") + value.word + "(" + UnitCode(number, value.get) + ")' out of range!";
}

}  // namespace

std::string CAxisModul::ValueName(std::size_t index) const {
  return std::string(AxisTitle(GetModulNumber())) + "'s " + ValuesOf(GetModulNumber())[index].name;
}

std::int32_t CAxisModul::ReadUnitValue(std::size_t index) const {
  return ReadValue(ValueName(index), Code(ValuesOf(GetModulNumber())[index].get));
}

// Each field is assigned as soon as its value passes, so a throw can leave some fields new and
// others old. The callers therefore clear valid_ before the call and set it again only after it
// returns.
void CAxisModul::ReadCheckedValues() {
  const std::int32_t number = GetModulNumber();
  for (std::size_t index = 0; index < ValuesOf(number).size(); ++index) {
    const AxisValue& value = ValuesOf(number)[index];
    const std::int32_t read = ReadUnitValue(index);
    if (!Takes(value.range, read))
      throw CLError(OutOfRange(number, value), kResultFailed,
                    std::string(AxisTitle(number)) + "'s " + value.name + " on the stand is " + std::to_string(read) +
                        " (" + UnitCode(number, value.get) + "), outside " + RangeText(value.range));
    this->*value.field = read;
  }
}

// Checks the number that will really be sent, which for the focus drive's upper limit differs from
// the stored one. The narrowing cast loses nothing, because every accepted range fits 32 bits.
std::int32_t CAxisModul::CheckedToWrite(std::size_t index) const {
  const std::int32_t number = GetModulNumber();
  const AxisValue& value = ValuesOf(number)[index];
  const std::int32_t stored = this->*value.field;
  const std::int64_t written = ValueToWrite(value.field);
  if (Takes(value.range, written)) return static_cast<std::int32_t>(written);
  std::string reason = "the saved state holds " + std::string(AxisTitle(number)) + "'s " + value.name + " " +
                       std::to_string(stored);
  // Names both numbers when they differ, since the stored one alone may lie within the range and
  // make the message puzzling.
  if (written != stored) reason += ", which is " + std::to_string(written) + " with the objective in the light path";
  throw CLError(OutOfRange(number, value), kResultFailed, reason + ", outside " + RangeText(value.range));
}

CAxisModul::Values CAxisModul::CheckedValues() const {
  Values values{};
  // The upper limit last: only it may ask the stand (the objective's value).
  for (const std::size_t index : {kLower, kRampIndex, kSpeedIndex, kUpper}) values[index] = CheckedToWrite(index);
  const std::int32_t lower = values[kLower];
  const std::int32_t upper = values[kUpper];
  // The comparison uses the values to be sent, after the objective has been added. A pair in which
  // either side is "no limit" cannot cross.
  if (lower != kNoLimit && upper != kNoLimit && lower > upper) {
    std::string reason = "the saved state holds " + std::string(AxisTitle(GetModulNumber())) + "'s lower limit " +
                         std::to_string(lowerLimit) + " above its upper limit " + std::to_string(upperLimit);
    // The text shows the stored limits, so the changed upper limit is added where it explains the
    // crossing.
    if (upper != upperLimit) reason += " (" + std::to_string(upper) + " with the objective in the light path)";
    throw CLError("Lower limit above upper limit in archive!", kResultFailed, reason);
  }
  return values;
}

void CAxisModul::CheckStoredValues() const {
  // Lets a caller learn of bad data before anything is written: the checked values are dropped and
  // only a throw matters. For the focus drive this can still send a command, to ask for the
  // objective's value.
  if (valid_ && Writable()) CheckedValues();
}

void CAxisModul::SetAndWait(std::size_t index, std::int32_t target) const {
  const std::int32_t number = GetModulNumber();
  const AxisValue& value = ValuesOf(number)[index];
  // Sending the command does not prove that the value was taken, so the same value is read back
  // until the stand reports exactly the target.
  WriteValue(ValueName(index), Code(value.set), Parameter(target));
  std::int32_t reported = 0;
  for (int read = 0; read < kWaitReads; ++read) {
    reported = ReadUnitValue(index);
    if (reported == target) return;
    Mic().Pause(kWaitPauseMs);
  }
  // Reached when no read gave the target. The last reported number goes into the text, so the user
  // sees what the stand kept.
  throw CLError("Value not taken by the stand!", kResultFailed,
                std::string(AxisTitle(number)) + "'s " + value.name + " was set to " + std::to_string(target) + " (" +
                    UnitCode(number, value.set) + "), and the stand still reports " + std::to_string(reported) + " (" +
                    UnitCode(number, value.get) + ")");
}

void CAxisModul::WriteLimits(const Values& values, std::int32_t currentLower, std::int32_t currentUpper,
                             bool onlyWhatDiffers) const {
  // With onlyWhatDiffers false both limits are sent, even when the stand already holds them.
  const bool lower = !onlyWhatDiffers || currentLower != values[kLower];
  const bool upper = !onlyWhatDiffers || currentUpper != values[kUpper];
  // A lower limit that would lie above the stand's present upper one goes
  // after the new upper limit.
  const bool upperFirst = lower && upper && !LowerFitsBelow(values[kLower], currentUpper);
  for (const std::size_t index : upperFirst ? std::array{kUpper, kLower} : std::array{kLower, kUpper}) {
    if (index == kLower ? !lower : !upper) continue;
    if (!onlyWhatDiffers) ReadUnitValue(index);
    SetAndWait(index, values[index]);
  }
}

CModulZ::CModulZ(CQZMicrosope* mic) : CAxisModul(mic) {
  // A new object starts without limits, and an upper limit of -1 is passed on without asking the
  // nosepiece.
  lowerLimit = kNoLimit;
  upperLimit = kNoLimit;
}

std::int32_t CModulZ::ObjectiveValue() const {
  constexpr std::int32_t kSetting = 8;
  const std::string params = " a " + std::to_string(kSetting);
  const std::string line = CQZMicrosope::CommandText(qzcmd::nosepiece::kObjectiveSetting, params);
  // This call stands outside the try block, so a failure to send keeps its own message; only an
  // answer that does not parse gets the text about the nosepiece.
  const std::string answer = Named("the value of the objective in the light path", line, kNotRead,
                                   [&] { return SendCommand(qzcmd::nosepiece::kObjectiveSetting, params); });
  // The objective's type and position, the setting's number, its value.
  try {
    // The answer must hold four numbers. The first two are read without being kept, the third is
    // compared with the setting asked for, and the fourth is the result.
    const WholeAnswer whole(line, answer, 4, "four numbers");
    whole.Number(0);
    whole.Number(1);
    whole.Echo(2, kSetting);
    return whole.Number(3);
  } catch (const CLError&) {
    throw CLError("'GET_OBJPAR(76033)' out of range!", kResultFailed,
                  "the nosepiece gave no value of the objective in the light path (its answer to " + line + " is \"" +
                      plat::EscapedText(Trimmed(answer)) + "\", not four numbers)");
  }
}

std::int64_t CModulZ::ValueToWrite(std::int32_t CAxisModul::*field) const {
  // The marker must not take part in the sum: -1 plus an objective value of 400 would become the
  // real limit 399.
  if (field != &CAxisModul::upperLimit || upperLimit == kNoLimit) return this->*field;
  // The saved upper limit is independent of the objective, so the present objective's value is
  // added back. A stored 8750 with a value of 400 is sent as 9150. The sum is made in 64 bits, so
  // it cannot overflow before the range check.
  return std::int64_t{upperLimit} + ObjectiveValue();
}

std::int32_t CModulZ::ReadModuleData() {
  const std::int32_t result = CModulBase::ReadModuleData();
  valid_ = 0;
  if (result == 0) return 0;
  ReadCheckedValues();
  // Asked for even when there is no upper limit, so a nosepiece that gives no value makes the
  // whole read fail.
  const std::int32_t objective = ObjectiveValue();
  // Takes the objective out of the limit, the reverse of ValueToWrite: 9000 read with a value of
  // 250 is stored as 8750.
  if (upperLimit != kNoLimit) upperLimit = plat::SaturateToInt32(std::int64_t{upperLimit} - objective);
  // Reached only when nothing above threw, so a failed read leaves the module invalid and a later
  // write sends none of its values.
  valid_ = 1;
  return 1;
}

std::int32_t CModulZ::WriteModuleData() {
  if (CModulBase::WriteModuleData() == 0) return 0;
  // Without valid data there is nothing to restore, and this counts as success.
  if (!valid_) return 1;
  // No value the read would refuse, and no crossed pair, reaches the stand.
  const Values values = CheckedValues();
  const std::int32_t currentLower = ReadUnitValue(kLower);
  const std::int32_t currentUpper = ReadUnitValue(kUpper);
  // The focus drive is sent only what differs from its present state; the ramp and speed below
  // follow the same rule.
  WriteLimits(values, currentLower, currentUpper, true);
  if (ReadUnitValue(kRampIndex) != values[kRampIndex]) SetAndWait(kRampIndex, values[kRampIndex]);
  if (ReadUnitValue(kSpeedIndex) != values[kSpeedIndex]) SetAndWait(kSpeedIndex, values[kSpeedIndex]);
  return 1;
}

template <std::int32_t Number>
std::int32_t CStageAxisModul<Number>::ReadModuleData() {
  const std::int32_t result = CModulBase::ReadModuleData();
  // Cleared before reading, so an absent module or a throw does not leave older values marked as
  // valid.
  valid_ = 0;
  if (result == 0) return 0;
  // Unlike the focus drive, a stage axis stores its upper limit as read, with no objective value
  // taken out.
  ReadCheckedValues();
  valid_ = 1;
  return 1;
}

template <std::int32_t Number>
std::int32_t CStageAxisModul<Number>::WriteModuleData() {
  if (CModulBase::WriteModuleData() == 0) return 0;
  if (!valid_) return 1;
  // Checked before the stop is sent, so a saved state that is refused does not even halt the axis.
  const Values values = CheckedValues();
  // The axis is stopped before its limits, ramp and speed are changed.
  Named("the stop of " + std::string(AxisTitle(Number)), Code(kStop), "was not sent",
        [this] { SendCommand(Code(kStop)); });
  const std::int32_t currentLower = ReadUnitValue(kLower);
  std::int32_t currentUpper = ReadUnitValue(kUpper);
  // Compared as unsigned numbers, so -1 counts as the largest value. A lower limit of -1 with an
  // upper of 5000 is a crossed pair, while 0 with -1 is not.
  if (static_cast<std::uint32_t>(currentLower) > static_cast<std::uint32_t>(currentUpper)) {
    // Opens the range first, so that the new lower limit can be set. currentUpper follows the
    // write, because WriteLimits chooses its order from it.
    WriteValue(ValueName(kUpper), Code(kSetUpperLimit), Parameter(kMaxLimit));
    currentUpper = kMaxLimit;
  }
  // Both limits are sent whatever the stand holds, and so are the ramp and speed after them.
  WriteLimits(values, currentLower, currentUpper, false);
  for (const std::size_t index : {kRampIndex, kSpeedIndex}) {
    ReadUnitValue(index);
    SetAndWait(index, values[index]);
  }
  return 1;
}

// The member templates are defined in this source file, so the two axes used elsewhere must be
// instantiated here; another number would fail to link.
template class CStageAxisModul<72>;
template class CStageAxisModul<73>;

}  // namespace fenwold
