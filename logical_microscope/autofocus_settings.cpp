// Autofocus settings: the objective tables, the settings file "mic\Afoc.ini"
// and the getters and setters of the search parameters.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logical_microscope/autofocus_internal.h"
#include "platform/ini.h"

namespace kyr::af {

namespace {

constexpr char kSettingsFile[] = "mic\\Afoc.ini";
constexpr std::uint32_t kKeyListSize = 10000;  // 9999 characters of key names
constexpr std::uint32_t kValueSize = 150;      // 149 characters of a value
constexpr std::uint32_t kConfigValueSize = 101;

Table Filled(std::int32_t value) {
  Table t;
  t.fill(value);
  return t;
}

// Runs of (count, value) in index order.
Table Runs(std::initializer_list<std::pair<int, std::int32_t>> runs) {
  // Entries beyond the runs stay 0. For {5, 10000}, {5, 200}, {3, 100}, {4, 50} indexes 0 to 4 get
  // 10000, 5 to 9 get 200, 10 to 12 get 100 and 13 to 16 get 50.
  Table t{};
  int i = 0;
  for (const auto& [count, value] : runs)
    for (int n = 0; n < count && i < kObjectiveCount; ++n) t[static_cast<std::size_t>(i++)] = value;
  return t;
}

bool RootUnset(const char* root) {
  return root[0] == '\0' || std::strcmp(root, "None") == 0 || std::strcmp(root, "0") == 0;
}

// root, a backslash unless it ends in one, and the relative kit path.
std::string UnderRoot(const char* root, const char* relative) {
  std::string path = root;
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  return path + relative;
}

// The first blank-separated token of the Autofocus entry exists and is
// not "None".
bool AutofocusConfigured(const char* root) {
  char name[kPathSize] = {};
  GetOrviaLogConfFile(name, sizeof name);
  const std::string path = UnderRoot(root, name);
  char entry[kConfigValueSize] = {};
  plat::GetPrivateProfileString("Configuration", kComponent, "", entry, sizeof entry, path.c_str());
  const std::optional<std::string_view> device = plat::NthToken(entry, 1, " ");
  return device && *device != "None";
}

// The keys of section in file order.
std::vector<std::string> SectionKeys(const char* section, const char* path) {
  std::vector<char> list(kKeyListSize, '\0');
  plat::GetPrivateProfileString(section, nullptr, "", list.data(), kKeyListSize, path);
  std::vector<std::string> keys;
  // The names lie one after another, each closed by a zero, and an empty name ends the list; a
  // section without keys gives an empty vector.
  for (const char* key = list.data(); *key != '\0'; key += std::strlen(key) + 1) keys.emplace_back(key);
  return keys;
}

// The position of a key decides which objective it sets, not its name: the third key fills index 2
// whatever it is called. Objectives without a key keep the value already in the table.
void ReadSection(const SettingsSection& section, const char* path) {
  Tables& t = St().tables;
  int i = 0;
  for (const std::string& key : SectionKeys(section.name, path)) {
    if (i >= kObjectiveCount) break;
    char value[kValueSize] = {};
    plat::GetPrivateProfileString(section.name, key.c_str(), "", value, kValueSize, path);
    (t.*section.table)[static_cast<std::size_t>(i)] = KeepInRange(section, plat::ParseInt32(value));
    // Sensitivity comes after the step width and both ranges in kSections, so the derived tables
    // can be computed here from loaded values.
    if (section.table == &Tables::sensitivity) {
      RecomputeFineStep(t, i);
      RecomputeNearSteps(t, i);
      RecomputeFarSteps(t, i);
    }
    ++i;
  }
}

// Getters and setters: the objective index, or -1 when not configured or
// when the index is outside the tables. In mode 0 (no score server) the
// settings are kept all the same: they are the kit's, not the server's.
std::int32_t IndexForAccess() {
  const State& s = St();
  if (s.notConfigured != 0) return -1;
  // The turret is asked on every call, so a change of objective takes effect at the next getter or
  // setter.
  const std::int32_t index = ReadObjectiveIndex();
  return ValidIndex(index) ? index : -1;
}

// Result of a setter that changes nothing: 1 when not configured, else 0
// (no objective in place, or one outside the tables).
std::int32_t SetterRefused() { return St().notConfigured != 0 ? 1 : 0; }

constexpr std::int32_t kGetterRefused = 2;

std::int32_t Get(Table Tables::*table, std::int32_t refused = kGetterRefused) {
  const std::int32_t i = IndexForAccess();
  return i < 0 ? refused : (St().tables.*table)[static_cast<std::size_t>(i)];
}

}  // namespace

// The order matters twice: LoadSettings reads from top to bottom, so Sensitivity must follow
// StepWidth, NearRange and FarRange, and the position of an entry is its bit number in
// changedTables.
const SettingsSection kSections[10] = {
    {"StepWidth", &Tables::stepWidth, 1, 10000, 1000},
    {"StepWidthMultiplier", &Tables::stepWidthMultiplier, 1, 4, 2},
    {"NearRange", &Tables::nearRange, 1, 10000, 10000},
    {"NearRangeFast", &Tables::nearRangeFast, 1, 10000, 10000},
    {"FarRange", &Tables::farRange, 1, 100000, 50000},
    {"FarRangeFast", &Tables::farRangeFast, 1, 100000, 50000},
    {"Sensitivity", &Tables::sensitivity, 1, 8, 2},
    {"FocSpeed", &Tables::focSpeed, 1, 16777216, 1},
    {"FarSampleCount", &Tables::farSampleCount, 6, 200, 50},
    {"NearSampleCount", &Tables::nearSampleCount, 6, 200, 50},
};

// A value outside the limits becomes the replacement, not the nearest limit: sensitivity 9 gives
// 2, not 8. The limits themselves are allowed.
std::int32_t KeepInRange(const SettingsSection& section, std::int32_t v) {
  return v >= section.low && v <= section.high ? v : section.replacement;
}

// A table without a section, such as fineStep, would get the StepWidth entry, so pass only tables
// listed in kSections.
const SettingsSection& Section(Table Tables::*table) {
  for (const SettingsSection& section : kSections)
    if (section.table == table) return section;
  return kSections[0];
}

// Rounds down: width 40 gives 40 at sensitivity 2 and 20 at sensitivity 4. Width 1 at sensitivity
// 8 gives 2 / 8 = 0, which is raised to 1.
void RecomputeFineStep(Tables& t, int i) {
  const std::size_t k = static_cast<std::size_t>(i);
  const std::int32_t sensitivity = t.sensitivity[k] > 0 ? t.sensitivity[k] : 1;
  const std::int32_t fine = 2 * t.stepWidth[k] / sensitivity;
  t.fineStep[k] = fine >= 1 ? fine : 1;  // the far step count divides by it
}

// Counts whole step widths, not fine steps, so sensitivity has no part in it: 200 / 40 = 5. A
// range shorter than one width gives 0.
void RecomputeNearSteps(Tables& t, int i) {
  const std::size_t k = static_cast<std::size_t>(i);
  t.nearStepCount[k] = t.stepWidth[k] > 0 ? t.nearRange[k] / t.stepWidth[k] : 0;
}

// Needs an up-to-date fineStep, so RecomputeFineStep goes first when width or sensitivity changed.
// A range of 1000 gives 25 steps of 40 or 50 steps of 20.
void RecomputeFarSteps(Tables& t, int i) {
  const std::size_t k = static_cast<std::size_t>(i);
  t.farStepCount[k] = t.fineStep[k] > 0 ? t.farRange[k] / t.fineStep[k] : 0;
}

Tables BuiltInTables() {
  Tables t;
  t.stepWidth = {4000, 4000, 4000, 4000, 2040, 1000, 690, 110, 40, 40, 20, 20, 20, 10, 10, 10, 10};
  t.stepWidthMultiplier = Filled(2);
  t.nearRange = Runs({{5, 10000}, {5, 200}, {3, 100}, {4, 50}});
  t.nearRangeFast = t.nearRange;
  t.farRange = Runs({{5, 50000}, {5, 1000}, {3, 500}, {4, 250}});
  t.farRangeFast = t.farRange;
  t.sensitivity = Filled(2);
  t.focSpeed = {920, 920, 920, 920, 730, 370, 275, 184, 74, 74, 55, 37, 37, 18, 18, 18, 18};
  t.nearSampleCount = Filled(50);
  t.farSampleCount = Filled(50);
  // At sensitivity 2 the fine step equals the width (2 * width / 2), so a copy will do. The step
  // counts below are constants until an index is recomputed.
  t.fineStep = t.stepWidth;
  t.nearStepCount = Filled(10);
  t.farStepCount = Filled(100);
  return t;
}

bool ValidIndex(std::int32_t index) { return index >= 0 && index < kObjectiveCount; }

std::int32_t ReadObjectiveIndex() {
  StandContext& c = St().stand;
  std::uint32_t flag = 0;
  // Cleared first, so that a failure below leaves -1 in the state and not the index of an earlier
  // objective.
  c.objectiveIndex = -1;
  if (c.tur == nullptr) return -1;
  const std::int32_t position = TurGetPos(c.tur, &flag);
  if (flag != 0) return -1;
  std::int32_t mag = -1;
  if (TurGetLensPosData(c.tur, 2, position, "Mag", &mag, &flag) < 0 || flag != 0) return -1;
  // Stored as read, without a bounds test; callers check it with ValidIndex before they index a
  // table.
  c.objectiveIndex = mag;
  return mag;
}

void LoadSettings() {
  State& s = St();
  s.mode = GetKyrMode(kComponent);
  GetOrviaRootDir(s.root, sizeof s.root);
  // Without a root only mode and root are updated; notConfigured, the settings path and the tables
  // keep their earlier values.
  if (RootUnset(s.root)) return;
  s.notConfigured = AutofocusConfigured(s.root) ? 0 : 1;
  plat::CopyText(s.settingsFile, sizeof s.settingsFile, UnderRoot(s.root, kSettingsFile).c_str());
  for (const SettingsSection& section : kSections) ReadSection(section, s.settingsFile);
}

// StoreSettings decodes the same bit numbers: farSampleCount is entry 8 and sets 256. A table
// without a section sets no bit.
void MarkChanged(Table Tables::*table) {
  for (std::size_t i = 0; i < std::size(kSections); ++i)
    if (kSections[i].table == table) St().changedTables |= 1u << i;
}

bool StoreSettings(ErrorRecord* rec) {
  State& s = St();
  if (s.notConfigured != 0) return true;
  std::vector<Table Tables::*> written;
  // The setters share one flag, so a single changed value writes these four tables for every
  // objective; changedTables adds its own.
  if (s.changed) written = {&Tables::nearRange, &Tables::farRange, &Tables::sensitivity, &Tables::focSpeed};
  for (std::size_t i = 0; i < std::size(kSections); ++i)
    if ((s.changedTables & (1u << i)) != 0) written.push_back(kSections[i].table);
  if (written.empty()) return true;
  // One replace of the file: a program that dies meanwhile leaves it as it
  // was or with every table.
  plat::ProfileWriteBatch batch;
  bool ok = true;
  for (int i = 0; i < kObjectiveCount; ++i) {
    const std::string key = std::to_string(i);
    for (Table Tables::*table : written) {
      const std::string value = std::to_string((s.tables.*table)[static_cast<std::size_t>(i)]);
      // The write stands left of && so that it is tried even after an earlier one failed; the same
      // holds for Commit below.
      ok = plat::WritePrivateProfileString(Section(table).name, key.c_str(), value.c_str(), s.settingsFile) && ok;
    }
  }
  ok = batch.Commit() && ok;
  if (!ok) Report(rec, kClassConfig, kErrWriteFailed, s.settingsFile);
  return ok;
}

}  // namespace kyr::af

