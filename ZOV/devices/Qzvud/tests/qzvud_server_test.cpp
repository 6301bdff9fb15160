// Qzvud.so on the simulated XY stage controller: open and close, every
// export's exact command lines (or its refusal), the status and change
// words, positions of a stage not initialised, the calibration, the
// acknowledge mode, and the conformance of the server map.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/devices/Qzvud/qzvud.h"
#include "ZOV/server_test_rigs/garbled_replies.h"
#include "ZOV/server_test_rigs/late_reply.h"
#include "ZOV/server_test_rigs/reply_numbers.h"
#include "ZOV/server_test_rigs/unit_server.h"
#include "logical_microscope/conformance/server_conformance.h"
#include "platform/qzdefs.h"

namespace {

using Lines = std::vector<std::string>;
using qzservertest::UnitServer;

constexpr std::int32_t kStage = 5;
// The stage controller on COM1 as "Stage", on Qzvud with the demo kit's map.
const qzservertest::UnitKit kStageKit{"qzvud", "Qzvud.so", "Stage", "UNI QZVUD S KitServer StageGlobal StageX$StageY",
                                      "mic/stage.dat", "qzvud.api"};

// The position exports return both axes in one 64-bit value, X in the low 32 bits and Y in the
// high 32, which is how the late-reply test takes them apart.
std::int64_t Pair(std::int32_t x, std::int32_t y) { return qz::MakeValuePair(x, y); }

// The base class opens the stage once before each test, so the tests send commands straight away
// and a single close is the last one. The export pointers below are initialised from the base's
// unit, which exists by then because bases are constructed before members.
class QzvudTest : public qzservertest::UnitServerTest {
 protected:
  QzvudTest() : UnitServerTest(kStageKit, kStage, "OpenQzvudStage", "CloseQzvudStage") {}

  // The flags start at -1, a value no expected result contains, so a flag the export failed to
  // write would show up in the comparison.
  std::vector<std::int32_t> Changes() {
    std::vector<std::int32_t> flags(3, -1);
    EXPECT_EQ(changes(&flags[0], &flags[1], &flags[2], kStage, &flag, &record), 1) << record.text;
    return flags;
  }
  // Point i: the caller's (x[i], y[i]) lies at the controller's (X[i], Y[i]).
  std::int32_t Calibrate(std::vector<double> controllerX, std::vector<double> controllerY, std::vector<double> x,
                         std::vector<double> y) {
    // The count comes from x alone, so the four vectors must have the same length or the export
    // would read past the shorter ones.
    return setCal(static_cast<std::int32_t>(x.size()), controllerX.data(), controllerY.data(), x.data(), y.data(),
                  kStage, &flag, &record);
  }

