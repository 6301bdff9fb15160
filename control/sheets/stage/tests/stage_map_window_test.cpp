/*
 * Runs the stage map window against a scripted stage and checks where clicks send the stage and
 * what the map then shows. OnCreate picks the mode from hardware, stand and stage type and reads
 * the range; after that a double click or right drag starts a move, and UpdatePosition, called as
 * a poll, brings track, caret and digits up to the stage's position. Tests change the scripted
 * position by hand between polls to play the stage's part. The user settings and the delete track
 * flag are shared with the map by pointer, so a test can change them while the map is live.
 */
#include "control/sheets/stage/stage_map_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <variant>

#include "control/sheets/stage/tests/stage_test_stage.h"

namespace pelvoran {
namespace {

using testing::ScriptedStage;
using testing::SheetRig;

struct MapRig : SheetRig {
  // The defaults give the region mode with hardware present; stand 90 gives the joystick mode and
  // stage type 122 the positioning mode.
  explicit MapRig(int hardware = 1, int standType = 102, int stageType = 0) : stage(kyr, hardware) {
    session.stage = qz::testing::FakeKyrApi::Handle<StgHandle>(7);
    session.standType = standType;
    session.stageType = stageType;
    settings.SetDefaults();
    // Set after SetDefaults, so that the default cannot replace it.
    settings.stageTrace = 1;
    map.SetLinks(&settings, &session, nullptr);
    // The map both reads this flag and sets it back to 0 once the track is cut.
    map.SetDeleteTrackRequest(&deleteTrack);
  }
  ScriptedStage stage;
  CStageMapWnd map;
  int deleteTrack = 0;
};

TEST(StageMapWindow, DemoStageGetsItsTravelAndIsSentToItsStartPoint) {
  MapRig rig(0);
  rig.session.stageTravelHighX = 100000;
  rig.session.stageTravelHighY = 50000;
  ASSERT_EQ(rig.map.OnCreate({0, 0, 220, 150}), 0);
  EXPECT_EQ(rig.map.mode(), CStageMapWnd::Mode::Region);
  EXPECT_EQ(rig.map.upper(), (StagePoint{100000, 50000})) << "the travel of the stage's unit table";
  EXPECT_EQ(rig.map.lower(), (StagePoint{0, 0}));
  EXPECT_EQ(rig.map.orientation(), 1);
  const auto moves = rig.kyr.CallsTo("StgSetPosXY");
  // Creation makes exactly one move, to the fixed start point, which does not depend on the
  // travel.
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].IntArg("x"), 10000);
  EXPECT_EQ(moves[0].IntArg("y"), 10000);
}

// The map spans the stage's travel as its unit tables give it, in position
// units, with or without hardware (the thresholds are in motor counts), and
// a double click drives to the point clicked.
TEST(StageMapWindow, MapSpansTheTravelAndADoubleClickGoesWhereClicked) {
  for (int hardware : {0, 1}) {
    for (int stand : {102, 3}) {
      SCOPED_TRACE("hardware " + std::to_string(hardware) + " stand " + std::to_string(stand));
      MapRig rig(hardware, stand);
      rig.session.stageTravelHighX = rig.stage.upperX = 130000;
      rig.session.stageTravelHighY = rig.stage.upperY = 85000;
      // With a factor other than 1, motor counts and position units differ, so a map that mixed
      // them up would fail the checks below.
      rig.stage.countsPerUnit = 4;
      rig.map.OnCreate({0, 0, 260, 170});
      EXPECT_EQ(rig.map.upper(), (StagePoint{130000, 85000}));
      EXPECT_EQ(rig.map.lower(), (StagePoint{0, 0}));
      // 130000 units on 260 pixels and 85000 on 170 are both 500 to a pixel, so the click means
      // 130 * 500 = 65000 and 85 * 500 = 42500.
      rig.map.OnLButtonDblClk({130, 85});
      EXPECT_EQ(rig.stage.x, 65000);
      EXPECT_EQ(rig.stage.y, 42500);
      rig.map.UpdatePosition();
      EXPECT_EQ(rig.map.caret(), (qzui::Point{125, 80})) << "the caret (9 x 9, drawn from its corner) on the click";
    }
  }
}

