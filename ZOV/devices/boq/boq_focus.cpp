// Boq's focus drive (unit 70): moves, position, thresholds, the queued
// error reply, and what the unit does not have.
#include <cstdlib>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/devices/boq/boq.h"
#include "ZOV/devices/boq/boq_server.h"
#include "ZOV/stand_link/stand_link.h"
#include "platform/sync.h"

using boq::Caller;
using boq::Reporting;

namespace {

constexpr std::int32_t kOnlyMode = 1;
// Stands for a lower threshold that is not stored; GetBOQZDriveLowerThreshold turns it into an
// error, so it does not reach the caller as a position.
constexpr std::int32_t kThresholdNotSet = -793744;
constexpr std::uint32_t kMovingPollMs = 500;
constexpr std::int32_t kMovingState = 33;  // the focus state while it moves

using namespace qzcmd::stereo::focus;

// For the speed and move lines of the positioning calls: once one cannot be written the port is
// closed, and later commands report a closed port until OpenBOQ opens it again.
constexpr Reporting kMoveRules{.closeAfterWriteFault = true};
constexpr Reporting kPortSettingsRules{.closed = boq::ClosedPort::kPortSettings,
                                       .write = boq::WriteFault::kPortSettings};
constexpr Reporting kStopRules{.write = boq::WriteFault::kPortSettings};

// True means that the line was written, not that the unit accepted the command. The answer is not
// read here, so a refusal such as "70 250 4" is left for GetBOQZDriveError to pick up.
bool Send(std::int32_t command, std::initializer_list<std::int64_t> parameters, const Caller& caller,
          const Reporting& rules = {}) {
  return boq::SendCommand(boq::kFocusUnit, command, parameters, caller, rules);
}

bool RefuseMode(std::int32_t mode, const Caller& caller) {
  if (mode == kOnlyMode) return false;
  caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
  return true;
}

}  // namespace

std::int32_t SetBOQZDrivePos(std::int32_t position, std::int32_t mode, std::int32_t typeId, std::uint32_t* err,
                             ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  if (RefuseMode(mode, caller)) return 0;
  // The speed goes first because MoveBOQZDrive may have left another one in the unit, and && holds
  // the move back when the speed could not be written. The 1 says that both lines went out, not
  // that the position is reached.
  return Send(kSpeed, {boq::kFocusSpeed}, caller, kMoveRules) && Send(kMoveTo, {position}, caller, kMoveRules) ? 1 : 0;
}

std::int32_t SetBOQZDriveOffs(std::int32_t offset, std::int32_t, std::int32_t typeId, std::uint32_t* err,
                              ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  return Send(kSpeed, {boq::kFocusSpeed}, caller, kMoveRules) && Send(kMoveBy, {offset}, caller, kMoveRules) ? 1 : 0;
}

std::int32_t GetBOQZDrivePos(std::int32_t mode, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  if (RefuseMode(mode, caller)) return 0;
  const std::optional<std::string> data = boq::Query(boq::kFocusUnit, kPosition, {}, caller);
  return data ? qzlink::RequiredNumber(*data, caller).value_or(0) : 0;
}

std::int32_t GetBOQZDriveError(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  if (!boq::Serial().IsOpen()) return 0;
  std::string received;
  boq::Serial().Receive(&received, boq::kReplySize);
  const boq::ReplyResult result = boq::ParseReply(received).result;
  // Ordinary replies and an empty read end here with 0, and what was read is not handed on to a
  // later query. "70 250 4" gives 803; 1, 2 or 3 in place of the 4 gives 17.
  if (result != boq::kReplyParameterError && result != boq::kReplyDeviceError) return 0;
  boq::ReportReply(result, boq::kFocusUnit, Caller(typeId, err, rec));
  return result == boq::kReplyParameterError ? qz::kErrBadParameter : qz::kErrStandFunction;
}

std::int32_t GetBOQZDriveChanges(std::int32_t* position, std::int32_t* upper, std::int32_t* lower,
                                 std::int32_t* step, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  for (std::int32_t* flag : {position, upper, lower, step}) {
    if (flag != nullptr) *flag = 0;
  }
  return boq::NotImplemented(Caller(typeId, err, rec), 0);
}

std::int32_t MoveBOQZDrive(std::int32_t speed, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  if (speed == 0) return 0;
  const Caller caller(typeId, err, rec);
  // Widened before the sign is dropped: -2147483648 has no positive counterpart in 32 bits, but
  // becomes 2147483648 here. A speed of -500 sends 500, then kMoveDown, and returns -500.
  const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(speed));
  if (!Send(kSpeed, {magnitude}, caller, kPortSettingsRules)) return 0;
  return Send(speed > 0 ? kMoveUp : kMoveDown, {}, caller, kPortSettingsRules) ? speed : 0;
}

