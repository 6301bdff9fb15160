// The board's auto-focus: speed table, start, wait with samples, time-out,
// abort and override; the focus score, the auto-focus window, and the
// focus-score server functions.
#include <cmath>

#include "ZOV/devices/Wendrix/tests/wendrix_test_support.h"

namespace wendrixtest {
namespace {

using AutoFocusTest = WendrixTest;
using Codes = std::vector<std::uint16_t>;

// The speed of a speed-table entry, counts per second.
double EntrySpeed(double a, double b) { return b * 1e9 / (a * 1024); }

// Opens the fake board with a Z speed of 3 and three speed-table entries. By EntrySpeed the second
// entry runs at about 95367 counts per second and the third at about 381470; the first has a = 0
// and so no speed.
class BoardAutoFocusTest : public WendrixTest {
 protected:
  void SetUp() override {
    WendrixTest::SetUp();
    OpenBoard();
    board.speeds[2] = 3;
    board.speedTable = {{0, 500}, {1024, 100}, {512, 200}};
  }
  // A run over range and speed in Z units (counts x kZFactor).
  void Run(double rangeCounts, double speedCounts, std::int32_t wait) {
    // Clears the log first, so the checks after a run see the commands of that run alone.
    board.ClearLog();
    PCXYZ_autofocus(rangeCounts * kZFactor, speedCounts * kZFactor, 6, 1, wait);
  }
  std::int32_t SampleCount() {
    // Both arrays are filled with -1, and the first score still at -1 marks the end of the
    // samples. This works as long as no real score is -1.
    std::vector<double> positions(2000, -1);
    std::vector<double> scores(2000, -1);
    PCXYZ_readautodata(positions.data(), scores.data(), 2000);
    std::int32_t n = 0;
    while (n < 2000 && scores[static_cast<std::size_t>(n)] != -1) ++n;
    return n;
  }
};

TEST_F(BoardAutoFocusTest, SpeedTableChoosesTheFirstEntryFastEnough) {
  struct Case {
    double speed;
    std::uint16_t index;
  };
  // Entry 0 (a = 0) has no speed and is passed over but counted.
  const Case cases[] = {
      {10, 2},
      {EntrySpeed(1024, 100) * 0.999, 2},
      {EntrySpeed(1024, 100) * 1.001, 3},
      {1e9, 3},
  };
  // Entries are numbered from 1 in the start command. Speed 10 and 0.999 of entry two's speed
  // (about 95272) are met by entry 2; 1.001 of it (about 95463) needs entry 3; 1e9 is beyond them
  // all and gets the last. Entries are read one at a time until the choice is made, so the count
  // of 45s equals the number chosen.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    Run(64000, c.speed, 0);
    const Executed start = board.Commands(30).at(0);
    // The range fills words 0 and 1, which puts the entry number in word 2.
    EXPECT_EQ(start.Long(0), 64000);
    EXPECT_EQ(start.Word(2), c.index);
    EXPECT_EQ(start.Word(3), 1);
    EXPECT_EQ(board.Commands(45).size(), c.index);
  }
  EXPECT_EQ(board.Commands(52).size(), 0u) << "look-up table 6 was selected by the first run";
  EXPECT_EQ(board.lookUpTable, 6);
}

TEST_F(BoardAutoFocusTest, WaitReadsTheSamplesOfTheDoneRun) {
  board.autoFocusCount = 3;
  // The mask drops the top word of the second score and leaves the words 2, 3 and 4, which the
  // check below puts together as 2 * 2^32 + 3 * 65536 + 4. Positions 640 counts either side of
  // zero come back as 1 and -1.
  board.samples = {{1, kZero + 640}, {0x0001000200030004ull & 0xFFFFFFFFFFFFull, kZero}, {65536, kZero - 640}};
  Run(64000, 10, 1);
  // Two 45s read the table up to entry 2, 52 selects the look-up table, 30 starts the run and the
  // 47s ask whether it is done.
  EXPECT_EQ(board.Codes(), (Codes{41, 45, 45, 52, 30, 47, 47}));
  EXPECT_EQ(board.Commands(52).at(0).Word(0), 6);
  double positions[4] = {-1, -1, -1, -1};
  double scores[4] = {-1, -1, -1, -1};
  PCXYZ_readautodata(positions, scores, 4);
  EXPECT_EQ(positions[0], 1);
  EXPECT_EQ(positions[1], 0);
  // This -1 is a real position, while the next one is the filler; the score at the same index
  // tells them apart.
  EXPECT_EQ(positions[2], -1);
  EXPECT_EQ(positions[3], -1) << "three samples";
  EXPECT_EQ(scores[0], 1);
  EXPECT_EQ(scores[1], 2.0 * 4294967296.0 + 3.0 * 65536 + 4);
  EXPECT_EQ(scores[2], 65536);
}

TEST_F(BoardAutoFocusTest, SampleCountAbove1000KeepsTheFirst1000) {
  board.autoFocusCount = 1500;
  // Scores count from 1 and positions from zero upwards, so index 999 must hold score 1000 and
  // position 999 counts, and index 1000 must be untouched.
  for (int i = 0; i < 1500; ++i) board.samples.push_back({static_cast<std::uint64_t>(i + 1), kZero + i});
  Run(64000, 10, 1);
  std::vector<double> positions(1500, -1);
  std::vector<double> scores(1500, -1);
  PCXYZ_readautodata(positions.data(), scores.data(), 1500);
  EXPECT_EQ(scores[999], 1000);
  EXPECT_EQ(positions[999], 999 * kZFactor);
  EXPECT_EQ(scores[1000], -1);
  EXPECT_EQ(positions[1499], -1);
}

TEST_F(BoardAutoFocusTest, NoUsableEntryTakesTheTimeOutPathAtOnce) {
  // An empty table and one whose entries all have a = 0 both give no speed to work out a waiting
  // time from. The run is then stopped with 36 before any 47 is sent, and two samples are left to
  // read.
  for (const auto& table : {std::vector<std::pair<std::uint16_t, std::uint16_t>>{},
                            std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0, 1}, {0, 2}, {0, 3}}}) {
    board.speedTable = table;
    Run(64000, 10, 1);
    EXPECT_EQ(board.Commands(47).size(), 0u);
    EXPECT_EQ(board.Commands(36).size(), 1u);
    EXPECT_EQ(SampleCount(), 2);
  }
  // A Z speed of 0 leaves no entry to try, so the start carries entry number 0.
  board.speeds[2] = 0;
  Run(64000, 10, 1);
  EXPECT_EQ(board.Commands(30).at(0).Word(2), 0);
  EXPECT_EQ(board.Commands(36).size(), 1u);
}

