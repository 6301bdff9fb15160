// The polling loop: what one tick of the main timer asks the microscope and
// which refresh entries of which sheets it calls, per step, against fake
// sheets with a hand-stepped timer.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "app_common/ui/user_action.h"
#include "control/shell/tests/shell_test_support.h"

namespace {

using namespace pelvoran;
using namespace pelvoran::testing;

// Fixture for single ticks of the main timer. A test starts the dialog on a scripted stand, shows
// sheets by clicking their buttons, scripts what the fake microscope answers, and fires one tick
// by hand. The log then tells which sheets were refreshed and in which order, the call list what
// was asked of the microscope, and the recorded messages which error boxes came up.
class PollingTest : public ::testing::Test {
 protected:
  void StartWith(const StandScript& stand, std::initializer_list<qzui::ControlId> shown) {
    ASSERT_EQ(rig.Start(stand), 1);
    for (qzui::ControlId id : shown) rig.dlg->view().UserClick(id);
    // Start-up and the clicks log entries, ask the microscope and may show boxes of their own.
    // Clearing all three leaves only what the ticks cause.
    Reset();
  }
  void Reset() {
    rig.TakeLog();
    rig.kyr.ClearCalls();
    rig.recorded.messages.shown.clear();
  }
  // One tick; the sheets' calls (window changes included) in order.
  Log TickLog() {
    // Tick returns whether the timer fired, so this also fails if the polling timer is no longer
    // set.
    EXPECT_TRUE(rig.Tick());
    return rig.TakeLog();
  }

