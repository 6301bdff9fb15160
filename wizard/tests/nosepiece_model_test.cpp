// The nosepiece and objective model: loading and saving by key with the
// stand type's fix-ups, the orders, the parfocality repair, the objective
// change and the timer's checks.
#include "wizard/tests/wizard_test_support.h"

namespace {

using namespace wiztest;
using sundrell::CObjective;
using sundrell::CTurret;

// A full record of every key, the same on every position unless changed.
std::map<std::string, int> Record(int mag, int dim, int parf = 30000) {
  // The values differ from key to key, so an answer given for the wrong key shows up as a wrong
  // number. ICPrism and FocDip are filled for stands that do not use them too: a member that still
  // reads -1 after loading then proves that the key was not taken over, not that the data was
  // missing.
  return {{"Lens", 731003}, {"Mag", mag},    {"Phase", 1},     {"DIM", dim},     {"Parf", parf},
          {"Step", 2},      {"ICPrism", 3},  {"ApertDia", 40}, {"FieldDia", 50}, {"ConTop", 1},
          {"LmpSet", 120},  {"FocLow", 700}, {"FocDip", 60000}};
}

// Each test gets its own rig, so scripted answers, recorded calls and message boxes do not carry
// over from one test to the next. Tests that loop over several stand types make a fresh local
// WizardRig per case for the same reason.
class NosepieceTest : public ::testing::Test {
 protected:
  // Everything has to be scripted before Init(), because Init() already loads the nosepiece model
  // and applies the fix-ups. An answer scripted after this helper is seen only by a later Load()
  // or by methods that ask the stand again.
  void OpenWith(const std::string& standName, const ObjectiveTable& table, int positions = static_cast<int>(6)) {
    rig.ScriptStand(standName);
    rig.kyr.On("TurGetUpperLimit").Returns(positions);
    // The text carries a '#' and a control character on purpose: the load test expects both as
    // spaces, so "PLAN#731003\x15x" becomes "PLAN 731003 x". The hex escape ends before the last
    // x, which is no hex digit.
    rig.kyr.On("LenGetDescription").Handle([](const FakeCall& call) {
      return Result(nullptr).Text("buf", "PLAN#" + call.Arg("objective") + "\x15x");
    });
    rig.ScriptObjectives(table);
    ASSERT_TRUE(rig.stand.Init());
    // Drops the calls and boxes of the start-up, so that the lists a test compares hold only what
    // the test itself set off.
    rig.kyr.ClearCalls();
    rig.recorded.messages.shown.clear();
  }
  CTurret& turret() { return rig.stand.turret; }
  // Positions count from 1, while the lists behind them count from 0: position 1 is
  // currentList[0]. Objective() gives null for a position that is not modelled, such as 8, so pass
  // only positions within the opened count.
  CObjective& objective(int position) { return *turret().Objective(position); }
  // An entry reads "2 3 Mag 7": the store written to, the position, the key and the value. The
  // store is 2 in most of these tests and 1 where the data file is written.
  std::vector<std::string> Writes() { return rig.Calls("TurSetLensPosData"); }

