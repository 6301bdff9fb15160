// How the applications name an error record in a message: a title for its
// module (component type id) and a name for its class, or the string id of
// the component's name their error boxes are captioned with.
#pragma once

#include <cstdint>

#include "UTILS/QZ_UTILS/qz_utils.h"

namespace qz {

// Which modules have a title: the logical microscope's components 1 to 10
// and "Unspecific Error" (65535), and with the peripherals also the photo
// unit (11), the IC turret (12) and the autofocus (700, 701).
enum class ModuleTitles { Components, WithPeripherals };

// "Focus Error", "Logmic Error", ...; "" for a module without a title.
const char* ErrorModuleTitle(std::int32_t module, ModuleTitles titles);
// "Unknown Error Class" (0), "Communication Error" (1), "Hardware Error"
// (2), "General Error" (3); nullptr for another class.
const char* ErrorClassName(std::int32_t errClass);

// The string ids of the component names the control program and the setup
// wizard caption their error boxes with (each program's string table holds
// the texts; the IC turret's id is each program's own).
namespace captionid {
inline constexpr std::int32_t kLogicalMicroscope = 59153;
inline constexpr std::int32_t kLamp = 59154;
inline constexpr std::int32_t kFocus = 59155;
inline constexpr std::int32_t kLens = 59156;
inline constexpr std::int32_t kStage = 59157;
inline constexpr std::int32_t kTube = 59159;
inline constexpr std::int32_t kTubeOptic = 59160;
inline constexpr std::int32_t kFluorescence = 59161;
inline constexpr std::int32_t kTransmittedLight = 59162;
inline constexpr std::int32_t kNotLocalizable = 59163;
inline constexpr std::int32_t kNosepiece = 59164;
}  // namespace captionid

// The caption's string id of a record's module; icTurretId for the IC turret
// (12), kNotLocalizable for a module without a name.
std::int32_t ModuleCaptionStringId(std::int32_t module, std::int32_t icTurretId);

// A port or protocol error of a line on which the device no longer answers
// (port error, time-out, not connected, no connection possible).
bool IsLineLost(const ErrorRecord& record);
// A reply lost or garbled on the line: IsLineLost, a reply without its end
// and one whose data are no answer. The next call may well get its answer.
bool IsReplyLostOrGarbled(const ErrorRecord& record);
// IsReplyLostOrGarbled, or a unit that gave no answer, which the servers of
// the older and the stereo stands report as no hardware present.
bool IsReplyLostOrUnitSilent(const ErrorRecord& record);

// The component has no such function (class 3, error 28): the stand or its
// server does not offer it.
bool IsFunctionMissing(const ErrorRecord& record);

}  // namespace qz
