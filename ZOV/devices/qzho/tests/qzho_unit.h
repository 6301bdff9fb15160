// A simulated photo/TV and tube unit (unit 51) on COM1 of an isolated kit,
// and a fresh copy of Qzho.so with the kit's serial library beside it
// (server_on_simulator.h). The kit configures Photo and Tube on Qzho
// in hardware mode, both with the data file mic\qzho.dat; Lamp1 has no
// port and Stage no server.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZOV/devices/qzho/qzho.h"
#include "ZOV/server_test_rigs/server_on_simulator.h"

namespace qzhotest {

// The tube's data: a QZHO tube with automatic functions and two exits.
inline constexpr char kTubeData[] =
    "[TubeGlobal]\nDescription=QZHO photo/TV tube\nAutoFuncs=1\n\n"
    "[TubeOper]\nManMagFactorPos=0\nOpticalPath=StandardEntry,Eyepieces\nExitNo=2\n"
    "Exit1=Eyepieces,VisualExit,NoTop,NoAdapter,1.0,None,None\n"
    "Exit2=TV,StandardTvExit,NoTop,NoAdapter,1.0,None,None\n\n"
    "[PhotoGlobal]\nDescription=Photo/TV unit\n\n[PhotoOper]\n";

class QzhoUnit : public qzh2test::ServerOnSimulator {
 public:
  explicit QzhoUnit(const std::string& settings = "Timeout=300\n")
      : ServerOnSimulator("qzho", "Qzho.so", {"Qzcomsng.so"}) {
    const qztest::TempKit& k = kit();
    k.WriteFile("kyr.ini",
                "[MicStand]\nStand=KEV2 COM2\n\n[Configuration]\nPhoto=QZHOPHOTO COM1 1\nTube=QZHOTUBE COM1 1\n"
                "Lamp1=NOPORT\nStage=NOSERVER COM1 1\n\n"
                "[OpticalPath]\nImagePathCount=0\nImagePathDeviceCount=0\n\n"
                "[GeneralSettings]\nMultipleInstances=None\n");
    k.WriteFile("phys.ini",
                "[Stand]\nKEV2=KEV2 Y\n\n"
                "[Photo]\nQZHOPHOTO=UNI QZHO S QzhoServer PhotoGlobal PhotoOper\n"
                "[Tube]\nQZHOTUBE=UNI QZHO S QzhoServer TubeGlobal TubeOper\n"
                "[Lamp1]\nNOPORT=UNI QZHO S QzhoServer PhotoGlobal PhotoOper\n"
                "[Stage]\nNOSERVER=UNI QZHO S QzhoNoServer PhotoGlobal PhotoOper\n\n"
                "[QzhoNoServer]\nServerApi=mic\\qzho.api\nServerData=mic\\qzho.dat\n\n"
                "[QzhoServer]\nServer=servers\\Qzho.dll\nServerApi=mic\\qzho.api\nServerData=mic\\qzho.dat\n"
                "GlobalData=mic\\qzho.dat\nOperData=mic\\qzho.dat\nNextLayer=None\n");
    stand().WriteDataFile("mic/qzho.dat", settings + "\n" + kTubeData);
  }
};

}  // namespace qzhotest
