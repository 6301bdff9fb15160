// The property sheet window: made hidden without a parent, page widgets
// built when the model makes the page's window, tab clicks and the page
// keys go through the model (which may refuse), the close box and Escape
// only hide.
#include <gmock/gmock.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QTabBar>
#include <QTest>

#include <map>
#include <string>
#include <vector>

#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/qt/ui_qt.h"

using namespace qzui;
using ::testing::ElementsAre;

namespace {

class Page : public PropertyPage {
 public:
  Page(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  void OnInitDialog() override { log_.push_back(name_ + ".init"); }
  void OnSetActive() override { log_.push_back(name_ + ".set"); }
  bool OnKillActive() override {
    log_.push_back(name_ + ".kill");
    return mayLeave;
  }
  bool mayLeave = true;
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

class PropertySheetWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qzui::testing::EnsureApplication();
    window = std::make_unique<PropertySheetWindow>(model);
    for (Page* p : {&control, &setup, &expert}) {
      window->AddPage(p, p->Name(), [this](PropertyPage& page) {
        ++built;
        auto* w = new QLabel(QString::fromStdString(static_cast<Page&>(page).Name() + " page"));
        w->setMinimumSize(240, 120);
        return w;
      });
    }
  }
  void ClickTab(int index) {
    QTabBar* tabs = window->Tabs();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
  }

  std::vector<std::string> log;
  Page control{"Control", log}, setup{"Setup", log}, expert{"Expert", log};
  PropertySheetModel model{"Focus Drive"};
  std::unique_ptr<PropertySheetWindow> window;
  int built = 0;
};

TEST_F(PropertySheetWindowTest, CreatedHiddenWithoutParentAndOnlyTheFirstPageBuilt) {
  model.Create();
  EXPECT_EQ(window->parentWidget(), nullptr);
  EXPECT_TRUE(window->isWindow());
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(built, 1);
  EXPECT_NE(window->PageWidget(&control), nullptr);
  EXPECT_EQ(window->PageWidget(&setup), nullptr);
  EXPECT_EQ(window->windowTitle(), "Focus Drive");
  EXPECT_EQ(window->Tabs()->count(), 3);
}

TEST_F(PropertySheetWindowTest, ADialogFrameWithCaptionAndCloseBoxOnly) {
  model.Create();
  const Qt::WindowFlags flags = window->windowFlags();
  EXPECT_EQ(window->windowType(), Qt::Dialog);
  EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint)) << "only the hints asked for";
  EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(window->parentWidget(), nullptr);
  // Not resizable: the frame has no size grip and no maximise function.
  model.Show();
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
}

TEST_F(PropertySheetWindowTest, ATabClickSwitchesPagesThroughTheModel) {
  model.Create();
  model.Show();
  log.clear();
  ClickTab(1);
  EXPECT_THAT(log, ElementsAre("Control.kill", "Setup.init", "Setup.set"));
  EXPECT_EQ(window->Tabs()->currentIndex(), 1);
  EXPECT_TRUE(window->PageWidget(&setup)->isVisible());
  model.SetTitle("Focus Drive - Demo Mode");
  EXPECT_EQ(window->windowTitle(), "Focus Drive - Demo Mode");
  qzui::testing::SaveScreenshot(window.get());
}

TEST_F(PropertySheetWindowTest, APageThatRefusesKeepsItsTab) {
  model.Create();
  model.Show();
  control.mayLeave = false;
  ClickTab(2);
  EXPECT_EQ(window->Tabs()->currentIndex(), 0);
  EXPECT_TRUE(model.IsActivePage(&control));
  EXPECT_EQ(window->PageWidget(&expert), nullptr);
}

TEST_F(PropertySheetWindowTest, CloseBoxOnlyHides) {
  int closed = 0;
  model.SetOnClose([&] { ++closed; });
  model.Create();
  model.Show();
  EXPECT_TRUE(window->isVisible());
  log.clear();
  window->close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(model.IsVisible());
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(log.empty()) << "no kill-active on hiding";
  model.Show();
  EXPECT_TRUE(window->isVisible());
}

// Escape on the sheet or a control of its page closes it as the close box
// does; with a modifier it is the page's.
TEST_F(PropertySheetWindowTest, EscapeClosesTheSheetAsItsCloseBoxDoes) {
  int closed = 0;
  model.SetOnClose([&] { ++closed; });
  model.Create();
  model.Show();
  QWidget* page = window->PageWidget(&control);
  ASSERT_NE(page, nullptr);
  QTest::keyClick(page, Qt::Key_Escape, Qt::ShiftModifier);
  EXPECT_TRUE(window->isVisible());
  QTest::keyClick(page, Qt::Key_Escape);
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(model.IsVisible());
  EXPECT_EQ(closed, 1);
  model.Show();
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(closed, 2);
}

