// Test kit of the lamp, focus-drive and objective-data tests: an isolated
// environment and a kit root whose Lamp1, Lamp2, Focus and Lens components
// use the demo kit's data files and the fake lamp and focus server.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "logical_microscope/kyr_internal.h"
#include "logical_microscope/qz_kyr.h"
#include "logical_microscope/tests/fixtures/fake_contract.h"
#include "logical_microscope/tests/fixtures/fake_lamp_focus.h"
#include "logical_microscope/tests/kyr_test_kit.h"
#include "platform/testsupport/qz_testsupport.h"

namespace lftest {

// Every tag of the lamp and the focus drive, mapped to the fake server,
// without the tags in `without`.
inline std::string ServerApi(const std::vector<std::string>& without = {}) {
  const std::string omit = kyrtest::Blanked(without);
  return "[ServerApi]\n" + kyrtest::FakeOpenCloseLines("Lf", omit) +
         kyrtest::FakeApiLines(qz::server::lamp::kTags, "Lf", omit) +
         kyrtest::FakeApiLines(qz::server::focus::kTags, "Lf", omit);
}

// A file of the bundled demo kit, as text.
inline std::string DemoFile(const std::string& relative) {
  std::ifstream in(std::string(QZ_DEMO_KIT_DIR) + "/" + relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class LfKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LfReset();
    ErrorRecord ignored;
    KyrGetLastError(&ignored);
    ASSERT_TRUE(qztest::TempKit::SetRegistry(kit.root().c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
    // The fake servers the kit names relative to its root.
    for (const char* fixture : {"KyrFakeServer.so", "KyrFakeLampFocus.so", "FakeFocusScore.so"}) {
      ASSERT_TRUE(kit.LinkFile(std::string(QZ_FIXTURE_DIR) + "/" + fixture));
    }
    WriteKit();
  }

  // Writes kyr.ini, phys.ini, the server map and the demo data files.
  // Every component has the device DEMO (data of the demo kit) and the
  // devices that `devices` adds to the component sections ("Lamp1" ->
  // "LED=a b M Srv LED1Global Lamp1Oper").
  void WriteKit(const std::string& configuration = "Lamp1=DEMO COM1 0\nLamp2=DEMO COM1 0\nFocus=DEMO COM1 0\n"
                                                   "Lens=DEMO COM1 0\n") {
    kit.WriteFile("kyr.ini", "[MicStand]\nStand=STD COM1\n\n[Configuration]\n" + configuration +
                                 "\n[OpticalPath]\nImagePathCount=1\nImagePathDeviceCount=2\n"
                                 "Path1=Eyepieces Lens Turret\n");
    std::string phys = "[Stand]\nSTD=" + standName + "\n\n";
    for (const char* slot : {"Lamp1", "Lamp2", "Focus", "Lens"}) {
      const std::string s = slot;
      phys += "[" + s + "]\nDEMO=a b M " + s + "Srv " + s + "Global " + s + "Oper\n" + devices[s] + "\n";
    }
    const char* files[][2] = {{"Lamp1", "lamp1_kev2.dat"}, {"Lamp2", "lamp2_kev2.dat"},
                              {"Focus", "focus_kev2.dat"}, {"Lens", "lens_kev2.dat"}};
    for (const auto& f : files) {
      phys += std::string("[") + f[0] + "Srv]\nServer=KyrFakeLampFocus.so\nServerApi=mic\\lf.api\nServerData=mic\\" +
              f[1] + "\n\n";
      kit.WriteFile(std::string("mic/") + f[1], DemoFile(std::string("mic/") + f[1]) + extraData[f[0]]);
    }
    phys += extraPhys;
    kit.WriteFile("phys.ini", phys);
    kit.WriteFile("mic/lf.api", ServerApi());
  }

  static ErrorRecord LastError() {
    ErrorRecord rec{};
    KyrGetLastError(&rec);
    return rec;
  }
  static std::string Log() { return LfCallLog(); }

  std::string standName = "KEV2";
  std::map<std::string, std::string> devices;    // extra device lines per component section
  std::map<std::string, std::string> extraData;  // appended to a component's data file
  std::string extraPhys;                         // appended to phys.ini
  qztest::TestEnv env;
  kyrtest::IsolatedSharedState sharedState;
  qztest::TempKit kit{env.dir().path()};
  std::uint32_t err = 0;
};

}  // namespace lftest
