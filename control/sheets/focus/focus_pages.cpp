// The focus drive sheet and its control and setup pages.
#include <cstdio>
#include <cstdlib>

#include "app_common/procedures/lamp_focus_helpers.h"
#include "app_common/setup_data/focus_steps.h"
#include "app_common/setup_data/stand_types.h"
#include "app_common/ui/data_exchange.h"
#include "app_common/ui/scroll_models.h"
#include "control/control_strings.h"
#include "control/sheets/focus/focus_sheet.h"
#include "control/shell/main_dialog.h"
#include "control/shell/polling.h"
#include "platform/qzdefs.h"

namespace pelvoran {

namespace {

using namespace focusids;

// The order of the ids is the step index used throughout the page: kS0 is 0 and kSC is 4. Changing
// it would shift the indexes stored in the settings, the drive and the turret.
const qzui::RadioGroup& StepGroup() {
  static const qzui::RadioGroup group{{kS0, kS1, kS2, kS3, kSC}};
  return group;
}

bool IsOneOf(int stand, std::initializer_list<int> codes) {
  for (int c : codes)
    if (c == stand) return true;
  return false;
}

constexpr qzui::ColorRef kSuccessColour = qzui::Rgb(0, 127, 0);
constexpr qzui::ColorRef kFailureColour = qzui::Rgb(127, 0, 0);

}  // namespace

// Without a unit table the last digit of position is the tenth: 1234 gives "123.4 " and -5 gives
// "-.5 ". The sign is cut from the text instead of negating the number, so the lowest int needs no
// special case.
std::string FocusDisplayText(int position, bool motorised, double converted) {
  if (motorised) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", converted);
    return std::string(buf) + " ";
  }
  std::string digits = std::to_string(position);
  const bool negative = position < 0;
  if (negative) digits.erase(0, 1);
  std::string text = digits.substr(0, digits.size() - 1) + "." + digits.back();
  return (negative ? "-" : "") + text + " ";
}

// Gives the slider's line and page sizes for a step index. For index 3 they are 20 and 200, or 100
// and 6000 on a motorised stand. An index outside 0 to 4 returns false and leaves line and page as
// they were, so callers keep the last good sizes.
bool StepSizes(int index, bool motorised, int& line, int& page) {
  static constexpr int kPlain[5][2] = {{1, 10}, {1, 10}, {10, 100}, {20, 200}, {250, 2500}};
  static constexpr int kMotorised[5][2] = {{1, 100}, {1, 100}, {10, 1000}, {100, 6000}, {1000, 12000}};
  if (index < 0 || index > 4) return false;
  const auto& row = motorised ? kMotorised[index] : kPlain[index];
  line = row[0];
  page = row[1];
  return true;
}

// ---- Control page -------------------------------------------------------------------

CZcontrol::CZcontrol() : slider_(*this) {
  using qzui::ControlKind;
  view_.Declare(kSlider, ControlKind::Trackbar);
  for (auto [id, text] : {std::pair{kGoToFocus, "Go to &Focus Position"}, {kGoToLower, "Go to &Lower Threshold"},
                          {kPark, "Park position"}, {kInitialize, "Initialize "}, {kUp, ""}, {kDown, ""},
                          {kHelp, "Help"}}) {
    view_.Declare(id, ControlKind::PushButton);
    view_.SetText(id, text);
  }
  // These two start hidden; OnInitDialog shows them on the stands that have use for them.
  view_.Show(kPark, false);
  view_.Show(kInitialize, false);
  view_.Enable(kInitialize, false);
  for (auto [id, text] : {std::pair{kS0, "S0 (0.05 \xC2\xB5m)"}, {kS1, "S1 (0.1 \xC2\xB5m)"},
                          {kS2, "S2 (0.7 \xC2\xB5m)"}, {kS3, "S3 (1.5 \xC2\xB5m)"}, {kSC, "SC (15 \xC2\xB5m)"}}) {
    view_.Declare(id, ControlKind::RadioButton);
    view_.SetText(id, text);
  }
  view_.DeclareRadioGroup(StepGroup().ids);
  for (auto [id, text] : {std::pair{kStepGroup, "Step width"}, {kConstGroup, "Const. movement"}, {kUpLabel, "UP"},
                          {kDownLabel, "DOWN"}}) {
    view_.Declare(id, ControlKind::Static);
    view_.SetText(id, text);
  }
  view_.SetHandler([this](const qzui::Notification& n) { OnCommand(n); });
}

CZcontrol::~CZcontrol() = default;

qz::KyrApi& CZcontrol::kyr() const { return links_.session->kyr(); }
qzui::Services& CZcontrol::ui() const { return links_.session->ui(); }
int CZcontrol::Stand() const { return links_.session->standType; }
bool CZcontrol::Motorised() const { return links_.session->IsMotorizedStand() != 0; }
bool CZcontrol::SecondGeneration() const { return links_.session->IsGeneration2Stand() != 0; }
// Decides which pair of up and down buttons OnInitDialog builds. These stands get command buttons
// that move to a target and break on release; the others get the constant-speed buttons with their
// own timer.
bool CZcontrol::UsesCommandButtons() const {
  return IsOneOf(Stand(), {qzsetup::kStandKev2, qzsetup::kStandHu2, qzsetup::kStandUjo2, qzsetup::kStandPe});
}

