// The binding between a page's control view and its widgets: code sets
// values without notifications, the user's actions come back as
// notifications with the new state already stored.
#include <gmock/gmock.h>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <map>
#include <vector>

#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/qt/ui_qt.h"

using namespace qzui;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Drives a ControlView and real widgets against each other through a ControlBinding, from both
// sides. BindingTest builds a dialog with numbered controls, binds them and collects the
// notifications in got; its tests then either set the view and look at the widgets, expecting
// silence, or send Qt key and mouse events and compare the view and the order of notifications.
// Ids must be on the widgets before BindChildren runs, and the window must be active before keys
// are sent. The RadioGroups tests build pages of their own, to check that choices follow the
// view's groups across parents and by arrow key.
enum : ControlId {
  kLabel = 1000,
  kCombo,
  kCheck,
  kRadioA,
  kRadioB,
  kEdit,
  kVertical,
  kHorizontal,
  kSpin,
  kTabs,
  kList,
  kButton,
};

// A notification as the tests compare it. For anything but a scroll the code is -1 and the
// position 0, so expected values have to spell these out.
struct Event {
  ControlId id;
  NotifyCode code;
  int scrollCode;
  int position;
  friend bool operator==(const Event&, const Event&) = default;
};

// The application can be made as late as SetUp because the fixture holds its widgets by pointer; a
// widget as a direct member would be constructed too early.
class BindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qzui::testing::EnsureApplication();
    dialog = std::make_unique<QWidget>();
    auto* grid = new QGridLayout(dialog.get());
    // Numbers the widget, places it and returns it as a plain QWidget. The static_casts below
    // restore the type unchecked, so the type in the cast must match the one created.
    auto add = [&](QWidget* w, ControlId id, int row, int col) {
      SetControlId(w, id);
      grid->addWidget(w, row, col);
      return w;
    };
    add(new QLabel("Zdrive keys :"), kLabel, 0, 0);
    combo = static_cast<QComboBox*>(add(new QComboBox, kCombo, 0, 1));
    check = static_cast<QCheckBox*>(add(new QCheckBox("Expert mode"), kCheck, 1, 0));
    radioA = static_cast<QRadioButton*>(add(new QRadioButton("Left"), kRadioA, 2, 0));
    radioB = static_cast<QRadioButton*>(add(new QRadioButton("Right"), kRadioB, 2, 1));
    edit = static_cast<QLineEdit*>(add(new QLineEdit, kEdit, 3, 0));
    vertical = static_cast<Trackbar*>(add(new Trackbar(Qt::Vertical), kVertical, 4, 0));
    horizontal = static_cast<Trackbar*>(add(new Trackbar(Qt::Horizontal), kHorizontal, 4, 1));
    spin = static_cast<SpinButton*>(add(new SpinButton, kSpin, 5, 0));
    tabs = static_cast<TabRow*>(add(new TabRow, kTabs, 5, 1));
    list = static_cast<QListWidget*>(add(new QListWidget, kList, 6, 0));
    add(new QPushButton("Standard settings"), kButton, 6, 1);
    // The tab row's kind is declared before BindChildren, in the order the tests with a lone tab
    // row use too.
    view.Declare(kTabs, ControlKind::TabRow);
    binding = std::make_unique<ControlBinding>(view);
    binding->BindChildren(dialog.get());
    view.DeclareRadioGroup({kRadioA, kRadioB});
    // The handler is set before the lists are filled, so got would also catch a notification
    // wrongly sent by AddString.
    view.SetHandler([this](const Notification& n) { got.push_back({n.id, n.code, n.scrollCode, n.position}); });
    // Filling selects nothing: the tests rely on the combo box and the list starting without a
    // current item.
    for (const char* s : {"Left side of microscope", "Right side of microscope"}) view.AddString(kCombo, s);
    for (const char* s : {"BF", "DF", "PH", "DIC"}) view.AddString(kTabs, s);
    for (const char* s : {"10x", "20x", "40x"}) view.AddString(kList, s);
    dialog->show();
    dialog->activateWindow();
    // Focus changes and keys reach the controls as they would for a user only in an active window.
    // A failure is noted here, but the test still goes on.
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  }

  // A click on a check box or radio button's indicator.
  static void ClickIndicator(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }

  // Members are destroyed in reverse order: the binding goes first, while the dialog's widgets and
  // the view it connects are still there. Keep this order when adding members.
  ControlView view;
  std::unique_ptr<QWidget> dialog;
  std::unique_ptr<ControlBinding> binding;
  // These pointers are not owned here; the dialog deletes the widgets with itself.
  QComboBox* combo;
  QCheckBox* check;
  QRadioButton *radioA, *radioB;
  QLineEdit* edit;
  Trackbar *vertical, *horizontal;
  SpinButton* spin;
  TabRow* tabs;
  QListWidget* list;
  // Grows over a whole test. A test with several steps either expects the full sequence or clears
  // it in between.
  std::vector<Event> got;
};

