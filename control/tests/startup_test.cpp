/*
 * Drives the start of the control program against a faked KYR interface, with processes and
 * message boxes recorded instead of real. The rig answers the stand, root and language queries
 * with what a test passes in, and file lookups go to a list the test fills. From there
 * InitInstance takes one of two ways: stand "XJ-SERIES 2" starts another program and leaves the
 * dialog callback alone, while "xj-series" runs it. The help path and version tests call the app
 * directly, without InitInstance.
 */
#include "control/startup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "control/tests/control_test_support.h"
#include "platform/testsupport/abandoned_temporaries.h"
#include "platform/testsupport/temp_dir.h"

namespace {

using pelvoran::CTest1App;
using pelvoran::ProgramVersion;
using qz::testing::FakeOutcome;
using qz::testing::Result;

// The app member is built before the constructor body sets the answers, so these reach only calls
// made after construction.
struct StartupRig : pelvoran::testing::ControlRig {
  explicit StartupRig(const std::string& stand = "KEV2", const std::string& root = "C:\\Orvia",
                      const std::string& lang = "ENG") {
    kyr.On("GetKyrStand").Default(Result(1).Text("dst", stand));
    kyr.On("GetOrviaRootDir").Default(Result(1).Text("dst", root));
    kyr.On("GetOrviaLang").Default(Result(1).Text("dst", lang));
  }
  std::vector<std::string> existing;
  // The list is searched at each call, so a test may fill it after building the rig. The captured
  // this ties the app to this rig object, which must not be copied or moved.
  CTest1App app{kyr, recorded.processes, recorded.messages, [this](const std::string& path) {
                  return std::find(existing.begin(), existing.end(), path) != existing.end();
                }};
};

TEST(Startup, AStereoStandStartsSarvikAndOpensNoMainWindow) {
  StartupRig rig("XJ-SERIES 2", "C:\\Orvia\\");
  rig.existing = {"C:\\Orvia\\mic\\sarvik"};
  rig.recorded.processes.startSucceeds = false;  // not reported
  bool mainDialogRan = false;
  EXPECT_EQ(rig.app.InitInstance([&] { mainDialogRan = true; }), 0);
  EXPECT_FALSE(mainDialogRan);
  ASSERT_EQ(rig.recorded.processes.started.size(), 1u);
  EXPECT_EQ(rig.recorded.processes.started[0].first, "C:\\Orvia\\mic\\sarvik");
  EXPECT_TRUE(rig.recorded.processes.started[0].second.empty());
  EXPECT_TRUE(rig.boxes().empty());
  EXPECT_EQ(rig.kyr.CallCount("KyrOpn"), 0);
}

TEST(Startup, TheStereoProgramIsFoundBesideThisProgramFirstAndElseByName) {
  namespace fs = std::filesystem;
  StartupRig beside("XJ-SERIES 2", "C:\\Orvia\\");
  // On Linux this link names the running test binary, so the path lies in the test's own
  // directory. Both candidates are listed below, which makes the result depend on the search
  // order.
  const std::string here = (fs::read_symlink("/proc/self/exe").parent_path() / "sarvik").string();
  beside.existing = {here, "C:\\Orvia\\mic\\sarvik"};
  beside.app.InitInstance({});
  ASSERT_EQ(beside.recorded.processes.started.size(), 1u);
  EXPECT_EQ(beside.recorded.processes.started[0].first, here);

  StartupRig nowhere("XJ-SERIES 2", "C:\\Orvia\\");
  nowhere.app.InitInstance({});
  ASSERT_EQ(nowhere.recorded.processes.started.size(), 1u);
  EXPECT_EQ(nowhere.recorded.processes.started[0].first, "sarvik");
}

// Writers of the kit killed on the way (a restore's) left their temporary
// files; the start removes them.
TEST(Startup, TheStartRemovesWhatKilledWritersOfTheKitLeft) {
  qztest::TempDir kit;
  ASSERT_TRUE(qztest::LeaveKilledRestoresTemporaries(kit.path()));
  // Without this check the final comparison would also pass if nothing had been planted.
  ASSERT_EQ(qztest::TemporariesBelow(kit.path()).size(), 3u);
  StartupRig rig("KEV2", kit.path());
  rig.app.InitInstance({});
  EXPECT_EQ(qztest::TemporariesBelow(kit.path()), std::vector<std::string>{});
}

TEST(Startup, OtherStandsRunTheMainDialog) {
  StartupRig rig("xj-series");
  bool mainDialogRan = false;
  EXPECT_EQ(rig.app.InitInstance([&] { mainDialogRan = true; }), 0);
  EXPECT_TRUE(mainDialogRan);
  EXPECT_TRUE(rig.recorded.processes.started.empty());
  EXPECT_EQ(rig.app.helpFilePath(), "C:\\Orvia\\mic\\MicEng.HLP");
}

TEST(Startup, HelpPathFollowsTheLanguageAndFallsBackToEnglish) {
  struct Case {
    const char* root;
    const char* lang;
    bool languageFileExists;
    const char* path;
  };
  // Trailing backslashes of the root are dropped, even two. In the last two rows micENG.HLP and
  // mic.HLP are listed as existing, yet English and an empty language still give MicEng.HLP.
  const Case cases[] = {
      {"C:\\Orvia", "GER", true, "C:\\Orvia\\mic\\micGER.HLP"},
      {"C:\\Orvia\\\\", "GER", true, "C:\\Orvia\\mic\\micGER.HLP"},
      {"C:\\Orvia", "GER", false, "C:\\Orvia\\mic\\MicEng.HLP"},
      {"C:\\Orvia", "ENG", true, "C:\\Orvia\\mic\\MicEng.HLP"},
      {"C:\\Orvia", "", true, "C:\\Orvia\\mic\\MicEng.HLP"},
  };
  for (const Case& c : cases) {
    StartupRig rig("KEV2", c.root, c.lang);
    if (c.languageFileExists) rig.existing.push_back(std::string("C:\\Orvia\\mic\\mic") + c.lang + ".HLP");
    EXPECT_EQ(rig.app.SetupLanguage(), 1);
    EXPECT_EQ(rig.app.helpFilePath(), c.path) << c.root << " " << c.lang;
  }
}

TEST(Startup, VersionTextHasThreeOrFourPartsAndItsSuffixes) {
  struct Case {
    bool debug, prerelease, fourParts;
    const char* text;
  };
  // A prerelease shows the fourth part even when three are asked for; debug alone does not.
  const Case cases[] = {
      {false, false, false, "1.2.3"},
      {false, false, true, "1.2.3.4"},
      {false, true, false, "1.2.3.4 - beta"},
      {true, false, false, "1.2.3 - debug"},
      {true, true, true, "1.2.3.4 - debug, beta"},
  };
  for (const Case& c : cases) {
    ProgramVersion v{true, 1, 2, 3, 4, c.debug, c.prerelease};
    EXPECT_EQ(pelvoran::FormatVersion(v, c.fourParts), c.text);
  }
  pelvoran::testing::ControlRig rig;
  CTest1App app(rig.kyr, rig.recorded.processes, rig.recorded.messages, nullptr, ProgramVersion{true, 5, 6, 7, 8, false, false});
  std::string text;
  std::uint16_t major = 0, revision = 0;
  // Parts the caller does not want may be passed as null.
  EXPECT_EQ(app.GetVersionString(text, 1, &major, nullptr, nullptr, &revision), 1);
  EXPECT_EQ(text, "5.6.7.8");
  EXPECT_EQ(major, 5);
  EXPECT_EQ(revision, 8);
  CTest1App unversioned(rig.kyr, rig.recorded.processes, rig.recorded.messages, nullptr, ProgramVersion{});
  EXPECT_EQ(unversioned.GetVersionString(text, 0), 0);
  EXPECT_EQ(text, "");
}

}  // namespace
