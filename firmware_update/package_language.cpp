/*
 * Finds the texts and versions of a package by language, name or module id. Names are turned into
 * integer keys by NameKey, and the same add and find helpers serve both plain name maps and the
 * alias table, which holds one such map per module id. The chosen language is one atomic value for
 * the whole process; the last package version is a shared string under a mutex. The HEX scan is
 * independent of both.
 */
#include "firmware_update/package_language.h"

#include <atomic>

#include "firmware_update/hex_reader.h"
#include "firmware_update/xml_reader.h"

namespace jorvekt {

namespace {

constexpr std::int32_t kGerman = kTagGerman;
constexpr std::int32_t kEnglish = kTagEnglish;
constexpr std::size_t kMaxVersionText = 127;

std::atomic<std::int32_t> g_language{kEnglish};

std::mutex g_versionMutex;
std::string g_lastPackageVersion;

bool EndsVersionText(std::uint8_t b) { return b == '\n' || b == '\r' || b == '\t' || b == ' ' || b == '\0'; }

}  // namespace

bool AddNameEntry(LanguageTextMap<ModuleNameEntry>& map, const Ref<ModuleNameEntry>& entry) {
  const std::int32_t key = NameKey(entry->name);
  if (key < 0) return false;
  return map.Add(key, entry);
}

Ref<ModuleNameEntry> FindNameEntry(const LanguageTextMap<ModuleNameEntry>& map, const std::string& name) {
  const std::int32_t key = NameKey(name);
  if (key < 0) return nullptr;
  Ref<ModuleNameEntry> entry = map.Find(key);
  // A key hit alone does not prove the name, as the entry may have been stored under the same key
  // by another name; the comparison turns that case into null.
  if (!entry || !NamesEqualIgnoringCase(entry->name, name)) return nullptr;
  return entry;
}

bool AliasTable::AddAlias(std::int32_t id, const std::string& name, const std::string& alias, bool boot) {
  // The index operator makes an empty slot for a new id and the next line fills it at once, which
  // is why the find methods can dereference each map unchecked.
  Ref<LanguageTextMap<ModuleNameEntry>>& names = byId_[id];
  if (!names) names = MakeRef<LanguageTextMap<ModuleNameEntry>>();
  return AddNameEntry(*names, MakeRef<ModuleNameEntry>(name, alias, boot));
}

Ref<ModuleNameEntry> AliasTable::FindAlias(std::int32_t id, const std::string& name) const {
  const auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : FindNameEntry(*it->second, name);
}

bool AliasTable::HasAlias(const std::string& name) const {
  for (const auto& [id, names] : byId_) {
    if (FindNameEntry(*names, name)) return true;
  }
  return false;
}

std::int32_t LookupPackageTag(const char* name) {
  const Ref<TagTable> tags = GetPackageTagTable();
  if (!tags) return -1;
  return tags->Lookup(name == nullptr ? "" : name);
}

bool SetPackageLanguage(const char* code) {
  const std::int32_t tag = LookupPackageTag(code);
  if (tag == kGerman || tag == kEnglish) {
    g_language = tag;
    return true;
  }
  // A refused code still changes the language: it replaces the earlier choice, and GetLanguageText
  // then falls back to the English text.
  g_language = kTagOtherLanguage;
  return false;
}

std::int32_t GetPackageLanguage() { return g_language; }

bool GetHexFileVersion(const std::string& hexFile, std::string& version) {
  const std::unique_ptr<HexReader> reader = OpenHexFile(hexFile);
  if (!reader) return false;
  while (reader->NextHexRecord()) {
    const std::uint8_t* data = nullptr;
    const std::int32_t n = reader->GetHexData(data);
    for (std::int32_t i = 0; i < n; ++i) {
      if (data[i] != 'V') continue;
      // "V1.23" matches by its third byte and "V12.3" by its fourth; "V123.4" is passed over. Each
      // record is searched alone, so a text split across two records is not joined. When nothing
      // matches, version keeps its old content.
      const bool dot = (i + 2 < n && data[i + 2] == '.') || (i + 3 < n && data[i + 3] == '.');
      if (!dot) continue;
      std::int32_t end = i;
      while (end < n && !EndsVersionText(data[end]) && static_cast<std::size_t>(end - i) < kMaxVersionText) ++end;
      version.assign(reinterpret_cast<const char*>(data + i), static_cast<std::size_t>(end - i));
      return true;
    }
  }
  return false;
}

void SetLastPackageVersion(const std::string& version) {
  std::lock_guard<std::mutex> lock(g_versionMutex);
  g_lastPackageVersion = version;
}

std::string GetLastPackageVersion() {
  // The copy for the caller is made while the lock is held, so a concurrent setter cannot change
  // the string halfway through it.
  std::lock_guard<std::mutex> lock(g_versionMutex);
  return g_lastPackageVersion;
}

}  // namespace jorvekt