  WizardRig rig;
};

// ---- loading

TEST_F(NosepieceTest, LoadReadsEveryKeyOfAMotorizedStandFromTheStand) {
  OpenWith("KEV2", {{1, Record(7, 1)}});
  const CObjective& o = objective(1);
  EXPECT_EQ(o.name, "PLAN 731003 x");
  EXPECT_EQ(o.lens, 731003);
  // The index points into a list of texts and is not the magnification itself: 7 stands for "10",
  // 9 for 20x. Orders and comparisons work on the index.
  EXPECT_EQ(o.magIndex, 7);
  EXPECT_EQ(o.magText, "10");
  EXPECT_EQ(o.phase, 1);
  EXPECT_EQ(o.immersion, 1);
  EXPECT_EQ(o.parfocality, 30000);
  EXPECT_EQ(o.step, 2);
  EXPECT_EQ(o.icPrism, -1) << "ICPrism only on types 6 and 302";
  EXPECT_EQ(o.apertureDia, 40);
  EXPECT_EQ(o.fieldDia, 50);
  EXPECT_EQ(o.conTop, 1);
  EXPECT_EQ(o.lampSetting, 120);
  EXPECT_EQ(o.focusLow, 700);
  EXPECT_EQ(o.dipDepth, -1) << "FocDip only on type 91";
  // Positions without data: an empty objective.
  EXPECT_EQ(objective(2).name, "Empty");
  EXPECT_TRUE(objective(2).IsEmpty());
  EXPECT_EQ(objective(2).magText, "Empty");
  EXPECT_EQ(objective(2).immersion, sundrell::kDimCombi) << "DIM -1 reads as combi";
  // The parfocality has no "not set" value after loading: a negative answer becomes 0, and the
  // repair for older stands takes 0 as missing.
  EXPECT_EQ(objective(2).parfocality, 0);
}

TEST_F(NosepieceTest, KeysAndSourcesByStandType) {
  struct Case {
    const char* name;
    int source;
    const char* units;
    bool icPrism;
    bool motorized;
    bool dip;
  };
  const Case cases[] = {
      {"KEV", 2, "Control", false, false, false}, {"OSKA", 2, "Control", true, false, false},
      {"HU", 2, "HoleID", false, false, false},   {"ZEB", 1, "HoleID", false, false, false},
      {"UJO2", 2, "Control", true, true, false},  {"PGYV", 2, "Control", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WizardRig r;
    r.ScriptStand(c.name);
    r.kyr.On("KyrGetStandEpromVersion").Default(Result(1).Text("buf", "3.1"));
    r.kyr.On("TurGetUpperLimit").Returns(1);
    r.ScriptObjectives({{1, Record(7, 0)}});
    ASSERT_TRUE(r.stand.Init());
    // A set, since only whether a key was asked for matters here, not how often or in which order.
    // The count of a key is therefore 0 or 1.
    std::set<std::string> keys;
    for (const FakeCall& call : r.kyr.CallsTo("TurGetLensPosData")) {
      keys.insert(call.Arg("key"));
      EXPECT_EQ(call.Arg("source"), std::to_string(c.source));
    }
    EXPECT_EQ(keys.count("ICPrism"), c.icPrism ? 1u : 0u);
    EXPECT_EQ(keys.count("LmpSet"), c.motorized ? 1u : 0u);
    EXPECT_EQ(keys.count("FocLow"), c.motorized ? 1u : 0u);
    EXPECT_EQ(keys.count("FocDip"), c.dip ? 1u : 0u);
    // Compares the whole list, so the units must be selected exactly once during Init() and with
    // this one name.
    EXPECT_EQ(r.Calls("TurSelectUnits"), std::vector<std::string>{c.units});
  }
}

TEST_F(NosepieceTest, FixUpsOnLoadAreWrittenBackWhereTheStandTypeAsksForIt) {
  struct Case {
    const char* name;
    std::map<std::string, int> changes;
    std::map<std::string, int> expected;  // member by key
    std::vector<std::string> writes;      // position key value
  };
  // Each row changes a record with Mag 7 and DIM 1. Limits are tested on both sides: FocLow
  // 9999998 stays and 9999999 becomes 0, FocDip 210000 stays and 210001 becomes 0. A corrected
  // value may remain in the model only: DIM -1 becomes 2 on KEV2 without a write, while PE sends
  // its corrected DIM 1 back. The FocDip rows also set DIM 0, which PGYV accepts without a write,
  // so their empty write list speaks for FocDip alone.
  const Case cases[] = {
      {"KEV2", {{"Mag", 0}}, {{"Mag", 0}}, {"2 1 Mag 0"}},
      {"ZEB", {{"Mag", 0}}, {{"Mag", 0}}, {}},
      {"PGYV", {{"DIM", 2}}, {{"DIM", 0}}, {"2 1 DIM 0"}},
      {"PGYV", {{"DIM", 0}}, {{"DIM", 0}}, {}},
      {"PE", {{"DIM", -1}}, {{"DIM", 1}}, {"2 1 DIM 1"}},
      {"PEJ", {{"DIM", 2}}, {{"DIM", 1}}, {"2 1 DIM 1"}},
      {"KEV2", {{"DIM", -1}}, {{"DIM", 2}}, {}},
      {"KEV2", {{"Parf", -5}}, {{"Parf", 0}}, {}},
      {"KEV2", {{"LmpSet", 0}, {"FocLow", 9999999}}, {{"LmpSet", 0}, {"FocLow", 0}}, {}},
      {"KEV2", {{"LmpSet", -1}, {"FocLow", 9999998}}, {{"LmpSet", 0}, {"FocLow", 9999998}}, {}},
      {"KEV2", {{"FocLow", -3}}, {{"FocLow", 0}}, {}},
      {"PGYV", {{"FocDip", 210001}, {"DIM", 0}}, {{"FocDip", 0}}, {}},
      {"PGYV", {{"FocDip", 210000}, {"DIM", 0}}, {{"FocDip", 210000}}, {}},
      {"PGYV", {{"FocDip", 0}, {"DIM", 0}}, {{"FocDip", 0}}, {}},
  };
  for (const Case& c : cases) {
    // The map sorts by key name, so a row with two changes is labelled by the first in the
    // alphabet: the FocDip rows show up as "DIM=0", the LmpSet rows by their FocLow value.
    SCOPED_TRACE(std::string(c.name) + " " + c.changes.begin()->first + "=" +
                 std::to_string(c.changes.begin()->second));
    WizardRig r;
    r.ScriptStand(c.name);
    r.kyr.On("TurGetUpperLimit").Returns(1);
    auto record = Record(7, 1);
    for (const auto& [key, value] : c.changes) record[key] = value;
    r.ScriptObjectives({{1, record}});
    ASSERT_TRUE(r.stand.Init());
    const CObjective& o = *r.stand.turret.Objective(1);
    // Ties the key names of the table to the members. A row that expects a key not listed here
    // makes at() throw, so a new key in the table needs an entry here as well.
    const std::map<std::string, int> members{{"Mag", o.magIndex},       {"DIM", o.immersion},   {"Parf", o.parfocality},
                                             {"LmpSet", o.lampSetting}, {"FocLow", o.focusLow}, {"FocDip", o.dipDepth}};
    for (const auto& [key, value] : c.expected) EXPECT_EQ(members.at(key), value) << key;
    // Each record loads once: the records as loaded are a copy.
    EXPECT_EQ(r.Calls("TurSetLensPosData"), c.writes);
  }
}

// A mode that could not be read is none to fix up: nothing is written over
// what the stand holds.
TEST_F(NosepieceTest, AnImmersionModeNotReadIsNotWrittenOver) {
  // Both stand types correct DIM 2 on loading and write the result back, so a failed read mistaken
  // for a value would show up here as a write.
  for (const char* name : {"PE", "PGYV"}) {
    SCOPED_TRACE(name);
    WizardRig r;
    r.ScriptStand(name);
    r.kyr.On("TurGetUpperLimit").Returns(1);
    r.ScriptObjectives({{1, Record(7, 2)}});
    ASSERT_TRUE(r.stand.Init());
    // The Init() above read DIM 2 properly and wrote the correction. Those writes have to go
    // before the load under test.
    r.kyr.ClearCalls();
    r.kyr.On("TurGetLensPosData").Handle([](const FakeCall& call) {
      if (call.Arg("key") == "DIM") return Failure(3, 1, 503, "Device timed out.");
      // All other keys answer 7. As a Mag this is not 0, so the write-back of an empty
      // magnification cannot blur the result.
      return Result(1).Out("value", 7);
    });
    CObjective& o = *r.stand.turret.Objective(1);
    o.Load(1);
    EXPECT_EQ(o.failedReads, 1);
    EXPECT_EQ(r.Calls("TurSetLensPosData"), std::vector<std::string>{});
  }
}

TEST_F(NosepieceTest, AMagnificationIndexAboveTheListShowsTheFirstEntryAndKeepsTheIndex) {
  // IsEmpty() goes by the index and not by the text. Index 25 lies beyond the list and shows
  // "Empty", yet the position counts as fitted; -4 counts as empty. Index 21 still has a text of
  // its own, "2".
  OpenWith("KEV2", {{1, Record(25, 1)}, {2, Record(21, 1)}, {3, Record(-4, 1)}});
  EXPECT_EQ(objective(1).magIndex, 25);
  EXPECT_EQ(objective(1).magText, "Empty");
  EXPECT_FALSE(objective(1).IsEmpty());
  EXPECT_EQ(objective(2).magText, "2");
  EXPECT_EQ(objective(3).magText, "Empty");
  EXPECT_TRUE(objective(3).IsEmpty());
}

TEST_F(NosepieceTest, AtMostSevenPositionsAreModelled) {
  OpenWith("KEV2", {{7, Record(7, 1)}, {8, Record(9, 1)}}, 9);
  EXPECT_EQ(turret().positionCount, 7);
  EXPECT_EQ(turret().currentList.size(), 7u);
  EXPECT_EQ(turret().loadedList.size(), 7u);
  EXPECT_EQ(turret().Objective(8), nullptr);
  EXPECT_EQ(objective(7).magIndex, 7);
  // A second Load() is needed because OpenWith() has cleared the calls of the first. The stand
  // still reports 9 positions, so a highest position of 7 shows that 8 and 9 are not even asked
  // for.
  rig.ScriptObjectives({});
  rig.stand.turret.Load();
  int highest = 0;
  for (const FakeCall& call : rig.kyr.CallsTo("TurGetLensPosData"))
    highest = std::max<int>(highest, static_cast<int>(call.IntArg("position")));
  EXPECT_EQ(highest, 7);
}

TEST_F(NosepieceTest, LoadKeepsTheRecordsAsLoadedApart) {
  OpenWith("KEV2", {{1, Record(7, 1)}});
  // loadedList has to hold objects of its own. If both lists shared them, an edit of the current
  // objective would change the loaded record too, and the two could no longer be compared.
  objective(1).phase = 4;
  EXPECT_EQ(turret().loadedList[0]->phase, 1);
  EXPECT_NE(turret().loadedList[0], turret().currentList[0]);
}

TEST_F(NosepieceTest, LoadReadsModeIdAndCountAndReportsTheirFailures) {
  OpenWith("KEV2", {});
  rig.kyr.On("TurGetHardwareMode").Returns(1);
  // The queued failure answers the first call, and 4 answers those after it. One box is expected,
  // so the failure is reported once, and the mode read in the same load still arrives.
  rig.kyr.On("TurGetID").Then(Failure(3, 2, 802, "no nosepiece")).Returns(4);
  rig.stand.turret.Load();
  EXPECT_EQ(turret().hardwareMode, 1);
  EXPECT_EQ(rig.BoxTexts(), std::vector<std::string>{"Nosepiece: no nosepiece"});
}

// ---- saving

TEST_F(NosepieceTest, SaveWritesTheSetValuesInKeyOrder) {
  OpenWith("KEV2", {{1, Record(7, 1)}});
  // -1 marks a value as not set, so Phase is missing from the writes below. ICPrism and FocDip are
  // missing as well, because loading on KEV2 leaves them at -1.
  objective(1).phase = -1;
  // The argument decides where the data goes: the objective loaded from position 1 is written to
  // position 3.
  EXPECT_TRUE(objective(1).Save(3));
  EXPECT_EQ(Writes(), (std::vector<std::string>{"2 3 Lens 731003", "2 3 Mag 7", "2 3 DIM 1", "2 3 Parf 30000",
                                                "2 3 Step 2", "2 3 ApertDia 40", "2 3 FieldDia 50", "2 3 ConTop 1",
                                                "2 3 LmpSet 120", "2 3 FocLow 700"}));
  EXPECT_EQ(rig.kyr.CallCount("KyrGetStandAckMode"), 0) << "no bracket while the nosepiece runs without server";
}

TEST_F(NosepieceTest, SaveByStandType) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
  };
  // Only DIM is listed with its value, because the stand type can change it on saving: the model
  // holds 1 in each case, and PGYV writes 0.
  const Case cases[] = {
      // As the control program writes them: no phase ring on PGYV, the
      // step width on PE.
      {"PGYV", {"Lens", "Mag", "DIM 0", "Parf", "ApertDia", "FieldDia", "ConTop", "LmpSet", "FocLow", "FocDip"}},
      {"PE", {"Lens", "Mag", "Phase", "DIM 1", "Parf", "Step", "ApertDia", "FieldDia", "ConTop", "LmpSet", "FocLow"}},
      {"OSKA", {"Lens", "Mag", "Phase", "DIM 1", "Parf", "Step", "ICPrism", "ApertDia", "FieldDia", "ConTop"}},
      {"UJO2",
       {"Lens", "Mag", "Phase", "DIM 1", "Parf", "Step", "ICPrism", "ApertDia", "FieldDia", "ConTop", "LmpSet",
        "FocLow"}},
      {"ZEB", {"Lens", "Mag", "Phase", "DIM 1", "Parf", "Step", "ApertDia", "FieldDia", "ConTop"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WizardRig r;
    r.ScriptStand(c.name);
    r.kyr.On("KyrGetStandEpromVersion").Default(Result(1).Text("buf", "3.1"));
    r.kyr.On("TurGetUpperLimit").Returns(1);
    r.ScriptObjectives({{1, Record(7, 1)}});
    ASSERT_TRUE(r.stand.Init());
    CObjective& o = *r.stand.turret.Objective(1);
    // Loading leaves icPrism and dipDepth at -1 on stands without these keys, and a -1 would be
    // skipped anyway. With real values set, a key missing from the writes can only be due to the
    // stand type: ZEB holds prism 3 here and still writes no ICPrism.
    o.immersion = 1;
    o.icPrism = 3;
    o.dipDepth = 60000;
    r.kyr.ClearCalls();
    EXPECT_TRUE(o.Save(1));
    std::vector<std::string> keys;
    for (const FakeCall& call : r.kyr.CallsTo("TurSetLensPosData"))
      keys.push_back(call.Arg("key") == "DIM" ? "DIM " + call.Arg("value") : call.Arg("key"));
    EXPECT_EQ(keys, c.keys);
  }
}

TEST_F(NosepieceTest, SaveSkipsNegativeMotorizedValuesAndNotSetOnes) {
  OpenWith("KEV2", {{1, Record(7, 1)}});
  // Two rules meet here. LmpSet and FocLow are left out for negative values in general, hence the
  // -2 and -7; the common keys are left out only for exactly -1, so Lens and ConTop drop out while
  // FieldDia is written with its -2.
  CObjective& o = objective(1);
  o.lens = -1;
  o.conTop = -1;
  o.lampSetting = -2;
  o.focusLow = -7;
  o.fieldDia = -2;  // only -1 means not set for the common keys
  EXPECT_TRUE(o.Save(1));
  std::vector<std::string> keys;
  for (const FakeCall& call : rig.kyr.CallsTo("TurSetLensPosData")) keys.push_back(call.Arg("key"));
  EXPECT_EQ(keys, (std::vector<std::string>{"Mag", "Phase", "DIM", "Parf", "Step", "ApertDia", "FieldDia"}));
}

TEST_F(NosepieceTest, SaveInHardwareModeRunsInTheAcknowledgeBracketAndCountsFailures) {
  OpenWith("KEV2", {{1, Record(7, 1)}});
  turret().hardwareMode = 1;
  // The mode found before the save, here 0, has to be put back at the end. The last log entry
  // checks this although one of the writes in between is refused.
  rig.kyr.On("KyrGetStandAckMode").Returns(0);
  rig.kyr.On("TurSetLensPosData").Handle([](const FakeCall& call) {
    return call.Arg("key") == "Step" ? Failure(3, 2, 803, "step refused") : Result(1);
  });
  EXPECT_FALSE(objective(1).Save(1));
  const auto log = rig.CallsAmong({"KyrGetStandAckMode", "KyrSetStandAckMode", "TurSetLensPosData"});
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0], "KyrGetStandAckMode");
  EXPECT_EQ(log[1], "KyrSetStandAckMode 1");
  EXPECT_EQ(log.back(), "KyrSetStandAckMode 0");
  EXPECT_EQ(rig.BoxTexts(), std::vector<std::string>{"Nosepiece: step refused"});

