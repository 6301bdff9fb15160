/*
 * Scrolls a list of lines upwards one pixel per tick, and can also lay the same list out at rest.
 * SetText splits the text and Start rewinds it; Tick then counts up to the line height, takes the
 * next line and returns drawing instructions instead of painting. The column starts with no width
 * and grows to the widest line met during the first pass. A picture line pauses the counter until
 * its whole height has scrolled in.
 */
#include "app_common/ui/animated_text_model.h"

#include <algorithm>

namespace qzui {

void AnimatedTextModel::SetText(const std::string& text, char delimiter) {
  lines_.clear();
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find(delimiter, from);
    if (at == std::string::npos) break;
    lines_.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  // The rest is added even when empty, so the list always has a line after this call: "a|b|" split
  // at '|' gives "a", "b" and "".
  lines_.push_back(text.substr(from));
  // Tick indexes lines_ with next_ unchecked, so it must go back to 0 whenever the list is
  // replaced by one that may be shorter.
  next_ = 0;
  tick_ = 1;
  scrolled_ = 0;
}

void AnimatedTextModel::SetSpeed(int index, int periodMs) {
  if (index < 0 || index > 2) return;
  if (periodMs != 0) periods_[index] = periodMs;
  speed_ = index;
}

int AnimatedTextModel::Period() const { return periods_[speed_]; }

void AnimatedTextModel::SetColor(int index, ColorRef c) {
  if (index >= 0 && index < 5) colors_[index] = c;
}

void AnimatedTextModel::SetTextHeight(int index, int height) {
  if (index >= 0 && index < 4) heights_[index] = height;
}

ColorRef AnimatedTextModel::Color(int index) const { return index >= 0 && index < 5 ? colors_[index] : kBlack; }
int AnimatedTextModel::TextHeight(int index) const { return index >= 0 && index < 4 ? heights_[index] : 0; }

bool AnimatedTextModel::Start() {
  if (lines_.empty()) return false;
  // Makes the first tick ask for a new layer.
  layerExists_ = false;
  scrolling_ = true;
  next_ = 0;
  tick_ = 1;
  scrolled_ = 0;
  return true;
}

LineKind AnimatedTextModel::KindOf(const std::string& line) const {
  if (line.empty()) return LineKind::Empty;
  switch (line.back()) {
    case '\t': return LineKind::Heading1;
    case '\n': return LineKind::Heading2;
    case '\r': return LineKind::Heading3;
    case '^': return LineKind::Picture;
    default: return LineKind::Normal;
  }
}

TextStyle AnimatedTextModel::StyleOf(LineKind kind) const {
  switch (kind) {
    // Colour indices run one ahead of height indices because colour 0 is the background.
    case LineKind::Heading1: return TextStyle{heights_[0], colors_[1], true};
    case LineKind::Heading2: return TextStyle{heights_[1], colors_[2], true};
    case LineKind::Heading3: return TextStyle{heights_[2], colors_[3], true};
    case LineKind::Normal: return TextStyle{heights_[3], colors_[4], false};
    // Picture and Empty take the height of the last text line, so this result depends on how far
    // the scrolling has got.
    default: return TextStyle{lineHeight_, kBlack, false, true};
  }
}

std::string AnimatedTextModel::Visible(const std::string& line, LineKind kind) const {
  const bool marked = kind == LineKind::Heading1 || kind == LineKind::Heading2 || kind == LineKind::Heading3;
  return marked ? line.substr(0, line.size() - 1) : line;
}

Rect AnimatedTextModel::Column(Rect r) const {
  const int left = r.left + (r.Width() - columnWidth_) / 2;
  return Rect{left, r.top, left + columnWidth_, r.bottom};
}

AnimatedTick AnimatedTextModel::Tick(Rect client, AnimatedTextMeasure& measure) {
  AnimatedTick t;
  bool measuring = false;
  // With a line height of 15 the counter runs from 1 to 15 and the 15th tick takes a line. It
  // stands still while a picture scrolls in, since a picture lasts for its own height instead.
  if (!picture_.active) {
    // A line height below 1 counts as 1, so a zero height cannot stop the counter.
    const int r = tick_ % std::max(1, lineHeight_);
    ++tick_;
    if (r == 0) {
      tick_ = 1;
      if (!lines_.empty()) {
        current_ = lines_[next_++];
        // Read before firstPass_ is cleared below, so the last line of the first pass is still
        // measured.
        measuring = firstPass_;
        if (next_ >= lines_.size()) {
          firstPass_ = false;
          next_ = 0;
        }
      }
      scrolled_ = 0;
    }
  }

  Rect column = Column(client);
  t.newLayer = !layerExists_;
  layerExists_ = true;
  // Before a line has given the column a width there is nothing to move, and just the bottom row
  // of the client area is cleared.
  if (column.IsEmpty()) {
    t.fill = Rect{client.left, client.bottom - 1, client.right, client.bottom};
  } else {
    t.scroll = true;
    t.scrollColumn = column;
    t.fill = Rect{column.left, column.bottom - 1, column.right, column.bottom};
  }
  ++scrolled_;

  LineKind kind = KindOf(current_);
  // The current line's own height sets how many ticks pass before the next one; empty and picture
  // lines keep the previous height.
  if (kind != LineKind::Picture && kind != LineKind::Empty) lineHeight_ = StyleOf(kind).height;
  if (kind == LineKind::Picture && !picture_.active) {
    const std::string name = current_.substr(0, current_.size() - 1);
    int w = 0, h = 0;
    // On failure picture_ stays inactive, so the line is drawn as text below and the lookup is
    // repeated on the next tick.
    if (measure.PictureSize(name, &w, &h)) {
      picture_ = Picture{true, name, w, h, {column.right - column.Width() / 2 - w / 2, column.bottom}};
    }
  }

  if (picture_.active) {
    // True only on the tick that took the line. The column never gets wider than the client area
    // and is centred again after growing.
    if (measuring && columnWidth_ < picture_.width) {
      columnWidth_ = std::min(client.Width(), picture_.width);
      column = Column(client);
    }
    t.draw = AnimatedTick::Draw::Picture;
    t.picture = picture_.name;
    t.pictureRows = std::min(scrolled_, picture_.height);
    t.pictureAt = {picture_.at.x, picture_.at.y - scrolled_};
    // A picture 40 pixels high ends on its 40th tick. Clearing current_ leaves a blank gap of one
    // line height, because the counter restarts at 1.
    if (scrolled_ >= picture_.height) {
      picture_.active = false;
      scrolled_ = 0;
      current_.clear();
      tick_ = 1;
    }
  } else if (kind != LineKind::Empty) {
    // A picture line whose picture did not load is plain text, marker included.
    t.style = kind == LineKind::Picture ? StyleOf(LineKind::Empty) : StyleOf(kind);
    t.text = Visible(current_, kind);
    if (measuring) {
      const int width = measure.TextWidth(t.text, t.style);
      if (columnWidth_ < width) {
        columnWidth_ = std::min(client.Width(), width);
        column = Column(client);
      }
    }
    t.draw = AnimatedTick::Draw::Text;
    // The rectangle gains a row per tick from the bottom edge, so the line is redrawn one pixel
    // higher and a little more of it shows.
    t.textRect = Rect{column.left, column.bottom - scrolled_, column.right, column.bottom};
  }
  t.column = column;
  return t;
}

std::vector<LayoutLine> AnimatedTextModel::Layout(Rect client, AnimatedTextMeasure& measure) const {
  std::vector<LayoutLine> out;
  // The style carries over from line to line, so an empty line is as high as the text before it.
  TextStyle current = StyleOf(LineKind::Empty);
  int y = client.top;
  for (std::size_t i = 0; i < lines_.size() && y < client.bottom; ++i) {
    const std::string& line = lines_[i];
    LineKind kind = KindOf(line);
    LayoutLine entry;
    if (kind == LineKind::Picture) {
      const std::string name = line.substr(0, line.size() - 1);
      int w = 0, h = 0;
      if (measure.PictureSize(name, &w, &h)) {
        entry.isPicture = true;
        entry.text = name;
        entry.pictureAt = {client.right - client.Width() / 2 - w / 2, y};
        out.push_back(entry);
        y += h;
        continue;
      }
      current = StyleOf(LineKind::Empty);
    } else if (kind != LineKind::Empty) {
      current = StyleOf(kind);
    }
    entry.text = kind == LineKind::Picture ? line : Visible(line, kind);
    entry.style = current;
    entry.textRect = Rect{client.left, y, client.right, client.bottom};
    out.push_back(entry);
    // An empty string may measure as no height, so "W" stands in to keep blank lines visible as
    // gaps.
    y += measure.TextHeight(entry.text.empty() ? std::string("W") : entry.text, current);
  }
  return out;
}

}  // namespace qzui
