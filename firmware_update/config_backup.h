// The stand's configuration saved into a saved-state file before an update
// and restored after it, through the save-and-restore module. The journal
// remembers which file belongs to which stand, so that a file saved by an
// update that failed before its restore is reused by the next update on the
// same stand instead of being saved over.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "logical_microscope/qz_kyr.h"

namespace jorvekt {

class CJournal;
class CStandSession;
class JournalEntry;
class StandIdentity;
class UpdateProgressView;

// One stored object of the save-and-restore module. Each member succeeds
// when the module's method returned 0.
class SavedStateClient {
 public:
  virtual ~SavedStateClient() = default;
  // Reads the stand's microscope part ("@MIC") through the handle.
  virtual bool Open(KyrDownloadHandle* handle) = 0;
  virtual bool SetComment(const std::string& comment) = 0;
  virtual bool SaveToFile(const std::string& path) = 0;
  virtual bool LoadFromFile(const std::string& path) = 0;
  virtual bool SaveToSystem(KyrDownloadHandle* handle) = 0;
  // What the module said about the last member that failed, in words for
  // the user; empty when it said nothing.
  virtual std::string LastFailure() = 0;
};

// A restore of saved settings that began and did not end (the program
// doing it ended on the way): its saved-state file and when it began.
struct InterruptedRestore {
  std::string file;
  std::string started;
};

// The save-and-restore module as the updater uses it.
class SavedStateService {
 public:
  virtual ~SavedStateService() = default;
  // A new stored object; null when it could not be created.
  virtual std::unique_ptr<SavedStateClient> CreateClient() = 0;
  // The folder of saved states; empty when there is none.
  virtual std::string GetGlobalSavePath() = 0;
  // The restore the module finds marked as begun and not ended, if any.
  virtual std::optional<InterruptedRestore> FindInterruptedRestore() = 0;
  virtual void ClearInterruptedRestore() = 0;
};

// Saves the stand's configuration, or finds the reusable file of this
// stand; the file name goes into savedFile. False when nothing was saved,
// with why in words for the user. With acceptedReuse given, a reusable
// file is taken only when it is that file (the one the user chose to write
// back); otherwise the stand's present settings are saved anew.
bool SaveMicroscopeConfig(std::string& savedFile, CStandSession& session, UpdateProgressView* progress,
                          CJournal* journal, SavedStateService* service,
                          const std::optional<std::string>& acceptedReuse = std::nullopt, std::string* why = nullptr);
// Writes a saved file back to the stand; an empty name restores nothing
// and succeeds. On failure, why says what the module reported.
bool RestoreMicroscopeConfig(const std::string& savedFile, CStandSession& session, UpdateProgressView* progress,
                             CJournal* journal, SavedStateService* service, std::string* why = nullptr);
// The entry (code 102) of a saved file of this stand that has not served
// yet and still exists, or null.
JournalEntry* FindSavedConfig(const CJournal& journal, const StandIdentity& identity);
// "jorvekt <field 8> <field 5>.QZS" in the global save path, made unique.
bool MakeSaveFileName(std::string& name, const StandIdentity& identity, SavedStateService* service);

}  // namespace jorvekt
