// The port layer with its reader thread under the stand link, against the
// simulated current stands: identification and baud switch on the wire,
// "$" lines among answers and across writes, time-outs, the traffic log,
// closing, and two threads sharing the link.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ZOV/current_stand/qzh2_port.h"
#include "ZOV/server_test_rigs/sim_stand.h"
#include "ZOV/stand_link/stand_link.h"
#include "platform/safe_file.h"

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
using qzh2test::SimulatedStand;
using qzh2test::StandOptions;
using Messages = qzh2test::MessageCollector;


// Fixture that drives the whole chain from link to wire. Open writes the settings into a data file
// and opens the link on it. Send and Close then go through the link to the backend and its port
// layer, and on to the simulated stand. All three calls report into the same flag and record, so a
// test that goes on after an expected error sets flag back to 0 itself.
class PortLayerTest : public ::testing::Test {
 protected:
  explicit PortLayerTest(const std::string& profile = "qzkev2", const StandOptions& options = {})
      : stand(profile, options) {}

  std::int32_t Open(const std::string& settings = "Timeout=300\n", const std::string& tag = "QZKEV2") {
    dataFile = stand.WriteDataFile("mic/focus_kev2.dat", settings);
    return link.Open(stand.root() + "\\Qzh2.dll", dataFile, "COM1", tag, qzlink::Caller(2, &flag, &record));
  }
  std::int32_t Send(const char* code, const char* params, std::string* reply) {
    return link.Send(code, params, reply, qzlink::Caller(2, &flag, &record));
  }
  std::int32_t Close() { return link.Close(qzlink::Caller(2, &flag, &record)); }

  // The declaration order matters: the link is built from the backend and the backend from the
  // port layer, and destruction runs the other way, so the stand is there before the first of them
  // and outlasts the last.
  SimulatedStand stand;
  qzh2::PortLayer ports;
  qzh2::Qzh2PortBackend backend{ports};
  qzlink::StandLink link{backend};
  // Filled by Open, empty before it. Tests read the file back for its CID entry or hand its path
  // to a second backend.
  std::string dataFile;
  std::uint32_t flag = 0;
  ErrorRecord record{};
};

TEST_F(PortLayerTest, OpenIdentifiesExchangesAndCloses) {
  ASSERT_EQ(Open(), 1) << record.text;
  // The open sends a blank line as a probe first and asks for the identification with 70001 only
  // after it.
  EXPECT_EQ(stand.HostLines(), (Lines{"  ", "70001"}));
  ASSERT_NE(ports.current(), nullptr);
  // While the port is open the data file carries its id under CID; after the last close the entry
  // must read -1, as checked below.
  EXPECT_NE(SimulatedStand::ReadFile(dataFile).find("CID=" + std::to_string(ports.current()->com.id())),
            std::string::npos);
  std::string reply;
  EXPECT_EQ(Send("71023", nullptr, &reply), 1);
  // A reply is what follows the code on the line, with its leading blank kept: "71023 400000"
  // gives " 400000".
  EXPECT_EQ(reply, " 400000");
  EXPECT_EQ(Send("71022", " 1000", nullptr), 1) << "acknowledge mode 1 waits for the end of the move";
  EXPECT_EQ(Send("71023", nullptr, &reply), 1);
  EXPECT_EQ(reply, " 1000");
  EXPECT_EQ(Close(), 1);
  EXPECT_EQ(ports.current(), nullptr);
  EXPECT_NE(SimulatedStand::ReadFile(dataFile).find("CID=-1"), std::string::npos);
  EXPECT_EQ(flag, 0u) << record.text;
}

