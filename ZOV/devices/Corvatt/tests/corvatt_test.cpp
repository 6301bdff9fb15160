// Corvatt against the fake camera library: the camera's port, the open
// sequence and its failures, scores, status and version.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "ZOV/devices/Corvatt/tests/corvatt_test_support.h"
#include "platform/message_hook.h"

namespace corvatttest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class CorvattTest : public ::testing::Test {
 protected:
  // The logical configuration gives the Autofocus component this entry
  // (none when empty).
  void Configure(const std::string& entry) {
    // An empty entry leaves the section without an Autofocus line, the case of a component that is
    // not configured.
    kit.WriteFile("kyr.ini", "[Configuration]\n" + (entry.empty() ? std::string() : "Autofocus=" + entry + "\n"));
    ASSERT_TRUE(qztest::TempKit::SetRegistry(kit.root().c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
  }

  // The order matters: the kit lives in the environment's directory and the Corvatt copy in
  // libraries, and members are destroyed in reverse, so each user goes before its directory.
  qztest::TestEnv env;
  qztest::TempKit kit{env.dir().path()};
  qztest::TempDir libraries;
  CorvattCopy corvatt{libraries.path()};
};

TEST_F(CorvattTest, PortOfTheAutofocusGivesTheCameraPortIndex) {
  struct Case {
    const char* entry;
    const char* init;
  };
  // 83886080 is 0x05000000, the init flags. COM9, lower case, COM33 and a missing entry all give
  // index 1; COM33 shows that a matching beginning is not enough.
  const Case cases[] = {
      {"CAM COM3 1", "RclInit(2,9600,83886080,-1,-1)\n"}, {"CAM COM1 1", "RclInit(0,9600,83886080,-1,-1)\n"},
      {"CAM COM8 1", "RclInit(7,9600,83886080,-1,-1)\n"}, {"CAM COM9 1", "RclInit(1,9600,83886080,-1,-1)\n"},
      {"CAM com3 1", "RclInit(1,9600,83886080,-1,-1)\n"}, {"CAM COM33 1", "RclInit(1,9600,83886080,-1,-1)\n"},
      {"", "RclInit(1,9600,83886080,-1,-1)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    Configure(c.entry);
    corvatt.reset();
    EXPECT_EQ(corvatt.open(0), 1);
    // Takes the first log line with its line break. With an empty log, npos + 1 wraps to 0 and the
    // comparison fails on an empty string.
    EXPECT_EQ(corvatt.Log().substr(0, corvatt.Log().find('\n') + 1), c.init);
    // Needed for the next row: an open server returns 1 at once, without reading the port or
    // calling RclInit.
    EXPECT_EQ(corvatt.close(), 1);
  }
}

TEST_F(CorvattTest, OpenSwitchesTheAlgorithmOnAndChecksTheBlock) {
  Configure("CAM COM2 1");
  EXPECT_EQ(corvatt.open(0), 1);
  EXPECT_EQ(corvatt.Log(),
            "RclInit(1,9600,83886080,-1,-1)\nRclSetExtAlgoState(1)\nRclGetExtAlgoState()\n"
            "RclSetExtAlgoStatistics()\nRclGetExtAlgoStatistics()\n");
  // Empties the log but leaves the server open, so the next open must add no call.
  corvatt.reset();
  EXPECT_EQ(corvatt.open(0), 1) << "already open";
  EXPECT_EQ(corvatt.Log(), "");
  EXPECT_EQ(corvatt.close(), 1);
  EXPECT_EQ(corvatt.Log(), "RclEnd()\n");
  EXPECT_EQ(corvatt.close(), 1);
  // The log was not reset, so the single RclEnd() is still that of the first close.
  EXPECT_EQ(corvatt.Log(), "RclEnd()\n") << "a closed server ends nothing";
}

TEST_F(CorvattTest, OpenFailuresEndTheLibraryWhereItStarted) {
  Configure("CAM COM1 1");
  struct Case {
    const char* name;
    void (*script)(CorvattCopy&);
    std::int32_t result;
    bool ended;
  };
  // Bytes 0 and 41 are the two ends of the 42-byte block, which shows that the comparison covers
  // its full length. The first row expects no RclEnd(), because a library that did not start must
  // not be ended.
  const Case cases[] = {
      {"library does not start", [](CorvattCopy& c) { c.setInitResult(4); }, -1, false},
      {"algorithm stays off", [](CorvattCopy& c) { c.setAlgoStateAnswer(0); }, -2, true},
      {"first byte changed", [](CorvattCopy& c) { c.corruptByte(0); }, -3, true},
      {"last byte changed", [](CorvattCopy& c) { c.corruptByte(41); }, -3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Also undoes the row before: with the init result still 4, the second row would give -1 in
    // place of -2.
    corvatt.reset();
    c.script(corvatt);
    EXPECT_EQ(corvatt.open(0), c.result);
    const std::string log = corvatt.Log();
    EXPECT_EQ(log.find("RclEnd()") != std::string::npos, c.ended) << log;
    if (c.result == -1) {
      EXPECT_THAT(log, Not(HasSubstr("RclSetExtAlgoState")));
    }
    double score = 5;
    EXPECT_EQ(corvatt.readScore(&score, 10), -1) << "still closed";
    EXPECT_EQ(score, 0);
  }
}

TEST_F(CorvattTest, ScoreIsTheSumOverTheCount) {
  Configure("CAM COM1 1");
  ASSERT_EQ(corvatt.open(0), 1);
  struct Case {
    std::uint16_t count;
    std::uint32_t sum;
    std::int32_t result;
    double score;
  };
  // A sum of 0 over one sample is a valid score of 0; a count of 0 gives the same score but -1.
  // The largest fields give 4294967295 / 65535 = 65537, which needs the sum read as unsigned, and
  // 7 over 2 is cut to 3.
  const Case cases[] = {
      {3, 1000, 1, 333}, {1, 0, 1, 0}, {0, 1000, -1, 0}, {65535, 0xFFFFFFFFu, 1, 65537}, {2, 7, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sum);
    corvatt.setResults(c.count, c.sum);
    // A start value that no row expects, so a score left unwritten is noticed.
    double score = -7;
    EXPECT_EQ(corvatt.readScore(&score, 10), c.result);
    EXPECT_EQ(score, c.score);
  }
  EXPECT_THAT(corvatt.Log(), HasSubstr("RclObtainExtAlgoResults(block)\n"));
  // The score request has to carry the same parameter block that open wrote.
  EXPECT_THAT(corvatt.Log(), Not(HasSubstr("other block")));
}

TEST_F(CorvattTest, NotOpenGivesNoScore) {
  Configure("CAM COM1 1");
  // Good results are waiting, so the -1 can come only from the server being closed; the empty log
  // below confirms that the camera was not asked.
  corvatt.setResults(3, 1000);
  double score = 9;
  EXPECT_EQ(corvatt.readScore(&score, 10), -1);
  EXPECT_EQ(score, 0);
  EXPECT_EQ(corvatt.readScore(nullptr, 10), -1);
  EXPECT_EQ(corvatt.Log(), "");
}

TEST_F(CorvattTest, EnabledByTheCameraStatusOpenOrNot) {
  Configure("CAM COM1 1");
  EXPECT_EQ(corvatt.isEnabled(), 1);
  corvatt.setStatus(3);
  EXPECT_EQ(corvatt.isEnabled(), -1);
  // Open does not look at the status: it succeeds with status 3, and the server still reports
  // itself as not enabled.
  ASSERT_EQ(corvatt.open(0), 1);
  EXPECT_EQ(corvatt.isEnabled(), -1);
  corvatt.setStatus(0);
  EXPECT_EQ(corvatt.isEnabled(), 1);
}

// Collects what the hook is given. Record is static so that it can serve as a plain function
// pointer; the object comes back to it as the context.
struct Shown {
  std::vector<std::string> messages;
  static void Record(void* context, const char* caption, const char* text) {
    static_cast<Shown*>(context)->messages.push_back(std::string(caption) + ": " + text);
  }
};

TEST_F(CorvattTest, VersionIsShownThroughTheMessageHook) {
  Configure("CAM COM1 1");
  Shown shown;
  plat::SetMessageHook(Shown::Record, &shown);
  EXPECT_EQ(corvatt.getVersion(), 1);
  EXPECT_TRUE(shown.messages.empty()) << "nothing while closed";
  ASSERT_EQ(corvatt.open(0), 1);
  EXPECT_EQ(corvatt.getVersion(), 1);
  corvatt.setStatus(12);
  corvatt.setVersion("DID32 3.0 with a long name");
  EXPECT_EQ(corvatt.getVersion(), 1);
  // The hook holds the address of a local, so it is removed before that goes out of scope.
  plat::SetMessageHook(nullptr, nullptr);
  // Status 0 shows the version alone; status 12 adds a second message after it.
  EXPECT_EQ(shown.messages, (std::vector<std::string>{"Corvatt: DID32 2.1", "Corvatt: DID32 3.0 with a long name",
                                                      "Corvatt: Status = 12"}));
  EXPECT_THAT(corvatt.Log(), HasSubstr("RclGetSoftwareVersion(120)"));
}

// Uses no fixture, since that one puts the camera library beside Corvatt. Version and close still
// give 1: the server never opened, so neither touches the null library pointer.
TEST(CorvattWithoutCamera, MissingCameraLibraryIsAClearOpenFailure) {
  qztest::TestEnv env;
  qztest::TempDir libraries;
  CorvattCopy corvatt(libraries.path(), false);
  EXPECT_EQ(corvatt.open(0), -1);
  EXPECT_EQ(corvatt.isEnabled(), -1);
  double score = 4;
  EXPECT_EQ(corvatt.readScore(&score, 10), -1);
  EXPECT_EQ(score, 0);
  EXPECT_EQ(corvatt.getVersion(), 1);
  EXPECT_EQ(corvatt.close(), 1);
}

}  // namespace
}  // namespace corvatttest
