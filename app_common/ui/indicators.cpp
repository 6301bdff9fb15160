/*
 * Holds the arithmetic behind three indicators: LED bitmaps and colours, a stepper driven by
 * scroll codes, and seven-segment figures. The LED functions keep no state, while the stepper
 * remembers the last scroll event to interpret the next one. Both seven-segment functions place
 * cells from left to right and let one painter collect the strokes together with the characters
 * they show.
 */
#include "app_common/ui/indicators.h"

#include <algorithm>

#include "app_common/setup_data/stand_types.h"
#include "app_common/ui/scroll_models.h"

namespace qzui {

Rect LedCell(const LedSetting& led) {
  const int x = led.state * kLedSize;
  // Colour and shape are added without scaling, so they are already pixel offsets into the image;
  // only the state counts cells.
  const int y = led.colour + led.shape;
  return Rect{x, y, x + kLedSize, y + kLedSize};
}

Rect LedSquare(int w, int h) {
  // If either side is 15 or less, the square goes to the top left corner instead of the centre.
  if (w > 15 && h > 15) {
    const int x = (w - kLedSize) / 2, y = (h - kLedSize) / 2;
    return Rect{x, y, x + kLedSize, y + kLedSize};
  }
  return Rect{0, 0, kLedSize, kLedSize};
}

ColorRef LedColor(int colour, int state) {
  // Comes first because a disabled LED is grey whatever its colour.
  if (state == LED_DISABLED) return Rgb(128, 128, 128);
  const bool lit = state == LED_ON;
  switch (colour) {
    case LED_GREEN: return lit ? Rgb(0, 255, 0) : Rgb(0, 128, 0);
    case LED_YELLOW: return lit ? Rgb(255, 255, 0) : Rgb(128, 128, 0);
    case LED_BLUE: return lit ? Rgb(0, 255, 255) : Rgb(0, 0, 128);
    default: return lit ? Rgb(255, 0, 0) : Rgb(128, 0, 0);
  }
}

CScrollStepper::CScrollStepper(int a, int b, int lineStep)
    : min_(std::min(a, b)), max_(std::max(a, b)), line_(lineStep), page_(10 * lineStep), value_(min_),
      lastCode_(kSbEndScroll) {
  // Starts in the middle: 33 and 240 give 136, as the division drops the half.
  SetValue((min_ + max_) / 2);
}

bool CScrollStepper::SetValue(int v) {
  // A value outside the range is refused, not clamped, so a step that would pass an end leaves the
  // value where it was.
  if (v < min_ || v > max_) return false;
  value_ = v;
  return true;
}

void CScrollStepper::OnScroll(int code, int position) {
  // Depends on the code of the previous event, so it has to be read before lastCode_ is
  // overwritten. The first event after an end-scroll moves by a line, later ones by a page of ten
  // lines.
  const int step = lastCode_ == kSbEndScroll ? line_ : page_;
  const int d = position - lastPos_;
  lastCode_ = code;
  lastPos_ = position;
  // A falling position raises the value. If the position did not move, its place decides: 49 or
  // less counts as up.
  const bool up = d < 0 || (d == 0 && position <= 49);
  if (code == kSbThumbPosition) SetValue(value_ + (up ? step : -step));
}

// Gives null for one stand type, so callers must test the result before using it.
std::unique_ptr<CScrollStepper> CreateScrollStepper(int standType) {
  if (standType == qzsetup::kStandGyv) return nullptr;
  return std::make_unique<CScrollStepper>(33, 240, 1);
}

void ReleaseScrollStepper(std::unique_ptr<CScrollStepper>& stepper) { stepper.reset(); }

namespace {

// One bit per stroke: A, G and D are the top, middle and bottom bars, F and E the left side, B and
// C the right side. The figure 1 is therefore B | C.
enum Segment : unsigned { A = 1, B = 2, C = 4, D = 8, E = 16, F = 32, G = 64 };
constexpr unsigned kFigures[10] = {
    A | B | C | D | E | F, B | C, A | B | G | E | D, A | B | G | C | D, F | G | B | C,
    A | F | G | C | D,     A | F | G | E | D | C, A | B | C, A | B | C | D | E | F | G, A | B | C | D | F | G,
};

class SevenSegmentPainter {
 public:
  // For size 20 and top 0 the pen is 4 wide, the bars lie at 10, 30 and 50, and the box is 60 high
  // and 40 wide per cell.
  SevenSegmentPainter(int left, int top, int size, int cells)
      : s_(size), p_(size / 10 + 2), y0_(top + size / 2), y1_(y0_ + size), y2_(y0_ + 2 * size) {
    cells = std::clamp(cells, 0, kSevenSegmentMaxCells);
    const Rect box{left, top, left + 2 * size * cells, top + 3 * size};
    out_.ops.push_back(FrameRectOp{box, ColorRole::Black, ColorRole::Black});
  }
  int PenWidth() const { return p_; }
  int RowY1() const { return y1_; }

