// The tube, exit and tube optic model.
#include "wizard/tests/wizard_test_support.h"

namespace {

using namespace wiztest;
using sundrell::CTube;

// The row order mirrors the precedence of the checks, since one description can match several
// patterns. On an automatic tube "GYVmot PHOTO" contains both "GYVmot" and "HO" and must give 2,
// not 8. The automatic flag selects a different set of patterns: "GYVmot" is recognised with it,
// "trinocular" is tested without it.
TEST(TubeType, FromTheDescriptionInTableOrder) {
  struct Case {
    const char* description;
    bool automatic;
    bool ujo2;
    int type;
    const char* name;
  };
  const Case cases[] = {
      {"WUK 28 zoom", true, false, 1, "WUK 28"},
      {"QZHO photo", true, false, 2, "QZHO"},
      {"GYVmot WOX", true, true, 9, "GYVmot."},  // WOX wins even on the UJO2
      {"UJO PRISM-CHANGER", true, true, 5, "GYVmot."},
      {"GYVmot", true, false, 8, "GYVmot."},
      {"GYVmot PHOTO", true, false, 2, "QZHO"},  // "HO" is tested first
      {"motor tube", true, false, 0, ""},
      {"GYV25P", false, false, 3, "GYV"},
      {"Y3KJ", false, false, 7, "Y3KJ"},
      {"binocular and trinocular", false, false, 4, "binocular and trinocular"},
      {"XJ-series tube", false, false, 10, "XJ-series tube"},
      {"trinocular", false, false, 3, "trinocular"},
      {"NUQ 2", false, false, 6, "NUQ 2"},
      {"plain", false, false, 0, "???"},
      {"WUK", false, false, 0, "???"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    // The name starts with a stale value so that the "motor tube" row proves the function
    // overwrites it with an empty string instead of leaving it untouched.
    std::string name = "old";
    EXPECT_EQ(CTube::TubeTypeOf(c.description, c.automatic, c.ujo2, &name), c.type);
    EXPECT_EQ(name, c.name);
  }
}

// A tube whose data file lists the exits given; each exit reads its fields
// from the map (exit type "StandardTvExit" unless given).
struct TubeRig : WizardRig {
  // The handlers capture this and look at exits and fields when a call arrives, not at
  // construction. A test may therefore fill fields after building the rig, as long as it does so
  // before Init, and the rig must stay at one address while kyr holds the handlers.
  TubeRig(const char* standName, const std::string& description, int automatic, std::vector<std::string> initial) {
    exits = std::move(initial);
    ScriptStand(standName);
    kyr.On("TubGetDescription").Default(Result(nullptr).Text("buf", description));
    kyr.On("TubExistsAutoFuncs").Returns(automatic);
    // The count goes back as the result and the names as one comma-separated text, so {"A", "B"}
    // is answered with 2 and "A,B". An empty vector gives 0 and an empty text.
    kyr.On("TubGetAllExits").Handle([this](const FakeCall&) {
      std::string list;
      for (const std::string& e : exits) list += (list.empty() ? "" : ",") + e;
      return Result(static_cast<int>(exits.size())).Text("buf", list);
    });
    // Created names are appended to the same vector that answers the list call, so after Init a
    // test can read exits as the final content of the data file, in creation order.
    kyr.On("TubCreateNewExit").Handle([this](const FakeCall& call) {
      exits.push_back(call.Arg("name"));
      return Result(1);
    });
    // A field that was not set is answered as a success with empty text, not as a failure, so the
    // load sees a present but blank entry.
    kyr.On("TubGetExitData").Handle([this](const FakeCall& call) {
      auto it = fields.find(call.Arg("name") + "/" + call.Arg("field"));
      std::string value = it != fields.end() ? it->second : call.Arg("field") == "TubeExitType" ? "StandardTvExit" : "";
      return Result(1).Text("buf", value);
    });
  }
  std::vector<std::string> exits;
  // Keys have the form "exit/field", for example "Eyes/Magnification".
  std::map<std::string, std::string> fields;
};

TEST(TubeLoad, AFailureInTheDescriptionStopsTheLoad) {
  TubeRig rig("KEV2", "TUBE FAILURE", 0, {"A"});
  rig.ScriptStand("KEV2");
  // Init still succeeds: a tube that cannot be loaded does not stop the rest of the stand. The
  // null handle and the two zero call counts show that nothing is asked of the tube after its
  // description.
  ASSERT_TRUE(rig.stand.Init());
  EXPECT_EQ(rig.stand.tubeHandle, nullptr);
  EXPECT_EQ(rig.kyr.CallCount("TubExistsAutoFuncs"), 0);
  EXPECT_EQ(rig.kyr.CallCount("TubGetAllExits"), 0);
}

TEST(TubeLoad, AnEmptyListGetsTheVisualExitAndTheTypesDefaultExits) {
  TubeRig rig("KEV2", "WUK 28", 1, {});
  ASSERT_TRUE(rig.stand.Init());
  EXPECT_EQ(rig.exits, (std::vector<std::string>{"VIS_EXIT", "WUK_LEFT_EXIT", "WUK_TOP_EXIT"}));
  // Each new exit has its type written first and then one further field: the visual exit gets a
  // magnification, the two TV exits get a top type.
  EXPECT_EQ(rig.Calls("TubSetExitData"),
            (std::vector<std::string>{
                "VIS_EXIT TubeExitType VisualExit", "VIS_EXIT Magnification 10.0",
                "WUK_LEFT_EXIT TubeExitType StandardTvExit", "WUK_LEFT_EXIT TopType SwitchableEyepieceTube",
                "WUK_TOP_EXIT TubeExitType StandardTvExit", "WUK_TOP_EXIT TopType SwitchableEyepieceTube"}));
  const CTube& tube = rig.stand.tube;
  EXPECT_EQ(tube.exitCount, 3);
  EXPECT_EQ(tube.loadedExits, 3);
  EXPECT_EQ(tube.exitRecords[0].name, "VIS_EXIT");
  EXPECT_EQ(tube.exitRecords[2].name, "WUK_TOP_EXIT");
  EXPECT_EQ(tube.exitRecords[2].inUse, 1);
  EXPECT_EQ(tube.loadedExitRecords[1].name, "WUK_LEFT_EXIT");
  // Three created exits fill records 0 to 2, so the next one has to be marked free.
  EXPECT_EQ(tube.exitRecords[3].inUse, 0);
}

// A list holding just VIS_EXIT is treated like an empty one, except that the existing visual exit
// is kept and only the two ports are added behind it.
TEST(TubeLoad, OnlyAVisualExitGetsTheDefaultExitsWithoutASecondVisualExit) {
  TubeRig rig("KEV2", "GYVmot", 1, {"VIS_EXIT"});
  ASSERT_TRUE(rig.stand.Init());
  EXPECT_EQ(rig.exits, (std::vector<std::string>{"VIS_EXIT", "GYVMOT_PORT1", "GYVMOT_PORT2"}));
  EXPECT_EQ(rig.stand.tube.tubeType, sundrell::kTubeGyvMot);
  EXPECT_EQ(rig.stand.tube.loadedExits, 3);
}

// With hardware present, the UJO2 prism changer gets GYVMOT_PORT2 only if the port check accepts
// it; otherwise the exit is deleted and not created. Without hardware the check's answer is
// ignored and both ports are created. The WOX tube loses the second port even when the check
// returns 1.
TEST(TubeLoad, DefaultExitsOfTheMotorizedTubesAndThePortCheck) {
  struct Case {
    const char* stand;
    const char* description;
    int automatic;
    int hardware;
    int secondPort;
    std::vector<std::string> deleted;
    std::vector<std::string> created;
  };
  const Case cases[] = {
      {"UJO2", "UJO PRISM-CHANGER", 1, 1, 0, {"GYVMOT_PORT2"}, {"VIS_EXIT", "GYVMOT_PORT1"}},
      {"UJO2", "UJO PRISM-CHANGER", 1, 1, 1, {}, {"VIS_EXIT", "GYVMOT_PORT1", "GYVMOT_PORT2"}},
      {"UJO2", "UJO PRISM-CHANGER", 1, 0, 0, {}, {"VIS_EXIT", "GYVMOT_PORT1", "GYVMOT_PORT2"}},
      {"KEV2", "GYVmot WOX", 1, 1, 1, {"GYVMOT_PORT2"}, {"VIS_EXIT", "GYVMOT_PORT1"}},
      {"KEV2", "QZHO", 1, 1, 1, {}, {"VIS_EXIT", "HO_LEFT_EXIT"}},
      {"KEV2", "XJ-series", 0, 0, 1, {}, {"VIS_EXIT", "GYV_TOP_EXIT"}},
      {"KEV2", "binocular", 0, 0, 1, {}, {"VIS_EXIT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.description) + " " + std::to_string(c.hardware) + std::to_string(c.secondPort));
    TubeRig rig(c.stand, c.description, c.automatic, {});
    rig.kyr.On("TubGetHardwareMode").Returns(c.hardware);
    rig.kyr.On("TubIsValidPortNo").Returns(c.secondPort);
    // The port being deleted was not in the list, so a failing delete is the normal case here and
    // must stay silent.
    rig.kyr.On("TubDeleteExit").Default(Failure(6, 3, 22, "no such exit"));
    ASSERT_TRUE(rig.stand.Init());
    EXPECT_EQ(rig.Calls("TubDeleteExit"), c.deleted);
    EXPECT_EQ(rig.exits, c.created);
    EXPECT_TRUE(rig.boxes().empty()) << "failed deletes are not reported";
  }
}

TEST(TubeLoad, UndefinedEntriesLowerTheCountAndMountExitsAreFree) {
  // Eight entries are listed and one is "Undefined", which leaves a count of 7. That count still
  // includes Mount and the entries that find no record, so it can exceed the number of records in
  // use.
  TubeRig rig("KEV2", "GYV", 0, {"Eyes", "Undefined", "Camera", "Mount", "P4", "P5", "P6", "P7"});
  rig.fields["Eyes/TubeExitType"] = "VisualExit";
  rig.fields["Eyes/Magnification"] = "12.5";
  rig.fields["Eyes/TopType"] = "NoTop";
  rig.fields["Camera/ConstantAdapterName"] = "Adapter 1x";
  rig.fields["Mount/TubeExitType"] = "MountExit";
  ASSERT_TRUE(rig.stand.Init());
  const CTube& tube = rig.stand.tube;
  EXPECT_EQ(tube.exitCount, 7);
  EXPECT_EQ(tube.loadedExits, 7);
  EXPECT_EQ(tube.exitRecords[0].name, "Eyes");
  EXPECT_DOUBLE_EQ(tube.exitRecords[0].magnification, 12.5);
  EXPECT_EQ(tube.exitRecords[1].name, "Camera");
  EXPECT_EQ(tube.exitRecords[1].constantAdapterName, "Adapter 1x");
  // Camera has no magnification in the map, so its text stays empty and the number becomes 0.0.
  EXPECT_EQ(tube.exitRecords[1].magnificationText, "");
  EXPECT_DOUBLE_EQ(tube.exitRecords[1].magnification, 0.0);
  // Mount uses up the third record although it is left reset and free. Eyes, Camera, Mount, P4 and
  // P5 therefore occupy indices 0 to 4, which is why P5 is expected in the last one.
  EXPECT_EQ(tube.exitRecords[2].name, "Undefined");
  EXPECT_EQ(tube.exitRecords[2].exitType, "Undefined");
  EXPECT_EQ(tube.exitRecords[2].inUse, 0);
  EXPECT_EQ(tube.exitRecords[4].name, "P5");
  // Collecting the names that were queried shows more than the records could: P6 is not even read
  // from the file.
  std::set<std::string> read;
  for (const FakeCall& call : rig.kyr.CallsTo("TubGetExitData")) read.insert(call.Arg("name"));
  EXPECT_EQ(read.count("P6"), 0u) << "entries beyond five are not placed";
}

// The skipped entry leaves no gap: C moves up from the third place in the list to record 1, and
// both counts drop from 3 to 2.
TEST(TubeLoad, ThreeEntriesWithAnUndefinedSecond) {
  TubeRig rig("KEV2", "GYV", 0, {"A", "Undefined", "C"});
  ASSERT_TRUE(rig.stand.Init());
  EXPECT_EQ(rig.stand.tube.exitCount, 2);
  EXPECT_EQ(rig.stand.tube.loadedExits, 2);
  EXPECT_EQ(rig.stand.tube.exitRecords[0].name, "A");
  EXPECT_EQ(rig.stand.tube.exitRecords[1].name, "C");
}

TEST(TubeLoad, AdapterAndChipListsOnlyForOneToTenNames) {
  struct Case {
    int count;
    const char* names;
    std::vector<std::string> list;
  };
  // The returned count decides, not the number of names in the text: with a count of 2 the third
  // name "extra" is ignored. An accepted list gets "Undefined" in front, so ten names make eleven
  // entries. Counts of 0 and 11 fall outside the range and leave the old list as it was.
  const Case cases[] = {{2, "A 1x,A 0.5x,extra", {"Undefined", "A 1x", "A 0.5x"}},
                        {0, "", {"kept"}},
                        {11, "1,2,3,4,5,6,7,8,9,10,11", {"kept"}},
                        {10, "1,2,3,4,5,6,7,8,9,10", {"Undefined", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    TubeRig rig("KEV2", "GYV", 0, {"A", "B"});
    // The lists are seeded before Init so that "left alone" can be told apart from "cleared".
    rig.stand.tube.constAdapters = {"kept"};
    rig.stand.tube.cameraChips = {"kept"};
    rig.kyr.On("TubGetAllConstAdapters").Default(Result(c.count).Text("buf", c.names));
    rig.kyr.On("TubGetAllChips").Default(Result(c.count).Text("buf", c.names));
    ASSERT_TRUE(rig.stand.Init());
    EXPECT_EQ(rig.stand.tube.constAdapters, c.list);
    EXPECT_EQ(rig.stand.tube.cameraChips, c.list);
  }
}

TEST(TubeLoad, VisualOptionsAndTopChoicesByTubeType) {
  struct Case {
    const char* stand;
    const char* description;
    int automatic;
    std::vector<int> visual;
    std::vector<int> tops;
  };
  // The stand matters as well as the tube: "GYV" offers top choice 3 on KEV2 but not on PE. An
  // unknown automatic tube such as "motor" keeps the common visual options and only top choice 0,
  // while the binocular and WOX tubes offer no tops at all.
  const Case cases[] = {
      {"KEV2", "GYV", 0, {0, 1, 2, 4, 5}, {0, 1, 2, 3}},
      {"PE", "GYV", 0, {0, 1, 2, 4, 5}, {0, 1, 2}},
      {"KEV2", "WUK", 1, {0, 1, 2, 4, 5}, {0, 1, 2}},
      {"UJO2", "GYVmot", 1, {1, 2, 4, 5, 6}, {0, 1, 2}},
      {"KEV2", "Y3KJ", 0, {1, 2}, {0, 1, 4}},
      {"KEV2", "XJ-series", 0, {2, 5, 6, 7}, {1}},
      {"KEV2", "binocular", 0, {0, 1, 2, 4, 5}, {}},
      {"KEV2", "motor", 1, {0, 1, 2, 4, 5}, {0}},
      {"KEV2", "GYVmot WOX", 1, {0, 1, 2, 4, 5}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stand) + " " + c.description);
    // Two ordinary exits are listed so that the load does not add default exits.
    TubeRig rig(c.stand, c.description, c.automatic, {"A", "B"});
    ASSERT_TRUE(rig.stand.Init());
    EXPECT_EQ(rig.stand.tube.visualOptionSelection, c.visual);
    EXPECT_EQ(rig.stand.tube.topChoiceSelection, c.tops);
  }
  TubeRig rig("KEV2", "GYV", 0, {"A", "B"});
  ASSERT_TRUE(rig.stand.Init());
  ASSERT_EQ(rig.stand.tube.visualOptions.size(), 8u);
  // Option 3 is in none of the selections above, so its content is checked here directly. The
  // table itself is the same size for the selections to index, with 7 as the last valid position.
  const sundrell::CVisOption& third = *rig.stand.tube.visualOptions[3];
  EXPECT_EQ(third.name, "10 / 25");
  EXPECT_EQ(third.key, "VIS_25");
  EXPECT_EQ(third.magnificationText, "10.0");
  EXPECT_EQ(rig.stand.tube.visualOptions[7]->name, "40 / 9.5");
}

TEST(TubeExits, CameraExitsByTubeType) {
  struct Case {
    const char* stand;
    const char* description;
    int automatic;
    int secondPort;
    int loaded;
    int cameraExits;
  };
  // For "GYVmot" with three exits the result depends on stand and port: UJO2 with an invalid
  // second port has one camera exit, but none when the port is valid, and KEV2 has none either way
  // here. "WUK" with three exits has two.
  const Case cases[] = {{"KEV2", "GYVmot", 1, 1, 3, 0}, {"UJO2", "GYVmot", 1, 0, 3, 1}, {"UJO2", "GYVmot", 1, 1, 3, 0},
                        {"KEV2", "WUK", 1, 1, 3, 2},    {"KEV2", "GYV", 0, 1, 1, 0},    {"KEV2", "GYVmot", 1, 1, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.description) + " " + std::to_string(c.loaded));
    std::vector<std::string> exits;
    for (int i = 0; i < c.loaded; ++i) exits.push_back("E" + std::to_string(i));
    TubeRig rig(c.stand, c.description, c.automatic, exits);
    rig.kyr.On("TubGetHardwareMode").Returns(1);
    rig.kyr.On("TubIsValidPortNo").Returns(c.secondPort);
    ASSERT_TRUE(rig.stand.Init());
    // The count is set by hand after Init because loading may have changed it, and
    // GetNumberOfCameraExits is to be tested for exactly this number.
    rig.stand.tube.loadedExits = c.loaded;
    EXPECT_EQ(rig.stand.tube.GetNumberOfCameraExits(), c.cameraExits);
  }
}

TEST(TubeExits, CreateTakesTheFirstFreeRecordAndDeleteResetsItInTheFile) {
  TubeRig rig("KEV2", "GYV", 0, {"Eyes", "Camera"});
  ASSERT_TRUE(rig.stand.Init());
  CTube& tube = rig.stand.tube;
  rig.kyr.ClearCalls();
  tube.CreateExit("TOP", "NoTop");
  tube.CreateExit("SIDE", "PhotoTVModule");
  EXPECT_EQ(rig.Calls("TubCreateNewExit"), (std::vector<std::string>{"TOP", "SIDE"}));
  // A top of "NoTop" is not written on creation, so TOP causes one write and SIDE two. The
  // remaining defaults are set in the record only, as the checks on side show.
  EXPECT_EQ(rig.Calls("TubSetExitData"),
            (std::vector<std::string>{"TOP TubeExitType StandardTvExit", "SIDE TubeExitType StandardTvExit",
                                      "SIDE TopType PhotoTVModule"}));
  EXPECT_EQ(tube.exitCount, 4);
  const sundrell::CTubeExit& side = tube.exitRecords[3];
  EXPECT_EQ(side.name, "SIDE");
  EXPECT_EQ(side.inUse, 1);
  EXPECT_EQ(side.adapterType, "NoAdapter");
  EXPECT_EQ(side.constantAdapterName, "Undefined");
  EXPECT_EQ(side.cameraChipName, "Undefined");
  EXPECT_EQ(side.magnificationText, "0.");
  EXPECT_EQ(tube.GetExitTop(3), "PhotoTVModule");
  // Indices beyond the records, on either side, give "NoTop" instead of reading outside the array.
  EXPECT_EQ(tube.GetExitTop(5), "NoTop");
  EXPECT_EQ(tube.GetExitTop(-1), "NoTop");

  rig.kyr.ClearCalls();
  tube.DeleteExit("TOP");
  // The order counts: all six fields are put back to their defaults in the file before the exit
  // itself is deleted.
  EXPECT_EQ(
      rig.CallsAmong({"TubSetExitData", "TubDeleteExit"}),
      (std::vector<std::string>{"TubSetExitData TOP TubeExitType StandardTvExit", "TubSetExitData TOP TopType NoTop",
                                "TubSetExitData TOP AdapterType NoAdapter", "TubSetExitData TOP Magnification 0.",
                                "TubSetExitData TOP ConstantAdapterName Undefined",
                                "TubSetExitData TOP TVCameraChipName Undefined", "TubDeleteExit TOP"}));
  EXPECT_EQ(tube.exitCount, 3);
  EXPECT_EQ(tube.exitRecords[2].inUse, 0);
  EXPECT_EQ(tube.exitRecords[2].name, "Undefined");

  // Deleting TOP left a hole at record 2, and record 4 was still unused. X1 and X2 take these two,
  // raising the count from 3 to 5, so X3 must return without a single call.
  tube.CreateExit("X1", "NoTop");
  tube.CreateExit("X2", "NoTop");
  rig.kyr.ClearCalls();
  tube.CreateExit("X3", "NoTop");
  EXPECT_TRUE(rig.kyr.calls().empty()) << "all five records in use";
  EXPECT_EQ(tube.exitCount, 5);
}

TEST(TubeExits, SaveWritesTheSixFieldsUnderTheName) {
  TubeRig rig("KEV2", "GYV", 0, {"Eyes", "Camera"});
  ASSERT_TRUE(rig.stand.Init());
  sundrell::CTubeExit& exit = rig.stand.tube.exitRecords[1];
  exit.cameraChipName = "Chip 2/3";
  rig.kyr.ClearCalls();
  // Only the TopType write fails. The other fields must still be sent, so six calls are expected
  // with the chip name last, and the one failure appears in one message box.
  rig.kyr.On("TubSetExitData").Handle([](const FakeCall& call) {
    return call.Arg("field") == "TopType" ? Failure(6, 3, 17, "bad top") : Result(1);
  });
  exit.Save();
  EXPECT_EQ(rig.Calls("TubSetExitData").size(), 6u);
  EXPECT_EQ(rig.Calls("TubSetExitData").back(), "Camera TVCameraChipName Chip 2/3");
  EXPECT_EQ(rig.BoxTexts(), std::vector<std::string>{"Tube: bad top"});
}

TEST(TubeOptic, NamesByPositionTypeAndTheCurrentPosition) {
  WizardRig rig;
  rig.ScriptStand("KEV2");
  rig.kyr.On("TopGetNoOfPositions").Returns(4);
  rig.kyr.On("TopGetMag").Handle([](const FakeCall& call) {
    // Positions are numbered from 1 in these calls, so element 0 of both arrays is only filler.
    const double mags[] = {0, 1.25, 1.6, 2.0, 0.5};
    return Result(mags[call.IntArg("position")]);
  });
  rig.kyr.On("TopGetPositionType").Handle([](const FakeCall& call) {
    const int types[] = {0, 1, 2, 3, 0};
    return Result(types[call.IntArg("position")]);
  });
  rig.kyr.On("TopGetCurrentPos").Returns(2);
  ASSERT_TRUE(rig.stand.Init());
  const sundrell::CTop& top = rig.stand.top;
  // Types 2 and 3 give fixed names and their magnifications are ignored; the other positions show
  // the magnification with two decimals, so 0.5 becomes "0.50".
  EXPECT_EQ(top.positionNames, (std::vector<std::string>{"1.25", "Bertrand", "UV", "0.50"}));
  // The current position keeps the numbering from 1, while GetPositionName counts from 0. Position
  // 2 is therefore the name at index 1, "Bertrand", and index 4 is already past the end of four
  // names.
  EXPECT_EQ(top.currentPosition, 2);
  ASSERT_NE(top.GetPositionName(1), nullptr);
  EXPECT_EQ(*top.GetPositionName(1), "Bertrand");
  EXPECT_EQ(top.GetPositionName(4), nullptr);
  EXPECT_EQ(top.GetPositionName(-1), nullptr);

  // A second Load on the same object must replace the names, not append to them or keep them when
  // there are no positions.
  rig.kyr.On("TopGetNoOfPositions").Returns(0);
  rig.stand.top.Load();
  EXPECT_TRUE(rig.stand.top.positionNames.empty()) << "the previous names are dropped";
  EXPECT_EQ(rig.stand.top.GetPositionName(0), nullptr);

  rig.kyr.ClearCalls();
  // Save passes the stored position on unchanged, with no conversion to an index.
  rig.stand.top.currentPosition = 3;
  rig.stand.top.Save();
  EXPECT_EQ(rig.Calls("TopSetCurrentPos"), std::vector<std::string>{"3"});
}

}  // namespace
