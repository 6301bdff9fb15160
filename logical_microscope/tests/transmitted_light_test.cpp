// The transmitted-light module: diaphragms and top lens, position data, the
// numerical aperture of the condensers, and the condenser disk and
// polarizer of the inverted research stand, with and without a server.
#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>

#include "UTILS/QZ_UTILS/testing/expect_error.h"
#include "logical_microscope/tests/fixtures/fake_flo_trd_pho.h"
#include "logical_microscope/tests/kyr_test_kit.h"

namespace {

using ::testing::HasSubstr;

// Holds one open module at a time. Open writes the kit and fills handle, and TearDown closes what
// is left, so a test that closes the module itself has to set handle to null or it would be closed
// twice.
class TrdTest : public kyrtest::KitTest {
 protected:
  // Writes the kit (Trdiamod in the given mode on the named stand, data file
  // sections, server map without the tags in omit) and opens the module.
  TrdHandle* Open(const std::string& stand, const std::string& global, const std::string& oper, int mode = 0,
                  const std::string& omit = "") {
    WriteKit("Trdiamod=PER COM1 " + std::to_string(mode), "", stand);
    kit.WriteFile("mic/data.ini", "[TrdiamodGlobal]\n" + global + "\n[TrdiamodOper]\n" + oper);
    kit.WriteFile("mic/fake.api",
                  kyrtest::FakeApi() + kyrtest::FakeApiLines(qz::server::transmitted_light::kTags, "Fake", omit));
    // The handle is replaced even when the open fails and returns null. An earlier module must be
    // closed before the next Open, or its handle is lost.
    handle = TrdOpn("Trdiamod", mode, &err);
    return handle;
  }
  std::string DataFile() const { return kit.root() + "/mic/data.ini"; }
  // Reads element n of an entry straight from the file, past the module's own functions, to show
  // what was really written there.
  std::string Element(const char* key, int n) {
    char buf[261] = {};
    std::uint32_t readErr = 0;
    GetNamedData("TrdiamodOper", key, n, buf, sizeof buf, DataFile().c_str(), 9, &readErr, nullptr);
    return buf;
  }
  void ExpectError(int number) {
    qztest::ExpectErrorRecord(err, LastError(), {.module = 9, .errClass = 3, .number = number});
  }
  void TearDown() override {
    if (handle != nullptr) TrdClo(handle, &err);
  }

