#include "Fenwold/restore_mark.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "Fenwold/cl_error.h"
#include "Fenwold/fenwold.h"
#include "UTILS/QZ_UTILS/qz_utils.h"
#include "platform/folder_lock.h"
#include "platform/ini.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/text.h"

namespace fenwold {

namespace {

constexpr std::int32_t kRootRoom = 260;
const char kMarkName[] = "\\Restoring.ini";
const char kSection[] = "Restore";

std::string MarkPath(const std::string& folder) { return plat::MapPath(folder + kMarkName); }

std::string Now() { return plat::LocalMinuteText(std::time(nullptr)); }

std::string Value(const plat::ini::Section* section, const char* key) {
  const plat::ini::Entry* entry = section != nullptr ? plat::ini::Document::FindEntry(*section, key) : nullptr;
  return entry != nullptr ? entry->value : std::string();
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

RestoreInProgress::RestoreInProgress(const std::string& file) {
  const std::string folder = SaveFolder();
  path_ = MarkPath(folder);
  std::string error;
  switch (lock_.Take(plat::MapPath(folder), plat::FolderLock::Kind::kExclusive, &error)) {
    case plat::FolderLock::Taken::kHeld:
      break;
    case plat::FolderLock::Taken::kNoFolder:
      throw CLError("Restore cannot be marked!", kResultFailed,
                    "the restore could not be marked as running: " + error + ", so nothing was written");
    case plat::FolderLock::Taken::kBusy:
      throw CLError("Restore already running!", kResultFailed,
                    "another program is restoring a saved state into this kit now, so nothing was written; try "
                    "again when it has ended");
  }
  // The whole mark written beside its name and renamed over it: the
  // profile writer would first make an empty file at the name to hold its
  // lock, which a reader, or a kill, would leave as a mark without a file.
  std::string why;
  const bool written = file.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos &&
                       plat::WriteWholeFile(path_,
                                            std::string("[") + kSection + "]\r\nFile=" + file + "\r\nStarted=" + Now() +
                                                "\r\n",
                                            plat::kSharedFileMode, &why);
  if (written) return;
  throw CLError("Restore cannot be marked!", kResultFailed,
                "the restore could not be marked as running in " + (why.empty() ? path_ : why) +
                    ", so nothing was written");
}

RestoreInProgress::~RestoreInProgress() {
  // Removed before the lock goes: no reader sees the mark of an ended
  // restore as one left on the way.
  ::unlink(path_.c_str());
}

void ClearRestoreMark() {
  try {
    const std::string folder = SaveFolder();
    plat::FolderLock lock;
    if (lock.Take(plat::MapPath(folder), plat::FolderLock::Kind::kExclusive) == plat::FolderLock::Taken::kBusy) return;
    ::unlink(MarkPath(folder).c_str());
  } catch (const CLError&) {
  }
}

std::optional<RestoreMark> FindRestoreMark() {
  std::string folder;
  try {
    folder = SaveFolder();
  } catch (const CLError&) {
    return std::nullopt;
  }
  plat::FolderLock lock;
  // Without a lock no restore can run in this folder.
  if (lock.Take(plat::MapPath(folder), plat::FolderLock::Kind::kShared) == plat::FolderLock::Taken::kBusy)
    return std::nullopt;
  std::optional<RestoreMark> mark;
  // One read of the whole file, while no restore can write or remove it.
  if (const std::shared_ptr<const plat::ini::Document> document =
          plat::ReadProfileDocument(MarkPath(folder).c_str())) {
    const plat::ini::Section* section = document->FindSection(kSection);
    mark = RestoreMark{Value(section, "File"), Value(section, "Started")};
  }
  return mark;
}

}  // namespace fenwold
