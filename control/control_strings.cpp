/*
 * Supplies the control program's English wording by numeric id. Two maps stand behind
 * ControlStringTable::Text: the one built here, searched first, and MotionSheetTexts(), searched
 * only when the first has no entry. TextOr works the other way round: it asks a given string table
 * first and falls back to a given English map. In both, an empty string is the sign for "no text",
 * so a missing id raises no error and shows up as a blank.
 */
#include "control/control_strings.h"

#include <map>

namespace pelvoran {

namespace {

// Builds the map on the first call and hands out the same object afterwards. Because it is a
// function-local static, its construction is thread-safe and other static objects can use it
// without depending on initialisation order across files. The returned reference stays valid until
// static objects are destroyed at exit.
const std::map<std::int32_t, std::string>& EnglishTexts() {
  // Ids must differ: std::map keeps the first of two entries with an equal key and drops the later
  // one silently. Some ids come from qz::captionid or qzui rather than from literals in the text
  // namespace, so check those too when adding one. Ampersands, line breaks, padding spaces and %s
  // are part of the texts.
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
      {text::kUserSettingsNotWritten, "Pelvoran could not write its user settings into the file"},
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
      {text::kAboutCommand, "&About Pelvoran..."},
      {text::kServerNotInitialised,
       "MIC could not initialize the logical microscope server.\nPlease proofe your configuration/physical "
       "connections !\n\n....Shutdown application."},
      {text::kNoComponentsConfigured,
       "The configuration %s has no components of the microscope.\nSet the microscope up with the setup wizard "
       "Sundrell, or choose its components with the configuration editor Calvestr.\n\n....Shutdown application."},
      {text::kMicroscopeControl, "Microscope control"},
      {text::kLoadingUserData, "Loading user data"},
      {text::kLoadingStandSetupData, "Loading stand setup data"},
      {text::kInitialisingUserInterface, "Initialising user interface"},
      {text::kDemoMode, "Demo Mode"},
      {text::kLamp1Module, "Lamp 1 module"},
      {text::kTransmittedLightModule, "Transmission light module"},
      {text::kFocusDrive, "Focus Drive"},
      {text::kTubeTitle, "Tube"},
      {text::kMainSetupTip, "Global settings for the Pelvoran application"},
      {text::kStageModuleTip, "Stage module"},
      {text::kInformationTip, "Total magnification and object field size for the TV tube exits"},
      {text::kTubeOpticTip, "Tube Optic"},
      {text::kAutofocusTitle, "Autofocus"},
      {text::kFluorescenceModule, "Fluorescence module"},
      {text::kNosepieceTitle, "Nosepiece"},
      {text::kStageModule, "Stage module"},
      {text::kDicTip, "UJO2 DIC (Difference Interference Contrast) Adjustment"},
      {text::kPcoTip, "UJO2 PCO (Procedure Change Over) Adjustment"},
      {text::kCondenserTip, "UJO2 Condensor Adjustment"},
      {text::kCondenserSettingsTitle, "UJO2 Condensor Settings"},
      {text::kProcedureChangeOverTitle, "UJO2 Procedure Change Over"},
      {text::kNosepieceMissingCaption, "ERROR:  Nosepiece is not available !"},
      {text::kInsertNosepiece, "Please insert the nosepiece into the microscope\nthen press <OK> to continue ! "},
      {text::kNosepieceInitCaption, "ERROR: Initializing Nosepiece !"},
      {text::kInsertPreviousNosepiece, "Please insert the previous Nosepiece (or switch ID),\nthen press [OK] !"},
      {text::kNosepieceUnresolved, "Pelvoran could\u00b4nt resolve this error - shut down the application !"},
      {text::kVersion, "Version"},
      {text::kMicroscopeLine, "Microscope: "},
      {text::kProgressTitle, "Microscope control application"},
      {text::kFluorescenceKeys, "Fluorescence Keys:"},
      {qzui::kProgramTitleString, "Pelvoran"},
  };
  return kTexts;
}

}  // namespace

// Lets a string table override the built-in wording one id at a time. If strings returns "" for
// 102 and english holds 102, the English text comes back; if strings has any text for 102, english
// is not consulted.
std::string TextOr(const qzui::StringTable& strings, std::int32_t id,
                   const std::map<std::int32_t, std::string>& english) {
  std::string t = strings.Text(id);
  // A table cannot blank out a text on purpose, since an empty result counts as missing and is
  // replaced.
  if (t.empty()) {
    auto it = english.find(id);
    // find is used because operator[] would not compile on a const map; an id unknown to both
    // sources leaves t empty.
    if (it != english.end()) t = it->second;
  }
  return t;
}

// For 59184 the first map answers "Demo Mode" and the search ends there. An id held only by the
// focus and nosepiece sheets misses first and is then found in the second map.
std::string ControlStringTable::Text(std::int32_t id) const {
  const auto& texts = EnglishTexts();
  auto it = texts.find(id);
  // An id present in both maps gets its text from this file, so an entry added here hides the
  // sheets' entry of the same id.
  if (it != texts.end()) return it->second;
  const auto& motion = MotionSheetTexts();
  auto m = motion.find(id);
  return m == motion.end() ? std::string() : m->second;
}

}  // namespace pelvoran
