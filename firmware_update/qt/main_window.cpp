/*
 * Puts the program's models on screen and sends the user's actions back to them. The constructor
 * loads the pictures, builds menus, list and status bar, and then hooks itself to the change
 * handlers of the view and the frame. Model changes arrive through these handlers and end in the
 * Refresh methods; menu commands, selections and dropped files go the other way, to the view or to
 * the program's OpenFile. The flag refreshing_ separates the two directions, so that filling the
 * list is not taken for a selection by the user.
 */
#include "firmware_update/qt/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app_common/ui/qt/help_key.h"
#include "app_common/ui/qt/qt_basics.h"
#include "firmware_update/app/jorvekt_strings.h"
#include "firmware_update/qt/jorvekt_qt_resources.h"

namespace jorvekt {

namespace {

QString Text(const JorvektProgram& program, std::int32_t id) {
  return QString::fromStdString(program.services().strings.Text(id));
}

// Pure red is the list bitmap's mask.
QIcon ListImage(const QImage& strip, int index) {
  // Image 2, for instance, is cut from x = 32 to 47. The conversion to ARGB32 gives the pixels an
  // alpha channel, without which the masked ones could not become transparent.
  QImage image = strip.copy(index * 16, 0, 16, 16).convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == qRgb(255, 0, 0)) image.setPixel(x, y, qRgba(0, 0, 0, 0));
  return QIcon(QPixmap::fromImage(image));
}

// Toolbar pictures have no mask; they keep the background colour of their strip.
QIcon ToolbarImage(const QImage& strip, int index) { return QIcon(QPixmap::fromImage(strip.copy(index * 16, 0, 16, 15))); }

}  // namespace

ConnectionPane::ConnectionPane(const MainFrame& frame, QWidget* parent) : QWidget(parent), frame_(frame) {
  setFixedSize(kWidth, kWidth);
}

// The connection state is read at each paint and not stored here, so a change shows up as soon as
// RefreshFrame asks for a repaint.
void ConnectionPane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QImage plug = qzui::LoadBitmapImage(frame_.standConnected() ? 102 : 103);
  // This mode combines source and destination bit by bit with AND. A grey of 192 over a background
  // of 240 gives 192, and black stays black. It must be set before the image is drawn.
  painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
  painter.drawImage(rect(), plug);
}

AboutDialog::AboutDialog(const JorvektProgram::AboutTexts& texts, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromStdString(texts.title));
  auto* icon = new QLabel(this);
  icon->setPixmap(JorvektIcon().pixmap(32, 32));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  auto* lines = new QVBoxLayout;
  lines->addWidget(new QLabel("Orvia Microscope Firmware Update (based on XML technology)", this));
  auto* package = new QLabel(QString::fromStdString(texts.package), this);
  qzui::SetControlId(package, 303);
  lines->addWidget(package);
  auto* extra = new QLabel(QString::fromStdString(texts.extra), this);
  qzui::SetControlId(extra, 306);
  lines->addWidget(extra);
  top->addLayout(lines);
  layout->addLayout(top);
  auto* ok = new QPushButton("&OK", this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok, 0, Qt::AlignRight);
}

// The order matters: the resources are registered before the first bitmap is loaded, and the
// actions, list and pane exist before the handlers and RefreshAll, which use them all. The program
// is held by reference and must outlive the window.
JorvektMainWindow::JorvektMainWindow(JorvektProgram& program, QWidget* parent)
    : QMainWindow(parent), program_(program) {
  InitJorvektResources();
  setWindowIcon(JorvektIcon());
  setAcceptDrops(true);
  resize(MainFrame::kWidth, MainFrame::kHeight);
  // Kept as a function object, so the way of asking for a path can be exchanged. A cancelled
  // dialog gives an empty string, which OpenPackage takes as no choice.
  askOpenFile_ = [this] {
    return QFileDialog::getOpenFileName(this, tr("Open"), QString(), "Jorvekt Files (*.dld);;All Files (*)")
        .toStdString();
  };
  const QImage strip = qzui::LoadBitmapImage(202);
  for (int i = 0; i < static_cast<int>(listImages_.size()); ++i) listImages_[static_cast<std::size_t>(i)] = ListImage(strip, i);
  BuildMenusAndToolbar();
  BuildList();
  BuildStatusBar();
  program_.view().SetChangeHandler([this] { RefreshRows(); });
  program_.frame().SetChangeHandler([this] {
    RefreshFrame();
    RefreshCommands();
  });
  RefreshAll();
}

