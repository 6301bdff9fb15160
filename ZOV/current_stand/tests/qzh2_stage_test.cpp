// The XY stage on the simulated upright stand: both axes started together
// by an absolute move, the order of relative moves, speed and limit ranges,
// and the calibration that maps the caller's coordinates to the stand's.
#include <gtest/gtest.h>

#include <chrono>
#include <utility>

#include "ZOV/current_stand/tests/qzh2_fixture.h"

namespace {

using qzh2test::Lines;
using qzh2test::Qzh2Test;
using namespace std::chrono_literals;

// Takes the X value from the low 32 bits and Y from the high 32. Going through the unsigned type
// keeps sign bits out of the shift, and the casts bring negative values back, so a 64-bit -1 comes
// out as (-1, -1).
std::pair<std::int32_t, std::int32_t> Unpack(std::int64_t pair) {
  const auto bits = static_cast<std::uint64_t>(pair);
  return {static_cast<std::int32_t>(bits & 0xFFFFFFFFu), static_cast<std::int32_t>(bits >> 32)};
}

// Both axes at 500000 in a range of 0 ... 1000000.
class Qzh2StageTest : public Qzh2Test {
 protected:
  void SetUp() override {
    Qzh2Test::SetUp();
    ASSERT_EQ(Open("Stage", 5), 1) << rec.text;
    ASSERT_EQ(Qzh2SetAckMode(1, 5, &flag, &rec), 1);
    // Sent returns the lines since its last call, so this throws away the traffic of opening and
    // each test starts with an empty list.
    Sent();
  }
  void TearDown() override {
    // The calibration is set and reset without naming a device, so it is not tied to the stage
    // opened here. Left in place it could shift the coordinates of the next test.
    Qzh2StgResetCal();
    Qzh2Test::TearDown();
  }
  std::pair<std::int32_t, std::int32_t> Position() { return Unpack(Qzh2StgGetPosition(5, &flag, &rec)); }
  std::array<std::int32_t, 4> Poll() {
    // Element 0 is the return value and the other three are the outputs. They start at 7, a value
    // no test expects, so an output left unwritten is noticed.
    std::array<std::int32_t, 4> c{7, 7, 7, 7};
    c[0] = Qzh2StgGetChanges(&c[1], &c[2], &c[3], 5, &flag, &rec);
    return c;
  }
  // Where in the transcript the host sent a line and the device answered one.
  std::size_t HostAt(const std::string& line) { return At(qzsim::TranscriptEntry::Direction::kFromHost, line); }
  std::size_t DeviceAt(const std::string& line) { return At(qzsim::TranscriptEntry::Direction::kFromDevice, line); }
  // Gives the index of the first entry in the whole transcript that contains the text, not just of
  // those since the last Sent. A text not found gives the number of entries, past every real
  // index, so a missing host line fails a "sent before" check.
  std::size_t At(qzsim::TranscriptEntry::Direction direction, const std::string& line) {
    const std::vector<qzsim::TranscriptEntry> entries = stand.sim().transcript().Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].direction == direction && entries[i].bytes.find(line) != std::string::npos) return i;
    }
    return entries.size();
  }
};

TEST_F(Qzh2StageTest, AnAbsoluteMoveStartsBothAxesAndWaitsForBoth) {
  // X acknowledges late: Y must have gone out before.
  stand.sim().Inject(qzsim::Fault::Delay(150ms).For("72022"));
  EXPECT_EQ(Qzh2StgSetPosition(1000, 2000, 5, &flag, &rec), 1);
  ExpectNoError();
  // The X acknowledge is held back for 150 ms, so Y can only come before it if the move does not
  // wait for X first.
  EXPECT_LT(HostAt("73022 2000"), DeviceAt("72022\r")) << "both axes start together";
  EXPECT_EQ(Sent(), (Lines{"72022 1000", "73022 2000"}));
  EXPECT_EQ(Qzh2GetAckMode(5, &flag, &rec), 1) << "the acknowledge mode is back";
  EXPECT_EQ(Position(), std::make_pair(1000, 2000));
  EXPECT_EQ(Sent(), (Lines{"72023", "73023"}));
  EXPECT_EQ(Poll(), (std::array<std::int32_t, 4>{1, 2, 2, 0}));
  // The poll answered from what the program already holds; nothing went over the line for it.
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Poll(), (std::array<std::int32_t, 4>{1, 1, 1, 0})) << "a move leaves the cached values";
  EXPECT_EQ(Poll(), (std::array<std::int32_t, 4>{1, 0, 0, 0}));
  ExpectNoError();
}

