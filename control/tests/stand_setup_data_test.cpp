/*
 * Checks how objective records are read from the nosepiece, limited to legal values, saved,
 * cleared and sorted into learning orders, and which choice lists a stand type gets. SetupRig sets
 * the session fields directly instead of running Open, so a test picks the stand type and name it
 * needs. ScriptObjectives serves the values per hole, and WrittenKeys lists what was sent back, in
 * order. Holes count from 1 on the stand while records count from 0, so objectives[1] belongs to
 * hole 2.
 */
#include "control/stand_setup_data.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <map>

#include "control/tests/control_test_support.h"
#include "platform/ini.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

using pelvoran::CStandSetupData;
using pelvoran::ObjectiveRecord;
using qz::testing::FakeCall;
using qz::testing::FakeKyrApi;
using qz::testing::FakeOutcome;
using qz::testing::Failure;
using qz::testing::Result;

struct SetupRig : pelvoran::testing::ControlRig {
  // The member data is built before this body runs, so the tests rely on its methods reading stand
  // type and handles from the session at the time of the call.
  SetupRig(int standType, const std::string& standName) {
    session.standType = standType;
    session.standName = standName;
    session.stand = FakeKyrApi::Handle<KyrHandle>(1);
    session.turret = FakeKyrApi::Handle<TurHandle>(2);
    session.lens = FakeKyrApi::Handle<LenHandle>(3);
    // The mode found is 2, so a closing write of 2 in a test proves that the mode was put back.
    kyr.On("KyrGetStandAckMode").Returns(2);
  }
  // Objective data per hole and key, read through TurGetLensPosData.
  void ScriptObjectives(int holes, std::map<int, std::map<std::string, int>> data) {
    // Kept in a member because the handler below runs long after the parameter is gone.
    objectiveData = std::move(data);
    kyr.On("TurGetUpperLimit").Returns(holes);
    kyr.On("TurGetHardwareMode").Returns(1);
    kyr.On("TurGetLensPosData").Handle([this](const FakeCall& call) {
      // Indexing creates an empty map for a hole that was not scripted; its keys are then refused
      // like any other missing key.
      const auto& hole = objectiveData[static_cast<int>(call.IntArg("position"))];
      auto it = hole.find(call.Arg("key"));
      // A key outside the script fails with -1 and an error record, so reading a datum that the
      // stand is not meant to have does not pass unnoticed.
      if (it == hole.end()) return Failure(3, 3, 17, "refused " + call.Arg("key")).Returns(-1);
      return Result(2).Out("value", it->second);
    });
  }
  // The hole is not part of the text, so writes to several holes end up in one list; tests that
  // care about the hole look at the position argument.
  std::vector<std::string> WrittenKeys() {
    std::vector<std::string> keys;
    for (const FakeCall& c : kyr.CallsTo("TurSetLensPosData")) keys.push_back(c.Arg("key") + "=" + c.Arg("value"));
    return keys;
  }
  std::map<int, std::map<std::string, int>> objectiveData;
  CStandSetupData data{session};
};

// Read in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// string.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The values other than the arguments are legal, so a test changes just the datum it is about. mag
// is a code and not the magnification itself: 7 stands for 10x and 12 for 40x. FocDip is left out,
// so reading it would be refused.
std::map<std::string, int> Objective(int mag, int lens, int dim = 1) {
  return {{"Mag", mag}, {"Lens", lens}, {"Phase", 1},    {"DIM", dim},      {"Parf", 50}, {"Step", 2},
          {"ICPrism", 3}, {"ApertDia", 40}, {"FieldDia", 60}, {"ConTop", 1}, {"LmpSet", 7}, {"FocLow", 1000}};
}