int CZcontrol::HardwareMode() { return session().call().Quiet(&qz::KyrApi::ZdrGetHardwareMode, session().focus).value; }

void CZcontrol::OnCommand(const qzui::Notification& n) {
  switch (n.id) {
    case kGoToFocus: return OnGoToFocusPosition();
    case kGoToLower: return OnGoToLowerThreshold();
    case kPark: return OnParkPosition();
    case kInitialize: return OnInitialize();
    case kS0:
    case kS1:
    case kS2:
    case kS3:
    case kSC: return OnStepWidth();
    case kSlider:
      if (n.code == qzui::NotifyCode::Scroll) OnVScroll(n.scrollCode);
      return;
    case kHelp:
      if (links_.mainDialog != nullptr) links_.mainDialog->ShowHelp(kFocusControlDialog);
      return;
    default: return;
  }
}

// An unread step width is passed as -1, so that no button claims a width the drive or turret never
// confirmed. ReadStepGroup knows this empty state and does not store it.
void CZcontrol::SetRadioFromIndex() { qzui::CheckIndex(view_, StepGroup(), stepUnread_ ? -1 : stepIndex_); }

void CZcontrol::OnInitDialog() {
  const int stand = Stand();
  const bool motorised = Motorised();
  if (motorised) {
    LoadStepWidth();
  } else {
    // Index 1 is only a starting value here. LoadStepWidth can replace it when the page becomes
    // active.
    stepIndex_ = 1;
  }
  SetRadioFromIndex();

  // The labels name what a step moves (Steps).
  const qzsetup::FocusStepTable& steps = Steps();
  for (int i = 0; i < 5; ++i) {
    view_.SetText(StepGroup().ids[static_cast<std::size_t>(i)],
                  qzsetup::FocusStepLabel(i, steps[static_cast<std::size_t>(i)], motorised,
                                          qzsetup::FocusStepLabelStyle::Control));
  }
  if (!motorised && !IsOneOf(stand, {qzsetup::kStandKev, qzsetup::kStandOska, qzsetup::kStandNewerOska,
                                     qzsetup::kStandHu})) {
    view_.Show(kS0, false);
    view_.Show(kSC, false);
  }
  const std::string focusReference = ui().strings.Text(focustext::kFocusReference);
  if (stand == qzsetup::kStandGyv) {
    view_.SetText(kGoToFocus, ui().strings.Text(focustext::kHomePosition));
    view_.SetText(kGoToLower, ui().strings.Text(focustext::kFocusReference91));
    view_.Show(kPark, true);
  } else if (stand == qzsetup::kStandPej) {
    view_.Show(kGoToFocus, false);
    view_.Show(kGoToLower, false);
  } else if (!UsesCommandButtons()) {
    view_.SetText(kGoToFocus, focusReference);
  }
  if (motorised) {
    view_.Show(kInitialize, true);
    view_.Enable(kInitialize, true);
  }
  const bool constGroup =
      IsOneOf(stand, {qzsetup::kStandKev, qzsetup::kStandOska, qzsetup::kStandNewerOska}) || UsesCommandButtons();
  for (qzui::ControlId id : {kConstGroup, kUpLabel, kDownLabel, kUp, kDown}) view_.Show(id, constGroup);

  SetStepWidth();
  InitScale();

  // The command buttons hold plain pointers to the commands, so the buttons are dropped before the
  // commands they point to. The resets also clear the pair left by an earlier call, since only one
  // pair is built below.
  upCommand_.reset();
  downCommand_.reset();
  upMoveTo_.reset();
  downMoveTo_.reset();
  break_.reset();
  up_.reset();
  down_.reset();
  if (UsesCommandButtons()) {
    qz::KyrApi& k = kyr();
    upCommand_ = std::make_unique<CZCommandButton>(focusicon::kUpPressed, focusicon::kUpReleased);
    downCommand_ = std::make_unique<CZCommandButton>(focusicon::kDownPressed, focusicon::kDownReleased);
    // The targets start at the ends of the scale, the limit for up and 0 for down.
    // UpdateThresholdControls, called at the end, narrows them to the thresholds that are set.
    upMoveTo_ = std::make_unique<CZMoveToCommand>(&session().stand, &session().focus, k, kMotorisedScaleLimit);
    downMoveTo_ = std::make_unique<CZMoveToCommand>(&session().stand, &session().focus, k, 0);
    break_ = std::make_unique<CZBreakCommand>(&session().stand, &session().focus, k);
    upCommand_->SetCommand(0, upMoveTo_.get());
    // Slot 0 runs on press and slot 1 on release. Both buttons share one break command, as letting
    // go of either ends the same drive's move.
    upCommand_->SetCommand(1, break_.get());
    downCommand_->SetCommand(0, downMoveTo_.get());
    downCommand_->SetCommand(1, break_.get());
    upCommand_->ShowState(1);
    downCommand_->ShowState(1);
  } else {
    up_ = std::make_unique<CZUpButton>(*this);
    down_ = std::make_unique<CZDownButton>(*this);
  }
  auto iconsChanged = [this] {
    if (onButtonIcons) onButtonIcons();
  };
  for (CZConstButton* b : {static_cast<CZConstButton*>(up_.get()), static_cast<CZConstButton*>(down_.get())})
    if (b != nullptr) b->onIconChanged = iconsChanged;
  for (CZCommandButton* b : {upCommand_.get(), downCommand_.get()})
    if (b != nullptr) b->onIconChanged = iconsChanged;
  // The buttons were built and given their first state before the callback was attached, so the
  // first change is announced by hand.
  iconsChanged();
  UpdateThresholdControls();
}

