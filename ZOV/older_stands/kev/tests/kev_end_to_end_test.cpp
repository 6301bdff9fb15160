// The logical microscope with the older upright stand in hardware mode on
// the simulator: KyrOpn binds Kev for the stand and every component it
// serves through the kit's map without error 9 - the fluorescence module
// asks the server whether the stand keeps its own filter names - and the
// components are driven through QZ_KYR's exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "error_catalogue.h"
#include "qz_kyr.h"
#include "qzdefs.h"
#include "sim_stand.h"

namespace {

using Lines = std::vector<std::string>;

std::string SourceFile(const std::string& relative) {
  return qzh2test::SimulatedStand::ReadFile(std::string(QZ_SOURCE_DIR) + "/" + relative);
}

std::string LastErrorText() {
  ErrorRecord record{};
  KyrGetLastError(&record);
  return record.text;
}

std::string WithValue(std::string text, const std::string& key, const std::string& value) {
  return std::regex_replace(text, std::regex("\n" + key + "=[^\n]*"), "\n" + key + "=" + value);
}

constexpr char kLampAndFocusData[] =
    "[Lamp1Global]\nDescription=Halogen lamp 6 V 20 W\n\n"
    "[Lamp1Oper]\nUnits=Control\nTableLength=2\nControlName=Control\nMinCtrl=0\nMaxCtrl=255\n"
    "ColumnName=Control Percent\nColumnUnit=- %\nColumnFactor=1 1\nColumnDivider=1 1\nL1=0 0\nL2=255 100\n\n"
    "[FocusGlobal]\nDescription=Motorised focus drive\n\n"
    "[FocusOper]\nUnits=Control\nTableLength=2\nMaxNameLen=20\nMaxUnitLen=10\nControlName=Control\n"
    "ColumnName=Control Microns\nColumnUnit=counts um\nColumnFactor=1 10\nColumnDivider=1 1\n"
    "MinPhyData=0\nMaxPhyData=20000\nPos1=0 0\nPos2=20000 20000\nSpeedOfOneCount=0.1\n"
    "MaxCountNo=20000\n\n";

class KevEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(stand.running());
    const qztest::TempKit& kit = stand.kit();
    const char* const components[] = {"Lamp1", "Focus", "Turret", "Fluomod", "Trdiamod", "Stage", "Photo"};
    std::string logical = "[MicStand]\nStand=KEV COM1\n\n[Configuration]\n";
    std::string physical = "[Stand]\nKEV=KEV\n\n";
    for (const std::string c : components) {
      logical += c + "=DEV" + c + " COM1 1\n";
      const std::string oper = c == "Stage" ? "StageX$StageY" : c + "Oper";
      physical += "[" + c + "]\nDEV" + c + "=" + c + " - M KevServer " + c + "Global " + oper + "\n";
    }
    logical += "\n[OpticalPath]\nImagePathCount=0\nImagePathDeviceCount=0\n\n[GeneralSettings]\nMultipleInstances=None\n";
    physical += "\n[KevServer]\nServer=Kev.dll\nServerApi=mic\\kev.api\nServerData=mic\\kev.dat\n"
                "GlobalData=mic\\kev.dat\nOperData=mic\\kev.dat\nNextLayer=None\n";
    kit.WriteFile("kyr.ini", logical);
    kit.WriteFile("phys.ini", physical);
    kit.WriteFile("mic/kev.api", SourceFile("kit/mic/kev.api"));
    kit.WriteFile("mic/cubes.dat", SourceFile("kit/mic/cubes.dat"));
    std::string fluo = WithValue(SourceFile("kit/mic/fluomod_kev2.dat"), "Description",
                                 "Reflector turret 4 positions QZKEV");
    fluo = WithValue(fluo, "PosNo", "4");
    stand.WriteDataFile("mic/kev.dat", "Timeout=300\n\n[Events]\nEnabled=No\n\n" + std::string(kLampAndFocusData) +
                                           SourceFile("kit/mic/turret_kev2.dat") + "\n" + fluo + "\n" +
                                           SourceFile("kit/mic/trdiamod_kev2.dat") + "\n" +
                                           SourceFile("kit/mic/stage_kev2.dat") + "\n" +
                                           SourceFile("kit/mic/photo.dat"));
    ErrorRecord ignored{};
    KyrGetLastError(&ignored);
  }

  // The demo nosepiece data have six holes.
  qzh2test::SimulatedStand stand{
      "kev", qzh2test::StandOptions([](qzsim::Profile& profile) { profile.unitSections[63].Set("Positions", "6"); })};
  std::uint32_t err = 0;
};

