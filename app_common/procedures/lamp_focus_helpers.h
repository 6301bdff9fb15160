// Two helpers of the nosepiece pages: a lamp's brightness in control units
// whatever units the lamp shows, and lowering the focus drive to a safe
// position before the nosepiece turns. Neither shows a message; the error
// flag (optional) tells the caller to report.
#pragma once

#include "app_common/kyr_api/kyr_api.h"

namespace qz {

// The brightness in control units, or -1 (flag 1) when the lamp's units
// could not be read or switched; the lamp's units end as they were.
int GetLampBrightnessInControlUnits(KyrApi& kyr, LmpHandle* lamp, int* error);

// Drives the focus to its lower threshold (control units), or 4000 microns
// down when none is set; the drive's units end as "Microns". TRUE when the
// move was commanded without error.
bool LowerFocusToSafePosition(KyrApi& kyr, ZdrHandle* focus, int* error);

}  // namespace qz
