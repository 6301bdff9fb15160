// The facade calls of the nosepiece and tube models in their order, each
// failure's report (its KyrGetLastError) right after the call that failed,
// and the acknowledge bracket around them: once with every call succeeding
// and once with a call failing.
#include <functional>

#include "wizard/tests/wizard_test_support.h"

namespace {

using namespace wiztest;
using Lines = std::vector<std::string>;

// The one failure used for every refused call in these cases. In the expected logs each refused
// call is followed at once by KyrGetLastError, whether the model then goes on or stops.
FakeOutcome Refused() { return Failure(3, 2, 800, "refused"); }

// A record of every key, the same on every position unless changed.
std::map<std::string, int> Record(int mag, int dim) {
  // Only Mag and DIM vary between the tests. ICPrism and FocDip are part of the record, but the
  // KEV2 logs below neither read nor write them, so a new call for either would show up as a
  // difference.
  return {{"Lens", 731003}, {"Mag", mag},    {"Phase", 1},     {"DIM", dim},     {"Parf", 30000},
          {"Step", 2},      {"ICPrism", 3},  {"ApertDia", 40}, {"FieldDia", 50}, {"ConTop", 1},
          {"LmpSet", 120},  {"FocLow", 700}, {"FocDip", 60000}};
}

// One call sequence: the stand opened, the extra script, the model's
// action, and the facade calls it made.
struct CallCase {
  const char* what;
  // The stand type decides which calls are made: ChangeObjective lowers the focus on KEV but not
  // on KEV2.
  const char* stand;
  // May be left empty. It runs after Init and after the log is cleared, so it changes what the
  // action meets and not what the stand loaded.
  std::function<void(WizardRig&)> script;
  // Must be set, because Check calls it without a test and an empty std::function throws.
  std::function<void(WizardRig&)> run;
  // The whole log is compared, so an extra, missing or moved call fails the case.
  Lines log;
};

// Builds a new rig for each case, so no script or model state passes from one to the next. The
// order matters: the general scripts come before Init, which loads the models from them, and the
// case's own script comes after it.
void Check(const CallCase& c, int positions = 3, const ObjectiveTable& objectives = {}) {
  SCOPED_TRACE(c.what);
  WizardRig rig;
  rig.ScriptStand(c.stand);
  rig.kyr.On("KyrGetStandEpromVersion").Default(Result(1).Text("buf", "3.1"));
  // The number of nosepiece positions, which decides how many objectives a load reads. The
  // nosepiece tests that load pass 1 to keep their logs to a single objective.
  rig.kyr.On("TurGetUpperLimit").Returns(positions);
  rig.kyr.On("TurGetID").Returns(4);
  rig.ScriptObjectives(objectives);
  // A failed ASSERT leaves only this function, so the cases that follow still run.
  ASSERT_TRUE(rig.stand.Init());
  // Drops the calls made by Init. Without this every expected log would have to begin with the
  // load of the whole stand.
  rig.kyr.ClearCalls();
  // A script that makes facade calls itself would add them to the log; those here only set answers
  // and model fields.
  if (c.script) c.script(rig);
  c.run(rig);
  EXPECT_EQ(rig.CallLog(), c.log);
}

// ---- nosepiece

TEST(NosepieceCalls, AnObjectiveLoadedAndSaved) {
  const ObjectiveTable table{{1, Record(7, 1)}};
  // Objective and Load both take the position counted from 1, unlike the cubes of the fluorescence
  // module, which are fetched by an index from 0.
  auto load = [](WizardRig& r) { r.stand.turret.Objective(1)->Load(1); };
  // The values written are those that Init loaded from the table, so 731003, 7, 1 and so on in the
  // log are the record come round again.
  auto save = [](WizardRig& r) { r.stand.turret.Objective(1)->Save(1); };
  const CallCase cases[] = {
      {"load", "KEV2", {}, load,
       {"TurGetLensPosData 2 1 Lens", "LenGetDescription 200 731003", "TurGetLensPosData 2 1 Mag",
        "TurGetLensPosData 2 1 Phase", "TurGetLensPosData 2 1 DIM", "TurGetLensPosData 2 1 Parf",
        "TurGetLensPosData 2 1 Step", "TurGetLensPosData 2 1 ApertDia", "TurGetLensPosData 2 1 FieldDia",
        "TurGetLensPosData 2 1 ConTop", "TurGetLensPosData 2 1 LmpSet", "TurGetLensPosData 2 1 FocLow"}},
      {"load, the description and a key refused", "KEV2",
       [](WizardRig& r) {
         r.kyr.On("LenGetDescription").Default(Refused());
         // Replaces the table's answers for this case, so the other keys have to be served from
         // the rig's objectives by hand. The load goes on after both refusals: Mag is read after
         // the refused description, and DIM after the refused Phase.
         r.kyr.On("TurGetLensPosData").Handle([&r](const FakeCall& call) {
           if (call.Arg("key") == "Phase") return Refused();
           return Result(1).Out("value", r.objectives[1][call.Arg("key")]);
         });
       },
       load,
       {"TurGetLensPosData 2 1 Lens", "LenGetDescription 200 731003", "KyrGetLastError", "TurGetLensPosData 2 1 Mag",
        "TurGetLensPosData 2 1 Phase", "KyrGetLastError", "TurGetLensPosData 2 1 DIM", "TurGetLensPosData 2 1 Parf",
        "TurGetLensPosData 2 1 Step", "TurGetLensPosData 2 1 ApertDia", "TurGetLensPosData 2 1 FieldDia",
        "TurGetLensPosData 2 1 ConTop", "TurGetLensPosData 2 1 LmpSet", "TurGetLensPosData 2 1 FocLow"}},
      {"save", "KEV2", {}, save,
       {"TurSetLensPosData 2 1 Lens 731003", "TurSetLensPosData 2 1 Mag 7", "TurSetLensPosData 2 1 Phase 1",
        "TurSetLensPosData 2 1 DIM 1", "TurSetLensPosData 2 1 Parf 30000", "TurSetLensPosData 2 1 Step 2",
        "TurSetLensPosData 2 1 ApertDia 40", "TurSetLensPosData 2 1 FieldDia 50", "TurSetLensPosData 2 1 ConTop 1",
        "TurSetLensPosData 2 1 LmpSet 120", "TurSetLensPosData 2 1 FocLow 700"}},
      // The first key refused ends the save with its one report (a refused
      // Parf does not).
      {"save, a key refused", "KEV2",
       [](WizardRig& r) {
         // Refusing both keys in one run shows the two outcomes side by side. After Parf the save
         // goes on to Step; after Step the keys from ApertDia to FocLow are not written.
         r.kyr.On("TurSetLensPosData").Handle([](const FakeCall& call) {
           return call.Arg("key") == "Step" || call.Arg("key") == "Parf" ? Refused() : Result(1);
         });
       },
       save,
       {"TurSetLensPosData 2 1 Lens 731003", "TurSetLensPosData 2 1 Mag 7", "TurSetLensPosData 2 1 Phase 1",
        "TurSetLensPosData 2 1 DIM 1", "TurSetLensPosData 2 1 Parf 30000", "KyrGetLastError",
        "TurSetLensPosData 2 1 Step 2", "KyrGetLastError"}},
  };
  // One position, with the record for it at key 1 of the table.
  for (const CallCase& c : cases) Check(c, 1, table);
}

// Each position is read once; the records as loaded are a copy.
TEST(NosepieceCalls, TheNosepieceLoaded) {
  const ObjectiveTable table{{1, Record(7, 1)}};
  // Init has already loaded the nosepiece once, so this is a repeated load and has to ask for
  // everything again. The units are selected first, then mode, id and position count are read, and
  // the count sets how many objectives follow. A refused id is reported and the objectives are
  // still read.
  auto load = [](WizardRig& r) { r.stand.turret.Load(); };
  const CallCase cases[] = {
      {"load", "KEV2", {}, load,
       {"TurSelectUnits Control", "TurGetHardwareMode", "TurGetID", "TurGetUpperLimit", "TurGetLensPosData 2 1 Lens",
        "LenGetDescription 200 731003", "TurGetLensPosData 2 1 Mag", "TurGetLensPosData 2 1 Phase",
        "TurGetLensPosData 2 1 DIM", "TurGetLensPosData 2 1 Parf", "TurGetLensPosData 2 1 Step",
        "TurGetLensPosData 2 1 ApertDia", "TurGetLensPosData 2 1 FieldDia", "TurGetLensPosData 2 1 ConTop",
        "TurGetLensPosData 2 1 LmpSet", "TurGetLensPosData 2 1 FocLow"}},
      {"load, the nosepiece id refused", "KEV2", [](WizardRig& r) { r.kyr.On("TurGetID").Default(Refused()); }, load,
       {"TurSelectUnits Control", "TurGetHardwareMode", "TurGetID", "KyrGetLastError", "TurGetUpperLimit",
        "TurGetLensPosData 2 1 Lens", "LenGetDescription 200 731003", "TurGetLensPosData 2 1 Mag",
        "TurGetLensPosData 2 1 Phase", "TurGetLensPosData 2 1 DIM", "TurGetLensPosData 2 1 Parf",
        "TurGetLensPosData 2 1 Step", "TurGetLensPosData 2 1 ApertDia", "TurGetLensPosData 2 1 FieldDia",
        "TurGetLensPosData 2 1 ConTop", "TurGetLensPosData 2 1 LmpSet", "TurGetLensPosData 2 1 FocLow"}},
  };
  for (const CallCase& c : cases) Check(c, 1, table);
}

TEST(NosepieceCalls, AnImmersionObjectiveTurnedInWithTheFocusLoweredAndRaised) {
  const ObjectiveTable table{{3, Record(14, 0)}};
  auto script = [](WizardRig& r) {
    // Set on the model directly, as Init has already read the mode and a script would come too
    // late for it.
    r.stand.turret.hardwareMode = 1;
    // A value other than the 1 that the model sets during the turn, so the last line of the log
    // shows the earlier mode put back and not just any mode.
    r.kyr.On("KyrGetStandAckMode").Returns(2);
    r.kyr.On("ZdrGetLowThreshold").Returns(20000);
    // The fake gives 100000 each time, even after a move. The focus is lowered by 40000 to 60000;
    // after the turn the position is read again and 40000 added, which gives 140000. A model that
    // went back to the remembered position would write 100000 instead.
    r.kyr.On("ZdrGetPos").Returns(100000);
  };
  // The second argument says whether the objective is an immersion one: true sets TurSetImmDryMode
  // to 0 on this stand, false sets it to 1.
  auto turn = [](WizardRig& r) { r.stand.turret.ChangeObjective(3, true); };
  const CallCase cases[] = {
      {"room enough", "KEV", script, turn,
       {"KyrGetStandAckMode", "KyrSetStandAckMode 1", "TurSetImmDryMode 0", "ZdrGetLowThreshold", "ZdrGetPos 2",
        "ZdrSetPos 60000 2", "TurSetPos 3", "ZdrGetPos 2", "ZdrSetPos 140000 2", "KyrSetStandAckMode 2"}},
      {"the position refused", "KEV",
       [&](WizardRig& r) {
         // The common script has to run first, since the line after it replaces one of its
         // answers. With no position known the focus is neither lowered nor raised, but the
         // nosepiece still turns and the acknowledge mode is put back.
         script(r);
         r.kyr.On("ZdrGetPos").Default(Refused());
       },
       turn,
       {"KyrGetStandAckMode", "KyrSetStandAckMode 1", "TurSetImmDryMode 0", "ZdrGetLowThreshold", "ZdrGetPos 2",
        "KyrGetLastError", "TurSetPos 3", "KyrSetStandAckMode 2"}},
      {"the lowering refused", "KEV",
       [&](WizardRig& r) {
         script(r);
         // The lowering is tried and refused, so there is nothing to undo and no raising follows
         // the turn. A raise here would move the focus 40000 above where it stood.
         r.kyr.On("ZdrSetPos").Default(Refused());
       },
       turn,
       {"KyrGetStandAckMode", "KyrSetStandAckMode 1", "TurSetImmDryMode 0", "ZdrGetLowThreshold", "ZdrGetPos 2",
        "ZdrSetPos 60000 2", "KyrGetLastError", "TurSetPos 3", "KyrSetStandAckMode 2"}},
      {"a dry objective, the turn refused", "KEV",
       [&](WizardRig& r) {
         script(r);
         // The acknowledge mode has to be put back even when the turn itself fails, or the stand
         // would keep mode 1 afterwards. A dry objective reads no threshold and moves no focus.
         r.kyr.On("TurSetPos").Default(Refused());
       },
       [](WizardRig& r) { r.stand.turret.ChangeObjective(3, false); },
       {"KyrGetStandAckMode", "KyrSetStandAckMode 1", "TurSetImmDryMode 1", "TurSetPos 3", "KyrGetLastError",
        "KyrSetStandAckMode 2"}},
  };
  for (const CallCase& c : cases) Check(c, 3, table);
}

TEST(NosepieceCalls, AStandWithItsOwnImmersionModeTurnedIn) {
  const ObjectiveTable table{{2, Record(7, 1)}};
  // Here the mode written comes from the objective's DIM key, which is 1 in the table, although
  // the argument is true, which sets 0 on KEV. The log has no acknowledge bracket and no focus
  // move. When the mode cannot be read, the failure is reported and the objective's mode is
  // written all the same.
  auto turn = [](WizardRig& r) { r.stand.turret.ChangeObjective(2, true); };
  const CallCase cases[] = {
      {"mode follows the objective", "KEV2", [](WizardRig& r) { r.kyr.On("TurGetImmDryMode").Returns(0); }, turn,
       {"TurGetImmDryMode", "TurGetLensPosData 2 2 DIM", "TurSetImmDryMode 1", "TurSetPos 2"}},
      {"mode refused", "KEV2", [](WizardRig& r) { r.kyr.On("TurGetImmDryMode").Default(Refused()); }, turn,
       {"TurGetImmDryMode", "KyrGetLastError", "TurGetLensPosData 2 2 DIM", "TurSetImmDryMode 1", "TurSetPos 2"}},
  };
  for (const CallCase& c : cases) Check(c, 3, table);
}

TEST(NosepieceCalls, TheTimersChecksAndTheLearnMode) {
  // Only position 2 has a record, the position that the script below reports as turned in.
  const ObjectiveTable table{{2, Record(7, 1)}};
  // The position is read before and after the step width. The second read can show whether the
  // nosepiece turned in between; when the step width is refused there is nothing to assign, and it
  // is left out.
  auto sync = [](WizardRig& r) { r.stand.turret.SyncStepWidth(); };
  // Check scripts the id as 4 before Init, so the plain case finds the id unchanged and makes no
  // further call.
  auto check = [](WizardRig& r) { r.stand.turret.CheckNosepieceID(); };
  // The focus goes to 0 before the operating mode is set to 1. A refused focus move is reported
  // and does not keep the learn mode from being set.
  auto learn = [](WizardRig& r) { r.stand.turret.SetLearnMode(true); };
  auto position = [](WizardRig& r) {
    r.kyr.On("TurGetPos").Returns(2);
    // The record's Step is 2, so the stand's 3 is a real difference for the model to take over.
    r.kyr.On("ZdrGetStepWidth").Returns(3);
  };
  const CallCase cases[] = {
      {"step width", "KEV2", position, sync, {"TurGetPos", "ZdrGetStepWidth", "TurGetPos"}},
      {"step width refused", "KEV2",
       [&](WizardRig& r) {
         position(r);
         // Replaces the answer that position() has just set, so it has to come after that call.
         r.kyr.On("ZdrGetStepWidth").Default(Refused());
       },
       sync, {"TurGetPos", "ZdrGetStepWidth", "KyrGetLastError"}},
      {"nosepiece id", "KEV2", {}, check, {"TurGetID"}},
      // A read that failed is no identity 0: no prompt, nor a read after it.
      {"nosepiece id refused once", "KEV2", [](WizardRig& r) { r.kyr.On("TurGetID").Then(Refused()); }, check,
       {"TurGetID", "KyrGetLastError"}},
      {"learn mode", "PGYV", [](WizardRig& r) { r.kyr.On("TurGetOperMode").Returns(3); }, learn,
       {"TurGetOperMode", "ZdrSetPos 0 2", "TurSetOperMode 1"}},
      {"learn mode, the focus refused", "PGYV", [](WizardRig& r) { r.kyr.On("ZdrSetPos").Default(Refused()); }, learn,
       {"TurGetOperMode", "ZdrSetPos 0 2", "KyrGetLastError", "TurSetOperMode 1"}},
  };
  for (const CallCase& c : cases) Check(c, 3, table);
}

// ---- tube

// The tube's data file lists "VIS_EXIT" and "GYVMOT_PORT1"; every exit field
// reads "StandardTvExit" for the exit type, "x" else.
void ScriptTube(WizardRig& r, const std::string& description) {
  // Scripts a complete tube. The tests pass the description because it differs between the stands;
  // the rest is the same for all, and a case changes single answers after calling this.
  r.kyr.On("TubGetHardwareMode").Returns(1);
  r.kyr.On("TubGetDescription").Default(Result(nullptr).Text("buf", description));
  r.kyr.On("TubExistsAutoFuncs").Returns(1);
  r.kyr.On("TubGetAllExits").Default(Result(2).Text("buf", "VIS_EXIT,GYVMOT_PORT1"));
  // Answers the same for every exit, so the logs show which exit is asked only by the name in the
  // call.
  r.kyr.On("TubGetExitData").Handle([](const FakeCall& call) {
    return Result(1).Text("buf", call.Arg("field") == "TubeExitType" ? "StandardTvExit" : "x");
  });
  // A list of one entry takes two GetStrTokEx calls in the logs, the second finding the end; the
  // two exits above take three. The tokenizer is closed before the next list is opened.
  r.kyr.On("TubGetAllConstAdapters").Default(Result(1).Text("buf", "C1"));
  r.kyr.On("TubGetAllChips").Default(Result(1).Text("buf", "1/2"));
}

TEST(TubeCalls, TheTubeAndItsExitsLoaded) {
  // The exits are listed first, because their names are needed for the field reads. Each exit's
  // six fields are read twice in a row before the next exit's turn, so the two exits give 24
  // reads. The adapter and chip lists come last.
  auto load = [](WizardRig& r) { r.stand.tube.Load(); };
  const CallCase cases[] = {
      {"load", "KEV2", [](WizardRig& r) { ScriptTube(r, "GYVmot WOX"); }, load,
       {"TubGetHardwareMode", "TubGetDescription 256", "TubExistsAutoFuncs", "TubGetAllExits 512",
        "CreateStrTokEx VIS_EXIT,GYVMOT_PORT1 ,", "GetStrTokEx", "GetStrTokEx", "GetStrTokEx", "CloseStrTokEx",
        "TubGetExitData VIS_EXIT TubeExitType 128", "TubGetExitData VIS_EXIT TopType 128",
        "TubGetExitData VIS_EXIT AdapterType 128", "TubGetExitData VIS_EXIT Magnification 128",
        "TubGetExitData VIS_EXIT ConstantAdapterName 128", "TubGetExitData VIS_EXIT TVCameraChipName 128",
        "TubGetExitData VIS_EXIT TubeExitType 128", "TubGetExitData VIS_EXIT TopType 128",
        "TubGetExitData VIS_EXIT AdapterType 128", "TubGetExitData VIS_EXIT Magnification 128",
        "TubGetExitData VIS_EXIT ConstantAdapterName 128", "TubGetExitData VIS_EXIT TVCameraChipName 128",
        "TubGetExitData GYVMOT_PORT1 TubeExitType 128", "TubGetExitData GYVMOT_PORT1 TopType 128",
        "TubGetExitData GYVMOT_PORT1 AdapterType 128", "TubGetExitData GYVMOT_PORT1 Magnification 128",
        "TubGetExitData GYVMOT_PORT1 ConstantAdapterName 128", "TubGetExitData GYVMOT_PORT1 TVCameraChipName 128",
        "TubGetExitData GYVMOT_PORT1 TubeExitType 128", "TubGetExitData GYVMOT_PORT1 TopType 128",
        "TubGetExitData GYVMOT_PORT1 AdapterType 128", "TubGetExitData GYVMOT_PORT1 Magnification 128",
        "TubGetExitData GYVMOT_PORT1 ConstantAdapterName 128", "TubGetExitData GYVMOT_PORT1 TVCameraChipName 128",
        "TubGetAllConstAdapters 512", "CreateStrTokEx C1 ,", "GetStrTokEx", "GetStrTokEx", "CloseStrTokEx",
        "TubGetAllChips 512", "CreateStrTokEx 1/2 ,", "GetStrTokEx", "GetStrTokEx", "CloseStrTokEx"}},
      {"load, the automatic functions refused", "KEV2",
       [](WizardRig& r) {
         ScriptTube(r, "GYVmot WOX");
         // Set after ScriptTube, which would otherwise put its answer of 1 back. The refusal is
         // reported, and the rest of the log is the same as in the plain load.
         r.kyr.On("TubExistsAutoFuncs").Default(Refused());
       },
       load,
       {"TubGetHardwareMode", "TubGetDescription 256", "TubExistsAutoFuncs", "KyrGetLastError", "TubGetAllExits 512",
        "CreateStrTokEx VIS_EXIT,GYVMOT_PORT1 ,", "GetStrTokEx", "GetStrTokEx", "GetStrTokEx", "CloseStrTokEx",
        "TubGetExitData VIS_EXIT TubeExitType 128", "TubGetExitData VIS_EXIT TopType 128",
        "TubGetExitData VIS_EXIT AdapterType 128", "TubGetExitData VIS_EXIT Magnification 128",
        "TubGetExitData VIS_EXIT ConstantAdapterName 128", "TubGetExitData VIS_EXIT TVCameraChipName 128",
        "TubGetExitData VIS_EXIT TubeExitType 128", "TubGetExitData VIS_EXIT TopType 128",
        "TubGetExitData VIS_EXIT AdapterType 128", "TubGetExitData VIS_EXIT Magnification 128",
        "TubGetExitData VIS_EXIT ConstantAdapterName 128", "TubGetExitData VIS_EXIT TVCameraChipName 128",
        "TubGetExitData GYVMOT_PORT1 TubeExitType 128", "TubGetExitData GYVMOT_PORT1 TopType 128",
        "TubGetExitData GYVMOT_PORT1 AdapterType 128", "TubGetExitData GYVMOT_PORT1 Magnification 128",
        "TubGetExitData GYVMOT_PORT1 ConstantAdapterName 128", "TubGetExitData GYVMOT_PORT1 TVCameraChipName 128",
        "TubGetExitData GYVMOT_PORT1 TubeExitType 128", "TubGetExitData GYVMOT_PORT1 TopType 128",
        "TubGetExitData GYVMOT_PORT1 AdapterType 128", "TubGetExitData GYVMOT_PORT1 Magnification 128",
        "TubGetExitData GYVMOT_PORT1 ConstantAdapterName 128", "TubGetExitData GYVMOT_PORT1 TVCameraChipName 128",
        "TubGetAllConstAdapters 512", "CreateStrTokEx C1 ,", "GetStrTokEx", "GetStrTokEx", "CloseStrTokEx",
        "TubGetAllChips 512", "CreateStrTokEx 1/2 ,", "GetStrTokEx", "GetStrTokEx", "CloseStrTokEx"}},
      {"an empty list: the default exits", "UJO2",
       [](WizardRig& r) {
         ScriptTube(r, "UJO PRISM-CHANGER");
         // Then covers only the first call. The empty list makes the model create its default
         // exits, and the second read gets the two names from ScriptTube, as a data file would
         // list them once they are made. No tokenizer is opened for the empty list.
         r.kyr.On("TubGetAllExits").Then(Result(0).Text("buf", ""));
         // With 0 for the second port, the model deletes GYVMOT_PORT2 instead of creating it and
         // goes on to GYVMOT_PORT1.
         r.kyr.On("TubIsValidPortNo").Returns(0);
       },
       load,
       {"TubGetHardwareMode", "TubGetDescription 256", "TubExistsAutoFuncs", "TubGetAllExits 512",
        "TubCreateNewExit VIS_EXIT", "TubSetExitData VIS_EXIT TubeExitType VisualExit",
        "TubSetExitData VIS_EXIT Magnification 10.0", "TubIsValidPortNo 1 2", "TubDeleteExit GYVMOT_PORT2",
        "TubCreateNewExit GYVMOT_PORT1", "TubSetExitData GYVMOT_PORT1 TubeExitType StandardTvExit",
        "TubGetAllExits 512", "CreateStrTokEx VIS_EXIT,GYVMOT_PORT1 ,", "GetStrTokEx", "GetStrTokEx", "GetStrTokEx",
        "CloseStrTokEx", "TubGetExitData VIS_EXIT TubeExitType 128", "TubGetExitData VIS_EXIT TopType 128",
        "TubGetExitData VIS_EXIT AdapterType 128", "TubGetExitData VIS_EXIT Magnification 128",
        "TubGetExitData VIS_EXIT ConstantAdapterName 128", "TubGetExitData VIS_EXIT TVCameraChipName 128",
        "TubGetExitData VIS_EXIT TubeExitType 128", "TubGetExitData VIS_EXIT TopType 128",
        "TubGetExitData VIS_EXIT AdapterType 128", "TubGetExitData VIS_EXIT Magnification 128",
        "TubGetExitData VIS_EXIT ConstantAdapterName 128", "TubGetExitData VIS_EXIT TVCameraChipName 128",
        "TubGetExitData GYVMOT_PORT1 TubeExitType 128", "TubGetExitData GYVMOT_PORT1 TopType 128",
        "TubGetExitData GYVMOT_PORT1 AdapterType 128", "TubGetExitData GYVMOT_PORT1 Magnification 128",
        "TubGetExitData GYVMOT_PORT1 ConstantAdapterName 128", "TubGetExitData GYVMOT_PORT1 TVCameraChipName 128",
        "TubGetExitData GYVMOT_PORT1 TubeExitType 128", "TubGetExitData GYVMOT_PORT1 TopType 128",
        "TubGetExitData GYVMOT_PORT1 AdapterType 128", "TubGetExitData GYVMOT_PORT1 Magnification 128",
        "TubGetExitData GYVMOT_PORT1 ConstantAdapterName 128", "TubGetExitData GYVMOT_PORT1 TVCameraChipName 128",
        "TubGetAllConstAdapters 512", "CreateStrTokEx C1 ,", "GetStrTokEx", "GetStrTokEx", "CloseStrTokEx",
        "TubGetAllChips 512", "CreateStrTokEx 1/2 ,", "GetStrTokEx", "GetStrTokEx", "CloseStrTokEx"}},
      {"an empty list, an exit refused", "UJO2",
       [](WizardRig& r) {
         ScriptTube(r, "UJO PRISM-CHANGER");
         r.kyr.On("TubGetAllExits").Then(Result(0).Text("buf", ""));
         r.kyr.On("TubIsValidPortNo").Returns(0);
         // Both creations fail and are reported one by one. The fields of each exit are still
         // written, and the list is read again as if the exits had been made, so a refusal here
         // never cuts the load short.
         r.kyr.On("TubCreateNewExit").Default(Refused());
       },
       load,
       {"TubGetHardwareMode", "TubGetDescription 256", "TubExistsAutoFuncs", "TubGetAllExits 512",
        "TubCreateNewExit VIS_EXIT", "KyrGetLastError", "TubSetExitData VIS_EXIT TubeExitType VisualExit",
        "TubSetExitData VIS_EXIT Magnification 10.0", "TubIsValidPortNo 1 2", "TubDeleteExit GYVMOT_PORT2",
        "TubCreateNewExit GYVMOT_PORT1", "KyrGetLastError", "TubSetExitData GYVMOT_PORT1 TubeExitType StandardTvExit",
        "TubGetAllExits 512", "CreateStrTokEx VIS_EXIT,GYVMOT_PORT1 ,", "GetStrTokEx", "GetStrTokEx", "GetStrTokEx",
        "CloseStrTokEx", "TubGetExitData VIS_EXIT TubeExitType 128", "TubGetExitData VIS_EXIT TopType 128",
        "TubGetExitData VIS_EXIT AdapterType 128", "TubGetExitData VIS_EXIT Magnification 128",
        "TubGetExitData VIS_EXIT ConstantAdapterName 128", "TubGetExitData VIS_EXIT TVCameraChipName 128",
        "TubGetExitData VIS_EXIT TubeExitType 128", "TubGetExitData VIS_EXIT TopType 128",
        "TubGetExitData VIS_EXIT AdapterType 128", "TubGetExitData VIS_EXIT Magnification 128",
        "TubGetExitData VIS_EXIT ConstantAdapterName 128", "TubGetExitData VIS_EXIT TVCameraChipName 128",
        "TubGetExitData GYVMOT_PORT1 TubeExitType 128", "TubGetExitData GYVMOT_PORT1 TopType 128",
        "TubGetExitData GYVMOT_PORT1 AdapterType 128", "TubGetExitData GYVMOT_PORT1 Magnification 128",
        "TubGetExitData GYVMOT_PORT1 ConstantAdapterName 128", "TubGetExitData GYVMOT_PORT1 TVCameraChipName 128",
        "TubGetExitData GYVMOT_PORT1 TubeExitType 128", "TubGetExitData GYVMOT_PORT1 TopType 128",
        "TubGetExitData GYVMOT_PORT1 AdapterType 128", "TubGetExitData GYVMOT_PORT1 Magnification 128",
        "TubGetExitData GYVMOT_PORT1 ConstantAdapterName 128", "TubGetExitData GYVMOT_PORT1 TVCameraChipName 128",
        "TubGetAllConstAdapters 512", "CreateStrTokEx C1 ,", "GetStrTokEx", "GetStrTokEx", "CloseStrTokEx",
        "TubGetAllChips 512", "CreateStrTokEx 1/2 ,", "GetStrTokEx", "GetStrTokEx", "CloseStrTokEx"}},
  };
  // The nosepiece arguments keep their defaults; they matter only to Init, whose calls are cleared
  // from the log.
  for (const CallCase& c : cases) Check(c);
}

TEST(TubeCalls, OneExitLoadedSavedMadeAndDeleted) {
  // Loads a record under a name that is not in the scripted list, so it is the argument that picks
  // the exit, not the list.
  auto load = [](WizardRig& r) { r.stand.tube.exitRecords[0].Load("GYV_TOP_EXIT"); };
  // Every field gets its own value before the save, so a value written under the wrong field name
  // shows in the log. Init's values would not do, as no tube is scripted before it.
  auto save = [](WizardRig& r) {
    sundrell::CTubeExit& e = r.stand.tube.exitRecords[0];
    e.name = "GYV_TOP_EXIT";
    e.exitType = "StandardTvExit";
    e.topType = "NoTop";
    e.adapterType = "ConstAdapter";
    e.magnificationText = "0.63";
    e.constantAdapterName = "C1";
    e.cameraChipName = "1/2";
    e.Save();
  };
  auto makeAndDelete = [](WizardRig& r) {
    // The second argument ends up as the top type; the exit type is written as StandardTvExit.
    r.stand.tube.CreateExit("GYV_BACK_EXIT", "SwitchableEyepieceTube");
    // Before the exit is deleted, its six fields are written back to their defaults, such as NoTop
    // and a magnification of "0.". A refused deletion is reported after those writes, so the exit
    // is then left with default fields.
    r.stand.tube.DeleteExit("GYV_BACK_EXIT");
  };
  auto port = [](WizardRig& r) {
    // Set on the model because Init ran before the tube had a mode scripted. The result of the
    // question below is dropped on purpose: only its calls are compared here.
    r.stand.tube.hardwareMode = 1;
    r.stand.tube.IsSecondPortValid();
  };
  const CallCase cases[] = {
      {"load", "KEV2", [](WizardRig& r) { ScriptTube(r, "GYV"); }, load,
       {"TubGetExitData GYV_TOP_EXIT TubeExitType 128", "TubGetExitData GYV_TOP_EXIT TopType 128",
        "TubGetExitData GYV_TOP_EXIT AdapterType 128", "TubGetExitData GYV_TOP_EXIT Magnification 128",
        "TubGetExitData GYV_TOP_EXIT ConstantAdapterName 128", "TubGetExitData GYV_TOP_EXIT TVCameraChipName 128"}},
      {"load, a field refused", "KEV2",
       [](WizardRig& r) {
         ScriptTube(r, "GYV");
         r.kyr.On("TubGetExitData").Handle([](const FakeCall& call) {
           // AdapterType is the third of six fields, so the log shows fields read both before and
           // after the refusal; the load does not stop at it.
           if (call.Arg("field") == "AdapterType") return Refused();
           return Result(1).Text("buf", call.Arg("field") == "TubeExitType" ? "StandardTvExit" : "x");
         });
       },
       load,
       {"TubGetExitData GYV_TOP_EXIT TubeExitType 128", "TubGetExitData GYV_TOP_EXIT TopType 128",
        "TubGetExitData GYV_TOP_EXIT AdapterType 128", "KyrGetLastError",
        "TubGetExitData GYV_TOP_EXIT Magnification 128", "TubGetExitData GYV_TOP_EXIT ConstantAdapterName 128",
        "TubGetExitData GYV_TOP_EXIT TVCameraChipName 128"}},
      {"save", "KEV2", {}, save,
       {"TubSetExitData GYV_TOP_EXIT TubeExitType StandardTvExit", "TubSetExitData GYV_TOP_EXIT TopType NoTop",
        "TubSetExitData GYV_TOP_EXIT AdapterType ConstAdapter", "TubSetExitData GYV_TOP_EXIT Magnification 0.63",
        "TubSetExitData GYV_TOP_EXIT ConstantAdapterName C1", "TubSetExitData GYV_TOP_EXIT TVCameraChipName 1/2"}},
      {"save, a field refused", "KEV2",
       [](WizardRig& r) {
         // Unlike an objective's save, which ends at a refused Step, an exit's save goes on: the
         // four fields after TopType are still written.
         r.kyr.On("TubSetExitData").Handle(
             [](const FakeCall& call) { return call.Arg("field") == "TopType" ? Refused() : Result(1); });
       },
       save,
       {"TubSetExitData GYV_TOP_EXIT TubeExitType StandardTvExit", "TubSetExitData GYV_TOP_EXIT TopType NoTop",
        "KyrGetLastError", "TubSetExitData GYV_TOP_EXIT AdapterType ConstAdapter",
        "TubSetExitData GYV_TOP_EXIT Magnification 0.63", "TubSetExitData GYV_TOP_EXIT ConstantAdapterName C1",
        "TubSetExitData GYV_TOP_EXIT TVCameraChipName 1/2"}},
      {"made and deleted", "KEV2", {}, makeAndDelete,
       {"TubCreateNewExit GYV_BACK_EXIT", "TubSetExitData GYV_BACK_EXIT TubeExitType StandardTvExit",
        "TubSetExitData GYV_BACK_EXIT TopType SwitchableEyepieceTube",
        "TubSetExitData GYV_BACK_EXIT TubeExitType StandardTvExit", "TubSetExitData GYV_BACK_EXIT TopType NoTop",
        "TubSetExitData GYV_BACK_EXIT AdapterType NoAdapter", "TubSetExitData GYV_BACK_EXIT Magnification 0.",
        "TubSetExitData GYV_BACK_EXIT ConstantAdapterName Undefined",
        "TubSetExitData GYV_BACK_EXIT TVCameraChipName Undefined", "TubDeleteExit GYV_BACK_EXIT"}},
      {"made and deleted, the deletion refused", "KEV2",
       [](WizardRig& r) { r.kyr.On("TubDeleteExit").Default(Refused()); }, makeAndDelete,
       {"TubCreateNewExit GYV_BACK_EXIT", "TubSetExitData GYV_BACK_EXIT TubeExitType StandardTvExit",
        "TubSetExitData GYV_BACK_EXIT TopType SwitchableEyepieceTube",
        "TubSetExitData GYV_BACK_EXIT TubeExitType StandardTvExit", "TubSetExitData GYV_BACK_EXIT TopType NoTop",
        "TubSetExitData GYV_BACK_EXIT AdapterType NoAdapter", "TubSetExitData GYV_BACK_EXIT Magnification 0.",
        "TubSetExitData GYV_BACK_EXIT ConstantAdapterName Undefined",
        "TubSetExitData GYV_BACK_EXIT TVCameraChipName Undefined", "TubDeleteExit GYV_BACK_EXIT", "KyrGetLastError"}},
      {"second port", "UJO2", [](WizardRig& r) { r.kyr.On("TubIsValidPortNo").Returns(1); }, port,
       {"TubIsValidPortNo 1 2"}},
      {"second port refused", "UJO2", [](WizardRig& r) { r.kyr.On("TubIsValidPortNo").Default(Refused()); }, port,
       {"TubIsValidPortNo 1 2", "KyrGetLastError"}},
  };
  for (const CallCase& c : cases) Check(c);
}

TEST(TubeCalls, TheTubeOpticLoadedAndSaved) {
  // Two positions, each asked for its magnification and its type. The current position is read
  // after both, once the number of positions is known.
  auto script = [](WizardRig& r) {
    r.kyr.On("TopGetNoOfPositions").Returns(2);
    r.kyr.On("TopGetMag").Returns(1.25);
    r.kyr.On("TopGetCurrentPos").Returns(2);
  };
  auto load = [](WizardRig& r) { r.stand.top.Load(); };
  auto save = [](WizardRig& r) {
    // Changed by hand, so that the 1 in the log comes from the model's field. Save writes the
    // current position and nothing else; magnifications and types are only read.
    r.stand.top.currentPosition = 1;
    r.stand.top.Save();
  };
  const CallCase cases[] = {
      {"load", "KEV2", script, load,
       {"TopGetHardwareMode", "TopGetNoOfPositions", "TopGetMag 1", "TopGetPositionType 1", "TopGetMag 2",
        "TopGetPositionType 2", "TopGetCurrentPos"}},
      {"load, a magnification refused", "KEV2",
       [&](WizardRig& r) {
         script(r);
         // Then refuses just the first call, so position 1 fails and position 2 still gets 1.25.
         // The type of position 1 is read despite its missing magnification.
         r.kyr.On("TopGetMag").Then(Refused());
       },
       load,
       {"TopGetHardwareMode", "TopGetNoOfPositions", "TopGetMag 1", "KyrGetLastError", "TopGetPositionType 1",
        "TopGetMag 2", "TopGetPositionType 2", "TopGetCurrentPos"}},
      {"save", "KEV2", {}, save, {"TopSetCurrentPos 1"}},
      {"save refused", "KEV2", [](WizardRig& r) { r.kyr.On("TopSetCurrentPos").Default(Refused()); }, save,
       {"TopSetCurrentPos 1", "KyrGetLastError"}},
  };
  for (const CallCase& c : cases) Check(c);
}

}  // namespace
