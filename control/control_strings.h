// The control program's string table: every text it shows by id, English
// built in.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "app_common/kyr_api/error_titles.h"
#include "app_common/ui/services.h"

namespace pelvoran {

namespace text {
// Start-up progress.
inline constexpr std::int32_t kInitialisingServer = 59202;
// These values are lookup keys into the string table. Renumbering one without changing every table
// that answers for it makes its text come back empty or wrong.
inline constexpr std::int32_t kInitialisingNosepiece = 59203;
inline constexpr std::int32_t kInitialisingFocus = 59204;
inline constexpr std::int32_t kInitialisingLamp1 = 59205;
inline constexpr std::int32_t kInitialisingLamp2 = 59206;
inline constexpr std::int32_t kInitialisingTube = 59207;
inline constexpr std::int32_t kInitialisingTubeOptic = 59208;
inline constexpr std::int32_t kInitialisingTransmittedLight = 59209;
inline constexpr std::int32_t kInitialisingFluorescence = 59210;
inline constexpr std::int32_t kInitialisingStage = 59211;
// Lies outside the run 59202 to 59211 because 59212 to 59214 belong to the loading messages
// further down. Its English text is just "IC Turret", without the "Initialising" of its
// neighbours.
inline constexpr std::int32_t kInitialisingIcTurret = 59223;
// Stage initialisation.
inline constexpr std::int32_t kLowerFocusForStage = 102;
inline constexpr std::int32_t kInformationCaption = 130;
// User settings.
inline constexpr std::int32_t kUserSettingsDamaged = 108;
// Groups follow topic, not number: 431 is in the main dialog group. Search the whole namespace
// before taking a new value.
inline constexpr std::int32_t kUserSettingsNotWritten = 430;
// Error captions per module.
inline constexpr std::int32_t kCaptionLogicalMicroscope = qz::captionid::kLogicalMicroscope;
// Takes its value from the shared caption ids, so an error title looked up by the shared id finds
// its text in this program's table. A literal here could drift away from the shared value.
inline constexpr std::int32_t kCaptionLamp = qz::captionid::kLamp;
inline constexpr std::int32_t kCaptionFocus = qz::captionid::kFocus;
inline constexpr std::int32_t kCaptionLens = qz::captionid::kLens;
inline constexpr std::int32_t kCaptionStage = qz::captionid::kStage;
inline constexpr std::int32_t kCaptionTube = qz::captionid::kTube;
inline constexpr std::int32_t kCaptionTubeOptic = qz::captionid::kTubeOptic;
inline constexpr std::int32_t kCaptionFluorescence = qz::captionid::kFluorescence;
inline constexpr std::int32_t kCaptionTransmittedLight = qz::captionid::kTransmittedLight;
inline constexpr std::int32_t kCaptionNotLocalizable = qz::captionid::kNotLocalizable;
inline constexpr std::int32_t kCaptionNosepiece = qz::captionid::kNosepiece;
// Unlike the captions above, this one is a literal of its own. It has the same English text as
// kInitialisingIcTurret (59223), but the separate id lets a table word the two differently.
inline constexpr std::int32_t kCaptionIcTurret = 59224;
// A line on which the stand no longer answers.
inline constexpr std::int32_t kStandDoesNotAnswer = 413;
// Stand setup data.
inline constexpr std::int32_t kNotDefined = 59149;
// The English text is bare, whereas that of kNotDefined is padded with five spaces on each side;
// code comparing against either needs the exact string.
inline constexpr std::int32_t kUnknown = 59150;
// The text is the word "Empty", not an empty string, which TextOr would treat as missing.
inline constexpr std::int32_t kMagnificationEmpty = 59217;
inline constexpr std::int32_t kImmersionDry = 59218;
inline constexpr std::int32_t kImmersionCombi = 59219;
inline constexpr std::int32_t kOpenFileErrorCaption = 116;
// The English text has the file's name written into it, so there is nothing to fill in.
inline constexpr std::int32_t kFilterFileDamaged = 117;
// Main dialog.
inline constexpr std::int32_t kAboutCommand = 101;
inline constexpr std::int32_t kServerNotInitialised = 109;
// The English text contains one %s for the configuration, so it has to be formatted before it is
// shown; any replacement text needs the same single placeholder.
inline constexpr std::int32_t kNoComponentsConfigured = 431;
inline constexpr std::int32_t kMicroscopeControl = 110;
inline constexpr std::int32_t kLoadingUserData = 59212;
inline constexpr std::int32_t kLoadingStandSetupData = 59213;
inline constexpr std::int32_t kInitialisingUserInterface = 59214;
inline constexpr std::int32_t kDemoMode = 59184;
// Component titles and tooltips.
inline constexpr std::int32_t kLamp1Module = 103;
inline constexpr std::int32_t kTransmittedLightModule = 105;
inline constexpr std::int32_t kFocusDrive = 106;
// Shares its English wording with kCaptionTube but is a separate constant, so a title and an error
// caption can be changed independently.
inline constexpr std::int32_t kTubeTitle = 107;
inline constexpr std::int32_t kMainSetupTip = 118;
inline constexpr std::int32_t kStageModuleTip = 119;
inline constexpr std::int32_t kInformationTip = 120;
inline constexpr std::int32_t kTubeOpticTip = 121;
inline constexpr std::int32_t kAutofocusTitle = 129;
inline constexpr std::int32_t kFluorescenceModule = 59142;
inline constexpr std::int32_t kNosepieceTitle = 59143;
inline constexpr std::int32_t kStageModule = 59144;
inline constexpr std::int32_t kDicTip = 61891;
inline constexpr std::int32_t kPcoTip = 61892;
inline constexpr std::int32_t kCondenserTip = 61893;
inline constexpr std::int32_t kCondenserSettingsTitle = 61894;
inline constexpr std::int32_t kProcedureChangeOverTitle = 61895;
// Nosepiece missing or exchanged.
inline constexpr std::int32_t kNosepieceMissingCaption = 59186;
// The text tells the user to press OK, as does kInsertPreviousNosepiece, so the box showing it
// needs an OK button.
inline constexpr std::int32_t kInsertNosepiece = 59187;
inline constexpr std::int32_t kNosepieceInitCaption = 59195;
inline constexpr std::int32_t kInsertPreviousNosepiece = 59196;
inline constexpr std::int32_t kNosepieceUnresolved = 59197;
// Start-up progress window and main setup dialog.
inline constexpr std::int32_t kVersion = 1009;
// The English text ends with a colon and a space, so a name can be appended directly.
inline constexpr std::int32_t kMicroscopeLine = 59256;
inline constexpr std::int32_t kProgressTitle = 59262;
inline constexpr std::int32_t kFluorescenceKeys = 59263;
}  // namespace text

// The texts of the focus and nosepiece sheets (motion_sheet_strings.cpp).
const std::map<std::int32_t, std::string>& MotionSheetTexts();

// The text of id in strings, or english's when strings has none.
std::string TextOr(const qzui::StringTable& strings, std::int32_t id,
                   const std::map<std::int32_t, std::string>& english);

// The English table; an unknown id gives an empty text.
class ControlStringTable : public qzui::StringTable {
 public:
  // Returns a copy, so a caller may keep or change the text without touching the shared maps.
  std::string Text(std::int32_t id) const override;
};

}  // namespace pelvoran
