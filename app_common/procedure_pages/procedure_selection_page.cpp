/*
 * Couples the objective box, the method LEDs and the method tabs to the engine and the stand.
 * MethodTabControl passes tab changes to a model and turns the returned effects into show
 * notifications for the tabs. The page needs SetLinks before OnInitDialog, which hands the links
 * to the tabs, fills the box and may start the timer. Timer ticks then repaint the LEDs, while
 * UpdateComponent refills the box when the engine differs from copy_.
 */
#include "app_common/procedure_pages/procedure_selection_page.h"

namespace qz {

using namespace page1ctl;

// The LED ids are consecutive: method 3 gives 1422 + 3 - 1 = 1424. The number is not checked.
qzui::ControlId MethodLed(int method) { return kLedBF + method - 1; }

// ---- Tab control ---------------------------------------------------------------

int MethodTabControl::AddTab(ProcedureMethodTab* tab, const std::string& caption, int image) {
  qzui::HotTabEffects fx;
  // Stored before the model is called, so Apply can already find the new tab. tabs_ and the model
  // must keep the same indices.
  tabs_.push_back(tab);
  const int index = model_.AddTab(caption, image, fx);
  Apply(fx);
  return index;
}

bool MethodTabControl::SelectTab(int index) {
  qzui::HotTabEffects fx;
  // The effects are applied whatever the result, so the listener is told even when this returns
  // false.
  const bool selected = model_.SelectTab(index, fx);
  Apply(fx);
  return selected;
}

bool MethodTabControl::UserSelect(int index) {
  qzui::HotTabEffects fx;
  const bool selected = model_.UserSelect(index, fx);
  Apply(fx);
  return selected;
}

void MethodTabControl::SetSelectedTextColor(qzui::ColorRef c) {
  model_.SetSelectedTextColor(c);
  selectedText_ = c;
  if (listener_) listener_();
}

void MethodTabControl::SetHoverColor(qzui::ColorRef c) {
  model_.SetHoverColor(c);
  hover_ = c;
  if (listener_) listener_();
}

// An index without a tab behind it is skipped. The listener runs last, after the tabs have handled
// their show notifications.
void MethodTabControl::Apply(const qzui::HotTabEffects& fx) {
  for (const auto& [index, shown] : fx.childVisibility) {
    if (index >= 0 && index < static_cast<int>(tabs_.size()) && tabs_[static_cast<std::size_t>(index)] != nullptr)
      tabs_[static_cast<std::size_t>(index)]->OnShowWindow(shown);
  }
  if (listener_) listener_();
}

// ---- Page ---------------------------------------------------------------------------

const ProcedurePageBuild kControlProcedurePage{
    {&kBrightfieldTab, &kDarkfieldTab, &kPhaseContrastTab, &kDicTab}, true, false};
const ProcedurePageBuild kWizardProcedurePage{
    {&kWizardBrightfieldTab, &kWizardDarkfieldTab, &kWizardPhaseContrastTab, &kWizardDicTab}, false, true};

// build is kept by reference and must outlive the page; its four tab pointers are dereferenced
// here and must not be null.
CUJO2ProcedureSwitchPPage1::CUJO2ProcedureSwitchPPage1(qzui::Services& ui, const PageHelp& help,
                                                       const ProcedurePageBuild& build)
    : ui_(ui),
      build_(build),
      tab1_(help, *build.tabs[0]),
      tab2_(help, *build.tabs[1]),
      tab3_(help, *build.tabs[2]),
      tab4_(help, *build.tabs[3]) {
  view_.Declare(kObjectiveCombo, qzui::ControlKind::ComboBox);
  view_.SetHandler([this](const qzui::Notification& n) {
    if (n.id == kObjectiveCombo && n.code == qzui::NotifyCode::SelectionChanged) OnSelchangeObjectiveCombobox();
  });
}

// The timer's callback holds this, so the timer must be stopped before the page goes.
CUJO2ProcedureSwitchPPage1::~CUJO2ProcedureSwitchPPage1() { StopRefreshTimer(); }

// The tabs receive the engine and the tab cell only in OnInitDialog; a later call changes the
// page's links but not theirs.
void CUJO2ProcedureSwitchPPage1::SetLinks(CUJO2VerfahrensUmschaltung* engine, int* activePageCell,
                                          int* activeTabCell) {
  engine_ = engine;
  activePage_ = activePageCell;
  activeTab_ = activeTabCell;
}

// A number outside 1 to 4 gives the brightfield tab.
ProcedureMethodTab& CUJO2ProcedureSwitchPPage1::Tab(int n) {
  switch (n) {
    case 2: return tab2_;
    case 3: return tab3_;
    case 4: return tab4_;
    default: return tab1_;
  }
}

// Reads the cell whose address tab n got in OnInitDialog. The result is 0 for a number outside the
// methods.
int CUJO2ProcedureSwitchPPage1::EnableState(int n) const {
  return n >= 1 && n <= kMethodCount ? enableCells_[static_cast<std::size_t>(n - 1)] : 0;
}

void CUJO2ProcedureSwitchPPage1::OnInitDialog() {
  for (int n = 1; n <= kMethodCount; ++n) {
    ProcedureMethodTab& tab = Tab(n);
    tab.OnInitDialog();
    tabControl_.AddTab(&tab, tab.family().caption, n - 1);
  }
  for (int n = 1; n <= kMethodCount; ++n) Tab(n).SetLinks(engine_, &tabControl_, activeTab_);
  tabControl_.SetSelectedTextColor(kSelectedTabText);
  tabControl_.SetHoverColor(kTabHover);
  enableCells_.fill(0);
  for (int m = kMethodBF; m <= kMethodIC; ++m) {
    // Red is only the starting colour: the first UpdateMethodLeds with an engine repaints each LED
    // green or yellow.
    decor_.SetLed(MethodLed(m), qzui::LED_RED, qzui::LED_ON);
    Tab(m).SetEnableStateCell(&enableCells_[static_cast<std::size_t>(m - 1)]);
  }
  RefillObjectiveCombo();
  if (build_.startsTimerAtInit) StartRefreshTimer();
}

void CUJO2ProcedureSwitchPPage1::RefillObjectiveCombo() {
  view_.ResetContent(kObjectiveCombo);
  if (!Linked()) return;
  CUJO2VerfahrensUmschaltung& e = *engine_;
  e.ReadObjectiveList();
  for (int hole = 1; hole <= kObjectiveCount; ++hole) {
    const std::string name = e.GetObjectiveName(hole);
    // An empty hole still gets an item, so the item index stays hole - 1: hole 3 is item 2.
    // OnSelchangeObjectiveCombobox tests for this same text.
    view_.AddString(kObjectiveCombo, name.empty() ? "Empty" : name);
  }
  const int n = e.MicGetObjective();
  e.SetSelectedObjective(n);
  view_.SetCurSel(kObjectiveCombo, n - 1);
}

void CUJO2ProcedureSwitchPPage1::UpdateMethodLeds() {
  if (!Linked()) return;
  CUJO2VerfahrensUmschaltung& e = *engine_;
  // The allowed methods are those of the objective in the box, while the current method comes from
  // the stand. A method not allowed there is shown off even if the stand reports it.
  const int n = view_.CurSel(kObjectiveCombo) + 1;
  const int current = e.MicGetMethod();
  for (int m = kMethodBF; m <= kMethodIC; ++m) {
    if (e.IsMethodAllowed(n, m))
      decor_.SetLed(MethodLed(m), m == current ? qzui::LED_GREEN : qzui::LED_YELLOW, qzui::LED_ON);
    else
      decor_.SetLed(MethodLed(m), qzui::LED_YELLOW, qzui::LED_OFF);
  }
  // The stand's method comes to the front when it changes; a tab the user
  // shows without switching the stand stays.
  if (IsMethod(current) && current != shownStandMethod_) tabControl_.SelectTab(current - 1);
  // Stored even when it is no method, so a change from 2 to 0 and back to 2 selects tab index 1
  // again. The initial 0 lets the first valid method select its tab.
  shownStandMethod_ = current;
}

void CUJO2ProcedureSwitchPPage1::OnSelchangeObjectiveCombobox() {
  if (!Linked()) return;
  CUJO2VerfahrensUmschaltung& e = *engine_;
  e.SetWaitCursor(1);
  const std::string text = view_.ItemText(kObjectiveCombo, view_.CurSel(kObjectiveCombo));
  // An empty hole cannot be chosen: the box returns to the engine's objective and the stand is not
  // moved. This early exit must also end the wait cursor.
  if (text == "Empty") {
    view_.SetCurSel(kObjectiveCombo, e.GetSelectedObjective() - 1);
    e.SetWaitCursor(0);
    return;
  }
  // The stand goes to brightfield before the objective changes, matching the tab selected at the
  // end. Item index 2 becomes objective 3.
  e.MicSetMethod(kMethodBF);
  e.SetSelectedObjective(view_.CurSel(kObjectiveCombo) + 1);
  e.MicSetObjective(e.GetSelectedObjective());
  e.Wait(3);
  Tab(1).SetObjectiveName(text);
  if (build_.loadsBrightfieldOnObjectiveChange) Tab(1).InsertDataToComponents(e.GetSelectedObjective(), kMethodBF);
  for (int n = 2; n <= kMethodCount; ++n) Tab(n).SetObjectiveName(text);
  tabControl_.SelectTab(0);
  e.SetWaitCursor(0);
}

// Showing the page puts the stand and the tabs on brightfield, which is marked as allowed for the
// current objective whatever the engine held before. Hiding does nothing.
void CUJO2ProcedureSwitchPPage1::OnShowWindow(bool show) {
  if (!show || !Linked()) return;
  CUJO2VerfahrensUmschaltung& e = *engine_;
  const int n = e.MicGetObjective();
  view_.SetCurSel(kObjectiveCombo, n - 1);
  tabControl_.SelectTab(0);
  e.SetMethodAllowed(n, kMethodBF, true);
  e.SetSelectedMethod(kMethodBF);
  e.MicSetMethod(kMethodBF);
  if (activeTab_ != nullptr && IsMethod(*activeTab_)) Tab(*activeTab_).AdjustMicroscope();
  // Taken after the changes above, so UpdateComponent does not count them as a difference.
  copy_.CopyFrom(e);
  if (activePage_ != nullptr) *activePage_ = 1;
}

void CUJO2ProcedureSwitchPPage1::OnPageActive() {
  if (activePage_ != nullptr) *activePage_ = 1;
  if (!Linked()) return;
  // With an engine linked, each activation resets the preferred methods, and the user is told so.
  engine_->MicResetAllPreferredMethods();
  engine_->ShowInfoMessage(kPreferredObjectivesDeleted);
}

void CUJO2ProcedureSwitchPPage1::UpdateComponent() {
  if (!Linked() || !IsActivePage()) return;
  CUJO2VerfahrensUmschaltung& e = *engine_;
  if (e.DiffersFrom(copy_)) RefillObjectiveCombo();
  if (e.FirstLoading()) RefillObjectiveCombo();
  // Must follow the refills: RefillObjectiveCombo itself sets the engine's selected objective, and
  // an earlier copy could make that look like a new difference on the next call.
  copy_.CopyFrom(e);
}

void CUJO2ProcedureSwitchPPage1::KeepLiveCopy() {
  if (Linked()) copy_.CopyFrom(*engine_);
}

void CUJO2ProcedureSwitchPPage1::OnTimer(std::int32_t) { UpdateMethodLeds(); }

void CUJO2ProcedureSwitchPPage1::OnClose() { StopRefreshTimer(); }

void CUJO2ProcedureSwitchPPage1::OnSetfocusObjectiveCombobox() {
  if (Linked()) engine_->SetObjectiveComboFocus(true);
}

void CUJO2ProcedureSwitchPPage1::OnKillfocusObjectiveCombobox() {
  if (Linked()) engine_->SetObjectiveComboFocus(false);
}

// Does nothing while the timer runs; a timerId_ of 0 means that none is set.
void CUJO2ProcedureSwitchPPage1::StartRefreshTimer() {
  if (timerId_ != 0) return;
  ui_.timers.Set(kProcedureSelectionDialog, kRefreshTimerId, kRefreshIntervalMs,
                 [this] { OnTimer(kRefreshTimerId); });
  timerId_ = kRefreshTimerId;
}

// May be called repeatedly, as OnClose and the destructor both do.
void CUJO2ProcedureSwitchPPage1::StopRefreshTimer() {
  if (timerId_ == 0) return;
  ui_.timers.Kill(kProcedureSelectionDialog, timerId_);
  timerId_ = 0;
}

bool CUJO2ProcedureSwitchPPage1::IsActivePage() const { return activePage_ != nullptr && *activePage_ == 1; }

bool CUJO2ProcedureSwitchPPage1::IsActiveTab(int n) const { return activeTab_ != nullptr && *activeTab_ == n; }

}  // namespace qz
