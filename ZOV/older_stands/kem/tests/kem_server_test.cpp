// Kem.so on the simulated simplest older stand: open and close, exact
// command lines, change bits kept across polls, the error and status
// words, the step handshake, the acknowledge mode, the nosepiece identity,
// the functions the stand lacks, and the serial library beside the server.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <tuple>
#include <string>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "UTILS/QZ_UTILS/testing/expect_error.h"
#include "ZOV/older_stands/kem/tests/kem_stand.h"
#include "ZOV/server_test_rigs/garbled_replies.h"
#include "ZOV/server_test_rigs/late_reply.h"
#include "ZOV/server_test_rigs/reply_numbers.h"
#include "logical_microscope/conformance/server_conformance.h"

namespace {

using Lines = std::vector<std::string>;
using kemtest::KemOptions;
using kemtest::KemStand;

// Each test gets its own simulated stand and loaded Kem.so. Type numbers are 1 for the lamp, 2 for
// the focus, 3 for the nosepiece and 10 for the stand functions.
class KemTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(kem.running()); }

  // Opens the three components, then forgets what was sent so far.
  void OpenAll() {
    for (const auto& [name, type] : {std::pair{"Lamp1", 1}, {"Focus", 2}, {"Turret", 3}}) {
      ASSERT_EQ(open(name, type, &flag, &record), 1) << name << ": " << record.text;
    }
    // The first open sends the probe and the nosepiece queries; they must not show up in a test's
    // expected lines.
    kem.sim().ClearTranscript();
  }
  void CloseAll() {
    // Results are not looked at, so this serves as plain clean-up after tests that leave an error
    // behind.
    for (int type : {1, 2, 3}) close(type, &flag, &record);
  }
  void ExpectError(std::int32_t errClass, std::int32_t number, const std::string& text) {
    qztest::ExpectErrorRecord(flag, record, {.errClass = errClass, .number = number, .text = text});
  }
  // Faults still waiting in the simulator are kept; tests that need them gone call ClearFaults as
  // well.
  void Clear() {
    flag = 0;
    record = ErrorRecord{};
    kem.sim().ClearTranscript();
  }
  std::int32_t LampPoll() {
    // No poll gives -1, so an out flag the server forgot to write is noticed.
    std::int32_t changed = -1;
    EXPECT_EQ(lampChanges(&changed, 1, &flag, &record), 1);
    return changed;
  }
  std::vector<std::int32_t> FocusPoll() {
    // In the order position, upper threshold, lower threshold, step width.
    std::vector<std::int32_t> flags(4, -1);
    EXPECT_EQ(focusChanges(&flags[0], &flags[1], &flags[2], &flags[3], 2, &flag, &record), 1);
    return flags;
  }
  std::vector<std::int32_t> TurretPoll() {
    // In the order position, immersion mode, identity.
    std::vector<std::int32_t> flags(3, -1);
    EXPECT_EQ(turretChanges(&flags[0], &flags[1], &flags[2], 3, &flag, &record), 1);
    return flags;
  }

  // Has to stay above the function pointers: members are initialised in the order of declaration,
  // and the pointers are looked up in this stand's library.
  KemStand kem;
  decltype(&OpenKem) open = KEM_EXPORT(kem, OpenKem);
  decltype(&CloseKem) close = KEM_EXPORT(kem, CloseKem);
  decltype(&GetKemLmpChanges) lampChanges = KEM_EXPORT(kem, GetKemLmpChanges);
  decltype(&GetKemZdrChanges) focusChanges = KEM_EXPORT(kem, GetKemZdrChanges);
  decltype(&GetKemTurChanges) turretChanges = KEM_EXPORT(kem, GetKemTurChanges);
  std::uint32_t flag = 0;
  ErrorRecord record{};
};