// On loading, a value out of range is replaced by a fixed default and not by the nearest limit:
// Step 7 becomes 1, and Phase 9, Parf -5, ApertDia 101 and FocLow 9999999 become 0. LmpSet 7 is
// legal and stays.
TEST(Objectives, LoadClampsEveryDatumAndSizesTheRecordsToTheHoles) {
  SetupRig rig(102, "KEV2");
  auto wild = Objective(5, 512);
  wild["Phase"] = 9;
  wild["DIM"] = -1;
  wild["Parf"] = -5;
  wild["Step"] = 7;
  wild["ApertDia"] = 101;
  wild["ConTop"] = 3;
  wild["FocLow"] = 9999999;
  std::map<int, std::map<std::string, int>> holes;
  for (int h = 1; h <= 9; ++h) holes[h] = Objective(7, 1234);
  holes[2] = wild;
  // Code 17 is the first past the 17 entries of the magnification list (0 to 16), so the hole is
  // taken as empty, with lens -1 and no description.
  holes[3] = Objective(17, 512);
  rig.ScriptObjectives(9, holes);
  // Lens 512 is listed for code 5 alone and behind 1512, so it is accepted only if the whole list
  // is searched and compared number by number.
  rig.kyr.On("LenGetAllNamesPerMag").Handle([](const FakeCall& call) {
    return Result(1).Text("buf", call.IntArg("type") == 5 ? "1512 512" : "1234");
  });
  // '#' and the control character 0x15 both become spaces. The literal is split because a hex
  // escape takes in every hex digit after it, so the 1 and 0 of "10x" would otherwise become part
  // of the escape.
  rig.kyr.On("LenGetDescription").Default(FakeOutcome().Text("buf", "Plan#Apo\x15" "10x"));
  rig.kyr.On("TurGetPos").Returns(2);
  rig.data.LoadObjectiveData();

  ASSERT_EQ(rig.data.objectives.size(), 9u) << "one record per hole, also past 7";
  EXPECT_EQ(rig.data.holeCount, 9);
  const ObjectiveRecord& w = rig.data.objectives[1];
  EXPECT_EQ(w.mag, 5);
  EXPECT_EQ(w.lens, 512);
  EXPECT_EQ(w.description, "Plan Apo 10x");
  EXPECT_EQ(w.phase, 0);
  EXPECT_EQ(w.dim, 0);
  EXPECT_EQ(w.parf, 0);
  EXPECT_EQ(w.step, 1);
  EXPECT_EQ(w.apertDia, 0);
  EXPECT_EQ(w.conTop, 0);
  EXPECT_EQ(w.focLow, 0);
  EXPECT_EQ(w.lmpSet, 7);
  const ObjectiveRecord& empty = rig.data.objectives[2];
  EXPECT_EQ(empty.mag, 0);
  EXPECT_EQ(empty.lens, -1);
  EXPECT_EQ(empty.description, "");
  EXPECT_EQ(rig.data.objectives[8].mag, 7);
  EXPECT_EQ(rig.data.currentHole, 2);
  // Hole 2 is in position and holds code 5, which stands for a magnification of 4.
  EXPECT_DOUBLE_EQ(rig.data.currentMagnification, 4.0);
  EXPECT_EQ(rig.kyr.CallsTo("TurSelectUnits").at(0).Arg("unit"), "Control");
  EXPECT_EQ(rig.kyr.CallsTo("TurGetLensPosData").at(0).Arg("source"), "2");
  EXPECT_TRUE(rig.boxes().empty()) << "ICPrism and FocDip are not read on this stand";
}

// A plain substring search would wrongly find 12 in both numbers and 123 at the start of 1234.
TEST(Objectives, LensNumbersMatchWholeTokensOnly) {
  SetupRig rig(1, "KEV");
  rig.kyr.On("LenGetAllNamesPerMag").Default(Result(2).Text("buf", "512 1234"));
  EXPECT_EQ(rig.data.IsLensOfMagnification(5, 12), 0);
  EXPECT_EQ(rig.data.IsLensOfMagnification(5, 512), 1);
  EXPECT_EQ(rig.data.IsLensOfMagnification(5, 1234), 1);
  EXPECT_EQ(rig.data.IsLensOfMagnification(5, 123), 0);
}

