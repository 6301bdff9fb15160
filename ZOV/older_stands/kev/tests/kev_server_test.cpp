// Kev.so on the simulated older upright stands: the device tag by the data
// file's name, four and eight fluorescence positions (open, commands,
// change poll), the shutter map, the transmitted-light module with its
// phase-ring check, the stand's filter names (and a stand without them),
// the per-unit change poll keeping every other unit's flags, the presence
// checks, and the server map.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/older_stands/kev/tests/kev_stand.h"
#include "ZOV/server_test_rigs/garbled_replies.h"
#include "ZOV/server_test_rigs/older_stand_server_test.h"
#include "ZOV/server_test_rigs/late_reply.h"
#include "ZOV/server_test_rigs/reply_numbers.h"
#include "logical_microscope/conformance/server_conformance.h"

namespace {

using Lines = std::vector<std::string>;
using Flags = std::vector<std::int32_t>;
using kevtest::KevStand;
using kevtest::Options;

// Calls the exports of a loaded Kev.so directly and compares three things: the returned number,
// the error record and the exact command lines the simulator received. Each test gets its own
// stand and server, because the fixture holds both as a member. A test usually opens components,
// clears the transcript, makes its calls and then compares; faults injected into the simulator
// replace single replies to reach the error paths. The derived fixtures change only the options of
// the stand, so the same helpers serve four and eight positions.
class KevTest : public olderstandtest::OlderStandServerTest {
 protected:
  explicit KevTest(const kevtest::KevOptions& options = {}) : kev(options) {}
  void SetUp() override { ASSERT_TRUE(kev.running()); }

  // Clears at the end, so HostLines afterwards holds only what the test itself caused. A failing
  // ASSERT here leaves this helper but not the calling test, which then goes on with components
  // that are not open.
  void Open(std::initializer_list<const char*> names) {
    for (const char* name : names) ASSERT_EQ(open(name, 10, &flag, &record), 1) << name << ": " << record.text;
    Clear();
  }
  qzsim::Simulator& Sim() override { return kev.sim(); }
  // The flags start at -1, so a flag the export did not write shows up in the comparison. The poll
  // is expected to succeed; a test of a failing poll has to call fluoChanges itself.
  Flags FluoPoll() {
    Flags flags(2, -1);
    EXPECT_EQ(fluoChanges(&flags[0], &flags[1], 8, &flag, &record), 1);
    return flags;
  }

  // A reply that comes after its read timed out never answers the next
  // read: the stand's units, the stage controller and the photo unit on
  // its line, and the pass-through. The fluorescence module is unit 67, or
  // 12 with eight positions.
  void ExpectNoLateReplyAnswers(int fluorescenceUnit) {
    // The reads below go to all of these units, so each one has to be open first.
    Open({"Lamp1", "Focus", "Turret", "Fluomod", "Trdiamod", "Stage", "Photo"});
    auto lamp = KEV_EXPORT(kev, GetKevLamp);
    auto focus = KEV_EXPORT(kev, GetKevZDrivePos);
    auto lens = KEV_EXPORT(kev, GetKevActiveLens);
    auto block = KEV_EXPORT(kev, GetKevFilterblock);
    auto field = KEV_EXPORT(kev, GetKevFieldDiaPos);
    auto stage = KEV_EXPORT(kev, GetQzvudStagePosition);
    auto code = KEV_EXPORT(kev, QzwuGetCode);
    auto byPass = KEV_EXPORT(kev, KevByPass);
    // The rows depend on their order: the last one reads unit 68 a second time, through the
    // pass-through, and its 40 is the intensity the first row left there.
    qzservertest::ExpectLateRepliesNeverAnswer(
        kev.sim(),
        {{"68010", [&] { return lamp(1, &flag, &record); }, 68, "intensity", 40, 0, 40},
         {"60010", [&] { return focus(2, 2, &flag, &record); }, 60, "pos", 7000, 5000, 7000},
         {"63010", [&] { return lens(3, &flag, &record); }, 63, "pos", 2, 1, 2},
         {std::to_string(fluorescenceUnit) + "010", [&] { return block(8, &flag, &record); },
          fluorescenceUnit, "pos", 3, 1, 3},
         {"65010", [&] { return field(9, &flag, &record); }, 65, "pos", 20, 0, 20},
         {"10016", [&] { return static_cast<std::int32_t>(stage(5, &flag, &record)); }, 10, "x", 1234, 0,
          1234},
         {"11064", [&] { return code(11, &flag, &record); }, 11, "c60", 4242, 0, 4242},
         {"68010", qzservertest::PassThroughRead(byPass, "68010", 10, flag, record), 68, "intensity", 60, 40, 60}},
        flag, record);
  }

