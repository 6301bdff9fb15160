#include "Fenwold/restore_mark.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "Fenwold/cl_error.h"
#include "Fenwold/fenwold.h"
#include "UTILS/QZ_UTILS/qz_utils.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/safe_file.h"

namespace fenwold {

namespace {

constexpr std::int32_t kRootRoom = 260;
constexpr std::uint32_t kValueRoom = 1024;
const char kMarkName[] = "\\Restoring.ini";
const char kSection[] = "Restore";

std::string MarkPath(const std::string& folder) { return plat::MapPath(folder + kMarkName); }

std::string Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

std::string Read(const std::string& path, const char* key) {
  char value[kValueRoom] = {};
  plat::GetPrivateProfileString(kSection, key, "", value, sizeof value, path.c_str());
  return value;
}

}  // namespace

std::string SaveFolder() {
  char root[kRootRoom] = {};
  if (GetOrviaRootDir(root, kRootRoom) == 0)
    throw CLError("No root directory available!", kResultFailed, "no kit root folder is configured");
  std::string folder = root;
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  folder += "\\Data";
  const std::string mapped = plat::MapPath(folder);
  if (mapped.empty()) throw CLError("No save folder available!", kResultFailed, "no kit root folder is configured");
  struct stat st {};
  if (::stat(mapped.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode))
      throw CLError("Save folder is no directory!", kResultFailed, "the save folder " + mapped + " is not a folder");
  } else if (!plat::MakeFolder(mapped)) {
    throw CLError("Creation of save folder not possible!", kResultFailed,
                  "the save folder " + mapped + " cannot be made: " + std::strerror(errno));
  }
  return folder;
}

void MarkRestoreInProgress(const std::string& file) {
  const std::string path = MarkPath(SaveFolder());
  bool written = false;
  {
    // Both keys in one write: the mark appears whole or not at all.
    plat::ProfileWriteBatch batch;
    written = plat::WritePrivateProfileString(kSection, "File", file.c_str(), path.c_str()) &&
              plat::WritePrivateProfileString(kSection, "Started", Now().c_str(), path.c_str()) && batch.Commit();
  }
  if (written) return;
  ::unlink(path.c_str());
  throw CLError("Restore cannot be marked!", kResultFailed,
                "the restore could not be marked as running in " + path + ", so nothing was written");
}

void ClearRestoreMark() {
  try {
    ::unlink(MarkPath(SaveFolder()).c_str());
  } catch (const CLError&) {
  }
}

std::optional<RestoreMark> FindRestoreMark() {
  std::string path;
  try {
    path = MarkPath(SaveFolder());
  } catch (const CLError&) {
    return std::nullopt;
  }
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return RestoreMark{Read(path, "File"), Read(path, "Started")};
}

}  // namespace fenwold
