// What the older stands' end-to-end tests share: the kit's demo data files,
// the logical microscope's last error, and a kit whose every component is
// served by one older stand server through the kit's map.
#pragma once

#include <cctype>
#include <regex>
#include <string>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/server_test_rigs/kit_on_simulator.h"
#include "ZOV/server_test_rigs/sim_stand.h"
#include "logical_microscope/qz_kyr.h"

namespace olderstandtest {

using qzh2test::LastErrorText;
using qzh2test::SourceFile;

// A demo data file with a key's value replaced.
inline std::string WithValue(std::string text, const std::string& key, const std::string& value) {
  return std::regex_replace(text, std::regex("\n" + key + "=[^\n]*"), "\n" + key + "=" + value);
}

inline constexpr char kLampAndFocusData[] =
    "[Lamp1Global]\nDescription=Halogen lamp 6 V 20 W\n\n"
    "[Lamp1Oper]\nUnits=Control\nTableLength=2\nControlName=Control\nMinCtrl=0\nMaxCtrl=255\n"
    "ColumnName=Control Percent\nColumnUnit=- %\nColumnFactor=1 1\nColumnDivider=1 1\nL1=0 0\nL2=255 100\n\n"
    "[FocusGlobal]\nDescription=Motorised focus drive\n\n"
    "[FocusOper]\nUnits=Control\nTableLength=2\nMaxNameLen=20\nMaxUnitLen=10\nControlName=Control\n"
    "ColumnName=Control Microns\nColumnUnit=counts um\nColumnFactor=1 10\nColumnDivider=1 1\n"
    "MinPhyData=0\nMaxPhyData=20000\nPos1=0 0\nPos2=20000 20000\nSpeedOfOneCount=0.1\n"
    "MaxCountNo=20000\n\n";

// The kit of the server `server` (e.g. "Kev": Kev.dll, section KevServer,
// mic\kev.api and mic\kev.dat) on the stand tagged `tag` ("KEV"): every
// component on COM1, the kit's api file and cube table, and `data` as the
// one data file (the server's events off); then the last error forgotten.
inline void WriteEndToEndKit(const qzh2test::SimulatedStand& stand, const std::string& tag, const std::string& server,
                             const std::vector<std::string>& components, const std::string& data) {
  const qztest::TempKit& kit = stand.kit();
  std::string lower = server;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string logical = "[MicStand]\nStand=" + tag + " COM1\n\n[Configuration]\n";
  std::string physical = "[Stand]\n" + tag + "=" + tag + "\n\n";
  for (const std::string& c : components) {
    logical += c + "=DEV" + c + " COM1 1\n";
    const std::string oper = c == "Stage" ? "StageX$StageY" : c + "Oper";
    physical += "[" + c + "]\nDEV" + c + "=" + c + " - M " + server + "Server " + c + "Global " + oper + "\n";
  }
  logical += "\n[OpticalPath]\nImagePathCount=0\nImagePathDeviceCount=0\n\n[GeneralSettings]\nMultipleInstances=None\n";
  physical += "\n[" + server + "Server]\nServer=" + server + ".dll\nServerApi=mic\\" + lower + ".api\nServerData=mic\\" +
              lower + ".dat\nGlobalData=mic\\" + lower + ".dat\nOperData=mic\\" + lower + ".dat\nNextLayer=None\n";
  kit.WriteFile("kyr.ini", logical);
  kit.WriteFile("phys.ini", physical);
  kit.WriteFile("mic/" + lower + ".api", SourceFile("kit/mic/" + lower + ".api"));
  kit.WriteFile("mic/cubes.dat", SourceFile("kit/mic/cubes.dat"));
  stand.WriteDataFile("mic/" + lower + ".dat", "Timeout=300\n\n[Events]\nEnabled=No\n\n" + data);
  ErrorRecord ignored{};
  KyrGetLastError(&ignored);
}

}  // namespace olderstandtest
