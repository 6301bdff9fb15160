/*
 * Runs the focus, zoom, position memories and objectives of a stereo microscope from a dialog's
 * controls, with no window code of its own. OnInitDialog opens the microscope, decides by the
 * components' descriptions which parts are usable, and starts a timer. From then on the timer
 * reads positions and turns held buttons into moves, while clicks arrive through OnNotify and act
 * at once. A part whose read fails is disabled and comes back with its next good read; the failing
 * flags, the record of the last stop and the pending error carry this from tick to tick.
 * DestroyWindow closes the microscope and ends the timer.
 */
#include "stereo_control/sarvik_dlg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "app_common/kyr_api/error_titles.h"
#include "app_common/kyr_api/failed_open.h"
#include "app_common/kyr_api/kit_help.h"
#include "logical_microscope/server_contract.h"
#include "platform/text.h"

namespace sarvik {

namespace {

// Size of the buffers for component descriptions; the prefixes and words looked for must fit into
// it.
constexpr std::int32_t kDescriptionSize = 30;
// Longest error text in bytes, class name included; advice appended later is not counted.
constexpr std::size_t kMessageSize = 259;
// Used for reading and for writing lens data, so that both address the same set.
constexpr int kTurretSource = 2;
// The result of a unit exchange that failed (the stand did not answer).
constexpr int kExchangeFailed = -3;
// The result of a hand unit's memory that holds no position.
constexpr int kMemoryEmpty = -5;

// Pairs a magnification with the code the turret stores for it. Codes must differ from one another
// and from 0, which the lookups use for no objective.
struct Objective {
  double magnification;
  int code;
};
// The order here is the order in the objective lists, after their first entry "Empty".
constexpr std::array<Objective, 6> kObjectives{{{0.5, 18}, {0.63, 19}, {0.8, 20}, {1.0, 1}, {1.6, 3}, {2.0, 21}}};
// Base factors in rising order; FillPresetPositions multiplies them by the factors of the zoom and
// its objective.
constexpr std::array<double, 12> kPresets{0.8, 1.0, 1.25, 1.6, 2.0, 2.5, 3.2, 4.0, 5.0, 6.3, 8.0, 10.0};

// The format must take exactly one double. Longer output is cut at 63 characters instead of
// overrunning the buffer.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof(text), format, value);
  return text;
}

// The two escaped bytes are the micro sign in UTF-8.
std::string Micrometres(std::int32_t position) { return std::to_string(position) + " \xC2\xB5m"; }

// Zoom positions are thousandths: 1250 becomes "1.250 x".
std::string ZoomFactor(std::int32_t position) { return Format("%.3f x", position * 0.001); }

// A text shorter than the prefix does not match, so a description buffer left zeroed counts as an
// unknown component.
bool BeginsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

}  // namespace

// Compares in whole hundredths, because 0.63 read back from text or multiplied need not be equal
// bit for bit. 2.0 gives 200 and so code 21; 0.0 matches no entry and gives 0.
int MagnificationCode(double magnification) {
  const std::int64_t hundredths = std::llround(magnification * 100.0);
  for (const Objective& o : kObjectives)
    if (std::llround(o.magnification * 100.0) == hundredths) return o.code;
  return 0;
}

// A code missing from the table gives 0.0, which the lists show as "Empty".
double MagnificationOfCode(int code) {
  for (const Objective& o : kObjectives)
    if (o.code == code) return o.magnification;
  return 0.0;
}

// Tests the rounded text, not the number, so 0.004 is "Empty" as well.
std::string ObjectiveEntry(double magnification) {
  const std::string text = Format("%.2f", magnification);
  return text == "0.00" ? "Empty" : text;
}

// Reads the number at the start and ignores what follows: "8.00x" gives 8.0. Text without a
// number, such as "Empty", gives 0, and so do infinities and NaN.
double NumberOfText(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || !std::isfinite(value)) return 0.0;
  return value;
}

// Rounds instead of cutting, so a value a hair under 1.6 still becomes 1600 and not 1599.
std::int64_t Thousandths(double value) { return std::llround(value * 1000.0); }

// The zoom and both hand units talk through the one line_, so it has to be constructed before them
// and outlive them.
CSarvikDlg::CSarvikDlg(qz::KyrApi& kyr, qzui::Services& ui)
    : line_(kyr, qz::IsReplyLostOrUnitSilent),
      ui_(ui),
      zoom_(&line_),
      focusHand_(std::make_unique<CManCtrl>(CManCtrl::ManCtrlFocus, &line_)),
      zoomHand_(std::make_unique<CManCtrl>(CManCtrl::ManCtrlZoom, &line_)) {
  DeclareControls();
  // The handler keeps this, so the dialog must stay at its address while the view can notify.
  view_.SetHandler([this](const qzui::Notification& n) { OnNotify(n); });
}

// The timer's callback holds this and must not outlive the dialog. The microscope is not closed
// here; that is DestroyWindow's part.
CSarvikDlg::~CSarvikDlg() {
  if (timerRunning_) ui_.timers.Kill(kDialogId, kTimerId);
}

