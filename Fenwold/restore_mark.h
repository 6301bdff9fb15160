// The save folder of the kit and the mark a restore leaves in it while it
// writes: "<root>\Data\Restoring.ini", section [Restore] with File (the
// saved-state file restored, empty when the object came from no file) and
// Started (local "%Y-%m-%d %H:%M"). A mark that is there when no restore
// runs was left by one that ended on the way.
#pragma once

#include <optional>
#include <string>

namespace fenwold {

// "<root>\Data" (a kit path), created when missing (its parent must
// exist); CLError, with the reason in words for the user, when there is no
// root, the entry is no folder or it cannot be made.
std::string SaveFolder();

struct RestoreMark {
  std::string file;
  std::string started;
};

// Writes the mark, the safe way (a new file renamed over the name once it
// is on disk); CLError with the reason when it cannot.
void MarkRestoreInProgress(const std::string& file);
// Removes the mark; a missing one is no failure.
void ClearRestoreMark();
// The mark left in the save folder, if any (no CLError: without a save
// folder there is none).
std::optional<RestoreMark> FindRestoreMark();

}  // namespace fenwold
