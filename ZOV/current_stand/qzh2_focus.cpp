// The focus drive: absolute and relative positions, offsets, continuous
// moves, limits, ramp and speed, and the focus step kept in the objective
// settings of the nosepiece.
#include "ZOV/current_stand/qzh2_focus.h"

#include <string>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/current_stand/component_reads.h"
#include "ZOV/current_stand/qzh2_server.h"
#include "ZOV/current_stand/qzh2_turret.h"
#include "ZOV/stand_link/commands/current_stand_commands.h"

namespace qzh2 {

namespace {

// Moves the focus drive and keeps the cached position, limits and step in line with what the
// program sets. Callers may use absolute positions or positions relative to the upper limit, so
// relative calls first read that limit and convert. Setters for position and limits mark their
// cache item and store the new value themselves, and the change poll then goes through those
// items. Calls that need several exchanges hold the link until they return. The step belongs to
// the objective settings, so writing it needs the turret type and the active lens first.
constexpr std::int32_t kAbsoluteMode = 2;
// The bound is inclusive and applies in both directions of travel.
constexpr std::int32_t kMaxSpeed = 16777216;  // 2 to the power 24
constexpr std::size_t kFocusStateEntries = 5;

// Decides how Qzh2ZdrGetChanges treats the upper limit and the step: these three stand types are
// polled for them, others only report the mark.
bool HasFocusLimits(std::int32_t standType) { return standType == kKev2 || standType == kRevar2 || standType == kHu2; }

// QZPGYV counts relative positions downwards from the zero position.
std::int32_t Relative(std::int32_t absolute, std::int32_t zero, std::int32_t standType) {
  // With the zero position at 1000, an absolute 900 is 100 on kPgyv and -100 on the other types.
  return standType == kPgyv ? zero - absolute : absolute - zero;
}

// The inverse of Relative, and both must change together. With zero at 1000, a relative 100 is 900
// on kPgyv and 1100 elsewhere.
std::int32_t Absolute(std::int32_t relative, std::int32_t zero, std::int32_t standType) {
  return standType == kPgyv ? zero - relative : zero + relative;
}

// The mark alone: 2 (cleared) when set, else 0.
std::int32_t MarkOnly(CachedItem& item) {
  if (!item.setByProgram) return 0;
  // Clearing the mark makes each set show up once; the next call returns 0 unless there was
  // another set.
  item.setByProgram = false;
  return 2;
}

// A value set by one command and read by another: the value, -1 on failure.
std::int32_t SetValue(std::string_view code, std::int32_t value, const qzlink::Caller& caller) {
  // Returns the value that was passed in; it is not read back from the stand.
  return TellNumber(code, value, caller) ? value : -1;
}

std::int32_t GetValue(std::string_view code, const qzlink::Caller& caller) {
  return AskNumber(code, nullptr, caller).value_or(-1);
}

}  // namespace

}  // namespace qzh2

using qzh2::Server;

std::int32_t Qzh2ZdrSetPos(std::int32_t position, std::int32_t mode, std::int32_t typeId, std::uint32_t* err,
                           ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  qzh2::ServerState& server = Server();
  // Lives to the end of the call, so it spans the limit read, the move and the cache update.
  const auto hold = server.link.Hold();
  qzh2::CachedItem& cached = server.cache.focusPosition;
  // Marked before anything is sent, so the mark stays even when a later step fails.
  cached.setByProgram = true;
  if (mode == qzh2::kAbsoluteMode) {
    const bool sent = qzh2::TellNumber(qzcmd::focus::kMoveTo, position, caller);
    // Stores the target, not the place the drive has reached when the call returns.
    cached.value = position;
    return qzh2::SendResult(sent);
  }
  // Only relative calls get here; an absolute 0 was already sent above as an ordinary move.
  if (position == 0) {
    // To the zero position: the stand moves there itself.
    if (!qzh2::Tell(qzcmd::focus::kMoveToZero, nullptr, caller)) return 0;
    // The stand picked the target itself, so the limit is read afterwards to learn which value to
    // cache. If that read gives nothing, the old value stays.
    const std::optional<std::int32_t> zero = qzh2::ReadFocusUpperLimit(caller);
    if (zero) cached.value = *zero;
    return caller.Failed() ? 0 : 1;
  }
  const std::optional<std::int32_t> zero = qzh2::ReadFocusUpperLimit(caller);
  // Without the zero position no target can be worked out, so no move is sent.
  if (!zero) return -1;
  // With zero at 5000, position 200 becomes 4800 on kPgyv and 5200 on other types.
  const std::int32_t target = qzh2::Absolute(position, *zero, server.standType);
  const bool sent = qzh2::TellNumber(qzcmd::focus::kMoveTo, target, caller);
  cached.value = target;
  return qzh2::SendResult(sent);
}

