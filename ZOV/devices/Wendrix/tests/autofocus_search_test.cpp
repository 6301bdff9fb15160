// The logical microscope's autofocus with Wendrix as its focus-score server:
// the scores come from the fake board's focus-score unit and follow the
// simulated focus drive.
#include <cmath>

#include "ZOV/devices/Wendrix/tests/fake_board.h"
#include "ZOV/devices/Wendrix/wendrix.h"
#include "ZOV/devices/Wendrix/wendrix_internal.h"
#include "logical_microscope/tests/autofocus_test_kit.h"

namespace {

constexpr std::int32_t kPeak = 30000;  // best focus, autofocus units

// A peak of 10000 over 1000 at peak (control units), 1500 wide.
std::uint64_t ScoreAt(std::int32_t peak) {
  const double d = (FfsPosition() - peak) / 1500.0;
  return static_cast<std::uint64_t>(1000 + 10000 * std::exp(-d * d));
}

class WendrixAutofocusTest : public aftest::AfKitTest {
 protected:
  void SetUp() override {
    AfKitTest::SetUp();
    wendrix::M() = wendrix::Module{};
    WendrixSetBoardDriver(&board);
    board.score = [peak = ControlOf(kPeak)] { return ScoreAt(peak); };
    afServer = "Server=Wendrix.dll\nServerApi=mic\\wendrix.api\nServerData=mic\\af.dat";
    kit.WriteFile("mic/wendrix.api", aftest::ReadFile(QZ_SOURCE_DIR "/kit/mic/wendrix.api"));
  }

  void TearDown() override {
    AfKitTest::TearDown();
    WendrixSetBoardDriver(nullptr);
    wendrix::M() = wendrix::Module{};
  }

  wendrixtest::FakeBoard board;
};

TEST_F(WendrixAutofocusTest, ShortSearchClimbsToThePeakOnTheBoardsScores) {
  ASSERT_EQ(Start(), 1) << rec.text;
  EXPECT_EQ(board.opens, 1);
  SetAfPosition(kPeak + 200);
  EXPECT_EQ(af_ShortRangeFocus(0, &rec), 1) << rec.text;
  EXPECT_NEAR(AfPosition(), kPeak, 2);
  EXPECT_GE(board.Commands(33).size(), 3u);
  // The autofocus reads with look-up table 10, selected once.
  ASSERT_EQ(board.Commands(52).size(), 1u);
  EXPECT_EQ(board.Commands(52)[0].Word(0), 10);
  EXPECT_EQ(af_Close(), 1);
  EXPECT_EQ(board.closes, 1);
}

TEST_F(WendrixAutofocusTest, SteppedFarSearchFromBelow) {
  ASSERT_EQ(Start(), 1) << rec.text;
  SetAfPosition(kPeak - 1600);
  EXPECT_EQ(af_FarRangeFocus(0, &rec), 1) << rec.text;
  EXPECT_NEAR(AfPosition(), kPeak, 40) << "within one fine step";
}

TEST_F(WendrixAutofocusTest, BoardThatDoesNotOpenFailsTheAutofocusOpen) {
  board.present = false;
  EXPECT_EQ(Start(), 0);
  EXPECT_EQ(rec.module, 701);
  EXPECT_EQ(rec.number, 101);
  board.present = true;
  board.identity = "Another board\n";
  EXPECT_EQ(af_Open(kyr, zdr, tur, &rec), 0);
  EXPECT_EQ(rec.number, 101);
}

}  // namespace
