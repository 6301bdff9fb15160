// The simulator through a raw pseudo-terminal: framing, probe, baud model,
// scripted faults, "$" messages, the transcript and a clean shutdown.
#include "simulator/simulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "platform/testsupport/qz_testsupport.h"
#include "simulator/tests/sim_host.h"

namespace {

using namespace std::chrono_literals;
using qzsim::Fault;
using qzsim::Simulator;
using qzsim::TranscriptEntry;
using qzsimtest::SimHost;

// Takes either a profile name or a parsed Profile, since both go straight on to Simulator::Start.
// A failed start is recorded with its error text but does not end the test: the null pointer is
// still returned, so a caller that must not go on has to assert on it before dereferencing.
template <typename ProfileOrName>
std::unique_ptr<Simulator> StartOrFail(ProfileOrName profile, qzsim::SimulatorOptions options = {}) {
  std::string error;
  std::unique_ptr<Simulator> simulator = Simulator::Start(std::move(profile), std::move(options), &error);
  EXPECT_TRUE(simulator != nullptr) << error;
  return simulator;
}

// The device's writes, one entry per write.
std::vector<std::string> DeviceWrites(const Simulator& simulator) {
  // Entries of the host's direction are left out and the rest keep their order. The strings are
  // the device's writes, not its lines: a reply split in two gives two strings, and two merged
  // replies give one.
  std::vector<std::string> writes;
  for (const TranscriptEntry& entry : simulator.transcript().Entries()) {
    if (entry.direction == TranscriptEntry::Direction::kFromDevice) writes.push_back(entry.bytes);
  }
  return writes;
}

TEST(SimulatorTest, FramesLinesHoweverTheHostSplitsOrJoinsThem) {
  auto simulator = StartOrFail("qzkev2");
  SimHost host(*simulator, 21);
  // Two blanks and a carriage return are the probe. The device answers it with 70999 and, as the
  // transcript check at the end shows, it is framed as a line like any command.
  host.Send("  \r");
  EXPECT_EQ(host.ReadLines(), "70999\r");
  // One byte per write.
  for (char c : std::string("71023\r")) host.Send(std::string(1, c));
  EXPECT_EQ(host.ReadLines(), "71023 400000\r");
  // Three commands in one write, answered in order.
  host.Send("77020 7\r77021\r76023\r");
  EXPECT_EQ(host.ReadLines(3), "77020\r77021 7\r76023 1\r");
  // A line cut after its code's third digit.
  host.Send("710");
  // Waits until the simulator has taken in the fragment. Without this the pseudo-terminal could
  // hand over "710" and "29\r" in a single read, and the case of a line cut in its middle would go
  // untested.
  ASSERT_TRUE(simulator->WaitHandled("710", 2000ms));
  host.Send("29\r");
  EXPECT_EQ(host.ReadLines(), "71029 600000\r");
  // HostLines gives framed lines without their carriage returns. The five single-byte writes of
  // "71023", the joined write and the cut "71029" leave no trace of how they arrived.
  EXPECT_EQ(simulator->transcript().HostLines(),
            (std::vector<std::string>{"  ", "71023", "77020 7", "77021", "76023", "71029"}));
}

TEST(SimulatorTest, EveryProfileAnswersItsIdentityQueryOnThePort) {
  struct Case {
    const char* profile;
    const char* query;
    const char* expectPrefix;
  };
  const Case kCases[] = {
      {"qzkev2", "70001", "70001 QZKEV2 "},    {"revar2", "70001", "70001 REVAR2 "},
      {"qzpgyv", "70001", "70001 QZPGYV "},    {"qzpe", "70001", "70001 QZPE "},
      {"qzhu2", "70001", "70001 QZHU2 "},      {"qz4000", "70001", "70001 QZ4000 "},
      {"qz5000", "70001", "70001 QZ5000 "},    {"qz6000", "70001", "70001 QZ6000 "},
      {"qzgyk", "20001", "20001 SKERO-Qzgyk"},
  };
  for (const Case& c : kCases) {
    auto simulator = StartOrFail(c.profile);
    ASSERT_TRUE(simulator);
    // Every round uses the same COM number. SimHost overwrites the port's environment variable, so
    // each host opens the slave of the simulator just started. Being declared after the simulator,
    // the host is also destroyed first, and its port closes while the simulator still exists.
    SimHost host(*simulator, 22);
    // Finding the prefix at position 0 is a starts-with test, so whatever the profile appends to
    // its identity is left open.
    EXPECT_EQ(host.Exchange(c.query).rfind(c.expectPrefix, 0), 0u) << c.profile;
  }
}

TEST(SimulatorTest, DeviceKeepsItsRateAndSwitchesAfterAnsweringAtTheOldOne) {
  auto simulator = StartOrFail("qzkev2");
  SimHost host(*simulator, 23, 19200);
  host.Send("  \r");  // at 19200: not understood
  // The rate may only change once the simulator has taken these bytes at 19200. If SetBaud came
  // first, they could be taken while the line already runs at 9600 and be answered as a good
  // probe.
  ASSERT_TRUE(simulator->WaitHandled("  \r", 2000ms));
  host.SetBaud(9600);
  EXPECT_EQ(host.Exchange("  "), "70999\r");  // only this probe was answered
  // The 192 selects 19200 baud. The host still listens at 9600 here, so reading the acknowledge
  // proves that it was sent before the switch. From then on the device runs at 19200 and the line
  // at 9600 until the host follows.
  EXPECT_EQ(host.Exchange("70022 192 0"), "70022\r");
  EXPECT_EQ(simulator->deviceBaud(), 19200u);
  EXPECT_EQ(simulator->lineBaud(), 9600u);
  host.Send("71023\r");  // at 9600 now: lost
  ASSERT_TRUE(simulator->WaitHandled("71023\r", 2000ms));
  host.SetBaud(19200);
  EXPECT_EQ(host.Exchange("70002"), "70002 QZKEV2 V3.2\r");
  // Output made while the line runs at another rate never reaches the host.
  EXPECT_EQ(host.Exchange("77003 0 1"), "77003\r");
  host.SetBaud(9600);
  // The change by hand makes the device send a message, which the 77003 command above asked for.
  // It happens while the line runs at 9600 and the device at 19200.
  ASSERT_TRUE(simulator->SetValue(77, "intensity", 40));
  host.Send("x\r");  // handled after the message went out (to nobody)
  ASSERT_TRUE(simulator->WaitHandled("x\r", 2000ms));
  host.SetBaud(19200);
  // Exchange stops at the first carriage return, so a message that had got through would be read
  // here in place of the reply. The 40 also shows that the change itself took effect, although its
  // message was lost.
  EXPECT_EQ(host.Exchange("77021"), "77021 40\r");
}

TEST(SimulatorTest, ScriptedFaultsChangeTheNextMatchingReply) {
  struct Case {
    const char* what;
    Fault fault;
    const char* expect;        // what the host reads after "71023" and "77021"
    std::size_t deviceWrites;  // writes the device made for them
  };
  // The write counts follow from the fault: two replies normally make 2 writes, a split one makes
  // 3, and a swallowed or merged one leaves 1. Positions count from 0, so HighBit(8) on "71023
  // 400000\r" hits the third data digit, 0x30 becoming 0xb0. Some literals are broken after a hex
  // escape because the escape would otherwise take the digits that follow as part of itself.
  const Case kCases[] = {
      {"busy error instead", Fault::Replace("71223\r").For("71023"), "71223\r77021 0\r", 2},
      {"swallowed", Fault::Swallow().For("71023"), "77021 0\r", 1},
      {"another unit's line first", Fault::Precede("72023 5\r"), "72023 5\r71023 400000\r77021 0\r", 2},
      {"stale acknowledge first", Fault::Precede("71022\r"), "71022\r71023 400000\r77021 0\r", 2},
      {"split after three bytes", Fault::Split(3, 5ms), "71023 400000\r77021 0\r", 3},
      {"merged with the next write", Fault::Merge(), "71023 400000\r77021 0\r", 1},
      {"garbage", Fault::Garbage("\x9f\xe3"),
       "\x9f\xe3"
       "77021 0\r",
       2},
      {"message inside the reply", Fault::Insert(5, "$71023 1\r"), "71023$71023 1\r 400000\r77021 0\r", 2},
      {"only the second command's reply", Fault::Replace("77997\r").For("77021"), "71023 400000\r77997\r", 2},
      {"a digit garbled", Fault::GarbleDigit(), "71023 Z00000\r77021 0\r", 2},
      {"the second reply's digit garbled", Fault::GarbleDigit().For("77021"), "71023 400000\r77021 Z\r", 2},
      {"the last data byte with its high bit", Fault::HighBitLast(), "71023 40000\xb0\r77021 0\r", 2},
      {"only a reply that begins so", Fault::Swallow().ForReply("77021 "), "71023 400000\r", 1},
      {"no reply begins so", Fault::Swallow().ForReply("71023 1"), "71023 400000\r77021 0\r", 2},
      {"one byte's high bit set", Fault::HighBit(8), "71023 40\xb0" "000\r77021 0\r", 2},
      {"the second reply's blank", Fault::HighBit(5).For("77021"), "71023 400000\r77021\xa0" "0\r", 2},
  };
  for (const Case& c : kCases) {
    auto simulator = StartOrFail("qzkev2");
    ASSERT_TRUE(simulator);
    SimHost host(*simulator, 24);
    // A fault without For or ForReply applies to the first reply, here the one to 71023, and is
    // then used up: the reply to 77021 stays as it was in those cases.
    simulator->Inject(c.fault);
    host.Send("71023\r");
    // Both commands are handled before anything is read, because a swallowed or merged first reply
    // would leave a read after the first command waiting. Waiting in between also keeps the two
    // commands from reaching the device as one chunk.
    ASSERT_TRUE(simulator->WaitHandled("71023\r", 2000ms));
    host.Send("77021\r");
    ASSERT_TRUE(simulator->WaitHandled("77021\r", 2000ms));
    const std::string expect = c.expect;
    // Read by length rather than by lines, since faults add, drop or alter the carriage returns.
    // With the second wait done, the device's writes can be counted as well.
    EXPECT_EQ(host.ReadBytes(expect.size()), expect) << c.what;
    EXPECT_EQ(DeviceWrites(*simulator).size(), c.deviceWrites) << c.what;
  }
}

// Random faults: at the rate asked, about half the faulted replies lost and
// half garbled (one byte with the high bit set, the rest as it was), the
// same seed the same faults; none at rate 0 or before the rate is set.
TEST(SimulatorTest, RandomFaultsLoseOrGarbleTheirShareOfTheReplies) {
  constexpr int kReplies = 300;
  // One complete run on a fresh simulator, returning the simulator's own count of faults and all
  // that the host read. With setLater the simulator starts at rate 0 and gets its rate after one
  // clean exchange, which covers SetFaultRate as well as the option.
  const auto run = [](double rate, std::uint32_t seed, bool setLater) {
    qzsim::SimulatorOptions options;
    options.faultRate = setLater ? 0 : rate;
    options.faultSeed = seed;
    auto simulator = qzsim::Simulator::Start("qzkev2", options);
    EXPECT_TRUE(simulator);
    SimHost host(*simulator, 24);
    if (setLater) {
      EXPECT_EQ(host.Exchange("71023"), "71023 400000\r") << "no fault before the rate is set";
      simulator->SetFaultRate(rate);
    }
    std::string answers;
    for (int i = 0; i < kReplies; ++i) {
      host.Send("71023\r");
      EXPECT_TRUE(simulator->WaitHandled("71023\r", 2000ms));
      // A lost reply never comes, so the read gives up after 50 ms instead of the usual two
      // seconds. The bar closes each answer, even an empty one or one without its carriage return,
      // so that the answers can be told apart later.
      answers += host.ReadLines(1, 50ms) + "|";
      // The same command is sent every round. With the earlier ones still in the transcript, the
      // next WaitHandled could be satisfied by an old command.
      simulator->ClearTranscript();
    }
    return std::make_pair(simulator->RandomFaults(), answers);
  };
  const auto [faults, answers] = run(0.1, 7, true);
  // At rate 0.1 about 30 of the 300 replies are faulted, some 15 of each kind. The bounds are
  // wide, more than 5 of each and fewer than 60 together, so they check the share without tying
  // the test to one random sequence.
  EXPECT_GT(faults.lost, 5u);
  EXPECT_GT(faults.garbled, 5u);
  EXPECT_LT(faults.lost + faults.garbled, static_cast<std::size_t>(kReplies) / 5);
  std::size_t clean = 0, garbled = 0;
  // Walks the answers from bar to bar. A lost reply is an empty piece and counts neither as clean
  // nor as garbled. The length limit keeps out pieces in which two replies ran together.
  for (std::size_t at = 0, bar; (bar = answers.find('|', at)) != std::string::npos; at = bar + 1) {
    const std::string answer = answers.substr(at, bar - at);
    if (answer == "71023 400000\r") ++clean;
    const auto high = std::count_if(answer.begin(), answer.end(), [](char c) { return (c & 0x80) != 0; });
    if (high == 1 && answer.size() <= std::string("71023 400000\r").size()) ++garbled;
  }
  // Each lost reply costs one clean answer and each garbled one at most two. With 15 of each, at
  // least 300 - 15 - 30 = 255 must be clean.
  EXPECT_GE(clean, kReplies - faults.lost - 2 * faults.garbled) << "a garbled end of line may take the next reply";
  EXPECT_GE(garbled, faults.garbled / 2);
  const qzsim::RandomFaultCount again = run(0.1, 7, true).first;
  EXPECT_EQ(again.lost, faults.lost) << "the same seed";
  EXPECT_EQ(again.garbled, faults.garbled) << "the same seed";
  const qzsim::RandomFaultCount none = run(0, 7, false).first;
  EXPECT_EQ(none.lost + none.garbled, 0u);
}

TEST(SimulatorTest, OlderStandOnThePortWithStepHandshakeAndFaults) {
  auto simulator = StartOrFail("oska");
  SimHost host(*simulator, 30);
  EXPECT_EQ(host.Exchange("  "), "50999\r");
  EXPECT_EQ(host.Exchange("50026"), "50026OSKA\r");
  EXPECT_EQ(host.Exchange("10001"), "10001QZVUD\r");
  EXPECT_EQ(host.Exchange("50018"), "50018\r");
  // The handshake goes byte by byte without carriage returns: the device echoes each step at once.
  // ReadLines would wait for a line end that never comes, hence ReadBytes(1).
  host.Send("2");
  EXPECT_EQ(host.ReadBytes(1), "2");
  host.Send("6");
  EXPECT_EQ(host.ReadBytes(1), "6");
  simulator->Inject(Fault::Split(2, 5ms).For("50008"));
  simulator->Inject(Fault::Precede("11023\r").For("50009"));
  simulator->Inject(Fault::Replace("60997\r").For("60010"));
  host.Send("50008\r50009\r60010\r");
  // Each fault names its own code, so all three can be set up before the commands go out in one
  // write. Three replies and the inserted "11023\r" make four lines. This profile puts the data
  // right after the code: "500090" is 50009 with the value 0.
  EXPECT_EQ(host.ReadLines(4), "50008-9990\r11023\r500090\r60997\r");
}

TEST(SimulatorTest, StereoLineKeepsErrorRepliesQueuedAndTakesFaults) {
  auto simulator = StartOrFail("boq");
  SimHost host(*simulator, 31);
  host.Send("70 30 99999\r");  // a set: no reply, but its error
  ASSERT_TRUE(simulator->WaitHandled("70 30 99999\r", 2000ms));
  // Faults name the five-digit code even though this line writes unit and command apart: "70 01"
  // is matched as 70001 and "70 32" as 70032. The Replace therefore waits through the next
  // exchange and strikes only the one after it.
  simulator->Inject(Fault::Replace("70 250 4\r").For("70001"));
  simulator->Inject(Fault::Split(4).For("70032"));
  // Two lines are expected because the error of the earlier set, "70 250 2", is still there to be
  // read ahead of the answer. The split of the second reply must not show in what the host reads.
  EXPECT_EQ(host.Exchange("70 32", 2), "70 250 2\r70 32 20000\r");
  EXPECT_EQ(host.Exchange("70 01"), "70 250 4\r");
  EXPECT_EQ(host.Exchange("71040 99"), "71 40 99\r");
}

// A held reply goes out when the next command of its code comes, right
// before that command's own reply; other commands are answered meanwhile.
TEST(SimulatorTest, HeldReplyComesRightBeforeTheNextReplyOfItsCode) {
  struct Case {
    const char* profile;
    const char* query;  // as the host writes it; its code is held
    const char* code;
    const char* other;  // another command, answered while the reply is held
    int unit;           // the quantity changed by hand in between
    const char* key;
    std::int64_t value;
    const char* before;  // the held reply, then the next one
    const char* after;
  };
  const Case kCases[] = {
      {"qzkev2", "71023", "71023", "77021", 71, "pos", 123456, "71023 400000\r", "71023 123456\r"},
      {"kem", "50009", "50009", "50008", 68, "intensity", 100, "500090\r", "5000920\r"},
      {"boq", "70 32", "70032", "70 39", 70, "pos", 12345, "70 32 20000\r", "70 32 12345\r"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.profile);
    auto simulator = StartOrFail(c.profile);
    ASSERT_TRUE(simulator);
    SimHost host(*simulator, 32);
    simulator->Inject(Fault::HoldUntilNextCommand().For(c.code));
    host.Send(std::string(c.query) + "\r");
    ASSERT_TRUE(simulator->WaitHandled(std::string(c.query) + "\r", 2000ms));
    EXPECT_EQ(simulator->HeldReplies(), 1u);
    // Handled and counted as held, yet nothing lies unread on the host's side: the reply was kept
    // back, not merely slow to be read.
    EXPECT_FALSE(simulator->WaitHostUnread(1, 50ms)) << "held back";
    const std::string otherReply = host.Exchange(c.other);
    EXPECT_EQ(otherReply.rfind(std::string(c.other).substr(0, 2), 0), 0u) << otherReply;
    // The value changes while the reply is held, so the two replies differ. For 71023 the held one
    // still says 400000 and the new one 123456, which proves that a held reply keeps the text it
    // had when its command was handled.
    ASSERT_TRUE(simulator->SetValue(c.unit, c.key, c.value));
    EXPECT_EQ(host.Exchange(c.query, 2), std::string(c.before) + c.after);
    EXPECT_EQ(simulator->HeldReplies(), 0u);
    EXPECT_EQ(host.Exchange(c.query), c.after) << "held once";
  }
}

TEST(SimulatorTest, HeldRepliesCountTheirCodesRepliesAndClearWithTheFaults) {
  auto simulator = StartOrFail("qzkev2");
  SimHost host(*simulator, 33);
  // The second reply to 71023 from now, as "--hold-reply 71023,2" gives it.
  const std::optional<Fault> second = qzsim::ParseHeldReply("71023,2");
  ASSERT_TRUE(second);
  // The count starts at the injection: the first 71023 is answered normally and the second is
  // held.
  simulator->Inject(*second);
  EXPECT_EQ(host.Exchange("71023"), "71023 400000\r");
  host.Send("71023\r");
  // Waits for the command twice in a row, since the transcript already holds the first "71023\r"
  // and a wait for a single one could return before the second was handled.
  ASSERT_TRUE(simulator->WaitHandled("71023\r71023\r", 2000ms));
  EXPECT_EQ(simulator->HeldReplies(), 1u);
  simulator->ClearFaults();
  EXPECT_EQ(simulator->HeldReplies(), 0u);
  EXPECT_EQ(host.Exchange("71023"), "71023 400000\r") << "a cleared reply never comes";
  // Refused are a missing code, codes of four or six digits or of letters, and a count that is
  // empty, zero, not a number or seven digits long.
  for (const char* bad : {"", "7102", "710234", "71023,", "71023,0", "71023,x", "abcde", "71023,1234567"}) {
    EXPECT_FALSE(qzsim::ParseHeldReply(bad).has_value()) << bad;
  }

  // A reply without a code (a handshake byte) waits for the next byte.
  auto older = StartOrFail("oska");
  SimHost stand(*older, 34);
  EXPECT_EQ(stand.Exchange("50018"), "50018\r");
  // No For here, as a handshake byte carries no code to match. The held "2" goes out when the "6"
  // is handled, ahead of that byte's own echo, so the host reads "26".
  older->Inject(Fault::HoldUntilNextCommand());
  stand.Send("2");
  EXPECT_FALSE(older->WaitHostUnread(1, 50ms)) << "held back";
  stand.Send("6");
  EXPECT_EQ(stand.ReadBytes(2), "26");
}

// A garbled reply as --garble-reply gives it: its data's first digit, or
// for an acknowledge the last digit of its code, becomes 'Z'; with a
// position, that byte gets its high bit set.
TEST(SimulatorTest, GarbledRepliesAreTheOnesNamed) {
  struct Case {
    const char* bytes;
    const char* garbled;
  };
  // The first digit after the code need not start the data: in "70001 QZKEV2 70 71" it is the 2
  // inside the name. "78028\r" has no data at all, so the 8 ending its code is changed.
  const Case cases[] = {
      {"73033 100000\r", "73033 Z00000\r"}, {"78027 39 2 R030\r", "78027 Z9 2 R030\r"},
      {"76033 1 1 5 20\r", "76033 Z 1 5 20\r"}, {"78028\r", "7802Z\r"},
      {"85024 1 H\r", "85024 Z H\r"},       {"70001 QZKEV2 70 71\r", "70001 QZKEVZ 70 71\r"},
  };
  for (const Case& c : cases) EXPECT_EQ(qzsim::GarbledDigit(c.bytes), c.garbled) << c.bytes;

  auto simulator = StartOrFail("qzkev2");
  SimHost host(*simulator, 35);
  const std::optional<Fault> second = qzsim::ParseGarbledReply("71029,2");
  ASSERT_TRUE(second);
  simulator->Inject(*second);
  EXPECT_EQ(host.Exchange("71029"), "71029 600000\r");
  EXPECT_EQ(host.Exchange("71029"), "71029 Z00000\r");
  EXPECT_EQ(host.Exchange("71029"), "71029 600000\r") << "garbled once";
  // With a position, that byte of the reply gets its high bit set.
  const std::optional<Fault> byte = qzsim::ParseGarbledReply("71029,2@11");
  // The number after the comma picks the reply and the one after the @ the byte, counted from 0.
  // In "71029 600000\r" byte 11 is the last zero, just before the carriage return, and it becomes
  // 0xb0.
  ASSERT_TRUE(byte);
  simulator->Inject(*byte);
  EXPECT_EQ(host.Exchange("71029"), "71029 600000\r");
  EXPECT_EQ(host.Exchange("71029"), "71029 60000\xb0" "\r");
  for (const char* bad : {"", "7102", "71029,0", "71029,x", "71029@", "71029,2@", "71029@x", "71029@12345"})
    EXPECT_FALSE(qzsim::ParseGarbledReply(bad)) << bad;
}

TEST(SimulatorTest, DelayedReplyComesAfterItsDelayAndKeepsItsPlace) {
  auto simulator = StartOrFail("qzkev2");
  SimHost host(*simulator, 25);
  // Only the first reply is delayed, but the second must wait behind it: replies are never
  // reordered by a delay. Only a lower bound is checked on the time, as a busy machine may take
  // longer.
  simulator->Inject(Fault::Delay(60ms));
  const auto start = std::chrono::steady_clock::now();
  host.Send("71023\r77021\r");
  EXPECT_EQ(host.ReadLines(2), "71023 400000\r77021 0\r");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 60ms);
}

