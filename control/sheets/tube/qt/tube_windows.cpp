/*
 * Builds the Qt windows for the two dialog models. Each Create places fixed-size children on a
 * TubeDialogWindow, binds them to the model's view and only then runs the base class Create. The
 * window receives the events of the model's window and shows or hides itself to match. The
 * component table is filled by hand: the model calls onListChanged, and ShowList copies columns
 * and rows when they differ from those shown.
 */
#include "control/sheets/tube/qt/tube_windows.h"

#include "control/sheets/tube/qt/sheet_page_widgets.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <type_traits>

namespace pelvoran {

namespace {

using sheetqt::Place;

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// ---- Dialog window ------------------------------------------------------------------

TubeDialogWindow::TubeDialogWindow(ModelessDialog& model, qzui::ControlView& view) : model_(model), view_(view) {
  setWindowTitle(Q(model_.title()));
  model_.window().SetEvents(this);
}

// Takes back the pointer handed over in the constructor, so the model never calls a destroyed
// window. The model is held by reference and must still be alive here.
TubeDialogWindow::~TubeDialogWindow() { model_.window().SetEvents(nullptr); }

void TubeDialogWindow::Bind() {
  binding_ = std::make_unique<qzui::ControlBinding>(view_);
  binding_->BindChildren(this);
}

void TubeDialogWindow::VisibilityChanged(bool visible) {
  // Only the first showing centres the window; later ones leave it where the user has moved it.
  if (visible && !placed_) {
    placed_ = true;
    qzui::CentreOnScreen(this);
  }
  setVisible(visible);
}

// ---- Tube optic -----------------------------------------------------------------------

QtTubeOpticDlg::~QtTubeOpticDlg() { window_.reset(); }

void QtTubeOpticDlg::Create() {
  window_ = std::make_unique<TubeDialogWindow>(*this, view());
  QWidget* w = window_.get();
  w->setFixedSize(230, 190);
  Place<QGroupBox>(w, 0, QRect(8, 6, 214, 140), "Position");
  // One height for each entry of kButtons: the loop uses j for both, so a further button needs a
  // further height.
  const int ys[] = {26, 54, 82, 110};
  for (std::size_t j = 0; j < kButtons.size(); ++j)
    Place<QRadioButton>(w, kButtons[j], QRect(24, ys[j], 180, 24));
  Place<QPushButton>(w, topids::kHelp, QRect(122, 154, 100, 28), "Help")->setAutoDefault(false);
  window_->Bind();
  CTubeOpticDlg::Create();
}

// ---- Information ------------------------------------------------------------------------

QtTubeInfoDlg::~QtTubeInfoDlg() {
  // The callback captures this, so it goes before the window that owns the table.
  onListChanged = nullptr;
  window_.reset();
}

void QtTubeInfoDlg::Create() {
  window_ = std::make_unique<TubeDialogWindow>(*this, view());
  QWidget* w = window_.get();
  w->setFixedSize(560, 300);
  Place<QGroupBox>(w, 0, QRect(8, 6, 544, 72), "Tube");
  Place<QLabel>(w, infoids::kTubeType, QRect(20, 24, 520, 20));
  auto* missing = Place<QLabel>(w, infoids::kMissing, QRect(20, 48, 520, 20));
  missing->setStyleSheet("color: #c00000");
  list_ = new QTableWidget(w);
  list_->setGeometry(8, 86, 544, 166);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->verticalHeader()->hide();
  list_->setAccessibleName("Components");
  Place<QPushButton>(w, infoids::kHelp, QRect(344, 262, 100, 28), "Help")->setAutoDefault(false);
  Place<QPushButton>(w, infoids::kCancel, QRect(452, 262, 100, 28), "Cancel")->setAutoDefault(false);
  window_->Bind();
  // Set before the base Create, so that a list change announced from there on already reaches the
  // table.
  onListChanged = [this] { ShowList(); };
  CTubeInfoDlg::Create();
}

void QtTubeInfoDlg::ShowList() {
  // list_ is a QPointer: null before Create and again once the table is deleted with its window.
  if (list_ == nullptr) return;
  // The poll hands the list over every time: an unchanged list is not rebuilt.
  if (shownColumns_ == columns() && shownRows_ == rows()) return;
  shownColumns_ = columns();
  shownRows_ = rows();
  list_->setColumnCount(static_cast<int>(columns().size()));
  QStringList titles;
  for (const std::string& c : columns()) titles << Q(c).trimmed();
  list_->setHorizontalHeaderLabels(titles);
  list_->setRowCount(static_cast<int>(rows().size()));
  // The table owns the items and deletes those it replaces. Columns from kColumns on get a title
  // but no cells.
  for (int r = 0; r < static_cast<int>(rows().size()); ++r)
    for (int c = 0; c < list_->columnCount() && c < kColumns; ++c)
      list_->setItem(r, c, new QTableWidgetItem(Q(rows()[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)])));
  list_->resizeColumnsToContents();
  // Contents of 70 pixels give a column of 100, contents of 95 one of 115.
  for (int c = 0; c < list_->columnCount(); ++c)
    list_->setColumnWidth(c, std::max(list_->columnWidth(c) + 20, 100));
}

}  // namespace pelvoran
