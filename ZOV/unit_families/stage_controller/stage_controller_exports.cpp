// The XY stage controller's exports over the controller of the server
// that compiles them in.
#include "ZOV/unit_families/stage_controller/stage_controller_exports.h"

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/stand_link/commands/stage_controller_commands.h"

using qzlink::Caller;
using qzstage::ServerStageController;

// The type, error flag and record travel as one Caller, a temporary that lives until the family's
// call has returned. The result goes back unchanged, a pattern shared by the exports below that
// report through the caller's record.
std::int32_t SetQzvudStagePosition(std::int32_t x, std::int32_t y, std::int32_t typeId, std::uint32_t* err,
                                   ErrorRecord* rec) {
  return ServerStageController().SetPosition(x, y, Caller(typeId, err, rec));
}

// With a calibration in force these offsets are in other units than the positions of
// SetQzvudStagePosition, so a client that mixes both calls has to convert them itself.
std::int32_t SetQzvudStagePositionXYOffs(std::int32_t dx, std::int32_t dy, std::int32_t typeId, std::uint32_t* err,
                                         ErrorRecord* rec) {
  return ServerStageController().SetPositionOffsets(dx, dy, Caller(typeId, err, rec));
}

// Both coordinates share one 64-bit result: X = 100 and Y = 2 come back as 2 * 4294967296 + 100 =
// 8589934692. A failure puts -1 in both halves, which reads as -1 in all and equals the pair (-1,
// -1), so the error flag is what tells them apart.
std::int64_t GetQzvudStagePosition(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerStageController().Position(Caller(typeId, err, rec));
}

// The poll has a memory: the speed mode it last saw is kept in the server's one controller, so
// callers that poll the same server share it.
std::int32_t GetQzvudChanges(std::int32_t* x, std::int32_t* y, std::int32_t* state, std::int32_t typeId,
                             std::uint32_t* err, ErrorRecord* rec) {
  return ServerStageController().Changes(x, y, state, Caller(typeId, err, rec));
}

// Any nonzero result is not an end switch: 1 means the status word could not be read, and the
// switch errors are the codes from the error catalogue.
std::int32_t GetQzvudError(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerStageController().EndSwitchError(Caller(typeId, err, rec));
}

std::int32_t QzvudSetSpeed(std::int32_t x, std::int32_t y, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerStageController().SetSpeed(x, y, Caller(typeId, err, rec));
}

std::int32_t QzvudGetSpeed(std::int32_t* x, std::int32_t* y, std::int32_t typeId, std::uint32_t* err,
                           ErrorRecord* rec) {
  // Speeds and both thresholds share this reader, and the command table picks the quantity. X and
  // Y are separate queries, so a result of 0 can mean that one of the two failed; neither output
  // should be used then.
  return ServerStageController().GetAxisValues(qzstage::kSpeedQueries, x, y, Caller(typeId, err, rec));
}

std::int32_t QzvudBreak(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerStageController().Break(Caller(typeId, err, rec));
}

std::int32_t QzvudSetLowerThresholdXY(std::int32_t x, std::int32_t y, std::int32_t typeId, std::uint32_t* err,
                                      ErrorRecord* rec) {
  // Setting and query tables have the same type, AxisCommands, so the compiler does not notice if
  // kLowerThresholdQueries is passed here by mistake.
  return ServerStageController().SetThresholds(qzstage::kLowerThresholds, x, y, Caller(typeId, err, rec));
}

std::int32_t QzvudSetUpperThresholdXY(std::int32_t x, std::int32_t y, std::int32_t typeId, std::uint32_t* err,
                                      ErrorRecord* rec) {
  return ServerStageController().SetThresholds(qzstage::kUpperThresholds, x, y, Caller(typeId, err, rec));
}

std::int32_t QzvudGetLowerThresholdXY(std::int32_t* x, std::int32_t* y, std::int32_t typeId, std::uint32_t* err,
                                      ErrorRecord* rec) {
  return ServerStageController().GetAxisValues(qzstage::kLowerThresholdQueries, x, y, Caller(typeId, err, rec));
}

std::int32_t QzvudGetUpperThresholdXY(std::int32_t* x, std::int32_t* y, std::int32_t typeId, std::uint32_t* err,
                                      ErrorRecord* rec) {
  return ServerStageController().GetAxisValues(qzstage::kUpperThresholdQueries, x, y, Caller(typeId, err, rec));
}

std::int32_t QzvudSetControlMode(std::int32_t mode, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerStageController().SetControlMode(mode, Caller(typeId, err, rec));
}

std::int32_t QzvudGetControlMode(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // Query hands back the number in the answer, so -1 is reserved for failure. Control unit, ramp
  // and origin are read the same way.
  return ServerStageController().Query(qzcmd::stage_controller::kControlMode, Caller(typeId, err, rec));
}

std::int32_t QzvudSetSpeedMode(std::int32_t mode, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerStageController().SetSpeedMode(mode, Caller(typeId, err, rec));
}

std::int32_t QzvudGetSpeedMode(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // Not a plain Query: the mode is one flag inside the status word, so "00001" gives 1 and "00000"
  // gives 0.
  return ServerStageController().GetSpeedMode(Caller(typeId, err, rec));
}

