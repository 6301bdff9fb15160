// Oska.so on the simulated older inverted stand: the open steps with the
// firmware's command set, the presence checks (the photo unit's quirk, the
// stage controller's identity), the per-unit change word and its pending
// flags, the settings records and filter-cube designations, the
// acknowledge set-up with a stage controller, and the server map.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/older_stands/oska/tests/oska_stand.h"
#include "ZOV/server_test_rigs/garbled_replies.h"
#include "ZOV/server_test_rigs/older_stand_server_test.h"
#include "ZOV/server_test_rigs/late_reply.h"
#include "ZOV/server_test_rigs/reply_numbers.h"
#include "logical_microscope/conformance/server_conformance.h"

namespace {

using Lines = std::vector<std::string>;
using Flags = std::vector<std::int32_t>;
using oskatest::OskaOptions;
using oskatest::OskaStand;

// The stand's seven components. OpenAll opens them in this order and CloseAll uses just their
// number, so a name added here changes both.
constexpr const char* kComponents[] = {"Lamp1", "Focus", "Turret", "Fluomod", "ICTurret", "Stage", "Photo"};

// Holds a simulated stand and the exports most tests need. The tests call the library through
// these pointers, then compare the result, the error flag and record, and the lines the simulator
// received. Everything a test does before Clear() is part of the transcript it compares.
class OskaTest : public olderstandtest::OlderStandServerTest {
 protected:
  // The options are a parameter so that a derived fixture can start the same stand with another
  // firmware.
  explicit OskaTest(const OskaOptions& options = {}) : oska(options) {}
  void SetUp() override { ASSERT_TRUE(oska.running()); }

  // Opens every component, then forgets what was sent.
  void OpenAll() {
    // A fatal failure leaves this helper but not the test that called it, so after a failed open
    // the test body still runs and reports further failures.
    for (const char* name : kComponents) ASSERT_EQ(open(name, 10, &flag, &record), 1) << name << ": " << record.text;
    Clear();
  }
  void CloseAll() {
    // Closing names no component: uses of the link are counted, so seven opens need seven closes.
    for (std::size_t i = 0; i < std::size(kComponents); ++i) close(10, &flag, &record);
  }
  // Gives the base class's helpers the simulator of this fixture.
  qzsim::Simulator& Sim() override { return oska.sim(); }
  std::int32_t LampPoll() {
    // Starts at -1, a value no poll gives, so an output that was left unwritten shows up in the
    // comparison. The other poll helpers do the same.
    std::int32_t changed = -1;
    EXPECT_EQ(lampChanges(&changed, 1, &flag, &record), 1);
    return changed;
  }
  // The first flag is the position, the second the threshold; the last two stay 0 in these tests.
  Flags FocusPoll() {
    Flags flags(4, -1);
    EXPECT_EQ(focusChanges(&flags[0], &flags[1], &flags[2], &flags[3], 2, &flag, &record), 1);
    return flags;
  }
  // In order: position, immersion mode, and a turret of another identity.
  Flags TurretPoll() {
    Flags flags(3, -1);
    EXPECT_EQ(turretChanges(&flags[0], &flags[1], &flags[2], 3, &flag, &record), 1);
    return flags;
  }
  // In order: filter block and shutter.
  Flags FluoPoll() {
    Flags flags(2, -1);
    EXPECT_EQ(fluoChanges(&flags[0], &flags[1], 8, &flag, &record), 1);
    return flags;
  }