TEST(SimulatorTest, RawLinesAndMessagesReachTheHost) {
  auto simulator = StartOrFail("qzkev2");
  SimHost host(*simulator, 26);
  EXPECT_FALSE(simulator->WaitHostUnread(1, 20ms)) << "nothing sent yet";
  simulator->EmitRaw("$99999 junk\r");
  // The raw line is 12 bytes long with its carriage return. WaitHostUnread looks at what the host
  // has not read yet, so it turns false again after ReadLines.
  EXPECT_TRUE(simulator->WaitHostUnread(12, 2000ms));
  EXPECT_EQ(host.ReadLines(), "$99999 junk\r");
  EXPECT_FALSE(simulator->WaitHostUnread(1, 20ms)) << "read by the host";
  EXPECT_EQ(host.Exchange("76003 0 1 0 0 0 0 0 0"), "76003\r");
  ASSERT_TRUE(simulator->SetValue(76, "pos", 3));  // turned by hand
  EXPECT_EQ(host.ReadLines(), "$76033 1 3 1 20\r");
  // OnEvent limits the fault to messages the device sends unasked. The reply to 76023 is thus
  // untouched, and its 4 shows that the value changed although the message was dropped.
  simulator->Inject(Fault::Swallow().OnEvent());
  ASSERT_TRUE(simulator->SetValue(76, "pos", 4));
  EXPECT_EQ(host.Exchange("76023"), "76023 4\r");  // the message was swallowed, the reply was not
  // SetValue refuses both a key the unit does not have and a unit that is not there, and says so
  // by returning false.
  EXPECT_FALSE(simulator->SetValue(76, "nothing", 1));
  EXPECT_FALSE(simulator->SetValue(74, "pos", 1));
}

