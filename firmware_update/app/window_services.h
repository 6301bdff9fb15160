// What the updater's page models need of the window side besides the
// toolkit's services: running work on the window thread, showing package
// notes, running the start dialog and keeping the recent-file list.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace jorvekt {

// Runs tasks on the window thread, in the order posted. Tasks posted after
// the window side is gone are dropped.
class WindowThread {
 public:
  virtual ~WindowThread() = default;
  virtual void Post(std::function<void()> task) = 0;
};

// Shows package notes: a document file with the desktop's viewer, or a
// text in the program's own read-only viewer.
class NoteViewer {
 public:
  virtual ~NoteViewer() = default;
  // False when no viewer could be started.
  virtual bool OpenDocument(const std::string& fileSystemPath) = 0;
  virtual void ShowText(const std::string& title, const std::string& text) = 0;
};

class StartUpdateDialog;

// Runs the start dialog modally; the result is 1 (Start) or 2 (Cancel).
class StartDialogRunner {
 public:
  virtual ~StartDialogRunner() = default;
  virtual int Run(StartUpdateDialog& dialog) = 0;
};

// Where the recent-file list is kept between runs.
class RecentFileStore {
 public:
  virtual ~RecentFileStore() = default;
  virtual std::vector<std::string> Load() = 0;
  virtual void Save(const std::vector<std::string>& files) = 0;
};

}  // namespace jorvekt
