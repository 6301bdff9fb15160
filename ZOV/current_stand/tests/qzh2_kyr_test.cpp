// Qzh2 bound by the logical microscope: the demo kit's server map against
// the library, and the demo kit with its stand in hardware mode on the
// simulated stand, driven through QZ_KYR.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ZOV/server_test_rigs/demo_kit_on_com1.h"
#include "ZOV/server_test_rigs/late_reply.h"
#include "ZOV/server_test_rigs/sim_stand.h"
#include "logical_microscope/conformance/server_conformance.h"
#include "logical_microscope/qz_kyr.h"

namespace {

namespace fs = std::filesystem;
using qzh2test::SimulatedStand;
using qzh2test::StandOptions;

// Both paths come from build macros: the map is read from the source tree, the library from the
// build's output directory. A stale library there is therefore tested against the current map.
const std::string kKitMap = std::string(QZ_SOURCE_DIR) + "/kit/mic/qzh2.api";
const std::string kLibrary = std::string(QZ_BIN_DIR) + "/Qzh2.so";

TEST(Qzh2Conformance, TheDemoKitMapBindsEveryFamily) {
  using namespace qz::server;
  namespace conf = qz::conformance;
  // The list is the expectation, written by hand. Only the tube carries option flags here, so a
  // change to the tube in the kit's map has to be followed in its entry as well.
  conf::ExpectConformingServer(kKitMap, kLibrary,
                               {conf::Serves(kStand), conf::Serves(kDownload), conf::Serves(kEvents),
                                conf::Serves(kLamp), conf::Serves(kFocus), conf::Serves(kTurret),
                                conf::Serves(kIcTurret), conf::Serves(kStage), conf::Serves(kTubeOptic),
                                conf::Serves(kTube, tube::kMotorizedTube | tube::kSecondPrism),
                                conf::Serves(kFluorescence), conf::Serves(kTransmittedLight)});
}

// The demo kit with its tube (no automatic functions) in hardware mode: the
// stand server is bound through the tube's slot and talks to the simulator.
class DemoKitOnSimulatorTest : public ::testing::Test {
 protected:
  // The profile and the options reach the stand while the fixture is constructed, before SetUp. A
  // derived fixture that needs another stand must therefore pass its changes through this
  // constructor; SetUp finds the simulator already running.
  explicit DemoKitOnSimulatorTest(const std::string& profile = "qzkev2", const StandOptions& options = {})
      : stand(profile, options) {}

  void SetUp() override {
    ASSERT_TRUE(stand.running());
    // The root is emptied before the kit is copied in, so a data file left there cannot decide
    // what the stand's type or port is.
    fs::remove_all(stand.root());
    ASSERT_TRUE(qzh2test::CopyDemoKitOnCom1(std::string(QZ_SOURCE_DIR) + "/kit", stand.root()));
    // The record is thrown away. The call is made for its effect on the stored error, so that a
    // test does not start with what an earlier one in the same process left behind.
    ErrorRecord ignored;
    KyrGetLastError(&ignored);
  }

  // Gives the stored error as "module/class/number text", for example "10/1/503 Device QZKEV2
  // timed out.", so one comparison covers all four parts. Streamed after an assertion, it is
  // evaluated only when that assertion fails, and a passing check does not touch the stored error.
  std::string LastError() {
    ErrorRecord record{};
    KyrGetLastError(&record);
    return std::to_string(record.module) + "/" + std::to_string(record.errClass) + "/" +
           std::to_string(record.number) + " " + record.text;
  }

