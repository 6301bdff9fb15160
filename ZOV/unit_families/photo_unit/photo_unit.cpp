// The photo unit's settings, queries, spot and system values, sensitivity,
// communication test and firmware texts.
#include "ZOV/unit_families/photo_unit/photo_unit.h"

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/older_server_scaffold/older_stand.h"
#include "ZOV/stand_link/commands/photo_unit_commands.h"
#include "ZOV/unit_families/photo_unit/photo_unit_codec.h"
#include "platform/text.h"

namespace qzphoto {

namespace {

namespace command = qzcmd::photo_unit;

constexpr std::int32_t kQueryFailed = -1;
constexpr std::int32_t kLastWindMode = 39;
constexpr std::int32_t kLastShutterPosition = 3;
constexpr std::int32_t kShutterWithValue = 3;
constexpr std::int32_t kLastLed = 2;
constexpr std::int32_t kMaxBrightness = 255;
constexpr std::int32_t kSystemValueLimit = 127;
// One below the lowest value SysStore accepts (-127), so a failed recall can't be mistaken for a
// stored value.
constexpr std::int32_t kSysRecallFailed = -128;
constexpr std::int32_t kTimeStatFailed = -3;
constexpr double kSensitivityFailed = -1.0;
constexpr std::int32_t kMinSensorBuffer = 7;
constexpr std::size_t kComTestLength = 5;

// Both ends belong to the range.
bool InRange(std::int32_t value, std::int32_t min, std::int32_t max) { return value >= min && value <= max; }
bool IsAxis(std::int32_t axis) { return axis == 'x' || axis == 'y'; }

// Control characters are refused whatever the length.
bool IsPlainText(std::string_view text) { return qzlink::IsCommandText(text, text.size()); }

}  // namespace

// Records the bad-parameter error and returns 0, so a method whose failure value is 0 can return
// the call directly. Methods where 0 could be a real result call it and then return their own
// failure value.
std::int32_t PhotoUnit::Refuse(const Caller& caller) {
  caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
  return 0;
}

// In acknowledge modes 0 and 2 a set returns without waiting for the device, so its rejection
// would go unseen. Mode 1 is forced for this one send. The hold is taken before the mode is read
// and lasts until after it is put back.
std::int32_t PhotoUnit::Acknowledged(std::string_view code, const std::string& params, const Caller& caller) {
  auto hold = link_.Hold();
  const std::int32_t mode = link_.AckMode();
  const bool forced = mode == 0 || mode == 2;
  if (forced) link_.SetAckMode(1);
  const std::int32_t sent = link_.Send(code, params.c_str(), nullptr, caller);
  // Put back before the result is judged, so a failed send also leaves the link in the mode it
  // had.
  if (forced) link_.SetAckMode(mode);
  return sent < 0 ? 0 : 1;
}

// A data pointer makes Send hand back the text after the five code digits, which is why no
// acknowledge mode is forced here, unlike in Acknowledged.
bool PhotoUnit::Answered(std::string_view code, const std::string& params, std::string* data,
                         const Caller& caller) {
  return link_.Send(code, params.c_str(), data, caller) >= 0;
}

// For commands answered with data instead of a bare acknowledge. The data is checked for
// unprintable bytes and then dropped.
std::int32_t PhotoUnit::SendSetting(std::string_view code, const std::string& params, const Caller& caller) {
  std::string data;
  if (!Answered(code, params, &data, caller)) return 0;
  return qzlink::PrintableOrBadData(data, caller) ? 1 : 0;
}

std::int32_t PhotoUnit::Set(const RangeSetting& setting, std::int32_t value, const Caller& caller) {
  if (!InRange(value, setting.min, setting.max)) return Refuse(caller);
  return Acknowledged(setting.code, Digits(value), caller);
}

std::int32_t PhotoUnit::Act(std::string_view code, const Caller& caller) { return Acknowledged(code, {}, caller); }

// A failed exchange and a reply that yields no number both end as -1.
std::int32_t PhotoUnit::Query(std::string_view code, const Caller& caller) {
  std::string data;
  if (!Answered(code, {}, &data, caller)) return kQueryFailed;
  return qzlink::NumberOrEmpty(data, 0, caller).value_or(kQueryFailed);
}

// Null is tested first because the text is turned into a string further on, which must not happen
// with a null pointer.
std::int32_t PhotoUnit::SetText(const TextSetting& setting, const char* text, const Caller& caller) {
  if (text == nullptr || !qzlink::IsCommandText(text, setting.maxLength)) return Refuse(caller);
  return Acknowledged(setting.code, text, caller);
}

std::int32_t PhotoUnit::Wind(std::int32_t mode, const Caller& caller) {
  if (!InRange(mode, 0, kLastWindMode)) return Refuse(caller);
  return SendSetting(command::kWind, Digits(mode), caller);
}

// Failure is -3 here, not the -1 of Query, so callers must test for that value.
std::int32_t PhotoUnit::TimeStat(const Caller& caller) {
  std::string data;
  if (!Answered(command::kTimeStat, {}, &data, caller)) return kTimeStatFailed;
  return qzlink::NumberOrBadData(TimeStatus(data), data, caller).value_or(kTimeStatFailed);
}

// Positions count from 1: 1 sends "0", 2 sends "S" and 3 sends "C". The range check also keeps the
// table index within bounds.
std::int32_t PhotoUnit::PosPrism(std::int32_t position, const Caller& caller) {
  static constexpr const char* kPrismLetters[] = {"0", "S", "C"};
  if (!InRange(position, 1, 3)) return Refuse(caller);
  return SendSetting(command::kPosPrism, kPrismLetters[position - 1], caller);
}

// The value is used for position 3 alone, where it follows the position without a separator:
// position 3 with value 25 sends "325". It is not range-checked, and for positions 0 to 2 it is
// ignored.
std::int32_t PhotoUnit::PosShutter(std::int32_t position, std::int32_t value, const Caller& caller) {
  if (!InRange(position, 0, kLastShutterPosition)) {
    Refuse(caller);
    return kQueryFailed;
  }
  std::string params = Digits(position);
  if (position == kShutterWithValue) params += Digits(value);
  std::string data;
  if (!Answered(command::kPosShutter, params, &data, caller)) return kQueryFailed;
  // The first parameter character, the position digit, is passed along so that the parser can
  // match it against the reply.
  return qzlink::NumberOrBadData(EchoedNumber(data, params.front()), data, caller).value_or(kQueryFailed);
}

// The LED number is a single digit, so the brightness can follow it directly: LED 2 at 255 sends
// "2255".
std::int32_t PhotoUnit::SetLED(std::int32_t led, std::int32_t brightness, const Caller& caller) {
  if (!InRange(led, 0, kLastLed) || !InRange(brightness, 0, kMaxBrightness)) return Refuse(caller);
  return SendSetting(command::kSetLED, Digits(led) + Digits(brightness), caller);
}

// The rate is given in hundreds of baud, so 96 means 9600.
std::int32_t PhotoUnit::Baudrate(std::int32_t hundreds, const Caller& caller) {
  if (hundreds != 24 && hundreds != 48 && hundreds != 96 && hundreds != 192) return Refuse(caller);
  return Acknowledged(command::kBaudrate, Digits(hundreds), caller);
}

// Either pointer may be null, and that coordinate is then skipped. Without a valid position the
// others are set to 0, which is also a possible coordinate, so callers must check the result.
std::int32_t PhotoUnit::AlignSpot(std::int32_t* x, std::int32_t* y, const Caller& caller) {
  std::string data;
  std::optional<SpotPosition> spot;
  if (Answered(command::kAlignSpot, {}, &data, caller)) spot = qzlink::OrBadData(ParseSpotPosition(data), data, caller);
  if (x != nullptr) *x = spot ? spot->x : 0;
  if (y != nullptr) *y = spot ? spot->y : 0;
  // The result follows the caller's error state, not whether a position was parsed.
  return caller.Failed() ? 0 : 1;
}

// The axis is the character code of a lower-case x or y; axis 'x' with value 12 sends "x12".
std::int32_t PhotoUnit::SysStore(std::int32_t axis, std::int32_t value, const Caller& caller) {
  if (!IsAxis(axis) || !InRange(value, -kSystemValueLimit, kSystemValueLimit)) return Refuse(caller);
  return SendSetting(command::kSysStore, std::string(1, static_cast<char>(axis)) + Digits(value), caller);
}

std::int32_t PhotoUnit::SysRecall(std::int32_t axis, const Caller& caller) {
  if (!IsAxis(axis)) {
    // The 0 from Refuse is dropped because 0 is a value SysStore accepts.
    Refuse(caller);
    return kSysRecallFailed;
  }
  std::string data;
  if (!Answered(command::kSysRecall, std::string(1, static_cast<char>(axis)), &data, caller)) return kSysRecallFailed;
  return qzlink::NumberOrBadData(EchoedNumber(data, static_cast<char>(axis)), data, caller).value_or(kSysRecallFailed);
}

// Kind 1 sets the sensitivity and returns the value passed in, not one read back from the device.
// Kinds 2 and 3 query it and ignore the value. Each failure gives -1.0.
double PhotoUnit::DefSens(std::int32_t kind, double value, const Caller& caller) {
  std::string data;
  if (kind == 1) {
    if (!(value >= kMinSensitivity && value <= kMaxSensitivity)) {  // refuses NaN as well
      Refuse(caller);
      return kSensitivityFailed;
    }
    return SendSetting(command::kDefSens, SensitivityParameter(value), caller) == 1 ? value : kSensitivityFailed;
  }
  if (kind != 2 && kind != 3) {
    Refuse(caller);
    return kSensitivityFailed;
  }
  const std::string asked = Digits(kind);
  if (!Answered(command::kDefSens, asked, &data, caller)) return kSensitivityFailed;
  return qzlink::OrBadData(EchoedReal(data, asked.front()), data, caller).value_or(kSensitivityFailed);
}

// The whole text is checked, but at most its first five characters are sent: "ABCDEFG" goes out as
// "ABCDE", and the reply must equal exactly that.
std::int32_t PhotoUnit::ComTest(const char* text, const Caller& caller) {
  if (text == nullptr || !IsPlainText(text)) return Refuse(caller);
  const std::string sent = std::string(text).substr(0, kComTestLength);
  std::string data;
  if (!Answered(command::kComTest, sent, &data, caller)) return 0;
  // A differing reply gives 0 without this method recording an error, so 0 alone does not tell a
  // mismatch from a failed exchange.
  return data == sent ? 1 : 0;
}

// The buffer is written after the reply has passed its check, so on failure it keeps its old
// content.
std::int32_t PhotoUnit::EpromChk(char* buffer, std::int32_t size, const Caller& caller) {
  if (buffer == nullptr || size < 1) return Refuse(caller);
  std::string data;
  if (!Answered(command::kEpromChk, {}, &data, caller) || !qzlink::PrintableOrBadData(data, caller)) return 0;
  plat::CopyText(buffer, size, data);
  return 1;
}

// Works like EpromChk, but a buffer of fewer than 7 bytes is refused before anything is sent.
std::int32_t PhotoUnit::EpromSens(char* buffer, std::int32_t size, const Caller& caller) {
  if (buffer == nullptr || size < kMinSensorBuffer) return Refuse(caller);
  std::string data;
  if (!Answered(command::kEpromSens, {}, &data, caller) || !qzlink::PrintableOrBadData(data, caller)) return 0;
  plat::CopyText(buffer, size, data);
  return 1;
}

}  // namespace qzphoto
