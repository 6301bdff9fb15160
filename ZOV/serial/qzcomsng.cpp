/*
 * Exported calls that look up a port record by its id and hand the work to the record's helpers,
 * with reading done here. QzComInitPort fills the first free slot of one process-wide table, and
 * QzComCloseConnection closes the gap, so the records in use stay contiguous. Between the two, a
 * call finds its record afresh through QzComFindPort and answers an unknown id with a fixed value
 * instead of an error record. There is no locking around the table.
 */
#include "ZOV/serial/qzcomsng.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <syslog.h>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/serial/port_table.h"

using qzcom::QzComFindPort;
using qzcom::QzComPortRecord;

namespace {

// Ends a reply. QzComReadPort waits for this character whatever terminator its caller passes.
constexpr char kEventChar = '\r';

// The system's debug output: the debug level of the system log.
__attribute__((constructor)) void AnnounceLoad() { ::syslog(LOG_USER | LOG_DEBUG, "%s", "QZCOMSNG.DLL DllMain\r\n"); }

std::uint32_t WaitMs(std::int32_t timeout) { return static_cast<std::uint32_t>(timeout); }

}  // namespace

namespace qzcom {

namespace {

// Set when the table is destroyed (library unload, process exit): a server
// closing its link from its own exit-time destructor may still call in
// then, and finds no port.
bool g_portTableGone = false;

// The destructor body runs before the member table is destroyed, so the flag is already set when
// the records start to go.
struct PortTableHolder {
  QzComPortTable table;
  ~PortTableHolder() { g_portTableGone = true; }
};

}  // namespace

// Built on the first call. It doesn't check g_portTableGone itself, so callers test the flag
// first, as QzComFindPort and QzComInitPort do.
QzComPortTable& PortTable() {
  static PortTableHolder holder;
  return holder.table;
}

// The pointer leads into the table's array and is good only until the next close, which may move
// another record into that slot.
QzComPortRecord* QzComFindPort(std::int32_t portId) {
  if (portId == 0 || g_portTableGone) return nullptr;
  QzComPortTable& table = PortTable();
  for (int i = 0; i < table.inUse; ++i) {
    if (table.records[i].id() == portId) return &table.records[i];
  }
  return nullptr;
}

// The index must name a record in use. With three in use and index 0, records 1 and 2 move to 0
// and 1, slot 2 is reset and inUse becomes 2.
void QzComCompactPortTable(int index) {
  QzComPortTable& table = PortTable();
  for (int i = index; i + 1 < table.inUse; ++i) table.records[i] = std::move(table.records[i + 1]);
  // After the moves the last slot holds a moved-from record; resetting it gives the next
  // QzComInitPort a fresh one.
  table.records[table.inUse - 1] = QzComPortRecord{};
  --table.inUse;
}

}  // namespace qzcom

std::int32_t QzComInitPort(const char* serverPath, const char* serverDataFile, const char* portName,
                           const char* deviceTag, std::int32_t module, std::uint32_t* errFlag, ErrorRecord* rec) {
  if (qzcom::g_portTableGone) return -1;
  qzcom::QzComPortTable& table = qzcom::PortTable();
  // Tested before the slot is taken, since records[inUse] would lie past the end of a full table.
  if (table.inUse >= qzcom::kMaxPorts) {
    const std::string name = std::string(portName ? portName : "").substr(0, qzcom::kPortNameKept);
    SetError(errFlag, module, qz::kClassPort, qz::kErrPortOpen, name.c_str(), nullptr, nullptr, rec);
    return -1;
  }
  // The slot is filled before it is counted. If opening fails, inUse stays as it was and the next
  // attempt uses the same slot.
  const std::int32_t id = qzcom::OpenPortRecord(table.records[table.inUse], serverPath, serverDataFile, portName,
                                                deviceTag, module, errFlag, rec);
  if (id != -1) ++table.inUse;
  return id;
}

std::int32_t QzComSetupConnection(std::int32_t portId, std::int32_t baud) {
  QzComPortRecord* port = QzComFindPort(portId);
  if (!port) return 0;
  qzcom::SetupPortLine(*port, baud);
  return 1;
}

std::int32_t QzComCloseConnection(std::int32_t portId) {
  QzComPortRecord* port = QzComFindPort(portId);
  if (!port) return 0;
  qzcom::ClosePortRecord(*port);
  // The index comes from the record's position in the array, and the port is closed first, while
  // its record is still in that slot.
  qzcom::QzComCompactPortTable(static_cast<int>(port - qzcom::PortTable().records.data()));
  return 1;
}

// No count is kept: an open port gives 1, an unknown id -1.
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
  return port ? qzcom::SetAckMode(*port, mode) : -1;
}

