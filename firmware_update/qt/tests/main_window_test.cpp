// The updater's windows on the offscreen platform: the main window with a
// package and a stand reading, during an update, the start dialog, the
// connection pane, and the window services.
#include "firmware_update/qt/main_window.h"

#include <gmock/gmock.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <map>
#include <thread>

#include "app_common/ui/qt/qt_basics.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "firmware_update/app/tests/program_fixture.h"
#include "firmware_update/qt/jorvekt_qt_resources.h"
#include "firmware_update/qt/qt_window_services.h"

namespace jorvekt {
namespace {

using qzui::testing::SaveScreenshot;

// The key of a mnemonic ("&S" gives 's'), or none.
QChar MnemonicKey(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] != '&') return text[i + 1].toLower();
    // A doubled ampersand is a literal one, so both characters are skipped: "Save && &Exit" gives
    // 'e'. An ampersand at the very end has no key after it, and the loop stops before it.
    ++i;
  }
  return {};
}

// The fields of a dialog a user cannot reach by a key: a button without a
// mnemonic, a text or choice field without a label (its buddy) that has
// one, or a key that two of them use. One line each: "<field>: <fault>".
std::vector<std::string> FieldsWithoutKeys(QWidget* dialog) {
  std::vector<std::string> faults;
  std::map<QChar, QString> used;
  // The first field to claim a key keeps it and a later one is reported: after "&Close", "&Cancel"
  // also yields 'c' and gives "&Cancel: the key of &Close". Buttons and entry fields share one
  // map, so a clash between the two kinds shows as well.
  auto take = [&](const QString& field, const QString& text) {
    const QChar key = MnemonicKey(text);
    if (key.isNull()) {
      faults.push_back(field.toStdString() + ": no mnemonic");
    } else if (const auto it = used.find(key); it != used.end()) {
      faults.push_back(field.toStdString() + ": the key of " + it->second.toStdString());
    } else {
      used.emplace(key, field);
    }
  };
  for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) take(button->text(), button->text());
  for (QWidget* field : dialog->findChildren<QWidget*>()) {
    const bool entry = qobject_cast<QLineEdit*>(field) || qobject_cast<QPlainTextEdit*>(field) ||
                       qobject_cast<QTextEdit*>(field) || qobject_cast<QComboBox*>(field) ||
                       qobject_cast<QAbstractSpinBox*>(field);
    if (!entry) continue;
    // Stays empty when no label names the field as its buddy; take() then finds no key in it and
    // reports "no mnemonic".
    QString label;
    for (QLabel* l : dialog->findChildren<QLabel*>())
      if (l->buddy() == field) label = l->text();
    take(QString(field->metaObject()->className()) + " \"" + label + "\"", label);
  }
  return faults;
}

// The stand behind a hook: a call of the hook after each accepted record.
class HookedStand : public StandLink {
 public:
  explicit HookedStand(test::FakeStand& stand) : stand_(stand) {}
  KyrDownloadHandle* DownloadOpen(std::uint32_t* err) override { return stand_.DownloadOpen(err); }
  KyrDownloadHandle* PrivateDownloadOpen(const char* r, const char* l, const char* p, const char* g,
                                         std::uint32_t* err) override {
    return stand_.PrivateDownloadOpen(r, l, p, g, err);
  }
  std::int32_t DownloadClose(KyrDownloadHandle* h, std::uint32_t* err) override { return stand_.DownloadClose(h, err); }
  std::int32_t ByPass(KyrDownloadHandle* h, const char* command, const char* params, char* answer,
                      std::uint32_t* err) override {
    // The stand handles the command before the hook runs, so a hook that looks at the fake's
    // record count finds this record already included.
    const std::int32_t result = stand_.ByPass(h, command, params, answer, err);
    // The first two characters are the unit and the rest is the code: "70010" is code 010 for unit
    // 70. With a hook set, a command needs at least two characters, or substr throws.
    if (onRecord && std::string(command).substr(2) == "010") onRecord();
    return result;
  }
  std::int32_t GetStandTimeout(KyrDownloadHandle* h, std::uint32_t* err) override {
    return stand_.GetStandTimeout(h, err);
  }
  std::int32_t SetStandTimeout(KyrDownloadHandle* h, std::int32_t t, std::uint32_t* err) override {
    return stand_.SetStandTimeout(h, t, err);
  }
  std::int32_t GetLastError(ErrorRecord* record) override { return stand_.GetLastError(record); }
  // Empty until a test sets it, and then plain forwarding remains. It runs inside ByPass, on the
  // thread of whoever sends the record, so in the middle of an update.
  std::function<void()> onRecord;

