// The save-and-restore window on the offscreen platform: the frame over a
// kit with a few saved states (screenshot), normal and expert menus, the
// placement and column widths it keeps, the dialogs' refusals, and a save
// and restore round trip from the window's commands on the demo kit.
#include "Fenwoldui/qt/fenwoldui_window.h"

#include <gmock/gmock.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <filesystem>

#include "Fenwoldui/qt/fenwoldui_dialogs_qt.h"
#include "Fenwoldui/tests/fenwoldui_test_support.h"
#include "app_common/kyr_api/testing/fake_kyr_api.h"
#include "app_common/ui/qt/qt_basics.h"
#include "app_common/ui/qt/window_placement.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "platform/serial/serialport.h"

namespace fenwoldui {
namespace {

namespace fs = std::filesystem;
using namespace fenwold_client;
using ::testing::IsEmpty;

// Serves as an opaque handle: the fake KyrDownloadOpen returns its address to mean that a stand
// answers, and a null pointer to mean that none does. The tests here don't read the value 0.
int kStand = 0;

// What the status bar shows as its text: its message, else its idle text.
class WindowTest : public ::testing::Test {
 protected:
  // Widgets can't be created before a QApplication exists. The constructor runs ahead of SetUp and
  // the test body, so the tests of this fixture need not see to it themselves.
  WindowTest() { qzui::testing::EnsureApplication(); }
  // Writes three saved states of different make: a MIC part alone, an SDK part alone and both
  // together. Their names begin with A, B and C, so the order after sorting by file name is known.
  // Tests that need other files write them, or empty the folder, before they call MakeWindow.
  void SetUp() override {
    kit.Prepare();
    kit.SaveFile("A before service.QZS",
                 InfoPart({MakeItem({{&Item::storageClass, "MIC"}, {&Item::storageType, "KEV2"},
                                     {&Item::comment, "stand before the service visit"}})}) +
                     MicPart("KEV2"));
    // This item has a password digest but is given no storageVersion; ListsTheSavedStates expects
    // the row to show ********** as its password and -- as its version.
    kit.SaveFile("B lab PC.QZS", InfoPart({MakeItem({{&Item::storageClass, "SDK PC Site"},
                                                     {&Item::digest, kSecretDigest},
                                                     {&Item::user, "bea"},
                                                     {&Item::date, "11/02/2004"},
                                                     {&Item::comment, "configuration only"}})}) +
                                         SdkPart());
    kit.SaveFile("C everything.QZS", InfoPart({MakeItem({{&Item::storageClass, "SDK"},
                                                         {&Item::storageVersion, "2"},
                                                         {&Item::storageType, "KEV2"},
                                                         {&Item::time, "09:12:44"}})}) +
                                         SdkPart() + MicPart("KEV2"));
    // The stand answers by default. A test that wants it gone sets another result for the same
    // call and then runs ProbeOnce, since the window follows the poller's finding and not the fake
    // itself.
    kyr.On("KyrDownloadOpen").Returns(static_cast<const void*>(&kStand));
  }
  // Builds the view and a window over it in the order they depend on each other. The window keeps
  // references to the view and to the two settings objects, and a second call replaces the view,
  // so an earlier window has to be destroyed before this is called again.
  std::unique_ptr<FenwolduiMainWindow> MakeWindow(bool expert) {
    // Has to be written before ChooseFrame, which picks the normal or the expert frame from these
    // settings.
    settings.ints["ExpertMenu"] = expert ? 1 : 0;
    frame = ChooseFrame(settings, ui.strings);
    view = std::make_unique<CFenwolduiView>(kyr, ui.services, dialogs, settings);
    // Without the poller's thread the availability changes just when a test calls ProbeOnce, so
    // results don't depend on timing. EXPECT is used because gtest's ASSERT macros return without
    // a value and so can't stand in a function that returns one.
    EXPECT_TRUE(view->CreateWithoutPoller());
    // One probe by hand gives the view its first availability before the window is built on it.
    view->poller().ProbeOnce();
    return std::make_unique<FenwolduiMainWindow>(*view, frame, settings, toolbar);
  }
  // Finds a row by its file name, as row numbers change with sorting and refreshing. Gives -1 when
  // the file is not listed; topLevelItem(-1) is null, so check the result where a missing row is
  // possible.
  int RowOf(const QTreeWidget* list, const QString& file) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (list->topLevelItem(i)->text(kColFileName) == file) return i;
    return -1;
  }

