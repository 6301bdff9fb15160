/*
 * Checks a server's map file, and on request its library, against the tag contract and collects
 * each mismatch as a line of text. The map is read into tag and export pairs, which are tested for
 * missing required tags and for exports used with conflicting types; the library check then looks
 * up the named exports. Checking goes on after a fault, so one run lists many, though a library
 * that cannot be loaded ends it early. The Expect functions turn a list that is not empty into a
 * test failure.
 */
#include "logical_microscope/conformance/server_conformance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "UTILS/QZ_UTILS/qz_utils.h"
#include "platform/dynload.h"
#include "platform/ini.h"
#include "platform/paths.h"

namespace qz::conformance {

namespace {

constexpr std::uint32_t kKeyListSize = 64 * 1024;
constexpr std::int32_t kValueSize = 261;

// The map's entries: tag -> export name.
std::map<std::string, std::string> MapEntries(const std::string& apiFile) {
  std::vector<char> keys(kKeyListSize, '\0');
  plat::GetPrivateProfileString("ServerApi", nullptr, "", keys.data(), kKeyListSize, apiFile.c_str());
  std::map<std::string, std::string> entries;
  for (const char* key = keys.data(); *key != '\0'; key += std::strlen(key) + 1) {
    // Starts empty for each key, and an entry without a value stays in the map: the required check
    // treats it as missing and the export lookup skips it.
    char value[kValueSize] = {};
    GetNamedString("ServerApi", key, value, sizeof(value), apiFile.c_str());
    entries[key] = value;
  }
  return entries;
}

// The type of a tag in any family; nullptr for no tag of the contract.
const char* TypeOfTag(const std::string& tag) {
  // Searches all families, not just the served ones, so an entry for a family the caller did not
  // name is still known.
  for (const qz::server::Family* family : qz::server::kFamilies) {
    for (const qz::server::Tag& t : family->tags)
      if (tag == t.name) return t.type;
  }
  return nullptr;
}

void CheckRequiredEntries(const std::map<std::string, std::string>& entries, std::span<const ServedFamily> families,
                          std::vector<std::string>& faults) {
  for (const ServedFamily& served : families) {
    for (const qz::server::Tag& tag : served.family->tags) {
      // Optional tags and tags not bound under the served conditions may be absent without a
      // fault.
      if (tag.need != qz::server::Need::Required || !qz::server::BoundUnder(tag, served.conditions)) continue;
      const auto entry = entries.find(tag.name);
      if (entry == entries.end() || entry->second.empty())
        faults.push_back(std::string(served.family->name) + ": required tag " + tag.name + " has no entry");
    }
  }
}

// Every entry a tag of the contract; every export one function type.
void CheckEntryTypes(const std::map<std::string, std::string>& entries, std::vector<std::string>& faults) {
  std::map<std::string, std::pair<std::string, std::string>> typeOfExport;  // export -> (type, first tag)
  for (const auto& [tag, exportName] : entries) {
    const char* type = TypeOfTag(tag);
    if (type == nullptr) {
      faults.push_back("entry " + tag + " is no tag of any family");
      continue;
    }
    auto [known, added] = typeOfExport.emplace(exportName, std::make_pair(std::string(type), tag));
    // Compares the text of the type names. Tags may share an export when their types agree;
    // otherwise the fault names the first tag in sorted order and the current one.
    if (!added && known->second.first != type)
      faults.push_back("export " + exportName + " serves " + known->second.second + " (" + known->second.first +
                       ") and " + tag + " (" + type + ")");
  }
}

}  // namespace

// The result keeps a pointer to family, which must outlive it. All conditions apply here; the
// overload below narrows them.
ServedFamily Serves(const qz::server::Family& family) { return {&family, qz::server::AllConditions(family)}; }

ServedFamily Serves(const qz::server::Family& family, qz::server::Conditions conditions) {
  return {&family, conditions};
}

std::vector<std::string> MapFaults(const std::string& apiFile, std::span<const ServedFamily> families) {
  if (!plat::FileReadable(apiFile)) return {"server map " + apiFile + " cannot be read"};
  const std::map<std::string, std::string> entries = MapEntries(apiFile);
  std::vector<std::string> faults;
  CheckRequiredEntries(entries, families, faults);
  CheckEntryTypes(entries, faults);
  return faults;
}

std::vector<std::string> ServerFaults(const std::string& apiFile, const std::string& library,
                                      std::span<const ServedFamily> families) {
  std::vector<std::string> faults = MapFaults(apiFile, families);
  plat::HModule module = plat::LoadLibrary(library.c_str());
  if (module == nullptr) {
    faults.push_back("library " + library + " cannot be loaded: " + plat::LastLoadError());
    return faults;
  }
  // Several tags may name the same export, so a missing one is reported once, under the first tag
  // that uses it.
  std::set<std::string> reported;
  for (const auto& [tag, exportName] : MapEntries(apiFile)) {
    if (exportName.empty() || plat::GetProcAddress(module, exportName.c_str()) != nullptr) continue;
    if (reported.insert(exportName).second)
      faults.push_back("entry " + tag + " names " + exportName + ", which the library does not export");
  }
  // The addresses were only compared with null and none is kept, so the library can be unloaded
  // here.
  plat::FreeLibrary(module);
  return faults;
}

namespace {

std::string Lines(const std::vector<std::string>& faults) {
  std::string text;
  for (const std::string& f : faults) text += f + "\n";
  return text;
}

}  // namespace

void ExpectConformingMap(const std::string& apiFile, const std::vector<ServedFamily>& families) {
  const std::vector<std::string> faults = MapFaults(apiFile, families);
  // EXPECT_TRUE does not end the test, so a caller can check several maps in one run.
  EXPECT_TRUE(faults.empty()) << apiFile << ":\n" << Lines(faults);
}

void ExpectConformingServer(const std::string& apiFile, const std::string& library,
                            const std::vector<ServedFamily>& families) {
  const std::vector<std::string> faults = ServerFaults(apiFile, library, families);
  EXPECT_TRUE(faults.empty()) << apiFile << " with " << library << ":\n" << Lines(faults);
}

}  // namespace qz::conformance
