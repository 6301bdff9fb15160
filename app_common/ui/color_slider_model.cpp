/*
 * Describes a colour slider as lists of drawing operations that name colour roles, and works out
 * where its parts lie. LayoutTrackbar turns the client size and scroll state into channel, thumb
 * and tick positions; the thumb and channel functions turn rectangles into operations; Palette
 * supplies the actual colours for those roles. Pressing or disabling the slider therefore changes
 * colours mostly through the palette, and the shapes stay the same apart from the grip.
 * TrackbarPosAt goes the other way, from a pixel to a position, using the same axis as the layout.
 */
#include "app_common/ui/color_slider_model.h"

#include <algorithm>
#include <cmath>

namespace qzui {

namespace {

using R = ColorRole;

struct Ops {
  DrawList list;
  void Line(int x1, int y1, int x2, int y2, R pen) { list.push_back(LineOp{{x1, y1}, {x2, y2}, pen}); }
  void Poly(std::vector<Point> pts, R pen) { list.push_back(PolylineOp{std::move(pts), pen}); }
  void Pixel(int x, int y, R c) { list.push_back(PixelOp{{x, y}, c}); }
  // Relies on the frame colour as the limit of the fill, so callers must add the closed outline to
  // the list first.
  void Fill(int x, int y) { list.push_back(FloodFillOp{{x, y}, R::WindowFrame, R::Thumb}); }
};

// The thumb of a trackbar with ticks on both sides: a rounded box with a 3D edge.
void BoxThumb(Ops& o, Rect& r) {
  o.list.push_back(RoundRectOp{r, 2, 2, R::WindowFrame, R::Thumb});
  // The caller's rectangle shrinks too, because the grip is placed relative to the inner edge
  // afterwards.
  r = r.Deflated(1, 1, 1, 1);
  o.list.push_back(Rect3dOp{r, R::Light1, R::Dark1});
  o.Pixel(r.left, r.top, R::Light2);
  o.Pixel(r.right - 1, r.top, R::Thumb);
  o.Pixel(r.right - 1, r.bottom - 1, R::Dark2);
  o.Pixel(r.left, r.bottom - 1, R::Thumb);
}

// The tip points up for TopLeft and down for BottomRight and None; Both gives a box without a tip.
// Half the width, h, is also the height of the slanted part, so a width of 11 gives slants about 5
// pixels high.
void UprightThumb(Ops& o, Rect r, TickSides ticks, bool enabled) {
  const int L = r.left, T = r.top, Rr = r.right, B = r.bottom;
  const int w = Rr - L, h = w / 2;
  if (ticks == TickSides::Both) {
    BoxThumb(o, r);
  } else if (ticks == TickSides::TopLeft) {
    o.Poly({{L, T + h - 1}, {L, B - 2}, {L + 1, B - 1}, {Rr - 2, B - 1}, {Rr - 1, B - 2}, {Rr - 1, T + h - 1},
            {Rr - h, T}, {L + h - 1, T}, {L, T + h - 1}},
           R::WindowFrame);
    // The seed point must lie inside the outline: the middle column, just below the slanted
    // shoulders.
    o.Fill(L + h, T + h);
    // Narrower thumbs have no room for shading inside the frame and keep just outline and fill.
    if (w > 5) {
      o.Line(L + 1, T + h, L + 1, B - 2, R::Light1);
      o.Line(Rr - h, T + 1, Rr - h - 2, T + 1, R::Light1);
      o.Line(L + 1, T + h - 1, L + h, T, R::Light2);
      o.Poly({{L + 2, B - 2}, {Rr - 2, B - 2}, {Rr - 2, T + h - 1}, {Rr - h, T + 1}}, R::Dark1);
    }
    // Takes more off the pointed end, which moves the grip away from the tip.
    r = r.Deflated(1, 2, 1, 0);
  } else {
    o.Poly({{L, T + 1}, {L, B - h}, {L + h - 1, B - 1}, {Rr - h, B - 1}, {Rr - 1, B - h}, {Rr - 1, T + 1},
            {Rr - 2, T}, {L, T}},
           R::WindowFrame);
    o.Fill(L + h, T + h);
    if (w > 5) {
      o.Pixel(L + 1, T + 1, R::Light2);
      o.Line(L + 1, T + 2, L + 1, B - h + 1, R::Light1);
      o.Line(L + 2, T + 1, Rr - 2, T + 1, R::Light1);
      o.Poly({{L + 2, B - h + 1}, {L + h - 1, B - 2}, {Rr - h, B - 2}}, R::Dark1);
      o.Line(Rr - 2, B - h - 1, Rr - 2, T + 1, R::Dark1);
      o.Line(Rr - h, B - 2, Rr - 1, B - h - 1, R::Dark2);
    }
    r = r.Deflated(1, 0, 1, 2);
  }
  // The grip is pairs of light and dark lines, left out when disabled. The offsets count from the
  // shrunken rectangle, one column inside the thumb.
  if (enabled && w > 5) {
    const int gl = r.left, gt = r.top, gb = r.bottom;
    for (int dx : {1, 3}) o.Line(gl + dx, gt + 5, gl + dx, gb - 5, R::Light1);
    for (int dx : {2, 4}) o.Line(gl + dx, gt + 5, gl + dx, gb - 4, R::Dark2);
    o.Pixel(gl + 1, gt + 4, R::Light2);
    o.Pixel(gl + 3, gt + 4, R::Light2);
    // The extra lines complete the grip for wide thumbs: at width 11 it covers columns 2 to 8 of 0
    // to 10, which is centred.
    if (w > 9) {
      for (int dx : {5, 7}) o.Line(gl + dx, gt + 5, gl + dx, gb - 5, R::Light1);
      o.Line(gl + 6, gt + 5, gl + 6, gb - 4, R::Dark2);
      o.Pixel(gl + 5, gt + 4, R::Light2);
      o.Pixel(gl + 7, gt + 4, R::Light2);
    }
  }
}

// The same construction turned on its side: the tip points left for TopLeft and right for
// BottomRight and None, and h is half the height. Unlike the upright thumb, the edge shading is
// drawn at any size; only the grip depends on the height.
void LyingThumb(Ops& o, Rect r, TickSides ticks, bool enabled) {
  const int L = r.left, T = r.top, Rr = r.right, B = r.bottom;
  const int height = B - T, h = height / 2;
  if (ticks == TickSides::Both) {
    BoxThumb(o, r);
  } else if (ticks == TickSides::TopLeft) {
    o.Poly({{L + h - 1, T}, {L, T + h - 1}, {L, B - h}, {L + h - 1, B - 1}, {Rr - 2, B - 1}, {Rr - 1, B - 2},
            {Rr - 1, T + 1}, {Rr - 2, T}, {L + h - 2, T}},
           R::WindowFrame);
    o.Fill(L + h, T + h);
    o.Line(L + 1, T + h - 1, L + h, T, R::Light2);
    o.Line(L + 1, T + h + 1, L + 1, T + h - 1, R::Light1);
    o.Line(L + h, T + 1, Rr - 2, T + 1, R::Light1);
    o.Poly({{L + 2, B - h + 1}, {L + h - 1, B - 2}, {Rr - 2, B - 2}, {Rr - 2, T + 1}}, R::Dark1);
    r = r.Deflated(2, 1, 0, 0);
  } else {
    o.Poly({{L, T + 1}, {L, B - 2}, {L + 1, B - 1}, {Rr - h, B - 1}, {Rr - 1, B - h}, {Rr - 1, T + h - 1},
            {Rr - h, T}, {L, T}},
           R::WindowFrame);
    o.Fill(L + h, T + h);
    o.Poly({{L + 1, B - 2}, {L + 1, T + 1}, {Rr - h + 1, T + 1}}, R::Light1);
    o.Pixel(L + 1, T + 1, R::Light2);
    o.Line(L + 2, B - 2, Rr - h, B - 2, R::Dark1);
    o.Poly({{Rr - 2, T + h}, {Rr - 2, T + h - 1}, {Rr - h, T + 1}}, R::Dark1);
    o.Line(Rr - h, B - 2, Rr - 1, B - h - 1, R::Dark2);
    r = r.Deflated(0, 1, 1, 0);
  }
  if (enabled && height > 5) {
    const int gl = r.left, gt = r.top, gr = r.right;
    for (int dy : {1, 3}) o.Line(gl + 5, gt + dy, gr - 5, gt + dy, R::Light1);
    for (int dy : {2, 4}) o.Line(gl + 5, gt + dy, gr - 4, gt + dy, R::Dark2);
    o.Pixel(gl + 4, gt + 1, R::Light2);
    o.Pixel(gl + 4, gt + 3, R::Light2);
    if (height > 9) {
      for (int dy : {5, 7}) o.Line(gl + 5, gt + dy, gr - 5, gt + dy, R::Light1);
      o.Line(gl + 5, gt + 6, gr - 4, gt + 6, R::Dark2);
      o.Pixel(gl + 4, gt + 5, R::Light2);
      o.Pixel(gl + 4, gt + 7, R::Light2);
    }
  }
}

}  // namespace

ColorSliderColors::ColorSliderColors(const SystemColors& sys)
    : sys_(sys), selection_(sys.highlight), channel_(sys.window), thumb_(sys.btnFace) {
  Derive();
}

// Must run after any change of thumb_, or the edges would keep the shades of the old colour. The
// two middle tones depend on system colours alone.
void ColorSliderColors::Derive() {
  light1_ = Lighten51(thumb_);
  light2_ = Lighten51(light1_);
  // The second shade builds on the first, so a thumb of (212, 208, 200) gives dark shades (161,
  // 157, 149) and (110, 106, 98).
  dark1_ = Darken51(thumb_);
  dark2_ = Darken51(dark1_);
  lightMid_ = Halfway(sys_.btnFace, sys_.btnShadow);
  shadowMid_ = Halfway(sys_.btnShadow, sys_.dkShadow3d);
}

void ColorSliderColors::SetThumbColor(ColorRef c) {
  thumb_ = c;
  Derive();
}

void ColorSliderColors::SetSelectionColor(ColorRef c) {
  selection_ = c;
  Derive();
}

void ColorSliderColors::SetChannelColor(ColorRef c) {
  channel_ = c;
  Derive();
}

RolePalette ColorSliderColors::Palette(bool thumbPressed, bool enabled) const {
  // Works on a copy, so the pressed look, with its shades derived again, never reaches the stored
  // colours.
  ColorSliderColors c = *this;
  if (thumbPressed) c.SetThumbColor(Darken51(thumb_));
  RolePalette p;
  p[R::Thumb] = c.thumb_;
  p[R::Light1] = c.light1_;
  p[R::Light2] = c.light2_;
  p[R::Dark1] = c.dark1_;
  p[R::Dark2] = c.dark2_;
  p[R::ShadowMid] = c.shadowMid_;
  p[R::LightMid] = c.lightMid_;
  p[R::Highlight] = sys_.btnHighlight;
  p[R::WindowFrame] = sys_.windowFrame;
  p[R::Channel] = enabled ? channel_ : sys_.btnFace;
  p[R::Selection] = selection_;
  p[R::Black] = kBlack;
  return p;
}

DrawList ColorSliderThumb(Rect thumb, TickSides ticks, bool enabled) {
  Ops o;
  // A square thumb counts as lying.
  if (thumb.Height() > thumb.Width()) {
    UprightThumb(o, thumb, ticks, enabled);
  } else {
    LyingThumb(o, thumb, ticks, enabled);
  }
  // A member of a local object is not moved implicitly on return, so without std::move the list
  // would be copied.
  return std::move(o.list);
}

DrawList ColorSliderChannel(Rect notified, bool horizontal, const ScrollState& s) {
  Ops o;
  Rect r = notified;
  // The body is drawn from this adjusted rectangle, while the selection further down is measured
  // on the full notified one.
  if (s.min != 0 || s.max != 0) r = r.Deflated(0, 1, 0, 1);
  r = horizontal ? r.Deflated(1, 0, 1, -1) : r.Deflated(0, 1, 0, 1);
  const int thickness = horizontal ? r.Height() : r.Width();
  // A channel of 3 pixels or less gets only its edge lines, with no body.
  if (thickness > 3) o.list.push_back(RoundRectOp{r, 2, 2, R::ShadowMid, R::Channel});
  r = r.Deflated(-1, -1, -1, 0);
  const int L = r.left, T = r.top, Rr = r.right, B = r.bottom;
  // Left and top edges take the darker middle tone, bottom and right the highlight, which makes
  // the channel look sunken.
  o.Poly({{L, B - 2}, {L, T + 2}, {L + 2, T}, {Rr - 2, T}}, R::LightMid);
  o.Poly({{L + 1, B - 1}, {L + 2, B}, {Rr - 2, B}, {Rr - 2, B - 1}, {Rr - 1, B - 1}, {Rr - 1, T + 2}, {Rr - 3, T}},
         R::Highlight);
  // An empty range has no place for a selection.
  if (s.selStart < s.selEnd && s.max != s.min) {
    const int n = horizontal ? notified.Width() : notified.Height();
    // Doubles keep the difference of two far-apart limits from overflowing int.
    const double span = static_cast<double>(s.max) - s.min;
    // With 200 pixels and a range of 0 to 100, a selection from 25 to 50 gives a = 50 and b = 100;
    // the inset then trims 2 pixels at both ends.
    const int a = static_cast<int>(n * (static_cast<double>(s.selStart) - s.min) / span);
    const int b = static_cast<int>(n * (static_cast<double>(s.selEnd) - s.min) / span);
    Rect sel = notified;
    if (horizontal) {
      sel.left = notified.left + a;
      sel.right = notified.left + b;
      sel = sel.Deflated(2, 2, 2, 1);
    } else {
      sel.top = notified.top + a;
      sel.bottom = notified.top + b;
      sel = sel.Deflated(1, 2, 1, 2);
    }
    o.list.push_back(FillRectOp{sel, R::Selection});
  }
  return std::move(o.list);
}

namespace {

struct Axis {
  int start;
  int span;  // pixels from the first to the last position
};

Axis AlongAxis(const TrackbarLayout& l, bool horizontal) {
  // The last position sits on the last pixel of the channel, not past it, hence the width or
  // height less one.
  return horizontal ? Axis{l.channel.left, l.channel.Width() - 1} : Axis{l.channel.top, l.channel.Height() - 1};
}

int PixelOf(const Axis& axis, const ScrollState& s, int pos) {
  // An empty range or a channel without length puts all positions on the first pixel and avoids a
  // division by zero.
  if (s.max <= s.min || axis.span <= 0) return axis.start;
  const long long offset = static_cast<long long>(pos - s.min) * axis.span / (static_cast<long long>(s.max) - s.min);
  return axis.start + static_cast<int>(offset);
}

}  // namespace

TrackbarLayout LayoutTrackbar(int width, int height, bool horizontal, const ScrollState& s) {
  constexpr int kChannel = 6;
  // Half a thumb plus 2 pixels, so the thumb stays inside the client area at both ends. At width
  // 200 the margin is 7, the channel runs from 7 to 193 and the axis spans 185 pixels.
  const int margin = kTrackbarThumbThickness / 2 + 2;
  const int across = horizontal ? height : width;
  const int along = horizontal ? width : height;
  const int thumbLength = std::min(kTrackbarThumbLength, across);
  const int thumbStart = (across - thumbLength) / 2;
  // Centres the channel on the thumb, not on the client area, so both shift together when the
  // thumb is shortened to fit.
  const int channelStart = thumbStart + thumbLength / 2 - kChannel / 2;

  TrackbarLayout l;
  if (horizontal) {
    l.channel = Rect{margin, channelStart, along - margin, channelStart + kChannel};
  } else {
    l.channel = Rect{channelStart, margin, channelStart + kChannel, along - margin};
  }
  const Axis axis = AlongAxis(l, horizontal);
  // std::clamp requires an upper limit not below the lower one, hence the inner max for a reversed
  // range. In the 200-pixel example, position 50 of 0 to 100 is at 7 + 92 = 99 and the thumb
  // starts at 94.
  const int centre = PixelOf(axis, s, std::clamp(s.pos, s.min, std::max(s.min, s.max)));
  const int thumbFrom = centre - kTrackbarThumbThickness / 2;
  if (horizontal) {
    l.thumb = Rect{thumbFrom, thumbStart, thumbFrom + kTrackbarThumbThickness, thumbStart + thumbLength};
  } else {
    l.thumb = Rect{thumbStart, thumbFrom, thumbStart + thumbLength, thumbFrom + kTrackbarThumbThickness};
  }
  if (s.ticFreq > 0 && s.max >= s.min) {
    // Ticks closer than a pixel would only blacken the row: then only the ends.
    const long long count = (static_cast<long long>(s.max) - s.min) / s.ticFreq;
    // A step longer than the range ends the loop after its first tick: 0 to 1000 at frequency 1 on
    // 185 pixels leaves 0 and 1000.
    const long long step = count <= axis.span ? s.ticFreq : static_cast<long long>(s.max) - s.min + 1;
    // Stops short of the maximum, which is added once afterwards, so it is never doubled: 0 to 25
    // at frequency 10 gives 0, 10, 20 and 25. The long long counter cannot overflow near the int
    // limit.
    for (long long v = s.min; v < s.max; v += step) l.ticks.push_back(PixelOf(axis, s, static_cast<int>(v)));
    l.ticks.push_back(PixelOf(axis, s, s.max));
  }
  return l;
}

int TrackbarPosAt(const TrackbarLayout& layout, bool horizontal, const ScrollState& s, int along) {
  const Axis axis = AlongAxis(layout, horizontal);
  // Also keeps reversed limits away from the clamp below.
  if (s.max <= s.min || axis.span <= 0) return s.min;
  const double f = static_cast<double>(along - axis.start) / axis.span;
  // Rounds to the nearest position, as PixelOf cut the fraction off: pixel 99 in the 200-pixel
  // example is 92 / 185 of the range, 49.7, and gives 50 again. Points beyond the channel end up
  // at a limit.
  const int pos = s.min + static_cast<int>(std::lround(f * (static_cast<double>(s.max) - s.min)));
  return std::clamp(pos, s.min, s.max);
}

}  // namespace qzui