TEST_F(PropertySheetWindowTest, RemovedPageLosesItsWidgetAndIsRebuiltWhenAddedAgain) {
  model.Create();
  model.SetActivePage(2);
  model.RemovePage(&expert);
  EXPECT_EQ(window->PageWidget(&expert), nullptr);
  EXPECT_EQ(window->Tabs()->count(), 2);
  EXPECT_EQ(window->Tabs()->currentIndex(), 1) << "its neighbour is active";
  window->AddPage(&expert, "Expert", [](PropertyPage&) { return new QLabel("again"); });
  model.SetActivePage(&expert);
  EXPECT_EQ(static_cast<QLabel*>(window->PageWidget(&expert))->text(), "again");
}

// The page keys wherever the focus is on a page (an edit, a slider, which
// takes Page Down itself, a row of tabs, a radio button) or on the tabs:
// Ctrl+Tab and Ctrl+Page Down the next page, Ctrl+Shift+Tab and Ctrl+Page
// Up the one before, round at the ends, through the model as a click on
// its tab; the focus goes to the new page's first control.
TEST(PropertySheetPageKeys, SwitchPagesWhereverTheFocusIs) {
  qzui::testing::EnsureApplication();
  std::vector<std::string> log;
  Page first{"Control", log}, second{"Setup", log}, third{"Expert", log};
  PropertySheetModel model{"Stage"};
  PropertySheetWindow window(model);
  std::map<const PropertyPage*, std::vector<QWidget*>> controls;
  for (Page* p : {&first, &second, &third}) {
    window.AddPage(p, p->Name(), [&](PropertyPage& page) {
      auto* w = new QWidget;
      w->setMinimumSize(320, 160);
      auto* radio = new QRadioButton("Fine", w);
      radio->setGeometry(8, 8, 100, 24);
      auto* coarse = new QRadioButton("Coarse", w);
      coarse->setGeometry(8, 36, 100, 24);
      coarse->setChecked(true);
      auto* edit = new QLineEdit(w);
      edit->setGeometry(120, 8, 80, 24);
      auto* slider = new Trackbar(Qt::Horizontal, w);
      slider->setGeometry(120, 40, 120, 24);
      auto* row = new TabRow(w);
      row->setGeometry(8, 80, 300, 30);
      ItemList items;
      items.Add("10 x", false);
      items.Add("20 x", false);
      row->SetItems(items);
      row->SetSelection(0);
      controls[&page] = {coarse, edit, slider, static_cast<QWidget*>(row->Button(0))};
      return w;
    });
  }
  model.Create();
  model.Show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  struct Keys {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int page;  // after it, from the first page
  } keys[] = {{Qt::Key_Tab, Qt::ControlModifier, 1},
              {Qt::Key_PageDown, Qt::ControlModifier, 1},
              {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2},
              {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, 2},
              {Qt::Key_PageUp, Qt::ControlModifier, 2}};
  for (const Keys& k : keys) {
    for (std::size_t at = 0; at <= controls[&first].size(); ++at) {
      SCOPED_TRACE(std::to_string(k.key) + " from control " + std::to_string(at));
      ASSERT_TRUE(model.SetActivePage(0));
      QWidget* focus = at < controls[&first].size() ? controls[&first][at] : window.Tabs();
      if (at == controls[&first].size()) window.Tabs()->setFocusPolicy(Qt::StrongFocus);
      focus->setFocus(Qt::TabFocusReason);
      ASSERT_EQ(QApplication::focusWidget(), focus);
      log.clear();
      QTest::keyClick(focus, k.key, k.modifiers);
      EXPECT_EQ(model.GetActiveIndex(), k.page);
      EXPECT_EQ(window.Tabs()->currentIndex(), k.page);
      const Page& shown = *static_cast<Page*>(model.GetActivePage());
      EXPECT_EQ(log.front(), "Control.kill");
      EXPECT_EQ(log.back(), shown.Name() + ".set");
      // The radio group first, at its checked button; the tabs keep it.
      EXPECT_EQ(QApplication::focusWidget(), focus == window.Tabs() ? focus : controls[model.GetActivePage()][0]);
    }
  }
  EXPECT_EQ(static_cast<Trackbar*>(controls[&first][2])->value(), 0) << "the slider did not take the keys";
  model.SetActivePage(1);
  controls[&second][1]->setFocus();
  EXPECT_THAT(qzui::testing::PageKeyFaults(window), ::testing::IsEmpty());
  EXPECT_EQ(model.GetActiveIndex(), 1);
  // A page that refuses keeps the sheet on it.
  second.mayLeave = false;
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(model.GetActiveIndex(), 1);
  EXPECT_EQ(window.Tabs()->currentIndex(), 1);
}

}  // namespace
