// XY stage: open and calibration, positions, limits, speeds and modes with
// and without a server, and the data kept in the stage's data file.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "UTILS/QZ_UTILS/testing/expect_error.h"
#include "logical_microscope/tests/kyr_test_kit.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// X: 0.05 um per count (Pos2 1000 counts = 500, factor 10); Y: 0.5 um per
// count. Logical values are half the counts on X and on Y.
const char* const kStageData = R"([Events]
Enabled=No

[StageGlobal]
Description=Test stage

[StageX]
TableLength=2
MaxNameLen=20
MaxUnitLen=10
ControlName=Counts
ColumnName=Counts Micron Milli
ColumnUnit=cnt um mm
ColumnFactor=1 10 1000
ColumnDivider=1 1 1
MinPhyData=0
MaxPhyData=1000
Pos1=0 0 0
Pos2=1000 500 500
SpeedOfOneCount=0.5
MaxCountNo=1000
Units=Micron
FootswitchNo=2

[StageY]
TableLength=2
MaxNameLen=20
MaxUnitLen=10
ControlName=Counts
ColumnName=Counts Micron Milli
ColumnUnit=cnt um mm
ColumnFactor=1 1 1000
ColumnDivider=1 1 1
MinPhyData=0
MaxPhyData=2000
Pos1=0 0 0
Pos2=2000 1000 1000
SpeedOfOneCount=0
MaxCountNo=500

[StageDynamicsByName]
CurveNo=0
Curve1=Spare,1,0,1
)";

// The stage's tags on top of the fake server's map.
const char* const kStageTags[] = {
    "StgSetPosition",   "StgSetPositionXYOffs",   "StgGetPosition",         "StgGetErr",
    "StgGetChng",       "StgSetSpeed",            "StgGetSpeed",            "StgBreak",
    "StgSetLowerThresholdXY", "StgGetLowerThresholdXY", "StgSetUpperThresholdXY", "StgGetUpperThresholdXY",
    "StgSetControlMode", "StgGetControlMode",     "StgSetSpeedMode",        "StgGetSpeedMode",
    "StgSetAckMode",    "StgGetAckMode",          "StgGetControlUnit",      "StgInit",
    "StgSetTimeout",    "StgGetTimeout",          "StgSetDynamics",         "StgGetDynamics",
    "StgSetRamp",       "StgGetRamp",             "StgGetFootswitchState",  "StgResetFootswitch",
    "StgSetRange",      "StgGetRange",            "StgSetFactor",           "StgGetFactor",
    "StgGetVersion",    "StgGetOrigin",           "StgGetDescription",      "StgGetState",
};

// Changes the first match alone. A text that is not found fails the test through EXPECT_NE, so a
// case whose pattern no longer matches the data cannot pass on unchanged data by accident.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::size_t pos = text.find(from);
  EXPECT_NE(pos, std::string::npos) << from;
  if (pos != std::string::npos) text.replace(pos, from.size(), to);
  return text;
}

// WriteStage puts the kit, the server map and the data file on disk, and Open reads them, so a
// test calls WriteStage before Open. Calls report into the inherited err, which ExpectError then
// compares together with the last error record.
class StageTest : public kyrtest::KitTest {
 protected:
  // A stage "STG" in the Stage slot with the given data, sections and mode;
  // its server map leaves out the tag `omit`.
  void WriteStage(std::int32_t mode, const std::string& data = kStageData,
                  const std::string& operSection = "StageX$StageY", const std::string& omit = "") {
    // The device line ends with the axis sections, X before Y, joined by a dollar sign. Tests vary
    // this field to give the open a bad or a very long section list.
    extraDevices = "STG=a b - Srv StageGlobal " + operSection + "\n";
    WriteKit("Stage=STG COM1 " + std::to_string(mode) + "\n");
    std::string api = kyrtest::FakeApi();
    for (const char* tag : kStageTags) {
      // The comparison is by content, since omit is a std::string. The other tags are each mapped
      // to a fake function, for example StgInit=FakeStgInit.
      if (omit != tag) api += std::string(tag) + "=Fake" + tag + "\n";
    }
    kit.WriteFile("mic/fake.api", api);
    // The path is kept because DataText later reads the same file that the stage module writes to.
    dataFile = kit.WriteFile("mic/data.ini", data);
  }

  // Uses EXPECT and not ASSERT, so a failed open does not end the test here but hands back a null
  // handle. A test that must not go on with it needs its own ASSERT_NE after the call.
  StgHandle* Open(std::int32_t mode) {
    StgHandle* h = StgOpn("Stage", mode, &err);
    EXPECT_NE(h, nullptr) << LastError().text;
    return h;
  }

