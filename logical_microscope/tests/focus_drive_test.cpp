// Focus drive: demo mode on the demo kit's conversion table
// (0.01 um per count; logical unit Microns in hundredths), the bound paths
// through the fake server, calibration errors and the shared state.
#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "logical_microscope/tests/lamp_focus_kit.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The demo kit's focus data as key/value pairs of FocusOper.
std::map<std::string, std::string> DemoFocus() {
  return {{"Units", "Microns"},
          {"TableLength", "2"},
          {"MaxNameLen", "20"},
          {"MaxUnitLen", "10"},
          {"ControlName", "Control"},
          {"ColumnName", "Control Microns Millimeters"},
          {"ColumnUnit", "counts um mm"},
          {"ColumnFactor", "1 100 1000"},
          {"ColumnDivider", "1 1 1"},
          {"MinPhyData", "0"},
          {"MaxPhyData", "2500000"},
          {"Pos1", "-2500000 -2500000 -25000"},
          {"Pos2", "2500000 2500000 25000"},
          {"SpeedOfOneCount", "0.01"},
          {"MaxCountNo", "1000000"}};
}

// Fixture for the focus drive tests. It adds helpers to rewrite the focus data file, to open and
// close a drive, and to check a failing open. The err member and LastError() carry the outcome of
// the latest library call, so a test has to look at them before it makes another call.
class FocusTest : public lftest::LfKitTest {
 protected:
  // Replaces the focus data file: the demo values with changes ("" deletes).
  void WriteFocusData(const std::map<std::string, std::string>& changes) {
    // Each call starts from the demo values again, so changes from an earlier call do not add up.
    // A test can therefore write one bad entry after another without restoring the first.
    std::map<std::string, std::string> keys = DemoFocus();
    for (const auto& [key, value] : changes) {
      // An empty value removes the whole entry, so this helper cannot write a key with nothing
      // after the equals sign.
      if (value.empty()) {
        keys.erase(key);
      } else {
        keys[key] = value;
      }
    }
    // The description written here differs from the demo kit's text. Tests that compare the
    // description with the demo text must leave the kit's file alone.
    std::string text = "[FocusGlobal]\nDescription=Focus drive\n\n[FocusOper]\n";
    for (const auto& [key, value] : keys) text += key + "=" + value + "\n";
    kit.WriteFile("mic/focus_kev2.dat", text);
  }

  // Mode 0 opens the demo drive, mode 1 goes through the fake server. ADD_FAILURE does not end the
  // test, so callers still need ASSERT_NE before they use the handle. An open that returns a
  // handle but sets err is not reported here; the caller has to check err.
  ZdrHandle* Open(std::int32_t mode = 0) {
    ZdrHandle* zdr = ZdrOpn("Focus", mode, &err);
    if (zdr == nullptr) {
      const ErrorRecord rec = LastError();
      ADD_FAILURE() << "open failed: " << rec.module << "/" << rec.number << " " << rec.text;
    }
    return zdr;
  }
  void Close(ZdrHandle* zdr) {
    // A local error variable keeps the fixture's err as the last tested call left it.
    std::uint32_t e = 0;
    ZdrClo(zdr, &e);
    EXPECT_EQ(e, 0u);
  }
  // Opens with mode 0 expecting failure; the error number.
  std::int32_t FailedOpenNumber(std::string* text = nullptr) {
    // A failed open must give no handle and err 1, with the details in the error record. Module
    // and class are the same for all failures tested this way, so only the number goes back to the
    // caller.
    EXPECT_EQ(ZdrOpn("Focus", 0, &err), nullptr);
    EXPECT_EQ(err, 1u);
    const ErrorRecord rec = LastError();
    EXPECT_EQ(rec.module, 2);
    EXPECT_EQ(rec.errClass, 3);
    if (text != nullptr) *text = rec.text;
    return rec.number;
  }
  // Tests use the shared block in both directions: they read it to see what a call stored, and
  // write to it to preset a state before a call.
  static kyr::SharedState& S() { return kyr::Shared(); }
};

// ---------------------------------------------------------------- demo mode

TEST_F(FocusTest, FirstDemoOpenStartsAtTheZeroPosition) {
  ZdrHandle* zdr = Open();
  ASSERT_NE(zdr, nullptr);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(ZdrGetHardwareMode(zdr, &err), 0);
  // Position and upper threshold start at the same value. Type 1 counts from the upper threshold
  // and so gives 10000 - 10000 = 0, while type 2 gives the absolute 10000.
  EXPECT_EQ(kyr::Load(S().zdrPos), 10000);
  EXPECT_EQ(kyr::Load(S().zdrUpperThreshold), 10000);
  EXPECT_EQ(ZdrGetPos(zdr, 1, &err), 0);
  EXPECT_EQ(ZdrGetPos(zdr, 2, &err), 10000);
  EXPECT_EQ(ZdrGetLowLimit(zdr, &err), 0);
  EXPECT_EQ(ZdrGetUpperLimit(zdr, &err), 2500000);
  char buf[64] = {};
  EXPECT_STREQ(ZdrGetUnits(zdr, buf, sizeof(buf), &err), "Microns");
  EXPECT_STREQ(ZdrGetAllUnits(zdr, buf, sizeof(buf), &err), "Control Microns Millimeters");
  EXPECT_STREQ(ZdrGetDescription(zdr, buf, sizeof(buf), &err), "Motorised focus drive, 25 mm travel");
  const std::int64_t cal = ZdrGetCal(zdr, &err);
  // The pair is factor and divider of the selected column; for Microns that is 100 logical units
  // to one um.
  EXPECT_EQ(qz::ValuePairFirst(cal), 100);
  EXPECT_EQ(qz::ValuePairSecond(cal), 1);
  Close(zdr);
}

