/*
 * Runs wizard pages that each set up one component of the stand. OnSetActive fills the controls
 * from the stand model or the device library, and OnCommand takes the user's choices into members
 * or the model. The IC turret, top lens, Koehler and filter cube pages mark a change and store it
 * on Next or Back, while the stage and tube optic pages write at once. The Koehler and filter cube
 * pages serve several positions: Next and Back store the current one, step on and return -1, and
 * return 0 only past either end.
 */
#include "component_pages.h"

#include <cstdio>

#include "buffer_text.h"
#include "stand_model.h"
#include "wizard_sheet.h"

namespace sundrell {

using qzui::ControlKind;
using qzui::Notification;
using qzui::NotifyCode;

namespace {

// An index outside the stand's list, such as -1, gives an empty text, so an objective without a
// known magnification can still be shown.
std::string MagnificationName(const CStand& s, int index) {
  if (index < 0 || index >= static_cast<int>(s.magnifications.size())) return std::string();
  return s.magnifications[static_cast<std::size_t>(index)].text;
}

}  // namespace

// ---------------------------------------------------------------- IC turret

CWizPage21::CWizPage21() : ComponentPage("CWizPage21", 771, "IC Turret", false) {
  for (int i = 0; i < 4; ++i) {
    Add(1270 + i, ControlKind::Static, "Pos. " + std::to_string(i + 1) + " ", true);
    Add(icctl::kListFirst + i, ControlKind::ComboBox);
    Add(icctl::kMarkFirst + i, ControlKind::Static, " ");
    // The entry's index is the code kept in icTurret.codes: "--" is 0, "H" is 1 and "F" is 7.
    // Another order here would give the stored codes another meaning.
    for (const char* t : {"--", "H", "A", "B", "C", "D", "E", "F"}) view_.AddString(icctl::kListFirst + i, t);
  }
  Add(1274, ControlKind::Static, "Remark -> The indicator \"H\" means brightfield!", true);
}

bool CWizPage21::OnSetActive() {
  active_ = true;
  changed_ = 0;
  // Cleared on entry and raised again by Save, so the flag stands for what this visit to the page
  // has written.
  stand_->changeFlags[kChangedIcTurret] = 0;
  const auto& codes = stand_->icTurret.codes;
  for (int i = 0; i < 4; ++i)
    view_.SetCurSel(icctl::kListFirst + i, i < static_cast<int>(codes.size()) ? codes[static_cast<std::size_t>(i)] : 0);
  MarkPosition();
  DiscardInput();
  return true;
}

// The turret counts positions from 1 and the controls count from 0, so position 2 puts the arrow
// at kMarkFirst + 1. After an error or a position outside 1 to 4 the marks stay as they were.
// Otherwise all four are rewritten, which also clears the former arrow.
void CWizPage21::MarkPosition() {
  std::uint32_t err = 0;
  const std::int32_t pos = kyr().IctGetPos(stand_->icTurretHandle, &err);
  if (err != 0 || pos < 1 || pos > 4) return;
  for (int i = 0; i < 4; ++i)
    view_.SetText(icctl::kMarkFirst + i, i + 1 == pos ? Str(59222, "<-  Selected position") : " ");
}

void CWizPage21::ReloadDisplay() {
  SundrellPage::ReloadDisplay();
  // The report can arrive while another page is up. Nothing is lost then, because OnSetActive
  // marks the position itself.
  if (active_) MarkPosition();
}

void CWizPage21::OnCommand(const Notification& n) {
  if (n.code != NotifyCode::SelectionChanged || n.id < icctl::kListFirst || n.id > icctl::kListFirst + 3) return;
  const std::size_t i = static_cast<std::size_t>(n.id - icctl::kListFirst);
  int code = view_.CurSel(n.id);
  // No selection counts as code 0, and the list is set to that entry so that it agrees with what
  // is stored.
  if (code < 0) {
    code = 0;
    view_.SetCurSel(n.id, 0);
  }
  auto& codes = stand_->icTurret.codes;
  // A short code list grows with zeros up to the changed position: with one code stored, a choice
  // in the third list makes it three long with 0 in the middle.
  if (codes.size() <= i) codes.resize(i + 1, 0);
  codes[i] = static_cast<std::uint16_t>(code);
  changed_ = 1;
}

// Next and Back both come through here, so a choice is kept whichever way the page is left.
// Without a choice neither the data nor the flag is touched.
void CWizPage21::Save() {
  if (changed_ == 0) return;
  stand_->icTurret.Save();
  stand_->changeFlags[kChangedIcTurret] = 1;
}

std::int32_t CWizPage21::OnWizardNext() {
  Busy(true);
  Save();
  Busy(false);
  return 0;
}

std::int32_t CWizPage21::OnWizardBack() {
  Save();
  return 0;
}

bool CWizPage21::OnKillActive() {
  active_ = false;
  return true;
}

// ---------------------------------------------------------------- condenser top lens

CWizPage51::CWizPage51() : ComponentPage("CWizPage51", 133, "Setup -  Toplens Type") {
  using namespace toplensctl;
  Add(1150, ControlKind::Static, "Please select the top lens of the condenser:");
  Add(kR1, ControlKind::RadioButton, "  Toplens NA 0.90 R1  ", true);
  Add(kOil, ControlKind::RadioButton, "  Toplens NA 1.40 Oil  ", true);
  Add(kR15, ControlKind::RadioButton, "  Toplens NA 0.50 R15  ", true);
  view_.DeclareRadioGroup({kR1, kOil, kR15});
}

// The library's types 1 to 3 become selections 0 to 2. Without a trdiamodHandle, or with a type
// outside that range, R1 is shown. changed_ stays 0 in that case too, so merely passing through
// the page writes nothing.
bool CWizPage51::OnSetActive() {
  DiscardInput();
  changed_ = 0;
  std::int32_t type = 1;
  if (stand_->trdiamodHandle != nullptr) {
    std::uint32_t err = 0;
    type = kyr().TrdGetTopLensType(stand_->trdiamodHandle, &err);
    Failed(err);
  }
  if (type < 1 || type > 3) type = 1;
  selection_ = type - 1;
  // The three ids are not consecutive, so this table in the order of the library's types links
  // button and type.
  const qzui::ControlId ids[] = {toplensctl::kR1, toplensctl::kOil, toplensctl::kR15};
  for (int i = 0; i < 3; ++i) view_.SetCheck(ids[i], i == selection_ ? 1 : 0);
  return true;
}

void CWizPage51::OnCommand(const Notification& n) {
  if (n.code != NotifyCode::Clicked) return;
  const qzui::ControlId ids[] = {toplensctl::kR1, toplensctl::kOil, toplensctl::kR15};
  for (int i = 0; i < 3; ++i) {
    if (n.id != ids[i]) continue;
    // A click on the button already chosen does not count as a change, which spares Store a write
    // to the stand.
    if (i != selection_) {
      selection_ = i;
      changed_ = 1;
    }
    for (int j = 0; j < 3; ++j) view_.SetCheck(ids[j], j == selection_ ? 1 : 0);
  }
}

// Turns the index back into the library's type: Oil is selection 1 and is sent as 2. Clearing
// changed_ keeps a later Next or Back from sending the same choice again.
void CWizPage51::Store() {
  if (changed_ == 0) return;
  Busy(true);
  std::uint32_t err = 0;
  kyr().TrdSetTopLensType(stand_->trdiamodHandle, selection_ + 1, &err);
  Failed(err);
  Busy(false);
  changed_ = 0;
}

std::int32_t CWizPage51::OnWizardNext() {
  Store();
  return 0;
}

std::int32_t CWizPage51::OnWizardBack() {
  Store();
  return 0;
}

// ---------------------------------------------------------------- Koehler illumination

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

// OnSetActive leaves position_ alone, so coming back from the following page shows the last
// objective again and Back walks down from there.
void CWizPage6::OnInitDialog() { position_ = 1; }

bool CWizPage6::OnSetActive() {
  DiscardInput();
  // Leaves the title and the objective data to OnShowWindow, which does them once for this
  // activation.
  titlePending_ = 1;
  changed_ = 0;
  // Read at every activation, since Next compares position_ with it to find the last objective.
  count_ = stand_->turret.positionCount;
  if (CWizSheet* s = wizSheet()) s->koehlerPageShowing = 1;
  FramePage::OnSetActive();
  DiscardInput();
  return true;
}

void CWizPage6::ShowNumberAndTitle() {
  SetSheetTitle(Str(59168, "Setup  -  Koehler Illumination for Objective No. ") + std::to_string(position_));
  view_.SetText(koehlerctl::kPosition, std::to_string(position_));
}

// The body runs on the first show after an activation. Later shows find titlePending_ at 0 and
// return.
void CWizPage6::OnShowWindow(bool show) {
  if (!show || titlePending_ == 0) return;
  ShowNumberAndTitle();
  LoadPosition();
  titlePending_ = 0;
  // The page is entered at the first objective from the front or at the last one from behind.
  // Those are also the places where Back and Next hide the window again.
  if (position_ == 1 || position_ == count_)
    if (CWizSheet* s = wizSheet()) s->ShowTransLightWindow();
}

// Shows the data of objective position_, on the listed stand types has the turret change to it,
// and then brings the transmitted light window up to date. A position without an objective returns
// before any of this.
void CWizPage6::LoadPosition() {
  CStand& s = *stand_;
  const int t = s.standType;
  CObjective* o = s.turret.Objective(position_);
  if (o == nullptr) return;
  view_.SetText(koehlerctl::kMagnification, MagnificationName(s, o->magIndex));
  const char* modes[] = {"Immersion", "Dry", "Combi"};
  const std::int32_t ids[] = {59177, 59178, 59179};
  // The range test keeps both tables from being read outside their three entries. Any other
  // immersion value shows an empty text.
  view_.SetText(koehlerctl::kMode,
                o->immersion >= 0 && o->immersion <= 2 ? Str(ids[o->immersion], modes[o->immersion]) : std::string());
  if (t == 1 || t == 6 || t == 2 || t == 11 || s.IsGeneration2Stand()) s.turret.ChangeObjective(position_, true);
  std::uint32_t err = 0;
  const std::int32_t hardware = kyr().TrdGetHardwareMode(s.trdiamodHandle, &err);
  Failed(err);
  if (t == 1 || t == 6 || s.IsGeneration2Stand()) {
    if (CWizSheet* sheet = wizSheet()) {
      // Mode 0 means the module has no hardware to read, so the window gets the objective's stored
      // values. In the other modes it reads the stand itself.
      if (hardware == 0)
        sheet->transLightWindow().SetValues(o->apertureDia, o->fieldDia, o->conTop);
      else
        sheet->transLightWindow().Refresh();
    }
  }
}

void CWizPage6::ReloadDisplay() {
  SundrellPage::ReloadDisplay();
  LoadPosition();
}

// Takes the values from the window's controls into the objective in memory. They are written
// later, by SaveIfChanged, when the user moves on. A generation 2 stand with a lamp gets its
// brightness learned as well.
void CWizPage6::Learn() {
  CStand& s = *stand_;
  CObjective* o = s.turret.Objective(position_);
  if (o == nullptr) return;
  changed_ = 1;
  if (CWizSheet* sheet = wizSheet()) sheet->transLightWindow().GetValues(o->apertureDia, o->fieldDia, o->conTop);
  if (s.IsGeneration2Stand() && s.lamp1Handle != nullptr) {
    qz::KyrApi& k = kyr();
    char unit[64] = {};
    std::uint32_t err = 0;
    // The lamp's unit is noted first so that it can be put back: the brightness is learned in
    // "Control" units, while the lamp window selects "Volts" for its display.
    k.LmpGetUnits(s.lamp1Handle, unit, sizeof unit, &err);
    const bool unitRead = err == 0;
    err = 0;
    k.LmpSelectUnits(s.lamp1Handle, "Control", &err);
    // -1 marks a brightness that could not be read. It is stored when either the change of unit or
    // the read fails.
    std::int32_t brightness = -1;
    if (err == 0) {
      brightness = k.LmpGetBrightness(s.lamp1Handle, &err);
      if (err != 0) brightness = -1;
    }
    // Only a unit that was really read is put back, since after a failed read the buffer holds no
    // name to select.
    if (unitRead) k.LmpSelectUnits(s.lamp1Handle, BufferText(unit, sizeof unit).c_str(), &err);
    o->lampSetting = brightness;
  }
}

void CWizPage6::OnCommand(const Notification& n) {
  if (n.code == NotifyCode::Clicked && n.id == koehlerctl::kLearn) Learn();
}

// Saves the objective that position_ names, so Next and Back call it before they change position_.
// Afterwards it would save the neighbour and leave the learned objective out.
void CWizPage6::SaveIfChanged() {
  if (changed_ == 0) return;
  stand_->changeFlags[kChangedObjectives] = 1;
  if (CObjective* o = stand_->turret.Objective(position_)) o->Save(position_);
  changed_ = 0;
}

// With four objectives, Next returns -1 three times while it steps from 1 to 4 and then 0 to leave
// the page. The window is hidden only on that last press and stays up in between. A count of 0
// leaves at once.
std::int32_t CWizPage6::OnWizardNext() {
  Busy(true);
  CWizSheet* sheet = wizSheet();
  if (position_ >= count_ && sheet != nullptr) sheet->HideTransLightWindow();
  SaveIfChanged();
  std::int32_t result = 0;
  if (position_ < count_) {
    ++position_;
    ShowNumberAndTitle();
    LoadPosition();
    result = -1;
  }
  Busy(false);
  return result;
}

// Mirrors OnWizardNext: it steps down with -1 and, at objective 1, hides the window and returns 0.
std::int32_t CWizPage6::OnWizardBack() {
  CWizSheet* sheet = wizSheet();
  if (position_ <= 1 && sheet != nullptr) sheet->HideTransLightWindow();
  SaveIfChanged();
  if (position_ <= 1) return 0;
  --position_;
  ShowNumberAndTitle();
  LoadPosition();
  return -1;
}

bool CWizPage6::OnWizardFinish() {
  if (CWizSheet* sheet = wizSheet()) sheet->HideTransLightWindow();
  return true;
}

bool CWizPage6::OnKillActive() {
  if (CWizSheet* s = wizSheet()) s->koehlerPageShowing = 0;
  // The dialog belongs to the turret and not to the page, so leaving the page does not close it by
  // itself.
  if (stand_->IsKemOrHuFamilyStand()) stand_->turret.CloseChangeObjectiveDialog();
  return true;
}

// ---------------------------------------------------------------- stage

CWizPage13::CWizPage13() : ComponentPage("CWizPage13", 772, "Setup  -  Stage properties") {
  using namespace stagectl;
  Add(1107, ControlKind::Static, "Motor type:");
  Add(kMotor, ControlKind::ComboBox);
  Add(1108, ControlKind::Static, "Pitch:", true);
  Add(kPitch, ControlKind::ComboBox);
  Add(1109, ControlKind::Static, "Max. speed:", true);
  Add(kSpeed, ControlKind::Static);
  Add(kInit, ControlKind::PushButton, "Init stage", true);
  Add(1110, ControlKind::Static,
      "( IMPORTANT:  After finishing the setup procedure, please restart the stage controller (switch OFF and ON).)",
      true);
  view_.AddString(kMotor, "Type 1 - 100 steps   (Orvia stage No.62 / No.5530) ");
  view_.AddString(kMotor, "Type 2 - 200 steps");
  view_.AddString(kPitch, "1 mm");
  view_.AddString(kPitch, "2 mm    (Orvia stage No.62 / No.5530)");
  view_.AddString(kPitch, "4 mm");
  // Hidden in the template.
  view_.Show(kInit, false);
}

std::string CWizPage13::SpeedText(int motorType, int pitch) {
  if (pitch != 1 && pitch != 2 && pitch != 4) return "??? mm/s";
  if (motorType == 1) return pitch == 1 ? "15 mm/s" : "30 mm/s";
  if (motorType == 2) return pitch == 1 ? "7.5 mm/s" : pitch == 2 ? "15 mm/s" : "30 mm/s";
  return "????";
}

void CWizPage13::OnInitDialog() {
  changed_ = 0;
  motorType_ = pitch_ = -1;
  PostButtons(kWizBack | kWizNext);
}

bool CWizPage13::OnSetActive() {
  using namespace stagectl;
  std::int32_t motor = 0, pitch = 0;
  std::uint32_t err = 0;
  kyr().StgGetFactor(stand_->stageHandle, &motor, &pitch, &err);
  // Motor types count from 1 and list entries from 0, so a motor left at 0 becomes -1, which
  // selects nothing.
  view_.SetCurSel(kMotor, motor - 1);
  view_.SetCurSel(kPitch, pitch == 1 ? 0 : pitch == 4 ? 2 : 1);
  motorType_ = motor;
  pitch_ = pitch;
  view_.SetText(kSpeed, SpeedText(motor, pitch));
  if (stand_->standType == 90) view_.Show(kInit, false);
  return true;
}

// The stage takes motor and pitch in one call, so a change in one list sends the other list's
// value along. Entry 2 of the pitch list is sent as 4.
void CWizPage13::Apply() {
  using namespace stagectl;
  motorType_ = view_.CurSel(kMotor) + 1;
  const int p = view_.CurSel(kPitch);
  pitch_ = p == 1 ? 2 : p == 2 ? 4 : 1;
  std::uint32_t err = 0;
  kyr().StgSetFactor(stand_->stageHandle, motorType_, pitch_, &err);
  view_.SetText(kSpeed, SpeedText(motorType_, pitch_));
}

void CWizPage13::OnCommand(const Notification& n) {
  using namespace stagectl;
  if (n.code == NotifyCode::SelectionChanged && n.id == kMotor) {
    const int sel = view_.CurSel(kMotor);
    // Choosing the current value again ends here, and the stage is not written.
    if (sel < 0 || sel + 1 == motorType_) return;
    changed_ = 1;
    Apply();
  } else if (n.code == NotifyCode::SelectionChanged && n.id == kPitch) {
    const int sel = view_.CurSel(kPitch);
    const int pitch = sel == 0 ? 1 : sel == 1 ? 2 : sel == 2 ? 4 : 0;
    if (sel < 0 || pitch == pitch_) return;
    changed_ = 1;
    Apply();
  } else if (n.code == NotifyCode::Clicked && n.id == kInit) {
    qzui::ScopedWaitCursor wait(stand_->ui().waitCursor);
    stand_->stage.Init();
  }
}

// ---------------------------------------------------------------- filter cubes

CWizPage7::CWizPage7() : ComponentPage("CWizPage7", 111, "Setup  -  Properties for Filter Cube No. ") {
  using namespace cubectl;
  AddPicture(kIcon, kNumberIconFirst + 1);
  Add(1069, ControlKind::Static, "Please insert the filter cube into the opening, then name and describe it.");
  Add(1070, ControlKind::Static, "Designation:", true);
  Add(kDesignation, ControlKind::ComboBox);
  Add(1071, ControlKind::Static, "Description:", true);
  Add(kDescription, ControlKind::ComboBox);
  view_.SetSorted(kDescription, true);
}

// k counts from 1. With 8 positions the cube opposite is used: 1 gives 5 and 5 gives 1. Otherwise
// type 6 goes one further, so 1 gives 2 and 4 gives 1, and the rest go two further, so 1 gives 3
// and 3 gives 1.
int CWizPage7::LoadingPosition(int standType, int positions, int k) {
  if (standType == 302) return k;
  if (positions == 8) return k <= 4 ? k + 4 : k - 4;
  if (standType == 6) return k % 4 + 1;
  return (k + 1) % 4 + 1;
}

void CWizPage7::OnInitDialog() {
  cube_ = 1;
  view_.ResetContent(cubectl::kDesignation);
  for (const std::string& name : stand_->orviaFilterNames) view_.AddString(cubectl::kDesignation, name);
}

bool CWizPage7::OnSetActive() {
  titlePending_ = 1;
  changed_ = 0;
  FramePage::OnSetActive();
  Busy(true);
  LoadCube();
  Busy(false);
  return true;
}

void CWizPage7::SetTitle() {
  SetSheetTitle(Str(59170, "Setup  -  Properties for Filter Cube No. ") + std::to_string(cube_));
}

void CWizPage7::OnShowWindow(bool show) {
  if (!show || titlePending_ == 0) return;
  SetTitle();
  LoadCube();
  titlePending_ = 0;
}

void CWizPage7::LoadCube() {
  CStand& s = *stand_;
  FloHandle* flo = s.fluomodHandle;
  const int target = LoadingPosition(s.standType, s.fluoModule.positionCount, cube_);
  qz::KyrApi& k = kyr();
  std::uint32_t err = 0;
  if (s.IsGeneration2Stand() && flo != nullptr) {
    // The shutter is brought to position 1 before the module turns. err is cleared between the
    // steps because the position read back at the end decides alone whether the message appears.
    if (k.FloGetShutterPos(flo, &err) != 1) k.FloSetShutterPos(flo, 1, &err);
    err = 0;
    k.FloSetPos(flo, target, &err);
    err = 0;
    if (k.FloGetPos(flo, &err) != target) MessageBox("filter cube positioning error", "Sundrell");
  } else {
    k.FloSetPos(flo, target, &err);
    Failed(err);
  }
  SetPicture(cubectl::kIcon, kNumberIconFirst + cube_);
  // Cube() counts from 0, so cube 1 is entry 0, while Save() in SaveIfChanged is given the number
  // counted from 1.
  CFiltercube* cube = s.fluoModule.Cube(cube_ - 1);
  if (cube == nullptr || cube->name.empty()) return;
  int sel = view_.FindStringExact(cubectl::kDesignation, -1, cube->name);
  view_.SetCurSel(cubectl::kDesignation, sel < 0 ? 0 : sel);
  FillDescriptions(*cube);
}

// The list is sorted: the description is selected by its text.
void CWizPage7::FillDescriptions(const CFiltercube& cube) {
  const int found = stand_->FillComboFromListFile(cube.name, cube.description, view_, cubectl::kDescription);
  int select = found;
  // The text lookup replaces only a positive result. Zero or a negative one goes to SetCurSel as
  // it is.
  if (found > 0) select = view_.FindStringExact(cubectl::kDescription, -1, cube.description);
  view_.SetCurSel(cubectl::kDescription, select);
}

void CWizPage7::OnCommand(const Notification& n) {
  using namespace cubectl;
  if (n.code != NotifyCode::SelectionChanged) return;
  CFiltercube* cube = stand_->fluoModule.Cube(cube_ - 1);
  if (cube == nullptr) return;
  const int sel = view_.CurSel(n.id);
  const std::string text = sel >= 0 ? view_.ItemText(n.id, sel) : std::string();
  if (n.id == kDesignation) {
    if (text == cube->name) return;
    // Names from the list file go to the stand as they are.
    if (HasControlCharacters(text)) {
      // The box already shows the refused entry, so the stored name is selected again to keep both
      // in step.
      view_.SetCurSel(kDesignation, view_.FindStringExact(kDesignation, -1, cube->name));
      return;
    }
    cube->name = text == "Undefined" ? std::string("-") : text;
    // The descriptions on offer depend on the name, so the old one is dropped and the list filled
    // anew.
    cube->description = "Undefined";
    FillDescriptions(*cube);
    changed_ = 1;
  } else if (n.id == kDescription) {
    if (text == cube->description) return;
    if (HasControlCharacters(text)) {
      view_.SetCurSel(kDescription, view_.FindStringExact(kDescription, -1, cube->description));
      return;
    }
    cube->description = text;
    changed_ = 1;
  }
}

// Has to run before cube_ moves, because it saves the cube that cube_ names.
void CWizPage7::SaveIfChanged() {
  if (changed_ == 0) return;
  stand_->changeFlags[kChangedFilterCubes] = 1;
  if (CFiltercube* cube = stand_->fluoModule.Cube(cube_ - 1)) cube->Save(cube_);
  changed_ = 0;
}

std::int32_t CWizPage7::OnWizardNext() {
  // The busy cursor also covers LoadCube, which turns the module to the next cube and waits for
  // the library's answer.
  Busy(true);
  SaveIfChanged();
  std::int32_t result = 0;
  if (cube_ < stand_->fluoModule.positionCount) {
    ++cube_;
    SetTitle();
    LoadCube();
    result = -1;
  }
  Busy(false);
  return result;
}

std::int32_t CWizPage7::OnWizardBack() {
  SaveIfChanged();
  if (cube_ <= 1) return 0;
  --cube_;
  SetTitle();
  LoadCube();
  return -1;
}

// ---------------------------------------------------------------- tube optic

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
    // Surplus buttons are hidden and disabled: with a positionCount of 3 the fourth one
    // disappears.
    const bool exists = i < top.positionCount;
    view_.Show(id, exists);
    view_.Enable(id, exists);
    if (const std::string* name = top.GetPositionName(i)) view_.SetText(id, *name);
  }
  // Both start from the stored position, so a click on the current one saves nothing.
  selection_ = written_ = top.currentPosition - 1;
  for (int i = 0; i < 4; ++i) view_.SetCheck(topticctl::kFirst + i, i == selection_ ? 1 : 0);
  DiscardInput();
  return true;
}

void CWizPage8::OnCommand(const Notification& n) {
  if (n.code != NotifyCode::Clicked || n.id < topticctl::kFirst || n.id > topticctl::kFirst + 3) return;
  selection_ = n.id - topticctl::kFirst;
  if (selection_ == written_) return;
  // Buttons count from 0 and stored positions from 1, so the second button saves 2. The save
  // happens with the click, which leaves Next and Back nothing to store.
  stand_->top.currentPosition = selection_ + 1;
  stand_->top.Save();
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
