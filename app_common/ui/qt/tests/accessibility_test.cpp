// What an assistive tool learns of the toolkit's controls through Qt's
// accessibility interface: roles, names (caption, tooltip, the label beside,
// the row and column of a grid, the layout's label), values, and actions
// that reach the page as a user's would; and the window check of the tests.
#include <gmock/gmock.h>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <functional>
#include <string>
#include <vector>

#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/qt/ui_qt.h"
#include "app_common/ui/scroll_codes.h"

using namespace qzui;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Builds small windows of controls and reads them back through QAccessible, comparing names,
// roles, values and the effect of actions. WithApplication makes the QApplication before a
// fixture's window exists, and At places widgets by pixel, because many names here follow from
// what lies beside, above or around a control. Where a ControlView and a ControlBinding take part,
// state goes in through the view, and actions done on the accessible interface must come back as
// notifications. The last test feeds faulty windows to AccessibilityFaults, the check that several
// other tests run over their whole window.
struct WithApplication {
  WithApplication() { qzui::testing::EnsureApplication(); }
};

// The interface belongs to Qt's accessibility cache, so callers must not delete it. Name uses the
// result without a null check, so it is meant for live widgets that have an interface.
QAccessibleInterface* Of(QObject* o) { return QAccessible::queryAccessibleInterface(o); }
QString Name(QObject* o) { return Of(o)->text(QAccessible::Name); }

// Makes a child of parent, which owns it, at a fixed place. The text is used for buttons and
// labels only; for another type, such as a combo box, it would be dropped silently, as the
// constexpr branch leaves setText out.
template <class W>
W* At(QWidget* parent, int x, int y, int w, int h, const QString& text = QString()) {
  auto* widget = new W(parent);
  if constexpr (std::is_base_of_v<QAbstractButton, W> || std::is_base_of_v<QLabel, W>) {
    if (!text.isEmpty()) widget->setText(text);
  }
  widget->setGeometry(x, y, w, h);
  return widget;
}

// What the handler keeps of a notification. The position is left out, so a test that cares for it
// reads it from the view; the defaulted comparison is what ElementsAre needs.
struct Heard {
  ControlId id;
  NotifyCode code;
  int scrollCode;
  friend bool operator==(const Heard&, const Heard&) = default;
};

// The application is a base class and not a member because bases are constructed before members:
// window is a QWidget and needs the QApplication to exist by then.
class AccessibilityTest : public ::testing::Test, private WithApplication {
 protected:
  // The window is sized but not shown. A test that depends on real visibility calls show() itself.
  void SetUp() override { window.resize(600, 400); }
  QWidget window;
};

