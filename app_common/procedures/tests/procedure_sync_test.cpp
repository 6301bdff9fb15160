// The engine and the stand: the server test, the table read from the stand,
// the position names, the stand's methods and the dialog's stand commands.
#include <fstream>

#include "app_common/procedures/tests/ujo2_test_kit.h"
#include "platform/testsupport/temp_dir.h"

namespace {

using namespace ujo2test;

class ProcedureSyncTest : public EngineTest {};

// ---- server test

TEST(IsServerConfigured, ComparesTheFirstTokenOfTheConfigurationEntry) {
  // Uses a real file, so the path building and the reading of the entry are tested together, not
  // just the comparison of the names.
  qztest::TempDir dir;
  {
    std::ofstream(dir.Path("kyr.ini")) << "[Configuration]\n"
                                          "Trdiamod=Trdia8 COM1 1\n"
                                          "Turret=Trdia8x COM1 1\n"
                                          "Lamp1=trdia8\n"
                                          "Lamp2=\n"
                                          "Focus=Trdia8\n";
  }
  struct Case {
    std::string root;
    std::string logConf;
    const char* component;
    bool configured;
  };
  // The cases with separators show that root and file name are joined correctly whether the
  // separator ends the root, starts the file name or stands in both places. "None", an empty text
  // and "0" mean that there is no path, and the answer is then false.
  const std::string root = dir.path();
  const Case cases[] = {
      {root, "kyr.ini", "Trdiamod", true},
      {root, "kyr.ini", "Focus", true},
      {root, "kyr.ini", "Turret", false},  // the token merely begins with the name
      {root, "kyr.ini", "Lamp1", false},   // case matters
      {root, "kyr.ini", "Lamp2", false},   // empty value
      {root, "kyr.ini", "Stage", false},   // no entry
      {root + "\\", "kyr.ini", "Trdiamod", true},
      {root + "/", "\\kyr.ini", "Trdiamod", true},
      {"None", "kyr.ini", "Trdiamod", false},
      {"", "kyr.ini", "Trdiamod", false},
      {"0", "kyr.ini", "Trdiamod", false},
      {root, "None", "Trdiamod", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root + " | " + c.logConf + " | " + c.component);
    // A new interface for each case, so no answer of the case before can remain.
    FakeKyrApi kyr;
    kyr.On("GetOrviaRootDir").Default(Result(1).Text("dst", c.root));
    kyr.On("GetOrviaLogConfFile").Default(Result(1).Text("dst", c.logConf));
    EXPECT_EQ(CUJO2VerfahrensUmschaltung::IsServerConfigured(kyr, c.component, "Trdia8"), c.configured);
  }
}

// ---- the table read from the stand

TEST_F(ProcedureSyncTest, AllowedMethodsFromTheStandAlwaysKeepBrightfield) {
  Hardware();
  // The index is the objective, so entry 0 is unused. The bits are 2 for PH, 4 for DF and 8 for
  // IC: 14 allows all three, 6 allows PH and DF. 16 has none of these bits, and -1, though all its
  // bits are set, allows nothing beyond brightfield.
  const int reported[7] = {0, 0, 14, 16, -1, 6, 8};
  kyr().On("TurGetLensPosData").Handle([&](const FakeCall& call) {
    return Result(1).Out("value", reported[call.IntArg("position")]);
  });
  e().LoadFromMicroscopeOneTime();
  struct Expect {
    bool bf, df, ph, ic;
  };
  // The columns follow the fields of Expect (BF, DF, PH, IC), not the bit order of the mask.
  const Expect expected[7] = {{}, {1, 0, 0, 0}, {1, 1, 1, 1}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1, 0}, {1, 0, 0, 1}};
  for (int ob = 1; ob <= 6; ++ob) {
    SCOPED_TRACE(ob);
    EXPECT_EQ(e().IsMethodAllowed(ob, kMethodBF), expected[ob].bf);
    EXPECT_EQ(e().IsMethodAllowed(ob, kMethodDF), expected[ob].df);
    EXPECT_EQ(e().IsMethodAllowed(ob, kMethodPH), expected[ob].ph);
    EXPECT_EQ(e().IsMethodAllowed(ob, kMethodIC), expected[ob].ic);
  }
  for (const FakeCall& call : kyr().CallsTo("TurGetLensPosData")) {
    EXPECT_EQ(call.IntArg("source"), 2) << "the stand's data while the nosepiece runs with its server";
    EXPECT_EQ(call.Arg("key"), "TLContMeth");
  }
}

TEST_F(ProcedureSyncTest, PreferredMethodsFromTheStandsAnswers) {
  // The stand's codes are 0 for BF, 1 for PH, 2 for DF and 3 for IC, so 1 and 2 do not match the
  // engine's own numbers. Entry 0 is unused, since objectives start at 1.
  const char* answers[7] = {"", " 0", " 1", " -1", "", " 3", " 2"};
  kyr().On("KyrByPass").Handle([&](const FakeCall& call) {
    const std::string command = call.Arg("command");
    if (command.rfind("82039 ", 0) != 0) return Result(1);
    // The objective number follows the six characters "82039 " and picks the answer.
    return Result(1).Text("answer", answers[std::stoi(command.substr(6))]);
  });
  // Marks IC everywhere first; otherwise the cases expected to clear the choice would pass without
  // anything having been cleared.
  for (int ob = 1; ob <= 6; ++ob) e().SetMethodSelected(ob, kMethodIC, true);
  e().LoadFromMicroscopeOneTime();
  // Gives the one selected method, -1 for none and 99 for more than one, so a load that leaves the
  // old mark beside the new one is noticed.
  auto preferred = [&](int ob) {
    int found = -1;
    for (int m = 1; m <= 4; ++m)
      if (e().IsMethodSelected(ob, m)) found = found == -1 ? m : 99;
    return found;
  };
  EXPECT_EQ(preferred(1), kMethodBF);
  EXPECT_EQ(preferred(2), kMethodPH);
  EXPECT_EQ(preferred(3), -1) << "\" -1\" clears";
  EXPECT_EQ(preferred(4), -1) << "an empty answer clears";
  EXPECT_EQ(preferred(5), kMethodIC);
  EXPECT_EQ(preferred(6), kMethodDF) << "the stand's code 2 is darkfield";
  EXPECT_EQ(ByPassCommands(kyr()),
            (std::vector<std::string>{"82039 1", "82039 2", "82039 3", "82039 4", "82039 5", "82039 6"}));
}

