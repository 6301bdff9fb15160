// CManCtrl, the stereo stand's hand control unit with five stored
// positions, and CZoomCtrl, its motor zoom unit. Both talk to their unit
// with raw commands through the logical microscope's pass-through and need
// only an open logical microscope handle. Failures are result values:
// every operation with a result first sets it to -1, then to 0 (done),
// -2 (not open), -3 (exchange failed), -4 (argument out of range) or -5
// (no position stored). CManCtrl is exported by the program under its own
// name.
#pragma once

#include <cstdint>

#include "ZOV/stand_link/commands/stereo_unit_commands.h"
#include "app_common/kyr_api/kyr_api.h"

class __attribute__((visibility("default"))) CManCtrl {
 public:
  // A fixed underlying type: any other value is a valid argument (unit 71).
  enum ManCtrlType : int { ManCtrlFocus = 0, ManCtrlZoom = 1 };

  // Unit 71 for the focus, 61 for the zoom (any other type: 71). kyr null:
  // the real logical microscope.
  explicit CManCtrl(ManCtrlType type = ManCtrlFocus, qz::KyrApi* kyr = nullptr);
  ~CManCtrl();
  CManCtrl& operator=(const CManCtrl& other);

  // 1 when the unit identifies itself ("ORVIA BUJ"); a null handle gives 0.
  int Open(void* microscope);
  // Stores a position in slot 1..5.
  void SavePos(unsigned int slot, std::int32_t position, int* result);
  // The position stored in slot 1..5; 0 unless the result is 0.
  std::int32_t ReportPos(unsigned int slot, int* result);

  int IsOpen() const { return open_; }
  int Unit() const { return unit_; }

 private:
  int open_ = 0;
  void* microscope_ = nullptr;  // not owned
  int unit_ = qzcmd::stereo::hand_unit::kFocusUnit;
  qz::KyrApi* kyr_;
};

class CZoomCtrl {
 public:
  explicit CZoomCtrl(qz::KyrApi* kyr = nullptr);

  // Open when the unit identifies itself ("ORVIA XJ"); then reads both
  // limits. Returns the open flag; a null handle gives 0.
  int Open(void* microscope);
  // Refuses positions outside the limits (-4) without sending.
  void SetPos(unsigned int position, int* result);
  int GetPos(int* result);
  // Positive direction up, negative down, 0 stops.
  void Move(int direction, int* result);
  void Stop(int* result);
  int GetUpperLimit(int* result);
  int GetLowerLimit(int* result);
  int GetListFactor(int* result);
  // Sends the objective's magnification (in thousandths) unless the unit
  // holds it already (-2), then reads the limits again.
  void SetObjective(int value, int* result);
  int GetObjective(int* result);
  int GetExtraFactorFlag(int* result);
  // Follows a set objective; nothing is sent while not open.
  void SendFollowUp(int* result);

  int IsOpen() const { return open_; }
  int upperLimit() const { return upperLimit_; }
  int lowerLimit() const { return lowerLimit_; }

 private:
  // Reads a limit into `limit`; true when the exchange succeeded.
  bool ReadLimit(std::int32_t command, int& limit);
  // A query of the open unit: its number; result 0, -2 or -3.
  int Query(std::int32_t command, int* result);
  // A command of the open unit: result 0, -2 or -3.
  void Command(std::int32_t command, int* result);

  int upperLimit_ = 0;
  int lowerLimit_ = 0;
  int open_ = 0;
  void* microscope_ = nullptr;  // not owned
  qz::KyrApi* kyr_;
};
