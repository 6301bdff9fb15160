/*
 * Runs the wizard pages that describe, check and teach in the objectives of the stand's turret.
 * The pages share the stand model: the properties page edits one objective per turret position
 * and, when leaving forwards, builds the ascending and descending orders that the sequence, focus
 * and manual parfocality pages then read. The learning pages walk the turret's own learn sequence
 * instead. Pages that cover several objectives return -1 from Next or Back while another one is
 * left to show, and 0 when the sheet may leave them. Edits and learned values go into CObjective
 * and are written with Save or directly through the Kyr interface.
 */
#include "objective_pages.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>

#include "ack_mode_bracket.h"
#include "buffer_text.h"
#include "contrast_methods.h"
#include "lamp_focus_helpers.h"
#include "procedure_engine.h"
#include "stand_model.h"
#include "wizard_procedures.h"
#include "wizard_sheet.h"
#include "wizard_strings.h"

namespace sundrell {

using qzui::ControlKind;
using qzui::Notification;
using qzui::NotifyCode;

namespace {

// The cast to unsigned char is needed because std::toupper is undefined for negative values, which
// a plain char above 127 can have.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// An empty objective gets the word for empty and no suffix, even with withX. Otherwise magIndex
// picks the text from the stand's table, so an entry "40" gives "40 x"; an index past the end of
// the table falls back to the text kept in the objective.
std::string MagText(const CStand& s, const CObjective& o, bool withX) {
  if (o.IsEmpty()) return s.Text(text::kMagnificationEmpty).empty() ? "Empty" : s.Text(text::kMagnificationEmpty);
  std::string text = o.magIndex < static_cast<int>(s.magnifications.size())
                         ? s.magnifications[static_cast<std::size_t>(o.magIndex)].text
                         : o.magText;
  return withX ? text + " x" : text;
}

// The three string numbers 59177 to 59179 follow the codes 0 immersion, 1 dry and 2 combi. A
// missing string falls back to the English word; a code outside 0 to 2, such as the -1 of an unset
// objective, gives an empty text.
std::string ModeText(const CStand& s, int dim) {
  static const char* const kModes[] = {"Immersion", "Dry", "Combi"};
  if (dim < 0 || dim > 2) return std::string();
  const std::string t = s.Text(59177 + dim);
  return t.empty() ? kModes[dim] : t;
}

}  // namespace

// Allows the method for the position first, then selects it and sets it at the microscope. A null
// engine or a position below 1 does nothing, so callers may pass an engine that was never set.
void BrightfieldForObjective(qz::CUJO2VerfahrensUmschaltung* engine, int position) {
  if (engine == nullptr || position < 1) return;
  engine->SetMethodAllowed(position, qz::kMethodBF, true);
  engine->SetSelectedMethod(qz::kMethodBF);
  engine->MicSetMethod(qz::kMethodBF);
}

// ---------------------------------------------------------------- objective properties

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
  // The row numbers of these two lists are the stored codes: Dry is row 1 and immersion 1, PH 0 is
  // row 1 and phase 1, with row 0 "--" for no phase. Adding or moving an entry changes what saved
  // values mean.
  for (const char* t : {"Immersion", "Dry", "Combi"}) view_.AddString(kMode, t);
  for (const char* t : {"--", "PH 0", "PH 1", "PH 2", "PH 3"}) view_.AddString(kPhase, t);
  // These entries stand only until OnInitDialog, which empties the list and fills it from the
  // stand's own table.
  for (const char* t : {"Empty", "1", "1.25", "1.6", "2.5", "4", "5", "10", "16", "20", "25", "32", "40", "50", "63",
                        "100", "150"})
    view_.AddString(kMagnification, t);
}

// On stand type 302 the turret is turned three places on from the position being edited, wrapping
// at n. With n = 6, position 1 gives (0 + 3) % 6 + 1 = 4 and position 5 gives 2. The test for n <=
// 0 also keeps the modulo from dividing by zero.
int CWizPage3::TurnedPosition(int standType, int p, int n) {
  if (standType != 302 || n <= 0) return p;
  return (p - 1 + 3) % n + 1;
}

// The code is an index into the stand's magnification table, not the magnification itself. Higher
// codes get lower rows of the step list: code 9 gives 2, code 13 gives 1 and code 14 or more gives
// 0.
int CWizPage3::StepForMagnification(int code) {
  if (code <= 6) return 4;
  if (code <= 8) return 3;
  if (code <= 10) return 2;
  if (code <= 13) return 1;
  return 0;
}

// Stand type 91 is not among these, which is why OnInitDialog has to show the step field again for
// it after hiding the group.
bool CWizPage3::GroupShown() const {
  const int t = stand_->standType;
  return t == 1 || t == 6 || t == 11 || t == 20 || t == 21 || t == 102 || t == 112 || t == 302;
}

void CWizPage3::OnInitDialog() {
  using namespace objctl;
  CStand& s = *stand_;
  const int t = s.standType;
  // The position is reset here and not in OnSetActive, so coming back to the page shows the
  // objective that was left last.
  position_ = 1;
  const bool ic = (t == 6 || t == 302) && s.icTurretHandle != nullptr;
  view_.Show(kIcPrism, ic);
  view_.Show(kIcLabel, ic);
  // Row 2 is Combi, the last one, so taking it out leaves the codes of Immersion and Dry as they
  // are.
  if (s.IsPeStand()) view_.DeleteString(kMode, 2);
  if (!GroupShown()) {
    for (qzui::ControlId id : {kGroup, kStepLabel, kStep, kIcLabel, kIcPrism, kModeLabel, kMode, kPhaseLabel, kPhase})
      view_.Show(id, false);
  }
  // On this type the step list serves as the DIP distance list. The block has to come after the
  // hiding above, which also covers the step field and its label.
  if (t == 91) {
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
    // The row chosen here is stored unchanged as the objective's step, so the list must keep the
    // order of focusStepNames.
    view_.ResetContent(kStep);
    for (const std::string& name : s.focusStepNames) view_.AddString(kStep, name);
  }
  if (t == 302) BrightfieldForObjective(engine_, 1);
  view_.ResetContent(kMagnification);
  magCodes_.clear();
  // Stereo stands and microscopes each see just the magnifications flagged for their family. List
  // rows and table indices therefore differ, and magCodes_ maps one to the other: if entries 0, 1
  // and 3 pass the filter, row 2 stands for code 3.
  const int family = s.IsXjSeriesStand() ? kStereoMagnification : kMicroscopeMagnification;
  for (std::size_t i = 0; i < s.magnifications.size(); ++i) {
    if ((s.magnifications[i].flags & family) == 0) continue;
    view_.AddString(kMagnification, s.magnifications[i].text);
    magCodes_.push_back(static_cast<int>(i));
  }
}

// The pointer is null when the turret has no objective at the position, and the methods that use
// it test for that first.
CObjective* CWizPage3::Current() const { return stand_->turret.Objective(position_); }

void CWizPage3::SetTitle() { SetSheetTitle("Setup  -  Properties for Objective No. " + std::to_string(position_)); }

// Keeps the procedure engine on brightfield for the position now shown. OnWizardNext and
// OnWizardBack call it after changing position_ and before ShowPosition turns the turret.
void CWizPage3::EngineStep() {
  if (stand_->standType == 302 && UsesProcedureEngine(*stand_)) BrightfieldForObjective(engine_, position_);
}

