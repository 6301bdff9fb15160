// Test kit of the autofocus tests: an isolated kit whose stand is the fake
// stand server (through a stand-in Lamp1), whose focus drive and focus-score
// server are the simulation of FakeFocusScore.so, and whose nosepiece runs
// without server from a data file of six positions.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "logical_microscope/autofocus_internal.h"
#include "logical_microscope/qz_kyr.h"
#include "logical_microscope/tests/fixtures/fake_contract.h"
#include "logical_microscope/tests/fixtures/fake_focus_score.h"
#include "logical_microscope/tests/fixtures/kyr_fake_server.h"
#include "logical_microscope/tests/kyr_test_kit.h"
#include "platform/ini.h"
#include "platform/testsupport/qz_testsupport.h"

namespace aftest {

// Stand type 5: control units per second for one speed count of the
// constant-speed move (autofocus speed in um/s to counts, then um to
// control units).
constexpr double kUnitsPerSecondPerCount = 65.22292993630573 / 437.73778480742106;
// Autofocus units (tenths of a micron) per control unit on stand type 5.
constexpr double kAfPerControl = 0.1533203125;

// Nosepiece holes 1 to 6 and the objective index ("Mag") of each.
enum Hole : std::int32_t { kMag0 = 1, kMag1 = 2, kMag9 = 3, kMag12 = 4, kMag16 = 5, kMag18 = 6 };

// The [ServerApi] map of FakeFocusScore.so (the focus drive's required tags
// and the focus-score tags) without the tags in `without`.
inline std::string FfsApi(const std::vector<std::string>& without = {}) {
  const std::string omit = kyrtest::Blanked(without);
  return "[ServerApi]\n" + kyrtest::FakeOpenCloseLines("Ffs", omit) +
         kyrtest::FakeApiLines(qz::server::focus::kTags, "Ffs", omit, true) +
         kyrtest::FakeApiLines(qz::server::focus_score::kTags, "Ffs", omit);
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Forgets the process-wide autofocus, as a fresh load of the library.
inline void ResetAutofocus() {
  af_Close();
  kyr::af::St() = kyr::af::State{};
  kyr::af::St().tables = kyr::af::BuiltInTables();
}

class AfKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAutofocus();
    FakeReset();
    FfsReset();
    ErrorRecord ignored;
    KyrGetLastError(&ignored);
    ASSERT_TRUE(qztest::TempKit::SetRegistry(kit.root().c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
    // The fake servers the kit names relative to its root.
    for (const char* fixture : {"KyrFakeServer.so", "KyrFakeLampFocus.so", "FakeFocusScore.so"}) {
      ASSERT_TRUE(kit.LinkFile(std::string(QZ_FIXTURE_DIR) + "/" + fixture));
    }
    FakeSetAnswer("GetStandDescription", "KEV2 upright stand");
    FakeSetByPassHandler(FfsStandAnswer);
    FfsSetMotion(kUnitsPerSecondPerCount, 0.025);
  }

  void TearDown() override {
    ResetAutofocus();
    CloseMicroscope();
  }

  // Writes the kit files from the members below.
  void WriteKit() {
    kit.WriteFile("kyr.ini", "[MicStand]\nStand=STD COM1\n\n[Configuration]\nLamp1=DEV COM1 1\nFocus=ZSIM COM1 1\n"
                             "Turret=NOSE COM1 0\n" +
                                 (afEntry.empty() ? std::string() : "Autofocus=" + afEntry + "\n") +
                                 "\n[OpticalPath]\n");
    kit.WriteFile("phys.ini",
                  "[Stand]\nSTD=KEV2\n\n[Lamp1]\nDEV=a b M Srv Lamp1Global Lamp1Oper\n\n"
                  "[Srv]\nServer=KyrFakeServer.so\nServerApi=mic\\fake.api\nServerData=mic\\data.ini\n\n"
                  "[Focus]\nZSIM=a b - ZSrv FocusGlobal FocusOper\n\n"
                  "[ZSrv]\nServer=FakeFocusScore.so\nServerApi=mic\\ffs.api\nServerData=mic\\focus.dat\n\n"
                  "[Turret]\nNOSE=a b - TSrv TurretGlobal TurretOper\n\n"
                  "[TSrv]\nServer=KyrFakeServer.so\nServerApi=mic\\fake.api\nServerData=mic\\turret.dat\n\n"
                  "[Autofocus]\nAF=a b - AfSrv AfGlobal AfOper\n\n[AfSrv]\n" +
                      afServer + "\n");
    kit.WriteFile("mic/fake.api", kyrtest::FakeApi());
    kit.WriteFile("mic/ffs.api", ffsApi);
    kit.WriteFile("mic/data.ini", "[Events]\nEnabled=No\n");
    kit.WriteFile("mic/focus.dat",
                  "[FocusGlobal]\nDescription=Simulated focus drive\n\n[FocusOper]\nUnits=" + focusUnits +
                      "\nTableLength=2\nMaxNameLen=20\nMaxUnitLen=10\nControlName=Control\n"
                      "ColumnName=Control Microns Turns\nColumnUnit=counts um turns\nColumnFactor=1 100 1\n"
                      "ColumnDivider=1 1 1\nMinPhyData=0\nMaxPhyData=1000000\nPos1=0 0 0\n"
                      "Pos2=1000000 1533203 1000000\nSpeedOfOneCount=0.01\nMaxCountNo=16777216\n");
    kit.WriteFile("mic/turret.dat",
                  "[TurretGlobal]\nDescription=Nosepiece\n\n[TurretOper]\nTableLength=6\nUnits=HoleID\n"
                  "ControlName=Control\nColumnName=Control HoleID Lens Mag\nTurretID=1\nInitialControlValue=3\n"
                  "O1=1,1,101,0\nO2=2,2,102,1\nO3=3,3,103,9\nO4=4,4,104,12\nO5=5,5,105,16\nO6=6,6,106,18\n");
    kit.WriteFile("mic/af.dat", "[AfGlobal]\nDescription=" + afDescription +
                                    "\n\n[AfOper]\n\n[AutoFocusOperData]\nROI=10 20 300 400\nTriggerChannel=COM1\n"
                                    "SystemType=M_SYSTEM_METEOR\nDigitizerNumber=M_DEFAULT\nVideoFormat=RS170\n");
    if (!settings.empty()) kit.WriteFile("mic/Afoc.ini", settings);
  }

  // KyrOpn and the focus-drive and nosepiece handles; the nosepiece at hole.
  void OpenMicroscope(std::int32_t hole = kMag9) {
    kyr = lamp.Open(&err);
    ASSERT_NE(kyr, nullptr) << LastKyrError().text;
    zdr = static_cast<ZdrHandle*>(KyrGetComponentHandle(kyr, "Focus", &err));
    tur = static_cast<TurHandle*>(KyrGetComponentHandle(kyr, "Turret", &err));
    ASSERT_NE(zdr, nullptr) << LastKyrError().text;
    ASSERT_NE(tur, nullptr) << LastKyrError().text;
    SelectHole(hole);
  }

  void SelectHole(std::int32_t hole) { ASSERT_EQ(TurSetPos(tur, hole, &err), 1) << LastKyrError().text; }

  void CloseMicroscope() {
    if (kyr != nullptr) KyrClo(kyr, &err);
    kyr = nullptr;
    zdr = nullptr;
    tur = nullptr;
  }

  // The whole kit, the microscope and af_Open; af_Open's result.
  std::int32_t Start(std::int32_t hole = kMag9) {
    WriteKit();
    OpenMicroscope(hole);
    return af_Open(kyr, zdr, tur, &rec);
  }

  std::string SettingsPath() const { return kit.root() + "/mic/Afoc.ini"; }

  static ErrorRecord LastKyrError() {
    ErrorRecord r{};
    KyrGetLastError(&r);
    return r;
  }

  // Sample n of af_GetData.
  static std::int32_t SamplePosition(std::int32_t n) { return qz::ValuePairFirst(af_GetData(n)); }
  static std::int32_t SampleScore(std::int32_t n) { return qz::ValuePairSecond(af_GetData(n)); }

  // The focus position in autofocus units (stand type 5, relative to the
  // upper threshold as the searches read it).
  static std::int32_t AfPosition() {
    return static_cast<std::int32_t>((FfsPosition() - kUpperThreshold) * kAfPerControl + 0.5);
  }
  // Sets the simulated drive to an autofocus position.
  static void SetAfPosition(std::int32_t position) {
    FfsSetDrive(static_cast<std::int32_t>(position / kAfPerControl) + kUpperThreshold, kUpperThreshold, 0, 1000000);
  }
  static std::int32_t ControlOf(std::int32_t afPosition) {
    return static_cast<std::int32_t>(afPosition / kAfPerControl) + kUpperThreshold;
  }

  static constexpr std::int32_t kUpperThreshold = 100000;

  std::string afEntry = "AF COM1 1";
  std::string afDescription = "Simulated camera";
  std::string afServer = "Server=FakeFocusScore.so\nServerApi=mic\\ffs.api\nServerData=mic\\af.dat";
  std::string ffsApi = FfsApi();
  std::string focusUnits = "Control";
  std::string settings;  // mic\Afoc.ini when not empty

  qztest::TestEnv env;
  kyrtest::IsolatedSharedState sharedState;
  qztest::TempKit kit{env.dir().path()};
  kyrtest::StandInFamily lamp{std::vector<int>{0}};
  std::uint32_t err = 0;
  ErrorRecord rec{};
  KyrHandle* kyr = nullptr;
  ZdrHandle* zdr = nullptr;
  TurHandle* tur = nullptr;
};

}  // namespace aftest
