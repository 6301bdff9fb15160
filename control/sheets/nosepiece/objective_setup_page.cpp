// The objective setup page.
#include "control/sheets/nosepiece/objective_setup_page.h"

#include <algorithm>
#include <cstring>

#include "app_common/kyr_api/kyr_tokens.h"
#include "app_common/procedures/lamp_focus_helpers.h"
#include "app_common/setup_data/objective_values.h"
#include "app_common/setup_data/stand_types.h"
#include "control/sheets/nosepiece/learn_pages.h"
#include "control/shell/main_dialog.h"
#include "control/stand_setup_data.h"
#include "platform/text.h"

namespace pelvoran {

using namespace setupids;

namespace {

constexpr std::int32_t kSelectObjective = 59189;
constexpr std::int32_t kModifyObjective = 59179;
constexpr std::int32_t kDipDistance = 400;

// The position of a text here is the number kept in a record's mag field: OnMagnification stores
// the combo index as it is. Entry 0, "Empty", stands for a hole without an objective. FillRow
// looks up the same number in data->magnifications, so the two lists must keep the same order.
const char* const kMagTexts[] = {"Empty", "1",  "1.25", "1.6", "2.5", "4",  "5",   "10", "16",
                                 "20",    "25", "32",   "40",  "50",  "63", "100", "150"};

using plat::Upper;

}  // namespace

// Takes an index into kMagTexts, not a magnification, and returns the entry to choose in the step
// combo. "40" is index 12, so it passes the tests up to 10 and gives 1; "5" is index 6 and gives
// 4; "63" and above fall through to 0. A change to kMagTexts moves these limits.
int StepPresetForMagnification(int mag) {
  if (mag <= 6) return 4;
  if (mag <= 8) return 3;
  if (mag <= 10) return 2;
  if (mag <= 13) return 1;
  return 0;
}

// Sets up only what is the same for every stand. The step and IC prism combos stay empty until
// OnInitDialog has the stand's data. The handler holds this, so the page must stay at its address
// while the view can still notify it.
CTURsetup::CTURsetup() {
  using qzui::ControlKind;
  view_.Declare(kList, ControlKind::ListBox);
  for (qzui::ControlId id : {kMagnification, kDescription, kMode, kPhase, kIcPrism, kStep, kOrderNumber})
    view_.Declare(id, ControlKind::ComboBox);
  for (const char* text : kMagTexts) view_.AddString(kMagnification, text);
  // OnMode and OnPhase store the entry position in the record, so the order of these two lists is
  // part of the data: mode 0 is "Imm.", 1 "Dry", 2 "Combi", and phase 0 is "--" with "PH0" at 1.
  // ApplyLensData counts on the same positions.
  for (const char* text : {"Imm.", "Dry", "Combi"}) view_.AddString(kMode, text);
  for (const char* text : {"--", "PH0", "PH1", "PH2", "PH3"}) view_.AddString(kPhase, text);
  for (auto [id, text] : {std::pair{kGroup, "Modify objective data"}, {kIcLabel, "IC Prism"},
                          {kStepLabel, "Step width"}, {kPhaseLabel, "Phase"}, {kModeLabel, "Mode"}}) {
    view_.Declare(id, ControlKind::Static);
    view_.SetText(id, text);
  }
  view_.Declare(kDiscard, ControlKind::PushButton);
  view_.SetText(kDiscard, "Discard changes");
  view_.Declare(kHelp, ControlKind::PushButton);
  view_.SetText(kHelp, "Help");
  view_.Declare(kChangeObjective, ControlKind::CheckBox);
  view_.SetText(kChangeObjective, "Change objective  ");
  view_.SetHandler([this](const qzui::Notification& n) { OnCommand(n); });
}

int CTURsetup::Stand() const { return links_.session->standType; }
bool CTURsetup::Motorised() const { return links_.session->IsMotorizedStand() != 0; }
bool CTURsetup::Is(std::initializer_list<int> codes) const {
  return std::find(codes.begin(), codes.end(), Stand()) != codes.end();
}
bool CTURsetup::HasIcPrism() const {
  return Is({qzsetup::kStandNewerOska, qzsetup::kStandUjo2}) && links_.session->icTurret != nullptr;
}

// Depends on hardware_, which OnInitDialog reads from the stand; before that call the result has
// no meaning. It decides both whether a chosen row may turn the nosepiece and whether the page
// jumps to the objective in the light path.
bool CTURsetup::ChangeObjectiveOffered() const {
  return hardware_ && (Is({qzsetup::kStandKev, qzsetup::kStandOska, qzsetup::kStandNewerOska}) || Motorised());
}

// Gives null when no row is selected, when there is no setup data, or when the row has no record,
// and the edit handlers return early on that. The pointer goes into data->objectives, so it must
// not be kept across RebuildRows, which loads the records again.
ObjectiveRecord* CTURsetup::Selected() {
  CStandSetupData* data = links_.setupData;
  if (data == nullptr || selected_ < 0 || selected_ >= static_cast<int>(data->objectives.size())) return nullptr;
  return &data->objectives[static_cast<std::size_t>(selected_)];
}

void CTURsetup::OnCommand(const qzui::Notification& n) {
  using qzui::NotifyCode;
  switch (n.id) {
    case kList:
      // The keys move through the rows; a click, Space or Return chooses one.
      if (n.code == NotifyCode::SelectionChanged) OnSelectRow(view_.CurSel(kList), false);
      if (n.code == NotifyCode::Clicked) OnSelectRow(view_.CurSel(kList), true);
      return;
    case kMagnification: return OnMagnification();
    // The order number can be typed as well as picked. Edits go to the typed path, which waits for
    // a full number; other codes from this combo are handled as a choice from the list.
    case kOrderNumber:
      if (n.code == NotifyCode::EditChanged) return OnOrderNumberTyped();
      return OnOrderNumberChosen();
    case kDescription: return OnDescriptionChosen();
    case kMode: return OnMode();
    case kPhase: return OnPhase();
    case kStep: return OnStepWidth();
    case kIcPrism: return OnIcPrism();
    case kChangeObjective: return OnChangeObjectiveCheck();
    case kDiscard: return OnDiscard();
    case kHelp:
      if (links_.mainDialog != nullptr) links_.mainDialog->ShowHelp(kObjectiveSetupDialog);
      return;
    default: return;
  }
}

// icPrismCodes holds indices into icPrismLetters. Indices out of range are skipped and a code
// already in the combo is not added twice, so a combo position is not the index a record stores.
// ShowRecord and OnIcPrism therefore translate through the text.
void CTURsetup::FillIcCodes() {
  const CStandSetupData* data = links_.setupData;
  view_.ResetContent(kIcPrism);
  if (data == nullptr) return;
  for (std::int16_t index : data->icPrismCodes) {
    if (index < 0 || index >= static_cast<int>(data->icPrismLetters.size())) continue;
    const std::string& code = data->icPrismLetters[static_cast<std::size_t>(index)];
    if (view_.FindString(kIcPrism, -1, code) < 0) view_.AddString(kIcPrism, code);
  }
}

// Must run before RebuildRows, which gives each row as many cells as there are columns. SetCell
// and Cell find a column by its title, so a title changed here must be changed in FillRow too, or
// its values silently vanish from the list.
void CTURsetup::BuildColumns() {
  if (Is({qzsetup::kStandKev, qzsetup::kStandHu, qzsetup::kStandKev2, qzsetup::kStandHu2}))
    columns_ = {"Obj", "Magn.", "Description", "Order No.", "Phase", "Mode", "Step"};
  else if (Is({qzsetup::kStandNewerOska, qzsetup::kStandUjo2}))
    columns_ = {"Obj", "Magn.", "Description", "Order No.", "Phase", "Mode", "Step", "IC Prism"};
  else if (Is({qzsetup::kStandPe, qzsetup::kStandPej}))
    columns_ = {"Obj", "Magn.", "Description", "Order No.", "Mode", "Step"};
  else if (Stand() == qzsetup::kStandGyv)
    columns_ = {"Obj", "Magn.", "Description", "Order No.", "DIP distance"};
  else
    columns_ = {"Obj", "Magn.", "Description", "Order No."};
}

// Fits the page to the stand once its data is there: combo contents, columns and the "Change
// objective" box. Rows are not filled here; OnSetActive does that whenever the page is entered.
void CTURsetup::OnInitDialog() {
  CMicSession& s = *links_.session;
  CStandSetupData* data = links_.setupData;
  // Entry 2 is "Combi". Taking the last entry away leaves "Imm." and "Dry" at 0 and 1, so the
  // stored values keep their meaning.
  if (Is({qzsetup::kStandPe, qzsetup::kStandPej})) view_.DeleteString(kMode, 2);
  view_.ResetContent(kStep);
  // On kStandGyv the step combo serves for the DIP distance instead, which is why its entries, its
  // label and OnStepWidth all depend on the stand.
  if (data != nullptr)
    for (const std::string& name : Stand() == qzsetup::kStandGyv ? data->dipDistanceNames : data->stepLongNames)
      view_.AddString(kStep, name);
  FillIcCodes();
  std::uint32_t err = 0;
  hardware_ = s.kyr().TurGetHardwareMode(s.turret, &err) != 0;
  s.ReportIfFailed(err);
  BuildColumns();
  if (hardware_ && (Is({qzsetup::kStandKev, qzsetup::kStandOska, qzsetup::kStandNewerOska}) ||
                    (Motorised() && Stand() != qzsetup::kStandHu2))) {
    // Sets the option in memory only. OnSetActive carries it over to the check box, and it is
    // saved when the user changes the box.
    if (links_.userSettings != nullptr) links_.userSettings->changeObjectiveCheck = 1;
    view_.Enable(kChangeObjective, true);
  } else {
    view_.SetCheck(kChangeObjective, 0);
    view_.Enable(kChangeObjective, false);
  }
  if (Stand() == qzsetup::kStandGyv) {
    view_.Show(kStep, true);
    view_.Show(kStepLabel, true);
    view_.SetText(kStepLabel, s.ui().strings.Text(kDipDistance));
  }
}

// Notes the state of the stand before changing it, lowers the focus, and only then fills the rows
// and lets the user choose one, since choosing can turn the nosepiece. OnKillActive puts back what
// is noted here, so the two must be changed together.
void CTURsetup::OnSetActive() {
  CMicSession& s = *links_.session;
  qz::KyrApi& k = s.kyr();
  active_ = true;
  std::uint32_t err = 0;
  // These two stands, when not motorised, lower the focus through control_ by a retract; motorised
  // stands use their focus drive further down. The notice comes before either movement.
  const bool retracts = !Motorised() && Is({qzsetup::kStandKev, qzsetup::kStandNewerOska}) && control_ != nullptr;
  if (retracts || (Motorised() && s.turret != nullptr)) AnnounceFocusMove(s, kTextLowerFocusNotice, false);
  if (Motorised() && Stand() != qzsetup::kStandGyv) {
    savedImmDry_ = k.TurGetImmDryMode(s.turret, &err);
    err = 0;
    savedPosition_ = k.TurGetPos(s.turret, &err);
    std::int32_t d = -1;
    err = 0;
    k.TurGetLensPosData(s.turret, 2, savedPosition_, "DIM", &d, &err);
    // The mode to restore is matched to the objective now in the light path: a mode of 0 with a
    // DIM of 1 becomes 1, and a mode of 1 with a DIM of 0 becomes 0. A DIM of 2, or the initial -1
    // if nothing was read, leaves the mode as the stand reported it.
    if (savedImmDry_ == 0 && d == 1) savedImmDry_ = 1;
    else if (savedImmDry_ == 1 && d == 0) savedImmDry_ = 0;
  } else if (retracts) {
    control_->LowerFocusByRetract();
    // Tells OnKillActive that this page did the lowering, so that it raises the focus only in that
    // case and only once.
    loweredHere_ = 1;
    savedRetract_ = control_->retractDistance();
  }
  if (Motorised() && s.turret != nullptr) {
    err = 0;
    savedOperMode_ = k.TurGetOperMode(s.turret, &err);
    // Only kStandGyv gets back the mode just read; on other motorised stands OnKillActive sets
    // mode 0.
    if (Stand() != qzsetup::kStandGyv) savedOperMode_ = 0;
    err = 0;
    k.TurSetOperMode(s.turret, 1, &err);
    s.ReportIfFailed(err);
    if (s.focus != nullptr) {
      if (Stand() == qzsetup::kStandGyv) {
        err = 0;
        k.ZdrSetPos(s.focus, 0, ZDR_POS_ABSOLUTE, &err);
      } else {
        qz::LowerFocusToSafePosition(k, s.focus, nullptr);
      }
    }
  }
  CMICINIdata* settings = links_.userSettings;
  if (hardware_ && settings != nullptr) {
    if (Is({qzsetup::kStandKev, qzsetup::kStandOska, qzsetup::kStandNewerOska}) || Motorised()) {
      view_.SetCheck(kChangeObjective, settings->changeObjectiveCheck == 1 ? 1 : 0);
    } else {
      // With hardware present but no offer to change objectives, the stored option is cleared and
      // saved, so that a value kept from another stand does not stay in force.
      settings->changeObjectiveCheck = 0;
      settings->Save();
    }
  }
  view_.SetText(kGroup, s.ui().strings.Text(kSelectObjective));
  // The old selection is dropped before the rows are rebuilt. The editors stay disabled until a
  // row is selected, which SelectCurrentObjective does at once where it is offered.
  selected_ = -1;
  DisableEditors();
  FillIcCodes();
  RebuildRows();
  if (ChangeObjectiveOffered()) SelectCurrentObjective();
}

// Loads the records again and builds the whole list from them. Edits that were not written are
// replaced by the load, and OnDiscard relies on exactly that. Afterwards no row is selected and
// the editor combos show no entry.
void CTURsetup::RebuildRows() {
  CMicSession& s = *links_.session;
  CStandSetupData* data = links_.setupData;
  qzui::ScopedWaitCursor wait(s.ui().waitCursor);
  if (data != nullptr) data->LoadObjectiveData();
  view_.ResetContent(kList);
  std::uint32_t err = 0;
  int n = s.kyr().TurGetUpperLimit(s.turret, &err);
  s.ReportIfFailed(err);
  // A negative count would turn into a huge size in the casts below.
  if (n < 0) n = 0;
  cells_.assign(static_cast<std::size_t>(n), std::vector<std::string>(columns_.size()));
  images_.assign(static_cast<std::size_t>(n), 0);
  // Holes count from 1 and rows from 0, so hole 3 is row 2. The same step of one returns wherever
  // a row meets a nosepiece position.
  for (int h = 1; h <= n; ++h) {
    view_.AddString(kList, std::to_string(h));
    view_.SetItemImage(kList, h - 1, 0);
    SetCell(h - 1, "Obj", std::to_string(h));
  }
  selected_ = -1;
  for (int row = 0; row < n; ++row) FillRow(row);
  for (qzui::ControlId id : {kMagnification, kOrderNumber, kDescription, kMode, kPhase, kStep, kIcPrism})
    view_.SetCurSel(id, -1);
  if (onRowsChanged) onRowsChanged();
}

// Ignores a column the stand does not show, so FillRow can offer its values without asking which
// columns exist.
void CTURsetup::SetCell(int row, const std::string& column, const std::string& text) {
  if (row < 0 || row >= static_cast<int>(cells_.size())) return;
  auto it = std::find(columns_.begin(), columns_.end(), column);
  if (it == columns_.end()) return;
  cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(it - columns_.begin())] = text;
}

