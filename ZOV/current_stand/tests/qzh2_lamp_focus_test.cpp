// The lamp and the focus drive on the simulated stands: exact command
// lines per export and the results they give, the change cache, and the
// inverted counting of the stand type that focuses downwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <filesystem>
#include <string>
#include <thread>

#include "ZOV/current_stand/tests/qzh2_fixture.h"

namespace {

using qzh2test::KitOptions;
using qzh2test::Lines;
using qzh2test::Qzh2Test;

// The upright stand: zero position (upper limit) 600000, focus at 400000.
class Qzh2FocusTest : public Qzh2Test {
 protected:
  explicit Qzh2FocusTest(const KitOptions& options = {}) : Qzh2Test(options) {}
  void SetUp() override {
    Qzh2Test::SetUp();
    // Asserted, because without an open focus drive each later call would fail with a misleading
    // error. The lines of the open are then dropped, so tests compare only their own commands.
    ASSERT_EQ(Open("Focus", 2), 1) << rec.text;
    Sent();
  }
  // The result of the call and one mark per item: 0 is unchanged, 1 changed on the stand, 2 set
  // through the library.
  struct Changes {
    std::int32_t result, position, upper, lower, step;
  };
  Changes Poll() {
    Changes c{};
    // 7 is none of the marks, so an item the library does not write shows up as 7 and cannot pass
    // for unchanged.
    c.position = c.upper = c.lower = c.step = 7;
    c.result = Qzh2ZdrGetChanges(&c.position, &c.upper, &c.lower, &c.step, 2, &flag, &rec);
    return c;
  }
};

TEST_F(Qzh2FocusTest, PositionsByModeAreAbsoluteOrFromTheZeroPosition) {
  // Mode 2 is absolute; modes 1 and 0 count from the zero position, which is asked with 71029
  // first. With the limit at 600000, 200 becomes 600200, -350000 becomes 250000 and -5 becomes
  // 599995. Reading back subtracts the same limit: 600200 - 600000 = 200.
  const struct {
    std::int32_t position, mode, result;
    Lines set;
    std::int32_t read;
    Lines get;
  } cases[] = {
      {1000, 2, 1, {"71022 1000"}, 1000, {"71023"}},
      {200, 1, 1, {"71029", "71022 600200"}, 200, {"71023", "71029"}},
      {-350000, 1, 1, {"71029", "71022 250000"}, -350000, {"71023", "71029"}},
      {-5, 0, 1, {"71029", "71022 599995"}, -5, {"71023", "71029"}},
      // The zero position: the stand moves there itself.
      {0, 1, 1, {"71034", "71029"}, 0, {"71023", "71029"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Qzh2ZdrSetPos(c.position, c.mode, 2, &flag, &rec), c.result) << c.position;
    EXPECT_EQ(Sent(), c.set) << c.position;
    EXPECT_EQ(Qzh2ZdrGetPos(c.mode, 2, &flag, &rec), c.read) << c.position;
    EXPECT_EQ(Sent(), c.get) << c.position;
    // The first poll reports the mark left by the set and clears it. The second compares the stand
    // with the cache and finds nothing, because the set stored its target there. Without that, the
    // program's own move would be reported twice.
    const Changes changes = Poll();
    EXPECT_EQ(changes.position, 2) << "set by the program: " << c.position;
    Sent();
    EXPECT_EQ(Poll().position, 0) << "the cache holds the target: " << c.position;
    Sent();
  }
  ExpectNoError();
}

TEST_F(Qzh2FocusTest, AMoveOutsideTheRangeIsTheStandsErrorAndFails) {
  // The library does not check the range: the line goes out, the stand refuses it, and the refusal
  // comes back as -1 with the stand's own error.
  EXPECT_EQ(Qzh2ZdrSetPos(800001, 2, 2, &flag, &rec), -1);
  EXPECT_EQ(Sent(), Lines{"71022 800001"});
  ExpectError(2, 1, 509, "Command has illegal parameters.");
}

TEST_F(Qzh2FocusTest, OffsetsGoInStandDirectionAndZeroSendsNothing) {
  // A zero offset succeeds before anything else is looked at: even the odd mode 99 is accepted, no
  // line is sent and no mark is set.
  EXPECT_EQ(Qzh2ZdrSetOffs(0, 99, 2, &flag, &rec), 1);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Poll().position, 0) << "no mark for a zero offset";
  Sent();
  EXPECT_EQ(Qzh2ZdrSetOffs(-2500, 0, 2, &flag, &rec), 1);
  EXPECT_EQ(Sent(), Lines{"71024 -2500"});
  EXPECT_EQ(Poll().position, 2);
  Sent();
  EXPECT_EQ(Poll().position, 0) << "the offset was added to the cache";
  // 400000 - 2500 = 397500: the offset goes to the stand with its sign and is not converted by a
  // zero position.
  EXPECT_EQ(Qzh2ZdrGetPos(2, 2, &flag, &rec), 397500);
  ExpectNoError();
}

TEST_F(Qzh2FocusTest, ContinuousMovesAreHeldToTwoToTheTwentyFourth) {
  // 16777216 is 2 to the 24th, and both ends of the range are still allowed. Speed 0 is sent as a
  // move with 0; the stop command 71021 is a separate call.
  const struct {
    std::int32_t speed, result;
    Lines lines;
  } cases[] = {
      {16777216, 16777216, {"71025 16777216"}},
      {-16777216, -16777216, {"71025 -16777216"}},
      {0, 0, {"71025 0"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Qzh2ZdrMove(c.speed, 2, &flag, &rec), c.result);
    EXPECT_EQ(Sent(), c.lines);
  }
  ExpectNoError();
  // One step beyond either end is refused by the library itself: class 3 instead of the stand's
  // class 1, and no line goes out. Clear comes first in each round, so that the error of the round
  // before is not taken for this one.
  for (std::int32_t speed : {16777217, -16777217}) {
    Clear();
    EXPECT_EQ(Qzh2ZdrMove(speed, 2, &flag, &rec), -1);
    ExpectError(2, 3, 17, "Calling function has specified an invalid input parameter.");
    EXPECT_TRUE(Sent().empty());
  }
  Clear();
  EXPECT_EQ(Qzh2ZdrStopMove(2, &flag, &rec), 1);
  EXPECT_EQ(Sent(), Lines{"71021"});
}

TEST_F(Qzh2FocusTest, MovingIsTheFirstFieldOfTheStateWord) {
  EXPECT_EQ(Qzh2ZdrIsMoving(2, &flag, &rec), 0);
  // The last field is 1 as well, but only the first decides. The bare code injected after it has
  // no field at all and gives -1 without an error being recorded.
  stand.sim().Inject(qzsim::Fault::Replace("71004 1 0 0 0 1\r").For("71004"));
  EXPECT_EQ(Qzh2ZdrIsMoving(2, &flag, &rec), 1);
  stand.sim().Inject(qzsim::Fault::Replace("71004\r").For("71004"));
  EXPECT_EQ(Qzh2ZdrIsMoving(2, &flag, &rec), -1) << "an empty state word";
  EXPECT_EQ(Sent(), (Lines{"71004", "71004", "71004"}));
  ExpectNoError();
  EXPECT_EQ(Qzh2ZdrGetModes(0, nullptr, nullptr), 2);
}

TEST_F(Qzh2FocusTest, LimitsRampAndSpeed) {
  EXPECT_EQ(Qzh2ZdrSetLowerThreshold(150000, 2, &flag, &rec), 1);
  EXPECT_EQ(Qzh2ZdrSetUpperThreshold(650000, 2, &flag, &rec), 1);
  EXPECT_EQ(Qzh2ZdrGetLowerThreshold(2, &flag, &rec), 150000);
  EXPECT_EQ(Qzh2ZdrGetUpperThreshold(2, &flag, &rec), 650000);
  EXPECT_EQ(Sent(), (Lines{"71026 150000", "71027 650000", "71028", "71029"}));
  // Ramp and speed setters return the value set, the two limit setters above return 1. All of them
  // give -1 or 0 only on failure, so a caller must know which form it has.
  EXPECT_EQ(Qzh2ZdrSetRamp(9, 2, &flag, &rec), 9);
  EXPECT_EQ(Qzh2ZdrGetRamp(2, &flag, &rec), 9);
  EXPECT_EQ(Qzh2ZdrSetMaxSpeed(50000, 2, &flag, &rec), 50000);
  EXPECT_EQ(Qzh2ZdrGetMaxSpeed(2, &flag, &rec), 50000);
  EXPECT_EQ(Sent(), (Lines{"71030 9", "71031", "71032 50000", "71033"}));
  ExpectNoError();
  EXPECT_EQ(Qzh2ZdrSetMaxSpeed(0, 2, &flag, &rec), -1);
  ExpectError(2, 1, 509, "Command has illegal parameters.");
  Clear();
  EXPECT_EQ(Qzh2ZdrGetError(2, &flag, &rec), 0);
  ExpectError(2, 3, 28, "Function not implemented.");
}

TEST_F(Qzh2FocusTest, TheChangePollFollowsEveryItemOnThisStandType) {
  Changes c = Poll();
  EXPECT_EQ(c.result, 1);
  EXPECT_EQ((std::vector<std::int32_t>{c.position, c.upper, c.lower, c.step}), (std::vector<std::int32_t>{0, 0, 0, 0}));
  // The order of the poll: position, upper limit, lower limit, then the step, which needs three
  // queries through the nosepiece.
  EXPECT_EQ(Sent(), (Lines{"71023", "71029", "71028", "76031", "76023", "76033 1 1 9"}));
  // Changed in the simulator behind the library's back, so the poll finds it by comparing and
  // reports 1. The lower limit is set through the library, reported as 2 from its mark, and its
  // query 71028 is left out.
  stand.sim().SetValue(71, "upper", 610000);
  EXPECT_EQ(Qzh2ZdrSetLowerThreshold(120000, 2, &flag, &rec), 1);
  Sent();
  c = Poll();
  EXPECT_EQ((std::vector<std::int32_t>{c.position, c.upper, c.lower, c.step}), (std::vector<std::int32_t>{0, 1, 2, 0}));
  EXPECT_EQ(Sent(), (Lines{"71023", "71029", "76031", "76023", "76033 1 1 9"})) << "a marked limit is not read";
  // The mark of the lower limit went with the last poll, so 71028 is asked again and can time out.
  // The items after it are then not asked and keep 0, which means only that they were not reached.
  stand.sim().Inject(qzsim::Fault::Swallow().For("71028"));
  c = Poll();
  EXPECT_EQ(c.result, 0);
  EXPECT_EQ(c.step, 0) << "the poll ended at the failing item";
  ExpectError(2, 1, 503, "Device QZKEV2 timed out.");
}

// The focus step is the Step setting of the objective in use; the write
// stores 1 whatever is passed.
TEST_F(Qzh2FocusTest, TheStepIsTheObjectiveSettingOfTheActivePosition) {
  // Of these arguments only the step, 5, leads to a line: "76032 1 1 9 5". The -1 values send
  // nothing.
  EXPECT_EQ(Qzh2TurSetSettings(1, 1, -1, -1, -1, 0, 5, -1, -1, -1, -1, 3, &flag, &rec), 1);
  EXPECT_EQ(Qzh2ZdrGetStepWidth(2, &flag, &rec), 5);
  // Reading the step first asks whether a nosepiece is there (76031), then its position (76023),
  // and only then the setting for that position. With position 1 the last query is "76033 1 1 9".
  EXPECT_EQ(Sent(), (Lines{"76032 1 1 9 5", "76031", "76023", "76033 1 1 9"}));
  EXPECT_EQ(Qzh2ZdrSetStepWidth(40, 2, &flag, &rec), 1);
  EXPECT_EQ(Sent(), (Lines{"76031", "76023", "76032 1 1 9 1"}));
  EXPECT_EQ(Qzh2ZdrGetStepWidth(2, &flag, &rec), 1);
  Sent();
  EXPECT_EQ(Poll().step, 2);
  ExpectNoError();
  stand.sim().SetValue(76, "type", 0);  // no turret inserted
  EXPECT_EQ(Qzh2ZdrGetStepWidth(2, &flag, &rec), -1);
  ExpectError(2, 3, 14, "Turret is not inserted.");
  Clear();
  // The failing write returns 0, while the failing read above returns -1; flag is 1 in both cases
  // of a recorded error.
  EXPECT_EQ(Qzh2ZdrSetStepWidth(1, 2, &flag, &rec), 0);
  EXPECT_EQ(flag, 1u);
}

// The same stand with a traffic log.
class Qzh2LoggedFocusTest : public Qzh2FocusTest {
 protected:
  Qzh2LoggedFocusTest() : Qzh2FocusTest(KitOptions("qzkev2", "kev2.", "Timeout=300\nLogDataTraffic=1\n")) {}
  // Joins the files of the LOG directory in whatever order the system lists them. Searching for a
  // run of several lines therefore works only as long as the run lies in one file.
  std::string Log() {
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(stand.root() + "/LOG")) {
      log += qzh2test::SimulatedStand::ReadFile(entry.path().string());
    }
    return log;
  }
};

TEST_F(Qzh2LoggedFocusTest, AReplyThatCameBeforeTheQueryIsNotThePosition) {
  ASSERT_EQ(Qzh2ZdrSetPos(1300, 2, 2, &flag, &rec), 1);
  stand.sim().EmitRaw("71023 4444\r");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Waits until the reader thread has logged the early line, so the query certainly goes out after
  // it was received. The deadline of 5 seconds keeps a line that never arrives from hanging the
  // test.
  while (Log().find("R: 71023 4444\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(Qzh2ZdrGetPos(2, 2, &flag, &rec), 1300);
  ExpectNoError();
  // The order is the point: the early line is received (R), dropped (D) before the query is
  // written (W), and only the line after that is taken as the answer.
  EXPECT_NE(Log().find("R: 71023 4444\r\nD: 71023 4444\r\nW: 71023\r\nR: 71023 1300\r\n"), std::string::npos)
      << Log();
}

// The stale input is on the host's side of the line when the query goes out
// at once, mostly before the reader thread took it: never the position.
TEST_F(Qzh2LoggedFocusTest, InputOnTheLineWhenTheQueryGoesOutIsNeverItsAnswer) {
  ASSERT_EQ(Qzh2ZdrSetPos(1300, 2, 2, &flag, &rec), 1);
  // A whole line, a whole line with an unfinished one behind it, and a fragment in front of a
  // whole line. The unfinished "71023 55" is the hard one: the true answer must not be joined to
  // it.
  const char* const staleInputs[] = {"71023 4444\r", "71023 4444\r71023 55", "71\r71023 4444\r"};
  // Whether the reader thread or the query comes first differs from round to round, so one round
  // would prove little.
  constexpr int kRounds = 40;
  int dropped = 0;
  for (int round = 0; round < kRounds; ++round) {
    const std::string stale = staleInputs[round % std::size(staleInputs)];
    ASSERT_TRUE(stand.sim().EmitNow(stale)) << round;
    EXPECT_EQ(Qzh2ZdrGetPos(2, 2, &flag, &rec), 1300) << "round " << round << ": " << stale;
    ExpectNoError();
    // Counts the pieces each input must be logged as: one per carriage return, and one more for an
    // unfinished end. The three inputs give 1, 2 and 2, so 40 rounds make 14 + 26 + 26 = 66
    // dropped lines.
    dropped += static_cast<int>(std::count(stale.begin(), stale.end(), '\r')) + (stale.back() == '\r' ? 0 : 1);
  }
  const std::string log = Log();
  std::size_t lines = 0;
  // An exact count shows that no stale piece was passed over silently and none was logged twice.
  for (std::size_t at = log.find("D: "); at != std::string::npos; at = log.find("D: ", at + 1)) ++lines;
  EXPECT_EQ(lines, static_cast<std::size_t>(dropped)) << log;
}

// Stand type 3 counts relative positions downwards from the zero position.
class Qzh2InvertedFocusTest : public Qzh2FocusTest {
 protected:
  Qzh2InvertedFocusTest() : Qzh2FocusTest(KitOptions("qzpgyv", "pgyv.")) {}
};

TEST_F(Qzh2InvertedFocusTest, RelativePositionsCountDownwards) {
  stand.sim().SetValue(71, "upper", 5000);
  // With the zero position at 5000, 200 goes out as 5000 - 200 = 4800, where the upright stand
  // would add. The offset of 100 then moves to 4900, which reads as 5000 - 4900 = 100, so a
  // positive offset makes the relative position smaller.
  EXPECT_EQ(Qzh2ZdrSetPos(200, 1, 2, &flag, &rec), 1);
  EXPECT_EQ(Sent(), (Lines{"71029", "71022 4800"}));
  EXPECT_EQ(Qzh2ZdrGetPos(1, 2, &flag, &rec), 200);
  EXPECT_EQ(Qzh2ZdrGetPos(2, 2, &flag, &rec), 4800);
  EXPECT_EQ(Qzh2ZdrSetOffs(100, 0, 2, &flag, &rec), 1);
  EXPECT_EQ(Qzh2ZdrGetPos(1, 2, &flag, &rec), 100) << "offsets go in stand direction";
  ExpectNoError();
}

TEST_F(Qzh2InvertedFocusTest, TheChangePollAsksNeitherTheZeroPositionNorTheStep) {
  Poll();
  EXPECT_EQ(Sent(), (Lines{"71023", "71028"}));
  // This stand type's poll does not ask the upper limit, so a change of it is reported only from
  // the mark of a set: 2 once, then 0.
  EXPECT_EQ(Qzh2ZdrSetUpperThreshold(700000, 2, &flag, &rec), 1);
  Sent();
  const Changes c = Poll();
  EXPECT_EQ((std::vector<std::int32_t>{c.result, c.position, c.upper, c.lower, c.step}),
            (std::vector<std::int32_t>{1, 0, 2, 0, 0}));
  EXPECT_EQ(Sent(), (Lines{"71023", "71028"}));
  EXPECT_EQ(Poll().upper, 0) << "the mark was cleared";
}

class Qzh2LampTest : public Qzh2Test {
 protected:
  explicit Qzh2LampTest(const KitOptions& options = {}) : Qzh2Test(options) {}
  void SetUp() override {
    Qzh2Test::SetUp();
    ASSERT_EQ(Open("Lamp1", 1), 1) << rec.text;
    Sent();
  }
  std::int32_t Poll() {
    // The helper expects the poll itself to succeed, so it cannot be used where a poll should
    // fail. 7 is none of the marks and would show an output left unwritten.
    std::int32_t changed = 7;
    EXPECT_EQ(Qzh2LmpGetChanges(&changed, 1, &flag, &rec), 1);
    return changed;
  }
};

// A set marks the lamp but leaves the cache: the poll after the mark
// compares with the stand again.
TEST_F(Qzh2LampTest, ASetIsReportedOnceAndThenComparedWithTheStand) {
  EXPECT_EQ(Qzh2LmpSet(120, 1, &flag, &rec), 1);
  EXPECT_EQ(Sent(), Lines{"77020 120"});
  // A marked lamp is answered from the mark without asking the stand, which is why no line has
  // been sent. The two polls after it each send 77021: the first finds 120 against the old cached
  // value and stores it, the second finds no difference.
  EXPECT_EQ(Poll(), 2);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Poll(), 1) << "the cache still held the intensity of the open";
  EXPECT_EQ(Poll(), 0);
  EXPECT_EQ(Sent(), (Lines{"77021", "77021"}));
  EXPECT_EQ(Qzh2LmpGet(1, &flag, &rec), 120);
  ExpectNoError();
  // The stand refuses 999, but the mark is set all the same, so the next poll still reports 2.
  EXPECT_EQ(Qzh2LmpSet(999, 1, &flag, &rec), -1);
  ExpectError(1, 1, 509, "Command has illegal parameters.");
  Clear();
  EXPECT_EQ(Poll(), 2) << "a failed set is marked as well";
  Clear();
  EXPECT_EQ(Qzh2LmpGetError(1, &flag, &rec), 0);
  ExpectError(1, 3, 28, "Function not implemented.");
}

class Qzh2LampWithoutControlTest : public Qzh2LampTest {
 protected:
  Qzh2LampWithoutControlTest() : Qzh2LampTest(KitOptions("qzgyk", "qzgyk.")) {}
};

TEST_F(Qzh2LampWithoutControlTest, TheLampOfTheStandWithoutControlIsFixed) {
  // The intensity is a constant of the library for this stand: 125 is returned without a line. The
  // set to 10 returns 1 but changes nothing, and the first poll gives 1 only because nothing was
  // cached to compare 125 with.
  EXPECT_EQ(Qzh2LmpGet(1, &flag, &rec), 125);
  EXPECT_EQ(Qzh2LmpSet(10, 1, &flag, &rec), 1);
  EXPECT_EQ(Poll(), 1) << "the open of this stand caches nothing";
  EXPECT_EQ(Poll(), 0) << "a set sends nothing and marks nothing";
  EXPECT_TRUE(Sent().empty());
  ExpectNoError();
}

}  // namespace
