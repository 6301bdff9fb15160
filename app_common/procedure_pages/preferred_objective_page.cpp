/*
 * Keeps the combo boxes, the engine's selection flags and the stand in step for the preferred
 * objective of each method. LoadListValues rebuilds the boxes and the parallel table entries_ from
 * the engine. User input comes through the view's handler to OnCommand, whose handlers change the
 * engine, the stand or both. While the page is active, UpdateComponent compares the engine with
 * copy_ and reloads on a difference. SetLinks has to come first, because without an engine
 * commands other than Help are dropped.
 */
#include "app_common/procedure_pages/preferred_objective_page.h"

#include <array>
#include <vector>

#include "app_common/procedure_pages/procedure_selection_page.h"
#include "app_common/ui/data_exchange.h"

namespace qz {

using namespace page2ctl;

namespace {

// In method order, so method m is entry m - 1. A table is needed because the brightfield id 1429
// is not next to 347 to 349.
const qzui::RadioGroup kTestGroup{{kTestBF, kTestDF, kTestPH, kTestDIC}};

// Two boxes that both show a placeholder are not in conflict, and a placeholder never enables a
// Test button.
bool IsPlaceholder(const std::string& text) {
  return text == CUJO2ProcedureSwitchPPage2::kNoAction || text == CUJO2ProcedureSwitchPPage2::kNotPossible;
}

}  // namespace

qzui::ControlId TestButton(int method) {
  return IsMethod(method) ? kTestGroup.ids[static_cast<std::size_t>(method - 1)] : 0;
}

// The combo ids are consecutive: method 3 gives 1434 + 3 - 1 = 1436. The number is not checked, so
// callers must pass 1 to 4.
qzui::ControlId PreferredCombo(int method) { return kComboBF + method - 1; }

// o is the method that loses the objective and picks the text; m matters only for dark field. Any
// other o gives an empty string.
std::string ConflictMessage(int m, int o) {
  // The dark-field text has one blank after its first "!" only when it comes
  // from the brightfield box; the others are fixed.
  switch (o) {
    case kMethodBF:
      return "Problem! You had already selected this objective for bright field! The selection for bright field "
             "will deleted!";
    case kMethodDF:
      return m == kMethodBF ? "Problem! You had already selected this objective for dark field! The selection for "
                              "dark field will deleted!"
                            : "Problem! You had already selected this objective for dark field!  The selection for "
                              "dark field will deleted!";
    case kMethodPH:
      return "Problem! You had already selected this objective for phase contrast!  The selection for phase "
             "contrast will deleted!";
    case kMethodIC:
      return "Problem! You had already selected this objective for DIC!  The selection for DIC will deleted!";
    default: return {};
  }
}

CUJO2ProcedureSwitchPPage2::CUJO2ProcedureSwitchPPage2(qzui::Services& ui, const PageHelp& help)
    : ui_(ui), help_(help) {
  using qzui::ControlKind;
  const char* testCaptions[] = {"Test BF", "Test DF", "Test PH", "Test DIC"};
  for (int m = kMethodBF; m <= kMethodIC; ++m) {
    view_.Declare(TestButton(m), ControlKind::RadioButton);
    view_.SetText(TestButton(m), testCaptions[m - 1]);
    // Off until LoadListValues finds an objective selected in the method's box.
    view_.Enable(TestButton(m), false);
    view_.Declare(PreferredCombo(m), ControlKind::ComboBox);
  }
  view_.DeclareRadioGroup(kTestGroup.ids);
  const std::pair<qzui::ControlId, const char*> buttons[] = {
      {kSave, "&Save Settings ..."}, {kLoad, "&Load Settings ..."}, {kHelp, "&Help"}, {kToDefault, "&Reset to Default"}};
  for (const auto& [id, text] : buttons) {
    view_.Declare(id, ControlKind::PushButton);
    view_.SetText(id, text);
  }
  const std::pair<qzui::ControlId, const char*> states[] = {
      {kGenerating, "generate default ..."}, {kLoading, "loading file ..."}, {kSaving, "saving file ..."}};
  for (const auto& [id, text] : states) {
    view_.Declare(id, ControlKind::Static);
    view_.SetText(id, text);
    view_.Show(id, false);
  }
  view_.SetHandler([this](const qzui::Notification& n) { OnCommand(n); });
}

// Neither pointer is owned. A null engine makes Linked() false; a null page cell makes
// IsActivePage() false, and either stops UpdateComponent.
void CUJO2ProcedureSwitchPPage2::SetLinks(CUJO2VerfahrensUmschaltung* engine, int* activePageCell) {
  engine_ = engine;
  activePage_ = activePageCell;
}

void CUJO2ProcedureSwitchPPage2::OnInitDialog() {
  for (int m = kMethodBF; m <= kMethodIC; ++m) {
    decor_.SetLed(MethodLed(m), qzui::LED_YELLOW, qzui::LED_DISABLED);
    decor_.SetPicture(kArrowBF + m - 1, kTestArrowBitmap);
  }
  decor_.SetLed(kLegendSelected, qzui::LED_GREEN, qzui::LED_ON);
  decor_.SetLed(kLegendPossible, qzui::LED_YELLOW, qzui::LED_ON);
  decor_.SetLed(kLegendImpossible, qzui::LED_GREEN, qzui::LED_DISABLED);
  methodPossible_.fill(false);
}

void CUJO2ProcedureSwitchPPage2::OnPageActive() {
  // Written before the engine check, so IsActivePage() is right even without an engine.
  if (activePage_ != nullptr) *activePage_ = 2;
  if (!Linked()) return;
  engine_->SetComeFromPP2(true);
  LoadListValues();
  testGroup_ = -1;
  UpdateData();
}

bool CUJO2ProcedureSwitchPPage2::IsActivePage() const { return activePage_ != nullptr && *activePage_ == 2; }

// testGroup_ only ever holds -1, an index that names no button. OnTest marks its button through
// CheckIndex directly and leaves testGroup_ alone.
void CUJO2ProcedureSwitchPPage2::UpdateData() { qzui::CheckIndex(view_, kTestGroup, testGroup_); }

// k is a combo item's index. After three objectives the placeholder is item 3, whose entry keeps
// hole -1; an index outside the table gives the same. OnTest can therefore tell from the hole
// alone that there is nothing to move.
CUJO2ProcedureSwitchPPage2::Entry CUJO2ProcedureSwitchPPage2::GetEntry(int m, int k) const {
  if (!IsMethod(m) || k < 0 || k >= kEntriesPerMethod) return Entry{};
  return entries_[static_cast<std::size_t>(m)][static_cast<std::size_t>(k)];
}

bool CUJO2ProcedureSwitchPPage2::MethodPossible(int m) const {
  return IsMethod(m) && methodPossible_[static_cast<std::size_t>(m)];
}

std::string CUJO2ProcedureSwitchPPage2::SelectedText(int m) const {
  return view_.ItemText(PreferredCombo(m), view_.CurSel(PreferredCombo(m)));
}

// ---- Lists and LEDs --------------------------------------------------------------

void CUJO2ProcedureSwitchPPage2::ResetVerfahrensList() {
  for (auto& method : entries_) method.fill(Entry{});
}

// Clears the flags in the engine only, without a command to the stand. Hole 0 is included because
// LoadListValues reads it too. Needs a linked engine.
void CUJO2ProcedureSwitchPPage2::ResetVerfahrenSelected() {
  for (int hole = 0; hole <= kObjectiveCount; ++hole)
    for (int m = 0; m <= kMethodCount; ++m) engine_->SetMethodSelected(hole, m, false);
}

// Works in passes that build on each other: empty everything, add the allowed objectives, append
// and select a placeholder, then move the selection to the preferred objective if there is one.
// Test buttons and LEDs come last because they depend on the result.
void CUJO2ProcedureSwitchPPage2::LoadListValues() {
  if (!Linked()) return;
  CUJO2VerfahrensUmschaltung& e = *engine_;
  ResetVerfahrensList();
  for (int m = kMethodBF; m <= kMethodIC; ++m) view_.ResetContent(PreferredCombo(m));
  methodPossible_.fill(false);

  // Next free entry of each method, indexed by the method number itself, so element 0 stays
  // unused.
  std::array<int, kMethodCount + 1> count{};
  for (int hole = 1; hole <= kObjectiveCount; ++hole) {
    for (int m = kMethodBF; m <= kMethodIC; ++m) {
      const std::string name = e.GetObjectiveName(hole);
      if (!e.IsMethodAllowed(hole, m) || name.empty()) continue;
      view_.AddString(PreferredCombo(m), name);
      // Item and entry must be added together, since entry k describes item k. If holes 2 and 5
      // allow the method, items 0 and 1 get entries with holes 2 and 5.
      entries_[static_cast<std::size_t>(m)][static_cast<std::size_t>(count[m]++)] = Entry{name, hole};
      methodPossible_[static_cast<std::size_t>(m)] = true;
    }
  }
  for (int m = kMethodBF; m <= kMethodIC; ++m) {
    // Added after the objectives, so that their item indices still match entries_.
    const int index = view_.AddString(PreferredCombo(m), MethodPossible(m) ? kNoAction : kNotPossible);
    view_.SetCurSel(PreferredCombo(m), index);
  }
  // The preferred objective of each method, by its name as a prefix; a later
  // hole wins.
  for (int hole = 0; hole <= kObjectiveCount; ++hole) {
    for (int m = kMethodBF; m <= kMethodIC; ++m) {
      if (!e.IsMethodSelected(hole, m)) continue;
      const int index = view_.FindString(PreferredCombo(m), -1, e.GetObjectiveNameAt(hole));
      // An objective the box does not offer leaves the placeholder selected.
      if (index >= 0) view_.SetCurSel(PreferredCombo(m), index);
    }
  }
  for (int m = kMethodBF; m <= kMethodIC; ++m) view_.Enable(TestButton(m), !IsPlaceholder(SelectedText(m)));
  UpdateData();
  ShowAvailableProcedures();
}

void CUJO2ProcedureSwitchPPage2::ShowAvailableProcedures() {
  for (int m = kMethodBF; m <= kMethodIC; ++m)
    decor_.SetLed(MethodLed(m), qzui::LED_YELLOW, MethodPossible(m) ? qzui::LED_ON : qzui::LED_DISABLED);
}

// Repaints all four LEDs first, so the green of an earlier test goes away and at most one method
// is green. A method that is not possible gets no green.
void CUJO2ProcedureSwitchPPage2::SetLEDStatus(int method) {
  ShowAvailableProcedures();
  if (MethodPossible(method)) decor_.SetLed(MethodLed(method), qzui::LED_GREEN, qzui::LED_ON);
}

// ---- User actions ---------------------------------------------------------------------

void CUJO2ProcedureSwitchPPage2::OnCommand(const qzui::Notification& n) {
  if (n.code == qzui::NotifyCode::Clicked && n.id == kHelp) return help_.Show(kPreferredObjectiveHelp);
  // The handlers below use engine_ without a check of their own and rely on this one.
  if (!Linked()) return;
  for (int m = kMethodBF; m <= kMethodIC; ++m) {
    if (n.code == qzui::NotifyCode::Clicked && n.id == TestButton(m)) return OnTest(m);
    if (n.code == qzui::NotifyCode::SelectionChanged && n.id == PreferredCombo(m)) return OnSelchangeCombo(m);
  }
  if (n.code != qzui::NotifyCode::Clicked) return;
  if (n.id == kSave) return OnSaveProcedureSettings();
  if (n.id == kLoad) return OnLoadProcedureSettings();
  if (n.id == kToDefault) return OnToDefault();
}

void CUJO2ProcedureSwitchPPage2::OnTest(int m) {
  CUJO2VerfahrensUmschaltung& e = *engine_;
  qzui::CheckIndex(view_, kTestGroup, m - 1);
  e.SetWaitCursor(1);
  const int hole = GetEntry(m, view_.CurSel(PreferredCombo(m))).hole;
  // An item without an objective moves nothing.
  if (IsObjective(hole)) {
    // The objective is moved before the method is set, with a wait between the two commands.
    e.MicSetObjective(hole);
    SetLEDStatus(m);
    e.Wait(2);
    e.MicSetMethod(m);
  }
  // Makes the next UpdateComponent skip its reload. A reload would repaint the LEDs through
  // ShowAvailableProcedures and lose the green one just set.
  reload_ = false;
  e.SetWaitCursor(0);
}

// Makes the chosen item the one preferred objective of method m: first other methods showing the
// same objective give it up, then m's former holes are dropped, then the new hole is programmed.
void CUJO2ProcedureSwitchPPage2::OnSelchangeCombo(int m) {
  CUJO2VerfahrensUmschaltung& e = *engine_;
  e.SetWaitCursor(1);
  // A snapshot of all four texts, so resetting another box inside the loop does not affect the
  // comparison.
  std::array<std::string, kMethodCount + 1> texts;
  for (int i = kMethodBF; i <= kMethodIC; ++i) texts[static_cast<std::size_t>(i)] = SelectedText(i);
  const std::string& text = texts[static_cast<std::size_t>(m)];
  for (int o = kMethodBF; o <= kMethodIC; ++o) {
    // Example: dark field is set to the objective brightfield shows. At o = 1 the texts match, the
    // user is told, and the brightfield box goes to kNoAction with its flags cleared and its Test
    // button off.
    if (o == m || text != texts[static_cast<std::size_t>(o)] || IsPlaceholder(text)) continue;
    qzui::MessageRequest box;
    box.text = ConflictMessage(m, o);
    box.icon = qzui::MessageIcon::Information;
    ui_.messages.Show(box);
    view_.SelectString(PreferredCombo(o), -1, kNoAction);
    for (int hole = 0; hole <= kObjectiveCount; ++hole) e.SetMethodSelected(hole, o, false);
    view_.Enable(TestButton(o), false);
    UpdateData();
  }
  const int hole = e.FindObjective(text);
  // The objectives that held the method before lose it on the stand too, so
  // that the stand holds the user's one choice.
  std::vector<int> before;
  // Must run before the next loop, which clears the flags read here.
  for (int h = 1; h <= kObjectiveCount; ++h)
    if (e.IsMethodSelected(h, m)) before.push_back(h);
  for (int h = 0; h <= kObjectiveCount; ++h) e.SetMethodSelected(h, m, false);
  // A text the engine cannot find (-1) is treated like a placeholder: the method ends up without a
  // preferred objective.
  const bool chosen = !IsPlaceholder(text) && hole != -1;
  // If hole 2 had the method and the user picks hole 4, hole 2 is reset here and hole 4 programmed
  // below. Picking hole 2 again resets nothing; a placeholder resets every former hole.
  for (int h : before)
    if (!chosen || h != hole) e.MicResetPreferredObjective(h);
  if (chosen) {
    e.SetMethodSelected(hole, m, true);
    e.MicSetPreferredMethod(hole, m, true);
    view_.Enable(TestButton(m), true);
  } else {
    view_.Enable(TestButton(m), false);
  }
  e.SetWaitCursor(0);
}

void CUJO2ProcedureSwitchPPage2::OnSaveProcedureSettings() {
  CUJO2VerfahrensUmschaltung& e = *engine_;
  const std::string path = e.AskSaveFileName(kSaveTitle);
  view_.Show(kSaving, true);
  e.SetWaitCursor(1);
  UpdateData();
  e.SaveProcedureToFile(path);
  view_.Show(kSaving, false);
  e.SetWaitCursor(0);
}

void CUJO2ProcedureSwitchPPage2::OnLoadProcedureSettings() {
  CUJO2VerfahrensUmschaltung& e = *engine_;
  const std::string path = e.AskLoadFileName(kLoadTitle);
  view_.Show(kLoading, true);
  e.SetWaitCursor(1);
  UpdateData();
  e.LoadProcedureFromFile(path);
  // Cleared after the file is read and before the refill, so the boxes come up on their
  // placeholders and not on a preferred objective.
  ResetVerfahrenSelected();
  LoadListValues();
  view_.Show(kLoading, false);
  e.SetWaitCursor(0);
}

void CUJO2ProcedureSwitchPPage2::OnToDefault() {
  CUJO2VerfahrensUmschaltung& e = *engine_;
  const int sure = e.AskYesNo(kOverwriteQuestion);
  UpdateData();
  // Any answer but Yes ends here, before the engine's data or the stand is changed.
  if (sure != static_cast<int>(qzui::MessageResult::Yes)) return;
  // The backup must be written before MicSetDefaultValues runs. Any answer but Yes skips only the
  // backup; the reset still goes on.
  if (e.AskYesNo(kBackupQuestion) == static_cast<int>(qzui::MessageResult::Yes)) {
    e.SetWaitCursor(1);
    const std::string path = e.AskSaveFileName(kBackupTitle);
    UpdateData();
    e.SaveProcedureToFile(path);
    e.SetWaitCursor(0);
  }
  view_.Show(kGenerating, true);
  e.SetWaitCursor(1);
  UpdateData();
  e.MicSetDefaultValues();
  ResetVerfahrenSelected();
  LoadListValues();
  e.SetWaitCursor(0);
  view_.Show(kGenerating, false);
  e.ShowInfoMessage(kResetDone);
  e.MicSetMethod(kMethodBF);
}

// ---- Refresh --------------------------------------------------------------------------------

void CUJO2ProcedureSwitchPPage2::UpdateComponent() {
  if (!Linked() || !IsActivePage()) return;
  if (engine_->DiffersFrom(copy_) && reload_) {
    LoadListValues();
    testGroup_ = -1;
    UpdateData();
  }
  // The suppression lasts for one call. copy_ is refreshed even when the reload was skipped, so
  // the same difference does not cause a reload on the next call.
  reload_ = true;
  copy_.CopyFrom(*engine_);
}

}  // namespace qz
