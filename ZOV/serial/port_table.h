// The port records of Qzcomsng, their settings and their traffic logs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "qz_utils.h"
#include "serialport.h"

namespace qzcom {

constexpr int kMaxPorts = 10;
constexpr std::size_t kPortNameKept = 29;
constexpr std::int32_t kQueueSize = 8192;
constexpr const char* kSettingsSection = "InputOutputOperData";

struct QzComPortRecord {
  std::string serverPath;
  std::string serverDataFile;  // holds the settings; receives CID
  std::string portName;        // at most 29 characters
  std::string deviceTag;
  std::unique_ptr<plat::serial::SerialPort> port;  // none: the record is free
  std::int32_t initialBaud = 0;
  std::int32_t operationalBaud = 0;
  std::int32_t handshake = 0;  // 1 XON/XOFF, else RTS/CTS
  std::uint8_t dataBits = 8;
  std::uint8_t parity = 0;
  std::uint8_t stopBits = 0;
  std::int32_t timeout = 0;  // reply time-out, ms
  std::int32_t ack = 0;
  std::int32_t waitForAck = 0;
  std::int32_t trafficLogOn = 0;
  std::int32_t inQueueSize = kQueueSize;
  std::int32_t outQueueSize = kQueueSize;
  int trafficLog = -1;  // open log file, or -1

  std::int32_t id() const { return port ? port->fd() : 0; }
};

// Records in use lie at the front, in the order their ports were opened.
struct QzComPortTable {
  std::array<QzComPortRecord, kMaxPorts> records;
  int inUse = 0;
};

QzComPortTable& PortTable();
// The record in use whose port id is portId, or nullptr.
QzComPortRecord* QzComFindPort(std::int32_t portId);
// Removes the record at index, moving the later ones up.
void QzComCompactPortTable(int index);

// Reads baud rates, time-out, handshake, acknowledge pair and log flag from
// the record's server data file.
void ReadPortSettings(QzComPortRecord& rec);
// The decimal value at the start of text: leading blanks and a sign allowed,
// conversion stops at the first non-digit; 0 when there is none.
std::int32_t DecimalPrefix(std::string_view text);
// Writes CID (the port id, or -1) into the server data file.
void WritePortId(const QzComPortRecord& rec, std::int32_t id);

// Creates "<root>\LOG\<tag> YYYY.MM.DD (hh.mm.ss) .LOG"; -1 when the root,
// the directory or the file is not there.
int OpenTrafficLog(const std::string& deviceTag);
std::string TrafficLogName(const std::string& deviceTag, std::int64_t unixTime);
// Appends text to the port's log, if one is open.
void WriteLog(const QzComPortRecord& rec, std::string_view text);
// prefix + bytes + lineEnd, then the error text when the caller's flag is set.
void LogTransfer(const QzComPortRecord& rec, std::string_view prefix, std::string_view bytes,
                 std::string_view lineEnd, const std::uint32_t* errFlag, const ErrorRecord* errRec);
void CloseTrafficLog(QzComPortRecord& rec);

}  // namespace qzcom
