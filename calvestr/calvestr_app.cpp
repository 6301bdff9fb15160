/*
 * Chooses the editor's language resources at start-up and finds the kit programs that are already
 * running. The root and the language code give the path of one module, whose string table and
 * language list take the place of the English ones; the module stays loaded as long as the
 * application object lives. The process search walks a directory laid out like /proc and narrows
 * its entries by number, user, program file and, where a root is given, by kit.
 */
#include "calvestr/calvestr_app.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>

#include "calvestr/config_text.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace calvestr {

namespace {

// The real user id of a process from its status ("Uid:" real, effective,
// saved, file system); nothing when the process is gone.
std::optional<uid_t> RealUserOf(const std::filesystem::path& processDir) {
  std::ifstream status(processDir / "status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Uid:", 0) != 0) continue;
    // The first number after "Uid:" is the real id, so "Uid: 1000 0 0 0" gives 1000 even when the
    // program runs with another effective user.
    std::istringstream fields(line.substr(4));
    unsigned long uid = 0;
    if (fields >> uid) return static_cast<uid_t>(uid);
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

// Nothing but a listed code gets into the file name: GER gives mic\confGER.so below the root. The
// codes are compared in upper case, so the caller converts first; "ger" would give an empty path.
std::string LanguageModulePath(const std::string& root, const std::string& languageCode) {
  static const std::set<std::string> kKnown{"GER", "FRE", "ITA", "ESP", "JAP", "CHS"};
  if (root.empty() || kKnown.count(languageCode) == 0) return std::string();
  return JoinKitPath(root, "mic\\conf" + languageCode + ".so");
}

CCalvestrApp::CCalvestrApp(qz::KyrApi& kyr, CalvestrStringTable& strings)
    : kyr_(kyr), strings_(strings), languageList_(BuiltInLanguageList()) {}

CCalvestrApp::~CCalvestrApp() {
  if (module_ != nullptr) plat::FreeLibrary(module_);
}

bool CCalvestrApp::LoadLanguageResources() {
  char root[260] = {};
  char lang[260] = {};
  kyr_.GetOrviaRootDir(root, sizeof(root));
  kyr_.GetOrviaLang(lang, sizeof(lang));
  // strnlen stops at the buffer's size, so a text that fills it without a terminator is not read
  // past its end.
  language_ = plat::Upper(std::string(lang, strnlen(lang, sizeof(lang))));
  if (language_ == "ENG") return false;

  // Only the file at that full path: the loader's own search is not used.
  const std::string path = LanguageModulePath(UsableRoot(std::string(root, strnlen(root, sizeof(root)))), language_);
  if (path.empty() || !plat::FileReadable(path)) return false;
  module_ = plat::LoadLibrary(plat::MapPath(path).c_str());
  if (module_ == nullptr) return false;

  std::map<std::int32_t, std::string> texts;
  if (const auto* table =
          static_cast<const CalvestrStringEntry*>(plat::GetProcAddress(module_, CALVESTR_STRING_TABLE_SYMBOL))) {
    // The table ends at the entry with a null text. The strings are copied, so the map does not
    // point into the module.
    for (const CalvestrStringEntry* e = table; e->text != nullptr; ++e) texts[e->id] = e->text;
  }
  strings_.SetLanguage(std::move(texts));
  if (const auto* list =
          static_cast<const char* const*>(plat::GetProcAddress(module_, CALVESTR_LANGUAGE_LIST_SYMBOL))) {
    // The built-in list is dropped only once the module's own has been found; that one ends with a
    // null pointer.
    languageList_.clear();
    for (const char* const* name = list; *name != nullptr; ++name) languageList_.emplace_back(*name);
  }
  return true;
}

std::vector<std::string> RunningKitPrograms(const std::string& root) {
  static const std::set<std::string> kPrograms{"pelvoran", "sarvik", "sundrell", "fenwoldui", "jorvekt", "calvestr"};
  const char* processDir = std::getenv("QZ_PROCESS_DIR");
  // A QZ_PROCESS_DIR that is set but empty counts as not set.
  return ProgramsTheUserRuns(::getuid(), kPrograms, processDir != nullptr && *processDir != '\0' ? processDir : "/proc",
                             root);
}

bool SameKitRoot(const std::string& a, const std::string& b) {
  const std::string mappedA = plat::MapPath(a);
  const std::string mappedB = plat::MapPath(b);
  std::error_code ec;
  // equivalent compares the folders themselves, so a link or another spelling of the path still
  // counts as the same kit.
  if (!mappedA.empty() && !mappedB.empty() && std::filesystem::equivalent(mappedA, mappedB, ec)) return true;
  // When either folder exists, the comparison above has settled it, and equal texts no longer
  // count.
  if (std::filesystem::exists(mappedA, ec) || std::filesystem::exists(mappedB, ec)) return false;
  return plat::EqualsNoCase(a, b);
}

bool ProcessRunsOnKit(const std::filesystem::path& process, const std::string& root) {
  std::ifstream environ(process / "environ", std::ios::binary);
  if (!environ) return true;
  std::optional<std::string> registry;
  std::optional<std::string> home;
  // The entries are separated by null bytes, not line ends. The 12 and the 5 below are the lengths
  // of "QZ_REGISTRY=" and "HOME=".
  for (std::string entry; std::getline(environ, entry, '\0');) {
    if (entry.rfind("QZ_REGISTRY=", 0) == 0) registry = entry.substr(12);
    if (entry.rfind("HOME=", 0) == 0) home = entry.substr(5);
  }
  std::filesystem::path file =
      plat::reg::RegistryFilePathFor(registry ? registry->c_str() : nullptr, home ? home->c_str() : nullptr);
  if (file.is_relative()) {
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::read_symlink(process / "cwd", ec);
    // As with an unreadable environment, a process that cannot be judged counts as running on the
    // kit.
    if (ec) return true;
    file = cwd / file;
  }
  const std::optional<std::string> theirs = plat::reg::KitRootIn(file.string());
  // A registry file that yields no root puts the process on no kit, so the answer is false.
  return theirs && SameKitRoot(*theirs, root);
}

std::vector<std::string> ProgramsTheUserRuns(uid_t user, const std::set<std::string>& programs,
                                             const std::string& processDir, const std::optional<std::string>& kitRoot) {
  namespace fs = std::filesystem;
  const std::string self = std::to_string(::getpid());
  std::set<std::string> found;
  std::error_code ec;
  // increment(ec) reports a read error instead of throwing; the walk then ends with the programs
  // found so far.
  for (fs::directory_iterator it(processDir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string pid = it->path().filename().string();
    // Only names made of digits are processes; /proc also holds entries such as "self" and
    // "meminfo".
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    // The editor's own name may be among the programs looked for, so without this it would report
    // itself.
    if (pid == self) continue;
    if (RealUserOf(it->path()) != std::optional<uid_t>(user)) continue;
    std::error_code linkError;
    const fs::path exe = fs::read_symlink(it->path() / "exe", linkError);
    // The process may have ended since it was listed, or its link may not be readable; either way
    // it is passed over.
    if (linkError) continue;
    const std::string name = exe.filename().string();
    for (const std::string& program : programs) {
      // The kit is checked last because that opens further files. The set's spelling of the name
      // is stored, so several processes of one program appear once.
      if (plat::EqualsNoCase(program, name) && (!kitRoot || ProcessRunsOnKit(it->path(), *kitRoot)))
        found.insert(program);
    }
  }
  return std::vector<std::string>(found.begin(), found.end());
}

// Gives an empty string when the link cannot be read, which a caller must expect.
std::string ProgramDirectory() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

}  // namespace calvestr