TEST_F(BoardAutoFocusTest, RunThatDoesNotFinishTimesOut) {
  board.autoFocusReads = -1;
  board.speedTable = {{1024, 100}};
  board.speeds[2] = 1;
  const double speed = EntrySpeed(1024, 100);
  // At about 95367 counts per second the inner value is 1342.18, cut to 1342, and four times that
  // allows 5368 ms. The stop may come up to 5 ms later.
  const std::int64_t allowed = static_cast<std::int64_t>(64000 * 2000 / speed) * 4;
  Run(64000, 10, 1);
  const std::uint32_t started = board.Commands(30).at(0).tick;
  const std::uint32_t stopped = board.Commands(36).at(0).tick;
  EXPECT_GE(stopped - started, allowed);
  EXPECT_LE(stopped - started, allowed + 5);
  EXPECT_EQ(SampleCount(), 2);
  EXPECT_GT(hook.calls, 0);
}

TEST_F(BoardAutoFocusTest, WaitHookAbortsTheRun) {
  board.autoFocusReads = -1;
  hook.abortFrom = 2;
  Run(64000, 10, 1);
  // Two polls go out before the abort, and the stop command 36 follows at once. The samples left
  // are two, as after a time-out.
  EXPECT_EQ(board.Codes(), (Codes{41, 45, 45, 52, 30, 47, 47, 36}));
  EXPECT_EQ(SampleCount(), 2);
}