using namespace kyr::af;

// Returns the new near step count. At width 40 a range of 500 gives 12; 0 is out of range, becomes
// 10000 and gives 250.
QZ_EXPORT std::int32_t QZAPI af_SetShortRange(std::int32_t range) {
  const std::int32_t i = IndexForAccess();
  if (i < 0) return SetterRefused();
  Tables& t = St().tables;
  t.nearRange[static_cast<std::size_t>(i)] = KeepInRange(Section(&Tables::nearRange), range);
  RecomputeNearSteps(t, i);
  St().changed = true;
  return t.nearStepCount[static_cast<std::size_t>(i)];
}

QZ_EXPORT std::int32_t QZAPI af_GetShortRange() { return Get(&Tables::nearRange); }

QZ_EXPORT std::int32_t QZAPI af_SetFarRange(std::int32_t range) {
  const std::int32_t i = IndexForAccess();
  if (i < 0) return SetterRefused();
  Tables& t = St().tables;
  t.farRange[static_cast<std::size_t>(i)] = KeepInRange(Section(&Tables::farRange), range);
  RecomputeFarSteps(t, i);
  St().changed = true;
  return t.farStepCount[static_cast<std::size_t>(i)];
}

QZ_EXPORT std::int32_t QZAPI af_GetFarRange() { return Get(&Tables::farRange); }