// The track and the caret start where the stage stands, whatever the
// orientation: no line from a point the stage has not been at.
TEST(StageMapWindow, TheTrackStartsWhereTheStageStands) {
  for (int orientation : {1, 2, 3, 4}) {
    SCOPED_TRACE("orientation " + std::to_string(orientation));
    MapRig rig;
    rig.session.stageTravelHighX = rig.stage.upperX = 100000;
    rig.session.stageTravelHighY = rig.stage.upperY = 80000;
    // The stored region equals the whole travel. It is there to bring in the orientation, which
    // creation takes from the settings.
    rig.settings.scanRegionLeft = 0;
    rig.settings.scanRegionTop = 0;
    rig.settings.scanRegionWidth = 100000;
    rig.settings.scanRegionHeight = 80000;
    rig.settings.scanRegionOrientation = orientation;
    rig.stage.x = 30000;
    rig.stage.y = 20000;
    rig.map.OnCreate({0, 0, 200, 160});
    // Orientation 1 leaves (30000, 20000) as it is, at pixel (60, 40). Orientation 4 mirrors both
    // axes to (70000, 60000), at pixel (140, 120).
    const StagePoint here = rig.map.OffsetOf(30000, 20000);
    ASSERT_EQ(rig.map.regionTrack().size(), 2u);
    EXPECT_EQ(rig.map.regionTrack().back(), here);
    rig.map.UpdatePosition();
    MapDrawing ops;
    rig.map.OnPaint(ops);
    const auto at = rig.map.WindowPointOfOffset(here);
    ASSERT_TRUE(at.has_value());
    for (const MapOp& op : ops) {
      if (const auto* line = std::get_if<MapLine>(&op)) {
        for (const qzui::Point p : {line->a, line->b}) {
          // Two pixels leave room for a mark around the point itself, while a line from a corner
          // or from the unmirrored position would be much longer.
          EXPECT_LE(std::abs(p.x - at->x), 2) << "a track line from " << p.x << ", " << p.y;
          EXPECT_LE(std::abs(p.y - at->y), 2) << "a track line from " << p.x << ", " << p.y;
        }
      }
    }
    ASSERT_TRUE(rig.map.caret().has_value());
    EXPECT_EQ(*rig.map.caret(), (qzui::Point{at->x - 5, at->y - 5}));
  }
}

TEST(StageMapWindow, StoredScanRegionReplacesTheTravelRange) {
  MapRig rig;
  rig.settings.scanRegionLeft = 1000;
  rig.settings.scanRegionTop = 2000;
  rig.settings.scanRegionWidth = 30000;
  rig.settings.scanRegionHeight = 20000;
  rig.settings.scanRegionOrientation = 2;
  rig.map.OnCreate({0, 0, 220, 150});
  // The settings hold a corner and a size, the map two corners: 1000 + 30000 = 31000 and 2000 +
  // 20000 = 22000.
  EXPECT_EQ(rig.map.upper(), (StagePoint{31000, 22000}));
  EXPECT_EQ(rig.map.lower(), (StagePoint{1000, 2000}));
  EXPECT_EQ(rig.map.orientation(), 2);
}

TEST(StageMapWindow, RegionConversionsFollowTheOrientation) {
  MapRig rig;
  rig.map.OnCreate({0, 0, 200, 100});  // lower (0, 0), upper (100000, 50000)
  struct Case {
    int orientation;
    StagePoint offset;  // of stage point (20000, 10000)
  };
  // Orientation 2 mirrors x, 100000 - 20000 = 80000; orientation 3 mirrors y, 50000 - 10000 =
  // 40000; orientation 4 does both. TargetOfOffset has to undo each of them.
  for (const Case c : {Case{1, {20000, 10000}}, Case{2, {80000, 10000}}, Case{3, {20000, 40000}},
                       Case{4, {80000, 40000}}}) {
    SCOPED_TRACE(c.orientation);
    rig.map.SetOrientation(c.orientation);
    EXPECT_EQ(rig.map.OffsetOf(20000, 10000), c.offset);
    EXPECT_EQ(rig.map.TargetOfOffset(c.offset), (StagePoint{20000, 10000}));
  }
  // Window points convert from offsets, in which the orientation is already applied, at 500 units
  // to a pixel.
  EXPECT_EQ(rig.map.WindowPointOfOffset({50000, 25000}), (qzui::Point{100, 50}));
  EXPECT_EQ(rig.map.OffsetOfWindowPoint({100, 50}), (StagePoint{50000, 25000}));
}

