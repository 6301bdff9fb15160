/*
 * Runs the wizard's start-up in one pass: leftover temporary files are removed, the language is
 * settled, the command line is read, and then the main dialog is run. The language step asks the
 * Kyr interface for the language code and root directory and stays with English when the code is
 * unknown or the module does not load. Module loading and file checks go through two callbacks,
 * which the constructor fills with platform versions when the caller gives none.
 */
#include "wizard/shell/sundrell_app.h"

#include <cstring>
#include <map>
#include <set>

#include "platform/dynload.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace sundrell {

namespace {

// Loads the module at the full path and takes its string table.
bool LoadLanguageModule(const std::string& kitPath, SundrellStringTable& strings, void*& module) {
  if (!plat::FileReadable(kitPath)) return false;
  plat::HModule handle = plat::LoadLibrary(plat::MapPath(kitPath).c_str());
  if (handle == nullptr) return false;
  std::map<std::int32_t, std::string> texts;
  if (const auto* table = static_cast<const SundrellStringEntry*>(plat::GetProcAddress(handle, SUNDRELL_STRING_TABLE_SYMBOL))) {
    // Each text is copied into a std::string, so the map does not point into the module. With a
    // duplicate id the later entry wins.
    for (const SundrellStringEntry* e = table; e->text != nullptr; ++e) texts[e->id] = e->text;
  }
  strings.SetLanguage(std::move(texts));
  module = handle;
  return true;
}

}  // namespace

bool IsKnownLanguage(const std::string& upperCode) {
  static const std::set<std::string> kKnown{"GER", "FRE", "ITA", "ESP", "JAP", "CHS"};
  return kKnown.count(upperCode) != 0;
}

CSundrellApp::CSundrellApp(qz::KyrApi& kyr, SundrellStringTable& strings, qzui::MessageBoxes& messages,
                           ModuleLoader loader, FileExists fileExists, qzapp::ProgramVersion version)
    : kyr_(kyr),
      strings_(strings),
      messages_(messages),
      loader_(std::move(loader)),
      fileExists_(std::move(fileExists)),
      version_(version) {
  if (!fileExists_) fileExists_ = [](const std::string& path) { return plat::FileReadable(path); };
  if (!loader_) {
    // The lambda keeps this, which stays valid because the class cannot be copied.
    loader_ = [this](const std::string& path, SundrellStringTable& table) {
      return LoadLanguageModule(path, table, module_);
    };
  }
}

CSundrellApp::~CSundrellApp() {
  // Only the default loader sets module_; with a caller's own loader it stays null and nothing is
  // freed here.
  if (module_ != nullptr) plat::FreeLibrary(static_cast<plat::HModule>(module_));
}

bool CSundrellApp::IsAutoCommandLine(const std::string& commandLine) {
  // The whole line is compared: "-auto" matches, but "-auto x" or a trailing blank does not.
  const std::string upper = plat::Upper(commandLine);
  return upper == "-AUTO" || upper == "/AUTO";
}

void CSundrellApp::SetupLanguage() {
  char lang[20] = {};
  char root[256] = {};
  kyr_.GetOrviaLang(lang, sizeof(lang));
  kyr_.GetOrviaRootDir(root, sizeof(root));
  // strnlen stops at the buffer's end should the text fill it without a terminator.
  const std::string code(lang, strnlen(lang, sizeof(lang)));
  std::string rootDir(root, strnlen(root, sizeof(root)));
  while (!rootDir.empty() && rootDir.back() == '\\') rootDir.pop_back();

  helpFilePath_ = plat::JoinKitPath(rootDir, "mic\\WizEng.hlp");
  // English is set before the checks, so each early return below leaves a complete English setup.
  language_ = "ENG";
  // Empty, English or "0" (not set): the built-in English resources.
  if (code.empty() || code == "0" || code.find("ENG") != std::string::npos) return;
  const std::string upper = plat::Upper(code);
  const std::string moduleName = "Wiz" + upper + ".so";
  // The code becomes part of the path of a module to load, so an unlisted one stops here.
  if (!IsKnownLanguage(upper)) {
    qzui::MessageRequest box;
    box.text = "Could not find <" + moduleName + ">\nUse default 'ENG' language.";
    messages_.Show(box);
    return;
  }
  const std::string localizedHelp = plat::JoinKitPath(rootDir, "mic\\wiz" + upper + ".hlp");
  // The help file is chosen apart from the module and stays localized even if the module then
  // fails to load.
  if (fileExists_(localizedHelp)) helpFilePath_ = localizedHelp;
  if (loader_(plat::JoinKitPath(rootDir, "mic\\wiz" + upper + ".so"), strings_)) {
    language_ = upper;
  } else {
    qzui::MessageRequest box;
    box.text = "Could not find <" + moduleName + ">\nUse default 'ENG' language.";
    messages_.Show(box);
  }
  asianLanguage_ = upper == "JAP" || upper == "CHS" ? 1 : 0;
}

int CSundrellApp::InitInstance(const std::string& commandLine, const std::function<void()>& runMainDialog) {
  // What writers of the kit's files left when they died.
  char root[256] = {};
  kyr_.GetOrviaRootDir(root, sizeof(root));
  plat::RemoveAbandonedKitTemporaries(std::string(root, strnlen(root, sizeof(root))));
  SetupLanguage();
  // Set before the main dialog runs, so the dialog can already ask for autoMode().
  autoMode_ = IsAutoCommandLine(commandLine) ? 1 : 0;
  if (runMainDialog) runMainDialog();
  return 0;
}

int CSundrellApp::GetFileVersionText(std::string& text, std::uint16_t* major, std::uint16_t* minor,
                                     std::uint16_t* build, std::uint16_t* revision) const {
  // Cleared first: without version data the caller gets an empty text and 0, and the number
  // outputs stay untouched.
  text.clear();
  if (!version_.present) return 0;
  text = qzapp::FormatVersion(version_, true);
  if (major != nullptr) *major = version_.major;
  if (minor != nullptr) *minor = version_.minor;
  if (build != nullptr) *build = version_.build;
  if (revision != nullptr) *revision = version_.revision;
  return 1;
}

}  // namespace sundrell