  testing::FenwoldKit kit;
  qz::testing::FakeKyrApi kyr;
  testing::RecordedUi ui;
  testing::ScriptedDialogs dialogs;
  testing::MemorySettings settings;
  // The toolbar's state has its own settings object, as in the program, so a test can tell it
  // apart from the window's placement and column widths.
  testing::MemorySettings toolbar;
  FrameChoice frame;
  // Declared last and therefore destroyed first, while the fake interface, the dialogs and the
  // settings it was built with still exist.
  std::unique_ptr<CFenwolduiView> view;
};

// Walks through the expert window in one go: cell texts, command states with and without a stand,
// a cancelled restore and sorting. The steps build on one another: the row selected for the
// command checks is the one restored later.
TEST_F(WindowTest, ListsTheSavedStates) {
  auto window = MakeWindow(true);
  QTreeWidget* list = window->list();
  // Stops the test when rows are missing, because the lines below use the items without a null
  // check.
  ASSERT_EQ(list->topLevelItemCount(), 3);
  EXPECT_EQ(window->windowTitle(), "Save & Restore Expert Mode [1.0.0]");
  EXPECT_EQ(list->headerItem()->text(kColHostName), "Host Name");
  EXPECT_EQ(list->headerItem()->text(kColStatus), "Status");
  EXPECT_GT(list->columnWidth(kColVersion), 40) << "default widths are dialog units, not pixels";
  const int locked = RowOf(list, "B lab PC.QZS");
  ASSERT_GE(locked, 0);
  EXPECT_EQ(list->topLevelItem(locked)->text(kColPassword), "**********");
  EXPECT_EQ(list->topLevelItem(locked)->text(kColVersion), "--");
  EXPECT_EQ(list->topLevelItem(RowOf(list, "C everything.QZS"))->text(kColVersion), "2");
  // The expert frame offers three save commands; the normal frame has one, which
  // NormalMenuHasOneSaveEntryAndTheDelKey checks.
  EXPECT_EQ(window->saveActions().size(), 3u);

  // The user picks a row; Restore needs a stand as well.
  list->setCurrentItem(list->topLevelItem(RowOf(list, "A before service.QZS")));
  // Selecting in the tree must reach the view's own list, since the commands act on the selection
  // kept there.
  EXPECT_EQ(view->list().ColumnText(view->list().selection(), kColFileName), "A before service.QZS");
  // The timer that re-reads the availability needs a running event loop, and none runs here, so
  // the command states are refreshed by hand.
  window->RefreshCommands();
  EXPECT_TRUE(window->commandAction(kCmdRestore)->isEnabled());
  EXPECT_TRUE(window->commandAction(kCmdSaveMic)->isEnabled());
  // A null handle means no stand. The change takes two steps to become visible: ProbeOnce records
  // it, then RefreshCommands brings it to the actions.
  kyr.On("KyrDownloadOpen").Returns(nullptr);
  view->poller().ProbeOnce();
  window->RefreshCommands();
  EXPECT_FALSE(window->commandAction(kCmdRestore)->isEnabled());
  EXPECT_FALSE(window->commandAction(kCmdSaveSdk)->isEnabled());
  // Deleting works on the file alone, so the selected row is enough and the lost stand doesn't
  // disable it.
  EXPECT_TRUE(window->commandAction(kCmdDelete)->isEnabled());
  // The stand has to answer again before the restore below, because RunCommand carries out a
  // command just when it is enabled.
  kyr.On("KyrDownloadOpen").Returns(static_cast<const void*>(&kStand));
  view->poller().ProbeOnce();

  // A restore shows its outcome in the row: no stand answers here, so the
  // stand's serial number differs, and the user stops.
  ui.recorded.messages.answers = {qzui::MessageResult::Yes, qzui::MessageResult::No};
  window->RunCommand(kCmdRestore);
  EXPECT_EQ(list->currentItem()->text(kColStatus), "Restore cancelled");
  // Two answers serve three boxes: Yes starts the restore, No stops it at the serial number, and
  // the last box merely tells the outcome.
  EXPECT_THAT(ui.Boxes(), ::testing::ElementsAre(::testing::StartsWith("Restore the saved state A before service.QZS?"),
                                                 "Microscope serial number is different.\nContinue restore?",
                                                 "Restore cancelled"));
  // Emptied so that the check at the end of the test covers sorting and resizing alone.
  ui.recorded.messages.shown.clear();
  // The header sorts: the first click descending.
  list->header()->sectionClicked(kColFileName);
  EXPECT_EQ(list->topLevelItem(0)->text(kColFileName), "C everything.QZS");
  EXPECT_EQ(list->topLevelItem(2)->text(kColFileName), "A before service.QZS");
  // A second click on the same header turns the order round, which puts A first again.
  list->header()->sectionClicked(kColFileName);
  EXPECT_EQ(list->topLevelItem(0)->text(kColFileName), "A before service.QZS");

  window->resize(900, 240);
  EXPECT_FALSE(qzui::testing::SaveScreenshot(window.get(), "fenwoldui_main_window").isEmpty());
  EXPECT_THAT(ui.Boxes(), IsEmpty());
}

// Every header and cell shows its whole text, once the window is wide
// enough for all columns; a damaged file is listed with its mark.
TEST_F(WindowTest, ColumnsShowEveryTextWhole) {
  // Its texts are meant to be wider than the columns' defaults, so the width checks below pass
  // only if the window has widened the columns to fit. The file must exist before MakeWindow,
  // which reads the folder.
  kit.SaveFile("D a saved state with a rather long file name.QZS",
               InfoPart({MakeItem({{&Item::host, "a-workstation-with-a-long-host-name"},
                                   {&Item::user, "somebody with a long user name"},
                                   {&Item::storageType, "A STAND TYPE NAME"},
                                   {&Item::comment, "a comment that is much longer than its column's default"}})}));
  // Keeping the first 50 bytes cuts the SDK part off in the middle, which the reader reports as a
  // file that ends early. The info part before it is whole.
  kit.SaveFile("E damaged.QZS", InfoPart({{}}) + SdkPart("[MicStand]\r\n").substr(0, 50));
  auto window = MakeWindow(false);
  // No damaged-files reporter is set on this view, unlike in the program, and the notice arrives
  // as an ordinary message box while the view is created.
  EXPECT_THAT(ui.Boxes(), ::testing::ElementsAre(::testing::HasSubstr("E damaged.QZS: the file ends early")));
  QTreeWidget* list = window->list();
  // Three files from SetUp and two from here: the damaged one is counted too, as it is listed and
  // not left out.
  ASSERT_EQ(list->topLevelItemCount(), 5);
  const int damaged = RowOf(list, "E damaged.QZS");
  ASSERT_GE(damaged, 0);
  EXPECT_EQ(list->topLevelItem(damaged)->text(kColStatus), "Damaged file");
  int total = 0;
  const QFontMetrics metrics = list->fontMetrics();
  // Qt's item views leave the focus frame margin plus one pixel on both sides of a cell's text.
  // With a margin of 2 this gives 2 * (2 + 1) = 6 pixels on top of the text's own width.
  const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
  for (int c = 0; c < kColumnCount; ++c) {
    SCOPED_TRACE(list->headerItem()->text(c).toStdString());
    EXPECT_GE(list->columnWidth(c), list->header()->sectionSizeHint(c)) << "the header is whole";
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
      // Column 0 also holds the icon, which has margins of its own. With an icon 16 pixels wide
      // and margins of 6, that column needs 22 pixels more than its text and text margins.
      const int icon = c == 0 ? list->iconSize().width() + margins : 0;
      EXPECT_GE(list->columnWidth(c), metrics.horizontalAdvance(list->topLevelItem(r)->text(c)) + margins + icon)
          << list->topLevelItem(r)->text(c).toStdString();
    }
    // Summed up for the resize at the end, where the window is made wide enough to show the
    // columns side by side in the screenshot.
    total += list->columnWidth(c);
  }