TEST(Objectives, StandNinetyOneWritesEmptyMagAndDimBack) {
  SetupRig rig(91, "PGYV");
  // DIM 2 is accepted as a setting elsewhere, but stand 91 turns it into 0. Corrections are
  // written to the stand as well as kept in the record, so both agree afterwards.
  auto dim = Objective(7, 1);
  dim["DIM"] = 2;
  rig.ScriptObjectives(2, {{1, Objective(17, 1)}, {2, dim}});
  rig.kyr.On("TurGetPos").Returns(1);
  rig.data.LoadObjectiveData();
  EXPECT_EQ(rig.data.objectives[1].dim, 0);
  const auto written = rig.WrittenKeys();
  EXPECT_NE(std::find(written.begin(), written.end(), "Mag=0"), written.end());
  EXPECT_NE(std::find(written.begin(), written.end(), "DIM=0"), written.end());
  EXPECT_NE(std::find(written.begin(), written.end(), "Parf=0"), written.end()) << "empty hole clears Parf";
}

TEST(Objectives, APositionOfZeroAtTheEndLeavesHoleAndMagnificationWithoutABox) {
  SetupRig rig(1, "KEV");
  rig.ScriptObjectives(2, {{1, Objective(7, 1)}, {2, Objective(9, 1)}});
  // The load reads the position twice, 1 and then 0. The 0 names no hole, so currentHole stays at
  // 1 and the magnification keeps the 3.0 set beforehand.
  rig.kyr.On("TurGetPos").Then(Result(1)).Then(Result(0));
  rig.data.currentMagnification = 3.0;
  rig.data.LoadObjectiveData();
  EXPECT_EQ(rig.data.currentHole, 1);
  EXPECT_DOUBLE_EQ(rig.data.currentMagnification, 3.0);
  for (const auto& box : rig.boxes()) EXPECT_NE(box.caption, "Not localizable component");
}

TEST(Objectives, SaveWritesInOrderClampedToTheLibraryRanges) {
  SetupRig rig(102, "KEV2");
  rig.data.objectives.resize(3);
  ObjectiveRecord& r = rig.data.objectives[2];
  // Saving cuts to the nearest limit, unlike loading: 12000000 becomes 9999999, the two diameters
  // of 100 become 90 and 97, and ConTop 2 becomes 1. Lens and Mag go out first.
  r = ObjectiveRecord{512, "", 16, 2, 1, 12000000, 3, 5, 100, 100, 2, 1, 9, 0, 1000};
  EXPECT_EQ(rig.data.SaveObjectiveData(2, 2), 1);
  EXPECT_EQ(rig.WrittenKeys(), (std::vector<std::string>{"Lens=512", "Mag=16", "Phase=2", "DIM=1", "Parf=9999999",
                                                          "Step=3", "ApertDia=90", "FieldDia=97", "ConTop=1",
                                                          "LmpSet=9", "FocLow=1000"}));
  // Record 2 is hole 3 on the stand.
  EXPECT_EQ(rig.kyr.CallsTo("TurSetLensPosData").at(0).Arg("position"), "3");
  EXPECT_EQ(rig.kyr.CallsTo("KyrSetStandAckMode").back().Arg("mode"), "2") << "mode restored";
}

