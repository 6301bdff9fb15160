// The logical microscope with the older upright stand in hardware mode on
// the simulator: KyrOpn binds Kev for the stand and every component it
// serves through the kit's map without error 9 - the fluorescence module
// asks the server whether the stand keeps its own filter names - and the
// components are driven through QZ_KYR's exports.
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

// Runs one session from open to close through the logical microscope, with the simulator in the
// place of the stand. The simulator is a member and so exists before SetUp writes the kit that
// names the server and its components. The test then checks both ends of each step: what the
// logical call returns, and which value or command line reached the simulated unit. The steps
// build on each other, since later checks rely on positions set earlier.
class KevEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(stand.running());
    // The edits are made on a copy of the text in memory. Four positions make the server address
    // the module as unit 67, which the checks below rely on.
    std::string fluo = WithValue(SourceFile("kit/mic/fluomod_kev2.dat"), "Description",
                                 "Reflector turret 4 positions QZKEV");
    fluo = WithValue(fluo, "PosNo", "4");
    olderstandtest::WriteEndToEndKit(
        stand, "KEV", "Kev", {"Lamp1", "Focus", "Turret", "Fluomod", "Trdiamod", "Stage", "Photo"},
        std::string(olderstandtest::kLampAndFocusData) + SourceFile("kit/mic/turret_kev2.dat") + "\n" + fluo + "\n" +
            SourceFile("kit/mic/trdiamod_kev2.dat") + "\n" + SourceFile("kit/mic/stage_kev2.dat") + "\n" +
            SourceFile("kit/mic/photo.dat"));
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
  // Seven components are opened over one stand, yet this command may go out only once.
  EXPECT_EQ(std::count(opened.begin(), opened.end(), "500291111111111"), 1);

  // The handle comes back without its type, so the name and the cast must agree; nothing checks
  // that at run time.
  auto* lamp = static_cast<LmpHandle*>(KyrGetComponentHandle(mic, "Lamp1", &err));
  auto* fluo = static_cast<FloHandle*>(KyrGetComponentHandle(mic, "Fluomod", &err));
  auto* trd = static_cast<TrdHandle*>(KyrGetComponentHandle(mic, "Trdiamod", &err));
  auto* xy = static_cast<StgHandle*>(KyrGetComponentHandle(mic, "Stage", &err));
  ASSERT_TRUE(lamp && fluo && trd && xy) << LastErrorText();

  EXPECT_EQ(FloAdvancedOrviaFilterNameHandling(fluo, &err), 1) << "the stand keeps its own filter names";
  EXPECT_EQ(err, 0u) << LastErrorText();

  // Drops the lines of the opening, so that the comparison below sees exactly the three set
  // commands.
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
  // Reset by hand, so that the next check of err speaks only about the top lens calls.
  err = 0;
  // The refused 50 must not have reached the unit: it still stands at the 30 set before.
  EXPECT_EQ(stand.sim().Value(64, "pos"), 30);
  TrdSetTopLensPos(trd, 2, &err);
  EXPECT_EQ(stand.sim().Value(65, "toplens"), 0);
  EXPECT_EQ(TrdGetTopLensPos(trd, &err), 2);
  EXPECT_EQ(err, 0u) << LastErrorText();

  // The stage returns both coordinates packed into one value, so the expected pair is packed the
  // same way.
  EXPECT_EQ(StgSetPos(xy, 500, 500, &err), qz::MakeValuePair(500, 500));
  EXPECT_EQ(err, 0u) << LastErrorText();

  KyrClo(mic, &err);
  EXPECT_EQ(err, 0u) << LastErrorText();
}

}  // namespace