  // A status written later widens its column as well.
  list->setColumnWidth(kColStatus, 30);
  list->setCurrentItem(list->topLevelItem(damaged));
  ui.recorded.messages.answers = {qzui::MessageResult::Yes};
  window->RunCommand(kCmdRestore);
  EXPECT_EQ(list->topLevelItem(damaged)->text(kColStatus), "Damaged file");
  EXPECT_GE(list->columnWidth(kColStatus), metrics.horizontalAdvance("Damaged file") + margins);
  // The boxes are counted from the start of the test: [0] is the notice at creation, [1] the
  // question answered with Yes, [2] the refusal. The size is asserted first because [2] is read
  // next.
  ASSERT_EQ(ui.Boxes().size(), 3u);
  EXPECT_THAT(ui.Boxes()[2], ::testing::HasSubstr("The saved state E damaged.QZS is damaged"));

  window->resize(total + 40, 260);
  EXPECT_FALSE(qzui::testing::SaveScreenshot(window.get(), "fenwoldui_whole_columns").isEmpty());
}

TEST_F(WindowTest, TheStatusBarSaysReadyAgainAfterAPrompt) {
  auto window = MakeWindow(false);
  window->show();
  QStatusBar* bar = window->statusBar();
  EXPECT_EQ(qzui::testing::StatusText(bar), "Ready");
  // A menu entry's prompt while the pointer is on it, then none.
  QStatusTipEvent prompt("Import a saved state from a file");
  // Sent to the window and not to the bar, as Qt does for menu entries: QMainWindow hands a status
  // tip on to its status bar.
  QApplication::sendEvent(window.get(), &prompt);
  EXPECT_EQ(qzui::testing::StatusText(bar), "Import a saved state from a file");
  // An empty tip is what Qt sends when the pointer leaves an entry. It clears the message, and the
  // idle text has to show again instead of a blank bar.
  QStatusTipEvent none("");
  QApplication::sendEvent(window.get(), &none);
  EXPECT_EQ(qzui::testing::StatusText(bar), "Ready");
}

// Compares the two frames: the normal one has a single save entry and the Del key, the expert one
// has no key for Delete. In both, the menu entries must still be reachable by mnemonics.
TEST_F(WindowTest, NormalMenuHasOneSaveEntryAndTheDelKey) {
  auto normal = MakeWindow(false);
  EXPECT_EQ(normal->windowTitle(), "Save & Restore [1.0.0]");
  ASSERT_EQ(normal->saveActions().size(), 1u);
  EXPECT_EQ(normal->saveActions()[0]->text(), "&SDK");
  EXPECT_EQ(normal->commandAction(kCmdImport)->text(), "&Import");
  EXPECT_EQ(normal->commandAction(kCmdDelete)->shortcut(), QKeySequence(Qt::Key_Delete));
  // commandAction gives null for a command the chosen frame has no action for, so callers must
  // expect null when they ask for an expert command in the normal frame.
  EXPECT_EQ(normal->commandAction(kCmdSaveMic), nullptr);
  EXPECT_THAT(qzui::testing::MenuEntriesWithoutKeys(normal.get()), ::testing::IsEmpty());
  // The window goes before the view it refers to. Both are gone before the expert pair is made, as
  // MakeWindow would otherwise replace the view under a living window.
  normal.reset();
  view.reset();
  auto expert = MakeWindow(true);
  EXPECT_TRUE(expert->commandAction(kCmdDelete)->shortcut().isEmpty()) << "no accelerators in expert mode";
  EXPECT_THAT(qzui::testing::MenuEntriesWithoutKeys(expert.get()), ::testing::IsEmpty());
}

