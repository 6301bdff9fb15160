// The update worker: idle polling, queued jobs, pausing and stopping.
#include "firmware_update/update_worker.h"

#include <gmock/gmock.h>

#include <condition_variable>
#include <future>

#include "firmware_update/stand_identity.h"
#include "firmware_update/tests/fake_stand.h"

namespace jorvekt {
namespace {

using test::FakeClock;
using test::FakeStand;
using test::MakeModule;
using ::testing::ElementsAre;

// Keeps each set it is handed under a mutex, so a test thread can wait for the worker thread's
// calls or hold the worker inside one. Tests that drive RunRound themselves read sets directly,
// because the calls then come on their own thread.
class RecordingListener : public StandVersionListener {
 public:
  void OnStandVersionsRead(const Ref<StandModuleSet>& modules) override {
    std::unique_lock<std::mutex> lock(mutex_);
    sets.push_back(modules);
    changed_.notify_all();
    // The set is stored and announced before this wait, so WaitFor(1) can return while the worker
    // is still held here. The wait releases the mutex, which keeps Count, WaitFor and Block usable
    // meanwhile.
    if (block_) changed_.wait(lock, [this] { return !block_; });
  }
  bool WaitFor(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate also covers a set that arrived before the wait began. The 20 seconds only
    // bound a failing run, which then gets false.
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return sets.size() >= count; });
  }
  void Block(bool block) {
    std::lock_guard<std::mutex> lock(mutex_);
    block_ = block;
    // One condition variable serves both the held callback and WaitFor, so all waiters are woken
    // and each checks its own predicate.
    changed_.notify_all();
  }
  std::size_t Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sets.size();
  }
  std::vector<Ref<StandModuleSet>> sets;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool block_ = false;
};

// The fields have no lock, so this job suits rounds run on the test's own thread through RunRound.
class CountingJob : public UpdateJob {
 public:
  bool Run(CStandSession& session, UpdateProgressView* progress) override {
    ++runs;
    sawHandle = session.handle() != nullptr;
    this->progress = progress;
    return true;
  }
  int runs = 0;
  bool sawHandle = false;
  UpdateProgressView* progress = nullptr;
};

// No thread runs until a test calls StartUpdateWorker; most tests step the worker with RunRound,
// which makes the number of rounds exact.
class WorkerTest : public ::testing::Test {
 protected:
  WorkerTest() {
    stand_.modules[70] = MakeModule("Stand", "V1.0");
    stand_.modules[71] = MakeModule("Focus", "V2.0");
    worker_.SetMasterUnit(70);
    worker_.SetListener(&listener_);
  }
  // Ends any thread before the members go. Some tests have already stopped the worker and others
  // never started it, so stopping must work in both states.
  ~WorkerTest() override { worker_.StopUpdateWorker(); }

  // Declaration order matters from here down: the stand takes the clock's address, the session
  // takes both, and the worker comes last so that it is destroyed first.
  FakeClock clock_;
  FakeStand stand_{&clock_};
  Ref<CStandSession> session_ = MakeRef<CStandSession>(stand_, clock_);
  RecordingListener listener_;
  CUpdateWorker worker_{session_, 1};
};

TEST_F(WorkerTest, IdlePollHandsTheStandsModulesToTheListener) {
  EXPECT_FALSE(worker_.IsStandConnected());
  worker_.RunRound();
  ASSERT_EQ(listener_.Count(), 1u);
  const Ref<StandModuleSet>& set = listener_.sets[0];
  EXPECT_EQ(set->modules().Count(), 2u);
  ASSERT_NE(set->identity(), nullptr);
  EXPECT_EQ(set->identity()->Field(8), "SN-12345");
  EXPECT_TRUE(worker_.IsStandConnected());
  EXPECT_TRUE(stand_.IsOpen());  // stays open after an answer
}