  // Must stay ahead of the function pointers: members are initialized in the order of their
  // declaration, and the pointers are fetched from this object.
  KevStand kev;
  // Taking the type from the declaration in the header ties the pointer to it, so a changed
  // signature breaks the build here and not the call at run time.
  decltype(&OpenKev) open = KEV_EXPORT(kev, OpenKev);
  decltype(&CloseKev) close = KEV_EXPORT(kev, CloseKev);
  decltype(&GetKevFluoChanges) fluoChanges = KEV_EXPORT(kev, GetKevFluoChanges);
};

// Profile, data file name and position count belong together: the hu. in the name selects the tag
// this profile answers to, and eight positions move the module from unit 67 to unit 12.
class KevEightTest : public KevTest {
 protected:
  KevEightTest() : KevTest(Options("qzhu", "mic/kevhu.dat", 8)) {}
};

// Differs from the plain stand in one setting of unit 50, so a different result here comes from
// the filter names alone.
class KevWithoutNamesTest : public KevTest {
 protected:
  KevWithoutNamesTest()
      : KevTest(Options("kev", "mic/kev.dat", 4,
                        [](qzsim::Profile& profile) { profile.unitSections[50].Set("FilterNames", "0"); })) {}
};

TEST_F(KevTest, FourPositionsUseTheFluorescenceUnitsOwnCommands) {
  ASSERT_EQ(open("Fluomod", 8, &flag, &record), 1) << record.text;
  const Lines opened = kev.HostLines();
  // Guards the iterator arithmetic below, which steps back four lines from the end.
  ASSERT_GE(opened.size(), 4u);
  EXPECT_EQ(opened[1], "50026") << "the identity of tag KEV";
  // Only the tail is compared: the lines before it belong to setting up the link and identifying
  // the stand.
  EXPECT_EQ(Lines(opened.end() - 4, opened.end()), (Lines{"67001", "500291111111111", "50020", "500411"}))
      << "no firmware query: the per-unit command set is always on";
  auto khandling = KEV_EXPORT(kev, KevAdvOrviaFilterNameHandling);
  EXPECT_EQ(khandling(8, &flag, &record), 1) << "the stand answered the filter-name probe";
  Clear();
  auto setFb = KEV_EXPORT(kev, SetKevFilterblock);
  auto getFb = KEV_EXPORT(kev, GetKevFilterblock);
  auto setShutter = KEV_EXPORT(kev, SetKevShutter);
  auto getShutter = KEV_EXPORT(kev, GetKevShutter);
  EXPECT_EQ(setFb(3, 8, &flag, &record), 1);
  EXPECT_EQ(getFb(8, &flag, &record), 3);
  EXPECT_EQ(setShutter(4, 8, &flag, &record), 1);
  EXPECT_EQ(kev.sim().Value(67, "shutter"), 4) << "position 4 is the stand's 4";
  EXPECT_EQ(getShutter(8, &flag, &record), 4);
  EXPECT_EQ(setShutter(3, 8, &flag, &record), 1);
  EXPECT_EQ(getShutter(8, &flag, &record), 3);
  EXPECT_EQ(kev.HostLines(), (Lines{"670023", "67010", "670124", "67013", "670122", "67013"}));
  EXPECT_EQ(flag, 0u) << record.text;

  // Set directly in the simulator, because no position sent through the server puts the stand's
  // shutter at 3: positions 3 and 4 go out as 2 and 4.
  ASSERT_TRUE(kev.sim().SetValue(67, "shutter", 3));
  EXPECT_EQ(getShutter(8, &flag, &record), -1) << "no position has the stand's 3";
  ExpectError(qz::kClassConfig, qz::kErrUnexpectedResult);
  Clear();
  // The position is checked before a command is built, so the refusal leaves the transcript empty.
  EXPECT_EQ(setShutter(5, 8, &flag, &record), -1);
  ExpectError(qz::kClassConfig, qz::kErrBadParameter);
  EXPECT_TRUE(kev.HostLines().empty());
}

TEST_F(KevEightTest, EightPositionsUseUnitTwelveAndItsOwnChangeWord) {
  ASSERT_EQ(open("Fluomod", 8, &flag, &record), 1) << record.text;
  const Lines opened = kev.HostLines();
  ASSERT_GE(opened.size(), 5u);
  // Compared with four positions, the word after 50029 has 0 at characters 2 and 3, and 50036
  // carries a 1 at character 3 only. That is the character the 50034 poll looks at.
  EXPECT_EQ(Lines(opened.end() - 5, opened.end()),
            (Lines{"12001", "500291001111111", "500360010000000", "50020", "500411"}));
  Clear();
  auto setFb = KEV_EXPORT(kev, SetKevFilterblock);
  auto getShutter = KEV_EXPORT(kev, GetKevShutter);
  EXPECT_EQ(setFb(7, 8, &flag, &record), 1);
  EXPECT_EQ(kev.sim().Value(12, "pos"), 7);
  EXPECT_EQ(getShutter(8, &flag, &record), 1);
  EXPECT_EQ(kev.HostLines(), (Lines{"120027", "12013"}));
  EXPECT_EQ(flag, 0u) << record.text;

  // "50034": character 3 not "0" gives both flags 2.
  Clear();
  EXPECT_EQ(FluoPoll(), (Flags{2, 2})) << "the program moved it";
  EXPECT_EQ(kev.HostLines(), Lines{"50034"});
  EXPECT_EQ(FluoPoll(), (Flags{0, 0}));
  // Only two characters follow 50034 here, so there is no character 3 to look at. The poll has to
  // fail and still write 0 to both flags, or the caller would act on old values.
  kev.sim().Inject(qzsim::Fault::Replace("5003400\r").For("50034"));
  Flags garbled(2, -1);
  EXPECT_EQ(fluoChanges(&garbled[0], &garbled[1], 8, &flag, &record), 0) << "a short word is no word";
  EXPECT_EQ(garbled, (Flags{0, 0}));
  ExpectError(qz::kClassPort, qz::kErrBadData);
  // Flags other polls kept for the module are taken as well.
  Clear();
  // Character 2 is the shutter's and character 3 the filter block's. The lamp poll reads this word
  // first and keeps both for the module; the next fluorescence poll returns them in its own order,
  // block 2 and shutter 1.
  ChangeWord("0120000000");
  std::int32_t lamp = -1;
  EXPECT_EQ(KEV_EXPORT(kev, GetKevLmpChanges)(&lamp, 1, &flag, &record), 1);
  EXPECT_EQ(FluoPoll(), (Flags{2, 1}));
  // A kept flag is handed out once: the second poll finds nothing left.
  EXPECT_EQ(FluoPoll(), (Flags{0, 0}));
}

// What the opens learnt of the stand goes with the last close: a first
// open sends what the same first open sent before, whatever was used in
// between (eight filter positions, the stage, a flag kept for another
// unit), and no flag of that use is left.
TEST_F(KevEightTest, TheLastCloseForgetsWhatTheOpensLearnt) {
  // Returns the command lines of the opening so that two first opens can be compared as a whole.
  // It uses EXPECT because ASSERT needs a function without a return value.
  const auto firstOpen = [&](std::initializer_list<const char*> names) {
    Clear();
    for (const char* name : names) EXPECT_EQ(open(name, 10, &flag, &record), 1) << name << ": " << record.text;
    return kev.HostLines();
  };
  // The number of closes must equal the number of opens, since the state goes only with the last
  // one. One too few and the next open would not be a first open.
  const auto closeAll = [&](std::size_t opened) {
    for (std::size_t i = 0; i < opened; ++i) close(10, &flag, &record);
  };
  // The reference is taken before anything else has been opened, so it shows what a server without
  // any history sends.
  const Lines lampAlone = firstOpen({"Lamp1"});
  closeAll(1);
  const Lines withFluorescenceAndStage = firstOpen({"Focus", "Fluomod", "Stage"});
  Clear();
  // Character 7 is the lamp's flag. The focus poll reads the word and puts this flag aside, so
  // there is something for the last close to forget.
  ChangeWord("0000001000");
  std::int32_t focus[4] = {-1, -1, -1, -1};
  EXPECT_EQ(KEV_EXPORT(kev, GetKevZdrChanges)(&focus[0], &focus[1], &focus[2], &focus[3], 2, &flag, &record), 1);
  closeAll(3);

  EXPECT_EQ(firstOpen({"Lamp1"}), lampAlone);
  std::int32_t lamp = -1;
  // The lamp poll would return the kept 1 here if it had survived the close.
  EXPECT_EQ(KEV_EXPORT(kev, GetKevLmpChanges)(&lamp, 1, &flag, &record), 1);
  EXPECT_EQ(lamp, 0) << "the lamp's flag kept by the focus poll before the close";
  closeAll(1);
  EXPECT_EQ(firstOpen({"Focus", "Fluomod", "Stage"}), withFluorescenceAndStage);
  closeAll(3);
  EXPECT_EQ(flag, 0u) << record.text;
}

TEST(KevTags, TheDataFilesNameChoosesTheDeviceTag) {
  struct Case {
    const char* profile;
    const char* dataFile;
    std::int32_t result;
  };
  // The last case fixes that the match is case-sensitive: kevHU.dat does not count as a hu. file,
  // so the server looks for a KEV stand and the qzhu profile is refused. The third case is the
  // reverse, a hu. file on a KEV stand.
  for (const Case& c : {Case{"qzhu", "mic/kevhu.dat", 1}, {"kev", "mic/kev.dat", 1}, {"kev", "mic/kevhu.dat", 0},
                        {"qzhu", "mic/kevHU.dat", 0}}) {
    // Each case needs its own stand and its own copy of the server, so that nothing learnt from
    // the previous identity carries over.
    KevStand kev(Options(c.profile, c.dataFile, 4));
    ASSERT_TRUE(kev.running());
    std::uint32_t flag = 0;
    ErrorRecord record{};
    EXPECT_EQ(KEV_EXPORT(kev, OpenKev)("Focus", 2, &flag, &record), c.result) << c.dataFile << ": " << record.text;
    if (c.result == 0) {
      EXPECT_EQ(record.number, qz::kErrWrongDevice) << c.dataFile;
    }
  }
}

TEST_F(KevTest, ALateReplyNeverAnswersTheNextRead) { ExpectNoLateReplyAnswers(67); }

// With eight positions the module is read as unit 12, a different query from the one above, so the
// same check has to run on this stand too.
TEST_F(KevEightTest, ALateReplyNeverAnswersTheNextRead) { ExpectNoLateReplyAnswers(12); }

// Replies with one byte changed on the line: each read gives what the
// clean reply gives, or fails with error 1/523 naming the reply.
TEST_F(KevTest, AGarbledReplyGivesTheCleanValueOrErroneousData) {
  Open({"Lamp1", "Focus", "Turret", "Fluomod", "Trdiamod"});
  // Each read is turned into text, so that one table can compare plain numbers, names and lists of
  // numbers alike.
  const auto number = [&](std::int32_t result) { return std::to_string(result); };
  auto lens = KEV_EXPORT(kev, GetKevActiveLens);
  auto holes = KEV_EXPORT(kev, KevTurGetMaxHoles);
  auto settings = KEV_EXPORT(kev, GetKevObjectiveSettings);
  auto cube = KEV_EXPORT(kev, GetKevFiltercubeName);
  auto name = KEV_EXPORT(kev, KevGetOrviaFilterNameAndType);
  auto focusError = KEV_EXPORT(kev, GetKevZdrError);
  auto topLens = KEV_EXPORT(kev, GetKevTopLensPos);
  auto version = KEV_EXPORT(kev, GetKevEpromVersion);
  // A read that fills a buffer starts it with a dash and joins the result to the text. A failed
  // call that left the buffer alone therefore differs from one that wrote a name.
  const std::vector<qzservertest::GarbledRead> reads{
      {"63010", "3", [&] { return number(lens(3, &flag, &record)); }},
      {"63011", "017", [&] { return number(holes(3, &flag, &record)); }},
      {"65013", "1", [&] { return number(topLens(9, &flag, &record)); }},
      {"50037", "632 40 2 1 0 3 1 60 70 45000",
       [&] {
         std::array<std::int32_t, 9> v{};
         const std::int32_t result = settings(1, 2, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8],
                                              3, &flag, &record);
         // The result and all nine output values go into the text, so a changed byte in any field
         // of the long reply can be noticed.
         std::string text = number(result);
         for (std::int32_t value : v) text += " " + number(value);
         return text;
       }},
      {"50037", "673 12",
       [&] {
         char text[8] = "-";
         return number(cube(3, text, sizeof text, 8, &flag, &record)) + ":" + text;
       }},
      {"50041", "11  A1",
       [&] {
         char text[8] = "-";
         std::int32_t type = -1;
         return number(name(12, text, sizeof text, &type, 8, &flag, &record)) + ":" + text + number(type);
       }},
      {"50041", "4R050",
       [&] {
         char text[8] = "-";
         std::int32_t type = -1;
         return number(name(5, text, sizeof text, &type, 8, &flag, &record)) + ":" + text + number(type);
       },
       "R05"},
      {"50012", "000000000", [&] { return number(focusError(2, &flag, &record)); }},
      {"50025", "V3.1",
       [&] {
         char text[16] = "-";
         version(text, sizeof text, 10, &flag, &record);
         return std::string(text);
       },
       "V3.1"},
  };
  EXPECT_GT(qzservertest::ExpectGarbledRepliesGiveNoValue(kev.sim(), reads, flag, record), 100u);
}

