// Qzho's settings, actions and status queries: one command each.
#include <string>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/devices/qzho/qzho.h"
#include "ZOV/devices/qzho/qzho_server.h"
#include "ZOV/stand_link/commands/photo_tv_commands.h"
#include "platform/text.h"

using qzho::Link;
using qzlink::Caller;

namespace {

namespace command = qzcmd::photo_tv;

// Highest code QzhoSetCode lets through. The limit is inclusive, and the comparison is made on the
// unsigned form of the code.
constexpr std::uint32_t kLargestCode = 999999;
// Returned by QzhoPCMess when the query fails or its answer is not a real number. A blank answer
// gives 0.0 instead, so the two cases stay distinct for the caller.
constexpr double kFailedMeasurement = -1.0;

// code + value, 1 whatever the exchange gave.
std::int32_t Set(std::string_view code, std::int64_t value, std::int32_t typeId, std::uint32_t* err,
                 ErrorRecord* rec) {
  // The result of SendValue is dropped, so a failed exchange reaches the caller only through the
  // error details handed over in Caller, never through the return value.
  qzho::SendValue(code, value, Caller(typeId, err, rec));
  return 1;
}

// code alone, 1 whatever the exchange gave.
std::int32_t Act(std::string_view code, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // The first null means no parameter follows the code, the second that no answer data is wanted.
  Link().Send(code, nullptr, nullptr, Caller(typeId, err, rec));
  return 1;
}

// code + text; 1 sent (whatever the exchange gave), 0 refused.
std::int32_t SetText(std::string_view code, const char* text, std::int32_t typeId, std::uint32_t* err,
                     ErrorRecord* rec) {
  // SendTextValue has three results: 0 for a refused text, 1 for a good exchange and -1 for a
  // failed one. The last two both become 1 here, so a caller who must know whether the exchange
  // worked has to look at the error details.
  return qzho::SendTextValue(code, text, nullptr, Caller(typeId, err, rec)) == 0 ? 0 : 1;
}

// Unlike Set and Act, this passes the outcome on: the number the unit answered, or -1 when the
// command failed or the data held no usable number.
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
// Act sends no parameter, so the export takes only the error arguments.
#define QZHO_ACTION(name, code)                                                         \
  std::int32_t name(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {        \
    return Act(code, typeId, err, rec);                                                 \
  }
// The caller's text goes out as it stands once it passes the checks in SendTextValue. QzhoPCStore
// therefore expects a finished program text, whereas QzhoPCStore2 builds one from separate values.
#define QZHO_TEXT(name, code)                                                           \
  std::int32_t name(const char* text, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) { \
    return SetText(code, text, typeId, err, rec);                                       \
  }
// QzhoStopExpo is made with this macro and not with QZHO_ACTION, so it reads a number from the
// answer and can return -1, while QzhoStartExpo returns 1 in every case.
#define QZHO_STATUS(name, code)                                                         \
  std::int32_t name(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {        \
    return Status(code, typeId, err, rec);                                              \
  }

// Each line expands to a whole function definition, which is why no semicolon follows. The
// settings check no range: QzhoPosZoom with 120 sends its code with the text 120 and returns 1,
// and a negative value is sent with its sign.
QZHO_SETTING(QzhoDataCor, command::kDataCor)
QZHO_SETTING(QzhoDataCtl, command::kDataCtl)
QZHO_SETTING(QzhoBlenden, command::kBlenden)
QZHO_SETTING(QzhoPosSevFilm, command::kPosSevFilm)
QZHO_SETTING(QzhoPosShutter, command::kPosShutter)
QZHO_SETTING(QzhoPosFb1, command::kPosFb1)
QZHO_SETTING(QzhoPosFb2, command::kPosFb2)
QZHO_SETTING(QzhoPosMb1, command::kPosMb1)
QZHO_SETTING(QzhoPosMb2, command::kPosMb2)
QZHO_SETTING(QzhoPosZoom, command::kPosZoom)
QZHO_ACTION(QzhoStartZoom0, command::kStartZoom0)
QZHO_ACTION(QzhoStartZoom1, command::kStartZoom1)
QZHO_ACTION(QzhoStopZoom, command::kStopZoom)
QZHO_SETTING(QzhoDefLamp, command::kDefLamp)
QZHO_SETTING(QzhoDefBelst, command::kDefBelst)
QZHO_SETTING(QzhoDefCor, command::kDefCor)
QZHO_SETTING(QzhoDefAsa, command::kDefAsa)
QZHO_SETTING(QzhoWind, command::kWind)
QZHO_SETTING(QzhoDefMfb, command::kDefMfb)
QZHO_SETTING(QzhoAnzMfb, command::kAnzMfb)
QZHO_SETTING(QzhoContiMes, command::kContiMes)
QZHO_SETTING(QzhoDefTime, command::kDefTime)
QZHO_TEXT(QzhoData32, command::kData32)
QZHO_TEXT(QzhoData8, command::kData8)
QZHO_ACTION(QzhoStartExpo, command::kStartExpo)
QZHO_ACTION(QzhoPostExpo, command::kPostExpo)
QZHO_SETTING(QzhoSet3200, command::kSet3200)
QZHO_SETTING(QzhoKalZoom, command::kKalZoom)
QZHO_ACTION(QzhoKalSpot, command::kKalSpot)
QZHO_ACTION(QzhoMessPrg1, command::kMessPrg1)
QZHO_SETTING(QzhoSevU, command::kSevU)
QZHO_ACTION(QzhoPreExpo, command::kPreExpo)
QZHO_ACTION(QzhoMessPrg2, command::kMessPrg2)
QZHO_SETTING(QzhoLa1La2, command::kLa1La2)
QZHO_TEXT(QzhoPCStore, command::kPCStore)
QZHO_ACTION(QzhoPhotoRef, command::kPhotoRef)
QZHO_SETTING(QzhoDefRef, command::kDefRef)
QZHO_SETTING(QzhoBaudrate, command::kBaudrate)

QZHO_STATUS(QzhoStatus, command::kStatus)
QZHO_STATUS(QzhoStatCamO, command::kStatCamO)
QZHO_STATUS(QzhoStatCamR, command::kStatCamR)
QZHO_STATUS(QzhoTimeStat, command::kTimeStat)
QZHO_STATUS(QzhoZoomStat, command::kZoomStat)
QZHO_STATUS(QzhoStopExpo, command::kStopExpo)
QZHO_STATUS(QzhoAsaStat, command::kAsaStat)
QZHO_STATUS(QzhoFbTst, command::kFbTst)
QZHO_STATUS(QzhoMbTst, command::kMbTst)
QZHO_STATUS(QzhoBlenStat, command::kBlenStat)
QZHO_STATUS(QzhoGetCode, command::kGetCode)

std::int32_t QzhoDefSsf(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // One Caller is kept for the whole call, because the result is read from its error flag after
  // the exchange. Unlike the exports built on Set, this one returns 0 when the flag is set.
  const Caller caller(typeId, err, rec);
  qzho::SendValue(command::kDefSsf, value, caller);
  return qzho::ResultOfFlag(caller);
}

std::int32_t QzhoVoskIni(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  // Sends the code alone as Act does, but keeps the Caller so that a failed exchange can turn the
  // result into 0.
  Link().Send(command::kVoskIni, nullptr, nullptr, caller);
  return qzho::ResultOfFlag(caller);
}

std::int32_t QzhoSetCode(std::int32_t code, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  // The cast lets one comparison reject both ends: -1 becomes 4294967295, which is above 999999,
  // while 0 and 999999 pass.
  const std::uint32_t unsignedCode = static_cast<std::uint32_t>(code);
  if (unsignedCode > kLargestCode) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    return 0;
  }
  // The unsigned value widens to 64 bits unchanged, so the decimal text sent is the code the
  // caller gave.
  qzho::SendValue(command::kSetCode, unsignedCode, caller);
  return qzho::ResultOfFlag(caller);
}

std::int32_t QzhoRewindMode(std::int32_t mode, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  // Only 0 and 1 reach the unit. Anything else is reported as a bad parameter before an exchange
  // starts.
  if (mode != 0 && mode != 1) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    return 0;
  }
  qzho::SendValue(command::kRewindMode, mode, caller);
  return qzho::ResultOfFlag(caller);
}

std::int32_t QzhoComTest(const char* text, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  std::string answer;
  // Both a refusal (0) and a failed exchange (-1) end here. A null text is refused by
  // SendTextValue, so the comparison below never sees one.
  if (qzho::SendTextValue(command::kComTest, text, &answer, Caller(typeId, err, rec)) != 1) return 0;
  // The echo must match exactly, so one added space gives 0. A mismatch alone sets no error.
  return answer == text ? 1 : 0;
}

double QzhoPCMess(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  const std::optional<std::string> data = qzho::Query(command::kPCMess, std::to_string(value), caller);
  if (!data) return kFailedMeasurement;
  // The search also finds nothing in an empty string, so empty and all-space data both count as no
  // measurement. The test stands before the parsing so that a blank answer is not judged as a
  // number.
  if (data->find_first_not_of(' ') == std::string::npos) return 0.0;  // no measurement
  // Data that is not a real number as a whole ends as -1.0.
  return qzlink::OrBadData(qzlink::WholeReal(*data), *data, caller).value_or(kFailedMeasurement);
}
