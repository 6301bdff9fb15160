// The fluorescence module's filter cubes and the IC turret's prism codes.
#include "wizard/tests/wizard_test_support.h"

namespace {

using namespace wiztest;

// A module of `positions` cubes; position p is named names[p - 1].
struct FluoRig : WizardRig {
  // The handlers hold this rig's address and look at names and aliases when they are called. A
  // test may therefore fill aliases after construction, as long as it does so before Init, but the
  // rig must not be copied or moved.
  FluoRig(const char* standName, int positions, std::vector<std::string> cubeNames) : names(std::move(cubeNames)) {
    ScriptStand(standName);
    kyr.On("FloGetMaxFiltercubes").Returns(positions);
    kyr.On("FloGetPosName").Handle([this](const FakeCall& call) {
      // Positions count from 1. A position of 0, a negative one (huge after the cast) or one past
      // the list gets an empty name from a call that succeeds, not a failure.
      const auto p = static_cast<std::size_t>(call.IntArg("pos"));
      return Result(1).Text("buf", p >= 1 && p <= names.size() ? names[p - 1] : std::string());
    });
    // The description depends on the position alone, so a test can tell from "cube 5" which
    // position it was read for, whatever the name there.
    kyr.On("FloGetPosDescription").Handle([](const FakeCall& call) {
      return Result(1).Text("buf", "cube " + call.Arg("pos"));
    });
    kyr.On("FloGetData").Handle([this](const FakeCall& call) {
      auto it = aliases.find(call.Arg("filter"));
      // A filter without an alias is a failed call here, not an empty text, so the model has to
      // cope with the error.
      if (it == aliases.end()) return Failure(8, 3, 17, "no such filter");
      return Result(1).Text("buf", it->second);
    });
  }
  std::vector<std::string> names;
  // Keyed by filter name, not by position; empty unless a test fills it.
  std::map<std::string, std::string> aliases;
};

// The names are where the control program reads them: on the stand when it
// drives the module and keeps the names (four positions, or the maker's
// names with their types), else in the data file, whatever the stand type.
// Each position is read once. A save writes the stand and the data file, so
// that the file's record of the position is whole.
TEST(FluorescenceModel, NameSourcesLikeTheControlProgram) {
  struct Case {
    const char* stand;
    int positions;
    int hardware;
    int advanced;
    int loadSource;
    std::vector<std::int64_t> saveSources;
  };
  // The names come from source 2 when the hardware mode is 1 and there are either four positions
  // or advanced handling, else from source 1. The two KEV rows differ only in the count: 8
  // positions read from 1, 4 positions from 2. The last row shows that four positions do not help
  // when the hardware mode is 0.
  const Case cases[] = {{"QZ4000", 8, 1, 1, 2, {2, 1}}, {"HU", 8, 1, 1, 2, {2, 1}},  {"KEV2", 8, 1, 1, 2, {2, 1}},
                        {"UJO2", 8, 1, 1, 2, {2, 1}},   {"KEV", 8, 1, 0, 1, {1}},     {"KEV", 4, 1, 0, 2, {2, 1}},
                        {"KEV2", 8, 0, 1, 1, {1}},      {"UJO2", 4, 0, 1, 1, {1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stand) + " " + std::to_string(c.positions) + " " + std::to_string(c.hardware) +
                 std::to_string(c.advanced));
    FluoRig rig(c.stand, c.positions, {"R01", "R02", "R03", "R04", "R05", "R06", "R07", "R08"});
    rig.kyr.On("FloGetHardwareMode").Returns(c.hardware);
    rig.kyr.On("FloAdvancedOrviaFilterNameHandling").Returns(c.advanced);
    ASSERT_TRUE(rig.stand.Init());
    std::vector<std::int64_t> sources;
    for (const FakeCall& call : rig.kyr.CallsTo("FloGetPosName")) sources.push_back(call.IntArg("source"));
    std::vector<std::int64_t> expected;
    // With source 2 each position is asked twice in a row, first the stand and then the file, so 8
    // positions give 2, 1, 2, 1 and so on, 16 reads. With source 1 there is one read for each
    // position.
    for (int p = 0; p < c.positions; ++p) {
      expected.push_back(c.loadSource);
      if (c.loadSource == 2) expected.push_back(1);  // whether the file names the same cube
    }
    EXPECT_EQ(sources, expected);
    rig.kyr.ClearCalls();
    // Cube counts from 0 and Save from 1, so Cube(0) goes with Save(1). The pair has to match, as
    // Save writes to the position it is given.
    rig.stand.fluoModule.Cube(0)->Save(1);
    sources.clear();
    for (const FakeCall& call : rig.kyr.CallsTo("FloSetPosName")) sources.push_back(call.IntArg("source"));
    EXPECT_EQ(sources, c.saveSources);
  }
}

// The file's description belongs to the stand's cube only when the file
// names the same cube there.
TEST(FluorescenceModel, TheFilesDescriptionOfAnotherCubeIsNoneOfTheStandsCube) {
  FluoRig rig("QZ4000", 8, {"FA", "FB", "FC", "FD", "FE", "FF", "FG", "FH"});
  rig.kyr.On("FloGetHardwareMode").Returns(1);
  rig.kyr.On("FloAdvancedOrviaFilterNameHandling").Returns(1);
  // Replaces the rig's own handler, which gives the same name for both sources.
  rig.kyr.On("FloGetPosName").Handle([](const FakeCall& call) {
    const std::string stand[] = {"FA", "FB", "FC", "FD", "FE", "FF", "FG", "FH"};
    // Positions 2, 4, 5 and 8 differ from the stand's names; the last is empty. Position 5 is FE
    // on the stand and R09 in the file, so FE stays the name but "cube 5" is not taken as its
    // description.
    const std::string file[] = {"FA", "R03", "FC", "R05", "R09", "FF", "FG", ""};
    const auto p = static_cast<std::size_t>(call.IntArg("pos")) - 1;
    return Result(1).Text("buf", call.IntArg("source") == 2 ? stand[p] : file[p]);
  });
  ASSERT_TRUE(rig.stand.Init());
  const sundrell::CFluoModule& fluo = rig.stand.fluoModule;
  EXPECT_EQ(fluo.Cube(0)->description, "cube 1");
  EXPECT_EQ(fluo.Cube(1)->description, "Undefined");
  EXPECT_EQ(fluo.Cube(4)->name, "FE");
  EXPECT_EQ(fluo.Cube(4)->description, "Undefined");
  EXPECT_EQ(fluo.Cube(5)->description, "cube 6");
  // The loaded record has to hold the stand's name too, since that is what a restore writes back.
  EXPECT_EQ(fluo.LoadedCube(4)->name, "FE") << "as loaded";
}

TEST(FluorescenceModel, CubeLoadNamesAliasesAndDescriptions) {
  // Both "-" and "--" mark an empty position and load as "Undefined". User2 is a real name whose
  // alias is the mark, so the name is kept and the alias dropped.
  FluoRig rig("KEV", 4, {"R01", "-", "--", "User2"});
  rig.aliases = {{"R01", "DAPI"}, {"User2", "-"}};
  ASSERT_TRUE(rig.stand.Init());
  const sundrell::CFluoModule& fluo = rig.stand.fluoModule;
  ASSERT_EQ(fluo.currentCubes.size(), 4u);
  const sundrell::CFiltercube& first = *fluo.Cube(0);
  EXPECT_EQ(first.name, "R01");
  EXPECT_EQ(first.hasAlias, 1);
  EXPECT_EQ(first.aliasName, "DAPI");
  EXPECT_EQ(first.description, "cube 1");
  for (int i : {1, 2}) {
    EXPECT_EQ(fluo.Cube(i)->name, "Undefined");
    EXPECT_EQ(fluo.Cube(i)->description, "Undefined");
    EXPECT_EQ(fluo.Cube(i)->hasAlias, 0);
  }
  EXPECT_EQ(fluo.Cube(3)->hasAlias, 0) << "an alias '-' is none";
  EXPECT_EQ(fluo.Cube(3)->aliasName, "");
  // A set, so that repeated look-ups of the same filter do not matter, only which filters were
  // asked for.
  std::set<std::string> asked;
  for (const FakeCall& call : rig.kyr.CallsTo("FloGetData")) asked.insert(call.Arg("filter"));
  EXPECT_EQ(asked, (std::set<std::string>{"R01", "User2"})) << "undefined positions read nothing more";
  EXPECT_TRUE(rig.boxes().empty());
}

// Only a filter entry of the lists has an alias: a cube the lists do not
// hold has none, and the look-up that finds none shows nothing, on every
// stand.
TEST(FluorescenceModel, ACubeWithoutAListEntryHasNoAliasAndNoBox) {
  // The aliases are left empty, so a look-up of X99 fails in the fake. Neither a box nor a stored
  // error may remain from it, or the next real report would show the wrong text.
  for (const char* name : {"KEV", "KEV2", "HU", "OSKA", "QZ4000"}) {
    SCOPED_TRACE(name);
    FluoRig rig(name, 4, {"X99", "-", "-", "-"});
    ASSERT_TRUE(rig.stand.Init());
    EXPECT_TRUE(rig.boxes().empty());
    EXPECT_EQ(rig.stand.fluoModule.Cube(0)->name, "X99");
    EXPECT_EQ(rig.stand.fluoModule.Cube(0)->hasAlias, 0);
    EXPECT_EQ(rig.kyr.pendingError().number, 0) << "no record is left for a later report";
  }
}

TEST(FluorescenceModel, SaveWritesNameAndDescription) {
  struct Case {
    const char* stand;
    std::string name;
    std::string description;
    std::string list;  // the names the library takes
    std::vector<std::string> writtenNames;
    std::string writtenDescription;
  };
  // The empty mark is taken from the list: "--" or "-", whichever it holds. With neither, no name
  // is written at all, but the description still is. An undefined description is written as an
  // empty text, also when it reads "Undefined cube".
  const Case cases[] = {{"KEV2", "-", "Undefined", "R01,--,", {"--"}, ""},
                        {"KEV2", "Undefined", "Undefined", "R01,--,", {"--"}, ""},  // loaded as undefined
                        {"KEV", "Undefined", "Undefined", "R01,-,", {"-"}, ""},
                        {"KEV", "-", "Undefined cube", "R01,-,", {"-"}, ""},
                        {"KEV", "-", "Undefined", "R01,R02,", {}, ""},  // a mark the library would refuse
                        {"KEV2", "R03", "FITC", "R01,", {"R03"}, "FITC"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stand) + " " + c.name + " " + c.description);
    FluoRig rig(c.stand, 8, {"R01", "R02", "R03", "R04", "R05", "R06", "R07", "R08"});
    // Scripted before Init, so the list is in place whether the model reads it at the load or at
    // the save.
    rig.kyr.On("FloGetAllOrviaNames").Default(Result(2).Text("buf", c.list));
    ASSERT_TRUE(rig.stand.Init());
    rig.kyr.ClearCalls();
    sundrell::CFiltercube& cube = *rig.stand.fluoModule.Cube(4);
    cube.name = c.name;
    cube.description = c.description;
    cube.Save(5);
    std::vector<std::string> names;
    for (const FakeCall& call : rig.kyr.CallsTo("FloSetPosName")) {
      names.push_back(call.Arg("name"));
      EXPECT_EQ(call.IntArg("pos"), 5);
    }
    EXPECT_EQ(names, c.writtenNames);
    // Exactly one write is expected in each case. For an undefined cube the line is "5 " with
    // nothing after the blank.
    EXPECT_EQ(rig.Calls("FloSetPosDescription"), std::vector<std::string>{"5 " + c.writtenDescription});
    EXPECT_TRUE(rig.boxes().empty());
  }
}