TEST(StageMapWindow, EmptySpanOrWindowDrawsNothingAndMovesNothing) {
  MapRig rig;
  rig.stage.upperX = 0;  // lower x = upper x
  rig.map.OnCreate({0, 0, 200, 100});
  EXPECT_FALSE(rig.map.WindowPointOfOffset({10, 10}));
  // Adds the second empty case: with no client area there is no scale from pixels to units either,
  // so the double click has no target to send.
  rig.map.SetClientRect({0, 0, 0, 0});
  EXPECT_FALSE(rig.map.OffsetOfWindowPoint({0, 0}));
  rig.kyr.ClearCalls();
  rig.map.OnLButtonDblClk({0, 0});
  EXPECT_EQ(rig.kyr.CallCount("StgSetPosXY"), 0);
  MapDrawing ops;
  rig.map.OnPaint(ops);  // no division by zero
}

TEST(StageMapWindow, DoubleClickOutsideTheClientAreaMovesNothing) {
  MapRig rig;
  rig.map.OnCreate({0, 0, 200, 100});
  rig.kyr.ClearCalls();
  // x = 250 lies past the 200 pixel width. It must be ignored rather than scaled to 125000, beyond
  // the upper end of 100000.
  rig.map.OnLButtonDblClk({250, 50});
  EXPECT_EQ(rig.kyr.CallCount("StgSetPosXY"), 0);
  rig.map.OnLButtonDblClk({100, 50});
  ASSERT_EQ(rig.kyr.CallCount("StgSetPosXY"), 1);
  EXPECT_EQ(rig.stage.x, 50000);
  EXPECT_EQ(rig.stage.y, 25000);
}

TEST(StageMapWindow, PendingTargetHoldsTheMapUntilReachedOrSettledElsewhere) {
  MapRig rig;
  rig.map.OnCreate({0, 0, 200, 100});
  // The stage accepts the move but stays put, so the test decides where and when it arrives.
  rig.stage.followMoves = false;
  rig.map.OnLButtonDblClk({100, 50});
  ASSERT_TRUE(rig.map.targetPending());
  EXPECT_EQ(rig.map.target(), (StagePoint{50000, 25000}));
  // The stage stops short of the target: the map waits a few polls, then
  // drops the target and follows the stage again.
  rig.stage.x = 49990;
  rig.stage.y = 25000;
  // UpdatePosition returns 0 while it holds the map for the target. This poll and the loop make
  // kPendingTargetSettlePolls held polls in all, and the one after them gives up.
  EXPECT_EQ(rig.map.UpdatePosition(), 0);
  for (int i = 1; i < kPendingTargetSettlePolls; ++i) EXPECT_EQ(rig.map.UpdatePosition(), 0);
  EXPECT_EQ(rig.map.UpdatePosition(), 1);
  EXPECT_FALSE(rig.map.targetPending());
  // The digits show where the stage really stopped, not the target of 50000.
  EXPECT_EQ(rig.map.digitsX(), 49990);
  // Reaching the target exactly releases it at once; STOP drops it too.
  rig.map.OnLButtonDblClk({20, 10});
  rig.stage.x = 10000;
  rig.stage.y = 5000;
  EXPECT_EQ(rig.map.UpdatePosition(), 1);
  EXPECT_FALSE(rig.map.targetPending());
  rig.map.OnLButtonDblClk({40, 10});
  // The stage still stands at (10000, 5000), not at the new target of (20000, 5000), so only the
  // drop can let the next poll through.
  rig.map.DropGoToTarget();
  EXPECT_EQ(rig.map.UpdatePosition(), 1);
}

TEST(StageMapWindow, RegionTrackRestartsAt150Points) {
  MapRig rig;
  rig.map.OnCreate({0, 0, 200, 100});
  EXPECT_EQ(rig.map.regionTrack().size(), 2u);
  // Ends only because every poll adds a point. Each step is 10 units, far less than the 500 of a
  // pixel, so the track compares stage positions and not pixels.
  for (int i = 1; rig.map.regionTrack().size() < kRegionTrackLimit - 1; ++i) {
    rig.stage.x = i * 10;
    rig.map.UpdatePosition();
  }
  // With the track one point below kRegionTrackLimit and a delete request pending, the next poll
  // keeps just the point it has read and clears the request.
  rig.deleteTrack = 1;
  rig.stage.x = 99999;
  rig.map.UpdatePosition();
  ASSERT_EQ(rig.map.regionTrack().size(), 1u);
  EXPECT_EQ(rig.map.regionTrack().front(), (StagePoint{99999, 0}));
  EXPECT_EQ(rig.deleteTrack, 0);
}

