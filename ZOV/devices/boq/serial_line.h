// CSerial: the stereo units' serial port, on the kit's serial stand-in
// (serialport.h, same COM names), with the units' own framing and time-out
// rules, and the traffic log that goes with it. One per loaded library.
//
// Framing: the rate given, 8 data bits, no parity, two stop bits, XON/XOFF
// both ways. Writes must end within the time-out plus 10 ms a byte. A read
// takes what comes within the time-out plus 10 ms for each byte asked for,
// and ends 100 ms after the last byte (also with none at all).
//
// Failures of the class are results (false) and "!:" lines in the log.
// Input nobody read when a command goes out is dropped: "D:" lines.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "platform/safe_file.h"
#include "platform/serial/serialport.h"

namespace boq {

class CSerial {
 public:
  // A command line without its CR holds at most this many characters.
  static constexpr std::size_t kMaxText = 63;

  CSerial() = default;
  ~CSerial() { Close(); }
  CSerial(const CSerial&) = delete;
  CSerial& operator=(const CSerial&) = delete;

  // Opens the port by name. A port that cannot be opened leaves the class
  // closed; line settings that cannot be applied leave it open, result
  // false.
  bool Open(const std::string& portName, std::uint32_t baud, std::int32_t timeoutMs);
  bool IsOpen() const { return port_ != nullptr; }
  // Applies a reply time-out; false without a port.
  bool SetTimeout(std::int32_t timeoutMs);

  // Writes text + CR (logged); false when the port is not open, the text is
  // longer than kMaxText (nothing written) or the write failed. What was
  // received before and not read is no reply to it: dropped first, each
  // line logged as "D:".
  bool Send(std::string_view text);
  // Writes the command line of a unit (unit_line.h's CommandText).
  bool Send(std::int32_t unit, std::int32_t command, std::initializer_list<std::int64_t> parameters);
  // Reads up to size bytes into received (cleared first; logged); false
  // when the read failed.
  bool Receive(std::string* received, std::size_t size);
  // When a read of size bytes started now ends at the latest.
  std::chrono::steady_clock::time_point ReadDeadline(std::size_t size) const;
  // As Receive, ending at the deadline at the latest.
  bool ReceiveUntil(std::string* received, std::size_t size, std::chrono::steady_clock::time_point deadline);

  // Creates the traffic log anew at that file-system path; false when it
  // cannot be created (the port is used without a log). It grows to
  // plat::kTrafficLogLimit bytes; then a last "!:" line says so.
  bool OpenLog(const std::string& path);
  bool LogOpen() const { return log_ != nullptr; }
  // Told each line dropped unread before a command (with its CR, when it
  // has one).
  void SetDropObserver(std::function<void(std::string_view line)> observer) { dropObserver_ = std::move(observer); }
  // Closes the log, then the port.
  void Close();

 private:
  void Log(char kind, std::string_view text);
  void DiscardUnread();

  std::unique_ptr<plat::serial::SerialPort> port_;
  std::int32_t timeoutMs_ = 0;
  std::unique_ptr<plat::LimitedLog> log_;  // grows to plat::kTrafficLogLimit bytes
  std::function<void(std::string_view)> dropObserver_;
};

}  // namespace boq
