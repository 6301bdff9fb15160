// Tube: model detection, optical path and magnification, motorized
// functions with and without a server, and the exit, adapter and chip lists.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "UTILS/QZ_UTILS/testing/expect_error.h"
#include "logical_microscope/tests/kyr_test_kit.h"
#include "logical_microscope/tube_internal.h"
#include "logical_microscope/tube_magnification.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// WriteTube maps each tag to the fake's function of the same name with FakeTub in front, for
// example GetZoomPos=FakeTubGetZoomPos. A new tag therefore needs a function named that way in the
// fake server.
const char* const kTubeTags[] = {"GetZoomPos",   "SetZoomPos",        "StartZoom0",    "StartZoom1",
                                 "StopZoom",     "GetPos3Tp",         "SetPos3Tp",     "GetPosPrism1",
                                 "SetPosPrism1", "GetTubDescription", "GetTubVersion", "GetTubSensor",
                                 "SetTubSensor", "GetPosPrism2",      "SetPosPrism2"};

// The defaults describe a tube without automatic functions and with a valid optical path, so a
// test sets only the fields it is about.
struct TubeData {
  std::string description = "GYV25P trinocular";
  std::int32_t autoFuncs = 0;
  std::string opticalPath = "StandardEntry,Eyepieces";
  std::int32_t magFactorPos = 0;
};

std::string DataText(const TubeData& d) {
  // Each list has a Spare line beyond its count, for example Exit4 with ExitNo=3. The readers must
  // leave it out, and creating an entry takes it over. In an exit line, the third to fifth fields
  // are TopType, AdapterType and Magnification.
  return "[Events]\nEnabled=No\n\n[TubeGlobal]\nDescription=" + d.description +
         "\nAutoFuncs=" + std::to_string(d.autoFuncs) +
         "\nOverlayEntry=1\n\n[TubeOper]\nManMagFactorPos=" + std::to_string(d.magFactorPos) +
         "\nOpticalPath=" + d.opticalPath +
         "\nExitNo=3\n"
         "Exit1=Eyepieces,VisualExit,NoTop,NoAdapter,1.0,None,None\n"
         "Exit2=Camera,MountExit,PhotoTVModule,ConstAdapter,0.5,Ada1,X1\n"
         "Exit3=GYV_BACK_EXIT,MountExit,NoTop,NoAdapter,1.0,None,None\n"
         "Exit4=Spare,VisualExit,NoTop,NoAdapter,1.0,None,None\n"
         "ConAdaNo=1\nConAda1=Ada1,0.63\nConAda2=Spare,1\n"
         "ChipNo=2\nChip1=X1,6.4,4.8\nChip2=X2,8.8,6.6\nChip3=Spare,0,0\n";
}

// Replaces the first occurrence only. If the text is missing, the test is marked as failed and the
// text comes back unchanged, so a changed DataText cannot go unnoticed.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::size_t pos = text.find(from);
  EXPECT_NE(pos, std::string::npos) << from;
  if (pos != std::string::npos) text.replace(pos, from.size(), to);
  return text;
}

class TubeTest : public kyrtest::KitTest {
 protected:
  // Writes the kit, the API map and the data file, overwriting those of an earlier call, so one
  // test can go through several setups. AutoFuncs comes from the data and the mode from the kit,
  // and the server is used only when AutoFuncs is on and the mode is 1.
  void WriteTube(std::int32_t mode, const TubeData& data = {}, const std::string& stand = "KEV2",
                 const std::string& omit = "") {
    WriteKit("Tube=PER COM1 " + std::to_string(mode) + "\n", "", stand);
    std::string api = kyrtest::FakeApi();
    for (const char* tag : kTubeTags) {
      // Compares the text, not the pointers, because omit is a std::string. The empty default
      // equals no tag and so keeps them all.
      if (omit != tag) api += std::string(tag) + "=FakeTub" + tag + "\n";
    }
    kit.WriteFile("mic/fake.api", api);
    dataFile = kit.WriteFile("mic/data.ini", DataText(data));
  }

  TubHandle* Open(std::int32_t mode) {
    TubHandle* h = TubOpn("Tube", mode, &err);
    EXPECT_NE(h, nullptr) << LastError().text;
    return h;
  }