TEST_F(KemTest, TheFirstComponentOpensTheLinkAndTheLastOneClosesIt) {
  // A second stand whose data file asks for 19200 baud; the fixture's own stand stays unused here.
  KemStand switching(KemOptions{"Timeout=300\nServerOprBaudrate=19200\n"});
  auto openKem = KEM_EXPORT(switching, OpenKem);
  auto closeKem = KEM_EXPORT(switching, CloseKem);
  auto openCount = KEM_EXPORT(switching, KemGetOpenCount);
  ASSERT_EQ(openKem("Lamp1", 1, &flag, &record), 1) << record.text;
  // The probe, the change of rate, then nosepiece position and identity. The rate goes as
  // hundreds: 192 behind the code 50007 is 19200.
  EXPECT_EQ(switching.HostLines(), (Lines{"  ", "50007192", "50010", "50020"}));
  EXPECT_EQ(openKem("Focus", 2, &flag, &record), 1);
  EXPECT_EQ(openKem("Turret", 3, &flag, &record), 1);
  // The lamp's name opened again under another type number counts as one more open, which makes
  // four.
  EXPECT_EQ(openKem("Lamp1", 10, &flag, &record), 1) << "the stand functions";
  EXPECT_EQ(switching.HostLines().size(), 4u) << "later opens send nothing";
  EXPECT_EQ(openCount(10, nullptr, nullptr), 4);

  EXPECT_EQ(closeKem(10, &flag, &record), 1) << "users still on the port";
  EXPECT_EQ(closeKem(2, &flag, &record), 1);
  EXPECT_EQ(closeKem(3, &flag, &record), 1);
  // Three of four users are gone and the higher rate still stands: only the last close may switch
  // it back.
  EXPECT_EQ(switching.sim().deviceBaud(), 19200u);
  EXPECT_EQ(closeKem(1, &flag, &record), 0);
  // 96 hundreds are 9600 baud, the rate the stand had at the start.
  EXPECT_EQ(switching.HostLines().back(), "5000796") << "back to the initial rate";
  EXPECT_EQ(switching.sim().deviceBaud(), 9600u);
  EXPECT_EQ(openCount(10, nullptr, nullptr), 0);
  EXPECT_EQ(flag, 0u);
}

TEST_F(KemTest, OpenFailuresNameTheComponentAndLeaveTheLinkClosed) {
  struct Case {
    const char* component;
    std::int32_t errClass;
    std::int32_t number;
    const char* text;
  };
  // Each component lacks a different piece of its configuration, so each one stops at another step
  // of the open, before a line is sent.
  const Case cases[] = {
      {"Stage", qz::kClassConfig, qz::kErrNoDataFile,
       "File containing data of physical server for component Stage is not defined."},
      {"Lamp2", qz::kClassPort, qz::kErrPortNameUndefined, "Port name is undefined for component Lamp2."},
      {"Tube", qz::kClassConfig, qz::kErrNoServer, "Name of physical server for component Tube could not be found."},
  };
  auto openCount = KEM_EXPORT(kem, KemGetOpenCount);
  for (const Case& c : cases) {
    Clear();
    EXPECT_EQ(open(c.component, 1, &flag, &record), 0) << c.component;
    ExpectError(c.errClass, c.number, c.text);
    // The record carries the type number that was passed to the open.
    EXPECT_EQ(record.module, 1);
  }
  EXPECT_TRUE(kem.HostLines().empty());
  EXPECT_EQ(openCount(10, nullptr, nullptr), 0);

  // The nosepiece cannot be read at the first open: the link closes again.
  Clear();
  // The answer to the nosepiece query comes back with 50910 in place of its code. By then the link
  // is open, so this covers the path where OpenKem has to close it again.
  kem.sim().Inject(qzsim::Fault::Replace("50910\r").For("50010"));
  EXPECT_EQ(open("Lamp1", 1, &flag, &record), 0);
  ExpectError(qz::kClassPort, qz::kErrUnknownCommand, "Command code is unknown.");
  EXPECT_EQ(openCount(10, nullptr, nullptr), 0);
  Clear();
  // The injected answer was used up by the failed open, so this one gets the real reply. It could
  // not succeed if the failed open had kept the port.
  EXPECT_EQ(open("Lamp1", 1, &flag, &record), 1) << "the port was given back: " << record.text;
  CloseAll();
}

TEST_F(KemTest, TheSerialLibraryComesFromTheServersOwnDirectoryOnly) {
  // The second option leaves the serial library out of the servers' directory. The open must fail
  // and not fall back on the copy in the kit's library directory.
  KemStand bare(KemOptions{"Timeout=300\n", false});  // the kit's library directory still has one
  auto openKem = KEM_EXPORT(bare, OpenKem);
  EXPECT_EQ(openKem("Focus", 2, &flag, &record), 0);
  // The message names the resolved path, so symbolic links in the temporary directory must be
  // resolved here too.
  const std::string servers = std::filesystem::canonical(bare.servers()).string();
  ExpectError(qz::kClassConfig, qz::kErrLoadFailed, "Could not load executable file " + servers + "/QZCOMSNG.DLL.");
  EXPECT_EQ(record.module, 2);
  EXPECT_TRUE(bare.HostLines().empty());
}

