/*
 * Models the start dialog without a window: the constructor declares the controls and their texts,
 * OnInitDialog sets their state, and OnStart reads the choice back. OnInitDialog has to run before
 * the user acts, since it checks the starting button. After a cancel choice() still holds the
 * starting value, because only OnStart changes it.
 */
#include "firmware_update/app/start_dialog.h"

namespace jorvekt {

StartUpdateDialog::StartUpdateDialog(bool someSelected, bool hasNotes, std::function<void()> onNotes)
    : choice_(someSelected ? kChoiceSelected : kChoiceAll),
      someSelected_(someSelected),
      hasNotes_(hasNotes),
      onNotes_(std::move(onNotes)) {
  for (qzui::ControlId id : choices_.ids) view_.Declare(id, qzui::ControlKind::RadioButton);
  view_.DeclareRadioGroup(choices_.ids);
  view_.Declare(kIdNotesButton, qzui::ControlKind::PushButton);
  view_.Declare(kIdStart, qzui::ControlKind::PushButton);
  view_.Declare(kIdCancel, qzui::ControlKind::PushButton);
  view_.Declare(kIdWarningText, qzui::ControlKind::Static);
  view_.SetText(kIdAllModules, "of &All microscope\r\nmodules");
  view_.SetText(kIdOutOfDateModules, "for &Out of date microscope\r\nmodules");
  view_.SetText(kIdSelectedModules, "S&elected modules");  // Alt+S starts
  view_.SetText(kIdNotesButton, "&Notes");
  view_.SetText(kIdStart, "&Start");
  view_.SetText(kIdCancel, "&Cancel");
  view_.SetText(kIdWarningText, "Warning: the update process can take several minutes!");
  view_.SetHandler([this](const qzui::Notification& n) { OnNotification(n); });
}

void StartUpdateDialog::OnInitDialog() {
  // choice_ is a position in choices_.ids, so the order there (All, Out of date, Selected) must
  // match StartChoice 0, 1, 2.
  qzui::CheckIndex(view_, choices_, choice_);
  view_.Enable(kIdSelectedModules, someSelected_);
  view_.Enable(kIdNotesButton, hasNotes_);
}

int StartUpdateDialog::OnStart() {
  choice_ = qzui::CheckedIndex(view_, choices_);
  return kIdStart;
}

void StartUpdateDialog::OnNotification(const qzui::Notification& n) {
  // An empty std::function throws when called, hence the test of onNotes_.
  if (n.id == kIdNotesButton && n.code == qzui::NotifyCode::Clicked && onNotes_) onNotes_();
}

}  // namespace jorvekt
