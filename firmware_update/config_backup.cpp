/*
 * Saves a stand's settings to a file before an update and writes them back afterwards, using the
 * journal as the memory between runs. A save reads the stand's identity, looks in the journal for
 * a file of that stand still waiting to be restored, and only otherwise writes a new one. A
 * successful restore adds the entries that mark the file as used, so the next search passes it
 * over. Progress levels are opened and closed in pairs, and a null progress object, journal or
 * service is accepted throughout.
 */
#include "firmware_update/config_backup.h"

#include <cctype>

#include "firmware_update/journal.h"
#include "firmware_update/stand_access.h"
#include "firmware_update/stand_identity.h"
#include "firmware_update/text_paths.h"
#include "firmware_update/update_interfaces.h"
#include "platform/paths.h"

namespace jorvekt {

namespace {

// Pause on the session's clock after a save or restore, taken on failure as well as on success.
constexpr std::uint32_t kSettleMs = 1000;

// A stand answer made fit for a file name: characters other than letters,
// digits, blank, ".", "_" and "-" become "_".
std::string FileNameText(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    // The cast is needed because isalnum is undefined for negative char values. The later test for
    // values above 127 overrides a locale that counts such bytes as letters, so a two-byte UTF-8
    // letter becomes "__".
    const bool keep = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == ' ' || c == '.' || c == '_' || c == '-';
    if (!keep || static_cast<unsigned char>(c) > 127) c = '_';
  }
  return out;
}

void Begin(UpdateProgressView* progress, std::int32_t kind, const char* text) {
  if (progress != nullptr) progress->Begin(kind, 1, text);
}

// Closes the level opened by the matching Begin. Failure goes through Abort, never through
// End(false).
void Finish(UpdateProgressView* progress, bool success) {
  if (progress == nullptr) return;
  if (success)
    progress->End(true);
  else
    progress->Abort();
}

bool IsTextEntry(const JournalEntry* entry, std::uint32_t code) {
  return entry != nullptr && entry->GetKind() == kEntryText && entry->code == code;
}

// The cast is unchecked: call this only after IsTextEntry has accepted the entry, or for a
// candidate that FindSavedConfig returned.
const std::string& EntryText(const JournalEntry* entry) { return static_cast<const JournalTextEntry*>(entry)->text; }

// The same file, whichever separators each path was written with.
bool SameFile(const std::string& a, const std::string& b) { return plat::ShownPath(a) == plat::ShownPath(b); }

// The saved file was restored after it was saved or found.
bool HasServed(const CJournal& journal, const JournalEntry* candidate) {
  // An entry that names the file settles the matter however many updates lie between.
  for (const JournalEntry* e = journal.GetNext(candidate); e != nullptr; e = journal.GetNext(e)) {
    if (IsTextEntry(e, kCodeRestoredFile) && SameFile(EntryText(e), EntryText(candidate))) return true;
  }
  // A restored entry without a matching file name counts only up to the next update-started or
  // update-result entry, because beyond that it may belong to another update's file.
  for (const JournalEntry* e = journal.GetNext(candidate); e != nullptr; e = journal.GetNext(e)) {
    if (e->code == kCodeUpdateStarted || e->code == kCodeUpdateResult) break;
    if (e->code == kCodeRestored) return true;
  }
  return false;
}

constexpr char kNoModule[] = "the save-and-restore module is not available";

// What the client's module said, or that it said nothing.
std::string FailureOf(SavedStateClient& client, const char* otherwise) {
  const std::string said = client.LastFailure();
  return said.empty() ? otherwise : said;
}

// Saves into a new file; the journal gets codes 103, 101 and 102.
bool SaveToNewFile(const std::string& name, const StandIdentity& identity, CStandSession& session,
                   UpdateProgressView* progress, CJournal& journal, SavedStateService* service, std::string& why) {
  // A null service and a client that could not be created both end as a null client, reported as
  // kNoModule.
  std::unique_ptr<SavedStateClient> client = service != nullptr ? service->CreateClient() : nullptr;
  Begin(progress, kProgressSaving, name.c_str());
  bool saved = false;
  if (!client)
    why = kNoModule;
  else if (!client->Open(session.handle()))
    why = FailureOf(*client, "the stand's settings could not be read");
  else if (!client->SetComment("Firmware Update") || !client->SaveToFile(name))
    why = FailureOf(*client, "the file could not be written");
  else
    saved = true;
  // The journal is written only once the file exists, so a failed save can never be found as
  // reusable. The identity entry must stand directly before the file entry, because
  // FindSavedConfig looks for the name only in the entry right after the identity.
  if (saved) {
    journal.AddPlain(kCodeSaved);
    auto entry = std::make_unique<StandIdentityEntry>(kCodeSavedIdentity);
    entry->identity.Assign(identity);
    journal.AddObject(std::move(entry));
    journal.AddEntry(kCodeSavedFile, name);
  }
  Finish(progress, saved);
  return saved;
}

}  // namespace

