#include "ZOV/devices/boq/unit_line.h"

#include <cstdio>

#include "UTILS/QZ_UTILS/error_catalogue.h"

namespace boq {

namespace {

constexpr std::size_t kShortestReply = 6;
constexpr std::size_t kMaxParameters = 3;
constexpr std::size_t kUnitWidth = 2;
constexpr std::string_view kErrorCommand = "250";

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() && text[at] == ' ') ++at;
  return at;
}

std::size_t SkipWord(std::string_view text, std::size_t at, std::size_t most) {
  const std::size_t end = at + most;
  while (at < text.size() && at < end && text[at] != ' ') ++at;
  return at;
}

}  // namespace

const char* UnitName(std::int32_t unit) {
  if (unit == kFocusUnit) return kFocusName;
  if (unit == kZoomUnit) return kZoomName;
  return kStandName;
}

std::int32_t UnitOfCommand(std::string_view command) {
  if (command.size() < kUnitWidth || command[0] < '0' || command[0] > '9' || command[1] < '0' || command[1] > '9')
    return 0;
  return (command[0] - '0') * 10 + (command[1] - '0');
}

std::string CommandText(std::int32_t unit, std::int32_t command, std::initializer_list<std::int64_t> parameters) {
  char head[32];
  std::snprintf(head, sizeof head, "%i %02i", static_cast<int>(unit), static_cast<int>(command));
  std::string text = head;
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
  std::size_t at = SkipWord(line, SkipBlanks(line, 0), kUnitWidth);
  at = SkipBlanks(line, at);
  const std::size_t commandEnd = SkipWord(line, at, line.size());
  const bool errorReply = line.substr(at, commandEnd - at) == kErrorCommand;
  parsed.data = std::string(line.substr(SkipBlanks(line, commandEnd)));
  parsed.result = kReplyOk;
  if (!errorReply) return parsed;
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
  line.reserve(text.size() + 7);
  line.push_back(kind);
  line.append(": \"").append(text).append("\"\r\n");
  return line;
}

std::string TrafficLogName(const std::tm& local) {
  char name[64];
  std::snprintf(name, sizeof name, "BOQ %04i.%02i.%02i (%02i.%02i.%02i).LOG", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return name;
}

}  // namespace boq
