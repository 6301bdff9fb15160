// StandWriteJournal: the wizard program's way into the logical microscope.
// Every call passes through. A call that writes a setting (of the stand, or
// of the kit's data files in demo mode) is noted, and before the first
// write of each setting its value is read and kept, so that a cancelled run
// can put back what it changed. Positions, modes of the session (units,
// acknowledge mode, time-outs, manual control) and the stand's current
// contrast method are moves, not settings: they are neither noted nor kept.
// The nosepiece's operating and immersion modes, which the wizard switches
// as it drives the stand, are kept and put back, but do not count as
// changes of the run.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app_common/kyr_api/forwarding_kyr_api.h"
#include "app_common/setup_data/setup_restore.h"

namespace sundrell {

class StandWriteJournal : public qz::ForwardingKyrApi {
 public:
  explicit StandWriteJournal(qz::KyrApi& next) : ForwardingKyrApi(next) {}

  // Whether successful writes count as changes of the run (the stand
  // model's own load does not count).
  void CountChanges(bool on) { counting_ = on; }
  // A setting was written while counting.
  bool HasChanges() const { return changed_; }
  // While paused, writes pass through without being noted or kept.
  void SetPaused(bool on) { paused_ = on; }

  // What the put back could not do: the setting and why.
  struct Failure {
    std::string what;
    std::string why;
  };
  // Writes every kept setting back, the last kept first; the journal is
  // empty after. Settings written without a value kept (it could not be
  // read) are failures too.
  std::vector<Failure> PutBack();
  // The writes PutBack makes, as data, in its order; the settings it cannot
  // put back go into failures. The journal stays as it is.
  std::vector<qzsetup::SettingWrite> PutBackWrites(std::vector<Failure>* failures);
  // Makes a write on the handle its unit has now (by slot); the error flag
  // as the library sets it, 1 when its unit is not open. Not kept, not
  // noted.
  void Apply(const qzsetup::SettingWrite& write, std::uint32_t* err);
  // The slot of each unit's handle in the microscope open now ("" the
  // stand), for writes as data.
  void NameUnits(const std::vector<std::pair<const void*, std::string>>& units);
  // While a list is given, a write of a setting is not made: it goes onto
  // the list as data, and the caller sees it succeed.
  void RecordInto(std::vector<qzsetup::SettingWrite>* writes) { recording_ = writes; }
  // Forgets every kept setting and change.
  void Clear();
  // The stand opened anew: each component's handle before and its handle
  // now (null: it is not open now). Settings kept through the handle before
  // are the same settings through the handle now, and are put back through
  // it. All pairs are taken at once: a handle now may have the address of
  // another component's handle before.
  using Reopened = std::pair<const void*, void*>;
  void Rebind(const std::vector<Reopened>& reopened);
  // How many settings are kept.
  std::size_t KeptCount() const { return kept_.size(); }
  // How many writes were noted so far; UndoSince forgets the ones noted
  // after mark (a save whose files could not be written changed nothing).
  std::size_t NotedCount() const { return notes_.size(); }
  void UndoSince(std::size_t mark);

  // The record of the last failure the journal saw comes first.
  std::int32_t KyrGetLastError(ErrorRecord* record) override;
  KyrHandle* KyrOpn(std::uint32_t* err) override;

  // A line that no longer answers makes one episode: from the failure of a
  // call until a call that failed so (the same function on the same
  // component) succeeds again. The call that failed last joins the
  // episode; true when it is the episode's first failure.
  bool NoteLineLost();

  // ---- writes of settings
  std::int32_t KyrSetStandUserSettings(KyrHandle* handle, std::int32_t setting, std::uint32_t* err) override;
  std::int32_t KyrSetAllTLMethods(KyrHandle* handle, std::int32_t methods, std::uint32_t* err) override;
  std::int32_t KyrByPass(KyrHandle* handle, const char* command, const char* params, char* answer,
                         std::uint32_t* err) override;
  std::int32_t ZdrSelectUnits(ZdrHandle* zdr, const char* unit, std::uint32_t* err) override;
  std::int32_t ZdrSetLowThreshold(ZdrHandle* zdr, std::int32_t threshold, std::uint32_t* err) override;
  std::int32_t ZdrSetUpperThreshold(ZdrHandle* zdr, std::int32_t threshold, std::uint32_t* err) override;
  std::int32_t TurSetOperMode(TurHandle* tur, std::int32_t mode, std::uint32_t* err) override;
  std::int32_t TurSetImmDryMode(TurHandle* tur, std::int32_t mode, std::uint32_t* err) override;
  std::int32_t TurSetLensPosData(TurHandle* tur, std::int32_t source, std::int32_t position, const char* key,
                                 std::int32_t value, std::uint32_t* err) override;
  std::int32_t TurSetLensPosDataCM(TurHandle* tur, std::int32_t source, std::int32_t position, const char* key,
                                   std::int32_t v1, std::int32_t v2, std::int32_t v3, std::int32_t v4,
                                   std::int32_t v5, std::uint32_t* err) override;
  std::int32_t IctSetPosData(IctHandle* ict, std::int32_t source, std::int32_t position, std::int32_t code,
                             std::uint32_t* err) override;
  std::int32_t StgSetSpeed(StgHandle* handle, std::int32_t x, std::int32_t y, std::uint32_t* err) override;
  std::int32_t StgSetFactor(StgHandle* handle, std::int32_t x, std::int32_t y, std::uint32_t* err) override;
  std::int32_t TubSetMagFactor(TubHandle* handle, std::int32_t position, std::uint32_t* err) override;
  std::int32_t TubSetExitData(TubHandle* handle, const char* exit, const char* field, const char* value,
                              std::uint32_t* err) override;
  std::int32_t TubCreateNewExit(TubHandle* handle, const char* exit, std::uint32_t* err) override;
  std::int32_t TubDeleteExit(TubHandle* handle, const char* exit, std::uint32_t* err) override;
  std::int32_t TopSetCurrentPos(TopHandle* handle, std::int32_t position, std::uint32_t* err) override;
  std::int32_t FloSetPosName(FloHandle* flo, std::int32_t source, std::int32_t pos, const char* name,
                             std::uint32_t* err) override;
  std::int32_t FloSetPosDescription(FloHandle* flo, std::int32_t pos, const char* text, std::uint32_t* err) override;
  std::int32_t TrdSetTopLensType(TrdHandle* trd, std::int32_t type, std::uint32_t* err) override;
  std::int32_t TrdSetCondDiskPosFiltername(TrdHandle* trd, std::int32_t source, std::int32_t pos, const char* name,
                                           std::uint32_t* err) override;

