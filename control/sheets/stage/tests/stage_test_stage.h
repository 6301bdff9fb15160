// A scripted XY stage on the fake microscope: positions follow the moves.
#pragma once

#include "control/sheets/motion_light_testing/sheet_rig.h"

namespace pelvoran::testing {

// Tests write the fields directly, and the answers read them at each call, so a change counts from
// the next read. The handlers hold this object's address: it must not be copied or moved, and must
// live as long as calls are made.
struct ScriptedStage {
  ScriptedStage(FakeKyrApi& kyr, int hardwareMode = 1) {
    kyr.On("StgGetHardwareMode").Returns(hardwareMode);
    kyr.On("StgGetPosX").Handle([this](const FakeCall&) { return Result(x); });
    kyr.On("StgGetPosY").Handle([this](const FakeCall&) { return Result(y); });
    kyr.On("StgGetPos").Handle([this](const FakeCall&) { return Result(qz::MakeValuePair(x, y)); });
    kyr.On("StgSetPosXY").Handle([this](const FakeCall& c) {
      // With followMoves off the move still reports success, but the position stays.
      if (followMoves) {
        x = static_cast<int>(c.IntArg("x"));
        y = static_cast<int>(c.IntArg("y"));
      }
      return Result(1);
    });
    // The travel (lowerX..upperX) in position units, the thresholds in
    // motor counts.
    kyr.On("StgGetLowerThresholdXY").Handle([this](const FakeCall&) {
      // With countsPerUnit at 4, an upper limit of 100000 would be reported as 400000.
      return Result(1).Out("x", lowerX * countsPerUnit).Out("y", lowerY * countsPerUnit);
    });
    kyr.On("StgGetUpperThresholdXY").Handle([this](const FakeCall&) {
      return Result(1).Out("x", upperX * countsPerUnit).Out("y", upperY * countsPerUnit);
    });
    kyr.On("StgGetSavedPoint").Handle([this](const FakeCall& c) {
      // Any number other than 0 gets the start point.
      return c.IntArg("n") == 0 ? Result(1).Out("x", loadX).Out("y", loadY) : Result(1).Out("x", startX).Out("y", startY);
    });
  }
  int x = 0, y = 0;
  int countsPerUnit = 1;
  bool followMoves = true;
  int lowerX = 0, lowerY = 0, upperX = 100000, upperY = 50000;
  int loadX = 1000, loadY = 2000, startX = 3000, startY = 4000;
};

}  // namespace pelvoran::testing
