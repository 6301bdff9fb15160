/*
 * Checks shared memory blocks that several openers use under one name, within one process and
 * across forked children. Tests open a block through plat::SharedBlock::Open, read and write its
 * 32-bit words through Word, and ask the system with ShmExists whether the object still has its
 * name. The central rule is lifetime: the first opener runs init, later ones share the contents,
 * and the object goes when the last live user leaves. Children report back by exit status or
 * through a link, so that opens, kills and releases happen in a known order.
 */
#include "platform/sharedmem.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "platform/namedmutex.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

// Holds 61 words of four bytes, 244 in all, so the valid indexes for Word run from 0 to 60.
constexpr std::size_t kSize = 61 * 4;

// First word 4097, the rest zero: shows whether init ran.
void Init(void* data, std::size_t) { static_cast<std::int32_t*>(data)[0] = 4097; }

// The reference is atomic because another process may use the same word through its own mapping.
// There is no bounds check, and the result must not be used once the block's mapping is gone.
std::atomic_ref<std::int32_t> Word(const plat::SharedBlock& block, std::size_t index) {
  return std::atomic_ref<std::int32_t>(static_cast<std::int32_t*>(block.data())[index]);
}

// Whether the shared memory object of name exists, looked up from outside.
bool ShmExists(const std::string& name) {
  // QZ_SHM_PREFIX must be set, since a null from getenv cannot be joined to a string; the
  // fixture's env_ sets it for the length of a test.
  const std::string object = std::getenv("QZ_SHM_PREFIX") + name + "-" + std::to_string(getuid());
  const int fd = shm_open(object.c_str(), O_RDONLY, 0);
  if (fd < 0) return false;
  close(fd);
  return true;
}

class SharedBlockTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so this gives each one its own prefix and lock
  // directory, and the name "state" can be used again and again.
  qztest::TestEnv env_;
};

TEST_F(SharedBlockTest, FirstOpenerInitialisesLaterOpenersShare) {
  auto first = plat::SharedBlock::Open("state", kSize, Init);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->createdHere());
  EXPECT_EQ(first->size(), kSize);
  EXPECT_EQ(Word(*first, 0).load(), 4097);
  Word(*first, 0).store(7);

  auto second = plat::SharedBlock::Open("state", kSize, Init);
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(second->createdHere());
  EXPECT_EQ(Word(*second, 0).load(), 7);  // not initialised again
  // Word 60 covers bytes 240 to 243, the end of the block, so this also shows that the full size
  // is mapped for both openers.
  Word(*second, 60).store(-5);
  EXPECT_EQ(Word(*first, 60).load(), -5);

  auto other = plat::SharedBlock::Open("other", kSize, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(other->createdHere());
  EXPECT_EQ(Word(*other, 0).load(), 0);
}

TEST_F(SharedBlockTest, ObjectIsPrivateToTheUser) {
  auto block = plat::SharedBlock::Open("state", kSize, Init);
  ASSERT_NE(block, nullptr);
  // On Linux a shared memory object appears as a file under /dev/shm, which lets stat read its
  // mode. The prefix brings its own leading slash.
  const std::string object = "/dev/shm" + env_.shmPrefix() + "state-" + std::to_string(getuid());
  struct stat st {};
  ASSERT_EQ(stat(object.c_str(), &st), 0) << object;
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Neither lock file is opened through a link: a link at either name fails
// the open and what it names stays as it was.
TEST_F(SharedBlockTest, LockFilesAreNeverLinks) {
  // The directory has to exist before a link can be planted in it, and no block has been opened
  // yet to create it.
  ASSERT_EQ(plat::RuntimeDirectory(), env_.lockDir());  // made now
  for (const char* suffix : {".guard", ".users"}) {
    for (const auto target : {qztest::PlantedLink::Target::kExisting, qztest::PlantedLink::Target::kMissing}) {
      // suffix + 1 skips the dot, so ".guard" with an existing target gives "linkedguard1". Each
      // of the four cases gets a name of its own and cannot disturb the next.
      const std::string name = std::string("linked") + (suffix + 1) + (target == qztest::PlantedLink::Target::kExisting ? "1" : "2");
      const std::string lock =
          env_.lockDir() + "/shm" + env_.shmPrefix().substr(1) + name + "-" + std::to_string(getuid()) + suffix;
      // With kMissing the link dangles, which catches an open that would create the target through
      // the link.
      qztest::PlantedLink link(lock, env_.dir().Path(name + "-victim"), target);
      ASSERT_TRUE(link.ok()) << lock;
      EXPECT_EQ(plat::SharedBlock::Open(name, kSize, Init), nullptr) << lock;
      EXPECT_TRUE(link.TargetUntouched()) << lock;
      EXPECT_TRUE(link.LinkKept()) << lock;
    }
  }
}

TEST_F(SharedBlockTest, RejectsBadArgumentsAndSmallerExistingBlock) {
  EXPECT_EQ(plat::SharedBlock::Open("", kSize, Init), nullptr);
  EXPECT_EQ(plat::SharedBlock::Open("a/b", kSize, Init), nullptr);
  EXPECT_EQ(plat::SharedBlock::Open("state", 0, Init), nullptr);
  auto block = plat::SharedBlock::Open("state", kSize, Init);
  ASSERT_NE(block, nullptr);
  // Asks for 488 bytes where 244 exist. The first block must still be held here, or the open could
  // simply create a larger one.
  EXPECT_EQ(plat::SharedBlock::Open("state", kSize * 2, Init), nullptr);
}

TEST_F(SharedBlockTest, RemovedWhenTheLastUserInThisProcessGoes) {
  auto first = plat::SharedBlock::Open("state", kSize, Init);
  auto second = plat::SharedBlock::Open("state", kSize, Init);
  ASSERT_TRUE(first && second);
  first.reset();
  EXPECT_TRUE(ShmExists("state"));
  second.reset();
  EXPECT_FALSE(ShmExists("state"));
  auto fresh = plat::SharedBlock::Open("state", kSize, Init);
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->createdHere());
}

