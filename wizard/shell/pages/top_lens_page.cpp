/*
 * Reads the condenser's top lens type on activation, keeps the user's pick in the page, and writes
 * it when the page is left by Next or Back. changed_ ties these steps together: a click on another
 * lens sets it, a successful Store clears it, and the Cancel question depends on it through
 * HoldsUnstoredChoice.
 */
#include "wizard/shell/pages/top_lens_page.h"

#include "wizard/stand_model.h"

namespace sundrell {

using qzui::ControlKind;
using qzui::Notification;
using qzui::NotifyCode;

CWizPage51::CWizPage51() : ComponentPage("CWizPage51", 133, "Setup -  Toplens Type") {
  using namespace toplensctl;
  Add(1150, ControlKind::Static, "Please select the top lens of the condenser:");
  Add(kR1, ControlKind::RadioButton, "  Toplens NA 0.90 R1  ", true);
  Add(kOil, ControlKind::RadioButton, "  Toplens NA 1.40 Oil  ", true);
  Add(kR15, ControlKind::RadioButton, "  Toplens NA 0.50 R15  ", true);
  view_.DeclareRadioGroup({kR1, kOil, kR15});
}

bool CWizPage51::OnSetActive() {
  DiscardInput();
  changed_ = 0;
  std::int32_t type = 1;
  if (stand_->trdiamodHandle != nullptr) {
    std::uint32_t err = 0;
    type = kyr().TrdGetTopLensType(stand_->trdiamodHandle, &err);
    Failed(err);
  }
  // A missing unit and a type outside 1 to 3 both end as type 1, so one button is always checked.
  // Types count from 1 and buttons from 0: type 2 checks the Oil button.
  if (type < 1 || type > 3) type = 1;
  selection_ = type - 1;
  const qzui::ControlId ids[] = {toplensctl::kR1, toplensctl::kOil, toplensctl::kR15};
  for (int i = 0; i < 3; ++i) view_.SetCheck(ids[i], i == selection_ ? 1 : 0);
  return true;
}

void CWizPage51::OnCommand(const Notification& n) {
  if (n.code != NotifyCode::Clicked) return;
  const qzui::ControlId ids[] = {toplensctl::kR1, toplensctl::kOil, toplensctl::kR15};
  for (int i = 0; i < 3; ++i) {
    if (n.id != ids[i]) continue;
    // Clicking the checked lens again marks nothing. Picking another lens and then returning
    // leaves changed_ at 1, so the old type is written once more.
    if (i != selection_) {
      selection_ = i;
      changed_ = 1;
    }
    for (int j = 0; j < 3; ++j) view_.SetCheck(ids[j], j == selection_ ? 1 : 0);
  }
}

// True when nothing was to write or it was written; a page whose save
// failed stays.
bool CWizPage51::Store() {
  if (changed_ == 0) return true;
  Busy(true);
  std::uint32_t err = 0;
  kyr().TrdSetTopLensType(stand_->trdiamodHandle, selection_ + 1, &err);
  const bool saved = !Failed(err);
  // Ends the busy state before either result is returned, so a failed write does not leave it on.
  Busy(false);
  if (saved) changed_ = 0;
  return saved;
}

// -1 keeps the page in front, 0 lets the wizard move on.
std::int32_t CWizPage51::OnWizardNext() { return Store() ? 0 : -1; }

std::int32_t CWizPage51::OnWizardBack() { return Store() ? 0 : -1; }

}  // namespace sundrell