TEST_F(ProcedureSyncTest, MethodValuesAreClampedPerKeyAndMappedFromTheStandsOrder) {
  Hardware();
  kyr().On("TrdGetApertureDiaMinMaxPos").Default(Result(1).Out("first", 41).Out("second", 1));
  // Values in the stand's order BF, PH, DF, IC.
  const std::map<std::string, std::array<int, 4>> values = {
      {"ApDiaPosTL", {41, 21, 1, 0}},        {"CondTurPos", {0, 7, 3, 6}},
      {"PolarizerTL", {-1, 2, 0, 1}},        {"ICTurPosCoarse", {0, 9, 2, 4}},
      {"ICTurPosPrecis", {-70, 70, 12, -3}}, {"FluoPos", {6, 0, 2, 3}},
      {"LampValue", {0, 2550, 100, -100000}},
  };
  kyr().On("TurGetLensPosDataCM").Handle([&](const FakeCall& call) {
    // at() throws for a key not in the table, so a query the test does not expect makes it fail
    // instead of returning zeros.
    const auto& v = values.at(call.Arg("key"));
    // The fifth value is filled with 77, which appears in none of the expected records: only four
    // values belong to methods.
    return Result(1).Out("v1", v[0]).Out("v2", v[1]).Out("v3", v[2]).Out("v4", v[3]).Out("v5", 77);
  });
  kyr().On("LmpGetLowLimit").Returns(0);
  kyr().On("LmpGetUpperLimit").Returns(12000);
  e().LoadFromMicroscopeOneTime();
  for (int ob = 1; ob <= 6; ++ob) {
    SCOPED_TRACE(ob);
    struct Row {
      int m, aperture, hole, pol, icHole, icFine, cube, lamp;
    };
    // Lamp: r -> trunc((r * 0.003645604 + 2.468406593) * 1000) -> per mille of 12000.
    const Row rows[] = {{kMethodBF, 100, 1, 0, 1, -40, 4, 205},
                        {kMethodPH, 54, 6, 1, 4, 40, 1, 980},
                        {kMethodDF, 8, 3, 0, 2, 12, 2, 236},
                        {kMethodIC, 0, 6, 1, 4, -3, 3, 0}};
    for (const Row& r : rows) {
      EXPECT_EQ(e().GetApertureValue(ob, r.m), r.aperture);
      EXPECT_EQ(e().GetCondensorDiscHole(ob, r.m), r.hole);
      EXPECT_EQ(e().GetPolarisator(ob, r.m), r.pol);
      EXPECT_EQ(e().GetICDiscHole(ob, r.m), r.icHole);
      EXPECT_EQ(e().GetICDiscFinePos(ob, r.m), r.icFine);
      EXPECT_EQ(e().GetFilterCubeHole(ob, r.m), r.cube);
      EXPECT_EQ(e().GetLampValue(ob, r.m), r.lamp);
    }
  }
  EXPECT_EQ(kyr().CallCount("TrdGetApertureDiaMinMaxPos"), 1) << "the range is read once";
}

TEST_F(ProcedureSyncTest, LampValuesFollowTheLampsLimits) {
  // The four lamp values go to BF, PH, DF and IC in this order. The other keys get a bare success,
  // as only the lamp is checked here.
  kyr().On("TurGetLensPosDataCM").Handle([](const FakeCall& call) {
    if (call.Arg("key") != "LampValue") return Result(1);
    return Result(1).Out("v1", 0).Out("v2", 2550).Out("v3", 1000).Out("v4", 500);
  });
  // The range is 7000 wide. Value 0 converts to 2468, below 3000, and becomes 0; 2550 converts to
  // 11764, is cut to 10000 and gives 10000 * 1000 / 7000 = 1428. The lower limit is not
  // subtracted, so results above 1000 are possible.
  kyr().On("LmpGetLowLimit").Returns(3000);
  kyr().On("LmpGetUpperLimit").Returns(10000);
  e().LoadFromMicroscopeOneTime();
  EXPECT_EQ(e().GetLampValue(1, kMethodBF), 0) << "below the lower limit gives 0, not the limit";
  EXPECT_EQ(e().GetLampValue(1, kMethodPH), 1428) << "above the upper limit gives the upper limit";
  EXPECT_EQ(e().GetLampValue(1, kMethodDF), 6114 * 1000 / 7000);

  // Equal limits divide by nothing: the values become 0.
  kyr().On("LmpGetLowLimit").Returns(5000);
  // The width of the range is the divisor, so two equal limits have to be caught before the
  // division.
  kyr().On("LmpGetUpperLimit").Returns(5000);
  e().LoadFromMicroscopeOneTime();
  for (int m = 1; m <= 4; ++m) EXPECT_EQ(e().GetLampValue(2, m), 0);

  // Without lamp 1 the range is 0..12000 and nothing is asked.
  owner().lamp1 = nullptr;
  // Clears the calls of the loads before, so the count of 0 below belongs to the load without a
  // lamp.
  kyr().ClearCalls();
  e().LoadFromMicroscopeOneTime();
  EXPECT_EQ(kyr().CallCount("LmpGetLowLimit"), 0);
  EXPECT_EQ(e().GetLampValue(1, kMethodPH), 980);
}

TEST_F(ProcedureSyncTest, AFailedLampLimitEndsTheLoadAtOnce) {
  kyr().On("TurGetLensPosDataCM").Handle([](const FakeCall& call) {
    return Result(1).Out("v1", 2).Out("v2", 2).Out("v3", 2).Out("v4", 2);
  });
  // The limit is read anew for each objective, so the second answer belongs to objective 2. The
  // good answers after it would let the load go on if it did not stop at the failure.
  kyr().On("LmpGetUpperLimit").Then(Result(12000)).Then(Failure(1, 2, 808)).Returns(12000);
  e().LoadFromMicroscopeOneTime();
  EXPECT_EQ(owner().reports, (std::vector<int>{808}));
  EXPECT_NE(e().GetLampValue(1, kMethodBF), 9000) << "objective 1 was read whole";
  // The positions of an objective are stored before its lamp range is read, which is why objective
  // 2 ends up half updated: disc hole 2 from the stand, lamp 9000 from the new engine.
  EXPECT_EQ(e().GetCondensorDiscHole(2, kMethodBF), 2) << "objective 2 got its positions";
  EXPECT_EQ(e().GetLampValue(2, kMethodBF), 9000) << "but keeps its lamp values";
  EXPECT_EQ(e().GetCondensorDiscHole(3, kMethodBF), 4) << "later objectives keep everything";
  // One such query per objective, so 2 shows that objective 3 was never begun.
  EXPECT_EQ(kyr().CallsTo("TurGetLensPosData").size(), 2u);
}