void CSarvikDlg::DeclareControls() {
  using qzui::ControlKind;
  // Relies on the five ids of a group following one another; index 0 in ids is memory slot 1.
  for (int i = 0; i < 5; ++i) {
    focusMemories_.ids.push_back(ctl::kFocusMemory1 + i);
    zoomMemories_.ids.push_back(ctl::kZoomMemory1 + i);
  }
  for (const qzui::RadioGroup* group : {&focusMemories_, &zoomMemories_}) {
    for (qzui::ControlId id : group->ids) {
      view_.Declare(id, ControlKind::RadioButton);
      // Stays as the label of a slot whose position cannot be read.
      view_.SetText(id, kNoPosition);
    }
    view_.DeclareRadioGroup(group->ids);
  }
  view_.Declare(ctl::kObjective1Radio, ControlKind::RadioButton);
  view_.Declare(ctl::kObjective2Radio, ControlKind::RadioButton);
  view_.DeclareRadioGroup({ctl::kObjective1Radio, ctl::kObjective2Radio});
  for (qzui::ControlId id : {ctl::kFocusPlus, ctl::kFocusMinus, ctl::kZoomPlus, ctl::kZoomMinus, ctl::kFocusStore,
                             ctl::kFocusGo, ctl::kZoomStore, ctl::kZoomGo, ctl::kInitialise, ctl::kPresetGo,
                             ctl::kUpper, ctl::kLower, ctl::kObjectiveStore, ctl::kHelp})
    view_.Declare(id, ControlKind::PushButton);
  for (qzui::ControlId id : {ctl::kPresetList, ctl::kObjective1List, ctl::kObjective2List})
    view_.Declare(id, ControlKind::ComboBox);
  for (qzui::ControlId id : {ctl::kFocusText, ctl::kZoomText, ctl::kFocusUnit, ctl::kFocusGroup,
                             ctl::kFocusMemoryGroup, ctl::kZoomMemoryGroup, ctl::kZoomGroup, ctl::kPresetLabel,
                             ctl::kThresholdsLabel, ctl::kObjectivesLabel, ctl::kZoomUnit, ctl::kObjective1Label,
                             ctl::kObjective2Label})
    view_.Declare(id, ControlKind::Static);

  // The template's texts.
  const std::pair<qzui::ControlId, const char*> texts[] = {
      {ctl::kFocusGroup, "Focus"},
      {ctl::kFocusMemoryGroup, "Focus Memory"},
      {ctl::kZoomMemoryGroup, "Zoom Memory"},
      {ctl::kZoomGroup, "Zoom"},
      {ctl::kFocusPlus, "+"},
      {ctl::kFocusMinus, "-"},
      {ctl::kZoomPlus, "+"},
      {ctl::kZoomMinus, "-"},
      {ctl::kFocusUnit, "\xC2\xB5m"},
      {ctl::kInitialise, "Initialise"},
      {ctl::kThresholdsLabel, "Thresholds:"},
      {ctl::kUpper, "Upper"},
      {ctl::kLower, "Lower"},
      {ctl::kFocusStore, "Store"},
      {ctl::kFocusGo, "Go"},
      {ctl::kZoomStore, "Store"},
      {ctl::kZoomGo, "Go"},
      {ctl::kZoomUnit, "x"},
      {ctl::kPresetLabel, "Pre-set positions:"},
      {ctl::kPresetGo, "Go"},
      {ctl::kObjectivesLabel, "Objectives:"},
      {ctl::kObjective1Label, "1"},
      {ctl::kObjective2Label, "2"},
      {ctl::kObjectiveStore, "Store"},
      {ctl::kHelp, "Help"},
  };
  for (const auto& [id, text] : texts) view_.SetText(id, text);
}

void CSarvikDlg::OnNotify(const qzui::Notification& n) {
  using qzui::NotifyCode;
  // A new choice in the preset list does nothing by itself; it takes effect with Go.
  if (n.code == NotifyCode::SelectionChanged) {
    if (n.id == ctl::kObjective1List) OnObjective1Changed();
    if (n.id == ctl::kObjective2List) OnObjective2Changed();
    return;
  }
  if (n.code != NotifyCode::Clicked) return;
  // The + and - buttons are absent here on purpose of their working: they act on going down and
  // coming up, through SetPressed and the timer.
  switch (n.id) {
    case ctl::kInitialise:
      return OnInitialize();
    case ctl::kUpper:
      return OnUpperThreshold();
    case ctl::kLower:
      return OnLowerThreshold();
    case ctl::kFocusStore:
      return OnFocusStore();
    case ctl::kFocusGo:
      return OnFocusGo();
    case ctl::kZoomStore:
      return OnZoomStore();
    case ctl::kZoomGo:
      return OnZoomGo();
    case ctl::kPresetGo:
      return OnPresetGo();
    case ctl::kObjectiveStore:
      return OnObjectiveStore();
    case ctl::kHelp:
      return OnHelp();
    default:
      return;
  }
}

// The dialog's id doubles as the context number of its help page.
void CSarvikDlg::OnHelp() { ui_.help.ShowContext(qz::KitHelpFile(kyr_, kHelpFile), kDialogId); }

void CSarvikDlg::Disable(std::initializer_list<qzui::ControlId> ids) { EnableAll(ids, false); }

void CSarvikDlg::EnableAll(std::initializer_list<qzui::ControlId> ids, bool enabled) {
  for (qzui::ControlId id : ids) view_.Enable(id, enabled);
}

// focusEnabled_ and focusHandOpen_ tell what was found at start-up, not what is enabled now.
// Testing them keeps a part that was never found disabled when the focus answers again.
void CSarvikDlg::EnableFocusPart(bool enabled) {
  if (focusEnabled_) {
    EnableAll({ctl::kFocusGroup, ctl::kFocusText, ctl::kFocusUnit, ctl::kInitialise, ctl::kFocusMinus,
               ctl::kFocusPlus, ctl::kUpper, ctl::kLower, ctl::kThresholdsLabel},
              enabled);
  }
  if (focusHandOpen_) {
    EnableAll({ctl::kFocusMemoryGroup, ctl::kFocusStore, ctl::kFocusGo}, enabled);
    for (qzui::ControlId id : focusMemories_.ids) view_.Enable(id, enabled);
  }
}

void CSarvikDlg::EnableZoomPart(bool enabled) {
  if (zoomEnabled_) {
    EnableAll({ctl::kZoomGroup, ctl::kZoomText, ctl::kPresetLabel, ctl::kPresetGo, ctl::kPresetList,
               ctl::kZoomMinus, ctl::kZoomPlus, ctl::kZoomUnit, ctl::kObjectivesLabel, ctl::kObjective1List,
               ctl::kObjective1Radio, ctl::kObjectiveStore, ctl::kObjective1Label},
              enabled);
    // The second objective's controls are hidden for a turret without two positions, so they are
    // left alone there.
    if (turretTwoPositions_) EnableAll({ctl::kObjective2List, ctl::kObjective2Radio, ctl::kObjective2Label}, enabled);
  }
  if (zoomHandOpen_) {
    EnableAll({ctl::kZoomMemoryGroup, ctl::kZoomStore, ctl::kZoomGo}, enabled);
    for (qzui::ControlId id : zoomMemories_.ids) view_.Enable(id, enabled);
  }
}

