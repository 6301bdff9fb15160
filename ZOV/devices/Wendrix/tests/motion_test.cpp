// Moves with their wait modes, end switches, positions, the wait hook and
// the reference runs against the fake board.
#include "ZOV/devices/Wendrix/tests/wendrix_test_support.h"

namespace wendrixtest {
namespace {

using MotionTest = WendrixTest;
using Codes = std::vector<std::uint16_t>;

// X and Y take 12.8 counts per unit and Z takes 640, so 100 becomes 1280 and 3.125 becomes 2000.
// Command 16 moves X and Y, 19 moves Z and 2 moves all three.
TEST_F(MotionTest, MovesSendTheirTargetsInCounts) {
  OpenBoard();
  EXPECT_EQ(PCXYZ_movestage(100, -50, 0), 0);
  EXPECT_EQ(PCXYZ_movestagez(3.125, 0), 0);
  EXPECT_EQ(PCXYZ_movestage_xyz(1, 2, -1, 0), 0);
  ASSERT_EQ(board.Codes(), (Codes{16, 19, 2}));
  EXPECT_EQ(board.executed[0].Long(0), kZero + 1280);
  EXPECT_EQ(board.executed[0].Long(2), kZero - 640);
  EXPECT_EQ(board.executed[1].Long(0), kZero + 2000);
  EXPECT_EQ(board.executed[2].Long(0), kZero + 12);  // 12.8 cut toward zero
  EXPECT_EQ(board.executed[2].Long(2), kZero + 25);
  EXPECT_EQ(board.executed[2].Long(4), kZero - 640);
}

TEST_F(MotionTest, RelativeMovesAddToTheCurrentCounts) {
  OpenBoard();
  // Wait mode 1 lets the move finish, so the counters already show the destination: 10 units are
  // 128 counts.
  PCXYZ_movestage_rel(10, -10, 1);
  EXPECT_EQ(board.axes[0].Counts(), kZero + 128);
  EXPECT_EQ(board.axes[1].Counts(), kZero - 128);
  board.ClearLog();
  PCXYZ_stepfocus(-0.5, 1);
  // Command 5 fetches the current counts first, since the board takes absolute targets; the two
  // status reads are those a default move needs.
  ASSERT_EQ(board.Codes(), (Codes{5, 19, 4, 4}));
  EXPECT_EQ(board.executed[1].Long(0), kZero - 320);
  board.ClearLog();
  // A step of 0 moves X and Y to where they are.
  PCXYZ_stepfocus(0, 0);
  ASSERT_EQ(board.Codes(), (Codes{5, 16}));
  EXPECT_EQ(board.executed[1].Long(0), kZero + 128);
  EXPECT_EQ(board.executed[1].Long(2), kZero - 128);
}

TEST_F(MotionTest, WaitModes) {
  struct Case {
    std::int32_t wait;
    Codes codes;
    std::uint32_t minDelay;
    std::uint32_t maxDelay;
  };
  // All modes from 1 up poll until the move ends. Modes 2 and 3 then add about 55 and 110 ms, and
  // the upper bounds leave two ticks for clock readings.
  const Case cases[] = {
      {0, {16}, 0, 2},
      {1, {16, 4, 4}, 0, 2},
      {2, {16, 4, 4}, 55, 57},
      {3, {16, 4, 4}, 110, 112},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wait);
    OpenBoard();
    EXPECT_EQ(PCXYZ_movestage(1, 1, c.wait), 0);
    EXPECT_EQ(board.Codes(), c.codes);
    // In the fake an axis stops moving through status reads, so without a wait it is still under
    // way.
    EXPECT_EQ(board.axes[0].moving, c.wait == 0);
    // Measured from the last command: the move itself in mode 0, otherwise the status read that
    // saw the axes stopped.
    const std::uint32_t after = board.Now() - board.executed.back().tick;
    EXPECT_GE(after, c.minDelay);
    EXPECT_LE(after, c.maxDelay);
    PCXYZ_killxyz();
  }
  EXPECT_EQ(hook.calls, 3) << "one hook call between two status reads of each wait";
}

TEST_F(MotionTest, EndSwitchesGive64AndTheAxisStatus) {
  OpenBoard();
  // X beyond its travel stops at the upper end switch.
  EXPECT_EQ(PCXYZ_movestage(1e6, 0, 1), 64);
  double x = 0;
  double y = 0;
  EXPECT_EQ(PCXYZ_statusstage(&x, &y), 64);
  // The upper switch bit 0x04 of the board's status word becomes 0x20 here; the lower one, 0x01,
  // becomes the 0x40 seen on Z below.
  EXPECT_EQ(x, 0x20);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(PCXYZ_readstage(&x, &y), 64) << "the XY limit flag of the last status read";
  // User position 0 is the middle of the travel, so the upper end lies half the travel away.
  EXPECT_EQ(x, (board.axes[0].travel / 2) * kXyFactor);
  double z = 0;
  EXPECT_EQ(PCXYZ_statusfocus(&z), 0);
  // Z below its travel: the Z result decides a three-axis move.
  EXPECT_EQ(PCXYZ_movestage_xyz(0, 0, -1e6, 1), 64);
  EXPECT_EQ(PCXYZ_statusfocus(&z), 64);
  EXPECT_EQ(z, 0x40);
  // The three-axis move sent X and Y back inside their travel, which cleared the XY flag.
  EXPECT_EQ(PCXYZ_statusstage(&x, &y), 0);
  // The result covers the stopped axes: X is clear of its switches, while Z still stands at its
  // lower one.
  EXPECT_EQ(PCXYZ_stop_xyz(1, 0, 0), 0);
  EXPECT_EQ(PCXYZ_stop_xyz(0, 0, 1), 64);
}

TEST(AxisStatus, LibraryStatusFromTheStatusWord) {
  struct Case {
    std::uint16_t word;
    std::int32_t status;
  };
  // 0x0100, moving, gives 0x84; 0x01 or 0x02 gives 0x40, 0x04 or 0x08 gives 0x20, 0x40 gives 0x10,
  // and 0x80 gives nothing. The parts add up: 0x014F gives 0x84 + 0x40 + 0x20 + 0x10 = 0xF4.
  const Case cases[] = {
      {0x0000, 0x00}, {0x0100, 0x84}, {0x0101, 0xC4}, {0x0002, 0x40}, {0x0104, 0xA4},
      {0x0008, 0x20}, {0x0040, 0x10}, {0x014F, 0xF4}, {0x0080, 0x00},
  };
  for (const Case& c : cases) EXPECT_EQ(wendrix::LibraryAxisStatus(c.word), c.status) << c.word;
}

TEST_F(MotionTest, StepFactorsTakeEffectOnlyAbove0) {
  OpenBoard();
  // A factor is the distance of one count, so 0.001 makes a Z move of 1 send 1000 counts. The 0
  // leaves X at its 12.8 counts, cut to 12.
  PCXYZ_setsteps(0, 0.001);
  PCXYZ_movestagez(1, 0);
  PCXYZ_movestage(1, 0, 0);
  // X rejects -1 while Y takes 0.5 from the same call, so each value is judged by itself; a Y move
  // of 1 is then 2 counts.
  PCXYZ_setstagesteps(-1, 0.5);
  PCXYZ_setfocusstep(0);
  PCXYZ_movestage(1, 1, 0);
  PCXYZ_movestagez(1, 0);
  ASSERT_EQ(board.Codes(), (Codes{19, 16, 16, 19}));
  EXPECT_EQ(board.executed[0].Long(0), kZero + 1000);
  EXPECT_EQ(board.executed[1].Long(0), kZero + 12);
  EXPECT_EQ(board.executed[2].Long(0), kZero + 12);
  EXPECT_EQ(board.executed[2].Long(2), kZero + 2);
  EXPECT_EQ(board.executed[3].Long(0), kZero + 1000);
}

TEST_F(MotionTest, WaitsReportWhereTheAxesStopped) {
  OpenBoard();
  PCXYZ_movestage_xyz(5, -5, 2, 0);
  double x = 0;
  double y = 0;
  double z = 0;
  // The move was started without a wait, so this call has to end it. The distances are whole
  // counts, 5 units being 64, and so convert back exactly.
  EXPECT_EQ(PCXYZ_waitstage_xyz(&x, &y, &z), 0);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, -5);
  EXPECT_EQ(z, 2);
  EXPECT_FALSE(board.axes[2].moving);
}

