// The calls of the logical microscope each handler of the nosepiece control
// page makes, in order, with the error reports (KyrGetLastError) and the
// acknowledge mode calls among them: when everything succeeds and with
// failing calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "app_common/kyr_api/testing/call_scripts.h"
#include "control/sheets/nosepiece/nosepiece_sheet.h"
#include "control/sheets/testing/motion_test_rig.h"

namespace {

using namespace pelvoran;
using namespace pelvoran::testing;
using Lines = std::vector<std::string>;
using Scripts = qz::testing::CallScripts<MotionRig, CTURno1>;
using Script = Scripts::Script;
using Act = std::function<void(CTURno1&)>;

// The next call of each function fails.
Script Failing(std::initializer_list<const char*> functions) { return Scripts::Failing(functions, Failure(3, 2, 810)); }

// Joins two scripts. Their order matters where both set the same answer, since the later setting
// replaces the earlier one.
constexpr auto Both = &Scripts::Both;

// Switched to immersion, which lowers the focus (the nosepiece at hole 3,
// an immersion objective, while switching).
void Lowered(MotionRig& rig, CTURno1& page) {
  // The immersion mode answer stays at 0 afterwards, while the position goes back to 1. The page
  // now remembers a lowered focus, which is the state that the cases using this script start from.
  rig.kyr.On("TurGetImmDryMode").Returns(0);
  rig.kyr.On("TurGetPos").Returns(3);
  page.view().UserSelect(turids::kImmDryTabs, 0);
  rig.kyr.On("TurGetPos").Returns(1);
}

// Holes: 1 10x dry, 2 40x dry, 3 63x immersion, 4 empty dry, 5 20x combi;
// the nosepiece at hole 1, the IC turret at position 2, the focus at 50000
// above a lower threshold of 1000. The sheet is made on the stand, script
// runs, and the calls of act are compared with calls.
void Check(const char* what, int stand, int immDry, const Script& script, const Act& act, const Lines& calls) {
  SCOPED_TRACE(what);
  MotionRig rig;
  CTURsheet sheet;
  // The records are filled directly instead of being loaded from the stand. The codes are as for
  // the learn pages, with DIM 2 for the combi objective in hole 5.
  auto& o = rig.setupData.objectives;
  o.resize(5);
  const int mags[] = {7, 12, 14, 0, 9};
  const int dims[] = {1, 1, 0, 1, 2};
  for (int i = 0; i < 5; ++i) {
    o[i].mag = mags[i];
    o[i].dim = dims[i];
  }
  rig.setupData.holeCount = 5;
  rig.setupData.FillChoiceLists();
  rig.setupData.icPrismCodes = {1, 2, 4, 0};
  rig.session.icTurret = FakeKyrApi::Handle<IctHandle>(9);
  rig.session.standType = stand;
  rig.setupData.immDryMode = immDry;
  rig.kyr.On("TurGetUpperLimit").Returns(5);
  rig.kyr.On("TurGetImmDryMode").Returns(immDry);
  rig.kyr.On("TurGetPos").Returns(1);
  rig.kyr.On("IctGetPos").Returns(2);
  rig.kyr.On("TurGetOperMode").Returns(2);
  rig.kyr.On("ZdrGetPos").Returns(50000);
  rig.kyr.On("ZdrGetLowThreshold").Returns(1000);
  // Serves the stand's data from the same records the page uses. Positions count from 1 and
  // records from 0, hence the - 1. Any key other than Mag is answered with DIM.
  rig.kyr.On("TurGetLensPosData").Handle([&o](const FakeCall& call) {
    const ObjectiveRecord& r = o[static_cast<std::size_t>(call.IntArg("position") - 1)];
    return Result(1).Out("value", call.Arg("key") == "Mag" ? r.mag : r.dim);
  });
  sheet.SetLinks(rig.Links());
  sheet.InitSheet();
  sheet.Create();
  // Runs after the sheet is created, so that queued failures are not used up by the calls that
  // build it; a null script changes nothing.
  if (script) script(rig, sheet.controlPage());
  // Taken after the script, whose own reports must not count towards act.
  const int reports = rig.Reports();
  rig.Clear();
  act(sheet.controlPage());
  EXPECT_EQ(rig.Calls(), calls);
  // Ties the calls to what the user sees: for each expected KyrGetLastError, exactly one report
  // must have been made.
  EXPECT_EQ(rig.Reports() - reports, std::count(calls.begin(), calls.end(), "KyrGetLastError"));
}

TEST(NosepieceControlCalls, InitDialog) {
  const Act act = [](CTURno1& p) { p.OnInitDialog(); };
  // The hole count is read once more for the objective tabs.
  for (int stand : {102, 91})
    Check("operation mode read", stand, 1, nullptr, act,
          {"TurGetHardwareMode 0x10300", "TurGetUpperLimit", "TurGetUpperLimit", "TurGetOperMode"});
  // The failure of the hole count serves the first read only, and the second one succeeds. The
  // operation mode failure is not reported.
  Check("reads fail", 102, 1, Failing({"TurGetHardwareMode", "TurGetUpperLimit", "TurGetOperMode"}), act,
        {"TurGetHardwareMode 0x10300", "KyrGetLastError", "TurGetUpperLimit", "KyrGetLastError", "TurGetUpperLimit",
         "TurGetOperMode"});
  // The count of 5 goes to the page and the failure to the tabs. It is reported, and the
  // initialisation still goes on to the operation mode.
  Check("the tabs' hole count read fails", 102, 1,
        [](MotionRig& r, CTURno1&) { r.kyr.On("TurGetUpperLimit").Then(Result(5)).Then(Failure(3, 2, 816)); }, act,
        {"TurGetHardwareMode 0x10300", "TurGetUpperLimit", "TurGetUpperLimit", "KyrGetLastError", "TurGetOperMode"});
}

TEST(NosepieceControlCalls, SetActive) {
  const Act act = [](CTURno1& p) { p.OnSetActive(); };
  // This stand gets by with the hole count and the position: no mode is set and no prism is read.
  Check("stand 3", 3, 1, nullptr, act, {"TurGetUpperLimit", "TurGetPos"});
  // The objective data is read hole by hole, Mag before DIM, and the reading ends at hole 3, the
  // first with an immersion objective. Holes 4 and 5 are not asked.
  Check("stand 302 with the IC line", 302, 1, nullptr, act,
        {"TurSetOperMode 2", "TurGetImmDryMode", "TurGetUpperLimit", "TurGetPos", "IctGetPos", "TurGetImmDryMode",
         "TurGetLensPosData 2 1 Mag", "TurGetLensPosData 2 1 DIM", "TurGetLensPosData 2 2 Mag",
         "TurGetLensPosData 2 2 DIM", "TurGetLensPosData 2 3 Mag", "TurGetLensPosData 2 3 DIM"});
  // Three reports for four failures: the operation mode that could not be set goes unreported. The
  // immersion mode fails on its first read and succeeds on its second, so the objective data is
  // still searched.
  Check("calls fail", 302, 1, Failing({"TurSetOperMode", "TurGetImmDryMode", "TurGetPos", "IctGetPos"}), act,
        {"TurSetOperMode 2", "TurGetImmDryMode", "KyrGetLastError", "TurGetUpperLimit", "TurGetPos",
         "KyrGetLastError", "IctGetPos", "KyrGetLastError", "TurGetImmDryMode", "TurGetLensPosData 2 1 Mag",
         "TurGetLensPosData 2 1 DIM", "TurGetLensPosData 2 2 Mag", "TurGetLensPosData 2 2 DIM",
         "TurGetLensPosData 2 3 Mag", "TurGetLensPosData 2 3 DIM"});
}

TEST(NosepieceControlCalls, KillActive) {
  const Act act = [](CTURno1& p) { p.OnKillActive(); };
  Check("read", 91, 1, nullptr, act, {"TurGetOperMode"});
  // Leaving the page works without the mode: no report and no further call.
  Check("read fails", 91, 1, Failing({"TurGetOperMode"}), act, {"TurGetOperMode"});
}

TEST(NosepieceControlCalls, ChangeObjective) {
  const Act act = [](CTURno1& p) { p.ChangeObjective(3); };
  // The acknowledge mode is read and set before the turn and restored after it. The closing reads
  // show where the nosepiece really stands and which prism is in.
  Check("motorised stand 302", 302, 1, nullptr, act,
        {"TurGetPos", "KyrGetStandAckMode", "KyrSetStandAckMode 1", "TurSetPos 3", "KyrSetStandAckMode 1",
         "TurGetPos", "IctGetPos"});
  // In immersion mode the focus is lowered by 40000 before the turn (50000 - 40000 = 10000, still
  // above the threshold of 1000) and raised by 40000 after it. The fake does not move, so the
  // second read gives 50000 again and the raise shows as 90000.
  Check("plain stand 6 in immersion mode", 6, 0, nullptr, act,
        {"TurGetPos", "KyrGetStandAckMode", "KyrSetStandAckMode 1", "ZdrGetLowThreshold", "ZdrGetPos 2",
         "ZdrSetPos 10000 2", "TurSetPos 3", "ZdrGetPos 2", "ZdrSetPos 90000 2", "KyrSetStandAckMode 1", "TurGetPos",
         "IctGetPos"});
  // The focus went down when the mode was switched, so no lowering comes before the turn, just the
  // raise by 40000 after it.
  Check("stand 1 with the focus lowered", 1, 1, Lowered, act,
        {"TurGetPos", "KyrGetStandAckMode", "KyrSetStandAckMode 1", "TurSetPos 3", "ZdrGetPos 2",
         "ZdrSetPos 90000 2", "KyrSetStandAckMode 1"});
  // The mode unread: nothing restored.
  Check("calls fail", 302, 1, Failing({"TurGetPos", "KyrGetStandAckMode", "KyrSetStandAckMode", "TurSetPos"}), act,
        {"TurGetPos", "KyrGetLastError", "KyrGetStandAckMode", "KyrGetLastError", "KyrSetStandAckMode 1",
         "KyrGetLastError", "TurSetPos 3", "KyrGetLastError", "TurGetPos", "IctGetPos"});
  // The first setting succeeds and the second, which restores the mode, fails. It is reported, and
  // the page is still brought up to date afterwards.
  Check("the restore fails", 302, 1,
        [](MotionRig& r, CTURno1&) { r.kyr.On("KyrSetStandAckMode").Then(Result(0)).Then(Failure(3, 2, 811)); },
        act,
        {"TurGetPos", "KyrGetStandAckMode", "KyrSetStandAckMode 1", "TurSetPos 3", "KyrSetStandAckMode 1",
         "KyrGetLastError", "TurGetPos", "IctGetPos"});
  // Here the failed turn is neither reported nor followed by the closing reads, unlike on stand
  // 302. The acknowledge mode is restored all the same.
  Check("a failed turn on stand 91", 91, 1, Failing({"TurSetPos"}), act,
        {"TurGetPos", "KyrGetStandAckMode", "KyrSetStandAckMode 1", "TurSetPos 3", "KyrSetStandAckMode 1"});
}

TEST(NosepieceControlCalls, RestoreLoweredFocus) {
  const Act act = [](CTURno1& p) { p.RestoreLoweredFocus(); };
  // The focus goes to the zero position, the same call that the learn pages use. If the move
  // fails, nothing is reported.
  Check("lowered", 102, 1, Lowered, act, {"ZdrSetPos 0 1"});
  Check("the move fails", 102, 1, Both(Lowered, Failing({"ZdrSetPos"})), act, {"ZdrSetPos 0 1"});
}

TEST(NosepieceControlCalls, LastObjective) {
  const Act act = [](CTURno1& p) { p.OnLastObjective(); };
  // A change of objective has to come first, so that there is an earlier one to return to: from
  // hole 2 back to hole 1.
  const Script changed = [](MotionRig&, CTURno1& p) { p.ChangeObjective(2); };
  Check("back to hole 1", 102, 1, changed, act,
        {"TurGetPos", "TurGetLensPosData 2 1 DIM", "TurGetLensPosData 2 1 DIM", "TurGetPos", "KyrGetStandAckMode",
         "KyrSetStandAckMode 1", "TurSetPos 1", "KyrSetStandAckMode 1"});
  // The DIM of the target is read twice before the turn. The first read answers dry and the second
  // fails, and the nosepiece is not turned without it.
  Check("the second read fails", 102, 1,
        Both(changed,
             [](MotionRig& r, CTURno1&) {
               r.kyr.On("TurGetLensPosData").Then(Result(1).Out("value", 1)).Then(Failure(3, 2, 812));
             }),
        act, {"TurGetPos", "TurGetLensPosData 2 1 DIM", "TurGetLensPosData 2 1 DIM"});
}

TEST(NosepieceControlCalls, ObjectiveTabsReleased) {
  const Act act = [](CTURno1& p) { p.OnObjectiveTabsReleased(); };
  // Has to run after Lowered, which ends by putting the position back to 1.
  const Script atHole3 = [](MotionRig& r, CTURno1&) { r.kyr.On("TurGetPos").Returns(3); };
  // At the immersion objective the lowered focus is raised again, by 40000 from the 50000 read.
  Check("stand 1 lowered", 1, 1, Both(Lowered, atHole3), act, {"TurGetPos", "ZdrGetPos 2", "ZdrSetPos 90000 2"});
  // Without the position the page cannot tell which objective is in, so the focus stays down. No
  // report is made.
  Check("the read fails", 1, 1, Both(Both(Lowered, atHole3), Failing({"TurGetPos"})), act, {"TurGetPos"});
}

TEST(NosepieceControlCalls, ImmersionModeSelected) {
  const Act act = [](CTURno1& p) { p.view().UserSelect(turids::kImmDryTabs, 0); };
  // The focus is lowered by 40000, from 50000 to 10000; the threshold is read first because it
  // limits how far down the drive may go.
  Check("stand 1", 1, 1, nullptr, act,
        {"TurSetImmDryMode 0", "TurGetUpperLimit", "TurGetPos", "ZdrGetLowThreshold", "ZdrGetPos 2",
         "ZdrSetPos 10000 2"});
  // This stand goes right down to the lower threshold of 1000, in control units, and goes back to
  // microns before the position is read again.
  Check("motorised stand 102", 102, 1, nullptr, act,
        {"TurSetImmDryMode 0", "TurGetUpperLimit", "TurGetPos", "ZdrGetPos 2", "ZdrGetLowThreshold",
         "ZdrSelectUnits Control", "ZdrSetPos 1000 2", "ZdrSelectUnits Microns", "ZdrGetPos 2"});
  // Switching to immersion and back to dry leaves the focus lowered. The page remembers this and
  // does not lower it a second time, so one position read remains.
  Check("motorised stand 102, lowered before", 102, 1,
        [](MotionRig&, CTURno1& p) {
          p.view().UserSelect(turids::kImmDryTabs, 0);
          p.view().UserSelect(turids::kImmDryTabs, 1);
        },
        act, {"TurSetImmDryMode 0", "TurGetUpperLimit", "TurGetPos", "ZdrGetPos 2"});
  // The position read after lowering is the one reported.
  Check("calls fail", 102, 1,
        Both(Failing({"TurSetImmDryMode", "TurGetPos"}),
             [](MotionRig& r, CTURno1&) { r.kyr.On("ZdrGetPos").Then(Result(50000)).Then(Failure(3, 2, 813)); }),
        act,
        {"TurSetImmDryMode 0", "KyrGetLastError", "TurGetUpperLimit", "TurGetPos", "KyrGetLastError", "ZdrGetPos 2",
         "ZdrGetLowThreshold", "ZdrSelectUnits Control", "ZdrSetPos 1000 2", "ZdrSelectUnits Microns", "ZdrGetPos 2",
         "KyrGetLastError"});
  // The failure still carries the value 50000. It is not reported, since the read after the
  // lowering succeeds and that is the one that counts.
  Check("the first position read fails", 102, 1,
        [](MotionRig& r, CTURno1&) { r.kyr.On("ZdrGetPos").Then(Failure(3, 2, 814).Returns(50000)); }, act,
        {"TurSetImmDryMode 0", "TurGetUpperLimit", "TurGetPos", "ZdrGetPos 2", "ZdrGetLowThreshold",
         "ZdrSelectUnits Control", "ZdrSetPos 1000 2", "ZdrSelectUnits Microns", "ZdrGetPos 2"});
  // With the focus lowered before, there is no second read, so the failure of the single one is
  // reported.
  Check("the only position read fails", 102, 1,
        Both(
            [](MotionRig&, CTURno1& p) {
              p.view().UserSelect(turids::kImmDryTabs, 0);
              p.view().UserSelect(turids::kImmDryTabs, 1);
            },
            [](MotionRig& r, CTURno1&) { r.kyr.On("ZdrGetPos").Then(Failure(3, 2, 815).Returns(50000)); }),
        act, {"TurSetImmDryMode 0", "TurGetUpperLimit", "TurGetPos", "ZdrGetPos 2", "KyrGetLastError"});
}

TEST(NosepieceControlCalls, ChangeOnly) {
  const Act act = [](CTURno1& p) { p.OnChangeOnly(); };
  // The handler toggles by what the stand says, not by what the page remembers: mode 2 is read, so
  // 1 is set.
  Check("to change-only", 91, 1, nullptr, act, {"TurGetOperMode", "TurSetOperMode 1"});
  // Mode 1 is read, so the handler goes back to 2. The failure of that setting is reported.
  Check("the switch back fails", 91, 1,
        Both([](MotionRig& r, CTURno1&) { r.kyr.On("TurGetOperMode").Then(Result(1)); },
             Failing({"TurSetOperMode"})),
        act, {"TurGetOperMode", "TurSetOperMode 2", "KyrGetLastError"});
}

TEST(NosepieceControlCalls, IcPrismForObjective) {
  const Act act = [](CTURno1& p) { p.ShowIcPrismForObjective(); };
  Check("read", 6, 1, nullptr, act, {"TurGetPos", "IctGetPos"});
  // Both reads are made even though the first fails, and neither failure is reported.
  // OnNosepieceChanged makes the same two reads but does report.
  Check("reads fail", 6, 1, Failing({"TurGetPos", "IctGetPos"}), act, {"TurGetPos", "IctGetPos"});
}

TEST(NosepieceControlCalls, NosepieceChanged) {
  const Act act = [](CTURno1& p) { p.OnNosepieceChanged(); };
  Check("stand 6 with the IC line", 6, 1, nullptr, act, {"TurGetPos", "IctGetPos"});
  // Without the IC line there is no prism to show, so the nosepiece position is enough.
  Check("stand 102", 102, 1, nullptr, act, {"TurGetPos"});
  // One report, for the read that failed; a nosepiece not read leaves the
  // page as it is.
  Check("the IC read fails", 6, 1, Failing({"IctGetPos"}), act, {"TurGetPos", "IctGetPos", "KyrGetLastError"});
  // The prism is not asked for once the position is missing.
  Check("the nosepiece read fails", 6, 1, Failing({"TurGetPos"}), act, {"TurGetPos", "KyrGetLastError"});
  Check("the nosepiece read fails without the IC line", 102, 1, Failing({"TurGetPos"}), act,
        {"TurGetPos", "KyrGetLastError"});
}

TEST(NosepieceControlCalls, ImmersionModeChanged) {
  const Act act = [](CTURno1& p) { p.OnImmDryModeChanged(0); };
  // The mode is read back from the stand, and then the hole count and position are read for the
  // objective tabs.
  Check("reads", 102, 1, nullptr, act, {"TurGetImmDryMode", "TurGetUpperLimit", "TurGetPos"});
  // A mode that cannot be read does not stop the update and is not reported; the failed position
  // read is.
  Check("reads fail", 102, 1, Failing({"TurGetImmDryMode", "TurGetPos"}), act,
        {"TurGetImmDryMode", "TurGetUpperLimit", "TurGetPos", "KyrGetLastError"});
}

}  // namespace
