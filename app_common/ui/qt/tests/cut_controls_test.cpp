// What the window tests call a cut control, and controls placed by hand
// that grow: their parents grow with them (offscreen).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <string>
#include <vector>

#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/qt/ui_qt.h"

using namespace qzui;

namespace {

// The application comes before the fixture's window.
struct WithApplication {
  WithApplication() { qzui::testing::EnsureApplication(); }
};

// Base classes are built before members, so the WithApplication constructor runs before the
// QWidget member below. Qt aborts when a widget is made without an application, so the window must
// stay a member here and the helper must stay a base.
class CutControlsTest : public ::testing::Test, private WithApplication {
 protected:
  void SetUp() override { window.resize(300, 200); }
  // One string per fault, so an empty vector means nothing is cut. Comparing whole vectors makes a
  // failing test print the faults themselves.
  std::vector<std::string> Faults() { return qzui::testing::CutControls(&window); }
  QWidget window;
};

TEST_F(CutControlsTest, AWindowWhoseControlsAllFitHasNoFault) {
  (new QPushButton("OK", &window))->setGeometry(10, 10, 80, 28);
  auto* group = new QGroupBox("Mode", &window);
  // The group ends at x 210 and y 150, inside the 300x200 window. The label's position counts from
  // the group's corner, not the window's.
  group->setGeometry(10, 50, 200, 100);
  (new QLabel("Immersion", group))->setGeometry(10, 20, 100, 20);
  auto* combo = new QComboBox(&window);
  combo->setGeometry(100, 10, 190, 26);
  combo->addItems({"10 x", "20 x"});
  auto* arrow = new QToolButton(&window);
  // This button has neither caption nor icon; its arrow alone must keep it from being reported as
  // blank.
  arrow->setArrowType(Qt::UpArrow);
  arrow->setGeometry(220, 60, 20, 20);
  EXPECT_EQ(Faults(), std::vector<std::string>());
}

TEST_F(CutControlsTest, EachKindOfCutIsNamed) {
  // The sizes seen follow from the 300x200 window: a 90 wide button at x 250 has 50 left, and a 20
  // high label at y 190 has 10 left.
  struct Case {
    const char* what;
    std::function<void(QWidget&)> make;
    // Faults about text stop after "needs " because the widths that follow depend on the font.
    const char* fault;  // the start of the one line expected
  } cases[] = {
      {"past the right edge", [](QWidget& w) { (new QPushButton("Help", &w))->setGeometry(250, 10, 90, 26); },
       "QPushButton \"Help\": outside its window, 50x26 of 90x26 seen"},
      {"below the bottom", [](QWidget& w) { (new QLabel("Note", &w))->setGeometry(10, 190, 60, 20); },
       "QLabel \"Note\": outside its window, 60x10 of 60x20 seen"},
      {"cut by its group box",
       [](QWidget& w) {
         auto* group = new QGroupBox("Mode", &w);
         // The group is 100 wide, so a 40 wide button at x 80 in it shows only 20. The window
         // itself would have room, so the cut comes from the parent. The icon keeps the button
         // from also counting as blank.
         group->setGeometry(10, 10, 100, 60);
         (new QToolButton(group))->setIcon(QIcon(QPixmap(16, 16)));
         group->findChild<QToolButton*>()->setGeometry(80, 20, 40, 24);
       },
       "QToolButton: outside its window, 20x24 of 40x24 seen"},
      {"a blank button", [](QWidget& w) { (new QPushButton(&w))->setGeometry(10, 10, 80, 28); },
       "QPushButton: a button without caption or picture"},
      {"a combo line wider than the field",
       [](QWidget& w) {
         auto* combo = new QComboBox(&w);
         combo->setGeometry(10, 10, 80, 26);
         combo->addItem("PLAN APOCHROMAT 63x/1.40 OIL");
       },
       "PLAN APOCHROMAT 63x/1.40 OIL: needs "},
      {"a cut tab",
       [](QWidget& w) {
         auto* tabs = new QTabBar(&w);
         // With eliding on, the bar may shorten a caption to fit its 160 pixels. Only the long
         // second caption is expected to lose text.
         tabs->setElideMode(Qt::ElideRight);
         tabs->addTab("Control");
         tabs->addTab("Modify const. adapter list");
         tabs->setGeometry(0, 0, 160, 30);
       },
       "Modify const. adapter list: needs "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh window for each case keeps the fault of one case out of the next; the fixture's
    // window is not used here.
    QWidget w;
    w.resize(300, 200);
    c.make(w);
    const std::vector<std::string> faults = qzui::testing::CutControls(&w);
    // Exactly one fault is allowed, so a case that also trips another check fails. The assertion
    // also guards faults[0] below, and ends the test at the first case with a wrong count.
    ASSERT_EQ(faults.size(), 1u) << (faults.empty() ? "" : faults[0]);
    // rfind with position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(faults[0].rfind(c.fault, 0), 0u) << faults[0];
  }
}

TEST_F(CutControlsTest, HiddenControlsAndTheInsidesOfQtsOwnControlsDoNotCount) {
  auto* hidden = new QPushButton(&window);
  // It would reach x 370 in a 300 wide window and has no caption, so it would be faulty if it were
  // not hidden.
  hidden->setGeometry(280, 10, 90, 26);
  hidden->hide();
  auto* editable = new QComboBox(&window);
  // Making the combo editable gives it a line edit of its own as a child, which must not be judged
  // as a separate control.
  editable->setEditable(true);
  editable->setGeometry(10, 10, 120, 26);
  EXPECT_EQ(Faults(), std::vector<std::string>());
}

// A tab row placed by hand on a page grows with its items; the page, and
// the sheet around it, grow so that every item stays inside.
TEST(GrowParentsToShow, ATabRowThatGrewWidensItsPageAndTheSheet) {
  qzui::testing::EnsureApplication();
  QWidget sheet;
  auto* layout = new QVBoxLayout(&sheet);
  // This constraint holds the sheet at its layout's size hint, so a page that needs more room
  // widens the sheet too.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  auto* stack = new QStackedWidget(&sheet);
  layout->addWidget(stack);
  auto* page = new QWidget;
  // The width of 300 is the row's 284 with 8 on each side, so any growth of the row needs a wider
  // page.
  page->setMinimumSize(300, 120);
  auto* row = new TabRow(page);
  row->setGeometry(8, 8, 284, 30);
  ItemList items;
  for (const char* text : {"4 x", "10 x", "20 x", "40 x", "63 x Oil", "100 x Oil", "150 x Oil"}) items.Add(text, false);
  row->SetItems(items);
  stack->addWidget(page);
  sheet.show();
  qzui::testing::ProcessEvents();

  // Without this growth the checks below would pass without testing anything.
  ASSERT_GT(row->width(), 284) << "the row grew for its texts";
  // QRect::right() is x + width - 1, so the 1 gives the true edge; the 8 repeats the left margin.
  EXPECT_GE(page->width(), row->geometry().right() + 1 + 8);
  EXPECT_EQ(qzui::testing::CutControls(&sheet), std::vector<std::string>());
  qzui::testing::SaveScreenshot(&sheet);
}

TEST(GrowParentsToShow, ParentsPlacedByHandGrowInTurnAndNothingShrinks) {
  qzui::testing::EnsureApplication();
  QWidget window;
  window.resize(400, 300);
  auto* frame = new QWidget(&window);
  frame->setGeometry(10, 10, 200, 100);
  auto* button = new QPushButton("Wide", frame);
  button->setGeometry(4, 60, 300, 60);
  GrowParentsToShow(button);
  // The button ends at x 304 and y 120. The frame becomes 4 + 300 + 4 = 308 wide and 60 + 60 + 8 =
  // 128 high, and its position stays. The window's minimum then follows from the grown frame: 10 +
  // 308 + 8 = 326 and 10 + 128 + 8 = 146.
  EXPECT_EQ(frame->geometry(), QRect(10, 10, 308, 128));
  // A window's size is the user's: only its minimum says what it must hold.
  EXPECT_EQ(window.minimumSize(), QSize(326, 146));
  EXPECT_EQ(window.size(), QSize(400, 300));
  // The button now ends at 24, 24, far inside the frame, yet the frame must keep its size.
  button->setGeometry(4, 4, 20, 20);
  GrowParentsToShow(button);
  EXPECT_EQ(frame->size(), QSize(308, 128));
}

}  // namespace
