/*
 * Shows and sets the aperture, field diaphragm and top lens of the transmitted light. User actions
 * go from a page's view through OnNotify to a setter, which writes to the microscope and updates
 * the text; changes on the stand arrive through OnTrdChanged, whose refreshes read the hardware
 * and move the controls without writing. The top lens choice and type are shared state: they
 * select the condenser type for the numerical aperture, so they must be current before the
 * aperture is shown. InitSheet has to run before the pages are created, because they reach the
 * session through the links it sets.
 */
#include "control/sheets/transmitted_light/transmitted_light_sheet.h"

#include <cstdio>
#include <map>

#include "control/control_strings.h"
#include "control/mic_session.h"
#include "control/shell/main_dialog.h"
#include "control/stand_setup_data.h"

namespace pelvoran {

namespace {

// The table is built once, on the first call, and supplies the English text for the ids used here.
std::string Text(qzui::Services& ui, std::int32_t id) {
  static const std::map<std::int32_t, std::string> kEnglish{
      {trdtext::kTopLensPrefix, "Toplens "},
      {trdtext::kObjectiveOnPos, " Objective on Pos. "},
      {trdtext::kMagnification, "   -   Magnification "},
      {text::kMagnificationEmpty, "Empty"},
      {text::kTransmittedLightModule, "Transmission light module"},
      {text::kDemoMode, "Demo Mode"}};
  return TextOr(ui.strings, id, kEnglish);
}

// The magnification classes' display texts.
constexpr const char* kMagnificationTexts[17] = {"Empty", "1",  "1.25", "1.6", "2.5", "4",  "5",  "10", "16",
                                                 "20",    "25", "32",   "40",  "50",  "63", "100", "150"};

}  // namespace

// Rounds to three decimals and pads with zeros: 0.2449 gives 0.245 and 1.4 gives 1.400.
std::string FormatNumericalAperture(double na) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3f", na);
  return buffer;
}

// ---- Control page -------------------------------------------------------------------------------

CTRDcontrol::CTRDcontrol() {
  using namespace trdctl;
  view_.Declare(kApertureSlider, qzui::ControlKind::Trackbar);
  view_.Declare(kFieldSlider, qzui::ControlKind::Trackbar);
  // Both open wider towards the top.
  view_.SetFillFromMax(kApertureSlider, true);
  view_.SetFillFromMax(kFieldSlider, true);
  for (qzui::ControlId id : {kObjectiveLine, kApertureText, kFieldText, kFieldGroup, kTopLensGroup})
    view_.Declare(id, qzui::ControlKind::Static);
  view_.Declare(kTopLensIn, qzui::ControlKind::RadioButton);
  view_.Declare(kTopLensOut, qzui::ControlKind::RadioButton);
  view_.DeclareRadioGroup({kTopLensIn, kTopLensOut});
  view_.Declare(kHelp, qzui::ControlKind::PushButton);
  // The texts from here on are placeholders where a value belongs; activating the page replaces
  // them with what the hardware reports.
  view_.SetText(kApertureText, "  0.00");
  view_.SetText(kFieldText, "  00  %");
  view_.SetText(kFieldGroup, "Field");
  view_.SetText(kTopLensGroup, "Cond. Top Lens");
  view_.SetText(kTopLensIn, "In");
  view_.SetText(kTopLensOut, "Out");
  view_.SetText(kHelp, "Help");
  // The handler holds this, so the page must stay at its address as long as the view can notify.
  view_.SetHandler([this](const qzui::Notification& n) { OnNotify(n); });
}

bool CTRDcontrol::PeFamily() const { return links_.session->IsPeFamilyStand() != 0; }
// The fully open position depends on the stand; slider range and conversions must use the same
// value or the slider would show a wrong opening.
int CTRDcontrol::ApertureTop() const { return PeFamily() ? kApertureTopPe : kApertureTop; }