std::int32_t Qzh2ZdrSetOffs(std::int32_t offset, std::int32_t, std::int32_t typeId, std::uint32_t* err,
                            ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  // A zero offset counts as done: nothing is sent and the position is not marked.
  if (offset == 0) return 1;
  qzh2::ServerState& server = Server();
  const auto hold = server.link.Hold();
  server.cache.focusPosition.setByProgram = true;
  const bool sent = qzh2::TellNumber(qzcmd::focus::kMoveBy, offset, caller);
  // The new position is worked out from the cache without asking the stand: 1000 with an offset of
  // -50 becomes 950.
  server.cache.focusPosition.value += offset;
  return qzh2::SendResult(sent);
}

std::int32_t Qzh2ZdrGetPos(std::int32_t mode, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  const auto hold = Server().link.Hold();
  const std::optional<std::int32_t> absolute = qzh2::ReadFocusPosition(caller);
  if (!absolute) return -1;
  // Absolute callers are answered here and save the second read.
  if (mode == qzh2::kAbsoluteMode) return *absolute;
  const std::optional<std::int32_t> zero = qzh2::ReadFocusUpperLimit(caller);
  if (!zero) return -1;
  return qzh2::Relative(*absolute, *zero, Server().standType);
}

std::int32_t Qzh2ZdrGetChanges(std::int32_t* position, std::int32_t* upper, std::int32_t* lower,
                               std::int32_t* step, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  qzh2::ServerState& server = Server();
  // A change poll looks at the stand.
  const auto fresh = server.link.AskTheStand();
  std::int32_t spare[4] = {};
  std::int32_t* flags[4] = {position ? position : &spare[0], upper ? upper : &spare[1], lower ? lower : &spare[2],
                            step ? step : &spare[3]};
  // All flags are cleared before the first poll, because an early return would otherwise leave the
  // later ones with the caller's old contents.
  for (std::int32_t* flag : flags) *flag = 0;
  qzh2::ChangeCache& cache = server.cache;
  // Adapts the plain reader functions to PollChange, which takes a callable without arguments, by
  // binding the caller.
  const auto poll = [&caller](qzh2::CachedItem& item, std::optional<std::int32_t> (*read)(const qzlink::Caller&),
                              std::int32_t* flag) { return qzh2::PollChange(item, [&] { return read(caller); }, flag); };
  if (!poll(cache.focusPosition, qzh2::ReadFocusPosition, flags[0])) return 0;
  if (qzh2::HasFocusLimits(server.standType)) {
    // Stops at the first failure; flags filled before it keep their values although the result is
    // 0.
    if (!poll(cache.focusUpperLimit, qzh2::ReadFocusUpperLimit, flags[1]) ||
        !poll(cache.focusLowerLimit, qzh2::ReadFocusLowerLimit, flags[2]) ||
        !poll(cache.focusStep, qzh2::ReadFocusStep, flags[3])) {
      return 0;
    }
    return 1;
  }
  *flags[1] = qzh2::MarkOnly(cache.focusUpperLimit);
  // The lower limit is polled on every stand type, in contrast to the upper limit and the step
  // around it.
  if (!poll(cache.focusLowerLimit, qzh2::ReadFocusLowerLimit, flags[2])) return 0;
  *flags[3] = qzh2::MarkOnly(cache.focusStep);
  return 1;
}

std::int32_t Qzh2ZdrGetError(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::NotImplemented(qzlink::Caller(typeId, err, rec), 0);
}

std::int32_t Qzh2ZdrMove(std::int32_t speed, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  if (speed < -qzh2::kMaxSpeed || speed > qzh2::kMaxSpeed) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    return -1;
  }
  qzh2::TellNumber(qzcmd::focus::kMoveAtSpeed, speed, caller);
  // Echoes the requested speed; whether the command went through is not part of this value.
  return speed;
}

std::int32_t Qzh2ZdrStopMove(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::SendResult(qzh2::Tell(qzcmd::focus::kStop, nullptr, qzlink::Caller(typeId, err, rec)));
}