// A record the stand keeps goes to the data file first (its objective
// number), in one write: a file that cannot be written then is reported as
// a failed write under the component's caption, the save failed, and the
// stand is not written.
TEST(Objectives, ADataFileThatCannotBeWrittenLeavesTheStandUnwritten) {
  SetupRig rig(102, "KEV2");
  rig.data.objectives.resize(1);
  rig.data.objectives[0] = ObjectiveRecord{5, "", 2, 1, 1, 10, 1, 0, 40, 60, 1, 0, 0, 0, 0};
  qztest::TempDir dir;
  const std::string file = dir.Path("turret.dat");
  std::ofstream(file) << "[Objectives]\n";
  int calls = 0;
  rig.kyr.On("TurSetLensPosData").Handle([&](const FakeCall& call) {
    const std::string key = call.Arg("key") + "1";
    plat::WritePrivateProfileString("Objectives", key.c_str(), call.Arg("value").c_str(), file.c_str());
    if (++calls == 1) {
      // Nothing is in the file yet; now no writer can replace it.
      EXPECT_EQ(call.Arg("key"), "Lens") << "the data file's key first";
      // The file is unchanged right after the write call, which shows that the save holds its
      // changes back to make them in one go.
      EXPECT_EQ(FileText(file), "[Objectives]\n");
      // Moves the real file aside and puts a directory in its place, so that the delayed write
      // fails. The handler still answers 1, so the failure can come only from that write.
      EXPECT_EQ(::rename(file.c_str(), (file + ".moved").c_str()), 0);
      EXPECT_EQ(::mkdir(file.c_str(), 0777), 0);
    }
    return Result(1);
  });
  // SetError goes to the production api so that the box shows its real text for the failed file.
  rig.kyr.PassThrough(rig.production, {"SetError"});
  EXPECT_EQ(rig.data.SaveObjectiveData(0, 2), 0);
  EXPECT_EQ(calls, 1) << "nothing sent to the stand";
  ASSERT_EQ(rig.boxes().size(), 1u);
  EXPECT_EQ(rig.boxes()[0].text, "Could not  write data into file " + file + ".");
  EXPECT_EQ(rig.boxes()[0].caption, rig.strings.Text(pelvoran::ModuleCaptionId(3)));
  EXPECT_EQ(FileText(file + ".moved"), "[Objectives]\n");
}

// A stand that refuses a key of the record gets the keys before it back as
// it held them, and only then is the refusal shown.
TEST(Objectives, AStandThatRefusesAKeyGetsTheRecordBackBeforeTheBox) {
  SetupRig rig(102, "KEV2");
  rig.ScriptObjectives(1, {{1, Objective(7, 0)}});
  rig.kyr.On("TurGetPos").Returns(1);
  rig.data.LoadObjectiveData();
  // Drops the calls made while loading, so that WrittenKeys holds the writes of the save alone.
  rig.kyr.ClearCalls();
  std::vector<std::string> atTheBox;
  rig.recorded.messages.onShow = [&](const qzui::MessageRequest&) { atTheBox = rig.WrittenKeys(); };
  rig.kyr.On("TurSetLensPosData").Handle([](const FakeCall& call) {
    // Refuses just the new value 4; the old value 2 is accepted, so putting the record back can
    // succeed.
    if (call.Arg("key") == "Step" && call.Arg("value") == "4") return Failure(3, 2, 801, "step refused");
    return Result(1);
  });
  pelvoran::ObjectiveRecord& r = rig.data.objectives[0];
  r.phase = 3;
  r.step = 4;
  EXPECT_EQ(rig.data.SaveObjectiveData(0, 2), 0);
  const std::vector<std::string> written = rig.WrittenKeys();
  // The keys before Step went through, so the stand holds a mix of old and new values at this
  // point. No Lens key is sent, as the objective has no lens number.
  EXPECT_EQ(std::vector<std::string>(written.begin(), written.begin() + 5),
            (std::vector<std::string>{"Mag=7", "Phase=3", "DIM=1", "Parf=50", "Step=4"}));
  EXPECT_EQ(std::count(written.begin(), written.end(), "Phase=1"), 1) << "put back as the stand held it";
  EXPECT_EQ(std::count(written.begin(), written.end(), "Step=2"), 1);
  ASSERT_EQ(rig.boxes().size(), 1u);
  EXPECT_EQ(rig.boxes()[0].text, "step refused");
  // Compares the writes seen when the box appeared with all writes made. Equal lists mean that the
  // stand was consistent again before the user was kept waiting by the box.
  EXPECT_EQ(atTheBox, written) << "the box comes after the put back";
}

