// The control view: values set by code notify nobody; user actions store
// what the user did and then notify the page.
#include <gmock/gmock.h>

#include <functional>
#include <vector>

#include "app_common/ui/ui_model.h"

using namespace qzui;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Drives one ControlView through its two entrances and checks what each tells the page. Calls such
// as SetCurSel and SetPos stand for code: they change the stored state, reach registered observers
// and leave the handler alone. Calls beginning with User stand for the person at the screen: they
// store the new state first and then run the handler, unless the control is disabled. The
// fixture's handler collects the notifications, so a test acts on the view and then compares that
// record with the state the view holds.
constexpr ControlId kCombo = 1001, kCheck = 1002, kSlider = 1003, kSpin = 1004, kEdit = 1005, kTabs = 1006;
constexpr ControlId kRadioA = 1010, kRadioB = 1011, kRadioC = 1012;

struct AspectRecorder : ControlObserver {
  void ControlChanged(ControlId id, Aspect aspect) override { seen.push_back({id, aspect}); }
  std::vector<std::pair<ControlId, Aspect>> seen;
};

// The handler adds one entry to got and one to selectionSeen per notification, so the same index
// in both belongs to the same event. It captures this, which is why the view and both records live
// in the fixture together.
class ControlViewTest : public ::testing::Test {
 protected:
  ControlViewTest() {
    view.Declare(kCombo, ControlKind::ComboBox);
    view.Declare(kCheck, ControlKind::CheckBox);
    view.Declare(kSlider, ControlKind::Trackbar);
    view.Declare(kSpin, ControlKind::Spin);
    view.Declare(kEdit, ControlKind::Edit);
    view.Declare(kTabs, ControlKind::TabRow);
    for (ControlId id : {kRadioA, kRadioB, kRadioC}) view.Declare(id, ControlKind::RadioButton);
    view.DeclareRadioGroup({kRadioA, kRadioB, kRadioC});
    for (const char* s : {"one", "two", "three"}) view.AddString(kCombo, s);
    for (const char* s : {"BF", "DF", "PH"}) view.AddString(kTabs, s);
    view.SetHandler([this](const Notification& n) {
      got.push_back(n);
      // What the page sees when its handler runs.
      selectionSeen.push_back(view.CurSel(n.id));
    });
  }
  ControlView view;
  std::vector<Notification> got;
  std::vector<int> selectionSeen;
};

TEST_F(ControlViewTest, ValuesSetByCodeNotifyNobody) {
  // The setters run in this order on one view. ResetContent stands last because it empties the
  // combo box that earlier entries select in.
  const std::vector<std::function<void()>> settersFromCode = {
      [&] { view.SetCurSel(kCombo, 2); },        [&] { view.SetCurSel(kTabs, -1); },
      [&] { view.SetCheck(kCheck, 1); },         [&] { view.SetPos(kSlider, 40); },
      [&] { view.SetPos(kSpin, 7); },            [&] { view.SetText(kEdit, "12"); },
      [&] { view.SelectString(kCombo, -1, "t"); }, [&] { CheckIndex(view, RadioGroup{{kRadioA, kRadioB}}, 1); },
      [&] { view.SetRange(kSlider, 0, 10); },    [&] { view.ResetContent(kCombo); },
  };
  // got is looked at once, after the whole list; the id and code of an entry found there point to
  // the setter that notified.
  for (const auto& set : settersFromCode) set();
  EXPECT_THAT(got, IsEmpty());
}

TEST_F(ControlViewTest, ObserversHearEveryChangeByCode) {
  // The view holds a plain pointer to this local object, so it is removed before the test ends.
  // The SetText after the removal must add no entry, which proves that the removal took effect.
  AspectRecorder rec;
  view.AddObserver(&rec);
  view.SetCurSel(kCombo, 1);
  view.Enable(kEdit, false);
  view.SetPos(kSlider, 3);
  view.RemoveObserver(&rec);
  view.SetText(kEdit, "x");
  EXPECT_THAT(rec.seen, ElementsAre(std::pair{kCombo, Aspect::Selection}, std::pair{kEdit, Aspect::Enabled},
                                    std::pair{kSlider, Aspect::Scroll}));
}

TEST_F(ControlViewTest, UserSelectionIsStoredBeforeThePageIsTold) {
  view.UserSelect(kCombo, 2);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, kCombo);
  EXPECT_EQ(got[0].code, NotifyCode::SelectionChanged);
  // selectionSeen was read inside the handler. A view that notified first and stored afterwards
  // would give -1 here, while the checks on got would still pass.
  EXPECT_EQ(selectionSeen[0], 2);
}

TEST_F(ControlViewTest, CheckBoxAndRadioClicksToggleBeforeThePageIsTold) {
  view.UserClick(kCheck);
  EXPECT_EQ(view.Check(kCheck), 1);
  view.UserClick(kCheck);
  EXPECT_EQ(view.Check(kCheck), 0);

  view.SetCheck(kRadioA, 1);
  view.UserClick(kRadioC);
  const RadioGroup group{{kRadioA, kRadioB, kRadioC}};
  // The index counts positions in the group's list, not control ids: kRadioC is third, hence 2.
  // The count of 3 below is two check box clicks and one radio click; SetCheck adds nothing.
  EXPECT_EQ(CheckedIndex(view, group), 2);
  EXPECT_EQ(view.Check(kRadioA), 0) << "the group's other buttons are unchecked";
  EXPECT_EQ(got.size(), 3u);
}

