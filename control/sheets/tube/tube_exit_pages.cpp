// The exit pages of the tubes with automatic functions and the adapter and
// chip list pages.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "app_common/setup_data/tube_values.h"
#include "app_common/ui/data_exchange.h"
#include "control/sheets/tube/tube_sheet.h"
#include "control/shell/deletion_question.h"
#include "control/stand_setup_data.h"
#include "platform/text.h"

namespace pelvoran {

namespace {

// Implements the visual exit, camera exit and list pages of the tube sheet on top of TubePage,
// which supplies the session and the setup data. The constructors declare the controls and route
// notifications; activation then fills the controls from the setup data. The visual page writes an
// eyepiece choice at once, while a camera page notes that the user acted and writes its exit when
// it is left. The list pages change the tube's entries through the session first and the shared
// name vectors second; the camera pages reread those vectors at each activation.
std::vector<qzui::ControlId> Ids(const std::array<qzui::ControlId, 5>& ids) { return {ids.begin(), ids.end()}; }

// The position in each vector is the stored value: usage_ 0 is unused and 1 is TV exit, adapter_ 0
// is constant and 1 is vario. SetRadio checks buttons by this index, so reordering the ids would
// change the meaning of both members.
const std::vector<qzui::ControlId> kUsage{tubeids::kUnused, tubeids::kTvExit};
const std::vector<qzui::ControlId> kAdapter{tubeids::kConstAdapter, tubeids::kVarioAdapter};

}  // namespace

// ---- Visual exit -----------------------------------------------------------------------

CATUBEsetvis::CATUBEsetvis() : TubePage(191, 191) {
  for (qzui::ControlId id : tubeids::kVisualEyepieces) view_.Declare(id, qzui::ControlKind::RadioButton);
  view_.DeclareRadioGroup(Ids(tubeids::kVisualEyepieces));
  view_.Declare(tubeids::kHelp, qzui::ControlKind::PushButton);
  view_.SetText(tubeids::kHelp, "Help");
  view_.SetHandler([this](const qzui::Notification& n) {
    if (n.code != qzui::NotifyCode::Clicked) return;
    if (n.id == tubeids::kHelp) return ShowHelp();
    // Load keeps the order of the ids, so a button's index here is also its eyepiece's index in
    // eyepieces_.
    for (std::size_t i = 0; i < tubeids::kVisualEyepieces.size(); ++i)
      if (n.id == tubeids::kVisualEyepieces[i]) return SelectEyepiece(static_cast<int>(i));
  });
}

void CATUBEsetvis::OnInitDialog() {
  // Any kind but 10 selects the table that starts at 8; with five buttons it ends at 25 and the 40
  // entry is left out.
  eyepieces_.Load(&view_, Ids(tubeids::kVisualEyepieces), 5, -1);
  // The text "0." matches no eyepiece, so index 1, the 10 x entry, is selected and written
  // instead.
  if (data() != nullptr && data()->exits[1].magnificationText == "0.") {
    selected_ = 1;
    SelectEyepiece(1);
  }
}

// The stored magnification is looked up as text and must have the one-decimal form of ValueText,
// such as "12.5" or "10.0". If nothing matches, 10.0 is not just shown but also written to the
// record through SelectEyepiece.
void CATUBEsetvis::OnSetActive() {
  if (data() != nullptr) {
    selected_ = eyepieces_.FindValue(data()->exits[1].magnificationText.c_str());
    if (selected_ == -1) {
      selected_ = eyepieces_.FindValue("10.0");
      if (selected_ != -1) SelectEyepiece(selected_);
    }
  }
  SetRadio(Ids(tubeids::kVisualEyepieces), selected_);
}

// Copies value text and key of eyepiece n into exit record 1 and writes it: n = 2 stores "12.5"
// and "VIS_12.5X". An index outside the shown eyepieces yields a null value and changes nothing.
void CATUBEsetvis::SelectEyepiece(int n) {
  CStandSetupData* d = data();
  const std::string* value = eyepieces_.GetValueText(n);
  if (d == nullptr || value == nullptr) return;
  selected_ = n;
  TubeExitRecord& record = d->exits[1];
  record.magnificationText = *value;
  // The key needs no null check of its own, because GetValueText has just accepted n under the
  // same range check.
  record.constantAdapterName = *eyepieces_.GetKey(n);
  // Not written: the page shows the eyepiece the kit holds.
  if (!d->WriteTubeExitData(1)) {
    // n is only what the user asked for, so the selection is found again from the record, a
    // reference into the setup data. No match gives -1, which clears all the buttons.
    selected_ = eyepieces_.FindValue(record.magnificationText.c_str());
    SetRadio(Ids(tubeids::kVisualEyepieces), selected_);
  }
  UpdateInformation();
}

// ---- Camera exits ----------------------------------------------------------------------

CATUBEcameraExit::CATUBEcameraExit(std::int32_t dialog, int record, int writerKind)
    : TubePage(dialog, dialog), record_(record), kind_(writerKind) {
  using namespace tubeids;
  for (qzui::ControlId id : {kUnused, kTvExit, kConstAdapter, kVarioAdapter})
    view_.Declare(id, qzui::ControlKind::RadioButton);
  // Usage and adapter are separate groups because the adapter choice outlasts a switch to unused.
  view_.DeclareRadioGroup(kUsage);
  view_.DeclareRadioGroup(kAdapter);
  view_.Declare(kAdapterList, qzui::ControlKind::ComboBox);
  view_.Declare(kChipList, qzui::ControlKind::ComboBox);
  view_.Declare(kVarioSpin, qzui::ControlKind::Spin);
  view_.Declare(kVarioEdit, qzui::ControlKind::Edit);
  view_.Declare(kChipLabel, qzui::ControlKind::Static);
  view_.Declare(kHelp, qzui::ControlKind::PushButton);
  view_.SetText(kUnused, " Unused or photo exit  (magnification 1x)  ");
  view_.SetText(kTvExit, " Use as TV exit with :");
  view_.SetText(kConstAdapter, " Const. adapter :");
  view_.SetText(kVarioAdapter, " Vario TV adapter :");
  view_.SetText(kChipLabel, "Chip type of camera :");
  view_.SetText(kHelp, "Help");
  // The dialogs' hidden 1 x / 4 x choice, left alone here.
  for (qzui::ControlId id : {kMount1x, kMount4x, kMountFrame}) {
    view_.Declare(id, qzui::ControlKind::Generic);
    view_.Show(id, false);
  }
  view_.SetHandler([this](const qzui::Notification& n) {
    // Help and leaving the edit change nothing.
    if (n.id != kHelp && n.code != qzui::NotifyCode::KillFocus) userChanged_ = true;
    // The spin counts in hundredths and SaveExit reads the edit, not the spin, so the text has to
    // follow every scroll.
    if (n.id == kVarioSpin && n.code == qzui::NotifyCode::Scroll) {
      view_.SetText(kVarioEdit, VarioText(view_.Pos(kVarioSpin)));
      return;
    }
    if (n.code != qzui::NotifyCode::Clicked) return;
    switch (n.id) {
      case kUnused:
        DisableTv();
        usage_ = 0;
        break;
      case kTvExit:
        usage_ = 1;
        EnableTv();
        break;
      case kConstAdapter: OnConstAdapter(); break;
      case kVarioAdapter: OnVario(); break;
      case kHelp: ShowHelp(); break;
      default: break;
    }
  });
}

// Returns a reference into the setup data without testing data(), so callers check it for null
// first.
TubeExitRecord& CATUBEcameraExit::Record() const { return data()->exits[static_cast<std::size_t>(record_)]; }

// Places the decimal point in a count of hundredths: 55 gives "0.55", 100 gives "1.00" and 110
// gives "1.10". It expects two or three digits, which the spin's range ensures.
std::string CATUBEcameraExit::VarioText(int v) {
  const std::string digits = std::to_string(v);
  if (v >= 100) return digits.substr(0, 1) + "." + digits.substr(1, 2);
  return "0." + digits;
}

// Empties both lists first, or each activation would append the names again. Entry 0 of each
// vector is included here, while the list pages leave it out.
void CATUBEcameraExit::FillLists() {
  using namespace tubeids;
  view_.ResetContent(kAdapterList);
  view_.ResetContent(kChipList);
  if (data() == nullptr) return;
  for (const std::string& name : data()->constAdapterNames) view_.AddString(kAdapterList, name);
  for (const std::string& name : data()->chipNames) view_.AddString(kChipList, name);
}

void CATUBEcameraExit::OnInitDialog() {
  using namespace tubeids;
  view_.SetRange(kVarioSpin, 55, 110);
  view_.Enable(kVarioEdit, true);  // read-only: only the spin changes it
  FillLists();
  usage_ = 0;
  // A record without an adapter leaves adapter_ alone in OnSetActive, so this start value decides
  // which controls appear when the user first turns such an exit into a TV exit.
  adapter_ = 0;
  DisableTv();
  SetRadio(kUsage, usage_);
  SetRadio(kAdapter, adapter_);
}

// Brings the record onto the page. "NoAdapter" ends early with the TV controls disabled; any other
// type counts as a TV exit, and one that is neither constant nor vario keeps the previous adapter
// choice.
void CATUBEcameraExit::OnSetActive() {
  using namespace tubeids;
  userChanged_ = false;
  FillLists();
  if (data() == nullptr) return;
  const TubeExitRecord& record = Record();
  if (record.adapterType == "NoAdapter") {
    usage_ = 0;
    SetRadio(kUsage, usage_);
    DisableTv();
    return;
  }
  const int chip = view_.FindString(kChipList, -1, record.tvCameraChipName);
  // A chip missing from the list is shown as entry 0 while the record keeps its own name.
  view_.SetCurSel(kChipList, chip >= 0 ? chip : 0);
  usage_ = 1;
  if (record.adapterType == "ConstAdapter") {
    adapter_ = 0;
    const int found = record.constantAdapterName == "Undefined"
                          ? -1
                          : view_.FindStringExact(kAdapterList, -1, record.constantAdapterName);
    // An adapter that is "Undefined" or not listed also falls back to entry 0. Should the user
    // then change something and leave, SaveExit stores that entry with magnification "0".
    view_.SetCurSel(kAdapterList, found >= 0 ? found : 0);
  } else if (record.adapterType == "VarioAdapter") {
    adapter_ = 1;
    view_.SetPos(kVarioSpin, static_cast<int>(std::atof(record.magnificationText.c_str()) * 100));
    // The position is read back from the spin instead of reusing the computed number, so text and
    // spin agree.
    view_.SetText(kVarioEdit, VarioText(view_.Pos(kVarioSpin)));
  }
  SetRadio(kUsage, usage_);
  SetRadio(kAdapter, adapter_);
  // This comes last because EnableTv branches on adapter_. The handlers it calls only fill a
  // missing selection or an empty edit, so the values set above stay.
  EnableTv();
}

// Enables what both adapter kinds need, then leaves the rest to the chosen kind's handler, which
// also disables the other kind's controls.
void CATUBEcameraExit::EnableTv() {
  using namespace tubeids;
  EnableAll({kChipList, kConstAdapter, kVarioAdapter}, true);
  if (adapter_ == 1) OnVario();
  else OnConstAdapter();
}

// Disables without clearing: selections, texts and adapter_ stay, so going back to TV exit brings
// the earlier choice back.
void CATUBEcameraExit::DisableTv() {
  using namespace tubeids;
  EnableAll({kAdapterList, kChipList, kVarioSpin, kVarioEdit, kConstAdapter, kVarioAdapter}, false);
}

void CATUBEcameraExit::OnConstAdapter() {
  using namespace tubeids;
  view_.Enable(kAdapterList, true);
  EnableAll({kVarioSpin, kVarioEdit}, false);
  adapter_ = 0;
  SetRadio(kAdapter, adapter_);
  // Entry 0 is taken only when nothing is selected, so an adapter chosen earlier survives a change
  // to vario and back.
  if (view_.CurSel(kAdapterList) < 0) view_.SetCurSel(kAdapterList, 0);
  if (view_.CurSel(kChipList) < 0) view_.SetCurSel(kChipList, 0);
}

void CATUBEcameraExit::OnVario() {
  using namespace tubeids;
  view_.Enable(kAdapterList, false);
  EnableAll({kVarioSpin, kVarioEdit}, true);
  adapter_ = 1;
  SetRadio(kAdapter, adapter_);
  // An empty edit means that no vario value has been shown yet. Spin and edit are then set
  // together, 100 hundredths being "1.00"; a text already there is kept.
  if (view_.Text(kVarioEdit).empty()) {
    view_.SetPos(kVarioSpin, 100);
    view_.SetText(kVarioEdit, "1.00");
  }
  if (view_.CurSel(kChipList) < 0) view_.SetCurSel(kChipList, 0);
}

bool CATUBEcameraExit::OnKillActive() {
  // Only looked at: what the page shows may differ from the record (a chip
  // or adapter the lists lack, a magnification beyond the spin's range).
  if (userChanged_) SaveExit();
  userChanged_ = false;
  // The result does not depend on SaveExit, so a failed write does not hold the user on the page.
  return true;
}

// Takes the selected chip into the record and reads its two sizes from the tube by name. A
// selection that is missing or not among chipNames stores "Undefined" and sizes of 0. Both data()
// and session() must be set.
void CATUBEcameraExit::ChipValues(TubeExitRecord& record) {
  const std::string chip = view_.ItemText(tubeids::kChipList, view_.CurSel(tubeids::kChipList));
  const auto& chips = data()->chipNames;
  if (view_.CurSel(tubeids::kChipList) >= 0 && std::find(chips.begin(), chips.end(), chip) != chips.end()) {
    record.tvCameraChipName = chip;
    CMicSession& s = *session();
    for (auto [key, size] : {std::pair{"ChipXSize", &record.chipXSize}, std::pair{"ChipYSize", &record.chipYSize}}) {
      // Zeroed for each size, so without a tube the text is empty and the size becomes 0. The
      // strnlen below bounds the read should the call fill all 20 bytes.
      char value[20] = {};
      std::uint32_t err = 0;
      if (s.tube != nullptr) s.kyr().TubGetChipData(s.tube, chip.c_str(), key, value, sizeof(value), &err);
      s.ReportIfFailed(err);
      *size = std::atof(std::string(value, strnlen(value, sizeof(value))).c_str());
    }
  } else {
    record.tvCameraChipName = "Undefined";
    record.chipXSize = record.chipYSize = 0;
  }
}

// Builds the record from usage_, adapter_ and the controls, then writes it. record_ selects the
// entry to fill, whereas kind_ tells the writer which exit is meant; the two numbers are not
// interchangeable. A vario edit of "0.85" stores 0.85 and "0.85"; an unused exit stores 1.0 and
// "1.0".
void CATUBEcameraExit::SaveExit() {
  using namespace tubeids;
  CStandSetupData* d = data();
  if (d == nullptr) return;
  TubeExitRecord& record = Record();
  if (usage_ == 1 && adapter_ == 0) {
    record.adapterType = "ConstAdapter";
    const std::string name = view_.ItemText(kAdapterList, view_.CurSel(kAdapterList));
    // The adapter is matched by name, and i then serves as its index for the magnification. If no
    // name matches, magnification, adapter name and chip keep their old values.
    for (std::size_t i = 0; i < d->constAdapterNames.size(); ++i) {
      if (d->constAdapterNames[i] != name) continue;
      // Entry 0 and an empty name get "0" without a lookup.
      const std::string mag = (i == 0 || name.empty()) ? "0" : d->GetConstAdapterMag(static_cast<int>(i));
      record.magnificationText = mag;
      record.magnification = std::atof(mag.c_str());
      record.constantAdapterName = name;
      ChipValues(record);
    }
  } else if (usage_ == 1 && adapter_ == 1) {
    record.adapterType = "VarioAdapter";
    const std::string text = view_.Text(kVarioEdit);
    if (!text.empty()) {
      record.magnification = std::atof(text.c_str());
      record.magnificationText = text;
      record.constantAdapterName = "Undefined";
      ChipValues(record);
    }
  } else if (usage_ == 0) {
    record.magnification = 1.0;
    record.magnificationText = "1.0";
    record.constantAdapterName = "Undefined";
    record.tvCameraChipName = "Undefined";
    record.adapterType = "NoAdapter";
  }
  record.topType = "NoTop";
  d->WriteTubeExitData(kind_);
  UpdateInformation();
}

// ---- Adapter and chip lists --------------------------------------------------------------

CATUBElistPage::CATUBElistPage(bool chips) : TubePage(chips ? 201 : 394, chips ? 201 : 394), chips_(chips) {
  using namespace tubeids;
  // The control ids depend on chips_, which the initialiser list has already set; this lets one
  // class serve both pages.
  view_.Declare(listId(), qzui::ControlKind::ListBox);
  for (qzui::ControlId id : Edits()) view_.Declare(id, qzui::ControlKind::Edit);
  for (qzui::ControlId id : {createId(), addId(), deleteId(), kHelp}) view_.Declare(id, qzui::ControlKind::PushButton);
  view_.SetText(createId(), "Create");
  view_.SetText(addId(), "Add to list");
  view_.SetText(deleteId(), "Delete from list");
  view_.SetText(kHelp, "Help");
  view_.SetHandler([this](const qzui::Notification& n) {
    if (n.id == listId() && n.code == qzui::NotifyCode::SelectionChanged) return OnSelChange();
    if (n.code != qzui::NotifyCode::Clicked) return;
    if (n.id == createId()) OnCreate();
    else if (n.id == addId()) OnAdd();
    else if (n.id == deleteId()) OnDelete();
    else if (n.id == kHelp) ShowHelp();
  });
}

// Hands out the live vector, so AddEntry and OnDelete change the setup data directly. Callers make
// sure data() is not null.
std::vector<std::string>& CATUBElistPage::Names() const {
  return chips_ ? data()->chipNames : data()->constAdapterNames;
}

// The page declares, clears and enables its input fields by looping over this set, so a field
// missing here would get none of that.
std::vector<qzui::ControlId> CATUBElistPage::Edits() const {
  using namespace tubeids;
  if (chips_) return {kName, kChipX, kChipY};
  return {kName, kAdapterMag};
}

void CATUBElistPage::Fill() {
  view_.ResetContent(listId());
  if (data() == nullptr) return;
  const auto& names = Names();
  // Entry 0 is left out, so list row r stands for names[r + 1]: row 0 shows names[1]. OnSelChange
  // and OnDelete add 1 for this reason, which holds only while the list keeps the order of
  // insertion.
  for (std::size_t i = 1; i < names.size(); ++i) view_.AddString(listId(), names[i]);
}

// Ends create mode by emptying and locking the fields. String 59194 on the button tells OnCreate
// that the next click starts a new entry.
void CATUBElistPage::ResetInputs() {
  createMode_ = false;
  for (qzui::ControlId id : Edits()) {
    view_.SetText(id, "");
    view_.Enable(id, false);
  }
  view_.Enable(addId(), false);
  view_.SetText(createId(), Text(59194));
}

void CATUBElistPage::OnSetActive() {
  createMode_ = false;
  Fill();
  ResetInputs();
  view_.SetCurSel(listId(), -1);
  view_.Enable(deleteId(), false);
}

// The button is a toggle whose caption holds the state: string 59193 means an entry is being
// typed, so a second click cancels it. The two strings must therefore differ.
void CATUBElistPage::OnCreate() {
  if (view_.Text(createId()) == Text(59193)) return ResetInputs();
  createMode_ = true;
  for (qzui::ControlId id : Edits()) {
    view_.SetText(id, "");
    view_.Enable(id, true);
  }
  view_.Enable(addId(), true);
  view_.SetText(createId(), Text(59193));
}

void CATUBElistPage::OnSelChange() {
  using namespace tubeids;
  const int sel = view_.CurSel(listId());
  view_.Enable(deleteId(), sel >= 0);
  // In create mode the fields hold the entry being typed, so selecting a row only switches the
  // delete button.
  if (createMode_ || sel < 0 || data() == nullptr) return;
  const std::string name = view_.ItemText(listId(), sel);
  view_.SetText(kName, name);
  if (chips_) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", data()->GetChipXSize(name));
    view_.SetText(kChipX, text);
    std::snprintf(text, sizeof(text), "%.2f", data()->GetChipYSize(name));
    view_.SetText(kChipY, text);
  } else {
    // Chips are looked up by name, but an adapter by its vector index: row 2 asks for adapter 3.
    view_.SetText(kAdapterMag, data()->GetConstAdapterMag(sel + 1));
  }
}