  // Must be declared before the pointers below: members are initialised in declaration order, and
  // each pointer is looked up through this object.
  OskaStand oska;
  // The declared export supplies the type alone, since decltype does not evaluate its operand; the
  // address comes from OSKA_EXPORT. A changed signature in the header therefore changes the
  // pointer with it.
  decltype(&OpenOska) open = OSKA_EXPORT(oska, OpenOska);
  decltype(&CloseOska) close = OSKA_EXPORT(oska, CloseOska);
  decltype(&GetOskaLmpChanges) lampChanges = OSKA_EXPORT(oska, GetOskaLmpChanges);
  decltype(&GetOskaZdrChanges) focusChanges = OSKA_EXPORT(oska, GetOskaZdrChanges);
  decltype(&GetOskaTurChanges) turretChanges = OSKA_EXPORT(oska, GetOskaTurChanges);
  decltype(&GetOskaFluoChanges) fluoChanges = OSKA_EXPORT(oska, GetOskaFluoChanges);
};

class OskaOldFirmwareTest : public OskaTest {
 protected:
  OskaOldFirmwareTest() : OskaTest(OldFirmware()) {}
  // Static because it runs before the base class is constructed, when no member of the object may
  // be used yet.
  static OskaOptions OldFirmware() {
    OskaOptions options;
    // Just below the limit when read as a decimal number, 2.39 < 2.4. A comparison part by part
    // would see 39 > 4 and wrongly choose the per-unit command set.
    options.firmware = "V2.39";
    return options;
  }
};

TEST_F(OskaTest, TheFirstOpenReadsTheFirmwareAndSwitchesEveryUnitsReportsOn) {
  auto openCount = OSKA_EXPORT(oska, OskaGetOpenCount);
  ASSERT_EQ(open("Focus", 2, &flag, &record), 1) << record.text;
  const Lines opened = oska.HostLines();
  ASSERT_GE(opened.size(), 4u);
  // Compares the last four lines, leaving the probe before them open. "50029" carries ten ones,
  // one for each character of the change word. "50020" is also what the nosepiece poll sends to
  // notice another turret.
  EXPECT_EQ(Lines(opened.end() - 4, opened.end()), (Lines{"50025", "60001", "500291111111111", "50020"}));
  oska.sim().ClearTranscript();
  ASSERT_EQ(open("Lamp1", 1, &flag, &record), 1) << record.text;
  EXPECT_EQ(oska.HostLines(), Lines{"68001"}) << "later opens check their unit only";
  oska.sim().ClearTranscript();
  ASSERT_EQ(open("Stage", 5, &flag, &record), 1) << record.text;
  EXPECT_EQ(oska.HostLines(), (Lines{"10001", "10018"})) << "the stage controller's own open";
  // The count can be asked for without an error flag or record.
  EXPECT_EQ(openCount(10, nullptr, nullptr), 3);
  // All three closes use type id 1 although the opens used 2, 1 and 5: the count goes down whoever
  // closes.
  for (int i = 0; i < 3; ++i) close(1, &flag, &record);
  EXPECT_EQ(openCount(10, nullptr, nullptr), 0);
  EXPECT_EQ(flag, 0u) << record.text;
}

TEST_F(OskaTest, AFirmwareThatCannotBeReadFailsTheOpenAndClosesTheLink) {
  auto openCount = OSKA_EXPORT(oska, OskaGetOpenCount);
  // The 9 in the third place makes this an error reply instead of the firmware text.
  oska.sim().Inject(qzsim::Fault::Replace("50910\r").For("50025"));
  EXPECT_EQ(open("Focus", 2, &flag, &record), 0);
  ExpectError(qz::kClassPort, qz::kErrUnknownCommand);
  EXPECT_EQ(openCount(10, nullptr, nullptr), 0);
  Clear();
  // The fault was used up by the first open, so this one meets a healthy stand. It can succeed
  // only if the failed open let go of the port.
  EXPECT_EQ(open("Focus", 2, &flag, &record), 1) << "the port was given back: " << record.text;
  close(2, &flag, &record);
}

// A firmware text that is no version (no number, a garbled one) chooses no
// command set: the open fails with it as erroneous data (1/523).
TEST_F(OskaTest, AFirmwareTextThatIsNoVersionFailsTheOpen) {
  auto openCount = OSKA_EXPORT(oska, OskaGetOpenCount);
  // Each text is one a loose number parser could accept: "Inf" and "NaN" are numbers to the C
  // library, and "2.4x" and "2 4" begin with one. Infinity would even pass a test for at least
  // 2.4. The last has the digit 4 with its top bit set, 0x34 turned into 0xb4.
  for (const char* version : {"VInf", "Vinfinity", "V-INF", "VNaN", "V2.4x", "V2 4", "V2.\xb4"}) {
    SCOPED_TRACE(version);
    Clear();
    oska.sim().Inject(qzsim::Fault::Replace(std::string("50025") + version + "\r").For("50025"));
    EXPECT_EQ(open("Turret", 3, &flag, &record), 0);
    ExpectError(qz::kClassPort, qz::kErrBadData);
    EXPECT_EQ(openCount(10, nullptr, nullptr), 0);
    // Keeps a fault that was not used up from answering the next version's open.
    oska.sim().ClearFaults();
  }
}

TEST_F(OskaOldFirmwareTest, BelowTwoFourTheStandLevelSetServesTheLampAndNosepiece) {
  ASSERT_EQ(open("Turret", 3, &flag, &record), 1) << record.text;
  const Lines opened = oska.HostLines();
  ASSERT_GE(opened.size(), 3u);
  // Eight ones follow "50029" with this set, against ten with the per-unit one, and no "63001" is
  // sent for the nosepiece.
  EXPECT_EQ(Lines(opened.end() - 3, opened.end()), (Lines{"50025", "5002911111111", "50020"}))
      << "the nosepiece is present without a query; eight reports";
  ASSERT_EQ(open("Lamp1", 1, &flag, &record), 1) << record.text;
  Clear();
  auto setLamp = OSKA_EXPORT(oska, SetOskaLamp);
  auto getLamp = OSKA_EXPORT(oska, GetOskaLamp);
  // The stand-level set knows the brightness in steps of five: 12 / 5 is 2, sent as "500062", and
  // the 2 reads back as 10. The remainder is lost, so a value that is no multiple of five does not
  // come back as it was set.
  EXPECT_EQ(setLamp(12, 1, &flag, &record), 1);
  EXPECT_EQ(oska.sim().Value(68, "intensity"), 10) << "12 / 5 fifths";
  EXPECT_EQ(getLamp(1, &flag, &record), 10);
  EXPECT_EQ(oska.HostLines(), (Lines{"500062", "50009"}));
  EXPECT_EQ(flag, 0u) << record.text;
}

// Replies with one byte changed on the line: each read gives what the
// clean reply gives, or fails with error 1/523 naming the reply.
TEST_F(OskaTest, AGarbledReplyGivesTheCleanValueOrErroneousData) {
  OpenAll();
  auto prism = OSKA_EXPORT(oska, GetOskaICTurretSettings);
  auto standSettings = OSKA_EXPORT(oska, GetOskaStandSettings);
  auto moving = OSKA_EXPORT(oska, OskaIsZDriveMoving);
  auto shortError = OSKA_EXPORT(oska, GetOskaLmpError);
  // Each row holds the query, the data of its clean reply and the read. The first read joins its
  // result and its output into one text, so a garbled reply that spoils either of them is noticed.
  // Its record "662 -3" is IC turret position 2 with the value -3.
  const std::vector<qzservertest::GarbledRead> reads{
      {"50037", "662 -3",
       [&] {
         std::int32_t value = 99;
         return std::to_string(prism(2, &value, 12, &flag, &record)) + ":" + std::to_string(value);
       }},
      {"50037", "500 1", [&] { return std::to_string(standSettings(10, &flag, &record)); }},
      {"60011", "00000001", [&] { return std::to_string(moving(2, &flag, &record)); }},
      {"50013", "011", [&] { return std::to_string(shortError(1, &flag, &record)); }},
  };
  // The lower limit on the returned count keeps the test from passing when hardly any garbled
  // reply was tried.
  EXPECT_GT(qzservertest::ExpectGarbledRepliesGiveNoValue(oska.sim(), reads, flag, record), 40u);
}

TEST_F(OskaTest, AtTwoFourTheLampHasItsOwnCommands) {
  OpenAll();
  auto setLamp = OSKA_EXPORT(oska, SetOskaLamp);
  auto getLamp = OSKA_EXPORT(oska, GetOskaLamp);
  // The same 12 as in the old-firmware test, now sent whole as "68002" + "12" and read back
  // without rounding.
  EXPECT_EQ(setLamp(12, 1, &flag, &record), 1);
  EXPECT_EQ(getLamp(1, &flag, &record), 12);
  EXPECT_EQ(oska.HostLines(), (Lines{"6800212", "68010"}));
  EXPECT_EQ(flag, 0u) << record.text;
}

// A number reply with junk behind its digits, or beyond 32 bits, is
// erroneous data for every unit's read.
TEST_F(OskaTest, ANumberReplyWithJunkOrBeyondThirtyTwoBitsIsErroneousData) {
  OpenAll();
  auto lamp = OSKA_EXPORT(oska, GetOskaLamp);
  auto focus = OSKA_EXPORT(oska, GetOskaZDrivePos);
  auto lens = OSKA_EXPORT(oska, GetOskaActiveLens);
  auto block = OSKA_EXPORT(oska, GetOskaFilterblock);
  auto prism = OSKA_EXPORT(oska, GetOskaICTurretPos);
  // Each row holds the query, the read and the result it must give for a bad number, -1 for all
  // five units.
  const std::vector<qzservertest::NumberRead> reads{
      {"68010", [&] { return lamp(1, &flag, &record); }, -1},
      {"60010", [&] { return focus(2, 2, &flag, &record); }, -1},
      {"63010", [&] { return lens(3, &flag, &record); }, -1},
      {"67010", [&] { return block(8, &flag, &record); }, -1},
      {"66010", [&] { return prism(12, &flag, &record); }, -1},
  };
  qzservertest::ExpectNoNumberIsErroneousData(oska.sim(), reads, "", qzservertest::kNoWholeNumbers, flag, record);
}

// A reply that comes after its read timed out never answers the next
// read: every unit of the stand, the stage controller and the photo unit
// on its line, and the pass-through.
TEST_F(OskaTest, ALateReplyNeverAnswersTheNextRead) {
  OpenAll();
  auto lamp = OSKA_EXPORT(oska, GetOskaLamp);
  auto focus = OSKA_EXPORT(oska, GetOskaZDrivePos);
  auto lens = OSKA_EXPORT(oska, GetOskaActiveLens);
  auto block = OSKA_EXPORT(oska, GetOskaFilterblock);
  auto prism = OSKA_EXPORT(oska, GetOskaICTurretPos);
  auto stage = OSKA_EXPORT(oska, GetQzvudStagePosition);
  auto code = OSKA_EXPORT(oska, QzwuGetCode);
  auto byPass = OSKA_EXPORT(oska, OskaByPass);
  // A row holds the query, the read, the simulated unit and its value's name, then the new number,
  // the one before it and the one the next read must give. The order matters for the lamp: the
  // pass-through row starts from 40, which the first row leaves behind.
  qzservertest::ExpectLateRepliesNeverAnswer(
      oska.sim(),
      {{"68010", [&] { return lamp(1, &flag, &record); }, 68, "intensity", 40, 0, 40},
       {"60010", [&] { return focus(2, 2, &flag, &record); }, 60, "pos", 7000, 5000, 7000},
       {"63010", [&] { return lens(3, &flag, &record); }, 63, "pos", 2, 1, 2},
       {"67010", [&] { return block(8, &flag, &record); }, 67, "pos", 3, 1, 3},
       {"66010", [&] { return prism(12, &flag, &record); }, 66, "pos", 2, 1, 2},
       {"10016", [&] { return static_cast<std::int32_t>(stage(5, &flag, &record)); }, 10, "x", 1234, 0, 1234},
       {"11064", [&] { return code(11, &flag, &record); }, 11, "c60", 4242, 0, 4242},
       {"68010", qzservertest::PassThroughRead(byPass, "68010", 10, flag, record), 68, "intensity", 60, 40, 60}},
      flag, record);
  CloseAll();
}

TEST_F(OskaTest, CommandsAndReplies) {
  OpenAll();
  std::uint32_t* f = &flag;
  ErrorRecord* r = &record;
  auto setPos = OSKA_EXPORT(oska, SetOskaZDrivePos);
  auto getPos = OSKA_EXPORT(oska, GetOskaZDrivePos);
  auto setOffs = OSKA_EXPORT(oska, SetOskaZDriveOffs);
  auto move = OSKA_EXPORT(oska, OskaMoveZDrive);
  auto stop = OSKA_EXPORT(oska, OskaStopZDriveMove);
  auto moving = OSKA_EXPORT(oska, OskaIsZDriveMoving);
  auto setLower = OSKA_EXPORT(oska, SetOskaLowerThreshold);
  auto getUpper = OSKA_EXPORT(oska, GetOskaUpperThreshold);
  auto setStep = OSKA_EXPORT(oska, SetOskaZDriveStepWidth);
  auto getStep = OSKA_EXPORT(oska, GetOskaZDriveStepWidth);
  auto setLens = OSKA_EXPORT(oska, SetOskaActiveLens);
  auto getLens = OSKA_EXPORT(oska, GetOskaActiveLens);
  auto turn = OSKA_EXPORT(oska, SetOskaTurPosRelative);
  auto setImm = OSKA_EXPORT(oska, SetOskaTurImmDryMode);
  auto getImm = OSKA_EXPORT(oska, GetOskaTurImmDryMode);
  auto holes = OSKA_EXPORT(oska, OskaTurGetMaxHoles);
  auto setFb = OSKA_EXPORT(oska, SetOskaFilterblock);
  auto getFb = OSKA_EXPORT(oska, GetOskaFilterblock);
  auto setShutter = OSKA_EXPORT(oska, SetOskaShutter);
  auto getShutter = OSKA_EXPORT(oska, GetOskaShutter);
  auto ictPos = OSKA_EXPORT(oska, GetOskaICTurretPos);
  auto modes = OSKA_EXPORT(oska, OskaGetZdriveModes);
  auto dummy = OSKA_EXPORT(oska, OskaSetDummy);
  // A call with its result, the exact lines it sends and the error number. An empty list of lines
  // claims that nothing was sent, not that the lines do not matter.
  struct Case {
    const char* what;
    std::function<std::int32_t()> call;
    std::int32_t result;
    Lines lines;
    std::int32_t error;
  };
  // The rows build on each other and must keep their order: the relative read expects the -500 set
  // before it, the step width read the 25, the nosepiece read the 4. Position type 2 is absolute
  // and goes to the focus drive as "60002" + "7000"; type 1 is relative to the zero position and
  // goes to the stand as "50001" + "-500". An offset of 0 succeeds without a line, while 99999 is
  // sent and refused.
  const Case cases[] = {
      {"absolute focus", [&] { return setPos(7000, 2, 2, f, r); }, 1, {"600027000"}, 0},
      {"absolute read", [&] { return getPos(2, 2, f, r); }, 7000, {"60010"}, 0},
      {"relative to the zero position", [&] { return setPos(-500, 1, 2, f, r); }, 1, {"50001-500"}, 0},
      {"relative read", [&] { return getPos(1, 2, f, r); }, -500, {"50008"}, 0},
      {"offset", [&] { return setOffs(30, 1, 2, f, r); }, 1, {"6000330"}, 0},
      {"no offset", [&] { return setOffs(0, 1, 2, f, r); }, 1, {}, 0},
      {"offset out of range", [&] { return setOffs(99999, 0, 2, f, r); }, -1, {"6000399999"}, qz::kErrIllegalParameters},
      {"move at a speed", [&] { return move(0, 2, f, r); }, 0, {"600040"}, 0},
      {"stop", [&] { return stop(2, f, r); }, 1, {"60006"}, 0},
      {"not moving", [&] { return moving(2, f, r); }, 0, {"60011"}, 0},
      {"lower threshold", [&] { return setLower(2000, 2, f, r); }, 1, {"600092000"}, 0},
      {"upper threshold", [&] { return getUpper(2, f, r); }, 15000, {"60014"}, 0},
      {"step width", [&] { return setStep(25, 2, f, r); }, 1, {"6000725"}, 0},
      {"step width read", [&] { return getStep(2, f, r); }, 25, {"60019"}, 0},
      {"both position types", [&] { return modes(2, f, r); }, 2, {}, 0},
      {"nosepiece", [&] { return setLens(4, 3, f, r); }, 1, {"630024"}, 0},
      {"nosepiece read", [&] { return getLens(3, f, r); }, 4, {"63010"}, 0},
      {"two on", [&] { return turn(2, 3, f, r); }, 1, {"630032"}, 0},
      {"immersion", [&] { return setImm(0, 3, f, r); }, 1, {"630160"}, 0},
      {"immersion read", [&] { return getImm(3, f, r); }, 0, {"63017"}, 0},
      {"six holes", [&] { return holes(3, f, r); }, 6, {}, 0},
      {"filter block", [&] { return setFb(3, 8, f, r); }, 1, {"670023"}, 0},
      {"filter block read", [&] { return getFb(8, f, r); }, 3, {"67010"}, 0},
      {"shutter 1 is the stand's 0", [&] { return setShutter(1, 8, f, r); }, 1, {"670120"}, 0},
      {"shutter read adds one", [&] { return getShutter(8, f, r); }, 1, {"67013"}, 0},
      {"IC turret", [&] { return ictPos(12, f, r); }, 1, {"66010"}, 0},
      {"no IC turret motor", [&] { return dummy(2, 12, f, r); }, 0, {}, qz::kErrNotImplemented},
  };
  for (const Case& c : cases) {
    // Clears the transcript and the error but not the stand's state, which later rows need.
    Clear();
    EXPECT_EQ(c.call(), c.result) << c.what;
    EXPECT_EQ(oska.HostLines(), c.lines) << c.what;
    EXPECT_EQ(record.number, c.error) << c.what;
    EXPECT_EQ(flag, c.error != 0 ? 1u : 0u) << c.what;
  }
  // The stand's own number for position 1, so the conversion is checked on both sides and not just
  // by setting and reading back.
  EXPECT_EQ(oska.sim().Value(67, "shutter"), 0);

  // A moving-state reply: character 8, and none at all.
  Clear();
  // The data is "00000001"; its eighth character is the moving state.
  oska.sim().Inject(qzsim::Fault::Replace("6001100000001\r").For("60011"));
  EXPECT_EQ(moving(2, f, r), 1);
  // A reply without data gives -1 but raises no error, unlike the malformed words below.
  oska.sim().Inject(qzsim::Fault::Replace("60011\r").For("60011"));
  EXPECT_EQ(moving(2, f, r), -1);
  EXPECT_EQ(flag, 0u);
  // A word not read whole moves nothing: 1/523.
  for (const char* word : {"0", "00000002", "000000010"}) {
    Clear();
    oska.sim().Inject(qzsim::Fault::Replace(std::string("60011") + word + "\r").For("60011"));
    EXPECT_EQ(moving(2, f, r), -1) << word;
    ExpectError(qz::kClassPort, qz::kErrBadData);
  }
}

TEST_F(OskaTest, ThePerUnitChangeWordGivesEachPollItsCharacters) {
  OpenAll();
  struct Case {
    const char* word;
    std::int32_t focus;
  };
  // The first character is the focus position: 0 for no change, 1 for a change at the stand, 2 for
  // one the program made. The poll passes the number on as it is.
  for (const Case& c : {Case{"0000000000", 0}, {"1000000000", 1}, {"2000000000", 2}}) {
    Clear();
    ChangeWord(c.word);
    EXPECT_EQ(FocusPoll()[0], c.focus) << c.word;
    // "50028" asks whether there is news and "50027" reads the word. "50011" follows for the focus
    // drive, since its threshold changes are not in the word.
    EXPECT_EQ(oska.HostLines(), (Lines{"50028", "50027", "50011"})) << c.word;
  }
  // No news: the word is not read.
  Clear();
  EXPECT_EQ(TurretPoll(), (Flags{0, 0, 0}));
  // Without news "50027" is left out; "50020" is still sent, because another turret is noticed by
  // its identity and not through the word.
  EXPECT_EQ(oska.HostLines(), (Lines{"50028", "50020"}));

  // Characters of other units wait for their polls: the nosepiece's
  // position and immersion mode, the lamp, the filter block and shutter.
  Clear();
  // Four characters are set: 4 and 10, both 1, are the nosepiece's position and immersion mode; 3
  // and 7, both 2, belong to the filter block and the lamp. The focus poll reads the word and
  // finds nothing of its own, so it has to keep all four for the polls that follow.
  ChangeWord("0021002001");
  EXPECT_EQ(FocusPoll(), (Flags{0, 0, 0, 0}));
  EXPECT_EQ(LampPoll(), 2);
  // A kept flag is handed out once; the second poll finds it cleared.
  EXPECT_EQ(LampPoll(), 0);
  EXPECT_EQ(TurretPoll(), (Flags{1, 1, 0}));
  EXPECT_EQ(TurretPoll(), (Flags{0, 0, 0}));
  EXPECT_EQ(FluoPoll(), (Flags{2, 0}));
  // The stand's own change of the threshold comes from "50011".
  ASSERT_TRUE(oska.sim().SetValue(60, "upper", 14000));
  EXPECT_EQ(FocusPoll(), (Flags{0, 1, 0, 0}));
  // A word not read whole (short, long, a character of no flag) sets no
  // flag: 1/523.
  for (const char* word : {"01", "01000000000", "0100000003"}) {
    Clear();
    ChangeWord(word);
    Flags flags(2, -1);
    EXPECT_EQ(fluoChanges(&flags[0], &flags[1], 8, &flag, &record), 0) << word;
    // Both outputs are set to 0 on failure, not left at -1.
    EXPECT_EQ(flags, (Flags{0, 0})) << word;
    ExpectError(qz::kClassPort, qz::kErrBadData);
  }
  Clear();
  // Removes what is left of the injected words so that the simulator builds its own again.
  oska.sim().ClearFaults();

  // A turret of another identity.
  ASSERT_TRUE(oska.sim().SetValue(63, "turretid", 2));
  EXPECT_EQ(TurretPoll(), (Flags{0, 0, 1}));
  EXPECT_EQ(TurretPoll(), (Flags{0, 0, 0}));

  // The stand's own words through a real change: the program's setting
  // gives 2.
  Clear();
  auto setFb = OSKA_EXPORT(oska, SetOskaFilterblock);
  // A command from the program, hence 2 in the poll below; the IC turret is moved in the simulator
  // instead and gives 1.
  EXPECT_EQ(setFb(2, 8, &flag, &record), 1);
  EXPECT_EQ(FluoPoll(), (Flags{2, 0}));
  ASSERT_TRUE(oska.sim().SetValue(66, "pos", 3));
  std::int32_t ict = -1;
  EXPECT_EQ(OSKA_EXPORT(oska, GetOskaICTurretChanges)(&ict, 12, &flag, &record), 1);
  EXPECT_EQ(ict, 1);
}

TEST_F(OskaOldFirmwareTest, TheStandLevelSetKeepsNoPendingFlagsForTheLamp) {
  OpenAll();
  // The seventh character is the lamp's. The fluorescence poll reads the word first, which uses up
  // the news.
  ChangeWord("0000001000");
  EXPECT_EQ(FluoPoll(), (Flags{0, 0}));
  EXPECT_EQ(LampPoll(), 0) << "the fluorescence poll's lamp character is kept, but the lamp poll does not take it";
  Clear();
  ChangeWord("0000001000");
  // Here the lamp poll reads the word itself, and so gets the flag that it did not get from
  // another unit's poll.
  EXPECT_EQ(LampPoll(), 1);
  EXPECT_EQ(oska.HostLines(), (Lines{"50028", "50027", "50009"})) << "the lamp read after its change";
  Clear();
  ChangeWord("0001000001");
  // Characters 4 and 10 are both 1. The position comes from character 4; the tenth, which the
  // per-unit set uses, is not taken as the immersion mode here.
  EXPECT_EQ(TurretPoll(), (Flags{1, 0, 0})) << "no immersion character";
  EXPECT_EQ(oska.HostLines(), (Lines{"50028", "50027", "63011", "50020"}));
  // The focus poll keeps nothing for the lamp with this set.
  Clear();
  ChangeWord("0000001000");
  // The same word again, now read first by the focus poll. The lamp poll at the end gives 0, so
  // the change is gone for it.
  EXPECT_EQ(FocusPoll(), (Flags{0, 0, 0, 0}));
  EXPECT_EQ(FluoPoll(), (Flags{0, 0}));
  Clear();
  EXPECT_EQ(LampPoll(), 0);
  EXPECT_EQ(flag, 0u) << record.text;
}

TEST_F(OskaTest, SettingsRecordsAreReadAndWritten) {
  OpenAll();
  auto getObj = OSKA_EXPORT(oska, GetOskaObjectiveSettings);
  auto setObj = OSKA_EXPORT(oska, SetOskaObjectiveSettings);
  auto setStand = OSKA_EXPORT(oska, SetOskaStandSettings);
  auto getStand = OSKA_EXPORT(oska, GetOskaStandSettings);
  auto getIct = OSKA_EXPORT(oska, GetOskaICTurretSettings);
  auto setIct = OSKA_EXPORT(oska, SetOskaICTurretSettings);
  // Shared by all reads and not reset between them, so after a failed read it may still hold
  // earlier values; those cases check the result and the error alone.
  std::int32_t v[9] = {};
  auto read = [&](std::int32_t id, std::int32_t pos) {
    return getObj(id, pos, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], 3, &flag, &record);
  };