TEST_F(Qzh2StageTest, ARejectedAxisFailsTheMoveAndRestoresTheMode) {
  // The stand refuses a command by answering with its code plus 100: 73022 becomes 73122, which is
  // reported as error 509.
  stand.sim().Inject(qzsim::Fault::Replace("73122\r").For("73022"));
  EXPECT_EQ(Qzh2StgSetPosition(1000, 2000, 5, &flag, &rec), 0);
  ExpectError(5, 1, 509, "Command has illegal parameters.");
  EXPECT_EQ(Qzh2GetAckMode(5, &flag, &rec), 1);
  Clear();
  // X had been accepted here and only Y was refused, yet the move counts as failed as a whole and
  // the mark does not become 2.
  EXPECT_EQ(Poll()[1], 1) << "a failed move is not marked";
  Clear();
  stand.sim().Inject(qzsim::Fault::Swallow().For("72022"));
  EXPECT_EQ(Qzh2StgSetPosition(10, 20, 5, &flag, &rec), 0);
  ExpectError(5, 1, 503, "Device QZKEV2 timed out.");
  EXPECT_EQ(Qzh2GetAckMode(5, &flag, &rec), 1);
  Clear();
  // The stand's range ends at 1000000.
  EXPECT_EQ(Qzh2StgSetPosition(5, 1000001, 5, &flag, &rec), 0);
  ExpectError(5, 1, 509, "Command has illegal parameters.");
}

TEST_F(Qzh2StageTest, WithoutWaitingBothAxesAreSentAndLeftToLaterReads) {
  ASSERT_EQ(Qzh2SetAckMode(2, 5, &flag, &rec), 2);
  EXPECT_EQ(Qzh2StgSetPosition(300, 400, 5, &flag, &rec), 1);
  // The move has to leave the mode it found, 2 here and 1 in the tests above, not a fixed one.
  EXPECT_EQ(Qzh2GetAckMode(5, &flag, &rec), 2);
  // The answers to the two moves may still be waiting when the position is read, so each read has
  // to skip them and go on to the line with its own code.
  EXPECT_EQ(Position(), std::make_pair(300, 400)) << "the acknowledges are passed over";
  EXPECT_EQ(Sent(), (Lines{"72022 300", "73022 400", "72023", "73023"}));
  ExpectNoError();
}

TEST_F(Qzh2StageTest, RelativeMovesSendTheLargerOffsetFirst) {
  // The offsets are compared with their signs: 3 goes before -10 although the Y move is longer.
  // Equal offsets send X first. A zero offset is not sent at all, and (0, 0) sends nothing, sets
  // no mark and still returns 1.
  const struct {
    std::int32_t dx, dy;
    Lines lines;
    std::int32_t mark;
  } moves[] = {
      {-5, 3, {"73024 3", "72024 -5"}, 2},  {4, 4, {"72024 4", "73024 4"}, 2},
      {3, -10, {"72024 3", "73024 -10"}, 2}, {0, 0, {}, 0},
      {7, 0, {"72024 7"}, 2},               {0, -7, {"73024 -7"}, 2},
  };
  for (const auto& m : moves) {
    EXPECT_EQ(Qzh2StgSetPositionXYOffs(m.dx, m.dy, 5, &flag, &rec), 1) << m.dx << "," << m.dy;
    EXPECT_EQ(Sent(), m.lines) << m.dx << "," << m.dy;
    EXPECT_EQ(Qzh2GetAckMode(5, &flag, &rec), 1);
    // The first mark stands for the move and not for X alone, as the case (0, -7) expects 2 here
    // too.
    EXPECT_EQ(Poll()[1], m.mark) << m.dx << "," << m.dy;
    // A move shows as 2, then 1, then 0. This poll uses up the 1, so that the next case, above all
    // (0, 0), starts from nothing pending.
    Poll();
    Sent();
  }
  // The sum of all the moves: X is -5 + 4 + 3 + 7 = 9 and Y is 3 + 4 - 10 - 7 = -10, both from
  // 500000.
  EXPECT_EQ(Position(), std::make_pair(500009, 499990));
  ExpectNoError();
  stand.sim().Inject(qzsim::Fault::Replace("72124\r").For("72024"));
  EXPECT_EQ(Qzh2StgSetPositionXYOffs(-600000, 0, 5, &flag, &rec), 0);
  ExpectError(5, 1, 509, "Command has illegal parameters.");
}