TEST_F(WorkerTest, PollsEveryThirdRoundWhileTheStandAnswers) {
  // Round 1 polls, 2 and 3 are skipped, 4 polls, 5 and 6 are skipped, 7 polls: three sets from
  // seven rounds.
  for (int round = 0; round < 7; ++round) worker_.RunRound();
  EXPECT_EQ(listener_.Count(), 3u);  // rounds 1, 4 and 7
  stand_.answering = false;
  // Two skipped, then polls that miss its reply, one a round: the stand
  // last read stays until the fourth in a row.
  for (int round = 0; round < 5; ++round) worker_.RunRound();
  EXPECT_EQ(listener_.Count(), 3u);
  EXPECT_TRUE(worker_.IsStandConnected());
  // Three readings, each asking the master twice (its list, its boot state),
  // then one missed a round.
  EXPECT_EQ(stand_.CommandsWithCode("70001").size(), 9u);
  // Round 13 is the fourth miss in a row. Only now does the listener get a set, and it is empty.
  worker_.RunRound();
  EXPECT_EQ(listener_.Count(), 4u);
  EXPECT_EQ(listener_.sets.back()->modules().Count(), 0u);
  EXPECT_FALSE(worker_.IsStandConnected());
  EXPECT_FALSE(stand_.IsOpen());  // closed after a failed poll
  worker_.RunRound();
  worker_.RunRound();
  EXPECT_EQ(listener_.Count(), 6u);  // every round while it does not answer
}

// Started where no stand answers (its port cannot be opened): no stand,
// not one without the download functions.
TEST_F(WorkerTest, AStandThatNeverAnsweredIsNoStandWithoutSupport) {
  // A failed open alone must not set the unsupported flag; StandWithoutDownloadSupport gets it set
  // through a different error number.
  stand_.openFailures = 2;
  stand_.openErrorNumber = 501;
  worker_.RunRound();
  EXPECT_FALSE(worker_.IsStandConnected());
  EXPECT_FALSE(worker_.IsUpdateUnsupported());
}

