// The component pages on Qt (offscreen): a wizard run on the demo kit
// through the sheet window, every page it shows saved as a screenshot, and
// the pages the demo stand does not show rendered on scripted stands.
// Before Qt, whose "slots" would clash with the rig.
#include "wizard/shell/tests/demo_kit_rig.h"
#include "wizard/shell/tests/shell_test_support.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "wizard/qt/component_page_widget.h"
#include "wizard/qt/sundrell_windows.h"

namespace {

// Every radio group shown with a choice and another to go to: Down (and
// Right) goes to the next button of the group whichever way the buttons
// stand, Up (and Left) back to the choice as it was.
void ExpectArrowKeysStepThroughEachRadioGroup(QWidget* widget, const std::string& name) {
  // Every button of a group names the same group, so the set makes sure each group is tried once.
  // Groups with no button showing in this widget are left out.
  std::set<QButtonGroup*> groups;
  for (QRadioButton* r : widget->findChildren<QRadioButton*>())
    if (r->group() != nullptr && r->isVisibleTo(widget)) groups.insert(r->group());
  for (QButtonGroup* group : groups) {
    std::vector<QAbstractButton*> choosable;
    QAbstractButton* chosen = nullptr;
    for (QAbstractButton* b : group->buttons()) {
      // Disabled and hidden buttons do not count as places to go to. A group with a single
      // choosable button is then skipped below instead of being expected to move.
      if (!b->isEnabled() || !b->isVisibleTo(widget)) continue;
      choosable.push_back(b);
      if (b->isChecked()) chosen = b;
    }
    if (chosen == nullptr || choosable.size() < 2) continue;
    // Both pairs start from the same chosen button: the second relies on the first having come
    // back. With the last button of a group chosen, Down still has to find another one, so the
    // step must wrap round.
    for (auto [forth, back] : {std::pair{Qt::Key_Down, Qt::Key_Up}, std::pair{Qt::Key_Right, Qt::Key_Left}}) {
      const std::string what =
          name + ": \"" + chosen->text().toStdString() + "\" and " + QKeySequence(forth).toString().toStdString();
      QTest::keyClick(chosen, forth);
      qzui::testing::ProcessEvents();
      QAbstractButton* now = group->checkedButton();
      EXPECT_NE(now, chosen) << what;
      // Without a step forth there is nothing to undo. The expectation above has already recorded
      // the failure, so the next pair of keys is tried.
      if (now == nullptr || now == chosen) continue;
      QTest::keyClick(now, back);
      qzui::testing::ProcessEvents();
      EXPECT_EQ(group->checkedButton(), chosen) << what;
    }
  }
}

// The checks each rendered window goes through. The screenshot comes first and the arrow keys
// last, since the keys move the choices and the picture should show the page as it opened. All are
// expectations, so one failure does not hide the others.
void ExpectSaved(QWidget* widget, const std::string& name) {
  EXPECT_FALSE(qzui::testing::SaveScreenshot(widget, name.c_str()).isEmpty()) << name;
  EXPECT_THAT(qzui::testing::ClippedTexts(widget), ::testing::IsEmpty()) << name;
  EXPECT_THAT(qzui::testing::AccessibilityFaults(widget), ::testing::IsEmpty()) << name;
  ExpectArrowKeysStepThroughEachRadioGroup(widget, name);
}

// The sheet's Help button, clicked.
void PressHelp(QWidget* sheetWindow) {
  // The button is found by its text, as the window offers no accessor for it. When it is hidden or
  // disabled nothing is clicked, and the caller notices that from the unchanged number of help
  // requests.
  for (QPushButton* button : sheetWindow->findChildren<QPushButton*>())
    if (button->text() == "Help" && button->isVisible() && button->isEnabled()) button->click();
}

class DemoKitPages : public wiztest::DemoKitRig {
 protected:
  DemoKitPages() : DemoKitRig(sundrell::qt::DiscardQueuedInput) {}
  void SetUp() override {
    // Qt widgets need an application object, so it is made before the rig and before the windows
    // of a test.
    qzui::testing::EnsureApplication();
    DemoKitRig::SetUp();
  }
};

// Walks the wizard from its first page to Finish. The lambda given to SetModalLoop plays the user:
// it looks at the active page, tries its help and clicks on, filling the lists that are checked
// once OnStart has returned.
TEST_F(DemoKitPages, EveryPageOfTheRunIsShownWithItsControls) {
  sundrell::CSundrellDlg model(env);
  // The window keeps a reference to the model, so it is declared after it and destroyed before it.
  sundrell::qt::MainDialogWindow window(model);
  sundrell::qt::WizardSheetWindow& sheetWindow = window.sheetWindow();
  sundrell::CWizSheet& sheet = model.sheet();
  std::vector<std::string> visited;
  std::vector<std::string> withoutHelp;
  std::vector<std::string> helpKeyFaults;
  std::set<std::int32_t> componentHelp;
  sheet.SetModalLoop([&](sundrell::WizardFrame&) {
    sheetWindow.show();
    // The limit keeps a page that will not let go from hanging the test. The run expected below
    // has 12 pages, so 60 rounds leave room for clicks that do not change the page.
    for (int i = 0; i < 60 && !sheet.HasEnded(); ++i) {
      qzui::testing::ProcessEvents();
      auto* page = dynamic_cast<sundrell::SundrellPage*>(sheet.GetActivePage());
      // A failed assertion leaves only the lambda; the test itself goes on to the expectations
      // after OnStart.
      ASSERT_NE(page, nullptr);
      // Compared with the last name only: a page that stays through several clicks is checked
      // once, while one returned to later is listed again and breaks the expected order.
      if (visited.empty() || visited.back() != page->className()) {
        visited.push_back(page->className());
        QWidget* widget = sheetWindow.PageWidget(page);
        ASSERT_NE(widget, nullptr);
        // Pages that are not component pages may have a widget of another kind, as the last page
        // has, so the kind is checked for component pages only.
        if (dynamic_cast<sundrell::ComponentPage*>(page) != nullptr) {
          EXPECT_NE(dynamic_cast<sundrell::qt::ComponentPageWidget*>(widget), nullptr) << page->className();
        }
        ExpectSaved(&sheetWindow, std::string("Sundrell.Page.") + page->className());
        // The mark for the two requests to come. With 4 recorded so far, Help must add number 4
        // and F1 number 5, and the two must be equal.
        const std::size_t before = recorded.help.requests.size();
        PressHelp(&sheetWindow);
        if (recorded.help.requests.size() == before) withoutHelp.push_back(page->className());
        // F1 on the page asks for what its Help does; in a component window
        // beside it, for that window's help.
        QWidget* focus = sheetWindow.focusWidget();
        // The key goes where the user's would, to the widget with the focus. The sheet may have
        // none, or remember one that is hidden by now; the page then gets the key.
        QTest::keyClick(focus != nullptr && focus->isVisible() ? focus : widget, Qt::Key_F1);
        // The count is tested first, which also makes the index valid: with exactly two more
        // requests, the one at `before` exists.
        if (recorded.help.requests.size() != before + 2 || recorded.help.requests[before] != recorded.help.requests.back())
          helpKeyFaults.push_back(page->className());
        for (auto* component : sheetWindow.findChildren<sundrell::qt::ComponentWindowWidget*>()) {
          if (!component->isVisible()) continue;
          QTest::keyClick(component, Qt::Key_F1);
          if (recorded.help.requests.back().second != component->model().templateId())
            helpKeyFaults.push_back(page->className() + std::string(" beside ") + component->windowTitle().toStdString());
          else
            componentHelp.insert(component->model().templateId());
        }
      }
      // Finish, once visible, takes precedence over Next. Its click ends the sheet, and HasEnded
      // then stops the loop.
      if (sheetWindow.finishButton()->isVisible())
        sheetWindow.finishButton()->click();
      else
        sheetWindow.nextButton()->click();
    }
  });
  model.OnShowWindow(true);
  model.OnStart();
  EXPECT_EQ(model.sheetResult(), sundrell::kIdWizFinish);
  EXPECT_EQ(Boxes(), "");
  // Help and F1 on every page find its topic in the help the kit ships,
  // F1 in the component windows theirs.
  EXPECT_THAT(withoutHelp, ::testing::IsEmpty());
  EXPECT_THAT(helpKeyFaults, ::testing::IsEmpty());
  // Equality also proves that each of the three component windows was visible beside at least one
  // page of the run.
  EXPECT_EQ(componentHelp, (std::set<std::int32_t>{131, 132, 168}));
  EXPECT_THAT(qzui::testing::MissingHelpTopics(recorded.help.requests), ::testing::IsEmpty());
  // The demo stand (KEV2) with its nosepiece in order: no sequence page.
  EXPECT_EQ(visited, (std::vector<std::string>{"CWizPageFactorySettings", "CWizPage2", "CWizPage3", "CWizPage4",
                                               "CWizPage51", "CWizQZPEparf", "CWizPage13", "CWizPage7", "CWizPage8",
                                               "CWizPage9", "CWizPage10", "CWizPageInfo2"}));
}

// Every page the wizard may show, on any stand, and every component window
// beside them has its section in the help the kit ships.
TEST_F(DemoKitPages, EveryPageHasItsSectionInTheShippedHelp) {
  // The model alone is enough here: help is asked for directly, with no window made and no page
  // visited.
  sundrell::CSundrellDlg model(env);
  sundrell::CWizSheet& s = model.sheet();
  const std::vector<sundrell::SundrellPage*> pages = s.AllPages();
  EXPECT_GE(pages.size(), 26u) << "the inverted stand's pages too";
  for (sundrell::SundrellPage* page : pages) s.ShowHelp(page->HelpContext());
  for (const auto* window : std::initializer_list<const sundrell::ComponentWindow*>{
           &s.zDriveWindow(), &s.transLightWindow(), &s.lampWindow()})
    s.ShowHelp(window->templateId());
  // One request for each page and one for each of the three component windows; with 26 pages that
  // makes 29. A ShowHelp call that recorded nothing would show up here.
  EXPECT_EQ(recorded.help.requests.size(), pages.size() + 3);
  EXPECT_THAT(qzui::testing::MissingHelpTopics(recorded.help.requests), ::testing::IsEmpty());
}

TEST_F(DemoKitPages, StartStateOfThePagesOnTheDemoStand) {
  sundrell::CSundrellDlg model(env);
  sundrell::qt::MainDialogWindow window(model);
  sundrell::qt::WizardSheetWindow& sheetWindow = window.sheetWindow();
  sundrell::CWizSheet& sheet = model.sheet();
  sheet.SetModalLoop([&](sundrell::WizardFrame&) {
    sheetWindow.show();
    auto goTo = [&](sundrell::WizardPage* target) {
      // It only ever goes forward, so the targets must be asked for in the order of the run:
      // page2, page3, then page10.
      for (int i = 0; i < 40 && sheet.GetActivePage() != target; ++i) {
        qzui::testing::ProcessEvents();
        sheetWindow.nextButton()->click();
      }
      qzui::testing::ProcessEvents();
      ASSERT_EQ(sheet.GetActivePage(), target);
    };
    goTo(&sheet.page2);
    QWidget* page2 = sheetWindow.PageWidget(&sheet.page2);
    auto* zSide = qobject_cast<QComboBox*>(qzui::FindControl(page2, sundrell::manualctl::kZSide));
    ASSERT_NE(zSide, nullptr);
    EXPECT_EQ(zSide->count(), 2);
    // The list's index is the stored user setting itself, with no offset between them.
    EXPECT_EQ(zSide->currentIndex(), sheet.stand()->userSettings[0]);
    goTo(&sheet.page3);
    auto* mag = qobject_cast<QComboBox*>(qzui::FindControl(sheetWindow.PageWidget(&sheet.page3),
                                                           sundrell::objctl::kMagnification));
    ASSERT_NE(mag, nullptr);
    EXPECT_GT(mag->count(), 5);
    EXPECT_EQ(sheetWindow.windowTitle(), "Setup  -  Properties for Objective No. 1");
    goTo(&sheet.page10);
    int checked = 0;
    // Five consecutive control ids are tried, and those that are not radio buttons are passed
    // over. No choice at all is accepted, two at once are not.
    for (int i = 0; i < 5; ++i)
      if (auto* radio = qobject_cast<QRadioButton*>(
              qzui::FindControl(sheetWindow.PageWidget(&sheet.page10), sundrell::topctl::kFirst + i)))
        checked += radio->isChecked() ? 1 : 0;
    EXPECT_LE(checked, 1);
    sheet.PressCancel();
  });
  // The answer has to be in place before OnStart, because the lambda with its PressCancel runs
  // inside that call.
  recorded.messages.answers = {qzui::MessageResult::No};
  model.OnShowWindow(true);
  model.OnStart();
}

// ---- the pages the demo stand does not show, on scripted stands ----

struct ScriptedPages : ::testing::Test {
  void SetUp() override { qzui::testing::EnsureApplication(); }
  // Renders one page without the sheet around it. The page is initialised, activated and shown
  // first, so the widget is built from a finished state, and clipped texts are judged at this
  // fixed size. The widget goes away on return.
  void Render(sundrell::ComponentPage& page, const std::string& name) {
    page.OnInitDialog();
    page.OnSetActive();
    page.OnShowWindow(true);
    sundrell::qt::ComponentPageWidget widget(page);
    widget.resize(560, 380);
    widget.show();
    qzui::testing::ProcessEvents();
    ExpectSaved(&widget, "Sundrell.Page." + name);
  }
  wiztest::ShellRig rig;
};

TEST_F(ScriptedPages, ObjectiveLearningAndIcPages) {
  rig.SetStand(6, {"Turret", "Focus", "ICTurret", "Trdiamod"});
  rig.stand.magnifications.clear();
  for (double m : {0.0, 4.0, 10.0, 20.0, 40.0, 63.0, 100.0}) rig.stand.magnifications.emplace_back(m, 1, "Empty");
  auto& t = rig.stand.turret;
  t.positionCount = 6;
  t.currentList.clear();
  // Indexes into the magnifications above: 4, 1, 2, 6, 3, 0 give 40, 4, 10, 100, 20 and 0 for the
  // six positions, deliberately out of order so that the sorting below has work to do.
  const int mags[] = {4, 1, 2, 6, 3, 0};
  const int dims[] = {1, 1, 2, 0, 1, 1};
  for (int i = 0; i < 6; ++i) {
    auto& o = t.objectives[static_cast<std::size_t>(i)];
    o.stand = &rig.stand;
    o.magIndex = mags[i];
    o.immersion = dims[i];
    // The list points into the turret's own objectives, which must stay where they are while it is
    // in use.
    t.currentList.push_back(&o);
  }
  // Both orders are built only after all six objectives have their magnification and are in the
  // list.
  t.BuildObjectiveOrderAscending();
  t.BuildObjectiveOrderDescending();
  rig.stand.icTurret.codes = {1, 2, 3, 0};
  rig.kyr.On("IctGetPos").Returns(2);
  Render(rig.sheet.pageInfo3, "CWizPageInfo3");
  Render(rig.sheet.page5, "CWizPage5");
  Render(rig.sheet.page6, "CWizPage6");
  Render(rig.sheet.page21, "CWizPage21");
  // Changed only now, so that the four pages before were rendered for stand type 6.
  rig.stand.standType = 91;
  Render(rig.sheet.pageGyvParf, "CWizQZPGYVparf");
}

TEST_F(ScriptedPages, TubeExitAndAutofocusPages) {
  rig.SetStand(91, {"Tube"});
  rig.SetTube(sundrell::kTubeY3kj, {{"VIS_EXIT", "VisualExit"}, {"GYV_TOP_EXIT", "StandardTvExit"}}, {0, 1, 4});
  for (auto& r : rig.stand.tube.exitRecords) r.stand = &rig.stand;
  // The same exit record is used twice: with a constant adapter for the first page, then as a
  // vario adapter at 0.8 for page 11.
  rig.stand.tube.exitRecords[1].adapterType = "ConstAdapter";
  rig.stand.tube.cameraChips = {"Undefined", "1/2\""};
  rig.stand.tube.constAdapters = {"Undefined", "C 0.63x"};
  rig.stand.tube.tubeName = "Y3KJ";
  // The exit indexes are set before Render, since Render initialises the page straight away.
  rig.sheet.pageY3kjExit.SetExitIndexes(1, -1);
  Render(rig.sheet.pageY3kjExit, "CWizPageY3KJGYexit");
  rig.sheet.page11.SetExitIndexes(1, -1);
  rig.stand.tube.exitRecords[1].adapterType = "VarioAdapter";
  rig.stand.tube.exitRecords[1].magnification = 0.8;
  Render(rig.sheet.page11, "CWizPage11");
  rig.sheet.page12.SetExitIndexes(1, -1);
  Render(rig.sheet.page12, "CWizPage12");
  // The tube type and the exit's name change after the earlier pages are rendered, so those do not
  // see them.
  rig.stand.tube.tubeType = sundrell::kTubeGyvMot;
  rig.stand.tube.exitRecords[1].name = "PORT1";
  rig.sheet.pageGyvPort.SetExitIndexes(1, -1);
  Render(rig.sheet.pageGyvPort, "CWizPageGYVport");
  rig.stand.afVideoFormat = "M_PAL";
  Render(rig.sheet.pageAfMatrox, "CWizAFMatrox");
}

// Two widgets share one page and the older is destroyed last in line, after the newer exists. Its
// going must not cut the newer one off from the page's changes.
TEST_F(ScriptedPages, AWindowMadeAgainKeepsFollowingWhenTheOldOneGoesLater) {
  rig.SetStand(102, {});
  sundrell::CWizPageFactorySettings& page = rig.sheet.pageFactory;
  auto old = std::make_unique<sundrell::qt::ComponentPageWidget>(page);
  sundrell::qt::ComponentPageWidget current(page);
  old.reset();
  page.OnInitDialog();  // colours the success text
  auto* done = qobject_cast<QLabel*>(qzui::FindControl(&current, sundrell::factoryctl::kDone));
  ASSERT_NE(done, nullptr);
  // The colour is set by OnInitDialog after the old widget has gone, so finding it here proves
  // that the current widget still follows the page.
  EXPECT_EQ(done->palette().color(QPalette::WindowText), QColor(0, 127, 0));
  EXPECT_FALSE(done->font().bold());
  auto* attention = qobject_cast<QLabel*>(qzui::FindControl(&current, sundrell::factoryctl::kAttention));
  ASSERT_NE(attention, nullptr);
  EXPECT_TRUE(attention->font().bold());
}

TEST(PagePictures, EveryPictureThePagesNameIsDrawn) {
  qzui::testing::EnsureApplication();
  for (int id : {sundrell::kCheckMarkBitmap, sundrell::kTubeBitmapQzho, sundrell::kTubeBitmapPeTrinocular,
                 sundrell::kTubeBitmapTrinocular, sundrell::kTubeBitmapMotorised, sundrell::kSymbolImmersion,
                 sundrell::kSymbolDry, sundrell::kSymbolCombi, sundrell::kNumberIconFirst + 1,
                 sundrell::kNumberIconFirst + 8})
    EXPECT_FALSE(sundrell::qt::DrawPagePicture(id).isNull()) << id;
  // An id with no picture gives a null one, which shows that the check in the loop can tell the
  // difference.
  EXPECT_TRUE(sundrell::qt::DrawPagePicture(0).isNull());
}

}  // namespace
