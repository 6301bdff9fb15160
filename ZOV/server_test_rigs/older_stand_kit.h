// The kit of an older stand server on the simulated stand: every component
// on one server section with one data file, and a fixture table of
// filter-cube designations.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "ZOV/server_test_rigs/sim_stand.h"
#include "platform/testsupport/qz_testsupport.h"

namespace olderstandtest {

// The fixture's designations: index 0 no cube, then these.
inline constexpr const char* kFixtureCubes[] = {"None", "AB", "CD", " EF", "GH I", "XY"};

// The kit of an older stand: every component on the server section
// "Server" with one data file; the designation table.
inline void WriteStandKit(const qzh2test::SimulatedStand& stand, const std::string& library,
                          const std::vector<std::string>& components, const std::string& dataFile,
                          const std::string& settings) {
  const qztest::TempKit& kit = stand.kit();
  std::string logical = "[MicStand]\nStand=STAND COM1\n\n[Configuration]\n";
  std::string physical = "[Stand]\nSTAND=STAND\n\n";
  std::string windowsFile = dataFile;
  for (char& c : windowsFile) {
    if (c == '/') c = '\\';
  }
  for (const std::string& component : components) {
    logical += component + "=DEV" + component + " COM1 1\n";
    physical += "[" + component + "]\nDEV" + component + "=" + component + " - M Server " + component + "Global " +
                component + "Oper\n";
  }
  logical += "Lamp2=NOPORT\n\n[GeneralSettings]\nMultipleInstances=None\n";
  physical += "[Lamp2]\nNOPORT=Lamp - M Server Lamp2Global Lamp2Oper\n\n[Server]\nServer=servers\\" + library +
              "\nServerApi=mic\\server.api\nServerData=" + windowsFile + "\nGlobalData=" + windowsFile +
              "\nOperData=" + windowsFile + "\nNextLayer=None\n";
  kit.WriteFile("kyr.ini", logical);
  kit.WriteFile("phys.ini", physical);
  stand.WriteDataFile(dataFile, settings);
  std::string cubes = "[FilterCubes]\n";
  for (std::size_t i = 0; i < std::size(kFixtureCubes); ++i) {
    cubes += "Cube" + std::to_string(i) + "=" + kFixtureCubes[i] + "\n";
  }
  kit.WriteFile("mic/cubes.dat", cubes);
}

}  // namespace olderstandtest