  decltype(&OpenQzvudStage) open = SERVER_EXPORT(unit, OpenQzvudStage);
  decltype(&CloseQzvudStage) close = SERVER_EXPORT(unit, CloseQzvudStage);
  decltype(&GetQzvudChanges) changes = SERVER_EXPORT(unit, GetQzvudChanges);
  decltype(&QzvudSetCal) setCal = SERVER_EXPORT(unit, QzvudSetCal);
  decltype(&SetQzvudStagePosition) setPosition = SERVER_EXPORT(unit, SetQzvudStagePosition);
  decltype(&GetQzvudStagePosition) getPosition = SERVER_EXPORT(unit, GetQzvudStagePosition);
};

// Uses a bare UnitServer instead of the fixture, because the fixture's own open would already have
// been the first one.
TEST(QzvudOpenTest, TheFirstOpenIdentifiesTheControllerAndReadsItsStatus) {
  UnitServer unit(kStageKit);
  ASSERT_TRUE(unit.running());
  auto open = SERVER_EXPORT(unit, OpenQzvudStage);
  auto close = SERVER_EXPORT(unit, CloseQzvudStage);
  auto openCount = SERVER_EXPORT(unit, QzvudGetOpenCount);
  std::uint32_t flag = 0;
  ErrorRecord record{};
  ASSERT_EQ(open("Stage", kStage, &flag, &record), 1) << record.text;
  // 100351 is command 10035 with argument 1, the acknowledge setting, and 10018 is the status
  // read. Arguments follow the command number without a space, which is how the expected lines in
  // these tests have to be split.
  EXPECT_EQ(unit.HostLines(), (Lines{"  ", "10001", "100351", "10018"}));
  EXPECT_EQ(open("Stage", kStage, &flag, &record), 1);
  EXPECT_EQ(unit.HostLines().size(), 4u) << "a later open sends nothing";
  // The count is asked with null error pointers, so this export has to work without them.
  EXPECT_EQ(openCount(kStage, nullptr, nullptr), 2);
  EXPECT_EQ(close(kStage, &flag, &record), 1);
  EXPECT_EQ(close(kStage, &flag, &record), 0);
  EXPECT_EQ(unit.HostLines().size(), 4u) << "nothing at the last close";
  EXPECT_EQ(flag, 0u);

  // A status that cannot be read fails the open and ends its use of the
  // link: the next open starts afresh.
  unit.sim().ClearTranscript();
  // An answer whose third digit is 9 in place of the command's 0 is a refusal: 10918 answers 10018
  // and is reported as kErrUnknownCommand. Only the status read fails here, after the link itself
  // was opened, so the open has to give that use back, which the count of 0 shows.
  unit.sim().Inject(qzsim::Fault::Replace("10918\r").For("10018"));
  EXPECT_EQ(open("Stage", kStage, &flag, &record), 0);
  EXPECT_EQ(record.number, qz::kErrUnknownCommand);
  EXPECT_EQ(openCount(kStage, nullptr, nullptr), 0);
  flag = 0;
  EXPECT_EQ(open("Stage", kStage, &flag, &record), 1) << record.text;
  // The transcript holds both attempts, four lines for the failed open and the same four for the
  // good one. A link left open by the failure would have shortened the second half.
  EXPECT_EQ(unit.HostLines(), (Lines{"  ", "10001", "100351", "10018", "  ", "10001", "100351", "10018"}));
  close(kStage, &flag, &record);
}

// Positions, speeds, ramp and ranges: a number with junk behind its digits
// or beyond 32 bits is erroneous data, and the read fails.
// A reply that comes after its read timed out never answers the next
// read of either axis.
TEST_F(QzvudTest, ALateReplyNeverAnswersTheNextRead) {
  // Both lambdas read the whole position and keep one half. getPosition asks 10016 for X and then
  // 10017 for Y, so each axis can have its own reply delayed while the other answers normally.
  const auto x = [this] { return static_cast<std::int32_t>(getPosition(kStage, &flag, &record)); };
  const auto y = [this] { return static_cast<std::int32_t>(getPosition(kStage, &flag, &record) >> 32); };
  qzservertest::ExpectLateRepliesNeverAnswer(
      unit.sim(), {{"10016", x, 10, "x", 1234, 0, 1234}, {"10017", y, 10, "y", 4321, 0, 4321}}, flag, record);
}

TEST_F(QzvudTest, ANumberWithJunkOrBeyondThirtyTwoBitsIsErroneousData) {
  auto getSpeed = SERVER_EXPORT(unit, QzvudGetSpeed);
  auto getRamp = SERVER_EXPORT(unit, QzvudGetRamp);
  auto getRange = SERVER_EXPORT(unit, QzvudGetRange);
  std::int32_t x = 0;
  std::int32_t y = 0;
  // A position fails as a whole: a bad Y answer to 10017 gives -1 in both halves even though X was
  // read. The exports that store through pointers report failure as 0, and the ramp, whose result
  // is the value itself, as -1.
  const std::int64_t failedPair = qz::MakeValuePair(-1, -1);
  qzservertest::ExpectNoNumberIsErroneousData(unit.sim(),
                                              {{"10016", [&] { return getPosition(kStage, &flag, &record); }, failedPair},
                                               {"10017", [&] { return getPosition(kStage, &flag, &record); }, failedPair},
                                               {"10039", [&] { return getSpeed(&x, &y, kStage, &flag, &record); }, 0},
                                               {"10033", [&] { return getRamp(kStage, &flag, &record); }, -1},
                                               {"10047", [&] { return getRange(&x, &y, kStage, &flag, &record); }, 0}},
                                              "", qzservertest::kNoWholeNumbers, flag, record);
}

// The rows run in order on one controller and build on each other, so moving or inserting one
// changes later results. After the move to 100, -50 the offsets add 0, 5, 0 and 2 to X and 0, 0,
// -3 and 3 to Y, which gives the 107, -50 read next. The mode, ramp, range and factor reads
// likewise return what the rows before them set.
TEST_F(QzvudTest, EveryCommandSendsItsLinesOrIsRefused) {
  auto offsets = SERVER_EXPORT(unit, SetQzvudStagePositionXYOffs);
  auto error = SERVER_EXPORT(unit, GetQzvudError);
  auto setSpeed = SERVER_EXPORT(unit, QzvudSetSpeed);
  auto getSpeed = SERVER_EXPORT(unit, QzvudGetSpeed);
  auto stop = SERVER_EXPORT(unit, QzvudBreak);
  auto setLower = SERVER_EXPORT(unit, QzvudSetLowerThresholdXY);
  auto setUpper = SERVER_EXPORT(unit, QzvudSetUpperThresholdXY);
  auto getLower = SERVER_EXPORT(unit, QzvudGetLowerThresholdXY);
  auto getUpper = SERVER_EXPORT(unit, QzvudGetUpperThresholdXY);
  auto setControl = SERVER_EXPORT(unit, QzvudSetControlMode);
  auto getControl = SERVER_EXPORT(unit, QzvudGetControlMode);
  auto setSpeedMode = SERVER_EXPORT(unit, QzvudSetSpeedMode);
  auto getSpeedMode = SERVER_EXPORT(unit, QzvudGetSpeedMode);
  auto setAck = SERVER_EXPORT(unit, QzvudSetAckMode);
  auto getAck = SERVER_EXPORT(unit, QzvudGetAckMode);
  auto setTimeout = SERVER_EXPORT(unit, QzvudSetTimeout);
  auto getTimeout = SERVER_EXPORT(unit, QzvudGetTimeout);
  auto controlUnit = SERVER_EXPORT(unit, QzvudGetControlUnit);
  auto init = SERVER_EXPORT(unit, QzvudInit);
  auto setDynamics = SERVER_EXPORT(unit, QzvudSetDynamics);
  auto getDynamics = SERVER_EXPORT(unit, QzvudGetDynamics);
  auto setRamp = SERVER_EXPORT(unit, QzvudSetRamp);
  auto getRamp = SERVER_EXPORT(unit, QzvudGetRamp);
  auto switchState = SERVER_EXPORT(unit, QzvudGetSwitchState);
  auto switchPosition = SERVER_EXPORT(unit, QzvudGetSwitchPosition);
  auto setRange = SERVER_EXPORT(unit, QzvudSetRange);
  auto getRange = SERVER_EXPORT(unit, QzvudGetRange);
  auto setFactor = SERVER_EXPORT(unit, QzvudSetFactor);
  auto getFactor = SERVER_EXPORT(unit, QzvudGetFactor);
  auto version = SERVER_EXPORT(unit, QzvudGetVersion);
  auto origin = SERVER_EXPORT(unit, QzvudGetOrigin);
  auto resetFootswitch = SERVER_EXPORT(unit, QzvudResetFootswitch);
  auto resetCal = SERVER_EXPORT(unit, QzvudResetCal);
  std::uint32_t* f = &flag;
  ErrorRecord* r = &record;
  std::int32_t x = 0, y = 0;
  // Values go out as three digits each, without separators. Entries 0 to 3 make 000, 005, 042 and
  // 999, and the other 60 entries are the zeros string, so the command carries all 64 values.
  std::array<std::int32_t, 64> table{};
  table[1] = 5;
  table[2] = 42;
  table[3] = 999;
  std::array<std::int32_t, 64> read{};
  std::array<std::int32_t, 64> bad = table;
  // One above 999, the largest value three digits can hold. It sits in the last entry, so a check
  // that stopped early would miss it, and the row expects that nothing was sent.
  bad[63] = 1000;
  std::string zeros;
  for (int i = 0; i < 60; ++i) zeros += "000";
  Lines dynamicsQueries;
  // Reading goes one value at a time: 64 queries from "10031 1 0 0" to "10031 1 0 63", where
  // writing takes a single line.
  for (int i = 0; i < 64; ++i) dynamicsQueries.push_back("10031 1 0 " + std::to_string(i));
  char text[16];
  double point[] = {1.0, 2.0};
  // One call with its result and the complete list of lines it sends. Results are widened to 64
  // bits so that position pairs and plain 32-bit results share one table.
  struct Case {
    const char* what;
    std::function<std::int64_t()> call;
    std::int64_t result;
    Lines lines;
    // Error 0 does not mean the call was accepted. Speeds, thresholds, control mode, speed mode
    // and acknowledge mode refuse a bad value only through their result, with no error set,
    // whereas init, dynamics, range and factors also set kErrBadParameter.
    std::int32_t error;  // 0: none; a refusal sends nothing
  };
  // Some arguments choose the command or leave an axis out. Offsets use 10005 for both axes, 10006
  // when only X is non-zero, and 10007 when X is 0, even for 0, 0. A speed of 0 and a threshold of
  // -2 leave that axis alone, so speeds 0, 100 send just 10009100. The limits are tried on both
  // sides: speed 5 passes and 4 fails, 30000 passes and 30001 fails. Acknowledge modes 1 and 2
  // send the same line and differ only in whether the server waits.
  const Case cases[] = {
      {"move to 100, -50", [&] { return setPosition(100, -50, kStage, f, r); }, 1, {"10002100 -50"}, 0},
      {"position", [&] { return getPosition(kStage, f, r); }, Pair(100, -50), {"10016", "10017"}, 0},
      {"offsets 0, 0", [&] { return offsets(0, 0, kStage, f, r); }, 1, {"100070"}, 0},
      {"offsets 5, 0", [&] { return offsets(5, 0, kStage, f, r); }, 1, {"100065"}, 0},
      {"offsets 0, -3", [&] { return offsets(0, -3, kStage, f, r); }, 1, {"10007-3"}, 0},
      {"offsets 2, 3", [&] { return offsets(2, 3, kStage, f, r); }, 1, {"100052 3"}, 0},
      {"after the offsets", [&] { return getPosition(kStage, f, r); }, Pair(107, -50), {"10016", "10017"}, 0},
      {"end switches", [&] { return error(kStage, f, r); }, 0, {"10018"}, 0},
      {"speeds 0, 0", [&] { return setSpeed(0, 0, kStage, f, r); }, 1, {}, 0},
      {"speeds 4, 0", [&] { return setSpeed(4, 0, kStage, f, r); }, 0, {}, 0},
      {"speeds 5, 30001", [&] { return setSpeed(5, 30001, kStage, f, r); }, 0, {}, 0},
      {"speeds 5, 30000", [&] { return setSpeed(5, 30000, kStage, f, r); }, 1, {"100085", "1000930000"}, 0},
      {"speed Y 100", [&] { return setSpeed(0, 100, kStage, f, r); }, 1, {"10009100"}, 0},
      {"speeds read", [&] { return getSpeed(&x, &y, kStage, f, r); }, 1, {"10039", "10040"}, 0},
      {"stop", [&] { return stop(kStage, f, r); }, 1, {"10010"}, 0},
      {"lower -2, -2", [&] { return setLower(-2, -2, kStage, f, r); }, -2, {}, 0},
      {"lower 5, -2", [&] { return setLower(5, -2, kStage, f, r); }, -2, {"100125"}, 0},
      {"lower -1, 2000000", [&] { return setLower(-1, 2000000, kStage, f, r); }, 1, {"10012-1", "100142000000"}, 0},
      {"lower -3, 0", [&] { return setLower(-3, 0, kStage, f, r); }, 0, {}, 0},
      {"lower 0, 2000001", [&] { return setLower(0, 2000001, kStage, f, r); }, 0, {}, 0},
      {"upper -2, 200", [&] { return setUpper(-2, 200, kStage, f, r); }, 1, {"10015200"}, 0},
      {"upper 100, 200", [&] { return setUpper(100, 200, kStage, f, r); }, 1, {"10013100", "10015200"}, 0},
      {"lower read", [&] { return getLower(&x, &y, kStage, f, r); }, 1, {"10020", "10022"}, 0},
      {"upper read", [&] { return getUpper(&x, &y, kStage, f, r); }, 1, {"10021", "10023"}, 0},
      {"control mode 1", [&] { return setControl(1, kStage, f, r); }, 1, {"100371"}, 0},
      {"control mode 2", [&] { return setControl(2, kStage, f, r); }, -1, {}, 0},
      {"control mode read", [&] { return getControl(kStage, f, r); }, 1, {"10041"}, 0},
      {"speed mode 1", [&] { return setSpeedMode(1, kStage, f, r); }, 1, {"100341"}, 0},
      {"speed mode -1", [&] { return setSpeedMode(-1, kStage, f, r); }, -1, {}, 0},
      {"speed mode read", [&] { return getSpeedMode(kStage, f, r); }, 1, {"10018"}, 0},
      {"speed mode 0", [&] { return setSpeedMode(0, kStage, f, r); }, 0, {"100340"}, 0},
      {"acknowledge 3", [&] { return setAck(3, kStage, f, r); }, -1, {}, 0},
      {"acknowledge 2", [&] { return setAck(2, kStage, f, r); }, 2, {"100351"}, 0},
      {"acknowledge read", [&] { return getAck(kStage, f, r); }, 2, {}, 0},
      {"acknowledge 0", [&] { return setAck(0, kStage, f, r); }, 0, {"100350"}, 0},
      {"acknowledge 1", [&] { return setAck(1, kStage, f, r); }, 1, {"100351"}, 0},
      {"time-out", [&] { return setTimeout(280, kStage, f, r); }, 280, {}, 0},
      {"time-out read", [&] { return getTimeout(kStage, f, r); }, 280, {}, 0},
      {"control unit", [&] { return controlUnit(kStage, f, r); }, 1, {"10042"}, 0},
      {"init 0", [&] { return init(0, kStage, f, r); }, 0, {}, qz::kErrBadParameter},
      {"init 4", [&] { return init(4, kStage, f, r); }, 0, {}, qz::kErrBadParameter},
      {"init 1", [&] { return init(1, kStage, f, r); }, 1, {"10011"}, 0},
      {"init 2", [&] { return init(2, kStage, f, r); }, 1, {"10038"}, 0},
      {"init 3", [&] { return init(3, kStage, f, r); }, 1, {"10011", "10038"}, 0},
      {"dynamics", [&] { return setDynamics(1, 0, table.data(), 64, kStage, f, r); }, 1,
       {"100301 0 000005042999" + zeros}, 0},
      {"dynamics of 63", [&] { return setDynamics(1, 0, table.data(), 63, kStage, f, r); }, 0, {},
       qz::kErrBadParameter},
      {"dynamics value 1000", [&] { return setDynamics(1, 0, bad.data(), 64, kStage, f, r); }, 0, {},
       qz::kErrBadParameter},
      {"dynamics without values", [&] { return setDynamics(1, 0, nullptr, 64, kStage, f, r); }, 0, {},
       qz::kErrBadParameter},
      {"dynamics read", [&] { return getDynamics(1, 0, read.data(), 64, kStage, f, r); }, 1, dynamicsQueries, 0},
      {"dynamics read of 63", [&] { return getDynamics(1, 0, read.data(), 63, kStage, f, r); }, 0, {},
       qz::kErrBadParameter},
      {"ramp", [&] { return setRamp(20, kStage, f, r); }, 20, {"1003220"}, 0},
      {"ramp read", [&] { return getRamp(kStage, f, r); }, 20, {"10033"}, 0},
      {"switch 1", [&] { return switchState(1, kStage, f, r); }, 0, {"10019"}, 0},
      {"switch 3", [&] { return switchState(3, kStage, f, r); }, -1, {}, qz::kErrBadParameter},
      {"switch 2 position", [&] { return switchPosition(2, kStage, f, r); }, Pair(0, 0), {"100252", "100262"}, 0},
      {"switch 0 position", [&] { return switchPosition(0, kStage, f, r); }, Pair(-1, -1), {}, qz::kErrBadParameter},
      {"range 0, 9999999", [&] { return setRange(0, 9999999, kStage, f, r); }, 1, {"100450", "100469999999"}, 0},
      {"range -1, 0", [&] { return setRange(-1, 0, kStage, f, r); }, 0, {}, qz::kErrBadParameter},
      {"range 0, 10000000", [&] { return setRange(0, 10000000, kStage, f, r); }, 0, {}, qz::kErrBadParameter},
      {"range read", [&] { return getRange(&x, &y, kStage, f, r); }, 1, {"10047", "10048"}, 0},
      {"factors 2, 4", [&] { return setFactor(2, 4, kStage, f, r); }, 1, {"100492 4"}, 0},
      {"factors 3, 1", [&] { return setFactor(3, 1, kStage, f, r); }, 0, {}, qz::kErrBadParameter},
      {"factors 1, 3", [&] { return setFactor(1, 3, kStage, f, r); }, 0, {}, qz::kErrBadParameter},
      {"factors read", [&] { return getFactor(&x, &y, kStage, f, r); }, 1, {"10050"}, 0},
      {"version", [&] { return version(text, sizeof text, kStage, f, r); }, 1, {"10043"}, 0},
      {"version in 5 bytes", [&] { return version(text, 5, kStage, f, r); }, 1, {"10043"}, 0},
      {"version in 4 bytes", [&] { return version(text, 4, kStage, f, r); }, 0, {"10043"}, qz::kErrBufferTooSmall},
      {"origin", [&] { return origin(kStage, f, r); }, 0, {"10044"}, 0},
      {"footswitch reset", [&] { return resetFootswitch(1, kStage, f, r); }, 0, {}, qz::kErrNotImplemented},
      {"calibration of two points", [&] { return setCal(2, point, point, point, point, kStage, f, r); }, 0, {}, 0},
      {"calibration reset", [&] { return resetCal(kStage, f, r); }, 0, {}, 0},
  };
  for (const Case& c : cases) {
    // Empties the transcript, so that HostLines below holds this row's lines alone.
    Clear();
    EXPECT_EQ(c.call(), c.result) << c.what;
    // In acknowledge modes 0 and 2 a command returns once written.
    if (!c.lines.empty()) unit.sim().WaitHandled(c.lines.back() + "\r", std::chrono::seconds(5));
    EXPECT_EQ(unit.HostLines(), c.lines) << c.what;
    // A row with an error expects it in the configuration class. The other rows must leave the
    // flag at 0, which includes the refusals told by their result only.
    if (c.error != 0) {
      ExpectError(qz::kClassConfig, c.error, c.what);
    } else {
      EXPECT_EQ(flag, 0u) << c.what << ": " << record.text;
    }
  }
  // The array was filled by the row of 64 queries. The refused read of 63 values comes after it
  // and must not have touched it.
  EXPECT_EQ(read, table) << "the dynamics sent come back";
  // Several rows store into x and y. The factors read is the last of them, so 2 and 4 are its
  // values.
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 4);
  // "V1.4" needs five bytes with its terminator, so the five-byte row passes and the four-byte row
  // fails. That row runs last and decides what is left in the text.
  EXPECT_STREQ(text, "") << "a version too long for its buffer leaves an empty text";
}

