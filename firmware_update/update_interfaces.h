// What the update worker calls: the listener of stand readings, the
// progress object of an update and the job it runs.
#pragma once

#include <cstdint>
#include <string>

#include "firmware_update/ref_counted.h"

namespace jorvekt {

class CStandSession;
class StandModuleSet;

// Called on the worker's thread after each idle reading of the stand's
// modules (with an empty set when the stand did not answer).
class StandVersionListener {
 public:
  virtual ~StandVersionListener() = default;
  virtual void OnStandVersionsRead(const Ref<StandModuleSet>& modules) = 0;
};

// Levels of an update's progress.
enum ProgressKind : std::int32_t {
  kProgressUpdate = 1,     // total: modules to update
  kProgressModule = 2,     // position: the module's row
  kProgressBanks = 3,      // total: bank slots
  kProgressHexFile = 4,    // total 100, position: percent read
  kProgressChecksum = 5,
  kProgressSaving = 6,
  kProgressRestoring = 7,
  kProgressFormatting = 8,
  kProgressBankCheck = 9,
};

// Called on the worker's thread. Begin opens a nested level; End and Abort
// close the innermost one.
class UpdateProgressView {
 public:
  virtual ~UpdateProgressView() = default;
  virtual void Begin(std::int32_t kind, std::int32_t total, const char* text) = 0;
  virtual void End(bool success) = 0;
  virtual void Abort() = 0;
  virtual void SetPosition(std::int32_t position) = 0;
  virtual void SetTotal(std::int32_t total) = 0;
  // Why the update fails, told before the End that reports the failure.
  virtual void SetFailureReason(const std::string& /*reason*/) {}
  // What the user must know whatever the outcome (settings not saved, a
  // version read back that is not the package's), told once each.
  virtual void AddNotice(const std::string& /*notice*/) {}
  // The stand's settings could not be saved before any module is loaded
  // (why says why): true goes on without them, false loads nothing. Asked
  // on the worker's thread, which waits for the answer; a view that asks
  // nobody goes on.
  virtual bool GoOnWithoutSavedSettings(const std::string& /*why*/) { return true; }
};

class UpdateJob {
 public:
  virtual ~UpdateJob() = default;
  // Runs on the worker's thread; the success flag.
  virtual bool Run(CStandSession& session, UpdateProgressView* progress) { return true; }
};

}  // namespace jorvekt
