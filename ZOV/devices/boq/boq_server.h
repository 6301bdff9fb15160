// Boq's state, one set per loaded library (the port with its log, the
// acknowledge mode and the reply time-out), and the exchanges its exports
// share: sending a unit's command and reading a unit's reply, with the
// error each export reports for a port that is not open and a line that
// could not be written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "ZOV/devices/boq/serial_line.h"
#include "ZOV/devices/boq/unit_line.h"
#include "ZOV/stand_link/owed_replies.h"
#include "ZOV/stand_link/port_backend.h"

namespace boq {

using qzlink::Caller;

// Every query reads its reply into this many bytes (the zoom's limits into
// kLimitReplySize).
inline constexpr std::size_t kReplySize = 96;
inline constexpr std::size_t kLimitReplySize = 20;
inline constexpr std::int64_t kFocusSpeed = 1000;

struct ServerState {
  std::int32_t ackMode = 0;
  std::int32_t timeoutMs = 500;
  // Replies of queries that got none in time, by the command asked
  // (OwedKey); forgotten when the port opens again.
  qzlink::OwedReplies owed;
};

CSerial& Serial();
ServerState& State();

// What a failed send reports.
enum class ClosedPort {
  kNoHardware,    // 3/800 with the unit's name
  kPortSettings,  // 1/512
  kQuiet,         // nothing
};
enum class WriteFault {
  kNoConnection,  // 1/514 with the unit's name
  kPortSettings,  // 1/512
};
struct Reporting {
  ClosedPort closed = ClosedPort::kNoHardware;
  WriteFault write = WriteFault::kNoConnection;
  bool closeAfterWriteFault = false;  // a focus move: the port is closed
};

// Reports a port that is not open, or a line not written, as the rules say.
void ReportClosedPort(std::int32_t unit, const Caller& caller, const Reporting& rules = {});
void ReportWriteFault(std::int32_t unit, const Caller& caller, const Reporting& rules = {});

// Sends the unit's command; false with the error reported.
bool SendCommand(std::int32_t unit, std::int32_t command, std::initializer_list<std::int64_t> parameters,
                 const Caller& caller, const Reporting& rules = {});
// Reads replies of up to size bytes until one answers the command asked
// (unit_line.h's Answers) or the read's time-out passed: that line, with
// its CR; "" when none came. Other replies are passed over (their "R:"
// lines stay in the log). A read that got none leaves the command's reply
// owed, and while replies of it are owed, the answer is told from the late
// ones as the stand link tells them (ZOV/stand_link/owed_replies.h): the
// (owed+1)-th reply that answers it, or the last of fewer once a read's
// time-out has passed after the first. Nothing asked (unit 0): whatever
// comes first.
// A garbled line passed over (IsGarbledLine) goes into garbled, the first.
std::string ReceiveAnswer(const AskedCommand& asked, std::size_t size, std::string* garbled = nullptr);
// The key a command's owed replies are kept under: "UUCCC", "UU" alone for
// a command whose number cannot be told.
std::string OwedKey(const AskedCommand& asked);
// A reply that arrived and was not taken as an answer (dropped before a
// command, passed over by a read of another command): its command, or its
// unit's command without a number, other than `except`, is owed one fewer.
// An error reply names no command and pays nothing.
void PayOwed(std::string_view line, std::string_view except = {});
// The answer to the command asked, parsed; a parse result other than a
// reply is reported with the unit's name (unit), nullopt then. A reply
// garbled on the line is erroneous data (1/523 with it): one with a byte
// that is no character in its data, or, when no answer came, a garbled
// line that came in its place.
std::optional<std::string> ReadReply(std::int32_t unit, const AskedCommand& asked, std::size_t size,
                                     const Caller& caller);
// Sends the unit's command and reads its reply; nullopt with the error
// reported.
std::optional<std::string> Query(std::int32_t unit, std::int32_t command,
                                 std::initializer_list<std::int64_t> parameters, const Caller& caller,
                                 const Reporting& rules = {}, std::size_t size = kReplySize);
// Error 3/28 ("Function not implemented."); result.
std::int32_t NotImplemented(const Caller& caller, std::int32_t result);

}  // namespace boq