void CTRDcontrol::OnInitDialog() {
  using namespace trdctl;
  if (PeFamily()) {
    for (qzui::ControlId id : {kTopLensGroup, kTopLensIn, kTopLensOut, kFieldText, kFieldSlider, kFieldGroup})
      view_.Show(id, false);
    view_.SetRange(kApertureSlider, 0, kApertureTopPe);
  } else {
    view_.SetRange(kApertureSlider, 0, kApertureTop);
    view_.SetRange(kFieldSlider, 0, kFieldTop);
  }
  // OnSetActive builds the group caption from this prefix, so it has to be loaded before the page
  // becomes active.
  prefix_ = Text(links_.session->ui(), trdtext::kTopLensPrefix);
}

void CTRDcontrol::OnNotify(const qzui::Notification& n) {
  using namespace trdctl;
  if (n.code == qzui::NotifyCode::Scroll) {
    // Sliders count from the top, diaphragms from closed: slider 0 sends the widest opening, and
    // field slider 47 sends 97 - 47 = 50.
    if (n.id == kFieldSlider) SetFieldDiaphragm(1, kFieldTop - view_.Pos(kFieldSlider));
    if (n.id == kApertureSlider) SetApertureDiaphragm(1, ApertureTop() - view_.Pos(kApertureSlider));
    return;
  }
  if (n.code != qzui::NotifyCode::Clicked) return;
  switch (n.id) {
    // 1 and 2 are the microscope's positions for in and out; topLens_ holds 0 and 1 for the same.
    case kTopLensIn: return SetTopLens(1);
    case kTopLensOut: return SetTopLens(2);
    case kHelp: return ShowSheetHelp(links_, 183);
    default: return;
  }
}

// Builds the line from the nosepiece position and the objective's magnification class. Without a
// turret or a valid position it returns early and the previous line stays.
void CTRDcontrol::ShowObjective() {
  CMicSession& s = *links_.session;
  if (s.turret == nullptr) return;
  std::uint32_t err = 0;
  // Refreshed by the polling: the position it read in this tick.
  std::int32_t p = 0;
  if (s.polledNosepiecePosition) {
    p = *s.polledNosepiecePosition;
  } else {
    p = s.kyr().TurGetPos(s.turret, &err);
    s.ReportIfFailed(err);
  }
  // Positions count from 1; zero or less names no hole.
  if (p <= 0) return;
  std::int32_t m = 0;
  err = 0;
  s.kyr().TurGetLensPosData(s.turret, 2, p, "Mag", &m, &err);
  s.ReportIfFailed(err);
  qzui::Services& ui = s.ui();
  std::string line = Text(ui, trdtext::kObjectiveOnPos) + std::to_string(p);
  // Any class outside the table reads as an empty hole.
  if (m < 0 || m > 16) {
    line += "   -   " + Text(ui, text::kMagnificationEmpty);
  } else {
    std::string mag = kMagnificationTexts[m];
    // A text from the setup data takes precedence over the built-in one. A missing, shorter or
    // empty entry keeps the built-in text, and the size is tested before the entry is touched.
    const CStandSetupData* data = links_.setupData;
    if (data != nullptr && static_cast<std::size_t>(m) < data->magnifications.size() &&
        !data->magnifications[static_cast<std::size_t>(m)].text.empty())
      mag = data->magnifications[static_cast<std::size_t>(m)].text;
    line += Text(ui, trdtext::kMagnification) + mag + " x";
  }
  view_.SetText(trdctl::kObjectiveLine, line);
}

// With send 1 the value goes to the microscope first; with 0 only the text changes, as the refresh
// needs. The slider is not moved here, because after a scroll it already stands right.
void CTRDcontrol::SetFieldDiaphragm(int send, int f) {
  CMicSession& s = *links_.session;
  if (send == 1) {
    std::uint32_t err = 0;
    s.kyr().TrdSetFieldDiaPos(s.transmittedLight, f, &err);
    s.ReportIfFailed(err);
    err = 0;
    s.kyr().TrdGetFieldDiaPos(s.transmittedLight, &err);
  }
  // Positions 0 to 97 are shown as 3 % to 100 %.
  view_.SetText(trdctl::kFieldText, std::to_string(f + 3) + " %");
}

