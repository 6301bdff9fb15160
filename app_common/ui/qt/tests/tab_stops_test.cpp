// Groups of choices and the Tab walk: a group (a page's declared radio
// group, radio buttons of one parent, a TabRow, push-like buttons of a
// declared group) is one stop, at its checked button or the first one the
// user can choose, whatever the focus did before and whatever the program
// checked, hid or disabled since; the arrows choose inside it.
#include <gmock/gmock.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/qt/ui_qt.h"

using namespace qzui;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

constexpr ControlId kEdit = 1, kDone = 2, kTabs = 3;
const std::vector<ControlId> kSteps{11, 12, 13, 14}, kColours{21, 22, 23}, kModes{31, 32, 33};

// A page as the programs make them: an edit, a declared group of radio
// buttons, another of push-like buttons, radio buttons of a parent that
// no view declares (not bound), a TabRow and a button; made, shown and
// active.
struct GroupsPage {
  GroupsPage() {
    page.resize(640, 320);
    const auto place = [&](QWidget* w, ControlId id, int x, int y) {
      w->setGeometry(x, y, 110, 24);
      SetControlId(w, id);
      return w;
    };
    place(new QLineEdit(&page), kEdit, 8, 8);
    for (std::size_t i = 0; i < kSteps.size(); ++i)
      buttons[kSteps[i]] = static_cast<QAbstractButton*>(
          place(new QRadioButton("S" + QString::number(i), &page), kSteps[i], 8, 40 + 26 * static_cast<int>(i)));
    for (std::size_t i = 0; i < kColours.size(); ++i) {
      auto* b = new QPushButton("Colour " + QString::number(i), &page);
      b->setCheckable(true);
      buttons[kColours[i]] = static_cast<QAbstractButton*>(place(b, kColours[i], 130 + 112 * static_cast<int>(i), 40));
    }
    auto* loose = new QWidget(&page);  // not bound: Qt's own radio buttons
    loose->setGeometry(130, 80, 360, 30);
    for (int i = 0; i < 3; ++i) {
      auto* r = new QRadioButton("Loose " + QString::number(i), loose);
      r->setGeometry(112 * i, 0, 110, 24);
      looseButtons.push_back(r);
    }
    looseButtons[1]->setChecked(true);
    place(new TabRow(&page), kTabs, 130, 130)->resize(360, 30);
    place(new QPushButton("Done", &page), kDone, 8, 280);
    view.Declare(kTabs, ControlKind::TabRow);
    view.DeclareRadioGroup(kSteps);
    view.DeclareRadioGroup(kColours);
    binding.BindChildren(&page);
    for (const char* item : {"10 x", "20 x", "40 x"}) view.AddString(kTabs, item);
    view.SetCurSel(kTabs, 1);
    view.SetHandler([this](const Notification& n) {
      if (n.code == NotifyCode::Clicked && view.RadioGroupOf(n.id) != nullptr) view.CheckRadio(n.id);
      if (n.code == NotifyCode::SelectionChanged || n.code == NotifyCode::Clicked) told.push_back(n.id);
    });
    CheckIndex(view, RadioGroup{kSteps}, 0);
    CheckIndex(view, RadioGroup{kColours}, 0);
    page.show();
    page.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&page));
  }
  TabRow* tabs() { return static_cast<TabRow*>(FindControl(&page, kTabs)); }

  QWidget page;
  ControlView view;
  ControlBinding binding{view};
  std::map<ControlId, QAbstractButton*> buttons;
  std::vector<QRadioButton*> looseButtons;
  std::vector<ControlId> told;
};