  rig.kyr.On("TurSetLensPosData").Returns(1);
  // The queued failure hits the first call, the one that switches the acknowledge mode on. All
  // data writes succeed this time, so the false result comes from the bracket alone.
  rig.kyr.On("KyrSetStandAckMode").Then(Failure(10, 1, 510, "no acknowledge")).Returns(1);
  EXPECT_FALSE(objective(1).Save(1)) << "a failed acknowledge call counts";
}

TEST_F(NosepieceTest, SavedDataReadsBack) {
  OpenWith("KEV2", {{1, Record(7, 1)}});
  std::map<std::string, int> stored;
  rig.kyr.On("TurSetLensPosData").Handle([&](const FakeCall& call) {
    stored[call.Arg("key")] = static_cast<int>(call.IntArg("value"));
    return Result(1);
  });
  objective(1).phase = 3;
  objective(1).Save(1);
  // From here on reads are answered with what Save() wrote. A key that Save() left out would be
  // missing for the new objective as well.
  rig.ScriptObjectives({{1, stored}});
  CObjective reread;
  // An objective made outside the nosepiece belongs to no stand yet, so the link is set by hand
  // before Load().
  reread.stand = &rig.stand;
  reread.Load(1);
  EXPECT_EQ(reread.phase, 3);
  EXPECT_EQ(reread.magIndex, 7);
  EXPECT_EQ(reread.focusLow, 700);
}

