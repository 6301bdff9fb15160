// The tube optic and Information dialogs on the demo kit through the
// program's main dialog and sheet factory, offscreen; screenshots in
// build/screenshots.
#include <gtest/gtest.h>

#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include "control_strings.h"
#include "control_windows.h"
#include "production_kyr_api.h"
#include "qt_test_support.h"
#include "recording_services.h"
#include "shell_test_support.h"
#include "stand_setup_data.h"
#include "toolkit_resources.h"
#include "tube_windows.h"

namespace {

using namespace pelvoran;

struct TubeWindowsTest : ::testing::Test {
  void SetUp() override {
    qzui::testing::EnsureApplication();
    qzres::InitToolkitResources();
    ASSERT_TRUE(kit.registered());
    for (std::int32_t id = 100; id < 62000; ++id) {
      std::string text = program.Text(id);
      if (!text.empty()) recorded.strings.texts[id] = text;
    }
    window = std::make_unique<MainDialogWindow>(kyr, recorded.view(), windows, app, sheets, inverted.Objects(),
                                                kit.env.dir().Path("micini.dat"));
    ASSERT_EQ(window->model().OnInitDialog(), 1);
    window->show();
  }
  void Click(qzui::ControlId id) { QTest::mouseClick(qzui::FindControl(window.get(), id), Qt::LeftButton); }

  pelvoran::testing::DemoKitCopy kit{QZ_DEMO_KIT_DIR};
  qz::ProductionKyrApi kyr;
  qzui::testing::RecordingServices recorded;
  ControlStringTable program;
  qzui::WindowRegistry windows;
  CTest1App app{kyr, recorded.processes};
  QtSheetFactory sheets;
  InvertedStand inverted{kyr};
  std::unique_ptr<MainDialogWindow> window;
};

TEST_F(TubeWindowsTest, TubeOpticButtonOpensTheDialogAndMovesTheChanger) {
  CTest1Dlg& model = window->model();
  Click(mainids::kTubeOpticButton);
  auto* optic = dynamic_cast<QtTubeOpticDlg*>(model.tubeOpticDialog());
  ASSERT_NE(optic, nullptr);
  ASSERT_TRUE(optic->window()->isVisible());
  EXPECT_EQ(optic->window()->windowTitle(), "Tube optic");
  ASSERT_GE(optic->magnifications().size(), 2u) << "the demo kit's magnification changer";
  EXPECT_FALSE(qzui::testing::SaveScreenshot(optic->window(), "Pelvoran.TubeOptic").isEmpty());

  const int target = optic->selected() == 1 ? 0 : 1;
  auto* button = qobject_cast<QRadioButton*>(qzui::FindControl(optic->window(), CTubeOpticDlg::kButtons[target]));
  ASSERT_NE(button, nullptr);
  button->click();
  std::uint32_t err = 0;
  EXPECT_EQ(kyr.TopGetCurrentPos(model.session().tubeOptic, &err), target + 1);
  EXPECT_DOUBLE_EQ(model.setupData().topMagnification, optic->magnifications()[static_cast<std::size_t>(target)]);
  ASSERT_EQ(recorded.messages.shown.size(), 0u) << recorded.messages.shown[0].text;
  optic->window()->close();
  EXPECT_FALSE(optic->IsVisible());
}

TEST_F(TubeWindowsTest, InformationButtonShowsTheExitRows) {
  CTest1Dlg& model = window->model();
  Click(mainids::kInformation);
  auto* info = dynamic_cast<QtTubeInfoDlg*>(model.informationDialog());
  ASSERT_NE(info, nullptr);
  ASSERT_TRUE(info->window()->isVisible());
  EXPECT_EQ(model.informationDlgShown, 1);
  ASSERT_GE(info->list()->rowCount(), 1);
  EXPECT_EQ(info->list()->rowCount(), static_cast<int>(info->rows().size()));
  EXPECT_EQ(info->list()->item(0, 0)->text().toStdString(), "VIS_EXIT");
  EXPECT_NE(info->list()->item(0, 1)->text().toStdString(), "");
  EXPECT_FALSE(qzui::testing::SaveScreenshot(info->window(), "Pelvoran.Information").isEmpty());
  ASSERT_EQ(recorded.messages.shown.size(), 0u) << recorded.messages.shown[0].text;
  info->window()->close();
  EXPECT_EQ(model.informationDlgShown, 0);
}

}  // namespace