TEST(SimulatorTest, ManualClockEndsMotionsWhenTheTestSays) {
  qzsim::ManualClock clock;
  qzsim::SimulatorOptions options;
  options.clock = &clock;
  auto simulator = StartOrFail("qzkev2", options);
  SimHost host(*simulator, 27);
  host.Send("71022 4800\r");
  ASSERT_TRUE(simulator->WaitHandled("71022 4800\r", 2000ms));
  // The manual clock stands still, so the motion cannot end here however slowly the test runs. The
  // acknowledge of 71022 is sent only when the motion ends, which is why 71004 is answered first
  // and Advance then releases "71022\r".
  EXPECT_EQ(host.Exchange("71004"), "71004 1 1 0 0 1\r");
  clock.Advance(30ms);
  EXPECT_EQ(host.ReadLines(), "71022\r");
  EXPECT_EQ(host.Exchange("71023"), "71023 4800\r");
  EXPECT_EQ(simulator->transcript().HostLines(), (std::vector<std::string>{"71022 4800", "71004", "71023"}));
}

// The qzkev2 profile at another power-on rate, with the profile's own
// line-time key when asked.
qzsim::Profile Qzkev2At(std::uint32_t baud, bool lineTimeKey) {
  std::ifstream in(qzsim::ProfileDirectory() + "/qzkev2.ini");
  std::ostringstream text;
  text << in.rdbuf();
  std::string ini = text.str();
  const std::size_t at = ini.find("Baud=9600");
  EXPECT_NE(at, std::string::npos);
  // The 9 is the length of "Baud=9600". The line-time key goes right behind the rate so that it
  // lands in the same section of the profile.
  ini.replace(at, 9, "Baud=" + std::to_string(baud) + (lineTimeKey ? "\nLineTime=1" : ""));
  std::string error;
  std::optional<qzsim::Profile> profile = qzsim::ParseProfile(ini, "qzkev2", &error);
  EXPECT_TRUE(profile) << error;
  return profile ? *profile : qzsim::Profile{};
}

