// Lamp: demo mode with the demo kit's units table, the bound
// paths through the fake server, errors and the shared brightness.
#include <gmock/gmock.h>

#include <cstring>
#include <string>

#include "logical_microscope/tests/lamp_focus_kit.h"

namespace {

using lftest::LfKitTest;
using ::testing::HasSubstr;
using ::testing::Not;

// Exercises a lamp through its public calls in two modes: mode 0 works from the demo kit's data
// file, mode 1 goes through the fake server. Brightness exists in two scales: callers use the
// selected unit column, while the shared state holds the control value in counts, and the table in
// the data file converts between them. A typical test prepares kit files or fake answers, opens
// the lamp, calls it, then compares the returned value, the shared control value, the last error
// record and the fake's call log. Kit files and fake answers that affect the open must be in place
// before it.
class LampTest : public LfKitTest {
 protected:
  LmpHandle* Open(std::int32_t mode = 0, const char* name = "Lamp1") {
    LmpHandle* lamp = LmpOpn(name, mode, &err);
    // The failure recorded here does not end the test, so callers still need their own ASSERT_NE
    // before they use the handle.
    if (lamp == nullptr) {
      const ErrorRecord rec = LastError();
      ADD_FAILURE() << "open failed: " << rec.module << "/" << rec.number << " " << rec.text;
    }
    return lamp;
  }
  void Close(LmpHandle* lamp) {
    // A separate error word keeps the fixture's err as the last call under test left it.
    std::uint32_t e = 0;
    LmpClo(lamp, &e);
    EXPECT_EQ(e, 0u);
  }
  // Gives raw control counts, not units: 60 in the Voltage column shows up here as 128.
  static std::int32_t SharedControl() { return kyr::Load(kyr::Shared().lampBrightness); }
};

// ---------------------------------------------------------------- demo mode

TEST_F(LampTest, DemoOpenReadsTheUnitsTable) {
  // Puts a value in the shared state that the open has to overwrite; without it, the later check
  // for 0 could pass on untouched memory.
  kyr::Store(kyr::Shared().lampBrightness, 99);
  LmpHandle* lamp = Open();
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(LmpGetHardwareMode(lamp, &err), 0);
  char buf[64] = {};
  EXPECT_STREQ(LmpGetUnits(lamp, buf, sizeof(buf), &err), "Voltage");
  EXPECT_EQ(LmpGetLowLimit(lamp, &err), 0);
  EXPECT_EQ(LmpGetUpperLimit(lamp, &err), 120);  // 255 counts -> 12.0 V
  // One 64-bit result carries both numbers: the factor in the first half and the divider in the
  // second. Factor 10 means the integers are tenths of a volt, so the upper limit 120 stands for
  // 12.0 V.
  const std::int64_t cal = LmpGetCal(lamp, &err);
  EXPECT_EQ(qz::ValuePairFirst(cal), 10);  // factor 10, divider 1
  EXPECT_EQ(qz::ValuePairSecond(cal), 1);
  EXPECT_EQ(SharedControl(), 0) << "the process's first emulated lamp starts at 0";
  EXPECT_EQ(LmpGetBrightness(lamp, &err), 0);
  EXPECT_STREQ(LmpGetAllUnits(lamp, buf, sizeof(buf), &err), "Control Voltage Percent Volts Intensity");
  EXPECT_STREQ(LmpGetDescription(lamp, buf, sizeof(buf), &err), "Halogen lamp 12 V 100 W");
  Close(lamp);
}

TEST_F(LampTest, BrightnessConvertsThroughTheTableAndClamps) {
  LmpHandle* lamp = Open();
  ASSERT_NE(lamp, nullptr);
  // set and readBack are in Voltage units, control is in counts, and returned is the value after
  // clamping. For 45 the control is 64 + (45 - 30) * (128 - 64) / (60 - 30) = 96. Out-of-range
  // values are clamped without an error, so a caller learns of it from the returned value.
  struct Case {
    std::int32_t set, returned, control, readBack;
  } cases[] = {
      {60, 60, 128, 60},      // a table row
      {45, 45, 96, 45},       // between rows 30 V/64 and 60 V/128
      {200, 120, 255, 120},   // above the upper limit
      {-5, 0, 0, 0},          // below the lower limit
      {7, 7, 15, 7},          // 0 + 7 * 32 / 15 = 14.9 -> 15; back: 15 * 15 / 32 = 7.03 -> 7
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LmpSetBrightness(lamp, c.set, &err), c.returned) << c.set;
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(SharedControl(), c.control) << c.set;
    EXPECT_EQ(LmpGetBrightness(lamp, &err), c.readBack) << c.set;
  }
  char buf[32] = {};
  // The value is divided by the column's factor and printed with the requested one decimal: 120 /
  // 10 gives 12.0, followed by the column's unit text.
  EXPECT_STREQ(LmpBinToAsc(lamp, buf, sizeof(buf), 120, 1, &err), "12.0 V");
  Close(lamp);
}

