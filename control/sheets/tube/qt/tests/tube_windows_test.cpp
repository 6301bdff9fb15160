// The tube optic and Information dialogs on the demo kit through the
// program's main dialog and sheet factory, offscreen; screenshots in
// build/screenshots.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QCoreApplication>
#include <QTest>

#include <cctype>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/resources/toolkit_resources.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/testing/recording_services.h"
#include "control/control_strings.h"
#include "control/qt/control_windows.h"
#include "control/qt/pelvoran_sheet_factory.h"
#include "control/sheets/testing/demo_kit_window_test.h"
#include "control/sheets/tube/qt/tube_windows.h"
#include "control/sheets/tube/tests/tube_test_rig.h"
#include "control/shell/tests/shell_test_support.h"
#include "control/stand_setup_data.h"
#include "platform/testsupport/file_text.h"

namespace {

using namespace pelvoran;

// Drives the tube dialogs through their Qt windows and checks what arrives in the model, in the
// microscope interface and in the kit's file. The fixture tests start with a button of the main
// dialog, fetch the dialog or sheet it opens and operate its controls as a user would. The two
// tests on the fake need no main dialog: they give a TubeRig the codes and canned answers of
// another tube and link a sheet to it directly. Pending events are processed before each
// screenshot, so that the window is drawn in its latest state.
class TubeWindowsTest : public pelvoran::testing::DemoKitWindowTest {};

TEST_F(TubeWindowsTest, TubeOpticButtonOpensTheDialogAndMovesTheChanger) {
  CTest1Dlg& model = window->model();
  Click(mainids::kTubeOpticButton);
  auto* optic = dynamic_cast<QtTubeOpticDlg*>(model.tubeOpticDialog());
  ASSERT_NE(optic, nullptr);
  ASSERT_TRUE(optic->window()->isVisible());
  EXPECT_EQ(optic->window()->windowTitle(), "Tube optic");
  // The test indexes magnifications() with 0 or 1 below, so two entries are a precondition for
  // going on.
  ASSERT_GE(optic->magnifications().size(), 2u) << "the demo kit's magnification changer";
  QCoreApplication::processEvents();
  EXPECT_FALSE(qzui::testing::SaveScreenshot(optic->window(), "Pelvoran.TubeOptic").isEmpty());

  // Picks the position that is not selected, so that the click has to change something. Buttons
  // count from 0 and changer positions from 1: with button 1 selected the target is 0, and the
  // changer must report 1.
  const int target = optic->selected() == 1 ? 0 : 1;
  auto* button = qobject_cast<QRadioButton*>(qzui::FindControl(optic->window(), CTubeOpticDlg::kButtons[target]));
  ASSERT_NE(button, nullptr);
  button->click();
  std::uint32_t err = 0;
  EXPECT_EQ(kyr.TopGetCurrentPos(model.session().tubeOptic, &err), target + 1);
  EXPECT_DOUBLE_EQ(model.setupData().topMagnification, optic->magnifications()[static_cast<std::size_t>(target)]);
  // The streamed text is evaluated only if the assertion fails, that is when shown has an element,
  // so shown[0] is not read from an empty list.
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
  // item(0, 0) is null in an empty table, so the row count is asserted before the cells are read.
  ASSERT_GE(info->list()->rowCount(), 1);
  EXPECT_EQ(info->list()->rowCount(), static_cast<int>(info->rows().size()));
  EXPECT_EQ(info->list()->item(0, 0)->text().toStdString(), "Eyepieces") << "the demo tube's visual exit";
  EXPECT_NE(info->list()->item(0, 1)->text().toStdString(), "");
  QCoreApplication::processEvents();
  EXPECT_FALSE(qzui::testing::SaveScreenshot(info->window(), "Pelvoran.Information").isEmpty());
  ASSERT_EQ(recorded.messages.shown.size(), 0u) << recorded.messages.shown[0].text;
  // Closing the window has to reset the main dialog's flag. The dialog's Cancel button hides it
  // and leaves that flag, so it could not replace this call.
  info->window()->close();
  EXPECT_EQ(model.informationDlgShown, 0);
}

TEST_F(TubeWindowsTest, TubeButtonOpensTheSheetWithEveryPage) {
  CTest1Dlg& model = window->model();
  Click(mainids::kTubeButton);
  auto* tube = dynamic_cast<QtTubeSheet*>(model.tubeSheet());
  ASSERT_NE(tube, nullptr);
  ASSERT_TRUE(tube->window()->isVisible());
  EXPECT_EQ(model.tubeSheetShown, 1);
  EXPECT_EQ(tube->window()->windowTitle().toStdString(), tube->sheet().Title());
  tube->ShowExpertPages(true);
  ASSERT_GE(tube->sheet().GetPageCount(), 3);
  for (int i = 0; i < tube->sheet().GetPageCount(); ++i) {
    ASSERT_TRUE(tube->sheet().SetActivePage(i));
    ASSERT_NE(tube->PageWidget(tube->sheet().GetPage(i)), nullptr);
    std::string name = tube->sheet().GetPageCaption(i);
    // Makes the caption usable as a file name: "Setup Top exit" becomes "Setup_Top_exit". The cast
    // is needed because std::isalnum is undefined for negative char values.
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    QCoreApplication::processEvents();
  EXPECT_FALSE(qzui::testing::SaveScreenshot(tube->window(), QString::fromStdString("Pelvoran.TubeSheet." + name)).isEmpty());
  }
  // A switchable eyepiece tube on top brings its two exit pages.
  tube->sheet().SetActivePage(&tube->gyvSetupPage());
  auto* switchable = qobject_cast<QRadioButton*>(
      qzui::FindControl(tube->PageWidget(&tube->gyvSetupPage()), tubeids::kTops[2]));
  ASSERT_NE(switchable, nullptr);
  switchable->click();
  EXPECT_EQ(model.setupData().topKind, 2);
  // The click on the switchable top has to add set1Page to the sheet; a negative index means that
  // it is not there to be activated.
  ASSERT_GE(tube->sheet().GetPageIndex(&tube->set1Page()), 0);
  tube->sheet().SetActivePage(&tube->set1Page());
  auto* tv = qobject_cast<QRadioButton*>(qzui::FindControl(tube->PageWidget(&tube->set1Page()), tubeids::kTvExit));
  ASSERT_NE(tv, nullptr);
  tv->click();
  EXPECT_EQ(tube->set1Page().usage(), 1);
  QCoreApplication::processEvents();
  EXPECT_FALSE(qzui::testing::SaveScreenshot(tube->window(), "Pelvoran.TubeSheet.Setup_Top_exit").isEmpty());
  // Leaves set1Page before the setup data is read, so the check covers the data as it stands once
  // the page is no longer active.
  tube->sheet().SetActivePage(&tube->gyvSetupPage());
  EXPECT_EQ(model.setupData().exits[0].adapterType, "ConstAdapter");
  ASSERT_EQ(recorded.messages.shown.size(), 0u) << recorded.messages.shown[0].text;
  tube->window()->close();
  EXPECT_EQ(model.tubeSheetShown, 0);
}

// The pages of the tubes with automatic functions (none on the demo kit):
// a zoom tube on the fake microscope.
// A camera chip left "not defined" on the photo-TV page is stored as the
// value, not as the text centred with blanks that the tabs show.
TEST_F(TubeWindowsTest, NoChipIsStoredWithoutItsPadding) {
  Click(mainids::kTubeButton);
  auto* tube = dynamic_cast<QtTubeSheet*>(window->model().tubeSheet());
  ASSERT_NE(tube, nullptr);
  ASSERT_GE(tube->sheet().GetPageIndex(&tube->ptmPage()), 0) << "the demo tube's photo-TV module";
  ASSERT_TRUE(tube->sheet().SetActivePage(&tube->ptmPage()));
  qzui::ControlView& v = tube->ptmPage().view();
  ASSERT_GT(v.Count(tubeids::kPtmChipList), 1);
  EXPECT_EQ(v.ItemText(tubeids::kPtmChipList, 0), "not defined");
  v.UserSelect(tubeids::kPtmChipList, 0);
  // Another page becomes active before the file is read: the choice is expected on disk once the
  // photo-TV page has been left.
  ASSERT_TRUE(tube->sheet().SetActivePage(0));
  const std::string file = qztest::ReadFile(kit.root + "/mic/tube_kev2.dat");
  const std::size_t at = file.find("\nExit2=Camera,");
  ASSERT_NE(at, std::string::npos) << file;
  // at is the index of the line break before the entry, so the text starts at at + 1. If no
  // further break follows, find returns npos and substr stops at the end of the file.
  const std::string exit = file.substr(at + 1, file.find('\n', at + 1) - at - 1);
  // The chip is the last of the comma-separated values. Comparing all that follows the last comma
  // also catches blanks around the name.
  EXPECT_EQ(exit.substr(exit.rfind(',') + 1), "not defined") << exit;
  EXPECT_EQ(exit.find(", "), std::string::npos) << "no value begins with a blank: " << exit;
  EXPECT_EQ(recorded.messages.shown.size(), 0u);
}

TEST(TubeSheetOnTheFake, ZoomTubePages) {
  // This test has no fixture, and Qt widgets need an application object before the first one is
  // constructed.
  qzui::testing::EnsureApplication();
  pelvoran::testing::TubeRig rig;
  rig.session.tubeCode = 1;
  rig.session.standType = 20;
  // The position is in hundredths: 160 has to appear as "1.60" in the zoom text.
  rig.kyr.On("TubGetZoomPos").Returns(160);
  rig.kyr.On("TubGetBeamSplitterPos").Returns(1);
  rig.kyr.On("TubGetPrismPos").Returns(2);
  rig.kyr.On("TubGetDescription").Default(qz::testing::Result(nullptr).Text("buf", "WUK28 zoom tube"));
  rig.setupData.constAdapterNames = {"not defined", "Wide 0.5"};
  rig.setupData.chipNames = {"not defined", "CCD 2/3"};
  for (auto& exit : rig.setupData.exits) exit.adapterType = "NoAdapter";
  // Declared after rig and therefore destroyed before it, so the links into the rig stay valid as
  // long as the sheet exists.
  QtTubeSheet sheet;
  sheet.SetLinks(rig.Links());
  sheet.InitSheet();
  sheet.Create();
  sheet.Show();
  ASSERT_TRUE(sheet.window()->isVisible());
  EXPECT_EQ(sheet.window()->windowTitle(), "Tube - WUK28 zoom tube");
  sheet.RefreshFromHardware();
  auto* zoom = qobject_cast<QLabel*>(qzui::FindControl(sheet.PageWidget(&sheet.controlPage()), tubeids::kZoomText));
  ASSERT_NE(zoom, nullptr);
  EXPECT_EQ(zoom->text(), "1.60");
  QCoreApplication::processEvents();
  EXPECT_FALSE(qzui::testing::SaveScreenshot(sheet.window(), "Pelvoran.TubeSheet.Control").isEmpty());
  sheet.sheet().SetActivePage(&sheet.visualPage());
  QCoreApplication::processEvents();
  EXPECT_FALSE(qzui::testing::SaveScreenshot(sheet.window(), "Pelvoran.TubeSheet.Setup_Visual_Exit").isEmpty());
  sheet.sheet().SetActivePage(&sheet.leftPage());
  auto* page = sheet.PageWidget(&sheet.leftPage());
  qobject_cast<QRadioButton*>(qzui::FindControl(page, tubeids::kTvExit))->click();
  qobject_cast<QRadioButton*>(qzui::FindControl(page, tubeids::kVarioAdapter))->click();
  auto* edit = qobject_cast<QLineEdit*>(qzui::FindControl(page, tubeids::kVarioEdit));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), "1.00");
  QCoreApplication::processEvents();
  EXPECT_FALSE(qzui::testing::SaveScreenshot(sheet.window(), "Pelvoran.TubeSheet.Setup_Left_Exit").isEmpty());
}