std::string CTURsetup::Cell(int row, const std::string& column) const {
  if (row < 0 || row >= static_cast<int>(cells_.size())) return std::string();
  auto it = std::find(columns_.begin(), columns_.end(), column);
  if (it == columns_.end()) return std::string();
  return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(it - columns_.begin())];
}

int CTURsetup::rowImage(int row) const {
  return row >= 0 && row < static_cast<int>(images_.size()) ? images_[static_cast<std::size_t>(row)] : 0;
}

// Redraws one row from its record. Fields below 0 are not written, so their cells keep what they
// had, which is an empty text after RebuildRows.
void CTURsetup::FillRow(int row) {
  CStandSetupData* data = links_.setupData;
  if (data == nullptr || row < 0 || row >= static_cast<int>(data->objectives.size())) return;
  const ObjectiveRecord& r = data->objectives[static_cast<std::size_t>(row)];
  // The name of what the stand holds: its number where the list has no
  // name for it, "?" where it could not be read.
  const auto pick = [&r](const std::vector<std::string>& list, const char* key, int field) {
    // Apart gives an entry when the stand's value differs from what the field can express. Its
    // held value then takes the place of the field; without a held value the cell shows
    // kUnreadValue.
    int index = field;
    if (const ObjectiveRecord::HeldApart* apart = r.Apart(key, field)) {
      if (!apart->held) return std::string(kUnreadValue);
      index = *apart->held;
    }
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)]
                                                               : std::to_string(index);
  };
  std::vector<std::string> magTexts;
  for (const auto& m : data->magnifications) magTexts.push_back(m.text);
  SetCell(row, "Magn.", pick(magTexts, "Mag", r.mag));
  if (Is({qzsetup::kStandKev, qzsetup::kStandOska, qzsetup::kStandNewerOska, qzsetup::kStandHu, qzsetup::kStandPe,
          qzsetup::kStandPej, qzsetup::kStandKev2, qzsetup::kStandHu2, qzsetup::kStandUjo2})) {
    if (r.phase >= 0) SetCell(row, "Phase", pick(data->phaseNames, "Phase", r.phase));
    if (r.dim >= 0) SetCell(row, "Mode", pick(data->immersionNames, "DIM", r.dim));
    if (r.step >= 0) SetCell(row, "Step", pick(data->stepNames, "Step", r.step));
  }
  if (HasIcPrism() && r.icPrism >= 0) SetCell(row, "IC Prism", pick(data->icPrismLetters, "ICPrism", r.icPrism));
  if (Stand() == qzsetup::kStandGyv) {
    const ObjectiveRecord::HeldApart* apart = r.Apart("FocDip", r.focDip);
    const int index = qzsetup::FocDipToIndex(r.focDip);
    SetCell(row, "DIP distance",
            apart != nullptr && !apart->held ? std::string(kUnreadValue)
            : apart != nullptr               ? std::to_string(*apart->held)
            : index >= 0                     ? pick(data->dipDistanceNames, "", index)
                                             : "???");
  }
  // A copy, so that blanking the marks for display leaves the record's own text alone.
  std::string description = r.description;
  qzsetup::BlankLensDescriptionMarks(description);
  const bool lensUnread = r.Apart("Lens", r.lens) != nullptr;
  SetCell(row, "Description", lensUnread ? std::string(kUnreadValue) : description);
  // A lens of -1 means that no order number is set, as after a change of magnification, and shows
  // as an empty cell.
  SetCell(row, "Order No.",
          lensUnread     ? std::string(kUnreadValue)
          : r.lens == -1 ? std::string()
                         : std::to_string(r.lens));
}

