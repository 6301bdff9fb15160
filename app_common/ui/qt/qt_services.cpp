#include "app_common/ui/qt/qt_services.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <vector>

#include "app_common/ui/qt/help_key.h"
#include "app_common/ui/qt/help_window.h"
#include "app_common/ui/qt/window_placement.h"
#include "platform/paths.h"

namespace qzui {

QWidget* WindowRegistry::Find(WindowId id) const {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : it->second.data();
}

namespace {

struct ButtonSet {
  std::vector<std::pair<QMessageBox::StandardButton, MessageResult>> buttons;
};

ButtonSet ButtonsOf(MessageButtons b) {
  using SB = QMessageBox::StandardButton;
  using MR = MessageResult;
  switch (b) {
    case MessageButtons::OkCancel: return {{{SB::Ok, MR::Ok}, {SB::Cancel, MR::Cancel}}};
    case MessageButtons::YesNo: return {{{SB::Yes, MR::Yes}, {SB::No, MR::No}}};
    case MessageButtons::YesNoCancel: return {{{SB::Yes, MR::Yes}, {SB::No, MR::No}, {SB::Cancel, MR::Cancel}}};
    case MessageButtons::RetryCancel: return {{{SB::Retry, MR::Retry}, {SB::Cancel, MR::Cancel}}};
    case MessageButtons::AbortRetryIgnore: return {{{SB::Abort, MR::Abort}, {SB::Retry, MR::Retry}, {SB::Ignore, MR::Ignore}}};
    case MessageButtons::Ok: break;
  }
  return {{{SB::Ok, MR::Ok}}};
}

// A box that names no icon still shows one: the question's where it asks,
// else the warning's (what such a box says is a failure or a refusal).
QMessageBox::Icon IconOf(MessageIcon icon, MessageButtons buttons) {
  switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::None: break;
  }
  const bool asks = buttons == MessageButtons::YesNo || buttons == MessageButtons::YesNoCancel;
  return asks ? QMessageBox::Question : QMessageBox::Warning;
}

// A box made only as wide as its text gets its caption cut: it is made
// wide enough for both.
void MakeRoomForTheCaption(QMessageBox& box) {
  const int need = TitleBarWidth(&box);
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  grid->addItem(new QSpacerItem(need, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                grid->columnCount());
}

// The window a box comes up over: the active one, else the one the user
// last gave a key or a click, else the modal one; not the help window.
QWidget* WindowUnderBox() {
  for (QWidget* over : {QApplication::activeWindow(), LastInputWindow(), QApplication::activeModalWidget()}) {
    if (over != nullptr && qobject_cast<HelpWindow*>(over) != nullptr) over = over->parentWidget();
    if (over != nullptr && over->isVisible()) return over;
  }
  return nullptr;
}

}  // namespace

QtMessageBoxes::QtMessageBoxes(const WindowRegistry& windows, const StringTable* strings)
    : windows_(windows), strings_(strings) {
  WatchInput();
}

MessageResult QtMessageBoxes::Show(const MessageRequest& request) {
  std::string caption = request.caption;
  if (caption.empty() && strings_ != nullptr) caption = strings_->Text(kProgramTitleString);
  // Every program's box shows the kit paths in its text as the platform writes them.
  QWidget* owner = windows_.Find(request.owner);
  QMessageBox box(IconOf(request.icon, request.buttons), QString::fromStdString(caption),
                  QString::fromStdString(plat::ShownText(request.text)), QMessageBox::NoButton, owner);
  // Every text is plain: a name of others' that looks like markup stays as it is.
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  // F1 in a box of no owner: the help of the window it came up over (the
  // sheet or page that raised it), which its owner's would be.
  if (QPointer<QWidget> over = owner == nullptr ? WindowUnderBox() : nullptr; over != nullptr) {
    SetHelpKeyAnswer(&box, [over] {
      return over != nullptr && AnswerHelpKey(over->focusWidget() != nullptr ? over->focusWidget() : over.data());
    });
  }
  // In front of every window of the program, also of one that stays on top
  // (a start-up window): such a box stays on top too while it is up.
  for (const QWidget* shown : QApplication::topLevelWidgets()) {
    if (shown->isVisible() && shown->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
      box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
      break;
    }
  }
  const ButtonSet set = ButtonsOf(request.buttons);
  for (const auto& [button, result] : set.buttons) box.addButton(button);
  const std::size_t def = request.defaultButton >= 0 ? static_cast<std::size_t>(request.defaultButton) : 0;
  box.setDefaultButton(set.buttons[def < set.buttons.size() ? def : 0].first);
  MakeRoomForTheCaption(box);
  const int chosen = box.exec();
  for (const auto& [button, result] : set.buttons) {
    if (chosen == button) return result;
  }
  // Closed without a button: Cancel where there is one, else the only answer.
  for (const auto& [button, result] : set.buttons) {
    if (result == MessageResult::Cancel) return result;
  }
  return set.buttons.front().second;
}

void QtBeeper::Beep(BeepKind) { QApplication::beep(); }

QtHelp::QtHelp(Log log, Opener open, MessageBoxes* messages)
    : log_(std::move(log)), open_(std::move(open)), messages_(messages) {
  if (!log_) log_ = [](const std::string& line) { qInfo("%s", line.c_str()); };
  if (!open_) open_ = [this](const QUrl& page, std::string* why) { return ShowInWindow(page, why); };
}

QtHelp::~QtHelp() { delete window_.data(); }

HelpWindow* QtHelp::window() const { return window_.data(); }

namespace {

// A kit path as the file system names it, with '/' throughout.
std::string FilePath(const std::string& kitPath) {
  const std::string mapped = plat::MapPath(kitPath);
  return mapped.empty() ? plat::ShownPath(kitPath) : mapped;
}

// A window of the program's other than this one stays on top.
bool AnotherStaysOnTop(const QWidget* self) {
  for (const QWidget* shown : QApplication::topLevelWidgets())
    if (shown != self && shown->isVisible() && shown->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return true;
  return false;
}

}  // namespace

std::vector<std::string> HelpPagesFor(const std::string& helpFile) {
  const std::size_t dot = helpFile.find_last_of('.');
  const std::size_t slash = helpFile.find_last_of("\\/");
  const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? helpFile.substr(0, dot)
                                                                                                   : helpFile;
  return {FilePath(stem + ".html"), FilePath(stem + ".htm")};
}

void QtHelp::Request(const std::string& helpFile, const QString& fragment, const std::string& what) {
  log_("help: " + FilePath(helpFile) + " " + what);
  if (helpFile.empty()) return Tell("The help cannot be shown: no help file is known.");
  const std::vector<std::string> looked = HelpPagesFor(helpFile);
  for (const std::string& page : looked) {
    const QFileInfo file(QString::fromStdString(page));
    if (!file.exists()) continue;
    QUrl url = QUrl::fromLocalFile(file.absoluteFilePath());
    if (!fragment.isEmpty()) url.setFragment(fragment);
    std::string why;
    if (open_(url, &why)) return;
    return Tell("The help page " + page + " cannot be shown" + (why.empty() ? std::string() : ": " + why) + ".");
  }
  Tell("The help cannot be shown: none of these files was found:\n" + looked[0] + "\n" + looked[1]);
}

namespace {

// Runs a function when the window is hidden (a modal window ends).
class OnHide : public QObject {
 public:
  OnHide(QWidget* watched, std::function<void()> then) : QObject(watched), then_(std::move(then)) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parent() && event->type() == QEvent::Hide && then_) {
      const std::function<void()> then = then_;
      then();
    }
    return false;
  }

