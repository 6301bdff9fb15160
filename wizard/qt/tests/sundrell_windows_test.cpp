// The wizard's windows on the demo kit (offscreen): the main dialog, the
// sheet on its first page and each component window, saved as screenshots
// in build/screenshots; the sheet's buttons follow the posted flags and the
// component windows sit beside the sheet.
#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QScreen>
#include <QStackedWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/procedure_pages/qt/procedure_pages_qt.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/testing/recording_services.h"
#include "platform/testsupport/file_text.h"
#include "wizard/qt/sundrell_windows.h"
#include "wizard/shell/tests/demo_kit_rig.h"

namespace {

namespace fs = std::filesystem;

class SundrellWindows : public wiztest::DemoKitRig {
 protected:
  SundrellWindows() : DemoKitRig(sundrell::qt::DiscardQueuedInput) {}
  void SetUp() override {
    qzui::testing::EnsureApplication();
    DemoKitRig::SetUp();
  }
  static void ExpectSaved(QWidget* widget, const char* name) {
    EXPECT_FALSE(qzui::testing::SaveScreenshot(widget, name).isEmpty()) << name;
    EXPECT_THAT(qzui::testing::ClippedTexts(widget), ::testing::IsEmpty()) << name;
    EXPECT_THAT(qzui::testing::AccessibilityFaults(widget), ::testing::IsEmpty()) << name;
  }
};

TEST_F(SundrellWindows, MainDialogBeforeStart) {
  sundrell::CSundrellDlg model(env);
  sundrell::qt::MainDialogWindow window(model);
  EXPECT_EQ(window.windowTitle(), "Sundrell");
  auto* start = qobject_cast<QPushButton*>(qzui::FindControl(&window, sundrell::mainctl::kStart));
  ASSERT_NE(start, nullptr);
  EXPECT_TRUE(start->isVisibleTo(&window));
  EXPECT_FALSE(qzui::FindControl(&window, sundrell::mainctl::kProgress)->isVisibleTo(&window));
  ExpectSaved(&window, "Sundrell.MainDialog");
  // Help and F1 show the help of the main window.
  auto* help = qobject_cast<QPushButton*>(qzui::FindControl(&window, sundrell::mainctl::kHelp));
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisibleTo(&window));
  help->click();
  QTest::keyClick(start, Qt::Key_F1);
  const std::pair<std::string, std::int32_t> main{app.helpFilePath(), 102};
  EXPECT_EQ(recorded.help.requests, (std::vector<std::pair<std::string, std::int32_t>>{main, main}));
  EXPECT_THAT(qzui::testing::MissingHelpTopics(recorded.help.requests), ::testing::IsEmpty());
}

TEST_F(SundrellWindows, SheetOnItsFirstPageAndTheComponentWindows) {
  sundrell::CSundrellDlg model(env);
  sundrell::qt::MainDialogWindow window(model);
  sundrell::qt::WizardSheetWindow& sheetWindow = window.sheetWindow();
  sundrell::CWizSheet& sheet = model.sheet();
  bool ran = false;
  // The frame's own loop runs inside the window's; the test steps in first.
  sheet.SetModalLoop([&](sundrell::WizardFrame&) {
    ran = true;
    sheetWindow.show();
    qzui::testing::ProcessEvents();
    EXPECT_EQ(sheetWindow.windowTitle(), "Reset to Factory Settings");
    EXPECT_TRUE(sheetWindow.nextButton()->isVisible());
    EXPECT_FALSE(sheetWindow.finishButton()->isVisible());
    // Back would go nowhere from the first page.
    EXPECT_FALSE(sheetWindow.backButton()->isEnabled());
    ExpectSaved(&sheetWindow, "Sundrell.SheetFirstPage");

    sheet.SetSheetRect({100, 80, 520, 380});
    sheet.ShowZDriveWindow();
    sheet.ShowTransLightWindow();
    qzui::testing::ProcessEvents();
    ASSERT_TRUE(sheetWindow.zDriveWindow()->isVisible());
    EXPECT_EQ(sheetWindow.zDriveWindow()->pos(), QPoint(621, 80));
    EXPECT_EQ(sheetWindow.transLightWindow()->pos().x(), 621 + sheet.zDriveWindow().rect().width + 1);
    ASSERT_TRUE(sheetWindow.lampWindow()->isVisible());
    EXPECT_EQ(sheetWindow.lampWindow()->pos(), QPoint(100 - 1 - sheet.lampWindow().rect().width, 80));
    ExpectSaved(sheetWindow.zDriveWindow(), "Sundrell.ZDriveWindow");
    ExpectSaved(sheetWindow.transLightWindow(), "Sundrell.TransLightWindow");
    ExpectSaved(sheetWindow.lampWindow(), "Sundrell.LampWindow");

    // To the last page with the buttons, then Finish.
    for (int i = 0; i < 40 && !sheetWindow.finishButton()->isVisible(); ++i) {
      sheetWindow.nextButton()->click();
      qzui::testing::ProcessEvents();
    }
    ASSERT_TRUE(sheetWindow.finishButton()->isVisible());
    ExpectSaved(&sheetWindow, "Sundrell.SheetLastPage");
    sheetWindow.finishButton()->click();
  });
  model.OnShowWindow(true);
  model.OnStart();
  EXPECT_TRUE(ran);
  EXPECT_EQ(model.sheetResult(), sundrell::kIdWizFinish);
  EXPECT_EQ(Boxes(), "");
}

