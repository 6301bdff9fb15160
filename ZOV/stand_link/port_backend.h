// What the stand link needs of a serial port: the small interface a port
// layer implements for it (the current stand server's own port layer; the
// serial port library's function table for the older servers), and the
// caller whose error flag and record a failure fills.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "UTILS/QZ_UTILS/qz_utils.h"

namespace qzlink {

// The caller of a server function: its module id (component type id), its
// error flag and the process's error record. A missing flag is replaced by
// one of the caller's own, so failures can still be told.
class Caller {
 public:
  Caller(std::int32_t module, std::uint32_t* flag, ErrorRecord* record)
      : module_(module), flag_(flag != nullptr ? flag : &spare_), record_(record) {}
  Caller(const Caller&) = delete;
  Caller& operator=(const Caller&) = delete;

  std::int32_t module() const { return module_; }
  std::uint32_t* flag() const { return flag_; }
  ErrorRecord* record() const { return record_; }
  bool Failed() const { return *flag_ != 0; }

  // SetError with the caller's module: sets the flag, fills the record.
  void Fail(std::int32_t errClass, std::int32_t number, const char* insert1 = nullptr,
            const char* insert2 = nullptr, const char* insert3 = nullptr) const;
  // Flag 0 and an empty record.
  void Clear() const;

 private:
  std::int32_t module_;
  std::uint32_t* flag_;
  ErrorRecord* record_;
  std::uint32_t spare_ = 0;
};

// A port as the stand link uses it. Failures set the caller's error
// (class 1) unless said otherwise.
class PortBackend {
 public:
  virtual ~PortBackend() = default;

  // Opens the port for the device with the settings of the data file;
  // false with the port's error (1/501).
  virtual bool Open(const std::string& serverPath, const std::string& dataFile, const std::string& portName,
                    const std::string& deviceTag, const Caller& caller) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // How many users share the open port (1: this link alone).
  virtual std::int32_t UsageCount() const = 0;

  virtual std::int32_t InitialBaud() const = 0;
  virtual std::int32_t OperationalBaud() const = 0;
  virtual std::int32_t Handshake() const = 0;  // 1 XON/XOFF, else RTS/CTS
  // Sets the line to the rate with the port's framing; false when it cannot.
  virtual bool SetupLine(std::int32_t baud) = 0;
  // Waits up to 10 s for DSR.
  virtual void WaitForDsr() = 0;

  // Writes the probe and takes its answer: 0 a device answered (reply holds
  // the answer), 513 CTS is off (no error set), other values no answer.
  virtual std::int32_t Probe(std::string* reply, const Caller& caller) = 0;
  // Writes the bytes; false with error 1/502.
  virtual bool Write(std::string_view bytes, const Caller& caller) = 0;
  // Takes the next answer (the bytes received as one, lines ended by CR);
  // false with error 1/503 (nothing within the time-out) or 1/502.
  virtual bool ReadAnswer(std::string* answer, const Caller& caller) = 0;
  // Takes one byte within the time-out; false with error 1/503 or 1/502.
  virtual bool ReadByte(char* byte, const Caller& caller) = 0;

  // Input received before a command is written is no answer to it. Called
  // right before the write: drops what was received and not yet taken,
  // without waiting for more, each line logged in the traffic log as
  // discarded ("$" lines never come here). A line `claimed` accepts (the
  // answer of a command sent earlier without waiting, which the caller
  // still collects) stays to be taken. A port that cannot hand lines back
  // drops them all; a port that keeps no input has nothing to drop.
  using LineClaim = std::function<bool(std::string_view line)>;
  virtual void DiscardReceived(const LineClaim& /*claimed*/) {}

  // The acknowledge mode (0, 1, 2): the mode set, -1 for another mode or
  // without a port; the mode in force, -1 without a port.
  virtual std::int32_t SetAckMode(std::int32_t mode) = 0;
  virtual std::int32_t AckMode() const = 0;
  // The reply time-out in ms: the value set, -1 without a port.
  virtual std::int32_t SetTimeout(std::int32_t milliseconds) = 0;
  virtual std::int32_t Timeout() const = 0;

  // How many of the stand's own messages ("$" lines: reports of changes)
  // the port has received since it was opened; 0 where none come.
  virtual std::uint64_t MessagesReceived() const { return 0; }

  // The traffic log: whether it is written, and a text appended to it.
  virtual bool TrafficLogOn() const = 0;
  virtual void LogText(std::string_view text) = 0;

  // The lock that keeps other processes off a port they share while one
  // exchange runs (a command with its reply, a step handshake). Nested
  // locks count. False with the error set when it was not taken in time.
  // A port no other process uses needs none.
  virtual bool LockExchange(const Caller& caller) { return true; }
  virtual void UnlockExchange() {}
};

// Holds a port's exchange lock for a scope.
class ExchangeLock {
 public:
  ExchangeLock(PortBackend& port, const Caller& caller) : port_(port), held_(port.LockExchange(caller)) {}
  ~ExchangeLock() {
    if (held_) port_.UnlockExchange();
  }
  ExchangeLock(const ExchangeLock&) = delete;
  ExchangeLock& operator=(const ExchangeLock&) = delete;
  explicit operator bool() const { return held_; }

 private:
  PortBackend& port_;
  bool held_;
};

}  // namespace qzlink
