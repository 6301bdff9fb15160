// The focus page on the kits of the simulated stands whose focus has no
// stand-kept step width: what the stand is sent for each step choice and
// one line of the jog slider (the stand's transcript).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app_common/ui/scroll_models.h"
#include "control/sheets/focus/focus_sheet.h"
#include "control/stand_setup_data.h"
#include "control/tests/control_test_support.h"
#include "control/user_settings.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

using namespace pelvoran;

using pelvoran::testing::TranscriptHostLines;

class FocusOnSimulatedStand : public ::testing::TestWithParam<std::string> {
 protected:
  qztest::TestEnv env;
  const std::string kit = env.dir().Path("kit-sim");
  qztest::ScriptedKit simulated{std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh", QZ_BIN_PARENT, kit,
                                GetParam()};
  pelvoran::testing::RealKitRig real;
  CMicSession& session = real.session;
  CMICINIdata settings{real.ui, env.dir().Path("micini.dat")};
  CStandSetupData setupData{session};
};

// Each step moves the focus by the width on its label, in the kit's
// hundredths of a micrometre, and choosing it sends nothing to the stand.
TEST_P(FocusOnSimulatedStand, EachStepMovesByItsLabelAndTheChoiceSendsNothing) {
  ASSERT_TRUE(simulated.ok()) << simulated.error();
  settings.SetDefaults();
  ASSERT_EQ(session.Open(), 1);
  CZsheet sheet;
  sheet.SetLinks(SheetLinks{&settings, &session, &setupData, nullptr});
  sheet.InitSheet();
  sheet.Create();
  qzui::ControlView& v = sheet.controlPage().view();
  const std::string transcript = kit + "/LOG/qzstandsim.transcript";
  for (qzui::ControlId radio : {focusids::kS1, focusids::kS2, focusids::kS3}) {
    const std::string label = v.Text(radio);
    SCOPED_TRACE(label);
    const std::size_t before = TranscriptHostLines(transcript).size();
    v.UserClick(radio);
    EXPECT_EQ(TranscriptHostLines(transcript).size(), before) << "the choice alone";
    sheet.controlPage().OnVScroll(qzui::kSbLineUp);
    const std::vector<std::string> sent = TranscriptHostLines(transcript);
    const double microns = std::atof(label.c_str() + label.find('(') + 1);
    const std::string move = "71024 " + std::to_string(static_cast<int>(microns * 100 + 0.5));
    bool moved = false;
    for (std::size_t i = before; i < sent.size(); ++i) moved = moved || sent[i] == move;
    EXPECT_TRUE(moved) << "no \"" << move << "\" sent";
  }
  EXPECT_EQ(real.Boxes(), "");
}

INSTANTIATE_TEST_SUITE_P(CurrentStands, FocusOnSimulatedStand, ::testing::Values("qz4000", "qz5000", "qz6000"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
