// The stage and autofocus sheets' pictures as Qt resources under ":/qz/".
#pragma once

namespace pelvoran {

// Registers the pictures (once; later calls do nothing).
void InitMotionLightPictures();

// The autofocus busy animation: bitmap 383 holds its frames side by side.
inline constexpr int kBusyAnimationBitmap = 383;
inline constexpr int kBusyAnimationFrames = 24;
inline constexpr int kBusyAnimationSize = 64;

}  // namespace pelvoran
