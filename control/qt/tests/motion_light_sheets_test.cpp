// The stage, lamp, transmitted-light and autofocus sheets on the demo kit,
// offscreen: each opened from its main-dialog button and saved as a
// screenshot of every page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>

#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/resources/toolkit_resources.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/testing/recording_services.h"
#include "control/control_strings.h"
#include "control/qt/control_windows.h"
#include "control/qt/pelvoran_sheet_factory.h"
#include "control/sheets/autofocus/qt/autofocus_windows.h"
#include "control/sheets/lamp/qt/lamp_windows.h"
#include "control/sheets/nosepiece/qt/nosepiece_sheet_window.h"
#include "control/sheets/stage/qt/stage_windows.h"
#include "control/sheets/transmitted_light/qt/transmitted_light_windows.h"
#include "control/shell/tests/shell_test_support.h"

namespace {

using namespace pelvoran;

// Opens the control program's sheets from a real main dialog that runs on a copy of the demo kit.
// SetUp builds the dialog and initialises its model; a test then clicks a button, fetches the
// sheet from the model, works its pages and reads the effect back from the model, the view or the
// kit's API. Message boxes and help requests land in the shared recorder, where tests compare them
// with what they expect. Polls are made by calling OnTimer, so a test decides when the next one
// happens.
class MotionLightSheetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qzui::testing::EnsureApplication();
    qzres::InitToolkitResources();
    ASSERT_TRUE(kit.registered());
    ControlStringTable program;
    // Copies the program's texts into the recorder's string table, since the dialog gets its
    // services from the recorder. Ids without a text are left out.
    for (std::int32_t id = 100; id < 62000; ++id) {
      std::string text = program.Text(id);
      if (!text.empty()) recorded.strings.texts[id] = text;
    }
    window = std::make_unique<MainDialogWindow>(kyr, recorded.view(), windows, app, sheets, invertedStand.Objects(),
                                                kit.env.dir().Path("micini.dat"));
    // Has to succeed before the window is shown or clicked. A failure here skips the test body and
    // prints the boxes that were shown.
    ASSERT_EQ(window->model().OnInitDialog(), 1) << Boxes();
    window->show();
  }
  void TearDown() override {
    // TearDown runs even when SetUp stopped at an assertion, so there may be no window yet.
    if (window != nullptr) window->model().OnCancel();
    window.reset();
    qzui::testing::ProcessEvents();
  }
  std::string Boxes() const {
    return qzui::testing::ShownBoxes(recorded.messages);
  }
  void Click(qzui::ControlId id) { QTest::mouseClick(qzui::FindControl(window.get(), id), Qt::LeftButton); }
  // Saves every page of a sheet window as <name>.<page>.png.
  void SavePages(qzui::PropertySheetWindow* sheetWindow, qzui::PropertySheetModel& model, const QString& name) {
    for (int i = 0; i < model.GetPageCount(); ++i) {
      model.SetActivePage(i);
      qzui::testing::ProcessEvents();
      // Spaces are dropped from the caption, so a page caption of several words becomes one word
      // in the file name.
      const QString page = QString::fromStdString(model.GetPageCaption(i)).remove(' ');
      EXPECT_FALSE(qzui::testing::SaveScreenshot(sheetWindow, name + "." + page).isEmpty());
    }
    model.SetActivePage(0);
  }

  // Members are destroyed in reverse order, so the kit, the API, the recorder and the factory
  // declared here all outlive the window that is built on them.
  pelvoran::testing::DemoKitCopy kit{QZ_DEMO_KIT_DIR};
  qz::ProductionKyrApi kyr;
  qzui::testing::RecordingServices recorded;
  qzui::WindowRegistry windows;
  CTest1App app{kyr, recorded.processes, recorded.messages};
  PelvoranSheetFactory sheets;
  InvertedStand invertedStand{kyr};
  std::unique_ptr<CChangeObjectiveDlg> prompt;  // outlives the window that shows it
  std::unique_ptr<MainDialogWindow> window;
};