// In demo mode setting the brightness raises the flag to 2, and reading the flag resets it, so a
// second read without a new set gives 0. The return value 1 reports a successful read and is
// separate from the flag.
TEST_F(LampTest, ChangeFlagIsTwoThenZero) {
  LmpHandle* lamp = Open();
  ASSERT_NE(lamp, nullptr);
  std::int32_t flag = -1;
  EXPECT_EQ(LmpGetChg(lamp, &flag, &err), 1);
  EXPECT_EQ(flag, 0);
  LmpSetBrightness(lamp, 30, &err);
  EXPECT_EQ(LmpGetChg(lamp, &flag, &err), 1);
  EXPECT_EQ(flag, 2);
  EXPECT_EQ(LmpGetChg(lamp, &flag, &err), 1);
  EXPECT_EQ(flag, 0);
  // A null flag pointer is refused with result 0 and the error flag set.
  EXPECT_EQ(LmpGetChg(lamp, nullptr, &err), 0);
  EXPECT_EQ(err, 1u);
  Close(lamp);
}

TEST_F(LampTest, AnotherProcessReadsTheClampedBrightness) {
  // The child opens its lamp first (its own first lamp: brightness 0), then
  // waits while this process sets the lamp above its upper limit.
  qztest::BlockingChild child([](qztest::ChildLink& link) {
    // Runs in the child process. The exit codes tell the outcomes apart: 10 for a failed open, 20
    // for a wrong brightness or an error, 0 for success.
    std::uint32_t e = 0;
    LmpHandle* lamp = LmpOpn("Lamp1", 0, &e);
    if (lamp == nullptr) return 10;
    link.Ready("open");
    link.WaitForRelease();
    const std::int32_t brightness = LmpGetBrightness(lamp, &e);
    LmpClo(lamp, &e);
    return brightness == 120 && e == 0 ? 0 : 20;
  });
  ASSERT_EQ(child.WaitReady(), "open");
  LmpHandle* lamp = Open();
  ASSERT_NE(lamp, nullptr);
  // 500 is clamped to 120 and stored as 255 counts. The child converts those counts with its own
  // table, so it reads 120 and not 500. Had the child opened its lamp after this call, its open
  // would have reset the shared value to 0.
  EXPECT_EQ(LmpSetBrightness(lamp, 500, &err), 120);
  // Lets the child continue and yields its exit code, so the child's reading happens after the set
  // above.
  EXPECT_EQ(child.Release(), 0);
  Close(lamp);
}

// Only the first demo lamp of a process resets the shared brightness. The second open finds one
// already open and leaves 192 counts, which is 90 in the Voltage column.
TEST_F(LampTest, SecondLampOfTheProcessKeepsTheSharedBrightness) {
  LmpHandle* first = Open();
  ASSERT_NE(first, nullptr);
  LmpSetBrightness(first, 90, &err);
  LmpHandle* second = Open();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(SharedControl(), 192);
  EXPECT_EQ(LmpGetBrightness(second, &err), 90);
  Close(second);
  Close(first);
}

