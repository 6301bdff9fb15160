// The Qt services: message boxes (timers keep running while one is up),
// help without help files, process start without a shell, wait cursor,
// clock and window timers.
#include <gmock/gmock.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/qt/ui_qt.h"
#include "app_common/ui/testing/recording_services.h"
#include "platform/testsupport/qz_testsupport.h"

using namespace qzui;

namespace {

// Runs the Qt services against a live QApplication, with recorders standing in for the message
// boxes and the page opener of the help. A box's Show returns only once the box is answered, so a
// test that shows one arranges a timer beforehand. The timer's callback runs while Show waits,
// finds the box through OpenMessageBox, copies what is to be checked into locals of the test and
// closes the box. The expectations follow after Show has returned, when the box itself may be
// gone.
class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { qzui::testing::EnsureApplication(); }
};

// Looks through the top-level widgets, where a dialog is listed even when it has a parent. Hidden
// boxes are passed over, and null means that no box is up at the moment, which polling callers
// take as "try again".
QMessageBox* OpenMessageBox() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
  }
  return nullptr;
}

TEST_F(ServicesTest, TimersKeepRunningWhileAMessageBoxIsUp) {
  WindowRegistry windows;
  QWidget owner;
  windows.Register(102, &owner);
  QtMessageBoxes boxes(windows);
  QtTimers timers;
  int ticks = 0;
  timers.Set(102, 10126, 5, [&] { ++ticks; });

  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QWidget* parent = nullptr;
  // Stays -1 unless the callback answers the box, and then the difference checked below cannot
  // reach 3.
  int ticksWhenAnswered = -1;
  // Answers "No" once the timer has ticked three times under the box.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    QMessageBox* box = OpenMessageBox();
    // The answering timer repeats, so a call that comes before the box is visible or before the
    // third tick just returns and leaves the work to a later one.
    if (box == nullptr || ticks < 3) return;
    caption = box->windowTitle();
    text = box->text();
    icon = box->icon();
    parent = box->parentWidget();
    ticksWhenAnswered = ticks;
    box->button(QMessageBox::No)->click();
  });
  // Has to be started before Show, which does not come back until something answers the box.
  answer.start(1);
  // Taken right before the box opens, so that only ticks made under the box count towards the
  // three.
  const int before = ticks;
  const MessageResult result = boxes.Show(MessageRequest{102, "Please insert the nosepiece", "ERROR",
                                                         MessageButtons::YesNo, MessageIcon::Error,
                                                         MessageModality::Task, 0});
  EXPECT_EQ(result, MessageResult::No);
  EXPECT_GE(ticksWhenAnswered - before, 3);
  EXPECT_EQ(caption, "ERROR");
  EXPECT_EQ(text, "Please insert the nosepiece");
  EXPECT_EQ(icon, QMessageBox::Critical);
  // The box finds its parent through the registry: the request names owner 102, and that id was
  // registered for this widget.
  EXPECT_EQ(parent, &owner);
}

