// The fluorescence module on the simulated stands: filter block, the
// shutter's three pairs, cube names and the filter-name table that the open
// loads (40 entries: the demo kit's "R01" ... "R12", then "FM" ... "GN" of
// type 0; the cube positions hold R01, R03, R04, R05, R09, R12, R10, FM).
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ZOV/current_stand/tests/qzh2_fixture.h"

namespace {

using qzh2test::KitOptions;
using qzh2test::Lines;
using qzh2test::Qzh2Test;

// Opens the component as type 8 and drops the lines of that open, so each test's first Sent()
// shows only its own commands. The open also loads the filter-name table, which is why many name
// reads below send nothing.
class Qzh2FluorescenceTest : public Qzh2Test {
 protected:
  explicit Qzh2FluorescenceTest(const KitOptions& options = {}) : Qzh2Test(options) {}
  void SetUp() override {
    Qzh2Test::SetUp();
    ASSERT_EQ(Open("Fluomod", 8), 1) << rec.text;
    Sent();
  }
  // A pass-through command to the unit: the table read at open no longer
  // answers for the stand.
  void PassThroughToTheUnit() {
    char answer[256] = {};
    ASSERT_EQ(Qzh2ByPass("78023", nullptr, answer, 10, &flag, &rec), 1) << rec.text;
    Sent();
  }
  // The buffer holds exactly the size told to the export and is filled with '#', so a name that
  // wasn't written or ended properly shows up in the comparison. Any result but 1 becomes
  // "<failed>", which no table name equals.
  std::string CubeName(std::int32_t position, std::int32_t size = 16) {
    std::string buffer(static_cast<std::size_t>(size), '#');
    if (Qzh2GetFiltercubeName(position, buffer.data(), size, 8, &flag, &rec) != 1) return "<failed>";
    return buffer.c_str();
  }
};

// The flags run 0, 2, 1 in this test: the first poll asks the stand for both parts and gives 0, a
// poll right after the sets gives 2 without a command, and the next one gives 1. Starting from 7
// proves that both outputs are written.
TEST_F(Qzh2FluorescenceTest, FilterBlockAndShutterAreMarkedBySetsAndPolled) {
  std::array<std::int32_t, 2> flags{7, 7};
  EXPECT_EQ(Qzh2GetFluoChanges(&flags[0], &flags[1], 8, &flag, &rec), 1);
  EXPECT_EQ(flags, (std::array<std::int32_t, 2>{0, 0}));
  EXPECT_EQ(Sent(), (Lines{"78023", "78026"}));
  EXPECT_EQ(Qzh2SetFilterblock(3, 8, &flag, &rec), 1);
  EXPECT_EQ(Qzh2SetShutter(2, 8, &flag, &rec), 1);
  EXPECT_EQ(Sent(), (Lines{"78022 3", "78025 1"}));
  EXPECT_EQ(Qzh2GetFluoChanges(&flags[0], &flags[1], 8, &flag, &rec), 1);
  EXPECT_EQ(flags, (std::array<std::int32_t, 2>{2, 2}));
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Qzh2GetFluoChanges(&flags[0], &flags[1], 8, &flag, &rec), 1);
  EXPECT_EQ(flags, (std::array<std::int32_t, 2>{1, 1}));
  EXPECT_EQ(Qzh2GetFilterblock(8, &flag, &rec), 3);
  EXPECT_EQ(Qzh2GetShutter(8, &flag, &rec), 2);
  ExpectNoError();
  // Swallowing one reply is enough to fail the whole poll. Unlike the shutter mode below, which
  // keeps the caller's values on failure, this export sets both flags to 0.
  stand.sim().Inject(qzsim::Fault::Swallow().For("78023"));
  EXPECT_EQ(Qzh2GetFluoChanges(&flags[0], &flags[1], 8, &flag, &rec), 0);
  EXPECT_EQ(flags, (std::array<std::int32_t, 2>{0, 0}));
  ExpectError(8, 1, 503, "Device QZKEV2 timed out.");
}