// Fills the record in either case and returns true when a reply was merely lost, as opposed to a
// silent unit or another error. Call it straight after the failed read: both the last error and
// the line's state belong to the latest failure.
bool CSarvikDlg::ReadMissed(ErrorRecord& record) {
  record = ErrorRecord{};
  kyr_.KyrGetLastError(&record);
  return line_.LastFailureWasLineFault() && !line_.LastFailureWasSilence();
}

void CSarvikDlg::ReadFailed(bool& failing, void (CSarvikDlg::*enablePart)(bool), Unit unit,
                            const ErrorRecord& record) {
  // Acts on the change from working to failing; later failed ticks change nothing and raise no
  // further box.
  if (failing) return;
  // Taken before the flag is set, as it asks whether both parts were still working until now.
  const bool standAnswered = !focusFailing_ && !zoomFailing_;
  // Marked before the box: the timer runs on while it is shown.
  failing = true;
  (this->*enablePart)(false);
  // A button held when its part went away is up: its move is stopped, and
  // nothing moves on when the part comes back.
  const bool focus = &failing == &focusFailing_;
  // The part is recognised by the address of the flag, so callers must pass the member itself and
  // not a copy.
  HeldButton& plus = focus ? focusPlus_ : zoomPlus_;
  HeldButton& minus = focus ? focusMinus_ : zoomMinus_;
  for (const HeldButton* button : {&plus, &minus}) {
    pressed_[button->id] = false;
    pressNotSeen_[button->id] = false;
  }
  // Sent although the unit does not answer. As the flag is already set, the stop is noted as lost
  // and goes out again with the first good read.
  if (plus.moving || minus.moving) focus ? StopFocus() : StopZoom();
  // One silent stand should give one box. If the focus fails and then the zoom in the same tick,
  // the focus supplies the record and both units are named; a zoom failing after the box was shown
  // adds nothing.
  if (standAnswered) {
    pendingError_ = record;
    pendingUnits_.clear();
  }
  // A unit that fails while the box waits to be shown is named in it too.
  if (pendingError_) pendingUnits_.push_back(unit);
}

void CSarvikDlg::ShowPendingError() {
  if (!pendingError_ || boxUp_) return;
  // Taken out and cleared before the box opens: ticks go on while it is shown and may leave a new
  // error, which then waits for a later call. boxUp_ keeps such a tick from opening a second box.
  const ErrorRecord record = *pendingError_;
  const std::vector<Unit> units = std::move(pendingUnits_);
  pendingError_.reset();
  pendingUnits_.clear();
  boxUp_ = true;
  ShowError(record, false, {units, !units.empty()});
  boxUp_ = false;
}

// For reads made by a click. A lost reply is reported at once and disables nothing; other failures
// take the same way as in a tick, but the box does not wait for the timer.
void CSarvikDlg::UserReadFailed(bool& failing, void (CSarvikDlg::*enablePart)(bool), Unit unit) {
  ErrorRecord record{};
  // The next tick reads again: the part stays as it is.
  if (ReadMissed(record)) return ShowError(record, false, {{unit}, false});
  ReadFailed(failing, enablePart, unit, record);
  ShowPendingError();
}

// Clears both moving flags, as one stop ends a move in either direction. The stop stays
// unconfirmed until a later position read works, and counts as lost from the start if the focus is
// failing now.
void CSarvikDlg::StopFocus() {
  kyr_.ZdrStopMoveConst(focus_, &err_);
  focusPlus_.moving = false;
  focusMinus_.moving = false;
  focusStop_ = SentStop{true, focusFailing_};
}

// The counterpart of StopFocus, sent through the zoom's own commands; the result is not needed
// because the next position read confirms the stop.
void CSarvikDlg::StopZoom() {
  int result = -1;
  zoom_.Stop(&result);
  zoomPlus_.moving = false;
  zoomMinus_.moving = false;
  zoomStop_ = SentStop{true, zoomFailing_};
}

// Called after each tick's read. Stop, good read: confirmed. Stop, failed read, good read: the
// stop is sent again, and the good read after that confirms it. ReadWorked must have cleared the
// failing flag first, or the repeated stop would be marked lost again and be repeated at each
// tick.
void CSarvikDlg::ConfirmStop(SentStop& stop, bool readWorked, void (CSarvikDlg::*stopPart)()) {
  if (!stop.unconfirmed) return;
  if (!readWorked) {
    stop.lost = true;
    return;
  }
  if (stop.lost) return (this->*stopPart)();
  stop.unconfirmed = false;
}

void CSarvikDlg::TellEmptyMemory(const char* memory, int slot) {
  qzui::MessageRequest box;
  box.owner = kDialogId;
  box.caption = kCaption;
  box.text = std::string(memory) + " " + std::to_string(slot) + " is empty: no position is stored in it.";
  box.icon = qzui::MessageIcon::Information;
  ui_.messages.Show(box);
}

// Enables the part once, on the change back to working, so that ordinary ticks leave the controls
// alone.
void CSarvikDlg::ReadWorked(bool& failing, void (CSarvikDlg::*enablePart)(bool)) {
  if (!failing) return;
  failing = false;
  (this->*enablePart)(true);
}

// Unlike EnableFocusPart this does not ask what was found, as it serves the very case that nothing
// usable was.
void CSarvikDlg::DisableFocusControls() {
  Disable({ctl::kFocusGroup, ctl::kFocusText, ctl::kFocusUnit, ctl::kInitialise, ctl::kFocusMinus, ctl::kFocusPlus,
           ctl::kUpper, ctl::kLower, ctl::kThresholdsLabel});
}

