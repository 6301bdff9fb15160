// Serial ports on termios: the kit's "COMn" names, exclusive open, line
// settings, waits for an event character, writes with a deadline, modem
// lines, queue purges and line error bits.
//
// Port names: "COMn" (any letter case, optionally written "\\.\COMn", n >= 1)
// is the device named by the environment variable QZ_COMPORT_<n>
// (QZ_COMPORT_1=/dev/ttyUSB0), else /dev/ttyS<n-1>. Other names name no
// device.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <termios.h>

namespace plat::serial {

// The device path of a port name, or "" when the name is not "COMn".
std::string DevicePathOf(std::string_view portName);

// Why the port cannot be opened now, as the system gives the reason ("No
// such file or directory", ...; "it is no serial device (...)" for a device
// that is no terminal); "" when it opens (it is closed again at once).
std::string OpenFailureReason(std::string_view portName);
// Whether the port cannot be opened now because another open holds it.
bool IsHeld(std::string_view portName);

// The process holding a port: every open takes a lock on the device, and
// the system's table of locks (/proc/locks) names its holder.
struct PortHolder {
  int pid = 0;
  std::string program;  // the name of its program file ("pelvoran"); "" when it cannot be seen
  bool self = false;    // this process
};
// nullopt when no lock on the port's device names a process.
std::optional<PortHolder> HolderOf(std::string_view portName);

// The termios speed code of a standard rate; false for another rate.
bool SpeedOf(std::uint32_t baud, speed_t* speed);
// The rate in bits per second of a termios speed code, 0 for an unknown code.
std::uint32_t BaudOf(speed_t speed);

enum class Parity : std::uint8_t { None = 0, Odd = 1, Even = 2, Mark = 3, Space = 4 };
enum class StopBits : std::uint8_t { One = 0, OneAndHalf = 1, Two = 2 };  // 1.5 is sent as 2
enum class FlowControl : std::uint8_t { None, XonXoff, RtsCts };

struct LineSettings {
  std::uint32_t baud = 9600;  // a standard rate: 50 ... 4000000
  std::uint8_t dataBits = 8;  // 5 ... 8
  Parity parity = Parity::None;
  StopBits stopBits = StopBits::One;
  FlowControl flow = FlowControl::None;
};

struct ModemStatus {
  bool cts = true;
  bool dsr = true;
  bool ring = false;
  bool dcd = true;
};

// Where modem status comes from instead of the device: called with the
// device path; nullopt falls back to the device. A device without modem
// lines (a pseudo-terminal) reports every line on.
using ModemStatusSource = std::function<std::optional<ModemStatus>(const std::string& devicePath)>;
// Installs a source for the whole process; an empty function removes it.
void SetModemStatusSource(ModemStatusSource source);

// Line error bits, as a driver reports them since the last fetch.
enum : std::uint32_t {
  kErrRxOver = 0x01,   // receive buffer overflow
  kErrOverrun = 0x02,  // character overrun
  kErrParity = 0x04,
  kErrFrame = 0x08,
  kErrBreak = 0x10,
};

// One open serial device. Every failing call returns false (or -1) and
// leaves the system error number in errno.
class SerialPort {
 public:
  // Opens an existing terminal device by port name: read/write, non-blocking,
  // no controlling terminal, close-on-exec, exclusive (a second open fails
  // with EBUSY). The descriptor is never 0, 1 or 2. Saves the line settings.
  static std::unique_ptr<SerialPort> Open(std::string_view portName);
  // Closes without restoring the settings (see RestoreSavedSettings).
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  int fd() const { return fd_; }
  const std::string& devicePath() const { return devicePath_; }

  // Raw mode with the given rate, framing and flow control; XON 0x11, XOFF
  // 0x13. False for a rate that is not standard.
  bool Apply(const LineSettings& settings);
  bool RestoreSavedSettings();

  // Deadline of a write: multiplierMs per byte plus constantMs.
  void SetWriteTimeouts(std::uint32_t multiplierMs, std::uint32_t constantMs);
  // Writes all bytes before the deadline; ETIMEDOUT past it.
  bool Write(const void* data, std::size_t count);
  // Waits until the bytes written have left the line at the settings they
  // went out with (each byte its start, data, parity and stop bits at the
  // rate), and for what the system still holds to send: what must pass
  // before the line's settings change. Returns at once when all is out.
  void WaitUntilSent();

  // Waits until a byte equal to eventChar is queued (also one queued before
  // the call) or timeoutMs passed (false, ETIMEDOUT).
  bool WaitForChar(char eventChar, std::uint32_t timeoutMs);
  // Takes up to max queued bytes without waiting; 0 when none.
  long ReadQueued(void* buffer, std::size_t max);
  // Takes what is queued, without waiting, up to about max bytes; the rest
  // (or all after a failed read) is purged.
  std::string TakeQueued(std::size_t max);
  // Waits up to timeoutMs for one byte; 0 on time-out.
  long ReadByte(char* byte, std::uint32_t timeoutMs);

  // Discards queued input and/or unsent output.
  bool Purge(bool input, bool output);

  bool SetDtr(bool on);
  bool SetRts(bool on);
  bool GetModemStatus(ModemStatus* status) const;

  // Error bits since the last call; 0 where the driver keeps no counts.
  std::uint32_t TakeErrorBits();

 private:
  SerialPort(int fd, std::string devicePath);
  bool SetModemLine(int line, bool on);
  // Moves what the device holds into pending_; the count moved, -1 on a
  // read failure.
  long DrainInto();
  // Waits up to timeoutMs for input and drains it; false on a failure or
  // a hang-up with nothing to read.
  bool WaitReadable(int timeoutMs, bool* gotBytes);
  long TakePending(void* buffer, std::size_t max);
  // Writes until all bytes are written, a failure or the deadline (errno
  // says which); the count written.
  std::size_t WriteBefore(std::chrono::steady_clock::time_point deadline, const char* bytes, std::size_t count);

  int fd_;
  std::string devicePath_;
  termios saved_{};
  bool haveSaved_ = false;
  std::string pending_;  // bytes read from the device, not yet taken
  std::size_t scanned_ = 0;  // pending_ bytes already searched for the event character
  std::uint32_t writeMultiplierMs_ = 50;
  std::uint32_t writeConstantMs_ = 300;
  // One byte's time on the line at the settings in force (0: rate unknown)
  // and when the last byte written will have left it.
  std::chrono::nanoseconds byteTime_{0};
  std::chrono::steady_clock::time_point sentBy_{};
  struct Counters {
    std::uint32_t rxOver = 0, overrun = 0, parity = 0, frame = 0, brk = 0;
  } counters_;
};

}  // namespace plat::serial
