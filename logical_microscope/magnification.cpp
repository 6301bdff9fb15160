// Total magnification of an image path: the product of what its objective,
// tube and tube optic contribute.
#include <cstring>

#include "logical_microscope/kyr_handle.h"
#include "logical_microscope/kyr_internal.h"
#include "logical_microscope/objective_data.h"
#include "logical_microscope/qz_kyr.h"
#include "logical_microscope/tube_magnification.h"

namespace kyr {

namespace {

enum PathSlot : std::int32_t {
  kTurretSlot = 3,
  kLensSlot = 4,
  kTubeSlot = 6,
  kTubeopticSlot = 7,
};

// The active objective's magnification; -1.0 with the failing call's error.
double ObjectiveMagnification(void* turret, const LenHandle* lens, std::uint32_t* err) {
  char objective[kPathSize] = {};
  if (TurGetLens(static_cast<TurHandle*>(turret), objective, sizeof(objective), err) == nullptr) return -1.0;
  if (lens == nullptr) {
    Fail(err, kTypeLens, kErrBadParameter);
    return -1.0;
  }
  return LensMagnification(lens, objective, err);
}

// Multiplies factor by what one device contributes; false with the error set.
bool ApplyDevice(const KyrHandle& handle, std::int32_t slotIndex, const LenHandle*& lens, double& factor,
                 std::uint32_t* err) {
  if (slotIndex < 0) return true;  // a "Null" position contributes nothing
  if (slotIndex >= handle.slotCount || handle.slots[slotIndex].handle == nullptr) {
    Fail(err, kTypeStand, kErrOpticalPath);
    return false;
  }
  void* component = handle.slots[slotIndex].handle;
  double contribution = 1.0;
  switch (slotIndex) {
    case kLensSlot:
      lens = static_cast<const LenHandle*>(component);
      return true;
    case kTurretSlot:
      contribution = ObjectiveMagnification(component, lens, err);
      break;
    case kTubeSlot:
      contribution = TubeMagnification(component, err);
      break;
    case kTubeopticSlot:
      contribution = TubeOpticMagnification(component, err);
      break;
    default:
      return true;
  }
  if (Failed(err)) return false;
  factor *= contribution;
  return true;
}

}  // namespace

}  // namespace kyr

using namespace kyr;

QZ_EXPORT double QZAPI KyrGetMagn(KyrHandle* handle, const char* pathName, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(handle, kTypeStand, err)) return -1.0;
  double factor = 1.0;
  if (pathName == nullptr) return factor;
  for (const ImagePath& path : handle->imagePaths) {
    if (path.name != pathName) continue;
    const LenHandle* lens = nullptr;
    for (std::int32_t slotIndex : path.devices) {
      if (!ApplyDevice(*handle, slotIndex, lens, factor, err)) return -1.0;
    }
  }
  return factor;
}