// One window holds a case for each source of a name, spaced so that the cases do not name each
// other. The last check walks the whole window, so a control added here needs a name too.
TEST_F(AccessibilityTest, ControlsAreNamedByCaptionTooltipOrTheLabelBeside) {
  // A bitmap button shows no caption: its tooltip says what it is.
  auto* bitmap = At<CMappedBitmapButton>(&window, 10, 10, 40, 40, "ZDR");
  // The caption "ZDR" is set as well, so the test also proves that the tooltip wins over it for
  // this kind of button.
  bitmap->setToolTip("Focus drive");
  // A picture button with its label on the right.
  auto* higher = At<QPushButton>(&window, 10, 60, 40, 40);
  At<QLabel>(&window, 58, 70, 150, 20, "Higher Magnification");
  // The blanks pad the caption on screen; the name must come out as "40 x", trimmed at both ends
  // with the single blank inside kept.
  auto* padded = At<QRadioButton>(&window, 10, 110, 200, 22, "        40 x        ");
  // The line break is two characters, "\r\n", and has to become one blank: "microscope modules",
  // not two blanks, which the window check would report.
  auto* broken = At<QRadioButton>(&window, 10, 140, 200, 40, "of All microscope\r\nmodules");
  auto* mnemonic = At<QCheckBox>(&window, 10, 190, 200, 22, "&Expert mode");
  // A slider under its label, a numeric limit beside it names nothing.
  At<QLabel>(&window, 300, 10, 60, 18, "Speed");
  // The slider starts at y 30, just below the label "Speed" that ends at 28. The label "30000"
  // begins 4 pixels to its right, nearer than many labels that do name a control, and must still
  // be passed over as a figure.
  auto* speed = new Trackbar(Qt::Vertical, &window);
  speed->setGeometry(304, 30, 34, 120);
  At<QLabel>(&window, 342, 30, 50, 18, "30000");
  // An edit with its label on the left; a spin control against it.
  At<QLabel>(&window, 300, 170, 90, 22, "Chip type :");
  auto* edit = new QLineEdit(&window);
  edit->setGeometry(392, 170, 80, 24);
  // The edit ends at x 472 and the spin control begins at 474. Its left neighbour is thus the
  // edit, and it takes over the edit's name "Chip type" instead of looking for a label of its own.
  auto* spin = new SpinButton(&window);
  spin->setGeometry(474, 170, 16, 24);
  // Inside a group box drawn around it (a sibling).
  At<QGroupBox>(&window, 300, 220, 200, 80)->setTitle(" Dark flap ");
  // The combo box lies within the box's rectangle (300 to 500 across, 220 to 300 down) but is not
  // its child, so only the geometry can link the two. The blanks around the title are trimmed.
  auto* flap = At<QComboBox>(&window, 310, 250, 120, 24);
  flap->addItem("Open");
  // An explicit name wins.
  auto* named = At<QPushButton>(&window, 10, 230, 40, 40);
  named->setAccessibleName("Lower");
  // The binding names Qt's own edits.
  ControlView view;
  // The id has to be on the edit before BindChildren runs, since the binding goes by the ids it
  // finds on the widgets.
  ControlBinding binding(view);
  SetControlId(edit, 1);
  binding.BindChildren(&window);

  EXPECT_EQ(Name(bitmap), "Focus drive");
  EXPECT_EQ(Of(bitmap)->role(), QAccessible::Button);
  EXPECT_EQ(Name(higher), "Higher Magnification");
  EXPECT_EQ(Name(padded), "40 x");
  EXPECT_EQ(Of(padded)->role(), QAccessible::RadioButton);
  EXPECT_EQ(Name(broken), "of All microscope modules");
  EXPECT_EQ(Name(mnemonic), "Expert mode");
  // The "&" is gone from the name and turns up here as the shortcut. Both sides use the native
  // text, so the comparison holds whatever way the platform writes "Alt".
  EXPECT_EQ(Of(mnemonic)->text(QAccessible::Accelerator), QKeySequence("Alt+E").toString(QKeySequence::NativeText));
  EXPECT_EQ(Name(speed), "Speed");
  EXPECT_EQ(Of(speed)->role(), QAccessible::Slider);
  EXPECT_EQ(Name(edit), "Chip type");
  EXPECT_EQ(Name(spin), "Chip type") << "a spin control goes by the field it steps";
  EXPECT_EQ(Name(flap), "Dark flap");
  EXPECT_EQ(Of(flap)->text(QAccessible::Value), "Open") << "a combo box's line is its value, not its name";
  ASSERT_NE(Of(flap)->textInterface(), nullptr);
  // The end offset is exclusive: 0 to 4 covers the four letters of "Open".
  EXPECT_EQ(Of(flap)->textInterface()->text(0, 4), "Open");
  EXPECT_EQ(Name(named), "Lower");
  // The accessible tree is printed on failure, to show which node the fault line speaks of.
  EXPECT_THAT(qzui::testing::AccessibilityFaults(&window), IsEmpty()) << qzui::testing::AccessibleTree(&window);
}

// Rows start at y 34, 64 and 94. A name is made of the label at the left end of the row and the
// heading above the column, joined by a comma.
TEST_F(AccessibilityTest, ControlsOfAGridAreNamedByTheirRowAndColumn) {
  At<QLabel>(&window, 10, 10, 100, 20, "Components");
  At<QLabel>(&window, 315, 10, 90, 20, "Port");
  At<QLabel>(&window, 412, 10, 60, 20, "Connect!");
  std::vector<QComboBox*> ports;
  std::vector<QCheckBox*> boxes;
  int y = 34;
  for (const char* row : {"Lamp", "Focus", "1"}) {
    // The label sits 4 pixels lower than the combo boxes, so a row has to be matched by overlap
    // and not by equal tops.
    At<QLabel>(&window, 10, y + 4, 112, 20, row);
    // This combo box stands between the row's label and the port, so the search to the left must
    // go past another control to reach the label.
    At<QComboBox>(&window, 125, y, 180, 24)->addItem("HAL100");
    ports.push_back(At<QComboBox>(&window, 315, y, 90, 24));
    // The box spans x 432 to 452 under a heading from 412 to 472: they share a centre at 442 but
    // not a left edge.
    boxes.push_back(At<QCheckBox>(&window, 432, y + 2, 20, 20));
    y += 30;
  }
  EXPECT_EQ(Name(ports[0]), "Lamp, Port") << "the heading just above does not hide the row";
  EXPECT_EQ(Name(ports[1]), "Focus, Port");
  EXPECT_EQ(Name(boxes[1]), "Focus, Connect!");
  // The figure "1" counts here because it begins a row; a figure beside a slider, as in the test
  // before, names nothing.
  EXPECT_EQ(Name(boxes[2]), "1, Connect!") << "a number heads a row";
}