void CZcontrol::OnSetActive() {
  const int mode = HardwareMode();
  if (Stand() == qzsetup::kStandGyv && mode == 0) OnGoToLowerThreshold();
  if (links_.userSettings != nullptr) {
    colour_ = static_cast<qzui::ColorRef>(links_.userSettings->focusColour);
    // The width is loaded before SetStepWidth so that the drive gets back the value it just gave,
    // not an older one. The load also refreshes stepUnread_, which decides whether anything is
    // sent.
    LoadStepWidth();
    SetRadioFromIndex();
    SetStepWidth();
  }
  UpdatePosition(1);
  UpdateThresholdControls();
  active_ = true;
}

bool CZcontrol::OnKillActive() {
  // Buttons are released first, so that a move started by a held button does not go on after the
  // page is left. ReadStepGroup comes before the save because it may mark the settings as
  // modified.
  ReleaseHeldButtons();
  ReadStepGroup();
  if (links_.userSettings != nullptr) links_.userSettings->SaveIfModified();
  active_ = false;
  return true;
}

// Acts as if the mouse had been let go on each button. Just one of the two pairs exists at a time,
// hence the null checks, and buttons that are not held ignore the call.
void CZcontrol::ReleaseHeldButtons() {
  if (up_ != nullptr) up_->CaptureLost();
  if (down_ != nullptr) down_->CaptureLost();
  if (upCommand_ != nullptr) upCommand_->CaptureLost();
  if (downCommand_ != nullptr) downCommand_->CaptureLost();
  slider_.OnLButtonUp();
}

void CZcontrol::ReadStepGroup() {
  const int index = qzui::CheckedIndex(view_, StepGroup());
  // With the width unread, an empty group is the page's own doing and not a choice, so neither
  // stepIndex_ nor the settings may take the -1.
  if (index < 0 && stepUnread_) return;
  if (index != stepIndex_ && links_.userSettings != nullptr) {
    links_.userSettings->focusStepWidthIndex = index;
    links_.userSettings->modified = 1;
  }
  stepIndex_ = index;
}

void CZcontrol::UpdatePosition(int recentre) {
  const qz::Called<std::int32_t> pos =
      session().call().Quiet(&qz::KyrApi::ZdrGetPos, session().focus, ZDR_POS_RELATIVE_TO_UPPER);
  // On second-generation stands a failed read is passed over and the old readout stays. On the
  // others it is reported, and the display is still refreshed.
  if (pos.failed) {
    if (SecondGeneration()) return;
    session().ReportKyrError();
  }
  position_ = pos.value;
  if (recentre != 0) CenterSlider(false);
  // The readout shows the answer just read: a move of 0 asks nothing again.
  lastSliderPos_ = view_.Pos(kSlider);
  Redraw();
}

// Sends one relative move and shows the position read back afterwards, so the readout follows the
// drive and not the sum of the requested steps. With send false it only refreshes. The slider
// position is noted first, as the reference for the next thumb movement in OnVScroll.
void CZcontrol::MoveRelative(int delta, bool send) {
  lastSliderPos_ = view_.Pos(kSlider);
  const qz::KyrCaller& call = session().call();
  if (send) {
    // A failing jog is reported once, until a move succeeds again.
    const bool failed = call.Quiet(&qz::KyrApi::ZdrSetOffs, session().focus, delta, 0).failed;
    if (failed && !jogFailureShown_) session().ReportKyrError();
    jogFailureShown_ = failed;
  }
  const qz::Called<std::int32_t> pos = call.Quiet(&qz::KyrApi::ZdrGetPos, session().focus, ZDR_POS_RELATIVE_TO_UPPER);
  // A failed read keeps the last known position on display.
  if (pos) position_ = pos.value;
  Redraw();
}