// Selecting units changes the column used for conversion, not the lamp: the control value stays at
// 128 and reads as 60 in Voltage and 40 in Percent. A refused name leaves the previous column, its
// unit name and its limits in force.
TEST_F(LampTest, SelectUnitsSwitchesColumnOrKeepsTheOldOne) {
  LmpHandle* lamp = Open();
  ASSERT_NE(lamp, nullptr);
  LmpSetBrightness(lamp, 60, &err);  // control 128
  EXPECT_EQ(LmpSelectUnits(lamp, "Percent", &err), 1);
  EXPECT_EQ(err, 0u);
  char buf[32] = {};
  EXPECT_STREQ(LmpGetUnits(lamp, buf, sizeof(buf), &err), "Percent");
  EXPECT_EQ(LmpGetUpperLimit(lamp, &err), 100);
  EXPECT_EQ(LmpGetBrightness(lamp, &err), 40);
  EXPECT_EQ(qz::ValuePairFirst(LmpGetCal(lamp, &err)), 1);
  // Percent has factor 1, so 40 is printed undivided, here with zero decimals.
  EXPECT_STREQ(LmpBinToAsc(lamp, buf, sizeof(buf), 40, 0, &err), "40 %");

  EXPECT_EQ(LmpSelectUnits(lamp, "Lumen", &err), 0);
  EXPECT_EQ(err, 1u);
  const ErrorRecord rec = LastError();
  EXPECT_EQ(rec.module, 1);
  EXPECT_EQ(rec.errClass, 3);
  EXPECT_EQ(rec.number, 23);
  EXPECT_THAT(rec.text, HasSubstr("Lumen"));
  EXPECT_STREQ(LmpGetUnits(lamp, buf, sizeof(buf), &err), "Percent");
  EXPECT_EQ(LmpGetUpperLimit(lamp, &err), 100);
  EXPECT_EQ(LmpSelectUnits(lamp, "percent", &err), 0) << "column names are case-sensitive";
  Close(lamp);
}

TEST_F(LampTest, SelectUnitsOfAColumnWithoutUnitTextIsError26) {
  extraData["Lamp1"] = "";
  WriteKit();
  // Must follow WriteKit, which writes the demo data to the same path and would replace this
  // table. ColumnName lists three columns but ColumnUnit has two entries, so Extra is a known
  // column without a unit text. That separates error 26 from error 23, which an unknown name
  // gives.
  kit.WriteFile("mic/lamp1_kev2.dat",
                "[Lamp1Global]\nDescription=Lamp\n[Lamp1Oper]\nUnits=Voltage\nTableLength=2\nControlName=Control\n"
                "MinCtrl=0\nMaxCtrl=100\nColumnName=Control Voltage Extra\nColumnUnit=- V\nColumnFactor=1 1 1\n"
                "ColumnDivider=1 1 1\nL1=0 0 0\nL2=100 10 50\n");
  LmpHandle* lamp = Open();
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(LmpSelectUnits(lamp, "Extra", &err), 0);
  EXPECT_EQ(LastError().number, 26);
  char buf[32] = {};
  EXPECT_STREQ(LmpGetUnits(lamp, buf, sizeof(buf), &err), "Voltage");
  Close(lamp);
}

TEST_F(LampTest, DemoOptionalFunctions) {
  LmpHandle* lamp = Open();
  ASSERT_NE(lamp, nullptr);
  char buf[8] = "xy";
  // The size passed is 2, although the array is larger, to reach the too-small case: error 17 with
  // the buffer left as it was.
  LmpGetVersion(lamp, buf, 2, &err);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(LastError().number, 17);
  EXPECT_STREQ(buf, "xy") << "a buffer below 3 stays unchanged";
  LmpGetVersion(lamp, buf, sizeof(buf), &err);
  EXPECT_EQ(err, 0u);
  EXPECT_STREQ(buf, "00");
  std::int32_t state = 0;
  LmpGetState(lamp, &state, &err);
  EXPECT_EQ(state, 1);
  // Manual control takes 0 or 1 here, and 2 is refused with -1. The demo lamp accepts 1 without
  // keeping it: the read that follows still gives 0.
  EXPECT_EQ(LmpSetManualControl(lamp, 2, &err), -1);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(LmpSetManualControl(lamp, 1, &err), 0);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(LmpGetManualControl(lamp, &err), 0);
  EXPECT_EQ(LmpGetHrdwError(lamp, &err), 0);
  Close(lamp);
}

// ---------------------------------------------------------------- open errors

TEST_F(LampTest, LedSectionWithoutLedDescriptionFailsWith38AndKeepsTheCount) {
  // The device takes its description from LED1Global, which extraData appends to the data file,
  // and its units table from the demo's Lamp1Oper. An LED section whose description does not
  // mention LED is a mismatch and yields no lamp.
  devices["Lamp1"] = "LEDLAMP=a b M Lamp1Srv LED1Global Lamp1Oper\n";
  extraData["Lamp1"] = "\n[LED1Global]\nDescription=Halogen lamp\n";
  WriteKit("Lamp1=LEDLAMP COM1 0\n");
  kyr::Store(kyr::Shared().lampBrightness, 77);
  EXPECT_EQ(LmpOpn("Lamp1", 0, &err), nullptr);
  EXPECT_EQ(err, 1u);
  const ErrorRecord rec = LastError();
  EXPECT_EQ(rec.module, 1);
  EXPECT_EQ(rec.number, 38);
  // The failed open left the process's count at 0: the next open starts at 0.
  kyr::Store(kyr::Shared().lampBrightness, 77);
  WriteKit();
  LmpHandle* lamp = Open();
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(SharedControl(), 0);
  Close(lamp);
}