void CSarvikDlg::DisableFocusMemory() {
  Disable({ctl::kFocusMemoryGroup, ctl::kFocusStore, ctl::kFocusGo});
  for (qzui::ControlId id : focusMemories_.ids) view_.Enable(id, false);
}

void CSarvikDlg::DisableZoomControls() {
  Disable({ctl::kZoomGroup, ctl::kZoomText, ctl::kPresetLabel, ctl::kPresetGo, ctl::kPresetList, ctl::kZoomMinus,
           ctl::kZoomPlus, ctl::kZoomUnit, ctl::kObjectivesLabel, ctl::kObjective1List, ctl::kObjective1Radio,
           ctl::kObjectiveStore, ctl::kObjective1Label});
  // With a single-position turret these controls are hidden and need no disabling. A missing tube
  // optic takes them in regardless.
  if (turretTwoPositions_ || tubeOptic_ == nullptr)
    Disable({ctl::kObjective2List, ctl::kObjective2Radio, ctl::kObjective2Label});
}

void CSarvikDlg::DisableZoomMemory() {
  Disable({ctl::kZoomMemoryGroup, ctl::kZoomStore, ctl::kZoomGo});
  for (qzui::ControlId id : zoomMemories_.ids) view_.Enable(id, false);
}

// The order matters: the zoom is opened before the objective lists are filled, since they ask it
// for the objective in use, and the turret is examined before DisableZoomControls, which depends
// on its number of positions.
int CSarvikDlg::OnInitDialog() {
  qzui::CheckIndex(view_, focusMemories_, 0);
  qzui::CheckIndex(view_, zoomMemories_, 0);

  microscope_ = kyr_.KyrOpn(&err_);
  // An error need not mean a null handle: the box is shown in both cases, and the handle alone
  // decides whether to go on.
  if (err_ != 0) ShowLastError(true);
  if (microscope_ == nullptr) {
    DisableFocusControls();
    DisableFocusMemory();
    DisableZoomControls();
    DisableZoomMemory();
  } else {
    focus_ = static_cast<ZdrHandle*>(kyr_.KyrGetComponentHandle(microscope_, "Focus", &err_));
    ReportKyrError();
    if (focus_ != nullptr) {
      char description[kDescriptionSize] = {};
      kyr_.ZdrGetDescription(focus_, description, kDescriptionSize, &err_);
      // A drive with another description is treated like a missing one, even though its handle is
      // valid.
      focusEnabled_ = BeginsWith(description, "ORVIA BOQ 31/34");
    }
    if (focusEnabled_) {
      // The hand unit is tried only behind a recognised focus drive; failing to open it costs the
      // memories, not the focus controls.
      focusHandOpen_ = focusHand_->Open(microscope_) != 0;
      if (focusHandOpen_) {
        ShowFocusMemories();
      } else {
        DisableFocusMemory();
      }
    } else {
      // A missing focus drive stays disabled like a foreign one.
      DisableFocusControls();
      DisableFocusMemory();
    }

    tubeOptic_ = static_cast<TopHandle*>(kyr_.KyrGetComponentHandle(microscope_, "Tubeoptic", &err_));
    ReportKyrError();
    if (tubeOptic_ != nullptr) {
      char description[kDescriptionSize] = {};
      kyr_.TopGetDescription(tubeOptic_, description, kDescriptionSize, &err_);
      // The zoom unit is opened only when the description fits, so a foreign tube optic gets no
      // zoom commands.
      zoomEnabled_ = BeginsWith(description, "ORVIA XJ16A") && zoom_.Open(microscope_) != 0;
    }

    // A turret is optional: its absence raises no box, and the code using turret_ tests it for
    // null.
    turret_ = static_cast<TurHandle*>(kyr_.KyrGetComponentHandle(microscope_, "Turret", &err_));
    InitObjectiveCombos();

    if (zoomEnabled_) {
      FillPresetPositions();
      zoomHandOpen_ = zoomHand_->Open(microscope_) != 0;
      if (zoomHandOpen_) {
        ShowZoomMemories();
      } else {
        DisableZoomMemory();
      }
    } else {
      DisableZoomControls();
      DisableZoomMemory();
    }
  }
  // Started without a microscope too; a tick then finds neither part enabled and does nothing.
  ui_.timers.Set(kDialogId, kTimerId, kTimerMs, [this] { OnTimer(); });
  timerRunning_ = true;
  // Set last, so errors during opening are not worded as a stand that has stopped answering.
  running_ = true;
  return 1;
}

void CSarvikDlg::ShowFocusMemories() {
  for (unsigned slot = 1; slot <= 5; ++slot) {
    int result = -1;
    const std::int32_t position = focusHand_->ReportPos(slot, &result);
    // A slot that cannot be read keeps the text it had. Slots count from 1, ids from 0.
    if (result == 0) view_.SetText(focusMemories_.ids[slot - 1], Micrometres(position));
  }
}

// Also run after an objective is stored, to show the memories as the hand unit then reports them.
void CSarvikDlg::ShowZoomMemories() {
  for (unsigned slot = 1; slot <= 5; ++slot) {
    int result = -1;
    const std::int32_t position = zoomHand_->ReportPos(slot, &result);
    if (result == 0) view_.SetText(zoomMemories_.ids[slot - 1], ZoomFactor(position));
  }
}

// A button that has not been pressed yet has no entry and counts as up.
bool CSarvikDlg::Pressed(qzui::ControlId id) const {
  const auto it = pressed_.find(id);
  return it != pressed_.end() && it->second;
}

bool CSarvikDlg::HeldOrTapped(qzui::ControlId id) {
  // Taken before Pressed is asked, so the mark is used up even while the button is held. A press
  // and release between two ticks thus still counts for one tick: that tick starts the move and
  // the next one stops it.
  const bool tapped = std::exchange(pressNotSeen_[id], false);
  return Pressed(id) || tapped;
}