// On every page of the sheet, and in the component windows beside it, the
// Tab walk stops once at each group of choices, at the one chosen.
TEST_F(SundrellWindows, EveryGroupOfEveryPageIsOneTabStop) {
  sundrell::CSundrellDlg model(env);
  sundrell::qt::MainDialogWindow window(model);
  sundrell::qt::WizardSheetWindow& sheetWindow = window.sheetWindow();
  sundrell::CWizSheet& sheet = model.sheet();
  std::vector<std::string> faults;
  int pages = 0;
  sheet.SetModalLoop([&](sundrell::WizardFrame&) {
    sheetWindow.show();
    for (int i = 0; i < 40; ++i) {
      qzui::testing::ProcessEvents();
      const std::string title = sheetWindow.windowTitle().toStdString();
      ++pages;
      for (QWidget* w : std::initializer_list<QWidget*>{&sheetWindow, sheetWindow.zDriveWindow(),
                                                         sheetWindow.transLightWindow(), sheetWindow.lampWindow()}) {
        if (w == nullptr || !w->isVisible()) continue;
        for (const std::string& fault : qzui::testing::TabWalkFaults(w))
          faults.push_back(title + " / " + w->windowTitle().toStdString() + ": " + fault);
      }
      if (sheetWindow.finishButton()->isVisible()) break;
      sheetWindow.nextButton()->click();
    }
    sheetWindow.finishButton()->click();
  });
  model.OnShowWindow(true);
  model.OnStart();
  EXPECT_THAT(faults, ::testing::IsEmpty());
  EXPECT_GT(pages, 5);
}

// Return on any page is Next, and Finish on the last page, wherever the
// focus is: on the first page it does not press "Reset Microscope", on
// which the focus never starts. Finish is the last page's default button.
TEST_F(SundrellWindows, ReturnIsNextOnEveryPageAndFinishOnTheLast) {
  sundrell::CSundrellDlg model(env);
  sundrell::qt::MainDialogWindow window(model);
  sundrell::qt::WizardSheetWindow& sheetWindow = window.sheetWindow();
  sundrell::CWizSheet& sheet = model.sheet();
  std::vector<std::string> titles;
  sheet.SetModalLoop([&](sundrell::WizardFrame&) {
    sheetWindow.show();
    QApplication::setActiveWindow(&sheetWindow);
    qzui::testing::ProcessEvents();
    QWidget* reset = qzui::FindControl(sheetWindow.PageWidget(&sheet.pageFactory), sundrell::factoryctl::kReset);
    ASSERT_NE(reset, nullptr);
    EXPECT_NE(QApplication::focusWidget(), reset);
    EXPECT_TRUE(sheetWindow.nextButton()->isDefault());
    // Even with the focus on the button, Return goes on. (Offscreen, a
    // shown component window takes the activation; the keys go to the
    // sheet's own focus widget, as under a window manager.)
    reset->setFocus();
    for (int i = 0; i < 40 && !sheetWindow.finishButton()->isVisible(); ++i) {
      titles.push_back(sheetWindow.windowTitle().toStdString());
      QWidget* focus = sheetWindow.focusWidget();
      ASSERT_NE(focus, nullptr) << titles.back();
      if (i > 0) {
        EXPECT_FALSE(qobject_cast<QPushButton*>(focus) != nullptr && focus != sheetWindow.nextButton())
            << titles.back() << ": the focus on a button of the page";
      }
      QTest::keyClick(focus, Qt::Key_Return);
      qzui::testing::ProcessEvents();
    }
    ASSERT_TRUE(sheetWindow.finishButton()->isVisible());
    EXPECT_TRUE(sheetWindow.finishButton()->isDefault());
    EXPECT_EQ(sheetWindow.finishButton()->text(), "&Finish");
    QTest::keyClick(sheetWindow.focusWidget() != nullptr ? sheetWindow.focusWidget() : &sheetWindow, Qt::Key_Return);
  });
  model.OnShowWindow(true);
  model.OnStart();
  EXPECT_EQ(model.sheetResult(), sundrell::kIdWizFinish);
  ASSERT_GE(titles.size(), 2u);
  EXPECT_EQ(titles[0], "Reset to Factory Settings");
  EXPECT_EQ(titles[1], "Setup  -  Manual stand control ");
  EXPECT_EQ(Boxes(), "") << "no reset question, no reset";
}

