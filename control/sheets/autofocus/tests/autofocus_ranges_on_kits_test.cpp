// The autofocus setup page through the real logical microscope on the demo
// kit and on the kit of every simulated stand (simulator/simulated_kit.sh),
// whose camera autofocus runs without a score server: every range the page
// says it takes, at its bounds and inside, is taken without a word, kept
// for the objective in place in "mic\Afoc.ini" and shown again after a
// restart; the ranges and the sensitivity the page has accepted are shown
// again after the program was killed (SIGKILL, as kill -9) right after.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app_common/ui/scroll_codes.h"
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
  // The kit of the parameter, registered; its root.
  void MakeKit() {
    if (GetParam() == kDemoKit) {
      demo = std::make_unique<DemoKitCopy>(QZ_DEMO_KIT_DIR);
      ASSERT_TRUE(demo->registered());
      root = demo->root;
    } else {
      root = env.dir().Path("kit-sim");
      simulated = std::make_unique<qztest::ScriptedKit>(kKitScript, QZ_BIN_PARENT, root, GetParam());
      ASSERT_TRUE(simulated->ok()) << simulated->error();
    }
  }

  qztest::TestEnv env;
  std::unique_ptr<DemoKitCopy> demo;
  std::unique_ptr<qztest::ScriptedKit> simulated;
  std::string root;
};

TEST_P(AutofocusRangesOnKit, EveryRangeInsideTheStatedLimitsIsKeptAcrossARestart) {
  ASSERT_NO_FATAL_FAILURE(MakeKit());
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

// The program killed right after the page took the ranges (the page left)
// and the sensitivity (the slider's move ended): none of its ways out ran.
TEST_P(AutofocusRangesOnKit, AcceptedSettingsAreShownAfterAKill) {
  ASSERT_NO_FATAL_FAILURE(MakeKit());
  int pipe[2] = {-1, -1};
  ASSERT_EQ(::pipe(pipe), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    Program program;
    if (!program.opened) ::_exit(77);
    const std::size_t opening = program.rig.recorded.messages.shown.size();
    program.page().UserEdit(afctl::kNearEdit, "500");
    program.page().UserEdit(afctl::kFarEdit, "700");
    program.sheet.sheet().SetActivePage(0);
    program.sheet.sheet().SetActivePage(1);
    // Another sensitivity than the one shown; the slider has 8 at its top.
    const int sensitivity = program.page().Text(afctl::kSensitivityEdit) == "5" ? 6 : 5;
    program.page().UserScroll(afctl::kSensitivitySlider, qzui::kSbThumbTrack, 9 - sensitivity);
    program.page().UserScroll(afctl::kSensitivitySlider, qzui::kSbEndScroll, 9 - sensitivity);
    const std::string told = std::to_string(sensitivity) + " " +
                             std::to_string(program.rig.recorded.messages.shown.size() - opening) + "\n";
    if (::write(pipe[1], told.data(), told.size()) != static_cast<ssize_t>(told.size())) ::_exit(1);
    ::raise(SIGKILL);
  }
  ::close(pipe[1]);
  char told[32] = {};
  const ssize_t got = ::read(pipe[0], told, sizeof told - 1);
  ::close(pipe[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "the kit has no autofocus";
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
  int sensitivity = 0;
  std::size_t boxes = 0;
  ASSERT_GT(got, 0);
  ASSERT_EQ(std::sscanf(told, "%d %zu", &sensitivity, &boxes), 2) << told;
  EXPECT_EQ(boxes, 0u) << "the page said something on taking them";

  Program restarted;
  ASSERT_TRUE(restarted.opened);
  EXPECT_EQ(restarted.page().Text(afctl::kNearEdit), "500");
  EXPECT_EQ(restarted.page().Text(afctl::kFarEdit), "700");
  EXPECT_EQ(restarted.page().Text(afctl::kSensitivityEdit), std::to_string(sensitivity));
  EXPECT_EQ(restarted.page().Pos(afctl::kSensitivitySlider), 9 - sensitivity);
}

INSTANTIATE_TEST_SUITE_P(Kits, AutofocusRangesOnKit, ::testing::ValuesIn(Kits()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