// Creates the entry on the tube, sets its values and only then appends the name, so the vector
// does not gain a name whose creation failed. For a chip a and b are the X and Y sizes; for an
// adapter a is the magnification and b is unused.
bool CATUBElistPage::AddEntry(const std::string& name, const std::string& a, const std::string& b) {
  CMicSession& s = *session();
  qz::KyrApi& kyr = s.kyr();
  std::uint32_t err = 0;
  if (chips_) kyr.TubCreateNewChip(s.tube, name.c_str(), &err);
  else kyr.TubCreateNewConstAdapter(s.tube, name.c_str(), &err);
  if (s.ReportIfFailed(err)) return false;
  if (chips_) {
    kyr.TubSetChipData(s.tube, name.c_str(), "ChipXSize", a.c_str(), &err);
    // Y is sent only if X went through, since the second call could overwrite the first error.
    if (err == 0) kyr.TubSetChipData(s.tube, name.c_str(), "ChipYSize", b.c_str(), &err);
  } else {
    kyr.TubSetConstAdapterData(s.tube, name.c_str(), "ConstAdapterMag", a.c_str(), &err);
  }
  if (s.ReportIfFailed(err)) {
    // An entry without its values is not left behind.
    std::uint32_t ignored = 0;
    if (chips_) kyr.TubDeleteChip(s.tube, name.c_str(), &ignored);
    else kyr.TubDeleteConstAdapter(s.tube, name.c_str(), &ignored);
    return false;
  }
  Names().push_back(name);
  return true;
}