// Answers with one byte changed on the line: each read gives what the
// clean answer gives, or fails with error 1/523 naming the answer.
TEST_F(QzvudTest, AGarbledAnswerGivesTheCleanValueOrErroneousData) {
  // Turns results of different widths into text, so that one comparison serves 32-bit values,
  // position pairs and the version.
  const auto n = [](auto value) { return std::to_string(value); };
  // Each entry gives the command, the data of its clean answer without the echoed number, and the
  // read to try. The reads repeat on one open link, so an answer spoiled in one round must not
  // disturb the next.
  const std::vector<qzservertest::GarbledRead> reads{
      {"10016", "-1234", [&] { return n(getPosition(kStage, &flag, &record)); }},
      {"10018", "00000", [&] { return n(SERVER_EXPORT(unit, GetQzvudError)(kStage, &flag, &record)); }},
      {"10018", "00001", [&] { return n(SERVER_EXPORT(unit, QzvudGetSpeedMode)(kStage, &flag, &record)); }},
      {"10019", "0001", [&] { return n(SERVER_EXPORT(unit, QzvudGetSwitchState)(2, kStage, &flag, &record)); }},
      {"10033", "10", [&] { return n(SERVER_EXPORT(unit, QzvudGetRamp)(kStage, &flag, &record)); }},
      {"10050", "2 4",
       [&] {
         std::int32_t x = -1;
         std::int32_t y = -1;
         return n(SERVER_EXPORT(unit, QzvudGetFactor)(&x, &y, kStage, &flag, &record)) + ":" + n(x) + n(y);
       }},
      {"10043", "V1.4",
       [&] {
         // Starts as "-", so a read that fails without writing the buffer differs from one that
         // empties it. The clean result reads "1:V1.4".
         char text[16] = "-";
         return n(SERVER_EXPORT(unit, QzvudGetVersion)(text, sizeof text, kStage, &flag, &record)) + ":" + text;
       },
       "V1.4"},
  };
  // The helper's count has to exceed 40 as well, so the test cannot pass on a handful of garbled
  // answers.
  EXPECT_GT(qzservertest::ExpectGarbledRepliesGiveNoValue(unit.sim(), reads, flag, record), 40u);
}

