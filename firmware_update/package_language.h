// Texts of a package in several languages: the package language chosen at
// start-up, maps from a key (a language tag, or a name key) to shared text
// objects, the alias table, and a module's version text read from its HEX
// file.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "firmware_update/ref_counted.h"

namespace jorvekt {

// Key -> shared object; the first object per key stays.
template <class T>
class LanguageTextMap : public RefCounted {
 public:
  bool Add(std::int32_t key, const Ref<T>& object) {
    if (!object) return false;
    return entries_.emplace(key, object).second;
  }
  Ref<T> Find(std::int32_t key) const {
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second;
  }
  std::size_t size() const { return entries_.size(); }
  const std::map<std::int32_t, Ref<T>>& entries() const { return entries_; }

 private:
  std::map<std::int32_t, Ref<T>> entries_;
};

// A module name with its boot mark: an "updates" name of a module (text is
// the name) or an alias (text is the alias of the module name).
class ModuleNameEntry : public RefCounted {
 public:
  ModuleNameEntry(std::string name, std::string text, bool boot)
      : name(std::move(name)), text(std::move(text)), boot(boot) {}
  const std::string name;
  const std::string text;
  const bool boot;
};

// Adds an entry under the name's key (NameKey); a name whose key is already
// present, or whose key is negative, is not added.
bool AddNameEntry(LanguageTextMap<ModuleNameEntry>& map, const Ref<ModuleNameEntry>& entry);
// The entry of a name: a key hit whose name matches without regard to case.
Ref<ModuleNameEntry> FindNameEntry(const LanguageTextMap<ModuleNameEntry>& map, const std::string& name);

// Module aliases of a package: module id -> module name -> alias.
class AliasTable : public RefCounted {
 public:
  bool AddAlias(std::int32_t id, const std::string& name, const std::string& alias, bool boot);
  Ref<ModuleNameEntry> FindAlias(std::int32_t id, const std::string& name) const;
  bool HasAlias(const std::string& name) const;  // under any id

 private:
  std::map<std::int32_t, Ref<LanguageTextMap<ModuleNameEntry>>> byId_;
};

// The tag id of a name in the package tag table.
std::int32_t LookupPackageTag(const char* name);

// The package language from the kit's language code: German (16) or
// English (17) and true, else 20 and false.
bool SetPackageLanguage(const char* code);
std::int32_t GetPackageLanguage();

// The object of the package language, else the English one.
template <class T>
Ref<T> GetLanguageText(const LanguageTextMap<T>* map) {
  if (map == nullptr) return nullptr;
  const std::int32_t language = GetPackageLanguage();
  Ref<T> text = map->Find(language);
  if (text || language == 17) return text;
  return map->Find(17);
}

// The version text in the data of the first valid record that holds a "V"
// with a "." two or three bytes after it: from the "V" to the first blank,
// tab, CR, LF or the end of the data, at most 127 characters.
bool GetHexFileVersion(const std::string& hexFile, std::string& version);

// The package version text of the last package element read.
void SetLastPackageVersion(const std::string& version);
std::string GetLastPackageVersion();

}  // namespace jorvekt