  // The two turrets share one row of records with seven positions each: turret 2, position 7 is 7
  // + 7 = 14, record "6314", while turret 1, position 3 is record "633". The last value is
  // negative to show that the sign survives.
  EXPECT_EQ(setObj(2, 7, 1, 2, 3, 4, 5, 6, 7, 8, -9, 3, &flag, &record), 1);
  EXPECT_EQ(read(2, 7), 1);
  EXPECT_EQ(std::vector<std::int32_t>(v, v + 9), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, -9}));
  EXPECT_EQ(oska.HostLines(), (Lines{"500386314 1 2 3 4 5 6 7 8 -9", "500376314"})) << "turret 2, position 7";
  Clear();
  EXPECT_EQ(read(1, 3), 1);
  EXPECT_EQ(oska.HostLines(), Lines{"50037633"});
  // No third turret, no position 0 and no position 8. Position 8 of turret 2 must not run on into
  // a record "6315".
  for (const auto& [id, pos] : {std::pair{3, 1}, {1, 0}, {2, 8}}) {
    Clear();
    EXPECT_EQ(read(id, pos), 0);
    EXPECT_EQ(setObj(id, pos, 1, 2, 3, 4, 5, 6, 7, 8, 9, 3, &flag, &record), 0);
    EXPECT_TRUE(oska.HostLines().empty());
    EXPECT_EQ(flag, 0u) << "no error for a bad record";
  }
  // Replies that do not fit: another record, too few values, none at all.
  for (const char* reply : {"500376315 1 2 3 4 5 6 7 8 9", "500376314 1 2 3", "50037"}) {
    Clear();
    oska.sim().Inject(qzsim::Fault::Replace(std::string(reply) + "\r").For("50037"));
    EXPECT_EQ(read(2, 7), 0) << reply;
    // The message quotes the data without the five characters of the command, which substr(5)
    // takes off.
    ExpectError(qz::kClassPort, qz::kErrBadData, "Erroneous data received: " + std::string(reply).substr(5));
  }

  // Stand settings 1 to 4 in the records "500" and "501".
  for (std::int32_t value = 1; value <= 4; ++value) {
    Clear();
    EXPECT_EQ(setStand(value, 10, &flag, &record), 1);
    EXPECT_EQ(getStand(10, &flag, &record), value);
    const Lines expected{std::string("50038500 ") + (value >= 3 ? "1" : "0"),
                         std::string("50038501 ") + (value % 2 == 0 ? "1" : "0"), "50037500", "50037501"};
    EXPECT_EQ(oska.HostLines(), expected);
  }
  Clear();
  // Out of range, so it is refused before anything is sent.
  EXPECT_EQ(setStand(5, 10, &flag, &record), -1);
  EXPECT_TRUE(oska.HostLines().empty());
  oska.sim().Inject(qzsim::Fault::Replace("50037500\r").For("50037"));
  EXPECT_EQ(getStand(10, &flag, &record), -1) << "a record without its value";
  ExpectError(qz::kClassPort, qz::kErrBadData, "Erroneous data received: 500");
  Clear();
  // The byte is the digit 1 with its top bit set, 0x31 turned into 0xb1.
  oska.sim().Inject(qzsim::Fault::Replace("50037500 \xb1\r").For("50037"));
  EXPECT_EQ(getStand(10, &flag, &record), -1) << "a switch garbled on the line is no switch";
  EXPECT_EQ(record.number, qz::kErrBadData);
  Clear();
  // Refuses the first of the two writes that setting 4 needs.
  oska.sim().Inject(qzsim::Fault::Replace("50938\r").For("50038"));
  EXPECT_EQ(setStand(4, 10, &flag, &record), -1);
  EXPECT_EQ(oska.HostLines(), Lines{"50038500 1"}) << "the second write is not sent";

  // The IC turret's records.
  Clear();
  std::int32_t value = -1;
  EXPECT_EQ(setIct(3, 42, 12, &flag, &record), 1);
  EXPECT_EQ(getIct(3, &value, 12, &flag, &record), 1);
  EXPECT_EQ(value, 42);
  // Both this position and the 0 below are refused without a query and without an error, which is
  // why the transcript holds just the two lines of position 3.
  EXPECT_EQ(getIct(5, &value, 12, &flag, &record), 0);
  EXPECT_EQ(setIct(0, 1, 12, &flag, &record), 0);
  EXPECT_EQ(oska.HostLines(), (Lines{"50038663 42", "50037663"}));
  EXPECT_EQ(flag, 0u);
  // A well-formed record, but of position 4 while 3 was asked for. The number in the reply has to
  // be compared, or the 7 would pass as position 3's value.
  oska.sim().Inject(qzsim::Fault::Replace("50037664 7\r").For("50037"));
  EXPECT_EQ(getIct(3, &value, 12, &flag, &record), 0) << "another position's record";
  ExpectError(qz::kClassPort, qz::kErrBadData);
}

