// A simulated current stand on COM1 of an isolated kit: the simulator runs
// a profile on a pseudo-terminal, QZ_COMPORT_1 points at it, and the kit
// root (registered for this test) holds the data files that name COM1.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "qz_simulator.h"
#include "qz_testsupport.h"

namespace qzh2test {

struct StandOptions {
  std::function<void(qzsim::Profile&)> changeProfile;  // e.g. the device's rate
  double motionScale = 0.0;                             // motions end at once
  bool loader = false;
};

class SimulatedStand {
 public:
  explicit SimulatedStand(const std::string& profileName = "qzkev2", const StandOptions& options = {})
      : kit_(env_.dir().path()) {
    EXPECT_TRUE(qztest::TempKit::SetRegistry(kit_.root().c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
    std::string error;
    std::optional<qzsim::Profile> profile = qzsim::LoadProfile(profileName, &error);
    EXPECT_TRUE(profile.has_value()) << error;
    if (!profile) return;
    if (options.changeProfile) options.changeProfile(*profile);
    qzsim::SimulatorOptions simOptions;
    simOptions.motionScale = options.motionScale;
    simOptions.loader = options.loader;
    simulator_ = qzsim::Simulator::Start(std::move(*profile), simOptions, &error);
    EXPECT_TRUE(simulator_ != nullptr) << error;
    if (simulator_) comPort_ = std::make_unique<qztest::ScopedEnv>("QZ_COMPORT_1", simulator_->slavePath().c_str());
  }

  qzsim::Simulator& sim() { return *simulator_; }
  bool running() const { return simulator_ != nullptr; }
  const qztest::TempKit& kit() const { return kit_; }
  const std::string& root() const { return kit_.root(); }

  // A data file below the kit root ("mic/focus_kev2.dat") with the serial
  // settings lines; its file-system path.
  std::string WriteDataFile(const std::string& name, const std::string& settings = "Timeout=300\n") const {
    return kit_.WriteFile(name, "[InputOutputOperData]\n" + settings);
  }

  // The lines the host sent, from the start or the last ClearTranscript.
  std::vector<std::string> HostLines() const { return simulator_->transcript().HostLines(); }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  qztest::TestEnv env_;
  qztest::TempKit kit_;
  std::unique_ptr<qzsim::Simulator> simulator_;
  std::unique_ptr<qztest::ScopedEnv> comPort_;
};

}  // namespace qzh2test