TEST_F(KemTest, CommandLinesCarryTheirParameterRightAfterTheCode) {
  OpenAll();
  auto setLamp = KEM_EXPORT(kem, SetKemLamp);
  auto getLamp = KEM_EXPORT(kem, GetKemLamp);
  auto setPos = KEM_EXPORT(kem, SetKemZDrivePos);
  auto getPos = KEM_EXPORT(kem, GetKemZDrivePos);
  auto setOffs = KEM_EXPORT(kem, SetKemZDriveOffs);
  auto setStep = KEM_EXPORT(kem, SetKemZDriveStepWidth);
  auto modes = KEM_EXPORT(kem, KemGetZdriveModes);
  auto manual = KEM_EXPORT(kem, KemSetManualControl);
  auto activeLens = KEM_EXPORT(kem, GetKemActiveLens);
  auto turretId = KEM_EXPORT(kem, GetKemTurretID);
  auto version = KEM_EXPORT(kem, GetKemEpromVersion);
  auto byPass = KEM_EXPORT(kem, KemByPass);
  char text[64] = {};
  std::uint32_t* f = &flag;
  ErrorRecord* r = &record;
  // One call with its expected result, the exact lines sent and the error number. An empty list of
  // lines means that the server decided alone, without asking the stand.
  struct Case {
    const char* what;
    std::function<std::int32_t()> call;
    std::int32_t result;
    Lines lines;
    std::int32_t error;  // 0: none
  };
  // The order of the cases matters, as they share one stand. The lamp read finds the 24 set before
  // it, and the focus goes to -100, by 100 to 0 and by 60 to 60, which the second read returns. 52
  // is sent and refused by the stand, while an absolute position is refused by the server with no
  // line.
  const Case cases[] = {
      {"lamp", [&] { return setLamp(24, 1, f, r); }, 1, {"5000624"}, 0},
      {"lamp read", [&] { return getLamp(1, f, r); }, 24, {"50009"}, 0},
      {"illegal lamp value", [&] { return setLamp(52, 1, f, r); }, -1, {"5000652"}, qz::kErrIllegalParameters},
      {"focus to -100", [&] { return setPos(-100, 1, 2, f, r); }, 1, {"50001-100"}, 0},
      {"focus read", [&] { return getPos(1, 2, f, r); }, -100, {"50008"}, 0},
      {"focus by 100", [&] { return setOffs(100, 0, 2, f, r); }, 1, {"50002100"}, 0},
      {"60 is no step", [&] { return setOffs(60, 1, 2, f, r); }, 1, {"5000260"}, 0},
      {"focus read, type 0", [&] { return getPos(0, 2, f, r); }, 60, {"50008"}, 0},
      {"no offset", [&] { return setOffs(0, 1, 2, f, r); }, 1, {}, 0},
      {"absolute move", [&] { return setPos(5, 2, 2, f, r); }, -1, {}, qz::kErrBadParameter},
      {"absolute read", [&] { return getPos(2, 2, f, r); }, -1, {}, qz::kErrBadParameter},
      {"step width", [&] { return setStep(5, 2, f, r); }, 1, {"500045"}, 0},
      {"relative positions only", [&] { return modes(2, nullptr, nullptr); }, 1, {}, 0},
      {"manual control off", [&] { return manual(0, 10, f, r); }, 0, {"50014"}, 0},
      {"manual control on", [&] { return manual(1, 10, f, r); }, 1, {"50015"}, 0},
      {"manual control 2", [&] { return manual(2, 10, f, r); }, -1, {}, 0},
      {"nosepiece", [&] { return activeLens(3, f, r); }, 1, {"50010"}, 0},
      {"nosepiece identity", [&] { return turretId(3, f, r); }, 1, {"50010", "50020"}, 0},
      {"firmware version", [&] { return version(text, sizeof text, 10, f, r); }, 1, {"50025"}, 0},
      {"version buffer too short", [&] { return version(text, 2, 10, f, r); }, -1, {}, qz::kErrBadParameter},
      {"pass-through set", [&] { return byPass("50006", "30", nullptr, 10, f, r); }, 1, {"5000630"}, 0},
      {"pass-through query", [&] { return byPass("50009", nullptr, text, 10, f, r); }, 1, {"50009"}, 0},
  };
  for (const Case& c : cases) {
    // Takes away the error and the lines of the case before, so that each case is judged alone.
    Clear();
    EXPECT_EQ(c.call(), c.result) << c.what;
    EXPECT_EQ(kem.HostLines(), c.lines) << c.what;
    EXPECT_EQ(flag, c.error != 0 ? 1u : 0u) << c.what;
    EXPECT_EQ(record.number, c.error) << c.what;
  }
  // The pass-through query ran last and replaced the version text; 30 is what the pass-through set
  // just before.
  EXPECT_STREQ(text, "30") << "the pass-through's answer data";
  // The shortest length that is accepted: two characters and the closing zero.
  EXPECT_EQ(version(text, 3, 10, f, r), 1);
  EXPECT_STREQ(text, "V1") << "cut to the buffer";
  CloseAll();
}

