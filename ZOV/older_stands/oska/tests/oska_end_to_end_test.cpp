// The logical microscope with the older inverted stand in hardware mode on
// the simulator: KyrOpn binds Oska for the stand and every component it
// serves - the stage controller and the photo unit on the same line among
// them - through the kit's map without error 9, and the components are
// driven through QZ_KYR's exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/server_test_rigs/older_stand_end_to_end.h"
#include "ZOV/server_test_rigs/sim_stand.h"
#include "logical_microscope/qz_kyr.h"
#include "platform/qzdefs.h"

namespace {

using Lines = std::vector<std::string>;
using olderstandtest::LastErrorText;
using olderstandtest::SourceFile;
using olderstandtest::WithValue;

class OskaEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(stand.running());
    std::string fluo = WithValue(SourceFile("kit/mic/fluomod_kev2.dat"), "Description",
                                 "Reflector turret 4 positions QZOSKA");
    fluo = WithValue(fluo, "PosNo", "4");
    const std::string ict =
        WithValue(SourceFile("kit/mic/icturret_kev2.dat"), "Description", "IC prism turret, coded");
    olderstandtest::WriteEndToEndKit(
        stand, "OSKA", "Oska", {"Lamp1", "Focus", "Turret", "Fluomod", "ICTurret", "Stage", "Photo"},
        std::string(olderstandtest::kLampAndFocusData) + SourceFile("kit/mic/turret_kev2.dat") + "\n" + fluo + "\n" +
            ict + "\n" + SourceFile("kit/mic/stage_kev2.dat") + "\n" + SourceFile("kit/mic/photo.dat"));
  }

  qzh2test::SimulatedStand stand{"oska"};
  std::uint32_t err = 0;
};

TEST_F(OskaEndToEndTest, KyrOpnBindsOskaForEveryComponentAndDrivesThem) {
  KyrHandle* mic = KyrOpn(&err);
  ASSERT_NE(mic, nullptr) << LastErrorText();
  ASSERT_EQ(err, 0u) << LastErrorText();
  const Lines opened = stand.HostLines();
  EXPECT_EQ(std::count(opened.begin(), opened.end(), "  "), 1) << "one probe for the whole line";
  EXPECT_EQ(std::count(opened.begin(), opened.end(), "50025"), 1);
  EXPECT_EQ(std::count(opened.begin(), opened.end(), "10018"), 1) << "the stage controller attached once";

  auto* lamp = static_cast<LmpHandle*>(KyrGetComponentHandle(mic, "Lamp1", &err));
  auto* focus = static_cast<ZdrHandle*>(KyrGetComponentHandle(mic, "Focus", &err));
  auto* fluo = static_cast<FloHandle*>(KyrGetComponentHandle(mic, "Fluomod", &err));
  auto* ict = static_cast<IctHandle*>(KyrGetComponentHandle(mic, "ICTurret", &err));
  auto* xy = static_cast<StgHandle*>(KyrGetComponentHandle(mic, "Stage", &err));
  auto* pho = static_cast<PhoHandle*>(KyrGetComponentHandle(mic, "Photo", &err));
  ASSERT_TRUE(lamp && focus && fluo && ict && xy && pho) << LastErrorText();

  // The lamp on the per-unit command set of firmware 2.4.
  stand.sim().ClearTranscript();
  EXPECT_EQ(LmpSetBrightness(lamp, 120, &err), 120);
  EXPECT_EQ(err, 0u) << LastErrorText();
  EXPECT_EQ(stand.sim().Value(68, "intensity"), 120);
  std::int32_t changed = -1;
  EXPECT_EQ(LmpGetChg(lamp, &changed, &err), 1);
  EXPECT_EQ(changed, 2) << "set by the program";
  EXPECT_EQ(stand.HostLines(), (Lines{"68002120", "50028", "50027"}));

  // The focus drive, absolute.
  ZdrSetPos(focus, 7000, 2, &err);
  EXPECT_EQ(err, 0u) << LastErrorText();
  EXPECT_EQ(stand.sim().Value(60, "pos"), 7000);
  EXPECT_EQ(ZdrGetPos(focus, 2, &err), 7000);

  // The fluorescence module and its shutter.
  EXPECT_EQ(FloSetPos(fluo, 3, &err), 3);
  EXPECT_EQ(err, 0u) << LastErrorText();
  EXPECT_EQ(stand.sim().Value(67, "pos"), 3);
  EXPECT_EQ(FloGetPos(fluo, &err), 3);
  FloSetShutterPos(fluo, 2, &err);
  EXPECT_EQ(stand.sim().Value(67, "shutter"), 1);
  EXPECT_EQ(err, 0u) << LastErrorText();

  // The IC turret, read.
  ASSERT_TRUE(stand.sim().SetValue(66, "pos", 2));
  EXPECT_EQ(IctGetPos(ict, &err), 2);
  EXPECT_EQ(err, 0u) << LastErrorText();

  // The stage controller and the photo unit on the stand's line.
  EXPECT_EQ(StgSetPos(xy, 1000, 2000, &err), qz::MakeValuePair(1000, 2000));
  EXPECT_EQ(err, 0u) << LastErrorText();
  EXPECT_EQ(stand.sim().Value(10, "x"), 4000);
  EXPECT_EQ(PhoDefAsa(pho, 25, &err), 1);
  EXPECT_EQ(PhoAsaStat(pho, &err), 25);
  EXPECT_EQ(err, 0u) << LastErrorText();

  KyrClo(mic, &err);
  EXPECT_EQ(err, 0u) << LastErrorText();
}

}  // namespace
