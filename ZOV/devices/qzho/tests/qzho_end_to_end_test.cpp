// The logical microscope with a photo/TV and tube unit on the simulator:
// KyrOpn binds Qzho for the photo unit (all its tags) and for a QZHO tube
// through the kit's map, and both are driven through QZ_KYR's exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ZOV/devices/qzho/tests/qzho_unit.h"
#include "ZOV/server_test_rigs/kit_on_simulator.h"
#include "ZOV/server_test_rigs/sim_stand.h"
#include "logical_microscope/qz_kyr.h"

namespace {

using Lines = std::vector<std::string>;
using qzh2test::LastErrorText;
using qzh2test::SourceFile;

// Both components are configured on one simulated unit, so a test can check their calls against a
// single transcript of the lines sent. The kit files must be in place before KyrOpn, so SetUp
// writes them and leaves the open to the test.
class QzhoEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(stand.running());
    const qztest::TempKit& kit = stand.kit();
    // Photo and Tube both name COM1 with address 1, which is why the test expects a single probe
    // line at open.
    kit.WriteFile("kyr.ini",
                  "[MicStand]\nStand=KEV2 COM2\n\n[Configuration]\nPhoto=QZHOPHOTO COM1 1\nTube=QZHOTUBE COM1 1\n\n"
                  "[OpticalPath]\nImagePathCount=0\nImagePathDeviceCount=0\n\n"
                  "[GeneralSettings]\nMultipleInstances=None\n");
    // Both units go through the same QzhoServer section and so share one library; they differ in
    // their Global and Oper names.
    kit.WriteFile("phys.ini",
                  "[Stand]\nKEV2=KEV2 Y\n\n"
                  "[Photo]\nQZHOPHOTO=UNI QZHO S QzhoServer PhotoGlobal PhotoOper\n"
                  "[Tube]\nQZHOTUBE=UNI QZHO S QzhoServer TubeGlobal TubeOper\n\n"
                  "[QzhoServer]\nServer=Qzho.dll\nServerApi=mic\\qzho.api\nServerData=mic\\qzho.dat\n"
                  "GlobalData=mic\\qzho.dat\nOperData=mic\\qzho.dat\nNextLayer=None\n");
    // The map is copied from the source tree, so a changed entry there is what this test runs
    // against.
    kit.WriteFile("mic/qzho.api", SourceFile("kit/mic/qzho.api"));
    stand.WriteDataFile("mic/qzho.dat", std::string("Timeout=300\n\n") + qzhotest::kTubeData);
    // The record is thrown away: reading it here keeps an earlier error apart from those of the
    // test.
    ErrorRecord ignored{};
    KyrGetLastError(&ignored);
  }

  qzh2test::SimulatedStand stand{"qzho"};
  std::uint32_t err = 0;
};

TEST_F(QzhoEndToEndTest, KyrOpnBindsQzhoForThePhotoUnitAndTheTube) {
  KyrHandle* mic = KyrOpn(&err);
  ASSERT_NE(mic, nullptr) << LastErrorText();
  ASSERT_EQ(err, 0u) << LastErrorText();
  const Lines opened = stand.HostLines();
  EXPECT_EQ(std::count(opened.begin(), opened.end(), "  "), 1) << "one link for both components";
  EXPECT_EQ(std::count(opened.begin(), opened.end(), "51056"), 1) << "the tube reads its zoom at open";
  auto* photo = static_cast<PhoHandle*>(KyrGetComponentHandle(mic, "Photo", &err));
  auto* tube = static_cast<TubHandle*>(KyrGetComponentHandle(mic, "Tube", &err));
  ASSERT_NE(photo, nullptr);
  ASSERT_NE(tube, nullptr);

  stand.sim().ClearTranscript();
  // The value follows the five-digit code without a separator: 12 behind 51001 gives 5100112.
  EXPECT_EQ(PhoDataCor(photo, 12, &err), 1);
  EXPECT_EQ(PhoKalZoom(photo, 100, &err), 1);
  EXPECT_EQ(PhoData32(photo, "KODAK 64", &err), 1);
  // The missing function is refused without a line to the unit, so five calls leave four lines in
  // the transcript below.
  EXPECT_EQ(PhoStatCam(photo, &err), 0) << "unit 51 has no camera status";
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(LastErrorText(), "Function not implemented.");
  // A successful call sets err back to 0 after the failure before it.
  EXPECT_EQ(PhoGetCode(photo, &err), 0);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(stand.HostLines(), (Lines{"5100112", "51032100", "51027KODAK 64", "51065"}));

  stand.sim().ClearTranscript();
  EXPECT_EQ(TubSetZoomPos(tube, 150, &err), 150);
  EXPECT_EQ(TubGetZoomPos(tube, &err), 150);
  // Beam splitter position 2 goes out as unit position 0, and port 2 of the second prism as 1.
  // Their two getters send nothing, so eight calls leave six lines.
  EXPECT_EQ(TubSetBeamSplitterPos(tube, 2, &err), 2);
  EXPECT_EQ(TubGetBeamSplitterPos(tube, &err), 2) << "as the server remembers it";
  EXPECT_EQ(TubSetPrismPos(tube, 2, 2, &err), 2);
  EXPECT_EQ(TubGetPrismPos(tube, 2, &err), 2);
  EXPECT_EQ(TubStartZoom(tube, 1, &err), 1);
  EXPECT_EQ(TubStopZoom(tube, &err), 1);
  EXPECT_EQ(err, 0u) << LastErrorText();
  EXPECT_EQ(stand.HostLines(), (Lines{"51013150", "51056", "510060", "510051", "51015", "51016"}));

  KyrClo(mic, &err);
  EXPECT_EQ(err, 0u) << LastErrorText();
}

}  // namespace
