// The machine-wide state block: layout, initial values, other processes.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "logical_microscope/tests/kyr_test_kit.h"

using kyrtest::KitTest;

namespace {

// Checks the state block that kyr::Shared() gives, both inside one process and between several.
// Values go in through the Kyr setters or straight through kyr::Store and kyr::MarkChanged, and
// are read back through kyr::Load or a getter on another process's handle. Child processes play
// the second user of the block, because its sharing, its removal and its ownership only show
// across process borders. In those tests the kit is written first, then handles are opened, and
// the order in which processes open and leave decides what each check means.
class SharedStateTest : public KitTest {};

TEST_F(SharedStateTest, InitialValues) {
  kyr::SharedState& s = kyr::Shared();
  const struct {
    const char* name;
    std::int32_t* field;
    std::int32_t value;
  } cases[] = {
      {"fluoCubePos", &s.fluoCubePos, 1},         {"fluoShutterPos", &s.fluoShutterPos, 2},
      {"fluoPosCount", &s.fluoPosCount, 0},       {"fluoMakerNames", &s.fluoMakerNames, 1},
      {"ictPos", &s.ictPos, 1},                   {"standAckMode", &s.standAckMode, 1},
      {"standTimeout", &s.standTimeout, 10000},   {"standManualControl", &s.standManualControl, 1},
      {"standUserSetting", &s.standUserSetting, 1}, {"standSetupChg", &s.standSetupChg, 0},
      {"lampBrightness", &s.lampBrightness, 0},   {"stgSpeedX", &s.stgSpeedX, 20000},
      {"stgUpThresholdY", &s.stgUpThresholdY, 10000000}, {"stgRangeX", &s.stgRangeX, 10000000},
      {"stgFactorX", &s.stgFactorX, 2},           {"stgFactorY", &s.stgFactorY, 1},
      {"stgManualControl", &s.stgManualControl, 1}, {"stgTimeout", &s.stgTimeout, 10000},
      {"stgRamp", &s.stgRamp, 200000},            {"trdFieldDiaPos", &s.trdFieldDiaPos, 50},
      {"trdApertureDiaPos", &s.trdApertureDiaPos, 50}, {"trdTopLensPos", &s.trdTopLensPos, 1},
      {"tubZoomPos", &s.tubZoomPos, 100},         {"turImmDryMode", &s.turImmDryMode, 1},
      {"turOperMode", &s.turOperMode, 1},         {"turId", &s.turId, 1},
      {"zdrLowThreshold", &s.zdrLowThreshold, -2}, {"zdrStepWidth", &s.zdrStepWidth, 1},
      {"zdrPos", &s.zdrPos, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(kyr::Load(*c.field), c.value) << c.name;
  // Checked apart from the table, which holds only pointers to std::int32_t; this field also takes
  // fractions such as the 2.5 stored below.
  EXPECT_EQ(kyr::Load(s.tubMagFactor), 1.0);
}

TEST_F(SharedStateTest, ASecondProcessSeesTheValuesTheFirstSet) {
  WriteKit("");
  // The child opens the block first and keeps it while this process looks.
  qztest::BlockingChild child([](qztest::ChildLink& link) {
    std::uint32_t e = 0;
    KyrHandle* h = KyrOpn(&e);
    // Returning here skips the "set" message, so the parent's WaitReady check fails instead of
    // comparing values that were never stored.
    if (h == nullptr || KyrSetStandTimeout(h, 5000, &e) != 5000) return 1;
    kyr::Store(kyr::Shared().tubMagFactor, 2.5);
    kyr::MarkChanged(kyr::Shared().standSetupChg);
    link.Ready("set");
    // Holds the child's handle open until the parent has looked; if the child ended earlier, the
    // block could go with it and the parent would read initial values.
    link.WaitForRelease();
    KyrClo(h, &e);
    return 0;
  });
  ASSERT_EQ(child.WaitReady(), std::optional<std::string>("set"));
  KyrHandle* h = KyrOpn(&err);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(KyrGetStandTimeout(h, &err), 5000);
  EXPECT_EQ(kyr::Load(kyr::Shared().tubMagFactor), 2.5);
  // Starts at -1, which is neither expected answer, so a call that leaves the flag alone is
  // noticed. The first read gives 2 for the mark made in the child and uses it up, so the second
  // gives 0.
  std::int32_t flag = -1;
  KyrGetChg(h, &flag, &err);
  EXPECT_EQ(flag, 2);
  KyrGetChg(h, &flag, &err);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(child.Release(), 0);
  KyrClo(h, &err);
}

// A process that ends normally unloads the library; the last one to go
// removes the block, an earlier one leaves it to the others.
TEST_F(SharedStateTest, TheLastProcessToGoRemovesTheBlock) {
  WriteKit("");
  // The user id is part of the object's name, so each user has a block of their own.
  const std::filesystem::path object =
      "/dev/shm" + env.shmPrefix() + "QZ_KYR-" + std::to_string(getuid());
  const auto useAndExit = [] {
    std::uint32_t e = 0;
    KyrHandle* h = KyrOpn(&e);
    if (h == nullptr || KyrSetStandTimeout(h, 4321, &e) != 4321) return 1;
    KyrClo(h, &e);
    std::exit(0);  // runs the library's unload code, as a normal end does
  };
  // No handle is open in this process yet, so the child is both the first and the last user.
  ASSERT_EQ(qztest::RunInChild(useAndExit), 0);
  EXPECT_FALSE(std::filesystem::exists(object)) << "the only user went";

  KyrHandle* h = KyrOpn(&err);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(KyrGetStandTimeout(h, &err), 10000) << "a new block starts from the initial values";
  // Now this process holds a handle while the child comes and goes, so the block must stay and
  // carry the child's 4321.
  ASSERT_EQ(qztest::RunInChild(useAndExit), 0);
  EXPECT_TRUE(std::filesystem::exists(object)) << "this process still uses it";
  EXPECT_EQ(KyrGetStandTimeout(h, &err), 4321);
  KyrClo(h, &err);
}

// Another user made the block's name, or the runtime directory, first: the
// first open says so in its error record, naming it and its owner, instead
// of keeping the state privately without a word; a later open goes on with
// the state kept privately. Root plays both users.
TEST_F(SharedStateTest, AnotherUsersBlockIsReportedByTheFirstOpen) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  WriteKit("");
  constexpr uid_t kUser = 54321;
  constexpr uid_t kOther = 54322;
  namespace fs = std::filesystem;
  // The child gives up root before it opens the kit, so the directory and everything in it must
  // belong to kUser.
  ASSERT_EQ(::lchown(env.dir().path().c_str(), kUser, kUser), 0);
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(env.dir().path()))
    ASSERT_EQ(::lchown(e.path().c_str(), kUser, kUser), 0) << e.path();
  const std::string lockDir = env.lockDir();
  if (::mkdir(lockDir.c_str(), 0700) != 0) {
    ASSERT_EQ(errno, EEXIST);
  }
  // Built from kUser, not getuid(), because the child has that id when it looks for its block.
  const std::string block = "/dev/shm" + env.shmPrefix() + "QZ_KYR-" + std::to_string(kUser);
  const struct {
    const char* what;
    std::string planted;
  } cases[] = {{"block", block}, {"runtime directory", lockDir}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool blockCase = c.planted == block;
    // Just one thing is foreign in each round: the block case gives the directory to kUser, the
    // other gives it to kOther and plants no block.
    ASSERT_EQ(::chown(lockDir.c_str(), blockCase ? kUser : kOther, blockCase ? kUser : kOther), 0);
    if (blockCase) {
      const int fd = ::open(block.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
      ASSERT_GE(fd, 0);
      EXPECT_EQ(::ftruncate(fd, sizeof(kyr::SharedState)), 0);
      EXPECT_EQ(::fchown(fd, kOther, kOther), 0);
      ::close(fd);
    }
    const qztest::ChildOutcome child = qztest::RunInChildWithText([](std::string& text) {
      // The user id goes last, because without root the process could no longer change its groups.
      // Status 10 keeps a failure here apart from the 1 and 2 of the open checks.
      if (::setgroups(0, nullptr) != 0 || ::setresgid(kUser, kUser, kUser) != 0 ||
          ::setresuid(kUser, kUser, kUser) != 0)
        return 10;
      kyr::DetachSharedState();
      std::uint32_t e = 0;
      KyrHandle* h = KyrOpn(&e);
      // Copied before the second open, which may replace the record.
      text = LastError().text;
      if (h != nullptr || e != 1) return 1;
      KyrHandle* again = KyrOpn(&e);
      if (again == nullptr || e != 0) return 2;
      KyrClo(again, &e);
      return 0;
    });
    EXPECT_EQ(child.status, 0) << child.text;
    EXPECT_THAT(child.text, ::testing::HasSubstr(c.planted + " of user "));
    EXPECT_THAT(child.text, ::testing::HasSubstr("uid " + std::to_string(kOther)));
    EXPECT_THAT(child.text, ::testing::EndsWith("exists already."));
    // Removed so that the next round meets only the foreign directory.
    if (blockCase) ::unlink(block.c_str());
  }
  ASSERT_EQ(::chown(lockDir.c_str(), 0, 0), 0);
}

}  // namespace