void CSarvikDlg::SetPressed(qzui::ControlId button, bool pressed) {
  if (pressed && !view_.IsEnabled(button)) return;  // as a disabled button takes no press
  // A release gets here for a disabled button as well, so a button disabled while held does not
  // stay down.
  pressed_[button] = pressed;
  if (pressed) {
    pressNotSeen_[button] = true;
    return;
  }
  // Let go: a move under way stops now, whatever the timer or a box does.
  if (button == ctl::kFocusPlus || button == ctl::kFocusMinus) {
    // Without a move there is nothing to stop: the release came before a tick saw the press, and
    // the mark left by the press lets the timer handle it.
    if ((button == ctl::kFocusPlus ? focusPlus_ : focusMinus_).moving) StopFocus();
  } else if (button == ctl::kZoomPlus || button == ctl::kZoomMinus) {
    if ((button == ctl::kZoomPlus ? zoomPlus_ : zoomMinus_).moving) StopZoom();
  }
}

// ticks counts the ticks in a row with the button down. moving is left set when ticks falls to 0,
// and that pair tells the caller that a stop is still due.
void CSarvikDlg::CountTick(HeldButton& button, bool pressed) {
  if (!pressed) {
    button.ticks = 0;
    return;
  }
  ++button.ticks;
  button.moving = true;
}

// The steps depend on one another: the read settles whether the focus is failing, then an earlier
// stop is confirmed or repeated, and only then may a new move start.
void CSarvikDlg::TickFocus() {
  const std::int32_t position = kyr_.ZdrGetPos(focus_, ZDR_POS_RELATIVE_TO_UPPER, &err_);
  // Kept, because the calls further down overwrite err_.
  const bool read = err_ == 0;
  ErrorRecord record{};
  if (read) {
    ReadWorked(focusFailing_, &CSarvikDlg::EnableFocusPart);
    view_.SetText(ctl::kFocusText, std::to_string(position));
  } else if (!ReadMissed(record)) {
    // A reply lost now and then leaves the position last read.
    view_.SetText(ctl::kFocusText, kNoReading);
    ReadFailed(focusFailing_, &CSarvikDlg::EnableFocusPart, Unit::FocusDrive, record);
  }
  // Before the buttons, since a new move forgets the earlier stop; after it a repeated stop would
  // halt the new move.
  ConfirmStop(focusStop_, read, &CSarvikDlg::StopFocus);
  for (HeldButton* button : {&focusPlus_, &focusMinus_}) {
    const int sign = button == &focusPlus_ ? 1 : -1;
    // No move starts while the focus does not answer.
    CountTick(*button, HeldOrTapped(button->id) && !focusFailing_);
    // The first tick starts at 100 and the tenth raises it to 1000; the ticks between send nothing
    // and the move runs on. For "-" the tenth tick sends -1000.
    if (button->ticks != 1 && button->ticks != 10) continue;
    kyr_.ZdrMoveConst(focus_, sign * (button->ticks == 1 ? 100 : 1000), &err_);
    focusStop_ = SentStop{};  // a stop before is no longer to be sent again
  }
  // Catches the tap, whose release came before the move began; a release during a move has already
  // been stopped by SetPressed.
  if ((focusPlus_.moving && focusPlus_.ticks == 0) || (focusMinus_.moving && focusMinus_.ticks == 0)) StopFocus();
}

// Follows the steps of TickFocus, but success is read from the zoom's own result and not from
// err_.
void CSarvikDlg::TickZoom() {
  int result = -1;
  const int position = zoom_.GetPos(&result);
  const bool read = result == 0;
  ErrorRecord record{};
  if (read) {
    ReadWorked(zoomFailing_, &CSarvikDlg::EnableZoomPart);
    view_.SetText(ctl::kZoomText, Format("%.3f", static_cast<unsigned int>(position) * 0.001));
  } else if (!ReadMissed(record)) {
    view_.SetText(ctl::kZoomText, kNoReading);
    ReadFailed(zoomFailing_, &CSarvikDlg::EnableZoomPart, Unit::Zoom, record);
  }
  ConfirmStop(zoomStop_, read, &CSarvikDlg::StopZoom);
  for (HeldButton* button : {&zoomPlus_, &zoomMinus_}) {
    CountTick(*button, HeldOrTapped(button->id) && !zoomFailing_);
    // The zoom has one speed, so a held button sends a single move, at its first tick.
    if (button->ticks != 1) continue;
    zoom_.Move(button == &zoomPlus_ ? 1 : -1, &result);
    zoomStop_ = SentStop{};
  }
  if ((zoomPlus_.moving && zoomPlus_.ticks == 0) || (zoomMinus_.moving && zoomMinus_.ticks == 0)) StopZoom();
}

void CSarvikDlg::OnTimer() {
  // Both parts are read before a box is considered, so that units failing in the same tick are
  // named together.
  if (focusEnabled_) TickFocus();
  if (zoomEnabled_) TickZoom();
  if (!pendingError_ || boxUp_) return;
  // A timer does not run again while its own call waits for the box: the
  // timer is started anew, and the box is the last thing of this call.
  ui_.timers.Set(kDialogId, kTimerId, kTimerMs, [this] { OnTimer(); });
  ShowPendingError();
}

void CSarvikDlg::OnInitialize() {
  if (focus_ == nullptr) return;
  {
    // The inner block restores the cursor before an error box can open.
    qzui::ScopedWaitCursor wait(ui_.waitCursor);
    kyr_.ZdrInitialize(focus_, &err_);
  }
  ReportKyrError();
}

// Makes the present position the limit. Position and threshold use the same reference, and a
// failed read leaves the threshold as it was.
void CSarvikDlg::OnUpperThreshold() {
  const std::int32_t position = kyr_.ZdrGetPos(focus_, ZDR_POS_RELATIVE_TO_UPPER, &err_);
  if (err_ != 0) return UserReadFailed(focusFailing_, &CSarvikDlg::EnableFocusPart, Unit::FocusDrive);
  kyr_.ZdrSetUpperThreshold(focus_, position, &err_);
}

