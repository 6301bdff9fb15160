/*
 * Shows the list of saved states in a main window and turns menus, toolbar, keys and dropped files
 * into calls on the view. The view and its list model hold the truth: a command goes to the view,
 * after which RefreshAll copies rows, selection, command states and status text back into the
 * widgets. A change handler on the model and a timer bring in changes that did not start here.
 * Column widths travel both ways, since the user can drag them and the model can widen them. The
 * placement and toolbar state are read at construction and written on closing.
 */
#include "Fenwoldui/qt/fenwoldui_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QGuiApplication>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyleOptionViewItem>
#include <QToolBar>
#include <QTreeWidget>

#include "Fenwoldui/fenwoldui_strings.h"
#include "Fenwoldui/qt/fenwoldui_dialogs_qt.h"
#include "Fenwoldui/qt/fenwoldui_pictures.h"
#include "app_common/ui/qt/help_key.h"
#include "app_common/ui/qt/qt_basics.h"
#include "app_common/ui/qt/row_selection.h"
#include "app_common/ui/qt/window_placement.h"

namespace fenwoldui {

namespace {
// Command states and the status text are polled four times a second.
constexpr int kRefreshMs = 250;
// Lies outside the ToolbarPicture values, which start at 0.
constexpr int kNoPicture = -1;
}  // namespace

// The order matters: the toolbar must exist before its state is restored, the list before the
// change handler can refill it, and the rows before PlaceFirstTime measures them. The size set at
// first holds until one of the two placements replaces it.
FenwolduiMainWindow::FenwolduiMainWindow(CFenwolduiView& view, const FrameChoice& frame, ScreenSettings& settings,
                                         ScreenSettings& toolbarSettings, QWidget* parent)
    : QMainWindow(parent), view_(view), settings_(settings), toolbarSettings_(toolbarSettings) {
  setWindowTitle(QString::fromStdString(frame.title));
  setWindowIcon(FenwolduiIcon());
  setAcceptDrops(true);
  resize(760, height0());
  // Kept in a member so that the question for a file can be replaced. A cancelled dialog gives an
  // empty string, which RunCommand takes as nothing to import.
  askImport_ = [this] {
    return QFileDialog::getOpenFileName(this, Text(kIdsImport), QString(), "Orvia QZS File (*.qzs *.QZS);;All Files (*)",
                                        nullptr, QFileDialog::ReadOnly)
        .toStdString();
  };
  BuildMenusAndToolbar(frame.expert);
  BuildList();
  qzui::SetIdleText(statusBar(), Text(kIdsReady));
  for (const char* indicator : {"CAP", "NUM", "SCRL"}) {
    auto* label = new QLabel(indicator, statusBar());
    label->setEnabled(false);
    statusBar()->addPermanentWidget(label);
  }
  // F1 in the window and in its dialogs that have no help of their own.
  qzui::SetHelpKeyAnswer(this, [this] {
    ShowHelp();
    return true;
  });
  const bool placed = RestorePlacement();
  view_.list().SetChangeHandler([this] { RefreshRows(); });
  connect(&refresh_, &QTimer::timeout, this, [this] { RefreshCommands(); });
  refresh_.start(kRefreshMs);
  RefreshAll();
  if (!placed) PlaceFirstTime();
}

// The view comes from outside and may live on, while its change handler captures this window;
// clearing it keeps a later change from calling into a destroyed object. The widths are taken
// while the list widget still exists.
FenwolduiMainWindow::~FenwolduiMainWindow() {
  refresh_.stop();
  StoreColumnWidths();
  view_.list().SetChangeHandler(nullptr);
}

QString FenwolduiMainWindow::Text(std::int32_t id) const { return QString::fromStdString(strings_.Text(id)); }

// The command number is also the number of its prompt text, which holds two parts split by a
// newline: "Opens a file\nOpen" gives the status tip "Opens a file" and the tool tip "Open".
// Entering the action in actions_ puts its enabled state under RefreshCommands.
QAction* FenwolduiMainWindow::MakeAction(int command, const QString& text, int picture) {
  auto* action = new QAction(text, this);
  if (picture != kNoPicture) action->setIcon(QIcon(ToolbarPicture(picture)));
  const QString prompt = Text(command);
  if (!prompt.isEmpty()) {
    action->setStatusTip(prompt.section('\n', 0, 0));
    action->setToolTip(prompt.section('\n', 1, 1));
  }
  connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
  actions_[command] = action;
  return action;
}

void FenwolduiMainWindow::BuildMenusAndToolbar(bool expert) {
  // Every menu entry has its key (the Edit menu's C, P, t and U are taken).
  QAction* import = MakeAction(kCmdImport, "&Import", kToolImport);
  QAction* restore = MakeAction(kCmdRestore, "&Restore", kToolRestore);
  QAction* remove = MakeAction(kCmdDelete, "&Delete\tDel", kToolDelete);
  QAction* password = MakeAction(kCmdPassword, "Pass&word", kToolPassword);
  QAction* about = MakeAction(kCmdAbout, "&About Save Restore...", kNoPicture);
  // The "?" of the toolbar and menu: the program's help.
  helpAction_ = new QAction(QIcon(ToolbarPicture(kToolHelp)), "&Help Topics\tF1", this);
  helpAction_->setToolTip("Help");
  helpAction_->setStatusTip("Show the help of the program");
  connect(helpAction_, &QAction::triggered, this, &FenwolduiMainWindow::ShowHelp);
  // Only the normal frame has accelerators.
  if (!expert) remove->setShortcut(QKeySequence(Qt::Key_Delete));

  QMenu* file = menuBar()->addMenu("&File");
  file->addAction(import);
  file->addSeparator();
  QMenu* save = file->addMenu("&Save");
  saveActions_.push_back(save->addAction("&SDK"));
  // Runs parallel to saveActions_: entry i of one belongs to entry i of the other, so both must be
  // extended together and in the same order.
  std::vector<int> saveCommands{kCmdSaveSdk};
  if (expert) {
    saveActions_.push_back(save->addAction("&MIC"));
    saveActions_.push_back(save->addAction("SDK &PC Site"));
    saveCommands = {kCmdSaveSdk, kCmdSaveMic, kCmdSaveSdkPcSite};
  }
  for (std::size_t i = 0; i < saveActions_.size(); ++i) {
    const int command = saveCommands[i];
    // These actions do not come from MakeAction, so they are registered here; otherwise they would
    // never be enabled or disabled with the view's state.
    actions_[command] = saveActions_[i];
    connect(saveActions_[i], &QAction::triggered, this, [this, command] { RunCommand(command); });
  }
  file->addSeparator();
  QAction* exit = file->addAction("E&xit");
  connect(exit, &QAction::triggered, this, &QWidget::close);

  QMenu* edit = menuBar()->addMenu("&Edit");
  // A nullptr stands for a separator. The entries stay disabled for good, as they are not in
  // actions_; the text after the tab is merely shown and sets no shortcut.
  for (const char* inert : std::initializer_list<const char*>{"&Undo\tCtrl+Z", nullptr, "Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V"}) {
    if (inert == nullptr) {
      edit->addSeparator();
      continue;
    }
    edit->addAction(inert)->setEnabled(false);
  }
  edit->addAction(restore);
  edit->addAction(remove);
  edit->addSeparator();
  edit->addAction(password);

  toolbar_ = addToolBar("Toolbar");
  // saveState and restoreState know a toolbar by its object name; with another name, a stored
  // state would no longer apply to it.
  toolbar_->setObjectName("ToolBar");
  toolbar_->setIconSize(QSize(16, 16));
  toolbar_->setAllowedAreas(Qt::AllToolBarAreas);
  toolbar_->addAction(import);
  toolbar_->addSeparator();
  toolbar_->addAction(password);
  toolbar_->addAction(restore);
  toolbar_->addSeparator();
  toolbar_->addAction(remove);
  toolbar_->addSeparator();
  toolbar_->addAction(helpAction_);

  QMenu* viewMenu = menuBar()->addMenu("&View");
  QAction* showToolbar = toolbar_->toggleViewAction();
  showToolbar->setText("&Toolbar");
  viewMenu->addAction(showToolbar);
  QAction* showStatus = viewMenu->addAction("&Status Bar");
  showStatus->setCheckable(true);
  showStatus->setChecked(true);
  connect(showStatus, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });

