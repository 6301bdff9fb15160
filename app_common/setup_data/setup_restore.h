// The setup wizard's restore of the original settings as data, so that a
// restore that ended on the way (the program killed, the machine gone) is
// noticed and finished by the next start of the wizard or of the control
// program.
//
// Before the user is asked about it, the restore writes its journal,
// everything it is to write, into the kit: "<root>\mic\SundrellRestore.jnl", written whole
// and renamed over its name. It holds the kit's restore lock (a
// plat::FolderLock on the folder "mic") from before the journal is written
// until after it is removed, when the restore ends, whatever its outcome. A journal that is
// there while no restore holds the lock was left by one that ended on the
// way. Every write sets a setting to a value, so a restore made again from
// the start, whatever part of it was made, ends where it would have.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app_common/kyr_api/kyr_api.h"
#include "app_common/ui/services.h"
#include "platform/folder_lock.h"

namespace qzsetup {

// One write of a setting through the logical microscope: the export, the
// slot of its component ("" the stand itself), its arguments as text, and
// what it is for the user.
struct SettingWrite {
  std::string function;
  std::string slot;
  std::vector<std::string> args;
  std::string what;
  friend bool operator==(const SettingWrite&, const SettingWrite&) = default;
};

// Makes the write through kyr on handle (its component's, open now); the
// error flag as the library sets it, 1 for an export a restore does not
// write or arguments it cannot read. A threshold ("ZdrSetLowThreshold",
// "ZdrSetUpperThreshold": value, unit) is written in its unit, and the unit
// in use is selected again after.
void ApplySettingWrite(qz::KyrApi& kyr, void* handle, const SettingWrite& write, std::uint32_t* err);

// A kit file as it is to be put back, byte for byte.
struct KeptKitFile {
  std::string path;  // its path on disk
  std::string bytes;
  friend bool operator==(const KeptKitFile&, const KeptKitFile&) = default;
};

// Writes the bytes back where the file holds others; false with *error
// ("<path>: <reason>") when it could not.
bool PutBackKitFile(const KeptKitFile& file, std::string* error);

// What a restore writes, in order: the settings, then the files.
struct RestorePlan {
  std::string stand;    // the stand's name as the logical microscope gave it
  std::string started;  // local "%Y-%m-%d %H:%M"
  // False while the restore waits for the user (its question or its
  // Continue): nothing of it was written yet.
  bool writing = true;
  std::vector<SettingWrite> writes;
  std::vector<KeptKitFile> files;
  friend bool operator==(const RestorePlan&, const RestorePlan&) = default;
};

// The journal's bytes, and back; nullopt with *why for bytes that are not
// a whole journal.
std::string EncodeRestorePlan(const RestorePlan& plan);
std::optional<RestorePlan> DecodeRestorePlan(const std::string& bytes, std::string* why);

// "%Y-%m-%d %H:%M" of now.
std::string LocalTimeNow();

// The wizard's restore journal. The same journal, under a name of its own,
// marks any other set of writes that must end whole: the control program's
// changes of the kit's files and the stand together (its plan puts both back
// as they were before the change).
inline constexpr const char* kSetupRestoreJournal = "SundrellRestore.jnl";

// The journal of the kit whose root is given ("<root>\mic\SundrellRestore.jnl",
// a kit path).
std::string SetupRestoreJournalPath(const std::string& root, const char* journal = kSetupRestoreJournal);

// A restore running: the kit's restore lock and its journal, written
// whole (after the writes of a journal an earlier restore left, which go
// on after this one's, so that the earliest values are the ones that end);
// the journal is removed and the lock released when the object goes.
class RunningSetupRestore {
 public:
  explicit RunningSetupRestore(std::string root, const char* journal = kSetupRestoreJournal)
      : root_(std::move(root)), journal_(journal) {}
  ~RunningSetupRestore();
  RunningSetupRestore(const RunningSetupRestore&) = delete;
  RunningSetupRestore& operator=(const RunningSetupRestore&) = delete;

  // Takes the lock and writes the journal; false with *why when another
  // restore holds the lock or the journal cannot be written (the lock is
  // then let go: nothing is marked).
  bool Begin(const RestorePlan& plan, std::string* why);
  // The user asked for it: the journal says that writing begins (false
  // when it could not be rewritten; it then stays as it was).
  bool BeginWriting();
  // The plan written (with an earlier one's writes after its own).
  const RestorePlan& plan() const { return plan_; }
  // The writes could not all be made: the journal stays for the next start
  // (as one left on the way), the lock is let go with the object.
  void Leave() { path_.clear(); }

 private:
  std::string root_;
  const char* journal_;
  std::string path_;
  plat::FolderLock lock_;
  RestorePlan plan_;
};

// A journal a restore left when it ended on the way: its plan, or why it
// cannot be read. None while a restore runs or when there is none.
struct InterruptedSetupRestore {
  std::optional<RestorePlan> plan;
  std::string unreadable;  // why the plan could not be read
};
std::optional<InterruptedSetupRestore> FindInterruptedSetupRestore(const std::string& root,
                                                                   const char* journal = kSetupRestoreJournal);

// Removes the journal a restore left; one of a running restore stays.
void ForgetInterruptedSetupRestore(const std::string& root, const char* journal = kSetupRestoreJournal);

// What finishing a left restore did.
struct FinishedRestore {
  bool done = false;       // the journal was carried out and removed
  std::string notStarted;  // why nothing was written (the journal stays, or, for another stand, is dropped)
  std::vector<std::pair<std::string, std::string>> notPutBack;  // what could not be written, and why
};

// Carries out the journal a restore left: under the lock, the logical
// microscope opened, every write made, every file put back, the microscope
// closed and the journal removed. A microscope that cannot be opened writes
// nothing and keeps the journal; a stand other than the journal's writes
// nothing and drops it.
FinishedRestore FinishInterruptedSetupRestore(qz::KyrApi& kyr, const std::string& root,
                                              const char* journal = kSetupRestoreJournal);

// The kit's root as the registry gives it ("" when none).
std::string KitRoot(qz::KyrApi& kyr);

// What a program says of a journal left on the way: its caption, the box
// of one that cannot be read (given why), the question (given the plan),
// and the ends: not finished (followed by why, and offeredAgain when the
// journal stays), finished, finished with errors (followed by a line for
// each write or file not put back).
struct JournalOffer {
  const char* journal = kSetupRestoreJournal;
  std::string caption;
  std::function<std::string(const std::string& why)> unreadable;
  std::function<std::string(const RestorePlan& plan)> question;
  std::string notFinished;
  std::string offeredAgain;
  std::string finished;
  std::string finishedWithErrors;
};

// A journal left on the way is offered to be finished (Yes) or dropped
// (No); one that cannot be read is said and dropped; what came of it is
// said. Nothing is shown when there is none.
void OfferToFinishJournal(qz::KyrApi& kyr, qzui::MessageBoxes& boxes, const JournalOffer& offer);

// At a program's start: a restore the wizard left is offered to be
// finished (Yes) or dropped (No); what came of it is said. Nothing is
// shown when there is none.
void OfferToFinishSetupRestore(qz::KyrApi& kyr, qzui::MessageBoxes& boxes);

// The texts of the offer.
inline constexpr const char* kSetupRestoreCaption = "Restore Original Settings";

}  // namespace qzsetup