// Type 2 takes an absolute position, type 1 one relative to the upper threshold of 10000. Both
// return the absolute position reached after clamping, so the result of a type 1 call differs from
// its argument.
TEST_F(FocusTest, SetPosAbsoluteAndRelative) {
  ZdrHandle* zdr = Open();
  ASSERT_NE(zdr, nullptr);
  EXPECT_EQ(ZdrSetPos(zdr, 500000, 2, &err), 500000);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(ZdrGetPos(zdr, 2, &err), 500000);
  // 500000 - 10000 = 490000.
  EXPECT_EQ(ZdrGetPos(zdr, 1, &err), 490000);
  EXPECT_EQ(ZdrSetPos(zdr, 0, 1, &err), 10000) << "the absolute target";
  EXPECT_EQ(ZdrGetPos(zdr, 2, &err), 10000) << "type 1 to 0 is the upper threshold";
  // -2500 + 10000 = 7500, which is below the threshold but still inside the limits.
  EXPECT_EQ(ZdrSetPos(zdr, -2500, 1, &err), 7500);
  EXPECT_EQ(ZdrGetPos(zdr, 1, &err), -2500);
  EXPECT_EQ(ZdrSetPos(zdr, 3000000, 2, &err), 2500000) << "clamped to the upper limit";
  EXPECT_EQ(kyr::Load(S().zdrPos), 2500000);
  // The threshold is added before the clamp: -50000 + 10000 = -40000, which is then raised to 0.
  EXPECT_EQ(ZdrSetPos(zdr, -50000, 1, &err), 0) << "clamped to the lower limit";
  Close(zdr);
}

TEST_F(FocusTest, SetPosWithAnotherTypeIsError17AndChangesNothing) {
  ZdrHandle* zdr = Open();
  ASSERT_NE(zdr, nullptr);
  // The refused call hands back its own argument, so the return value looks like success. Only err
  // and the error record show that nothing moved.
  EXPECT_EQ(ZdrSetPos(zdr, 1234, 3, &err), 1234);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(LastError().number, 17);
  EXPECT_EQ(kyr::Load(S().zdrPos), 10000);
  EXPECT_EQ(kyr::Load(S().zdrPosChg), 0);
  Close(zdr);
}

TEST_F(FocusTest, SetOffsMovesByTheOffset) {
  ZdrHandle* zdr = Open();
  ASSERT_NE(zdr, nullptr);
  // Offsets add to the current position: 10000 + 1500 = 11500, then 11500 - 20000 = -8500, which
  // is raised to the lower limit 0.
  EXPECT_EQ(ZdrSetOffs(zdr, 1500, 0, &err), 11500);
  EXPECT_EQ(ZdrSetOffs(zdr, -20000, 0, &err), 0) << "clamped";
  std::int32_t p = 0, u = 0, l = 0, s = 0;
  EXPECT_EQ(ZdrGetChg(zdr, &p, &u, &l, &s, &err), 1);
  // The 2 is a mark and no count of the two moves; a single move leaves the same value.
  EXPECT_EQ(p, 2);
  Close(zdr);
}

TEST_F(FocusTest, ChangeFlagsReportAndClearAllFour) {
  ZdrHandle* zdr = Open();
  ASSERT_NE(zdr, nullptr);
  // Width 5 is refused with -1 and error 17, while 4 is accepted and returned.
  EXPECT_EQ(ZdrSetStepWidth(zdr, 5, &err), -1);
  EXPECT_EQ(LastError().number, 17);
  EXPECT_EQ(ZdrSetStepWidth(zdr, 4, &err), 4);
  EXPECT_EQ(ZdrGetStepWidth(zdr, &err), 4);
  // Starting at -1 shows that the call writes all four outputs, including those without a change.
  std::int32_t p = -1, u = -1, l = -1, s = -1;
  EXPECT_EQ(ZdrGetChg(zdr, &p, &u, &l, &s, &err), 1);
  EXPECT_EQ(p, 0);
  EXPECT_EQ(u, 0);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(s, 2);
  kyr::Store(S().zdrSecondChg, 2);  // flags the library never sets itself
  kyr::Store(S().zdrThirdChg, 2);
  // The step width flag is 0 this time because the previous read cleared it.
  EXPECT_EQ(ZdrGetChg(zdr, &p, &u, &l, &s, &err), 1);
  EXPECT_EQ(u, 2) << "second output: upper threshold";
  EXPECT_EQ(l, 2);
  EXPECT_EQ(s, 0);
  // A read without any pending change still returns 1; only the outputs tell whether something
  // changed.
  EXPECT_EQ(ZdrGetChg(zdr, &p, &u, &l, &s, &err), 1);
  EXPECT_EQ(p + u + l + s, 0);
  Close(zdr);
}

// Only the first open sets the start position. A later open in the same process must not put the
// drive back to 10000 while another handle is in use.
TEST_F(FocusTest, SecondOpenOfTheProcessKeepsTheSharedPosition) {
  ZdrHandle* first = Open();
  ASSERT_NE(first, nullptr);
  ZdrSetPos(first, 400000, 2, &err);
  ZdrHandle* second = Open();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(kyr::Load(S().zdrPos), 400000);
  EXPECT_EQ(ZdrGetPos(second, 2, &err), 400000);
  Close(second);
  Close(first);
}