// Follows the same send rule as the field diaphragm. The text is the numerical aperture for
// position a, so it depends on the top lens as well.
void CTRDcontrol::SetApertureDiaphragm(int send, int a) {
  CMicSession& s = *links_.session;
  qz::KyrApi& kyr = s.kyr();
  std::uint32_t err = 0;
  if (send == 1) {
    kyr.TrdSetApertureDiaPos(s.transmittedLight, a, &err);
    s.ReportIfFailed(err);
    err = 0;
    kyr.TrdGetApertureDiaPos(s.transmittedLight, &err);
  }
  // The PE family has one fixed condenser type. Elsewhere the lens type counts only while the lens
  // is in; swung out, type 0 is asked for.
  const int type = PeFamily() ? kPeCondenserType : topLens_ == 0 ? topLensType_ : 0;
  err = 0;
  const double na = kyr.TrdGetNumAp(s.transmittedLight, a, type, &err);
  // A negative answer means there is no value to show.
  view_.SetText(trdctl::kApertureText, na < 0 ? std::string("---") : FormatNumericalAperture(na));
}

// Passes send 0 so that a value just read is not written back, then sets the slider from the same
// reading.
void CTRDcontrol::RefreshFieldDiaphragm() {
  CMicSession& s = *links_.session;
  std::uint32_t err = 0;
  const int f = s.kyr().TrdGetFieldDiaPos(s.transmittedLight, &err);
  SetFieldDiaphragm(0, f);
  view_.SetPos(trdctl::kFieldSlider, kFieldTop - f);
}

// Uses topLens_ and topLensType_ through SetApertureDiaphragm, so callers update those first.
void CTRDcontrol::RefreshApertureDiaphragm() {
  CMicSession& s = *links_.session;
  std::uint32_t err = 0;
  const int a = s.kyr().TrdGetApertureDiaPos(s.transmittedLight, &err);
  SetApertureDiaphragm(0, a);
  view_.SetPos(trdctl::kApertureSlider, ApertureTop() - a);
}

void CTRDcontrol::ShowTopLensChoice() {
  view_.SetCheck(trdctl::kTopLensIn, topLens_ == 0 ? 1 : 0);
  view_.SetCheck(trdctl::kTopLensOut, topLens_ == 1 ? 1 : 0);
}

void CTRDcontrol::RefreshTopLens() {
  CMicSession& s = *links_.session;
  std::uint32_t err = 0;
  const int t = s.kyr().TrdGetTopLensPos(s.transmittedLight, &err);
  // Any other answer keeps the last known choice.
  if (t == 1) topLens_ = 0;
  if (t == 2) topLens_ = 1;
  ShowTopLensChoice();
  RefreshApertureDiaphragm();
}

void CTRDcontrol::SetTopLens(int position) {
  CMicSession& s = *links_.session;
  std::uint32_t err = 0;
  s.kyr().TrdSetTopLensPos(s.transmittedLight, position, &err);
  s.ReportIfFailed(err);
  err = 0;
  s.kyr().TrdGetTopLensPos(s.transmittedLight, &err);
  topLens_ = position == 1 ? 0 : 1;
  ShowTopLensChoice();
  // The aperture position may be unchanged, but its numerical aperture differs with the lens in or
  // out.
  RefreshApertureDiaphragm();
}

// Reads everything anew each time the page is shown, which is how a type chosen on the setup page
// gets here. Lens type and position come before the aperture, whose text depends on both.
void CTRDcontrol::OnSetActive() {
  CMicSession& s = *links_.session;
  ShowObjective();
  if (!PeFamily() && s.transmittedLight != nullptr) {
    std::uint32_t err = 0;
    const int t = s.kyr().TrdGetTopLensType(s.transmittedLight, &err);
    s.ReportIfFailed(err);
    // A negative answer counts as type 1 for the numerical aperture, while the caption below tests
    // the raw answer and then shows no number.
    topLensType_ = t >= 0 ? t : 1;
    std::string caption = prefix_;
    if (t == 1) caption += "0.90";
    if (t == 2) caption += "1.40";
    if (t == 3) caption += "0.50";
    view_.SetText(trdctl::kTopLensGroup, caption);
    err = 0;
    const int pos = s.kyr().TrdGetTopLensPos(s.transmittedLight, &err);
    if (pos == 1) topLens_ = 0;
    if (pos == 2) topLens_ = 1;
    RefreshFieldDiaphragm();
  }
  RefreshApertureDiaphragm();
  ShowTopLensChoice();
}

