// Lists bound to a page by the keyboard as by the mouse: a list, a table
// whose rows its window fills and a tree. The row the keys stand on is the
// selected row, and the page hears of each row the user selects, once; a
// click, Space or Return chooses the row (a click for the page); Tab and
// Shift+Tab leave the list and choose nothing.
#include <gmock/gmock.h>

#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/qt/ui_qt.h"

using namespace qzui;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

constexpr ControlId kList = 1161;
constexpr int kRows = 6;
const char* const kNames[kRows] = {"Empty", "10x", "20x", "40x", "63x", "100x"};

enum class Kind { List, Table, Tree };

// The page's side: the notifications it heard, with the selection then.
struct Heard {
  NotifyCode code;
  int selection;
  friend bool operator==(const Heard&, const Heard&) = default;
};

class ListKeys : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    qzui::testing::EnsureApplication();
    dialog = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(dialog.get());
    before = new QPushButton("Before", dialog.get());
    layout->addWidget(before);
    view.Declare(kList, ControlKind::ListBox);
    for (const char* name : kNames) view.AddString(kList, name);
    switch (GetParam()) {
      case Kind::List: list = new QListWidget(dialog.get()); break;
      case Kind::Table: {
        // Rows of several columns, filled by the window as the objectives' are.
        auto* table = new QTableWidget(kRows, 3, dialog.get());
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        const QSignalBlocker filling(table);
        for (int r = 0; r < kRows; ++r)
          for (int c = 0; c < 3; ++c) table->setItem(r, c, new QTableWidgetItem(QString("%1.%2").arg(kNames[r]).arg(c)));
        list = table;
        break;
      }
      case Kind::Tree: {
        auto* tree = new QTreeWidget(dialog.get());
        tree->setColumnCount(2);
        tree->setRootIsDecorated(false);
        const QSignalBlocker filling(tree);
        for (const char* name : kNames) new QTreeWidgetItem(tree, {name, "x"});
        list = tree;
        break;
      }
    }
    list->setAccessibleName("Objectives");
    layout->addWidget(list);
    after = new QPushButton("After", dialog.get());
    layout->addWidget(after);
    SetControlId(list, kList);
    binding = std::make_unique<ControlBinding>(view);
    binding->BindChildren(dialog.get());
    view.SetHandler([this](const Notification& n) { heard.push_back({n.code, view.CurSel(kList)}); });
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    before->setFocus();
  }

  // Tab from the button before it, as the user comes into the list.
  void TabIn() {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    qzui::testing::ProcessEvents();
    ASSERT_EQ(QApplication::focusWidget(), list);
  }
  int SelectedRow() const {
    const QModelIndexList selected = list->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.front().row();
  }
  int CurrentRow() const { return list->currentIndex().isValid() ? list->currentIndex().row() : -1; }
  QRect RowRect(int row) const { return list->visualRect(list->model()->index(row, 0)); }

  ControlView view;
  std::unique_ptr<QWidget> dialog;
  std::unique_ptr<ControlBinding> binding;
  QAbstractItemView* list = nullptr;
  QPushButton* before = nullptr;
  QPushButton* after = nullptr;
  std::vector<Heard> heard;
};

TEST_P(ListKeys, TheRowsTheKeysChooseAreSelectedAndHeardOnce) {
  TabIn();
  EXPECT_EQ(CurrentRow(), -1) << "coming in chooses nothing";
  EXPECT_THAT(heard, IsEmpty());
  const struct {
    const char* keys;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int row;  // -1: the row a page further on
  } steps[] = {{"Down", Qt::Key_Down, {}, 0},  {"Down", Qt::Key_Down, {}, 1},
               {"End", Qt::Key_End, {}, 5},    {"Up", Qt::Key_Up, {}, 4},
               {"Home", Qt::Key_Home, {}, 0},  {"Ctrl+Down", Qt::Key_Down, Qt::ControlModifier, 1},
               {"Page Down", Qt::Key_PageDown, {}, -1}};
  std::vector<Heard> expected;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.keys);
    const int before = SelectedRow();
    QTest::keyClick(list, step.key, step.modifiers);
    const int row = step.row >= 0 ? step.row : SelectedRow();
    EXPECT_GT(row, step.row >= 0 ? -1 : before);
    EXPECT_EQ(SelectedRow(), row);
    EXPECT_EQ(CurrentRow(), row) << "the keys stand on the selected row";
    EXPECT_EQ(view.CurSel(kList), row);
    expected.push_back({NotifyCode::SelectionChanged, row});
  }
  EXPECT_EQ(heard, expected) << "each row chosen heard once";

  // A typed letter goes to the row it begins.
  heard.clear();
  QTest::keyClicks(list, "4");
  EXPECT_EQ(SelectedRow(), 3);
  EXPECT_THAT(heard, ElementsAre(Heard{NotifyCode::SelectionChanged, 3}));
}