TEST_F(MotionTest, WaitHookAbortsWithAStopOfTheAxes) {
  OpenBoard();
  // Far more reads than the wait will make, so the abort and not the end of the move finishes it.
  board.moveReads = 1000;
  hook.abortFrom = 3;
  EXPECT_EQ(PCXYZ_movestage(5, 5, 4), 96);
  // The hook runs after each unfinished status read, so its third call follows the third read and
  // leads to the stop.
  EXPECT_EQ(board.Codes(), (Codes{16, 4, 4, 4, 15}));
  EXPECT_EQ(board.executed.back().params, (std::vector<std::uint16_t>{1, 1, 0}));
  EXPECT_FALSE(board.axes[0].moving);

  board.ClearLog();
  hook = {1, 0};
  double z = 0;
  PCXYZ_movestagez(5, 0);
  EXPECT_EQ(PCXYZ_waitstagez(&z), 96);
  // The position is still read after the abort, so the caller learns where Z was stopped.
  EXPECT_EQ(board.Codes(), (Codes{19, 4, 15, 5}));
  EXPECT_EQ(board.Commands(15).at(0).params, (std::vector<std::uint16_t>{0, 0, 1}));
}

TEST_F(MotionTest, FocusReferenceRun) {
  OpenBoard();
  double lower = -1;
  double upper = -1;
  EXPECT_EQ(PCXYZ_initfocus(&lower, &upper), 0);
  const std::int64_t travel = board.axes[2].travel;
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, travel * kZFactor);
  // Zero at the lower end switch, parked halfway up.
  EXPECT_EQ(board.axes[2].physical, travel / 2);
  EXPECT_EQ(board.axes[2].Counts(), kZero + travel / 2);

  const std::vector<Executed> speeds = board.Commands(9);
  // Z is slowed to 40 for the run and put back at the end. The speed command carries all three
  // axes, so X and Y must be sent with their current values.
  ASSERT_EQ(speeds.size(), 2u);
  EXPECT_EQ(speeds[0].params, (std::vector<std::uint16_t>{384, 384, 40}));
  EXPECT_EQ(speeds[1].params, (std::vector<std::uint16_t>{384, 384, 224}));
  const Executed limits = board.Commands(13).at(0);
  ASSERT_EQ(limits.params.size(), 18u);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // Slots 4 and 5, the Z pair, are the ones enabled. The board replaces an enabled limit with
    // its counter value when the axis stops at that switch.
    EXPECT_EQ(limits.Word(3 * i), i >= 4 ? 1 : 0);
    EXPECT_EQ(limits.Long(3 * i + 1), i % 2 == 0 ? 0x60000000 : 0);
  }
  const std::vector<Executed> moves = board.Commands(19);
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_EQ(moves[0].Long(0), kZero);
  // This is 8000000 + 0x60000000, far beyond the 2000000 steps of travel, so the move is sure to
  // end at the upper switch.
  EXPECT_EQ(moves[1].Long(0), 1618612736);
  EXPECT_EQ(board.Commands(12).at(0).Long(4), 813306368);
}

