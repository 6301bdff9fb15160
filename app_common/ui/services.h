// Services through which page models reach the user and the system: message
// boxes, beeps, help, the wait cursor, starting programs, the clock, string
// tables and window timers. Page models hold a Services reference; the Qt
// layer supplies the real ones and tests the recorders of
// testing/recording_services.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qzui {

// Identifies a window to the services (a dialog id or 0 for "no owner").
using WindowId = std::int32_t;
inline constexpr WindowId kNoOwner = 0;

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageModality { Application, System, Task };
enum class MessageResult { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageRequest {
  WindowId owner = kNoOwner;
  std::string text;
  std::string caption;
  MessageButtons buttons = MessageButtons::Ok;
  MessageIcon icon = MessageIcon::None;
  MessageModality modality = MessageModality::Application;
  int defaultButton = 0;  // 0-based index of the default button
};

// Modal message boxes. Window timers keep running while a box is up, but
// not the one whose call opened it: that call is still running.
class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  virtual MessageResult Show(const MessageRequest& request) = 0;
};

enum class BeepKind { Default, Information, Warning, Error, Question };

class Beeper {
 public:
  virtual ~Beeper() = default;
  virtual void Beep(BeepKind kind) = 0;
};

// Context help: a help file and a context id (the dialog or control id).
class Help {
 public:
  virtual ~Help() = default;
  virtual void ShowContext(const std::string& helpFile, std::int32_t contextId) = 0;
  virtual void ShowContents(const std::string& helpFile) = 0;
};

// The wait cursor; nested Begin/End pairs keep it until the outermost End.
class WaitCursor {
 public:
  virtual ~WaitCursor() = default;
  virtual void Begin() = 0;
  virtual void End() = 0;
};

class ScopedWaitCursor {
 public:
  explicit ScopedWaitCursor(WaitCursor& cursor) : cursor_(cursor) { cursor_.Begin(); }
  ~ScopedWaitCursor() { cursor_.End(); }
  ScopedWaitCursor(const ScopedWaitCursor&) = delete;
  ScopedWaitCursor& operator=(const ScopedWaitCursor&) = delete;

 private:
  WaitCursor& cursor_;
};

// Starts a program by path with an argument vector (never through a shell).
class Processes {
 public:
  virtual ~Processes() = default;
  // Returns false when the program could not be started.
  virtual bool Start(const std::string& path, const std::vector<std::string>& args) = 0;
};

// Milliseconds since an arbitrary start, wrapping like a 32-bit tick count.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint32_t TickCount() = 0;
  virtual void Sleep(std::uint32_t milliseconds) = 0;
};

// The string id of the program's title: message boxes shown without a
// caption carry it.
inline constexpr std::int32_t kProgramTitleString = 57344;

// Resource strings by id; an unknown id gives an empty text.
class StringTable {
 public:
  virtual ~StringTable() = default;
  virtual std::string Text(std::int32_t id) const = 0;
};

// Window timers: a timer fires its callback every interval on the UI thread
// until killed. Setting an existing (owner, id) pair restarts it. A timer
// does not fire while its own call runs; one set anew from it does.
class Timers {
 public:
  virtual ~Timers() = default;
  virtual void Set(WindowId owner, std::int32_t id, std::uint32_t intervalMs, std::function<void()> onTick) = 0;
  virtual void Kill(WindowId owner, std::int32_t id) = 0;
};

// Everything a page model may need, passed as one reference.
struct Services {
  MessageBoxes& messages;
  Beeper& beeper;
  Help& help;
  WaitCursor& waitCursor;
  Processes& processes;
  Clock& clock;
  const StringTable& strings;
  Timers& timers;
};

}  // namespace qzui
