/*
 * Copies one lamp value per nosepiece hole out through KyrApi and writes it back later. Load
 * collects into a local list and commits it, together with the turret's ID, only after every read
 * has succeeded; Restore replays the list only if the ID and the size of the hole range still fit.
 * MakeTurretDark saves nothing, so the values must be loaded before it is called if they are
 * wanted back.
 */
#include "control/sheets/lamp/turret_light_memory.h"

namespace pelvoran {

int CTurretLightMemory::Load(TurHandle* turret) {
  values_.clear();
  identification_ = -1;
  if (turret == nullptr) return 0;
  std::uint32_t err = 0;
  const std::int32_t low = kyr_.TurGetLowLimit(turret, &err);
  if (err != 0) return 0;
  const std::int32_t up = kyr_.TurGetUpperLimit(turret, &err);
  if (err != 0) return 0;
  const std::int32_t id = kyr_.TurGetID(turret, &err);
  if (err != 0) return 0;
  // An empty range counts as success, but the memory stays cleared with identification -1.
  if (up < low) return 1;
  std::vector<int> values;
  for (std::int32_t k = 0; k <= up - low; ++k) {
    std::int32_t value = 0;
    kyr_.TurGetLensPosData(turret, 2, low + k, "LmpSet", &value, &err);
    if (err != 0) return 0;
    values.push_back(value);
  }
  values_ = std::move(values);
  identification_ = id;
  return 1;
}

int CTurretLightMemory::Restore(TurHandle* turret) {
  if (turret == nullptr) return 0;
  std::uint32_t err = 0;
  const std::int32_t low = kyr_.TurGetLowLimit(turret, &err);
  if (err != 0) return 0;
  const std::int32_t up = kyr_.TurGetUpperLimit(turret, &err);
  if (err != 0) return 0;
  const std::int32_t id = kyr_.TurGetID(turret, &err);
  if (err != 0) return 0;
  if (identification_ >= 0 && identification_ != id) return 0;
  // With low 1 and up 6 only a list of exactly six values passes: 1 + 6 equals 6 + 1.
  if (low + count() != up + 1) return 0;
  for (int k = 0; k < count(); ++k) {
    kyr_.TurSetLensPosData(turret, 2, low + k, "LmpSet", values_[static_cast<std::size_t>(k)], &err);
    if (err != 0) return 0;
  }
  return 1;
}

int MakeTurretDark(qz::KyrApi& kyr, TurHandle* turret) {
  if (turret == nullptr) return 0;
  std::uint32_t err = 0;
  const std::int32_t low = kyr.TurGetLowLimit(turret, &err);
  if (err != 0) return 0;
  const std::int32_t up = kyr.TurGetUpperLimit(turret, &err);
  if (err != 0 || up < low) return 0;
  for (std::int32_t h = low; h <= up; ++h) {
    kyr.TurSetLensPosData(turret, 2, h, "LmpSet", 0, &err);
    if (err != 0) return 0;
  }
  return 1;
}

}  // namespace pelvoran