// The number of a reply is its whole data: digits with junk behind them,
// or a number beyond 32 bits, are erroneous data; an empty reply is 0.
TEST_F(KemTest, ANumberReplyWithJunkOrBeyondThirtyTwoBitsIsErroneousData) {
  OpenAll();
  auto lamp = KEM_EXPORT(kem, GetKemLamp);
  auto focus = KEM_EXPORT(kem, GetKemZDrivePos);
  auto lens = KEM_EXPORT(kem, GetKemActiveLens);
  // The command code to answer falsely, the read that sends it, and the result expected when the
  // data are no number.
  const std::vector<qzservertest::NumberRead> reads{
      {"50009", [&] { return lamp(1, &flag, &record); }, -1},
      {"50008", [&] { return focus(1, 2, &flag, &record); }, -1},
      {"50010", [&] { return lens(3, &flag, &record); }, -1},
  };
  qzservertest::ExpectNoNumberIsErroneousData(kem.sim(), reads, "", qzservertest::kNoWholeNumbers, flag, record);
  for (const auto& r : reads) {
    Clear();
    // The reply consists of the code and the carriage return alone. Empty data are a valid 0, with
    // no error set.
    kem.sim().Inject(qzsim::Fault::Replace(r.code + "\r").For(r.code));
    EXPECT_EQ(r.read(), 0) << r.code;
    EXPECT_EQ(flag, 0u) << r.code << ": " << record.text;
  }
  CloseAll();
}

// A reply that comes after its read timed out never answers the next
// read of the lamp, the focus, the nosepiece or the pass-through.
TEST_F(KemTest, ALateReplyNeverAnswersTheNextRead) {
  OpenAll();
  auto getLamp = KEM_EXPORT(kem, GetKemLamp);
  auto getPos = KEM_EXPORT(kem, GetKemZDrivePos);
  auto activeLens = KEM_EXPORT(kem, GetKemActiveLens);
  auto byPass = KEM_EXPORT(kem, KemByPass);
  // Each row has the code, the read, the simulator's component and value to change, and the
  // reading before and after the change. For the focus 14000 - 15000 = -1000, for the lamp 100 / 5
  // = 20. The last row starts from the 20 that the first one left.
  qzservertest::ExpectLateRepliesNeverAnswer(
      kem.sim(),
      {{"50009", [&] { return getLamp(1, &flag, &record); }, 68, "intensity", 100, 0, 20},
       {"50008", [&] { return getPos(1, 2, &flag, &record); }, 60, "pos", 14000, -10000, -1000},
       {"50010", [&] { return activeLens(3, &flag, &record); }, 63, "pos", 3, 1, 3},
       {"50009", qzservertest::PassThroughRead(byPass, "50009", 10, flag, record), 68, "intensity", 150, 20, 30}},
      flag, record);
  CloseAll();
}