// Works like OnUpperThreshold, for the other end of the travel.
void CSarvikDlg::OnLowerThreshold() {
  const std::int32_t position = kyr_.ZdrGetPos(focus_, ZDR_POS_RELATIVE_TO_UPPER, &err_);
  if (err_ != 0) return UserReadFailed(focusFailing_, &CSarvikDlg::EnableFocusPart, Unit::FocusDrive);
  kyr_.ZdrSetLowThreshold(focus_, position, &err_);
}

// Gives the slot number from 1; callers take 0 as no memory checked.
int CSarvikDlg::CheckedSlot(const qzui::RadioGroup& memories) const {
  return qzui::CheckedIndex(view_, memories) + 1;
}

void CSarvikDlg::OnFocusStore() {
  std::int32_t position = 0;
  if (focus_ != nullptr) {
    position = kyr_.ZdrGetPos(focus_, ZDR_POS_RELATIVE_TO_UPPER, &err_);
    // A failed read is no position: nothing is stored.
    if (err_ != 0) return UserReadFailed(focusFailing_, &CSarvikDlg::EnableFocusPart, Unit::FocusDrive);
  }
  const int slot = CheckedSlot(focusMemories_);
  if (slot == 0) return;
  // The label shows the position just read, without asking the hand unit again.
  view_.SetText(focusMemories_.ids[static_cast<std::size_t>(slot - 1)], Micrometres(position));
  int result = -1;
  focusHand_->SavePos(static_cast<unsigned>(slot), position, &result);
}

void CSarvikDlg::OnFocusGo() {
  const int slot = CheckedSlot(focusMemories_);
  if (slot == 0) return;
  int result = -1;
  const std::int32_t position = focusHand_->ReportPos(static_cast<unsigned>(slot), &result);
  // Three outcomes differ: no exchange disables the focus part and names the hand unit, an empty
  // memory gives a plain notice, and other failures end without a move.
  if (result == kExchangeFailed) return UserReadFailed(focusFailing_, &CSarvikDlg::EnableFocusPart, Unit::FocusHand);
  if (result == kMemoryEmpty) return TellEmptyMemory("Focus memory", slot);
  if (result != 0 || focus_ == nullptr) return;
  kyr_.ZdrSetPos(focus_, position, ZDR_POS_RELATIVE_TO_UPPER, &err_);
  ReportKyrError();
}

void CSarvikDlg::OnZoomStore() {
  int result = -1;
  const int position = zoom_.GetPos(&result);
  // A failed read must not overwrite a stored position, so it ends here before label or memory is
  // touched.
  if (result != 0) return UserReadFailed(zoomFailing_, &CSarvikDlg::EnableZoomPart, Unit::Zoom);
  const int slot = CheckedSlot(zoomMemories_);
  if (slot == 0) return;
  view_.SetText(zoomMemories_.ids[static_cast<std::size_t>(slot - 1)], ZoomFactor(position));
  zoomHand_->SavePos(static_cast<unsigned>(slot), position, &result);
}

// Takes the same ways out as OnFocusGo, with the zoom's flag and units; the stored thousandths go
// to the zoom unchanged.
void CSarvikDlg::OnZoomGo() {
  const int slot = CheckedSlot(zoomMemories_);
  if (slot == 0) return;
  int result = -1;
  const std::int32_t position = zoomHand_->ReportPos(static_cast<unsigned>(slot), &result);
  if (result == kExchangeFailed) return UserReadFailed(zoomFailing_, &CSarvikDlg::EnableZoomPart, Unit::ZoomHand);
  if (result == kMemoryEmpty) return TellEmptyMemory("Zoom memory", slot);
  if (result != 0) return;
  zoom_.SetPos(static_cast<unsigned int>(position), &result);
}

// Needs an open zoom, and appends without clearing. The limits frame the list with three decimals
// and the presets between them have two. With the extra factor, list factor 1000 and objective
// 2000, the preset 0.8 becomes 1.5 * 1 * 2 * 0.8, shown as "2.40x".
void CSarvikDlg::FillPresetPositions() {
  int result = -1;
  const int lower = zoom_.GetLowerLimit(&result);
  view_.AddString(ctl::kPresetList, Format("%.3fx", lower * 0.001));
  const double extra = zoom_.GetExtraFactorFlag(&result) == 1 ? 1.5 : 1.0;
  const double listFactor = zoom_.GetListFactor(&result) * 0.001;
  const double objective = zoom_.GetObjective(&result) * 0.001;
  std::vector<std::string> presets;
  for (double preset : kPresets) presets.push_back(Format("%.2fx", extra * listFactor * objective * preset));
  const int upper = zoom_.GetUpperLimit(&result);
  // Only entries Go can reach: none of 0 (no objective stored) and none
  // outside the zoom's limits, as the zoom unit compares them.
  for (const std::string& entry : presets) {
    // Compares the number read back from the rounded text, which is what OnPresetGo will send:
    // "2.40x" is 2400 and stays between limits of 800 and 8000, while "30.00x" does not.
    const std::int64_t position = Thousandths(NumberOfText(entry));
    // Checked in 64 bits before the cast, which would wrap a negative or too large value into
    // range.
    if (position <= 0 || position > std::numeric_limits<unsigned int>::max()) continue;
    const auto unit = static_cast<unsigned int>(position);
    if (unit < static_cast<unsigned int>(lower) || unit > static_cast<unsigned int>(upper)) continue;
    view_.AddString(ctl::kPresetList, entry);
  }
  view_.AddString(ctl::kPresetList, Format("%.3fx", upper * 0.001));
  view_.SetCurSel(ctl::kPresetList, 0);
}

// Clearing comes first because filling appends; the choice goes back to the lower limit.
void CSarvikDlg::RefillPresetPositions() {
  view_.ResetContent(ctl::kPresetList);
  FillPresetPositions();
}

