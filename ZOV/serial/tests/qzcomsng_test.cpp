/*
 * Drives the port functions over pseudo-terminals. A test maps a COM number to a new terminal,
 * writes a settings file and opens the port, then plays the device from the master end, either
 * with Send and Receive or with a scripted PtyPeer. Outcomes are judged by return values, the
 * caller's error flag and record, the termios state of the slave end and the CID line in the data
 * file. The flag and record are shared by the calls of a test, so a test that provokes several
 * errors clears them in between. Transfers come after the open and the line set-up.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include <termios.h>

#include "ZOV/serial/tests/qzcom_fixture.h"
#include "platform/sync.h"

namespace qzcomtest {
namespace {

using namespace std::chrono_literals;
using qztest::PeerStep;
using qztest::PtyPeer;

// The two rates differ so that a test can tell the initial one from the operational one. The
// timeout of 400 ms keeps the timeout tests short, and the CID line is there to be overwritten: an
// open puts the port id in it, a close puts -1.
constexpr const char* kSettings =
    "ServerIniBaudrate=9600\nServerOprBaudrate=19200\nTimeout=400\nHandshake=0\nCID=0\n";

// Adds to the fixture one port on COM5 that is open and set up, and reads and writes that use the
// fixture's flag and record.
class QzcomExchangeTest : public QzcomFixture {
 protected:
  // Opens COM5 on a fresh pseudo-terminal and sets the line up.
  std::int32_t OpenReady(const std::string& settings = kSettings, const std::string& tag = "QZVUD") {
    // Mapping the number again points COM5 at a new terminal. The earlier pairs stay alive in
    // pairs_, so a test may call this more than once, provided it closes the port before.
    pair_ = &MapPort(5);
    dataFile_ = WriteDataFile(settings);
    const std::int32_t id = Open("COM5", dataFile_, tag);
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void. After a
    // failed open the test goes on with id -1.
    EXPECT_GT(id, 0);
    EXPECT_EQ(QzComSetupConnection(id, 9600), 1);
    return id;
  }
  // Gives the bytes read, or a negative result as text such as "<-1>", so that one comparison
  // covers both data and failure.
  std::string Read(std::int32_t id, std::int32_t size = 261) {
    // The filler is not zero, so the check of the byte at index n passes only if the read itself
    // put the terminator there.
    std::string buffer(static_cast<std::size_t>(size), '\x7f');
    const std::int32_t n = QzComReadPort(id, buffer.data(), size, '\r', kModule, &flag_, &rec_);
    if (n < 0) return "<" + std::to_string(n) + ">";
    EXPECT_EQ(buffer[static_cast<std::size_t>(n)], '\0');
    return buffer.substr(0, static_cast<std::size_t>(n));
  }
  // Only a result of 1 counts as written; an unknown port gives 0.
  bool Write(std::int32_t id, const std::string& bytes) {
    return QzComWritePort(id, bytes.data(), static_cast<std::int32_t>(bytes.size()), kModule, &flag_, &rec_) == 1;
  }

  // Not owned: the pair lives in pairs_ behind a unique_ptr, so its address holds while that
  // vector grows.
  qztest::PtyPair* pair_ = nullptr;
  std::string dataFile_;
};

TEST_F(QzcomExchangeTest, OpenProbeExchangeAndClose) {
  // The line starts at 4800 baud, a rate used nowhere else in this test. Finding it again after
  // the close proves that the settings were restored and not just left at 9600 or 19200.
  termios before{};
  pair_ = &MapPort(5);
  ASSERT_EQ(::tcgetattr(pair_->slaveFd(), &before), 0);
  ::cfsetspeed(&before, B4800);
  ASSERT_EQ(::tcsetattr(pair_->slaveFd(), TCSANOW, &before), 0);
  dataFile_ = WriteDataFile(kSettings);
  // The peer goes through its steps in order: first the probe, then the command. The step texts
  // leave out the CR that ends the command.
  PtyPeer peer(*pair_, {PeerStep::Answer("  ", "70999\r"), PeerStep::Answer("70001", "70001 1\r")});

  const std::int32_t id = Open("COM5", dataFile_);
  ASSERT_GT(id, 0);
  EXPECT_EQ(CidOf(dataFile_), std::to_string(id));
  EXPECT_EQ(QzComGetPortUsageCount(id), 1);
  EXPECT_EQ(QzComGetInitialBaudrate(id), 9600);
  EXPECT_EQ(QzComGetOperationalBaudrate(id), 19200);
  EXPECT_EQ(QzComSetupConnection(id, QzComGetInitialBaudrate(id)), 1);
  termios line{};
  ASSERT_EQ(::tcgetattr(pair_->slaveFd(), &line), 0);
  EXPECT_EQ(::cfgetospeed(&line), B9600);

  char reply[32];
  // 0 means that the answer was accepted. The reply keeps its CR.
  EXPECT_EQ(QzComTryConnection(id, reply, sizeof reply, kModule, &flag_, &rec_), 0);
  EXPECT_STREQ(reply, "70999\r");
  EXPECT_EQ(QzComSetupConnection(id, QzComGetOperationalBaudrate(id)), 1);
  ASSERT_EQ(::tcgetattr(pair_->slaveFd(), &line), 0);
  EXPECT_EQ(::cfgetospeed(&line), B19200);
  EXPECT_TRUE(Write(id, "70001\r"));
  EXPECT_EQ(Read(id), "70001 1\r");
  EXPECT_EQ(flag_, 0u) << rec_.text;
  EXPECT_TRUE(peer.mismatches().empty());

  Close(id);
  EXPECT_EQ(CidOf(dataFile_), "-1");
  // The id is unknown from here on, which both getters report as -1.
  EXPECT_EQ(QzComGetPortUsageCount(id), -1);
  EXPECT_EQ(QzComGetTimeout(id), -1);
  ASSERT_EQ(::tcgetattr(pair_->slaveFd(), &line), 0);
  EXPECT_EQ(::cfgetospeed(&line), B4800) << "the line settings found at open come back";
}

// The line set-up lets what went out at the old settings leave the line
// first, for as long as its bytes take at that rate: 60 bytes at 1200 baud
// take half a second; a port that has sent nothing, or whose bytes are out,
// is set up at once.
TEST_F(QzcomExchangeTest, SetupConnectionWaitsForTheBytesStillOnTheLine) {
  pair_ = &MapPort(5);
  const std::int32_t id = Open("COM5", WriteDataFile(kSettings));
  ASSERT_GT(id, 0);
  auto start = Clock::now();
  // The first set-up has no earlier bytes to wait for, and it makes 1200 baud the rate at which
  // the next write is reckoned.
  EXPECT_EQ(QzComSetupConnection(id, 1200), 1);
  EXPECT_LT(MillisSince(start), 100) << "nothing went out yet";
  // 60 bytes with the CR. With 8 data bits, a start bit and a stop bit that is 600 bits, or 500 ms
  // at 1200 baud.
  const std::string bytes = std::string(59, '7') + "\r";
  start = Clock::now();
  ASSERT_TRUE(Write(id, bytes));
  // A pseudo-terminal hands bytes over at once whatever its rate, so they have arrived long before
  // the half second is over. The wait measured below therefore comes from the port's own
  // reckoning, not from the terminal.
  EXPECT_EQ(pair_->Receive(5000), bytes);
  EXPECT_EQ(QzComSetupConnection(id, 19200), 1);
  EXPECT_GE(MillisSince(start), 495) << "the bytes written get their time at 1200 baud";
  ASSERT_TRUE(Write(id, "70001\r"));
  EXPECT_EQ(pair_->Receive(5000), "70001\r");
  // Longer than the roughly 3 ms that six bytes need at 19200 baud, so the next set-up finds the
  // line idle.
  std::this_thread::sleep_for(20ms);
  start = Clock::now();
  EXPECT_EQ(QzComSetupConnection(id, 9600), 1);
  EXPECT_LT(MillisSince(start), 100) << "six bytes at 19200 baud are out after 3 ms";
  Close(id);
}

// Handshake=1 selects XON/XOFF; 0 and 2 both select RTS/CTS. The terminal is first put into line
// mode with echo, CR translation and both kinds of flow control, so a set-up that left these flags
// alone would fail in each case.
TEST_F(QzcomExchangeTest, SetupConnectionMakesARawLineWithTheRecordsFlowControl) {
  const struct {
    const char* settings;
    bool xonXoff;
  } cases[] = {{"Handshake=1\n", true}, {"Handshake=0\n", false}, {"Handshake=2\n", false}};
  for (const auto& c : cases) {
    pair_ = &MapPort(5);
    termios cooked{};
    ASSERT_EQ(::tcgetattr(pair_->slaveFd(), &cooked), 0);
    cooked.c_iflag |= ICRNL | IXON;
    cooked.c_lflag |= ICANON | ECHO;
    cooked.c_cflag |= CRTSCTS;
    ASSERT_EQ(::tcsetattr(pair_->slaveFd(), TCSANOW, &cooked), 0);
    const std::int32_t id = Open("COM5", WriteDataFile(c.settings));
    ASSERT_GT(id, 0) << c.settings;
    EXPECT_EQ(QzComSetupConnection(id, 19200), 1);
    termios t{};
    ASSERT_EQ(::tcgetattr(pair_->slaveFd(), &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), B19200) << c.settings;
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), c.xonXoff ? IXON | IXOFF : 0u) << c.settings;
    EXPECT_EQ(t.c_cflag & CRTSCTS, c.xonXoff ? 0u : CRTSCTS) << c.settings;
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), CS8) << c.settings;
    EXPECT_EQ(t.c_iflag & (ICRNL | IGNCR | INLCR | ISTRIP), 0u) << "a CR reaches the reader unchanged";
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u) << c.settings;
    Close(id);
  }
}

// The three answers ending in 999, 998 and 997 are accepted; 70000 and the binary bytes give -1. A
// refused answer is still copied to the caller and sets no error, so a caller has to look at the
// result and not at the flag. The third answer comes in pieces, which the probe has to gather up
// to the CR.
TEST_F(QzcomExchangeTest, ProbeJudgesTheAnswer) {
  const std::int32_t id = OpenReady();
  PtyPeer peer(*pair_, {
                           PeerStep::Answer("  ", "70999\r"),
                           PeerStep::Answer("  ", "50998\r"),
                           PeerStep::Split("  ", {"6", "0997", "\r"}, 40),
                           PeerStep::Answer("  ", "70000\r"),
                           PeerStep::Answer("  ", std::string("\x01\xfe\x7f\r", 4)),
                       });
  const struct {
    std::int32_t result;
    const char* reply;
  } cases[] = {{0, "70999\r"}, {0, "50998\r"}, {0, "60997\r"}, {-1, "70000\r"}, {-1, "\x01\xfe\x7f\r"}};
  for (const auto& c : cases) {
    char reply[64];
    // Filled with a visible character so that the string comparison holds only if the probe
    // terminates the reply itself.
    std::memset(reply, 'z', sizeof reply);
    EXPECT_EQ(QzComTryConnection(id, reply, sizeof reply, kModule, &flag_, &rec_), c.result) << c.reply;
    EXPECT_STREQ(reply, c.reply);
    EXPECT_EQ(flag_, 0u) << c.reply;
  }
  EXPECT_TRUE(peer.mismatches().empty());
}

// The port's own timeout is 400 ms, so a wait of at least 1900 ms shows that the probe uses a
// longer one of its own. The getter then shows that 400 is in force again.
TEST_F(QzcomExchangeTest, ProbeWithoutAnswerTimesOutAfterTwoSecondsAndKeepsTheTimeout) {
  const std::int32_t id = OpenReady();
  PtyPeer peer(*pair_, {PeerStep::Drop("  ")});
  char reply[32];
  const auto start = Clock::now();
  EXPECT_EQ(QzComTryConnection(id, reply, sizeof reply, kModule, &flag_, &rec_), -1);
  EXPECT_GE(MillisSince(start), 1900);
  // 503 is the error for an expired wait; its insert is the device tag given at open.
  ExpectError(503, "QZVUD");
  EXPECT_EQ(QzComGetTimeout(id), 400);
}

// With hardware handshake the probe looks at CTS, the first member of the status, before it sends.
// When CTS is off it returns 513, leaves the error flag alone and puts nothing on the line.
TEST_F(QzcomExchangeTest, ProbeWithCtsOffReturns513WithoutWriting) {
  plat::serial::SetModemStatusSource(
      [](const std::string&) { return std::optional<plat::serial::ModemStatus>({false, true, false, true}); });
  const std::int32_t id = OpenReady();
  char reply[32];
  EXPECT_EQ(QzComTryConnection(id, reply, sizeof reply, kModule, &flag_, &rec_), 513);
  EXPECT_EQ(flag_, 0u);
  EXPECT_EQ(pair_->Receive(100), "");

  // With XON/XOFF the CTS line is not looked at.
  QzComCloseConnection(id);
  // The port was closed without the fixture's Close, so its id has to leave the list by hand;
  // otherwise the destructor would close that id once more, and ids can be given out again.
  opened_.clear();
  const std::int32_t xon = OpenReady("Handshake=1\n");
  // The status source with CTS off is still in place here, so the success comes from the handshake
  // setting alone.
  PtyPeer peer(*pair_, {PeerStep::Answer("  ", "70999\r")});
  EXPECT_EQ(QzComTryConnection(xon, reply, sizeof reply, kModule, &flag_, &rec_), 0);
}

TEST_F(QzcomExchangeTest, ProbeThatCannotBeWrittenReturnsOne) {
  const std::int32_t id = OpenReady("Timeout=400\nHandshake=1\n");  // a hung-up line has no CTS to test
  // Closing the master end hangs the line up, so the write fails. That gives 1, apart from the -1
  // of a missing or refused answer, and the timeout has to be 400 again on this path too.
  pair_->CloseMaster();
  char reply[32];
  EXPECT_EQ(QzComTryConnection(id, reply, sizeof reply, kModule, &flag_, &rec_), 1);
  ExpectError(502, "QZVUD");
  EXPECT_EQ(QzComGetTimeout(id), 400);
}

// The CR ends the wait, not the data: whatever is queued at that moment is returned along with it.
// The first answer thus gives two lines in one read, and the second gives a line and the first
// three bytes of the next. A caller has to split lines and join rests itself.
TEST_F(QzcomExchangeTest, ReadReturnsEverythingQueuedAtTheFirstCr) {
  const std::int32_t id = OpenReady();
  PtyPeer peer(*pair_, {
                           PeerStep::Answer("1", "70001 1\r70002 2\r"),
                           PeerStep::Answer("2", "70003 3\r700"),
                           PeerStep::Split("3", {"70005", " 5", "\r"}, 60),
                           PeerStep::Delayed("4", "70006 6\r", 150),
                       });
  ASSERT_TRUE(Write(id, "1\r"));
  EXPECT_EQ(Read(id), "70001 1\r70002 2\r");
  ASSERT_TRUE(Write(id, "2\r"));
  EXPECT_EQ(Read(id), "70003 3\r700");
  pair_->Send("04 4\r");
  EXPECT_EQ(Read(id), "04 4\r") << "the rest of a line comes with the next read";
  ASSERT_TRUE(Write(id, "3\r"));
  EXPECT_EQ(Read(id), "70005 5\r");
  ASSERT_TRUE(Write(id, "4\r"));
  EXPECT_EQ(Read(id), "70006 6\r");
  EXPECT_EQ(flag_, 0u) << rec_.text;
}

// The six bytes that came before the timeout are not handed out with the error. They stay for the
// next read, which joins them to the late "1" and CR into one full line.
TEST_F(QzcomExchangeTest, ReadTimesOutWithoutLosingThePartialReply) {
  const std::int32_t id = OpenReady();
  pair_->Send("70001 ");
  const auto start = Clock::now();
  EXPECT_EQ(Read(id), "<-1>");
  // Slightly below the 400 ms of the settings, to allow for clock rounding; the upper bound only
  // catches a wait that is far too long.
  EXPECT_GE(MillisSince(start), 380);
  EXPECT_LT(MillisSince(start), 2000);
  ExpectError(503, "QZVUD");
  ClearError();
  pair_->Send("1\r");
  EXPECT_EQ(Read(id), "70001 1\r");
}

// A full buffer ends the read even without a CR. Size 8 gives seven bytes and the terminator; size
// 1 has room for the terminator only, gives 0 and consumes nothing. The last read still finds the
// remaining "23456" and the CR.
TEST_F(QzcomExchangeTest, ReadIntoAFullBufferKeepsRoomForTheTerminator) {
  const std::int32_t id = OpenReady();
  pair_->Send("70001 123456\r");
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(QzComReadPort(id, buffer, 8, '\r', kModule, &flag_, &rec_), 7);
  EXPECT_STREQ(buffer, "70001 1");
  EXPECT_EQ(buffer[8], '#') << "nothing is written past the buffer size";
  EXPECT_EQ(QzComReadPort(id, buffer, 1, '\r', kModule, &flag_, &rec_), 0);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(Read(id), "23456\r");
  EXPECT_EQ(flag_, 0u);
}

// A single byte completes this read, with no CR needed. The answer comes after 100 ms, well within
// the timeout; the second call finds nothing and waits the full time.
TEST_F(QzcomExchangeTest, ReadOneByteWaitsUpToTheTimeout) {
  const std::int32_t id = OpenReady();
  PtyPeer peer(*pair_, {PeerStep::Delayed("50018", "6", 100)});
  ASSERT_TRUE(Write(id, "50018\r"));
  char byte = 0;
  EXPECT_EQ(QzComReadPortOneByte(id, &byte, kModule, &flag_, &rec_), 1);
  EXPECT_EQ(byte, '6');
  EXPECT_EQ(flag_, 0u);
  const auto start = Clock::now();
  EXPECT_EQ(QzComReadPortOneByte(id, &byte, kModule, &flag_, &rec_), -1);
  EXPECT_GE(MillisSince(start), 380);
  ExpectError(503, "QZVUD");
}

// A broken line gives 502 for the write and both reads, where mere silence would give 503. The
// record's text holds the errno value, here EIO.
TEST_F(QzcomExchangeTest, HangUpGivesPortErrorsWithTheSystemErrorNumber) {
  const std::int32_t id = OpenReady();
  pair_->CloseMaster();
  EXPECT_FALSE(Write(id, "70001\r"));
  ExpectError(502, "QZVUD");
  EXPECT_NE(std::string(rec_.text).find(std::to_string(EIO)), std::string::npos) << rec_.text;
  ClearError();
  EXPECT_EQ(Read(id), "<-1>");
  ExpectError(502, "QZVUD");
  ClearError();
  char byte;
  EXPECT_EQ(QzComReadPortOneByte(id, &byte, kModule, &flag_, &rec_), -1);
  ExpectError(502, "QZVUD");
  EXPECT_EQ(QzComGetPortUsageCount(id), 1) << "the port stays open after a failed exchange";
}

TEST_F(QzcomExchangeTest, FlushDiscardsOnlyWhatWasQueued) {
  const std::int32_t id = OpenReady();
  pair_->Send("$stale message\r");
  // The text is 15 bytes long with its CR. Without this wait the flush could run before the bytes
  // arrive, and they would then turn up in front of the reply.
  ASSERT_TRUE(WaitQueued(pair_->slaveFd(), 15)) << "the stale message reaches the line";
  QzComFlushReceiveQueue(id);
  PtyPeer peer(*pair_, {PeerStep::Answer("70001", "70001 1\r")});
  ASSERT_TRUE(Write(id, "70001\r"));
  EXPECT_EQ(Read(id), "70001 1\r");
}

// Modes 0, 1 and 2 are taken and returned. 3 and -1 are refused with -1 and leave the mode as it
// was, which is why the mode after both is still 1. The timeout has no such check: -5 is stored as
// given.
TEST_F(QzcomExchangeTest, AcknowledgeModeAndTimeout) {
  const std::int32_t id = OpenReady();
  const struct {
    std::int32_t set, result, after;
  } steps[] = {{2, 2, 2}, {0, 0, 0}, {1, 1, 1}, {3, -1, 1}, {-1, -1, 1}, {2, 2, 2}, {0, 0, 0}, {1, 1, 1}};
  for (const auto& s : steps) {
    EXPECT_EQ(QzComSetAck(id, s.set), s.result) << s.set;
    EXPECT_EQ(QzComGetAck(id), s.after) << s.set;
  }
  EXPECT_EQ(QzComSetTimeout(id, -5), -5);
  EXPECT_EQ(QzComGetTimeout(id), -5);
  EXPECT_EQ(QzComSetTimeout(id, 250), 250);
  EXPECT_EQ(QzComGetTimeout(id), 250);
  EXPECT_EQ(QzComGetHandshake(id), 0);
  EXPECT_NE(QzComSetDtr(id), 0);
  // No status source is set here; DSR counts as on for a pseudo-terminal.
  EXPECT_EQ(QzComIsDsrOn(id), 1);
  EXPECT_EQ(Qzh2EvtSetupPhysChannel(nullptr), 1);
}

TEST_F(QzcomExchangeTest, DsrWaitEndsWhenTheLineComesOnOrAfterTenSeconds) {
  // The port's clock runs twenty times as fast as the real one: the ten
  // seconds of the wait pass in half a real second.
  const auto origin = Clock::now();
  // The fast clock goes on from the present tick count, so it never steps back behind a tick value
  // taken earlier.
  const std::uint32_t base = plat::GetTickCount();
  plat::SetTickSource([origin, base] { return base + static_cast<std::uint32_t>(20 * MillisSince(origin)); });
  // Puts the real clock back when the test ends by any path, so later tests do not run on the fast
  // one.
  struct RealClockAgain {
    ~RealClockAgain() { plat::SetTickSource({}); }
  } realClockAgain;

  const auto start = Clock::now();
  // DSR is timed by the real clock: 300 ms are about 6000 ticks of the fast one, inside the wait
  // of 10000.
  plat::serial::SetModemStatusSource([start](const std::string&) {
    const bool on = MillisSince(start) > 300;
    return std::optional<plat::serial::ModemStatus>({true, on, false, true});
  });
  const std::int32_t id = OpenReady();
  const std::uint32_t ticksBefore = plat::GetTickCount();
  EXPECT_EQ(QzComIsDsrOn(id), 1);
  EXPECT_GE(MillisSince(start), 300);
  EXPECT_LT(plat::GetTickCount() - ticksBefore, 10000u) << "DSR came on within the wait";

  plat::serial::SetModemStatusSource(
      [](const std::string&) { return std::optional<plat::serial::ModemStatus>({true, false, false, true}); });
  const std::uint32_t waitStart = plat::GetTickCount();
  EXPECT_EQ(QzComIsDsrOn(id), 0);
  const std::uint32_t waited = plat::GetTickCount() - waitStart;
  EXPECT_GE(waited, 10000u);
  // The 1000 ticks of slack are only 50 ms of real time at twenty times the speed.
  EXPECT_LT(waited, 11000u);
}

// Callers learn of a bad id from the result alone, and that result differs: the rates, the
// handshake, writes, set-up and close give 0, while the timeout, the acknowledge mode, the usage
// count, reads and the probe give -1. A handshake of 0 can thus also come from a port that is
// open. Buffers are left untouched.
TEST_F(QzcomExchangeTest, UnknownPortIdsSetNoError) {
  const std::int32_t open = OpenReady();
  for (std::int32_t id : {0, -1, open + 1000}) {
    char buffer[8] = "keep";
    EXPECT_EQ(QzComSetupConnection(id, 9600), 0);
    EXPECT_EQ(QzComCloseConnection(id), 0);
    EXPECT_EQ(QzComGetInitialBaudrate(id), 0);
    EXPECT_EQ(QzComGetOperationalBaudrate(id), 0);
    EXPECT_EQ(QzComGetHandshake(id), 0);
    EXPECT_EQ(QzComSetAck(id, 1), -1);
    EXPECT_EQ(QzComGetAck(id), -1);
    EXPECT_EQ(QzComSetTimeout(id, 5), -1);
    EXPECT_EQ(QzComGetTimeout(id), -1);
    EXPECT_EQ(QzComSetDtr(id), 0);
    EXPECT_EQ(QzComIsDsrOn(id), 0);
    EXPECT_EQ(QzComGetPortUsageCount(id), -1);
    EXPECT_EQ(QzComTryConnection(id, buffer, sizeof buffer, kModule, &flag_, &rec_), -1);
    EXPECT_EQ(QzComWritePort(id, "x\r", 2, kModule, &flag_, &rec_), 0);
    EXPECT_EQ(QzComReadPort(id, buffer, sizeof buffer, '\r', kModule, &flag_, &rec_), -1);
    EXPECT_EQ(QzComReadPortOneByte(id, buffer, kModule, &flag_, &rec_), -1);
    EXPECT_EQ(QzComIsProtocolOn(id), 0);
    EXPECT_EQ(QzComWriteMsg(id, "text", 1), 0);
    QzComFlushReceiveQueue(id);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(flag_, 0u) << id;
  }
  EXPECT_EQ(QzComGetPortUsageCount(open), 1);
}

// The tag given at open decides how long the close takes: about half a second for QZHO, less than
// 450 ms for QZWU. The two ranges do not overlap, so mixing the tags up would fail.
TEST_F(QzcomExchangeTest, QzhoCloseDropsDtrAndWaits) {
  const struct {
    const char* tag;
    long minMs, maxMs;
  } cases[] = {{"QZHO", 490, 5000}, {"QZWU", 0, 450}};
  for (const auto& c : cases) {
    const std::int32_t id = OpenReady(kSettings, c.tag);
    const auto start = Clock::now();
    Close(id);
    EXPECT_GE(MillisSince(start), c.minMs) << c.tag;
    EXPECT_LT(MillisSince(start), c.maxMs) << c.tag;
  }
}

class QzcomPortTableTest : public QzcomFixture {};

// The timeouts 100, 200 and 300 mark the ports. If closing the first one shifted or mixed up the
// entries, an id would report the timeout of another port.
TEST_F(QzcomPortTableTest, ClosingAPortKeepsTheOthersInOrder) {
  std::int32_t ids[3];
  for (int i = 0; i < 3; ++i) {
    MapPort(i + 1);
    ids[i] = Open("COM" + std::to_string(i + 1), WriteDataFile("Timeout=" + std::to_string(100 * (i + 1)) + "\n",
                                                               "mic/dev" + std::to_string(i) + ".i&i"));
    ASSERT_GT(ids[i], 0);
  }
  Close(ids[0]);
  EXPECT_EQ(QzComGetPortUsageCount(ids[0]), -1);
  EXPECT_EQ(QzComGetTimeout(ids[1]), 200);
  EXPECT_EQ(QzComGetTimeout(ids[2]), 300);

  // A full exchange on the third port shows that its id still leads to its own terminal and not
  // only to its own settings.
  PtyPeer peer(*pairs_[2], {PeerStep::Answer("70001", "70001 3\r")});
  QzComSetupConnection(ids[2], 9600);
  ASSERT_EQ(QzComWritePort(ids[2], "70001\r", 6, kModule, &flag_, &rec_), 1);
  char reply[32];
  EXPECT_EQ(QzComReadPort(ids[2], reply, sizeof reply, '\r', kModule, &flag_, &rec_), 8);
  EXPECT_STREQ(reply, "70001 3\r");

  // A port opened again may get the id of the closed one.
  MapPort(4);
  const std::int32_t again = Open("COM4", WriteDataFile("Timeout=400\n", "mic/dev3.i&i"));
  ASSERT_GT(again, 0);
  EXPECT_EQ(QzComGetTimeout(again), 400);
  EXPECT_EQ(QzComGetTimeout(ids[2]), 300);
}

// The table takes ten ports. Each has its number as timeout, so the loop after the failed open can
// tell that no entry was overwritten.
TEST_F(QzcomPortTableTest, EleventhOpenFailsAndLeavesTheTableAlone) {
  std::vector<std::int32_t> ids;
  for (int n = 1; n <= 10; ++n) {
    MapPort(n);
    ids.push_back(Open("COM" + std::to_string(n),
                       WriteDataFile("Timeout=" + std::to_string(n) + "\n", "mic/d" + std::to_string(n) + ".i&i")));
    ASSERT_GT(ids.back(), 0) << n;
  }
  ASSERT_EQ(flag_, 0u);
  qztest::PtyPair& eleventh = MapPort(11);
  const std::string data = WriteDataFile("Timeout=11\n", "mic/d11.i&i");
  EXPECT_EQ(Open("COM11", data), -1);
  ExpectError(501, "COM11");
  EXPECT_EQ(CidOf(data), "") << "no CID for a port that did not open";
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(QzComGetTimeout(ids[n - 1]), n);
  // A direct open succeeds only if the failed one let go of the terminal. The object made here is
  // gone at the end of the statement, and COM11 can be opened again below.
  EXPECT_NE(plat::serial::SerialPort::Open("COM11"), nullptr) << eleventh.slavePath() << " was left held";

  // One place freed in the middle of the table is enough for the port that was refused before.
  Close(ids[4]);
  ClearError();
  const std::int32_t id = Open("COM11", data);
  EXPECT_GT(id, 0);
  EXPECT_EQ(QzComGetTimeout(id), 11);
}

// Two ways to fail with the same error: a device path that does not exist, and a port that is
// already held. Neither touches the data file: no CID is added in the first case, and in the
// second the holder's id stays.
TEST_F(QzcomPortTableTest, PortThatCannotBeOpenedGives501) {
  ::setenv("QZ_COMPORT_12", env_.dir().Path("no-such-device").c_str(), 1);
  const std::string data = WriteDataFile("LogDataTraffic=1\n");
  EXPECT_EQ(Open("COM12", data), -1);
  ExpectError(501, "COM12");
  EXPECT_EQ(CidOf(data), "");

  MapPort(3);
  ClearError();
  const std::int32_t id = Open("COM3", data);
  ASSERT_GT(id, 0);
  EXPECT_EQ(Open("COM3", data), -1) << "ports are not shared";
  ExpectError(501, "COM3");
  EXPECT_EQ(QzComGetPortUsageCount(id), 1);
  EXPECT_EQ(CidOf(data), std::to_string(id));
}

TEST_F(QzcomPortTableTest, LongPathsAndTagsAreKeptWhole) {
  std::string deepDir = "mic";
  while (deepDir.size() < 300) deepDir += "/level-of-a-deep-directory";
  const std::string data = WriteDataFile("Timeout=777\nCID=0\n", deepDir + "/device.i&i");
  // The decoy lies at a shortened form of the same path. A timeout of 1, or a decoy CID other than
  // 0, would show that the path had been cut.
  const std::string decoy = WriteDataFile("Timeout=1\nCID=0\n", deepDir.substr(0, 260) + ".i&i");
  ASSERT_GT(data.size(), 320u);
  const std::string serverPath = "C:\\" + std::string(400, 's') + "\\dev.dll";
  const std::string tag = "A-DEVICE-TAG-LONGER-THAN-THIRTY-TWO-CHARACTERS";
  MapPort(6);
  // Called directly because the fixture's Open has a fixed server path; the id is therefore added
  // to opened_ by hand.
  const std::int32_t id = QzComInitPort(serverPath.c_str(), data.c_str(), "COM6", tag.c_str(), kModule, &flag_, &rec_);
  ASSERT_GT(id, 0);
  opened_.push_back(id);
  EXPECT_EQ(QzComGetTimeout(id), 777);
  EXPECT_EQ(CidOf(data), std::to_string(id));
  EXPECT_EQ(CidOf(decoy), "0");

  // A short timeout makes the read below fail quickly. Its error insert then has to show the tag
  // in full.
  QzComSetTimeout(id, 50);
  char reply[8];
  EXPECT_EQ(QzComReadPort(id, reply, sizeof reply, '\r', kModule, &flag_, &rec_), -1);
  ExpectError(503, tag);
  Close(id);
  EXPECT_EQ(CidOf(data), "-1");
}

}  // namespace
}  // namespace qzcomtest