 private:
  std::function<void()> then_;
};

// The modal window among the window's owners, if one is up.
QWidget* ModalOwnerOf(QWidget* window) {
  for (QWidget* w = window != nullptr ? window->parentWidget() : nullptr; w != nullptr; w = w->parentWidget())
    if (w->isWindow() && w->isVisible() && w->isModal()) return w;
  return nullptr;
}

// The help window given another owner (none: its own), where it was and as
// shown as it was.
void MoveHelpWindow(QWidget* window, QWidget* owner) {
  const QRect placed = window->geometry();
  const bool shown = window->isVisible();
  window->setParent(owner, window->windowFlags());
  window->setGeometry(placed);
  if (shown) window->show();
}

}  // namespace

// The window belongs to the modal window that is up, if any: a modal
// window lets the user reach only its own windows. When that one ends the
// help goes back to the modal window before it, or stands on its own.
HelpWindow* QtHelp::WindowForNow() {
  QWidget* modal = QApplication::activeModalWidget();
  if (window_ == nullptr) {
    window_ = new HelpWindow(modal);
    window_->SetWarning([this](const QString& warning) { Tell(warning.toStdString()); });
    CentreOnScreen(window_);
  } else if (window_->parentWidget() != modal && modal != window_) {
    MoveHelpWindow(window_, modal);
  }
  if (modal != nullptr && modal->findChild<QObject*>(QStringLiteral("qzHelpOwner"), Qt::FindDirectChildrenOnly) == nullptr) {
    auto* watch = new OnHide(modal, [window = QPointer<HelpWindow>(window_), modal] {
      if (window != nullptr && window->parentWidget() == modal) MoveHelpWindow(window, ModalOwnerOf(modal));
    });
    watch->setObjectName(QStringLiteral("qzHelpOwner"));
  }
  // Changing a window's flags hides it: only when they change.
  const bool onTop = AnotherStaysOnTop(window_);
  if (window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) window_->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  return window_;
}

