// The objective turret's record, shared by the turret and its objective
// position data.
#pragma once

#include <cstdint>
#include <vector>

#include "kyr_internal.h"
#include "qz_kyr.h"

namespace kyr::turret {

// Server functions of the turret: own args, then type id, error flag, record.
using GetIntFn = std::int32_t (*)(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec);
using SetIntFn = std::int32_t (*)(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec);
using ChangesFn = std::int32_t (*)(std::int32_t* position, std::int32_t* immDry, std::int32_t* turretId,
                                   std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec);
using TextFn = std::int32_t (*)(char* buf, std::int32_t size, std::int32_t typeId, std::uint32_t* err,
                                ErrorRecord* rec);
using StateFn = std::int32_t (*)(std::int32_t* words, std::int32_t count, std::int32_t typeId, std::uint32_t* err,
                                 ErrorRecord* rec);
using GetObjSettingsFn = std::int32_t (*)(std::int32_t turretId, std::int32_t control, std::int32_t* f1,
                                          std::int32_t* f2, std::int32_t* f3, std::int32_t* f4, std::int32_t* f5,
                                          std::int32_t* f6, std::int32_t* f7, std::int32_t* f8, std::int32_t* f9,
                                          std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec);
using SetObjSettingsFn = std::int32_t (*)(std::int32_t turretId, std::int32_t control, std::int32_t f1,
                                          std::int32_t f2, std::int32_t f3, std::int32_t f4, std::int32_t f5,
                                          std::int32_t f6, std::int32_t f7, std::int32_t f8, std::int32_t f9,
                                          std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec);

constexpr int kUnitsSize = 30;
constexpr std::int32_t kMaxTableLength = 999;  // sanity bound of TableLength

struct ServerFunctions {
  GetIntFn getTurretID = nullptr;
  SetIntFn setActiveLens = nullptr;
  GetIntFn getActiveLens = nullptr;
  GetIntFn getTurretErr = nullptr;
  ChangesFn getTurretChng = nullptr;
  SetIntFn setTurretMode = nullptr;
  GetIntFn getTurretMode = nullptr;
  GetObjSettingsFn getObjSettings = nullptr;
  SetObjSettingsFn setObjSettings = nullptr;
  GetIntFn getMaxTurretHoles = nullptr;
  SetIntFn setTurretPosRel = nullptr;
  SetIntFn setTurretImmDryMode = nullptr;
  GetIntFn getTurretImmDryMode = nullptr;
  TextFn getTurretDescription = nullptr;  // optional from here on
  TextFn getTurretVersion = nullptr;
  StateFn getTurretState = nullptr;
  GetIntFn getTurretManualControl = nullptr;
  SetIntFn setTurretManualControl = nullptr;
  GetIntFn initializeTurret = nullptr;
  GetIntFn breakTurret = nullptr;
};

}  // namespace kyr::turret

// dataFile, globalSection and operSection of the base belong to the data
// component ("Turret" or "Turret2"); name is the server's component.
struct TurHandle : kyr::ComponentBase {
  char units[kyr::turret::kUnitsSize] = {};
  kyr::turret::ServerFunctions fn;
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