// The change word is read once and then gone from the stand. The first poll therefore has to share
// out the flags of the other units, and the polls after it return them from what was kept.
TEST_F(KevTest, EveryPollKeepsTheOtherUnitsFlags) {
  Open({"Lamp1", "Focus", "Turret", "Fluomod", "Trdiamod"});
  auto lampChanges = KEV_EXPORT(kev, GetKevLmpChanges);
  auto focusChanges = KEV_EXPORT(kev, GetKevZdrChanges);
  auto turretChanges = KEV_EXPORT(kev, GetKevTurChanges);
  auto trdChanges = KEV_EXPORT(kev, GetKevTradiChanges);
  auto setupChanges = KEV_EXPORT(kev, GetKevSetupChanges);
  Flags focus(4, -1);
  Flags turret(3, -1);
  Flags trd(3, -1);
  std::int32_t lamp = -1;
  std::int32_t setup = -1;

  ChangeWord("2000121211");
  // The module's own characters 2 and 3 are 0 in this word, so this poll returns nothing itself
  // and serves only to read the word for the others.
  EXPECT_EQ(FluoPoll(), (Flags{0, 0}));
  EXPECT_EQ(focusChanges(&focus[0], &focus[1], &focus[2], &focus[3], 2, &flag, &record), 1);
  EXPECT_EQ(focus, (Flags{2, 0, 0, 0}));
  EXPECT_EQ(lampChanges(&lamp, 1, &flag, &record), 1);
  EXPECT_EQ(lamp, 1) << "kept by the fluorescence poll";
  EXPECT_EQ(trdChanges(&trd[0], &trd[1], &trd[2], 9, &flag, &record), 1);
  EXPECT_EQ(trd, (Flags{1, 2, 0})) << "aperture 5, field diaphragm 6";
  EXPECT_EQ(turretChanges(&turret[0], &turret[1], &turret[2], 3, &flag, &record), 1);
  EXPECT_EQ(turret, (Flags{0, 1, 0})) << "character 10 always gives the immersion mode";
  EXPECT_EQ(setupChanges(&setup, 10, &flag, &record), 1);
  EXPECT_EQ(setup, 1);
  // Asked again, the lamp has no flag: the poll above used it up.
  EXPECT_EQ(lampChanges(&lamp, 1, &flag, &record), 1);
  EXPECT_EQ(lamp, 0);
  EXPECT_EQ(flag, 0u) << record.text;

  // A real move of the aperture by hand and of the field diaphragm by the
  // program.
  Clear();
  // A value changed in the simulator counts as a move by hand and gives flag 1, while the set
  // command in the next line counts as the program's and gives 2.
  ASSERT_TRUE(kev.sim().SetValue(64, "pos", 40));
  EXPECT_EQ(KEV_EXPORT(kev, SetKevFieldDiaPos)(30, 9, &flag, &record), 1);
  EXPECT_EQ(trdChanges(&trd[0], &trd[1], &trd[2], 9, &flag, &record), 1);
  EXPECT_EQ(trd, (Flags{1, 2, 0}));
  EXPECT_EQ(kev.HostLines(), (Lines{"6500230", "50028", "50027"})) << "no \"63011\" after a turret change either";
}