// Every way out of the sheet (Cancel, Escape, the close box) asks first
// while the page holds a choice not stored yet: No keeps the sheet and the
// choice, Yes ends it.
TEST_F(SundrellWindows, EveryWayOutAsksFirstWhileThePageHoldsAChoiceNotStored) {
  sundrell::CSundrellDlg model(env);
  sundrell::qt::MainDialogWindow window(model);
  sundrell::qt::WizardSheetWindow& sheetWindow = window.sheetWindow();
  sundrell::CWizSheet& sheet = model.sheet();
  const std::string unstored = strings.Text(sundrell::text::kUnstoredChoice);
  std::vector<std::string> asked;
  recorded.messages.onShow = [&](const qzui::MessageRequest& box) { asked.push_back(box.text); };
  recorded.messages.answers = {qzui::MessageResult::No, qzui::MessageResult::No, qzui::MessageResult::Yes};
  recorded.messages.defaultAnswer = qzui::MessageResult::No;  // no restore
  sheet.SetModalLoop([&](sundrell::WizardFrame&) {
    sheetWindow.show();
    qzui::testing::ProcessEvents();
    for (int i = 0; i < 10 && sheet.GetActivePage() != &sheet.page3; ++i) {
      sheetWindow.nextButton()->click();
      qzui::testing::ProcessEvents();
    }
    ASSERT_EQ(sheet.GetActivePage(), &sheet.page3);
    qzui::ControlView& view = sheet.page3.view();
    const int picked = view.CurSel(sundrell::objctl::kMagnification) == 1 ? 2 : 1;
    view.UserSelect(sundrell::objctl::kMagnification, picked);
    const std::vector<std::pair<const char*, std::function<void()>>> ways{
        {"Cancel", [&] { sheetWindow.cancelButton()->click(); }},
        {"Escape", [&] { QTest::keyClick(&sheetWindow, Qt::Key_Escape); }},
        {"the close box", [&] { sheetWindow.close(); }}};
    for (const auto& [way, leave] : ways) {
      SCOPED_TRACE(way);
      const std::size_t before = asked.size();
      leave();
      qzui::testing::ProcessEvents();
      ASSERT_EQ(asked.size(), before + 1);
      EXPECT_EQ(asked.back(), unstored);
      if (sheet.HasEnded()) break;
      EXPECT_EQ(sheet.GetActivePage(), &sheet.page3);
      EXPECT_EQ(view.CurSel(sundrell::objctl::kMagnification), picked);
      EXPECT_TRUE(sheetWindow.isVisible());
    }
  });
  model.OnShowWindow(true);
  model.OnStart();
  EXPECT_EQ(asked, std::vector<std::string>(3, unstored));
  EXPECT_EQ(model.sheetResult(), sundrell::kIdCancel);
}