// ---- orders and sequence

TEST_F(NosepieceTest, OrdersGroupDryAndCombiBeforeImmersionByMagnification) {
  // DIM 1 dry, 2 combi, 0 immersion; position 4 has no valid code.
  OpenWith("KEV2", {{1, Record(12, 1)},
                    {2, Record(7, 2)},
                    {3, Record(14, 0)},
                    {4, Record(5, 7)},
                    {5, Record(7, 1)},
                    {6, Record(9, 0)}});
  // The entries count from 0. Dry and combi come first: position 5 (index 7), 2 (7), 1 (12); then
  // immersion: 6 (9), 3 (14). Position 4 with DIM 7 is in neither group and drops out. Descending
  // reverses within each group but keeps the groups in place, so equal magnifications swap as
  // well: 4, 1 becomes 1, 4.
  EXPECT_EQ(turret().ascendingOrder, (std::vector<std::uint16_t>{4, 1, 0, 5, 2}));
  EXPECT_EQ(turret().descendingOrder, (std::vector<std::uint16_t>{0, 1, 4, 2, 5}));
  // The learn sequence is the ascending order counted from 1: 4, 1, 0, 5, 2 becomes 5, 2, 1, 6, 3.
  // The lookup below also counts from 1 and gives -1 outside the five entries.
  EXPECT_EQ(turret().learnSequence, (std::vector<int>{5, 2, 1, 6, 3}));
  EXPECT_EQ(turret().LearnSequencePosition(1), 5);
  EXPECT_EQ(turret().LearnSequencePosition(5), 3);
  EXPECT_EQ(turret().LearnSequencePosition(0), -1);
  EXPECT_EQ(turret().LearnSequencePosition(6), -1);
  turret().CheckMagnificationSequence();
  EXPECT_EQ(turret().sequenceFlag, 0);
}

