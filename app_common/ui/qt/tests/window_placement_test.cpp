// Windows kept inside the screen when shown or moved by the program, and
// combo boxes as wide as their longest line (offscreen; its screen is the
// platform's default).
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/qt/ui_qt.h"

using namespace qzui;

namespace {

TEST(PlaceInside, MovesTheFrameIntoTheAreaTopLeftFirst) {
  const QRect screen(0, 0, 1280, 1024);
  struct Case {
    QRect frame, placed;
  } cases[] = {
      {{100, 100, 300, 200}, {100, 100, 300, 200}},      // inside: unchanged
      {{1150, 80, 178, 340}, {1102, 80, 178, 340}},      // off the right edge
      {{-40, -10, 300, 200}, {0, 0, 300, 200}},          // off the top-left
      {{900, 950, 300, 200}, {900, 824, 300, 200}},      // off the bottom
      {{500, 300, 1400, 1100}, {0, 0, 1400, 1100}},      // larger: top-left kept
      {{1300, 1100, 100, 100}, {1180, 924, 100, 100}},   // wholly outside
  };
  for (const Case& c : cases) EXPECT_EQ(PlaceInside(c.frame, screen), c.placed) << c.frame.x() << "," << c.frame.y();
  EXPECT_EQ(PlaceInside({10, 10, 50, 50}, {100, 40, 500, 500}), QRect(100, 40, 50, 50));
}

class WindowPlacementTest : public ::testing::Test {
 protected:
  void SetUp() override { qzui::testing::EnsureApplication(); }
  static QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }
  static QRect Frame(const QWidget& w) { return QRect(w.pos(), w.size().grownBy(FrameMargins(&w))); }
};

TEST_F(WindowPlacementTest, WindowsShownOrMovedOffTheScreenComeBackInside) {
  const QRect screen = Available();
  WindowPlacement placement;
  for (Qt::WindowType type : {Qt::Window, Qt::Dialog, Qt::Tool}) {
    SCOPED_TRACE(static_cast<int>(type));
    QWidget window(nullptr, type);
    window.setWindowTitle("Transm. Light Control");
    window.resize(170, 330);
    window.move(screen.right() - 60, screen.top() + 20);  // beside a window at the right edge
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(screen.contains(Frame(window))) << Frame(window).x() << "," << Frame(window).y();
    EXPECT_EQ(window.pos().y(), screen.top() + 20) << "only the direction that was off changes";

    window.move(screen.left() - 300, screen.bottom() + 40);
    EXPECT_TRUE(screen.contains(Frame(window))) << Frame(window).x() << "," << Frame(window).y();
  }

  // A window larger than the screen shows its caption: top-left inside.
  QWidget big;
  big.resize(screen.width() + 200, screen.height() + 100);
  big.move(screen.left() + 50, screen.top() + 50);
  big.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&big));
  EXPECT_EQ(big.pos(), screen.topLeft());
}

TEST_F(WindowPlacementTest, WithoutThePlacementWindowsStayWhereTheyWerePut) {
  const QRect screen = Available();
  QWidget window;
  window.resize(170, 330);
  window.move(screen.right() - 60, screen.top() + 20);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.pos().x(), screen.right() - 60);
}

TEST_F(WindowPlacementTest, CombosShowTheirLongestLine) {
  WindowPlacement placement;
  QWidget page;
  page.resize(420, 160);
  // Placed by hand, filled through the binding after the page is shown.
  auto* placed = new QComboBox(&page);
  placed->setGeometry(10, 10, 90, 24);
  SetControlId(placed, 1093);
  // In a layout.
  auto* row = new QWidget(&page);
  row->setGeometry(10, 60, 400, 40);
  auto* layout = new QHBoxLayout(row);
  auto* laidOut = new QComboBox(row);
  laidOut->setMinimumWidth(60);
  SetControlId(laidOut, 1094);
  layout->addWidget(laidOut);
  layout->addStretch(1);
  // Filled before the page is shown, without a binding.
  auto* plain = new QComboBox(&page);
  plain->setGeometry(10, 110, 60, 24);
  plain->addItem("Filter cube R01 - DAPI nuclei");

  ControlView view;
  ControlBinding binding(view);
  binding.BindChildren(&page);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  for (const char* line : {"PLAN FLUORITE 10x/0.30", "PLAN APOCHROMAT 63x/1.40 OIL", "ACHROMAT 5x"}) {
    view.AddString(1093, line);
    view.AddString(1094, line);
  }
  view.SetCurSel(1093, 1);
  view.SetCurSel(1094, 1);
  qzui::testing::ProcessEvents();
  layout->activate();

  const int longest = placed->fontMetrics().horizontalAdvance("PLAN APOCHROMAT 63x/1.40 OIL");
  for (QComboBox* combo : {placed, laidOut}) {
    EXPECT_GE(combo->width(), combo->sizeHint().width());
    EXPECT_GT(combo->width(), longest);
    EXPECT_GT(combo->view()->minimumWidth(), longest);
  }
  EXPECT_EQ(placed->height(), 24);
  EXPECT_GT(plain->width(), plain->fontMetrics().horizontalAdvance("Filter cube R01 - DAPI nuclei"));
  qzui::testing::SaveScreenshot(&page);
}

// A combo placed by hand grows into the room beside it, never over the
// control to its right or out of the frame around it; its list still opens
// wide enough for the longest line.
TEST_F(WindowPlacementTest, CombosPlacedByHandGrowOnlyIntoTheFreeRoom) {
  WindowPlacement placement;
  QWidget page;
  page.resize(420, 200);
  const QString longLine = "PLAN APOCHROMAT 63x/1.40 OIL";
  auto* beside = new QComboBox(&page);
  beside->setGeometry(10, 10, 90, 24);
  beside->addItem(longLine);
  auto* label = new QLabel("able to make", &page);
  label->setGeometry(150, 12, 80, 20);
  auto* group = new QGroupBox("Objectives", &page);
  group->setGeometry(10, 60, 160, 60);
  auto* framed = new QComboBox(&page);
  framed->setGeometry(20, 84, 90, 24);
  framed->addItem(longLine);
  auto* free = new QComboBox(&page);
  free->setGeometry(10, 150, 90, 24);
  free->addItem(longLine);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

  const int longest = beside->fontMetrics().horizontalAdvance(longLine);
  EXPECT_GT(beside->width(), 90);
  EXPECT_LE(beside->geometry().right(), label->geometry().left() - 4);
  EXPECT_GT(framed->width(), 90);
  EXPECT_LE(framed->geometry().right(), group->geometry().right() - 3);
  EXPECT_GT(free->width(), longest);
  for (QComboBox* combo : {beside, framed, free}) EXPECT_GT(combo->view()->minimumWidth(), longest);
  qzui::testing::SaveScreenshot(&page);
}

}  // namespace