TEST_F(QzvudTest, AnswersTheControllerGivesInItsOwnForms) {
  auto error = SERVER_EXPORT(unit, GetQzvudError);
  auto switchState = SERVER_EXPORT(unit, QzvudGetSwitchState);
  auto switchPosition = SERVER_EXPORT(unit, QzvudGetSwitchPosition);
  auto getFactor = SERVER_EXPORT(unit, QzvudGetFactor);
  auto getRange = SERVER_EXPORT(unit, QzvudGetRange);

  // End switches by priority; a status that cannot be read gives 1, and
  // one not read whole (shorter, longer, a character of no flag) is
  // erroneous data.
  const std::pair<const char*, std::int32_t> statuses[] = {
      {"01100", 813}, {"11110", 812}, {"00101", 814}, {"00010", 815}, {"00000", 0},
  };
  // The first four characters stand for errors 812 to 815 in that order, and the leftmost one set
  // wins: "01100" has 813 and 814 set and gives 813. The fifth is the speed mode and no error, so
  // "00101" gives 814.
  for (const auto& [status, expected] : statuses) {
    Clear();
    unit.sim().Inject(qzsim::Fault::Replace(std::string("10018") + status + "\r").For("10018"));
    EXPECT_EQ(error(kStage, &flag, &record), expected) << status;
    if (expected != 0) {
      ExpectError(qz::kClassStand, expected, status);
    } else {
      EXPECT_EQ(flag, 0u) << status;
    }
  }
  // These have four or six characters, none at all, or a character that is neither 0 nor 1.
  // "0100x" would give 813 by its second character, but the word is refused as a whole. The result
  // 1 cannot be mistaken for an end switch, whose results begin at 812.
  for (const char* status : {"0110 ", "1111", "0010", "", "000000", "0100x"}) {
    Clear();
    unit.sim().Inject(qzsim::Fault::Replace(std::string("10018") + status + "\r").For("10018"));
    EXPECT_EQ(error(kStage, &flag, &record), 1) << status;
    ExpectError(qz::kClassPort, qz::kErrBadData, status);
  }
  Clear();
  unit.sim().Inject(qzsim::Fault::Replace("10918\r").For("10018"));
  // The same result 1 as for an unreadable word. Only the error number tells a refused command
  // from bad data.
  EXPECT_EQ(error(kStage, &flag, &record), 1);
  ExpectError(qz::kClassPort, qz::kErrUnknownCommand, "no status");

  // A stage not yet initialised: error 2/816 and nothing read.
  ASSERT_TRUE(unit.sim().SetValue(10, "initialised", 0));
  Clear();
  EXPECT_EQ(getPosition(kStage, &flag, &record), Pair(-1, -1));
  ExpectError(qz::kClassStand, qz::kErrStageNotInitialized, "position");
  // The answer for X already shows that the stage is not initialised, so 10017 is never sent.
  EXPECT_EQ(unit.HostLines(), Lines{"10016"});
  Clear();
  EXPECT_EQ(switchPosition(1, kStage, &flag, &record), Pair(-1, -1));
  ExpectError(qz::kClassStand, qz::kErrStageNotInitialized, "switch position");
  ASSERT_TRUE(unit.sim().SetValue(10, "initialised", 1));
  Clear();
  // X answers normally here and only Y comes back as "?". The whole pair is still -1, so a caller
  // never gets one good axis beside one bad one.
  unit.sim().Inject(qzsim::Fault::Replace("10017?\r").For("10017"));
  EXPECT_EQ(getPosition(kStage, &flag, &record), Pair(-1, -1)) << "Y not initialised";
  ExpectError(qz::kClassStand, qz::kErrStageNotInitialized, "Y");

  // Switches of the change word.
  ASSERT_TRUE(unit.sim().SetValue(10, "switch2", 1));
  Clear();
  EXPECT_EQ(switchState(2, kStage, &flag, &record), 1);
  EXPECT_EQ(switchState(1, kStage, &flag, &record), 0);
  // The echo 10019 followed by only two characters, where the full change word has four. The
  // switch asked for is not in it, and the result is -1 instead of 0, which would mean not
  // pressed.
  unit.sim().Inject(qzsim::Fault::Replace("1001900\r").For("10019"));
  EXPECT_EQ(switchState(2, kStage, &flag, &record), -1) << "a word without the switches";
  ExpectError(qz::kClassPort, qz::kErrBadData, "a word without the switches");

  // Factors the answer does not have; ranges read both before storing.
  std::int32_t x = 9;
  std::int32_t y = 9;
  Clear();
  // The echo 10050 with a single factor, "2". The error text quotes the data without the echo, and
  // x keeps its 9, since getFactor writes nothing on this failure.
  unit.sim().Inject(qzsim::Fault::Replace("100502\r").For("10050"));
  EXPECT_EQ(getFactor(&x, &y, kStage, &flag, &record), 0);
  ExpectError(qz::kClassPort, qz::kErrBadData, "factors");
  EXPECT_STREQ(record.text, "Erroneous data received: 2");
  EXPECT_EQ(x, 9);
  Clear();
  // Refuses the second of the two range queries after 10047 was answered. Unlike getFactor,
  // getRange sets both outputs to -1 when it fails, so the 9s disappear.
  unit.sim().Inject(qzsim::Fault::Replace("10948\r").For("10048"));
  EXPECT_EQ(getRange(&x, &y, kStage, &flag, &record), 0);
  EXPECT_EQ(x, -1) << "X was read, but not stored";
  EXPECT_EQ(y, -1);
}

