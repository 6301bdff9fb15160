// CCalvestrApp: start-up of the configuration editor. Chooses the language
// resources (a module "mic\conf<CODE>.so" below the kit's root, for a known
// language code only) and tells whether the kit's microscope programs run.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app_common/kyr_api/kyr_api.h"
#include "app_common/version/program_version.h"
#include "calvestr/calvestr_strings.h"
#include "calvestr/language_module.h"
#include "platform/dynload.h"

namespace calvestr {

// The kit path of the language module for a code, or "" when the code is
// not one of the known languages (English needs no module) or there is no
// root.
std::string LanguageModulePath(const std::string& root, const std::string& languageCode);

class CCalvestrApp {
 public:
  CCalvestrApp(qz::KyrApi& kyr, CalvestrStringTable& strings);
  ~CCalvestrApp();  // frees the language module
  CCalvestrApp(const CCalvestrApp&) = delete;
  CCalvestrApp& operator=(const CCalvestrApp&) = delete;

  // Reads root and language; loads the language module unless the
  // language is English. True when a module was loaded; without one the
  // built-in English resources stay.
  bool LoadLanguageResources();

  const std::string& language() const { return language_; }
  // The language list's entries of the current resources.
  const std::vector<std::string>& languageList() const { return languageList_; }

 private:
  qz::KyrApi& kyr_;
  CalvestrStringTable& strings_;
  plat::HModule module_ = nullptr;
  std::string language_;
  std::vector<std::string> languageList_;
};

// The kit's microscope programs (another Calvestr among them) that run for
// this user now on the kit at root (the kit path the registry names), by
// name, each once. The processes looked at are the entries of
// $QZ_PROCESS_DIR when it is set (a test's own processes), else of /proc.
std::vector<std::string> RunningKitPrograms(const std::string& root);
// The names (given in lower case; letter case is ignored) of which a
// process of the user (by its real user id) other than this one runs a
// program file, in the order of the set; with a kit root, only processes
// on that kit (ProcessRunsOnKit). processDir holds one entry per process,
// named by its id, as /proc does.
std::vector<std::string> ProgramsTheUserRuns(uid_t user, const std::set<std::string>& programs,
                                             const std::string& processDir = "/proc",
                                             const std::optional<std::string>& kitRoot = std::nullopt);
// Whether the process (its entry of a process directory) runs on the kit
// at root: the kit root of the registry file its environment names
// ($QZ_REGISTRY, else $HOME/.config/qzkit/registry.ini; a relative path
// from its working directory) is the same folder. A process whose
// environment cannot be read may be on it: true.
bool ProcessRunsOnKit(const std::filesystem::path& process, const std::string& root);
// The two kit paths name the same folder (or, where neither is there, are
// the same text but for letter case).
bool SameKitRoot(const std::string& a, const std::string& b);
// The file-system directory of the running program.
std::string ProgramDirectory();
// The version this program was built with.
using qzapp::BuiltProgramVersion;

}  // namespace calvestr