// Also settles which editors the stand has, by hiding the others. This matters beyond looks:
// OnMagnification and ApplyLensData test IsVisible before they fill in a step, phase, mode or
// prism, so a control hidden here also keeps its field from being set by them.
void CTURsetup::DisableEditors() {
  editorsEnabled_ = false;
  for (qzui::ControlId id : {kMagnification, kStep, kMode, kIcPrism, kOrderNumber, kDescription, kPhase})
    view_.Enable(id, false);
  if (!Is({qzsetup::kStandKev, qzsetup::kStandNewerOska, qzsetup::kStandHu, qzsetup::kStandPe, qzsetup::kStandPej,
           qzsetup::kStandKev2, qzsetup::kStandHu2, qzsetup::kStandUjo2})) {
    for (qzui::ControlId id : {kIcPrism, kMode, kPhase, kStep, kIcLabel, kStepLabel, kPhaseLabel, kModeLabel})
      view_.Show(id, false);
  }
  if (Is({qzsetup::kStandKev2, qzsetup::kStandHu2, qzsetup::kStandPe, qzsetup::kStandPej})) {
    view_.Show(kIcPrism, false);
    view_.Show(kIcLabel, false);
  }
  if (Is({qzsetup::kStandPe, qzsetup::kStandPej})) {
    view_.Show(kPhase, false);
    view_.Show(kPhaseLabel, false);
  }
  // kStandGyv is not in the list above, so its step combo has just been hidden with the rest. It
  // has to be shown again after that, now as the DIP distance.
  if (Stand() == qzsetup::kStandGyv) {
    view_.Show(kStep, true);
    view_.Show(kStepLabel, true);
    view_.SetText(kStepLabel, links_.session->ui().strings.Text(kDipDistance));
  }
}

