// The property sheet window: made hidden without a parent, page widgets
// built when the model makes the page's window, tab clicks go through the
// model (which may refuse), the close box and Escape only hide.
#include <gmock/gmock.h>

#include <QCloseEvent>
#include <QLabel>
#include <QTabBar>
#include <QTest>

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

}  // namespace
