/*
 * Runs a terminal device through termios and non-blocking calls. Open turns a port name into a
 * path, locks the device and saves its settings; Apply then sets the line. Input takes one path:
 * DrainInto moves bytes from the device to pending_, and the waiting and reading calls search and
 * take them there. Output goes through WriteBefore, after which Write moves sentBy_ on, the
 * estimated time the last byte leaves, for WaitUntilSent to sleep to. The modem status source is
 * shared by the process under a mutex; a port's own members have no lock.
 */
#include "platform/serial/serialport.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/text.h"

namespace plat::serial {

namespace {

using Clock = std::chrono::steady_clock;

std::mutex& SourceMutex() {
  static std::mutex m;
  return m;
}

ModemStatusSource& Source() {
  static ModemStatusSource source;
  return source;
}

// The port number of "COMn", or 0.
unsigned ComNumberOf(std::string_view name) {
  constexpr std::string_view kDevicePrefix = "\\\\.\\";
  if (name.substr(0, kDevicePrefix.size()) == kDevicePrefix) name.remove_prefix(kDevicePrefix.size());
  // Allows one to five digits, so n stays at or below 99999 and cannot overflow. "COM0" gives 0,
  // which callers take as no port.
  if (name.size() < 4 || name.size() > 8 || !EqualsNoCase(name.substr(0, 3), "COM")) return 0;
  unsigned n = 0;
  for (char c : name.substr(3)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return n;
}

struct Rate {
  std::uint32_t baud;
  speed_t speed;
};
// Serves both directions, SpeedOf by baud and BaudOf by speed. A rate without a row is refused by
// Apply and has a byte time of 0.
constexpr Rate kRates[] = {
    {50, B50},         {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},       {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},     {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},   {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

tcflag_t CharSizeOf(std::uint8_t dataBits) {
  switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

// A device without modem lines answers these ioctls so.
bool NoModemLines(int err) { return err == ENOTTY || err == EINVAL; }

// One byte's time on a line of these settings: start bit, data bits,
// parity bit, stop bits; 0 for a rate that is not known.
std::chrono::nanoseconds ByteTimeOf(const termios& t) {
  const std::uint32_t baud = BaudOf(::cfgetospeed(&t));
  if (baud == 0) return std::chrono::nanoseconds(0);
  const tcflag_t size = t.c_cflag & CSIZE;
  const int dataBits = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
  // 8 data bits, no parity and one stop bit make 10 bits, at 9600 baud 1041666 ns. The product
  // needs 64 bits, since 10 * 1000000000 no longer fits in 32.
  const int bits = 1 + dataBits + ((t.c_cflag & PARENB) != 0 ? 1 : 0) + ((t.c_cflag & CSTOPB) != 0 ? 2 : 1);
  return std::chrono::nanoseconds(std::int64_t{bits} * 1000000000 / baud);
}

// Gives poll a time-out that is never negative, which would mean waiting forever, and that fits an
// int. Less than a whole millisecond left counts as 0.
int MillisLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : 0;
}

}  // namespace

std::string DevicePathOf(std::string_view portName) {
  const unsigned n = ComNumberOf(portName);
  if (n == 0) return {};
  const std::string variable = "QZ_COMPORT_" + std::to_string(n);
  // A variable set to an empty string counts as unset. Without a mapping COM3 becomes /dev/ttyS2.
  if (const char* mapped = std::getenv(variable.c_str()); mapped && *mapped) return mapped;
  return "/dev/ttyS" + std::to_string(n - 1);
}

bool SpeedOf(std::uint32_t baud, speed_t* speed) {
  for (const Rate& r : kRates) {
    if (r.baud == baud) {
      *speed = r.speed;
      return true;
    }
  }
  return false;
}

std::uint32_t BaudOf(speed_t speed) {
  for (const Rate& r : kRates) {
    if (r.speed == speed) return r.baud;
  }
  return 0;
}

void SetModemStatusSource(ModemStatusSource source) {
  std::lock_guard<std::mutex> lock(SourceMutex());
  Source() = std::move(source);
}

std::unique_ptr<SerialPort> SerialPort::Open(std::string_view portName) {
  const std::string path = DevicePathOf(portName);
  if (path.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  // O_NONBLOCK keeps the open from waiting for a carrier, and the read and write loops need it to
  // get EAGAIN instead of blocking.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  // Holds fd by reference, so it closes the moved descriptor once fd has changed. errno is set
  // after the close, which may overwrite it.
  auto fail = [&fd](int err) -> std::unique_ptr<SerialPort> {
    ::close(fd);
    errno = err;
    return nullptr;
  };
  if (!::isatty(fd)) return fail(ENOTTY);
  if (fd < 3) {
    // Picks the lowest free number from 3 up. A failure's errno is passed by value, before the old
    // descriptor is closed.
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (moved < 0) return fail(errno);
    ::close(fd);
    fd = moved;
  }
  // The lock belongs to this open of the device, so a second open conflicts even within the same
  // process. EWOULDBLOCK becomes EBUSY, the value IsHeld tests for. TIOCEXCL below also turns away
  // ordinary programs that take no lock.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(errno == EWOULDBLOCK ? EBUSY : errno);
  ::ioctl(fd, TIOCEXCL);
  std::unique_ptr<SerialPort> port(new SerialPort(fd, path));
  // A failure here does not fail the open; it only makes RestoreSavedSettings refuse later.
  port->haveSaved_ = ::tcgetattr(fd, &port->saved_) == 0;
  if (port->haveSaved_) port->byteTime_ = ByteTimeOf(port->saved_);
  // The driver's counters may already stand above zero. This call takes them as the baseline, so
  // the next one reports only newer errors.
  port->TakeErrorBits();
  return port;
}

std::string OpenFailureReason(std::string_view portName) {
  if (SerialPort::Open(portName) != nullptr) return {};
  // Kept before the string work below, which may change errno.
  const int err = errno;
  const std::string reason = std::strerror(err);
  return err == ENOTTY ? "it is no serial device (" + reason + ")" : reason;
}

// Tests by really opening the port, so it holds the lock for a moment itself. Another failure,
// such as a missing device, counts as not held.
bool IsHeld(std::string_view portName) {
  if (SerialPort::Open(portName) != nullptr) return false;
  return errno == EBUSY;
}

namespace {

// "<major hex>:<minor hex>:<inode>" of a line of /proc/locks.
bool SameFile(const std::string& field, const struct stat& st) {
  unsigned major = 0, minor = 0;
  unsigned long long inode = 0;
  char end = 0;
  // The %c matches only if something follows the inode, which makes the count 4 and rejects the
  // field. "08:01:1234" gives 8, 1 and 1234.
  if (std::sscanf(field.c_str(), "%x:%x:%llu%c", &major, &minor, &inode, &end) != 3) return false;
  // The macros major and minor expand only before a parenthesis, so the variables of the same
  // names stay untouched.
  return major == major(st.st_dev) && minor == minor(st.st_dev) && inode == st.st_ino;
}

// The name of the program file a process runs: its executable's, else the
// name the system keeps for it.
std::string ProgramOf(int pid) {
  const std::string dir = "/proc/" + std::to_string(pid);
  char target[4096];
  const ssize_t n = ::readlink((dir + "/exe").c_str(), target, sizeof target - 1);
  if (n > 0) {
    std::string path(target, static_cast<std::size_t>(n));
    // The system adds this suffix once the program file has been removed: "/usr/bin/foo (deleted)"
    // ends up as "foo".
    if (const std::size_t deleted = path.rfind(" (deleted)"); deleted != std::string::npos) path.erase(deleted);
    return path.substr(path.rfind('/') + 1);
  }
  std::string name;
  if (std::FILE* comm = std::fopen((dir + "/comm").c_str(), "r")) {
    char line[64] = {};
    if (std::fgets(line, sizeof line, comm) != nullptr) name = line;
    std::fclose(comm);
  }
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  return name;
}

}  // namespace

std::optional<PortHolder> HolderOf(std::string_view portName) {
  const std::string path = DevicePathOf(portName);
  struct stat st {};
  // The match uses the file system and inode of the device node itself (st_dev, st_ino), not the
  // device number it stands for.
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  std::FILE* locks = std::fopen("/proc/locks", "r");
  if (locks == nullptr) return std::nullopt;
  std::optional<PortHolder> holder;
  char line[512];
  while (!holder && std::fgets(line, sizeof line, locks) != nullptr) {
    // "1: FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> 0 EOF" (or a
    // POSIX lock another program took); a lock waited for has "->" after
    // the number, one of no process (OFDLCK) the id -1.
    std::vector<std::string> fields;
    std::istringstream words(line);
    for (std::string field; words >> field;) fields.push_back(field);
    if (fields.size() < 6 || fields[1] == "->" || !SameFile(fields[5], st)) continue;
    const int pid = std::atoi(fields[4].c_str());
    if (pid <= 0) continue;
    holder = PortHolder{pid, ProgramOf(pid), pid == ::getpid()};
  }
  std::fclose(locks);
  return holder;
}

SerialPort::SerialPort(int fd, std::string devicePath) : fd_(fd), devicePath_(std::move(devicePath)) {}

// Exclusive mode belongs to the terminal rather than the descriptor, so it is lifted before the
// close. The close then releases the lock.
SerialPort::~SerialPort() {
  ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);
}

bool SerialPort::Apply(const LineSettings& settings) {
  speed_t speed;
  if (!SpeedOf(settings.baud, &speed)) {
    errno = EINVAL;
    return false;
  }
  termios t{};
  if (::tcgetattr(fd_, &t) != 0) return false;
  ::cfmakeraw(&t);
  // Bits left by an earlier user of the line are cleared first, as cfmakeraw does not reset stop
  // bits or hardware flow control.
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD | CharSizeOf(settings.dataBits);
  switch (settings.parity) {
    case Parity::None: break;
    case Parity::Odd: t.c_cflag |= PARENB | PARODD; break;
    case Parity::Even: t.c_cflag |= PARENB; break;
    // CMSPAR makes the parity bit constant: 1 with PARODD (mark), 0 without it (space).
    case Parity::Mark: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case Parity::Space: t.c_cflag |= PARENB | CMSPAR; break;
  }
  if (settings.stopBits != StopBits::One) t.c_cflag |= CSTOPB;
  t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNPAR);
  // With IGNPAR and PARMRK both off, a byte that fails the parity check is read as a zero byte.
  if (settings.parity != Parity::None) t.c_iflag |= INPCK;
  if (settings.flow == FlowControl::XonXoff) t.c_iflag |= IXON | IXOFF;
  if (settings.flow == FlowControl::RtsCts) t.c_cflag |= CRTSCTS;
  t.c_cc[VSTART] = 0x11;
  t.c_cc[VSTOP] = 0x13;
  // With VMIN and VTIME at 0 a read does not wait for bytes. DrainInto takes both a 0 and EAGAIN
  // as an empty queue.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);
  if (::tcsetattr(fd_, TCSANOW, &t) != 0) return false;
  // Applies to later writes only; sentBy_ keeps the time worked out at the old rate.
  byteTime_ = ByteTimeOf(t);
  return true;
}

bool SerialPort::RestoreSavedSettings() {
  if (!haveSaved_) {
    errno = ENOTTY;
    return false;
  }
  if (::tcsetattr(fd_, TCSANOW, &saved_) != 0) return false;
  byteTime_ = ByteTimeOf(saved_);
  return true;
}

void SerialPort::SetWriteTimeouts(std::uint32_t multiplierMs, std::uint32_t constantMs) {
  writeMultiplierMs_ = multiplierMs;
  writeConstantMs_ = constantMs;
}

bool SerialPort::Write(const void* data, std::size_t count) {
  // Widened before multiplying, so a large count does not wrap at 32 bits. With the defaults of 50
  // and 300, 10 bytes get 800 ms.
  const auto budget = std::chrono::milliseconds(static_cast<std::uint64_t>(writeMultiplierMs_) * count +
                                                writeConstantMs_);
  const Clock::time_point deadline = Clock::now() + budget;
  // The bytes follow what is still on its way out.
  const Clock::time_point start = std::max(Clock::now(), sentBy_);
  const std::size_t done = WriteBefore(deadline, static_cast<const char*>(data), count);
  // Only accepted bytes count, also after a time-out. At 9600 baud with 10 bits a byte, 96 bytes
  // add about 100 ms.
  sentBy_ = start + byteTime_ * static_cast<std::int64_t>(done);
  return done == count;
}

std::size_t SerialPort::WriteBefore(Clock::time_point deadline, const char* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return done;
    // The deadline is looked at only when the device takes nothing, so even a budget of 0 gets one
    // attempt.
    const int left = MillisLeft(deadline);
    if (left == 0) {
      errno = ETIMEDOUT;
      return done;
    }
    pollfd p{fd_, POLLOUT, 0};
    // An interrupted poll goes round again with the time left worked out anew.
    if (::poll(&p, 1, left) < 0 && errno != EINTR) return done;
  }
  return done;
}

void SerialPort::WaitUntilSent() {
  if (sentBy_ > Clock::now()) std::this_thread::sleep_until(sentBy_);
  // A line held back by its flow control still has bytes to send: their
  // time once more, no longer.
  int queued = 0;
  if (::ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0)
    std::this_thread::sleep_for(byteTime_ * static_cast<std::int64_t>(queued));
}

long SerialPort::DrainInto() {
  char chunk[4096];
  long total = 0;
  for (;;) {
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n > 0) {
      pending_.append(chunk, static_cast<std::size_t>(n));
      total += n;
      if (static_cast<std::size_t>(n) < sizeof chunk) return total;  // the device holds no more
      continue;
    }
    if (n == 0) return total;
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return total;
    // Bytes moved in earlier rounds stay in pending_, and ReadQueued hands those out before it
    // reports a failure.
    return -1;
  }
}

// Waits for input; false on failure or a hang-up with nothing to read.
bool SerialPort::WaitReadable(int timeoutMs, bool* gotBytes) {
  *gotBytes = false;
  pollfd p{fd_, POLLIN, 0};
  const int r = ::poll(&p, 1, timeoutMs);
  // An interruption counts as a wait without bytes; the callers loop and check their own deadline.
  if (r < 0) return errno == EINTR;
  if (r == 0) return true;
  const long n = DrainInto();
  if (n < 0) return false;
  // The drain comes first, so the last bytes sent before a hang-up are still delivered and EIO
  // follows only when none are left.
  if (n == 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
    errno = EIO;
    return false;
  }
  *gotBytes = n > 0;
  return true;
}

bool SerialPort::WaitForChar(char eventChar, std::uint32_t timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const std::size_t at = pending_.find(eventChar, scanned_);
    if (at != std::string::npos) {
      // Stays on the match, not past it: with "OK\r" queued and '\r' awaited it becomes 2, and a
      // repeated call succeeds at once until the bytes are taken.
      scanned_ = at;
      return true;
    }
    scanned_ = pending_.size();
    bool gotBytes;
    if (!WaitReadable(MillisLeft(deadline), &gotBytes)) return false;
    // Bytes that arrive in the last round are searched once more before the time-out is reported.
    if (!gotBytes && MillisLeft(deadline) == 0) {
      errno = ETIMEDOUT;
      return false;
    }
  }
}

