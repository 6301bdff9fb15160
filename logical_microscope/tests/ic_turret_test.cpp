// The IC turret: coarse positions and prism codes in the data file or the
// stand, the motorised turret's positions and ranges, and the emulation
// without server.
#include <filesystem>
#include <string>

#include "logical_microscope/tests/turret_test_kit.h"

namespace {

// The description carries the lower-case word that makes the opens treat this turret as motorised,
// so rewording it changes the tests that use it. Codes are written for positions 1 and 2 of five.
constexpr const char* kMotorised =
    "[ICTurretGlobal]\nDescription=IC turret, motorized\nPosNo=5\n[ICTurretOper]\nPos1=0\nPos2=3\n";
// PosNo is left out so that its default of 4 applies, and position 1 alone has a code: positions 2
// to 4 read as 0 until written.
constexpr const char* kManual = "[ICTurretGlobal]\nDescription=IC turret\n[ICTurretOper]\nPos1=2\n";

// Each test writes a kit and opens a handle on it through Open, then checks return values, the
// error left behind, the data file's text and, with a server bound, the fake server's log.
class IctTest : public kyrtest::TurretKitTest {
 protected:
  // The mode goes in twice, into the ICTurret line of the configuration and into IctOpn. omitTags
  // lists, separated by blanks, the functions the server is to lack. A failed open does not stop
  // the test here, so callers assert the handle before using it.
  IctHandle* Open(const char* data, std::int32_t mode = 0, const std::string& omitTags = "") {
    WriteTurretKit("ICTurret=DEV COM1 " + std::to_string(mode), "KEV2", data, omitTags);
    IctHandle* h = IctOpn("ICTurret", mode, &err);
    EXPECT_EQ(err, 0u) << LastErrorCode();
    return h;
  }

