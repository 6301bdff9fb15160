// The stereo units' line format as pure functions: command lines, reply
// parsing and what a parse result reports, the units' names in error texts,
// and the traffic log's lines and file name. No I/O.
#pragma once

#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "ZOV/stand_link/commands/stereo_unit_commands.h"
#include "ZOV/stand_link/port_backend.h"

namespace boq {

inline constexpr std::int32_t kFocusUnit = qzcmd::stereo::focus::kUnit;
inline constexpr std::int32_t kZoomUnit = qzcmd::stereo::zoom::kUnit;
inline constexpr char kFocusName[] = "Orvia Motor Focus";
inline constexpr char kZoomName[] = "Orvia Motor Zoom";
inline constexpr char kStandName[] = "Stereo Microscope Stand";

// The name of a unit in error texts: the focus, the zoom, else the stand.
const char* UnitName(std::int32_t unit);
// The unit a pass-through command addresses: its first two digits (0 when
// it has none).
std::int32_t UnitOfCommand(std::string_view command);

// The command a line written to the units asks: its unit (0 when it names
// none) and its command number (none when it cannot be told). The first
// word is the unit and the second the command ("70 32"), or the first word
// holds both ("70032": unit 70, command 32).
struct AskedCommand {
  std::int32_t unit = 0;
  std::optional<std::int32_t> command;
};
AskedCommand AskedBy(std::string_view line);
// Whether a reply line is the answer to the command asked: its first word
// is the unit and its second the command, or "250" (the unit's error
// reply), both compared as numbers. Any line answers a command of unit 0,
// any command of the unit one without a command number.
bool Answers(std::string_view line, const AskedCommand& asked);

// A line no unit writes: a byte that is no printable character (its CR
// aside), or no unit number of one or two digits first. A reply garbled on
// the line, whose command cannot be told.
bool IsGarbledLine(std::string_view line);

// "unit command" ("%i %02i"), then " p" for each of at most three
// parameters (none with more than three); without the CR.
std::string CommandText(std::int32_t unit, std::int32_t command, std::initializer_list<std::int64_t> parameters);

// Results of a reply's parse.
enum ReplyResult : std::int32_t {
  kReplyOk = 1,
  kReplyLogicError = 0,
  kReplyDeviceError = -1,     // "250" with "4"
  kReplyParameterError = -2,  // "250" with "1", "2" or "3"
  kReplyTooShort = -3,        // fewer than 6 characters: no reply
};

struct ParsedReply {
  ReplyResult result = kReplyTooShort;
  std::string data;  // the reply's data (after unit and command), possibly empty
};

// The received bytes up to their first NUL: shorter than 6 characters is
// kReplyTooShort. Cut at the first CR; skip blanks, the unit (two
// characters at most), blanks; the next word is the command, "250" for an
// error reply; the rest behind its blanks is the data.
ParsedReply ParseReply(std::string_view received);

// Reports a result other than kReplyOk: too short 2/800 with the unit's
// name, parameter error 3/17, device error 2/803, logic error 3/16.
void ReportReply(ReplyResult result, std::int32_t unit, const qzlink::Caller& caller);

// Traffic log: "W: \"line\"\r\n", "R: \"bytes\"\r\n", "!: \"text\"\r\n", and
// "D: \"line\"\r\n" for a line dropped unread before a command.
std::string LogLine(char kind, std::string_view text);
// "BOQ 2003.12.06 (14.03.22).LOG" for that local time; variant n > 1 has
// " (n)" after the time: "BOQ 2003.12.06 (14.03.22) (2).LOG".
std::string TrafficLogName(const std::tm& local, int variant = 1);

}  // namespace boq
