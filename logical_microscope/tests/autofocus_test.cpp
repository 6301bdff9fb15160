// Autofocus settings, focus-score server binding and interface.
#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>

#include "logical_microscope/tests/autofocus_test_kit.h"

using ::testing::HasSubstr;
using aftest::AfKitTest;
using aftest::ResetAutofocus;

namespace {

// Checks what surrounds the autofocus searches: how the settings file is read, limited and written
// back, how a focus-score server is bound and opened, and how af_Control treats its commands. A
// test first assigns fixture texts such as settings, afEntry, afServer or ffsApi, then Start
// writes the kit and opens the autofocus. Results are read through the af_ calls, from the files
// on disk and from the call log of the fake server. The objective picked with SelectHole decides
// which table entry getters and setters use. Autofocus state outlives an open, so repeated rounds
// call ResetAutofocus and CloseMicroscope in between.
class AfSettingsTest : public AfKitTest {};

TEST_F(AfSettingsTest, BuiltInTablesServeEveryObjectiveIndex) {
  ASSERT_EQ(Start(aftest::kMag9), 1) << rec.text;
  EXPECT_EQ(af_GetShortRange(), 200);
  EXPECT_EQ(af_GetFarRange(), 1000);
  EXPECT_EQ(af_GetShortSteps(), 10);
  EXPECT_EQ(af_GetFarSteps(), 100);
  EXPECT_EQ(af_GetSensitivity(), 2);
  EXPECT_EQ(af_GetSpeed(), 74);
  EXPECT_EQ(af_GetCoarseLimit(), 10000);
  SelectHole(aftest::kMag0);
  EXPECT_EQ(af_GetShortRange(), 10000);
  EXPECT_EQ(af_GetFarRange(), 50000);
  EXPECT_EQ(af_GetSpeed(), 920);
  SelectHole(aftest::kMag16);
  EXPECT_EQ(af_GetShortRange(), 50);
  EXPECT_EQ(af_GetFarRange(), 250);
  EXPECT_EQ(af_GetSpeed(), 18);
}

// Entries are filled in the order of the lines and the key itself is ignored: "5=40 first" goes to
// entry 0 and "0=20000" to entry 1. Text after the number does no harm.
TEST_F(AfSettingsTest, FileFillsEntriesInKeyOrderAndReplacesValuesOutOfRange) {
  settings =
      "[StepWidth]\n5=40 first\n0=20000\n\n"
      "[NearRange]\n0=300\n1=120\n\n"
      "[FarRange]\n0=1000 ; comment\n1=0\n\n"
      "[Sensitivity]\n0=4\n1=9\n\n"
      "[FocSpeed]\n0=0\n1=16777217\n";
  ASSERT_EQ(Start(aftest::kMag0), 1) << rec.text;
  // entry 0: StepWidth 40 (from key "5"), Sensitivity 4: fine step 20,
  // near steps 300 / 40 = 7, far steps 1000 / 20 = 50.
  EXPECT_EQ(af_GetShortRange(), 300);
  EXPECT_EQ(af_GetShortSteps(), 7);
  EXPECT_EQ(af_GetFarRange(), 1000);
  EXPECT_EQ(af_GetSensitivity(), 4);
  // The fine step is 2 x StepWidth / Sensitivity, here 2 x 40 / 4 = 20 and for entry 1 2 x 1000 /
  // 2 = 1000.
  EXPECT_EQ(af_GetFarSteps(), 50);
  EXPECT_EQ(af_GetSpeed(), 1);
  // entry 1: StepWidth 20000 -> 1000, FarRange 0 -> 50000, Sensitivity
  // 9 -> 2: fine step 1000, near steps 120 / 1000 = 0, far steps 50.
  SelectHole(aftest::kMag1);
  EXPECT_EQ(af_GetShortRange(), 120);
  // The near step count may become 0; unlike the fine step it is not used as a divisor here.
  EXPECT_EQ(af_GetShortSteps(), 0);
  EXPECT_EQ(af_GetFarRange(), 50000);
  EXPECT_EQ(af_GetSensitivity(), 2);
  EXPECT_EQ(af_GetFarSteps(), 50);
  // A speed above the limit becomes 1, as a speed of 0 does; it is not cut to the nearest limit.
  // The largest value accepted is 16777216.
  EXPECT_EQ(af_GetSpeed(), 1);
}

TEST_F(AfSettingsTest, WithoutSensitivitySectionDerivedValuesStayBuiltIn) {
  settings = "[StepWidth]\n0=7\n\n[NearRange]\n0=7000\n\n[FarRange]\n0=700\n";
  ASSERT_EQ(Start(aftest::kMag0), 1) << rec.text;
  EXPECT_EQ(af_GetShortRange(), 7000);
  // Worked out from the file the near count would be 7000 / 7 = 1000, so 10 shows that the
  // built-in count was kept.
  EXPECT_EQ(af_GetShortSteps(), 10);
  EXPECT_EQ(af_GetFarSteps(), 100);
}

TEST_F(AfSettingsTest, FineStepNeverFallsToZero) {
  // 2 x 1 / 3 is 0: the far step count must not divide by it.
  settings = "[StepWidth]\n0=1\n\n[FarRange]\n0=900\n\n[Sensitivity]\n0=3\n";
  ASSERT_EQ(Start(aftest::kMag0), 1) << rec.text;
  // The fine step is raised to 1, which gives 900 / 1 steps.
  EXPECT_EQ(af_GetFarSteps(), 900);
  // The setter works the count out again with the same lower bound, so storing the same
  // sensitivity gives the same 900.
  EXPECT_EQ(af_SetSensitivity(3), 900);
}

TEST_F(AfSettingsTest, SettersKeepRangesAndCloseWritesFourTables) {
  settings = "[StepWidth]\n0=4000\n1=4000\n2=4000\n3=4000\n4=2040\n5=1000\n6=690\n7=110\n8=40\n9=40\n";
  ASSERT_EQ(Start(aftest::kMag9), 1) << rec.text;
  // The range and sensitivity setters return the new step count, which also reveals the value they
  // kept: a range of 0 is replaced by 10000, and 10000 / 40 = 250.
  EXPECT_EQ(af_SetShortRange(100), 2);          // 100 / StepWidth 40
  EXPECT_EQ(af_SetShortRange(0), 250);          // 0 -> 10000
  EXPECT_EQ(af_SetFarRange(400), 10);           // 400 / fine step 40
  EXPECT_EQ(af_SetFarRange(100001), 1250);      // -> 50000
  EXPECT_EQ(af_SetSensitivity(4), 2500);        // fine step 20
  EXPECT_EQ(af_SetSensitivity(0), 1250);        // -> 2
  EXPECT_EQ(af_SetSpeed(0), 9);                 // stores 1, gives the index
  EXPECT_EQ(af_GetSpeed(), 1);
  // The upper limit itself is still accepted, and the close below writes it unchanged.
  EXPECT_EQ(af_SetSpeed(16777216), 9);
  EXPECT_EQ(af_SetCoarseLimit(-5), -5);         // no range check
  EXPECT_EQ(af_GetCoarseLimit(), -5);
  EXPECT_EQ(af_Close(), 1);

  const std::string path = SettingsPath();
  char value[32] = {};
  struct Expected {
    const char* section;
    const char* key;
    const char* value;
  };
  // A changed table is written whole: entry 9 has the last value kept, while entries 0 and 16,
  // which no setter touched, appear with their built-in values.
  const Expected written[] = {
      {"NearRange", "9", "10000"}, {"FarRange", "9", "50000"}, {"Sensitivity", "9", "2"},
      {"FocSpeed", "9", "16777216"}, {"NearRange", "0", "10000"}, {"FocSpeed", "16", "18"},
      {"FarRange", "16", "250"},
  };
  for (const Expected& e : written) {
    plat::GetPrivateProfileString(e.section, e.key, "missing", value, sizeof value, path.c_str());
    EXPECT_STREQ(value, e.value) << e.section << " " << e.key;
  }
  // The text given at the start ends at key 9, so a key 16 could only come from a write by the
  // close.
  plat::GetPrivateProfileString("StepWidth", "16", "missing", value, sizeof value, path.c_str());
  EXPECT_STREQ(value, "missing") << "StepWidth is never written";
  plat::GetPrivateProfileString("NearRangeFast", "0", "missing", value, sizeof value, path.c_str());
  EXPECT_STREQ(value, "missing");
}

TEST_F(AfSettingsTest, CloseWithoutChangesWritesNothing) {
  ASSERT_EQ(Start(), 1) << rec.text;
  EXPECT_EQ(af_Close(), 1);
  // With settings left empty the kit starts without a settings file, so its absence shows that the
  // close did not create one.
  EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
}

// A setting stored when it is accepted survives a program that dies before
// af_Close: the next load (of a process that never closed) reads it. Each
// way a table is set is stored, af_Control's tables too; nothing changed
// writes nothing.
TEST_F(AfSettingsTest, StoredSettingsSurviveAProcessThatNeverCloses) {
  settings = "[StepWidth]\n0=4000\n1=4000\n2=4000\n3=4000\n4=2040\n5=1000\n6=690\n7=110\n8=40\n9=40\n";
  ASSERT_EQ(Start(aftest::kMag9), 1) << rec.text;
  EXPECT_EQ(af_StoreSettings(&rec), 1);
  // Comparing the whole text also catches a rewrite that would keep the values but change the
  // layout.
  EXPECT_EQ(aftest::ReadFile(SettingsPath()), settings) << "nothing changed, nothing written";
  af_SetShortRange(5000);
  af_SetFarRange(7000);
  af_SetSensitivity(5);
  af_SetSpeed(300);
  struct Command {
    std::int32_t set, get, value;
  };
  // Each value lies inside the limits of its table, so it has to come back exactly as it was
  // given.
  const Command commands[] = {{111, 112, 77}, {113, 114, 88}, {117, 118, 999}, {119, 120, 9999}};
  for (const Command& c : commands) {
    std::int32_t value = c.value;
    ASSERT_EQ(af_Control(c.set, &value, &rec), 1) << c.set;
  }
  EXPECT_EQ(af_StoreSettings(&rec), 1);
  EXPECT_EQ(rec.number, 0) << rec.text;

  // Killed: what af_Close would store never reaches the file. The close
  // here only lets the score server go (nothing is marked changed, so it
  // writes nothing, which the file shows).
  const std::string stored = aftest::ReadFile(SettingsPath());
  // Both marks have to be cleared, or the close would write the tables itself and hide a store
  // that did nothing.
  kyr::af::St().changed = false;
  kyr::af::St().changedTables = 0;
  af_Close();
  EXPECT_EQ(aftest::ReadFile(SettingsPath()), stored);
  // Forgets the values in memory, so those read after the next Start can only come from the file.
  kyr::af::St() = kyr::af::State{};
  kyr::af::St().tables = kyr::af::BuiltInTables();
  CloseMicroscope();
  // An empty text keeps the kit from writing its own settings over the file that was just stored.
  settings.clear();
  ASSERT_EQ(Start(aftest::kMag9), 1) << rec.text;
  EXPECT_EQ(af_GetShortRange(), 5000);
  EXPECT_EQ(af_GetFarRange(), 7000);
  EXPECT_EQ(af_GetSensitivity(), 5);
  EXPECT_EQ(af_GetSpeed(), 300);
  for (const Command& c : commands) {
    std::int32_t value = -1;
    ASSERT_EQ(af_Control(c.get, &value, &rec), 1);
    EXPECT_EQ(value, c.value) << c.get;
  }
  SelectHole(aftest::kMag0);
  EXPECT_EQ(af_GetFarRange(), 50000) << "another objective keeps its own";
}

// A settings file that cannot be written is an error naming it.
TEST_F(AfSettingsTest, SettingsTheFileDoesNotTakeAreAnError) {
  ASSERT_EQ(Start(aftest::kMag9), 1) << rec.text;
  // A directory under the name of the settings file makes the write fail, since a directory cannot
  // be opened as a file for writing.
  ASSERT_TRUE(std::filesystem::create_directory(SettingsPath()));
  af_SetShortRange(5000);
  rec = ErrorRecord{};
  EXPECT_EQ(af_StoreSettings(&rec), 0);
  EXPECT_EQ(rec.module, 700);
  EXPECT_EQ(rec.errClass, 3);
  EXPECT_EQ(rec.number, 36);
  EXPECT_THAT(rec.text, HasSubstr("Afoc.ini"));
  std::filesystem::remove(SettingsPath());
  rec = ErrorRecord{};
  // No setter is called in between: the same store succeeds as soon as the path is free.
  EXPECT_EQ(af_StoreSettings(&rec), 1) << "written once the file can be";
  EXPECT_EQ(rec.number, 0);
}

TEST_F(AfSettingsTest, NotConfiguredGivesItsFixedValues) {
  struct Case {
    const char* entry;
    // Expected results in this order: the open, the setters, the range, step and sensitivity
    // getters, the close, and the searches.
    std::int32_t open, setter, getter, close, search;
  };
  const Case cases[] = {
      {"", 0, 1, 2, 1, 0},  // no Autofocus entry: not configured
      {"None COM1 1", 0, 1, 2, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    ResetAutofocus();
    CloseMicroscope();
    afEntry = c.entry;
    // Taken before Start, so the comparison below covers the open as well as the searches.
    const std::int32_t before = FfsPosition();
    EXPECT_EQ(Start(), c.open);
    EXPECT_EQ(af_SetShortRange(100), c.setter);
    EXPECT_EQ(af_SetFarRange(100), c.setter);
    EXPECT_EQ(af_SetSensitivity(3), c.setter);
    EXPECT_EQ(af_SetSpeed(3), c.setter);
    EXPECT_EQ(af_SetCoarseLimit(3), c.setter);
    EXPECT_EQ(af_GetShortRange(), c.getter);
    EXPECT_EQ(af_GetFarRange(), c.getter);
    EXPECT_EQ(af_GetShortSteps(), c.getter);
    EXPECT_EQ(af_GetFarSteps(), c.getter);
    EXPECT_EQ(af_GetSensitivity(), c.getter);
    // Speed and coarse limit answer 0 here, not the 2 of the other getters.
    EXPECT_EQ(af_GetSpeed(), 0);
    EXPECT_EQ(af_GetCoarseLimit(), 0);
    // Cleared after the open, so the check below speaks for the four searches alone.
    rec = ErrorRecord{};
    EXPECT_EQ(af_ShortRangeFocus(0, &rec), c.search);
    EXPECT_EQ(af_FarRangeFocus(0, &rec), c.search);
    EXPECT_EQ(af_FarConstSpeedFocus(&rec), c.search);
    EXPECT_EQ(af_FarCombFocus(0, &rec), c.search);
    EXPECT_EQ(rec.number, 0) << "the error record stays untouched";
    EXPECT_EQ(FfsPosition(), before) << "nothing moves";
    EXPECT_EQ(FfsCallCount("FocOpen"), 0);
    EXPECT_EQ(af_Close(), c.close);
  }
}

// Without a score server (mode 0) the searches do nothing, but the
// settings of the objective in place are kept as with one and written at
// close: a range set is read back after the next open.
TEST_F(AfSettingsTest, ModeZeroKeepsTheSettingsOfEachObjective) {
  // The last field of the entry is the mode; 0 keeps the autofocus configured but without a score
  // server.
  afEntry = "AF COM1 0";
  settings = "[StepWidth]\n0=4000\n1=4000\n2=4000\n3=4000\n4=2040\n5=1000\n6=690\n7=110\n8=40\n9=40\n";
  const std::int32_t before = FfsPosition();
  ASSERT_EQ(Start(aftest::kMag9), 1);
  EXPECT_EQ(af_SetShortRange(400), 10);  // 400 / StepWidth 40
  EXPECT_EQ(af_SetFarRange(20000), 500);  // 20000 / fine step 40
  EXPECT_EQ(af_SetSensitivity(4), 1000);  // fine step 20
  EXPECT_EQ(af_SetSpeed(30), 9);
  EXPECT_EQ(af_GetShortRange(), 400);
  EXPECT_EQ(af_GetFarRange(), 20000);
  EXPECT_EQ(af_GetSensitivity(), 4);
  EXPECT_EQ(af_GetSpeed(), 30);
  SelectHole(aftest::kMag0);
  EXPECT_EQ(af_GetFarRange(), 50000) << "another objective keeps its own";
  rec = ErrorRecord{};
  // In mode 0 a search that does nothing counts as a success, while an autofocus that is not
  // configured answers 0.
  EXPECT_EQ(af_ShortRangeFocus(0, &rec), 1);
  EXPECT_EQ(af_FarCombFocus(0, &rec), 1);
  EXPECT_EQ(rec.number, 0);
  EXPECT_EQ(FfsPosition(), before) << "nothing moves";
  EXPECT_EQ(FfsCallCount("FocOpen"), 0);
  // The close returns 0 in mode 0 although it writes the tables, as the file shows below; the
  // result is no sign of whether settings were saved.
  EXPECT_EQ(af_Close(), 0);

  char value[32] = {};
  plat::GetPrivateProfileString("FarRange", "9", "missing", value, sizeof value, SettingsPath().c_str());
  EXPECT_STREQ(value, "20000");
  ResetAutofocus();
  CloseMicroscope();
  // Left empty so that the next Start reads the stored file and does not replace it.
  settings.clear();  // the file the close wrote
  ASSERT_EQ(Start(aftest::kMag9), 1);
  EXPECT_EQ(af_GetShortRange(), 400);
  EXPECT_EQ(af_GetFarRange(), 20000);
  EXPECT_EQ(af_GetSensitivity(), 4);
}

// Without a score server the open keeps the handles and asks the stand
// nothing: its type and immersion mode matter to a search alone.
TEST_F(AfSettingsTest, ModeZeroOpensWithoutAskingTheStand) {
  afEntry = "AF COM1 0";
  // Takes the steps of Start one by one, because the log has to be copied between opening the
  // microscope and opening the autofocus.
  WriteKit();
  OpenMicroscope();
  const std::string before = FakeCallLog();
  ASSERT_EQ(af_Open(kyr, zdr, tur, &rec), 1);
  // Whatever follows the copied part of the log was caused by af_Open; an empty rest means the
  // stand was not asked.
  EXPECT_EQ(std::string(FakeCallLog()).substr(before.size()), "");
}

// The same 2 is returned when the autofocus is not configured and when the objective index lies
// outside the tables.
TEST_F(AfSettingsTest, ShortRangeBeforeAnyOpenIsTwo) { EXPECT_EQ(af_GetShortRange(), 2); }

TEST_F(AfSettingsTest, ObjectiveIndexOutsideTheTablesIsNeverUsed) {
  // The open succeeds with such an index; it is the later calls that have to refuse it.
  ASSERT_EQ(Start(aftest::kMag18), 1) << rec.text;
  EXPECT_EQ(af_GetShortRange(), 2);
  EXPECT_EQ(af_GetFarSteps(), 2);
  EXPECT_EQ(af_GetSpeed(), 0);
  EXPECT_EQ(af_SetShortRange(100), 0);
  EXPECT_EQ(af_SetSpeed(5), 0);
  // 20 lies within the limits of all four tables, so a refusal can only be due to the objective
  // index.
  std::int32_t value = 20;
  for (std::int32_t command : {111, 112, 113, 114, 117, 118, 119, 120}) {
    rec = ErrorRecord{};
    EXPECT_EQ(af_Control(command, &value, &rec), 0) << command;
    EXPECT_EQ(rec.errClass, 0);
    EXPECT_EQ(rec.number, 65535);
  }
  const std::int32_t before = FfsPosition();
  // The searches report 3/23 where af_Control above gives 0/65535, so callers can tell a wrong
  // objective from a general refusal. The unary plus gives the lambdas one common pointer type.
  for (auto search : {+[](ErrorRecord* r) { return af_ShortRangeFocus(0, r); },
                      +[](ErrorRecord* r) { return af_FarRangeFocus(0, r); },
                      +[](ErrorRecord* r) { return af_FarConstSpeedFocus(r); },
                      +[](ErrorRecord* r) { return af_FarCombFocus(0, r); }}) {
    rec = ErrorRecord{};
    EXPECT_EQ(search(&rec), 0);
    EXPECT_EQ(rec.module, 700);
    EXPECT_EQ(rec.errClass, 3);
    EXPECT_EQ(rec.number, 23);
  }
  EXPECT_EQ(FfsPosition(), before);
  EXPECT_EQ(FfsCallCount("SetZDrivePos"), 0);
  EXPECT_EQ(af_Close(), 1);
  // Refused setters must not mark a table as changed, or the close would create the file.
  EXPECT_FALSE(std::filesystem::exists(SettingsPath())) << "nothing was changed";
}

TEST_F(AfSettingsTest, DemoKitSettingsAreWithinTheirRanges) {
  settings = aftest::ReadFile(std::string(QZ_DEMO_KIT_DIR) + "/mic/Afoc.ini");
  ASSERT_FALSE(settings.empty());
  // The file is written here already, because the limits are checked before Start writes the kit.
  const std::string path = kit.WriteFile("mic/Afoc.ini", settings);
  for (const kyr::af::SettingsSection& section : kyr::af::kSections) {
    for (int i = 0; i < kyr::af::kObjectiveCount; ++i) {
      const std::string key = std::to_string(i);
      // A missing key reads as -1, so wherever the low limit is 0 or more it fails the check just
      // as a bad value does.
      const std::int32_t v = plat::GetPrivateProfileInt(section.name, key.c_str(), -1, path.c_str());
      EXPECT_GE(v, section.low) << section.name << " " << key;
      EXPECT_LE(v, section.high) << section.name << " " << key;
    }
  }
  ASSERT_EQ(Start(aftest::kMag9), 1) << rec.text;
  // Step counts come from integer division and can end at 0 when a step is wider than its range;
  // the demo values must not do that.
  EXPECT_GT(af_GetShortSteps(), 0);
  EXPECT_GT(af_GetFarSteps(), 0);
}

// The demo kit configures the autofocus in demo mode: it opens and
// answers without a score server and moves nothing.
TEST(AfDemoKitTest, AutofocusRunsWithoutAScoreServer) {
  qztest::TestEnv env;
  kyrtest::IsolatedSharedState sharedState;
  const std::string root = env.dir().Path("kit");
  // Works on a copy, since the autofocus can write its settings file and the kit itself must stay
  // as it is.
  std::filesystem::copy(QZ_DEMO_KIT_DIR, root, std::filesystem::copy_options::recursive);
  ASSERT_TRUE(qztest::TempKit::SetRegistry(root.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
  // This test has no fixture to do it, so the shared autofocus state is reset at both ends by
  // hand.
  ResetAutofocus();
  std::uint32_t err = 0;
  KyrHandle* kyr = KyrOpn(&err);
  ASSERT_NE(kyr, nullptr);
  auto* zdr = static_cast<ZdrHandle*>(KyrGetComponentHandle(kyr, "Focus", &err));
  auto* tur = static_cast<TurHandle*>(KyrGetComponentHandle(kyr, "Turret", &err));
  const std::int32_t before = ZdrGetPos(zdr, 2, &err);
  ErrorRecord rec{};
  EXPECT_EQ(af_Open(kyr, zdr, tur, &rec), 1);
  EXPECT_EQ(af_GetShortRange(), 3450) << "mode 0 keeps the settings of the objective in place (5x, class 6)";
  EXPECT_EQ(af_ShortRangeFocus(0, &rec), 1);
  EXPECT_EQ(af_FarCombFocus(0, &rec), 1);
  std::int32_t mode = -1;
  EXPECT_EQ(af_Control(104, &mode, &rec), 1);
  EXPECT_EQ(rec.number, 0);
  char description[64] = {};
  EXPECT_STREQ(af_GetDescription(description, sizeof description, &rec), "Camera focus score");
  EXPECT_EQ(af_IsExtended(), 0);
  EXPECT_EQ(ZdrGetPos(zdr, 2, &err), before);
  // The server section binds the four required tags once a server is installed.
  char api[kyr::kPathSize] = {};
  // Only the text of the api file is checked here, which needs no installed server.
  GetZovServerApi("Autofocus", api, sizeof api);
  for (const char* tag : {"FocOpen", "FocClose", "FocReadScore", "FocIsEnabled"}) {
    char name[64] = {};
    plat::GetPrivateProfileString("ServerApi", tag, "", name, sizeof name, api);
    EXPECT_STRNE(name, "") << tag;
  }
  // Closed before the microscope, whose focus and turret handles the autofocus was given.
  EXPECT_EQ(af_Close(), 0) << "mode 0";
  KyrClo(kyr, &err);
  ResetAutofocus();
}

// ---- binding and opening

class AfOpenTest : public AfKitTest {};

TEST_F(AfOpenTest, BindingErrorsNameTheirCause) {
  struct Case {
    const char* name;
    std::string server;
    std::string api;
    std::int32_t number;
    const char* text;
  };
  const std::string data = "ServerData=mic\\af.dat\n";
  // Each row breaks one condition of the binding. A library that cannot be found gives 39, while a
  // file that exists but is no library, here the data file, gives 8; a missing required function
  // gives 9 and names the server.
  const Case cases[] = {
      {"no data file", "Server=FakeFocusScore.so\nServerApi=mic\\ffs.api", aftest::FfsApi(), 10, "Autofocus"},
      {"no api file", "Server=FakeFocusScore.so\n" + data, aftest::FfsApi(), 6, "Autofocus"},
      {"no server", "ServerApi=mic\\ffs.api\n" + data, aftest::FfsApi(), 7, "Autofocus"},
      {"not installed", "Server=NoSuchScore.so\nServerApi=mic\\ffs.api\n" + data, aftest::FfsApi(), 39,
       "NoSuchScore.so"},
      {"not a library", "Server=mic\\af.dat\nServerApi=mic\\ffs.api\n" + data, aftest::FfsApi(), 8, "af.dat"},
      {"required tag missing", "Server=FakeFocusScore.so\nServerApi=mic\\ffs.api\n" + data,
       aftest::FfsApi({"FocReadScore"}), 9, "FakeFocusScore.so"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetAutofocus();
    CloseMicroscope();
    // Both texts have to be in place before Start, which writes them into the kit and binds from
    // there.
    afServer = c.server;
    ffsApi = c.api;
    rec = ErrorRecord{};
    EXPECT_EQ(Start(), 0);
    EXPECT_EQ(rec.module, 700);
    EXPECT_EQ(rec.errClass, 3);
    EXPECT_EQ(rec.number, c.number);
    EXPECT_THAT(rec.text, HasSubstr(c.text));
    // The log is not reset between the rows, so 0 shows that none of them got as far as opening
    // the server.
    EXPECT_EQ(FfsCallCount("FocOpen"), 0);
  }
}

TEST_F(AfOpenTest, MissingOptionalTagsStillBind) {
  // Only functions that a later call may do without are left out here; a missing FocReadScore
  // already stops the open.
  ffsApi = aftest::FfsApi({"FocGetScoreList", "FocControl"});
  EXPECT_EQ(Start(), 1) << rec.text;
  EXPECT_EQ(FfsCallCount("FocOpen"), 1);
}

TEST_F(AfOpenTest, FocOpenResultsMapToTheirMessages) {
  struct Case {
    std::int32_t result, open, module, number;
  };
  // Only 1 means success. The rows for -2, -3 and -18 fit 38 minus the result, so -18 gives 56,
  // while -19, -20 and -26 share 57. Results without a message of their own, such as 0, 2 or -28,
  // are reported as module 701, number 101, with an empty text.
  const Case cases[] = {
      {1, 1, 0, 0},     {-1, 0, 700, 10},  {-2, 0, 700, 40},  {-3, 0, 700, 41},  {-18, 0, 700, 56},
      {-19, 0, 700, 57}, {-20, 0, 700, 57}, {-26, 0, 700, 57}, {-27, 0, 700, 58}, {-28, 0, 701, 101},
      {0, 0, 701, 101}, {2, 0, 701, 101},  {6, 0, 701, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    ResetAutofocus();
    CloseMicroscope();
    FfsReset();
    FfsSetOpenResult(c.result);
    rec = ErrorRecord{};
    EXPECT_EQ(Start(), c.open);
    EXPECT_EQ(rec.module, c.module);
    EXPECT_EQ(rec.number, c.number);
    if (c.module == 701) {
      EXPECT_EQ(rec.errClass, 3);
      EXPECT_STREQ(rec.text, "") << "no message is loaded";
    }
    if (c.number == 10) {
      EXPECT_THAT(rec.text, HasSubstr("Autofocus"));
    }
    if (c.number == 57) {
      EXPECT_THAT(rec.text, HasSubstr("trigger channel test"));
    }
    // A failed open reads no scores.
    std::int32_t score = -1;
    if (c.open == 0) {
      // Reading a score without an open server still succeeds and delivers 0; the -1 set before
      // shows that the value was really written.
      EXPECT_EQ(af_Control(8, &score, &rec), 1);
      EXPECT_EQ(score, 0);
      EXPECT_EQ(FfsCallCount("FocReadScore"), 0);
    }
  }
}

TEST_F(AfOpenTest, SecondOpenClosesTheClientAndOpensTheFreshBinding) {
  ASSERT_EQ(Start(), 1) << rec.text;
  rec = ErrorRecord{};
  EXPECT_EQ(af_Open(kyr, zdr, tur, &rec), 1);
  EXPECT_EQ(rec.number, 0);
  // The order matters: the old client is closed before the new one opens, so two are never open at
  // once.
  EXPECT_EQ(FfsCallLog(), std::string("FocOpen(0)\nFocClose()\nFocOpen(0)\n"));
  std::int32_t score = 0;
  FfsSetSpecimen(0, 1, 0, 1234.9, 0);
  EXPECT_EQ(af_Control(8, &score, &rec), 1);
  // Scores are cut, not rounded: 1234.9 is read as 1234.
  EXPECT_EQ(score, 1234);
  EXPECT_EQ(af_Close(), 1);
  // One close from the second open and one from af_Close, so each FocOpen has its counterpart.
  EXPECT_EQ(FfsCallCount("FocClose"), 2);
  EXPECT_EQ(af_Control(8, &score, &rec), 1);
  EXPECT_EQ(score, 0) << "closed: no score";
}

TEST_F(AfOpenTest, FrameGrabberServerNeedsTheExtendedOpen) {
  // This description is what makes the component extended; the plain open then refuses it without
  // calling the server.
  afDescription = "MatroxAutofocus";
  ASSERT_EQ(Start(), 0);
  EXPECT_EQ(FfsCallCount("FocOpen"), 0);
  EXPECT_EQ(af_IsExtended(), 1);
  EXPECT_EQ(af_OpenEx(kyr, zdr, tur, 77, &rec), 1) << rec.text;
  // The extra argument of af_OpenEx reaches FocOpen unchanged, where the plain open passes 0.
  EXPECT_EQ(FfsCallLog(), std::string("FocOpen(77)\n"));

  const std::int32_t video[4] = {1, 2, 3, 4};
  // Starts as a valid pointer, so the check for null below proves that a refused call clears it.
  void* handle = &rec;
  EXPECT_EQ(af_GetVideoHandle(&handle, 2, video), 0);
  EXPECT_EQ(handle, nullptr);
  ASSERT_EQ(af_GetVideoHandle(&handle, 1, video), 1);
  ASSERT_NE(handle, nullptr);
  // The handle points to storage other than the caller's array but with the same content, as the
  // last element shows.
  EXPECT_NE(handle, static_cast<const void*>(video));
  EXPECT_EQ(static_cast<std::int32_t*>(handle)[3], 4);
}

TEST_F(AfOpenTest, ExtendedComponentWithoutPortRunsItsServerInModeZero) {
  afDescription = "MatroxAutofocus";
  // Mode 0 otherwise leaves the score server closed; for an extended component it is opened all
  // the same, even with no port named.
  afEntry = "AF None 0";
  WriteKit();
  OpenMicroscope();
  EXPECT_EQ(af_OpenEx(kyr, zdr, tur, 5, &rec), 1) << rec.text;
  EXPECT_EQ(FfsCallLog(), std::string("FocOpen(5)\n"));
}

TEST_F(AfOpenTest, PlainComponentIsNotExtended) {
  ASSERT_EQ(Start(), 1);
  EXPECT_EQ(af_IsExtended(), 0);
  const std::int32_t video[4] = {1, 2, 3, 4};
  void* handle = &rec;
  // The same request succeeds for an extended component, so the refusal depends on the component
  // and not on the arguments.
  EXPECT_EQ(af_GetVideoHandle(&handle, 1, video), 0);
  EXPECT_EQ(handle, nullptr);
}

TEST_F(AfOpenTest, DescriptionMustFitTheBuffer) {
  ASSERT_EQ(Start(), 1);
  char buf[17] = {};  // "Simulated camera" is 16 characters
  EXPECT_EQ(af_GetDescription(buf, sizeof buf, &rec), buf);
  EXPECT_STREQ(buf, "Simulated camera");
  rec = ErrorRecord{};
  // A buffer of 16 has no room for the terminating zero. The call then returns null and reports an
  // error; it does not hand back a shortened text.
  EXPECT_EQ(af_GetDescription(buf, 16, &rec), nullptr);
  EXPECT_EQ(rec.module, 700);
  EXPECT_EQ(rec.errClass, 3);
  EXPECT_EQ(rec.number, 4);
}

// ---- af_Control

class AfControlTest : public AfKitTest {
 protected:
  // Reads the key straight from the data file, past af_Control, so a test can see what was really
  // stored. A missing key gives an empty text.
  std::string OperValue(const char* key) {
    char value[64] = {};
    const std::string path = kit.root() + "/mic/af.dat";
    plat::GetPrivateProfileString("AutoFocusOperData", key, "", value, sizeof value, path.c_str());
    return value;
  }
  // The defaults are the error that af_Control gives for a refused command. The record is cleared
  // afterwards, so one failure cannot satisfy the check of the next.
  void ExpectFailure(std::int32_t errClass = 0, std::int32_t number = 65535) {
    EXPECT_EQ(rec.module, 700);
    EXPECT_EQ(rec.errClass, errClass);
    EXPECT_EQ(rec.number, number);
    rec = ErrorRecord{};
  }
};

TEST_F(AfControlTest, TextCommandsCheckWhatTheyWrite) {
  ASSERT_EQ(Start(), 1) << rec.text;
  struct Case {
    std::int32_t write;
    std::int32_t read;
    const char* key;
    const char* good;
    const char* bad;
  };
  // The digitizer is accepted in two forms, M_DEV12 and M_DEV=3, but not as M_DEV0 or without the
  // M_ prefix. The video format row has no refused value, so that check is skipped for it.
  const Case cases[] = {
      {101, 102, "TriggerChannel", "COM2", "COM3"},
      {105, 106, "SystemType", "M_SYSTEM_ORION", "M_SYSTEM_OTHER"},
      {107, 108, "DigitizerNumber", "M_DEV12", "M_DEV0"},
      {107, 108, "DigitizerNumber", "M_DEV=3", "DEV1"},
      {109, 110, "VideoFormat", "CCIR", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    if (c.bad != nullptr) {
      const std::string before = OperValue(c.key);
      EXPECT_EQ(af_Control(c.write, const_cast<char*>(c.bad), &rec), 0);
      ExpectFailure();
      // A refused text must leave the earlier one in the file.
      EXPECT_EQ(OperValue(c.key), before);
    }
    EXPECT_EQ(af_Control(c.write, const_cast<char*>(c.good), &rec), 1);
    EXPECT_EQ(OperValue(c.key), c.good);
    char text[261] = {};
    EXPECT_EQ(af_Control(c.read, text, &rec), 1);
    EXPECT_STREQ(text, c.good);
    // A read command without a buffer is refused with the same error as a bad text.
    EXPECT_EQ(af_Control(c.read, nullptr, &rec), 0);
    ExpectFailure();
  }
}

TEST_F(AfControlTest, TableCommandsKeepTheirLimits) {
  ASSERT_EQ(Start(aftest::kMag12), 1) << rec.text;
  struct Case {
    std::int32_t set, get, given, kept;
  };
  // Values outside the limits move to the nearest one and the command still returns 1: 3 becomes 6
  // and 200000 becomes 100000. The range setters differ, as they replace such a value by a fixed
  // one.
  const Case cases[] = {
      {111, 112, 3, 6},   {111, 112, 500, 200}, {111, 112, 77, 77},     {113, 114, 5, 6},
      {113, 114, 201, 200}, {117, 118, 0, 1},   {117, 118, 10001, 10000}, {119, 120, 200000, 100000},
      {119, 120, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    std::int32_t value = c.given;
    EXPECT_EQ(af_Control(c.set, &value, &rec), 1);
    // Overwritten so that a get command that stores nothing cannot pass with the value just given.
    value = -1;
    EXPECT_EQ(af_Control(c.get, &value, &rec), 1);
    EXPECT_EQ(value, c.kept);
  }
  SelectHole(aftest::kMag0);
  std::int32_t value = 0;
  EXPECT_EQ(af_Control(112, &value, &rec), 1);
  EXPECT_EQ(value, 50) << "other objectives keep theirs";
}

TEST_F(AfControlTest, ServerCommandsReachFocControl) {
  ASSERT_EQ(Start(), 1) << rec.text;
  std::int32_t roi[4] = {1, 2, 3, 4};
  // These commands go to the server one to one. Command 3 is not among them; its ROI is written to
  // the data file.
  for (std::int32_t command : {1, 2, 4, 5, 6, 7}) EXPECT_EQ(af_Control(command, roi, &rec), 1) << command;
  EXPECT_EQ(FfsCallLog(), std::string("FocOpen(0)\nFocControl(1)\nFocControl(2)\nFocControl(4)\nFocControl(5)\n"
                                      "FocControl(6)\nFocControl(7)\n"));
  FfsSetControlResult(116, 42);
  // The server's own result is passed on as it is, be it 42 or the negative one below, so callers
  // must not expect only 0 or 1.
  EXPECT_EQ(af_Control(116, roi, &rec), 42);
  FfsSetControlResult(121, -3);
  EXPECT_EQ(af_Control(121, roi, &rec), -3);
  EXPECT_EQ(af_Control(999, roi, &rec), 0);
  ExpectFailure();
}

TEST_F(AfControlTest, ScanModeNeedsTheServersConsent) {
  ASSERT_EQ(Start(), 1) << rec.text;
  std::int32_t mode = 1;
  EXPECT_EQ(af_Control(103, &mode, &rec), 1);
  mode = -1;
  EXPECT_EQ(af_Control(104, &mode, &rec), 1);
  EXPECT_EQ(mode, 1);
  // From here on the server refuses, and the stored mode may change only after it has agreed.
  FfsSetScanModeAnswer(0);
  mode = 0;
  EXPECT_EQ(af_Control(103, &mode, &rec), 0);
  ExpectFailure(2, 818);
  EXPECT_EQ(af_Control(104, &mode, &rec), 1);
  EXPECT_EQ(mode, 1) << "refused: the scan mode stays";
}

TEST_F(AfControlTest, CommandsNeedingAMissingFocControlFail) {
  ffsApi = aftest::FfsApi({"FocControl"});
  ASSERT_EQ(Start(), 1) << rec.text;
  std::int32_t data[4] = {};
  for (std::int32_t command : {1, 2, 4, 5, 116}) {
    EXPECT_EQ(af_Control(command, data, &rec), 0) << command;
    ExpectFailure();
  }
  // Without FocControl the mode change fails like a refusal by the server, with 2/818, and not
  // with the general error of the commands above.
  EXPECT_EQ(af_Control(103, data, &rec), 0);
  ExpectFailure(2, 818);
  FfsSetSpecimen(0, 1, 0, 99, 0);
  EXPECT_EQ(af_Control(8, data, &rec), 1);
  EXPECT_EQ(data[0], 99) << "reading a score needs no FocControl";
}

TEST_F(AfControlTest, RoiComesFromTheFileWithoutABinding) {
  ASSERT_EQ(Start(), 1) << rec.text;
  const std::int32_t roi[4] = {5, -6, 700, 800};
  EXPECT_EQ(af_Control(3, const_cast<std::int32_t*>(roi), &rec), 1);
  EXPECT_EQ(OperValue("ROI"), "5 -6 700 800");
  // After the close no server is bound, so command 2 takes the ROI from the data file and no
  // longer from FocControl.
  EXPECT_EQ(af_Close(), 1);
  std::int32_t read[4] = {};
  EXPECT_EQ(af_Control(2, read, &rec), 1);
  EXPECT_EQ(read[1], -6);
  EXPECT_EQ(read[3], 800);
  // Only three of the four numbers are present; an incomplete ROI is an error and is not filled
  // up.
  kit.WriteFile("mic/af.dat", "[AfGlobal]\nDescription=x\n[AutoFocusOperData]\nROI=1 2 3\n");
  EXPECT_EQ(af_Control(2, read, &rec), 0);
  ExpectFailure();
}

TEST_F(AfControlTest, ModeZeroDoesNothing) {
  afEntry = "AF COM1 0";
  ASSERT_EQ(Start(), 1);
  // Mode 0 is decided before the command and the pointer are looked at, so even an unknown command
  // with null returns 1.
  EXPECT_EQ(af_Control(999, nullptr, &rec), 1);
  EXPECT_EQ(rec.number, 0);
  EXPECT_EQ(FfsCallLog(), std::string());
}

TEST_F(AfControlTest, SampleOutsideTheListIsZero) {
  ASSERT_EQ(Start(), 1);
  // An open alone records no samples, so index 0 is already past the end of the list and gives 0,
  // just like a negative index.
  EXPECT_EQ(af_GetNumberOfData(), 0);
  EXPECT_EQ(af_GetData(0), 0);
  EXPECT_EQ(af_GetData(-1), 0);
}

}  // namespace