// The chosen text is itself the target: "1.25x" is sent as 1250, so the entries must keep a form
// NumberOfText can read.
void CSarvikDlg::OnPresetGo() {
  const int index = view_.CurSel(ctl::kPresetList);
  const std::string text = index >= 0 ? view_.ItemText(ctl::kPresetList, index) : std::string();
  const std::int64_t position = Thousandths(NumberOfText(text));
  int result = -1;
  zoom_.SetPos(static_cast<unsigned int>(position), &result);
}

// Without a turret the code stays 0 and the result is 0.0, the same as for an empty position.
double CSarvikDlg::GetObjectiveMag(int position) {
  std::int32_t code = 0;
  if (turret_ != nullptr) kyr_.TurGetLensPosData(turret_, kTurretSource, position, "Mag", &code, &err_);
  return MagnificationOfCode(code);
}

// A magnification outside the table, "Empty" included, is written as code 0.
void CSarvikDlg::SetObjectiveMag(int position, double magnification) {
  if (turret_ == nullptr) return;
  kyr_.TurSetLensPosData(turret_, kTurretSource, position, "Mag", MagnificationCode(magnification), &err_);
}

// A magnification that is not listed, such as 1.25, falls back to entry 0, "Empty".
void CSarvikDlg::SelectObjectiveEntry(qzui::ControlId list, double magnification) {
  const int index = view_.FindStringExact(list, -1, ObjectiveEntry(magnification));
  view_.SetCurSel(list, index >= 0 ? index : 0);
}

void CSarvikDlg::InitObjectiveCombos() {
  if (turret_ != nullptr) {
    char description[kDescriptionSize] = {};
    kyr_.TurGetDescription(turret_, description, kDescriptionSize, &err_);
    // The turret's description alone decides whether there is a second objective.
    turretTwoPositions_ = std::strstr(description, "2 position") != nullptr;
  }
  if (!turretTwoPositions_) {
    for (qzui::ControlId id : {ctl::kObjective2List, ctl::kObjective1Radio, ctl::kObjective2Radio,
                               ctl::kObjective1Label, ctl::kObjective2Label})
      view_.Show(id, false);
  }
  std::vector<qzui::ControlId> lists{ctl::kObjective1List};
  if (turretTwoPositions_) lists.push_back(ctl::kObjective2List);
  for (qzui::ControlId list : lists) {
    view_.ResetContent(list);
    // "Empty" must be entry 0, since SelectObjectiveEntry falls back to that index.
    view_.AddString(list, ObjectiveEntry(0.0));
    for (const Objective& o : kObjectives) view_.AddString(list, ObjectiveEntry(o.magnification));
  }

  // Without a turret the single objective counts as position 1.
  const int current = turret_ != nullptr ? kyr_.TurGetPos(turret_, &err_) : 1;
  view_.SetCheck(ctl::kObjective2Radio, current == 2 ? 1 : 0);
  view_.SetCheck(ctl::kObjective1Radio, current == 2 ? 0 : 1);
  if (!turretTwoPositions_) {
    SelectObjectiveEntry(ctl::kObjective1List, ObjectiveInUse(1));
    return;
  }
  const int other = current == 2 ? 1 : 2;
  // The zoom unit holds just the objective in use, so that one is asked of the zoom first; the
  // other position can come only from the turret's stored data.
  SelectObjectiveEntry(current == 2 ? ctl::kObjective2List : ctl::kObjective1List, ObjectiveInUse(current == 2 ? 2 : 1));
  SelectObjectiveEntry(other == 2 ? ctl::kObjective2List : ctl::kObjective1List, GetObjectiveMag(other));
}

// The zoom's own value goes first, 1600 meaning 1.6; the turret's data serve when the zoom is
// unusable or the read fails.
double CSarvikDlg::ObjectiveInUse(int position) {
  if (zoomEnabled_) {
    int result = -1;
    const int held = zoom_.GetObjective(&result);
    if (result == 0) return held * 0.001;
  }
  return GetObjectiveMag(position);
}

// Choosing an objective also marks it as the one in use, which is what Store goes by.
void CSarvikDlg::OnObjective1Changed() {
  view_.SetCheck(ctl::kObjective1Radio, 1);
  view_.SetCheck(ctl::kObjective2Radio, 0);
}

void CSarvikDlg::OnObjective2Changed() {
  view_.SetCheck(ctl::kObjective2Radio, 1);
  view_.SetCheck(ctl::kObjective1Radio, 0);
}

// "Empty" and no selection both give 0.0.
double CSarvikDlg::SelectedMagnification(qzui::ControlId list) const {
  const int index = view_.CurSel(list);
  return index >= 0 ? NumberOfText(view_.ItemText(list, index)) : 0.0;
}

void CSarvikDlg::OnObjectiveStore() {
  qzui::ScopedWaitCursor wait(ui_.waitCursor);
  int result = -1;
  // A single-position turret takes the first branch whatever its hidden radio buttons hold.
  const bool second = turretTwoPositions_ && view_.Check(ctl::kObjective1Radio) != 1;
  if (second) {
    if (turret_ != nullptr) kyr_.TurSetPos(turret_, 2, &err_);
    const double m2 = SelectedMagnification(ctl::kObjective2List);
    // Only the objective in use goes to the zoom unit, whereas the turret gets the data of both
    // positions.
    zoom_.SetObjective(static_cast<int>(Thousandths(m2)), &result);
    SetObjectiveMag(2, m2);
    SetObjectiveMag(1, SelectedMagnification(ctl::kObjective1List));
  } else {
    if (turret_ != nullptr) kyr_.TurSetPos(turret_, 1, &err_);
    const double m1 = SelectedMagnification(ctl::kObjective1List);
    zoom_.SetObjective(static_cast<int>(Thousandths(m1)), &result);
    SetObjectiveMag(1, m1);
    if (turretTwoPositions_) SetObjectiveMag(2, SelectedMagnification(ctl::kObjective2List));
  }
  int followUp = -1;
  // Depends on SetObjective having worked; result still holds its outcome here.
  if (result == 0) zoom_.SendFollowUp(&followUp);
  // The presets are multiples of the objective, so the list is rebuilt once the zoom holds the new
  // one.
  RefillPresetPositions();
  ShowZoomMemories();
}

