// The updater's window services on Qt: tasks run on the window thread
// through queued calls, notes opened by the desktop or shown in a
// read-only text window, the start dialog (134) and the recent-file list
// kept in the registry.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "app_common/ui/qt/control_binding.h"
#include "firmware_update/app/start_dialog.h"
#include "firmware_update/app/window_services.h"

namespace jorvekt {

// Tasks run on the thread of the context object, dropped once it is gone.
class QtWindowThread : public WindowThread {
 public:
  explicit QtWindowThread(QObject* context) : context_(context) {}
  void Post(std::function<void()> task) override;

 private:
  QObject* context_;
};

class QtNoteViewer : public NoteViewer {
 public:
  explicit QtNoteViewer(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }
  bool OpenDocument(const std::string& fileSystemPath) override;
  // A window of its own, read-only, closed by the user; one asked for
  // while a modal dialog runs can be read and closed meanwhile.
  void ShowText(const std::string& title, const std::string& text) override;

 private:
  QPointer<QWidget> parent_;
};

// The program's help at a context (the dialog's number).
using ShowHelpAt = std::function<void(std::int32_t)>;

// The start dialog's window bound to its page model; with the help given,
// Help and F1 show its part of the program's page.
class StartDialogWindow : public QDialog {
 public:
  static constexpr std::int32_t kHelpContext = 134;
  StartDialogWindow(StartUpdateDialog& model, QWidget* parent = nullptr, ShowHelpAt help = {});

 private:
  StartUpdateDialog& model_;
  qzui::ControlBinding binding_;
};

class QtStartDialogRunner : public StartDialogRunner {
 public:
  explicit QtStartDialogRunner(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }
  void SetHelp(ShowHelpAt help) { help_ = std::move(help); }
  int Run(StartUpdateDialog& dialog) override;

 private:
  QPointer<QWidget> parent_;
  ShowHelpAt help_;
};

// "SOFTWARE\Orvia Optics GmbH\Jorvekt\Recent File List", values File1 to File4.
class RegistryRecentFiles : public RecentFileStore {
 public:
  std::vector<std::string> Load() override;
  void Save(const std::vector<std::string>& files) override;
};

}  // namespace jorvekt
