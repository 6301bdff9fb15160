// The fluorescence sheet on the demo kit through the program's main dialog
// and sheet factory, offscreen: every page and the technical-data dialog
// saved as screenshots in build/screenshots.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cctype>

#include "control_strings.h"
#include "control_windows.h"
#include "pelvoran_sheet_factory.h"
#include "fluorescence_windows.h"
#include "production_kyr_api.h"
#include "qt_test_support.h"
#include "recording_services.h"
#include "shell_test_support.h"
#include "stand_setup_data.h"
#include "demo_kit_window_test.h"
#include "toolkit_resources.h"

namespace {

using namespace pelvoran;

class FluorescenceWindows : public pelvoran::testing::DemoKitWindowTest {};

TEST_F(FluorescenceWindows, ButtonOpensTheSheetWithEveryPageAndTheDetails) {
  CTest1Dlg& model = window->model();

  QTest::mouseClick(qzui::FindControl(window.get(), mainids::kFluorescenceButton), Qt::LeftButton);
  auto* flo = dynamic_cast<QtFluorescenceSheet*>(model.fluorescenceSheet());
  ASSERT_NE(flo, nullptr);
  ASSERT_TRUE(flo->window()->isVisible());
  EXPECT_EQ(model.fluorescenceSheetShown, 1);
  flo->ShowExpertPages(true);
  ASSERT_GE(flo->sheet().GetPageCount(), 4);
  for (int i = flo->sheet().GetPageCount() - 1; i >= 0; --i) {
    ASSERT_TRUE(flo->sheet().SetActivePage(i));
    std::string name = flo->sheet().GetPageCaption(i);
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    QCoreApplication::processEvents();
    EXPECT_FALSE(
        qzui::testing::SaveScreenshot(flo->window(), QString::fromStdString("Pelvoran.FluorescenceSheet." + name))
            .isEmpty());
  }

  // A cube move on the demo module.
  const int positions = model.session().fluorescencePositions;
  ASSERT_TRUE(positions == 4 || positions == 8);
  CFLOcontrolPage& page = positions == 8 ? static_cast<CFLOcontrolPage&>(flo->control8Page()) : flo->controlPage();
  auto* grid = flo->PageWidget(&page)->findChild<QWidget*>(QString("grid%1").arg(floids::kCubeTabs));
  ASSERT_NE(grid, nullptr);
  const QList<QToolButton*> tabs = grid->findChildren<QToolButton*>();
  ASSERT_EQ(tabs.size(), positions);
  tabs[1]->click();
  EXPECT_TRUE(tabs[1]->isChecked());
  std::uint32_t err = 0;
  EXPECT_EQ(kyr.FloGetPos(model.session().fluorescence, &err), 2);

  // The technical data of the first position (when it holds a cube); the
  // FLO button hides the sheet and ends the dialog.
  tabs[0]->click();
  bool shown = false;
  QTimer::singleShot(0, [&] {
    if (flo->detailsWindow() != nullptr) {
      shown = true;
      qzui::testing::SaveScreenshot(flo->detailsWindow(), "Pelvoran.FilterCubeData");
    }
    QTest::mouseClick(qzui::FindControl(window.get(), mainids::kFluorescenceButton), Qt::LeftButton);
  });
  QTest::mouseClick(qzui::FindControl(flo->PageWidget(&page), floids::kDetails), Qt::LeftButton);
  EXPECT_EQ(shown, !model.setupData().positionNames.empty() && !model.setupData().positionNames[0].empty());
  EXPECT_FALSE(flo->IsDetailsDialogOpen());
  EXPECT_FALSE(flo->window()->isVisible());
  ASSERT_EQ(recorded.messages.shown.size(), 0u) << recorded.messages.shown[0].text;
}

}  // namespace
