/*
 * Edits the objectives of the nosepiece one position at a time within a single wizard page.
 * ShowPosition fills the controls from the objective at position_; notifications write the user's
 * choices straight into that object and raise changed_. Next and Back first call SaveIfChanged,
 * then move position_ and return -1 to stay, until the last or first position lets the wizard go
 * on. A magnification decides which lenses are listed, and a lens chosen there brings its phase,
 * mode and prism from the lens library.
 */
#include "wizard/shell/pages/objective_properties_page.h"

#include <cstdlib>

#include "app_common/setup_data/stand_types.h"
#include "platform/text.h"
#include "wizard/buffer_text.h"
#include "wizard/shell/page_host.h"
#include "wizard/shell/pages/objective_page_helpers.h"
#include "wizard/stand_model.h"
#include "wizard/wizard_procedures.h"

namespace sundrell {

using qz::KyrApi;
using qzsetup::kStandGyv;
using qzsetup::kStandHu;
using qzsetup::kStandHu2;
using qzsetup::kStandKev;
using qzsetup::kStandKev2;
using qzsetup::kStandNewerOska;
using qzsetup::kStandOska;
using qzsetup::kStandPe;
using qzsetup::kStandPej;
using qzsetup::kStandUjo2;
using qzui::ControlKind;
using qzui::Notification;
using qzui::NotifyCode;

CWizPage3::CWizPage3() : ComponentPage("CWizPage3", 106, "Setup  -  Properties for Objective No. ") {
  using namespace objctl;
  AddPicture(kIcon, kNumberIconFirst + 1);
  Add(1080, ControlKind::Static, "Magnification:");
  Add(kMagnification, ControlKind::ComboBox);
  Add(1081, ControlKind::Static, "Order No.:", true);
  Add(kOrderNumber, ControlKind::ComboBox);
  Add(1082, ControlKind::Static, "Type:", true);
  Add(kType, ControlKind::ComboBox);
  Add(kGroup, ControlKind::Static, "Objective Properties:", true);
  Add(kStepLabel, ControlKind::Static, "Step width:", true);
  Add(kStep, ControlKind::ComboBox);
  Add(kIcLabel, ControlKind::Static, "IC Prism:", true);
  Add(kIcPrism, ControlKind::ComboBox);
  Add(kModeLabel, ControlKind::Static, "Operating mode:", true);
  Add(kMode, ControlKind::ComboBox);
  Add(kPhaseLabel, ControlKind::Static, "Phase:", true);
  Add(kPhase, ControlKind::ComboBox);
  view_.SetSorted(kStep, true);
  view_.SetSorted(kPhase, true);
  // The row is the value kept in the objective's immersion field: 0 immersion, 1 dry, 2 combi.
  for (const char* t : {"Immersion", "Dry", "Combi"}) view_.AddString(kMode, t);
  // Row 0 means no phase, so "PH 0" is phase code 1 and "PH 3" is 4.
  for (const char* t : {"--", "PH 0", "PH 1", "PH 2", "PH 3"}) view_.AddString(kPhase, t);
  // A first filling; OnInitDialog replaces it with the stand's own table.
  for (const char* t : {"Empty", "1", "1.25", "1.6", "2.5", "4", "5", "10", "16", "20", "25", "32", "40", "50", "63",
                        "100", "150"})
    view_.AddString(kMagnification, t);
}

int CWizPage3::TurnedPosition(int standType, int p, int n) {
  if (standType != kStandUjo2 || n <= 0) return p;
  // The turned position lies three further on and wraps round. With n = 6, position 1 gives (0 +
  // 3) % 6 + 1 = 4, and position 5 gives (4 + 3) % 6 + 1 = 2.
  return (p - 1 + 3) % n + 1;
}

int CWizPage3::StepForMagnification(int code) {
  // The code is an index into the stand's magnification table, not the magnification itself, and
  // the result is a row of the step list. Higher codes get lower rows: code 6 gives 4, code 9
  // gives 2, code 14 gives 0.
  if (code <= 6) return 4;
  if (code <= 8) return 3;
  if (code <= 10) return 2;
  if (code <= 13) return 1;
  return 0;
}

bool CWizPage3::GroupShown() const {
  const int t = stand_->standType;
  return t == kStandKev || t == kStandNewerOska || t == kStandHu || t == kStandPe || t == kStandPej || t == kStandKev2 ||
         t == kStandHu2 || t == kStandUjo2;
}

void CWizPage3::OnInitDialog() {
  using namespace objctl;
  CStand& s = *stand_;
  const int t = s.standType;
  position_ = 1;
  // The prism controls need both one of these two stand types and an open IC turret.
  const bool ic = (t == kStandNewerOska || t == kStandUjo2) && s.icTurretHandle != nullptr;
  view_.Show(kIcPrism, ic);
  view_.Show(kIcLabel, ic);
  // "Combi" is the last row, so removing it leaves rows 0 and 1 with their meaning.
  if (s.IsPeStand()) view_.DeleteString(kMode, 2);
  if (!GroupShown()) {
    for (qzui::ControlId id : {kGroup, kStepLabel, kStep, kIcLabel, kIcPrism, kModeLabel, kMode, kPhaseLabel, kPhase})
      view_.Show(id, false);
  }
  // This stand has no properties group, so the loop above has just hidden the step list. It is
  // shown again here under another label and holds DIP distances, which is why this block must
  // follow the loop.
  if (t == kStandGyv) {
    view_.Show(kMode, false);
    view_.Show(kModeLabel, false);
    view_.Show(kStep, true);
    view_.Show(kStepLabel, true);
    view_.SetText(kStepLabel, "DIP distance: ");
    view_.ResetContent(kStep);
    for (const std::string& name : s.dipDepthNames) view_.AddString(kStep, name);
  }
  if (GroupShown()) {
    if (s.IsPeStand()) {
      view_.Show(kPhase, false);
      view_.Show(kPhaseLabel, false);
    }
    view_.ResetContent(kStep);
    for (const std::string& name : s.focusStepNames) view_.AddString(kStep, name);
  }
  if (t == kStandUjo2) BrightfieldForObjective(engine_, 1);
  view_.ResetContent(kMagnification);
  magCodes_.clear();
  // The table mixes both families; an entry is listed when its flags contain the family of this
  // stand.
  const int family = s.IsXjSeriesStand() ? kStereoMagnification : kMicroscopeMagnification;
  for (std::size_t i = 0; i < s.magnifications.size(); ++i) {
    if ((s.magnifications[i].flags & family) == 0) continue;
    view_.AddString(kMagnification, s.magnifications[i].text);
    // Skipped entries make rows and table indices differ, so the index is kept for each row. If
    // index 1 is skipped, row 1 stands for index 2 and magCodes_[1] is 2.
    magCodes_.push_back(static_cast<int>(i));
  }
}

CObjective* CWizPage3::Current() const { return stand_->turret.Objective(position_); }

void CWizPage3::SetTitle() { SetSheetTitle("Setup  -  Properties for Objective No. " + std::to_string(position_)); }

void CWizPage3::EngineStep() {
  if (stand_->standType == kStandUjo2 && UsesProcedureEngine(*stand_)) BrightfieldForObjective(engine_, position_);
}

bool CWizPage3::OnSetActive() {
  using namespace objctl;
  CStand& s = *stand_;
  // The title is not set here but by the first OnShowWindow after this activation.
  titlePending_ = 1;
  changed_ = 0;
  // OnKillActive switches learn mode off again; the two calls must stay paired.
  if (s.IsMotorizedOrOskaStand()) s.turret.SetLearnMode(true);
  if ((s.standType == kStandNewerOska || s.standType == kStandUjo2) && s.icTurretHandle != nullptr) {
    for (int i = 0; i < 4 && i < static_cast<int>(s.icTurret.codes.size()); ++i) {
      // The list survives from one activation to the next, so a name already in it is not added
      // twice.
      const std::string* name = s.icTurret.PrismName(s.icTurret.codes[static_cast<std::size_t>(i)]);
      if (name != nullptr && view_.FindStringExact(kIcPrism, -1, *name) < 0) view_.AddString(kIcPrism, *name);
    }
  }
  FramePage::OnSetActive();
  ShowPosition();
  DiscardInput();
  return true;
}

void CWizPage3::OnShowWindow(bool show) {
  if (!show || titlePending_ == 0) return;
  if (stand_->standType == kStandUjo2) EngineStep();
  SetTitle();
  titlePending_ = 0;
}

void CWizPage3::ReloadDisplay() {
  SundrellPage::ReloadDisplay();
  ShowPosition();
}

// Fills the order number and type lists side by side: the same row in both is the same lens, which
// ChooseRow and ShowPosition rely on. Code 0 or a missing lens library leaves both lists empty.
void CWizPage3::FillLensLists(int code) {
  using namespace objctl;
  view_.ResetContent(kOrderNumber);
  view_.ResetContent(kType);
  CStand& s = *stand_;
  if (code <= 0 || s.lensHandle == nullptr) return;
  // The lists are filled with what the library gives, failures unreported.
  char names[1024] = {};
  s.call().Quiet(&KyrApi::LenGetAllNamesPerMag, s.lensHandle, code, names, sizeof names);
  for (const std::string& number : s.SplitNames(BufferText(names, sizeof names), " \t")) {
    // An empty name still takes a row, otherwise the two lists would run out of step.
    view_.AddString(kOrderNumber, number.empty() ? "<NULL>" : number);
    char description[200] = {};
    s.call().Quiet(&KyrApi::LenGetDescription, s.lensHandle, description, sizeof description, number.c_str());
    std::string text = CObjective::CleanName(BufferText(description, sizeof description));
    view_.AddString(kType, text.empty() ? "<NULL>" : text);
  }
}

// Brings the controls in line with the objective at position_ and, on the stands named near the
// end, also turns the nosepiece to it. It does not save, so callers that change position_ must
// store the old objective first.
void CWizPage3::ShowPosition() {
  using namespace objctl;
  CStand& s = *stand_;
  const int t = s.standType;
  CObjective* o = Current();
  if (o == nullptr) return;
  view_.Show(kIcon, false);
  // There are number pictures up to 7; higher positions get picture 0.
  SetPicture(kIcon, position_ <= 7 ? kNumberIconFirst + position_ : 0);
  // Row 0 stays chosen when the objective's magnification is not listed for this stand.
  int entry = 0;
  for (std::size_t i = 0; i < magCodes_.size(); ++i)
    if (magCodes_[i] == o->magIndex) {
      entry = static_cast<int>(i);
      break;
    }
  view_.SetCurSel(kMagnification, entry);
  FillLensLists(entry < static_cast<int>(magCodes_.size()) ? magCodes_[static_cast<std::size_t>(entry)] : 0);
  // -1 means no lens is assigned; it clears the selection in both lists.
  const int row = o->lens == -1 ? -1 : view_.FindStringExact(kOrderNumber, -1, std::to_string(o->lens));
  view_.SetCurSel(kOrderNumber, row);
  view_.SetCurSel(kType, row);
  if (t == kStandGyv) view_.SetCurSel(kStep, CTurret::FocDipToIndex(o->dipDepth));
  if (t == kStandKev || t == kStandOska || t == kStandNewerOska || t == kStandHu || s.IsPeStand() ||
      s.IsGeneration2Stand()) {
    // A step outside the list is shown as row 0, without changing the objective.
    view_.SetCurSel(kStep, o->step >= 0 && o->step < view_.Count(kStep) ? o->step : 0);
    // An immersion of -1, not set, is shown as row 2, and a phase of -1 as row 0.
    view_.SetCurSel(kMode, o->immersion == -1 ? 2 : o->immersion);
    view_.SetCurSel(kPhase, o->phase == -1 ? 0 : o->phase);
    if ((t == kStandNewerOska || t == kStandUjo2) && s.icTurretHandle != nullptr) {
      // The objective's prism is shown also when the turret holds it nowhere now.
      const std::string* name = s.icTurret.PrismName(o->icPrism == -1 ? 0 : o->icPrism);
      int at = name != nullptr ? view_.FindStringExact(kIcPrism, -1, *name) : -1;
      if (name != nullptr && at < 0) at = view_.AddString(kIcPrism, *name);
      view_.SetCurSel(kIcPrism, at);
    }
  }
  if (t == kStandKev || t == kStandNewerOska || s.IsMotorizedStand() || s.IsKemOrHuFamilyStand())
    s.turret.ChangeObjective(TurnedPosition(t, position_, s.turret.positionCount), true);
  view_.Show(kIcon, true);
}

// Reached from the list and from a typed order number. The row is translated through magCodes_, so
// a row outside that vector is ignored.
void CWizPage3::ChooseMagnification(int entry) {
  using namespace objctl;
  CObjective* o = Current();
  if (o == nullptr || entry < 0 || entry >= static_cast<int>(magCodes_.size())) return;
  view_.SetCurSel(kMagnification, entry);
  const int code = magCodes_[static_cast<std::size_t>(entry)];
  // Choosing the same magnification again keeps the lens and its lists.
  if (code != o->magIndex) {
    FillLensLists(code);
    view_.SetCurSel(kOrderNumber, -1);
    view_.SetCurSel(kType, -1);
    // The objective number of the old magnification goes with it.
    o->lens = -1;
    o->name = "Empty";
    o->lensChanged = true;
    o->magIndex = code;
    o->magText = stand_->magnifications[static_cast<std::size_t>(code)].text;
    // The GYV stand is left out because its step list holds DIP distances, not focus steps.
    if (stand_->IsMotorizedStand() && stand_->standType != kStandGyv) {
      o->step = StepForMagnification(code);
      view_.SetCurSel(kStep, o->step);
    }
  }
  changed_ = 1;
}

// Reads one text field of a lens from the library; a failed call gives an empty string, so callers
// see it like a missing value.
std::string CWizPage3::LensData(const std::string& orderNumber, const char* key, std::int32_t size) {
  std::vector<char> buffer(static_cast<std::size_t>(size), '\0');
  if (!stand_->call()(&KyrApi::LenGetData, stand_->lensHandle, orderNumber.c_str(), key, buffer.data(), size))
    return std::string();
  return BufferText(buffer.data(), buffer.size());
}

// Copies the library's data for a lens into the objective and the controls. A property whose
// control is hidden on this stand is left as it was.
void CWizPage3::ApplyLensData(const std::string& orderNumber) {
  using namespace objctl;
  CObjective* o = Current();
  if (o == nullptr || stand_->lensHandle == nullptr) return;
  const std::string phase = plat::Upper(LensData(orderNumber, "Phase", 128));
  // Text other than these four, the empty one included, gives code 0, no phase. "PH2" gives 3, the
  // row of "PH 2".
  const int phaseCode = phase == "PH0" ? 1 : phase == "PH1" ? 2 : phase == "PH2" ? 3 : phase == "PH3" ? 4 : 0;
  if (view_.IsVisible(kPhase)) {
    view_.SetCurSel(kPhase, phaseCode);
    o->phase = phaseCode;
  }
  const std::string imm = plat::Upper(LensData(orderNumber, "ImmType", 128));
  // Unlike the phase, an unknown immersion type gives -1 and leaves the current mode alone.
  const int dim = imm == "IMM" ? 0 : imm == "DRY" ? 1 : imm == "COMBI" ? 2 : -1;
  if (view_.IsVisible(kMode) && dim >= 0) {
    view_.SetCurSel(kMode, dim);
    o->immersion = dim;
  }
  if (view_.IsVisible(kIcPrism)) {
    const std::string icr = LensData(orderNumber, "Icr", 128);
    int at = view_.FindStringExact(kIcPrism, -1, icr);
    // The library may name a prism that the turret did not supply to the list.
    if (at < 0) at = view_.InsertString(kIcPrism, 0, icr);
    view_.SetCurSel(kIcPrism, at);
    // The objective stores a code, not a name, so codes 0 to 7 are searched for the same name;
    // without a match it stays 0.
    o->icPrism = 0;
    for (int code = 0; code < 8; ++code)
      if (const std::string* name = stand_->icTurret.PrismName(code); name != nullptr && *name == icr) {
        o->icPrism = code;
        break;
      }
  }
}

// Takes over the lens in one row. Both lists are set to that row, whichever of them the user
// clicked, and a negative row changes nothing.
void CWizPage3::ChooseRow(int row) {
  using namespace objctl;
  CObjective* o = Current();
  if (o == nullptr || row < 0) return;
  view_.SetCurSel(kOrderNumber, row);
  view_.SetCurSel(kType, row);
  const std::string number = view_.ItemText(kOrderNumber, row);
  o->lens = std::atoi(number.c_str());
  o->lensChanged = true;
  o->name = view_.ItemText(kType, row);
  ApplyLensData(number);
  changed_ = 1;
}

// Runs on each edit of the order number. Five characters do nothing yet, the sixth starts the
// lookup, and a seventh is cut off.
void CWizPage3::OrderNumberTyped() {
  using namespace objctl;
  std::string text = view_.Text(kOrderNumber);
  if (text.size() > kOrderNumberLength) {
    text.resize(kOrderNumberLength);
    view_.SetText(kOrderNumber, text);
  }
  if (text.empty()) {
    view_.SetCurSel(kType, -1);
    return;
  }
  if (text.size() < kOrderNumberLength) return;
  // The list holds lenses of the current magnification, so a hit here needs no change of
  // magnification.
  const int row = view_.FindString(kOrderNumber, -1, text);
  if (row >= 0) {
    ChooseRow(row);
    return;
  }
  if (stand_->lensHandle == nullptr) return;
  // For a lens of another magnification the library is asked which one it has. Choosing that
  // refills the lists, and the number is then looked up again in the new rows.
  const std::string mag = LensData(text, "Magnification", 10);
  if (mag.empty() || mag == "Empty") return;
  const int entry = view_.FindStringExact(kMagnification, -1, mag);
  if (entry < 0) return;
  ChooseMagnification(entry);
  const int refilled = view_.FindStringExact(kOrderNumber, -1, text);
  if (refilled >= 0) ChooseRow(refilled);
}

void CWizPage3::OnCommand(const Notification& n) {
  using namespace objctl;
  CObjective* o = Current();
  if (o == nullptr) return;
  // Typing is handled first because the check below lets through nothing but selection changes.
  if (n.code == NotifyCode::EditChanged && n.id == kOrderNumber) {
    OrderNumberTyped();
    return;
  }
  if (n.code != NotifyCode::SelectionChanged) return;
  const int sel = view_.CurSel(n.id);
  switch (n.id) {
    case kMagnification:
      ChooseMagnification(sel);
      break;
    case kOrderNumber:
    case kType:
      ChooseRow(sel);
      break;
    case kStep:
      if (sel < 0) return;
      o->step = sel;
      // The list row is not the DIP depth itself, so it is converted before it is kept.
      if (stand_->standType == kStandGyv) o->dipDepth = CTurret::IndexToFocDip(sel);
      changed_ = 1;
      break;
    case kIcPrism: {
      // Rows follow the order in which names were added, so the code is found by name.
      const std::string text = view_.ItemText(kIcPrism, sel);
      o->icPrism = 0;
      for (int code = 0; code < 8; ++code)
        if (const std::string* name = stand_->icTurret.PrismName(code); name != nullptr && *name == text) {
          o->icPrism = code;
          break;
        }
      changed_ = 1;
      break;
    }
    case kMode:
      o->immersion = sel;
      changed_ = 1;
      break;
    case kPhase:
      o->phase = sel;
      changed_ = 1;
      break;
    default:
      break;
  }
}

bool CWizPage3::SaveCurrent() {
  CObjective* o = Current();
  if (o == nullptr) return true;
  // Two cases override the chosen mode just before saving: this stand stores 0, and an objective
  // with magnification index 0 stores 2.
  if (stand_->standType == kStandGyv)
    o->immersion = 0;
  else if (o->magIndex == 0)
    o->immersion = 2;
  return o->Save(position_);
}

// An objective whose save failed stays shown.
bool CWizPage3::SaveIfChanged() {
  // changed_ is cleared after a successful save and not before, so a failed one is tried again on
  // the next Next or Back.
  if (changed_ == 0) return true;
  if (!SaveCurrent()) return false;
  changed_ = 0;
  stand_->changeFlags[kChangedObjectives] = 1;
  return true;
}

std::int32_t CWizPage3::OnWizardNext() {
  CStand& s = *stand_;
  Busy(true);
  if (!SaveIfChanged()) {
    Busy(false);
    return -1;
  }
  std::int32_t result = 0;
  // With six positions, Next on 5 shows 6 and returns -1; Next on 6 takes the other branch and
  // leaves the page.
  if (position_ < s.turret.positionCount) {
    ++position_;
    // The brightfield step comes before ShowPosition, which turns the nosepiece.
    EngineStep();
    SetTitle();
    ShowPosition();
    result = -1;
  } else {
    const int t = s.standType;
    if (t == kStandKev || t == kStandNewerOska || t == kStandHu || s.IsMotorizedStand()) {
      // The orders are rebuilt once the last objective is stored, since magnifications may have
      // changed. The parfocality page walks the descending one.
      s.turret.BuildObjectiveOrderAscending();
      s.turret.CheckMagnificationSequence();
      s.turret.BuildObjectiveOrderDescending();
      PageHost* h = host();
      if (s.turret.sequenceFlag == 1 && h != nullptr) {
        const int next = sheet()->GetPageIndex(this) + 1;
        // The jump is made when the host confirms that the following page is the one about the
        // sequence.
        if (h->IsSequenceInfoPage(next)) sheet()->SetActivePage(next);
      }
    }
  }
  Busy(false);
  return result;
}

std::int32_t CWizPage3::OnWizardBack() {
  if (!SaveIfChanged()) return -1;
  // At the first position there is nothing to step back to, so the wizard leaves the page, with
  // the objective already stored.
  if (position_ <= 1) return 0;
  --position_;
  EngineStep();
  SetTitle();
  ShowPosition();
  return -1;
}

bool CWizPage3::OnKillActive() {
  CStand& s = *stand_;
  if (s.IsPeStand())
    if (PageHost* h = host()) h->ForgetParfocalityObjective();
  if (s.IsMotorizedOrOskaStand()) s.turret.SetLearnMode(false);
  FramePage::OnKillActive();
  if (s.IsKemOrHuFamilyStand()) s.turret.CloseChangeObjectiveDialog();
  return true;
}

}  // namespace sundrell