 private:
  test::FakeStand& stand_;
};

// What the status bar shows as its text: its message, else its idle text.
class WindowTest : public test::ProgramTest {
 protected:
  WindowTest() {
    // Widgets need a QApplication, so it has to exist before the main window is built below.
    qzui::testing::EnsureApplication();
    InitJorvektResources();
    // Answers the automatic update question with No, so a poll alone starts no update.
    rec_.messages.defaultAnswer = qzui::MessageResult::No;
    // Unit 72 is on the stand but not in the package written below; it gives the list a row of its
    // own once the stand has been read.
    stand_.modules[72] = test::MakeModule("StageX", "V0.9");
    // The program talks to hooked_, not to stand_, so that a test can step in between two records.
    program_ = std::make_unique<JorvektProgram>(ProgramSetting{kyr_, hooked_, backup_, strings_, Services(), window_,
                                                               notes_, dialogs_, recent_, ProgramPath(), &clock_,
                                                               1000});
    program_->view().OnCreate();
    window_widget_ = std::make_unique<JorvektMainWindow>(*program_);
    // Only the Focus entry has a description, which the list shows in place of its name.
    EXPECT_TRUE(program_->OpenFile(WritePackage(
        "pkg", {{"Stand", "id=\"70\" version=\"V2.00\" priority=\"1\"", ""},
                {"Focus", "id=\"71\" version=\"V1.40\"", "<description>Focus drive</description>"},
                {"Lamp", "id=\"77\" version=\"V1.10\"", ""}})));
    window_widget_->RefreshAll();
  }
  ~WindowTest() override {
    // The window refers to the program, so it goes first. program_ is inherited, and base members
    // outlive this class's own; left to the default order, the program would still exist after
    // hooked_ was destroyed.
    window_widget_.reset();
    program_.reset();  // before the hooked stand it talks to
    qzui::testing::ProcessEvents();
  }
  void Poll() {
    // The round runs on the test's own thread, and what it posts for the window waits in window_
    // until RunAll. Both steps are needed before the list shows what was read.
    program_->worker().RunRound();
    window_.RunAll();
  }
  QTreeWidget* List() { return window_widget_->list(); }

  HookedStand hooked_{stand_};
  std::unique_ptr<JorvektMainWindow> window_widget_;
};

TEST_F(WindowTest, PackageWithStandReading) {
  Poll();
  QTreeWidget* list = List();
  // Three modules from the package and StageX, known only from the stand.
  ASSERT_EQ(list->topLevelItemCount(), 4);
  EXPECT_EQ(list->headerItem()->text(kColumnMicVersion), "Mic. Version");
  EXPECT_EQ(list->columnWidth(kColumnModule), 160);
  EXPECT_EQ(list->topLevelItem(1)->text(kColumnModule), "Focus drive");
  EXPECT_EQ(list->topLevelItem(0)->text(kColumnMicVersion), "V1.00");
  EXPECT_EQ(list->topLevelItem(3)->text(kColumnModule), "StageX");
  EXPECT_EQ(window_widget_->windowTitle(), "firmware.dld - Orvia Firmware Update");
  EXPECT_TRUE(window_widget_->commandAction(kCmdStartUpdate)->isEnabled());
  EXPECT_FALSE(window_widget_->commandAction(kCmdFirmwareNotes)->isEnabled());
  EXPECT_EQ(window_widget_->size(), QSize(MainFrame::kWidth, MainFrame::kHeight));

  // The user's selection reaches the model; the model's refresh keeps it.
  list->topLevelItem(1)->setSelected(true);
  // setSelected raises the same Qt signal as a click, so this covers the way from the widget to
  // the model; the refresh below covers the way back.
  EXPECT_TRUE(program_->view().Row(1).selected);
  EXPECT_FALSE(program_->view().Row(0).selected);
  window_widget_->RefreshAll();
  EXPECT_TRUE(list->topLevelItem(1)->isSelected());
  EXPECT_FALSE(SaveScreenshot(window_widget_.get()).isEmpty());
  window_widget_->show();
  EXPECT_THAT(qzui::testing::AccessibilityFaults(window_widget_.get()), ::testing::IsEmpty());
  EXPECT_THAT(qzui::testing::MenuEntriesWithoutKeys(window_widget_.get()), ::testing::IsEmpty());
}