// The component windows sit beside the sheet; beside a sheet at the right
// edge of the screen they are kept inside it, captions whole.
TEST_F(SundrellWindows, ComponentWindowsStayOnTheScreen) {
  qzui::WindowPlacement placement;  // as the program's services install it
  sundrell::CSundrellDlg model(env);
  sundrell::qt::MainDialogWindow window(model);
  sundrell::qt::WizardSheetWindow& sheetWindow = window.sheetWindow();
  sundrell::CWizSheet& sheet = model.sheet();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  bool ran = false;
  sheet.SetModalLoop([&](sundrell::WizardFrame&) {
    ran = true;
    sheetWindow.show();
    qzui::testing::ProcessEvents();
    sheet.SetSheetRect({screen.right() - 520, 80, 520, 380});
    sheet.ShowZDriveWindow();
    sheet.ShowTransLightWindow();
    qzui::testing::ProcessEvents();
    for (QWidget* w : {static_cast<QWidget*>(sheetWindow.zDriveWindow()),
                       static_cast<QWidget*>(sheetWindow.transLightWindow())}) {
      ASSERT_TRUE(w->isVisible());
      const QRect frame(w->pos(), w->size().grownBy(qzui::FrameMargins(w)));
      EXPECT_TRUE(screen.contains(frame)) << w->windowTitle().toStdString() << " at " << frame.x() << "," << frame.y();
      EXPECT_EQ(w->pos().y(), 80);
      const Qt::WindowFlags flags = w->windowFlags();
      EXPECT_EQ(w->windowType(), Qt::Tool);
      EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
      EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
      EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
      EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    }
    // The sheet moves them again on a later step: still inside.
    sheet.ShowTransLightWindow();
    qzui::testing::ProcessEvents();
    EXPECT_LE(sheetWindow.transLightWindow()->pos().x() + sheetWindow.transLightWindow()->width(), screen.right() + 1);
    ExpectSaved(sheetWindow.transLightWindow(), "Sundrell.TransLightWindowAtTheScreenEdge");
    sheet.PressCancel();
  });
  model.OnShowWindow(true);
  model.OnStart();
  EXPECT_TRUE(ran);
}

// The sheet with the lamp window left of it and the Z-drive and
// transmitted-light windows right of it fits side by side on a screen 1024
// pixels wide, on every page of the demo stand's run: the sheet grows to
// what its pages and their titles need, not to the size its stack had, and
// long captions wrap.
TEST_F(SundrellWindows, TheSheetAndItsComponentWindowsFitSideBySideOnAScreen1024Wide) {
  sundrell::CSundrellDlg model(env);
  sundrell::qt::MainDialogWindow window(model);
  sundrell::qt::WizardSheetWindow& sheetWindow = window.sheetWindow();
  sundrell::CWizSheet& sheet = model.sheet();
  int widest = 0;
  std::string widestPage;
  int pages = 0;
  // Every page's caption whole in the sheet's title bar, and the component
  // windows shown beside the sheet, not over it.
  std::vector<std::string> faults;
  const auto overlap = [](const sundrell::WindowRect& a, const sundrell::WindowRect& b) {
    return a.left < b.right() && b.left < a.right() && a.top < b.top + b.height && b.top < a.top + a.height;
  };
  sheet.SetModalLoop([&](sundrell::WizardFrame&) {
    sheetWindow.show();
    for (int i = 0; i < 60 && !sheetWindow.finishButton()->isVisible(); ++i) {
      qzui::testing::ProcessEvents();
      ++pages;
      const std::string title = sheetWindow.windowTitle().toStdString();
      if (sheetWindow.width() > widest) {
        widest = sheetWindow.width();
        widestPage = title;
      }
      if (const std::string cut = qzui::testing::CutTitle(&sheetWindow); !cut.empty()) faults.push_back(cut);
      for (const sundrell::ComponentWindow* w : {static_cast<const sundrell::ComponentWindow*>(&sheet.zDriveWindow()),
                                                 static_cast<const sundrell::ComponentWindow*>(&sheet.transLightWindow()),
                                                 static_cast<const sundrell::ComponentWindow*>(&sheet.lampWindow())})
        if (w->IsVisible() && overlap(w->rect(), sheet.sheetRect()))
          faults.push_back(w->title() + " over the sheet on \"" + title + "\"");
      sheetWindow.nextButton()->click();
    }
    sheet.PressCancel();
  });
  model.OnShowWindow(true);
  model.OnStart();
  ASSERT_GT(pages, 20);
  EXPECT_THAT(faults, ::testing::IsEmpty());
  // Each window with a frame of a few pixels, one pixel between them. The
  // windows are as wide as their titles: where the row is wider than the
  // screen, the transmitted-light window goes below the Z-drive window.
  const int frame = 8;
  const int zDrive = sheet.zDriveWindow().rect().width;
  const int transLight = sheet.transLightWindow().rect().width;
  const int lamp = sheet.lampWindow().rect().width;
  const int row = widest + frame + lamp + frame + zDrive + frame + transLight + frame + 3;
  const int stackedRow = widest + frame + lamp + frame + std::max(zDrive, transLight) + frame + 2;
  EXPECT_LE(std::min(row, stackedRow), 1024) << "the sheet is " << widest << " wide on \"" << widestPage << "\"";
  const int column = sheet.zDriveWindow().rect().height + sheet.transLightWindow().rect().height + 2 * (frame + 24) + 1;
  EXPECT_LE(column, 768);
}