TEST_F(QzvudTest, ChangesOfTheAxesAndOfTheSpeedMode) {
  auto getSpeedMode = SERVER_EXPORT(unit, QzvudGetSpeedMode);
  auto setSpeedMode = SERVER_EXPORT(unit, QzvudSetSpeedMode);
  EXPECT_EQ(Changes(), (std::vector<std::int32_t>{0, 0, 0}));
  // With no axis marked in the change word no position is asked for. The status is still read,
  // because the speed mode is found there and not in the change word.
  EXPECT_EQ(unit.HostLines(), (Lines{"10019", "10018"}));

  ASSERT_EQ(setPosition(300, 400, kStage, &flag, &record), 1);
  Clear();
  EXPECT_EQ(Changes(), (std::vector<std::int32_t>{2, 2, 0})) << "moved by command";
  // A position is queried only for an axis the change word marks: both here, and X alone after the
  // move by hand below. A flag of 2 means moved by command and 1 moved by hand.
  EXPECT_EQ(unit.HostLines(), (Lines{"10019", "10016", "10017", "10018"}));
  ASSERT_TRUE(unit.sim().SetValue(10, "x", 20));
  Clear();
  EXPECT_EQ(Changes(), (std::vector<std::int32_t>{1, 0, 0})) << "moved by hand";
  EXPECT_EQ(unit.HostLines(), (Lines{"10019", "10016", "10018"}));
  // A word not read whole changes nothing: 1/523.
  for (const char* word : {"x", "3000", "0002", "00000"}) {
    Clear();
    unit.sim().Inject(qzsim::Fault::Replace(std::string("10019") + word + "\r").For("10019"));
    // Set to -1 so that the 0 expected in the first flag proves the export clears it even when the
    // word is refused.
    std::int32_t flags[3] = {-1, -1, -1};
    EXPECT_EQ(changes(&flags[0], &flags[1], &flags[2], kStage, &flag, &record), 0) << word;
    EXPECT_EQ(flags[0], 0) << word;
    ExpectError(qz::kClassPort, qz::kErrBadData, word);
  }
  Clear();

  // The speed mode is reported when it differs from the one remembered.
  EXPECT_EQ(setSpeedMode(1, kStage, &flag, &record), 1);
  // The third flag says that the mode differs from the remembered one, not which mode it is.
  // Setting the mode does not update the memory, but the poll does, so the second poll reports 0.
  // Going back to mode 0 is reported as 1 again.
  EXPECT_EQ(Changes(), (std::vector<std::int32_t>{0, 0, 1}));
  EXPECT_EQ(Changes(), (std::vector<std::int32_t>{0, 0, 0}));
  EXPECT_EQ(setSpeedMode(0, kStage, &flag, &record), 0);
  EXPECT_EQ(Changes(), (std::vector<std::int32_t>{0, 0, 1}));
  // The query returns the controller's mode, 0, but leaves 1 in the memory. The next poll compares
  // 0 with that 1 and reports a change although the mode has not moved.
  EXPECT_EQ(getSpeedMode(kStage, &flag, &record), 0);
  EXPECT_EQ(Changes(), (std::vector<std::int32_t>{0, 0, 1})) << "the query remembers the mode as 1";
  EXPECT_EQ(flag, 0u);

  // A failed exchange ends the poll at once.
  Clear();
  // The change word is read normally and the status after it is refused. The call returns 0, and
  // the speed flag is 0 rather than the -1 it started with.
  unit.sim().Inject(qzsim::Fault::Replace("10918\r").For("10018"));
  std::int32_t flags[3] = {-1, -1, -1};
  EXPECT_EQ(changes(&flags[0], &flags[1], &flags[2], kStage, &flag, &record), 0);
  EXPECT_EQ(flags[2], 0);
}

