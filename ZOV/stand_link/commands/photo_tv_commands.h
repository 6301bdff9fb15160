// The commands of the photo/TV and tube unit, unit 51. Each command carries
// the name of the server export that sends it (QzhoDataCor: kDataCor),
// which for the exposure commands is also the photo unit family's tag; the
// parameter text follows the code directly.
#pragma once

namespace qzcmd::photo_tv {

inline constexpr char kDataCor[] = "51001";
inline constexpr char kDataCtl[] = "51002";
inline constexpr char kBlenden[] = "51003";
inline constexpr char kPosTvFo[] = "51004";    // prism 1: + position - 1
inline constexpr char kDefCamera[] = "51005";  // prism 2: + position - 1
inline constexpr char kPos3Tp[] = "51006";     // the beam splitter
inline constexpr char kPosSevFilm[] = "51007";
inline constexpr char kPosShutter[] = "51008";
inline constexpr char kPosFb1[] = "51009";
inline constexpr char kPosFb2[] = "51010";
inline constexpr char kPosMb1[] = "51011";
inline constexpr char kPosMb2[] = "51012";
inline constexpr char kPosZoom[] = "51013";     // zoom: move to a position
inline constexpr char kStartZoom0[] = "51014";  // zoom: start moving down
inline constexpr char kStartZoom1[] = "51015";  // zoom: start moving up
inline constexpr char kStopZoom[] = "51016";
inline constexpr char kDefLamp[] = "51017";
inline constexpr char kDefBelst[] = "51018";
inline constexpr char kDefCor[] = "51019";
inline constexpr char kDefAsa[] = "51020";
inline constexpr char kDefSsf[] = "51021";
inline constexpr char kWind[] = "51022";
inline constexpr char kDefMfb[] = "51023";
inline constexpr char kAnzMfb[] = "51024";
inline constexpr char kContiMes[] = "51025";
inline constexpr char kDefTime[] = "51026";
inline constexpr char kData32[] = "51027";
inline constexpr char kData8[] = "51028";
inline constexpr char kStartExpo[] = "51029";  // exposure: start
inline constexpr char kPostExpo[] = "51030";
inline constexpr char kSet3200[] = "51031";
inline constexpr char kKalZoom[] = "51032";
inline constexpr char kKalSpot[] = "51033";
inline constexpr char kMessPrg1[] = "51034";
inline constexpr char kSevU[] = "51035";
inline constexpr char kPreExpo[] = "51036";
inline constexpr char kVoskIni[] = "51037";
inline constexpr char kMessPrg2[] = "51038";
inline constexpr char kLa1La2[] = "51039";
inline constexpr char kPCStore[] = "51040";  // + an exposure program
inline constexpr char kPhotoRef[] = "51041";
inline constexpr char kDefRef[] = "51042";
inline constexpr char kSetCode[] = "51043";
inline constexpr char kRewindMode[] = "51046";
inline constexpr char kComTest[] = "51050";   // answers the text it was sent
inline constexpr char kBaudrate[] = "51051";  // + baud rate / 100
inline constexpr char kStatus[] = "51052";
inline constexpr char kStatCamO[] = "51053";
inline constexpr char kStatCamR[] = "51054";
inline constexpr char kTimeStat[] = "51055";
inline constexpr char kZoomStat[] = "51056";  // the zoom position
inline constexpr char kStopExpo[] = "51057";
inline constexpr char kAsaStat[] = "51058";
inline constexpr char kFbTst[] = "51059";
inline constexpr char kMbTst[] = "51060";
inline constexpr char kBlenStat[] = "51061";
inline constexpr char kEpromChk[] = "51062";  // the firmware check text
inline constexpr char kPCRecall[] = "51063";  // the exposure program the unit keeps
inline constexpr char kPCMess[] = "51064";    // answers a measurement
inline constexpr char kGetCode[] = "51065";

}  // namespace qzcmd::photo_tv