TEST_F(KevEndToEndTest, KyrOpnBindsKevForEveryComponentAndDrivesThem) {
  KyrHandle* mic = KyrOpn(&err);
  ASSERT_NE(mic, nullptr) << LastErrorText();
  ASSERT_EQ(err, 0u) << LastErrorText();
  const Lines opened = stand.HostLines();
  EXPECT_EQ(std::count(opened.begin(), opened.end(), "  "), 1) << "one probe for the whole line";
  EXPECT_EQ(std::count(opened.begin(), opened.end(), "500291111111111"), 1);

  auto* lamp = static_cast<LmpHandle*>(KyrGetComponentHandle(mic, "Lamp1", &err));
  auto* fluo = static_cast<FloHandle*>(KyrGetComponentHandle(mic, "Fluomod", &err));
  auto* trd = static_cast<TrdHandle*>(KyrGetComponentHandle(mic, "Trdiamod", &err));
  auto* xy = static_cast<StgHandle*>(KyrGetComponentHandle(mic, "Stage", &err));
  ASSERT_TRUE(lamp && fluo && trd && xy) << LastErrorText();

  EXPECT_EQ(FloAdvancedOrviaFilterNameHandling(fluo, &err), 1) << "the stand keeps its own filter names";
  EXPECT_EQ(err, 0u) << LastErrorText();

  stand.sim().ClearTranscript();
  EXPECT_EQ(LmpSetBrightness(lamp, 100, &err), 100);
  EXPECT_EQ(stand.sim().Value(68, "intensity"), 100);
  EXPECT_EQ(FloSetPos(fluo, 2, &err), 2);
  EXPECT_EQ(stand.sim().Value(67, "pos"), 2);
  FloSetShutterPos(fluo, 2, &err);
  EXPECT_EQ(stand.sim().Value(67, "shutter"), 1);
  EXPECT_EQ(err, 0u) << LastErrorText();
  EXPECT_EQ(stand.HostLines(), (Lines{"68002100", "670022", "670121"}));

  // The transmitted-light module, with the phase-ring check.
  TrdSetApertureDiaPos(trd, 30, &err);
  EXPECT_EQ(err, 0u) << LastErrorText();
  EXPECT_EQ(stand.sim().Value(64, "pos"), 30);
  ASSERT_TRUE(stand.sim().SetValue(64, "phasering", 1));
  TrdSetApertureDiaPos(trd, 50, &err);
  EXPECT_EQ(err, 1u);
  ErrorRecord record{};
  KyrGetLastError(&record);
  EXPECT_EQ(record.number, qz::kErrPhaseRing);
  err = 0;
  EXPECT_EQ(stand.sim().Value(64, "pos"), 30);
  TrdSetTopLensPos(trd, 2, &err);
  EXPECT_EQ(stand.sim().Value(65, "toplens"), 0);
  EXPECT_EQ(TrdGetTopLensPos(trd, &err), 2);
  EXPECT_EQ(err, 0u) << LastErrorText();

  EXPECT_EQ(StgSetPos(xy, 500, 500, &err), qz::MakeValuePair(500, 500));
  EXPECT_EQ(err, 0u) << LastErrorText();

  KyrClo(mic, &err);
  EXPECT_EQ(err, 0u) << LastErrorText();
}

}  // namespace