// Codes 1 and 3 refresh the top lens with the aperture, 2 and 4 the field diaphragm too; any other
// code updates the objective line alone.
void CTRDcontrol::OnTrdChanged(int code) {
  ShowObjective();
  // The top lens's refresh reads the aperture too (its numerical aperture
  // depends on the lens): the aperture is not asked for a second time.
  switch (code) {
    case 1:
    case 3:
      RefreshTopLens();
      break;
    case 2:
    case 4:
      RefreshTopLens();
      RefreshFieldDiaphragm();
      break;
    default: break;
  }
}

// ---- Setup page ----------------------------------------------------------------------------------

CTRDsetup::CTRDsetup() {
  using namespace trdctl;
  const std::pair<qzui::ControlId, const char*> buttons[] = {
      {kTypeDry, "NA 0.90 R1"}, {kTypeOil, "NA 1.40 Oil"}, {kTypeR15, "NA 0.50 R15"}};
  for (const auto& [id, text] : buttons) {
    view_.Declare(id, qzui::ControlKind::RadioButton);
    view_.SetText(id, text);
  }
  view_.DeclareRadioGroup({kTypeDry, kTypeOil, kTypeR15});
  view_.Declare(kHelp, qzui::ControlKind::PushButton);
  view_.SetText(kHelp, "Help");
  view_.SetHandler([this](const qzui::Notification& n) { OnNotify(n); });
}

// The type is read on each activation. Types 2 and 3 select the second and third button; anything
// else, such as 100, selects the first.
void CTRDsetup::OnSetActive() {
  using namespace trdctl;
  CMicSession& s = *links_.session;
  choice_ = 0;
  if (s.transmittedLight != nullptr) {
    std::uint32_t err = 0;
    const int t = s.kyr().TrdGetTopLensType(s.transmittedLight, &err);
    choice_ = t == 2 ? 1 : t == 3 ? 2 : 0;
  }
  int i = 0;
  // The counter runs along with the buttons, so their order here must match the numbering of
  // choice_.
  for (qzui::ControlId id : {kTypeDry, kTypeOil, kTypeR15}) view_.SetCheck(id, choice_ == i++ ? 1 : 0);
}

void CTRDsetup::OnNotify(const qzui::Notification& n) {
  using namespace trdctl;
  if (n.code != qzui::NotifyCode::Clicked) return;
  if (n.id == kHelp) return ShowSheetHelp(links_, 184);
  // Ids that are not type buttons give 0 and are ignored. For the third button type 3 is sent and
  // choice_ becomes 2.
  const int type = n.id == kTypeDry ? 1 : n.id == kTypeOil ? 2 : n.id == kTypeR15 ? 3 : 0;
  if (type == 0) return;
  choice_ = type - 1;
  CMicSession& s = *links_.session;
  std::uint32_t err = 0;
  s.kyr().TrdSetTopLensType(s.transmittedLight, type, &err);
  s.ReportIfFailed(err);
}

// ---- Sheet -----------------------------------------------------------------------------------------

CTRDsheet::CTRDsheet() = default;

void CTRDsheet::InitSheet() {
  CMicSession& s = *links().session;
  // InitSheet can run again: the pages are added once, while title, mode and links are renewed.
  if (!pagesAdded_) {
    pagesAdded_ = true;
    AddSheetPage(&control_, "Control");
    // PE family stands offer no top lens, so they get no page for its type.
    if (!s.IsPeFamilyStand()) AddSheetPage(&setup_, "Setup");
  }
  std::uint32_t err = 0;
  hardwareMode_ = s.kyr().TrdGetHardwareMode(s.transmittedLight, &err);
  // A failed read becomes -1, so that it cannot pass for 0, the demo mode.
  if (s.ReportIfFailed(err)) hardwareMode_ = -1;
  std::string title = Text(s.ui(), text::kTransmittedLightModule);
  if (hardwareMode_ == 0) title += " - " + Text(s.ui(), text::kDemoMode);
  sheet().SetTitle(title);
  // Both pages get the links, even if the setup page was not added.
  control_.SetLinks(links());
  setup_.SetLinks(links());
}

}  // namespace pelvoran