TEST_F(NosepieceTest, SequenceCheckAcceptsRisingPositionsAndEqualMagnifications) {
  OpenWith("KEV2", {{1, Record(0, 1)},
                    {2, Record(7, 1)},
                    {3, Record(9, 1)},
                    {4, Record(12, 1)},
                    {5, Record(7, 1)},
                    {6, Record(14, 0)}});
  // An empty position with index 0 stays in the order, ahead of the fitted dry ones, unlike a
  // position with an invalid DIM. Position 5 comes before position 2, as both have index 7.
  EXPECT_EQ(turret().ascendingOrder, (std::vector<std::uint16_t>{0, 4, 1, 2, 3, 5}));
  EXPECT_EQ(turret().descendingOrder, (std::vector<std::uint16_t>{3, 2, 1, 4, 0, 5}));
  turret().CheckMagnificationSequence();
  EXPECT_EQ(turret().sequenceFlag, 1) << "equal magnifications at 2 and 5; the empty position 1 is not checked";

  objective(4).magIndex = 8;  // 16x at position 4 after 20x at position 3
  // The index was set directly, which does not touch the order, so it is built anew before the
  // check. It now puts position 4 (index 8) ahead of position 3 (index 9), and the positions no
  // longer rise.
  turret().BuildObjectiveOrderAscending();
  turret().CheckMagnificationSequence();
  EXPECT_EQ(turret().sequenceFlag, 0);
}

// ---- parfocality repair

TEST_F(NosepieceTest, ParfocalityRepairOnOlderStandsRaisesLowAndMissingValues) {
  // Has to be in place before OpenWith(), because the repair already runs within Init(). Feeding
  // each write back into the scripted records lets the later read return the repaired values, as a
  // real stand would.
  rig.kyr.On("TurSetLensPosData").Handle([this](const FakeCall& call) {
    rig.objectives[static_cast<int>(call.IntArg("position"))][call.Arg("key")] = static_cast<int>(call.IntArg("value"));
    return Result(1);
  });
  OpenWith("KEV", {{1, Record(7, 1, 0)}, {2, Record(9, 1, 30000)}, {3, Record(12, 1, 5000)}}, 3);
  EXPECT_EQ(objective(1).parfocality, 20000);
  EXPECT_EQ(objective(2).parfocality, 30000);
  EXPECT_EQ(objective(3).parfocality, 20000);
  EXPECT_EQ(turret().loadedList[0]->parfocality, 20000) << "the repaired values are read again";
  EXPECT_EQ(rig.objectives[1]["Parf"], 20000);
  EXPECT_EQ(rig.objectives[3]["Parf"], 20000);
}

TEST_F(NosepieceTest, ParfocalityRepairGivesMissingValuesTheMiddleOfASmallSpread) {
  OpenWith("OSKA", {}, 3);
  CTurret& t = turret();
  // 0 counts as missing. The other two lie only 2000 apart, so the gap gets their middle, (9000 +
  // 7000) / 2 = 8000. The 7000 stays, whereas the 5000 in the test above, next to a 30000, is
  // raised to 20000.
  const int values[] = {0, 9000, 7000};
  for (int p = 1; p <= 3; ++p) t.Objective(p)->parfocality = values[p - 1];
  EXPECT_TRUE(t.RepairParfocality());
  EXPECT_EQ(t.Objective(1)->parfocality, 8000);
  EXPECT_EQ(t.Objective(3)->parfocality, 7000);
  for (const FakeCall& call : rig.kyr.CallsTo("TurSetLensPosData"))
    EXPECT_EQ(call.Arg("position"), "1") << "only the repaired objective is saved";
  EXPECT_EQ(rig.Calls("TurSetLensPosData").back(), "1 1 Parf 8000") << "the data file on type 3";

  rig.kyr.ClearCalls();
  EXPECT_FALSE(t.RepairParfocality()) << "nothing left to repair";
  EXPECT_EQ(rig.kyr.CallCount("TurSetLensPosData"), 0);
}

TEST_F(NosepieceTest, NoRepairOnOtherStands) {
  // The same 0 and 30000 lead to a repair on KEV in the test above, so the 0 that remains here is
  // due to the stand type.
  OpenWith("KEV2", {{1, Record(7, 1, 0)}, {2, Record(9, 1, 30000)}}, 2);
  EXPECT_EQ(objective(1).parfocality, 0);
}

// ---- objective change

TEST_F(NosepieceTest, HandTurnedNosepiecesGetThePromptAndNothingElse) {
  for (const char* name : {"KEM", "HU", "HU2"}) {
    SCOPED_TRACE(name);
    WizardRig r;
    r.Open(name);
    // The second argument asks for the focus to be lowered. It makes no difference on these
    // stands: both calls only show the prompt, and nothing is sent to the stand.
    r.stand.turret.ChangeObjective(3, true);
    r.stand.turret.ChangeObjective(4, false);
    EXPECT_EQ(r.promptsMade, 1) << "made on first use, then kept";
    EXPECT_EQ(r.promptLog, (std::vector<std::string>{"nosepiece", "show 3", "nosepiece", "show 4"}));
    EXPECT_TRUE(r.kyr.calls().empty());
    r.stand.turret.CloseChangeObjectiveDialog();
    EXPECT_EQ(r.promptLog.back(), "hide");
  }
}

TEST_F(NosepieceTest, ClosingAPromptNeverMadeDoesNothing) {
  OpenWith("KEV", {});
  turret().CloseChangeObjectiveDialog();
  EXPECT_EQ(rig.promptsMade, 0);
}