// As the hand-stepped test timers do: the timer whose call opened the box
// does not fire while the box is up, another timer does, and so does one
// that its call set anew before the box.
TEST_F(ServicesTest, TheTimerThatOpenedABoxWaitsForItUnlessItsCallSetItAnew) {
  WindowRegistry windows;
  QtMessageBoxes boxes(windows);
  for (const bool setAnew : {false, true}) {
    QtTimers timers;
    int boxTimerCalls = 0;
    int otherTicks = 0;
    std::function<void()> tick;
    // The lambda captures tick by reference so that it can hand itself to Set again, which is why
    // the variable is declared before it is assigned.
    tick = [&] {
      // Only the first call opens a box. Later calls do nothing but count, so a timer set anew can
      // tick under the box without stacking a second one on it.
      if (++boxTimerCalls > 1) return;
      // This must come before Show: set afterwards, the timer could not tick while the box is up.
      if (setAnew) timers.Set(102, 1, 5, tick);
      boxes.Show(MessageRequest{102, "Stand does not answer", "ERROR"});
    };
    timers.Set(102, 1, 5, tick);
    timers.Set(102, 2, 5, [&] { ++otherTicks; });
    // Doubles as the signal that the box was seen and closed: the wait below ends when it is no
    // longer negative.
    int boxTimerCallsUnderBox = -1;
    int otherTicksUnderBox = -1;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      QMessageBox* box = OpenMessageBox();
      // Ten ticks of the other timer take about 50 ms at its period of 5 ms. The box's timer has
      // the same period, so it would have fired again in that time if it were able to.
      if (box == nullptr || otherTicks < 10) return;
      boxTimerCallsUnderBox = boxTimerCalls;
      otherTicksUnderBox = otherTicks;
      box->close();
    });
    answer.start(1);
    // The wait runs the event loop, the timer opens its box from inside it, and Show nests a
    // further loop there. The condition is therefore looked at again only after the box has closed
    // and Show has returned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxTimerCallsUnderBox >= 0; }, 10000)) << setAnew;
    answer.stop();
    EXPECT_GE(otherTicksUnderBox, 10) << setAnew;
    if (setAnew) {
      EXPECT_GT(boxTimerCallsUnderBox, 1) << "set anew, it ticks under the box";
    } else {
      EXPECT_EQ(boxTimerCallsUnderBox, 1) << "its call still runs";
    }
    // A higher count than this shows that the timer resumes after the box. Without the new Set the
    // count is 1 under the box and has to reach 2 here.
    const int afterBox = boxTimerCalls;
    EXPECT_TRUE(QTest::qWaitFor([&] { return boxTimerCalls > afterBox; }, 5000)) << setAnew << ": and after it";
  }
}

TEST_F(ServicesTest, AMessageBoxClosedWithoutAButtonAnswersCancel) {
  WindowRegistry windows;
  QtMessageBoxes boxes(windows);
  // Queued now, run once Show processes events. Escape dismisses the box without a click on any of
  // its three buttons.
  QTimer::singleShot(0, [] {
    if (QMessageBox* box = OpenMessageBox()) QTest::keyClick(box, Qt::Key_Escape);
  });
  EXPECT_EQ(boxes.Show(MessageRequest{kNoOwner, "Save?", "", MessageButtons::YesNoCancel}), MessageResult::Cancel);
}

