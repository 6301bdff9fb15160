// A simulated older inverted stand (profile "oska", with the stage
// controller and the photo unit on its line) on COM1 of an isolated kit,
// and a fresh copy of Oska.so with the kit's serial library beside it. The
// kit configures every component Oska serves on it with the data file
// mic\oska.dat, and the fixture table of filter-cube designations
// (older_stand_kit.h).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ZOV/older_stands/oska/oska.h"
#include "ZOV/server_test_rigs/older_stand_kit.h"
#include "ZOV/server_test_rigs/server_copy.h"
#include "ZOV/server_test_rigs/sim_stand.h"

#define OSKA_EXPORT(stand, name) SERVER_EXPORT(stand, name)

namespace oskatest {

struct OskaOptions {
  std::string firmware = "V2.4";  // the stand's answer to "50025"
  bool withStage = true;          // unit 10 on the line
  std::string settings = "Timeout=300\n";
  std::string dataFile = "mic/oska.dat";
  std::string profile = "oska";
  std::function<void(qzsim::Profile&)> change;  // more changes to the profile
};

// The profile with the options' firmware and units.
inline std::function<void(qzsim::Profile&)> ProfileChange(const OskaOptions& options) {
  return [options](qzsim::Profile& profile) {
    profile.unitSections[50].Set("Version", options.firmware);
    if (!options.withStage) {
      std::erase_if(profile.units, [](const qzsim::UnitProfile& unit) { return unit.number == 10; });
    }
    if (options.change) options.change(profile);
  };
}

class OskaStand {
 public:
  explicit OskaStand(const OskaOptions& options = {})
      : stand_(options.profile, qzh2test::StandOptions(ProfileChange(options))),
        oska_(stand_.root(), "Oska.so") {
    olderstandtest::WriteStandKit(stand_, "Oska.dll",
                                  {"Lamp1", "Focus", "Turret", "Fluomod", "ICTurret", "Stage", "Photo"},
                                  options.dataFile, options.settings);
  }
  OskaStand(const OskaStand&) = delete;
  OskaStand& operator=(const OskaStand&) = delete;

  template <typename Fn>
  Fn* Export(const char* name) const {
    return oska_.Export<Fn>(name);
  }

  qzsim::Simulator& sim() { return stand_.sim(); }
  bool running() const { return stand_.running(); }
  std::vector<std::string> HostLines() const { return stand_.HostLines(); }
  const qzh2test::SimulatedStand& stand() const { return stand_; }

 private:
  qzh2test::SimulatedStand stand_;
  qzservertest::ServerCopy oska_;
};

}  // namespace oskatest
