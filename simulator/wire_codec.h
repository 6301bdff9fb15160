// The wire forms of the three dialects: command lines in, reply, acknowledge,
// error and "$" message lines out. Pure functions.
//
//   current  "71022 4800\r"    reply "71023 4800\r"  ack "71022\r"  error "71122\r"
//   older    "500016\r"        reply "50008-120\r"   ack "50001\r"  error "50199\r"
//   stereo   "70 30 1200\r"    reply "70 32 1200\r"  no ack       error "70 250 2\r"
//            "71040 1234\r"    (five-digit bypass line) reply "71 40 1234\r"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qzsim {

enum class Dialect { kCurrent, kOlder, kStereo };

// What an error line tells. The stereo dialect folds them into its codes
// 1 unknown command, 2 illegal parameter, 3 malformed line, 4 device error.
enum class LineError {
  kIllegalParameter,  // UU1CC
  kBusy,              // UU2CC
  kExecution,         // UU3CC
  kUnitAbsent,        // UU997
  kIdUnknown,         // UU998
  kMalformed,         // UU999
  kUnknownCommand,    // UU9CC
};

struct WireCommand {
  int unit = -1;                  // -1 when the line names no unit
  int number = -1;                // command number within the unit
  std::string code;               // "UUCCC" (stereo: formed from unit and number)
  std::string params;             // current: the text after the code's blank; older: the text after the code as sent
  std::vector<std::string> args;  // params split at blanks
  bool blank = false;             // a line of blanks only: the probe
  bool malformed = false;         // not a command line of the dialect
  bool bypass = false;            // stereo: a five-digit line
};

WireCommand ParseLine(Dialect dialect, std::string_view line);  // line without its CR

std::string FormatReply(Dialect dialect, const WireCommand& command, std::string_view data);
// The acknowledge of a command; in the stereo dialect the echo that answers
// a bypass line.
std::string FormatAck(Dialect dialect, const WireCommand& command);
std::string FormatError(Dialect dialect, int unit, int number, LineError error);
std::string FormatEvent(std::string_view code, std::string_view data);  // "$" + code + data + CR

std::string FormatCode(int unit, int number);  // "UUCCC"

// A byte as it arrives when sender and receiver run at different rates:
// never a CR, so no line ends by it.
char Garbled(char byte);

// Helpers for parameters: a decimal integer with an optional sign and
// nothing else; blank-separated words.
std::optional<std::int64_t> ParseInt(std::string_view text);
std::vector<std::string> SplitBlanks(std::string_view text);

}  // namespace qzsim