TEST_F(ServicesTest, HelpOpensAMatchingHtmlPageOrSaysWhichFilesItLookedFor) {
  qztest::TempDir dir;
  std::vector<std::string> logged;
  std::vector<QUrl> opened;
  bool opens = true;
  qzui::testing::RecordingMessageBoxes boxes;
  // The opener returns whether the page was opened and fills in the reason only on failure. It
  // reads opens by reference, so the test can switch it to failing later on.
  QtHelp help([&](const std::string& line) { logged.push_back(line); },
              [&](const QUrl& url, std::string* why) {
                opened.push_back(url);
                if (!opens) *why = "Permission denied";
                return opens;
              },
              &boxes);
  // The kit names the help file with backslashes below a root with slashes.
  const std::string hlp = dir.path() + "\\mic\\MicEng.HLP";
  help.ShowContext(hlp, 102);
  EXPECT_TRUE(opened.empty());
  ASSERT_EQ(boxes.shown.size(), 1u);
  // The names tried are the help file's with .HLP replaced, first by .html and then by .htm, and
  // the box lists them in that order with slashes only.
  EXPECT_EQ(boxes.shown[0].text, "The help cannot be shown: none of these files was found:\n" + dir.path() +
                                     "/mic/MicEng.html\n" + dir.path() + "/mic/MicEng.htm");
  EXPECT_EQ(boxes.shown[0].icon, MessageIcon::Warning);
  EXPECT_EQ(boxes.shown[0].buttons, MessageButtons::Ok);
  EXPECT_EQ(boxes.shown[0].caption, "Help");
  ASSERT_FALSE(logged.empty());
  EXPECT_EQ(logged[0], "help: " + dir.path() + "/mic/MicEng.HLP context 102");
  for (const std::string& line : logged) EXPECT_EQ(line.find('\\'), std::string::npos) << line;

  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.Path("mic"))));
  // The page is written in lower case while the help file is named MicEng, so finding it needs a
  // match that ignores case. The stream is a temporary and closes at the end of the statement,
  // before the help looks for the file.
  std::ofstream(dir.path() + "/mic/miceng.html") << "<html></html>";
  help.ShowContext(hlp, 102);
  help.ShowContents(hlp);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_TRUE(opened[0].isLocalFile());
  EXPECT_TRUE(opened[0].toLocalFile().endsWith("/mic/miceng.html"));
  // The context number becomes the fragment of the URL, while the contents page is opened without
  // one.
  EXPECT_EQ(opened[0].fragment(), "102");
  EXPECT_FALSE(opened[1].hasFragment());
  EXPECT_EQ(boxes.shown.size(), 1u) << "an opened page needs no box";

  // From here on the page is found but opening it fails, which leads to a different text from that
  // for a missing file: it names the one page and carries the opener's reason.
  opens = false;
  help.ShowContents(hlp);
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[1].text, "The help page " + dir.path() + "/mic/miceng.html cannot be shown: Permission denied.");
  EXPECT_EQ(boxes.shown[1].icon, MessageIcon::Warning);
}

TEST_F(ServicesTest, MessageBoxesWithoutCaptionCarryTheProgramsTitle) {
  WindowRegistry windows;
  qzui::testing::MapStringTable strings;
  strings.texts[kProgramTitleString] = "Pelvoran";
  QtMessageBoxes boxes(windows, &strings);
  QStringList captions;
  // Queues one answer for one box, so it is called anew before each Show. The caption is read
  // before the click, while the box is still open.
  const auto closeBox = [&] {
    QTimer::singleShot(0, [&] {
      if (QMessageBox* box = OpenMessageBox()) {
        captions << box->windowTitle();
        box->button(QMessageBox::Ok)->click();
      }
    });
  };
  closeBox();
  boxes.Show(MessageRequest{kNoOwner, "Before learning the parfocality ...", "", MessageButtons::Ok,
                            MessageIcon::Information});
  closeBox();
  boxes.Show(MessageRequest{kNoOwner, "Stage", "Information", MessageButtons::Ok, MessageIcon::Information});
  // The empty caption is replaced by the title from the string table; a caption that was given is
  // kept.
  EXPECT_EQ(captions, QStringList({"Pelvoran", "Information"}));
}

// Every box shows an icon: the one asked for, else the question's for a box
// that asks and the warning's for one that tells.
TEST_F(ServicesTest, EveryMessageBoxShowsAnIcon) {
  WindowRegistry windows;
  QtMessageBoxes boxes(windows);
  // OK/Cancel without an icon counts as telling and gets the warning's icon; only the two kinds
  // with Yes and No count as asking.
  const struct {
    MessageIcon icon;
    MessageButtons buttons;
    QMessageBox::Icon shown;
  } cases[] = {{MessageIcon::Information, MessageButtons::Ok, QMessageBox::Information},
               {MessageIcon::Error, MessageButtons::Ok, QMessageBox::Critical},
               {MessageIcon::None, MessageButtons::Ok, QMessageBox::Warning},
               {MessageIcon::None, MessageButtons::OkCancel, QMessageBox::Warning},
               {MessageIcon::None, MessageButtons::YesNo, QMessageBox::Question},
               {MessageIcon::None, MessageButtons::YesNoCancel, QMessageBox::Question}};
  for (const auto& c : cases) {
    // No case expects NoIcon, so a callback that found no box makes the check fail.
    QMessageBox::Icon shown = QMessageBox::NoIcon;
    QTimer::singleShot(0, [&] {
      if (QMessageBox* box = OpenMessageBox()) {
        shown = box->icon();
        // The cases have different buttons, so the box is dismissed without naming one.
        box->reject();
      }
    });
    boxes.Show(MessageRequest{kNoOwner, "Device OSKA reports port error 5.", "Nosepiece", c.buttons, c.icon});
    EXPECT_EQ(shown, c.shown) << static_cast<int>(c.icon) << " " << static_cast<int>(c.buttons);
  }
}