  QMenu* help = menuBar()->addMenu("&?");
  help->addAction(helpAction_);
  help->addSeparator();
  help->addAction(about);
  // Refreshing as a menu opens spares the user a state that could be up to one timer interval old.
  for (QMenu* menu : {file, edit, save})
    connect(menu, &QMenu::aboutToShow, this, [this] { RefreshCommands(); });
}

void FenwolduiMainWindow::BuildList() {
  list_ = new QTreeWidget(this);
  list_->setAccessibleName("Saved states");
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setAllColumnsShowFocus(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setIconSize(QSize(16, 16));
  list_->setColumnCount(kColumnCount);
  QStringList titles;
  for (const ColumnSpec& column : kColumns) titles << Text(column.header);
  list_->setHeaderLabels(titles);
  // The default widths are dialog units of the list's font: the base unit
  // is the mean width of the letters, rounded as the dialog manager does.
  const int letters = list_->fontMetrics().horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The 52 letters divided by 26 give twice the mean width, and adding 1 before halving rounds it:
  // 364 gives 14 and then 7, while 390 gives 15 and then 8. The unit is set before the model's
  // column widths are read in the next step.
  view_.list().SetDialogBaseUnit((letters / 26 + 1) / 2);
  for (int c = 0; c < kColumnCount; ++c) list_->setColumnWidth(c, view_.list().ColumnWidth(c));
  list_->header()->setSectionsClickable(true);
  list_->header()->setSortIndicatorShown(false);
  list_->header()->setStretchLastSection(false);
  // The model does the sorting and the tree shows its order. Switching on the tree's own sorting
  // would break the match between row numbers here and in the model.
  connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int column) { view_.list().SortByColumn(column); });
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QTreeWidget::customContextMenuRequested, this, &FenwolduiMainWindow::ShowContextMenu);
  // Enter or a double-click on a row restores it (after its question).
  connect(list_, &QTreeWidget::itemActivated, this, [this] {
    // No row is passed, so the view acts on the selection that the model already holds.
    view_.OnRowActivated();
    RefreshAll();
  });
  // The row the keys stand on is the selected row, by keys as by clicks.
  new qzui::RowSelection(list_, [this](int row) { view_.list().Select(row); });
  setCentralWidget(list_);
}