// On the first binding of an id the texts travel from the widget to the view, so captions given in
// the layout need not be repeated in code.
TEST_F(BindingTest, TheLayoutsTextsBecomeTheViewsFirstState) {
  EXPECT_EQ(view.Text(kLabel), "Zdrive keys :");
  EXPECT_EQ(view.Text(kCheck), "Expert mode");
  EXPECT_EQ(view.Kind(kVertical), ControlKind::Trackbar);
  EXPECT_EQ(view.Kind(kSpin), ControlKind::Spin);
  // The spin's range starts upside down, from 100 to 0, which is why its minimum is the larger
  // number.
  EXPECT_EQ(view.RangeMin(kSpin), 100) << "the spin's default range";
}

TEST_F(BindingTest, ValuesSetByCodeShowWithoutNotifications) {
  view.SetCurSel(kCombo, 1);
  view.SetCheck(kCheck, 1);
  // The index counts within the ids listed: 1 is the second, kRadioB.
  CheckIndex(view, RadioGroup{{kRadioA, kRadioB}}, 1);
  view.SetText(kEdit, "250");
  // The range has to come before the position, as 600 lies beyond the 0 to 100 that a trackbar
  // spans at the start.
  view.SetRange(kVertical, 0, 1000);
  view.SetPos(kVertical, 600);
  view.SetCurSel(kTabs, 2);
  view.SetCurSel(kList, 1);
  view.SetText(kLabel, "Fluorescence Keys:");
  view.Enable(kButton, false);
  view.Show(kEdit, false);

  // None of the setters above may notify. If they did, a page that sets values inside its handler
  // would call itself again.
  EXPECT_THAT(got, IsEmpty());
  EXPECT_EQ(combo->currentIndex(), 1);
  EXPECT_TRUE(check->isChecked());
  EXPECT_TRUE(radioB->isChecked());
  EXPECT_FALSE(radioA->isChecked());
  EXPECT_EQ(edit->text(), "250");
  EXPECT_EQ(vertical->maximum(), 1000);
  EXPECT_EQ(vertical->value(), 600);
  EXPECT_TRUE(tabs->Button(2)->isChecked());
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_EQ(static_cast<QLabel*>(binding->Widget(kLabel))->text(), "Fluorescence Keys:");
  EXPECT_FALSE(binding->Widget(kButton)->isEnabled());
  // isHidden() tells that the edit itself was hidden, whatever the state of its window.
  EXPECT_TRUE(edit->isHidden());
  qzui::testing::SaveScreenshot(dialog.get());
}

TEST_F(BindingTest, UserChoiceInAComboBoxIsStoredAndReported) {
  combo->setFocus();
  // With nothing selected yet, one step down lands on the first item, so index 0 is a real change
  // and is reported.
  QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_THAT(got, ElementsAre(Event{kCombo, NotifyCode::SelectionChanged, -1, 0}));
  EXPECT_EQ(view.CurSel(kCombo), 0);
}

