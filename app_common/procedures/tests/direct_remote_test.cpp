// The direct remote link: its hardware check, the commands it composes and
// the acknowledge bracket around each, the default table and the trace file.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app_common/procedures/tests/ujo2_test_kit.h"
#include "platform/testsupport/planted_link.h"
#include "platform/testsupport/temp_dir.h"

namespace {

using namespace ujo2test;
using qz::CUJO2DirectRemote;

// The members are built in the order declared: kyr first, because owner is constructed on it, and
// link last, so that link is destroyed before the owner it points to.
class DirectRemoteTest : public ::testing::Test {
 protected:
  DirectRemoteTest() : owner(kyr) { link.SetOwner(&owner); }

  // The link sends commands only after a hardware check that succeeded, so a test that expects
  // traffic calls this first. Clearing the calls afterwards lets a test count from zero, without
  // the check's own queries. A failed ASSERT here leaves only this helper; the test body goes on,
  // already marked as failed.
  void Connect() {
    ScriptHardware(kyr);
    ASSERT_TRUE(link.MicCheckHardware());
    kyr.ClearCalls();
  }

  FakeKyrApi kyr;
  FakeOwner owner;
  CUJO2DirectRemote link;
};

TEST_F(DirectRemoteTest, SendsOnlyWithStandTransmittedLightLampAndANosepieceWithItsServer) {
  struct Case {
    const char* what;
    bool stand, turret, trd, lamp, ict, fluo;
    int turretMode;
    bool available;
  };
  // The first row has all parts; the later ones take parts away or change the nosepiece's mode.
  // The second row stays available without IC turret and fluorescence, so those two are optional.
  // Of the modes tried, 0, 1 and 2, only 1 counts as a nosepiece with its server.
  const Case cases[] = {
      {"everything", true, true, true, true, true, true, 1, true},
      {"no IC turret, no fluorescence", true, true, true, true, false, false, 1, true},
      {"nosepiece in demo mode", true, true, true, true, true, true, 0, false},
      {"nosepiece mode 2", true, true, true, true, true, true, 2, false},
      {"no nosepiece", true, false, true, true, true, true, 1, false},
      {"no stand", false, true, true, true, true, true, 1, false},
      {"no transmitted light", true, true, false, true, true, true, 1, false},
      {"no lamp 1", true, true, true, false, true, true, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row gets its own fake, owner and link, because the link keeps the result of its check
    // and the owner loses handles for good.
    FakeKyrApi fake;
    FakeOwner o(fake);
    if (!c.stand) o.stand = nullptr;
    if (!c.turret) o.turret = nullptr;
    if (!c.trd) o.trd = nullptr;
    if (!c.lamp) o.lamp1 = nullptr;
    if (!c.ict) o.icTurret = nullptr;
    if (!c.fluo) o.fluo = nullptr;
    fake.On("TurGetHardwareMode").Returns(c.turretMode);
    CUJO2DirectRemote l;
    l.SetOwner(&o);
    EXPECT_EQ(l.MicCheckHardware(), c.available);
    // The count depends on the nosepiece alone: in the rows without stand, transmitted light or
    // lamp its mode is still asked once, so the check does not stop at the first missing part.
    EXPECT_EQ(fake.CallCount("TurGetHardwareMode"), c.turret ? 1 : 0);
    fake.ClearCalls();
    l.MicSetActualMethod(1);
    // One command makes four calls: read the acknowledge mode, set it to 1, send the command, set
    // the old mode again. An unavailable link must not even touch the mode.
    EXPECT_EQ(fake.calls().size(), c.available ? 4u : 0u) << "nothing at all is sent without hardware";
  }
}

TEST_F(DirectRemoteTest, SendsNothingBeforeTheFirstCheck) {
  // The hardware is scripted as present, but MicCheckHardware is not called. The link does not run
  // the check by itself when a command comes, so both calls return an empty answer.
  ScriptHardware(kyr);
  EXPECT_EQ(link.MicSetMethods(1, true, false, false, false), "");
  EXPECT_EQ(link.SendToMicroscope("82036"), "");
  EXPECT_TRUE(kyr.calls().empty());
}

TEST_F(DirectRemoteTest, EachCommandTravelsWholeInsideTheAcknowledgeBracket) {
  Connect();
  kyr.On("KyrGetStandAckMode").Returns(0);
  kyr.On("KyrByPass").Then(Result(1).Text("answer", " 2"));
  // The answer comes back with its leading blank; the link does not trim it.
  EXPECT_EQ(link.SendToMicroscope("82039 4"), " 2");
  EXPECT_EQ(AckAndCommands(kyr), (std::vector<std::string>{"get", "set 1", "82039 4", "set 0"}));
  const FakeCall call = kyr.CallsTo("KyrByPass").at(0);
  EXPECT_EQ(call.Arg("params"), "null") << "the whole command is the code text";
  EXPECT_EQ(call.Arg("handle"), FakeKyrApi::Describe(owner.stand));
  EXPECT_TRUE(owner.reports.empty());
}

TEST_F(DirectRemoteTest, AFailedCommandIsReportedAndTheModeStillRestored) {
  Connect();
  // Mode 2 instead of 0 shows that the closing call restores the mode that was read, not a
  // constant.
  kyr.On("KyrGetStandAckMode").Returns(2);
  // The failure also carries an answer text. It must not reach the caller, who would otherwise
  // take "junk" for the stand's reply.
  kyr.On("KyrByPass").Then(Failure(10, 1, 506, "time-out").Text("answer", "junk"));
  EXPECT_EQ(link.SendToMicroscope("82031 1 4 0000000000000001"), "") << "no answer after a failure";
  EXPECT_EQ(AckAndCommands(kyr), (std::vector<std::string>{"get", "set 1", "82031 1 4 0000000000000001", "set 2"}));
  EXPECT_EQ(owner.reports, (std::vector<int>{506}));

  // Each failing step is reported once; a failed mode read alone is not.
  kyr.ClearCalls();
  owner.reports.clear();
  kyr.On("KyrGetStandAckMode").Then(Failure(10, 1, 501));
  // The first failure belongs to the switch to 1, the second to the restore. With the read failing
  // as 501, the expected reports 502 and 503 show both that 501 is swallowed and that the restore
  // is tried although the mode was never read.
  kyr.On("KyrSetStandAckMode").Then(Failure(10, 1, 502)).Then(Failure(10, 1, 503));
  link.SendToMicroscope("82036");
  EXPECT_EQ(owner.reports, (std::vector<int>{502, 503}));
  EXPECT_EQ(kyr.CallCount("KyrByPass"), 1) << "a failed mode switch does not stop the command";
}

TEST_F(DirectRemoteTest, AllowedMethodsAreSixteenDigitsEndingInICDFPHBF) {
  Connect();
  struct Case {
    int ob;
    bool bf, df, ph, ic;
    const char* command;
  };
  // The arguments come as BF, DF, PH, IC, but the digits read IC, DF, PH, BF from left to right.
  // So BF with PH for objective 2 ends in 0011, and BF with DF for objective 3 ends in 0101.
  // Swapping PH and DF would allow the wrong method on the stand.
  const Case cases[] = {
      {1, true, false, false, false, "82031 1 4 0000000000000001"},
      {2, true, false, true, false, "82031 2 4 0000000000000011"},
      {3, true, true, false, false, "82031 3 4 0000000000000101"},
      {6, true, true, true, true, "82031 6 4 0000000000001111"},
      {4, false, false, false, true, "82031 4 4 0000000000001000"},
  };
  for (const Case& c : cases) link.MicSetMethods(c.ob, c.bf, c.df, c.ph, c.ic);
  std::vector<std::string> expected;
  for (const Case& c : cases) expected.push_back(c.command);
  EXPECT_EQ(ByPassCommands(kyr), expected);
}

TEST_F(DirectRemoteTest, ValueItemsCarryTwelveZerosThenICDFPHBFEachWithABlank) {
  Connect();
  // Four different values make the reordering visible: 10, 20, 30, 40 for BF, DF, PH, IC leave as
  // 40 20 30 10. The trailing blank belongs to the command.
  link.MicSetApertureDiameter(1, 10, 20, 30, 40);
  link.MicSetCondensor(2, 1, 2, 3, 5);
  link.MicSetICTurret(3, 1, 1, 1, 4);
  // A negative fine position is sent with its sign, as -12.
  link.MicSetICTurretFine(4, 0, 0, 0, -12);
  link.MicSetFluoCube(5, 1, 2, 3, 4);
  link.MicSetPolarisator(6, 0, 0, 0, 1);
  // The link passes 2550 on as it is; the lamp value is limited by the engine, not here.
  link.MicSetLampIntensity(1, 940, 2550, 0, 1);
  EXPECT_EQ(ByPassCommands(kyr), (std::vector<std::string>{
                                     "82031 1 11 0 0 0 0 0 0 0 0 0 0 0 0 40 20 30 10 ",
                                     "82031 2 12 0 0 0 0 0 0 0 0 0 0 0 0 5 2 3 1 ",
                                     "82031 3 13 0 0 0 0 0 0 0 0 0 0 0 0 4 1 1 1 ",
                                     "82031 4 14 0 0 0 0 0 0 0 0 0 0 0 0 -12 0 0 0 ",
                                     "82031 5 15 0 0 0 0 0 0 0 0 0 0 0 0 4 2 3 1 ",
                                     "82031 6 16 0 0 0 0 0 0 0 0 0 0 0 0 1 0 0 0 ",
                                     "82031 1 17 0 0 0 0 0 0 0 0 0 0 0 0 1 2550 0 940 ",
                                 }));
}

TEST_F(DirectRemoteTest, AnObjectiveOutsideOneToSixSendsNothing) {
  Connect();
  // 0 and 7 are the nearest values outside the range. The refusal comes before the bracket, so no
  // acknowledge call is made either.
  for (int ob : {0, 7, -1}) {
    EXPECT_EQ(link.MicSetMethods(ob, true, true, true, true), "");
    link.MicSetCondensor(ob, 1, 1, 1, 1);
    link.MicSetLampIntensity(ob, 1, 1, 1, 1);
  }
  EXPECT_TRUE(kyr.calls().empty());
}

TEST_F(DirectRemoteTest, CurrentMethodSendsTheStandCode) {
  Connect();
  // Methods 1, 2, 3, 4 become the stand codes 0, 2, 1, 3, so the codes of 2 and 3 are crossed
  // over. Any other number tried here is not refused but sent as 0, the code of method 1.
  for (int m : {1, 2, 3, 4, 0, 5, -3}) link.MicSetActualMethod(m);
  EXPECT_EQ(ByPassCommands(kyr),
            (std::vector<std::string>{"82035 0", "82035 2", "82035 1", "82035 3", "82035 0", "82035 0", "82035 0"}));
}

TEST_F(DirectRemoteTest, DefaultTableAllowsBrightfieldOnlyAndClearsPreferredMethods) {
  Connect();
  // The first output is the largest position, the second the smallest. In the table 41 goes to DF,
  // PH and BF and 1 to IC.
  kyr.On("TrdGetApertureDiaMinMaxPos").Default(Result(1).Out("first", 41).Out("second", 1));
  link.MicSetDefaultValues();
  const std::vector<std::string> commands = ByPassCommands(kyr);
  // Six objectives with eight commands each make 48, and one command per objective to clear the
  // preferred method makes 54.
  ASSERT_EQ(commands.size(), 54u);
  const std::vector<std::string> objective1(commands.begin(), commands.begin() + 8);
  // These commands end without the trailing blank that the single value setters leave, so the two
  // forms cannot be compared as the same text.
  EXPECT_EQ(objective1, (std::vector<std::string>{
                            "82031 1 4 0000000000000001",
                            "82031 1 11 0 0 0 0 0 0 0 0 0 0 0 0 1 41 41 41",
                            "82031 1 12 0 0 0 0 0 0 0 0 0 0 0 0 1 1 1 1",
                            "82031 1 13 0 0 0 0 0 0 0 0 0 0 0 0 4 4 4 4",
                            "82031 1 14 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
                            "82031 1 15 0 0 0 0 0 0 0 0 0 0 0 0 1 1 1 1",
                            "82031 1 16 0 0 0 0 0 0 0 0 0 0 0 0 1 0 0 0",
                            "82031 1 17 0 0 0 0 0 0 0 0 0 0 0 0 1000 1000 1000 1000",
                        }));
  // Objective 6 starts after five blocks of eight, at index 40, and its lamp command is the last
  // of its block, at 47. The six clearing commands fill 48 to 53.
  EXPECT_EQ(commands[40], "82031 6 4 0000000000000001");
  EXPECT_EQ(commands[47], "82031 6 17 0 0 0 0 0 0 0 0 0 0 0 0 1000 1000 1000 1000");
  for (int ob = 1; ob <= 6; ++ob) EXPECT_EQ(commands[47 + ob], "82038 " + std::to_string(ob) + " -1");
  EXPECT_EQ(kyr.CallNames().front(), "TrdGetApertureDiaMinMaxPos") << "the limits are read first";
}

TEST_F(DirectRemoteTest, DefaultTableApertureIsEmptyOffTheUjo2Stand) {
  Connect();
  owner.ujo2 = false;
  link.MicSetDefaultValues();
  EXPECT_EQ(kyr.CallCount("TrdGetApertureDiaMinMaxPos"), 0);
  // Index 1 is the aperture command, right after the allowed methods. The three values are empty
  // but their separators stay, so the text ends in 1 and three blanks.
  EXPECT_EQ(ByPassCommands(kyr).at(1), "82031 1 11 0 0 0 0 0 0 0 0 0 0 0 0 1   ");
}

TEST_F(DirectRemoteTest, DefaultTableEndsAtAFailedLimitReadAlsoInDemoMode) {
  kyr.On("TurGetHardwareMode").Returns(0);
  // The failed check blocks commands, not the read of the aperture limits: the read below is still
  // made and its error reported.
  EXPECT_FALSE(link.MicCheckHardware());
  kyr.On("TrdGetApertureDiaMinMaxPos").Then(Failure(9, 2, 810));
  EXPECT_EQ(link.MicSetDefaultValues(), "");
  EXPECT_EQ(owner.reports, (std::vector<int>{810}));
  EXPECT_EQ(kyr.CallCount("KyrByPass"), 0);
  // The limits are preset before the read: a library that writes nothing
  // still gives the stand a number.
  Connect();
  link.MicSetDefaultValues();
  EXPECT_EQ(ByPassCommands(kyr).at(1), "82031 1 11 0 0 0 0 0 0 0 0 0 0 0 0 1 47 47 47");
}

TEST_F(DirectRemoteTest, TraceFileIsEmptiedNotWritten) {
  qztest::TempDir dir;
  const std::string path = dir.Path("UJO2LogFile.txt");
  {
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the trace is emptied.
    std::ofstream(path) << "old trace";
  }
  CUJO2DirectRemote traced(path);
  traced.LOGFileDelete();
  traced.LOGFileWriteLine("line");
  traced.LOGFileWriteProfile("CUJO2DirectRemote", "MicSetMethods", "text");
  std::ifstream in(path);
  // A missing file would read as empty text too, so this check is what tells an emptied file from
  // a deleted one.
  ASSERT_TRUE(in.good());
  // Empty after both write calls as well: they add nothing to the file.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "");

  const std::string fresh = dir.Path("new.txt");
  CUJO2DirectRemote(fresh).LOGFileDelete();
  EXPECT_TRUE(std::ifstream(fresh).good()) << "created when missing";
  CUJO2DirectRemote(dir.Path("missing/dir/x.txt")).LOGFileDelete();  // cannot be created: nothing happens
}

// The trace file is emptied in place, never through a link (a link at its
// name stays and what it names is untouched), and made 0644 when missing.
TEST_F(DirectRemoteTest, TraceFileIsNeverEmptiedThroughALink) {
  // With no umask in force, the 0644 checked below must come from the mode requested at creation.
  // A usual umask of 022 would turn 0666 into the same result and hide the difference.
  qztest::ScopedUmask open(0);
  qztest::TempDir dir;
  CUJO2DirectRemote(dir.Path("new.txt")).LOGFileDelete();
  EXPECT_EQ(qztest::PermissionsOf(dir.Path("new.txt")), 0644);
  // A link to a missing target matters as much as one to an existing file: opening it for creation
  // would make a new file at the target's name.
  for (const auto target : {qztest::PlantedLink::Target::kExisting, qztest::PlantedLink::Target::kMissing}) {
    // Both names are freed for the next round. The remove call takes away a link itself, not what
    // it points to, and does not fail when the name is absent.
    std::filesystem::remove(dir.Path("victim"));
    std::filesystem::remove(dir.Path("UJO2LogFile.txt"));
    // This local link hides the fixture's member of the same name.
    qztest::PlantedLink link(dir.Path("UJO2LogFile.txt"), dir.Path("victim"), target);
    ASSERT_TRUE(link.ok());
    CUJO2DirectRemote(link.linkPath()).LOGFileDelete();
    EXPECT_TRUE(link.TargetUntouched());
    EXPECT_TRUE(link.LinkKept());
  }
  // A second name of another file is not emptied either.
  { std::ofstream(dir.Path("other")) << "other's text"; }
  std::filesystem::remove(dir.Path("UJO2LogFile.txt"));
  // A hard link is an ordinary file with a second name, so refusing symbolic links does not catch
  // it. Emptying it under one name would empty it under the other, which is why the text is read
  // back through "other".
  std::filesystem::create_hard_link(dir.Path("other"), dir.Path("UJO2LogFile.txt"));
  CUJO2DirectRemote(dir.Path("UJO2LogFile.txt")).LOGFileDelete();
  std::ifstream in(dir.Path("other"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "other's text");
}

}  // namespace
