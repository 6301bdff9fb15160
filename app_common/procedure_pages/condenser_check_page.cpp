/*
 * Turns clicks on the hole buttons, the slider and the polariser pair into commands for the stand
 * and values in the settings table. A hole button loads the table into per-hole arrays, shows the
 * hole through SelectHole and then sends disc, polariser and aperture. The slider and the
 * polariser pair work the other way: they send the new value and write it back with StoreHole.
 * Both use currentHole_ as the key, so it has to be right before anything is stored. The arrays
 * are indexed by hole number, with slot 0 for no hole. Without links the page still draws but
 * sends nothing.
 */
#include "app_common/procedure_pages/condenser_check_page.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app_common/ui/data_exchange.h"

namespace qz {

using namespace checkctl;

namespace {

// Hole buttons in tab order: holes 6 .. 1.
const qzui::RadioGroup kHoleGroup{{1372, 1373, 1374, 1375, 1376, 1377}};
// The order matters: index 0 is Off and index 1 is On, so an index in this group doubles as the on
// value.
const qzui::RadioGroup kPolariserGroup{{kPolariserOff, kPolariserOn}};

constexpr qzui::ColorRef kIrisTitleText = qzui::Rgb(0, 0, 200);
constexpr qzui::ColorRef kPercentText = qzui::Rgb(0, 128, 128);
constexpr qzui::ColorRef kPolariserTitleText = qzui::Rgb(160, 0, 160);
constexpr qzui::ColorRef kHeadText = qzui::Rgb(0, 120, 0);
constexpr qzui::ColorRef kSliderThumb = qzui::Rgb(141, 182, 3);
constexpr qzui::ColorRef kSliderSelection = qzui::Rgb(255, 64, 64);
constexpr qzui::ColorRef kSliderChannel = qzui::Rgb(255, 255, 128);

bool IsHole(int hole) { return hole >= 1 && hole <= 6; }
std::size_t Slot(int hole) { return static_cast<std::size_t>(hole); }

}  // namespace

// The picture numbers do not follow the hole numbers (hole 3 gives 414, hole 4 gives 418), hence a
// table instead of a formula.
int CheckDiscPicture(int hole) {
  static constexpr int kPictures[] = {417, 416, 415, 414, 418, 412, 411};
  return hole >= 0 && hole <= 6 ? kPictures[hole] : 0;
}

// Ids run against the hole numbers: hole 1 gives 1377 and hole 6 gives 1372. Without the range
// check, hole 0 would give 1378, which is the id of the 100 % scale label.
qzui::ControlId HoleButton(int hole) { return IsHole(hole) ? 1378 - hole : 0; }

qzui::ControlId HoleLabel(int hole) { return IsHole(hole) ? 1363 - hole : 0; }

// The two ends are settled before upperPos is looked at, so 100 % gives 41 and 0 % gives 0 for any
// iris. In between the result is rounded down: with upperPos 40 the step is 2.5, so 50 % gives 20
// and 99 % gives 39. With upperPos 0, 50 % gives the fallback 23.
int AperturePercentToPosition(int percent, int upperPos) {
  if (percent >= 100) return kApertureFullyOpenPosition;
  if (percent <= 0) return 0;
  // The step per position is kept in single precision.
  const float step = upperPos != 0 ? 100.0f / static_cast<float>(upperPos) : 0.0f;
  if (step == 0.0f) return kApertureFallbackPosition;
  const double position = std::floor(static_cast<float>(percent) / step);
  // Clamped first, because converting a double outside the range of int is undefined.
  return static_cast<int>(std::clamp(position, static_cast<double>(std::numeric_limits<int>::min()),
                                     static_cast<double>(std::numeric_limits<int>::max())));
}

std::string SelectedHeadText(int head) {
  switch (head) {
    case 1: return "R1 (Dry) selected";
    case 2: return "R1 (Oil) selected";
    case 3: return "R15 selected";
    case 4: return "R23 selected";
    case 5: return "R70 selected";
    case 6: return "NONE selected";
    default: return {};
  }
}

CUJO2CondensorPPage3::CUJO2CondensorPPage3(const PageHelp& help) : CondenserPage(3, help) {
  using qzui::ControlKind;
  for (qzui::ControlId id : kHoleGroup.ids) view_.Declare(id, ControlKind::RadioButton);
  view_.DeclareRadioGroup(kHoleGroup.ids);
  const char* holeNames[] = {"BF", "K5", "K4", "K3", "PH2", "PH1"};
  for (int hole = 1; hole <= 6; ++hole) {
    view_.Declare(HoleLabel(hole), ControlKind::Static);
    view_.SetText(HoleLabel(hole), holeNames[hole - 1]);
    labels_[Slot(hole)] = holeNames[hole - 1];
  }
  view_.Declare(kSlider, ControlKind::Trackbar);
  const std::pair<qzui::ControlId, const char*> texts[] = {
      {kIrisTitle, "Aperture Iris"}, {kScale100, "100 %"}, {kScale50, "50 %"},
      {kScale0, "0 %"},              {kOpenLabel, "Open"}, {kClosedLabel, "Closed"},
      {kPercent, "50 %"},            {kPolariserTitle, "Pol-Filter Status"},
      {kHeadLabel, "R1 (Dry) selected"}};
  for (const auto& [id, text] : texts) {
    view_.Declare(id, ControlKind::Static);
    view_.SetText(id, text);
  }
  view_.Declare(kPolariserOff, ControlKind::RadioButton);
  view_.SetText(kPolariserOff, "Off");
  view_.Declare(kPolariserOn, ControlKind::RadioButton);
  view_.SetText(kPolariserOn, "On");
  view_.DeclareRadioGroup(kPolariserGroup.ids);
  view_.Declare(kHelp, ControlKind::PushButton);
  view_.SetText(kHelp, "?");
  view_.SetHandler([this](const qzui::Notification& n) { OnCommand(n); });
}

int CUJO2CondensorPPage3::HolePercent(int hole) const {
  return hole >= 0 && hole <= 6 ? holePercent_[Slot(hole)] : 0;
}

bool CUJO2CondensorPPage3::HolePolariser(int hole) const {
  return hole >= 0 && hole <= 6 && holePolariser_[Slot(hole)];
}

void CUJO2CondensorPPage3::UpdateData(bool fromControls) {
  if (fromControls) {
    holeButtonIndex_ = qzui::CheckedIndex(view_, kHoleGroup);
    polariserIndex_ = qzui::CheckedIndex(view_, kPolariserGroup);
  } else {
    qzui::CheckIndex(view_, kHoleGroup, holeButtonIndex_);
    qzui::CheckIndex(view_, kPolariserGroup, polariserIndex_);
  }
}

// The slider's range is set and the table loaded before SelectHole, which positions the slider
// from the loaded percentage.
void CUJO2CondensorPPage3::OnInitDialog() {
  labels_[1] = "BF";
  view_.SetRange(kSlider, 0, 100);
  view_.SetTicFreq(kSlider, 10);
  decor_.SetTextColor(kIrisTitle, kIrisTitleText);
  decor_.SetTextColor(kPercent, kPercentText);
  decor_.SetTextColor(kPolariserTitle, kPolariserTitleText);
  decor_.SetTextColor(kHeadLabel, kHeadText);
  decor_.SetThumbColor(kSlider, kSliderThumb);
  decor_.SetSelectionColor(kSlider, kSliderSelection);
  decor_.SetChannelColor(kSlider, kSliderChannel);
  decor_.SetPicture(kOpenPicture, kIrisOpenBitmap);
  decor_.SetPicture(kClosedPicture, kIrisClosedBitmap);
  decor_.SetPicture(kPolariserPicture, kPolariserOutBitmap);
  decor_.SetPicture(kDiscPicture, CheckDiscPicture(0));
  holePolariser_[0] = false;
  LoadFromTable();
  SelectHole(1);
}

void CUJO2CondensorPPage3::LoadFromTable() {
  if (!Linked()) return;
  const int head = SelectedHead();
  for (int hole = 1; hole <= 6; ++hole) {
    // Hole 1 is skipped, so it keeps its fixed label "BF" whatever description the table holds.
    if (hole >= 2) labels_[Slot(hole)] = table_->GetDescription(head, hole);
    holePercent_[Slot(hole)] = table_->GetAperturIris(head, hole);
    holePolariser_[Slot(hole)] = table_->GetPolarisator(head, hole);
  }
  for (int hole = 1; hole <= 6; ++hole) view_.SetText(HoleLabel(hole), labels_[Slot(hole)]);
}

// Writes under currentHole_, taking the percentage from currentPercent_ but the polariser from the
// hole's array slot, so callers update both first. holePercent_ is left alone here and follows at
// the next LoadFromTable.
void CUJO2CondensorPPage3::StoreHole() {
  if (!Linked()) return;
  const int head = SelectedHead();
  table_->SetAperturIris(head, currentHole_, currentPercent_);
  table_->SetPolarisator(head, currentHole_, holePolariser_[Slot(currentHole_)]);
  table_->SetNumber(head, currentHole_, currentHole_);
}

void CUJO2CondensorPPage3::ShowPercent() { view_.SetText(kPercent, std::to_string(currentPercent_) + " %"); }

// Changes the display and the page's own state; it neither moves the stand nor writes the table.
// The slider runs upside down: 30 % is set as position 70 and read back as 100 - 70 = 30. Hole 0
// has no percentage of its own, so the slider and label colours stay as they were and
// currentPercent_ comes from the slider's present position.
void CUJO2CondensorPPage3::SelectHole(int hole) {
  if (hole < 0 || hole > 6) return;
  if (IsHole(hole)) view_.SetPos(kSlider, 100 - holePercent_[Slot(hole)]);
  decor_.SetPicture(kDiscPicture, CheckDiscPicture(hole));
  currentHole_ = hole;
  if (IsHole(hole)) {
    for (int h = 1; h <= 6; ++h) decor_.SetTextColor(HoleLabel(h), h == hole ? kCurrentHoleText : kHoleText);
  }
  currentPercent_ = 100 - view_.Pos(kSlider);
  ShowPercent();
  const bool in = holePolariser_[Slot(hole)];
  decor_.SetPicture(kPolariserPicture, in ? kPolariserInBitmap : kPolariserOutBitmap);
  polariserIndex_ = in ? 1 : 0;
  UpdateData(false);
}

void CUJO2CondensorPPage3::ApplyAperture(int percent) {
  if (!Linked()) return;
  // The upper position is asked for on each call, so the conversion uses the iris limit the table
  // reports at that moment.
  table_->MicSetAperturePos(AperturePercentToPosition(percent, table_->MicGetApertureUpperPos()));
}

void CUJO2CondensorPPage3::ShowStandHole() {
  LoadFromTable();
  const int position = table_->MicGetCondensorDiscPos();
  // A position outside 0..6 becomes 0, which keeps the array accesses in SelectHole within bounds.
  currentHole_ = position >= 0 && position <= 6 ? position : 0;
  SetActivePageNumber();
  // The buttons are grouped from hole 6 down to hole 1, so hole 6 is index 0 and hole 1 is index
  // 5. SelectHole passes this index to the buttons, so it is set first.
  if (IsHole(currentHole_)) holeButtonIndex_ = 6 - currentHole_;
  SelectHole(currentHole_);
}

void CUJO2CondensorPPage3::OnPageActive() {
  if (!Linked()) return;
  const std::string head = SelectedHeadText(SelectedHead());
  if (!head.empty()) view_.SetText(kHeadLabel, head);
  ShowStandHole();
}

void CUJO2CondensorPPage3::OnShowWindow(bool show) {
  // A page being hidden leaves the active-page number to the page shown.
  if (show && Linked()) ShowStandHole();
}

void CUJO2CondensorPPage3::OnCommand(const qzui::Notification& n) {
  // Help is handled ahead of the link check, so it also works on a page with no table.
  if (n.code == qzui::NotifyCode::Clicked && n.id == kHelp) return help_.Show(kCondenserCheckHelp);
  if (!Linked()) return;
  if (n.code == qzui::NotifyCode::Scroll) return OnVScroll(n.id);
  if (n.code != qzui::NotifyCode::Clicked) return;
  if (n.id == kPolariserOff) return OnPolariser(0);
  if (n.id == kPolariserOn) return OnPolariser(1);
  for (int hole = 1; hole <= 6; ++hole)
    if (n.id == HoleButton(hole)) return OnHoleButton(hole);
}

// Loads first so that values stored since the last load, such as a slider change, are not replaced
// by old array contents. SelectHole must run before ApplyAperture, because it sets the
// currentPercent_ that is sent.
void CUJO2CondensorPPage3::OnHoleButton(int hole) {
  LoadFromTable();
  currentHole_ = hole;
  holeButtonIndex_ = 6 - hole;
  SelectHole(hole);
  table_->MicSetCondDiskPos(hole);
  table_->MicSetPolarizer(holePolariser_[Slot(hole)] ? 1 : 0);
  ApplyAperture(currentPercent_);
}

void CUJO2CondensorPPage3::OnVScroll(qzui::ControlId id) {
  if (id == kSlider) {
    currentPercent_ = 100 - view_.Pos(kSlider);
    ShowPercent();
    ApplyAperture(currentPercent_);
  }
  StoreHole();
}

// The button is checked first because UpdateData(true) reads polariserIndex_ back from the
// controls. The array slot is set before StoreHole, which takes the polariser value from there.
void CUJO2CondensorPPage3::OnPolariser(int on) {
  qzui::CheckIndex(view_, kPolariserGroup, on);  // the pair is one auto radio group
  table_->MicSetPolarizer(on);
  holePolariser_[Slot(currentHole_)] = on != 0;
  decor_.SetPicture(kPolariserPicture, on != 0 ? kPolariserInBitmap : kPolariserOutBitmap);
  UpdateData(true);
  StoreHole();
  table_->MicSetPolarizer(holePolariser_[Slot(currentHole_)] ? 1 : 0);
}

// The first pass merely takes the copy, as TableChanged stays false until TakeCopy has run once.
// The page's own writes also make the table differ from the copy, so the next pass reloads them.
void CUJO2CondensorPPage3::UpdateComponent() {
  if (!Linked() || !IsActivePage()) return;
  if (TableChanged()) {
    LoadFromTable();
    UpdateData(false);
  }
  TakeCopy();
}

}  // namespace qz