TEST_F(FocusTest, SelectUnitsIsCaseSensitive) {
  ZdrHandle* zdr = Open();
  ASSERT_NE(zdr, nullptr);
  // A refused name returns 0 with error 17, and an accepted one returns 1.
  EXPECT_EQ(ZdrSelectUnits(zdr, "microns", &err), 0);
  EXPECT_EQ(LastError().number, 17);
  EXPECT_EQ(ZdrSelectUnits(zdr, "Millimeters", &err), 1);
  char buf[32] = {};
  EXPECT_STREQ(ZdrGetUnits(zdr, buf, sizeof(buf), &err), "Millimeters");
  // The Millimeters column runs to 25000 where the control column runs to 2500000, so one logical
  // unit is 100 counts, or 0.001 mm.
  EXPECT_EQ(ZdrGetUpperLimit(zdr, &err), 25000);
  EXPECT_EQ(ZdrGetPos(zdr, 2, &err), 100);  // 10000 counts = 100 um = 0.100 mm
  EXPECT_EQ(qz::ValuePairFirst(ZdrGetCal(zdr, &err)), 1000);
  EXPECT_STREQ(ZdrLogPosToAsc(zdr, buf, sizeof(buf), 2500, 3, nullptr, &err), "2.500 mm");
  // Positions are taken in the selected unit but stored in counts: 1000 * 100 = 100000.
  EXPECT_EQ(ZdrSetPos(zdr, 1000, 2, &err), 1000);
  EXPECT_EQ(kyr::Load(S().zdrPos), 100000);
  Close(zdr);
}

TEST_F(FocusTest, LogPosToAscFormatsInTheSelectedUnit) {
  ZdrHandle* zdr = Open();
  ASSERT_NE(zdr, nullptr);
  char buf[32] = {};
  // The value is divided by the factor of the selected column, 150 / 100 = 1.50, and the unit text
  // comes from ColumnUnit unless the caller passes one.
  EXPECT_STREQ(ZdrLogPosToAsc(zdr, buf, sizeof(buf), 150, 2, nullptr, &err), "1.50 um");
  EXPECT_STREQ(ZdrLogPosToAsc(zdr, buf, sizeof(buf), -12345, 1, "micron", &err), "-123.5 micron");
  // The text "1.50 um" needs 8 bytes with its terminator. A buffer of 5 gives a null result
  // instead of a cut text.
  EXPECT_EQ(ZdrLogPosToAsc(zdr, buf, 5, 150, 2, nullptr, &err), nullptr);
  Close(zdr);
}

TEST_F(FocusTest, LimitsRefusedOutsideTheControlRange) {
  // These limits are narrower than the conversion table, so the test can tell the two ranges
  // apart.
  WriteFocusData({{"MinPhyData", "1000"}, {"MaxPhyData", "2400000"}});
  ZdrHandle* zdr = Open();
  ASSERT_NE(zdr, nullptr);
  EXPECT_EQ(ZdrGetLowLimit(zdr, &err), 1000);
  EXPECT_EQ(ZdrSetLowLimit(zdr, 500, &err), 0);
  EXPECT_EQ(LastError().number, 17);
  EXPECT_EQ(ZdrGetLowLimit(zdr, &err), 1000) << "a refused limit changes nothing";
  EXPECT_EQ(ZdrSetLowLimit(zdr, 5000, &err), 5000);
  EXPECT_EQ(ZdrGetLowLimit(zdr, &err), 5000);
  EXPECT_EQ(ZdrSetPos(zdr, 2000, 2, &err), 5000) << "clamped to the new limit";
  // 2450000 still lies inside the conversion table but above MaxPhyData, so it is refused with 0
  // and the old limit stays.
  EXPECT_EQ(ZdrSetUpperLimit(zdr, 2450000, &err), 0);
  EXPECT_EQ(ZdrGetUpperLimit(zdr, &err), 2400000);
  EXPECT_EQ(ZdrSetUpperLimit(zdr, 2000000, &err), 2000000);
  // The clamp follows the limit set at run time, not the 2400000 from the data file.
  EXPECT_EQ(ZdrSetPos(zdr, 2300000, 2, &err), 2000000);
  EXPECT_EQ(kyr::Load(S().zdrPos), 2000000);
  Close(zdr);
}