// The component windows are as wide as the window manager needs for their
// whole titles ("Z-Drive Control", "Transm. Light Control", "Lamp"), and
// the sheet places them by those widths.
TEST_F(SundrellWindows, ComponentWindowsAreAsWideAsTheirTitles) {
  sundrell::CSundrellDlg model(env);
  sundrell::qt::MainDialogWindow window(model);
  sundrell::qt::WizardSheetWindow& sheetWindow = window.sheetWindow();
  sundrell::CWizSheet& sheet = model.sheet();
  const std::pair<QWidget*, const sundrell::ComponentWindow*> windows[] = {
      {sheetWindow.zDriveWindow(), &sheet.zDriveWindow()},
      {sheetWindow.transLightWindow(), &sheet.transLightWindow()},
      {sheetWindow.lampWindow(), &sheet.lampWindow()}};
  for (const auto& [widget, component] : windows) {
    SCOPED_TRACE(widget->windowTitle().toStdString());
    EXPECT_EQ(qzui::testing::CutTitle(widget), "");
    EXPECT_EQ(component->rect().width, widget->width());
  }
}

// Where the sheet goes so that the windows beside it stay on the screen.
TEST(SheetPlacement, TheRowAroundTheSheetIsKeptInsideTheScreen) {
  struct Case {
    int sheetLeft, sheetWidth, before, after, availLeft, availWidth, left;
  } cases[] = {
      {150, 500, 100, 300, 0, 1024, 150},    // fits where it is: stays
      {400, 500, 100, 300, 0, 1024, 224},    // right side beyond the screen: moves left just enough
      {50, 500, 100, 300, 0, 1024, 100},     // left window beyond the screen: moves right
      {400, 500, 0, 300, 0, 1024, 224},      // nothing left of it
      {400, 600, 100, 380, 0, 1024, 100},    // wider than the screen: the row starts at its left edge
      {400, 500, 100, 300, 200, 1024, 400},  // a screen further right: fits there
      {100, 500, 100, 300, 200, 1024, 300},
      {300, 500, 100, 424, 0, 1024, 100},    // exactly as wide as the screen
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sundrell::qt::SheetLeftForRow(c.sheetLeft, c.sheetWidth, c.before, c.after, c.availLeft, c.availWidth),
              c.left)
        << c.sheetLeft << " " << c.sheetWidth << " " << c.before << " " << c.after << " " << c.availLeft;
  }
}

TEST_F(SundrellWindows, RestoreDialog) {
  sundrell::CRestoreSettingsDlg model(ui);
  model.OnInitDialog();
  sundrell::qt::RestoreWindow window(model, nullptr);
  EXPECT_EQ(window.windowTitle(), "Restore Original Settings");
  EXPECT_THAT(qzui::testing::ClippedTexts(&window), ::testing::IsEmpty());
  EXPECT_THAT(qzui::testing::AccessibilityFaults(&window), ::testing::IsEmpty());
  ExpectSaved(&window, "Sundrell.RestoreDialog");
}

// Only Continue ends the restore's dialog: Escape and the close box leave
// it up (the user answered Yes; the restore is not dropped on the way).
TEST_F(SundrellWindows, TheRestoreDialogEndsOnlyByContinue) {
  sundrell::CRestoreSettingsDlg model(ui);
  model.OnInitDialog();
  sundrell::qt::RestoreWindow window(model, nullptr);
  window.show();
  qzui::testing::ProcessEvents();
  QTest::keyClick(&window, Qt::Key_Escape);
  qzui::testing::ProcessEvents();
  EXPECT_TRUE(window.isVisible()) << "Escape ended it";
  window.close();
  qzui::testing::ProcessEvents();
  EXPECT_TRUE(window.isVisible()) << "the close box ended it";
  EXPECT_FALSE(model.ended());
}

}  // namespace

