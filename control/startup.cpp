#include "control/startup.h"

#include <cstring>
#include <filesystem>
#include <vector>

#include "app_common/setup_data/setup_restore.h"
#include "control/kit_stand_change.h"
#include "platform/paths.h"

namespace pelvoran {

CTest1App::CTest1App(qz::KyrApi& kyr, qzui::Processes& processes, qzui::MessageBoxes& messages,
                     FileExists fileExists, ProgramVersion version)
    : kyr_(kyr),
      processes_(processes),
      messages_(messages),
      fileExists_(std::move(fileExists)),
      version_(version) {
  if (!fileExists_) fileExists_ = [](const std::string& path) { return plat::FileReadable(path); };
}

std::string CTest1App::RootDir(std::int32_t bufferSize) {
  std::vector<char> root(static_cast<std::size_t>(bufferSize), '\0');
  kyr_.GetOrviaRootDir(root.data(), bufferSize);
  std::string dir(root.data(), strnlen(root.data(), root.size()));
  while (!dir.empty() && dir.back() == '\\') dir.pop_back();
  return dir;
}

// The stereo program by its Linux name ("mic\\Sarvik.exe" on the original
// system): beside this program, else in the kit's mic folder; by name on
// the search path when neither holds it.
std::string CTest1App::StereoProgram() {
  constexpr const char* kStereoProgram = "sarvik";
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::string beside = (self.parent_path() / kStereoProgram).string();
    if (fileExists_(beside)) return beside;
  }
  const std::string inKit = RootDir(512) + "\\mic\\" + kStereoProgram;
  if (fileExists_(inKit)) return inKit;
  return kStereoProgram;
}

bool CTest1App::HandOverStereoStand() {
  char stand[256] = {};
  kyr_.GetKyrStand(stand, sizeof(stand));
  if (std::strstr(stand, "XJ-SERIES") == nullptr) return false;
  processes_.Start(StereoProgram(), {});
  return true;
}

int CTest1App::InitInstance(const std::function<void()>& runMainDialog) {
  // What writers of the kit's files left when they died.
  plat::RemoveAbandonedKitTemporaries(RootDir(512));
  // On every stand: the kit's files and the stand's settings are the
  // wizard's whatever program drives the stand after.
  qzsetup::OfferToFinishSetupRestore(kyr_, messages_);
  // A change of this program's that a kill left half made.
  OfferToSettleKitChange(kyr_, messages_);
  if (HandOverStereoStand()) return 0;
  SetupLanguage();
  if (runMainDialog) runMainDialog();
  return 0;
}

int CTest1App::SetupLanguage() {
  const std::string root = RootDir(260);
  char lang[24] = {};
  kyr_.GetOrviaLang(lang, sizeof(lang));
  const std::string code(lang, strnlen(lang, sizeof(lang)));
  const std::string english = root + "\\mic\\MicEng.HLP";
  std::string path;
  if (!code.empty() && code.find("ENG") == std::string::npos) path = root + "\\mic\\mic" + code + ".HLP";
  if (path.empty()) path = english;
  if (!fileExists_(path)) path = english;
  helpFilePath_ = path;
  return 1;
}

int CTest1App::GetVersionString(std::string& out, int fourParts, std::uint16_t* major, std::uint16_t* minor,
                                std::uint16_t* build, std::uint16_t* revision) const {
  out.clear();
  if (!version_.present) return 0;
  out = FormatVersion(version_, fourParts != 0);
  if (major != nullptr) *major = version_.major;
  if (minor != nullptr) *minor = version_.minor;
  if (build != nullptr) *build = version_.build;
  if (revision != nullptr) *revision = version_.revision;
  return 1;
}

}  // namespace pelvoran
