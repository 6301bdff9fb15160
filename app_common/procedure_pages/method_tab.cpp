/*
 * Runs the contrast-method tabs from one shared class whose branches are chosen by constant
 * tables; the wizard tables are copies with some fields replaced. After SetLinks and OnInitDialog,
 * data come in from the engine through OnShowWindow or UpdateComponent, which call LoadListValues
 * and InsertDataToComponents. Edits go the other way: OnCommand picks a handler, which stores the
 * value in the engine under tabObjective_, clears editFree_ and calls an Adjust method to drive
 * the microscope. Several Adjust methods read the value back from the engine, so storing has to
 * come first.
 */
#include "app_common/procedure_pages/method_tab.h"

#include "app_common/ui/data_exchange.h"

namespace qz {

using namespace tabctl;

// The family table: what differs between the four tabs.
const MethodTabFamily kBrightfieldTab{
    .method = kMethodBF,
    .dialog = 101,
    .caption = "Brightfield",
    .enableButton = kEnableBF,
    .enableButtonUsable = false,
    .condenserPicture = 1396,
    .icDiscPicture = 1404,
    .apertureMovable = true,
    .icFineMovable = false,
    .polariserChoiceAtStart = 0,
    .listPlaceholder = "--",
    .loadsOnFirstShow = false,
    .waitsAfterLamp = true,
    .icHoleFromMicroscope = true,
    .clearsFirstLoading = true,
    .lampOnButtonUp = true,
    .showsPolariserAtOnce = false,
    .helpContext = 6001,
};
const MethodTabFamily kDarkfieldTab{
    .method = kMethodDF,
    .dialog = 426,
    .caption = "Darkfield",
    .enableButton = kEnableDF,
    .enableButtonUsable = true,
    .condenserPicture = 1399,
    .icDiscPicture = 1405,
    .apertureMovable = false,
    .icFineMovable = false,
    .polariserChoiceAtStart = 0,
    .listPlaceholder = "--",
    .loadsOnFirstShow = true,
    .waitsAfterLamp = false,
    .icHoleFromMicroscope = true,
    .clearsFirstLoading = false,
    .lampOnButtonUp = false,
    .showsPolariserAtOnce = false,
    .helpContext = 6002,
};
// Apart from ids, texts and pictures this differs from the darkfield table only in
// icHoleFromMicroscope: the IC disc list shows the hole stored in the engine, not the one the
// microscope reports.
const MethodTabFamily kPhaseContrastTab{
    .method = kMethodPH,
    .dialog = 427,
    .caption = "Phasecontrast",
    .enableButton = kEnablePH,
    .enableButtonUsable = true,
    .condenserPicture = 1401,
    .icDiscPicture = 1406,
    .apertureMovable = false,
    .icFineMovable = false,
    .polariserChoiceAtStart = 0,
    .listPlaceholder = "--",
    .loadsOnFirstShow = true,
    .waitsAfterLamp = false,
    .icHoleFromMicroscope = false,
    .clearsFirstLoading = false,
    .lampOnButtonUp = false,
    .showsPolariserAtOnce = false,
    .helpContext = 6003,
};
const MethodTabFamily kDicTab{
    .method = kMethodIC,
    .dialog = 428,
    .caption = "DIC",
    .enableButton = kEnableDIC,
    .enableButtonUsable = true,
    .condenserPicture = 1403,
    .icDiscPicture = 1407,
    .apertureMovable = true,
    .icFineMovable = true,
    .polariserChoiceAtStart = 1,
    .listPlaceholder = "-E-",
    .loadsOnFirstShow = true,
    .waitsAfterLamp = false,
    .icHoleFromMicroscope = false,
    .clearsFirstLoading = false,
    .lampOnButtonUp = false,
    .showsPolariserAtOnce = true,
    .helpContext = 6004,
};

namespace {

// Each placeholder array needs four entries, because the Init functions read indexes 0 to 3
// through a bare pointer with no length.
const char* const kWizardBrightfieldICDiscs[] = {"A", "B", "C", "BF"};
const char* const kWizardICDiscs[] = {"A", "B", "C", "D"};
const char* const kWizardFilterCubes[] = {"FC-UV", "FC-B", "FC-G", "FC-R"};

// A control-program tab in the setup wizard's build.
MethodTabFamily WizardFamily(const MethodTabFamily& control, qzui::WindowId dialog) {
  // Starts from a full copy, so pictures, movable sliders and start values follow the control
  // table, and a later change there reaches the wizard as well.
  MethodTabFamily f = control;
  f.dialog = dialog;
  f.icDiscPlaceholders = control.method == kMethodBF ? kWizardBrightfieldICDiscs : kWizardICDiscs;
  f.filterCubePlaceholders = kWizardFilterCubes;
  f.helpShown = false;
  f.icHoleFromMicroscope = false;
  f.lampOnButtonUp = false;
  f.refillsListsOnInsert = control.method == kMethodBF;
  f.setsBasisOnEnable = true;
  f.adjustsWithoutDataLoaded = control.method == kMethodBF;
  return f;
}

}  // namespace

// Objects in one source file are initialised in order of definition, so these must stay below the
// tables they copy. Static initialisers in other source files must not rely on them being filled.
const MethodTabFamily kWizardBrightfieldTab = WizardFamily(kBrightfieldTab, 101);
const MethodTabFamily kWizardDarkfieldTab = WizardFamily(kDarkfieldTab, 207);
const MethodTabFamily kWizardPhaseContrastTab = WizardFamily(kPhaseContrastTab, 209);
const MethodTabFamily kWizardDicTab = WizardFamily(kDicTab, 210);

namespace {

// Off comes first so that polariserChoice_ 0 or 1 serves directly as the index into the group.
const qzui::RadioGroup kPolariserGroup{{kPolariserOff, kPolariserOn}};

std::string Percent(int value) { return std::to_string(value) + " %"; }

}  // namespace

// The hole number is the index. Entries 0 and 1 are equal, so a list without a selection (hole 0)
// shows the same picture as hole 1. Hole 3 gives 443 with the polariser off and 451 with it on.
int CondenserPicture(int hole, int polariser) {
  // Holes 0/1, 2, 3, 4, 5, 6.
  static constexpr int kOff[] = {445, 445, 444, 443, 442, 441, 449};
  static constexpr int kOn[] = {439, 439, 453, 451, 447, 446, 433};
  if (hole < 0 || hole > 6) return 0;
  if (polariser == 0) return kOff[hole];
  if (polariser == 1) return kOn[hole];
  return 0;
}

// The upper bound 4 belongs to the five-entry table; change both together. Hole 2 gives 437, hole
// 5 gives 0.
int ICDiscPicture(int hole) {
  static constexpr int kPictures[] = {434, 434, 437, 438, 435};
  return hole >= 0 && hole <= 4 ? kPictures[hole] : 0;
}

// The family table is kept by reference like the help, so it must outlive the tab; never pass a
// temporary. The handler set at the end captures this, which is valid because the tab cannot be
// copied.
ProcedureMethodTab::ProcedureMethodTab(const MethodTabFamily& family, const PageHelp& help)
    : family_(family), help_(help) {
  using qzui::ControlKind;
  view_.Declare(family_.enableButton, ControlKind::CheckBox);
  view_.SetText(family_.enableButton, "Enable");
  view_.Enable(family_.enableButton, family_.enableButtonUsable);
  view_.Declare(kHelp, ControlKind::PushButton);
  view_.SetText(kHelp, "?");
  view_.Show(kHelp, family_.helpShown);
  for (qzui::ControlId id : {kLampSlider, kApertureSlider, kICFineSlider}) view_.Declare(id, ControlKind::Trackbar);
  view_.Enable(kApertureSlider, family_.apertureMovable);
  view_.Enable(kICFineSlider, family_.icFineMovable);
  for (qzui::ControlId id : {kLampLabel, kApertureLabel, kCondenserHead, kObjective, kICFineLabel})
    view_.Declare(id, ControlKind::Static);
  view_.Declare(kPolariserOff, ControlKind::RadioButton);
  view_.SetText(kPolariserOff, "Off");
  view_.Declare(kPolariserOn, ControlKind::RadioButton);
  view_.SetText(kPolariserOn, "On");
  view_.DeclareRadioGroup(kPolariserGroup.ids);
  for (qzui::ControlId id : {kCondenserDisc, kICDisc, kFilterCube}) view_.Declare(id, ControlKind::ComboBox);
  view_.SetHandler([this](const qzui::Notification& n) { OnCommand(n); });
}

// The active-tab cell is shared: OnShowWindow writes this tab's method into it and UpdateComponent
// compares against it. Without an engine, loading and editing return early, but the public Adjust
// methods do not check and need the link.
void ProcedureMethodTab::SetLinks(CUJO2VerfahrensUmschaltung* engine, MethodTabSelector* tabs, int* activeTabCell) {
  engine_ = engine;
  tabs_ = tabs;
  activeTab_ = activeTabCell;
}

// The array has one slot more than there are objectives, so objective numbers index it directly. A
// number out of range reads as off, and SetPolariserFlag drops a write to it.
int ProcedureMethodTab::PolariserFlag(int ob) const {
  return ob >= 0 && ob <= kObjectiveCount ? polariserFlags_[static_cast<std::size_t>(ob)] : 0;
}

void ProcedureMethodTab::SetPolariserFlag(int ob, int flag) {
  if (ob >= 0 && ob <= kObjectiveCount) polariserFlags_[static_cast<std::size_t>(ob)] = flag;
}

void ProcedureMethodTab::UpdateData() { qzui::CheckIndex(view_, kPolariserGroup, polariserChoice_); }

// ---- Initialisation ---------------------------------------------------------

void ProcedureMethodTab::OnInitDialog() {
  polariserChoice_ = family_.polariserChoiceAtStart;

  decor_.SetThumbColor(kLampSlider, kLampThumb);
  decor_.SetThumbColor(kApertureSlider, family_.apertureMovable ? kApertureThumb : kGreyThumb);
  decor_.SetThumbColor(kICFineSlider, family_.icFineMovable ? kICFineThumb : kGreyThumb);

  view_.SetRange(kLampSlider, 0, 1000);
  view_.SetTicFreq(kLampSlider, 1);
  view_.SetPos(kLampSlider, 500);
  // The value is read back so that the member holds the position the slider really took.
  lampValue_ = view_.Pos(kLampSlider);

  view_.SetRange(kApertureSlider, 0, 100);
  view_.SetTicFreq(kApertureSlider, 10);
  if (family_.apertureMovable) {
    view_.SetText(kApertureLabel, "50 %");
    view_.SetPos(kApertureSlider, 50);
    apertureValue_ = 50;
  } else {
    view_.SetText(kApertureLabel, "FIXED");
    decor_.SetTextColor(kApertureLabel, kFixedRed);
    view_.SetPos(kApertureSlider, 100);
    // InsertDataToComponents leaves a fixed aperture alone, so this 100 stays and is stored with
    // every condenser record the tab writes.
    apertureValue_ = 100;
  }

  if (family_.icFineMovable) {
    view_.SetText(kICFineLabel, "0");
  } else {
    view_.SetText(kICFineLabel, "FIXED");
    decor_.SetTextColor(kICFineLabel, kFixedRed);
  }
  view_.SetRange(kICFineSlider, -40, 40);
  view_.SetTicFreq(kICFineSlider, 1);
  view_.SetPos(kICFineSlider, 0);
  icFineValue_ = 0;

  decor_.SetTextColor(kObjective, kObjectiveText);
  // The flags start at off even where the radio choice starts at On, as on the DIC tab. The first
  // data load sets both from the engine.
  polariserFlags_.fill(0);
  tabObjective_ = 1;

  InitCondensorDiscCombo();
  InitICDiscCombo();
  InitFilterCubeCombo();

  editFree_ = true;
  shownBefore_ = false;
  UpdateData();
}

// Entry i stands for hole i + 1, so "PH1" at index 1 is hole 2. LoadListValues keeps this order
// when it puts in the engine's names, and SelectedHole depends on it.
void ProcedureMethodTab::InitCondensorDiscCombo() {
  view_.ResetContent(kCondenserDisc);
  for (const char* name : {"BF", "PH1", "PH2", "PH3", "K3", "K1"}) view_.AddString(kCondenserDisc, name);
  view_.SetCurSel(kCondenserDisc, 0);
}

void ProcedureMethodTab::InitICDiscCombo() {
  view_.ResetContent(kICDisc);
  for (int i = 0; i < 4; ++i) {
    view_.AddString(kICDisc,
                    family_.icDiscPlaceholders != nullptr ? family_.icDiscPlaceholders[i] : family_.listPlaceholder);
  }
  view_.SetCurSel(kICDisc, 0);
}

void ProcedureMethodTab::InitFilterCubeCombo() {
  view_.ResetContent(kFilterCube);
  for (int i = 0; i < 4; ++i)
    view_.AddString(kFilterCube,
                    family_.filterCubePlaceholders != nullptr ? family_.filterCubePlaceholders[i] : family_.listPlaceholder);
  view_.SetCurSel(kFilterCube, 0);
}

// ---- Showing and loading -----------------------------------------------------

void ProcedureMethodTab::OnShowWindow(bool show) {
  if (!show) return;
  // The skipped first showing also leaves the active-tab cell untouched, but marks the tab as
  // shown, so the next showing loads.
  if (!Linked() || (!family_.loadsOnFirstShow && !shownBefore_)) {
    shownBefore_ = true;
    return;
  }
  CUJO2VerfahrensUmschaltung& e = *engine_;
  const int m = Method();
  // The wait cursor is switched on here and off near the end; a return added in between would
  // leave it on.
  e.SetWaitCursor(1);
  const int ob = e.GetSelectedObjective();
  if (!e.IsTurretDemoMode()) {
    // The brightfield Enable button is not usable, so showing the tab is what grants this method,
    // in the microscope and in the engine.
    if (m == kMethodBF && !e.IsMethodAllowed(ob, m)) {
      e.MicSetCapability(ob, m, 1);
      e.SetMethodAllowed(ob, m, true);
    }
    // Another method that the objective does not allow is only shown: it
    // becomes allowed by the Enable button, not by being looked at.
    if (e.IsMethodAllowed(ob, m)) {
      e.MicSetMethod(m);
      e.SetSelectedMethod(m);
      LoadListValues();
      InsertDataToComponents(ob, m);
    } else {
      LoadListValues();
    }
  }
  // This is set in demo mode and for a method that is not allowed too, because it records which
  // tab is in front, not which method is running.
  if (activeTab_ != nullptr) *activeTab_ = m;
  if (m == kMethodBF) {
    if (enableState_ != nullptr) *enableState_ = 1;
  } else {
    ShowEnableState(e.IsMethodAllowed(ob, m) ? 1 : 0);
  }
  e.SetWaitCursor(0);
  shownBefore_ = true;
}

// Hole 1 has the fixed name "BF" and the engine names the others, so hole 4 sits at index 3. Every
// list ends on its first entry, so a caller that wants the stored selection must call
// InsertDataToComponents afterwards.
void ProcedureMethodTab::LoadListValues() {
  if (!Linked()) return;
  for (qzui::ControlId id : {kCondenserDisc, kICDisc, kFilterCube}) view_.ResetContent(id);
  auto add = [this](qzui::ControlId id, const std::string& text) {
    view_.AddString(id, text);
    view_.SetCurSel(id, 0);
  };
  add(kCondenserDisc, "BF");
  for (int hole = 2; hole <= 6; ++hole) add(kCondenserDisc, engine_->GetCondensorDiscName(hole));
  for (int hole = 1; hole <= 4; ++hole) add(kICDisc, engine_->GetICDiscName(hole));
  for (int pos = 1; pos <= 4; ++pos) add(kFilterCube, engine_->GetFilterCubeName(pos));
}

// Pass the selected objective and this tab's own method: AdjustLamp, the objective name and
// tabObjective_ use those whatever the arguments say.
void ProcedureMethodTab::InsertDataToComponents(int ob, int method) {
  if (!Linked()) return;
  CUJO2VerfahrensUmschaltung& e = *engine_;
  // The refill resets the selections, so it has to run before the SetCurSel calls below.
  if (family_.refillsListsOnInsert) LoadListValues();
  view_.SetPos(kLampSlider, e.GetLampValue(ob, method));
  lampValue_ = view_.Pos(kLampSlider);
  // Loading is more than display: the stored lamp value goes to the microscope here. The optional
  // wait then comes before ShowLampLabel, which asks the engine for the voltage text.
  AdjustLamp();
  if (family_.waitsAfterLamp) e.Wait(1);
  ShowLampLabel();

  if (family_.apertureMovable) {
    view_.SetPos(kApertureSlider, e.GetApertureValue(ob, method));
    apertureValue_ = view_.Pos(kApertureSlider);
    view_.SetText(kApertureLabel, Percent(apertureValue_));
  }
  if (family_.icFineMovable) {
    view_.SetPos(kICFineSlider, e.GetICDiscFinePos(ob, method));
    icFineValue_ = view_.Pos(kICFineSlider);
    view_.SetText(kICFineLabel, std::to_string(icFineValue_));
  }
  // Hole 3 selects entry 2. Hole 0 becomes -1, no selection, which SelectedHole turns back into 0.
  view_.SetCurSel(kCondenserDisc, e.GetCondensorDiscHole(ob, method) - 1);
  const int icHole = family_.icHoleFromMicroscope ? e.MicGetICDiscHole() : e.GetICDiscHole(ob, method);
  view_.SetCurSel(kICDisc, icHole - 1);
  view_.SetCurSel(kFilterCube, e.GetFilterCubeHole(ob, method) - 1);

  view_.SetText(kObjective, e.GetObjectiveName(e.GetSelectedObjective()));
  // Later edits are stored under this objective. It must be set before the polariser flag and the
  // condenser picture, since both use it as their index.
  tabObjective_ = e.GetSelectedObjective();

  // Any non-zero value becomes 1, because CondenserPicture and the radio pair know only 0 and 1.
  const int polariser = e.GetPolarisator(ob, method) != 0 ? 1 : 0;
  SetPolariserFlag(tabObjective_, polariser);
  polariserChoice_ = polariser;

  view_.SetText(kCondenserHead, e.GetCondensorHead(ob, method));
  ShowEnableState(e.IsMethodAllowed(ob, method) ? 1 : 0);
  ShowCondensorDiscImage(e.GetCondensorDiscHole(ob, method));
  ShowICDiscImage(e.GetICDiscHole(ob, method));
  UpdateData();
}

void ProcedureMethodTab::ShowLampLabel() {
  // A value of 207 shows "OFF", 208 shows the voltage. Both branches set the colour, or the red
  // would stay once the lamp is on again.
  if (lampValue_ < kLampOffBelow) {
    view_.SetText(kLampLabel, "OFF");
    decor_.SetTextColor(kLampLabel, kFixedRed);
  } else {
    view_.SetText(kLampLabel, engine_->GetLampVoltageText());
    decor_.SetTextColor(kLampLabel, qzui::kBlack);
  }
}

// The caption names what a click will do, not the present state: an allowed method shows
// "Disable". OnAbleToMakeMethod later reads the cell to decide which way to switch.
void ProcedureMethodTab::ShowEnableState(int allowed) {
  view_.SetCheck(family_.enableButton, allowed);
  if (enableState_ != nullptr) *enableState_ = allowed;
  view_.SetText(family_.enableButton, allowed == 1 ? "Disable" : "Enable");
}

// The picture depends on the polariser flag of tabObjective_, so set the flag before calling. A
// hole out of range keeps the old picture and choice.
void ProcedureMethodTab::ShowCondensorDiscImage(int hole) {
  if (hole < 0 || hole > 6) return;
  const int flag = PolariserFlag(tabObjective_);
  decor_.SetPicture(family_.condenserPicture, CondenserPicture(hole, flag));
  polariserChoice_ = flag;
  if (family_.showsPolariserAtOnce) UpdateData();
}

void ProcedureMethodTab::ShowICDiscImage(int hole) {
  if (hole < 0 || hole > 4) return;
  decor_.SetPicture(family_.icDiscPicture, ICDiscPicture(hole));
}

// ---- Refresh ----------------------------------------------------------------------

void ProcedureMethodTab::UpdateComponent() {
  if (!Linked() || activeTab_ == nullptr || *activeTab_ != Method()) return;
  CUJO2VerfahrensUmschaltung& e = *engine_;
  // copy_ is the engine as it was at the last refresh. After an edit in this tab editFree_ is
  // false, so the next refresh skips this reload, takes the edit into copy_ and sets editFree_
  // again; the refresh after that finds no difference unless something else changed the engine.
  if (e.DiffersFrom(copy_) && editFree_) {
    LoadListValues();
    InsertDataToComponents(e.GetSelectedObjective(), Method());
  }
  // This reload ignores editFree_, and clearing the flag keeps it from repeating at every refresh.
  if (family_.clearsFirstLoading && e.FirstLoading()) {
    LoadListValues();
    InsertDataToComponents(e.GetSelectedObjective(), kMethodBF);
    e.SetFirstLoading(false);
  }
  editFree_ = true;
  copy_.CopyFrom(e);
}

// Of the settings, only the lamp is sent to the microscope on this path; the others are just shown
// in the controls.
void ProcedureMethodTab::AdjustMicroscope() {
  if (Linked() && (family_.adjustsWithoutDataLoaded || engine_->IsDataLoaded()))
    InsertDataToComponents(engine_->GetSelectedObjective(), Method());
}

void ProcedureMethodTab::SetObjectiveName(const std::string& name) { view_.SetText(kObjective, name); }

void ProcedureMethodTab::OnLButtonUp() {
  if (family_.lampOnButtonUp && Linked()) AdjustLamp();
}

// ---- User actions -------------------------------------------------------------------

void ProcedureMethodTab::OnCommand(const qzui::Notification& n) {
  // Help works without an engine. The handlers below use engine_ unchecked, so the Linked tests
  // here are their only guard.
  if (n.code == qzui::NotifyCode::Clicked) {
    if (n.id == kHelp) {
      if (family_.helpShown) help_.Show(family_.helpContext);
      return;
    }
    if (!Linked()) return;
    if (n.id == family_.enableButton && family_.enableButtonUsable) return OnAbleToMakeMethod();
    if (n.id == kPolariserOff) return OnPolfilter(0);
    if (n.id == kPolariserOn) return OnPolfilter(1);
    return;
  }
  if (!Linked()) return;
  if (n.code == qzui::NotifyCode::SelectionChanged) {
    if (n.id == kCondenserDisc) return OnSelchangeCondensorDiscCombo();
    if (n.id == kICDisc) return OnSelchangeIcDiscCombo();
    if (n.id == kFilterCube) return OnSelchangeFilterqubeCombo();
    return;
  }
  if (n.code == qzui::NotifyCode::Scroll) OnHScroll(n.id);
}

void ProcedureMethodTab::OnAbleToMakeMethod() {
  CUJO2VerfahrensUmschaltung& e = *engine_;
  const int m = Method();
  const int ob = e.MicGetObjective();
  int state = 0;
  // The cell, not the check box, holds the state before the click. Without a cell the click always
  // enables.
  if (enableState_ != nullptr && *enableState_ >= 1) {
    e.SetMethodAllowed(ob, m, false);
    e.MicSetCapability(ob, m, 0);
    view_.SetText(family_.enableButton, "Enable");
    // The method is no longer allowed, so the brightfield tab is brought to the front.
    if (tabs_ != nullptr) tabs_->SelectTab(0);
  } else {
    state = 1;
    view_.SetText(family_.enableButton, "Disable");
    e.SetMethodAllowed(ob, m, true);
    e.MicSetCapability(ob, m, 1);
    // The basic settings must be in the engine before InsertDataToComponents, which then shows
    // them.
    if (family_.setsBasisOnEnable) e.SetBasisSettings(ob, m);
    e.MicSetMethod(m);
    e.SetSelectedMethod(m);
    InsertDataToComponents(e.GetSelectedObjective(), m);
  }
  editFree_ = false;
  // InsertDataToComponents writes this cell too, through ShowEnableState; this last write is the
  // one that counts.
  if (enableState_ != nullptr) *enableState_ = state;
}

// The flag is set before the picture is chosen, and the engine is updated before AdjustPolarisator
// reads it. With hole 4 selected, a click on On changes the picture from 442 to 447.
void ProcedureMethodTab::OnPolfilter(int on) {
  SetPolariserFlag(tabObjective_, on);
  polariserChoice_ = on;
  const int hole = SelectedHole(kCondenserDisc);
  engine_->SetCondensorData(tabObjective_, Method(), engine_->GetCondensorDiscName(hole), hole, apertureValue_, on);
  editFree_ = false;
  ShowCondensorDiscImage(hole);
  AdjustPolarisator();
}

void ProcedureMethodTab::OnHScroll(qzui::ControlId id) {
  CUJO2VerfahrensUmschaltung& e = *engine_;
  const int m = Method();
  if (id == kLampSlider) {
    lampValue_ = view_.Pos(kLampSlider);
    e.SetLampValue(tabObjective_, m, lampValue_);
    AdjustLamp();
    ShowLampLabel();
    editFree_ = false;
  } else if (id == kApertureSlider) {
    // The aperture moves in steps of 2 %: an odd value goes on in the
    // direction of the move.
    int v = view_.Pos(kApertureSlider);
    // The old value must be read before SetCondensorData replaces it. From 50, a move to 53
    // becomes 54 and one to 47 becomes 46; rounding cannot leave 0 to 100, as the outermost odd
    // values are 1 and 99.
    const int old = e.GetApertureValue(tabObjective_, m);
    if (v % 2 != 0) v = v > old ? v + 1 : v - 1;
    view_.SetPos(kApertureSlider, v);
    apertureValue_ = v;
    view_.SetText(kApertureLabel, Percent(v));
    // The condenser data are stored as one record, so the unchanged hole, name and polariser are
    // passed again with the new aperture.
    const int hole = SelectedHole(kCondenserDisc);
    e.SetCondensorData(tabObjective_, m, e.GetCondensorDiscName(hole), hole, v,
                       PolariserFlag(tabObjective_) == 1 ? 1 : 0);
    editFree_ = false;
    AdjustApertureDiaSize();
  } else if (id == kICFineSlider) {
    icFineValue_ = view_.Pos(kICFineSlider);
    view_.SetText(kICFineLabel, std::to_string(icFineValue_));
    const int hole = SelectedHole(kICDisc);
    // The value is stored under kMethodIC but read back under Method(); the two agree on the DIC
    // tab, the one whose fine slider is enabled.
    e.SetICDisc(tabObjective_, kMethodIC, hole, e.GetICDiscName(hole), icFineValue_);
    AdjustICDiscFinePosition();
    editFree_ = false;
  }
}

// A new disc hole resets the polariser to off, in the flag and in the engine, before
// AdjustCondensor picks the picture: entry 2 is hole 3 and shows 443.
void ProcedureMethodTab::OnSelchangeCondensorDiscCombo() {
  SetPolariserFlag(tabObjective_, 0);
  const int hole = SelectedHole(kCondenserDisc);
  engine_->SetCondensorData(tabObjective_, Method(), engine_->GetCondensorDiscName(hole), hole, apertureValue_, 0);
  editFree_ = false;
  AdjustCondensor();
}

void ProcedureMethodTab::OnSelchangeIcDiscCombo() {
  const int hole = SelectedHole(kICDisc);
  engine_->SetICDisc(tabObjective_, Method(), hole, engine_->GetICDiscName(hole), icFineValue_);
  editFree_ = false;
  AdjustICDisc();
}

void ProcedureMethodTab::OnSelchangeFilterqubeCombo() {
  const int hole = SelectedHole(kFilterCube);
  engine_->SetFilterCube(tabObjective_, Method(), hole, engine_->GetFilterCubeName(hole));
  editFree_ = false;
  AdjustFluoQube();
}

// ---- Applying one setting -------------------------------------------------------------

void ProcedureMethodTab::AdjustLamp() {
  // Sends the engine's stored value, not lampValue_, so a slider move must call SetLampValue
  // first.
  engine_->MicSetLampValue(engine_->GetLampValue(engine_->GetSelectedObjective(), Method()));
}

void ProcedureMethodTab::AdjustApertureDiaSize() {
  // Unlike the lamp, this takes the percentage from the member and scales it with the maximum
  // position the microscope reports.
  engine_->MicApertureDiaValue(
      CUJO2VerfahrensUmschaltung::ApertureValueToPosition(apertureValue_, engine_->MicGetApertureDiaMaxPos()));
}

void ProcedureMethodTab::AdjustPolarisator() {
  engine_->MicSetPolarisator(engine_->GetPolarisator(engine_->GetSelectedObjective(), Method()) != 0 ? 1 : 0);
}

void ProcedureMethodTab::AdjustCondensor() {
  // The hole comes from the list selection, not from the engine, so the list must already show the
  // wanted entry.
  const int hole = SelectedHole(kCondenserDisc);
  ShowCondensorDiscImage(hole);
  engine_->MicSetCondensorDisc(hole);
}

void ProcedureMethodTab::AdjustICDisc() {
  const int hole = SelectedHole(kICDisc);
  ShowICDiscImage(hole);
  engine_->MicSetICDisc(hole);
}

void ProcedureMethodTab::AdjustICDiscFinePosition() {
  engine_->MicSetICDiscFinePos(engine_->GetICDiscFinePos(engine_->GetSelectedObjective(), Method()));
}

void ProcedureMethodTab::AdjustFluoQube() {
  // The hole is read back from the engine, so SetFilterCube has to run before this.
  engine_->MicSetFilterCube(engine_->GetFilterCubeHole(engine_->GetSelectedObjective(), Method()));
}

}  // namespace qz
