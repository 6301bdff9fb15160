/*
 * Turns a profile's INI text into a Profile. A name is resolved to a path, the file is read whole,
 * and the text is parsed in two stages: first the [Stand] settings, then the units. The order
 * matters, because a unit's default model depends on the dialect and the list of fitted units
 * comes from the stand's keys. The first problem met ends the parse with a message, so a caller
 * gets a complete profile or none.
 */
#include "simulator/profile.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ini_file.h"

namespace qzsim {

namespace {

// Maps ASCII letters alone, whatever the locale; other bytes pass through unchanged.
std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

KeySet KeysOf(const plat::ini::Section& section) {
  KeySet keys;
  for (const plat::ini::Entry& entry : section.entries) {
    // Has folds the key, so "Model" followed by "model" counts as a repeat. Set by itself would
    // overwrite the earlier value.
    if (!keys.Has(entry.key)) keys.Set(entry.key, entry.value);  // the first occurrence wins
  }
  return keys;
}

std::optional<Dialect> DialectOf(std::string_view text) {
  const std::string folded = Folded(text);
  if (folded == "current") return Dialect::kCurrent;
  if (folded == "older") return Dialect::kOlder;
  if (folded == "stereo") return Dialect::kStereo;
  return std::nullopt;
}

// The constant false lets a bool caller fail in one return statement. A null error drops the
// message.
bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

// Works in two passes: it collects the unit sections first, because building a fitted unit looks
// its keys up there through SectionKeys.
bool ReadUnits(const plat::ini::Document& document, Profile& profile, std::string* error) {
  for (const plat::ini::Section& section : document.sections) {
    // A length of 5 or 6 leaves one or two characters after "unit": "unit71" yields 71, while
    // "unit100" is passed over without an error. When two sections give the same number, the first
    // is kept.
    if ((section.folded.size() == 5 || section.folded.size() == 6) && section.folded.rfind("unit", 0) == 0) {
      const std::optional<std::int64_t> number = ParseInt(section.folded.substr(4));
      if (number && *number >= 0 && !profile.unitSections.count(static_cast<int>(*number))) {
        profile.unitSections[static_cast<int>(*number)] = KeysOf(section);
      }
    }
  }
  for (const std::string& word : SplitBlanks(profile.stand.Text("Units"))) {
    const std::optional<std::int64_t> number = ParseInt(word);
    if (!number || *number < 0 || *number > 99) return Fail(error, "bad unit number in Units: " + word);
    // Sees the units already added by this loop, so "70 71 70" fails at the third word.
    if (profile.Unit(static_cast<int>(*number))) return Fail(error, "unit listed twice: " + word);
    UnitProfile unit;
    unit.number = static_cast<int>(*number);
    unit.keys = profile.SectionKeys(unit.number);
    // The default applies when the Model key is absent. A key stored with an empty value stays
    // empty and fails the check below.
    unit.model = Folded(unit.keys.Text("Model", DefaultModel(profile.dialect, unit.number)));
    if (unit.model.empty()) return Fail(error, "no model for unit " + word);
    profile.units.push_back(std::move(unit));
  }
  if (profile.units.empty()) return Fail(error, "no units");
  return true;
}

}  // namespace

void KeySet::Set(std::string_view key, std::string value) { keys_[Folded(key)] = std::move(value); }

bool KeySet::Has(std::string_view key) const { return keys_.count(Folded(key)) != 0; }

// Tells a missing key from an empty one: def replaces the first, while an empty value is returned
// as it is.
std::string KeySet::Text(std::string_view key, std::string_view def) const {
  const auto found = keys_.find(Folded(key));
  return found == keys_.end() ? std::string(def) : found->second;
}

std::int64_t KeySet::Int(std::string_view key, std::int64_t def) const {
  const auto found = keys_.find(Folded(key));
  if (found == keys_.end()) return def;
  return ParseInt(found->second).value_or(def);
}

// The pointer leads into the units vector, so adding or removing units can invalidate it. Null
// means the unit is not fitted.
const UnitProfile* Profile::Unit(int number) const {
  for (const UnitProfile& unit : units) {
    if (unit.number == number) return &unit;
  }
  return nullptr;
}

KeySet Profile::SectionKeys(int number) const {
  const auto found = unitSections.find(number);
  return found == unitSections.end() ? KeySet{} : found->second;
}

UnitProfile* Profile::Unit(int number) {
  // The cast to const selects the other overload; without it this would call itself forever.
  // Casting const away is sound because this object is not const here.
  return const_cast<UnitProfile*>(static_cast<const Profile*>(this)->Unit(number));
}

std::optional<Profile> ParseProfile(std::string_view text, std::string name, std::string* error) {
  const plat::ini::Document document = plat::ini::Parse(text);
  const plat::ini::Section* stand = document.FindSection("Stand");
  if (!stand) {
    Fail(error, "no [Stand] section");
    return std::nullopt;
  }
  Profile profile;
  profile.name = std::move(name);
  profile.stand = KeysOf(*stand);
  const std::optional<Dialect> dialect = DialectOf(profile.stand.Text("Dialect", "current"));
  if (!dialect) {
    Fail(error, "unknown dialect " + profile.stand.Text("Dialect"));
    return std::nullopt;
  }
  profile.dialect = *dialect;
  profile.master = static_cast<int>(profile.stand.Int("Master", 70));
  profile.baud = static_cast<std::uint32_t>(profile.stand.Int("Baud", 9600));
  const std::string wrongRate = Folded(profile.stand.Text("WrongRate", "ignore"));
  if (wrongRate != "ignore" && wrongRate != "garble") {
    Fail(error, "WrongRate must be ignore or garble");
    return std::nullopt;
  }
  profile.wrongRate = wrongRate == "garble" ? WrongRate::kGarble : WrongRate::kIgnore;
  // Any non-zero number switches it on; text that is not a number falls back to 0, which is off.
  profile.lineTime = profile.stand.Int("LineTime", 0) != 0;
  // Faults are stored kind by kind in table order, and within a kind in the order written. One bad
  // spec rejects the whole profile.
  for (const ReplyFaultKind& kind : kReplyFaultKinds) {
    for (const std::string& spec : SplitBlanks(profile.stand.Text(kind.key))) {
      std::optional<Fault> fault = kind.parse(spec);
      if (!fault) {
        Fail(error, std::string("bad ") + kind.key + " " + spec + " (CODE or CODE,N)");
        return std::nullopt;
      }
      profile.faults.push_back(std::move(*fault));
    }
  }
  if (!ReadUnits(document, profile, error)) return std::nullopt;
  return profile;
}

std::optional<Profile> LoadProfileFile(const std::string& path, std::string* error) {
  // Binary mode hands the parser the file's bytes without line-end translation.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Fail(error, "cannot read " + path);
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseProfile(text.str(), std::filesystem::path(path).stem().string(), error);
}

std::optional<Profile> LoadProfile(std::string_view name, std::string* error) {
  const bool isPath =
      name.find('/') != std::string_view::npos || (name.size() > 4 && name.substr(name.size() - 4) == ".ini");
  if (isPath) return LoadProfileFile(std::string(name), error);
  // The name is folded, so "QZKEV2" opens qzkev2.ini; on a case-sensitive file system a profile's
  // file name must be lower case to be found this way.
  return LoadProfileFile(ProfileDirectory() + "/" + Folded(name) + ".ini", error);
}

std::string ProfileDirectory() {
  // A variable that is set but empty counts as unset.
  if (const char* dir = std::getenv("QZ_SIM_PROFILES"); dir && *dir) return dir;
  return QZ_SIM_PROFILE_DIR;
}

std::vector<std::string> ProfileNames() {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code passed, a directory that cannot be opened gives an empty list instead of
  // an exception.
  for (const auto& entry : std::filesystem::directory_iterator(ProfileDirectory(), ec)) {
    if (entry.path().extension() == ".ini") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The same number can mean different models: 70 is "stand" in the current dialect and
// "stereofocus" in the stereo one. The older dialect has no entry for 70, so the result is empty
// and ReadUnits rejects the unit unless its section names a model.
std::string DefaultModel(Dialect dialect, int unit) {
  struct Entry {
    Dialect dialect;
    int unit;
    const char* model;
  };
  static constexpr Entry kModels[] = {
      {Dialect::kCurrent, 20, "stand"},        {Dialect::kCurrent, 70, "stand"},
      {Dialect::kCurrent, 71, "focus"},        {Dialect::kCurrent, 72, "stageaxis"},
      {Dialect::kCurrent, 73, "stageaxis"},    {Dialect::kCurrent, 75, "display"},
      {Dialect::kCurrent, 76, "nosepiece"},    {Dialect::kCurrent, 77, "lamp"},
      {Dialect::kCurrent, 78, "fluorescence"}, {Dialect::kCurrent, 79, "tubeoptic"},
      {Dialect::kCurrent, 80, "tube"},         {Dialect::kCurrent, 81, "toplens"},
      {Dialect::kCurrent, 82, "condenser"},    {Dialect::kCurrent, 83, "fielddia"},
      {Dialect::kCurrent, 84, "aperture"},     {Dialect::kCurrent, 85, "icturret"},
      {Dialect::kCurrent, 86, "standswitch"},  {Dialect::kCurrent, 98, "polarizer"},
      {Dialect::kOlder, 50, "olderstand"},     {Dialect::kOlder, 60, "olderstand"},
      {Dialect::kOlder, 63, "olderstand"},     {Dialect::kOlder, 64, "olderstand"},
      {Dialect::kOlder, 65, "olderstand"},     {Dialect::kOlder, 66, "olderstand"},
      {Dialect::kOlder, 67, "olderstand"},     {Dialect::kOlder, 68, "olderstand"},
      {Dialect::kOlder, 12, "olderstand"},     {Dialect::kOlder, 10, "stagecontroller"},
      {Dialect::kOlder, 11, "photounit"},      {Dialect::kOlder, 51, "phototv"},
      {Dialect::kOlder, 53, "zoomunit"},       {Dialect::kStereo, 70, "stereofocus"},
      {Dialect::kStereo, 60, "stereozoom"},    {Dialect::kStereo, 71, "handunit"},
      {Dialect::kStereo, 61, "handunit"},
  };
  for (const Entry& entry : kModels) {
    if (entry.dialect == dialect && entry.unit == unit) return entry.model;
  }
  return {};
}

}  // namespace qzsim
