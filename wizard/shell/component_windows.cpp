/*
 * Drives the wizard's three small control windows for focus, transmitted light and lamp.
 * ComponentWindow keeps the created and visible states and calls OnInitDialog and OnShowWindow,
 * where a window prepares its controls and starts or stops its 500 ms poll. A tick asks the
 * library whether something changed and only then reads the values into the view. User input takes
 * the other way, from the view through OnNotify to a handler that calls the library. The focus and
 * light windows take the stand from links_, while the lamp window needs SetStand before it is
 * shown.
 */
#include "wizard/shell/component_windows.h"

#include <cstdio>
#include <cstdlib>

#include "app_common/procedures/lamp_focus_helpers.h"
#include "app_common/setup_data/focus_steps.h"
#include "app_common/setup_data/stand_types.h"
#include "platform/qzdefs.h"
#include "wizard/stand_model.h"

namespace sundrell {

using qz::KyrApi;
using qzsetup::kStandGyv;
using qzsetup::kStandHu;
using qzsetup::kStandKev;
using qzsetup::kStandNewerOska;
using qzsetup::kStandPej;

// ---- ComponentWindow ----

void ComponentWindow::Create() {
  // A second call does nothing, so OnInitDialog runs once per creation. The listener in changed_
  // is told last, when the controls hold their first values.
  if (created_) return;
  created_ = true;
  view_.SetHandler([this](const qzui::Notification& n) { OnNotify(n); });
  OnInitDialog();
  if (changed_) changed_();
}

void ComponentWindow::Destroy() {
  if (!created_) return;
  // Hide comes first because it does nothing once created_ is false. OnShowWindow(false), where
  // the timers are killed, would then not be called.
  Hide();
  created_ = false;
  if (changed_) changed_();
}

void ComponentWindow::Show() {
  if (!created_ || visible_) return;
  visible_ = true;
  OnShowWindow(true);
  if (changed_) changed_();
}

void ComponentWindow::Hide() {
  if (!created_ || !visible_) return;
  visible_ = false;
  OnShowWindow(false);
  if (changed_) changed_();
}

// Only ever widens the window. An equal or smaller width is ignored, and the listener hears
// nothing.
void ComponentWindow::WidenTo(int width) {
  if (width <= rect_.width) return;
  rect_.width = width;
  if (changed_) changed_();
}

void ComponentWindow::MoveTo(int left, int top) {
  rect_.left = left;
  rect_.top = top;
  if (changed_) changed_();
}

// ---- CZDriveControlDlg ----

namespace {

constexpr WindowRect kZDriveSize{0, 0, 200, 330};
constexpr WindowRect kTransLightSize{0, 0, 170, 330};
constexpr WindowRect kLampSize{0, 0, 90, 330};

}  // namespace

CZDriveControlDlg::CZDriveControlDlg(const ComponentWindowLinks& links)
    : ComponentWindow(131, "Z-Drive Control", kZDriveSize), links_(links) {
  view_.Declare(zctl::kSlider, qzui::ControlKind::Trackbar);
  std::vector<qzui::ControlId> radios;
  for (int i = 0; i < 5; ++i) {
    view_.Declare(zctl::kStepFirst + i, qzui::ControlKind::RadioButton);
    radios.push_back(zctl::kStepFirst + i);
  }
  view_.DeclareRadioGroup(radios);
  view_.Declare(zctl::kPosition, qzui::ControlKind::Static);
  view_.Declare(zctl::kReference, qzui::ControlKind::PushButton);
  view_.Declare(zctl::kLowerThreshold, qzui::ControlKind::PushButton);
}

void CZDriveControlDlg::OnInitDialog() {
  CStand& s = *links_.stand;
  const int t = s.standType;
  if (t == kStandKev || t == kStandNewerOska || t == kStandHu || s.IsMotorizedStand()) {
    view_.SetRange(zctl::kSlider, 0, zctl::kSliderMax);
    if (s.IsMotorizedStand()) {
      lowLimit_ = -9999999;
      highLimit_ = 9999999;
    }
    LoadStepWidth();
    // The thumb does not show the focus position. Its offset from kRest only gives the direction
    // of a move, as OnVScroll reads it.
    view_.SetPos(zctl::kSlider, zctl::kRest);
  }
  if (t == kStandGyv) view_.Show(zctl::kLowerThreshold, false);
  if (t == kStandPej) {
    view_.Show(zctl::kLowerThreshold, false);
    view_.Show(zctl::kReference, false);
  }
  // The labels name what a step moves (SetSteps).
  const qzsetup::FocusStepTable& steps = qzsetup::FocusSteps(t, s.IsMotorizedStand());
  for (int i = 0; i < 5; ++i) {
    view_.SetText(zctl::kStepFirst + i, qzsetup::FocusStepLabel(i, steps[static_cast<std::size_t>(i)],
                                                                s.IsMotorizedStand(),
                                                                qzsetup::FocusStepLabelStyle::Wizard));
  }
  // Gives GetRelativePosition a first value to fall back on when a later read fails.
  lastPosition_ = GetRelativePosition();
}

// Objectives count from 1. 0 means that there is no turret or that its position could not be read,
// and the callers then leave the data kept per objective alone.
int CZDriveControlDlg::CurrentObjective() {
  CStand& s = *links_.stand;
  if (s.turretHandle == nullptr) return 0;
  const qz::Called<std::int32_t> pos = s.call()(&KyrApi::TurGetPos, s.turretHandle);
  return pos ? pos.value : 0;
}

// index has to be 0 to 4, which LoadStepWidth and OnStepWidth test before they call. The table's
// microns are converted to the drive's units here, so OnVScroll can use lineStep_ and pageStep_
// directly. Without a focus handle the former steps stay.
void CZDriveControlDlg::SetSteps(int index) {
  CStand& s = *links_.stand;
  if (s.focusHandle == nullptr) return;
  const qzsetup::FocusStep& step =
      qzsetup::FocusSteps(s.standType, s.IsMotorizedStand())[static_cast<std::size_t>(index)];
  std::uint32_t err = 0;
  lineStep_ = qz::FocusMicronsToUnits(s.kyr(), s.focusHandle, step.lineMicrons, &err);
  pageStep_ = qz::FocusMicronsToUnits(s.kyr(), s.focusHandle, step.pageMicrons, &err);
}

// The step comes from one of two places. On the three listed stands the library reports it counted
// from 1, so a width of 3 is index 2. On other motorized stands it is kept per objective under
// "Step", counted from 0. A failed read, a missing objective or an index outside 0 to 4 leaves
// buttons and steps as they are.
void CZDriveControlDlg::LoadStepWidth() {
  CStand& s = *links_.stand;
  int index = -1;
  const int t = s.standType;
  if (t == kStandKev || t == kStandNewerOska || t == kStandHu) {
    if (s.focusHandle == nullptr) return;
    const qz::Called<std::int32_t> width = s.call()(&KyrApi::ZdrGetStepWidth, s.focusHandle);
    if (!width) return;
    index = width.value - 1;
  } else if (s.IsMotorizedStand()) {
    const int objective = CurrentObjective();
    if (objective <= 0) return;
    std::int32_t step = -1;
    if (!s.call()(&KyrApi::TurGetLensPosData, s.turretHandle, 2, objective, "Step", &step)) return;
    index = step;
  } else {
    return;
  }
  if (index < 0 || index > 4) return;
  for (int i = 0; i < 5; ++i) view_.SetCheck(zctl::kStepFirst + i, i == index ? 1 : 0);
  SetSteps(index);
}

void CZDriveControlDlg::ReloadStepWidth() {
  if (links_.stand->IsMotorizedStand()) LoadStepWidth();
}

void CZDriveControlDlg::OnStepWidth(int index) {
  if (index < 0 || index > 4) return;
  CStand& s = *links_.stand;
  // A motorized stand also stores the choice for the current objective, where LoadStepWidth finds
  // it again. On the others only lineStep_ and pageStep_ change.
  if (s.IsMotorizedStand()) {
    SetSteps(index);
    const int objective = CurrentObjective();
    if (objective > 0) s.call()(&KyrApi::TurSetLensPosData, s.turretHandle, 2, objective, "Step", index);
    return;
  }
  SetSteps(index);
}

// A thumb at either end could be dragged no further that way, so it goes back to kRest. The result
// tells OnVScroll to bring the mouse cursor along.
bool CZDriveControlDlg::ResetThumbAtEnd() {
  const int pos = view_.Pos(zctl::kSlider);
  if (pos != 0 && pos != zctl::kSliderMax) return false;
  view_.SetPos(zctl::kSlider, zctl::kRest);
  return true;
}

// distance is an offset from the present position in the drive's units. The display is read back
// from the drive and not computed from the distance.
void CZDriveControlDlg::MoveBy(int distance) {
  CStand& s = *links_.stand;
  if (s.focusHandle == nullptr) return;
  s.call()(&KyrApi::ZdrSetOffs, s.focusHandle, distance, 0);
  UpdateDisplay();
}

void CZDriveControlDlg::OnVScroll(int code, int position) {
  // This stand counts its moves the other way round, so the line and page steps change sign.
  const int sign = links_.stand->standType == kStandGyv ? -1 : 1;
  switch (code) {
    case 0:  // line up
    case 1:  // line down
    case 2:  // page up
    case 3: {  // page down
      ResetThumbAtEnd();
      const int step = code < 2 ? lineStep_ : pageStep_;
      // Even codes are the upward ones: page down, code 3, moves by -pageStep_, or by +pageStep_
      // on a kStandGyv stand.
      MoveBy(sign * (code % 2 == 0 ? step : -step));
      return;
    }
    case 4:  // thumb position
    case 5: {  // thumb track
      view_.SetPos(zctl::kSlider, position);
      if (ResetThumbAtEnd() && links_.centreCursorOn) links_.centreCursorOn(zctl::kSlider);
      // Positive when the thumb is above kRest. Offsets of -3 to 3 do nothing, so small jitters do
      // not move the focus. A thumb just reset from an end gives 0 and does not move it either.
      const int d = zctl::kRest - view_.Pos(zctl::kSlider);
      if (d > -4 && d < 4) return;
      // Each thumb message moves one step, however far the thumb is from kRest. This stand takes
      // the page step with the sign reversed, the others the line step.
      if (links_.stand->standType == kStandGyv)
        MoveBy(d >= 4 ? -pageStep_ : pageStep_);
      else
        MoveBy(d >= 4 ? lineStep_ : -lineStep_);
      return;
    }
    default:
      return;
  }
}

void CZDriveControlDlg::OnReferencePoint() {
  CStand& s = *links_.stand;
  if (s.focusHandle == nullptr) return;
  links_.busy->SetBusyCursor(true);
  const qz::KyrCaller& call = s.call();
  const qz::Called<std::int32_t> upper = call(&KyrApi::ZdrGetUpperThreshold, s.focusHandle);
  // Position 0 relative to the upper threshold is the threshold itself, so the drive moves there
  // only when one above 0 is set.
  if (upper && upper.value > 0) call(&KyrApi::ZdrSetPos, s.focusHandle, 0, ZDR_POS_RELATIVE_TO_UPPER);
  Refresh(false);
  links_.busy->SetBusyCursor(false);
  // SetBusyCursor(false) has already dropped the input of the move. This drops what arrived while
  // the cursor was taken back.
  links_.busy->DiscardInputMessages();
}

void CZDriveControlDlg::OnLowerThreshold() {
  CStand& s = *links_.stand;
  if (s.focusHandle == nullptr) return;
  links_.busy->SetBusyCursor(true);
  const qz::KyrCaller& call = s.call();
  // Threshold and target have to be in the same unit, so "Control" stays selected for both the
  // read and the absolute move.
  call(&KyrApi::ZdrSelectUnits, s.focusHandle, "Control");
  const qz::Called<std::int32_t> low = call(&KyrApi::ZdrGetLowThreshold, s.focusHandle);
  if (low && low.value >= 0) call(&KyrApi::ZdrSetPos, s.focusHandle, low.value, ZDR_POS_ABSOLUTE);
  // Put back whether or not the move took place, because the position display works in microns.
  call(&KyrApi::ZdrSelectUnits, s.focusHandle, "Microns");
  Refresh(false);
  links_.busy->SetBusyCursor(false);
  links_.busy->DiscardInputMessages();
}

void CZDriveControlDlg::OnShowWindow(bool show) {
  CStand& s = *links_.stand;
  // In mode 0 the timer is not started, and the position is then read only after a move or on a
  // call of Refresh.
  if (s.fDrive.hardwareMode == 0) return;
  if (show) {
    links_.timers->Set(templateId(), zctl::kTimer, 500, [this] { OnTimer(); });
    timerRunning_ = true;
  } else if (timerRunning_) {
    links_.timers->Kill(templateId(), zctl::kTimer);
    timerRunning_ = false;
  }
}

void CZDriveControlDlg::OnTimer() {
  CStand& s = *links_.stand;
  if (s.focusHandle == nullptr) return;
  // Lives to the end of the tick, so the reads made inside UpdateDisplay count as poll reads too.
  const StandBase::PollReads poll(s);
  const qz::KyrCaller& call = s.call();
  std::int32_t position = 0, upper = 0, lower = 0, step = 0;
  if (!call(&KyrApi::ZdrGetChg, s.focusHandle, &position, &upper, &lower, &step)) return;
  if (position == 1 || position == 2) UpdateDisplay();
  if (s.IsGeneration2Stand() && step == 1) {
    const qz::Called<std::int32_t> width = call(&KyrApi::ZdrGetStepWidth, s.focusHandle);
    // Without a width there is nothing to store for the objective, and the buttons stay as they
    // are.
    if (!width) return;
    const int objective = CurrentObjective();
    if (objective > 0) call(&KyrApi::TurSetLensPosData, s.turretHandle, 2, objective, "Step", width.value);
    LoadStepWidth();
  }
}

// The buttons for the reference point and the lower threshold pass false, which renews the
// position text and leaves the thumb where it is.
void CZDriveControlDlg::Refresh(bool recentre) {
  if (recentre) view_.SetPos(zctl::kSlider, zctl::kRest);
  UpdateDisplay();
}

// -1 stands for a missing drive as well as for a failed read.
std::int32_t CZDriveControlDlg::GetAbsolutePosition() {
  CStand& s = *links_.stand;
  if (s.focusHandle == nullptr) return -1;
  const qz::Called<std::int32_t> pos = s.call()(&KyrApi::ZdrGetPos, s.focusHandle, ZDR_POS_ABSOLUTE);
  return pos ? pos.value : -1;
}

std::int32_t CZDriveControlDlg::GetRelativePosition() {
  CStand& s = *links_.stand;
  if (s.focusHandle == nullptr) return 0;
  const qz::Called<std::int32_t> pos = s.call()(&KyrApi::ZdrGetPos, s.focusHandle, ZDR_POS_RELATIVE_TO_UPPER);
  // A failed read repeats the last position shown, so a lost reply does not look like a jump to 0.
  return pos ? pos.value : lastPosition_;
}

std::string CZDriveControlDlg::PositionText(std::int32_t relative) {
  CStand& s = *links_.stand;
  char text[64];
  if (s.IsPeOrPgyvStand() || s.IsGeneration2Stand()) {
    // Without a calibration the value is shown as the library converts it.
    const std::int64_t cal = s.call().Quiet(&KyrApi::ZdrGetCal, s.focusHandle).value;
    const KyrCalPair pair{qz::ValuePairFirst(cal), qz::ValuePairSecond(cal)};
    const double value = s.kyr().LcvToDouble(relative, &pair);
    std::snprintf(text, sizeof text, s.IsGeneration2Stand() ? "%.1f" : "%.1f \xC2\xB5m", value);
    return text;
  }
  // A decimal point before the last digit.
  const long long magnitude = std::llabs(static_cast<long long>(relative));
  // Tenths are split off by hand: -123 gives "-12.3 ". The sign is printed separately because -5
  // has the whole part 0, which would lose it, and comes out as "-0.5 ". Widening before llabs
  // keeps the smallest 32-bit value in range.
  std::snprintf(text, sizeof text, "%s%lld.%lld ", relative < 0 ? "-" : "", magnitude / 10, magnitude % 10);
  return text;
}

// Shows the position relative to the upper threshold. That threshold is read first as a test only,
// and a failure there, at the unit or at the position leaves the old text. "Microns" is selected
// every time because other calls change the drive's unit.
void CZDriveControlDlg::UpdateDisplay() {
  CStand& s = *links_.stand;
  if (s.focusHandle == nullptr) return;
  const qz::KyrCaller& call = s.call();
  if (!call(&KyrApi::ZdrGetUpperThreshold, s.focusHandle)) return;
  if (!call(&KyrApi::ZdrSelectUnits, s.focusHandle, "Microns")) return;
  const qz::Called<std::int32_t> relative = call(&KyrApi::ZdrGetPos, s.focusHandle, ZDR_POS_RELATIVE_TO_UPPER);
  if (!relative) return;
  // Only a successful read gets here, so lastPosition_ always holds a position the drive reported.
  lastPosition_ = relative.value;
  view_.SetText(zctl::kPosition, PositionText(relative.value));
}

void CZDriveControlDlg::OnNotify(const qzui::Notification& n) {
  if (n.id == zctl::kSlider && n.code == qzui::NotifyCode::Scroll) {
    OnVScroll(n.scrollCode, n.position);
  } else if (n.id >= zctl::kStepFirst && n.id <= zctl::kStepFirst + 4 && n.code == qzui::NotifyCode::Clicked) {
    OnStepWidth(n.id - zctl::kStepFirst);
  } else if (n.id == zctl::kReference && n.code == qzui::NotifyCode::Clicked) {
    OnReferencePoint();
  } else if (n.id == zctl::kLowerThreshold && n.code == qzui::NotifyCode::Clicked) {
    OnLowerThreshold();
  }
}

// ---- CTransLightControlDlg ----

CTransLightControlDlg::CTransLightControlDlg(const ComponentWindowLinks& links)
    : ComponentWindow(132, "Transm. Light Control", kTransLightSize), links_(links) {
  view_.Declare(tlctl::kAperture, qzui::ControlKind::Trackbar);
  view_.Declare(tlctl::kField, qzui::ControlKind::Trackbar);
  // Both sliders run upside down: the position is the maximum less the value, so a value of 0 sits
  // at the bottom. Filling from the maximum makes the bar grow with the value.
  view_.SetFillFromMax(tlctl::kAperture, true);
  view_.SetFillFromMax(tlctl::kField, true);
  view_.Declare(tlctl::kApertureText, qzui::ControlKind::Static);
  view_.Declare(tlctl::kFieldText, qzui::ControlKind::Static);
  view_.Declare(tlctl::kIn, qzui::ControlKind::RadioButton);
  view_.Declare(tlctl::kOut, qzui::ControlKind::RadioButton);
  view_.SetText(tlctl::kIn, "In");
  view_.SetText(tlctl::kOut, "Out");
  view_.DeclareRadioGroup({tlctl::kIn, tlctl::kOut});
}

void CTransLightControlDlg::OnInitDialog() {
  view_.SetRange(tlctl::kAperture, 0, tlctl::kApertureMax);
  view_.SetRange(tlctl::kField, 0, tlctl::kFieldMax);
  // As when shown: a module without hardware is not read.
  CStand& s = *links_.stand;
  if (s.trdiamodHandle == nullptr) return;
  if (s.call().Quiet(&KyrApi::TrdGetHardwareMode, s.trdiamodHandle).value != 0) Refresh();
}

// 0 is In and 1 is Out. Only the buttons and topLensSelection_ change here, while OnIn and OnOut
// send the command to the stand. NumericalApertureText reads topLensSelection_, so this has to run
// before the aperture text is made.
void CTransLightControlDlg::SelectTopLens(int selection) {
  topLensSelection_ = selection;
  view_.SetCheck(tlctl::kIn, selection == 0 ? 1 : 0);
  view_.SetCheck(tlctl::kOut, selection == 1 ? 1 : 0);
}

void CTransLightControlDlg::OnShowWindow(bool show) {
  CStand& s = *links_.stand;
  if (show) {
    // Out is taken for granted until Refresh has read where the lens really is.
    SelectTopLens(1);
    if (s.trdiamodHandle != nullptr) {
      const std::int32_t type = s.call()(&KyrApi::TrdGetTopLensType, s.trdiamodHandle).value;
      // A type outside 1 to 3, also after a failed read, counts as type 1.
      topLensType_ = type >= 1 && type <= 3 ? type : 1;
    }
  }
  if (s.trdiamodHandle == nullptr) return;
  if (s.call().Quiet(&KyrApi::TrdGetHardwareMode, s.trdiamodHandle).value == 0) return;
  if (show) {
    Refresh();
    links_.timers->Set(templateId(), tlctl::kTimer, 500, [this] { OnTimer(); });
    timerRunning_ = true;
  } else if (timerRunning_) {
    links_.timers->Kill(templateId(), tlctl::kTimer);
    timerRunning_ = false;
  }
}

void CTransLightControlDlg::OnTimer() {
  CStand& s = *links_.stand;
  if (s.trdiamodHandle == nullptr) return;
  // Marks the reads of this tick as a poll, which lets Read pass over a reply that was lost once.
  const StandBase::PollReads poll(s);
  std::int32_t field = 0, aperture = 0, lens = 0;
  // The library's order is aperture, field, top lens.
  if (!s.call()(&KyrApi::TrdGetChg, s.trdiamodHandle, &aperture, &field, &lens)) return;
  if (field == 1 || aperture == 1 || lens == 1) Refresh();
}

std::string CTransLightControlDlg::NumericalApertureText(int aperture) {
  CStand& s = *links_.stand;
  double na = 0.0;
  // This stand has no aperture table, so the plain setting is shown in place of a numerical
  // aperture.
  if (s.IsUjo2Stand()) return std::to_string(aperture);
  if (s.trdiamodHandle != nullptr) {
    // The type goes along only while the top lens is in: type 2 is passed as 2 when in and as 0
    // when out.
    na = s.call()(&KyrApi::TrdGetNumAp, s.trdiamodHandle, aperture, topLensSelection_ == 0 ? topLensType_ : 0).value;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", na);
  return text;
}

// The text runs 3 above the setting, so 0 reads "3 %" and 50 reads "53 %". The slider gets the
// setting without this offset.
void CTransLightControlDlg::ShowField(int field) {
  view_.SetText(tlctl::kFieldText, std::to_string(field + 3) + " %");
  view_.SetPos(tlctl::kField, tlctl::kFieldMax - field);
}

void CTransLightControlDlg::ShowAperture(int aperture) {
  view_.SetText(tlctl::kApertureText, NumericalApertureText(aperture));
  view_.SetPos(tlctl::kAperture, tlctl::kApertureMax - aperture);
}

// The inverted research stand's condenser has no field diaphragm, top lens
// or aperture table in this module (the library refuses them): its window
// shows the aperture alone and leaves the rest disabled.
void CTransLightControlDlg::Refresh() {
  CStand& s = *links_.stand;
  if (s.trdiamodHandle == nullptr) return;
  const qz::KyrCaller& call = s.call();
  if (s.IsUjo2Stand()) {
    for (qzui::ControlId id : {tlctl::kField, tlctl::kFieldText, tlctl::kIn, tlctl::kOut}) view_.Enable(id, false);
    const qz::Called<std::int32_t> aperture = call(&KyrApi::TrdGetApertureDiaPos, s.trdiamodHandle);
    if (aperture) ShowAperture(aperture.value);
    return;
  }
  // Each part on its own: a part the stand does not have is shown as not
  // reported, the others as the stand reports them.
  const qz::Called<std::int32_t> field = Read(&KyrApi::TrdGetFieldDiaPos, {tlctl::kField}, tlctl::kFieldText);
  const qz::Called<std::int32_t> aperture =
      Read(&KyrApi::TrdGetApertureDiaPos, {tlctl::kAperture}, tlctl::kApertureText);
  const qz::Called<std::int32_t> lens = Read(&KyrApi::TrdGetTopLensPos, {tlctl::kIn, tlctl::kOut}, 0);
  // The library reports 1 for in and 2 for out, and any other value leaves the buttons alone. The
  // lens is settled before ShowAperture, whose text depends on it.
  if (lens && lens.value == 1) SelectTopLens(0);
  if (lens && lens.value == 2) SelectTopLens(1);
  if (field) ShowField(field.value);
  if (aperture) ShowAperture(aperture.value);
}

qz::Called<std::int32_t> CTransLightControlDlg::Read(std::int32_t (KyrApi::*get)(TrdHandle*, std::uint32_t*),
                                                     std::initializer_list<qzui::ControlId> controls,
                                                     qzui::ControlId text) {
  CStand& s = *links_.stand;
  const qz::Called<std::int32_t> read = s.call().Quiet(get, s.trdiamodHandle);
  ErrorRecord record{};
  // Fetched straight after the failed read, before a further library call could replace it.
  if (!read) s.kyr().KyrGetLastError(&record);
  // A poll's reply lost now and then leaves the part as shown.
  if (!read && s.PollReadMissed()) return read;
  // A part that could not be read has its controls disabled, and a later successful read enables
  // them again.
  for (qzui::ControlId id : controls) view_.Enable(id, static_cast<bool>(read));
  if (read) return read;
  // A part that is not fitted is normal for some stands and is not reported as an error. Other
  // failures are.
  if (!StandBase::IsNotFitted(record)) s.ReportRecord(record);
  // The top lens buttons have no text of their own, so Refresh passes 0 for them.
  if (text != 0) view_.SetText(text, kNotReported);
  return read;
}

void CTransLightControlDlg::OnIn() {
  CStand& s = *links_.stand;
  SelectTopLens(0);
  if (s.trdiamodHandle != nullptr) s.call()(&KyrApi::TrdSetTopLensPos, s.trdiamodHandle, 1);
  // The same aperture setting has another numerical aperture with the lens in than with it out, so
  // the text is made anew while the slider stays.
  view_.SetText(tlctl::kApertureText, NumericalApertureText(tlctl::kApertureMax - view_.Pos(tlctl::kAperture)));
}

void CTransLightControlDlg::OnOut() {
  CStand& s = *links_.stand;
  SelectTopLens(1);
  if (s.trdiamodHandle != nullptr) s.call()(&KyrApi::TrdSetTopLensPos, s.trdiamodHandle, 2);
  view_.SetText(tlctl::kApertureText, NumericalApertureText(tlctl::kApertureMax - view_.Pos(tlctl::kAperture)));
}

void CTransLightControlDlg::SetValues(int aperture, int field, int topLens) {
  // Stored values outside the slider's range, such as -1, are replaced by 50 before they reach the
  // stand.
  if (aperture < 0 || aperture > tlctl::kApertureMax) aperture = 50;
  if (field < 0 || field > tlctl::kFieldMax) field = 50;
  SelectTopLens(topLens == kTopLensStoredIn ? 0 : 1);
  CStand& s = *links_.stand;
  if (s.trdiamodHandle != nullptr) {
    s.call()(&KyrApi::TrdSetApertureDiaPos, s.trdiamodHandle, aperture);
    // The library refuses the field diaphragm on this stand, so only the aperture is sent.
    if (!s.IsUjo2Stand()) s.call()(&KyrApi::TrdSetFieldDiaPos, s.trdiamodHandle, field);
  }
  ShowField(field);
  ShowAperture(aperture);
}

// Reads the controls and not the stand, turning the slider positions back into settings. SetValues
// followed by this call gives the same numbers for values within range.
void CTransLightControlDlg::GetValues(int& aperture, int& field, int& topLens) const {
  aperture = tlctl::kApertureMax - view_.Pos(tlctl::kAperture);
  field = tlctl::kFieldMax - view_.Pos(tlctl::kField);
  topLens = topLensSelection_ == 0 ? kTopLensStoredIn : kTopLensStoredOut;
}

void CTransLightControlDlg::OnNotify(const qzui::Notification& n) {
  CStand& s = *links_.stand;
  if (n.code == qzui::NotifyCode::Scroll && (n.id == tlctl::kField || n.id == tlctl::kAperture)) {
    const bool field = n.id == tlctl::kField;
    const int max = field ? tlctl::kFieldMax : tlctl::kApertureMax;
    // The view already holds the new thumb position, so only the text has to be renewed and SetPos
    // is not called.
    const int value = max - view_.Pos(n.id);
    if (s.trdiamodHandle != nullptr)
      s.call()(field ? &KyrApi::TrdSetFieldDiaPos : &KyrApi::TrdSetApertureDiaPos, s.trdiamodHandle, value);
    if (field)
      view_.SetText(tlctl::kFieldText, std::to_string(value + 3) + " %");
    else
      view_.SetText(tlctl::kApertureText, NumericalApertureText(value));
  } else if (n.id == tlctl::kIn && n.code == qzui::NotifyCode::Clicked) {
    OnIn();
  } else if (n.id == tlctl::kOut && n.code == qzui::NotifyCode::Clicked) {
    OnOut();
  }
}

// ---- CLampControlDlg ----

CLampControlDlg::CLampControlDlg(const ComponentWindowLinks& links)
    : ComponentWindow(168, "Lamp", kLampSize), links_(links) {
  view_.Declare(lampctl::kSlider, qzui::ControlKind::Trackbar);
  view_.SetFillFromMax(lampctl::kSlider, true);  // the brightest at the top
  view_.Declare(lampctl::kVoltage, qzui::ControlKind::Static);
}

// lamp_ is set only from a stand, so wherever lamp_ is not null stand_ is not null either. The
// later methods test lamp_ alone and rely on this.
void CLampControlDlg::SetStand(CStand* stand) {
  stand_ = stand;
  lamp_ = stand != nullptr ? stand->lamp1Handle : nullptr;
}

void CLampControlDlg::OnInitDialog() {
  view_.SetRange(lampctl::kSlider, 0, lampctl::kSliderMax);
  // A line moves the slider by a hundredth of its range and a page by a tenth.
  view_.SetLineSize(lampctl::kSlider, lampctl::kSliderMax / 100);
  view_.SetPageSize(lampctl::kSlider, lampctl::kSliderMax / 10);
}

void CLampControlDlg::StopTimer() {
  if (!timerRunning_) return;
  links_.timers->Kill(templateId(), lampctl::kTimer);
  timerRunning_ = false;
}

void CLampControlDlg::OnShowWindow(bool show) {
  if (!show) {
    StopTimer();
    return;
  }
  if (stand_ == nullptr) return;
  CStand& s = *stand_;
  // Taken again at each showing, because OnError clears lamp_ for the rest of a showing. Together
  // with the error count at 0 this gives the lamp a new try.
  lamp_ = s.lamp1Handle;
  errorCount_ = 0;
  if (lamp_ == nullptr) return;
  // Failures go to OnError, which reports the first of a showing.
  const qz::KyrCaller& call = s.call();
  const qz::Called<std::int32_t> hardware = call.Quiet(&KyrApi::LmpGetHardwareMode, lamp_);
  if (!hardware) return OnError();
  if (hardware.value == 0) return;
  // Volts have to be selected before Refresh, which prints the converted brightness with a "V".
  if (!call.Quiet(&KyrApi::LmpSelectUnits, static_cast<LmpHandle*>(lamp_), "Volts")) return OnError();
  Refresh();
  // Refresh may have ended in OnError, which clears lamp_. No timer is started for such a lamp.
  if (lamp_ == nullptr) return;
  links_.timers->Set(templateId(), lampctl::kTimer, 500, [this] { OnTimer(); });
  timerRunning_ = true;
}

// Ends the lamp's work for this showing: it reports the failure, stops the poll and clears lamp_,
// after which OnTimer, Refresh and OnSlider return at once. The error record is read first, before
// further calls could change it.
void CLampControlDlg::OnError() {
  ErrorRecord record{};
  stand_->kyr().KyrGetLastError(&record);
  // A tick's reply lost or garbled now and then: the next tick reads again.
  if (stand_->PollReadMissed()) return;
  if (errorCount_++ > 0) return;
  stand_->ReportRecord(record);
  StopTimer();
  lamp_ = nullptr;
}

void CLampControlDlg::OnTimer() {
  if (lamp_ == nullptr) return;
  const StandBase::PollReads poll(*stand_);
  std::int32_t flag = 0;
  if (!stand_->call().Quiet(&KyrApi::LmpGetChg, static_cast<LmpHandle*>(lamp_), &flag)) return OnError();
  // The values are read only when the lamp reports a change, which keeps a quiet tick to a single
  // call.
  if (flag == 1) Refresh();
}

int CLampControlDlg::SliderPosition(std::int32_t brightness, std::int32_t low, std::int32_t high) {
  // Widened to 64 bits because the brightness times kSliderMax can exceed 32 bits. With limits 0
  // and 200, a brightness of 50 sits a quarter of the range above the bottom, at kSliderMax -
  // kSliderMax / 4.
  const long long span = static_cast<long long>(high) - low;
  // Equal limits would divide by zero, so the thumb goes to the bottom.
  if (span == 0) return lampctl::kSliderMax;
  return static_cast<int>(lampctl::kSliderMax - static_cast<long long>(brightness) * lampctl::kSliderMax / span);
}

void CLampControlDlg::Refresh() {
  if (lamp_ == nullptr) return;
  CStand& s = *stand_;
  auto* lamp = static_cast<LmpHandle*>(lamp_);
  const qz::KyrCaller& call = s.call();
  // All four reads come before the first change to the view, so a failure leaves text and slider
  // as they were.
  const qz::Called<std::int32_t> brightness = call.Quiet(&KyrApi::LmpGetBrightness, lamp);
  if (!brightness) return OnError();
  const qz::Called<std::int64_t> cal = call.Quiet(&KyrApi::LmpGetCal, lamp);
  if (!cal) return OnError();
  const qz::Called<std::int32_t> low = call.Quiet(&KyrApi::LmpGetLowLimit, lamp);
  if (!low) return OnError();
  const qz::Called<std::int32_t> high = call.Quiet(&KyrApi::LmpGetUpperLimit, lamp);
  if (!high) return OnError();
  const KyrCalPair pair{qz::ValuePairFirst(cal.value), qz::ValuePairSecond(cal.value)};
  char text[32];
  std::snprintf(text, sizeof text, "%.1lf V", s.kyr().LcvToDouble(brightness.value, &pair));
  view_.SetText(lampctl::kVoltage, text);
  view_.SetPos(lampctl::kSlider, SliderPosition(brightness.value, low.value, high.value));
  // Taken back from the view, so a notification for the position just set is seen as no change by
  // OnSlider.
  shownPos_ = view_.Pos(lampctl::kSlider);
}

void CLampControlDlg::OnSlider(int position) {
  // A scroll may report the same position more than once, and only a new one is sent to the lamp.
  if (lamp_ == nullptr || shownPos_ == position) return;
  shownPos_ = position;
  CStand& s = *stand_;
  auto* lamp = static_cast<LmpHandle*>(lamp_);
  const qz::KyrCaller& call = s.call();
  const qz::Called<std::int32_t> low = call.Quiet(&KyrApi::LmpGetLowLimit, lamp);
  if (!low) return OnError();
  const qz::Called<std::int32_t> high = call.Quiet(&KyrApi::LmpGetUpperLimit, lamp);
  if (!high) return OnError();
  // Equal limits leave nothing to set.
  if (high.value == low.value) {
    view_.SetPos(lampctl::kSlider, lampctl::kSliderMax);
    shownPos_ = lampctl::kSliderMax;
    return;
  }
  // Turns the upside-down position round again. With limits 0 and 200, the top at position 0 gives
  // 200 and the bottom at kSliderMax gives 0.
  const long long fraction = lampctl::kSliderMax - position;
  const auto brightness = static_cast<std::int32_t>((static_cast<long long>(high.value) - low.value) * fraction /
                                                    lampctl::kSliderMax);
  if (!call.Quiet(&KyrApi::LmpSetBrightness, lamp, brightness)) return OnError();
  // Reads the lamp back, so text and thumb show the brightness it took, which may differ from the
  // one asked for by rounding.
  Refresh();
}

void CLampControlDlg::OnNotify(const qzui::Notification& n) {
  if (n.id == lampctl::kSlider && n.code == qzui::NotifyCode::Scroll) OnSlider(view_.Pos(lampctl::kSlider));
}

}  // namespace sundrell
