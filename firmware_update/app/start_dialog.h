// The start dialog (134): which modules to update. A page model over a
// control view; the window side runs it modally.
#pragma once

#include <functional>

#include "app_common/ui/control_view.h"
#include "app_common/ui/data_exchange.h"

namespace jorvekt {

enum StartDialogControl : qzui::ControlId {
  kIdStart = 1,
  kIdCancel = 2,
  kIdNotesButton = 201,
  kIdAllModules = 301,
  kIdSelectedModules = 302,
  kIdWarningText = 305,
  kIdOutOfDateModules = 304,
};

enum StartChoice : int { kChoiceAll = 0, kChoiceOutOfDate = 1, kChoiceSelected = 2 };

class StartUpdateDialog {
 public:
  static constexpr int kDialogId = 134;
  static constexpr char kTitle[] = "Orvia Microscope Firmware Update";
  // onNotes: the notes command, posted to the parent window.
  StartUpdateDialog(bool someSelected, bool hasNotes, std::function<void()> onNotes);

  // Controls as the dialog starts: the choice checked, Selected only with a
  // selection, Notes only with notes.
  void OnInitDialog();
  // Start: takes the checked choice; the dialog's result.
  int OnStart();

  qzui::ControlView& view() { return view_; }
  int choice() const { return choice_; }
  const qzui::RadioGroup& choices() const { return choices_; }

 private:
  void OnNotification(const qzui::Notification& n);

  qzui::ControlView view_;
  qzui::RadioGroup choices_{{kIdAllModules, kIdOutOfDateModules, kIdSelectedModules}};
  int choice_;
  bool someSelected_;
  bool hasNotes_;
  std::function<void()> onNotes_;
};

}  // namespace jorvekt
