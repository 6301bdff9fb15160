// Oska.so: the server of the older inverted stand (device tag "OSKA"):
// the stand (unit 50) with one or two lamps, a focus drive, a six-position
// nosepiece, a fluorescence module of four cubes with a shutter and an IC
// turret; the stage controller (unit 10) and the photo unit (unit 11) on
// the same line are served by their families' exports
// (stage_controller_exports.h, photo_unit_exports.h) over Oska's link.
// Every export serves the tags its comment names (map kit/mic/oska.api).
#pragma once

#include <cstdint>

#include "photo_unit_exports.h"
#include "server_contract.h"
#include "stage_controller_exports.h"

// ---- stand
extern "C" QZ_SERVER_EXPORT qz::server::stand::Open OpenOska;                          // "Open" (every component)
extern "C" QZ_SERVER_EXPORT qz::server::stand::Close CloseOska;                        // "Close"
extern "C" QZ_SERVER_EXPORT qz::server::stand::SetManualControl OskaSetManualControl;  // "SetManualControl"
extern "C" QZ_SERVER_EXPORT qz::server::stand::SetAckMode OskaSetAckMode;              // "SetAckMode"
extern "C" QZ_SERVER_EXPORT qz::server::stand::GetAckMode OskaGetAckMode;              // "GetAckMode"
extern "C" QZ_SERVER_EXPORT qz::server::stand::ByPass OskaByPass;                      // "ByPass"
extern "C" QZ_SERVER_EXPORT qz::server::stand::SetTimeout OskaSetTimeout;              // "SetTimeout"
extern "C" QZ_SERVER_EXPORT qz::server::stand::GetTimeout OskaGetTimeout;              // "GetTimeout"
extern "C" QZ_SERVER_EXPORT qz::server::stand::SetStandSettings SetOskaStandSettings;  // "SetStandSettings"
extern "C" QZ_SERVER_EXPORT qz::server::stand::GetStandSettings GetOskaStandSettings;  // "GetStandSettings"
extern "C" QZ_SERVER_EXPORT qz::server::stand::GetStandEpromVersion GetOskaEpromVersion;  // "GetStandEpromVersion"
extern "C" QZ_SERVER_EXPORT qz::server::stand::GetSetupChanges GetOskaSetupChanges;       // "GetSetupChanges"
// No tag: the link's open count; the presence check of a component.
extern "C" QZ_SERVER_EXPORT qz::server::NoArgs OskaGetOpenCount;
extern "C" QZ_SERVER_EXPORT qz::server::TextArg OskaFunctionUnitPresent;

// ---- lamps
extern "C" QZ_SERVER_EXPORT qz::server::lamp::SetLamp SetOskaLamp;            // "SetLamp"
extern "C" QZ_SERVER_EXPORT qz::server::lamp::GetLamp GetOskaLamp;            // "GetLamp"
extern "C" QZ_SERVER_EXPORT qz::server::lamp::GetLampErr GetOskaLmpError;     // "GetLampErr"
extern "C" QZ_SERVER_EXPORT qz::server::lamp::GetLampChng GetOskaLmpChanges;  // "GetLampChng"

// ---- focus drive
extern "C" QZ_SERVER_EXPORT qz::server::focus::SetZDrivePos SetOskaZDrivePos;      // "SetZDrivePos"
extern "C" QZ_SERVER_EXPORT qz::server::focus::SetZDriveOffs SetOskaZDriveOffs;    // "SetZDriveOffs"
extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZDrivePos GetOskaZDrivePos;      // "GetZDrivePos"
extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZdriveErr GetOskaZdrError;       // "GetZdriveErr"
extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZdriveChng GetOskaZdrChanges;    // "GetZdriveChng"
extern "C" QZ_SERVER_EXPORT qz::server::focus::MoveZdrive OskaMoveZDrive;          // "MoveZdrive"
extern "C" QZ_SERVER_EXPORT qz::server::focus::StopZdriveMove OskaStopZDriveMove;  // "StopZdriveMove"
extern "C" QZ_SERVER_EXPORT qz::server::focus::IsZDriveMoving OskaIsZDriveMoving;  // "IsZDriveMoving"
extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZDriveModes OskaGetZdriveModes;  // "GetZDriveModes"
extern "C" QZ_SERVER_EXPORT qz::server::focus::SetZDriveLowerThreshold SetOskaLowerThreshold;
extern "C" QZ_SERVER_EXPORT qz::server::focus::SetZDriveUpperThreshold SetOskaUpperThreshold;
extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZDriveLowerThreshold GetOskaLowerThreshold;
extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZDriveUpperThreshold GetOskaUpperThreshold;
extern "C" QZ_SERVER_EXPORT qz::server::focus::SetZDriveStep SetOskaZDriveStepWidth;  // "SetZDriveStep"
extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZDriveStep GetOskaZDriveStepWidth;  // "GetZDriveStep"

