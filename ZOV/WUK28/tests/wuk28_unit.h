// A simulated tube zoom unit (unit 53) on COM1 of an isolated kit, and a
// fresh copy of Wuk28.so with the kit's serial library beside it
// (server_on_simulator.h). The kit configures the tube, of type WUK28, on
// Wuk28 in hardware mode with the data file mic\wuk28.dat.
#pragma once

#include <string>

#include "ZOV/WUK28/wuk28.h"
#include "ZOV/server_test_rigs/server_on_simulator.h"

namespace wuk28test {

// A WUK28 tube with automatic functions and its three exits.
inline constexpr char kTubeData[] =
    "[TubeGlobal]\nDescription=WUK28 zoom tube\nAutoFuncs=1\n\n"
    "[TubeOper]\nManMagFactorPos=0\nOpticalPath=StandardEntry,Eyepieces\nExitNo=3\n"
    "Exit1=Eyepieces,VisualExit,NoTop,NoAdapter,1.0,None,None\n"
    "Exit2=TV1,StandardTvExit,NoTop,NoAdapter,1.0,None,None\n"
    "Exit3=TV2,StandardTvExit,NoTop,NoAdapter,1.0,None,None\n";

inline constexpr char kKyrIni[] =
    "[MicStand]\nStand=KEV2 COM2\n\n[Configuration]\nTube=WUKTUBE COM1 1\n\n"
    "[OpticalPath]\nImagePathCount=0\nImagePathDeviceCount=0\n\n[GeneralSettings]\nMultipleInstances=None\n";

// The physical configuration with the server named as given.
inline std::string PhysIni(const std::string& server) {
  return "[Stand]\nKEV2=KEV2 Y\n\n[Tube]\nWUKTUBE=UNI WUK28 S Wuk28Server TubeGlobal TubeOper\n\n"
         "[Wuk28Server]\nServer=" + server + "\nServerApi=mic\\wuk28.api\nServerData=mic\\wuk28.dat\n"
         "GlobalData=mic\\wuk28.dat\nOperData=mic\\wuk28.dat\nNextLayer=None\n";
}

class Wuk28Unit : public qzh2test::ServerOnSimulator {
 public:
  explicit Wuk28Unit(const std::string& settings = "Timeout=300\n")
      : ServerOnSimulator("wuk28", "Wuk28.so", {"Qzcomsng.so"}) {
    kit().WriteFile("kyr.ini", kKyrIni);
    kit().WriteFile("phys.ini", PhysIni("servers\\Wuk28.dll"));
    stand().WriteDataFile("mic/wuk28.dat", settings + "\n" + kTubeData);
  }
};

}  // namespace wuk28test
