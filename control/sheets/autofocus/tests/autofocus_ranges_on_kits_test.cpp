// The autofocus setup page through the real logical microscope on the demo
// kit and on the kit of every simulated stand (simulator/simulated_kit.sh),
// whose camera autofocus runs without a score server: every range the page
// says it takes, at its bounds and inside, is taken without a word, kept
// for the objective in place in "mic\Afoc.ini" and shown again after a
// restart.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "control/sheets/autofocus/autofocus_sheet.h"
#include "control/sheets/testing/session_rig.h"
#include "control/shell/tests/shell_test_support.h"
#include "platform/ini.h"
#include "platform/testsupport/scripted_kit.h"
#include "platform/testsupport/test_env.h"

namespace {

using namespace pelvoran;
using namespace pelvoran::testing;

const std::string kKitScript = std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh";
constexpr char kDemoKit[] = "demo";

std::vector<std::string> Kits() {
  std::vector<std::string> kits{kDemoKit};
  for (const std::string& stand : ControlledStands()) kits.push_back(stand);
  return kits;
}

// The program's autofocus sheet on the kit the registry points at, its setup
// page shown.
struct Program {
  Program() {
    sheet.SetLinks(rig.Links());
    opened = rig.opened == 1 && sheet.OpenAutofocus() == 1;
    if (!opened) return;
    sheet.SetPagePointers();
    sheet.Create();
    sheet.sheet().SetActivePage(1);
  }
  ~Program() {
    if (opened) sheet.CloseAutofocus();
  }
  qzui::ControlView& page() { return sheet.setupPage().view(); }
  // The magnification class of the objective in place.
  std::int32_t ObjectiveClass() {
    std::uint32_t err = 0;
    const std::int32_t hole = rig.production.TurGetPos(rig.session.turret, &err);
    std::int32_t mag = -1;
    rig.production.TurGetLensPosData(rig.session.turret, 2, hole, "Mag", &mag, &err);
    return err == 0 ? mag : -1;
  }

  KitSessionRig rig;
  CAFsheet sheet;
  bool opened = false;
};

class AutofocusRangesOnKit : public ::testing::TestWithParam<std::string> {
 protected:
  qztest::TestEnv env;
};

TEST_P(AutofocusRangesOnKit, EveryRangeInsideTheStatedLimitsIsKeptAcrossARestart) {
  std::unique_ptr<DemoKitCopy> demo;
  std::unique_ptr<qztest::ScriptedKit> simulated;
  std::string root;
  if (GetParam() == kDemoKit) {
    demo = std::make_unique<DemoKitCopy>(QZ_DEMO_KIT_DIR);
    ASSERT_TRUE(demo->registered());
    root = demo->root;
  } else {
    root = env.dir().Path("kit-sim");
    simulated = std::make_unique<qztest::ScriptedKit>(kKitScript, QZ_BIN_PARENT, root, GetParam());
    ASSERT_TRUE(simulated->ok()) << simulated->error();
  }
  const struct {
    const char* nearRange;
    const char* farRange;
  } typed[] = {{"5", "25"}, {"1000", "10000"}, {"317", "2000"}};
  std::int32_t objectiveClass = -1;
  {
    Program program;
    if (!program.opened) GTEST_SKIP() << "the kit has no autofocus";
    objectiveClass = program.ObjectiveClass();
    ASSERT_GE(objectiveClass, 0);
    // What opening the kit said is not the page's.
    const auto& boxes = program.rig.recorded.messages.shown;
    const std::size_t opening = boxes.size();
    for (const auto& t : typed) {
      SCOPED_TRACE(std::string(t.nearRange) + " " + t.farRange);
      program.page().UserEdit(afctl::kNearEdit, t.nearRange);
      program.page().UserEdit(afctl::kFarEdit, t.farRange);
      program.sheet.sheet().SetActivePage(0);
      EXPECT_FALSE(program.sheet.IsSetupPageActive()) << "the page was left";
      program.sheet.sheet().SetActivePage(1);
      EXPECT_EQ(program.page().Text(afctl::kNearEdit), t.nearRange);
      EXPECT_EQ(program.page().Text(afctl::kFarEdit), t.farRange);
    }
    for (std::size_t i = opening; i < boxes.size(); ++i) ADD_FAILURE() << "box: " << boxes[i].text;
  }
  // Kept for the objective's class, in tenths of a micrometre.
  const std::string settings = root + "/mic/Afoc.ini";
  const std::string key = std::to_string(objectiveClass);
  EXPECT_EQ(plat::GetPrivateProfileInt("NearRange", key.c_str(), -1, settings.c_str()), 3170);
  EXPECT_EQ(plat::GetPrivateProfileInt("FarRange", key.c_str(), -1, settings.c_str()), 20000);
  Program restarted;
  ASSERT_TRUE(restarted.opened);
  EXPECT_EQ(restarted.page().Text(afctl::kNearEdit), "317");
  EXPECT_EQ(restarted.page().Text(afctl::kFarEdit), "2000");
}

INSTANTIATE_TEST_SUITE_P(Kits, AutofocusRangesOnKit, ::testing::ValuesIn(Kits()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