TEST_F(BoardAutoFocusTest, MoveWithAutoFocusWaitsForTheRun) {
  board.autoFocusCount = 1;
  board.samples = {{77, kZero}};
  EXPECT_EQ(PCXYZ_movestage_xyz_auto(1, 2, 3, 1), 0);
  // The move's 46 is followed by the axis waits and then by the polls of the auto-focus run. Its
  // three targets take two words each, so Z begins at word 4.
  EXPECT_EQ(board.Codes(), (Codes{46, 4, 4, 4, 47, 47}));
  EXPECT_EQ(board.executed[0].Long(4), ZCounts(3));
  double position = 0;
  double score = 0;
  PCXYZ_readautodata(&position, &score, 1);
  EXPECT_EQ(score, 77);
}

TEST_F(AutoFocusTest, OverrideServesAFakeRun) {
  OpenBoard();
  board.statusLow = 0;
  board.statusHigh = 0;
  EXPECT_EQ(PCXYZ_corvattscore(), 0);
  EXPECT_EQ(PCXYZ_iscamerafitted(), 0);
  // Function 42 returns the flag from before, 0, and switches the override on. Function 7 returns
  // 0 too but must leave the flag alone, which the next two checks confirm.
  EXPECT_EQ(PCXYZ_xtra_function(42, 1), 0);
  EXPECT_EQ(PCXYZ_xtra_function(7, 5), 0);
  board.ClearLog();
  EXPECT_EQ(PCXYZ_corvattscore(), 1);
  EXPECT_EQ(PCXYZ_iscamerafitted(), 1);
  EXPECT_EQ(PCXYZ_autofocus(2.0, 1.0, 3, 0, 1), 0);
  EXPECT_TRUE(board.executed.empty()) << "nothing sent";
  std::int16_t done = 0;
  std::int16_t second = 0;
  std::int16_t count = 0;
  PCXYZ_readautostatus(&done, &second, &count);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(count, 42);
  double positions[42] = {};
  double scores[42] = {};
  PCXYZ_readautodata(positions, scores, 42);
  EXPECT_EQ(scores[0], 0);
  // The fake scores rise by 1000 per sample to 21000 at index 21 and fall by 1000 after it. The 42
  // positions start at -2 and advance by 4 / 42, so the peak lies at position 0.
  EXPECT_EQ(scores[20], 20000);
  EXPECT_EQ(scores[21], 21000);
  EXPECT_EQ(scores[22], 20000);
  EXPECT_EQ(scores[41], 1000);
  EXPECT_EQ(positions[0], -2.0);
  EXPECT_DOUBLE_EQ(positions[21], 0.0);
  EXPECT_DOUBLE_EQ(positions[41], -2.0 + 4.0 * 41 / 42);
  // 0x10000 has its low 16 bits clear, so it switches the override off while the call returns the
  // previous 1.
  EXPECT_EQ(PCXYZ_xtra_function(42, 0x10000), 1);
  EXPECT_EQ(PCXYZ_corvattscore(), 0) << "only the low 16 bits of the value";
}

TEST_F(AutoFocusTest, FocusScoreOfThreeWordsAndTheSecondValue) {
  OpenBoard();
  board.score = [] { return 0x000100020003ull; };
  board.scoreSecond = -5;
  double score = 0;
  double second = 0;
  EXPECT_EQ(PCXYZ_readfocusscore(&score, &second, 0, 0), 0);
  EXPECT_EQ(score, 4294967296.0 + 2 * 65536.0 + 3);
  EXPECT_EQ(second, -5);
  EXPECT_EQ(board.Codes(), (Codes{48, 33})) << "table 0 is selected at load";

  board.ClearLog();
  EXPECT_EQ(GupFocReadScore(&score, 10), 1);
  EXPECT_EQ(VBFocReadScore(&score, 10), 1);
  // Two reads with table 10 send a single 52, because the second finds the table already selected.
  EXPECT_EQ(board.Codes(), (Codes{52, 48, 33, 48, 33}));
  EXPECT_EQ(board.executed[0].Word(0), 10);
}

