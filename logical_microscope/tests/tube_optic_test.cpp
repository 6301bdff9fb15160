// Tube optic: positions, magnifications and types, the current position
// with and without a server.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "UTILS/QZ_UTILS/testing/expect_error.h"
#include "logical_microscope/tests/kyr_test_kit.h"
#include "logical_microscope/tube_magnification.h"

using ::testing::HasSubstr;

namespace {

// NoOfPos is 3 but there is no Pos3 line, which gives the tests a position that is in range and
// still has no entry. The first number of an entry is the magnification in hundredths and the
// second is the type, so Pos2=125,1 reads as 1.25 and type 1.
const char* const kTubeOpticData = R"([Events]
Enabled=No

[TubeopticGlobal]
Description=Changer

[TubeopticOper]
NoOfPos=3
Pos1=100,1
Pos2=125,1
CurrentPos=2
)";

class TubeOpticTest : public kyrtest::KitTest {
 protected:
  // Builds a kit whose TOP device line names the TopSrv, TubeopticGlobal and TubeopticOper
  // sections. The mode written here is the one the tests then pass to Open. With withVersion false
  // the API map has no GetTopVersion line, which makes TopGetVersion fail with error 28.
  void WriteTubeOptic(std::int32_t mode, const std::string& data = kTubeOpticData, const std::string& stand = "KEV2",
                      const std::string& api = "mic\\fake.api", bool withVersion = true) {
    extraPhys = "\n[TopSrv]\nServer=KyrFakeServer.so\nServerApi=" + api + "\nServerData=mic\\data.ini\n";
    extraDevices = "TOP=a b - TopSrv TubeopticGlobal TubeopticOper\n";
    WriteKit("Tubeoptic=TOP COM1 " + std::to_string(mode) + "\n", "", stand);
    std::string map = kyrtest::FakeApi() +
                      "SetTopPos=FakeTopSetTopPos\nGetTopPos=FakeTopGetTopPos\n"
                      "GetTopDescription=FakeTopGetTopDescription\n";
    if (withVersion) map += "GetTopVersion=FakeTopGetTopVersion\n";
    kit.WriteFile("mic/fake.api", map);
    dataFile = kit.WriteFile("mic/data.ini", data);
  }

  // A failed open is only recorded with EXPECT_NE, so the test goes on with a null handle.
  TopHandle* Open(std::int32_t mode) {
    TopHandle* h = TopOpn("Tubeoptic", mode, &err);
    EXPECT_NE(h, nullptr) << LastError().text;
    return h;
  }

  void ExpectError(std::int32_t number) {
    qztest::ExpectErrorRecord(err, LastError(), {.module = 7, .number = number});
  }

  // Path of the data file, kept so that a test can read back what a setter stored.
  std::string dataFile;
};

TEST_F(TubeOpticTest, PositionsWithoutServer) {
  WriteTubeOptic(0);
  TopHandle* h = Open(0);
  EXPECT_EQ(TopGetNoOfPositions(h, &err), 3);
  EXPECT_DOUBLE_EQ(TopGetMag(h, 2, &err), 1.25);
  EXPECT_EQ(TopGetPositionType(h, 2, &err), 1);
  // The values 0 and 4 lie just outside the range 1 to 3. The three functions answer differently:
  // the magnification is -1.0 with no error, the type is 0 with error 17, and the setter returns
  // -1 with error 17.
  for (std::int32_t outside : {0, 4, -1}) {
    EXPECT_DOUBLE_EQ(TopGetMag(h, outside, &err), -1.0);
    EXPECT_EQ(err, 0u) << "no error for a position out of range";
    EXPECT_EQ(TopGetPositionType(h, outside, &err), 0);
    ExpectError(17);
    EXPECT_EQ(TopSetCurrentPos(h, outside, &err), -1);
    ExpectError(17);
  }
  // Position 3 passes the range check, and then its entry is not found. That gives 0.0 and error
  // 13, not the -1.0 of a position out of range.
  EXPECT_DOUBLE_EQ(TopGetMag(h, 3, &err), 0.0) << "no entry for position 3";
  ExpectError(13);
  EXPECT_EQ(TopGetPositionType(h, 3, &err), 0);
  ExpectError(13);

  EXPECT_EQ(TopGetCurrentPos(h, &err), 2);
  EXPECT_DOUBLE_EQ(TopGetCurrentMag(h, &err), 1.25);
  EXPECT_EQ(TopSetCurrentPos(h, 1, &err), 1);
  std::ifstream in(dataFile);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_THAT(text.str(), HasSubstr("CurrentPos=1\n"));
  // The child opens its own handle with its own error variable and reports through its return
  // value, 0 for success. It can only learn position 1 from the data file, which shows that the
  // setter stored it there.
  EXPECT_EQ(qztest::RunInChild([] {
              std::uint32_t childErr = 0;
              TopHandle* other = TopOpn("Tubeoptic", 0, &childErr);
              const std::int32_t position = other != nullptr ? TopGetCurrentPos(other, &childErr) : -1;
              return position == 1 && childErr == 0 ? 0 : 1;
            }),
            0)
      << "another process that uses the file sees the position";
  // The position is now 1, and Pos1=100 gives 1.0.
  EXPECT_DOUBLE_EQ(kyr::TubeOpticMagnification(h, &err), 1.0);

  char buf[16] = "xy";
  // The version "00" needs three bytes with its terminator, so size 2 is refused with error 17 and
  // size 3 just fits.
  EXPECT_EQ(TopGetVersion(h, buf, 2, &err), 0);
  ExpectError(17);
  EXPECT_STREQ(buf, "xy") << "nothing written";
  EXPECT_NE(TopGetVersion(h, buf, 3, &err), 0);
  EXPECT_STREQ(buf, "00");
  EXPECT_EQ(TopGetDescription(h, buf, sizeof(buf), &err), buf);
  EXPECT_STREQ(buf, "Changer");
  EXPECT_EQ(TopGetHardwareMode(h, &err), 0);
  TopClo(h, &err);
  EXPECT_EQ(err, 0u);
  // An empty log shows that mode 0 never called the fake server, although the kit names one.
  EXPECT_EQ(Log(), "");
}

