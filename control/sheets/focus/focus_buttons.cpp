// The focus buttons, commands and jog slider.
#include <cstdlib>

#include "focus_sheet.h"
#include "main_dialog.h"
#include "polling.h"
#include "scroll_models.h"

namespace pelvoran {

ControlUnitsScope::ControlUnitsScope(qz::KyrApi& kyr, ZdrHandle* focus, bool active)
    : kyr_(kyr), focus_(active ? focus : nullptr) {
  if (focus_ == nullptr) return;
  std::uint32_t err = 0;
  kyr_.ZdrSelectUnits(focus_, "Control", &err);
}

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
  qz::KyrApi& kyr = page_.kyr();
  pressed_ = true;
  SetIcon(Up() ? focusicon::kUpPressed : focusicon::kDownPressed);
  const int p = page_.pageSize();
  speed_ = Up() ? p : -p;
  k_ = std::abs(p) >= 10 ? 120 : 40;
  std::uint32_t err = 0;
  kyr.ZdrSetUpperLimit(s.focus, 250000, &err);
  err = 0;
  kyr.ZdrSetLowLimit(s.focus, -250000, &err);

  err = 0;
  const std::int32_t saved = kyr.KyrGetStandAckMode(s.stand, &err);
  ackSaved_ = err == 0;
  if (s.ReportIfFailed(err)) {
    savedAckMode_ = -1;
  } else {
    savedAckMode_ = saved;
    err = 0;
    kyr.KyrSetStandAckMode(s.stand, 0, &err);
    s.ReportIfFailed(err);
  }

  err = 0;
  upper_ = kyr.ZdrGetUpperThreshold(s.focus, &err);
  err = 0;
  lower_ = kyr.ZdrGetLowThreshold(s.focus, &err);

  timerRunning_ = true;
  page_.ui().timers.Set(TimerOwner(), kFocusRepeatTimer, Up() ? 20 : 50, [this] { OnTimer(); });

  err = 0;
  const std::int32_t pos = kyr.ZdrGetPos(s.focus, ZDR_POS_ABSOLUTE, &err);
  const bool roomToMove = Up() ? pos + 10 * p < upper_ : pos - 10 * p > lower_;
  if (roomToMove) {
    err = 0;
    kyr.KyrSetStandAckMode(s.stand, 0, &err);
    err = 0;
    kyr.ZdrMoveConst(s.focus, speed_, &err);
    s.ReportIfFailed(err);
  } else {
    err = 0;
    kyr.KyrSetStandAckMode(s.stand, 1, &err);
    err = 0;
    if (Up()) {
      kyr.ZdrSetPos(s.focus, 0, ZDR_POS_RELATIVE_TO_UPPER, &err);
    } else {
      kyr.ZdrSetPos(s.focus, lower_, ZDR_POS_ABSOLUTE, &err);
    }
    if (ackSaved_) {
      err = 0;
      kyr.KyrSetStandAckMode(s.stand, savedAckMode_, &err);
    }
  }
}

void CZConstButton::OnTimer() {
  if (!timerRunning_) return;
  CMicSession& s = page_.session();
  qz::KyrApi& kyr = page_.kyr();
  std::uint32_t err = 0;
  const std::int32_t pos = kyr.ZdrGetPos(s.focus, ZDR_POS_ABSOLUTE, &err);
  const bool far = Up() ? pos + k_ * std::abs(speed_) < upper_ : pos - k_ * page_.pageSize() > lower_;
  if (far) {
    page_.UpdatePosition(0);
    return;
  }
  if (std::abs(speed_) > 20) {
    speed_ /= 3;
    err = 0;
    kyr.ZdrMoveConst(s.focus, speed_, &err);
    s.ReportIfFailed(err);
  } else {
    Stop();
  }
  err = 0;
  if (Up()) {
    kyr.ZdrSetPos(s.focus, 0, ZDR_POS_RELATIVE_TO_UPPER, &err);
  } else {
    kyr.ZdrSetPos(s.focus, page_.lowerThreshold(), ZDR_POS_ABSOLUTE, &err);
  }
}

void CZConstButton::Stop() {
  CMicSession& s = page_.session();
  std::uint32_t err = 0;
  page_.kyr().ZdrStopMoveConst(s.focus, &err);
  s.ReportIfFailed(err);
  page_.ui().timers.Kill(TimerOwner(), kFocusRepeatTimer);
  timerRunning_ = false;
}

void CZConstButton::OnLButtonUp() {
  CMicSession& s = page_.session();
  Stop();
  if (ackSaved_) {
    std::uint32_t err = 0;
    page_.kyr().KyrSetStandAckMode(s.stand, savedAckMode_, &err);
    s.ReportIfFailed(err);
  }
  ackSaved_ = false;
  pressed_ = false;
  SetIcon(Up() ? focusicon::kUpReleased : focusicon::kDownReleased);
}

void CZConstButton::CaptureLost() {
  if (pressed_) OnLButtonUp();
}

// ---- Commands ------------------------------------------------------------------

int CZMoveToCommand::Execute() {
  KyrHandle* stand = Stand();
  ZdrHandle* focus = Focus();
  if (focus == nullptr || stand == nullptr || target_ < 0) return 0;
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
  std::uint32_t err = 0;
  page_.kyr().KyrSetStandAckMode(page_.session().stand, 0, &err);
}

void CFocusSlider::OnMouseWheel(int delta) { page_.OnVScroll(delta < 0 ? qzui::kSbPageDown : qzui::kSbPageUp); }

}  // namespace pelvoran
