// Oska.so: the server of the older inverted stand (device tag "OSKA"):
// the stand (unit 50) with one or two lamps, a focus drive, a six-position
// nosepiece, a fluorescence module of four cubes with a shutter and an IC
// turret; the stage controller (unit 10) and the photo unit (unit 11) on
// the same line are served by their families' exports
// (stage_controller_exports.h, photo_unit_exports.h) over Oska's link.
// Every export serves the tags its comment names (map kit/mic/oska.api).
#pragma once

#include <cstdint>

#include "ZOV/older_stands/inverted_rules/shared_exports.h"
#include "ZOV/unit_families/photo_unit/photo_unit_exports.h"
#include "ZOV/unit_families/stage_controller/stage_controller_exports.h"
#include "logical_microscope/server_contract.h"

// The exports Oska shares with Kev (shared_exports.h): OpenOska,
// CloseOska, SetOskaZDrivePos, GetOskaTurChanges ...
QZINV_DECLARE_SHARED_EXPORTS(Oska)

// ---- nosepiece
extern "C" QZ_SERVER_EXPORT qz::server::turret::SetTurretMode OskaSetTurretMode;           // "SetTurretMode"
extern "C" QZ_SERVER_EXPORT qz::server::turret::GetTurretMode OskaGetTurretMode;           // "GetTurretMode"
extern "C" QZ_SERVER_EXPORT qz::server::turret::GetMaxTurretHoles OskaTurGetMaxHoles;      // "GetMaxTurretHoles"

// ---- fluorescence module
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::SetFbPos SetOskaFilterblock;        // "SetFbPos"
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::GetFbPos GetOskaFilterblock;        // "GetFbPos"
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::SetShutterPos SetOskaShutter;       // "SetShutterPos"
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::GetShutterPos GetOskaShutter;       // "GetShutterPos"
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
// (OskaGetDummy: "AdvOrviaFilterNameHandling", "GetFloMaxFilterNo",
// "GetIctFinePos"; OskaSetDummy: "SetIctPos", "SetIctFinePos")
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::GetOrviaFilterNameAndType OskaGetFilterNameDummy;
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::SetOrviaFilterNameAndType OskaSetFilterNameDummy;
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::GetFloAllOrviaFilerNamesAndType OskaFilterListDummy;
extern "C" QZ_SERVER_EXPORT qz::server::ic_turret::GetIctMinMax OskaIctMinMaxDummy;