TEST_F(NosepieceTest, ChangeToAnImmersionCodeRetractsTheFocusNeverBelowTheLowerThreshold) {
  struct Case {
    int z;
    int lower;
    std::vector<std::string> moves;
  };
  // The way down is z minus the threshold, but at most 40000. From 100000 with threshold 20000 it
  // would be 80000, so the focus stops at 60000; from 30000 with -30000 it would be 60000, so it
  // stops at -10000. A threshold of 9999999 counts as none and leaves the full 40000.
  const Case cases[] = {
      {50000, 20000, {"20000 2", "50000 2"}},    // retract 30000
      {100000, 20000, {"60000 2", "100000 2"}},  // retract 40000
      {50000, 9999999, {"10000 2", "50000 2"}},  // no threshold: 40000
      {10000, 20000, {}},                        // already below the threshold
      {30000, -30000, {"-10000 2", "30000 2"}},  // a negative threshold limits to 40000
      {-5, 0, {}},                               // no valid position
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.z) + " " + std::to_string(c.lower));
    WizardRig r;
    r.ScriptStand("KEV");
    r.kyr.On("TurGetUpperLimit").Returns(3);
    r.ScriptObjectives({{3, Record(14, 0)}});
    ASSERT_TRUE(r.stand.Init());
    r.kyr.ClearCalls();
    int z = c.z;
    r.kyr.On("ZdrGetLowThreshold").Returns(c.lower);
    // The two handlers share z, so a position read after a move returns where the focus was sent,
    // and the way back up can be checked against the starting height.
    r.kyr.On("ZdrGetPos").Handle([&](const FakeCall&) { return Result(z); });
    r.kyr.On("ZdrSetPos").Handle([&](const FakeCall& call) {
      z = static_cast<int>(call.IntArg("position"));
      return Result(1);
    });
    r.stand.turret.ChangeObjective(3, true);
    EXPECT_EQ(r.Calls("ZdrSetPos"), c.moves);
    // The mode and the turn are expected in each case, also where the focus does not move at all.
    EXPECT_EQ(r.Calls("TurSetImmDryMode"), std::vector<std::string>{"0"});
    EXPECT_EQ(r.Calls("TurSetPos"), std::vector<std::string>{"3"});
    if (!c.moves.empty()) {
      const auto order = r.CallsAmong({"ZdrSetPos", "TurSetPos"});
      EXPECT_EQ(order[1], "TurSetPos 3") << "down, turn, up";
    }
  }
}

TEST_F(NosepieceTest, ChangeWithoutLoweringSendsImmersionModeOneAndMovesOnly) {
  OpenWith("KEV", {{2, Record(7, 1)}, {3, Record(14, 0)}}, 3);
  turret().ChangeObjective(2, true);   // a dry objective
  // Position 3 has the same record as in the test above, which sends 0. Without lowering KEV gets
  // 1 instead, so the mode sent follows the lowering here and not the DIM alone.
  turret().ChangeObjective(3, false);  // immersion, but no lowering asked
  EXPECT_EQ(rig.Calls("TurSetImmDryMode"), (std::vector<std::string>{"1", "1"}));
  EXPECT_EQ(rig.kyr.CallCount("ZdrSetPos"), 0);
  EXPECT_EQ(rig.Calls("TurSetPos"), (std::vector<std::string>{"2", "3"}));
}

TEST_F(NosepieceTest, ChangeOnStandsWithTheirOwnImmersionModeFollowsThePositionsDim) {
  struct Case {
    const char* name;
    int mode;
    int dim;
    std::vector<std::string> sent;
  };
  // The mode is sent only if it differs from the DIM of the new position: mode 1 with DIM 1 sends
  // nothing. PGYV sends nothing even where they differ.
  const Case cases[] = {{"KEV2", 0, 1, {"1"}}, {"KEV2", 1, 0, {"0"}}, {"KEV2", 1, 1, {}},
                        {"OSKA", 0, 1, {"1"}}, {"PE", 1, 0, {"0"}},   {"PGYV", 0, 1, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.mode) + " " + std::to_string(c.dim));
    WizardRig r;
    r.Open(c.name);
    r.kyr.On("TurGetImmDryMode").Returns(c.mode);
    // Scripted after the stand was opened, so the model does not know this DIM. The expected mode
    // can only come from a fresh read during the change, which the last check ties to source 2.
    r.ScriptObjectives({{4, {{"DIM", c.dim}}}});
    r.stand.turret.ChangeObjective(4, true);
    EXPECT_EQ(r.Calls("TurSetImmDryMode"), c.sent);
    // Lowering was asked for, but these stands are not even asked for their focus position.
    EXPECT_EQ(r.kyr.CallCount("ZdrGetPos"), 0);
    for (const FakeCall& call : r.kyr.CallsTo("TurGetLensPosData")) EXPECT_EQ(call.Arg("source"), "2");
  }
}

TEST_F(NosepieceTest, ChangeInHardwareModeRunsInTheBracketAndAMotorizedStandsMoveFailureIsSilent) {
  OpenWith("KEV2", {});
  turret().hardwareMode = 1;
  // 2 rather than 0 or 1, to show that the bracket restores the mode it found and not a fixed one,
  // even after the move has failed.
  rig.kyr.On("KyrGetStandAckMode").Returns(2);
  rig.kyr.On("TurSetPos").Default(Failure(3, 2, 805, "blocked"));
  turret().ChangeObjective(2, true);
  const auto log = rig.CallsAmong({"KyrGetStandAckMode", "KyrSetStandAckMode", "TurSetPos"});
  EXPECT_EQ(log, (std::vector<std::string>{"KyrGetStandAckMode", "KyrSetStandAckMode 1", "TurSetPos 2",
                                           "KyrSetStandAckMode 2"}));
  EXPECT_TRUE(rig.boxes().empty());

  // The same failure on a stand of the KEV type does bring up a box.
  WizardRig r;
  r.Open("KEV");
  r.kyr.On("TurSetPos").Default(Failure(3, 2, 805, "blocked"));
  r.stand.turret.ChangeObjective(2, false);
  EXPECT_EQ(r.BoxTexts(), std::vector<std::string>{"Nosepiece: blocked"});
}