// With Mag 0 the settings that belong to an objective (Parf, both diameters, LmpSet, FocLow) go
// out as 0, while DIM, Step and ConTop keep their values. The record is zeroed too, so it matches
// what the stand now holds.
TEST(Objectives, SavingAnEmptyHoleOnAMotorisedStandZeroesItsSettings) {
  SetupRig rig(20, "PE2");
  rig.data.objectives.resize(1);
  rig.data.objectives[0] = ObjectiveRecord{0, "", 0, 0, 1, 50, 1, 0, 40, 60, 1, 1, 5, 0, 700};
  EXPECT_EQ(rig.data.SaveObjectiveData(0, 2), 1);
  EXPECT_EQ(rig.WrittenKeys(), (std::vector<std::string>{"Mag=0", "Phase=0", "DIM=1", "Parf=0", "Step=1", "ApertDia=0",
                                                          "FieldDia=0", "ConTop=1", "LmpSet=0", "FocLow=0"}));
  const ObjectiveRecord& r = rig.data.objectives[0];
  EXPECT_EQ(r.parf + r.apertDia + r.fieldDia + r.lmpSet + r.focLow, 0);
}

TEST(Objectives, StandNinetyOneSkipsPhaseAndStepAndMotorisedKeysTheLibraryLacks) {
  SetupRig rig(91, "GYV");  // motorised here, not for the library
  rig.data.objectives.resize(1);
  // The record carries phase, step and lamp and focus values that are not 0, so their absence from
  // the written keys comes from the stand type and not from empty data.
  rig.data.objectives[0] = ObjectiveRecord{0, "", 7, 1, 0, 5, 1, 0, 10, 10, 0, 0, 4, 6, 8};
  EXPECT_EQ(rig.data.SaveObjectiveData(0, 2), 1);
  EXPECT_EQ(rig.WrittenKeys(),
            (std::vector<std::string>{"Mag=7", "DIM=0", "Parf=5", "ApertDia=10", "FieldDia=10", "ConTop=0"}));
}

TEST(Objectives, SaveRefusesBadArgumentsAndStopsAtAFailureWithTheModeRestored) {
  SetupRig rig(102, "KEV2");
  rig.data.objectives.resize(7);
  EXPECT_EQ(rig.data.SaveObjectiveData(7, 2), 0);
  EXPECT_EQ(rig.data.SaveObjectiveData(-1, 2), 0);
  EXPECT_EQ(rig.data.SaveObjectiveData(0, 3), 0);
  rig.data.objectives.resize(4);
  EXPECT_EQ(rig.data.SaveObjectiveData(5, 2), 0) << "past the records of a 4-hole nosepiece";
  // Bad arguments are caught before the first api call, so not even the acknowledge mode is
  // touched.
  EXPECT_TRUE(rig.kyr.calls().empty());

  rig.data.objectives[0] = ObjectiveRecord{0, "", 7, 1, 1, 5, 1, 0, 10, 10, 0, 0, 4, 0, 8};
  // Two keys fail with different weight: the save goes on after Parf but ends at Step. It returns
  // 0, and the one box shows the earlier failure, "parf".
  rig.kyr.On("TurSetLensPosData").Handle([](const FakeCall& call) {
    if (call.Arg("key") == "Parf") return Failure(3, 2, 801, "parf");
    if (call.Arg("key") == "Step") return Failure(3, 2, 801, "step");
    return Result(1);
  });
  EXPECT_EQ(rig.data.SaveObjectiveData(0, 2), 0);
  EXPECT_EQ(rig.WrittenKeys().back(), "Step=1") << "goes on after Parf, stops at Step";
  EXPECT_EQ(rig.boxes().size(), 1u) << "the save's first failure";
  EXPECT_EQ(rig.boxes()[0].text, "parf");
  EXPECT_EQ(rig.kyr.CallsTo("KyrSetStandAckMode").back().Arg("mode"), "2") << "restored after the failure";
}

