/*
 * Per-channel colour arithmetic for shading, plus the swap of four fixed bitmap colours for system
 * colours.
 */
#include "app_common/ui/colors.h"

namespace qzui {

namespace {

// A channel that would pass 255 is left alone, not capped: 204 becomes 255, but 212 stays 212.
int LightenChannel(int v) { return v + 51 <= 255 ? v + 51 : v; }
int DarkenChannel(int v) { return v >= 51 ? v - 51 : v; }
int HalfwayChannel(int from, int to) {
  const int diff = to - from;
  // Integer division cuts towards zero, so negative differences are rounded by hand: -3 gives -2,
  // and 212 to 128 gives 170.
  return from + (diff >= 0 ? diff / 2 : -((-diff + 1) / 2));
}

}  // namespace

ColorRef Lighten51(ColorRef c) {
  return Rgb(LightenChannel(RedOf(c)), LightenChannel(GreenOf(c)), LightenChannel(BlueOf(c)));
}

ColorRef Darken51(ColorRef c) {
  return Rgb(DarkenChannel(RedOf(c)), DarkenChannel(GreenOf(c)), DarkenChannel(BlueOf(c)));
}

ColorRef Halfway(ColorRef from, ColorRef to) {
  return Rgb(HalfwayChannel(RedOf(from), RedOf(to)), HalfwayChannel(GreenOf(from), GreenOf(to)),
             HalfwayChannel(BlueOf(from), BlueOf(to)));
}

ColorRef MapButtonBitmapColor(ColorRef pixel, const SystemColors& sys) {
  // Only exact matches are replaced; near shades such as (129, 128, 128) stay.
  switch (pixel) {
    case Rgb(0, 0, 0): return sys.btnText;
    case Rgb(128, 128, 128): return sys.btnShadow;
    case Rgb(192, 192, 192): return sys.btnFace;
    case Rgb(255, 255, 255): return sys.btnHighlight;
    default: return pixel;
  }
}

}  // namespace qzui
