// The XY stage controller's exports, the same in every server that carries
// the controller: the stage controller server Qzvud and the older stand
// servers with the controller on their line. Each export is a few lines
// over the family (stage_controller.h) and the server's own controller,
// which that server defines (ServerStageController). The comments name the
// stage tags each export serves (map kit/mic/qzvud.api).
#pragma once

#include <cstdint>

#include "server_contract.h"
#include "stage_controller.h"

namespace qzstage {

// The stage controller of the server that compiles these exports in, over
// that server's link.
StageController& ServerStageController();

// Exports that serve no tag.
using SwitchPosition = qz::server::ServerFunction<std::int64_t, std::int32_t>;
using Calibration = qz::server::ServerFunction<std::int32_t, std::int32_t, const double*, const double*,
                                               const double*, const double*>;

}  // namespace qzstage

extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetPosition SetQzvudStagePosition;              // "StgSetPosition"
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetPositionXYOffs SetQzvudStagePositionXYOffs;  // "StgSetPositionXYOffs"
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetPosition GetQzvudStagePosition;              // "StgGetPosition"
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetChng GetQzvudChanges;                        // "StgGetChng"
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetErr GetQzvudError;                           // "StgGetErr"
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetSpeed QzvudSetSpeed;                         // "StgSetSpeed"
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetSpeed QzvudGetSpeed;                         // "StgGetSpeed"
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgBreak QzvudBreak;                               // "StgBreak"
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetLowerThresholdXY QzvudSetLowerThresholdXY;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetUpperThresholdXY QzvudSetUpperThresholdXY;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetLowerThresholdXY QzvudGetLowerThresholdXY;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetUpperThresholdXY QzvudGetUpperThresholdXY;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetControlMode QzvudSetControlMode;             // "StgSetControlMode"
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetControlMode QzvudGetControlMode;             // "StgGetControlMode"
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetSpeedMode QzvudSetSpeedMode;                 // "StgSetSpeedMode"
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetSpeedMode QzvudGetSpeedMode;                 // "StgGetSpeedMode"
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetAckMode QzvudSetAckMode;                     // "StgSetAckMode"
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetAckMode QzvudGetAckMode;                     // "StgGetAckMode"
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetTimeout QzvudSetTimeout;                     // "StgSetTimeout"
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetTimeout QzvudGetTimeout;                     // "StgGetTimeout"
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetControlUnit QzvudGetControlUnit;             // "StgGetControlUnit"
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgInit QzvudInit;                                 // "StgInit"
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetDynamics QzvudSetDynamics;                   // "StgSetDynamics"
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetDynamics QzvudGetDynamics;                   // "StgGetDynamics"
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetRamp QzvudSetRamp;                           // "StgSetRamp"
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetRamp QzvudGetRamp;                           // "StgGetRamp"
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetFootswitchState QzvudGetSwitchState;         // "StgGetFootswitchState"
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetRange QzvudSetRange;                         // "StgSetRange"
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetRange QzvudGetRange;                         // "StgGetRange"
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetFactor QzvudSetFactor;                       // "StgSetFactor"
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetFactor QzvudGetFactor;                       // "StgGetFactor"
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetVersion QzvudGetVersion;                     // "StgGetVersion"
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetOrigin QzvudGetOrigin;                       // "StgGetOrigin"
// "StgResetFootswitch": the controller has no such command; error 3/28, result 0.
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgResetFootswitch QzvudResetFootswitch;

// No tag: switch positions, the calibration, the link's open count.
extern "C" QZ_SERVER_EXPORT qzstage::SwitchPosition QzvudGetSwitchPosition;
extern "C" QZ_SERVER_EXPORT qzstage::Calibration QzvudSetCal;
extern "C" QZ_SERVER_EXPORT qz::server::NoArgs QzvudResetCal;
extern "C" QZ_SERVER_EXPORT qz::server::NoArgs QzvudGetOpenCount;
