// The wizard's build of the procedure engine: the shared engine with the
// names of the stand model and the wizard's binding.
#include <fstream>

#include "platform/testsupport/temp_dir.h"
#include "wizard/tests/wizard_test_support.h"

namespace {

using namespace wiztest;
using qz::CUJO2VerfahrensUmschaltung;
using qz::kMethodBF;
using qz::kMethodIC;

// Scripts a UJO2 stand in the fake API, opens the stand model on it and checks what the procedure
// engine takes over from that model. Tests call OpenUjo2 first, then change one scripted answer or
// one record of the stand and let the engine read again. The binding test instead opens its stands
// with the base rig's Open and leaves the linking to BindProcedureEngine.
struct EngineRig : WizardRig {
  // The base rig is constructed before the members, so stand already exists when the policy
  // receives it.
  EngineRig() : policy(stand) {}

  // A UJO2 stand with six objectives (position 4 empty), an IC turret with
  // prism codes 0, 3, 9, 1, 2 and a four-cube module.
  void OpenUjo2() {
    ScriptStand("UJO2");
    kyr.On("TurGetUpperLimit").Returns(6);
    kyr.On("LenGetDescription").Handle([](const FakeCall& call) {
      return Result(nullptr).Text("buf", "Objective " + call.Arg("objective"));
    });
    ObjectiveTable table;
    // Mag is p + 5, so positions 1 to 6 read 6, 7, 8, 0, 10 and 11; the zero alone makes position
    // 4 empty, as its description would still be "Objective 4".
    for (int p = 1; p <= 6; ++p) table[p] = {{"Lens", p}, {"Mag", p == 4 ? 0 : p + 5}, {"DIM", 1}};
    ScriptObjectives(table);
    kyr.On("IctGetMaxPos").Returns(5);
    kyr.On("IctGetPosData").Handle([](const FakeCall& call) {
      // Positions count from 1, so the leading 0 only fills index 0: position 1 has code 0 and
      // position 3 has code 9.
      const int codes[] = {0, 0, 3, 9, 1, 2};
      return Result(1).Out("code", codes[call.IntArg("position")]);
    });
    kyr.On("FloGetMaxFiltercubes").Returns(4);
    kyr.On("FloGetPosName").Handle([](const FakeCall& call) {
      return Result(1).Text("buf", call.IntArg("pos") == 2 ? "--" : "C" + call.Arg("pos"));
    });
    kyr.On("TurGetPos").Returns(5);
    // Everything above must be scripted by now, because Init already reads the stand.
    ASSERT_TRUE(stand.Init());
    engine.SetLinks(&stand, &policy, ui);
    // Drops the calls of the opening, so that tests see only what the engine itself asks for.
    kyr.ClearCalls();
  }

