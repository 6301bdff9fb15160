// A simulated current stand on COM1 of an isolated kit: the simulator runs
// a profile on a pseudo-terminal, QZ_COMPORT_1 points at it, and the kit
// root (registered for this test) holds the data files that name COM1.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testsupport/qz_testsupport.h"
#include "simulator/qz_simulator.h"

namespace qzh2test {

// A message callback that collects the "$" lines it is given.
class MessageCollector {
 public:
  static std::int32_t Collect(void* user, const char* text, std::int32_t length) {
    auto* self = static_cast<MessageCollector*>(user);
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      self->lines_.emplace_back(text, static_cast<std::size_t>(length));
      self->threads_.push_back(std::this_thread::get_id());
    }
    self->arrived_.notify_all();
    return 1;
  }
  // Waits until count lines came; the lines so far.
  std::vector<std::string> WaitFor(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_.wait_for(lock, std::chrono::seconds(5), [&] { return lines_.size() >= count; });
    return lines_;
  }
  std::vector<std::string> Taken() { return WaitFor(0); }
  // The threads the lines came on.
  std::vector<std::thread::id> Threads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> lines_;
  std::vector<std::thread::id> threads_;
};

struct StandOptions {
  StandOptions(std::function<void(qzsim::Profile&)> change = {}, bool inLoader = false)
      : changeProfile(std::move(change)), loader(inLoader) {}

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

  // A kit whose stand and every component run in hardware mode on COM1,
  // each component with its own data file "mic\<component>_<marker>dat"
  // holding the serial settings; the stand's download section names
  // "mic\stand_<marker>dat".
  void WriteComponentKit(const std::string& marker = "kev2.", const std::string& settings = "Timeout=300\n",
                         const std::string& standName = "KEV2") const {
    static const char* const kComponents[] = {"Lamp1", "Lamp2", "Focus",    "Turret", "Turret2", "Stage",
                                              "Tube",  "Tubeoptic", "Fluomod", "Trdiamod", "Photo", "ICTurret"};
    std::string logical = "[MicStand]\nStand=STAND COM1\n[Configuration]\n";
    std::string physical = "[Stand]\nSTAND=" + standName + "\n[S" + standName +
                           "]\nServer=Qzh2.dll\nServerApi=mic\\qzh2.api\nServerData=mic\\stand_" + marker + "dat\n";
    WriteDataFile("mic/stand_" + marker + "dat", settings);
    for (const std::string component : kComponents) {
      logical += component + "=DEV" + component + " COM1 1\n";
      physical += "[" + component + "]\nDEV" + component + "=" + component + " - M Sec" + component +
                  " Global Oper\n[Sec" + component + "]\nServer=Qzh2.dll\nServerApi=mic\\qzh2.api\nServerData=mic\\" +
                  component + "_" + marker + "dat\n";
      WriteDataFile("mic/" + component + "_" + marker + "dat", settings);
    }
    kit_.WriteFile("kyr.ini", logical);
    kit_.WriteFile("phys.ini", physical);
  }

  // The lines the host sent, from the start or the last ClearTranscript.
  std::vector<std::string> HostLines() const { return simulator_->transcript().HostLines(); }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Whether the file ends with the text (only its end is read).
  static bool FileEndsWith(const std::string& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in || static_cast<std::size_t>(in.tellg()) < text.size()) return false;
    in.seekg(-static_cast<std::streamoff>(text.size()), std::ios::end);
    std::string end(text.size(), '\0');
    in.read(end.data(), static_cast<std::streamsize>(end.size()));
    return in && end == text;
  }

 private:
  qztest::TestEnv env_;
  qztest::TempKit kit_;
  std::unique_ptr<qzsim::Simulator> simulator_;
  std::unique_ptr<qztest::ScopedEnv> comPort_;
};

}  // namespace qzh2test