void FenwolduiMainWindow::RefreshAll() {
  RefreshRows();
  RefreshCommands();
}

// Makes the tree match the model row by row, reusing the items at the same position. With five
// items and three rows the last two go and the first three are rewritten. Also runs as the model's
// change handler, which is why it refreshes the commands itself.
void FenwolduiMainWindow::RefreshRows() {
  const CFenwoldList& model = view_.list();
  {
    // The list widget sends no signals while it is refilled, so the rewriting is not taken for
    // something the user did.
    const QSignalBlocker filling(list_);
    while (list_->topLevelItemCount() > model.RowCount()) delete list_->takeTopLevelItem(list_->topLevelItemCount() - 1);
    for (int i = 0; i < model.RowCount(); ++i) {
      QTreeWidgetItem* item = list_->topLevelItem(i);
      // An item built with the tree as parent appends itself, so it lands at index i.
      if (item == nullptr) item = new QTreeWidgetItem(list_);
      for (int c = 0; c < kColumnCount; ++c) item->setText(c, QString::fromStdString(model.ColumnText(i, c)));
      item->setIcon(0, QIcon(RowPicture(model.Row(i).image)));
    }
    qzui::RowSelection::Of(list_)->Select(model.selection());
  }
  // A negative selection means no row is selected, and there is nothing to scroll to.
  if (model.selection() >= 0) list_->scrollToItem(list_->topLevelItem(model.selection()));
  FitColumns();
  RefreshCommands();
}

// What a header (row -1) or a cell needs, as the header and the item
// delegate draw them.
int FenwolduiMainWindow::CellWidth(int column, int row) const {
  // For any other row the item must already be in the tree, so the rows are filled before anything
  // is measured.
  if (row < 0) return list_->header()->sectionSizeHint(column);
  QStyleOptionViewItem option;
  option.initFrom(list_);
  option.font = list_->font();
  option.decorationSize = list_->iconSize();
  option.features = QStyleOptionViewItem::HasDisplay;
  const QModelIndex index = list_->indexFromItem(list_->topLevelItem(row), column);
  if (index.data(Qt::DecorationRole).isValid()) option.features |= QStyleOptionViewItem::HasDecoration;
  return list_->itemDelegate()->sizeHint(option, index).width();
}

