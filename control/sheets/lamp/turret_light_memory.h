// The nosepiece's lamp values per objective ("LmpSet"), kept while
// fluorescence is in use: shared by the lamp sheet and the nosepiece's learn
// pages.
#pragma once

#include <vector>

#include "app_common/kyr_api/kyr_api.h"

namespace pelvoran {

class CTurretLightMemory {
 public:
  explicit CTurretLightMemory(qz::KyrApi& kyr) : kyr_(kyr) {}
  // Reads every hole's value; 0 when a read fails (the memory is then empty).
  int Load(TurHandle* turret);
  // Writes the values back into the same nosepiece; 0 for another one.
  int Restore(TurHandle* turret);
  // Takes values remembered elsewhere (identification -1: any nosepiece).
  void Assign(int identification, std::vector<int> values) {
    identification_ = identification;
    values_ = std::move(values);
  }
  const std::vector<int>& values() const { return values_; }
  int count() const { return static_cast<int>(values_.size()); }
  int identification() const { return identification_; }

 private:
  qz::KyrApi& kyr_;
  std::vector<int> values_;
  int identification_ = -1;
};

// Writes lamp value 0 for every hole.
int MakeTurretDark(qz::KyrApi& kyr, TurHandle* turret);

}  // namespace pelvoran
