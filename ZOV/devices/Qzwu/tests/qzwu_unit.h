// A simulated photo unit on COM1 of an isolated kit, and a fresh copy of
// Qzwu.so with the kit's serial library in the kit's "servers" directory.
// The kit configures the component "Photo" on Qzwu in hardware mode with
// the data file mic\photo.dat.
#pragma once

#include <string>

#include "qzwu.h"
#include "server_copy.h"
#include "sim_stand.h"

namespace qzwutest {

class QzwuUnit {
 public:
  // settings: [InputOutputOperData] of mic\photo.dat.
  explicit QzwuUnit(const std::string& settings = "Timeout=300\n") : unit_("qzwu"), server_(unit_.root(), "Qzwu.so") {
    const qztest::TempKit& kit = unit_.kit();
    kit.WriteFile("kyr.ini",
                  "[Configuration]\nPhoto=PHOTO COM1 1\nStage=NOPORT\n\n[GeneralSettings]\nMultipleInstances=None\n");
    kit.WriteFile("phys.ini",
                  "[Photo]\nPHOTO=UNI QZWU S QzwuServer PhotoGlobal PhotoOper\n"
                  "[Stage]\nNOPORT=UNI QZWU S QzwuServer PhotoGlobal PhotoOper\n\n"
                  "[QzwuServer]\nServer=servers\\Qzwu.dll\nServerApi=mic\\qzwu.api\nServerData=mic\\photo.dat\n"
                  "GlobalData=mic\\photo.dat\nOperData=mic\\photo.dat\nNextLayer=None\n");
    dataFile_ = unit_.WriteDataFile("mic/photo.dat", settings);
  }

  template <typename Fn>
  Fn* Export(const char* name) const {
    return server_.Export<Fn>(name);
  }

  qzsim::Simulator& sim() { return unit_.sim(); }
  bool running() const { return unit_.running(); }
  std::vector<std::string> HostLines() const { return unit_.HostLines(); }
  const std::string& servers() const { return server_.directory(); }
  const std::string& dataFile() const { return dataFile_; }

 private:
  qzh2test::SimulatedStand unit_;
  qzservertest::ServerCopy server_;
  std::string dataFile_;
};

}  // namespace qzwutest
