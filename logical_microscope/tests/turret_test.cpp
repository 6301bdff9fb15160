// The objective turret: choice and open of "Turret", "Turret2" and
// "AutoTurret", positions between control values and the selected unit,
// the shared-state emulation and the calls into a bound server.
#include <climits>
#include <filesystem>
#include <tuple>

#include "logical_microscope/tests/turret_test_kit.h"

namespace {

using kyrtest::TurretKitTest;

// Runs the exported turret functions against a temporary kit and checks return values, err, the
// last error record, the shared state and the fake server's log. OpenDemo opens in mode 0, where
// positions live in the shared state; OpenBound opens in mode 1, where they come from the fake
// server. The kit, and for bound handles the scripted answers, must be in place before TurOpn,
// because the open already reads both. In the "Turret" data the hole is 7 minus the control value,
// so control value 2 is hole 5. Tests change the shared state behind the handle through S() to
// show which source a function uses.
class TurretTest : public TurretKitTest {
 protected:
  // EXPECT is used because gtest's ASSERT macros need a function returning void. The callers
  // therefore check the handle with ASSERT_NE before they use it.
  TurHandle* OpenDemo(const char* standName = "KEV2", const std::string& data = kyrtest::kNosepieceData) {
    WriteTurretKit("Turret=DEV COM1 0", standName, data);
    TurHandle* h = TurOpn("Turret", 0, &err);
    EXPECT_EQ(err, 0u) << LastErrorCode();
    return h;
  }

  // A bound "Turret" whose server reports 6 holes and control value 3.
  TurHandle* OpenBound(const std::string& omitTags = "") {
    WriteTurretKit("Turret=DEV COM1 1", "KEV2", kyrtest::kNosepieceData, omitTags);
    // Both answers are scripted before TurOpn, which asks for them. The hole count must agree with
    // the six rows of the data; five holes would end the open with 3/3/35.
    FakeSetResult("GetMaxTurretHoles", 6);
    FakeSetResult("GetActiveLens", 3);
    TurHandle* h = TurOpn("Turret", 1, &err);
    EXPECT_EQ(err, 0u) << LastErrorCode();
    return h;
  }