void CZcontrol::Redraw() {
  // The position in the drive's unit table (hundredths or tenths of a
  // micrometre, as the kit's table says); tenths where the table gives no
  // factor.
  const std::int64_t cal = session().call().Quiet(&qz::KyrApi::ZdrGetCal, session().focus).value;
  const KyrCalPair pair{qz::ValuePairFirst(cal), qz::ValuePairSecond(cal)};
  const bool byTable = Motorised() || pair.first > 0;
  // The 0.0 is never shown: FocusDisplayText ignores converted when byTable is false and works
  // from position_ alone.
  const double converted = byTable ? kyr().LcvToDouble(position_, &pair) : 0.0;
  displayText_ = FocusDisplayText(position_, byTable, converted);
  if (onDisplayChanged) onDisplayChanged();
}

// The slider gives relative steps, so putting it back in the middle moves nothing on the drive.
// lastSliderPos_ must follow, or the next thumb event would take the jump to the centre for a
// drag.
void CZcontrol::CenterSlider(bool moveCursor) {
  view_.SetPos(kSlider, range_ / 2);
  if (moveCursor && moveCursorToSliderCentre) moveCursorToSliderCentre();
  lastSliderPos_ = view_.Pos(kSlider);
}

void CZcontrol::InitScale() {
  const bool motorised = Motorised();
  const int upper = motorised ? kMotorisedScaleLimit : 250000;
  const int lower = motorised ? -kMotorisedScaleLimit : -250000;
  // One slider unit stands for ten units of the scale. A plain stand gets (250000 + 250000) / 10 =
  // 50000, with the centre at 25000.
  range_ = (std::abs(lower) + upper) / 10;
  view_.SetRange(kSlider, 0, range_);
  if (motorised) {
    LoadStepWidth();
    ApplyStepWidth();
  } else {
    SetStepWidth();
  }
}

void CZcontrol::SetStepWidth() {
  // Motorised stands keep the width with the objective on the turret, not in the drive, so they
  // take the other path entirely.
  if (Motorised()) return ApplyStepWidth();
  // With no valid index nothing is changed, neither the slider sizes nor the drive.
  if (!StepSizes(stepIndex_, false, line_, page_)) return;
  view_.SetLineSize(kSlider, line_);
  view_.SetPageSize(kSlider, page_);
  // A stand whose drive keeps no step width of its own is sent none, and
  // one whose width could not be read is not sent another.
  if (qzsetup::FocusDriveTakesStepIndex(Stand()) && !stepUnread_)
    session().call()(&qz::KyrApi::ZdrSetStepWidth, session().focus, stepIndex_);
}

const qzsetup::FocusStepTable& CZcontrol::Steps() const { return qzsetup::FocusSteps(Stand(), Motorised()); }

int CZcontrol::StepMove(bool page) {
  // Without a valid index the slider's current sizes serve as the move. Otherwise the distance
  // comes from the step table in micrometres and is converted with the drive's own units, so the
  // jog matches what the radio labels say.
  if (stepIndex_ < 0 || stepIndex_ > 4) return page ? page_ : line_;
  const qzsetup::FocusStep& step = Steps()[static_cast<std::size_t>(stepIndex_)];
  std::uint32_t err = 0;
  return qz::FocusMicronsToUnits(kyr(), session().focus, page ? step.pageMicrons : step.lineMicrons, &err);
}

void CZcontrol::ApplyStepWidth() {
  if (StepSizes(stepIndex_, true, line_, page_)) {
    view_.SetLineSize(kSlider, line_);
    view_.SetPageSize(kSlider, page_);
  }
  CMicSession& s = session();
  // The index is stored under "Step" for the turret hole in use, so each hole keeps its own width.
  // An unread width is not written, since that would replace the stored value with a guess.
  if (s.turret != nullptr && stepIndex_ >= 0 && stepIndex_ <= 4 && !stepUnread_) {
    const qz::Called<std::int32_t> hole = s.call()(&qz::KyrApi::TurGetPos, s.turret);
    if (hole) s.call()(&qz::KyrApi::TurSetLensPosData, s.turret, 2, hole.value, "Step", stepIndex_);
  }
  SetRadioFromIndex();
}

// Reads the width from where this kind of stand keeps it: the turret's lens data, or the drive.
// Stands in neither group keep stepIndex_ and count as read. Returns false only when a read
// failed, and then the radio group is left empty.
bool CZcontrol::LoadStepWidth() {
  CMicSession& s = session();
  // Without a turret nothing is read on any stand, and stepUnread_ keeps its earlier value.
  if (s.turret == nullptr) return true;
  const qz::KyrCaller& call = s.call();
  bool read = true;
  if (Motorised()) {
    const qz::Called<std::int32_t> hole = call.Quiet(&qz::KyrApi::TurGetPos, s.turret);
    std::int32_t value = -1;
    // The lens data is asked for only if the hole is known. A value outside 0 to 4, such as the
    // initial -1, leaves stepIndex_ alone yet still counts as read.
    read = hole && !call.Quiet(&qz::KyrApi::TurGetLensPosData, s.turret, 2, hole.value, "Step", &value).failed;
    if (read && value >= 0 && value <= 4) stepIndex_ = value;
  } else if (IsOneOf(Stand(), {qzsetup::kStandKev, qzsetup::kStandNewerOska, qzsetup::kStandHu})) {
    const qz::Called<std::int32_t> value = call(&qz::KyrApi::ZdrGetStepWidth, s.focus);
    read = !value.failed;
    if (value && value.value >= 0 && value.value <= 4) stepIndex_ = value.value;
  }
  stepUnread_ = !read;
  SetRadioFromIndex();
  return read;
}

