// Qzh2's focus-drive exports (function unit 71), bound under the focus
// tags. Positions are stand units: mode 2 absolute, every other mode
// relative to the upper limit (the zero position).
#pragma once

#include "logical_microscope/server_contract.h"

// Declares the focus exports as C functions typed by the server contract, so a definition whose
// parameters differ from the contract does not compile. Return values follow no single pattern:
// most getters give the value or -1, while threshold setters give 1 or 0, and ramp and maximum
// speed setters give back the value they sent. Callers have to test each result by its own rule.
extern "C" QZ_SERVER_EXPORT qz::server::focus::SetZDrivePos Qzh2ZdrSetPos;
extern "C" QZ_SERVER_EXPORT qz::server::focus::SetZDriveOffs Qzh2ZdrSetOffs;
extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZDrivePos Qzh2ZdrGetPos;
extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZdriveChng Qzh2ZdrGetChanges;
extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZdriveErr Qzh2ZdrGetError;
// A continuous move that takes a signed speed; Qzh2ZdrStopMove sends the stop.
extern "C" QZ_SERVER_EXPORT qz::server::focus::MoveZdrive Qzh2ZdrMove;
extern "C" QZ_SERVER_EXPORT qz::server::focus::StopZdriveMove Qzh2ZdrStopMove;
extern "C" QZ_SERVER_EXPORT qz::server::focus::IsZDriveMoving Qzh2ZdrIsMoving;
extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZDriveModes Qzh2ZdrGetModes;
extern "C" QZ_SERVER_EXPORT qz::server::focus::SetZDriveLowerThreshold Qzh2ZdrSetLowerThreshold;
// Changing this limit also moves the zero of relative positions.
extern "C" QZ_SERVER_EXPORT qz::server::focus::SetZDriveUpperThreshold Qzh2ZdrSetUpperThreshold;
extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZDriveLowerThreshold Qzh2ZdrGetLowerThreshold;
extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZDriveUpperThreshold Qzh2ZdrGetUpperThreshold;
extern "C" QZ_SERVER_EXPORT qz::server::focus::SetZDriveStep Qzh2ZdrSetStepWidth;
extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZDriveStep Qzh2ZdrGetStepWidth;
extern "C" QZ_SERVER_EXPORT qz::server::focus::SetZDriveRamp Qzh2ZdrSetRamp;
extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZDriveRamp Qzh2ZdrGetRamp;
extern "C" QZ_SERVER_EXPORT qz::server::focus::SetZDriveMaxSpeed Qzh2ZdrSetMaxSpeed;
extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZDriveMaxSpeed Qzh2ZdrGetMaxSpeed;