// No geometry is set here: the controls get their places from the layout alone, and so their order
// in a row.
TEST_F(AccessibilityTest, ControlsInALayoutAreNamedByWhatIsBeforeThemInTheirRow) {
  auto* grid = new QGridLayout(&window);
  grid->addWidget(new QLabel("Host name:"), 0, 0);
  auto* host = new QLineEdit;
  grid->addWidget(host, 0, 1);
  // The inner row is added to the grid before it is filled, and spans both columns. Widgets put
  // into it later still become children of the window, which then owns them.
  auto* row = new QHBoxLayout;
  grid->addLayout(row, 1, 0, 1, 2);
  row->addWidget(new QRadioButton("Vario TV adapter"));
  // A label holding only a figure stands directly before the spin control. The name must skip it
  // and come from the radio button further left.
  row->addWidget(new QLabel("0.80"));
  auto* spin = new SpinButton;
  row->addWidget(spin);
  row->addWidget(new QRadioButton("const. adapter"));
  auto* adapters = new QComboBox;
  row->addWidget(adapters);
  // The binding names Qt's own controls.
  ControlView view;
  ControlBinding binding(view);
  SetControlId(host, 5);
  binding.BindChildren(&window);
  EXPECT_EQ(Name(host), "Host name");
  EXPECT_EQ(Name(spin), "Vario TV adapter") << "past the value shown";
  EXPECT_EQ(Name(adapters), "const. adapter");
}

// A reader announces the text field of an editable combo box while one
// types in it: it goes by the box's name, and follows it.
TEST_F(AccessibilityTest, TheTextFieldOfAnEditableComboBoxGoesByTheBoxsName) {
  auto* label = At<QLabel>(&window, 10, 10, 100, 22);
  auto* combo = At<QComboBox>(&window, 112, 10, 120, 24);
  // The line edit exists only from this call on; before it lineEdit() returns null and the checks
  // below would crash.
  combo->setEditable(true);
  ControlView view;
  ControlBinding binding(view);
  binding.Bind(1, label);
  binding.Bind(2, combo);
  view.SetText(1, "Order No.:");
  EXPECT_EQ(Name(combo), "Order No.");
  EXPECT_EQ(Name(combo->lineEdit()), "Order No.");
  // The field is asked again after the change, because a name copied once at binding time would
  // still read "Order No.".
  view.SetText(1, "Type:");
  EXPECT_EQ(Name(combo->lineEdit()), "Type");
  EXPECT_THAT(qzui::testing::AccessibilityFaults(&window), IsEmpty());
}

TEST_F(AccessibilityTest, ANameFromALabelFollowsItsText) {
  auto* label = At<QLabel>(&window, 10, 10, 100, 22);
  auto* edit = At<QLineEdit>(&window, 112, 10, 100, 24);
  auto* slider = new Trackbar(Qt::Horizontal, &window);
  slider->setGeometry(214, 10, 100, 24);
  ControlView view;
  ControlBinding binding(view);
  binding.Bind(1, label);
  binding.Bind(2, edit);
  view.SetText(1, "Magnification:");
  EXPECT_EQ(Name(edit), "Magnification");
  // Only the closing blank and colon are cut off; the brackets belong to the name, giving "X
  // (mm)".
  view.SetText(1, "X (mm) :");
  EXPECT_EQ(Name(edit), "X (mm)");
  // Set past the binding, on the widget itself. The later label change must not overwrite it, so
  // the binding has to tell its own names from foreign ones.
  edit->setAccessibleName("Chip width");
  view.SetText(1, "Y (mm) :");
  EXPECT_EQ(Name(edit), "Chip width") << "a name of its own stays";
}