  static kyr::SharedState& S() { return kyr::Shared(); }
};

TEST_F(IctTest, ManualTurretWithoutServer) {
  IctHandle* h = Open(kManual);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(IctGetHardwareMode(h, &err), 0);
  EXPECT_EQ(IctGetMaxPos(h, &err), 4) << "PosNo defaults to 4";
  // Starting at -1, which is no valid code, shows that the 0 read for position 2 below was really
  // written by the call.
  std::int32_t code = -1;
  EXPECT_EQ(IctGetPosData(h, 1, 1, &code, &err), 1);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(IctGetPosData(h, 2, 3, &code, &err), 1) << "never written; source 2 without server: the file";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(IctSetPosData(h, 1, 4, 7, &err), 1);
  // Looking into the file itself proves the write reached it; the read that follows could also be
  // answered from memory.
  EXPECT_NE(DataText().find("Pos4=7"), std::string::npos);
  EXPECT_EQ(IctGetPosData(h, 1, 4, &code, &err), 1);
  EXPECT_EQ(code, 7);

  // Each row breaks one limit and keeps the others: position 5 is above the default 4, position 0
  // below 1, sources 0 and 3 lie outside 1 to 2, and codes 8 and -1 lie outside 0 to 7.
  const struct {
    std::int32_t source;
    std::int32_t position;
    std::int32_t code;
  } refused[] = {{1, 5, 1}, {1, 0, 1}, {0, 1, 1}, {3, 1, 1}, {1, 1, 8}, {1, 1, -1}};
  for (const auto& r : refused) {
    EXPECT_EQ(IctSetPosData(h, r.source, r.position, r.code, &err), 0)
        << r.source << " " << r.position << " " << r.code;
    // The text is module, class and number: module 12 is the turret, and number 17 is the refusal
    // of an argument.
    EXPECT_EQ(LastErrorCode(), "12/3/17");
  }
  EXPECT_EQ(IctGetPosData(h, 1, 5, &code, &err), 0);
  EXPECT_EQ(LastErrorCode(), "12/3/17");

  // Only a motorised turret moves.
  EXPECT_EQ(IctSetPos(h, 2, &err), -1);
  // Position 2 is within 1 to 4, so number 28 rather than 17 shows that the missing motor is the
  // reason for the refusal.
  EXPECT_EQ(LastErrorCode(), "12/3/28");
  EXPECT_EQ(IctGetFinePos(h, &err), -1);
  EXPECT_EQ(LastErrorCode(), "12/3/28");
  EXPECT_EQ(IctSetFinePos(h, 0, &err), -1);
  EXPECT_EQ(LastErrorCode(), "12/3/28");

  EXPECT_EQ(IctGetPos(h, &err), 1) << "shared position starts at 1";
  // A change flag planted in the shared state is handed out once: the first read gives 2 and
  // clears it, the second gives 0.
  kyr::Store(S().ictChg, 2);
  std::int32_t flag = -1;
  EXPECT_EQ(IctGetChg(h, &flag, &err), 1);
  EXPECT_EQ(flag, 2);
  IctGetChg(h, &flag, &err);
  EXPECT_EQ(flag, 0);
  char buf[32] = "xyz";
  // The version "00" needs three bytes with its terminator, so a size of 2 is refused and the
  // buffer keeps its old text.
  IctGetVersion(h, buf, 2, &err);
  EXPECT_EQ(LastErrorCode(), "12/3/17");
  EXPECT_STREQ(buf, "xyz");
  IctGetVersion(h, buf, sizeof buf, &err);
  EXPECT_STREQ(buf, "00");
  // Without a server an accepted value is not kept: the get below still answers 0 after 1 was set.
  EXPECT_EQ(IctSetManualControl(h, 1, &err), 0);
  EXPECT_EQ(IctSetManualControl(h, 3, &err), -1);
  EXPECT_EQ(LastErrorCode(), "12/3/17");
  EXPECT_EQ(IctGetManualControl(h, &err), 0);
  EXPECT_EQ(IctGetHrdwError(h, &err), 0);
  EXPECT_STREQ(IctGetDescription(h, buf, sizeof buf, &err), "IC turret");
  IctClo(h, &err);
  EXPECT_EQ(err, 0u);
}

// A capital M or the spelling with s does not count, and the last row shows that the right word
// alone is not enough: the rest of the description matters too.
TEST_F(IctTest, MotorizedIsTheLowerCaseWord) {
  for (const auto& [description, motorised] :
       {std::pair{"Motorized IC turret", false}, std::pair{"IC turret motorized", true},
        std::pair{"IC turret, motorised", false}, std::pair{"An IC prism turret, motorized", false}}) {
    const std::string data = std::string("[ICTurretGlobal]\nDescription=") + description + "\n[ICTurretOper]\n";
    IctHandle* h = Open(data.c_str());
    ASSERT_NE(h, nullptr);
    // The fine position serves as the probe. -1 means refused here, but it is also inside the
    // range -10 to 10, so this works as long as no test leaves the fine position at -1.
    EXPECT_EQ(IctGetFinePos(h, &err) != -1, motorised) << description;
    IctClo(h, &err);
  }
}

TEST_F(IctTest, MotorisedTurretWithoutServer) {
  IctHandle* h = Open(kMotorised);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(IctGetMaxPos(h, &err), 5);
  // A successful move returns the position reached and stores it in the shared state, which
  // IctGetPos reads back.
  EXPECT_EQ(IctSetPos(h, 5, &err), 5);
  EXPECT_EQ(kyr::Load(S().ictPos), 5);
  EXPECT_EQ(IctGetPos(h, &err), 5);
  EXPECT_EQ(IctSetPos(h, 6, &err), -1);
  EXPECT_EQ(LastErrorCode(), "12/3/17");
  EXPECT_EQ(IctGetFinePos(h, &err), 1) << "the fine position starts at 1";
  // Without a server the fine range is -10 to 10 with both ends included, so 11 and -11 below are
  // the first values refused.
  EXPECT_EQ(IctSetFinePos(h, -10, &err), -10);
  EXPECT_EQ(IctSetFinePos(h, 10, &err), 10);
  EXPECT_EQ(IctSetFinePos(h, 11, &err), -1);
  EXPECT_EQ(LastErrorCode(), "12/3/17");
  EXPECT_EQ(IctSetFinePos(h, -11, &err), -1);
  // The two refused moves left the last accepted fine position in place.
  EXPECT_EQ(IctGetFinePos(h, &err), 10);
  IctClo(h, &err);
}

TEST_F(IctTest, OnlyModeOneBindsTheServer) {
  for (std::int32_t mode : {0, 2, 3}) {
    IctHandle* h = Open(kManual, mode);
    ASSERT_NE(h, nullptr) << mode;
    EXPECT_EQ(Log(), "") << mode;
    EXPECT_EQ(IctGetHardwareMode(h, &err), mode);
    IctClo(h, &err);
  }
  IctHandle* h = Open(kManual, 1);
  ASSERT_NE(h, nullptr);
  // In mode 1 the open reaches the server. The log has no range query, since this turret is
  // manual; a motorised one asks for two ranges at this point.
  EXPECT_EQ(Log(), "Open(ICTurret) 12\n");
  IctClo(h, &err);
  EXPECT_EQ(Log(), "Open(ICTurret) 12\nClose() 12\n");
}

TEST_F(IctTest, MotorisedTagsAreRequiredOnlyOnAMotorisedTurret) {
  // All four functions serve the motorised turret, so a manual one opens without them.
  const std::string omit = "SetIctPos SetIctFinePos GetIctFinePos GetIctMinMax";
  IctHandle* h = Open(kManual, 1, omit);
  ASSERT_NE(h, nullptr);
  IctClo(h, &err);

  // The kit is written directly, not through Open, because Open expects success. One missing
  // motorised function is enough to fail the open with number 9.
  WriteTurretKit("ICTurret=DEV COM1 1", "KEV2", kMotorised, "GetIctMinMax");
  EXPECT_EQ(IctOpn("ICTurret", 1, &err), nullptr);
  const ErrorRecord rec = LastError();
  EXPECT_EQ(rec.module, 12);
  EXPECT_EQ(rec.number, 9);
}

TEST_F(IctTest, BoundMotorisedTurretTakesItsRangesFromTheServer) {
  // The answers are keyed by function name and argument: GetIctMinMax(1) gives the coarse range
  // and GetIctMinMax(2) the fine one.
  FakeSetAnswer("GetIctMinMax1", "1,7");
  FakeSetAnswer("GetIctMinMax2", "-5,5");
  IctHandle* h = Open(kMotorised, 1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Log(), "Open(ICTurret) 12\nGetIctMinMax(1) 12\nGetIctMinMax(2) 12\n");
  // The server's upper end 7 wins over PosNo=5 in the data file.
  EXPECT_EQ(IctGetMaxPos(h, &err), 7);
  EXPECT_EQ(IctSetFinePos(h, 6, &err), -1) << "the server's fine range";
  EXPECT_EQ(LastErrorCode(), "12/3/17");

  FakeReset();
  FakeSetAnswer("GetIctMinMax1", "1,7");
  EXPECT_EQ(IctSetFinePos(h, 5, &err), 5);
  EXPECT_EQ(IctSetPos(h, 7, &err), 7);
  EXPECT_EQ(kyr::Load(S().ictPos), 7);
  FakeSetResult("GetIctFinePos", 4);
  EXPECT_EQ(IctGetFinePos(h, &err), 4);
  // The log holds the moves and the read alone: the ranges fetched at open are used without asking
  // the server again.
  EXPECT_EQ(Log(), "SetIctFinePos(5) 12\nSetIctPos(7) 12\nGetIctFinePos() 12\n");
  // A move the server refuses must leave the shared position at the last one reached, 7.
  FakeSetResult("SetIctPos", -1);
  EXPECT_EQ(IctSetPos(h, 2, &err), -1);
  EXPECT_EQ(kyr::Load(S().ictPos), 7);
  // The server's own negative result is not passed on: -3 becomes the general failure value -1.
  FakeSetResult("SetIctFinePos", -3);
  EXPECT_EQ(IctSetFinePos(h, 1, &err), -1);
  FakeSetFailure("GetIctFinePos", 4);
  EXPECT_EQ(IctGetFinePos(h, &err), -1);
  IctClo(h, &err);

  // Range failures at open do not fail it; the process keeps the last range.
  FakeReset();
  FakeSetFailure("GetIctMinMax", 4);
  h = Open(kMotorised, 1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(err, 0u);
  IctClo(h, &err);

  // Because the process keeps the last ranges, this open puts back -10 to 10 and 1 to 5; otherwise
  // the range -5 to 5 would reach turrets opened later without a server. Accepting -10 proves the
  // change.
  FakeReset();
  FakeSetAnswer("GetIctMinMax2", "-10,10");
  FakeSetAnswer("GetIctMinMax1", "1,5");
  h = Open(kMotorised, 1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(IctSetFinePos(h, -10, &err), -10);
  IctClo(h, &err);
}

TEST_F(IctTest, BoundTurretForwardsToTheServer) {
  IctHandle* h = Open(kManual, 1);
  ASSERT_NE(h, nullptr);
  FakeReset();
  FakeSetResult("GetIctPos", 3);
  EXPECT_EQ(IctGetPos(h, &err), 3);
  EXPECT_EQ(kyr::Load(S().ictPos), 3);
  // A failed read returns 0, which is no position, and leaves the shared copy at 3.
  FakeSetFailure("GetIctPos", 4);
  EXPECT_EQ(IctGetPos(h, &err), 0);
  EXPECT_EQ(kyr::Load(S().ictPos), 3);

  FakeReset();
  EXPECT_EQ(IctSetPosData(h, 2, 2, 6, &err), 1);
  // Source 2 on a bound turret sends position and code to the stand, here position 2 and code 6,
  // and does not write the file.
  EXPECT_EQ(Log(), "SetIctSettings(2,6) 12\n");
  EXPECT_EQ(DataText().find("Pos2=6"), std::string::npos) << "the stand keeps source 2";
  FakeSetAnswer("GetIctSettings", "5");
  std::int32_t code = 0;
  EXPECT_EQ(IctGetPosData(h, 2, 2, &code, &err), 1);
  EXPECT_EQ(code, 5);
  EXPECT_EQ(IctGetPosData(h, 1, 1, &code, &err), 1) << "source 1: the file";
  EXPECT_EQ(code, 2);
  FakeSetFailure("SetIctSettings", 4);
  EXPECT_EQ(IctSetPosData(h, 2, 2, 6, &err), 0);
  FakeSetFailure("GetIctSettings", 4);
  EXPECT_EQ(IctGetPosData(h, 2, 2, &code, &err), 0);

  FakeReset();
  // With a server the flag comes from the answer "1" and the return value from the result 9. The 2
  // planted in the shared state is neither used nor cleared.
  kyr::Store(S().ictChg, 2);
  FakeSetAnswer("GetIctChng", "1");
  FakeSetResult("GetIctChng", 9);
  std::int32_t flag = 0;
  EXPECT_EQ(IctGetChg(h, &flag, &err), 9);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(kyr::Load(S().ictChg), 2);
  FakeSetFailure("GetIctError", 17);
  EXPECT_EQ(IctGetHrdwError(h, &err), 17);
  FakeSetResult("SetIctManualControl", 6);
  EXPECT_EQ(IctSetManualControl(h, 1, &err), 6);
  FakeSetAnswer("GetIctVersion", "IC 1.0");
  char buf[32] = {};
  IctGetVersion(h, buf, sizeof buf, &err);
  EXPECT_STREQ(buf, "IC 1.0");
  IctClo(h, &err);
}

TEST_F(IctTest, BoundServerWithoutOptionalFunctions) {
  // The open succeeds without these four functions. Version and manual control then fail with 28
  // when called, while the description falls back to the data file's text without an error.
  IctHandle* h = Open(kManual, 1, "GetIctDescription GetIctVersion GetIctManualControl SetIctManualControl");
  ASSERT_NE(h, nullptr);
  char buf[32] = {};
  IctGetVersion(h, buf, sizeof buf, &err);
  EXPECT_EQ(LastErrorCode(), "12/3/28");
  EXPECT_EQ(IctSetManualControl(h, 0, &err), -1);
  EXPECT_EQ(LastErrorCode(), "12/3/28");
  EXPECT_EQ(IctGetManualControl(h, &err), -1);
  EXPECT_EQ(LastErrorCode(), "12/3/28");
  EXPECT_STREQ(IctGetDescription(h, buf, sizeof buf, &err), "IC turret");
  EXPECT_EQ(err, 0u);
  IctClo(h, &err);
}

TEST_F(IctTest, FailedFileWriteIsReported) {
  IctHandle* h = Open(kManual);
  ASSERT_NE(h, nullptr);
  {
    // The directory is writable again when this object leaves the block, so the protection covers
    // the one write.
    kyrtest::WriteProtectedDir locked(DataDir());
    ASSERT_TRUE(locked.active()) << "no way to make writes fail here";
    EXPECT_EQ(IctSetPosData(h, 1, 1, 5, &err), 0);
    EXPECT_EQ(LastErrorCode(), "12/3/36");
  }
  std::int32_t code = 0;
  // The file still holds code 2, and the refused 5 was not kept in memory either.
  IctGetPosData(h, 1, 1, &code, &err);
  EXPECT_EQ(code, 2);
  IctClo(h, &err);
}

TEST_F(IctTest, DemoKitTurret) {
  namespace fs = std::filesystem;
  const std::string root = env.dir().Path("demo");
  fs::copy(QZ_DEMO_KIT_DIR, root, fs::copy_options::recursive);
  // The registry points at the temporary copy, so nothing a test writes can change the bundled
  // kit.
  ASSERT_TRUE(qztest::TempKit::SetRegistry(root.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
  IctHandle* h = IctOpn("ICTurret", GetKyrMode("ICTurret"), &err);
  ASSERT_NE(h, nullptr) << LastErrorCode();
  EXPECT_EQ(IctGetHardwareMode(h, &err), 0);
  const std::int32_t positions = IctGetMaxPos(h, &err);
  EXPECT_GE(positions, 2);
  // Positions count from 1 up to and including the maximum, and each needs a code in 0 to 7.
  for (std::int32_t p = 1; p <= positions; ++p) {
    std::int32_t code = -1;
    EXPECT_EQ(IctGetPosData(h, 1, p, &code, &err), 1);
    EXPECT_GE(code, 0);
    EXPECT_LE(code, 7);
  }
  EXPECT_EQ(IctSetPos(h, positions, &err), positions) << "the demo turret is motorised";
  IctClo(h, &err);
}

}  // namespace