TEST_F(FocusTest, ThresholdsSpeedRampAndOptionalFunctionsWithoutServer) {
  ZdrHandle* zdr = Open();
  ASSERT_NE(zdr, nullptr);
  EXPECT_EQ(ZdrGetLowThreshold(zdr, &err), -2) << "initial value of the shared block";
  EXPECT_EQ(ZdrSetLowThreshold(zdr, 500, &err), 1);
  EXPECT_EQ(ZdrGetLowThreshold(zdr, &err), 500);
  EXPECT_EQ(ZdrSetUpperThreshold(zdr, 20000, &err), 1);
  EXPECT_EQ(ZdrGetUpperThreshold(zdr, &err), 20000);
  // Moving the threshold shifts the zero of type 1 without moving the drive: 10000 - 20000 =
  // -10000.
  EXPECT_EQ(ZdrGetPos(zdr, 1, &err), -10000);

  // The speed carries a sign, and its size may go up to MaxCountNo, here 1000000, inclusive.
  EXPECT_EQ(ZdrSetMaxSpeed(zdr, -1000000, &err), -1000000);
  EXPECT_EQ(ZdrGetMaxSpeed(zdr, &err), -1000000);
  EXPECT_EQ(ZdrSetMaxSpeed(zdr, 1000001, &err), -1);
  EXPECT_EQ(LastError().number, 17);
  // INT32_MIN has no positive counterpart in 32 bits, so a range check built on the absolute value
  // would overflow. It has to be refused like any other value out of range.
  EXPECT_EQ(ZdrSetMaxSpeed(zdr, INT32_MIN, &err), -1);
  EXPECT_EQ(ZdrSetMaxSpeed(zdr, 100000, &err), 100000);
  EXPECT_EQ(ZdrSetRamp(zdr, 65536, &err), -1);
  EXPECT_EQ(ZdrSetRamp(zdr, 65535, &err), 65535);
  EXPECT_EQ(ZdrGetRamp(zdr, &err), 65535);
  EXPECT_EQ(ZdrSetRamp(zdr, 30000, &err), 30000);
  std::int32_t maxCounts = 0;
  EXPECT_EQ(ZdrGetMaximumAdmissableSpeed(zdr, &maxCounts, &err), 1);
  EXPECT_EQ(maxCounts, 1000000);

  // The version "00" needs 3 bytes with its terminator. With 2 the call fails and must leave the
  // buffer as it was.
  char buf[8] = "ab";
  ZdrGetVersion(zdr, buf, 2, &err);
  EXPECT_EQ(err, 1u);
  EXPECT_STREQ(buf, "ab");
  ZdrGetVersion(zdr, buf, 3, &err);
  EXPECT_STREQ(buf, "00");
  // Starting at 9 makes an output that the call forgets to write show up in the sum.
  std::int32_t s[5] = {9, 9, 9, 9, 9};
  ZdrGetState(zdr, &s[0], &s[1], &s[2], &s[3], &s[4], &err);
  EXPECT_EQ(s[0] + s[1] + s[2] + s[3] + s[4], 0);
  EXPECT_EQ(ZdrSetManualControl(zdr, 2, &err), -1);
  // Without a server the value 1 is accepted, but the state read back stays 0.
  EXPECT_EQ(ZdrSetManualControl(zdr, 1, &err), 0);
  EXPECT_EQ(ZdrGetManualControl(zdr, &err), 0);
  EXPECT_EQ(ZdrInitialize(zdr, &err), 1);
  EXPECT_EQ(ZdrBreak(zdr, &err), 1);
  EXPECT_EQ(ZdrIsMoving(zdr, &err), 0);
  EXPECT_EQ(ZdrMoveConst(zdr, -50000000, &err), 0) << "no speed range is checked here";
  ZdrStopMoveConst(zdr, &err);
  EXPECT_EQ(ZdrGetAllPosModes(zdr, &err), 2);
  EXPECT_EQ(ZdrGetHrdwError(zdr, &err), 0);
  EXPECT_EQ(err, 0u);
  Close(zdr);
}

TEST_F(FocusTest, ConversionsUseTheCalibration) {
  ZdrHandle* zdr = Open();
  ASSERT_NE(zdr, nullptr);
  EXPECT_DOUBLE_EQ(ZdrMicronsFromControl(zdr, 150, &err), 1.5);
  EXPECT_EQ(ZdrControlFromMicrons(zdr, 1.5, &err), 150);
  // -0.019 / 0.01 is -1.9, and cutting the fraction gives -1 where rounding would give -2.
  EXPECT_EQ(ZdrControlFromMicrons(zdr, -0.019, &err), -1) << "truncated toward zero";
  EXPECT_EQ(ZdrControlFromMicrons(zdr, 1e30, &err), INT32_MAX) << "clamped";
  // Converting NaN or infinity to an integer is undefined in C++, so these inputs are caught and
  // give 0.
  EXPECT_EQ(ZdrControlFromMicrons(zdr, std::numeric_limits<double>::quiet_NaN(), &err), 0);
  EXPECT_EQ(ZdrControlFromMicrons(zdr, std::numeric_limits<double>::infinity(), &err), 0);
  EXPECT_DOUBLE_EQ(ZdrSpeedFromCounts(zdr, 250, &err), 2.5);
  EXPECT_EQ(ZdrCountsFromSpeed(zdr, 2.5, &err), 250);
  EXPECT_EQ(ZdrCountsFromSpeed(zdr, -1e20, &err), INT32_MIN);
  Close(zdr);
}

// The clamp depends on whether the input is finite, not the quotient. 1e307 / 0.01 exceeds the
// largest double and becomes infinite, yet it must clamp to the integer limit, while an infinite
// input gives 0.
TEST_F(FocusTest, ConversionsOfFiniteValuesClampAnOverflow) {
  ZdrHandle* zdr = Open();
  ASSERT_NE(zdr, nullptr);
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    std::int32_t control, counts;
  } cases[] = {
      {1e307, INT32_MAX, INT32_MAX},  // the quotient overflows to infinity
      {-1e307, INT32_MIN, INT32_MIN},
      {1e30, INT32_MAX, INT32_MAX},
      {inf, 0, 0},  // not a finite value
      {-inf, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZdrControlFromMicrons(zdr, c.value, &err), c.control) << c.value;
    EXPECT_EQ(ZdrCountsFromSpeed(zdr, c.value, &err), c.counts) << c.value;
    // Neither clamping nor an infinite input counts as an error.
    EXPECT_EQ(err, 0u);
  }
  Close(zdr);
}

