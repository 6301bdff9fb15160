// F1: the help of the window it is pressed in (its Help button), of a
// sheet's page shown, of a dialog's owner, else the program's.
#include <gmock/gmock.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/qt/ui_qt.h"

using namespace qzui;

namespace {

constexpr ControlId kHelpId = 57670;
constexpr ControlId kEditId = 1001;

// A window of a page model: an edit and a button, bound; the clicks the
// model hears are kept.
struct BoundWindow {
  explicit BoundWindow(const char* caption, QWidget* parent = nullptr) : window(parent) {
    auto* edit = new QLineEdit(&window);
    SetControlId(edit, kEditId);
    auto* button = new QPushButton(QString::fromUtf8(caption), &window);
    SetControlId(button, kHelpId);
    view.SetHandler([this](const Notification& n) {
      if (n.code == NotifyCode::Clicked) clicks.push_back(n.id);
    });
    binding = std::make_unique<ControlBinding>(view);
    binding->BindChildren(&window);
  }
  QWidget* Edit() { return binding->Widget(kEditId); }

  QWidget window;
  ControlView view;
  std::unique_ptr<ControlBinding> binding;
  std::vector<ControlId> clicks;
};

class HelpKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qzui::testing::EnsureApplication();
    SetProgramHelpKeyAnswer([this] {
      ++programAnswers;
      return true;
    });
  }
  void TearDown() override { SetProgramHelpKeyAnswer({}); }

  int programAnswers = 0;
};

