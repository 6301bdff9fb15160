// The scrolling text without its window: lines scroll upwards through a
// centred column, one pixel per timer tick; a new line is taken every
// line-height ticks. A line's last character picks its style: tab, line
// feed and carriage return the three headings, '^' a picture line (the rest
// of the line names the picture), anything else normal text.
#pragma once

#include <string>
#include <vector>

#include "app_common/ui/colors.h"
#include "app_common/ui/draw_list.h"

namespace qzui {

enum class LineKind { Heading1, Heading2, Heading3, Normal, Picture, Empty };

struct TextStyle {
  int height = 15;  // cell height in pixels
  ColorRef color = kWhite;
  bool bold = false;
  bool fallback = false;  // the window's plain font in black (a picture that did not load)
};

// Measures text and finds pictures for the model (the Qt layer).
class AnimatedTextMeasure {
 public:
  virtual ~AnimatedTextMeasure() = default;
  virtual int TextWidth(const std::string& text, const TextStyle& style) = 0;
  virtual int TextHeight(const std::string& text, const TextStyle& style) = 0;
  // False when there is no such picture.
  virtual bool PictureSize(const std::string& name, int* width, int* height) = 0;
};

// What one tick does to the text layer (the off-screen bitmap).
struct AnimatedTick {
  bool newLayer = false;  // make the layer and fill it with the background colour
  bool scroll = false;    // move the layer's content inside scrollColumn up by one pixel
  Rect scrollColumn;
  Rect fill;              // fill with the background colour
  enum class Draw { Nothing, Text, Picture } draw = Draw::Nothing;
  std::string text;       // Text: centred on one line, top-aligned in textRect
  TextStyle style;
  Rect textRect;
  std::string picture;    // Picture: rows 0..pictureRows-1 of it at pictureAt
  int pictureRows = 0;
  Point pictureAt;
  Rect column;            // the column after the tick, for compositing
};

// One line of the layout shown while not scrolling.
struct LayoutLine {
  bool isPicture = false;
  std::string text;  // or the picture's name
  TextStyle style;
  Rect textRect;     // text centred across it, top-aligned
  Point pictureAt;
};

class AnimatedTextModel {
 public:
  static constexpr int kTimerId = 150;

  // The pieces between delimiters, the piece after the last one included.
  void SetText(const std::string& text, char delimiter);
  // A period of 0 keeps the period at index; the index is selected anyway.
  void SetSpeed(int index, int periodMs);
  int SpeedIndex() const { return speed_; }
  int Period() const;  // of the selected speed
  void SetColor(int index, ColorRef c);      // 0 background, 1-3 headings, 4 normal
  void SetTextHeight(int index, int height);  // 0-2 headings, 3 normal
  ColorRef Color(int index) const;
  int TextHeight(int index) const;

  // False for an empty list; otherwise restarts from the first line.
  bool Start();
  bool IsScrolling() const { return scrolling_; }

  AnimatedTick Tick(Rect client, AnimatedTextMeasure& measure);
  // The whole list laid out from the top, while not scrolling.
  std::vector<LayoutLine> Layout(Rect client, AnimatedTextMeasure& measure) const;

  LineKind KindOf(const std::string& line) const;
  TextStyle StyleOf(LineKind kind) const;

  int TickCounter() const { return tick_; }
  int LineHeight() const { return lineHeight_; }
  int Scrolled() const { return scrolled_; }
  const std::string& CurrentLine() const { return current_; }
  int ColumnWidth() const { return columnWidth_; }
  bool FirstPass() const { return firstPass_; }
  int LineCount() const { return static_cast<int>(lines_.size()); }

 private:
  Rect Column(Rect client) const;
  std::string Visible(const std::string& line, LineKind kind) const;

  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  std::string current_;
  int tick_ = 1;
  int lineHeight_ = 15;
  int scrolled_ = 0;
  bool firstPass_ = true;
  int columnWidth_ = 0;
  bool layerExists_ = false;
  bool scrolling_ = false;
  struct Picture {
    bool active = false;
    std::string name;
    int width = 0, height = 0;
    Point at;  // x, bottom y
  } picture_;
  ColorRef colors_[5] = {Rgb(0, 0, 0), Rgb(255, 0, 0), Rgb(255, 255, 0), Rgb(0, 255, 255), Rgb(255, 255, 255)};
  int heights_[4] = {21, 19, 17, 15};
  int periods_[3] = {70, 40, 10};
  int speed_ = 1;
};

}  // namespace qzui