// Runs three windows in turn over the same settings object: one that restores and stores a
// placement, one closed while minimised, and one that finds a malformed placement.
TEST_F(WindowTest, PlacementAndColumnWidthsAreKept) {
  settings.strings["WindowPos"] = "0,1,-1,-1,-1,-1,40,50,640,350";
  {
    auto window = MakeWindow(false);
    // The last four fields are edges, not sizes: left 40, top 50, right 640, bottom 350 give a
    // width of 640 - 40 = 600 and a height of 350 - 50 = 300.
    EXPECT_EQ(window->geometry(), QRect(40, 50, 600, 300));
    window->list()->setColumnWidth(kColComment, 222);
    window->setGeometry(10, 20, 500, 260);
    QCloseEvent close;
    // sendEvent delivers at once, so closeEvent has finished before the window is destroyed below.
    QCoreApplication::sendEvent(window.get(), &close);
    window.reset();
    view.reset();
  }
  // The same reckoning backwards: 10 + 500 = 510 and 20 + 260 = 280 become the right and bottom
  // edges.
  EXPECT_EQ(settings.strings["WindowPos"], "0,1,-1,-1,-1,-1,10,20,510,280");
  EXPECT_EQ(settings.ints["ID_Comment"], 222);
  EXPECT_FALSE(toolbar.strings["State"].empty());

  // Closing while minimised keeps what was stored.
  {
    auto minimised = MakeWindow(false);
    minimised->setWindowState(Qt::WindowMinimized);
    // Asserted because the rest of this block proves nothing unless the window really is
    // minimised.
    ASSERT_TRUE(minimised->isMinimized());
    // A geometry unlike the stored one makes a wrong save visible: it would appear as
    // 70,80,370,280.
    minimised->setGeometry(70, 80, 300, 200);
    QCloseEvent close;
    QCoreApplication::sendEvent(minimised.get(), &close);
    minimised.reset();
    view.reset();
  }
  EXPECT_EQ(settings.strings["WindowPos"], "0,1,-1,-1,-1,-1,10,20,510,280");

  // Nine fields are ignored.
  settings.strings["WindowPos"] = "0,1,-1,-1,-1,-1,40,50,640";
  auto window = MakeWindow(false);
  // With the bottom edge missing the whole entry is dropped, including the position that could
  // still be read from it.
  EXPECT_NE(window->geometry().topLeft(), QPoint(40, 50));
  // Column widths are stored under keys of their own, so the width of 222 is restored although the
  // placement was refused.
  EXPECT_EQ(window->list()->columnWidth(kColComment), 222);
}

// Without a stored placement the window shows every column and lies with
// its frame inside the screen's free area (the columns narrowed, none
// below its texts, where the screen is too narrow for their defaults).
TEST_F(WindowTest, TheFirstPlacementShowsEveryColumnInsideTheScreen) {
  // Replaces the files from SetUp by a single one with short texts, so that long cells don't force
  // the columns wide.
  fs::remove_all(kit.root() + "/Data");
  fs::create_directories(kit.root() + "/Data");
  kit.SaveFile("L1A2B.QZS", InfoPart({MakeItem({{&Item::storageClass, "MIC"}, {&Item::storageType, "KEV2"},
                                              {&Item::comment, "lab"}})}) +
                                MicPart("KEV2"));
  auto window = MakeWindow(false);
  window->show();
  // Lets the show and layout events run first; the viewport's width and the window's position are
  // measured only after that.
  QCoreApplication::processEvents();
  QTreeWidget* list = window->list();
  int total = 0;
  for (int c = 0; c < kColumnCount; ++c) {
    SCOPED_TRACE(c);
    EXPECT_GE(list->columnWidth(c), list->header()->sectionSizeHint(c)) << "the header is whole";
    total += list->columnWidth(c);
  }
  // When the columns together are no wider than the viewport, nothing has to be scrolled sideways
  // to be seen.
  EXPECT_LE(total, list->viewport()->width()) << "every column, Time, Comment and Status too, is shown";
  const QRect area = window->screen()->availableGeometry();
  // geometry() leaves out the title bar and borders, so they are added here. A window that fits
  // without its frame could still have its title bar off the screen.
  const QRect framed = window->geometry().marginsAdded(qzui::FrameMargins(window.get()));
  EXPECT_TRUE(area.contains(framed)) << framed.x() << "," << framed.y() << " " << framed.width() << "x"
                                     << framed.height() << " in " << area.width() << "x" << area.height();
}