  // Null while no module is open, which is what TearDown tests before closing.
  TrdHandle* handle = nullptr;
};

const char* const kUpright = "KEV2";
const char* const kInverted = "UJO2";

// ---------------------------------------------------------------- open

TEST_F(TrdTest, ManualCondenserOnTheInvertedStandRunsWithoutServer) {
  // Mode 1 asks for a server, but the description of a manual condenser overrides it: the module
  // reports mode 0 and the log stays empty.
  ASSERT_NE(Open(kInverted, "Description=Manual condenser\n", "", 1), nullptr) << LastError().text;
  EXPECT_EQ(TrdGetHardwareMode(handle, &err), 0);
  EXPECT_EQ(Log(), "");
  TrdClo(handle, &err);
  handle = nullptr;
  // A motorised one binds its server; a missing description fails there.
  ASSERT_NE(Open(kInverted, "Description=Motorised\n", "", 1), nullptr);
  EXPECT_EQ(TrdGetHardwareMode(handle, &err), 1);
  EXPECT_THAT(Log(), HasSubstr("Open(Trdiamod) 9"));
  TrdClo(handle, &err);
  handle = nullptr;
  // The description decides between manual and motorised on this stand, so the open fails without
  // it even in mode 0.
  EXPECT_EQ(Open(kInverted, "", "", 0), nullptr);
  ExpectError(13);
}

TEST_F(TrdTest, TagsBoundDependOnTheStand) {
  // The inverted stand needs no field diaphragm or top lens tags ...
  ASSERT_NE(Open(kInverted, "Description=Motorised\n", "", 1, "GetFldDiaPos SetTopLens"), nullptr);
  TrdClo(handle, &err);
  // The tag left out belongs to the condenser disk group, which this stand requires. The same
  // omission is harmless on the upright stand below.
  EXPECT_EQ(Open(kInverted, "Description=Motorised\n", "", 1, "GetTrdMinMax"), nullptr);
  ExpectError(9);
  // ... the other stands need them, and no condenser disk tags.
  EXPECT_EQ(Open(kUpright, "", "", 1, "GetFldDiaPos"), nullptr);
  ExpectError(9);
  EXPECT_NE(Open(kUpright, "", "", 1, "GetTrdMinMax SetTrdPolarizerPos"), nullptr);
}

// ---------------------------------------------------------------- positions

TEST_F(TrdTest, DiaphragmsAndTopLensWithoutServer) {
  ASSERT_NE(Open(kUpright, "", ""), nullptr);
  struct Case {
    std::int32_t (*set)(TrdHandle*, std::int32_t, std::uint32_t*);
    std::int32_t (*get)(TrdHandle*, std::uint32_t*);
    int lowest, highest;
  } cases[] = {{TrdSetFieldDiaPos, TrdGetFieldDiaPos, 0, 97},
               {TrdSetApertureDiaPos, TrdGetApertureDiaPos, 0, 90},
               {TrdSetTopLensPos, TrdGetTopLensPos, 1, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.set(handle, c.highest + 1, &err), -1);
    EXPECT_EQ(err, 0u) << "a range error sets no error";
    // Refused by the result -1 alone. For the top lens the lowest valid position is 1, so 0 is
    // already out of range.
    EXPECT_EQ(c.set(handle, c.lowest - 1, &err), -1);
    EXPECT_EQ(c.set(handle, c.highest, &err), c.highest);
    EXPECT_EQ(c.get(handle, &err), c.highest);
    EXPECT_EQ(c.set(handle, c.lowest, &err), c.lowest);
    EXPECT_EQ(c.get(handle, &err), c.lowest);
  }
  TrdSetFieldDiaPos(handle, 97, &err);
  std::int32_t aperture = -1, field = -1, topLens = -1;
  EXPECT_EQ(TrdGetChg(handle, &aperture, &field, &topLens, &err), 1);
  // Packs the three flags into one number, aperture first, then field, then top lens. 222 means
  // that all three have changed, and a failure shows which digit is wrong.
  EXPECT_EQ(aperture * 100 + field * 10 + topLens, 222);
  EXPECT_EQ(TrdGetChg(handle, &aperture, &field, &topLens, &err), 1);
  // Reading the flags has cleared them, so a second read without a move in between gives zeros.
  EXPECT_EQ(aperture + field + topLens, 0);
  // Only the aperture diaphragm changed: it comes first.
  TrdSetApertureDiaPos(handle, 40, &err);
  TrdGetChg(handle, &aperture, &field, &topLens, &err);
  EXPECT_EQ(aperture * 100 + field * 10 + topLens, 200);
}

TEST_F(TrdTest, InvertedStandRefusesFieldDiaphragmAndTopLens) {
  ASSERT_NE(Open(kInverted, "Description=Motorised\n", ""), nullptr);
  // A braced list is evaluated from left to right, so the error record checked after the loop
  // belongs to the last call, TrdSetData. For the other calls the result -1 is what is tested.
  const std::int32_t results[] = {
      TrdGetFieldDiaPos(handle, &err), TrdSetFieldDiaPos(handle, 10, &err), TrdGetTopLensPos(handle, &err),
      TrdSetTopLensPos(handle, 1, &err), TrdInitFieldDia(handle, 5, &err),  TrdStoreOffsetFieldDia(handle, &err),
      TrdGetData(handle, 1, 1, &err),    TrdSetData(handle, 1, 1, 1, &err),
  };
  for (std::int32_t r : results) EXPECT_EQ(r, -1);
  ExpectError(28);
  EXPECT_EQ(TrdGetNumAp(handle, 10, 1, &err), -1.0);
  ExpectError(28);
  EXPECT_EQ(TrdSetApertureDiaPos(handle, 30, &err), 30) << "the aperture diaphragm stays";
  EXPECT_EQ(TrdInitApertureDia(handle, 7, &err), 7);
}

TEST_F(TrdTest, BoundPositionsGoToTheServer) {
  ASSERT_NE(Open(kUpright, "", "", 1), nullptr);
  FakeSetResult("SetFldDiaPos", 60);
  EXPECT_EQ(TrdSetFieldDiaPos(handle, 60, &err), 60);
  EXPECT_THAT(Log(), HasSubstr("SetFldDiaPos(60) 9"));
  // A server answer of -1 is a refusal: it is returned, and the shared position keeps the 60 from
  // the call before.
  FakeSetResult("SetFldDiaPos", -1);
  EXPECT_EQ(TrdSetFieldDiaPos(handle, 61, &err), -1);
  EXPECT_EQ(kyr::Load(kyr::Shared().trdFieldDiaPos), 60) << "nothing stored";
  // Reading from the server also updates the shared position, which the next check confirms.
  FakeSetResult("GetApeDiaPos", 33);
  EXPECT_EQ(TrdGetApertureDiaPos(handle, &err), 33);
  EXPECT_EQ(kyr::Load(kyr::Shared().trdApertureDiaPos), 33);
  FakeSetAnswer("GetTrdChng", "1,0,1");
  FakeSetResult("GetTrdChng", 5);
  std::int32_t aperture = 0, field = 0, topLens = 0;
  EXPECT_EQ(TrdGetChg(handle, &aperture, &field, &topLens, &err), 5);
  EXPECT_EQ(aperture * 100 + field * 10 + topLens, 101);
  std::int32_t v[7] = {};
  TrdGetState(handle, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &err);
  // The fake counts its outputs up from 10, so 10 in the first and 16 in the seventh show that the
  // pointers keep their order.
  EXPECT_EQ(v[0], 10);
  EXPECT_EQ(v[6], 16);
  FakeSetResult("TrdInitFieldDia", 44);
  EXPECT_EQ(TrdInitFieldDia(handle, 3, &err), 44);
  EXPECT_THAT(Log(), HasSubstr("TrdInitFieldDia(3) 9"));
  FakeSetFailure("GetTrdError", 810);
  EXPECT_EQ(TrdGetHrdwError(handle, &err), 810);
}

// ---------------------------------------------------------------- data file

TEST_F(TrdTest, PositionDataAndTopLensType) {
  // Each entry holds top lens, field diaphragm and aperture diaphragm in this order, which matches
  // the ranges accepted below: up to 2, 97 and 90.
  ASSERT_NE(Open(kUpright, "", "Pos1=1,20,30\nPos7=2,97,90\n"), nullptr);
  EXPECT_EQ(TrdGetData(handle, 1, 2, &err), 20);
  EXPECT_EQ(TrdGetData(handle, 7, 3, &err), 90);
  // One step outside positions 1 to 7 and elements 1 to 3. These give -1 without an error, while a
  // valid position with no entry gives -1 and error 13.
  for (auto [pos, element] : {std::pair{0, 1}, std::pair{8, 1}, std::pair{1, 0}, std::pair{1, 4}}) {
    EXPECT_EQ(TrdGetData(handle, pos, element, &err), -1);
    EXPECT_EQ(err, 0u);
  }
  EXPECT_EQ(TrdGetData(handle, 3, 1, &err), -1) << "no entry";
  ExpectError(13);

  struct Case {
    int element, value;
    bool accepted;
  } cases[] = {{1, -1, true}, {1, 2, true}, {1, 0, false}, {1, 3, false}, {2, 97, true},
               {2, 98, false}, {2, -2, false}, {3, 90, true}, {3, 91, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.element) + ":" + std::to_string(c.value));
    EXPECT_EQ(TrdSetData(handle, 1, c.element, c.value, &err), c.accepted ? 1 : -1);
    EXPECT_EQ(err, 0u);
    if (c.accepted) {
      EXPECT_EQ(TrdGetData(handle, 1, c.element, &err), c.value);
    }
  }
  // The refused 98 and -2 came after the accepted 97, so finding 97 in the file shows that refused
  // values are not written.
  EXPECT_EQ(Element("Pos1", 2), "97");

