// The XY stage controller's commands.
#include "ZOV/unit_families/stage_controller/stage_controller.h"

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/older_server_scaffold/older_stand.h"
#include "ZOV/stand_link/commands/stage_controller_commands.h"
#include "ZOV/unit_families/stage_controller/stage_controller_codec.h"
#include "platform/qzdefs.h"
#include "platform/text.h"

namespace qzstage {

namespace {

namespace command = qzcmd::stage_controller;

// Turns calls on the XY stage into commands on the shared link and turns the answers back into
// numbers. Arguments are checked first, then Sent or Answered passes the command on, and answers
// are parsed before a value is used. Absolute positions pass through the calibration, to stage
// coordinates on the way out and to caller coordinates on the way back; offsets do not. Methods
// that send several commands hold the link so that nothing comes between them. Failure is 0 in
// some methods and kFailed in others, so the result has to be read method by method.
constexpr std::int32_t kFailed = -1;
constexpr std::int32_t kMinSpeed = 5;
constexpr std::int32_t kMaxSpeed = 30000;
// Marks an axis to be left alone. It lies just below kMinThreshold, so it cannot be mistaken for
// -1, which is a threshold that is sent.
constexpr std::int32_t kUnchangedThreshold = -2;
constexpr std::int32_t kMinThreshold = -1;
constexpr std::int32_t kMaxThreshold = 2000000;
constexpr std::int32_t kMaxRange = 9999999;
constexpr std::int32_t kLastAckMode = 2;

bool InRange(std::int32_t value, std::int32_t min, std::int32_t max) { return value >= min && value <= max; }
bool IsSwitch(std::int32_t which) { return which == 1 || which == 2; }
bool IsMode(std::int32_t mode) { return mode == 0 || mode == 1; }

void Put(std::int32_t* out, std::int32_t value) {
  if (out != nullptr) *out = value;
}

std::int32_t Refuse(const Caller& caller) {
  caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
  return 0;
}

}  // namespace

// Passes no place for an answer, so the link handles the command as one without data. A negative
// result from the link is the failure; the link is given the Caller to report it.
bool StageController::Sent(const char* code, const std::string& params, const Caller& caller) {
  return link_.Send(code, params.c_str(), nullptr, caller) >= 0;
}

bool StageController::Answered(const char* code, const std::string& params, std::string* data,
                               const Caller& caller) {
  return link_.Send(code, params.c_str(), data, caller) >= 0;
}

// Returns the parser's own optional type, so a failed exchange and an answer the parser rejects
// both arrive as nullopt. The parser must therefore return an optional.
template <typename Parse>
auto StageController::AnsweredWhole(const char* code, Parse parse, const Caller& caller)
    -> decltype(parse(std::string_view())) {
  std::string data;
  if (!Answered(code, {}, &data, caller)) return std::nullopt;
  return qzlink::OrBadData(parse(data), data, caller);
}

std::optional<std::int32_t> StageController::PositionAnswer(const char* code, const std::string& params,
                                                            const Caller& caller) {
  std::string data;
  if (!Answered(code, params, &data, caller)) return std::nullopt;
  // This check has to come before the number is read: an uninitialised stage then gets its own
  // error instead of being handled as a bad number.
  if (NotInitialised(data)) {
    caller.Fail(qz::kClassStand, qz::kErrStageNotInitialized);
    return std::nullopt;
  }
  return qzlink::NumberOrEmpty(data, 0, caller);
}

// Both axes are needed because the calibration maps them as one point. If either is missing the
// result is the pair (-1, -1), which does not pass through the calibration.
std::int64_t StageController::MappedPair(std::optional<std::int32_t> x, std::optional<std::int32_t> y) const {
  if (!x || !y) return qz::MakeValuePair(kFailed, kFailed);
  const qzcal::StagePoint caller = calibration_.ToCaller({*x, *y});
  return qz::MakeValuePair(caller.x, caller.y);
}

// Drops only what is remembered on this side; nothing is sent to the controller.
void StageController::Forget() {
  calibration_.Reset();
  speedMode_ = 0;
}

// Any answer to the status query counts as success, as its text is not examined. The calibration
// is gone even when the query fails.
std::int32_t StageController::Attach(const Caller& caller) {
  calibration_.Reset();
  std::string status;
  return Answered(command::kStatus, {}, &status, caller) ? 1 : 0;
}

// ---- positions and motion

std::int32_t StageController::SetPosition(std::int32_t x, std::int32_t y, const Caller& caller) {
  // The reverse of the mapping in MappedPair, so a position read back is in the same coordinates
  // as the one set here.
  const qzcal::StagePoint target = calibration_.ToStage({x, y});
  return Sent(command::kMoveTo, PairParameter(target.x, target.y), caller) ? 1 : 0;
}

// Picks the command by which offsets are nonzero: (5, 0) sends the X command with 5, and (0, 0)
// still sends the Y command with 0. The offsets are not calibrated.
std::int32_t StageController::SetPositionOffsets(std::int32_t dx, std::int32_t dy, const Caller& caller) {
  if (dx != 0 && dy != 0) return Sent(command::kMoveBy, PairParameter(dx, dy), caller) ? 1 : 0;
  if (dx != 0) return Sent(command::kMoveXBy, std::to_string(dx), caller) ? 1 : 0;
  return Sent(command::kMoveYBy, std::to_string(dy), caller) ? 1 : 0;
}

std::int64_t StageController::Position(const Caller& caller) {
  // Held over both queries so that no other command gets between the X and Y readings.
  auto hold = link_.Hold();
  const std::optional<std::int32_t> x = PositionAnswer(command::kPositionX, {}, caller);
  // After a failed X the Y query is skipped; passing the empty x twice yields the failure pair.
  if (!x) return MappedPair(x, x);
  return MappedPair(x, PositionAnswer(command::kPositionY, {}, caller));
}

std::int64_t StageController::SwitchPosition(std::int32_t which, const Caller& caller) {
  // MappedPair without values gives the same (-1, -1) as a failed query, but here nothing has been
  // sent.
  if (!IsSwitch(which)) {
    Refuse(caller);
    return MappedPair(std::nullopt, std::nullopt);
  }
  auto hold = link_.Hold();
  const std::string params = std::to_string(which);
  const std::optional<std::int32_t> x = PositionAnswer(command::kSwitchPositionX, params, caller);
  if (!x) return MappedPair(x, x);
  return MappedPair(x, PositionAnswer(command::kSwitchPositionY, params, caller));
}

std::int32_t StageController::Break(const Caller& caller) { return Sent(command::kStop, {}, caller) ? 1 : 0; }

// Kind 1 sends the first command, kind 2 the second, and kind 3 both in that order, stopping if
// the first fails.
std::int32_t StageController::Init(std::int32_t kind, const Caller& caller) {
  if (!InRange(kind, 1, 3)) return Refuse(caller);
  // Reset before anything is sent, so the old calibration is lost even when the initialisation
  // then fails. It has to be set again afterwards.
  calibration_.Reset();
  auto hold = link_.Hold();
  if (kind != 2 && !Sent(command::kInitialiseKind1, {}, caller)) return 0;
  if (kind != 1 && !Sent(command::kInitialiseKind2, {}, caller)) return 0;
  return 1;
}

// ---- state

std::int32_t StageController::Changes(std::int32_t* x, std::int32_t* y, std::int32_t* state,
                                      const Caller& caller) {
  // Cleared first, so that a failed poll does not leave values from an earlier call in the
  // outputs.
  Put(x, 0);
  Put(y, 0);
  Put(state, 0);
  auto hold = link_.Hold();
  const std::optional<std::string> changes = AnsweredWhole(command::kChanges, ParseChanges, caller);
  if (!changes) return 0;
  const std::int32_t xChanged = AxisChange(*changes, 0);
  const std::int32_t yChanged = AxisChange(*changes, 1);
  Put(x, xChanged);
  Put(y, yChanged);
  std::string data;
  // The positions are queried only for axes that changed, and their text is not used here; only a
  // failed query matters. The change values are already in x and y by then, even if the result is
  // 0.
  if (xChanged != 0 && !Answered(command::kPositionX, {}, &data, caller)) return 0;
  if (yChanged != 0 && !Answered(command::kPositionY, {}, &data, caller)) return 0;
  const std::optional<std::string> status = AnsweredWhole(command::kStatus, ParseStatus, caller);
  if (!status) return 0;
  const std::int32_t speedMode = SpeedModeChanged(*status);
  // Reports a difference from the remembered mode, then remembers the new one, so each change is
  // told once. With 0 remembered and 1 in the status, this poll sets state to 1 and the next
  // leaves it 0.
  if (speedMode != speedMode_) Put(state, 1);
  speedMode_ = speedMode;
  return 1;
}

// Gives 1 when the status cannot be read, 0 when it shows no error, and otherwise the error
// number, which is also reported to the caller.
std::int32_t StageController::EndSwitchError(const Caller& caller) {
  const std::optional<std::string> status = AnsweredWhole(command::kStatus, ParseStatus, caller);
  if (!status) return 1;
  // The namespace is needed: inside the class the plain name finds this method, not the codec
  // function.
  const std::int32_t error = qzstage::EndSwitchError(*status);
  if (error != 0) caller.Fail(qz::kClassStand, error);
  return error;
}

std::int32_t StageController::SwitchState(std::int32_t which, const Caller& caller) {
  if (!IsSwitch(which)) {
    Refuse(caller);
    return kFailed;
  }
  // Reads the switches from the same changes answer that Changes polls, not from the status.
  const std::optional<std::string> changes = AnsweredWhole(command::kChanges, ParseChanges, caller);
  if (!changes) return kFailed;
  return SwitchSet(*changes, which) ? 1 : 0;
}

// ---- settings

std::int32_t StageController::SetSpeed(std::int32_t x, std::int32_t y, const Caller& caller) {
  // 0 leaves an axis as it is, so (0, 500) sends only the Y speed. Both values are checked before
  // the first is sent, so a bad y does not leave x already changed.
  const auto valid = [](std::int32_t speed) { return speed == 0 || InRange(speed, kMinSpeed, kMaxSpeed); };
  if (!valid(x) || !valid(y)) return 0;
  auto hold = link_.Hold();
  if (x != 0 && !Sent(command::kSetSpeedX, std::to_string(x), caller)) return 0;
  if (y != 0 && !Sent(command::kSetSpeedY, std::to_string(y), caller)) return 0;
  return 1;
}

std::int32_t StageController::SetThresholds(const AxisCommands& commands, std::int32_t x, std::int32_t y,
                                            const Caller& caller) {
  const auto valid = [](std::int32_t limit) {
    return limit == kUnchangedThreshold || InRange(limit, kMinThreshold, kMaxThreshold);
  };
  if (!valid(x) || !valid(y)) return 0;
  auto hold = link_.Hold();
  if (x != kUnchangedThreshold && !Sent(commands.x, std::to_string(x), caller)) return 0;
  // With y unchanged the result is -2, not 1, also after x was sent: (100, -2) sends x and returns
  // -2.
  if (y == kUnchangedThreshold) return kUnchangedThreshold;
  return Sent(commands.y, std::to_string(y), caller) ? 1 : 0;
}

// X is read and stored before Y is queried, so when Y fails the result is 0 but x may already hold
// its new value. A null output is skipped, though its query is still sent.
std::int32_t StageController::GetAxisValues(const AxisCommands& queries, std::int32_t* x, std::int32_t* y,
                                            const Caller& caller) {
  auto hold = link_.Hold();
  std::string data;
  for (const auto& [query, out] : {std::pair{queries.x, x}, std::pair{queries.y, y}}) {
    if (!Answered(query, {}, &data, caller)) return 0;
    const std::optional<std::int32_t> value = qzlink::NumberOrEmpty(data, 0, caller);
    if (!value) return 0;
    Put(out, *value);
  }
  return 1;
}

// Success returns the mode itself, so 0 is a success here and only -1 is a failure.
std::int32_t StageController::SetControlMode(std::int32_t mode, const Caller& caller) {
  if (!IsMode(mode)) return kFailed;
  return Sent(command::kSetControlMode, std::to_string(mode), caller) ? mode : kFailed;
}

// Leaves speedMode_ alone, so the next change poll reports the new mode as a change if the status
// shows it differing from the remembered one.
std::int32_t StageController::SetSpeedMode(std::int32_t mode, const Caller& caller) {
  if (!IsMode(mode)) return kFailed;
  return Sent(command::kSetSpeedMode, std::to_string(mode), caller) ? mode : kFailed;
}

std::int32_t StageController::GetSpeedMode(const Caller& caller) {
  speedMode_ = 1;  // the next change poll tells whether the controller agrees
  const std::optional<std::string> status = AnsweredWhole(command::kStatus, ParseStatus, caller);
  if (!status) return kFailed;
  return SpeedModeSet(*status);
}

std::int32_t StageController::SetAckMode(std::int32_t mode, const Caller& caller) {
  if (!InRange(mode, 0, kLastAckMode)) return kFailed;
  auto hold = link_.Hold();
  const std::int32_t previous = link_.AckMode();
  // The link is switched before the command goes out, so the command itself already runs in the
  // new mode. On failure the previous mode is put back to keep the link in step with the
  // controller.
  link_.SetAckMode(mode);
  // Modes 1 and 2 both send 1; the difference between them exists only in the link.
  if (!Sent(command::kSetAcknowledge, mode == 0 ? "0" : "1", caller)) {
    link_.SetAckMode(previous);
    return kFailed;
  }
  return mode;
}

// Concerns only the link: no command is sent and the value is returned as given.
std::int32_t StageController::SetTimeout(std::int32_t milliseconds) {
  link_.SetTimeout(milliseconds);
  return milliseconds;
}

std::int32_t StageController::SetDynamics(std::int32_t first, std::int32_t second, const std::int32_t* values,
                                          std::int32_t count, const Caller& caller) {
  if (values == nullptr || count != static_cast<std::int32_t>(kDynamicsValues)) return Refuse(caller);
  const std::span<const std::int32_t> table(values, kDynamicsValues);
  // The whole table is checked before sending, as one command carries all the values.
  for (std::int32_t value : table) {
    if (!InRange(value, 0, kMaxDynamicsValue)) return Refuse(caller);
  }
  return Sent(command::kSetDynamics, DynamicsParameter(first, second, table), caller) ? 1 : 0;
}

std::int32_t StageController::GetDynamics(std::int32_t first, std::int32_t second, std::int32_t* values,
                                          std::int32_t count, const Caller& caller) {
  if (values == nullptr || count != static_cast<std::int32_t>(kDynamicsValues)) return Refuse(caller);
  auto hold = link_.Hold();
  std::string data;
  // One query per value, written as it arrives: if the third fails, the first two entries are
  // already replaced and the result is 0.
  for (std::size_t i = 0; i < kDynamicsValues; ++i) {
    if (!Answered(command::kDynamicsValue, DynamicsQueryParameter(first, second, i), &data, caller)) return 0;
    const std::optional<std::int32_t> value = qzlink::NumberOrEmpty(data, 0, caller);
    if (!value) return 0;
    values[i] = *value;
  }
  return 1;
}

std::int32_t StageController::SetRamp(std::int32_t ramp, const Caller& caller) {
  return Sent(command::kSetRamp, std::to_string(ramp), caller) ? ramp : kFailed;
}

std::int32_t StageController::SetRange(std::int32_t x, std::int32_t y, const Caller& caller) {
  // Both limits are checked before the first command, so a refused y does not leave a new x range
  // behind. A failed Y command still does.
  if (!InRange(x, 0, kMaxRange) || !InRange(y, 0, kMaxRange)) return Refuse(caller);
  auto hold = link_.Hold();
  if (!Sent(command::kSetRangeX, std::to_string(x), caller)) return 0;
  return Sent(command::kSetRangeY, std::to_string(y), caller) ? 1 : 0;
}

std::int32_t StageController::GetRange(std::int32_t* x, std::int32_t* y, const Caller& caller) {
  auto hold = link_.Hold();
  std::string rangeX;
  std::string rangeY;
  std::optional<std::int32_t> xValue;
  std::optional<std::int32_t> yValue;
  // Y is queried only after X was answered, and its number is read only if that of X was good, so
  // one bad answer is reported once.
  if (Answered(command::kRangeX, {}, &rangeX, caller) && Answered(command::kRangeY, {}, &rangeY, caller)) {
    xValue = qzlink::NumberOrEmpty(rangeX, 0, caller);
    if (xValue) yValue = qzlink::NumberOrEmpty(rangeY, 0, caller);
  }
  // The outputs are filled as a pair: unless both numbers were read, both become -1. This differs
  // from GetAxisValues, which can store x alone.
  const bool read = xValue && yValue;
  Put(x, read ? *xValue : kFailed);
  Put(y, read ? *yValue : kFailed);
  return read ? 1 : 0;
}

std::int32_t StageController::SetFactor(std::int32_t x, std::int32_t y, const Caller& caller) {
  // x may be 1 or 2 and y 1, 2 or 4, so (2, 4) is sent and (4, 2) is refused.
  if ((x != 1 && x != 2) || (y != 1 && y != 2 && y != 4)) return Refuse(caller);
  return Sent(command::kSetFactors, PairParameter(x, y), caller) ? 1 : 0;
}

std::int32_t StageController::GetFactor(std::int32_t* x, std::int32_t* y, const Caller& caller) {
  const std::optional<Factors> factors = AnsweredWhole(command::kFactors, ParseFactors, caller);
  if (!factors) return 0;
  Put(x, factors->x);
  Put(y, factors->y);
  return 1;
}

std::int32_t StageController::Version(char* buffer, std::int32_t size, const Caller& caller) {
  if (buffer == nullptr || size < 1) return Refuse(caller);
  std::string data;
  if (!Answered(command::kVersion, {}, &data, caller) || !qzlink::PrintableOrBadData(data, caller)) return 0;
  // One byte is kept for the terminating null, so a size of 10 takes 9 characters. The check that
  // size is at least 1 keeps the subtraction from wrapping. A longer version is not cut: the
  // buffer becomes an empty string and the call fails.
  if (data.size() > static_cast<std::size_t>(size) - 1) {
    buffer[0] = '\0';
    caller.Fail(qz::kClassConfig, qz::kErrBufferTooSmall);
    return 0;
  }
  plat::CopyText(buffer, size, data);
  return 1;
}

// A failed exchange and an unreadable number both come back as -1; the Caller is handed on in both
// cases to carry the cause.
std::int32_t StageController::Query(const char* code, const Caller& caller) {
  std::string data;
  if (!Answered(code, {}, &data, caller)) return kFailed;
  return qzlink::NumberOrEmpty(data, 0, caller).value_or(kFailed);
}

// Sends nothing; the fit changes how positions are converted from now on, until Attach, Init or
// Forget resets it.
std::int32_t StageController::SetCalibration(std::int32_t count, const double* controllerX,
                                             const double* controllerY, const double* callerX,
                                             const double* callerY) {
  return calibration_.Fit(count, controllerX, controllerY, callerX, callerY);
}

}  // namespace qzstage