// The speed mode remembered belongs to this use of the controller: after
// the last close the next open starts from 0, as the library at load.
TEST_F(QzvudTest, TheLastCloseForgetsTheSpeedModeRemembered) {
  // Puts 1 in the memory while the controller stays in mode 0. If the close did not forget it, the
  // poll after reopening would report 0, 0, 1, as in the test above.
  EXPECT_EQ(SERVER_EXPORT(unit, QzvudGetSpeedMode)(kStage, &flag, &record), 0) << "remembered as 1";
  close(kStage, &flag, &record);
  ASSERT_EQ(open("Stage", kStage, &flag, &record), 1) << record.text;
  EXPECT_EQ(Changes(), (std::vector<std::int32_t>{0, 0, 0}));
}

TEST_F(QzvudTest, TheCalibrationMapsPositionsBothWays) {
  auto offsets = SERVER_EXPORT(unit, SetQzvudStagePositionXYOffs);
  auto resetCal = SERVER_EXPORT(unit, QzvudResetCal);
  auto init = SERVER_EXPORT(unit, QzvudInit);
  auto switchPosition = SERVER_EXPORT(unit, QzvudGetSwitchPosition);
  // Caller points (0,0), (1,0), (0,1) and (1,1) lie at controller points (10,20), (12,20), (10,23)
  // and (12,23), so X = 10 + 2x and Y = 20 + 3y. The unequal scales and origins would reveal
  // swapped axes. Caller (1,1) becomes 12, 23.
  const auto square = [&] { return Calibrate({10, 12, 10, 12}, {20, 20, 23, 23}, {0, 1, 0, 1}, {0, 0, 1, 1}); };
  ASSERT_EQ(square(), 1);
  EXPECT_EQ(setPosition(1, 1, kStage, &flag, &record), 1);
  EXPECT_EQ(unit.HostLines(), Lines{"1000212 23"});
  ASSERT_TRUE(unit.sim().SetValue(10, "x", 11));
  ASSERT_TRUE(unit.sim().SetValue(10, "y", 21));
  EXPECT_EQ(getPosition(kStage, &flag, &record), Pair(0, 0)) << "0.5 and 0.333 cut toward zero";
  // Controller (7,14) maps back to (7 - 10) / 2 = -1.5 and (14 - 20) / 3 = -2. Rounding down would
  // give -2 for X, so the expected -1 fixes the cut toward zero for negative values too.
  ASSERT_TRUE(unit.sim().SetValue(10, "x", 7));
  ASSERT_TRUE(unit.sim().SetValue(10, "y", 14));
  EXPECT_EQ(getPosition(kStage, &flag, &record), Pair(-1, -2)) << "-1.5 and -2 cut toward zero";
  Clear();
  // Sent as 1 1. Scaled by the calibration, the same offsets would have gone out as 2 3.
  EXPECT_EQ(offsets(1, 1, kStage, &flag, &record), 1);
  EXPECT_EQ(unit.HostLines(), Lines{"100051 1"}) << "offsets are the controller's";

  // Points on one line: -1, and the calibration in force stays.
  EXPECT_EQ(Calibrate({0, 1, 2}, {0, 1, 2}, {0, 1, 0}, {0, 0, 1}), -1);
  Clear();
  EXPECT_EQ(setPosition(1, 1, kStage, &flag, &record), 1);
  EXPECT_EQ(unit.HostLines(), Lines{"1000212 23"});

  // 3.9 and -3.9 go as 3 and -3; switch positions come back mapped.
  ASSERT_EQ(Calibrate({0, 3.9, 0}, {0, 0, -3.9}, {0, 1, 0}, {0, 0, 1}), 1);
  Clear();
  EXPECT_EQ(setPosition(1, 1, kStage, &flag, &record), 1);
  EXPECT_EQ(unit.HostLines(), Lines{"100023 -3"});
  EXPECT_EQ(switchPosition(1, kStage, &flag, &record), Pair(0, 0));

  // Reset, Init and the first open of a private port take it out of force.
  const std::pair<const char*, std::function<void()>> ends[] = {
      {"reset", [&] { resetCal(kStage, &flag, &record); }},
      {"init", [&] { init(1, kStage, &flag, &record); }},
      {"reopened", [&] {
         // The fixture holds the only open, so this close ends the link's use and the open after
         // it counts as the first one again.
         close(kStage, &flag, &record);
         open("Stage", kStage, &flag, &record);
       }},
  };
  for (const auto& [what, end] : ends) {
    // Put in force anew for each case, since the case before has just removed it. Without it the
    // later cases would pass with nothing to reset.
    ASSERT_EQ(square(), 1) << what;
    end();
    Clear();
    EXPECT_EQ(setPosition(1, 1, kStage, &flag, &record), 1) << what;
    // With no calibration the caller's 1, 1 goes out unchanged, instead of the square's 12 23.
    EXPECT_EQ(unit.HostLines(), Lines{"100021 1"}) << what;
  }
}

