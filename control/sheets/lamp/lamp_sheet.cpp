/*
 * Runs the lamp sheet's two pages against the session's library calls. The setup page selects a
 * unit in the library and leaves its limits and factor in public fields; the control page copies
 * them at initialisation, and at activation while unitsChanged is set. Slider moves become
 * LmpSetBrightness calls, and OnLampChanged carries a brightness read from the lamp back to the
 * slider. Unit caption and colour travel between the pages through the user settings, so leaving
 * the setup page has to store them before the control page is activated.
 */
#include "control/sheets/lamp/lamp_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <sstream>

#include "app_common/setup_data/stand_types.h"
#include "app_common/ui/scroll_models.h"
#include "control/control_strings.h"
#include "control/mic_session.h"
#include "control/shell/main_dialog.h"
#include "control/user_settings.h"
#include "platform/qzdefs.h"

namespace pelvoran {

namespace {

std::string Text(qzui::Services& ui, std::int32_t id) {
  static const std::map<std::int32_t, std::string> kEnglish{{lamptext::kVoltageLabel, "Voltage (V)"},
                                                            {lamptext::kTransmittedLight, "Transmitted Light"},
                                                            {lamptext::kFluorescence, "Fluorescence"},
                                                            {text::kLamp1Module, "Lamp 1 module"}};
  return TextOr(ui.strings, id, kEnglish);
}

// The position here is the unit index stored in the user settings, and it also indexes
// kLampUnitButtonTexts and kLampUnitNames, so all three lists must keep one order.
constexpr qzui::ControlId kUnitButtons[4] = {lampctl::kVoltage, lampctl::kIntensity, lampctl::kDigits,
                                             lampctl::kCurrent};
constexpr qzui::ControlId kColourButtons[3] = {lampctl::kRed, lampctl::kYellow, lampctl::kGreen};

// Gives the first checked position, or -1 when no button of the group is checked.
int CheckedIndex(const qzui::ControlView& view, const qzui::ControlId* ids, int count) {
  for (int i = 0; i < count; ++i)
    if (view.Check(ids[i]) != 0) return i;
  return -1;
}

}  // namespace

// Any index but 0 and 1 gives green, -1 included, so ApplySettings checks the range before it
// calls this.
qzui::ColorRef LampColourOfIndex(int index) {
  switch (index) {
    case 0: return qzui::Rgb(255, 0, 0);
    case 1: return qzui::Rgb(255, 255, 0);
    default: return qzui::Rgb(0, 255, 0);
  }
}

// ---- Setup page ---------------------------------------------------------------------------------

CLRsetup::CLRsetup() {
  for (int i = 0; i < 4; ++i) {
    view_.Declare(kUnitButtons[i], qzui::ControlKind::RadioButton);
    view_.SetText(kUnitButtons[i], kLampUnitButtonTexts[i]);
  }
  view_.DeclareRadioGroup({kUnitButtons[0], kUnitButtons[1], kUnitButtons[2], kUnitButtons[3]});
  const char* colours[3] = {"  Red", "  Yellow", "  Green"};
  for (int i = 0; i < 3; ++i) {
    view_.Declare(kColourButtons[i], qzui::ControlKind::RadioButton);
    view_.SetText(kColourButtons[i], colours[i]);
  }
  view_.DeclareRadioGroup({kColourButtons[0], kColourButtons[1], kColourButtons[2]});
  view_.Declare(lampctl::kHelp, qzui::ControlKind::PushButton);
  view_.SetText(lampctl::kHelp, "Help");
  view_.SetHandler([this](const qzui::Notification& n) { OnNotify(n); });
}

// A unit click reaches the library at once, while the stored unit waits for ApplySettings. Colour
// clicks need no handling here because ApplySettings reads the checks.
void CLRsetup::OnNotify(const qzui::Notification& n) {
  if (n.code != qzui::NotifyCode::Clicked) return;
  if (n.id == lampctl::kHelp) return ShowSheetHelp(links_, 395);
  for (int i = 0; i < 4; ++i) {
    if (n.id != kUnitButtons[i]) continue;
    if (SelectUnits(i)) {
      unitsChanged = 1;
    } else if (unitInForce_ >= 0 && unitInForce_ <= 3) {
      // The button shows the unit the values are in.
      for (int k = 0; k < 4; ++k) view_.SetCheck(kUnitButtons[k], k == unitInForce_ ? 1 : 0);
    }
  }
}

// Without a lamp it returns false and leaves limits and factor as they were. An index outside 0 to
// 3 selects nothing but still reads them and returns true.
bool CLRsetup::SelectUnits(int unit) {
  CMicSession& s = *links_.session;
  if (s.lamp1 == nullptr) return false;
  qz::KyrApi& kyr = s.kyr();
  std::uint32_t err = 0;
  bool taken = true;
  if (unit >= 0 && unit <= 3) {
    kyr.LmpSelectUnits(s.lamp1, kLampUnitNames[unit], &err);
    taken = !s.ReportIfFailed(err);
    if (taken) unitInForce_ = unit;
  }
  // Read after a refusal too, so that the three fields describe the unit that stayed in force.
  err = 0;
  minimum = kyr.LmpGetLowLimit(s.lamp1, &err);
  maximum = kyr.LmpGetUpperLimit(s.lamp1, &err);
  factor = qz::ValuePairFirst(kyr.LmpGetCal(s.lamp1, &err));
  return taken;
}

// Splits the column list at blanks and compares whole names, case included: a column "Voltage"
// does not count as "Volts".
bool CLRsetup::HasUnit(int unit) const {
  if (unit < 0 || unit > 3) return false;
  CMicSession& s = *links_.session;
  if (s.lamp1 == nullptr) return true;
  char columns[256] = {};
  std::uint32_t err = 0;
  s.kyr().LmpGetAllUnits(s.lamp1, columns, sizeof columns, &err);
  // Ends the text inside the buffer even if all 256 bytes were filled, since the stream below
  // reads up to the zero.
  columns[sizeof columns - 1] = '\0';
  if (err != 0 || columns[0] == '\0') return true;
  std::istringstream names(columns);
  std::string name;
  while (names >> name)
    if (name == kLampUnitNames[unit]) return true;
  return false;
}

void CLRsetup::OnInitDialog() {
  if (links_.session->ledLamp != 0) {
    view_.Enable(lampctl::kIntensity, false);
    view_.Enable(lampctl::kCurrent, false);
  }
  // Only the units the lamp's table has are offered.
  for (int i = 0; i < 4; ++i)
    if (!HasUnit(i)) view_.Enable(kUnitButtons[i], false);
  unitsChanged = 0;
}

// The two indices taken from the settings are the baseline that ApplySettings compares the buttons
// with when the page is left.
void CLRsetup::OnSetActive() {
  active_ = true;
  colourIndex_ = links_.userSettings->lamp1ColourIndex;
  unitIndex_ = links_.userSettings->lamp1UnitIndex;
  for (int i = 0; i < 3; ++i) view_.SetCheck(kColourButtons[i], colourIndex_ == i ? 1 : 0);
  for (int i = 0; i < 4; ++i) view_.SetCheck(kUnitButtons[i], unitIndex_ == i ? 1 : 0);
}

void CLRsetup::ApplySettings() {
  CMICINIdata& settings = *links_.userSettings;
  const int oldColour = colourIndex_;
  const int oldUnit = unitIndex_;
  colourIndex_ = CheckedIndex(view_, kColourButtons, 3);
  unitIndex_ = CheckedIndex(view_, kUnitButtons, 4);
  settings.modified = colourIndex_ != oldColour || unitIndex_ != oldUnit ? 1 : 0;
  if (settings.modified == 0) return;
  // Without this check an index of -1 would be stored as green, the default of LampColourOfIndex.
  if (colourIndex_ >= 0 && colourIndex_ <= 2)
    settings.lamp1Colour = static_cast<std::int32_t>(LampColourOfIndex(colourIndex_));
  settings.lamp1ColourIndex = colourIndex_;
  // The index selects a caption from a four-entry array next, so "none checked" (-1) falls back to
  // Voltage.
  if (unitIndex_ < 0 || unitIndex_ > 3) unitIndex_ = 0;
  settings.lamp1UnitCaption = kLampUnitButtonTexts[unitIndex_];
  settings.lamp1UnitIndex = unitIndex_;
}

bool CLRsetup::OnKillActive() {
  // Must run before SaveIfModified, because it decides the modified flag.
  ApplySettings();
  links_.userSettings->SaveIfModified();
  active_ = false;
  return true;
}

// ---- Control page -------------------------------------------------------------------------------

CLRcontrol::CLRcontrol() {
  using namespace lampctl;
  view_.Declare(kSlider, qzui::ControlKind::Trackbar);
  view_.SetFillFromMax(kSlider, true);  // the brightest at the top
  view_.Declare(kModeTabs, qzui::ControlKind::TabRow);
  for (qzui::ControlId id : {kUpperLimit, kLowerLimit, kUnitGroup, kModeGroup})
    view_.Declare(id, qzui::ControlKind::Static);
  view_.Declare(kHelp, qzui::ControlKind::PushButton);
  view_.SetText(kUnitGroup, "Voltage");
  view_.SetText(kModeGroup, "Mode");
  view_.SetText(kHelp, "Help");
  view_.SetHandler([this](const qzui::Notification& n) { OnNotify(n); });
}

bool CLRcontrol::RawZeroStand() const {
  const int t = links_.session->standType;
  return t == qzsetup::kStandKev || t == qzsetup::kStandNewerOska || t == qzsetup::kStandGyv || t == qzsetup::kStandHu;
}

// Divides the raw value by the unit's factor: 1234 with factor 100 gives "12.34", and -50 gives
// "0.50" as the sign is dropped. The unit index comes from the settings but the factor from this
// page's last copy, so the two have to be brought up to date together.
std::string CLRcontrol::FormatValue(int value) const {
  if (RawZeroStand()) {
    const int unit = links_.userSettings->lamp1UnitIndex;
    // Compared with the raw value before any division, and only on an exact match; unit 2 has no
    // such value.
    if ((unit == 0 && value == 2490) || (unit == 1 && value == 195) || (unit == 3 && value == 3790)) return "0";
  }
  // A unit without a column factor shows the raw value.
  const int divisor = factor_ != 0 ? factor_ : 1;
  const double q = std::fabs(static_cast<double>(value) / divisor);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", q);
  std::string text = buffer;
  // Digits are cut at the point after the rounding to two decimals, so "12.34" becomes "12".
  if (links_.userSettings->lamp1UnitIndex == 2) text = text.substr(0, text.find('.'));
  return text;
}

void CLRcontrol::DrawValue(const std::string& text) {
  valueText_ = text + " ";
  if (onValue) onValue();
}

// Needs min_, max_ and factor_ of the same unit. A range of 0 to 1200 gives steps of 12 and 120,
// and 0 to 255 gives 2 and 25; a span below 100 would give a line step of 0, hence the floor of 1.
void CLRcontrol::ShowLimits() {
  using namespace lampctl;
  view_.SetText(kLowerLimit, RawZeroStand() ? "0" : FormatValue(min_));
  view_.SetText(kUpperLimit, FormatValue(max_));
  view_.SetRange(kSlider, min_, max_);
  // Steps in proportion to the lamp's range, whatever unit its table has.
  const int span = std::abs(max_ - min_);
  view_.SetLineSize(kSlider, std::max(1, span / 100));
  view_.SetPageSize(kSlider, std::max(1, span / 10));
}

// Settles the unit first (the LED restriction, then the columns of the lamp's table), selects it,
// and only then copies the limits, because ShowLimits formats them with the final unit and factor.
void CLRcontrol::OnInitDialog() {
  using namespace lampctl;
  CMicSession& s = *links_.session;
  CMICINIdata& settings = *links_.userSettings;
  view_.SetRange(kSlider, 0, 1200);
  view_.SetLineSize(kSlider, 10);
  view_.SetPageSize(kSlider, 100);
  colour_ = static_cast<qzui::ColorRef>(settings.lamp1Colour);
  view_.SetText(kUnitGroup, settings.lamp1UnitCaption);
  if (s.ledLamp != 0) {
    if (settings.lamp1UnitIndex != 0 && settings.lamp1UnitIndex != 2) settings.lamp1UnitIndex = 0;
    settings.lamp1UnitCaption = Text(s.ui(), lamptext::kVoltageLabel);
    view_.SetText(kUnitGroup, settings.lamp1UnitCaption);
  }
  if (setup_ != nullptr) {
    // A stored unit the lamp's table lacks gives way to one it has.
    if (!setup_->HasUnit(settings.lamp1UnitIndex)) {
      // Takes the lowest index that fits, and with an LED lamp only 0 or 2. If none fits, the
      // stored unit stays.
      for (int u : {0, 1, 2, 3}) {
        if (!setup_->HasUnit(u) || (s.ledLamp != 0 && u != 0 && u != 2)) continue;
        settings.lamp1UnitIndex = u;
        settings.lamp1UnitCaption = s.ledLamp != 0 ? Text(s.ui(), lamptext::kVoltageLabel) : kLampUnitButtonTexts[u];
        view_.SetText(kUnitGroup, settings.lamp1UnitCaption);
        break;
      }
    }
    setup_->SelectUnits(settings.lamp1UnitIndex);
    min_ = setup_->minimum;
    max_ = setup_->maximum;
    factor_ = setup_->factor;
  }
  ShowLimits();
  const bool motorized = s.IsMotorizedStand() != 0;
  view_.Show(kModeGroup, motorized);
  view_.Show(kModeTabs, motorized);
  if (!motorized) return;
  // An existing memory is kept when the page is initialised again.
  if (memory_ == nullptr) {
    memory_ = std::make_unique<CTurretLightMemory>(s.kyr());
    if (memory_ == nullptr || memory_->Load(s.turret) == 0) {
      // Without remembered values nothing could be written back after darkening, so the mode
      // cannot be chosen at all.
      memory_.reset();
      view_.Enable(kModeGroup, false);
      view_.Enable(kModeTabs, false);
    }
  }
  view_.ResetContent(kModeTabs);
  view_.AddString(kModeTabs, Text(s.ui(), lamptext::kTransmittedLight));
  view_.AddString(kModeTabs, Text(s.ui(), lamptext::kFluorescence));
  // On the first call mode_ goes from 0 to 2, the first tab is selected and the shutter is not
  // moved.
  if (memory_ != nullptr) SetIlluminationMode(2);
}

void CLRcontrol::OnSetActive() {
  using namespace lampctl;
  CMicSession& s = *links_.session;
  if (links_.userSettings != nullptr) {
    colour_ = static_cast<qzui::ColorRef>(links_.userSettings->lamp1Colour);
    view_.SetText(kUnitGroup, links_.userSettings->lamp1UnitCaption);
  }
  // Has to come before the slider is placed below, since the position is computed from the new
  // limits.
  if (setup_ != nullptr && setup_->unitsChanged != 0) {
    min_ = setup_->minimum;
    max_ = setup_->maximum;
    factor_ = setup_->factor;
    ShowLimits();
    setup_->unitsChanged = 0;
  }
  std::uint32_t err = 0;
  const int v = s.kyr().LmpGetBrightness(s.lamp1, &err);
  s.ReportIfFailed(err);
  // The trackbar's smallest position is at the top, so the value is mirrored: with limits 0 and
  // 1200 a brightness of 300 sits at 900. OnNotify uses the same formula to get back.
  view_.SetPos(kSlider, min_ + max_ - v);
  shown_ = v;
  DrawValue(FormatValue(v));
}

// Sets the text directly instead of through DrawValue, whose onValue callback asks for a repaint
// and would make each paint cause another.
void CLRcontrol::OnPaint() {
  CMicSession& s = *links_.session;
  std::uint32_t err = 0;
  const int v = s.kyr().LmpGetBrightness(s.lamp1, &err);
  valueText_ = FormatValue(v) + " ";
}

void CLRcontrol::OnNotify(const qzui::Notification& n) {
  using namespace lampctl;
  if (n.id == kHelp && n.code == qzui::NotifyCode::Clicked) return ShowSheetHelp(links_, 180);
  if (n.id == kSlider && n.code == qzui::NotifyCode::Scroll) {
    // Thumb messages carry their own position; for other scroll codes it is read from the view.
    const int position = n.scrollCode == qzui::kSbThumbPosition || n.scrollCode == qzui::kSbThumbTrack
                             ? n.position
                             : view_.Pos(kSlider);
    const int value = min_ + max_ - position;
    // The end of a scroll repeats the last position and stops here. shown_ is empty until a
    // brightness was read or sent, so a scroll before that does send.
    if (shown_ == value) return;
    shown_ = value;
    DrawValue(FormatValue(value));
    SetLampBrightness(value);
    return;
  }
  if (n.id == kModeTabs && n.code == qzui::NotifyCode::SelectionChanged) {
    view_.Enable(kModeTabs, false);
    const int tab = view_.CurSel(kModeTabs);
    if (tab == 0) SetIlluminationMode(2);
    if (tab == 1) SetIlluminationMode(1);
    view_.Enable(kModeTabs, true);
  }
}

// Saves the stand's acknowledge mode, sets it to 1 for the write and the read that follows, then
// puts the old mode back. A failed write is reported without leaving early, so the mode is
// restored in that case too.
void CLRcontrol::SetLampBrightness(int value) {
  CMicSession& s = *links_.session;
  qz::KyrApi& kyr = s.kyr();
  std::uint32_t modeErr = 0;
  const std::int32_t old = kyr.KyrGetStandAckMode(s.stand, &modeErr);
  kyr.KyrSetStandAckMode(s.stand, 1, &modeErr);
  std::uint32_t err = 0;
  kyr.LmpSetBrightness(s.lamp1, value, &err);
  s.ReportIfFailed(err);
  err = 0;
  kyr.LmpGetBrightness(s.lamp1, &err);
  kyr.KyrSetStandAckMode(s.stand, old, &modeErr);
}

void CLRcontrol::OnLampChanged() {
  CMicSession& s = *links_.session;
  std::uint32_t err = 0;
  const int v = s.kyr().LmpGetBrightness(s.lamp1, &err);
  // After a failed read the slider, shown_ and the text keep their last values.
  if (s.ReportIfFailed(err)) return;
  view_.SetPos(lampctl::kSlider, min_ + max_ - v);
  shown_ = v;
  DrawValue(FormatValue(v));
}

void CLRcontrol::SetIlluminationMode(int mode) {
  CMicSession& s = *links_.session;
  // Outside fluorescence the nosepiece is read again, so values changed on the stand since the
  // last read are the ones brought back. In mode 1 it holds the darkened values, and reading them
  // would overwrite the remembered ones.
  if (mode_ != 1) {
    if (memory_ != nullptr) memory_->Load(s.turret);
    mode_ = 2;
  }
  view_.SetCurSel(lampctl::kModeTabs, mode == 2 ? 0 : mode == 1 ? 1 : -1);
  if (mode == mode_) return;
  std::uint32_t err = 0;
  if (mode == 2) {
    RestoreValues();
    if (s.fluorescence != nullptr) s.kyr().FloSetShutterPos(s.fluorescence, 1, &err);
  } else if (mode == 1) {
    // Kept in the user settings before the nosepiece goes dark, so that an
    // end of the program in this mode loses nothing; without a fresh copy
    // the nosepiece keeps its values.
    if (memory_ != nullptr && memory_->count() > 0) {
      KeepValues(true);
      MakeTurretDark(s.kyr(), s.turret);
    }
    if (s.fluorescence != nullptr) s.kyr().FloSetShutterPos(s.fluorescence, 2, &err);
  }
  mode_ = mode;
}

// Passing true without a memory takes the clearing branch, so callers have to check memory_ first.
// Clearing when nothing is kept returns without writing the settings.
void CLRcontrol::KeepValues(bool keep) {
  CMICINIdata* settings = links_.userSettings;
  if (settings == nullptr) return;
  if (keep && memory_ != nullptr) {
    settings->keptLampNosepiece = memory_->identification();
    settings->keptLampValues.assign(memory_->values().begin(), memory_->values().end());
  } else {
    if (settings->keptLampValues.empty()) return;
    settings->keptLampNosepiece = -1;
    settings->keptLampValues.clear();
  }
  settings->Save();
}

void CLRcontrol::RestoreValues() {
  if (memory_ == nullptr) return;
  // The kept copy is dropped only after a successful write; a refused one leaves it in the
  // settings for another try.
  if (memory_->Restore(links_.session->turret) != 0) KeepValues(false);
}

void CLRcontrol::LeaveFluorescence() {
  if (mode_ != 1) return;
  RestoreValues();
  mode_ = 2;
  view_.SetCurSel(lampctl::kModeTabs, 0);
}

void CLRcontrol::PutBackKeptValues() {
  CMicSession& s = *links_.session;
  CMICINIdata* settings = links_.userSettings;
  if (settings == nullptr || settings->keptLampValues.empty() || s.turret == nullptr) return;
  // A temporary memory is filled from the settings instead of the nosepiece. The stored
  // identification goes with the values, so that Restore can refuse a different nosepiece.
  CTurretLightMemory kept(s.kyr());
  kept.Assign(settings->keptLampNosepiece, std::vector<int>(settings->keptLampValues.begin(),
                                                             settings->keptLampValues.end()));
  if (kept.Restore(s.turret) != 0) KeepValues(false);
}

// ---- Sheet ------------------------------------------------------------------------------------------

CLRsheet::CLRsheet() { control_.SetSetupPage(&setup_); }

void CLRsheet::SetPagePointers() {
  sheet().SetTitle(Text(links().session->ui(), text::kLamp1Module));
  control_.SetLinks(links());
  setup_.SetLinks(links());
  setup_.unitsChanged = 0;
  // Needs the links set above, and must come before the control page is initialised, which would
  // otherwise remember the dark values as the real ones.
  control_.PutBackKeptValues();
  if (!pagesAdded_) {
    pagesAdded_ = true;
    AddSheetPage(&control_, "Control");
    AddSheetPage(&setup_, "Setup");
  }
}

void CLRsheet::OnClose() {
  // The setup page, when shown, was left first: its choices are saved.
  LampSheetHooks::OnClose();
  control_.LeaveFluorescence();
}

}  // namespace pelvoran