// Enables controls but does not show hidden ones, apart from the DIP distance on kStandGyv;
// visibility is otherwise left as DisableEditors set it.
void CTURsetup::EnableEditors() {
  editorsEnabled_ = true;
  for (qzui::ControlId id : {kMagnification, kOrderNumber, kDescription}) view_.Enable(id, true);
  if (Is({qzsetup::kStandKev, qzsetup::kStandNewerOska, qzsetup::kStandHu, qzsetup::kStandPe, qzsetup::kStandPej,
          qzsetup::kStandKev2, qzsetup::kStandHu2, qzsetup::kStandUjo2}))
    for (qzui::ControlId id : {kStep, kMode, kPhase}) view_.Enable(id, true);
  if (Stand() == qzsetup::kStandGyv) {
    view_.Enable(kStep, true);
    view_.Show(kStep, true);
    view_.Enable(kStepLabel, true);
    view_.Show(kStepLabel, true);
    view_.SetText(kStepLabel, links_.session->ui().strings.Text(kDipDistance));
  }
  if (HasIcPrism()) view_.Enable(kIcPrism, true);
}

// Shows a row's record in the editors. With chosen false the row was only passed over with the
// keys: nothing is written and the nosepiece does not turn. With chosen true, pending parfocality
// copies are written and the objective may be turned in.
void CTURsetup::OnSelectRow(int row, bool chosen) {
  CMicSession& s = *links_.session;
  CStandSetupData* data = links_.setupData;
  std::unique_ptr<qzui::ScopedWaitCursor> wait;
  if (hardware_) wait = std::make_unique<qzui::ScopedWaitCursor>(s.ui().waitCursor);
  previous_ = selected_;
  selected_ = row;
  if (!editorsEnabled_ && row >= 0) EnableEditors();
  if (selected_ < 0 || data == nullptr || selected_ >= static_cast<int>(data->objectives.size())) return;
  // A row chosen again after the keys moved to it.
  if (selected_ == previous_) {
    // currentHole counts from 1. If the keys moved to row 2 and Return then chooses it, hole 3 is
    // turned in unless it is the current one already.
    if (chosen && data->currentHole != selected_ + 1) TurnInSelected();
    return;
  }
  // An empty hole takes over the parfocality offset of the row on the other side of the move.
  // Going from a filled row with parf 120 to an empty one gives the empty one 120, and going the
  // opposite way does the same. Between two empty rows the one being left takes the value of the
  // new one; between two filled rows nothing is copied.
  if (Is({qzsetup::kStandKev, qzsetup::kStandNewerOska}) && previous_ >= 0 &&
      previous_ < static_cast<int>(data->objectives.size())) {
    ObjectiveRecord& now = data->objectives[static_cast<std::size_t>(selected_)];
    ObjectiveRecord& before = data->objectives[static_cast<std::size_t>(previous_)];
    bool write = false;
    // A value that could not be read is not copied.
    const auto known = [](const ObjectiveRecord& r) { return r.Apart("Parf", r.parf) == nullptr; };
    if (!known(now) || !known(before)) {
    } else if (now.mag == 0 && before.mag >= 1) {
      now.parf = before.parf;
      now.changed = 1;
      write = true;
    } else if (now.mag >= 1 && before.mag == 0) {
      before.parf = now.parf;
      before.changed = 1;
      write = true;
    } else if (now.mag == 0 && before.mag == 0) {
      before.parf = now.parf;
      before.changed = 1;
      write = true;
    }
    // Moving through the rows writes nothing: the records stay marked
    // until a row is chosen or the page is left.
    if (write && chosen) WriteChangedRecords();
  }
  if (previous_ >= 0 && previous_ < static_cast<int>(images_.size())) images_[static_cast<std::size_t>(previous_)] = 0;
  images_[static_cast<std::size_t>(selected_)] = 1;
  view_.SetItemImage(kList, selected_, 1);
  view_.SetCurSel(kList, selected_);
  if (chosen) TurnInSelected();
  view_.SetText(kGroup, s.ui().strings.Text(kModifyObjective) + std::to_string(selected_ + 1));
  ShowRecord(selected_);
  if (onRowsChanged) onRowsChanged();
}

