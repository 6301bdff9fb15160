// The nosepiece control page: objective tabs, the one objective change,
// magnification buttons, the dry/immersion switch and the IC prism line.
#include <cstdlib>

#include "app_common/procedures/focus_retract.h"
#include "app_common/procedures/lamp_focus_helpers.h"
#include "app_common/setup_data/stand_types.h"
#include "control/sheets/nosepiece/nosepiece_sheet.h"
#include "control/shell/main_dialog.h"
#include "control/stand_setup_data.h"

namespace pelvoran {

using namespace turids;

// Pads the label on both sides with half of what is missing to 20 characters. "10" with a positive
// mag becomes "10 x", 4 characters, so 8 blanks go on each side. An odd length ends one short:
// "2.5 x" gets 7 and 7, 19 in all. Labels of 19 characters or more come back without padding.
std::string ObjectiveTabText(const std::string& magnificationText, int mag) {
  std::string text = magnificationText;
  if (mag > 0) text += " x";
  const int pad = (20 - static_cast<int>(text.size())) / 2;
  if (pad <= 0) return text;
  const std::string blanks(static_cast<std::size_t>(pad), ' ');
  return blanks + text + blanks;
}

// Walks the holes (from 1) that a turn passes and tells whether one of them holds an immersion
// objective. The destination counts, the start does not. ChangeObjective uses the answer in mode 2
// to decide whether to lower the focus first. The walk ends at the first hit, so visited then
// holds the path only up to that hole.
bool PassesImmersionObjective(int from, int to, int n, const std::vector<ObjectiveRecord>& objectives,
                              std::vector<int>* visited) {
  int s = 0;
  if (to > from) {
    s = to - from;
    // The sign of s is the direction of the turn, and long ways go round the other side. With 7
    // holes, 1 to 6 gives 5 - 7 = -2 (holes 7, 6).
    if (s > 4) s -= n;
  } else {
    const int d = from - to;
    // The limit differs from the upward case: with 7 holes, 5 to 1 gives d = 4 and s = 3 (holes 6,
    // 7, 1), while 1 to 5 keeps s = 4 (holes 2, 3, 4, 5). Equal holes give 0, which means no turn.
    s = d < 4 ? -d : n - d;
  }
  if (s == 0 || n <= 0) return false;
  const int step = s > 0 ? 1 : -1;
  int hole = from;
  for (int i = 0; i < std::abs(s); ++i) {
    hole += step;
    if (hole > n) hole = 1;
    if (hole < 1) hole = n;
    if (visited != nullptr) visited->push_back(hole);
    // The record list may be shorter than the hole count; a hole without a record is passed over
    // as if it were empty.
    if (hole < 1 || hole > n || hole > static_cast<int>(objectives.size())) continue;
    const ObjectiveRecord& r = objectives[static_cast<std::size_t>(hole - 1)];
    // A dim of 0 alone is not enough: mag must be above 0, or an empty hole would count as an
    // immersion objective.
    if (r.dim == 0 && r.mag > 0) return true;
  }
  return false;
}

CTURno1::CTURno1() {
  using qzui::ControlKind;
  view_.Declare(kObjectiveTabs, ControlKind::TabRow);
  view_.Declare(kImmDryTabs, ControlKind::TabRow);
  for (auto [id, text] : {std::pair{kHigher, ""}, {kLower, ""}, {kLast, "Last Objective"}, {kHelp, "Help"}}) {
    view_.Declare(id, ControlKind::PushButton);
    view_.SetText(id, text);
  }
  view_.Declare(kChangeOnly, ControlKind::CheckBox);
  view_.SetText(kChangeOnly, "Change-only mode");
  for (auto [id, text] :
       {std::pair{kDescription, "Empty"}, {kHigherLabel, "Higher Magnification"},
        {kLowerLabel, "Lower Magnification"}, {kMagGroup, ""}, {kModeGroup, "Operation mode"},
        {kModeText, "Immersion objectives and"}, {kModeText2, "Combinations objectives:"}, {kIcGroup, "IC Prism"},
        {kIcObjectiveLabel, "Objective:"}, {kIcTurretLabel, "IC turret:"}, {kIcObjective, " H"}, {kIcTurret, " H"},
        {kIcWarning, ""}, {kChangeOnlyGroup, ""}, {kChangeOnlyFrame, ""}, {kHandTurnedNote, ""},
        {kChangeOnlyWarning,
         "Attention !  In this mode the objective will be changed without lifting the focus drive !"}}) {
    view_.Declare(id, ControlKind::Static);
    view_.SetText(id, text);
  }
  // The handler holds a bare pointer to this page, so the page must stay at its address for as
  // long as the view can send notifications.
  view_.SetHandler([this](const qzui::Notification& n) { OnCommand(n); });
}

CTURno1::~CTURno1() = default;

int CTURno1::Stand() const { return links_.session->standType; }
bool CTURno1::Motorised() const { return links_.session->IsMotorizedStand() != 0; }
bool CTURno1::Is(std::initializer_list<int> codes) const {
  for (int c : codes)
    if (c == Stand()) return true;
  return false;
}
// Guards each IctGetPos call of this page, so the IC turret is read only on these two stands and
// only when the session has a handle for it.
bool CTURno1::HasIcLine() const {
  return Is({qzsetup::kStandNewerOska, qzsetup::kStandUjo2}) && links_.session->icTurret != nullptr;
}

// Turns a hole number (from 1) into a pointer into the setup data, or null when there is no data
// or the number is out of range, as with 0 for a nosepiece taken out or -1 for no objective. The
// pointer aims into a vector: do not keep it across a change of that list.
ObjectiveRecord* CTURno1::Record(int hole) const {
  CStandSetupData* data = links_.setupData;
  if (data == nullptr || hole < 1 || hole > static_cast<int>(data->objectives.size())) return nullptr;
  return &data->objectives[static_cast<std::size_t>(hole - 1)];
}

void CTURno1::OnCommand(const qzui::Notification& n) {
  switch (n.id) {
    case kObjectiveTabs: return OnObjectiveTabSelected();
    case kImmDryTabs: return OnImmDrySelected();
    case kHigher: return OnHigherMagnification();
    case kLower: return OnLowerMagnification();
    case kLast: return OnLastObjective();
    case kChangeOnly: return OnChangeOnly();
    case kHelp:
      if (links_.mainDialog != nullptr) links_.mainDialog->ShowHelp(kNosepieceControlDialog);
      return;
    default: return;
  }
}

// Sets up what depends on the stand and stays fixed while the sheet is open: which controls are
// shown and whether the tabs can be clicked. Mode, position and selection are read again by
// OnSetActive each time the page comes up.
void CTURno1::OnInitDialog() {
  CMicSession& s = *links_.session;
  const qz::KyrCaller& call = s.call();
  changeOnly_ = 0;
  hardwareMode_ = call(&qz::KyrApi::TurGetHardwareMode, s.turret).value;
  holeCount_ = call(&qz::KyrApi::TurGetUpperLimit, s.turret).value;
  lastObjective_ = -1;
  if (Is({qzsetup::kStandKev, qzsetup::kStandNewerOska, qzsetup::kStandHu}) || Motorised()) {
    view_.ResetContent(kImmDryTabs);
    // Immersion must be added before dry: the tab index is used directly as the mode, 0 for
    // immersion and 1 for dry.
    view_.AddString(kImmDryTabs, s.ui().strings.Text(turtext::kImmersion));
    view_.AddString(kImmDryTabs, s.ui().strings.Text(turtext::kDry));
  }
  BuildObjectiveTabs();
  if ((!Is({qzsetup::kStandKev, qzsetup::kStandNewerOska}) && !Motorised()) || s.IsHu2Stand()) {
    for (qzui::ControlId id : {kLast, kHigher, kLower, kHigherLabel, kLowerLabel, kMagGroup}) view_.Show(id, false);
    if (s.IsHu2Stand()) view_.Enable(kObjectiveTabs, false);
  }
  if (!Is({qzsetup::kStandKev, qzsetup::kStandNewerOska, qzsetup::kStandHu, qzsetup::kStandPe, qzsetup::kStandPej}) &&
      !s.IsKev2OrUjo2Stand()) {
    // No immersion/dry mode: its lines are left out.
    for (qzui::ControlId id : {kImmDryTabs, kModeGroup, kModeText, kModeText2}) view_.Show(id, false);
  }
  if (!HasIcLine()) {
    for (qzui::ControlId id : {kIcGroup, kIcObjectiveLabel, kIcTurretLabel, kIcObjective, kIcTurret, kIcWarning})
      view_.Show(id, false);
  }
  if (!Is({qzsetup::kStandKev, qzsetup::kStandOska, qzsetup::kStandNewerOska}) && !Motorised())
    view_.Enable(kObjectiveTabs, false);
  // Tabs the program cannot turn: the user is told why and what to do.
  const bool byHand = !view_.IsEnabled(kObjectiveTabs);
  view_.SetText(kHandTurnedNote, byHand ? s.ui().strings.Text(turtext::kTurnedByHand) : "");
  view_.Show(kHandTurnedNote, byHand);
  if (Is({qzsetup::kStandKev2, qzsetup::kStandUjo2, qzsetup::kStandPe, qzsetup::kStandPej}))
    operMode_ = call.Quiet(&qz::KyrApi::TurGetOperMode, s.turret).value;
  const qzui::ControlId changeOnlyIds[] = {kChangeOnly, kChangeOnlyFrame, kChangeOnlyGroup, kChangeOnlyWarning};
  if (Stand() == qzsetup::kStandGyv) {
    operMode_ = call.Quiet(&qz::KyrApi::TurGetOperMode, s.turret).value;
    for (qzui::ControlId id : changeOnlyIds) view_.Show(id, true);
    view_.Enable(kChangeOnly, true);
    view_.Enable(kChangeOnlyFrame, true);
    // Operating mode 2 is the normal change and 1 is change-only, so the box is checked for 1.
    // With another value the box and changeOnly_ stay as they were.
    if (operMode_ == 2) {
      view_.SetCheck(kChangeOnly, 0);
      changeOnly_ = 0;
    } else if (operMode_ == 1) {
      view_.SetCheck(kChangeOnly, 1);
      changeOnly_ = 1;
    }
  } else {
    // Out of view on the other stands.
    for (qzui::ControlId id : changeOnlyIds) view_.Show(id, false);
  }
}

// Rebuilds the tabs from the objective records that fit the present mode. With immDryMode 0,
// records with dim 0 or 2 are listed and those with dim 1 are left out, except on stands where
// anyDim lets each dim through. Since holes can be left out, a tab index is not a hole number: the
// item data carries the hole index from 0. Set immDryMode before calling, and select the hole's
// tab again afterwards.
void CTURno1::BuildObjectiveTabs() {
  CMicSession& s = *links_.session;
  CStandSetupData* data = links_.setupData;
  view_.ResetContent(kObjectiveTabs);
  const int n = s.call()(&qz::KyrApi::TurGetUpperLimit, s.turret).value;
  tabClasses_.clear();
  const bool anyDim = !Is({qzsetup::kStandKev, qzsetup::kStandNewerOska, qzsetup::kStandHu, qzsetup::kStandPe,
                           qzsetup::kStandPej, qzsetup::kStandKev2, qzsetup::kStandUjo2});
  // Only stands whose nosepiece is neither motorised nor one of these two get tabs for empty holes
  // as well.
  const bool emptyTabs = !Motorised() && !Is({qzsetup::kStandKev, qzsetup::kStandNewerOska});
  for (int h = 1; h <= n; ++h) {
    const ObjectiveRecord* r = Record(h);
    if (r == nullptr || data == nullptr) continue;
    const bool dimFits = r->dim == data->immDryMode || r->dim == 2 || anyDim;
    if (!dimFits || !(r->mag > 0 || emptyTabs)) continue;
    const int mag = r->mag >= 0 && r->mag < static_cast<int>(data->magnifications.size()) ? r->mag : 0;
    const int tab = view_.AddString(kObjectiveTabs,
                                    ObjectiveTabText(data->magnifications[static_cast<std::size_t>(mag)].text, r->mag));
    view_.SetItemData(kObjectiveTabs, tab, h - 1);
    // Must grow in step with the tabs: the higher and lower buttons look up the mag class here by
    // tab index.
    tabClasses_.push_back(static_cast<std::int16_t>(r->mag));
  }
  view_.Enable(kLast, false);
  // A rebuild forgets the previous objective, so the Last Objective button stays off until the
  // next change.
  lastObjective_ = -1;
  const bool several = view_.Count(kObjectiveTabs) >= 2;
  view_.Enable(kHigher, several);
  view_.Enable(kLower, several);
}

// Searches by item data because the mode filter leaves gaps between tabs and holes. Gives -1 when
// the hole has no tab in the present mode.
int CTURno1::TabOfHole(int hole) const {
  for (int t = 0; t < view_.Count(kObjectiveTabs); ++t)
    if (view_.ItemData(kObjectiveTabs, t) == hole - 1) return t;
  return -1;
}

// A hole without a tab hands -1 to the control as its selection, and the description keeps its
// earlier text.
void CTURno1::SelectHoleTab(int hole) {
  const int tab = TabOfHole(hole);
  view_.SetCurSel(kObjectiveTabs, tab);
  if (tab >= 0) {
    if (const ObjectiveRecord* r = Record(hole)) view_.SetText(kDescription, r->description);
  }
}

// Besides the text, this stores the mode in the setup data on every stand. BuildObjectiveTabs
// filters by that value, so callers that change the mode call this first and rebuild after it.
void CTURno1::SetModeText(int mode) {
  CStandSetupData* data = links_.setupData;
  const std::string text = links_.session->ui().strings.Text(mode == 0 ? turtext::kImmersionObjectives
                                                                        : turtext::kDryObjectives);
  if (data != nullptr) data->immDryMode = mode;
  if (Is({qzsetup::kStandKev, qzsetup::kStandOska, qzsetup::kStandNewerOska, qzsetup::kStandHu, qzsetup::kStandPe,
          qzsetup::kStandPej, qzsetup::kStandKev2, qzsetup::kStandUjo2}))
    view_.SetText(kModeText, text);
}

void CTURno1::OnSetActive() {
  CMicSession& s = *links_.session;
  const qz::KyrCaller& call = s.call();
  active_ = true;
  // Writes back the operating mode that OnInitDialog or the last OnKillActive read, so a change
  // made while the page was in the background is overridden.
  if (operMode_ >= 0) {
    call.Quiet(&qz::KyrApi::TurSetOperMode, s.turret, operMode_);
    if (operMode_ == 2) view_.SetCheck(kChangeOnly, 0);
    if (operMode_ == 1) view_.SetCheck(kChangeOnly, 1);
  }
  if (!Is({qzsetup::kStandKev, qzsetup::kStandNewerOska, qzsetup::kStandHu}) && !Motorised()) {
    view_.Show(kImmDryTabs, false);
  } else {
    const std::int32_t m = call(&qz::KyrApi::TurGetImmDryMode, s.turret).value;
    if (m == 0 || m == 1) {
      view_.SetCurSel(kImmDryTabs, m);
      SetModeText(m);
    }
  }
  // Has to follow SetModeText, which also writes this text on this stand.
  if (Stand() == qzsetup::kStandOska) view_.SetText(kModeText, "");
  BuildObjectiveTabs();
  const std::int32_t pos = call(&qz::KyrApi::TurGetPos, s.turret).value;
  SelectHoleTab(pos);
  if (HasIcLine()) {
    const std::int32_t ic = call(&qz::KyrApi::IctGetPos, s.icTurret).value;
    if (ic > 0 && pos > 0) {
      ShowIcPrismLine(pos, ic);
    } else {
      view_.SetText(kIcTurret, "?");
    }
  }
  // The mode tabs are enabled only if some fitted objective has a dim other than the present mode.
  // In mode 0 with dims 0, 0 and 1 the switch is allowed; with 0, 0 and 0 it is not. A dim of 2
  // also counts as different. The values come from the stand, not from the setup data.
  if ((Motorised() && Stand() != qzsetup::kStandGyv) || Is({qzsetup::kStandKev, qzsetup::kStandNewerOska})) {
    const std::int32_t m = call.Quiet(&qz::KyrApi::TurGetImmDryMode, s.turret).value;
    bool allowed = false;
    const int holes = links_.setupData != nullptr ? links_.setupData->holeCount : 0;
    for (int h = 1; h <= holes && !allowed; ++h) {
      std::int32_t mag = 0, dim = 0;
      call.Quiet(&qz::KyrApi::TurGetLensPosData, s.turret, 2, h, "Mag", &mag);
      if (mag <= 0) continue;
      call.Quiet(&qz::KyrApi::TurGetLensPosData, s.turret, 2, h, "DIM", &dim);
      if ((m == 0 && dim != 0) || (m == 1 && dim != 1)) allowed = true;
    }
    view_.Enable(kImmDryTabs, allowed);
  }
}

// Keeps the operating mode for the next OnSetActive, which sets it again.
bool CTURno1::OnKillActive() {
  active_ = false;
  operMode_ = links_.session->call().Quiet(&qz::KyrApi::TurGetOperMode, links_.session->turret).value;
  return true;
}

// The single way to turn in hole h (from 1); tabs, buttons and Last Objective end here. It notes
// the old hole, locks the tabs, lowers the focus where needed, turns, brings the focus back and
// then updates the setup data and other pages. It does not select a tab: callers do that. With
// hardware on a Hu2 stand it only shows the prompt to turn by hand and leaves the setup data
// alone.
void CTURno1::ChangeObjective(int h) {
  CMicSession& s = *links_.session;
  CStandSetupData* data = links_.setupData;
  if (s.IsHu2Stand() && hardwareMode_ != 0) {
    if (prompt_ == nullptr) {
      prompt_ = std::make_unique<CChangeObjectiveDlg>(s.kyr(), s.ui());
      if (onPromptCreated) onPromptCreated(*prompt_);
    }
    prompt_->SetNosepiece(s.turret);
    prompt_->ShowRequest(h);
    return;
  }
  // The retract distance is reset only while the focus is up. Once a mode switch has lowered it,
  // retract_ holds the distance that RaiseFocusBack needs.
  if (focusLowered_ == 0) retract_ = 40000;
  {
    qzui::ScopedWaitCursor wait(s.ui().waitCursor);
    if (s.turret != nullptr) {
      const qz::KyrCaller& call = s.call();
      const qz::Called<std::int32_t> last = call.Quiet(&qz::KyrApi::TurGetPos, s.turret);
      // Read before the turn, so this is the hole being left. OnLastObjective goes back to it.
      lastObjective_ = last.value;
      if (lastObjective_ != -1) view_.Enable(kLast, true);
      if (last.failed) s.ReportKyrError();
      if (const ObjectiveRecord* r = Record(h)) view_.SetText(kDescription, r->description);
      // Locked until the turn is over, so that no second change can be started from the tabs.
      view_.Enable(kObjectiveTabs, false);

      // The acknowledge bracket by hand: the current hole follows only a
      // successful restore.
      const qz::Called<std::int32_t> oldAck = call(&qz::KyrApi::KyrGetStandAckMode, s.stand);
      call(&qz::KyrApi::KyrSetStandAckMode, s.stand, 1);
      {
        const int mode = data != nullptr ? data->immDryMode : 1;
        const bool motorised = Motorised();
        if (!motorised) {
          bool passing = false;
          if (s.focus != nullptr && mode == 2 && data != nullptr)
            passing = PassesImmersionObjective(lastObjective_, h, holeCount_, data->objectives);
          if (((s.focus != nullptr && mode == 0) || passing) && focusLowered_ == 0) LowerFocusByRetract();
        }
        if (call.Quiet(&qz::KyrApi::TurSetPos, s.turret, h).failed && Stand() != qzsetup::kStandGyv)
          s.ReportKyrError();
        if (!motorised && focusLowered_ == 0 && s.focus != nullptr && mode == 0) RaiseFocusBack();
        if (motorised) RestoreLoweredFocus();
        // Here a mode switch had lowered the focus and left it down. The first objective change
        // afterwards ends that state, so the flag is cleared along with the raise.
        if (focusLowered_ != 0 && Stand() == qzsetup::kStandKev) {
          RaiseFocusBack();
          focusLowered_ = 0;
        }
      }
      const bool restored = oldAck && !call(&qz::KyrApi::KyrSetStandAckMode, s.stand, oldAck.value).failed;
      if (restored && data != nullptr) data->currentHole = h;
      if (const ObjectiveRecord* r = Record(h); r != nullptr && data != nullptr && r->mag >= 0 &&
                                                r->mag < static_cast<int>(data->magnifications.size()))
        data->currentMagnification = data->magnifications[static_cast<std::size_t>(r->mag)].value;
      view_.Enable(kObjectiveTabs, true);
      if (hardwareMode_ == 0 && links_.mainDialog != nullptr) links_.mainDialog->RefreshComponentPages();
      if (HasIcLine()) ShowIcPrismForObjective();
    }
    if (links_.mainDialog != nullptr) {
      FocusSheetHooks* focus = links_.mainDialog->focusSheet();
      if (focus != nullptr && focus->IsVisible()) focus->LoadStepWidth();
    }
  }
}

// Ends the lowered state that OnImmDrySelected leaves on motorised stands by driving to 0 relative
// to the upper position. The flag is cleared even without a focus drive, so the next mode switch
// starts afresh.
void CTURno1::RestoreLoweredFocus() {
  CMicSession& s = *links_.session;
  if (!Motorised() || Stand() == qzsetup::kStandGyv) return;
  if (focusLowered_ != 0 && s.focus != nullptr)
    s.call().Quiet(&qz::KyrApi::ZdrSetPos, s.focus, 0, ZDR_POS_RELATIVE_TO_UPPER);
  focusLowered_ = 0;
}

// Overwrites retract_ with the result of the lowering, and RaiseFocusBack passes that value on.
// The two belong together: a reset of retract_ between them would raise by another distance.
void CTURno1::LowerFocusByRetract() {
  CMicSession& s = *links_.session;
  retract_ = qz::LowerFocus(s.call(), s.focus, retract_, qz::RetractLimit::kDistanceToLowerThreshold);
}

void CTURno1::RaiseFocusBack() {
  CMicSession& s = *links_.session;
  qz::RaiseFocus(s.call(), s.focus, retract_, qz::RetractLimit::kDistanceToLowerThreshold);
}

void CTURno1::HideChangeObjectivePrompt() {
  if (prompt_ != nullptr) prompt_->Stop();
}

// Takes -1 as "no such objective" and does nothing, which is how the magnification buttons stop at
// either end. The tab is selected only after the change, since ChangeObjective leaves the
// selection alone.
void CTURno1::ChangeToTab(int tab) {
  if (tab < 0) return;
  const int current = view_.CurSel(kObjectiveTabs);
  if (tab == current) return;
  ChangeObjective(static_cast<int>(view_.ItemData(kObjectiveTabs, tab)) + 1);
  view_.SetCurSel(kObjectiveTabs, tab);
}

// Looks for the smallest mag class above the present one. With classes 1, 3, 2, 3 and tab 0
// selected, tab 1 is taken first and then replaced by tab 2 (class 2). Among equal classes the
// last tab wins because of the <=. At the highest class nothing is found and nothing moves.
void CTURno1::OnHigherMagnification() {
  const int current = view_.CurSel(kObjectiveTabs);
  if (current < 0 || current >= static_cast<int>(tabClasses_.size())) return;
  const int mag = tabClasses_[static_cast<std::size_t>(current)];
  int found = -1;
  for (int t = 0; t < static_cast<int>(tabClasses_.size()); ++t) {
    const int m = tabClasses_[static_cast<std::size_t>(t)];
    if (m > mag && (found < 0 || m <= tabClasses_[static_cast<std::size_t>(found)])) found = t;
  }
  ChangeToTab(found);
}

void CTURno1::OnLowerMagnification() {
  const int current = view_.CurSel(kObjectiveTabs);
  if (current < 0 || current >= static_cast<int>(tabClasses_.size())) return;
  const int mag = tabClasses_[static_cast<std::size_t>(current)];
  // Nothing lies below an empty hole, so the search goes upward and lands on the lowest fitted
  // class.
  if (mag == 0) return OnHigherMagnification();
  int found = -1;
  for (int t = 0; t < static_cast<int>(tabClasses_.size()); ++t) {
    const int m = tabClasses_[static_cast<std::size_t>(t)];
    // Empty holes are left out, or the button would turn to one below the weakest objective. With
    // classes 0, 1, 3, 2 and tab 2 selected, tab 1 is found first and then tab 3 (class 2).
    if (m == 0 || m >= mag) continue;
    if (found < 0 || m >= tabClasses_[static_cast<std::size_t>(found)]) found = t;
  }
  ChangeToTab(found);
}

void CTURno1::OnLastObjective() {
  CMicSession& s = *links_.session;
  const qz::KyrCaller& call = s.call();
  const std::int32_t pos = call.Quiet(&qz::KyrApi::TurGetPos, s.turret).value;
  if (lastObjective_ < 0) return;
  // The copy is needed: ChangeObjective overwrites lastObjective_ with the hole being left, while
  // the tab to select afterwards is still that of the old value. This overwrite also lets a second
  // press go back again.
  const int last = lastObjective_;
  if (pos < 1 || pos > 7 || last < 1 || last > 7) return;
  std::int32_t dimPos = 0, dimLast = 0;
  call.Quiet(&qz::KyrApi::TurGetLensPosData, s.turret, 2, pos, "DIM", &dimPos);
  if (call.Quiet(&qz::KyrApi::TurGetLensPosData, s.turret, 2, last, "DIM", &dimLast).failed) return;
  // Refuses a direct change between immersion and dry: dims 0 and 1 are turned down, while 0 and
  // 0, or 0 and 2, pass.
  if (!(dimPos == dimLast || dimPos == 2 || dimLast == 2)) return;
  ChangeObjective(last);
  view_.SetCurSel(kObjectiveTabs, TabOfHole(last));
}

// The control has already moved its selection to the clicked tab, so unlike ChangeToTab there is
// no earlier selection to compare with, and the change is always requested.
void CTURno1::OnObjectiveTabSelected() {
  const int tab = view_.CurSel(kObjectiveTabs);
  if (tab < 0) return;
  ChangeObjective(static_cast<int>(view_.ItemData(kObjectiveTabs, tab)) + 1);
  if (Is({qzsetup::kStandKev, qzsetup::kStandOska, qzsetup::kStandNewerOska}) || Motorised())
    view_.Enable(kObjectiveTabs, true);
}

// Covers the case where no turn is needed after a mode switch: if the selected tab belongs to the
// hole already in place (item data 2 for position 3), the focus lowered by OnImmDrySelected is
// raised here.
void CTURno1::OnObjectiveTabsReleased() {
  CMicSession& s = *links_.session;
  if (Stand() != qzsetup::kStandKev || s.focus == nullptr) return;
  const std::int32_t pos = s.call().Quiet(&qz::KyrApi::TurGetPos, s.turret).value;
  const int tab = view_.CurSel(kObjectiveTabs);
  if (tab >= 0 && view_.ItemData(kObjectiveTabs, tab) + 1 == pos && focusLowered_ != 0) {
    RaiseFocusBack();
    focusLowered_ = 0;
  }
}

void CTURno1::OnImmDrySelected() {
  CMicSession& s = *links_.session;
  const qz::KyrCaller& call = s.call();
  CStandSetupData* data = links_.setupData;
  const int sel = view_.CurSel(kImmDryTabs);
  // Selecting the mode already in force must end here, because the code below toggles the lowered
  // state of the focus.
  if (sel < 0 || sel > 1 || (data != nullptr && sel == data->immDryMode)) return;
  call(&qz::KyrApi::TurSetImmDryMode, s.turret, sel);
  SetModeText(sel);
  BuildObjectiveTabs();
  SelectHoleTab(call(&qz::KyrApi::TurGetPos, s.turret).value);
  if (Stand() == qzsetup::kStandKev) {
    // Each switch flips the state: the first lowers the focus and leaves it down for the objective
    // change, and a second one without a change between brings it back.
    if (focusLowered_ != 0) {
      RaiseFocusBack();
      focusLowered_ = 0;
    } else {
      focusLowered_ = 1;
      LowerFocusByRetract();
    }
  } else if (Motorised() && Stand() != qzsetup::kStandGyv) {
    if (focusLowered_ != 0 && s.focus != nullptr)
      call.Quiet(&qz::KyrApi::ZdrSetPos, s.focus, 0, ZDR_POS_RELATIVE_TO_UPPER);
    qz::Called<std::int32_t> z = call.Quiet(&qz::KyrApi::ZdrGetPos, s.focus, ZDR_POS_ABSOLUTE);
    // Lowers only when the focus is not marked as lowered and does not already stand at the last
    // lowered position. Example: at 5000 it is lowered, say to 200, which is remembered, and the
    // flag becomes 1. The next switch drives it up above and clears the flag here.
    if (z.value != loweredPosition_ && focusLowered_ == 0) {
      qz::LowerFocusToSafePosition(s.kyr(), s.focus, nullptr);
      z = call.Quiet(&qz::KyrApi::ZdrGetPos, s.focus, ZDR_POS_ABSOLUTE);
      loweredPosition_ = z.value;
      focusLowered_ = 1;
    } else {
      focusLowered_ = 0;
    }
    // The last position read is the one reported.
    if (z.failed) s.ReportKyrError();
  }
}

// Toggles from the mode the stand reports, not from the state of the box. If the mode is neither 1
// nor 2 nothing is set, and the box goes back to match changeOnly_.
void CTURno1::OnChangeOnly() {
  CMicSession& s = *links_.session;
  if (Stand() != qzsetup::kStandGyv || s.turret == nullptr) return;
  const qz::KyrCaller& call = s.call();
  const std::int32_t m = call.Quiet(&qz::KyrApi::TurGetOperMode, s.turret).value;
  if (m == 2) {
    call(&qz::KyrApi::TurSetOperMode, s.turret, 1);
    changeOnly_ = 1;
  } else if (m == 1) {
    call(&qz::KyrApi::TurSetOperMode, s.turret, 2);
    changeOnly_ = 0;
  }
  view_.SetCheck(kChangeOnly, changeOnly_);
}

// Takes the hole p and the IC turret position c, both from 1. The objective's record holds an
// index into the letters directly; the turret position first goes through icPrismCodes.
void CTURno1::ShowIcPrismLine(int p, int c) {
  CStandSetupData* data = links_.setupData;
  if (data == nullptr) return;
  const auto code = [&](int index) -> std::string {
    if (index < 0 || index >= static_cast<int>(data->icPrismLetters.size())) return std::string();
    return data->icPrismLetters[static_cast<std::size_t>(index)];
  };
  const ObjectiveRecord* r = Record(p);
  const std::string objective = r != nullptr ? code(r->icPrism) : std::string();
  const std::string turret =
      c >= 1 && c <= static_cast<int>(data->icPrismCodes.size()) ? code(data->icPrismCodes[static_cast<std::size_t>(c - 1)])
                                                                 : std::string();
  view_.SetText(kIcObjective, objective);
  view_.SetText(kIcTurret, turret);
  // Warns only when the two codes differ and neither is "H": "A" with "B" warns, "A" with "H" does
  // not.
  const bool warn = objective != turret && objective != "H" && turret != "H";
  view_.Show(kIcWarning, warn);
}

// Reads both positions anew, since it runs after a turn. If either is not above 0, only the turret
// text becomes "?", and the objective's code and the warning stay as they were.
void CTURno1::ShowIcPrismForObjective() {
  CMicSession& s = *links_.session;
  const std::int32_t pos = s.call().Quiet(&qz::KyrApi::TurGetPos, s.turret).value;
  if (!HasIcLine()) return;
  const std::int32_t ic = s.call().Quiet(&qz::KyrApi::IctGetPos, s.icTurret).value;
  if (ic > 0 && pos > 0) {
    ShowIcPrismLine(pos, ic);
  } else {
    view_.SetText(kIcTurret, "?");
  }
}

// Follows a change of position reported from outside ChangeObjective as well as one it made
// itself, and brings the setup data, the previous objective and the selected tab into line. On
// stands whose tabs the program cannot turn, the tabs are enabled only while this runs, so each
// way out after that point has to disable them again.
void CTURno1::OnNosepieceChanged() {
  CMicSession& s = *links_.session;
  const qz::KyrCaller& call = s.call();
  CStandSetupData* data = links_.setupData;
  const bool toggleTabs = !Is({qzsetup::kStandKev, qzsetup::kStandOska, qzsetup::kStandNewerOska}) && !Motorised();
  qz::Called<std::int32_t> read = call.Quiet(&qz::KyrApi::TurGetPos, s.turret);
  // A position that could not be read says nothing of the nosepiece (a
  // nosepiece taken out reads as 0): the page stays as it is.
  if (read.failed) {
    s.ReportKyrError();
    return;
  }
  if (toggleTabs) view_.Enable(kObjectiveTabs, true);
  const int prev = lastObjective_;
  // The hole stored before this change is taken as the one being left, so this has to come before
  // currentHole is overwritten below.
  lastObjective_ = data != nullptr ? data->currentHole : -1;
  const std::int32_t pos = read.value;
  if (HasIcLine()) {
    read = call.Quiet(&qz::KyrApi::IctGetPos, s.icTurret);
    if (read.value > 0 && pos > 0) {
      ShowIcPrismLine(pos, read.value);
    } else {
      view_.SetText(kIcTurret, "?");
    }
  }
  // The last read is the one reported.
  if (read.failed) s.ReportKyrError();
  if (pos == 0) {
    if (links_.mainDialog != nullptr) links_.mainDialog->OnNosepieceMissing();
    if (toggleTabs) view_.Enable(kObjectiveTabs, false);
    return;
  }
  if (data != nullptr) data->currentHole = pos;
  if (lastObjective_ != pos && lastObjective_ > -1) view_.Enable(kLast, true);
  if (const ObjectiveRecord* r = Record(pos); r != nullptr && data != nullptr && r->mag >= 0 &&
                                              r->mag < static_cast<int>(data->magnifications.size()))
    data->currentMagnification = data->magnifications[static_cast<std::size_t>(r->mag)].value;
  // If the position equals the stored hole, ChangeObjective had already recorded the move. Going
  // from 2 to 5 it sets lastObjective_ to 2 and currentHole to 5; here lastObjective_ briefly
  // becomes 5 and then gets its 2 back. For a turn by hand, currentHole is still 2 and that value
  // stays.
  if (pos == lastObjective_) lastObjective_ = prev;
  SelectHoleTab(pos);
  if (toggleTabs) view_.Enable(kObjectiveTabs, false);
}

// Ignores the argument and asks the stand for the mode. Unlike OnImmDrySelected it neither sets
// the mode nor moves the focus; it only brings the page and the stored mode into line before the
// tabs are rebuilt.
void CTURno1::OnImmDryModeChanged(int) {
  CMicSession& s = *links_.session;
  const std::int32_t m = s.call().Quiet(&qz::KyrApi::TurGetImmDryMode, s.turret).value;
  if (m == 0 || m == 1) {
    view_.SetCurSel(kImmDryTabs, m);
    SetModeText(m);
  }
  BuildObjectiveTabs();
  if (const qz::Called<std::int32_t> pos = s.call()(&qz::KyrApi::TurGetPos, s.turret)) SelectHoleTab(pos.value);
}

}  // namespace pelvoran
