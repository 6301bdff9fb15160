#include "ZOV/devices/boq/boq_server.h"

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/stand_link/stand_codec.h"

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

std::optional<std::string> ReadReply(std::int32_t unit, std::size_t size, const Caller& caller) {
  std::string received;
  Serial().Receive(&received, size);  // a failed read is a reply too short
  ParsedReply reply = ParseReply(received);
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
  return ReadReply(unit, size, caller);
}

std::int32_t NotImplemented(const Caller& caller, std::int32_t result) {
  caller.Fail(qz::kClassConfig, qz::kErrNotImplemented);
  return result;
}

std::int32_t DataNumber(const std::string& data) { return qzlink::LeadingNumber(data).value_or(0); }

}  // namespace boq
