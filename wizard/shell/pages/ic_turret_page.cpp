/*
 * Lets the user store one prism code for each of the four IC turret positions and marks the
 * position the turret stands at. Activation fills the lists from the stand's icTurret; a selection
 * goes into that object at once and sets changed_. Next and Back write it out through Save and
 * stay on the page if that fails. active_ limits re-marking on a reported change to the time the
 * page is up.
 */
#include "wizard/shell/pages/ic_turret_page.h"

#include "wizard/stand_model.h"

namespace sundrell {

using qzui::ControlKind;
using qzui::Notification;
using qzui::NotifyCode;

CWizPage21::CWizPage21() : ComponentPage("CWizPage21", 771, "IC Turret", false) {
  for (int i = 0; i < 4; ++i) {
    Add(1270 + i, ControlKind::Static, "Pos. " + std::to_string(i + 1) + " ", true);
    Add(icctl::kListFirst + i, ControlKind::ComboBox);
    Add(icctl::kMarkFirst + i, ControlKind::Static, " ");
    // The order of the entries is the code: the list index is stored unchanged, so "--" is 0, "H"
    // is 1 and "A" is 2.
    for (const char* t : {"--", "H", "A", "B", "C", "D", "E", "F"}) view_.AddString(icctl::kListFirst + i, t);
  }
  Add(1274, ControlKind::Static, "Remark -> The indicator \"H\" means brightfield!", true);
}

bool CWizPage21::OnSetActive() {
  active_ = true;
  changed_ = 0;
  stand_->changeFlags[kChangedIcTurret] = 0;
  // A position whose code could not be read shows none.
  const CICTurret& turret = stand_->icTurret;
  for (int i = 0; i < 4; ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    const bool unread = at < turret.read.size() && !turret.read[at];
    view_.SetCurSel(icctl::kListFirst + i, unread ? -1 : at < turret.codes.size() ? turret.codes[at] : 0);
  }
  MarkPosition();
  DiscardInput();
  return true;
}

void CWizPage21::MarkPosition() {
  std::uint32_t err = 0;
  const std::int32_t pos = kyr().IctGetPos(stand_->icTurretHandle, &err);
  // Positions count from 1. On an error or a value outside 1 to 4 the old marks stay.
  if (err != 0 || pos < 1 || pos > 4) return;
  for (int i = 0; i < 4; ++i)
    view_.SetText(icctl::kMarkFirst + i, i + 1 == pos ? Str(59222, "<-  Selected position") : " ");
}

void CWizPage21::ReloadDisplay() {
  SundrellPage::ReloadDisplay();
  if (active_) MarkPosition();
}

void CWizPage21::OnCommand(const Notification& n) {
  if (n.code != NotifyCode::SelectionChanged || n.id < icctl::kListFirst || n.id > icctl::kListFirst + 3) return;
  const std::size_t i = static_cast<std::size_t>(n.id - icctl::kListFirst);
  int code = view_.CurSel(n.id);
  if (code < 0) {
    code = 0;
    view_.SetCurSel(n.id, 0);
  }
  stand_->icTurret.Choose(i, static_cast<std::uint16_t>(code));
  changed_ = 1;
}

// True when nothing was to write or it was written; a page whose save
// failed stays.
bool CWizPage21::Save() {
  if (changed_ == 0) return true;
  if (!stand_->icTurret.Save()) return false;
  // Reached only after a successful write; on failure changed_ stays 1, so the next Next or Back
  // tries again.
  stand_->changeFlags[kChangedIcTurret] = 1;
  changed_ = 0;
  return true;
}

std::int32_t CWizPage21::OnWizardNext() {
  Busy(true);
  const bool saved = Save();
  Busy(false);
  return saved ? 0 : -1;
}

std::int32_t CWizPage21::OnWizardBack() { return Save() ? 0 : -1; }

bool CWizPage21::OnKillActive() {
  active_ = false;
  return true;
}

}  // namespace sundrell