TEST_F(TubeOpticTest, StereoStandPositionsAreThousandths) {
  WriteTubeOptic(0, kTubeOpticData, "XJ-SERIES");
  // Replaces the data file that WriteTubeOptic has just written. It has no Pos lines, so on this
  // stand the magnification comes from the position itself: 2500 / 1000 = 2.5.
  kit.WriteFile("mic/data.ini", "[TubeopticGlobal]\nDescription=Zoom\n[TubeopticOper]\nNoOfPos=4000\n"
                                "CurrentPos=2500\n");
  TopHandle* h = Open(0);
  EXPECT_DOUBLE_EQ(TopGetMag(h, 1000, &err), 1.0);
  EXPECT_EQ(TopGetPositionType(h, 3999, &err), 1);
  EXPECT_DOUBLE_EQ(TopGetCurrentMag(h, &err), 2.5);
  EXPECT_EQ(err, 0u);
  TopClo(h, &err);
}

TEST_F(TubeOpticTest, OpenChecksServerLibraryButNotTheApiFile) {
  WriteTubeOptic(0, kTubeOpticData, "KEV2", "None");
  TopHandle* h = Open(0);
  EXPECT_EQ(err, 0u) << "a server API entry None is no error";
  TopClo(h, &err);

  WriteTubeOptic(0);
  // The lambda runs before WriteFile is entered, so the old phys.ini is read completely before it
  // is overwritten. If the searched text were not there, find would return npos and replace would
  // throw std::out_of_range.
  kit.WriteFile("phys.ini", [&] {
    std::ifstream in(kit.root() + "/phys.ini");
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    const std::string from = "[TopSrv]\nServer=KyrFakeServer.so";
    s.replace(s.find(from), from.size(), "[TopSrv]\nServer=None");
    return s;
  }());
  EXPECT_EQ(TopOpn("Tubeoptic", 0, &err), nullptr);
  ExpectError(7);
}

TEST_F(TubeOpticTest, PositionsWithServer) {
  WriteTubeOptic(1, kTubeOpticData, "KEV2", "mic\\fake.api", false);
  TopHandle* h = Open(1);
  EXPECT_THAT(Log(), HasSubstr("Open(Tubeoptic) 7"));
  // The server answers 1 while the data file says CurrentPos=2, so a result of 1 must come from
  // the server. The magnification is still looked up in the file, where Pos1=100 gives 1.0.
  FakeSetResult("GetTopPos", 1);
  EXPECT_EQ(TopGetCurrentPos(h, &err), 1);
  EXPECT_DOUBLE_EQ(TopGetCurrentMag(h, &err), 1.0);
  EXPECT_EQ(TopSetCurrentPos(h, 2, &err), 2);
  EXPECT_THAT(Log(), HasSubstr("SetTopPos(2) 7"));
  // The number set for the fake's failure comes back unchanged in LastError, while the caller gets
  // -1.
  FakeSetFailure("SetTopPos", 601);
  EXPECT_EQ(TopSetCurrentPos(h, 1, &err), -1);
  EXPECT_EQ(LastError().number, 601);
  FakeSetFailure("GetTopPos", 602);
  EXPECT_EQ(TopGetCurrentPos(h, &err), -1);
  EXPECT_DOUBLE_EQ(TopGetCurrentMag(h, &err), -1.0);
  EXPECT_EQ(LastError().number, 602);

  FakeSetAnswer("GetTopDescription", "Server changer");
  char buf[32] = {};
  EXPECT_EQ(TopGetDescription(h, buf, sizeof(buf), &err), buf);
  EXPECT_STREQ(buf, "Server changer");
  // The API map was written without GetTopVersion. The open in mode 1 succeeded all the same, and
  // the gap shows only when the version is asked for.
  EXPECT_EQ(TopGetVersion(h, buf, sizeof(buf), &err), 0);
  ExpectError(28);
  TopClo(h, &err);
  EXPECT_THAT(Log(), HasSubstr("Close() 7"));
}

TEST_F(TubeOpticTest, DemoKitTubeOpticOpensWithoutServer) {
  namespace fs = std::filesystem;
  const fs::path demo = fs::path(QZ_SOURCE_DIR) / "kit";
  const std::string root = env.dir().Path("demo");
  // The test works on a copy of the demo kit, so whatever is written to the kit does not reach the
  // source tree. SetRegistry then selects the copy in place of a kit from WriteKit.
  fs::copy(demo, root, fs::copy_options::recursive);
  ASSERT_TRUE(qztest::TempKit::SetRegistry(root.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
  TopHandle* h = Open(0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(TopGetNoOfPositions(h, &err), 3);
  EXPECT_DOUBLE_EQ(TopGetCurrentMag(h, &err), 1.0);
  EXPECT_DOUBLE_EQ(TopGetMag(h, 3, &err), 1.6);
  EXPECT_EQ(err, 0u);
  TopClo(h, &err);
}

}  // namespace
