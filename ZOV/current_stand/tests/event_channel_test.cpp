/*
 * Drives an EventChannel without a stand: the command and post callbacks are replaced by functions
 * that write into a Recorder. Enable goes in on one side and its mask lines come out in `sent`;
 * message lines go in through Process and their code and value pairs come out in `posted`. The
 * channel remembers masks, users of shared bits and the last fields seen, so the steps within a
 * test depend on their order. Each test gets a fresh channel and recorder.
 */
#include "ZOV/current_stand/event_channel.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using qzh2::EventChannel;

// What the channel sent and posted; whether the stand takes the masks.
struct Recorder {
  std::vector<std::string> sent;
  std::vector<std::pair<std::int32_t, std::int32_t>> posted;
  bool standTakes = true;
};
// The callbacks are plain functions and ignore their context argument, so they reach the current
// test's recorder through this pointer.
Recorder* g_recorder = nullptr;

// The line is recorded before the answer is chosen, so refused masks show up in `sent` too.
std::int32_t RecordCommand(void*, const char* line) {
  g_recorder->sent.emplace_back(line);
  return g_recorder->standTakes ? 1 : 0;
}

std::int32_t RecordPost(KyrEvtObject*, std::int32_t code, std::int32_t value) {
  g_recorder->posted.emplace_back(code, value);
  return 1;
}

class EventChannelTest : public ::testing::Test {
 protected:
  // The channel was built with the address of a still zeroed block; the marker and the command are
  // filled in here, before a test body runs.
  EventChannelTest() {
    g_recorder = &rec;
    block.marker = kKyrEvtServerMarker;
    block.channelCommand = reinterpret_cast<void*>(&RecordCommand);
  }
  ~EventChannelTest() override { g_recorder = nullptr; }

  // Reading empties the list, so a check sees only what was sent since the previous call.
  std::vector<std::string> Sent() { return std::exchange(rec.sent, {}); }
  std::vector<std::pair<std::int32_t, std::int32_t>> Posted() { return std::exchange(rec.posted, {}); }
  std::int32_t Process(const std::string& line) { return channel.Process(line); }

  Recorder rec;
  KyrEvtServerOps block{};
  EventChannel channel{&block, nullptr, &RecordPost};
};

using Posts = std::vector<std::pair<std::int32_t, std::int32_t>>;
using Lines = std::vector<std::string>;

// Enable answers 1 when a changed mask was sent and 0 when nothing was. A line carries the unit's
// whole mask, so switching on code 4 repeats the bit that code 1 has already set.
TEST_F(EventChannelTest, AMaskIsSentOnlyWhenItChanges) {
  EXPECT_EQ(channel.Enable(1, true), 1);
  EXPECT_EQ(Sent(), Lines({"71003 0 0 0 0 0 1 0 0\r"}));
  EXPECT_EQ(channel.Enable(4, true), 1);
  EXPECT_EQ(Sent(), Lines({"71003 0 1 0 0 0 1 0 0\r"}));
  EXPECT_EQ(channel.Enable(1, true), 0);
  EXPECT_EQ(channel.Enable(1, false), 1);
  EXPECT_EQ(Sent(), Lines({"71003 0 1 0 0 0 0 0 0\r"}));

  EXPECT_EQ(channel.Enable(301, true), 1);
  EXPECT_EQ(channel.Enable(1001, true), 1);
  EXPECT_EQ(channel.Enable(154, true), 1);
  // The three codes belong to three units, each with its own line and its own number of mask
  // fields.
  EXPECT_EQ(Sent(), Lines({"77003 0 1\r", "85003 1\r", "73003 0 1 0 0 0 0\r"}));

  // Codes without an enabler, and unit 93 whose slot stays empty.
  EXPECT_EQ(channel.Enable(9999, true), 0);
  EXPECT_EQ(channel.Enable(2001, true), 0);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(channel.Slot(13), nullptr);
}

TEST_F(EventChannelTest, AMaskTheStandRefusesIsNotInForce) {
  rec.standTakes = false;
  EXPECT_EQ(channel.Enable(1, true), 0);
  EXPECT_EQ(channel.Slot(1)->mask.load(), 0u);
  EXPECT_EQ(channel.Enable(201, true), 0);
  rec.standTakes = true;
  // Drops the refused lines, which would otherwise appear in the check below.
  Sent();
  // The refused switch-on left no user of the shared bit behind.
  EXPECT_EQ(channel.Enable(201, true), 1);
  EXPECT_EQ(channel.Enable(201, false), 1);
  EXPECT_EQ(Sent(), Lines({"76003 0 1 0 0 0 0 0 0\r", "76003 0 0 0 0 0 0 0 0\r"}));
}

