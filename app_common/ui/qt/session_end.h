// SessionEndWatcher: the signals that end a program from outside (SIGTERM
// and SIGHUP at the end of a desktop session, SIGINT from a terminal) reach
// the window's thread through a socket pair instead of ending the process
// on the spot. On each, onSignal runs at once on that thread; close runs
// once no box of the program is open (a box's call may be on the stack).
// One watcher in a process at a time.
#pragma once

#include <QObject>

#include <csignal>
#include <functional>
#include <initializer_list>
#include <vector>

class QSocketNotifier;

namespace qzui::qt {

class SessionEndWatcher : public QObject {
 public:
  SessionEndWatcher(std::initializer_list<int> caught, std::function<void()> close,
                    std::function<void()> onSignal = {});
  ~SessionEndWatcher() override;
  SessionEndWatcher(const SessionEndWatcher&) = delete;
  SessionEndWatcher& operator=(const SessionEndWatcher&) = delete;

 private:
  static void OnSignal(int);
  void Close();

  static inline volatile std::sig_atomic_t writeEnd_ = -1;
  int fds_[2] = {-1, -1};
  QSocketNotifier* notifier_ = nullptr;
  std::vector<std::pair<int, struct sigaction>> previous_;
  std::function<void()> close_;
  std::function<void()> onSignal_;
};

}  // namespace qzui::qt
