// The motorised GYV tube's main setup page and the photo-TV module page.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app_common/setup_data/stand_types.h"
#include "control/sheets/tube/tube_sheet.h"
#include "control/shell/main_dialog.h"
#include "control/stand_setup_data.h"
#include "control/user_settings.h"

namespace pelvoran {

namespace {

// Runs two tube pages: one picks the eyepiece, the connected top and the port of a motorised tube,
// the other the adapter, changer and camera chip of the photo-TV module. Both work on the exit
// records of the stand setup data, exits[1] for the eyepiece and exits[0] for the top. The first
// page stores each choice at once; choosing a tab moves the prism and then reads its position
// back. The photo-TV page loads its controls in OnSetActive, and OnKillActive compares them with
// the loaded state and writes what changed.
std::vector<qzui::ControlId> Ids(const std::array<qzui::ControlId, 5>& ids) { return {ids.begin(), ids.end()}; }

// Port id -> label string.
std::int32_t PortLabelId(int port) {
  // Indexed by the port id, the first number of a ports_ pair, not by tab or prism position. Port
  // 5 gives 59254; an id outside 0 to 6 gives 0.
  static const std::int32_t kLabels[] = {59169, 59168, 59242, 59244, 59243, 59254, 59255};
  return port >= 0 && port < 7 ? kLabels[port] : 0;
}

// The order gives the radio values: adapter 0 is 0.25 x and 1 is 0.37 x, changer 0 is 2.5 x and 1
// is 3.2 x. OnKillActive turns these values into record fields and a factor number, so another
// order would change what is stored.
const std::vector<qzui::ControlId> kAdapters{tubeids::kPtmAdapters.begin(), tubeids::kPtmAdapters.end()};
const std::vector<qzui::ControlId> kChangers{tubeids::kPtmChangers.begin(), tubeids::kPtmChangers.end()};

}  // namespace

// ---- Motorised main setup ------------------------------------------------------------------

CGYVMotSetup::CGYVMotSetup() : CGYVmainPage(339, 339) {
  using namespace tubeids;
  // Must be set before TopIds() is used below: it limits the group to the first three tops, the
  // ones this page declares.
  topButtons_ = 3;
  for (qzui::ControlId id : kGyvEyepieces) view_.Declare(id, qzui::ControlKind::RadioButton);
  for (int i = 0; i < 3; ++i) view_.Declare(kTops[static_cast<std::size_t>(i)], qzui::ControlKind::RadioButton);
  view_.DeclareRadioGroup(Ids(kGyvEyepieces));
  view_.DeclareRadioGroup(TopIds());
  view_.Declare(kPortTabs, qzui::ControlKind::TabRow);
  for (qzui::ControlId id : {kSensorText, kSensorGroup, kSensorLabel, kMotTopGroup})
    view_.Declare(id, qzui::ControlKind::Static);
  view_.Declare(kHelp, qzui::ControlKind::PushButton);
  view_.SetText(kSensorText, "???");
  view_.SetText(kSensorGroup, "Sensor");
  view_.SetText(kSensorLabel, "Status:");
  view_.SetText(kMotTopGroup, "Select connected tube top");
  const char* tops[] = {" no top", " vertical eyepiece tube ", " switchable eyepiece tube "};
  for (int i = 0; i < 3; ++i) view_.SetText(kTops[static_cast<std::size_t>(i)], tops[i]);
  view_.SetText(kHelp, "Help");
  view_.SetHandler([this](const qzui::Notification& n) {
    if (n.id == kPortTabs && n.code == qzui::NotifyCode::SelectionChanged) return OnSelchangePortTabs();
    if (n.code != qzui::NotifyCode::Clicked) return;
    // The page has no Help handler: the application's default help.
    if (n.id == kHelp) return links_.mainDialog != nullptr ? links_.mainDialog->OnHelp() : void();
    for (std::size_t i = 0; i < kGyvEyepieces.size(); ++i)
      if (n.id == kGyvEyepieces[i]) return OnEyepiece(static_cast<int>(i));
    for (int i = 0; i < 3; ++i)
      if (n.id == kTops[static_cast<std::size_t>(i)]) return OnTop(i);
  });
}

void CGYVMotSetup::SetSessionAndSetupData(CMicSession* session, CStandSetupData* data) {
  links_.session = session;
  links_.setupData = data;
}

// Widens short tab labels: a text of 4 characters grows to 13, one of 10 or more stays as it is.
std::string CGYVMotSetup::PortLabel(const std::string& text) {
  return text.size() < 10 ? text + std::string(9, ' ') : text;
}

void CGYVMotSetup::OnInitDialog() {
  using namespace tubeids;
  CMicSession* s = session();
  const int stand = StandType();
  // Filled once, when a session first exists. Each pair is port id, then prism position, so on the
  // first two stands tab 0 means port 0 at prism position 3.
  if (!tableSet_ && s != nullptr) {
    if (stand == qzsetup::kStandKev2 || stand == qzsetup::kStandHu2)
      ports_ = {{0, 3}, {1, 2}, {2, 1}};
    else if (stand == qzsetup::kStandUjo2)
      ports_ = {{0, 3}, {5, 1}, {4, 2}, {6, 4}};
    tableSet_ = true;
  }
  if (stand == qzsetup::kStandUjo2) ShowAll({kSensorText, kSensorLabel, kSensorGroup}, false);
  // Without a motorised switcher this stand keeps just the pairs {0, 3} and {5, 1}. The cut lasts,
  // because tableSet_ stops the table from being filled again.
  if (stand == qzsetup::kStandUjo2 && s != nullptr && !s->HasMotorizedPortSwitcher() && ports_.size() >= 2)
    ports_.resize(2);
  view_.ResetContent(kPortTabs);
  // Tabs are added in table order, so a tab index is also an index into ports_;
  // OnSelchangePortTabs and ReadPort rely on that.
  for (std::size_t i = 0; i < ports_.size(); ++i) {
    view_.AddString(kPortTabs, PortLabel(Text(PortLabelId(ports_[i].first))));
    view_.SetItemImage(kPortTabs, static_cast<int>(i), ports_[i].first);  // image by port id
  }
  const int code = TubeCode();
  // "Unknown" stands until OnSetActive reads the sensor; with any other tube code the sensor
  // controls are hidden.
  if (code == 102 || code == 103) view_.SetText(kSensorText, "Unknown");
  else ShowAll({kSensorGroup, kSensorLabel, kSensorText}, false);
  ReadPort();
  // Arms one rebuild of the information dialog, which the first eyepiece choice uses up.
  if (data() != nullptr) rebuildOnce_ = 1;
  if (stand == qzsetup::kStandKev2 || stand == qzsetup::kStandHu2)
    ShowAll({kTops[0], kTops[1], kTops[2], kMotTopGroup}, false);
  eyepieces_.Load(&view_, Ids(kGyvEyepieces), 5, -1);
}

void CGYVMotSetup::OnSetActive() {
  using namespace tubeids;
  FirstActivation();
  if (data() != nullptr) {
    // The magnification text of the visual exit picks the button. Unlike CGYVsetup, this page does
    // not fall back to "10.0" when the list lacks the value.
    eyepiece_ = eyepieces_.FindValue(data()->exits[1].magnificationText.c_str());
    SetRadio(Ids(kGyvEyepieces), eyepiece_);
  }
  CMicSession* s = session();
  const int code = TubeCode();
  if (s != nullptr && s->tube != nullptr && StandType() != qzsetup::kStandUjo2 && (code == 102 || code == 103)) {
    std::uint32_t err = 0;
    const int mode = s->kyr().TubGetSensorMode(s->tube, &err);
    view_.SetText(kSensorText, mode == 0 ? Text(59250) : mode == 1 ? Text(59251) : mode == 2 ? Text(59252) : "");
  }
}

// Puts the choice into the visual exit, writes it and refreshes the information dialog. When the
// list has no value or key for the button, that field of the record keeps its content.
void CGYVMotSetup::OnEyepiece(int n) {
  CStandSetupData* d = data();
  if (d == nullptr) return;
  eyepiece_ = n;
  TubeExitRecord& visual = d->exits[1];
  if (const std::string* value = eyepieces_.GetValueText(n)) visual.magnificationText = *value;
  if (const std::string* key = eyepieces_.GetKey(n)) visual.constantAdapterName = *key;
  // If the write fails, the button goes back to whatever the record's magnification text names
  // after the call.
  if (!d->WriteTubeExitData(1)) {
    eyepiece_ = eyepieces_.FindValue(visual.magnificationText.c_str());
    SetRadio(Ids(tubeids::kGyvEyepieces), eyepiece_);
  }
  if (CTest1Dlg* main = links_.mainDialog) {
    if (rebuildOnce_) {
      main->ReinitInformationDlg();
      rebuildOnce_ = 0;
    }
    main->UpdateInformationDlg();
  }
}

void CGYVMotSetup::OnTop(int kind) {
  ChangeTop(kind);
  // Copies top_ rather than kind, because ChangeTop puts top_ back to the previous top when its
  // write fails.
  if (data() != nullptr) data()->topKind = top_;
}

// Moves the prism to the position paired with the chosen tab, if the tube accepts that position.
// ReadPort runs afterwards in either case, so after a refused move the row goes back to the tab of
// the reported position.
void CGYVMotSetup::OnSelchangePortTabs() {
  CMicSession* s = session();
  if (s == nullptr || s->tube == nullptr) return;
  const int tab = view_.CurSel(tubeids::kPortTabs);
  if (tab >= 0 && tab < static_cast<int>(ports_.size())) {
    const int position = ports_[static_cast<std::size_t>(tab)].second;
    std::uint32_t err = 0;
    const int valid = s->kyr().TubIsValidPortNo(s->tube, 1, position, &err);
    if (!s->ReportIfFailed(err) && valid) {
      err = 0;
      s->kyr().TubSetPrismPos(s->tube, 1, position, &err);
      s->ReportIfFailed(err);
    }
  }
  ReadPort();
}

void CGYVMotSetup::ReadPort() {
  CMicSession* s = session();
  if (s == nullptr || s->tube == nullptr) return;
  std::uint32_t err = 0;
  const int position = s->kyr().TubGetPrismPos(s->tube, 1, &err);
  s->ReportIfFailed(err);
  // A position that no pair holds leaves the current tab selected.
  for (std::size_t i = 0; i < ports_.size(); ++i)
    if (ports_[i].second == position) view_.SetCurSel(tubeids::kPortTabs, static_cast<int>(i));
}

bool CGYVMotSetup::RefreshPort() {
  ReadPort();
  return true;
}

// ---- Photo-TV module ---------------------------------------------------------------------

CGYVptm::CGYVptm() : TubePage(267, 267) {
  using namespace tubeids;
  for (qzui::ControlId id : {kPtmAdapters[0], kPtmAdapters[1], kPtmChangers[0], kPtmChangers[1]})
    view_.Declare(id, qzui::ControlKind::RadioButton);
  view_.DeclareRadioGroup(kAdapters);
  view_.DeclareRadioGroup(kChangers);
  view_.Declare(kPtmChipList, qzui::ControlKind::ComboBox);
  view_.Declare(kHelp, qzui::ControlKind::PushButton);
  view_.SetText(kPtmAdapters[0], "  Adapter :   special c-mount  0.25 x");
  view_.SetText(kPtmAdapters[1], "  Adapter :   special c-mount  0.37 x");
  view_.SetText(kPtmChangers[0], "  2.5 x ");
  view_.SetText(kPtmChangers[1], "  3.2 x ");
  view_.SetText(kHelp, "Help");
  view_.SetHandler([this](const qzui::Notification& n) {
    // Only the chip list needs a flag; adapter and changer are compared with their loaded values
    // in OnKillActive.
    if (n.id == kPtmChipList && n.code == qzui::NotifyCode::SelectionChanged) chipChanged_ = 1;
    if (n.id == kHelp && n.code == qzui::NotifyCode::Clicked) ShowHelp();
  });
}

int CGYVptm::StoredChanger() const {
  const int index = links_.userSettings != nullptr ? links_.userSettings->photoTvChangerIndex : 0;
  // Only 0 and 1 name a changer, so a stored 2 or -1 counts as 0 (2.5 x).
  return index == 0 || index == 1 ? index : 0;
}

// The changer the logical microscope computes with (the kit's manual
// factor, which the Information dialog uses too): 0 for 2.5 x, 1 for 3.2 x,
// -1 (nothing selected) without one.
int CGYVptm::ChangerInForce() const {
  CMicSession* s = session();
  if (s == nullptr || s->tube == nullptr) return -1;
  std::uint32_t err = 0;
  const double factor = s->kyr().TubGetMagFactor(s->tube, &err);
  if (err != 0) return -1;
  // Compared with a tolerance instead of for equality: 2.5000001 still counts as 2.5 x, while 2.6
  // matches neither factor and gives -1.
  if (std::fabs(factor - 2.5) < 1e-6) return 0;
  if (std::fabs(factor - 3.2) < 1e-6) return 1;
  return -1;
}

void CGYVptm::OnSetActive() {
  using namespace tubeids;
  chipChanged_ = 0;
  view_.ResetContent(kPtmChipList);
  CStandSetupData* d = data();
  if (d == nullptr) return;
  for (const std::string& chip : d->chipNames) view_.AddString(kPtmChipList, chip);
  view_.SetCurSel(kPtmChipList, -1);
  changer_ = ChangerInForce();
  const TubeExitRecord& top = d->exits[0];
  // Only the exact text "0.37" selects the second adapter; any other text, such as "1.0", shows
  // the first.
  adapter_ = top.magnificationText == "0.37" ? 1 : 0;
  int chip = view_.FindString(kPtmChipList, -1, top.tvCameraChipName);
  if (chip < 0) chip = view_.FindString(kPtmChipList, -1, "Undefined");
  view_.SetCurSel(kPtmChipList, chip);
  SetRadio(kAdapters, adapter_);
  SetRadio(kChangers, changer_);
}

bool CGYVptm::OnKillActive() {
  using namespace tubeids;
  CStandSetupData* d = data();
  CMicSession* s = session();
  if (d == nullptr || s == nullptr) return true;
  const int oldChanger = changer_;
  const int oldAdapter = adapter_;
  changer_ = RadioValue(kChangers);
  adapter_ = RadioValue(kAdapters);
  if (changer_ != oldChanger && changer_ >= 0) {
    if (links_.userSettings != nullptr) links_.userSettings->photoTvChangerIndex = changer_;
    std::uint32_t err = 0;
    // Factors are sent counting from 1: changer 0 (2.5 x) as 1, changer 1 (3.2 x) as 2. The user
    // settings keep the plain index, which StoredChanger hands to a later SetDefaults.
    if (s->tube != nullptr) s->kyr().TubSetMagFactor(s->tube, changer_ + 1, &err);
    if (links_.userSettings != nullptr) links_.userSettings->Save();
  }
  TubeExitRecord& top = d->exits[0];
  const bool adapterChanged = adapter_ != oldAdapter && adapter_ >= 0;
  if (adapterChanged) {
    top.magnification = adapter_ == 0 ? 0.25 : 0.37;
    top.magnificationText = adapter_ == 0 ? "0.25" : "0.37";
    top.constantAdapterName = adapter_ == 0 ? "spec.c-mount 0.25x" : "spec.c-mount 0.37x";
  }
  if (chipChanged_) {
    const int sel = view_.CurSel(kPtmChipList);
    top.tvCameraChipName = sel < 0 ? std::string("Undefined") : view_.ItemText(kPtmChipList, sel);
    // Cleared first, so that without a selected chip or a tube the sizes of the previous chip do
    // not remain.
    top.chipXSize = top.chipYSize = 0;
    if (sel >= 0 && s->tube != nullptr) {
      for (auto [key, size] : {std::pair{"ChipXSize", &top.chipXSize}, std::pair{"ChipYSize", &top.chipYSize}}) {
        char value[20] = {};
        std::uint32_t err = 0;
        s->kyr().TubGetChipData(s->tube, top.tvCameraChipName.c_str(), key, value, sizeof(value), &err);
        // The length is bounded by the buffer, in case all 20 bytes are filled without a
        // terminator. The answer "Undefined" is accepted without a message, and atof turns it into
        // 0.
        const std::string text(value, strnlen(value, sizeof(value)));
        if (err != 0 && text != "Undefined") s->ReportKyrError();
        *size = std::atof(text.c_str());
      }
    }
    top.adapterType = "ConstAdapter";
  }
  // A new changer alone does not write the record; it went to the tube and the user settings
  // above.
  if (adapterChanged || chipChanged_) {
    d->WriteTubeExitData(2);
    chipChanged_ = 0;
  }
  // Leaving this page marks the photo-TV module as the connected top, even if nothing was changed.
  d->topKind = 3;
  UpdateInformation();
  return true;
}

// Called by ChangeTop once the pages of top 3 are added. The radio buttons are not touched here;
// OnSetActive sets them from the tube's factor and the record.
void CGYVptm::SetDefaults() {
  CStandSetupData* d = data();
  CMicSession* s = session();
  if (d == nullptr || s == nullptr) return;
  changer_ = StoredChanger();
  std::uint32_t err = 0;
  if (s->tube != nullptr) s->kyr().TubSetMagFactor(s->tube, changer_ + 1, &err);
  d->exits[0].magnificationText = "0.25";  // the magnification double stays as the top change left it
  d->WriteTubeExitData(2);
  UpdateInformation();
}

}  // namespace pelvoran