TEST_F(MotionTest, FocusReferenceRunAbortSetsTheSpeedsBack) {
  OpenBoard();
  // These differ from the defaults, so the last check shows that the speeds put back are the ones
  // the board had before the run.
  board.speeds = {100, 200, 30};
  hook.abortFrom = 1;
  double lower = -1;
  double upper = -1;
  EXPECT_EQ(PCXYZ_initfocus(&lower, &upper), 96);
  // An abort leaves the caller's outputs as they were.
  EXPECT_EQ(lower, -1);
  EXPECT_EQ(board.Commands(9).back().params, (std::vector<std::uint16_t>{100, 200, 30}));
  EXPECT_EQ(board.Commands(19).size(), 1u);
}

TEST_F(MotionTest, StageReferenceRun) {
  OpenBoard();
  double xRange = 0;
  double yRange = 0;
  EXPECT_EQ(PCXYZ_initstage(&xRange, &yRange), 64) << "the status when the last move started: upper end switches";
  const std::int64_t travel = board.axes[0].travel;
  // 1000000 steps at 12.8 per unit make a range of 78125.
  EXPECT_EQ(xRange, travel * kXyFactor);
  EXPECT_EQ(yRange, board.axes[1].travel * kXyFactor);
  EXPECT_EQ(board.axes[0].physical, travel / 2);
  EXPECT_EQ(board.axes[1].physical, board.axes[1].travel / 2);
  EXPECT_FALSE(board.axes[0].moving);
  EXPECT_EQ(board.Commands(9).size(), 0u);
  const Executed limits = board.Commands(13).at(0);
  // The first four slots, the X and Y pairs, are enabled here and the Z pair is not.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(limits.Word(3 * i), i < 4 ? 1 : 0) << i;

  // The hook has been counting through the first run, so the abort is set relative to that count
  // and falls on the next call.
  hook.abortFrom = hook.calls + 1;
  EXPECT_EQ(PCXYZ_initstage(&xRange, &yRange), 96);
}

}  // namespace
}  // namespace wendrixtest