TEST_F(LampTest, LedSectionWithLedDescriptionOpens) {
  devices["Lamp1"] = "LEDLAMP=a b M Lamp1Srv LED1Global Lamp1Oper\n";
  extraData["Lamp1"] = "\n[LED1Global]\nDescription=LED lamp 3 W\n";
  WriteKit("Lamp1=LEDLAMP COM1 0\n");
  LmpHandle* lamp = Open();
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(err, 0u);
  Close(lamp);
}

// The LED check works in the other direction too: a section not named as LED is refused when its
// description says LED.
TEST_F(LampTest, OtherLampWithLedDescriptionFailsWith38) {
  devices["Lamp1"] = "OTHER=a b M Lamp1Srv OtherGlobal Lamp1Oper\n";
  extraData["Lamp1"] = "\n[OtherGlobal]\nDescription=White LED\n";
  WriteKit("Lamp1=OTHER COM1 0\n");
  EXPECT_EQ(LmpOpn("Lamp1", 0, &err), nullptr);
  EXPECT_EQ(LastError().number, 38);
}

// A missing description is an error that still returns a lamp. Callers therefore cannot take a set
// error flag to mean a null handle, and must close the lamp they got.
TEST_F(LampTest, MissingDescriptionReturnsTheRecordWithError13) {
  devices["Lamp1"] = "NODESC=a b M Lamp1Srv NoGlobal Lamp1Oper\n";
  WriteKit("Lamp1=NODESC COM1 0\n");
  LmpHandle* lamp = LmpOpn("Lamp1", 0, &err);
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(err, 1u);
  const ErrorRecord rec = LastError();
  EXPECT_EQ(rec.number, 13);
  EXPECT_THAT(rec.text, HasSubstr("Description"));
  Close(lamp);
}

TEST_F(LampTest, OpenErrorsOfTheDataSections) {
  devices["Lamp1"] = "NOUNITS=a b M Lamp1Srv Lamp1Global NoOper\nNOSEC=a b M Lamp1Srv None Lamp1Oper\n"
                     "NOFILE=a b M NoFileSrv Lamp1Global Lamp1Oper\nNOSRV=a b M NoServerSrv Lamp1Global Lamp1Oper\n";
  extraPhys = "[NoFileSrv]\nServer=KyrFakeLampFocus.so\nServerApi=mic\\lf.api\n\n"
              "[NoServerSrv]\nServerApi=mic\\lf.api\nServerData=mic\\lamp1_kev2.dat\n";
  struct Case {
    const char* device;
    std::int32_t number;
  } cases[] = {{"NOUNITS", 13}, {"NOSEC", 11}, {"NOFILE", 10}, {"NOSRV", 7}};
  for (const Case& c : cases) {
    // Only the device chosen in kyr.ini changes between rounds; the next open picks up the
    // rewritten files.
    WriteKit(std::string("Lamp1=") + c.device + " COM1 0\n");
    EXPECT_EQ(LmpOpn("Lamp1", 0, &err), nullptr) << c.device;
    EXPECT_EQ(err, 1u);
    const ErrorRecord rec = LastError();
    EXPECT_EQ(rec.module, 1) << c.device;
    EXPECT_EQ(rec.number, c.number) << c.device;
  }
}

TEST_F(LampTest, ZeroFactorsNeverDivideByZero) {
  WriteKit();
  kit.WriteFile("mic/lamp1_kev2.dat",
                "[Lamp1Global]\nDescription=Lamp\n[Lamp1Oper]\nUnits=Voltage\nTableLength=2\nControlName=Control\n"
                "MinCtrl=0\nMaxCtrl=100\nColumnName=Control Voltage\nColumnUnit=- V\nColumnFactor=0 0\n"
                "ColumnDivider=0 0\nL1=0 0\nL2=100 10\n");
  LmpHandle* lamp = Open();
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(LmpGetUpperLimit(lamp, &err), 0) << "ScaleInt with a zero divider gives 0";
  // With a zero factor and divider the upper limit is 0, so 5 is clamped to 0 before it reaches
  // the table.
  EXPECT_EQ(LmpSetBrightness(lamp, 5, &err), 0);
  EXPECT_EQ(SharedControl(), 0);
  EXPECT_EQ(LmpGetBrightness(lamp, &err), 0);
  char buf[32] = {};
  EXPECT_EQ(LmpBinToAsc(lamp, buf, sizeof(buf), 5, 1, &err), nullptr) << "zero factor: no text, no division";
  EXPECT_EQ(LmpGetCal(lamp, &err), 0);
  Close(lamp);
}

