// Helpers of the nosepiece and focus pages: a lamp's brightness in control
// units whatever units the lamp shows, a distance in micrometres in the
// focus drive's unit, and lowering the focus drive to a safe position
// before the nosepiece turns. None shows a message; the error flag
// (optional) tells the caller to report.
#pragma once

#include "app_common/kyr_api/kyr_api.h"

namespace qz {

// The brightness in control units, or -1 (flag 1) when the lamp's units
// could not be read or switched; the lamp's units end as they were.
int GetLampBrightnessInControlUnits(KyrApi& kyr, LmpHandle* lamp, int* error);

// A distance in micrometres in the focus drive's selected unit, by the
// calibration of its unit table. err is set when the calibration could not
// be read (the result is then 0).
std::int32_t FocusMicronsToUnits(KyrApi& kyr, ZdrHandle* focus, double microns, std::uint32_t* err);

// Drives the focus to its lower threshold (control units), or 4000 microns
// down when none is set; the drive's units end as "Microns". TRUE when the
// move was commanded without error.
bool LowerFocusToSafePosition(KyrApi& kyr, ZdrHandle* focus, int* error);

}  // namespace qz
