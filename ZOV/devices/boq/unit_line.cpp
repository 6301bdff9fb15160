/*
 * Turns commands for the stereo units into text and takes their replies apart, without touching
 * the port. For matching, AskedBy reduces a written line to unit and command, and Answers holds a
 * reply line against that. ParseReply works separately: it grades a reply and cuts out its data,
 * and ReportReply turns the grade into an error for the caller. The functions share no state, so
 * they can be called in any order.
 */
#include "ZOV/devices/boq/unit_line.h"

#include <cstdio>
#include <utility>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/stand_link/stand_codec.h"

namespace boq {

namespace {

constexpr std::size_t kShortestReply = 6;
constexpr std::size_t kMaxParameters = 3;
constexpr std::size_t kUnitWidth = 2;
constexpr std::string_view kErrorCommand = "250";

// The index returned is at most the text's length when the start was, so a substr from it gives an
// empty view at the end instead of throwing.
std::size_t SkipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() && text[at] == ' ') ++at;
  return at;
}

std::size_t SkipWord(std::string_view text, std::size_t at, std::size_t most) {
  const std::size_t end = at + most;
  while (at < text.size() && at < end && text[at] != ' ') ++at;
  return at;
}

// A word of decimal digits as a number; none for another word or one too long.
std::optional<std::int32_t> WordNumber(std::string_view word) {
  // Nine digits reach 999999999, which fits 32 bits; a tenth digit could overflow the sum below.
  if (word.empty() || word.size() > 9) return std::nullopt;
  std::int32_t value = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The first two words of a line, behind leading blanks.
std::pair<std::string_view, std::string_view> FirstWords(std::string_view line) {
  const std::size_t firstStart = SkipBlanks(line, 0);
  const std::size_t firstEnd = SkipWord(line, firstStart, line.size());
  const std::size_t secondStart = SkipBlanks(line, firstEnd);
  const std::size_t secondEnd = SkipWord(line, secondStart, line.size());
  return {line.substr(firstStart, firstEnd - firstStart), line.substr(secondStart, secondEnd - secondStart)};
}

}  // namespace

AskedCommand AskedBy(std::string_view line) {
  AskedCommand asked;
  const auto [first, second] = FirstWords(line.substr(0, line.find('\r')));
  // A first word longer than the unit holds both numbers: "71040" splits into "71" and "040",
  // giving unit 71 and command 40, the same as "71 40".
  if (first.size() > kUnitWidth) {
    const std::optional<std::int32_t> unit = WordNumber(first.substr(0, kUnitWidth));
    // Unit 0 without a command goes back, which Answers takes as a match for any line.
    if (!unit) return asked;
    asked.unit = *unit;
    asked.command = WordNumber(first.substr(kUnitWidth));
    return asked;
  }
  asked.unit = WordNumber(first).value_or(0);
  if (asked.unit != 0) asked.command = WordNumber(second);
  return asked;
}

bool Answers(std::string_view line, const AskedCommand& asked) {
  if (asked.unit == 0) return true;
  const auto [unit, command] = FirstWords(line.substr(0, line.find('\r')));
  // An unreadable unit word yields no number, which never equals the unit asked, so such a line is
  // refused here.
  if (unit.size() > kUnitWidth || WordNumber(unit) != asked.unit) return false;
  // The error reply carries 250 in place of the command asked, so it has to be accepted before the
  // numbers are compared.
  if (command == kErrorCommand || !asked.command) return true;
  return WordNumber(command) == asked.command;
}

bool IsGarbledLine(std::string_view line) {
  // The CR is not printable, so it must be cut off before the check below or every complete line
  // would count as garbled.
  const std::string_view text = line.substr(0, line.find('\r'));
  if (!qzlink::IsPrintable(text)) return true;
  const std::string_view unit = FirstWords(text).first;
  // Only the unit word is judged: "710 45" and an empty line are garbled, "70 xx" is not.
  return unit.empty() || unit.size() > kUnitWidth || unit.find_first_not_of("0123456789") != std::string_view::npos;
}

const char* UnitName(std::int32_t unit) {
  if (unit == kFocusUnit) return kFocusName;
  if (unit == kZoomUnit) return kZoomName;
  return kStandName;
}

std::int32_t UnitOfCommand(std::string_view command) {
  // The length is tested first, so neither character is read from a shorter command.
  if (command.size() < kUnitWidth || command[0] < '0' || command[0] > '9' || command[1] < '0' || command[1] > '9')
    return 0;
  return (command[0] - '0') * 10 + (command[1] - '0');
}

std::string CommandText(std::int32_t unit, std::int32_t command, std::initializer_list<std::int64_t> parameters) {
  char head[32];
  std::snprintf(head, sizeof head, "%i %02i", static_cast<int>(unit), static_cast<int>(command));
  std::string text = head;
  // With a fourth parameter all are dropped, not just the surplus one.
  if (parameters.size() <= kMaxParameters) {
    for (const std::int64_t p : parameters) text += ' ' + std::to_string(p);
  }
  return text;
}

ParsedReply ParseReply(std::string_view received) {
  ParsedReply parsed;
  const std::string_view reply = received.substr(0, received.find('\0'));
  if (reply.size() < kShortestReply) return parsed;
  const std::string_view line = reply.substr(0, reply.find('\r'));
  // The unit ends after two characters even without a blank, unlike in FirstWords, so the command
  // word of "71045 1234" is "045".
  std::size_t at = SkipWord(line, SkipBlanks(line, 0), kUnitWidth);
  at = SkipBlanks(line, at);
  const std::size_t commandEnd = SkipWord(line, at, line.size());
  const bool errorReply = line.substr(at, commandEnd - at) == kErrorCommand;
  // The data runs to the end of the line with its inner blanks, so a description of several words
  // stays whole.
  parsed.data = std::string(line.substr(SkipBlanks(line, commandEnd)));
  parsed.result = kReplyOk;
  if (!errorReply) return parsed;
  // The whole data text is compared, so "22" or an unlisted code such as "7" keeps kReplyOk.
  if (parsed.data == "1" || parsed.data == "2" || parsed.data == "3") parsed.result = kReplyParameterError;
  if (parsed.data == "4") parsed.result = kReplyDeviceError;
  return parsed;
}

void ReportReply(ReplyResult result, std::int32_t unit, const qzlink::Caller& caller) {
  switch (result) {
    case kReplyOk:
      return;
    case kReplyTooShort:
      return caller.Fail(qz::kClassStand, qz::kErrNoHardware, UnitName(unit));
    case kReplyParameterError:
      return caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    case kReplyDeviceError:
      return caller.Fail(qz::kClassStand, qz::kErrStandFunction);
    case kReplyLogicError:
      return caller.Fail(qz::kClassConfig, qz::kErrLogical);
  }
}

std::string LogLine(char kind, std::string_view text) {
  std::string line;
  // The seven extra characters are the kind, the colon, the blank, two quotes, CR and LF.
  line.reserve(text.size() + 7);
  line.push_back(kind);
  line.append(": \"").append(text).append("\"\r\n");
  return line;
}

std::string TrafficLogName(const std::tm& local, int variant) {
  char name[64];
  std::snprintf(name, sizeof name, "BOQ %04i.%02i.%02i (%02i.%02i.%02i)", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::string text = name;
  if (variant > 1) text += " (" + std::to_string(variant) + ")";
  return text + ".LOG";
}

}  // namespace boq
