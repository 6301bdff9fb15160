// Kem.so: the server of the simplest older stand (device tag "KEM"): the
// stand (unit 50) with a lamp, a focus drive and a nosepiece it only reads.
// Every export serves the tags its comment names (map kit/mic/kem.api) and
// speaks unit 50's commands through the serial-client module; what the
// stand lacks gives error 3/28.
#pragma once

#include <cstdint>

#include "logical_microscope/server_contract.h"


// ---- stand
extern "C" QZ_SERVER_EXPORT qz::server::stand::Open OpenKem;                          // "Open" (every component)
extern "C" QZ_SERVER_EXPORT qz::server::stand::Close CloseKem;                        // "Close"
extern "C" QZ_SERVER_EXPORT qz::server::stand::SetManualControl KemSetManualControl;  // "SetManualControl"
extern "C" QZ_SERVER_EXPORT qz::server::stand::SetAckMode KemSetAckMode;              // "SetAckMode"
extern "C" QZ_SERVER_EXPORT qz::server::stand::GetAckMode KemGetAckMode;              // "GetAckMode"
extern "C" QZ_SERVER_EXPORT qz::server::stand::ByPass KemByPass;                      // "ByPass"
extern "C" QZ_SERVER_EXPORT qz::server::stand::SetTimeout KemSetTimeout;              // "SetTimeout"
extern "C" QZ_SERVER_EXPORT qz::server::stand::GetTimeout KemGetTimeout;              // "GetTimeout"
extern "C" QZ_SERVER_EXPORT qz::server::stand::GetStandEpromVersion GetKemEpromVersion;  // "GetStandEpromVersion"
extern "C" QZ_SERVER_EXPORT qz::server::stand::GetSetupChanges GetKemSetupChanges;       // "GetSetupChanges"
// No tag: the link's open count; a step sequence of the focus drive.
extern "C" QZ_SERVER_EXPORT qz::server::NoArgs KemGetOpenCount;
extern "C" QZ_SERVER_EXPORT qz::server::IntArg KemStep;

// ---- lamp
extern "C" QZ_SERVER_EXPORT qz::server::lamp::SetLamp SetKemLamp;             // "SetLamp"
extern "C" QZ_SERVER_EXPORT qz::server::lamp::GetLamp GetKemLamp;             // "GetLamp"
extern "C" QZ_SERVER_EXPORT qz::server::lamp::GetLampErr GetKemLmpError;      // "GetLampErr"
extern "C" QZ_SERVER_EXPORT qz::server::lamp::GetLampChng GetKemLmpChanges;   // "GetLampChng"

// ---- focus drive
extern "C" QZ_SERVER_EXPORT qz::server::focus::SetZDrivePos SetKemZDrivePos;          // "SetZDrivePos"
extern "C" QZ_SERVER_EXPORT qz::server::focus::SetZDriveOffs SetKemZDriveOffs;        // "SetZDriveOffs"
extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZDrivePos GetKemZDrivePos;          // "GetZDrivePos"
extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZdriveErr GetKemZdrError;           // "GetZdriveErr"
extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZdriveChng GetKemZdrChanges;        // "GetZdriveChng"
extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZDriveModes KemGetZdriveModes;      // "GetZDriveModes"
extern "C" QZ_SERVER_EXPORT qz::server::focus::SetZDriveStep SetKemZDriveStepWidth;   // "SetZDriveStep"
// "SetZDriveLowerThreshold", "SetZDriveUpperThreshold"; "Get..." of both
extern "C" QZ_SERVER_EXPORT qz::server::IntArg SetKemThreshold;
extern "C" QZ_SERVER_EXPORT qz::server::NoArgs GetKemThreshold;

// ---- nosepiece
extern "C" QZ_SERVER_EXPORT qz::server::turret::GetActiveLens GetKemActiveLens;   // "GetActiveLens"
extern "C" QZ_SERVER_EXPORT qz::server::turret::GetTurretID GetKemTurretID;       // "GetTurretID"
extern "C" QZ_SERVER_EXPORT qz::server::turret::GetTurretErr GetKemTurError;      // "GetTurretErr"
extern "C" QZ_SERVER_EXPORT qz::server::turret::GetTurretChng GetKemTurChanges;   // "GetTurretChng"
extern "C" QZ_SERVER_EXPORT qz::server::turret::GetObjSettings GetKemObjectiveSettings;  // "GetObjSettings"
extern "C" QZ_SERVER_EXPORT qz::server::turret::SetObjSettings SetKemObjectiveSettings;  // "SetObjSettings"

// ---- what the stand lacks: error 3/28, result 0
// "SetStandSettings", "MoveZdrive", "SetActiveLens", "SetTurretMode",
// "SetTurretPosRel", "SetTurretImmDryMode"
extern "C" QZ_SERVER_EXPORT qz::server::IntArg KemSetDummy;
// "GetStandSettings", "StopZdriveMove", "IsZDriveMoving", "GetZDriveStep",
// "GetTurretMode", "GetMaxTurretHoles", "GetTurretImmDryMode"
extern "C" QZ_SERVER_EXPORT qz::server::NoArgs KemGetDummy;
