// Without an open board: nothing is sent, moves and settings are
// remembered, reads answer from them or from the values at load.
#include "ZOV/devices/Wendrix/tests/wendrix_test_support.h"

namespace wendrixtest {
namespace {

// Runs the library without opening the board and checks after each test that no request reached
// it. The check works because the fake counts requests even while closed.
class NoBoardTest : public WendrixTest {
 protected:
  void TearDown() override {
    EXPECT_EQ(board.requests, 0) << "nothing goes to a board that is not open";
    WendrixTest::TearDown();
  }
};

TEST_F(NoBoardTest, PositionsAreRemembered) {
  double x = 0;
  double y = 0;
  double z = 0;
  PCXYZ_readstage(&x, &y);
  PCXYZ_rstagez(&z);
  // The remembered counters start at 0x40000000 rather than at kZero, which puts X and Y at
  // 1065741824 / 12.8 = 83261080 before the first move.
  const double atLoad = (0x40000000 - kZero) * kXyFactor;
  EXPECT_EQ(x, atLoad);
  EXPECT_EQ(y, atLoad);
  EXPECT_EQ(z, (0x40000000 - kZero) * kZFactor);

  EXPECT_EQ(PCXYZ_movestage(100, -200, 3), 0);
  EXPECT_EQ(PCXYZ_movestagez(7.5, 1), 0);
  EXPECT_EQ(PCXYZ_readstage(&x, &y), 0);
  EXPECT_EQ(PCXYZ_rstagez(&z), 0);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, -200);
  EXPECT_EQ(z, 7.5);

  // Relative moves add to the remembered position; 1.25 units are exactly 16 counts, so nothing is
  // lost to rounding.
  PCXYZ_movestage_rel(1.25, 1.25, 0);
  PCXYZ_stepfocus(0.5, 0);
  PCXYZ_waitstage_xyz(&x, &y, &z);
  EXPECT_EQ(x, 101.25);
  EXPECT_EQ(y, -198.75);
  EXPECT_EQ(z, 8);

  // Setting coordinates replaces the remembered position in the same way a move does.
  PCXYZ_setcoords(0, 0);
  PCXYZ_setcoordsz(-3);
  PCXYZ_readstage(&x, &y);
  PCXYZ_rstagez(&z);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(z, -3);
  PCXYZ_movestage_xyz_auto(5, 5, 6, 2);
  PCXYZ_waitstage_xyz(&x, &y, &z);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(z, 6);
}

TEST_F(NoBoardTest, SettingsAnswerFromMemoryOrTheValuesAtLoad) {
  double speeds[3] = {};
  // The call is accepted, but the read below still gives the speeds at load.
  PCXYZ_stagespeed(10, 10);
  PCXYZ_getspeeds(&speeds[0], &speeds[1], &speeds[2]);
  EXPECT_EQ(speeds[0], 384) << "speeds are not remembered";
  EXPECT_EQ(speeds[2], 224);
  std::int16_t w[3] = {};
  PCXYZ_getramps(&w[0], &w[1], &w[2]);
  EXPECT_EQ(w[1], 2);
  PCXYZ_getblash(&w[0], &w[1], &w[2]);
  EXPECT_EQ(w[2], 1);
  PCXYZ_getjoysense(&w[0], &w[1], &w[2]);
  EXPECT_EQ(w[0], -1) << "sense words 1 read as -1";

  PCXYZ_setlamps(50, 2);
  double intensity = 0;
  PCXYZ_rlamp(&intensity, 2);
  EXPECT_EQ(intensity, 50);
  std::int16_t channel = 0;
  PCXYZ_rlampchan(&channel);
  EXPECT_EQ(channel, 2);

  // The limits go in lower and upper pairs for X, Y and Z, and the getter returns them in the same
  // order.
  PCXYZ_setuserlimits(-10, 10, -20, 20, -1, 1);
  double limits[6] = {};
  PCXYZ_getuserlimits(&limits[0], &limits[1], &limits[2], &limits[3], &limits[4], &limits[5]);
  EXPECT_EQ(limits[0], -10);
  EXPECT_EQ(limits[3], 20);
  EXPECT_EQ(limits[5], 1);

  double status[2] = {1, 1};
  EXPECT_EQ(PCXYZ_statusstage(&status[0], &status[1]), 0);
  EXPECT_EQ(status[0], 0);
  std::int16_t done = 0;
  std::int16_t second = 0;
  std::int16_t count = 0;
  PCXYZ_readautostatus(&done, &second, &count);
  // The fake would report 5 and 0 for the second and third words, so these ones come from the
  // library itself.
  EXPECT_EQ(done, 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(PCXYZ_iscamerafitted(), 0);
  EXPECT_EQ(GupFocIsEnabled(), -1);

  std::int16_t a = 0;
  PCXYZ_writevideolut(4);
  PCXYZ_setautofocusmode(3);
  PCXYZ_getautofocusmode(&a);
  EXPECT_EQ(a, 3);
  PCXYZ_setvideochannel(2, 3, 40, 0, 4);
  double level = 0;
  // Outputs the caller does not want may be null.
  PCXYZ_getvideochannel(&a, nullptr, &level, nullptr, nullptr);
  EXPECT_EQ(a, 2);
  // A level of 40 percent is 102 on a scale of 255; the comparison allows for rounding on the way
  // back.
  EXPECT_DOUBLE_EQ(level, 102 * 100.0 / 255);
}

TEST_F(NoBoardTest, FocusScoreReadsAs0AfterTheFocusStatusWait) {
  // Starts nonzero so that the 0 below is known to have been written by the call.
  double score = 9;
  const std::uint32_t start = board.Now();
  EXPECT_EQ(GupFocReadScore(&score, 10), 1);
  EXPECT_EQ(score, 0);
  // Clock readings go to the fake's TickCount, which is not counted as a request, so the wait can
  // run and the check in TearDown still holds.
  EXPECT_GE(board.Now() - start, 500u);
}

}  // namespace
}  // namespace wendrixtest