TEST_F(AutoFocusTest, BusyFocusUnitDelaysTheScoreBy500Ms) {
  OpenBoard();
  // With status 0 the unit does not report ready, so the polling must give up after 500 ms and the
  // score is read all the same. The time runs from the first 48 to the 33, with 5 ms to spare.
  board.focusStatus = 0;
  board.score = [] { return 1234; };
  double score = 0;
  EXPECT_EQ(GupFocReadScore(&score, 0), 1);
  EXPECT_EQ(score, 1234);
  const std::vector<Executed> polls = board.Commands(48);
  const std::uint32_t waited = board.Commands(33).at(0).tick - polls.front().tick;
  EXPECT_GE(waited, 500u);
  EXPECT_LE(waited, 505u);
}

TEST_F(AutoFocusTest, CameraFittedFromTheBoardStatus) {
  OpenBoard();
  struct Case {
    std::uint16_t low;
    std::uint16_t high;
    std::int32_t score;
    std::int32_t fitted;
  };
  // The score needs both 0x20 and 0x40 in the low word; either alone gives 0. A fitted camera
  // needs that and 0x04 in the high word, so rows three and four fail despite their 0x04.
  const Case cases[] = {
      {0x60, 0x04, 1, 1}, {0x60, 0x00, 1, 0}, {0x20, 0x04, 0, 0}, {0x40, 0x04, 0, 0}, {0xFF, 0xFF, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.low * 1000 + c.high);
    board.statusLow = c.low;
    board.statusHigh = c.high;
    EXPECT_EQ(PCXYZ_corvattscore(), c.score);
    EXPECT_EQ(PCXYZ_iscamerafitted(), c.fitted);
    EXPECT_EQ(GupFocIsEnabled(), c.fitted == 1 ? 1 : -1);
  }
}

TEST_F(AutoFocusTest, WindowIsClampedAndStored) {
  std::int16_t v[7] = {};
  PCXYZ_getautofocus(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
  EXPECT_EQ(std::vector<std::int16_t>(v, v + 7), (std::vector<std::int16_t>{1, 2, 380, 2, 500, 0, -1}));
  struct Case {
    std::int32_t x, y, width, height;
    std::int16_t sx, sy, swidth, sheight;
  };
  // X is held to 2..510 and width to 1..511 - x. Y and height are halved first, then held to
  // 2..255 and 1..256 - y. In the last row y 40 becomes 20, width 250 becomes 511 - 300 = 211, and
  // height 600 becomes 300, then 236.
  const Case cases[] = {
      {600, 700, 100, 100, 510, 255, 1, 1},
      {0, 0, 0, 0, 2, 2, 1, 1},
      {100, 200, 300, 100, 100, 100, 300, 50},
      {100, 511, 900, 900, 100, 255, 411, 1},
      {-5, -9, -1, -1, 2, 2, 1, 1},
      {300, 40, 250, 600, 300, 20, 211, 236},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(PCXYZ_setautofocus(9, c.x, c.y, c.width, c.height, 8, 7), 0);
    PCXYZ_getautofocus(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
    // The getter gives width before y, while the setter takes y before width.
    EXPECT_EQ(std::vector<std::int16_t>(v, v + 7),
              (std::vector<std::int16_t>{9, c.sx, c.swidth, c.sy, c.sheight, 8, 7}));
  }
  // The window is kept in the library, so setting and reading it sends nothing to the board, which
  // this test does not open.
  EXPECT_EQ(board.requests, 0);
}

}  // namespace
}  // namespace wendrixtest