  EXPECT_EQ(TrdGetTopLensType(handle, &err), -1);
  // The accepted types are not one continuous range. The refused 4 below sets error 17 and leaves
  // the last accepted type, 101, in place.
  for (int type : {0, 3, 100, 101}) EXPECT_EQ(TrdSetTopLensType(handle, type, &err), type);
  EXPECT_EQ(TrdSetTopLensType(handle, 4, &err), -1);
  ExpectError(17);
  EXPECT_EQ(TrdGetTopLensType(handle, &err), 101);
}

// Numbers too large for 32 bits stop at the int32 limits, digits before other characters count,
// and text without digits reads as 0. None of these is reported as an error.
TEST_F(TrdTest, PositionDataReadAsNumbersLikeA32BitAtoi) {
  ASSERT_NE(Open(kUpright, "", "Pos1=99999999999,-99999999999,12abc\nPos2=abc,2147483647,-2147483648\n"), nullptr);
  struct Case {
    int pos, element;
    std::int32_t value;
  } cases[] = {
      {1, 1, INT32_MAX}, {1, 2, INT32_MIN}, {1, 3, 12}, {2, 1, 0}, {2, 2, INT32_MAX}, {2, 3, INT32_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pos) + ":" + std::to_string(c.element));
    EXPECT_EQ(TrdGetData(handle, c.pos, c.element, &err), c.value);
    EXPECT_EQ(err, 0u);
  }
}