TEST_P(ListKeys, TheKeysGoOnFromTheRowTheProgramSelected) {
  view.SetCurSel(kList, 2);
  EXPECT_EQ(SelectedRow(), 2);
  EXPECT_EQ(CurrentRow(), 2);
  TabIn();
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(view.CurSel(kList), 3);
  // The program taking its selection back leaves no row to go on from.
  view.SetCurSel(kList, -1);
  EXPECT_EQ(SelectedRow(), -1);
  EXPECT_EQ(CurrentRow(), -1);
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(view.CurSel(kList), 0);
  EXPECT_THAT(heard, ElementsAre(Heard{NotifyCode::SelectionChanged, 3}, Heard{NotifyCode::SelectionChanged, 0}));
  // Rows the window fills again keep the selection the page has.
  if (auto* table = qobject_cast<QTableWidget*>(list)) {
    const QSignalBlocker filling(table);
    for (int c = 0; c < 3; ++c) table->setItem(0, c, new QTableWidgetItem("again"));
  }
  view.SetCurSel(kList, 4);
  EXPECT_EQ(SelectedRow(), 4);
  EXPECT_EQ(heard.size(), 2u) << "what the program selects is not told back to it";
}

TEST_P(ListKeys, SpaceAndReturnChooseTheRowTheFocusIsOn) {
  TabIn();
  for (const auto& [key, row] : {std::pair{Qt::Key_Space, 1}, std::pair{Qt::Key_Return, 4}}) {
    {
      // The focus on a row that is not chosen (as an assistive tool or a
      // Ctrl move of the list's own leaves it).
      const QSignalBlocker code(list);
      list->selectionModel()->setCurrentIndex(list->model()->index(row, 0), QItemSelectionModel::Clear);
    }
    ASSERT_EQ(SelectedRow(), -1);
    QTest::keyClick(list, key);
    EXPECT_EQ(SelectedRow(), row);
    EXPECT_EQ(view.CurSel(kList), row);
  }
  // On a row selected already they choose it again.
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_THAT(heard, ElementsAre(Heard{NotifyCode::SelectionChanged, 1}, Heard{NotifyCode::Clicked, 1},
                                 Heard{NotifyCode::SelectionChanged, 4}, Heard{NotifyCode::Clicked, 4},
                                 Heard{NotifyCode::Clicked, 4}));
}

TEST_P(ListKeys, TabAndShiftTabLeaveTheListAndChooseNothing) {
  view.SetCurSel(kList, 2);
  TabIn();
  QTest::keyClick(list, Qt::Key_Down);
  ASSERT_EQ(view.CurSel(kList), 3);
  heard.clear();
  const struct {
    const char* keys;
    Qt::KeyboardModifiers modifiers;
    QWidget* to;
  } steps[] = {{"Tab", {}, after}, {"Shift+Tab", Qt::ShiftModifier, list}, {"Shift+Tab", Qt::ShiftModifier, before},
               {"Tab", {}, list},  {"Tab", {}, after}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.keys);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, step.modifiers);
    qzui::testing::ProcessEvents();
    EXPECT_EQ(QApplication::focusWidget(), step.to);
    EXPECT_EQ(SelectedRow(), 3) << "the row stays";
    EXPECT_EQ(CurrentRow(), 3);
  }
  EXPECT_THAT(heard, IsEmpty()) << "moving the focus chooses nothing";
  // Coming in with nothing selected chooses nothing either way.
  view.SetCurSel(kList, -1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), list);
  EXPECT_EQ(CurrentRow(), -1);
  QTest::keyClick(list, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), after);
  EXPECT_THAT(heard, IsEmpty());
  EXPECT_THAT(qzui::testing::ListKeyFaults(dialog.get()), IsEmpty());
}