  ShellRig rig;
};

TEST_F(PollingTest, WhileTheSuspendFlagIsSetATickDoesNothingAtAll) {
  // Several sheets are shown so that an unsuspended tick would have work to do; otherwise the
  // empty log would prove nothing.
  StartWith(StandScript{}, {mainids::kLampButton, mainids::kFocusButton, mainids::kInformation});
  g_bSuspendPolling = 1;
  EXPECT_TRUE(TickLog().empty());
  EXPECT_TRUE(rig.CallNames().empty());
  // The flag is a global that outlives this test's rig. Left at 1, it would keep the ticks of
  // later tests in the same process from doing anything.
  g_bSuspendPolling = 0;
  const Log log = TickLog();
  EXPECT_FALSE(rig.CallNames().empty());
  EXPECT_EQ(log.back(), "info.UpdateValues");
}

TEST_F(PollingTest, WithPollingDisabledOnlyTheInformationDialogIsRefreshed) {
  StartWith(StandScript{}, {mainids::kLampButton, mainids::kFocusButton});
  rig.dlg->SuspendPolling();
  // This is the difference from the suspend flag: with polling disabled the tick still refreshes
  // the Information dialog, but it asks the microscope nothing.
  EXPECT_EQ(TickLog(), Log{"info.UpdateValues"});
  EXPECT_TRUE(rig.CallNames().empty());
  rig.dlg->ResumePolling();
  TickLog();
  EXPECT_EQ(rig.kyr.CallCount("LmpGetChg"), 1);
}

TEST_F(PollingTest, AnIdleMainWindowAsksOnlyTheIcTurretAndTheNosepiece) {
  // The position is already 2 when the dialog starts, so the tick finds the nosepiece where it was
  // and calls no sheet for it.
  rig.kyr.On("TurGetPos").Returns(2);
  StartWith(StandScript{}, {});
  EXPECT_EQ(TickLog(), Log{"info.UpdateValues"});
  EXPECT_EQ(rig.CallNames(), (std::vector<std::string>{"IctGetChg", "TurGetChg", "TurGetPos"}));
}

// Each case shows some sheets, scripts the change flags and expects the
// calls of one tick.
struct DispatchCase {
  const char* what;
  const char* stand;
  std::vector<qzui::ControlId> shown;
  std::function<void(ShellRig&)> script;
  Log expected;  // sheet calls of the tick, without the trailing info refresh
};

TEST_F(PollingTest, DispatchTable) {
  using namespace mainids;
  // Makes a script in which one function succeeds with a single output set. The inner lambda
  // copies its values, because the parameters of the outer one are gone by the time the script
  // runs.
  const auto flag = [](const char* function, const char* param, int value) {
    return [=](ShellRig& r) { r.kyr.On(function).Default(Result(1).Out(param, value)); };
  };
  // Autofocus after stage moves, an objective at hole 2, the nosepiece there.
  const auto objectiveAtHole2 = [](ShellRig& r) {
    r.dlg->userSettings().autofocusAfterStageMove = 1;
    // Six holes, all empty at first. Hole 2 is index 1, and giving it a magnification is what
    // makes it count as holding an objective.
    r.dlg->setupData().objectives.assign(6, ObjectiveRecord{});
    r.dlg->setupData().objectives[1].mag = 6;
    r.kyr.On("TurGetPos").Returns(2);
    // The last known position equals the one read, so the tick sees no nosepiece change that would
    // add calls to the log.
    r.dlg->lastNosepiecePosition = 2;
  };
  // A change flag of 1 means a change at the stand, 2 one made by a program. The lamp treats both
  // alike, whereas the cube passes code 4 for the first and code 1 for the second.
  const DispatchCase cases[] = {
      {"lamp changed at the stand", "KEV2", {kLampButton}, flag("LmpGetChg", "flag", 1), {"l1.OnLampChanged"}},
      {"lamp set by a program", "KEV2", {kLampButton}, flag("LmpGetChg", "flag", 2), {"l1.OnLampChanged"}},
      {"lamp unchanged", "KEV2", {kLampButton}, flag("LmpGetChg", "flag", 0), {}},
      {"lamp hidden is not polled", "KEV2", {}, flag("LmpGetChg", "flag", 1), {}},
      {"cube turned at the stand", "KEV2", {kFluorescenceButton}, flag("FloGetChg", "cubeChg", 1),
       {"flo.OnFluoChanged 4"}},
      {"cube set by a program", "KEV2", {kFluorescenceButton}, flag("FloGetChg", "cubeChg", 2),
       {"flo.OnFluoChanged 1"}},
      {"shutter changed", "KEV2", {kFluorescenceButton}, flag("FloGetChg", "shutterChg", 1),
       {"flo.OnFluoChanged 2"}},
      {"8 positions: cube", "KEV2", {kFluorescenceButton},
       [](ShellRig& r) {
         // With eight positions the sheet is refreshed through another entry, and a cube or a
         // shutter change gives the same code 3, where otherwise they give 4 or 1 and 2.
         r.dlg->session().fluorescencePositions = 8;
         r.kyr.On("FloGetChg").Default(Result(1).Out("cubeChg", 1));
       },
       {"flo.OnFluo8Changed 3"}},
      {"8 positions: shutter", "KEV2", {kFluorescenceButton},
       [](ShellRig& r) {
         r.dlg->session().fluorescencePositions = 8;
         r.kyr.On("FloGetChg").Default(Result(1).Out("shutterChg", 2));
       },
       {"flo.OnFluo8Changed 3"}},
      {"stage sheet shown", "KEV2", {kStageButton}, [](ShellRig&) {}, {"stg.UpdateMapPosition"}},
      {"stage hidden, autofocus after stage moves, objective in place", "KEV2", {}, objectiveAtHole2,
       {"stg.UpdateMapPosition"}},
      {"stage hidden, the objective's position not read", "KEV2", {},
       [&](ShellRig& r) {
         objectiveAtHole2(r);
         // The failing read still returns 2, the very position that would let the stage step run,
         // so only its error can hold the step back.
         r.kyr.On("TurGetPos").Then(Result(2).Fails(3, 1, 503, "Device timed out."));
       },
       {}},
      {"stage hidden, empty hole", "KEV2", {},
       [](ShellRig& r) {
         r.dlg->userSettings().autofocusAfterStageMove = 1;
         // Everything is as in the case with the objective in place, except that hole 2 has no
         // magnification. That alone must stop the stage update.
         r.dlg->setupData().objectives.assign(6, ObjectiveRecord{});
         r.kyr.On("TurGetPos").Returns(2);
         r.dlg->lastNosepiecePosition = 2;
       },
       {}},
      {"focus hardware error 808", "KEV2", {kFocusButton},
       [](ShellRig& r) { r.kyr.On("ZdrGetHrdwError").Returns(808); }, {"zdr.UpdateThresholdControls"}},
      {"focus hardware error 807 is no threshold error", "KEV2", {kFocusButton},
       [](ShellRig& r) { r.kyr.On("ZdrGetHrdwError").Returns(807); }, {}},
      // A read that failed is no value, whatever it returned.
      {"focus hardware error not read", "KEV2", {kFocusButton},
       [](ShellRig& r) { r.kyr.On("ZdrGetHrdwError").Default(Result(808).Fails(2, 1, 503, "Device timed out.")); },
       {}},
      {"focus moved on a motorised stand", "KEV2", {kFocusButton}, flag("ZdrGetChg", "position", 1),
       {"zdr.UpdatePosition 0", "zdr.LoadStepWidth", "zdr.ApplyStepWidth"}},
      {"focus moved, its step width not read: none written back", "KEV2", {kFocusButton},
       [](ShellRig& r) {
         r.kyr.On("ZdrGetChg").Default(Result(1).Out("position", 1));
         // A step width that could not be read must not be applied, or a meaningless value would
         // go to the focus drive. LoadStepWidth therefore still runs, but ApplyStepWidth does not
         // follow.
         r.factory.focus->stepWidthRead = false;
       },
       {"zdr.UpdatePosition 0", "zdr.LoadStepWidth"}},
      {"focus moved on a manual stand", "KEV", {kFocusButton}, flag("ZdrGetChg", "position", 2),
       {"zdr.UpdatePosition 0"}},
      {"focus step width", "KEV2", {kFocusButton}, flag("ZdrGetChg", "stepWidth", 1), {"zdr.LoadStepWidth"}},
      {"focus upper threshold", "KEV2", {kFocusButton}, flag("ZdrGetChg", "upperThreshold", 1),
       {"zdr.UpdateThresholdControls"}},
      {"focus lower threshold", "KEV2", {kFocusButton}, flag("ZdrGetChg", "lowerThreshold", 2),
       {"zdr.UpdateThresholdControls"}},
      {"focus poll error: nothing", "KEV2", {kFocusButton},
       [](ShellRig& r) { r.kyr.On("ZdrGetChg").Default(Result(0).Out("position", 1).Fails(2, 2, 803)); }, {}},
      {"IC turret turned", "KEV2", {}, flag("IctGetChg", "flag", 1),
       {"tur.ShowIcPrismForObjective", "tur.OnIcTurretChanged"}},
      {"IC turret poll error: nothing", "KEV2", {},
       [](ShellRig& r) { r.kyr.On("IctGetChg").Default(Result(0).Out("flag", 1).Fails(12, 2, 803)); }, {}},
      {"transmitted light: code 3 on every tick", "KEV2", {kTransmittedLightButton}, [](ShellRig&) {},
       {"trd.OnTrdChanged 3"}},
      {"transmitted light: each flag its code", "KEV2", {kTransmittedLightButton},
       [](ShellRig& r) {
         // Code 3 comes on every tick, and then each of the three flags adds its own, in the order
         // 1, 2, 3. So 3 stands twice in the expected log, and the field's flag of 2 counts as a
         // change like the 1s.
         r.kyr.On("TrdGetChg").Default(Result(1).Out("apertureChg", 1).Out("fieldChg", 2).Out("topLensChg", 1));
       },
       {"trd.OnTrdChanged 3", "trd.OnTrdChanged 1", "trd.OnTrdChanged 2", "trd.OnTrdChanged 3"}},
      {"condenser: the active page only", "UJO2", {kTransmittedLightButton},
       [](ShellRig& r) { r.factory.condenser->activePage = 2; },
       {"table.WriteDebugReport", "con.UpdateComponent 2", "pco.StopRefreshTimer"}},
      {"procedure sheet shown: page 1, its active tab", "UJO2", {kPcoButton},
       [](ShellRig& r) { r.factory.procedure->activeTab = 3; },
       {"pco.StartRefreshTimer", "engine.ReadComponentNames", "pco.UpdateComponent 1", "pco.UpdateTab 3"}},
      {"procedure sheet shown: page 2", "UJO2", {kPcoButton},
       [](ShellRig& r) { r.factory.procedure->activePage = 2; },
       {"pco.StartRefreshTimer", "pco.UpdateComponent 2"}},
      {"procedure sheet hidden", "UJO2", {}, [](ShellRig&) {}, {"pco.StopRefreshTimer"}},
      {"tube optic dialog shown", "KEV2", {kTubeOpticButton}, [](ShellRig&) {}, {"top.RefreshFromHardware"}},
      {"tube in demo mode is not refreshed", "KEV2", {kTubeButton}, [](ShellRig&) {}, {}},
      {"tube with a server, Information dialog shown", "KEV2", {kTubeButton, kInformation},
       [](ShellRig& r) { r.kyr.On("TubGetHardwareMode").Returns(1); },
       {"tube.RefreshFromHardware", "info.UpdateValues"}},
      {"tube pages not ready", "KEV2", {kTubeButton, kInformation},
       [](ShellRig& r) {
         // Mode 1 lets the tube be refreshed, unlike demo mode. When the pages then report that
         // they are not ready, the extra update of the shown Information dialog is left out and
         // only the one that ends the tick remains.
         r.kyr.On("TubGetHardwareMode").Returns(1);
         r.factory.tube->refreshed = false;
       },
       {"tube.RefreshFromHardware"}},
  };
  // Each case gets a rig of its own, so scripted answers and changed settings cannot leak into the
  // next.
  for (const DispatchCase& c : cases) {
    ShellRig r;
    StandScript stand;
    stand.name = c.stand;
    ASSERT_EQ(r.Start(stand), 1) << c.what;
    for (qzui::ControlId id : c.shown) r.dlg->view().UserClick(id);
    // The script runs after start-up and the clicks, so that the changed answers are met by the
    // tick and not by the opening of a sheet.
    c.script(r);
    r.TakeLog();
    r.recorded.messages.shown.clear();
    ASSERT_TRUE(r.Tick()) << c.what;
    Log log = r.TakeLog();
    // back() and pop_back() on an empty log would be undefined, so the case stops here if not even
    // the last refresh was logged.
    ASSERT_FALSE(log.empty()) << c.what;
    EXPECT_EQ(log.back(), "info.UpdateValues") << c.what << ": the Information dialog is refreshed last";
    log.pop_back();
    EXPECT_EQ(log, c.expected) << c.what;
    // None of these cases may open a box, including those in which a read fails.
    EXPECT_TRUE(r.recorded.messages.shown.empty()) << c.what;
  }
}

// A box opened from a tick holds that tick's call: the ticks under it go on
// and refresh the Information dialog only, whichever step opened it.
TEST_F(PollingTest, TicksUnderABoxOpenedByATickRefreshOnlyTheInformationDialog) {
  using namespace mainids;
  struct BoxCase {
    const char* what;
    std::vector<qzui::ControlId> shown;
    std::function<void(ShellRig&)> script;
  };
  const BoxCase cases[] = {
      {"the lamp's poll fails", {kLampButton},
       [](ShellRig& r) { r.kyr.On("LmpGetChg").Default(Result(0).Out("flag", 1).Fails(1, 2, 803)); }},
      {"the tube's poll fails", {kTubeButton},
       [](ShellRig& r) { r.kyr.On("TubGetHardwareMode").Default(Result(0).Fails(6, 2, 803)); }},
      {"the nosepiece is taken away", {},
       [](ShellRig& r) {
         r.kyr.On("TurGetChg").Then(Result(1).Out("turretId", 1));
         // The first read finds no nosepiece, which opens the box; the second finds number 1
         // again, so it is back in place afterwards.
         r.kyr.On("TurGetID").Then(Result(0)).Then(Result(1));
       }},
  };
  for (const BoxCase& c : cases) {
    ShellRig r;
    r.kyr.On("TurGetPos").Returns(2);
    r.kyr.On("TurGetID").Returns(1);  // nosepiece 1 in place at start-up
    ASSERT_EQ(r.Start(StandScript{}), 1) << c.what;
    for (qzui::ControlId id : c.shown) r.dlg->view().UserClick(id);
    c.script(r);
    // Stays empty until a box comes up, which tells "no box was shown" apart from "the timer did
    // not fire under the box".
    std::optional<bool> fired;
    Log underBox;
    std::vector<std::string> callsUnderBox;
    r.recorded.messages.onShow = [&](const qzui::MessageRequest&) {
      // Only the first box is measured. Without this a box raised by the inner tick would start
      // yet another tick from here.
      if (fired) return;
      // What the outer tick had done before the box is dropped, so the log and calls kept below
      // belong to the inner tick alone.
      r.TakeLog();
      r.kyr.ClearCalls();
      fired = r.Tick();
      underBox = r.TakeLog();
      callsUnderBox = r.CallNames();
    };
    // The hook runs inside this call: the outer tick is still in the step that opened the box
    // while the inner tick comes and goes.
    ASSERT_TRUE(r.Tick()) << c.what;
    ASSERT_TRUE(fired.has_value()) << c.what << ": no box";
    EXPECT_TRUE(*fired) << c.what << ": the polling timer fires under the box";
    EXPECT_EQ(underBox, Log{"info.UpdateValues"}) << c.what;
    EXPECT_TRUE(callsUnderBox.empty()) << c.what;
    EXPECT_EQ(r.dlg->pollingEnabled, 1) << c.what;
    // The hook is removed first, so the last tick is an ordinary one and shows that the timer
    // survived the box.
    r.recorded.messages.onShow = {};
    EXPECT_TRUE(r.Tick()) << c.what << ": and after it";
  }
}

TEST_F(PollingTest, StepsRunInTheirFixedOrder) {
  StartWith(StandScript{}, {mainids::kLampButton, mainids::kFluorescenceButton, mainids::kStageButton,
                            mainids::kFocusButton, mainids::kTransmittedLightButton, mainids::kTubeOpticButton,
                            mainids::kTubeButton});
  // These steps call a sheet only after a change, so each is given one. The stage, transmitted
  // light and tube optic steps need none, as they refresh on every tick while their sheets are
  // shown.
  rig.kyr.On("LmpGetChg").Default(Result(1).Out("flag", 1));
  rig.kyr.On("FloGetChg").Default(Result(1).Out("cubeChg", 1));
  rig.kyr.On("ZdrGetChg").Default(Result(1).Out("stepWidth", 1));
  rig.kyr.On("IctGetChg").Default(Result(1).Out("flag", 1));
  rig.kyr.On("TurGetChg").Default(Result(1).Out("immDry", 1));
  rig.kyr.On("TubGetHardwareMode").Returns(1);
  // The Information dialog appears once here although the tube was refreshed, because its button
  // was not clicked and the tube step adds no update of its own.
  EXPECT_EQ(TickLog(), (Log{"l1.OnLampChanged", "flo.OnFluoChanged 4", "stg.UpdateMapPosition",
                            "zdr.LoadStepWidth", "tur.ShowIcPrismForObjective", "tur.OnIcTurretChanged",
                            "tur.OnImmDryModeChanged 1", "trd.OnTrdChanged 3", "top.RefreshFromHardware",
                            "tube.RefreshFromHardware", "info.UpdateValues"}));
}

// The nosepiece position the nosepiece step read is handed on to the
// refreshes that come after it in the same tick, and to nothing else.
TEST_F(PollingTest, TheNosepiecePositionReadInATickIsHandedOnWithinIt) {
  // One sheet is refreshed before the nosepiece step and one after it, so the two hooks see the
  // handed-on position from both sides.
  StartWith(StandScript{}, {mainids::kTransmittedLightButton, mainids::kStageButton});
  std::vector<std::optional<std::int32_t>> seen;
  rig.factory.trd->onTrdChanged = [&](int) { seen.push_back(rig.dlg->session().polledNosepiecePosition); };
  rig.factory.stage->onUpdate = [&] { seen.push_back(rig.dlg->session().polledNosepiecePosition); };
  rig.kyr.On("TurGetPos").Returns(4);
  // The last position is set to the 4 about to be read, so that the nosepiece step finds no change
  // and only the handing on is tested.
  rig.dlg->lastNosepiecePosition = 4;
  TickLog();
  // The stage step comes before the nosepiece's; the transmitted light after it.
  EXPECT_EQ(seen, (std::vector<std::optional<std::int32_t>>{std::nullopt, 4}));
  // The value is cleared when the tick ends. Otherwise a read outside the loop could take an old
  // position for a fresh one.
  EXPECT_FALSE(rig.dlg->session().polledNosepiecePosition) << "after the tick";
  // One read serves the whole tick: the transmitted light sheet gets the position without the
  // microscope being asked again.
  EXPECT_EQ(rig.kyr.CallCount("TurGetPos"), 1);
  // A read that failed hands nothing on.
  seen.clear();
  // The failed read returns 3 all the same, so an empty value below proves that the error was
  // looked at and not just the number.
  rig.kyr.On("TurGetPos").Then(Result(3).Fails(3, 1, 503));
  TickLog();
  EXPECT_EQ(seen, (std::vector<std::optional<std::int32_t>>{std::nullopt, std::nullopt}));
}

TEST_F(PollingTest, FluorescencePollRunsUnderA200msStandTimeout) {
  StartWith(StandScript{}, {mainids::kFluorescenceButton});
  rig.kyr.On("KyrGetStandTimeout").Returns(5000);
  TickLog();
  std::vector<std::string> around;
  // A tick makes other calls as well. Only the time-out calls and the fluorescence read are kept,
  // since their order relative to each other is what counts.
  for (const FakeCall& c : rig.kyr.calls()) {
    if (c.function == "KyrSetStandTimeout") around.push_back("set " + c.Arg("timeout"));
    if (c.function == "KyrGetStandTimeout" || c.function == "FloGetChg") around.push_back(c.function);
  }
  // The short time is set just before the read and the old 5000 put back just after it, so it
  // applies to no other step.
  EXPECT_EQ(around, (std::vector<std::string>{"KyrGetStandTimeout", "set 200", "FloGetChg", "set 5000"}));
}

TEST_F(PollingTest, PollErrorsAreReportedExceptWhereTheStepSaysOtherwise) {
  struct Case {
    const char* what;
    const char* stand;
    qzui::ControlId button;
    const char* function;
    int module;
    bool reported;
  };
  // The fluorescence read stands here twice because the stand decides: its failure is reported on
  // the manual KEV and passed over on the motorised KEV2.
  const Case cases[] = {
      {"lamp", "KEV2", mainids::kLampButton, "LmpGetChg", 1, true},
      {"fluorescence on a manual stand", "KEV", mainids::kFluorescenceButton, "FloGetChg", 8, true},
      {"fluorescence on a motorised stand", "KEV2", mainids::kFluorescenceButton, "FloGetChg", 8, false},
      {"transmitted light", "KEV2", mainids::kTransmittedLightButton, "TrdGetChg", 9, true},
      {"tube hardware mode", "KEV2", mainids::kTubeButton, "TubGetHardwareMode", 6, true},
      {"focus", "KEV2", mainids::kFocusButton, "ZdrGetChg", 2, false},
  };
  for (const Case& c : cases) {
    ShellRig r;
    StandScript stand;
    stand.name = c.stand;
    ASSERT_EQ(r.Start(stand), 1);
    r.dlg->view().UserClick(c.button);
    r.recorded.messages.shown.clear();
    // The failure is scripted after the click and after the boxes were cleared, so a box counted
    // below comes from the tick.
    r.kyr.On(c.function).Default(Failure(c.module, 2, 803, "poll failed"));
    r.Tick();
    EXPECT_EQ(r.recorded.messages.shown.size(), c.reported ? 1u : 0u) << c.what;
    // Reported or not, a failed poll must leave polling on, or one lost answer would stop the
    // refreshes for good.
    EXPECT_EQ(r.dlg->pollingEnabled, 1) << c.what;
  }
}

// The steps whose failing read is reported, each with the sheet shown that
// makes it poll (0: polled always) and the read.
struct ReportedStep {
  const char* what;
  const char* stand;
  qzui::ControlId button;
  const char* function;
  int module;
};
// Shared by the two tests below that go through the steps one by one. The focus read and the
// fluorescence read on a motorised stand are left out, as their failures are not reported.
const ReportedStep kReportedSteps[] = {
    {"lamp", "KEV2", mainids::kLampButton, "LmpGetChg", 1},
    {"fluorescence on a manual stand", "KEV", mainids::kFluorescenceButton, "FloGetChg", 8},
    {"transmitted light", "KEV2", mainids::kTransmittedLightButton, "TrdGetChg", 9},
    {"tube hardware mode", "KEV2", mainids::kTubeButton, "TubGetHardwareMode", 6},
};

// A read that keeps failing is shown once per episode of its step: the
// episode lasts until the step runs without a failure, or a tick passes
// without the step (its sheet hidden), and each error is shown once in it.
// Steps keep episodes of their own, and a failure outside the polling loop
// is always shown.
TEST_F(PollingTest, AFailingReadIsShownOncePerEpisodeOfItsStep) {
  for (const ReportedStep& c : kReportedSteps) {
    ShellRig r;
    StandScript stand;
    stand.name = c.stand;
    // The nosepiece is polled whatever is shown. A position that reads well keeps it from adding
    // boxes to the counts of the step under test.
    r.kyr.On("TurGetPos").Returns(2);
    ASSERT_EQ(r.Start(stand), 1);
    r.dlg->view().UserClick(c.button);
    r.recorded.messages.shown.clear();
    const auto shown = [&] { return r.recorded.messages.shown.size(); };
    const auto lost = Failure(c.module, 2, 5, "Device QZKEV2 reports port error 5.");

    r.kyr.On(c.function).Default(lost);
    // Five failing ticks in a row are one episode, so the count stops at 1.
    for (int i = 0; i < 5; ++i) r.Tick();
    EXPECT_EQ(shown(), 1u) << c.what;
    EXPECT_EQ(r.dlg->pollingEnabled, 1) << c.what;

    r.dlg->view().UserClick(c.button);  // hidden: the step does not run
    // This one tick without the step is enough to end the episode. The two failing ticks after it
    // then add a single box, which takes the count from 1 to 2.
    r.Tick();
    r.dlg->view().UserClick(c.button);
    r.Tick();
    r.Tick();
    EXPECT_EQ(shown(), 2u) << c.what << ": shown again once the sheet is back";

    // One tick with a clean read ends the episode too, although the sheet stays open. The two
    // failures that follow bring the count to 3.
    r.kyr.On(c.function).Default(Result(1));
    r.Tick();
    r.kyr.On(c.function).Default(lost);
    r.Tick();
    r.Tick();
    EXPECT_EQ(shown(), 3u) << c.what << ": a clean read ends the episode";

    // The step goes on failing, so the episode lasts and still remembers the first error; a
    // different one is nevertheless shown, once.
    r.kyr.On(c.function).Default(Failure(c.module, 2, 803, "another error"));
    r.Tick();
    r.Tick();
    EXPECT_EQ(shown(), 4u) << c.what << ": another error is shown";

    // The episode remembers both errors, so going back to the first one opens no box.
    r.kyr.On(c.function).Default(lost);
    r.Tick();
    EXPECT_EQ(shown(), 4u) << c.what << ": an error already shown in the episode is not shown again";

    std::uint32_t err = 0;  // a user action failing with the same error
    r.kyr.On("KyrSetStandAckMode").Default(lost);
    // This call comes between ticks and fails with the very error the step is still holding. It
    // must be shown all the same, as what the polling loop has shown does not count outside it.
    r.dlg->session().kyr().KyrSetStandAckMode(r.dlg->session().stand, 1, &err);
    r.dlg->session().ReportIfFailed(err);
    EXPECT_EQ(shown(), 5u) << c.what << ": outside the polling loop every failure is shown";
  }
}

// A stand that stops answering fails every read the same way, whichever
// component asks (only the caption differs): one box, not one per sheet,
// while any step still fails with it.
TEST_F(PollingTest, TheSameErrorThroughSeveralStepsAndPagesIsOneBox) {
  StartWith(StandScript{}, {mainids::kTransmittedLightButton, mainids::kLampButton});
  // Number and text are the same for each caller. Only the module differs, and that changes
  // nothing but the caption of the box.
  const auto lost = [](int module) { return Failure(module, 2, 5, "Device QZKEV2 reports port error 5."); };
  rig.kyr.On("TrdGetApertureDiaPos").Default(lost(9));
  rig.kyr.On("TrdGetChg").Default(lost(9));
  rig.kyr.On("LmpGetChg").Default(lost(1));
  // With this hook the error can turn up several times in one tick: from the lamp's poll, from the
  // transmitted-light poll and from a page read made inside that step.
  rig.factory.trd->onTrdChanged = [&](int) {  // a read of the page the step refreshes
    std::uint32_t err = 0;
    rig.dlg->session().kyr().TrdGetApertureDiaPos(rig.dlg->session().transmittedLight, &err);
    rig.dlg->session().ReportIfFailed(err);
  };
  const auto captions = [&] {
    std::vector<std::string> c;
    for (const auto& box : rig.recorded.messages.shown) c.push_back(box.caption);
    return c;
  };
  for (int i = 0; i < 4; ++i) TickLog();
  // The lamp step runs first in a tick, so the one box bears its caption and the later steps stay
  // silent.
  EXPECT_EQ(captions(), std::vector<std::string>{"Lamp"});

  // The lamp recovers for one tick and then fails again. That would start a new episode for the
  // lamp alone, but the other step has gone on failing with the same error.
  rig.kyr.On("LmpGetChg").Default(Result(1));
  TickLog();
  rig.kyr.On("LmpGetChg").Default(lost(1));
  TickLog();
  EXPECT_EQ(captions(), std::vector<std::string>{"Lamp"}) << "the transmitted-light step still holds the error";

  // Another number and text make this a new error, so it gets one box under the transmitted-light
  // caption. The old error, still met by the lamp and the page, is not shown again.
  rig.kyr.On("TrdGetChg").Default(Failure(9, 3, 817 + 1, "aperture jammed"));
  TickLog();
  TickLog();
  EXPECT_EQ(captions(), (std::vector<std::string>{"Lamp", "Transmission light module"}));
}

// The Information dialog's refresh at the end of every tick reads the
// stand too: a failure there is shown once as well, and the refresh asked
// for by a page (outside the tick) shows it again.
TEST_F(PollingTest, TheInformationRefreshOfEveryTickShowsAFailureOnce) {
  StartWith(StandScript{}, {});
  rig.kyr.On("TubGetDescription").Default(Failure(10, 2, 5, "Device QZKEV2 reports port error 5."));
  // Stands for a read the Information dialog makes while it updates its values: it fails and
  // reports the failure through the session, as a page would.
  const auto failingRead = [&] {
    char text[64] = {};
    std::uint32_t err = 0;
    rig.dlg->session().kyr().TubGetDescription(rig.dlg->session().tube, text, sizeof(text), &err);
    rig.dlg->session().ReportIfFailed(err);
  };
  rig.factory.info->onUpdateValues = failingRead;
  for (int i = 0; i < 4; ++i) TickLog();
  EXPECT_EQ(rig.recorded.messages.shown.size(), 1u);
  // Called directly and not from a tick, the same refresh shows its failure again and raises the
  // count to 2.
  rig.dlg->UpdateInformationDlg();
  EXPECT_EQ(rig.recorded.messages.shown.size(), 2u) << "asked for by a page";
  // Without the hook the refresh reads nothing that fails, so one tick ends the episode. The two
  // failing ticks after it add one box, not two.
  rig.factory.info->onUpdateValues = nullptr;
  TickLog();
  rig.factory.info->onUpdateValues = failingRead;
  TickLog();
  TickLog();
  EXPECT_EQ(rig.recorded.messages.shown.size(), 3u) << "a clean refresh ended the episode";
}

// A reply lost or garbled now and then is read again by the next poll: no
// box, whichever step read it. A line that stays silent (every read fails
// so) is one box for all steps, which says to start again when nothing
// answers, and another once the line answered in between.
TEST_F(PollingTest, AReplyLostOrGarbledIsReadAgainAndASilentLineIsOneBoxPerSilence) {
  std::vector<ReportedStep> steps(std::begin(kReportedSteps), std::end(kReportedSteps));
  // The nosepiece has no sheet to show: button 0 means that the step is polled always, so no click
  // is needed. With it five steps are tested, each against both faults.
  steps.push_back({"nosepiece position", "KEV2", 0, "TurGetPos", 3});
  struct Fault {
    const char* what;
    int number;
    const char* text;
    bool silence;  // its line said silent
  };
  const Fault faults[] = {
      {"lost", 503, "Device QZKEV2 timed out.", true},
      {"garbled", 523, "Erroneous data received: 2\xb7", false},
  };
  for (const ReportedStep& step : steps) {
    for (const Fault& fault : faults) {
      SCOPED_TRACE(std::string(step.what) + ", " + fault.what);
      ShellRig r;
      StandScript stand;
      stand.name = step.stand;
      r.kyr.On("TurGetPos").Returns(2);
      r.kyr.On("TurGetID").Returns(1);
      ASSERT_EQ(r.Start(stand), 1);
      if (step.button != 0) r.dlg->view().UserClick(step.button);
      r.recorded.messages.shown.clear();
      // A clean nosepiece read has to return the 2 known since start-up, as any other number would
      // look like a turned nosepiece. For the other functions 1 is enough.
      const FakeOutcome clean = std::string(step.function) == "TurGetPos" ? Result(2) : Result(1);
      const FakeOutcome failed = Result(-1).Fails(step.module, 1, fault.number, fault.text);
      const auto tick = [&] {
        r.Tick();
        // The nosepiece step may leave a retry on a timer of its own. Firing it after each tick
        // settles it before the next one.
        r.FireNosepieceRetry();
      };
      // Of 40 ticks those numbered 0, 3, 6 and so on up to 39 fail, which makes 14. Two clean
      // ticks lie between one failure and the next, so the line never counts as silent.
      for (int i = 0; i < 40; ++i) {
        r.kyr.On(step.function).Default(i % 3 == 0 ? failed : clean);
        tick();
      }
      EXPECT_TRUE(r.recorded.messages.shown.empty()) << r.recorded.messages.shown[0].text;
      EXPECT_EQ(r.dlg->pollingEnabled, 1);

      // Two silences with one clean tick between them: the first must give exactly one box and the
      // second exactly one more.
      for (int silence = 1; silence <= 2; ++silence) {
        r.kyr.On(step.function).Default(failed);
        // Twice the limit is run, so the box is due about halfway and the remaining failures show
        // that it does not come again.
        for (int i = 0; i < 2 * qz::LineWatchKyrApi::kSilentAfter; ++i) tick();
        ASSERT_EQ(r.recorded.messages.shown.size(), static_cast<std::size_t>(silence));
        const std::string& text = r.recorded.messages.shown.back().text;
        // rfind with position 0 matches only at the very start, so the box must open with the
        // error's own text.
        EXPECT_EQ(text.rfind(fault.text, 0), 0u) << text;
        // Only the time-outs lead to the advice to start again. Garbled data means that something
        // still answers, so its box must not give it.
        EXPECT_EQ(text.find("start it again") != std::string::npos, fault.silence) << text;
        r.kyr.On(step.function).Default(clean);
        // A single clean answer ends the silence and lets the next one be shown.
        tick();
      }
      EXPECT_FALSE(r.dlg->closing());
    }
  }
}

TEST(StandTimeoutGuard, SetsTheTimeOutForItsLifeAndPutsTheOldOneBack) {
  struct Case {
    const char* what;
    bool withStand;
    bool readFails;
    std::int32_t current;
    std::int32_t requested;
    std::vector<std::string> calls;
  };
  // In the normal case the guard reads 5000 and sets 200 when it is made, then sets 5000 when it
  // goes. A request of 0 skips the middle call only. A failed read leads to no set at all, since
  // there is no old value to put back, and without a stand nothing is called.
  const Case cases[] = {
      {"normal", true, false, 5000, 200, {"get", "set 200", "set 5000"}},
      {"no new time", true, false, 5000, 0, {"get", "set 5000"}},
      {"unreadable time-out", true, true, 0, 200, {"get"}},
      {"time-out read as 0 is not put back", true, false, 0, 200, {"get", "set 200"}},
      {"no stand", false, false, 5000, 200, {}},
  };
  for (const Case& c : cases) {
    FakeKyrApi kyr;
    if (c.readFails) {
      kyr.On("KyrGetStandTimeout").Default(Failure(10, 1, 501));
    } else {
      kyr.On("KyrGetStandTimeout").Returns(c.current);
    }
    { CStandTimeoutGuard guard(kyr, c.withStand ? FakeKyrApi::Handle<KyrHandle>(1) : nullptr, c.requested); }
    // The guard has already left its own block here, so the calls include the one its destructor
    // makes.
    std::vector<std::string> calls;
    for (const FakeCall& call : kyr.calls())
      calls.push_back(call.function == "KyrGetStandTimeout" ? "get" : "set " + call.Arg("timeout"));
    EXPECT_EQ(calls, c.calls) << c.what;
  }
}

// A sheet's window timer is an episode of its own, as a polling step: an
// error it keeps failing with is shown once, and again after a tick without
// it; a user action shows each error once, however often it fails with it.
TEST_F(PollingTest, WindowTimersAndUserActionsShowAFailureOncePerEpisode) {
  StartWith(StandScript{}, {});
  CMicSession& session = rig.dlg->session();
  bool failing = true;
  // Each use scripts one failure and meets it at once. No separate report follows, because a read
  // made through session.call() reports its own failure.
  const auto read = [&](const char* text) {
    rig.kyr.On("TurGetPos").Then(Failure(3, 1, 505, text));
    session.call()(&qz::KyrApi::TurGetPos, session.turret);
  };
  // The window number belongs to no real sheet. The timer is set through the session, as a sheet
  // would do it, and fired by hand through the recorded timers.
  session.ui().timers.Set(777, 1, 250, [&] {
    if (failing) read("port error 5");
  });
  for (int tick = 0; tick < 4; ++tick) ASSERT_TRUE(rig.recorded.timers.Fire(777, 1));
  EXPECT_EQ(rig.recorded.messages.shown.size(), 1u) << "four failing ticks";
  failing = false;
  // This tick reads nothing and so ends the timer's episode; the next failure, with the same text,
  // is shown again.
  rig.recorded.timers.Fire(777, 1);
  failing = true;
  rig.recorded.timers.Fire(777, 1);
  EXPECT_EQ(rig.recorded.messages.shown.size(), 2u) << "again after a tick that read cleanly";
  // The callback refers to local variables of this test, so the timer is removed as soon as it is
  // no longer needed.
  session.ui().timers.Kill(777, 1);

  rig.recorded.messages.shown.clear();
  // Six failing reads in one action give two boxes: the repeated error counts once and the other
  // one once.
  qzui::RunUserAction([&] {
    for (int i = 0; i < 5; ++i) read("port error 5");
    read("another error");
  });
  ASSERT_EQ(rig.recorded.messages.shown.size(), 2u) << "each error of the action once";
  EXPECT_EQ(rig.recorded.messages.shown[0].text, "port error 5");
  EXPECT_EQ(rig.recorded.messages.shown[1].text, "another error");
  // A new action starts with nothing shown yet, so an error the last action already reported comes
  // up again.
  qzui::RunUserAction([&] { read("port error 5"); });
  EXPECT_EQ(rig.recorded.messages.shown.size(), 3u) << "the next action shows it again";
}

}  // namespace