// ---- nosepiece
extern "C" QZ_SERVER_EXPORT qz::server::turret::GetTurretID GetOskaTurretID;               // "GetTurretID"
extern "C" QZ_SERVER_EXPORT qz::server::turret::SetActiveLens SetOskaActiveLens;           // "SetActiveLens"
extern "C" QZ_SERVER_EXPORT qz::server::turret::GetActiveLens GetOskaActiveLens;           // "GetActiveLens"
extern "C" QZ_SERVER_EXPORT qz::server::turret::SetTurretPosRel SetOskaTurPosRelative;     // "SetTurretPosRel"
extern "C" QZ_SERVER_EXPORT qz::server::turret::SetTurretMode OskaSetTurretMode;           // "SetTurretMode"
extern "C" QZ_SERVER_EXPORT qz::server::turret::GetTurretMode OskaGetTurretMode;           // "GetTurretMode"
extern "C" QZ_SERVER_EXPORT qz::server::turret::GetMaxTurretHoles OskaTurGetMaxHoles;      // "GetMaxTurretHoles"
extern "C" QZ_SERVER_EXPORT qz::server::turret::SetTurretImmDryMode SetOskaTurImmDryMode;  // "SetTurretImmDryMode"
extern "C" QZ_SERVER_EXPORT qz::server::turret::GetTurretImmDryMode GetOskaTurImmDryMode;  // "GetTurretImmDryMode"
extern "C" QZ_SERVER_EXPORT qz::server::turret::GetTurretErr GetOskaTurError;             // "GetTurretErr"
extern "C" QZ_SERVER_EXPORT qz::server::turret::GetTurretChng GetOskaTurChanges;          // "GetTurretChng"
extern "C" QZ_SERVER_EXPORT qz::server::turret::GetObjSettings GetOskaObjectiveSettings;  // "GetObjSettings"
extern "C" QZ_SERVER_EXPORT qz::server::turret::SetObjSettings SetOskaObjectiveSettings;  // "SetObjSettings"

// ---- fluorescence module
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::SetFbPos SetOskaFilterblock;        // "SetFbPos"
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::GetFbPos GetOskaFilterblock;        // "GetFbPos"
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::SetShutterPos SetOskaShutter;       // "SetShutterPos"
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::GetShutterPos GetOskaShutter;       // "GetShutterPos"
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::GetFloError GetOskaFluoError;       // "GetFloError"
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::GetFloChng GetOskaFluoChanges;      // "GetFloChng"
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::GetFiltercubeName GetOskaFiltercubeName;  // "GetFiltercubeName"
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::SetFiltercubeName SetOskaFiltercubeName;  // "SetFiltercubeName"

// ---- IC turret
extern "C" QZ_SERVER_EXPORT qz::server::ic_turret::GetIctPos GetOskaICTurretPos;            // "GetIctPos"
extern "C" QZ_SERVER_EXPORT qz::server::ic_turret::GetIctError GetOskaICTurretError;        // "GetIctError"
extern "C" QZ_SERVER_EXPORT qz::server::ic_turret::GetIctChng GetOskaICTurretChanges;       // "GetIctChng"
extern "C" QZ_SERVER_EXPORT qz::server::ic_turret::GetIctSettings GetOskaICTurretSettings;  // "GetIctSettings"
extern "C" QZ_SERVER_EXPORT qz::server::ic_turret::SetIctSettings SetOskaICTurretSettings;  // "SetIctSettings"

// ---- tags of the families the stand has no function for: error 3/28,
// result 0, nothing sent
// "AdvOrviaFilterNameHandling", "GetFloMaxFilterNo", "GetIctFinePos"
extern "C" QZ_SERVER_EXPORT qz::server::NoArgs OskaGetDummy;
// "SetIctPos", "SetIctFinePos"
extern "C" QZ_SERVER_EXPORT qz::server::IntArg OskaSetDummy;
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::GetOrviaFilterNameAndType OskaGetFilterNameDummy;
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::SetOrviaFilterNameAndType OskaSetFilterNameDummy;
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::GetFloAllOrviaFilerNamesAndType OskaFilterListDummy;
extern "C" QZ_SERVER_EXPORT qz::server::ic_turret::GetIctMinMax OskaIctMinMaxDummy;