void CZcontrol::RefreshAll() {
  UpdatePosition(1);
  InitScale();
  CStandSetupData* data = links_.setupData;
  if (data != nullptr) {
    const int hole = data->currentHole;
    if (hole >= 1 && hole <= static_cast<int>(data->objectives.size())) {
      // Both numbers count from 1 in the setup data: hole 2 uses objectives[1], and step 3 becomes
      // index 2. LoadStepWidth runs afterwards, so a valid value from the hardware wins over this
      // one.
      const int index = data->objectives[static_cast<std::size_t>(hole - 1)].step - 1;
      if (index >= 0 && index <= 4) stepIndex_ = index;
    }
  }
  LoadStepWidth();
  SetRadioFromIndex();
  SetStepWidth();
}

void CZcontrol::UpdateThresholdControls() {
  CMicSession& s = session();
  const int stand = Stand();
  const qz::Called<std::int32_t> upper = s.call().Quiet(&qz::KyrApi::ZdrGetUpperThreshold, s.focus);
  upper_ = upper.value;
  // A threshold counts as set only if the read succeeded and gave at least 1; 0 means none.
  bool upperSet = upper && upper_ >= 1;
  const qz::Called<std::int32_t> lower = s.call().Quiet(&qz::KyrApi::ZdrGetLowThreshold, s.focus);
  lower_ = lower.value;
  const bool lowerSet = lower && lower_ >= 1;

  if (IsOneOf(stand, {qzsetup::kStandKev, qzsetup::kStandOska, qzsetup::kStandNewerOska, qzsetup::kStandKev2,
                      qzsetup::kStandHu2, qzsetup::kStandUjo2, qzsetup::kStandPe})) {
    if (HardwareMode() == 0) {
      for (qzui::ControlId id : {kUpLabel, kDownLabel, kConstGroup, kUp, kDown}) view_.Enable(id, false);
    } else if (IsOneOf(stand, {qzsetup::kStandKev, qzsetup::kStandOska, qzsetup::kStandNewerOska})) {
      // The constant-speed buttons run towards a threshold and stop there, so each direction is
      // enabled only while its threshold is set.
      view_.Enable(kGoToFocus, upperSet);
      view_.Enable(kUp, upperSet);
      view_.Enable(kGoToLower, lowerSet);
      view_.Enable(kDown, lowerSet);
    } else {
      // Command buttons work without thresholds, because their targets fall back to the ends of
      // the scale. A set threshold is shown by the bar icons instead.
      view_.Enable(kUp, true);
      view_.Enable(kDown, true);
      if (upCommand_ != nullptr) {
        upCommand_->SetIcon(0, upperSet ? focusicon::kUpBarPressed : focusicon::kUpPressed);
        upCommand_->SetIcon(1, upperSet ? focusicon::kUpBarReleased : focusicon::kUpReleased);
        // SetIcon may have left the wrong state showing, since it switches to the slot it changed.
        // This puts back the one that matches the mouse button.
        upCommand_->ShowState(upCommand_->pressed() ? 0 : 1);
      }
      if (downCommand_ != nullptr) {
        downCommand_->SetIcon(0, lowerSet ? focusicon::kDownBarPressed : focusicon::kDownPressed);
        downCommand_->SetIcon(1, lowerSet ? focusicon::kDownBarReleased : focusicon::kDownReleased);
        downCommand_->ShowState(downCommand_->pressed() ? 0 : 1);
      }
      if (upMoveTo_ != nullptr) upMoveTo_->SetTarget(upperSet ? upper_ : kMotorisedScaleLimit);
      if (downMoveTo_ != nullptr) downMoveTo_->SetTarget(lowerSet ? lower_ : 0);
    }
  } else {
    for (qzui::ControlId id : {kUp, kDown, kConstGroup, kUpLabel, kDownLabel}) view_.Show(id, false);
    // Stands without the up and down buttons may always go to the focus position, whether or not
    // an upper threshold could be read.
    upperSet = true;
  }
  if (stand == qzsetup::kStandGyv) {
    // On this stand the lower button carries the focus reference and moves relative to the upper
    // threshold, so it follows upperSet. That was forced to true just above, as the stand is not
    // in the list.
    view_.Enable(kGoToLower, upperSet);
  } else {
    view_.Enable(kGoToFocus, upperSet);
    view_.Enable(kGoToLower, lowerSet);
  }
}

