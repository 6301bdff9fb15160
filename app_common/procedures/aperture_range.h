// The aperture diaphragm's position range as the transmitted-light module
// gives it: read until one read succeeds, then kept for the life of the
// object (the program keeps one engine and one condenser table).
#pragma once

#include "app_common/procedures/ujo2_owner.h"

namespace qz {

class ApertureRange {
 public:
  // Reads the range unless it was read; an error is reported and the next
  // call reads again. Without the module nothing is read.
  void Read(Ujo2Owner* owner);
  int Largest() const { return largest_; }    // 41 until read
  int Smallest() const { return smallest_; }  // 0 until read

 private:
  bool read_ = false;
  int largest_ = 41;
  int smallest_ = 0;
};

}  // namespace qz
