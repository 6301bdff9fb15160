/*
 * Puts the models of the storage and password dialogs on screen and carries OK back to them, and
 * adds two plain windows, one listing damaged files and one with the program's version. A model
 * window is built in a fixed order: ModelDialog lays out an empty grid, the model is initialised,
 * AddField fills the rows, and Finish adds the buttons and binds the numbered widgets to the
 * control view. On OK the model decides whether the window closes. QtFenwoldDialogs builds each
 * model window on the stack, hands it the help and runs it modally.
 */
#include "Fenwoldui/qt/fenwoldui_dialogs_qt.h"

#include <algorithm>

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QStyle>
#include <QPushButton>
#include <QVBoxLayout>

#include "Fenwoldui/qt/fenwoldui_pictures.h"
#include "app_common/ui/qt/help_key.h"
#include "app_common/ui/qt/qt_basics.h"

namespace fenwoldui {

// The view and the model captured by the callbacks are used for as long as the dialog lives, so
// they must outlive it. The grid enters the outer layout first, which keeps the fields above
// whatever is added later.
ModelDialog::ModelDialog(qzui::ControlView& view, std::function<bool()> onOk, std::function<qzui::ControlId()> focus,
                         std::function<qzui::ControlId()> selectedAll, QWidget* parent)
    : QDialog(parent),
      view_(view),
      onOk_(std::move(onOk)),
      focus_(std::move(focus)),
      selectedAll_(std::move(selectedAll)),
      binding_(view, this) {
  auto* layout = new QVBoxLayout(this);
  grid_ = new QGridLayout;
  layout->addLayout(grid_);
}

// The control id must be set before Finish binds the children; a field added after Finish would
// miss that pass.
QWidget* ModelDialog::AddField(int row, const char* label, qzui::ControlId id, bool masked) {
  auto* edit = new QLineEdit(this);
  if (masked) edit->setEchoMode(QLineEdit::Password);
  edit->setMinimumWidth(220);
  qzui::SetControlId(edit, id);
  // A label with a mnemonic leads to its field.
  auto* text = new QLabel(label, this);
  text->setBuddy(edit);
  grid_->addWidget(text, row, 0);
  grid_->addWidget(edit, row, 1);
  return edit;
}

// Call this last in a subclass's constructor: the binding runs once, here, over the children that
// exist by then, and the buttons land below everything already in the layout.
void ModelDialog::Finish() {
  auto* buttons = new QHBoxLayout;
  help_ = new QPushButton("&Help", this);
  // Qt lets a focused auto-default button take the Enter key; without this Help could take it from
  // OK.
  help_->setAutoDefault(false);
  help_->hide();
  buttons->addWidget(help_);
  buttons->addStretch();
  auto* ok = new QPushButton("OK", this);
  qzui::SetControlId(ok, 1);
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  qzui::SetControlId(cancel, 2);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  // The cast holds because ModelDialog's constructor installs a QVBoxLayout as the outer layout.
  static_cast<QVBoxLayout*>(layout())->addLayout(buttons);
  binding_.BindChildren(this);
  connect(ok, &QPushButton::clicked, this, [this] { PressOk(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// An empty function leaves the button hidden and sets no F1 answer here. Call it at most once per
// dialog, since each call adds another connection and one click would then show the help twice.
void ModelDialog::SetHelp(ShowHelpAt help, std::int32_t context) {
  if (!help) return;
  help_->show();
  connect(help_, &QPushButton::clicked, this, [help, context] { help(context); });
  qzui::SetHelpKeyAnswer(this, [help, context] {
    help(context);
    return true;
  });
}

// The model's OnOK runs first, and a true answer closes the dialog as accepted. On false the
// dialog stays open and the model is asked which control should get the focus; an id without a
// widget leaves the focus where it is.
void ModelDialog::PressOk() {
  if (onOk_()) {
    accept();
    return;
  }
  if (QWidget* field = binding_.Widget(focus_())) {
    field->setFocus(Qt::OtherFocusReason);
    if (selectedAll_() == focus_())
      if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
  }
}

StorageInfoWindow::StorageInfoWindow(CStorageInfoDlg& model, QWidget* parent)
    : ModelDialog(
          model.view(), [&model] { return model.OnOK(); }, [&model] { return model.focus(); },
          [&model] { return model.selectedAll(); }, parent) {
  setWindowTitle("Storage Info");
  // Runs before any widget exists, so the model is set up by the time Finish binds the fields to
  // its view.
  model.OnInitDialog();
  // The ampersand keys in this window are U, P, O, F and M, plus H for the Help button of Finish;
  // a new label needs a letter outside these to keep its key unambiguous.
  AddField(0, "Storage System:", CStorageInfoDlg::kStorageSystem);
  AddField(1, "Host name:", CStorageInfoDlg::kHostName);
  AddField(2, "&User name", CStorageInfoDlg::kUserName);
  AddField(3, "&Password:", CStorageInfoDlg::kPassword, true);
  AddField(4, "C&onfirm Password:", CStorageInfoDlg::kConfirm, true);
  AddField(5, "&File name:", CStorageInfoDlg::kFileName);
  AddField(6, "Date:", CStorageInfoDlg::kDate);
  AddField(7, "Co&mment:", CStorageInfoDlg::kComment);
  // Why OK did not close the dialog.
  auto* refusal = new QLabel(this);
  refusal->setWordWrap(true);
  refusal->setMaximumWidth(360);
  refusal->setStyleSheet("color: #b00000");
  qzui::SetControlId(refusal, CStorageInfoDlg::kRefusal);
  // Added before Finish so that the text stands between the fields and the buttons and is there
  // when the children are bound.
  static_cast<QVBoxLayout*>(layout())->addWidget(refusal);
  Finish();
}

// Here the model is not asked about focus or selection after a refused OK; both callbacks answer a
// fixed 0.
PasswordWindow::PasswordWindow(CPasswordDlg& model, QWidget* parent)
    : ModelDialog(
          model.view(), [&model] { return model.OnOK(); }, [] { return qzui::ControlId{0}; },
          [] { return qzui::ControlId{0}; }, parent) {
  setWindowTitle("Password");
  model.OnInitDialog();
  AddField(0, "&Password:", CPasswordDlg::kPassword, true);
  Finish();
}

ChangePasswordWindow::ChangePasswordWindow(CChangePasswordDlg& model, QWidget* parent)
    : ModelDialog(
          model.view(), [&model] { return model.OnOK(); }, [&model] { return model.focus(); },
          [&model] { return model.selectedAll(); }, parent) {
  setWindowTitle("Change Password");
  model.OnInitDialog();
  AddField(0, "&Old Password:", CChangePasswordDlg::kOldPassword, true);
  AddField(1, "&New Password:", CChangePasswordDlg::kNewPassword, true);
  AddField(2, "&Confirm New Password:", CChangePasswordDlg::kConfirm, true);
  Finish();
}

DamagedFilesWindow::DamagedFilesWindow(const std::string& caption, const std::string& intro,
                                       const std::vector<std::string>& lines, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QString::fromStdString(caption));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  top->addWidget(icon, 0, Qt::AlignTop);
  auto* text = new QLabel(QString::fromStdString(intro), this);
  text->setWordWrap(true);
  top->addWidget(text, 1);
  layout->addLayout(top);
  list_ = new QListWidget(this);
  list_->setAccessibleName("Damaged files");
  list_->setWordWrap(true);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  // With no focus and no selection the list is for reading only, and the keyboard stays with OK.
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  for (const std::string& line : lines) list_->addItem(QString::fromStdString(line));
  layout->addWidget(list_, 1);
  auto* ok = new QPushButton("OK", this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok, 0, Qt::AlignRight);
  // As wide as a line wants but at most two thirds of the screen; as tall
  // as the list wants but at most two thirds of it: the list scrolls.
  const QScreen* shown = parent != nullptr && parent->screen() != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
  // Without any screen to ask, an assumed 800 by 600 gives limits of 533 by 400.
  const QRect room = shown != nullptr ? shown->availableGeometry() : QRect(0, 0, 800, 600);
  int wanted = 0;
  for (int i = 0; i < list_->count(); ++i)
    wanted = std::max(wanted, list_->fontMetrics().horizontalAdvance(list_->item(i)->text()));
  // On a screen 1920 wide the limit is 1280: a longest line of 300 gives 360 and is raised to 420,
  // one of 1000 gives 1060, and one of 1500 is cut to 1280 and wraps.
  const int width = std::clamp(wanted + 60, 420, room.width() * 2 / 3);
  list_->setMinimumHeight(list_->fontMetrics().height() * 4);
  // Two text heights are allowed for each entry, as a long one may wrap: five entries at a height
  // of 16 add 160 to the size hint.
  resize(width, std::min(sizeHint().height() + list_->fontMetrics().height() * 2 * static_cast<int>(lines.size()),
                         room.height() * 2 / 3));
  // The two thirds bind just the opening size; the user may enlarge the window up to the screen's
  // free area.
  setMaximumSize(room.size());
}

// Has no model or control view: the text comes straight from CAboutDlg::VersionLine(), and OK
// simply closes the window.
AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent) {
  setWindowTitle("About Save & Restore");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(FenwolduiIcon().pixmap(32, 32));
  top->addWidget(icon, 0, Qt::AlignTop);
  auto* text = new QLabel(QString::fromStdString(CAboutDlg::VersionLine()), this);
  qzui::SetControlId(text, CAboutDlg::kVersionText);
  top->addWidget(text);
  layout->addLayout(top);
  auto* ok = new QPushButton("OK", this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok, 0, Qt::AlignRight);
}

// Help is set before exec(), which blocks until the window closes. The result is true just when
// the model agreed to OK; Cancel and closing the window give false. If the parent has been
// destroyed, the QPointer is null and the window runs without one.
bool QtFenwoldDialogs::RunStorageInfo(CStorageInfoDlg& dialog) {
  StorageInfoWindow window(dialog, parent_);
  window.SetHelp(help_, StorageInfoWindow::kHelpContext);
  return window.exec() == QDialog::Accepted;
}

bool QtFenwoldDialogs::RunPassword(CPasswordDlg& dialog) {
  PasswordWindow window(dialog, parent_);
  window.SetHelp(help_, PasswordWindow::kHelpContext);
  return window.exec() == QDialog::Accepted;
}

bool QtFenwoldDialogs::RunChangePassword(CChangePasswordDlg& dialog) {
  ChangePasswordWindow window(dialog, parent_);
  window.SetHelp(help_, ChangePasswordWindow::kHelpContext);
  return window.exec() == QDialog::Accepted;
}

}  // namespace fenwoldui