// An item of the stand's table the load could not read (its reply lost or
// garbled, or the load ended before its objective) keeps the record's
// values, which are not the stand's: a change of one method does not write
// the item with them, and the user is told once per load and objective.
// An item read, or taken from a procedure file, is written.
TEST_F(ProcedureSyncTest, AnItemTheLoadCouldNotReadIsNotWrittenWithAChange) {
  Hardware();
  bool faults = true;
  // Spoils one item of objective 2 only; its other items are still read. The flag is captured by
  // reference, so the same handlers give good answers once it is cleared later.
  kyr().On("TurGetLensPosDataCM").Handle([&](const FakeCall& call) {
    if (faults && call.IntArg("position") == 2 && call.Arg("key") == "CondTurPos")
      return Failure(1, 1, 523, "garbled");
    return Result(1).Out("v1", 2).Out("v2", 2).Out("v3", 2).Out("v4", 2);
  });
  kyr().On("TurGetLensPosData").Handle([&](const FakeCall& call) {
    // Losing the allowed methods of objective 3 does not end the load, as objective 4's aperture
    // is still read afterwards.
    if (faults && call.IntArg("position") == 3) return Failure(1, 1, 510, "time-out");
    return Result(1).Out("value", 1);
  });
  // Objective 4's lamp range not read: the load ends there.
  int upperLimits = 0;
  kyr().On("LmpGetUpperLimit").Handle([&](const FakeCall&) {
    // The counter goes up only while faults are on. One query per objective makes the fourth call
    // objective 4's.
    return faults && ++upperLimits == 4 ? Failure(1, 2, 808) : Result(12000);
  });
  e().LoadFromMicroscopeOneTime();
  // Messages are shown only while the dialog is visible, and the test counts them.
  e().SetDialogVisible(true);
  using qz::TableItem;
  EXPECT_FALSE(e().IsTableItemRead(2, TableItem::kCondensorHole));
  EXPECT_TRUE(e().IsTableItemRead(2, TableItem::kPolarisator));
  EXPECT_FALSE(e().IsTableItemRead(3, TableItem::kAllowedMethods));
  EXPECT_TRUE(e().IsTableItemRead(4, TableItem::kAperture));
  EXPECT_FALSE(e().IsTableItemRead(4, TableItem::kLamp));
  EXPECT_FALSE(e().IsTableItemRead(5, TableItem::kAperture)) << "the load ended at objective 4's lamp";
  EXPECT_EQ(e().GetCondensorDiscHole(2, kMethodDF), 4) << "the record's value stays";
  // Runs one change with an empty call record and returns only the commands this change sent to
  // the stand.
  const auto sent = [&](const std::function<void()>& change) {
    kit.kyr.ClearCalls();
    change();
    return ByPassCommands(kyr());
  };

  e().SetSelectedObjective(2);
  // The change itself is valid. It is held back because the row carries all four methods, and the
  // other three would overwrite the stand's positions with the record's own 4.
  e().SetCondensorData(2, kMethodBF, "BF", 1, 50, 0);
  EXPECT_TRUE(sent([&] { e().MicSetCondensorDisc(1); }).empty());
  ASSERT_EQ(kit.services.messages.shown.size(), 1u);
  EXPECT_NE(kit.services.messages.shown[0].text.find("objective 2 "), std::string::npos);
  // The polariser of the same objective was read, so its row goes out: the stand's 2 was limited
  // to 1 for IC, DF and PH, and BF is the 0 just set.
  EXPECT_EQ(sent([&] { e().MicSetPolarisator(0); }),
            (std::vector<std::string>{"82031 2 16 0 0 0 0 0 0 0 0 0 0 0 0 1 1 1 0 "}));
  EXPECT_TRUE(sent([&] { e().MicSetCondensorDisc(1); }).empty());
  EXPECT_EQ(kit.services.messages.shown.size(), 1u) << "told once";
  // Objective 3 has not been reported yet, so this refusal brings a second message. The mask also
  // covers all methods at once and would switch off those the stand allows.
  EXPECT_TRUE(sent([&] { e().MicSetCapability(3, kMethodDF, 1); }).empty()) << "the allowed methods not read";
  EXPECT_EQ(kit.services.messages.shown.size(), 2u);

  // A load that reads the item whole: it is written.
  faults = false;
  e().LoadFromMicroscopeOneTime();
  // Set again because the load has just replaced hole 1 by the stand's 2. The row then carries 2
  // for IC, DF and PH and the changed 1 for BF.
  e().SetCondensorData(2, kMethodBF, "BF", 1, 50, 0);
  EXPECT_EQ(sent([&] { e().MicSetCondensorDisc(1); }),
            (std::vector<std::string>{"82031 2 12 0 0 0 0 0 0 0 0 0 0 0 0 2 2 2 1 "}));
}

TEST_F(ProcedureSyncTest, WithoutNosepieceOnlyTheApertureRangeIsRead) {
  owner().turret = nullptr;
  e().LoadFromMicroscopeOneTime();
  // The aperture range belongs to the transmitted-light module and is asked for even without a
  // nosepiece. Nothing is read for the records, so they keep their values.
  EXPECT_EQ(kyr().CallNames(), (std::vector<std::string>{"TrdGetApertureDiaMinMaxPos"}));
  EXPECT_EQ(e().GetLampValue(1, kMethodBF), 9000);
}

TEST_F(ProcedureSyncTest, ApertureRangeIsCachedAfterItsFirstSuccessfulRead) {
  // The first call fails and answers with the default 41, which is not kept. The second reads
  // again and stores both ends, so the third gets 60 without a call: two reads for three queries.
  kyr().On("TrdGetApertureDiaMinMaxPos").Then(Failure(9, 2, 811)).Then(Result(1).Out("first", 60).Out("second", 2));
  EXPECT_EQ(e().MicGetApertureDiaMaxPos(), 41);
  EXPECT_EQ(e().MicGetApertureDiaMinPos(), 2);
  EXPECT_EQ(e().MicGetApertureDiaMaxPos(), 60);
  EXPECT_EQ(kyr().CallCount("TrdGetApertureDiaMinMaxPos"), 2);
  EXPECT_EQ(owner().reports, (std::vector<int>{811}));

  // Without a transmitted-light module the defaults stand and nothing is asked.
  FakeSetupData s;
  qz::ControlProcedurePolicy p(s);
  EngineKit other(p);
  // A separate kit is needed because the first engine already holds a range it has read.
  other.owner.trd = nullptr;
  EXPECT_EQ(other.engine.MicGetApertureDiaMaxPos(), 41);
  EXPECT_EQ(other.engine.MicGetApertureDiaMinPos(), 0);
  EXPECT_TRUE(other.kyr.calls().empty());
}

