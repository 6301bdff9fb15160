// A simulated simplest older stand on COM1 of an isolated kit, and a fresh
// copy of Kem.so with the kit's serial library beside it in the kit's
// "servers" directory. The kit configures Lamp1, Focus and Turret on Kem
// in hardware mode, all three with the data file mic\kem.dat.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ZOV/older_stands/kem/kem.h"
#include "ZOV/server_test_rigs/server_copy.h"
#include "ZOV/server_test_rigs/sim_stand.h"

// KEM_EXPORT(stand, SetKemLamp): the copy's export, with Kem's type.
#define KEM_EXPORT(stand, name) SERVER_EXPORT(stand, name)

namespace kemtest {

struct KemOptions {
  std::string settings = "Timeout=300\n";  // [InputOutputOperData] of mic\kem.dat
  bool withSerialLibrary = true;
};

class KemStand {
 public:
  explicit KemStand(const KemOptions& options = {})
      : stand_("kem"), kem_(stand_.root(), "Kem.so", options.withSerialLibrary) {
    WriteKit(options.settings);
  }
  KemStand(const KemStand&) = delete;
  KemStand& operator=(const KemStand&) = delete;

  // An export of the copy, typed as Kem declares it (KEM_EXPORT above).
  template <typename Fn>
  Fn* Export(const char* name) const {
    return kem_.Export<Fn>(name);
  }

  qzsim::Simulator& sim() { return stand_.sim(); }
  bool running() const { return stand_.running(); }
  const std::string& root() const { return stand_.root(); }
  const std::string& servers() const { return kem_.directory(); }
  std::vector<std::string> HostLines() const { return stand_.HostLines(); }
  const qzh2test::SimulatedStand& stand() const { return stand_; }

 private:
  void WriteKit(const std::string& settings) {
    const qztest::TempKit& kit = stand_.kit();
    kit.WriteFile("kyr.ini",
                  "[MicStand]\nStand=KEM COM1\n\n[Configuration]\nLamp1=KEMLAMP COM1 1\nFocus=KEMFOCUS COM1 1\n"
                  "Turret=KEMNOSE COM1 1\nLamp2=NOPORT\nTube=NOSERVER COM1 1\n\n"
                  "[GeneralSettings]\nMultipleInstances=None\n");
    std::string phys = "[Stand]\nKEM=KEM\n\n[Lamp1]\nKEMLAMP=Lamp - M KemServer Lamp1Global Lamp1Oper\n"
                       "[Focus]\nKEMFOCUS=Focus - M KemServer FocusGlobal FocusOper\n"
                       "[Turret]\nKEMNOSE=Nosepiece - M KemServer TurretGlobal TurretOper\n"
                       "[Lamp2]\nNOPORT=Lamp - M KemServer Lamp2Global Lamp2Oper\n"
                       "[Tube]\nNOSERVER=Tube - M KemNoServer TubeGlobal TubeOper\n\n"
                       "[KemNoServer]\nServerApi=mic\\kem.api\nServerData=mic\\kem.dat\n\n"
                       "[KemServer]\nServer=servers\\Kem.dll\nServerApi=mic\\kem.api\nServerData=mic\\kem.dat\n"
                       "GlobalData=mic\\kem.dat\nOperData=mic\\kem.dat\nNextLayer=None\n";
    kit.WriteFile("phys.ini", phys);
    stand_.WriteDataFile("mic/kem.dat", settings);
  }

  qzh2test::SimulatedStand stand_;
  qzservertest::ServerCopy kem_;
};

}  // namespace kemtest
