/*
 * Lets the user describe the camera at each tube exit, with one class serving several page
 * variants. The constructor declares the controls a variant needs, OnSetActive fills the lists,
 * and LoadExit copies the current exit from the stand model into the controls. OnCommand then
 * keeps used_, adapter_ and changed_ in step with the user's actions, while the exit data waits
 * for Save. Next and Back save first, then step between the tube's two exits on the same page
 * before they let the frame move on. Apart from the first entry, list names pass to the exit data
 * unchanged.
 */
#include "wizard/shell/pages/camera_exit_page.h"

#include <cmath>
#include <cstdlib>

#include "wizard/buffer_text.h"
#include "wizard/shell/pages/tube_page_helpers.h"
#include "wizard/stand_model.h"

namespace sundrell {

using qzui::ControlKind;
using qzui::Notification;
using qzui::NotifyCode;

using Adapters = CameraExitVariant::Adapters;

namespace camvariant {

// The closing flags are usedExitGetsNoTop, spinSetsChanged and varioRangeByStand. Only this
// variant sets the last one, which also brings in the coaxial check box.
const CameraExitVariant kPage11{"CWizPage11", 116, "Setup  -  Tube ", 116, " Not in use as camera exit",
                                " Use as camera exit with the following parameters:", Adapters::ConstantOrVario,
                                false, true, true};
const CameraExitVariant kY3kj{"CWizPageY3KJGYexit", 775, "Setup  -  Tube ", 116, " Not in use as TV exit",
                              " Use as TV exit with the following parameters:", Adapters::ConstantOrSpecial,
                              false, true, false};
const CameraExitVariant kGyvPort{"CWizPageGYVport", 116, "Setup  -  Tube ", 116, " Not in use as camera exit",
                                 " Use as camera exit with the following parameters:", Adapters::ConstantOrVario,
                                 true, false, false};
const CameraExitVariant kPtm{"CWizPage12", 117, "Setup  -  Tube GYV  -  PTM", 117, " Not in use as TV exit",
                             " Use as TV exit with the following parameters:", Adapters::PtmCMount, false, true,
                             false};

}  // namespace camvariant

using camvariant::kGyvPort;
using camvariant::kPage11;
using camvariant::kY3kj;

// The page keeps a reference, so the variant must outlive it. Other methods compare its address
// with the camvariant objects, so a copy of kGyvPort would not be recognised as kGyvPort.
CameraExitPage::CameraExitPage(const CameraExitVariant& variant)
    : ComponentPage(variant.className, variant.templateId, variant.caption), variant_(variant) {
  using namespace camctl;
  Add(kInstruction, ControlKind::Static);
  Add(kNotUsed, ControlKind::RadioButton, variant.notUsedText, true);
  Add(kUsed, ControlKind::RadioButton, variant.usedText, true);
  view_.DeclareRadioGroup({kNotUsed, kUsed});
  if (IsPtm()) {
    Add(kConstant, ControlKind::RadioButton, "  adapter :   special c-mount  0.25 x", true);
    Add(kVario, ControlKind::RadioButton, "  adapter :   special c-mount  0.37 x", true);
  } else {
    Add(kConstant, ControlKind::RadioButton, "const. adapter:", true);
    Add(kAdapters, ControlKind::ComboBox);
    if (IsSpecial()) {
      Add(kVario, ControlKind::RadioButton, "special parfocal c-mount", true);
      Add(kSpecial1x, ControlKind::RadioButton, "1 x ");
      Add(kSpecial4x, ControlKind::RadioButton, "4 x ");
      view_.DeclareRadioGroup({kSpecial1x, kSpecial4x});
    } else {
      Add(kVario, ControlKind::RadioButton, "Vario TV adapter", true);
      Add(kVarioText, ControlKind::Static);
      Add(kSpin, ControlKind::Spin);
    }
  }
  // Both branches declare these two ids, so the group can be formed once here, after either of
  // them.
  view_.DeclareRadioGroup({kConstant, kVario});
  Add(1148, ControlKind::Static, "Camera chip:", true);
  Add(kChips, ControlKind::ComboBox);
  // The presence of this check box is what IsXjTube later tests, so the condition also decides
  // which variant can take the XJ path.
  if (variant.adapters == Adapters::ConstantOrVario && variant.varioRangeByStand)
    Add(kCoaxial, ControlKind::CheckBox, "Coaxial illumination", true);
}

// Testing for the control first means that a true result also guarantees kCoaxial exists, and
// callers use it without asking again.
bool CameraExitPage::IsXjTube() const {
  return view_.Has(camctl::kCoaxial) && stand_->tube.tubeType == kTubeXjSeries;
}

void CameraExitPage::OnInitDialog() {
  using namespace camctl;
  // With -1 Exit gives null, and the next OnSetActive picks the tube's first exit.
  current_ = -1;
  // Spin positions are hundredths of the magnification: 33 to 240 stands for 0.33 to 2.40, and 55
  // to 110 for 0.55 to 1.10.
  if (view_.Has(kSpin)) {
    if (variant_.varioRangeByStand && stand_->IsPeStand()) {
      varioMin_ = 33;
      varioMax_ = 240;
    } else {
      varioMin_ = 55;
      varioMax_ = 110;
    }
    view_.SetRange(kSpin, varioMin_, varioMax_);
  }
  const int t = stand_->tube.tubeType;
  if (&variant_ == &kGyvPort && (t == kTubeGyvMotUjo2 || t == kTubeGyvMot || t == kTubeGyvMotWox))
    view_.SetText(kInstruction, Str(13209,
                                    "If you would like to use a camera with this opt.port, change type and "
                                    "magnification for the attached adapter and camera chip."));
  else if (&variant_ == &kPage11 || &variant_ == &kGyvPort)
    view_.SetText(kInstruction, Str(13210,
                                    "If you would like to use a camera with this exit, change type and "
                                    "magnification for the attached adapter and camera chip."));
  else
    view_.SetText(kInstruction, "Please describe the camera mounted at this exit.");
  // The PTM page fills its chip list once here. The other variants refill theirs at each
  // activation, because OnSetActive skips the PTM page.
  if (IsPtm()) {
    view_.ResetContent(kChips);
    for (const std::string& name : stand_->tube.cameraChips) view_.AddString(kChips, name);
    view_.SetCurSel(kChips, 0);
  }
}

// Null means no exit is chosen or the index is out of range; callers must test for it before
// touching the exit data.
CTubeExit* CameraExitPage::Exit() const {
  if (current_ < 0 || current_ >= kMaxTubeExits) return nullptr;
  return stand_->tube.currentExits[static_cast<std::size_t>(current_)];
}

// Two variants name the exit by its place, first or not, and the GYV port also by tube type. The
// others go by the exit's stored name, and a missing or unlisted name ends as the top exit.
std::string CameraExitPage::Label() const {
  const CTubeExit* e = Exit();
  const std::string name = e != nullptr ? e->name : std::string();
  const bool first = current_ == exitIndexes()[0];
  if (&variant_ == &kY3kj) return first ? Str(13207, "Top TV-Exit") : Str(13208, "Rear TV-Exit");
  if (&variant_ == &kGyvPort) {
    const int t = stand_->tube.tubeType;
    if (t == kTubeGyvMotUjo2) return first ? Str(59261, "Side Port") : Str(59262, "Bottom Port");
    if (t == kTubeGyvMot || t == kTubeGyvMotWox) return first ? Str(59264, "First Port") : Str(59263, "Rear Port");
    return first ? Str(13205, "Opt.Port 1") : Str(13206, "Opt.Port 2");
  }
  if (name == "WUK_LEFT_EXIT" || name == "HO_LEFT_EXIT") return Str(59258, "Left TV-Exit");
  if (name == "GYV_LEFT_EXIT" || name == "GYV_BACK_EXIT" || name == "GYV_REAR_EXIT")
    return Str(59259, "Rear TV-Exit");
  return Str(59260, "Top TV-Exit");
}

// The PTM page keeps its fixed caption; the others build the title from the tube and the current
// exit, so it must be set again whenever current_ changes.
void CameraExitPage::SetTitleText() {
  if (IsPtm()) {
    SetSheetTitle(caption());
    return;
  }
  SetSheetTitle(Str(109, "Setup  -  Tube  ") + stand_->tube.tubeName + " " + " - " + Label());
}

bool CameraExitPage::OnSetActive() {
  using namespace camctl;
  const CTube& tube = stand_->tube;
  FramePage::OnSetActive();
  if (!IsPtm()) {
    // Emptying the lists first keeps names from piling up on repeated visits.
    view_.ResetContent(kChips);
    for (const std::string& name : tube.cameraChips) view_.AddString(kChips, name);
    view_.ResetContent(kAdapters);
    for (const std::string& name : tube.constAdapters) view_.AddString(kAdapters, name);
  }
  firstShow_ = 1;
  // An exit chosen earlier is kept, so returning from a later page shows the exit that was left
  // last.
  if (current_ == -1) current_ = exitIndexes()[0];
  SetTitleText();
  if (view_.Has(kCoaxial)) {
    const bool xj = IsXjTube();
    view_.Show(kCoaxial, xj);
    // On an XJ tube the exit cannot be marked unused and takes no vario adapter, so those choices
    // are hidden. LoadExit matches this by treating an exit without a known adapter as used.
    if (xj) {
      view_.Enable(kVario, false);
      view_.Enable(kVarioText, false);
      view_.Enable(kSpin, false);
      view_.Show(kNotUsed, false);
      view_.Show(kVarioText, false);
      view_.Show(kSpin, false);
      view_.Show(kVario, false);
    }
  }
  // This comes after the lists are filled, since LoadExit looks up the stored names in them.
  LoadExit();
  return true;
}

// Sets the title once more at the first showing after an activation; later showings leave it
// alone.
void CameraExitPage::OnShowWindow(bool show) {
  if (!show || firstShow_ == 0) return;
  SetTitleText();
  firstShow_ = 0;
}

// Save reads the vario magnification back from this text, not from the spin, so the two must be
// updated together. Position 55 gives the value 0.55.
void CameraExitPage::SetVarioText(int position) {
  view_.SetText(camctl::kVarioText, Fixed(position / 100.0, 2));
}

// A name the tube's list lacks is the exit's all the same: it is shown, and
// kept when the exit is saved, not taken for "Undefined".
void CameraExitPage::SelectName(qzui::ControlId list, const std::string& name) {
  // An empty name or "Undefined" is never added; if the list lacks it, entry 0 is selected.
  int i = view_.FindStringExact(list, -1, name);
  if (i < 0 && !name.empty() && name != "Undefined") i = view_.AddString(list, name);
  view_.SetCurSel(list, i < 0 ? 0 : i);
}

// The counterpart of SelectName: entry 0, or no selection at all, counts as "Undefined" whatever
// text the entry shows.
std::string CameraExitPage::ChosenName(qzui::ControlId list) const {
  const int i = view_.CurSel(list);
  return i <= 0 ? std::string("Undefined") : view_.ItemText(list, i);
}

// First sets all controls alike, then switches off those of the adapter not chosen. The order
// matters, because the first loop would enable them again. The Has tests are needed since each
// variant declares only part of these ids.
void CameraExitPage::EnableAdapterControls(bool used) {
  using namespace camctl;
  const bool xj = IsXjTube();
  for (qzui::ControlId id : {kConstant, kVario, kAdapters, kChips, kSpin, kVarioText, kSpecial1x, kSpecial4x})
    if (view_.Has(id)) view_.Enable(id, used);
  if (!used) return;
  if (adapter_ == 0) {
    for (qzui::ControlId id : {kSpin, kVarioText, kSpecial1x, kSpecial4x})
      if (view_.Has(id)) view_.Enable(id, false);
  } else if (view_.Has(kAdapters)) {
    view_.Enable(kAdapters, false);
  }
  // Comes last so that the vario controls stay off on an XJ tube even though the first loop
  // enabled them.
  if (xj) {
    for (qzui::ControlId id : {kVario, kSpin, kVarioText})
      if (view_.Has(id)) view_.Enable(id, false);
  }
}

void CameraExitPage::LoadExit() {
  using namespace camctl;
  CTubeExit* e = Exit();
  if (e == nullptr) return;
  // Start from neutral controls, so nothing of the previously shown exit remains when a branch
  // below leaves a control alone.
  if (view_.Has(kAdapters)) view_.SetCurSel(kAdapters, 0);
  view_.SetCurSel(kChips, 0);
  adapter_ = 0;
  if (view_.Has(kVarioText)) view_.SetText(kVarioText, "");
  if (IsPtm()) {
    // The PTM page recognises its adapter by the text alone: "0.25" gives used_ 1 and adapter_ 0,
    // "0.37" gives 1 and 1, and anything else, such as the "0.0" Save writes, means unused.
    used_ = e->magnificationText == "0.25" || e->magnificationText == "0.37" ? 1 : 0;
    adapter_ = e->magnificationText == "0.37" ? 1 : 0;
    if (used_ != 0) SelectName(kChips, e->cameraChipName);
  } else if (e->adapterType == "ConstAdapter") {
    used_ = 1;
    SelectName(kChips, e->cameraChipName);
    SelectName(kAdapters, e->constantAdapterName);
  } else if (e->adapterType == "VarioAdapter" && view_.Has(kSpin)) {
    used_ = 1;
    adapter_ = 1;
    // Rounding is needed because the product can fall just short: 0.57 * 100.0 is slightly below
    // 57, and a plain cast would give 56.
    int position = static_cast<int>(std::lround(e->magnification * 100.0));
    const bool outside = variant_.varioRangeByStand ? (position <= 32 || position > 240)
                                                     : (position < 55 || position > 110);
    // A magnification outside the limits is replaced in the exit itself, and changed_ makes the
    // next page step save it. On the GYV port 1.2 gives 120, which is above 110, so the exit
    // becomes 1.0 and the spin 100.
    if (outside) {
      e->magnificationText = "1.0";
      e->magnification = 1.0;
      changed_ = 1;
      position = 100;
    }
    view_.SetPos(kSpin, position);
    SetVarioText(position);
    SelectName(kChips, e->cameraChipName);
  } else if (e->adapterType == "SpecialParfocCMount" && IsSpecial()) {
    used_ = 1;
    adapter_ = 1;
    view_.SetCheck(kSpecial1x, e->magnificationText == "1.0" ? 1 : 0);
    view_.SetCheck(kSpecial4x, e->magnificationText == "4.0" ? 1 : 0);
    SelectName(kChips, e->cameraChipName);
  } else {
    used_ = IsXjTube() ? 1 : 0;
  }
  view_.SetCheck(kUsed, used_);
  view_.SetCheck(kNotUsed, 1 - used_);
  view_.SetCheck(kConstant, adapter_ == 0 ? 1 : 0);
  view_.SetCheck(kVario, adapter_ == 1 ? 1 : 0);
  EnableAdapterControls(used_ != 0);
  if (IsXjTube()) {
    std::uint32_t err = 0;
    // The coaxial state belongs to the tube, not to the exit, so it is read from the API. The
    // factor is a double, hence the tolerance around 1.5.
    const double factor = kyr().TubGetMagFactor(stand_->tubeHandle, &err);
    Failed(err);
    view_.SetCheck(kCoaxial, std::fabs(factor - 1.5) < 1e-9 ? 1 : 0);
  }
}

void CameraExitPage::OnCommand(const Notification& n) {
  using namespace camctl;
  CTubeExit* e = Exit();
  if (e == nullptr) return;
  if (n.code == NotifyCode::Clicked) {
    if (n.id == kNotUsed || n.id == kUsed) {
      const int used = n.id == kUsed ? 1 : 0;
      if (used != used_) changed_ = 1;
      used_ = used;
      // An exit switched to used needs an adapter choice; the constant one is the default.
      if (used_ != 0 && view_.Check(kConstant) == 0 && view_.Check(kVario) == 0) {
        adapter_ = 0;
        view_.SetCheck(kConstant, 1);
      }
      EnableAdapterControls(used_ != 0);
    } else if (n.id == kConstant || n.id == kVario) {
      const int adapter = n.id == kVario ? 1 : 0;
      if (adapter != adapter_) changed_ = 1;
      adapter_ = adapter;
      EnableAdapterControls(true);
      // LoadExit leaves the vario text empty unless the exit is stored as vario, and Save would
      // parse an empty text as 0. A new vario choice therefore starts at 1.00.
      if (adapter_ == 1 && view_.Has(kSpin) && changed_ != 0 && e->adapterType != "VarioAdapter") {
        view_.SetPos(kSpin, 100);
        SetVarioText(100);
      }
    } else if (n.id == kSpecial1x || n.id == kSpecial4x || n.id == kCoaxial) {
      // These boxes have no member of their own; Save reads them from the view.
      changed_ = 1;
    }
  } else if (n.code == NotifyCode::SelectionChanged && (n.id == kChips || n.id == kAdapters)) {
    const std::string chosen = ChosenName(n.id);
    const std::string& stored = n.id == kChips ? e->cameraChipName : e->constantAdapterName;
    // Names from the tube's lists go to the stand's exit data as they are.
    if (HasControlCharacters(chosen)) {
      SelectName(n.id, stored);
      return;
    }
    if (chosen != stored) changed_ = 1;
  } else if (n.code == NotifyCode::Scroll && n.id == kSpin) {
    SetVarioText(view_.Pos(kSpin));
    if (variant_.spinSetsChanged) changed_ = 1;
  }
}

// Writes the controls into the exit and stores it. Without a current exit there is nothing to
// save, which counts as success.
bool CameraExitPage::Save() {
  using namespace camctl;
  CTubeExit* e = Exit();
  if (e == nullptr) return true;
  bool saved = true;
  if (IsXjTube()) {
    std::uint32_t err = 0;
    kyr().TubSetMagFactor(stand_->tubeHandle, view_.Check(kCoaxial) != 0 ? 3 : 0, &err);
    // A failure here does not stop the exit data from being saved, but it makes the whole save
    // count as failed.
    if (Failed(err)) saved = false;
  }
  const std::string chip = ChosenName(kChips);
  if (used_ == 0) {
    e->adapterType = "NoAdapter";
    e->magnificationText = IsPtm() ? "0.0" : "0";
    e->magnification = IsPtm() ? 0.0 : 1.0;
    e->constantAdapterName = "Undefined";
    e->cameraChipName = "Undefined";
    e->topType = "NoTop";
  } else {
    if (variant_.usedExitGetsNoTop) e->topType = "NoTop";
    e->cameraChipName = chip;
    if (IsPtm()) {
      e->adapterType = "ConstAdapter";
      e->magnificationText = adapter_ == 1 ? "0.37" : "0.25";
      e->magnification = adapter_ == 1 ? 0.37 : 0.25;
    } else if (adapter_ == 0) {
      e->adapterType = "ConstAdapter";
      const std::string adapter = ChosenName(kAdapters);
      e->constantAdapterName = adapter;
      e->magnificationText = "0";
      // Entry 0 names no adapter, so there is no magnification to ask for. For a real one the API
      // returns text: "0.5" is kept as it is and parsed to 0.5.
      if (view_.CurSel(kAdapters) > 0) {
        char mag[20] = {};
        std::uint32_t err = 0;
        kyr().TubGetConstAdapterData(stand_->tubeHandle, adapter.c_str(), "ConstAdapterMag", mag, sizeof mag, &err);
        Failed(err);
        e->magnificationText = BufferText(mag, sizeof mag);
        e->magnification = std::atof(e->magnificationText.c_str());
      }
    } else if (IsSpecial()) {
      e->adapterType = "SpecialParfocCMount";
      const bool one = view_.Check(kSpecial1x) != 0;
      const bool four = view_.Check(kSpecial4x) != 0;
      // With neither box checked the exit is stored as "0.0" with an "Undefined" adapter, and
      // LoadExit then checks neither box again.
      e->magnificationText = one ? "1.0" : four ? "4.0" : "0.0";
      e->magnification = one ? 1.0 : four ? 4.0 : 0.0;
      e->constantAdapterName = one ? "spec c-mount 1.0x" : four ? "spec c-mount 4.0x" : "Undefined";
    } else {
      e->adapterType = "VarioAdapter";
      e->magnificationText = view_.Text(kVarioText);
      e->magnification = std::atof(e->magnificationText.c_str());
      e->constantAdapterName = "Undefined";
    }
  }
  // The exit's own save stands first so that it runs even when the factor could not be set.
  return e->Save() && saved;
}

// An exit whose save failed stays shown.
bool CameraExitPage::SaveIfChanged() {
  // The change flag is raised and changed_ cleared only after a successful save, so a failed one
  // is tried again at the next step.
  if (changed_ == 0) return true;
  if (!Save()) return false;
  stand_->changeFlags[kChangedTubeExits] = 1;
  changed_ = 0;
  return true;
}

// Returning -1 keeps the page, either because the save failed or because the second exit is now
// shown; 0 lets the frame go on. With exit indexes 0 and 2, the first Next saves 0 and loads 2,
// and the second saves 2 and returns 0. A negative second index means there is just one exit.
std::int32_t CameraExitPage::OnWizardNext() {
  if (!SaveIfChanged()) return -1;
  const int second = exitIndexes()[1];
  if (current_ == exitIndexes()[0] && second >= 0) {
    current_ = second;
    SetTitleText();
    LoadExit();
    return -1;
  }
  return 0;
}

bool CameraExitPage::HasItemBefore() const {
  const int first = exitIndexes()[0];
  return current_ != first && first >= 0;
}

// Mirrors OnWizardNext: from the second exit it returns to the first on the same page, and from
// the first it lets the frame go back.
std::int32_t CameraExitPage::OnWizardBack() {
  if (!SaveIfChanged()) return -1;
  if (HasItemBefore()) {
    current_ = exitIndexes()[0];
    SetTitleText();
    LoadExit();
    return -1;
  }
  return 0;
}

}  // namespace sundrell
