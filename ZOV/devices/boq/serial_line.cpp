/*
 * Drives the units' serial port: it sends command lines, collects the bytes that come back and
 * records both in an optional log. Sending first empties the input, so a following read begins
 * with what arrived after the command. A read runs against a deadline worked out from the time-out
 * and the size asked for. Open has to come before OpenLog, because opening closes whatever was in
 * use, the log included.
 */
#include "ZOV/devices/boq/serial_line.h"

#include <algorithm>
#include <chrono>
#include <new>

#include <fcntl.h>

#include "ZOV/devices/boq/unit_line.h"
#include "platform/safe_file.h"

namespace boq {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kGapMs = 100;        // a read ends this long after its last byte
constexpr std::uint32_t kMsPerByte = 10;     // reads and writes: time-out + this per byte
constexpr std::size_t kChunk = 128;
constexpr std::size_t kMaxDiscard = 8192;    // unread input dropped before a command, logged

constexpr char kOpenFailed[] = "CSerial::Open() -- CreateFile() failed";
constexpr char kSettingsFailed[] = "CSerial::Open() -- SetCommState() failed";
constexpr char kWriteFailed[] = "CSerial::Send() -- WriteFile() failed";
constexpr char kReadFailed[] = "CSerial::Receive() -- ReadFile() failed";
constexpr char kTimeoutFailed[] = "CSerial::SetTimeout() -- Couldn't set timeouts!";
constexpr char kSendTextException[] = "Exception caught in CSerial::Send( const char* szCommand )";
constexpr char kSendCommandException[] =
    "Exception caught in CSerial::Send( const int nUnitCode, const int nCommandCode, const int "
    "nNumberOfParameters, ... )";
constexpr char kReceiveException[] = "Exception caught in CSerial::Receive()";

// Keeps a negative time-out from turning into a huge unsigned wait.
std::uint32_t NonNegative(std::int32_t ms) { return ms > 0 ? static_cast<std::uint32_t>(ms) : 0; }

}  // namespace

bool CSerial::Open(const std::string& portName, std::uint32_t baud, std::int32_t timeoutMs) {
  Close();
  port_ = plat::serial::SerialPort::Open(portName);
  if (!port_) {
    Log('!', kOpenFailed);
    return false;
  }
  plat::serial::LineSettings line;
  line.baud = baud;
  line.dataBits = 8;
  line.parity = plat::serial::Parity::None;
  line.stopBits = plat::serial::StopBits::Two;
  line.flow = plat::serial::FlowControl::XonXoff;
  if (!port_->Apply(line)) {
    Log('!', kSettingsFailed);
    return false;
  }
  return SetTimeout(timeoutMs);
}

bool CSerial::SetTimeout(std::int32_t timeoutMs) {
  if (!port_) {
    Log('!', kTimeoutFailed);
    return false;
  }
  timeoutMs_ = timeoutMs;
  port_->SetWriteTimeouts(kMsPerByte, NonNegative(timeoutMs));
  return true;
}

bool CSerial::Send(std::string_view text) {
  try {
    if (!port_ || text.size() > kMaxText) return false;
    std::string line(text);
    // Done before the command is logged, so the log shows dropped input ahead of the line that
    // caused the dropping.
    DiscardUnread();
    Log('W', line);
    line.push_back('\r');
    if (!port_->Write(line.data(), line.size())) {
      Log('!', kWriteFailed);
      return false;
    }
    return true;
  } catch (const std::bad_alloc&) {
    Log('!', kSendTextException);
    return false;
  }
}

bool CSerial::Send(std::int32_t unit, std::int32_t command, std::initializer_list<std::int64_t> parameters) {
  try {
    return Send(CommandText(unit, command, parameters));
  } catch (const std::bad_alloc&) {
    Log('!', kSendCommandException);
    return false;
  }
}

bool CSerial::Receive(std::string* received, std::size_t size) { return ReceiveUntil(received, size, ReadDeadline(size)); }

Clock::time_point CSerial::ReadDeadline(std::size_t size) const {
  // With a time-out of 50 ms and 96 bytes asked for, the deadline is 50 + 960 = 1010 ms from now.
  return Clock::now() + std::chrono::milliseconds(NonNegative(timeoutMs_) + std::uint64_t{kMsPerByte} * size);
}

bool CSerial::ReceiveUntil(std::string* received, std::size_t size, Clock::time_point deadline) {
  try {
    received->clear();
    if (!port_) {
      Log('!', kReadFailed);
      return false;
    }
    while (received->size() < size) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) break;
      // The first byte may take all the time that is left. After it a pause of 100 ms ends the
      // read, or less when the deadline is nearer.
      const auto wait = received->empty() ? static_cast<std::uint32_t>(left)
                                          : std::min(kGapMs, static_cast<std::uint32_t>(left));
      char byte = 0;
      const long got = port_->ReadByte(&byte, wait);
      if (got < 0) {
        Log('!', kReadFailed);
        return false;
      }
      // Silence ends the read but is no failure: the result is true, and an empty string tells the
      // caller that nothing came.
      if (got == 0) break;
      received->push_back(byte);
      char chunk[kChunk];
      // Takes what is already queued in one go, capped so that received never grows beyond size.
      const long more = port_->ReadQueued(chunk, std::min(kChunk, size - received->size()));
      if (more < 0) {
        Log('!', kReadFailed);
        return false;
      }
      received->append(chunk, static_cast<std::size_t>(more));
    }
    Log('R', *received);
    return true;
  } catch (const std::bad_alloc&) {
    Log('!', kReceiveException);
    return false;
  }
}

bool CSerial::OpenLog(const std::string& path) {
  // The old log is let go before the file is emptied, since the new path may name the same file.
  log_.reset();
  // Emptied when it is there; never opened through a link.
  const int fd = plat::OpenWithoutLinks(path, O_WRONLY | O_TRUNC, plat::kSharedFileMode);
  if (fd < 0) return false;
  log_ = std::make_unique<plat::LimitedLog>(fd, plat::kTrafficLogLimit,
                                            LogLine('!', plat::LogLimitText(plat::kTrafficLogLimit)));
  return true;
}

void CSerial::Close() {
  log_.reset();
  port_.reset();
}

void CSerial::DiscardUnread() {
  const std::string dropped = port_->TakeQueued(kMaxDiscard);  // beyond that, purged unlogged
  std::string_view rest = dropped;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\r');
    // A rest without a CR is kept as a piece of its own: "70 32 4444\r70 3" gives "70 32 4444\r"
    // and then "70 3".
    const std::size_t length = end == std::string_view::npos ? rest.size() : end + 1;
    Log('D', rest.substr(0, length));
    if (dropObserver_) dropObserver_(rest.substr(0, length));
    rest.remove_prefix(length);
  }
}

void CSerial::Log(char kind, std::string_view text) {
  if (log_) log_->Append(LogLine(kind, text));
}

}  // namespace boq