// Without the option, the offer or control_, the nosepiece stays where it is and the row can still
// be edited. OnKillActive allows for that by comparing the selected row with the real position.
void CTURsetup::TurnInSelected() {
  // Elsewhere the box stays unchecked, so the setting is not in force.
  if (ChangeObjectiveOffered() && links_.userSettings != nullptr && links_.userSettings->changeObjectiveCheck == 1 &&
      control_ != nullptr)
    control_->ChangeObjective(selected_ + 1);
}

void CTURsetup::ShowRecord(int row) {
  CStandSetupData* data = links_.setupData;
  if (data == nullptr || row < 0 || row >= static_cast<int>(data->objectives.size())) return;
  const ObjectiveRecord& r = data->objectives[static_cast<std::size_t>(row)];
  // A datum not held as the field has it is chosen by none of the entries.
  const auto entry = [&r](const char* key, int field) { return r.Apart(key, field) != nullptr ? -1 : field; };
  view_.SetCurSel(kMagnification, entry("Mag", r.mag));
  // Must come after the record's magnification is known, as the order number and description lists
  // hold only the lenses of that magnification.
  FillLensLists(r.mag, r.lens);
  view_.SetCurSel(kMode, entry("DIM", r.dim));
  view_.SetCurSel(kPhase, entry("Phase", r.phase));
  // focDip is not an entry number and has to be converted first; the other fields can be used as
  // entries directly.
  view_.SetCurSel(kStep, Stand() == qzsetup::kStandGyv
                             ? (r.Apart("FocDip", r.focDip) != nullptr ? -1 : qzsetup::FocDipToIndex(r.focDip))
                             : entry("Step", r.step));
  if (HasIcPrism()) {
    const int prism = entry("ICPrism", r.icPrism);
    const std::string code = prism >= 0 && prism < static_cast<int>(data->icPrismLetters.size())
                                 ? data->icPrismLetters[static_cast<std::size_t>(prism)]
                                 : std::string();
    view_.SetCurSel(kIcPrism, code.empty() ? -1 : view_.FindString(kIcPrism, -1, code));
  }
}

