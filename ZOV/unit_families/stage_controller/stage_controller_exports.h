// The XY stage controller's exports, the same in every server that carries
// the controller: the stage controller server Qzvud and the older stand
// servers with the controller on their line. Each export is a few lines
// over the family (stage_controller.h) and the server's own controller,
// which that server defines (ServerStageController). Each export serves
// the stage tag of its name (map kit/mic/qzvud.api: SetQzvudStagePosition
// "StgSetPosition", QzvudSetSpeed "StgSetSpeed" ...); QzvudGetSwitchState
// serves "StgGetFootswitchState".
#pragma once

#include <cstdint>

#include "ZOV/unit_families/stage_controller/stage_controller.h"
#include "logical_microscope/server_contract.h"

namespace qzstage {

// The stage controller of the server that compiles these exports in, over
// that server's link.
StageController& ServerStageController();

// Exports that serve no tag.
using SwitchPosition = qz::server::ServerFunction<std::int64_t, std::int32_t>;
using Calibration = qz::server::ServerFunction<std::int32_t, std::int32_t, const double*, const double*,
                                               const double*, const double*>;

}  // namespace qzstage

extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetPosition SetQzvudStagePosition;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetPositionXYOffs SetQzvudStagePositionXYOffs;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetPosition GetQzvudStagePosition;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetChng GetQzvudChanges;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetErr GetQzvudError;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetSpeed QzvudSetSpeed;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetSpeed QzvudGetSpeed;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgBreak QzvudBreak;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetLowerThresholdXY QzvudSetLowerThresholdXY;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetUpperThresholdXY QzvudSetUpperThresholdXY;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetLowerThresholdXY QzvudGetLowerThresholdXY;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetUpperThresholdXY QzvudGetUpperThresholdXY;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetControlMode QzvudSetControlMode;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetControlMode QzvudGetControlMode;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetSpeedMode QzvudSetSpeedMode;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetSpeedMode QzvudGetSpeedMode;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetAckMode QzvudSetAckMode;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetAckMode QzvudGetAckMode;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetTimeout QzvudSetTimeout;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetTimeout QzvudGetTimeout;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetControlUnit QzvudGetControlUnit;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgInit QzvudInit;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetDynamics QzvudSetDynamics;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetDynamics QzvudGetDynamics;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetRamp QzvudSetRamp;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetRamp QzvudGetRamp;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetFootswitchState QzvudGetSwitchState;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetRange QzvudSetRange;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetRange QzvudGetRange;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetFactor QzvudSetFactor;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetFactor QzvudGetFactor;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetVersion QzvudGetVersion;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetOrigin QzvudGetOrigin;
// "StgResetFootswitch": the controller has no such command; error 3/28, result 0.
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgResetFootswitch QzvudResetFootswitch;

// No tag: switch positions, the calibration, the link's open count.
extern "C" QZ_SERVER_EXPORT qzstage::SwitchPosition QzvudGetSwitchPosition;
extern "C" QZ_SERVER_EXPORT qzstage::Calibration QzvudSetCal;
extern "C" QZ_SERVER_EXPORT qz::server::NoArgs QzvudResetCal;
extern "C" QZ_SERVER_EXPORT qz::server::NoArgs QzvudGetOpenCount;