// Walks back from the newest identity entry and stops at the first one of this stand whose next
// entry names an existing file. If that file has served already, the result is null and older
// files are not tried, so outdated settings are not brought back.
JournalEntry* FindSavedConfig(const CJournal& journal, const StandIdentity& identity) {
  JournalEntry* candidate = nullptr;
  for (JournalEntry* e = journal.FindLast(kCodeSavedIdentity); e != nullptr && candidate == nullptr;
       e = journal.FindPrevious(e, kCodeSavedIdentity)) {
    if (e->GetKind() != kEntryStandIdentity || !static_cast<StandIdentityEntry*>(e)->identity.Equals(identity)) {
      continue;
    }
    JournalEntry* next = journal.GetNext(e);
    if (IsTextEntry(next, kCodeSavedFile) && FileExists(EntryText(next))) candidate = next;
  }
  if (candidate == nullptr || HasServed(journal, candidate)) return nullptr;
  return candidate;
}

bool MakeSaveFileName(std::string& name, const StandIdentity& identity, SavedStateService* service) {
  name.clear();
  const std::string folder = service != nullptr ? service->GetGlobalSavePath() : std::string();
  if (folder.empty()) return false;
  std::string wanted = "jorvekt";
  if (identity.IsValid()) {
    const std::string& serial = identity.Field(8);
    // A serial containing "?" or "*" is left out of the name altogether. Other unsuitable
    // characters are replaced: field 8 "12/34" and field 5 "A" give "jorvekt 12_34 A.QZS".
    if (serial.find_first_of("?*") == std::string::npos) wanted += " " + FileNameText(serial);
    wanted += " " + FileNameText(identity.Field(5));
  }
  wanted += ".QZS";
  // One separator throughout, whatever the module's folder holds.
  if (IsAbsolutePath(folder.c_str())) wanted = plat::ShownPath(plat::JoinKitPath(folder, wanted));
  return MakeUniqueFileName(name, wanted.c_str());
}

bool SaveMicroscopeConfig(std::string& savedFile, CStandSession& session, UpdateProgressView* progress,
                          CJournal* journal, SavedStateService* service,
                          const std::optional<std::string>& acceptedReuse, std::string* why) {
  savedFile.clear();
  if (why != nullptr) why->clear();
  Begin(progress, kProgressSaving, "Saving Microscope Config");
  bool result = false;
  std::string reason;
  StandIdentity identity;
  // The identity is both the key for finding a file again and part of the new file's name, so
  // nothing is saved without a valid one.
  if (!ReadStandIdentity(identity, session, 70) || !identity.IsValid()) {
    reason = "the stand did not give its identity";
  } else if (journal == nullptr) {
    reason = "no journal is kept, so the saved file could not be found again";
  } else {
    const JournalEntry* reusable = FindSavedConfig(*journal, identity);
    // Dropping the candidate here leads to the branch below that saves a new file.
    if (reusable != nullptr && acceptedReuse && !SameFile(*acceptedReuse, EntryText(reusable))) reusable = nullptr;
    if (reusable != nullptr) {
      savedFile = EntryText(reusable);
      result = true;
      // Without a progress object there are no levels to close, and why was already cleared, so
      // only the pause remains.
      if (progress == nullptr) {
        session.clock().Sleep(kSettleMs);
        return true;
      }
      Begin(progress, kProgressSaving, "Detectected saved Microscope Config");
      progress->End(true);
    } else {
      std::string name;
      if (!MakeSaveFileName(name, identity, service)) {
        reason = "the save-and-restore module gives no folder for saved states";
      } else if (SaveToNewFile(name, identity, session, progress, *journal, service, reason)) {
        savedFile = name;
        result = true;
      }
    }
  }
  if (why != nullptr) *why = result ? std::string() : reason;
  Finish(progress, result);
  session.clock().Sleep(kSettleMs);
  return result;
}

bool RestoreMicroscopeConfig(const std::string& savedFile, CStandSession& session, UpdateProgressView* progress,
                             CJournal* journal, SavedStateService* service, std::string* why) {
  Begin(progress, kProgressRestoring, "Restoring Microscope Config");
  bool result = true;
  if (!savedFile.empty()) {
    Begin(progress, kProgressRestoring, savedFile.c_str());
    std::unique_ptr<SavedStateClient> client = service != nullptr ? service->CreateClient() : nullptr;
    // Evaluation stops at the first failure, so the stand is not written to unless the file was
    // loaded.
    result = client && client->LoadFromFile(savedFile) && client->SaveToSystem(session.handle());
    if (!result && why != nullptr) *why = client ? client->LastFailure() : kNoModule;
    // Only a successful restore is recorded, so after a failure the file can still be found and
    // reused. Both entries matter to HasServed: one names the file, the other counts within the
    // same update.
    if (journal != nullptr && result) {
      journal->AddEntry(kCodeRestored, "File restored!");
      journal->AddEntry(kCodeRestoredFile, plat::ShownPath(savedFile));
    }
    Finish(progress, result);
  }
  session.clock().Sleep(kSettleMs);
  Finish(progress, result);
  return result;
}

}  // namespace jorvekt
