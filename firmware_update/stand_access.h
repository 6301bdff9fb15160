// The updater's access to the stand: one shared session over a
// firmware-download handle of the logical microscope, raw stand commands
// with a temporary stand time-out and a trace line in the history log, and
// the stand queries the update builds on (identity, modules and versions,
// display text, end of update).
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "firmware_update/module_record.h"
#include "firmware_update/ref_counted.h"
#include "logical_microscope/qz_kyr.h"

namespace jorvekt {

class AliasTable;
class StandIdentity;
class StandModuleSet;

// Room for any stand answer: the stand servers hand over at most 261 bytes.
inline constexpr std::size_t kStandAnswerSize = 512;

// Error number of an open that fails for a missing server function.
inline constexpr std::int32_t kErrMissingServerFunction = 9;

// The logical microscope's download link as the updater calls it: each
// member is one export of QZ_KYR with its arguments.
class StandLink {
 public:
  virtual ~StandLink() = default;
  virtual KyrDownloadHandle* DownloadOpen(std::uint32_t* err) = 0;
  virtual KyrDownloadHandle* PrivateDownloadOpen(const char* root, const char* logConfFile, const char* phyConfFile,
                                                 const char* lang, std::uint32_t* err) = 0;
  virtual std::int32_t DownloadClose(KyrDownloadHandle* handle, std::uint32_t* err) = 0;
  // answer: null or at least kStandAnswerSize bytes.
  virtual std::int32_t ByPass(KyrDownloadHandle* handle, const char* command, const char* params, char* answer,
                              std::uint32_t* err) = 0;
  virtual std::int32_t GetStandTimeout(KyrDownloadHandle* handle, std::uint32_t* err) = 0;
  virtual std::int32_t SetStandTimeout(KyrDownloadHandle* handle, std::int32_t timeout, std::uint32_t* err) = 0;
  virtual std::int32_t GetLastError(ErrorRecord* record) = 0;
};

// Waits of the update (pauses between tries, waiting for the stand).
class UpdateClock {
 public:
  virtual ~UpdateClock() = default;
  virtual void Sleep(std::uint32_t ms) = 0;
  virtual std::int64_t NowSeconds() = 0;
};

// The system clock.
UpdateClock& SystemClock();

// The one stand session of the program: its download handle, opened on
// demand, and the lock around sequences of commands (re-entrant).
class CStandSession : public RefCounted {
 public:
  CStandSession(StandLink& link, UpdateClock& clock = SystemClock());
  ~CStandSession() override;

  // Opens a download handle when there is none and sets its stand time-out
  // to 2000 ms.
  void Open();
  void Close();
  void Lock() { mutex_.lock(); }
  void Unlock() { mutex_.unlock(); }
  // Reopens the session until "70001" is answered (1) or limitMs passed (0).
  bool WaitForStand(std::uint32_t limitMs);

  KyrDownloadHandle* handle() const { return handle_; }
  // The stand server lacks the firmware-download functions, or the kit
  // names none for its stand: the last open failed for want of them (a
  // stand that does not answer is no such stand).
  bool notSupported() const { return notSupported_; }
  StandLink& link() { return link_; }
  UpdateClock& clock() { return clock_; }

  // The configuration through which the handle is opened, in place of the
  // kit's own (language "ENG" unless given).
  void SetPrivateConfigPaths(const char* root, const char* logConfFile, const char* phyConfFile, const char* lang);
  // The private root when set, else the kit's root (GetOrviaRootDir).
  std::int32_t GetUpdateRootDir(char* buffer, std::int32_t size);
  // The error record of the last command (empty when it flagged none;
  // callers hold the lock).
  const ErrorRecord& lastCommandError() const { return lastCommandError_; }
  void NoteCommandError(const ErrorRecord& record) { lastCommandError_ = record; }
  // The error record of the last failed open (empty after one that
  // succeeded).
  const ErrorRecord& lastOpenError() const { return lastOpenError_; }

 private:
  KyrDownloadHandle* OpenDownloadSession(std::uint32_t* err);