TEST_F(KemTest, ChangeBitsStayUntilTheirComponentPolls) {
  OpenAll();
  // A focus change read by the lamp's poll waits for the focus poll.
  ASSERT_TRUE(kem.sim().SetValue(60, "pos", 6000));
  // Both changes are made before any poll, so the lamp's poll reads them in the same change word.
  ASSERT_TRUE(kem.sim().SetValue(68, "intensity", 40));
  EXPECT_EQ(LampPoll(), 1);
  // The lamp's poll fetched this bit before; it is reported now because it was kept as pending,
  // and the poll after this one finds it taken.
  EXPECT_EQ(FocusPoll(), (std::vector<std::int32_t>{1, 0, 0, 0}));
  EXPECT_EQ(FocusPoll(), (std::vector<std::int32_t>{0, 0, 0, 0}));
  // And a lamp change read by the focus poll waits for the lamp poll.
  ASSERT_TRUE(kem.sim().SetValue(68, "intensity", 45));
  // The focus poll meets the lamp's bit, must not report it as its own and must not drop it
  // either.
  EXPECT_EQ(FocusPoll(), (std::vector<std::int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(LampPoll(), 1);
  EXPECT_EQ(LampPoll(), 0);
  // Thresholds, step width and the nosepiece.
  ASSERT_TRUE(kem.sim().SetValue(60, "upper", 14000));
  ASSERT_TRUE(kem.sim().SetValue(60, "lower", 2000));
  ASSERT_TRUE(kem.sim().SetValue(60, "step", 20));
  ASSERT_TRUE(kem.sim().SetValue(63, "pos", 3));
  // Three characters of one word land in three flags, while the position flag stays clear. The
  // nosepiece bit of the same word waits for the next line.
  EXPECT_EQ(FocusPoll(), (std::vector<std::int32_t>{0, 1, 1, 1}));
  EXPECT_EQ(TurretPoll(), (std::vector<std::int32_t>{1, 0, 0}));
  EXPECT_EQ(TurretPoll(), (std::vector<std::int32_t>{0, 0, 0}));
  EXPECT_EQ(flag, 0u);
  CloseAll();
}

// The 2 comes from the note that a setting leaves in the server's state, not from the change word,
// and one poll uses it up.
TEST_F(KemTest, TheProgramsOwnSettingsGiveTwoOnce) {
  OpenAll();
  auto setLamp = KEM_EXPORT(kem, SetKemLamp);
  auto setPos = KEM_EXPORT(kem, SetKemZDrivePos);
  auto setOffs = KEM_EXPORT(kem, SetKemZDriveOffs);
  EXPECT_EQ(setLamp(20, 1, &flag, &record), 1);
  EXPECT_EQ(LampPoll(), 2);
  EXPECT_EQ(LampPoll(), 0);
  // Beyond the stand's 51, so the stand refuses it, yet the note for the poll is made all the
  // same.
  EXPECT_EQ(setLamp(99, 1, &flag, &record), -1) << "illegal at this stand";
  flag = 0;
  EXPECT_EQ(LampPoll(), 2) << "the setting was tried";

  EXPECT_EQ(setPos(-200, 1, 2, &flag, &record), 1);
  ASSERT_TRUE(kem.sim().SetValue(60, "lower", 500));  // a hand change of another bit
  // Both sources in one poll: 2 for the position from the program's move, 1 for the lower
  // threshold from the change word.
  EXPECT_EQ(FocusPoll(), (std::vector<std::int32_t>{2, 0, 1, 0}));
  EXPECT_EQ(FocusPoll(), (std::vector<std::int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(setOffs(0, 0, 2, &flag, &record), 1);
  EXPECT_EQ(FocusPoll(), (std::vector<std::int32_t>{0, 0, 0, 0})) << "no offset, no change";
  EXPECT_EQ(setOffs(-50, 0, 2, &flag, &record), 1);
  ASSERT_TRUE(kem.sim().SetValue(60, "pos", 9000));
  // The hand change gives 1 in spite of the program's offset before it. The note is cleared by the
  // same poll, so no 2 comes afterwards.
  EXPECT_EQ(FocusPoll(), (std::vector<std::int32_t>{1, 0, 0, 0})) << "a change at the stand comes first";
  CloseAll();
}

// Replies with one byte changed on the line: each read gives what the
// clean reply gives, or fails with error 1/523 naming the reply.
TEST_F(KemTest, AGarbledReplyGivesTheCleanValueOrErroneousData) {
  OpenAll();
  auto lamp = KEM_EXPORT(kem, GetKemLamp);
  auto turretId = KEM_EXPORT(kem, GetKemTurretID);
  auto lampChanges = KEM_EXPORT(kem, GetKemLmpChanges);
  auto error = KEM_EXPORT(kem, GetKemZdrError);
  // The code, the clean reply data and the read. Each read turns its result into text, so that
  // results of different shapes can be compared in one way.
  const std::vector<qzservertest::GarbledRead> reads{
      {"50009", "35", [&] { return std::to_string(lamp(1, &flag, &record)); }},
      {"50010", "3", [&] { return std::to_string(turretId(3, &flag, &record)); }},
      {"50011", "000010",
       [&] {
         std::int32_t changed = -1;
         // Joins result and flag, so a poll that fails but still reports a change would be
         // noticed.
         return std::to_string(lampChanges(&changed, 1, &flag, &record)) + ":" + std::to_string(changed);
       }},
      {"50012", "000000000", [&] { return std::to_string(error(2, &flag, &record)); }},
  };
  const std::size_t sent = qzservertest::ExpectGarbledRepliesGiveNoValue(kem.sim(), reads, flag, record);
  // Guards against a run that garbled hardly anything and so proved nothing.
  EXPECT_GT(sent, 40u);
  CloseAll();
}

TEST_F(KemTest, ErrorAndStatusWordsDecodeInTheirOrder) {
  OpenAll();
  auto focusError = KEM_EXPORT(kem, GetKemZdrError);
  auto lampError = KEM_EXPORT(kem, GetKemLmpError);
  auto turretError = KEM_EXPORT(kem, GetKemTurError);
  struct Case {
    const char* errorWord;
    const char* statusWord;
    std::int32_t focus;  // the full decoding
    std::int32_t lamp;   // the short decoding (lamp and nosepiece)
  };
  // The first flag set from the left decides: "011111111" is 806 in the full decoding, from its
  // second character. The short decoding knows only 801, 802 and 803, skips that character and
  // gives 802 for the third. The status word is clear at "011", so its second and third characters
  // report a fault when they are 0: "001" gives 809 and "010" gives 808.
  const Case cases[] = {
      {"100000000", "011", 801, 801}, {"010000000", "011", 806, 0},   {"001000000", "011", 802, 802},
      {"000100000", "011", 807, 0},   {"000010000", "011", 808, 0},   {"000001000", "011", 809, 0},
      {"000000100", "011", 810, 0},   {"000000010", "011", 811, 0},   {"000000001", "011", 803, 803},
      {"011111111", "011", 806, 802}, {"000000000", "111", 801, 801}, {"000000000", "001", 809, 0},
      {"000000000", "010", 808, 0},   {"000000000", "011", 0, 0},
  };
  for (const Case& c : cases) {
    for (const auto& [view, fn, expected] :
         {std::tuple{"focus", focusError, c.focus}, {"lamp", lampError, c.lamp}, {"nosepiece", turretError, c.lamp}}) {
      Clear();
      // When the error word already decides, the status word is not asked for and its prepared
      // answer is left over. It would otherwise answer a later case.
      kem.sim().ClearFaults();
      kem.sim().Inject(qzsim::Fault::Replace(std::string("50012") + c.errorWord + "\r").For("50012"));
      kem.sim().Inject(qzsim::Fault::Replace(std::string("50013") + c.statusWord + "\r").For("50013"));
      const std::string what = std::string(view) + " " + c.errorWord + "/" + c.statusWord;
      // Type 2 serves for all three functions, as the type number only names the caller in the
      // error.
      EXPECT_EQ(fn(2, &flag, &record), expected) << what;
      EXPECT_EQ(flag, expected != 0 ? 1u : 0u) << what;
      EXPECT_EQ(record.errClass, expected != 0 ? qz::kClassStand : 0) << what;
      EXPECT_EQ(record.number, expected) << what;
      const Lines sent = kem.HostLines();
      const Lines both{"50012", "50013"};
      // A flag that the short decoding skips counts as clear: with "010000000" the lamp's report
      // goes on to ask for the status word.
      EXPECT_TRUE(sent == both || (expected != 0 && sent == Lines{"50012"})) << what << ": status word asked for "
                                                                             << "only when the error word is clear";
    }
  }
  kem.sim().ClearFaults();
  Clear();
  // A word not read whole (short, long, a character of no flag) reports
  // no stand error: 1/523.
  for (const auto& [errorWord, statusWord] : {std::pair{"0", "011"}, {"", "011"}, {"00000000", "1"},
                                              {"0000000010", "011"}, {"00000000x", "011"}, {"000000000", "01"},
                                              {"000000000", "012"}}) {
    Clear();
    kem.sim().ClearFaults();
    kem.sim().Inject(qzsim::Fault::Replace(std::string("50012") + errorWord + "\r").For("50012"));
    kem.sim().Inject(qzsim::Fault::Replace(std::string("50013") + statusWord + "\r").For("50013"));
    // -1 sets a failed exchange apart from 0 for no error and from the stand's own numbers, and
    // the error has the port's class, not the stand's.
    EXPECT_EQ(focusError(2, &flag, &record), -1) << errorWord << "/" << statusWord;
    EXPECT_EQ(record.errClass, qz::kClassPort) << errorWord << "/" << statusWord;
    EXPECT_EQ(record.number, qz::kErrBadData) << errorWord << "/" << statusWord;
  }
  kem.sim().ClearFaults();
  Clear();
  EXPECT_EQ(focusError(2, &flag, &record), 0) << "the simulated stand has no error";
  CloseAll();
}

TEST_F(KemTest, TheStepHandshakeRunsItsRounds) {
  OpenAll();
  auto setOffs = KEM_EXPORT(kem, SetKemZDriveOffs);
  auto step = KEM_EXPORT(kem, KemStep);
  auto setAck = KEM_EXPORT(kem, KemSetAckMode);
  // Starts from a known focus position, makes the call, then compares the bytes sent after the
  // step command and the position reached.
  struct Case {
    const char* what;
    std::int64_t start;  // focus position (lower threshold 1000, upper 15000, step 10)
    std::function<std::int32_t()> call;
    std::int32_t result;
    const char* sent;  // after "50018\r"
    std::int64_t end;
  };
  std::uint32_t* f = &flag;
  ErrorRecord* r = &record;
  // The host sends one 2 for each step up or one 3 for each step down, and a 6 to end. Five up
  // from 5000 at width 10 give "222226" and 5050. From 1005 a step down would reach 995, below the
  // threshold of 1000, so the drive stays and the sequence ends after a single 3. This still
  // counts as success, with no error.
  const Case cases[] = {
      {"five up", 5000, [&] { return setOffs(5, 1, 2, f, r); }, 1, "222226", 5050},
      {"three down", 5000, [&] { return setOffs(-3, 1, 2, f, r); }, 1, "3336", 4970},
      {"no step", 5000, [&] { return step(0, 2, f, r); }, 1, "6", 5000},
      {"the lower threshold", 1005, [&] { return setOffs(-3, 1, 2, f, r); }, 1, "36", 1005},
      {"the upper threshold", 14995, [&] { return step(4, 2, f, r); }, 1, "26", 14995},
  };
  for (const Case& c : cases) {
    Clear();
    ASSERT_TRUE(kem.sim().SetValue(60, "pos", c.start));
    // Leaves only the handshake itself in the transcript that is compared below.
    kem.sim().ClearTranscript();
    EXPECT_EQ(c.call(), c.result) << c.what;
    EXPECT_EQ(kem.sim().transcript().FromHost(), std::string("50018\r") + c.sent) << c.what;
    EXPECT_EQ(kem.sim().Value(60, "pos"), c.end) << c.what;
    EXPECT_EQ(flag, 0u) << c.what;
  }

  // The stand never ends it: the tries run out.
  Clear();
  // The stand's answer within the handshake is replaced by one that does not end it. With a count
  // of 0 the closing 6 is the only byte sent, and the result is 0.
  kem.sim().Inject(qzsim::Fault::Replace("2").For(""));
  EXPECT_EQ(step(0, 2, &flag, &record), 0);
  EXPECT_EQ(kem.sim().transcript().FromHost(), "50018\r6");

  // Acknowledges not waited for: the step command's still is, before the bytes.
  EXPECT_EQ(setAck(2, 10, nullptr, nullptr), 2);
  Clear();
  ASSERT_TRUE(kem.sim().SetValue(60, "pos", 5000));
  kem.sim().ClearTranscript();
  EXPECT_EQ(setOffs(2, 1, 2, &flag, &record), 1);
  // Mode 2 must give the same bytes as mode 1: the step command goes first, then two steps and the
  // end.
  EXPECT_EQ(kem.sim().transcript().FromHost(), "50018\r226");
  auto getPos = KEM_EXPORT(kem, GetKemZDrivePos);
  // Two steps of 10 from 5000 give 5020, which is -9980 seen from the zero position at 15000. An
  // ordinary query must work again here, although the handshake used single bytes.
  EXPECT_EQ(getPos(1, 2, &flag, &record), 5000 + 20 - 15000) << "lines again after the handshake";
  CloseAll();
}

TEST_F(KemTest, AcknowledgeModeZeroIsRefused) {
  OpenAll();
  auto setAck = KEM_EXPORT(kem, KemSetAckMode);
  auto getAck = KEM_EXPORT(kem, KemGetAckMode);
  auto setTimeout = KEM_EXPORT(kem, KemSetTimeout);
  auto getTimeout = KEM_EXPORT(kem, KemGetTimeout);
  // The mode in force after the open, before any call has set one.
  EXPECT_EQ(getAck(10, nullptr, nullptr), 1);
  EXPECT_EQ(setAck(0, 10, &flag, &record), -1);
  // A refused mode must leave the one in force untouched.
  EXPECT_EQ(getAck(10, nullptr, nullptr), 1);
  EXPECT_EQ(setAck(2, 10, &flag, &record), 2);
  EXPECT_EQ(getAck(10, nullptr, nullptr), 2);
  EXPECT_EQ(setAck(3, 10, &flag, &record), -1);
  EXPECT_EQ(setAck(1, 10, &flag, &record), 1);
  EXPECT_EQ(setTimeout(250, 10, nullptr, nullptr), 250);
  EXPECT_EQ(getTimeout(10, nullptr, nullptr), 250);
  EXPECT_EQ(flag, 0u) << "a refused mode sets no error";
  // Acknowledge mode and time-out are settings of the link on the host's side.
  EXPECT_TRUE(kem.HostLines().empty()) << "nothing is told to the stand";
  CloseAll();
}

TEST_F(KemTest, ANosepieceReportedAsBlankHasIdentityZero) {
  // Set before the opens, so the first open already meets a stand that answers the position query
  // with blanks and stores identity 0.
  ASSERT_TRUE(kem.sim().SetValue(63, "turretid", 0));
  auto turretId = KEM_EXPORT(kem, GetKemTurretID);
  OpenAll();
  EXPECT_EQ(turretId(3, &flag, &record), 0);
  EXPECT_EQ(kem.HostLines(), Lines{"50010"}) << "no identity query";
  EXPECT_EQ(TurretPoll(), (std::vector<std::int32_t>{0, 0, 0})) << "the same as at open";

  ASSERT_TRUE(kem.sim().SetValue(63, "turretid", 2));
  // A nosepiece appears later: the position flag stays 0, because the identity is found by
  // comparison and not through the change word. The next poll compares with the stored 2 and is
  // quiet.
  EXPECT_EQ(TurretPoll(), (std::vector<std::int32_t>{0, 0, 1}));
  EXPECT_EQ(TurretPoll(), (std::vector<std::int32_t>{0, 0, 0}));
  EXPECT_EQ(flag, 0u);
  CloseAll();
}

TEST_F(KemTest, WhatTheStandLacksIsNotImplementedAndSendsNothing) {
  OpenAll();
  auto setDummy = KEM_EXPORT(kem, KemSetDummy);
  auto getDummy = KEM_EXPORT(kem, KemGetDummy);
  auto setThreshold = KEM_EXPORT(kem, SetKemThreshold);
  auto getThreshold = KEM_EXPORT(kem, GetKemThreshold);
  auto setupChanges = KEM_EXPORT(kem, GetKemSetupChanges);
  auto getObjective = KEM_EXPORT(kem, GetKemObjectiveSettings);
  auto setObjective = KEM_EXPORT(kem, SetKemObjectiveSettings);
  std::int32_t v[9] = {};
  // Starts at 7 so that the check at the end proves GetKemSetupChanges wrote its 0.
  std::int32_t changed = 7;
  std::uint32_t* f = &flag;
  ErrorRecord* r = &record;
  // The threshold query is the one case with -2; the others give 0, and all of them must leave the
  // same error.
  const std::pair<std::function<std::int32_t()>, std::int32_t> cases[] = {
      {[&] { return setDummy(3, 3, f, r); }, 0},
      {[&] { return getDummy(3, f, r); }, 0},
      {[&] { return setThreshold(100, 2, f, r); }, 0},
      {[&] { return getThreshold(2, f, r); }, -2},
      {[&] { return setupChanges(&changed, 10, f, r); }, 0},
      {[&] { return getObjective(1, 1, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], 3, f, r); }, 0},
      {[&] { return setObjective(1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 3, f, r); }, 0},
  };
  for (const auto& [call, result] : cases) {
    Clear();
    EXPECT_EQ(call(), result);
    ExpectError(qz::kClassConfig, qz::kErrNotImplemented, "Function not implemented.");
  }
  EXPECT_EQ(changed, 0);
  EXPECT_TRUE(kem.HostLines().empty());
  CloseAll();
}

// Holds the built Kem.so against the kit's kem.api for the four kinds of component it serves.
TEST(KemConformance, ServesTheStandLampFocusAndNosepiece) {
  using qz::conformance::Serves;
  qz::conformance::ExpectConformingServer(std::string(QZ_SOURCE_DIR) + "/kit/mic/kem.api",
                                          std::string(QZ_BIN_DIR) + "/Kem.so",
                                          {Serves(qz::server::kStand), Serves(qz::server::kLamp),
                                           Serves(qz::server::kFocus), Serves(qz::server::kTurret)});
}

}  // namespace
