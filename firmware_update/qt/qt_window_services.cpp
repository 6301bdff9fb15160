/*
 * Backs the updater's window services with Qt and the registry. Work from other threads reaches
 * the window as queued calls on a context object, and notes go to the desktop's handler or into a
 * window that does not block its caller. The start dialog ties widgets to its page model by
 * control id, so ids are set before the binding is made, and its runner reduces each way of
 * closing to start or cancel. The recent-file list is rewritten whole at each save, so the
 * registry keeps no leftovers of a longer list.
 */
#include "firmware_update/qt/qt_window_services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app_common/ui/qt/help_key.h"
#include "app_common/ui/qt/qt_basics.h"
#include "platform/registry.h"

namespace jorvekt {

namespace {

constexpr char kRecentFilesKey[] = "SOFTWARE\\Orvia Optics GmbH\\Jorvekt\\Recent File List";

// Resource texts use "\r\n" for a line break.
QString DialogText(const char* text) { return QString::fromLatin1(text).replace("\r\n", "\n"); }

}  // namespace

void QtWindowThread::Post(std::function<void()> task) {
  // Queued even when the caller is already on the window thread, so the task does not run inside
  // Post. The pointer is a plain one: the context must be alive at the call, and if it dies later
  // Qt discards the waiting task.
  QMetaObject::invokeMethod(context_, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

bool QtNoteViewer::OpenDocument(const std::string& fileSystemPath) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(fileSystemPath)));
}

void QtNoteViewer::ShowText(const std::string& title, const std::string& text) {
  // Asked for from a modal dialog (the start dialog's Notes), the window
  // belongs to that dialog, so that the dialog does not block it.
  QWidget* owner = QApplication::activeModalWidget();
  auto* window = new QDialog(owner != nullptr ? owner : parent_.data());
  // Shown with show(), not exec(), so ShowText returns at once and nobody holds the pointer;
  // closing the window is what frees it, or its owner's end.
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(QString::fromStdString(title));
  auto* editor = new QPlainTextEdit(window);
  editor->setReadOnly(true);
  editor->setAccessibleName(QString::fromStdString(title));
  // The text is taken as bytes in the system's 8-bit encoding, while the title is UTF-8.
  editor->setPlainText(QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())));
  auto* label = new QLabel(QObject::tr("&Note:"), window);
  label->setBuddy(editor);
  auto* close = new QPushButton(QObject::tr("&Close"), window);
  QObject::connect(close, &QPushButton::clicked, window, &QDialog::close);
  auto* layout = new QVBoxLayout(window);
  layout->addWidget(label);
  layout->addWidget(editor);
  layout->addWidget(close, 0, Qt::AlignRight);
  window->resize(520, 380);
  window->show();
}

StartDialogWindow::StartDialogWindow(StartUpdateDialog& model, QWidget* parent, ShowHelpAt help)
    : QDialog(parent), model_(model), binding_(model.view()) {
  setWindowTitle(StartUpdateDialog::kTitle);
  auto* all = new QRadioButton(this);
  auto* outOfDate = new QRadioButton(this);
  auto* selected = new QRadioButton(this);
  auto* warning = new QLabel(this);
  auto* notes = new QPushButton(this);
  notes->setIcon(QIcon(QPixmap::fromImage(qzui::MapButtonBitmap(qzui::LoadBitmapImage(136),
                                                                 qzui::SystemColorsFromPalette(palette())))));
  notes->setIconSize(QSize(32, 32));
  auto* start = new QPushButton(this);
  auto* cancel = new QPushButton(this);
  start->setDefault(true);
  const std::pair<qzui::ControlId, QWidget*> controls[] = {
      {kIdAllModules, all},   {kIdOutOfDateModules, outOfDate}, {kIdSelectedModules, selected},
      {kIdWarningText, warning}, {kIdNotesButton, notes},       {kIdStart, start},
      {kIdCancel, cancel}};
  for (const auto& [id, widget] : controls) qzui::SetControlId(widget, id);

  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel(DialogText("Start firmware update:"), this), 0, 0, 1, 2);
  layout->addWidget(all, 1, 0);
  layout->addWidget(outOfDate, 2, 0);
  layout->addWidget(selected, 3, 0);
  layout->addWidget(warning, 4, 0, 1, 2);
  layout->addWidget(new QLabel(DialogText("Read the firmware notes:"), this), 1, 1);
  layout->addWidget(notes, 2, 1, 2, 1);
  auto* buttons = new QHBoxLayout;
  if (help) {
    auto* helpButton = new QPushButton(QObject::tr("&Help"), this);
    // Dialog buttons are auto-default in Qt; without this, Enter with the focus on Help would open
    // the help instead of pressing Start.
    helpButton->setAutoDefault(false);
    buttons->addWidget(helpButton);
    connect(helpButton, &QPushButton::clicked, this, [help] { help(kHelpContext); });
    qzui::SetHelpKeyAnswer(this, [help] {
      help(kHelpContext);
      return true;
    });
  }
  buttons->addStretch();
  buttons->addWidget(start);
  buttons->addWidget(cancel);
  layout->addLayout(buttons, 5, 0, 1, 2);

  // The model takes its opening state first, so the binding meets a finished page.
  model_.OnInitDialog();
  binding_.BindChildren(this);
  connect(start, &QPushButton::clicked, this, [this] { done(model_.OnStart()); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(kIdCancel); });
}

int QtStartDialogRunner::Run(StartUpdateDialog& dialog) {
  StartDialogWindow window(dialog, parent_, help_);
  const int result = window.exec();
  // Escape and the title bar end the dialog with Qt's own rejected code, so whatever is not
  // kIdStart counts as cancel.
  return result == kIdStart ? kIdStart : kIdCancel;
}

std::vector<std::string> RegistryRecentFiles::Load() {
  std::vector<std::string> files;
  plat::reg::HKey key = nullptr;
  if (plat::reg::OpenKey(plat::reg::kLocalMachine, kRecentFilesKey, plat::reg::kRead, &key) != plat::reg::kOk)
    return files;
  // Gaps are skipped: with only File1 and File3 present the list has two entries.
  for (int i = 1; i <= 4; ++i) {
    char value[1024] = {};
    std::uint32_t size = sizeof value;
    const std::string name = "File" + std::to_string(i);
    if (plat::reg::QueryValue(key, name.c_str(), nullptr, value, &size) == plat::reg::kOk && value[0] != '\0')
      files.emplace_back(value);
  }
  plat::reg::CloseKey(key);
  return files;
}

void RegistryRecentFiles::Save(const std::vector<std::string>& files) {
  // Removing the old key first keeps a shorter list from leaving File2 and later values of the
  // previous one behind.
  plat::reg::DeleteKeyTree(plat::reg::kLocalMachine, kRecentFilesKey);
  plat::reg::HKey key = nullptr;
  if (plat::reg::CreateKey(plat::reg::kLocalMachine, kRecentFilesKey, &key) != plat::reg::kOk) return;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string name = "File" + std::to_string(i + 1);
    // The size counts the closing zero: "c" is stored as 2 bytes.
    plat::reg::SetValue(key, name.c_str(), plat::reg::kTypeString, files[i].c_str(),
                        static_cast<std::uint32_t>(files[i].size() + 1));
  }
  plat::reg::CloseKey(key);
}

}  // namespace jorvekt
