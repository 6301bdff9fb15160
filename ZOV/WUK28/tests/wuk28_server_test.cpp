// Wuk28.so on the simulated unit 53: open and close, every export's exact
// command line, results that ignore the exchange, the status text, the
// version field, the communication test, and its server map.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "UTILS/QZ_UTILS/testing/expect_error.h"
#include "ZOV/WUK28/status_text.h"
#include "ZOV/WUK28/tests/wuk28_unit.h"
#include "ZOV/server_test_rigs/garbled_replies.h"
#include "ZOV/server_test_rigs/late_reply.h"
#include "ZOV/stand_link/testing/byte_changes.h"
#include "logical_microscope/conformance/server_conformance.h"

namespace {

using Lines = std::vector<std::string>;
using wuk28test::Wuk28Unit;

TEST(Wuk28StatusText, WordSwitchAndSecondAxis) {
  struct Case {
    const char* status;
    std::optional<std::int32_t> word;
    std::optional<std::int32_t> switchPosition;
    std::optional<std::int32_t> secondAxis;
  };
  // In "0123456" the word loses its leading zero and gives 123456, the character at index 3 is the
  // switch, 3, and the rest from index 4 is 456. "1002" and "01234567" lie just outside the
  // permitted five to seven digits. "0001AB" has a good switch digit, yet gives no switch position
  // either, because the whole text is checked before any field is taken. The same check keeps "-5"
  // and " 5" from ever reaching the number conversion.
  const Case cases[] = {
      {"0123456", 123456, 3, 456},  // seven digits, the first 0
      {"00012", 12, 1, 2},
      // Not whole: none of the three.
      {"1002", std::nullopt, std::nullopt, std::nullopt},
      {"000", std::nullopt, std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt, std::nullopt},
      {"000x99", std::nullopt, std::nullopt, std::nullopt},
      {"0001AB", std::nullopt, std::nullopt, std::nullopt},
      {"0001-5", std::nullopt, std::nullopt, std::nullopt},
      {"0001 5", std::nullopt, std::nullopt, std::nullopt},
      {"01234567", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wuk28::StatusWord(c.status), c.word) << c.status;
    EXPECT_EQ(wuk28::SwitchPosition(c.status), c.switchPosition) << c.status;
    EXPECT_EQ(wuk28::SecondAxisPosition(c.status), c.secondAxis) << c.status;
  }
}

// A status text with one byte changed as a line fault changes it, at any
// position: the same value or none.
TEST(Wuk28StatusText, AChangedByteGivesTheSameValueOrNone) {
  for (auto read : {wuk28::StatusWord, wuk28::SwitchPosition, wuk28::SecondAxisPosition}) {
    // Seven digits is the longest text accepted. Unchanged, this one reads as word 13045, switch 3
    // and second axis 45, the last from "045".
    EXPECT_GT(qzlinktest::ExpectWholeOrNothing("0013045", read), 10u);
  }
}

// Opens the server for component type id 6 before each test and closes it with the same id
// afterwards. Tests therefore start with one user on the link, and one that closes the server
// itself has to open it again so that TearDown has something to close.
class Wuk28Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(unit.running());
    ASSERT_EQ(open("Tube", 6, &flag, &record), 1) << record.text;
    // The open sends lines of its own; without this they would stand ahead of a test's first
    // command in HostLines.
    Clear();
  }
  void TearDown() override { close(6, &flag, &record); }
  // Resets what a test compares: the error flag, the record and the transcript. The link stays
  // open, and injected faults have their own call, ClearFaults.
  void Clear() {
    flag = 0;
    record = ErrorRecord{};
    unit.sim().ClearTranscript();
  }

  // Must stay declared before open and close: members are initialised in declaration order, and
  // both look up their export through unit.
  Wuk28Unit unit;
  decltype(&OpenWuk28) open = SERVER_EXPORT(unit, OpenWuk28);
  decltype(&CloseWuk28) close = SERVER_EXPORT(unit, CloseWuk28);
  std::uint32_t flag = 0;
  ErrorRecord record{};
};

