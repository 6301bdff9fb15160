// The stand command codec by tables: command lines, reply and error lines,
// the lines of an answer, reply fields, device tags.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ZOV/stand_link/stand_codec.h"
#include "ZOV/stand_link/testing/byte_changes.h"

namespace {

using qzlink::LineKind;

// CommandLine puts no blank between code and parameters: "50007" and "96" give "5000796". A
// command that needs a blank must bring it at the start of its parameters.
TEST(StandCodecTest, CommandLinesJoinCodeParametersAndCrUpToTheirLimit) {
  EXPECT_EQ(qzlink::CommandLine("70022", " 96 0"), "70022 96 0\r");
  EXPECT_EQ(qzlink::CommandLine("50007", "96"), "5000796\r");
  EXPECT_EQ(qzlink::CommandLine("70001", ""), "70001\r");
  // 257 characters is the longest parameter text accepted: 5 for the code, 257 and the CR make
  // 263. One character more gives no line at all, not a shortened one.
  const std::string params(257, 'x');
  EXPECT_EQ(qzlink::CommandLine("71022", params)->size(), 263u);
  EXPECT_FALSE(qzlink::CommandLine("71022", params + "x"));
}

// The limit is inclusive, and an empty text is accepted. The text with a NUL inside is built with
// an explicit length, since a plain literal would end at the NUL and be tested as "G".
TEST(StandCodecTest, CommandTextRefusesControlCharactersAndOverlongText) {
  const struct {
    std::string text;
    std::size_t max;
    bool accepted;
  } cases[] = {
      {"GFP", 3, true},      {"", 3, true},          {"GFPX", 3, false},  {"G\rP", 3, false},
      {"G\nP", 3, false},    {std::string("G\0P", 3), 3, false},         {"G\tP", 3, false},
      {"G\x7fP", 3, false},  {"Bl\xe4u", 4, true},  // bytes above 0x7F are text of the code page
  };
  for (const auto& c : cases) EXPECT_EQ(qzlink::IsCommandText(c.text, c.max), c.accepted) << c.text;
}

// Reply data with a byte that is no printable character is a line fault.
TEST(StandCodecTest, PrintableReplyDataHoldsOnlyPrintableCharacters) {
  // Stricter than IsCommandText: bytes above 0x7F are refused here. Literals such as "\x9a" "5"
  // are split because a hex escape takes in every hex digit that follows it, and the 5 would
  // become part of the escape.
  const struct {
    std::string data;
    bool printable;
  } cases[] = {
      {" 1 2 5 45", true},  {"", true},          {" ~!", true},           {" 2 1 1\x9a" "5", false},
      {" R\xb5" "50", false},  {" \xc8", false},    {" \xa0", false},        {" 1\r", false},
      {" \t1", false},      {"\x7f", false},     {std::string("1\0", 2), false},
  };
  for (const auto& c : cases) EXPECT_EQ(qzlink::IsPrintable(c.data), c.printable) << c.data;
}

// For 71023 an error line either puts 1, 2 or 3 in place of the third digit (71123, 71223, 71323
// give 509 to 511) or is the unit's 71 followed by 950, 997, 998 or 999 (508, 507, 506, 505). The
// last two digits must match in the first form, so 71124 belongs to another command. Only the
// first five characters of the code count, and answer data keeps its leading blank.
TEST(StandCodecTest, ReplyLinesAreAnswersErrorsOrOtherLines) {
  const struct {
    const char* line;
    const char* code;
    LineKind kind;
    const char* data;
    std::int32_t error;
  } cases[] = {
      {"71023 400000", "71023", LineKind::kAnswer, " 400000", 0},
      {"71023", "71023", LineKind::kAnswer, "", 0},
      {"71022", "71022 100", LineKind::kAnswer, "", 0},  // a whole command as the code
      {"71123", "71023", LineKind::kError, "", 509},
      {"71223", "71023", LineKind::kError, "", 510},
      {"71323", "71023", LineKind::kError, "", 511},
      {"71997", "71023", LineKind::kError, "", 507},
      {"71998", "71023", LineKind::kError, "", 506},
      {"71999", "71023", LineKind::kError, "", 505},
      {"71950", "71023", LineKind::kError, "", 508},
      {"71124", "71023", LineKind::kOther, "", 0},  // another command's error
      {"71423", "71023", LineKind::kOther, "", 0},
      {"71024", "71023", LineKind::kOther, "", 0},  // another command's answer
      {"72023 5", "71023", LineKind::kOther, "", 0},
      {"7102", "71023", LineKind::kOther, "", 0},   // too short to be the answer
      {"719", "71023", LineKind::kOther, "", 0},    // too short to be an error line
      {"71", "71023", LineKind::kOther, "", 0},
      {"", "71023", LineKind::kOther, "", 0},
      {"71023 5", "7102", LineKind::kOther, "", 0},  // a code too short matches nothing
  };
  for (const auto& c : cases) {
    const qzlink::ParsedLine parsed = qzlink::ParseReplyLine(c.line, c.code);
    EXPECT_EQ(parsed.kind, c.kind) << c.line << " / " << c.code;
    EXPECT_EQ(parsed.data, c.data) << c.line;
    EXPECT_EQ(parsed.error, c.error) << c.line;
  }
}

// Empty lines between CRs are skipped, not returned. In the first case Next gives "71023 1" and
// "72023 2", while "7302" has no CR yet and is left to Rest.
TEST(StandCodecTest, AnswerLinesAreTheCrTerminatedLinesAndKeepACutLineApart) {
  const struct {
    const char* answer;
    std::vector<std::string> lines;
    const char* rest;
  } cases[] = {
      {"\r\r71023 1\r\r72023 2\r7302", {"71023 1", "72023 2"}, "7302"},
      {"71023 1\r", {"71023 1"}, ""},
      {"\r\r\r", {}, ""},
      {"", {}, ""},
      {"71023", {}, "71023"},
      {"\r\r71", {}, "71"},
  };
  for (const auto& c : cases) {
    qzlink::AnswerLines lines(c.answer);
    std::vector<std::string> got;
    while (const auto line = lines.Next()) got.emplace_back(*line);
    EXPECT_EQ(got, c.lines) << c.answer;
    // Looked at only after Next has run out, when what remains is the unterminated tail.
    EXPECT_EQ(lines.Rest(), c.rest) << c.answer;
  }
}

// A number field is a whole number that fits 32 bits, or it is no number:
// digits followed by anything but a blank, or too many of them, are not
// taken as the value they begin with.
TEST(StandCodecTest, ANumberFieldIsAWholeNumberThatFits) {
  // The limits are not symmetric: -2147483648 fits, 2147483648 does not. Only a blank separates
  // fields, so a tab in front makes the text no number.
  const struct {
    const char* text;
    std::optional<std::int32_t> number;
  } cases[] = {
      {"123", 123},
      {"007", 7},
      {" 12 x", 12},  // the later fields are not looked at
      {"  -0", 0},
      {" 2147483647", INT32_MAX},
      {" -2147483648", INT32_MIN},
      {" 12x", std::nullopt},
      {" 1e3", std::nullopt},
      {" 0x10", std::nullopt},
      {" 12.5", std::nullopt},
      {" 5-", std::nullopt},
      {" --5", std::nullopt},
      {" - 5", std::nullopt},
      {" +", std::nullopt},
      {"\t5", std::nullopt},
      {" 2147483648", std::nullopt},
      {" -2147483649", std::nullopt},
      {" 3000000000", std::nullopt},
      {" 99999999999", std::nullopt},
      {" 123456789012345678901234567890", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(qzlink::LeadingNumber(c.text), c.number) << "'" << c.text << "'";
  // Fields count from 0, and only the one asked for is judged: "2x" as field 1 gives nothing,
  // while the bad "3x" behind a good field 1 does no harm.
  EXPECT_EQ(qzlink::FieldNumber(" 1 2x 3", 1), std::nullopt);
  EXPECT_EQ(qzlink::FieldNumber(" 1 2 3x", 1), 2);
  EXPECT_EQ(qzlink::FieldNumber(" 1 3000000000", 1), std::nullopt);
}

TEST(StandCodecTest, FieldsOfShortRepliesAreNotSet) {
  const struct {
    const char* text;
    std::optional<std::int32_t> number;
  } numbers[] = {
      {" 123", 123}, {" -45", -45}, {"+7", 7}, {"", std::nullopt},
      {" ", std::nullopt}, {"abc", std::nullopt}, {" -", std::nullopt},
  };
  for (const auto& c : numbers) EXPECT_EQ(qzlink::LeadingNumber(c.text), c.number) << "'" << c.text << "'";
  EXPECT_EQ(qzlink::FieldNumber(" 1 3 9 5", 3), 5);
  EXPECT_EQ(qzlink::FieldNumber(" 1 3 9 5", 4), std::nullopt);
  EXPECT_EQ(qzlink::FieldNumber(" 1 X", 1), std::nullopt);
  // CharAt counts characters, not fields, so the leading blank is position 0 and the digit
  // position 1. A position past the end gives no value.
  EXPECT_EQ(qzlink::CharAt(" 1", 1), '1');
  EXPECT_EQ(qzlink::CharAt(" 1", 2), std::nullopt);
  EXPECT_EQ(qzlink::Fields("  a b  c "), (std::vector<std::string_view>{"a", "b", "c"}));
}

// A reply is taken whole or not at all: printable, exactly its fields,
// each field what belongs there.
TEST(StandCodecTest, AReplyIsTakenWholeFieldByField) {
  // Code returns the position in this table, so the order of the entries matters: PH1 gives 2. A
  // text that is not in the table, such as PH9, gives no value.
  static constexpr std::string_view kPhases[] = {"--", "PH0", "PH1"};
  const qzlink::WholeReply record(" 1 3 2 PH1", 4);
  ASSERT_TRUE(record);
  EXPECT_TRUE(record.Echo(0, 1) && record.Echo(1, 3) && record.Echo(2, 2));
  EXPECT_FALSE(record.Echo(1, 4));
  EXPECT_EQ(record.Code(3, kPhases), 2u);
  EXPECT_EQ(record.Text(3, 3), "PH1");
  // PH1 has three characters, and with a limit of 2 it is refused, not cut to "PH".
  EXPECT_EQ(record.Text(3, 2), std::nullopt);
  EXPECT_EQ(record.Number(3), std::nullopt);
  EXPECT_EQ(record.Field(4), std::nullopt);
  EXPECT_EQ(qzlink::WholeReply(" 1 3 2 PH9", 4).Code(3, kPhases), std::nullopt);
  // Letter gives the position in the list of letters, H being 1 in "-HAB". The field must be that
  // single letter, so "HA" gives nothing.
  EXPECT_EQ(qzlink::WholeReply(" 2 H", 2).Letter(1, "-HAB"), 1u);
  EXPECT_EQ(qzlink::WholeReply(" 2 HA", 2).Letter(1, "-HAB"), std::nullopt);
  EXPECT_TRUE(qzlink::WholeReply("631 5", 2).EchoText(0, "631"));
  EXPECT_FALSE(qzlink::WholeReply("63 1 5", 2).EchoText(0, "631"));
  // Not whole: no field at all.
  for (const auto& [data, fields] : {std::pair<std::string, std::size_t>{" 1 3 2", 4}, {" 1 3 2 PH1 7", 4},
                                     {" 1 3\xb2 PH1", 4}, {"", qzlink::WholeReply::kAnyFields},
                                     {"   ", qzlink::WholeReply::kAnyFields}, {" 1\t2", 2}}) {
    // kAnyFields lifts the exact count but still asks for at least one field, so empty and blank
    // data fail. A reply that is not whole shows no fields, which keeps a caller from using the
    // good ones at its start.
    const qzlink::WholeReply reply(data, fields);
    EXPECT_FALSE(reply) << data;
    EXPECT_EQ(reply.size(), 0u);
    EXPECT_EQ(reply.Field(0), std::nullopt);
  }
  EXPECT_EQ(qzlink::WholeReply(" A B C", qzlink::WholeReply::kAnyFields).size(), 3u);
}

// Blanks around the number are allowed, but a second field makes the reply no number, even where
// the first one is good.
TEST(StandCodecTest, AWholeNumberIsTheReplysOneField) {
  EXPECT_EQ(qzlink::WholeNumber(" 400000"), 400000);
  EXPECT_EQ(qzlink::WholeNumber("-12 "), -12);
  for (const char* data : {" 12 7", " 1 2", "", " ", " 12x", " 1\xb2", " 3000000000"}) {
    EXPECT_EQ(qzlink::WholeNumber(data), std::nullopt) << data;
  }
  // The fallback stands in only for a blank reply. Data that is there but wrong, like " 5 5",
  // still gives no value, so a faulty line is not mistaken for an empty one.
  EXPECT_EQ(qzlink::WholeNumberOr("  ", -1), -1);
  EXPECT_EQ(qzlink::WholeNumberOr(" 5", -1), 5);
  EXPECT_EQ(qzlink::WholeNumberOr(" 5 5", -1), std::nullopt);
  EXPECT_GT(qzlinktest::ExpectWholeOrNothing(" 1250", qzlink::WholeNumber), 10u);
  // The word must have exactly nine characters, all from the given set. "00001000 " has the right
  // length but fails on its blank.
  EXPECT_TRUE(qzlink::IsWord("000010001", 9, "01"));
  EXPECT_FALSE(qzlink::IsWord("00001000", 9, "01"));
  EXPECT_FALSE(qzlink::IsWord("0000100010", 9, "01"));
  EXPECT_FALSE(qzlink::IsWord("00001000 ", 9, "01"));
  EXPECT_FALSE(qzlink::IsWord("0000\xb1" "0001", 9, "01"));
}

TEST(StandCodecTest, DeviceTagsKnowTheirIdentityAndBaudSwitch) {
  for (const char* tag : {"KEM", "OSKA", "KEV", "QZHU", "QZHO", "WUK28", "QZVUD", "QZWU", "QZKEV2", "REVAR2",
                          "QZPGYV", "QZPE", "QZHU2", "QZ4000", "QZ5000", "QZ6000", "QZGYK"}) {
    // ASSERT ends the test at an unknown tag, before the code below dereferences what
    // FindDeviceTag returns for these names.
    ASSERT_NE(qzlink::FindDeviceTag(tag), nullptr) << tag;
  }
  // Tags are matched with their case, and an unknown or empty one gives null.
  EXPECT_EQ(qzlink::FindDeviceTag("qzkev2"), nullptr);
  EXPECT_EQ(qzlink::FindDeviceTag(""), nullptr);

  // What a device must answer is not simply its tag: QZPGYV is satisfied by "QZPGY". Case counts
  // for QZKEV2 but not for QZGYK, whose name is also found behind a prefix. KEM is known by its
  // 50999 line.
  const struct {
    const char* tag;
    const char* answer;
    bool matches;
  } identities[] = {
      {"QZKEV2", " QZKEV2 70 71 72", true}, {"QZKEV2", " qzkev2 70", false}, {"QZPGYV", " QZPGY 70 71", true},
      {"QZGYK", " SKERO-Qzgyk", true},     {"QZGYK", " qzgyk", true},        {"QZGYK", " GYK", false},
      {"KEM", "50999\r", true},            {"QZWU", "70999\r", false},       {"QZPE", " QZPE 70", true},
  };
  for (const auto& c : identities) {
    EXPECT_EQ(qzlink::IdentityMatches(*qzlink::FindDeviceTag(c.tag), c.answer), c.matches) << c.tag << c.answer;
  }

  const qzlink::DeviceTag& current = *qzlink::FindDeviceTag("QZKEV2");
  EXPECT_EQ(current.baudCommand, "70022");
  // The rate is sent in hundreds, 19200 as 192. The leading blank is part of the parameter because
  // CommandLine adds none, and the last argument is appended for 0 and 1 but left out for 2. The
  // older KEM takes the bare "96", without blank or second value.
  EXPECT_EQ(qzlink::BaudParameter(current, 19200, 0), " 192 0");
  EXPECT_EQ(qzlink::BaudParameter(current, 19200, 1), " 192 1");
  EXPECT_EQ(qzlink::BaudParameter(current, 9600, 2), " 96");
  EXPECT_EQ(qzlink::FindDeviceTag("QZGYK")->baudCommand, "20022");
  const qzlink::DeviceTag& older = *qzlink::FindDeviceTag("KEM");
  EXPECT_EQ(qzlink::BaudParameter(older, 9600, 0), "96");
  // An empty baud command marks a tag for which there is no command to switch the rate.
  EXPECT_TRUE(qzlink::FindDeviceTag("QZVUD")->baudCommand.empty());
  EXPECT_FALSE(qzlink::FindDeviceTag("QZWU")->retriesAtOperationalRate);
}

}  // namespace
