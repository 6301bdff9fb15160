/*
 * Turns command lines into WireCommand values and builds the reply, acknowledge, error and event
 * lines that go back. ParseLine sorts out the probe, then leaves the line to the stereo parser or
 * to the five-digit parser that the current and older dialects share. A line that does not fit
 * comes back as a command marked malformed, not as an exception. The formatters take the parsed
 * command again, so its code, unit, number and params must stay as the parser set them. No state
 * is kept between calls.
 */
#include "simulator/wire_codec.h"

#include <algorithm>
#include <cstdio>

#include "platform/text.h"

namespace qzsim {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// An empty text counts as blank too, so a bare CR is a probe just as a line of spaces is.
bool AllBlanks(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// The caller must have checked that the text starts with two digits; nothing is checked here.
int TwoDigits(std::string_view text) { return (text[0] - '0') * 10 + (text[1] - '0'); }

// Keeps the unit number when the line at least starts with two digits, so an error line can still
// name the unit; else unit stays -1.
WireCommand Malformed(std::string_view line) {
  WireCommand command;
  command.malformed = true;
  if (line.size() >= 2 && IsDigit(line[0]) && IsDigit(line[1])) command.unit = TwoDigits(line);
  return command;
}

// Five digits, then the parameter text.
WireCommand ParseFiveDigitLine(Dialect dialect, std::string_view line) {
  if (line.size() < 5 || !AllDigits(line.substr(0, 5))) return Malformed(line);
  WireCommand command;
  command.code = std::string(line.substr(0, 5));
  command.unit = TwoDigits(line);
  // The three characters left are known to be digits, so stoi cannot throw: "71022" gives unit 71
  // and number 22.
  command.number = std::stoi(command.code.substr(2));
  std::string_view rest = line.substr(5);
  if (dialect == Dialect::kCurrent) {
    // The current dialect wants a blank after the code and loses just that one; further blanks
    // stay in params. The older dialect has no separator: "500016" is code "50001" with params
    // "6".
    if (!rest.empty() && rest[0] != ' ') return Malformed(line);
    if (!rest.empty()) rest.remove_prefix(1);
  }
  command.params = std::string(rest);
  command.args = SplitBlanks(rest);
  return command;
}

// Accepts two forms: one five-digit word (the bypass line), or two words of at most two digits for
// unit and number. "70 30 1200" gives unit 70, number 30 and the argument "1200"; a lone "70" is
// malformed.
WireCommand ParseStereoLine(std::string_view line) {
  const std::vector<std::string> words = SplitBlanks(line);
  if (words.empty() || !AllDigits(words[0])) return Malformed(line);
  WireCommand command;
  std::size_t firstArg = 1;
  if (words[0].size() == 5) {
    command.bypass = true;
    command.unit = TwoDigits(words[0]);
    command.number = std::stoi(words[0].substr(2));
  } else if (words[0].size() <= 2 && words.size() >= 2 && words[1].size() <= 2 && AllDigits(words[1])) {
    command.unit = std::stoi(words[0]);
    command.number = std::stoi(words[1]);
    firstArg = 2;
  } else {
    return Malformed(line);
  }
  // The code is formed anew, so both forms end up alike: "70 30" and "70030" both give "70030".
  command.code = FormatCode(command.unit, command.number);
  command.args.assign(words.begin() + static_cast<std::ptrdiff_t>(firstArg), words.end());
  // Params are joined again with single blanks, so the echo of a bypass line does not repeat the
  // sender's spacing.
  for (std::size_t i = 0; i < command.args.size(); ++i) command.params += (i ? " " : "") + command.args[i];
  return command;
}

std::string StereoHead(int unit, int number) {
  char head[16];
  std::snprintf(head, sizeof head, "%02d %02d", unit % 100, number % 100);
  return head;
}

}  // namespace

WireCommand ParseLine(Dialect dialect, std::string_view line) {
  if (AllBlanks(line)) {
    WireCommand probe;
    probe.blank = true;
    return probe;
  }
  if (dialect == Dialect::kStereo) return ParseStereoLine(line);
  return ParseFiveDigitLine(dialect, line);
}

std::string FormatCode(int unit, int number) {
  char code[16];
  std::snprintf(code, sizeof code, "%02d%03d", unit % 100, number % 1000);
  return code;
}

// The stereo form puts the blank before the data itself and leaves it out when there is none. In
// the other dialects the data follows the code directly, so a caller that wants a blank must bring
// it, as Field does.
std::string FormatReply(Dialect dialect, const WireCommand& command, std::string_view data) {
  if (dialect == Dialect::kStereo) {
    std::string line = StereoHead(command.unit, command.number);
    if (!data.empty()) line += ' ';
    return line.append(data) + '\r';
  }
  return command.code + std::string(data) + '\r';
}

std::string FormatAck(Dialect dialect, const WireCommand& command) {
  if (dialect == Dialect::kStereo) return FormatReply(dialect, command, command.params);
  return command.code + '\r';
}

// In the five-digit dialects the error kind picks the hundreds and the command's last two digits
// fill the rest: busy on unit 50, command 123, gives 200 + 23 and so "50223". The stereo line
// carries a code but no command number.
std::string FormatError(Dialect dialect, int unit, int number, LineError error) {
  if (dialect == Dialect::kStereo) {
    // Stays 4 for the kinds not picked out below, which are busy and execution errors.
    int code = 4;
    if (error == LineError::kUnknownCommand || error == LineError::kUnitAbsent || error == LineError::kIdUnknown)
      code = 1;
    if (error == LineError::kIllegalParameter) code = 2;
    if (error == LineError::kMalformed) code = 3;
    char line[32];
    std::snprintf(line, sizeof line, "%02d 250 %d\r", unit % 100, code);
    return line;
  }
  // A negative number means that no command was recognised and counts as 0.
  const int last = number < 0 ? 0 : number % 100;
  int tail = 0;
  switch (error) {
    case LineError::kIllegalParameter:
      tail = 100 + last;
      break;
    case LineError::kBusy:
      tail = 200 + last;
      break;
    case LineError::kExecution:
      tail = 300 + last;
      break;
    case LineError::kUnitAbsent:
      tail = 997;
      break;
    case LineError::kIdUnknown:
      tail = 998;
      break;
    case LineError::kMalformed:
      tail = 999;
      break;
    case LineError::kUnknownCommand:
      tail = 900 + last;
      break;
  }
  return FormatCode(unit, tail) + '\r';
}

std::string FormatEvent(std::string_view code, std::string_view data) {
  std::string line = "$";
  return line.append(code).append(data) + '\r';
}

// The set top bit keeps the result at 0x80 or above, out of reach of CR: 0x0d becomes 0x27 by the
// exclusive or, then 0xa7. The cast to unsigned char keeps a negative char from being
// sign-extended.
char Garbled(char byte) { return static_cast<char>(0x80 | ((static_cast<unsigned char>(byte) ^ 0x2a) & 0x7f)); }

std::optional<std::int64_t> ParseInt(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Refuses an empty text and a sign alone. Eighteen digits are the most allowed, because any such
  // number fits in 64 bits and the loop below then needs no overflow check.
  if (i == text.size() || text.size() - i > 18) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

std::vector<std::string> SplitBlanks(std::string_view text) {
  std::vector<std::string> words;
  // The words are copied into strings of their own, so the result may outlive the text it was
  // split from.
  for (std::string_view token : plat::Tokens(text, " ")) words.emplace_back(token);
  return words;
}

}  // namespace qzsim