// Columns grow to what their header and cells need.
void FenwolduiMainWindow::FitColumns() {
  // Hands the widths on screen to the model first, or a column the user has just dragged would be
  // set back to the model's older width.
  StoreColumnWidths();
  CFenwoldList& model = view_.list();
  const bool changed = model.FitColumnsToText([this](int column, int row) { return CellWidth(column, row); });
  if (!changed) return;
  for (int c = 0; c < kColumnCount; ++c) list_->setColumnWidth(c, model.ColumnWidth(c));
}

void FenwolduiMainWindow::RefreshCommands() {
  for (auto& [command, action] : actions_) action->setEnabled(view_.IsCommandEnabled(command));
  const QString status = QString::fromStdString(view_.StatusText());
  // The timer comes here all the time, so the status bar is written just when the text differs. An
  // empty status brings back the ready text.
  if (status != shownStatus_) {
    shownStatus_ = status;
    qzui::SetIdleText(statusBar(), status.isEmpty() ? Text(kIdsReady) : status);
  }
}

// Without a stored placement: the columns narrowed (not below their texts)
// to fit the screen, the window as wide as they are, and its frame centred
// inside the screen's free area, clear of its edges.
void FenwolduiMainWindow::PlaceFirstTime() {
  QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  constexpr int kClearance = 16;
  // Leaves 16 pixels free on every side: 1920 by 1040 becomes 1888 by 1008.
  const QRect area = screen->availableGeometry().adjusted(kClearance, kClearance, -kClearance, -kClearance);
  const QMargins frame = qzui::FrameMargins(this);
  // What the list needs beside its columns: its frame on both sides and the vertical scroll bar,
  // counted even when hidden so that its appearance does not cover a column.
  const int chrome = list_->frameWidth() * 2 + list_->verticalScrollBar()->sizeHint().width();
  // The width left for the columns. With an area of 1888, a window frame of 8 on each side and a
  // chrome of 18, this is 1854.
  const int room = area.width() - frame.left() - frame.right() - chrome;
  StoreColumnWidths();
  CFenwoldList& model = view_.list();
  if (model.FitDefaultColumnsInto(room, [this](int column, int row) { return CellWidth(column, row); }))
    for (int c = 0; c < kColumnCount; ++c) list_->setColumnWidth(c, model.ColumnWidth(c));
  const int width = std::min(model.TotalColumnWidth() + chrome, room + chrome);
  const int height = std::min(height0(), area.height() - frame.top() - frame.bottom());
  // The window's own minimum wins over narrow columns.
  resize(std::max(width, minimumSizeHint().width()), height);
  // A window's position is its frame's.
  const QSize framed = size().grownBy(frame);
  const QRect centred(area.center() - QPoint(framed.width() / 2, framed.height() / 2), framed);
  move(qzui::PlaceInside(centred, area).topLeft());
}

// Gives nullptr for a command this frame does not have, such as the MIC save outside the expert
// frame.
QAction* FenwolduiMainWindow::commandAction(int command) const {
  const auto it = actions_.find(command);
  return it == actions_.end() ? nullptr : it->second;
}

// The states are refreshed and the command checked again before it runs, because the action's
// state may date from the last timer tick. About and Import need a window of their own and are
// handled here; the rest goes to the view.
void FenwolduiMainWindow::RunCommand(int command) {
  RefreshCommands();
  if (!view_.IsCommandEnabled(command)) return;
  if (command == kCmdAbout) {
    AboutWindow about(this);
    about.exec();
  } else if (command == kCmdImport) {
    const std::string path = askImport_ ? askImport_() : std::string();
    if (!path.empty()) view_.ImportFiles({path});
  } else {
    view_.OnCommand(command);
  }
  RefreshAll();
}

void FenwolduiMainWindow::ShowHelp() {
  if (help_) help_(kHelpContext);
}

