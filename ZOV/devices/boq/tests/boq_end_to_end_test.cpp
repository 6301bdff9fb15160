// A stereo stand whose focus drive and tube optic are served by Boq, on the
// simulated stereo line: KyrOpn binds Boq for both components and for the
// stand functions through the kit's map; the focus, the zoom and the
// pass-through are driven through QZ_KYR's exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ZOV/devices/boq/tests/boq_unit.h"
#include "ZOV/server_test_rigs/kit_on_simulator.h"
#include "ZOV/server_test_rigs/sim_stand.h"
#include "logical_microscope/qz_kyr.h"

namespace {

using Lines = std::vector<std::string>;
using qzh2test::LastErrorText;

class BoqEndToEndTest : public boqtest::BoqKitTest {
 protected:
  std::uint32_t err = 0;
};

TEST_F(BoqEndToEndTest, KyrOpnBindsBoqForFocusZoomAndStand) {
  KyrHandle* mic = KyrOpn(&err);
  ASSERT_NE(mic, nullptr) << LastErrorText();
  ASSERT_EQ(err, 0u) << LastErrorText();
  const Lines opened = stand.HostLines();
  EXPECT_EQ(std::count(opened.begin(), opened.end(), "70 01"), 3) << "the focus, the stand and the zoom open";
  auto* focus = static_cast<ZdrHandle*>(KyrGetComponentHandle(mic, "Focus", &err));
  auto* zoom = static_cast<TopHandle*>(KyrGetComponentHandle(mic, "Tubeoptic", &err));
  ASSERT_NE(focus, nullptr);
  ASSERT_NE(zoom, nullptr);

  stand.sim().ClearTranscript();
  EXPECT_EQ(ZdrGetPos(focus, 1, &err), 20000);
  ZdrSetPos(focus, 1500, 1, &err);
  EXPECT_EQ(err, 0u) << LastErrorText();
  EXPECT_EQ(Sent({"70 32", "70 33 1000", "70 30 1500"}), (Lines{"70 32", "70 33 1000", "70 30 1500"}));
  EXPECT_EQ(stand.sim().Value(70, "pos"), 1500);
  stand.sim().ClearTranscript();
  EXPECT_EQ(ZdrMoveConst(focus, -300, &err), -300);
  ZdrStopMoveConst(focus, &err);
  EXPECT_EQ(err, 0u) << LastErrorText();
  EXPECT_EQ(Sent({"70 33 300", "70 11", "70 12"}), (Lines{"70 33 300", "70 11", "70 12"}));

  stand.sim().ClearTranscript();
  EXPECT_EQ(TopSetCurrentPos(zoom, 2000, &err), 2000);
  EXPECT_EQ(TopGetCurrentPos(zoom, &err), 2000);
  EXPECT_EQ(err, 0u) << LastErrorText();
  EXPECT_EQ(stand.HostLines(), (Lines{"60 38", "60 39", "60 30 2000", "60 32"}));
  EXPECT_EQ(TopSetCurrentPos(zoom, 9000, &err), -1) << "beyond the zoom's upper limit";
  EXPECT_EQ(err, 1u);

  // Pass-through lines to the hand control unit, with five digits and two.
  char answer[512] = {};
  EXPECT_EQ(KyrByPass(mic, "71040", "4321", answer, &err), 1);
  EXPECT_STREQ(answer, "4321");
  EXPECT_EQ(KyrByPass(mic, "71045", nullptr, answer, &err), 1);
  EXPECT_STREQ(answer, "4321");
  EXPECT_EQ(KyrByPass(mic, "71", "45", answer, &err), 1);
  EXPECT_STREQ(answer, "4321");
  EXPECT_EQ(err, 0u) << LastErrorText();
  char version[16] = {};
  KyrGetStandEpromVersion(mic, version, sizeof version, &err);
  EXPECT_STREQ(version, "V1.3");

  stand.sim().ClearTranscript();
  KyrClo(mic, &err);
  EXPECT_EQ(err, 0u) << LastErrorText();
  EXPECT_EQ(Sent({"70 12"}), Lines{"70 12"}) << "the first close stops the focus and closes the port";
}

}  // namespace