TEST(SimulatorTest, LineTimeIsTenBitsPerByteAtTheRate) {
  // 96 bytes of ten bits are 960 bits, a tenth of a second at 9600. Fractions of a microsecond are
  // rounded up, and a rate of 0 gives no time at all instead of a division by zero.
  EXPECT_EQ(qzsim::LineTime(9600, 96), 100ms);
  EXPECT_EQ(qzsim::LineTime(1200, 6), 50ms);
  EXPECT_EQ(qzsim::LineTime(115200, 1), 87us);  // 86.8, rounded up
  EXPECT_EQ(qzsim::LineTime(9600, 0), 0us);
  EXPECT_EQ(qzsim::LineTime(0, 10), 0us);
}

TEST(SimulatorTest, BytesTakeTheLinesTimeEachWayWhenAsked) {
  // At 1200 baud "70002\r" takes 50 ms, its reply "70002 QZKEV2 V3.2\r" 150 ms.
  struct Case {
    const char* how;
    bool option;
    bool profileKey;
  };
  const Case kCases[] = {{"the option", true, false}, {"the profile key", false, true}, {"neither", false, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.how);
    qzsim::SimulatorOptions options;
    options.lineTime = c.option;
    auto simulator = StartOrFail(Qzkev2At(1200, c.profileKey), options);
    ASSERT_TRUE(simulator);
    const bool timed = c.option || c.profileKey;
    EXPECT_EQ(simulator->takesLineTime(), timed);
    SimHost host(*simulator, 30, 1200);
    const auto sent = std::chrono::steady_clock::now();
    // The wait of 35 ms ends before the 50 ms that the command needs on a timed line, so it must
    // fail there and succeed on an untimed one.
    host.Send("70002\r");
    // The command is handled only once its last byte arrived.
    EXPECT_EQ(simulator->WaitHandled("70002\r", 35ms), !timed);
    EXPECT_EQ(host.ReadLines(), "70002 QZKEV2 V3.2\r");
    const auto took = std::chrono::steady_clock::now() - sent;
    if (timed) {
      // 50 ms for the command and 150 ms for the reply, less one millisecond of slack. The untimed
      // bound of 100 ms lies below the reply's time alone, so the two cases cannot be confused.
      EXPECT_GE(took, 199ms);
      // The reply left the device only after the command had arrived.
      const std::vector<TranscriptEntry> entries = simulator->transcript().Entries();
      ASSERT_EQ(entries.size(), 2u);
      EXPECT_GE(entries[1].time - entries[0].time, 149ms);
    } else {
      EXPECT_LT(took, 100ms);
    }
  }
}