TEST_F(PortLayerTest, BaudSwitchAtOpenAndBackAtTheLastClose) {
  ASSERT_EQ(Open("Timeout=300\nServerIniBaudrate=9600\nServerOprBaudrate=19200\n"), 1) << record.text;
  // The rate goes out in hundreds: 19200 is sent as 192, and 9600 as 96 when the link closes.
  EXPECT_EQ(stand.HostLines(), (Lines{"  ", "70001", "70022 192 0"}));
  EXPECT_EQ(stand.sim().deviceBaud(), 19200u);
  // Device and line are checked apart, because a switch on one side only would leave the two
  // unable to talk.
  EXPECT_EQ(stand.sim().lineBaud(), 19200u);
  std::string reply;
  EXPECT_EQ(Send("70002", nullptr, &reply), 1);
  EXPECT_EQ(reply, " QZKEV2 V3.2");
  EXPECT_EQ(Close(), 1);
  EXPECT_EQ(stand.HostLines().back(), "70022 96 0");
  EXPECT_EQ(stand.sim().deviceBaud(), 9600u);
  EXPECT_EQ(flag, 0u) << record.text;
}

// A rate the stand does not take is named as the settings give it.
TEST_F(PortLayerTest, ARateTheStandRefusesIsNamedAsTheSettingsGiveIt) {
  EXPECT_EQ(Open("Timeout=300\nServerIniBaudrate=9600\nServerOprBaudrate=12345\n"), 0);
  // 12345 is cut to 123 in the command. Working back from that would give 12300, so the error text
  // has to take its number from the settings.
  EXPECT_EQ(stand.HostLines(), (Lines{"  ", "70001", "70022 123 0"}));
  EXPECT_EQ(record.number, 516);
  EXPECT_STREQ(record.text, "Device QZKEV2 does not understande baud rate 12345.");
  EXPECT_EQ(stand.sim().deviceBaud(), 9600u);
}

class StandAtOperationalRateTest : public PortLayerTest {
 protected:
  // The stand starts at 19200, the rate that a switch at open would otherwise have to bring it to.
  StandAtOperationalRateTest()
      : PortLayerTest("qzkev2", StandOptions([](qzsim::Profile& p) { p.baud = 19200; })) {}
};

TEST_F(StandAtOperationalRateTest, ProbeFailsAtTheInitialRateAndSucceedsAtTheOperational) {
  ASSERT_EQ(Open("Timeout=300\nServerIniBaudrate=9600\nServerOprBaudrate=19200\n"), 1) << record.text;
  EXPECT_EQ(flag, 0u) << "the first probe's time-out is cleared";
  // One blank line is the unanswered probe at 9600, the other the answered one at 19200. The
  // identification follows only the probe that succeeded, and no 70022 appears because the rate
  // already fits.
  EXPECT_EQ(stand.HostLines(), (Lines{"  ", "  ", "70001"})) << "no baud switch is sent";
  std::string reply;
  EXPECT_EQ(Send("70002", nullptr, &reply), 1);
  EXPECT_EQ(Close(), 1);
}

TEST_F(PortLayerTest, MessagesAreTakenOutOfAnswersWhereverTheyFall) {
  ASSERT_EQ(Open(), 1) << record.text;
  Messages messages;
  ASSERT_EQ(qzh2::PortLayer::SetMessageHandler(ports.current(), &messages, &Messages::Collect), 1);
  // A message before the reply, and the reply split in the middle of its line.
  stand.sim().Inject(qzsim::Fault::Precede("$72023 77\r").For("71023"));
  stand.sim().Inject(qzsim::Fault::Split(4, 20ms).For("70002"));
  std::string reply;
  EXPECT_EQ(Send("71023", nullptr, &reply), 1);
  EXPECT_EQ(reply, " 400000");
  EXPECT_EQ(Send("70002", nullptr, &reply), 1);
  EXPECT_EQ(reply, " QZKEV2 V3.2");
  // Messages cut across writes, the second one ended in the reply's write.
  stand.sim().EmitRaw("$710");
  stand.sim().EmitRaw("23 5\r");
  stand.sim().EmitRaw("$71004 0 1");
  stand.sim().Inject(qzsim::Fault::Precede(" 0 0 1\r").For("76023"));
  EXPECT_EQ(Send("76023", nullptr, &reply), 1);
  EXPECT_EQ(reply, " 1");
  // Messages are handed over on another thread, so the return of Send does not mean that they have
  // arrived; the test has to wait for all three.
  EXPECT_EQ(messages.WaitFor(3), (Lines{"$72023 77", "$71023 5", "$71004 0 1 0 0 1"})) << "in the order they came";
  for (const std::thread::id thread : messages.Threads()) {
    EXPECT_NE(thread, std::this_thread::get_id()) << "the callback runs on the reader thread";
  }
  EXPECT_EQ(flag, 0u) << record.text;
  EXPECT_EQ(Close(), 1);
}