  // Reads the file anew at each call, so a test sees what the last setter stored and not a cached
  // state.
  std::string Text() const {
    std::ifstream in(dataFile);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  void ExpectError(std::int32_t number) {
    qztest::ExpectErrorRecord(err, LastError(), {.module = 6, .number = number});
  }

  std::string dataFile;
};

TEST_F(TubeTest, TubeTypeFromTheDescription) {
  // The type is searched for inside the description, and the more specific one has to win: GYV25PE
  // also contains GYV25P, and "ZAV 3T 22 ergo" keeps only the known part.
  const std::pair<const char*, const char*> cases[] = {
      {"Motor tube WOX edition", "GYVmotorizedWOX"},
      {"GYVmotorized UJO2", "GYVmotorized"},
      {"GYV25P trinocular", "GYV25P"},
      {"Photo tube GYV25PE", "GYV25PE"},
      {"tube WUK28 zoom", "WUK28"},
      {"QZHO", "QZHO"},
      {"simple binocular", "binocular"},
      {"ZAV B 22", "ZAV B 22"},
      {"ZAV 3T 22 ergo", "ZAV 3T 22"},
  };
  for (const auto& [description, type] : cases) {
    TubeData data;
    data.description = description;
    WriteTube(1, data);
    TubHandle* h = Open(1);
    ASSERT_NE(h, nullptr) << description;
    EXPECT_STREQ(h->tubeType, type) << description;
    TubClo(h, &err);
  }
  TubeData data;
  // The search is case-sensitive. With a capital B nothing matches, and a description without a
  // known type makes the open fail with error 29.
  data.description = "Binocular";
  WriteTube(0, data);
  EXPECT_EQ(TubOpn("Tube", 0, &err), nullptr);
  ExpectError(29);

  data.description = "simple binocular";
  // On this stand the stand decides the type, so a description that says binocular still gives
  // trinocular.
  WriteTube(0, data, "XJ-SERIES");
  TubHandle* h = Open(0);
  EXPECT_STREQ(h->tubeType, "trinocular") << "a stereo stand's tube";
  TubClo(h, &err);
}

TEST_F(TubeTest, NoAutomaticFunctionsLoadsNothingAndReportsNotImplemented) {
  WriteTube(1);
  // Both shared values are set before the open to show what becomes of them: the zoom is back at
  // 100 when it is checked below, while the beam splitter position 2 is kept.
  kyr::Store(kyr::Shared().tubZoomPos, 150);
  kyr::Store(kyr::Shared().tubBeamSplitterPos, 2);
  TubHandle* h = Open(1);
  EXPECT_EQ(Log(), "") << "no server with AutoFuncs 0, whatever the mode";
  EXPECT_EQ(TubExistsAutoFuncs(h, &err), 0);
  EXPECT_EQ(TubGetHardwareMode(h, &err), 1);
  EXPECT_EQ(TubGetZoomPos(h, &err), 0);
  ExpectError(28);
  EXPECT_EQ(kyr::Load(kyr::Shared().tubZoomPos), 100);
  EXPECT_EQ(TubSetZoomPos(h, 120, &err), 0);
  ExpectError(28);
  EXPECT_EQ(TubStartZoom(h, 0, &err), 0);
  ExpectError(28);
  EXPECT_EQ(TubStopZoom(h, &err), 0);
  ExpectError(28);
  EXPECT_EQ(TubGetPrismPos(h, 1, &err), 0);
  ExpectError(28);
  EXPECT_EQ(TubIsValidPortNo(h, 1, 1, &err), 0);
  ExpectError(28);
  EXPECT_EQ(TubGetBeamSplitterPos(h, &err), 2);
  EXPECT_EQ(TubSetBeamSplitterPos(h, 3, &err), 2) << "nothing stored without automatic functions";
  // The range is checked even though no automatic functions exist: 5 gives 0 and error 17, while
  // the valid 3 above returns the stored 2 without being stored.
  EXPECT_EQ(TubSetBeamSplitterPos(h, 5, &err), 0);
  ExpectError(17);
  EXPECT_EQ(TubIsOverlayAvailable(h, &err), 1);
  char buf[8] = "x";
  EXPECT_EQ(TubGetVersion(h, buf, 2, &err), 0);
  ExpectError(17);
  EXPECT_STREQ(buf, "x");
  EXPECT_NE(TubGetVersion(h, buf, 3, &err), 0);
  EXPECT_STREQ(buf, "00");
  EXPECT_EQ(TubSetSensorMode(h, 1, &err), 0) << "not a motorized GYV tube";
  ExpectError(28);
  TubClo(h, &err);
}

TEST_F(TubeTest, AutomaticFunctionsWithoutServer) {
  TubeData data;
  data.description = "QZHO";
  data.autoFuncs = 1;
  // Mode 2 with automatic functions on: no server is called, and the setters keep their values so
  // that the getters can return them.
  WriteTube(2, data);
  TubHandle* h = Open(2);
  EXPECT_EQ(Log(), "") << "the tube binds its server only for mode 1";
  EXPECT_EQ(TubSetZoomPos(h, 150, &err), 150);
  EXPECT_EQ(TubGetZoomPos(h, &err), 150);
  // The Eyepieces exit has magnification 1.0 and the zoom is in hundredths, so the result is 1.0 *
  // 150 / 100 = 1.5.
  EXPECT_DOUBLE_EQ(TubGetMag(h, &err), 1.5) << "exit 1.0 times the zoom";
  EXPECT_EQ(TubStartZoom(h, 1, &err), 1);
  EXPECT_EQ(TubStopZoom(h, &err), 1);
  EXPECT_EQ(TubSetPrismPos(h, 2, 2, &err), 2);
  EXPECT_EQ(TubGetPrismPos(h, 2, &err), 2);
  EXPECT_EQ(TubSetPrismPos(h, 1, 1, &err), 1);
  EXPECT_EQ(TubGetPrismPos(h, 1, &err), 1);
  // The arguments are the prism and then its position. Here position 3 is refused for prism 1 of a
  // QZHO tube, and below prism 3 is refused altogether, both with error 17.
  EXPECT_EQ(TubSetPrismPos(h, 1, 3, &err), 0);
  ExpectError(17);
  EXPECT_EQ(TubSetPrismPos(h, 3, 1, &err), 0);
  ExpectError(17);
  EXPECT_EQ(TubSetBeamSplitterPos(h, 3, &err), 0) << "not bound: the shared position is returned";
  TubClo(h, &err);
}

TEST_F(TubeTest, OpticalPathAtOpen) {
  struct PathCase {
    const char* stored;
    const char* entry;
    const char* exit;
    double magnification;
  };
  // A space separates the names as well as a comma does, and the apostrophe ends the exit name.
  // With fewer than two names both parts become Undefined. An unknown exit keeps the entry, while
  // an unknown entry leaves the exit empty.
  const PathCase cases[] = {
      {"StandardEntry,Eyepieces", "StandardEntry", "Eyepieces", 1.0},
      {"StandardEntry Camera'x", "StandardEntry", "Camera", 0.5},
      {"", "Undefined", "Undefined", -1.0},
      {"StandardEntry", "Undefined", "Undefined", -1.0},
      {"StandardEntry,Nowhere", "StandardEntry", "Undefined", -1.0},
      {"SideEntry,Eyepieces", "Undefined", "", -1.0},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.stored);
    TubeData data;
    data.opticalPath = c.stored;
    WriteTube(0, data);
    TubHandle* h = Open(0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(LastError().number, 0) << "an unknown exit at open is no error";
    char entry[32] = {}, exit[32] = {};
    // A magnification of -1.0 marks an undefined path, so this one column also tells which return
    // value and error to expect.
    const bool defined = c.magnification > 0;
    EXPECT_EQ(TubGetOpticalPath(h, entry, sizeof(entry), exit, sizeof(exit), &err), defined ? 1 : 0);
    EXPECT_STREQ(entry, c.entry);
    EXPECT_STREQ(exit, c.exit);
    // The open accepted the bad path silently, and error 2 appears only when the path is asked
    // for.
    if (!defined) ExpectError(2);
    EXPECT_DOUBLE_EQ(TubGetMag(h, &err), c.magnification);
    TubClo(h, &err);
  }

  TubeData broken;
  WriteTube(0, broken);
  // ExitNo=5 promises an Exit5 line that is not there. The search goes through the exits in order
  // and stops at Exit1, so it never gets to the gap.
  dataFile = kit.WriteFile("mic/data.ini", Replace(DataText(broken), "ExitNo=3", "ExitNo=5"));
  TubHandle* h = Open(0);
  ASSERT_NE(h, nullptr) << "Eyepieces is found before the missing entries";
  TubClo(h, &err);
  TubeData late;
  // No exit matches Nowhere, so the search runs on to the missing Exit5 and the open fails with
  // error 13. With ExitNo=3 the same path only ends up undefined, as in the cases above.
  late.opticalPath = "StandardEntry,Nowhere";
  kit.WriteFile("mic/data.ini", Replace(DataText(late), "ExitNo=3", "ExitNo=5"));
  EXPECT_EQ(TubOpn("Tube", 0, &err), nullptr) << "a failed exit lookup fails the open";
  ExpectError(13);
}

TEST_F(TubeTest, SetOpticalPathAndMagnification) {
  TubeData data;
  data.description = "Motor WOX";
  data.autoFuncs = 0;
  // Manual factor position 1 stands for 2.5 on this tube. The Eyepieces exit does not take the
  // factor, so the magnification below is still 1.0.
  data.magFactorPos = 1;
  WriteTube(0, data);
  TubHandle* h = Open(0);
  EXPECT_DOUBLE_EQ(TubGetMagFactor(h, &err), 2.5);
  EXPECT_DOUBLE_EQ(TubGetMag(h, &err), 1.0);

  EXPECT_EQ(TubSetOpticalPath(h, "StandardEntry", "GYV_BACK_EXIT", 0, &err), 1);
  EXPECT_DOUBLE_EQ(TubGetMag(h, &err), 1.25) << "the back exit of a WOX tube";
  EXPECT_THAT(Text(), HasSubstr("OpticalPath=StandardEntry,Eyepieces\n")) << "write flag 0";

  EXPECT_EQ(TubSetOpticalPath(h, "StandardEntry", "Camera", 1, &err), 1);
  EXPECT_DOUBLE_EQ(TubGetMag(h, &err), 2.5 * 0.5) << "a photo exit takes the manual factor";
  EXPECT_THAT(Text(), HasSubstr("OpticalPath=StandardEntry,Camera\n"));

  // A refused path is not ignored: the handle's exit becomes Undefined, while the file keeps the
  // last valid path in spite of the write flag. The check of the file further down relies on this.
  EXPECT_EQ(TubSetOpticalPath(h, "StandardEntry", "Nowhere", 1, &err), 0);
  ExpectError(2);
  char entry[32] = {}, exit[32] = {};
  EXPECT_EQ(TubGetOpticalPath(h, entry, sizeof(entry), exit, sizeof(exit), &err), 0);
  EXPECT_STREQ(exit, "Undefined");
  EXPECT_EQ(TubSetOpticalPath(h, "SideEntry", "Camera", 1, &err), 0);
  ExpectError(2);
  // The entry name is Undefined after the refused SideEntry, and a buffer of 4 holds three
  // characters and the terminator.
  EXPECT_EQ(TubGetOpticalPath(h, entry, 4, exit, sizeof(exit), &err), 0);
  EXPECT_STREQ(entry, "Und") << "cut to the buffer";
  EXPECT_THAT(Text(), HasSubstr("OpticalPath=StandardEntry,Camera\n"));

  struct FactorCase {
    std::int32_t position;
    std::int32_t result;
    double factor;
  };
  // Positions 0 to 10 are all stored in the file, but only 1 and 2 have a factor of their own
  // here. The others return 0 and give factor 1.0, so a result of 0 does not mean that nothing was
  // written.
  for (const FactorCase& c : {FactorCase{1, 1, 2.5}, {2, 2, 3.2}, {3, 0, 1.0}, {0, 0, 1.0}, {10, 0, 1.0}}) {
    EXPECT_EQ(TubSetMagFactor(h, c.position, &err), c.result) << c.position;
    EXPECT_DOUBLE_EQ(TubGetMagFactor(h, &err), c.factor) << c.position;
    EXPECT_THAT(Text(), HasSubstr("ManMagFactorPos=" + std::to_string(c.position) + "\n"));
  }
  // Outside 0 to 10 the result is -1, and error stays 0.
  EXPECT_EQ(TubSetMagFactor(h, 11, &err), -1);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(TubSetMagFactor(h, -1, &err), -1);
  EXPECT_DOUBLE_EQ(kyr::TubeMagnification(h, &err), TubGetMag(h, &err));
  TubClo(h, &err);

  TubeData stereo;
  // The factor table depends on the stand: position 3 gave 1.0 above and gives 1.5 here. On this
  // stand the Eyepieces exit takes the factor too, 1.0 * 1.5 = 1.5.
  stereo.magFactorPos = 3;
  WriteTube(0, stereo, "XJ-SERIES");
  h = Open(0);
  EXPECT_DOUBLE_EQ(TubGetMagFactor(h, &err), 1.5) << "position 3 on a stereo stand";
  EXPECT_DOUBLE_EQ(TubGetMag(h, &err), 1.5);
  EXPECT_EQ(TubSetMagFactor(h, 3, &err), 3);
  TubClo(h, &err);
}

TEST_F(TubeTest, ZoomTubeWithServer) {
  TubeData data;
  data.description = "QZHO";
  data.autoFuncs = 1;
  WriteTube(1, data);
  // The answers have to be set before the open, because opening already reads the zoom and the
  // beam splitter position from the server and stores them in the shared state.
  FakeSetResult("GetZoomPos", 150);
  FakeSetResult("GetPos3Tp", 3);
  TubHandle* h = Open(1);
  EXPECT_THAT(Log(), HasSubstr("Open(Tube) 6\nGetZoomPos() 6\nGetPos3Tp() 6\n"));
  EXPECT_EQ(kyr::Load(kyr::Shared().tubZoomPos), 150);
  EXPECT_EQ(kyr::Load(kyr::Shared().tubBeamSplitterPos), 3);
  EXPECT_DOUBLE_EQ(TubGetMag(h, &err), 1.5);

  EXPECT_EQ(TubSetZoomPos(h, 200, &err), 200);
  EXPECT_EQ(TubStartZoom(h, 1, &err), 1);
  // Only the directions 0 and 1 have a tag in the API map. Direction 2 returns 0 without an error
  // and without a server call.
  EXPECT_EQ(TubStartZoom(h, 2, &err), 0);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(TubSetBeamSplitterPos(h, 4, &err), 4);
  EXPECT_EQ(TubSetPrismPos(h, 2, 2, &err), 2);
  FakeSetResult("SetPosPrism1", 9);
  EXPECT_EQ(TubSetPrismPos(h, 1, 1, &err), 1) << "the prism number, whatever the server answered";
  FakeSetResult("GetPosPrism2", 2);
  EXPECT_EQ(TubGetPrismPos(h, 2, &err), 2);
  // The calls are matched as one unbroken piece of the log, so this also proves that TubStartZoom
  // with 2 logged nothing between StartZoom1 and SetPos3Tp.
  EXPECT_THAT(Log(), HasSubstr("SetZoomPos(200) 6\nStartZoom1() 6\nSetPos3Tp(4) 6\nSetPosPrism2(2) 6\n"
                               "SetPosPrism1(1) 6\nGetPosPrism2() 6\n"));
  EXPECT_EQ(TubIsValidPortNo(h, 2, 2, &err), 1);
  EXPECT_EQ(TubIsValidPortNo(h, 2, 3, &err), 0);
  EXPECT_EQ(TubIsValidPortNo(h, 1, 1, &err), 1);
  char buf[8] = {};
  // Error 28 comes although the API map has a GetTubVersion line, so for this tube type the tag
  // alone is not enough.
  EXPECT_EQ(TubGetVersion(h, buf, sizeof(buf), &err), 0);
  ExpectError(28);
  EXPECT_EQ(TubGetSensorMode(h, &err), 0);
  ExpectError(28);
  TubClo(h, &err);
  EXPECT_THAT(Log(), HasSubstr("Close() 6"));

  // Which tags are required depends on the tube type. A QZHO tube cannot be opened without
  // SetPosPrism2 and fails with error 9, while the WUK28 tube below opens without GetTubSensor.
  WriteTube(1, data, "KEV2", "SetPosPrism2");
  EXPECT_EQ(TubOpn("Tube", 1, &err), nullptr);
  ExpectError(9);
  data.description = "WUK28";
  WriteTube(1, data, "KEV2", "GetTubSensor");
  h = Open(1);
  FakeSetResult("SetPosPrism1", 7);
  EXPECT_EQ(TubSetPrismPos(h, 1, 2, &err), 7) << "the server's result on a WUK28 tube";
  // A WUK28 tube does not accept prism 2. Setting it is error 17, while asking whether a port is
  // valid simply answers 0 with no error.
  EXPECT_EQ(TubSetPrismPos(h, 2, 1, &err), 0);
  ExpectError(17);
  EXPECT_EQ(TubIsValidPortNo(h, 2, 1, &err), 0);
  EXPECT_EQ(err, 0u);
  TubClo(h, &err);
}

TEST_F(TubeTest, MotorizedGyvPortsAndSensor) {
  TubeData data;
  data.description = "GYVmotorized";
  data.autoFuncs = 1;
  WriteTube(0, data);
  TubHandle* h = Open(0);
  // Pairs of port and expected answer for prism 1: without a server, ports 1 to 3 are valid on
  // this tube.
  const std::pair<std::int32_t, std::int32_t> valid[] = {{1, 1}, {2, 1}, {3, 1}, {4, 0}, {5, 0}};
  for (const auto& [port, expected] : valid) EXPECT_EQ(TubIsValidPortNo(h, 1, port, &err), expected) << port;
  EXPECT_EQ(TubIsValidPortNo(h, 2, 1, &err), 0);
  EXPECT_EQ(err, 0u);
  // The setter has a wider range than the port check: 4 is no valid port here, yet it can be set
  // and is read back.
  EXPECT_EQ(TubSetPrismPos(h, 1, 4, &err), 4);
  EXPECT_EQ(TubGetPrismPos(h, 1, &err), 4);
  EXPECT_EQ(TubSetSensorMode(h, 2, &err), 0);
  ExpectError(17);
  EXPECT_EQ(TubSetSensorMode(h, 1, &err), 1);
  EXPECT_EQ(TubGetSensorMode(h, &err), 1);
  TubClo(h, &err);

  data.description = "GYVmotorized UJO2";
  WriteTube(1, data);
  // With a server, the description it returns decides which ports are valid. "4/3" allows port 4
  // and "2 ports" does not. The answer changes while the handle stays open, so the description is
  // fetched at each check and not kept from the open.
  FakeSetAnswer("GetTubDescription", "Tube 4/3 ports");
  h = Open(1);
  EXPECT_EQ(TubIsValidPortNo(h, 1, 4, &err), 1);
  EXPECT_EQ(TubIsValidPortNo(h, 1, 2, &err), 1);
  FakeSetAnswer("GetTubDescription", "Tube 2 ports");
  EXPECT_EQ(TubIsValidPortNo(h, 1, 4, &err), 0);
  FakeSetFailure("GetTubDescription", 77);
  EXPECT_EQ(TubIsValidPortNo(h, 1, 2, &err), 0) << "a server error";
  FakeSetFailure("SetTubSensor", 78);
  EXPECT_EQ(TubSetSensorMode(h, 0, &err), 0);
  FakeSetResult("GetTubSensor", 1);
  EXPECT_EQ(TubGetSensorMode(h, &err), 1);
  char buf[40] = {};
  FakeSetAnswer("GetTubVersion", "V7");
  EXPECT_EQ(TubGetVersion(h, buf, sizeof(buf), &err), 1);
  EXPECT_STREQ(buf, "V7");
  TubClo(h, &err);
}

TEST_F(TubeTest, ExitAdapterAndChipLists) {
  WriteTube(0);
  TubHandle* h = Open(0);
  char buf[64] = {};
  // The result is the number of entries up to ExitNo, so Spare is left out. Each name is followed
  // by a comma, the last one too.
  EXPECT_EQ(TubGetAllExits(h, buf, sizeof(buf), &err), 3);
  EXPECT_STREQ(buf, "Eyepieces,Camera,GYV_BACK_EXIT,");
  EXPECT_EQ(TubGetAllChips(h, buf, sizeof(buf), &err), 2);
  EXPECT_STREQ(buf, "X1,X2,");
  // "X1,X2," needs seven bytes with its terminator, so a buffer of 4 gives -1 and error 4 and not
  // a shortened list.
  EXPECT_EQ(TubGetAllChips(h, buf, 4, &err), -1);
  ExpectError(4);
  EXPECT_EQ(TubGetAllConstAdapters(h, buf, sizeof(buf), &err), 1);
  EXPECT_STREQ(buf, "Ada1,");

  EXPECT_EQ(TubSetExitData(h, "Camera", "TopType", "PhotoTVModule", &err), 1);
  EXPECT_EQ(TubSetExitData(h, "Camera", "TopType", "PhotoModule", &err), 0);
  ExpectError(17);
  EXPECT_EQ(TubSetExitData(h, "Camera", "AdapterType", "VarioAdapter", &err), 1);
  EXPECT_EQ(TubSetExitData(h, "Camera", "Magnification", "0.63", &err), 1);
  EXPECT_THAT(Text(), HasSubstr("Exit2=Camera,MountExit,PhotoTVModule,VarioAdapter,0.63,Ada1,X1\n"));
  // A value is written straight into a line of the data file. A comma would shift the fields
  // behind it, and a line break could add a line of its own such as ExitNo=0, so these characters
  // are refused with error 17.
  for (const char* bad : {"1,2", "1\nExitNo=0", "1\r"}) {
    EXPECT_EQ(TubSetExitData(h, "Camera", "Magnification", bad, &err), 0);
    ExpectError(17);
  }
  EXPECT_EQ(TubSetExitData(h, "Camera", "Name", "X", &err), 0) << "the name is no field";
  ExpectError(17);
  // Setting data of an unknown exit returns 0 with no error, while the getter below returns -1
  // with error 17 and fills the buffer with Undefined.
  EXPECT_EQ(TubSetExitData(h, "Nowhere", "Magnification", "2", &err), 0);
  EXPECT_EQ(err, 0u);

  // A getter returns the length of the text, 4 for "0.63", so -1 stands apart from every length.
  EXPECT_EQ(TubGetExitData(h, "Camera", "Magnification", buf, sizeof(buf), &err), 4);
  EXPECT_STREQ(buf, "0.63");
  EXPECT_EQ(TubGetExitData(h, "Nowhere", "Magnification", buf, sizeof(buf), &err), -1);
  ExpectError(17);
  EXPECT_STREQ(buf, "Undefined");
  // ChipXSize belongs to the chip list and is no field of an exit.
  EXPECT_EQ(TubGetExitData(h, "Camera", "ChipXSize", buf, sizeof(buf), &err), -1);
  ExpectError(17);
  EXPECT_EQ(TubGetChipData(h, "X2", "ChipYSize", buf, sizeof(buf), &err), 3);
  EXPECT_STREQ(buf, "6.6");
  EXPECT_EQ(TubSetConstAdapterData(h, "Ada1", "ConstAdapterMag", "0.5", &err), 1);
  EXPECT_EQ(TubGetConstAdapterData(h, "Ada1", "ConstAdapterMag", buf, sizeof(buf), &err), 3);

  // The new chip takes the line after the last counted one, so Chip3=Spare becomes X3 and ChipNo
  // goes from 2 to 3.
  EXPECT_EQ(TubCreateNewChip(h, "X3", &err), 1);
  EXPECT_EQ(TubSetChipData(h, "X3", "ChipXSize", "4.8", &err), 1);
  EXPECT_THAT(Text(), HasSubstr("ChipNo=3\n"));
  EXPECT_THAT(Text(), HasSubstr("Chip3=X3,4.8,0\n"));
  // Deleting moves the later entries up, so X2 takes the place of Chip1 and the numbering has no
  // gap.
  EXPECT_EQ(TubDeleteChip(h, "X1", &err), 1);
  EXPECT_THAT(Text(), HasSubstr("Chip1=X2,8.8,6.6\n"));
  EXPECT_EQ(TubCreateNewExit(h, "Top", &err), 1);
  EXPECT_EQ(TubDeleteExit(h, "Top", &err), 1);
  EXPECT_EQ(TubCreateNewConstAdapter(h, "Ada", &err), 0) << "contained in Ada1";
  ExpectError(31);
  // Deleting needs the full name. "Ada" is only part of Ada1, so nothing is found and error 17 is
  // reported.
  EXPECT_EQ(TubDeleteConstAdapter(h, "Ada", &err), 0);
  ExpectError(17);
  TubClo(h, &err);
}

TEST_F(TubeTest, ExitsOfEachTubeType) {
  char buf[80] = {};
  // The list depends on the type name alone, so no handle is needed. The result is the length of
  // the text: "VisualExit NoTop" has 16 characters.
  EXPECT_EQ(TubGetAllExitsTypeAndTop(nullptr, "binocular", buf, sizeof(buf), &err), 16);
  EXPECT_STREQ(buf, "VisualExit NoTop");
  EXPECT_EQ(TubGetAllExitsTypeAndTop(nullptr, "trinocular", buf, sizeof(buf), &err), 48);
  EXPECT_STREQ(buf, "VisualExit NoTop, MountExit VerticalEyepieceTube");
  EXPECT_EQ(TubGetAllExitsTypeAndTop(nullptr, "GYV25V", buf, sizeof(buf), &err), 40);
  // Here a short buffer is no error: size 11 takes the first 10 characters and the terminator, and
  // the result is the length after the cut.
  EXPECT_EQ(TubGetAllExitsTypeAndTop(nullptr, "QZHO", buf, 11, &err), 10);
  EXPECT_STREQ(buf, "VisualExit");
  EXPECT_EQ(err, 0u);
  // The type name is case-sensitive. An unknown one also empties the buffer, which still held the
  // text of the call before.
  EXPECT_EQ(TubGetAllExitsTypeAndTop(nullptr, "qzho", buf, sizeof(buf), &err), 0);
  ExpectError(17);
  EXPECT_STREQ(buf, "");
}

TEST_F(TubeTest, DemoKitTubeOpensWithoutServer) {
  namespace fs = std::filesystem;
  const fs::path demo = fs::path(QZ_SOURCE_DIR) / "kit";
  const std::string root = env.dir().Path("demo");
  fs::copy(demo, root, fs::copy_options::recursive);
  ASSERT_TRUE(qztest::TempKit::SetRegistry(root.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
  TubHandle* h = Open(0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(err, 0u);
  char entry[32] = {}, exit[32] = {};
  EXPECT_EQ(TubGetOpticalPath(h, entry, sizeof(entry), exit, sizeof(exit), &err), 1);
  EXPECT_STREQ(exit, "Eyepieces");
  EXPECT_DOUBLE_EQ(TubGetMag(h, &err), 10.0) << "the demo kit's 10 x eyepieces";
  char buf[128] = {};
  EXPECT_EQ(TubGetAllExitsTypeAndTop(h, h->tubeType, buf, sizeof(buf), &err), 40);
  // Only lower bounds are checked, so the demo kit can gain exits, adapters or chips without
  // breaking the test.
  EXPECT_GT(TubGetAllExits(h, buf, sizeof(buf), &err), 1);
  EXPECT_GT(TubGetAllConstAdapters(h, buf, sizeof(buf), &err), 0);
  EXPECT_GT(TubGetAllChips(h, buf, sizeof(buf), &err), 0);
  EXPECT_EQ(TubCreateNewChip(h, "New chip", &err), 1) << "the kit has spare entry lines";
  TubClo(h, &err);
  EXPECT_EQ(err, 0u);
}

}  // namespace