// Fills the order number and description combos side by side: entry k in both belongs to the same
// lens, and the two handlers for a chosen entry depend on it. A magnification of 0, the empty
// hole, leaves both lists empty. With an order number of -1 nothing is selected.
void CTURsetup::FillLensLists(int mag, int orderNumber) {
  CMicSession& s = *links_.session;
  view_.ResetContent(kOrderNumber);
  view_.ResetContent(kDescription);
  if (mag <= 0 || s.lens == nullptr) return;
  char list[2048] = {};
  std::uint32_t err = 0;
  s.kyr().LenGetAllNamesPerMag(s.lens, mag, list, sizeof list, &err);
  if (s.ReportIfFailed(err)) return;
  for (const std::string& number : qz::TokensOf(s.kyr(), std::string(list, strnlen(list, sizeof list)), " ")) {
    view_.AddString(kOrderNumber, number);
    char description[512] = {};
    err = 0;
    s.kyr().LenGetDescription(s.lens, description, sizeof description, number.c_str(), &err);
    std::string text(description, strnlen(description, sizeof description));
    qzsetup::BlankLensDescriptionMarks(text);
    // Added even if the text came back empty; skipping it would shift all later descriptions
    // against their order numbers.
    view_.AddString(kDescription, text);
  }
  if (orderNumber >= 0) {
    const int index = view_.FindStringExact(kOrderNumber, -1, std::to_string(orderNumber));
    view_.SetCurSel(kOrderNumber, index);
    view_.SetCurSel(kDescription, index);
  }
}

// Common end of the edit handlers, called after the field is set so that the row is redrawn with
// the new value. It only marks the record; WriteChangedRecords saves it later, so "Discard
// changes" can still undo the edit.
void CTURsetup::Changed() {
  if (ObjectiveRecord* r = Selected()) r->changed = 1;
  FillRow(selected_);
  if (onRowsChanged) onRowsChanged();
}

namespace {

// A parfocality offset read as the stand holds it, above 0.
bool Known(const ObjectiveRecord& r) { return r.parf > 0 && r.Apart("Parf", r.parf) == nullptr; }

}  // namespace

// Searches the lower rows first, nearest to furthest, and the higher rows only if none of those
// has a known offset. For index 3 with known offsets in rows 0 and 4 it returns that of row 0,
// although row 4 is closer. The result is 0 when there is none.
int CTURsetup::NeighbourParf(int index) const {
  const CStandSetupData* data = links_.setupData;
  if (data == nullptr) return 0;
  const auto& o = data->objectives;
  for (int i = index - 1; i >= 0; --i)
    if (Known(o[static_cast<std::size_t>(i)])) return o[static_cast<std::size_t>(i)].parf;
  for (int i = index + 1; i < static_cast<int>(o.size()); ++i)
    if (Known(o[static_cast<std::size_t>(i)])) return o[static_cast<std::size_t>(i)].parf;
  return 0;
}

void CTURsetup::OnMagnification() {
  ObjectiveRecord* r = Selected();
  const int m = view_.CurSel(kMagnification);
  if (r == nullptr || m < 0) return;
  // The lists change with the magnification, so a lens chosen before no longer fits. That is why
  // the order number and description of the record are cleared below.
  FillLensLists(m, -1);
  const int old = r->mag;
  r->mag = m;
  r->Take("Mag");
  r->Take("Lens");
  // Only a hole that was empty so far borrows an offset from its neighbours. Changing one
  // magnification to another keeps the offset it has.
  if (old == 0 && m != 0) {
    r->parf = NeighbourParf(selected_);
    r->Take("Parf");
  }
  r->description.clear();
  r->lens = -1;
  r->lensChanged = 1;
  Changed();
  if (Motorised() && Stand() != qzsetup::kStandGyv && view_.IsVisible(kStep)) {
    // Choosing "10" gives index 7 and so step entry 3. OnStepWidth is called directly to carry the
    // entry into the record.
    view_.SetCurSel(kStep, StepPresetForMagnification(m));
    OnStepWidth();
  }
  view_.SetCurSel(kList, selected_);
}

// Carries the chosen entry over to the description combo and stores both. The record is updated
// first; ApplyLensData then fills in the phase, mode and prism of that lens.
void CTURsetup::OnOrderNumberChosen() {
  ObjectiveRecord* r = Selected();
  const int k = view_.CurSel(kOrderNumber);
  if (r == nullptr || k < 0) return;
  view_.SetCurSel(kDescription, k);
  r->description = view_.ItemText(kDescription, k);
  const std::string number = view_.ItemText(kOrderNumber, k);
  r->lens = std::atoi(number.c_str());
  r->lensChanged = 1;
  r->Take("Lens");
  Changed();
  ApplyLensData(number);
}

// The counterpart of OnOrderNumberChosen, starting from the description. A change to one belongs
// in the other as well.
void CTURsetup::OnDescriptionChosen() {
  ObjectiveRecord* r = Selected();
  const int k = view_.CurSel(kDescription);
  if (r == nullptr || k < 0) return;
  view_.SetCurSel(kOrderNumber, k);
  r->description = view_.ItemText(kDescription, k);
  const std::string number = view_.ItemText(kOrderNumber, k);
  r->lens = std::atoi(number.c_str());
  r->lensChanged = 1;
  r->Take("Lens");
  Changed();
  ApplyLensData(number);
}

// Acts only once six characters are there. The number is first looked for among the lenses of the
// present magnification; failing that, the lens data is asked for its magnification and the page
// switches to it. Shorter or longer texts leave the record alone.
void CTURsetup::OnOrderNumberTyped() {
  CMicSession& s = *links_.session;
  const std::string typed = view_.Text(kOrderNumber);
  if (typed.empty()) {
    view_.SetCurSel(kDescription, -1);
    return;
  }
  if (typed.size() != 6) return;
  if (view_.Count(kOrderNumber) > 0 && view_.FindString(kOrderNumber, -1, typed) >= 0) {
    view_.SetCurSel(kOrderNumber, view_.FindString(kOrderNumber, -1, typed));
    OnOrderNumberChosen();
    return;
  }
  if (s.lens == nullptr) return;
  char mag[10] = {};
  std::uint32_t err = 0;
  s.kyr().LenGetData(s.lens, typed.c_str(), "Magnification", mag, sizeof mag, &err);
  if (s.ReportIfFailed(err)) return;
  const std::string answer(mag, strnlen(mag, sizeof mag));
  if (answer.empty() || answer == "Empty") return;
  const int magIndex = view_.FindString(kMagnification, -1, answer);
  if (magIndex < 0) return;
  view_.SetCurSel(kMagnification, magIndex);
  // Has to run before the second search, because it fills the order number list for the new
  // magnification. If the number is still not found, the record keeps the new magnification with
  // no lens set.
  OnMagnification();
  const int entry = view_.FindString(kOrderNumber, -1, typed);
  if (entry < 0) return;
  view_.SetCurSel(kOrderNumber, entry);
  OnOrderNumberChosen();
}

