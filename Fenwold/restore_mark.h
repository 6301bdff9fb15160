// The save folder of the kit and the mark a restore leaves in it while it
// writes: "<root>\Data\Restoring.ini", section [Restore] with File (the
// saved-state file restored, empty when the object came from no file) and
// Started (local "%Y-%m-%d %H:%M"). A mark that is there when no restore
// runs was left by one that ended on the way.
#pragma once

#include <optional>
#include <string>

#include "platform/folder_lock.h"

namespace fenwold {

// "<root>\Data" (a kit path), created when missing (its parent must
// exist); CLError, with the reason in words for the user, when there is no
// root, the entry is no folder or it cannot be made.
std::string SaveFolder();

struct RestoreMark {
  std::string file;
  std::string started;
};

// A restore holds the save folder's restore lock (plat::FolderLock on the
// folder "Data") from before its mark is written until after it is removed, so a
// mark is read whole and only when no restore runs, and a second restore
// cannot take over the first one's mark.

// The mark of the restore of file for as long as the object lives: written
// the safe way (a new file renamed over the name) under the lock, removed
// on destruction. CLError with the reason when it cannot be written or
// another restore holds the lock.
class RestoreInProgress {
 public:
  explicit RestoreInProgress(const std::string& file);
  ~RestoreInProgress();
  RestoreInProgress(const RestoreInProgress&) = delete;
  RestoreInProgress& operator=(const RestoreInProgress&) = delete;

 private:
  std::string path_;
  plat::FolderLock lock_;
};

// Removes the mark a restore left when it ended on the way; the mark of a
// running restore stays. A missing one is no failure.
void ClearRestoreMark();
// The mark a restore that ended on the way left in the save folder, if any
// (no CLError: without a save folder there is none); none while a restore
// runs.
std::optional<RestoreMark> FindRestoreMark();

}  // namespace fenwold
