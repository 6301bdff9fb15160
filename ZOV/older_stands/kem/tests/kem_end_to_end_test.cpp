// The logical microscope with the simplest older stand in hardware mode on
// the simulator: KyrOpn binds Kem for the stand, the lamp, the focus drive
// and the nosepiece through the demo kit's map, and the lamp and the focus
// are driven through QZ_KYR's exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ZOV/server_test_rigs/kit_on_simulator.h"
#include "ZOV/server_test_rigs/sim_stand.h"
#include "logical_microscope/qz_kyr.h"

namespace {

using Lines = std::vector<std::string>;
using qzh2test::LastErrorText;
using qzh2test::SourceFile;

// The stand's lamp takes 0 to 51; its focus positions lie on both sides of
// the zero position. The nosepiece data are the demo kit's.
constexpr char kLampAndFocusData[] =
    "[Lamp1Global]\nDescription=Halogen lamp 6 V 20 W\n\n"
    "[Lamp1Oper]\nUnits=Control\nTableLength=2\nControlName=Control\nMinCtrl=0\nMaxCtrl=51\n"
    "ColumnName=Control Percent\nColumnUnit=- %\nColumnFactor=1 1\nColumnDivider=1 1\nL1=0 0\nL2=51 100\n\n"
    "[FocusGlobal]\nDescription=Motorised focus drive\n\n"
    "[FocusOper]\nUnits=Control\nTableLength=2\nMaxNameLen=20\nMaxUnitLen=10\nControlName=Control\n"
    "ColumnName=Control Microns\nColumnUnit=counts um\nColumnFactor=1 10\nColumnDivider=1 1\n"
    "MinPhyData=-20000\nMaxPhyData=20000\nPos1=-20000 -20000\nPos2=20000 20000\nSpeedOfOneCount=0.1\n"
    "MaxCountNo=40000\n\n";

// Writes a complete kit around the simulated stand before each test: kyr.ini names the components,
// phys.ini leads each of them to KemServer, and mic/kem.dat holds their data.
class KemEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(stand.running());
    const qztest::TempKit& kit = stand.kit();
    // The stand, the lamp, the focus and the nosepiece are all placed on COM1, so they have to
    // share one link.
    kit.WriteFile("kyr.ini",
                  "[MicStand]\nStand=KEM COM1\n\n[Configuration]\nLamp1=KEMLAMP COM1 1\nFocus=KEMFOCUS COM1 1\n"
                  "Turret=KEMNOSE COM1 1\n\n[OpticalPath]\nImagePathCount=0\nImagePathDeviceCount=0\n\n"
                  "[GeneralSettings]\nMultipleInstances=None\n");
    // The names on the left, such as KEMLAMP, are those used in kyr.ini. The last two words of
    // each line name the sections of kem.dat with the component's global and operating data.
    kit.WriteFile("phys.ini",
                  "[Stand]\nKEM=KEM\n\n"
                  "[Lamp1]\nKEMLAMP=Lamp 20W M KemServer Lamp1Global Lamp1Oper\n"
                  "[Focus]\nKEMFOCUS=Focus drive M KemServer FocusGlobal FocusOper\n"
                  "[Turret]\nKEMNOSE=Nosepiece 5 M KemServer TurretGlobal TurretOper\n\n"
                  "[KemServer]\nServer=Kem.dll\nServerApi=mic\\kem.api\nServerData=mic\\kem.dat\n"
                  "GlobalData=mic\\kem.dat\nOperData=mic\\kem.dat\nNextLayer=None\n");
    kit.WriteFile("mic/kem.api", SourceFile("kit/mic/kem.api"));
    // The lamp and focus sections are this test's own; the nosepiece sections are appended from
    // the kit's file.
    stand.WriteDataFile("mic/kem.dat", "Timeout=300\n\n[Events]\nEnabled=No\n\n" + std::string(kLampAndFocusData) +
                                           SourceFile("kit/mic/turret_kev2.dat"));
    ErrorRecord ignored{};
    KyrGetLastError(&ignored);
  }

  qzh2test::SimulatedStand stand{"kem"};
  std::uint32_t err = 0;
};

TEST_F(KemEndToEndTest, KyrOpnBindsKemAndDrivesTheLampAndTheFocus) {
  KyrHandle* mic = KyrOpn(&err);
  ASSERT_NE(mic, nullptr) << LastErrorText();
  ASSERT_EQ(err, 0u) << LastErrorText();
  const Lines opened = stand.HostLines();
  ASSERT_FALSE(opened.empty());
  // The line of two blanks is the probe sent when the link is opened. Finding it once shows that
  // the later components joined the open link.
  EXPECT_EQ(opened.front(), "  ") << "one probe";
  EXPECT_EQ(std::count(opened.begin(), opened.end(), "  "), 1);

  char version[16] = {};
  EXPECT_EQ(KyrGetStandEpromVersion(mic, version, sizeof version, &err), 1);
  EXPECT_STREQ(version, "V1.2");

  auto* lamp = static_cast<LmpHandle*>(KyrGetComponentHandle(mic, "Lamp1", &err));
  auto* focus = static_cast<ZdrHandle*>(KyrGetComponentHandle(mic, "Focus", &err));
  ASSERT_NE(lamp, nullptr);
  ASSERT_NE(focus, nullptr);

  // From here the transcript holds only what the calls below send, which the full list at the end
  // relies on.
  stand.sim().ClearTranscript();
  EXPECT_EQ(LmpSetBrightness(lamp, 24, &err), 24);
  EXPECT_EQ(err, 0u) << LastErrorText();
  // The simulator counts 0 to 255 where the stand's command takes 0 to 51, a factor of 5: 24 * 5 =
  // 120.
  EXPECT_EQ(stand.sim().Value(68, "intensity"), 120) << "the stand's lamp at 24 of 51";
  EXPECT_EQ(LmpGetBrightness(lamp, &err), 24);
  std::int32_t changed = -1;
  EXPECT_EQ(LmpGetChg(lamp, &changed, &err), 1);
  EXPECT_EQ(changed, 2) << "set by the program";
  // Changes the simulator directly, with no line from the host, so the next poll must learn of it
  // from the stand's change word.
  ASSERT_TRUE(stand.sim().SetValue(68, "intensity", 200));  // a turn of the knob
  EXPECT_EQ(LmpGetChg(lamp, &changed, &err), 1);
  EXPECT_EQ(changed, 1);
  // 200 / 5 = 40: the brightness is read from the stand and not remembered from the last setting.
  EXPECT_EQ(LmpGetBrightness(lamp, &err), 40);

  ZdrSetPos(focus, -500, 1, &err);
  EXPECT_EQ(err, 0u) << LastErrorText();
  // The simulator counts from its own lower end, with the zero position at 15000; -500 therefore
  // ends at 14500.
  EXPECT_EQ(stand.sim().Value(60, "pos"), 15000 - 500) << "500 below the zero position";
  EXPECT_EQ(ZdrGetPos(focus, 1, &err), -500);
  EXPECT_EQ(err, 0u) << LastErrorText();
  // In order: lamp set to 24, lamp read, two change polls, lamp read, move to -500, position read.
  // Each call sends exactly one line, and an extra query anywhere would fail here.
  EXPECT_EQ(stand.HostLines(), (Lines{"5000624", "50009", "50011", "50011", "50009", "50001-500", "50008"}));

  KyrClo(mic, &err);
  EXPECT_EQ(err, 0u) << LastErrorText();
}

}  // namespace
