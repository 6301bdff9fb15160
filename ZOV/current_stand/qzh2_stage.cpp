// The XY stage: absolute moves of both axes started together, relative
// moves, position reads through the calibration, speeds, limits and ramp.
#include "ZOV/current_stand/qzh2_stage.h"

#include <cstdlib>
#include <string>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/current_stand/component_reads.h"
#include "ZOV/current_stand/qzh2_server.h"
#include "ZOV/stand_link/commands/current_stand_commands.h"

namespace qzh2 {

namespace {

constexpr std::int32_t kMaxSpeed = 16777216;  // 2 to the power 24
constexpr std::int32_t kMinLimit = -1;
constexpr std::int32_t kMaxLimit = 9999999;
constexpr std::int32_t kNoWaitMode = 2;  // acknowledged, not waited for

// Y fills the upper 32 bits and X the lower. Both pass through an unsigned type first, because a
// negative X would otherwise spread its sign bits over Y's half: (-1, 2) gives 0x00000002FFFFFFFF.
// The failure pair (-1, -1) comes out as plain -1.
std::int64_t Pair(std::int32_t x, std::int32_t y) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(y)) << 32) |
                                   static_cast<std::uint32_t>(x));
}

// Both axes' values, X first; false at the first failure.
bool AskBoth(std::string_view xCode, std::string_view yCode, std::int32_t* x, std::int32_t* y,
             const qzlink::Caller& caller) {
  const std::optional<std::int32_t> xValue = AskNumber(xCode, nullptr, caller);
  if (!xValue) return false;
  const std::optional<std::int32_t> yValue = AskNumber(yCode, nullptr, caller);
  if (!yValue) return false;
  // Written only now that both reads have succeeded, so a failure on either axis leaves both
  // outputs as they were. A null pointer drops that axis's value, but the axis is still asked and
  // can still fail the call.
  if (x != nullptr) *x = *xValue;
  if (y != nullptr) *y = *yValue;
  return true;
}

// Limits of both axes: a value outside -1 ... 9999999 ends the sending
// there (0, no error).
std::int32_t SetLimits(std::string_view xCode, std::string_view yCode, std::int32_t x, std::int32_t y,
                       const qzlink::Caller& caller) {
  const std::pair<std::string_view, std::int32_t> axes[] = {{xCode, x}, {yCode, y}};
  for (const auto& [code, limit] : axes) {
    // Each axis is checked just before its own send, not both in advance. With x = 100 and y = -5
    // the X limit has already gone out when Y ends the loop with 0.
    if (limit < kMinLimit || limit > kMaxLimit) return 0;
    if (!TellNumber(code, limit, caller)) return 0;
  }
  return caller.Failed() ? 0 : 1;
}

}  // namespace

}  // namespace qzh2

using qzh2::Server;
namespace stage_x = qzcmd::stage_x;
namespace stage_y = qzcmd::stage_y;

// Both axes start together: sent without waiting, then both replies are
// collected. The caller's acknowledge mode is back on every way out.
std::int32_t Qzh2StgSetPosition(std::int32_t x, std::int32_t y, std::int32_t typeId, std::uint32_t* err,
                                ErrorRecord* rec) {
  // The target is turned into stand coordinates once, then sent in one of two ways. If the caller
  // already works in the no-wait mode, both moves are sent and the function returns without
  // waiting. Otherwise that mode is switched on for the two sends, and the wait for both axes
  // follows.
  const qzlink::Caller caller(typeId, err, rec);
  qzh2::ServerState& server = Server();
  qzlink::StandLink& link = server.link;
  // Lives until the function returns, so it spans the mode change, both sends, the wait and the
  // return to the old mode.
  const auto hold = link.Hold();
  // Both coordinates are mapped together, since under an affine map each stand coordinate may
  // depend on both X and Y.
  const qzcal::StagePoint target = server.stageCalibration.ToStage({x, y});
  const std::int32_t mode = link.AckMode();
  if (mode == qzh2::kNoWaitMode) {
    if (!qzh2::TellNumber(stage_x::kMoveTo, target.x, caller)) return 0;
    // The result is not looked at here; a failed Y send is caught by the check of the caller after
    // the branch.
    qzh2::TellNumber(stage_y::kMoveTo, target.y, caller);
  } else {
    link.SetAckMode(qzh2::kNoWaitMode);
    // A failed X send leaves Y unsent and skips the wait, yet control still reaches the line that
    // puts the mode back. An early return in here would leave the link in no-wait mode.
    if (qzh2::TellNumber(stage_x::kMoveTo, target.x, caller) && qzh2::TellNumber(stage_y::kMoveTo, target.y, caller)) {
      link.WaitForAxes(stage_x::kMoveTo, stage_y::kMoveTo, caller);
    }
    link.SetAckMode(mode);
  }
  if (caller.Failed()) return 0;
  // The mark on the X item stands for the whole stage: Qzh2StgGetChanges reads it as a move of
  // both axes. A failed move has returned before this and leaves no mark.
  server.cache.stageX.setByProgram = true;
  return 1;
}

