/*
 * Teaches parfocality and illumination for one objective after another, in two variants chosen by
 * gyv_: one Learn button for everything, or three separate steps. index_ runs through the turret's
 * learn sequence, and Step moves it past empty places while the wizard stays on the page. The
 * first parfocality learned after entry becomes the reference: ReferenceStep then also adjusts the
 * other objectives, and reference_ switches the texts to normal learning until OnKillActive clears
 * it. ReadFocus supplies heights in "Control" units and leaves the drive in "Microns".
 */
#include "wizard/shell/pages/learn_page.h"

#include <algorithm>

#include "app_common/kyr_api/ack_mode_bracket.h"
#include "app_common/procedures/lamp_focus_helpers.h"
#include "app_common/setup_data/stand_types.h"
#include "wizard/shell/page_host.h"
#include "wizard/shell/pages/objective_page_helpers.h"
#include "wizard/shell/pages/parfocality_page.h"
#include "wizard/stand_model.h"
#include "wizard/wizard_procedures.h"

namespace sundrell {

using qz::KyrApi;
using qzsetup::kStandKev;
using qzsetup::kStandNewerOska;
using qzsetup::kStandUjo2;
using qzui::ControlKind;
using qzui::Notification;
using qzui::NotifyCode;

LearnPage::LearnPage(bool gyv)
    : ComponentPage(gyv ? "CWizQZPGYVparf" : "CWizQZPEparf", gyv ? 773 : 167,
                    gyv ? "Setup - Parfocality/Home/Illumination for Objective No. "
                        : "Setup - Parfocality/Illumination/Aperture for Objective No. "),
      gyv_(gyv) {
  using namespace parfctl;
  Add(1094, ControlKind::Static, "Objective No.:");
  Add(kPosition, ControlKind::Static);
  Add(1095, ControlKind::Static, "Magnification:", true);
  Add(kMagnification, ControlKind::Static);
  if (!gyv) Add(kMode, ControlKind::Static);
  if (gyv) {
    Add(kStep1, ControlKind::Static, "", true);
    Add(kStep2, ControlKind::Static, "Step 2: Move the focus to the home position, then press [ 2. Learn home position ].",
        true);
  } else {
    Add(kInstruction, ControlKind::Static, "", true);
  }
  Add(kWarning, ControlKind::Static, "Before learning the parfocality for all objectives, a reference position has to be set !", true);
  // The gyv variant has three learn steps, the other one. Button, picture and text of step i
  // belong together, the last two by consecutive ids, which ShowIndicator relies on.
  const int indicators = gyv ? 3 : 1;
  const qzui::ControlId buttons[] = {kLearn, kHome, kIllumination};
  const char* captions[] = {"Learn", "2. Learn home position", "3. Learn illumination"};
  for (int i = 0; i < indicators; ++i) {
    Add(buttons[i], ControlKind::PushButton, captions[i], true);
    AddPicture(kPictureFirst + i, kCheckMarkBitmap);
    Add(kTextFirst + i, ControlKind::Static, "successfully changed");
    view_.Show(kPictureFirst + i, false);
    view_.Show(kTextFirst + i, false);
  }
  Add(kHint, ControlKind::Static, "( Press \"Next\" to switch to the next objective. )", true);
}

// Decides whether BrightfieldForObjective is called before an objective is shown.
bool LearnPage::Trdia8() const { return stand_->standType == kStandUjo2 && UsesProcedureEngine(*stand_); }

void LearnPage::OnInitDialog() {
  using namespace parfctl;
  reference_ = 0;
  index_ = 1;
  for (int i = 0; i < (gyv_ ? 3 : 1); ++i) SetTextColor(kTextFirst + i, kSuccessGreen);
  SetTextColor(kWarning, qzui::Rgb(250, 0, 0));
  if (!gyv_ && Trdia8()) BrightfieldForObjective(engine_, stand_->turret.LearnSequencePosition(1));
}

// index is a place in the learn sequence, counted from 1, and not a turret position: if the
// sequence starts with position 4, index 1 yields objective 4. position may be null when the
// caller does not need it.
CObjective* LearnPage::ObjectiveAt(int index, int* position) const {
  const int p = stand_->turret.LearnSequencePosition(index);
  if (position != nullptr) *position = p;
  return stand_->turret.Objective(p);
}

bool LearnPage::IsEmptyAt(int index) const {
  const CObjective* o = ObjectiveAt(index, nullptr);
  // A place without an objective counts as empty, so callers that skip empty places need no null
  // check.
  return o == nullptr || o->IsEmpty();
}

// Shows or hides the control windows that fit the stand. The transmitted light window belongs to
// the variant without gyv_ only, the lamp window to motorized stands with a lamp.
void LearnPage::ShowWindows(bool show) {
  PageHost* h = host();
  if (h == nullptr) return;
  CStand& s = *stand_;
  if (show) h->ShowZDriveWindow(); else h->HideZDriveWindow();
  if (!gyv_ && s.IsKev2OrHu2Stand() && s.trdiamodHandle != nullptr) {
    if (show) h->ShowTransLightWindow(); else h->HideTransLightWindow();
  }
  if (s.IsMotorizedStand() && s.lamp1Handle != nullptr) h->ShowLampWindow(show);
}

void LearnPage::ShowIndicator(int n, bool show) {
  view_.Show(parfctl::kPictureFirst + n, show);
  view_.Show(parfctl::kTextFirst + n, show);
}

// Returns the absolute focus position in "Control" units, or -1 if there is no focus drive or the
// reading failed. The drive is left in "Microns", so code that needs "Control" units afterwards
// has to select them again.
std::int32_t LearnPage::ReadFocus() {
  CStand& s = *stand_;
  if (s.focusHandle == nullptr) return -1;
  const qz::KyrCaller& call = s.call();
  call(&KyrApi::ZdrSelectUnits, s.focusHandle, "Control");
  const qz::Called<std::int32_t> z = call(&KyrApi::ZdrGetPos, s.focusHandle, ZDR_POS_ABSOLUTE);
  call(&KyrApi::ZdrSelectUnits, s.focusHandle, "Microns");
  return z ? z.value : -1;
}

bool LearnPage::OnSetActive() {
  CStand& s = *stand_;
  Busy(true);
  // The variant without gyv_ has only the first picture, hence the test with Has.
  for (int i = 0; i < 3; ++i)
    if (view_.Has(parfctl::kPictureFirst + i)) ShowIndicator(i, false);
  count_ = s.turret.positionCount;
  index_ = std::max(index_, 1);
  // Only a start at the first place searches for a filled one. On a return from a later page
  // index_ still names the objective shown last.
  if (index_ == 1) {
    int i = 1;
    while (i < count_ && IsEmptyAt(i)) ++i;
    if (i >= count_) {
      Busy(false);
      return false;
    }
    index_ = i;
  }
  // Step falls back to this index when it finds no further objective.
  lastShown_ = index_;
  ShowWindows(true);
  // Leaves loading to OnShowWindow, which clears the flag so that later shows do not load again.
  refreshOnShow_ = 1;
  FramePage::OnSetActive();
  focusPosition_ = ReadFocus();
  if (gyv_) {
    // Position 0 relative to the upper threshold is the zero position that setZero in
    // LearnParfocality defines.
    if (s.focusHandle != nullptr) s.call()(&KyrApi::ZdrSetPos, s.focusHandle, 0, ZDR_POS_RELATIVE_TO_UPPER);
    if (index_ == 1 || index_ == count_) {
      if (PageHost* h = host()) {
        h->ShowZDriveWindow();
        if (s.lamp1Handle != nullptr) h->ShowLampWindow(true);
      }
    }
  }
  if (s.IsMotorizedStand()) s.turret.SetLearnMode(false);
  Busy(false);
  if (!gyv_ && s.IsKev2OrHu2Stand() && s.trdiamodHandle != nullptr)
    if (PageHost* h = host()) h->ShowTransLightWindow();
  if (!gyv_) DiscardInput();
  return true;
}

void LearnPage::OnShowWindow(bool show) {
  if (!show || refreshOnShow_ == 0) return;
  Busy(true);
  Load();
  refreshOnShow_ = 0;
  if (!gyv_ && (index_ == 1 || index_ == count_)) ShowWindows(true);
  Busy(false);
}

void LearnPage::SetTexts() {
  using namespace parfctl;
  CStand& s = *stand_;
  // On other stands the captions from the constructor stay.
  if (!s.IsMotorizedStand()) return;
  // Until a reference is set, the texts ask for the reference position; afterwards they ask for
  // the parfocality of each objective.
  const bool ref = reference_ != 0;
  std::string title;
  if (gyv_) {
    title = ref ? Str(59229, "Setup  -  Parfocality / Illumination for Objective No. ")
                : Str(59268, "Setup - Parfocality reference pos./ Illumination for Objective No. ");
    view_.SetText(kStep1, ref ? Str(59273, "Step 1: Please adjust the focus position for this objective, then press "
                                           "[ 1. Learn Parfocality ].")
                              : Str(59277, "Step 1: Please adjust the parfocality reference position, then press "
                                           "[ 1. Set Reference ]."));
    view_.SetText(kLearn, ref ? Str(59275, "1. Learn Parfocality") : Str(59276, "1. Set Reference"));
  } else {
    if (s.IsKev2OrHu2Stand()) {
      title = ref ? Str(59227, "Setup  -  Parfocality / Koehler Illumination for Objective No. ")
                  : Str(59267, "Setup - Parfocality reference pos./ Koehler Illumination for Objective No. ");
      view_.SetText(kInstruction,
                    ref ? Str(59228, "Please adjust: the focus position, the Koehler illumination (field and aperture "
                                     "diaphragm, condenser top lens) and the brightness, then press [ Learn ].")
                        : Str(59269, "Please adjust: the parfocality reference position, the Koehler illumination "
                                     "and the brightness, then press [ Set Reference ]."));
    } else if (s.standType == kStandUjo2) {
      title = ref ? Str(59229, "Setup  -  Parfocality / Illumination for Objective No. ")
                  : Str(59268, "Setup - Parfocality reference pos./ Illumination for Objective No. ");
      view_.SetText(kInstruction,
                    ref ? Str(59230, "Please adjust: the focus position and the illumination, then press [ Learn ].")
                        : Str(59270, "Please adjust: the parfocality reference position and the illumination, then "
                                     "press [ Set Reference ]."));
    } else {
      title = ref ? Str(59284, "Setup  -  Parfocality / Illumination / Aperture for Objective No. ")
                  : Str(59282, "Setup - Parfocality reference pos./ Illumination/Aperture for Objective No. ");
      view_.SetText(kInstruction,
                    ref ? Str(59285, "Please adjust: the focus position, the illumination and the aperture, then "
                                     "press [ Learn ].")
                        : Str(59283, "Please adjust: the parfocality reference position, the illumination and the "
                                     "aperture, then press [ Set Reference ]."));
    }
    view_.SetText(kLearn, ref ? Str(59271, "Learn") : Str(59272, "Set Reference"));
  }
  view_.Show(kWarning, !ref);
  // The title names the turret position, which can differ from index_.
  int position = 0;
  ObjectiveAt(index_, &position);
  SetSheetTitle(title + std::to_string(position));
}

// Fills the page for the objective at index_ and brings the turret to it. Called on the first show
// after activation and by Step after each move.
void LearnPage::Load() {
  using namespace parfctl;
  CStand& s = *stand_;
  SetTexts();
  int position = 0;
  CObjective* o = ObjectiveAt(index_, &position);
  if (o == nullptr) return;
  view_.SetText(kMagnification, MagText(s, *o, true));
  view_.SetText(kPosition, std::to_string(position));
  if (!gyv_) view_.SetText(kMode, ModeText(s, o->immersion));
  if (s.IsMotorizedStand() && !o->IsEmpty()) {
    // The bracket lives until the end of this block and so spans the objective change.
    const qz::AckModeBracket bracket = s.call().Acknowledged(s.micHandle);
    s.turret.ChangeObjective(position, true);
  }
  if (!gyv_) {
    view_.Enable(kLearn, !o->IsEmpty());
    const qz::KyrCaller& call = s.call();
    const std::int32_t mode = call(&KyrApi::TurGetImmDryMode, s.turretHandle).value;
    // The turret's mode follows the objective: mode 1 goes to 0 for an immersion objective, mode 0
    // to 1 for a dry one. Other immersion values leave the mode as it is.
    if (mode == 1 && o->immersion == kDimImmersion) call(&KyrApi::TurSetImmDryMode, s.turretHandle, 0);
    if (mode == 0 && o->immersion == kDimDry) call(&KyrApi::TurSetImmDryMode, s.turretHandle, 1);
    const int t = s.standType;
    if (t == kStandKev || t == kStandNewerOska || s.IsPeStand() || s.IsGeneration2Stand())
      s.turret.ChangeObjective(position, true);
  } else {
    // The three steps need a motorized stand and a filled place.
    const bool on = s.IsMotorizedStand() && !o->IsEmpty();
    view_.Enable(kLearn, on);
    view_.Enable(kHome, on);
    view_.Enable(kIllumination, on && !s.IsGeneration2Stand());
    // Generation 2 stands have no separate illumination step here, so the button is hidden as well
    // as disabled.
    view_.Show(kIllumination, !s.IsGeneration2Stand());
  }
  // The step width is reloaded after the objective change, and only if the window exists.
  if (PageHost* h = host(); h != nullptr && h->zDriveWindow().IsCreated())
    h->zDriveWindow().ReloadStepWidth();
}

// Carries a new reference over to the other objectives. z is the height just learned and p the
// parfocality this objective had before; the caller has to pass p separately because it has
// already overwritten the objective's own value.
void LearnPage::ReferenceStep(std::int32_t z, std::int32_t p) {
  CStand& s = *stand_;
  const qz::KyrCaller& call = s.call();
  const int learned = s.turret.LearnSequencePosition(index_);
  const int n = static_cast<int>(s.turret.learnSequence.size());
  for (int i = 1; i <= n; ++i) {
    int position = 0;
    const CObjective* o = ObjectiveAt(i, &position);
    // A parfocality that could not be read is none to set or shift.
    if (o == nullptr || o->parfocality < 0 || (o->parfocality > 0 && !o->IsEmpty())) continue;
    call(&KyrApi::TurSetLensPosData, s.turretHandle, 2, position, "Parf", z);
  }
  // Without an earlier reference value there is no distance to shift the others by.
  if (p <= 0) return;
  for (int i = 1; i <= n; ++i) {
    int position = 0;
    const CObjective* o = ObjectiveAt(i, &position);
    if (o == nullptr || position == learned || o->parfocality < 0) continue;
    // Shifting by the same amount keeps the distances between objectives: with p 1000 and z 1200,
    // an objective at 1500 is set to 1700.
    call(&KyrApi::TurSetLensPosData, s.turretHandle, 2, position, "Parf", o->parfocality + (z - p));
  }
}

// Stores the current focus height as this objective's parfocality. The variant without gyv_ also
// learns lamp, aperture or the transmitted light values in the same step and saves the objective;
// the other only sends "Parf" to the turret.
void LearnPage::LearnParfocality() {
  CStand& s = *stand_;
  const qz::KyrCaller& call = s.call();
  int position = 0;
  CObjective* o = ObjectiveAt(index_, &position);
  if (o == nullptr) return;
  // Both values are taken before anything moves or is overwritten: z is the height the user has
  // set, and p is needed by ReferenceStep for the shift.
  const std::int32_t z = ReadFocus();
  const std::int32_t p = o->parfocality;
  ZdrHandle* zdr = s.focusHandle;
  auto moveToZero = [&] { call(&KyrApi::ZdrSetPos, zdr, 0, ZDR_POS_RELATIVE_TO_UPPER); };
  // The focus position now is the zero position (the upper threshold); the
  // units' failures go unreported.
  auto setZero = [&] {
    call.Quiet(&KyrApi::ZdrSelectUnits, zdr, "Control");
    if (const qz::Called<std::int32_t> now = call(&KyrApi::ZdrGetPos, zdr, ZDR_POS_ABSOLUTE))
      call(&KyrApi::ZdrSetUpperThreshold, zdr, now.value);
    call.Quiet(&KyrApi::ZdrSelectUnits, zdr, "Microns");
  };
  if (!gyv_) {
    if (zdr != nullptr) {
      // -1 means the focus could not be read; the old parfocality then stays.
      if (z != -1) {
        o->parfocality = z;
        call(&KyrApi::TurSetLensPosData, s.turretHandle, 2, position, "Parf", z);
        if (reference_ == 0) ReferenceStep(z, p);
      }
      // setZero has to come before moveToZero, because it takes the height the drive has now as
      // the upper threshold. Moving first would send the drive to the old threshold and make that
      // the zero again.
      if (index_ == 1 && (s.IsPeStand() || s.IsGeneration2Stand())) setZero();
      moveToZero();
    }
    ShowWindows(true);
    if (s.lamp1Handle != nullptr) {
      int error = 0;
      const int brightness = qz::GetLampBrightnessInControlUnits(s.kyr(), s.lamp1Handle, &error);
      // An unreadable brightness keeps the lamp setting learned earlier.
      if (brightness != -1) o->lampSetting = brightness;
    }
    if (s.trdiamodHandle != nullptr) {
      if (s.IsPeStand()) {
        if (const qz::Called<std::int32_t> aperture = call(&KyrApi::TrdGetApertureDiaPos, s.trdiamodHandle))
          o->apertureDia = aperture.value;
      } else if (s.IsKev2OrHu2Stand()) {
        if (PageHost* h = host()) h->transLightWindow().GetValues(o->apertureDia, o->fieldDia, o->conTop);
      }
    }
    // The check mark appears only when the objective has been saved.
    if (o->Save(position)) ShowIndicator(0, true);
  } else {
    // Covers a missing focus drive too, since ReadFocus returns -1 for it.
    if (z != -1) {
      o->parfocality = z;
      if (call(&KyrApi::TurSetLensPosData, s.turretHandle, 2, position, "Parf", z)) ShowIndicator(0, true);
      if (reference_ == 0) ReferenceStep(z, p);
    }
    if (index_ == 1 && s.IsMotorizedStand() && zdr != nullptr) setZero();
    if (zdr != nullptr) moveToZero();
    if (PageHost* h = host()) h->ShowZDriveWindow();
  }
  // From now on learning changes only the objective shown, and SetTexts takes the warning away.
  reference_ = 1;
  SetTexts();
}

// Learns how far below the upper threshold the home position lies and sends it to the turret as
// "FocLow". It depends on the threshold that step 1 sets at the first objective.
void LearnPage::LearnHome() {
  CStand& s = *stand_;
  const qz::KyrCaller& call = s.call();
  int position = 0;
  CObjective* o = ObjectiveAt(index_, &position);
  if (o == nullptr || s.focusHandle == nullptr) return;
  // Threshold and position are both read in "Control" units so that their difference is in those
  // units too.
  call(&KyrApi::ZdrSelectUnits, s.focusHandle, "Control");
  const qz::Called<std::int32_t> u = call(&KyrApi::ZdrGetUpperThreshold, s.focusHandle);
  // If the threshold could not be read, its failed result is reused and the position is not asked
  // for.
  const qz::Called<std::int32_t> z = u ? call(&KyrApi::ZdrGetPos, s.focusHandle, ZDR_POS_ABSOLUTE) : u;
  // What could not be read is learned as nothing (its failure shown).
  if (u && z) {
    // With the threshold at 5000 and the drive at 4200 this gives 800; a drive above the threshold
    // gives 0, not a negative distance.
    o->focusLow = std::max(u.value - z.value, 0);
    if (call(&KyrApi::TurSetLensPosData, s.turretHandle, 2, position, "FocLow", o->focusLow)) ShowIndicator(1, true);
  }
  call(&KyrApi::ZdrSelectUnits, s.focusHandle, "Microns");
  // Takes the drive back up to the zero position, whether or not the home position was learned.
  call(&KyrApi::ZdrSetPos, s.focusHandle, 0, ZDR_POS_RELATIVE_TO_UPPER);
}

void LearnPage::LearnIllumination() {
  CStand& s = *stand_;
  if (s.lamp1Handle == nullptr || s.turretHandle == nullptr) return;
  int position = 0;
  CObjective* o = ObjectiveAt(index_, &position);
  if (o == nullptr) return;
  const qz::KyrCaller& call = s.call();
  const qz::Called<std::int32_t> brightness = call(&KyrApi::LmpGetBrightness, s.lamp1Handle);
  // A failed reading leaves the earlier lamp setting and shows no check mark.
  if (!brightness) return;
  o->lampSetting = brightness.value;
  if (call(&KyrApi::TurSetLensPosData, s.turretHandle, 2, position, "LmpSet", o->lampSetting)) ShowIndicator(2, true);
}

void LearnPage::OnCommand(const Notification& n) {
  if (n.code != NotifyCode::Clicked) return;
  if (n.id == parfctl::kLearn) LearnParfocality();
  if (gyv_ && n.id == parfctl::kHome) LearnHome();
  if (gyv_ && n.id == parfctl::kIllumination) LearnIllumination();
}

// Looks for a filled place instead of testing index_ > 1: at index 3 with places 1 and 2 empty,
// Back leaves the page.
bool LearnPage::HasItemBefore() const {
  for (int i = index_ - 1; i >= 1; --i)
    if (!IsEmptyAt(i)) return true;
  return false;
}

std::int32_t LearnPage::OnWizardNext() { return Step(1); }

std::int32_t LearnPage::OnWizardBack() { return Step(-1); }

// Moves on by step to the next objective that is not empty and shows it (-1,
// the page stays); with none left, back to the one shown last (0).
std::int32_t LearnPage::Step(int step) {
  Busy(true);
  for (int i = 0; i < (gyv_ ? 3 : 1); ++i) ShowIndicator(i, false);
  // Tells whether a place is left in the direction of travel: up to count_ going forward, down to
  // 1 going back.
  const auto more = [this, step] { return step > 0 ? index_ < count_ : index_ > 1; };
  if (!more()) ShowWindows(false);
  // Empty places are passed over: from index 3 with place 4 empty, Next shows 5.
  while (more()) {
    index_ += step;
    if (IsEmptyAt(index_)) continue;
    // Comes before Load, which brings the turret to the objective.
    if (!gyv_ && Trdia8()) BrightfieldForObjective(engine_, stand_->turret.LearnSequencePosition(index_));
    Load();
    ShowWindows(true);
    if (step > 0) {
      focusPosition_ = ReadFocus();
    } else if (PageHost* h = host()) {
      focusPosition_ = h->zDriveWindow().GetAbsolutePosition();
    }
    Busy(false);
    // Recorded only once an objective has been shown, so it never names an empty place passed on
    // the way.
    lastShown_ = index_;
    return -1;
  }
  // The loop may have run over empty places to the end: at index 5 of 6 with place 6 empty, index_
  // is 6 here and goes back to 5, so a return to the page shows a filled place.
  index_ = lastShown_;
  ShowWindows(false);
  Busy(false);
  return 0;
}

bool LearnPage::OnKillActive() {
  CStand& s = *stand_;
  for (int i = 0; i < (gyv_ ? 3 : 1); ++i) ShowIndicator(i, false);
  FramePage::OnKillActive();
  if (s.IsMotorizedStand()) s.turret.SetLearnMode(false);
  if (!gyv_ && s.IsKemOrHuFamilyStand()) s.turret.CloseChangeObjectiveDialog();
  // The next visit has to set a reference again before it learns the other objectives.
  reference_ = 0;
  return true;
}

}  // namespace sundrell
