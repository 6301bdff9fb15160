/*
 * Turns caught signals into calls on the thread that runs the watcher's event loop. The
 * constructor opens a non-blocking socket pair before it installs the handler, which writes one
 * byte to one end. The notifier on the other end then calls onSignal and tries to close, again
 * later while a modal widget is up.
 */
#include "app_common/ui/qt/session_end.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

namespace qzui::qt {

namespace {
constexpr int kRetryMs = 200;  // while a box of the program is open
}  // namespace

SessionEndWatcher::SessionEndWatcher(std::initializer_list<int> caught, std::function<void()> close,
                                     std::function<void()> onSignal)
    : close_(std::move(close)), onSignal_(std::move(onSignal)) {
  // With another watcher active or no socket pair, notifier_ stays null and the signals keep their
  // handling.
  if (writeEnd_ >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0) return;
  ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  ::fcntl(fds_[1], F_SETFL, O_NONBLOCK);
  writeEnd_ = fds_[1];
  notifier_ = new QSocketNotifier(fds_[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char byte[16];
    // Drains what has queued up: two signals before this runs give two bytes but one onSignal
    // call.
    while (::read(fds_[0], byte, sizeof byte) > 0) {
    }
    if (onSignal_) onSignal_();
    Close();
  });
  struct sigaction action {};
  action.sa_handler = &SessionEndWatcher::OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : caught) {
    struct sigaction before {};
    if (::sigaction(number, &action, &before) == 0) previous_.emplace_back(number, before);
  }
}

SessionEndWatcher::~SessionEndWatcher() {
  if (notifier_ == nullptr) return;
  // The earlier handlers come back first, so no later signal writes to a closed descriptor.
  for (const auto& [number, before] : previous_) ::sigaction(number, &before, nullptr);
  writeEnd_ = -1;
  delete notifier_;
  ::close(fds_[0]);
  ::close(fds_[1]);
}

void SessionEndWatcher::OnSignal(int) {
  const char byte = 1;
  const int fd = writeEnd_;
  if (fd >= 0 && ::write(fd, &byte, 1) < 0) {
  }
}

void SessionEndWatcher::Close() {
  if (QApplication::activeModalWidget() != nullptr) {
    QTimer::singleShot(kRetryMs, this, [this] { Close(); });
    return;
  }
  close_();
}

}  // namespace qzui::qt