// A negative row count is refused with error 29 during the open, so no lamp with an unusable table
// is handed out.
TEST_F(LampTest, ImpossibleTableLengthFailsTheOpen) {
  extraData["Lamp1"] = "";
  WriteKit();
  kit.WriteFile("mic/lamp1_kev2.dat",
                "[Lamp1Global]\nDescription=Lamp\n[Lamp1Oper]\nUnits=Voltage\nTableLength=-4\n");
  EXPECT_EQ(LmpOpn("Lamp1", 0, &err), nullptr);
  EXPECT_EQ(LastError().number, 29);
}

TEST_F(LampTest, ControlValueOutsideTheTableIsInterpolationError25) {
  LmpHandle* lamp = Open();
  ASSERT_NE(lamp, nullptr);
  // Stores the value directly because LmpSetBrightness would clamp it. The table ends at 255
  // counts, so 300 has no row above it to interpolate towards, and the read gives 0 with error 25.
  kyr::Store(kyr::Shared().lampBrightness, 300);
  EXPECT_EQ(LmpGetBrightness(lamp, &err), 0);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(LastError().number, 25);
  Close(lamp);
}

// ---------------------------------------------------------------- bound

TEST_F(LampTest, BoundOpenReadsTheLampAndItsDescription) {
  // Set before the open because the open itself asks the server for the brightness and the
  // description.
  LfSetResult("GetLamp", 128);
  LfSetAnswer("GetLampDescription", "Halogen 100 W");
  LmpHandle* lamp = Open(1);
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(LmpGetHardwareMode(lamp, &err), 1);
  // Compares the whole log, so an additional server call or a different order during the open
  // fails here.
  EXPECT_EQ(Log(), "Open(Lamp1) 1\nGetLamp() 1\nGetLampDescription(128) 1\n");
  // A bound open takes the brightness from the server, where a first demo open would store 0.
  EXPECT_EQ(SharedControl(), 128);
  EXPECT_EQ(LmpGetBrightness(lamp, &err), 60);
  char buf[64] = {};
  EXPECT_STREQ(LmpGetDescription(lamp, buf, sizeof(buf), &err), "Halogen 100 W");
  Close(lamp);
  EXPECT_THAT(Log(), HasSubstr("Close() 1\n"));
}

TEST_F(LampTest, BoundSetSendsTheControlValueAndMarksTheChange) {
  LmpHandle* lamp = Open(1);
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(LmpSetBrightness(lamp, 90, &err), 90);
  EXPECT_THAT(Log(), HasSubstr("SetLamp(192) 1\n"));
  EXPECT_EQ(kyr::Load(kyr::Shared().lampChg), 2) << "set to 2 also when bound";
  // The result 7 and the output 1 differ from what demo mode would give (1 and 2), which shows
  // that both come from the server.
  LfSetResult("GetLampChng", 7);
  LfSetOutputs("GetLampChng", 1, 0, 0, 0, 0);
  std::int32_t flag = 0;
  EXPECT_EQ(LmpGetChg(lamp, &flag, &err), 7);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(kyr::Load(kyr::Shared().lampChg), 2) << "a bound lamp leaves the shared flag alone";
  Close(lamp);
}

TEST_F(LampTest, BoundReadFailureKeepsTheSharedBrightness) {
  LmpHandle* lamp = Open(1);
  ASSERT_NE(lamp, nullptr);
  // 64 counts equal 30 in Voltage. When the server read fails, the call still returns this last
  // shared value along with the error, so the number alone does not show that the lamp was
  // reached.
  kyr::Store(kyr::Shared().lampBrightness, 64);
  LfSetFailure("GetLamp", 1, 510);
  EXPECT_EQ(LmpGetBrightness(lamp, &err), 30);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(LastError().number, 510);
  EXPECT_EQ(SharedControl(), 64);
  Close(lamp);
}