TEST_F(BindingTest, ClicksOnCheckBoxesRadiosAndButtons) {
  ClickIndicator(check);
  EXPECT_EQ(view.Check(kCheck), 1);
  // Set by code and therefore absent from the expected events; it gives the click on the other
  // radio button something to uncheck.
  view.SetCheck(kRadioA, 1);
  ClickIndicator(radioB);
  EXPECT_EQ(CheckedIndex(view, RadioGroup{{kRadioA, kRadioB}}), 1);
  EXPECT_EQ(view.Check(kRadioA), 0);
  QTest::mouseClick(binding->Widget(kButton), Qt::LeftButton);
  // The button is clicked once enabled and once disabled, and only the first click may arrive.
  // With the check box and the radio button that makes three events.
  view.Enable(kButton, false);
  QTest::mouseClick(binding->Widget(kButton), Qt::LeftButton);
  EXPECT_THAT(got, ElementsAre(Event{kCheck, NotifyCode::Clicked, -1, 0}, Event{kRadioB, NotifyCode::Clicked, -1, 0},
                               Event{kButton, NotifyCode::Clicked, -1, 0}));
}

TEST_F(BindingTest, TypingIsReportedAndLeavingTheEditToo) {
  edit->setFocus();
  QTest::keyClicks(edit, "42");
  EXPECT_EQ(view.Text(kEdit), "42");
  // One notification per character typed. The assertion protects the access to got[1].
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].code, NotifyCode::EditChanged);
  // setFocus delivers the focus events before it returns, so the notification can be checked on
  // the next line without running the event loop.
  check->setFocus();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2].code, NotifyCode::KillFocus);
}

// From 50, Up takes one step to 49 and Page Down adds a page of 20, giving 69. Each key ends with
// its own end of scroll, and the events of line and page steps carry position 0: the page reads
// the new one from the view.
TEST_F(BindingTest, VerticalTrackbarKeysStepTowardsTheMinimumAtTheTop) {
  view.SetPos(kVertical, 50);
  vertical->setFocus();
  QTest::keyPress(vertical, Qt::Key_Up);
  QTest::keyRelease(vertical, Qt::Key_Up);
  // keyClick sends press and release together, so it yields the same pair of events as the two
  // separate calls above.
  QTest::keyClick(vertical, Qt::Key_PageDown);
  EXPECT_THAT(got, ElementsAre(Event{kVertical, NotifyCode::Scroll, kSbLineUp, 0},
                               Event{kVertical, NotifyCode::Scroll, kSbEndScroll, 0},
                               Event{kVertical, NotifyCode::Scroll, kSbPageDown, 0},
                               Event{kVertical, NotifyCode::Scroll, kSbEndScroll, 0}));
  EXPECT_EQ(view.Pos(kVertical), 69);
  // The thumb of a smaller value sits higher.
  const int at69 = vertical->ThumbRect().top();
  // The thumb is compared by its top edge at 69 and at 10, and not with fixed pixels, so the test
  // does not depend on the style's sizes.
  view.SetPos(kVertical, 10);
  EXPECT_LT(vertical->ThumbRect().top(), at69);
}

// The groove is filled on the value's side: from the minimum end to the
// thumb, or from the maximum end for a value that grows towards the top.
TEST_F(BindingTest, TrackbarFillsTheGrooveOnTheValuesSide) {
  view.SetRange(kVertical, 0, 100);
  // Half way along the range, so that there is groove on both sides of the thumb to look at.
  view.SetPos(kVertical, 50);
  vertical->setFixedHeight(200);
  // Counts the pixels in the highlight colour above or below the thumb. The thumb's own rows are
  // left out, as it could show that colour itself.
  auto filled = [&](bool above) {
    const QImage image = vertical->grab().toImage();
    const QRect thumb = vertical->ThumbRect();
    const QColor fill = vertical->palette().color(QPalette::Highlight);
    int count = 0;
    // QRect::bottom() is the last row inside the rectangle, so the part below starts one further
    // down.
    const int from = above ? 0 : thumb.bottom() + 1;
    const int to = above ? thumb.top() : image.height();
    for (int y = from; y < to; ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        // Painting may shade the colour, so a hue within 12 degrees counts: for a highlight of hue
        // 210 that is 198 to 222. The saturation limit keeps greyish pixels out.
        if (std::abs(c.hue() - fill.hue()) <= 12 && c.saturation() > 60) ++count;
      }
    return count;
  };
  // The minimum is at the top, so at first the fill lies above the thumb and none of it below.
  EXPECT_GT(filled(true), 0);
  EXPECT_EQ(filled(false), 0);
  view.SetFillFromMax(kVertical, true);
  EXPECT_TRUE(vertical->FillFromMax());
  EXPECT_EQ(filled(true), 0);
  EXPECT_GT(filled(false), 0);
  // Filling from the maximum changes the painting only: a smaller position still sits higher.
  const int at50 = vertical->ThumbRect().top();
  view.SetPos(kVertical, 10);
  EXPECT_LT(vertical->ThumbRect().top(), at50) << "the thumb stays where its position is";
}

