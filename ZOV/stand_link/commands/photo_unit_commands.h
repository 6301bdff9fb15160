// The commands of the photo unit, unit 11. Each command carries the name
// of the photo unit family's tag that sends it ("DataCor": kDataCor), the
// names the unit's servers export them under; the parameter text follows
// the code directly.
#pragma once

namespace qzcmd::photo_unit {

inline constexpr char kVoskIni[] = "11001";
inline constexpr char kDataCor[] = "11002";
inline constexpr char kDataCtl[] = "11003";
inline constexpr char kWind[] = "11004";
inline constexpr char kData8[] = "11005";   // + a text of at most 8 characters
inline constexpr char kData32[] = "11006";  // + a text of at most 32 characters
inline constexpr char kStatCam[] = "11007";
inline constexpr char kAsaStat[] = "11008";
inline constexpr char kRewindMode[] = "11009";
inline constexpr char kDefBelst[] = "11010";
inline constexpr char kDefMfb[] = "11011";
inline constexpr char kAnzMfb[] = "11012";
inline constexpr char kDefTime[] = "11013";
inline constexpr char kStartExpo[] = "11014";  // exposure: start
inline constexpr char kPostExpo[] = "11015";
inline constexpr char kPreExpo[] = "11016";
inline constexpr char kStopExpo[] = "11017";  // exposure: stop; answers a number
inline constexpr char kMessPrg[] = "11018";
inline constexpr char kContiMess[] = "11020";
inline constexpr char kTimeStat[] = "11021";  // the exposure-time status
inline constexpr char kStatus[] = "11023";
inline constexpr char kPosPrism[] = "11030";    // + "0", "S" or "C"
inline constexpr char kPosShutter[] = "11031";  // + position, for position 3 its value
inline constexpr char kSetLED[] = "11032";      // + LED, brightness
inline constexpr char kPhotoInt[] = "11033";
inline constexpr char kSet3200[] = "11034";
inline constexpr char kLFMirror[] = "11035";
inline constexpr char kHardStatus[] = "11037";
inline constexpr char kDefCor[] = "11040";
inline constexpr char kDefFrame[] = "11041";
inline constexpr char kDefAsa[] = "11042";
inline constexpr char kDefSsf[] = "11043";
inline constexpr char kDefProg[] = "11044";
inline constexpr char kAlignSpot[] = "11051";  // the spot's X and Y
inline constexpr char kSysStore[] = "11052";   // + axis letter, value
inline constexpr char kSysRecall[] = "11053";  // + axis letter
inline constexpr char kDefSens[] = "11054";    // + kind, for kind 1 the sensitivity
inline constexpr char kSetCode[] = "11060";
inline constexpr char kComTest[] = "11061";   // answers the text it was sent
inline constexpr char kBaudrate[] = "11062";  // + baud rate / 100
inline constexpr char kEpromChk[] = "11063";  // the firmware check text
inline constexpr char kGetCode[] = "11064";
inline constexpr char kPCStore[] = "11065";   // an exposure program, block 0 or 1
inline constexpr char kPCRecall[] = "11066";  // + 58 times the block digit
inline constexpr char kFilmStore[] = "11067";
inline constexpr char kFilmRecall[] = "11068";
inline constexpr char kEpromSens[] = "11069";  // the sensor firmware text
// Sent with "1" after the status query when the stand servers look for the
// unit, and with "0" when their stand link closes.
inline constexpr char kCommand070[] = "11070";

}  // namespace qzcmd::photo_unit
