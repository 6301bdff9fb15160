/*
 * Shows the motor type and pitch that the stage reports and sends a new pair to it as soon as the
 * user picks one. OnSetActive reads the factor, OnCommand turns a list entry into a value, and
 * Apply writes the pair and shows the resulting speed or the reason there is none. motorType_ and
 * pitch_ hold the pair last read or sent, with -1 for unknown, and let OnCommand ignore a pick
 * that changes nothing.
 */
#include "wizard/shell/pages/stage_page.h"

#include "app_common/setup_data/stand_types.h"
#include "wizard/stand_model.h"
#include "wizard/wizard_strings.h"

namespace sundrell {

using qzsetup::kStandGy;
using qzui::ControlKind;
using qzui::Notification;
using qzui::NotifyCode;

CWizPage13::CWizPage13() : ComponentPage("CWizPage13", 772, "Setup  -  Stage properties") {
  using namespace stagectl;
  Add(1107, ControlKind::Static, "Motor type:");
  Add(kMotor, ControlKind::ComboBox);
  Add(1108, ControlKind::Static, "Pitch:", true);
  Add(kPitch, ControlKind::ComboBox);
  Add(1109, ControlKind::Static, "Max. speed:", true);
  Add(kSpeed, ControlKind::Static);
  Add(kInit, ControlKind::PushButton, "Init stage", true);
  Add(1110, ControlKind::Static,
      "( IMPORTANT:  After finishing the setup procedure, please restart the stage controller (switch OFF and ON).)",
      true);
  view_.AddString(kMotor, "Type 1 - 100 steps   (Orvia stage No.62 / No.5530) ");
  view_.AddString(kMotor, "Type 2 - 200 steps");
  view_.AddString(kPitch, "1 mm");
  view_.AddString(kPitch, "2 mm    (Orvia stage No.62 / No.5530)");
  view_.AddString(kPitch, "4 mm");
  // Hidden in the template.
  view_.Show(kInit, false);
}

std::string CWizPage13::SpeedText(int motorType, int pitch) {
  if (pitch != 1 && pitch != 2 && pitch != 4) return "??? mm/s";
  if (motorType == 1) return pitch == 1 ? "15 mm/s" : "30 mm/s";
  if (motorType == 2) return pitch == 1 ? "7.5 mm/s" : pitch == 2 ? "15 mm/s" : "30 mm/s";
  return "????";
}

void CWizPage13::OnInitDialog() {
  changed_ = 0;
  motorType_ = pitch_ = -1;
  PostButtons(kWizBack | kWizNext);
}

// What the stage reports is shown; a stage that does not report its factor
// shows no choice and says so (the library's result 0: not read).
bool CWizPage13::OnSetActive() {
  using namespace stagectl;
  std::int32_t motor = 0, pitch = 0;
  std::uint32_t err = 0;
  const std::int32_t read = kyr().StgGetFactor(stand_->stageHandle, &motor, &pitch, &err);
  // The error record is fetched and dropped; from here on only err decides what is shown.
  if (err != 0) {
    ErrorRecord ignored{};
    kyr().KyrGetLastError(&ignored);
  }
  if (read != 0 && err == 0) {
    view_.SetCurSel(kMotor, motor - 1);
    // The list entries 0, 1 and 2 stand for 1, 2 and 4 mm, so the index is not the pitch. A
    // reported 4 selects entry 2, and any value other than 1 or 4 selects entry 1.
    view_.SetCurSel(kPitch, pitch == 1 ? 0 : pitch == 4 ? 2 : 1);
    motorType_ = motor;
    pitch_ = pitch;
    view_.SetText(kSpeed, SpeedText(motor, pitch));
  } else {
    view_.SetCurSel(kMotor, -1);
    view_.SetCurSel(kPitch, -1);
    // With -1 in both fields no list entry can match, so the user's first pick is taken as a
    // change.
    motorType_ = pitch_ = -1;
    view_.SetText(kSpeed, Str(text::kStageFactorNotReported, kNotReported));
  }
  if (stand_->standType == kStandGy) view_.Show(kInit, false);
  return true;
}

// Written once both are chosen; the speed shown is that of a factor the
// stage took.
void CWizPage13::Apply() {
  using namespace stagectl;
  const int m = view_.CurSel(kMotor);
  const int p = view_.CurSel(kPitch);
  // Reached when the stage reported no factor and only one list has been used so far. Nothing is
  // sent, and the fields stay unknown until the second pick.
  if (m < 0 || p < 0) {
    view_.SetText(kSpeed, Str(text::kStageFactorChooseBoth, kChooseBoth));
    return;
  }
  motorType_ = m + 1;
  // Turns the entry back into millimetres, the reverse of the mapping in OnSetActive: entry 2
  // becomes pitch 4.
  pitch_ = p == 1 ? 2 : p == 2 ? 4 : 1;
  std::uint32_t err = 0;
  kyr().StgSetFactor(stand_->stageHandle, motorType_, pitch_, &err);
  if (err != 0) {
    ErrorRecord ignored{};
    kyr().KyrGetLastError(&ignored);
    view_.SetText(kSpeed, Str(text::kStageFactorNotTaken, kNotTaken));
    return;
  }
  view_.SetText(kSpeed, SpeedText(motorType_, pitch_));
}

void CWizPage13::OnCommand(const Notification& n) {
  using namespace stagectl;
  if (n.code == NotifyCode::SelectionChanged && n.id == kMotor) {
    const int sel = view_.CurSel(kMotor);
    // Entry 0 is motor type 1, hence the + 1. Picking the type already held sends nothing to the
    // stage.
    if (sel < 0 || sel + 1 == motorType_) return;
    changed_ = 1;
    Apply();
  } else if (n.code == NotifyCode::SelectionChanged && n.id == kPitch) {
    const int sel = view_.CurSel(kPitch);
    // No selection gives 0 here, but the test of sel below returns before that value could be
    // used.
    const int pitch = sel == 0 ? 1 : sel == 1 ? 2 : sel == 2 ? 4 : 0;
    if (sel < 0 || pitch == pitch_) return;
    changed_ = 1;
    Apply();
  } else if (n.code == NotifyCode::Clicked && n.id == kInit) {
    // The wait cursor lasts until this branch's scope ends, which covers the whole Init call.
    qzui::ScopedWaitCursor wait(stand_->ui().waitCursor);
    stand_->stage.Init();
  }
}

}  // namespace sundrell