  // Opens the file anew on each call, so the text includes what the module has written up to that
  // moment.
  std::string DataText() const {
    std::ifstream in(dataFile);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Fixes the module number to 5, so a record left by another module does not match. Both the err
  // flag and the record's class and number are compared.
  void ExpectError(std::int32_t errClass, std::int32_t number) {
    qztest::ExpectErrorRecord(err, LastError(), {.module = 5, .errClass = errClass, .number = number});
  }

  std::string dataFile;
};

// ------------------------------------------------------------------ open

struct OpenFailure {
  const char* what;
  std::string operSection;
  // Replace is called with these two when from is not empty; otherwise the case runs on kStageData
  // as it stands and differs in its section list.
  std::string from, to;  // change of the data file
  // Bad section lists give 12, a missing entry or token gives 13, and values from which no
  // calibration can be computed give 29.
  std::int32_t number;
  const char* inserted;  // text expected in the message
};

// Each case breaks one thing in otherwise valid data, so the number can be traced to it. With
// Pos1=0 0 0, a Pos2 of 0 1000 1000 leaves a count span of 0 to divide by, and 1000 0 0 makes each
// count worth nothing.
TEST_F(StageTest, OpenFailsOnBadSectionsAndCalibration) {
  const OpenFailure cases[] = {
      {"no $", "StageX", "", "", 12, "Stage"},
      {"nothing after $", "StageX$", "", "", 12, "Stage"},
      {"equal first tokens in Y", "StageX$StageY", "Pos2=2000 1000 1000", "Pos2=0 1000 1000", 29, ""},
      {"equal second tokens in X", "StageX$StageY", "Pos2=1000 500 500", "Pos2=1000 0 0", 29, ""},
      {"factor 0 gives no microns per count", "StageX$StageY", "ColumnFactor=1 10 1000", "ColumnFactor=1 0 1000",
       29, ""},
      {"divider 0 gives 0 microns per count", "StageX$StageY", "ColumnDivider=1 1 1\nMinPhyData=0\nMaxPhyData=1000",
       "ColumnDivider=1 0 1\nMinPhyData=0\nMaxPhyData=1000", 29, ""},
      {"missing Pos2", "StageX$StageY", "Pos2=1000 500 500\n", "", 13, "Pos2 Index1"},
      {"missing token 2", "StageX$StageY", "Pos1=0 0 0\nPos2=2000", "Pos1=0\nPos2=2000", 13, "Pos1 Index2"},
      {"missing divider token", "StageX$StageY", "ColumnDivider=1 1 1\nMinPhyData=0\nMaxPhyData=2000",
       "ColumnDivider=1\nMinPhyData=0\nMaxPhyData=2000", 13, "ColumnDivider Index2 in section StageY"},
      {"missing MaxCountNo of Y", "StageX$StageY", "MaxCountNo=500\n", "", 13, "MaxCountNo in section StageY"},
  };
  for (const OpenFailure& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string data = c.from.empty() ? std::string(kStageData) : Replace(kStageData, c.from, c.to);
    // The kit is written again for each case, so a change made for one case does not reach the
    // next.
    WriteStage(1, data, c.operSection);
    // Empties the fake's log, so the check at the end of the loop sees the calls of this open
    // alone.
    FakeReset();
    // Mode 1 is needed here: with a server configured, the empty log shows that the open gave up
    // before reaching it. In mode 0 the log would be empty anyway.
    EXPECT_EQ(StgOpn("Stage", 1, &err), nullptr);
    EXPECT_EQ(err, 1u);
    const ErrorRecord rec = LastError();
    EXPECT_EQ(rec.module, 5);
    EXPECT_EQ(rec.errClass, 3);
    EXPECT_EQ(rec.number, c.number) << rec.text;
    EXPECT_THAT(rec.text, HasSubstr(c.inserted));
    EXPECT_EQ(kyrtest::KitTest::Log(), "") << "no server is loaded before the data are read";
  }
}

// Each section name has 21 characters and the joined field has 43, so a buffer sized for one
// section name would cut off the Y part.
TEST_F(StageTest, AxisSectionNamesTogetherLongerThanOneSectionName) {
  std::string data = Replace(kStageData, "[StageX]", "[StageXAxisOperational]");
  data = Replace(data, "[StageY]", "[StageYAxisOperational]");
  WriteStage(0, data, "StageXAxisOperational$StageYAxisOperational");
  StgHandle* h = Open(0);
  ASSERT_NE(h, nullptr);
  // Axis 2 tells the sections apart: 10 counts are 5.0 um with Y's 0.5 um per count, but would be
  // 0.5 um with the values of X.
  EXPECT_DOUBLE_EQ(StgMicronsFromControl(h, 2, 10, &err), 5.0) << "the Y section is read";
  StgClo(h, &err);
}

// Tags fall into two groups. Without a required one the open itself fails with 9, while an
// optional one is missed when its function is called, which then reports 28.
TEST_F(StageTest, MissingRequiredTagFailsWith9AndUnloads) {
  WriteStage(1, kStageData, "StageX$StageY", "StgGetOrigin");
  EXPECT_EQ(StgOpn("Stage", 1, &err), nullptr);
  ExpectError(3, 9);
  // The optional tags may be missing.
  WriteStage(1, kStageData, "StageX$StageY", "StgGetState");
  StgHandle* h = Open(1);
  EXPECT_EQ(err, 0u);
  std::int32_t v[10] = {};
  StgGetState(h, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &err);
  ExpectError(3, 28);
  StgClo(h, &err);
}

// Runs in mode 0 because the conversions need nothing but the data file. Axis 1 is X and axis 2 is
// Y.
TEST_F(StageTest, CalibrationAndConversions) {
  WriteStage(0);
  StgHandle* h = Open(0);
  // 1000 counts times 0.05 um, which is 500 / 1000 / 10 from Pos2 and the Micron factor.
  EXPECT_DOUBLE_EQ(StgMicronsFromControl(h, 1, 1000, &err), 50.0);
  EXPECT_DOUBLE_EQ(StgMicronsFromControl(h, 2, 10, &err), 5.0);
  // 0.149 / 0.05 is 2.98, which becomes 2. The negative value becomes -2 and not -3, so the cut is
  // toward zero on both sides and not downward.
  EXPECT_EQ(StgControlFromMicrons(h, 1, 0.149, &err), 2) << "truncated toward zero";
  EXPECT_EQ(StgControlFromMicrons(h, 1, -0.149, &err), -2);
  // 1e12 / 0.5 is 2e12, far beyond 32 bits. The conversion has to limit the value before the cast,
  // because an out-of-range cast from double to int is undefined in C++.
  EXPECT_EQ(StgControlFromMicrons(h, 2, 1e12, &err), INT32_MAX) << "saturated";
  EXPECT_DOUBLE_EQ(StgSpeedFromCounts(h, 1, 3, &err), 1.5);
  // 1.9 / 0.5 is 3.8, cut to 3. Y has SpeedOfOneCount=0, so the next call must avoid the division
  // and answers 0 without an error.
  EXPECT_EQ(StgCountsFromSpeed(h, 1, 1.9, &err), 3);
  EXPECT_EQ(StgCountsFromSpeed(h, 2, 5.0, &err), 0) << "a speed of one count of 0";
  EXPECT_EQ(err, 0u);
  std::int32_t mx = 0, my = 0;
  EXPECT_EQ(StgGetMaximumAdmissableSpeed(h, &mx, &my, &err), 1);
  EXPECT_EQ(mx, 1000);
  EXPECT_EQ(my, 500);

  // An axis other than 1 or 2 gives -1 and error 17. The value alone does not prove a failure,
  // since -20 counts on X are also -1.0 um, so callers have to look at err.
  EXPECT_EQ(StgControlFromMicrons(h, 3, 1.0, &err), -1);
  ExpectError(3, 17);
  EXPECT_DOUBLE_EQ(StgMicronsFromControl(h, 0, 1, &err), -1.0);
  ExpectError(3, 17);
  EXPECT_DOUBLE_EQ(StgSpeedFromCounts(h, 3, 1, &err), -1.0);
  ExpectError(3, 17);
  EXPECT_EQ(StgCountsFromSpeed(h, -1, 1.0, &err), -1);
  ExpectError(3, 17);

  EXPECT_EQ(StgGetHardwareMode(h, &err), 0);
  EXPECT_EQ(StgGetNoOfFootswitches(h, &err), 2);
  char buf[64] = {};
  EXPECT_EQ(StgGetUnits(h, buf, sizeof(buf), &err), buf);
  EXPECT_STREQ(buf, "Micron");
  // A size of 4 leaves room for three characters and the terminating zero. The text is cut and the
  // buffer is still returned, so a caller gets no sign of the cut from the result.
  EXPECT_EQ(StgGetUnits(h, buf, 4, &err), buf);
  EXPECT_STREQ(buf, "Mic");
  StgClo(h, &err);
}

// ------------------------------------------------------------------ without server

TEST_F(StageTest, PositionsAndChangeFlagsWithoutServer) {
  WriteStage(0);
  kyr::SharedState& s = kyr::Shared();
  // Values other than zero are stored before the open, otherwise the checks below could not tell a
  // reset from a position that was zero already.
  kyr::Store(s.stgPosX, 40);
  kyr::Store(s.stgPosY, 60);
  StgHandle* h = Open(0);
  EXPECT_EQ(kyr::Load(s.stgPosX), 0) << "the first stage of a process resets the position";
  EXPECT_EQ(kyr::Load(s.stgPosY), 0);

  // Both axes travel in one 64-bit result, X first and Y second. The result holds the target after
  // clamping, so it can differ from the arguments.
  const std::int64_t taken = StgSetPos(h, 100, 2000, &err);
  EXPECT_EQ(qz::ValuePairFirst(taken), 100);
  EXPECT_EQ(qz::ValuePairSecond(taken), 1000) << "clamped to the Y table's upper limit";
  // The shared state holds counts and the functions take logical values. A logical 100 on X is 200
  // counts, and the clamped 1000 on Y is 2000.
  EXPECT_EQ(kyr::Load(s.stgPosX), 200);
  EXPECT_EQ(kyr::Load(s.stgPosY), 2000);
  EXPECT_EQ(StgGetPos(h, &err), qz::MakeValuePair(100, 1000));
  EXPECT_EQ(StgGetPosX(h, &err), 100);
  EXPECT_EQ(StgGetPosY(h, &err), 1000);

  // Starting at -1 makes an output that was not written show up, as the flags expected below are 0
  // or 2.
  std::int32_t cx = -1, cy = -1, third = -1;
  EXPECT_EQ(StgGetChg(h, &cx, &cy, &third, &err), 1);
  EXPECT_EQ((std::vector<std::int32_t>{cx, cy, third}), (std::vector<std::int32_t>{2, 2, 0}));
  // The first read took the flags 2 and 2 and cleared them, so the second finds zeros. Two readers
  // of the flags would therefore take changes away from each other.
  EXPECT_EQ(StgGetChg(h, &cx, &cy, &third, &err), 1);
  EXPECT_EQ((std::vector<std::int32_t>{cx, cy, third}), (std::vector<std::int32_t>{0, 0, 0}));

  EXPECT_EQ(StgSetPosXYOffs(h, 0, 0, &err), 0);
  StgGetChg(h, &cx, &cy, &third, &err);
  EXPECT_EQ(cx + cy, 0) << "a zero offset marks nothing";
  // 5 logical units are 10 counts, so X goes from 200 to 210. Y has offset 0 and keeps both its
  // position and its cleared flag.
  EXPECT_EQ(StgSetPosXYOffs(h, 5, 0, &err), 2);
  EXPECT_EQ(kyr::Load(s.stgPosX), 210);
  EXPECT_EQ(kyr::Load(s.stgPosY), 2000);
  StgGetChg(h, &cx, &cy, &third, &err);
  EXPECT_EQ(cx, 2);
  EXPECT_EQ(cy, 0);
  // Offsets add to the stored position: 210 - 10 gives 200 on X and 2000 - 200 gives 1800 on Y.
  EXPECT_EQ(StgSetPosXYOffs(h, -5, -100, &err), 2);
  EXPECT_EQ(kyr::Load(s.stgPosX), 200);
  EXPECT_EQ(kyr::Load(s.stgPosY), 1800);
  EXPECT_EQ(StgResetFootswitch(h, 1, &err), 100) << "the X position without a server";
  EXPECT_EQ(StgGetFootswitchState(h, 1, &err), 0);

  // Opened while the first handle is still in use. A reset at this point would lose the position
  // under the first handle.
  StgHandle* second = Open(0);
  EXPECT_EQ(kyr::Load(s.stgPosX), 200) << "a later open in the process leaves the position";
  StgClo(second, &err);
  StgClo(h, &err);
  EXPECT_EQ(err, 0u);
}

TEST_F(StageTest, SpeedsModesAndSettingsWithoutServer) {
  WriteStage(0);
  StgHandle* h = Open(0);
  kyr::SharedState& s = kyr::Shared();
  std::int32_t x = 0, y = 0;
  // Read before the loop below sets the factors to 7 and 8, which would hide the initial values.
  EXPECT_EQ(StgGetFactor(h, &x, &y, &err), 1);
  EXPECT_EQ(x, 2) << "initial factors X 2, Y 1";
  EXPECT_EQ(y, 1);

  // The bound is MaxCountNo of each axis and holds for both directions: -1001 is refused and -1000
  // taken on X, 501 refused and 500 taken on Y.
  EXPECT_EQ(StgSetSpeed(h, -1001, 0, &err), -1);
  ExpectError(3, 17);
  EXPECT_EQ(StgSetSpeed(h, 0, 501, &err), -1);
  ExpectError(3, 17);
  EXPECT_EQ(StgSetSpeed(h, -1000, 500, &err), 1);
  EXPECT_EQ(StgGetSpeed(h, &x, &y, &err), 1);
  EXPECT_EQ(x, -1000);
  EXPECT_EQ(y, 500);

  // The four settings behave alike, so one loop covers them. fieldX points into the shared state
  // to prove that the setter stores there and not in the handle alone.
  struct PairCase {
    std::int32_t (*set)(StgHandle*, std::int32_t, std::int32_t, std::uint32_t*);
    std::int32_t (*get)(StgHandle*, std::int32_t*, std::int32_t*, std::uint32_t*);
    std::int32_t* fieldX;
  };
  const PairCase pairs[] = {
      {StgSetLowerThresholdXY, StgGetLowerThresholdXY, &s.stgLowThresholdX},
      {StgSetUpperThresholdXY, StgGetUpperThresholdXY, &s.stgUpThresholdX},
      {StgSetRange, StgGetRange, &s.stgRangeX},
      {StgSetFactor, StgGetFactor, &s.stgFactorX},
  };
  for (const PairCase& p : pairs) {
    // 7 and 8 differ on purpose, as equal values would not show X and Y exchanged.
    EXPECT_EQ(p.set(h, 7, 8, &err), 1);
    EXPECT_EQ(kyr::Load(*p.fieldX), 7);
    EXPECT_EQ(p.get(h, &x, &y, &err), 1);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
  }
  // With one output pointer null the call fails with 17 and returns 0, although the other pointer
  // is valid.
  EXPECT_EQ(StgGetRange(h, nullptr, &y, &err), 0);
  ExpectError(3, 17);

  // A value of 2 is refused by the result alone. A caller that looks at err and ignores the result
  // would miss the refusal.
  EXPECT_EQ(StgSetManualControl(h, 2, &err), -1);
  EXPECT_EQ(err, 0u) << "no error for a bad manual-control value";
  EXPECT_EQ(StgSetManualControl(h, 0, &err), 0);
  EXPECT_EQ(StgGetManualControl(h, &err), 0);
  EXPECT_EQ(StgSetAckMode(h, 7, &err), 7);
  EXPECT_EQ(StgGetAckMode(h, &err), 7);
  EXPECT_EQ(StgSetTimeout(h, 3000, &err), 3000);
  EXPECT_EQ(StgGetTimeout(h, &err), 3000);
  EXPECT_EQ(StgSetRamp(h, 9, &err), 9);
  EXPECT_EQ(StgGetRamp(h, &err), 9);
  EXPECT_EQ(StgGetControlUnit(h, &err), 0);
  EXPECT_EQ(StgBreak(h, &err), 1);
  EXPECT_EQ(StgInit(h, 5, &err), 1);
  EXPECT_EQ(StgGetOrigin(h, &err), 1);
  EXPECT_EQ(StgGetHrdwError(h, &err), 0);

  char buf[16] = "x";
  EXPECT_EQ(StgGetVersion(h, buf, sizeof(buf), &err), 1);
  EXPECT_STREQ(buf, "0.00");
  // The text 0.00 needs five bytes with its terminating zero. With four, the buffer is emptied and
  // not cut, and the result is still 1; the old content makes the emptying visible.
  EXPECT_EQ(StgGetVersion(h, buf, 4, &err), 1);
  EXPECT_STREQ(buf, "");
  std::int32_t v[10];
  // The fill value 9 proves that the call writes zero to all ten outputs, since a skipped one
  // would keep its 9.
  std::fill(std::begin(v), std::end(v), 9);
  StgGetState(h, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(std::count(std::begin(v), std::end(v), 0), 10);
  EXPECT_EQ(StgGetDescription(h, buf, sizeof(buf), &err), buf);
  EXPECT_STREQ(buf, "Test stage");
  StgClo(h, &err);
  // Checked last, after the close, so it covers the whole test: no call in mode 0 reaches the fake
  // server.
  EXPECT_EQ(kyrtest::KitTest::Log(), "");
}

TEST_F(StageTest, LimitsUnitsAndCalibrationPair) {
  WriteStage(0);
  StgHandle* h = Open(0);
  EXPECT_EQ(StgGetLowLimit(h, &err), qz::MakeValuePair(0, 0));
  // Derived from the tables at half a logical unit per count: 1000 counts on X give 500 and 2000
  // on Y give 1000.
  EXPECT_EQ(StgGetUpperLimit(h, &err), qz::MakeValuePair(500, 1000));
  // The lower limit of -7 lies below the Y table's start and is taken as given, so limits are not
  // checked against the table.
  EXPECT_EQ(StgSetLowLimit(h, 50, -7, &err), qz::MakeValuePair(50, -7));
  EXPECT_EQ(StgSetUpperLimit(h, 400, 900, &err), qz::MakeValuePair(400, 900));
  EXPECT_EQ(StgGetLowLimit(h, &err), qz::MakeValuePair(50, -7));
  // X is raised from 10 to 50 and Y lowered from 950 to 900. The clamped X then goes to the shared
  // state as 100 counts.
  EXPECT_EQ(StgSetPos(h, 10, 950, &err), qz::MakeValuePair(50, 900)) << "targets clamped to the new limits";
  EXPECT_EQ(kyr::Load(kyr::Shared().stgPosX), 100);

  // The first value is X's ColumnFactor for the selected unit, 10 for Micron. Selecting Milli
  // below turns it into 1000.
  EXPECT_EQ(StgGetCal(h, &err), qz::MakeValuePair(10, 1));
  char buf[64] = {};
  EXPECT_EQ(StgGetAllUnits(h, buf, sizeof(buf), &err), buf);
  EXPECT_STREQ(buf, "Counts Micron Milli");
  EXPECT_EQ(StgSelectUnits(h, "Milli", &err), 1);
  StgGetUnits(h, buf, sizeof(buf), &err);
  EXPECT_STREQ(buf, "Milli");
  EXPECT_EQ(StgGetCal(h, &err), qz::MakeValuePair(1000, 1));
  // With Milli selected, 1234 is divided by the factor 1000 and printed with three decimals,
  // followed by the column's unit mm.
  EXPECT_EQ(StgLogPosToAscX(h, buf, sizeof(buf), 1234, 3, nullptr, &err), buf);
  EXPECT_STREQ(buf, "1.234 mm");
  // A buffer that is too small fails here with null and error 4, unlike StgGetUnits, which cuts
  // the text.
  EXPECT_EQ(StgLogPosToAscY(h, buf, 4, 1234, 3, nullptr, &err), nullptr);
  ExpectError(3, 4);
  StgClo(h, &err);
}

// ------------------------------------------------------------------ with server

TEST_F(StageTest, OpenWithServerReadsThePositionAndTolerates816) {
  WriteStage(1);
  FakeSetAnswer("StgGetPosition", "300,400");
  // Answer and failure are set together: the server delivers a position and reports 816 at the
  // same time. The open drops the error, yet keeps the X count of 300.
  FakeSetFailure("StgGetPosition", 816);
  StgHandle* h = Open(1);
  EXPECT_EQ(err, 0u) << "not yet initialized is no failure";
  EXPECT_EQ(LastError().number, 0);
  EXPECT_THAT(Log(), HasSubstr("Open(Stage) 5\nStgGetPosition() 5\n"));
  EXPECT_EQ(kyr::Load(kyr::Shared().stgPosX), 300);
  StgClo(h, &err);
  EXPECT_THAT(Log(), HasSubstr("Close() 5"));

  FakeReset();
  // With 815 in place of 816 the open still returns a handle but leaves err at 1, so a non-null
  // handle does not mean that the first read worked.
  FakeSetFailure("StgGetPosition", 815);
  h = Open(1);
  EXPECT_EQ(err, 1u) << "another error of the first read stays visible";
  EXPECT_EQ(LastError().number, 815);
  StgClo(h, &err);

  FakeReset();
  // When the server's own Open answers 0 the stage open fails, and no position is asked from a
  // server that is not open.
  FakeSetResult("Open", 0);
  EXPECT_EQ(StgOpn("Stage", 1, &err), nullptr);
  EXPECT_THAT(Log(), Not(HasSubstr("StgGetPosition")));
}

TEST_F(StageTest, PositionsAndSettingsWithServer) {
  WriteStage(1);
  StgHandle* h = Open(1);
  kyr::SharedState& s = kyr::Shared();
  // Drops what the open has logged, so the log checks below concern the calls of this test.
  FakeReset();

  FakeSetFailure("StgSetPosition", 5);
  EXPECT_EQ(StgSetPos(h, 100, 200, &err), qz::MakeValuePair(100, 200));
  EXPECT_EQ(err, 1u) << "the server's failure is passed on";
  EXPECT_EQ(kyr::Load(s.stgPosX), 200) << "targets are kept also when the server failed";
  EXPECT_EQ(kyr::Load(s.stgChgX), 2);
  // -10 logical units are sent as -20 counts and taken from the stored 200, which gives 180. The
  // failure set above belongs to StgSetPosition and does not touch this call.
  EXPECT_EQ(StgSetPosXYOffs(h, -10, 0, &err), 2);
  EXPECT_EQ(kyr::Load(s.stgPosX), 180);
  // The server speaks in counts. 600 and 40 are stored as they come and returned halved, as 300
  // and 20.
  FakeSetAnswer("StgGetPosition", "600,40");
  EXPECT_EQ(StgGetPos(h, &err), qz::MakeValuePair(300, 20));
  EXPECT_EQ(kyr::Load(s.stgPosY), 40);
  FakeSetAnswer("StgGetChng", "1,0,3");
  // With a server its result and its three flags are passed through. The flag kept in the shared
  // state stays 2, as this path neither uses nor clears it.
  FakeSetResult("StgGetChng", 4);
  std::int32_t a = 0, b = 0, c = 0;
  EXPECT_EQ(StgGetChg(h, &a, &b, &c, &err), 4);
  EXPECT_EQ((std::vector<std::int32_t>{a, b, c}), (std::vector<std::int32_t>{1, 0, 3}));
  EXPECT_EQ(kyr::Load(s.stgChgX), 2) << "the shared flags are not touched";
  EXPECT_THAT(Log(), HasSubstr("StgSetPosition(200,400) 5\nStgSetPositionXYOffs(-20,0) 5\n"));

  // A result of 0 counts as a refusal, so the old speed stays in the shared state. A nonzero
  // result such as 3 below is returned unchanged and lets the arguments be stored.
  FakeSetResult("StgSetSpeed", 0);
  EXPECT_EQ(StgSetSpeed(h, 10, 20, &err), 0);
  EXPECT_EQ(kyr::Load(s.stgSpeedX), 20000) << "nothing stored when the server refused";
  FakeSetResult("StgSetSpeed", 3);
  EXPECT_EQ(StgSetSpeed(h, 10, 20, &err), 3);
  EXPECT_EQ(kyr::Load(s.stgSpeedX), 10);
  // Getters also refresh the shared state: after this read the Y range there is the server's 88.
  FakeSetAnswer("StgGetRange", "77,88");
  std::int32_t x = 0, y = 0;
  EXPECT_EQ(StgGetRange(h, &x, &y, &err), 1);
  EXPECT_EQ(kyr::Load(s.stgRangeY), 88);

  FakeSetResult("StgSetTimeout", 2500);
  EXPECT_EQ(StgSetTimeout(h, 4000, &err), 2500);
  EXPECT_EQ(kyr::Load(s.stgTimeout), 2500) << "the server's answer is kept, not the argument";
  // A negative answer is returned but not stored, so the old ramp remains. The control mode below
  // follows the same rule with -3.
  FakeSetResult("StgSetRamp", -1);
  EXPECT_EQ(StgSetRamp(h, 4000, &err), -1);
  EXPECT_EQ(kyr::Load(s.stgRamp), 200000);
  FakeSetResult("StgSetControlMode", -3);
  EXPECT_EQ(StgSetManualControl(h, 0, &err), -3);
  EXPECT_EQ(kyr::Load(s.stgManualControl), 1);
  FakeSetResult("StgGetControlUnit", 6);
  EXPECT_EQ(StgGetControlUnit(h, &err), 6);
  EXPECT_EQ(kyr::Load(s.stgControlUnit), 6);
  // Differs from the timeout: the server answers 0, but the argument 2 is what gets stored.
  FakeSetResult("StgSetAckMode", 0);
  EXPECT_EQ(StgSetAckMode(h, 2, &err), 0);
  EXPECT_EQ(kyr::Load(s.stgAckMode), 2);
  EXPECT_THAT(Log(), HasSubstr("StgSetAckMode(2) 5"));

  FakeSetFailure("StgGetErr", 812);
  EXPECT_EQ(StgGetHrdwError(h, &err), 812);
  EXPECT_EQ(err, 1u);
  std::int32_t v[10] = {};
  // The fake numbers its outputs from 100 upward, so the first and the last value show that the
  // ten pointers are passed in order.
  StgGetState(h, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &err);
  EXPECT_EQ(v[0], 100);
  EXPECT_EQ(v[9], 109);

  FakeSetAnswer("StgGetDescription", "V2.1");
  char buf[32] = {};
  EXPECT_EQ(StgGetDescription(h, buf, sizeof(buf), &err), buf);
  EXPECT_STREQ(buf, "Test stage V2.1");
  // Eleven bytes hold the file's text and its terminating zero exactly. The server's part no
  // longer fits, and the call fails instead of returning half a description.
  EXPECT_EQ(StgGetDescription(h, buf, 11, &err), nullptr) << "no room for the blank and the server's text";
  ExpectError(3, 17);
  FakeSetResult("StgResetFootswitch", 42);
  EXPECT_EQ(StgResetFootswitch(h, 2, &err), 42);
  StgClo(h, &err);
}

// ------------------------------------------------------------------ data file

TEST_F(StageTest, NumberedCurvesRangesAndPoints) {
  WriteStage(1);
  StgHandle* h = Open(1);
  std::int32_t values[4] = {1, 20, 300, 4};
  std::int32_t read[4] = {9, 9, 9, 9};
  EXPECT_EQ(StgGetDynamics(h, 1, 0, read, 3, 1, &err), 0);
  ExpectError(3, 13);
  // The last argument picks the target, 1 for the data file and 2 for the server. The key joins
  // curve and part, so curve 1 with part 0 becomes Curve10.
  EXPECT_EQ(StgSetDynamics(h, 1, 0, values, 3, 1, &err), 1);
  EXPECT_THAT(DataText(), HasSubstr("Curve10=1 20 300\n"));
  // Three values are stored and four are asked for. The fourth is set to 0, which the earlier 9 in
  // that place makes visible.
  EXPECT_EQ(StgGetDynamics(h, 1, 0, read, 4, 1, &err), 1);
  EXPECT_EQ((std::vector<std::int32_t>(read, read + 4)), (std::vector<std::int32_t>{1, 20, 300, 0}));
  EXPECT_EQ(StgSetDynamics(h, 3, 1, values, 1, 2, &err), 1);
  EXPECT_THAT(Log(), HasSubstr("StgSetDynamics(3,1,1,1) 5"));
  EXPECT_THAT(DataText(), Not(HasSubstr("Curve31")));
  // Each row has one bad value: curve 0, curve 4, part 2 and target 3. All are refused with 17.
  const std::int32_t badArguments[][3] = {{0, 0, 1}, {4, 0, 1}, {1, 2, 1}, {1, 0, 3}};
  for (const auto& [curve, part, target] : badArguments) {
    EXPECT_EQ(StgSetDynamics(h, curve, part, values, 1, target, &err), 0);
    ExpectError(3, 17);
  }

  std::int32_t x = 0, y = 0;
  // A range that was never saved is an error and sets the outputs to -1. A point never saved,
  // further down, also gives -1 but succeeds.
  EXPECT_EQ(StgLoadRange(h, &x, &y, &err), 0);
  ExpectError(3, 13);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(StgSaveRange(h, 1200, 800, &err), 1);
  EXPECT_EQ(StgLoadRange(h, &x, &y, &err), 1);
  EXPECT_EQ(x, 1200);
  EXPECT_EQ(y, 800);

  EXPECT_EQ(StgGetSavedPoint(h, 3, &x, &y, &err), 1);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -1);
  // A null error pointer is accepted by the point functions, so the call must not write through it
  // unchecked.
  EXPECT_EQ(StgSavePoint(h, 3, 100, -200, nullptr), 1);
  EXPECT_THAT(DataText(), HasSubstr("Point3=100;-200\n"));
  EXPECT_EQ(StgGetSavedPoint(h, 3, &x, &y, nullptr), 1);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, -200);
  EXPECT_EQ(StgSavePoint(h, -1, 1, 1, &err), 0);
  ExpectError(3, 17);
  // Cleared first so that the 1 found afterwards comes from this call. A null output sets the flag
  // but leaves no record, so LastError cannot explain it.
  err = 0;
  EXPECT_EQ(StgGetSavedPoint(h, 0, nullptr, &y, &err), 0);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(LastError().number, 0) << "no record for a NULL output";
  EXPECT_EQ(StgSavePoint(nullptr, 0, 1, 1, &err), 0);
  EXPECT_EQ(err, 1u);
  StgClo(h, &err);
}

