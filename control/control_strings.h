// The control program's string table: every text it shows by id, English
// built in.
#pragma once

#include <cstdint>
#include <string>

#include "error_titles.h"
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
inline constexpr std::int32_t kCaptionLogicalMicroscope = qz::captionid::kLogicalMicroscope;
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