void CZcontrol::OnGoToFocusPosition() {
  CMicSession& s = session();
  qz::KyrApi& k = kyr();
  qzui::ScopedWaitCursor wait(ui().waitCursor);
  {
    AckModeBracket bracket(s, 1);
    // The reads' failures pass unreported; a failed move is reported once
    // the units, where they were switched, are back.
    std::uint32_t err = 0;
    if (Stand() == qzsetup::kStandGyv) {
      ControlUnitsScope units(k, s.focus);
      std::int32_t p = k.ZdrGetPos(s.focus, ZDR_POS_ABSOLUTE, &err);
      if (p < 0 || p > kMotorisedScaleLimit) p = 0;
      err = 0;
      const std::int32_t hole = s.turret != nullptr ? k.TurGetPos(s.turret, &err) : 0;
      err = 0;
      CStandSetupData* data = links_.setupData;
      if (data != nullptr && hole >= 1 && hole <= 7 && hole <= static_cast<int>(data->objectives.size()) &&
          data->objectives[static_cast<std::size_t>(hole - 1)].focLow > 0) {
        // The target lies below the current position by the objective's focLow: from 900 with a
        // focLow of 250 it is 650. A result outside the scale becomes 0, and 0 means no move is
        // sent. So a position that was itself out of range, and set to 0 above, never moves the
        // drive.
        std::int32_t t = p - data->objectives[static_cast<std::size_t>(hole - 1)].focLow;
        if (t < 0 || t > kMotorisedScaleLimit) t = 0;
        if (t > 0) k.ZdrSetPos(s.focus, t, ZDR_POS_ABSOLUTE, &err);
      }
    } else {
      // Offset 0 from the upper threshold is the threshold itself, which is the focus position on
      // these stands.
      k.ZdrSetPos(s.focus, 0, ZDR_POS_RELATIVE_TO_UPPER, &err);
    }
    s.ReportIfFailed(err);
  }
  UpdatePosition(1);
}

void CZcontrol::OnGoToLowerThreshold() {
  CMicSession& s = session();
  qz::KyrApi& k = kyr();
  qzui::ScopedWaitCursor wait(ui().waitCursor);
  {
    AckModeBracket bracket(s, 1);
    // The reads' failures pass unreported; a failed move is reported once
    // the units, where they were switched, are back.
    // Where a failed read leaves nothing to move to, the read's failure is
    // what the user is told.
    std::uint32_t err = 0;
    const std::int32_t lower = k.ZdrGetLowThreshold(s.focus, &err);
    if (err != 0 && Motorised() && Stand() != qzsetup::kStandGyv) s.ReportKyrError();
    err = 0;
    if (Stand() == qzsetup::kStandGyv) {
      const std::int32_t upper = k.ZdrGetUpperThreshold(s.focus, &err);
      if (err != 0) s.ReportKyrError();
      err = 0;
      // An upper threshold at the very end of the scale is treated as nothing to go to, and the
      // drive stays where it is.
      if (upper != kMotorisedScaleLimit) k.ZdrSetPos(s.focus, 0, ZDR_POS_RELATIVE_TO_UPPER, &err);
    } else if (Motorised()) {
      // A value outside the scale sends no move, and err is still 0, so nothing is reported for it
      // below.
      if (lower >= 0 && lower <= kMotorisedScaleLimit) {
        ControlUnitsScope units(k, s.focus);
        k.ZdrSetPos(s.focus, lower, ZDR_POS_ABSOLUTE, &err);
      }
    } else {
      k.ZdrSetPos(s.focus, lower, ZDR_POS_ABSOLUTE, &err);
    }
    s.ReportIfFailed(err);
  }
  UpdatePosition(1);
}

void CZcontrol::OnParkPosition() {
  CMicSession& s = session();
  qzui::ScopedWaitCursor wait(ui().waitCursor);
  {
    AckModeBracket bracket(s, 1);
    // Only this stand has the park button on show; on any other the method just refreshes the
    // readout.
    if (Stand() == qzsetup::kStandGyv) s.call()(&qz::KyrApi::ZdrSetPos, s.focus, 0, ZDR_POS_ABSOLUTE);
  }
  UpdatePosition(1);
}

void CZcontrol::OnInitialize() {
  CMicSession& s = session();
  qzui::ScopedWaitCursor wait(ui().waitCursor);
  if (s.stand == nullptr || s.focus == nullptr) return;
  // The guard needs a valid stand handle, hence the check before it. It lives until the method
  // returns and so covers the whole initialisation.
  CStandTimeoutGuard timeout(kyr(), s.stand, 60000);
  s.call()(&qz::KyrApi::ZdrInitialize, s.focus);
}

void CZcontrol::OnStepWidth() {
  const int index = qzui::CheckedIndex(view_, StepGroup());
  CMICINIdata* settings = links_.userSettings;
  if (settings != nullptr) {
    if (index != stepIndex_) {
      settings->focusStepWidthIndex = index;
      settings->modified = 1;
    } else {
      settings->modified = 0;
    }
  }
  stepIndex_ = index;
  // The user has now chosen a width, so it no longer matters that the old one could not be read.
  // This must come before SetStepWidth, which sends nothing while stepUnread_ is set.
  stepUnread_ = false;
  SetStepWidth();
  if (settings != nullptr) settings->SaveIfModified();
}

