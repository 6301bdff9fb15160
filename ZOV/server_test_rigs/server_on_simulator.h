// A server library on a simulated device: the device on COM1 of an
// isolated kit (sim_stand.h) and a fresh copy of the server library, with
// its companions (the serial library), in the kit's "servers" directory.
// The test writes the kit's configuration.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZOV/server_test_rigs/sim_stand.h"
#include "platform/testsupport/qz_testsupport.h"

// SERVER_EXPORT(server, name): the copy's export, typed as the server's
// chief header declares it.
#define SERVER_EXPORT(server, name) (server).Export<decltype(name)>(#name)

namespace qzh2test {

class ServerOnSimulator {
 public:
  ServerOnSimulator(const std::string& profile, const std::string& library,
                    const std::vector<std::string>& companions = {}, const StandOptions& options = {})
      : stand_(profile, options),
        copy_(stand_.root() + "/servers", library, companions) {
    EXPECT_TRUE(copy_.loaded()) << copy_.error();
  }

  template <typename Fn>
  Fn* Export(const char* name) const {
    Fn* fn = copy_.Export<Fn>(name);
    EXPECT_NE(fn, nullptr) << name;
    return fn;
  }

  qzsim::Simulator& sim() { return stand_.sim(); }
  bool running() const { return stand_.running() && copy_.loaded(); }
  const std::string& root() const { return stand_.root(); }
  const qztest::TempKit& kit() const { return stand_.kit(); }
  const SimulatedStand& stand() const { return stand_; }
  std::vector<std::string> HostLines() const { return stand_.HostLines(); }

 private:
  SimulatedStand stand_;
  qztest::LibraryCopy copy_;
};

}  // namespace qzh2test
