// The XY stage controller's command family (unit 10) over a stand link,
// with its calibration (qz_stage_calibration) and the speed-mode flag the
// change poll remembers. Commands are sent as they are: they wait for an
// acknowledge only in the link's acknowledge mode 1.
//
// The family is written once over whatever link it is given: the stage
// controller server Qzvud uses its own link, the older stand servers that
// carry the controller their stand link (stage_controller_exports.h). One
// StageController per server library: its calibration serves every caller.
//
// Positions are the caller's; with a calibration in force they are mapped
// to the controller's and back, cut toward zero. Errors go to the caller's
// flag and record; the results are those of the exports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ZOV/common/stage_calibration/stage_calibration.h"
#include "ZOV/stand_link/commands/stage_controller_commands.h"
#include "ZOV/stand_link/stand_link.h"

namespace qzstage {

using qzlink::Caller;

// The commands of a setting or query for X and for Y.
struct AxisCommands {
  const char* x;
  const char* y;
};
inline constexpr AxisCommands kSpeedQueries{qzcmd::stage_controller::kSpeedX, qzcmd::stage_controller::kSpeedY};
inline constexpr AxisCommands kLowerThresholds{qzcmd::stage_controller::kSetLowerThresholdX,
                                               qzcmd::stage_controller::kSetLowerThresholdY};
inline constexpr AxisCommands kUpperThresholds{qzcmd::stage_controller::kSetUpperThresholdX,
                                               qzcmd::stage_controller::kSetUpperThresholdY};
inline constexpr AxisCommands kLowerThresholdQueries{qzcmd::stage_controller::kLowerThresholdX,
                                                     qzcmd::stage_controller::kLowerThresholdY};
inline constexpr AxisCommands kUpperThresholdQueries{qzcmd::stage_controller::kUpperThresholdX,
                                                     qzcmd::stage_controller::kUpperThresholdY};

class StageController {
 public:
  explicit StageController(qzlink::StandLink& link) : link_(link) {}
  StageController(const StageController&) = delete;
  StageController& operator=(const StageController&) = delete;

  // What the first open of a stage on a port of its own does: the
  // calibration is taken out of force and the status word read. 1, or 0.
  std::int32_t Attach(const Caller& caller);
  // After the last close of the stage's link: the calibration out of force
  // and the remembered speed mode back to 0, as at load.
  void Forget();

  // ---- positions and motion
  std::int32_t SetPosition(std::int32_t x, std::int32_t y, const Caller& caller);
  // Offsets in the controller's units, never mapped.
  std::int32_t SetPositionOffsets(std::int32_t dx, std::int32_t dy, const Caller& caller);
  // The pair X (low half), Y (high half); both -1 on failure, error 2/816
  // for a stage not yet initialised.
  std::int64_t Position(const Caller& caller);
  // Switch 1 or 2's position, read and mapped like Position.
  std::int64_t SwitchPosition(std::int32_t which, const Caller& caller);
  std::int32_t Break(const Caller& caller);
  // Kind 1, 2 or 3; takes the calibration out of force.
  std::int32_t Init(std::int32_t kind, const Caller& caller);

  // ---- state
  std::int32_t Changes(std::int32_t* x, std::int32_t* y, std::int32_t* state, const Caller& caller);
  // The end switch reached, reported as stage error 2/812 .. 2/815 and
  // returned; 0 for none; 1 when the status could not be read.
  std::int32_t EndSwitchError(const Caller& caller);
  std::int32_t SwitchState(std::int32_t which, const Caller& caller);

  // ---- settings
  std::int32_t SetSpeed(std::int32_t x, std::int32_t y, const Caller& caller);
  std::int32_t SetThresholds(const AxisCommands& commands, std::int32_t x, std::int32_t y,
                             const Caller& caller);
  // Speeds or thresholds: X, then Y. 1, or 0 when a query failed.
  std::int32_t GetAxisValues(const AxisCommands& queries, std::int32_t* x, std::int32_t* y,
                             const Caller& caller);
  std::int32_t SetControlMode(std::int32_t mode, const Caller& caller);
  std::int32_t SetSpeedMode(std::int32_t mode, const Caller& caller);
  std::int32_t GetSpeedMode(const Caller& caller);
  std::int32_t SetAckMode(std::int32_t mode, const Caller& caller);
  std::int32_t AckMode() const { return link_.AckMode(); }
  std::int32_t SetTimeout(std::int32_t milliseconds);
  std::int32_t Timeout() const { return link_.Timeout(); }
  std::int32_t SetDynamics(std::int32_t first, std::int32_t second, const std::int32_t* values,
                           std::int32_t count, const Caller& caller);
  std::int32_t GetDynamics(std::int32_t first, std::int32_t second, std::int32_t* values, std::int32_t count,
                           const Caller& caller);
  std::int32_t SetRamp(std::int32_t ramp, const Caller& caller);
  std::int32_t SetRange(std::int32_t x, std::int32_t y, const Caller& caller);
  std::int32_t GetRange(std::int32_t* x, std::int32_t* y, const Caller& caller);
  std::int32_t SetFactor(std::int32_t x, std::int32_t y, const Caller& caller);
  std::int32_t GetFactor(std::int32_t* x, std::int32_t* y, const Caller& caller);
  // The version text into the buffer; error 3/4 and an empty text when it
  // needs more than size - 1 characters.
  std::int32_t Version(char* buffer, std::int32_t size, const Caller& caller);
  // A query whose answer is a number (control mode, ramp, control unit,
  // origin); -1 on failure.
  std::int32_t Query(const char* code, const Caller& caller);

  // ---- calibration: the controller's positions (X, Y) of the caller's
  // (x, y), point by point.
  std::int32_t SetCalibration(std::int32_t count, const double* controllerX, const double* controllerY,
                              const double* callerX, const double* callerY);
  void ResetCalibration() { calibration_.Reset(); }

  std::int32_t OpenCount() const { return link_.OpenCount(); }

 private:
  // A command without an answer: true when it went.
  bool Sent(const char* code, const std::string& params, const Caller& caller);
  // A command with an answer: its data, false when the exchange failed.
  bool Answered(const char* code, const std::string& params, std::string* data, const Caller& caller);
  // A query's answer read whole with parse (stage_controller_codec.h);
  // nullopt when the exchange failed or (1/523) the answer is not whole.
  template <typename Parse>
  auto AnsweredWhole(const char* code, Parse parse, const Caller& caller) -> decltype(parse(std::string_view()));
  // The position answer of a query; nullopt on failure (2/816 for "?").
  std::optional<std::int32_t> PositionAnswer(const char* code, const std::string& params, const Caller& caller);
  std::int64_t MappedPair(std::optional<std::int32_t> x, std::optional<std::int32_t> y) const;

  qzlink::StandLink& link_;
  qzcal::StageCalibration calibration_;
  std::int32_t speedMode_ = 0;  // remembered by the change poll
};

}  // namespace qzstage
