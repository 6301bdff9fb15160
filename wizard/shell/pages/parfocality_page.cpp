/*
 * Walks through the objectives that are not empty, in the turret's descending order, and stores
 * for each the Z-drive position the user has focused and learned. index_ is a place in that order,
 * not a nosepiece position; ObjectiveAt translates it. Next and Back share Step, which skips empty
 * places and calls Load for the next objective. Where Load meets an immersion objective it may
 * first lower the focus, and Learn then stays disabled until Raise has brought it back.
 */
#include "wizard/shell/pages/parfocality_page.h"

#include "app_common/procedures/focus_retract.h"
#include "app_common/setup_data/stand_types.h"
#include "wizard/shell/page_host.h"
#include "wizard/shell/pages/objective_page_helpers.h"
#include "wizard/stand_model.h"

namespace sundrell {

using qz::KyrApi;
using qzsetup::kStandHu;
using qzsetup::kStandKem;
using qzsetup::kStandKev;
using qzsetup::kStandNewerOska;
using qzui::ControlKind;
using qzui::Notification;
using qzui::NotifyCode;

CWizPage5::CWizPage5() : ComponentPage("CWizPage5", 109, "Setup -   Parfocality for Objective No. ") {
  using namespace parfctl;
  Add(1094, ControlKind::Static, "Objective No.:");
  Add(kPosition, ControlKind::Static);
  Add(1095, ControlKind::Static, "Magnification:", true);
  Add(kMagnification, ControlKind::Static);
  Add(kMode, ControlKind::Static);
  Add(kInstruction, ControlKind::Static,
      "Please adjust the focus level for this this objective, then press the [ Learn ] button !  ", true);
  Add(kLearn, ControlKind::PushButton, "Learn", true);
  Add(kRaise, ControlKind::PushButton, "Raise");
  Add(kNextHint, ControlKind::Static, "( Press \"Next\" to switch to the next objective. )", true);
  view_.Show(kRaise, false);
}

void CWizPage5::OnInitDialog() { index_ = 1; }

bool CWizPage5::OnSetActive() {
  DiscardInput();
  count_ = stand_->turret.positionCount;
  view_.Show(parfctl::kRaise, false);
  firstShow_ = 1;
  learned_ = immersionPrepared_ = raisePending_ = 0;
  // -1 matches neither group, 0 or 1, so the first Load counts as opening a new one.
  lastGroup_ = -1;
  stand_->turret.pageFlags = {0, 0};
  FramePage::OnSetActive();
  DiscardInput();
  return true;
}

void CWizPage5::OnShowWindow(bool show) {
  if (!show || firstShow_ == 0) return;
  // Empty positions are never shown: the next one that is not, else (the
  // page entered again past its last) the one before.
  while (IsEmptyAt(index_) && index_ < count_) ++index_;
  while (IsEmptyAt(index_) && index_ > 1) --index_;
  Load();
  // At an end of the sequence.
  if (!HasItemBefore() || !HasItemAfter())
    if (PageHost* h = host()) h->ShowZDriveWindow();
}

bool CWizPage5::IsEmptyAt(int index) const {
  const CObjective* o = ObjectiveAt(index, nullptr);
  // A place outside the order counts as empty too, which keeps the searches simple.
  return o == nullptr || o->magIndex <= 0;
}

bool CWizPage5::HasItemBefore() const {
  for (int i = index_ - 1; i >= 1; --i)
    if (!IsEmptyAt(i)) return true;
  return false;
}

bool CWizPage5::HasItemAfter() const {
  for (int i = index_ + 1; i <= count_; ++i)
    if (!IsEmptyAt(i)) return true;
  return false;
}

CObjective* CWizPage5::ObjectiveAt(int index, int* position) const {
  const auto& order = stand_->turret.descendingOrder;
  if (index < 1 || index > static_cast<int>(order.size())) return nullptr;
  // The order holds positions counted from 0, while places and turret positions count from 1. If
  // order[0] is 3, place 1 is position 4.
  const int p = order[static_cast<std::size_t>(index - 1)] + 1;
  if (position != nullptr) *position = p;
  return stand_->turret.Objective(p);
}

void CWizPage5::LowerFocus() {
  CStand& s = *stand_;
  const qz::AckModeBracket bracket = s.call().Acknowledged(s.micHandle);
  // The result is kept because Raise needs it to undo this movement.
  lowered_ = qz::LowerFocus(s.call(), s.focusHandle, parfctl::kImmersionDrop,
                            qz::RetractLimit::kDistanceToLowerThreshold);
}

void CWizPage5::Raise() {
  using namespace parfctl;
  // Both the button and Step call this; without a pending drop it does nothing.
  if (raisePending_ == 0) return;
  CStand& s = *stand_;
  {
    // The inner block ends the acknowledged mode before the controls are changed.
    const qz::AckModeBracket bracket = s.call().Acknowledged(s.micHandle);
    qz::RaiseFocus(s.call(), s.focusHandle, lowered_, qz::RetractLimit::kDistanceToLowerThreshold);
  }
  view_.Show(kRaise, false);
  view_.Enable(kLearn, true);
  view_.SetText(kInstruction,
                Str(111, "Please adjust the focus level for this this objective, then press the [ Learn ] button !  "));
  view_.Show(kNextHint, true);
  raisePending_ = 0;
}

void CWizPage5::Load() {
  using namespace parfctl;
  CStand& s = *stand_;
  int position = 0;
  CObjective* o = ObjectiveAt(index_, &position);
  if (o == nullptr) return;
  // Dry and combi objectives share group 0.
  const int group = o->immersion == kDimImmersion ? 1 : 0;
  // Must be worked out before firstShow_ and lastGroup_ are overwritten below.
  const bool opens = firstShow_ != 0 || lastGroup_ != group;
  firstShow_ = 0;
  // Learn is open on the first objective of a group. Going on without learning leaves it disabled
  // for the next one of that group, unless a group has been learned since the page was activated.
  view_.Enable(kLearn, opens || s.turret.pageFlags[0] != 0 || s.turret.pageFlags[1] != 0);
  bool prepared = false;
  if (group == 0) {
    // Returning to group 0 means the specimen must be prepared again before the next immersion
    // objective.
    immersionPrepared_ = 0;
  } else if (immersionPrepared_ == 0 && s.fDrive.hardwareMode != 0) {
    LowerFocus();
    raisePending_ = 1;
    view_.Show(kRaise, true);
    // Overrides the state set above, so it has to come after it.
    view_.Enable(kLearn, false);
    view_.SetText(kInstruction,
                  Str(112, "Please prepare your specimen for the immersion objectives, then press the <Raise> - button ."));
    view_.Show(kNextHint, false);
    // Further immersion objectives in a row do not lower the focus again.
    immersionPrepared_ = 1;
    prepared = true;
  }
  lastGroup_ = group;
  view_.SetText(kMagnification, MagText(s, *o, true));
  view_.SetText(kMode, ModeText(s, o->immersion));
  view_.SetText(kPosition, std::to_string(position));
  SetSheetTitle(Str(59169, "Setup - Parfocality / Home position / Illumination for Objective No. ") +
                std::to_string(position));
  const int t = s.standType;
  if (t == kStandKev || t == kStandNewerOska || t == kStandKem || t == kStandHu || s.IsGeneration2Stand()) {
    const qz::KyrCaller& call = s.call();
    const std::int32_t mode = call(&KyrApi::TurGetImmDryMode, s.turretHandle).value;
    // The turret's mode is matched to the objective before the nosepiece turns; a combi objective
    // fits either mode and changes nothing.
    if (mode == 1 && o->immersion == kDimImmersion) call(&KyrApi::TurSetImmDryMode, s.turretHandle, 0);
    if (mode == 0 && o->immersion == kDimDry) call(&KyrApi::TurSetImmDryMode, s.turretHandle, 1);
    s.turret.ChangeObjective(position, !prepared);
  }
}

void CWizPage5::Learn() {
  PageHost* h = host();
  const std::int32_t z = h != nullptr ? h->zDriveWindow().GetAbsolutePosition() : -1;
  // Without a host or a Z-drive reading the old value is kept.
  if (z == -1) return;
  int position = 0;
  CObjective* o = ObjectiveAt(index_, &position);
  if (o == nullptr) return;
  o->parfocality = z;
  o->Save(position);
  learned_ = 1;
}

void CWizPage5::OnCommand(const Notification& n) {
  if (n.code != NotifyCode::Clicked) return;
  if (n.id == parfctl::kLearn) Learn();
  if (n.id == parfctl::kRaise) Raise();
}

// Direction is 1 or -1. Returns -1 while another objective is shown, 0 when the wizard should
// leave the page.
std::int32_t CWizPage5::Step(int direction) {
  CStand& s = *stand_;
  PageHost* h = host();
  Busy(true);
  if (learned_ != 0) {
    s.changeFlags[kChangedObjectives] = 1;
    learned_ = 0;
    // lastGroup_ still belongs to the objective being left. The flag must be set before Load,
    // which reads it to enable Learn.
    if (lastGroup_ >= 0) s.turret.pageFlags[static_cast<std::size_t>(lastGroup_)] = 1;
  }
  // A focus still lowered is raised before moving on, even if the user never pressed the button.
  if (raisePending_ != 0) Raise();
  const int end = direction > 0 ? count_ : 1;
  if (index_ == end && h != nullptr) h->HideZDriveWindow();
  while (direction > 0 ? index_ < count_ : index_ > 1) {
    index_ += direction;
    if (!IsEmptyAt(index_)) {
      Load();
      Busy(false);
      return -1;
    }
  }
  // Reached when the rest of the places were empty; OnShowWindow finds a filled one if the page is
  // entered again.
  if (h != nullptr) h->HideZDriveWindow();
  Busy(false);
  return 0;
}

std::int32_t CWizPage5::OnWizardNext() { return Step(1); }
std::int32_t CWizPage5::OnWizardBack() { return Step(-1); }

bool CWizPage5::OnKillActive() {
  FramePage::OnKillActive();
  if (stand_->IsKemOrHuFamilyStand()) stand_->turret.CloseChangeObjectiveDialog();
  return true;
}

}  // namespace sundrell
