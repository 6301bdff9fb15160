// Geometry and drawing lists. The owner-drawn controls compute what to draw
// as a list of primitives in window pixels; the Qt layer paints the list.
// Rectangles exclude their right and bottom edge; a line excludes its end
// point and a polyline its last point, so adjoining strokes do not overlap.
#pragma once

#include <variant>
#include <vector>

#include "app_common/ui/colors.h"

namespace qzui {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  Rect Deflated(int l, int t, int r, int b) const { return Rect{left + l, top + t, right - r, bottom - b}; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Colours by the part they play; a palette turns them into values.
enum class ColorRole {
  Thumb,
  Light1,
  Light2,
  Dark1,
  Dark2,
  ShadowMid,
  LightMid,
  Highlight,
  WindowFrame,
  Channel,
  Selection,
  Black,
  Segment,  // the seven-segment figure colour
  Count
};

struct RolePalette {
  ColorRef colors[static_cast<int>(ColorRole::Count)] = {};
  ColorRef operator[](ColorRole r) const { return colors[static_cast<int>(r)]; }
  ColorRef& operator[](ColorRole r) { return colors[static_cast<int>(r)]; }
};

struct LineOp {  // from a to b, b excluded
  Point a, b;
  ColorRole pen;
  int width = 1;
};
struct PolylineOp {  // the last point excluded
  std::vector<Point> points;
  ColorRole pen;
};
struct PixelOp {
  Point at;
  ColorRole color;
};
struct FillRectOp {
  Rect rect;
  ColorRole brush;
};
struct FrameRectOp {  // filled rectangle with a 1-pixel outline
  Rect rect;
  ColorRole pen, brush;
};
struct RoundRectOp {  // corner ellipse cornerW x cornerH
  Rect rect;
  int cornerW, cornerH;
  ColorRole pen, brush;
};
struct Rect3dOp {  // top and left in topLeft, bottom and right in bottomRight
  Rect rect;
  ColorRole topLeft, bottomRight;
};
struct FloodFillOp {  // fill from `at` up to pixels of the border colour
  Point at;
  ColorRole border, brush;
};

using DrawOp = std::variant<LineOp, PolylineOp, PixelOp, FillRectOp, FrameRectOp, RoundRectOp, Rect3dOp, FloodFillOp>;
using DrawList = std::vector<DrawOp>;

}  // namespace qzui