// Restore is an entry of the Edit menu with a mnemonic, and Enter (or a
// double-click) on a row restores it after its question; while no stand
// answers it says why it cannot.
TEST_F(WindowTest, RestoreIsInTheMenuAndOnEnter) {
  auto window = MakeWindow(false);
  window->show();
  QAction* restore = window->commandAction(kCmdRestore);
  ASSERT_NE(restore, nullptr);
  EXPECT_EQ(restore->text(), "&Restore");
  bool inEdit = false;
  // The menu is recognised by its text with the mnemonic, and the restore action must be the very
  // object commandAction returns, not a second one with the same label.
  for (QAction* menu : window->menuBar()->actions())
    if (menu->text() == "&Edit" && menu->menu() != nullptr) inEdit = menu->menu()->actions().contains(restore);
  EXPECT_TRUE(inEdit);

  QTreeWidget* list = window->list();
  QTreeWidgetItem* row = list->topLevelItem(RowOf(list, "A before service.QZS"));
  list->setCurrentItem(row);
  // Its question, then the stand's serial number (no stand answers here),
  // where the user stops.
  ui.recorded.messages.answers = {qzui::MessageResult::Yes, qzui::MessageResult::No};
  // Emits the signal that Enter and a double-click lead to, so the test doesn't depend on the
  // style's rule for what activates an item.
  emit list->itemActivated(row, 0);
  EXPECT_THAT(ui.Boxes(), ::testing::ElementsAre(::testing::StartsWith("Restore the saved state A before service.QZS?"),
                                                 "Microscope serial number is different.\nContinue restore?",
                                                 "Restore cancelled"));
  // Looked up again, so that the check doesn't rest on an item pointer taken before the restore
  // refreshed the list.
  row = list->topLevelItem(RowOf(list, "A before service.QZS"));
  EXPECT_EQ(row->text(kColStatus), "Restore cancelled");

  ui.recorded.messages.shown.clear();
  // From here on opening the stand fails with an error text. The probe that follows records this
  // text along with the lost availability, and both messages below are built from it.
  kyr.On("KyrDownloadOpen").Default(qz::testing::Failure(100, 1, 501, "Cannot open port COM1."));
  view->poller().ProbeOnce();
  // Restore is not available now, yet activating the row must answer with the reason instead of
  // doing nothing.
  emit list->itemActivated(row, 0);
  // The port named with its device and why the system refuses it.
  const std::string device = plat::serial::DevicePathOf("COM1");
  // The device path stands in the text twice. If COM1 were /dev/ttyS0, it would read: Cannot open
  // port COM1 (/dev/ttyS0). /dev/ttyS0: No such file or directory. The ending presumes that this
  // path doesn't exist on the machine that runs the test.
  const std::string refused = "Cannot open port COM1 (" + device + "). " + device + ": No such file or directory";
  EXPECT_THAT(ui.Boxes(), ::testing::ElementsAre("Restore is not available now: the microscope cannot be reached (" +
                                                 refused + ")."));
  // Brings the failure to the status bar, where the same reason takes the place of the Ready text.
  window->RefreshCommands();
  EXPECT_EQ(qzui::testing::StatusText(window->statusBar()),
            QString::fromStdString("Saving and Restore are off: the microscope cannot be reached (" + refused + ")."));
}

// The keys go on from the row the window selected, and Enter restores the
// row they stand on.
TEST_F(WindowTest, TheKeysChooseTheRowEnterRestores) {
  auto window = MakeWindow(false);
  window->show();
  QTreeWidget* list = window->list();
  const int first = 0;
  // Selects in the view's list and not in the tree. RefreshAll then has to move the tree's current
  // row as well, or the Down key would start from somewhere else.
  view->list().Select(first);
  window->RefreshAll();
  list->setFocus(Qt::TabFocusReason);
  QTest::keyClick(list, Qt::Key_Down);
  const int next = first + 1;
  ASSERT_LT(next, list->topLevelItemCount());
  // Both sides are checked: the view's selection decides what is restored, the tree's current row
  // decides where the next key goes.
  EXPECT_EQ(view->list().selection(), next);
  EXPECT_EQ(list->currentIndex().row(), next);
  const std::string name = list->topLevelItem(next)->text(kColFileName).toStdString();
  // No ends the attempt at its first question; the test needs no more than the name in that
  // question.
  ui.recorded.messages.answers = {qzui::MessageResult::No};
  QTest::keyClick(list, Qt::Key_Return);
  // front() on an empty list is undefined, so the test stops here if Enter asked nothing.
  ASSERT_FALSE(ui.Boxes().empty());
  EXPECT_THAT(ui.Boxes().front(), ::testing::StartsWith("Restore the saved state " + name + "?"));
  EXPECT_THAT(qzui::testing::ListKeyFaults(window.get()), IsEmpty());
}

// Drives the dialog through two refused names and an accepted one, and checks that a refusal keeps
// it open with the reason shown and the name ready to be typed over.
TEST_F(WindowTest, StorageInfoRefusesTakenAndUnsafeNames) {
  CStorageInfoDlg model;
  model.storageSystem = "SDK";
  // Names are checked against this folder, where SetUp has put A before service.QZS. The model is
  // filled before the window is built on it and outlives it.
  model.saveFolder = kit.SaveFolder();
  StorageInfoWindow window(model);
  auto* name = qobject_cast<QLineEdit*>(qzui::FindControl(&window, CStorageInfoDlg::kFileName));
  ASSERT_NE(name, nullptr);
  EXPECT_TRUE(name->text().startsWith("L"));
  EXPECT_FALSE(qzui::FindControl(&window, CStorageInfoDlg::kHostName)->isEnabled());
  auto* password = qobject_cast<QLineEdit*>(qzui::FindControl(&window, CStorageInfoDlg::kPassword));
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(qzui::testing::SaveScreenshot(&window, "fenwoldui_storage_info").isEmpty());
  EXPECT_THAT(qzui::testing::ClippedTexts(&window), ::testing::IsEmpty());
  EXPECT_THAT(qzui::testing::AccessibilityFaults(&window), ::testing::IsEmpty());

  window.show();
  auto* why = qobject_cast<QLabel*>(qzui::FindControl(&window, CStorageInfoDlg::kRefusal));
  ASSERT_NE(why, nullptr);
  EXPECT_EQ(why->text(), "");
  struct Refused {
    const char* typed;
    const char* why;
  };
  // The first name is typed without its extension and still clashes with A before service.QZS. The
  // second is ..\escape once the C++ escape is read, which would lead out of the save folder.
  for (const Refused& r : {Refused{"A before service", "exists already"}, Refused{"..\\escape", "may not hold"}}) {
    name->setText(r.typed);
    // setText doesn't emit textEdited, which Qt keeps for typing by the user. Without this line
    // the text would change in the field without the edit signal a real user causes.
    emit name->textEdited(name->text());
    window.PressOk();
    // A dialog's result is 0 before it is closed and also after a rejection, so this check needs
    // the visibility check that follows to prove that the dialog is still open.
    EXPECT_EQ(window.result(), 0) << r.typed;
    EXPECT_TRUE(window.isVisible()) << r.typed;
    EXPECT_EQ(name->selectedText(), QString(r.typed)) << "the whole name is selected";
    EXPECT_TRUE(why->text().contains(r.why)) << why->text().toStdString();
    EXPECT_TRUE(why->isVisible());
  }
  EXPECT_FALSE(qzui::testing::SaveScreenshot(&window, "fenwoldui_storage_info_refused").isEmpty());
  // Checked a second time because the refusal text now takes up room that was empty before.
  EXPECT_THAT(qzui::testing::ClippedTexts(&window), ::testing::IsEmpty());
  EXPECT_THAT(qzui::testing::AccessibilityFaults(&window), ::testing::IsEmpty());
  name->setText("fresh");
  emit name->textEdited(name->text());
  window.PressOk();
  EXPECT_EQ(window.result(), QDialog::Accepted);
  // The model holds the name as typed; the extension is not part of it.
  EXPECT_EQ(model.fileName, "fresh");
}