// The motorised tube's main setup page and the photo-TV module page on the
// fake microscope (the demo kit's tube has neither).
TEST(TubeSheetOnTheFake, MotorisedTubePages) {
  qzui::testing::EnsureApplication();
  pelvoran::testing::TubeRig rig;
  rig.ServeTubeData();
  rig.session.tubeCode = 102;
  rig.session.standType = 302;
  rig.session.motorizedPortSwitcher = 1;
  rig.kyr.On("TubGetPrismPos").Returns(1);
  rig.setupData.exits[0].topType = "PhotoTVModule";
  rig.setupData.exits[1].magnificationText = "10.0";
  rig.setupData.chipNames = {"not defined", "CCD 2/3"};
  QtTubeSheet sheet;
  sheet.SetLinks(rig.Links());
  sheet.InitSheet();
  sheet.Create();
  sheet.Show();
  // Unlike the other pages this one is returned as a pointer. The codes set on the rig above have
  // to make the sheet create it.
  ASSERT_NE(sheet.motSetupPage(), nullptr);
  QCoreApplication::processEvents();
  EXPECT_FALSE(qzui::testing::SaveScreenshot(sheet.window(), "Pelvoran.TubeSheet.Motorised_Main_Setup").isEmpty());
  // Checked while the sheet still shows its first page; on failure the matcher prints the entries
  // found.
  EXPECT_THAT(qzui::testing::ClippedTexts(sheet.window()), ::testing::IsEmpty());
  EXPECT_THAT(qzui::testing::AccessibilityFaults(sheet.window()), ::testing::IsEmpty());
  ASSERT_TRUE(sheet.sheet().SetActivePage(&sheet.ptmPage()));
  QCoreApplication::processEvents();
  EXPECT_FALSE(qzui::testing::SaveScreenshot(sheet.window(), "Pelvoran.TubeSheet.Setup_Photo_TV_Module").isEmpty());
  // Covers the whole test: no step on the fake may have led to an error report.
  EXPECT_EQ(rig.Reports(), 0);
}

}  // namespace