// In stand units, never through the calibration. With both axes to move
// the one with the larger offset goes first, without waiting for it.
std::int32_t Qzh2StgSetPositionXYOffs(std::int32_t dx, std::int32_t dy, std::int32_t typeId, std::uint32_t* err,
                                      ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  // Nothing to move counts as success. The link is not touched and no mark is set, so the next
  // change poll does not take this call for a move.
  if (dx == 0 && dy == 0) return 1;
  qzh2::ServerState& server = Server();
  qzlink::StandLink& link = server.link;
  const auto hold = link.Hold();
  if (dx != 0 && dy != 0) {
    // Equal offsets send X first.
    const bool xFirst = dx >= dy;
    const std::int32_t mode = link.AckMode();
    link.SetAckMode(qzh2::kNoWaitMode);
    const bool first =
        xFirst ? qzh2::TellNumber(stage_x::kMoveBy, dx, caller) : qzh2::TellNumber(stage_y::kMoveBy, dy, caller);
    // Put back before the result is checked, so a failed first send cannot leave the link in
    // no-wait mode. It also means that the second axis is sent in the caller's own mode.
    link.SetAckMode(mode);
    if (!first) return 0;
    // If this second send fails the first axis has already been told to move; the call then
    // returns 0 and sets no mark.
    if (!(xFirst ? qzh2::TellNumber(stage_y::kMoveBy, dy, caller) : qzh2::TellNumber(stage_x::kMoveBy, dx, caller))) {
      return 0;
    }
  } else if (!(dx != 0 ? qzh2::TellNumber(stage_x::kMoveBy, dx, caller)
                       : qzh2::TellNumber(stage_y::kMoveBy, dy, caller))) {
    return 0;
  }
  // Reached only when each needed send went through. As with absolute moves, the X item carries
  // the mark for both axes.
  server.cache.stageX.setByProgram = true;
  return 1;
}

// Reads X, then Y, under one hold and maps the pair back to the caller's coordinates as a whole. A
// failed read gives the packed pair (-1, -1); as a position could have the same value, the error
// outputs are what tell the two apart.
std::int64_t Qzh2StgGetPosition(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  qzh2::ServerState& server = Server();
  const auto hold = server.link.Hold();
  qzcal::StagePoint stand;
  if (!qzh2::AskBoth(stage_x::kPosition, stage_y::kPosition, &stand.x, &stand.y, caller)) return qzh2::Pair(-1, -1);
  const qzcal::StagePoint position = server.stageCalibration.ToCaller(stand);
  return qzh2::Pair(position.x, position.y);
}

// Reports a move made by the program once, with flag 2 for both axes, and otherwise polls each
// axis against the cache. The result tells only whether the poll worked; the changes themselves
// are in the flags.
std::int32_t Qzh2StgGetChanges(std::int32_t* x, std::int32_t* y, std::int32_t* third, std::int32_t typeId,
                               std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  qzh2::ServerState& server = Server();
  // A change poll looks at the stand.
  const auto fresh = server.link.AskTheStand();
  std::int32_t spare[3] = {};
  // A null output is replaced by a spare cell, so the code below can write each flag without
  // testing for null.
  std::int32_t* flags[3] = {x ? x : &spare[0], y ? y : &spare[1], third ? third : &spare[2]};
  *flags[2] = 0;
  qzh2::ChangeCache& cache = server.cache;
  // The mark is cleared as it is reported: after one Qzh2StgSetPosition the next call answers 2
  // and 2 without reading a position, and the call after that goes on to the real poll.
  if (cache.stageX.setByProgram) {
    cache.stageX.setByProgram = false;
    *flags[0] = 2;
    *flags[1] = 2;
    return 1;
  }
  // X is polled first, and its failure skips Y, whose flag then keeps whatever the caller had in
  // it.
  if (!qzh2::PollChange(cache.stageX, [&] { return qzh2::ReadStageAxis(stage_x::kPosition, caller); }, flags[0]) ||
      !qzh2::PollChange(cache.stageY, [&] { return qzh2::ReadStageAxis(stage_y::kPosition, caller); }, flags[1])) {
    return 0;
  }
  return 1;
}