TEST_P(ListKeys, ClicksChooseOnceAndCtrlClickKeepsTheSelection) {
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowRect(2).center());
  EXPECT_EQ(SelectedRow(), 2);
  EXPECT_EQ(CurrentRow(), 2);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, RowRect(2).center());
  EXPECT_EQ(SelectedRow(), 2) << "the chosen row stays chosen";
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowRect(3).center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, RowRect(3).center());
  EXPECT_EQ(SelectedRow(), 3);
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(view.CurSel(kList), 4) << "the keys go on from the row clicked";
  // Each click chooses its row; the keys only select.
  EXPECT_THAT(heard, ElementsAre(Heard{NotifyCode::SelectionChanged, 2}, Heard{NotifyCode::Clicked, 2},
                                 Heard{NotifyCode::Clicked, 2}, Heard{NotifyCode::SelectionChanged, 3},
                                 Heard{NotifyCode::Clicked, 3}, Heard{NotifyCode::DoubleClicked, 3},
                                 Heard{NotifyCode::SelectionChanged, 4}));
  EXPECT_THAT(qzui::testing::ListKeyFaults(dialog.get()), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ListKeys, ::testing::Values(Kind::List, Kind::Table, Kind::Tree),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           return std::string(info.param == Kind::List ? "List" : info.param == Kind::Table ? "Table" : "Tree");
                         });

// A list the program fills and reads by hand, outside the toolkit, is a fault
// of the keyboard check; the kept one is not.
TEST(ListKeyFaults, NamesAListWhoseKeysTheProgramDoesNotKeep) {
  qzui::testing::EnsureApplication();
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* own = new QTableWidget(3, 1, &window);
  own->setAccessibleName("Own rows");
  own->setSelectionBehavior(QAbstractItemView::SelectRows);
  own->setSelectionMode(QAbstractItemView::SingleSelection);
  auto* kept = new QListWidget(&window);
  kept->setAccessibleName("Kept rows");
  for (int r = 0; r < 3; ++r) {
    own->setItem(r, 0, new QTableWidgetItem("row"));
    kept->addItem("row");
  }
  new RowSelection(kept, {});
  layout->addWidget(own);
  layout->addWidget(kept);
  window.show();
  EXPECT_THAT(qzui::testing::ListKeyFaults(&window),
              ElementsAre("list Own rows: the rows its keys choose are not kept as its selection"));
  // A table that walks its cells with Tab is named: Tab stays in it and
  // moves its cell.
  own->setTabKeyNavigation(true);
  own->setCurrentCell(0, 0);
  EXPECT_THAT(qzui::testing::ListKeyFaults(&window),
              ElementsAre("list Own rows: Tab stays in it", "list Own rows: Tab moved its row",
                          "list Own rows: Shift+Tab stays in it", "list Own rows: Shift+Tab moved its row",
                          "list Own rows: the rows its keys choose are not kept as its selection"));
}

// Tab leaves a list of the program's own as well (one the toolkit does not
// bind, as the Information dialog's table): no cell walk that wraps round.
TEST(ListTabKeys, TabLeavesEveryKindOfList) {
  qzui::testing::EnsureApplication();
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QPushButton("First", &window);
    layout->addWidget(first);
    QAbstractItemView* list = nullptr;
    if (kind == 0) {
      auto* table = new QTableWidget(2, 3, &window);
      table->setSelectionMode(QAbstractItemView::NoSelection);
      list = table;
    } else if (kind == 1) {
      auto* tree = new QTreeWidget(&window);
      tree->setColumnCount(2);
      for (int r = 0; r < 2; ++r) new QTreeWidgetItem(tree, {"a", "b"});
      list = tree;
    } else {
      list = new QListWidget(&window);
      static_cast<QListWidget*>(list)->addItems({"a", "b"});
    }
    layout->addWidget(list);
    // A list that is not a table keeps its selection by the toolkit, as the
    // programs' lists of rows do.
    if (kind != 0) new RowSelection(list, {});
    auto* last = new QPushButton("Last", &window);
    layout->addWidget(last);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), last);
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), first);
    EXPECT_THAT(qzui::testing::ListKeyFaults(&window), IsEmpty());
  }
}

}  // namespace