  void Figure(int xl, unsigned segments) {
    const int xr = xl + s_;
    if (segments & A) Horizontal(xl, y0_);
    if (segments & B) Vertical(xr, y0_);
    if (segments & C) Vertical(xr, y1_);
    if (segments & D) Horizontal(xl, y2_);
    if (segments & E) Vertical(xl, y1_);
    if (segments & F) Vertical(xl, y0_);
    if (segments & G) Horizontal(xl, y1_);
  }
  // The digit indexes kFigures directly, so it must be 0 to 9.
  void Digit(int xl, int digit) {
    Figure(xl, kFigures[digit]);
    out_.glyphs += static_cast<char>('0' + digit);
  }
  void Minus(int xl) {
    Horizontal(xl, y1_);
    out_.glyphs += '-';
  }
  void Dot(int xr) {
    Stroke({xr - s_ / 2, y2_}, {xr - s_ / 2 + p_, y2_});
    out_.glyphs += '.';
  }
  // Draws nothing but still records a space, so glyphs keeps one character per cell handled.
  void Empty() { out_.glyphs += ' '; }
  SevenSegmentDrawing Take() { return std::move(out_); }

 private:
  // Strokes stop a pen width short of each corner, so neighbouring ones stay apart: at size 20 a
  // stroke runs from 4 to 16.
  void Vertical(int x, int y) { Stroke({x, y + p_}, {x, y + s_ - p_}); }
  void Horizontal(int x, int y) { Stroke({x + p_, y}, {x + s_ - p_, y}); }
  void Stroke(Point a, Point b) { out_.ops.push_back(LineOp{a, b, ColorRole::Segment, p_}); }

  int s_, p_, y0_, y1_, y2_;
  SevenSegmentDrawing out_;
};

}  // namespace

SevenSegmentDrawing SevenSegmentNumber(int left, int top, int size, int cells, std::int64_t value) {
  SevenSegmentPainter painter(left, top, size, cells);
  cells = std::clamp(cells, 0, kSevenSegmentMaxCells);
  std::uint64_t magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) {
    painter.Minus(left + size / 2);
    // Negating in unsigned arithmetic is well defined even for the smallest int64, whose magnitude
    // does not fit the signed type.
    magnitude = 0 - magnitude;
    // The sign uses up one cell, leaving fewer for digits. At size 20 and left 0 the minus starts
    // at 10 and the first digit at 40.
    --cells;
    left += size / 2 + size;
  }
  std::uint64_t power = 1;
  for (int k = 1; k < cells; ++k) power *= 10;  // 10^(cells-1), at most 10^18
  for (int k = cells - 1; k >= 0; --k, power /= 10) {
    const int xl = left + size / 2 + 2 * size * (cells - 1 - k);
    const std::uint64_t rest = magnitude % power;
    std::uint64_t q = (magnitude - rest) / power;
    if (q == 10) q = 9;
    // Only the first cell can exceed 9, because each rest is smaller than its power. 1234 in three
    // cells gives 12 there, so it shows a blank, 3 and 4. Short numbers get leading zeros: 42
    // shows as 042.
    if (q > 9) {
      painter.Empty();
    } else {
      painter.Digit(xl, static_cast<int>(q));
    }
    magnitude = rest;
  }
  return painter.Take();
}

SevenSegmentDrawing SevenSegmentText(int left, int top, int size, int cells, std::string_view text) {
  SevenSegmentPainter painter(left, top, size, cells);
  // A leading space means an empty display: just the black box, with no glyphs.
  if (!text.empty() && text[0] == ' ') return painter.Take();
  // xr is the right edge of the current figure, so figures start at xr - size. A dot takes a whole
  // cell of its own.
  int xr = left + size + size / 2;
  for (std::size_t i = 0; i < text.size(); ++i, xr += 2 * size) {
    const char c = text[i];
    if (i > 0 && c == ' ') break;
    if (c >= '0' && c <= '9') {
      painter.Digit(xr - size, c - '0');
    } else if (c == '-') {
      painter.Minus(xr - size);
    } else if (c == '.') {
      painter.Dot(xr);
    } else {
      painter.Empty();
    }
  }
  return painter.Take();
}

}  // namespace qzui