// The mode belongs to the link, so it decides for whatever else sends commands over that link
// whether to wait for an acknowledge.
std::int32_t QzvudSetAckMode(std::int32_t mode, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerStageController().SetAckMode(mode, Caller(typeId, err, rec));
}

std::int32_t QzvudGetAckMode(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // Taken from the link without a Caller, so err and rec are left as the client passed them; the
  // two timeout exports do the same.
  return ServerStageController().AckMode();
}

std::int32_t QzvudSetTimeout(std::int32_t milliseconds, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // The timeout is the link's too, and where the stage shares a stand link the new value holds for
  // the whole link.
  return ServerStageController().SetTimeout(milliseconds);
}

std::int32_t QzvudGetTimeout(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerStageController().Timeout();
}

std::int32_t QzvudGetControlUnit(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerStageController().Query(qzcmd::stage_controller::kControlUnit, Caller(typeId, err, rec));
}

std::int32_t QzvudInit(std::int32_t kind, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // A client that works with a calibration has to call QzvudSetCal again after this, since Init
  // puts it out of force.
  return ServerStageController().Init(kind, Caller(typeId, err, rec));
}

std::int32_t QzvudSetDynamics(std::int32_t first, std::int32_t second, std::int32_t* values, std::int32_t count,
                              std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // The contract passes a writable pointer, but the family takes it as const and leaves the values
  // as they are.
  return ServerStageController().SetDynamics(first, second, values, count, Caller(typeId, err, rec));
}

std::int32_t QzvudGetDynamics(std::int32_t first, std::int32_t second, std::int32_t* values, std::int32_t count,
                              std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // A query names one index, " 1 0 63" being the last of a 64-value table, so reading a table
  // takes many exchanges where setting it takes one text.
  return ServerStageController().GetDynamics(first, second, values, count, Caller(typeId, err, rec));
}

std::int32_t QzvudSetRamp(std::int32_t ramp, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerStageController().SetRamp(ramp, Caller(typeId, err, rec));
}

std::int32_t QzvudGetRamp(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerStageController().Query(qzcmd::stage_controller::kRamp, Caller(typeId, err, rec));
}

std::int32_t QzvudGetSwitchState(std::int32_t which, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerStageController().SwitchState(which, Caller(typeId, err, rec));
}

std::int64_t QzvudGetSwitchPosition(std::int32_t which, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // Packed like GetQzvudStagePosition, so the same care with -1 applies; switches count from 1.
  return ServerStageController().SwitchPosition(which, Caller(typeId, err, rec));
}

std::int32_t QzvudSetRange(std::int32_t x, std::int32_t y, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerStageController().SetRange(x, y, Caller(typeId, err, rec));
}

std::int32_t QzvudGetRange(std::int32_t* x, std::int32_t* y, std::int32_t typeId, std::uint32_t* err,
                           ErrorRecord* rec) {
  return ServerStageController().GetRange(x, y, Caller(typeId, err, rec));
}

std::int32_t QzvudSetFactor(std::int32_t x, std::int32_t y, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerStageController().SetFactor(x, y, Caller(typeId, err, rec));
}

std::int32_t QzvudGetFactor(std::int32_t* x, std::int32_t* y, std::int32_t typeId, std::uint32_t* err,
                            ErrorRecord* rec) {
  // The answer has one digit per axis, so factors read back lie in 0 .. 9.
  return ServerStageController().GetFactor(x, y, Caller(typeId, err, rec));
}

std::int32_t QzvudGetVersion(char* buffer, std::int32_t size, std::int32_t typeId, std::uint32_t* err,
                             ErrorRecord* rec) {
  // The size includes the terminator: 10 leaves room for 9 characters, and a longer text is
  // dropped whole, not cut.
  return ServerStageController().Version(buffer, size, Caller(typeId, err, rec));
}

std::int32_t QzvudGetOrigin(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerStageController().Query(qzcmd::stage_controller::kOrigin, Caller(typeId, err, rec));
}

std::int32_t QzvudResetFootswitch(std::int32_t, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // Answered here without touching the controller or its link. The 0 returned is no sign of
  // success; the client learns of the refusal from its error flag and record.
  Caller(typeId, err, rec).Fail(qz::kClassConfig, qz::kErrNotImplemented);
  return 0;
}

std::int32_t QzvudSetCal(std::int32_t count, const double* controllerX, const double* controllerY,
                         const double* callerX, const double* callerY, std::int32_t, std::uint32_t*, ErrorRecord*) {
  // All four arrays are const double*, so the order is up to the caller: controller positions
  // first, then the client's. Swapping the pairs compiles and would map the wrong way round. The
  // error arguments are not used, so the result is the one report of a failure.
  return ServerStageController().SetCalibration(count, controllerX, controllerY, callerX, callerY);
}

std::int32_t QzvudResetCal(std::int32_t, std::uint32_t*, ErrorRecord*) {
  // Positions pass unmapped from here on, for every client of this server, as they share one
  // calibration.
  ServerStageController().ResetCalibration();
  return 0;
}

std::int32_t QzvudGetOpenCount(std::int32_t, std::uint32_t*, ErrorRecord*) {
  // Counts opens of the link, not of the stage, which can differ where other units use the same
  // link.
  return ServerStageController().OpenCount();
}