// Many damaged files at start-up: the box stays inside the screen and its
// list scrolls.
TEST_F(WindowTest, DamagedFilesAreListedInsideTheScreen) {
  std::vector<std::string> lines;
  // 45 short lines and 7 long ones make the 52 entries counted below, enough to outgrow the screen
  // in height and to try the width with long text.
  for (int i = 0; i < 45; ++i) lines.push_back("empty " + std::to_string(i) + ".QZS: the file is empty. It is not listed.");
  for (int i = 0; i < 7; ++i)
    lines.push_back("cut " + std::to_string(i) +
                    ".QZS: the file ends early or its lengths do not match its contents. It is listed, but it cannot "
                    "be restored.");
  DamagedFilesWindow box("Orvia Save & Restore", "Some files in the save folder /kit/Data are damaged:", lines);
  box.show();
  QCoreApplication::processEvents();
  const QRect screen = box.screen()->availableGeometry();
  // frameGeometry includes the title bar and borders, so the whole box has to fit, not just its
  // contents.
  EXPECT_TRUE(screen.contains(box.frameGeometry())) << box.frameGeometry().height() << " in " << screen.height();
  EXPECT_EQ(box.list()->count(), 52);
  // A scroll bar whose maximum is above 0 has rows out of sight. Together with the check on the
  // screen this shows that the list gives way and not the box.
  EXPECT_GT(box.list()->verticalScrollBar()->maximum(), 0) << "the list scrolls";
  EXPECT_FALSE(qzui::testing::SaveScreenshot(&box, "fenwoldui_damaged_files").isEmpty());
}

// The new password and its confirmation differ, so OK is refused. What the user would have to type
// again is kept small: the confirmation is emptied, the new password stays and is selected, the
// old one is untouched.
TEST_F(WindowTest, ChangePasswordClearsOnlyTheConfirmation) {
  CChangePasswordDlg model;
  ChangePasswordWindow window(model);
  auto edit = [&](qzui::ControlId id) { return qobject_cast<QLineEdit*>(qzui::FindControl(&window, id)); };
  // The fields are filled with "new" against "other" to cause the mismatch, and the edit signal is
  // emitted as for typed text.
  for (auto [id, text] : {std::pair{CChangePasswordDlg::kOldPassword, "old"},
                          std::pair{CChangePasswordDlg::kNewPassword, "new"},
                          std::pair{CChangePasswordDlg::kConfirm, "other"}}) {
    edit(id)->setText(text);
    emit edit(id)->textEdited(edit(id)->text());
  }
  window.show();
  window.PressOk();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(edit(CChangePasswordDlg::kConfirm)->text(), "");
  EXPECT_EQ(edit(CChangePasswordDlg::kNewPassword)->text(), "new");
  EXPECT_EQ(edit(CChangePasswordDlg::kNewPassword)->selectedText(), "new");
  EXPECT_EQ(edit(CChangePasswordDlg::kOldPassword)->text(), "old");
  AboutWindow about;
  auto* line = qobject_cast<QLabel*>(qzui::FindControl(&about, CAboutDlg::kVersionText));
  ASSERT_NE(line, nullptr);
  // The About box shows the version with four parts, whereas the window titles show three, as in
  // [1.0.0].
  EXPECT_EQ(line->text(), "Save & Restore Version [1.0.0.0]");
}

// The dialogs that take the user's input, on their models.
// The three dialogs with their Help, which notes the contexts asked for.
struct InputDialogs {
  // The members, windows included, are built before this body runs, so the save folder reaches the
  // storage dialog through its model afterwards. The help callback keeps a pointer to this object,
  // which therefore must not be copied or moved.
  explicit InputDialogs(const std::string& saveFolder) {
    storage.saveFolder = saveFolder;
    const ShowHelpAt help = [this](std::int32_t context) { helpAsked.push_back(context); };
    windows.storageInfo.SetHelp(help, StorageInfoWindow::kHelpContext);
    windows.password.SetHelp(help, PasswordWindow::kHelpContext);
    windows.change.SetHelp(help, ChangePasswordWindow::kHelpContext);
  }
  CStorageInfoDlg storage;
  CPasswordDlg password;
  CChangePasswordDlg change;
  std::vector<std::int32_t> helpAsked;
  // Comes after the models and helpAsked, so the windows are built later and destroyed earlier
  // than what they refer to. The initialisers construct the windows in place, which is needed
  // because Qt widgets can't be copied.
  struct Windows {
    StorageInfoWindow storageInfo;
    PasswordWindow password;
    ChangePasswordWindow change;
  } windows{StorageInfoWindow(storage), PasswordWindow(password), ChangePasswordWindow(change)};
};

