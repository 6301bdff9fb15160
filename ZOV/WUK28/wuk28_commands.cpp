// Wuk28's commands: the zoom drive, the switch, the second axis, status,
// version and communication test.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/WUK28/status_text.h"
#include "ZOV/WUK28/wuk28.h"
#include "ZOV/WUK28/wuk28_server.h"
#include "ZOV/stand_link/commands/zoom_unit_commands.h"

using qzlink::Caller;
using wuk28::Link;

namespace {

namespace command = qzcmd::zoom_unit;

// Returned by the reading commands when no number could be had. Set and Act give 1 in every case
// and ComTest gives 0 on failure, so results cannot be tested the same way for all commands.
constexpr std::int32_t kFailed = -1;

// code + value, 1 whatever the exchange gave.
std::int32_t Set(std::string_view code, std::int32_t value, std::int32_t typeId, std::uint32_t* err,
                 ErrorRecord* rec) {
  // Send's result is dropped on purpose of the fixed 1, so a failure can reach the caller only
  // through err and rec, by way of the Caller. The value travels as decimal text, 250 as "250";
  // the temporary string lives until Send has returned.
  Link().Send(code, std::to_string(value).c_str(), nullptr, Caller(typeId, err, rec));
  return 1;
}

// code alone, 1 whatever the exchange gave.
std::int32_t Act(std::string_view code, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  Link().Send(code, nullptr, nullptr, Caller(typeId, err, rec));
  return 1;
}

// The answer data of code; nullopt when the command failed.
std::optional<std::string> Query(std::string_view code, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  std::string data;
  // Only a negative result counts as failure. An exchange that succeeds with no data gives an
  // empty string, which callers must keep apart from nullopt.
  if (Link().Send(code, nullptr, &data, Caller(typeId, err, rec)) < 0) return std::nullopt;
  return data;
}

// A field of the status text: -1 when the command failed, or with error
// 1/523 and the text when the text is not whole.
std::int32_t StatusField(std::optional<std::int32_t> (*field)(std::string_view), std::int32_t typeId,
                         std::uint32_t* err, ErrorRecord* rec) {
  // Each call makes its own exchange. Status, GetPos3Tp and GetPosUm called in a row therefore
  // read three status texts, not three fields of one moment.
  const std::optional<std::string> status = Query(command::kStatus, typeId, err, rec);
  // Query already had the Caller for this failure, so the bad-data error below is kept for a text
  // that did arrive but that field could not read.
  if (!status) return kFailed;
  if (const std::optional<std::int32_t> value = field(*status)) return *value;
  Caller(typeId, err, rec).Fail(qz::kClassPort, qz::kErrBadData, status->c_str());
  return kFailed;
}

}  // namespace

std::int32_t SetCtl(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Set(command::kSetCtl, value, typeId, err, rec);
}

std::int32_t PosZoom(std::int32_t position, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Set(command::kPosZoom, position, typeId, err, rec);
}

std::int32_t StartZoom0(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Act(command::kStartZoom0, typeId, err, rec);
}

std::int32_t StartZoom1(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Act(command::kStartZoom1, typeId, err, rec);
}

std::int32_t StopZoom(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Act(command::kStopZoom, typeId, err, rec);
}

std::int32_t PosUm(std::int32_t position, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Set(command::kPosUm, position, typeId, err, rec);
}

std::int32_t Pos3Tp(std::int32_t position, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Set(command::kPos3Tp, position, typeId, err, rec);
}

// The number goes out as given, with no scaling here: 96 is sent as "96".
std::int32_t Baudrate(std::int32_t baudBy100, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Set(command::kBaudrate, baudBy100, typeId, err, rec);
}

std::int32_t ComTest(const char* text, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  // A string_view must not be built from a null pointer, so null becomes an empty view; the test
  // below still tells null from an empty text.
  const std::string_view value = text != nullptr ? std::string_view(text) : std::string_view();
  // The text's own size is passed as the limit, so IsCommandText cannot turn it down for length;
  // whether the whole line can be built is left to CommandLine. A text that fails either test is
  // reported and never sent.
  if (text == nullptr || !qzlink::IsCommandText(value, value.size()) ||
      !qzlink::CommandLine(command::kComTest, value)) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    return 0;
  }
  std::string answer;
  if (Link().Send(command::kComTest, text, &answer, caller) < 0) return 0;
  // The answer must equal the text byte for byte: "AB" answered by "AB " gives 0. That 0 comes
  // without an error from this function, unlike the 0 for a bad parameter.
  return answer == value ? 1 : 0;
}

std::int32_t Status(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return StatusField(&wuk28::StatusWord, typeId, err, rec);
}

std::int32_t ZoomStat(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const std::optional<std::string> zoom = Query(command::kZoomStat, typeId, err, rec);
  // A failed exchange and an answer from which NumberOrEmpty gives no number both end as kFailed.
  return zoom ? qzlink::NumberOrEmpty(*zoom, 0, Caller(typeId, err, rec)).value_or(kFailed) : kFailed;
}

std::int32_t GetPos3Tp(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return StatusField(&wuk28::SwitchPosition, typeId, err, rec);
}

std::int32_t GetPosUm(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return StatusField(&wuk28::SecondAxisPosition, typeId, err, rec);
}

// Returns a pointer into the one field shared by the whole library, never null. The next good read
// overwrites it and CloseWuk28 may blank it, so a caller that needs the text longer must copy it.
// After a failure the earlier text comes back, and only err and rec show that it is old.
const char* GetEpro(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  std::array<char, kWuk28VersionBytes>& field = wuk28::VersionField();
  const std::optional<std::string> version = Query(command::kGetEpro, typeId, err, rec);
  // A garbled text is no version: the field keeps what it held.
  if (version && qzlink::PrintableOrBadData(*version, Caller(typeId, err, rec))) {
    // One byte is kept for the terminator, so a version as long as the field loses its last
    // character.
    const std::size_t n = std::min(version->size(), field.size() - 1);
    std::memcpy(field.data(), version->data(), n);
    field[n] = '\0';
  }
  return field.data();
}
