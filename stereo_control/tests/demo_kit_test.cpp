// Sarvik on the bundled demo kit (an upright stand, every component in demo
// mode): it starts, finds no stereo units and leaves their parts disabled.
#include <gtest/gtest.h>

#include <filesystem>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/ui/testing/recording_services.h"
#include "platform/testsupport/temp_kit.h"
#include "platform/testsupport/test_env.h"
#include "stereo_control/sarvik.h"

namespace {

namespace fs = std::filesystem;

// Runs the dialog on the production API, against a copy of the demo kit inside the test
// environment's own directory, with the registry settings pointed at that copy. A microscope must
// open although neither stereo part is found, and start-up must stay free of message boxes.
TEST(SarvikDemoKit, StartsWithoutStereoUnitsAndClosesCleanly) {
  qztest::TestEnv env;
  const std::string root = env.dir().Path("kit");
  fs::copy(QZ_DEMO_KIT_DIR, root, fs::copy_options::recursive);
  ASSERT_TRUE(qztest::TempKit::SetRegistry(root.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
  qz::ProductionKyrApi kyr;
  qzui::testing::RecordingServices recorded;
  qzui::Services ui = recorded.view();
  sarvik::CSarvikDlg dlg(kyr, ui);
  dlg.OnInitDialog();
  EXPECT_TRUE(recorded.messages.shown.empty());
  ASSERT_NE(dlg.microscope(), nullptr);
  EXPECT_FALSE(dlg.focusEnabled());
  EXPECT_FALSE(dlg.zoomEnabled());
  EXPECT_FALSE(dlg.view().IsEnabled(sarvik::ctl::kFocusPlus));
  EXPECT_FALSE(dlg.view().IsEnabled(sarvik::ctl::kObjectiveStore));
  // The tick has to run with both parts disabled. The list of shown boxes isn't cleared in
  // between, so the check after DestroyWindow covers this tick as well as the close.
  EXPECT_TRUE(recorded.timers.Fire(sarvik::CSarvikDlg::kDialogId, sarvik::CSarvikDlg::kTimerId));
  dlg.DestroyWindow();
  EXPECT_TRUE(recorded.messages.shown.empty());
  EXPECT_FALSE(recorded.timers.IsSet(sarvik::CSarvikDlg::kDialogId, sarvik::CSarvikDlg::kTimerId));
}

}  // namespace
