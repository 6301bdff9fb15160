// The fluorescence sheet on the demo kit through the program's main dialog
// and sheet factory, offscreen: every page and the technical-data dialog
// saved as screenshots in build/screenshots.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QCoreApplication>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cctype>
#include <fstream>
#include <sstream>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/resources/toolkit_resources.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/testing/recording_services.h"
#include "control/control_strings.h"
#include "control/qt/control_windows.h"
#include "control/qt/pelvoran_sheet_factory.h"
#include "control/sheets/fluorescence/qt/fluorescence_windows.h"
#include "control/sheets/testing/demo_kit_window_test.h"
#include "control/shell/tests/shell_test_support.h"
#include "control/stand_setup_data.h"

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

std::string ReadKitFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Opening the Setup tab and going back to Control, as a user looks at it:
// the module's data file stays as it was, and the descriptions the demo
// kit's positions hold are shown in their boxes.
TEST_F(FluorescenceWindows, LookingAtTheSetupPageChangesNothing) {
  const std::string module = kit.root + "/mic/fluomod_kev2.dat";
  const std::string before = ReadKitFile(module);
  ASSERT_NE(before.find("Pos1=R01,DAPI nuclei"), std::string::npos);
  Click(mainids::kFluorescenceButton);
  auto* flo = dynamic_cast<QtFluorescenceSheet*>(window->model().fluorescenceSheet());
  ASSERT_NE(flo, nullptr);
  ASSERT_EQ(window->model().session().fluorescencePositions, 8);
  auto* tabs = flo->window()->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  tabs->setCurrentIndex(1);
  qzui::testing::ProcessEvents();
  ASSERT_EQ(flo->sheet().GetActivePage(), &flo->setup8Page());
  auto& v = flo->setup8Page().view();
  EXPECT_EQ(v.ItemText(floids::kFluorochromeBoxes[0], v.CurSel(floids::kFluorochromeBoxes[0])), "DAPI nuclei");
  EXPECT_EQ(v.ItemText(floids::kFluorochromeBoxes[6], v.CurSel(floids::kFluorochromeBoxes[6])), "CFP");
  EXPECT_EQ(v.ItemText(floids::kFluorochromeBoxes[7], v.CurSel(floids::kFluorochromeBoxes[7])), "Empty position");
  qzui::testing::SaveScreenshot(flo->window(), "Pelvoran.FluorescenceSheet.SetupOnTheDemoKit");
  tabs->setCurrentIndex(0);
  qzui::testing::ProcessEvents();
  EXPECT_EQ(ReadKitFile(module), before);
  auto& control = flo->control8Page().view();
  EXPECT_NE(control.ItemText(floids::kCubeTabs, 0).find("DAPI nuclei"), std::string::npos);
  EXPECT_NE(control.ItemText(floids::kCubeTabs, 6).find("CFP"), std::string::npos);
  EXPECT_EQ(recorded.messages.shown.size(), 0u);
}

// Every button of every page lies wholly inside the page and the sheet's
// window (the 8-position Setup page's Help button did not).
TEST_F(FluorescenceWindows, EveryButtonOfEveryPageIsInsideTheWindow) {
  Click(mainids::kFluorescenceButton);
  auto* flo = dynamic_cast<QtFluorescenceSheet*>(window->model().fluorescenceSheet());
  ASSERT_NE(flo, nullptr);
  flo->ShowExpertPages(true);
  for (int i = 0; i < flo->sheet().GetPageCount(); ++i) {
    ASSERT_TRUE(flo->sheet().SetActivePage(i));
    qzui::testing::ProcessEvents();
    QWidget* page = flo->PageWidget(flo->sheet().GetPage(i));
    ASSERT_NE(page, nullptr);
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
      if (!button->isVisibleTo(page) || button->parentWidget() != page) continue;
      const QRect inPage = button->geometry();
      const QRect inWindow(button->mapTo(flo->window(), QPoint(0, 0)), button->size());
      EXPECT_TRUE(page->rect().contains(inPage))
          << flo->sheet().GetPageCaption(i) << " " << button->text().toStdString();
      EXPECT_TRUE(flo->window()->rect().contains(inWindow))
          << flo->sheet().GetPageCaption(i) << " " << button->text().toStdString();
    }
  }
}

// The new cube's alias field shows the capitals it is stored in as the user
// types, with the cursor where the user types.
TEST_F(FluorescenceWindows, TheAliasFieldShowsCapitalsAsTyped) {
  Click(mainids::kFluorescenceButton);
  auto* flo = dynamic_cast<QtFluorescenceSheet*>(window->model().fluorescenceSheet());
  ASSERT_NE(flo, nullptr);
  flo->ShowExpertPages(true);
  ASSERT_TRUE(flo->sheet().SetActivePage(&flo->cubePage()));
  qzui::testing::ProcessEvents();
  QWidget* page = flo->PageWidget(&flo->cubePage());
  QTest::mouseClick(qzui::FindControl(page, floids::kCreate), Qt::LeftButton);
  auto* alias = qobject_cast<QLineEdit*>(qzui::FindControl(page, floids::kAlias));
  ASSERT_NE(alias, nullptr);
  ASSERT_TRUE(alias->isEnabled()) << recorded.messages.shown.size();
  alias->setFocus();
  QTest::keyClicks(alias, "gp");
  EXPECT_EQ(alias->text(), "GP");
  QTest::keyClick(alias, Qt::Key_Left);
  QTest::keyClicks(alias, "f");
  EXPECT_EQ(alias->text(), "GFP");
  EXPECT_EQ(alias->cursorPosition(), 2);
  EXPECT_EQ(flo->cubePage().view().Text(floids::kAlias), "GFP");
}

}  // namespace
