/*
 * Turns the numbers of an error record into words, caption ids and yes-or-no answers. The naming
 * functions are plain switches on the module or class, each with its own value for an unknown
 * number. The predicates build on one another: IsLineLost is the narrowest, IsReplyLostOrGarbled
 * adds damaged replies, and IsReplyLostOrUnitSilent adds missing hardware, so a number added to
 * the first widens all three.
 */
#include "app_common/kyr_api/error_titles.h"

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "logical_microscope/server_contract.h"

namespace qz {

const char* ErrorModuleTitle(std::int32_t module, ModuleTitles titles) {
  switch (module) {
    case server::kTypeLamp:
      return "Lamp Error";
    case server::kTypeFocus:
      return "Focus Error";
    case server::kTypeTurret:
      return "Lens Turret Error";
    case server::kTypeLens:
      return "Lens Error";
    case server::kTypeStage:
      return "Stage Error";
    case server::kTypeTube:
      return "Tube Error";
    case server::kTypeTubeoptic:
      return "Tubeoptic Error";
    case server::kTypeFluomod:
      return "Fluorescence Module Error";
    case server::kTypeTrdiamod:
      return "Transmission Diaphraghma Module Error";
    case server::kTypeStand:
      return "Logmic Error";
    case 65535:
      return "Unspecific Error";
    default:
      break;
  }
  // The titles above hold for both settings; only the peripherals below depend on the caller's
  // choice. The photo unit (11) under Components therefore gives "", as an unknown module does.
  if (titles != ModuleTitles::WithPeripherals) return "";
  switch (module) {
    case server::kTypePhoto:
      return "Photo Module Error";
    case server::kTypeICTurret:
      return "Interference Contrast Module Error";
    case server::kTypeAutofocus:
    case server::kTypeFocusScore:
      return "Autofocus Error";
    default:
      return "";
  }
}

// Class 0 has a name of its own, so an unlisted class gives nullptr instead, which a caller must
// test before using the result as text.
const char* ErrorClassName(std::int32_t errClass) {
  switch (errClass) {
    case 0:
      return "Unknown Error Class";
    case 1:
      return "Communication Error";
    case 2:
      return "Hardware Error";
    case 3:
      return "General Error";
    default:
      return nullptr;
  }
}

// The photo unit, the autofocus and the unspecific module 65535 have titles above but no caption
// id here, so they end at kNotLocalizable.
std::int32_t ModuleCaptionStringId(std::int32_t module, std::int32_t icTurretId) {
  switch (module) {
    case server::kTypeLamp:
      return captionid::kLamp;
    case server::kTypeFocus:
      return captionid::kFocus;
    case server::kTypeTurret:
      return captionid::kNosepiece;
    case server::kTypeLens:
      return captionid::kLens;
    case server::kTypeStage:
      return captionid::kStage;
    case server::kTypeTube:
      return captionid::kTube;
    case server::kTypeTubeoptic:
      return captionid::kTubeOptic;
    case server::kTypeFluomod:
      return captionid::kFluorescence;
    case server::kTypeTrdiamod:
      return captionid::kTransmittedLight;
    case server::kTypeStand:
      return captionid::kLogicalMicroscope;
    case server::kTypeICTurret:
      return icTurretId;
    default:
      return captionid::kNotLocalizable;
  }
}

bool IsFunctionMissing(const ErrorRecord& record) { return record.errClass == 3 && record.number == 28; }

// The class is tested first, because the numbers below count as a lost line only within class 1.
bool IsLineLost(const ErrorRecord& record) {
  if (record.errClass != 1) return false;
  switch (record.number) {
    case 502:  // port error
    case 503:  // timed out
    case 513:  // not connected with the PC
    case 514:  // no connection possible
      return true;
    default:
      return false;
  }
}

bool IsReplyLostOrGarbled(const ErrorRecord& record) {
  return IsLineLost(record) ||
         (record.errClass == kClassPort && (record.number == kErrNoCarriageReturn || record.number == kErrBadData));
}

// The hardware number is matched whatever the record's class, unlike the port errors before it.
bool IsReplyLostOrUnitSilent(const ErrorRecord& record) {
  return IsReplyLostOrGarbled(record) || record.number == kErrNoHardware;
}

}  // namespace qz