// Every key that moves the thumb, and a value set by an assistive tool,
// reaches the view with its notifications.
TEST_F(BindingTest, EveryWayATrackbarsValueChangesReachesTheView) {
  // A key, the scroll code it must send and the position it must lead to from 50.
  struct Case {
    Qt::Key key;
    int code;
    int pos;
  };
  for (const Case& c : {Case{Qt::Key_Home, kSbTop, 0}, Case{Qt::Key_End, kSbBottom, 100},
                        Case{Qt::Key_PageUp, kSbPageUp, 30}, Case{Qt::Key_PageDown, kSbPageDown, 70},
                        Case{Qt::Key_Left, kSbLineUp, 49}, Case{Qt::Key_Right, kSbLineDown, 51}}) {
    SCOPED_TRACE(c.key);
    view.SetPos(kHorizontal, 50);
    // Cleared so that the exact match below sees this key's events alone and not those of the
    // round before.
    got.clear();
    horizontal->setFocus();
    QTest::keyClick(horizontal, c.key);
    EXPECT_EQ(view.Pos(kHorizontal), c.pos);
    // The view and the widget are both checked, since a key could move the thumb without the view
    // hearing of it.
    EXPECT_EQ(horizontal->value(), c.pos);
    EXPECT_THAT(got, ElementsAre(Event{kHorizontal, NotifyCode::Scroll, c.code, 0},
                                 Event{kHorizontal, NotifyCode::Scroll, kSbEndScroll, 0}));
  }
  view.SetPos(kHorizontal, 10);
  got.clear();
  QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(horizontal);
  ASSERT_NE(slider, nullptr);
  ASSERT_NE(slider->valueInterface(), nullptr);
  // Unlike a key, a value set by a tool is a jump: it is sent as a thumb position and carries the
  // new value, 40, in the event.
  slider->valueInterface()->setCurrentValue(40);
  EXPECT_EQ(view.Pos(kHorizontal), 40);
  EXPECT_THAT(got, ElementsAre(Event{kHorizontal, NotifyCode::Scroll, kSbThumbPosition, 40},
                               Event{kHorizontal, NotifyCode::Scroll, kSbEndScroll, 0}));
  got.clear();
  view.SetPos(kHorizontal, 60);
  EXPECT_THAT(got, IsEmpty()) << "a value set by code stays unreported";
}

TEST_F(BindingTest, AClickBesideTheThumbStepsAPage) {
  view.SetPos(kHorizontal, 0);
  // With the thumb at the left end, a point 5 pixels before the right edge is surely on the groove
  // beyond it.
  QTest::mouseClick(horizontal, Qt::LeftButton, {}, QPoint(horizontal->width() - 5, horizontal->height() / 2));
  EXPECT_THAT(got, ElementsAre(Event{kHorizontal, NotifyCode::Scroll, kSbPageDown, 0},
                               Event{kHorizontal, NotifyCode::Scroll, kSbEndScroll, 0}));
  // A page from 0 gives 20; the thumb does not jump to the place clicked.
  EXPECT_EQ(view.Pos(kHorizontal), 20);
}