// ---------------------------------------------------------------- numerical aperture

TEST_F(TrdTest, NumericalApertureOfTheCondenserTypes) {
  ASSERT_NE(Open(kUpright, "", ""), nullptr);
  struct Case {
    int index, type;
    double aperture;
  } cases[] = {
      {75, 0, 0.248}, {90, 0, 0.248}, {0, 0, 0.248 - 75 * 0.0031}, {74, 0, 0.248 - 0.0031},
      {65, 1, 0.9},   {0, 1, 0.068},  {64, 1, 0.9 - 0.0128},       {65, 2, 1.4},
      {0, 2, 1.4 - 65 * 0.0205},      {65, 3, 0.5},                {60, 3, 0.5 - 5 * 0.0067},
      {0, 4, 0.05},   {25, 4, 0.89},  {26, 4, 0.9},                {36, 4, 0.9},
      {25, 5, 0.89},  {26, 5, 0.92},  {33, 5, 1.19},               {36, 5, 1.25},
      {0, 6, 0.07},   {20, 6, 0.3},   {40, 6, 0.53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.index));
    // Compared with a tolerance because steps such as 0.0031 have no exact binary form, so the
    // product and the sum may differ in the last digits.
    EXPECT_NEAR(TrdGetNumAp(handle, c.index, c.type, &err), c.aperture, 1e-12);
    EXPECT_EQ(err, 0u);
  }
  // The highest index depends on the type: 90 for type 0, 36 for types 4 and 5, 40 for type 6.
  // Types 7 and -1 do not exist.
  for (auto [index, type] : {std::pair{91, 0}, std::pair{-1, 1}, std::pair{37, 4}, std::pair{37, 5},
                             std::pair{41, 6}, std::pair{10, 7}, std::pair{10, -1}}) {
    EXPECT_EQ(TrdGetNumAp(handle, index, type, &err), -1.0);
    ExpectError(17);
  }
}

// ---------------------------------------------------------------- condenser disk and polarizer

