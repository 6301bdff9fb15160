/*
 * Offers the eyepieces that fit the tube type and puts the chosen one into the tube's exit object.
 * Activation and the first show after it preselect the button that matches the exit. A click
 * changes the exit in memory at once, while Next and Back write it out through Save.
 */
#include "wizard/shell/pages/visual_exit_page.h"

#include "wizard/shell/pages/tube_page_helpers.h"
#include "wizard/stand_model.h"

namespace sundrell {

using qzui::ControlKind;
using qzui::Notification;
using qzui::NotifyCode;

CWizPage9::CWizPage9() : ComponentPage("CWizPage9", 114, "Setup  -  Visual Tube Exit") {
  Add(1140, ControlKind::Static, "Please select the eyepieces used at the visual exit of the tube:");
  std::vector<qzui::ControlId> ids;
  for (int i = 0; i < 5; ++i) {
    Add(visctl::kFirst + i, ControlKind::RadioButton, "", i == 0);
    ids.push_back(visctl::kFirst + i);
  }
  view_.DeclareRadioGroup(ids);
}

// Button i stands for entry i, so a list may hold five values at most; with four, the fifth button
// is hidden.
std::vector<double> CWizPage9::Eyepieces(int tubeType) {
  if (tubeType == kTubeXjSeries) return {10, 16, 25, 40};
  return {8, 10, 12.5, 16, 25};
}

// Gives null for an index outside the exit table, and the slot itself may be null too, so callers
// test the result.
CTubeExit* CWizPage9::Exit() const {
  const int i = exitIndexes()[0];
  if (i < 0 || i >= kMaxTubeExits) return nullptr;
  return stand_->tube.currentExits[static_cast<std::size_t>(i)];
}

void CWizPage9::Select() {
  const std::vector<double> eyepieces = Eyepieces(stand_->tube.tubeType);
  const CTubeExit* e = Exit();
  selection_ = -1;
  for (int i = 0; i < 5; ++i) {
    const bool present = i < static_cast<int>(eyepieces.size());
    view_.Show(visctl::kFirst + i, present);
    if (!present) continue;
    const double m = eyepieces[static_cast<std::size_t>(i)];
    view_.SetText(visctl::kFirst + i, EyepieceText(m) + " x");
    // The match is on text, in the same one-decimal format that OnCommand writes; text in another
    // format leaves all buttons unchecked.
    if (e != nullptr && e->magnificationText == Fixed(m, 1)) selection_ = i;
  }
  for (int i = 0; i < 5; ++i) view_.SetCheck(visctl::kFirst + i, i == selection_ ? 1 : 0);
}

bool CWizPage9::OnSetActive() {
  changed_ = 0;
  titlePending_ = 1;
  FramePage::OnSetActive();
  Select();
  return true;
}

void CWizPage9::OnShowWindow(bool show) {
  // The title is built once per activation; later shows leave it and the selection alone.
  if (!show || titlePending_ == 0) return;
  SetSheetTitle(Str(109, "Setup  -  Tube  ") + stand_->tube.tubeName + " " + Str(59174, " - Visual Exit"));
  Select();
  titlePending_ = 0;
}

void CWizPage9::OnCommand(const Notification& n) {
  if (n.code != NotifyCode::Clicked || n.id < visctl::kFirst || n.id > visctl::kFirst + 4) return;
  const int i = n.id - visctl::kFirst;
  const std::vector<double> eyepieces = Eyepieces(stand_->tube.tubeType);
  // Ignores a repeated click and a button beyond the list, such as i = 4 when the tube has four
  // eyepieces.
  if (i == selection_ || i >= static_cast<int>(eyepieces.size())) return;
  selection_ = i;
  CTubeExit* e = Exit();
  if (e == nullptr) return;
  const double m = eyepieces[static_cast<std::size_t>(i)];
  e->magnificationText = Fixed(m, 1);
  e->magnification = m;
  // The eyepiece key where the control program reads it and where the
  // wizard reads it.
  e->constantAdapterName = "VIS_" + EyepieceText(m) + "X";
  e->cameraChipName = e->constantAdapterName;
  changed_ = 1;
}

// True when nothing was to write or it was written; a page whose save
// failed stays.
bool CWizPage9::Save() {
  if (changed_ == 0) return true;
  CTubeExit* e = Exit();
  // A failed save leaves changed_ set, so the next attempt to leave tries again.
  if (e != nullptr && !e->Save()) return false;
  // The restore dialog rebuilds the tube exits only when this flag is set.
  stand_->changeFlags[kChangedTubeExits] = 1;
  changed_ = 0;
  return true;
}

// A result of 0 lets the sheet move on, and -1 keeps it on this page.
std::int32_t CWizPage9::OnWizardNext() { return Save() ? 0 : -1; }

std::int32_t CWizPage9::OnWizardBack() { return Save() ? 0 : -1; }

}  // namespace sundrell
