/*
 * Checks CStandSetupData against a fake microscope library, in two halves: filter cubes and
 * positions of the fluorescence module, then tube exits, adapters and chips, with a last test for
 * prisms and tube optic. A rig fills the session and scripts the library's answers from plain
 * maps. A test fills the maps, calls the load, edit or save method, and compares the lists held in
 * data, the calls the fake recorded and the message boxes shown. Reads go through the maps, but
 * writes reach them only where a test installs a handler for that, so most saves are judged from
 * the recorded calls.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "control/stand_setup_data.h"
#include "control/tests/control_test_support.h"

namespace {

using pelvoran::CStandSetupData;
using qz::testing::FakeCall;
using qz::testing::FakeKyrApi;
using qz::testing::FakeOutcome;
using qz::testing::Failure;
using qz::testing::Result;

// The handlers capture this, so a rig has to stay where it was built. The member data is
// constructed from session before the constructor body runs, which means the session fields set
// here are filled in after data exists.
struct FluoRig : pelvoran::testing::ControlRig {
  FluoRig(int positions, int advanced, int standType = 1) {
    session.standType = standType;
    session.fluorescence = FakeKyrApi::Handle<FloHandle>(8);
    session.fluorescencePositions = positions;
    session.advancedFilterNaming = advanced;
    kyr.On("FloGetAllOrviaNames").Handle([this](const FakeCall& call) {
      auto it = tables.find(static_cast<int>(call.IntArg("listType")));
      // A list type without a table is a failed call with -1, which is different from a table of
      // {"", 0}: that one succeeds and is empty.
      if (it == tables.end()) return Failure(8, 3, 13, "FbNo").Returns(-1);
      return Result(it->second.second).Text("buf", it->second.first);
    });
    kyr.On("FloGetData").Handle([this](const FakeCall& call) {
      // Indexing the map adds an empty text for an unknown cube, so a cube a test gives no alias
      // reads as "" with success, not as an error.
      return Result(1).Text("buf", aliases[call.Arg("filter")]);
    });
    kyr.On("FloGetPosName").Handle([this](const FakeCall& call) {
      return Result(1).Text("buf", positionNames[static_cast<int>(call.IntArg("pos"))]);
    });
  }
  // The text ends each name with a comma. The count is returned as given and not worked out from
  // the text, so a test must keep the two in step; "A1,,B2," goes with 3 because the empty field
  // counts.
  std::map<int, std::pair<std::string, int>> tables;  // list type: text, count
  std::map<std::string, std::string> aliases;
  std::map<int, std::string> positionNames;
  CStandSetupData data{session};
};

// Table 3 supplies the user cubes, kind 2, and table 2 the maker's, kind 1. U2 is dropped because
// its alias is "-", so U1, A and B remain, followed by an empty entry of kind 0 that closes the
// list. The three vectors stay parallel, one element for each entry.
TEST(FilterCubes, SchemeZeroListsAliasedUserCubesThenMakerCubesThenTheEnd) {
  FluoRig rig(4, 0);
  rig.tables[3] = {"U1,U2,", 2};
  rig.tables[2] = {"A,B,", 2};
  rig.aliases = {{"U1", "GFP"}, {"U2", "-"}};
  rig.data.LoadFilterCubes();
  EXPECT_EQ(rig.data.cubeNames, (std::vector<std::string>{"U1", "A", "B", ""}));
  EXPECT_EQ(rig.data.aliasNames, (std::vector<std::string>{"GFP", "", "", ""}));
  EXPECT_EQ(rig.data.cubeKinds, (std::vector<std::int32_t>{2, 1, 1, 0}));
  EXPECT_TRUE(rig.boxes().empty());

  // "X" is no known cube and is appended behind the closing empty entry, at index 4. "A" is
  // already listed, "--" is turned into an empty name, and position 4 has no entry here and reads
  // as empty.
  rig.positionNames = {{1, "X"}, {2, "A"}, {3, "--"}};
  rig.data.positionNames.assign(4, "Unknown");
  rig.data.LoadFluoPositionNames();
  // The second load must find the "X" the first one appended; otherwise the list would grow with
  // each load.
  rig.data.LoadFluoPositionNames();
  EXPECT_EQ(rig.data.cubeNames, (std::vector<std::string>{"U1", "A", "B", "", "X"})) << "appended once";
  EXPECT_EQ(rig.data.cubeKinds.back(), pelvoran::kCubeFromPositionName);
  EXPECT_EQ(rig.data.positionNames, (std::vector<std::string>{"X", "A", "", ""}));
  EXPECT_EQ(rig.data.FindFilterCube("A"), 1);
  // The list now has "A" at index 1 and at index 5, and the search answers with the last match.
  rig.data.cubeNames.push_back("A");
  EXPECT_EQ(rig.data.FindFilterCube("A"), 5) << "the later entry";
}

// With table 5 the empty middle field takes no slot: B2 moves up to the second place and "--"
// fills the list to the count of 3.
TEST(FilterCubes, SchemeOneKeepsFixedSlots) {
  FluoRig rig(8, 1);
  rig.tables[5] = {"A1,,B2,", 3};
  rig.data.LoadFilterCubes8();
  EXPECT_EQ(rig.data.cubeNames, (std::vector<std::string>{"A1", "B2", "--"}));
  EXPECT_EQ(rig.data.cubeKinds, (std::vector<std::int32_t>{1, 1, 1}));
  // The answer is a slot number counted from 1: the free "--" is at vector index 2, hence 3.
  EXPECT_EQ(rig.data.FindFreeUserCubeSlot(), 3);
  rig.data.cubeNames = {"--", "A1", "B2"};
  EXPECT_EQ(rig.data.FindFreeUserCubeSlot(), -1) << "entry 0 is never offered";
  EXPECT_EQ(rig.data.DeleteUserFilterCube("B2"), 1);
  // The library is given the same numbering from 1, so B2 at vector index 2 is deleted as index 3.
  EXPECT_EQ(rig.kyr.CallsTo("FloSetOrviaFilterNameAndType").at(0).Arg("index"), "3");
  // "--" does stand in the list, at entry 0, but as a placeholder it is not a cube that can be
  // deleted, and the result is 0.
  EXPECT_EQ(rig.data.DeleteUserFilterCube("--"), 0);
}

// Only table 2 is given, so the request for table 3 takes the rig's failure path. The load goes on
// regardless: "A" is still listed and the closing empty entry follows.
TEST(FilterCubes, AMissingTableShowsMessage117OnceAndCountsAsEmpty) {
  FluoRig rig(4, 0);
  rig.tables[2] = {"A,", 1};
  rig.data.LoadFilterCubes();
  // The failed table is reported by the reporter, then the damaged-file box.
  ASSERT_EQ(rig.boxes().size(), 2u);
  EXPECT_EQ(rig.boxes()[1].text, "File <KEV.I&I> damaged or bad version ! ");
  EXPECT_EQ(rig.boxes()[1].caption, "Error - Open file");
  EXPECT_EQ(rig.boxes()[1].icon, qzui::MessageIcon::Error);
  EXPECT_EQ(rig.data.cubeNames, (std::vector<std::string>{"A", ""}));
}

TEST(FilterCubes, FreeNamesAndUserCubeReset) {
  FluoRig rig(4, 0);
  rig.tables[3] = {"U1,U2,U3,", 3};
  rig.aliases = {{"U1", "GFP"}, {"U2", "-"}, {"U3", "-"}};
  rig.data.cubeNames = {"U1", "U2"};
  // U2 has the alias "-" too, but it is passed over because cubeNames already holds it. U3 is the
  // first name of table 3 that is not in that list.
  EXPECT_EQ(rig.data.GetFreeUserCubeName(), "U3");
  // The test puts no alias into data itself; "GFP" can only be found by way of the rig's aliases,
  // through FloGetData.
  EXPECT_EQ(rig.data.IsFilterCubeNameFree("GFP"), 0) << "an alias in use";
  EXPECT_EQ(rig.data.IsFilterCubeNameFree("U2"), 0);
  EXPECT_EQ(rig.data.IsFilterCubeNameFree("DAPI"), 1);

  rig.kyr.On("FloSetUserDefinedData").Returns(1);
  EXPECT_EQ(rig.data.ResetUserFilterCube("U1"), 1);
  std::vector<std::string> keys;
  for (const FakeCall& c : rig.kyr.CallsTo("FloSetUserDefinedData")) keys.push_back(c.Arg("field") + "=" + c.Arg("value"));
  // The order matters: AliasName comes last, and its "-" is what makes LoadFilterCubes leave a
  // user cube out. DazzleProtection is the one field reset to "0" instead of "-".
  EXPECT_EQ(keys, (std::vector<std::string>{"OrderName=-", "ExcitationRange=-", "ExcitationFilters=-",
                                            "DichromaticMirror=-", "SuppressionFilter=-", "DazzleProtection=0",
                                            "AliasName=-"}));
  rig.kyr.ClearCalls();
  // Only the first write is made to fail. The reset stops there, leaving the other six fields
  // unwritten, and reports the failure by its result of 0 alone, without a box.
  rig.kyr.On("FloSetUserDefinedData").Then(Failure(8, 3, 17).Returns(0));
  EXPECT_EQ(rig.data.ResetUserFilterCube("U9"), 0);
  EXPECT_EQ(rig.kyr.CallCount("FloSetUserDefinedData"), 1);
  EXPECT_TRUE(rig.boxes().empty());
}

// The data file gets every name; a module the stand serves with the maker's
// names gets them too, after the file.
TEST(FluoPositions, SavedPlaceholdersFollowTheSchemeAndTheLibrarysList) {
  struct Case {
    int advanced;
    int hardware;
    const char* list;
    // The expected FloSetPosName calls in order, each as "source:name". Source 1 is the data file
    // and source 2 the stand.
    std::vector<std::string> written;
  };
  // An empty name and "Undefined" are both saved as the scheme's placeholder, "-" for scheme 0 and
  // "--" for scheme 1, provided the library's list contains it. In the last row it does not, so of
  // three positions only "A" is written.
  const Case cases[] = {
      {0, 0, "A,-,", {"1:A", "1:-", "1:-"}},
      {1, 0, "A,--,", {"1:A", "1:--", "1:--"}},
      {1, 1, "A,--,", {"1:A", "1:--", "1:--", "2:A", "2:--", "2:--"}},
      {0, 0, "A,B,", {"1:A"}},  // "-" is not in the list: not written
  };
  for (const Case& c : cases) {
    FluoRig rig(3, c.advanced);
    rig.kyr.On("FloGetHardwareMode").Returns(c.hardware);
    // The list the placeholder is looked up in depends on the scheme: type 5 for scheme 1, type 4
    // for scheme 0. The count is 2 because each row's list has two names.
    rig.tables[c.advanced ? 5 : 4] = {c.list, 2};
    rig.data.positionNames = {"A", "", "Undefined"};
    rig.data.SaveFluoPositionNames();
    std::vector<std::string> written;
    for (const FakeCall& call : rig.kyr.CallsTo("FloSetPosName")) written.push_back(call.Arg("source") + ":" + call.Arg("name"));
    EXPECT_EQ(written, c.written) << c.list;
    EXPECT_TRUE(rig.boxes().empty());
  }
}

// A save the module's data file does not take: one box for the whole save,
// whatever it wrote, and the positions as the kit holds them.
TEST(FluoPositions, ASaveNotTakenIsSaidOnceAndTheStoredNamesComeBack) {
  FluoRig rig(8, 0);
  rig.tables[4] = {"A,B,", 2};
  for (int p = 1; p <= 8; ++p) rig.positionNames[p] = "A";
  rig.kyr.On("FloSetPosName").Default(Failure(8, 3, 36, "Could not  write data into file fluomod.dat."));
  rig.kyr.On("FloSetPosDescription").Default(Failure(8, 3, 36, "Could not  write data into file fluomod.dat."));
  // Names and descriptions are both edited, so many writes fail within one save; a box for each
  // failed call would show up in the count below.
  rig.data.positionNames.assign(8, "B");
  rig.data.positionDescriptions.assign(8, "new");
  EXPECT_FALSE(rig.data.SaveFluoPositions({1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3}));
  ASSERT_EQ(rig.boxes().size(), 1u);
  EXPECT_EQ(rig.boxes()[0].text, "Could not  write data into file fluomod.dat.");
  // The "A" comes from the rig's positionNames by way of a fresh FloGetPosName, since the edit had
  // replaced every "A" in data with "B".
  EXPECT_EQ(rig.data.positionNames, std::vector<std::string>(8, "A")) << "read again";
  EXPECT_NE(rig.data.positionDescriptions[0], "new");
}

// A new cube on a module the stand serves: the data file and the stand both
// hold it with its description, or neither does and one box says why.
TEST(FluoPositions, ANewCubeIsHeldByTheFileAndTheStandOrByNeither) {
  struct Case {
    const char* name;
    // fileTakes governs names written with a source other than 2 as well as all descriptions;
    // standTakes governs names written with source 2.
    bool fileTakes, standTakes;
  };
  for (const Case& c : {Case{"both take it", true, true}, Case{"the stand refuses", true, false},
                        Case{"the file refuses", false, true}}) {
    SCOPED_TRACE(c.name);
    FluoRig rig(8, 1);
    rig.kyr.On("FloGetHardwareMode").Returns(1);
    rig.tables[5] = {"R06,R12,--,", 3};
    // What the file and the stand hold at position 6 before the save. The write handlers below
    // change these maps, so they show the final state after any writing back, which a list of
    // calls would not.
    std::map<int, std::string> fileNames{{6, "R12"}}, standNames{{6, "R12"}}, descriptions{{6, "Cy5"}};
    // Takes the place of the rig's own handler, which does not tell the file's name from the
    // stand's.
    rig.kyr.On("FloGetPosName").Handle([&](const FakeCall& call) {
      const int p = static_cast<int>(call.IntArg("pos"));
      return Result(1).Text("buf", call.IntArg("source") == 2 ? standNames[p] : fileNames[p]);
    });
    rig.kyr.On("FloGetPosDescription").Handle([&](const FakeCall& call) {
      return Result(1).Text("buf", descriptions[static_cast<int>(call.IntArg("pos"))]);
    });
    rig.kyr.On("FloSetPosName").Handle([&](const FakeCall& call) {
      const bool stand = call.IntArg("source") == 2;
      // A refusal returns before the map is touched, so a refused write leaves the old name in
      // place.
      if (!(stand ? c.standTakes : c.fileTakes)) return Failure(8, 3, 36, "not taken").Returns(-1);
      (stand ? standNames : fileNames)[static_cast<int>(call.IntArg("pos"))] = call.Arg("name");
      return Result(1);
    });
    rig.kyr.On("FloSetPosDescription").Handle([&](const FakeCall& call) {
      if (!c.fileTakes) return Failure(8, 3, 36, "not taken").Returns(-1);
      descriptions[static_cast<int>(call.IntArg("pos"))] = call.Arg("text");
      return Result(1);
    });
    // Load has to come before the edit, as it fills the position lists from the library and would
    // overwrite the new name. Position 6 is element 5.
    rig.data.Load();
    ASSERT_EQ(rig.data.positionNames[5], "R12");
    rig.data.positionNames[5] = "R06";
    rig.data.positionDescriptions[5] = "My dye";
    // When the stand refuses, whatever the file had already taken must be put back: the file has
    // to end with "R12" and "Cy5" again, not with "R06" and "My dye".
    const bool saved = rig.data.SaveFluoPositions({6}, {6});
    const bool whole = c.fileTakes && c.standTakes;
    EXPECT_EQ(saved, whole);
    EXPECT_EQ(fileNames[6], whole ? "R06" : "R12");
    EXPECT_EQ(standNames[6], whole ? "R06" : "R12");
    EXPECT_EQ(descriptions[6], whole ? "My dye" : "Cy5");
    EXPECT_EQ(rig.boxes().size(), whole ? 0u : 1u);
    EXPECT_EQ(rig.data.positionNames[5], whole ? "R06" : "R12") << "as the kit holds it";
    EXPECT_EQ(rig.data.positionDescriptions[5], whole ? "My dye" : "Cy5");
    // This fixes the order of the save: the file is asked first, and a refusal there ends it
    // before any name goes out with source 2.
    if (!c.fileTakes) {
      for (const FakeCall& call : rig.kyr.CallsTo("FloSetPosName"))
        EXPECT_NE(call.IntArg("source"), 2) << "the stand is not told what the file did not take";
    }
  }
}

// A description is taken only if the library's name for the position agrees with the one in data.
// Position 1 agrees, and so does 3, where both are empty; position 4 has "B" against "A". Position
// 2 gets none although both sides say "LONGNAME", so equal text is not enough for a name of that
// length.
TEST(FluoPositions, DescriptionsNeedTheShortNameToMatch) {
  FluoRig rig(4, 0);
  rig.positionNames = {{1, "GFP"}, {2, "LONGNAME"}, {3, ""}, {4, "B"}};
  rig.kyr.On("FloGetPosDescription").Handle([](const FakeCall& call) {
    return Result(1).Text("buf", "desc " + call.Arg("pos"));
  });
  rig.data.positionNames = {"GFP", "LONGNAME", "", "A"};
  rig.data.positionDescriptions.assign(4, "");
  rig.data.LoadFluoPositionDescriptions();
  EXPECT_EQ(rig.data.positionDescriptions, (std::vector<std::string>{"desc 1", "", "desc 3", ""}));
}

TEST(FluoPositions, LoadSizesTheListsToTheModulesPositions) {
  FluoRig rig(6, 0);
  // Both cube tables can be read, so an unwanted list request would succeed silently; only the
  // call count of 0 below shows that none was made.
  rig.tables[2] = {"A,", 1};
  rig.tables[3] = {"", 0};
  rig.positionNames = {{6, "A"}};
  rig.data.Load();
  EXPECT_EQ(rig.data.positionNames, (std::vector<std::string>{"", "", "", "", "", "A"}));
  EXPECT_EQ(rig.data.positionDescriptions.size(), 6u);
  EXPECT_EQ(rig.kyr.CallCount("FloGetAllOrviaNames"), 0) << "no cube list for a 6-position module";
}

// Plays a tube whose exits are a map from exit name to its fields. There is no handler for
// TubSetExitData, so what a test writes is recorded but does not change the map.
struct TubeRig : pelvoran::testing::ControlRig {
  explicit TubeRig(int tubeCode, int standType = 1) {
    session.standType = standType;
    session.tubeCode = tubeCode;
    session.tube = FakeKyrApi::Handle<TubHandle>(6);
    kyr.On("TubGetAllExits").Handle([this](const FakeCall&) {
      std::string list;
      // Builds the comma-ended list in the map's sorted order, for example "Camera,Eyepieces,",
      // with the number of exits as the result.
      for (const auto& [name, values] : exits) list += name + ",";
      return Result(static_cast<std::int64_t>(exits.size())).Text("buf", list);
    });
    kyr.On("TubGetExitData").Handle([this](const FakeCall& call) {
      auto exit = exits.find(call.Arg("name"));
      // A missing exit and a missing field of an existing exit answer alike: -1, with the text
      // "Undefined" still placed in the buffer.
      if (exit == exits.end() || exit->second.count(call.Arg("field")) == 0)
        return Failure(6, 3, 17, "undefined").Text("buf", "Undefined").Returns(-1);
      return Result(1).Text("buf", exit->second[call.Arg("field")]);
    });
    kyr.On("TubGetChipData").Handle([](const FakeCall& call) {
      if (call.Arg("name") != "CCD1") return Failure(6, 3, 17).Text("buf", "Undefined").Returns(-1);
      return Result(4).Text("buf", call.Arg("field") == "ChipXSize" ? "6.40" : "4.80");
    });
  }
  // Lists the exits whose data was read, in the order of reading. Consecutive reads of one exit
  // count once, but an exit read again after another one appears twice.
  std::vector<std::string> ReadExits() {
    std::vector<std::string> names;
    for (const FakeCall& c : kyr.CallsTo("TubGetExitData")) {
      if (c.Arg("field") == "TubeExitType") continue;  // the search for the visual exit
      if (names.empty() || names.back() != c.Arg("name")) names.push_back(c.Arg("name"));
    }
    return names;
  }
  std::map<std::string, std::map<std::string, std::string>> exits;
  CStandSetupData data{session};
};

// A filled exit record without a TubeExitType, so an exit built from it alone is recognised by its
// name; tests that search by type add that field.
std::map<std::string, std::string> Exit(const std::string& top, const std::string& adapter = "ConstAdapter",
                                        const std::string& chip = "CCD1") {
  return {{"TopType", top}, {"AdapterType", adapter}, {"Magnification", "0.63"}, {"ConstantAdapterName", "C1"},
          {"TVCameraChipName", chip}};
}

TEST(TubeExits, TubeCodeTwoReadsTheVisualAndLeftExits) {
  TubeRig rig(2);
  rig.exits = {{"VIS_EXIT", Exit("NoTop")}, {"HO_LEFT_EXIT", Exit("NoTop", "ConstAdapter", "CCD1")}};
  rig.data.LoadTubeExits();
  EXPECT_EQ(rig.ReadExits(), (std::vector<std::string>{"VIS_EXIT", "HO_LEFT_EXIT"}));
  // Element 0 is the top exit, 1 the visual exit and 2 the left one here. This tube's top is not
  // read, so it counts as absent.
  EXPECT_EQ(rig.data.exits[0].present, 0);
  EXPECT_EQ(rig.data.exits[1].present, 1);
  EXPECT_EQ(rig.data.exits[2].present, 1);
  EXPECT_DOUBLE_EQ(rig.data.exits[2].magnification, 0.63);
  EXPECT_DOUBLE_EQ(rig.data.exits[2].chipXSize, 6.4);
  EXPECT_DOUBLE_EQ(rig.data.exits[2].chipYSize, 4.8);
  rig.kyr.ClearCalls();
  rig.data.WriteTubeExitData(3);
  EXPECT_TRUE(rig.kyr.calls().empty()) << "kind 3 names no exit of this tube";
}

// The kit's visual exit is the exit of type "VisualExit", whatever program
// named it: it is read and written, and no second one is made.
TEST(TubeExits, TheVisualExitIsFoundByItsTypeAndNoOtherIsMade) {
  TubeRig rig(3);
  auto visual = Exit("NoTop", "NoAdapter", "VIS_12.5X");
  visual["TubeExitType"] = "VisualExit";
  visual["Magnification"] = "12.5";
  auto camera = Exit("PhotoTVModule");
  camera["TubeExitType"] = "StandardTvExit";
  rig.exits = {{"Eyepieces", visual}, {"GYV_TOP_EXIT", camera}};
  // Creation is made to work, so that a wrongly created exit would appear in the map and be caught
  // by the count of "VIS_EXIT" at the end.
  rig.kyr.On("TubCreateNewExit").Handle([&rig](const FakeCall& call) {
    rig.exits[call.Arg("name")] = {};
    return Result(1);
  });
  rig.data.LoadTubeExits();
  EXPECT_EQ(rig.data.visualExitName, "Eyepieces");
  EXPECT_EQ(rig.data.exits[1].exitName, "Eyepieces");
  EXPECT_EQ(rig.data.exits[1].magnificationText, "12.5");
  rig.data.exits[1].magnificationText = "16.0";
  // Kind 1 is the visual exit, element 1. The write must go to the name found during the load,
  // "Eyepieces", and not to a fixed one.
  rig.data.WriteTubeExitData(1);
  EXPECT_EQ(rig.kyr.CallCount("TubCreateNewExit"), 0);
  std::set<std::string> written;
  for (const FakeCall& c : rig.kyr.CallsTo("TubSetExitData")) written.insert(c.Arg("name"));
  EXPECT_EQ(written, std::set<std::string>{"Eyepieces"});
  EXPECT_EQ(rig.exits.count("VIS_EXIT"), 0u);
}

// A GYV tube's top is its top exit, or where the kit names none so, its
// first other camera exit (the demo kit's "Camera"); a motorised tube's
// other camera exits are its ports: without its top exit it has no top,
// as the kit's exits and the setup wizard say.
TEST(TubeExits, AMotorisedTubesCameraExitIsNoTop) {
  const struct {
    int code;
    std::string topExit, topType;
    int present;
  } cases[] = {{3, "Camera", "PhotoTVModule", 1}, {21, "Camera", "PhotoTVModule", 1},
               {102, "GYV_TOP_EXIT", "Undefined", 0}, {103, "GYV_TOP_EXIT", "Undefined", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("tube code " + std::to_string(c.code));
    // The stand type stays at 302 for every row, so the differing results come from the tube code
    // alone. "Camera" becomes the top for codes 3 and 21; for 102 and 103 the same kit leaves the
    // top undefined.
    TubeRig rig(c.code, 302);
    auto visual = Exit("NoTop", "NoAdapter", "VIS_10X");
    visual["TubeExitType"] = "VisualExit";
    auto camera = Exit("PhotoTVModule", "ConstAdapter", "Adapter 0.63x");
    camera["TubeExitType"] = "MountExit";
    rig.exits = {{"Eyepieces", visual}, {"Camera", camera}};
    rig.data.LoadTubeExits();
    EXPECT_EQ(rig.data.topExitName, c.topExit);
    EXPECT_EQ(rig.data.exits[0].topType, c.topType);
    EXPECT_EQ(rig.data.exits[0].present, c.present);
  }
}

// The kit starts with no exits. Loading creates the visual one only; the top exit is made later,
// by the first write to it.
TEST(TubeExits, TubeCodeThirtyCreatesTheVisualExitAndWritesTheTopExitTypeFirst) {
  TubeRig rig(30);
  rig.kyr.On("TubCreateNewExit").Handle([&rig](const FakeCall& call) {
    rig.exits[call.Arg("name")] = {};
    return Result(1);
  });
  rig.data.LoadTubeExits();
  std::vector<std::string> created;
  for (const FakeCall& c : rig.kyr.CallsTo("TubCreateNewExit")) created.push_back(c.Arg("name"));
  EXPECT_EQ(created, (std::vector<std::string>{"VIS_EXIT"}));
  EXPECT_EQ(rig.data.exits[0].present, 0);
  EXPECT_EQ(rig.data.exits[0].topType, "Undefined");
  // The kit answers "Undefined" for the missing exit. That text is kept as the top type, but the
  // adapter type is turned into "NoAdapter".
  EXPECT_EQ(rig.data.exits[0].adapterType, "NoAdapter");
  EXPECT_TRUE(rig.boxes().empty()) << "values of missing exits read silently";

  rig.kyr.ClearCalls();
  // Kind 2 is the top exit, although its record is element 0. With present at 0 the write creates
  // the exit and sets nothing but its type.
  rig.data.WriteTubeExitData(2);
  ASSERT_EQ(rig.kyr.CallCount("TubSetExitData"), 1);
  EXPECT_EQ(rig.kyr.CallsTo("TubCreateNewExit").at(0).Arg("name"), "GYV_TOP_EXIT");
  EXPECT_EQ(rig.kyr.CallsTo("TubSetExitData").at(0).Arg("field"), "TubeExitType");
  EXPECT_EQ(rig.kyr.CallsTo("TubSetExitData").at(0).Arg("value"), "StandardTvExit");

  // Clearing forgets the recorded calls but not the exit created above, so the second write finds
  // it and creates none. With present at 1 all six fields go out, the type last.
  rig.kyr.ClearCalls();
  rig.data.exits[0].present = 1;
  rig.data.exits[0].topType = "PhotoTVModule";
  rig.data.WriteTubeExitData(2);
  std::vector<std::string> fields;
  for (const FakeCall& c : rig.kyr.CallsTo("TubSetExitData")) fields.push_back(c.Arg("field"));
  EXPECT_EQ(fields, (std::vector<std::string>{"TopType", "AdapterType", "Magnification", "ConstantAdapterName",
                                              "TVCameraChipName", "TubeExitType"}));
  EXPECT_EQ(rig.kyr.CallCount("TubCreateNewExit"), 0);
}

TEST(TubeExits, GyvTopDecidesTopKindAndTheBackExit) {
  struct Case {
    const char* top;
    int present0;
    int topKind;
    bool backRead;
    const char* backTop;
  };
  // Only a switchable top makes the load read the back exit. For the vertical tube and for no top,
  // the back record is set to "NoTop" without a read; for the photo module its top type stays
  // empty.
  const Case cases[] = {
      {"PhotoTVModule", 1, 7, false, ""},
      {"VerticalEyepieceTube", 1, 1, false, "NoTop"},
      {"NoTop", 0, 0, false, "NoTop"},
      {"SwitchableEyepieceTube", 1, 2, true, "SwitchableEyepieceTube"},
  };
  for (const Case& c : cases) {
    TubeRig rig(3);
    rig.exits = {{"VIS_EXIT", Exit("NoTop")},
                 {"GYV_TOP_EXIT", Exit(c.top, "Undefined")},
                 {"GYV_BACK_EXIT", Exit("SwitchableEyepieceTube")}};
    // A starting value that shows whether the load writes topKind: it is still 7 after
    // "PhotoTVModule" and replaced by 1, 0 or 2 for the other tops.
    rig.data.topKind = 7;
    rig.data.LoadTubeExits();
    EXPECT_EQ(rig.data.exits[0].present, c.present0) << c.top;
    EXPECT_EQ(rig.data.exits[0].adapterType, "NoAdapter") << c.top;
    EXPECT_EQ(rig.data.topKind, c.topKind) << c.top;
    const auto read = rig.ReadExits();
    EXPECT_EQ(std::find(read.begin(), read.end(), "GYV_BACK_EXIT") != read.end(), c.backRead) << c.top;
    // The back record gets its exit name in every row, even where the exit is not read.
    EXPECT_EQ(rig.data.exits[2].exitName, "GYV_BACK_EXIT");
    EXPECT_EQ(rig.data.exits[2].topType, c.backTop) << c.top;
  }
}

TEST(TubeExits, MotorisedPortTwoIsAbsentOnTheInvertedStandWithoutSwitcher) {
  TubeRig rig(103, 302);
  rig.exits = {{"VIS_EXIT", Exit("NoTop")}, {"GYVMOT_PORT1", Exit("SwitchableEyepieceTube")},
               {"GYV_TOP_EXIT", Exit("NoTop")}};
  rig.data.LoadTubeExits();
  EXPECT_EQ(rig.data.exits[3].present, 1);
  EXPECT_EQ(rig.data.exits[4].present, 0);
  const auto read = rig.ReadExits();
  EXPECT_EQ(std::find(read.begin(), read.end(), "GYVMOT_PORT2"), read.end());
  rig.kyr.ClearCalls();
  // Kind 5 is the second port, element 4. Unlike the top exit in the test for tube code 30, an
  // absent port is written with all six fields, and its top type cannot come from the kit, since
  // port 2 was never read.
  rig.data.WriteTubeExitData(5);
  const auto writes = rig.kyr.CallsTo("TubSetExitData");
  ASSERT_EQ(writes.size(), 6u);
  EXPECT_EQ(writes[0].Arg("name"), "GYVMOT_PORT2");
  EXPECT_EQ(writes[0].Arg("value"), "SwitchableEyepieceTube");
}

// An exit counts as existing if its name occurs anywhere in the list text, so "GYV_TOP_EXIT_2"
// satisfies the search for "GYV_TOP_EXIT". "VIS_EXIT" occurs nowhere and is created.
TEST(TubeExits, ExitCreationMatchesSubstringsAndUnknownChipsAreSilent) {
  TubeRig rig(3);
  rig.exits = {{"GYV_TOP_EXIT_2", {}}};
  rig.data.CreateExitIfMissing("GYV_TOP_EXIT");
  EXPECT_EQ(rig.kyr.CallCount("TubCreateNewExit"), 0);
  rig.data.CreateExitIfMissing("VIS_EXIT");
  EXPECT_EQ(rig.kyr.CallCount("TubCreateNewExit"), 1);
  EXPECT_DOUBLE_EQ(rig.data.GetChipXSize("CCD9"), 0.0);
  // "not defined" is the entry LoadChipNames puts first in the chip list, so a user's choice of it
  // gives a size of 0 just as an unknown chip does.
  EXPECT_DOUBLE_EQ(rig.data.GetChipXSize("not defined"), 0.0);
  EXPECT_TRUE(rig.boxes().empty());
}

// An exit record the kit does not take: one box, and the record as the kit
// holds it.
TEST(TubeExits, ARecordNotTakenIsSaidOnceAndReadAgain) {
  TubeRig rig(3);
  rig.exits = {{"Eyepieces", {{"TubeExitType", "VisualExit"}, {"TopType", "NoTop"}, {"AdapterType", "NoAdapter"},
                               {"Magnification", "10.0"}, {"ConstantAdapterName", "VIS_10X"},
                               {"TVCameraChipName", "None"}}}};
  rig.data.LoadTubeExits();
  rig.kyr.On("TubSetExitData").Default(Failure(6, 3, 36, "Could not  write data into file tube.dat."));
  rig.data.exits[1].magnificationText = "16.0";
  rig.data.exits[1].constantAdapterName = "VIS_16X";
  EXPECT_FALSE(rig.data.WriteTubeExitData(1));
  ASSERT_EQ(rig.boxes().size(), 1u);
  EXPECT_EQ(rig.boxes()[0].text, "Could not  write data into file tube.dat.");
  EXPECT_EQ(rig.data.exits[1].magnificationText, "10.0");
  EXPECT_EQ(rig.data.exits[1].constantAdapterName, "VIS_10X");
  // The write does not stop at the first failure, as ResetUserFilterCube does; all six fields are
  // tried and the failures are gathered into one box.
  EXPECT_EQ(rig.kyr.CallCount("TubSetExitData"), 6) << "the record's writes, one box";
}

// Index 0 is the "not defined" entry the loader puts in front, so index 2 is "C2" and gives
// "0.50". Indexes -1 and 3 lie outside the three entries and give "0" without asking the library,
// hence the single call.
TEST(TubeLists, AdapterMagnificationsByListIndex) {
  TubeRig rig(1);
  rig.kyr.On("TubGetAllConstAdapters").Default(Result(2).Text("buf", "C1,C2,"));
  rig.kyr.On("TubGetAllChips").Default(Result(1).Text("buf", "CCD1,"));
  rig.kyr.On("TubGetConstAdapterData").Handle([](const FakeCall& call) {
    return Result(4).Text("buf", call.Arg("name") == "C2" ? "0.50" : "Undefined");
  });
  rig.data.LoadChipNames();
  rig.data.LoadConstAdapterNames();
  EXPECT_EQ(rig.data.chipNames, (std::vector<std::string>{"not defined", "CCD1"}));
  EXPECT_EQ(rig.data.constAdapterNames, (std::vector<std::string>{"not defined", "C1", "C2"}));
  EXPECT_EQ(rig.data.GetConstAdapterMag(2), "0.50");
  EXPECT_EQ(rig.data.GetConstAdapterMag(-1), "0");
  EXPECT_EQ(rig.data.GetConstAdapterMag(3), "0") << "past the end of the list";
  EXPECT_EQ(rig.kyr.CallCount("TubGetConstAdapterData"), 1);
}

// Positions count from 1 to the reported maximum of 3, and the fake answers each with its number
// plus 4, giving 5, 6 and 7. Saving writes all three positions, not just the changed one; element
// 1 goes out as position 2.
TEST(IcPrismsAndTop, ReadAndWriteThroughTheStandSource) {
  pelvoran::testing::ControlRig rig;
  rig.session.icTurret = FakeKyrApi::Handle<IctHandle>(12);
  rig.session.tubeOptic = FakeKyrApi::Handle<TopHandle>(7);
  rig.kyr.On("IctGetMaxPos").Returns(3);
  rig.kyr.On("IctGetPosData").Handle([](const FakeCall& call) {
    return Result(1).Out("code", call.IntArg("position") + 4);
  });
  rig.kyr.On("TopGetNoOfPositions").Returns(4);
  rig.kyr.On("TopGetCurrentMag").Returns(1.6);
  CStandSetupData data(rig.session);
  data.LoadIcPrisms();
  data.LoadTop();
  EXPECT_EQ(data.icPrismCodes, (std::vector<std::int16_t>{5, 6, 7}));
  EXPECT_EQ(rig.kyr.CallsTo("IctGetPosData").at(0).Arg("source"), "2");
  EXPECT_EQ(data.topPositionCount, 4);
  EXPECT_DOUBLE_EQ(data.topMagnification, 1.6);
  data.icPrismCodes[1] = 0;
  data.SaveIcPrisms();
  const auto writes = rig.kyr.CallsTo("IctSetPosData");
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[1].Arg("position"), "2");
  EXPECT_EQ(writes[1].Arg("code"), "0");
}

}  // namespace