// A box comes in front of a window of the program that stays on top (a
// start-up window), not behind it; without one it is a plain dialog.
TEST_F(ServicesTest, AMessageBoxStaysInFrontOfAWindowThatStaysOnTop) {
  WindowRegistry windows;
  QtMessageBoxes boxes(windows);
  // Made but not shown yet: the first box must come up as a plain dialog although this window
  // already exists with its stay-on-top flag.
  QWidget startup(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  startup.resize(200, 100);
  std::vector<bool> onTop;
  const auto look = [&] {
    QTimer::singleShot(0, [&] {
      if (QMessageBox* box = OpenMessageBox()) {
        onTop.push_back(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        box->button(QMessageBox::Ok)->click();
      }
    });
  };
  look();
  boxes.Show(MessageRequest{kNoOwner, "Nothing stays on top.", "Pelvoran", MessageButtons::Ok, MessageIcon::Warning});
  startup.show();
  look();
  boxes.Show(MessageRequest{kNoOwner, "The user settings file is damaged !", "Pelvoran", MessageButtons::Ok,
                            MessageIcon::Warning});
  // One entry for each box, in order, so this also fails if either box was not found.
  EXPECT_EQ(onTop, (std::vector<bool>{false, true}));
}

// Kit paths in a box's text (error records keep the kit's backslashes)
// show the platform's separator, whichever program shows the box.
TEST_F(ServicesTest, AMessageBoxShowsThePathsInItsTextWithThePlatformSeparator) {
  WindowRegistry windows;
  QtMessageBoxes boxes(windows);
  QString text;
  QTimer::singleShot(0, [&] {
    if (QMessageBox* box = OpenMessageBox()) {
      text = box->text();
      box->button(QMessageBox::Ok)->click();
    }
  });
  // The path mixes both separators: the slashes stay, and the one backslash before kyr.ini becomes
  // a slash.
  boxes.Show(MessageRequest{kNoOwner, "File /home/u/kit\\kyr.ini could not be found.", "Error", MessageButtons::Ok,
                            MessageIcon::Error});
  EXPECT_EQ(text, "File /home/u/kit/kyr.ini could not be found.");
}

// A box's text is plain text: markup in a name it shows (a file, another
// program) is shown as written and does not format the box.
TEST_F(ServicesTest, AMessageBoxShowsItsTextAsPlainText) {
  WindowRegistry windows;
  QtMessageBoxes boxes(windows);
  // Starts with a value other than the expected one. It is also the format under which Qt guesses
  // from the text whether it is markup, as it might with the h1 tags here.
  Qt::TextFormat format = Qt::AutoText;
  QTimer::singleShot(0, [&] {
    if (QMessageBox* box = OpenMessageBox()) {
      format = box->textFormat();
      box->button(QMessageBox::Ok)->click();
    }
  });
  boxes.Show(MessageRequest{kNoOwner, "File <h1>kyr</h1>.ini could not be found.", "Error", MessageButtons::Ok,
                            MessageIcon::Error});
  EXPECT_EQ(format, Qt::PlainText);
}

// A box with a short text is still wide enough for its caption in bold
// with the caption bar's icon and buttons beside it.
TEST_F(ServicesTest, AMessageBoxIsWideEnoughForItsCaption) {
  WindowRegistry windows;
  QtMessageBoxes boxes(windows);
  // The message is kept very short, so for the longer captions the width has to come from the
  // caption and not from the text.
  for (const char* caption : {"Information", "Orvia Firmware Update", "Interference Contrast Module Error"}) {
    int width = 0;
    QFont bold;
    QTimer::singleShot(0, [&] {
      if (QMessageBox* box = OpenMessageBox()) {
        width = box->width();
        // Copied while the box is open, then made bold for measuring, so the caption is measured
        // in the box's own font.
        bold = box->font();
        box->button(QMessageBox::Ok)->click();
      }
    });
    boxes.Show(MessageRequest{kNoOwner, "Done !", caption, MessageButtons::Ok, MessageIcon::Information});
    bold.setBold(true);
    EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(caption) + 120) << caption;
  }
}

TEST_F(ServicesTest, ProgramsStartWithAnArgumentVectorAndNoShell) {
  qztest::TempDir dir;
  QtProcesses processes;
  // Through a shell this would make "a" and "b" and run a second command.
  const std::string odd = dir.Path("a b;touch c");
  ASSERT_TRUE(processes.Start("/usr/bin/touch", {odd}));
  // Start returns without waiting for the program to finish, so the file is polled for.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(QString::fromStdString(odd)); }, 5000))
      << "the argument is one file name";
  EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.Path("a"))));
  // A kit path (drive, backslashes) is mapped to the file system.
  ASSERT_TRUE(processes.Start("C:\\usr\\bin\\touch", {dir.Path("kit")}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(QString::fromStdString(dir.Path("kit"))); }, 5000));
  // A program that cannot be started is reported by the return value at once, and so is an empty
  // name.
  EXPECT_FALSE(processes.Start(dir.path() + "/no-such-program", {}));
  EXPECT_FALSE(processes.Start("", {}));
}

