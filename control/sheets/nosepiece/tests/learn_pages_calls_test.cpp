// The calls of the logical microscope each handler of the learn pages
// (parfocality, home position, Koehler illumination) makes, in order, with
// the error reports (KyrGetLastError) among them: when everything succeeds
// and with failing calls.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "app_common/kyr_api/testing/call_scripts.h"
#include "control/sheets/nosepiece/nosepiece_sheet.h"
#include "control/sheets/testing/motion_test_rig.h"
#include "control/stand_setup_data.h"

namespace {

using namespace pelvoran;
using namespace pelvoran::testing;
using Lines = std::vector<std::string>;
using Scripts = qz::testing::CallScripts<MotionRig, CTURsheet>;
using Script = Scripts::Script;
using Act = std::function<void(CTURsheet&)>;

// The next call of each function fails.
Script Failing(std::initializer_list<const char*> functions) { return Scripts::Failing(functions, Failure(3, 2, 820)); }

// Gives the joiner of two scripts a short name. It takes exactly two, so three are joined by
// nesting, as in Both(Both(a, b), c).
constexpr auto Both = &Scripts::Both;

// Shows a page (its box answered with OK).
Script Showing(qzui::PropertyPage& (*page)(CTURsheet&)) {
  // The getter of the page is captured and not the page itself, because the sheet exists only once
  // Check has made it. The answer is queued before the page is activated, since the box asks for
  // it during the activation.
  return [page](MotionRig& rig, CTURsheet& sheet) {
    rig.recorded.messages.answers.push_back(qzui::MessageResult::Ok);
    sheet.sheet().SetActivePage(&page(sheet));
  };
}


qzui::PropertyPage& Parf(CTURsheet& sheet) { return sheet.parfocalityPage(); }
qzui::PropertyPage& Home(CTURsheet& sheet) { return sheet.homePage(); }
qzui::PropertyPage& Koehler(CTURsheet& sheet) { return sheet.koehlerPage(); }

// Holes 1 (10x, dry), 2 (40x, dry), 3 (63x, immersion), 4 (empty, DIM 1),
// the nosepiece at hole 1, the focus at 5000, a transmitted-light unit. The
// sheet is made on the stand, script runs, and the calls of act are
// compared with calls.
void Check(const char* what, int stand, const Script& script, const Act& act, const Lines& calls) {
  SCOPED_TRACE(what);
  // The rig is declared before the sheet and so destroyed after it; the sheet keeps working with
  // the rig's objects through the links set below.
  MotionRig rig;
  CTURsheet sheet;
  // The stand type decides which calls a handler makes, so it is set before the sheet is
  // initialised and created.
  rig.session.standType = stand;
  rig.session.transmittedLight = FakeKyrApi::Handle<TrdHandle>(8);
  rig.session.lamp1 = FakeKyrApi::Handle<LmpHandle>(7);
  // Both tables hold codes: 7, 12 and 14 go with 10x, 40x and 63x, and 0 marks the empty hole. In
  // dims, 1 is dry and 0 is immersion.
  const int mags[] = {7, 12, 14, 0};
  const int dims[] = {1, 1, 0, 1};
  // The stand numbers its holes from 1 while the tables count from 0, hence h - 1: hole 3 gets
  // code 14 and DIM 0.
  for (int h = 1; h <= 4; ++h) {
    rig.standData[{h, "Mag"}] = mags[h - 1];
    rig.standData[{h, "DIM"}] = dims[h - 1];
  }
  rig.ServeObjectiveData();
  // Returns sets a standing answer, while an answer queued with Then serves one call. A script can
  // therefore fail a single read and let the next one succeed.
  rig.kyr.On("TurGetUpperLimit").Returns(4);
  rig.kyr.On("TurGetPos").Returns(1);
  rig.kyr.On("TurGetImmDryMode").Returns(1);
  // Three different numbers, so that the expected lines show where a written value came from: 5000
  // is the focus position, 9000 the upper and 1000 the lower threshold.
  rig.kyr.On("ZdrGetPos").Returns(5000);
  rig.kyr.On("ZdrGetUpperThreshold").Returns(9000);
  rig.kyr.On("ZdrGetLowThreshold").Returns(1000);
  rig.setupData.FillChoiceLists();
  rig.setupData.LoadObjectiveData();
  sheet.SetLinks(rig.Links());
  sheet.InitSheet();
  sheet.Create();
  // The script runs after Create; earlier, the calls that build the sheet could use up the
  // failures it queues. A null script means that everything succeeds.
  if (script) script(rig, sheet);
  // Drops the calls made so far, including those of a page that the script has shown, so that the
  // comparison covers act alone. Answers and failures queued by the script survive this.
  rig.Clear();
  act(sheet);
  const Lines actual = rig.Calls();
  EXPECT_EQ(actual, calls) << "actual: " << qz::testing::QuotedLines(actual);
}

TEST(LearnPageCalls, ParfocalitySetActive) {
  const Act act = [](CTURsheet& s) { s.parfocalityPage().OnSetActive(); };
  // The mode goes to immersion (0) for hole 3, which is first here. The focus is lowered to the
  // threshold of 1000 in control units before the nosepiece turns, and sent to the zero position
  // afterwards. The acknowledge mode is read and set before the turn and put back after it, which
  // is why its setter appears twice.
  Check("stand 91", 91, nullptr, act,
        {"TurSetOperMode 2", "TurGetUpperLimit", "TurGetUpperLimit", "TurGetUpperLimit", "TurGetImmDryMode",
         "TurSetImmDryMode 0", "ZdrGetLowThreshold", "ZdrSelectUnits Control", "ZdrSetPos 1000 2",
         "ZdrSelectUnits Microns", "TurGetPos", "TurGetPos", "KyrGetStandAckMode", "KyrSetStandAckMode 1",
         "TurSetPos 3", "KyrSetStandAckMode 1", "ZdrSetPos 0 1"});
  // Without a box the page shows the objective in the light path and does
  // not turn the nosepiece onto it again.
  Check("stand 6", 6, nullptr, act,
        {"TurGetUpperLimit", "TurGetUpperLimit", "TurGetUpperLimit", "TurGetPos", "TurGetImmDryMode", "TurGetPos"});
  // The third hole count read is the page's own (the first two build the
  // learn orders).
  const Script holeCountFails = [](MotionRig& r, CTURsheet&) {
    // Two good counts of 4 go to the learn orders, and the third read, the page's own, fails.
    r.kyr.On("TurGetUpperLimit").Then(Result(4)).Then(Result(4)).Then(Failure(3, 2, 821));
  };
  // The failed operation mode is reported, the failed immersion mode read and hole count are not.
  // With the mode unknown, neither the mode switch nor the focus moves take place, but the
  // nosepiece still turns to hole 3.
  Check("calls fail", 91, Both(holeCountFails, Failing({"TurSetOperMode", "TurGetImmDryMode"})), act,
        {"TurSetOperMode 2", "KyrGetLastError", "TurGetUpperLimit", "TurGetUpperLimit", "TurGetUpperLimit",
         "TurGetImmDryMode", "TurGetPos", "TurGetPos", "KyrGetStandAckMode", "KyrSetStandAckMode 1", "TurSetPos 3",
         "KyrSetStandAckMode 1"});
  // Without a position there is no current objective to show, so the page turns to the first of
  // its order, hole 2 (40x). The failure serves one call, so the position read made for the turn
  // succeeds.
  Check("the position read fails", 6, Failing({"TurGetPos"}), act,
        {"TurGetUpperLimit", "TurGetUpperLimit", "TurGetUpperLimit", "TurGetPos", "TurGetImmDryMode", "TurGetPos",
         "TurGetPos", "KyrGetStandAckMode", "KyrSetStandAckMode 1", "TurSetPos 2", "KyrSetStandAckMode 1"});
}

TEST(LearnPageCalls, ParfocalityKillActive) {
  // Leaving presupposes a page that was shown, so both cases activate it first; the calls of that
  // activation are cleared before the comparison.
  const Act act = [](CTURsheet& s) { s.parfocalityPage().OnKillActive(); };
  Check("stand 91", 91, Showing(Parf), act, {"TurSetOperMode 2"});
  Check("the mode fails", 91, Both(Showing(Parf), Failing({"TurSetOperMode"})), act,
        {"TurSetOperMode 2", "KyrGetLastError"});
}

TEST(LearnPageCalls, ParfocalityLearn) {
  const Act act = [](CTURsheet& s) { s.parfocalityPage().OnLearn(); };
  // Hole 2 (40x) leads the order and becomes the reference. Its old Parf is read before the new
  // one is written, because the other holes are shifted by the difference. They are written twice:
  // first the holes without a value get 5000, then each gets its record plus the shift, which
  // comes to 5000 here too. The upper threshold then follows the focus position, and the full
  // record of hole 2 is stored last.
  Check("the reference on stand 102", 102, Showing(Parf), act,
        {"ZdrSelectUnits Control", "ZdrGetPos 2", "ZdrSelectUnits Microns", "TurGetLensPosData 2 2 Parf",
         "TurSetLensPosData 2 2 Parf 5000", "TurSetLensPosData 2 1 Parf 5000", "TurSetLensPosData 2 4 Parf 5000",
         "TurSetLensPosData 2 3 Parf 5000", "TurSetLensPosData 2 1 Parf 5000", "TurSetLensPosData 2 3 Parf 5000",
         "TurSetLensPosData 2 4 Parf 5000", "ZdrSelectUnits Control", "ZdrGetPos 2", "ZdrSetUpperThreshold 5000",
         "ZdrSelectUnits Microns", "ZdrSetPos 0 1", "LmpGetUnits", "LmpSelectUnits Control", "LmpGetBrightness",
         "LmpSelectUnits ", "GetZovServerData Turret 512", "GetOrviaRootDir 260", "KyrGetStandAckMode",
         "KyrSetStandAckMode 1", "TurSetLensPosData 2 2 Mag 12",
         "TurSetLensPosData 2 2 Phase 0", "TurSetLensPosData 2 2 DIM 1", "TurSetLensPosData 2 2 Parf 5000",
         "TurSetLensPosData 2 2 Step 0", "TurSetLensPosData 2 2 ApertDia 0", "TurSetLensPosData 2 2 FieldDia 0",
         "TurSetLensPosData 2 2 ConTop 0", "KyrSetStandAckMode 1"});
  // The same course as on stand 102, with one more call: the aperture diaphragm is read between
  // the old Parf and the first write.
  Check("stand 20", 20, Showing(Parf), act,
        {"ZdrSelectUnits Control", "ZdrGetPos 2", "ZdrSelectUnits Microns", "TurGetLensPosData 2 2 Parf",
         "TrdGetApertureDiaPos", "TurSetLensPosData 2 2 Parf 5000", "TurSetLensPosData 2 1 Parf 5000",
         "TurSetLensPosData 2 4 Parf 5000", "TurSetLensPosData 2 3 Parf 5000", "TurSetLensPosData 2 1 Parf 5000",
         "TurSetLensPosData 2 3 Parf 5000", "TurSetLensPosData 2 4 Parf 5000", "ZdrSelectUnits Control", "ZdrGetPos 2",
         "ZdrSetUpperThreshold 5000", "ZdrSelectUnits Microns", "ZdrSetPos 0 1", "LmpGetUnits",
         "LmpSelectUnits Control", "LmpGetBrightness", "LmpSelectUnits ", "GetZovServerData Turret 512",
         "GetOrviaRootDir 260", "KyrGetStandAckMode", "KyrSetStandAckMode 1", "TurSetLensPosData 2 2 Mag 12",
         "TurSetLensPosData 2 2 Phase 0", "TurSetLensPosData 2 2 DIM 1", "TurSetLensPosData 2 2 Parf 5000",
         "TurSetLensPosData 2 2 Step 0", "TurSetLensPosData 2 2 ApertDia 0", "TurSetLensPosData 2 2 FieldDia 0",
         "TurSetLensPosData 2 2 ConTop 0", "KyrSetStandAckMode 1"});
  // No box is shown on this stand, so the page stays on hole 1, the objective in the light path.
  // Learning stores that one record: no other hole is shifted and no threshold is set. The record
  // has an ICPrism entry that stands 102 and 20 do not write.
  Check("stand 6", 6, Showing(Parf), act,
        {"ZdrGetPos 2", "GetZovServerData Turret 512", "GetOrviaRootDir 260", "KyrGetStandAckMode",
         "KyrSetStandAckMode 1", "TurSetLensPosData 2 1 Mag 7",
         "TurSetLensPosData 2 1 Phase 0", "TurSetLensPosData 2 1 DIM 1", "TurSetLensPosData 2 1 Parf 5000",
         "TurSetLensPosData 2 1 Step 0", "TurSetLensPosData 2 1 ICPrism 0", "TurSetLensPosData 2 1 ApertDia 0",
         "TurSetLensPosData 2 1 FieldDia 0", "TurSetLensPosData 2 1 ConTop 0", "KyrSetStandAckMode 1"});
  // The position is read first, and its failure ends the learning: one report, no value written.
  // The units still go back to microns, as later moves count on them. The other queued failures
  // are not reached.
  Check("calls fail", 20, Both(Showing(Parf), Failing({"ZdrGetPos", "TurGetLensPosData", "TurSetLensPosData",
                                                        "ZdrSetUpperThreshold", "ZdrSetPos", "TrdGetApertureDiaPos"})),
        act,
        {"ZdrSelectUnits Control", "ZdrGetPos 2", "KyrGetLastError", "ZdrSelectUnits Microns"});
}

TEST(LearnPageCalls, ParfocalityDeleteAll) {
  const Act act = [](CTURsheet& s) { s.parfocalityPage().OnDeleteAll(); };
  // The thresholds are read before the Parf values are set to 0 and written back afterwards, so
  // 9000 and 1000 appear again at the end. All of it runs in control units, with microns restored
  // last.
  Check("stand 102", 102, Showing(Parf), act,
        {"ZdrSelectUnits Control", "ZdrGetUpperThreshold", "ZdrGetLowThreshold", "TurSetLensPosData 2 1 Parf 0",
         "TurSetLensPosData 2 2 Parf 0", "TurSetLensPosData 2 3 Parf 0", "TurSetLensPosData 2 4 Parf 0",
         "ZdrSetUpperThreshold 9000", "ZdrSetLowThreshold 1000", "ZdrSelectUnits Microns"});
  Check("calls fail", 102,
        Both(Showing(Parf), Failing({"ZdrGetUpperThreshold", "ZdrGetLowThreshold", "TurSetLensPosData",
                                     "ZdrSetUpperThreshold", "ZdrSetLowThreshold"})),
        act,
        {"ZdrSelectUnits Control", "ZdrGetUpperThreshold", "ZdrGetLowThreshold", "TurSetLensPosData 2 1 Parf 0",
         "KyrGetLastError", "TurSetLensPosData 2 2 Parf 0", "TurSetLensPosData 2 3 Parf 0",
         "TurSetLensPosData 2 4 Parf 0", "ZdrSetUpperThreshold 0", "ZdrSetLowThreshold 0", "ZdrSelectUnits Microns"});
}

TEST(LearnPageCalls, ParfocalityAutomaticRun) {
  const Act act = [](CTURsheet& s) { s.parfocalityPage().OnStart(); };
  const Script focusing = [](MotionRig& r, CTURsheet&) {
    r.session.focus = FakeKyrApi::Handle<ZdrHandle>(2);
    // The first focusing succeeds (1), the next two fail (0): the second objective is tried once
    // directly and once more after the search over the far range.
    r.kyr.On("af_ShortRangeFocus").Then(Result(1)).Then(Result(0)).Then(Result(0));
  };
  // Hole 2 is focused and stored, and its Parf of 5000 is handed to hole 1 as a starting value
  // before the nosepiece turns there. At hole 1 the short-range focusing fails, the far search
  // runs between two settings of the far range, and the repeated focusing fails as well. The run
  // then ends by turning back to hole 2.
  Check("stand 1", 1, Both(Showing(Parf), focusing), act,
        {"ZdrGetPos 2", "ZdrSetUpperThreshold 5000", "af_ShortRangeFocus 0", "ZdrGetPos 2",
         "GetZovServerData Turret 512", "GetOrviaRootDir 260",
         "KyrGetStandAckMode",
         "KyrSetStandAckMode 1", "TurSetLensPosData 2 2 Mag 12", "TurSetLensPosData 2 2 Phase 0",
         "TurSetLensPosData 2 2 DIM 1", "TurSetLensPosData 2 2 Parf 5000", "TurSetLensPosData 2 2 Step 0",
         "TurSetLensPosData 2 2 ApertDia 0", "TurSetLensPosData 2 2 FieldDia 0", "TurSetLensPosData 2 2 ConTop 0",
         "KyrSetStandAckMode 1", "TurGetLensPosData 2 2 Parf", "TurSetLensPosData 2 1 Parf 5000", "TurGetImmDryMode",
         "TurGetPos", "KyrGetStandAckMode", "KyrSetStandAckMode 1", "TurSetPos 1", "KyrSetStandAckMode 1",
         "af_ShortRangeFocus 0", "af_GetFarRange", "af_GetShortRange", "af_SetFarRange 0", "af_FarCombFocus 0",
         "af_SetFarRange 0", "af_ShortRangeFocus 0", "TurGetUpperLimit", "TurGetUpperLimit", "TurGetImmDryMode",
         "TurGetPos", "KyrGetStandAckMode", "KyrSetStandAckMode 1", "TurSetPos 2", "KyrSetStandAckMode 1"});
  // The failure hits the first position read, so the upper threshold is left alone. The second
  // read, after focusing, succeeds, and from there the run goes on as in the case above, without a
  // report.
  Check("the position read fails", 1, Both(Both(Showing(Parf), focusing), Failing({"ZdrGetPos"})), act,
        {"ZdrGetPos 2", "af_ShortRangeFocus 0", "ZdrGetPos 2", "GetZovServerData Turret 512", "GetOrviaRootDir 260",
         "KyrGetStandAckMode", "KyrSetStandAckMode 1",
         "TurSetLensPosData 2 2 Mag 12", "TurSetLensPosData 2 2 Phase 0", "TurSetLensPosData 2 2 DIM 1",
         "TurSetLensPosData 2 2 Parf 5000", "TurSetLensPosData 2 2 Step 0", "TurSetLensPosData 2 2 ApertDia 0",
         "TurSetLensPosData 2 2 FieldDia 0", "TurSetLensPosData 2 2 ConTop 0", "KyrSetStandAckMode 1",
         "TurGetLensPosData 2 2 Parf", "TurSetLensPosData 2 1 Parf 5000", "TurGetImmDryMode", "TurGetPos",
         "KyrGetStandAckMode", "KyrSetStandAckMode 1", "TurSetPos 1", "KyrSetStandAckMode 1", "af_ShortRangeFocus 0",
         "af_GetFarRange", "af_GetShortRange", "af_SetFarRange 0", "af_FarCombFocus 0", "af_SetFarRange 0",
         "af_ShortRangeFocus 0", "TurGetUpperLimit", "TurGetUpperLimit", "TurGetImmDryMode", "TurGetPos",
         "KyrGetStandAckMode", "KyrSetStandAckMode 1", "TurSetPos 2", "KyrSetStandAckMode 1"});
}

TEST(LearnPageCalls, HomeSetActive) {
  const Act act = [](CTURsheet& s) { s.homePage().OnSetActive(); };
  // The box before the move to the zero position asks the focus drive
  // whether it has hardware; the objective in the light path is not turned
  // in again.
  Check("stand 91", 91, Showing(Home), act,
        {"TurSetOperMode 2", "TurGetUpperLimit", "TurGetUpperLimit", "TurGetPos", "ZdrGetHardwareMode 0x10200",
         "ZdrSetPos 0 1", "TurGetPos"});
  // Only the operation mode failure is reported. When the move to the zero position fails, the
  // handler stops there, without the closing read of the nosepiece position.
  Check("calls fail", 91, Both(Showing(Home), Failing({"TurSetOperMode", "TurGetUpperLimit", "ZdrSetPos"})), act,
        {"TurSetOperMode 2", "KyrGetLastError", "TurGetUpperLimit", "TurGetUpperLimit", "TurGetPos",
         "ZdrGetHardwareMode 0x10200", "ZdrSetPos 0 1"});
}

TEST(LearnPageCalls, HomeLearnAndNext) {
  const Act act = [](CTURsheet& s) {
    s.homePage().OnLearn();
    s.homePage().OnNext();
  };
  // Position and upper threshold are read in control units, since their difference is what the
  // page learns. This stand's record has no Phase or Step entry. The focus is sent to the zero
  // position before the nosepiece turns to hole 4.
  Check("stand 91", 91, Showing(Home), act,
        {"ZdrSelectUnits Control", "ZdrGetPos 2", "ZdrGetUpperThreshold", "GetZovServerData Turret 512",
         "GetOrviaRootDir 260", "KyrGetStandAckMode", "KyrSetStandAckMode 1",
         "TurSetLensPosData 2 1 Mag 7", "TurSetLensPosData 2 1 DIM 0", "TurSetLensPosData 2 1 Parf 0",
         "TurSetLensPosData 2 1 ApertDia 0", "TurSetLensPosData 2 1 FieldDia 0", "TurSetLensPosData 2 1 ConTop 0",
         "KyrSetStandAckMode 1", "ZdrSelectUnits Microns", "ZdrSetPos 0 1", "ZdrSetPos 0 1", "TurGetPos",
         "KyrGetStandAckMode", "KyrSetStandAckMode 1", "TurSetPos 4", "KyrSetStandAckMode 1"});
  // The failed position read is reported and skips both the threshold and the storing. Stepping on
  // does not depend on the learning, so the nosepiece still turns to hole 4.
  Check("calls fail", 91,
        Both(Showing(Home), Failing({"ZdrGetPos", "ZdrGetUpperThreshold", "ZdrSetPos", "TurSetLensPosData"})), act,
        {"ZdrSelectUnits Control", "ZdrGetPos 2", "KyrGetLastError", "ZdrSelectUnits Microns", "ZdrSetPos 0 1",
         "ZdrSetPos 0 1", "TurGetPos", "KyrGetStandAckMode", "KyrSetStandAckMode 1", "TurSetPos 4",
         "KyrSetStandAckMode 1"});
}

TEST(LearnPageCalls, KoehlerSetActive) {
  const Act act = [](CTURsheet& s) { s.koehlerPage().OnSetActive(); };
  const Script demo = [](MotionRig& r, CTURsheet&) {
    // Hardware mode 0 is the demo mode, and Cancel keeps the page on the current objective, so no
    // turn is expected when the calls succeed.
    r.kyr.On("TrdGetHardwareMode").Returns(0);
    r.recorded.messages.answers.push_back(qzui::MessageResult::Cancel);
  };
  // In demo mode the page sets the diaphragms and the top lens from the record of hole 1. Its
  // apertures are 0, and a conTop of 0 is sent as top lens position 2.
  Check("stand 102 in demo mode", 102, demo, act,
        {"TurGetUpperLimit", "TurGetUpperLimit", "TurGetPos", "TurGetImmDryMode", "TurGetPos",
         "TrdGetHardwareMode 0x10800", "TrdSetApertureDiaPos 0", "TrdSetFieldDiaPos 0", "TrdSetTopLensPos 2"});
  // The second hole count read is the page's own (the first builds the
  // learn order).
  const Script holeCountFails = [](MotionRig& r, CTURsheet&) {
    r.kyr.On("TurGetUpperLimit").Then(Result(4)).Then(Failure(3, 2, 821));
  };
  // Cancel asks for the current objective, but the position read that would name it fails, and the
  // page turns to hole 4 instead. Failed diaphragm settings are not reported and do not keep the
  // top lens from being set.
  Check("calls fail", 102,
        Both(Both(demo, holeCountFails), Failing({"TurGetPos", "TrdSetApertureDiaPos", "TrdSetFieldDiaPos"})), act,
        {"TurGetUpperLimit", "TurGetUpperLimit", "TurGetPos", "TurGetImmDryMode", "TurGetPos", "TurGetPos",
         "KyrGetStandAckMode", "KyrSetStandAckMode 1", "TurSetPos 4", "KyrSetStandAckMode 1",
         "TrdGetHardwareMode 0x10800", "TrdSetApertureDiaPos 0", "TrdSetFieldDiaPos 0", "TrdSetTopLensPos 2"});
  // With real hardware the query is the last call: the page leaves the diaphragms where the user
  // has them.
  Check("a unit with hardware", 102,
        [](MotionRig& r, CTURsheet&) {
          r.kyr.On("TrdGetHardwareMode").Returns(1);
          r.recorded.messages.answers.push_back(qzui::MessageResult::Cancel);
        },
        act,
        {"TurGetUpperLimit", "TurGetUpperLimit", "TurGetPos", "TurGetImmDryMode", "TurGetPos",
         "TrdGetHardwareMode 0x10800"});
}

TEST(LearnPageCalls, KoehlerLearn) {
  const Act act = [](CTURsheet& s) { s.koehlerPage().OnLearn(); };
  // All three positions are read before the record of hole 1 is stored, so a record is not written
  // with just some of them.
  Check("stand 102", 102, Showing(Koehler), act,
        {"TrdGetApertureDiaPos", "TrdGetFieldDiaPos", "TrdGetTopLensPos", "GetZovServerData Turret 512",
         "GetOrviaRootDir 260", "KyrGetStandAckMode", "KyrSetStandAckMode 1",
         "TurSetLensPosData 2 1 Mag 7", "TurSetLensPosData 2 1 Phase 0", "TurSetLensPosData 2 1 DIM 1",
         "TurSetLensPosData 2 1 Parf 0", "TurSetLensPosData 2 1 Step 0", "TurSetLensPosData 2 1 ApertDia 0",
         "TurSetLensPosData 2 1 FieldDia 0", "TurSetLensPosData 2 1 ConTop 0", "KyrSetStandAckMode 1"});
  // The first failed read is reported and ends the learning. The other two reads are not made and
  // nothing is stored.
  Check("reads fail", 102,
        Both(Showing(Koehler), Failing({"TrdGetApertureDiaPos", "TrdGetFieldDiaPos", "TrdGetTopLensPos"})), act,
        {"TrdGetApertureDiaPos", "KyrGetLastError"});
}

}  // namespace
