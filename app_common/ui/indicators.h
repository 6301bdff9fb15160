// Pure parts of the small display controls: the LED bitmap's cells, the
// scroll stepper, and the seven-segment figures.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app_common/ui/colors.h"
#include "app_common/ui/draw_list.h"

namespace qzui {

// ---- LED -----------------------------------------------------------------
// Bitmap 452: 48 x 128 pixels, 16 x 16 cells on magenta. A cell is at
// x = state x 16, y = colour + shape.
inline constexpr int kLedBitmapId = 452;
inline constexpr int kLedBitmapWidth = 48;
inline constexpr int kLedBitmapHeight = 128;
inline constexpr int kLedSize = 16;

inline constexpr int LED_RED = 0;
inline constexpr int LED_GREEN = 16;
inline constexpr int LED_YELLOW = 32;
inline constexpr int LED_BLUE = 48;
inline constexpr int LED_ON = 0;
inline constexpr int LED_OFF = 1;
inline constexpr int LED_DISABLED = 2;
inline constexpr int LED_ROUND = 0;
inline constexpr int LED_SQUARE = 64;

struct LedSetting {
  int colour = LED_RED;
  int state = LED_OFF;  // a new LED shows the dark red round cell
  int shape = LED_ROUND;
};

Rect LedCell(const LedSetting& led);
// The 16 x 16 square an LED is drawn in: centred in a client area wider and
// higher than 15 pixels, else at its top-left corner.
Rect LedSquare(int clientWidth, int clientHeight);
// The colours of the cells (LED_DISABLED is grey for every colour).
ColorRef LedColor(int colour, int state);

// ---- Scroll stepper -------------------------------------------------------
// A value in a range stepped by the scroll notifications of a spin control:
// the first thumb-position after an end-scroll steps by the line step,
// further ones in the same gesture by the page step (10 lines).
class CScrollStepper {
 public:
  CScrollStepper(int a, int b, int lineStep);
  // Within the range the value becomes v (true); otherwise nothing changes.
  bool SetValue(int v);
  void OnScroll(int code, int position);
  int Value() const { return value_; }
  int Minimum() const { return min_; }
  int Maximum() const { return max_; }
  int LineStep() const { return line_; }
  int PageStep() const { return page_; }

 private:
  int min_, max_, line_, page_;
  int value_;
  int lastCode_;
  int lastPos_ = 0;
};

// No stepper on a GYV stand (qzsetup::kStandGyv); otherwise one over 33..240 with line step 1.
std::unique_ptr<CScrollStepper> CreateScrollStepper(int standType);
void ReleaseScrollStepper(std::unique_ptr<CScrollStepper>& stepper);

// ---- Seven-segment figures -----------------------------------------------
// A black box of cells x (2 x size) by 3 x size pixels with figures drawn as
// strokes of width size / 10 + 2 in ColorRole::Segment. `glyphs` tells what
// each cell shows: a digit, '-', '.', or ' ' for an empty cell.
struct SevenSegmentDrawing {
  DrawList ops;
  std::string glyphs;
};
// Numbers use 64-bit arithmetic; at most this many cells are drawn.
inline constexpr int kSevenSegmentMaxCells = 19;
// A negative value puts a minus in the first cell. A position whose figure
// would be 10 shows 9; larger ones stay empty. Leading zeros are drawn.
SevenSegmentDrawing SevenSegmentNumber(int left, int top, int size, int cells, std::int64_t value);
// Digits, '-' and '.', one cell each, up to the first blank after the first
// character; a text beginning with a blank draws only the box.
SevenSegmentDrawing SevenSegmentText(int left, int top, int size, int cells, std::string_view text);

}  // namespace qzui
