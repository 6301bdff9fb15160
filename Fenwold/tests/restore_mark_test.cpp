// The mark of a running restore across processes: restores that start,
// end and are killed at any point while others read the mark in a loop;
// a second restore while one runs; the mark of a killed restore.
#include "Fenwold/restore_mark.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "Fenwold/cl_error.h"
#include "platform/testsupport/child_process.h"
#include "platform/testsupport/temp_kit.h"
#include "platform/testsupport/test_env.h"

namespace {

using namespace fenwold;
using namespace std::chrono_literals;

const char kSavedState[] = "C:\\Kit\\Data\\lab.QZS";

class RestoreMarkTest : public ::testing::Test {
 protected:
  RestoreMarkTest() : kit_(env_.dir().path()) {}
  void SetUp() override {
    ASSERT_TRUE(qztest::TempKit::SetRegistry(kit_.root().c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
  }
  std::string MarkFile() const { return kit_.root() + "/Data/Restoring.ini"; }

  qztest::TestEnv env_;
  qztest::TempKit kit_;
};

// A restore that marks itself, ends and starts again, until it is killed.
int RestoreForEver() {
  for (;;) {
    try {
      const RestoreInProgress running(kSavedState);
    } catch (const CLError&) {
      // another restore runs now
    }
  }
}

// Reads the mark for a while: 1 when a mark without its file or start was
// seen, else 0.
int ReadMarksFor(std::chrono::milliseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
    const std::optional<RestoreMark> mark = FindRestoreMark();
    if (mark && (mark->file != kSavedState || mark->started.empty())) return 1;
  }
  return 0;
}

// Two restores run again and again while two readers read the mark, and
// the restores are killed at random points: no reader ever sees a mark
// without its file, and a mark left by a kill names it.
TEST_F(RestoreMarkTest, NoReaderSeesAMarkWithoutItsFile) {
  std::mt19937 random(20261224);
  std::vector<std::unique_ptr<qztest::BlockingChild>> readers;
  for (int i = 0; i < 2; ++i)
    readers.push_back(std::make_unique<qztest::BlockingChild>([](qztest::ChildLink&) { return ReadMarksFor(3s); }));
  int kills = 0;
  const auto end = std::chrono::steady_clock::now() + 3s;
  while (std::chrono::steady_clock::now() < end) {
    qztest::BlockingChild first([](qztest::ChildLink&) { return RestoreForEver(); });
    qztest::BlockingChild second([](qztest::ChildLink&) { return RestoreForEver(); });
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    first.Kill();
    second.Kill();
    kills += 2;
    const std::optional<RestoreMark> left = FindRestoreMark();
    if (left) {
      EXPECT_EQ(left->file, kSavedState);
      EXPECT_FALSE(left->started.empty());
    }
  }
  for (std::unique_ptr<qztest::BlockingChild>& reader : readers) EXPECT_EQ(reader->Release(), 0);
  EXPECT_GT(kills, 10);
}

// While a restore runs its mark is not one left on the way: it is not
// reported, not cleared, and a second restore is refused. Killed, it
// leaves the mark whole until it is cleared.
TEST_F(RestoreMarkTest, ARunningRestoreKeepsItsMarkAndAKilledOneLeavesItWhole) {
  {
    const RestoreInProgress running(kSavedState);
    EXPECT_TRUE(std::filesystem::exists(MarkFile()));
    EXPECT_FALSE(FindRestoreMark());
    try {
      const RestoreInProgress second("C:\\Kit\\Data\\other.QZS");
      ADD_FAILURE() << "a second restore was marked";
    } catch (const CLError& e) {
      EXPECT_EQ(e.message(), "Restore already running!");
      EXPECT_NE(e.reason().find("another program is restoring"), std::string::npos) << e.reason();
    }
    ClearRestoreMark();
    EXPECT_TRUE(std::filesystem::exists(MarkFile())) << "the running restore's mark was removed";
  }
  EXPECT_FALSE(std::filesystem::exists(MarkFile()));

  qztest::BlockingChild child([](qztest::ChildLink& link) {
    const RestoreInProgress running(kSavedState);
    link.Ready("marked");
    link.WaitForRelease();
    return 0;
  });
  ASSERT_TRUE(child.WaitReady());
  EXPECT_FALSE(FindRestoreMark()) << "the restore runs in another process";
  ClearRestoreMark();
  EXPECT_TRUE(std::filesystem::exists(MarkFile()));
  child.Kill();
  const std::optional<RestoreMark> left = FindRestoreMark();
  ASSERT_TRUE(left);
  EXPECT_EQ(left->file, kSavedState);
  EXPECT_FALSE(left->started.empty());
  ClearRestoreMark();
  EXPECT_FALSE(FindRestoreMark());
  EXPECT_FALSE(std::filesystem::exists(MarkFile()));
}

}  // namespace