std::int32_t Qzh2ZdrIsMoving(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  std::string state;
  if (!qzh2::Ask(qzcmd::focus::kState, nullptr, &state, caller)) return -1;
  // A blank reply ends here with -1, before OrBadData gets to see it.
  if (state.find_first_not_of(' ') == std::string::npos) return -1;
  const std::optional<std::vector<std::int32_t>> word = qzlink::OrBadData(
      qzh2::ParseStateWord(state, qzh2::kFocusStateEntries), state, caller);
  if (!word) return -1;
  // Only the first of the five entries decides: 1 means moving, any other value gives 0.
  return word->front() == 1 ? 1 : 0;
}

// A constant answer; the stand is not asked.
std::int32_t Qzh2ZdrGetModes(std::int32_t, std::uint32_t*, ErrorRecord*) { return 2; }

std::int32_t Qzh2ZdrSetLowerThreshold(std::int32_t limit, std::int32_t typeId, std::uint32_t* err,
                                      ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  qzh2::CachedItem& cached = Server().cache.focusLowerLimit;
  // Mark and value are stored before the command goes out, so they stay even if it fails.
  cached.setByProgram = true;
  cached.value = limit;
  return qzh2::TellNumber(qzcmd::focus::kSetLowerLimit, limit, caller) ? 1 : 0;
}

std::int32_t Qzh2ZdrSetUpperThreshold(std::int32_t limit, std::int32_t typeId, std::uint32_t* err,
                                      ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  qzh2::CachedItem& cached = Server().cache.focusUpperLimit;
  cached.setByProgram = true;
  // This limit is also the zero of relative positions, so changing it shifts them. A drive at 900
  // reads -100 with the limit at 1000 and -200 with it at 1100, or 100 and 200 on kPgyv.
  cached.value = limit;
  return qzh2::TellNumber(qzcmd::focus::kSetUpperLimit, limit, caller) ? 1 : 0;
}

std::int32_t Qzh2ZdrGetLowerThreshold(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::ReadFocusLowerLimit(qzlink::Caller(typeId, err, rec)).value_or(-1);
}

std::int32_t Qzh2ZdrGetUpperThreshold(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::ReadFocusUpperLimit(qzlink::Caller(typeId, err, rec)).value_or(-1);
}

// Writes the Step setting of the objective in use as 1, whatever step is
// passed: callers rely on it.
std::int32_t Qzh2ZdrSetStepWidth(std::int32_t, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  qzh2::ServerState& server = Server();
  const auto hold = server.link.Hold();
  // The settings are addressed by turret type and lens position, so both must be known before
  // anything is written.
  const std::optional<std::int32_t> turret = qzh2::ReadTurretType(caller);
  if (!turret) return 0;
  const std::optional<std::int32_t> position = qzh2::ReadActiveLens(caller);
  if (!position) return 0;
  // Passed for each setting that this call does not supply.
  constexpr std::int32_t kLeave = -1;
  if (Qzh2TurSetSettings(*turret, *position, kLeave, kLeave, kLeave, 0, 1, kLeave, kLeave, kLeave, kLeave, typeId,
                         caller.flag(), rec) != 1) {
    return 0;
  }
  // Marked only after the write succeeded; the cached value itself is not touched.
  server.cache.focusStep.setByProgram = true;
  return 1;
}

std::int32_t Qzh2ZdrGetStepWidth(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  const auto hold = Server().link.Hold();
  return qzh2::ReadFocusStep(caller).value_or(-1);
}

// On success the result is the ramp passed in, not 1 as with the threshold setters.
std::int32_t Qzh2ZdrSetRamp(std::int32_t ramp, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::SetValue(qzcmd::focus::kSetRamp, ramp, qzlink::Caller(typeId, err, rec));
}

std::int32_t Qzh2ZdrGetRamp(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::GetValue(qzcmd::focus::kRamp, qzlink::Caller(typeId, err, rec));
}

std::int32_t Qzh2ZdrSetMaxSpeed(std::int32_t speed, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::SetValue(qzcmd::focus::kSetSpeed, speed, qzlink::Caller(typeId, err, rec));
}

std::int32_t Qzh2ZdrGetMaxSpeed(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::GetValue(qzcmd::focus::kSpeed, qzlink::Caller(typeId, err, rec));
}
