// The colour slider's colours and drawing, and the trackbar layout its
// painting uses. The thumb is shaded from its colour (lighter and darker
// steps of 51); a pressed thumb is drawn one step darker; a disabled slider
// draws its channel in the button face colour.
#pragma once

#include <vector>

#include "app_common/ui/colors.h"
#include "app_common/ui/control_view.h"
#include "app_common/ui/draw_list.h"

namespace qzui {

// Which sides of a trackbar carry tick marks (horizontal: bottom/top,
// vertical: right/left). A trackbar without ticks has a thumb like Bottom.
enum class TickSides { BottomRight, TopLeft, Both, None };

class ColorSliderColors {
 public:
  // Selection in COLOR_HIGHLIGHT, channel in COLOR_WINDOW, thumb in COLOR_BTNFACE.
  explicit ColorSliderColors(const SystemColors& sys = SystemColors());
  void SetThumbColor(ColorRef c);
  void SetSelectionColor(ColorRef c);
  void SetChannelColor(ColorRef c);
  ColorRef Thumb() const { return thumb_; }
  ColorRef Selection() const { return selection_; }
  ColorRef Channel() const { return channel_; }
  ColorRef Light1() const { return light1_; }
  ColorRef Light2() const { return light2_; }
  ColorRef Dark1() const { return dark1_; }
  ColorRef Dark2() const { return dark2_; }
  ColorRef HighlightColor() const { return sys_.btnHighlight; }
  ColorRef LightMid() const { return lightMid_; }
  ColorRef ShadowMid() const { return shadowMid_; }
  // The colours of one drawing: a pressed thumb darkened by 51 (with its
  // shades), a disabled channel in the button face colour.
  RolePalette Palette(bool thumbPressed, bool enabled) const;

 private:
  void Derive();
  SystemColors sys_;
  ColorRef selection_, channel_, thumb_;
  ColorRef light1_ = 0, light2_ = 0, dark1_ = 0, dark2_ = 0, lightMid_ = 0, shadowMid_ = 0;
};

// The thumb: by the upright rule when it is taller than wide (horizontal
// slider), else by the lying rule; the grip only when enabled.
DrawList ColorSliderThumb(Rect thumb, TickSides ticks, bool enabled);
// The channel with its frame and, when start < end and the range is not
// empty, the selection.
DrawList ColorSliderChannel(Rect channel, bool horizontal, const ScrollState& s);

// Where a trackbar of the given client size puts its channel, thumb and
// tick marks (the positions along the slider of the ticks at each multiple
// of the tick frequency, and of the range's ends).
struct TrackbarLayout {
  Rect channel;
  Rect thumb;
  std::vector<int> ticks;  // x (horizontal) or y (vertical) of each tick
};
inline constexpr int kTrackbarThumbThickness = 11;
inline constexpr int kTrackbarThumbLength = 21;
TrackbarLayout LayoutTrackbar(int width, int height, bool horizontal, const ScrollState& s);
// The position a point along the slider (x or y) stands for, within the range.
int TrackbarPosAt(const TrackbarLayout& layout, bool horizontal, const ScrollState& s, int along);

}  // namespace qzui