TEST_F(OskaTest, FilterCubeNamesComeFromTheDesignationTable) {
  OpenAll();
  auto getName = OSKA_EXPORT(oska, GetOskaFiltercubeName);
  auto setName = OSKA_EXPORT(oska, SetOskaFiltercubeName);
  // Not empty at the start, so an empty name later on must have been written by the call.
  char name[16] = "x";
  // The fixture table: 0 none, 1 "AB", 2 "CD", 3 " EF", 4 "GH I", 5 "XY".
  struct Case {
    const char* given;
    std::int32_t index;
    const char* read;
  };
  // A given name may be part of a designation: "H" finds "GH I" and "B" finds "AB". The index goes
  // into record "672", cube 2. Reading drops leading blanks and stops at the next one, so " EF"
  // comes back as "EF" and "GH I" as "GH".
  for (const Case& c : {Case{"CD", 2, "CD"}, {"EF", 3, "EF"}, {"H", 4, "GH"}, {"B", 1, "AB"}}) {
    Clear();
    EXPECT_EQ(setName(2, c.given, 8, &flag, &record), 1) << c.given;
    EXPECT_EQ(oska.HostLines(), Lines{"50038672 " + std::to_string(c.index)}) << c.given;
    EXPECT_NE(getName(2, name, sizeof name, 8, &flag, &record), 0);
    EXPECT_STREQ(name, c.read) << "without leading blanks, cut at the next";
  }
  // A blank designation is a valid answer: the call succeeds with an empty name.
  EXPECT_EQ(getName(1, name, sizeof name, 8, &flag, &record), 1);
  EXPECT_STREQ(name, "") << "the simulated stand's cube 1 (index 12): a blank designation of the fixture's table";
  EXPECT_EQ(flag, 0u) << record.text;

  struct Refusal {
    const char* what;
    std::function<std::int32_t()> call;
    std::int32_t number;
  };
  // All four are found out before anything is sent: a name in no designation, positions outside
  // the module's four cubes, and a buffer that is too small.
  const Refusal refusals[] = {
      {"no such designation", [&] { return setName(1, "QQ", 8, &flag, &record); }, qz::kErrBadParameter},
      {"position 5", [&] { return setName(5, "AB", 8, &flag, &record); }, qz::kErrBadParameter},
      {"position 0", [&] { return getName(0, name, sizeof name, 8, &flag, &record); }, qz::kErrBadParameter},
      {"buffer of 4", [&] { return getName(1, name, 4, 8, &flag, &record); }, qz::kErrBufferTooSmall},
  };
  for (const Refusal& c : refusals) {
    Clear();
    EXPECT_EQ(c.call(), 0) << c.what;
    ExpectError(qz::kClassConfig, c.number);
    EXPECT_TRUE(oska.HostLines().empty()) << c.what;
  }
  Clear();
  // The reply is well formed but index 27 gives no designation, so the error is of the
  // configuration class and the name is emptied. The empty record below is a fault of the line
  // instead and has the port class.
  oska.sim().Inject(qzsim::Fault::Replace("50037671 27\r").For("50037"));
  EXPECT_EQ(getName(1, name, sizeof name, 8, &flag, &record), 0);
  EXPECT_STREQ(name, "");
  ExpectError(qz::kClassConfig, qz::kErrUnexpectedResult);
  Clear();
  oska.sim().Inject(qzsim::Fault::Replace("50037671\r").For("50037"));
  EXPECT_EQ(getName(1, name, sizeof name, 8, &flag, &record), 0) << "a record without its index";
  ExpectError(qz::kClassPort, qz::kErrBadData, "Erroneous data received: 671");
}

