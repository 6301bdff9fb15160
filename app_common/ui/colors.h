// Colour values as the dialogs keep them: red in the lowest byte, then
// green and blue. -1 (kDefaultColor) in a setter means "the system colour".
#pragma once

#include <cstdint>

namespace qzui {

using ColorRef = std::uint32_t;
inline constexpr ColorRef kDefaultColor = 0xFFFFFFFFu;

constexpr ColorRef Rgb(int red, int green, int blue) {
  return static_cast<ColorRef>(red & 0xFF) | (static_cast<ColorRef>(green & 0xFF) << 8) |
         (static_cast<ColorRef>(blue & 0xFF) << 16);
}
constexpr int RedOf(ColorRef c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(ColorRef c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(ColorRef c) { return static_cast<int>((c >> 16) & 0xFF); }

inline constexpr ColorRef kMagenta = Rgb(255, 0, 255);  // transparent in bitmaps
inline constexpr ColorRef kBlack = Rgb(0, 0, 0);
inline constexpr ColorRef kWhite = Rgb(255, 255, 255);

// The system colours the owner-drawn controls use. The defaults are the
// classic 3D scheme; the Qt layer fills them from the application palette.
struct SystemColors {
  ColorRef btnFace = Rgb(212, 208, 200);       // COLOR_BTNFACE
  ColorRef btnShadow = Rgb(128, 128, 128);     // COLOR_BTNSHADOW
  ColorRef dkShadow3d = Rgb(64, 64, 64);       // COLOR_3DDKSHADOW
  ColorRef btnHighlight = Rgb(255, 255, 255);  // COLOR_BTNHIGHLIGHT
  ColorRef btnText = Rgb(0, 0, 0);             // COLOR_BTNTEXT
  ColorRef window = Rgb(255, 255, 255);        // COLOR_WINDOW
  ColorRef windowFrame = Rgb(0, 0, 0);         // COLOR_WINDOWFRAME
  ColorRef highlight = Rgb(10, 36, 106);       // COLOR_HIGHLIGHT
  ColorRef grayText = Rgb(128, 128, 128);      // COLOR_GRAYTEXT
};

// A colour setter's argument: kDefaultColor stands for the system colour.
constexpr ColorRef ResolveColor(ColorRef color, ColorRef systemColor) {
  return color == kDefaultColor ? systemColor : color;
}

// Each channel + 51 where the sum stays at most 255; other channels unchanged.
ColorRef Lighten51(ColorRef c);
// Each channel - 51 where it is at least 51; smaller channels unchanged.
ColorRef Darken51(ColorRef c);
// Per channel from + (to - from) / 2, the difference halved towards minus infinity.
ColorRef Halfway(ColorRef from, ColorRef to);

// The colour a pixel of a button bitmap takes when loaded "mapped": black,
// dark grey, light grey and white follow the button colours; others stay.
ColorRef MapButtonBitmapColor(ColorRef pixel, const SystemColors& sys);

}  // namespace qzui