TEST_F(MotionLightSheetsTest, StageSheetDrivesTheDemoStage) {
  CTest1Dlg& model = window->model();
  Click(mainids::kStageButton);
  // The model hands out the sheet by a general type; the cast reaches the Qt window and pages, and
  // gives null when no such sheet was made.
  auto* stage = dynamic_cast<QtStageSheet*>(model.stageSheet());
  ASSERT_NE(stage, nullptr);
  ASSERT_TRUE(stage->window()->isVisible());
  EXPECT_EQ(model.stageSheetShown, 1);
  const std::string title = stage->window()->windowTitle().toStdString();
  // rfind from position 0 can match only at the very start, so this checks the beginning of the
  // title and leaves the rest free.
  EXPECT_EQ(title.rfind("Stage module", 0), 0u) << title;
  CStageMapWnd& map = stage->controlPage().map();
  ASSERT_TRUE(map.IsCreated());
  // A double click in the middle of the map sends the stage to the middle of
  // its 130 x 85 mm travel.
  auto* mapWidget = qzui::FindControl(stage->window(), stagectl::kMapFrame);
  ASSERT_NE(mapWidget, nullptr);
  QTest::mouseDClick(mapWidget, Qt::LeftButton, Qt::NoModifier, mapWidget->rect().center());
  // Targets are in micrometres: half of 130 mm is 65000 and half of 85 mm is 42500. The tolerance
  // of 1 mm allows for the click landing on a whole pixel.
  EXPECT_NEAR(map.target().x, 65000, 1000);
  EXPECT_NEAR(map.target().y, 42500, 1000);
  // The target stays pending until polling has caught up with the move; eight polls have to be
  // enough.
  for (int i = 0; i < 8; ++i) model.OnTimer();
  EXPECT_FALSE(map.targetPending()) << "the map follows the stage again";
  EXPECT_EQ(Boxes(), "");
  SavePages(stage->window(), stage->sheet(), "Pelvoran.StageSheet");

  // These two dialogs are built straight from the session, with no button and no modal loop, only
  // to be drawn. Each model is declared before its window and so is destroyed after it.
  CScanRegionDlg scan(model.session(), model.userSettings(), map, &map);
  ScanRegionWindow scanWindow(scan);
  EXPECT_FALSE(qzui::testing::SaveScreenshot(&scanWindow, "Pelvoran.ScanStageRegion").isEmpty());
  CStagePropertiesDlg properties(model.session());
  StagePropertiesWindow propertiesWindow(properties);
  EXPECT_FALSE(qzui::testing::SaveScreenshot(&propertiesWindow, "Pelvoran.StageProperties").isEmpty());

  StagePositionWidget position(kyr, recorded.timers);
  position.resize(300, 200);
  position.model().SetStage(model.session().stage);
  position.Start();
  position.model().SetScale(20000);
  // One poll by hand, after the stage and the scale are set, so that the picture is taken with
  // both in effect.
  position.model().OnTimer();
  EXPECT_FALSE(qzui::testing::SaveScreenshot(&position, "Pelvoran.StagePositionWindow").isEmpty());

  stage->window()->close();
  EXPECT_EQ(model.stageSheetShown, 0);
}

// F1 in each of the program's dialogs asks for its own section, the About
// box for its owner's, and every section is in the help the kit ships.
TEST_F(MotionLightSheetsTest, F1InEveryDialogAsksForItsOwnSection) {
  ASSERT_EQ(app.SetupLanguage(), 1);
  CTest1Dlg& model = window->model();
  std::vector<std::string> titles;
  // F1 in the modal window the call opens, which is closed then.
  const auto inModal = [&](const std::function<void()>& opens) {
    // The call in opens blocks in the modal window's event loop, so the key press and the close
    // are queued first and run inside that loop. The assertion in the lambda leaves only the
    // lambda, not the test.
    QTimer::singleShot(0, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      ASSERT_NE(modal, nullptr);
      titles.push_back(modal->windowTitle().toStdString());
      QTest::keyClick(modal->focusWidget() != nullptr ? modal->focusWidget() : modal, Qt::Key_F1);
      modal->close();
    });
    opens();
  };
  inModal([&] { model.ShowStageDipSwitchWarning(); });
  inModal([&] { model.OnSysCommand(kAboutCommand); });
  Click(mainids::kStageButton);
  auto* stage = dynamic_cast<QtStageSheet*>(model.stageSheet());
  ASSERT_NE(stage, nullptr);
  // Brings up the second page first, so that the scan button is on show when it is clicked.
  stage->sheet().SetActivePage(1);
  qzui::testing::ProcessEvents();
  inModal([&] { QTest::mouseClick(qzui::FindControl(stage->window(), stagectl::kScanRegion), Qt::LeftButton); });
  // (Disabled on the demo stage, whose controller has no version.)
  inModal([&] { stage->setupPage().OnStageProperties(); });
  stage->window()->close();
  // The prompt of a stand whose nosepiece is turned by hand.
  Click(mainids::kNosepieceButton);
  auto* nosepiece = dynamic_cast<QtNosepieceSheet*>(model.nosepieceSheet());
  ASSERT_NE(nosepiece, nullptr);
  prompt = std::make_unique<CChangeObjectiveDlg>(kyr, model.session().ui());
  // Raises the page's callback by hand, as the demo stand does not bring up this prompt here; the
  // callback is what gives the sheet its prompt window. That window is not modal, so F1 can be
  // pressed without a timer.
  nosepiece->controlPage().onPromptCreated(*prompt);
  ASSERT_NE(nosepiece->promptWindow(), nullptr);
  nosepiece->promptWindow()->show();
  titles.push_back(nosepiece->promptWindow()->windowTitle().toStdString());
  QTest::keyClick(nosepiece->promptWindow(), Qt::Key_F1);
  nosepiece->promptWindow()->hide();
  nosepiece->window()->close();

  EXPECT_EQ(titles, (std::vector<std::string>{"Warning", "About Pelvoran", "Scan stage region", "Stage properties",
                                              "Change Objective"}));
  std::vector<std::int32_t> contexts;
  for (const auto& [file, context] : recorded.help.requests) contexts.push_back(context);
  // In the order of the titles above: Warning 312, About 102, Scan stage region 254, Stage
  // properties 310, Change Objective 775. Comparing the whole list also catches an F1 that asked
  // twice or not at all.
  EXPECT_EQ(contexts, (std::vector<std::int32_t>{312, 102, 254, 310, 775}));
  EXPECT_THAT(qzui::testing::MissingHelpTopics(recorded.help.requests), ::testing::IsEmpty());
  EXPECT_EQ(Boxes(), "");
}