TEST(AperturePositionToValue, MapsPositionsOntoEightToHundredPercent) {
  struct Case {
    int position, largest, percent;
  };
  // Position 1 is 8 percent and the largest is 100, with whole numbers between: 21 of 41 gives 8 +
  // 20 * 92 / 40 = 54, and 2 gives 10.3, cut to 10. A largest position of 1 leaves no span to
  // divide by, so any position above 0 counts as 100; 0 and below give 0.
  const Case cases[] = {{0, 41, 0}, {1, 41, 8},   {41, 41, 100}, {21, 41, 54}, {2, 41, 10},
                        {1, 1, 100}, {5, 1, 100}, {0, 1, 0},     {3, 0, 100},  {-1, 1, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(CUJO2VerfahrensUmschaltung::AperturePositionToValue(c.position, c.largest), c.percent)
        << c.position << " of " << c.largest;
}

// ---- names and positions

TEST_F(ProcedureSyncTest, CondenserNamesLoseTheirBlanksAndAFailedReadNeverRepeatsAName) {
  Hardware();
  kyr().On("TrdGetTopLensType").Returns(100);
  // The stand reports eight positions but the name table holds six, so the read must stop at 6.
  kyr().On("TrdGetCondDiskMinMaxPos").Default(Result(1).Out("lower", 1).Out("upper", 8));
  // One answer for each hole, in order. The second fails although it delivers a text, so the
  // result of the call decides, not the buffer. The fourth fails without a text and would show a
  // name left over from an earlier hole.
  kyr().On("TrdGetCondDiskPosFiltername")
      .Then(Result(1).Text("buf", " P H 1 "))
      .Then(Failure(9, 2, 812).Text("buf", "PH2"))
      .Then(Result(1).Text("buf", "   "))
      .Then(Failure(9, 2, 813))
      .Then(Result(1).Text("buf", "DF"))
      .Then(Result(1).Text("buf", "K3"));
  e().ReadCondensorNames();
  EXPECT_EQ(e().GetCondensorDiscName(1), "PH1");
  EXPECT_EQ(e().GetCondensorDiscName(2), "-?-") << "a failed read";
  EXPECT_EQ(e().GetCondensorDiscName(3), "-?-") << "blanks only";
  EXPECT_EQ(e().GetCondensorDiscName(4), "-?-") << "not the previous hole's name";
  EXPECT_EQ(e().GetCondensorDiscName(5), "DF");
  EXPECT_EQ(e().GetCondensorDiscName(6), "K3");
  EXPECT_EQ(kyr().CallCount("TrdGetCondDiskPosFiltername"), 6) << "positions 7 and 8 are not read";
  // There is one condenser head for the whole stand, so its text goes into every record, including
  // objective 0 and method 0.
  for (int ob = 0; ob <= 6; ++ob)
    for (int m = 0; m <= 4; ++m) EXPECT_EQ(e().GetCondensorHead(ob, m), "R23  NA=0.53");
  // Only failed reads are reported. The blank name of hole 3 also becomes "-?-", but it is no
  // error.
  EXPECT_EQ(owner().reports, (std::vector<int>{812, 813}));
  const FakeCall read = kyr().CallsTo("TrdGetCondDiskPosFiltername").at(0);
  EXPECT_EQ(read.IntArg("source"), 2);
  EXPECT_EQ(read.IntArg("size"), 12);
}

TEST_F(ProcedureSyncTest, CondenserHeadTexts) {
  // Codes not in the table, such as -1 and 4, give the same text as code 0.
  const std::pair<int, const char*> cases[] = {{0, "NONE"},           {1, "R1(Dry)  NA=0.90"},
                                               {2, "R1(Oil)  NA=1.40"}, {3, "R15  NA=0.50"},
                                               {100, "R23  NA=0.53"},   {101, "R70  NA=0.30"},
                                               {-1, "NONE"},           {4, "NONE"}};
  for (const auto& [code, text] : cases) {
    kyr().On("TrdGetTopLensType").Returns(code);
    e().ReadCondensorNames();
    EXPECT_EQ(e().GetCondensorHead(3, kMethodDF), text) << code;
  }
}

TEST_F(ProcedureSyncTest, DiscLimitsArePresetAndClampedToTheTable) {
  // A failed limit read is reported and reads hole 1 only.
  kyr().On("TrdGetCondDiskMinMaxPos").Then(Failure(9, 2, 814));
  kyr().On("TrdGetCondDiskPosFiltername").Default(Result(1).Text("buf", "BF"));
  e().ReadCondensorNames();
  EXPECT_EQ(kyr().CallCount("TrdGetCondDiskPosFiltername"), 1);
  EXPECT_EQ(owner().reports, (std::vector<int>{814}));
  // A lowest position below 1 starts at 1.
  kyr().ClearCalls();
  kyr().On("TrdGetCondDiskMinMaxPos").Then(Result(1).Out("lower", -3).Out("upper", 2));
  e().ReadCondensorNames();
  std::vector<std::int64_t> holes;
  // Collects the holes asked for, as a call count alone would not show that the read began at 1
  // and not at -3.
  for (const FakeCall& call : kyr().CallsTo("TrdGetCondDiskPosFiltername")) holes.push_back(call.IntArg("pos"));
  EXPECT_EQ(holes, (std::vector<std::int64_t>{1, 2}));
}

TEST_F(ProcedureSyncTest, WithoutTransmittedLightTheCondenserNamesStay) {
  owner().trd = nullptr;
  // The nosepiece runs with its server here, so it is the absent module that stops the read, not
  // demo mode.
  kyr().On("TurGetHardwareMode").Returns(1);
  e().ReadCondensorNames();
  EXPECT_TRUE(kyr().calls().empty());
  EXPECT_EQ(e().GetCondensorDiscName(6), "BF");
  EXPECT_EQ(e().GetCondensorHead(1, kMethodBF), "R1 (DRY)");
}

TEST_F(ProcedureSyncTest, ComponentNamesSkipTheCondenserWhileTheNosepieceRunsWithoutServer) {
  // Mode 0 affects the condenser only: objective and cube names are still filled below. Switching
  // to mode 1 makes the same call read the condenser too.
  kyr().On("TurGetHardwareMode").Returns(0);
  kyr().On("TurGetUpperLimit").Returns(6);
  kyr().On("TurGetPos").Returns(3);
  e().ReadComponentNames();
  EXPECT_EQ(kyr().CallCount("TrdGetTopLensType"), 0);
  EXPECT_EQ(e().GetObjectiveName(4), "40x");
  EXPECT_EQ(e().GetFilterCubeName(2), "FITC");

  kyr().On("TurGetHardwareMode").Returns(1);
  e().ReadComponentNames();
  EXPECT_EQ(kyr().CallCount("TrdGetTopLensType"), 1);
}

TEST_F(ProcedureSyncTest, ICDiscNamesFromThePrismCodes) {
  kyr().On("IctGetHardwareMode").Returns(1);
  kyr().On("IctGetFinePos").Returns(12);
  // The fine position read from the turret goes into the record of the selected objective and
  // method, so both are set before the read.
  e().SetSelectedObjective(2);
  e().SetSelectedMethod(kMethodIC);
  e().ReadICDiscNames();
  EXPECT_EQ(e().GetICDiscName(1), "H");
  EXPECT_EQ(e().GetICDiscName(2), "B");
  EXPECT_EQ(e().GetICDiscName(3), "--");
  EXPECT_EQ(e().GetICDiscName(4), "A");
  EXPECT_EQ(e().GetICDiscFinePos(2, kMethodIC), 12);
  // The acknowledge mode is read, set to 1 for the query and put back to its former 0.
  EXPECT_EQ(AckAndCommands(kyr()), (std::vector<std::string>{"get", "set 1", "set 0"}));

  // With the IC turret running without server nothing changes.
  setup.prismCodes = {7, 7, 7, 7};
  kyr().On("IctGetHardwareMode").Returns(0);
  e().ReadICDiscNames();
  EXPECT_EQ(e().GetICDiscName(1), "H");
  EXPECT_EQ(e().GetICDiscFinePos(2, kMethodIC), 12);

  // Without IC turret: "?" and fine position 0.
  owner().icTurret = nullptr;
  e().ReadICDiscNames();
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(e().GetICDiscName(i), "?");
  EXPECT_EQ(e().GetICDiscFinePos(2, kMethodIC), 0);
}

TEST_F(ProcedureSyncTest, FilterCubeNamesAndTheCubeInTheLightPath) {
  // Eight cubes against a table of four: the rest are dropped, and asking for name 5 falls back to
  // entry 1.
  setup.cubes = {"A", "B", "C", "D", "E", "F", "G", "H"};
  // Position 6 lies beyond the four holes of a record and is stored as 4, the nearest limit.
  kyr().On("FloGetPos").Returns(6);
  e().SetSelectedObjective(4);
  e().SetSelectedMethod(kMethodDF);
  e().ReadFilterCubeNames();
  EXPECT_EQ(e().GetFilterCubeName(4), "D");
  EXPECT_EQ(e().GetFilterCubeName(5), "A") << "only four are kept";
  EXPECT_EQ(e().GetFilterCubeHole(4, kMethodDF), 4);
  EXPECT_EQ(AckAndCommands(kyr()), (std::vector<std::string>{"get", "set 1", "set 0"}));
  // A cube position that could not be read is no position: the record keeps its own.
  kyr().On("FloGetPos").Then(Failure(1, 1, 523, "garbled"));
  // Storing a failed read as a position would change the record to a cube that is not in the light
  // path, so the 4 from before has to remain.
  e().ReadFilterCubeNames();
  EXPECT_EQ(e().GetFilterCubeHole(4, kMethodDF), 4);

  owner().fluo = nullptr;
  e().ReadFilterCubeNames();
  // No fluorescence module is a different case from a failed read: here the hole is set to 1.
  EXPECT_EQ(e().GetFilterCubeHole(4, kMethodDF), 1);
}

TEST_F(ProcedureSyncTest, ObjectiveListReadsEveryFourthCallWhileTheNosepieceRunsWithItsServer) {
  Hardware();
  kyr().On("TurGetUpperLimit").Returns(8);
  kyr().On("TurGetPos").Returns(3);
  // The engine counts its calls: the first three ask nothing, the fourth reads and the fifth
  // begins a new count. A caller that needs fresh names cannot rely on a single call.
  for (int call = 1; call <= 3; ++call) e().ReadObjectiveList();
  EXPECT_EQ(kyr().CallCount("TurGetUpperLimit"), 0);
  e().ReadObjectiveList();
  EXPECT_EQ(kyr().CallCount("TurGetUpperLimit"), 1);
  EXPECT_EQ(e().GetObjectiveName(6), "100x");
  EXPECT_EQ(e().GetObjectiveDescription(2), "10x");
  // The stand reports eight holes, but entries beyond 6 are not filled.
  EXPECT_EQ(e().GetObjectiveNameAt(7), "") << "never more than six";
  e().ReadObjectiveList();
  EXPECT_EQ(kyr().CallCount("TurGetUpperLimit"), 1);

  // A failed position count ends the read silently.
  FakeSetupData s;
  qz::ControlProcedurePolicy p(s);
  // This kit has no server set up, so its very first call reads and meets the failure. The
  // position is then not asked for either, and the names stay "--".
  EngineKit other(p);
  other.kyr.On("TurGetUpperLimit").Then(Failure(3, 2, 815));
  other.engine.ReadObjectiveList();
  EXPECT_EQ(other.engine.GetObjectiveName(1), "--");
  EXPECT_TRUE(other.owner.reports.empty());
  EXPECT_EQ(other.kyr.CallCount("TurGetPos"), 0);
}

TEST_F(ProcedureSyncTest, ATurnedNosepieceGetsBrightfieldOnTheStand) {
  Hardware();
  kyr().On("TurGetHardwareMode").Returns(0);  // reads at every call
  kyr().On("TurGetUpperLimit").Returns(6);
  // The engine has objective 3 selected, so position 5 counts as a turn of the nosepiece.
  kyr().On("TurGetPos").Returns(5);
  e().SetSelectedMethod(kMethodPH);
  // Brightfield is off for objective 5, so it has to be allowed before the switch. The mask then
  // holds BF and PH (0011), and only after it comes the command that selects brightfield, code 0.
  e().SetAllowedMethods(5, false, true, false, false);
  e().ReadObjectiveList();
  EXPECT_TRUE(e().IsMethodAllowed(5, kMethodBF));
  EXPECT_EQ(e().GetSelectedObjective(), 5);
  EXPECT_EQ(e().GetSelectedMethod(), kMethodBF);
  EXPECT_EQ(ByPassCommands(kyr()), (std::vector<std::string>{"82031 5 4 0000000000000011", "82035 0"}));

  kyr().ClearCalls();
  e().ReadObjectiveList();
  EXPECT_TRUE(ByPassCommands(kyr()).empty()) << "the same objective: nothing to switch";
}

TEST_F(ProcedureSyncTest, ObjectiveComboFocusKeepsTheSelectedObjective) {
  kyr().On("TurGetUpperLimit").Returns(6);
  kyr().On("TurGetPos").Returns(5);
  // While the user is in the objective list, the stand's position is not even asked for; taking it
  // over would change the choice under the user's hands.
  e().SetObjectiveComboFocus(true);
  e().ReadComponentNames();
  EXPECT_EQ(e().GetSelectedObjective(), 3);
  EXPECT_EQ(kyr().CallCount("TurGetPos"), 0);
}

// ---- capability, methods and positions

TEST_F(ProcedureSyncTest, CapabilityProgramsTheObjectivesAllowedMethods) {
  Hardware();
  // Each call sends the whole mask of the objective, not just one bit: BF (1) is on from the start
  // and DF adds 4, giving 0101. The next two calls change nothing in the record and so send the
  // same mask again.
  e().MicSetCapability(3, kMethodDF, 1);
  e().MicSetCapability(3, kMethodIC, 2);  // not 0 or 1: off
  e().MicSetCapability(3, 7, 1);          // no method: only the command
  EXPECT_TRUE(e().IsMethodAllowed(3, kMethodDF));
  EXPECT_FALSE(e().IsMethodAllowed(3, kMethodIC));
  EXPECT_EQ(ByPassCommands(kyr()), (std::vector<std::string>{"82031 3 4 0000000000000101",
                                                             "82031 3 4 0000000000000101",
                                                             "82031 3 4 0000000000000101"}));
  // Without a nosepiece neither the record nor the stand changes, so the two stay in step.
  owner().turret = nullptr;
  kyr().ClearCalls();
  e().MicSetCapability(3, kMethodPH, 1);
  EXPECT_FALSE(e().IsMethodAllowed(3, kMethodPH));
  EXPECT_TRUE(kyr().calls().empty());
}

TEST_F(ProcedureSyncTest, StandMethodQueries) {
  // This query answers with one bit per method: 1 for BF, 2 for PH, 4 for DF, 8 for IC. A value
  // with two bits, such as 3, names no single method and falls back to brightfield.
  const std::pair<int, int> masks[] = {{1, kMethodBF}, {2, kMethodPH}, {4, kMethodDF}, {8, kMethodIC}, {3, kMethodBF}};
  for (const auto& [mask, method] : masks) {
    kyr().On("KyrGetCurrentTLMethod").Then(Result(1).Out("method", mask));
    EXPECT_EQ(e().MicGetMethod(), method) << mask;
  }
  // The second query uses the codes 0 to 3 instead of bits, so the same method looks different:
  // darkfield is 4 above and 2 here. An empty or unknown answer again gives brightfield.
  const std::pair<const char*, int> answers[] = {{" 0", kMethodBF}, {" 1", kMethodPH}, {" 2", kMethodDF},
                                                 {" 3", kMethodIC}, {"", kMethodBF},   {" 7", kMethodBF}};
  for (const auto& [answer, method] : answers) {
    kyr().On("KyrByPass").Then(Result(1).Text("answer", answer));
    EXPECT_EQ(e().MicGetActualMethod(), method) << answer;
  }
  EXPECT_EQ(ByPassCommands(kyr()).back(), "82036");
}

TEST_F(ProcedureSyncTest, PreferredMethodIsTheAnswersSecondCharacter) {
  // The answer starts with a blank, so the code is the character after it. " -1" has a minus sign
  // there and gives -1, as does any text shorter than two characters. Unlike the two queries
  // before, there is no fallback to brightfield, because no preferred method is a valid state.
  const std::pair<const char*, int> answers[] = {{" 0", kMethodBF}, {" 1", kMethodPH}, {" 2", kMethodDF},
                                                 {" 3", kMethodIC}, {" -1", -1},       {" 4", -1},
                                                 {"", -1},          {"0", -1},         {" ", -1}};
  for (const auto& [answer, method] : answers) {
    kyr().On("KyrByPass").Then(Result(1).Text("answer", answer));
    EXPECT_EQ(e().MicGetPreferredMethod(2), method) << '"' << answer << '"';
  }
  kyr().On("KyrByPass").Then(Failure(10, 1, 506));
  EXPECT_EQ(e().MicGetPreferredMethod(2), -1);
  EXPECT_EQ(owner().reports, (std::vector<int>{506}));
  kyr().ClearCalls();
  // Objectives outside 1..6 are refused before the stand is asked, so they cause no call and no
  // report.
  EXPECT_EQ(e().MicGetPreferredMethod(0), -1);
  EXPECT_EQ(e().MicGetPreferredMethod(7), -1);
  EXPECT_TRUE(kyr().calls().empty());
}

TEST_F(ProcedureSyncTest, PositionQueriesFallBackWithoutTheirComponent) {
  kyr().On("TurGetPos").Returns(4);
  kyr().On("IctGetPos").Returns(3);
  kyr().On("IctGetHardwareMode").Returns(1);
  EXPECT_EQ(e().MicGetObjective(), 4);
  EXPECT_EQ(e().MicGetICDiscHole(), 3);
  // In demo mode the IC disc answers hole 4 and fine position 0, the same as without a turret, and
  // the scripted 3 must not come through.
  kyr().On("IctGetHardwareMode").Returns(0);
  kyr().ClearCalls();
  EXPECT_EQ(e().MicGetICDiscHole(), 4);
  EXPECT_EQ(e().MicGetICDiscFinePos(), 0);
  EXPECT_EQ(kyr().CallCount("KyrGetStandAckMode"), 0) << "nothing is asked in demo mode";
  owner().turret = nullptr;
  owner().icTurret = nullptr;
  owner().fluo = nullptr;
  EXPECT_EQ(e().MicGetObjective(), 1);
  EXPECT_EQ(e().MicGetICDiscHole(), 4);
  EXPECT_EQ(e().MicGetICDiscFinePos(), 0);
  EXPECT_EQ(e().MicGetFilterCubeHole(), 1);
}

TEST_F(ProcedureSyncTest, FailedPositionReadsStillRestoreTheAcknowledgeMode) {
  kyr().On("IctGetHardwareMode").Returns(1);
  // A former mode of 2 shows that the old value is put back, not a fixed 0.
  kyr().On("KyrGetStandAckMode").Returns(2);
  // The failed call also carries the value 33. The result must still be 0, so the value of a
  // failed read is ignored.
  kyr().On("IctGetFinePos").Then(Failure(12, 2, 816).Returns(33));
  EXPECT_EQ(e().MicGetICDiscFinePos(), 0);
  EXPECT_TRUE(owner().reports.empty()) << "the fine position's error is not reported";
  kyr().On("FloGetPos").Then(Failure(8, 2, 817));
  e().MicGetFilterCubeHole();
  EXPECT_EQ(owner().reports, (std::vector<int>{817}));
  // Two complete groups, one per query: the mode goes back to 2 although both reads failed.
  // Leaving early after a failure would keep the stand at 1.
  EXPECT_EQ(AckAndCommands(kyr()),
            (std::vector<std::string>{"get", "set 1", "set 2", "get", "set 1", "set 2"}));
}

// ---- dialog commands

TEST_F(ProcedureSyncTest, AllPreferredMethodsAreResetOnlyWhenComingFromPageTwoToAVisibleDialog) {
  for (int ob = 1; ob <= 6; ++ob) e().SetMethodSelected(ob, kMethodPH, true);
  // Neither call does anything: at first the dialog is hidden, then it is visible but the page
  // flag is not set. Both conditions are needed.
  e().MicResetAllPreferredMethods();
  e().SetDialogVisible(true);
  e().MicResetAllPreferredMethods();
  EXPECT_TRUE(kyr().calls().empty());
  e().SetComeFromPP2(true);
  e().MicResetAllPreferredMethods();
  EXPECT_EQ(ByPassCommands(kyr()), (std::vector<std::string>{"82038 1 -1", "82038 2 -1", "82038 3 -1",
                                                             "82038 4 -1", "82038 5 -1", "82038 6 -1"}));
  for (int ob = 1; ob <= 6; ++ob) EXPECT_FALSE(e().IsMethodSelected(ob, kMethodPH));
  kyr().ClearCalls();
  // The flag works once. A further reset has to set it again.
  e().MicResetAllPreferredMethods();
  EXPECT_TRUE(kyr().calls().empty()) << "the come-from-page-2 flag was cleared";
  // The reset of a single objective does not depend on the flag. Objective 0 is refused, so only
  // one command is sent.
  e().MicResetPreferredObjective(4);
  e().MicResetPreferredObjective(0);
  EXPECT_EQ(ByPassCommands(kyr()), (std::vector<std::string>{"82038 4 -1"}));
}

TEST_F(ProcedureSyncTest, DialogActiveAndManualControlCommands) {
  kyr().On("KyrGetStandAckMode").Returns(0);
  // The argument is inverted on the way to the stand: active sends 0 and inactive sends 1. Each
  // command stands between setting and restoring the acknowledge mode.
  e().MicSetDialogActive(true);
  e().MicSetDialogActive(false);
  EXPECT_EQ(AckAndCommands(kyr()), (std::vector<std::string>{"get", "set 1", "82044 0", "set 0", "get", "set 1",
                                                             "82044 1", "set 0"}));
  kyr().ClearCalls();
  // With 0 the components are called first, then the three stand commands go out twice, first with
  // 1 and then with 0. The order of the list is part of the check.
  e().MicSetManualControl(0);
  EXPECT_EQ(CallsAmong(kyr(), {"FloSetManualControl", "LmpSetManualControl", "TurSetManualControl",
                               "TrdSetManualControl", "IctSetManualControl", "StgSetManualControl", "KyrByPass"}),
            (std::vector<std::string>{"FloSetManualControl 0", "LmpSetManualControl 0", "TurSetManualControl 0",
                                      "TrdSetManualControl 0", "IctSetManualControl 0", "StgSetManualControl 0",
                                      "KyrByPass 84005 1 null", "KyrByPass 85005 1 null", "KyrByPass 82050 1 null",
                                      "KyrByPass 84005 0 null", "KyrByPass 85005 0 null",
                                      "KyrByPass 82050 0 null"}));
  kyr().ClearCalls();
  // Without IC turret and stage their calls are left out, and so is the command 85005. With
  // argument 1 the stand commands go out once only.
  owner().icTurret = nullptr;
  owner().stage = nullptr;
  // The failure comes in the middle of the sequence, and the calls after it must still be made.
  kyr().On("TurSetManualControl").Then(Failure(3, 2, 801));
  e().MicSetManualControl(1);
  EXPECT_EQ(CallsAmong(kyr(), {"FloSetManualControl", "LmpSetManualControl", "TurSetManualControl",
                               "TrdSetManualControl", "IctSetManualControl", "StgSetManualControl", "KyrByPass"}),
            (std::vector<std::string>{"FloSetManualControl 1", "LmpSetManualControl 1", "TurSetManualControl 1",
                                      "TrdSetManualControl 1", "KyrByPass 84005 1 null",
                                      "KyrByPass 82050 1 null"}));
  EXPECT_TRUE(owner().reports.empty()) << "manual-control errors are ignored";
  kyr().ClearCalls();
  // 2 is neither on nor off and has no effect. The call after it runs without a stand object: the
  // components are skipped, but two commands are still sent.
  e().MicSetManualControl(2);
  owner().stand = nullptr;
  e().MicSetManualControl(1);
  EXPECT_EQ(kyr().CallCount("FloSetManualControl"), 0) << "no component call without the stand";
  EXPECT_EQ(ByPassCommands(kyr()), (std::vector<std::string>{"84005 1", "82050 1"}));
}

TEST_F(ProcedureSyncTest, DefaultValuesProgramTheStandThenReadItBack) {
  Hardware();
  e().MicSetDefaultValues();
  const std::vector<std::string> commands = ByPassCommands(kyr());
  // 54 commands program the stand: eight table rows and one reset of the preferred method for each
  // of six objectives. The other 6 ask for the preferred methods while the table is read back.
  ASSERT_EQ(commands.size(), 54u + 6u);
  EXPECT_EQ(commands[0], "82031 1 4 0000000000000001");
  EXPECT_EQ(commands[53], "82038 6 -1");
  EXPECT_EQ(commands[54], "82039 1") << "then the table is read from the stand";
  EXPECT_EQ(kyr().CallCount("TurGetLensPosData"), 6);
}

TEST_F(ProcedureSyncTest, WizardDefaultsProgramTheStandThenResetEveryRecord) {
  Hardware();
  // The stand answers that all four methods are allowed. The records must still end with
  // brightfield alone, which holds only if the reset comes after the table has been read back.
  kyr().On("TurGetLensPosData").Default(Result(1).Out("value", 15));
  e().SetSelectedObjective(4);
  e().SetWizardDefaults();
  const std::vector<std::string> commands = ByPassCommands(kyr());
  ASSERT_EQ(commands.size(), 54u + 6u);
  EXPECT_EQ(commands[0], "82031 1 4 0000000000000001");
  EXPECT_EQ(kyr().CallCount("TurGetLensPosData"), 6) << "the table is read back first";
  // Record 0 is reset as well, so the loop starts there and not at 1.
  for (int ob = 0; ob <= 6; ++ob) {
    SCOPED_TRACE(ob);
    EXPECT_EQ(e().GetObjectiveDescription(ob), "??");
    EXPECT_EQ(e().GetObjectiveNumber(ob), ob);
    for (int m = kMethodBF; m <= kMethodIC; ++m) {
      SCOPED_TRACE(m);
      EXPECT_EQ(e().IsMethodAllowed(ob, m), m == kMethodBF);
      EXPECT_FALSE(e().IsMethodSelected(ob, m));
      // These are not the values of a new engine: the lamp is 0 instead of 9000, the condenser
      // disc hole 1 instead of 4, and the aperture 1 for brightfield and 100 for the others
      // instead of 20.
      EXPECT_EQ(e().GetLampValue(ob, m), 0);
      EXPECT_EQ(e().GetCondensorHead(ob, m), "R1 (DRY)");
      EXPECT_EQ(e().GetCondensorDiscDescription(ob, m), "??");
      EXPECT_EQ(e().GetCondensorDiscHole(ob, m), 1);
      EXPECT_EQ(e().GetApertureValue(ob, m), m == kMethodBF ? 1 : 100);
      EXPECT_EQ(e().GetPolarisator(ob, m), m == kMethodIC ? 1 : 0);
      EXPECT_EQ(e().GetICDiscDescription(ob, m), "??");
      EXPECT_EQ(e().GetICDiscHole(ob, m), m == kMethodIC ? 4 : 1);
      EXPECT_EQ(e().GetICDiscFinePos(ob, m), 0);
      EXPECT_EQ(e().GetFilterCubeDescription(ob, m), "??");
      EXPECT_EQ(e().GetFilterCubeHole(ob, m), 1);
    }
  }
  EXPECT_EQ(e().GetSelectedObjective(), 4) << "only the records are reset";
}

TEST_F(ProcedureSyncTest, MethodSwitchWithoutDirectRemoteGoesThroughTheLogicalMicroscope) {
  Hardware();
  e().SetDirectRemoteMode(false);
  // The method is sent as a bit: DF as 4 and PH as 2, so their order is swapped against the
  // engine's numbers. The invalid methods 0 and 5 are sent as brightfield.
  for (int m : {kMethodBF, kMethodDF, kMethodPH, kMethodIC, 0, 5}) e().MicSetMethod(m);
  EXPECT_TRUE(ByPassCommands(kyr()).empty());
  EXPECT_EQ(CallsAmong(kyr(), {"KyrSetCurrentTLMethod"}),
            (std::vector<std::string>{"KyrSetCurrentTLMethod 1", "KyrSetCurrentTLMethod 4", "KyrSetCurrentTLMethod 2",
                                      "KyrSetCurrentTLMethod 8", "KyrSetCurrentTLMethod 1",
                                      "KyrSetCurrentTLMethod 1"}));
  kyr().On("KyrSetCurrentTLMethod").Default(Failure(10, 3, 28));
  e().MicSetMethod(kMethodDF);
  EXPECT_EQ(owner().reports, std::vector<int>{28});

  kyr().ClearCalls();
  // In direct mode the same request goes to the stand as a command with its code, 1 for PH, and
  // the logical microscope is not called.
  e().SetDirectRemoteMode(true);
  e().MicSetMethod(kMethodPH);
  EXPECT_EQ(ByPassCommands(kyr()), std::vector<std::string>{"82035 1"});
  EXPECT_EQ(kyr().CallCount("KyrSetCurrentTLMethod"), 0);
}

TEST_F(ProcedureSyncTest, MessagesOnlyWhileTheDialogIsVisible) {
  auto& boxes = kit.services.messages;
  e().ShowInfoMessage("hidden");
  // A hidden dialog gives 0, which is neither yes nor no, so a caller has to treat it as a case of
  // its own.
  EXPECT_EQ(e().AskYesNo("hidden?"), 0);
  EXPECT_TRUE(boxes.shown.empty());
  e().SetDialogVisible(true);
  // The answers come back as numbers: No as 7 and Yes as 6, the values Windows uses for these
  // buttons.
  boxes.answers = {qzui::MessageResult::No, qzui::MessageResult::Yes};
  EXPECT_EQ(e().AskYesNo("Would you like to save the old REVAR2 data?"), 7);
  EXPECT_EQ(e().AskYesNo("again?"), 6);
  e().ShowInfoMessage("done");
  // Two questions and one message; the two attempts made while the dialog was hidden are not shown
  // later.
  ASSERT_EQ(boxes.shown.size(), 3u);
  EXPECT_EQ(boxes.shown[0].text, "Would you like to save the old REVAR2 data?");
  EXPECT_EQ(boxes.shown[0].buttons, qzui::MessageButtons::YesNo);
  EXPECT_EQ(boxes.shown[0].icon, qzui::MessageIcon::Question);
  EXPECT_EQ(boxes.shown[2].icon, qzui::MessageIcon::Information);
  EXPECT_EQ(boxes.shown[2].buttons, qzui::MessageButtons::Ok);
}

}  // namespace
