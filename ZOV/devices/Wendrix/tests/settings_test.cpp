// Speeds, ramps, backlash, joystick, user limits and lamps: what each sends
// and how the answers are reported.
#include "ZOV/devices/Wendrix/tests/wendrix_test_support.h"

namespace wendrixtest {
namespace {

using SettingsTest = WendrixTest;
using Codes = std::vector<std::uint16_t>;
using Words = std::vector<std::uint16_t>;

// The board takes all three speeds in one command, so each setter first reads them (41), replaces
// its own axes and writes all three back (9). Fractions are cut: 55.9 is sent as 55 and 11.2 as
// 11, while -1 becomes the word 0xFFFF.
TEST_F(SettingsTest, SpeedsKeepTheOtherAxesAsRead) {
  OpenBoard();
  board.speeds = {100, 200, 300};
  PCXYZ_focusspeed(55.9);
  PCXYZ_stagespeed(11.2, -1);
  EXPECT_EQ(board.Codes(), (Codes{41, 9, 41, 9}));
  EXPECT_EQ(board.executed[1].params, (Words{100, 200, 55}));
  EXPECT_EQ(board.executed[3].params, (Words{11, 0xFFFF, 55}));
  double x = 0;
  double y = 0;
  double z = 0;
  PCXYZ_getspeeds(&x, &y, &z);
  EXPECT_EQ(x, 11);
  EXPECT_EQ(z, 55);
}

TEST_F(SettingsTest, ThreeWordSettersAndGetters) {
  OpenBoard();
  PCXYZ_setramps(3, 4, 5);
  PCXYZ_setblash(6, 7, 8);
  // A negative speed travels as its 16-bit two's complement, so -2 is expected as 0xFFFE.
  PCXYZ_moveconst_xyz(-2, 0, 9);
  PCXYZ_enablejoy();
  PCXYZ_disablejoy();
  EXPECT_EQ(board.Codes(), (Codes{10, 8, 3, 14, 14}));
  EXPECT_EQ(board.executed[2].params, (Words{0xFFFE, 0, 9}));
  // Switching on and off share command 14; only the value, repeated for the three axes, tells them
  // apart.
  EXPECT_EQ(board.executed[3].params, (Words{1, 1, 1}));
  EXPECT_EQ(board.executed[4].params, (Words{0, 0, 0}));
  std::int16_t w[3] = {};
  PCXYZ_getramps(&w[0], &w[1], &w[2]);
  EXPECT_EQ(w[2], 5);
  PCXYZ_getblash(&w[0], &w[1], &w[2]);
  EXPECT_EQ(w[0], 6);
  board.joystick = {1, 0xFFFF, 3};
  PCXYZ_readjoy(&w[0], &w[1], &w[2]);
  // The word 0xFFFF comes back through a signed 16-bit pointer and therefore reads as -1.
  EXPECT_EQ(w[1], -1);
}

TEST_F(SettingsTest, JoystickSenseOneIsSentAs0) {
  OpenBoard();
  // Both 1 and 0 go out as 0, and a 0 from the board is reported as 1. The third axis is therefore
  // set with 0 but reads back as 1.
  PCXYZ_setjoysense(1, -1, 0);
  EXPECT_EQ(board.executed.back().params, (Words{0, 0xFFFF, 0}));
  std::int16_t w[3] = {};
  PCXYZ_getjoysense(&w[0], &w[1], &w[2]);
  EXPECT_EQ(std::vector<std::int16_t>(w, w + 3), (std::vector<std::int16_t>{1, -1, 1}));
}

TEST_F(SettingsTest, UserLimitsInUserUnits) {
  OpenBoard();
  // At the load factors -1.25 is 16 counts below zero, 7999984, and 0.5 in Z is 320 counts above,
  // 8000320. Whole counts like these survive the way back, so the read-out can be compared
  // exactly.
  PCXYZ_setuserlimits(-1.25, 1.25, -2.5, 2.5, -0.5, 0.5);
  const Executed all = board.Commands(13).at(0);
  ASSERT_EQ(all.params.size(), 18u);
  const std::int32_t expected[6] = {XyCounts(-1.25), XyCounts(1.25), XyCounts(-2.5),
                                    XyCounts(2.5),   ZCounts(-0.5),   ZCounts(0.5)};
  for (int i = 0; i < 6; ++i) {
    // Each limit takes three words, the enable word and a two-word count, so limit i starts at
    // word 3 x i and six limits make 18 words.
    EXPECT_EQ(all.Word(3 * i), 1);
    EXPECT_EQ(all.Long(3 * i + 1), expected[i]);
  }
  double v[6] = {};
  PCXYZ_getuserlimits(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  EXPECT_EQ(std::vector<double>(v, v + 6), (std::vector<double>{-1.25, 1.25, -2.5, 2.5, -0.5, 0.5}));

  PCXYZ_setuserlimits_xy(-3, 3, -4, 4);
  PCXYZ_setuserlimits_z(-1, 1);
  const Executed xy = board.Commands(38).at(0);
  const Executed z = board.Commands(39).at(0);
  ASSERT_EQ(xy.params.size(), 12u);
  ASSERT_EQ(z.params.size(), 6u);
  // Word 9 starts the fourth limit, the second one of Y. Its 4 user units are 51.2 counts, cut to
  // 8000051.
  EXPECT_EQ(xy.Word(9), 1);
  EXPECT_EQ(xy.Long(10), XyCounts(4));
  EXPECT_EQ(z.Word(0), 1);
  EXPECT_EQ(z.Long(1), ZCounts(-1));
}

TEST_F(SettingsTest, LampsAndBoardStatus) {
  OpenBoard();
  PCXYZ_setlamps(25, 1);
  // The lamp number goes out first, although the export takes the intensity first.
  EXPECT_EQ(board.executed.back().params, (Words{1, 1024}));
  double intensity = 0;
  PCXYZ_rlamp(&intensity, 1);
  EXPECT_EQ(intensity, 25);
  std::int16_t channel = 0;
  PCXYZ_rlampchan(&channel);
  EXPECT_EQ(channel, 1);
  board.statusLow = 0x1234;
  board.statusHigh = 0x8765;
  std::int16_t low = 0;
  std::int16_t high = 0;
  PCXYZ_getpcbstatus(&low, &high);
  // 0x8765 has its top bit set and is -30875 in a signed word, so the values are compared as
  // unsigned.
  EXPECT_EQ(static_cast<std::uint16_t>(low), 0x1234);
  EXPECT_EQ(static_cast<std::uint16_t>(high), 0x8765);
  EXPECT_EQ(PCXYZ_enablelamp(), 2);
  EXPECT_EQ(PCXYZ_disablelamp(), 2);
  EXPECT_EQ(PCXYZ_setverify(1, 2, 3, 4, 5, 6), 2);
}

TEST_F(SettingsTest, PassThroughCommands) {
  OpenBoard();
  PCXYZ_trackfocus(1, 2, 3, 0x12345678);
  PCXYZ_setautofocusmode(4);
  std::int16_t status = 0;
  board.focusStatus = 9;
  PCXYZ_readfocusstatus(&status);
  EXPECT_EQ(status, 9);
  EXPECT_EQ(board.Codes(), (Codes{31, 56, 48}));
  // The last argument is sent as two words, high word first, which makes five words from four
  // arguments.
  EXPECT_EQ(board.executed[0].params, (Words{1, 2, 3, 0x1234, 0x5678}));
  EXPECT_EQ(board.autoFocusMode, 4);
}

}  // namespace
}  // namespace wendrixtest