TEST(SimulatorTest, TheLinesTimeFollowsTheRateTheLineRunsAt) {
  qzsim::SimulatorOptions options;
  options.lineTime = true;
  auto simulator = StartOrFail(Qzkev2At(1200, false), options);
  ASSERT_TRUE(simulator);
  SimHost host(*simulator, 31, 1200);
  const auto exchange = [&host](const std::string& line) {
    const auto sent = std::chrono::steady_clock::now();
    const std::string reply = host.Exchange(line);
    return std::make_pair(reply, std::chrono::steady_clock::now() - sent);
  };
  const auto slow = exchange("70002");
  EXPECT_EQ(slow.first, "70002 QZKEV2 V3.2\r");
  EXPECT_GE(slow.second, 199ms);
  // Acknowledged at the old rate, then both ends at 19200: 12.5 ms.
  EXPECT_EQ(host.Exchange("70022 192 0"), "70022\r");
  host.SetBaud(19200);
  const auto fast = exchange("70002");
  EXPECT_EQ(fast.first, "70002 QZKEV2 V3.2\r");
  // 24 bytes both ways are 240 bits, or 12.5 ms at 19200 against 200 ms at 1200. The upper bound
  // of 100 ms fails if the device still reckons with the profile's power-on rate.
  EXPECT_GE(fast.second, 12ms);
  EXPECT_LT(fast.second, 100ms);
}

