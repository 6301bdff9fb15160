/*
 * Exercises NamedMutex between objects, threads and processes, and the directory its lock files
 * live in. The fixture's TestEnv supplies a lock directory, so the names used here do not meet
 * locks held elsewhere. Timed tests measure with a steady clock and check lower bounds, to prove
 * that a waiter really waited. The last test kills a child process that holds the lock, to show
 * that the name does not stay locked after its holder dies.
 */
#include "platform/namedmutex.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/testsupport/qz_testsupport.h"

namespace {

using Clock = std::chrono::steady_clock;

long ElapsedMs(Clock::time_point since) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

class NamedMutexTest : public ::testing::Test {
 protected:
  qztest::TestEnv env_;
};

TEST_F(NamedMutexTest, RuntimeDirectoryChoiceAndMode) {
  EXPECT_EQ(plat::RuntimeDirectory(), env_.lockDir());
  struct stat st {};
  ASSERT_EQ(stat(env_.lockDir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  const std::string xdg = env_.dir().Path("xdg");
  ASSERT_EQ(mkdir(xdg.c_str(), 0700), 0);
  // With this variable out of the way the next choice shows: first a qzkit directory under
  // XDG_RUNTIME_DIR, then, without that too, one in /tmp with the user id in its name.
  qztest::ScopedEnv noLockDir("QZ_LOCK_DIR", nullptr);
  {
    qztest::ScopedEnv runtime("XDG_RUNTIME_DIR", xdg.c_str());
    EXPECT_EQ(plat::RuntimeDirectory(), xdg + "/qzkit");
  }
  qztest::ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
  EXPECT_EQ(plat::RuntimeDirectory(), "/tmp/qzkit-" + std::to_string(getuid()));
}

// A directory of ours that others may enter (made by hand, or with a lax
// umask elsewhere) is closed before lock files go into it.
TEST_F(NamedMutexTest, RuntimeDirectoryOpenToOthersIsMadePrivate) {
  const std::string dir = env_.dir().Path("open-locks");
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  // The umask filters the mode given to mkdir, 0777 becoming 0755 under 022, so chmod sets the
  // open mode for certain.
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  qztest::ScopedEnv lockDir("QZ_LOCK_DIR", dir.c_str());
  EXPECT_EQ(plat::RuntimeDirectory(), dir);
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_NE(plat::NamedMutex::Create("QZCOM"), nullptr);
}

// The lock file is made 0600 and never opened through a link: a link at its
// name fails the creation and what it names stays as it was.
TEST_F(NamedMutexTest, LockFileIsPrivateAndNeverALink) {
  // With a umask of 0 nothing is masked off, so 0600 can only come from the mutex code itself.
  qztest::ScopedUmask open(0);
  ASSERT_NE(plat::NamedMutex::Create("QZCOM"), nullptr);
  EXPECT_EQ(qztest::PermissionsOf(env_.lockDir() + "/QZCOM.lock"), 0600);
  for (const auto target : {qztest::PlantedLink::Target::kExisting, qztest::PlantedLink::Target::kMissing}) {
    const std::string name = target == qztest::PlantedLink::Target::kExisting ? "LINKED" : "DANGLING";
    qztest::PlantedLink link(env_.lockDir() + "/" + name + ".lock", env_.dir().Path(name + "-victim"), target);
    ASSERT_TRUE(link.ok());
    EXPECT_EQ(plat::NamedMutex::Create(name), nullptr) << name;
    EXPECT_TRUE(link.TargetUntouched()) << name;
    EXPECT_TRUE(link.LinkKept()) << name;
  }
}

TEST_F(NamedMutexTest, ExcludesOtherObjectsOfTheSameName) {
  auto a = plat::NamedMutex::Create("QZCOM");
  auto b = plat::NamedMutex::Create("QZCOM");
  auto other = plat::NamedMutex::Create("OTHER");
  ASSERT_TRUE(a && b && other);
  ASSERT_TRUE(a->Lock(0));
  EXPECT_TRUE(other->Lock(0));

  const auto start = Clock::now();
  EXPECT_FALSE(b->Lock(100));
  // Slightly less than the 100 ms timeout, as ElapsedMs cuts off fractions and a wait may measure
  // a little short.
  EXPECT_GE(ElapsedMs(start), 90);
  a->Unlock();
  EXPECT_TRUE(b->Lock(0));
  b->Unlock();
}

TEST_F(NamedMutexTest, WaiterGetsTheLockWhenHolderUnlocks) {
  auto a = plat::NamedMutex::Create("QZCOM");
  auto b = plat::NamedMutex::Create("QZCOM");
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(a->Lock(plat::NamedMutex::kInfinite));
  // Joining at once makes sure the foreign Unlock has run before b tries the lock.
  std::thread([&] { a->Unlock(); }).join();  // not the holder: ignored
  EXPECT_FALSE(b->Lock(0));

  const auto start = Clock::now();
  bool got = false;
  long waitedMs = 0;
  std::thread waiter([&] {
    got = b->Lock(10000);
    // Taken before Unlock, so it covers only the wait. The main thread reads both results after
    // join, which makes plain variables enough.
    waitedMs = ElapsedMs(start);
    b->Unlock();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  a->Unlock();
  waiter.join();
  EXPECT_TRUE(got);
  EXPECT_GE(waitedMs, 90);
}

TEST_F(NamedMutexTest, ThreadsSharingOneObjectExcludeEachOther) {
  auto mutex = plat::NamedMutex::Create("QZCOM");
  ASSERT_NE(mutex, nullptr);
  std::atomic<int> inside{0};
  std::atomic<bool> overlap{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(mutex->Lock(plat::NamedMutex::kInfinite));
        // fetch_add returns the count before the addition, so anything but 0 means another thread
        // was between Lock and Unlock at that moment.
        if (inside.fetch_add(1) != 0) overlap = true;
        inside.fetch_sub(1);
        mutex->Unlock();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_FALSE(overlap);
}

TEST_F(NamedMutexTest, HeldAcrossProcessesAndReleasedWhenHolderIsKilled) {
  qztest::BlockingChild holder([](qztest::ChildLink& link) {
    auto mutex = plat::NamedMutex::Create("QZCOM");
    if (!mutex || !mutex->Lock(0)) return 1;
    // Reported only once the lock is held, so the parent's attempts after WaitReady cannot get in
    // first.
    link.Ready("locked");
    link.WaitForRelease();
    return 0;
  });
  ASSERT_EQ(holder.WaitReady(), "locked");
  auto mutex = plat::NamedMutex::Create("QZCOM");
  ASSERT_NE(mutex, nullptr);
  EXPECT_FALSE(mutex->Lock(50));

  // Read before the killer thread starts, so its 100 ms sleep lies wholly inside the measured
  // time. The child dies without running Unlock, which leaves the release to the system.
  const auto killedAt = Clock::now();
  std::thread killer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    holder.Kill();
  });
  EXPECT_TRUE(mutex->Lock(10000));  // waits for the kill
  killer.join();
  EXPECT_GE(ElapsedMs(killedAt), 90);
  mutex->Unlock();
}

}  // namespace