TEST_F(Wuk28Test, EveryCommandCarriesItsValueRightAfterTheCode) {
  std::uint32_t* f = &flag;
  ErrorRecord* r = &record;
  struct Case {
    const char* what;
    std::function<std::int32_t()> call;
    std::int32_t result;
    Lines lines;
  };
  // The rows share one unit, so their order matters. PosZoom sets 125 before ZoomStat expects 125,
  // and PosUm(2) and Pos3Tp(1) come before the three status reads. Those then see switch 1 and
  // second axis 2, which Status returns as 12, the number in the text "00012". A new row that
  // moves the zoom, the switch or the second axis changes what the later rows read. Baudrate takes
  // the baud rate divided by 100, so 96 stands for 9600.
  const Case cases[] = {
      {"SetCtl", [&] { return SERVER_EXPORT(unit, SetCtl)(4, 6, f, r); }, 1, {"530014"}},
      {"PosZoom", [&] { return SERVER_EXPORT(unit, PosZoom)(125, 6, f, r); }, 1, {"53002125"}},
      {"ZoomStat", [&] { return SERVER_EXPORT(unit, ZoomStat)(6, f, r); }, 125, {"53053"}},
      {"StartZoom0", [&] { return SERVER_EXPORT(unit, StartZoom0)(6, f, r); }, 1, {"53003"}},
      {"StartZoom1", [&] { return SERVER_EXPORT(unit, StartZoom1)(6, f, r); }, 1, {"53004"}},
      {"StopZoom", [&] { return SERVER_EXPORT(unit, StopZoom)(6, f, r); }, 1, {"53005"}},
      {"PosUm", [&] { return SERVER_EXPORT(unit, PosUm)(2, 6, f, r); }, 1, {"530062"}},
      {"Pos3Tp", [&] { return SERVER_EXPORT(unit, Pos3Tp)(1, 6, f, r); }, 1, {"530071"}},
      {"ComTest", [&] { return SERVER_EXPORT(unit, ComTest)("AB", 6, f, r); }, 1, {"53050AB"}},
      {"Baudrate", [&] { return SERVER_EXPORT(unit, Baudrate)(96, 6, f, r); }, 1, {"5305196"}},
      {"Status: switch 1, second axis 2", [&] { return SERVER_EXPORT(unit, Status)(6, f, r); }, 12, {"53052"}},
      {"GetPos3Tp", [&] { return SERVER_EXPORT(unit, GetPos3Tp)(6, f, r); }, 1, {"53052"}},
      {"GetPosUm", [&] { return SERVER_EXPORT(unit, GetPosUm)(6, f, r); }, 2, {"53052"}},
  };
  for (const Case& c : cases) {
    // The transcript accumulates from call to call, so it is emptied to compare each row with its
    // own line alone.
    Clear();
    EXPECT_EQ(c.call(), c.result) << c.what;
    EXPECT_EQ(unit.HostLines(), c.lines) << c.what;
    EXPECT_EQ(flag, 0u) << c.what << ": " << record.text;
  }
}

// A reply that comes after its read timed out never answers the next
// read, of the zoom or of the status.
TEST_F(Wuk28Test, ALateReplyNeverAnswersTheNextRead) {
  auto zoom = SERVER_EXPORT(unit, ZoomStat);
  auto posUm = SERVER_EXPORT(unit, GetPosUm);
  qzservertest::ExpectLateRepliesNeverAnswer(
      unit.sim(),
      {{"53053", [&] { return zoom(6, &flag, &record); }, 53, "zoom", 250, 100, 250},
       {"53052", [&] { return posUm(6, &flag, &record); }, 53, "c6", 1, 0, 1}},
      flag, record);
}

