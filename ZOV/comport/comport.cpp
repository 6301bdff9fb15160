/*
 * Runs a serial port through a record that the caller owns: opening, line set-up, probing,
 * transfers and closing. OpenPortRecord comes first, since the functions that touch the line use
 * port.port without testing it; the baud rate and framing are applied separately by SetupPortLine.
 * Writes and single-byte reads share one pattern: do the transfer, report a failure into the
 * caller's flag and record, and log the traffic with the error text. ProbePort builds on the same
 * write but leaves reading to its caller's step. ClosePortRecord empties the record, which can
 * then be opened again.
 */
#include "ZOV/comport/comport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "platform/sync.h"

using plat::serial::FlowControl;
using plat::serial::LineSettings;
using plat::serial::ModemStatus;
using plat::serial::Parity;
using plat::serial::SerialPort;
using plat::serial::StopBits;

namespace qzcom {

namespace {

constexpr std::uint32_t kDsrWaitMs = 10000;
constexpr std::uint32_t kQzhoDtrDropMs = 500;
constexpr std::uint32_t kWriteMsPerByte = 50;
constexpr std::uint32_t kWriteConstantMs = 300;
constexpr std::int32_t kCtsOff = qz::kErrNotConnected;  // the probe's result while CTS is off

std::string TextOrEmpty(const char* text) { return text ? text : ""; }

void SetPortError(std::int32_t number, const std::string& insert, std::int32_t module, std::uint32_t* errFlag,
                  ErrorRecord* rec) {
  SetError(errFlag, module, qz::kClassPort, number, insert.c_str(), nullptr, nullptr, rec);
}

}  // namespace

void ReportTimeout(const QzComPortRecord& port, std::int32_t module, std::uint32_t* errFlag, ErrorRecord* rec) {
  SetPortError(qz::kErrTimeout, port.deviceTag, module, errFlag, rec);
}

void ReportPortError(QzComPortRecord& port, int err, bool withErrorBits, std::int32_t module,
                     std::uint32_t* errFlag, ErrorRecord* rec) {
  auto report = [&](long long number) {
    SetError(errFlag, module, qz::kClassPort, qz::kErrPortError, port.deviceTag.c_str(),
             std::to_string(number).c_str(), nullptr, rec);
  };
  // The system error number is reported first; line error bits, if there are any, are then
  // reported into the same flag and record.
  report(err);
  if (!withErrorBits) return;
  if (const std::uint32_t bits = port.port->TakeErrorBits()) report(bits);
}

std::int32_t OpenPortRecord(QzComPortRecord& port, const char* serverPath, const char* serverDataFile,
                            const char* portName, const char* deviceTag, std::int32_t module,
                            std::uint32_t* errFlag, ErrorRecord* rec) {
  // Kept outside the record because the failure path empties the record before it reports this
  // name. A name of 35 characters is cut to its first 29, and null becomes an empty name.
  const std::string name = TextOrEmpty(portName).substr(0, kPortNameKept);
  port = QzComPortRecord{};
  port.serverPath = TextOrEmpty(serverPath);
  port.serverDataFile = TextOrEmpty(serverDataFile);
  port.portName = name;
  port.deviceTag = TextOrEmpty(deviceTag);
  // Needs serverDataFile, so it follows the assignments above, and it comes before the log flag is
  // used below.
  ReadPortSettings(port);
  port.port = SerialPort::Open(port.portName);
  if (!port.port) {
    port = QzComPortRecord{};
    SetPortError(qz::kErrPortOpen, name, module, errFlag, rec);
    return -1;
  }
  if (port.trafficLogOn) {
    port.trafficLog = OpenTrafficLog(port.deviceTag);
    // A log that cannot be opened does not fail the open; the port just runs without one.
    if (!port.trafficLog) port.trafficLogOn = 0;
  }
  port.port->SetWriteTimeouts(kWriteMsPerByte, kWriteConstantMs);
  WritePortId(port, port.id());
  return port.id();
}

void SetupPortLine(QzComPortRecord& port, std::int32_t baud) {
  LineSettings settings;
  settings.baud = static_cast<std::uint32_t>(baud);
  settings.dataBits = port.dataBits;
  settings.parity = static_cast<Parity>(port.parity);
  settings.stopBits = static_cast<StopBits>(port.stopBits);
  settings.flow = port.handshake == 1 ? FlowControl::XonXoff : FlowControl::RtsCts;
  // What went out at the old settings reaches the device first: the time
  // its bytes take on the line, nothing when all of it is out.
  port.port->WaitUntilSent();
  port.port->Apply(settings);
  port.port->SetDtr(true);
  // With RTS/CTS the flow control drives RTS itself, so it is set by hand only for XON/XOFF.
  if (port.handshake == 1) port.port->SetRts(true);
}

void ClosePortRecord(QzComPortRecord& port) {
  port.port->RestoreSavedSettings();
  // Only this exact tag gets the DTR drop, and it must happen while the port is still open.
  if (port.deviceTag == "QZHO") {
    port.port->SetDtr(false);
    plat::Sleep(kQzhoDtrDropMs);
  }
  port.port->Purge(true, true);
  port.port.reset();
  // The data file's path and the log are still in the record here; both steps must come before it
  // is emptied.
  WritePortId(port, -1);
  CloseTrafficLog(port);
  port = QzComPortRecord{};
}

std::int32_t SetAckMode(QzComPortRecord& port, std::int32_t mode) {
  switch (mode) {
    // waitForAck keeps its old value; AckMode looks at ack first, so the pair still reads as mode
    // 0.
    case 0: port.ack = 0; break;
    case 1: port.ack = 1; port.waitForAck = 1; break;
    case 2: port.ack = 1; port.waitForAck = 0; break;
    default: return -1;
  }
  return mode;
}

// The pair is also read from the settings, so it can hold values SetAckMode never stores: ack 2,
// or ack 1 with waitForAck 5, gives -1.
std::int32_t AckMode(const QzComPortRecord& port) {
  if (port.ack == 0) return 0;
  if (port.ack != 1) return -1;
  if (port.waitForAck == 1) return 1;
  if (port.waitForAck == 0) return 2;
  return -1;
}

std::int32_t WaitForDsr(const QzComPortRecord& port) {
  const std::uint32_t start = plat::GetTickCount();
  for (;;) {
    ModemStatus status;
    // A failed status read counts as DSR off and is tried again until the time is up. The line is
    // looked at before the clock, so a DSR already on returns at once.
    if (port.port->GetModemStatus(&status) && status.dsr) return 1;
    // Unsigned subtraction stays right when a 32-bit tick count wraps: from 0xFFFFFF00 to
    // 0x00000100 is 512 ms.
    if (plat::GetTickCount() - start >= kDsrWaitMs) return 0;
    plat::Sleep(1);
  }
}

std::int32_t WritePortBytes(QzComPortRecord& port, const char* bytes, std::int32_t count, std::int32_t module,
                            std::uint32_t* errFlag, ErrorRecord* rec) {
  // Null bytes or a count of zero or less become an empty write, which is still logged and passed
  // on.
  const std::size_t n = bytes && count > 0 ? static_cast<std::size_t>(count) : 0;
  std::int32_t result = 1;
  // The line goes to the log before the bytes go out, so that a reply which a
  // reader thread logs as it arrives always follows it; the error text, as
  // ever, right after it.
  LogTransfer(port, "W: ", std::string_view(bytes ? bytes : "", n), "\n", nullptr, nullptr);
  if (!port.port->Write(bytes, n)) {
    // errno is taken as an argument straight after the write, before reporting or logging can
    // change it.
    ReportPortError(port, errno, true, module, errFlag, rec);
    result = 0;
  }
  // The flag is tested, not result, so an error already set on entry is logged as well. strnlen
  // keeps the view inside the array if the text fills it without a terminator.
  if (errFlag && *errFlag && rec) LogTransfer(port, "", std::string_view(rec->text, ::strnlen(rec->text, sizeof rec->text)), "\r\n", nullptr, nullptr);
  return result;
}

// The queue size is held at zero or above because a negative one would become a huge length in the
// cast to size_t.
void DiscardInput(QzComPortRecord& port) {
  // A line that fails, or a device that never stops talking: the rest goes unlogged.
  LogDiscarded(port, port.port->TakeQueued(static_cast<std::size_t>(std::max<std::int32_t>(port.inQueueSize, 0))));
}

std::int32_t ReadPortByte(QzComPortRecord& port, char* buffer, std::int32_t module, std::uint32_t* errFlag,
                          ErrorRecord* rec) {
  char byte = 0;
  const long n = port.port->ReadByte(&byte, static_cast<std::uint32_t>(port.timeout));
  std::int32_t result = -1;
  if (n == 1) {
    // With a null buffer the byte is still taken from the port and logged, but the caller does not
    // get it.
    if (buffer) *buffer = byte;
    result = 1;
  } else if (n == 0) {
    ReportTimeout(port, module, errFlag, rec);
  } else {
    ReportPortError(port, errno, true, module, errFlag, rec);
  }
  // Comes after the reporting above so that the error text is there to be logged; without a byte
  // read the view is empty.
  LogTransfer(port, "R: ", std::string_view(&byte, result == 1 ? 1 : 0), "\r\n", errFlag, rec);
  return result;
}

std::int32_t ProbePort(QzComPortRecord& port, char* reply, std::int32_t size, std::int32_t module,
                       std::uint32_t* errFlag, ErrorRecord* rec, const ProbeSteps& steps) {
  if (steps.beforeCtsTest) steps.beforeCtsTest();
  if (port.handshake == 0) {
    ModemStatus status;
    if (!port.port->GetModemStatus(&status) || !status.cts) return kCtsOff;
  }
  // Clears old input, so that an earlier answer is not taken for the reply to this probe.
  port.port->Purge(true, true);
  port.port->SetWriteTimeouts(kWriteMsPerByte, kWriteConstantMs);
  // Every return from here on must put this value back, as the failed write below does.
  const std::int32_t savedTimeout = port.timeout;
  port.timeout = kProbeTimeoutMs;
  if (!WritePortBytes(port, "  \r", 3, module, errFlag, rec)) {
    port.timeout = savedTimeout;
    return 1;
  }
  // Cleared before the read so that the search below stops at the first zero byte and never sees
  // text left from an earlier use.
  if (reply && size > 0) std::memset(reply, 0, static_cast<std::size_t>(size));
  if (steps.afterWrite) steps.afterWrite();
  const std::int32_t got = steps.read(reply, size);
  port.timeout = savedTimeout;
  if (got <= 0 || reply == nullptr || size <= 0) return -1;
  const std::string_view answer(reply, ::strnlen(reply, static_cast<std::size_t>(size)));
  for (std::string_view error : {"999\r", "998\r", "997\r"}) {
    // The code may stand anywhere in the answer but needs its CR: "  999\r" gives 0, while "999"
    // alone gives -1.
    if (answer.find(error) != std::string_view::npos) return 0;
  }
  return -1;
}

}  // namespace qzcom
