// Opening the board: identity, version text, failures, the default driver.
#include <fstream>
#include <string>

#include "ZOV/devices/Wendrix/tests/wendrix_test_support.h"
#include "platform/testsupport/qz_testsupport.h"

namespace wendrixtest {
namespace {

using OpenTest = WendrixTest;

// Either open function must succeed on a board that is already open, and neither may touch the
// driver: after both, the open count is still 1 and the log still holds 128 transfers.
TEST_F(OpenTest, OpensWithTheIdentityAndKeepsTheHandleOnASecondOpen) {
  EXPECT_EQ(PCXYZ_openlib(), 0);
  // One identity mode write, then 127 reads of the data register.
  ASSERT_EQ(board.transfers.size(), 128u);
  EXPECT_EQ(board.transfers[0].operation, wendrix::kPcbWriteWord);
  EXPECT_EQ(board.transfers[0].reg, wendrix::kModeRegister);
  EXPECT_EQ(board.transfers[0].value, 0x4000);
  for (std::size_t i = 1; i < board.transfers.size(); ++i) {
    EXPECT_EQ(board.transfers[i].operation, wendrix::kPcbReadWord);
    EXPECT_EQ(board.transfers[i].reg, wendrix::kDataRegister);
  }
  EXPECT_EQ(PCXYZ_openlib(), 0);
  EXPECT_EQ(GupFocOpen(0), 1);
  EXPECT_EQ(board.opens, 1);
  EXPECT_EQ(board.transfers.size(), 128u);

  char version[64] = {};
  PCXYZ_pcbversion(version, sizeof version);
  EXPECT_STREQ(version, "Firmware 3.1 Build 42");

  EXPECT_EQ(PCXYZ_closelib(), 0);
  EXPECT_EQ(board.closes, 1);
  // After the close the library must really open again, here through the focus-score interface, so
  // opens and closes both end at 2.
  EXPECT_EQ(GupFocOpen(0), 1);
  EXPECT_EQ(GupFocClose(), 1);
  EXPECT_EQ(board.opens, 2);
  EXPECT_EQ(board.closes, 2);
}

// Result 3 stands for a board that is not present and 6 for one whose identity is not accepted.
// The cases share one library without a reset, so a failed open must not affect the next attempt.
TEST_F(OpenTest, FailuresLeaveTheLibraryClosed) {
  struct Case {
    bool present;
    const char* identity;
    std::int32_t board;
  };
  const Case cases[] = {
      {false, "Orvia Optics\n", 3},
      {true, "Other maker\nboard\n", 6},
      {true, "orvia lower case\n", 6},
      {true, "", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identity);
    board.present = c.present;
    board.identity = c.identity;
    EXPECT_EQ(PCXYZ_openlib(), c.board);
    // The focus-score open reports every failure as 0, never as an open.
    EXPECT_EQ(GupFocOpen(0), 0);
    EXPECT_FALSE(board.isOpen);
    // Counted after both failed opens, so a request sent by the position read alone would show as
    // a difference.
    const int before = board.requests;
    double x = 0;
    double y = 0;
    PCXYZ_readstage(&x, &y);
    EXPECT_EQ(board.requests, before) << "a closed library sends nothing";
  }
}

// The text is the third and fourth identity lines joined by a space. "Orvia\nB\nC\nD\nE" gives "C
// D", the fifth line being ignored, and an identity of only two lines gives an empty text.
TEST_F(OpenTest, VersionTextFromTheThirdLineOfTheIdentity) {
  struct Case {
    std::string identity;
    const char* version;
  };
  const Case cases[] = {
      {"Orvia\nB\nC\nD\nE", "C D"},
      {"Orvia\nB\nC", "C"},
      {"Orvia\nB", ""},
      {"Orvia\nB\n" + std::string(200, 'v'), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identity);
    // The previous case left the board open, and a second open would not read the new identity.
    // The reset also drops the driver, so the fake must be set again.
    Forget();
    WendrixSetBoardDriver(&board);
    board.identity = c.identity;
    ASSERT_EQ(PCXYZ_openlib(), 0);
    // Larger than the 127 identity characters, so the cut seen in the last case comes from reading
    // the identity and not from this buffer.
    char version[256] = {};
    PCXYZ_pcbversion(version, sizeof version);
    if (c.version != nullptr) {
      EXPECT_STREQ(version, c.version);
    } else {  // 127 identity characters, 8 of them before the third line
      EXPECT_EQ(std::string(version), std::string(127 - 8, 'v'));
    }
  }
}

TEST_F(OpenTest, LibraryVersionIsCutToTheBuffer) {
  // The filler shows a missing terminator: two characters written without one would read as "V
  // xxxxx". A length of 3 leaves room for two characters and the terminator.
  char text[8] = "xxxxxxx";
  EXPECT_EQ(PCXYZ_version(text, 3), 0);
  EXPECT_STREQ(text, "V ");
  EXPECT_EQ(PCXYZ_version(text, sizeof text), 0);
  EXPECT_STREQ(text, "V 2.8");
}

TEST(DeviceNodeDriver, NamedByTheEnvironmentAndOnlyACharacterDevice) {
  // There is no fixture here, so the state is reset by hand. The null driver of a new Module
  // selects the device-node driver.
  wendrix::M() = wendrix::Module{};
  qztest::TempDir dir;
  const std::string plain = dir.Path("plain");
  std::ofstream(plain) << "Orvia\n";
  struct Case {
    std::string device;
    std::int32_t result;
  };
  const Case cases[] = {
      {dir.Path("missing"), 3},
      {plain, 3},
      {dir.path(), 3},
      // A character device that refuses the board's requests: no identity.
      {"/dev/null", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    // The last case expects 6 after three results of 3, so the variable has to be looked up at
    // every open.
    qztest::ScopedEnv device(wendrix::kDeviceVariable, c.device.c_str());
    EXPECT_EQ(PCXYZ_openlib(), c.result);
    EXPECT_EQ(GupFocOpen(0), 0);
  }
  PCXYZ_closelib();
}

}  // namespace
}  // namespace wendrixtest