TEST_F(OskaTest, TheAcknowledgeSetUpTellsTheStageControllerToo) {
  auto setAck = OSKA_EXPORT(oska, OskaSetAckMode);
  auto getAck = OSKA_EXPORT(oska, OskaGetAckMode);
  ASSERT_EQ(open("Focus", 2, &flag, &record), 1) << record.text;
  Clear();
  EXPECT_EQ(setAck(1, 10, &flag, &record), 1);
  // One line: the stage controller's "10035" is sent once that unit has been opened.
  EXPECT_EQ(oska.HostLines(), Lines{"500301"}) << "no stage controller yet";
  ASSERT_EQ(open("Stage", 5, &flag, &record), 1) << record.text;
  struct Case {
    std::int32_t mode;
    const char* parameter;
  };
  // Modes 1 and 2 both switch the acknowledges on and send "1"; they differ in whether the program
  // waits for them. Mode 0 switches them off.
  for (const Case& c : {Case{2, "1"}, {0, "0"}, {1, "1"}}) {
    Clear();
    EXPECT_EQ(setAck(c.mode, 10, &flag, &record), c.mode);
    EXPECT_EQ(getAck(10, &flag, &record), c.mode);
    // Modes 0 and 2 do not wait for the acknowledges.
    EXPECT_TRUE(oska.sim().WaitHandled(std::string("10035") + c.parameter + "\r", std::chrono::seconds(2)));
    EXPECT_EQ(oska.HostLines(), (Lines{std::string("50030") + c.parameter, std::string("10035") + c.parameter}));
    EXPECT_EQ(flag, 0u) << record.text;
  }
  Clear();
  // An unknown mode gives -1 with nothing sent and no error.
  EXPECT_EQ(setAck(3, 10, &flag, &record), -1);
  EXPECT_TRUE(oska.HostLines().empty());
  EXPECT_EQ(flag, 0u);
  // A refused set-up leaves the mode as it was.
  ASSERT_EQ(setAck(0, 10, &flag, &record), 0);
  ASSERT_TRUE(oska.sim().WaitHandled("100350\r", std::chrono::seconds(2)));
  // The stand's own "50030" is accepted and the stage controller refuses, so the call fails at its
  // second step.
  oska.sim().Inject(qzsim::Fault::Replace("10935\r").For("10035"));
  EXPECT_EQ(setAck(1, 10, &flag, &record), -1);
  EXPECT_EQ(getAck(10, &flag, &record), 0);
  ExpectError(qz::kClassPort, qz::kErrUnknownCommand);
  close(5, &flag, &record);
  close(2, &flag, &record);
}