TEST_F(BindingTest, DraggingTheThumbTracksAndEndsWithThumbPosition) {
  view.SetPos(kHorizontal, 0);
  const QPoint thumb = horizontal->ThumbRect().center();
  QTest::mousePress(horizontal, Qt::LeftButton, {}, thumb);
  // The pointer goes 50 pixels past the right edge, and the position must stop at the maximum of
  // 100. The single move gives a single tracking event.
  QTest::mouseMove(horizontal, QPoint(horizontal->width() + 50, thumb.y()));
  QTest::mouseRelease(horizontal, Qt::LeftButton, {}, QPoint(horizontal->width() + 50, thumb.y()));
  // Tracking and the final thumb position carry the value; the end of the scroll carries 0.
  EXPECT_THAT(got, ElementsAre(Event{kHorizontal, NotifyCode::Scroll, kSbThumbTrack, 100},
                               Event{kHorizontal, NotifyCode::Scroll, kSbThumbPosition, 100},
                               Event{kHorizontal, NotifyCode::Scroll, kSbEndScroll, 0}));
}

TEST_F(BindingTest, SpinArrowGivesThumbPositionThenEndScroll) {
  view.SetPos(kSpin, 50);
  QTest::mouseClick(spin->UpArrow(), Qt::LeftButton);
  // Both events carry the new position here, whereas a trackbar's end of scroll carries 0.
  EXPECT_THAT(got, ElementsAre(Event{kSpin, NotifyCode::Scroll, kSbThumbPosition, 49},
                               Event{kSpin, NotifyCode::Scroll, kSbEndScroll, 49}))
      << "the default range 100..0 makes the up arrow lower the position";
  EXPECT_EQ(view.Pos(kSpin), 49);
}

// Three clicks, one notification: the first selects tab 2, the second meets the tab already
// selected, and the third meets a disabled one.
TEST_F(BindingTest, TabRowSelectionIsExclusiveClearableAndSkipsDisabledTabs) {
  view.SetItemData(kTabs, 3, 77);
  view.EnableItem(kTabs, 1, false);
  QTest::mouseClick(tabs->Button(2), Qt::LeftButton);
  QTest::mouseClick(tabs->Button(2), Qt::LeftButton);
  QTest::mouseClick(tabs->Button(1), Qt::LeftButton);
  EXPECT_THAT(got, ElementsAre(Event{kTabs, NotifyCode::SelectionChanged, -1, 0}));
  EXPECT_EQ(view.CurSel(kTabs), 2);
  EXPECT_TRUE(tabs->Button(2)->isChecked()) << "a click on the selected tab keeps it selected";
  EXPECT_FALSE(tabs->Button(1)->isEnabled());

  // An index of -1 leaves the row without a selection, which no click by the user can do.
  view.SetCurSel(kTabs, -1);
  for (int i = 0; i < tabs->Count(); ++i) EXPECT_FALSE(tabs->Button(i)->isChecked());
  // The data was stored at the start and has to survive disabling, clicks and the cleared
  // selection.
  EXPECT_EQ(view.ItemData(kTabs, 3), 77);

  tabs->SetImages({ProgramIcon()});
  // The second number is the item and the third the picture's index in the list given to
  // SetImages. Item 3 was given no picture, so its icon stays null.
  view.SetItemImage(kTabs, 0, 0);
  EXPECT_FALSE(tabs->Button(0)->icon().isNull());
  EXPECT_TRUE(tabs->Button(3)->icon().isNull());
}

TEST_F(BindingTest, ListSelectionAndDoubleClickByTheUser) {
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Down);
  // back() on an empty vector is undefined, hence the assertion. Only the last event is compared,
  // so the test leaves open how many come before it.
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().code, NotifyCode::SelectionChanged);
  EXPECT_EQ(view.CurSel(kList), list->currentRow());
  const QRect row = list->visualItemRect(list->item(2));
  // Mouse events go to the viewport, the child widget in which an item view receives them. A real
  // double click begins with a single one, so that is sent first.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
  EXPECT_EQ(got.back().code, NotifyCode::DoubleClicked);
}

TEST_F(BindingTest, RebindingAnIdMovesItToTheNewWidget) {
  auto* other = new QComboBox(dialog.get());
  // The id is known already, so the state now flows the other way: the new widget is filled from
  // the view, with the two texts added in SetUp.
  binding->Bind(kCombo, other);
  EXPECT_EQ(other->count(), 2) << "a known id shows the view's state";
  view.SetCurSel(kCombo, 1);
  EXPECT_EQ(other->currentIndex(), 1);
  // The old box never had a selection, so -1 shows that the change to index 1 did not reach it.
  EXPECT_EQ(combo->currentIndex(), -1) << "the old widget is no longer bound";
}

