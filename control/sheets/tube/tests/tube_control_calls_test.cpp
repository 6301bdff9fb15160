// The calls of the logical microscope each handler of the tube control page
// makes, in order, with the error reports (KyrGetLastError) and the
// acknowledge mode calls among them: when everything succeeds and with
// failing calls.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "app_common/kyr_api/testing/call_scripts.h"
#include "control/sheets/tube/tests/tube_test_rig.h"
#include "control/sheets/tube/tube_sheet.h"

namespace {

using namespace pelvoran;
using namespace pelvoran::testing;
using Lines = std::vector<std::string>;
using Scripts = qz::testing::CallScripts<TubeRig, CTUBEsheet>;
using Script = Scripts::Script;
using Act = std::function<void(CATUBEcontrol&)>;

// The next call of each function fails.
Script Failing(std::initializer_list<const char*> functions) { return Scripts::Failing(functions, Failure(7, 3, 850)); }

constexpr auto Both = &Scripts::Both;


// The tube (code) on the stand with the zoom at 1.00, the beam splitter at
// position 2, the prisms at 1 and 2, the acknowledge mode 0. The sheet is
// made, script runs, and the calls of act are compared with calls.
void Check(const char* what, int code, int stand, const Script& script, const Act& act, const Lines& calls) {
  SCOPED_TRACE(what);
  TubeRig rig;
  CTUBEsheet sheet;
  rig.session.tubeCode = code;
  rig.session.standType = stand;
  // The answers are in place before the sheet is made, so whatever it reads while being built
  // already sees this state.
  rig.kyr.On("KyrGetStandAckMode").Returns(0);
  rig.kyr.On("TubGetZoomPos").Returns(100);
  rig.kyr.On("TubGetBeamSplitterPos").Returns(2);
  rig.kyr.On("TubGetPrismPos").Handle([](const FakeCall& c) { return Result(c.IntArg("prism") == 1 ? 1 : 2); });
  sheet.SetLinks(rig.Links());
  sheet.InitSheet();
  sheet.Create();
  // The script comes after the sheet is made, so a failure it queues is not used up by the
  // building. A null script keeps the answers above.
  if (script) script(rig, sheet);
  // Drops the calls of the building and of the script, which leaves those of act alone to be
  // compared.
  rig.Clear();
  act(sheet.controlPage());
  const Lines actual = rig.Calls();
  EXPECT_EQ(actual, calls) << "actual: " << qz::testing::QuotedLines(actual);
}

TEST(TubeControlCalls, SetActive) {
  const Act act = [](CATUBEcontrol& p) { p.OnSetActive(); };
  Check("zoom tube", 1, 20, nullptr, act, {"TubGetZoomPos", "TubGetHardwareMode"});
  // A failed read is reported at once and does not keep the second read from being made.
  Check("reads fail", 1, 20, Failing({"TubGetZoomPos", "TubGetHardwareMode"}), act,
        {"TubGetZoomPos", "KyrGetLastError", "TubGetHardwareMode", "KyrGetLastError"});
  Check("second generation", 1, 112, nullptr, act, {});
}

// SetZoom reads the acknowledge mode, switches to 1 if it is not 1 yet, sends the position and
// writes the mode it read back. Starting in mode 1 saves the first write but not the last.
TEST(TubeControlCalls, Zoom) {
  const Act act = [](CATUBEcontrol& p) { p.SetZoom(120); };
  Check("from mode 0", 1, 20, nullptr, act,
        {"KyrGetStandAckMode", "KyrSetStandAckMode 1", "TubSetZoomPos 120", "KyrSetStandAckMode 0"});
  Check("in mode 1", 1, 20, [](TubeRig& r, CTUBEsheet&) { r.kyr.On("KyrGetStandAckMode").Returns(1); }, act,
        {"KyrGetStandAckMode", "TubSetZoomPos 120", "KyrSetStandAckMode 1"});
  // Each function fails once, so the second KyrSetStandAckMode succeeds and has no report after
  // it. No failure stops the sequence: the zoom is still sent and the mode still written at the
  // end.
  Check("calls fail", 1, 20, Failing({"KyrGetStandAckMode", "KyrSetStandAckMode", "TubSetZoomPos"}), act,
        {"KyrGetStandAckMode", "KyrGetLastError", "KyrSetStandAckMode 1", "KyrGetLastError", "TubSetZoomPos 120",
         "KyrGetLastError", "KyrSetStandAckMode 0"});
  // The two answers are used in order: switching to mode 1 succeeds, writing 0 back fails.
  Check("the restore fails", 1, 20,
        [](TubeRig& r, CTUBEsheet&) { r.kyr.On("KyrSetStandAckMode").Then(Result(0)).Then(Failure(7, 3, 851)); }, act,
        {"KyrGetStandAckMode", "KyrSetStandAckMode 1", "TubSetZoomPos 120", "KyrSetStandAckMode 0", "KyrGetLastError"});
}

// The same tab moves both prisms of tube 2, prism 1 to position 1 and prism 2 to position 2, but
// only prism 1 of tube 1.
TEST(TubeControlCalls, PrismTabs) {
  const Act act = [](CATUBEcontrol& p) { p.view().UserSelect(tubeids::kPrismTabs, 1); };
  Check("tube 2", 2, 20, nullptr, act, {"TubSetPrismPos 1 1", "TubSetPrismPos 2 2"});
  // A function named twice fails on its next two calls, here one for each prism.
  Check("tube 2, the settings fail", 2, 20, Failing({"TubSetPrismPos", "TubSetPrismPos"}), act,
        {"TubSetPrismPos 1 1", "KyrGetLastError", "TubSetPrismPos 2 2", "KyrGetLastError"});
  Check("tube 1", 1, 20, nullptr, act, {"TubSetPrismPos 1 1"});
}

// Tabs count from 0 and splitter positions from 1, so tab 0 sends 1 and tab 2 sends 3.
TEST(TubeControlCalls, BeamSplitterTabs) {
  const Act top = [](CATUBEcontrol& p) { p.view().UserSelect(tubeids::kSplitterTabs, 0); };
  const Act visual = [](CATUBEcontrol& p) { p.view().UserSelect(tubeids::kSplitterTabs, 2); };
  Check("top", 2, 20, nullptr, top, {"TubSetBeamSplitterPos 1"});
  Check("visual", 2, 20, nullptr, visual, {"TubSetBeamSplitterPos 3"});
  Check("the setting fails", 2, 20, Failing({"TubSetBeamSplitterPos"}), visual,
        {"TubSetBeamSplitterPos 3", "KyrGetLastError"});
}

TEST(TubeControlCalls, RefreshFromHardware) {
  const Act act = [](CATUBEcontrol& p) { p.RefreshFromHardware(); };
  // The first refresh lets the page take in prisms 1 and 2 and zoom 100. After that prism 2
  // answers 1 instead of 2 and the zoom 130, so the refresh under test meets a change.
  const Script changed = [](TubeRig& r, CTUBEsheet& s) {
    s.controlPage().RefreshFromHardware();
    r.kyr.On("TubGetPrismPos").Handle([](const FakeCall&) { return Result(1); });
    r.kyr.On("TubGetZoomPos").Returns(130);
  };
  Check("tube 2, nothing changed", 2, 20, [](TubeRig&, CTUBEsheet& s) { s.controlPage().RefreshFromHardware(); }, act,
        {"TubGetBeamSplitterPos", "TubGetPrismPos 1", "TubGetPrismPos 2", "TubGetZoomPos"});
  // Compared with the unchanged case, the change of prism 2 costs one more read of it before the
  // zoom is read.
  Check("tube 2, prisms and zoom changed", 2, 20, changed, act,
        {"TubGetBeamSplitterPos", "TubGetPrismPos 1", "TubGetPrismPos 2", "TubGetPrismPos 2", "TubGetZoomPos"});
  // Three prism failures are queued because the changed state leads to three prism reads; with
  // fewer, the last would succeed and lack its report.
  Check("tube 2, reads fail", 2, 20,
        Both(changed, Failing({"TubGetBeamSplitterPos", "TubGetPrismPos", "TubGetPrismPos", "TubGetPrismPos",
                               "TubGetZoomPos"})),
        act,
        {"TubGetBeamSplitterPos", "KyrGetLastError", "TubGetPrismPos 1", "KyrGetLastError", "TubGetPrismPos 2",
         "KyrGetLastError", "TubGetPrismPos 2", "KyrGetLastError", "TubGetZoomPos", "KyrGetLastError"});
  // This tube has one prism to read, and on this stand the refresh leaves out the zoom.
  Check("tube 1 on a second generation stand", 1, 112, nullptr, act, {"TubGetBeamSplitterPos", "TubGetPrismPos 1"});
}

}  // namespace