// A zero speed per count does not stop the open. Dividing 5.0 by it would give infinity, so the
// conversion has to return 0 itself.
TEST_F(FocusTest, SpeedOfOneCountZeroGivesZeroCounts) {
  WriteFocusData({{"SpeedOfOneCount", "0"}});
  ZdrHandle* zdr = Open();
  ASSERT_NE(zdr, nullptr);
  EXPECT_EQ(ZdrCountsFromSpeed(zdr, 5.0, &err), 0);
  EXPECT_EQ(ZdrSpeedFromCounts(zdr, 5, &err), 0.0);
  Close(zdr);
}

// ---------------------------------------------------------------- open errors

TEST_F(FocusTest, EqualCalibrationPointsAreError29) {
  // Both points now have the control value -2500000, so the line through them has no span to
  // divide by.
  WriteFocusData({{"Pos2", "-2500000 2500000 25000"}});
  EXPECT_EQ(FailedOpenNumber(), 29);
  // Here the control values differ but the Microns values are equal, which would make every count
  // worth zero microns.
  WriteFocusData({{"Pos2", "2500000 -2500000 25000"}});
  EXPECT_EQ(FailedOpenNumber(), 29);
}

// Microns per count are the slope of the table times divider over factor, for the demo data 1 * 1
// / 100 = 0.01. A zero factor makes this infinite and a zero divider makes it 0, and neither can
// be used for conversion.
TEST_F(FocusTest, ZeroFactorOrDividerOfTheCalibrationIsError29) {
  WriteFocusData({{"ColumnFactor", "1 0 1000"}});
  EXPECT_EQ(FailedOpenNumber(), 29) << "infinite microns per count";
  WriteFocusData({{"ColumnDivider", "1 0 1"}});
  EXPECT_EQ(FailedOpenNumber(), 29) << "zero microns per count";
}

// The index in the message is the column that was looked up: Pos2 with a single number fails at
// column 2, the Microns column. The case with two deleted keys fixes the order, since
// SpeedOfOneCount must be reported before MaxCountNo.
TEST_F(FocusTest, MissingCalibrationEntriesAreError13InOrder) {
  struct Case {
    std::map<std::string, std::string> changes;
    const char* entry;
  } cases[] = {
      {{{"Pos1", ""}}, "Pos1 Index1"},
      {{{"Pos2", "2500000"}}, "Pos2 Index2"},
      {{{"ColumnFactor", "1"}}, "ColumnFactor Index2"},
      {{{"ColumnDivider", ""}}, "ColumnDivider Index2"},
      {{{"SpeedOfOneCount", ""}, {"MaxCountNo", ""}}, "SpeedOfOneCount"},
      {{{"MaxCountNo", ""}}, "MaxCountNo"},
      {{{"MinPhyData", ""}}, "MinPhyData"},
      {{{"MaxPhyData", ""}}, "MaxPhyData"},
  };
  for (const Case& c : cases) {
    WriteFocusData(c.changes);
    std::string text;
    EXPECT_EQ(FailedOpenNumber(&text), 13) << c.entry;
    EXPECT_THAT(text, HasSubstr(std::string("Could not find entry ") + c.entry + " in section FocusOper"));
  }
}

// Unlike the calibration entries, a missing Units entry neither fails the open nor sets err.
TEST_F(FocusTest, MissingUnitsIsNotReported) {
  WriteFocusData({{"Units", ""}});
  ZdrHandle* zdr = Open();
  ASSERT_NE(zdr, nullptr);
  EXPECT_EQ(err, 0u);
  Close(zdr);
}

TEST_F(FocusTest, ImpossibleTableIsError29) {
  WriteFocusData({{"TableLength", "-3"}});
  EXPECT_EQ(FailedOpenNumber(), 29);
}

TEST_F(FocusTest, MissingDescriptionIsError13) {
  // Opening does not need the description, so the error comes up only when ZdrGetDescription looks
  // for it.
  devices["Focus"] = "NODESC=a b M FocusSrv NoGlobal FocusOper\n";
  WriteKit("Focus=NODESC COM1 0\n");
  ZdrHandle* zdr = Open();
  ASSERT_NE(zdr, nullptr);
  char buf[32] = {};
  EXPECT_EQ(ZdrGetDescription(zdr, buf, sizeof(buf), &err), nullptr);
  const ErrorRecord rec = LastError();
  EXPECT_EQ(rec.number, 13);
  EXPECT_THAT(rec.text, HasSubstr("Description"));
  Close(zdr);
}

// ---------------------------------------------------------------- bound

