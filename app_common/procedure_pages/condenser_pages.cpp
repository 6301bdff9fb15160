/*
 * Lets the user pick the condenser head and the insert in each disc hole, and keeps both pages in
 * step with the shared settings table. A click or list selection goes into the table first and
 * then to onUserChoice. Changes made elsewhere arrive through UpdateComponent, which compares the
 * table with the page's copy while the page is active and ends by taking a new copy. The links
 * have to be set before any of this has an effect. The turret's lists depend on the head, so they
 * are filled before an entry is selected in them.
 */
#include "app_common/procedure_pages/condenser_pages.h"

#include <algorithm>

#include "app_common/ui/data_exchange.h"

namespace qz {

// ---- Shared ---------------------------------------------------------------------

void CondenserPage::SetLinks(CUJO2CondensorSettings* table, const CondenserSheetCells& cells) {
  // Passing a null table and empty cells unlinks the page again: Linked() turns false and the
  // guarded handlers return early.
  table_ = table;
  cells_ = cells;
}

bool CondenserPage::IsActivePage() const { return cells_.activePage != nullptr && *cells_.activePage == number_; }

// Dereferences table_ without a check, so callers test Linked() first.
void CondenserPage::TakeCopy() {
  firstRefreshDone_ = true;
  copy_ = *table_;
}

// ---- Head page -----------------------------------------------------------------------

namespace {

using namespace headctl;

// In head order, so index + 1 is the head number; the ids themselves cannot be used for this, as
// kNone lies far from the other five.
const qzui::RadioGroup kHeadGroup{{kDry, kOil, kR15, kR23, kR70, kNone}};

}  // namespace

CUJO2CondensorPPage1::CUJO2CondensorPPage1(const PageHelp& help) : CondenserPage(1, help) {
  view_.Declare(kGroup, qzui::ControlKind::Static);
  view_.SetText(kGroup, " Select the Condensor Head ");
  const char* captions[] = {"R1 (Dry)      NA = 0.90", "R1 (Oil)       NA = 1.40", "R15            NA = 0.50",
                            "R23            NA = 0.53", "R70            NA = 0.30", "None"};
  for (std::size_t i = 0; i < kHeadGroup.ids.size(); ++i) {
    view_.Declare(kHeadGroup.ids[i], qzui::ControlKind::RadioButton);
    view_.SetText(kHeadGroup.ids[i], captions[i]);
  }
  view_.DeclareRadioGroup(kHeadGroup.ids);
  view_.Enable(kR15, false);
  view_.Enable(kR70, false);
  view_.SetHandler([this](const qzui::Notification& n) {
    if (n.code != qzui::NotifyCode::Clicked) return;
    for (std::size_t i = 0; i < kHeadGroup.ids.size(); ++i)
      if (n.id == kHeadGroup.ids[i]) return OnHeadClicked(static_cast<int>(i) + 1);
  });
}

void CUJO2CondensorPPage1::UpdateData() { qzui::CheckIndex(view_, kHeadGroup, checkedIndex_); }

void CUJO2CondensorPPage1::OnInitDialog() {
  decor_.SetPicture(kPicture, kCondenserHeadsBitmap);
  if (cells_.selectedHead != nullptr) *cells_.selectedHead = 0;
  checkedIndex_ = 0;
}

void CUJO2CondensorPPage1::OnPageActive() {
  SetActivePageNumber();
  UpdateData();
}

// The button is checked even on an unlinked page. Cell and table are both set before onUserChoice
// runs, so the callback finds the new head in either place. checkedIndex_ is not touched here; it
// follows when a refresh finds the table changed.
void CUJO2CondensorPPage1::OnHeadClicked(int head) {
  qzui::CheckIndex(view_, kHeadGroup, head - 1);
  if (!Linked()) return;
  *cells_.selectedHead = head;
  table_->SetCondensorHead(head);
  if (onUserChoice) onUserChoice();
}

// Head 0 gives index -1, which stands for no button checked.
void CUJO2CondensorPPage1::ShowTableHead() {
  const int head = table_->GetCondensorHead();
  *cells_.selectedHead = head;
  checkedIndex_ = head - 1;
  UpdateData();
}

void CUJO2CondensorPPage1::UpdateComponent() {
  if (!Linked() || !IsActivePage()) return;
  if (TableChanged()) ShowTableHead();
  // A pending refresh shows the head even when the table equals the copy or no copy has been taken
  // yet. The flag is cleared before TakeCopy, so the copy is of the table as this pass leaves it.
  if (table_->IsRefreshPending()) {
    ShowTableHead();
    table_->SetRefreshPending(false);
  }
  TakeCopy();
}

// ---- Turret page ----------------------------------------------------------------------

namespace {

using namespace turretctl;

// Combo boxes of holes 2..6, labels of holes 1..6.
constexpr qzui::ControlId kCombos[] = {1367, 1366, 1365, 1364, 1363};
// The label ids are not in hole order (hole 2 is 1447, hole 3 is 1444), so they are looked up
// instead of computed.
constexpr qzui::ControlId kLabels[] = {1446, 1447, 1444, 1443, 1442, 1441};

}  // namespace

qzui::ControlId TurretCombo(int hole) { return hole >= 2 && hole <= 6 ? kCombos[hole - 2] : 0; }

qzui::ControlId TurretLabel(int hole) { return hole >= 1 && hole <= 6 ? kLabels[hole - 1] : 0; }

// The order of the names is part of the data: OnSelchangeHole stores the chosen list index in the
// table. "PH2" is index 1 for holes 2 to 4 but index 2 for holes 5 and 6, so moving an entry
// changes what a stored number points to.
std::vector<std::string> TurretChoices(int head, int hole) {
  const bool listed = head == 1 || head == 2 || head == 4 || head == 5;
  if (!listed) return {};
  if (hole >= 2 && hole <= 4)
    return {"PH1", "PH2", "PH3", "DFS", "K3", "K4", "K5", "K6", "K7", "K8", "K10", "K11", "P1", "P2", "P3", "-E-"};
  if (hole == 5 || hole == 6) return {"PH0", "PH1", "PH2", "PH3", "P1", "P2", "P3", "-E-"};
  return {};
}

std::string HeadName(int head) {
  switch (head) {
    case 1: return "R1 (Dry)";
    case 2: return "R1 (Oil)";
    case 3: return "R15";
    case 4: return "R23";
    case 5: return "R70";
    case 6: return "None";
    default: return {};
  }
}

CUJO2CondensorPPage2::CUJO2CondensorPPage2(const PageHelp& help) : CondenserPage(2, help) {
  for (int hole = 2; hole <= 6; ++hole) view_.Declare(TurretCombo(hole), qzui::ControlKind::ComboBox);
  for (int hole = 1; hole <= 6; ++hole) view_.Declare(TurretLabel(hole), qzui::ControlKind::Static);
  view_.Declare(kHeadLabel, qzui::ControlKind::Static);
  view_.Declare(kHint, qzui::ControlKind::Static);
  view_.SetText(kHint, kHintText);
  view_.Declare(kHelp, qzui::ControlKind::PushButton);
  view_.SetText(kHelp, "?");
  view_.SetHandler([this](const qzui::Notification& n) {
    if (n.code == qzui::NotifyCode::Clicked && n.id == kHelp) return help_.Show(kCondenserTurretHelp);
    if (n.code != qzui::NotifyCode::SelectionChanged) return;
    for (int hole = 2; hole <= 6; ++hole)
      if (n.id == TurretCombo(hole)) return OnSelchangeHole(hole);
  });
}

std::string CUJO2CondensorPPage2::LabelText(int hole) const {
  return hole >= 1 && hole <= 6 ? labels_[static_cast<std::size_t>(hole)] : std::string();
}

void CUJO2CondensorPPage2::ShowLabels() {
  for (int hole = 1; hole <= 6; ++hole) view_.SetText(TurretLabel(hole), labels_[static_cast<std::size_t>(hole)]);
}

void CUJO2CondensorPPage2::OnInitDialog() {
  decor_.SetPicture(kDiscPicture, kCondenserDiscBitmap);
  decor_.SetPicture(kHeadPicture, kCondenserHeadBitmap);
  decor_.SetTextColor(TurretLabel(1), kBrightfieldHoleText);
  FillLists(1);
}

// Rebuilds the lists from nothing and sets the labels of holes 2 to 6 to "?", so a
// RefreshFromTable has to follow before the table's names show. Kept names go after the standard
// ones, which leaves the standard indices unchanged: for holes 2 to 4 they start at 16.
void CUJO2CondensorPPage2::FillLists(int head) {
  for (int hole = 2; hole <= 6; ++hole) view_.ResetContent(TurretCombo(hole));
  labels_ = {"", "BF", "?", "?", "?", "?", "?"};
  ShowLabels();
  for (int hole = 2; hole <= 6; ++hole) {
    const std::vector<std::string> choices = TurretChoices(head, hole);
    for (const std::string& name : choices) view_.AddString(TurretCombo(hole), name);
    // A head without choices keeps its lists empty.
    if (choices.empty()) continue;
    for (const std::string& name : keptNames_[static_cast<std::size_t>(hole)])
      if (view_.FindStringExact(TurretCombo(hole), -1, name) < 0) view_.AddString(TurretCombo(hole), name);
  }
}

// "-" (nothing read yet) and "-?-" (the stand gave none) name no insert.
void CUJO2CondensorPPage2::KeepName(int hole, const std::string& name) {
  const qzui::ControlId combo = TurretCombo(hole);
  // An empty combo box means that the head offers no choices, and it is left empty instead of
  // gaining a single entry.
  if (name.empty() || name == "-" || name == "-?-" || view_.Count(combo) == 0) return;
  if (view_.FindStringExact(combo, -1, name) >= 0) return;
  view_.AddString(combo, name);
  std::vector<std::string>& kept = keptNames_[static_cast<std::size_t>(hole)];
  if (std::find(kept.begin(), kept.end(), name) == kept.end()) kept.push_back(name);
}

// The lists are filled before the refresh, which searches them for each hole's name. A head
// outside 1..6 leaves the previous label and lists in place.
void CUJO2CondensorPPage2::OnPageActive() {
  if (Linked()) {
    const int head = table_->GetCondensorHead();
    if (head >= 1 && head <= 6) {
      view_.SetText(kHeadLabel, HeadName(head));
      FillLists(head);
    }
    RefreshFromTable();
  }
  SetActivePageNumber();
}

void CUJO2CondensorPPage2::RefreshFromTable() {
  if (!Linked()) return;
  const int head = table_->GetCondensorHead();
  for (int hole = 2; hole <= 6; ++hole) {
    const std::string name = table_->GetDescription(head, hole);
    const qzui::ControlId combo = TurretCombo(hole);
    labels_[static_cast<std::size_t>(hole)] = name;
    // Adds a missing name before the selection below, so that the search can find it.
    KeepName(hole, name);
    // The entry of the name the hole has (a name read from the stand has
    // no position yet), else none.
    const int number = table_->GetNumber(head, hole);
    // The stored number counts only if the entry there carries the same name. For hole 5, number 2
    // with "PH2" selects entry 2; number 2 with "PH1" fails the comparison, and the search selects
    // entry 1.
    view_.SetCurSel(combo, number >= 0 && view_.ItemText(combo, number) == name
                               ? number
                               : view_.FindStringExact(combo, -1, name));
  }
  ShowLabels();
}

void CUJO2CondensorPPage2::OnSelchangeHole(int hole) {
  if (!Linked()) return;
  const int head = table_->GetCondensorHead();
  const int selection = view_.CurSel(TurretCombo(hole));
  const std::string text = view_.ItemText(TurretCombo(hole), selection);
  // Name and index are stored together, because RefreshFromTable checks one against the other.
  table_->SetDescription(head, hole, text);
  table_->SetNumber(head, hole, selection);
  labels_[static_cast<std::size_t>(hole)] = text;
  view_.SetText(TurretLabel(hole), text);
  if (onUserChoice) onUserChoice();
}

void CUJO2CondensorPPage2::UpdateComponent() {
  if (!Linked() || !IsActivePage()) return;
  if (TableChanged()) RefreshFromTable();
  TakeCopy();
}

}  // namespace qz
