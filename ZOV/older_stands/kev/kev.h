// Kev.so: the server of the older upright stands (device tag "KEV", or
// "QZHU" for a server data file named with "hu."): the stand (unit 50)
// with one or two lamps, a focus drive, one or two nosepieces, a
// fluorescence module of four or eight positions, the transmitted-light
// module and the stand's filter names; the stage controller (unit 10) and
// the photo unit (unit 11) on the same line are served by their families'
// exports over Kev's link. Every export serves the tags its comment names
// (map kit/mic/kev.api).
#pragma once

#include <cstdint>

#include "ZOV/older_stands/inverted_rules/shared_exports.h"
#include "ZOV/unit_families/photo_unit/photo_unit_exports.h"
#include "ZOV/unit_families/stage_controller/stage_controller_exports.h"
#include "logical_microscope/server_contract.h"

// The exports Kev shares with Oska (shared_exports.h): OpenKev, CloseKev,
// SetKevZDrivePos, GetKevTurChanges ...
QZINV_DECLARE_SHARED_EXPORTS(Kev)

// ---- nosepiece
extern "C" QZ_SERVER_EXPORT qz::server::turret::SetTurretMode KevSetTurretMode;        // "SetTurretMode"
extern "C" QZ_SERVER_EXPORT qz::server::turret::GetTurretMode KevGetTurretMode;        // "GetTurretMode"
extern "C" QZ_SERVER_EXPORT qz::server::turret::GetMaxTurretHoles KevTurGetMaxHoles;   // "GetMaxTurretHoles"

// ---- fluorescence module
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::SetFbPos SetKevFilterblock;      // "SetFbPos"
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::GetFbPos GetKevFilterblock;      // "GetFbPos"
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::SetShutterPos SetKevShutter;     // "SetShutterPos"
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::GetShutterPos GetKevShutter;     // "GetShutterPos"
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::GetFloChng GetKevFluoChanges;    // "GetFloChng"
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::GetFiltercubeName GetKevFiltercubeName;  // "GetFiltercubeName"
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::SetFiltercubeName SetKevFiltercubeName;  // "SetFiltercubeName"
// "AdvOrviaFilterNameHandling": whether the stand has its own filter names
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::AdvOrviaFilterNameHandling KevAdvOrviaFilterNameHandling;
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::GetOrviaFilterNameAndType KevGetOrviaFilterNameAndType;
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::SetOrviaFilterNameAndType KevSetOrviaFilterNameAndType;

// ---- transmitted-light module
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::GetFldDiaPos GetKevFieldDiaPos;       // "GetFldDiaPos"
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::SetFldDiaPos SetKevFieldDiaPos;       // "SetFldDiaPos"
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::GetApeDiaPos GetKevApertureDiaPos;    // "GetApeDiaPos"
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::SetApeDiaPos SetKevApertureDiaPos;    // "SetApeDiaPos"
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::GetTopLens GetKevTopLensPos;          // "GetTopLens"
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::SetTopLens SetKevTopLensPos;          // "SetTopLens"
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::GetTrdChng GetKevTradiChanges;        // "GetTrdChng"
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::GetTrdError GetKevTradiError;         // "GetTrdError"

// ---- tags of the families the stand has no function for: error 3/28,
// result 0, nothing sent (KevGetDummy and KevSetDummy serve the NoArgs and
// IntArg tags: "GetFloMaxFilterNo", "GetTrdManualControl",
// "SetTrdManualControl", "TrdInitFieldDia", "TrdStoreOffsetFieldDia",
// "TrdInitApertureDia", "TrdStoreOffsetApertureDia", the condenser disk's
// and polarizer's positions)
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::GetFloAllOrviaFilerNamesAndType KevFilterListDummy;
// "GetTrdDescription", "GetTrdVersion"
extern "C" QZ_SERVER_EXPORT qz::server::BufferArg KevTextDummy;
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::GetTrdState KevTrdStateDummy;
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::GetTrdMinMax KevTrdMinMaxDummy;
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::GetTrdCondDiskPosFiltername KevGetCondDiskNameDummy;
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::SetTrdCondDiskPosFiltername KevSetCondDiskNameDummy;
