// The port record of the kit's serial layers and what both layers do with
// it: the settings of [InputOutputOperData], the traffic log, opening, line
// set-up, the probe, writes, single-byte reads, the acknowledge pair and
// closing. Qzcomsng names its records by port id; the current stand
// server's port layer adds a reader thread on top of the same record.
//
// Every operation that can fail takes the caller's module id, error flag
// and error record, and reports through SetError (class 1).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "UTILS/QZ_UTILS/qz_utils.h"
#include "platform/safe_file.h"
#include "platform/serial/serialport.h"

namespace qzcom {

constexpr int kMaxPorts = 10;
constexpr std::size_t kPortNameKept = 29;
constexpr std::int32_t kQueueSize = 8192;
constexpr const char* kSettingsSection = "InputOutputOperData";
constexpr std::int32_t kProbeTimeoutMs = 2000;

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
  std::shared_ptr<plat::LimitedLog> trafficLog;  // none while no log is open

  std::int32_t id() const { return port ? port->fd() : 0; }
};

// ---- settings (Part of every open)

// Reads baud rates, time-out, handshake, acknowledge pair and log flag from
// the record's server data file.
void ReadPortSettings(QzComPortRecord& rec);
// The decimal value at the start of text: leading blanks and a sign allowed,
// conversion stops at the first non-digit; 0 when there is none.
std::int32_t DecimalPrefix(std::string_view text);
// Writes CID (the port id, or -1) into the server data file.
void WritePortId(const QzComPortRecord& rec, std::int32_t id);

// ---- traffic log

// The traffic log of the tag for this program run (plat::OpenRunLog): the
// first open creates "<root>\LOG\<tag> YYYY.MM.DD (hh.mm.ss) .LOG" as a new
// file (when a file of that name is there, another program's open in the
// same second, the next variant no file has); later opens of the same tag
// append to it while it is there. None when the root or the directory is
// not there, or the name is taken by anything but a file (a link is never
// followed). The log grows to plat::kTrafficLogLimit bytes over all opens;
// then a last line says so.
std::shared_ptr<plat::LimitedLog> OpenTrafficLog(const std::string& deviceTag);
// Variant 1 is the plain name; variant n > 1 has " (n)" after the time:
// "<tag> YYYY.MM.DD (hh.mm.ss) (2) .LOG".
std::string TrafficLogName(const std::string& deviceTag, std::int64_t unixTime, int variant = 1);
// Appends text to the port's log, if one is open.
void WriteLog(const QzComPortRecord& rec, std::string_view text);
// prefix + bytes + lineEnd, then the error text when the caller's flag is set.
void LogTransfer(const QzComPortRecord& rec, std::string_view prefix, std::string_view bytes,
                 std::string_view lineEnd, const std::uint32_t* errFlag, const ErrorRecord* errRec);
// Input dropped unread, one line each: "D: " + the line with its CR (the
// bytes of an unfinished line without one) + LF.
void LogDiscarded(const QzComPortRecord& rec, std::string_view bytes);
void CloseTrafficLog(QzComPortRecord& rec);

// ---- the port

// Fills an empty record (settings, log) and opens its port; the port id, or
// -1 with error 1/501 and the record empty again. The log is opened once
// the port is: a port that does not open makes no log.
std::int32_t OpenPortRecord(QzComPortRecord& port, const char* serverPath, const char* serverDataFile,
                            const char* portName, const char* deviceTag, std::int32_t module,
                            std::uint32_t* errFlag, ErrorRecord* rec);
// The line at the given rate with the record's framing and flow control,
// once what was written at the old settings has left the line; DTR on (and
// RTS with XON/XOFF).
void SetupPortLine(QzComPortRecord& port, std::int32_t baud);
// Restores the line, drops DTR of "QZHO", discards both queues, closes the
// port, writes CID -1 and lets go of the log (which the program run keeps
// for its next open). The record is empty afterwards.
void ClosePortRecord(QzComPortRecord& port);

// The acknowledge pair as a mode (0, 1, 2): the mode set, or -1 for
// another mode; the mode in force, -1 for an inconsistent pair.
std::int32_t SetAckMode(QzComPortRecord& port, std::int32_t mode);
std::int32_t AckMode(const QzComPortRecord& port);

// 1 when DSR comes on within 10 seconds, else 0.
std::int32_t WaitForDsr(const QzComPortRecord& port);

// Writes the bytes (logged as "W: "); 1, or 0 with error 1/502.
std::int32_t WritePortBytes(QzComPortRecord& port, const char* bytes, std::int32_t count, std::int32_t module,
                            std::uint32_t* errFlag, ErrorRecord* rec);
// Drops what the port received and nobody read, without waiting: read out
// (at most kQueueSize bytes, the rest purged) and logged as discarded.
void DiscardInput(QzComPortRecord& port);
// One byte within the record's time-out (logged as "R: "); 1, or -1 with
// error 1/503 or 1/502.
std::int32_t ReadPortByte(QzComPortRecord& port, char* buffer, std::int32_t module, std::uint32_t* errFlag,
                          ErrorRecord* rec);

// Error 1/503 with the device tag.
void ReportTimeout(const QzComPortRecord& port, std::int32_t module, std::uint32_t* errFlag, ErrorRecord* rec);
// Error 1/502 with the system error number, replaced by the line's error
// bits when asked for and set.
void ReportPortError(QzComPortRecord& port, int err, bool withErrorBits, std::int32_t module,
                     std::uint32_t* errFlag, ErrorRecord* rec);

// What a layer does around the probe's own steps.
struct ProbeSteps {
  std::function<void()> beforeCtsTest;  // may be empty
  std::function<void()> afterWrite;     // after the reply buffer was cleared; may be empty
  // Reads the reply into the buffer: the count read, or -1 (error set).
  std::function<std::int32_t(char* reply, std::int32_t size)> read;
};

// The probe: 0 a device answers with "999", "998" or "997"; -1 no valid
// answer; 513 CTS off with RTS/CTS handshake (nothing written); 1 the probe
// could not be written. The record's time-out is 2000 ms during the probe.
std::int32_t ProbePort(QzComPortRecord& port, char* reply, std::int32_t size, std::int32_t module,
                       std::uint32_t* errFlag, ErrorRecord* rec, const ProbeSteps& steps);

}  // namespace qzcom
