// The fluorescence sheet's technical data of a filter cube on the kits of
// simulated stands whose filter cubes the stand names.
#include <gtest/gtest.h>

#include <string>

#include "control/sheets/fluorescence/fluorescence_sheet.h"
#include "control/stand_setup_data.h"
#include "control/tests/control_test_support.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

using namespace pelvoran;

class FluorescenceOnSimulatedStand : public ::testing::TestWithParam<std::string> {
 protected:
  std::string Boxes() const { return real.Boxes(); }

  qztest::TestEnv env;
  qztest::ScriptedKit simulated{std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh", QZ_BIN_PARENT,
                                env.dir().Path("kit-sim"), GetParam()};
  pelvoran::testing::RealKitRig real;
  CMicSession& session = real.session;
  qzui::testing::RecordingServices& recorded = real.recorded;
  CStandSetupData data{session};
};

// A cube the stand names from its own table but the kit's filter cube list
// does not hold (the stand's entry FM, beyond the kit's filter sets, put
// in position 1 on the stand): the technical data window opens with one
// box that says so (on the stands that report the reads), not one raw box
// for every datum.
TEST_P(FluorescenceOnSimulatedStand, ACubeTheKitsListDoesNotHoldGivesOneBoxThatSaysSo) {
  ASSERT_TRUE(simulated.ok()) << simulated.error();
  ASSERT_EQ(session.Open(), 1) << Boxes();
  std::uint32_t err = 0;
  ASSERT_EQ(session.kyr().FloSetPosName(session.fluorescence, 2, 1, "FM", &err), 1);
  ASSERT_EQ(data.Load(), 1) << Boxes();
  ASSERT_GT(session.fluorescencePositions, 0);
  recorded.messages.shown.clear();
  session.selectedFilterCube = 0;
  const std::string name = data.positionNames[0];
  CFilterCubeDataDlg details(&session, &data);
  EXPECT_EQ(details.LoadCubeData(), 1);
  EXPECT_EQ(details.view().Text(floids::kName), name);
  EXPECT_EQ(details.view().Text(floids::kOrder), "-");
  ASSERT_EQ(recorded.messages.shown.size(), 1u) << Boxes();
  const std::string& text = recorded.messages.shown[0].text;
  EXPECT_NE(text.find("Not all technical data of the filter cube \"" + name + "\""), std::string::npos) << text;
  EXPECT_NE(text.find("Calling function has specified an invalid input parameter."), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Stands, FluorescenceOnSimulatedStand, ::testing::Values("qz5000", "kev"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