// ---- the timer's checks

TEST_F(NosepieceTest, SyncStepWidthTakesTheFocusStepIntoTheCurrentObjective) {
  OpenWith("KEV2", {{2, Record(7, 1)}}, 2);
  rig.kyr.On("TurGetPos").Returns(2);
  rig.kyr.On("ZdrGetStepWidth").Returns(4);
  turret().SyncStepWidth();
  EXPECT_EQ(objective(2).step, 4);

  rig.kyr.On("ZdrGetStepWidth").Returns(1);
  // The position is read twice during one sync. Here the first read gives 2 and the second 8, so
  // the new step width of 1 must not reach position 2.
  rig.kyr.On("TurGetPos").Then(Result(2)).Then(Result(8));
  turret().SyncStepWidth();
  EXPECT_EQ(objective(2).step, 4) << "a second position outside 1..7 changes nothing";

  rig.kyr.On("TurGetPos").Returns(0);
  // The syncs above have read the step width already. Without clearing, the count of 0 below could
  // not hold.
  rig.kyr.ClearCalls();
  turret().SyncStepWidth();
  EXPECT_EQ(rig.kyr.CallCount("ZdrGetStepWidth"), 0);

  WizardRig r;
  r.Open("PGYV");
  r.stand.turret.SyncStepWidth();
  EXPECT_TRUE(r.kyr.calls().empty()) << "not on type 91";
}

TEST_F(NosepieceTest, CheckNosepieceIdPromptsAtMostTwice) {
  using Check = sundrell::CTurret::NosepieceCheck;
  constexpr int kLost = -1;  // a TurGetID whose reply is lost
  struct Case {
    std::vector<int> ids;  // successive TurGetID answers
    Check result;
    std::vector<std::int32_t> prompts;
  };
  using namespace sundrell::text;
  // The model holds identity 5. An answer of 0 asks for the nosepiece to be inserted, twice at
  // most; a different identity asks once to switch back, and the next answer then decides. So 0,
  // 4, 5 brings one prompt of each kind, while 0, 0, 4 has used up both prompts and ends without a
  // third.
  const Case cases[] = {
      {{5}, Check::kConfirmed, {}},
      {{0, 5}, Check::kConfirmed, {kInsertNosepiece}},
      {{0, 0, 5}, Check::kConfirmed, {kInsertNosepiece, kInsertNosepiece}},
      {{0, 0, 0}, Check::kNotConfirmed, {kInsertNosepiece, kInsertNosepiece}},
      {{0, 0, 4}, Check::kNotConfirmed, {kInsertNosepiece, kInsertNosepiece}},
      {{4, 5}, Check::kConfirmed, {kSwitchNosepieceBack}},
      {{4, 4}, Check::kNotConfirmed, {kSwitchNosepieceBack}},
      {{4, 0}, Check::kNotConfirmed, {kSwitchNosepieceBack}},
      {{0, 4, 5}, Check::kConfirmed, {kInsertNosepiece, kSwitchNosepieceBack}},
      // A read that failed is no identity 0 (no prompt for it, no end).
      {{kLost}, Check::kNotRead, {}},
      {{0, kLost}, Check::kNotRead, {kInsertNosepiece}},
      {{0, 0, kLost}, Check::kNotRead, {kInsertNosepiece, kInsertNosepiece}},
      {{4, kLost}, Check::kNotRead, {kSwitchNosepieceBack}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.ids));
    WizardRig r;
    // Set before Open(), so that loading stores 5 as the identity to compare with. The answers
    // queued below come first, and 5 remains for any further read.
    r.kyr.On("TurGetID").Returns(5);
    r.Open("KEV2");
    for (int id : c.ids)
      r.kyr.On("TurGetID").Then(id == kLost ? Result(0).Fails(3, 1, 503, "Device QZKEV2 timed out.") : Result(id));
    EXPECT_EQ(r.stand.turret.CheckNosepieceID(), c.result);
    // An empty queue proves that each scripted answer was asked for. A check that gave up early
    // would leave some behind.
    EXPECT_EQ(r.kyr.On("TurGetID").queued(), 0u);
    // The prompts (a failed read's own report is the nosepiece's).
    std::vector<qzui::MessageRequest> prompts;
    for (const qzui::MessageRequest& box : r.boxes())
      if (box.caption != "Nosepiece") prompts.push_back(box);
    ASSERT_EQ(prompts.size(), c.prompts.size());
    for (std::size_t i = 0; i < c.prompts.size(); ++i) {
      EXPECT_EQ(prompts[i].text, r.strings.Text(c.prompts[i]));
      EXPECT_EQ(prompts[i].caption, "ERROR");
      EXPECT_EQ(prompts[i].modality, qzui::MessageModality::Task);
    }
  }
}

TEST_F(NosepieceTest, DetectObjectiveChangesTakesOverTheStandDataOfChangedPositions) {
  OpenWith("KEV2", {{1, Record(7, 1)}, {2, Record(9, 1)}}, 2);
  objective(1).name = "kept";
  objective(1).lampSetting = 999;
  // The name and the lamp setting now differ from the stand, yet no change is reported, so these
  // two are not part of the comparison.
  EXPECT_FALSE(turret().DetectObjectiveChanges());
  auto changed = Record(12, 0);
  changed["Phase"] = 2;
  // Differs from the 120 loaded first and from the 999 in the model, so the check below can tell
  // that neither a takeover nor a reload has happened.
  changed["LmpSet"] = 5;
  rig.ScriptObjectives({{1, changed}, {2, Record(9, 1)}});
  EXPECT_TRUE(turret().DetectObjectiveChanges());
  EXPECT_EQ(objective(1).magIndex, 12);
  EXPECT_EQ(objective(1).immersion, 0);
  EXPECT_EQ(objective(1).phase, 2);
  EXPECT_EQ(objective(1).name, "kept") << "name and the motorized values stay";
  EXPECT_EQ(objective(1).lampSetting, 999);
  EXPECT_EQ(objective(2).magIndex, 9);
}