// A name or description the load could not read (its reply lost or
// garbled) is the module's: neither a save nor the restore of the loaded
// records writes it, until the user chose one.
TEST(FluorescenceModel, ANameOrDescriptionNotReadIsNotSaved) {
  FluoRig rig("KEV2", 4, {"R01", "R02", "R03", "R04"});
  rig.kyr.On("FloGetAllOrviaNames").Default(Result(2).Text("buf", "R01,R02,R03,R04,--,"));
  // Position 2 loses its name and, below, position 3 its description, so the two flags can be
  // checked apart from each other.
  rig.kyr.On("FloGetPosName").Handle([&](const FakeCall& call) {
    if (call.IntArg("pos") == 2) return Failure(1, 1, 523, "garbled");
    return Result(1).Text("buf", "R0" + call.Arg("pos"));
  });
  rig.kyr.On("FloGetPosDescription").Handle([](const FakeCall& call) {
    if (call.IntArg("pos") == 3) return Failure(1, 1, 510, "time-out");
    return Result(1).Text("buf", "cube " + call.Arg("pos"));
  });
  ASSERT_TRUE(rig.stand.Init());
  sundrell::CFluoModule& module = rig.stand.fluoModule;
  EXPECT_FALSE(module.Cube(1)->nameRead);
  EXPECT_FALSE(module.Cube(1)->descriptionRead) << "without the name, the file's description is none";
  EXPECT_TRUE(module.Cube(2)->nameRead);
  EXPECT_FALSE(module.Cube(2)->descriptionRead);
  rig.kyr.ClearCalls();
  // Saves the user's record and the loaded one for both positions. The loaded record's Save is the
  // restore, so both ways of writing are covered.
  for (int p = 2; p <= 3; ++p) {
    module.Cube(p - 1)->Save(p);
    module.LoadedCube(p - 1)->Save(p);
  }
  std::vector<std::int64_t> named;
  for (const FakeCall& call : rig.kyr.CallsTo("FloSetPosName")) named.push_back(call.IntArg("pos"));
  EXPECT_EQ(named, (std::vector<std::int64_t>{3, 3})) << "only position 3's name, by its save and its restore";
  EXPECT_TRUE(rig.Calls("FloSetPosDescription").empty());

  sundrell::CFiltercube& chosen = *module.Cube(1);
  chosen.name = "R04";
  chosen.description = "TRITC";
  // Both flags have to be set along with the texts; without them Save would go on skipping this
  // position.
  chosen.nameRead = chosen.descriptionRead = true;
  rig.kyr.ClearCalls();
  chosen.Save(2);
  // The line reads source, position, name.
  EXPECT_EQ(rig.Calls("FloSetPosName"), std::vector<std::string>{"1 2 R04"});
  EXPECT_EQ(rig.Calls("FloSetPosDescription"), std::vector<std::string>{"2 TRITC"});
}