TEST_F(FocusTest, BoundOpenReadsPositionAndZeroPosition) {
  // The fake server's answers must be set before the open, which already queries modes, position
  // and threshold.
  LfSetResult("GetZDriveModes", 2);
  LfSetResult("GetZDrivePos", 20000);
  LfSetResult("GetZDriveUpperThreshold", 5000);
  ZdrHandle* zdr = Open(1);
  ASSERT_NE(zdr, nullptr);
  EXPECT_EQ(err, 0u);
  // The full log fixes the order of the calls. The position is requested with type 2 because the
  // server reports two modes.
  EXPECT_EQ(Log(), "Open(Focus) 2\nGetZDriveModes() 2\nGetZDriveModes() 2\nGetZDrivePos(2) 2\n"
                   "GetZDriveUpperThreshold() 2\n");
  EXPECT_EQ(kyr::Load(S().zdrPos), 20000);
  EXPECT_EQ(kyr::Load(S().zdrUpperThreshold), 5000);
  // 20000 - 5000 = 15000, using the threshold read from the server and not the demo value.
  EXPECT_EQ(ZdrGetPos(zdr, 1, &err), 15000);
  EXPECT_EQ(ZdrGetPos(zdr, 2, &err), 20000);
  EXPECT_EQ(ZdrGetAllPosModes(zdr, &err), 2);
  Close(zdr);
  EXPECT_THAT(Log(), HasSubstr("Close() 2"));
}

TEST_F(FocusTest, BoundOpenWithOnePositionTypeReadsTypeOne) {
  LfSetResult("GetZDriveModes", 1);
  LfSetResult("GetZDrivePos", 300);
  // The preset 777 proves that the open replaces the shared position with the server's 300.
  kyr::Store(S().zdrPos, 777);
  ZdrHandle* zdr = Open(1);
  ASSERT_NE(zdr, nullptr);
  // With one mode the position is read as type 1 and the upper threshold is not requested at all.
  EXPECT_EQ(Log(), "Open(Focus) 2\nGetZDriveModes() 2\nGetZDriveModes() 2\nGetZDrivePos(1) 2\n");
  EXPECT_EQ(kyr::Load(S().zdrPos), 300);
  Close(zdr);
}

TEST_F(FocusTest, BoundOpenForgivesWaitErrors) {
  LfSetResult("GetZDriveModes", 2);
  LfSetFailure("GetZDrivePos", 1, 509);
  ZdrHandle* zdr = Open(1);
  ASSERT_NE(zdr, nullptr);
  EXPECT_EQ(err, 0u);
  const ErrorRecord rec = LastError();
  EXPECT_EQ(rec.number, 0) << "the record is cleared too";
  EXPECT_EQ(rec.errClass, 0);
  Close(zdr);
}

// Other errors stay in err and in the record, but the open still returns a handle. A caller who
// sees err set must therefore check the handle as well and close it.
TEST_F(FocusTest, BoundOpenKeepsOtherErrorsAndReturnsTheHandle) {
  LfSetResult("GetZDriveModes", 2);
  LfSetFailure("GetZDrivePos", 2, 805);
  ZdrHandle* zdr = ZdrOpn("Focus", 1, &err);
  ASSERT_NE(zdr, nullptr);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(LastError().number, 805);
  EXPECT_EQ(ZdrGetPos(zdr, 2, &err), -1) << "logical value of control position -1";
  EXPECT_EQ(err, 1u);
  Close(zdr);
}

// If the server's own Open gives 0, the drive is not queried and no handle is returned.
TEST_F(FocusTest, BoundServerOpenFailureLeavesNoHandle) {
  LfSetResult("Open", 0);
  EXPECT_EQ(ZdrOpn("Focus", 1, &err), nullptr);
  EXPECT_THAT(Log(), Not(HasSubstr("GetZDriveModes")));
}

// A missing required function already fails the open, whereas a missing optional one is reported
// only when it is called.
TEST_F(FocusTest, BoundMissingRequiredTagIsError9) {
  kit.WriteFile("mic/lf.api", lftest::ServerApi({"GetZDriveStep"}));
  EXPECT_EQ(ZdrOpn("Focus", 1, &err), nullptr);
  EXPECT_EQ(LastError().number, 9);
}

TEST_F(FocusTest, BoundSetPosSendsRelativeOrAbsoluteValues) {
  LfSetResult("GetZDriveModes", 2);
  LfSetResult("GetZDrivePos", 20000);
  LfSetResult("GetZDriveUpperThreshold", 5000);
  ZdrHandle* zdr = Open(1);
  ASSERT_NE(zdr, nullptr);
  // The server gets the value and type as the caller gave them, 1000 and 1, while the return value
  // and the shared block hold the absolute 1000 + 5000 = 6000.
  EXPECT_EQ(ZdrSetPos(zdr, 1000, 1, &err), 6000);
  EXPECT_THAT(Log(), HasSubstr("SetZDrivePos(1000,1) 2\n"));
  EXPECT_EQ(kyr::Load(S().zdrPos), 6000);
  EXPECT_EQ(kyr::Load(S().zdrPosChg), 2) << "also with a server";
  EXPECT_EQ(ZdrSetPos(zdr, 30000, 2, &err), 30000);
  EXPECT_THAT(Log(), HasSubstr("SetZDrivePos(30000,2) 2\n"));
  // The third argument is passed on unchecked, even as 7; the result is 30000 + 500.
  EXPECT_EQ(ZdrSetOffs(zdr, 500, 7, &err), 30500);
  EXPECT_THAT(Log(), HasSubstr("SetZDriveOffs(500,7) 2\n"));
  Close(zdr);
}

