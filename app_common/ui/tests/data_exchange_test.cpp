// Radio groups as an index in tab order and the exchange of control values
// with a page's members in both directions.
#include <gmock/gmock.h>

#include <string>

#include "app_common/ui/ui_model.h"

using namespace qzui;

namespace {

// Checks how values travel between a page's members and its controls. One Exchange function lists
// every pairing of control and member, and the direction held by the DataExchange decides which
// side is written. Numbers pass through the text of their control, so reading back can fail; the
// exchange then reports the control concerned and leaves that member alone. Radio groups travel as
// an index into their list of ids.
constexpr ControlId kLeft = 10, kRight = 11, kBoth = 12, kExpert = 20, kName = 21, kSpeed = 22, kFactor = 23,
                    kMode = 24, kSlider = 25;

// The starting values differ from those the round trip uses, so a member that was not copied shows
// up in the comparison.
struct PageMembers {
  int side = -1;
  bool expert = false;
  std::string name;
  std::int32_t speed = 0;
  double factor = 0;
  int mode = -1;
  int sliderPos = 0;

  void Exchange(DataExchange& dx) {
    dx.Radio(RadioGroup{{kLeft, kRight, kBoth}}, side);
    dx.Check(kExpert, expert);
    dx.Text(kName, name);
    dx.Int(kSpeed, speed);
    dx.Double(kFactor, factor);
    dx.ComboIndex(kMode, mode);
    dx.SliderPos(kSlider, sliderPos);
  }
};

class DataExchangeTest : public ::testing::Test {
 protected:
  // kName, kSpeed and kFactor are not declared here, yet the tests set and read their text. The
  // combo box needs its two lines for index 1 to exist.
  DataExchangeTest() {
    for (ControlId id : {kLeft, kRight, kBoth}) view.Declare(id, ControlKind::RadioButton);
    view.Declare(kExpert, ControlKind::CheckBox);
    view.Declare(kMode, ControlKind::ComboBox);
    view.Declare(kSlider, ControlKind::Trackbar);
    for (const char* s : {"Raise", "Lower"}) view.AddString(kMode, s);
  }
  // A new DataExchange serves each pass. The failed control is copied out before it goes, so
  // failed describes the latest pass.
  bool Exchange(PageMembers& m, ExchangeDirection d) {
    DataExchange dx(view, d);
    m.Exchange(dx);
    failed = dx.FailedControl();
    return dx.Ok();
  }
  ControlView view;
  ControlId failed = 0;
};

TEST_F(DataExchangeTest, RadioGroupIsMinusOneWhenNoneIsChecked) {
  const RadioGroup group{{kLeft, kRight, kBoth}};
  EXPECT_EQ(CheckedIndex(view, group), -1);
  CheckIndex(view, group, 2);
  EXPECT_EQ(CheckedIndex(view, group), 2);
  EXPECT_EQ(view.Check(kLeft) + view.Check(kRight), 0);
  CheckIndex(view, group, -1);
  EXPECT_EQ(CheckedIndex(view, group), -1);
}

TEST_F(DataExchangeTest, MembersGoToTheControlsAndComeBack) {
  PageMembers in{1, true, "Exit 2", -250, 0.1, 1, 33};
  ASSERT_TRUE(Exchange(in, ExchangeDirection::ToControls));
  EXPECT_EQ(view.Check(kRight), 1);
  EXPECT_EQ(view.Check(kExpert), 1);
  EXPECT_EQ(view.Text(kSpeed), "-250");
  EXPECT_EQ(view.Text(kFactor), "0.1");
  EXPECT_EQ(view.CurSel(kMode), 1);
  EXPECT_EQ(view.Pos(kSlider), 33);

  PageMembers out;
  ASSERT_TRUE(Exchange(out, ExchangeDirection::FromControls));
  EXPECT_EQ(out.side, 1);
  EXPECT_TRUE(out.expert);
  EXPECT_EQ(out.name, "Exit 2");
  EXPECT_EQ(out.speed, -250);
  // Compared exactly, without a tolerance: the text must lose no digits on the way out.
  EXPECT_EQ(out.factor, 0.1) << "the text reads back as the same double";
  EXPECT_EQ(out.mode, 1);
  EXPECT_EQ(out.sliderPos, 33);
}

TEST_F(DataExchangeTest, UserEditsAreReadBack) {
  // Blanks around a number and an exponent are accepted. No radio button is checked and no mode is
  // chosen here, and neither makes the exchange fail.
  view.UserEdit(kSpeed, "  42 ");
  view.UserEdit(kFactor, "2.5e-3");
  view.UserClick(kExpert);
  PageMembers m;
  ASSERT_TRUE(Exchange(m, ExchangeDirection::FromControls));
  EXPECT_EQ(m.speed, 42);
  EXPECT_DOUBLE_EQ(m.factor, 0.0025);
  EXPECT_TRUE(m.expert);
}

TEST_F(DataExchangeTest, TextThatIsNoNumberFailsAndKeepsTheMember) {
  // No digits, trailing letters, 2^32 (too large for 32 bits) and a doubled sign.
  for (const char* bad : {"", "12a", "4294967296", "--1"}) {
    view.SetText(kSpeed, bad);
    view.SetText(kFactor, "1");
    PageMembers m;
    // 7 is not the member's default, so a reset to 0 would be noticed as well as a wrong parse.
    m.speed = 7;
    EXPECT_FALSE(Exchange(m, ExchangeDirection::FromControls)) << bad;
    EXPECT_EQ(failed, kSpeed) << bad;
    EXPECT_EQ(m.speed, 7) << bad;
  }
  view.SetText(kSpeed, "1");
  view.SetText(kFactor, "x");
  PageMembers m;
  EXPECT_FALSE(Exchange(m, ExchangeDirection::FromControls));
  EXPECT_EQ(failed, kFactor);
}

}  // namespace