std::int32_t QzComGetAck(std::int32_t portId) {
  const QzComPortRecord* port = QzComFindPort(portId);
  return port ? qzcom::AckMode(*port) : -1;
}

// Takes effect with the next QzComReadPort, which takes the timeout from the record on each call.
// The value is stored unchecked.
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
  const QzComPortRecord* port = QzComFindPort(portId);
  return port ? qzcom::WaitForDsr(*port) : 0;
}

std::int32_t QzComTryConnection(std::int32_t portId, char* reply, std::int32_t size, std::int32_t module,
                                std::uint32_t* errFlag, ErrorRecord* rec) {
  QzComPortRecord* port = QzComFindPort(portId);
  if (!port) return -1;
  qzcom::ProbeSteps steps;
  // Probing reads through QzComReadPort, so it gets the same timeout, error reports and log lines
  // as an ordinary read. The lambda holds references to this call's arguments and must not outlive
  // it.
  steps.read = [&](char* buffer, std::int32_t bufferSize) {
    return QzComReadPort(portId, buffer, bufferSize, kEventChar, module, errFlag, rec);
  };
  return qzcom::ProbePort(*port, reply, size, module, errFlag, rec, steps);
}

// An unknown id gives 0 here, whereas the read calls give -1.
std::int32_t QzComWritePort(std::int32_t portId, const char* bytes, std::int32_t count, std::int32_t module,
                            std::uint32_t* errFlag, ErrorRecord* rec) {
  QzComPortRecord* port = QzComFindPort(portId);
  return port ? qzcom::WritePortBytes(*port, bytes, count, module, errFlag, rec) : 0;
}

std::int32_t QzComReadPort(std::int32_t portId, char* buffer, std::int32_t size, char /*terminator*/,
                           std::int32_t module, std::uint32_t* errFlag, ErrorRecord* rec) {
  QzComPortRecord* port = QzComFindPort(portId);
  if (!port) return -1;
  std::int32_t result = -1;
  // Nothing is taken from the queue until a CR has arrived or the wait has failed. The cause of a
  // failure is in errno, so it is examined before any other call can change it.
  if (!port->port->WaitForChar(kEventChar, WaitMs(port->timeout))) {
    if (errno == ETIMEDOUT) {
      qzcom::ReportTimeout(*port, module, errFlag, rec);
      port->port->TakeErrorBits();
    } else {
      qzcom::ReportPortError(*port, errno, false, module, errFlag, rec);
    }
  } else {
    // One byte is kept for the NUL: a size of 261 allows 260 characters. With a null buffer or a
    // size of 1 or less, room is 0, the queue is left untouched and the result is 0.
    const std::size_t room = buffer && size > 0 ? static_cast<std::size_t>(size) - 1 : 0;
    const long n = room > 0 ? port->port->ReadQueued(buffer, room) : 0;
    if (n < 0) {
      qzcom::ReportPortError(*port, errno, true, module, errFlag, rec);
    } else {
      if (buffer && size > 0) buffer[n] = '\0';
      result = static_cast<std::int32_t>(n);
    }
  }
  // Failed reads are logged too, with empty text, because the buffer then holds nothing from this
  // call.
  qzcom::LogTransfer(*port, "R: ", std::string_view(buffer ? buffer : "", result > 0 ? result : 0), "\n", errFlag,
                     rec);
  return result;
}

std::int32_t QzComReadPortOneByte(std::int32_t portId, char* buffer, std::int32_t module, std::uint32_t* errFlag,
                                  ErrorRecord* rec) {
  QzComPortRecord* port = QzComFindPort(portId);
  return port ? qzcom::ReadPortByte(*port, buffer, module, errFlag, rec) : -1;
}

void QzComFlushReceiveQueue(std::int32_t portId) {
  if (QzComPortRecord* port = QzComFindPort(portId)) qzcom::DiscardInput(*port);
}

std::int32_t QzComIsProtocolOn(std::int32_t portId) {
  const QzComPortRecord* port = QzComFindPort(portId);
  return port ? port->trafficLogOn : 0;
}

// The result counts the line end alone: "abc" with a line end gives 2, without one 0, the same as
// for an unknown id.
std::int32_t QzComWriteMsg(std::int32_t portId, const char* text, std::int32_t lineEnd) {
  const QzComPortRecord* port = QzComFindPort(portId);
  if (!port) return 0;
  // One piece, so that a full log never ends inside a message.
  qzcom::WriteLog(*port, std::string(text ? text : "") + (lineEnd ? "\r\n" : ""));
  return lineEnd ? 2 : 0;
}

std::int32_t Qzh2EvtSetupPhysChannel(void* /*channel*/) { return 1; }