TEST_F(FocusTest, BoundChangeFlagsRefreshTheZeroPosition) {
  LfSetResult("GetZDriveModes", 2);
  LfSetResult("GetZDriveUpperThreshold", 5000);
  ZdrHandle* zdr = Open(1);
  ASSERT_NE(zdr, nullptr);
  // This mark in the shared block must be ignored, because a bound drive takes its flags from the
  // server.
  kyr::Store(S().zdrStepWidthChg, 2);
  LfSetResult("GetZDriveUpperThreshold", 7000);
  LfSetOutputs("GetZdriveChng", 1, 1, 0, 0, 0);
  LfSetResult("GetZdriveChng", 1);
  std::int32_t p = 0, u = 0, l = 0, s = 0;
  EXPECT_EQ(ZdrGetChg(zdr, &p, &u, &l, &s, &err), 1);
  EXPECT_EQ(p, 1);
  EXPECT_EQ(u, 1);
  EXPECT_EQ(s, 0);
  // The reported threshold change makes the library read the threshold again. Without that, type 1
  // positions would still count from 5000.
  EXPECT_EQ(kyr::Load(S().zdrUpperThreshold), 7000);
  EXPECT_EQ(kyr::Load(S().zdrStepWidthChg), 2) << "the block's flags stay";
  Close(zdr);
}

TEST_F(FocusTest, BoundThresholdsAndStepWidth) {
  LfSetResult("GetZDriveModes", 2);
  ZdrHandle* zdr = Open(1);
  ASSERT_NE(zdr, nullptr);
  LfSetResult("SetZDriveLowerThreshold", 5);
  // The call returns the server's answer 5, but the shared block gets the requested 300.
  EXPECT_EQ(ZdrSetLowThreshold(zdr, 300, &err), 5);
  EXPECT_EQ(kyr::Load(S().zdrLowThreshold), 300);
  LfSetFailure("SetZDriveLowerThreshold", 1, 511);
  ZdrSetLowThreshold(zdr, 400, &err);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(kyr::Load(S().zdrLowThreshold), 300) << "not stored on error";
  LfSetResult("GetZDriveLowerThreshold", 350);
  // Reading also updates the shared block, so it follows a threshold changed on the server's side.
  EXPECT_EQ(ZdrGetLowThreshold(zdr, &err), 350);
  EXPECT_EQ(kyr::Load(S().zdrLowThreshold), 350);

  EXPECT_EQ(ZdrSetStepWidth(zdr, 3, &err), 3);
  EXPECT_EQ(kyr::Load(S().zdrStepWidth), 3);
  EXPECT_EQ(kyr::Load(S().zdrStepWidthChg), 0) << "a bound drive does not mark the step width";
  LfSetFailure("SetZDriveStep", 1, 510);
  EXPECT_EQ(ZdrSetStepWidth(zdr, 2, &err), -1);
  EXPECT_EQ(kyr::Load(S().zdrStepWidth), 3);
  // A step width of -1 from the server is returned to the caller but not stored, so the last valid
  // width 3 survives.
  LfSetResult("GetZDriveStep", -1);
  EXPECT_EQ(ZdrGetStepWidth(zdr, &err), -1);
  EXPECT_EQ(kyr::Load(S().zdrStepWidth), 3);
  LfSetResult("GetZDriveStep", 1);
  EXPECT_EQ(ZdrGetStepWidth(zdr, &err), 1);
  EXPECT_EQ(kyr::Load(S().zdrStepWidth), 1);
  Close(zdr);
}

TEST_F(FocusTest, BoundPassThroughFunctions) {
  LfSetResult("GetZDriveModes", 2);
  LfSetResult("IsZDriveMoving", 1);
  LfSetResult("MoveZdrive", 42);
  LfSetAnswer("GetZDriveDescription", "Z drive 71");
  LfSetAnswer("GetZDriveVersion", "V2");
  LfSetOutputs("GetZDriveState", 1, 2, 3, 4, 5);
  LfSetResult("GetZDriveRamp", 123);
  ZdrHandle* zdr = Open(1);
  ASSERT_NE(zdr, nullptr);
  EXPECT_EQ(ZdrIsMoving(zdr, &err), 1);
  EXPECT_EQ(ZdrMoveConst(zdr, -20000, &err), 42);
  EXPECT_THAT(Log(), HasSubstr("MoveZdrive(-20000) 2"));
  ZdrStopMoveConst(zdr, &err);
  EXPECT_THAT(Log(), HasSubstr("StopZdriveMove() 2"));
  char buf[32] = {};
  EXPECT_STREQ(ZdrGetDescription(zdr, buf, sizeof(buf), &err), "Z drive 71");
  ZdrGetVersion(zdr, buf, sizeof(buf), &err);
  EXPECT_STREQ(buf, "V2");
  std::int32_t s[5] = {};
  ZdrGetState(zdr, &s[0], &s[1], &s[2], &s[3], &s[4], &err);
  EXPECT_EQ(s[0], 1);
  EXPECT_EQ(s[4], 5);
  EXPECT_THAT(Log(), HasSubstr("GetZDriveState(5) 2"));
  EXPECT_EQ(ZdrGetRamp(zdr, &err), 123);
  // A bound call returns 1 here, whereas demo mode returns the ramp value itself.
  EXPECT_EQ(ZdrSetRamp(zdr, 100, &err), 1);
  EXPECT_EQ(ZdrInitialize(zdr, &err), 1);
  EXPECT_EQ(ZdrBreak(zdr, &err), 1);
  // The two failures are treated differently: 2/803 is reported as the hardware error number,
  // while 1/503 gives 0.
  LfSetFailure("GetZdriveErr", 2, 803);
  EXPECT_EQ(ZdrGetHrdwError(zdr, &err), 803);
  LfSetFailure("GetZdriveErr", 1, 503);
  EXPECT_EQ(ZdrGetHrdwError(zdr, &err), 0);
  LfSetFailure("GetZdriveErr", 0, 0);
  // The server has this function but it fails, so the result is null. The text from the data file
  // is not used as a substitute.
  LfSetFailure("GetZDriveDescription", 2, 801);
  EXPECT_EQ(ZdrGetDescription(zdr, buf, sizeof(buf), &err), nullptr);
  Close(zdr);
}

