// The objective turret's record, shared by the turret and its objective
// position data.
#pragma once

#include <cstdint>
#include <vector>

#include "logical_microscope/kyr_internal.h"
#include "logical_microscope/qz_kyr.h"

namespace kyr::turret {

constexpr int kUnitsSize = 30;
constexpr std::int32_t kMaxTableLength = 999;  // sanity bound of TableLength

}  // namespace kyr::turret

// dataFile, globalSection and operSection of the base belong to the data
// component ("Turret" or "Turret2"); name is the server's component.
struct TurHandle : kyr::Component<qz::server::turret::Functions> {
  char units[kyr::turret::kUnitsSize] = {};
  std::int32_t tableLength = 0;
  std::vector<std::int32_t> controlColumn;  // row i: control value
  std::vector<std::int32_t> unitColumn;     // row i: position in the selected unit
  std::int32_t turretId = 0;
  std::int32_t currentControl = 0;
  std::int32_t currentPosition = 0;
  std::int32_t stereoStand = 0;
};

namespace kyr::turret {

// Row of the first unit column value equal to position, -1 for none.
int RowOfPosition(const TurHandle& h, std::int32_t position);
// Row of the first control column value equal to control, -1 for none.
int RowOfControl(const TurHandle& h, std::int32_t control);
// Place of columnName in key ColumnName of the operational section (from
// 1), 0 when it is not there.
std::int32_t ColumnNumber(const TurHandle& h, const char* columnName);

}  // namespace kyr::turret
