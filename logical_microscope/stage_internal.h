// The XY stage's component record, shared by its motion and data-file
// sources.
#pragma once

#include <cstdint>

#include "kyr_internal.h"
#include "qz_kyr.h"

namespace kyr::stage {

using GetIntFn = std::int32_t (*)(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec);
using SetIntFn = std::int32_t (*)(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec);
using SetPairFn = std::int32_t (*)(std::int32_t x, std::int32_t y, std::int32_t typeId, std::uint32_t* err,
                                   ErrorRecord* rec);
using GetPairFn = std::int32_t (*)(std::int32_t* x, std::int32_t* y, std::int32_t typeId, std::uint32_t* err,
                                   ErrorRecord* rec);
using GetPositionFn = std::int64_t (*)(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec);
using GetChangeFn = std::int32_t (*)(std::int32_t* x, std::int32_t* y, std::int32_t* third, std::int32_t typeId,
                                     std::uint32_t* err, ErrorRecord* rec);
using DynamicsFn = std::int32_t (*)(std::int32_t curve, std::int32_t part, std::int32_t* values, std::int32_t count,
                                    std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec);
using TextFn = std::int32_t (*)(char* buf, std::int32_t size, std::int32_t typeId, std::uint32_t* err,
                                ErrorRecord* rec);
using GetStateFn = std::int32_t (*)(std::int32_t* values, std::int32_t count, std::int32_t typeId,
                                    std::uint32_t* err, ErrorRecord* rec);

// Server functions of the stage, in the order of its tag table.
struct StageServer {
  SetPairFn setPosition = nullptr;
  SetPairFn setPositionOffsets = nullptr;
  GetPositionFn getPosition = nullptr;
  GetIntFn getErr = nullptr;
  GetChangeFn getChange = nullptr;
  SetPairFn setSpeed = nullptr;
  GetPairFn getSpeed = nullptr;
  GetIntFn breakMotion = nullptr;
  SetPairFn setLowerThreshold = nullptr;
  GetPairFn getLowerThreshold = nullptr;
  SetPairFn setUpperThreshold = nullptr;
  GetPairFn getUpperThreshold = nullptr;
  SetIntFn setControlMode = nullptr;
  GetIntFn getControlMode = nullptr;
  SetIntFn setSpeedMode = nullptr;  // bound, never called
  GetIntFn getSpeedMode = nullptr;  // bound, never called
  SetIntFn setAckMode = nullptr;
  GetIntFn getAckMode = nullptr;
  GetIntFn getControlUnit = nullptr;
  SetIntFn init = nullptr;
  SetIntFn setTimeout = nullptr;
  GetIntFn getTimeout = nullptr;
  DynamicsFn setDynamics = nullptr;
  DynamicsFn getDynamics = nullptr;
  SetIntFn setRamp = nullptr;
  GetIntFn getRamp = nullptr;
  SetIntFn getFootswitchState = nullptr;
  SetIntFn resetFootswitch = nullptr;
  SetPairFn setRange = nullptr;
  GetPairFn getRange = nullptr;
  SetPairFn setFactor = nullptr;
  GetPairFn getFactor = nullptr;
  TextFn getVersion = nullptr;
  GetIntFn getOrigin = nullptr;
  TextFn getDescription = nullptr;  // optional
  GetStateFn getState = nullptr;    // optional
};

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
struct StgHandle : kyr::ComponentBase {
  kyr::stage::Axis x;
  kyr::stage::Axis y;
  char units[kyr::kSectionSize] = {};
  std::int32_t footswitchCount = 0;
  kyr::stage::StageServer server;
};
