/*
 * Checks how locks on a folder exclude or share between two FolderLock objects in one process. For
 * each pairing, one object takes the folder, a second one tries it, and both the Taken result and
 * held() are compared. A second test passes paths that name no folder and checks the error text.
 */
#include "platform/folder_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/testsupport/qz_testsupport.h"

namespace {

using plat::FolderLock;
using Kind = FolderLock::Kind;
using Taken = FolderLock::Taken;

TEST(FolderLock, AnExclusiveHolderExcludesEveryOtherAndSharedOnesShare) {
  struct Case {
    Kind first;
    Kind second;
    Taken expected;
  };
  qztest::TempDir dir;
  for (const Case& c : {Case{Kind::kShared, Kind::kShared, Taken::kHeld},
                        Case{Kind::kShared, Kind::kExclusive, Taken::kBusy},
                        Case{Kind::kExclusive, Kind::kShared, Taken::kBusy},
                        Case{Kind::kExclusive, Kind::kExclusive, Taken::kBusy}}) {
    // Packs both kinds into one number, the first in the tens and the second in the units, so a
    // failure names its pairing.
    SCOPED_TRACE(static_cast<int>(c.first) * 10 + static_cast<int>(c.second));
    FolderLock holder;
    ASSERT_EQ(holder.Take(dir.path(), c.first), Taken::kHeld);
    FolderLock other;
    EXPECT_EQ(other.Take(dir.path(), c.second), c.expected);
    EXPECT_EQ(other.held(), c.expected == Taken::kHeld);
    holder.Release();
    EXPECT_FALSE(holder.held());
    // The same object tries again, so a busy answer must not leave it unusable.
    if (c.expected == Taken::kBusy) {
      EXPECT_EQ(other.Take(dir.path(), c.second), Taken::kHeld) << "once let go";
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "the lock leaves no file";
}

TEST(FolderLock, WhatIsNoFolderIsNamedInTheError) {
  qztest::TempDir dir;
  std::ofstream(dir.Path("file")) << "x";
  for (const std::string& path : {dir.Path("missing"), dir.Path("file")}) {
    FolderLock lock;
    std::string error;
    EXPECT_EQ(lock.Take(path, Kind::kExclusive, &error), Taken::kNoFolder);
    EXPECT_FALSE(lock.held());
    // rfind at position 0 is a prefix test: the text after the path and colon is left open.
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
  }
  FolderLock lock;
  std::string error;
  EXPECT_EQ(lock.Take("", Kind::kShared, &error), Taken::kNoFolder);
  EXPECT_EQ(error, "no folder");
}

}  // namespace