// Codes 201, 204 and 205 share bit 1 of slot 2. Only the first user to come and the last one to go
// send a mask; the steps between them answer 0.
TEST_F(EventChannelTest, TheNosepiecesSharedBitCountsItsUsersAndNeverBelowZero) {
  EXPECT_EQ(channel.Enable(201, true), 1);
  EXPECT_EQ(channel.Enable(205, true), 0);
  EXPECT_EQ(channel.Enable(201, false), 0);
  EXPECT_TRUE(channel.Slot(2)->Has(1));
  EXPECT_EQ(channel.Enable(205, false), 1);
  EXPECT_EQ(Sent(), Lines({"76003 0 1 0 0 0 0 0 0\r", "76003 0 0 0 0 0 0 0 0\r"}));
  // Switching off without users changes nothing, so a later switch-on sets the bit.
  EXPECT_EQ(channel.Enable(204, false), 0);
  EXPECT_EQ(channel.Enable(204, true), 1);
  EXPECT_TRUE(channel.Slot(2)->Has(1));
}

TEST_F(EventChannelTest, StateFieldsArePostedOnlyForTheirBits) {
  channel.Enable(108, true);
  // Five fields arrive, but only the bit of 108 is set, so one pair is posted.
  EXPECT_EQ(Process("$72004 1 0 0 1 0"), 1);
  EXPECT_EQ(Posted(), Posts({{108, 1}}));
  channel.Enable(4, true);
  channel.Enable(7, true);
  EXPECT_EQ(Process("$71004 3/2\t95"), 1);  // fields: '3' '/' '2' '9' '5'
  EXPECT_EQ(Posted(), Posts({{4, -1}, {7, 5}}));
}

TEST_F(EventChannelTest, ValueAndPositionLines) {
  // One code for each line of the table below, so that every line has its bit set.
  for (std::int32_t code : {1, 101, 151, 301, 501, 601, 701, 801, 901, 1001}) channel.Enable(code, true);
  const std::vector<std::pair<std::string, std::int32_t>> lines = {
      {"$71023 -1250", 1},    {"$72023 77", 101}, {"$73023 0", 151}, {"$77021 +512", 301}, {"$79023 2", 501},
      {"$80023", 601},        {"$81023 1", 701},  {"$83023 -", 801}, {"$84023 17", 901},   {"$85023 3", 1001}};
  for (const auto& [line, code] : lines) EXPECT_EQ(Process(line), 1) << line;
  // On these value lines a missing number, as in "$80023", and a lone "-" both post 0, and a
  // leading "+" is accepted. The position lines checked next are stricter and answer -2.
  EXPECT_EQ(Posted(), Posts({{1, -1250}, {101, 77}, {151, 0}, {301, 512}, {501, 2}, {601, 0}, {701, 1}, {801, 0},
                             {901, 17}, {1001, 3}}));
  // A position must begin with a digit or '-'.
  EXPECT_EQ(Process("$71023 x12"), -2);
  EXPECT_EQ(Process("$72023"), -2);
  EXPECT_TRUE(Posted().empty());
  // Nothing is posted for a bit that is not set.
  channel.Enable(1, false);
  // The answer 1 means that the line was understood, not that something was posted.
  EXPECT_EQ(Process("$71023 100"), 1);
  EXPECT_TRUE(Posted().empty());
}

TEST_F(EventChannelTest, FocusLimitsFollowEitherLimitBit) {
  EXPECT_EQ(Process("$71028 5"), 1);
  EXPECT_TRUE(Posted().empty());
  channel.Enable(3, true);
  EXPECT_EQ(Process("$71028 -40"), 1);
  EXPECT_EQ(Process("$71029 9000"), 1);
  EXPECT_EQ(Posted(), Posts({{2, -40}, {3, 9000}}));
}

