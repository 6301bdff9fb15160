// The update worker: one thread that owns all traffic with the stand.
// While idle it reads the stand's modules every few seconds and hands them
// to its listener (a reading that missed a reply now and then is read again
// at the next round and handed on as none); a queued update job runs on it
// in place of the polling.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "firmware_update/package_language.h"
#include "firmware_update/ref_counted.h"
#include "firmware_update/stand_access.h"
#include "firmware_update/update_interfaces.h"
#include "platform/sync.h"

namespace jorvekt {

class CUpdateWorker {
 public:
  // kUnlisted: the stand answers, but listed no module (unlistedStand()).
  enum State : std::int32_t { kStandAnswered = 0, kNoStand = 1, kUnsupported = 2, kUnlisted = 3 };

  // roundMs: the wait between rounds (1000 ms in the program).
  explicit CUpdateWorker(Ref<CStandSession> session, std::uint32_t roundMs = 1000);
  ~CUpdateWorker();  // stops and joins the thread
  CUpdateWorker(const CUpdateWorker&) = delete;
  CUpdateWorker& operator=(const CUpdateWorker&) = delete;

  void StartUpdateWorker();
  // Sets the stop flag and joins the thread; no listener or progress call
  // follows its return.
  void StopUpdateWorker();

  // Pausing returns once the current round has finished (at once on the
  // worker's own thread).
  void SetPaused(bool paused);
  // The package's master unit; negative values are ignored. Until one is
  // set no command goes to the stand: the idle poll waits for it.
  void SetMasterUnit(std::int32_t unit);
  void SetAliasTable(const Ref<AliasTable>& aliases);
  // Once this returns, the previous listener is no longer called.
  void SetListener(StandVersionListener* listener);
  // The job and the progress object must live until IsJobPending() is
  // false.
  void QueueJob(UpdateJob* job, UpdateProgressView* progress);

  bool IsStandConnected() const { return state_ == kStandAnswered; }
  bool IsUpdateUnsupported() const { return state_ == kUnsupported; }
  bool IsJobPending() const { return jobPending_; }
  static constexpr std::int32_t kNoMasterUnit = -1;
  std::int32_t masterUnit() const { return masterUnit_; }  // kNoMasterUnit until set
  CStandSession& session() { return *session_; }
  // Why the last poll found no stand: the error record of the failed open
  // or exchange; empty while one answers or none was given.
  ErrorRecord noStandFailure() const;
  // The stand the last poll found answering without listing a module.
  std::optional<UnlistedStand> unlistedStand() const;

  // One round of the thread: the queued job, else an idle poll (nothing
  // while paused). The thread calls it; tests may call it without a thread.
  void RunRound();

 private:
  void ThreadMain();
  bool RunQueuedJob();
  void IdlePoll();
  void Notify(const Ref<StandModuleSet>& modules);

  Ref<CStandSession> session_;
  std::uint32_t roundMs_;
  std::int32_t idleCounter_ = 0;
  std::int32_t missedReadings_ = 0;  // replies the idle readings missed in a row
  std::atomic<std::int32_t> state_{kNoStand};
  std::atomic<bool> started_{false};
  std::atomic<bool> stop_{false};
  std::atomic<bool> paused_{false};
  std::atomic<bool> jobPending_{false};
  std::atomic<std::int32_t> masterUnit_{kNoMasterUnit};

  mutable std::mutex mutex_;  // alias table, job, progress object, no-stand reason
  ErrorRecord noStandFailure_{};
  std::optional<UnlistedStand> unlisted_;
  Ref<AliasTable> aliases_;
  UpdateJob* job_ = nullptr;
  UpdateProgressView* progress_ = nullptr;

  std::mutex listenerMutex_;  // held around every listener call
  StandVersionListener* listener_ = nullptr;

  std::mutex roundMutex_;  // held for the duration of a round
  std::unique_ptr<plat::Event> wake_;
  std::thread thread_;
  std::atomic<std::thread::id> threadId_{};
};

}  // namespace jorvekt
