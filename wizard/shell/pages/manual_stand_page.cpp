/*
 * Lets the user set the side of the Z-drive and nosepiece buttons and the direction of the
 * hand-wheel. OnSetActive copies the stand's userSettings into three combo boxes, whose row
 * numbers are the stored values. OnCommand keeps the two button sides opposite and raises
 * modified_. Next and Back both go through Store, which writes the three rows back as one set and
 * holds the page when saving fails.
 */
#include "wizard/shell/pages/manual_stand_page.h"

#include "wizard/stand_model.h"
#include "wizard/wizard_strings.h"

namespace sundrell {

using qzui::ControlKind;
using qzui::Notification;
using qzui::NotifyCode;

CWizPage2::CWizPage2() : ComponentPage("CWizPage2", 105, "Setup  -  Manual stand control ") {
  using namespace manualctl;
  Add(kIntro, ControlKind::Static,
      "Please select your preferred manual control method for the Z-Drive, the nosepiece and the moving direction "
      "of the hand-wheels.");
  Add(1158, ControlKind::Static, "Z-Drive buttons should be on the:", true);
  Add(kZSide, ControlKind::ComboBox);
  Add(kNosepieceLabel, ControlKind::Static, "Nosepiece buttons should be on the:", true);
  Add(kNosepieceSide, ControlKind::ComboBox);
  Add(1160, ControlKind::Static, "Turning the hand-wheel clockwise will:", true);
  Add(kHandwheel, ControlKind::ComboBox);
  Add(kFactory, ControlKind::PushButton, "Use Factory settings", true);
  // Row 0 is left and row 1 is right in both lists; OnCommand and the factory preset count on this
  // order.
  for (qzui::ControlId id : {kZSide, kNosepieceSide}) {
    view_.AddString(id, "Left side of the stand");
    view_.AddString(id, "Right side of the stand");
  }
  // Row 0 lowers and row 1 raises; the row is stored as userSettings[2].
  view_.AddString(kHandwheel, "Lower");
  view_.AddString(kHandwheel, "Raise");
}

void CWizPage2::OnInitDialog() {
  if (stand_->IsHu2Stand()) {
    view_.SetText(manualctl::kIntro,
                  Str(59254,
                      "Please select your preferred manual control method for the Z-Drive, the motorized filtercubes "
                      "and the moving direction of the hand-wheels."));
    view_.SetText(manualctl::kNosepieceLabel, Str(59255, "Fluorescence buttons should be on the:"));
  }
}

bool CWizPage2::OnSetActive() {
  // Starting from 0 means that leaving without a new choice stores nothing.
  modified_ = 0;
  PostButtons(kWizBack | kWizNext);
  const UserSettings& u = stand_->userSettings;
  view_.SetCurSel(manualctl::kZSide, u[0]);
  view_.SetCurSel(manualctl::kNosepieceSide, u[1]);
  view_.SetCurSel(manualctl::kHandwheel, u[2]);
  DiscardInput();
  return true;
}

void CWizPage2::OnCommand(const Notification& n) {
  using namespace manualctl;
  if (n.code == NotifyCode::SelectionChanged) {
    if (n.id == kZSide || n.id == kNosepieceSide) {
      const int side = view_.CurSel(n.id);
      if (side < 0) return;
      modified_ = 1;
      // Picking right (1) for one button group moves the other to 1 - 1 = 0, left.
      view_.SetCurSel(n.id == kZSide ? kNosepieceSide : kZSide, 1 - side);
    } else if (n.id == kHandwheel) {
      if (view_.CurSel(kHandwheel) != stand_->userSettings[2]) modified_ = 1;
    }
  } else if (n.code == NotifyCode::Clicked && n.id == kFactory) {
    // Z-drive right, nosepiece left, clockwise raises. Nothing reaches the stand until Next or
    // Back calls Store.
    view_.SetCurSel(kZSide, 1);
    view_.SetCurSel(kNosepieceSide, 0);
    view_.SetCurSel(kHandwheel, 1);
    modified_ = 1;
  }
}

// True when nothing was to store or the stand took it; a page whose save
// failed stays.
bool CWizPage2::Store(bool busy) {
  if (modified_ == 0) return true;
  const UserSettings chosen{view_.CurSel(manualctl::kZSide), view_.CurSel(manualctl::kNosepieceSide),
                            view_.CurSel(manualctl::kHandwheel)};
  // The stand takes the three as one: settings it could not report are
  // stored only once the user chose them all.
  if (!CStand::IsUserSettingsCode(chosen)) {
    qzui::MessageRequest box;
    box.text = Str(text::kUserSettingsNotRead,
                   "The stand's manual control settings could not be read, and what you chose is not stored: the "
                   "stand keeps its own. Choose the side of the buttons and the hand-wheel's direction to store "
                   "them.");
    box.icon = qzui::MessageIcon::Warning;
    stand_->ui().messages.Show(box);
    // Clearing the flag and returning true lets the user leave the page without storing.
    modified_ = 0;
    return true;
  }
  if (busy) Busy(true);
  // SaveUserSettings takes no argument, so the choice must be in userSettings before the call.
  stand_->userSettings = chosen;
  const bool saved = stand_->SaveUserSettings();
  // A failed save leaves modified_ at 1, so another Next or Back tries again.
  if (saved) {
    stand_->changeFlags[kChangedUserSettings] = 1;
    modified_ = 0;
  }
  if (busy) Busy(false);
  return saved;
}

// -1 keeps the wizard on this page, 0 lets it move on.
std::int32_t CWizPage2::OnWizardNext() { return Store(true) ? 0 : -1; }

std::int32_t CWizPage2::OnWizardBack() { return Store(false) ? 0 : -1; }

}  // namespace sundrell