  SimulatedStand stand;
  // Shared by the calls of a test and overwritten as they go: a focus read that succeeds sets it
  // back to 0 after one that failed. It has to be checked before the next call.
  std::uint32_t err = 0;
};

TEST_F(DemoKitOnSimulatorTest, TheStandFunctionsReachTheStand) {
  KyrHandle* h = KyrOpn(&err);
  ASSERT_NE(h, nullptr) << LastError();
  // The probe, the identity (its answer the unit list too), the tube's check.
  EXPECT_EQ(stand.HostLines(), (std::vector<std::string>{"  ", "70001", "80001"}));
  char text[128] = {};
  EXPECT_EQ(KyrGetDescription(h, text, sizeof text, &err), 1);
  // The blank in front belongs to the answer: the text is what the stand sent after the five
  // digits of the command code. The pass-through further down gives " 400000" for the same reason.
  EXPECT_STREQ(text, " QZKEV2 70 71 72 73 75 76 77 78 79 80 81 83 84 85 86");
  EXPECT_NE(KyrGetStandEpromVersion(h, text, sizeof text, &err), 0);
  EXPECT_STREQ(text, " QZKEV2 V3.2");
  // The setter returns the mode now in force, and the getter confirms it. The mode is then put
  // back to 1, so the calls that follow run with it.
  EXPECT_EQ(KyrSetStandAckMode(h, 2, &err), 2);
  EXPECT_EQ(KyrGetStandAckMode(h, &err), 2);
  EXPECT_EQ(KyrSetStandAckMode(h, 1, &err), 1);
  EXPECT_EQ(KyrSetStandTimeout(h, 800, &err), 800);
  EXPECT_EQ(KyrGetStandTimeout(h, &err), 800);
  EXPECT_EQ(KyrByPass(h, "71023", nullptr, text, &err), 1);
  EXPECT_STREQ(text, " 400000");
  EXPECT_EQ(KyrSetStandUserSettings(h, 4, &err), 4);
  EXPECT_EQ(KyrGetStandUserSettings(h, &err), 4);
  EXPECT_EQ(KyrSetStandManualControl(h, 0, &err), 0);
  EXPECT_EQ(KyrGetStandManualControl(h, &err), 0);
  EXPECT_EQ(KyrInitialize(h, &err), 1);
  EXPECT_EQ(KyrBreak(h, &err), 1);
  // Checked before KyrGetChg, which is meant to fail and would hide an earlier error.
  EXPECT_EQ(err, 0u) << LastError();
  std::int32_t changes = 0;
  // The call is not implemented for this stand: it returns 0, sets err to 1 and leaves class 3,
  // number 28. Only the number is searched for, so the wording of the text may change.
  EXPECT_EQ(KyrGetChg(h, &changes, &err), 0);
  EXPECT_EQ(err, 1u);
  EXPECT_NE(LastError().find("10/3/28"), std::string::npos);
  KyrClo(h, &err);
  EXPECT_EQ(err, 0u) << LastError();
  // The data file is the tube's because the stand server is bound through the tube's slot. CID=-1
  // in it marks a port that is no longer held.
  EXPECT_NE(SimulatedStand::ReadFile(stand.root() + "/mic/tube_kev2.dat").find("CID=-1"), std::string::npos)
      << "the port is closed with the logical microscope";
}

TEST_F(DemoKitOnSimulatorTest, AStandErrorComesBackThroughTheLogicalMicroscope) {
  KyrHandle* h = KyrOpn(&err);
  ASSERT_NE(h, nullptr) << LastError();
  char answer[256] = {};
  // The parameter text brings its own blank, as the answers do. 71026 sets the lower focus limit,
  // and the stand itself refuses -5, so the error is of class 1 with the stand's number 509.
  EXPECT_EQ(KyrByPass(h, "71026", " -5", answer, &err), 0);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(LastError(), "10/1/509 Command has illegal parameters.");
  // Swallow keeps back the answer to 70002, the version query, so the call runs into the time-out.
  // This gives 503 where a refused command gives 509.
  stand.sim().Inject(qzsim::Fault::Swallow().For("70002"));
  EXPECT_EQ(KyrGetStandEpromVersion(h, answer, sizeof answer, &err), 0);
  EXPECT_EQ(LastError(), "10/1/503 Device QZKEV2 timed out.");
  KyrClo(h, &err);
}

TEST_F(DemoKitOnSimulatorTest, TheDownloadHandleTalksToTheStandWithoutIdentity) {
  KyrDownloadHandle* d = KyrDownloadOpen(&err);
  ASSERT_NE(d, nullptr) << LastError();
  // Only the probe has gone out. Neither 70001 nor 80001 follows, so a stand that cannot say what
  // it is can still be reached through this handle.
  EXPECT_EQ(stand.HostLines(), std::vector<std::string>{"  "});
  char answer[256] = {};
  EXPECT_EQ(KyrByPass(d, "70002", nullptr, answer, &err), 1);
  EXPECT_STREQ(answer, " QZKEV2 V3.2");
  // Success is 0 here, unlike the pass-through and other calls that return 1, so the result must
  // not be tested as a truth value.
  EXPECT_EQ(KyrDownloadClose(d, &err), 0);
  EXPECT_EQ(err, 0u) << LastError();
}

class DemoKitOnSmallStandTest : public DemoKitOnSimulatorTest {
 protected:
  DemoKitOnSmallStandTest()
      : DemoKitOnSimulatorTest("qzkev2", StandOptions([](qzsim::Profile& p) {
          // The callback edits the profile the simulator is started with. Without unit 80, the
          // tube's, the unit is absent from the stand from the beginning instead of failing later.
          std::erase_if(p.units, [](const qzsim::UnitProfile& u) { return u.number == 80; });
        })) {}
};

TEST_F(DemoKitOnSmallStandTest, AStandWithoutTheUnitFailsTheOpen) {
  // A failed open gives no handle, so the test has nothing to close. The open must release the
  // port by itself, which the CID=-1 check at the end of the test shows.
  EXPECT_EQ(KyrOpn(&err), nullptr);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(LastError(), "10/2/800 No hardware present for component Tube.");
  EXPECT_NE(SimulatedStand::ReadFile(stand.root() + "/mic/tube_kev2.dat").find("CID=-1"), std::string::npos);
}

}  // namespace