TEST_F(TrdTest, CondenserDiskAndPolarizerWithoutServer) {
  ASSERT_NE(Open(kInverted, "Description=Motorised\n", "Pos2=PH1\n"), nullptr);
  std::int32_t lower = 0, upper = 0;
  EXPECT_EQ(TrdGetCondDiskMinMaxPos(handle, &lower, &upper, &err), 1);
  // Lower 1 and upper 6 packed into one number, the six positions of the disk.
  EXPECT_EQ(lower * 10 + upper, 16);
  EXPECT_EQ(TrdGetApertureDiaMinMaxPos(handle, &lower, &upper, &err), 1);
  // The aperture limits run downward here, lower 100 and upper 1, so a caller must not assume that
  // lower is the smaller one.
  EXPECT_EQ(lower, 100);
  EXPECT_EQ(upper, 1);
  EXPECT_EQ(TrdSetCondDiskPos(handle, 5, &err), 5);
  EXPECT_EQ(TrdGetCondDiskPos(handle, 0, &err), 5);
  EXPECT_EQ(TrdSetPolarizerPos(handle, 1, &err), 1);
  EXPECT_EQ(TrdGetPolarizerPos(handle, &err), 1);

  char buf[16] = {};
  EXPECT_EQ(TrdGetCondDiskPosFiltername(handle, 1, 2, buf, sizeof buf, &err), 1);
  EXPECT_STREQ(buf, "PH1");
  // A position without an entry is no failure: the call succeeds and supplies two question marks
  // as the name.
  EXPECT_EQ(TrdGetCondDiskPosFiltername(handle, 1, 3, buf, sizeof buf, &err), 1);
  EXPECT_STREQ(buf, "??");
  // Written with source 2 and read back with source 1. Without a server both sources end at the
  // data file.
  EXPECT_EQ(TrdSetCondDiskPosFiltername(handle, 2, 3, "DIC", &err), 1);
  EXPECT_EQ(TrdGetCondDiskPosFiltername(handle, 1, 3, buf, sizeof buf, &err), 1);
  EXPECT_STREQ(buf, "DIC");
  for (auto [source, pos] : {std::pair{0, 1}, std::pair{3, 1}, std::pair{1, 0}, std::pair{1, 7}}) {
    EXPECT_EQ(TrdGetCondDiskPosFiltername(handle, source, pos, buf, sizeof buf, &err), 0);
    ExpectError(17);
    EXPECT_EQ(TrdSetCondDiskPosFiltername(handle, source, pos, "X", &err), 0);
    ExpectError(17);
  }
}

TEST_F(TrdTest, CondenserDiskFunctionsExistOnlyOnTheInvertedStand) {
  ASSERT_NE(Open(kUpright, "", ""), nullptr);
  std::int32_t a = 0, b = 0;
  char buf[8] = {};
  const std::int32_t results[] = {
      TrdGetCondDiskMinMaxPos(handle, &a, &b, &err),   TrdGetApertureDiaMinMaxPos(handle, &a, &b, &err),
      TrdGetCondDiskPos(handle, 0, &err),              TrdSetCondDiskPos(handle, 2, &err),
      TrdGetPolarizerPos(handle, &err),                TrdSetPolarizerPos(handle, 1, &err),
      TrdGetCondDiskPosFiltername(handle, 1, 1, buf, sizeof buf, &err),
      TrdSetCondDiskPosFiltername(handle, 1, 1, "X", &err),
  };
  // The filter name functions also give -1 on this stand, whereas bad arguments on the inverted
  // stand make them return 0.
  for (std::int32_t r : results) EXPECT_EQ(r, -1);
  ExpectError(28);
}

