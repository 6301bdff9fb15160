#include "simulator/unit_models.h"

namespace qzsim {

std::vector<std::unique_ptr<Unit>> CreateModelUnits(UnitHost& device, const Profile& profile, std::string* error) {
  std::vector<std::unique_ptr<Unit>> units;
  if (profile.dialect == Dialect::kOlder) {
    if (!CreateOlderUnits(device, profile, units, error)) units.clear();
    return units;
  }
  for (const UnitProfile& unitProfile : profile.units) {
    std::unique_ptr<Unit> unit = profile.dialect == Dialect::kCurrent ? CreateCurrentUnit(device, unitProfile)
                                                                      : CreateStereoUnit(device, unitProfile);
    if (!unit) {
      if (error) *error = "unknown model " + unitProfile.model + " for unit " + std::to_string(unitProfile.number);
      return {};
    }
    units.push_back(std::move(unit));
  }
  return units;
}

std::string Field(std::int64_t value) { return " " + std::to_string(value); }

std::uint32_t BaudOfParameter(std::int64_t hundreds) {
  static constexpr std::int64_t kRates[] = {3, 6, 12, 24, 48, 96, 192, 384, 576, 1152};
  for (std::int64_t rate : kRates) {
    if (rate == hundreds) return static_cast<std::uint32_t>(rate * 100);
  }
  return 0;
}

}  // namespace qzsim
