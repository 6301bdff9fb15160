/*
 * Runs the stand's traffic in rounds on a thread of its own: a queued job goes first, and without
 * one the stand's modules are read and handed to the listener. Three mutexes divide the work:
 * roundMutex_ lets a pause wait for a round, mutex_ is held just to copy or store data, and
 * listenerMutex_ covers the callback. Stopping sets stop_, wakes the waiting thread and joins it;
 * the poll tests stop_ between its steps to end early.
 */
#include "firmware_update/update_worker.h"

#include "firmware_update/stand_identity.h"

namespace jorvekt {

namespace {
// After a good reading idleCounter_ is 1: the next two rounds raise it to 2 and 3 and return, the
// third reaches 4 and polls.
constexpr std::int32_t kIdleRoundsBetweenPolls = 4;
// Replies missed in a row (each reading ends at its first) from which on
// the stand is gone.
constexpr std::int32_t kSilentAfterMissedReadings = 4;
constexpr std::int32_t kIdentityUnit = 70;
}  // namespace

CUpdateWorker::CUpdateWorker(Ref<CStandSession> session, std::uint32_t roundMs)
    : session_(std::move(session)), roundMs_(roundMs) {}

CUpdateWorker::~CUpdateWorker() { StopUpdateWorker(); }

void CUpdateWorker::StartUpdateWorker() {
  if (started_.exchange(true)) return;
  stop_ = false;
  wake_ = std::make_unique<plat::Event>(true, false);
  thread_ = std::thread([this] { ThreadMain(); });
}

void CUpdateWorker::StopUpdateWorker() {
  stop_ = true;
  if (wake_) wake_->Set();
  if (thread_.joinable()) {
    // A thread cannot join itself, so a stop called on the worker's own thread detaches it.
    if (thread_.get_id() == std::this_thread::get_id())
      thread_.detach();
    else
      thread_.join();
  }
  started_ = false;
}

void CUpdateWorker::SetPaused(bool paused) {
  paused_ = paused;
  // Taking roundMutex_ waits out the round in progress. The worker holds that mutex itself during
  // a round and would deadlock here.
  if (paused && std::this_thread::get_id() != threadId_) {
    std::lock_guard<std::mutex> wait(roundMutex_);
  }
}

void CUpdateWorker::SetMasterUnit(std::int32_t unit) {
  if (unit >= 0) masterUnit_ = unit;
}

void CUpdateWorker::SetAliasTable(const Ref<AliasTable>& aliases) {
  std::lock_guard<std::mutex> lock(mutex_);
  aliases_ = aliases;
}

void CUpdateWorker::SetListener(StandVersionListener* listener) {
  std::lock_guard<std::mutex> lock(listenerMutex_);
  listener_ = listener;
}

void CUpdateWorker::QueueJob(UpdateJob* job, UpdateProgressView* progress) {
  std::lock_guard<std::mutex> lock(mutex_);
  job_ = job;
  progress_ = progress;
  jobPending_ = job != nullptr;
}

void CUpdateWorker::ThreadMain() {
  threadId_ = std::this_thread::get_id();
  while (!stop_) {
    RunRound();
    if (stop_) break;
    if (wake_->Wait(roundMs_)) stop_ = true;
  }
}

void CUpdateWorker::RunRound() {
  std::lock_guard<std::mutex> round(roundMutex_);
  if (paused_) return;
  if (!RunQueuedJob()) IdlePoll();
}

bool CUpdateWorker::RunQueuedJob() {
  UpdateJob* job = nullptr;
  UpdateProgressView* progress = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (job_ == nullptr) return false;
    job = job_;
    progress = progress_;
  }
  // Run is called without mutex_, so the setters and queries do not block for the length of the
  // job.
  job->Run(*session_, progress);
  std::lock_guard<std::mutex> lock(mutex_);
  job_ = nullptr;
  progress_ = nullptr;
  jobPending_ = false;
  return true;
}

void CUpdateWorker::IdlePoll() {
  // Asked before the package named it, the stand's master would be unit 0.
  if (masterUnit_ == kNoMasterUnit) return;
  if (idleCounter_ >= 1) {
    ++idleCounter_;
    if (idleCounter_ < kIdleRoundsBetweenPolls) return;
  }
  idleCounter_ = 0;
  StandSessionLock lock(*session_);
  const Ref<StandModuleSet> modules = MakeRef<StandModuleSet>();
  Ref<AliasTable> aliases;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    aliases = aliases_;
  }
  bool read = false;
  bool masterAnswered = false;
  if (!stop_) {
    session_->Open();
    read = ReadStandModuleVersions(*session_, modules.get(), masterUnit_, aliases.get(), &masterAnswered);
  }
  // Read before the session is used again below, so that the record belongs to this reading.
  const ErrorRecord failure =
      read ? ErrorRecord{} : session_->handle() == nullptr ? session_->lastOpenError() : session_->lastCommandError();
  // A reply lost or garbled now and then: the stand stays as last read and
  // the next round reads again; only a line that stays silent is no stand:
  // the replies missed in a row, which a reply of the line ends.
  const bool missed = !read && !stop_ && ReplyLostOrGarbled(failure);
  // A reply from the master restarts the count at 1. Four silent readings in a row count 1, 2, 3,
  // 4: the first three keep kStandAnswered, the fourth goes on to set a new state.
  missedReadings_ = !missed ? 0 : masterAnswered ? 1 : missedReadings_ + 1;
  if (missed && state_ == kStandAnswered && missedReadings_ < kSilentAfterMissedReadings) {
    session_->Close();
    idleCounter_ = 0;
    return;
  }
  const std::optional<UnlistedStand> unlisted =
      read || stop_ ? std::nullopt : IdentifyUnlistedStand(*session_, masterUnit_);
  {
    // Stored before state_ changes, so a caller that sees the new state finds its reason.
    std::lock_guard<std::mutex> guard(mutex_);
    noStandFailure_ = failure;
    unlisted_ = unlisted;
  }
  state_ = read ? kStandAnswered : session_->notSupported() ? kUnsupported : unlisted ? kUnlisted : kNoStand;
  if (!stop_ && read) {
    StandIdentity identity;
    ReadStandIdentity(identity, *session_, kIdentityUnit);
    modules->SetIdentity(identity);
  }
  if (!stop_) Notify(modules);
  // A good reading leaves the session open for the next one; after a failed one, idleCounter_ 0
  // makes the next round try again.
  if (!read || stop_) session_->Close();
  idleCounter_ = read ? 1 : 0;
}

std::optional<UnlistedStand> CUpdateWorker::unlistedStand() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return unlisted_;
}

ErrorRecord CUpdateWorker::noStandFailure() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return noStandFailure_;
}

void CUpdateWorker::Notify(const Ref<StandModuleSet>& modules) {
  std::lock_guard<std::mutex> lock(listenerMutex_);
  if (listener_ != nullptr) listener_->OnStandVersionsRead(modules);
}

}  // namespace jorvekt