// The whole update runs within one RunRound call on this thread. The hook is called from inside
// it, which lets the test look at the window halfway through without a second thread.
TEST_F(WindowTest, DuringAnUpdate) {
  Poll();  // the automatic question is answered No
  bool shot = false;
  hooked_.onRecord = [&] {
    // Waits for the first record of unit 70 and then looks once; later records pass straight
    // through.
    if (shot || stand_.modules[70].records < 1) return;
    shot = true;
    // Progress posted so far is still waiting, as the update has not returned to the test; it must
    // run here before the window can show it.
    window_.RunAll();
    EXPECT_EQ(List()->topLevelItem(0)->text(kColumnStatus).left(8), "updating");
    EXPECT_TRUE(window_widget_->windowTitle().startsWith("updating"));
    EXPECT_FALSE(window_widget_->commandAction(kCmdStartUpdate)->isEnabled());
    EXPECT_FALSE(window_widget_->commandAction(kCmdOpen)->isEnabled());
    // A Qt event starts out accepted, so finding it not accepted proves that the window refused to
    // close.
    QCloseEvent close;
    QApplication::sendEvent(window_widget_.get(), &close);
    EXPECT_FALSE(close.isAccepted());  // no closing during an update
    EXPECT_FALSE(SaveScreenshot(window_widget_.get()).isEmpty());
  };
  dialogs_.choice = kChoiceOutOfDate;
  // The same version as the package gives for unit 70.
  stand_.modules[70].newVersion = "V2.00";
  // The command only queues a job, as the next check shows; records are sent in the round after
  // it.
  window_widget_->RunCommand(kCmdStartUpdate);
  ASSERT_TRUE(program_->worker().IsJobPending());
  program_->worker().RunRound();
  window_.RunAll();
  // Without this check the test would pass even if the hook's expectations were never reached.
  EXPECT_TRUE(shot);
  EXPECT_EQ(List()->topLevelItem(0)->text(kColumnStatus), "updating succeeded!");
  EXPECT_EQ(window_widget_->windowTitle(), "firmware.dld - Orvia Firmware Update") << "the file name again";
  EXPECT_EQ(rec_.messages.shown.back().text, "Firmware Update finished successfully!");
}

// Open with a package that does not exist: a message says why, and the
// window still shows the package it had.
TEST_F(WindowTest, OpeningAMissingPackageKeepsTheOpenOne) {
  const std::string missing = Path("gone/firmware.dld");
  // Stands in for the file dialog; the command then takes the returned path as if the user had
  // chosen it.
  window_widget_->SetOpenFileAsker([&] { return missing; });
  window_widget_->RunCommand(kCmdOpen);
  ASSERT_EQ(rec_.messages.shown.size(), 1u);
  EXPECT_EQ(rec_.messages.shown[0].text,
            "The firmware package cannot be opened:\r\n" + missing + "\r\n\r\nThere is no such file.");
  EXPECT_EQ(window_widget_->windowTitle(), "firmware.dld - Orvia Firmware Update");
  // Three rows and not four, since this test does not poll and StageX has not been read from the
  // stand.
  EXPECT_EQ(List()->topLevelItemCount(), 3);
  EXPECT_FALSE(SaveScreenshot(window_widget_.get()).isEmpty());
}