namespace {

using qztest::ReadFile;

// The demo kit's stand renamed UJO2 with its transmitted light served by
// "Trdia8".
void MakeInvertedStand(const std::string& root) {
  std::string logical = std::regex_replace(ReadFile(fs::path(root) / "kyr.ini"), std::regex("KEV2"), "UJO2");
  logical = std::regex_replace(logical, std::regex("Trdiamod=CONDENSER"), "Trdiamod=Trdia8");
  std::ofstream(fs::path(root) / "kyr.ini") << logical;
  std::string physical = std::regex_replace(ReadFile(fs::path(root) / "phys.ini"), std::regex("KEV2"), "UJO2");
  physical = std::regex_replace(physical, std::regex("CONDENSER=UJO2"), "Trdia8=UJO2");
  std::ofstream(fs::path(root) / "phys.ini") << physical;
}

TEST_F(SundrellWindows, InvertedStandPagesInTheSheet) {
  MakeInvertedStand(root);
  sundrell::CSundrellDlg model(env);
  model.engine().DirectRemote().SetTraceFilePath(testEnv.dir().Path("UJO2LogFile.txt"));
  sundrell::qt::MainDialogWindow window(model);
  sundrell::qt::WizardSheetWindow& sheetWindow = window.sheetWindow();
  sundrell::CWizSheet& sheet = model.sheet();
  sundrell::InvertedStandPages& pages = model.invertedStandPages();
  std::vector<std::string> shots;
  sheet.SetModalLoop([&](sundrell::WizardFrame&) {
    sheetWindow.show();
    auto goTo = [&](sundrell::WizardPage* page, const char* name) {
      for (int i = 0; i < 20 && sheet.GetActivePage() != page; ++i) {
        qzui::testing::ProcessEvents();
        sheetWindow.nextButton()->click();
      }
      qzui::testing::ProcessEvents();
      ASSERT_EQ(sheet.GetActivePage(), page) << name;
      ExpectSaved(&sheetWindow, name);
      EXPECT_THAT(qzui::testing::ClippedTexts(&sheetWindow), ::testing::IsEmpty()) << name;
      EXPECT_THAT(qzui::testing::AccessibilityFaults(&sheetWindow), ::testing::IsEmpty()) << name;
      EXPECT_THAT(qzui::testing::TabWalkFaults(&sheetWindow), ::testing::IsEmpty()) << name;
      // Sized to its pages and not by hand: no resize handle along its edge.
      EXPECT_EQ(sheetWindow.minimumSize(), sheetWindow.maximumSize()) << name;
      EXPECT_EQ(sheetWindow.size(), sheetWindow.maximumSize()) << name;
      for (QPushButton* button : sheetWindow.findChildren<QPushButton*>())
        if (button->text() == "Help" && button->isVisible()) button->click();
      shots.push_back(name);
    };
    goTo(&pages.reset, "Sundrell.ResetPage");
    goTo(&pages.head, "Sundrell.CondenserHeadPage");
    {
      // The head page shows the wizard's own picture of the heads.
      const QImage heads = qzui::LoadBitmapImage(sundrell::kWizardCondenserHeadsBitmap);
      ASSERT_FALSE(heads.isNull());
      bool shown = false;
      for (auto* picture : sheetWindow.findChildren<qzui::CTransparentBitmap*>())
        shown = shown || (picture->isVisible() && picture->Bitmap() == qzui::WithMagentaTransparent(heads));
      EXPECT_TRUE(shown);
    }
    goTo(&pages.turret, "Sundrell.CondenserTurretPage");
    goTo(&pages.procedure, "Sundrell.ProcedurePage");
    sheet.PressCancel();
  });
  model.OnShowWindow(true);
  model.OnStart();
  EXPECT_EQ(shots.size(), 4u);
  EXPECT_EQ(recorded.help.requests.size(), 4u) << "Help on each page";
  EXPECT_THAT(qzui::testing::MissingHelpTopics(recorded.help.requests), ::testing::IsEmpty());
  EXPECT_EQ(model.stand().standType, 302);
  // Only the procedure page's note was shown.
  ASSERT_EQ(recorded.messages.shown.size(), 1u) << Boxes();
  EXPECT_EQ(recorded.messages.shown[0].icon, qzui::MessageIcon::Information);
}

}  // namespace