TEST_F(AccessibilityTest, TabRowItemsAreTabsAndPressingOneSelectsItForThePage) {
  auto* tabs = At<TabRow>(&window, 10, 10, 400, 30);
  ControlView view;
  // The kind is declared before Bind, so that the id is known as a tab row when the widget and its
  // items arrive.
  view.Declare(7, ControlKind::TabRow);
  ControlBinding binding(view);
  binding.Bind(7, tabs);
  for (const char* item : {"        4 x        ", "        10 x        ", "Immersion"}) view.AddString(7, item);
  view.SetCurSel(7, 0);
  std::vector<int> selected;
  // The handler reads the selection from the view and not from the notification, so it also proves
  // that the new state is stored before the page is told.
  view.SetHandler([&](const Notification& n) {
    if (n.code == NotifyCode::SelectionChanged) selected.push_back(view.CurSel(7));
  });

  QAccessibleInterface* list = Of(tabs);
  EXPECT_EQ(list->role(), QAccessible::PageTabList);
  // An assertion and not an expectation, since the loop below dereferences child(0) to child(2).
  ASSERT_EQ(list->childCount(), 3);
  std::vector<QString> names;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list->child(i)->role(), QAccessible::PageTab) << i;
    names.push_back(list->child(i)->text(QAccessible::Name));
  }
  EXPECT_THAT(names, ElementsAre("4 x", "10 x", "Immersion"));
  EXPECT_TRUE(list->child(0)->state().selected);
  EXPECT_FALSE(list->child(1)->state().selected);
  EXPECT_FALSE(list->child(0)->state().checkable) << "a tab, not a check box";

  QAccessibleActionInterface* press = list->child(1)->actionInterface();
  ASSERT_NE(press, nullptr);
  press->doAction(QAccessibleActionInterface::pressAction());
  // Exactly one entry: pressing tab 1 deselects tab 0 as well, but that must not be reported as a
  // second change.
  EXPECT_THAT(selected, ElementsAre(1));
  EXPECT_TRUE(list->child(1)->state().selected);
  EXPECT_FALSE(list->child(0)->state().selected);
}

// Push-like buttons of which one is chosen are radio buttons; one that only
// turns something on or off is a check box.
TEST_F(AccessibilityTest, PushLikeButtonsOfARadioGroupAreRadioButtons) {
  ControlView view;
  ControlBinding binding(view);
  std::vector<QPushButton*> lenses;
  for (const char* caption : {"NA 0.90 R1", "NA 1.40 Oil"}) {
    // size() is read before push_back adds the button, so the two buttons land at y 10 and y 40.
    lenses.push_back(At<QPushButton>(&window, 10, 10 + 30 * static_cast<int>(lenses.size()), 120, 26, caption));
    lenses.back()->setCheckable(true);
  }
  auto* trace = At<QPushButton>(&window, 10, 80, 120, 26, "Trace");
  trace->setCheckable(true);
  binding.Bind(1, lenses[0]);
  binding.Bind(2, lenses[1]);
  binding.Bind(3, trace);
  // The group is declared after the buttons are bound, so the role has to be worked out when it is
  // asked for or renewed with the declaration.
  view.DeclareRadioGroup({1, 2});
  view.SetCheck(2, 1);
  EXPECT_EQ(Of(lenses[0])->role(), QAccessible::RadioButton);
  EXPECT_EQ(Of(lenses[1])->role(), QAccessible::RadioButton);
  EXPECT_TRUE(Of(lenses[1])->state().checked);
  EXPECT_EQ(Of(trace)->role(), QAccessible::CheckBox);
}