TEST_F(BindingTest, AWidgetBoundBeforeItHasAParentCountsAsVisible) {
  auto* late = new TabRow;
  binding->Bind(4711, late);
  // The view's flag says whether the control is meant to be shown, not whether it is on screen
  // now. Showing a widget without a parent would open it as a window, so the binding must hold
  // back.
  EXPECT_TRUE(view.IsVisible(4711));
  EXPECT_FALSE(late->isVisible()) << "binding does not open it as a window";
  // The layout makes the dialog the parent, which from then on owns the tab row.
  dialog->layout()->addWidget(late);
  late->show();
  view.Show(4711, false);
  EXPECT_TRUE(late->isHidden());
  view.Show(4711, true);
  EXPECT_TRUE(late->isVisible());
}

// Two radio groups of one page placed on the same parent (as a dialog
// template places them), and two radios of no declared group.
TEST(RadioGroups, TheViewsGroupsDecideWhateverTheParent) {
  qzui::testing::EnsureApplication();
  QWidget page;
  page.resize(320, 240);
  ControlView view;
  const std::vector<ControlId> units{11, 12, 13, 14}, colours{21, 22, 23}, loose{31, 32};
  std::map<ControlId, QRadioButton*> radios;
  // Nine buttons, 22 pixels apart: the last starts at 180 and ends at 200, inside the page's 240.
  int y = 4;
  for (const auto* ids : {&units, &colours, &loose}) {
    for (ControlId id : *ids) {
      auto* r = new QRadioButton(QString::number(id), &page);
      r->setGeometry(8, y, 120, 20);
      SetControlId(r, id);
      radios[id] = r;
      y += 22;
    }
  }
  // Only two of the three lists are declared; the ids in loose are left to the rule for undeclared
  // buttons.
  view.DeclareRadioGroup(units);
  view.DeclareRadioGroup(colours);
  ControlBinding binding(view);
  binding.BindChildren(&page);
  std::vector<ControlId> clicked;
  view.SetHandler([&](const Notification& n) { clicked.push_back(n.id); });
  // The handler is set by now, yet the final list of clicks must not contain these two choices
  // made by code.
  CheckIndex(view, RadioGroup{units}, 0);
  CheckIndex(view, RadioGroup{colours}, 1);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  const auto click = [&](ControlId id) {
    QTest::mouseClick(radios[id], Qt::LeftButton, {}, QPoint(6, radios[id]->height() / 2));
  };

  click(12);  // "Intensity"
  click(23);  // "Green"
  EXPECT_EQ(CheckedIndex(view, RadioGroup{units}), 1);
  EXPECT_EQ(CheckedIndex(view, RadioGroup{colours}), 2);
  // Compares every button with the view, so a button unchecked on only one side is found.
  for (const auto& [id, r] : radios) EXPECT_EQ(r->isChecked(), view.Check(id) == 1) << id;
  EXPECT_FALSE(radios[22]->isChecked());
  EXPECT_TRUE(radios[12]->isChecked());

  click(23);  // a checked radio stays checked
  EXPECT_TRUE(radios[23]->isChecked());
  EXPECT_EQ(view.Check(23), 1);

  // Radios without a declared group: one group per parent, the others untouched.
  click(31);
  // Checks 32 and thereby unchecks 31, the other button without a declared group on this parent.
  click(32);
  EXPECT_EQ(view.Check(31), 0);
  EXPECT_EQ(view.Check(32), 1);
  EXPECT_FALSE(radios[31]->isChecked());
  EXPECT_EQ(CheckedIndex(view, RadioGroup{units}), 1);
  EXPECT_EQ(CheckedIndex(view, RadioGroup{colours}), 2);
  // Five clicks give five entries. 23 appears twice, since a click on a checked radio button is
  // reported although nothing changes; a button that loses its check is not reported.
  EXPECT_THAT(clicked, ElementsAre(12, 23, 23, 31, 32));
  qzui::testing::SaveScreenshot(&page);
}

