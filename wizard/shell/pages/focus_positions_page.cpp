/*
 * Stores the focus level (the drive's upper threshold) and the lower threshold at the present
 * position, and deletes parfocality values. Activation turns in the first objective of the
 * descending order and shows the Z-drive window; each button then reads, checks and writes. A
 * motorized stand reads its position from the drive in the "Control" unit, while other stands take
 * it from the Z-drive window and compare it with the opposite threshold. Next and Back hide that
 * window again.
 */
#include "wizard/shell/pages/focus_positions_page.h"

#include "app_common/kyr_api/ack_mode_bracket.h"
#include "app_common/setup_data/stand_types.h"
#include "wizard/shell/page_host.h"
#include "wizard/stand_model.h"

namespace sundrell {

using qz::KyrApi;
using qzsetup::kStandGyv;
using qzsetup::kStandKev;
using qzsetup::kStandNewerOska;
using qzsetup::kStandPej;
using qzsetup::kStandUjo2;
using qzui::ControlKind;
using qzui::Notification;
using qzui::NotifyCode;

CWizPage4::CWizPage4() : ComponentPage("CWizPage4", 108, "Setup -   Focus-Drive  Positions/Thresholds") {
  using namespace focusctl;
  Add(1170, ControlKind::Static, "Focus position:");
  Add(1168, ControlKind::Static, "Move the focus to the focus position of your specimen with the Z-drive control,");
  Add(1169, ControlKind::Static, "then press [ Set focus position ].", true);
  Add(kSetFocus, ControlKind::PushButton, "Set focus position", true);
  AddPicture(kFocusMark, kCheckMarkBitmap);
  Add(kFocusText, ControlKind::Static, "successfully changed");
  Add(1109, ControlKind::Static, "Lower threshold:", true);
  Add(1110, ControlKind::Static, "Move the focus to the lowest allowed position, then press [ Set lower threshold ].");
  Add(kSetLower, ControlKind::PushButton, "Set lower threshold", true);
  AddPicture(kLowerMark, kCheckMarkBitmap);
  Add(kLowerText, ControlKind::Static, "successfully changed");
  Add(1111, ControlKind::Static, "IMPORTANT NOTE:", true);
  Add(1112, ControlKind::Static, "The lower threshold protects the specimen and the objectives.");
  Add(kDelete, ControlKind::PushButton, "Delete parfocality value for all objectives", true);
  Add(kWarning, ControlKind::Static, "Attention! The program has deleted all Parfocality values.", true);
  Add(kExplanation1, ControlKind::Static, "The parfocality values of the objectives are learned on a later page.", true);
  Add(kExplanation2, ControlKind::Static, "Delete them here when the objectives were exchanged.", true);
  for (qzui::ControlId id : {kFocusMark, kFocusText, kLowerMark, kLowerText, kWarning}) view_.Show(id, false);
}

void CWizPage4::OnInitDialog() {
  using namespace focusctl;
  SetTextColor(kFocusText, qzui::Rgb(0, 128, 0));
  SetTextColor(kLowerText, qzui::Rgb(0, 128, 0));
  SetTextColor(kWarning, qzui::Rgb(200, 0, 0));
  const int t = stand_->standType;
  if (t == kStandGyv)
    for (qzui::ControlId id : {1109, 1110, 1111, 1112, static_cast<int>(kSetLower)}) view_.Show(id, false);
  if (t == kStandUjo2)
    for (qzui::ControlId id : {1111, 1112}) view_.Show(id, false);
  const bool pej = t == kStandPej;
  // On the PEJ stand the position and threshold controls go, marks included, which leaves the
  // delete button and its two explanations. Other stands leave the loop at once.
  for (qzui::ControlId id : {1170, 1168, 1169, 1091, 1109, 1110, 1009, 1111, 1112, 1121, 1124, 1132, 1131}) {
    if (!pej) break;
    view_.Enable(id, false);
    view_.Show(id, false);
  }
  view_.Show(kExplanation1, pej);
  view_.Show(kExplanation2, pej);
}

void CWizPage4::ShowMark(qzui::ControlId picture, qzui::ControlId text, bool show) {
  // OnInitDialog() took the marks off the PEJ page, so they must not come back here.
  if (stand_->standType == kStandPej) return;
  view_.Show(picture, show);
  view_.Show(text, show);
  Beep();
}

// The selected unit stays in force on the drive, so each method here that selects "Control"
// selects "Microns" again before it returns.
void CWizPage4::Units(const char* unit) { stand_->call()(&KyrApi::ZdrSelectUnits, stand_->focusHandle, unit); }

std::int32_t CWizPage4::WindowPosition() {
  PageHost* h = host();
  return h != nullptr ? h->zDriveWindow().GetAbsolutePosition() : -1;
}

bool CWizPage4::OnSetActive() {
  using namespace focusctl;
  CStand& s = *stand_;
  view_.Show(kWarning, false);
  if (s.IsMotorizedOrOskaStand()) s.turret.SetLearnMode(false);
  ShowMark(kFocusMark, kFocusText, false);
  // Lets the next OnShowWindow(true) bring up the Z-drive window once; later showings leave it
  // alone until the page is activated again.
  showPending_ = 1;
  FramePage::OnSetActive();
  if (s.focusHandle != nullptr) {
    const qz::KyrCaller& call = s.call();
    if (s.turret.hardwareMode != 0) {
      if (s.turret.descendingOrder.size() > 1) s.turret.BuildObjectiveOrderDescending();
      if (!s.turret.descendingOrder.empty()) {
        // The list holds positions counted from 0 while the turret counts from 1: an entry of 3
        // means position 4.
        const int first = s.turret.descendingOrder[0] + 1;
        const CObjective* o = s.turret.Objective(first);
        // On the GYV stand an objective whose focusLow is 0 is changed with the drive at absolute
        // 0. The drive then returns to where it was: read at 12000, it goes to 0, the turret
        // turns, and it goes back to 12000. Reading and both moves must share one unit for this to
        // work.
        if (s.standType == kStandGyv && o != nullptr && o->focusLow == 0) {
          Units("Control");
          const std::int32_t z = call(&KyrApi::ZdrGetPos, s.focusHandle, ZDR_POS_ABSOLUTE).value;
          call(&KyrApi::ZdrSetPos, s.focusHandle, 0, ZDR_POS_ABSOLUTE);
          s.turret.ChangeObjective(first, true);
          call(&KyrApi::ZdrSetPos, s.focusHandle, z, ZDR_POS_ABSOLUTE);
          Units("Microns");
        } else {
          s.turret.ChangeObjective(first, true);
        }
      }
    }
    if (s.IsMotorizedStand()) {
      // Unset thresholds become 0; a threshold that cannot be read stays.
      Units("Control");
      const qz::Called<std::int32_t> upper = call.Quiet(&KyrApi::ZdrGetUpperThreshold, s.focusHandle);
      if (upper && upper.value == kUnset) call(&KyrApi::ZdrSetUpperThreshold, s.focusHandle, 0);
      const qz::Called<std::int32_t> lower = call.Quiet(&KyrApi::ZdrGetLowThreshold, s.focusHandle);
      if (lower && lower.value == kUnset) call(&KyrApi::ZdrSetLowThreshold, s.focusHandle, 0);
      Units("Microns");
    }
    if (PageHost* h = host()) h->ShowZDriveWindow();
  }
  DiscardInput();
  return true;
}

void CWizPage4::OnShowWindow(bool show) {
  if (!show || showPending_ == 0) return;
  if (PageHost* h = host()) h->ShowZDriveWindow();
  showPending_ = 0;
}

// A position or threshold that could not be read sets nothing (its failure
// is shown): no level is stored at a position the drive did not report.
void CWizPage4::SetFocusPosition() {
  using namespace focusctl;
  CStand& s = *stand_;
  const qz::KyrCaller& call = s.call();
  ZdrHandle* zdr = s.focusHandle;
  Busy(true);
  std::int32_t z = -1;
  // The focus level at z, inside the acknowledge-mode bracket.
  const auto setFocusLevel = [&] {
    // The bracket lasts until the lambda returns, so both calls below fall inside it.
    const qz::AckModeBracket bracket = call.Acknowledged(s.micHandle);
    call(&KyrApi::ZdrSetUpperThreshold, zdr, z);
    // Zero relative to the upper threshold is the level just stored: with z at 5000 the threshold
    // becomes 5000 and the drive is sent there.
    call(&KyrApi::ZdrSetPos, zdr, 0, ZDR_POS_RELATIVE_TO_UPPER);
  };
  if (s.IsMotorizedStand()) {
    Units("Control");
    const qz::Called<std::int32_t> here = call(&KyrApi::ZdrGetPos, zdr, ZDR_POS_ABSOLUTE);
    if (here) {
      // z has to be set before setFocusLevel() runs, as the lambda captures it by reference.
      z = here.value;
      setFocusLevel();
      call(&KyrApi::ZdrSetPos, zdr, 0, ZDR_POS_RELATIVE_TO_UPPER);
    }
    // Comes before the check of the read, so that a failed read also leaves the drive in
    // "Microns".
    Units("Microns");
    if (!here) {
      Busy(false);
      return;
    }
    ShowMark(kFocusMark, kFocusText, true);
    if (PageHost* h = host()) h->zDriveWindow().Refresh(false);
  } else {
    z = WindowPosition();
    const qz::Called<std::int32_t> low = call(&KyrApi::ZdrGetLowThreshold, zdr);
    // A window position of -1 counts as no position, so nothing is written or flagged as changed.
    if (z == -1 || !low) {
      Busy(false);
      return;
    }
    // The focus level must lie strictly above the lower threshold: with a threshold of 1000, 1001
    // is stored and 1000 brings the message.
    if (low.value < z) {
      setFocusLevel();
      ShowMark(kFocusMark, kFocusText, true);
    } else {
      MessageBox(Str(59173, "For the focus level  you must use an z-value above the lower threshold  !  "), "ERROR");
    }
  }
  s.changeFlags[kChangedFocusThresholds] = 1;
  Busy(false);
}

// Works like SetFocusPosition(), but stores z as the lower threshold without moving the drive, and
// shows the mark only when the write succeeded.
void CWizPage4::SetLowerThreshold() {
  using namespace focusctl;
  CStand& s = *stand_;
  const qz::KyrCaller& call = s.call();
  ZdrHandle* zdr = s.focusHandle;
  std::int32_t z = -1;
  // The lower threshold at z, inside the acknowledge-mode bracket.
  const auto setLowerThreshold = [&] {
    const qz::AckModeBracket bracket = call.Acknowledged(s.micHandle);
    return static_cast<bool>(call(&KyrApi::ZdrSetLowThreshold, zdr, z));
  };
  if (s.IsMotorizedStand()) {
    Units("Control");
    const qz::Called<std::int32_t> here = call(&KyrApi::ZdrGetPos, zdr, ZDR_POS_ABSOLUTE);
    z = here.value;
    // The && keeps the write from running with a z that was never read.
    const bool ok = here && setLowerThreshold();
    Units("Microns");
    if (!here) return;
    if (ok) ShowMark(kLowerMark, kLowerText, true);
    if (PageHost* h = host()) h->zDriveWindow().Refresh(false);
  } else {
    z = WindowPosition();
    const qz::Called<std::int32_t> upper = call(&KyrApi::ZdrGetUpperThreshold, zdr);
    if (z == -1 || !upper) return;
    // Must lie strictly below the focus level: with a level of 5000, 4999 is stored and 5000 is
    // refused.
    if (z < upper.value) {
      const bool ok = setLowerThreshold();
      if (ok) ShowMark(kLowerMark, kLowerText, true);
    } else {
      MessageBox(Str(59172, "For the lower threshold you must use an z-value below the focus level !  "), "ERROR");
    }
  }
  s.changeFlags[kChangedFocusThresholds] = 1;
}

// What deleting means depends on the stand. On KEV and newer Oska stands each objective gets the
// current upper threshold as its parfocality and is saved; on the others "Parf" is set to 0 for
// each turret position.
void CWizPage4::DeleteParfocality() {
  CStand& s = *stand_;
  const qz::KyrCaller& call = s.call();
  ZdrHandle* zdr = s.focusHandle;
  Busy(true);
  Units("Control");
  const qz::Called<std::int32_t> upperRead = call(&KyrApi::ZdrGetUpperThreshold, zdr);
  const qz::Called<std::int32_t> lowerRead = call(&KyrApi::ZdrGetLowThreshold, zdr);
  // Thresholds not read are neither the objectives' parfocality nor written back.
  const std::int32_t upper = upperRead ? upperRead.value : 0;
  const std::int32_t lower = lowerRead ? lowerRead.value : 0;
  for (int i = 1; i <= s.turret.positionCount; ++i) {
    if (s.standType == kStandKev || s.standType == kStandNewerOska) {
      // Without the upper threshold there is no value to assign, so the objectives stay as they
      // are.
      if (!upperRead) break;
      if (CObjective* o = s.turret.Objective(i)) {
        o->parfocality = upper;
        o->Save(i);
      }
    } else {
      call(&KyrApi::TurSetLensPosData, s.turretHandle, 2, i, "Parf", 0);
    }
  }
  // A threshold of 0 is not rewritten either: with upper 5000 and lower 0, only the upper one is
  // sent.
  if (upper > 0) call(&KyrApi::ZdrSetUpperThreshold, zdr, upper);
  if (lower > 0) call(&KyrApi::ZdrSetLowThreshold, zdr, lower);
  Units("Microns");
  view_.Show(focusctl::kWarning, true);
  Busy(false);
}

void CWizPage4::OnCommand(const Notification& n) {
  if (n.code != NotifyCode::Clicked) return;
  if (n.id == focusctl::kSetFocus) SetFocusPosition();
  if (n.id == focusctl::kSetLower) SetLowerThreshold();
  if (n.id == focusctl::kDelete) DeleteParfocality();
}

std::int32_t CWizPage4::OnWizardNext() {
  using namespace focusctl;
  Busy(true);
  ShowMark(kFocusMark, kFocusText, false);
  // The lower mark has to be cleared here, since OnSetActive() hides only the focus mark.
  ShowMark(kLowerMark, kLowerText, false);
  if (PageHost* h = host()) h->HideZDriveWindow();
  Busy(false);
  return 0;
}

std::int32_t CWizPage4::OnWizardBack() {
  using namespace focusctl;
  Busy(true);
  ShowMark(kFocusMark, kFocusText, false);
  PageHost* h = host();
  if (h != nullptr) {
    h->HideZDriveWindow();
    // A good sequence skips the information page going back as well.
    const int before = sheet()->GetPageIndex(this) - 1;
    // The information page becomes active first, so the sheet's own step back starts from there:
    // with this page at index 6, page 5 is activated and page 4 comes up.
    if (stand_->turret.sequenceFlag == 1 && h->IsSequenceInfoPage(before)) sheet()->SetActivePage(before);
  }
  Busy(false);
  return 0;
}

}  // namespace sundrell