JorvektMainWindow::~JorvektMainWindow() {
  // Both handlers capture this window. The program lives on after it (main.cpp still calls
  // ExitInstance), so a handler left in place would call into a destroyed object.
  program_.view().SetChangeHandler(nullptr);
  program_.frame().SetChangeHandler(nullptr);
}

// Makes one QAction per command and shares it between menus and toolbar, so enabling or disabling
// it in RefreshCommands takes effect in both places.
void JorvektMainWindow::BuildMenusAndToolbar() {
  const QImage tools = qzui::LoadBitmapImage(128);
  startAction_ = new QAction(ToolbarImage(tools, 0), "Start &Update", this);
  startAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
  openAction_ = new QAction(ToolbarImage(tools, 1), "&Open...", this);
  openAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  notesAction_ = new QAction(ToolbarImage(tools, 2), "Firmware &Notes", this);
  aboutAction_ = new QAction(ToolbarImage(tools, 3), "&About Firmware Update...", this);
  for (auto [action, command] : {std::pair{startAction_, kCmdStartUpdate}, std::pair{openAction_, kCmdOpen},
                                 std::pair{notesAction_, kCmdFirmwareNotes}, std::pair{aboutAction_, kCmdAbout}}) {
    action->setData(command);
    // The command is captured by value under its own name, because the loop's variables are gone
    // when the action fires and C++17 does not allow a structured binding to be captured directly.
    connect(action, &QAction::triggered, this, [this, command = command] { RunCommand(command); });
  }
  startAction_->setStatusTip("Start the firmware update");
  openAction_->setStatusTip("Open a firmware package");
  notesAction_->setStatusTip("Show the firmware notes of the package");
  aboutAction_->setStatusTip("Display program information and version");

  QMenu* file = menuBar()->addMenu("&File");
  file->addAction(startAction_);
  file->addAction(openAction_);
  recentSeparator_ = file->addSeparator();
  // The menu has a fixed set of slots, made once and empty at first. Each slot remembers its index
  // and looks the path up when clicked; RefreshRecentFiles sets the text and hides unused slots.
  for (std::size_t i = 0; i < recentActions_.size(); ++i) {
    recentActions_[i] = file->addAction(QString());
    connect(recentActions_[i], &QAction::triggered, this, [this, i] {
      const auto& files = program_.recentFiles().files();
      if (i < files.size()) {
        // The list is held by reference, so the path is copied first; the text then stays valid
        // even if opening the file rearranges the recent files.
        const std::string path = files[i];
        program_.OpenFile(path);
        RefreshAll();
      }
    });
  }
  file->addSeparator();
  QAction* exit = file->addAction("E&xit");
  connect(exit, &QAction::triggered, this, &QWidget::close);
  // States and recent files are brought up to date just before the menu appears, which covers
  // changes that came without a change handler call.
  connect(file, &QMenu::aboutToShow, this, [this] {
    RefreshCommands();
    RefreshRecentFiles();
  });

  toolbar_ = addToolBar("Toolbar");
  toolbar_->setIconSize(QSize(16, 15));
  toolbar_->setAllowedAreas(Qt::AllToolBarAreas);
  toolbar_->addAction(startAction_);
  toolbar_->addAction(openAction_);
  toolbar_->addSeparator();
  toolbar_->addAction(notesAction_);
  toolbar_->addSeparator();
  toolbar_->addAction(aboutAction_);

  QMenu* view = menuBar()->addMenu("&View");
  QAction* showToolbar = toolbar_->toggleViewAction();
  showToolbar->setText("&Toolbar");
  view->addAction(showToolbar);
  QAction* showStatus = view->addAction("&Status Bar");
  showStatus->setCheckable(true);
  showStatus->setChecked(true);
  connect(showStatus, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
  view->addAction(notesAction_);
  connect(view, &QMenu::aboutToShow, this, [this] { RefreshCommands(); });

  QMenu* help = menuBar()->addMenu("&Help");
  // The text after the tab is just shown in the shortcut column and binds no key. F1 itself is
  // answered by the help key handler set at the end of this method.
  helpAction_ = help->addAction("&Help Topics\tF1");
  helpAction_->setStatusTip("Show the help of the program");
  connect(helpAction_, &QAction::triggered, this, &JorvektMainWindow::ShowHelp);
  help->addSeparator();
  help->addAction(aboutAction_);
  // F1 in the window and in its dialogs that have no help of their own.
  qzui::SetHelpKeyAnswer(this, [this] {
    ShowHelp();
    return true;
  });
}

// Takes the titles, widths and alignments from kListColumns; RefreshRows uses the same table, so
// headers and cells stay aligned alike. The rows themselves are left to RefreshRows.
void JorvektMainWindow::BuildList() {
  list_ = new QTreeWidget(this);
  list_->setAccessibleName("Modules");
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setIconSize(QSize(16, 16));
  list_->setColumnCount(kColumns);
  QStringList titles;
  for (const ColumnSpec& column : kListColumns) titles << Text(program_, column.title);
  list_->setHeaderLabels(titles);
  for (int c = 0; c < kColumns; ++c) {
    const ColumnSpec& column = kListColumns[static_cast<std::size_t>(c)];
    list_->setColumnWidth(c, column.width);
    list_->headerItem()->setTextAlignment(c, column.align == ColumnSpec::kCenter ? Qt::AlignHCenter : Qt::AlignLeft);
  }
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QTreeWidget::customContextMenuRequested, this, &JorvektMainWindow::ShowContextMenu);
  connect(list_, &QTreeWidget::itemSelectionChanged, this, &JorvektMainWindow::OnUserSelection);
  setCentralWidget(list_);
}