TEST(FluorescenceModel, AFailedNameWriteIsReportedAndTheDescriptionStillWritten) {
  FluoRig rig("KEV2", 4, {"R01", "R02", "R03", "R04"});
  ASSERT_TRUE(rig.stand.Init());
  rig.kyr.On("FloSetPosName").Default(Failure(8, 3, 17, "not in the filter list"));
  // The refused name gives one box and does not end the save.
  rig.stand.fluoModule.Cube(0)->Save(1);
  EXPECT_EQ(rig.BoxTexts(), std::vector<std::string>{"Fluorescence module: not in the filter list"});
  EXPECT_EQ(rig.kyr.CallCount("FloSetPosDescription"), 1);
}

TEST(FluorescenceModel, AModuleOfAnotherCountHasEntriesWithoutRecordsThatReadUndefined) {
  for (int positions : {6, 2, 9}) {
    SCOPED_TRACE(positions);
    FluoRig rig("KEV2", positions, {"R01", "R02", "R03", "R04", "R05", "R06", "R07", "R08", "R09"});
    ASSERT_TRUE(rig.stand.Init());
    const sundrell::CFluoModule& fluo = rig.stand.fluoModule;
    ASSERT_EQ(fluo.currentCubes.size(), static_cast<std::size_t>(positions));
    // Six and nine positions get four records, two positions get none. The cube list still has one
    // entry for each position, the rest of them null, so a caller must check Cube(i) before using
    // it or go through CubeName.
    const int loaded = positions >= 4 ? 4 : 0;
    for (int i = 0; i < positions; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(fluo.Cube(i) != nullptr, i < loaded);
      EXPECT_EQ(fluo.LoadedCube(i) != nullptr, i < loaded);
      EXPECT_EQ(fluo.CubeName(i), i < loaded ? "R0" + std::to_string(i + 1) : std::string("Undefined"));
    }
    // An index outside the list is allowed: Cube gives null for the first one past the end, and
    // CubeName gives "Undefined" for -1.
    EXPECT_EQ(fluo.Cube(positions), nullptr);
    EXPECT_EQ(fluo.CubeName(-1), "Undefined");
    EXPECT_EQ(rig.kyr.CallCount("FloGetPosName"), loaded) << "each position read once";
  }
}