TEST_F(Qzh2StageTest, SpeedsAndLimitsOutsideTheirRangesStopTheSending) {
  // X is checked and sent before Y is looked at, so a bad Y leaves X already sent and a bad X
  // sends nothing. A speed of 0 skips its axis without an error. Speeds are sent up to 16777216
  // and limits up to 9999999; one more is refused before sending.
  const struct {
    std::int32_t (*set)(std::int32_t, std::int32_t, std::int32_t, std::uint32_t*, ErrorRecord*);
    std::int32_t x, y, result;
    Lines lines;
  } cases[] = {
      {Qzh2StgSetSpeed, 0, 100, 1, {"73032 100"}},
      {Qzh2StgSetSpeed, 16777216, 1, 1, {"72032 16777216", "73032 1"}},
      {Qzh2StgSetSpeed, 16777217, 5, 0, {}},
      {Qzh2StgSetSpeed, 5, -1, 0, {"72032 5"}},
      {Qzh2StgSetSpeed, 0, 0, 1, {}},
      {Qzh2StgSetLowerThresholdXY, 5, 10000000, 0, {"72026 5"}},
      {Qzh2StgSetLowerThresholdXY, -2, 0, 0, {}},
      {Qzh2StgSetLowerThresholdXY, 10, 20, 1, {"72026 10", "73026 20"}},
      {Qzh2StgSetUpperThresholdXY, 900000, 950000, 1, {"72027 900000", "73027 950000"}},
      {Qzh2StgSetUpperThresholdXY, 9999999, 10000000, 0, {"72027 9999999"}},
  };
  for (const auto& c : cases) {
    // The refused cases leave an error behind, which must not carry over into the next one.
    Clear();
    EXPECT_EQ(c.set(c.x, c.y, 5, &flag, &rec), c.result) << c.x << "," << c.y;
    EXPECT_EQ(Sent(), c.lines) << c.x << "," << c.y;
  }
  Clear();
  std::int32_t x = 7;
  std::int32_t y = 7;
  EXPECT_EQ(Qzh2StgGetSpeed(&x, &y, 5, &flag, &rec), 1);
  // Each axis keeps the last value that reached it: X has the 5 from the case whose Y was refused,
  // and Y still has the 1 from an earlier case.
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(5, 1));
  EXPECT_EQ(Qzh2StgGetLowerThresholdXY(&x, &y, 5, &flag, &rec), 1);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(10, 20));
  EXPECT_EQ(Qzh2StgGetUpperThresholdXY(&x, &y, 5, &flag, &rec), 1);
  // The 9999999 sent for X by the last case has not replaced the 900000 set before it.
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(900000, 950000));
  EXPECT_EQ(Sent(), (Lines{"72033", "73033", "72028", "73028", "72029", "73029"}));
  ExpectNoError();
}

TEST_F(Qzh2StageTest, RampGoesToBothAxes) {
  // Success returns the ramp itself and not 1; a refusal returns -1.
  EXPECT_EQ(Qzh2StgSetRamp(8, 5, &flag, &rec), 8);
  EXPECT_EQ(Qzh2StgGetRamp(5, &flag, &rec), 8);
  EXPECT_EQ(Sent(), (Lines{"72030 8", "73030 8", "72031", "73031"}));
  ExpectNoError();
  // Only X refuses. Y is still sent its 9, so a failed call does not mean that neither axis was
  // given the new ramp.
  stand.sim().Inject(qzsim::Fault::Replace("72130\r").For("72030"));
  EXPECT_EQ(Qzh2StgSetRamp(9, 5, &flag, &rec), -1);
  EXPECT_EQ(Sent(), (Lines{"72030 9", "73030 9"})) << "both are always sent";
  ExpectError(5, 1, 509, "Command has illegal parameters.");
}

