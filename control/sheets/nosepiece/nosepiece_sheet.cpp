// The nosepiece sheet, the IC turret page and the change-objective prompt.
#include <algorithm>

#include "app_common/setup_data/stand_types.h"
#include "control/sheets/nosepiece/nosepiece_sheet.h"
#include "control/shell/main_dialog.h"
#include "control/stand_setup_data.h"

namespace pelvoran {

namespace {

// Row k uses each base plus k, so lists take 1260 to 1263, markers 1265 to 1268 and labels 1270 to
// 1273. The bases lie 5 apart, so more than five positions would make the id ranges overlap.
constexpr qzui::ControlId kIcList1 = 1260;
constexpr qzui::ControlId kIcMarker1 = 1265;
constexpr qzui::ControlId kIcLabel1 = 1270;  // "Pos. 1 " .. "Pos. 4 "
constexpr int kIcPositions = 4;

constexpr qzui::ControlId kPromptText = 2200;
constexpr qzui::ControlId kPromptCurrent = 2201;
constexpr qzui::ControlId kPromptMag = 2202;
constexpr qzui::ControlId kPromptRequested = 2203;
constexpr std::int32_t kPromptTimer = 1;

}  // namespace

// ---- IC turret page ----------------------------------------------------------------

CTURicprism::CTURicprism() {
  for (int k = 0; k < kIcPositions; ++k) {
    view_.Declare(kIcList1 + k, qzui::ControlKind::ComboBox);
    view_.Declare(kIcMarker1 + k, qzui::ControlKind::Static);
    view_.Declare(kIcLabel1 + k, qzui::ControlKind::Static);
    view_.SetText(kIcLabel1 + k, "Pos. " + std::to_string(k + 1) + " ");
  }
  // The handler only notes which row was changed (id 1262 gives row 2); the stand data stays
  // untouched until OnKillActive.
  view_.SetHandler([this](const qzui::Notification& n) {
    if (n.id >= kIcList1 && n.id < kIcList1 + kIcPositions && n.code == qzui::NotifyCode::SelectionChanged)
      changedRows_.insert(static_cast<int>(n.id - kIcList1));
  });
}

void CTURicprism::OnHelp() const {
  if (links_.mainDialog != nullptr) links_.mainDialog->ShowHelp(kIcTurretDialog);
}

// The letters are added in the order of icPrismLetters because OnKillActive stores the selected
// list index as the prism code. Sorting or filtering the list here would make it store wrong
// codes. Without setup data the lists stay empty.
void CTURicprism::OnInitDialog() {
  const CStandSetupData* data = links_.setupData;
  for (int k = 0; k < kIcPositions; ++k) {
    view_.ResetContent(kIcList1 + k);
    if (data != nullptr)
      for (const std::string& code : data->icPrismLetters) view_.AddString(kIcList1 + k, code);
    view_.SetText(kIcMarker1 + k, "");
  }
}

// The smaller of the number of prism codes and four, and 0 without setup data. Callers rely on
// this bound when they index icPrismCodes.
int CTURicprism::Rows() const {
  const CStandSetupData* data = links_.setupData;
  const int count = data != nullptr ? static_cast<int>(data->icPrismCodes.size()) : 0;
  return count < kIcPositions ? count : kIcPositions;
}

// active_ has to be set before the closing call to OnIcTurretChanged, which returns at once on an
// inactive page.
void CTURicprism::OnSetActive() {
  active_ = true;
  changedRows_.clear();
  const CStandSetupData* data = links_.setupData;
  // One row per IC turret position the stand has, at most four.
  for (int k = 0; k < kIcPositions; ++k)
    for (qzui::ControlId id : {kIcList1 + k, kIcMarker1 + k, kIcLabel1 + k}) view_.Show(id, k < Rows());
  for (int k = 0; k < Rows(); ++k) {
    // A code that could not be read, or that has no letter, is shown as
    // none chosen: the row keeps what the stand holds.
    std::string code;
    const std::size_t row = static_cast<std::size_t>(k);
    // A row beyond the end of icPrismsRead counts as read; only a stored false hides its code.
    if (data != nullptr && row < data->icPrismCodes.size() &&
        (row >= data->icPrismsRead.size() || data->icPrismsRead[row])) {
      const int index = data->icPrismCodes[row];
      if (index >= 0 && index < static_cast<int>(data->icPrismLetters.size()))
        code = data->icPrismLetters[static_cast<std::size_t>(index)];
    }
    view_.SetCurSel(kIcList1 + k, code.empty() ? -1 : view_.FindString(kIcList1 + k, -1, code));
  }
  OnIcTurretChanged();
}

// Writes the chosen prisms into the setup data and saves them in one call. It returns true on
// every path, so it never refuses to leave the page.
bool CTURicprism::OnKillActive() {
  active_ = false;
  CStandSetupData* data = links_.setupData;
  if (!changedRows_.empty() && data != nullptr) {
    // Only the rows the user chose a prism for are written.
    std::vector<int> positions;
    for (int k : changedRows_) {
      const int sel = view_.CurSel(kIcList1 + k);
      // Keeps k inside icPrismCodes, and keeps the "no selection" value -1 from being stored as a
      // code.
      if (k >= Rows() || sel < 0) continue;
      data->icPrismCodes[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(sel);
      if (static_cast<std::size_t>(k) < data->icPrismsRead.size())
        data->icPrismsRead[static_cast<std::size_t>(k)] = true;
      // Rows count from 0 but SaveIcPrisms is given positions from 1, so row 2 is saved as
      // position 3.
      positions.push_back(k + 1);
    }
    if (!positions.empty()) data->SaveIcPrisms(positions);
    changedRows_.clear();
  }
  return true;
}

// Blanks all markers, then marks the row of the current turret position. Position 3 goes to
// control 1265 + 3 - 1 = 1267; a position of 0 or one beyond the shown rows leaves every marker
// blank.
void CTURicprism::OnIcTurretChanged() {
  if (!active_) return;
  CMicSession& s = *links_.session;
  std::uint32_t err = 0;
  const std::int32_t p = s.kyr().IctGetPos(s.icTurret, &err);
  s.ReportIfFailed(err);
  for (int k = 0; k < kIcPositions; ++k) view_.SetText(kIcMarker1 + k, " ");
  if (p >= 1 && p <= Rows()) view_.SetText(kIcMarker1 + p - 1, s.ui().strings.Text(turtext::kSelectedPosition));
}

// ---- Change-objective prompt -----------------------------------------------------------

CChangeObjectiveDlg::CChangeObjectiveDlg(qz::KyrApi& kyr, qzui::Services& ui) : kyr_(kyr), ui_(ui) {
  for (auto [id, text] : {std::pair{kPromptText, "Please, change the current objective to no.:"},
                          {kPromptCurrent, ""}, {kPromptMag, ""}, {kPromptRequested, ""}}) {
    view_.Declare(id, qzui::ControlKind::Static);
    view_.SetText(id, text);
  }
}

CChangeObjectiveDlg::~CChangeObjectiveDlg() {
  // The timer callback captures this, so it must not outlive the object.
  if (timerRunning_) ui_.timers.Kill(kChangeObjectiveDialog, kPromptTimer);
}

// Calling this again while the timer runs keeps that timer and only replaces the requested hole
// and restarts the match count.
void CChangeObjectiveDlg::ShowRequest(int objective) {
  window_.Create();
  window_.Show();
  if (onRaise) onRaise();
  requested_ = objective;
  view_.SetText(kPromptRequested, objective > 0 ? std::to_string(objective) : std::string());
  matches_ = 0;
  if (!timerRunning_) {
    ui_.timers.Set(kChangeObjectiveDialog, kPromptTimer, 250, [this] { OnTimer(); });
    timerRunning_ = true;
  }
}

void CChangeObjectiveDlg::OnTimer() {
  if (turret_ == nullptr) return;
  static const char* const kMagTexts[18] = {"Empty", "1x",  "1.25x", "1.6x", "2.5x", "4x",   "5x",    "10x",   "16x",
                                            "20x",   "25x", "32x",   "40x",  "50x",  "63x",  "100x",  "150x",  "250x"};
  std::uint32_t err = 0;
  current_ = kyr_.TurGetPos(turret_, &err);
  // A failed read counts as hole 0, which is shown as blank text.
  if (err != 0) current_ = 0;
  view_.SetText(kPromptCurrent, current_ > 0 ? std::to_string(current_) : std::string());
  currentColour_ = current_ == requested_ ? qzui::Rgb(0, 0, 255) : qzui::Rgb(255, 0, 0);
  if (onColours) onColours();
  // Both values are reset so that an error from the position read, or an old magnification, can't
  // affect this lookup. The value is an index into kMagTexts: 7 shows "10x", while a failed read
  // or a value outside 0 to 17 shows nothing.
  std::int32_t mag = -1;
  err = 0;
  kyr_.TurGetLensPosData(turret_, 2, current_, "Mag", &mag, &err);
  view_.SetText(kPromptMag, err == 0 && mag >= 0 && mag <= 17 ? kMagTexts[mag] : "");
  if (current_ >= 0 && current_ == requested_) {
    // Hides the window only after four matching ticks in a row, so a hole merely passed while
    // turning doesn't close it. The timer keeps running, and turning away again brings the window
    // back until Stop is called.
    if (++matches_ >= 4) window_.Hide();
  } else {
    matches_ = 0;
    window_.Show();
    if (onRaise) onRaise();
  }
}

// Can be called when no timer runs; a later ShowRequest starts the timer anew.
void CChangeObjectiveDlg::Stop() {
  if (timerRunning_) {
    ui_.timers.Kill(kChangeObjectiveDialog, kPromptTimer);
    timerRunning_ = false;
  }
  window_.Hide();
}

// ---- Sheet -------------------------------------------------------------------------------

CTURsheet::CTURsheet() = default;
CTURsheet::~CTURsheet() = default;

// The setup and learn pages get the control page as their host, so objective changes they ask for
// go through it.
void CTURsheet::InitSheet() {
  CMicSession& s = *links().session;
  std::uint32_t err = 0;
  hardwareMode_ = s.kyr().TurGetHardwareMode(s.turret, &err);
  s.ReportIfFailed(err);
  control_.SetLinks(links());
  setup_.SetLinks(links(), &control_);
  parf_.SetLinks(links(), &control_);
  home_.SetLinks(links(), &control_);
  koehler_.SetLinks(links(), &control_);
  icPrism_.SetLinks(links());
  // Pages are added once; a repeated call only renews the links and the hardware mode.
  if (sheet().GetPageCount() != 0) return;
  AddSheetPage(&control_, "Control");
  std::string title;
  if (s.nosepieceId == 1) title = s.ui().strings.Text(turtext::kNosepiece);
  if (s.nosepieceId == 2) title = s.ui().strings.Text(turtext::kNosepiece2);
  sheet().SetTitle(TitleForHardwareMode(title, hardwareMode_));
  AddSheetPage(&setup_, "Objectives");
  const int stand = s.standType;
  // Every page below depends on this test as well as its own: a kStandUjo2 stand with an IC turret
  // gets the IC page only if it passes here.
  if (stand == qzsetup::kStandKev || stand == qzsetup::kStandNewerOska || s.IsMotorizedStand()) {
    if (s.focus != nullptr) {
      std::string title = "Parfocality";
      if (stand == qzsetup::kStandGyv) title = s.ui().strings.Text(turtext::kParfocalityBrightness);
      // Checked last, so this title wins if both conditions hold.
      if (s.IsPeFamilyStand()) title = s.ui().strings.Text(turtext::kParfocalityBrightnessAperture);
      AddSheetPage(&parf_, title);
    }
    if (stand == qzsetup::kStandGyv && s.focus != nullptr)
      AddSheetPage(&home_, s.ui().strings.Text(turtext::kHomePosition));
    if (s.transmittedLight != nullptr && !s.IsPeFamilyStand() && !s.IsUjo2Stand())
      AddSheetPage(&koehler_, "Koehler Illumination");
    if ((stand == qzsetup::kStandNewerOska || stand == qzsetup::kStandUjo2) && s.icTurret != nullptr)
      AddSheetPage(&icPrism_, "IC Turret");
  }
}

bool CTURsheet::IsSetupPageActive() const { return setup_.IsActive() != 0; }

void CTURsheet::OnSetupNosepieceChanged() { setup_.OnNosepieceChanged(); }

}  // namespace pelvoran