// The diaphragms' positions: junk behind the digits, or a number beyond
// 32 bits, is erroneous data.
TEST_F(KevTest, ADiaphragmReplyWithJunkOrBeyondThirtyTwoBitsIsErroneousData) {
  Open({"Trdiamod"});
  auto field = KEV_EXPORT(kev, GetKevFieldDiaPos);
  auto aperture = KEV_EXPORT(kev, GetKevApertureDiaPos);
  // Both reads must give -1 on a bad reply. Zero would not do, because it is a valid diaphragm
  // position.
  const std::vector<qzservertest::NumberRead> reads{
      {"65010", [&] { return field(9, &flag, &record); }, -1},
      {"64010", [&] { return aperture(9, &flag, &record); }, -1},
  };
  qzservertest::ExpectNoNumberIsErroneousData(kev.sim(), reads, "", qzservertest::kNoWholeNumbers, flag, record);
}

TEST_F(KevTest, TransmittedLight) {
  Open({"Trdiamod", "Turret"});
  std::uint32_t* f = &flag;
  ErrorRecord* r = &record;
  auto getField = KEV_EXPORT(kev, GetKevFieldDiaPos);
  auto setAperture = KEV_EXPORT(kev, SetKevApertureDiaPos);
  auto getAperture = KEV_EXPORT(kev, GetKevApertureDiaPos);
  auto getTop = KEV_EXPORT(kev, GetKevTopLensPos);
  auto setTop = KEV_EXPORT(kev, SetKevTopLensPos);
  auto holes = KEV_EXPORT(kev, KevTurGetMaxHoles);
  auto setMode = KEV_EXPORT(kev, KevSetTurretMode);
  struct Case {
    const char* what;
    std::function<std::int32_t()> call;
    std::int32_t result;
    Lines lines;
    std::int32_t error;
  };
  // The cases run in this order on one stand and build on each other: the aperture reads 25 and
  // the top lens 1 or 2 only because the case before set them. Lens 3 is refused with -1, without
  // a command and without an error number.
  const Case cases[] = {
      {"aperture", [&] { return setAperture(25, 9, f, r); }, 1, {"64011", "6400225"}, 0},
      {"aperture read", [&] { return getAperture(9, f, r); }, 25, {"64010"}, 0},
      {"field diaphragm read", [&] { return getField(9, f, r); }, 0, {"65010"}, 0},
      {"top lens 1", [&] { return setTop(1, 9, f, r); }, 1, {"650121"}, 0},
      {"read as 1", [&] { return getTop(9, f, r); }, 1, {"65013"}, 0},
      {"top lens 2 is the stand's 0", [&] { return setTop(2, 9, f, r); }, 1, {"650120"}, 0},
      {"read as 2", [&] { return getTop(9, f, r); }, 2, {"65013"}, 0},
      {"top lens 3", [&] { return setTop(3, 9, f, r); }, -1, {}, 0},
      {"seven holes", [&] { return holes(3, f, r); }, 7, {"63011"}, 0},
      {"turret mode", [&] { return setMode(1, 3, f, r); }, 1, {"630121"}, 0},
      {"turret mode refused", [&] { return setMode(7, 3, f, r); }, 0, {"630127"}, qz::kErrIllegalParameters},
  };
  // Clearing before the call ties the lines and the error number to this one case.
  for (const Case& c : cases) {
    Clear();
    EXPECT_EQ(c.call(), c.result) << c.what;
    EXPECT_EQ(kev.HostLines(), c.lines) << c.what;
    EXPECT_EQ(record.number, c.error) << c.what;
  }
  // A phase ring in the condenser disk keeps the aperture where it is.
  Clear();
  // With the ring in place only the query 64011 goes out; the set command 64002 must not follow,
  // and the aperture keeps the 25 from the table above.
  ASSERT_TRUE(kev.sim().SetValue(64, "phasering", 1));
  EXPECT_EQ(setAperture(60, 9, f, r), -1);
  ExpectError(qz::kClassStand, qz::kErrPhaseRing);
  EXPECT_EQ(std::string(record.text), "Phase ring is in condenser disk.");
  EXPECT_EQ(kev.HostLines(), Lines{"64011"});
  EXPECT_EQ(kev.sim().Value(64, "pos"), 25);
  // Answers of another number of holes, none, and words not read whole.
  for (const auto& [reply, expected, error] : {std::tuple{"63011008", 0, 0}, {"63011", -1, 0},
                                               {"630110", -1, qz::kErrBadData}, {"630110166", -1, qz::kErrBadData},
                                               {"6301101x", -1, qz::kErrBadData}}) {
    // A well-formed answer that gives no usable number leaves the record without an error: 008
    // returns 0 and empty data -1. An answer that is too short, too long or has a letter in it
    // returns -1 with bad data.
    Clear();
    kev.sim().Inject(qzsim::Fault::Replace(std::string(reply) + "\r").For("63011"));
    EXPECT_EQ(holes(3, f, r), expected) << reply;
    EXPECT_EQ(record.number, error) << reply;
  }
  Clear();
  kev.sim().Inject(qzsim::Fault::Replace("65010\r").For("65010"));
  EXPECT_EQ(getField(9, f, r), -1) << "empty reply data";
  // The stand's top lens is 0 or 1, read as lens 2 or 1. A 5 is a readable number without a lens,
  // hence an unexpected result and not bad data.
  kev.sim().Inject(qzsim::Fault::Replace("650135\r").For("65013"));
  EXPECT_EQ(getTop(9, f, r), -1);
  ExpectError(qz::kClassConfig, qz::kErrUnexpectedResult);
}