bool QtHelp::ShowInWindow(const QUrl& page, std::string* why) {
  HelpWindow* window = WindowForNow();
  // The kit's help folder: the one of the help file's page.
  window->SetHelpFolder(QFileInfo(page.toLocalFile()).absolutePath());
  QString reason;
  if (!window->ShowPage(page, &reason)) {
    if (why != nullptr) *why = reason.toStdString();
    return false;
  }
  window->show();
  window->raise();
  window->activateWindow();
  return true;
}

void QtHelp::Tell(const std::string& text) {
  log_("help: " + text);
  if (messages_ == nullptr) return;
  MessageRequest box;
  box.text = text;
  box.caption = "Help";
  box.icon = MessageIcon::Warning;
  messages_->Show(box);
}

void QtHelp::ShowContext(const std::string& helpFile, std::int32_t contextId) {
  Request(helpFile, QString::number(contextId), "context " + std::to_string(contextId));
}

void QtHelp::ShowContents(const std::string& helpFile) { Request(helpFile, QString(), "contents"); }

void QtWaitCursor::Begin() {
  if (depth_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtWaitCursor::End() {
  if (depth_ == 0) return;
  if (--depth_ == 0) QApplication::restoreOverrideCursor();
}

bool QtProcesses::Start(const std::string& path, const std::vector<std::string>& args) {
  if (path.empty()) return false;
  const bool kitPath = path.find_first_of("/\\") != std::string::npos;
  const std::string program = kitPath ? plat::MapPath(path) : path;
  if (program.empty()) return false;
  QStringList arguments;
  for (const std::string& a : args) arguments << QString::fromStdString(a);
  return QProcess::startDetached(QString::fromStdString(program), arguments);
}

void QtClock::Sleep(std::uint32_t milliseconds) { QThread::msleep(milliseconds); }

QtTimers::~QtTimers() {
  for (auto& [key, entry] : timers_) delete entry.timer;
}

void QtTimers::Set(WindowId owner, std::int32_t id, std::uint32_t intervalMs, std::function<void()> onTick) {
  Kill(owner, id);
  auto callback = std::make_shared<std::function<void()>>(std::move(onTick));
  auto* timer = new QTimer;
  // The callback may kill or reset its own timer: it runs from a copy.
  QObject::connect(timer, &QTimer::timeout, [callback] {
    const std::shared_ptr<std::function<void()>> keep = callback;
    if (*keep) (*keep)();
  });
  timer->start(static_cast<int>(intervalMs));
  timers_[{owner, id}] = Entry{timer, callback};
}

void QtTimers::Kill(WindowId owner, std::int32_t id) {
  auto it = timers_.find({owner, id});
  if (it == timers_.end()) return;
  it->second.timer->stop();
  it->second.timer->deleteLater();
  timers_.erase(it);
}

}  // namespace qzui
