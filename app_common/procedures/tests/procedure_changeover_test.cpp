// The engine applies settings: table writes of the selected objective, the
// directly driven aperture, lamp, nosepiece and filter cube, the preferred
// method test, and the small helpers.
#include "app_common/procedures/tests/ujo2_test_kit.h"

namespace {

using namespace ujo2test;

class ChangeoverTest : public EngineTest {
 protected:
  // The engine's table writes go to the selected objective, so one must be chosen before each
  // test; this is the 2 that follows 82031 in the expected commands.
  void SetUp() override {
    Hardware();
    e().SetSelectedObjective(2);
  }
};

TEST_F(ChangeoverTest, TableWritesCarryTheStoredValuesOfAllFourMethodsNotTheArgument) {
  e().SetCondensorData(2, kMethodBF, "BF", 1, 50, 0);
  e().SetCondensorData(2, kMethodDF, "DF", 2, 100, 0);
  e().SetCondensorData(2, kMethodPH, "PH1", 3, 100, 0);
  e().SetCondensorData(2, kMethodIC, "K3", 5, 60, 1);
  // The fine position is stored as -70 but goes out as -40 below, so it is limited on the way. The
  // disc 3 lands in the IC place, while the methods not set here show 2.
  e().SetICDisc(2, kMethodIC, 3, "B", -70);
  e().SetFilterCube(2, kMethodPH, 4, "Cy5");
  // None of the four arguments is what gets sent. The 6 here appears nowhere: the condenser
  // command carries the stored 5, 2, 3, 1 for IC, DF, PH, BF. The Set calls above only store,
  // which is why the cube set for PH causes no command.
  e().MicSetCondensorDisc(6);
  e().MicSetPolarisator(0);
  e().MicSetICDisc(1);
  e().MicSetICDiscFinePos(0);
  EXPECT_EQ(ByPassCommands(kyr()), (std::vector<std::string>{
                                       "82031 2 12 0 0 0 0 0 0 0 0 0 0 0 0 5 2 3 1 ",
                                       "82031 2 16 0 0 0 0 0 0 0 0 0 0 0 0 1 0 0 0 ",
                                       "82031 2 13 0 0 0 0 0 0 0 0 0 0 0 0 3 2 2 2 ",
                                       "82031 2 14 0 0 0 0 0 0 0 0 0 0 0 0 -40 0 0 0 ",
                                   }));
}

TEST_F(ChangeoverTest, ICTableWritesNeedAnICTurretWithItsServer) {
  // Two separate reasons to send nothing: first the turret is there but its mode is 0, then its
  // handle is gone.
  kyr().On("IctGetHardwareMode").Returns(0);
  e().MicSetICDisc(2);
  e().MicSetICDiscFinePos(3);
  owner().icTurret = nullptr;
  e().MicSetICDisc(2);
  EXPECT_TRUE(ByPassCommands(kyr()).empty());
}

TEST_F(ChangeoverTest, FilterCubeIsDrivenThenWritten) {
  e().SetFilterCube(2, kMethodDF, 2, "FITC");
  // The drive fails on purpose: the table write must follow all the same.
  kyr().On("FloSetPos").Then(Failure(8, 2, 805));
  e().MicSetFilterCube(2);
  // Drive and table write have a bracket each, and the first is closed before the second opens. In
  // the table the DF place holds the 2 stored above and the others 3.
  EXPECT_EQ(CallsAmong(kyr(), {"FloSetPos", "KyrByPass", "KyrSetStandAckMode"}),
            (std::vector<std::string>{"KyrSetStandAckMode 1", "FloSetPos 2", "KyrSetStandAckMode 0",
                                      "KyrSetStandAckMode 1",
                                      "KyrByPass 82031 2 15 0 0 0 0 0 0 0 0 0 0 0 0 3 2 3 3  null",
                                      "KyrSetStandAckMode 0"}));
  EXPECT_TRUE(owner().reports.empty()) << "the drive's error is not reported";
  // Without the fluorescence module the table write is dropped too, not just the drive.
  owner().fluo = nullptr;
  kyr().ClearCalls();
  e().MicSetFilterCube(2);
  EXPECT_TRUE(kyr().calls().empty());
}

TEST_F(ChangeoverTest, ApertureIsClampedToTheDiaphragmsRange) {
  kyr().On("TrdGetApertureDiaMinMaxPos").Default(Result(1).Out("first", 41).Out("second", 1));
  // With limits 1 and 41, position 0 is raised to 1, 20 passes unchanged and 99 is cut to 41.
  for (int position : {0, 20, 99}) e().MicApertureDiaValue(position);
  std::vector<std::int64_t> driven;
  for (const FakeCall& call : kyr().CallsTo("TrdSetApertureDiaPos")) driven.push_back(call.IntArg("pos"));
  EXPECT_EQ(driven, (std::vector<std::int64_t>{1, 20, 41}));
  // Three moves with two mode changes each, one to open the bracket and one to close it.
  EXPECT_EQ(kyr().CallCount("KyrSetStandAckMode"), 6) << "each move inside the bracket";

  kyr().On("TrdSetApertureDiaPos").Then(Failure(9, 2, 806));
  e().MicApertureDiaValue(10);
  // Unlike the filter cube's drive error, a failed aperture move is reported to the owner.
  EXPECT_EQ(owner().reports, (std::vector<int>{806}));

  owner().trd = nullptr;
  kyr().ClearCalls();
  e().MicApertureDiaValue(10);
  EXPECT_TRUE(kyr().calls().empty()) << "no module, no move";
}

TEST_F(ChangeoverTest, LampValueAppliesTheSelectedMethodsPerMilleOfTheRange) {
  kyr().On("LmpGetLowLimit").Returns(0);
  kyr().On("LmpGetUpperLimit").Returns(12000);
  struct Case {
    int stored, method, brightness;
  };
  // The stored value is limited to 0 to 1000 and taken as thousandths of the range: 1500 counts as
  // 1000 and gives 12000, -5 gives 0, 500 gives 6000, and 1 gives 12.
  const Case cases[] = {{1500, kMethodDF, 12000}, {-5, kMethodPH, 0}, {500, kMethodIC, 6000}, {1, kMethodBF, 12}};
  for (const Case& c : cases) {
    e().SetLampValue(2, c.method, c.stored);
    e().SetSelectedMethod(c.method);
    // The argument 777 has no effect; the value stored for the selected objective and method
    // decides.
    e().MicSetLampValue(777);
    EXPECT_EQ(kyr().CallsTo("LmpSetBrightness").back().IntArg("brightness"), c.brightness) << c.stored;
  }
  // The lower limit is not added.
  kyr().On("LmpGetLowLimit").Returns(2000);
  e().MicSetLampValue(0);
  EXPECT_EQ(kyr().CallsTo("LmpSetBrightness").back().IntArg("brightness"), 10);
  EXPECT_EQ(kyr().CallCount("KyrSetStandAckMode"), 0) << "no acknowledge bracket";

  kyr().ClearCalls();
  // With method 0 there is no stored value to apply, so the brightness is left alone.
  e().SetSelectedMethod(0);
  e().MicSetLampValue(0);
  EXPECT_EQ(kyr().CallCount("LmpSetBrightness"), 0);
  e().SetSelectedMethod(kMethodBF);
  // Without the upper limit the range is unknown: the error is reported and the lamp is not set.
  kyr().On("LmpGetUpperLimit").Then(Failure(1, 2, 807));
  e().MicSetLampValue(0);
  EXPECT_EQ(kyr().CallCount("LmpSetBrightness"), 0);
  EXPECT_EQ(owner().reports, (std::vector<int>{807}));
}

TEST_F(ChangeoverTest, ObjectiveIsClampedToTheSixHoles) {
  // Holes outside the range are not refused but moved to the nearest end: 9 becomes 6 and 0
  // becomes 1.
  for (int ob : {9, 0, 4}) e().MicSetObjective(ob);
  std::vector<std::int64_t> driven;
  for (const FakeCall& call : kyr().CallsTo("TurSetPos")) driven.push_back(call.IntArg("position"));
  EXPECT_EQ(driven, (std::vector<std::int64_t>{6, 1, 4}));
  owner().turret = nullptr;
  kyr().ClearCalls();
  e().MicSetObjective(2);
  EXPECT_TRUE(kyr().calls().empty());
}

// An objective of the other kind turned in (immersion after dry): the
// nosepiece's mode follows it and the focus goes to its safe position (the
// lower threshold) first; a dry objective after a dry one, or the one in
// the light path, moves no focus.
TEST_F(ChangeoverTest, AnObjectiveOfTheOtherKindIsTurnedInWithTheFocusLowered) {
  owner().focus = FakeKyrApi::Handle<ZdrHandle>(2);
  kyr().On("TurGetPos").Returns(1);
  kyr().On("TurGetImmDryMode").Returns(1);  // dry
  kyr().On("ZdrGetLowThreshold").Returns(500);
  // The answer depends on the hole asked for, so the engine has to look up the target hole, not
  // the one in the light path.
  kyr().On("TurGetLensPosData").Handle([](const FakeCall& call) {
    return Result(2).Out("value", call.IntArg("position") == 3 ? 0 : 1);  // hole 3: immersion
  });
  e().MicSetObjective(3);
  std::vector<std::string> order;
  for (const FakeCall& call : kyr().calls())
    if (call.function == "TurSetImmDryMode" || call.function == "ZdrSetPos" || call.function == "TurSetPos")
      order.push_back(call.function);
  // The focus has to be down before the nosepiece turns, or the turn would happen at working
  // height; the mode change comes ahead of both.
  EXPECT_EQ(order, (std::vector<std::string>{"TurSetImmDryMode", "ZdrSetPos", "TurSetPos"}));
  EXPECT_EQ(kyr().CallsTo("TurSetImmDryMode")[0].IntArg("mode"), 0);
  EXPECT_EQ(kyr().CallsTo("ZdrSetPos")[0].IntArg("position"), 500);
  // The scripted answers do not follow the move: the fake still reports hole 1 and a dry mode. So
  // 2 is a change from dry to dry, and 1 is the objective already in place.
  for (int ob : {2, 1}) {
    kyr().ClearCalls();
    e().MicSetObjective(ob);
    EXPECT_EQ(kyr().CallCount("ZdrSetPos"), 0) << ob;
    EXPECT_EQ(kyr().CallCount("TurSetImmDryMode"), 0) << ob;
  }
}

TEST_F(ChangeoverTest, PreferredMethodTestPutsObjectiveAndMethodInTheLightPath) {
  // 82036 asks for the stand's current method. The answer " 0" is the code of brightfield, and the
  // engine compares the wanted method with it.
  kyr().On("KyrByPass").Handle([](const FakeCall& call) {
    return call.Arg("command") == "82036" ? Result(1).Text("answer", " 0") : Result(1);
  });
  kyr().On("TurGetPos").Returns(1);
  e().MicSetPreferredMethod(2, kMethodPH, true);
  EXPECT_EQ(kyr().CallsTo("TurSetPos").at(0).IntArg("position"), 2);
  // The order is: ask the current method, switch to phase contrast (code 1), clear the preferred
  // method with -1, then enter the new one.
  EXPECT_EQ(ByPassCommands(kyr()), (std::vector<std::string>{"82036", "82035 1", "82038 2 -1", "82038 2 1"}));
  EXPECT_EQ(kit.services.clock.now, 2000u) << "two seconds' wait before the switch";

  kyr().ClearCalls();
  kyr().On("TurGetPos").Returns(3);
  e().MicSetPreferredMethod(3, kMethodIC, false);
  EXPECT_EQ(kyr().CallCount("TurSetPos"), 0) << "already in the light path";
  // With false the last command carries -1 as well, so the objective ends without a preferred
  // method although IC was switched on for the test.
  EXPECT_EQ(ByPassCommands(kyr()), (std::vector<std::string>{"82036", "82035 3", "82038 3 -1", "82038 3 -1"}));

  kyr().ClearCalls();
  e().MicSetPreferredMethod(3, kMethodBF, true);
  EXPECT_EQ(ByPassCommands(kyr()), (std::vector<std::string>{"82036", "82038 3 -1", "82038 3 0"}))
      << "the stand is already in brightfield";
}

TEST(ApertureValueToPosition, IsTheInverseOfThePositionToPercentMapping) {
  struct Case {
    int percent, largest, position;
  };
  // The scale runs from 8 percent at position 1 to 100 percent at the largest. 54 lies midway
  // between 8 and 100 and gives 21, midway between 1 and 41. Below 8 percent the result is 0, and
  // a range of 1 or 0 positions gives 0 as well.
  const Case cases[] = {{100, 41, 41}, {8, 41, 1}, {7, 41, 0}, {50, 1, 0}, {54, 41, 21}, {0, 41, 0}, {100, 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(CUJO2VerfahrensUmschaltung::ApertureValueToPosition(c.percent, c.largest), c.position)
        << c.percent << " of " << c.largest;
  // The 40 steps share 92 percent, about 2.3 each, so neighbouring positions stay apart even in
  // whole percents and each must come back unchanged.
  for (int position = 1; position <= 41; ++position)
    EXPECT_EQ(CUJO2VerfahrensUmschaltung::ApertureValueToPosition(
                  CUJO2VerfahrensUmschaltung::AperturePositionToValue(position, 41), 41),
              position);
}

TEST_F(ChangeoverTest, LampVoltageTextFromTheLampsCalibration) {
  kyr().On("LmpGetBrightness").Returns(1234);
  kyr().On("LmpGetCal").Returns(qz::MakeValuePair(10, 1));
  // The handler also checks that the pair read from the lamp arrives at the conversion unchanged.
  // 1234 divided by 10 gives the 123.4 of the text.
  kyr().On("LcvToDouble").Handle([](const FakeCall& call) {
    EXPECT_EQ(call.Arg("pair"), "{10,1}");
    return Result(call.IntArg("value") / 10.0);
  });
  EXPECT_EQ(e().GetLampVoltageText(), "123.4 V");
  // Without a lamp the text keeps its form and shows zero volts, so a caller needs no special
  // case.
  owner().lamp1 = nullptr;
  EXPECT_EQ(e().GetLampVoltageText(), "0.0 V");
}

TEST_F(ChangeoverTest, WaitBlocksForWholeSecondsOnTheClock) {
  auto& clock = kit.services.clock;
  clock.now = 0xFFFFF000u;  // across the tick counter's wrap
  e().Wait(3);
  EXPECT_EQ(clock.now - 0xFFFFF000u, 3000u);
  // Zero seconds return at once, leaving the clock where the first wait ended.
  e().Wait(0);
  EXPECT_EQ(clock.now - 0xFFFFF000u, 3000u);
}

TEST_F(ChangeoverTest, WaitCursorOnAndBackOff) {
  auto& cursor = kit.services.waitCursor;
  e().SetWaitCursor(1);
  // Switching on twice counts once, so a single switch off is enough. The second switch off finds
  // nothing to end and must not take the depth below 0.
  e().SetWaitCursor(1);
  EXPECT_EQ(cursor.depth, 1);
  e().SetWaitCursor(0);
  e().SetWaitCursor(0);
  EXPECT_EQ(cursor.depth, 0);
  EXPECT_EQ(cursor.begun, 1);
}

}  // namespace