// Settings 1 to 6 form the pairs 1/2, 3/4 and 5/6, and the stand keeps one choice of each. The
// codes aren't simply the setting less one: 1, 2 and 3 go out as 0, 1 and 2, but 4, 5 and 6 go out
// unchanged, so code 3 is never sent.
TEST_F(Qzh2FluorescenceTest, ShutterSettingsAreThreePairsOfStandCodes) {
  const struct {
    std::int32_t setting;
    const char* line;
  } sets[] = {{1, "78025 0"}, {2, "78025 1"}, {3, "78025 2"}, {4, "78025 4"}, {5, "78025 5"}, {6, "78025 6"}};
  for (const auto& s : sets) {
    EXPECT_EQ(Qzh2SetShutter(s.setting, 8, &flag, &rec), 1);
    EXPECT_EQ(Sent(), Lines{s.line});
  }
  std::array<std::int32_t, 3> mode{};
  EXPECT_EQ(Qzh2GetFluoShutterMode(&mode[0], &mode[1], &mode[2], 8, &flag, &rec), 1);
  EXPECT_EQ(mode, (std::array<std::int32_t, 3>{2, 4, 6})) << "the last setting of each pair";
  // Read back through the same mapping, pair by pair: code 1 is setting 2, code 4 is setting 4 and
  // code 5 is setting 5.
  stand.sim().Inject(qzsim::Fault::Replace("78026 1 4 5\r").For("78026"));
  EXPECT_EQ(Qzh2GetFluoShutterMode(&mode[0], &mode[1], &mode[2], 8, &flag, &rec), 1);
  EXPECT_EQ(mode, (std::array<std::int32_t, 3>{2, 4, 5}));
  stand.sim().Inject(qzsim::Fault::Replace("78026 1 4 5\r").For("78026"));
  // The same three-field reply, but this export gives only the first pair's setting: code 1, so 2.
  EXPECT_EQ(Qzh2GetShutter(8, &flag, &rec), 2);
  ExpectNoError();
  mode = {7, 7, 7};
  // The first and last fields are valid, but 3 is no code of the middle pair, so the whole reply
  // is refused and the sevens stay.
  stand.sim().Inject(qzsim::Fault::Replace("78026 0 3 5\r").For("78026"));
  EXPECT_EQ(Qzh2GetFluoShutterMode(&mode[0], &mode[1], &mode[2], 8, &flag, &rec), 0);
  EXPECT_EQ(mode, (std::array<std::int32_t, 3>{7, 7, 7})) << "nothing of a reply not read whole";
  ExpectError(8, 1, 523, "Erroneous data received:  0 3 5");
  Clear();
  stand.sim().Inject(qzsim::Fault::Replace("78026 0 2\r").For("78026"));
  EXPECT_EQ(Qzh2GetFluoShutterMode(&mode[0], &mode[1], &mode[2], 8, &flag, &rec), 0) << "a missing pair";
  ExpectError(8, 1, 523, "Erroneous data received:  0 2");
  Clear();
  stand.sim().Inject(qzsim::Fault::Replace("78026 2\r").For("78026"));
  EXPECT_EQ(Qzh2GetShutter(8, &flag, &rec), -1);
  ExpectError(8, 1, 523, "Erroneous data received:  2");
  Clear();
  // Drops the reads above, so that the empty transcript below proves that setting 7 was refused
  // before anything was sent.
  Sent();
  EXPECT_EQ(Qzh2SetShutter(7, 8, &flag, &rec), -1);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(Qzh2FluorescenceTest, StateIsTheThreeFieldsOfTheStateWord) {
  std::int32_t state = 7;
  std::int32_t value = 7;
  // Room for the three letters and the terminator.
  char text[4] = {};
  EXPECT_EQ(Qzh2GetFluoState(&state, text, sizeof text, &value, 8, &flag, &rec), 1);
  EXPECT_EQ(state, 0);
  EXPECT_STREQ(text, "REA");
  EXPECT_EQ(value, 1);
  ExpectNoError();
  // READY begins with the same three letters, but no number follows them, so the word doesn't
  // split into its fields.
  stand.sim().Inject(qzsim::Fault::Replace("78004 0 READY\r").For("78004"));
  EXPECT_EQ(Qzh2GetFluoState(&state, text, sizeof text, &value, 8, &flag, &rec), 0);
  ExpectError(8, 1, 523, "Erroneous data received:  0 READY");
}

TEST_F(Qzh2FluorescenceTest, CubeNamesComeFromTheTableByName) {
  EXPECT_EQ(CubeName(2), "R03");
  EXPECT_EQ(Sent(), Lines{"78030 2"});
  // Entries count from 1 for the caller and from 0 on the wire: R04 is the fourth entry and goes
  // out as 3, while the cube position 2 is sent as it is.
  EXPECT_EQ(Qzh2SetFiltercubeName(2, "R04", 8, &flag, &rec), 1);
  EXPECT_EQ(Sent(), Lines{"78029 2 3"});
  EXPECT_EQ(CubeName(2), "R04");
  // A name that two entries share: the lower index.
  EXPECT_EQ(Qzh2SetOrviaFilterNameAndType(10, "R03", 0, 8, &flag, &rec), 1);
  // Entry 10 was just renamed to R03, which entry 3 already holds. The search takes entry 3, so
  // the command carries index 2 and not 9. In the write before it, "R030" is the name R03 followed
  // by its type digit 0.
  EXPECT_EQ(Qzh2SetFiltercubeName(5, "R03", 8, &flag, &rec), 1);
  EXPECT_EQ(Sent(), (Lines{"78030 2", "78028 9 R030", "78029 5 2"}));
  ExpectNoError();
  // Positions run from 1 to 8, and a name must match an entry exactly, including its case: r01
  // doesn't find R01, and an empty name finds nothing.
  const struct {
    std::int32_t position;
    const char* name;
  } refused[] = {{9, "R01"}, {0, "R01"}, {3, "r01"}, {3, "XYZ"}, {3, ""}};
  for (const auto& r : refused) {
    Clear();
    EXPECT_EQ(Qzh2SetFiltercubeName(r.position, r.name, 8, &flag, &rec), 0) << r.name;
    ExpectError(8, 3, 17, "Calling function has specified an invalid input parameter.");
  }
  Clear();
  EXPECT_EQ(CubeName(9), "<failed>");
  ExpectError(8, 3, 17, "Calling function has specified an invalid input parameter.");
  Clear();
  // Four bytes are refused even though R04 and its terminator would fill just four. The size is
  // checked before any command goes out, as the empty transcript below shows.
  EXPECT_EQ(CubeName(2, 4), "<failed>");
  ExpectError(8, 3, 4, "Result buffer was too small.");
  EXPECT_TRUE(Sent().empty());
  Clear();
  stand.sim().Inject(qzsim::Fault::Replace("78030 2 3\r").For("78030"));
  EXPECT_EQ(CubeName(2), "<failed>");
  ExpectError(8, 1, 523, "Erroneous data received:  2 3");
  Clear();
  // The literal is split after \x8c because a hex escape takes in every hex digit that follows,
  // and the 3 and 0 would become part of it. In the error text the unprintable byte is spelled
  // <0x8C>.
  stand.sim().Inject(qzsim::Fault::Replace("78030 2 3 R\x8c" "30\r").For("78030"));
  EXPECT_EQ(CubeName(2), "<failed>");
  ExpectError(8, 1, 523, "Erroneous data received:  2 3 R<0x8C>30");
}

// The table read at open answers for the stand, kept by the server's own
// writes; after a pass-through command to the unit the stand is asked.
TEST_F(Qzh2FluorescenceTest, FilterEntriesAreReadAndWrittenByIndex) {
  EXPECT_EQ(Qzh2FloGetMaxFilterNo(8, &flag, &rec), 40);
  EXPECT_TRUE(Sent().empty()) << "the table read at open";
  // Names are cut to three characters: ABCD goes out as ABC with the type digit 1 behind it, and
  // the table keeps ABC as well.
  EXPECT_EQ(Qzh2SetOrviaFilterNameAndType(4, "ABCD", 1, 8, &flag, &rec), 1);
  EXPECT_EQ(Sent(), Lines{"78028 3 ABC1"});
  char name[8] = {};
  std::int32_t type = 7;
  // On success this export returns the number of entries, 40, not 1; 0 means failure.
  EXPECT_EQ(Qzh2GetOrviaFilterNameAndType(4, name, sizeof name, &type, 8, &flag, &rec), 40);
  EXPECT_STREQ(name, "ABC");
  EXPECT_EQ(type, 1);
  EXPECT_EQ(Qzh2GetOrviaFilterNameAndType(40, name, sizeof name, &type, 8, &flag, &rec), 40);
  EXPECT_STREQ(name, "GN");
  EXPECT_EQ(type, 0);
  EXPECT_TRUE(Sent().empty()) << "the table read at open, with the entry written";
  PassThroughToTheUnit();
  type = 7;
  EXPECT_EQ(Qzh2GetOrviaFilterNameAndType(4, name, sizeof name, &type, 8, &flag, &rec), 40);
  EXPECT_STREQ(name, "ABC");
  EXPECT_EQ(type, 1);
  EXPECT_EQ(Qzh2FloGetMaxFilterNo(8, &flag, &rec), 40);
  // Entry 4 is asked for as index 3. The count has no command of its own: it comes from the last
  // index that an entry's reply carries, here by asking for entry 0.
  EXPECT_EQ(Sent(), (Lines{"78027 3", "78027 0"}));
  EXPECT_EQ(Qzh2SetFiltercubeName(1, "ABC", 8, &flag, &rec), 1) << "the table holds the name written";
  EXPECT_EQ(Sent(), Lines{"78029 1 3"});
  EXPECT_EQ(Qzh2AdvOrviaFilterNameHndl(0, nullptr, nullptr), 1);
  ExpectNoError();
  // The whole table, the count held to 40: nothing written past entry 40.
  std::vector<char> names(50 * 4, 'x');
  // Each name takes four bytes, three characters and the terminator, so entry 4 starts at byte 12
  // and entry 40 at byte 156. The 'x' and 7 fillings reveal a write beyond that.
  std::vector<std::int32_t> types(50, 7);
  EXPECT_EQ(Qzh2FloGetAllOrviaFilterNamesAndType(50, names.data(), types.data(), 8, &flag, &rec), 1);
  EXPECT_STREQ(&names[0], "R01");
  EXPECT_STREQ(&names[3 * 4], "ABC");
  EXPECT_EQ(types[3], 1);
  EXPECT_STREQ(&names[39 * 4], "GN");
  EXPECT_EQ(names[40 * 4], 'x');
  EXPECT_EQ(types[40], 7);
  EXPECT_TRUE(Sent().empty());
  // Valid indices are 1 to 40; the cases are the values just outside at both ends and a negative
  // one.
  for (std::int32_t index : {0, 41, -3}) {
    Clear();
    EXPECT_EQ(Qzh2GetOrviaFilterNameAndType(index, name, sizeof name, &type, 8, &flag, &rec), 0) << index;
    ExpectError(8, 3, 17, "Calling function has specified an invalid input parameter.");
    Clear();
    EXPECT_EQ(Qzh2SetOrviaFilterNameAndType(index, "AB", 0, 8, &flag, &rec), 0) << index;
    ExpectError(8, 3, 17, "Calling function has specified an invalid input parameter.");
  }
  EXPECT_TRUE(Sent().empty()) << "an index outside the table sends nothing";
}

TEST_F(Qzh2FluorescenceTest, MalformedFilterEntries) {
  // Without this the table read at open would answer, no 78027 would be sent and the injected
  // replies would never be used.
  PassThroughToTheUnit();
  char name[8] = {};
  std::int32_t type = 7;
  // Each case answers a read of entry 2, index 1 on the wire. A whole reply holds the last index,
  // the entry's own index, and the name with its type digit. The count is the last index plus one,
  // so 2147483647 must be refused before the addition overflows.
  const struct {
    const char* reply;
    std::int32_t errClass, number;
    const char* text;
  } cases[] = {
      // A reply garbled on the line, never a fault of the program or the kit.
      {"78027 39 1\r", 1, 523, "Erroneous data received:  39 1"},
      {"78027 39 2 FB0\r", 1, 523, "Erroneous data received:  39 2 FB0"},  // another entry's
      {"78027 39 1 F\r", 1, 523, "Erroneous data received:  39 1 F"},
      // The last entry's number: a whole number, with room for one more.
      {"78027 39x 1 FB0\r", 1, 523, "Erroneous data received:  39x 1 FB0"},
      {"78027 2147483647 1 FB0\r", 1, 523, "Erroneous data received:  2147483647 1 FB0"},
      {"78027 39 1 F\xc2" "0\r", 1, 523, "Erroneous data received:  39 1 F<0xC2>0"},
  };
  for (const auto& c : cases) {
    Clear();
    stand.sim().Inject(qzsim::Fault::Replace(c.reply).For("78027"));
    EXPECT_EQ(Qzh2GetOrviaFilterNameAndType(2, name, sizeof name, &type, 8, &flag, &rec), 0) << c.reply;
    ExpectError(8, c.errClass, c.number, c.text);
  }
  Clear();
  stand.sim().Inject(qzsim::Fault::Replace("78027 39\r").For("78027"));
  // Failure is -1 here, because 0 is a valid count for a stand without a table. The last index
  // alone would give 40, but a reply lacking the entry is not trusted for its count either.
  EXPECT_EQ(Qzh2FloGetMaxFilterNo(8, &flag, &rec), -1);
  ExpectError(8, 1, 523, "Erroneous data received:  39");
  for (const char* last : {"39x", "2147483647"}) {
    Clear();
    stand.sim().Inject(qzsim::Fault::Replace("78027 " + std::string(last) + " 0 A0\r").For("78027"));
    EXPECT_EQ(Qzh2FloGetMaxFilterNo(8, &flag, &rec), -1) << last;
    ExpectError(8, 1, 523, "Erroneous data received:  " + std::string(last) + " 0 A0");
  }
  Clear();
  EXPECT_EQ(Qzh2GetFluoError(8, &flag, &rec), 0);
  ExpectError(8, 3, 28, "Function not implemented.");
}

// A stand without motorised filter block and without filter-name table.
class Qzh2FluorescenceWithoutBlockTest : public Qzh2FluorescenceTest {
 protected:
  Qzh2FluorescenceWithoutBlockTest() : Qzh2FluorescenceTest(KitOptions("qzpe", "pe.")) {}
};

// A missing filter block is no error: position and count are both 0 and the flag stays clear. The
// change poll still works, but asks only for the shutter, without the 78023 sent on a stand that
// has the block.
TEST_F(Qzh2FluorescenceWithoutBlockTest, TheFilterBlockIsZeroWithoutACommand) {
  EXPECT_EQ(Qzh2GetFilterblock(8, &flag, &rec), 0);
  EXPECT_EQ(Qzh2FloGetMaxFilterNo(8, &flag, &rec), 0);
  EXPECT_TRUE(Sent().empty());
  std::array<std::int32_t, 2> flags{7, 7};
  EXPECT_EQ(Qzh2GetFluoChanges(&flags[0], &flags[1], 8, &flag, &rec), 1);
  EXPECT_EQ(Sent(), Lines{"78026"});
  ExpectNoError();
}

}  // namespace
