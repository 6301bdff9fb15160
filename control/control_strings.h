// The control program's string table: every text it shows by id, English
// built in.
#pragma once

#include <cstdint>
#include <string>

#include "services.h"

namespace pelvoran {

namespace text {
// Start-up progress.
inline constexpr std::int32_t kInitialisingServer = 59202;
inline constexpr std::int32_t kInitialisingNosepiece = 59203;
inline constexpr std::int32_t kInitialisingFocus = 59204;
inline constexpr std::int32_t kInitialisingLamp1 = 59205;
inline constexpr std::int32_t kInitialisingLamp2 = 59206;
inline constexpr std::int32_t kInitialisingTube = 59207;
inline constexpr std::int32_t kInitialisingTubeOptic = 59208;
inline constexpr std::int32_t kInitialisingTransmittedLight = 59209;
inline constexpr std::int32_t kInitialisingFluorescence = 59210;
inline constexpr std::int32_t kInitialisingStage = 59211;
inline constexpr std::int32_t kInitialisingIcTurret = 59223;
// Stage initialisation.
inline constexpr std::int32_t kLowerFocusForStage = 102;
inline constexpr std::int32_t kInformationCaption = 130;
// User settings.
inline constexpr std::int32_t kUserSettingsDamaged = 108;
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
inline constexpr std::int32_t kCaptionIcTurret = 59224;
// Stand setup data.
inline constexpr std::int32_t kNotDefined = 59149;
inline constexpr std::int32_t kUnknown = 59150;
inline constexpr std::int32_t kMagnificationEmpty = 59217;
inline constexpr std::int32_t kImmersionDry = 59218;
inline constexpr std::int32_t kImmersionCombi = 59219;
inline constexpr std::int32_t kOpenFileErrorCaption = 116;
inline constexpr std::int32_t kFilterFileDamaged = 117;
}  // namespace text

// The English table; an unknown id gives an empty text.
class ControlStringTable : public qzui::StringTable {
 public:
  std::string Text(std::int32_t id) const override;
};

}  // namespace pelvoran