TEST_F(KevTest, TheStandsOwnFilterNames) {
  Open({"Fluomod"});
  auto getName = KEV_EXPORT(kev, KevGetOrviaFilterNameAndType);
  auto setName = KEV_EXPORT(kev, KevSetOrviaFilterNameAndType);
  auto cubeName = KEV_EXPORT(kev, GetKevFiltercubeName);
  auto setCube = KEV_EXPORT(kev, SetKevFiltercubeName);
  char name[8] = "x";
  std::int32_t type = -1;

  // Entry 12 goes out as index 11, the name is padded on the left to three characters, and the
  // type is the last digit: 11, two blanks, A, 1.
  EXPECT_EQ(setName(12, "A", 1, 8, &flag, &record), 1);
  EXPECT_EQ(kev.HostLines(), Lines{"5004211  A1"});
  EXPECT_EQ(getName(12, name, sizeof name, &type, 8, &flag, &record), 1);
  EXPECT_STREQ(name, "A");
  EXPECT_EQ(type, 1);
  // Three characters fill the name field completely, the longest name the line can carry.
  EXPECT_EQ(setName(3, "Rho", 7, 8, &flag, &record), 1);
  EXPECT_EQ(getName(3, name, sizeof name, &type, 8, &flag, &record), 1);
  EXPECT_STREQ(name, "Rho");
  EXPECT_EQ(type, 0) << "any type but 1 is type 0";
  EXPECT_EQ(flag, 0u) << record.text;

  // Names that may not reach the command line, and entries the list lacks.
  for (const char* bad : {"ABCD", "A\rB", "\x01", "A\x7F"}) {
    // ABCD is one character too long for the field. The others hold control characters; a carriage
    // return inside the name would end the command line early and turn the rest into a second
    // command.
    Clear();
    EXPECT_EQ(setName(5, bad, 0, 8, &flag, &record), 0);
    ExpectError(qz::kClassConfig, qz::kErrBadParameter);
    EXPECT_TRUE(kev.HostLines().empty());
  }
  // The list has entries 1 to 40, so these are the neighbours of both ends. Set and get must each
  // refuse them without sending.
  for (std::int32_t entry : {0, 41}) {
    Clear();
    EXPECT_EQ(setName(entry, "A", 0, 8, &flag, &record), 0);
    EXPECT_EQ(getName(entry, name, sizeof name, &type, 8, &flag, &record), 0);
    ExpectError(qz::kClassConfig, qz::kErrBadParameter);
    EXPECT_TRUE(kev.HostLines().empty());
  }
  // A reply without the name's field.
  Clear();
  // The reply has the index 11 and nothing behind it. The error text quotes the data that did
  // come.
  kev.sim().Inject(qzsim::Fault::Replace("5004111\r").For("50041"));
  EXPECT_EQ(getName(12, name, sizeof name, &type, 8, &flag, &record), 0);
  ExpectError(qz::kClassPort, qz::kErrBadData);
  EXPECT_EQ(std::string(record.text), "Erroneous data received: 11");

  // Filter cubes name the stand's entries: index = entry - 1.
  Clear();
  // The server looks for the name by reading the entries in turn. Rho is entry 3, so three reads
  // and one write make four lines, and the write gives unit 67, position 6 and index 2.
  EXPECT_EQ(setCube(6, "Rho", 8, &flag, &record), 1);
  const Lines sent = kev.HostLines();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent.back(), "50038676 2");
  EXPECT_EQ(cubeName(6, name, sizeof name, 8, &flag, &record), 1);
  EXPECT_STREQ(name, "Rho");
  Clear();
  // A name the list does not have costs one read for each of the 40 entries and must end without a
  // write.
  EXPECT_EQ(setCube(6, "QQ", 8, &flag, &record), 0);
  ExpectError(qz::kClassConfig, qz::kErrBadParameter);
  EXPECT_EQ(kev.HostLines().size(), 40u) << "every entry read";
  Clear();
  // Valid indexes run from 0 to 39, so 40 would be entry 41. The server has to refuse it and not
  // ask for a name outside the list.
  kev.sim().Inject(qzsim::Fault::Replace("50037676 40\r").For("50037"));
  EXPECT_EQ(cubeName(6, name, sizeof name, 8, &flag, &record), 0);
  ExpectError(qz::kClassConfig, qz::kErrUnexpectedResult);
  Clear();
  EXPECT_EQ(setCube(9, "Rho", 8, &flag, &record), 0);
  ExpectError(qz::kClassConfig, qz::kErrBadParameter);
}

