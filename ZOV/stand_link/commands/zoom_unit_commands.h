// The commands of the tube zoom unit, unit 53. Each command carries the
// name of the server export that sends it (PosZoom: kPosZoom), as the
// photo/TV unit's commands do; the parameter text follows the code
// directly.
#pragma once

namespace qzcmd::zoom_unit {

inline constexpr char kSetCtl[] = "53001";
inline constexpr char kPosZoom[] = "53002";     // zoom: move to a position
inline constexpr char kStartZoom0[] = "53003";  // zoom: start moving down
inline constexpr char kStartZoom1[] = "53004";  // zoom: start moving up
inline constexpr char kStopZoom[] = "53005";
inline constexpr char kPosUm[] = "53006";     // the second axis: move to a position
inline constexpr char kPos3Tp[] = "53007";    // the three-position switch
inline constexpr char kComTest[] = "53050";   // answers the text it was sent
inline constexpr char kBaudrate[] = "53051";  // + baud rate / 100
inline constexpr char kStatus[] = "53052";    // the status word, the switch and the second axis
inline constexpr char kZoomStat[] = "53053";  // the zoom position
inline constexpr char kGetEpro[] = "53054";   // the firmware version

}  // namespace qzcmd::zoom_unit