TEST_F(WindowTest, ConnectionPaneShowsTheStandsState) {
  ConnectionPane* pane = window_widget_->connectionPane();
  // Reads a single pixel of the pane as drawn. The checks below compare its red and green parts
  // with each other, so they hold for other shades of the two colours.
  auto centre = [&] { return pane->grab().toImage().pixelColor(2, 6); };
  // No round has run yet, so the pane is drawn for a stand that has not answered; the poll below
  // changes that.
  program_->frame().RefreshConnection();
  const QColor apart = centre();
  Poll();
  program_->frame().RefreshConnection();
  const QColor joined = centre();
  EXPECT_GT(joined.green(), joined.red());
  EXPECT_GT(apart.red(), apart.green());
  EXPECT_FALSE(SaveScreenshot(window_widget_.get()).isEmpty());
}

TEST_F(WindowTest, StartDialogShowsTheModelsChoices) {
  bool notesAsked = false;
  // The first flag makes "selected modules" available and the opening choice; the second governs
  // the Notes button, which is disabled here.
  StartUpdateDialog model(true, false, [&] { notesAsked = true; });
  StartDialogWindow dialog(model);
  auto* selected = qobject_cast<QRadioButton*>(qzui::FindControl(&dialog, kIdSelectedModules));
  auto* all = qobject_cast<QRadioButton*>(qzui::FindControl(&dialog, kIdAllModules));
  auto* notes = qobject_cast<QPushButton*>(qzui::FindControl(&dialog, kIdNotesButton));
  ASSERT_TRUE(selected && all && notes);
  EXPECT_TRUE(selected->isChecked());
  EXPECT_TRUE(selected->isEnabled());
  EXPECT_FALSE(notes->isEnabled());
  EXPECT_EQ(dialog.windowTitle(), "Orvia Microscope Firmware Update");
  all->click();
  // The click went to the widget, but the answer is read from the model, which proves that the
  // binding carries changes back.
  EXPECT_EQ(qzui::CheckedIndex(model.view(), model.choices()), kChoiceAll);
  EXPECT_FALSE(SaveScreenshot(&dialog).isEmpty());
  EXPECT_THAT(qzui::testing::ClippedTexts(&dialog), ::testing::IsEmpty());
  EXPECT_THAT(qzui::testing::AccessibilityFaults(&dialog), ::testing::IsEmpty());
  // The choices are one stop of the Tab walk, at the one chosen.
  dialog.show();
  EXPECT_THAT(qzui::testing::TabWalkFaults(&dialog), ::testing::IsEmpty());

  // The flags the other way round: no selected modules, so that choice is disabled and "all
  // modules" is the one reported at the end, and notes that can be opened.
  StartUpdateDialog withNotes(false, true, [&] { notesAsked = true; });
  StartDialogWindow second(withNotes);
  EXPECT_FALSE(qzui::FindControl(&second, kIdSelectedModules)->isEnabled());
  second.show();
  EXPECT_THAT(qzui::testing::TabWalkFaults(&second), ::testing::IsEmpty());
  qobject_cast<QPushButton*>(qzui::FindControl(&second, kIdNotesButton))->click();
  EXPECT_TRUE(notesAsked);
  qobject_cast<QPushButton*>(qzui::FindControl(&second, kIdStart))->click();
  // The dialog was shown without exec(), but done() still stores the code that the model's OnStart
  // returned.
  EXPECT_EQ(second.result(), kIdStart);
  EXPECT_EQ(withNotes.choice(), kChoiceAll);
}

TEST_F(WindowTest, TheStatusBarSaysReadyAgainAfterAPrompt) {
  window_widget_->show();
  QStatusBar* bar = window_widget_->statusBar();
  EXPECT_EQ(qzui::testing::StatusText(bar), "Ready");
  // A menu entry's prompt while the pointer is on it, then none.
  QStatusTipEvent prompt("Open an existing firmware package");
  // QMainWindow turns a status tip into a temporary message of its status bar, so sending the
  // event does the work of a pointer resting on a menu entry.
  QApplication::sendEvent(window_widget_.get(), &prompt);
  EXPECT_EQ(qzui::testing::StatusText(bar), "Open an existing firmware package");
  QStatusTipEvent none("");
  // An empty tip clears the temporary message, and the idle text has to come back by itself.
  QApplication::sendEvent(window_widget_.get(), &none);
  EXPECT_EQ(qzui::testing::StatusText(bar), "Ready");
}