void CZcontrol::OnVScroll(int code) {
  // Up and down are reversed on this stand, for the buttons, the wheel and the thumb alike.
  const int s = Stand() == qzsetup::kStandGyv ? -1 : 1;
  const int pos = view_.Pos(kSlider);
  const bool atEnd = pos == 0 || pos == range_;
  switch (code) {
    case qzui::kSbLineUp:
    case qzui::kSbLineDown:
    case qzui::kSbPageUp:
    case qzui::kSbPageDown: {
      // A slider at either end is put back in the middle first, so that it has room to travel both
      // ways again.
      if (atEnd) CenterSlider(false);
      const int size = StepMove(code == qzui::kSbPageUp || code == qzui::kSbPageDown);
      const int sign = (code == qzui::kSbLineUp || code == qzui::kSbPageUp) ? 1 : -1;
      MoveRelative(sign * size * s, true);
      return;
    }
    case qzui::kSbThumbTrack:
    case qzui::kSbThumbPosition: {
      if (atEnd) CenterSlider(true);
      // A drag moves one page step per event, however far the thumb went, and up to 3 slider units
      // are ignored as jitter. From 25000 to 25010 d is -10, which gives one page step down. Just
      // after recentring d is 0, so that event moves nothing.
      const int d = lastSliderPos_ - view_.Pos(kSlider);
      if (d < -3) MoveRelative(-StepMove(true) * s, true);
      if (d > 3) MoveRelative(StepMove(true) * s, true);
      return;
    }
    default: return;
  }
}

// ---- Setup page ---------------------------------------------------------------------

CZsetup2::CZsetup2() {
  using qzui::ControlKind;
  for (auto [id, text] : {std::pair{kSelectColour, "Select Colour ..."}, {kSaveFocus, "Focus Position"},
                          {kSaveLower, "Lower Threshold"}, {kHelp, "Help"}}) {
    view_.Declare(id, ControlKind::PushButton);
    view_.SetText(id, text);
  }
  for (auto [id, text] :
       {std::pair{kThresholdGroup, "Thresholds"},
        {kThresholdText, "Save current Position as (KEV/OSKA/PE/PGYV/KEV2/UJO2/HU2):"},
        {kResultBitmap0, ""}, {kResultText0, "Successfully changed"}, {kResultBitmap1, ""},
        {kResultText1, "Successfully changed"}}) {
    view_.Declare(id, ControlKind::Static);
    view_.SetText(id, text);
  }
  for (qzui::ControlId id : {kResultBitmap0, kResultText0, kResultBitmap1, kResultText1}) view_.Show(id, false);
  view_.SetHandler([this](const qzui::Notification& n) { OnCommand(n); });
}

CZsetup2::~CZsetup2() {
  // The callback captures this, so the timer may not outlive the page. A page that was never
  // linked has no session to ask.
  if (timerRunning_ && links_.session != nullptr) links_.session->ui().timers.Kill(kFocusSetupDialog, 1);
}

void CZsetup2::OnCommand(const qzui::Notification& n) {
  switch (n.id) {
    case kSelectColour: return OnSelectColour();
    case kSaveFocus: return OnSaveFocusPosition();
    case kSaveLower: return OnSaveLowerThreshold();
    case kHelp:
      if (links_.mainDialog != nullptr) links_.mainDialog->ShowHelp(kFocusSetupDialog);
      return;
    default: return;
  }
}

void CZsetup2::OnInitDialog() {
  CMicSession& s = *links_.session;
  const int stand = s.standType;
  if (!IsOneOf(stand, {qzsetup::kStandKev, qzsetup::kStandOska, qzsetup::kStandNewerOska}) && !s.IsMotorizedStand()) {
    view_.Enable(kSaveFocus, false);
    view_.Enable(kSaveLower, false);
  }
  if (stand == qzsetup::kStandGyv) {
    view_.SetText(kSaveFocus, s.ui().strings.Text(focustext::kFocusReference));
    view_.Enable(kSaveLower, false);
    view_.Show(kSaveLower, false);
  }
  if (stand == qzsetup::kStandPej) {
    for (qzui::ControlId id : {kSaveFocus, kSaveLower, kThresholdGroup, kThresholdText}) {
      view_.Enable(id, false);
      view_.Show(id, false);
    }
  }
  ShowResult(0, 0);
  ShowResult(1, 0);
}

void CZsetup2::OnSetActive() {
  // Activating the page twice must not set a second timer.
  if (!timerRunning_) {
    links_.session->ui().timers.Set(kFocusSetupDialog, 1, 1000, [this] { OnTimer(); });
    timerRunning_ = true;
  }
  active_ = true;
}

bool CZsetup2::OnKillActive() {
  CMICINIdata* settings = links_.userSettings;
  if (settings != nullptr) settings->SaveIfModified();
  active_ = false;
  // The countdowns keep their values, so a result still showing goes on counting when the page is
  // opened again.
  StopTimer();
  return true;
}