TEST(SimulatorTest, TranscriptFileLogsEveryByteEachWayWithTimes) {
  qztest::TempDir dir;
  qzsim::SimulatorOptions options;
  options.transcriptPath = dir.path() + "/transcript.log";
  {
    // The inner block ends the simulator before its transcript file is opened for reading.
    auto simulator = StartOrFail("qzkev2", options);
    SimHost host(*simulator, 28);
    EXPECT_EQ(host.Exchange("71022 4800"), "71022\r");
    EXPECT_EQ(simulator->transcript().FromHost(), "71022 4800\r");
    EXPECT_EQ(simulator->transcript().FromDevice(), "71022\r");
  }
  std::ifstream in(options.transcriptPath);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_NE(first.find(" host> \"71022 4800\\r\""), std::string::npos) << first;
  EXPECT_NE(second.find(" dev>  \"71022\\r\""), std::string::npos) << second;
  EXPECT_EQ(qzsim::Transcript::Escaped("\x01\"\\\n"), "\\x01\\\"\\\\\\n");
  // Read back: the same bytes each way.
  const std::optional<TranscriptEntry> host = qzsim::Transcript::ParseLine(first);
  // The first line is parsed as getline returned it and the second with its newline put back:
  // ParseLine takes both.
  const std::optional<TranscriptEntry> device = qzsim::Transcript::ParseLine(second + "\n");
  ASSERT_TRUE(host && device);
  EXPECT_EQ(host->direction, TranscriptEntry::Direction::kFromHost);
  EXPECT_EQ(host->bytes, "71022 4800\r");
  EXPECT_EQ(device->direction, TranscriptEntry::Direction::kFromDevice);
  EXPECT_EQ(device->bytes, "71022\r");
  EXPECT_LE(host->time, device->time);
}