TEST_F(WindowTest, AboutDialogTexts) {
  AboutDialog about(program_->About());
  EXPECT_EQ(about.windowTitle(), "About Orvia Firmware Update 4.2.1.0");
  EXPECT_EQ(qobject_cast<QLabel*>(qzui::FindControl(&about, 303))->text(), "Package: P-7");
  // The label must exist even when it has nothing to show, since it is looked up by its id and
  // read.
  EXPECT_EQ(qobject_cast<QLabel*>(qzui::FindControl(&about, 306))->text(), "");
  EXPECT_FALSE(SaveScreenshot(&about).isEmpty());
  EXPECT_THAT(qzui::testing::ClippedTexts(&about), ::testing::IsEmpty());
  EXPECT_THAT(qzui::testing::AccessibilityFaults(&about), ::testing::IsEmpty());
}

// Every field of the start dialog, the About box and a note's text window
// is reached by a key of its own.
TEST_F(WindowTest, EveryDialogFieldHasAKeyOfItsOwn) {
  StartUpdateDialog model(true, true, [] {});
  // The help function is passed only to have the Help button created; without one the dialog
  // leaves it out and its key would go unchecked.
  StartDialogWindow start(model, nullptr, [](std::int32_t) {});
  EXPECT_THAT(FieldsWithoutKeys(&start), ::testing::IsEmpty());
  AboutDialog about(program_->About());
  EXPECT_THAT(FieldsWithoutKeys(&about), ::testing::IsEmpty());

  QWidget main;
  QtNoteViewer notes(&main);
  notes.ShowText("Firmware Notes.txt", "Read me first.");
  QWidget* note = nullptr;
  // ShowText hands back no window, so the note is found by its title among the top-level widgets.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == "Firmware Notes.txt") note = w;
  ASSERT_NE(note, nullptr);
  EXPECT_THAT(FieldsWithoutKeys(note), ::testing::IsEmpty());
  EXPECT_THAT(qzui::testing::AccessibilityFaults(note), ::testing::IsEmpty());
  EXPECT_FALSE(SaveScreenshot(note).isEmpty());
  // Closing also deletes the window, so note must not be used after this.
  note->close();
}

// Help > Help Topics and F1 show the program's page in every window: the
// start dialog (with its Help) its part, the About box and a note's window
// their owner's.
TEST_F(WindowTest, HelpTopicsAndF1InEveryWindow) {
  // Collects the context of each help request in order, so one comparison at the end covers all
  // the windows.
  std::vector<std::int32_t> asked;
  const ShowHelpAt help = [&](std::int32_t context) { asked.push_back(context); };
  window_widget_->SetHelp(help);
  window_widget_->show();
  ASSERT_NE(window_widget_->helpAction(), nullptr);
  EXPECT_EQ(window_widget_->helpAction()->text(), "&Help Topics\tF1");
  window_widget_->helpAction()->trigger();
  QTest::keyClick(window_widget_->list(), Qt::Key_F1);
  StartUpdateDialog model(true, true, [] {});
  // The start dialog gets the help function itself and answers with its own context, 134. The
  // About box and the note below get only an owner, so their F1 has to reach the main window and
  // ask for 128.
  StartDialogWindow start(model, window_widget_.get(), help);
  start.show();
  for (QPushButton* button : start.findChildren<QPushButton*>())
    if (button->text() == "&Help") button->click();
  QTest::keyClick(qzui::FindControl(&start, kIdAllModules), Qt::Key_F1);
  AboutDialog about(program_->About(), window_widget_.get());
  about.show();
  QTest::keyClick(&about, Qt::Key_F1);
  QtNoteViewer notes(window_widget_.get());
  notes.ShowText("Firmware Notes.txt", "Read me first.");
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == "Firmware Notes.txt") {
      QTest::keyClick(w, Qt::Key_F1);
      w->close();
    }
  // In order: the menu entry, F1 in the list, the Help button, F1 on a radio button, F1 in the
  // About box and F1 in the note.
  EXPECT_EQ(asked, (std::vector<std::int32_t>{128, 128, 134, 134, 128, 128}));
  std::vector<std::pair<std::string, std::int32_t>> topics;
  // Both contexts must also exist as topics in the help file, or the requests above would lead
  // nowhere.
  for (std::int32_t context : {128, 134}) topics.push_back({std::string(QZ_SOURCE_DIR) + "/kit/mic/JorvektEng.hlp", context});
  EXPECT_THAT(qzui::testing::MissingHelpTopics(topics), ::testing::IsEmpty());
}