TEST_F(ServicesTest, WaitCursorStaysUntilTheOutermostEnd) {
  QtWaitCursor cursor;
  {
    ScopedWaitCursor outer(cursor);
    {
      ScopedWaitCursor inner(cursor);
      ASSERT_NE(QApplication::overrideCursor(), nullptr);
    }
    // The inner scope has ended, but the outer one still holds the cursor.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  cursor.End();  // an unmatched End does nothing
  // The depth stops at 0 and does not go to -1.
  EXPECT_EQ(cursor.Depth(), 0);
}

TEST_F(ServicesTest, TimersRestartAndMayKillThemselves) {
  QtTimers timers;
  int a = 0, b = 0;
  // Over a quarter of an hour, so it cannot fire during the test unless the second Set with the
  // same owner and id failed to take its place.
  timers.Set(1, 7, 1000000, [&] { ++a; });
  timers.Set(1, 7, 1, [&] {
    ++b;
    // Kills the timer from within its own callback, while that call is still running.
    timers.Kill(1, 7);
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return b > 0; }, 5000));
  // Gives a timer of 1 ms many chances to fire again, so that b staying 1 means something.
  QTest::qWait(20);
  EXPECT_EQ(a, 0) << "setting the same timer again replaced it";
  EXPECT_EQ(b, 1);
  EXPECT_FALSE(timers.IsSet(1, 7));
}

TEST_F(ServicesTest, ClockAdvancesAtLeastBySleeps) {
  QtClock clock;
  const std::uint32_t t0 = clock.TickCount();
  clock.Sleep(20);
  // The unsigned difference stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 it is 32.
  EXPECT_GE(clock.TickCount() - t0, 20u);
}

TEST_F(ServicesTest, QtServicesHandsOutEveryService) {
  BuiltInStringTable strings{{110, "Microscope control"}};
  QtServices services(strings);
  Services s = services.view();
  EXPECT_EQ(s.strings.Text(110), "Microscope control");
  // The view refers to the members of services and does not copy them, so services must outlive
  // it.
  EXPECT_EQ(&s.timers, &services.timers);
}

}  // namespace
