// The engine's data: defaults, accessors, copy and comparison.
#include <algorithm>
#include <utility>

#include "app_common/procedures/procedure_engine.h"

namespace qz {

namespace {

// What an index outside the records reads.
const ProcedureData& DefaultRecord() {
  // Built once and kept for the program's life, so the references that Record and Method hand out
  // for a bad index stay valid.
  static const ProcedureData record;
  return record;
}

// Index 0 is accepted as well, because the arrays have one entry more than there are objectives or
// methods and are used from 1.
bool IsRecordIndex(int ob) { return ob >= 0 && ob <= kObjectiveCount; }
bool IsMethodIndex(int m) { return m >= 0 && m <= kMethodCount; }

// Keeps the value modulo 256: 256 becomes 0, 257 becomes 1 and -1 becomes 255.
int LowByte(int value) { return static_cast<unsigned char>(value); }

// A name table entry; an index outside first..last reads entry first.
template <std::size_t N>
const std::string& ClampedName(const std::array<std::string, N>& names, int index, int last) {
  // Index 0 also falls back to entry 1, so the "Unknown" in entry 0 is not returned here. The
  // caller must pass a last below N, as nothing checks it.
  return names[index >= 1 && index <= last ? index : 1];
}

}  // namespace

CUJO2VerfahrensUmschaltung::CUJO2VerfahrensUmschaltung() { ResetToDefaults(); }

CUJO2VerfahrensUmschaltung::CUJO2VerfahrensUmschaltung(std::string traceFilePath) : link_(std::move(traceFilePath)) {
  ResetToDefaults();
}

// Resets the data and the state flags but leaves the owner, policy, user interface services and
// direct remote link as they are, so a linked engine stays linked.
void CUJO2VerfahrensUmschaltung::ResetToDefaults() {
  for (int ob = 0; ob <= kObjectiveCount; ++ob) {
    records_[ob] = ProcedureData{};
    records_[ob].objectiveNumber = ob;
  }
  // Starts at 1: record 0 keeps every method disallowed, while each real objective starts with
  // brightfield allowed.
  for (int ob = 1; ob <= kObjectiveCount; ++ob) records_[ob].methods[kMethodBF].allowed = true;
  condensorDiscNames_ = {"Unknown", "--", "--", "--", "--", "--", "BF"};
  icDiscNames_ = {"Unknown", "--", "--", "--", "--"};
  filterCubeNames_ = {"Unknown", "--", "--", "--", "--"};
  // The last entry, index 7, lies beyond the objectives; GetObjectiveName does not reach it,
  // GetObjectiveNameAt does.
  objectiveNames_ = {"Unknown", "--", "--", "--", "--", "--", "--", ""};
  // Until a load, the records are the engine's own.
  MarkAllTableItems(true);
  selectedObjective_ = 3;
  selectedMethod_ = kMethodBF;
  objectiveListCounter_ = 0;
  firstLoading_ = true;
  directRemote_ = false;
  dataLoaded_ = false;
  objectiveComboFocus_ = false;
  comeFromPP2_ = false;
  dialogVisible_ = false;
}

// The engine and its link must work on the same owner, so both are set together. The pointers are
// kept and have to outlive their use here. ui replaces all services at once, including the file
// dialogs, so SetFileDialogs has to come after this call to last.
void CUJO2VerfahrensUmschaltung::SetLinks(Ujo2Owner* owner, ProcedureEnginePolicy* policy,
                                          const ProcedureEngineUi& ui) {
  owner_ = owner;
  policy_ = policy;
  ui_ = ui;
  link_.SetOwner(owner);
}

const ProcedureData& CUJO2VerfahrensUmschaltung::Record(int ob) const {
  return IsRecordIndex(ob) ? records_[ob] : DefaultRecord();
}

// Returns null for a bad index instead of the shared default record, so that a setter drops the
// write and cannot alter what other bad indexes read.
ProcedureData* CUJO2VerfahrensUmschaltung::MutableRecord(int ob) {
  return IsRecordIndex(ob) ? &records_[ob] : nullptr;
}

// A bad m reads entry 0 of the same record, not a fresh default. The setters accept m 0, so a
// value written there shows up for every bad m of that objective.
const MethodData& CUJO2VerfahrensUmschaltung::Method(int ob, int m) const {
  return Record(ob).methods[IsMethodIndex(m) ? m : 0];
}

MethodData* CUJO2VerfahrensUmschaltung::MutableMethod(int ob, int m) {
  ProcedureData* record = MutableRecord(ob);
  return record != nullptr && IsMethodIndex(m) ? &record->methods[m] : nullptr;
}

// The item's place in the enum is its bit: kPolarisator is 3, so its mask is 8.
bool CUJO2VerfahrensUmschaltung::IsTableItemRead(int ob, TableItem item) const {
  return IsObjective(ob) && (tableRead_[ob] & (1u << static_cast<unsigned>(item))) != 0;
}

void CUJO2VerfahrensUmschaltung::MarkTableRead(int ob, TableItem item, bool read) {
  if (!IsObjective(ob)) return;
  const unsigned bit = 1u << static_cast<unsigned>(item);
  tableRead_[ob] = read ? tableRead_[ob] | bit : tableRead_[ob] & ~bit;
}

void CUJO2VerfahrensUmschaltung::MarkAllTableItems(bool read) {
  // Sets the lowest kTableItemCount bits, 255 for eight items. A new TableItem needs the count
  // raised too, or it would stay unread after a reset and its writes would be refused.
  tableRead_.fill(read ? (1u << kTableItemCount) - 1 : 0);
  toldNotWritten_.fill(false);
}

int CUJO2VerfahrensUmschaltung::GetObjectiveNumber(int ob) const { return Record(ob).objectiveNumber; }

std::string CUJO2VerfahrensUmschaltung::GetObjectiveDescription(int ob) const { return Record(ob).description; }

bool CUJO2VerfahrensUmschaltung::IsMethodAllowed(int ob, int m) const { return Method(ob, m).allowed; }

void CUJO2VerfahrensUmschaltung::SetMethodAllowed(int ob, int m, bool flag) {
  if (MethodData* d = MutableMethod(ob, m)) d->allowed = flag;
}

bool CUJO2VerfahrensUmschaltung::IsMethodSelected(int ob, int m) const { return Method(ob, m).preferred; }

void CUJO2VerfahrensUmschaltung::SetMethodSelected(int ob, int m, bool flag) {
  if (MethodData* d = MutableMethod(ob, m)) d->preferred = flag;
}

// The order of the flags is brightfield, phase contrast, darkfield, interference contrast, which
// differs from the order in WriteTableItem.
void CUJO2VerfahrensUmschaltung::SetAllowedMethods(int ob, bool bf, bool ph, bool df, bool ic) {
  SetMethodAllowed(ob, kMethodBF, bf);
  SetMethodAllowed(ob, kMethodPH, ph);
  SetMethodAllowed(ob, kMethodDF, df);
  SetMethodAllowed(ob, kMethodIC, ic);
}

void CUJO2VerfahrensUmschaltung::SetSelectedMethods(int ob, bool bf, bool ph, bool df, bool ic) {
  SetMethodSelected(ob, kMethodBF, bf);
  SetMethodSelected(ob, kMethodPH, ph);
  SetMethodSelected(ob, kMethodDF, df);
  SetMethodSelected(ob, kMethodIC, ic);
}

// Returned as stored, without a range check; MicSetLampValue limits it to 0..1000 when it drives
// the lamp.
int CUJO2VerfahrensUmschaltung::GetLampValue(int ob, int m) const { return Method(ob, m).lampValue; }

void CUJO2VerfahrensUmschaltung::SetLampValue(int ob, int m, int value) {
  if (MethodData* d = MutableMethod(ob, m)) d->lampValue = value;
}

std::string CUJO2VerfahrensUmschaltung::GetCondensorHead(int ob, int m) const { return Method(ob, m).condensorHead; }

void CUJO2VerfahrensUmschaltung::SetCondensorHead(int ob, int m, const std::string& text) {
  if (MethodData* d = MutableMethod(ob, m)) d->condensorHead = text;
}

std::string CUJO2VerfahrensUmschaltung::GetCondensorDiscDescription(int ob, int m) const {
  return Method(ob, m).condensorDiscDescription;
}

int CUJO2VerfahrensUmschaltung::GetCondensorDiscHole(int ob, int m) const { return Method(ob, m).condensorDiscHole; }

int CUJO2VerfahrensUmschaltung::GetApertureValue(int ob, int m) const { return Method(ob, m).apertureValue; }

int CUJO2VerfahrensUmschaltung::GetPolarisator(int ob, int m) const { return LowByte(Method(ob, m).polarisator); }

void CUJO2VerfahrensUmschaltung::SetCondensorData(int ob, int m, const std::string& description, int hole,
                                                  int aperture, int polarisator) {
  MethodData* d = MutableMethod(ob, m);
  if (d == nullptr) return;
  d->condensorDiscDescription = description;
  // A value out of range is replaced by a fixed one, not by the nearest limit: hole 9 becomes 1
  // and aperture 120 becomes 50.
  d->condensorDiscHole = hole >= 1 && hole <= 6 ? hole : 1;
  d->apertureValue = aperture >= 0 && aperture <= 100 ? aperture : 50;
  d->polarisator = LowByte(polarisator);
}

int CUJO2VerfahrensUmschaltung::GetICDiscHole(int ob, int m) const {
  // The clamp covers values that did not pass through SetICDisc. A 7 in the record reads as 4
  // here, whereas the setter would have stored 1.
  return std::clamp(Method(ob, m).icDiscHole, 1, 4);
}

int CUJO2VerfahrensUmschaltung::GetICDiscFinePos(int ob, int m) const {
  return std::clamp(Method(ob, m).icDiscFinePos, -40, 40);
}

std::string CUJO2VerfahrensUmschaltung::GetICDiscDescription(int ob, int m) const {
  return Method(ob, m).icDiscDescription;
}

void CUJO2VerfahrensUmschaltung::SetICDisc(int ob, int m, int hole, const std::string& description, int fine) {
  MethodData* d = MutableMethod(ob, m);
  if (d == nullptr) return;
  d->icDiscHole = hole >= 1 && hole <= 4 ? hole : 1;
  d->icDiscDescription = description;
  // Stored unchecked; the limit is applied on reading, so a stored 55 is returned as 40.
  d->icDiscFinePos = fine;
}

int CUJO2VerfahrensUmschaltung::GetFilterCubeHole(int ob, int m) const {
  return std::clamp(Method(ob, m).filterCubeHole, 1, 4);
}

std::string CUJO2VerfahrensUmschaltung::GetFilterCubeDescription(int ob, int m) const {
  return Method(ob, m).filterCubeDescription;
}

void CUJO2VerfahrensUmschaltung::SetFilterCube(int ob, int m, int hole, const std::string& description) {
  MethodData* d = MutableMethod(ob, m);
  if (d == nullptr) return;
  d->filterCubeHole = hole >= 1 && hole <= 4 ? hole : 1;
  d->filterCubeDescription = description;
}

void CUJO2VerfahrensUmschaltung::SetBasisSettings(int ob, int m) {
  // Index 0 would pass MutableMethod, so it is turned away here; otherwise it would skip the
  // switch and still be marked allowed.
  if (!IsMethod(m)) return;
  MethodData* d = MutableMethod(ob, m);
  if (d == nullptr) return;
  switch (m) {
    case kMethodBF:
      d->condensorDiscHole = 1;
      d->condensorDiscDescription = "BF";
      d->polarisator = 0;
      d->icDiscHole = 4;
      break;
    case kMethodDF:
    case kMethodPH:
      d->apertureValue = 100;
      d->polarisator = 0;
      break;
    case kMethodIC:
      d->polarisator = 1;
      break;
  }
  d->allowed = true;
}

std::string CUJO2VerfahrensUmschaltung::GetCondensorDiscName(int hole) const {
  return ClampedName(condensorDiscNames_, hole, 6);
}

std::string CUJO2VerfahrensUmschaltung::GetICDiscName(int hole) const { return ClampedName(icDiscNames_, hole, 4); }

std::string CUJO2VerfahrensUmschaltung::GetFilterCubeName(int pos) const {
  return ClampedName(filterCubeNames_, pos, 4);
}

std::string CUJO2VerfahrensUmschaltung::GetObjectiveName(int ob) const {
  return ClampedName(objectiveNames_, ob, kObjectiveCount);
}

// Unlike GetObjectiveName it returns entries 0 and 7 as well, and an empty string for any other
// index out of range.
std::string CUJO2VerfahrensUmschaltung::GetObjectiveNameAt(int ob) const {
  return ob >= 0 && ob < static_cast<int>(objectiveNames_.size()) ? objectiveNames_[ob] : std::string();
}

// The comparison is exact. With equal names the lowest hole wins, so a search for "--" right after
// a reset gives 1.
int CUJO2VerfahrensUmschaltung::FindObjective(const std::string& name) const {
  for (int ob = 1; ob <= kObjectiveCount; ++ob)
    if (objectiveNames_[ob] == name) return ob;
  return -1;
}

// Reading through the getters brings the data into one normal form: entry 0 of each name list
// becomes a copy of entry 1, and fine positions 55 and 40 count as equal. The selected method, the
// read marks and the state flags are not part of it.
CUJO2VerfahrensUmschaltung::Snapshot CUJO2VerfahrensUmschaltung::TakeSnapshot() const {
  Snapshot s;
  for (int i = 0; i <= 4; ++i) s.icDiscNames[i] = GetICDiscName(i);
  for (int i = 0; i <= 6; ++i) s.condensorDiscNames[i] = GetCondensorDiscName(i);
  for (int i = 0; i <= 4; ++i) s.filterCubeNames[i] = GetFilterCubeName(i);
  for (int i = 0; i <= kObjectiveCount; ++i) s.objectiveNames[i] = GetObjectiveName(i);
  s.selectedObjective = selectedObjective_;
  for (int ob = 0; ob <= kObjectiveCount; ++ob) {
    ProcedureData& record = s.records[ob];
    record.objectiveNumber = GetObjectiveNumber(ob);
    record.description = GetObjectiveDescription(ob);
    for (int m = 0; m <= kMethodCount; ++m) {
      // Each field is copied by hand, so a new MethodData field must be added here. Otherwise
      // CopyFrom would reset it to its default and DiffersFrom would not see a change in it.
      MethodData& d = record.methods[m];
      d.allowed = IsMethodAllowed(ob, m);
      d.preferred = IsMethodSelected(ob, m);
      d.condensorDiscDescription = GetCondensorDiscDescription(ob, m);
      d.condensorDiscHole = GetCondensorDiscHole(ob, m);
      d.apertureValue = GetApertureValue(ob, m);
      d.polarisator = GetPolarisator(ob, m);
      d.filterCubeHole = GetFilterCubeHole(ob, m);
      d.filterCubeDescription = GetFilterCubeDescription(ob, m);
      d.icDiscHole = GetICDiscHole(ob, m);
      d.icDiscDescription = GetICDiscDescription(ob, m);
      d.icDiscFinePos = GetICDiscFinePos(ob, m);
      d.lampValue = GetLampValue(ob, m);
      d.condensorHead = GetCondensorHead(ob, m);
    }
  }
  return s;
}

// Works from a complete snapshot, so copying an engine onto itself is harmless. The target keeps
// its own read marks, which still decide what it may write to the stand.
void CUJO2VerfahrensUmschaltung::CopyFrom(const CUJO2VerfahrensUmschaltung& other) {
  Snapshot s = other.TakeSnapshot();
  icDiscNames_ = std::move(s.icDiscNames);
  condensorDiscNames_ = std::move(s.condensorDiscNames);
  filterCubeNames_ = std::move(s.filterCubeNames);
  // Moved one by one because the snapshot holds one name fewer than objectiveNames_; the target's
  // entry 7 stays as it was.
  std::move(s.objectiveNames.begin(), s.objectiveNames.end(), objectiveNames_.begin());
  selectedObjective_ = s.selectedObjective;
  records_ = std::move(s.records);
}

// Both sides are compared in normal form, so the result is false right after CopyFrom even where
// the raw values differ.
bool CUJO2VerfahrensUmschaltung::DiffersFrom(const CUJO2VerfahrensUmschaltung& other) const {
  return !(TakeSnapshot() == other.TakeSnapshot());
}

}  // namespace qz