long SerialPort::TakePending(void* buffer, std::size_t max) {
  const std::size_t n = std::min(max, pending_.size());
  std::memcpy(buffer, pending_.data(), n);
  pending_.erase(0, n);
  // Moves the mark along with the erased front: 5 scanned and 3 taken leaves 2, while 8 taken
  // leaves 0.
  scanned_ = scanned_ > n ? scanned_ - n : 0;
  return static_cast<long>(n);
}

long SerialPort::ReadQueued(void* buffer, std::size_t max) {
  if (DrainInto() < 0 && pending_.empty()) return -1;
  return TakePending(buffer, max);
}

std::string SerialPort::TakeQueued(std::size_t max) {
  std::string taken;
  char chunk[512];
  // The size is checked before each chunk, so the result may pass max by up to 511 bytes: a max of
  // 600 can return 1024.
  while (taken.size() < max) {
    const long n = ReadQueued(chunk, sizeof chunk);
    if (n == 0) return taken;
    if (n < 0) break;
    taken.append(chunk, static_cast<std::size_t>(n));
  }
  Purge(true, false);
  return taken;
}

long SerialPort::ReadByte(char* byte, std::uint32_t timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // Bytes already in pending_ are served without touching the device.
  while (pending_.empty()) {
    bool gotBytes;
    if (!WaitReadable(MillisLeft(deadline), &gotBytes)) return -1;
    if (!gotBytes && MillisLeft(deadline) == 0) return 0;
  }
  return TakePending(byte, 1);
}