// Without the names the probe fails as a matter of course. The open must take that as an answer,
// clear the error and fall back to the table.
TEST_F(KevWithoutNamesTest, AStandWithoutFilterNamesOpensWithoutErrorAndUsesTheTable) {
  ASSERT_EQ(open("Fluomod", 8, &flag, &record), 1) << record.text;
  EXPECT_EQ(flag, 0u) << "the probe's 1/508 is no error";
  EXPECT_EQ(record.number, 0);
  EXPECT_EQ(KEV_EXPORT(kev, KevAdvOrviaFilterNameHandling)(8, &flag, &record), 0);
  Clear();
  auto cubeName = KEV_EXPORT(kev, GetKevFiltercubeName);
  auto setCube = KEV_EXPORT(kev, SetKevFiltercubeName);
  char name[8] = {};
  EXPECT_EQ(setCube(7, "GH", 8, &flag, &record), 1);
  EXPECT_EQ(cubeName(7, name, sizeof name, 8, &flag, &record), 1);
  EXPECT_STREQ(name, "GH");
  // One line for each call: the table is at hand, so no entries are read from the stand. The line
  // holds unit 67, position 7 and designation 4.
  EXPECT_EQ(kev.HostLines(), (Lines{"50038677 4", "50037677"})) << "the fixture table's designation 4";
  EXPECT_EQ(flag, 0u) << record.text;

  // Another failure of the probe is reported, but the open holds.
  Clear();
  // The reply 50997 is a different failure from the expected 1/508. The caller must see it, while
  // the open still returns 1 and counts, which the open count of 2 confirms.
  kev.sim().Inject(qzsim::Fault::Replace("50997\r").For("50041"));
  EXPECT_EQ(open("Focus", 2, &flag, &record), 1);
  ExpectError(qz::kClassPort, qz::kErrNoFunctionUnit);
  EXPECT_EQ(KEV_EXPORT(kev, KevGetOpenCount)(10, nullptr, nullptr), 2);
}

