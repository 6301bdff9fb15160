// The calls of the logical microscope each handler of the focus sheet's
// pages and buttons makes, in order, with the error reports
// (KyrGetLastError) and the acknowledge mode calls among them: when
// everything succeeds and with failing calls.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "app_common/kyr_api/testing/call_scripts.h"
#include "app_common/ui/scroll_models.h"
#include "control/sheets/focus/focus_sheet.h"
#include "control/sheets/testing/motion_test_rig.h"

namespace {

using namespace pelvoran;
using namespace pelvoran::testing;
using Lines = std::vector<std::string>;
using Scripts = qz::testing::CallScripts<MotionRig, CZsheet>;
using Script = Scripts::Script;
using Act = std::function<void(CZsheet&)>;

// The next call of each function fails.
Script Failing(std::initializer_list<const char*> functions) { return Scripts::Failing(functions, Failure(3, 2, 830)); }

// Joins two scripts into one, so that a set-up can be paired with failing calls; calls nest when
// three scripts are needed.
constexpr auto Both = &Scripts::Both;


// The focus at 50000 between the thresholds 1000 and 100000, the nosepiece
// at hole 2 whose step datum is 3, the acknowledge mode 2. The sheet is made
// on the stand, script runs, and the calls of act are compared with calls.
void Check(const char* what, int stand, const Script& script, const Act& act, const Lines& calls) {
  SCOPED_TRACE(what);
  MotionRig rig;
  CZsheet sheet;
  rig.session.standType = stand;
  rig.kyr.On("KyrGetStandAckMode").Returns(2);
  rig.kyr.On("ZdrGetPos").Returns(50000);
  rig.kyr.On("ZdrGetUpperThreshold").Returns(100000);
  rig.kyr.On("ZdrGetLowThreshold").Returns(1000);
  // The step index the drive reports. Plain stands write it back, which is the 2 in the
  // "ZdrSetStepWidth 2" lines below.
  rig.kyr.On("ZdrGetStepWidth").Returns(2);
  rig.kyr.On("TurGetPos").Returns(2);
  rig.kyr.On("TurGetLensPosData").Returns(1);
  // The handler fills the output "value" as well as the return value. This 3 is the step datum
  // that comes back in "TurSetLensPosData 2 2 Step 3".
  rig.kyr.On("TurGetLensPosData").Handle([](const FakeCall&) { return Result(1).Out("value", 3); });
  sheet.SetLinks(rig.Links());
  sheet.InitSheet();
  sheet.Create();
  // The script runs after Create, so the failures it queues are met by act and not used up by the
  // creation. Clear then drops the recorded calls, including those the script caused, but keeps
  // the scripted answers.
  if (script) script(rig, sheet);
  rig.Clear();
  act(sheet);
  const Lines actual = rig.Calls();
  EXPECT_EQ(actual, calls) << "actual: " << qz::testing::QuotedLines(actual);
}

TEST(FocusPageCalls, InitSheet) {
  const Act act = [](CZsheet& s) { s.InitSheet(); };
  Check("read", 1, nullptr, act, {"ZdrGetHardwareMode 0x10200"});
  // KyrGetLastError in an expected list marks a reported failure; a failed call without it is
  // passed over silently.
  Check("the mode read fails", 1, Failing({"ZdrGetHardwareMode"}), act,
        {"ZdrGetHardwareMode 0x10200", "KyrGetLastError"});
}

// Activation reads the mode, the position (once: the readout shows that
// answer), the step width and the thresholds.
TEST(FocusPageCalls, ControlSetActive) {
  const Act act = [](CZsheet& s) { s.controlPage().OnSetActive(); };
  // The step width comes from the drive here and is written back at once. With the unit pair left
  // at {0,0}, stand 1 shows the position without calling LcvToDouble, unlike stand 102 below.
  Check("plain stand 1", 1, nullptr, act,
        {"ZdrGetHardwareMode 0x10200", "ZdrGetStepWidth", "ZdrSetStepWidth 2", "ZdrGetPos 1",
         "ZdrGetCal", "ZdrGetUpperThreshold", "ZdrGetLowThreshold", "ZdrGetHardwareMode 0x10200"});
  // The step comes from the objective's datum: the hole is read, then its Step, then the hole
  // again before the datum is written back. The drive's own step width is not touched.
  Check("motorised stand 102", 102, nullptr, act,
        {"ZdrGetHardwareMode 0x10200", "TurGetPos", "TurGetLensPosData 2 2 Step", "TurGetPos",
         "TurSetLensPosData 2 2 Step 3", "ZdrGetPos 1", "ZdrGetCal", "LcvToDouble 50000 {0,0}",
         "ZdrGetUpperThreshold", "ZdrGetLowThreshold", "ZdrGetHardwareMode 0x10200"});
  // A step width that could not be read is not written back.
  Check("plain stand 1, calls fail", 1,
        Failing({"ZdrGetPos", "ZdrGetStepWidth", "ZdrSetStepWidth", "ZdrGetUpperThreshold", "ZdrGetCal"}), act,
        {"ZdrGetHardwareMode 0x10200", "ZdrGetStepWidth", "KyrGetLastError", "ZdrGetPos 1", "KyrGetLastError",
         "ZdrGetCal", "ZdrGetUpperThreshold", "ZdrGetLowThreshold", "ZdrGetHardwareMode 0x10200"});
  // Nothing is reported on this stand. The failed TurGetPos ends the step sequence, so the failure
  // queued for TurSetLensPosData is not reached, and the failed position read leaves out ZdrGetCal
  // and the conversion.
  Check("motorised stand 102, calls fail", 102,
        Failing({"ZdrGetPos", "TurGetPos", "ZdrGetLowThreshold", "TurSetLensPosData"}), act,
        {"ZdrGetHardwareMode 0x10200", "TurGetPos", "ZdrGetPos 1", "ZdrGetUpperThreshold", "ZdrGetLowThreshold",
         "ZdrGetHardwareMode 0x10200"});
  // The first TurGetPos answers 2 and the second fails. That second failure is reported, and
  // without a hole the datum is not written.
  Check("the nosepiece read for the step fails", 102,
        [](MotionRig& r, CZsheet&) { r.kyr.On("TurGetPos").Then(Result(2)).Then(Failure(3, 2, 831)); }, act,
        {"ZdrGetHardwareMode 0x10200", "TurGetPos", "TurGetLensPosData 2 2 Step", "TurGetPos", "KyrGetLastError",
         "ZdrGetPos 1", "ZdrGetCal", "LcvToDouble 50000 {0,0}", "ZdrGetUpperThreshold",
         "ZdrGetLowThreshold", "ZdrGetHardwareMode 0x10200"});
  // A datum that could not be read is neither reported nor written back.
  Check("the step datum read fails", 102, Failing({"TurGetLensPosData"}), act,
        {"ZdrGetHardwareMode 0x10200", "TurGetPos", "TurGetLensPosData 2 2 Step", "ZdrGetPos 1", "ZdrGetCal",
         "LcvToDouble 50000 {0,0}", "ZdrGetUpperThreshold", "ZdrGetLowThreshold", "ZdrGetHardwareMode 0x10200"});
}

// A page of step S2 (0.7 um) is 7 um: 700 in the drive's hundredths.
TEST(FocusPageCalls, Slider) {
  const Act act = [](CZsheet& s) { s.controlPage().OnVScroll(qzui::kSbPageUp); };
  // The fake answers LcvFromDouble with 700 instead of computing it; the argument 7.000000 in the
  // list shows what the page asked for, and 7 um times 100 is 700.
  const Script hundredths = [](MotionRig& rig, CZsheet&) {
    rig.kyr.On("ZdrGetCal").Returns(qz::MakeValuePair(100, 1));
    rig.kyr.On("LcvFromDouble").Returns(700);
  };
  Check("a page up", 1, hundredths, act,
        {"ZdrGetCal", "LcvFromDouble 7.000000 {100,1}", "ZdrSetOffs 700 0", "ZdrGetPos 1", "ZdrGetCal",
         "LcvToDouble 50000 {100,1}"});
  // The failed move is reported, the failed position read after it is not, and the readout still
  // converts 50000.
  Check("calls fail", 1, Both(hundredths, Failing({"ZdrSetOffs", "ZdrGetPos"})), act,
        {"ZdrGetCal", "LcvFromDouble 7.000000 {100,1}", "ZdrSetOffs 700 0", "KyrGetLastError", "ZdrGetPos 1",
         "ZdrGetCal", "LcvToDouble 50000 {100,1}"});
}

TEST(FocusPageCalls, RefreshAll) {
  const Act act = [](CZsheet& s) { s.controlPage().RefreshAll(); };
  // The held step width is written, read back and written again, so the drive and the page end
  // with the same index.
  Check("stand 6", 6, nullptr, act,
        {"ZdrGetPos 1", "ZdrGetCal", "ZdrSetStepWidth 2", "ZdrGetStepWidth", "ZdrSetStepWidth 2"});
  Check("stand 6, the position read fails", 6, Failing({"ZdrGetPos"}), act,
        {"ZdrGetPos 1", "KyrGetLastError", "ZdrGetCal", "ZdrSetStepWidth 2", "ZdrGetStepWidth",
         "ZdrSetStepWidth 2"});
  // Unlike stand 6, the failed position read goes unreported. The step datum makes its read and
  // write round twice, in place of the two ZdrSetStepWidth calls.
  Check("stand 102, the position read fails", 102, Failing({"ZdrGetPos"}), act,
        {"ZdrGetPos 1", "TurGetPos", "TurGetLensPosData 2 2 Step", "TurGetPos", "TurSetLensPosData 2 2 Step 3",
         "TurGetPos", "TurGetLensPosData 2 2 Step", "TurGetPos", "TurSetLensPosData 2 2 Step 3"});
}

TEST(FocusPageCalls, ParkPosition) {
  const Act act = [](CZsheet& s) { s.controlPage().OnParkPosition(); };
  // The acknowledge mode 2 is read first, replaced by 1 for the move and put back afterwards; the
  // readout is refreshed last.
  Check("stand 91", 91, nullptr, act,
        {"KyrGetStandAckMode", "KyrSetStandAckMode 1", "ZdrSetPos 0 2", "KyrSetStandAckMode 2", "ZdrGetPos 1", "ZdrGetCal", "LcvToDouble 50000 {0,0}"});
  // The error is reported before the mode is restored, and neither the restore nor the readout is
  // skipped.
  Check("the move fails", 91, Failing({"ZdrSetPos"}), act,
        {"KyrGetStandAckMode", "KyrSetStandAckMode 1", "ZdrSetPos 0 2", "KyrGetLastError", "KyrSetStandAckMode 2",
         "ZdrGetPos 1", "ZdrGetCal", "LcvToDouble 50000 {0,0}"});
}

TEST(FocusPageCalls, Initialize) {
  const Act act = [](CZsheet& s) { s.controlPage().OnInitialize(); };
  const Script handles = [](MotionRig& r, CZsheet&) {
    r.session.stand = FakeKyrApi::Handle<KyrHandle>(1);
    r.session.focus = FakeKyrApi::Handle<ZdrHandle>(2);
  };
  // The timeout is read and set to 60000 before ZdrInitialize, so that the initialisation runs
  // under the new value.
  Check("stand 102", 102, handles, act, {"KyrGetStandTimeout", "KyrSetStandTimeout 60000", "ZdrInitialize"});
  Check("the initialisation fails", 102, Both(handles, Failing({"ZdrInitialize"})), act,
        {"KyrGetStandTimeout", "KyrSetStandTimeout 60000", "ZdrInitialize", "KyrGetLastError"});
}

TEST(FocusPageCalls, SaveThreshold) {
  const Act focus = [](CZsheet& s) { s.setupPage().OnSaveFocusPosition(); };
  const Act lower = [](CZsheet& s) { s.setupPage().OnSaveLowerThreshold(); };
  // The position is read in Control units and saved as the threshold, so the switch has to come
  // before the read and the way back to Microns after the read-back.
  Check("the focus position", 102, nullptr, focus,
        {"ZdrSelectUnits Control", "ZdrGetPos 2", "ZdrSetUpperThreshold 50000", "ZdrGetUpperThreshold",
         "ZdrSelectUnits Microns"});
  // Stand 6 does the same steps without switching units.
  Check("the lower threshold on stand 6", 6, nullptr, lower,
        {"ZdrGetPos 2", "ZdrSetLowThreshold 50000", "ZdrGetLowThreshold"});
  Check("the read-back fails", 102, Failing({"ZdrGetUpperThreshold"}), focus,
        {"ZdrSelectUnits Control", "ZdrGetPos 2", "ZdrSetUpperThreshold 50000", "ZdrGetUpperThreshold",
         "KyrGetLastError", "ZdrSelectUnits Microns"});
  // A failed setting is reported but does not end the sequence: the threshold is still read back
  // and the units are still restored.
  Check("the setting fails", 102, Failing({"ZdrSetLowThreshold"}), lower,
        {"ZdrSelectUnits Control", "ZdrGetPos 2", "ZdrSetLowThreshold 50000", "KyrGetLastError", "ZdrGetLowThreshold",
         "ZdrSelectUnits Microns"});
}

// Up: P = 100 (S2 on a plain stand); from 50000 there is room.
TEST(FocusButtonCalls, ConstantSpeedPress) {
  const Act up = [](CZsheet& s) { s.controlPage().upButton()->OnLButtonDown(); };
  const Act down = [](CZsheet& s) { s.controlPage().downButton()->OnLButtonDown(); };
  const Script s2 = [](MotionRig&, CZsheet& s) { s.controlPage().view().UserClick(focusids::kS2); };
  // Down from 1500 with P = 100: 1500 - 10 * 100 = 500 is not above the threshold 1000, so there
  // is no room for a constant-speed move.
  const Script near = [](MotionRig& r, CZsheet&) { r.kyr.On("ZdrGetPos").Returns(1500); };
  // The drive's limits are opened to 250000 either way and the acknowledge mode is saved before
  // the thresholds are looked at. 50000 is far from 100000, so the move starts at speed 100 in
  // mode 0.
  Check("room to move up", 1, s2, up,
        {"ZdrSetUpperLimit 250000", "ZdrSetLowLimit -250000", "KyrGetStandAckMode", "KyrSetStandAckMode 0",
         "ZdrGetUpperThreshold", "ZdrGetLowThreshold", "ZdrGetPos 2", "KyrSetStandAckMode 0", "ZdrMoveConst 100"});
  // Without room the button positions straight on the threshold, in mode 1, and restores mode 2 at
  // once instead of waiting for the release.
  Check("near the lower threshold", 1, Both(s2, near), down,
        {"ZdrSetUpperLimit 250000", "ZdrSetLowLimit -250000", "KyrGetStandAckMode", "KyrSetStandAckMode 0",
         "ZdrGetUpperThreshold", "ZdrGetLowThreshold", "ZdrGetPos 2", "KyrSetStandAckMode 1", "ZdrSetPos 1000 2",
         "KyrSetStandAckMode 2"});
  // Just the next call of each function fails, so the first KyrSetStandAckMode is reported and the
  // second succeeds. The failed limits and the threshold read are passed over, and the move is
  // still tried.
  Check("calls fail", 1,
        Both(s2, Failing({"ZdrSetUpperLimit", "ZdrSetLowLimit", "KyrSetStandAckMode", "ZdrGetLowThreshold",
                          "ZdrMoveConst"})),
        up,
        {"ZdrSetUpperLimit 250000", "ZdrSetLowLimit -250000", "KyrGetStandAckMode", "KyrSetStandAckMode 0",
         "KyrGetLastError", "ZdrGetUpperThreshold", "ZdrGetLowThreshold", "ZdrGetPos 2", "KyrSetStandAckMode 0",
         "ZdrMoveConst 100", "KyrGetLastError"});
  // With the mode unread there is nothing to put back: mode 0 is not set at the start, and no
  // restore follows the positioning. The failed ZdrSetPos is not reported.
  Check("the mode unread", 1, Both(Both(s2, near), Failing({"KyrGetStandAckMode", "ZdrSetPos"})), down,
        {"ZdrSetUpperLimit 250000", "ZdrSetLowLimit -250000", "KyrGetStandAckMode", "KyrGetLastError",
         "ZdrGetUpperThreshold", "ZdrGetLowThreshold", "ZdrGetPos 2", "KyrSetStandAckMode 1", "ZdrSetPos 1000 2"});
}

TEST(FocusButtonCalls, ConstantSpeedTimerAndRelease) {
  // Pressed at 50000, then carried to 95000: 95000 + 120 * 100 = 107000 reaches the threshold
  // 100000, so the next tick slows the speed from 100 to 33.
  const Script pressed = [](MotionRig& r, CZsheet& s) {
    s.controlPage().view().UserClick(focusids::kS2);
    s.controlPage().upButton()->OnLButtonDown();
    r.kyr.On("ZdrGetPos").Returns(95000);
  };
  const Act tickAndRelease = [](CZsheet& s) {
    s.controlPage().upButton()->OnTimer();
    s.controlPage().upButton()->OnLButtonUp();
  };
  Check("slowing and the release", 1, pressed, tickAndRelease,
        {"ZdrGetPos 2", "ZdrMoveConst 33", "ZdrSetPos 0 1", "ZdrStopMoveConst", "KyrSetStandAckMode 2"});
  // The release goes on after a failed stop, so the acknowledge mode is still put back. The
  // ZdrSetPos sent by the tick is the one failure here without a report.
  Check("calls fail", 1,
        Both(pressed, Failing({"ZdrMoveConst", "ZdrSetPos", "ZdrStopMoveConst", "KyrSetStandAckMode"})),
        tickAndRelease,
        {"ZdrGetPos 2", "ZdrMoveConst 33", "KyrGetLastError", "ZdrSetPos 0 1", "ZdrStopMoveConst", "KyrGetLastError",
         "KyrSetStandAckMode 2", "KyrGetLastError"});
}

TEST(FocusButtonCalls, SliderPress) {
  const Act act = [](CZsheet& s) { s.controlPage().slider().OnLButtonDown(); };
  Check("press", 1, nullptr, act, {"KyrSetStandAckMode 0"});
  // The press of the slider does not report a mode that could not be set.
  Check("the mode fails", 1, Failing({"KyrSetStandAckMode"}), act, {"KyrSetStandAckMode 0"});
}

}  // namespace
