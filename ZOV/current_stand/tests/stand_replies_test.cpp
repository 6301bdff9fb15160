// The current stand's replies read whole: one reply of each kind, as the
// stand sends it, gives its value; with one byte changed as a line fault
// changes it (high bit, a digit turned into a letter, a blank dropped or
// added) at any position, it gives the same value or none.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ZOV/current_stand/stand_replies.h"
#include "ZOV/stand_link/stand_codec.h"
#include "ZOV/stand_link/testing/byte_changes.h"

namespace {

using qzlinktest::ExpectWholeOrNothing;

// The sweep is type-erased because the readers return different types; this lets one array hold
// them and one loop run them.
struct Kind {
  std::string name;
  std::function<std::size_t()> sweep;  // the number of changed replies read
};

// Builds one table row. The text is handed on unchanged: rows whose value holds text name that
// text, the others leave it empty.
template <typename Read>
Kind Sweep(std::string name, std::string data, Read read, std::string text = {}) {
  // Captured by copy, because the parameters are gone when the loop in the test runs the sweep.
  // The quoted reply in the name shows a failing row's input in the trace.
  return {name + " \"" + data + "\"", [data, read, text] { return ExpectWholeOrNothing(data, read, text); }};
}

// Binds the three numbers the reply must echo in its first three fields, so that the sweep can
// call the parser with the reply alone.
auto Setting(std::int32_t turret, std::int32_t position, std::int32_t setting) {
  return [=](std::string_view data) { return qzh2::ParseObjectiveSetting(data, turret, position, setting); };
}

TEST(Qzh2StandRepliesTest, EveryReplyKindIsTakenWholeOrNotAtAll) {
  // Binds the number of entries asked for; the parser needs it to refuse a word with a field lost.
  const auto state = [](std::size_t entries) {
    return [entries](std::string_view data) { return qzh2::ParseStateWord(data, entries); };
  };
  // Bound arguments have to agree with the echo in the row's reply, or the unchanged reply would
  // already give nothing: " 1 3 8 45000" goes with Setting(1, 3, 8). A filter entry carries its
  // type one lower than it is asked for, so " 39 4 R050" is read with 5 and " 39 0 GN1" with 1.
  const Kind kinds[] = {
      Sweep("unit list", " QZKEV2 70 71 72 73 76 77 78 85", qzh2::ParseUnitList),
      Sweep("description", " FOCUS DRIVE", qzh2::ParseText, " FOCUS DRIVE"),
      Sweep("version", " FOCUS V1.0", qzh2::ParseText, " FOCUS V1.0"),
      Sweep("condenser disk name", " DISKC", qzh2::ParseText, " DISKC"),
      Sweep("number", " 400000", qzlink::WholeNumber),
      Sweep("negative number", " -1250", qzlink::WholeNumber),
      Sweep("focus state", " 0 1 0 0 1", state(5)),
      Sweep("nosepiece state", " 1 0 1 1", state(4)),
      Sweep("immersion", " D", qzh2::ParseImmersion),
      Sweep("stand switch", " 1", qzh2::ParseSwitch),
      Sweep("turret type", " 1 6", qzh2::ParseTurretIdentity),
      Sweep("magnification", " 1 3 1 20", Setting(1, 3, 1)),
      Sweep("magnification 1.25", " 2 1 1 1.25", Setting(2, 1, 1)),
      Sweep("phase ring", " 1 3 2 PH1", Setting(1, 3, 2)),
      Sweep("immersion setting", " 1 3 3 D", Setting(1, 3, 3)),
      Sweep("IC prism setting", " 1 3 4 A", Setting(1, 3, 4)),
      Sweep("aperture setting", " 1 3 5 45", Setting(1, 3, 5)),
      Sweep("condenser top", " 1 3 7 1", Setting(1, 3, 7)),
      Sweep("parfocality", " 1 3 8 45000", Setting(1, 3, 8)),
      Sweep("setting 12", " 2 6 12 -7", Setting(2, 6, 12)),
      Sweep("condenser set", " 3 4 0000000000000101",
            [](std::string_view data) { return qzh2::ParseCondenserSet(data, 3); }),
      Sweep("condenser code", " 2", qzh2::ParseCondenserCode),
      Sweep("condenser group", " 3 11 0 0 0 0 0 0 0 0 0 0 0 20 1 2 45000 1",
            [](std::string_view data) { return qzh2::ParseCondenserGroup(data, 3, 11); }),
      Sweep("filter block", " 3 7 0", qzh2::ParseFilterBlock),
      Sweep("shutter", " 1 4 5", qzh2::ParseShutterMode),
      Sweep("fluorescence state", " 0 READY 3", qzh2::ParseFluorescenceState, "READY"),
      Sweep("filter entry", " 39 4 R050", [](std::string_view data) { return qzh2::ParseFilterEntry(data, 5); }, "R05"),
      Sweep("filter entry of type 1", " 39 0 GN1", [](std::string_view data) { return qzh2::ParseFilterEntry(data, 1); },
            "GN"),
      Sweep("cube filter", " 3 2 R030", [](std::string_view data) { return qzh2::ParseCubeFilter(data, 3); }, "R03"),
      Sweep("IC turret position", " 3", qzh2::ParseIcTurretPosition),
      Sweep("IC prism", " 2 H", [](std::string_view data) { return qzh2::ParsePrismType(data, 2); }),
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    // Keeps a sweep that read next to nothing from passing; even the two-character replies must
    // yield at least five changed ones.
    EXPECT_GT(kind.sweep(), 4u);
  }
}

// What the clean replies give, and replies that hold something else where
// a field belongs: another echo, a code outside its table, a field too many
// or too few.
TEST(Qzh2StandRepliesTest, EachFieldIsWhatBelongsThere) {
  // Three listed codes give two set flags here, so codes and flags do not pair one to one.
  const qzh2::UnitPresence present = {true, false, false, true};
  EXPECT_EQ(qzh2::ParseUnitList(" QZKEV2 70 71 76"), present);
  // One bad code voids the whole list; it is not skipped, since a unit would then silently seem
  // absent.
  EXPECT_EQ(qzh2::ParseUnitList(" QZKEV2 70 7x 76"), std::nullopt);
  // A code that lost a digit is still a number, so the length of each code counts too.
  EXPECT_EQ(qzh2::ParseUnitList(" QZKEV2 70 7 76"), std::nullopt);
  EXPECT_EQ(qzh2::ParseStateWord(" 0 1 0 0 1", 5), (std::vector<std::int32_t>{0, 1, 0, 0, 1}));
  EXPECT_EQ(qzh2::ParseStateWord(" 0 1 0 0", 5), std::nullopt);
  // The field count is right here; the entry 10 is what voids the reply.
  EXPECT_EQ(qzh2::ParseStateWord(" 0 10 0 0 1", 5), std::nullopt);
  EXPECT_EQ(qzh2::ParseImmersion(" I"), 0);
  EXPECT_EQ(qzh2::ParseImmersion(" X"), std::nullopt);
  // An empty optional never equals false, so this shows that "off" was read, not that nothing was.
  EXPECT_EQ(qzh2::ParseSwitch(" 0"), false);
  EXPECT_EQ(qzh2::ParseSwitch("1"), true);
  // " 01" has the value one but is refused: the switch is matched as a single character, not as a
  // number.
  for (const char* other : {" 2", " 01", " 1 1", ""}) EXPECT_EQ(qzh2::ParseSwitch(other), std::nullopt) << other;
  EXPECT_EQ(qzh2::ParseTurretIdentity(" 2 7"), (qzh2::TurretIdentity{2, 7}));
  // An unlisted first field does not void this reply: 3 becomes 0 and the position 7 is kept.
  EXPECT_EQ(qzh2::ParseTurretIdentity(" 3 7"), (qzh2::TurretIdentity{0, 7}));
  EXPECT_EQ(qzh2::ParseTurretIdentity(" 1"), std::nullopt);
  // The value is a code for the magnification, not the magnification: "20" gives 9, "--" gives the
  // valid code 0, and "22" has no code.
  EXPECT_EQ(qzh2::ParseObjectiveSetting(" 1 3 1 20", 1, 3, 1), 9);
  EXPECT_EQ(qzh2::ParseObjectiveSetting(" 1 3 1 --", 1, 3, 1), 0);
  EXPECT_EQ(qzh2::ParseObjectiveSetting(" 1 3 1 22", 1, 3, 1), std::nullopt);
  // Position 4 answers a different question than the one asked for position 3.
  EXPECT_EQ(qzh2::ParseObjectiveSetting(" 1 4 1 20", 1, 3, 1), std::nullopt);
  EXPECT_EQ(qzh2::ParseObjectiveSetting(" 1 3 5 45 1", 1, 3, 5), std::nullopt);
  EXPECT_EQ(qzh2::ParseObjectiveSetting(" 1 3 5", 1, 3, 5), std::nullopt);
  EXPECT_EQ(qzh2::ParseObjectiveSetting(" 1 3 3 C", 1, 3, 3), 2);
  EXPECT_EQ(qzh2::ParseObjectiveSetting(" 1 3 7 2", 1, 3, 7), std::nullopt);
  EXPECT_EQ(qzh2::ParseObjectiveSetting(" 1 3 4 G", 1, 3, 4), std::nullopt);
  // The set must be sixteen digits; the next line has fifteen and gives nothing, as a lost digit
  // would shift the rest.
  EXPECT_EQ(qzh2::ParseCondenserSet(" 3 4 0000000000010000", 3), 1);
  EXPECT_EQ(qzh2::ParseCondenserSet(" 3 4 000000000001111", 3), std::nullopt);
  // Here -1 is a code the stand can send, so failure has to be told by the empty optional.
  EXPECT_EQ(qzh2::ParseCondenserCode(" -1"), -1);
  EXPECT_EQ(qzh2::ParseCondenserCode(" 3"), 8);
  EXPECT_EQ(qzh2::ParseCondenserCode(" 4"), std::nullopt);
  // The last five fields come back; the first two are the echo, and the zeros between are not
  // returned.
  EXPECT_EQ(qzh2::ParseCondenserGroup(" 3 11 0 0 0 0 0 0 0 0 0 0 0 20 1 2 45000 1", 3, 11),
            (std::array<std::int32_t, 5>{20, 1, 2, 45000, 1}));
  EXPECT_EQ(qzh2::ParseCondenserGroup(" 3 12 0 0 0 0 0 0 0 0 0 0 0 20 1 2 45000 1", 3, 11), std::nullopt);
  // The first field is raised by one, 1 to 2, while the other two are kept as sent.
  EXPECT_EQ(qzh2::ParseShutterMode(" 1 4 5"), (qzh2::ShutterMode{2, 4, 5}));
  EXPECT_EQ(qzh2::ParseShutterMode(" 1 3 5"), std::nullopt);
  // The entry number is raised by one, 39 to 40, and the last character is split off the name:
  // "R050" gives "R05" and 0.
  EXPECT_EQ(qzh2::ParseFilterEntry(" 39 4 R050", 5), (qzh2::FilterEntry{40, {"R05", 0, "R05"}}));
  EXPECT_EQ(qzh2::ParseFilterEntry(" 39 5 R050", 5), std::nullopt);
  // A lone 3 could be 39 with a digit lost, so it is refused.
  EXPECT_EQ(qzh2::ParseFilterEntry(" 3 4 R050", 5), std::nullopt);
  EXPECT_EQ(qzh2::ParseFilterEntry(" 39 4 R0507", 5), std::nullopt);
  // The closing digit is checked as well: 0 and 1 are taken elsewhere in these tests, 2 is not.
  EXPECT_EQ(qzh2::ParseFilterEntry(" 39 4 R052", 5), std::nullopt);
  EXPECT_EQ(qzh2::ParseCubeFilter(" 3 2 GN1", 3), "GN");
  EXPECT_EQ(qzh2::ParseCubeFilter(" 4 2 GN1", 3), std::nullopt);
  EXPECT_EQ(qzh2::ParseIcTurretPosition(" 12"), std::nullopt);
  EXPECT_EQ(qzh2::ParsePrismType(" 2 -", 2), 0);
  EXPECT_EQ(qzh2::ParsePrismType(" 2 G", 2), std::nullopt);
  EXPECT_EQ(qzh2::ParseText("   "), std::nullopt);
}

}  // namespace