TEST_F(KevTest, PresenceChecks) {
  Open({"Focus", "Fluomod"});  // the module's open reads its positions
  auto present = KEV_EXPORT(kev, KevFunctionUnitPresent);
  struct Case {
    const char* name;
    std::int32_t result;
    Lines lines;
  };
  // Turret2 is looked for on the same unit 63 as Turret, and Trdiamod needs an answer from both 64
  // and 65. The names in the last row have no unit on this stand and are refused without a query.
  const Case cases[] = {
      {"Lamp1", 1, {"68001"}},      {"Turret", 1, {"63001"}},          {"Turret2", 1, {"63001"}},
      {"Fluomod", 1, {"67001"}},    {"Trdiamod", 1, {"64001", "65001"}}, {"Stage", 1, {"10001"}},
      {"ICTurret", 0, {}},          {"Tube", 0, {}},
  };
  for (const Case& c : cases) {
    Clear();
    EXPECT_EQ(present(c.name, 1, &flag, &record), c.result) << c.name;
    EXPECT_EQ(kev.HostLines(), c.lines) << c.name;
    EXPECT_EQ(record.number, c.result == 1 ? 0 : qz::kErrNoHardware) << c.name;
  }
  Clear();
  // The aperture unit answers 0, which settles the result, so unit 65 is not asked at all.
  kev.sim().Inject(qzsim::Fault::Replace("640010\r").For("64001"));
  EXPECT_EQ(present("Trdiamod", 9, &flag, &record), 0);
  EXPECT_EQ(kev.HostLines(), Lines{"64001"}) << "no field diaphragm query without an aperture";
  ExpectError(qz::kClassStand, qz::kErrNoHardware);
  Clear();
  // The check is for an answer other than 0 and not for 1, so a 2 counts as present.
  kev.sim().Inject(qzsim::Fault::Replace("670012\r").For("67001"));
  EXPECT_EQ(present("Fluomod", 8, &flag, &record), 1) << "any answer but 0";
}

