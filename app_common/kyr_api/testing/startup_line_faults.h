// One reply lost or garbled at a program's start-up, on the kit of a
// simulated stand, and the box of the failed open it gives: what came, the
// line with its device and whose reply was lost or garbled there, and what
// to do (the programs' start-up tests on simulated stands).
#pragma once

#include <memory>
#include <string>

#include "app_common/kyr_api/testing/failed_open_texts.h"
#include "platform/testsupport/qz_testsupport.h"
#include "simulator/qz_simulator.h"

namespace qz::testing {

struct StartupLineFault {
  const char* stand;      // the simulator's profile, and the kit's
  qzsim::Fault fault;
  const char* record;     // the box's first line
  const char* component;  // whose reply it was ("the lamp")
  bool garbled;           // else lost
};

// The box's text for the fault, COM1 naming that device.
inline std::string StartupLineFaultBox(const StartupLineFault& c, const std::string& device) {
  return std::string(c.record) + "\nThe stand's line COM1 (" + device + "): " + c.component + "'s reply " +
         (c.garbled ? "came garbled (bytes changed on the line).\n\n" + kGarbledAdvice
                    : "was lost (no answer in time).\n\n" + kConnectionAdvice);
}

// The kit of the simulated stand of each fault in turn, its replies waited
// for 300 ms, made again when the stand changes.
class StartupLineFaultKits {
 public:
  StartupLineFaultKits(std::string script, std::string binaryParent, std::string folder)
      : script_(std::move(script)), binaryParent_(std::move(binaryParent)), folder_(std::move(folder)) {}
  // "" when the kit is ready, else what went wrong.
  std::string Ready(const StartupLineFault& c) {
    if (stand_ == c.stand) return {};
    kit_.reset();
    stand_ = c.stand;
    kit_ = std::make_unique<qztest::ScriptedKit>(script_, binaryParent_, folder_ + "/kit-" + stand_, stand_);
    if (!kit_->ok()) return kit_->error();
    return kit_->SetReplyTimeout(300) ? std::string() : "the kit's time-out was not set";
  }

 private:
  std::string script_, binaryParent_, folder_, stand_;
  std::unique_ptr<qztest::ScriptedKit> kit_;
};

// The fault's stand on a line of its own, which COM1 names while it lives.
class FaultyStand {
 public:
  explicit FaultyStand(const StartupLineFault& c) : stand_(qzsim::Simulator::Start(c.stand, {}, &error_)) {
    if (stand_ == nullptr) return;
    stand_->Inject(c.fault);
    port_ = std::make_unique<qztest::ScopedEnv>("QZ_COMPORT_1", stand_->slavePath().c_str());
  }
  bool ok() const { return stand_ != nullptr; }
  const std::string& error() const { return error_; }
  std::string device() const { return stand_ != nullptr ? stand_->slavePath() : std::string(); }

 private:
  std::string error_;
  std::unique_ptr<qzsim::Simulator> stand_;
  std::unique_ptr<qztest::ScopedEnv> port_;
};

}  // namespace qz::testing