TEST_F(OskaTest, PresenceChecks) {
  ASSERT_EQ(open("Focus", 2, &flag, &record), 1) << record.text;
  auto present = OSKA_EXPORT(oska, OskaFunctionUnitPresent);
  auto getAck = OSKA_EXPORT(oska, OskaGetAckMode);
  auto setAck = OSKA_EXPORT(oska, OskaSetAckMode);
  // Without acknowledges the photo unit's check has to switch them on for its own commands.
  // Starting from mode 0 makes it visible whether it restores the caller's mode.
  ASSERT_EQ(setAck(0, 10, &flag, &record), 0);
  // Waits until the line is handled so that it cannot turn up in the transcript of the first
  // check.
  ASSERT_TRUE(oska.sim().WaitHandled("500300\r", std::chrono::seconds(2)));

  // The photo unit: status, then "11070" + "1", both acknowledged.
  Clear();
  EXPECT_EQ(present("Photo", 11, &flag, &record), 1);
  EXPECT_EQ(oska.HostLines(), (Lines{"11023", "110701"}));
  EXPECT_EQ(getAck(10, &flag, &record), 0) << "the mode is set back";
  // Its status answered with "erroneous command" counts as present.
  Clear();
  // This error code still shows that a unit answered, so the check goes on to "110701" and drops
  // the error.
  oska.sim().Inject(qzsim::Fault::Replace("11999\r").For("11023"));
  EXPECT_EQ(present("Photo", 11, &flag, &record), 1);
  EXPECT_EQ(flag, 0u);
  EXPECT_EQ(record.number, 0) << "no error left behind";
  EXPECT_EQ(oska.HostLines(), (Lines{"11023", "110701"}));
  // "Function unit is not available": absent.
  Clear();
  // With this code the check ends after the status query and "110701" is not sent.
  oska.sim().Inject(qzsim::Fault::Replace("11997\r").For("11023"));
  EXPECT_EQ(present("Photo", 11, &flag, &record), 0);
  ExpectError(qz::kClassStand, qz::kErrNoHardware, "No hardware present for component Photo.");
  EXPECT_EQ(oska.HostLines(), Lines{"11023"});
  // Another error is the result's error.
  Clear();
  // An error of neither kind is passed on as it is, with the port class, and is not turned into
  // missing hardware.
  oska.sim().Inject(qzsim::Fault::Replace("11910\r").For("11023"));
  EXPECT_EQ(present("Photo", 11, &flag, &record), 0);
  ExpectError(qz::kClassPort, qz::kErrUnknownCommand);

  // The stage controller names itself "QZVUD", exactly.
  Clear();
  EXPECT_EQ(present("Stage", 5, &flag, &record), 1);
  // The whole name is compared: "QZVUD2" begins correctly but is another unit.
  oska.sim().Inject(qzsim::Fault::Replace("10001QZVUD2\r").For("10001"));
  EXPECT_EQ(present("Stage", 5, &flag, &record), 0);
  ExpectError(qz::kClassStand, qz::kErrNoHardware, "No hardware present for component Stage.");

  // Sub-units answer their presence query with 1; unknown names are absent.
  for (const char* name : {"Focus", "Turret", "Fluomod", "ICTurret", "Lamp2"}) {
    Clear();
    EXPECT_EQ(present(name, 1, &flag, &record), 1) << name;
  }
  // Names the stand does not know are answered without a query.
  for (const char* name : {"Trdiamod", "Tube", "Turret2"}) {
    Clear();
    EXPECT_EQ(present(name, 1, &flag, &record), 0) << name;
    ExpectError(qz::kClassStand, qz::kErrNoHardware);
    EXPECT_TRUE(oska.HostLines().empty());
  }
  Clear();
  // The query is answered, but with 0: a reply alone does not make the unit present.
  oska.sim().Inject(qzsim::Fault::Replace("660010\r").For("66001"));
  EXPECT_EQ(present("ICTurret", 12, &flag, &record), 0);
  ExpectError(qz::kClassStand, qz::kErrNoHardware);
  close(2, &flag, &record);
}