bool SerialPort::Purge(bool input, bool output) {
  // Input waits in two places, pending_ and the system's queue, and both must be emptied. scanned_
  // goes back to 0 because it indexes pending_.
  if (input) {
    pending_.clear();
    scanned_ = 0;
  }
  if (!input && !output) return true;
  const int queue = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
  return ::tcflush(fd_, queue) == 0;
}

bool SerialPort::SetModemLine(int line, bool on) {
  // These requests change only the given bit, so DTR and RTS do not disturb each other.
  if (::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &line) == 0) return true;
  return NoModemLines(errno);
}

bool SerialPort::SetDtr(bool on) { return SetModemLine(TIOCM_DTR, on); }
bool SerialPort::SetRts(bool on) { return SetModemLine(TIOCM_RTS, on); }

bool SerialPort::GetModemStatus(ModemStatus* status) const {
  ModemStatusSource source;
  {
    std::lock_guard<std::mutex> lock(SourceMutex());
    // Copied under the lock but called outside it, so a source may itself call
    // SetModemStatusSource without a deadlock.
    source = Source();
  }
  if (source) {
    if (const std::optional<ModemStatus> injected = source(devicePath_)) {
      *status = *injected;
      return true;
    }
  }
  int lines = 0;
  if (::ioctl(fd_, TIOCMGET, &lines) != 0) {
    // The defaults of ModemStatus then stand in: CTS, DSR and DCD on, ring off.
    if (!NoModemLines(errno)) return false;
    *status = ModemStatus{};
    return true;
  }
  status->cts = (lines & TIOCM_CTS) != 0;
  status->dsr = (lines & TIOCM_DSR) != 0;
  status->ring = (lines & TIOCM_RNG) != 0;
  status->dcd = (lines & TIOCM_CAR) != 0;
  return true;
}

std::uint32_t SerialPort::TakeErrorBits() {
  serial_icounter_struct now{};
  if (::ioctl(fd_, TIOCGICOUNT, &now) != 0) return 0;
  std::uint32_t bits = 0;
  // Compares and stores in one step, so a change is reported once. The bit tells that a count
  // moved, not how far: parity going from 3 to 7 gives one kErrParity.
  const auto changed = [](std::uint32_t& seen, int current) {
    const bool moved = static_cast<std::uint32_t>(current) != seen;
    seen = static_cast<std::uint32_t>(current);
    return moved;
  };
  if (changed(counters_.rxOver, now.buf_overrun)) bits |= kErrRxOver;
  if (changed(counters_.overrun, now.overrun)) bits |= kErrOverrun;
  if (changed(counters_.parity, now.parity)) bits |= kErrParity;
  if (changed(counters_.frame, now.frame)) bits |= kErrFrame;
  if (changed(counters_.brk, now.brk)) bits |= kErrBreak;
  return bits;
}

}  // namespace plat::serial