// Takes phase, mode and prism from the lens data, passing each through its combo and handler as if
// the user had picked it. Read errors are not reported; they only clear ok.
void CTURsetup::ApplyLensData(const std::string& orderNumber) {
  CMicSession& s = *links_.session;
  if (s.lens == nullptr) return;
  const auto read = [&](const char* key, bool& ok) {
    char buf[128] = {};
    std::uint32_t err = 0;
    s.kyr().LenGetData(s.lens, orderNumber.c_str(), key, buf, sizeof buf, &err);
    ok = err == 0;
    return std::string(buf, strnlen(buf, sizeof buf));
  };
  bool ok = false;
  const std::string phase = Upper(read("Phase", ok));
  // An unknown phase, or one that could not be read, becomes entry 0, "--". "PH2" is found at i =
  // 2 and becomes entry 3, since "--" comes first.
  int phaseEntry = 0;
  if (ok) {
    const char* const kPhases[] = {"PH0", "PH1", "PH2", "PH3"};
    for (int i = 0; i < 4; ++i)
      if (phase == kPhases[i]) phaseEntry = i + 1;
  }
  if (view_.IsVisible(kPhase)) {
    view_.SetCurSel(kPhase, phaseEntry);
    OnPhase();
  }
  const std::string imm = Upper(read("ImmType", ok));
  int immEntry = -1;
  if (ok) {
    if (imm == "IMM") immEntry = 0;
    if (imm == "DRY") immEntry = 1;
    if (imm == "COMBI") immEntry = 2;
  }
  // The mode, unlike the phase, is left as it was when the text is unknown. The count matters
  // where "Combi" was removed: "COMBI" gives 2, which is not below a count of 2, so nothing is
  // selected.
  if (view_.IsVisible(kMode) && immEntry >= 0 && immEntry < view_.Count(kMode)) {
    view_.SetCurSel(kMode, immEntry);
    OnMode();
  }
  const std::string icr = read("Icr", ok);
  if (view_.IsVisible(kIcPrism) && ok && !icr.empty()) {
    int entry = view_.FindString(kIcPrism, -1, icr);
    // A code the combo lacks is added so that it can be shown. OnIcPrism still stores it only if
    // icPrismLetters contains it.
    if (entry < 0) entry = view_.AddString(kIcPrism, icr);
    view_.SetCurSel(kIcPrism, entry);
    OnIcPrism();
  }
}

void CTURsetup::OnMode() {
  ObjectiveRecord* r = Selected();
  const int k = view_.CurSel(kMode);
  if (r == nullptr || k < 0) return;
  // The entry position is the stored value. OnKillActive passes 0 and 1 on to the stand as its
  // mode, while 2, "Combi", sets none.
  r->dim = k;
  r->Take("DIM");
  Changed();
}

void CTURsetup::OnPhase() {
  ObjectiveRecord* r = Selected();
  const int k = view_.CurSel(kPhase);
  if (r == nullptr || k < 0) return;
  r->phase = k;
  r->Take("Phase");
  Changed();
}

void CTURsetup::OnStepWidth() {
  ObjectiveRecord* r = Selected();
  const int k = view_.CurSel(kStep);
  if (r == nullptr || k < 0) return;
  if (Stand() == qzsetup::kStandGyv) {
    r->focDip = qzsetup::IndexToFocDip(k);
    r->Take("FocDip");
  } else {
    r->step = k;
    r->Take("Step");
  }
  Changed();
}

void CTURsetup::OnIcPrism() {
  ObjectiveRecord* r = Selected();
  CStandSetupData* data = links_.setupData;
  const int k = view_.CurSel(kIcPrism);
  if (r == nullptr || data == nullptr || k < 0) return;
  const std::string text = view_.ItemText(kIcPrism, k);
  auto it = std::find(data->icPrismLetters.begin(), data->icPrismLetters.end(), text);
  if (it == data->icPrismLetters.end()) return;
  // Stores the index within icPrismLetters, not the combo position; the two differ once codes have
  // been skipped or added.
  r->icPrism = static_cast<int>(it - data->icPrismLetters.begin());
  r->Take("ICPrism");
  Changed();
}

void CTURsetup::OnChangeObjectiveCheck() {
  CMICINIdata* settings = links_.userSettings;
  if (settings == nullptr) return;
  settings->changeObjectiveCheck = view_.Check(kChangeObjective) != 0 ? 1 : 0;
  settings->Save();
  // Switching the option on brings the selection back to the objective in the light path, in case
  // another row was selected while it was off.
  if (ChangeObjectiveOffered() && settings->changeObjectiveCheck == 1)
    SelectCurrentObjective();
}

// RebuildRows loads the records again, which drops the edits and the selection. The editors are
// disabled until a row is selected again.
void CTURsetup::OnDiscard() {
  DisableEditors();
  RebuildRows();
  if (ChangeObjectiveOffered()) SelectCurrentObjective();
}

