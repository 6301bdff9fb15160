// Readers of the logical and the physical configuration file, on a
// temporary kit root named by the registry stand-in.

#include <gtest/gtest.h>

#include <string>

#include "UTILS/QZ_UTILS/qz_utils.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

// Runs the configuration readers against two small files that the fixture writes under a temporary
// kit root and names in the registry. A component such as Lamp1 is looked up in the logical file
// first. The device name found there is the key in the physical file's section of that component,
// whose tokens lead on to server and data sections. The two texts are therefore linked by name and
// must be changed together. Tests that need another logical file overwrite it after SetUp.
constexpr const char* kLogical =
    "[MicStand]\n"
    "Stand=STAND1 COM1\n"
    "[Configuration]\n"
    "Lamp1=LAMPDEV COM2 1\n"
    "Focus=None COM3 1\n"
    "Turret=TURDEV\n"
    "Stage=STGDEV COM3 2\n"
    "Fluomod=FLUODEV COM1 0\n"
    "Trdiamod=TRDEV\tCOM5 1\n"
    "Tube=TUBEDEV COM4 1\n"
    "[OpticalPath]\n"
    "ImagePathCount=3\n"
    "ImagePathDeviceCount=4\n"
    "Eyes=Eyepiece Lamp1  Tube\n"
    "Cam=Camera Lamp1 Stage\n"
    "Photo=Photo Tube\n"
    "[GeneralSettings]\n"
    "MultipleInstances=N\n"
    "[Servers]\n"
    "Server=bin\\kyrsrv.dll extra\n"
    "ServerApi=None\n";

// Lamp1 shows the whole chain: its logical entry gives LAMPDEV, whose line here has LampSrv as
// token 4, and [LampSrv] holds the file names and the next layer. Tokens 5 and 6 name the data
// sections. Token 3 decides GetKyrStandComp: M gives 1, the m of Turret and the X of Stage give 0.
constexpr const char* kPhysical =
    "[Stand]\n"
    "STAND1=Upright5 x y\n"
    "[Lamp1]\n"
    "LAMPDEV=a b M LampSrv LampGlobal LampOper\n"
    "[Turret]\n"
    "TURDEV=a b m NO TurGlobal TurOper\n"
    "[Stage]\n"
    "STGDEV=a b X StageSrv StageGlobal\n"
    "[Tube]\n"
    "TUBEDEV=a b M\n"
    "[LampSrv]\n"
    "Server=bin\\lamp.dll\n"
    "ServerApi=api\\lamp.api\n"
    "ServerData=data\\lamp.dat\n"
    "GlobalData=data\\lampg.dat\n"
    "OperData=data\\lampo.dat\n"
    "NextLayer=LampNext\n"
    "[StageSrv]\n"
    "Server=None\n"
    "[LampNext]\n"
    "Server=bin\\next.dll\n"
    "ServerApi=api\\next.api\n"
    "ServerData=data\\next.dat\n"
    "GlobalData=NextGlobal\n"
    "OperData=NextOper\n";

using TextReader = std::int32_t (*)(const char*, char*, std::int32_t);

// The buffer starts with a marker, so a reader that returns 1 without writing yields "untouched"
// and fails the caller's comparison.
std::string ReadText(TextReader reader, const char* name) {
  char buf[512] = "untouched";
  EXPECT_EQ(reader(name, buf, sizeof buf), 1) << name;
  return buf;
}

class ConfigReaders : public ::testing::Test {
 protected:
  // The registry names the files in upper case and with backslashes, though they are written as
  // mic/kyr.ini and mic/zov.ini, so the readers must resolve both.
  void SetUp() override {
    kit_.WriteFile("mic/kyr.ini", kLogical);
    kit_.WriteFile("mic/zov.ini", kPhysical);
    ASSERT_TRUE(qztest::TempKit::SetRegistry(kit_.root().c_str(), "MIC\\KYR.INI", "MIC\\ZOV.INI", nullptr, nullptr));
  }
  // The root as the readers prefix it, with a backslash.
  std::string Rooted(const std::string& relative) const { return kit_.root() + "\\" + relative; }

  qztest::TestEnv env_;
  // Built from the directory of env_, so it must stay declared after it.
  qztest::TempKit kit_{env_.dir().path()};
};

