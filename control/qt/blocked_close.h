// While a box of the program is up, the window system's input to the main
// window is refused (the box is modal), and a close the user asked of the
// main window then would be lost: its close box, a click on Exit, Escape
// typed into it (as when a box comes up behind it, or just as the user asks,
// such as the box of a stand that stopped answering). BlockedCloseRequests
// keeps such a request and makes it once no box is up. On the X window
// system only; elsewhere it does nothing.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace pelvoran {

class BlockedCloseRequests : public QObject {
 public:
  // window: the main window; exit: its Exit button; close: what a request
  // does once no box is up.
  BlockedCloseRequests(QWidget* window, QWidget* exit, std::function<void()> close);
  ~BlockedCloseRequests() override;
  BlockedCloseRequests(const BlockedCloseRequests&) = delete;
  BlockedCloseRequests& operator=(const BlockedCloseRequests&) = delete;

  // A close asked while a box was up (called by the window system's filter).
  void Requested();
  bool pending() const { return timer_.isActive(); }

 private:
  class Filter;
  QPointer<QWidget> window_;
  QPointer<QWidget> exit_;
  std::function<void()> close_;
  QTimer timer_;
  std::unique_ptr<Filter> filter_;
};

}  // namespace pelvoran
