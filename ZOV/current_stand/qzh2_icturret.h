// Qzh2's IC turret exports (function unit 85), bound under the IC-turret
// tags: position, fine position, their limits and the prism type of each
// of the four positions.
#pragma once

#include "logical_microscope/server_contract.h"

extern "C" QZ_SERVER_EXPORT qz::server::ic_turret::GetIctPos Qzh2GetICTurretPos;
extern "C" QZ_SERVER_EXPORT qz::server::ic_turret::SetIctPos Qzh2SetICTurretPos;
extern "C" QZ_SERVER_EXPORT qz::server::ic_turret::GetIctFinePos Qzh2GetICTurretFinePos;
extern "C" QZ_SERVER_EXPORT qz::server::ic_turret::SetIctFinePos Qzh2SetICTurretFinePos;
extern "C" QZ_SERVER_EXPORT qz::server::ic_turret::GetIctMinMax Qzh2IctGetMinMax;
extern "C" QZ_SERVER_EXPORT qz::server::ic_turret::GetIctSettings Qzh2GetICTurretSettings;
extern "C" QZ_SERVER_EXPORT qz::server::ic_turret::SetIctSettings Qzh2SetICTurretSettings;
extern "C" QZ_SERVER_EXPORT qz::server::ic_turret::GetIctChng Qzh2GetICTurretChanges;
extern "C" QZ_SERVER_EXPORT qz::server::ic_turret::GetIctError Qzh2GetICTurretError;