// A callback that blocks until released, so a test can act while it runs.
struct BlockingCallback {
  std::mutex mutex;
  std::condition_variable changed;
  // Both flags are read and written only under the mutex, and each change is followed by a notify.
  bool running = false;
  bool released = false;
  static std::int32_t Run(void* user, const char*, std::int32_t) {
    auto* self = static_cast<BlockingCallback*>(user);
    std::unique_lock<std::mutex> lock(self->mutex);
    self->running = true;
    self->changed.notify_all();
    // Waiting gives up the mutex, which lets the test lock it, see running and set released. The
    // predicate keeps a spurious wake-up from ending the callback early.
    self->changed.wait(lock, [self] { return self->released; });
    return 1;
  }
};

TEST_F(PortLayerTest, UnregisteringWaitsForTheCallbackInProgress) {
  ASSERT_EQ(Open(), 1);
  // This object lives on the test's stack while the reader thread uses it, so the callback must
  // have been released and the handler taken away before the test returns.
  BlockingCallback callback;
  ASSERT_EQ(qzh2::PortLayer::SetMessageHandler(ports.current(), &callback, &BlockingCallback::Run), 1);
  stand.sim().EmitRaw("$71023 5\r");
  {
    std::unique_lock<std::mutex> lock(callback.mutex);
    // Unregistering may start only once the callback is known to run; otherwise there would be
    // nothing to wait for and the test would prove nothing.
    ASSERT_TRUE(callback.changed.wait_for(lock, 5s, [&] { return callback.running; }));
  }
  // Atomic because the closer thread writes it while this thread reads it.
  std::atomic<bool> unregistered{false};
  std::thread closer([&] {
    qzh2::PortLayer::SetMessageHandler(ports.current(), nullptr, nullptr);
    unregistered = true;
  });
  // Gives the closer time to get into the call. If unregistering did not wait, the flag would
  // normally be set by the end of this pause.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(unregistered) << "the callback still runs";
  {
    std::lock_guard<std::mutex> lock(callback.mutex);
    callback.released = true;
  }
  callback.changed.notify_all();
  closer.join();
  EXPECT_TRUE(unregistered);
  EXPECT_EQ(Close(), 1);
}