TEST_F(Wuk28Test, SettingsReturnOneEvenWhenTheUnitAnswersWithAnError) {
  auto posZoom = SERVER_EXPORT(unit, PosZoom);
  auto zoomStat = SERVER_EXPORT(unit, ZoomStat);
  auto getPos3Tp = SERVER_EXPORT(unit, GetPos3Tp);
  // The injected error answers differ from the command code in the third digit: 53102 in answer to
  // 53002 is reported as illegal parameters, while 53953 and 53952 further down are reported as an
  // unknown command. PosZoom still returns 1, so a caller has to look at the flag to notice the
  // failure.
  unit.sim().Inject(qzsim::Fault::Replace("53102\r").For("53002"));
  EXPECT_EQ(posZoom(125, 6, &flag, &record), 1);
  EXPECT_EQ(unit.HostLines(), Lines{"53002125"});
  EXPECT_EQ(flag, 1u);
  EXPECT_EQ(record.number, qz::kErrIllegalParameters);

  Clear();
  unit.sim().Inject(qzsim::Fault::Replace("53953\r").For("53053"));
  EXPECT_EQ(zoomStat(6, &flag, &record), -1);
  EXPECT_EQ(record.number, qz::kErrUnknownCommand);
  // The next query expects the same error number as the last one. Without the reset, the old
  // record could satisfy the check even if GetPos3Tp reported nothing.
  Clear();
  unit.sim().Inject(qzsim::Fault::Replace("53952\r").For("53052"));
  EXPECT_EQ(getPos3Tp(6, &flag, &record), -1);
  EXPECT_EQ(record.number, qz::kErrUnknownCommand);
}

TEST_F(Wuk28Test, AStatusTextWithoutTheFieldIsErroneousData) {
  auto status = SERVER_EXPORT(unit, Status);
  auto getPos3Tp = SERVER_EXPORT(unit, GetPos3Tp);
  auto getPosUm = SERVER_EXPORT(unit, GetPosUm);
  // The value -1 can mark a failure because a status text holds digits only and so never reads as
  // a negative number. "0001" does have a fourth character, but with no fifth it is not whole, and
  // GetPos3Tp fails along with the others. "00019999999999" is all digits and fails on its length.
  const struct {
    const char* status;
    std::int32_t word;            // -1: erroneous data
    std::int32_t switchPosition;  // -1: erroneous data
    std::int32_t secondAxis;
  } cases[] = {
      {"00012", 12, 1, 2},
      // Too short, junk among the digits, too long: not whole.
      {"000", -1, -1, -1}, {"0001", -1, -1, -1}, {"", -1, -1, -1}, {"000x", -1, -1, -1},
      {"0001x9", -1, -1, -1}, {"00019999999999", -1, -1, -1},
  };
  for (const auto& c : cases) {
    const struct {
      const char* what;
      std::function<std::int32_t()> call;
      std::int32_t result;
    } reads[] = {{"Status", [&] { return status(6, &flag, &record); }, c.word},
                 {"GetPos3Tp", [&] { return getPos3Tp(6, &flag, &record); }, c.switchPosition},
                 {"GetPosUm", [&] { return getPosUm(6, &flag, &record); }, c.secondAxis}};
    for (const auto& read : reads) {
      Clear();
      // The answer is the command code followed by the data, so "0001" arrives as 530520001. It is
      // injected anew for each read, as every one of the three exports sends its own 53052.
      unit.sim().Inject(qzsim::Fault::Replace("53052" + std::string(c.status) + "\r").For("53052"));
      EXPECT_EQ(read.call(), read.result) << read.what << " of \"" << c.status << "\"";
      if (read.result != -1) {
        EXPECT_EQ(flag, 0u) << read.what << " of \"" << c.status << "\": " << record.text;
        continue;
      }
      // The message quotes only the data, without the code 53052, and module is the component type
      // id passed to the call. For the empty status the message ends right after the colon and
      // space.
      qztest::ExpectErrorRecord(flag, record,
                                {.module = 6,
                                 .errClass = qz::kClassPort,
                                 .number = qz::kErrBadData,
                                 .text = "Erroneous data received: " + std::string(c.status),
                                 .context = std::string(read.what) + " of \"" + c.status + "\""});
    }
  }
}

