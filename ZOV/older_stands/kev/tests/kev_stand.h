// A simulated older upright stand (profile "kev": fluorescence of four
// positions, the stand's own filter names; or "qzhu": eight positions) on
// COM1 of an isolated kit, and a fresh copy of Kev.so with the kit's serial
// library beside it. Every component Kev serves is configured with one data
// file, whose name chooses the device tag; the fluorescence module's
// global section gives PosNo.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ZOV/older_stands/kev/kev.h"
#include "ZOV/server_test_rigs/older_stand_kit.h"
#include "ZOV/server_test_rigs/server_copy.h"
#include "ZOV/server_test_rigs/sim_stand.h"

#define KEV_EXPORT(stand, name) SERVER_EXPORT(stand, name)

namespace kevtest {

struct KevOptions {
  std::string profile = "kev";
  std::string dataFile = "mic/kev.dat";
  int positions = 4;  // PosNo of the fluorescence module
  std::function<void(qzsim::Profile&)> change;
};

inline KevOptions Options(std::string profile, std::string dataFile, int positions,
                          std::function<void(qzsim::Profile&)> change = {}) {
  KevOptions options;
  options.profile = std::move(profile);
  options.dataFile = std::move(dataFile);
  options.positions = positions;
  options.change = std::move(change);
  return options;
}

class KevStand {
 public:
  explicit KevStand(const KevOptions& options = {})
      : stand_(options.profile, qzh2test::StandOptions(options.change)), kev_(stand_.root(), "Kev.so") {
    olderstandtest::WriteStandKit(stand_, "Kev.dll",
                                  {"Lamp1", "Focus", "Turret", "Turret2", "Fluomod", "Trdiamod", "Stage", "Photo"},
                                  options.dataFile,
                                  "Timeout=300\n\n[FluomodGlobal]\nPosNo=" + std::to_string(options.positions) + "\n");
  }
  KevStand(const KevStand&) = delete;
  KevStand& operator=(const KevStand&) = delete;

  template <typename Fn>
  Fn* Export(const char* name) const {
    return kev_.Export<Fn>(name);
  }

  qzsim::Simulator& sim() { return stand_.sim(); }
  bool running() const { return stand_.running(); }
  std::vector<std::string> HostLines() const { return stand_.HostLines(); }

 private:
  qzh2test::SimulatedStand stand_;
  qzservertest::ServerCopy kev_;
};

}  // namespace kevtest