  StandLink& link_;
  UpdateClock& clock_;
  std::recursive_mutex mutex_;
  KyrDownloadHandle* handle_ = nullptr;
  bool notSupported_ = false;
  bool openReportedNotSupported_ = false;
  ErrorRecord lastCommandError_{};
  ErrorRecord lastOpenError_{};

  std::mutex configMutex_;
  bool privateSet_ = false;
  std::string root_, logConfFile_, phyConfFile_, lang_ = "ENG";
};

// Holds the session's lock for a scope.
class StandSessionLock {
 public:
  explicit StandSessionLock(CStandSession& session) : session_(session) { session_.Lock(); }
  ~StandSessionLock() { session_.Unlock(); }
  StandSessionLock(const StandSessionLock&) = delete;
  StandSessionLock& operator=(const StandSessionLock&) = delete;

 private:
  CStandSession& session_;
};

// One command on the session's handle; with tempTimeoutMs > 0 the stand
// time-out is that value for this command only. The result of the bypass
// (non-zero when the stand answered); no handle or a failed time-out change
// sets the error flag and sends nothing.
std::int32_t SendStandCommand(CStandSession& session, const char* command, const char* params, char* answer,
                              std::uint32_t* err, std::int32_t tempTimeoutMs);
// Up to tries sends until one answers; 2000 ms between tries that flagged
// an error. The last try's result; its error flag is cleared after a flagged
// failure.
std::int32_t SendStandCommandRetry(CStandSession& session, const char* command, const char* params, char* answer,
                                   std::uint32_t* err, std::int32_t tries);

// The six identity items of "<unit>024"; the record is set only when all
// answered.
bool ReadStandIdentity(StandIdentity& identity, CStandSession& session, std::int32_t unit);
// The modules the master unit lists, with names and versions, into the set
// (when given); true when at least one answered. A reply lost or garbled on
// the line (ReplyLostOrGarbled of the command's error; a garbled answer is
// error 1/523) ends the reading: false, the set is no reading. masterAnswered
// (when given): whether the master's list came, a reply of the line.
bool ReadStandModuleVersions(CStandSession& session, StandModuleSet* modules, std::int32_t masterUnit,
                             const AliasTable* aliases, bool* masterAnswered = nullptr);
// An open of the download handle failed because the kit names no server
// for its stand's firmware download (the library "None": the physical
// configuration has no download section for the stand).
bool NamesNoDownloadServer(const ErrorRecord& error);

// The error is no answer from the stand: a time-out, or a line that
// failed (its port gone or faulty, the stand not connected).
bool IsNoAnswer(const ErrorRecord& error);
// A reply lost or garbled on the line: the next exchange may well answer.
bool ReplyLostOrGarbled(const ErrorRecord& error);

// A stand that answered the reading of its modules but listed none (its
// master unit is not there, or its answer names no module).
struct UnlistedStand {
  std::int32_t masterUnit = 0;
  std::string masterFailure;  // the error of the master unit's query; empty when it answered
  std::string unit20Answer;   // a stand that answers as unit 20: its answer to "20001"; else empty
};
// After a reading that found no module (the session's last command's error
// as that reading left it): what the stand is, or none when it did not
// answer at all. A stand that answers as unit 20 is asked for its name.
std::optional<UnlistedStand> IdentifyUnlistedStand(CStandSession& session, std::int32_t masterUnit);

// A text centred on the stand's display (when the package named a display
// that the last reading found); 1 when sent without error.
std::int32_t ShowStandDisplayText(CStandSession& session, const char* text);
// "71020" with a 60 s time-out; 1 when there was a handle.
std::int32_t SendUpdateEnd(CStandSession& session);

// The stand display of the package (process-wide).
void SetDisplayId(std::int32_t id);
bool IsDisplayId(std::int32_t id);
void SetDisplayFound(bool found);
bool IsDisplayFound();
void ResetStandDisplay();  // back to "no display id" (a fresh start)

}  // namespace jorvekt