 private:
  // The arguments of a write (its new value, or the value kept) as text.
  using Args = std::vector<std::string>;
  struct Kept {
    std::string key;
    std::size_t component;  // the identity of the component written
    std::string what;
    std::optional<Args> putBack;  // none: the value could not be read before the write
    std::string why;              // the read's error when it could not
    bool written = false;         // a write of it succeeded
  };

  // Before a write of the setting key: unless it is kept already, read
  // reads its value and gives the arguments that write it back (none when
  // nothing was reported; a failed read's error record is taken). False
  // when the stand did not answer the read: the write is then left out,
  // failing as the read did.
  using ReadCall = std::function<std::optional<Args>(std::uint32_t* err)>;
  bool KeepBefore(const void* handle, const std::string& key, const std::string& what, const ReadCall& read,
                  std::uint32_t* err);
  // A write made by write through function on the component of handle
  // (args: its new value): kept before (the setting item of it, what for
  // the user) as read reads it, unless read is empty (a setting a data
  // file holds), then noted. While recording it is only listed.
  std::int32_t Journaled(const void* handle, const char* function, const std::string& item, const std::string& what,
                         const Args& args, const ReadCall& read, const std::function<std::int32_t()>& write,
                         std::uint32_t* err, bool counts = true);
  // read for a setting of source; none for one the component's data file
  // holds (noted, not kept: the restore puts the file back whole).
  static ReadCall OnTheStand(std::int32_t source, ReadCall read);
  // After a write of the setting last kept or met on the component of
  // handle: a success counts as a change while counting, unless it only
  // switched an operating mode.
  void Noted(const void* handle, const char* function, const std::uint32_t* err, bool counts = true);
  void Returned(const void* handle, const char* function, const std::uint32_t* err) override;
  std::string TakeErrorText();
  using ThresholdGet = std::int32_t (qz::KyrApi::*)(ZdrHandle*, std::uint32_t*);
  std::optional<Args> KeepThreshold(ZdrHandle* zdr, ThresholdGet get, std::uint32_t* err);
  // The identity of the component of a handle open now.
  std::size_t Component(const void* handle);
  // The slot of a component: its name, or "#<identity>" for one not named.
  std::string SlotOf(std::size_t component) const;
  // The handle of a slot's unit now; null when it is not open.
  void* HandleOfSlot(const std::string& slot) const;
  std::string FunctionOf(const std::string& key) const { return key.substr(0, key.find(' ')); }

  // A noted write and what it changed, to be undone.
  struct Note {
    std::size_t entry;  // into kept_, or kept_.size() at the time for none
    bool entryWasWritten;
    bool wasChanged;
  };

  std::vector<Kept> kept_;
  std::vector<Note> notes_;
  std::map<std::string, std::size_t> keys_;  // index into kept_
  std::size_t last_ = 0;                      // the entry of the write in hand
  std::optional<ErrorRecord> pending_;         // a read's failure given as a write's
  std::map<const void*, std::string> units_;
  std::map<const void*, std::size_t> components_;  // handle open now -> identity
  std::map<std::size_t, void*> handles_;            // identity -> handle open now
  std::map<std::size_t, std::string> slots_;        // identity -> slot
  std::size_t nextComponent_ = 0;
  std::vector<qzsetup::SettingWrite>* recording_ = nullptr;
  // A call: the component's handle and the function.
  using Call = std::pair<const void*, std::string>;
  Call lastFailed_;
  std::set<Call> lostLine_;  // the calls of the episode
  bool lineLostShown_ = false;  // the unit selected per focus drive, as far as seen
  bool counting_ = false;
  bool changed_ = false;
  bool paused_ = false;
};

}  // namespace sundrell
