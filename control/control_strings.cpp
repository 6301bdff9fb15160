#include "control_strings.h"

#include <map>

namespace pelvoran {

namespace {

const std::map<std::int32_t, std::string>& EnglishTexts() {
  static const std::map<std::int32_t, std::string> kTexts{
      {text::kInitialisingServer, "Initialising Microscope Server"},
      {text::kInitialisingNosepiece, "Initialising Nosepiece"},
      {text::kInitialisingFocus, "Initialising Focus-Drive"},
      {text::kInitialisingLamp1, "Initialising Lamp 1"},
      {text::kInitialisingLamp2, "Initialising Lamp 2"},
      {text::kInitialisingTube, "Initialising Tube"},
      {text::kInitialisingTubeOptic, "Initialising Tube optic"},
      {text::kInitialisingTransmittedLight, "Initialising Transm. Light Module"},
      {text::kInitialisingFluorescence, "Initialising Fluorescence Module"},
      {text::kInitialisingStage, "Initialising Stage"},
      {text::kInitialisingIcTurret, "IC Turret"},
      {text::kLowerFocusForStage,
       "Pelvoran will now initialise the stage.\n\nPlease lower the focus drive to a safe z-position,\n\nthen press "
       "[OK] !"},
      {text::kInformationCaption, "Information"},
      {text::kUserSettingsDamaged,
       "The user settings file is damaged ! Pelvoran will now use the  standard settings."},
      {text::kCaptionLogicalMicroscope, "Logical microscope"},
      {text::kCaptionLamp, "Lamp"},
      {text::kCaptionFocus, "Focus"},
      {text::kCaptionLens, "Lens"},
      {text::kCaptionStage, "Stage"},
      {text::kCaptionTube, "Tube"},
      {text::kCaptionTubeOptic, "Tube Optic"},
      {text::kCaptionFluorescence, "Fluorescence module"},
      {text::kCaptionTransmittedLight, "Transmission light module"},
      {text::kCaptionNotLocalizable, "Not localizable component"},
      {text::kCaptionNosepiece, "Nosepiece"},
      {text::kCaptionIcTurret, "IC Turret"},
      {text::kNotDefined, "     not defined     "},
      {text::kUnknown, "Unknown"},
      {text::kMagnificationEmpty, "Empty"},
      {text::kImmersionDry, "Dry"},
      {text::kImmersionCombi, "Combi"},
      {text::kOpenFileErrorCaption, "Error - Open file"},
      {text::kFilterFileDamaged, "File <KEV.I&I> damaged or bad version ! "},
  };
  return kTexts;
}

}  // namespace

std::string ControlStringTable::Text(std::int32_t id) const {
  const auto& texts = EnglishTexts();
  auto it = texts.find(id);
  return it == texts.end() ? std::string() : it->second;
}

}  // namespace pelvoran
