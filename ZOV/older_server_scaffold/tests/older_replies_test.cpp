// The older stands' replies read whole: one reply of each kind, as the
// stand sends it, gives its value; with one byte changed as a line fault
// changes it (high bit, a digit turned into a letter, a blank dropped or
// added) at any position, it gives the same value or none.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ZOV/older_server_scaffold/older_replies.h"
#include "ZOV/stand_link/stand_codec.h"
#include "ZOV/stand_link/testing/byte_changes.h"

namespace {

using qzlinktest::ExpectWholeOrNothing;

// One table row of the sweep test; the check is stored as a function so that the loop can run it
// under the row's trace.
struct Kind {
  std::string name;
  std::function<std::size_t()> sweep;
};

// Read is a template parameter because the parsers return different optional types; wrapping them
// in a lambda gives one Kind type for the table. The optional text is the filter's name in two of
// the rows: its characters are not restricted to digits, so a changed "R1A" is read as readily as
// "R12".
template <typename Read>
Kind Sweep(std::string name, std::string data, Read read, std::string text = {}) {
  // Captured by value, since the sweep runs after these arguments are gone.
  return {name + " \"" + data + "\"", [data, read, text] { return ExpectWholeOrNothing(data, read, text); }};
}

// Binds a shape to ParseWord, giving the one-argument reader that Sweep expects.
auto Word(qzolder::WordShape shape) {
  return [shape](std::string_view data) { return qzolder::ParseWord(data, shape); };
}

TEST(OlderRepliesTest, EveryReplyKindIsTakenWholeOrNotAtAll) {
  // The counts given to ParseRecord leave out the key: "6314" is followed by nine numbers, "673"
  // by one. The filter rows pass the entry from 1, so the data "11..." belongs to entry 12 and
  // "0..." to entry 1.
  const Kind kinds[] = {
      Sweep("number", "1250", qzlink::WholeNumber),
      Sweep("negative number", "-35", qzlink::WholeNumber),
      Sweep("nosepiece position", "3", qzolder::ParseNosepiecePosition),
      Sweep("no nosepiece", " ", qzolder::ParseNosepiecePosition),
      Sweep("firmware", "V2.39", qzolder::ParseFirmwareVersion),
      Sweep("error word", "000100000", Word(qzolder::kErrorWord)),
      Sweep("status word", "011", Word(qzolder::kStatusWord)),
      Sweep("change word", "100010", Word(qzolder::kChangeWord)),
      Sweep("unit change news", "1", Word(qzolder::kUnitChangeNews)),
      Sweep("unit change word", "2001000100", Word(qzolder::kUnitChangeWord)),
      Sweep("focus state", "00000001", Word(qzolder::kFocusState)),
      Sweep("nosepiece state", "017", Word(qzolder::kNosepieceState)),
      Sweep("aperture state", "0001", Word(qzolder::kApertureState)),
      Sweep("objective record", "6314 40 2 1 0 3 1 60 70 45000",
            [](std::string_view data) { return qzolder::ParseRecord(data, "6314", 9); }),
      Sweep("cube record", "673 12", [](std::string_view data) { return qzolder::ParseRecord(data, "673", 1); }),
      Sweep("IC turret record", "662 -3", [](std::string_view data) { return qzolder::ParseRecord(data, "662", 1); }),
      Sweep("stand settings", "501 1", [](std::string_view data) { return qzolder::ParseSwitchRecord(data, "501"); }),
      Sweep("stand filter name", "11R121", [](std::string_view data) { return qzolder::ParseStandFilterName(data, 12); },
            "R12"),
      Sweep("short stand filter name", "11  A1",
            [](std::string_view data) { return qzolder::ParseStandFilterName(data, 12); }),
      Sweep("first stand filter name", "0R010",
            [](std::string_view data) { return qzolder::ParseStandFilterName(data, 1); }, "R01"),
  };
  for (const Kind& kind : kinds) {
    // Without the trace a failure inside the shared sweep would not tell which reply it was.
    SCOPED_TRACE(kind.name);
    // Keeps a sweep that tried next to nothing from passing; the bound holds for the one-character
    // replies too.
    EXPECT_GT(kind.sweep(), 2u);
  }
}

TEST(OlderRepliesTest, EachCharacterAndFieldIsWhatBelongsThere) {
  // A blank is a valid reply meaning no nosepiece, so it gives 0 and not nullopt; a blank behind
  // the number does no harm.
  EXPECT_EQ(qzolder::ParseNosepiecePosition(" "), 0);
  EXPECT_EQ(qzolder::ParseNosepiecePosition("3 "), 3);
  EXPECT_EQ(qzolder::ParseFirmwareVersion("V2.4"), 2.4);
  // "V" is too short and "2.4" has no letter. "VInf", "VNaN", "V2.", "V.4" and "V2.4x" fail the
  // digit test at the ends, "V1e3" the character set and "V2.4.1" the search for a second point.
  for (const char* version : {"VInf", "VNaN", "V2.", "V.4", "V2.4.1", "V2.4x", "2.4", "V1e3", "V"}) {
    EXPECT_EQ(qzolder::ParseFirmwareVersion(version), std::nullopt) << version;
  }
  // Eight characters where the error word has nine.
  EXPECT_EQ(qzolder::ParseWord("00010000", qzolder::kErrorWord), std::nullopt);
  // Ten characters, and a '2' that the alphabet "01" lacks.
  EXPECT_EQ(qzolder::ParseWord("0001000002", qzolder::kErrorWord), std::nullopt);
  // The unit change word's alphabet is "012", so '2' passes here and '3' in the next check does
  // not.
  EXPECT_EQ(qzolder::ParseWord("2000000000", qzolder::kUnitChangeWord), "2000000000");
  EXPECT_EQ(qzolder::ParseWord("3000000000", qzolder::kUnitChangeWord), std::nullopt);
  EXPECT_EQ(qzolder::ParseRecord("631 5 0 1 0 1 0 4 6 0", "631", 9),
            (std::vector<std::int32_t>{5, 0, 1, 0, 1, 0, 4, 6, 0}));
  // The right number of fields under another record's key.
  EXPECT_EQ(qzolder::ParseRecord("632 5 0 1 0 1 0 4 6 0", "631", 9), std::nullopt);
  // Eight numbers, then ten, where nine are asked for: a short record is not filled up and a long
  // one not cut.
  EXPECT_EQ(qzolder::ParseRecord("631 5 0 1 0 1 0 4 6", "631", 9), std::nullopt);
  EXPECT_EQ(qzolder::ParseRecord("631 5 0 1 0 1 0 4 6 0 0", "631", 9), std::nullopt);
  EXPECT_EQ(qzolder::ParseSwitchRecord("500 0", "500"), 0);
  EXPECT_EQ(qzolder::ParseSwitchRecord("500 2", "500"), std::nullopt);
  EXPECT_EQ(qzolder::ParseStandFilterName("11  A1", 12), (qzolder::StandFilterName{"A", 1}));
  // Three blanks are a valid entry with an empty name.
  EXPECT_EQ(qzolder::ParseStandFilterName("11   0", 12), (qzolder::StandFilterName{"", 0}));
  // "12" is the number sent for entry 13, so the reply answers another request.
  EXPECT_EQ(qzolder::ParseStandFilterName("12  A1", 12), std::nullopt);
  // The name field is " A ": the leading blank is padding, the one behind the name is an error.
  EXPECT_EQ(qzolder::ParseStandFilterName("11 A 1", 12), std::nullopt);
  EXPECT_EQ(qzolder::ParseStandFilterName("11  A2", 12), std::nullopt);
}

}  // namespace