// The context menu has its own rule for what is enabled, so this does not go through RunCommand.
// The check is repeated because events go on being handled while the menu is open, and the state
// may have changed since its entries were set.
void FenwolduiMainWindow::RunContextCommand(int command) {
  if (!view_.IsContextCommandEnabled(command)) return;
  view_.OnCommand(command);
  RefreshAll();
}

void FenwolduiMainWindow::ImportDropped(const std::vector<std::string>& paths) {
  view_.ImportFiles(paths);
  RefreshAll();
}

void FenwolduiMainWindow::ShowContextMenu(const QPoint& position) {
  QMenu menu(this);
  QAction* restore = menu.addAction(Text(kIdsRestore));
  menu.addSeparator();
  QAction* remove = menu.addAction(Text(kIdsDelete));
  QAction* password = menu.addAction(Text(kIdsPassword));
  restore->setEnabled(view_.IsContextCommandEnabled(kCmdRestore));
  remove->setEnabled(view_.IsContextCommandEnabled(kCmdDelete));
  password->setEnabled(view_.IsContextCommandEnabled(kCmdPassword));
  // The position is relative to the list's viewport. A dismissed menu returns nullptr, which
  // matches none of the three entries.
  QAction* chosen = menu.exec(list_->viewport()->mapToGlobal(position));
  if (chosen == restore) RunContextCommand(kCmdRestore);
  if (chosen == remove) RunContextCommand(kCmdDelete);
  if (chosen == password) RunContextCommand(kCmdPassword);
}

// The result speaks for the window's position alone: the toolbar state is restored on its own,
// even when no position was stored and PlaceFirstTime will run.
bool FenwolduiMainWindow::RestorePlacement() {
  const std::optional<WindowPlacement> placement = ParseWindowPos(settings_.GetString("WindowPos"));
  if (placement) {
    // The geometry is set before maximising so that the window has a normal size to return to.
    // Right and bottom lie one past the last pixel: 100 to 860 is a width of 760.
    setGeometry(placement->left, placement->top, placement->right - placement->left,
                placement->bottom - placement->top);
    if (placement->showCommand == kShowMaximized) setWindowState(Qt::WindowMaximized);
  }
  const QByteArray state = QByteArray::fromBase64(QByteArray::fromStdString(toolbarSettings_.GetString("State")));
  if (!state.isEmpty()) restoreState(state);
  return placement.has_value();
}

// A minimised frame keeps the stored placement.
void FenwolduiMainWindow::SavePlacement() {
  // Writes at most once per window. A minimised window returns before the flag is set, so a later
  // close in another state can still save.
  if (placementSaved_ || isMinimized()) return;
  placementSaved_ = true;
  WindowPlacement placement;
  placement.showCommand = isMaximized() ? kShowMaximized : kShowNormal;
  // A maximised window stores the geometry it would return to, not the one that fills the screen.
  const QRect normal = isMaximized() ? normalGeometry() : geometry();
  placement.left = normal.left();
  placement.top = normal.top();
  // QRect::right() is the last pixel inside: left 100 and width 760 give 859, stored as 860, from
  // which RestorePlacement gets 760 again.
  placement.right = normal.right() + 1;
  placement.bottom = normal.bottom() + 1;
  settings_.SetString("WindowPos", FormatWindowPos(placement));
  toolbarSettings_.SetString("State", saveState().toBase64().toStdString());
}

void FenwolduiMainWindow::StoreColumnWidths() {
  for (int c = 0; c < kColumnCount; ++c) view_.list().SetColumnWidth(c, list_->columnWidth(c));
}

// Exit in the File menu comes through here as well, since it calls close(). The destructor stores
// the widths once more, which covers a window destroyed without being closed.
void FenwolduiMainWindow::closeEvent(QCloseEvent* event) {
  SavePlacement();
  StoreColumnWidths();
  event->accept();
}

void FenwolduiMainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// URLs that are not local files are left out, so a drop of web links alone passes an empty list
// on. The others become absolute paths and are imported in one call.
void FenwolduiMainWindow::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.push_back(QFileInfo(url.toLocalFile()).absoluteFilePath().toStdString());
  event->acceptProposedAction();
  ImportDropped(paths);
}

}  // namespace fenwoldui