// Moves the selection to the nosepiece's position and never turns the nosepiece itself. It also
// skips the offset copying of OnSelectRow. A position outside 1 to rowCount() leaves the selection
// as it was.
void CTURsetup::SelectCurrentObjective() {
  CMicSession& s = *links_.session;
  std::uint32_t err = 0;
  const std::int32_t pos = s.kyr().TurGetPos(s.turret, &err);
  if (pos < 1 || pos > rowCount()) return;
  if (selected_ >= 0 && selected_ < static_cast<int>(images_.size())) {
    images_[static_cast<std::size_t>(selected_)] = 0;
    view_.SetItemImage(kList, selected_, 0);
  }
  selected_ = pos - 1;
  images_[static_cast<std::size_t>(selected_)] = 1;
  view_.SetItemImage(kList, selected_, 1);
  view_.SetCurSel(kList, selected_);
  view_.SetText(kGroup, s.ui().strings.Text(kModifyObjective) + std::to_string(pos));
  ShowRecord(selected_);
  EnableEditors();
  if (onRowsChanged) onRowsChanged();
}

void CTURsetup::OnNosepieceChanged() {
  CMicSession& s = *links_.session;
  std::uint32_t err = 0;
  const std::int32_t pos = s.kyr().TurGetPos(s.turret, &err);
  if (pos < 1 || pos > 7) return;
  qzui::ScopedWaitCursor wait(s.ui().waitCursor);
  // Reports for the selected row or the one before it are ignored. With row 2 selected after row
  // 0, positions 3 and 1 change nothing, while position 2 moves the selection to row 1.
  if (pos != selected_ + 1 && pos != previous_ + 1) {
    previous_ = pos - 1;
    SelectCurrentObjective();
  }
}

// Undoes OnSetActive: focus and operating mode first, then the immersion mode and position, and
// the changed records last. It returns true in every case, so the page can be left at any time.
bool CTURsetup::OnKillActive() {
  CMicSession& s = *links_.session;
  qz::KyrApi& k = s.kyr();
  active_ = false;
  if (Is({qzsetup::kStandKev, qzsetup::kStandNewerOska}) && loweredHere_ != 0 && control_ != nullptr) {
    // The distance noted on entry is put back before the raise, as it may have changed while the
    // page was open.
    control_->setRetractDistance(savedRetract_);
    control_->RaiseFocusBack();
    loweredHere_ = 0;
  }
  std::uint32_t err = 0;
  if (Motorised() && s.turret != nullptr) {
    k.TurSetOperMode(s.turret, savedOperMode_, &err);
    s.ReportIfFailed(err);
  }
  if (Motorised() && Stand() != qzsetup::kStandGyv) {
    const ObjectiveRecord* r = Selected();
    err = 0;
    // The mode follows the objective in the light path: a row chosen but not
    // turned in (demo mode, "Change objective" off) leaves the mode of the
    // objective that is there.
    const std::int32_t inLightPath = k.TurGetPos(s.turret, &err);
    err = 0;
    const CStandSetupData* data = links_.setupData;
    const ObjectiveRecord* there =
        data != nullptr && inLightPath >= 1 && inLightPath <= static_cast<int>(data->objectives.size())
            ? &data->objectives[static_cast<std::size_t>(inLightPath - 1)]
            : nullptr;
    if (r != nullptr && r->mag != 0 && inLightPath != selected_ + 1) {
      // With row 4 selected but hole 2 in the light path, the DIM of hole 2 decides. If that hole
      // is empty or its DIM is neither 0 nor 1, the mode noted on entry is used.
      const int dim = there != nullptr && there->mag != 0 ? there->dim : -1;
      k.TurSetImmDryMode(s.turret, dim == 0 || dim == 1 ? dim : savedImmDry_, &err);
    } else if (r != nullptr && r->mag != 0) {
      if (r->dim == 0) k.TurSetImmDryMode(s.turret, 0, &err);
      if (r->dim == 1) k.TurSetImmDryMode(s.turret, 1, &err);
    } else {
      // Nothing is selected, or the selected hole is empty, so both the mode and the objective
      // from before the page was opened come back.
      k.TurSetImmDryMode(s.turret, savedImmDry_, &err);
      if (control_ != nullptr) control_->ChangeObjective(savedPosition_);
    }
    // Comes after the branches above because the last of them may turn the nosepiece, and the
    // focus should move only after that.
    if (s.focus != nullptr) {
      err = 0;
      k.ZdrSetPos(s.focus, 0, ZDR_POS_RELATIVE_TO_UPPER, &err);
    }
    if (control_ != nullptr) control_->RestoreLoweredFocus();
  }
  WriteChangedRecords();
  if (s.IsHu2Stand() && control_ != nullptr) control_->HideChangeObjectivePrompt();
  return true;
}

// Saves only the records marked as changed and then clears the mark, so a second call writes
// nothing again. It is reached when a row is chosen after an offset was copied, and whenever the
// page is left.
void CTURsetup::WriteChangedRecords() {
  CStandSetupData* data = links_.setupData;
  if (data == nullptr) return;
  qzui::ScopedWaitCursor wait(links_.session->ui().waitCursor);
  for (int i = 0; i < rowCount() && i < static_cast<int>(data->objectives.size()); ++i) {
    ObjectiveRecord& r = data->objectives[static_cast<std::size_t>(i)];
    if (r.changed == 0) continue;
    // The mode is not offered on kStandGyv, so its records are saved with a fixed dim of 0.
    if (Stand() == qzsetup::kStandGyv) r.dim = 0;
    data->SaveObjectiveData(i, data->objectiveSource);
    r.changed = 0;
  }
}

}  // namespace pelvoran
