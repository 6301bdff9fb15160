// The UI services of services.h on Qt: message boxes, beep, help, wait
// cursor, process start, clock and window timers. QtServices holds one of
// each and hands page models the Services view.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "app_common/ui/qt/accessibility.h"
#include "app_common/ui/qt/row_selection.h"
#include "app_common/ui/qt/tab_stops.h"
#include "app_common/ui/qt/window_placement.h"
#include "app_common/ui/services.h"

class QTimer;

namespace qzui {

// Windows that services may name as owners (dialog ids to widgets).
class WindowRegistry {
 public:
  void Register(WindowId id, QWidget* window) { windows_[id] = window; }
  void Unregister(WindowId id) { windows_.erase(id); }
  QWidget* Find(WindowId id) const;

 private:
  std::map<WindowId, QPointer<QWidget>> windows_;
};

// QMessageBox, modal for the application; the owner's window is its parent.
// F1 in a box without an owner asks for the help of the window it came up
// over (the one active, else the one the user last gave input). A box
// without a caption carries the program's title (kProgramTitleString of
// the string table) when the table has one. Window timers keep running
// while a box is up, except the one whose call opened it.
class QtMessageBoxes : public MessageBoxes {
 public:
  explicit QtMessageBoxes(const WindowRegistry& windows, const StringTable* strings = nullptr);
  MessageResult Show(const MessageRequest& request) override;

 private:
  const WindowRegistry& windows_;
  const StringTable* strings_;
};

class QtBeeper : public Beeper {
 public:
  void Beep(BeepKind kind) override;
};

// The HTML pages that stand for a help file of the kit, as file-system paths
// in the order they are looked for: beside it, with its name and ".html" or
// ".htm" (mic\MicEng.HLP: <root>/mic/MicEng.html, <root>/mic/MicEng.htm).
std::vector<std::string> HelpPagesFor(const std::string& helpFile);

class HelpWindow;

// Windows help files cannot be shown here. A request shows the HTML page
// beside the help file (same name, ".html" or ".htm"; the context id as
// the fragment, its section) in the program's own help window (HelpWindow;
// while a modal window is up it belongs to that window, so that both can be
// used, and stays when that one ends; it reads only the page's folder).
// When there is no such page, when it cannot be shown and for what the
// window warns of, a warning says so and names the files looked for or the
// page (as file-system paths, with '/'), and why; every request is logged.
class QtHelp : public Help {
 public:
  using Log = std::function<void(const std::string&)>;
  // Shows the page; false, with why, when it cannot.
  using Opener = std::function<bool(const QUrl&, std::string* why)>;
  // Defaults: log through qInfo, show in the help window, no box.
  explicit QtHelp(Log log = {}, Opener open = {}, MessageBoxes* messages = nullptr);
  ~QtHelp() override;
  QtHelp(const QtHelp&) = delete;
  QtHelp& operator=(const QtHelp&) = delete;
  void ShowContext(const std::string& helpFile, std::int32_t contextId) override;
  void ShowContents(const std::string& helpFile) override;
  // The help window (help_window.h), once a page was shown in it (null before).
  HelpWindow* window() const;

 private:
  void Request(const std::string& helpFile, const QString& fragment, const std::string& what);
  bool ShowInWindow(const QUrl& page, std::string* why);
  HelpWindow* WindowForNow();
  void Tell(const std::string& text);
  Log log_;
  Opener open_;
  MessageBoxes* messages_;
  QPointer<HelpWindow> window_;
};

// The application's wait cursor while at least one Begin is open.
class QtWaitCursor : public WaitCursor {
 public:
  void Begin() override;
  void End() override;
  int Depth() const { return depth_; }

 private:
  int depth_ = 0;
};

// Starts a program detached, by path (a kit path is mapped to the file
// system) with an argument vector; no shell is involved.
class QtProcesses : public Processes {
 public:
  bool Start(const std::string& path, const std::vector<std::string>& args) override;
};

class QtClock : public Clock {
 public:
  QtClock() { started_.start(); }
  std::uint32_t TickCount() override { return static_cast<std::uint32_t>(started_.elapsed()); }
  void Sleep(std::uint32_t milliseconds) override;

 private:
  QElapsedTimer started_;
};

// Window timers on QTimer, firing on the UI thread.
class QtTimers : public Timers {
 public:
  QtTimers() = default;
  ~QtTimers() override;
  QtTimers(const QtTimers&) = delete;
  QtTimers& operator=(const QtTimers&) = delete;
  void Set(WindowId owner, std::int32_t id, std::uint32_t intervalMs, std::function<void()> onTick) override;
  void Kill(WindowId owner, std::int32_t id) override;
  bool IsSet(WindowId owner, std::int32_t id) const { return timers_.count({owner, id}) != 0; }

 private:
  struct Entry {
    QTimer* timer;
    std::shared_ptr<std::function<void()>> onTick;
  };
  std::map<std::pair<WindowId, std::int32_t>, Entry> timers_;
};

// One of each service; the string table is the program's. While it exists
// the program's windows are kept inside the screen (WindowPlacement); its
// controls are described to assistive tools (accessibility.h), Tab
// leaves its lists (row_selection.h) and stops once at each group of
// choices (tab_stops.h).
struct QtServices {
  explicit QtServices(const StringTable& strings)
      : messages(windows, &strings), help({}, {}, &messages), strings(strings) {
    InstallAccessibleInterfaces();
    KeepTabOutOfLists();
    KeepGroupsOneTabStop();
  }
  Services view() { return Services{messages, beeper, help, waitCursor, processes, clock, strings, timers}; }

  WindowPlacement placement;
  WindowRegistry windows;
  QtMessageBoxes messages;
  QtBeeper beeper;
  QtHelp help;
  QtWaitCursor waitCursor;
  QtProcesses processes;
  QtClock clock;
  const StringTable& strings;
  QtTimers timers;
};

}  // namespace qzui