TEST_F(ControlViewTest, DisabledControlsTakeNoUserAction) {
  // Each of the four user actions is tried on a disabled control. Neither the handler nor the
  // stored state may notice, so the values below are still the starting ones.
  for (ControlId id : {kCombo, kCheck, kSlider, kEdit}) view.Enable(id, false);
  view.UserSelect(kCombo, 1);
  view.UserClick(kCheck);
  view.UserScroll(kSlider, kSbThumbPosition, 50);
  view.UserEdit(kEdit, "abc");
  EXPECT_THAT(got, IsEmpty());
  EXPECT_EQ(view.CurSel(kCombo), -1);
  EXPECT_EQ(view.Check(kCheck), 0);
  EXPECT_EQ(view.Pos(kSlider), 0);
  EXPECT_EQ(view.Text(kEdit), "");
}

TEST_F(ControlViewTest, TabRowSelectionIsClearableAndSkipsDisabledAndCurrentTabs) {
  view.SetCurSel(kTabs, 1);
  EXPECT_TRUE(view.SetCurSel(kTabs, -1));
  EXPECT_EQ(view.CurSel(kTabs), -1);

  view.EnableItem(kTabs, 2, false);
  view.UserSelect(kTabs, 2);
  EXPECT_THAT(got, IsEmpty()) << "a disabled tab cannot be chosen";
  // The selection was cleared above, so choosing tab 0 is a real change and notifies; the second
  // call finds 0 already selected and does not.
  view.UserSelect(kTabs, 0);
  view.UserSelect(kTabs, 0);
  EXPECT_EQ(got.size(), 1u) << "clicking the selected tab again tells nothing";

  EXPECT_TRUE(view.SetItemData(kTabs, 1, 4711));
  EXPECT_TRUE(view.SetItemImage(kTabs, 1, 3));
  EXPECT_EQ(view.ItemData(kTabs, 1), 4711);
  EXPECT_EQ(view.State(kTabs).items[1].image, 3);
  EXPECT_FALSE(view.IsItemEnabled(kTabs, 2));
}

TEST_F(ControlViewTest, SelectionFollowsItsLine) {
  view.SetCurSel(kCombo, 1);  // "two"
  view.InsertString(kCombo, 0, "zero");
  EXPECT_EQ(view.ItemText(kCombo, view.CurSel(kCombo)), "two");
  view.DeleteString(kCombo, 0);
  EXPECT_EQ(view.ItemText(kCombo, view.CurSel(kCombo)), "two");
  EXPECT_EQ(view.DeleteString(kCombo, 1), 2);
  EXPECT_EQ(view.CurSel(kCombo), -1) << "deleting the selected line clears the selection";
  EXPECT_EQ(view.DeleteString(kCombo, 5), -1);
}

TEST_F(ControlViewTest, SelectingALineThatDoesNotExistClearsTheSelection) {
  view.SetCurSel(kCombo, 1);
  EXPECT_FALSE(view.SetCurSel(kCombo, 3));
  EXPECT_EQ(view.CurSel(kCombo), -1);
  EXPECT_EQ(view.SelectString(kCombo, -1, "x"), -1);
  // The search ignores case and matches the start of a line: "TH" passes over "two" and finds
  // "three" at 2.
  EXPECT_EQ(view.SelectString(kCombo, -1, "TH"), 2);
  EXPECT_EQ(view.CurSel(kCombo), 2);
}

TEST_F(ControlViewTest, PositionsStayWithinTheRange) {
  view.SetRange(kSlider, 10, 20);
  view.SetPos(kSlider, 99);
  EXPECT_EQ(view.Pos(kSlider), 20);
  view.SetRange(kSlider, 0, 5);
  EXPECT_EQ(view.Pos(kSlider), 5) << "a narrower range pulls the position in";
  // A spin's range may run either way round.
  view.SetPos(kSpin, 150);
  EXPECT_EQ(view.Pos(kSpin), 100);
  view.SetPos(kSpin, -3);
  EXPECT_EQ(view.Pos(kSpin), 0);
}

TEST_F(ControlViewTest, ThePageSizeFollowsTheRangeUntilCodeSetsIt) {
  // The page is a fifth of the range: 1000 / 5 = 200. Once code has set 10, the range of 500 no
  // longer turns it into 100.
  view.SetRange(kSlider, 0, 1000);
  EXPECT_EQ(view.State(kSlider).scroll.page, 200);
  view.SetPageSize(kSlider, 10);
  view.SetRange(kSlider, 0, 500);
  EXPECT_EQ(view.State(kSlider).scroll.page, 10);
}

TEST_F(ControlViewTest, ScrollNotificationsCarryThePositionOnlyForThumbCodesAndSpins) {
  view.UserScroll(kSlider, kSbThumbTrack, 30);
  // A line code moves the control to 31 but reports position 0, so a handler that needs the
  // position for such codes must read it from the view.
  view.UserScroll(kSlider, kSbLineDown, 31);
  view.UserScroll(kSpin, kSbEndScroll, 12);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].position, 30);
  EXPECT_EQ(got[1].position, 0);
  EXPECT_EQ(view.Pos(kSlider), 31) << "the control holds the new position all the same";
  EXPECT_EQ(got[2].position, 12);
}

TEST_F(ControlViewTest, EditsReportTypingAndLeaving) {
  view.UserEdit(kEdit, "4.5");
  view.UserKillFocus(kEdit);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].code, NotifyCode::EditChanged);
  EXPECT_EQ(view.Text(kEdit), "4.5");
  EXPECT_EQ(got[1].code, NotifyCode::KillFocus);
}

}  // namespace