TEST(SimulatorTest, TranscriptLinesReadBackAsTheyWereWritten) {
  // All 256 byte values, among them zero, the quote, the backslash and the line ends, which would
  // break the one-line format if they were not escaped.
  std::string every;
  for (int c = 0; c < 256; ++c) every += static_cast<char>(c);
  for (const std::string& bytes : {std::string(), std::string("71023 -5\r"), every}) {
    // The time has odd microseconds, 12.345678 s, so any loss of digits in the written form would
    // show when it is read back.
    const TranscriptEntry entry{TranscriptEntry::Direction::kFromDevice, 12345678us, bytes};
    const std::optional<TranscriptEntry> back = qzsim::Transcript::ParseLine(qzsim::Transcript::FormatLine(entry));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->direction, entry.direction);
    EXPECT_EQ(back->time, entry.time);
    EXPECT_EQ(back->bytes, bytes);
  }
  // Each is wrong in one way, among them missing quotes, an unknown direction, no time, an
  // unclosed string, an unknown escape, a hex escape of one digit and text after the closing
  // quote.
  for (const char* bad : {"", "0.5 host> 71023", "0.5 both> \"x\"", "host> \"x\"", "0.5 host> \"x", "0.5 host> \"\\q\"",
                          "0.5 host> \"\\x4\"", "0.5 host> \"x\" y"}) {
    EXPECT_FALSE(qzsim::Transcript::ParseLine(bad)) << bad;
  }
}

