#include "qzcomsng.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <syslog.h>

#include "error_catalogue.h"
#include "port_table.h"
#include "sync.h"

using plat::serial::FlowControl;
using plat::serial::LineSettings;
using plat::serial::ModemStatus;
using plat::serial::Parity;
using plat::serial::SerialPort;
using plat::serial::StopBits;
using qzcom::QzComFindPort;
using qzcom::QzComPortRecord;

namespace {

constexpr char kEventChar = '\r';
constexpr std::int32_t kProbeTimeoutMs = 2000;
constexpr std::uint32_t kSetupSettleMs = 300;
constexpr std::uint32_t kDsrWaitMs = 10000;
constexpr std::uint32_t kQzhoDtrDropMs = 500;
constexpr std::uint32_t kWriteMsPerByte = 50;
constexpr std::uint32_t kWriteConstantMs = 300;
constexpr std::int32_t kCtsOff = qz::kErrNotConnected;  // the result while CTS is off

// The system's debug output: the debug level of the system log.
__attribute__((constructor)) void AnnounceLoad() { ::syslog(LOG_USER | LOG_DEBUG, "%s", "QZCOMSNG.DLL DllMain\r\n"); }

void SetPortError(std::int32_t number, const std::string& insert, std::int32_t module, std::uint32_t* errFlag,
                  ErrorRecord* rec) {
  SetError(errFlag, module, qz::kClassPort, number, insert.c_str(), nullptr, nullptr, rec);
}

void ReportTimeout(const QzComPortRecord& port, std::int32_t module, std::uint32_t* errFlag, ErrorRecord* rec) {
  SetPortError(qz::kErrTimeout, port.deviceTag, module, errFlag, rec);
}

// Error 502 (class 1) with the system error number; replaced by the line's
// error bits when those are set.
void ReportPortError(QzComPortRecord& port, int err, bool withErrorBits, std::int32_t module,
                     std::uint32_t* errFlag, ErrorRecord* rec) {
  auto report = [&](long long number) {
    SetError(errFlag, module, qz::kClassPort, qz::kErrPortError, port.deviceTag.c_str(),
             std::to_string(number).c_str(), nullptr, rec);
  };
  report(err);
  if (!withErrorBits) return;
  if (const std::uint32_t bits = port.port->TakeErrorBits()) report(bits);
}

std::uint32_t WaitMs(std::int32_t timeout) { return static_cast<std::uint32_t>(timeout); }

std::string TextOrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

namespace qzcom {

QzComPortTable& PortTable() {
  static QzComPortTable table;
  return table;
}

QzComPortRecord* QzComFindPort(std::int32_t portId) {
  QzComPortTable& table = PortTable();
  if (portId == 0) return nullptr;
  for (int i = 0; i < table.inUse; ++i) {
    if (table.records[i].id() == portId) return &table.records[i];
  }
  return nullptr;
}

void QzComCompactPortTable(int index) {
  QzComPortTable& table = PortTable();
  for (int i = index; i + 1 < table.inUse; ++i) table.records[i] = std::move(table.records[i + 1]);
  table.records[table.inUse - 1] = QzComPortRecord{};
  --table.inUse;
}

}  // namespace qzcom

std::int32_t QzComInitPort(const char* serverPath, const char* serverDataFile, const char* portName,
                           const char* deviceTag, std::int32_t module, std::uint32_t* errFlag, ErrorRecord* rec) {
  qzcom::QzComPortTable& table = qzcom::PortTable();
  const std::string name = TextOrEmpty(portName).substr(0, qzcom::kPortNameKept);
  if (table.inUse >= qzcom::kMaxPorts) {
    SetPortError(qz::kErrPortOpen, name, module, errFlag, rec);
    return -1;
  }
  QzComPortRecord& port = table.records[table.inUse];
  port = QzComPortRecord{};
  port.serverPath = TextOrEmpty(serverPath);
  port.serverDataFile = TextOrEmpty(serverDataFile);
  port.portName = name;
  port.deviceTag = TextOrEmpty(deviceTag);
  qzcom::ReadPortSettings(port);
  if (port.trafficLogOn) {
    port.trafficLog = qzcom::OpenTrafficLog(port.deviceTag);
    if (port.trafficLog < 0) port.trafficLogOn = 0;
  }
  port.port = SerialPort::Open(port.portName);
  if (!port.port) {
    qzcom::CloseTrafficLog(port);
    port = QzComPortRecord{};
    SetPortError(qz::kErrPortOpen, name, module, errFlag, rec);
    return -1;
  }
  port.port->SetWriteTimeouts(kWriteMsPerByte, kWriteConstantMs);
  qzcom::WritePortId(port, port.id());
  ++table.inUse;
  return port.id();
}

std::int32_t QzComSetupConnection(std::int32_t portId, std::int32_t baud) {
  QzComPortRecord* port = QzComFindPort(portId);
  if (!port) return 0;
  LineSettings settings;
  settings.baud = static_cast<std::uint32_t>(baud);
  settings.dataBits = port->dataBits;
  settings.parity = static_cast<Parity>(port->parity);
  settings.stopBits = static_cast<StopBits>(port->stopBits);
  settings.flow = port->handshake == 1 ? FlowControl::XonXoff : FlowControl::RtsCts;
  plat::Sleep(kSetupSettleMs);
  port->port->Apply(settings);
  port->port->SetDtr(true);
  if (port->handshake == 1) port->port->SetRts(true);
  return 1;
}

std::int32_t QzComCloseConnection(std::int32_t portId) {
  QzComPortRecord* port = QzComFindPort(portId);
  if (!port) return 0;
  port->port->RestoreSavedSettings();
  if (port->deviceTag == "QZHO") {
    port->port->SetDtr(false);
    plat::Sleep(kQzhoDtrDropMs);
  }
  port->port->Purge(true, true);
  port->port.reset();
  qzcom::WritePortId(*port, -1);
  qzcom::CloseTrafficLog(*port);
  qzcom::QzComCompactPortTable(static_cast<int>(port - qzcom::PortTable().records.data()));
  return 1;
}

std::int32_t QzComGetPortUsageCount(std::int32_t portId) { return QzComFindPort(portId) ? 1 : -1; }

std::int32_t QzComGetInitialBaudrate(std::int32_t portId) {
  const QzComPortRecord* port = QzComFindPort(portId);
  return port ? port->initialBaud : 0;
}

std::int32_t QzComGetOperationalBaudrate(std::int32_t portId) {
  const QzComPortRecord* port = QzComFindPort(portId);
  return port ? port->operationalBaud : 0;
}

std::int32_t QzComGetHandshake(std::int32_t portId) {
  const QzComPortRecord* port = QzComFindPort(portId);
  return port ? port->handshake : 0;
}

std::int32_t QzComSetAck(std::int32_t portId, std::int32_t mode) {
  QzComPortRecord* port = QzComFindPort(portId);
  if (!port) return -1;
  switch (mode) {
    case 0: port->ack = 0; break;
    case 1: port->ack = 1; port->waitForAck = 1; break;
    case 2: port->ack = 1; port->waitForAck = 0; break;
    default: return -1;
  }
  return mode;
}

std::int32_t QzComGetAck(std::int32_t portId) {
  const QzComPortRecord* port = QzComFindPort(portId);
  if (!port) return -1;
  if (port->ack == 0) return 0;
  if (port->ack != 1) return -1;
  if (port->waitForAck == 1) return 1;
  if (port->waitForAck == 0) return 2;
  return -1;
}

std::int32_t QzComSetTimeout(std::int32_t portId, std::int32_t milliseconds) {
  QzComPortRecord* port = QzComFindPort(portId);
  if (!port) return -1;
  port->timeout = milliseconds;
  return milliseconds;
}

std::int32_t QzComGetTimeout(std::int32_t portId) {
  const QzComPortRecord* port = QzComFindPort(portId);
  return port ? port->timeout : -1;
}

std::int32_t QzComSetDtr(std::int32_t portId) {
  QzComPortRecord* port = QzComFindPort(portId);
  return port && port->port->SetDtr(true) ? 1 : 0;
}

std::int32_t QzComIsDsrOn(std::int32_t portId) {
  QzComPortRecord* port = QzComFindPort(portId);
  if (!port) return 0;
  const std::uint32_t start = plat::GetTickCount();
  for (;;) {
    ModemStatus status;
    if (port->port->GetModemStatus(&status) && status.dsr) return 1;
    if (plat::GetTickCount() - start >= kDsrWaitMs) return 0;
    plat::Sleep(1);
  }
}

std::int32_t QzComTryConnection(std::int32_t portId, char* reply, std::int32_t size, std::int32_t module,
                                std::uint32_t* errFlag, ErrorRecord* rec) {
  QzComPortRecord* port = QzComFindPort(portId);
  if (!port) return -1;
  if (port->handshake == 0) {
    ModemStatus status;
    if (!port->port->GetModemStatus(&status) || !status.cts) return kCtsOff;
  }
  port->port->Purge(true, true);
  port->port->SetWriteTimeouts(kWriteMsPerByte, kWriteConstantMs);
  const std::int32_t savedTimeout = port->timeout;
  port->timeout = kProbeTimeoutMs;
  if (!QzComWritePort(portId, "  \r", 3, module, errFlag, rec)) {
    port->timeout = savedTimeout;
    return 1;
  }
  if (reply && size > 0) std::memset(reply, 0, static_cast<std::size_t>(size));
  const std::int32_t got = QzComReadPort(portId, reply, size, kEventChar, module, errFlag, rec);
  port->timeout = savedTimeout;
  if (got <= 0) return -1;
  for (const char* answer : {"999\r", "998\r", "997\r"}) {
    if (std::strstr(reply, answer)) return 0;
  }
  return -1;
}

std::int32_t QzComWritePort(std::int32_t portId, const char* bytes, std::int32_t count, std::int32_t module,
                            std::uint32_t* errFlag, ErrorRecord* rec) {
  QzComPortRecord* port = QzComFindPort(portId);
  if (!port) return 0;
  const std::size_t n = bytes && count > 0 ? static_cast<std::size_t>(count) : 0;
  std::int32_t result = 1;
  if (!port->port->Write(bytes, n)) {
    ReportPortError(*port, errno, true, module, errFlag, rec);
    result = 0;
  }
  qzcom::LogTransfer(*port, "W: ", std::string_view(bytes ? bytes : "", n), "\n", errFlag, rec);
  return result;
}

std::int32_t QzComReadPort(std::int32_t portId, char* buffer, std::int32_t size, char /*terminator*/,
                           std::int32_t module, std::uint32_t* errFlag, ErrorRecord* rec) {
  QzComPortRecord* port = QzComFindPort(portId);
  if (!port) return -1;
  std::int32_t result = -1;
  if (!port->port->WaitForChar(kEventChar, WaitMs(port->timeout))) {
    if (errno == ETIMEDOUT) {
      ReportTimeout(*port, module, errFlag, rec);
      port->port->TakeErrorBits();
    } else {
      ReportPortError(*port, errno, false, module, errFlag, rec);
    }
  } else {
    const std::size_t room = buffer && size > 0 ? static_cast<std::size_t>(size) - 1 : 0;
    const long n = room > 0 ? port->port->ReadQueued(buffer, room) : 0;
    if (n < 0) {
      ReportPortError(*port, errno, true, module, errFlag, rec);
    } else {
      if (buffer && size > 0) buffer[n] = '\0';
      result = static_cast<std::int32_t>(n);
    }
  }
  qzcom::LogTransfer(*port, "R: ", std::string_view(buffer ? buffer : "", result > 0 ? result : 0), "\n", errFlag,
                     rec);
  return result;
}

std::int32_t QzComReadPortOneByte(std::int32_t portId, char* buffer, std::int32_t module, std::uint32_t* errFlag,
                                  ErrorRecord* rec) {
  QzComPortRecord* port = QzComFindPort(portId);
  if (!port) return -1;
  char byte = 0;
  const long n = port->port->ReadByte(&byte, WaitMs(port->timeout));
  std::int32_t result = -1;
  if (n == 1) {
    if (buffer) *buffer = byte;
    result = 1;
  } else if (n == 0) {
    ReportTimeout(*port, module, errFlag, rec);
  } else {
    ReportPortError(*port, errno, true, module, errFlag, rec);
  }
  qzcom::LogTransfer(*port, "R: ", std::string_view(&byte, result == 1 ? 1 : 0), "\r\n", errFlag, rec);
  return result;
}

void QzComFlushReceiveQueue(std::int32_t portId) {
  if (QzComPortRecord* port = QzComFindPort(portId)) port->port->Purge(true, false);
}

std::int32_t QzComIsProtocolOn(std::int32_t portId) {
  const QzComPortRecord* port = QzComFindPort(portId);
  return port ? port->trafficLogOn : 0;
}

std::int32_t QzComWriteMsg(std::int32_t portId, const char* text, std::int32_t lineEnd) {
  const QzComPortRecord* port = QzComFindPort(portId);
  if (!port) return 0;
  qzcom::WriteLog(*port, TextOrEmpty(text));
  if (!lineEnd) return 0;
  qzcom::WriteLog(*port, "\r\n");
  return 2;
}

std::int32_t Qzh2EvtSetupPhysChannel(void* /*channel*/) { return 1; }