// A stand that answers but lists no module is told apart from one that
// does not answer: a stand answering as unit 20 gives its name; one whose
// master lists nothing gives what the master said.
TEST_F(WorkerTest, AStandThatListsNoModuleIsToldApartFromNoStand) {
  const struct {
    const char* what;
    // Called after stand_ has been rebuilt for the row, so a change made for one row does not
    // reach the next.
    std::function<void()> make;
    bool answers;
    const char* masterFailure;
    const char* unit20Answer;
  } cases[] = {
      {"a stand answering as unit 20", [&] { stand_.unit20 = "SKERO-Qzgyk"; }, true, "stand error", "SKERO-Qzgyk"},
      {"a master listing nothing", [&] { stand_.modules.clear(); }, true, "", ""},
      {"no answer", [&] { stand_.answering = false; }, false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    stand_ = FakeStand(&clock_);
    stand_.modules[70] = MakeModule("Stand", "V1.0");
    c.make();
    // Each row gets its own worker, because the connected state and the unlisted stand are
    // remembered from round to round. The fixture's worker_ stays idle here.
    CUpdateWorker worker(MakeRef<CStandSession>(stand_, clock_), 1);
    worker.SetMasterUnit(70);
    worker.RunRound();
    EXPECT_FALSE(worker.IsStandConnected());
    EXPECT_FALSE(worker.IsUpdateUnsupported());
    const std::optional<UnlistedStand> unlisted = worker.unlistedStand();
    // Stops the test on a mismatch, since the checks below dereference the optional. The row
    // without an answer leaves it empty and goes on to the next.
    ASSERT_EQ(unlisted.has_value(), c.answers);
    EXPECT_EQ(stand_.CommandsWithCode("20001").empty(), !c.answers) << "asked for its name only when it answered";
    if (!unlisted) continue;
    EXPECT_EQ(unlisted->masterUnit, 70);
    EXPECT_EQ(unlisted->masterFailure, c.masterFailure);
    EXPECT_EQ(unlisted->unit20Answer, c.unit20Answer);
  }
}

TEST_F(WorkerTest, StandWithoutDownloadSupport) {
  // Only one open fails, so the first round reports the missing support and the second one opens
  // the port and connects.
  stand_.openFailures = 1;
  stand_.openErrorNumber = kErrMissingServerFunction;
  worker_.RunRound();
  EXPECT_TRUE(worker_.IsUpdateUnsupported());
  EXPECT_FALSE(worker_.IsStandConnected());
  worker_.RunRound();
  EXPECT_TRUE(worker_.IsStandConnected());
}

TEST_F(WorkerTest, QueuedJobRunsInPlaceOfThePoll) {
  CountingJob job;
  test::RecordingProgress progress;
  worker_.QueueJob(&job, &progress);
  EXPECT_TRUE(worker_.IsJobPending());
  // Opened before the round so that sawHandle shows the job being given this open session.
  session_->Open();
  worker_.RunRound();
  EXPECT_EQ(job.runs, 1);
  EXPECT_TRUE(job.sawHandle);
  EXPECT_EQ(job.progress, &progress);
  EXPECT_FALSE(worker_.IsJobPending());
  // The job took the round's place, so no set was delivered; the next round polls again and does
  // not repeat the job.
  EXPECT_EQ(listener_.Count(), 0u);
  worker_.RunRound();
  EXPECT_EQ(job.runs, 1);
  EXPECT_EQ(listener_.Count(), 1u);
}

TEST_F(WorkerTest, PausedWorkerDoesNothing) {
  worker_.SetPaused(true);
  worker_.RunRound();
  EXPECT_EQ(listener_.Count(), 0u);
  // An empty call list means that a paused round does not even try to open the port.
  EXPECT_TRUE(stand_.calls.empty());
  worker_.SetPaused(false);
  worker_.RunRound();
  EXPECT_EQ(listener_.Count(), 1u);
}

TEST_F(WorkerTest, MasterUnitAndAliases) {
  // Unit 60 has a lower number than the master, yet the first command must still go to unit 70.
  stand_.modules[60] = MakeModule("Zoom", "V1");
  worker_.SetMasterUnit(-5);  // ignored
  EXPECT_EQ(worker_.masterUnit(), 70);
  const Ref<AliasTable> aliases = MakeRef<AliasTable>();
  aliases->AddAlias(71, "Focus", "FocusDrive", false);
  worker_.SetAliasTable(aliases);
  worker_.RunRound();
  ASSERT_EQ(listener_.Count(), 1u);
  // Unit 71 reports itself as "Focus"; the alias for that unit and name makes it findable as
  // "FocusDrive".
  EXPECT_NE(listener_.sets[0]->modules().Find("FocusDrive"), nullptr);
  EXPECT_EQ(stand_.Commands()[0], "70001");
}

// The thread starts with the window, before the package names the master
// unit: its rounds send nothing until then, and the first command asks the
// master the package names.
TEST(WorkerStartTest, NothingGoesToTheStandBeforeTheMasterUnitIsKnown) {
  FakeClock clock;
  FakeStand stand(&clock);
  stand.modules[70] = MakeModule("Stand", "V1.0");
  // A module at unit 0 would answer if an unset master unit were taken as 0, so such a mistake
  // would show up as a call or a connection.
  stand.modules[0] = MakeModule("Zero", "V1.0");
  RecordingListener listener;
  CUpdateWorker worker(MakeRef<CStandSession>(stand, clock), 1);
  worker.SetListener(&listener);
  for (int round = 0; round < 5; ++round) worker.RunRound();
  EXPECT_EQ(worker.masterUnit(), CUpdateWorker::kNoMasterUnit);
  EXPECT_TRUE(stand.calls.empty());
  EXPECT_FALSE(stand.IsOpen());
  EXPECT_EQ(listener.Count(), 0u);
  EXPECT_FALSE(worker.IsStandConnected());
  worker.SetMasterUnit(70);
  worker.RunRound();
  ASSERT_FALSE(stand.Commands().empty());
  EXPECT_EQ(stand.Commands()[0], "70001");
  EXPECT_TRUE(worker.IsStandConnected());
}

TEST_F(WorkerTest, ThreadPollsUntilStopped) {
  worker_.StartUpdateWorker();
  ASSERT_TRUE(listener_.WaitFor(2));
  worker_.StopUpdateWorker();
  // Read after the stop has returned. A stop that merely signalled the thread could let a late
  // callback raise the count.
  const std::size_t seen = listener_.Count();
  // no call after the stop returned
  std::this_thread::yield();
  EXPECT_EQ(listener_.Count(), seen);
}

TEST_F(WorkerTest, PausingWaitsForTheRoundInProgress) {
  listener_.Block(true);
  worker_.StartUpdateWorker();
  ASSERT_TRUE(listener_.WaitFor(1));  // the worker is inside the listener now
  // SetPaused has to block while the listener is held, and only this thread can release the
  // listener, so the call needs a thread of its own.
  auto paused = std::async(std::launch::async, [this] { worker_.SetPaused(true); });
  EXPECT_EQ(paused.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  listener_.Block(false);
  paused.get();
  const std::size_t seen = listener_.Count();
  // The stand's calls are read here without a lock, which relies on SetPaused returning only after
  // the round has ended.
  const std::size_t calls = stand_.calls.size();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(listener_.Count(), seen);  // paused: no further rounds
  EXPECT_EQ(stand_.calls.size(), calls);
  worker_.StopUpdateWorker();
}

TEST_F(WorkerTest, ReplacedListenerIsNotCalledAgain) {
  listener_.Block(true);
  worker_.StartUpdateWorker();
  ASSERT_TRUE(listener_.WaitFor(1));
  // Replacing the listener must wait for a call in progress; once it returns, the owner may
  // destroy the old listener.
  auto replaced = std::async(std::launch::async, [this] { worker_.SetListener(nullptr); });
  EXPECT_EQ(replaced.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  listener_.Block(false);
  replaced.get();
  // The worker is still polling at this point, so a call to the old listener before the stop would
  // change the count.
  const std::size_t seen = listener_.Count();
  worker_.StopUpdateWorker();
  EXPECT_EQ(listener_.Count(), seen);
}

TEST(WorkerLifetimeTest, DestructionStopsTheThread) {
  FakeClock clock;
  FakeStand stand(&clock);
  stand.modules[70] = MakeModule("Stand", "V1.0");
  RecordingListener listener;
  {
    CUpdateWorker worker(MakeRef<CStandSession>(stand, clock), 1);
    worker.SetMasterUnit(70);
    worker.SetListener(&listener);
    worker.StartUpdateWorker();
    // Makes sure the thread is really running when the scope ends, so the destructor has something
    // to stop. The listener and the stand outlive the worker.
    ASSERT_TRUE(listener.WaitFor(1));
  }
  const std::size_t seen = listener.Count();
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(listener.Count(), seen);
}

TEST(RefCountedTest, LiveObjectsAreCounted) {
  // Counts are compared with this starting value, so objects kept alive elsewhere in the process
  // do not matter.
  const std::int32_t before = LiveObjectCount();
  {
    Ref<StandModuleSet> set = MakeRef<StandModuleSet>();
    set->modules().GetOrCreate("A");
    EXPECT_EQ(LiveObjectCount(), before + 2);
    Ref<StandModuleSet> copy = set;
    set.reset();
    // The copy shares the same set, so dropping the first reference frees nothing; the count falls
    // back only when the copy leaves the scope.
    EXPECT_EQ(LiveObjectCount(), before + 2);
  }
  EXPECT_EQ(LiveObjectCount(), before);
}

}  // namespace
}  // namespace jorvekt
