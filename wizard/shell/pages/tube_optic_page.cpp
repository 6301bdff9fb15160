/*
 * Offers up to four positions of the tube optic and saves a pick at the moment of the click.
 * OnSetActive takes names and current position from the stand; OnCommand writes a new one and
 * falls back to written_, the position last read or saved, if that fails. Nothing is pending when
 * the page is left, so Next and Back only set the buttons.
 */
#include "wizard/shell/pages/tube_optic_page.h"

#include <vector>

#include "wizard/stand_model.h"

namespace sundrell {

using qzui::ControlKind;
using qzui::Notification;
using qzui::NotifyCode;

CWizPage8::CWizPage8() : ComponentPage("CWizPage8", 112, "Setup  -  Tube Optic") {
  Add(1035, ControlKind::Static, "Please select the current position of the tube optic:");
  std::vector<qzui::ControlId> ids;
  for (int i = 0; i < 4; ++i) {
    Add(topticctl::kFirst + i, ControlKind::RadioButton, "", true);
    ids.push_back(topticctl::kFirst + i);
  }
  view_.DeclareRadioGroup(ids);
}

bool CWizPage8::OnSetActive() {
  const CTop& top = stand_->top;
  for (int i = 0; i < 4; ++i) {
    const qzui::ControlId id = topticctl::kFirst + i;
    const bool exists = i < top.positionCount;
    view_.Show(id, exists);
    view_.Enable(id, exists);
    // Without a name the button keeps the text it had.
    if (const std::string* name = top.GetPositionName(i)) view_.SetText(id, *name);
  }
  // The stand counts positions from 1: position 3 checks the button with index 2. A position of 0
  // gives -1 and leaves all four unchecked.
  selection_ = written_ = top.currentPosition - 1;
  for (int i = 0; i < 4; ++i) view_.SetCheck(topticctl::kFirst + i, i == selection_ ? 1 : 0);
  DiscardInput();
  return true;
}

void CWizPage8::OnCommand(const Notification& n) {
  if (n.code != NotifyCode::Clicked || n.id < topticctl::kFirst || n.id > topticctl::kFirst + 3) return;
  selection_ = n.id - topticctl::kFirst;
  if (selection_ == written_) return;
  // Save takes no argument, so the new position must be in the record first; that is why a failure
  // has to put the old one back.
  stand_->top.currentPosition = selection_ + 1;
  if (!stand_->top.Save()) {
    // Not written: the page shows the position in force.
    selection_ = written_;
    stand_->top.currentPosition = written_ + 1;
    for (int i = 0; i < 4; ++i) view_.SetCheck(topticctl::kFirst + i, i == selection_ ? 1 : 0);
    return;
  }
  written_ = selection_;
}

std::int32_t CWizPage8::OnWizardNext() {
  PostButtons(kWizBack | kWizNext);
  return 0;
}

std::int32_t CWizPage8::OnWizardBack() {
  PostButtons(kWizBack | kWizNext);
  return 0;
}

}  // namespace sundrell