// Builds its stand by itself because the option without a stage controller has to be set before
// the simulator starts.
TEST(OskaWithoutStage, AnAbsentUnitFailsItsOpenAndGivesItsUseOfTheLinkBack) {
  OskaOptions options;
  options.withStage = false;
  OskaStand oska(options);
  ASSERT_TRUE(oska.running());
  auto open = OSKA_EXPORT(oska, OpenOska);
  auto setAck = OSKA_EXPORT(oska, OskaSetAckMode);
  auto openCount = OSKA_EXPORT(oska, OskaGetOpenCount);
  std::uint32_t flag = 0;
  ErrorRecord record{};
  ASSERT_EQ(open("Focus", 2, &flag, &record), 1) << record.text;
  // The link is already open for the focus drive, so the failure is the unit's own. Its error is
  // "no function unit", where a plain presence check gives "no hardware".
  EXPECT_EQ(open("Stage", 5, &flag, &record), 0);
  EXPECT_EQ(flag, 1u);
  EXPECT_EQ(record.number, qz::kErrNoFunctionUnit) << record.text;
  // The failed open had counted itself; without giving that back, the link would stay open after
  // the last close.
  EXPECT_EQ(openCount(10, nullptr, nullptr), 1);
  // The fixture's Clear() is not at hand here, so the flag and the transcript are reset one by
  // one.
  flag = 0;
  oska.sim().ClearTranscript();
  EXPECT_EQ(setAck(1, 10, &flag, &record), 1);
  // A stage controller left attached by the failed open would get "100351" as well.
  EXPECT_EQ(oska.HostLines(), std::vector<std::string>{"500301"}) << "the stage controller was never attached";
}

// Checks the built library against its server map for eight families: the seven components and the
// stand itself, which has exports but is not opened as a component in these tests.
TEST(OskaConformance, ServesTheStandItsUnitsTheStageControllerAndThePhotoUnit) {
  using qz::conformance::Serves;
  qz::conformance::ExpectConformingServer(
      std::string(QZ_SOURCE_DIR) + "/kit/mic/oska.api", std::string(QZ_BIN_DIR) + "/Oska.so",
      {Serves(qz::server::kStand), Serves(qz::server::kLamp), Serves(qz::server::kFocus), Serves(qz::server::kTurret),
       Serves(qz::server::kFluorescence), Serves(qz::server::kIcTurret), Serves(qz::server::kStage),
       Serves(qz::server::kPhoto)});
}

}  // namespace