std::int32_t Qzh2StgGetError(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::NotImplemented(qzlink::Caller(typeId, err, rec), 0);
}

// 0 leaves an axis as it is; a speed outside 1 ... 2^24 ends the sending
// there (0, no error).
std::int32_t Qzh2StgSetSpeed(std::int32_t vx, std::int32_t vy, std::int32_t typeId, std::uint32_t* err,
                             ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  const auto hold = Server().link.Hold();
  const std::pair<const char*, std::int32_t> axes[] = {{stage_x::kSetSpeed, vx}, {stage_y::kSetSpeed, vy}};
  for (const auto& [code, speed] : axes) {
    // This test has to come before the range check, which would otherwise reject 0 and end the
    // call. With vx = 0 and vy = 500 only Y is sent; with both 0 nothing is sent and the result is
    // 1.
    if (speed == 0) continue;
    // An X speed sent before a bad Y speed stays sent: vx = 500 with vy = -1 sends X and then
    // returns 0.
    if (speed < 1 || speed > qzh2::kMaxSpeed) return 0;
    if (!qzh2::TellNumber(code, speed, caller)) return 0;
  }
  return 1;
}

std::int32_t Qzh2StgGetSpeed(std::int32_t* vx, std::int32_t* vy, std::int32_t typeId, std::uint32_t* err,
                             ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  const auto hold = Server().link.Hold();
  // Both speeds are written or neither, and either pointer may be null.
  return qzh2::AskBoth(stage_x::kSpeed, stage_y::kSpeed, vx, vy, caller) ? 1 : 0;
}

std::int32_t Qzh2StgSetLowerThresholdXY(std::int32_t x, std::int32_t y, std::int32_t typeId, std::uint32_t* err,
                                        ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  const auto hold = Server().link.Hold();
  return qzh2::SetLimits(stage_x::kSetLowerLimit, stage_y::kSetLowerLimit, x, y, caller);
}

std::int32_t Qzh2StgSetUpperThresholdXY(std::int32_t x, std::int32_t y, std::int32_t typeId, std::uint32_t* err,
                                        ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  const auto hold = Server().link.Hold();
  return qzh2::SetLimits(stage_x::kSetUpperLimit, stage_y::kSetUpperLimit, x, y, caller);
}

std::int32_t Qzh2StgGetLowerThresholdXY(std::int32_t* x, std::int32_t* y, std::int32_t typeId, std::uint32_t* err,
                                        ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  const auto hold = Server().link.Hold();
  return qzh2::AskBoth(stage_x::kLowerLimit, stage_y::kLowerLimit, x, y, caller) ? 1 : 0;
}

std::int32_t Qzh2StgGetUpperThresholdXY(std::int32_t* x, std::int32_t* y, std::int32_t typeId, std::uint32_t* err,
                                        ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  const auto hold = Server().link.Hold();
  return qzh2::AskBoth(stage_x::kUpperLimit, stage_y::kUpperLimit, x, y, caller) ? 1 : 0;
}

// Y is sent even when X failed, so both outcomes are judged together through the caller. Success
// returns the ramp itself rather than 1, and the value is passed on without a range check.
std::int32_t Qzh2StgSetRamp(std::int32_t ramp, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  const auto hold = Server().link.Hold();
  qzh2::TellNumber(stage_x::kSetRamp, ramp, caller);
  qzh2::TellNumber(stage_y::kSetRamp, ramp, caller);
  return caller.Failed() ? -1 : ramp;
}

std::int32_t Qzh2StgGetRamp(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  const auto hold = Server().link.Hold();
  std::int32_t ramp = -1;
  // X's ramp is asked and dropped, and Y's is the one returned. The X read still matters, because
  // its failure makes the whole call return -1.
  if (!qzh2::AskBoth(stage_x::kRamp, stage_y::kRamp, nullptr, &ramp, caller)) return -1;
  return ramp;
}

