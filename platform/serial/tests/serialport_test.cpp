/*
 * Drives SerialPort over a pseudo-terminal instead of real hardware: the fixture's pair_ plays the
 * device on the master side, and the port opens the slave side through a QZ_COMPORT_3 mapping. A
 * typical test sends or receives on pair_, calls the port, then checks the bytes, errno and the
 * elapsed time. Bytes cross the pair asynchronously, so a test polls the slave's input queue
 * before a call that does not wait itself. The mapping and the modem status source belong to the
 * whole process, so TearDown clears both.
 */
#include "platform/serial/serialport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/testsupport/pty_peer.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

using namespace std::chrono_literals;
using plat::serial::DevicePathOf;
using plat::serial::FlowControl;
using plat::serial::LineSettings;
using plat::serial::ModemStatus;
using plat::serial::Parity;
using plat::serial::SerialPort;
using plat::serial::StopBits;
using Clock = std::chrono::steady_clock;

long MillisSince(Clock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Bytes waiting in a terminal's input queue, not yet read by anyone.
int Queued(int fd) {
  // A failed ioctl gives -1, which is below any real count, so WaitQueued keeps polling until its
  // time-out instead of taking the failure for success.
  int n = -1;
  return ::ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

// Waits until the input queue holds at least `bytes` bytes.
bool WaitQueued(int fd, int bytes, long timeoutMs = 5000) {
  // The queue is looked at before the clock, so bytes that are already there give true even with a
  // time-out of 0.
  const auto start = Clock::now();
  while (Queued(fd) < bytes) {
    if (MillisSince(start) > timeoutMs) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A pseudo-terminal mapped to COM<n> for the life of the fixture.
class SerialPortTest : public ::testing::Test {
 protected:
  // The fixture is built anew for each test, so pair_ exists by now and its path may differ from
  // the last test's. setenv copies the string, so the pointer need not outlive the call.
  void SetUp() override { ::setenv("QZ_COMPORT_3", pair_.slavePath().c_str(), 1); }
  void TearDown() override {
    ::unsetenv("QZ_COMPORT_3");
    // An injected source would otherwise go on answering in later tests.
    plat::serial::SetModemStatusSource(nullptr);
  }
  // The failure is recorded without ending the test, because a fatal assertion cannot return a
  // value. Callers still have to check the pointer before using it.
  std::unique_ptr<SerialPort> OpenPort() {
    auto port = SerialPort::Open("COM3");
    if (!port) ADD_FAILURE() << "open failed, errno " << errno;
    return port;
  }
  // One read of at most 512 bytes. An error and an empty queue both come back as "", so a caller
  // that must tell them apart has to call ReadQueued itself.
  std::string ReadAll(SerialPort& port) {
    char buffer[512];
    const long n = port.ReadQueued(buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
  }

  qztest::PtyPair pair_;
};

TEST(DevicePathOfTest, MapsComNamesToDevices) {
  ::unsetenv("QZ_COMPORT_1");
  ::setenv("QZ_COMPORT_4", "/dev/ttyUSB0", 1);
  const struct {
    const char* name;
    const char* path;
  } cases[] = {
      {"COM1", "/dev/ttyS0"},      {"com2", "/dev/ttyS1"},  {"\\\\.\\COM12", "/dev/ttyS11"},
      {"COM4", "/dev/ttyUSB0"},    {"COM0", ""},            {"COM", ""},
      {"COM1x", ""},               {"LPT1", ""},            {"/dev/ttyS0", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DevicePathOf(c.name), c.path) << c.name;
  ::unsetenv("QZ_COMPORT_4");
}

TEST_F(SerialPortTest, OpensOnlyExistingTerminalsAndExclusively) {
  qztest::TempDir dir;
  const std::string plainFile = dir.Path("plain");
  // The temporary stream closes at the end of the statement, so the file is complete before Open
  // sees it.
  std::ofstream(plainFile) << "x";
  ::setenv("QZ_COMPORT_8", plainFile.c_str(), 1);
  ::setenv("QZ_COMPORT_9", dir.Path("missing").c_str(), 1);
  // Cleared so that the ENOTTY below cannot be left over from an earlier call.
  errno = 0;
  EXPECT_EQ(SerialPort::Open("COM8"), nullptr);
  EXPECT_EQ(errno, ENOTTY);
  EXPECT_EQ(SerialPort::Open("COM9"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(std::ifstream(dir.Path("missing")).good()) << "open must not create a device";
  EXPECT_EQ(SerialPort::Open("LPT1"), nullptr);

  auto port = OpenPort();
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->devicePath(), pair_.slavePath());
  // O_NONBLOCK belongs to the open file and FD_CLOEXEC to the descriptor, hence the two different
  // fcntl queries. Close-on-exec keeps a program started from this process from inheriting the
  // port.
  EXPECT_TRUE(::fcntl(port->fd(), F_GETFL) & O_NONBLOCK);
  EXPECT_TRUE(::fcntl(port->fd(), F_GETFD) & FD_CLOEXEC);
  // Both opens come from the same process, so a lock that only keeps other processes out would not
  // pass here.
  EXPECT_EQ(SerialPort::Open("COM3"), nullptr);
  EXPECT_EQ(errno, EBUSY);
  port.reset();
  EXPECT_NE(OpenPort(), nullptr) << "a closed port opens again";
}

// A port another open holds is said held, and the lock on its device names
// the holder: another process by its id and program, or this one.
TEST_F(SerialPortTest, AHeldPortNamesItsHolder) {
  EXPECT_FALSE(plat::serial::IsHeld("COM3"));
  EXPECT_EQ(plat::serial::HolderOf("COM3"), std::nullopt);
  {
    // The child keeps the port open until Release, so the checks below run while another process
    // holds it. If its open fails it reports other text, and the WaitReady assertion stops the
    // test there.
    qztest::BlockingChild child([](qztest::ChildLink& link) {
      auto port = SerialPort::Open("COM3");
      link.Ready(port != nullptr ? "held" : "not opened");
      link.WaitForRelease();
      return 0;
    });
    ASSERT_EQ(child.WaitReady(), std::optional<std::string>("held"));
    EXPECT_TRUE(plat::serial::IsHeld("COM3"));
    const std::optional<plat::serial::PortHolder> holder = plat::serial::HolderOf("COM3");
    ASSERT_NE(holder, std::nullopt);
    EXPECT_EQ(holder->pid, child.pid());
    EXPECT_FALSE(holder->self);
    // readlink writes no terminating zero; the zero-filled buffer and the one byte held back
    // supply it.
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string program = self;
    EXPECT_EQ(holder->program, program.substr(program.rfind('/') + 1)) << "the child runs this test's program";
    child.Release();
  }
  EXPECT_FALSE(plat::serial::IsHeld("COM3")) << "free once its holder is gone";
  // The port stays in scope to the end of the test, so this process is the holder during the
  // checks that follow.
  auto port = OpenPort();
  const std::optional<plat::serial::PortHolder> holder = plat::serial::HolderOf("COM3");
  ASSERT_NE(holder, std::nullopt);
  EXPECT_TRUE(holder->self);
  EXPECT_EQ(holder->pid, ::getpid());
  ::setenv("QZ_COMPORT_9", "/nonexistent-qz/tty99", 1);
  EXPECT_FALSE(plat::serial::IsHeld("COM9")) << "a port that is not there is not held";
  ::unsetenv("QZ_COMPORT_9");
}

// open returns the lowest free descriptor, so with 0 closed a plain open would land there.
// Standard input is put back before the assertions, since a failing ASSERT returns at once and
// would leave later tests without it.
TEST_F(SerialPortTest, DescriptorIsNeverStandardInput) {
  const int savedStdin = ::dup(0);
  ::close(0);
  auto port = SerialPort::Open("COM3");
  ::dup2(savedStdin, 0);
  ::close(savedStdin);
  ASSERT_NE(port, nullptr);
  EXPECT_GE(port->fd(), 3);
}

TEST_F(SerialPortTest, AppliesLineSettingsAndRestoresTheSavedOnes) {
  termios original{};
  ASSERT_EQ(::tcgetattr(pair_.slaveFd(), &original), 0);
  // Echo, line mode and 4800 baud differ from what the cases below apply, so a restore can be told
  // from settings left in place. They are set before the port opens, so that they are the ones it
  // saves.
  original.c_lflag |= ECHO | ICANON;
  ::cfsetspeed(&original, B4800);
  ASSERT_EQ(::tcsetattr(pair_.slaveFd(), TCSANOW, &original), 0);

  auto port = OpenPort();
  ASSERT_NE(port, nullptr);
  // A pseudo-terminal always keeps 8 data bits and drops PARENB; the
  // other framing bits are kept as set.
  const struct {
    LineSettings settings;
    speed_t speed;
    // Bits that must be on and bits that must be off after Apply; a bit in neither mask is not
    // checked by its row.
    tcflag_t cflagSet, cflagClear, iflagSet, iflagClear;
  } cases[] = {
      {{9600, 8, Parity::None, StopBits::One, FlowControl::RtsCts}, B9600, CRTSCTS, PARODD | CSTOPB, 0,
       IXON | IXOFF | INPCK},
      {{19200, 8, Parity::Even, StopBits::Two, FlowControl::XonXoff}, B19200, CSTOPB, PARODD | CRTSCTS,
       IXON | IXOFF | INPCK, 0},
      {{115200, 8, Parity::Odd, StopBits::One, FlowControl::None}, B115200, PARODD, CSTOPB | CRTSCTS, INPCK,
       IXON | IXOFF},
  };
  // The rows run on one open port, so each starts from the previous row's settings. The second row
  // turns on CSTOPB, IXON and IXOFF and the third needs them off, which fails if Apply only adds
  // bits.
  for (const auto& c : cases) {
    ASSERT_TRUE(port->Apply(c.settings)) << c.settings.baud;
    termios t{};
    // Settings belong to the terminal, not to a descriptor, so the pair's own slave descriptor
    // shows what the port applied.
    ASSERT_EQ(::tcgetattr(pair_.slaveFd(), &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), c.speed);
    // Comparing with the whole mask requires every bit in it; a test for non-zero would pass with
    // just one.
    EXPECT_EQ(t.c_cflag & c.cflagSet, c.cflagSet) << c.settings.baud;
    EXPECT_EQ(t.c_cflag & c.cflagClear, 0u) << c.settings.baud;
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), CLOCAL | CREAD);
    EXPECT_EQ(t.c_iflag & c.iflagSet, c.iflagSet) << c.settings.baud;
    EXPECT_EQ(t.c_iflag & c.iflagClear, 0u) << c.settings.baud;
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG), 0u) << "raw mode";
    EXPECT_EQ(t.c_cc[VSTART], 0x11);
    EXPECT_EQ(t.c_cc[VSTOP], 0x13);
    EXPECT_EQ(t.c_cc[VMIN], 0);
  }
  // A rate with no matching speed constant is refused, not rounded to a near one.
  EXPECT_FALSE(port->Apply({12345, 8, Parity::None, StopBits::One, FlowControl::None}));
  EXPECT_EQ(errno, EINVAL);

  ASSERT_TRUE(port->RestoreSavedSettings());
  termios restored{};
  ASSERT_EQ(::tcgetattr(pair_.slaveFd(), &restored), 0);
  EXPECT_EQ(::cfgetospeed(&restored), B4800);
  EXPECT_EQ(restored.c_lflag & (ECHO | ICANON), ECHO | ICANON);
}

TEST_F(SerialPortTest, WaitForCharWaitsAcrossChunksAndKeepsTheRest) {
  auto port = OpenPort();
  ASSERT_NE(port, nullptr);
  const auto start = Clock::now();
  // The first chunk holds no CR, so the wait has to go on past it until the second comes 60 ms
  // later. The lower bound of 55 ms leaves a little slack.
  std::thread device([this] {
    pair_.Send("700");
    std::this_thread::sleep_for(60ms);
    pair_.Send("01 5\r7000");
  });
  EXPECT_TRUE(port->WaitForChar('\r', 2000));
  EXPECT_GE(MillisSince(start), 55);
  device.join();
  char small[4];
  // The wait consumed nothing: of "70001 5\r7000" the first four bytes come out here and the rest,
  // including what followed the CR, in the next read.
  ASSERT_EQ(port->ReadQueued(small, sizeof small), 4);
  EXPECT_EQ(std::string(small, 4), "7000");
  EXPECT_EQ(ReadAll(*port), "1 5\r7000");

  // A CR queued before the wait ends it at once; the rest stays queued.
  const int before = Queued(pair_.slaveFd());
  pair_.Send("a\rb\r");
  // The next wait has a time-out of 0 and would fail if the four bytes were still on their way.
  ASSERT_TRUE(WaitQueued(pair_.slaveFd(), before + 4));
  EXPECT_TRUE(port->WaitForChar('\r', 0));
  // Takes "a\r", so the next wait must find the second CR, which may already have left the
  // terminal's queue.
  ASSERT_EQ(port->ReadQueued(small, 2), 2);
  EXPECT_TRUE(port->WaitForChar('\r', 0));
  EXPECT_EQ(ReadAll(*port), "b\r");
}

TEST_F(SerialPortTest, WaitForCharTimesOutWithoutLosingBytes) {
  auto port = OpenPort();
  ASSERT_NE(port, nullptr);
  pair_.Send("partial");
  const auto start = Clock::now();
  // errno is checked before any other call can change it. The time may fall 10 ms short, while the
  // wide upper bound allows for a busy machine.
  EXPECT_FALSE(port->WaitForChar('\r', 150));
  EXPECT_EQ(errno, ETIMEDOUT);
  EXPECT_GE(MillisSince(start), 140);
  EXPECT_LT(MillisSince(start), 1500);
  pair_.Send(" line\r");
  EXPECT_TRUE(port->WaitForChar('\r', 1000));
  EXPECT_EQ(ReadAll(*port), "partial line\r");
}

TEST_F(SerialPortTest, ReadByteWaitsForOneByte) {
  auto port = OpenPort();
  ASSERT_NE(port, nullptr);
  char byte = 0;
  // A time-out is reported as 0 bytes.
  EXPECT_EQ(port->ReadByte(&byte, 80), 0);
  std::thread device([this] {
    std::this_thread::sleep_for(40ms);
    // Both bytes go out together, so the first ReadByte must leave 'e' for the second.
    pair_.Send("6e");
  });
  EXPECT_EQ(port->ReadByte(&byte, 2000), 1);
  EXPECT_EQ(byte, '6');
  device.join();
  EXPECT_EQ(port->ReadByte(&byte, 500), 1);
  EXPECT_EQ(byte, 'e');
}

TEST_F(SerialPortTest, WriteReachesTheDeviceOrFailsAtItsDeadline) {
  auto port = OpenPort();
  ASSERT_NE(port, nullptr);
  ASSERT_TRUE(port->Write("70001\r", 6));
  EXPECT_EQ(pair_.Receive(1000), "70001\r");

  // Nobody reads the device side: the line fills and the deadline ends it.
  port->SetWriteTimeouts(0, 100);
  const std::string flood(1 << 20, 'x');
  const auto start = Clock::now();
  EXPECT_FALSE(port->Write(flood.data(), flood.size()));
  EXPECT_EQ(errno, ETIMEDOUT);
  EXPECT_LT(MillisSince(start), 3000);
}

// Before the line's settings change, what was written leaves the line at
// its rate: 120 bytes take 500 ms at 2400 baud, 10 bits each (two stop
// bits make 11); once they are out, or when nothing was written, there is
// nothing to wait for.
TEST_F(SerialPortTest, WaitUntilSentTakesTheTimeTheWrittenBytesNeedAtTheirRate) {
  auto port = OpenPort();
  ASSERT_NE(port, nullptr);
  const std::string bytes = std::string(119, 'x') + "\r";
  const struct {
    LineSettings settings;
    // Bytes times bits times 1000 over the rate: 120 * 10 * 1000 / 19200 is 62.5, cut to 62.
    long millis;
  } cases[] = {{{2400, 8, Parity::None, StopBits::One, FlowControl::None}, 500},
               {{2400, 8, Parity::None, StopBits::Two, FlowControl::None}, 550},
               {{19200, 8, Parity::None, StopBits::One, FlowControl::None}, 62}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings.baud);
    ASSERT_TRUE(port->Apply(c.settings));
    auto start = Clock::now();
    port->WaitUntilSent();
    EXPECT_LT(MillisSince(start), 50) << "nothing under way";
    // Taken before the write, because the line time counts from when the bytes are handed over,
    // not from the call to WaitUntilSent.
    start = Clock::now();
    ASSERT_TRUE(port->Write(bytes.data(), bytes.size()));
    // A pseudo-terminal passes bytes on at once whatever its rate, so the delay measured here has
    // to come from the port's own reckoning.
    std::thread device([this] { pair_.Receive(5000); });
    port->WaitUntilSent();
    EXPECT_GE(MillisSince(start), c.millis - 5);
    device.join();
    start = Clock::now();
    port->WaitUntilSent();
    EXPECT_LT(MillisSince(start), 50) << "all of it is out";
  }
}

TEST_F(SerialPortTest, HangUpFailsReadsAndWritesWithASystemError) {
  auto port = OpenPort();
  ASSERT_NE(port, nullptr);
  // Closing the master hangs up the slave. The wait must end well before its 3000 ms with an error
  // other than a time-out; which error is left open.
  pair_.CloseMaster();
  const auto start = Clock::now();
  EXPECT_FALSE(port->WaitForChar('\r', 3000));
  EXPECT_NE(errno, ETIMEDOUT);
  EXPECT_LT(MillisSince(start), 1500);
  EXPECT_FALSE(port->Write("x\r", 2));
  EXPECT_NE(errno, ETIMEDOUT);
}

TEST_F(SerialPortTest, PurgeDiscardsQueuedInput) {
  auto port = OpenPort();
  ASSERT_NE(port, nullptr);
  pair_.Send("old\rstale");
  ASSERT_TRUE(port->WaitForChar('\r', 1000));  // part of it is now held by the port
  // Bytes the port has already taken are missing from this count, so arrival is measured as growth
  // from here, not as a total.
  const int before = Queued(pair_.slaveFd());
  pair_.Send("more");
  ASSERT_TRUE(WaitQueued(pair_.slaveFd(), before + 4)) << "the device's bytes reach the line";
  ASSERT_TRUE(port->Purge(true, false));
  EXPECT_EQ(ReadAll(*port), "");
  // Input was held in two places, the port and the terminal; a CR surviving in either would make
  // this wait succeed.
  EXPECT_FALSE(port->WaitForChar('\r', 30));
  pair_.Send("new\r");
  EXPECT_TRUE(port->WaitForChar('\r', 1000));
  EXPECT_EQ(ReadAll(*port), "new\r");
  EXPECT_TRUE(port->Purge(true, true));
}

TEST_F(SerialPortTest, TakeQueuedReadsOutWhatCameAndPurgesBeyondItsLimit) {
  auto port = OpenPort();
  ASSERT_NE(port, nullptr);
  pair_.Send("70001 A\r70002 B\r");
  // Two lines of 8 bytes each. TakeQueued is expected to return what has arrived, so both must be
  // in first.
  ASSERT_TRUE(WaitQueued(pair_.slaveFd(), 16));
  EXPECT_EQ(port->TakeQueued(4096), "70001 A\r70002 B\r");
  EXPECT_EQ(port->TakeQueued(4096), "");

  const std::string lot(2000, 'x');
  pair_.Send(lot);
  ASSERT_TRUE(WaitQueued(pair_.slaveFd(), 2000));
  const std::string taken = port->TakeQueued(600);
  // The limit is no exact cut: the result may run past 600 bytes, but must stay below 2000 so that
  // something was left to purge.
  EXPECT_GE(taken.size(), 600u);
  EXPECT_LT(taken.size(), 2000u);
  EXPECT_EQ(ReadAll(*port), "") << "the rest is purged";
}

TEST_F(SerialPortTest, ModemLinesOfAPseudoTerminalAreOnUnlessInjected) {
  auto port = OpenPort();
  ASSERT_NE(port, nullptr);
  ModemStatus status{false, false, true, false};
  ASSERT_TRUE(port->GetModemStatus(&status));
  EXPECT_TRUE(status.cts);
  EXPECT_TRUE(status.dsr);
  // A pseudo-terminal has no such lines to switch, yet the calls must succeed.
  EXPECT_TRUE(port->SetDtr(true));
  EXPECT_TRUE(port->SetDtr(false));
  EXPECT_TRUE(port->SetRts(true));
  EXPECT_EQ(port->TakeErrorBits(), 0u);

  const std::string path = pair_.slavePath();
  // The port is already open, so the source has to be asked at each query and not just at open.
  // The path is captured by value, so the function does not depend on the fixture.
  plat::serial::SetModemStatusSource([path](const std::string& device) -> std::optional<ModemStatus> {
    if (device != path) return std::nullopt;
    return ModemStatus{false, true, false, true};
  });
  ASSERT_TRUE(port->GetModemStatus(&status));
  EXPECT_FALSE(status.cts);
  EXPECT_TRUE(status.dsr);

  plat::serial::SetModemStatusSource([](const std::string&) { return std::optional<ModemStatus>(); });
  ASSERT_TRUE(port->GetModemStatus(&status));
  EXPECT_TRUE(status.cts) << "a source without an answer falls back to the device";
}

}  // namespace
