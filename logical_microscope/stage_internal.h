// The XY stage's component record, shared by its motion and data-file
// sources.
#pragma once

#include <cstdint>

#include "logical_microscope/kyr_internal.h"
#include "logical_microscope/qz_kyr.h"

namespace kyr::stage {

// One axis: its operational section, conversion table and calibration.
struct Axis {
  char section[kSectionSize] = {};
  char dataFile[kPathSize] = {};
  double micronsPerCount = 0.0;
  double speedOfOneCount = 0.0;
  std::int32_t maxCountNo = 0;
  LcvDataHandle* table = nullptr;  // zero-filled block of at least the header's size
};

}  // namespace kyr::stage

// The stage's component handle (base first: the mode is its first field).
struct StgHandle : kyr::Component<qz::server::stage::Functions> {
  kyr::stage::Axis x;
  kyr::stage::Axis y;
  char units[kyr::kSectionSize] = {};
  std::int32_t footswitchCount = 0;
};
