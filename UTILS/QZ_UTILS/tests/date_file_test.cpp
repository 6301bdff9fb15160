// GetDate and DoubleFile.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "UTILS/QZ_UTILS/qz_utils.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

// Run under two set time zones, 14 hours east and 12 hours west of UTC: at
// any moment the local date differs from the UTC date in at least one of
// them, so a date taken from local time cannot pass.
TEST(GetDateTest, GivesTodayInUtcWhateverTheTimeZone) {
  bool localDiffered = false;
  for (const char* zone : {"<+14>-14", "<-12>12"}) {
    SCOPED_TRACE(zone);
    qztest::ScopedEnv tz("TZ", zone);
    tzset();
    std::int16_t day = 0, month = 0, year = 0;
    std::tm before{}, after{}, local{};
    // Retried when the date changes between the two readings.
    for (int attempt = 0; attempt < 3; ++attempt) {
      std::time_t now = std::time(nullptr);
      gmtime_r(&now, &before);
      GetDate(&day, &month, &year);
      now = std::time(nullptr);
      gmtime_r(&now, &after);
      localtime_r(&now, &local);
      if (before.tm_mday == after.tm_mday) break;
    }
    EXPECT_EQ(day, after.tm_mday);
    EXPECT_EQ(month, after.tm_mon + 1);
    EXPECT_EQ(year, after.tm_year + 1900);
    if (local.tm_mday != after.tm_mday) localDiffered = true;
  }
  tzset();
  EXPECT_TRUE(localDiffered) << "the zones must tell local time from UTC";
}

class DoubleFileTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.Path(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
  }
  qztest::TempDir dir_;
};

TEST_F(DoubleFileTest, CopiesBytesAndOverwritesWithoutTheFlag) {
  const std::string bytes("line1\r\nline2\0binary\n", 20);
  const std::string source = Write("source.dat", bytes);
  const std::string target = dir_.Path("copy.dat");
  EXPECT_EQ(DoubleFile(target.c_str(), source.c_str(), 1), 1);
  EXPECT_EQ(Read(target), bytes);

  const std::string shorter = Write("short.dat", "ab");
  EXPECT_EQ(DoubleFile(target.c_str(), shorter.c_str(), 0), 1);
  EXPECT_EQ(Read(target), "ab");
}

TEST_F(DoubleFileTest, ExistingTargetWithFlagStaysUnchanged) {
  const std::string source = Write("source.dat", "new contents");
  const std::string target = Write("target.dat", "old");
  EXPECT_EQ(DoubleFile(target.c_str(), source.c_str(), 1), 0);
  EXPECT_EQ(Read(target), "old");
}

TEST_F(DoubleFileTest, Failures) {
  const std::string source = Write("source.dat", "data");
  const std::string target = dir_.Path("target.dat");
  EXPECT_EQ(DoubleFile(target.c_str(), dir_.Path("missing.dat").c_str(), 0), 0);
  EXPECT_FALSE(Exists(target));
  EXPECT_EQ(DoubleFile(dir_.Path("no/such/dir/t.dat").c_str(), source.c_str(), 0), 0);
  EXPECT_EQ(DoubleFile(target.c_str(), dir_.path().c_str(), 0), 0);  // a directory is no source
  const std::string pipe = dir_.Path("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(DoubleFile(target.c_str(), pipe.c_str(), 0), 0);  // nor a pipe, never waited on
  EXPECT_FALSE(Exists(target));
  EXPECT_EQ(DoubleFile(nullptr, source.c_str(), 0), 0);
  EXPECT_EQ(DoubleFile(target.c_str(), nullptr, 0), 0);
  // A file copied onto itself is left intact.
  EXPECT_EQ(DoubleFile(source.c_str(), source.c_str(), 0), 0);
  EXPECT_EQ(Read(source), "data");
}

// A link at the target is never written through: without the flag it is
// replaced by the copy, with the flag the copy fails. The copy has the
// source's permissions.
TEST_F(DoubleFileTest, ALinkAtTheTargetIsReplacedOrRefusedNeverFollowed) {
  qztest::ScopedUmask open(0);
  const std::string source = Write("source.dat", "copied");
  ASSERT_EQ(::chmod(source.c_str(), 0640), 0);
  for (const std::int32_t failIfExists : {0, 1}) {
    for (const auto target : {qztest::PlantedLink::Target::kExisting, qztest::PlantedLink::Target::kMissing}) {
      SCOPED_TRACE("flag " + std::to_string(failIfExists) +
                   (target == qztest::PlantedLink::Target::kExisting ? ", link to a file" : ", dangling link"));
      ::unlink(dir_.Path("copy.dat").c_str());
      ::unlink(dir_.Path("victim").c_str());
      qztest::PlantedLink link(dir_.Path("copy.dat"), dir_.Path("victim"), target);
      ASSERT_TRUE(link.ok());
      EXPECT_EQ(DoubleFile(link.linkPath().c_str(), source.c_str(), failIfExists), failIfExists == 0 ? 1 : 0);
      EXPECT_TRUE(link.TargetUntouched());
      if (failIfExists == 0) {
        EXPECT_TRUE(link.ReplacedByFile());
        EXPECT_EQ(Read(link.linkPath()), "copied");
        EXPECT_EQ(qztest::PermissionsOf(link.linkPath()), 0640);
      } else {
        EXPECT_TRUE(link.LinkKept());
      }
    }
  }
}

TEST_F(DoubleFileTest, KitPathsWithBackslashesAndOtherCase) {
  Write("Data.INI", "[S]\nk=1\n");
  const std::string source = dir_.path() + "\\DATA.ini";
  const std::string target = dir_.path() + "\\Copy.ini";
  EXPECT_EQ(DoubleFile(target.c_str(), source.c_str(), 1), 1);
  EXPECT_EQ(Read(dir_.Path("Copy.ini")), "[S]\nk=1\n");
}

}  // namespace
