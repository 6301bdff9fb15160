/*
 * Lets the user change two program switches and the key and handwheel directions held in the
 * stand. UpdateFromSettings fills the controls from the settings and, where the stand type
 * supports it, from a code read out of the stand. Changes to the key and handwheel boxes go into
 * sides_ at once and set standSettingsChanged_, while the two check boxes are read when OK is
 * pressed. OK then saves the switches and sends the stand its code, each only if changed. SetLinks
 * comes first, then OnInitDialog to fill the lists, then UpdateFromSettings to select in them.
 */
#include "control/shell/main_setup.h"

#include "app_common/setup_data/stand_types.h"
#include "control/control_strings.h"

namespace pelvoran {

namespace {

// The order is part of the data: the list index is used directly as the value in StandUserSides,
// so 0 has to stay left and 1 right. The same holds for raise and lower below.
const char* const kSideTexts[] = {"Left side of microscope", "Right side of microscope"};
const char* const kHandwheelTexts[] = {"Raise", "Lower"};

}  // namespace

// Codes 1 and 2 put the focus keys on the right, 3 and 4 on the left, with the nosepiece keys
// opposite; even codes mean lower. Code 2 gives focus 1, nosepiece 0, handwheel 1. For a code out
// of range sides is left untouched.
bool SidesOfStandUserSetting(int code, StandUserSides& sides) {
  if (code < 1 || code > 4) return false;
  const bool focusRight = code <= 2;
  sides.focusKeys = focusRight ? 1 : 0;
  sides.nosepieceKeys = focusRight ? 0 : 1;
  sides.handwheel = code % 2 == 0 ? 1 : 0;
  return true;
}

// The reverse of SidesOfStandUserSetting: focus 0, nosepiece 1 and handwheel 0 give 3. With both
// groups of keys on one side the handwheel is ignored and the result is 1.
int StandUserSettingCode(const StandUserSides& sides) {
  if (sides.focusKeys == 1 && sides.nosepieceKeys == 0) return sides.handwheel == 1 ? 2 : 1;
  if (sides.focusKeys == 0 && sides.nosepieceKeys == 1) return sides.handwheel == 1 ? 4 : 3;
  return 1;
}

CMainSetupDlg::CMainSetupDlg() {
  for (qzui::ControlId id : {setupids::kFocusKeys, setupids::kNosepieceKeys, setupids::kHandwheel})
    view_.Declare(id, qzui::ControlKind::ComboBox);
  for (qzui::ControlId id : {setupids::kExpertMode, setupids::kForeground})
    view_.Declare(id, qzui::ControlKind::CheckBox);
  view_.Declare(setupids::kStandardSettings, qzui::ControlKind::PushButton);
  view_.Declare(setupids::kOk, qzui::ControlKind::PushButton);
  view_.Declare(setupids::kUserSettingsGroup, qzui::ControlKind::Static);
  view_.SetText(setupids::kUserSettingsGroup, "Individual user settings ");
  view_.Declare(setupids::kOperationModeText, qzui::ControlKind::Static);
  view_.SetText(setupids::kOperationModeText, "Please select your favourite physical operation mode.");
  view_.Declare(setupids::kFocusKeysLabel, qzui::ControlKind::Static);
  view_.SetText(setupids::kFocusKeysLabel, "Zdrive keys :");
  view_.Declare(setupids::kSecondKeysLabel, qzui::ControlKind::Static);
  view_.SetText(setupids::kSecondKeysLabel, "Objective keys :");
  view_.Declare(setupids::kHandwheelLabel, qzui::ControlKind::Static);
  view_.SetText(setupids::kHandwheelLabel, "Z-Focus when rotating the right handwheel in clockwise direction:");
  view_.SetText(setupids::kExpertMode, "  Expert mode");
  view_.SetText(setupids::kForeground, "  Show the main dialog always in foreground");
  view_.SetText(setupids::kStandardSettings, "Standard settings");
  view_.SetText(setupids::kOk, "OK");
  view_.SetHandler([this](const qzui::Notification& n) { OnNotify(n); });
}

void CMainSetupDlg::SetLinks(CMICINIdata* settings, CMicSession* session, MainSetupOwner* owner) {
  settings_ = settings;
  session_ = session;
  owner_ = owner;
}

void CMainSetupDlg::OnInitDialog() {
  for (qzui::ControlId id : {setupids::kFocusKeys, setupids::kNosepieceKeys}) {
    // Emptied first, so that a second call does not add the entries twice.
    view_.ResetContent(id);
    for (const char* text : kSideTexts) view_.AddString(id, text);
  }
  view_.ResetContent(setupids::kHandwheel);
  for (const char* text : kHandwheelTexts) view_.AddString(setupids::kHandwheel, text);
  // On this stand the second pair of boxes is labelled for the fluorescence keys; the choice is
  // still kept in nosepieceKeys.
  if (session_ != nullptr && session_->IsHu2Stand())
    view_.SetText(setupids::kSecondKeysLabel, session_->ui().strings.Text(text::kFluorescenceKeys));
  standSettingsChanged_ = 0;
}

bool CMainSetupDlg::StandHasUserSettings() const {
  if (session_ == nullptr) return false;
  return session_->standType == qzsetup::kStandKev || session_->standType == qzsetup::kStandNewerOska ||
         session_->IsGeneration2Stand();
}

void CMainSetupDlg::UpdateFromSettings() {
  if (settings_ != nullptr) {
    // Any stored value other than 1 counts as off.
    expertMode_ = settings_->expertMode == 1 ? 1 : 0;
    alwaysInForeground_ = settings_->alwaysInForeground == 1 ? 1 : 0;
  }
  if (StandHasUserSettings()) {
    // Enabled before the read, because ReadStandUserSettings disables the controls again when the
    // stand's code is not usable.
    EnableUserSettings(1);
    ReadStandUserSettings();
  } else {
    EnableUserSettings(0);
  }
  view_.SetCheck(setupids::kExpertMode, expertMode_);
  view_.SetCheck(setupids::kForeground, alwaysInForeground_);
  ShowSides();
}

void CMainSetupDlg::ReadStandUserSettings() {
  if (session_ != nullptr && session_->stand != nullptr) {
    std::uint32_t err = 0;
    const std::int32_t code = session_->kyr().KyrGetStandUserSettings(session_->stand, &err);
    session_->ReportIfFailed(err);
    // A code outside 1..4 keeps the sides held so far and greys out the controls, so the user
    // cannot edit a setting the dialog does not understand.
    if (!SidesOfStandUserSetting(code, sides_)) EnableUserSettings(0);
  }
  ShowSides();
}

void CMainSetupDlg::SaveStandUserSettings() {
  const int code = StandUserSettingCode(sides_);
  if (session_ == nullptr || session_->stand == nullptr) return;
  if (session_->standType != qzsetup::kStandKev && !session_->IsGeneration2Stand()) return;
  std::uint32_t err = 0;
  session_->kyr().KyrSetStandUserSettings(session_->stand, code, &err);
  session_->ReportIfFailed(err);
}

void CMainSetupDlg::EnableUserSettings(int flag) {
  if (flag != 0 && flag != 1) return;
  for (qzui::ControlId id :
       {setupids::kFocusKeys, setupids::kNosepieceKeys, setupids::kHandwheel, setupids::kStandardSettings,
        setupids::kUserSettingsGroup, setupids::kOperationModeText, setupids::kFocusKeysLabel,
        setupids::kSecondKeysLabel, setupids::kHandwheelLabel})
    view_.Enable(id, flag == 1);
}

void CMainSetupDlg::ShowSides() {
  view_.SetCurSel(setupids::kFocusKeys, sides_.focusKeys);
  view_.SetCurSel(setupids::kNosepieceKeys, sides_.nosepieceKeys);
  view_.SetCurSel(setupids::kHandwheel, sides_.handwheel);
}

void CMainSetupDlg::OnNotify(const qzui::Notification& n) {
  if (n.code == qzui::NotifyCode::SelectionChanged) {
    if (n.id == setupids::kFocusKeys || n.id == setupids::kNosepieceKeys) OnKeysSideChanged(n.id);
    if (n.id == setupids::kHandwheel) OnHandwheelChanged();
    return;
  }
  if (n.code != qzui::NotifyCode::Clicked) return;
  if (n.id == setupids::kStandardSettings) OnStandardSettings();
  if (n.id == setupids::kOk) OnOK();
  if (n.id == setupids::kMainSetupHelp) OnHelp();
}

void CMainSetupDlg::OnHelp() {
  if (owner_ != nullptr) owner_->ShowHelp(kMainSetupHelpContext);
}

// The two groups of keys always take opposite sides: choosing left (0) for the focus keys puts the
// nosepiece keys on the right (1), and ShowSides then corrects the other box.
void CMainSetupDlg::OnKeysSideChanged(qzui::ControlId changed) {
  const int side = view_.CurSel(changed);
  // A negative index means that nothing is selected, and the sides stay as they are.
  if (side < 0) return;
  int& member = changed == setupids::kFocusKeys ? sides_.focusKeys : sides_.nosepieceKeys;
  int& other = changed == setupids::kFocusKeys ? sides_.nosepieceKeys : sides_.focusKeys;
  // Compared before the new value is stored; choosing the same side again does not cause a write
  // to the stand.
  if (member != side) standSettingsChanged_ = 1;
  member = side;
  other = side == 0 ? 1 : 0;
  ShowSides();
}

void CMainSetupDlg::OnHandwheelChanged() {
  const int direction = view_.CurSel(setupids::kHandwheel);
  if (direction < 0) return;
  if (sides_.handwheel != direction) standSettingsChanged_ = 1;
  sides_.handwheel = direction;
}

void CMainSetupDlg::OnStandardSettings() {
  // The default sides are focus right, nosepiece left and raise, which is code 1. They are marked
  // as changed even if they were already set, so OK writes them to the stand.
  sides_ = StandUserSides{};
  standSettingsChanged_ = 1;
  ShowSides();
}

void CMainSetupDlg::OnOK() {
  // The old values are needed below to save only on a change and to tell the owner just about the
  // switch that changed.
  const int oldExpert = expertMode_;
  const int oldForeground = alwaysInForeground_;
  expertMode_ = view_.Check(setupids::kExpertMode) == 1 ? 1 : 0;
  alwaysInForeground_ = view_.Check(setupids::kForeground) == 1 ? 1 : 0;
  if ((expertMode_ != oldExpert || alwaysInForeground_ != oldForeground) && settings_ != nullptr) {
    // Stored and saved before the owner is called: ApplyTopmostSetting gets no value passed, so
    // the new one has to be in the settings by then.
    settings_->expertMode = expertMode_;
    settings_->alwaysInForeground = alwaysInForeground_;
    settings_->Save();
    if (owner_ != nullptr && expertMode_ != oldExpert) owner_->SetExpertMode(expertMode_);
    if (owner_ != nullptr && alwaysInForeground_ != oldForeground) owner_->ApplyTopmostSetting();
  }
  if (standSettingsChanged_ != 0) {
    SaveStandUserSettings();
    // Cleared so that the next OK without a new change does not write to the stand again.
    standSettingsChanged_ = 0;
  }
  window_.Hide();
}

}  // namespace pelvoran
