#include "ZOV/devices/boq/boq_server.h"

#include <chrono>
#include <string_view>

#include "UTILS/QZ_UTILS/error_catalogue.h"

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

std::string ReceiveAnswer(const AskedCommand& asked, std::size_t size) {
  const auto deadline = Serial().ReadDeadline(size);
  for (;;) {
    std::string received;
    if (!Serial().ReceiveUntil(&received, size, deadline) || received.empty()) return {};
    if (asked.unit == 0) return received;
    std::string_view rest = received;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\r');
      const std::size_t length = end == std::string_view::npos ? rest.size() : end + 1;
      const std::string_view line = rest.substr(0, length);
      rest.remove_prefix(length);
      if (Answers(line, asked)) return std::string(line);
    }
    if (std::chrono::steady_clock::now() >= deadline) return {};
  }
}

std::optional<std::string> ReadReply(std::int32_t unit, const AskedCommand& asked, std::size_t size,
                                     const Caller& caller) {
  ParsedReply reply = ParseReply(ReceiveAnswer(asked, size));  // a failed read is a reply too short
  if (reply.result != kReplyOk) {
    ReportReply(reply.result, unit, caller);
    return std::nullopt;
  }
  return std::move(reply.data);
}

std::optional<std::string> Query(std::int32_t unit, std::int32_t command,
                                 std::initializer_list<std::int64_t> parameters, const Caller& caller,
                                 const Reporting& rules, std::size_t size) {
  if (!SendCommand(unit, command, parameters, caller, rules)) return std::nullopt;
  return ReadReply(unit, AskedCommand{unit, command}, size, caller);
}

std::int32_t NotImplemented(const Caller& caller, std::int32_t result) {
  caller.Fail(qz::kClassConfig, qz::kErrNotImplemented);
  return result;
}

}  // namespace boq