std::int32_t StopBOQZDriveMove(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Send(kStop, {}, Caller(typeId, err, rec), kStopRules) ? 1 : 0;
}

std::int32_t GetBOQZDriveModes(std::int32_t, std::uint32_t*, ErrorRecord*) { return kOnlyMode; }

std::int32_t IsBOQZDriveMoving(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // The pause comes before the question, so a caller may loop on this method without a pause of
  // its own.
  plat::Sleep(kMovingPollMs);
  const Caller caller(typeId, err, rec);
  // A failed query, or data that is no number, also ends in 0, so 0 means standing only while no
  // error is set.
  const std::optional<std::string> data = boq::Query(boq::kFocusUnit, kState, {}, caller);
  // The state is a number: "33" while the focus moves.
  return data && qzlink::RequiredNumber(*data, caller) == kMovingState ? 1 : 0;
}

std::int32_t SetBOQZDriveUpperThreshold(std::int32_t position, std::int32_t typeId, std::uint32_t* err,
                                        ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  if (!Send(kMoveTo, {position}, caller)) return 0;
  // kStoreUpperThreshold carries no position, so the move must be over before it is sent;
  // otherwise the unit would store a point on the way. The empty body does not spin, as
  // IsBOQZDriveMoving sleeps.
  while (IsBOQZDriveMoving(typeId, err, rec) == 1) {
  }
  return Send(kStoreUpperThreshold, {}, caller) ? 1 : 0;
}

std::int32_t SetBOQZDriveLowerThreshold(std::int32_t position, std::int32_t typeId, std::uint32_t* err,
                                        ErrorRecord* rec) {
  // Unlike the upper threshold, the position travels in the command itself, so there is no move to
  // wait for.
  return Send(kSetLowerThreshold, {position}, Caller(typeId, err, rec)) ? 1 : 0;
}

std::int32_t GetBOQZDriveLowerThreshold(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  const std::optional<std::string> data = boq::Query(boq::kFocusUnit, kLowerThreshold, {}, caller);
  if (!data) return 0;
  const std::optional<std::int32_t> threshold = qzlink::RequiredNumber(*data, caller);
  if (!threshold) return 0;
  if (*threshold == kThresholdNotSet) {
    caller.Fail(qz::kClassStand, qz::kErrNoLowerThreshold);
    return 0;
  }
  return *threshold;
}

std::int32_t GetBOQZDriveUpperThreshold(std::int32_t, std::uint32_t*, ErrorRecord*) { return 0; }

std::int32_t SetBOQZDriveStepWidth(std::int32_t, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return boq::NotImplemented(Caller(typeId, err, rec), 0);
}

std::int32_t GetBOQZDriveStepWidth(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return boq::NotImplemented(Caller(typeId, err, rec), 0);
}

std::int32_t InitializeBOQ(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // 600 rounds of 500 ms are 300 s of pauses; time spent waiting for replies comes on top.
  constexpr std::int32_t kRounds = 600;
  const Caller caller(typeId, err, rec);
  if (!Send(kSpeed, {boq::kFocusSpeed}, caller) || !Send(kMoveUp, {}, caller)) return 0;
  for (std::int32_t round = 0; round < kRounds; ++round) {
    plat::Sleep(kMovingPollMs);
    if (!boq::Serial().Send(boq::kFocusUnit, kState, {})) continue;
    std::string garbled;
    // Asks without Query, which would report a garbled or missing state to the caller as an error,
    // while here it only decides whether the wait goes on.
    const boq::ParsedReply reply =
        boq::ParseReply(boq::ReceiveAnswer(boq::AskedCommand{boq::kFocusUnit, kState}, boq::kReplySize, &garbled));
    // A state garbled on the line tells nothing: the wait goes on.
    if (reply.result == boq::kReplyTooShort && !garbled.empty()) continue;
    if (reply.result != boq::kReplyOk) break;
    const std::optional<std::int32_t> state = qzlink::WholeNumber(reply.data);
    // Data that is no whole number says nothing about the motion, so the next round asks again; a
    // number other than 33 counts as standing.
    if (!state) continue;
    if (*state != kMovingState) break;
  }
  return Send(kStoreUpperThreshold, {}, caller) ? 1 : 0;
}

std::int32_t BreakBOQ(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // Both stops are sent whatever the first one gives; with the two calls chained by &&, a failed
  // zoom stop would leave the focus running.
  const bool zoomStopped =
      boq::SendCommand(boq::kZoomUnit, qzcmd::stereo::zoom::kStop, {}, Caller(typeId, err, rec), kStopRules);
  const bool focusStopped = StopBOQZDriveMove(typeId, err, rec) == 1;
  return zoomStopped && focusStopped ? 1 : 0;
}