TEST(KevPositions, AFluorescenceModuleOfNeitherFourNorEightPositionsIsAbsent) {
  KevStand kev(Options("kev", "mic/kev.dat", 6));
  ASSERT_TRUE(kev.running());
  std::uint32_t flag = 0;
  ErrorRecord record{};
  // Focus is opened first, so the stand is known to work and the failure that follows comes from
  // the module alone.
  ASSERT_EQ(KEV_EXPORT(kev, OpenKev)("Focus", 2, &flag, &record), 1) << record.text;
  EXPECT_EQ(KEV_EXPORT(kev, OpenKev)("Fluomod", 8, &flag, &record), 0);
  EXPECT_EQ(record.number, qz::kErrNoHardware);
  // This test has no fixture to clear the flag, so the error of the refused open is removed by
  // hand.
  flag = 0;
  kev.sim().ClearTranscript();
  // Position 2 would be valid on either known module. It is refused because the server has found
  // no module and so has no unit to address.
  EXPECT_EQ(KEV_EXPORT(kev, SetKevFilterblock)(2, 8, &flag, &record), -1);
  EXPECT_EQ(record.number, qz::kErrBadParameter);
  EXPECT_TRUE(kev.HostLines().empty()) << "no command of an unknown module";
}

TEST(KevConformance, ServesTheStandItsUnitsTheStageControllerAndThePhotoUnit) {
  using qz::conformance::Serves;
  // Works on the kit's server map and the built library, without a simulated stand. A family added
  // to the map or dropped from it has to be changed in this list as well.
  qz::conformance::ExpectConformingServer(
      std::string(QZ_SOURCE_DIR) + "/kit/mic/kev.api", std::string(QZ_BIN_DIR) + "/Kev.so",
      {Serves(qz::server::kStand), Serves(qz::server::kLamp), Serves(qz::server::kFocus), Serves(qz::server::kTurret),
       Serves(qz::server::kFluorescence), Serves(qz::server::kTransmittedLight), Serves(qz::server::kStage),
       Serves(qz::server::kPhoto)});
}

}  // namespace
