/*
 * Builds a simulated device's units from its profile by handing the work to the factory of the
 * profile's dialect, and either the full set or an empty vector comes back. The rest is what the
 * unit models share: the demo kit's tables of filter names and cube entries, the form of a number
 * in a reply, and the lookup of a baud parameter.
 */
#include "simulator/unit_models.h"

namespace qzsim {

std::vector<std::unique_ptr<Unit>> CreateModelUnits(UnitHost& device, const Profile& profile, std::string* error) {
  std::vector<std::unique_ptr<Unit>> units;
  if (profile.dialect == Dialect::kOlder) {
    // The older factory fills the caller's vector itself, so what it added before failing is
    // dropped here to keep the empty-on-error rule.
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

std::string DemoKitFilter(int entry) {
  static const char* kFilters[] = {"R01,1", "R02,1", "R03,0", "R04,0", "R05,0", "R06,0",
                                   "R07,0", "R08,0", "R09,0", "R10,0", "R11,1", "R12,0"};
  if (entry >= 1 && entry <= 12) return kFilters[entry - 1];
  // Entries past the table count on through the alphabet: entry 13 gives 12 / 26 = 0 and 12 % 26 =
  // 12, so "FM,0"; entry 27 gives "GA,0".
  return std::string(1, static_cast<char>('F' + (entry - 1) / 26)) + static_cast<char>('A' + (entry - 1) % 26) + ",0";
}

std::int64_t DemoKitCubeEntry(int position) {
  // R01, R03, R04, R05, R09, R12, R10; the empty position holds the first
  // entry after the demo kit's filter sets.
  static constexpr std::int64_t kEntries[] = {0, 2, 3, 4, 8, 11, 9, 12};
  // The result counts from 0 while DemoKitFilter counts from 1, so the 12 for position 8, or for a
  // position out of range, is the entry named FM.
  return position >= 1 && position <= 8 ? kEntries[position - 1] : 12;
}

std::string Field(std::int64_t value) { return " " + std::to_string(value); }

// The parameter is the rate in hundreds: 96 gives 9600 and 1152 gives 115200.
std::uint32_t BaudOfParameter(std::int64_t hundreds) {
  static constexpr std::int64_t kRates[] = {3, 6, 12, 24, 48, 96, 192, 384, 576, 1152};
  for (std::int64_t rate : kRates) {
    if (rate == hundreds) return static_cast<std::uint32_t>(rate * 100);
  }
  return 0;
}

}  // namespace qzsim