// Radio buttons are announced as radio buttons, and the arrow keys check
// the next one of the view's group, also across parents, as a click does.
TEST(RadioGroups, ButtonsKeepTheirRoleAndTheirArrowKeys) {
  qzui::testing::EnsureApplication();
  QWidget page;
  page.resize(320, 240);
  auto* upper = new QGroupBox("Upper", &page);
  upper->setGeometry(4, 4, 300, 80);
  auto* lower = new QGroupBox("Lower", &page);
  lower->setGeometry(4, 90, 300, 140);
  ControlView view;
  // The memories run over both boxes, 11 and 12 in the upper and 13 in the lower, while the
  // objectives share the upper box with them. Neither the parent alone nor the position can tell
  // the groups apart.
  const std::vector<ControlId> memories{11, 12, 13}, objectives{21, 22}, loose{31, 32};
  std::map<ControlId, QRadioButton*> radios;
  auto place = [&](ControlId id, QWidget* parent, int x, int y) {
    auto* r = new QRadioButton(QString::number(id), parent);
    r->setGeometry(x, y, 100, 20);
    SetControlId(r, id);
    radios[id] = r;
  };
  place(11, upper, 8, 20);
  place(12, upper, 8, 44);
  place(21, upper, 150, 20);
  place(22, upper, 150, 44);
  place(13, lower, 8, 20);
  place(31, lower, 150, 20);
  place(32, lower, 150, 44);
  ControlBinding binding(view);
  binding.BindChildren(&page);
  // Groups declared after the binding count as well.
  view.DeclareRadioGroup(memories);
  view.DeclareRadioGroup(objectives);
  std::vector<ControlId> clicked;
  view.SetHandler([&](const Notification& n) { clicked.push_back(n.id); });
  CheckIndex(view, RadioGroup{memories}, 0);
  CheckIndex(view, RadioGroup{objectives}, 0);
  // A checked button outside the declared groups, in the same box as 13. It must keep its check
  // when 13 is chosen.
  view.SetCheck(31, 1);
  page.show();
  page.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&page));

  // The binding takes over the grouping of these buttons; a tool must go on seeing radio buttons
  // all the same.
  for (const auto& [id, r] : radios) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(r);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::RadioButton) << id;
  }

  radios[11]->setFocus();
  QTest::keyClick(radios[11], Qt::Key_Down);
  EXPECT_EQ(CheckedIndex(view, RadioGroup{memories}), 1);
  // The key goes to 12, because the step before moved the focus there along with the check.
  QTest::keyClick(radios[12], Qt::Key_Down);
  EXPECT_EQ(CheckedIndex(view, RadioGroup{memories}), 2) << "into the other group box";
  EXPECT_TRUE(radios[13]->hasFocus());
  EXPECT_EQ(CheckedIndex(view, RadioGroup{objectives}), 0) << "another group stays";
  EXPECT_EQ(view.Check(31), 1);
  for (const auto& [id, r] : radios) EXPECT_EQ(r->isChecked(), view.Check(id) == 1) << id;
  // One entry for each button an arrow key checked; the buttons left behind send nothing.
  EXPECT_THAT(clicked, ElementsAre(12, 13));

  // The view may leave a group without a checked button.
  view.SetCheck(13, 0);
  EXPECT_FALSE(radios[13]->isChecked());
  EXPECT_EQ(CheckedIndex(view, RadioGroup{memories}), -1);
  qzui::testing::SaveScreenshot(&page);
}

