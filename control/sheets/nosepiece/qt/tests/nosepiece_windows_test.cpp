// The nosepiece and focus sheets on the demo kit through the program's main
// dialog and sheet factory, offscreen; the IC turret page and the
// change-objective prompt on the fake microscope. Screenshots in
// build/screenshots.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/resources/toolkit_resources.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/testing/recording_services.h"
#include "control/qt/pelvoran_sheet_factory.h"
#include "control/sheets/focus/qt/focus_sheet_window.h"
#include "control/sheets/nosepiece/qt/nosepiece_sheet_window.h"
#include "control/sheets/testing/demo_kit_window_test.h"
#include "control/sheets/testing/motion_test_rig.h"
#include "control/shell/tests/shell_test_support.h"

namespace {

using namespace pelvoran;

class MotionSheetsOnTheDemoKit : public pelvoran::testing::DemoKitWindowTest {};

// Goes through both sheets in one session: turn the nosepiece by a tab, select an objective, visit
// the learn pages, open the focus sheet, close and exit. Later steps build on the state left by
// earlier ones.
TEST_F(MotionSheetsOnTheDemoKit, NosepieceAndFocusButtonsOpenWorkingSheets) {
  CTest1Dlg& model = window->model();

  QTest::mouseClick(qzui::FindControl(window.get(), mainids::kNosepieceButton), Qt::LeftButton);
  auto* nosepiece = dynamic_cast<QtNosepieceSheet*>(model.nosepieceSheet());
  ASSERT_NE(nosepiece, nullptr);
  ASSERT_TRUE(nosepiece->window()->isVisible());
  EXPECT_EQ(model.nosepieceSheetShown, 1);
  EXPECT_NE(nosepiece->window()->windowTitle().toStdString().find("Demo Mode"), std::string::npos);
  auto* tabs = qobject_cast<qzui::TabRow*>(qzui::FindControl(nosepiece->window(), turids::kObjectiveTabs));
  ASSERT_NE(tabs, nullptr);
  ASSERT_GE(tabs->Count(), 2) << "the demo kit's objectives";
  EXPECT_FALSE(qzui::testing::SaveScreenshot(nosepiece->window(), "Pelvoran.NosepieceSheet").isEmpty());

  // Choosing another objective turns the demo nosepiece.
  CTURno1& page = nosepiece->controlPage();
  // Takes a tab that is not selected, so the click has to cause a turn.
  const int target = tabs->Selection() == 0 ? 1 : 0;
  // The tab's item data is the hole counted from 0, while TurGetPos and currentHole count from 1:
  // data 3 means hole 4. Tab index and hole are kept apart because they need not agree.
  const int hole = static_cast<int>(page.view().ItemData(turids::kObjectiveTabs, target)) + 1;
  tabs->Button(target)->click();
  std::uint32_t err = 0;
  EXPECT_EQ(kyr.TurGetPos(model.session().turret, &err), hole);
  EXPECT_EQ(model.setupData().currentHole, hole);
  EXPECT_EQ(tabs->Selection(), target);
  // The text after << is evaluated only when the check fails, so shown[0] is not touched while the
  // list is empty.
  ASSERT_EQ(recorded.messages.shown.size(), 0u) << recorded.messages.shown[0].text;

  nosepiece->sheet().SetActivePage(&nosepiece->setupPage());
  auto* setup = static_cast<qzui::PropertySheetWindow*>(nosepiece->window())->PageWidget(&nosepiece->setupPage());
  ASSERT_NE(setup, nullptr);
  auto* table = static_cast<ObjectiveSetupPageWidget*>(setup)->table();
  EXPECT_EQ(table->rowCount(), model.setupData().holeCount);
  // Row hole - 1 belongs to this hole, and its first cell shows the number counted from 1.
  EXPECT_EQ(table->item(hole - 1, 0)->text().toStdString(), std::to_string(hole));
  EXPECT_EQ(nosepiece->setupPage().selectedRow(), -1) << "demo mode selects nothing by itself";
  // visualItemRect answers in viewport coordinates, which is why the click goes to the viewport
  // and not to the table.
  const QRect cell = table->visualItemRect(table->item(0, 2));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(nosepiece->setupPage().selectedRow(), 0);
  EXPECT_EQ(nosepiece->setupPage().view().Text(setupids::kGroup), "Modify data for the selected objective   1");
  EXPECT_TRUE(qzui::FindControl(setup, setupids::kMagnification)->isEnabled());
  EXPECT_FALSE(qzui::testing::SaveScreenshot(nosepiece->window(), "Pelvoran.NosepieceSheet.Objectives").isEmpty());
  for (qzui::PropertyPage* learn : {static_cast<qzui::PropertyPage*>(&nosepiece->parfocalityPage()),
                                    static_cast<qzui::PropertyPage*>(&nosepiece->koehlerPage())}) {
    // Pages that this stand's sheet does not contain have index -1 and are skipped.
    if (nosepiece->sheet().GetPageIndex(learn) < 0) continue;
    // The answer is queued before the page is activated, so that a message raised during
    // activation finds it waiting.
    recorded.messages.answers.push_back(qzui::MessageResult::Cancel);
    nosepiece->sheet().SetActivePage(learn);
    const bool koehler = learn == &nosepiece->koehlerPage();
    EXPECT_FALSE(qzui::testing::SaveScreenshot(nosepiece->window(), koehler ? "Pelvoran.NosepieceSheet.Koehler"
                                                                            : "Pelvoran.NosepieceSheet.Parfocality")
                     .isEmpty());
  }
  // Drops any messages shown while the learn pages were visited, so they do not count in what
  // follows.
  recorded.messages.shown.clear();
  nosepiece->sheet().SetActivePage(0);

  QTest::mouseClick(qzui::FindControl(window.get(), mainids::kFocusButton), Qt::LeftButton);
  auto* focus = dynamic_cast<QtFocusSheet*>(model.focusSheet());
  ASSERT_NE(focus, nullptr);
  EXPECT_TRUE(focus->window()->isVisible());
  EXPECT_TRUE(focus->controlPage().active());
  EXPECT_FALSE(focus->controlPage().displayText().empty());
  focus->sheet().SetActivePage(1);
  EXPECT_FALSE(qzui::testing::SaveScreenshot(focus->window(), "Pelvoran.FocusSheet.DemoSetup").isEmpty());

  nosepiece->window()->close();
  // The flag was 1 after opening; closing the window directly, without the main dialog's button,
  // must set it back.
  EXPECT_EQ(model.nosepieceSheetShown, 0);
  QTest::mouseClick(qzui::FindControl(window.get(), mainids::kExit), Qt::LeftButton);
  EXPECT_TRUE(model.closing());
  // Lets events still pending after the exit run while the window and model exist.
  qzui::testing::ProcessEvents();
}

// The objectives page by the keyboard alone, from the main dialog on: the
// row the keys stand on is the objective whose data the editors show.
TEST_F(MotionSheetsOnTheDemoKit, ObjectivesPageByKeyboardAlone) {
  QWidget* button = qzui::FindControl(window.get(), mainids::kNosepieceButton);
  window->activateWindow();
  button->setFocus(Qt::TabFocusReason);
  QTest::keyClick(button, Qt::Key_Space);
  auto* nosepiece = dynamic_cast<QtNosepieceSheet*>(window->model().nosepieceSheet());
  ASSERT_NE(nosepiece, nullptr);
  auto* sheetWindow = static_cast<qzui::PropertySheetWindow*>(nosepiece->window());
  ASSERT_TRUE(sheetWindow->isVisible());
  sheetWindow->activateWindow();
  // Qt reports a focus widget only for the active window, so the focus check further down needs
  // this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(sheetWindow));
  QTabBar* tabs = sheetWindow->Tabs();
  ASSERT_NE(tabs, nullptr);
  tabs->setFocus(Qt::TabFocusReason);
  // The setup page follows the control page, so one step to the right activates it.
  QTest::keyClick(tabs, Qt::Key_Right);
  ASSERT_EQ(nosepiece->sheet().GetActivePage(), &nosepiece->setupPage());
  QTest::keyClick(tabs, Qt::Key_Tab);
  auto* page = static_cast<ObjectiveSetupPageWidget*>(sheetWindow->PageWidget(&nosepiece->setupPage()));
  ASSERT_NE(page, nullptr);
  QTableWidget* table = page->table();
  ASSERT_EQ(QApplication::focusWidget(), table) << "Tab goes from the tabs into the objectives";
  CTURsetup& setup = nosepiece->setupPage();
  const CStandSetupData& data = window->model().setupData();
  // With at least five rows, the last row reached by End differs from row index 3, the furthest
  // one reached by stepping.
  ASSERT_GE(setup.rowCount(), 5);

  // The editors follow the row the keys stand on: its number, its
  // magnification class.
  const auto editing = [&](int row) {
    // Names the row in any failure below, since the same checks run for several rows. The ASSERT
    // inside leaves only this lambda, not the test.
    SCOPED_TRACE("row " + std::to_string(row + 1));
    EXPECT_EQ(table->currentRow(), row);
    EXPECT_TRUE(table->selectionModel()->isRowSelected(row, {}));
    EXPECT_EQ(setup.selectedRow(), row);
    EXPECT_EQ(setup.view().Text(setupids::kGroup), "Modify data for the selected objective   " + std::to_string(row + 1));
    auto* magnification = qobject_cast<QComboBox*>(qzui::FindControl(page, setupids::kMagnification));
    ASSERT_NE(magnification, nullptr);
    EXPECT_TRUE(magnification->isEnabled());
    // The combo box lists the magnification classes in order, so its index equals the record's mag
    // value.
    EXPECT_EQ(magnification->currentIndex(), data.objectives[static_cast<std::size_t>(row)].mag);
  };
  // No row is current at first, so the first Down lands on row 0 and not on row 1.
  QTest::keyClick(table, Qt::Key_Down);
  editing(0);
  QTest::keyClick(table, Qt::Key_Down);
  editing(1);
  // A click in between checks that mouse and keys share one position: after clicking row index 2,
  // Down must arrive at 3.
  const QRect third = table->visualItemRect(table->item(2, 2));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, third.center());
  editing(2);
  QTest::keyClick(table, Qt::Key_Down);
  editing(3);
  // A plain QTableView moves Home and End along the columns of the current row; in this list they
  // must reach the first and the last objective.
  QTest::keyClick(table, Qt::Key_Home);
  editing(0);
  QTest::keyClick(table, Qt::Key_End);
  editing(setup.rowCount() - 1);
  // Moving through the rows must not raise a message.
  EXPECT_TRUE(recorded.messages.shown.empty());
  EXPECT_FALSE(qzui::testing::SaveScreenshot(sheetWindow, "Pelvoran.NosepieceSheet.ObjectivesByKeyboard").isEmpty());
}

