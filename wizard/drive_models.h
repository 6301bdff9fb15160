// The small component models of the stand model: the lamp placeholder, the
// focus drive's mode and thresholds as loaded, and the XY stage with its
// reference run.
#pragma once

#include <string>

namespace sundrell {

class StandBase;

class CLamp {
 public:
  StandBase* stand = nullptr;
  std::string name;
};

class CFDrive {
 public:
  // The hardware mode; on KEV, newer OSKA, PE and generation-2 stands
  // also the thresholds (kept for the restore of the original settings).
  void Load();

  StandBase* stand = nullptr;
  int hardwareMode = 0;
  int upperThreshold = 0;
  int lowerThreshold = 0;
  // Read by the load: only a threshold read is put back.
  bool upperRead = false;
  bool lowerRead = false;
};

class CStage {
 public:
  static constexpr int kLoadPositionX = 720000;
  static constexpr int kLoadPositionY = 320000;
  static constexpr int kReferenceSpeed = 30000;
  static constexpr int kReferenceTimeout = 4000000;
  static constexpr int kNormalTimeout = 40000;

  // The hardware mode and the DAWMIC flag (never cleared).
  void Load();
  // The stage reference run: drives the stage to its ends, centres it and
  // stores the travel range; the focus is retracted first or the user is
  // asked to lower the stage (Cancel ends the run).
  void Init();

  StandBase* stand = nullptr;
  int hardwareMode = 0;
  int speed = kReferenceSpeed;
  int dawmic = 0;

 private:
  void AdjustSpeedToFactors();
  bool RetractFocus(int& savedPosition);
  bool AskToLowerStage();
};

}  // namespace sundrell
