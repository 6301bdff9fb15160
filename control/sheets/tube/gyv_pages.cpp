// The GYV tube's main setup page and its camera exit pages.
#include <cstdlib>
#include <cstring>

#include "app_common/setup_data/stand_types.h"
#include "control/sheets/tube/tube_sheet.h"
#include "control/shell/main_dialog.h"
#include "control/stand_setup_data.h"

namespace pelvoran {

namespace {

// Lets the user choose the eyepiece and the top of the tube and describe how its camera exits are
// used. On the main page, ChangeTop resets the exit records, writes them and has the sheet swap
// the exit pages to match the top. An exit page loads its record in OnSetActive, holds the choice
// in usage_, adapter_ and mount_ while it is shown, and stores it in OnKillActive if the user
// changed something. The pages share the exit records and topKind of the setup data, so the order
// of writing and page swapping matters.
std::vector<qzui::ControlId> Ids(const std::array<qzui::ControlId, 5>& ids) { return {ids.begin(), ids.end()}; }

// Gives the name a record stores for a top kind. FirstActivation maps the names back to numbers,
// so both must change together. Kind 0 and unknown kinds give "NoTop".
const char* TopTypeOf(int kind) {
  switch (kind) {
    case 1: return "VerticalEyepieceTube";
    case 2: return "SwitchableEyepieceTube";
    case 3: return "PhotoTVModule";
    default: return "NoTop";
  }
}

// The positions are the values of usage_, adapter_ and mount_: adapter 1 is the vario adapter,
// mount 1 is 4 x.
const std::vector<qzui::ControlId> kUsage{tubeids::kUnused, tubeids::kTvExit};
const std::vector<qzui::ControlId> kAdapter{tubeids::kConstAdapter, tubeids::kVarioAdapter};
const std::vector<qzui::ControlId> kMount{tubeids::kMount1x, tubeids::kMount4x};

}  // namespace

// ---- Main setup ------------------------------------------------------------------------

std::vector<qzui::ControlId> CGYVmainPage::TopIds() const {
  // The index in this list is the top kind. topButtons_ must not exceed the size of kTops, or the
  // range would run past its end.
  return {tubeids::kTops.begin(), tubeids::kTops.begin() + topButtons_};
}

// After a change of top the dialog is rebuilt and then updated once more, so that the rebuilt
// dialog shows current data. Without a main dialog a pending rebuild is dropped.
void CGYVmainPage::InformationRefresh() {
  CTest1Dlg* main = links_.mainDialog;
  if (main == nullptr) {
    rebuild_ = 0;
    return;
  }
  main->UpdateInformationDlg();
  if (rebuild_) {
    main->ReinitInformationDlg();
    main->UpdateInformationDlg();
    rebuild_ = 0;
  }
}

// Takes the stored top over from exits[0] once and adds its exit pages. Without setup data the
// flag stays set, so a later activation tries again. An unknown type name counts as 0, no top.
void CGYVmainPage::FirstActivation() {
  CStandSetupData* d = data();
  if (!firstActivation || d == nullptr) return;
  const std::string& type = d->exits[0].topType;
  top_ = type == "VerticalEyepieceTube" ? 1 : type == "SwitchableEyepieceTube" ? 2 : type == "PhotoTVModule" ? 3 : 0;
  d->topKind = top_;
  SetRadio(TopIds(), top_);
  if (top_ >= 1 && sheet_ != nullptr) sheet_->AddExitPages(top_);
  firstActivation = 0;
}

// Returns true only when the new top was written and the pages were swapped. The record is written
// before the sheet is touched, so a failed write leaves the pages as they were. Going from 0 to 2,
// for example, marks both exits present, writes with kinds 2 and 3, removes no pages and adds
// those of top 2.
bool CGYVmainPage::ChangeTop(int kind) {
  CStandSetupData* d = data();
  const int previous = top_;
  top_ = kind;
  SetRadio(TopIds(), top_);
  // The button is already set here, so choosing the current top again does nothing more. Without
  // setup data only top_ and the button change.
  if (kind == previous || d == nullptr) return false;
  rebuild_ = 1;
  TubeExitRecord& top = d->exits[0];
  TubeExitRecord& back = d->exits[2];
  top.present = kind == 0 ? 0 : 1;
  // Only the switchable tube has a back exit: kind 0 gives 0 for top and back, kind 1 gives 1 and
  // 0, kind 2 gives 1 and 1.
  back.present = kind == 2 ? 1 : 0;
  // Neutral values, so that no adapter or chip of the previous top carries over to the new one.
  const auto reset = [](TubeExitRecord& record, const std::string& topType) {
    record.topType = topType;
    record.adapterType = "NoAdapter";
    record.magnificationText = "1.0";
    record.magnification = 1.0;
    record.constantAdapterName = "Undefined";
    record.tvCameraChipName = "Undefined";
  };
  reset(top, TopTypeOf(kind));
  // The argument is not the record index: 2 goes with exits[0] here and 3 with exits[2] below,
  // while OnEyepiece uses 1 for exits[1].
  if (!d->WriteTubeExitData(2)) {
    // Not written: the top stays as the kit holds it.
    top_ = previous;
    // The same rule as above, applied to the previous top: a failed change from 1 to 2 sets
    // back.present to 0 again.
    top.present = previous == 0 ? 0 : 1;
    back.present = previous == 2 ? 1 : 0;
    SetRadio(TopIds(), top_);
    InformationRefresh();
    return false;
  }
  InformationRefresh();
  if (kind == 2) {
    reset(back, "SwitchableEyepieceTube");
    d->WriteTubeExitData(3);
    InformationRefresh();
  } else if (session() != nullptr && session()->tube != nullptr) {
    std::uint32_t err = 0;
    // Tops without a back exit ask for its deletion, so that one made for a switchable tube does
    // not stay behind.
    session()->kyr().TubDeleteExit(session()->tube, "GYV_BACK_EXIT", &err);
  }
  for (TubeExitRecord* record : {&top, &back}) {
    record->chipXSize = record->chipYSize = 0;
    record->tvCameraChipName = "Undefined";
  }
  d->topKind = kind;
  if (sheet_ != nullptr) {
    // The old pages go before the new ones come; kind 0 has no pages on either side.
    if (previous != 0) sheet_->RemoveExitPages(previous);
    if (kind >= 1 && kind <= 3) sheet_->AddExitPages(kind);
    // Has to follow the reset above, which leaves the text "1.0"; SetDefaults puts "0.25" in its
    // place and writes the record again.
    if (kind == 3) sheet_->ptmPage().SetDefaults();
  }
  InformationRefresh();
  return true;
}

CGYVsetup::CGYVsetup() : CGYVmainPage(264, 264) {
  using namespace tubeids;
  for (qzui::ControlId id : kGyvEyepieces) view_.Declare(id, qzui::ControlKind::RadioButton);
  for (qzui::ControlId id : kTops) view_.Declare(id, qzui::ControlKind::RadioButton);
  view_.DeclareRadioGroup(Ids(kGyvEyepieces));
  view_.DeclareRadioGroup({kTops.begin(), kTops.end()});
  view_.Declare(kTopGroup, qzui::ControlKind::Static);
  view_.Declare(kTopText, qzui::ControlKind::Static);
  view_.Declare(kHelp, qzui::ControlKind::PushButton);
  view_.SetText(kTopGroup, "Top exit");
  view_.SetText(kTopText, "Please select the connected top :");
  const char* tops[] = {" no top", " vertical eyepiece tube ", " switchable eyepiece tube ",
                        " Photo-TV-Module  (PTM)"};
  for (std::size_t i = 0; i < kTops.size(); ++i) view_.SetText(kTops[i], tops[i]);
  view_.SetText(kHelp, "Help");
  view_.SetHandler([this](const qzui::Notification& n) {
    if (n.code != qzui::NotifyCode::Clicked) return;
    if (n.id == kHelp) return ShowHelp();
    for (std::size_t i = 0; i < kGyvEyepieces.size(); ++i)
      if (n.id == kGyvEyepieces[i]) return OnEyepiece(static_cast<int>(i));
    for (std::size_t i = 0; i < kTops.size(); ++i)
      if (n.id == kTops[i]) return OnTop(static_cast<int>(i));
  });
}

void CGYVsetup::OnInitDialog() {
  using namespace tubeids;
  rebuild_ = 0;
  // Has to come before the FindValue calls, which search the loaded values.
  eyepieces_.Load(&view_, Ids(kGyvEyepieces), 5, -1);
  if (data() != nullptr) {
    eyepiece_ = eyepieces_.FindValue(data()->exits[1].magnificationText.c_str());
    // Only the selection falls back to 10.0 here; OnSetActive is what puts it into the record.
    if (eyepiece_ == -1) eyepiece_ = eyepieces_.FindValue("10.0");
  }
  top_ = 0;
  const int stand = StandType();
  const int code = TubeCode();
  if (stand == qzsetup::kStandOska || stand == qzsetup::kStandNewerOska || stand == qzsetup::kStandPe ||
      stand == qzsetup::kStandPej || stand == qzsetup::kStandUjo2)
    view_.Show(kTops[3], false);
  if (stand == qzsetup::kStandGyv) {
    view_.Show(kTops[3], false);
    view_.SetText(kTops[2], " dichromatic beamsplitter");
  }
  if (code == 4 || code == 31) {
    ShowAll({kTopGroup, kTopText, kTops[0], kTops[1], kTops[2], kTops[3]}, false);
    // ChangeTop ignores a kind equal to top_, so top_ is made 2 first to let the request for 0
    // count as a change. With these tube codes the user gets no choice of top.
    top_ = 2;
    OnTop(0);
  }
  // Leaves "no top" and the vertical eyepiece tube to choose from.
  if (code == 30) ShowAll({kTops[2], kTops[3]}, false);
  SetRadio(TopIds(), top_);
  SetRadio(Ids(kGyvEyepieces), eyepiece_);
}

void CGYVsetup::OnSetActive() {
  CStandSetupData* d = data();
  if (d == nullptr) return;
  FirstActivation();
  eyepiece_ = eyepieces_.FindValue(d->exits[1].magnificationText.c_str());
  // A stored value that the list lacks is replaced by 10.0, and OnEyepiece writes it too. If the
  // list has no 10.0 either, the selection stays at -1 and the record is left alone.
  if (eyepiece_ == -1) {
    const int ten = eyepieces_.FindValue("10.0");
    if (ten != -1) OnEyepiece(ten);
  }
  SetRadio(Ids(tubeids::kGyvEyepieces), eyepiece_);
}

// The button follows even without setup data. After a failed write it is set again from the
// record's magnification text.
void CGYVsetup::OnEyepiece(int n) {
  CStandSetupData* d = data();
  eyepiece_ = n;
  SetRadio(Ids(tubeids::kGyvEyepieces), eyepiece_);
  if (d == nullptr) return;
  TubeExitRecord& visual = d->exits[1];
  if (const std::string* value = eyepieces_.GetValueText(n)) visual.magnificationText = *value;
  if (const std::string* key = eyepieces_.GetKey(n)) visual.constantAdapterName = *key;
  if (!d->WriteTubeExitData(1)) {
    eyepiece_ = eyepieces_.FindValue(visual.magnificationText.c_str());
    SetRadio(Ids(tubeids::kGyvEyepieces), eyepiece_);
  }
  InformationRefresh();
}

// ---- Exit pages --------------------------------------------------------------------------

CGYVexitPage::CGYVexitPage(const Member& member) : TubePage(member.dialog, 265), member_(member) {
  using namespace tubeids;
  for (qzui::ControlId id : {kUnused, kTvExit, kConstAdapter, kVarioAdapter, kMount1x, kMount4x})
    view_.Declare(id, qzui::ControlKind::RadioButton);
  view_.DeclareRadioGroup(kUsage);
  view_.DeclareRadioGroup(kAdapter);
  view_.DeclareRadioGroup(kMount);
  view_.Declare(kAdapterList, qzui::ControlKind::ComboBox);
  view_.Declare(kChipList, qzui::ControlKind::ComboBox);
  view_.Declare(kVarioSpin, qzui::ControlKind::Spin);
  view_.Declare(kVarioEdit, qzui::ControlKind::Edit);
  view_.Declare(kChipLabel, qzui::ControlKind::Static);
  view_.Declare(kMountFrame, qzui::ControlKind::Static);
  view_.Declare(kHelp, qzui::ControlKind::PushButton);
  view_.SetText(kUnused, " Unused or photo exit  (magnification 1x)  ");
  view_.SetText(kTvExit, " Use as TV exit with :");
  view_.SetText(kConstAdapter, " Const. adapter :");
  view_.SetText(kVarioAdapter, " Vario TV adapter :");
  view_.SetText(kMount1x, " 1 x  ");
  view_.SetText(kMount4x, " 4 x  ");
  view_.SetText(kChipLabel, "Chip type of camera :");
  view_.SetText(kHelp, "Help");
  // Hidden from the start; OnInitDialog shows them on the GYV stand only.
  for (qzui::ControlId id : {kMount1x, kMount4x, kMountFrame}) view_.Show(id, false);
  view_.SetHandler([this](const qzui::Notification& n) {
    // Help and leaving the edit change nothing.
    if (n.id != kHelp && n.code != qzui::NotifyCode::KillFocus) userChanged_ = true;
    // Handled before the test for clicks, which would drop scroll events.
    if (n.id == kVarioSpin && n.code == qzui::NotifyCode::Scroll) {
      if (stepper_ != nullptr) {
        stepper_->OnScroll(n.scrollCode, n.position);
        ShowStepper();
      }
      return;
    }
    // List selections and typing in the edit end here: they have set userChanged_, and WriteRecord
    // later reads the controls themselves.
    if (n.code != qzui::NotifyCode::Clicked) return;
    switch (n.id) {
      case kUnused:
        DisableAll();
        usage_ = 0;
        break;
      case kTvExit:
        usage_ = 1;
        EnableForTv();
        break;
      case kConstAdapter: OnConstAdapter(); break;
      case kVarioAdapter: OnVario(); break;
      case kMount1x: OnMount(0); break;
      case kMount4x: OnMount(1); break;
      case kHelp: ShowHelp(); break;
      default: break;
    }
  });
}

// The page owns the stepper that OnInitDialog creates.
CGYVexitPage::~CGYVexitPage() { qzui::ReleaseScrollStepper(stepper_); }

// Uses data() without a test, so a caller must have checked it, as OnSetActive and WriteRecord do.
TubeExitRecord& CGYVexitPage::Record() const { return data()->exits[static_cast<std::size_t>(member_.record)]; }

void CGYVexitPage::ShowStepper() {
  if (stepper_ != nullptr) view_.SetText(tubeids::kVarioEdit, CATUBEcameraExit::VarioText(stepper_->Value()));
}

// Refilling loses the selection, which is why OnSetActive looks up the record's names again
// afterwards. Pages with firstEntries start on entry 0 of both lists.
void CGYVexitPage::FillLists() {
  using namespace tubeids;
  view_.ResetContent(kAdapterList);
  view_.ResetContent(kChipList);
  if (data() == nullptr) return;
  for (const std::string& name : data()->constAdapterNames) view_.AddString(kAdapterList, name);
  for (const std::string& name : data()->chipNames) view_.AddString(kChipList, name);
  if (member_.firstEntries) {
    view_.SetCurSel(kAdapterList, 0);
    view_.SetCurSel(kChipList, 0);
  }
}

void CGYVexitPage::OnInitDialog() {
  using namespace tubeids;
  FillLists();
  usage_ = 0;
  adapter_ = 0;
  DisableAll();
  stepper_ = qzui::CreateScrollStepper(StandType());
  if (stepper_ != nullptr) stepper_->SetValue(136);
  if (StandType() == qzsetup::kStandGyv) {
    view_.SetText(kVarioAdapter, Text(403).empty() ? " Special parfocal c-mount: " : Text(403));
    // On this stand the fixed 1 x and 4 x mounts take the place of the vario edit and its spin
    // control.
    ShowAll({kVarioEdit, kVarioSpin}, false);
    ShowAll({kMount1x, kMount4x, kMountFrame}, true);
  }
  SetRadio(kUsage, usage_);
  SetRadio(kAdapter, adapter_);
  SetRadio(kMount, mount_);
}

// The usage buttons and Help stay enabled, so the user can still switch the exit to TV use.
void CGYVexitPage::DisableAll() {
  using namespace tubeids;
  EnableAll({kAdapterList, kChipList, kVarioSpin, kVarioEdit, kChipLabel, kConstAdapter, kVarioAdapter, kMount1x,
             kMount4x, kMountFrame},
            false);
}

// Enables what both adapter kinds share, then lets the handler of the current adapter_ narrow the
// controls to those that apply. On the GYV stand a mount_ of -1 leaves both mounts unselected.
void CGYVexitPage::EnableForTv() {
  using namespace tubeids;
  EnableAll({kChipList, kChipLabel, kConstAdapter, kVarioAdapter}, true);
  if (adapter_ == 0) {
    OnConstAdapter();
  } else if (adapter_ == 1) {
    if (StandType() != qzsetup::kStandGyv)
      OnVario();
    else if (mount_ == 0) OnMount(0);
    else if (mount_ == 1) OnMount(1);
    EnableAll({kMount1x, kMount4x, kMountFrame}, true);
  }
}

void CGYVexitPage::OnConstAdapter() {
  using namespace tubeids;
  EnableAll({kAdapterList, kChipLabel}, true);
  EnableAll({kVarioSpin, kVarioEdit}, false);
  adapter_ = 0;
  SetRadio(kAdapter, adapter_);
  // Falls back to the first entry, because WriteRecord stores no adapter name or magnification
  // without a selection.
  if (view_.CurSel(kAdapterList) < 0) view_.SetCurSel(kAdapterList, 0);
  if (view_.CurSel(kChipList) < 0) view_.SetCurSel(kChipList, 0);
  EnableAll({kMount1x, kMount4x, kMountFrame}, false);
}

void CGYVexitPage::OnVario() {
  using namespace tubeids;
  EnableAll({kAdapterList, kChipLabel}, false);
  adapter_ = 1;
  SetRadio(kAdapter, adapter_);
  // A mount not chosen yet becomes 1 x; on the GYV stand WriteRecord would store no mount data for
  // -1.
  if (mount_ == -1 && !member_.dialog192) {
    mount_ = 0;
    SetRadio(kMount, mount_);
  }
  if (StandType() != qzsetup::kStandGyv) {
    EnableAll({kVarioSpin, kVarioEdit}, true);
    if (member_.dialog192) ShowStepper();
    if (view_.Text(kVarioEdit).empty() && stepper_ != nullptr) {
      // The stepper counts hundredths, so 100 stands for a magnification of 1.
      stepper_->SetValue(100);
      ShowStepper();
    }
    if (view_.CurSel(kChipList) < 0) view_.SetCurSel(kChipList, 0);
    view_.Enable(kChipLabel, true);
  } else {
    EnableAll({kChipLabel, kMount1x, kMount4x, kMountFrame}, true);
  }
}

// Despite its name, factor is the button index: 0 for 1 x, 1 for 4 x.
void CGYVexitPage::OnMount(int factor) {
  view_.Enable(tubeids::kAdapterList, false);
  view_.Enable(tubeids::kChipLabel, true);
  mount_ = factor;
  SetRadio(kMount, mount_);
}

void CGYVexitPage::OnSetActive() {
  using namespace tubeids;
  // Cleared on entry, so only what the user does during this visit makes OnKillActive write.
  userChanged_ = false;
  FillLists();
  if (data() == nullptr) return;
  const TubeExitRecord& record = Record();
  // A member_.topKind of 0 fits every top. Otherwise the page shows the exit as unused while
  // another top is connected, even if the record holds an adapter.
  if ((member_.topKind != 0 && data()->topKind != member_.topKind) || record.adapterType == "NoAdapter") {
    usage_ = 0;
    SetRadio(kUsage, usage_);
    DisableAll();
    return;
  }
  int chip = view_.FindString(kChipList, -1, record.tvCameraChipName);
  if (chip < 0) chip = view_.FindString(kChipList, -1, "Undefined");
  view_.SetCurSel(kChipList, chip);
  usage_ = 1;
  if (record.adapterType == "ConstAdapter") {
    adapter_ = 0;
    // Only an exact name is selected. Without one the selection stays as FillLists left it, and
    // EnableForTv below falls back to entry 0 if there is none.
    for (const std::string& name : data()->constAdapterNames)
      if (name == record.constantAdapterName) view_.SetCurSel(kAdapterList, view_.FindString(kAdapterList, -1, name));
  } else if (record.adapterType == "VarioAdapter") {
    adapter_ = 1;
    // Converts the text to hundredths: "1.25" becomes 125.
    if (stepper_ != nullptr) stepper_->SetValue(static_cast<int>(std::atof(record.magnificationText.c_str()) * 100));
    ShowStepper();
  } else if (record.adapterType == "SpecialParfocCMount") {
    adapter_ = 1;
    if (record.constantAdapterName == "spec c-mount 1.0x") mount_ = 0;
    else if (record.constantAdapterName == "spec c-mount 4.0x") mount_ = 1;
  }
  SetRadio(kUsage, usage_);
  SetRadio(kAdapter, adapter_);
  SetRadio(kMount, mount_);
  // Comes last, because it acts on adapter_, mount_ and the list selections set above.
  EnableForTv();
}

// On both paths topKind becomes this page's top, as WriteRecord sets it too; a member_.topKind of
// 0 leaves it alone.
bool CGYVexitPage::OnKillActive() {
  // Only looked at: the record stays as it is (the page may show it
  // differently: a chip the list lacks, a magnification the stepper rounds).
  if (userChanged_) WriteRecord();
  else if (member_.topKind != 0 && data() != nullptr) data()->topKind = member_.topKind;
  userChanged_ = false;
  return true;
}

// Needs a session, which WriteRecord checks first. Without a tube the result is empty, which atof
// reads as 0. An error that comes with the text "Undefined" is not reported.
std::string CGYVexitPage::ReadValue(bool chip, const std::string& name, const char* key) const {
  CMicSession& s = *session();
  char value[20] = {};
  std::uint32_t err = 0;
  if (s.tube != nullptr) {
    if (chip) s.kyr().TubGetChipData(s.tube, name.c_str(), key, value, sizeof(value), &err);
    else s.kyr().TubGetConstAdapterData(s.tube, name.c_str(), key, value, sizeof(value), &err);
  }
  const std::string text(value, strnlen(value, sizeof(value)));
  if (err != 0 && text != "Undefined") s.ReportKyrError();
  return text;
}

std::string CGYVexitPage::ChipName() const {
  const int sel = view_.CurSel(tubeids::kChipList);
  return sel < 0 ? std::string("Undefined") : view_.ItemText(tubeids::kChipList, sel);
}

void CGYVexitPage::ChipSizes(double& x, double& y) const {
  x = y = 0;
  // No selection means no query, and both sizes stay 0.
  if (view_.CurSel(tubeids::kChipList) < 0) return;
  const std::string chip = ChipName();
  x = std::atof(ReadValue(true, chip, "ChipXSize").c_str());
  y = std::atof(ReadValue(true, chip, "ChipYSize").c_str());
}

void CGYVexitPage::WriteRecord() {
  using namespace tubeids;
  CStandSetupData* d = data();
  if (d == nullptr || session() == nullptr) return;
  TubeExitRecord& record = Record();
  const auto chip = [&] {
    record.tvCameraChipName = ChipName();
    ChipSizes(record.chipXSize, record.chipYSize);
  };
  if (usage_ == 1) {
    if (adapter_ == 0) {
      record.adapterType = "ConstAdapter";
      const int sel = view_.CurSel(kAdapterList);
      const std::string name = sel < 0 ? std::string() : view_.ItemText(kAdapterList, sel);
      // Without a selection the loop does not run, and the record keeps its earlier magnification
      // and names. The first matching name ends the search, so a duplicate further down is not
      // looked at.
      for (std::size_t i = 0; sel >= 0 && i < d->constAdapterNames.size(); ++i) {
        if (d->constAdapterNames[i] != name) continue;
        // The first list entry is stored with magnification 0 without asking the tube.
        const std::string mag = (i == 0 || name.empty()) ? "0.0" : ReadValue(false, name, "ConstAdapterMag");
        record.magnification = std::atof(mag.c_str());
        record.magnificationText = mag;
        record.constantAdapterName = name;
        chip();
        break;
      }
    } else if (adapter_ == 1 && StandType() != qzsetup::kStandGyv) {
      record.adapterType = "VarioAdapter";
      const std::string text = view_.Text(kVarioEdit);
      // An empty edit keeps the earlier magnification and chip.
      if (!text.empty()) {
        record.magnification = std::atof(text.c_str());
        record.magnificationText = text;
        record.constantAdapterName = "Undefined";
        chip();
      }
    } else if (adapter_ == 1 && mount_ >= 0) {
      record.adapterType = "SpecialParfocCMount";
      record.magnification = mount_ == 0 ? 1.0 : 4.0;
      record.magnificationText = mount_ == 0 ? "1.0" : "4.0";
      record.constantAdapterName = mount_ == 0 ? "spec c-mount 1.0x" : "spec c-mount 4.0x";
      chip();
    }
  } else {
    record.magnification = 1.0;
    record.magnificationText = "1.0";
    record.constantAdapterName = "Undefined";
    record.tvCameraChipName = "Undefined";
    // OnSetActive takes this type as the sign of an unused exit.
    record.adapterType = "NoAdapter";
  }
  // Runs on every path above. member_.writerKind has to fit member_.record, just as ChangeTop
  // pairs 2 with exits[0] and 3 with exits[2].
  d->WriteTubeExitData(member_.writerKind);
  UpdateInformation();
  if (member_.topKind != 0) d->topKind = member_.topKind;
}

}  // namespace pelvoran