TEST_F(StageTest, SavedPointsAreReadWithRangeCheckedConversions) {
  // The section is added behind valid stage data, with entries that StgSavePoint would not write.
  WriteStage(0, std::string(kStageData) +
                    "\n[StagePoints]\nPoint1=99999999999;-99999999999\nPoint2=12\nPoint3=\nPoint4=abc;5\n");
  StgHandle* h = Open(0);
  std::int32_t x = 0, y = 0;
  // Both numbers have eleven digits and exceed 32 bits, so they are limited to the largest and
  // smallest int32 and not wrapped.
  EXPECT_EQ(StgGetSavedPoint(h, 1, &x, &y, &err), 1);
  EXPECT_EQ(x, INT32_MAX);
  EXPECT_EQ(y, INT32_MIN);
  EXPECT_EQ(StgGetSavedPoint(h, 2, &x, &y, &err), 1);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, -1);
  // The unreadable first part makes both outputs -1, even though a readable 5 follows the
  // semicolon.
  EXPECT_EQ(StgGetSavedPoint(h, 4, &x, &y, &err), 1);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -1);
  EXPECT_EQ(StgGetSavedPoint(h, 3, &x, &y, &err), 0);
  ExpectError(3, 13);
  StgClo(h, &err);
}

TEST_F(StageTest, NamedCurveDataAndUnsafeNames) {
  // CurveNo=1 means that Slow is the one curve in use. Curve2 lies beyond the count and is not
  // listed as a curve.
  WriteStage(0, Replace(kStageData, "CurveNo=0\nCurve1=Spare,1,0,1\n",
                        "CurveNo=1\nCurve1=Slow,1,0,5 6\nCurve2=Spare,1,0,1\n"));
  StgHandle* h = Open(0);
  std::int32_t values[3] = {3, 0, 0};
  EXPECT_EQ(StgSetDynCurveData(h, "Slow", "Control", values, 1, &err), 1);
  EXPECT_EQ(StgSetDynCurveData(h, "Slow", "Mode", values, 1, &err), 0) << "mode 3";
  ExpectError(3, 17);
  EXPECT_EQ(StgSetDynCurveData(h, "Slow", "Speed", values, 1, &err), 0);
  ExpectError(3, 17);
  std::int32_t five[5] = {10, 20, 30, 40, 50};
  EXPECT_EQ(StgSetDynCurveData(h, "Slow", "Values", five, 5, &err), 1);
  // The line has grown from two values to five and holds the control 3 set above. The refused mode
  // has left the third field at 0.
  EXPECT_THAT(DataText(), HasSubstr("Curve1=Slow,3,0,10 20 30 40 50\n"));
  std::int32_t read[6] = {};
  EXPECT_EQ(StgGetDynCurveData(h, "Slow", "Values", read, 6, &err), 6);
  EXPECT_EQ((std::vector<std::int32_t>(read, read + 6)), (std::vector<std::int32_t>{10, 20, 30, 40, 50, 0}));
  EXPECT_EQ(StgGetDynCurveData(h, "Slow", "Control", read, 1, &err), 1);
  EXPECT_EQ(read[0], 3);
  // An unknown curve gives -1 on reading and 0 on writing, both without an error, so callers must
  // test the result.
  EXPECT_EQ(StgGetDynCurveData(h, "Fast", "Control", read, 1, &err), -1);
  EXPECT_EQ(err, 0u) << "a curve not found is no error";
  EXPECT_EQ(StgSetDynCurveData(h, "Fast", "Values", five, 1, &err), 0);
  EXPECT_EQ(err, 0u);

  // The name is written into a comma-separated line of the file. A line break could add a second
  // CurveNo entry, and a comma would shift the fields behind it.
  for (const char* bad : {"Line\nCurveNo=30", "Cr\rx", "A,B"}) {
    EXPECT_EQ(StgCreateNewDynCurve(h, bad, &err), 0) << bad;
    ExpectError(3, 17);
  }
  EXPECT_THAT(DataText(), HasSubstr("CurveNo=1\n"));
  EXPECT_EQ(StgCreateNewDynCurve(h, "Fast", &err), 1);
  char buf[32] = {};
  // The result is the number of curves, now 2. Each name is followed by a comma, including the
  // last, and the spare entry is not among them.
  EXPECT_EQ(StgGetAllDynCurves(h, buf, sizeof(buf), &err), 2);
  EXPECT_STREQ(buf, "Slow,Fast,");
  StgClo(h, &err);
}

