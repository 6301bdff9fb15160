// The calls of the logical microscope each handler of the stage map window
// makes, in order, with the error reports (KyrGetLastError) and the wait
// cursor of the control page among them: when everything succeeds and with
// failing calls, in the three modes of the map.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app_common/kyr_api/testing/call_scripts.h"
#include "control/sheets/stage/stage_map_window.h"
#include "control/sheets/stage/tests/stage_test_stage.h"

namespace pelvoran {
namespace {

using testing::ScriptedStage;
using testing::SheetRig;
using Lines = std::vector<std::string>;

// The control page's side, logged among the facade calls.
struct LoggingHost : StageMapHost {
  explicit LoggingHost(qz::testing::FakeKyrApi& kyr) : kyr(kyr) {}
  void UpdateSpeed() override { Log("host: speed"); }
  void ShowWaitCursor(bool on) override { Log(on ? "host: wait on" : "host: wait off"); }
  // Stamps the line with the number of facade calls made so far, which lets MapRig::Log put it
  // back between the right two calls.
  void Log(const std::string& line) { lines.push_back({kyr.calls().size(), line}); }
  qz::testing::FakeKyrApi& kyr;
  std::vector<std::pair<std::size_t, std::string>> lines;  // after that many calls
};

struct MapRig : SheetRig {
  // The stage handle only has to be non-null. The position is set here, before any map is created,
  // so creation already reads (20000, 10000).
  MapRig(int hardware, int standType, int stageType) : stage(kyr, hardware) {
    session.stage = qz::testing::FakeKyrApi::Handle<StgHandle>(7);
    session.standType = standType;
    session.stageType = stageType;
    settings.SetDefaults();
    map.SetLinks(&settings, &session, nullptr);
    map.SetHost(&host);
    stage.x = 20000;
    stage.y = 10000;
  }
  // The calls and the host's lines since the last Clear, in order; handles
  // and out-parameters left out.
  Lines Log() const {
    Lines log;
    auto host = this->host.lines.begin();
    const auto& calls = kyr.calls();
    // Runs one step past the last call, so that host lines logged after it are still merged; the
    // break keeps that extra step from reading calls[size].
    for (std::size_t i = 0; i <= calls.size(); ++i) {
      for (; host != this->host.lines.end() && host->first == i; ++host) log.push_back(host->second);
      if (i == calls.size()) break;
      std::string line = calls[i].function;
      for (const auto& arg : calls[i].args)
        if (arg.text != "<out>" && arg.text.rfind("0x", 0) != 0) line += " " + arg.text;
      log.push_back(line);
    }
    return log;
  }
  void Clear() {
    // Both lists have to be emptied together: a host line keeps a call count, and a stale count
    // would no longer match the shortened call list, holding back the lines behind it.
    kyr.ClearCalls();
    host.lines.clear();
  }
  ScriptedStage stage;
  LoggingHost host{kyr};
  // Declared after the host, so it is destroyed first, while the host it was given still exists.
  CStageMapWnd map;
};

using Scripts = qz::testing::CallScripts<MapRig>;
using Script = Scripts::Script;
using Act = std::function<void(MapRig&)>;

struct MapKind {
  int hardware, standType, stageType;
};
constexpr MapKind kPositioning{1, 102, 122};  // a DAW stage
constexpr MapKind kJoystick{1, 90, 0};        // a GY stand
// Differs from kPositioning only in the stage type, which is what selects the mode on this stand.
constexpr MapKind kRegion{1, 102, 0};
constexpr MapKind kDemoRegion{0, 102, 0};
constexpr MapKind kPeRegion{1, 20, 0};

// The next call of each function fails.
Script Failing(std::initializer_list<const char*> functions) { return Scripts::Failing(functions, qz::testing::Failure(3, 2, 840)); }


// The map on the stage at (20000, 10000) with the thresholds (0, 0) and
// (100000, 50000): created in a 200 x 100 window unless create is false.
void Check(const char* what, MapKind kind, bool create, const Script& script, const Act& act, const Lines& calls) {
  SCOPED_TRACE(what);
  MapRig rig(kind.hardware, kind.standType, kind.stageType);
  // Creation comes before the script and before Clear. Otherwise it would use up the failures
  // meant for the act, and its own calls would appear in the log.
  if (create) rig.map.OnCreate({0, 0, 200, 100});
  if (script) script(rig);
  rig.Clear();
  act(rig);
  const Lines actual = rig.Log();
  EXPECT_EQ(actual, calls) << "actual: " << qz::testing::QuotedLines(actual);
}

TEST(StageMapCalls, Create) {
  const Act act = [](MapRig& r) { r.map.OnCreate({0, 0, 200, 100}); };
  // The two saved points are read only in this mode, and before the hardware is asked for anything
  // else.
  Check("positioning", kPositioning, false, nullptr, act,
        {"StgGetSavedPoint 0", "StgGetSavedPoint 1", "StgGetHardwareMode", "StgGetLowerThresholdXY",
         "StgGetUpperThresholdXY", "StgGetPosX", "StgGetPosY"});
  Check("joystick", kJoystick, false, nullptr, act,
        {"StgGetHardwareMode", "StgGetLowerThresholdXY", "StgGetUpperThresholdXY", "StgGetPosX", "StgGetPosY",
         "StgSetAckMode 0"});
  // Without hardware no thresholds are read; the stage is sent to (10000, 10000) and its position
  // read afterwards.
  Check("demo region", kDemoRegion, false, nullptr, act,
        {"StgGetHardwareMode", "StgSetPosXY 10000 10000", "StgGetPosX", "StgGetPosY"});
  // A failed StgGetHardwareMode is handled like a stage without hardware: the thresholds are
  // skipped and the start move is made. None of the failures during creation leads to
  // KyrGetLastError.
  Check("positioning, calls fail", kPositioning, false,
        Failing({"StgGetSavedPoint", "StgGetHardwareMode", "StgGetPosX"}), act,
        {"StgGetSavedPoint 0", "StgGetSavedPoint 1", "StgGetHardwareMode", "StgSetPosXY 10000 10000", "StgGetPosX",
         "StgGetPosY"});
  Check("joystick, calls fail", kJoystick, false,
        Failing({"StgGetLowerThresholdXY", "StgGetUpperThresholdXY", "StgGetPosY", "StgSetAckMode"}), act,
        {"StgGetHardwareMode", "StgGetLowerThresholdXY", "StgGetUpperThresholdXY", "StgGetPosX", "StgGetPosY",
         "StgSetAckMode 0"});
  Check("demo region, the move fails", kDemoRegion, false, Failing({"StgSetPosXY"}), act,
        {"StgGetHardwareMode", "StgSetPosXY 10000 10000", "StgGetPosX", "StgGetPosY"});
}

TEST(StageMapCalls, UpdatePosition) {
  const Act act = [](MapRig& r) { r.map.UpdatePosition(); };
  // The joystick map also reads the upper threshold on a poll, for the limits of the right drag.
  Check("joystick", kJoystick, true, nullptr, act, {"StgGetPos", "StgGetUpperThresholdXY"});
  Check("region", kRegion, true, nullptr, act, {"StgGetPos"});
  // A failed position read does not stop the threshold read, and neither failure is reported.
  Check("joystick, reads fail", kJoystick, true, Failing({"StgGetPos", "StgGetUpperThresholdXY"}), act,
        {"StgGetPos", "StgGetUpperThresholdXY"});
}

TEST(StageMapCalls, ReloadMarks) {
  const Act act = [](MapRig& r) { r.map.ReloadMarks(); };
  Check("positioning", kPositioning, true, nullptr, act, {"StgGetSavedPoint 0", "StgGetSavedPoint 1"});
  // Only the first read is scripted to fail; the start point is still read after it.
  Check("the load point read fails", kPositioning, true, Failing({"StgGetSavedPoint"}), act,
        {"StgGetSavedPoint 0", "StgGetSavedPoint 1"});
}

TEST(StageMapCalls, SetRegion) {
  const Act act = [](MapRig& r) { r.map.SetRegion(100, 200, 90000, 40000); };
  Check("positioning", kPositioning, true, nullptr, act,
        {"StgGetHardwareMode", "StgSetLowerThresholdXY 100 200", "StgSetUpperThresholdXY 90000 40000"});
  // The two settings are independent: the upper one is sent even though the lower one failed, and
  // each failure is reported before the next call.
  Check("the settings fail", kPositioning, true, Failing({"StgSetLowerThresholdXY", "StgSetUpperThresholdXY"}), act,
        {"StgGetHardwareMode", "StgSetLowerThresholdXY 100 200", "KyrGetLastError",
         "StgSetUpperThresholdXY 90000 40000", "KyrGetLastError"});
}

TEST(StageMapCalls, DoubleClick) {
  const Act act = [](MapRig& r) { r.map.OnLButtonDblClk({100, 50}); };
  // 200 x 100 pixels show 100000 x 50000 units, 500 to a pixel, so the click at (100, 50) goes to
  // (50000, 25000). The long timeout has to be in force before the move and is put back after it.
  Check("positioning", kPositioning, true, nullptr, act,
        {"host: wait on", "StgSetTimeout 4000000", "host: speed", "StgSetPosXY 50000 25000", "host: wait off",
         "StgSetTimeout 20000", "StgGetPos"});
  // The failed timeout neither stops the move nor is reported. The single error report belongs to
  // the move, and the normal timeout is restored all the same.
  Check("positioning, the move fails", kPositioning, true, Failing({"StgSetTimeout", "StgSetPosXY"}), act,
        {"host: wait on", "StgSetTimeout 4000000", "host: speed", "StgSetPosXY 50000 25000", "host: wait off",
         "KyrGetLastError", "StgSetTimeout 20000", "StgGetPos"});
  // The move is relative, 100 units to a pixel. DrawCrossHair has not run, so the distance counts
  // from (0, 0): 100 * 100 = 10000 across, and -50 * 100 = -5000 because window y grows downwards.
  Check("joystick", kJoystick, true, nullptr, act, {"StgSetPosXYOffs 10000 -5000"});
  Check("joystick, the move fails", kJoystick, true, Failing({"StgSetPosXYOffs"}), act,
        {"StgSetPosXYOffs 10000 -5000"});
  // Here the move runs under the normal timeout and without a wait cursor.
  Check("region", kRegion, true, nullptr, act, {"host: speed", "StgSetPosXY 50000 25000", "StgGetPos"});
  Check("region, the move fails", kRegion, true, Failing({"StgSetPosXY"}), act,
        {"host: speed", "StgSetPosXY 50000 25000", "KyrGetLastError", "StgGetPos"});
  // On this stand the region map takes the long timeout too, but restores it before the wait
  // cursor goes, the reverse of the positioning map. The position is read twice.
  Check("region on a PE stand", kPeRegion, true, nullptr, act,
        {"host: wait on", "StgSetTimeout 4000000", "host: speed", "StgSetPosXY 50000 25000", "StgSetTimeout 20000",
         "host: wait off", "StgGetPos", "StgGetPos"});
  Check("region on a PE stand, the move fails", kPeRegion, true, Failing({"StgSetTimeout", "StgSetPosXY"}), act,
        {"host: wait on", "StgSetTimeout 4000000", "host: speed", "StgSetPosXY 50000 25000", "KyrGetLastError",
         "StgSetTimeout 20000", "host: wait off", "StgGetPos", "StgGetPos"});
}

TEST(StageMapCalls, RightDrag) {
  const Act act = [](MapRig& r) {
    r.map.OnRButtonDown({150, 20});
    r.map.OnRButtonUp();
  };
  // UpdatePosition has not run, so the upper threshold of 100000 is not yet the drag's limit; with
  // it the run in x would be 100000 - 1000 - 20000 = 79000.
  Check("joystick", kJoystick, true, nullptr, act,
        {"StgGetPosX", "StgGetPosY", "StgSetPosXYOffs 964999 -12000", "StgBreak"});
  // The failed read leaves x at 0 instead of 20000, so the run is 20000 longer: 984999. StgBreak
  // is sent on release even though the move failed.
  Check("joystick, calls fail", kJoystick, true, Failing({"StgGetPosX", "StgSetPosXYOffs", "StgBreak"}), act,
        {"StgGetPosX", "StgGetPosY", "StgSetPosXYOffs 984999 -12000", "StgBreak"});
}

}  // namespace
}  // namespace pelvoran