// The "?" of the menu and of the toolbar, and F1 in every window, show the
// help: the main window's and the About box's the page's top, each dialog its
// own part.
TEST_F(WindowTest, HelpIsTheQuestionMarkAndF1InEveryWindow) {
  auto window = MakeWindow(false);
  std::vector<std::int32_t> asked;
  window->SetHelp([&](std::int32_t context) { asked.push_back(context); });
  window->show();
  QMenu* questionMark = nullptr;
  for (QAction* menu : window->menuBar()->actions())
    if (menu->text() == "&?") questionMark = menu->menu();
  ASSERT_NE(questionMark, nullptr);
  // Entries 0 and 2 are read next, so at least three must be there.
  ASSERT_GE(questionMark->actions().size(), 3);
  EXPECT_EQ(questionMark->actions()[0], window->helpAction());
  EXPECT_EQ(questionMark->actions()[2], window->commandAction(kCmdAbout));
  auto* bar = window->findChild<QToolBar*>("ToolBar");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->actions().back(), window->helpAction()) << "the toolbar's ? is the help";
  bar->widgetForAction(window->helpAction())->setFocus();
  QTest::mouseClick(bar->widgetForAction(window->helpAction()), Qt::LeftButton);
  window->helpAction()->trigger();
  QTest::keyClick(window->list(), Qt::Key_F1);
  // The About box gets no help function of its own here. It has the main window as parent, and its
  // F1 has to end up in the same list of contexts.
  AboutWindow about(window.get());
  about.show();
  QTest::keyClick(&about, Qt::Key_F1);
  // One entry for each way of asking: the toolbar click, the triggered menu action, F1 in the list
  // and F1 in the About box.
  EXPECT_EQ(asked, (std::vector<std::int32_t>{128, 128, 128, 128}));

  InputDialogs dialogs(kit.SaveFolder());
  auto& [storageWindow, passwordWindow, changeWindow] = dialogs.windows;
  for (ModelDialog* dialog : std::initializer_list<ModelDialog*>{&storageWindow, &passwordWindow, &changeWindow}) {
    dialog->show();
    // A real key press goes to the widget with the focus and climbs to the dialog if it isn't used
    // there. The dialog itself is the fallback when nothing in it has the focus.
    QTest::keyClick(dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog, Qt::Key_F1);
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
      if (button->text() == "&Help") button->click();
  }
  // Two entries per dialog, first from F1 and then from the Help button, in the order of the loop.
  EXPECT_EQ(dialogs.helpAsked, (std::vector<std::int32_t>{132, 132, 141, 141, 142, 142}));
  std::vector<std::pair<std::string, std::int32_t>> topics;
  for (std::int32_t context : {128, 132, 141, 142})
    topics.push_back({std::string(QZ_DEMO_KIT_DIR) + "/mic/FenwolduiEng.hlp", context});
  // The contexts asked for must also exist in the demo kit's help page, or Help would open without
  // a matching topic.
  EXPECT_THAT(qzui::testing::MissingHelpTopics(topics), IsEmpty());
}

// Each window's controls have names, roles and values for assistive tools,
// and the Tab walk stops once at each group of choices.
TEST_F(WindowTest, EveryWindowIsUsableByAssistiveTools) {
  // The window made in one pass is destroyed at the end of it, before MakeWindow replaces the view
  // in the next.
  for (bool expert : {false, true}) {
    auto window = MakeWindow(expert);
    window->show();
    EXPECT_THAT(qzui::testing::AccessibilityFaults(window.get()), ::testing::IsEmpty()) << expert;
    EXPECT_THAT(qzui::testing::TabWalkFaults(window.get()), ::testing::IsEmpty()) << expert;
  }
  InputDialogs dialogs(kit.SaveFolder());
  auto& [storageWindow, passwordWindow, changeWindow] = dialogs.windows;
  DamagedFilesWindow damaged("Orvia Save & Restore", "Some files in the save folder /kit/Data are damaged:",
                             {"cut.QZS: the file ends early."});
  AboutWindow about;
  for (QWidget* w : std::initializer_list<QWidget*>{&storageWindow, &passwordWindow, &changeWindow, &damaged, &about}) {
    w->show();
    EXPECT_THAT(qzui::testing::AccessibilityFaults(w), ::testing::IsEmpty()) << w->windowTitle().toStdString();
    EXPECT_THAT(qzui::testing::TabWalkFaults(w), ::testing::IsEmpty()) << w->windowTitle().toStdString();
  }
}

