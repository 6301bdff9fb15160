// The lamp page on the kit of a simulated current stand: what the stand is
// sent for each key step of the brightness slider (its transcript).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_common/ui/scroll_models.h"
#include "control/sheets/lamp/lamp_sheet.h"
#include "control/tests/control_test_support.h"
#include "control/user_settings.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

using namespace pelvoran;

// The brightness lines the program sent ("77020 ...").
std::vector<std::string> BrightnessLines(const std::string& transcript) {
  std::vector<std::string> lines;
  for (const std::string& line : pelvoran::testing::TranscriptHostLines(transcript))
    if (line.rfind("77020 ", 0) == 0) lines.push_back(line);
  return lines;
}

// One line per step, none for the step's end; Page Up a tenth of the range.
TEST(LampOnASimulatedStand, EachStepSendsItsSettingOnce) {
  qztest::TestEnv env;
  const std::string kit = env.dir().Path("kit-sim");
  qztest::ScriptedKit simulated{std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh", QZ_BIN_PARENT, kit,
                                "qz5000"};
  ASSERT_TRUE(simulated.ok()) << simulated.error();
  pelvoran::testing::RealKitRig real;
  CMICINIdata settings{real.ui, env.dir().Path("micini.dat")};
  settings.SetDefaults();
  ASSERT_EQ(real.session.Open(), 1) << real.Boxes();
  CLRsheet sheet;
  sheet.SetLinks(SheetLinks{&settings, &real.session, nullptr, nullptr});
  sheet.SetPagePointers();
  sheet.Create();
  sheet.sheet().SetActivePage(0);
  qzui::ControlView& v = sheet.controlPage().view();
  const int range = v.RangeMax(lampctl::kSlider) - v.RangeMin(lampctl::kSlider);
  ASSERT_GT(range, 0);
  const std::string transcript = kit + "/LOG/qzstandsim.transcript";
  // The kit's lamp counts tenths of a volt up to 12 V: a page is 1.2 V.
  EXPECT_EQ(v.State(lampctl::kSlider).scroll.page, range / 10);
  const std::size_t before = BrightnessLines(transcript).size();
  qzui::UserTrackbar(v, lampctl::kSlider, qzui::TrackbarAction::PageUp);
  qzui::UserTrackbar(v, lampctl::kSlider, qzui::TrackbarAction::LineDown);
  const std::vector<std::string> sent = BrightnessLines(transcript);
  ASSERT_EQ(sent.size(), before + 2) << "one line a step";
  EXPECT_NE(sent[before], sent[before + 1]);
  EXPECT_EQ(real.Boxes(), "");
}

}  // namespace