TEST_F(EventChannelTest, ObjectiveSettingsAndChangedFields) {
  channel.Enable(206, true);  // bit 2: the message is handled as a whole
  EXPECT_EQ(Process("$76033 1 3 1 10"), 1);
  // Turret 1 and position 3 are new, so they are posted before the setting; magnification "10" is
  // entry 7 of its table. The next message repeats both and posts only its phase.
  EXPECT_EQ(Posted(), Posts({{204, 1}, {201, 3}, {205, 7}}));
  EXPECT_EQ(Process("$76033 1 3 2 PH3"), 1);
  EXPECT_EQ(Posted(), Posts({{206, 4}}));
  // The rows run in order on one channel and rely on the remembered turret 1 and position 3. The
  // last row changes the turret, so it cannot move up without altering the posts of the others.
  const std::vector<std::pair<std::string, Posts>> settings = {
      {"$76033 1 3 3 D", {{207, 1}}}, {"$76033 1 3 3 W", {{207, -1}}}, {"$76033 1 3 4 -", {{208, 0}}},
      {"$76033 1 3 4 F", {{208, 7}}}, {"$76033 1 3 8 42", {{209, 42}}}, {"$76033 1 3 9 7", {{210, 7}}},
      {"$76033 1 3 5 7", {}},         {"$76033 1 3 1 2.5", {{205, 4}}}, {"$76033 1 3 1 2.6", {{205, -1}}},
      {"$76033 2 -1 6", {{204, 2}}}};
  for (const auto& [line, posts] : settings) {
    EXPECT_EQ(Process(line), 1) << line;
    EXPECT_EQ(Posted(), posts) << line;
  }
  // Switching 204 off clears the shared bit and forgets the first field.
  channel.Enable(204, true);
  channel.Enable(204, false);
  EXPECT_EQ(Process("$76033 2 3 5 0"), 1);
  // Turret 2 was seen before but is posted again, because switching off forgot it. Position 3 is
  // not, so the -1 of the last table row did not replace it.
  EXPECT_EQ(Posted(), Posts({{204, 2}}));
}

TEST_F(EventChannelTest, NosepieceStateAndImmersion) {
  channel.Enable(202, true);
  channel.Enable(203, true);
  EXPECT_EQ(Process("$76004 1 4"), 1);
  EXPECT_EQ(Process("$76028 D"), 1);
  EXPECT_EQ(Process("$76028 I"), 1);
  EXPECT_EQ(Posted(), Posts({{202, 4}, {203, 1}, {203, 0}}));
  // An unknown letter is an error here and posts nothing, whereas the same kind of value in a
  // 76033 message is posted as -1.
  EXPECT_EQ(Process("$76028 X"), -2);
  EXPECT_EQ(Process("$76004 1"), -2);
  EXPECT_TRUE(Posted().empty());
}

TEST_F(EventChannelTest, ARepeatedFluorescenceMessagePostsNothing) {
  channel.Enable(401, true);
  EXPECT_EQ(Process("$78023 3 x 1"), 1);
  EXPECT_EQ(Process("$78023 3 x 1"), 1);
  EXPECT_EQ(Process("$78023 3 x 0"), 1);
  // Enabling 401 also lets 402 through, as they share a bit. The first message posts both fields,
  // the repeat none, and the third only the shutter that changed.
  EXPECT_EQ(Posted(), Posts({{401, 3}, {402, 1}, {402, 0}}));
  // 402 off clears the shared bit and forgets the shutter; the filter stays remembered.
  EXPECT_EQ(channel.Enable(402, false), 1);
  channel.Enable(401, true);
  EXPECT_EQ(Process("$78023 3 x 0"), 1);
  EXPECT_EQ(Posted(), Posts({{402, 0}}));
}

TEST_F(EventChannelTest, MalformedAndUnknownMessages) {
  // These lines yield no known message number and answer -1. The numbered line below gets as far
  // as its unit and answers -2.
  for (const char* line : {"", "71023 5", "$", "$0", "$00", "$99999", "$123456789012", "$-5", "$ 71023"}) {
    EXPECT_EQ(Process(line), -1) << line;
  }
  EXPECT_EQ(Process("$93004 12"), -2);  // unit 93 has no enabler
}

TEST_F(EventChannelTest, SwitchingAllOffSendsOnlyTheMasksThatAreOn) {
  channel.Enable(1, true);
  channel.Enable(401, true);
  Sent();
  channel.SwitchAllOff();
  // Two units had a mask on, so two zero masks go out; the second call finds them already zero and
  // sends nothing.
  EXPECT_EQ(Sent(), Lines({"71003 0 0 0 0 0 0 0 0\r", "78003 0\r"}));
  channel.SwitchAllOff();
  EXPECT_TRUE(Sent().empty());
}

// "1.259" becomes 125 after truncation and matches 1.25, code 2, while "6.3" becomes 630 and
// matches no entry. Text without a number and a value too large for the table give -1.
TEST(MagnificationCode, DecimalTextTimesHundredTruncatedAndLookedUpExactly) {
  const std::vector<std::pair<const char*, std::int32_t>> cases = {
      {"0", 0},   {"1", 1},     {"1.25", 2}, {"1.6", 3},   {"2.5", 4},   {"4", 5},      {"10", 7},   {"6.3", -1},
      {"63", 14}, {"250", 17},  {"1.259", 2}, {".5", -1}, {"", -1},     {"x", -1},     {"100", 15}, {"99999999999", -1}};
  for (const auto& [text, code] : cases) EXPECT_EQ(qzh2::MagnificationCode(text), code) << text;
}

}  // namespace