QZ_EXPORT std::int32_t QZAPI af_GetShortSteps() { return Get(&Tables::nearStepCount); }

QZ_EXPORT std::int32_t QZAPI af_GetFarSteps() { return Get(&Tables::farStepCount); }

QZ_EXPORT std::int32_t QZAPI af_SetSensitivity(std::int32_t sensitivity) {
  const std::int32_t i = IndexForAccess();
  if (i < 0) return SetterRefused();
  Tables& t = St().tables;
  t.sensitivity[static_cast<std::size_t>(i)] = KeepInRange(Section(&Tables::sensitivity), sensitivity);
  // The fine step must be renewed before the far count that divides by it. At width 40 and far
  // range 1000, sensitivity 4 gives a fine step of 20 and the result 50.
  RecomputeFineStep(t, i);
  RecomputeNearSteps(t, i);
  RecomputeFarSteps(t, i);
  St().changed = true;
  return t.farStepCount[static_cast<std::size_t>(i)];
}

QZ_EXPORT std::int32_t QZAPI af_GetSensitivity() { return Get(&Tables::sensitivity); }

QZ_EXPORT std::int32_t QZAPI af_SetSpeed(std::int32_t speed) {
  const std::int32_t i = IndexForAccess();
  if (i < 0) return SetterRefused();
  // No derived table depends on the speed, so nothing is recomputed, and the result is the
  // objective index.
  St().tables.focSpeed[static_cast<std::size_t>(i)] = KeepInRange(Section(&Tables::focSpeed), speed);
  St().changed = true;
  return i;
}

QZ_EXPORT std::int32_t QZAPI af_GetSpeed() { return Get(&Tables::focSpeed, 0); }

QZ_EXPORT std::int32_t QZAPI af_StoreSettings(ErrorRecord* rec) { return StoreSettings(rec) ? 1 : 0; }

// One limit serves all objectives, so the turret is not asked. Unlike the table setters this one
// changes nothing in mode 0, and StoreSettings does not write the limit.
QZ_EXPORT std::int32_t QZAPI af_SetCoarseLimit(std::int32_t limit) {
  State& s = St();
  if (s.notConfigured != 0) return 1;
  if (s.mode == 0) return 0;
  s.coarseLimit = limit;
  return limit;
}

QZ_EXPORT std::int32_t QZAPI af_GetCoarseLimit() {
  const State& s = St();
  if (s.notConfigured != 0 || s.mode == 0) return 0;
  return s.coarseLimit;
}