std::int32_t Qzh2StgInit(std::int32_t mode, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  // Refused before the calibration is reset, so a call with a wrong mode changes nothing.
  if (mode != 1) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    return 0;
  }
  qzh2::ServerState& server = Server();
  // Dropped before anything is sent, so the calibration is gone even if the initialisation then
  // fails. A caller that needs one has to fit it again afterwards.
  server.stageCalibration.Reset();
  const auto hold = server.link.Hold();
  // Y is initialised only after X's command went through.
  if (qzh2::Tell(stage_x::kInitialise, nullptr, caller)) qzh2::Tell(stage_y::kInitialise, nullptr, caller);
  return caller.Failed() ? 0 : 1;
}

// Answered without the stand: mode 1 is the only one accepted, and a refusal gives -1 with no
// error set.
std::int32_t Qzh2StgSetControlMode(std::int32_t mode, std::int32_t, std::uint32_t*, ErrorRecord*) {
  return mode == 1 ? 1 : -1;
}

std::int32_t Qzh2StgGetControlMode(std::int32_t, std::uint32_t*, ErrorRecord*) { return 1; }

// Success is 0 here, the accepted mode itself, and not 1 as in Qzh2StgSetControlMode.
std::int32_t Qzh2StgSetSpeedMode(std::int32_t mode, std::int32_t, std::uint32_t*, ErrorRecord*) {
  return mode == 0 ? 0 : -1;
}

std::int32_t Qzh2StgGetSpeedMode(std::int32_t, std::uint32_t*, ErrorRecord*) { return 0; }

std::int32_t Qzh2StgGetControlUnit(std::int32_t, std::uint32_t*, ErrorRecord*) { return 1; }

// A constant answer that needs no link. The result is 0 although the outputs are filled, so a
// caller must not take 0 for failure here.
std::int32_t Qzh2StgGetFactor(std::int32_t* first, std::int32_t* second, std::int32_t, std::uint32_t*,
                              ErrorRecord*) {
  if (first != nullptr) *first = 400;
  if (second != nullptr) *second = -1;
  return 0;
}

std::int32_t Qzh2StgSetFactor(std::int32_t, std::int32_t, std::int32_t typeId, std::uint32_t* err,
                              ErrorRecord* rec) {
  return qzh2::NotImplemented(qzlink::Caller(typeId, err, rec), 0);
}

std::int32_t Qzh2StgGetOrigin(std::int32_t, std::uint32_t*, ErrorRecord*) { return 1; }

std::int32_t Qzh2StgSetDynamics(std::int32_t, std::int32_t, std::int32_t*, std::int32_t, std::int32_t typeId,
                                std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::NotImplemented(qzlink::Caller(typeId, err, rec), 0);
}

std::int32_t Qzh2StgGetDynamics(std::int32_t, std::int32_t, std::int32_t*, std::int32_t, std::int32_t typeId,
                                std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::NotImplemented(qzlink::Caller(typeId, err, rec), 0);
}

std::int32_t Qzh2StgSetRange(std::int32_t, std::int32_t, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::NotImplemented(qzlink::Caller(typeId, err, rec), 0);
}

std::int32_t Qzh2StgGetRange(std::int32_t*, std::int32_t*, std::int32_t typeId, std::uint32_t* err,
                             ErrorRecord* rec) {
  return qzh2::NotImplemented(qzlink::Caller(typeId, err, rec), 0);
}

std::int32_t Qzh2StgGetSwitchState(std::int32_t, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::NotImplemented(qzlink::Caller(typeId, err, rec), -1);
}

std::int64_t Qzh2StgGetSwitchPosition(std::int32_t, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // Called only to set the error; its 32-bit result is dropped because this export returns a
  // packed pair.
  qzh2::NotImplemented(qzlink::Caller(typeId, err, rec), 0);
  return qzh2::Pair(-1, -1);
}

// Works on the server's state alone and sends nothing. The calibration is part of StandState, so
// ForgetStand drops it together with the rest, and Qzh2StgInit resets it too.
std::int32_t Qzh2StgSetCal(std::int32_t n, const double* standX, const double* standY, const double* x,
                           const double* y) {
  return Server().stageCalibration.Fit(n, standX, standY, x, y);
}

void Qzh2StgResetCal() { Server().stageCalibration.Reset(); }
