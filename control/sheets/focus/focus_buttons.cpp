// The focus buttons, commands and jog slider.
#include <cstdlib>

#include "app_common/ui/scroll_models.h"
#include "control/sheets/focus/focus_sheet.h"
#include "control/shell/main_dialog.h"
#include "control/shell/polling.h"

namespace pelvoran {

// An inactive scope or a null handle is stored as a null focus_, which makes both ends do nothing.
// A failed switch is dropped, so the caller's move still goes out.
ControlUnitsScope::ControlUnitsScope(qz::KyrApi& kyr, ZdrHandle* focus, bool active)
    : kyr_(kyr), focus_(active ? focus : nullptr) {
  if (focus_ == nullptr) return;
  std::uint32_t err = 0;
  kyr_.ZdrSelectUnits(focus_, "Control", &err);
}

// Goes back to "Microns" whatever was selected before, so a scope opened inside another would end
// the outer one's Control units early.
ControlUnitsScope::~ControlUnitsScope() {
  if (focus_ == nullptr) return;
  std::uint32_t err = 0;
  kyr_.ZdrSelectUnits(focus_, "Microns", &err);
}

// ---- Constant-speed buttons ------------------------------------------------

CZConstButton::CZConstButton(Direction direction, CZcontrol& page)
    : direction_(direction),
      page_(page),
      icon_(direction == Direction::Up ? focusicon::kUpReleased : focusicon::kDownReleased) {}

// The timer callback captures this, so a running timer must not outlive the button.
CZConstButton::~CZConstButton() {
  if (timerRunning_) page_.ui().timers.Kill(TimerOwner(), kFocusRepeatTimer);
}

qzui::WindowId CZConstButton::TimerOwner() const { return Up() ? focusids::kUp : focusids::kDown; }

void CZConstButton::SetIcon(int icon) {
  icon_ = icon;
  if (onIconChanged) onIconChanged();
}

void CZConstButton::OnLButtonDown() {
  CMicSession& s = page_.session();
  const qz::KyrCaller& call = s.call();
  pressed_ = true;
  SetIcon(Up() ? focusicon::kUpPressed : focusicon::kDownPressed);
  const int p = page_.pageSize();
  speed_ = Up() ? p : -p;
  // k_ sets how far ahead OnTimer looks for the threshold, as a multiple of the speed. With a page
  // size of 200, Up counts as near once 120 * 200 = 24000 units or fewer are left.
  k_ = std::abs(p) >= 10 ? 120 : 40;
  call.Quiet(&qz::KyrApi::ZdrSetUpperLimit, s.focus, 250000);
  call.Quiet(&qz::KyrApi::ZdrSetLowLimit, s.focus, -250000);

  const qz::Called<std::int32_t> saved = call(&qz::KyrApi::KyrGetStandAckMode, s.stand);
  // Records whether there is a mode to put back. After a failed read the later restores are
  // skipped rather than sending -1.
  ackSaved_ = !saved.failed;
  if (saved.failed) {
    savedAckMode_ = -1;
  } else {
    savedAckMode_ = saved.value;
    call(&qz::KyrApi::KyrSetStandAckMode, s.stand, 0);
  }

  upper_ = call.Quiet(&qz::KyrApi::ZdrGetUpperThreshold, s.focus).value;
  lower_ = call.Quiet(&qz::KyrApi::ZdrGetLowThreshold, s.focus).value;

  timerRunning_ = true;
  SetRepeatTimer();

  const std::int32_t pos = call.Quiet(&qz::KyrApi::ZdrGetPos, s.focus, ZDR_POS_ABSOLUTE).value;
  // More than ten page steps must remain before a constant move is started; with a page size of
  // 200 that is over 2000 units. Closer than that, the drive is sent straight to the threshold.
  const bool roomToMove = Up() ? pos + 10 * p < upper_ : pos - 10 * p > lower_;
  if (roomToMove) {
    call.Quiet(&qz::KyrApi::KyrSetStandAckMode, s.stand, 0);
    call(&qz::KyrApi::ZdrMoveConst, s.focus, speed_);
  } else {
    call.Quiet(&qz::KyrApi::KyrSetStandAckMode, s.stand, 1);
    if (Up()) {
      call.Quiet(&qz::KyrApi::ZdrSetPos, s.focus, 0, ZDR_POS_RELATIVE_TO_UPPER);
    } else {
      call.Quiet(&qz::KyrApi::ZdrSetPos, s.focus, lower_, ZDR_POS_ABSOLUTE);
    }
    if (ackSaved_) call.Quiet(&qz::KyrApi::KyrSetStandAckMode, s.stand, savedAckMode_);
  }
}

void CZConstButton::SetRepeatTimer() {
  page_.ui().timers.Set(TimerOwner(), kFocusRepeatTimer, Up() ? 20 : 50, [this] { OnTimer(); });
}

void CZConstButton::OnTimer() {
  // A tick arriving after Stop must end here, since SetRepeatTimer below would start the timer
  // again.
  if (!timerRunning_) return;
  // Set anew first: an error box opened from this call must not hold up
  // the ticks that slow the move and stop it at the threshold.
  SetRepeatTimer();
  CMicSession& s = page_.session();
  const qz::KyrCaller& call = s.call();
  const std::int32_t pos = call.Quiet(&qz::KyrApi::ZdrGetPos, s.focus, ZDR_POS_ABSOLUTE).value;
  const bool far = Up() ? pos + k_ * std::abs(speed_) < upper_ : pos - k_ * page_.pageSize() > lower_;
  if (far) {
    page_.UpdatePosition(0);
    return;
  }
  // Near the threshold, each tick cuts the speed to a third until it is 20 or less, and the next
  // tick stops the move. From 200 it goes 66, 22, 7, then Stop.
  if (std::abs(speed_) > 20) {
    speed_ /= 3;
    call(&qz::KyrApi::ZdrMoveConst, s.focus, speed_);
  } else {
    Stop();
  }
  if (Up()) {
    call.Quiet(&qz::KyrApi::ZdrSetPos, s.focus, 0, ZDR_POS_RELATIVE_TO_UPPER);
  } else {
    call.Quiet(&qz::KyrApi::ZdrSetPos, s.focus, page_.lowerThreshold(), ZDR_POS_ABSOLUTE);
  }
}

// Leaves the acknowledge mode alone, because the button may still be held when OnTimer calls this;
// OnLButtonUp restores it.
void CZConstButton::Stop() {
  CMicSession& s = page_.session();
  s.call()(&qz::KyrApi::ZdrStopMoveConst, s.focus);
  page_.ui().timers.Kill(TimerOwner(), kFocusRepeatTimer);
  timerRunning_ = false;
}

void CZConstButton::OnLButtonUp() {
  CMicSession& s = page_.session();
  Stop();
  if (ackSaved_) s.call()(&qz::KyrApi::KyrSetStandAckMode, s.stand, savedAckMode_);
  ackSaved_ = false;
  pressed_ = false;
  SetIcon(Up() ? focusicon::kUpReleased : focusicon::kDownReleased);
}

// May be called for a button that is not held: OnLButtonUp clears pressed_, so a second call does
// nothing.
void CZConstButton::CaptureLost() {
  if (pressed_) OnLButtonUp();
}

// ---- Commands ------------------------------------------------------------------

int CZMoveToCommand::Execute() {
  KyrHandle* stand = Stand();
  ZdrHandle* focus = Focus();
  if (focus == nullptr || stand == nullptr || target_ < 0) return 0;
  // Polling stays suspended after this returns, until CZBreakCommand clears the flag. The checks
  // above come first so that a refused move does not set it.
  g_bSuspendPolling = 1;
  std::uint32_t err = 0;
  std::int32_t saved = kyr().KyrGetStandAckMode(stand, &err);
  if (err != 0) {
    saved = -1;
  } else {
    kyr().KyrSetStandAckMode(stand, 2, &err);
  }
  {
    ControlUnitsScope units(kyr(), focus);
    err = 0;
    kyr().ZdrSetPos(focus, target_, ZDR_POS_ABSOLUTE, &err);
  }
  if (saved >= 0) {
    err = 0;
    kyr().KyrSetStandAckMode(stand, saved, &err);
  }
  return 1;
}

int CZBreakCommand::Execute() {
  ZdrHandle* focus = Focus();
  // The flag is cleared even without a drive handle, or polling would stay suspended after the
  // release.
  if (focus == nullptr) {
    g_bSuspendPolling = 0;
    return 0;
  }
  std::uint32_t err = 0;
  kyr().ZdrBreak(focus, &err);
  g_bSuspendPolling = 0;
  return err == 0 ? 1 : 0;
}

// ---- Command buttons --------------------------------------------------------------

CZCommandButton::CZCommandButton(int pressedIcon, int releasedIcon) : icons_{pressedIcon, releasedIcon} {
  shown_ = releasedIcon;
}

int CZCommandButton::SetIcon(int index, int iconId) {
  if (index < 0 || index > 1) return 0;
  // An unchanged icon returns early; a changed one also makes index the shown state, even if the
  // button is in the other one. UpdateThresholdControls therefore calls ShowState afterwards.
  if (icons_[index] == iconId) return index;
  icons_[index] = iconId;
  ShowState(index);
  return index;
}

void CZCommandButton::SetCommand(int index, CZCommand* command) {
  if (index < 0 || index > 1) return;
  commands_[index] = command;
}

void CZCommandButton::ShowState(int index) {
  if (index < 0 || index > 1) return;
  shownIndex_ = index;
  shown_ = icons_[index];
  if (onIconChanged) onIconChanged();
}

void CZCommandButton::OnLButtonDown() {
  pressed_ = true;
  ShowState(0);
  if (commands_[0] != nullptr) commands_[0]->Execute();
}

void CZCommandButton::OnLButtonUp() {
  pressed_ = false;
  ShowState(1);
  if (commands_[1] != nullptr) commands_[1]->Execute();
}

void CZCommandButton::CaptureLost() {
  if (pressed_) OnLButtonUp();
}

// ---- Slider ----------------------------------------------------------------------

void CFocusSlider::OnLButtonDown() {
  grabbed_ = true;
  page_.session().call().Quiet(&qz::KyrApi::KyrSetStandAckMode, page_.session().stand, 0);
}

void CFocusSlider::OnMouseWheel(int delta) { page_.OnVScroll(delta < 0 ? qzui::kSbPageDown : qzui::kSbPageUp); }

}  // namespace pelvoran
