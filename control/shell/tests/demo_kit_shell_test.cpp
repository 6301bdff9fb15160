// The main dialog on the bundled demo kit, through the real logical
// microscope, with the stand-in sheets: it starts without an error, builds a
// sheet for every component, polls with every sheet shown and closes the
// microscope once.
#include <gtest/gtest.h>

#include "control/shell/tests/shell_test_support.h"

namespace {

using namespace pelvoran;
using namespace pelvoran::testing;

// Member order matters here: dlg is declared last and so destroyed first, while the services, host
// and factory it was given still exist.
class DemoKitShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion ends SetUp with dlg still null, which is why TearDown tests for it.
    ASSERT_TRUE(kit.registered());
    dlg = std::make_unique<CTest1Dlg>(MainDialogEnvironment{
        production, ui, host, sheets, app,
        invertedStand.Objects(),
        kit.env.dir().Path("micini.dat")});
    host.SetDialog(dlg.get());
  }
  void TearDown() override {
    // Closes the dialog when a test stopped early; after a normal run closing() is already true
    // and no second close is made.
    if (dlg != nullptr && !dlg->closing()) dlg->OnCancel();
    // The host outlives the dialog, so its pointer is cleared before dlg is destroyed.
    host.SetDialog(nullptr);
  }
  std::string Boxes() const {
    return qzui::testing::ShownBoxes(recorded.messages);
  }

  DemoKitCopy kit{QZ_DEMO_KIT_DIR};
  qz::ProductionKyrApi production;
  qzui::testing::RecordingServices recorded;
  ControlStringTable strings;
  qzui::Services ui{recorded.messages, recorded.beeper,  recorded.help, recorded.waitCursor,
                    recorded.processes, recorded.clock, strings,       recorded.timers};
  Log log;
  RecordingHost host{log};
  NullSheetFactory sheets;
  InvertedStand invertedStand{production};
  CTest1App app{production, recorded.processes, recorded.messages};
  std::unique_ptr<CTest1Dlg> dlg;
};

TEST_F(DemoKitShellTest, StartsPollsWithEverySheetShownAndClosesTheMicroscopeOnce) {
  // The boxes shown so far are added to the failure text, since they may tell why start-up failed.
  ASSERT_EQ(dlg->OnInitDialog(), 1) << Boxes();
  EXPECT_EQ(Boxes(), "");
  EXPECT_EQ(dlg->session().standType, 102);
  EXPECT_EQ(dlg->view().Text(mainids::kGroup), "Microscope control - KEV2");
  for (qzui::ControlId id :
       {mainids::kFocusButton, mainids::kLampButton, mainids::kNosepieceButton, mainids::kFluorescenceButton,
        mainids::kStageButton, mainids::kTubeOpticButton, mainids::kTransmittedLightButton, mainids::kTubeButton})
    EXPECT_TRUE(dlg->view().IsEnabled(id)) << id;
  EXPECT_FALSE(dlg->view().IsEnabled(mainids::kDicButton)) << "the DIC button has no command";
  EXPECT_FALSE(dlg->view().IsEnabled(mainids::kAutofocusButton)) << "no autofocus sheet yet";
  EXPECT_FALSE(dlg->view().IsEnabled(mainids::kPcoButton));
  EXPECT_EQ(dlg->focusSheet()->sheet().Title(), "Focus Drive - Demo Mode");
  EXPECT_EQ(dlg->nosepieceSheet()->sheet().Title(), "Nosepiece - Demo Mode");
  // No demo suffix, although the focus and nosepiece sheets have one: NullLampSheet takes a fixed
  // caption and reads no hardware mode.
  EXPECT_EQ(dlg->lampSheet()->sheet().Title(), "Lamp 1 module");

  // Clicks the eight component buttons found enabled above, and Information, so that the polling
  // below runs with their windows shown.
  for (qzui::ControlId id :
       {mainids::kFocusButton, mainids::kLampButton, mainids::kNosepieceButton, mainids::kFluorescenceButton,
        mainids::kStageButton, mainids::kTubeOpticButton, mainids::kTransmittedLightButton, mainids::kTubeButton,
        mainids::kInformation})
    dlg->view().UserClick(id);
  // Fires the timer by hand instead of waiting: 20 polls at 250 ms stand for 5 seconds of running.
  // The assertion also fails if the timer is no longer set.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(recorded.timers.Fire(kMainDialogWindow, kPollTimerId));
  EXPECT_EQ(Boxes(), "");
  EXPECT_EQ(dlg->nosepieceMissingCount, 0);
  EXPECT_GT(dlg->lastNosepiecePosition, 0);

  dlg->CloseMainWindow();
  EXPECT_TRUE(dlg->closing());
  // Closes posted to the host wait until the test delivers them, so the count of endings is
  // checked only afterwards.
  host.DeliverPostedCloses();
  EXPECT_EQ(host.ended, 1);
  EXPECT_EQ(Boxes(), "");
}

}  // namespace
