// Qzho's settings, actions and status queries: one command each.
#include <string>

#include "error_catalogue.h"
#include "qzho.h"
#include "qzho_server.h"
#include "text.h"

using qzho::Link;
using qzlink::Caller;

namespace {

constexpr std::uint32_t kLargestCode = 999999;
constexpr double kFailedMeasurement = -1.0;

// code + value, 1 whatever the exchange gave.
std::int32_t Set(std::string_view code, std::int64_t value, std::int32_t typeId, std::uint32_t* err,
                 ErrorRecord* rec) {
  qzho::SendValue(code, value, Caller(typeId, err, rec));
  return 1;
}

// code alone, 1 whatever the exchange gave.
std::int32_t Act(std::string_view code, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  Link().Send(code, nullptr, nullptr, Caller(typeId, err, rec));
  return 1;
}

// code + text; 1 sent (whatever the exchange gave), 0 refused.
std::int32_t SetText(std::string_view code, const char* text, std::int32_t typeId, std::uint32_t* err,
                     ErrorRecord* rec) {
  return qzho::SendTextValue(code, text, nullptr, Caller(typeId, err, rec)) == 0 ? 0 : 1;
}

std::int32_t Status(std::string_view code, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzho::StatusNumber(code, Caller(typeId, err, rec));
}

}  // namespace

// One export per command: a setting (code + value), an action (code
// alone), a text (code + text) or a status query.
#define QZHO_SETTING(name, code)                                                        \
  std::int32_t name(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) { \
    return Set(code, value, typeId, err, rec);                                          \
  }
#define QZHO_ACTION(name, code)                                                         \
  std::int32_t name(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {        \
    return Act(code, typeId, err, rec);                                                 \
  }
#define QZHO_TEXT(name, code)                                                           \
  std::int32_t name(const char* text, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) { \
    return SetText(code, text, typeId, err, rec);                                       \
  }
#define QZHO_STATUS(name, code)                                                         \
  std::int32_t name(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {        \
    return Status(code, typeId, err, rec);                                              \
  }

QZHO_SETTING(QzhoDataCor, "51001")
QZHO_SETTING(QzhoDataCtl, "51002")
QZHO_SETTING(QzhoBlenden, "51003")
QZHO_SETTING(QzhoPosSevFilm, "51007")
QZHO_SETTING(QzhoPosShutter, "51008")
QZHO_SETTING(QzhoPosFb1, "51009")
QZHO_SETTING(QzhoPosFb2, "51010")
QZHO_SETTING(QzhoPosMb1, "51011")
QZHO_SETTING(QzhoPosMb2, "51012")
QZHO_SETTING(QzhoPosZoom, "51013")
QZHO_ACTION(QzhoStartZoom0, "51014")
QZHO_ACTION(QzhoStartZoom1, "51015")
QZHO_ACTION(QzhoStopZoom, "51016")
QZHO_SETTING(QzhoDefLamp, "51017")
QZHO_SETTING(QzhoDefBelst, "51018")
QZHO_SETTING(QzhoDefCor, "51019")
QZHO_SETTING(QzhoDefAsa, "51020")
QZHO_SETTING(QzhoWind, "51022")
QZHO_SETTING(QzhoDefMfb, "51023")
QZHO_SETTING(QzhoAnzMfb, "51024")
QZHO_SETTING(QzhoContiMes, "51025")
QZHO_SETTING(QzhoDefTime, "51026")
QZHO_TEXT(QzhoData32, "51027")
QZHO_TEXT(QzhoData8, "51028")
QZHO_ACTION(QzhoStartExpo, "51029")
QZHO_ACTION(QzhoPostExpo, "51030")
QZHO_SETTING(QzhoSet3200, "51031")
QZHO_SETTING(QzhoKalZoom, "51032")
QZHO_ACTION(QzhoKalSpot, "51033")
QZHO_ACTION(QzhoMessPrg1, "51034")
QZHO_SETTING(QzhoSevU, "51035")
QZHO_ACTION(QzhoPreExpo, "51036")
QZHO_ACTION(QzhoMessPrg2, "51038")
QZHO_SETTING(QzhoLa1La2, "51039")
QZHO_TEXT(QzhoPCStore, "51040")
QZHO_ACTION(QzhoPhotoRef, "51041")
QZHO_SETTING(QzhoDefRef, "51042")
QZHO_SETTING(QzhoBaudrate, "51051")

QZHO_STATUS(QzhoStatus, "51052")
QZHO_STATUS(QzhoStatCamO, "51053")
QZHO_STATUS(QzhoStatCamR, "51054")
QZHO_STATUS(QzhoTimeStat, "51055")
QZHO_STATUS(QzhoZoomStat, "51056")
QZHO_STATUS(QzhoStopExpo, "51057")
QZHO_STATUS(QzhoAsaStat, "51058")
QZHO_STATUS(QzhoFbTst, "51059")
QZHO_STATUS(QzhoMbTst, "51060")
QZHO_STATUS(QzhoBlenStat, "51061")
QZHO_STATUS(QzhoGetCode, "51065")

std::int32_t QzhoDefSsf(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  qzho::SendValue("51021", value, caller);
  return qzho::ResultOfFlag(caller);
}

std::int32_t QzhoVoskIni(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  Link().Send("51037", nullptr, nullptr, caller);
  return qzho::ResultOfFlag(caller);
}

std::int32_t QzhoSetCode(std::int32_t code, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  const std::uint32_t unsignedCode = static_cast<std::uint32_t>(code);
  if (unsignedCode > kLargestCode) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    return 0;
  }
  qzho::SendValue("51043", unsignedCode, caller);
  return qzho::ResultOfFlag(caller);
}

std::int32_t QzhoRewindMode(std::int32_t mode, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  if (mode != 0 && mode != 1) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    return 0;
  }
  qzho::SendValue("51046", mode, caller);
  return qzho::ResultOfFlag(caller);
}

std::int32_t QzhoComTest(const char* text, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  std::string answer;
  if (qzho::SendTextValue("51050", text, &answer, Caller(typeId, err, rec)) != 1) return 0;
  return answer == text ? 1 : 0;
}

double QzhoPCMess(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const std::optional<std::string> data = qzho::Query("51064", std::to_string(value), Caller(typeId, err, rec));
  return data ? plat::ParseDouble(data->c_str()) : kFailedMeasurement;
}
