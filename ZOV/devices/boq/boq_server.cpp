/*
 * Carries commands to the two units over one shared port and pairs the replies with the questions.
 * Query writes a line through SendCommand, then ReadReply takes the matching line from
 * ReceiveAnswer, parses it and turns failures into the caller's error. The port and the state are
 * single objects for the process. A question that times out is noted in the state as owing a
 * reply, so that its late answer is not taken for that of the next like question; PayOwed strikes
 * it off when it turns up during another wait.
 */
#include "ZOV/devices/boq/boq_server.h"

#include <chrono>
#include <cstdio>
#include <string_view>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/stand_link/stand_link.h"

namespace boq {

CSerial& Serial() {
  static CSerial serial;
  return serial;
}

ServerState& State() {
  static ServerState state;
  return state;
}

void ReportClosedPort(std::int32_t unit, const Caller& caller, const Reporting& rules) {
  switch (rules.closed) {
    case ClosedPort::kNoHardware:
      return caller.Fail(qz::kClassConfig, qz::kErrNoHardware, UnitName(unit));
    case ClosedPort::kPortSettings:
      return caller.Fail(qz::kClassPort, qz::kErrPortSettings);
    case ClosedPort::kQuiet:
      return;
  }
}

void ReportWriteFault(std::int32_t unit, const Caller& caller, const Reporting& rules) {
  if (rules.write == WriteFault::kPortSettings) {
    caller.Fail(qz::kClassPort, qz::kErrPortSettings);
  } else {
    caller.Fail(qz::kClassPort, qz::kErrNoConnection, UnitName(unit));
  }
  if (rules.closeAfterWriteFault) Serial().Close();
}

bool SendCommand(std::int32_t unit, std::int32_t command, std::initializer_list<std::int64_t> parameters,
                 const Caller& caller, const Reporting& rules) {
  if (!Serial().IsOpen()) {
    ReportClosedPort(unit, caller, rules);
    return false;
  }
  if (!Serial().Send(unit, command, parameters)) {
    ReportWriteFault(unit, caller, rules);
    return false;
  }
  return true;
}

// Unit 70 with command 5 gives "70005", without a command "70"; the lengths differ, so the two
// kinds of key cannot be confused.
std::string OwedKey(const AskedCommand& asked) {
  char key[16];
  if (asked.command) {
    std::snprintf(key, sizeof key, "%02d%03d", static_cast<int>(asked.unit), static_cast<int>(*asked.command));
  } else {
    std::snprintf(key, sizeof key, "%02d", static_cast<int>(asked.unit));
  }
  return key;
}

void PayOwed(std::string_view line, std::string_view except) {
  constexpr std::int32_t kErrorReply = 250;  // names no command: it pays nothing
  qzlink::OwedReplies& owed = State().owed;
  if (owed.empty()) return;
  const AskedCommand replied = AskedBy(line);
  if (replied.unit == 0 || !replied.command || *replied.command == kErrorReply) return;
  // The exact command is tried before the debt of a question that named only the unit, and one
  // line pays one debt. The key in except is left to ReceiveAnswer, which counts its own matches.
  for (const std::string& key : {OwedKey(replied), OwedKey(AskedCommand{replied.unit, std::nullopt})}) {
    if (key != except && owed.Owed(key) > 0) {
      owed.Arrived(key);
      return;
    }
  }
}

std::string ReceiveAnswer(const AskedCommand& asked, std::size_t size, std::string* garbled) {
  auto deadline = Serial().ReadDeadline(size);
  // Without a unit there is nothing to match, so whatever arrives is the answer and the owed
  // replies are left alone.
  if (asked.unit == 0) {
    std::string received;
    if (!Serial().ReceiveUntil(&received, size, deadline)) return {};
    return received;
  }
  const std::string key = OwedKey(asked);
  qzlink::OwedReplies& owed = State().owed;
  const int late = owed.empty() ? 0 : owed.Owed(key);
  int matched = 0;
  std::string answer;
  for (;;) {
    std::string received;
    if (!Serial().ReceiveUntil(&received, size, deadline) || received.empty()) break;
    std::string_view rest = received;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\r');
      const std::size_t length = end == std::string_view::npos ? rest.size() : end + 1;
      const std::string_view line = rest.substr(0, length);
      rest.remove_prefix(length);
      if (!Answers(line, asked)) {
        if (garbled != nullptr && garbled->empty() && IsGarbledLine(line)) {
          garbled->assign(line.substr(0, line.find('\r')));
        }
        PayOwed(line, key);
        continue;
      }
      // A reply that may be a late one: another may follow within a read.
      if (matched++ == 0) deadline = Serial().ReadDeadline(size);
      // A later match overwrites an earlier one. With one reply owed, the first match may be the
      // old one, so reading goes on and the second is returned; if no second comes in time, the
      // first stands.
      answer.assign(line);
      if (matched > late) break;
    }
    if (matched > late || std::chrono::steady_clock::now() >= deadline) break;
  }
  if (matched == 0) {
    owed.Note(key, qzlink::OwedKeptFor(State().timeoutMs));
    return {};
  }
  if (late > 0) owed.Settle(key);
  return answer;
}

std::optional<std::string> ReadReply(std::int32_t unit, const AskedCommand& asked, std::size_t size,
                                     const Caller& caller) {
  std::string garbled;
  ParsedReply reply = ParseReply(ReceiveAnswer(asked, size, &garbled));  // a failed read is a reply too short
  // Silence and a damaged line both parse as too short; the garbled text tells them apart and
  // gives 1/523 instead of 2/800.
  if (reply.result == kReplyTooShort && !garbled.empty()) {
    qzlink::BadData(garbled, caller);
    return std::nullopt;
  }
  if (reply.result != kReplyOk) {
    ReportReply(reply.result, unit, caller);
    return std::nullopt;
  }
  if (!qzlink::PrintableOrBadData(reply.data, caller)) return std::nullopt;
  return std::move(reply.data);
}

std::optional<std::string> Query(std::int32_t unit, std::int32_t command,
                                 std::initializer_list<std::int64_t> parameters, const Caller& caller,
                                 const Reporting& rules, std::size_t size) {
  if (!SendCommand(unit, command, parameters, caller, rules)) return std::nullopt;
  return ReadReply(unit, AskedCommand{unit, command}, size, caller);
}

// The result is the export's own failure value, such as 0 for the step width.
std::int32_t NotImplemented(const Caller& caller, std::int32_t result) {
  caller.Fail(qz::kClassConfig, qz::kErrNotImplemented);
  return result;
}

}  // namespace boq