  // Stands before the engine, which is given its address: members are destroyed in reverse order,
  // so the policy outlives the engine.
  sundrell::WizardProcedurePolicy policy;
  qz::ProcedureEngineUi ui;
  CUJO2VerfahrensUmschaltung engine;
};

TEST(WizardEngine, ObjectiveNamesFromTheStandModelAtEveryCall) {
  EngineRig rig;
  rig.OpenUjo2();
  CUJO2VerfahrensUmschaltung& e = rig.engine;
  // Differs from the scripted turret position 5, so the 5 expected below can only come from the
  // read.
  e.SetSelectedObjective(2);
  e.SetMethodAllowed(5, qz::kMethodDF, false);
  e.ReadObjectiveList();
  for (int ob : {1, 2, 3, 5, 6}) {
    EXPECT_EQ(e.GetObjectiveName(ob), "Objective " + std::to_string(ob));
    EXPECT_EQ(e.GetObjectiveDescription(ob), "Objective " + std::to_string(ob));
  }
  EXPECT_EQ(e.GetObjectiveName(4), "") << "an empty position has no name";
  EXPECT_EQ(e.GetObjectiveDescription(4), "");
  EXPECT_EQ(e.GetSelectedObjective(), 5);
  EXPECT_TRUE(rig.kyr.CallsTo("KyrByPass").empty()) << "no brightfield switch for the turned nosepiece";

  // Only the model's record changes; the scripted description still says "Objective 3", so
  // "renamed" proves that the name comes from the record.
  rig.stand.turret.Objective(3)->name = "renamed";
  rig.kyr.On("TurGetPos").Returns(6);
  e.ReadObjectiveList();
  EXPECT_EQ(e.GetObjectiveName(3), "renamed") << "read again at once";
  EXPECT_EQ(e.GetSelectedObjective(), 6);
  EXPECT_TRUE(e.IsMethodAllowed(6, kMethodBF));
  EXPECT_FALSE(e.IsMethodAllowed(5, qz::kMethodDF));
  EXPECT_EQ(rig.kyr.CallCount("KyrSetCurrentTLMethod"), 0);
}

TEST(WizardEngine, AFailedPositionCountChangesNothingAndShowsNothing) {
  EngineRig rig;
  rig.OpenUjo2();
  rig.kyr.On("TurGetUpperLimit").Default(Failure(3, 2, 802, "count"));
  rig.engine.ReadObjectiveList();
  EXPECT_EQ(rig.engine.GetObjectiveName(1), "--");
  EXPECT_EQ(rig.engine.GetSelectedObjective(), 3);
  // OpenUjo2 does not clear the boxes, so this covers the opening too.
  EXPECT_TRUE(rig.boxes().empty());
}

TEST(WizardEngine, ObjectivesWithoutRecordKeepTheirNames) {
  EngineRig rig;
  rig.OpenUjo2();
  // Three records are left: position 3 still gets its name, while position 5 has none and stays
  // "--".
  rig.stand.turret.currentList.resize(3);
  rig.engine.ReadObjectiveList();
  EXPECT_EQ(rig.engine.GetObjectiveName(3), "Objective 3");
  EXPECT_EQ(rig.engine.GetObjectiveName(5), "--");
}

TEST(WizardEngine, ICDiscNamesFromThePrismCodesAlsoInDemoMode) {
  EngineRig rig;
  rig.OpenUjo2();
  CUJO2VerfahrensUmschaltung& e = rig.engine;
  e.SetSelectedObjective(2);
  e.SetSelectedMethod(kMethodIC);
  e.SetICDisc(2, kMethodIC, 3, "x", 17);
  rig.kyr.On("IctGetHardwareMode").Returns(0);
  e.ReadICDiscNames();
  // Traced from the scripted codes: position 1 has code 0 and shows "--", position 2 has code 3
  // and shows B, position 4 has code 1 and shows H.
  EXPECT_EQ(e.GetICDiscName(1), "--");
  EXPECT_EQ(e.GetICDiscName(2), "B");
  EXPECT_EQ(e.GetICDiscName(3), "--") << "code 9 is no prism: the name is kept";
  EXPECT_EQ(e.GetICDiscName(4), "H");
  EXPECT_EQ(e.GetICDiscFinePos(2, kMethodIC), 0) << "the fine position of a turret without server";
}

TEST(WizardEngine, FilterCubeNamesFromTheCubeRecords) {
  EngineRig rig;
  rig.OpenUjo2();
  rig.kyr.On("FloGetPos").Returns(3);
  rig.engine.ReadFilterCubeNames();
  EXPECT_EQ(rig.engine.GetFilterCubeName(1), "C1");
  EXPECT_EQ(rig.engine.GetFilterCubeName(2), "Undefined");
  EXPECT_EQ(rig.engine.GetFilterCubeName(4), "C4");
  EXPECT_EQ(rig.engine.GetFilterCubeHole(3, kMethodBF), 3);

  // The index counts from 0, so this is position 4, which keeps C4 from the first read.
  rig.stand.fluoModule.currentCubes[3] = nullptr;  // a position the model holds no cube for
  rig.stand.fluoModule.Cube(0)->name = "D1";
  rig.engine.ReadFilterCubeNames();
  EXPECT_EQ(rig.engine.GetFilterCubeName(1), "D1");
  EXPECT_EQ(rig.engine.GetFilterCubeName(4), "C4");
}

TEST(WizardEngine, BindingReadsTheStandOnlyOnTheUjo2WithTrdia8) {
  qztest::TempDir dir;
  struct Case {
    const char* stand;
    const char* server;
    bool reads;
  };
  for (const Case& c : {Case{"UJO2", "Trdia8", true}, Case{"UJO2", "Trdia9", false}, Case{"KEV2", "Trdia8", false}}) {
    SCOPED_TRACE(std::string(c.stand) + " " + c.server);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the stand is opened.
    std::ofstream(dir.Path("kyr.ini")) << "[Configuration]\nTrdiamod=" << c.server << " COM1 0\n";
    EngineRig rig;
    rig.kyr.On("GetOrviaRootDir").Default(Result(1).Text("dst", dir.path()));
    rig.kyr.On("GetOrviaLogConfFile").Default(Result(1).Text("dst", "kyr.ini"));
    rig.Open(c.stand);
    sundrell::BindProcedureEngine(rig.engine, rig.stand, rig.policy, rig.ui);
    EXPECT_EQ(sundrell::UsesProcedureEngine(rig.stand), c.reads);
    // Open has cleared the call list, so these counts do not include the opening.
    EXPECT_EQ(rig.kyr.CallCount("TurGetLensPosDataCM") > 0, c.reads);
    EXPECT_EQ(rig.kyr.CallCount("TurGetUpperLimit") > 0, c.reads);
    EXPECT_TRUE(rig.kyr.CallsTo("KyrByPass").size() == 6u || !c.reads) << "the preferred methods are asked";
    // The link is bound too: it reports through the stand model.
    rig.kyr.On("KyrGetStandAckMode").Returns(0);
    rig.kyr.On("TurGetHardwareMode").Returns(1);
    EXPECT_TRUE(rig.engine.DirectRemote().MicCheckHardware());
  }
}

TEST(WizardEngine, ErrorsOfTheEngineGoToTheStandModelsReporter) {
  EngineRig rig;
  rig.OpenUjo2();
  rig.kyr.On("KyrSetCurrentTLMethod").Default(Failure(10, 3, 28, "not an UJO2"));
  rig.engine.MicSetMethod(qz::kMethodDF);
  EXPECT_EQ(rig.BoxTexts(), std::vector<std::string>{"Logical microscope: not an UJO2"});
  // Handles are left out of the line, so the single call shows only its method, 4 for kMethodDF.
  EXPECT_EQ(rig.Calls("KyrSetCurrentTLMethod"), std::vector<std::string>{"4"});
}

}  // namespace
