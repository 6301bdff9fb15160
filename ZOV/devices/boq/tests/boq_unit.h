// The simulated stereo line (motor focus 70, motor zoom 60, hand units 71
// and 61) on COM1 of an isolated kit, and a fresh copy of Boq.so in the
// kit's "servers" directory (server_on_simulator.h). The kit is a stereo
// stand whose focus drive and tube optic are served by Boq in hardware
// mode, with the data file mic\boq.dat and the settings file mic\boq.i&i.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "ZOV/devices/boq/boq.h"
#include "ZOV/server_test_rigs/kit_on_simulator.h"
#include "ZOV/server_test_rigs/server_on_simulator.h"
#include "ZOV/server_test_rigs/sim_stand.h"
#include "logical_microscope/qz_kyr.h"

namespace boqtest {

// The focus in micrometres, one count each; the zoom's positions are its
// factor in thousandths.
inline constexpr char kComponentData[] =
    "[FocusGlobal]\nDescription=Motor focus\n\n"
    "[FocusOper]\nUnits=Microns\nTableLength=2\nMaxNameLen=20\nMaxUnitLen=10\nControlName=Control\n"
    "ColumnName=Control Microns\nColumnUnit=counts um\nColumnFactor=1 1\nColumnDivider=1 1\n"
    "MinPhyData=-100000\nMaxPhyData=100000\nPos1=-100000 -100000\nPos2=100000 100000\nSpeedOfOneCount=1.0\n"
    "MaxCountNo=10000\n\n"
    "[TubeopticGlobal]\nDescription=Motor zoom\n\n[TubeopticOper]\nNoOfPos=8000\n";

// Which components kyr.ini configures on Boq.
struct Configured {
  bool focus = true;
  bool zoom = true;
  bool stage = false;  // a component Boq does not serve
};

inline std::string KyrIni(const Configured& c) {
  std::string text = "[MicStand]\nStand=XJSTAND COM1\n\n[Configuration]\n";
  if (c.focus) text += "Focus=BOQFOCUS COM1 1\n";
  if (c.zoom) text += "Tubeoptic=BOQZOOM COM1 1\n";
  if (c.stage) text += "Stage=BOQSTAGE COM1 1\n";
  return text + "\n[OpticalPath]\nImagePathCount=0\nImagePathDeviceCount=0\n\n"
                "[GeneralSettings]\nMultipleInstances=None\n";
}

inline std::string PhysIni(const std::string& server) {
  return "[Stand]\nXJSTAND=XJ-SERIES Y\n\n"
         "[Focus]\nBOQFOCUS=XJ MotorFocus M BoqServer FocusGlobal FocusOper\n"
         "[Tubeoptic]\nBOQZOOM=XJ MotorZoom M BoqServer TubeopticGlobal TubeopticOper\n"
         "[Stage]\nBOQSTAGE=XJ Stage S BoqServer FocusGlobal FocusOper\n\n"
         "[BoqServer]\nServer=" + server + "\nServerApi=mic\\boq.api\nServerData=mic\\boq.dat\n"
         "GlobalData=mic\\boq.dat\nOperData=mic\\boq.dat\nNextLayer=None\n";
}

// The settings file's text.
inline std::string Settings(const std::string& keys) { return "[InputOutputOperData]\n" + keys; }

struct BoqOptions {
  std::string settings = "Timeout=50\n";  // [InputOutputOperData] of mic\boq.i&i
  Configured configured;
  std::function<void(qzsim::Profile&)> changeProfile;
};

inline BoqOptions WithSettings(const std::string& settings) {
  BoqOptions options;
  options.settings = settings;
  return options;
}

// The description of a unit of the profile (unit 60 "ORVIA XJ...", 70
// "ORVIA BOQ...").
inline void SetDescription(qzsim::Profile& profile, int unit, const std::string& text) {
  if (qzsim::UnitProfile* u = profile.Unit(unit)) u->keys.Set("Description", text);
}

inline qzh2test::StandOptions StandOptionsOf(const BoqOptions& options) {
  qzh2test::StandOptions stand;
  stand.changeProfile = options.changeProfile;
  return stand;
}

class BoqUnit : public qzh2test::ServerOnSimulator {
 public:
  explicit BoqUnit(const BoqOptions& options = {})
      : ServerOnSimulator("boq", "Boq.so", {}, StandOptionsOf(options)) {
    Configure(options.configured);
    kit().WriteFile("phys.ini", PhysIni("servers\\Boq.dll"));
    kit().WriteFile("mic/boq.dat", kComponentData);
    kit().WriteFile("mic/boq.i&i", Settings(options.settings));
  }
  void Configure(const Configured& configured) const { kit().WriteFile("kyr.ini", KyrIni(configured)); }
};

// The simulated stereo stand with a kit whose stand runs on Boq.so, opened
// through the logical microscope (the last error cleared).
class BoqKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(stand.running());
    const qztest::TempKit& kit = stand.kit();
    kit.WriteFile("kyr.ini", KyrIni({}));
    kit.WriteFile("phys.ini", PhysIni("Boq.dll"));
    kit.WriteFile("mic/boq.api", qzh2test::SourceFile("kit/mic/boq.api"));
    kit.WriteFile("mic/boq.dat", kComponentData);
    kit.WriteFile("mic/boq.i&i", Settings("Timeout=50\n"));
    ErrorRecord ignored{};
    KyrGetLastError(&ignored);
  }

  // The lines the host sent, once the device has handled the last one
  // expected.
  std::vector<std::string> Sent(const std::vector<std::string>& expected) {
    if (!expected.empty()) stand.sim().WaitHandled(expected.back() + "\r", std::chrono::seconds(5));
    return stand.HostLines();
  }

  qzh2test::SimulatedStand stand{"boq"};
};

}  // namespace boqtest