TEST(Objectives, ClearAllWritesZeroForEveryDatumTheStandHas) {
  SetupRig rig(102, "KEV2");
  rig.data.ClearObjectiveValue(4, "All");
  // "All" also clears FocDip, which a save on this stand does not send, and Lens goes first as it
  // does when saving.
  EXPECT_EQ(rig.WrittenKeys(),
            (std::vector<std::string>{"Lens=0", "Mag=0", "Phase=0", "DIM=0", "Parf=0", "Step=0", "ApertDia=0",
                                      "FieldDia=0", "ConTop=0", "LmpSet=0", "FocLow=0", "FocDip=0"}));
  rig.kyr.ClearCalls();
  // Clearing a single key sends just that key, and the acknowledge mode is restored even though
  // the write fails.
  rig.kyr.On("TurSetLensPosData").Then(Failure(3, 2, 801, "x"));
  rig.data.ClearObjectiveValue(4, "Step");
  EXPECT_EQ(rig.WrittenKeys(), (std::vector<std::string>{"Step=0"}));
  EXPECT_EQ(rig.kyr.CallsTo("KyrSetStandAckMode").back().Arg("mode"), "2");
}

TEST(Objectives, LearnOrdersRunByMagnificationDryBeforeImmersion) {
  SetupRig rig(102, "KEV2");
  rig.kyr.On("TurGetUpperLimit").Returns(4);
  rig.data.objectives.resize(4);
  rig.data.objectives[0].mag = 12;  // 40x dry
  rig.data.objectives[0].dim = 1;
  rig.data.objectives[1].mag = 7;  // 10x dry
  rig.data.objectives[1].dim = 1;
  rig.data.objectives[2].mag = 14;  // 63x immersion
  rig.data.objectives[2].dim = 0;
  rig.data.objectives[3].mag = 7;  // 10x dry
  rig.data.objectives[3].dim = 2;
  rig.data.BuildParfocalityLearnOrder();
  rig.data.BuildKoehlerLearnOrder();
  // Entries are record indexes. Dry objectives run from high to low magnification here, 40x before
  // the two 10x, and equal ones keep their hole order. The immersion objective (dim 0) comes last
  // although 63x is the highest; dim 2 is sorted with the dry ones.
  EXPECT_EQ(rig.data.parfocalityLearnOrder, (std::vector<std::int16_t>{0, 1, 3, 2}));
  // The dry part runs the other way round, low to high, so record 3 now comes before record 1.
  // Immersion still comes last.
  EXPECT_EQ(rig.data.koehlerLearnOrder, (std::vector<std::int16_t>{3, 1, 0, 2}));
}

TEST(ChoiceLists, StepNamesFollowTheStand) {
  struct Case {
    int stand;
    std::vector<std::string> steps;
  };
  // On stand 2 the list begins with S1 and on the others with S0, so the same list index means a
  // different step depending on the stand. SC is offered on 20 and 302 but not on 6 or 2.
  for (const Case& c : {Case{20, {"S0", "S1", "S2", "S3", "SC"}}, Case{302, {"S0", "S1", "S2", "S3", "SC"}},
                        Case{6, {"S0", "S1", "S2", "S3"}}, Case{2, {"S1", "S2", "S3"}}}) {
    SetupRig rig(c.stand, "");
    rig.data.FillChoiceLists();
    EXPECT_EQ(rig.data.stepNames, c.steps) << c.stand;
  }
  SetupRig rig(1, "");
  rig.data.FillChoiceLists();
  EXPECT_EQ(rig.data.stepLongNames[0], "S0 (0.05µm)");
  EXPECT_EQ(rig.data.immersionNames, (std::vector<std::string>{"Imm.", "Dry", "Combi"}));
  // Entry 0 is the empty hole, so a magnification code serves as the index into this list, with 16
  // as the highest.
  EXPECT_EQ(rig.data.magnifications[0].text, "Empty");
  EXPECT_EQ(rig.data.magnifications.size(), 17u);
}

}  // namespace
