// The setup wizard's string table: every text the stand model shows by id,
// English built in.
#pragma once

#include <cstdint>

#include "string_tables.h"

namespace sundrell {

namespace text {
// Nosepiece prompts.
inline constexpr std::int32_t kInsertNosepiece = 115;
inline constexpr std::int32_t kSwitchNosepieceBack = 116;
// Top choices 0..4 of the tube pages: kTopChoiceFirst + index.
inline constexpr std::int32_t kTopChoiceFirst = 13200;
inline constexpr std::int32_t kTubeFailure = 13211;
// Error captions per module.
inline constexpr std::int32_t kCaptionLogicalMicroscope = 59153;
inline constexpr std::int32_t kCaptionLamp = 59154;
inline constexpr std::int32_t kCaptionFocus = 59155;
inline constexpr std::int32_t kCaptionLens = 59156;
inline constexpr std::int32_t kCaptionStage = 59157;
inline constexpr std::int32_t kCaptionTube = 59159;
inline constexpr std::int32_t kCaptionTubeOptic = 59160;
inline constexpr std::int32_t kCaptionFluorescence = 59161;
inline constexpr std::int32_t kCaptionTransmittedLight = 59162;
inline constexpr std::int32_t kCaptionNotLocalizable = 59163;
inline constexpr std::int32_t kCaptionNosepiece = 59164;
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
}  // namespace text

// The English table; an unknown id gives an empty text.
class SundrellStringTable : public qzui::BuiltInStringTable {
 public:
  SundrellStringTable();
};

}  // namespace sundrell
