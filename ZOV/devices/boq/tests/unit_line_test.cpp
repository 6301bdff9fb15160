// The stereo units' line format: command lines, the reply parser and what
// its results report, the traffic log's lines and file name.
#include <gtest/gtest.h>

#include <string>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/devices/boq/unit_line.h"

namespace {

using namespace std::string_literals;

TEST(BoqLine, CommandLines) {
  // The command number is padded to two digits, so command 1 goes out as "01" while 33 stays as it
  // is.
  EXPECT_EQ(boq::CommandText(70, 1, {}), "70 01");
  EXPECT_EQ(boq::CommandText(70, 33, {1000}), "70 33 1000");
  EXPECT_EQ(boq::CommandText(70, 31, {-200}), "70 31 -200");
  EXPECT_EQ(boq::CommandText(60, 30, {1, 2, 3}), "60 30 1 2 3");
  EXPECT_EQ(boq::CommandText(60, 30, {1, 2, 3, 4}), "60 30") << "more than three: none";
  // 2147483648 is one more than a 32-bit signed number can hold, so parameters must stay 64 bits
  // wide up to the text or this value would wrap.
  EXPECT_EQ(boq::CommandText(70, 33, {2147483648LL}), "70 33 2147483648");
}

// Which command a written line asks, and which replies answer it: the
// pass-through writes five-digit commands as they are.
TEST(BoqLine, TheAnswerIsTheAskedUnitsReplyToTheAskedCommand) {
  // The written line goes through AskedBy and its result, with the reply, through Answers, so each
  // row checks both functions together.
  struct Case {
    std::string written;
    std::string reply;
    bool answers;
  };
  // Words are compared as numbers, so "70 1" answers "70 01", while "70 3" does not answer "70 32"
  // although it is the start of it. "71 x" names a unit but no readable command, so any reply of
  // unit 71 fits. "x 45" and the blank line name no unit, so every reply fits. In a reply the unit
  // must stand alone: "710 45 1" is refused for 71.
  const Case cases[] = {
      {"70 32", "70 32 20000\r", true},     {"70 32", "70 250 2\r", true},      {"70 32", "60 32 555\r", false},
      {"70 32", "70 33 1000\r", false},     {"70 32", "70 3\r", false},         {"70 32", "\x9f\xe3\xb4", false},
      {"70 01", "70 1 ORVIA BOQ\r", true},  {"71040 1234", "71 40 1234\r", true}, {"71040 1234", "71 4 1234\r", false},
      {"71 45", "71 45 1234\r", true},      {"71045 ", "61 45 1\r", false},      {"71045 ", "710 45 1\r", false},
      {"71 x", "71 45 1\r", true},          {"x 45", "60 45 1\r", true},         {" ", "60 30 2000\r", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(boq::Answers(c.reply, boq::AskedBy(c.written)), c.answers) << c.written << " / " << c.reply;
  }
}

TEST(BoqLine, RepliesAndErrorReplies) {
  struct Case {
    std::string received;
    boq::ReplyResult result;
    std::string data;
  };
  // The length limit counts the CR: "70 32\r" has six characters and passes with empty data, "70
  // 32" has five and does not. In "71045 1234" the unit takes "71", the command word is then "045"
  // and the data "1234". The row with a NUL needs the s suffix, since a plain literal would
  // already end at the NUL and ParseReply would never see the bytes behind it.
  const Case cases[] = {
      {"70 32 20000\r", boq::kReplyOk, "20000"},
      {"60 01 ORVIA XJ MOTOR ZOOM\r", boq::kReplyOk, "ORVIA XJ MOTOR ZOOM"},
      {"  70 35 33\r", boq::kReplyOk, "33"},
      {"70 32\r", boq::kReplyOk, ""},
      {"71 45 1234\r", boq::kReplyOk, "1234"},
      {"71045 1234\r", boq::kReplyOk, "1234"},  // a unit of two characters, whatever follows
      {"70 250 1\r", boq::kReplyParameterError, "1"},
      {"70 250 2\r", boq::kReplyParameterError, "2"},
      {"60 250 3\r", boq::kReplyParameterError, "3"},
      {"70 250 4\r", boq::kReplyDeviceError, "4"},
      {"70 250 7\r", boq::kReplyOk, "7"},  // taken as a good reply
      {"70 250\r", boq::kReplyOk, ""},
      {"70 250 22\r", boq::kReplyOk, "22"},
      {"70 32 100\r70 250 2\r", boq::kReplyOk, "100"},  // the first line counts
      {"70 250 2\r70 32 100\r", boq::kReplyParameterError, "2"},
      {"", boq::kReplyTooShort, ""},
      {"70 32", boq::kReplyTooShort, ""},  // five characters
      {"70 3\0 12345"s, boq::kReplyTooShort, ""},  // the bytes end at a NUL
      {"70 32 5", boq::kReplyOk, "5"},  // no CR
  };
  for (const Case& c : cases) {
    const boq::ParsedReply parsed = boq::ParseReply(c.received);
    EXPECT_EQ(parsed.result, c.result) << c.received;
    // A reply that is too short is given up before any data is cut out, so only its result is
    // compared.
    if (c.result != boq::kReplyTooShort) {
      EXPECT_EQ(parsed.data, c.data) << c.received;
    }
  }
}

TEST(BoqLine, ParseResultsReportTheirErrors) {
  struct Case {
    boq::ReplyResult result;
    std::int32_t unit;
    std::int32_t errClass;
    std::int32_t number;
    const char* text;
  };
  // The unit matters only for the too short result, whose text names the component; 71 is neither
  // focus nor zoom and gets the stand's name. ParseReply does not return kReplyLogicError, so its
  // row is reached only by this direct call.
  const Case cases[] = {
      {boq::kReplyTooShort, 70, qz::kClassStand, qz::kErrNoHardware,
       "No hardware present for component Orvia Motor Focus."},
      {boq::kReplyTooShort, 60, qz::kClassStand, qz::kErrNoHardware,
       "No hardware present for component Orvia Motor Zoom."},
      {boq::kReplyTooShort, 71, qz::kClassStand, qz::kErrNoHardware,
       "No hardware present for component Stereo Microscope Stand."},
      {boq::kReplyParameterError, 70, qz::kClassConfig, qz::kErrBadParameter,
       "Calling function has specified an invalid input parameter."},
      {boq::kReplyDeviceError, 70, qz::kClassStand, qz::kErrStandFunction, "Function error in microscope stand."},
      {boq::kReplyLogicError, 70, qz::kClassConfig, qz::kErrLogical, "Logical error."},
  };
  for (const Case& c : cases) {
    // Flag and record start cleared for each case, so the values checked below can only come from
    // this call.
    std::uint32_t flag = 0;
    ErrorRecord record{};
    boq::ReportReply(c.result, c.unit, qzlink::Caller(2, &flag, &record));
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(record.module, 2);
    EXPECT_EQ(record.errClass, c.errClass);
    EXPECT_EQ(record.number, c.number);
    EXPECT_STREQ(record.text, c.text);
  }
  // A good reply must leave the flag untouched; ReportReply returns before it uses the caller, so
  // no record is needed here.
  std::uint32_t flag = 0;
  boq::ReportReply(boq::kReplyOk, 70, qzlink::Caller(2, &flag, nullptr));
  EXPECT_EQ(flag, 0u);
}

TEST(BoqLine, UnitOfAPassThroughCommand) {
  // Only the first two characters count: "70032" and "60 30" give their unit whatever follows,
  // while "7" is too short and "x1" does not start with a digit, which both give 0.
  EXPECT_EQ(boq::UnitOfCommand("70032"), 70);
  EXPECT_EQ(boq::UnitOfCommand("60 30"), 60);
  EXPECT_EQ(boq::UnitOfCommand("7"), 0);
  EXPECT_EQ(boq::UnitOfCommand("x1"), 0);
  EXPECT_STREQ(boq::UnitName(boq::UnitOfCommand("71045")), "Stereo Microscope Stand");
}

TEST(BoqLine, LogLinesAndFileName) {
  EXPECT_EQ(boq::LogLine('W', "70 01"), "W: \"70 01\"\r\n");
  // The CR of a received line is kept inside the quotes, and the log line's own CR and LF follow
  // the closing quote.
  EXPECT_EQ(boq::LogLine('R', "70 01 X\r"), "R: \"70 01 X\r\"\r\n");
  EXPECT_EQ(boq::LogLine('R', ""), "R: \"\"\r\n");
  EXPECT_EQ(boq::LogLine('!', "CSerial::Receive() -- ReadFile() failed"),
            "!: \"CSerial::Receive() -- ReadFile() failed\"\r\n");
  std::tm december{};
  // std::tm counts years from 1900 and months from 0, so 103 and 11 must come out as 2003.12.
  december.tm_year = 2003 - 1900;
  december.tm_mon = 11;
  december.tm_mday = 6;
  december.tm_hour = 14;
  december.tm_min = 3;
  december.tm_sec = 22;
  EXPECT_EQ(boq::TrafficLogName(december), "BOQ 2003.12.06 (14.03.22).LOG");
  EXPECT_EQ(boq::TrafficLogName(december, 2), "BOQ 2003.12.06 (14.03.22) (2).LOG");
  std::tm january{};
  january.tm_year = 2024 - 1900;
  // The month stays 0 from the initialization and is printed as 01. The day is not shifted in the
  // same way, so it has to be set to 1.
  january.tm_mday = 1;
  EXPECT_EQ(boq::TrafficLogName(january), "BOQ 2024.01.01 (00.00.00).LOG");
}

}  // namespace
