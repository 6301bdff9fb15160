// The setup wizard's string table: every text the stand model shows by id,
// English built in.
#pragma once

#include <cstdint>

#include "app_common/kyr_api/error_titles.h"
#include "app_common/ui/string_tables.h"

namespace sundrell {

namespace text {
// Nosepiece prompts.
inline constexpr std::int32_t kInsertNosepiece = 115;
inline constexpr std::int32_t kSwitchNosepieceBack = 116;
// Top choices 0..4 of the tube pages: kTopChoiceFirst + index.
inline constexpr std::int32_t kTopChoiceFirst = 13200;
inline constexpr std::int32_t kTubeFailure = 13211;
// Error captions per module: qz::captionid, and the IC turret's own.
inline constexpr std::int32_t kCaptionIcTurret = 59223;
// Names and lists.
inline constexpr std::int32_t kUndefined = 59175;
inline constexpr std::int32_t kUndefinedChoice = 59176;
inline constexpr std::int32_t kErrorCaption = 59180;
inline constexpr std::int32_t kMagnificationEmpty = 59181;
inline constexpr std::int32_t kLowerStageForInit = 59224;
// Start-up.
inline constexpr std::int32_t kMicroscope = 59232;
inline constexpr std::int32_t kInitializingServer = 59233;
inline constexpr std::int32_t kInitializingNosepiece = 59234;
inline constexpr std::int32_t kInitializingFocus = 59235;
inline constexpr std::int32_t kInitializingTube = 59238;
inline constexpr std::int32_t kInitializingTubeOptic = 59239;
inline constexpr std::int32_t kInitializingFluorescence = 59241;
inline constexpr std::int32_t kInitializingStage = 59242;
inline constexpr std::int32_t kInitializingCompleted = 59246;
// The program, its sheet and the restore of the original settings.
inline constexpr std::int32_t kSheetTitle = 103;
inline constexpr std::int32_t kSetupInterrupted = 106;
inline constexpr std::int32_t kAskRestore = 107;
inline constexpr std::int32_t kTooManyVisualExits = 108;
inline constexpr std::int32_t kRestoring = 113;
inline constexpr std::int32_t kRestoreSucceeded = 114;
inline constexpr std::int32_t kVersion = 59231;
inline constexpr std::int32_t kWizardTitle = 59247;
inline constexpr std::int32_t kRestoreFinished = 59256;
inline constexpr std::int32_t kInformation = 59257;
inline constexpr std::int32_t kRestoreHadErrors = 59258;
inline constexpr std::int32_t kProcedurePageNote = 59286;
// What the wizard says beyond the tables of the original.
inline constexpr std::int32_t kStandDoesNotAnswer = 59290;
inline constexpr std::int32_t kStageFactorNotReported = 59291;
inline constexpr std::int32_t kStageFactorChooseBoth = 59292;
inline constexpr std::int32_t kStageFactorNotTaken = 59293;
inline constexpr std::int32_t kUnstoredChoice = 59294;
inline constexpr std::int32_t kUserSettingsNotRead = 59295;
}  // namespace text

// The English table; an unknown id gives an empty text.
class SundrellStringTable : public qzui::BuiltInStringTable {
 public:
  SundrellStringTable();
};

}  // namespace sundrell
