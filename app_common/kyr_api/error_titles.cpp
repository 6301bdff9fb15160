#include "app_common/kyr_api/error_titles.h"

namespace qz {

const char* ErrorModuleTitle(std::int32_t module, ModuleTitles titles) {
  switch (module) {
    case 1:
      return "Lamp Error";
    case 2:
      return "Focus Error";
    case 3:
      return "Lens Turret Error";
    case 4:
      return "Lens Error";
    case 5:
      return "Stage Error";
    case 6:
      return "Tube Error";
    case 7:
      return "Tubeoptic Error";
    case 8:
      return "Fluorescence Module Error";
    case 9:
      return "Transmission Diaphraghma Module Error";
    case 10:
      return "Logmic Error";
    case 65535:
      return "Unspecific Error";
    default:
      break;
  }
  if (titles != ModuleTitles::WithPeripherals) return "";
  switch (module) {
    case 11:
      return "Photo Module Error";
    case 12:
      return "Interference Contrast Module Error";
    case 700:
    case 701:
      return "Autofocus Error";
    default:
      return "";
  }
}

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

std::int32_t ModuleCaptionStringId(std::int32_t module, std::int32_t icTurretId) {
  switch (module) {
    case 1:
      return captionid::kLamp;
    case 2:
      return captionid::kFocus;
    case 3:
      return captionid::kNosepiece;
    case 4:
      return captionid::kLens;
    case 5:
      return captionid::kStage;
    case 6:
      return captionid::kTube;
    case 7:
      return captionid::kTubeOptic;
    case 8:
      return captionid::kFluorescence;
    case 9:
      return captionid::kTransmittedLight;
    case 10:
      return captionid::kLogicalMicroscope;
    case 12:
      return icTurretId;
    default:
      return captionid::kNotLocalizable;
  }
}

}  // namespace qz