// The open succeeds without these functions. Each call then fails on its own with error 28, except
// the description, which falls back to the text in the data file.
TEST_F(FocusTest, BoundMissingOptionalFunctionsAreError28) {
  kit.WriteFile("mic/lf.api",
                lftest::ServerApi({"GetZDriveDescription", "GetZDriveVersion", "GetZDriveState",
                                   "GetZDriveManualControl", "SetZDriveManualControl", "SetZDriveRamp",
                                   "GetZDriveRamp", "SetZDriveMaxSpeed", "GetZDriveMaxSpeed", "InitializeZDrive",
                                   "BreakZDrive"}));
  LfSetResult("GetZDriveModes", 2);
  ZdrHandle* zdr = Open(1);
  ASSERT_NE(zdr, nullptr);
  char buf[64] = {};
  EXPECT_STREQ(ZdrGetDescription(zdr, buf, sizeof(buf), &err), "Motorised focus drive, 25 mm travel");
  // The library call is an argument and so has finished before the body reads err and the record.
  // Functions without a result are called first and pass 0 for both values.
  auto expect28 = [&](std::int32_t result, std::int32_t expected, const char* what) {
    EXPECT_EQ(result, expected) << what;
    EXPECT_EQ(err, 1u) << what;
    EXPECT_EQ(LastError().number, 28) << what;
  };
  ZdrGetVersion(zdr, buf, sizeof(buf), &err);
  expect28(0, 0, "version");
  std::int32_t s[5] = {};
  ZdrGetState(zdr, &s[0], &s[1], &s[2], &s[3], &s[4], &err);
  expect28(0, 0, "state");
  expect28(ZdrSetManualControl(zdr, 1, &err), -1, "set manual");
  expect28(ZdrGetManualControl(zdr, &err), -1, "get manual");
  expect28(ZdrSetRamp(zdr, 10, &err), -1, "set ramp");
  expect28(ZdrGetRamp(zdr, &err), -1, "get ramp");
  expect28(ZdrSetMaxSpeed(zdr, 10, &err), -1, "set speed");
  expect28(ZdrGetMaxSpeed(zdr, &err), -1, "get speed");
  // Initialize and break report failure with 0, since 1 is their success value; the getters and
  // setters above use -1.
  expect28(ZdrInitialize(zdr, &err), 0, "initialize");
  expect28(ZdrBreak(zdr, &err), 0, "break");
  Close(zdr);
}

// ---------------------------------------------------------------- logical microscope

TEST_F(FocusTest, DemoKitOpensLampsFocusAndLens) {
  kit.WriteFile("phys.ini", lftest::DemoFile("phys.ini"));
  for (const char* f : {"mic/lamp1_kev2.dat", "mic/lamp2_kev2.dat", "mic/focus_kev2.dat", "mic/lens_kev2.dat"})
    kit.WriteFile(f, lftest::DemoFile(f));
  // Only the slots of this helper's families.
  kit.WriteFile("kyr.ini",
                "[MicStand]\nStand=KEV2 COM1\n[Configuration]\nLamp1=HAL100 COM1 0\nLamp2=HG100 COM1 0\n"
                "Focus=ZDRIVE COM1 0\nLens=OBJECTIVES COM1 0\n");
  // One open brings up all configured slots, and the component handles are then fetched by slot
  // name.
  KyrHandle* h = KyrOpn(&err);
  ASSERT_NE(h, nullptr) << LastError().number << " " << LastError().text;
  auto* lamp1 = static_cast<LmpHandle*>(KyrGetComponentHandle(h, "Lamp1", &err));
  auto* lamp2 = static_cast<LmpHandle*>(KyrGetComponentHandle(h, "Lamp2", &err));
  auto* zdr = static_cast<ZdrHandle*>(KyrGetComponentHandle(h, "Focus", &err));
  auto* lens = static_cast<LenHandle*>(KyrGetComponentHandle(h, "Lens", &err));
  ASSERT_TRUE(lamp1 && lamp2 && zdr && lens);
  // The request for 1500 is clamped to 1000.
  EXPECT_EQ(LmpSetBrightness(lamp2, 1500, &err), 1000);  // 100.0 %
  EXPECT_EQ(LmpGetBrightness(lamp2, &err), 1000);
  EXPECT_EQ(LmpSetBrightness(lamp1, 90, &err), 90);  // 9.0 V
  EXPECT_EQ(LmpGetBrightness(lamp1, &err), 90);
  // The focus starts at its threshold here too, so 2000 relative gives 10000 + 2000 = 12000.
  EXPECT_EQ(ZdrSetPos(zdr, 2000, 1, &err), 12000);
  EXPECT_EQ(ZdrGetPos(zdr, 1, &err), 2000);
  char buf[32] = {};
  EXPECT_STREQ(LenGetData(lens, "731007", "Magnification", buf, sizeof(buf), &err), "40");
  // The components are not closed one by one; the test closes only the microscope handle and
  // expects no error.
  KyrClo(h, &err);
  EXPECT_EQ(err, 0u);
}

}  // namespace