// The arrow keys step through a group in its order, both ways, whatever
// way its buttons are placed (a row, a column): a disabled or hidden button
// is passed over, the end goes round to the start; radio buttons and
// push-like buttons of a group alike. A push button of no group keeps Qt's
// keys.
TEST(RadioGroups, ArrowKeysStepThroughAGroupBothWaysWhereverItsButtonsAre) {
  qzui::testing::EnsureApplication();
  struct Case {
    const char* what;
    bool row;       // the buttons side by side, else one above the other
    bool pushLike;  // checkable push buttons of a declared group
  } cases[] = {{"radios in a row", true, false},
               {"radios in a column", false, false},
               {"push-like buttons in a row", true, true}};
  // Page, view and binding are made anew for each case. The binding is declared last and so
  // destroyed first, before the view and the widgets it uses.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget page;
    page.resize(600, 240);
    ControlView view;
    const std::vector<ControlId> ids{11, 12, 13, 14};
    std::map<ControlId, QAbstractButton*> buttons;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      // Both branches are cast to the common base, as a conditional expression needs one type for
      // its two results.
      QAbstractButton* b = c.pushLike ? static_cast<QAbstractButton*>(new QPushButton(&page))
                                      : static_cast<QAbstractButton*>(new QRadioButton(&page));
      b->setText(QString::number(ids[i]));
      b->setCheckable(true);
      const int at = static_cast<int>(i);
      // In a row the buttons start at x 8, 118, 228 and 338; in a column at y 8, 34, 60 and 86.
      b->setGeometry(c.row ? 8 + 110 * at : 8, c.row ? 8 : 8 + 26 * at, 100, 22);
      SetControlId(b, ids[i]);
      buttons[ids[i]] = b;
    }
    auto* other = new QPushButton("Other", &page);
    other->setGeometry(8, 200, 100, 22);
    SetControlId(other, 40);
    // The radio buttons are left undeclared on purpose: their common parent makes them a group.
    // Push buttons need the declaration, or they would be independent switches.
    if (c.pushLike) view.DeclareRadioGroup(ids);
    ControlBinding binding(view);
    binding.BindChildren(&page);
    // Disabled for the whole case, so each pass between 12 and 14 has to step over it.
    view.Enable(13, false);
    std::vector<ControlId> clicked;
    view.SetHandler([&](const Notification& n) {
      clicked.push_back(n.id);
      // A page chooses its push-like button as the one of its group.
      if (c.pushLike) view.CheckRadio(n.id);
    });
    CheckIndex(view, RadioGroup{ids}, 0);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    const auto key = [&](int k) {
      // The key is sent to whatever has the focus now, since each arrow moves it. That makes a
      // wrong focus show up as a wrong choice at the next step.
      QWidget* focus = QApplication::focusWidget();
      ASSERT_NE(focus, nullptr);
      QTest::keyClick(focus, static_cast<Qt::Key>(k));
    };
    // Gives the place in ids and not the id: 3 stands for button 14, and -1 would mean that none
    // is checked.
    const auto checked = [&] { return CheckedIndex(view, RadioGroup{ids}); };
    buttons[11]->setFocus();
    key(Qt::Key_Down);
    EXPECT_EQ(checked(), 1);
    EXPECT_TRUE(buttons[12]->hasFocus());
    key(Qt::Key_Right);  // past the disabled 13
    EXPECT_EQ(checked(), 3);
    key(Qt::Key_Down);  // round to the start
    EXPECT_EQ(checked(), 0);
    EXPECT_TRUE(buttons[11]->hasFocus());
    key(Qt::Key_Up);  // round to the end
    EXPECT_EQ(checked(), 3);
    // Backwards from 14 past the disabled 13 to 12, index 1.
    key(Qt::Key_Left);
    EXPECT_EQ(checked(), 1);
    // The button is hidden while the focus is on 12, so the focus does not have to move because of
    // it.
    view.Show(14, false);
    // The first key goes from 12 to 11, the second round the start, past the hidden 14 and the
    // disabled 13, back to 12.
    key(Qt::Key_Up);
    key(Qt::Key_Up);  // past the hidden 14
    EXPECT_EQ(checked(), 1);
    for (const auto& [id, b] : buttons) EXPECT_EQ(b->isChecked(), view.Check(id) == 1) << id;
    // Seven keys, seven entries: every step checks exactly one button and skipped buttons are
    // never reported on the way.
    EXPECT_THAT(clicked, ElementsAre(12, 14, 11, 14, 12, 11, 12));
    // A button of no group: the arrow moves on as Qt moves it, choosing nothing.
    other->setFocus();
    key(Qt::Key_Right);
    // Index 1 is still button 12, so the key on the other button did not touch the group's choice,
    // wherever the focus went.
    EXPECT_EQ(checked(), 1);
  }
}

}  // namespace