TEST_F(LampTest, BoundHardwareErrorIsTheClassTwoNumber) {
  LmpHandle* lamp = Open(1);
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(LmpGetHrdwError(lamp, &err), 0);
  // The failure's class decides the result: class 2 returns its number, 812, as the hardware
  // error, while class 3 is reported through err and the result stays 0.
  LfSetFailure("GetLampErr", 2, 812);
  EXPECT_EQ(LmpGetHrdwError(lamp, &err), 812);
  LfSetFailure("GetLampErr", 3, 28);
  EXPECT_EQ(LmpGetHrdwError(lamp, &err), 0);
  EXPECT_EQ(err, 1u);
  LfSetFailure("GetLampErr", 0, 0);
  Close(lamp);
}

TEST_F(LampTest, BoundOptionalFunctions) {
  LfSetAnswer("GetLampVersion", "V1.2");
  LfSetOutputs("GetLampState", 5, 0, 0, 0, 0);
  LfSetResult("GetLampManualControl", 1);
  LmpHandle* lamp = Open(1);
  ASSERT_NE(lamp, nullptr);
  char buf[16] = {};
  LmpGetVersion(lamp, buf, sizeof(buf), &err);
  EXPECT_STREQ(buf, "V1.2");
  std::int32_t state = 0;
  LmpGetState(lamp, &state, &err);
  EXPECT_EQ(state, 5);
  EXPECT_THAT(Log(), HasSubstr("GetLampState(1) 1"));
  EXPECT_EQ(LmpGetManualControl(lamp, &err), 1);
  // The bound set returns 1 for an accepted value, where the demo lamp returned 0.
  EXPECT_EQ(LmpSetManualControl(lamp, 0, &err), 1);
  EXPECT_THAT(Log(), HasSubstr("SetLampManualControl(0) 1"));
  Close(lamp);
}

TEST_F(LampTest, MissingOptionalServerFunctionsAreError28) {
  // Replaces the server map after the kit was written, leaving out five optional tags. The open
  // still succeeds: the description falls back to the data file, and the other four functions
  // report error 28 when they are called.
  kit.WriteFile("mic/lf.api", lftest::ServerApi({"GetLampDescription", "GetLampVersion", "GetLampState",
                                                 "GetLampManualControl", "SetLampManualControl"}));
  LmpHandle* lamp = Open(1);
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(err, 0u) << "the description comes from the data file";
  char buf[64] = {};
  EXPECT_STREQ(LmpGetDescription(lamp, buf, sizeof(buf), &err), "Halogen lamp 12 V 100 W");
  LmpGetVersion(lamp, buf, sizeof(buf), &err);
  EXPECT_EQ(LastError().number, 28);
  std::int32_t state = 0;
  LmpGetState(lamp, &state, &err);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(LastError().number, 28);
  EXPECT_EQ(LmpGetManualControl(lamp, &err), -1);
  EXPECT_EQ(LmpSetManualControl(lamp, 1, &err), -1);
  EXPECT_EQ(LastError().number, 28);
  Close(lamp);
}

// GetLampChng is required, unlike the tags above, so its absence fails the open instead of a later
// call. The error text names the server library.
TEST_F(LampTest, MissingRequiredTagIsError9) {
  kit.WriteFile("mic/lf.api", lftest::ServerApi({"GetLampChng"}));
  EXPECT_EQ(LmpOpn("Lamp1", 1, &err), nullptr);
  const ErrorRecord rec = LastError();
  EXPECT_EQ(rec.number, 9);
  EXPECT_EQ(rec.module, 1);
  EXPECT_THAT(rec.text, HasSubstr("KyrFakeLampFocus"));
}

// Lamp1Global is not an LED section, and its data file describes a halogen lamp, so the mismatch
// comes from the server's own answer. The server is already open by then and has to be closed on
// this path.
TEST_F(LampTest, BoundLedMismatchClosesTheServer) {
  LfSetAnswer("GetLampDescription", "LED 5 W");
  EXPECT_EQ(LmpOpn("Lamp1", 1, &err), nullptr);
  EXPECT_EQ(LastError().number, 38);
  EXPECT_THAT(Log(), HasSubstr("Close() 1"));
}

// The server's own error number, 502, reaches the caller unchanged as the last error.
TEST_F(LampTest, ServerOpenFailureLeavesNoLamp) {
  LfSetResult("Open", 0);
  LfSetFailure("Open", 1, 502);
  EXPECT_EQ(LmpOpn("Lamp1", 1, &err), nullptr);
  EXPECT_EQ(LastError().number, 502);
}

}  // namespace