TEST_F(TrdTest, BoundCondenserDisk) {
  ASSERT_NE(Open(kInverted, "Description=Motorised\n", "", 1), nullptr);
  FakeSetResult("GetTrdCondDiskPos", 4);
  EXPECT_EQ(TrdGetCondDiskPos(handle, 0, &err), 4);
  // The result 4 set before is still in place, but a reported failure takes precedence and the
  // position comes back as -1.
  FakeSetFailure("GetTrdCondDiskPos", 806);
  EXPECT_EQ(TrdGetCondDiskPos(handle, 0, &err), -1);
  EXPECT_EQ(err, 1u);
  FakeReset();
  FakeSetResult("SetTrdCondDiskPos", -1);
  EXPECT_EQ(TrdSetCondDiskPos(handle, 2, &err), -1);
  FakeSetAnswer("GetTrdMinMax", "2,9");
  std::int32_t a = 0, b = 0;
  EXPECT_EQ(TrdGetApertureDiaMinMaxPos(handle, &a, &b, &err), 1);
  // The limits function of the server serves more than one element; the argument 1 in the log asks
  // for the aperture diaphragm.
  EXPECT_THAT(Log(), HasSubstr("GetTrdMinMax(1) 9"));
  EXPECT_EQ(a * 10 + b, 29);
  FakeSetAnswer("GetTrdCondDiskPosFiltername", "POL");
  char buf[16] = {};
  EXPECT_EQ(TrdGetCondDiskPosFiltername(handle, 2, 6, buf, sizeof buf, &err), 1);
  EXPECT_STREQ(buf, "POL");
  FakeSetFailure("SetTrdCondDiskPosFiltername", 807);
  EXPECT_EQ(TrdSetCondDiskPosFiltername(handle, 2, 6, "X", &err), 0);
  // The failure set above is still active, yet this call succeeds because source 1 does not go
  // through the server's function.
  EXPECT_EQ(TrdSetCondDiskPosFiltername(handle, 1, 6, "X", &err), 1) << "source 1 writes the file";
}

TEST_F(TrdTest, OtherFunctionsWithoutServer) {
  ASSERT_NE(Open(kUpright, "Description=Condenser\n", ""), nullptr);
  char buf[16] = {};
  EXPECT_STREQ(TrdGetDescription(handle, buf, sizeof buf, &err), "Condenser");
  TrdGetVersion(handle, buf, sizeof buf, &err);
  EXPECT_STREQ(buf, "00");
  // Manual control cannot be switched on without a server: the request for 1 is answered with 0,
  // and the getter agrees.
  EXPECT_EQ(TrdSetManualControl(handle, 1, &err), 0);
  EXPECT_EQ(TrdGetManualControl(handle, &err), 0);
  // Filled with 1 beforehand, so the zeros checked in the loop must have been written by the call.
  std::int32_t v[7] = {1, 1, 1, 1, 1, 1, 1};
  TrdGetState(handle, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &err);
  for (std::int32_t x : v) EXPECT_EQ(x, 0);
  EXPECT_EQ(TrdInitFieldDia(handle, 12, &err), 12);
  EXPECT_EQ(TrdStoreOffsetApertureDia(handle, &err), 1);
  EXPECT_EQ(TrdGetHrdwError(handle, &err), 0);
  // A size of 0 leaves no room even for the terminating zero, so the call returns null with error
  // 17.
  EXPECT_EQ(TrdGetDescription(handle, buf, 0, &err), nullptr);
  ExpectError(17);
}

// ---------------------------------------------------------------- demo kit

TEST(TrdDemoKit, OpensTheCondenserInDemoMode) {
  // This test does not use the TrdTest fixture, so it creates its own environment and its own
  // shared state before opening the module, and closes the handle itself.
  qztest::TestEnv env;
  kyrtest::IsolatedSharedState sharedState;
  const std::string root = env.dir().Path("kit");
  std::filesystem::copy(QZ_DEMO_KIT_DIR, root, std::filesystem::copy_options::recursive);
  ASSERT_TRUE(qztest::TempKit::SetRegistry(root.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
  std::uint32_t err = 0;
  TrdHandle* h = TrdOpn("Trdiamod", 0, &err);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(TrdGetTopLensType(h, &err), 1);
  for (int pos = 1; pos <= 7; ++pos) {
    for (int element = 1; element <= 3; ++element) {
      // The value is not compared, since -1 may be a valid entry. An err of 0 shows that the kit
      // has data for all 21 combinations.
      TrdGetData(h, pos, element, &err);
      EXPECT_EQ(err, 0u) << "Pos" << pos << " element " << element;
    }
  }
  // Element 3 is the aperture position, used here as the index into condenser type 1. A result
  // above 0 rules out the -1.0 of an index out of range.
  const std::int32_t aperture = TrdGetData(h, 3, 3, &err);
  EXPECT_GT(TrdGetNumAp(h, aperture, 1, &err), 0.0);
  TrdClo(h, &err);
}

}  // namespace