TEST_F(QzvudTest, AFailedAcknowledgeSettingRestoresTheLinksMode) {
  auto setAck = SERVER_EXPORT(unit, QzvudSetAckMode);
  auto getAck = SERVER_EXPORT(unit, QzvudGetAckMode);
  unit.sim().Inject(qzsim::Fault::Replace("10935\r").For("10035"));
  EXPECT_EQ(setAck(1, kStage, &flag, &record), -1);
  EXPECT_EQ(getAck(kStage, &flag, &record), 1);
  // The first refusal asked for mode 1 while mode 1 was in force, so it could not show a restore.
  // Starting from mode 2 makes the old and the requested mode differ.
  ASSERT_EQ(setAck(2, kStage, &flag, &record), 2);
  // Mode 2 does not wait for the acknowledge: it has to be in before the
  // next command, or that command would take it for its own.
  ASSERT_TRUE(unit.sim().WaitHostUnread(std::string("10035\r").size(), std::chrono::seconds(5)));
  flag = 0;
  unit.sim().Inject(qzsim::Fault::Replace("10935\r").For("10035"));
  EXPECT_EQ(setAck(1, kStage, &flag, &record), -1) << "mode 1 waits and sees the refusal";
  ExpectError(qz::kClassPort, qz::kErrUnknownCommand, "refused");
  // Had the requested mode been kept after the refusal, this would read 1.
  EXPECT_EQ(getAck(kStage, &flag, &record), 2) << "the previous mode again";
}

// Checks the built library against the shipped map kit/mic/qzvud.api, with the stage as the one
// contract it has to serve, so a renamed export must be changed in the map too.
TEST(QzvudConformance, ServesTheStage) {
  using qz::conformance::Serves;
  qz::conformance::ExpectConformingServer(std::string(QZ_SOURCE_DIR) + "/kit/mic/qzvud.api",
                                          std::string(QZ_BIN_DIR) + "/Qzvud.so", {Serves(qz::server::kStage)});
}

}  // namespace