// Uses two separate rigs, one per window, because the IC turret page and the prompt are tested
// with different stand types. Each rig is declared before its sheet, so the sheet that holds its
// links is destroyed first.
TEST(MotionSheetsOnTheFake, IcTurretPageAndChangeObjectivePrompt) {
  // Qt widgets need an application object, and this test has no fixture to supply one.
  qzui::testing::EnsureApplication();
  pelvoran::testing::MotionRig rig;
  rig.session.standType = 6;
  rig.session.icTurret = qz::testing::FakeKyrApi::Handle<IctHandle>(9);
  rig.setupData.FillChoiceLists();
  rig.setupData.icPrismCodes = {1, 2, 3, 0};
  // Position 2, counted from 1, is the second row of the page, whose marker label has id 1266.
  rig.kyr.On("IctGetPos").Returns(2);
  QtNosepieceSheet sheet;
  sheet.SetLinks(rig.Links());
  sheet.InitSheet();
  sheet.Create();
  sheet.Show();
  sheet.sheet().SetActivePage(&sheet.icPrismPage());
  QWidget* icPage = static_cast<qzui::PropertySheetWindow*>(sheet.window())->PageWidget(&sheet.icPrismPage());
  ASSERT_NE(icPage, nullptr);
  auto* marker = qobject_cast<QLabel*>(qzui::FindControl(icPage, 1266));
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->text(), "<-  Selected position");
  EXPECT_FALSE(qzui::testing::SaveScreenshot(sheet.window(), "Pelvoran.NosepieceSheet.IcTurret").isEmpty());

  pelvoran::testing::MotionRig manual;
  manual.session.standType = 112;
  // The fake reports hole 1 throughout, so the request for hole 3 below stays unfulfilled and the
  // prompt remains open.
  manual.kyr.On("TurGetPos").Returns(1);
  manual.kyr.On("TurGetLensPosData").Default(qz::testing::Result(2).Out("value", 7));
  QtNosepieceSheet hu2;
  hu2.SetLinks(manual.Links());
  hu2.InitSheet();
  hu2.Create();
  hu2.controlPage().ChangeObjective(3);
  // The sheet creates the window only when the control page makes its prompt, so this also checks
  // that onPromptCreated was called.
  ASSERT_NE(hu2.promptWindow(), nullptr);
  EXPECT_TRUE(hu2.promptWindow()->isVisible());
  // Fires the prompt's timer by hand, so the test does not depend on elapsed time.
  manual.recorded.timers.Fire(kChangeObjectiveDialog, 1);
  auto* current = qobject_cast<qzui::CColorLabel*>(qzui::FindControl(hu2.promptWindow(), 2201));
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->text(), "1");
  // Hole 1 is in place while hole 3 was asked for, and the current number is expected in red.
  EXPECT_EQ(current->TextColor(), qzui::Rgb(255, 0, 0));
  EXPECT_FALSE(qzui::testing::SaveScreenshot(hu2.promptWindow(), "Pelvoran.ChangeObjectivePrompt").isEmpty());
  EXPECT_THAT(qzui::testing::ClippedTexts(hu2.promptWindow()), ::testing::IsEmpty());
  EXPECT_THAT(qzui::testing::AccessibilityFaults(hu2.promptWindow()), ::testing::IsEmpty());
  hu2.controlPage().HideChangeObjectivePrompt();
  // Hiding the prompt reaches the dialog through VisibilityChanged; the window object stays, so
  // promptWindow() can still be used here.
  EXPECT_FALSE(hu2.promptWindow()->isVisible());
}

}  // namespace