// STAND1 is the key in the physical [Stand] section, and the first token there is the name. The
// port is the second token of the logical entry itself.
TEST_F(ConfigReaders, StandNameAndPort) {
  char buf[32];
  ASSERT_EQ(GetKyrStand(buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "Upright5");
  ASSERT_EQ(GetKyrStandPort(buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "COM1");
  char small[4];
  ASSERT_EQ(GetKyrStand(small, sizeof small), 1);
  EXPECT_STREQ(small, "Upr");
}

// None or an empty entry gives 0 and leaves the buffer alone. A stand that the physical file lacks
// still gives 1, with "None" as its name, and its port is read as usual.
TEST_F(ConfigReaders, StandNotConfiguredOrUnknown) {
  struct Case {
    const char* entry;
    std::int32_t standResult;
    const char* stand;
    std::int32_t portResult;
    const char* port;
  } cases[] = {
      {"Stand=None COM1", 0, "untouched", 0, "untouched"},
      {"Stand=", 0, "untouched", 0, "untouched"},
      {"Stand=STAND9 COM2", 1, "None", 1, "COM2"},
      {"Stand=STAND1", 1, "Upright5", 1, "None"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    kit_.WriteFile("mic/kyr.ini", std::string("[MicStand]\n") + c.entry + "\n");
    char stand[32] = "untouched";
    char port[32] = "untouched";
    EXPECT_EQ(GetKyrStand(stand, sizeof stand), c.standResult);
    EXPECT_STREQ(stand, c.stand);
    EXPECT_EQ(GetKyrStandPort(port, sizeof port), c.portResult);
    EXPECT_STREQ(port, c.port);
  }
}

// Mode -1 marks a component that is None or absent, while a missing mode token gives 0, as for
// Turret. The port differs likewise: "" for an entry without one, "None" for a component not
// configured. Trdiamod's tab joins TRDEV and COM5 into one token, so "1" becomes the port.
TEST_F(ConfigReaders, ComponentEntries) {
  struct Case {
    const char* comp;
    std::int32_t enabled;
    std::int32_t mode;
    const char* port;
    std::int32_t standComp;
  } cases[] = {
      {"Lamp1", 1, 1, "COM2", 1},    {"Stage", 1, 2, "COM3", 0},   {"Fluomod", 1, 0, "COM1", 0},
      {"Turret", 1, 0, "", 0},        {"Focus", 0, -1, "None", 0}, {"Autofocus", 0, -1, "None", 0},
      {"Trdiamod", 1, 0, "1", 0},  // a tab does not separate tokens
      {"Tube", 1, 1, "COM4", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comp);
    EXPECT_EQ(GetKyrServerEnabled(c.comp), c.enabled);
    EXPECT_EQ(GetKyrMode(c.comp), c.mode);
    EXPECT_EQ(ReadText(GetKyrPort, c.comp), c.port);
    EXPECT_EQ(GetKyrStandComp(c.comp), c.standComp);
  }
}

// Only the first token is the file name, so "extra" is dropped before the root is added.
TEST_F(ConfigReaders, LogicalServerFilesAreRootPrefixed) {
  EXPECT_EQ(ReadText(GetKyrServer, "Servers"), Rooted("bin\\kyrsrv.dll"));
  EXPECT_EQ(ReadText(GetKyrServerApi, "Servers"), "None");
  EXPECT_EQ(ReadText(GetKyrServer, "Absent"), "None");
}

TEST_F(ConfigReaders, CountsAndMultipleInstances) {
  EXPECT_EQ(GetKyrImagePathCount(), 3);
  EXPECT_EQ(GetKyrImagePathDeviceCount(), 4);
  // An empty value and "None", spelled exactly so, give 0; "N", "0" and "none" all give 1.
  struct Case {
    const char* value;
    std::int32_t expected;
  } cases[] = {{"N", 1}, {"0", 1}, {"yes please", 1}, {"None", 0}, {"none", 1}, {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    kit_.WriteFile("mic/kyr.ini", std::string("[GeneralSettings]\nMultipleInstances=") + c.value + "\n");
    EXPECT_EQ(GetKyrMultiInstances(), c.expected);
  }
  // The last case left a file with [GeneralSettings] alone, so the count is missing.
  EXPECT_EQ(GetKyrImagePathCount(), 0);
}

// Paths are found by position, not by key name: the two count keys come first, so path 1 is the
// third key, Eyes. Number 0 therefore gives "4", the value of the second key, and numbers outside
// the section give "None" with result 1.
TEST_F(ConfigReaders, OpticalPathsInKeyOrder) {
  struct Case {
    std::int32_t n;
    const char* expected;
  } cases[] = {{1, "Eyepiece Lamp1  Tube"}, {2, "Camera Lamp1 Stage"}, {3, "Photo Tube"},
               {4, "None"},                 {0, "4"},                  {-3, "None"}};
  for (const Case& c : cases) {
    char buf[128] = "untouched";
    EXPECT_EQ(GetKyrOpticalPath(c.n, buf, sizeof buf), 1) << c.n;
    EXPECT_STREQ(buf, c.expected) << c.n;
  }
  // At most 79 characters of a path; an empty value is "None".
  kit_.WriteFile("mic/kyr.ini",
                 "[OpticalPath]\nImagePathCount=2\nImagePathDeviceCount=1\nP1=" + std::string(100, 'p') + "\nP2=\n");
  char buf[128];
  ASSERT_EQ(GetKyrOpticalPath(1, buf, sizeof buf), 1);
  EXPECT_EQ(std::string(buf), std::string(79, 'p'));
  ASSERT_EQ(GetKyrOpticalPath(2, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "None");
}

// The two section readers return the entry's token itself; no section LampGlobal exists in the
// physical file. They give "" when the entry lacks the token and "None" when the component has no
// entry.
TEST_F(ConfigReaders, ServerSectionReadersOfAComponent) {
  struct Case {
    TextReader reader;
    const char* name;
    const char* comp;
    std::string expected;
  } cases[] = {
      {GetZovServer, "Server", "Lamp1", Rooted("bin\\lamp.dll")},
      {GetZovServerApi, "ServerApi", "Lamp1", Rooted("api\\lamp.api")},
      {GetZovServerData, "ServerData", "Lamp1", Rooted("data\\lamp.dat")},
      {GetZovGlobalData, "GlobalData", "Lamp1", Rooted("data\\lampg.dat")},
      {GetZovOperData, "OperData", "Lamp1", Rooted("data\\lampo.dat")},
      {GetZovNextLayer, "NextLayer", "Lamp1", "LampNext"},
      {GetZovGlobalDataSection, "GlobalDataSection", "Lamp1", "LampGlobal"},
      {GetZovOperationalDataSection, "OperationalDataSection", "Lamp1", "LampOper"},
      // Token 4 "NO": no server section, but the data sections stay.
      {GetZovServer, "Server", "Turret", "None"},
      {GetZovNextLayer, "NextLayer", "Turret", "None"},
      {GetZovGlobalDataSection, "GlobalDataSection", "Turret", "TurGlobal"},
      // "None" is given without the root; a missing key reads "None".
      {GetZovServer, "Server", "Stage", "None"},
      {GetZovServerApi, "ServerApi", "Stage", "None"},
      {GetZovOperationalDataSection, "OperationalDataSection", "Stage", ""},
      // An entry without a server section token.
      {GetZovServer, "Server", "Tube", "None"},
      {GetZovGlobalDataSection, "GlobalDataSection", "Tube", ""},
      // Not configured.
      {GetZovServer, "Server", "Focus", "None"},
      {GetZovGlobalDataSection, "GlobalDataSection", "Focus", "None"},
      {GetZovOperationalDataSection, "OperationalDataSection", "Absent", "None"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " of " + c.comp);
    EXPECT_EQ(ReadText(c.reader, c.comp), c.expected);
  }
}

// These readers take a section name, not a component. GlobalData comes back as a plain name here,
// whereas GetZovGlobalData puts the root before the value of the same key.
TEST_F(ConfigReaders, NextLayerReaders) {
  struct Case {
    TextReader reader;
    const char* name;
    std::string expected;
  } cases[] = {
      {GetZovNextLayerServer, "Server", Rooted("bin\\next.dll")},
      {GetZovNextLayerServerApi, "ServerApi", Rooted("api\\next.api")},
      {GetZovNextLayerServerData, "ServerData", Rooted("data\\next.dat")},
      {GetZovNextLayerGlobalDataSection, "GlobalData", "NextGlobal"},
      {GetZovNextLayerOperationalDataSection, "OperData", "NextOper"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadText(c.reader, "LampNext"), c.expected);
    EXPECT_EQ(ReadText(c.reader, "NoSuchLayer"), "None");
  }
}

TEST_F(ConfigReaders, ResultsAreCutToTheBuffer) {
  char buf[6];
  ASSERT_EQ(GetZovServer("Lamp1", buf, sizeof buf), 1);
  // The root is part of the text that is cut, so the five characters kept are the first of the
  // rooted path.
  EXPECT_EQ(std::string(buf), Rooted("bin\\lamp.dll").substr(0, 5));
  ASSERT_EQ(GetKyrPort("Lamp1", buf, 3), 1);
  EXPECT_STREQ(buf, "CO");
}

// No registry at all: every reader gives its "not set" result.
TEST(ConfigReadersUnconfigured, EveryReaderGivesNotSet) {
  qztest::TestEnv env;
  char buf[64] = "untouched";
  EXPECT_EQ(GetKyrStand(buf, sizeof buf), 0);
  EXPECT_EQ(GetKyrStandPort(buf, sizeof buf), 0);
  // Must stay before the GetKyrOpticalPath call below, which writes this buffer.
  EXPECT_STREQ(buf, "untouched");
  EXPECT_EQ(GetKyrServerEnabled("Lamp1"), 0);
  EXPECT_EQ(GetKyrMode("Lamp1"), -1);
  EXPECT_EQ(GetKyrStandComp("Lamp1"), 0);
  EXPECT_EQ(GetKyrImagePathCount(), 0);
  EXPECT_EQ(GetKyrMultiInstances(), 0);
  EXPECT_EQ(ReadText(GetKyrPort, "Lamp1"), "None");
  EXPECT_EQ(ReadText(GetZovServer, "Lamp1"), "None");
  EXPECT_EQ(ReadText(GetZovNextLayerServer, "LampNext"), "None");
  EXPECT_EQ(GetKyrOpticalPath(1, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "None");
}

}  // namespace