// The demo kit's stage opens in demo mode with its calibration.
TEST_F(StageTest, DemoKitStageOpensWithoutServer) {
  namespace fs = std::filesystem;
  const fs::path demo = fs::path(QZ_SOURCE_DIR) / "kit";
  const std::string root = env.dir().Path("demo");
  // The test works on a copy in the temporary directory, so nothing it does can change the kit in
  // the source tree.
  fs::copy(demo, root, fs::copy_options::recursive);
  // Points the registry at the copy. Without this step the open would not find the demo kit's
  // files.
  ASSERT_TRUE(qztest::TempKit::SetRegistry(root.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
  StgHandle* h = Open(0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(err, 0u);
  EXPECT_DOUBLE_EQ(StgMicronsFromControl(h, 1, 4, &err), 1.0);
  EXPECT_EQ(StgGetUpperLimit(h, &err), qz::MakeValuePair(130000, 85000));
  char buf[64] = {};
  EXPECT_EQ(StgGetAllDynCurves(h, buf, sizeof(buf), &err), 2);
  EXPECT_STREQ(buf, "Standard,Fine,");
  std::int32_t x = 0, y = 0;
  EXPECT_EQ(StgLoadRange(h, &x, &y, &err), 1);
  EXPECT_EQ(x, 520000);
  StgClo(h, &err);
  EXPECT_EQ(err, 0u);
}

}  // namespace