TEST_F(MotionLightSheetsTest, LampSheetSetsTheDemoLamp) {
  CTest1Dlg& model = window->model();
  Click(mainids::kLampButton);
  auto* lamp = dynamic_cast<QtLampSheet*>(model.lampSheet());
  ASSERT_NE(lamp, nullptr);
  ASSERT_TRUE(lamp->window()->isVisible());
  EXPECT_EQ(lamp->window()->windowTitle(), "Lamp 1 module");
  qzui::ControlView& view = lamp->controlPage().view();
  EXPECT_TRUE(view.IsVisible(lampctl::kModeTabs));
  // The slider runs upside down: its top is the lowest value of its range and stands for the full
  // brightness, so the lamp must then report the page's maximum.
  view.UserScroll(lampctl::kSlider, qzui::kSbTop, view.RangeMin(lampctl::kSlider));
  std::uint32_t err = 0;
  EXPECT_EQ(kyr.LmpGetBrightness(model.session().lamp1, &err), lamp->controlPage().maximum());
  model.OnTimer();
  EXPECT_EQ(Boxes(), "");
  SavePages(lamp->window(), lamp->sheet(), "Pelvoran.LampSheet");
  lamp->window()->close();
  EXPECT_EQ(model.lampSheetShown, 0);
}

TEST_F(MotionLightSheetsTest, TransmittedLightSheetSetsTheDemoDiaphragms) {
  CTest1Dlg& model = window->model();
  Click(mainids::kTransmittedLightButton);
  auto* trd = dynamic_cast<QtTransmittedLightSheet*>(model.transmittedLightSheet());
  ASSERT_NE(trd, nullptr);
  ASSERT_TRUE(trd->window()->isVisible());
  qzui::ControlView& view = trd->controlPage().view();
  EXPECT_EQ(view.Text(trdctl::kObjectiveLine).rfind(" Objective on Pos. ", 0), 0u) << view.Text(trdctl::kObjectiveLine);
  // Position 20 counts from the top, so the page shows 100 - 20 = 80 %. The value read from the
  // device is on a scale of its own, where this setting is 77.
  view.UserScroll(trdctl::kFieldSlider, qzui::kSbThumbTrack, 20);
  std::uint32_t err = 0;
  EXPECT_EQ(kyr.TrdGetFieldDiaPos(model.session().transmittedLight, &err), 77);
  EXPECT_EQ(view.Text(trdctl::kFieldText), "80 %");
  model.OnTimer();
  EXPECT_EQ(Boxes(), "");
  SavePages(trd->window(), trd->sheet(), "Pelvoran.TransmittedLightSheet");
  trd->window()->close();
  EXPECT_EQ(model.transmittedLightSheetShown, 0);
}

TEST_F(MotionLightSheetsTest, AutofocusSheetOpensOnTheDemoKit) {
  CTest1Dlg& model = window->model();
  // Unlike the other sheets here, this one already exists once the main dialog is initialised; the
  // button clicked below only has to show its window.
  auto* af = dynamic_cast<QtAutofocusSheet*>(model.autofocusSheet());
  ASSERT_NE(af, nullptr) << Boxes();
  EXPECT_EQ(model.autofocusOpen, 1);
  EXPECT_TRUE(qzui::FindControl(window.get(), mainids::kAutofocusButton)->isEnabled());
  Click(mainids::kAutofocusButton);
  ASSERT_TRUE(af->window()->isVisible());
  EXPECT_EQ(af->window()->windowTitle(), "Autofocus");
  EXPECT_EQ(af->sheet().GetPageCount(), 3);
  auto* page = qobject_cast<AfControlPageWidget*>(af->window()->PageWidget(&af->controlPage()));
  ASSERT_NE(page, nullptr);
  // Begin and End are called directly, without an autofocus run: the first must start the
  // animation, the second must put it back on its still frame.
  af->controlPage().BeginAutofocusDisplay();
  EXPECT_TRUE(af->controlPage().animationPlaying());
  af->controlPage().EndAutofocusDisplay(1);
  EXPECT_EQ(page->animation()->frame(), kBusyStillFrame);
  SavePages(af->window(), af->sheet(), "Pelvoran.AutofocusSheet");
  af->window()->close();
  // The sheet is still used after its window was closed, so closing may hide the window but must
  // not destroy it.
  EXPECT_FALSE(af->window()->isVisible());
}

}  // namespace