// A position whose data could not all be read keeps what the model holds
// (a failed read is no datum) and is compared again by the next check.
TEST_F(NosepieceTest, DetectObjectiveChangesLeavesAPositionNotReadForTheNextCheck) {
  OpenWith("KEV2", {{1, Record(7, 1)}, {2, Record(9, 1)}}, 2);
  rig.ScriptObjectives({{1, Record(12, 0)}, {2, Record(9, 1)}});
  rig.kyr.On("TurGetLensPosData").Handle([this](const FakeCall& call) {
    // Only Phase fails. Mag and DIM of position 1 are read with their new values 12 and 0, but the
    // model must keep 7 and 1: a position is taken over as a whole or not at all.
    if (call.IntArg("position") == 1 && call.Arg("key") == "Phase") return Failure(3, 1, 503, "Device timed out.");
    const int position = static_cast<int>(call.IntArg("position"));
    // count() is asked first because operator[] would add a missing key with 0, which would pass
    // for a real value instead of the -1 for no data.
    return Result(1).Out("value", rig.objectives[position].count(call.Arg("key")) != 0
                                      ? rig.objectives[position][call.Arg("key")]
                                      : -1);
  });
  EXPECT_FALSE(turret().DetectObjectiveChanges());
  EXPECT_TRUE(turret().objectiveChangesUnread);
  EXPECT_EQ(objective(1).magIndex, 7);
  EXPECT_EQ(objective(1).immersion, 1);
  // Scripting the records again replaces the failing handler, so the next check can read
  // everything and catches up on the change.
  rig.ScriptObjectives({{1, Record(12, 0)}, {2, Record(9, 1)}});
  EXPECT_TRUE(turret().DetectObjectiveChanges());
  EXPECT_FALSE(turret().objectiveChangesUnread);
  EXPECT_EQ(objective(1).magIndex, 12);
  EXPECT_EQ(objective(1).immersion, 0);
}

TEST_F(NosepieceTest, LearnModeSwitchesTheOperationModeByStandType) {
  struct Case {
    const char* name;
    std::vector<std::string> on;
    std::vector<std::string> off;
  };
  // The order within a list counts: the old mode is read before the new one is set, and PGYV moves
  // the focus before switching. KEV has no such mode and stays silent both ways.
  const Case cases[] = {
      {"PGYV", {"TurGetOperMode", "ZdrSetPos 0 2", "TurSetOperMode 1"}, {"TurSetOperMode 2"}},
      {"KEV2", {"TurGetOperMode", "TurSetOperMode 1"}, {"TurSetOperMode 0"}},
      {"OSKA",
       {"TurGetOperMode", "ZdrGetLowThreshold", "ZdrSelectUnits Microns", "ZdrGetCal", "ZdrSetOffs -4000 0",
        "TurSetOperMode 1"},
       {"TurSetOperMode 0"}},
      {"KEV", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WizardRig r;
    r.Open(c.name);
    r.kyr.On("TurGetOperMode").Returns(3);
    // The shift binds more tightly than the |, so both 32-bit halves hold 1. The cast comes first
    // because shifting a plain int by 32 is undefined.
    r.kyr.On("ZdrGetCal").Returns(static_cast<std::int64_t>(1) << 32 | 1);
    const std::set<std::string> functions{"TurGetOperMode", "TurSetOperMode", "ZdrSetPos", "ZdrGetLowThreshold",
                                          "ZdrSelectUnits", "ZdrGetCal",      "ZdrSetOffs"};
    r.stand.turret.SetLearnMode(true);
    EXPECT_EQ(r.CallsAmong(functions), c.on);
    if (!c.on.empty()) {
      // The mode found is kept, but switching off does not send it back: 3 is saved here, while
      // the lists expect 2 on PGYV and 0 on the others.
      EXPECT_EQ(r.stand.turret.savedOperMode, 3);
    }
    r.kyr.ClearCalls();
    r.stand.turret.SetLearnMode(false);
    EXPECT_EQ(r.CallsAmong(functions), c.off);
  }
}

TEST(CTurret, DipDepthMapping) {
  // The ranges are open at both ends: 50001 to 99999 gives 1, 100001 to 159999 gives 2, 160001 to
  // 209999 gives 3. The borders themselves give -1, even 210000, which loading still accepts as a
  // depth.
  const std::pair<int, int> values[] = {{0, 0},       {1, -1},      {50000, -1}, {50001, 1},   {99999, 1},
                                        {100000, -1}, {100001, 2},  {159999, 2}, {160000, -1}, {160001, 3},
                                        {209999, 3},  {210000, -1}, {-5, -1}};
  for (const auto& [value, index] : values) EXPECT_EQ(CTurret::FocDipToIndex(value), index) << value;
  const std::pair<int, int> indexes[] = {{0, 0}, {1, 54819}, {2, 109637}, {3, 164456}, {4, -1}, {-1, -1}};
  for (const auto& [index, value] : indexes) EXPECT_EQ(CTurret::IndexToFocDip(index), value) << index;
  // The round trip holds only from the index side. Many depths share one index, so a depth does
  // not come back: 50001 gives 1, and 1 gives 54819.
  for (int index = 0; index <= 3; ++index) EXPECT_EQ(CTurret::FocDipToIndex(CTurret::IndexToFocDip(index)), index);
}

}  // namespace