  // This is a reference to the live state, not a snapshot, so a test can both watch and overwrite
  // what the turret functions use.
  static kyr::SharedState& S() { return kyr::Shared(); }
};

// The last digit of a configuration line is the mode. A turret that stands alone keeps its own
// mode, 3 included. With two entries, both 0 give "Turret" in mode 0, one non-zero mode picks that
// turret, and two non-zero modes give "AutoTurret"; the pair reports mode 1 even where the entry
// says 2 or 3.
TEST_F(TurretTest, OpenParamsChooseTheTurretAndItsMode) {
  struct Case {
    const char* configuration;
    std::int32_t result;
    const char* name;
    std::int32_t mode;
  } cases[] = {
      {"Lamp1=DEV COM1 0", 0, "", 0},
      {"Turret=DEV COM1 0", 1, "Turret", 0},
      {"Turret2=DEV COM1 3", 1, "Turret2", 3},
      {"Turret=DEV COM1 0\nTurret2=DEV COM1 0", 1, "Turret", 0},
      {"Turret=DEV COM1 0\nTurret2=DEV COM1 2", 1, "Turret2", 1},
      {"Turret=DEV COM1 2\nTurret2=DEV COM1 0", 1, "Turret", 1},
      {"Turret=DEV COM1 2\nTurret2=DEV COM1 3", 1, "AutoTurret", 1},
  };
  for (const Case& c : cases) {
    WriteKit(c.configuration);
    // The junk start values show that both outputs are written even when no turret is configured:
    // the name becomes empty and the mode 0.
    char name[51] = "junk";
    std::int32_t mode = -5;
    EXPECT_EQ(TurGetOpnParams(name, sizeof name, &mode), c.result) << c.configuration;
    EXPECT_STREQ(name, c.name) << c.configuration;
    EXPECT_EQ(mode, c.mode) << c.configuration;
  }
  // The kit of the last case is still in place, so the full name is "AutoTurret". Five bytes hold
  // four characters and the terminator, and the cut name still counts as success.
  char small[5] = "";
  std::int32_t mode = 0;
  EXPECT_EQ(TurGetOpnParams(small, sizeof small, &mode), 1);
  EXPECT_STREQ(small, "Auto") << "the name is cut to the buffer";
}

TEST_F(TurretTest, OpenRefusesOtherNamesAndAnUnboundAutoTurret) {
  WriteTurretKit("Turret=DEV COM1 0");
  const struct {
    const char* name;
    std::int32_t mode;
  } cases[] = {{"turret", 0}, {"AutoTurret", 0}, {"Turret3", 1}, {nullptr, 0}};
  // Names are matched with their case. "AutoTurret" is refused in mode 0 although it is a known
  // name, and a null name ends in the same parameter error instead of being read.
  for (const auto& c : cases) {
    EXPECT_EQ(TurOpn(c.name, c.mode, &err), nullptr) << (c.name ? c.name : "NULL");
    EXPECT_EQ(err, 1u);
    EXPECT_EQ(LastErrorCode(), "3/3/17");
  }
}

TEST_F(TurretTest, DemoModeSeedsTheSharedStateAndTranslatesPositions) {
  TurHandle* h = OpenDemo();
  ASSERT_NE(h, nullptr);
  // No server is bound here, so the id comes from TurretID=1 in the data file.
  EXPECT_EQ(kyr::Load(S().turId), 1);
  EXPECT_EQ(kyr::Load(S().turPos), 2) << "InitialControlValue";
  EXPECT_EQ(TurGetPos(h, &err), 5) << "hole of control value 2";
  EXPECT_EQ(TurGetLowLimit(nullptr, &err), 1);
  EXPECT_EQ(TurGetUpperLimit(h, &err), 6);
  EXPECT_EQ(TurGetHardwareMode(h, &err), 0);

  // Hole 3 stands in row O4=3,4, so the move stores control value 4.
  EXPECT_EQ(TurSetPos(h, 3, &err), 1);
  EXPECT_EQ(kyr::Load(S().turPos), 4) << "the shared state keeps the control value";
  EXPECT_EQ(TurGetPos(h, &err), 3);
  std::int32_t pos = -1, immDry = -1, id = -1;
  // A move marks the position as changed with the value 2. The mode and id flags stay 0 because
  // nothing has touched them.
  EXPECT_EQ(TurGetChg(h, &pos, &immDry, &id, &err), 1);
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(immDry, 0);
  EXPECT_EQ(id, 0);
  TurGetChg(h, &pos, &immDry, &id, &err);
  EXPECT_EQ(pos, 0) << "read and cleared";

  // Six rows end at hole 6, so hole 7 has no control value; the move is refused before the shared
  // position changes.
  EXPECT_EQ(TurSetPos(h, 7, &err), 0);
  EXPECT_EQ(LastErrorCode(), "3/3/16");
  EXPECT_EQ(kyr::Load(S().turPos), 4);

  // Units: control values instead of holes; the column comes along.
  EXPECT_EQ(TurSelectUnits(h, "Control", &err), 1);
  char units[30] = {};
  EXPECT_STREQ(TurGetUnits(h, units, sizeof units, &err), "Control");
  EXPECT_EQ(TurGetPos(h, &err), 4);
  // "Hole" is no column, "control" differs in case, and "Lens" is a real column that is still not
  // accepted as a unit.
  for (const char* bad : {"Hole", "control", "Lens"}) {
    EXPECT_EQ(TurSelectUnits(h, bad, &err), 0) << bad;
    EXPECT_EQ(LastErrorCode(), "3/3/17");
  }
  EXPECT_STREQ(TurGetUnits(h, units, sizeof units, &err), "Control") << "a refused unit changes nothing";
  EXPECT_EQ(TurSelectUnits(h, "HoleID", &err), 1);
  EXPECT_EQ(TurGetPos(h, &err), 3);

  // A second handle of this process does not seed the shared state again.
  TurHandle* second = TurOpn("Turret", 0, &err);
  ASSERT_NE(second, nullptr);
  // A renewed seed would have put InitialControlValue, 2, back here and lost the move to control
  // value 4.
  EXPECT_EQ(kyr::Load(S().turPos), 4);
  TurClo(second, &err);
  TurClo(h, &err);
  EXPECT_EQ(err, 0u);
}

TEST_F(TurretTest, OpenReadsTheRowsInOrderAndNamesTheFirstMissingElement) {
  // Each change replaces the first match, which lies in the "Turret" part of the data. A text that
  // is not found makes std::string::replace throw, so a stale edit cannot pass unnoticed.
  const auto edit = [](std::initializer_list<std::pair<const char*, const char*>> changes) {
    std::string data = kyrtest::kNosepieceData;
    for (const auto& [from, to] : changes) data.replace(data.find(from), std::string(from).size(), to);
    return data;
  };
  // The first two cases carry two defects each. The error must name O1, which shows that the unit
  // element of row 1 is read before row 2 is looked for; a check of all rows first would name O2.
  const struct {
    const char* what;
    std::string data;
    const char* entry;
  } cases[] = {
      {"unit column unknown, row 2 missing", edit({{"Units=HoleID", "Units=Hole"}, {"O2=5,2,", "X2=5,2,"}}), "O1"},
      {"row 1 without its unit element, row 2 missing",
       edit({{"Units=HoleID", "Units=Lens"}, {"O1=6,1,731003,6,0,1,45000,4,0,20,35,0,60,0,0,1,1", "O1=6,1"},
             {"O2=5,2,", "X2=5,2,"}}),
       "O1"},
      {"row 3 missing", edit({{"O3=4,3,", "X3=4,3,"}}), "O3"},
  };
  for (const auto& c : cases) {
    WriteTurretKit("Turret=DEV COM1 0", "KEV2", c.data);
    EXPECT_EQ(TurOpn("Turret", 0, &err), nullptr) << c.what;
    // Fetching the record clears it, so it is taken once and its fields are checked on the copy.
    const ErrorRecord rec = LastError();
    EXPECT_EQ(rec.module, 3) << c.what;
    EXPECT_EQ(rec.number, 13) << c.what;
    // The blank after the entry name keeps "O1" from also matching a longer name such as "O10".
    EXPECT_NE(std::string(rec.text).find(std::string("entry ") + c.entry + " "), std::string::npos)
        << c.what << ": " << rec.text;
  }
}

TEST_F(TurretTest, ControlValueZeroIsNoPositionAndAnUnknownOneALogicalError) {
  TurHandle* h = OpenDemo();
  ASSERT_NE(h, nullptr);
  // Control value 0 and the unknown value 99 both give position 0. The difference shows in err
  // alone, which stays 0 for the first and becomes 1 for the second.
  kyr::Store(S().turPos, 0);
  EXPECT_EQ(TurGetPos(h, &err), 0);
  EXPECT_EQ(err, 0u);
  kyr::Store(S().turPos, 99);
  EXPECT_EQ(TurGetPos(h, &err), 0);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(LastErrorCode(), "3/3/16");
  // A relative move starts from the current position, so it fails with the same error when that
  // position is not in the table.
  EXPECT_EQ(TurSetPosRel(h, 1, &err), 0);
  EXPECT_EQ(LastErrorCode(), "3/3/16");
  TurClo(h, &err);
}

TEST_F(TurretTest, RelativeMovesWrapOnceAndRefuseMoreThanATurn) {
  TurHandle* h = OpenDemo();
  ASSERT_NE(h, nullptr);
  // Moves count in control values even though the selected unit is HoleID. From 6 one step leads
  // to 7, which wraps to 1; from 2 a full turn of 6 gives 8 and wraps back to 2; from 1 one step
  // back gives 0 and wraps to 6.
  const struct {
    std::int32_t startControl;
    std::int32_t count;
    std::int32_t control;
  } moves[] = {{6, 1, 1}, {1, -1, 6}, {2, 6, 2}, {1, -6, 1}, {3, 4, 1}, {5, -2, 3}};
  for (const auto& m : moves) {
    kyr::Store(S().turPos, m.startControl);
    // The flag is cleared before each move, so the 2 found afterwards comes from this move.
    kyr::Store(S().turPosChg, 0);
    EXPECT_EQ(TurSetPosRel(h, m.count, &err), 1) << m.startControl << " " << m.count;
    EXPECT_EQ(kyr::Load(S().turPos), m.control) << m.startControl << " " << m.count;
    EXPECT_EQ(kyr::Load(S().turPosChg), 2);
  }
  // A count of 0 is refused like one beyond a full turn. INT_MIN has no positive counterpart in 32
  // bits, so a range check through its absolute value would overflow.
  for (std::int32_t count : {0, 7, -7, INT_MIN}) {
    kyr::Store(S().turPos, 3);
    EXPECT_EQ(TurSetPosRel(h, count, &err), 0) << count;
    EXPECT_EQ(LastErrorCode(), "3/3/17");
    EXPECT_EQ(kyr::Load(S().turPos), 3);
  }
  TurClo(h, &err);
}

TEST_F(TurretTest, LensNumbersAsText) {
  TurHandle* h = OpenDemo();
  ASSERT_NE(h, nullptr);
  char buf[16] = "junk";
  // The seeded control value 2 leads to row O2 with lens 731005.
  EXPECT_STREQ(TurGetLens(h, buf, 7, &err), "731005");
  EXPECT_EQ(TurGetLens(h, buf, 6, &err), nullptr) << "six digits need seven characters";
  EXPECT_EQ(LastErrorCode(), "3/3/4");

  // Lens 731009 stands in row O5=2,5, so the turret moves to control value 5, which is hole 2.
  EXPECT_EQ(TurSetLens(h, "731009", &err), 1);
  EXPECT_EQ(kyr::Load(S().turPos), 5);
  EXPECT_EQ(TurGetPos(h, &err), 2);
  EXPECT_EQ(TurSetLens(h, "999999", &err), 0);
  EXPECT_EQ(kyr::Load(S().turPos), 5);
  kyr::Store(S().turPos, 0);
  EXPECT_EQ(TurGetLens(h, buf, sizeof buf, &err), nullptr) << "no position, no lens";
  TurClo(h, &err);

  std::string noLens = kyrtest::kNosepieceData;
  // The 23 characters are the length of the searched text. The new heading has the same number of
  // columns, so just the name "Lens" disappears while the rows still fit.
  noLens.replace(noLens.find("HoleID Control Lens Mag"), 23, "HoleID Control Objs Mag");
  h = OpenDemo("KEV2", noLens);
  // The open succeeds without a Lens column; its absence is reported by the first call that needs
  // it.
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(TurSetLens(h, "731009", &err), 0);
  const ErrorRecord rec = LastError();
  EXPECT_EQ(rec.number, 23);
  EXPECT_NE(std::string(rec.text).find("Lens"), std::string::npos) << rec.text;
  TurClo(h, &err);
}

TEST_F(TurretTest, AllUnitsNeedFifteenCharacters) {
  TurHandle* h = OpenDemo();
  ASSERT_NE(h, nullptr);
  char buf[20] = "junk";
  // "Control HoleID" has 14 characters, and the terminator makes 15.
  EXPECT_EQ(TurGetAllUnits(h, buf, 14, &err), nullptr);
  EXPECT_EQ(LastErrorCode(), "3/3/4");
  EXPECT_STREQ(TurGetAllUnits(h, buf, 15, &err), "Control HoleID");
  TurClo(h, &err);
}

TEST_F(TurretTest, DemoModeKeepsModesAndGivesNeutralAnswers) {
  TurHandle* h = OpenDemo();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(TurGetOperMode(h, &err), 1);
  // A refused operating mode returns 0, while a refused immersion mode below returns -1. Callers
  // cannot test both setters the same way.
  EXPECT_EQ(TurSetOperMode(h, 3, &err), 0);
  EXPECT_EQ(LastErrorCode(), "3/3/17");
  EXPECT_EQ(TurSetOperMode(h, 2, &err), 1);
  EXPECT_EQ(TurGetOperMode(h, &err), 2);

  EXPECT_EQ(TurGetImmDryMode(h, &err), 1);
  EXPECT_EQ(TurSetImmDryMode(h, 2, &err), -1);
  EXPECT_EQ(LastErrorCode(), "3/3/17");
  EXPECT_EQ(TurSetImmDryMode(h, 0, &err), 1);
  EXPECT_EQ(TurGetImmDryMode(h, &err), 0);
  std::int32_t pos = -1, immDry = -1, id = -1;
  TurGetChg(h, &pos, &immDry, &id, &err);
  // The accepted change to mode 0 left this mark; the refused value 2 before it would not show
  // here on its own.
  EXPECT_EQ(immDry, 2);

  char buf[16] = "xyz";
  TurGetVersion(h, buf, 2, &err);
  EXPECT_EQ(err, 1u);
  EXPECT_STREQ(buf, "xyz") << "nothing written into a short buffer";
  // "00" and its terminator fit exactly into three bytes.
  TurGetVersion(h, buf, 3, &err);
  EXPECT_STREQ(buf, "00");
  // The nines show that all four outputs are written in demo mode, the zeros among them included.
  std::int32_t s[4] = {9, 9, 9, 9};
  TurGetState(h, &s[0], &s[1], &s[2], &s[3], &err);
  EXPECT_EQ(s[0], 1);
  EXPECT_EQ(s[1], 0);
  EXPECT_EQ(s[2], 1);
  EXPECT_EQ(s[3], 0);
  // Demo mode accepts the value 1 but does not keep it, as the later read of 0 shows. A value
  // outside the accepted ones gives -1 and a parameter error.
  EXPECT_EQ(TurSetManualControl(h, 1, &err), 0);
  EXPECT_EQ(TurSetManualControl(h, 2, &err), -1);
  EXPECT_EQ(LastErrorCode(), "3/3/17");
  EXPECT_EQ(TurGetManualControl(h, &err), 0);
  EXPECT_EQ(TurInitialize(h, &err), 1);
  EXPECT_EQ(TurBreak(h, &err), 1);
  EXPECT_EQ(TurGetHrdwError(h, &err), 0);
  EXPECT_EQ(TurGetID(h, &err), 1);
  EXPECT_STREQ(TurGetDescription(h, buf, sizeof buf, &err), "Test nosepiece");
  TurClo(h, &err);

  std::string noDescription = kyrtest::kNosepieceData;
  // The entry is renamed, not emptied, so the key is really missing. The open does not depend on
  // it; the error appears when the description is asked for.
  noDescription.replace(noDescription.find("Description=Test"), 16, "Remark=Test");
  h = OpenDemo("KEV2", noDescription);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(TurGetDescription(h, buf, sizeof buf, &err), nullptr);
  EXPECT_EQ(LastErrorCode(), "3/3/13");
  TurClo(h, &err);
}

TEST_F(TurretTest, StereoStandKeepsThePositionInTheDataFile) {
  std::string data = kyrtest::kNosepieceData;
  // The added line gives the file a position, 3, that differs from the seed 2, so the source of
  // each answer can be told apart.
  data.replace(data.find("TurretID=1"), 10, "TurretID=1\nCurrentTurretPos=3");
  TurHandle* h = OpenDemo("XJ-SERIES", data);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(kyr::Load(S().turPos), 2) << "seeded as on any stand";
  EXPECT_EQ(TurGetPos(h, &err), 4) << "control value 3 of the data file";
  // Hole 1 has control value 6, and the file receives that control value rather than the hole.
  EXPECT_EQ(TurSetPos(h, 1, &err), 1);
  EXPECT_NE(DataText().find("CurrentTurretPos=6"), std::string::npos);
  // Had the shared state been used, control value 2 would give hole 5 below instead of hole 1.
  kyr::Store(S().turPos, 2);
  EXPECT_EQ(TurGetPos(h, &err), 1) << "the file, not the shared state";

  // The successful move above set the flag. Clearing it lets the check after the failed write show
  // that a failure marks no change.
  kyr::Store(S().turPosChg, 0);
  {
    // The protection lasts for this scope alone. It must end before the temporary files are
    // removed, because an immutable directory cannot be emptied.
    kyrtest::WriteProtectedDir locked(DataDir());
    // Without working protection the write would succeed and the failure checks below would say
    // nothing.
    ASSERT_TRUE(locked.active()) << "no way to make writes fail here";
    EXPECT_EQ(TurSetPos(h, 2, &err), 0) << "a failed write is no success";
    EXPECT_EQ(err, 1u);
    EXPECT_EQ(LastErrorCode(), "3/3/36");
  }
  EXPECT_EQ(kyr::Load(S().turPosChg), 0);
  TurClo(h, &err);
}

TEST_F(TurretTest, OtherStandsKeepThePositionInTheSharedStateOnly) {
  std::string data = kyrtest::kNosepieceData;
  data.replace(data.find("TurretID=1"), 10, "TurretID=1\nCurrentTurretPos=3");
  TurHandle* h = OpenDemo("KEV2", data);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(TurGetPos(h, &err), 5) << "control value 2 of the shared state";
  // This move stores control value 6 in the shared state; the file keeps its 3, unlike on the
  // stereo stand.
  EXPECT_EQ(TurSetPos(h, 1, &err), 1);
  EXPECT_NE(DataText().find("CurrentTurretPos=3"), std::string::npos) << "the file stays as it was";
  TurClo(h, &err);
}

TEST_F(TurretTest, BoundOpenAsksTheServerBeforeReadingTheData) {
  TurHandle* h = OpenBound();
  ASSERT_NE(h, nullptr);
  // The whole log is compared, so an extra call or another order fails the test. The id and the
  // hole count are asked before the active lens.
  EXPECT_EQ(Log(),
            "Open(Turret) 3\nGetTurretID() 3\nGetMaxTurretHoles() 3\nGetActiveLens() 3\n");
  // The server's control value 3 is hole 4, while the shared state holds the untranslated 3.
  EXPECT_EQ(TurGetPos(h, &err), 4);
  EXPECT_EQ(kyr::Load(S().turPos), 3);
  EXPECT_EQ(kyr::Load(S().turId), 1);
  TurClo(h, &err);
  EXPECT_NE(Log().find("Close() 3"), std::string::npos);
}

TEST_F(TurretTest, BoundOpenFailuresCloseTheServer) {
  const struct {
    const char* what;
    // A lambda without captures converts to a plain function pointer, so every row can bring its
    // own script.
    void (*script)();
    const char* name;
    const char* error;
  } cases[] = {
      {"no turret", [] { FakeSetResult("GetTurretID", 0); }, "Turret", "3/3/14"},
      {"turret id 2 for Turret", [] { FakeSetResult("GetTurretID", 2); }, "Turret", "3/3/15"},
      {"turret id 1 for Turret2", [] {}, "Turret2", "3/3/15"},
      {"five holes for six rows", [] { FakeSetResult("GetMaxTurretHoles", 5); }, "Turret", "3/3/35"},
      {"hole count failure", [] { FakeSetFailure("GetMaxTurretHoles", 5); }, "Turret", "3/2/5"},
      {"hole count -1", [] { FakeSetResult("GetMaxTurretHoles", -1); }, "Turret", "3/3/29"},
      {"id failure", [] { FakeSetFailure("GetTurretID", 7); }, "Turret", "3/2/7"},
  };
  // In the expected codes the middle number tells the source: 2 carries the number the server
  // reported, such as 7 in 3/2/7, and 3 marks a check of the turret code itself.
  for (const auto& c : cases) {
    WriteTurretKit("Turret=DEV COM1 1\nTurret2=DEV COM1 1");
    // The reset removes the answers and the log of the case before. The valid hole count follows,
    // and the case's script comes last so that it can override it.
    FakeReset();
    FakeSetResult("GetMaxTurretHoles", 6);
    c.script();
    EXPECT_EQ(TurOpn(c.name, 1, &err), nullptr) << c.what;
    EXPECT_EQ(err, 1u) << c.what;
    EXPECT_EQ(LastErrorCode(), c.error) << c.what;
    // Each of these failures happens after the server was opened, so each must also close it.
    EXPECT_NE(Log().find("Close() 3"), std::string::npos) << c.what;
  }
}

TEST_F(TurretTest, HoleCountUnknownToTheServerStillOpens) {
  WriteTurretKit("Turret=DEV COM1 1");
  FakeSetResult("GetMaxTurretHoles", 0);
  // Error 28 means the function is not implemented and is tolerated for the hole count. Another
  // failure of the same call, such as 5, ends the open.
  FakeSetFailure("GetMaxTurretHoles", 28);
  FakeSetResult("GetActiveLens", 1);
  TurHandle* h = TurOpn("Turret", 1, &err);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(LastError().number, 0) << "the record is cleared too";
  TurClo(h, &err);
}

TEST_F(TurretTest, MissingRequiredTagFailsTheOpen) {
  WriteTurretKit("Turret=DEV COM1 1", "KEV2", kyrtest::kNosepieceData, "SetTurretPosRel");
  EXPECT_EQ(TurOpn("Turret", 1, &err), nullptr);
  const ErrorRecord rec = LastError();
  EXPECT_EQ(rec.number, 9);
  EXPECT_EQ(rec.module, 3);
  // The missing function is noticed while the server is bound, before its Open is called, so there
  // is nothing to close.
  EXPECT_EQ(Log().find("Open("), std::string::npos);
}

TEST_F(TurretTest, AutoTurretTakesItsDataByTheStandsTurretId) {
  // Id 1 selects the six rows of "Turret" and id 2 the four rows of "Turret2". At control value 1
  // these give lens 731003 and lens 731001.
  for (const auto& [id, holes, lens] : {std::tuple{1, 6, "731003"}, std::tuple{2, 4, "731001"}}) {
    WriteTurretKit("Turret=DEV COM1 1\nTurret2=DEV COM1 1");
    FakeReset();
    FakeSetResult("GetTurretID", id);
    FakeSetResult("GetMaxTurretHoles", holes);
    FakeSetResult("GetActiveLens", 1);
    TurHandle* h = TurOpn("AutoTurret", 1, &err);
    ASSERT_NE(h, nullptr) << id << " " << LastErrorCode();
    // A search from the end that may match at position 0 alone is a test for the start of the log.
    EXPECT_EQ(Log().rfind("Open(Turret) 3\n", 0), 0u) << "the server of Turret";
    EXPECT_EQ(TurGetUpperLimit(h, &err), holes);
    char buf[16] = {};
    EXPECT_STREQ(TurGetLens(h, buf, sizeof buf, &err), lens) << id;
    TurClo(h, &err);
  }
}

TEST_F(TurretTest, BoundPositionsGoThroughTheServer) {
  TurHandle* h = OpenBound();
  ASSERT_NE(h, nullptr);
  // The reset drops the calls made by the open, so the exact log comparison below sees the move
  // alone.
  FakeReset();
  // Hole 6 is sent to the server as control value 1, not as 6.
  EXPECT_EQ(TurSetPos(h, 6, &err), 1);
  EXPECT_EQ(Log(), "SetActiveLens(1) 3\n");
  EXPECT_EQ(kyr::Load(S().turPosChg), 2);

  kyr::Store(S().turPosChg, 0);
  FakeSetFailure("SetActiveLens", 4);
  EXPECT_EQ(TurSetPos(h, 5, &err), 0);
  EXPECT_EQ(kyr::Load(S().turPosChg), 0);

  // A failed read does not leave the old position in place: the shared state goes to 0, no
  // position.
  FakeSetFailure("GetActiveLens", 4);
  EXPECT_EQ(TurGetPos(h, &err), 0);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(kyr::Load(S().turPos), 0);

  FakeReset();
  // The failed read left 0 there, so a valid start is needed. The log shows no GetActiveLens, so
  // the start is taken from the shared state: 6 plus 1 wraps to 1.
  kyr::Store(S().turPos, 6);
  EXPECT_EQ(TurSetPosRel(h, 1, &err), 1);
  EXPECT_EQ(Log(), "SetTurretPosRel(1) 3\n");
  EXPECT_EQ(kyr::Load(S().turPos), 1);
  EXPECT_EQ(kyr::Load(S().turPosChg), 0) << "the server reports its own changes";
  // A refused relative move must leave the shared position where it was.
  FakeSetFailure("SetTurretPosRel", 4);
  EXPECT_EQ(TurSetPosRel(h, 1, &err), 0);
  EXPECT_EQ(kyr::Load(S().turPos), 1);
  TurClo(h, &err);
}

TEST_F(TurretTest, BoundModesAndChangesComeFromTheServer) {
  TurHandle* h = OpenBound();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(TurSetImmDryMode(h, 0, &err), 1);
  EXPECT_EQ(kyr::Load(S().turImmDryMode), 0);
  EXPECT_EQ(kyr::Load(S().turImmDryChg), 2);
  // The shared mode follows the server: a refused change keeps the old 0, and a later read
  // overwrites it with what the server reports.
  FakeSetFailure("SetTurretImmDryMode", 4);
  EXPECT_EQ(TurSetImmDryMode(h, 1, &err), -1);
  EXPECT_EQ(kyr::Load(S().turImmDryMode), 0);
  FakeSetResult("GetTurretImmDryMode", 1);
  EXPECT_EQ(TurGetImmDryMode(h, &err), 1);
  EXPECT_EQ(kyr::Load(S().turImmDryMode), 1);

  FakeSetResult("GetTurretMode", 2);
  EXPECT_EQ(TurGetOperMode(h, &err), 2);
  EXPECT_EQ(kyr::Load(S().turOperMode), 2);
  FakeSetFailure("GetTurretMode", 4);
  // A failed read of the mode gives -1, a failed change below gives 0, and neither disturbs the
  // shared value 2.
  EXPECT_EQ(TurGetOperMode(h, &err), -1);
  FakeSetFailure("SetTurretMode", 4);
  EXPECT_EQ(TurSetOperMode(h, 0, &err), 0);
  EXPECT_EQ(kyr::Load(S().turOperMode), 2);

  FakeSetResult("GetTurretID", 2);
  EXPECT_EQ(TurGetID(h, &err), 2);
  EXPECT_EQ(kyr::Load(S().turId), 2);

  // A flag is set in the shared state on purpose. A bound handle must report the server's 0 for
  // the position instead and must not clear the flag.
  kyr::Store(S().turPosChg, 2);
  FakeSetAnswer("GetTurretChng", "0,2,1");
  FakeSetResult("GetTurretChng", 7);
  std::int32_t pos = -1, immDry = -1, id = -1;
  // The server's return value 7 is passed on unchanged, and its three answers arrive in the order
  // position, immersion mode, id.
  EXPECT_EQ(TurGetChg(h, &pos, &immDry, &id, &err), 7);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(immDry, 2);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(kyr::Load(S().turPosChg), 2) << "the shared flags stay";

  // The number of the failure comes back as the function's result, so a hardware error is read
  // from the return value.
  FakeSetFailure("GetTurretErr", 42);
  EXPECT_EQ(TurGetHrdwError(h, &err), 42);
  TurClo(h, &err);
}

TEST_F(TurretTest, BoundOptionalFunctions) {
  TurHandle* h = OpenBound();
  ASSERT_NE(h, nullptr);
  FakeSetAnswer("GetTurretVersion", "V2.1");
  FakeSetAnswer("GetTurretDescription", "Stand nosepiece");
  FakeSetAnswer("GetTurretState", "4,3,2,1");
  FakeSetResult("InitializeTurret", 5);
  char buf[32] = {};
  TurGetVersion(h, buf, sizeof buf, &err);
  EXPECT_STREQ(buf, "V2.1");
  EXPECT_STREQ(TurGetDescription(h, buf, sizeof buf, &err), "Stand nosepiece");
  std::int32_t s[4] = {};
  TurGetState(h, &s[0], &s[1], &s[2], &s[3], &err);
  EXPECT_EQ(s[0], 4);
  EXPECT_EQ(s[3], 1);
  // The logged 4 is the number of state values asked for, one for each output.
  EXPECT_NE(Log().find("GetTurretState(4) 3"), std::string::npos);
  EXPECT_EQ(TurInitialize(h, &err), 5);
  TurClo(h, &err);
}

TEST_F(TurretTest, BoundServerWithoutOptionalFunctions) {
  // These functions are optional, so the open succeeds without them, unlike without
  // SetTurretPosRel.
  TurHandle* h = OpenBound(
      "GetTurretDescription GetTurretVersion GetTurretState GetTurretManualControl SetTurretManualControl "
      "InitializeTurret BreakTurret");
  ASSERT_NE(h, nullptr);
  char buf[32] = "untouched";
  TurGetVersion(h, buf, sizeof buf, &err);
  EXPECT_EQ(LastErrorCode(), "3/3/28");
  std::int32_t s[4] = {9, 9, 9, 9};
  TurGetState(h, &s[0], &s[1], &s[2], &s[3], &err);
  EXPECT_EQ(LastErrorCode(), "3/3/28");
  // Outputs stay as they were when the function is missing; demo mode would have filled them with
  // 1, 0, 1, 0.
  EXPECT_EQ(s[0], 9);
  EXPECT_EQ(TurSetManualControl(h, 1, &err), -1);
  EXPECT_EQ(LastErrorCode(), "3/3/28");
  EXPECT_EQ(TurGetManualControl(h, &err), -1);
  EXPECT_EQ(TurInitialize(h, &err), 0);
  EXPECT_EQ(LastErrorCode(), "3/3/28");
  EXPECT_EQ(TurBreak(h, &err), 0);
  // The description is the exception among the missing functions, because the data file can supply
  // it, and no error remains.
  EXPECT_STREQ(TurGetDescription(h, buf, sizeof buf, &err), "Test nosepiece") << "the data file stands in";
  EXPECT_EQ(err, 0u);
  TurClo(h, &err);
}

TEST_F(TurretTest, LogicalMicroscopeOpensTheTurretSlots) {
  std::string data = kyrtest::kNosepieceData;
  data += "[ICTurretGlobal]\nDescription=IC turret\n[ICTurretOper]\n";
  // Both turret modes are 0, so the slot must take "Turret" with its six rows; "Turret2" would
  // give an upper limit of 4.
  WriteTurretKit("Turret=DEV COM1 0\nTurret2=DEV COM1 0\nICTurret=PER COM1 0", "KEV2", data);
  KyrHandle* k = KyrOpn(&err);
  ASSERT_NE(k, nullptr) << LastErrorCode();
  auto* turret = static_cast<TurHandle*>(KyrGetComponentHandle(k, "Turret", &err));
  ASSERT_NE(turret, nullptr);
  EXPECT_EQ(TurGetPos(turret, &err), 5);
  EXPECT_EQ(TurGetUpperLimit(turret, &err), 6) << "both modes 0: Turret";
  auto* ict = static_cast<IctHandle*>(KyrGetComponentHandle(k, "ICTurret", &err));
  ASSERT_NE(ict, nullptr);
  EXPECT_EQ(IctGetMaxPos(ict, &err), 4);
  // Reopening yields a handle that takes the place of the earlier one, so the variable is
  // overwritten before further use.
  turret = static_cast<TurHandle*>(KyrReopnComponent(k, "Turret", &err));
  ASSERT_NE(turret, nullptr);
  EXPECT_EQ(TurGetUpperLimit(turret, &err), 6);
  // The component handles are not closed one by one here; the test closes the microscope alone.
  KyrClo(k, &err);
  EXPECT_EQ(err, 0u);
}

TEST_F(TurretTest, DemoKitNosepieceMatchesTheObjectiveData) {
  namespace fs = std::filesystem;
  const std::string root = env.dir().Path("demo");
  // The calls work on a copy, so whatever they write stays out of the kit's source directory.
  fs::copy(QZ_DEMO_KIT_DIR, root, fs::copy_options::recursive);
  ASSERT_TRUE(qztest::TempKit::SetRegistry(root.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
  char name[51] = {};
  std::int32_t mode = -1;
  ASSERT_EQ(TurGetOpnParams(name, sizeof name, &mode), 1);
  EXPECT_STREQ(name, "Turret");
  EXPECT_EQ(mode, 0);
  TurHandle* h = TurOpn(name, mode, &err);
  ASSERT_NE(h, nullptr) << LastErrorCode();
  LenHandle* lenses = LenOpn("Lens", 0, &err);
  ASSERT_NE(lenses, nullptr) << LastErrorCode();
  const std::int32_t holes = TurGetUpperLimit(h, &err);
  EXPECT_GE(holes, 6);
  EXPECT_LE(holes, 7);
  // Each hole is visited for real, because TurGetLens answers for the current position. Its lens
  // must exist in the objective data and be listed under the magnification class the nosepiece
  // gives for that hole.
  for (std::int32_t hole = 1; hole <= holes; ++hole) {
    ASSERT_EQ(TurSetPos(h, hole, &err), 1) << hole;
    char lens[16] = {};
    ASSERT_NE(TurGetLens(h, lens, sizeof lens, &err), nullptr) << hole;
    char magnification[16] = {};
    EXPECT_NE(LenGetData(lenses, lens, "Magnification", magnification, sizeof magnification, &err), nullptr)
        << "objective " << lens << " of hole " << hole;
    std::int32_t magClass = 0;
    ASSERT_EQ(TurGetLensPosData(h, 1, hole, "Mag", &magClass, &err), 1);
    char names[256] = {};
    LenGetAllNamesPerMag(lenses, magClass, names, sizeof names, &err);
    EXPECT_NE(std::string(names).find(lens), std::string::npos) << "class " << magClass << " lists " << lens;
  }
  LenClo(lenses, &err);
  TurClo(h, &err);
}

}  // namespace