TEST_F(AccessibilityTest, HotTabsAreTabsOfTheirControlAndPressingOneSelectsIt) {
  auto* tabs = new CHotTabCtrl(&window);
  tabs->setGeometry(10, 10, 500, 300);
  auto* first = new QWidget;
  auto* second = new QWidget;
  auto* third = new QWidget;
  tabs->AddTab(first, "Brightfield", -1);
  tabs->AddTab(second, "Darkfield", -1);
  tabs->AddTab(third, "DIC", -1);
  tabs->EnableTab(2, false);
  // Needed for the isVisible() check further down: a page counts as visible only while its window
  // is shown too.
  window.show();

  QAccessibleInterface* list = Of(tabs);
  EXPECT_EQ(list->role(), QAccessible::PageTabList);
  // At least three, because the page on show may follow the tabs as a further child.
  ASSERT_GE(list->childCount(), 3);
  QAccessibleInterface* dark = list->child(1);
  EXPECT_EQ(dark->role(), QAccessible::PageTab);
  EXPECT_EQ(dark->text(QAccessible::Name), "Darkfield");
  // Parent and index must agree with child(1), as a reader moves up, down and sideways through the
  // tree by these calls.
  EXPECT_EQ(dark->parent(), list);
  EXPECT_EQ(list->indexOfChild(dark), 1);
  EXPECT_TRUE(list->child(0)->state().selected);
  EXPECT_TRUE(list->child(2)->state().disabled);
  EXPECT_FALSE(dark->rect().isEmpty());
  dark->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(tabs->GetCurSel(), 1);
  EXPECT_TRUE(second->isVisible());
  list->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(tabs->GetCurSel(), 1) << "a disabled tab cannot be chosen";
  // The page shown is there after the tabs.
  bool pageFound = false;
  // Children 0 to 2 are the tabs, so the search begins at 3. It accepts any place after them and
  // compares the widget itself.
  for (int i = 3; i < list->childCount(); ++i) pageFound = pageFound || list->child(i)->object() == second;
  EXPECT_TRUE(pageFound);
}

TEST_F(AccessibilityTest, ValuesSetByAToolReachThePageAsTheUsersMoves) {
  auto* slider = new Trackbar(Qt::Vertical, &window);
  slider->setGeometry(10, 10, 30, 200);
  auto* spin = new SpinButton(&window);
  spin->setGeometry(60, 10, 16, 24);
  auto* check = At<QCheckBox>(&window, 100, 10, 120, 22, "Trace");
  ControlView view;
  ControlBinding binding(view);
  binding.Bind(1, slider);
  binding.Bind(2, spin);
  binding.Bind(3, check);
  // The spin control's range is set explicitly, so that 12 is a valid position and 50 the maximum
  // checked below.
  view.SetRange(1, 0, 100);
  view.SetRange(2, 0, 50);
  std::vector<Heard> heard;
  view.SetHandler([&](const Notification& n) { heard.push_back({n.id, n.code, n.scrollCode}); });

  // The call stands for a tool moving the thumb. The page must hear the same pair as after a drag:
  // the thumb's position, then the end of the scroll.
  Of(slider)->valueInterface()->setCurrentValue(40);
  EXPECT_EQ(view.Pos(1), 40);
  EXPECT_EQ(Of(slider)->valueInterface()->currentValue().toInt(), 40);
  Of(spin)->valueInterface()->setCurrentValue(12);
  EXPECT_EQ(view.Pos(2), 12);
  EXPECT_EQ(Of(spin)->role(), QAccessible::SpinBox);
  EXPECT_EQ(Of(spin)->valueInterface()->maximumValue().toInt(), 50);
  Of(check)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_EQ(view.Check(3), 1);
  // Five notifications from three actions: two for each scrolling control and one click, whose
  // scroll code is -1 because it has none.
  EXPECT_THAT(heard, ElementsAre(Heard{1, NotifyCode::Scroll, kSbThumbPosition}, Heard{1, NotifyCode::Scroll, kSbEndScroll},
                                 Heard{2, NotifyCode::Scroll, kSbThumbPosition}, Heard{2, NotifyCode::Scroll, kSbEndScroll},
                                 Heard{3, NotifyCode::Clicked, -1}));
}