void JorvektMainWindow::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  qzui::SetIdleText(bar, "Ready");
  for (const char* indicator : {"CAP", "NUM", "SCRL"}) {
    auto* label = new QLabel(indicator, bar);
    label->setEnabled(false);
    bar->addPermanentWidget(label);
  }
  // The pane keeps a reference to the frame, so the frame has to exist for as long as the pane
  // does.
  pane_ = new ConnectionPane(program_.frame(), bar);
  pane_->setToolTip(Text(program_, kIdsMic));
  bar->addPermanentWidget(pane_);
}

void JorvektMainWindow::RefreshAll() {
  RefreshRows();
  RefreshFrame();
  RefreshCommands();
  RefreshRecentFiles();
}

// Matches the list to the view row by row and reuses existing items instead of clearing the list.
// Going from five rows to three deletes the last two items and rewrites the others.
void JorvektMainWindow::RefreshRows() {
  // Deleting and selecting items below emits itemSelectionChanged. Without this flag
  // OnUserSelection would write the half-updated list back to the view, with later rows still
  // carrying their old selection.
  refreshing_ = true;
  const DownloadListView& view = program_.view();
  while (list_->topLevelItemCount() > view.RowCount()) delete list_->takeTopLevelItem(list_->topLevelItemCount() - 1);
  for (int i = 0; i < view.RowCount(); ++i) {
    QTreeWidgetItem* item = list_->topLevelItem(i);
    // An item made with the list as its parent is appended. As the rows are visited in ascending
    // order, the new item lands exactly at index i.
    if (item == nullptr) item = new QTreeWidgetItem(list_);
    const ModuleRow& row = view.Row(i);
    for (int c = 0; c < kColumns; ++c) {
      item->setText(c, QString::fromStdString(row.texts[static_cast<std::size_t>(c)]));
      item->setTextAlignment(c, kListColumns[static_cast<std::size_t>(c)].align == ColumnSpec::kCenter
                                    ? Qt::AlignHCenter | Qt::AlignVCenter
                                    : Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (row.image >= 0 && row.image < static_cast<int>(listImages_.size()))
      item->setIcon(0, listImages_[static_cast<std::size_t>(row.image)]);
    item->setSelected(row.selected);
  }
  // The flag must be cleared on the way out, or later selections by the user would be ignored.
  refreshing_ = false;
  RefreshCommands();
}

void JorvektMainWindow::RefreshFrame() {
  setWindowTitle(QString::fromStdString(program_.frame().title()));
  pane_->update();
}

void JorvektMainWindow::RefreshCommands() {
  const DownloadListView& view = program_.view();
  startAction_->setEnabled(view.IsCommandEnabled(kCmdStartUpdate));
  notesAction_->setEnabled(view.IsCommandEnabled(kCmdFirmwareNotes));
  openAction_->setEnabled(view.IsCommandEnabled(kCmdOpen));
  // Recent files open a package just as the Open command does, so they follow its state.
  for (QAction* action : recentActions_) action->setEnabled(view.IsCommandEnabled(kCmdOpen));
}

void JorvektMainWindow::RefreshRecentFiles() {
  const auto& files = program_.recentFiles().files();
  recentSeparator_->setVisible(!files.empty());
  // With two files, slots 0 and 1 show "&1" and "&2" before their paths, which makes the digits
  // their menu keys; the remaining slots are hidden.
  for (std::size_t i = 0; i < recentActions_.size(); ++i) {
    recentActions_[i]->setVisible(i < files.size());
    if (i < files.size())
      recentActions_[i]->setText(QString("&%1 %2").arg(i + 1).arg(QString::fromStdString(files[i])));
  }
}

// Maps a command id to its shared action; the window keeps ownership, and an unknown id gives
// null.
QAction* JorvektMainWindow::commandAction(int command) const {
  switch (command) {
    case kCmdStartUpdate: return startAction_;
    case kCmdOpen: return openAction_;
    case kCmdFirmwareNotes: return notesAction_;
    case kCmdAbout: return aboutAction_;
    default: return nullptr;
  }
}

// Common end point of menu, toolbar and context menu. Open and About need dialogs of this window
// and are handled here, the rest goes to the view. Enabled states are asked again at this point,
// because an action may show an older state than the model has.
void JorvektMainWindow::RunCommand(int command) {
  if (command == kCmdOpen) {
    if (program_.view().IsCommandEnabled(kCmdOpen)) OpenPackage();
  } else if (command == kCmdAbout) {
    ShowAbout();
  } else if (program_.view().IsCommandEnabled(command)) {
    program_.view().OnCommand(command);
  }
  RefreshAll();
}

void JorvektMainWindow::OnUserSelection() {
  // Changes made by RefreshRows come from the view already and must not be sent back.
  if (refreshing_) return;
  // The signal does not say which rows changed, so the state of every row is passed on.
  for (int i = 0; i < list_->topLevelItemCount(); ++i)
    program_.view().UserSetSelected(i, list_->topLevelItem(i)->isSelected());
}

void JorvektMainWindow::ShowContextMenu(const QPoint& position) {
  QMenu menu(this);
  QAction* start = menu.addAction("Start &Update");
  start->setEnabled(program_.view().IsCommandEnabled(kCmdStartUpdate));
  QAction* notes = menu.addAction("Firmware &Notes");
  notes->setEnabled(program_.view().IsCommandEnabled(kCmdFirmwareNotes));
  // The position is relative to the list's viewport and must be converted to screen coordinates.
  // exec blocks until the menu closes and returns null when nothing was chosen, in which case
  // neither comparison below matches.
  QAction* chosen = menu.exec(list_->viewport()->mapToGlobal(position));
  if (chosen == start) RunCommand(kCmdStartUpdate);
  if (chosen == notes) RunCommand(kCmdFirmwareNotes);
}

void JorvektMainWindow::OpenPackage() {
  const std::string path = askOpenFile_ ? askOpenFile_() : std::string();
  // An empty path means the dialog was cancelled, and the current package stays as it is.
  if (!path.empty()) program_.OpenFile(path);
}

void JorvektMainWindow::ShowHelp() {
  // The help function is set from outside through SetHelp; until then a help request does nothing.
  if (help_) help_(kHelpContext);
}

void JorvektMainWindow::ShowAbout() {
  // The texts are fetched anew at each call, so the dialog shows those of the moment. exec is
  // modal, which lets the dialog live on the stack.
  AboutDialog about(program_.About(), this);
  about.exec();
}

// Reached by the close box, by Exit and by the signal handling in main.cpp, so all of them can be
// refused here. An ignored event keeps the window open.
void JorvektMainWindow::closeEvent(QCloseEvent* event) {
  if (!program_.RequestClose()) {
    event->ignore();
    return;
  }
  // main.cpp calls CloseFrame once more after the event loop, so it has to tolerate a second call.
  program_.CloseFrame();
  event->accept();
}

void JorvektMainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // This is a coarse test made while dragging; whether the URL names a local file is decided in
  // dropEvent.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void JorvektMainWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // The first URL decides: if it is not a local file the whole drop is refused, and further files
  // in the same drop are not opened.
  if (urls.isEmpty() || !urls.front().isLocalFile()) return;
  // The path is made absolute, so it does not depend on the working directory later.
  program_.OpenFile(QFileInfo(urls.front().toLocalFile()).absoluteFilePath().toStdString());
  event->acceptProposedAction();
  RefreshAll();
}

}  // namespace jorvekt
