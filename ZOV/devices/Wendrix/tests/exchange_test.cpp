// The register protocol of a command exchange: parameters, command, done
// bit, results, and the 200 ms limit on the done wait.
#include "ZOV/devices/Wendrix/tests/wendrix_test_support.h"

namespace wendrixtest {
namespace {

using ExchangeTest = WendrixTest;
using wendrix::kDataRegister;
using wendrix::kModeRegister;
using wendrix::kPcbReadWord;
using wendrix::kPcbWriteWord;

// One register access cut down to the fields the protocol fixes; the defaulted comparison lets
// whole sequences be compared as vectors.
struct Transfer {
  std::int32_t operation;
  std::int32_t reg;
  std::int32_t value;  // written; 0 for reads
  bool operator==(const Transfer&) const = default;
};

// The board logs a request before it answers it, so a read shows the value it was sent with, not
// the word that came back.
std::vector<Transfer> Transfers(const FakeBoard& board) {
  std::vector<Transfer> out;
  for (const wendrix::PcbIoRequest& r : board.transfers) out.push_back({r.operation, r.reg, r.value});
  return out;
}

TEST_F(ExchangeTest, ParametersCommandDoneBitAndResultsOnTheRegisters) {
  OpenBoard();
  std::int16_t first = 0;
  std::int16_t second = 0;
  board.speedTable = {{0x1234, 0x5678}};
  PCXYZ_readrampvalue(3, 0, &first, &second);
  // Two parameters go in under 0x4081, then 45 is written under 0x4080. The mode is selected again
  // before the status read; the done bit is already there, so one read is enough, and 0x4081 then
  // gives the two results.
  const std::vector<Transfer> expected = {
      {kPcbWriteWord, kModeRegister, 0x4081}, {kPcbWriteWord, kDataRegister, 3},
      {kPcbWriteWord, kDataRegister, 0},      {kPcbWriteWord, kModeRegister, 0x4080},
      {kPcbWriteWord, kDataRegister, 45},     {kPcbWriteWord, kModeRegister, 0x4080},
      {kPcbReadWord, kDataRegister, 0},       {kPcbWriteWord, kModeRegister, 0x4081},
      {kPcbReadWord, kDataRegister, 0},       {kPcbReadWord, kDataRegister, 0},
  };
  EXPECT_EQ(Transfers(board), expected);
  EXPECT_EQ(first, 0x1234);
  EXPECT_EQ(second, 0x5678);
}

TEST_F(ExchangeTest, LongsGoHighWordFirstBothWays) {
  OpenBoard();
  PCXYZ_setcoordsz(0);
  // Positions read high word first; the new coordinates written the same way.
  const Executed set = board.Commands(12).at(0);
  EXPECT_EQ(set.params.size(), 6u);
  // Words 4 and 5 form the Z long, after X in words 0 and 1 and Y in 2 and 3.
  EXPECT_EQ(set.Long(4), kZero);
  EXPECT_EQ(set.Word(4), kZero >> 16);
  EXPECT_EQ(board.axes[2].Counts(), kZero);
  double z = 1;
  PCXYZ_rstagez(&z);
  EXPECT_EQ(z, 0.0);
}

TEST_F(ExchangeTest, CommandWithoutDoneBitGoesOnAfter200Ms) {
  // 0xFFFFFF80 is 128 ticks before the wrap, so a 200 ms wait ends near tick 72; the unsigned
  // difference below still gives 200.
  for (const std::uint32_t start : {1000u, 0xFFFFFF80u}) {  // the second wraps during the wait
    SCOPED_TRACE(start);
    Forget();
    WendrixSetBoardDriver(&board);
    OpenBoard();
    board.commandsDone = false;
    board.SetClock(start);
    double x = 0;
    double y = 0;
    double z = 0;
    PCXYZ_getspeeds(&x, &y, &z);
    const std::uint32_t spent = board.Now() - start;
    // The clock moves 1 ms per reading, so the two spare ticks allow for readings around the wait
    // itself.
    EXPECT_GE(spent, 200u);
    EXPECT_LE(spent, 202u);
    EXPECT_EQ(z, 224.0) << "the results are read all the same";
  }
}

}  // namespace
}  // namespace wendrixtest
