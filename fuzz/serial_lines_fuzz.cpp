// The serial library's line reassembly: random chunks arrive on a port (a
// pseudo-terminal standing in for the cable) and are read back through the
// exchange API, line-wise up to CR or byte by byte.
//
// Input: "size|pattern" then the received bytes; '|' in them marks where
// one chunk ends and the next begins. size is the read buffer's size; bit
// i % 31 of pattern chooses a one-byte read after chunk i.
//
// Whatever the chunking, the reads return the received bytes in order,
// nothing twice and nothing invented; a line read succeeds exactly when a
// CR is among the bytes not yet read.

#include <errno.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ZOV/serial/qzcomsng.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr std::int32_t kWaitMs = 1000;  // for bytes known to be on their way

int gMaster = -1;
std::int32_t gPort = 0;

void OpenPort() {
  gMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  FUZZ_CHECK(gMaster >= 0 && ::grantpt(gMaster) == 0 && ::unlockpt(gMaster) == 0);
  const char* slave = ::ptsname(gMaster);
  FUZZ_CHECK(slave != nullptr);
  // Raw line discipline on the port's side: bytes pass unchanged.
  termios tio{};
  FUZZ_CHECK(::tcgetattr(gMaster, &tio) == 0);
  ::cfmakeraw(&tio);
  FUZZ_CHECK(::tcsetattr(gMaster, TCSANOW, &tio) == 0);
  ::setenv("QZ_COMPORT_1", slave, 1);

  const std::string data = qzfuzz::ScratchPath("port.dat");
  qzfuzz::WriteFile(data, "[InputOutputOperData]\nTimeout=0\nLogDataTraffic=0\n");
  std::uint32_t errFlag = 0;
  ErrorRecord rec{};
  gPort = QzComInitPort(qzfuzz::ScratchDir().c_str(), data.c_str(), "COM1", "FUZZ", 1, &errFlag, &rec);
  FUZZ_CHECK(gPort > 0);
}

void Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(gMaster, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) std::fprintf(stderr, "write to the terminal: %s\n", std::strerror(errno));
    FUZZ_CHECK(n > 0);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// What was sent and what of it was read back.
struct Stream {
  std::string sent;
  std::size_t read = 0;

  bool LineWaiting() const { return sent.find('\r', read) != std::string::npos; }
  // The bytes a read returned are the next ones sent.
  void Consume(const char* bytes, std::size_t n) {
    FUZZ_CHECK(read + n <= sent.size());
    FUZZ_CHECK(std::memcmp(bytes, sent.data() + read, n) == 0);
    read += n;
  }
};

void ReadLine(Stream& stream, std::int32_t size) {
  const bool waiting = stream.LineWaiting();
  QzComSetTimeout(gPort, waiting ? kWaitMs : 0);
  qzfuzz::ExactBuffer buf(size);
  std::uint32_t errFlag = 0;
  ErrorRecord rec{};
  const std::int32_t n = QzComReadPort(gPort, buf.data(), buf.size(), '\r', 1, &errFlag, &rec);
  FUZZ_CHECK(std::memchr(rec.text, '\0', sizeof rec.text) != nullptr);
  if (!waiting) {
    FUZZ_CHECK(n == -1);
    return;
  }
  FUZZ_CHECK(n >= 0 && n < size);
  FUZZ_CHECK(buf.data()[n] == '\0');
  if (size > 1) FUZZ_CHECK(n > 0);
  stream.Consume(buf.data(), static_cast<std::size_t>(n));
}

void ReadOneByte(Stream& stream) {
  const bool available = stream.read < stream.sent.size();
  QzComSetTimeout(gPort, available ? kWaitMs : 0);
  char byte = 0;
  std::uint32_t errFlag = 0;
  ErrorRecord rec{};
  const std::int32_t n = QzComReadPortOneByte(gPort, &byte, 1, &errFlag, &rec);
  if (!available) {
    FUZZ_CHECK(n == -1);
    return;
  }
  FUZZ_CHECK(n == 1);
  stream.Consume(&byte, 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  OpenPort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const qzfuzz::Fields params(qzfuzz::TakeLine(input));
  const auto readSize = static_cast<std::int32_t>(params.Number(0, 1, 300, 64));
  const auto pattern = static_cast<std::uint32_t>(params.Number(1, 0, INT32_MAX, 0));

  // More would fill the terminal's input queue while nothing reads it.
  if (input.size() > 2048) return 0;

  Stream stream;
  std::size_t start = 0;
  for (int i = 0; start <= input.size(); ++i) {
    std::size_t bar = input.find('|', start);
    if (bar == std::string_view::npos) bar = input.size();
    const std::string_view chunk = input.substr(start, bar - start);
    start = bar + 1;
    Send(chunk);
    stream.sent.append(chunk);
    if (pattern >> (i % 31) & 1) {
      ReadOneByte(stream);
    } else {
      ReadLine(stream, readSize);
    }
  }

  // Ends the last line and reads everything, so the next input starts clean.
  Send("\r");
  stream.sent += '\r';
  while (stream.read < stream.sent.size()) ReadLine(stream, 4096);
  return 0;
}