namespace {

// The demo kit with focus, nosepiece, stage and fluorescence in hardware
// mode beside the tube: each component is bound to Qzh2 and driven
// through the logical microscope.
class DemoKitComponentsOnSimulatorTest : public DemoKitOnSimulatorTest {
 protected:
  void SetUp() override {
    // The base must run first: it empties the root and copies the kit, and would undo the switch
    // to hardware mode made on the copied files.
    DemoKitOnSimulatorTest::SetUp();
    ASSERT_TRUE(qzh2test::SwitchDemoComponentsToHardware(stand.root(), {"Focus", "Turret", "Stage", "Fluomod"}));
  }
  template <typename Handle>
  Handle* Component(KyrHandle* h, const char* name) {
    // The cast is not checked: the handle type named by the caller must be the one that belongs to
    // the component name. A null result stays null, so callers can test for a component that was
    // not bound.
    return static_cast<Handle*>(KyrGetComponentHandle(h, name, &err));
  }
  // Returns the lines sent since the last call and forgets them. The copy is taken before the
  // transcript is cleared, so each expectation sees only the commands of the step before it.
  std::vector<std::string> Sent() {
    std::vector<std::string> lines = stand.HostLines();
    stand.sim().ClearTranscript();
    return lines;
  }
};

TEST_F(DemoKitComponentsOnSimulatorTest, FocusNosepieceStageAndCubeThroughTheLogicalMicroscope) {
  KyrHandle* h = KyrOpn(&err);
  ASSERT_NE(h, nullptr) << LastError();
  auto* zdr = Component<ZdrHandle>(h, "Focus");
  auto* tur = Component<TurHandle>(h, "Turret");
  auto* stg = Component<StgHandle>(h, "Stage");
  auto* flo = Component<FloHandle>(h, "Fluomod");
  ASSERT_TRUE(zdr != nullptr && tur != nullptr && stg != nullptr && flo != nullptr) << LastError();
  // Drops the lines of the open, which would otherwise stand in front of the first focus command.
  Sent();

  // The focus setter returns the position reached, while the nosepiece setter below returns 1 for
  // success. The two results cannot be checked in the same way.
  EXPECT_EQ(ZdrSetPos(zdr, 250000, 2, &err), 250000) << LastError();
  EXPECT_EQ(stand.sim().Value(71, "pos"), 250000);
  EXPECT_EQ(ZdrGetPos(zdr, 2, &err), 250000);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"71022 250000", "71023"}));

  EXPECT_EQ(TurSetPos(tur, 3, &err), 1) << LastError();
  EXPECT_EQ(stand.sim().Value(76, "pos"), 3);
  EXPECT_EQ(TurGetPos(tur, &err), 3);
  std::vector<std::string> lines = Sent();
  ASSERT_FALSE(lines.empty());
  // Only the first line is fixed: the move must come first, and what the nosepiece sends after it
  // is left open.
  EXPECT_EQ(lines.front(), "76022 3");

  StgSetPos(stg, 1000, 2000, &err);
  EXPECT_EQ(err, 0u) << LastError();
  lines = Sent();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 6), "72022 ");
  EXPECT_EQ(lines[1].substr(0, 6), "73022 ");
  // The units given to StgSetPos are not the stand's steps, so no figure is written down. The
  // number in each line is compared with where that axis ended instead. X must go out before Y,
  // and both units must have a "pos" value for the dereference.
  EXPECT_EQ("72022 " + std::to_string(*stand.sim().Value(72, "pos")), lines[0]);
  EXPECT_EQ("73022 " + std::to_string(*stand.sim().Value(73, "pos")), lines[1]);

  EXPECT_EQ(FloSetPos(flo, 2, &err), 2) << LastError();
  EXPECT_EQ(stand.sim().Value(78, "fb"), 2);
  EXPECT_EQ(FloGetPos(flo, &err), 2);
  char name[16] = {};
  EXPECT_EQ(FloGetPosName(flo, 2, 2, name, sizeof name, &err), 1) << LastError();
  EXPECT_STREQ(name, "R03");
  lines = Sent();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "78022 2");
  EXPECT_EQ(lines.back(), "78030 2");
  EXPECT_EQ(err, 0u) << LastError();
  KyrClo(h, &err);
  EXPECT_EQ(err, 0u) << LastError();
}