// Caller points (0,0), (1,0), (0,1), (1,1) at stand points (10,20), (12,20),
// (10,23), (12,23).
TEST_F(Qzh2StageTest, TheCalibrationMapsMovesAndReadsBothWays) {
  // These points amount to stand X = 10 + 2x and stand Y = 20 + 3y, so the caller's (1, 1) goes
  // out as 12 and 23.
  const double standX[] = {10, 12, 10, 12};
  const double standY[] = {20, 20, 23, 23};
  const double x[] = {0, 1, 0, 1};
  const double y[] = {0, 0, 1, 1};
  EXPECT_EQ(Qzh2StgSetCal(4, standX, standY, x, y), 1);
  EXPECT_EQ(Qzh2StgSetPosition(1, 1, 5, &flag, &rec), 1);
  EXPECT_EQ(Sent(), (Lines{"72022 12", "73022 23"}));
  // Stand point (11, 21) maps back to (1/2, 1/3), which lies between whole caller units and so
  // shows how the result is rounded.
  stand.sim().SetValue(72, "pos", 11);
  stand.sim().SetValue(73, "pos", 21);
  EXPECT_EQ(Position(), std::make_pair(0, 0)) << "0.5 and 0.333 cut toward zero";
  EXPECT_EQ(Qzh2StgSetPositionXYOffs(1, 0, 5, &flag, &rec), 1);
  // With the calibration applied, an offset of 1 in X would have gone out as 2.
  EXPECT_EQ(Sent(), (Lines{"72023", "73023", "72024 1"})) << "relative moves are stand units";
  // Failed fits leave the calibration in force as it was.
  const double lineX[] = {0, 1, 2};
  const double lineY[] = {0, 1, 2};
  const double cornerX[] = {0, 1, 0};
  const double cornerY[] = {0, 0, 1};
  EXPECT_EQ(Qzh2StgSetCal(3, lineX, lineY, lineX, lineY), -1) << "points on one line";
  // The caller's points form a proper corner, but the stand's lie on one line. Caller to stand can
  // be fitted, stand to caller cannot, and both are needed.
  EXPECT_EQ(Qzh2StgSetCal(3, lineX, lineY, cornerX, cornerY), -1) << "the way back fails";
  EXPECT_EQ(Qzh2StgSetCal(2, standX, standY, x, y), 0) << "too few points";
  EXPECT_EQ(Qzh2StgSetPosition(1, 1, 5, &flag, &rec), 1);
  EXPECT_EQ(Sent(), (Lines{"72022 12", "73022 23"}));
  Qzh2StgResetCal();
  EXPECT_EQ(Qzh2StgSetPosition(1, 1, 5, &flag, &rec), 1);
  EXPECT_EQ(Sent(), (Lines{"72022 1", "73022 1"}));
  // Set again after the reset, so that the initialisation below has a calibration to end.
  EXPECT_EQ(Qzh2StgSetCal(4, standX, standY, x, y), 1);
  EXPECT_EQ(Qzh2StgInit(1, 5, &flag, &rec), 1);
  EXPECT_EQ(Qzh2StgSetPosition(1, 1, 5, &flag, &rec), 1);
  EXPECT_EQ(Sent(), (Lines{"72020", "73020", "72022 1", "73022 1"})) << "initialising ends the calibration";
  ExpectNoError();
  // 1 is accepted above and 2 is not; the refusal comes before anything is sent.
  EXPECT_EQ(Qzh2StgInit(2, 5, &flag, &rec), 0);
  ExpectError(5, 3, 17, "Calling function has specified an invalid input parameter.");
  EXPECT_TRUE(Sent().empty());
}

TEST_F(Qzh2StageTest, FixedAnswersAndFunctionsTheStageHasNot) {
  // Called without a device or error record: these answers are fixed and need no open stage.
  EXPECT_EQ(Qzh2StgSetControlMode(1, 0, nullptr, nullptr), 1);
  EXPECT_EQ(Qzh2StgSetControlMode(2, 0, nullptr, nullptr), -1);
  EXPECT_EQ(Qzh2StgGetControlMode(5, &flag, &rec), 1);
  EXPECT_EQ(Qzh2StgSetSpeedMode(0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(Qzh2StgSetSpeedMode(1, 0, nullptr, nullptr), -1);
  EXPECT_EQ(Qzh2StgGetSpeedMode(5, &flag, &rec), 0);
  EXPECT_EQ(Qzh2StgGetControlUnit(5, &flag, &rec), 1);
  EXPECT_EQ(Qzh2StgGetOrigin(5, &flag, &rec), 1);
  std::int32_t first = 7;
  std::int32_t second = 7;
  EXPECT_EQ(Qzh2StgGetFactor(&first, &second, 0, nullptr, nullptr), 0);
  EXPECT_EQ(std::make_pair(first, second), std::make_pair(400, -1));
  ExpectNoError();
  std::int32_t values[4] = {};
  // All six calls run, in this order, before the first result is checked, and they share one
  // record, so the error check after the loop sees what is left when the last has returned.
  const std::int32_t notImplemented[] = {
      Qzh2StgGetError(5, &flag, &rec),
      Qzh2StgSetDynamics(1, 1, values, 4, 5, &flag, &rec),
      Qzh2StgGetDynamics(1, 1, values, 4, 5, &flag, &rec),
      Qzh2StgSetRange(1, 2, 5, &flag, &rec),
      Qzh2StgGetRange(&first, &second, 5, &flag, &rec),
      Qzh2StgSetFactor(1, 2, 5, &flag, &rec),
  };
  for (std::int32_t result : notImplemented) EXPECT_EQ(result, 0);
  ExpectError(5, 3, 28, "Function not implemented.");
  Clear();
  EXPECT_EQ(Qzh2StgGetSwitchState(1, 5, &flag, &rec), -1);
  ExpectError(5, 3, 28, "Function not implemented.");
  Clear();
  // The failure value has to read as -1 on both axes once the pair is unpacked, not just on the
  // first.
  EXPECT_EQ(Unpack(Qzh2StgGetSwitchPosition(1, 5, &flag, &rec)), std::make_pair(-1, -1));
  ExpectError(5, 3, 28, "Function not implemented.");
  EXPECT_TRUE(Sent().empty());
}

}  // namespace