bool CWizPage3::OnSetActive() {
  using namespace objctl;
  CStand& s = *stand_;
  // The title has to wait for OnShowWindow, which sets it once per activation and clears this
  // flag.
  titlePending_ = 1;
  changed_ = 0;
  // Learn mode is on only while this page is active; OnKillActive switches it off again.
  if (s.IsMotorizedOrOskaStand()) s.turret.SetLearnMode(true);
  if ((s.standType == 6 || s.standType == 302) && s.icTurretHandle != nullptr) {
    // Adds the prisms mounted in at most the first four places of the IC turret. The search before
    // adding keeps a second visit to the page, or the same prism in two places, from doubling a
    // name.
    for (int i = 0; i < 4 && i < static_cast<int>(s.icTurret.codes.size()); ++i) {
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
  if (stand_->standType == 302) EngineStep();
  SetTitle();
  titlePending_ = 0;
}

void CWizPage3::ReloadDisplay() {
  SundrellPage::ReloadDisplay();
  ShowPosition();
}

// Fills the order number and type lists in step, so that one row means the same lens in both;
// ChooseRow and ShowPosition select the same row in each. Code 0, the empty position, and a stand
// without a lens database leave both lists empty.
void CWizPage3::FillLensLists(int code) {
  using namespace objctl;
  view_.ResetContent(kOrderNumber);
  view_.ResetContent(kType);
  CStand& s = *stand_;
  if (code <= 0 || s.lensHandle == nullptr) return;
  // The buffer starts zeroed, so a call that writes nothing reads as an empty text and adds no
  // stale names.
  char names[1024] = {};
  std::uint32_t err = 0;
  kyr().LenGetAllNamesPerMag(s.lensHandle, code, names, sizeof names, &err);
  for (const std::string& number : s.SplitNames(BufferText(names, sizeof names), " \t")) {
    // An empty number or description is still added, as "<NULL>"; leaving it out would shift the
    // rows of one list against the other.
    view_.AddString(kOrderNumber, number.empty() ? "<NULL>" : number);
    char description[200] = {};
    err = 0;
    kyr().LenGetDescription(s.lensHandle, description, sizeof description, number.c_str(), &err);
    std::string text = CObjective::CleanName(BufferText(description, sizeof description));
    view_.AddString(kType, text.empty() ? "<NULL>" : text);
  }
}

// Brings the controls and the turret to position_. The lens lists depend on the magnification, so
// the magnification row is found first, the lists are filled next, and the order number is looked
// up in them last.
void CWizPage3::ShowPosition() {
  using namespace objctl;
  CStand& s = *stand_;
  const int t = s.standType;
  CObjective* o = Current();
  if (o == nullptr) return;
  // The number icon stays hidden while the page is refilled and the turret turns, and comes back
  // at the very end.
  view_.Show(kIcon, false);
  // There are number pictures for positions 1 to 7; higher positions get picture 0.
  SetPicture(kIcon, position_ <= 7 ? kNumberIconFirst + position_ : 0);
  // A magnification that is not in the filtered list shows row 0. This changes the display alone,
  // and the objective keeps its magIndex.
  int entry = 0;
  for (std::size_t i = 0; i < magCodes_.size(); ++i)
    if (magCodes_[i] == o->magIndex) {
      entry = static_cast<int>(i);
      break;
    }
  view_.SetCurSel(kMagnification, entry);
  FillLensLists(entry < static_cast<int>(magCodes_.size()) ? magCodes_[static_cast<std::size_t>(entry)] : 0);
  // A lens of -1 means that none was chosen and clears both selections.
  const int row = o->lens == -1 ? -1 : view_.FindStringExact(kOrderNumber, -1, std::to_string(o->lens));
  view_.SetCurSel(kOrderNumber, row);
  view_.SetCurSel(kType, row);
  if (t == 91) view_.SetCurSel(kStep, CTurret::FocDipToIndex(o->dipDepth));
  if (t == 1 || t == 3 || t == 6 || t == 11 || s.IsPeStand() || s.IsGeneration2Stand()) {
    // A step outside the list, such as an unset -1, is shown as row 0 without being written to the
    // objective.
    view_.SetCurSel(kStep, o->step >= 0 && o->step < view_.Count(kStep) ? o->step : 0);
    // Unset values of -1 are displayed as defaults, mode row 2 and, below, phase row 0. The
    // objective itself changes when the user picks something.
    view_.SetCurSel(kMode, o->immersion == -1 ? 2 : o->immersion);
    view_.SetCurSel(kPhase, o->phase == -1 ? 0 : o->phase);
    if ((t == 6 || t == 302) && s.icTurretHandle != nullptr) {
      // The prism is stored as a code while the list holds names in the order they were added, so
      // the row has to be found through the name.
      const std::string* name = s.icTurret.PrismName(o->icPrism == -1 ? 0 : o->icPrism);
      view_.SetCurSel(kIcPrism, name != nullptr ? view_.FindStringExact(kIcPrism, -1, *name) : -1);
    }
  }
  // The turret follows the display. On type 302 the target differs from the number shown, see
  // TurnedPosition.
  if (t == 1 || t == 6 || s.IsMotorizedStand() || s.IsKemOrHuFamilyStand())
    s.turret.ChangeObjective(TurnedPosition(t, position_, s.turret.positionCount), true);
  view_.Show(kIcon, true);
}

// Takes a list row, not a magnification code. OnCommand calls it for a choice in the list, and
// OrderNumberTyped calls it when a typed number belongs to another magnification.
void CWizPage3::ChooseMagnification(int entry) {
  using namespace objctl;
  CObjective* o = Current();
  if (o == nullptr || entry < 0 || entry >= static_cast<int>(magCodes_.size())) return;
  view_.SetCurSel(kMagnification, entry);
  const int code = magCodes_[static_cast<std::size_t>(entry)];
  // Choosing the same magnification again leaves the lens selection alone. A different one refills
  // the lens lists, and the old row no longer means the same lens, so both selections are cleared.
  if (code != o->magIndex) {
    FillLensLists(code);
    view_.SetCurSel(kOrderNumber, -1);
    view_.SetCurSel(kType, -1);
    o->magIndex = code;
    o->magText = stand_->magnifications[static_cast<std::size_t>(code)].text;
    // Motorized stands other than type 91 get a step to suit the new magnification, overwriting an
    // earlier choice; on type 91 the list holds DIP distances and must not be touched.
    if (stand_->IsMotorizedStand() && stand_->standType != 91) {
      o->step = StepForMagnification(code);
      view_.SetCurSel(kStep, o->step);
    }
  }
  changed_ = 1;
}

// Asks the lens database for one property of a lens. The size is both the length of the buffer and
// the limit given to the call; an error gives an empty text. The lens handle must not be null,
// which the callers check.
std::string CWizPage3::LensData(const std::string& orderNumber, const char* key, std::int32_t size) {
  std::vector<char> buffer(static_cast<std::size_t>(size), '\0');
  std::uint32_t err = 0;
  kyr().LenGetData(stand_->lensHandle, orderNumber.c_str(), key, buffer.data(), size, &err);
  if (Failed(err)) return std::string();
  return BufferText(buffer.data(), buffer.size());
}

// Takes over what the lens database knows about the chosen lens. A property whose control is
// hidden on this stand is left as it was in the objective.
void CWizPage3::ApplyLensData(const std::string& orderNumber) {
  using namespace objctl;
  CObjective* o = Current();
  if (o == nullptr || stand_->lensHandle == nullptr) return;
  const std::string phase = Upper(LensData(orderNumber, "Phase", 128));
  // The code is one above the PH number because row 0 means no phase: "PH2" gives 3. An unknown or
  // empty answer gives 0 and so clears an earlier phase.
  const int phaseCode = phase == "PH0" ? 1 : phase == "PH1" ? 2 : phase == "PH2" ? 3 : phase == "PH3" ? 4 : 0;
  if (view_.IsVisible(kPhase)) {
    view_.SetCurSel(kPhase, phaseCode);
    o->phase = phaseCode;
  }
  const std::string imm = Upper(LensData(orderNumber, "ImmType", 128));
  // Unlike the phase, an unknown immersion type gives -1, and the mode chosen before stays.
  const int dim = imm == "IMM" ? 0 : imm == "DRY" ? 1 : imm == "COMBI" ? 2 : -1;
  if (view_.IsVisible(kMode) && dim >= 0) {
    view_.SetCurSel(kMode, dim);
    o->immersion = dim;
  }
  if (view_.IsVisible(kIcPrism)) {
    const std::string icr = LensData(orderNumber, "Icr", 128);
    int at = view_.FindStringExact(kIcPrism, -1, icr);
    // A prism that is not mounted, and so not yet in the list, is inserted at the top to make it
    // selectable.
    if (at < 0) at = view_.InsertString(kIcPrism, 0, icr);
    view_.SetCurSel(kIcPrism, at);
    // Translates the prism name back to its code by trying codes 0 to 7. Without a match the code
    // stays 0.
    o->icPrism = 0;
    for (int code = 0; code < 8; ++code)
      if (const std::string* name = stand_->icTurret.PrismName(code); name != nullptr && *name == icr) {
        o->icPrism = code;
        break;
      }
  }
}

// Stores the lens of a row that the order number and type lists share, then fills in its database
// properties. A negative row, meaning no selection, changes nothing.
void CWizPage3::ChooseRow(int row) {
  using namespace objctl;
  CObjective* o = Current();
  if (o == nullptr || row < 0) return;
  view_.SetCurSel(kOrderNumber, row);
  view_.SetCurSel(kType, row);
  const std::string number = view_.ItemText(kOrderNumber, row);
  // A row reading "<NULL>" has no digits, so std::atoi gives 0 for it.
  o->lens = std::atoi(number.c_str());
  o->name = view_.ItemText(kType, row);
  ApplyLensData(number);
  changed_ = 1;
}

// Runs at each edit of the order number field. Nothing is looked up before the text has its full
// length of kOrderNumberLength characters; longer input is cut back to it, and an emptied field
// clears the type selection as well.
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
  const int row = view_.FindString(kOrderNumber, -1, text);
  if (row >= 0) {
    ChooseRow(row);
    return;
  }
  if (stand_->lensHandle == nullptr) return;
  // The number is not among the lenses of the current magnification. The database is asked which
  // magnification it belongs to, the page switches to that one, and the number is searched again
  // in the refilled lists. An unknown number, or a magnification this stand does not offer, leaves
  // the page as it is.
  const std::string mag = LensData(text, "Magnification", 10);
  if (mag.empty() || mag == "Empty") return;
  const int entry = view_.FindStringExact(kMagnification, -1, mag);
  if (entry < 0) return;
  ChooseMagnification(entry);
  // The row has to be searched anew because ChooseMagnification may have rebuilt the list.
  const int refilled = view_.FindStringExact(kOrderNumber, -1, text);
  if (refilled >= 0) ChooseRow(refilled);
}

void CWizPage3::OnCommand(const Notification& n) {
  using namespace objctl;
  CObjective* o = Current();
  if (o == nullptr) return;
  // Typing in the order number field arrives as an edit and not as a selection, so it is handled
  // before the filter for selections below.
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
      // On type 91 the row is a DIP distance, so its depth is stored beside the row; ShowPosition
      // converts it back with FocDipToIndex.
      if (stand_->standType == 91) o->dipDepth = CTurret::IndexToFocDip(sel);
      changed_ = 1;
      break;
    case kIcPrism: {
      // List rows are not prism codes, so the name is matched against codes 0 to 7, as in
      // ApplyLensData.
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

// Fixes the immersion code before saving: type 91 is stored as 0, and on other stands an empty
// position, magIndex 0, is stored as 2, whatever the hidden or unused mode control held.
void CWizPage3::SaveCurrent() {
  CObjective* o = Current();
  if (o == nullptr) return;
  if (stand_->standType == 91)
    o->immersion = 0;
  else if (o->magIndex == 0)
    o->immersion = 2;
  o->Save(position_);
}

std::int32_t CWizPage3::OnWizardNext() {
  CStand& s = *stand_;
  Busy(true);
  // Saving has to come before position_ moves on, because SaveCurrent writes the objective at the
  // current position.
  if (changed_ != 0) {
    SaveCurrent();
    changed_ = 0;
    s.changeFlags[kChangedObjectives] = 1;
  }
  std::int32_t result = 0;
  if (position_ < s.turret.positionCount) {
    ++position_;
    EngineStep();
    SetTitle();
    ShowPosition();
    result = -1;
  } else {
    const int t = s.standType;
    if (t == 1 || t == 6 || t == 11 || s.IsMotorizedStand()) {
      // Reached after the last position. The ascending order feeds the information page, the check
      // sets sequenceFlag, and the descending order is what the focus and manual parfocality pages
      // walk through.
      s.turret.BuildObjectiveOrderAscending();
      s.turret.CheckMagnificationSequence();
      s.turret.BuildObjectiveOrderDescending();
      CWizSheet* sheet = wizSheet();
      // A good sequence needs no information page. If that page comes next, it is made the active
      // one before 0 is returned, so that the sheet moves on from there and passes it by.
      if (s.turret.sequenceFlag == 1 && sheet != nullptr) {
        const int next = sheet->GetPageIndex(this) + 1;
        if (sheet->GetPage(next) == &sheet->pageInfo3) sheet->SetActivePage(next);
      }
    }
  }
  Busy(false);
  return result;
}

// Mirrors OnWizardNext, but builds no orders. Edits are saved even when the user leaves the page
// backwards from position 1.
std::int32_t CWizPage3::OnWizardBack() {
  if (changed_ != 0) {
    SaveCurrent();
    changed_ = 0;
    stand_->changeFlags[kChangedObjectives] = 1;
  }
  if (position_ <= 1) return 0;
  --position_;
  EngineStep();
  SetTitle();
  ShowPosition();
  return -1;
}

// Ends what the page started: learn mode goes off and, on the KEM and HU stands, the dialog for
// changing the objective is closed. On PE stands the parfocality page is also told to forget its
// current objective.
bool CWizPage3::OnKillActive() {
  CStand& s = *stand_;
  if (s.IsPeStand())
    if (CWizSheet* sheet = wizSheet()) sheet->pagePeParf.ForgetCurrentObjective();
  if (s.IsMotorizedOrOskaStand()) s.turret.SetLearnMode(false);
  FramePage::OnKillActive();
  if (s.IsKemOrHuFamilyStand()) s.turret.CloseChangeObjectiveDialog();
  return true;
}

// ---------------------------------------------------------------- sequence information

CWizPageInfo3::CWizPageInfo3() : ComponentPage("CWizPageInfo3", 143, "Information- Sequence of the Objectives") {
  using namespace seqctl;
  Add(1130, ControlKind::Static, "This is the current sequence of the objectives.");
  Add(kNotOptimal, ControlKind::Static, "This sequence is not optimal!");
  for (int i = 0; i < kPlaces; ++i) AddPicture(kCurrentSymbolFirst + i, 0, i == 0);
  for (int i = 0; i < kPlaces; ++i) Add(kCurrentTextFirst + i, ControlKind::Static, "", i == 0);
  Add(kOptimal, ControlKind::Static, "This is the optimal sequence!", true);
  for (int i = 0; i < kPlaces; ++i) AddPicture(kOptimalSymbolFirst + i, 0, i == 0);
  for (int i = 0; i < kPlaces; ++i) Add(kOptimalTextFirst + i, ControlKind::Static, "", i == 0);
  Add(1137, ControlKind::Static, "Dry Objectives", true);
  Add(1138, ControlKind::Static, "Combi Objectives");
  Add(1139, ControlKind::Static, "Immersion Objectives");
  Add(1140, ControlKind::Static, "Please go back and change your settings ! !", true);
}

void CWizPageInfo3::OnInitDialog() {
  SetTextColor(seqctl::kNotOptimal, qzui::Rgb(200, 0, 0));
  SetTextColor(seqctl::kOptimal, qzui::Rgb(0, 0, 200));
}

bool CWizPageInfo3::OnSetActive() {
  DiscardInput();
  FramePage::OnSetActive();
  Draw();
  return true;
}

// Draw takes everything from the stand model, so running it here as well as in OnSetActive gives
// the same picture.
void CWizPageInfo3::OnShowWindow(bool show) {
  if (show) Draw();
}

void CWizPageInfo3::ReloadDisplay() {
  SundrellPage::ReloadDisplay();
  Draw();
}

// Shows two rows side by side: the objectives as they sit in the turret, and the same ones sorted
// by ascendingOrder.
void CWizPageInfo3::Draw() {
  using namespace seqctl;
  CStand& s = *stand_;
  CTurret& turret = s.turret;
  const int n = turret.positionCount;
  // Handles one symbol with its text. Places beyond the turret's position count, or without an
  // objective, are hidden, since the dialog has kPlaces places for any stand.
  auto place = [&](qzui::ControlId symbol, qzui::ControlId text, int i, const CObjective* o) {
    const bool shown = i < n && o != nullptr;
    view_.Show(symbol + i, shown);
    view_.Show(text + i, shown);
    if (!shown) return;
    // Codes other than 0 and 1, so also an unset -1, get the combi symbol.
    SetPicture(symbol + i, o->immersion == 0 ? kSymbolImmersion : o->immersion == 1 ? kSymbolDry : kSymbolCombi);
    view_.SetText(text + i, MagText(s, *o, true));
  };
  // The entries of ascendingOrder count from 0 while Objective counts from 1: if the first entry
  // is 3, the objective of position 4 appears in the first optimal place. An order shorter than
  // the row hides the rest.
  for (int i = 0; i < kPlaces; ++i) {
    place(kCurrentSymbolFirst, kCurrentTextFirst, i, turret.Objective(i + 1));
    const CObjective* optimal = i < static_cast<int>(turret.ascendingOrder.size())
                                    ? turret.Objective(turret.ascendingOrder[static_cast<std::size_t>(i)] + 1)
                                    : nullptr;
    place(kOptimalSymbolFirst, kOptimalTextFirst, i, optimal);
  }
}

// ---------------------------------------------------------------- focus positions and thresholds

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
  // The success marks and the warning report something done, so they stay hidden until the
  // matching button was used.
  for (qzui::ControlId id : {kFocusMark, kFocusText, kLowerMark, kLowerText, kWarning}) view_.Show(id, false);
}

void CWizPage4::OnInitDialog() {
  using namespace focusctl;
  SetTextColor(kFocusText, qzui::Rgb(0, 128, 0));
  SetTextColor(kLowerText, qzui::Rgb(0, 128, 0));
  SetTextColor(kWarning, qzui::Rgb(200, 0, 0));
  const int t = stand_->standType;
  if (t == 91)
    for (qzui::ControlId id : {1109, 1110, 1111, 1112, static_cast<int>(kSetLower)}) view_.Show(id, false);
  if (t == 302)
    for (qzui::ControlId id : {1111, 1112}) view_.Show(id, false);
  // On type 21 the threshold part of the page is hidden and disabled, and the two explanations
  // about parfocality are shown instead. For other types the loop stops at its first pass.
  const bool pej = t == 21;
  for (qzui::ControlId id : {1170, 1168, 1169, 1091, 1109, 1110, 1009, 1111, 1112, 1121, 1124, 1132, 1131}) {
    if (!pej) break;
    view_.Enable(id, false);
    view_.Show(id, false);
  }
  view_.Show(kExplanation1, pej);
  view_.Show(kExplanation2, pej);
}

// Does nothing on type 21, whose page has no threshold part; otherwise the marks would appear on
// hidden ground.
void CWizPage4::ShowMark(qzui::ControlId picture, qzui::ControlId text, bool show) {
  if (stand_->standType == 21) return;
  view_.Show(picture, show);
  view_.Show(text, show);
  Beep();
}

// Callers switch to "Control" for raw drive values and must go back to "Microns" when they are
// done, as the positions are otherwise handled in microns.
void CWizPage4::Units(const char* unit) {
  std::uint32_t err = 0;
  kyr().ZdrSelectUnits(stand_->focusHandle, unit, &err);
  Failed(err);
}

// Gives -1 when there is no wizard sheet to ask.
std::int32_t CWizPage4::WindowPosition() {
  CWizSheet* sheet = wizSheet();
  return sheet != nullptr ? sheet->zDriveWindow().GetAbsolutePosition() : -1;
}

bool CWizPage4::OnSetActive() {
  using namespace focusctl;
  CStand& s = *stand_;
  view_.Show(kWarning, false);
  // The properties page works in learn mode; this page needs it off before it turns the turret.
  if (s.IsMotorizedOrOskaStand()) s.turret.SetLearnMode(false);
  ShowMark(kFocusMark, kFocusText, false);
  showPending_ = 1;
  FramePage::OnSetActive();
  if (s.focusHandle != nullptr) {
    qz::KyrApi& k = kyr();
    std::uint32_t err = 0;
    if (s.turret.hardwareMode != 0) {
      if (s.turret.descendingOrder.size() > 1) s.turret.BuildObjectiveOrderDescending();
      // The page starts with the first objective of the descending order. Its entries count from
      // 0, hence the + 1 for the turret position.
      if (!s.turret.descendingOrder.empty()) {
        const int first = s.turret.descendingOrder[0] + 1;
        const CObjective* o = s.turret.Objective(first);
        // On type 91 an objective whose focusLow is 0 gets the focus driven to 0 before the turret
        // turns and back to its former height afterwards. The height must be read before the first
        // move, and all of it happens in control units.
        if (s.standType == 91 && o != nullptr && o->focusLow == 0) {
          Units("Control");
          const std::int32_t z = k.ZdrGetPos(s.focusHandle, 2, &err);
          Failed(err);
          k.ZdrSetPos(s.focusHandle, 0, 2, &err);
          Failed(err);
          s.turret.ChangeObjective(first, true);
          k.ZdrSetPos(s.focusHandle, z, 2, &err);
          Failed(err);
          Units("Microns");
        } else {
          s.turret.ChangeObjective(first, true);
        }
      }
    }
    if (s.IsMotorizedStand()) {
      Units("Control");
      // A threshold that was never set is put to 0 so that the later steps have a real value. The
      // test of err keeps a failed call from being taken for an unset threshold.
      if (k.ZdrGetUpperThreshold(s.focusHandle, &err) == kUnset && err == 0) {
        k.ZdrSetUpperThreshold(s.focusHandle, 0, &err);
        Failed(err);
      }
      // Cleared because an error left over from the calls above would make the condition below
      // false and skip the lower threshold.
      err = 0;
      if (k.ZdrGetLowThreshold(s.focusHandle, &err) == kUnset && err == 0) {
        k.ZdrSetLowThreshold(s.focusHandle, 0, &err);
        Failed(err);
      }
      Units("Microns");
    }
    if (CWizSheet* sheet = wizSheet()) sheet->ShowZDriveWindow();
  }
  DiscardInput();
  return true;
}

// Brings up the Z-drive window once per activation; later show messages find the flag cleared.
void CWizPage4::OnShowWindow(bool show) {
  if (!show || showPending_ == 0) return;
  if (CWizSheet* sheet = wizSheet()) sheet->ShowZDriveWindow();
  showPending_ = 0;
}

// Makes the present height the focus level, which is the upper threshold. Motorized stands read
// the height from the drive in control units; others take it from the Z-drive window and accept it
// only above the lower threshold.
void CWizPage4::SetFocusPosition() {
  using namespace focusctl;
  CStand& s = *stand_;
  qz::KyrApi& k = kyr();
  ZdrHandle* zdr = s.focusHandle;
  auto report = [&s] { s.ReportKyrError(); };
  Busy(true);
  // The lambda below captures z by reference, so the motorized branch can replace this reading
  // with the one from the drive before it calls the lambda.
  std::int32_t z = WindowPosition();
  std::uint32_t err = 0;
  const std::int32_t low = k.ZdrGetLowThreshold(zdr, &err);
  Failed(err);
  // The focus level at z, inside the acknowledge-mode bracket.
  const auto setFocusLevel = [&] {
    // The bracket lives to the end of the lambda and so covers both the new threshold and the move
    // after it.
    qz::AckModeBracket bracket(k, s.micHandle, report);
    k.ZdrSetUpperThreshold(zdr, z, &err);
    Failed(err);
    k.ZdrSetPos(zdr, 0, 1, &err);
    Failed(err);
  };
  if (s.IsMotorizedStand()) {
    Units("Control");
    err = 0;
    z = k.ZdrGetPos(zdr, 2, &err);
    Failed(err);
    setFocusLevel();
    // The move is sent once more, this time after the bracket has ended and still in control
    // units.
    k.ZdrSetPos(zdr, 0, 1, &err);
    Failed(err);
    Units("Microns");
    ShowMark(kFocusMark, kFocusText, true);
    if (CWizSheet* sheet = wizSheet()) sheet->zDriveWindow().Refresh(false);
  } else if (low < z) {
    setFocusLevel();
    ShowMark(kFocusMark, kFocusText, true);
  } else {
    MessageBox(Str(59173, "For the focus level  you must use an z-value above the lower threshold  !  "), "ERROR");
  }
  s.changeFlags[kChangedFocusThresholds] = 1;
  Busy(false);
}

// Counterpart of SetFocusPosition for the lower limit. The height comes from the drive on
// motorized stands and is not compared there; on others it must lie strictly below the upper
// threshold, so with an upper threshold of 500 a height of 499 is taken and 500 is refused with a
// message.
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
  // Tells whether the threshold was accepted, because the success mark may appear only then.
  const auto setLowerThreshold = [&] {
    qz::AckModeBracket bracket(k, s.micHandle, report);
    err = 0;
    k.ZdrSetLowThreshold(zdr, z, &err);
    return !Failed(err);
  };
  if (s.IsMotorizedStand()) {
    Units("Control");
    err = 0;
    z = k.ZdrGetPos(zdr, 2, &err);
    Failed(err);
    const bool ok = setLowerThreshold();
    Units("Microns");
    if (ok) ShowMark(kLowerMark, kLowerText, true);
    if (CWizSheet* sheet = wizSheet()) sheet->zDriveWindow().Refresh(false);
  } else if (z < upper) {
    const bool ok = setLowerThreshold();
    if (ok) ShowMark(kLowerMark, kLowerText, true);
  } else {
    MessageBox(Str(59172, "For the lower threshold you must use an z-value below the focus level !  "), "ERROR");
  }
  s.changeFlags[kChangedFocusThresholds] = 1;
}

// Works in control units from start to end. The two thresholds are read before the lens data is
// changed and written back after it.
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
    // On types 1 and 6 the neutral value is the upper threshold itself, stored through the
    // objective. On the other types a 0 is written straight into the turret's lens data.
    if (s.standType == 1 || s.standType == 6) {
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
  // A threshold of 0 or less is not written back.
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
  if (CWizSheet* sheet = wizSheet()) sheet->HideZDriveWindow();
  Busy(false);
  return 0;
}

// Hides the focus mark and the Z-drive window before leaving, then applies the same skip as the
// properties page does going forwards.
std::int32_t CWizPage4::OnWizardBack() {
  using namespace focusctl;
  Busy(true);
  ShowMark(kFocusMark, kFocusText, false);
  CWizSheet* sheet = wizSheet();
  if (sheet != nullptr) {
    sheet->HideZDriveWindow();
    // A good sequence skips the information page going back as well.
    const int before = sheet->GetPageIndex(this) - 1;
    if (stand_->turret.sequenceFlag == 1 && sheet->GetPage(before) == &sheet->pageInfo3) sheet->SetActivePage(before);
  }
  Busy(false);
  return 0;
}

// ---------------------------------------------------------------- parfocality (manual stands)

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

// The index counts places in the descending order, not turret positions. It is set once here, so
// returning to the page goes on where it was left.
void CWizPage5::OnInitDialog() { index_ = 1; }

bool CWizPage5::OnSetActive() {
  DiscardInput();
  count_ = stand_->turret.positionCount;
  view_.Show(parfctl::kRaise, false);
  firstShow_ = 1;
  learned_ = immersionPrepared_ = raisePending_ = 0;
  // Matches neither group 0 nor group 1, so the first objective loaded counts as the start of a
  // new group.
  lastGroup_ = -1;
  stand_->turret.pageFlags = {0, 0};
  FramePage::OnSetActive();
  DiscardInput();
  return true;
}

// The first objective is loaded here, not in OnSetActive. Load clears firstShow_, so later show
// messages do not load it again. The search for a filled position stops at the last place at the
// latest.
void CWizPage5::OnShowWindow(bool show) {
  if (!show || firstShow_ == 0) return;
  // Empty positions are never shown.
  for (;;) {
    const CObjective* o = ObjectiveAt(index_, nullptr);
    if ((o != nullptr && o->magIndex > 0) || index_ >= count_) break;
    ++index_;
  }
  Load();
  if (index_ == 1 || index_ == count_)
    if (CWizSheet* sheet = wizSheet()) sheet->ShowZDriveWindow();
}

// Turns a place in the descending order into a turret position: with the order {2, 0, 1}, place 1
// is position 3. Out of range it returns null and leaves the position untouched, so callers start
// theirs at 0.
CObjective* CWizPage5::ObjectiveAt(int index, int* position) const {
  const auto& order = stand_->turret.descendingOrder;
  if (index < 1 || index > static_cast<int>(order.size())) return nullptr;
  const int p = order[static_cast<std::size_t>(index - 1)] + 1;
  if (position != nullptr) *position = p;
  return stand_->turret.Objective(p);
}

// Lowers the focus by kImmersionDrop to make room for preparing the specimen, but no further than
// the lower threshold. With z = 1000, a threshold of 800 and a larger drop than 200, it moves by
// 200 and stops at 800. The distance really used is kept for Raise.
void CWizPage5::LowerFocus() {
  CStand& s = *stand_;
  qz::KyrApi& k = kyr();
  qz::AckModeBracket bracket(k, s.micHandle, [&s] { s.ReportKyrError(); });
  std::uint32_t err = 0;
  const std::int32_t low = k.ZdrGetLowThreshold(s.focusHandle, &err);
  Failed(err);
  err = 0;
  const std::int32_t z = k.ZdrGetPos(s.focusHandle, 2, &err);
  Failed(err);
  std::int32_t d = parfctl::kImmersionDrop;
  if (z - parfctl::kImmersionDrop < low) d = std::abs(z - low);
  err = 0;
  k.ZdrSetPos(s.focusHandle, z - d, 2, &err);
  Failed(err);
  lowered_ = d;
}

// Undoes LowerFocus by exactly the distance it moved and gives the Learn button back. It runs from
// its button, or from Step if the user goes on without pressing it; raisePending_ keeps it from
// raising twice.
void CWizPage5::Raise() {
  using namespace parfctl;
  if (raisePending_ == 0) return;
  CStand& s = *stand_;
  qz::KyrApi& k = kyr();
  {
    qz::AckModeBracket bracket(k, s.micHandle, [&s] { s.ReportKyrError(); });
    std::uint32_t err = 0;
    const std::int32_t z = k.ZdrGetPos(s.focusHandle, 2, &err);
    Failed(err);
    err = 0;
    k.ZdrSetPos(s.focusHandle, z + lowered_, 2, &err);
    Failed(err);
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
  // Combi objectives count with the dry ones in group 0; immersion alone is group 1.
  const int group = o->immersion == kDimImmersion ? 1 : 0;
  const bool opens = firstShow_ != 0 || lastGroup_ != group;
  firstShow_ = 0;
  // Learn is open for the first objective of a group. For further ones in the same group it opens
  // only after a value has been learned, which Step records in pageFlags when leaving that
  // objective.
  view_.Enable(kLearn, opens || s.turret.pageFlags[0] != 0 || s.turret.pageFlags[1] != 0);
  bool prepared = false;
  if (group == 0) {
    // Back among the dry objectives, the preparation is due again before the next immersion
    // objective.
    immersionPrepared_ = 0;
  } else if (immersionPrepared_ == 0 && s.fDrive.hardwareMode != 0) {
    // Learn is locked until the focus has been raised, since a height learned while lowered would
    // be wrong. This has to follow the general enabling above, which would otherwise open the
    // button again.
    LowerFocus();
    raisePending_ = 1;
    view_.Show(kRaise, true);
    view_.Enable(kLearn, false);
    view_.SetText(kInstruction,
                  Str(112, "Please prepare your specimen for the immersion objectives, then press the <Raise> - button ."));
    view_.Show(kNextHint, false);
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
  if (t == 1 || t == 6 || t == 2 || t == 11 || s.IsGeneration2Stand()) {
    std::uint32_t err = 0;
    // The turret's mode is changed only when it contradicts the objective: 1 becomes 0 for an
    // immersion objective and 0 becomes 1 for a dry one. Combi objectives keep whichever mode is
    // set.
    const std::int32_t mode = kyr().TurGetImmDryMode(s.turretHandle, &err);
    Failed(err);
    err = 0;
    if (mode == 1 && o->immersion == kDimImmersion) kyr().TurSetImmDryMode(s.turretHandle, 0, &err);
    if (mode == 0 && o->immersion == kDimDry) kyr().TurSetImmDryMode(s.turretHandle, 1, &err);
    Failed(err);
    // The second argument is false only when this call has just lowered the focus for the
    // preparation.
    s.turret.ChangeObjective(position, !prepared);
  }
}

// Stores the height shown in the Z-drive window as the objective's parfocality. A height of -1
// means there is no reading and stores nothing. Step later turns learned_ into the change flag and
// the flag of the group.
void CWizPage5::Learn() {
  CWizSheet* sheet = wizSheet();
  const std::int32_t z = sheet != nullptr ? sheet->zDriveWindow().GetAbsolutePosition() : -1;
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

// Goes to the next filled place in the given direction, 1 or -1, and returns -1 to keep the page.
// When no filled place is left it hides the Z-drive window and returns 0.
std::int32_t CWizPage5::Step(int direction) {
  CStand& s = *stand_;
  CWizSheet* sheet = wizSheet();
  Busy(true);
  // Must run before Load, which replaces lastGroup_ with the group of the next objective.
  if (learned_ != 0) {
    s.changeFlags[kChangedObjectives] = 1;
    learned_ = 0;
    if (lastGroup_ >= 0) s.turret.pageFlags[static_cast<std::size_t>(lastGroup_)] = 1;
  }
  // The focus has to be back at its height before the turret turns to another objective.
  if (raisePending_ != 0) Raise();
  const int end = direction > 0 ? count_ : 1;
  if (index_ == end && sheet != nullptr) sheet->HideZDriveWindow();
  while (direction > 0 ? index_ < count_ : index_ > 1) {
    index_ += direction;
    const CObjective* o = ObjectiveAt(index_, nullptr);
    if (o != nullptr && o->magIndex > 0) {
      Load();
      Busy(false);
      return -1;
    }
  }
  if (sheet != nullptr) sheet->HideZDriveWindow();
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

// ---------------------------------------------------------------- learning pages of the motorized stands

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
  // The gyv page learns parfocality, home position and illumination with a button for each; the
  // other page learns all it needs with one. Indicator n always means picture kPictureFirst + n
  // and text kTextFirst + n.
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

// On type 302 with the procedure engine, the page puts brightfield on for an objective before
// showing it.
bool LearnPage::Trdia8() const { return stand_->standType == 302 && UsesProcedureEngine(*stand_); }

void LearnPage::OnInitDialog() {
  using namespace parfctl;
  // Stays 0 until a parfocality has been learned. That first one is the reference for the other
  // objectives, see ReferenceStep.
  reference_ = 0;
  index_ = 1;
  for (int i = 0; i < (gyv_ ? 3 : 1); ++i) SetTextColor(kTextFirst + i, kSuccessGreen);
  SetTextColor(kWarning, qzui::Rgb(250, 0, 0));
  if (!gyv_ && Trdia8()) BrightfieldForObjective(engine_, stand_->turret.LearnSequencePosition(1));
}

// The index is a place in the turret's learn sequence. The turret position is passed back even
// when there is no objective there.
CObjective* LearnPage::ObjectiveAt(int index, int* position) const {
  const int p = stand_->turret.LearnSequencePosition(index);
  if (position != nullptr) *position = p;
  return stand_->turret.Objective(p);
}

bool LearnPage::IsEmptyAt(int index) const {
  const CObjective* o = ObjectiveAt(index, nullptr);
  return o == nullptr || o->IsEmpty();
}

// Opens or closes the component windows together: the Z-drive always, the transmitted light window
// only on KEV2 and HU2 stands that have the diaphragm module, the lamp window on motorized stands
// with a lamp.
void LearnPage::ShowWindows(bool show) {
  CWizSheet* sheet = wizSheet();
  if (sheet == nullptr) return;
  CStand& s = *stand_;
  if (show) sheet->ShowZDriveWindow(); else sheet->HideZDriveWindow();
  if (!gyv_ && s.IsKev2OrHu2Stand() && s.trdiamodHandle != nullptr) {
    if (show) sheet->ShowTransLightWindow(); else sheet->HideTransLightWindow();
  }
  if (s.IsMotorizedStand() && s.lamp1Handle != nullptr) sheet->ShowLampWindow(show);
}

void LearnPage::ShowIndicator(int n, bool show) {
  view_.Show(parfctl::kPictureFirst + n, show);
  view_.Show(parfctl::kTextFirst + n, show);
}

// Reads the height in control units and switches back to microns even if the reading failed. The
// result is -1 without a focus drive or on an error, and callers must not store that value.
std::int32_t LearnPage::ReadFocus() {
  CStand& s = *stand_;
  if (s.focusHandle == nullptr) return -1;
  qz::KyrApi& k = kyr();
  std::uint32_t err = 0;
  k.ZdrSelectUnits(s.focusHandle, "Control", &err);
  Failed(err);
  err = 0;
  std::int32_t z = k.ZdrGetPos(s.focusHandle, 2, &err);
  if (Failed(err)) z = -1;
  err = 0;
  k.ZdrSelectUnits(s.focusHandle, "Microns", &err);
  Failed(err);
  return z;
}

bool LearnPage::OnSetActive() {
  CStand& s = *stand_;
  Busy(true);
  for (int i = 0; i < 3; ++i)
    if (view_.Has(parfctl::kPictureFirst + i)) ShowIndicator(i, false);
  count_ = s.turret.positionCount;
  index_ = std::max(index_, 1);
  // Empty places at the start are skipped, but only from place 1; on a later visit the page keeps
  // its place. Giving up returns false before a component window is opened.
  if (index_ == 1) {
    int i = 1;
    while (i < count_ && IsEmptyAt(i)) ++i;
    if (i >= count_) {
      Busy(false);
      return false;
    }
    index_ = i;
  }
  lastShown_ = index_;
  ShowWindows(true);
  // The objective itself is loaded by OnShowWindow, which clears this flag.
  refreshOnShow_ = 1;
  FramePage::OnSetActive();
  // Has to be read before the move below changes the height on the gyv page.
  focusPosition_ = ReadFocus();
  if (gyv_) {
    if (s.focusHandle != nullptr) {
      std::uint32_t err = 0;
      kyr().ZdrSetPos(s.focusHandle, 0, 1, &err);
      Failed(err);
    }
    if (index_ == 1 || index_ == count_) {
      if (CWizSheet* sheet = wizSheet()) {
        sheet->ShowZDriveWindow();
        if (s.lamp1Handle != nullptr) sheet->ShowLampWindow(true);
      }
    }
  }
  if (s.IsMotorizedStand()) s.turret.SetLearnMode(false);
  Busy(false);
  if (!gyv_ && s.IsKev2OrHu2Stand() && s.trdiamodHandle != nullptr)
    if (CWizSheet* sheet = wizSheet()) sheet->ShowTransLightWindow();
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

// The wording depends on reference_: until a reference exists the page asks for one and shows the
// warning, afterwards it asks to learn. Stands that are not motorized keep the texts from the
// constructor.
void LearnPage::SetTexts() {
  using namespace parfctl;
  CStand& s = *stand_;
  if (!s.IsMotorizedStand()) return;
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
    } else if (s.standType == 302) {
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
  int position = 0;
  ObjectiveAt(index_, &position);
  SetSheetTitle(title + std::to_string(position));
}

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
    // The bracket covers the turning of the turret and ends with this block, before the immersion
    // mode is handled.
    qz::AckModeBracket bracket(kyr(), s.micHandle, [&s] { s.ReportKyrError(); });
    s.turret.ChangeObjective(position, true);
  }
  if (!gyv_) {
    view_.Enable(kLearn, !o->IsEmpty());
    std::uint32_t err = 0;
    // Follows the same rule as CWizPage5::Load: only a contradiction between mode and objective is
    // corrected, and combi keeps the mode.
    const std::int32_t mode = kyr().TurGetImmDryMode(s.turretHandle, &err);
    Failed(err);
    err = 0;
    if (mode == 1 && o->immersion == kDimImmersion) kyr().TurSetImmDryMode(s.turretHandle, 0, &err);
    if (mode == 0 && o->immersion == kDimDry) kyr().TurSetImmDryMode(s.turretHandle, 1, &err);
    Failed(err);
    const int t = s.standType;
    // Asks for the position again now that the immersion mode may have changed.
    if (t == 1 || t == 6 || s.IsPeStand() || s.IsGeneration2Stand()) s.turret.ChangeObjective(position, true);
  } else {
    const bool on = s.IsMotorizedStand() && !o->IsEmpty();
    view_.Enable(kLearn, on);
    view_.Enable(kHome, on);
    // Generation 2 stands have no separate illumination step, so the button is disabled and
    // hidden.
    view_.Enable(kIllumination, on && !s.IsGeneration2Stand());
    view_.Show(kIllumination, !s.IsGeneration2Stand());
  }
  if (CWizSheet* sheet = wizSheet(); sheet != nullptr && sheet->zDriveWindow().IsCreated())
    sheet->zDriveWindow().ReloadStepWidth();
}

// Runs when the first objective of a visit has been learned; z is its new parfocality and p the
// one before. Values are written to the turret's lens data, while the parfocality fields of the
// other objectives stay as they are.
void LearnPage::ReferenceStep(std::int32_t z, std::int32_t p) {
  CStand& s = *stand_;
  qz::KyrApi& k = kyr();
  const int learned = s.turret.LearnSequencePosition(index_);
  const int n = static_cast<int>(s.turret.learnSequence.size());
  for (int i = 1; i <= n; ++i) {
    int position = 0;
    const CObjective* o = ObjectiveAt(i, &position);
    if (o == nullptr || (o->parfocality > 0 && !o->IsEmpty())) continue;
    std::uint32_t err = 0;
    k.TurSetLensPosData(s.turretHandle, 2, position, "Parf", z, &err);
    Failed(err);
  }
  // Without an earlier value there is no difference to carry over to the others.
  if (p <= 0) return;
  // Shifts the other objectives by the same amount so that their distances to the learned one
  // remain. With p = 1000 and z = 1200, an objective at 1500 is written as 1700. The learned
  // position is left out because it already holds z.
  for (int i = 1; i <= n; ++i) {
    int position = 0;
    const CObjective* o = ObjectiveAt(i, &position);
    if (o == nullptr || position == learned) continue;
    std::uint32_t err = 0;
    k.TurSetLensPosData(s.turretHandle, 2, position, "Parf", o->parfocality + (z - p), &err);
    Failed(err);
  }
}

// Handles the Learn button of both pages. The one-button page also stores lamp and diaphragm
// values and saves the whole objective; the gyv page writes the parfocality alone and leaves the
// rest to its other two buttons.
void LearnPage::LearnParfocality() {
  CStand& s = *stand_;
  qz::KyrApi& k = kyr();
  int position = 0;
  CObjective* o = ObjectiveAt(index_, &position);
  if (o == nullptr) return;
  const std::int32_t z = ReadFocus();
  // The old value must be kept before it is overwritten, as ReferenceStep needs the difference.
  const std::int32_t p = o->parfocality;
  ZdrHandle* zdr = s.focusHandle;
  auto moveToZero = [&] {
    std::uint32_t err = 0;
    k.ZdrSetPos(zdr, 0, 1, &err);
    Failed(err);
  };
  // Makes the present height the upper threshold. It works in control units and skips the
  // threshold if the height could not be read, then returns to microns.
  auto setZero = [&] {
    std::uint32_t err = 0;
    k.ZdrSelectUnits(zdr, "Control", &err);
    const std::int32_t now = k.ZdrGetPos(zdr, 2, &err);
    if (!Failed(err)) {
      k.ZdrSetUpperThreshold(zdr, now, &err);
      Failed(err);
    }
    err = 0;
    k.ZdrSelectUnits(zdr, "Microns", &err);
  };
  if (!gyv_) {
    if (zdr != nullptr) {
      if (z != -1) {
        o->parfocality = z;
        std::uint32_t err = 0;
        k.TurSetLensPosData(s.turretHandle, 2, position, "Parf", z, &err);
        Failed(err);
        if (reference_ == 0) ReferenceStep(z, p);
      }
      // Only the first place in the sequence sets the threshold. It has to do so before
      // moveToZero, which changes the height that setZero reads.
      if (index_ == 1 && (s.IsPeStand() || s.IsGeneration2Stand())) setZero();
      moveToZero();
    }
    ShowWindows(true);
    if (s.lamp1Handle != nullptr) {
      int error = 0;
      const int brightness = qz::GetLampBrightnessInControlUnits(k, s.lamp1Handle, &error);
      // A brightness of -1 means that none could be read, and the earlier setting stays.
      if (brightness != -1) o->lampSetting = brightness;
    }
    if (s.trdiamodHandle != nullptr) {
      // PE stands give just the aperture, read from the module itself. KEV2 and HU2 stands take
      // aperture, field diaphragm and condenser top from the transmitted light window.
      if (s.IsPeStand()) {
        std::uint32_t err = 0;
        const std::int32_t aperture = k.TrdGetApertureDiaPos(s.trdiamodHandle, &err);
        if (!Failed(err)) o->apertureDia = aperture;
      } else if (s.IsKev2OrHu2Stand()) {
        if (CWizSheet* sheet = wizSheet()) sheet->transLightWindow().GetValues(o->apertureDia, o->fieldDia, o->conTop);
      }
    }
    // The check mark appears only when the save succeeded.
    if (o->Save(position)) ShowIndicator(0, true);
  } else {
    if (z != -1) {
      o->parfocality = z;
      std::uint32_t err = 0;
      k.TurSetLensPosData(s.turretHandle, 2, position, "Parf", z, &err);
      if (!Failed(err)) ShowIndicator(0, true);
      if (reference_ == 0) ReferenceStep(z, p);
    }
    if (index_ == 1 && s.IsMotorizedStand() && zdr != nullptr) setZero();
    if (zdr != nullptr) moveToZero();
    if (CWizSheet* sheet = wizSheet()) sheet->ShowZDriveWindow();
  }
  // The following objectives are learned without ReferenceStep, and SetTexts changes the title,
  // instruction and button from setting a reference to learning.
  reference_ = 1;
  SetTexts();
}

// Stores how far the home position lies below the upper threshold, in control units: with a
// threshold of 5000 and a height of 4200, focusLow becomes 800. A height above the threshold
// counts as 0. Afterwards the units go back to microns and the focus returns to 0.
void LearnPage::LearnHome() {
  CStand& s = *stand_;
  qz::KyrApi& k = kyr();
  int position = 0;
  CObjective* o = ObjectiveAt(index_, &position);
  if (o == nullptr || s.focusHandle == nullptr) return;
  std::uint32_t err = 0;
  k.ZdrSelectUnits(s.focusHandle, "Control", &err);
  Failed(err);
  err = 0;
  const std::int32_t u = k.ZdrGetUpperThreshold(s.focusHandle, &err);
  Failed(err);
  err = 0;
  const std::int32_t z = k.ZdrGetPos(s.focusHandle, 2, &err);
  Failed(err);
  o->focusLow = std::max(u - z, 0);
  err = 0;
  k.TurSetLensPosData(s.turretHandle, 2, position, "FocLow", o->focusLow, &err);
  if (!Failed(err)) ShowIndicator(1, true);
  err = 0;
  k.ZdrSelectUnits(s.focusHandle, "Microns", &err);
  Failed(err);
  err = 0;
  k.ZdrSetPos(s.focusHandle, 0, 1, &err);
  Failed(err);
}

// Reads the lamp's brightness and writes it straight to the turret's lens data as "LmpSet".
// Without a lamp or a turret it does nothing.
void LearnPage::LearnIllumination() {
  CStand& s = *stand_;
  if (s.lamp1Handle == nullptr || s.turretHandle == nullptr) return;
  int position = 0;
  CObjective* o = ObjectiveAt(index_, &position);
  if (o == nullptr) return;
  std::uint32_t err = 0;
  o->lampSetting = kyr().LmpGetBrightness(s.lamp1Handle, &err);
  Failed(err);
  err = 0;
  kyr().TurSetLensPosData(s.turretHandle, 2, position, "LmpSet", o->lampSetting, &err);
  if (!Failed(err)) ShowIndicator(2, true);
}

void LearnPage::OnCommand(const Notification& n) {
  if (n.code != NotifyCode::Clicked) return;
  if (n.id == parfctl::kLearn) LearnParfocality();
  // These two buttons exist only on the gyv page.
  if (gyv_ && n.id == parfctl::kHome) LearnHome();
  if (gyv_ && n.id == parfctl::kIllumination) LearnIllumination();
}

std::int32_t LearnPage::OnWizardNext() { return Step(1); }

std::int32_t LearnPage::OnWizardBack() { return Step(-1); }

// Moves on by step to the next objective that is not empty and shows it (-1,
// the page stays); with none left, back to the one shown last (0).
std::int32_t LearnPage::Step(int step) {
  Busy(true);
  for (int i = 0; i < (gyv_ ? 3 : 1); ++i) ShowIndicator(i, false);
  const auto more = [this, step] { return step > 0 ? index_ < count_ : index_ > 1; };
  // At the end of the sequence the component windows are closed at once, before the page is left.
  if (!more()) ShowWindows(false);
  while (more()) {
    index_ += step;
    if (IsEmptyAt(index_)) continue;
    if (!gyv_ && Trdia8()) BrightfieldForObjective(engine_, stand_->turret.LearnSequencePosition(index_));
    Load();
    ShowWindows(true);
    if (step > 0) {
      // Going forwards the height is read from the drive, going back it is taken from the Z-drive
      // window.
      focusPosition_ = ReadFocus();
    } else if (CWizSheet* sheet = wizSheet()) {
      focusPosition_ = sheet->zDriveWindow().GetAbsolutePosition();
    }
    Busy(false);
    lastShown_ = index_;
    return -1;
  }
  // The loop may have run over empty places up to the end, so the index goes back to the objective
  // the user saw last; a return to the page then starts there.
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
  // Leaving the page ends the reference, so the next visit asks for a new one.
  reference_ = 0;
  return true;
}

}  // namespace sundrell
