// Qzh2's XY stage exports (function units 72 X and 73 Y), bound under the
// stage tags, and the optional stage calibration: an affine map fitted
// from point pairs (stage_calibration.h) that maps the caller's
// coordinates to stand coordinates on every absolute move and back on
// every position read.
#pragma once

#include <cstdint>

#include "logical_microscope/server_contract.h"

extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetPosition Qzh2StgSetPosition;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetPositionXYOffs Qzh2StgSetPositionXYOffs;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetPosition Qzh2StgGetPosition;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetChng Qzh2StgGetChanges;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetErr Qzh2StgGetError;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetSpeed Qzh2StgSetSpeed;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetSpeed Qzh2StgGetSpeed;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetLowerThresholdXY Qzh2StgSetLowerThresholdXY;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetUpperThresholdXY Qzh2StgSetUpperThresholdXY;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetLowerThresholdXY Qzh2StgGetLowerThresholdXY;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetUpperThresholdXY Qzh2StgGetUpperThresholdXY;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetRamp Qzh2StgSetRamp;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetRamp Qzh2StgGetRamp;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgInit Qzh2StgInit;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetControlMode Qzh2StgSetControlMode;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetControlMode Qzh2StgGetControlMode;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetSpeedMode Qzh2StgSetSpeedMode;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetSpeedMode Qzh2StgGetSpeedMode;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetControlUnit Qzh2StgGetControlUnit;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetFactor Qzh2StgGetFactor;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetFactor Qzh2StgSetFactor;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetOrigin Qzh2StgGetOrigin;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetDynamics Qzh2StgSetDynamics;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetDynamics Qzh2StgGetDynamics;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgSetRange Qzh2StgSetRange;
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetRange Qzh2StgGetRange;
// The stage has no switches: -1 and (-1, -1), each with error 3/28.
extern "C" QZ_SERVER_EXPORT qz::server::stage::StgGetFootswitchState Qzh2StgGetSwitchState;
extern "C" QZ_SERVER_EXPORT std::int64_t Qzh2StgGetSwitchPosition(std::int32_t, std::int32_t typeId,
                                                                  std::uint32_t* err, ErrorRecord* rec);

// Calibration from n point pairs: the caller's (x[i], y[i]) lies at the
// stand's (X[i], Y[i]). 1 calibrated; 0 for fewer than 3 pairs; -1 when a
// fit fails. Both failures leave the calibration in force as it was.
extern "C" QZ_SERVER_EXPORT std::int32_t Qzh2StgSetCal(std::int32_t n, const double* standX, const double* standY,
                                                       const double* x, const double* y);
// Takes the calibration out of force.
extern "C" QZ_SERVER_EXPORT void Qzh2StgResetCal();