// Looks at err_ of the latest call, so it belongs directly after the call it reports.
void CSarvikDlg::ReportKyrError() {
  if (err_ == 0) return;
  ShowLastError();
}

void CSarvikDlg::ShowLastError(bool failedOpen) {
  ErrorRecord record{};
  kyr_.KyrGetLastError(&record);
  ShowError(record, failedOpen, {});
}

std::string CSarvikDlg::PortOf(std::optional<Unit> unit) {
  char port[64] = {};
  if (unit == Unit::FocusDrive) {
    // A local error variable, so that wording a message does not change err_.
    std::uint32_t err = 0;
    kyr_.KyrGetPortName(microscope_, "Focus", port, sizeof(port), &err);
  } else {
    // The zoom and the hand control units answer raw commands on the
    // stand's line.
    kyr_.GetKyrStandPort(port, sizeof(port));
  }
  // Stops at the buffer's end even if the name fills it without a terminator.
  const std::string name(port, strnlen(port, sizeof(port)));
  // A port called "None" becomes an empty name, which the callers leave out of the text.
  return plat::EqualsNoCase(name, "None") ? std::string() : name;
}

// For the focus drive and the zoom on one line, with disabled set, the text ends "from the focus
// drive and the zoom: their controls stay disabled until they answer again."
std::string CSarvikDlg::NoAnswerText(const std::vector<Unit>& units, bool disabled) {
  static const std::map<Unit, const char*> kNames{{Unit::FocusDrive, "the focus drive"},
                                                  {Unit::FocusHand, "the focus hand control unit"},
                                                  {Unit::Zoom, "the zoom"},
                                                  {Unit::ZoomHand, "the zoom hand control unit"}};
  std::vector<std::string> ports;
  std::vector<std::string> names;
  for (Unit unit : units) {
    const std::string port = PortOf(unit);
    // Units often share a line, so a port is named once; the same holds for a unit queued twice.
    if (!port.empty() && std::find(ports.begin(), ports.end(), port) == ports.end()) ports.push_back(port);
    const std::string name = kNames.at(unit);
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  if (units.empty()) {
    const std::string port = PortOf(std::nullopt);
    if (!port.empty()) ports.push_back(port);
  }
  // Three items read "a, b and c", two read "a and b".
  const auto joined = [](const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
      text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return text;
  };
  std::vector<std::string> lines;
  for (const std::string& port : ports) lines.push_back(qz::PortWithDevice(port));
  std::string text = "No answer";
  if (!lines.empty()) text += std::string(" on the stand's ") + (lines.size() == 1 ? "line " : "lines ") + joined(lines);
  if (!names.empty()) text += " from " + joined(names);
  if (!disabled) return text + ".";
  return text + (names.size() == 1 ? ": its controls stay disabled until it answers again."
                                   : ": their controls stay disabled until they answer again.");
}

// Picks one of three boxes: no answer while running, a failed open, or the plain error with its
// module as title. The order of the tests matters, as a failed open must not be worded as a stand
// gone silent.
void CSarvikDlg::ShowError(const ErrorRecord& record, bool failedOpen, const NoAnswer& noAnswer) {
  const char* className = qz::ErrorClassName(record.errClass);
  // The record's text may fill its field without a terminator, so its length is bounded.
  std::string text = (className != nullptr ? std::string(className) + "\n" : std::string()) +
                     std::string(record.text, strnlen(record.text, sizeof(record.text)));
  if (text.size() > kMessageSize) text.resize(kMessageSize);
  qzui::MessageRequest box;
  // The units named, else the record's.
  const bool disabled = noAnswer.disabled;
  std::vector<Unit> units = noAnswer.units;
  // A caller that names no unit still gets one when the error comes from the focus or the tube
  // optic.
  if (units.empty() && record.module == qz::server::kTypeFocus) units = {Unit::FocusDrive};
  if (units.empty() && record.module == qz::server::kTypeTubeoptic) units = {Unit::Zoom};
  const std::string advice = "\n\n" + qz::FailedOpenAdvice(qz::kClassPort, ui_.strings);
  if (!failedOpen && running_ && record.number == qz::kErrNoHardware) {
    // The parts in use answered at start-up: no answer now is no hardware
    // missing but a stand that does not answer.
    box.caption = qz::FailedOpenCaption(ui_.strings);
    box.text = NoAnswerText(units, disabled) + advice;
  } else if (failedOpen) {
    box = qz::FailedOpenBox(record, text, ui_.strings,
                            record.errClass == qz::kClassPort ? qz::LinePortOf(kyr_, record.module) : std::string());
  } else {
    box.caption = qz::ErrorModuleTitle(record.module, qz::ModuleTitles::Components);
    box.text = text;
    // A line that broke: the line and the units, and what to check, as
    // after a failed open.
    if (running_ && qz::IsLineLost(record)) {
      box.text = qz::WithPortDevice(record, text);
      // Asks for the units the caller named, not those derived from the record, so this paragraph
      // appears for failed reads and not for other commands.
      if (!noAnswer.units.empty()) box.text += "\n\n" + NoAnswerText(units, disabled);
      box.text += advice;
    }
  }
  box.owner = kDialogId;
  box.icon = qzui::MessageIcon::Error;
  ui_.messages.Show(box);
}

// Can be called again without effect: the handle and the timer flag are cleared on the first run.
// The handle is cleared before the box, so nothing reached from there finds a closed microscope.
void CSarvikDlg::DestroyWindow() {
  if (microscope_ != nullptr) {
    kyr_.KyrClo(microscope_, &err_);
    microscope_ = nullptr;
    ReportKyrError();
  }
  if (timerRunning_) {
    ui_.timers.Kill(kDialogId, kTimerId);
    timerRunning_ = false;
  }
}

}  // namespace sarvik