// Every field a dialog lets the user fill in is reached by a key of its
// own: its label leads to it with a mnemonic no other label or button of
// the dialog takes; the key puts the focus in the field.
TEST_F(WindowTest, EveryDialogFieldHasItsKey) {
  InputDialogs dialogs(kit.SaveFolder());
  auto& [storageWindow, passwordWindow, changeWindow] = dialogs.windows;
  for (QWidget* w : std::initializer_list<QWidget*>{&storageWindow, &passwordWindow, &changeWindow}) {
    w->show();
    EXPECT_THAT(qzui::testing::FieldsWithoutKeys(w), ::testing::IsEmpty()) << w->windowTitle().toStdString();
  }
  // The same letter may serve in two dialogs, as P does here, because a mnemonic has to be unique
  // just within its own window.
  const struct {
    QWidget* dialog;
    Qt::Key key;
    qzui::ControlId field;
  } keys[] = {{&storageWindow, Qt::Key_U, CStorageInfoDlg::kUserName},
              {&storageWindow, Qt::Key_P, CStorageInfoDlg::kPassword},
              {&storageWindow, Qt::Key_O, CStorageInfoDlg::kConfirm},
              {&storageWindow, Qt::Key_F, CStorageInfoDlg::kFileName},
              {&storageWindow, Qt::Key_M, CStorageInfoDlg::kComment},
              {&passwordWindow, Qt::Key_P, CPasswordDlg::kPassword},
              {&changeWindow, Qt::Key_O, CChangePasswordDlg::kOldPassword},
              {&changeWindow, Qt::Key_N, CChangePasswordDlg::kNewPassword},
              {&changeWindow, Qt::Key_C, CChangePasswordDlg::kConfirm}};
  for (const auto& k : keys) {
    k.dialog->activateWindow();
    // Qt answers shortcuts in the active window alone, so the dialog is made active directly and
    // not left to the window system.
    QApplication::setActiveWindow(k.dialog);
    QTest::keyClick(k.dialog, k.key, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), qzui::FindControl(k.dialog, k.field))
        << k.dialog->windowTitle().toStdString() << " alt+" << QKeySequence(k.key).toString().toStdString();
  }
}

// Saving the kit's configuration and restoring it from the window's
// commands, on a copy of the demo kit.
TEST(DemoKitWindow, SaveAndRestoreRoundTrip) {
  // This test doesn't use the WindowTest fixture, so it has to see to the QApplication itself.
  qzui::testing::EnsureApplication();
  testing::FenwoldKit kit;  // its environment holds the registry
  fs::create_directories(kit.env().dir().Path("demo"));
  // Works on a copy because the test overwrites kyr.ini and adds and deletes saved states; the
  // demo kit stays as it is.
  const std::string root = qztest::TempKit::CopyKit(QZ_DEMO_KIT_DIR, kit.env().dir().Path("demo"));
  ASSERT_FALSE(root.empty());
  kit.PrepareModule();
  qz::testing::FakeKyrApi kyr;
  kyr.On("KyrDownloadOpen").Returns(static_cast<const void*>(&kStand));
  testing::RecordedUi ui;
  testing::ScriptedDialogs dialogs;
  testing::MemorySettings settings, toolbar;
  // The normal frame's single save entry is SDK, whereas this test saves the SDK PC Site, so it
  // takes the expert frame.
  settings.ints["ExpertMenu"] = 1;
  const FrameChoice frame = ChooseFrame(settings, ui.strings);
  CFenwolduiView view(kyr, ui.services, dialogs, settings);
  ASSERT_TRUE(view.CreateWithoutPoller());
  view.poller().ProbeOnce();
  FenwolduiMainWindow window(view, frame, settings, toolbar);

  const std::string logical = ReadFile(root + "/kyr.ini");
  // Stands in for the user at the storage dialog: the edits go through the model's view like typed
  // text, and true means that OK was pressed.
  dialogs.storageInfo = [](CStorageInfoDlg& d) {
    d.view().UserEdit(CStorageInfoDlg::kUserName, "demo");
    d.view().UserEdit(CStorageInfoDlg::kFileName, "round trip");
    return true;
  };
  window.RunCommand(kCmdSaveSdkPcSite);
  ASSERT_EQ(window.list()->topLevelItemCount(), 1);
  // The name was typed as round trip; saving added the extension.
  EXPECT_EQ(window.list()->topLevelItem(0)->text(kColFileName), "round trip.QZS");
  EXPECT_EQ(window.list()->topLevelItem(0)->text(kColSystem), "SDK PC Site");

  // Changes the configuration after the save. Without this the comparison below would hold even if
  // the restore wrote nothing.
  WriteFile(root + "/kyr.ini", "[MicStand]\r\nStand=NONE\r\n");
  window.list()->setCurrentItem(window.list()->topLevelItem(0));
  // One answer is enough here: the check on the boxes below shows that this restore asks its first
  // question and nothing about a serial number.
  ui.recorded.messages.answers = {qzui::MessageResult::Yes};
  window.RunCommand(kCmdRestore);
  EXPECT_EQ(window.list()->topLevelItem(0)->text(kColStatus), "Restore successful");
  // Compares the whole file with the contents read before the save, so a partial restore fails as
  // well.
  EXPECT_EQ(ReadFile(root + "/kyr.ini"), logical);

  // Delete from the context menu removes the file once the user agrees.
  EXPECT_THAT(ui.Boxes(), ::testing::ElementsAre(::testing::StartsWith("Restore the saved state round trip.QZS?")));
  ui.recorded.messages.shown.clear();
  ui.recorded.messages.answers = {qzui::MessageResult::Yes};
  window.RunContextCommand(kCmdDelete);
  EXPECT_EQ(window.list()->topLevelItemCount(), 0);
  // The row's disappearance alone wouldn't prove the deletion, so the file is looked for on disk
  // too.
  EXPECT_FALSE(fs::exists(root + "/Data/round trip.QZS"));
  EXPECT_THAT(ui.Boxes(), ::testing::ElementsAre("Delete the saved state round trip.QZS?\n\nIts file is removed from the save "
                                      "folder."));
}

}  // namespace
}  // namespace fenwoldui