void CZsetup2::StopTimer() {
  if (!timerRunning_) return;
  links_.session->ui().timers.Kill(kFocusSetupDialog, 1);
  timerRunning_ = false;
}

void CZsetup2::OnSelectColour() {
  CMICINIdata* settings = links_.userSettings;
  if (settings == nullptr || !chooseColour) return;
  qzui::ColorRef colour = static_cast<qzui::ColorRef>(settings->focusColour);
  if (!chooseColour(colour)) return;
  settings->focusColour = static_cast<std::int32_t>(colour);
  settings->modified = 1;
}

// Stores the current position as the upper threshold for row 0, or the lower one for row 1, then
// reads it back. Success means the drive returns exactly the value sent: 4200 saved and 4199 read
// back shows as not changed. A failed position read writes nothing and also shows as not changed.
void CZsetup2::SaveThreshold(int row) {
  CMicSession& s = *links_.session;
  qz::KyrApi& k = s.kyr();
  bool success = false;
  {
    // Position, write and read-back must share one unit table or the comparison would mean
    // nothing. The block ends the scope before the result is shown.
    ControlUnitsScope units(k, s.focus, s.IsMotorizedStand() != 0);
    const qz::KyrCaller& call = s.call();
    const qz::Called<std::int32_t> p = call(&qz::KyrApi::ZdrGetPos, s.focus, ZDR_POS_ABSOLUTE);
    if (p) {
      if (row == 0) {
        call(&qz::KyrApi::ZdrSetUpperThreshold, s.focus, p.value);
      } else {
        call(&qz::KyrApi::ZdrSetLowThreshold, s.focus, p.value);
      }
      const qz::Called<std::int32_t> back = row == 0 ? call(&qz::KyrApi::ZdrGetUpperThreshold, s.focus)
                                                     : call(&qz::KyrApi::ZdrGetLowThreshold, s.focus);
      success = back && back.value == p.value;
    }
  }
  ShowResult(row, success ? 1 : 2);
}

// Kind 0 hides the row's result, 1 shows success and any other value failure.
void CZsetup2::ShowResult(int row, int kind) {
  const qzui::ControlId bitmap = row == 0 ? kResultBitmap0 : kResultBitmap1;
  const qzui::ControlId text = row == 0 ? kResultText0 : kResultText1;
  if (kind == 0) {
    view_.Show(bitmap, false);
    view_.Show(text, false);
  } else {
    // Saving again while a result is showing starts its five ticks afresh.
    countdown_[row] = 5;
    resultBitmap_[row] = kind == 1 ? kBitmapTick : kBitmapExclamation;
    resultColour_[row] = kind == 1 ? kSuccessColour : kFailureColour;
    view_.SetText(text, links_.session->ui().strings.Text(kind == 1 ? focustext::kSuccessfullyChanged
                                                                     : focustext::kNotChanged));
    view_.Show(bitmap, true);
    view_.Show(text, true);
  }
  if (onResultChanged) onResultChanged();
}

void CZsetup2::OnTimer() {
  for (int row = 0; row < 2; ++row) {
    // A row at 0 is already hidden, so it is skipped and onResultChanged is not raised on every
    // tick.
    if (countdown_[row] <= 0) continue;
    if (--countdown_[row] == 0) ShowResult(row, 0);
  }
}

// ---- Sheet --------------------------------------------------------------------------

CZsheet::CZsheet() = default;

// StopTimer clears timerRunning_, so the setup page's own destructor then finds nothing to kill.
CZsheet::~CZsheet() { setup_.StopTimer(); }

void CZsheet::InitSheet() {
  CMicSession& s = *links().session;
  hardwareMode_ = s.call()(&qz::KyrApi::ZdrGetHardwareMode, s.focus).value;
  sheet().SetTitle(TitleForHardwareMode(s.ui().strings.Text(text::kFocusDrive), hardwareMode_));
  control_.SetLinks(links());
  SheetLinks setupLinks = links();
  // The setup page works on a copy of the links without the setup data; the control page keeps it
  // for RefreshAll and the focus move.
  setupLinks.setupData = nullptr;
  setup_.SetLinks(setupLinks);
  // Pages are added only to an empty sheet, so a repeated call renews the title and links without
  // doubling them.
  if (sheet().GetPageCount() == 0) {
    AddSheetPage(&control_, "Control");
    AddSheetPage(&setup_, "Setup");
  }
}

void CZsheet::Hide() {
  control_.ReleaseHeldButtons();
  FocusSheetHooks::Hide();
}

void CZsheet::OnClose() {
  control_.ReleaseHeldButtons();
  CMICINIdata* settings = links().userSettings;
  // Closing from the setup page forces the save below even if no setting was marked as changed.
  if (sheet().IsActivePage(&setup_) && settings != nullptr) settings->modified = 1;
  // The step choice is read before the save, because it may change the index in the settings and
  // mark them as modified.
  if (sheet().IsActivePage(&control_)) control_.ReadStepGroup();
  if (settings != nullptr) settings->SaveIfModified();
  FocusSheetHooks::OnClose();
}

}  // namespace pelvoran
