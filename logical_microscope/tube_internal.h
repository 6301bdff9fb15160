// The tube's component record, shared by its optical-path and list sources.
#pragma once

#include <cstdint>

#include "logical_microscope/kyr_internal.h"
#include "logical_microscope/named_list.h"
#include "logical_microscope/qz_kyr.h"

namespace kyr::tube {

// The three lists of the tube's operational section.
enum ListKind : std::int32_t { kExits = 1, kConstAdapters = 2, kChips = 3 };

constexpr const char* kUndefined = "Undefined";

}  // namespace kyr::tube

// The tube's component handle (base first: the mode is its first field).
struct TubHandle : kyr::Component<qz::server::tube::Functions> {
  char tubeType[kyr::kSectionSize] = {};
  std::int32_t autoFuncs = 0;
  char entryName[kyr::kPathSize] = {};
  char exitName[kyr::kPathSize] = {};
  double exitMagnification = -1.0;
  std::int32_t photoExit = 0;
  std::int32_t stereoStand = 0;
};

namespace kyr::tube {

// The list of a kind in the tube's operational section.
NamedList TubeList(const TubHandle& h, ListKind kind);

}  // namespace kyr::tube
