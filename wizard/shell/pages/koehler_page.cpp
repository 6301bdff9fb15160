/*
 * Walks through the objectives one by one within a single wizard page, so that the user can learn
 * the Koehler settings of each. OnSetActive only arms titlePending_; the first OnShowWindow then
 * fills the page through LoadPosition. Learn copies the current diaphragm, condenser and lamp
 * values into the objective in memory, and SaveIfChanged stores them when Next or Back is pressed.
 * Next and Back return -1 while they move between objectives and 0 when the wizard may leave the
 * page.
 */
#include "wizard/shell/pages/koehler_page.h"

#include "app_common/setup_data/stand_types.h"
#include "wizard/buffer_text.h"
#include "wizard/shell/page_host.h"
#include "wizard/stand_model.h"

namespace sundrell {

using qzsetup::kStandHu;
using qzsetup::kStandKem;
using qzsetup::kStandKev;
using qzsetup::kStandNewerOska;
using qzui::ControlKind;
using qzui::Notification;
using qzui::NotifyCode;

namespace {

std::string MagnificationName(const CStand& s, int index) {
  // Guards the vector access: a negative index or one past the end gives an empty name.
  if (index < 0 || index >= static_cast<int>(s.magnifications.size())) return std::string();
  return s.magnifications[static_cast<std::size_t>(index)].text;
}

}  // namespace

CWizPage6::CWizPage6() : ComponentPage("CWizPage6", 110, "Setup  -  Koehler illumination for Objective No. ") {
  using namespace koehlerctl;
  Add(1023, ControlKind::Static, "Objective No.:");
  Add(kPosition, ControlKind::Static);
  Add(1024, ControlKind::Static, "Magnification:", true);
  Add(kMagnification, ControlKind::Static);
  Add(kMode, ControlKind::Static);
  Add(1025, ControlKind::Static,
      "Please adjust the field diaphragm, the aperture diaphragm and the condenser top lens for this objective, "
      "then press [ Learn ] !",
      true);
  Add(kLearn, ControlKind::PushButton, "Learn", true);
}

void CWizPage6::OnInitDialog() { position_ = 1; }

bool CWizPage6::OnSetActive() {
  DiscardInput();
  titlePending_ = 1;
  changed_ = 0;
  // Taken anew on each activation, as it decides at which objective Next leaves the page.
  count_ = stand_->turret.positionCount;
  if (PageHost* h = host()) h->SetKoehlerPageShowing(true);
  FramePage::OnSetActive();
  DiscardInput();
  return true;
}

void CWizPage6::ShowNumberAndTitle() {
  SetSheetTitle(Str(59168, "Setup  -  Koehler Illumination for Objective No. ") + std::to_string(position_));
  view_.SetText(koehlerctl::kPosition, std::to_string(position_));
}

void CWizPage6::OnShowWindow(bool show) {
  if (!show || titlePending_ == 0) return;
  ShowNumberAndTitle();
  LoadPosition();
  titlePending_ = 0;
  // The page is entered at the first objective going forward and at the last coming back, since
  // Next leaves position_ at count_.
  if (position_ == 1 || position_ == count_)
    if (PageHost* h = host()) h->ShowTransLightWindow();
}

void CWizPage6::LoadPosition() {
  CStand& s = *stand_;
  const int t = s.standType;
  CObjective* o = s.turret.Objective(position_);
  if (o == nullptr) return;
  view_.SetText(koehlerctl::kMagnification, MagnificationName(s, o->magIndex));
  const char* modes[] = {"Immersion", "Dry", "Combi"};
  const std::int32_t ids[] = {59177, 59178, 59179};
  // immersion indexes both arrays, so a value outside 0 to 2 shows an empty text instead.
  view_.SetText(koehlerctl::kMode,
                o->immersion >= 0 && o->immersion <= 2 ? Str(ids[o->immersion], modes[o->immersion]) : std::string());
  if (t == kStandKev || t == kStandNewerOska || t == kStandKem || t == kStandHu || s.IsGeneration2Stand())
    s.turret.ChangeObjective(position_, true);
  std::uint32_t err = 0;
  const std::int32_t hardware = kyr().TrdGetHardwareMode(s.trdiamodHandle, &err);
  Failed(err);
  if (t == kStandKev || t == kStandNewerOska || s.IsGeneration2Stand()) {
    if (PageHost* h = host()) {
      // With hardware mode 0 the window is given the objective's stored values; with another mode
      // it reads its display anew through Refresh.
      if (hardware == 0)
        h->transLightWindow().SetValues(o->apertureDia, o->fieldDia, o->conTop);
      else
        h->transLightWindow().Refresh();
    }
  }
}

void CWizPage6::ReloadDisplay() {
  SundrellPage::ReloadDisplay();
  LoadPosition();
}

void CWizPage6::Learn() {
  CStand& s = *stand_;
  CObjective* o = s.turret.Objective(position_);
  if (o == nullptr) return;
  // Marks the objective for saving; nothing is stored until the page moves on.
  changed_ = 1;
  if (PageHost* h = host()) h->transLightWindow().GetValues(o->apertureDia, o->fieldDia, o->conTop);
  if (s.IsGeneration2Stand() && s.lamp1Handle != nullptr) {
    qz::KyrApi& k = kyr();
    // The lamp's unit is remembered because the brightness is learned in "Control" units; it is
    // selected again below if it could be read.
    char unit[64] = {};
    std::uint32_t err = 0;
    k.LmpGetUnits(s.lamp1Handle, unit, sizeof unit, &err);
    const bool unitRead = err == 0;
    err = 0;
    k.LmpSelectUnits(s.lamp1Handle, "Control", &err);
    // -1 stands for a brightness that could not be read, whether selecting the unit or the reading
    // itself failed.
    std::int32_t brightness = -1;
    if (err == 0) {
      brightness = k.LmpGetBrightness(s.lamp1Handle, &err);
      if (err != 0) brightness = -1;
    }
    if (unitRead) k.LmpSelectUnits(s.lamp1Handle, BufferText(unit, sizeof unit).c_str(), &err);
    o->lampSetting = brightness;
  }
}

void CWizPage6::OnCommand(const Notification& n) {
  if (n.code == NotifyCode::Clicked && n.id == koehlerctl::kLearn) Learn();
}

// A position whose save failed stays shown.
bool CWizPage6::SaveIfChanged() {
  if (changed_ == 0) return true;
  CObjective* o = stand_->turret.Objective(position_);
  if (o != nullptr && !o->Save(position_)) return false;
  stand_->changeFlags[kChangedObjectives] = 1;
  changed_ = 0;
  return true;
}

std::int32_t CWizPage6::OnWizardNext() {
  Busy(true);
  // Saving has to come before position_ changes, because SaveIfChanged stores the objective at
  // position_.
  if (!SaveIfChanged()) {
    Busy(false);
    return -1;
  }
  PageHost* h = host();
  if (position_ >= count_ && h != nullptr) h->HideTransLightWindow();
  std::int32_t result = 0;
  // With count_ 6, Next at position 3 shows 4 and returns -1; at 6 it returns 0 and position_
  // stays 6.
  if (position_ < count_) {
    ++position_;
    ShowNumberAndTitle();
    LoadPosition();
    result = -1;
  }
  Busy(false);
  return result;
}

std::int32_t CWizPage6::OnWizardBack() {
  if (!SaveIfChanged()) return -1;
  PageHost* h = host();
  if (position_ <= 1 && h != nullptr) h->HideTransLightWindow();
  // From the first objective Back leaves the page; from a later one it shows the objective before
  // and stays.
  if (position_ <= 1) return 0;
  --position_;
  ShowNumberAndTitle();
  LoadPosition();
  return -1;
}

bool CWizPage6::OnWizardFinish() {
  if (PageHost* h = host()) h->HideTransLightWindow();
  return true;
}

bool CWizPage6::OnKillActive() {
  if (PageHost* h = host()) h->SetKoehlerPageShowing(false);
  // A dialog asking for an objective change must not outlive the page that caused it.
  if (stand_->IsKemOrHuFamilyStand()) stand_->turret.CloseChangeObjectiveDialog();
  return true;
}

}  // namespace sundrell