TEST_F(AccessibilityTest, IndicatorsPicturesAndFiguresSayWhatTheyShow) {
  At<QLabel>(&window, 30, 10, 60, 20, "BF");
  auto* led = new CLedStatic(&window);
  led->setGeometry(10, 12, 16, 16);
  led->SetLed(LED_GREEN, LED_ON, LED_ROUND);
  auto* picture = new CTransparentBitmap(&window);
  picture->setGeometry(10, 40, 60, 60);
  picture->setToolTip("Filter cube");
  auto* figures = new CSevenSegmentDisplay(8, 8, &window);
  figures->move(100, 40);
  figures->setAccessibleName("Focus position");
  // The value announced is the figure "-12.5" alone; the unit behind it is left out.
  figures->SetText("-12.5 um", kBlack);
  auto* area = new QWidget(&window);
  area->setGeometry(300, 40, 100, 100);
  // A plain QWidget has no role of its own to tell what it draws, so the program gives it one, and
  // a name with it.
  SetAccessibleRole(area, QAccessible::Graphic);
  area->setAccessibleName("Stage map");

  EXPECT_EQ(Of(led)->role(), QAccessible::Indicator);
  EXPECT_EQ(Name(led), "BF");
  EXPECT_EQ(Of(led)->text(QAccessible::Value), "green, on");
  // The disabled state replaces the whole value: neither the colour nor on or off is announced
  // with it.
  led->SetLed(LED_YELLOW, LED_DISABLED, LED_ROUND);
  EXPECT_EQ(Of(led)->text(QAccessible::Value), "disabled");
  EXPECT_EQ(Of(picture)->role(), QAccessible::Graphic);
  EXPECT_EQ(Name(picture), "Filter cube");
  auto* beside = new CTransparentBitmap(&window);
  // The picture ends 4 pixels before its label, just as the indicator above does. The indicator
  // takes its label's text as name, the picture does not.
  beside->setGeometry(100, 10, 16, 16);
  At<QLabel>(&window, 120, 10, 60, 20, "Zoom");
  EXPECT_EQ(Name(beside), "") << "a picture is not named by the label beside it";
  EXPECT_EQ(Of(figures)->role(), QAccessible::StaticText);
  EXPECT_EQ(Name(figures), "Focus position");
  EXPECT_EQ(Of(figures)->text(QAccessible::Value), "-12.5");
  ASSERT_NE(Of(figures)->textInterface(), nullptr);
  EXPECT_EQ(Of(figures)->textInterface()->text(0, 5), "-12.5");
  figures->SetText("7", kBlack);
  EXPECT_EQ(Of(figures)->text(QAccessible::Value), "7");
  EXPECT_EQ(Of(area)->role(), QAccessible::Graphic);
  EXPECT_EQ(Name(area), "Stage map");
  // The picture without a name is in this window too, and the check must not count it as a fault.
  EXPECT_THAT(qzui::testing::AccessibilityFaults(&window), IsEmpty()) << qzui::testing::AccessibleTree(&window);
}

// The window check of the tests finds what a tool would miss.
TEST_F(AccessibilityTest, TheWindowCheckNamesEachFault) {
  // A case fills an empty window through make and gives the one line expected, or an empty string
  // when the window must pass.
  struct Case {
    const char* what;
    std::function<void(QWidget&)> make;
    std::string fault;
  } cases[] = {
      {"a slider of Qt's own", [](QWidget& w) { new QSlider(&w); }, "slider QSlider: no name"},
      {"a padded name", [](QWidget& w) { (new QSlider(&w))->setAccessibleName(" Speed "); },
       "slider \" Speed \": blanks around the name"},
      {"a line break", [](QWidget& w) { (new QSlider(&w))->setAccessibleName("Lamp\r\nvoltage"); },
       "slider \"Lamp\r\nvoltage\": a control character in the name"},
      {"figures nobody named", [](QWidget& w) { new CSevenSegmentDisplay(8, 4, &w); },
       "text qzui::CSevenSegmentDisplay: no name"},
      {"a text with its blanks", [](QWidget& w) { new QLabel(" Objective on Pos. 1 \n", &w); }, ""},
      {"an editable combo box with a nameless field",
       [](QWidget& w) {
         // No binding takes part here, so nothing hands the box's name on to its line edit; that
         // is the fault the case wants.
         auto* combo = new QComboBox(&w);
         combo->setAccessibleName("Order No.");
         combo->setEditable(true);
       },
       "combo box \"Order No.\": its text field has no name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new window for each case keeps the controls of one case out of the next; it deletes the
    // children that make leaves in it.
    QWidget w;
    w.resize(200, 100);
    c.make(w);
    const std::vector<std::string> faults = qzui::testing::AccessibilityFaults(&w);
    if (c.fault.empty()) {
      EXPECT_THAT(faults, IsEmpty());
    } else {
      // The match is exact: one fault gives one line. The name with "\r\n" holds two control
      // characters and is still reported once.
      EXPECT_THAT(faults, ElementsAre(c.fault));
    }
  }
}

}  // namespace