// Waits until the reader holds what is asked for (answers queued, or the
// start of a line not ended yet).
bool WaitReceived(qzh2::Qzh2PortRecord& port, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  for (;;) {
    {
      // The condition looks at data the reader changes, so it is evaluated under the receive
      // mutex. The lock is dropped before the sleep so that the reader can go on.
      std::lock_guard<std::mutex> lock(port.receiveMutex);
      if (done()) return true;
    }
    // Tested only after the condition has failed, so the condition is looked at at least once
    // however late the thread gets to run.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
}

TEST_F(PortLayerTest, LinesReceivedBeforeACommandAreDroppedAndLoggedMessagesStillArrive) {
  ASSERT_EQ(Open("Timeout=500\nLogDataTraffic=1\n"), 1) << record.text;
  qzh2::Qzh2PortRecord& port = *ports.current();
  Messages messages;
  qzh2::PortLayer::SetMessageHandler(&port, &messages, &Messages::Collect);
  // Puts the focus at 1300, so that the true answer differs from the stale 4444 sent below.
  ASSERT_EQ(Send("71022", " 1300", nullptr), 1);
  // Before the query: a late reply of its code, a message, and the start of
  // a line whose end comes right before the query's reply.
  stand.sim().EmitRaw("71023 4444\r$72023 77\r71023 44");
  // Both parts must be in place before the query: the finished stale line in the queue, and the
  // unfinished one still held by the splitter.
  ASSERT_TRUE(WaitReceived(port, [&] { return !port.answers.Empty() && port.splitter.pending() == "71023 44"; }));
  // With this tail the open line would become "71023 4444", which carries the code of the query
  // and would pass for its answer.
  stand.sim().Inject(qzsim::Fault::Precede("44\r").For("71023"));
  std::string reply;
  EXPECT_EQ(Send("71023", nullptr, &reply), 1);
  EXPECT_EQ(reply, " 1300");
  EXPECT_EQ(messages.WaitFor(1), Lines{"$72023 77"});
  EXPECT_EQ(flag, 0u) << record.text;
  EXPECT_EQ(Close(), 1);
  std::string log;
  for (const auto& entry : std::filesystem::directory_iterator(stand.root() + "/LOG")) {
    log += SimulatedStand::ReadFile(entry.path());
  }
  // Input thrown away is logged with "D:" ahead of the "W:" of the command that dropped it. The
  // start of the cut line is among it, while its tail comes after the write and opens the next
  // "R:" chunk.
  EXPECT_NE(log.find("D: 71023 4444\r\nD: 71023 44\nW: 71023\r\nR: 44\r"), std::string::npos) << log;
  // Messages are not thrown away with the stale lines, so none may be logged as dropped.
  EXPECT_EQ(log.find("D: $"), std::string::npos) << log;
}

// A stand that floods its line with messages: the traffic log grows to its
// limit, ends with a line saying so, and takes nothing after it.
TEST_F(PortLayerTest, AFloodedTrafficLogStopsAtItsLimitWithALastLineSayingSo) {
  ASSERT_EQ(Open("Timeout=500\nLogDataTraffic=1\n"), 1) << record.text;
  const std::string message = "$71023 400000\r";
  std::string flood;
  // The reserve is an eighth above the limit while the loop stops just past a sixteenth, so the
  // string need not grow while it is filled.
  flood.reserve(plat::kTrafficLogLimit + plat::kTrafficLogLimit / 8);
  while (flood.size() < plat::kTrafficLogLimit + plat::kTrafficLogLimit / 16) flood += message;
  // Taken before the string is moved into the simulator, since its size cannot be relied on
  // afterwards.
  const std::size_t flooded = flood.size();
  stand.sim().EmitRaw(std::move(flood));
  const std::string stop = plat::LogLimitText(plat::kTrafficLogLimit) + "\r\n";
  std::string logPath;
  for (const auto& entry : std::filesystem::directory_iterator(stand.root() + "/LOG")) logPath = entry.path();
  ASSERT_FALSE(logPath.empty());
  // One deadline of 60 seconds serves both waiting loops, so the second has only what the first
  // left over.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!SimulatedStand::FileEndsWith(logPath, stop) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(SimulatedStand::FileEndsWith(logPath, stop)) << std::filesystem::file_size(logPath) << " bytes";
  // The rest of the flood comes after the last line: it is read, not logged.
  while (stand.sim().transcript().FromDevice().size() < flooded && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  // The transcript shows what the device has sent, not what the reader has taken in, so the reader
  // gets a little longer to log something it should not.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(Close(), 1);
  const std::string log = SimulatedStand::ReadFile(logPath);
  // The closing line may lie beyond the limit, so the file can exceed it by the length of that
  // line and no more.
  EXPECT_LE(log.size(), plat::kTrafficLogLimit + stop.size());
  EXPECT_EQ(log.substr(log.size() - stop.size()), stop) << "nothing after the last line";
}

// Taken in by the query's thread when the reader has not read it yet: the
// stale line is dropped, the messages still reach the handler on the
// reader's thread, in the order they came.
TEST_F(PortLayerTest, MessagesOnTheLineWhenACommandGoesOutStillArriveInOrder) {
  ASSERT_EQ(Open(), 1) << record.text;
  qzh2::Qzh2PortRecord& port = *ports.current();
  Messages messages;
  qzh2::PortLayer::SetMessageHandler(&port, &messages, &Messages::Collect);
  ASSERT_EQ(Send("71022", " 1300", nullptr), 1);
  // Whether the reader or the querying thread takes the bytes in first depends on timing, so the
  // exchange is repeated to give both a chance.
  constexpr int kRounds = 20;
  Lines expected;
  for (int round = 0; round < kRounds; ++round) {
    // The round number makes each message distinct, so one lost, doubled or out of order shows up
    // in the final comparison.
    const std::string message = "$72023 " + std::to_string(round);
    expected.push_back(message);
    // The stale line has the code of the query that follows; taken for the answer it would give "
    // 4444" instead of " 1300".
    ASSERT_TRUE(stand.sim().EmitNow("71023 4444\r" + message + "\r")) << round;
    std::string reply;
    EXPECT_EQ(Send("71023", nullptr, &reply), 1) << round;
    EXPECT_EQ(reply, " 1300") << round;
  }
  EXPECT_EQ(messages.WaitFor(kRounds), expected);
  for (const std::thread::id thread : messages.Threads()) EXPECT_NE(thread, std::this_thread::get_id());
  EXPECT_EQ(flag, 0u) << record.text;
  EXPECT_EQ(Close(), 1);
}

TEST_F(PortLayerTest, AnAxisAnsweredBeforeTheOtherWasSentIsStillCollected) {
  ASSERT_EQ(Open(), 1) << record.text;
  qzh2::Qzh2PortRecord& port = *ports.current();
  // In mode 2 a move is sent without waiting for its acknowledge, which is left to WaitForAxes.
  ASSERT_EQ(link.SetAckMode(2), 2);
  ASSERT_EQ(Send("72022", " 1000", nullptr), 1);
  // Makes sure that the first axis has answered before the second command goes out. That send must
  // not drop the queued line as stale, or the wait below would miss it.
  ASSERT_TRUE(WaitReceived(port, [&] { return !port.answers.Empty(); }));
  ASSERT_EQ(Send("73022", " 2000", nullptr), 1);
  EXPECT_EQ(link.WaitForAxes("72022", "73022", qzlink::Caller(5, &flag, &record)), 1);
  EXPECT_EQ(flag, 0u) << record.text;
  EXPECT_EQ(Close(), 1);
}

TEST_F(PortLayerTest, MessagesWithoutAHandlerAreDroppedAndNeverAnswer) {
  ASSERT_EQ(Open(), 1);
  // Apart from the "$" this looks like an answer to the query below; mistaken for one it would
  // give " 5".
  stand.sim().EmitRaw("$71023 5\r");
  std::string reply;
  EXPECT_EQ(Send("71023", nullptr, &reply), 1);
  EXPECT_EQ(reply, " 400000");
  EXPECT_EQ(Close(), 1);
}

TEST_F(PortLayerTest, ASwallowedReplyTimesOutWithTheErrorSet) {
  ASSERT_EQ(Open("Timeout=100\n"), 1);
  // The fault hits one exchange only: the same query is answered again further down.
  stand.sim().Inject(qzsim::Fault::Swallow().For("71023"));
  std::string reply;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Send("71023", nullptr, &reply), -1);
  // The call may not give up before the configured 100 ms have passed; no upper bound is checked.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
  EXPECT_EQ(flag, 1u);
  EXPECT_EQ(record.errClass, 1);
  EXPECT_EQ(record.number, 503);
  EXPECT_STREQ(record.text, "Device QZKEV2 timed out.");
  flag = 0;
  EXPECT_EQ(Send("71023", nullptr, &reply), 1) << "the link stays usable";
  EXPECT_EQ(Close(), 1);
}

TEST_F(PortLayerTest, ErrorLinesOfTheStandAreReported) {
  ASSERT_EQ(Open(), 1);
  EXPECT_EQ(Send("71026", " -5", nullptr), -1);
  EXPECT_EQ(record.number, 509);
  flag = 0;
  // The stand's answer to 70001 goes from 73 straight to 75, with no 74 in it. A command for 74
  // gives 507, whereas a bad parameter gives 509.
  EXPECT_EQ(Send("74001", nullptr, nullptr), -1);
  EXPECT_EQ(record.number, 507);
  EXPECT_EQ(Close(), 1);
}

TEST_F(PortLayerTest, TrafficLogHasOneLinePerWriteAndPerChunkReceived) {
  ASSERT_EQ(Open("Timeout=500\nLogDataTraffic=1\n"), 1) << record.text;
  Messages messages;
  qzh2::PortLayer::SetMessageHandler(ports.current(), &messages, &Messages::Collect);
  stand.sim().Inject(qzsim::Fault::Precede("$72023 77\r").For("71023"));
  std::string reply;
  EXPECT_EQ(Send("71023", nullptr, &reply), 1);
  stand.sim().Inject(qzsim::Fault::Swallow().For("71023"));
  EXPECT_EQ(Send("71023", nullptr, &reply), -1);
  EXPECT_EQ(Close(), 1);
  const std::string logDir = stand.root() + "/LOG";
  std::string log;
  for (const auto& entry : std::filesystem::directory_iterator(logDir)) log += SimulatedStand::ReadFile(entry.path());
  EXPECT_NE(log.find("W: 70001\r\nR: 70001 QZKEV2 70 71 72 73 75 76 77 78 79 80 81 83 84 85 86\r\n"),
            std::string::npos)
      << log;
  // The message and the reply come in one write; a busy machine may still
  // read them as two chunks, each then with its own line.
  const std::string written = "W: 71023\r\nR: $72023 77\r";
  const std::size_t at = log.find(written);
  ASSERT_NE(at, std::string::npos) << log;
  const std::string rest = log.substr(at + written.size());
  // Read as one chunk, the reply follows the message directly. Read as two, the first log line
  // ends and a new "R:" begins. Searching backwards from position 0 makes each test a comparison
  // with the start of the rest.
  EXPECT_TRUE(rest.rfind("71023 400000\r\n", 0) == 0 || rest.rfind("\r\nR: 71023 400000\r\n", 0) == 0) << log;
  // A time-out leaves the error text in the log where a received chunk would otherwise stand.
  EXPECT_NE(log.find("W: 71023\r\nDevice QZKEV2 timed out.\r\n"), std::string::npos) << log;
}

TEST_F(PortLayerTest, ClosingEndsTheReaderWhileItWaits) {
  ASSERT_EQ(Open(), 1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Close(), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
}

TEST_F(PortLayerTest, TwoThreadsOnOneLinkNeverTakeEachOthersAnswers) {
  ASSERT_EQ(Open("Timeout=1000\n"), 1);
  std::atomic<int> wrong{0};
  const auto run = [&](const char* code, const char* expected) {
    // Each thread reports into its own flag and record, so the two do not write to the same memory
    // and an error stays with its caller.
    std::uint32_t ownFlag = 0;
    ErrorRecord ownRecord{};
    for (int i = 0; i < 100; ++i) {
      std::string reply;
      // A failed call and a foreign answer count alike; the focus thread getting the nosepiece's "
      // 1" would be such a case.
      if (link.Send(code, nullptr, &reply, qzlink::Caller(2, &ownFlag, &ownRecord)) != 1 || reply != expected) ++wrong;
    }
  };
  std::thread focus(run, "71023", " 400000");
  std::thread nosepiece(run, "76023", " 1");
  focus.join();
  nosepiece.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(Close(), 1);
}

TEST_F(PortLayerTest, SecondPortOnTheSameComPortIsRefused) {
  ASSERT_EQ(Open(), 1);
  // A second backend over the same port layer, which already holds COM1 for the link. Its refusal
  // must leave the first connection usable, so the close below still succeeds.
  qzh2::Qzh2PortBackend other(ports);
  EXPECT_FALSE(other.Open(stand.root(), dataFile, "COM1", "QZKEV2", qzlink::Caller(2, &flag, &record)));
  EXPECT_EQ(record.number, 501);
  EXPECT_STREQ(record.text, "Cannot open port COM1.");
  EXPECT_EQ(Close(), 1);
}

}  // namespace
