// Scroll codes of trackbars and spin controls and what a user action does to
// them. A vertical trackbar has its minimum at the top; the up and left keys
// step towards the minimum. A spin control's default range runs from 100
// down to 0, so its up arrow lowers the position until the range is set.
#pragma once

#include <vector>

#include "app_common/ui/control_view.h"
#include "app_common/ui/scroll_codes.h"

namespace qzui {

struct ScrollEvent {
  int code;
  int pos;  // the control's position after the event
  friend bool operator==(const ScrollEvent&, const ScrollEvent&) = default;
};

// Keys (up/left, down/right, page up, page down, home, end) and clicks on
// the channel beside the thumb (page up/down).
enum class TrackbarAction { LineUp, LineDown, PageUp, PageDown, Top, Bottom };

// A key press or channel click and its release: the step's code when the
// position can move (clamped to the range), then end-scroll.
std::vector<ScrollEvent> TrackbarStep(ScrollState& s, TrackbarAction action);
// One move of the dragged thumb: thumb-track when the position changes.
std::vector<ScrollEvent> TrackbarDrag(ScrollState& s, int pos);
// Release of the dragged thumb: thumb-position, then end-scroll.
std::vector<ScrollEvent> TrackbarRelease(ScrollState& s, int pos);

// The wheel slider's target for one wheel event: a quarter page (integer
// division) down for a negative delta and up otherwise, within the range.
int WheelSliderTarget(const ScrollState& s, int delta);
// Applies a wheel event: the line code for the direction and end-scroll when
// the position moved, nothing otherwise.
std::vector<ScrollEvent> WheelSliderStep(ScrollState& s, int delta);

// One step of a spin arrow (and each auto-repeat while held): the up arrow
// moves from the range's minimum towards its maximum; the position stays at
// the range's ends. Always thumb-position with the position.
ScrollEvent SpinStep(ScrollState& s, bool upArrow);
// Release of the arrow: end-scroll.
ScrollEvent SpinRelease(const ScrollState& s);

// Acts as the user on a view's trackbar or spin: applies the action and
// delivers each event as a user scroll notification.
void UserTrackbar(ControlView& view, ControlId id, TrackbarAction action);
void UserTrackbarDrag(ControlView& view, ControlId id, const std::vector<int>& positions);  // then release
void UserWheel(ControlView& view, ControlId id, int delta);
void UserSpin(ControlView& view, ControlId id, bool upArrow, int steps = 1);  // held for `steps` steps

}  // namespace qzui