// Leaving ends this process's use at once while the mapping stays usable;
// a forked child that leaves an inherited block never removes it.
TEST_F(SharedBlockTest, LeaveRemovesTheBlockButKeepsTheMapping) {
  auto block = plat::SharedBlock::Open("state", kSize, Init);
  ASSERT_NE(block, nullptr);
  // The fork gives the child a copy of the block object, so its Leave runs on a use that the
  // parent registered.
  ASSERT_EQ(qztest::RunInChild([&block] {
              block->Leave();
              return 0;
            }),
            0);
  EXPECT_TRUE(ShmExists("state")) << "a child does not remove its parent's block";
  Word(*block, 2).store(77);
  block->Leave();
  EXPECT_FALSE(ShmExists("state"));
  EXPECT_EQ(Word(*block, 2).load(), 77);
  // Leaving again, and then destroying a block already left, must both be harmless.
  block->Leave();
  block.reset();
}

TEST_F(SharedBlockTest, SecondProcessSeesTheBlockAndLastOneRemovesIt) {
  auto parent = plat::SharedBlock::Open("state", kSize, Init);
  ASSERT_NE(parent, nullptr);
  Word(*parent, 3).store(1234);

  // The child reads the parent's value, writes one back and leaves.
  const int rc = qztest::RunInChild([] {
    // Statuses 1 and 2 tell a failed or fresh open from a wrong value. The child's block is
    // destroyed as the lambda returns, so its use has ended before the parent checks.
    auto child = plat::SharedBlock::Open("state", kSize, Init);
    if (!child || child->createdHere()) return 1;
    if (Word(*child, 3).load() != 1234) return 2;
    Word(*child, 4).store(-99);
    return 0;
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Word(*parent, 4).load(), -99);
  EXPECT_TRUE(ShmExists("state"));  // the child was not the last user

  // A child that outlives the parent's use removes the block at its end.
  qztest::BlockingChild child([](qztest::ChildLink& link) {
    auto block = plat::SharedBlock::Open("state", kSize, Init);
    if (!block) return 1;
    link.Ready(std::to_string(Word(*block, 3).load()));
    link.WaitForRelease();
    return 0;
  });
  // Waiting here before the reset matters: otherwise the parent could remove the block first, and
  // the child would create a fresh one whose word 3 is zero instead of 1234.
  ASSERT_EQ(child.WaitReady(), "1234");
  parent.reset();
  EXPECT_TRUE(ShmExists("state"));
  EXPECT_EQ(child.Release(), 0);
  EXPECT_FALSE(ShmExists("state"));
}

TEST_F(SharedBlockTest, SurvivesAKilledUserAndLastLiveUserRemovesIt) {
  qztest::BlockingChild crashing([](qztest::ChildLink& link) {
    auto block = plat::SharedBlock::Open("state", kSize, Init);
    if (!block) return 1;
    Word(*block, 1).store(55);
    link.Ready("open");
    link.WaitForRelease();
    return 0;
  });
  ASSERT_EQ(crashing.WaitReady(), "open");
  auto parent = plat::SharedBlock::Open("state", kSize, Init);
  ASSERT_NE(parent, nullptr);
  EXPECT_FALSE(parent->createdHere());

  // A killed process runs no destructor, so its use is never given up in the normal way. The
  // parent's reset must still count as the last one.
  crashing.Kill();
  EXPECT_TRUE(ShmExists("state"));
  EXPECT_EQ(Word(*parent, 1).load(), 55);
  parent.reset();
  EXPECT_FALSE(ShmExists("state"));
}

TEST_F(SharedBlockTest, BlockLeftByUsersThatAllCrashedStartsAfresh) {
  qztest::BlockingChild crashing([](qztest::ChildLink& link) {
    auto block = plat::SharedBlock::Open("state", kSize, Init);
    if (!block) return 1;
    Word(*block, 0).store(1);
    link.Ready("open");
    link.WaitForRelease();
    return 0;
  });
  ASSERT_EQ(crashing.WaitReady(), "open");
  crashing.Kill();
  // The object outlives its only user, so the next Open finds an old block with 1 in word 0. It
  // must notice that nobody alive uses it and run init again, which brings back 4097.
  EXPECT_TRUE(ShmExists("state"));
  auto block = plat::SharedBlock::Open("state", kSize, Init);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(block->createdHere());
  EXPECT_EQ(Word(*block, 0).load(), 4097);
}

// The parent holds no block itself, so the number of users can drop to zero at any point during
// the 1200 opens.
TEST_F(SharedBlockTest, RacingOpenersAndClosersAlwaysGetAnInitialisedBlock) {
  // Children open and close in a tight loop, so the last user's removal
  // races new openers: every open must succeed and see init done.
  std::vector<std::unique_ptr<qztest::BlockingChild>> children;
  for (int i = 0; i < 6; ++i) {
    children.push_back(std::make_unique<qztest::BlockingChild>([](qztest::ChildLink&) {
      for (int round = 0; round < 200; ++round) {
        auto block = plat::SharedBlock::Open("state", kSize, Init);
        if (!block) return 1;
        if (Word(*block, 0).load() != 4097) return 2;
      }
      return 0;
    }));
  }
  // Release gives a child's exit status once it has ended, so after this loop no user is left and
  // the object must be gone.
  for (auto& child : children) EXPECT_EQ(child->Release(), 0);
  EXPECT_FALSE(ShmExists("state"));
}

}  // namespace