TEST_F(Wuk28Test, AZoomPositionWithJunkOrBeyondThirtyTwoBitsIsErroneousData) {
  // "12x" must not pass as 12, nor "1e3" as 1 or 1000. "3000000000" is all digits but lies above
  // 2147483647, the largest 32-bit signed value.
  for (const std::string data : {"12x", "1e3", "3000000000"}) {
    Clear();
    unit.sim().Inject(qzsim::Fault::Replace("53053" + data + "\r").For("53053"));
    EXPECT_EQ(SERVER_EXPORT(unit, ZoomStat)(6, &flag, &record), -1) << data;
    qztest::ExpectErrorRecord(flag, record,
                              {.module = 6,
                               .errClass = qz::kClassPort,
                               .number = qz::kErrBadData,
                               .text = "Erroneous data received: " + data});
  }
}

// Answers with one byte changed on the line: each read gives what the
// clean answer gives, or fails with error 1/523 naming the answer.
TEST_F(Wuk28Test, AGarbledAnswerGivesTheCleanValueOrErroneousData) {
  // Turns the integer results into text, so that they fit the same list as GetEpro's version
  // string.
  const auto n = [](std::int32_t value) { return std::to_string(value); };
  // "0102345" gives GetPosUm a three-digit value, 345, after switch digit 2. Only the GetEpro row
  // has a fourth value after its call: a failed GetEpro returns the text its field already holds,
  // not -1. Its result is copied into a std::string because the next call may overwrite that
  // field.
  const std::vector<qzservertest::GarbledRead> reads{
      {"53052", "00012", [&] { return n(SERVER_EXPORT(unit, Status)(6, &flag, &record)); }},
      {"53052", "00012", [&] { return n(SERVER_EXPORT(unit, GetPos3Tp)(6, &flag, &record)); }},
      {"53052", "0102345", [&] { return n(SERVER_EXPORT(unit, GetPosUm)(6, &flag, &record)); }},
      {"53053", "125", [&] { return n(SERVER_EXPORT(unit, ZoomStat)(6, &flag, &record)); }},
      {"53054", "V1.1", [&] { return std::string(SERVER_EXPORT(unit, GetEpro)(6, &flag, &record)); }, "V1.1"},
  };
  EXPECT_GT(qzservertest::ExpectGarbledRepliesGiveNoValue(unit.sim(), reads, flag, record), 40u);
}

TEST_F(Wuk28Test, StatusOfSevenDigits) {
  // The first five characters are the code, which leaves the seven digits 0123456 as data. The
  // three reads take 123456, 3 and 456 from the same text.
  unit.sim().Inject(qzsim::Fault::Replace("530520123456\r").For("53052"));
  EXPECT_EQ(SERVER_EXPORT(unit, Status)(6, &flag, &record), 123456);
  unit.sim().Inject(qzsim::Fault::Replace("530520123456\r").For("53052"));
  EXPECT_EQ(SERVER_EXPORT(unit, GetPos3Tp)(6, &flag, &record), 3);
  unit.sim().Inject(qzsim::Fault::Replace("530520123456\r").For("53052"));
  EXPECT_EQ(SERVER_EXPORT(unit, GetPosUm)(6, &flag, &record), 456);
  EXPECT_EQ(flag, 0u);
}

TEST_F(Wuk28Test, TheCommunicationTestComparesTheWholeEchoAndChecksItsText) {
  auto comTest = SERVER_EXPORT(unit, ComTest);
  EXPECT_EQ(comTest("AB", 6, &flag, &record), 1);
  // "ABC" begins with the text sent, so a comparison of the first two characters alone would
  // accept it. This and the empty echo below give 0 with the flag still clear: a differing echo is
  // a result, not an error.
  unit.sim().Inject(qzsim::Fault::Replace("53050ABC\r").For("53050"));
  EXPECT_EQ(comTest("AB", 6, &flag, &record), 0);
  unit.sim().Inject(qzsim::Fault::Replace("53050\r").For("53050"));
  EXPECT_EQ(comTest("AB", 6, &flag, &record), 0);
  EXPECT_EQ(flag, 0u);
  // The cast is needed for the list to compile, since a bare nullptr has a different type from the
  // string literals and no common element type could be deduced.
  for (const char* text : {"A\rB", "\n", "\x1b", static_cast<const char*>(nullptr)}) {
    Clear();
    EXPECT_EQ(comTest(text, 6, &flag, &record), 0);
    EXPECT_EQ(record.number, qz::kErrBadParameter);
    EXPECT_TRUE(unit.HostLines().empty());
  }
}

