// The configuration editor's string table: every text it shows by id,
// English built in; a language module may replace any of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app_common/ui/string_tables.h"

namespace calvestr {

namespace text {
inline constexpr std::int32_t kCompany = 17;
inline constexpr std::int32_t kAboutVersion = 22;
inline constexpr std::int32_t kAboutLine1 = 23;
inline constexpr std::int32_t kAboutLine2 = 24;
inline constexpr std::int32_t kNameHead = 26;
inline constexpr std::int32_t kPortHead = 27;
inline constexpr std::int32_t kStandHead = 28;
inline constexpr std::int32_t kComponentsHead = 29;
inline constexpr std::int32_t kLamp = 30;
inline constexpr std::int32_t kFocus = 32;
inline constexpr std::int32_t kNosepiece1 = 33;
inline constexpr std::int32_t kNosepiece2 = 34;
inline constexpr std::int32_t kStage = 188;
inline constexpr std::int32_t kTube = 190;
inline constexpr std::int32_t kTubeOptic = 191;
inline constexpr std::int32_t kFluorescence = 192;
inline constexpr std::int32_t kTransmittedLight = 193;
inline constexpr std::int32_t kConnectHead = 194;
inline constexpr std::int32_t kTest = 195;
inline constexpr std::int32_t kHelpButton = 196;
inline constexpr std::int32_t kInfoButton = 197;
inline constexpr std::int32_t kSaveButton = 198;
inline constexpr std::int32_t kCancelButton = 199;
inline constexpr std::int32_t kAboutFunction = 200;
inline constexpr std::int32_t kExitButton = 204;
inline constexpr std::int32_t kCloseApplications = 205;
inline constexpr std::int32_t kTitle = 208;
inline constexpr std::int32_t kPortInUse = 209;
inline constexpr std::int32_t kNoFreePort = 210;
inline constexpr std::int32_t kFileOpenError = 212;
inline constexpr std::int32_t kSetupButton = 213;
inline constexpr std::int32_t kWizardNotFound = 214;
inline constexpr std::int32_t kAskStartWizard = 215;
inline constexpr std::int32_t kLanguageHead = 217;
inline constexpr std::int32_t kPhoto = 218;
inline constexpr std::int32_t kIcTurret = 219;
inline constexpr std::int32_t kAutofocus = 220;
inline constexpr std::int32_t kBaud = 301;
inline constexpr std::int32_t kWorksProperly = 302;
inline constexpr std::int32_t kNoHardwareHint = 303;
inline constexpr std::int32_t kNotInstalled = 307;
inline constexpr std::int32_t kFileNotWritten = 310;
inline constexpr std::int32_t kBackupNotMade = 311;
inline constexpr std::int32_t kBackupNotRestored = 312;
inline constexpr std::int32_t kNoKitRoot = 313;
inline constexpr std::int32_t kKitRootMissing = 314;
inline constexpr std::int32_t kConfigurationUnreadable = 315;
inline constexpr std::int32_t kKitBeingEdited = 316;
inline constexpr std::int32_t kProgramsRunning = 317;
// Save! refused: a row set to Connect! whose port it cannot have, by cause.
inline constexpr std::int32_t kPortNotFound = 318;
inline constexpr std::int32_t kPortNotFoundBoxEmpty = 319;
inline constexpr std::int32_t kStandPortNotFound = 320;
inline constexpr std::int32_t kPortIsTheStands = 321;
inline constexpr std::int32_t kPortIsAnotherRows = 322;
// After a test whose row's port box does not show the port it tried.
inline constexpr std::int32_t kTestedPortNotShown = 323;
}  // namespace text

class CalvestrStringTable : public qzui::BuiltInStringTable {
 public:
  CalvestrStringTable();
};

// The language list's entries of the built-in resources.
std::vector<std::string> BuiltInLanguageList();

}  // namespace calvestr
