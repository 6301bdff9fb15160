// The video input: line codes of the interlaced fields, line read-out with
// its byte layout and reverse order, look-up tables and the channel.
#include "ZOV/devices/Wendrix/tests/wendrix_test_support.h"

namespace wendrixtest {
namespace {

using VideoTest = WendrixTest;
using Codes = std::vector<std::uint16_t>;

TEST_F(VideoTest, LinesAreAskedForByFieldAndRow) {
  OpenBoard();
  struct Case {
    std::int32_t line;
    std::uint16_t code;
  };
  const Case cases[] = {{0, 0}, {1, 256}, {2, 1}, {5, 258}, {480, 240}, {481, 496}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    board.ClearLog();
    std::int16_t samples[3] = {};
    EXPECT_EQ(PCXYZ_readvideolines(c.line, 0, 3, samples), 0);
    ASSERT_EQ(board.Codes(), Codes{35});
    EXPECT_EQ(board.executed[0].Word(0), c.code);
    EXPECT_EQ(samples[2], static_cast<std::int16_t>(c.code * 16 + 2));
  }
  // The samples are read in the video mode.
  EXPECT_EQ(board.transfers.back().operation, wendrix::kPcbReadWord);
}

TEST_F(VideoTest, VideoDataLowBytesTwiceLinePerLine) {
  OpenBoard();
  // A table other than 0 makes the switch to 0 and the return to 5 visible as two commands.
  PCXYZ_writevideolut(5);
  // The high byte 0x12 must not reach the buffer: code 10 at index 1 gives 0x1229, of which only
  // 0x29 is stored.
  board.videoSample = [](std::uint16_t code, int index) { return static_cast<std::uint16_t>(0x1200 + code * 4 + index); };
  struct Case {
    std::int32_t reverse;
    std::vector<std::uint16_t> codes;  // of lines 20, 22, 24 or 26, 24, 22
  };
  const Case cases[] = {{0, {10, 11, 12}}, {1, {13, 12, 11}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reverse);
    board.ClearLog();
    // The byte beyond the three 5-byte lines and the 0xEE filling show any write outside the
    // expected bytes.
    unsigned char buffer[3 * 5 + 1];
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    EXPECT_EQ(PCXYZ_readvideodata(0, 5, 10, 3, 2, buffer, c.reverse), 0);
    const std::vector<Executed> lines = board.Commands(35);
    ASSERT_EQ(lines.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(lines[i].Word(0), c.codes[i]);
      const auto low0 = static_cast<unsigned char>(c.codes[i] * 4);
      const unsigned char* line = buffer + i * 5;
      EXPECT_EQ(line[0], low0);
      EXPECT_EQ(line[1], low0);
      EXPECT_EQ(line[2], static_cast<unsigned char>(low0 + 1));
      EXPECT_EQ(line[3], static_cast<unsigned char>(low0 + 1));
      EXPECT_EQ(line[4], 0xEE) << "two words of a 5-byte line";
    }
    EXPECT_EQ(buffer[15], 0xEE);
    // Table 0 for the read-out, then the table selected before.
    const std::vector<Executed> tables = board.Commands(52);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].Word(0), 0);
    EXPECT_EQ(tables[1].Word(0), 5);
    // The auto-focus status has to be asked for before the look-up table is touched.
    EXPECT_EQ(board.Codes().front(), 47);
  }
}

TEST_F(VideoTest, NothingIsReadBeforeTheAutoFocusIsDoneOrWithoutRoom) {
  OpenBoard();
  unsigned char buffer[8] = {};
  // With this setting the read-out must find the auto-focus not done and stop after command 47,
  // still returning 0.
  board.autoFocusReads = -1;
  PCXYZ_autofocus(1, 1, 0, 0, 0);
  board.ClearLog();
  EXPECT_EQ(PCXYZ_readvideodata(0, 4, 0, 2, 1, buffer, 0), 0);
  EXPECT_EQ(board.Codes(), Codes{47});
  PCXYZ_killxyz();
  board.ClearLog();
  // One byte a line makes 1 / 2 = 0 words, so the call ends before selecting a table or asking for
  // a line.
  EXPECT_EQ(PCXYZ_readvideodata(0, 1, 0, 2, 1, buffer, 0), 0);
  EXPECT_EQ(board.Codes(), Codes{47});
}

TEST_F(VideoTest, ChannelIsSentAndStored) {
  OpenBoard();
  EXPECT_EQ(PCXYZ_setvideochannel(3, 56, 50, 100, 1), 0);
  // 100 x 2.55 is just below 255 in double precision.
  EXPECT_EQ(board.Commands(34).at(0).params, (std::vector<std::uint16_t>{3, 56, 127, 254, 1}));
  std::int16_t channel = 0;
  std::int16_t second = 0;
  std::int16_t fifth = 0;
  double level1 = 0;
  double level2 = 0;
  PCXYZ_getvideochannel(&channel, &second, &level1, &level2, &fifth);
  EXPECT_EQ(channel, 3);
  EXPECT_EQ(second, 56);
  // The getter converts the stored whole level, not the percentage passed in: 50 became 127 and
  // reads back as about 49.8.
  EXPECT_DOUBLE_EQ(level1, 127 * 100.0 / 255);
  EXPECT_DOUBLE_EQ(level2, 254 * 100.0 / 255);
  EXPECT_EQ(fifth, 1);
}

TEST_F(VideoTest, LookUpTableIsSentOnlyWhenItChanges) {
  OpenBoard();
  // Table 0 is already selected at load, so this call sends nothing. Only the change to 2 and the
  // change back to 0 reach the board; the repeated 2 does not.
  PCXYZ_writevideolut(0);
  PCXYZ_writevideolut(2);
  PCXYZ_writevideolut(2);
  PCXYZ_writevideolut(0);
  EXPECT_EQ(board.Codes(), (Codes{52, 52}));
  EXPECT_EQ(PCXYZ_loadvideolut(1, 2), 0);
  EXPECT_EQ(board.executed.size(), 2u);
}

TEST_F(VideoTest, ChannelAtLoad) {
  // No board is opened here: the values are the defaults of VideoChannel, where channel 65535
  // narrows to -1 in a 16-bit word. Starting the levels at -1 proves that the 0 is really written.
  std::int16_t channel = 0;
  std::int16_t second = 0;
  std::int16_t fifth = 0;
  double level1 = -1;
  double level2 = -1;
  PCXYZ_getvideochannel(&channel, &second, &level1, &level2, &fifth);
  EXPECT_EQ(channel, -1);
  EXPECT_EQ(second, 56);
  EXPECT_EQ(level1, 0);
  EXPECT_DOUBLE_EQ(level2, 127 * 100.0 / 255);
  EXPECT_EQ(fifth, 1);
}

}  // namespace
}  // namespace wendrixtest
