// The scroll notification codes, apart from the scroll models so that the
// control views can read them.
#pragma once

namespace qzui {

// Codes of the scroll notifications (the trackbar's TB_* codes are the same
// numbers; 8 is its TB_ENDTRACK).
inline constexpr int kSbLineUp = 0;
inline constexpr int kSbLineDown = 1;
inline constexpr int kSbPageUp = 2;
inline constexpr int kSbPageDown = 3;
inline constexpr int kSbThumbPosition = 4;
inline constexpr int kSbThumbTrack = 5;
inline constexpr int kSbTop = 6;
inline constexpr int kSbBottom = 7;
inline constexpr int kSbEndScroll = 8;

}  // namespace qzui