TEST(TabStops, EveryGroupIsOneStopAtItsCheckedButtonWhateverHappenedBefore) {
  qzui::testing::EnsureApplication();
  struct Case {
    const char* what;
    std::function<void(GroupsPage&)> before;
  } cases[] = {
      {"as shown", [](GroupsPage&) {}},
      // The focus was on S0 (Qt then leaves only it in the Tab walk); the
      // program checked S2 since.
      {"checked by the program after the focus was in the group",
       [](GroupsPage& p) {
         p.buttons[11]->setFocus(Qt::TabFocusReason);
         p.buttons[21]->setFocus(Qt::TabFocusReason);
         p.tabs()->Button(0)->setFocus(Qt::TabFocusReason);
         FindControl(&p.page, kEdit)->setFocus();
         CheckIndex(p.view, RadioGroup{kSteps}, 2);
         CheckIndex(p.view, RadioGroup{kColours}, 2);
         p.view.SetCurSel(kTabs, 2);
       }},
      // The button the focus was on is hidden, another disabled; the
      // checked one disabled: the first the user can choose.
      {"hidden and disabled since",
       [](GroupsPage& p) {
         p.buttons[11]->setFocus(Qt::TabFocusReason);
         FindControl(&p.page, kEdit)->setFocus();
         p.view.Show(11, false);
         p.view.Enable(12, false);
         CheckIndex(p.view, RadioGroup{kSteps}, 1);
         CheckIndex(p.view, RadioGroup{kColours}, -1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GroupsPage p;
    c.before(p);
    EXPECT_THAT(qzui::testing::TabWalkFaults(&p.page), IsEmpty());
  }
}

// Which button of each group Tab comes to, from the edit.
TEST(TabStops, TabComesToTheCheckedButtonAndATabRowsArrowsChooseNothing) {
  qzui::testing::EnsureApplication();
  GroupsPage p;
  CheckIndex(p.view, RadioGroup{kSteps}, 2);
  QWidget* edit = FindControl(&p.page, kEdit);
  edit->setFocus();
  std::vector<QWidget*> stops;
  for (int i = 0; i < 5; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    stops.push_back(QApplication::focusWidget());
  }
  EXPECT_THAT(stops, ElementsAre(p.buttons[13], p.buttons[21], p.looseButtons[1], static_cast<QWidget*>(p.tabs()->Button(1)),
                                 FindControl(&p.page, kDone)));
  // In the TabRow the arrows move among the items, round at the ends, and
  // choose nothing; Space and Return choose as a click does.
  p.tabs()->Button(1)->setFocus(Qt::TabFocusReason);
  p.told.clear();
  QTest::keyClick(p.tabs()->Button(1), Qt::Key_Right);
  EXPECT_TRUE(p.tabs()->Button(2)->hasFocus());
  QTest::keyClick(p.tabs()->Button(2), Qt::Key_Down);
  EXPECT_TRUE(p.tabs()->Button(0)->hasFocus()) << "round to the first";
  QTest::keyClick(p.tabs()->Button(0), Qt::Key_Left);
  EXPECT_TRUE(p.tabs()->Button(2)->hasFocus()) << "round to the last";
  EXPECT_EQ(p.view.CurSel(kTabs), 1);
  EXPECT_THAT(p.told, IsEmpty());
  QTest::keyClick(p.tabs()->Button(2), Qt::Key_Space);
  EXPECT_EQ(p.view.CurSel(kTabs), 2);
  QTest::keyClick(p.tabs()->Button(2), Qt::Key_Left);
  QTest::keyClick(p.tabs()->Button(1), Qt::Key_Return);
  EXPECT_EQ(p.view.CurSel(kTabs), 1);
  QTest::keyClick(p.tabs()->Button(1), Qt::Key_Right);
  QTest::keyClick(p.tabs()->Button(2), Qt::Key_Space);
  EXPECT_EQ(p.view.CurSel(kTabs), 2);
  EXPECT_THAT(p.told, ElementsAre(kTabs, kTabs, kTabs));
  // Tab leaves the row, and comes back at the item chosen.
  QTest::keyClick(p.tabs()->Button(2), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), FindControl(&p.page, kDone));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(p.tabs()->Button(2)));
}

}  // namespace
