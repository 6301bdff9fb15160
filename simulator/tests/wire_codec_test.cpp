// Parsing and forming the lines of the three dialects.
#include "simulator/wire_codec.h"

#include <gtest/gtest.h>

namespace {

using qzsim::Dialect;
using qzsim::LineError;
using qzsim::WireCommand;

// A blank or malformed row has its flags and unit compared but nothing else, so -1, "" and {} in
// its other columns are mere fillers. Expected values there must not be taken as a promise about
// what the parser leaves in those fields.
struct ParseCase {
  Dialect dialect;
  const char* line;
  int unit;
  int number;
  const char* params;
  std::vector<std::string> args;
  bool blank;
  bool malformed;
  bool bypass;
};

TEST(WireCodecTest, ParsesLinesOfEachDialect) {
  // The rows set the dialects' separators against each other. In the current one a blank parts the
  // code from its parameters and belongs to neither; in the older one the parameters start right
  // after the five digits, so a blank there stays in params. "50042 11  A1" gives params " 11  A1"
  // with its blanks, while args holds just "11" and "A1".
  const ParseCase kCases[] = {
      {Dialect::kCurrent, "71022 4800", 71, 22, "4800", {"4800"}, false, false, false},
      {Dialect::kCurrent, "70022 96 0", 70, 22, "96 0", {"96", "0"}, false, false, false},
      {Dialect::kCurrent, "76027 I", 76, 27, "I", {"I"}, false, false, false},
      {Dialect::kCurrent, "71023", 71, 23, "", {}, false, false, false},
      {Dialect::kCurrent, "76027 ", 76, 27, "", {}, false, false, false},
      {Dialect::kCurrent, "7102212", 71, -1, "", {}, false, true, false},  // parameter without its blank
      {Dialect::kCurrent, "7a022", -1, -1, "", {}, false, true, false},
      {Dialect::kCurrent, "  ", -1, -1, "", {}, true, false, false},
      {Dialect::kCurrent, "", -1, -1, "", {}, true, false, false},
      {Dialect::kOlder, "50006120", 50, 6, "120", {"120"}, false, false, false},
      {Dialect::kOlder, "10002100 -50", 10, 2, "100 -50", {"100", "-50"}, false, false, false},
      {Dialect::kOlder, "50038633 1 2", 50, 38, "633 1 2", {"633", "1", "2"}, false, false, false},
      {Dialect::kOlder, "50042 11  A1", 50, 42, " 11  A1", {"11", "A1"}, false, false, false},
      {Dialect::kOlder, "5001", 50, -1, "", {}, false, true, false},
      {Dialect::kStereo, "70 30 1200", 70, 30, "1200", {"1200"}, false, false, false},
      {Dialect::kStereo, "70 01", 70, 1, "", {}, false, false, false},
      {Dialect::kStereo, "60 33 1 2 3", 60, 33, "1 2 3", {"1", "2", "3"}, false, false, false},
      {Dialect::kStereo, "71040 1234", 71, 40, "1234", {"1234"}, false, false, true},
      {Dialect::kStereo, "71001 ", 71, 1, "", {}, false, false, true},
      {Dialect::kStereo, "70 3x", 70, -1, "", {}, false, true, false},
      {Dialect::kStereo, "700 1", 70, -1, "", {}, false, true, false},
  };
  for (const ParseCase& c : kCases) {
    const WireCommand command = qzsim::ParseLine(c.dialect, c.line);
    EXPECT_EQ(command.blank, c.blank) << c.line;
    EXPECT_EQ(command.malformed, c.malformed) << c.line;
    EXPECT_EQ(command.unit, c.unit) << c.line;
    // The unit is compared before this point because it can be known even when the rest is bad:
    // "7102212" still gives 71, whereas "7a022" gives -1.
    if (c.blank || c.malformed) continue;
    EXPECT_EQ(command.number, c.number) << c.line;
    EXPECT_EQ(command.params, c.params) << c.line;
    EXPECT_EQ(command.args, c.args) << c.line;
    EXPECT_EQ(command.bypass, c.bypass) << c.line;
    EXPECT_EQ(command.code, qzsim::FormatCode(c.unit, c.number)) << c.line;
  }
}

// Who supplies the blank before the data differs. For the current and older dialects it is part of
// the data passed in, so " 4800" yields "71023 4800"; for stereo the formatter adds it, so "1200"
// yields "70 32 1200".
TEST(WireCodecTest, FormsRepliesAcknowledgesAndMessages) {
  const WireCommand current = qzsim::ParseLine(Dialect::kCurrent, "71023");
  EXPECT_EQ(qzsim::FormatReply(Dialect::kCurrent, current, " 4800"), "71023 4800\r");
  EXPECT_EQ(qzsim::FormatAck(Dialect::kCurrent, current), "71023\r");
  const WireCommand older = qzsim::ParseLine(Dialect::kOlder, "50008");
  EXPECT_EQ(qzsim::FormatReply(Dialect::kOlder, older, "-120"), "50008-120\r");
  EXPECT_EQ(qzsim::FormatReply(Dialect::kOlder, older, " 12"), "50008 12\r");  // a blank in the data is data
  const WireCommand stereo = qzsim::ParseLine(Dialect::kStereo, "70 32");
  EXPECT_EQ(qzsim::FormatReply(Dialect::kStereo, stereo, "1200"), "70 32 1200\r");
  const WireCommand bypass = qzsim::ParseLine(Dialect::kStereo, "71040 1234");
  // A bypass acknowledge repeats the parameters and splits the code, so "71040 1234" comes back as
  // "71 40 1234"; the current dialect's acknowledge is the bare code.
  EXPECT_EQ(qzsim::FormatAck(Dialect::kStereo, bypass), "71 40 1234\r");
  EXPECT_EQ(qzsim::FormatEvent("71023", " 4800"), "$71023 4800\r");
}

TEST(WireCodecTest, FormsErrorLines) {
  struct Case {
    Dialect dialect;
    int unit;
    int number;
    LineError error;
    const char* line;
  };
  // In the five-digit dialects an error on a command puts a class digit between the unit and the
  // two-digit number: 71, 1 and 22 make 71122, and an unknown command 50 on unit 77 makes 77950.
  // Absent unit, unknown id and malformed line use the fixed endings 997, 998 and 999, without the
  // command number. Stereo drops the number as well and sends 250 with a class, where busy and
  // execution share 4.
  const Case kCases[] = {
      {Dialect::kCurrent, 71, 22, LineError::kIllegalParameter, "71122\r"},
      {Dialect::kCurrent, 76, 23, LineError::kBusy, "76223\r"},
      {Dialect::kCurrent, 76, 31, LineError::kExecution, "76331\r"},
      {Dialect::kCurrent, 74, 1, LineError::kUnitAbsent, "74997\r"},
      {Dialect::kCurrent, 12, 1, LineError::kIdUnknown, "12998\r"},
      {Dialect::kCurrent, 70, -1, LineError::kMalformed, "70999\r"},
      {Dialect::kCurrent, 77, 50, LineError::kUnknownCommand, "77950\r"},
      {Dialect::kOlder, 50, 6, LineError::kIllegalParameter, "50106\r"},
      {Dialect::kOlder, 11, 23, LineError::kUnitAbsent, "11997\r"},
      {Dialect::kStereo, 70, 99, LineError::kUnknownCommand, "70 250 1\r"},
      {Dialect::kStereo, 70, 30, LineError::kIllegalParameter, "70 250 2\r"},
      {Dialect::kStereo, 60, -1, LineError::kMalformed, "60 250 3\r"},
      {Dialect::kStereo, 70, 30, LineError::kBusy, "70 250 4\r"},
      {Dialect::kStereo, 70, 30, LineError::kExecution, "70 250 4\r"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(qzsim::FormatError(c.dialect, c.unit, c.number, c.error), c.line);
  }
}

TEST(WireCodecTest, ReadsStrictDecimalNumbers) {
  EXPECT_EQ(qzsim::ParseInt("4800"), 4800);
  EXPECT_EQ(qzsim::ParseInt("-50"), -50);
  EXPECT_EQ(qzsim::ParseInt("+7"), 7);
  // The result is tested for being absent, not for being zero; a caller can thus tell a missing
  // number from a 0.
  EXPECT_FALSE(qzsim::ParseInt(""));
  EXPECT_FALSE(qzsim::ParseInt("-"));
  EXPECT_FALSE(qzsim::ParseInt("12a"));
  // Leading blanks are not skipped, so older-dialect params that begin with a blank do not read as
  // one number.
  EXPECT_FALSE(qzsim::ParseInt(" 12"));
  // This value would still fit in 64 bits, so the parser's limit is tighter than the range of its
  // result type.
  EXPECT_FALSE(qzsim::ParseInt("1234567890123456789"));
}

}  // namespace