// ---- IC turret

TEST(ICTurretModel, CodesFromTheSourceOfTheModeAndNames) {
  for (int hardware : {0, 1}) {
    SCOPED_TRACE(hardware);
    WizardRig rig;
    rig.ScriptStand("UJO2");
    rig.kyr.On("IctGetHardwareMode").Returns(hardware);
    rig.kyr.On("IctGetMaxPos").Returns(4);
    rig.kyr.On("IctGetPosData").Handle([](const FakeCall& call) {
      // Indexed by position from 1, so the first 0 is never asked for; positions 1 to 4 give 0, 3,
      // 7 and 1.
      const int codes[] = {0, 0, 3, 7, 1};
      return Result(1).Out("code", codes[call.IntArg("position")]);
    });
    ASSERT_TRUE(rig.stand.Init());
    const sundrell::CICTurret& ict = rig.stand.icTurret;
    EXPECT_EQ(ict.codes, (std::vector<std::uint16_t>{0, 3, 7, 1}));
    EXPECT_EQ(ict.loadedCodes, ict.codes);
    // Mode 1 reads from source 2 and mode 0 from source 1, for every position.
    for (const FakeCall& call : rig.kyr.CallsTo("IctGetPosData")) EXPECT_EQ(call.IntArg("source"), hardware ? 2 : 1);
    EXPECT_EQ(*ict.PrismName(ict.codes[1]), "B");
    EXPECT_EQ(*ict.PrismName(0), "--");
    EXPECT_EQ(*ict.PrismName(7), "F");
    // Codes 0 to 7 have names, and 8 gives null, so a caller must check the pointer before it
    // reads the name.
    EXPECT_EQ(ict.PrismName(8), nullptr);
  }
}

