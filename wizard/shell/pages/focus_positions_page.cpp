#include "focus_positions_page.h"

#include "ack_mode_bracket.h"
#include "page_host.h"
#include "stand_model.h"
#include "stand_types.h"

namespace sundrell {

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
  for (qzui::ControlId id : {1170, 1168, 1169, 1091, 1109, 1110, 1009, 1111, 1112, 1121, 1124, 1132, 1131}) {
    if (!pej) break;
    view_.Enable(id, false);
    view_.Show(id, false);
  }
  view_.Show(kExplanation1, pej);
  view_.Show(kExplanation2, pej);
}

void CWizPage4::ShowMark(qzui::ControlId picture, qzui::ControlId text, bool show) {
  if (stand_->standType == kStandPej) return;
  view_.Show(picture, show);
  view_.Show(text, show);
  Beep();
}

void CWizPage4::Units(const char* unit) {
  std::uint32_t err = 0;
  kyr().ZdrSelectUnits(stand_->focusHandle, unit, &err);
  Failed(err);
}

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
  showPending_ = 1;
  FramePage::OnSetActive();
  if (s.focusHandle != nullptr) {
    qz::KyrApi& k = kyr();
    std::uint32_t err = 0;
    if (s.turret.hardwareMode != 0) {
      if (s.turret.descendingOrder.size() > 1) s.turret.BuildObjectiveOrderDescending();
      if (!s.turret.descendingOrder.empty()) {
        const int first = s.turret.descendingOrder[0] + 1;
        const CObjective* o = s.turret.Objective(first);
        if (s.standType == kStandGyv && o != nullptr && o->focusLow == 0) {
          Units("Control");
          const std::int32_t z = k.ZdrGetPos(s.focusHandle, ZDR_POS_ABSOLUTE, &err);
          Failed(err);
          k.ZdrSetPos(s.focusHandle, 0, ZDR_POS_ABSOLUTE, &err);
          Failed(err);
          s.turret.ChangeObjective(first, true);
          k.ZdrSetPos(s.focusHandle, z, ZDR_POS_ABSOLUTE, &err);
          Failed(err);
          Units("Microns");
        } else {
          s.turret.ChangeObjective(first, true);
        }
      }
    }
    if (s.IsMotorizedStand()) {
      Units("Control");
      if (k.ZdrGetUpperThreshold(s.focusHandle, &err) == kUnset && err == 0) {
        k.ZdrSetUpperThreshold(s.focusHandle, 0, &err);
        Failed(err);
      }
      err = 0;
      if (k.ZdrGetLowThreshold(s.focusHandle, &err) == kUnset && err == 0) {
        k.ZdrSetLowThreshold(s.focusHandle, 0, &err);
        Failed(err);
      }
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

void CWizPage4::SetFocusPosition() {
  using namespace focusctl;
  CStand& s = *stand_;
  qz::KyrApi& k = kyr();
  ZdrHandle* zdr = s.focusHandle;
  auto report = [&s] { s.ReportKyrError(); };
  Busy(true);
  std::int32_t z = WindowPosition();
  std::uint32_t err = 0;
  const std::int32_t low = k.ZdrGetLowThreshold(zdr, &err);
  Failed(err);
  // The focus level at z, inside the acknowledge-mode bracket.
  const auto setFocusLevel = [&] {
    qz::AckModeBracket bracket(k, s.micHandle, report);
    k.ZdrSetUpperThreshold(zdr, z, &err);
    Failed(err);
    k.ZdrSetPos(zdr, 0, ZDR_POS_RELATIVE_TO_UPPER, &err);
    Failed(err);
  };
  if (s.IsMotorizedStand()) {
    Units("Control");
    err = 0;
    z = k.ZdrGetPos(zdr, ZDR_POS_ABSOLUTE, &err);
    Failed(err);
    setFocusLevel();
    k.ZdrSetPos(zdr, 0, ZDR_POS_RELATIVE_TO_UPPER, &err);
    Failed(err);
    Units("Microns");
    ShowMark(kFocusMark, kFocusText, true);
    if (PageHost* h = host()) h->zDriveWindow().Refresh(false);
  } else if (low < z) {
    setFocusLevel();
    ShowMark(kFocusMark, kFocusText, true);
  } else {
    MessageBox(Str(59173, "For the focus level  you must use an z-value above the lower threshold  !  "), "ERROR");
  }
  s.changeFlags[kChangedFocusThresholds] = 1;
  Busy(false);
}

void CWizPage4::SetLowerThreshold() {
  using namespace focusctl;
  CStand& s = *stand_;
  qz::KyrApi& k = kyr();
  ZdrHandle* zdr = s.focusHandle;
  auto report = [&s] { s.ReportKyrError(); };
  std::int32_t z = WindowPosition();
  std::uint32_t err = 0;
  const std::int32_t upper = k.ZdrGetUpperThreshold(zdr, &err);
  Failed(err);
  const auto setLowerThreshold = [&] {
    qz::AckModeBracket bracket(k, s.micHandle, report);
    err = 0;
    k.ZdrSetLowThreshold(zdr, z, &err);
    return !Failed(err);
  };
  if (s.IsMotorizedStand()) {
    Units("Control");
    err = 0;
    z = k.ZdrGetPos(zdr, ZDR_POS_ABSOLUTE, &err);
    Failed(err);
    const bool ok = setLowerThreshold();
    Units("Microns");
    if (ok) ShowMark(kLowerMark, kLowerText, true);
    if (PageHost* h = host()) h->zDriveWindow().Refresh(false);
  } else if (z < upper) {
    const bool ok = setLowerThreshold();
    if (ok) ShowMark(kLowerMark, kLowerText, true);
  } else {
    MessageBox(Str(59172, "For the lower threshold you must use an z-value below the focus level !  "), "ERROR");
  }
  s.changeFlags[kChangedFocusThresholds] = 1;
}

void CWizPage4::DeleteParfocality() {
  CStand& s = *stand_;
  qz::KyrApi& k = kyr();
  ZdrHandle* zdr = s.focusHandle;
  Busy(true);
  Units("Control");
  std::uint32_t err = 0;
  const std::int32_t upper = k.ZdrGetUpperThreshold(zdr, &err);
  Failed(err);
  err = 0;
  const std::int32_t lower = k.ZdrGetLowThreshold(zdr, &err);
  Failed(err);
  for (int i = 1; i <= s.turret.positionCount; ++i) {
    if (s.standType == kStandKev || s.standType == kStandNewerOska) {
      if (CObjective* o = s.turret.Objective(i)) {
        o->parfocality = upper;
        o->Save(i);
      }
    } else {
      err = 0;
      k.TurSetLensPosData(s.turretHandle, 2, i, "Parf", 0, &err);
      Failed(err);
    }
  }
  if (upper > 0) {
    k.ZdrSetUpperThreshold(zdr, upper, &err);
    Failed(err);
  }
  if (lower > 0) {
    k.ZdrSetLowThreshold(zdr, lower, &err);
    Failed(err);
  }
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
    if (stand_->turret.sequenceFlag == 1 && h->IsSequenceInfoPage(before)) sheet()->SetActivePage(before);
  }
  Busy(false);
  return 0;
}

}  // namespace sundrell