TEST_F(HelpKeyTest, ACaptionStandsForHelpWhenItSaysHelp) {
  const struct {
    const char* caption;
    bool help;
  } cases[] = {{"Help", true}, {"&Help", true}, {"&Help...", true}, {"?", true}, {"HELP", true},
               {"Helper", false}, {"Help me", false}, {"??", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(IsHelpCaption(QString::fromUtf8(c.caption)), c.help) << c.caption;
}

TEST_F(HelpKeyTest, F1ClicksTheHelpButtonOfTheWindowWhileItIsShownAndEnabled) {
  const struct {
    const char* caption;
    bool hidden;
    bool disabled;
    bool clicked;  // else the program's answer
  } cases[] = {
      {"Help", false, false, true},    {"&Help...", false, false, true}, {"?", false, false, true},
      {"Helper", false, false, false}, {"Help", true, false, false},     {"Help", false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.caption) + (c.hidden ? " hidden" : "") + (c.disabled ? " disabled" : ""));
    BoundWindow w(c.caption);
    w.view.Show(kHelpId, !c.hidden);
    w.view.Enable(kHelpId, !c.disabled);
    w.window.show();
    const int before = programAnswers;
    QTest::keyClick(w.Edit(), Qt::Key_F1);
    EXPECT_EQ(w.clicks, c.clicked ? std::vector<ControlId>{kHelpId} : std::vector<ControlId>{});
    EXPECT_EQ(programAnswers - before, c.clicked ? 0 : 1);
  }
}

TEST_F(HelpKeyTest, F1InADialogWithoutHelpAsksItsOwnerAndAnAnswerMayDecline) {
  BoundWindow owner("Help");
  owner.window.show();
  QDialog dialog(&owner.window);
  auto* field = new QLineEdit(&dialog);
  dialog.show();
  QTest::keyClick(field, Qt::Key_F1);
  EXPECT_EQ(owner.clicks, std::vector<ControlId>{kHelpId});

  // An answer of the dialog's own comes first; one that declines passes it on.
  bool takes = true;
  int dialogAnswers = 0;
  SetHelpKeyAnswer(&dialog, [&] {
    ++dialogAnswers;
    return takes;
  });
  QTest::keyClick(field, Qt::Key_F1);
  EXPECT_EQ(dialogAnswers, 1);
  EXPECT_EQ(owner.clicks.size(), 1u);
  takes = false;
  QTest::keyClick(field, Qt::Key_F1);
  EXPECT_EQ(dialogAnswers, 2);
  EXPECT_EQ(owner.clicks.size(), 2u);

  // Shift+F1 is no help key; a held F1 asks once.
  QTest::keyClick(field, Qt::Key_F1, Qt::ShiftModifier);
  EXPECT_EQ(owner.clicks.size(), 2u);
  QTest::keyPress(field, Qt::Key_F1);
  QKeyEvent repeated(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier, QString(), true);
  QApplication::sendEvent(field, &repeated);
  QTest::keyRelease(field, Qt::Key_F1);
  EXPECT_EQ(owner.clicks.size(), 3u) << "the repeat asks nothing more";
  SetHelpKeyAnswer(&dialog, {});
  EXPECT_FALSE(HasHelpKeyAnswer(&dialog));
  EXPECT_EQ(programAnswers, 0);
}

class Page : public PropertyPage {};

TEST_F(HelpKeyTest, F1OnASheetAsksForThePageShown) {
  PropertySheetModel model("Sheet");
  PropertySheetWindow sheet(model);
  Page first;
  Page second;
  BoundWindow* pages[2] = {nullptr, nullptr};
  std::vector<std::unique_ptr<BoundWindow>> made;
  const auto factory = [&](int index) {
    return [&, index](PropertyPage&) {
      made.push_back(std::make_unique<BoundWindow>("Help"));
      pages[index] = made.back().get();
      return &made.back()->window;
    };
  };
  sheet.AddPage(&first, "First", factory(0));
  sheet.AddPage(&second, "Second", factory(1));
  model.Create();
  model.Show();
  sheet.show();
  ASSERT_NE(pages[0], nullptr);

  // From the tabs and from inside the page alike.
  QTest::keyClick(sheet.Tabs(), Qt::Key_F1);
  QTest::keyClick(pages[0]->Edit(), Qt::Key_F1);
  EXPECT_EQ(pages[0]->clicks.size(), 2u);

  model.SetActivePage(1);
  ASSERT_NE(pages[1], nullptr);
  QTest::keyClick(sheet.Tabs(), Qt::Key_F1);
  EXPECT_EQ(pages[1]->clicks.size(), 1u);
  EXPECT_EQ(pages[0]->clicks.size(), 2u) << "the page not shown is not asked";

  // A page without a Help shown: the program's help.
  pages[1]->view.Show(kHelpId, false);
  QTest::keyClick(sheet.Tabs(), Qt::Key_F1);
  EXPECT_EQ(pages[1]->clicks.size(), 1u);
  EXPECT_EQ(programAnswers, 1);
}

// A box raised by a page has no owner: F1 in it asks for the help of the
// window it came up over, a sheet's the page shown; one with an owner its
// owner's.
TEST_F(HelpKeyTest, F1InABoxAsksForTheHelpOfTheWindowItCameUpOver) {
  PropertySheetModel model("Sheet");
  PropertySheetWindow sheet(model);
  Page page;
  std::unique_ptr<BoundWindow> shown;
  sheet.AddPage(&page, "Page", [&](PropertyPage&) {
    shown = std::make_unique<BoundWindow>("Help");
    return &shown->window;
  });
  model.Create();
  model.Show();
  sheet.show();
  sheet.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
  ASSERT_NE(shown, nullptr);
  BoundWindow main("Help");
  WindowRegistry windows;
  windows.Register(102, &main.window);
  QtMessageBoxes boxes(windows);
  for (const WindowId owner : {kNoOwner, WindowId{102}}) {
    SCOPED_TRACE(owner);
    QTimer::singleShot(0, [] {
      QWidget* box = QApplication::activeModalWidget();
      ASSERT_NE(box, nullptr);
      QTest::keyClick(box->focusWidget() != nullptr ? box->focusWidget() : box, Qt::Key_F1);
      QTest::keyClick(box, Qt::Key_Escape);
    });
    MessageRequest request;
    request.owner = owner;
    request.text = "Lower the focus?";
    boxes.Show(request);
  }
  EXPECT_EQ(shown->clicks, std::vector<ControlId>{kHelpId}) << "the page's, for the box of no owner";
  EXPECT_EQ(main.clicks, std::vector<ControlId>{kHelpId}) << "the owner's";
  EXPECT_EQ(programAnswers, 0);

  // Where no window is active (the window manager has not said so yet), the
  // window the user last gave a click or a key.
  main.window.show();
  QTest::mouseClick(main.Edit(), Qt::LeftButton);
  EXPECT_EQ(LastInputWindow(), &main.window);
  QTest::keyClick(shown->Edit(), Qt::Key_A);
  EXPECT_EQ(LastInputWindow(), &sheet);
}

}  // namespace