TEST_F(Wuk28Test, TheVersionFieldKeepsItsTextWhenACallFails) {
  auto getEpro = SERVER_EXPORT(unit, GetEpro);
  const char* version = getEpro(6, &flag, &record);
  EXPECT_STREQ(version, "V1.1");
  unit.sim().Inject(qzsim::Fault::Replace("53954\r").For("53054"));
  // Compares addresses, not characters: the failed call has to return the same pointer as before.
  // The next check shows that the text behind it is unchanged too.
  EXPECT_EQ(getEpro(6, &flag, &record), version) << "the same field";
  EXPECT_STREQ(version, "V1.1");
  EXPECT_EQ(flag, 1u);
  const std::string longVersion(100, 'V');
  unit.sim().Inject(qzsim::Fault::Replace("53054" + longVersion + "\r").For("53054"));
  // Of the 100 characters received, 63 are kept; the last of the 64 bytes is for the terminator.
  EXPECT_EQ(std::string(getEpro(6, &flag, &record)), std::string(kWuk28VersionBytes - 1, 'V'));

  // The text belongs to this use of the unit: after the last close a
  // failed call has no version to give.
  unit.sim().ClearFaults();
  // The fixture's open is the only one, so this close is the last and ends the use of the unit.
  // The open below starts a new one and also gives TearDown its matching close.
  close(6, &flag, &record);
  Clear();
  ASSERT_EQ(open("Tube", 6, &flag, &record), 1) << record.text;
  unit.sim().Inject(qzsim::Fault::Replace("53954\r").For("53054"));
  EXPECT_STREQ(getEpro(6, &flag, &record), "");
}

TEST(Wuk28Link, OpenCountsAndTheLastCloseSwitchesBack) {
  // The argument replaces the default settings text instead of adding to it, so Timeout has to be
  // given again.
  Wuk28Unit unit("Timeout=300\nServerOprBaudrate=19200\n");
  ASSERT_TRUE(unit.running());
  std::uint32_t flag = 0;
  ErrorRecord record{};
  auto open = SERVER_EXPORT(unit, OpenWuk28);
  auto close = SERVER_EXPORT(unit, CloseWuk28);
  auto openCount = SERVER_EXPORT(unit, Wuk28GetOpenCount);
  EXPECT_EQ(open("Tube", 6, &flag, &record), 1) << record.text;
  EXPECT_EQ(open("Tube", 10, &flag, &record), 1);
  // 19200 baud is sent as 192 after code 53051. The second open adds no line, so only the first
  // one switches the rate.
  EXPECT_EQ(unit.HostLines(), (Lines{"  ", "53051192"}));
  // The open count is asked for with null pointers for both the flag and the record, so the export
  // has to work without them.
  EXPECT_EQ(openCount(6, nullptr, nullptr), 2);
  EXPECT_EQ(close(10, &flag, &record), 1);
  EXPECT_EQ(close(6, &flag, &record), 0);
  // The single new line, 96 for 9600 baud, belongs to the close that returned 0. Each close
  // returns the number of users left, and the rate is not switched back while one remains.
  EXPECT_EQ(unit.HostLines(), (Lines{"  ", "53051192", "5305196"}));
  EXPECT_EQ(flag, 0u);
  // The kit configures only a tube, so opening for "Focus" fails. This comes after the flag check
  // because it is meant to raise an error.
  EXPECT_EQ(open("Focus", 2, &flag, &record), 0) << "not configured";
  EXPECT_EQ(record.number, qz::kErrNoDataFile);
}

TEST(Wuk28Conformance, ServesTheWuk28Tube) {
  using qz::conformance::Serves;
  // The map is taken from the source tree and the library from the build tree, so Wuk28.so must be
  // built before this test runs.
  qz::conformance::ExpectConformingServer(std::string(QZ_SOURCE_DIR) + "/kit/mic/wuk28.api",
                                          std::string(QZ_BIN_DIR) + "/Wuk28.so",
                                          {Serves(qz::server::kTube, qz::server::tube::kZoomTube)});
}

}  // namespace