// A code that could not be read is neither saved nor put back, until the
// user chooses one for its position.
TEST(ICTurretModel, LoadFailuresAreNotReportedButSavesAre) {
  WizardRig rig;
  rig.ScriptStand("KEV2");
  rig.kyr.On("IctGetMaxPos").Returns(3);
  rig.kyr.On("IctGetPosData").Default(Failure(12, 2, 807, "read"));
  ASSERT_TRUE(rig.stand.Init());
  EXPECT_TRUE(rig.boxes().empty());
  EXPECT_EQ(rig.stand.icTurret.read, (std::vector<bool>{false, false, false}));
  // With every read flag false, neither the save nor the restore may write; a write here would
  // replace codes in the turret that the model never saw.
  rig.stand.icTurret.Save();
  rig.stand.icTurret.RestoreOriginal();
  EXPECT_TRUE(rig.Calls("IctSetPosData").empty());

  // Choose makes the position writable again. The codes are 2, 4 and 6, so each written line shows
  // which position it belongs to.
  for (std::size_t i = 0; i < 3; ++i) rig.stand.icTurret.Choose(i, static_cast<std::uint16_t>(2 * (i + 1)));
  rig.kyr.On("IctSetPosData").Handle([](const FakeCall& call) {
    // Only the middle position is refused, to show that position 3 is still written after it and
    // that just one box appears.
    return call.IntArg("position") == 2 ? Failure(12, 2, 807, "write") : Result(1);
  });
  rig.stand.icTurret.Save();
  EXPECT_EQ(rig.Calls("IctSetPosData"), (std::vector<std::string>{"1 1 2", "1 2 4", "1 3 6"}));
  EXPECT_EQ(rig.BoxTexts(), std::vector<std::string>{"IC Turret: write"});
}

TEST(ICTurretModel, RestoreWritesTheCodesAsLoadedForThePositionsTheTurretReports) {
  WizardRig rig;
  rig.ScriptStand("KEV2");
  rig.kyr.On("IctGetHardwareMode").Returns(1);
  rig.kyr.On("IctGetMaxPos").Returns(2);
  rig.kyr.On("IctGetPosData").Default(Result(1).Out("code", 5));
  ASSERT_TRUE(rig.stand.Init());
  // Changes the user's codes only; the loaded ones stay 5 and 5, which is what the restore has to
  // write.
  rig.stand.icTurret.codes = {1, 1};
  rig.kyr.ClearCalls();
  rig.stand.icTurret.RestoreOriginal();
  EXPECT_EQ(rig.Calls("IctSetPosData"), (std::vector<std::string>{"2 1 5", "2 2 5"}));
  // The turret now reports five positions while the model holds two codes, so the save must stop
  // at two. It writes 1 and 1, which also shows that the restore left the user's codes as they
  // were.
  rig.kyr.On("IctGetMaxPos").Returns(5);
  rig.kyr.ClearCalls();
  rig.stand.icTurret.Save();
  EXPECT_EQ(rig.Calls("IctSetPosData"), (std::vector<std::string>{"2 1 1", "2 2 1"}))
      << "positions the model holds no code for are not written";
}

}  // namespace