// A focus reply that is no whole number of 32 bits is an error of the
// logical microscope's call, not a position (saturated, it used to fall
// outside the unit table and read as 0 without an error). A number that
// fits but lies outside the unit table still gives 0.
TEST_F(DemoKitComponentsOnSimulatorTest, AFocusReplyThatIsNoWholeNumberIsAnErrorAndNotZero) {
  KyrHandle* h = KyrOpn(&err);
  ASSERT_NE(h, nullptr) << LastError();
  auto* zdr = Component<ZdrHandle>(h, "Focus");
  ASSERT_NE(zdr, nullptr) << LastError();
  for (const char* reply : {"71023 12x", "71023 1e3", "71023 0x10", "71023 3000000000", "71023 99999999999"}) {
    // The carriage return ends the line and has to be added here, because the fault sends the
    // given bytes in place of the stand's reply. Without it the read would time out instead of
    // meeting a bad number.
    stand.sim().Inject(qzsim::Fault::Replace(std::string(reply) + "\r").For("71023"));
    ZdrGetPos(zdr, 2, &err);
    EXPECT_EQ(err, 1u) << reply;
    // The module is 2, the focus drive's type, and not the 10 of stand errors. The result of
    // ZdrGetPos is deliberately not compared: err alone tells a bad reply from a true 0.
    EXPECT_EQ(LastError().substr(0, 8), "2/1/523 ") << reply;
  }
  stand.sim().Inject(qzsim::Fault::Replace("71023 2600000\r").For("71023"));
  EXPECT_EQ(ZdrGetPos(zdr, 2, &err), 0);
  EXPECT_EQ(err, 0u) << LastError();
  KyrClo(h, &err);
}

// A focus read that timed out, the focus turned by hand, the late reply
// right after the next read's command: through ZdrGetPos and the
// pass-through alike, the next read gives where the focus is now.
TEST_F(DemoKitComponentsOnSimulatorTest, ALateReplyNeverAnswersAReadThroughTheLogicalMicroscope) {
  KyrHandle* h = KyrOpn(&err);
  ASSERT_NE(h, nullptr) << LastError();
  auto* zdr = Component<ZdrHandle>(h, "Focus");
  ASSERT_NE(zdr, nullptr) << LastError();
  // Each late reply needs a read that really times out; 200 ms keeps those waits short.
  ASSERT_EQ(KyrSetStandTimeout(h, 200, &err), 200);
  ErrorRecord record{};
  // Copies the stored error into the record only when the call failed. The comparing helper reads
  // err and record together, so both reads below must call this after each exchange.
  const auto failed = [&] {
    if (err != 0) KyrGetLastError(&record);
  };
  const auto byPass = [&]() -> std::int64_t {
    char answer[32] = {};
    const std::int32_t result = KyrByPassEx(h, "71023", nullptr, answer, sizeof answer, &err);
    failed();
    // The answer starts with a blank, which stoll skips: " 300000" gives 300000. A failed exchange
    // gives -1, which no row below expects as a position.
    return result == 1 ? std::stoll(answer) : -1;
  };
  const auto position = [&]() -> std::int64_t {
    const std::int32_t value = ZdrGetPos(zdr, ZDR_POS_ABSOLUTE, &err);
    failed();
    return value;
  };
  // The second row builds on the first: its middle number, 300000, is the position the first row
  // leaves. Changing or swapping one row means adapting the other.
  qzservertest::ExpectLateRepliesNeverAnswer(
      stand.sim(),
      {{"71023", byPass, 71, "pos", 300000, 400000, 300000}, {"71023", position, 71, "pos", 250000, 300000, 250000}},
      err, record);
  KyrClo(h, &err);
}

}  // namespace
