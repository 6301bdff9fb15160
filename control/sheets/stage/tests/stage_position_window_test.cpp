/*
 * Drives the stage map window without a screen: a scripted stage answers the driver calls, and a
 * recorded timer service lets a test fire a tick by hand. Each test creates the window at 300 by
 * 200 pixels and reads back its geometry, its choice of scale bar or the recorded calls. The
 * scripted stage is the shared state: a test writes its x and y, and the window sees them at its
 * next read.
 */
#include "control/sheets/stage/stage_position_window.h"

#include <gtest/gtest.h>

#include "control/sheets/stage/tests/stage_test_stage.h"

namespace pelvoran {
namespace {

using testing::ScriptedStage;
using testing::SheetRig;

// The stage is declared before the window, so its answers are in place when the window is built.
// 55 is the id under which the tests look up the window's timer.
struct PosRig : SheetRig {
  PosRig() : stage(kyr), window(kyr, recorded.timers, 55) {}
  ScriptedStage stage;
  CStagePosWnd window;
  StgHandle* handle = qz::testing::FakeKyrApi::Handle<StgHandle>(7);
};

TEST(StagePositionWindow, MarksStandAtMinusOneUntilAStageIsBound) {
  PosRig rig;
  rig.window.OnCreate({0, 0, 300, 200});
  EXPECT_EQ(rig.window.geometry().GetNamedPoint(0), (StagePoint{-1, -1}));
  EXPECT_EQ(rig.window.geometry().NamedPoints()[0].name, "LOAD");
  EXPECT_EQ(rig.window.geometry().NamedPoints()[1].name, "START");
  EXPECT_TRUE(rig.recorded.timers.IsSet(55, kStagePositionTimerId));
  EXPECT_EQ(rig.recorded.timers.Interval(55, kStagePositionTimerId), 250u);
  rig.window.SetStage(rig.handle);
  EXPECT_EQ(rig.kyr.CallsTo("StgSelectUnits")[0].Arg("name"), "Control");
  EXPECT_EQ(rig.window.geometry().GetNamedPoint(0), (StagePoint{1000, 2000}));
  EXPECT_EQ(rig.window.geometry().GetNamedPoint(1), (StagePoint{3000, 4000}));
  // A later handle is stored without reading the points again.
  rig.window.SetStage(qz::testing::FakeKyrApi::Handle<StgHandle>(8));
  // One read for each of the two named points, both from the first handle; a repeat would make
  // four.
  EXPECT_EQ(rig.kyr.CallCount("StgGetSavedPoint"), 2);
}

TEST(StagePositionWindow, ScaleBarPicksTheFirstLengthThatFits) {
  PosRig rig;
  rig.window.OnCreate({0, 0, 300, 200});
  EXPECT_DOUBLE_EQ(CStageUnitScale::Instance().x(), kStageMicronsPerUnit);
  rig.window.SetScale(10000);
  EXPECT_EQ(rig.window.geometry().GetCorner().x, 36183);
  const auto bar = rig.window.ChooseScaleBar();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->length, 29);
  EXPECT_EQ(bar->label, "1 mm");
  struct Case {
    double scale;
    const char* label;
  };
  // With the length inverse to the scale, 1 mm at 29 pixels for 10000 shrinks to about 1 pixel at
  // 300000: 1 cm falls just short of 10 pixels and 10 cm stays just under 100.
  for (const Case c : {Case{200, "10 \xC2\xB5m"}, Case{300000, "10 cm"}, Case{25000000, "1 m"}}) {
    rig.window.SetScale(c.scale);
    const auto b = rig.window.ChooseScaleBar();
    ASSERT_TRUE(b) << c.scale;
    EXPECT_EQ(b->label, c.label);
    EXPECT_GE(b->length, 10);
    EXPECT_LE(b->length, 100);
  }
  rig.window.SetScale(1.0);  // every bar too long
  EXPECT_FALSE(rig.window.ChooseScaleBar());
}

TEST(StagePositionWindow, TimerFollowsTheStageAndRecentresWhenItLeavesTheView) {
  PosRig rig;
  rig.window.SetStage(rig.handle);
  rig.window.OnCreate({0, 0, 300, 200});
  rig.window.SetScale(10000);  // view 0..36183 x 0..24122
  rig.stage.x = 1000;
  rig.stage.y = 1000;
  rig.kyr.ClearCalls();
  ASSERT_TRUE(rig.recorded.timers.Fire(55, kStagePositionTimerId));
  // Both axes come from one read a tick.
  EXPECT_EQ(rig.kyr.CallCount("StgGetPos"), 1);
  EXPECT_EQ(rig.kyr.CallCount("StgGetPosX") + rig.kyr.CallCount("StgGetPosY"), 0);
  EXPECT_EQ(rig.window.geometry().GetOrigin(), (StagePoint{0, 0}));
  EXPECT_EQ(rig.window.geometry().Track().size(), 1u);
  rig.stage.x = 100000;
  rig.stage.y = 50000;
  rig.recorded.timers.Fire(55, kStagePositionTimerId);
  const StagePoint o = rig.window.geometry().GetOrigin();
  const StagePoint c = rig.window.geometry().GetCorner();
  // Half of 36183 is cut to 18091 on each side of 100000, so the view runs from 81909 to 118091.
  EXPECT_EQ(c.x - o.x, 36182);  // the span is kept (to a unit of rounding)
  EXPECT_EQ((o.x + c.x) / 2, 100000);
  EXPECT_EQ((o.y + c.y) / 2, 50000);
  // Negative positions neither draw nor move the view.
  rig.stage.x = -5;
  rig.recorded.timers.Fire(55, kStagePositionTimerId);
  EXPECT_EQ(rig.window.geometry().GetOrigin(), o);
  // Limits read from the stage draw the dashed travel rectangle.
  MapDrawing ops;
  rig.window.OnPaint(ops);
  EXPECT_TRUE(std::holds_alternative<MapRectangle>(ops[1]));
}

TEST(StagePositionWindow, SavedPointsAndDoubleClick) {
  PosRig rig;
  rig.window.SetStage(rig.handle);
  rig.window.OnCreate({0, 0, 300, 200});
  rig.window.SetScale(10000);
  rig.stage.x = 777;
  rig.stage.y = 888;
  rig.window.SetSavedPoint(3);
  EXPECT_EQ(rig.window.points().start, (StagePoint{3000, 4000}));
  rig.window.SetSavedPoint(1);
  EXPECT_EQ(rig.window.points().start, (StagePoint{777, 888}));
  EXPECT_EQ(rig.window.geometry().GetNamedPoint(1), (StagePoint{777, 888}));
  // These calls take 1 for start and 2 for load, while the geometry's indices are 0 for load and 1
  // for start.
  rig.window.GoToSavedPoint(2);
  EXPECT_EQ(rig.stage.x, 1000);
  rig.window.OnLButtonDblClk({150, 100});
  const auto move = rig.kyr.CallsTo("StgSetPosXY").back();
  // The click is in the middle of the 300 pixels, so the target is half of 36183.
  EXPECT_NEAR(move.IntArg("x"), 18091, 1);
  EXPECT_EQ(rig.window.geometry().GetLastTrackPoint(), (StagePoint{rig.stage.x, rig.stage.y}));
  rig.window.OnDestroy();
  EXPECT_FALSE(rig.recorded.timers.IsSet(55, kStagePositionTimerId));
  const auto written = rig.kyr.CallsTo("StgSavePoint");
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[1].IntArg("x"), 777);
}

}  // namespace
}  // namespace pelvoran
