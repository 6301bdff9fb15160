// CSundrellApp: start-up of the setup wizard. Reads the kit's root and
// language, chooses the help file and the language module (a known
// three-letter code only, loaded by its full path), tells automatic mode
// from the command line, and supplies the program's version text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app_common/kyr_api/kyr_api.h"
#include "app_common/ui/services.h"
#include "app_common/version/program_version.h"
#include "wizard/wizard_strings.h"

// What a language module of the wizard exports: a string table ended by an
// entry whose text is nullptr; ids it lacks keep their English text.
struct SundrellStringEntry {
  std::int32_t id;
  const char* text;
};
#define SUNDRELL_STRING_TABLE_SYMBOL "SundrellStringTable"

namespace sundrell {

// The version this program was built with.
using qzapp::BuiltProgramVersion;

// The known language codes (English needs no module).
bool IsKnownLanguage(const std::string& upperCode);

class CSundrellApp {
 public:
  // Loads the language module at a kit path into the string table; false
  // when it cannot be loaded.
  using ModuleLoader = std::function<bool(const std::string& kitPath, SundrellStringTable& strings)>;
  using FileExists = std::function<bool(const std::string& kitPath)>;

  CSundrellApp(qz::KyrApi& kyr, SundrellStringTable& strings, qzui::MessageBoxes& messages,
               ModuleLoader loader = {}, FileExists fileExists = {},
               qzapp::ProgramVersion version = BuiltProgramVersion());
  ~CSundrellApp();
  CSundrellApp(const CSundrellApp&) = delete;
  CSundrellApp& operator=(const CSundrellApp&) = delete;

  // Start-up: language, help file, automatic mode, then runMainDialog.
  // Always 0: the program ends when the main dialog closes.
  int InitInstance(const std::string& commandLine, const std::function<void()>& runMainDialog);
  void SetupLanguage();
  // The command line as a whole is "-AUTO" or "/AUTO" in any letter case.
  static bool IsAutoCommandLine(const std::string& commandLine);
  int GetFileVersionText(std::string& text, std::uint16_t* major = nullptr, std::uint16_t* minor = nullptr,
                         std::uint16_t* build = nullptr, std::uint16_t* revision = nullptr) const;

  const std::string& helpFilePath() const { return helpFilePath_; }
  const std::string& language() const { return language_; }
  int asianLanguage() const { return asianLanguage_; }
  int autoMode() const { return autoMode_; }

 private:
  qz::KyrApi& kyr_;
  SundrellStringTable& strings_;
  qzui::MessageBoxes& messages_;
  ModuleLoader loader_;
  FileExists fileExists_;
  qzapp::ProgramVersion version_;
  std::string helpFilePath_;
  std::string language_;
  int asianLanguage_ = 0;
  int autoMode_ = 0;
  void* module_ = nullptr;
};

}  // namespace sundrell