TEST(StageMapWindow, DeleteTrackRequestKeepsOnlyTheNewestPoint) {
  MapRig rig;
  rig.map.OnCreate({0, 0, 200, 100});
  for (int i = 1; i <= 5; ++i) {
    rig.stage.x = i * 1000;
    rig.map.UpdatePosition();
  }
  rig.deleteTrack = 1;
  MapDrawing ops;
  // Painting serves the request as well, without waiting for a poll. The newest point stays
  // because the caret is placed from it: 5000 / 500 = pixel 10, less 5 for the caret's corner.
  rig.map.OnPaint(ops);
  EXPECT_EQ(rig.deleteTrack, 0);
  ASSERT_EQ(rig.map.regionTrack().size(), 1u);
  EXPECT_EQ(rig.map.regionTrack().front(), (StagePoint{5000, 0}));
  ASSERT_TRUE(rig.map.caret());
  EXPECT_EQ(*rig.map.caret(), (qzui::Point{10 - 5, -5}));
}

TEST(StageMapWindow, RightDragRunsTowardsTheQuadrantsLimitUntilReleasedOrCaptureLost) {
  MapRig rig(1, 90);
  rig.stage.upperX = 200000;
  rig.stage.upperY = 100000;
  rig.map.OnCreate({0, 0, 200, 100});
  EXPECT_EQ(rig.map.mode(), CStageMapWnd::Mode::Joystick);
  EXPECT_EQ(rig.kyr.CallsTo("StgSetAckMode").back().IntArg("mode"), 0);
  // Puts the centre at (100, 50). The quadrant of a drag and the distance of a double click are
  // both taken from it, so it has to come before them.
  rig.map.DrawCrossHair();
  rig.map.UpdatePosition();  // reads the travel limits
  EXPECT_EQ(rig.map.travelLimit(), (StagePoint{200000, 100000}));
  rig.stage.x = 5000;
  rig.stage.y = 7000;
  struct Case {
    qzui::Point at;
    StagePoint move;
  };
  // The quadrant gives the signs: right of the centre runs to higher x, above it to higher y. The
  // first case runs 200000 - 1000 - 5000 = 194000, which ends 1000 short of the upper limit.
  for (const Case c : {Case{{110, 40}, {200000 - 1000 - 5000, 100000 - 1000 - 7000}},
                       Case{{110, 60}, {200000 - 1000 - 5000, -(1000 + 7000)}},
                       Case{{90, 60}, {-(1000 + 5000), -(1000 + 7000)}},
                       Case{{90, 40}, {-(1000 + 5000), 100000 - 1000 - 7000}}}) {
    EXPECT_EQ(rig.map.RightDragMove(c.at, 5000, 7000), c.move);
  }
  rig.kyr.ClearCalls();
  rig.map.OnRButtonDown({110, 40});
  ASSERT_EQ(rig.kyr.CallCount("StgSetPosXYOffs"), 1);
  EXPECT_EQ(rig.kyr.CallsTo("StgSetPosXYOffs")[0].IntArg("dx"), 194000);
  rig.map.OnRButtonDown({10, 10});  // a running drag is not restarted
  EXPECT_EQ(rig.kyr.CallCount("StgSetPosXYOffs"), 1);
  rig.map.OnCaptureLost();
  EXPECT_EQ(rig.kyr.CallCount("StgBreak"), 1);
  EXPECT_FALSE(rig.map.dragging());
  // Losing the capture has already ended the drag, so the button's release must not send a second
  // StgBreak.
  rig.map.OnRButtonUp();
  EXPECT_EQ(rig.kyr.CallCount("StgBreak"), 1);
  // A double click moves relative to the cross hair.
  rig.map.OnLButtonDblClk({103, 48});
  const auto offs = rig.kyr.CallsTo("StgSetPosXYOffs").back();
  EXPECT_EQ(offs.IntArg("dx"), 300);
  EXPECT_EQ(offs.IntArg("dy"), 200);
}