void CATUBElistPage::Refuse(const std::string& reason) {
  qzui::MessageRequest box;
  box.text = reason;
  box.caption = Text(107);
  box.icon = qzui::MessageIcon::Warning;
  session()->ui().messages.Show(box);
}

// A refused entry keeps the form as typed, with the reason in a box.
void CATUBElistPage::OnAdd() {
  using namespace tubeids;
  if (data() == nullptr || session() == nullptr) return;
  std::string name = view_.Text(kName);
  const std::size_t first = name.find_first_not_of(' ');
  // Strips spaces at both ends. The npos test matters because substr from npos would throw for a
  // field of spaces only; that field becomes an empty name.
  name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(' ') - first + 1);
  const std::string fault = NameFault(name);
  if (!fault.empty()) return Refuse(fault);
  // NameFault finds nothing wrong with an empty name, so this case needs its own message.
  if (name.empty()) return Refuse("Please enter a name.");
  if (name.size() > kMaxListName)
    return Refuse("The name \"" + name + "\" is too long: at most " + std::to_string(kMaxListName) +
                  " characters.");
  std::string a, b;
  // A field that is no number (also one with more after it, "6,4" or
  // "6.4 mm") is refused, not read as far as it goes.
  double x = 0, y = 0, m = 0;
  qzui::DataExchange typed(view_, qzui::ExchangeDirection::FromControls);
  if (chips_) {
    typed.Double(kChipX, x);
    typed.Double(kChipY, y);
    // Written as !(x > 0) because a NaN fails that comparison and is refused too, while x <= 0
    // would let it pass.
    if (!typed.Ok() || !(x > 0) || !(y > 0)) return Refuse("X and Y must be sizes in mm greater than 0.");
    a = qzsetup::FormatTwoDecimals(x);
    b = qzsetup::FormatTwoDecimals(y);
  } else {
    typed.Double(kAdapterMag, m);
    if (!typed.Ok() || !(m > 0)) return Refuse("The magnification must be a number greater than 0.");
    a = qzsetup::FormatTwoDecimals(m);
  }
  // A hit is either the same name, compared without case, or a longer entry that starts with it:
  // with "Cam1" listed, "Cam" is refused. The camera pages find their chip with the same
  // FindString and could land on the wrong entry.
  const int listed = view_.FindString(listId(), -1, name);
  if (listed >= 0) {
    const std::string other = view_.ItemText(listId(), listed);
    if (plat::EqualsNoCase(other, name)) return Refuse("\"" + other + "\" is already in the list.");
    return Refuse("\"" + name + "\" is the beginning of the listed name \"" + other +
                  "\": the list cannot hold both.");
  }
  // The fields take the formatted values before the entry is made, so after a failed AddEntry the
  // user sees exactly what was sent.
  for (qzui::ControlId id : Edits())
    if (id != kName) view_.SetText(id, id == kChipY ? b : a);
  if (!AddEntry(name, a, b)) return;
  Fill();
  view_.SetCurSel(listId(), -1);
  ResetInputs();
}