TEST(WindowServices, TasksRunOnTheWindowThreadUntilItsContextIsGone) {
  qzui::testing::EnsureApplication();
  auto context = std::make_unique<QObject>();
  QtWindowThread window(context.get());
  std::thread::id ranOn;
  std::thread poster([&] { window.Post([&] { ranOn = std::this_thread::get_id(); }); });
  // The poster has ended before any event is processed, so the task can only run from this
  // thread's queue; the recorded thread id confirms it.
  poster.join();
  qzui::testing::ProcessEvents();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  bool ran = false;
  window.Post([&] { ran = true; });
  // The context is alive when the task is posted and gone before events are processed, so the
  // waiting call has to be dropped. Posting after the reset would use a dangling pointer.
  context.reset();
  qzui::testing::ProcessEvents();
  EXPECT_FALSE(ran);
}

// The start dialog's Notes: the note's window can be used (closed by its
// button) while the modal dialog still runs.
TEST(WindowServices, ANoteShownFromAModalDialogIsNotBlockedByIt) {
  qzui::testing::EnsureApplication();
  QWidget main;
  main.show();
  QtNoteViewer notes(&main);
  QDialog modal(&main);
  // The note deletes itself on closing, so a plain pointer could dangle after the click; this one
  // turns null, which counts as closed below.
  QPointer<QWidget> noteWindow;
  bool closedWhileModal = false;
  // A zero timer fires once an event loop runs, here the one inside exec(), so the note is asked
  // for while the dialog is the active modal window.
  QTimer::singleShot(0, &modal, [&] {
    notes.ShowText("Firmware Notes.txt", "Read me first.");
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowTitle() == "Firmware Notes.txt") noteWindow = w;
    if (noteWindow != nullptr) {
      EXPECT_THAT(qzui::testing::AccessibilityFaults(noteWindow), ::testing::IsEmpty());
      for (QPushButton* button : noteWindow->findChildren<QPushButton*>()) {
        if (button->text() != "&Close") continue;
        // Through the window system, as a user's click comes.
        QTest::mouseClick(noteWindow->windowHandle(), Qt::LeftButton, {},
                          button->mapTo(noteWindow, button->rect().center()));
      }
      qzui::testing::ProcessEvents();
      closedWhileModal = noteWindow == nullptr || !noteWindow->isVisible();
    }
    // Outside the check for the note window, so that exec() returns and the test fails with a
    // message instead of hanging when no note appeared.
    modal.reject();
  });
  modal.exec();
  EXPECT_TRUE(closedWhileModal) << (noteWindow == nullptr ? "no note window" : "the note window stayed");
}

TEST(WindowServices, RecentFilesAreKeptInTheRegistry) {
  qztest::TestEnv env;
  RegistryRecentFiles store;
  // The key does not exist yet; that reads as an empty list, not as an error.
  EXPECT_TRUE(store.Load().empty());
  store.Save({"C:\\a.dld", "/data/b.dld"});
  EXPECT_EQ(store.Load(), (std::vector<std::string>{"C:\\a.dld", "/data/b.dld"}));
  // A shorter list after a longer one: File2 of the first save must be gone, or Load would return
  // two entries.
  store.Save({"c"});
  EXPECT_EQ(store.Load(), std::vector<std::string>{"c"});
}

}  // namespace
}  // namespace jorvekt
