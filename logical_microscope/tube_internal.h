// The tube's component record, shared by its optical-path and list sources.
#pragma once

#include <cstdint>

#include "kyr_internal.h"
#include "named_list.h"
#include "qz_kyr.h"

namespace kyr::tube {

using GetIntFn = std::int32_t (*)(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec);
using SetIntFn = std::int32_t (*)(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec);
using TextFn = std::int32_t (*)(char* buf, std::int32_t size, std::int32_t typeId, std::uint32_t* err,
                                ErrorRecord* rec);

// Server functions of the tube; which are bound depends on the tube type.
struct TubeServer {
  GetIntFn getZoomPos = nullptr;
  SetIntFn setZoomPos = nullptr;
  GetIntFn startZoom0 = nullptr;
  GetIntFn startZoom1 = nullptr;
  GetIntFn stopZoom = nullptr;
  GetIntFn getBeamSplitter = nullptr;  // "GetPos3Tp"
  SetIntFn setBeamSplitter = nullptr;  // "SetPos3Tp"
  GetIntFn getPrism1 = nullptr;
  SetIntFn setPrism1 = nullptr;
  TextFn getDescription = nullptr;  // optional
  TextFn getVersion = nullptr;      // optional
  GetIntFn getSensor = nullptr;     // optional
  SetIntFn setSensor = nullptr;     // optional
  GetIntFn getPrism2 = nullptr;
  SetIntFn setPrism2 = nullptr;
};

// The three lists of the tube's operational section.
enum ListKind : std::int32_t { kExits = 1, kConstAdapters = 2, kChips = 3 };

constexpr const char* kUndefined = "Undefined";

}  // namespace kyr::tube

// The tube's component handle (base first: the mode is its first field).
struct TubHandle : kyr::ComponentBase {
  char tubeType[kyr::kSectionSize] = {};
  std::int32_t autoFuncs = 0;
  char entryName[kyr::kPathSize] = {};
  char exitName[kyr::kPathSize] = {};
  double exitMagnification = -1.0;
  std::int32_t photoExit = 0;
  std::int32_t stereoStand = 0;
  kyr::tube::TubeServer server;
};

namespace kyr::tube {

// The list of a kind in the tube's operational section.
NamedList TubeList(const TubHandle& h, ListKind kind);

}  // namespace kyr::tube
