// A simulated XY stage controller on COM1 of an isolated kit, and a fresh
// copy of Qzvud.so with the kit's serial library in the kit's "servers"
// directory. The kit configures the component "Stage" on Qzvud in hardware
// mode with the data file mic\stage.dat.
#pragma once

#include <string>

#include "qzvud.h"
#include "server_copy.h"
#include "sim_stand.h"

namespace qzvudtest {

class QzvudUnit {
 public:
  // settings: [InputOutputOperData] of mic\stage.dat.
  explicit QzvudUnit(const std::string& settings = "Timeout=300\n")
      : unit_("qzvud"), server_(unit_.root(), "Qzvud.so") {
    const qztest::TempKit& kit = unit_.kit();
    kit.WriteFile("kyr.ini", "[Configuration]\nStage=STAGE COM1 1\n\n[GeneralSettings]\nMultipleInstances=None\n");
    kit.WriteFile("phys.ini",
                  "[Stage]\nSTAGE=UNI QZVUD S QzvudServer StageGlobal StageX$StageY\n\n"
                  "[QzvudServer]\nServer=servers\\Qzvud.dll\nServerApi=mic\\qzvud.api\nServerData=mic\\stage.dat\n"
                  "GlobalData=mic\\stage.dat\nOperData=mic\\stage.dat\nNextLayer=None\n");
    unit_.WriteDataFile("mic/stage.dat", settings);
  }

  template <typename Fn>
  Fn* Export(const char* name) const {
    return server_.Export<Fn>(name);
  }

  qzsim::Simulator& sim() { return unit_.sim(); }
  bool running() const { return unit_.running(); }
  std::vector<std::string> HostLines() const { return unit_.HostLines(); }

 private:
  qzh2test::SimulatedStand unit_;
  qzservertest::ServerCopy server_;
};

}  // namespace qzvudtest
