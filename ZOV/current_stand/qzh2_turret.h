// Qzh2's nosepiece exports (function unit 76), bound under the objective
// turret tags, with the objective settings the stand keeps per nosepiece
// position (and the condenser settings of unit 82 kept per position).
//
// The objective settings travel as nine slots in this order: Mag, Phase,
// DIM, Parf, Step, ICPrism, ApertDia, FieldDia, ConTop. A read fills the one
// slot the caller marked non-zero (for Parf: the request number); a write
// sends the one setting its slots select (Mag codes below 0 select by code).
#pragma once

#include "logical_microscope/server_contract.h"

extern "C" QZ_SERVER_EXPORT qz::server::turret::GetActiveLens Qzh2TurGetActiveLens;
extern "C" QZ_SERVER_EXPORT qz::server::turret::SetActiveLens Qzh2TurSetActiveLens;
extern "C" QZ_SERVER_EXPORT qz::server::turret::SetTurretPosRel Qzh2TurSetPosRelative;
extern "C" QZ_SERVER_EXPORT qz::server::turret::GetTurretID Qzh2TurGetID;
extern "C" QZ_SERVER_EXPORT qz::server::turret::GetMaxTurretHoles Qzh2TurGetMaxHoles;
extern "C" QZ_SERVER_EXPORT qz::server::turret::GetTurretChng Qzh2TurGetChanges;
extern "C" QZ_SERVER_EXPORT qz::server::turret::GetTurretErr Qzh2TurGetError;
extern "C" QZ_SERVER_EXPORT qz::server::turret::SetTurretMode Qzh2TurSetMode;
extern "C" QZ_SERVER_EXPORT qz::server::turret::GetTurretMode Qzh2TurGetMode;
extern "C" QZ_SERVER_EXPORT qz::server::turret::SetTurretImmDryMode Qzh2TurSetImmDryMode;
extern "C" QZ_SERVER_EXPORT qz::server::turret::GetTurretImmDryMode Qzh2TurGetImmDryMode;
extern "C" QZ_SERVER_EXPORT qz::server::turret::GetObjSettings Qzh2TurGetSettings;
extern "C" QZ_SERVER_EXPORT qz::server::turret::SetObjSettings Qzh2TurSetSettings;
