// The unit models, by dialect: each builds a unit's state and command table
// from its profile section.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "simulator/profile.h"
#include "simulator/unit.h"

namespace qzsim {

// Every unit of the profile (an older stand adds its sub-units that are not
// fitted, which answer only their presence query); empty with a message
// when a model is unknown.
std::vector<std::unique_ptr<Unit>> CreateModelUnits(UnitHost& device, const Profile& profile, std::string* error);

// The master unit's loader: the probe aside, the only commands a current
// stand answers in loader mode.
std::unique_ptr<Unit> CreateLoaderUnit(UnitHost& device);

// Per dialect; nullptr for a model the dialect does not have.
std::unique_ptr<Unit> CreateCurrentUnit(UnitHost& device, const UnitProfile& profile);
std::unique_ptr<Unit> CreateStereoUnit(UnitHost& device, const UnitProfile& profile);
// The older stand (unit 50 and its sub-units) and the units 10, 11, 51, 53.
bool CreateOlderUnits(UnitHost& device, const Profile& profile, std::vector<std::unique_ptr<Unit>>& units,
                      std::string* error);

// The demo kit's filter sets (name of at most three characters, comma, type
// 0 or 1) for the stands' tables of filter names, entry 1 first; the
// entries beyond them are named FM, FN, ... (a stand names every entry).
// And the entry (from 0) the demo kit's cube in each of the eight positions
// names (the last position, empty in the kit, the first entry beyond).
std::string DemoKitFilter(int entry);
std::int64_t DemoKitCubeEntry(int position);

// Shared by the models.
std::string Field(std::int64_t value);                 // " " + decimal
std::uint32_t BaudOfParameter(std::int64_t hundreds);  // 0 for a rate the devices do not know

}  // namespace qzsim