TEST(StageMapWindow, PositioningStageDrawsThroughItsGeometry) {
  MapRig rig(1, 102, 122);
  rig.stage.x = 50000;
  rig.stage.y = 25000;
  rig.map.OnCreate({0, 0, 200, 100});
  ASSERT_NE(rig.map.geometry(), nullptr);
  EXPECT_EQ(rig.map.geometry()->GetCorner(), (StagePoint{100000, 50000}));
  EXPECT_EQ(rig.map.geometry()->GetNamedPoint(0), (StagePoint{1000, 2000}));
  EXPECT_EQ(rig.map.geometry()->NamedPoints()[1].name, "Start");
  rig.map.SetRegion(10, 20, 30000, 40000);
  EXPECT_EQ(rig.kyr.CallCount("StgSetLowerThresholdXY"), 1);
  // The region goes to two places, the thresholds of the stage and the range of the geometry,
  // which have to agree for clicks to land where the map shows them.
  EXPECT_EQ(rig.map.geometry()->GetOrigin(), (StagePoint{10, 20}));
  // Brings back the full range, so that a pixel is 500 units again and the click at 50 means
  // 25000.
  rig.map.SetRegion(0, 0, 100000, 50000);
  rig.kyr.ClearCalls();
  rig.map.OnLButtonDblClk({50, 50});
  const auto move = rig.kyr.CallsTo("StgSetPosXY");
  ASSERT_EQ(move.size(), 1u);
  EXPECT_EQ(move[0].IntArg("x"), 25000);
  const auto timeouts = rig.kyr.CallsTo("StgSetTimeout");
  ASSERT_EQ(timeouts.size(), 2u);
  EXPECT_EQ(timeouts[0].IntArg("timeout"), kStageMoveTimeout);
  EXPECT_EQ(timeouts[1].IntArg("timeout"), kStageNormalTimeout);
  EXPECT_EQ(rig.map.digitsX(), 25000);
  // One point from creation and one from the position read after the move.
  EXPECT_EQ(rig.map.geometry()->Track().size(), 2u);
}

// The settle counter with the main dialog's autofocus open.
TEST(StageMapWindow, SettledMoveStartsTheAutofocusAndReportsItsFailure) {
  testing::ShellRig shell;
  ASSERT_EQ(shell.Start(), 1);
  CTest1Dlg& dlg = *shell.dlg;
  ASSERT_NE(dlg.autofocusSheet(), nullptr);
  ASSERT_EQ(dlg.autofocusOpen, 1);
  dlg.userSettings().autofocusAfterStageMove = 1;
  ScriptedStage stage(shell.kyr);
  CMicSession& session = dlg.session();
  CStageMapWnd map;
  map.SetLinks(&dlg.userSettings(), &session, &dlg);
  map.OnCreate({0, 0, 200, 100});
  // A result of 0 is the failure that has to reach the autofocus sheet as an error report.
  shell.kyr.On("af_ShortRangeFocus").Returns(0);
  // Calls and log are emptied after creation, so the counts below hold only what the polls cause.
  shell.kyr.ClearCalls();
  shell.TakeLog();
  stage.x = 100;
  map.UpdatePosition();  // moved: counter 1
  EXPECT_TRUE(map.moving());
  for (int i = 0; i < 2; ++i) map.UpdatePosition();
  EXPECT_EQ(shell.kyr.CallCount("af_ShortRangeFocus"), 0);
  // The move set the counter to 1 and two still polls brought it to 3; this one makes 4, which
  // starts the autofocus and puts the counter back to 0.
  map.UpdatePosition();  // still for the third time: counter 4
  EXPECT_EQ(shell.kyr.CallCount("af_ShortRangeFocus"), 1);
  EXPECT_FALSE(map.moving());
  EXPECT_EQ(map.settleCounter(), 0);
  const auto log = shell.TakeLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "af.ReportAutofocusError 0"), log.end());
  // Standing still without a move starts nothing.
  for (int i = 0; i < 6; ++i) map.UpdatePosition();
  EXPECT_EQ(shell.kyr.CallCount("af_ShortRangeFocus"), 1);
  // Five polls of movement start it as well.
  for (int i = 1; i <= 5; ++i) {
    // Every poll has to see a new position, since a repeated one would count as standing still.
    stage.x = 100 + i * 10;
    map.UpdatePosition();
  }
  EXPECT_EQ(shell.kyr.CallCount("af_ShortRangeFocus"), 2);
  // The setting is read while the map runs: the same five moving polls now start nothing, and the
  // count stays at 2.
  dlg.userSettings().autofocusAfterStageMove = 0;
  for (int i = 1; i <= 5; ++i) {
    stage.x = 500 + i * 10;
    map.UpdatePosition();
  }
  EXPECT_EQ(shell.kyr.CallCount("af_ShortRangeFocus"), 2);
}

}  // namespace
}  // namespace pelvoran
