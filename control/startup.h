// CTest1App: start-up of the control program. Offers to finish a restore
// of the original settings the setup wizard left unfinished, hands a stereo
// stand over to the stereo control program, sets the help file for the
// configured language, runs the main dialog and supplies the program's
// version text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app_common/kyr_api/kyr_api.h"
#include "app_common/ui/services.h"
#include "app_common/version/program_version.h"

namespace pelvoran {

using qzapp::FormatVersion;
using qzapp::ProgramVersion;

// The version this program was built with.
using qzapp::BuiltProgramVersion;

class CTest1App {
 public:
  using FileExists = std::function<bool(const std::string& kitPath)>;
  // fileExists defaults to a readable-file test through the kit's path
  // mapping; messages shows the start's offer and what came of it.
  CTest1App(qz::KyrApi& kyr, qzui::Processes& processes, qzui::MessageBoxes& messages, FileExists fileExists = {},
            ProgramVersion version = BuiltProgramVersion());

  // Always FALSE (0): the program ends when it returns. First of all a
  // restore the setup wizard was ended in is offered to be finished (before
  // anything opens the microscope); runMainDialog runs the main dialog
  // modally unless the stand was handed to the stereo program.
  int InitInstance(const std::function<void()>& runMainDialog);
  // True when the configured stand is a stereo stand; the stereo program
  // was then asked to start (its failure is not reported).
  bool HandOverStereoStand();
  int SetupLanguage();
  int GetVersionString(std::string& out, int fourParts, std::uint16_t* major = nullptr,
                       std::uint16_t* minor = nullptr, std::uint16_t* build = nullptr,
                       std::uint16_t* revision = nullptr) const;

  const std::string& helpFilePath() const { return helpFilePath_; }
  int asianFont() const { return asianFont_; }

 private:
  std::string RootDir(std::int32_t bufferSize);
  std::string StereoProgram();

  qz::KyrApi& kyr_;
  qzui::Processes& processes_;
  qzui::MessageBoxes& messages_;
  FileExists fileExists_;
  ProgramVersion version_;
  std::string helpFilePath_;
  int asianFont_ = 0;
};

}  // namespace pelvoran