// An entry that an exit names is not deleted (the box says which exits);
// any other deletion is asked first.
void CATUBElistPage::OnDelete() {
  const int sel = view_.CurSel(listId());
  if (sel < 0 || data() == nullptr || session() == nullptr) return;
  CMicSession& s = *session();
  const std::string name = view_.ItemText(listId(), sel);
  const char* const what = chips_ ? "camera chip" : "constant adapter";
  const std::optional<std::vector<std::string>> users = data()->ExitsNaming(chips_, name);
  // An empty optional differs from an empty list: it ends the deletion here, while an empty list
  // lets it go on to the question.
  if (!users) return;
  if (!users->empty()) {
    const char* const exits = users->size() == 1 ? "exit" : "exits";
    return Refuse(std::string("The ") + what + " \"" + name + "\" is in use at the " + exits + " " +
                  NamesInProse(*users) + ".\nChoose another " + (chips_ ? "chip" : "adapter") + " for the " + exits +
                  " first, then delete this one.");
  }
  if (!AskBeforeDeleting(s.ui().messages, std::string("Delete the ") + what + " \"" + name + "\" from the list?",
                         Text(107)))
    return;
  std::uint32_t err = 0;
  if (chips_) s.kyr().TubDeleteChip(s.tube, name.c_str(), &err);
  else s.kyr().TubDeleteConstAdapter(s.tube, name.c_str(), &err);
  if (!s.ReportIfFailed(err)) {
    auto& names = Names();
    // The name goes only after the tube has deleted the entry, which keeps both in step. Row 0
    // erases names[1], and the size check keeps erase away from end().
    if (static_cast<std::size_t>(sel + 1) < names.size()) names.erase(names.begin() + sel + 1);
    Fill();
    view_.SetCurSel(listId(), -1);
    ResetInputs();
  }
  // This also runs after a failed deletion, so the user has to select a row again before the next
  // try.
  view_.Enable(deleteId(), false);
}

}  // namespace pelvoran