TEST(SimulatorTest, ATranscriptFileIsReadAsItGrows) {
  qztest::TempDir dir;
  const std::string path = dir.path() + "/transcript.log";
  qzsim::TranscriptFileReader reader(path);
  // A reader may be made before the file exists. It then has nothing to give, and the same reader
  // picks the file up once it appears.
  EXPECT_TRUE(reader.Take().empty()) << "no file yet";
  qzsim::Transcript transcript(path, false);
  transcript.Record(TranscriptEntry::Direction::kFromHost, "71023\r");
  transcript.Record(TranscriptEntry::Direction::kFromDevice, "71023 5\r");
  std::vector<TranscriptEntry> taken = reader.Take();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].bytes, "71023\r");
  EXPECT_EQ(taken[1].bytes, "71023 5\r");
  EXPECT_TRUE(reader.Take().empty());
  // A line cut short is taken once it is whole.
  std::ofstream out(path, std::ios::app);
  out << "    1.000000 host> \"7702" << std::flush;
  // The unfinished line is neither returned nor lost. When its end arrives, the next Take gives
  // the whole entry once, and without the entries taken before.
  EXPECT_TRUE(reader.Take().empty());
  out << "1\\r\"\n" << std::flush;
  taken = reader.Take();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].bytes, "77021\r");
}

TEST(SimulatorTest, StopsCleanlyWithWorkPending) {
  qzsim::ManualClock clock;
  qzsim::SimulatorOptions options;
  options.clock = &clock;
  auto simulator = StartOrFail("qzkev2", options);
  SimHost host(*simulator, 29);
  // The delay runs on the manual clock, which stays still, so the reply and the motion are both
  // certain to be pending when Stop is called.
  simulator->Inject(Fault::Delay(10000ms));
  host.Send("71023\r72022 10\r");  // a reply held back for a long time, a motion under way
  ASSERT_TRUE(simulator->WaitHandled("72022 10\r", 2000ms));
  simulator->Stop();
  // A second Stop must do nothing, and so must the destructor that runs after it.
  simulator->Stop();
  simulator.reset();
  // Moves the clock past both deadlines after the simulator is gone. Anything it had left
  // registered with the clock would now be called on a destroyed object. The clock is declared
  // first so that it also lives longer when the test ends early.
  clock.Advance(20000ms);  // the clock outlives the simulator
}

TEST(SimulatorTest, UnknownProfileOrModelIsReported) {
  std::string error;
  EXPECT_EQ(Simulator::Start("no-such-profile", {}, &error), nullptr);
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
  std::optional<qzsim::Profile> profile =
      qzsim::ParseProfile("[Stand]\nUnits=70 71\n[Unit71]\nModel=warpdrive\n", "bad", &error);
  // Parsing accepts a model name it cannot know to be wrong. Only Start looks the model up, so the
  // error that names "warpdrive" has to come from there.
  ASSERT_TRUE(profile) << error;
  EXPECT_EQ(Simulator::Start(std::move(*profile), {}, &error), nullptr);
  EXPECT_NE(error.find("warpdrive"), std::string::npos) << error;
}

}  // namespace
