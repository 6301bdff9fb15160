/*
 * Computes the scroll events a user's action produces, and plays such actions on a ControlView.
 * The step functions change the ScrollState they are given and return the events to report in
 * order; the User functions check that the control is enabled, run a step on a copy of the view's
 * state and pass the events to UserScroll.
 */
#include "app_common/ui/scroll_models.h"

#include <algorithm>

namespace qzui {

namespace {

// Sorts the ends first, so a range that runs backwards, such as 100..0, clamps as well.
int Clamp(const ScrollState& s, int pos) { return std::clamp(pos, std::min(s.min, s.max), std::max(s.min, s.max)); }

void Deliver(ControlView& view, ControlId id, const std::vector<ScrollEvent>& events) {
  for (const ScrollEvent& e : events) view.UserScroll(id, e.code, e.pos);
}

}  // namespace

// The end-scroll comes last even when nothing moved. With 0..100, position 95 and a page of 20,
// PageDown aims at 115, stops at 100 and returns page-down and end-scroll; a second one returns
// the end-scroll alone.
std::vector<ScrollEvent> TrackbarStep(ScrollState& s, TrackbarAction action) {
  int target = s.pos;
  int code = kSbLineUp;
  switch (action) {
    case TrackbarAction::LineUp: target = s.pos - s.line; code = kSbLineUp; break;
    case TrackbarAction::LineDown: target = s.pos + s.line; code = kSbLineDown; break;
    case TrackbarAction::PageUp: target = s.pos - s.page; code = kSbPageUp; break;
    case TrackbarAction::PageDown: target = s.pos + s.page; code = kSbPageDown; break;
    case TrackbarAction::Top: target = s.min; code = kSbTop; break;
    case TrackbarAction::Bottom: target = s.max; code = kSbBottom; break;
  }
  target = Clamp(s, target);
  std::vector<ScrollEvent> events;
  if (target != s.pos) {
    s.pos = target;
    events.push_back({code, s.pos});
  }
  events.push_back({kSbEndScroll, s.pos});
  return events;
}

std::vector<ScrollEvent> TrackbarDrag(ScrollState& s, int pos) {
  pos = Clamp(s, pos);
  if (pos == s.pos) return {};
  s.pos = pos;
  return {{kSbThumbTrack, s.pos}};
}

std::vector<ScrollEvent> TrackbarRelease(ScrollState& s, int pos) {
  s.pos = Clamp(s, pos);
  return {{kSbThumbPosition, s.pos}, {kSbEndScroll, s.pos}};
}

int WheelSliderTarget(const ScrollState& s, int delta) {
  // Whole-number division: a page of 20 moves 5, a page of 10 moves 2.
  const int step = s.page / 4;
  int p = delta < 0 ? s.pos - step : s.pos + step;
  if (p > s.max) p = s.max;
  if (p < s.min) p = s.min;
  return p;
}

std::vector<ScrollEvent> WheelSliderStep(ScrollState& s, int delta) {
  const int target = WheelSliderTarget(s, delta);
  // Unlike TrackbarStep, a turn that moves nothing reports nothing, not even an end-scroll.
  if (target == s.pos) return {};
  const int code = target < s.pos ? kSbLineUp : kSbLineDown;
  s.pos = target;
  return {{code, s.pos}, {kSbEndScroll, s.pos}};
}

ScrollEvent SpinStep(ScrollState& s, bool upArrow) {
  int delta = upArrow ? 1 : -1;
  // The up arrow heads for max, whichever end is larger: in 100..0 it takes 50 to 49. At the limit
  // the unchanged position is still reported.
  if (s.max < s.min) delta = -delta;
  s.pos = Clamp(s, s.pos + delta);
  return {kSbThumbPosition, s.pos};
}

ScrollEvent SpinRelease(const ScrollState& s) { return {kSbEndScroll, s.pos}; }

void UserTrackbar(ControlView& view, ControlId id, TrackbarAction action) {
  if (!view.IsEnabled(id)) return;
  ScrollState s = view.State(id).scroll;
  Deliver(view, id, TrackbarStep(s, action));
}

void UserTrackbarDrag(ControlView& view, ControlId id, const std::vector<int>& positions) {
  if (!view.IsEnabled(id) || positions.empty()) return;
  ScrollState s = view.State(id).scroll;
  // The state carries over between positions, so repeats drop out: from 5, the positions 10, 10,
  // 20 give tracks at 10 and 20, then thumb-position and end-scroll at 20.
  for (int p : positions) Deliver(view, id, TrackbarDrag(s, p));
  Deliver(view, id, TrackbarRelease(s, positions.back()));
}

void UserWheel(ControlView& view, ControlId id, int delta) {
  if (!view.IsEnabled(id)) return;
  ScrollState s = view.State(id).scroll;
  Deliver(view, id, WheelSliderStep(s, delta));
}

void UserSpin(ControlView& view, ControlId id, bool upArrow, int steps) {
  if (!view.IsEnabled(id)) return;
  for (int i = 0; i < steps; ++i) {
    // Read afresh for each step, so a step starts from whatever position the view holds after the
    // previous report. With no steps only the end-scroll is sent.
    ScrollState s = view.State(id).scroll;
    const ScrollEvent e = SpinStep(s, upArrow);
    view.UserScroll(id, e.code, e.pos);
  }
  const ScrollEvent end = SpinRelease(view.State(id).scroll);
  view.UserScroll(id, end.code, end.pos);
}

}  // namespace qzui
