// A sheet model with its window (SheetWindowHost): made once, with the
// sheet's minimum size, before the first page; created hidden, fitted to its
// pages and centred on the screen; shown restored; gone before the sheet
// model. And CentreOnScreen on its own.
#include "app_common/ui/qt/sheet_window.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <string>
#include <vector>

#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/qt/ui_qt.h"

namespace {

using qzui::PropertyPage;
using qzui::PropertySheetModel;

// Drives a sheet model through its window host and checks the order of events in a log shared by
// the test, the model and the host. Adding a page or creating the sheet makes the window,
// whichever comes first, and the hook then logs its minimum size. The model logs its creation and,
// in its destructor, whether the window was already gone. Positions are compared with a centre
// worked out here from the primary screen's available area.
QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// Halves are rounded down, so a width of 301 moves the window 150 to the left of the centre, the
// same as a width of 300.
QPoint CentredAt(const QSize& size) { return Available().center() - QPoint(size.width() / 2, size.height() / 2); }

// A sheet model as the programs' component sheets are: virtual Create,
// ShowNormal and AddSheetPage over a property sheet model.
class LampSheet {
 public:
  LampSheet(const std::string& title, std::vector<std::string>& log) : sheet_(title), log_(log) {}
  // Runs after the derived host's part has been destroyed. The QPointer turns null by itself when
  // the widget is deleted, so it tells which of the two went first.
  virtual ~LampSheet() { log_.push_back(madeWindow == nullptr ? "sheet gone after its window" : "sheet gone first"); }

  PropertySheetModel& sheet() { return sheet_; }
  virtual void Create() {
    log_.push_back("sheet created");
    sheet_.Create();
  }
  virtual void ShowNormal() { sheet_.Show(); }
  // Goes through the virtual AddSheetPage, so on a complete object the pages reach the derived
  // class and its window.
  void AddPages() {
    AddSheetPage(&control, "Control");
    AddSheetPage(&setup, "Setup");
  }

  PropertyPage control, setup;
  QPointer<QWidget> madeWindow;  // the window, while it exists

 protected:
  virtual void AddSheetPage(PropertyPage* page, const std::string& caption) { sheet_.AddPage(page, caption); }

 private:
  PropertySheetModel sheet_;
  std::vector<std::string>& log_;
};

class QtLampSheet : public qzui::SheetWindowHost<LampSheet> {
 public:
  QtLampSheet(QSize pageSize, std::vector<std::string>& log)
      : SheetWindowHost(QSize(360, 240), "Lamp", log), pageSize_(pageSize), log_(log) {}

 protected:
  void AddSheetPage(PropertyPage* page, const std::string& caption) override {
    // The function given here builds the page's widget later, when the page becomes active. It
    // captures this for the page size, so it must not be called after the sheet is gone.
    MakeWindow().AddPage(page, caption, [this](PropertyPage&) {
      auto* widget = new QLabel("page");
      widget->setMinimumSize(pageSize_);
      return widget;
    });
  }
  void OnWindowMade() override {
    // Read at the moment the window is made, so the log shows that the minimum size was already
    // set before any page was added.
    const QSize minimum = window()->minimumSize();
    log_.push_back("window made " + std::to_string(minimum.width()) + "x" + std::to_string(minimum.height()));
    madeWindow = window();
  }

 private:
  QSize pageSize_;
  std::vector<std::string>& log_;
};

class SheetWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { qzui::testing::EnsureApplication(); }
  // Belongs to the fixture and so outlives the sheets made in the tests, whose destructors still
  // write to it.
  std::vector<std::string> log;
};

TEST_F(SheetWindowTest, MadeOnceBeforeThePagesAndCreatedHiddenAndCentred) {
  QtLampSheet sheet(QSize(200, 100), log);
  EXPECT_EQ(sheet.window(), nullptr);
  sheet.AddPages();
  ASSERT_NE(sheet.window(), nullptr);
  EXPECT_EQ(sheet.PageWidget(&sheet.control), nullptr) << "no page widget before the sheet is created";
  sheet.Create();
  EXPECT_EQ(log, (std::vector<std::string>{"window made 360x240", "sheet created"}));
  QWidget* window = sheet.window();
  EXPECT_EQ(window->size(), window->sizeHint()) << "fitted before it is centred";
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Lamp");
  EXPECT_EQ(window->pos(), CentredAt(window->size()));
  EXPECT_NE(sheet.PageWidget(&sheet.control), nullptr);
  EXPECT_EQ(sheet.PageWidget(&sheet.setup), nullptr) << "only the active page's widget is built";
}

TEST_F(SheetWindowTest, CreatedWithoutPagesFirstTheWindowIsMadeThen) {
  QtLampSheet sheet(QSize(200, 100), log);
  sheet.Create();
  EXPECT_EQ(log, (std::vector<std::string>{"window made 360x240", "sheet created"}));
  // Create had to make the window itself here; the pages added now go into that same window, and
  // the log stays at two entries.
  sheet.AddPages();
  EXPECT_EQ(log.size(), 2u) << "made once";
  EXPECT_EQ(sheet.window()->pos(), CentredAt(sheet.window()->size()));
}

TEST_F(SheetWindowTest, LargePagesGrowTheWindowWhichStaysCentred) {
  // Larger than the host's minimum of 360x240 in both directions, so the size must come from the
  // page.
  QtLampSheet sheet(QSize(520, 410), log);
  sheet.AddPages();
  sheet.Create();
  QWidget* window = sheet.window();
  EXPECT_EQ(window->size(), window->sizeHint());
  EXPECT_GE(window->width(), 520);
  EXPECT_GE(window->height(), 410);
  EXPECT_EQ(window->pos(), CentredAt(window->size()));
  qzui::testing::SaveScreenshot(window);
}

TEST_F(SheetWindowTest, ShowNormalShowsTheWindowRestored) {
  QtLampSheet sheet(QSize(200, 100), log);
  sheet.AddPages();
  sheet.Create();
  // Minimised first, so that ShowNormal has a state to restore from.
  sheet.window()->showMinimized();
  sheet.ShowNormal();
  EXPECT_TRUE(sheet.sheet().IsVisible());
  EXPECT_TRUE(sheet.window()->isVisible());
  EXPECT_FALSE(sheet.window()->isMinimized());
}

TEST_F(SheetWindowTest, TheWindowGoesBeforeTheSheetModel) {
  {
    QtLampSheet sheet(QSize(200, 100), log);
    sheet.AddPages();
    sheet.Create();
  }
  EXPECT_EQ(log.back(), "sheet gone after its window");
}

TEST_F(SheetWindowTest, CentreOnScreenCentresTheFrameInTheAvailableArea) {
  // An even size, an odd one and the smallest: for 1x1 the half is 0, so the window sits on the
  // centre point itself.
  for (const QSize& size : {QSize(300, 200), QSize(301, 201), QSize(1, 1)}) {
    QWidget window;
    window.resize(size);
    window.move(3, 4);
    qzui::CentreOnScreen(&window);
    EXPECT_EQ(window.pos(), CentredAt(size)) << size.width() << "x" << size.height();
  }
}

}  // namespace
