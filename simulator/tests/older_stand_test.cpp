// The older-stand dialect on the device level: the stand unit 50 and its
// sub-units, change and error words, settings records, filter names,
// acknowledge switches, the step handshake, and the units 10, 11, 51, 53.
#include <gtest/gtest.h>

#include "simulator/tests/device_harness.h"

namespace {

using namespace std::chrono_literals;
using qzsimtest::DeviceHarness;
using qzsimtest::ExpectReplies;

// Replies of this dialect put the data straight after the five digits of the command, so 500101 is
// command 50010 with the data 1. A third digit of 1 refuses a parameter, as in 50106, and a 9
// refuses the command, as in 50960 or 68997.
TEST(OlderStandTest, SimplestStandWorksThroughUnitFifty) {
  DeviceHarness kem("kem");
  ExpectReplies(kem, {
                         {"  ", "50999\r"},
                         {"50026", "50026KEM\r"},
                         {"50025", "50025V1.2\r"},
                         {"50008", "50008-10000\r"},  // relative to the zero position
                         {"5000624", "50006\r"},      // a fifth of the lamp's range
                         {"50006", "50106\r"},        // no number
                         {"5000652", "50106\r"},
                         {"50009", "5000924\r"},
                         {"68010", "68997\r"},
                         {"50010", "500101\r"},
                         {"50020", "500201\r"},
                         {"50011", "50011000000\r"},  // changes by command are not reported
                         {"50012", "50012000000000\r"},
                         {"50013", "50013011\r"},
                         {"50060", "50960\r"},
                         {"60001", "600010\r"},  // not fitted: present = 0
                         {"60010", "60997\r"},
                         {"70001", "70998\r"},  // no unit of the older stands
                         {"5001", "50999\r"},
                     });
  // Changes by hand are reported once by the change word.
  ASSERT_TRUE(kem.device().SetValue(60, "pos", 6000));
  // The lamp is set here in its own scale; 50009 below reads a fifth of it, so 25 comes back as 5.
  ASSERT_TRUE(kem.device().SetValue(68, "intensity", 25));
  // Reading the change word clears it: two changes give two ones, and the second reading is all
  // zeros.
  ExpectReplies(kem, {{"50011", "50011100010\r"}, {"50011", "50011000000\r"}, {"50009", "500095\r"}});
  // A move relative to the zero position, acknowledged when it ends.
  EXPECT_EQ(kem.Send("50001-100"), "");
  // The move is acknowledged when it has ended, so the reply comes with the clock and not with the
  // command.
  EXPECT_EQ(kem.Advance(30ms), "50001\r");
  // The focus at 5000 read -10000 above, which puts the zero position at 15000; the move to -100
  // therefore ends at 14900. A target far out of range is refused at once.
  ExpectReplies(kem, {{"50008", "50008-100\r"}, {"5000110000000", "50101\r"}});
  // The test mode shows in the first character of both status words, which were 0 in the readings
  // above.
  ASSERT_TRUE(kem.device().SetValue(50, "testmode", 1));
  ExpectReplies(kem, {{"50012", "50012100000000\r"}, {"50013", "50013111\r"}});
}

TEST(OlderStandTest, StepHandshakeTakesSingleBytesAfterTheStepCommand) {
  DeviceHarness kem("kem");  // focus at 5000, step 10, lower threshold 1000
  // After this command the device takes single bytes without a carriage return, hence Feed for the
  // steps and Send for whole lines.
  EXPECT_EQ(kem.Send("50018"), "50018\r");
  EXPECT_EQ(kem.Feed("2"), "2");
  EXPECT_EQ(kem.Feed("22"), "22");
  EXPECT_EQ(kem.Feed("6"), "6");
  // Each '2' moves up by one step, so three of them give 5000 + 3 * 10 = 5030. The '6' moves
  // nothing and ends the handshake.
  EXPECT_EQ(kem.device().Value(60, "pos"), 5030);
  // The position is relative again: 5030 - 15000 = -9970. An answer to a whole line also shows
  // that the '6' has left the step mode.
  EXPECT_EQ(kem.Send("50008"), "50008-9970\r");  // lines again
  // At the lower threshold the device answers 'e'.
  ASSERT_TRUE(kem.device().SetValue(60, "pos", 1005));
  EXPECT_EQ(kem.Send("50018"), "50018\r");
  // A step down would reach 1005 - 10 = 995, below the threshold of 1000, so it is not carried out
  // and the position stays at 1005.
  EXPECT_EQ(kem.Feed("3"), "e");
  EXPECT_EQ(kem.Feed("x6"), "6");  // other bytes are not answered
  EXPECT_EQ(kem.device().Value(60, "pos"), 1005);
}

TEST(OlderStandTest, InvertedStandSwitchesAcknowledgesPerGroup) {
  DeviceHarness oska("oska");
  // With acknowledges off, commands are still carried out: 68002200 is silent, yet 68010 then
  // reads 200. Refusals are sent all the same, as 10135 shows while the stage's switch is off. The
  // command that turns a switch on is already acknowledged, the one that turns it off is not.
  ExpectReplies(oska, {
                          {"500300", ""},  // off: not even this one is acknowledged
                          {"5000612", ""},
                          {"50009", "5000912\r"},  // queries are answered
                          {"68002200", ""},
                          {"68010", "68010200\r"},
                          {"10008100", "10008\r"},  // the stage controller has its own switch
                          {"100350", ""},
                          {"10009100", ""},
                          {"500301", "50030\r"},
                          {"5000610", "50006\r"},
                          {"1003512", "10135\r"},
                          {"100351", "10035\r"},
                      });
}

TEST(OlderStandTest, PerUnitChangeWordFollowsItsMask) {
  DeviceHarness oska("oska");
  // The mask is what starts the recording, so this change must not appear in the first 50028
  // reading.
  ASSERT_TRUE(oska.device().SetValue(68, "intensity", 40));  // before the mask: not recorded
  // The mask has ten characters here, one for each place of the change word; three characters are
  // refused.
  ExpectReplies(oska, {{"50028", "500280\r"}, {"50029111", "50129\r"}, {"500291111111111", "50029\r"}});
  ASSERT_TRUE(oska.device().SetValue(68, "intensity", 41));
  // 50028 tells whether a change is waiting, and 50027 reads the changes and clears them. A place
  // holds 1 for a change by hand and 2 for one by command. The lamp has the seventh place:
  // 0000001000 after SetValue, then 2 in the same place after 68002100. The two commands that
  // follow it fill the last two places.
  ExpectReplies(oska, {
                          {"50028", "500281\r"},
                          {"50027", "500270000001000\r"},
                          {"50027", "500270000000000\r"},
                          {"68002100", "68002\r"},  // by command: 2
                          {"630160", "63016\r"},
                          {"50038500 1", "50038\r"},
                          {"50027", "500270000002022\r"},
                          {"5002911111111", "50029\r"},  // the stand-level set's eight characters
                      });
  // This move is made with the shorter mask in force. It is recorded as a change by command, and
  // the change word still has ten places.
  EXPECT_EQ(oska.Send("670023"), "");
  EXPECT_EQ(oska.Advance(30ms), "67002\r");
  ExpectReplies(oska, {{"50027", "500270020000000\r"}, {"670123", "67012\r"}, {"67013", "670133\r"}});
}

TEST(OlderStandTest, SettingsRecordsAndFilterNames) {
  DeviceHarness kev("kev");
  // A record is named by three digits after the command, and 631 takes one more, of which 4 is
  // accepted and 5 refused. Record 633 needs its nine values together; with three it is refused
  // and keeps what it had. A filter name fills four characters and is padded on the left, so "11
  // A1" is filter 11 with the name A1.
  ExpectReplies(kev, {
                         {"50037633", "50037633 9 0 1 45000 2 2 45 60 1\r"},  // the profile's record
                         {"50038633 1 2 3 4 5 6 7 8 9", "50038\r"},
                         {"50037633", "50037633 1 2 3 4 5 6 7 8 9\r"},
                         {"50038633 1 2 3", "50138\r"},
                         {"500376314", "500376314 5 0 1 0 1 0 4 6 0\r"},
                         {"500376315", "50137\r"},
                         {"50037500", "50037500 0\r"},
                         {"50038501 2", "50138\r"},
                         {"50037671", "50037671 0\r"},  // the demo kit's first cube, R01
                         {"50038671 26", "50038\r"},
                         {"50038671 39", "50038\r"},  // an index of the stand's own names
                         {"50038671 40", "50138\r"},
                         {"50037662", "50037662 0\r"},
                         {"500411", "500411R021\r"},  // the demo kit's second filter set
                         {"5004211  A1", "50042\r"},
                         {"5004111", "5004111  A1\r"},
                         {"5004240", "50142\r"},
                         {"5004140", "50141\r"},
                         {"64001", "640011\r"},
                         {"64011", "640110000\r"},
                         {"66001", "660010\r"},  // no IC turret on this stand
                         {"6501210", "65112\r"},
                         {"650120", "65012\r"},
                         {"65013", "650130\r"},
                         {"63011", "63011007\r"},
                     });
  // The phase ring set by hand turns the last digit of the 64011 answer from 0 to 1.
  ASSERT_TRUE(kev.device().SetValue(64, "phasering", 1));
  EXPECT_EQ(kev.Send("64011"), "640110001\r");
  DeviceHarness oska("oska");
  EXPECT_EQ(oska.Send("500411"), "50941\r");  // no filter names on this stand
  // Indexes count from 0, so 26 is the last of the 27 designations. The kev stand above goes on to
  // 39 because it has names of its own.
  EXPECT_EQ(oska.Send("50038671 27"), "50138\r") << "only the 27 designations";
  EXPECT_EQ(oska.Send("50038671 26"), "50038\r");
}

// The records and filter names the stand keeps show in its state.
TEST(OlderStandTest, StateHoldsTheSettingsRecordsAndFilterNames) {
  DeviceHarness kev("kev");
  // The line break on both sides makes this a match of a whole line, so a longer value or a longer
  // key cannot pass for the one asked for.
  auto has = [&kev](const std::string& line) {
    return kev.device().StateText().find("\n" + line + "\n") != std::string::npos;
  };
  // The record as the stand answers it, in the state.
  const std::string read = kev.Send("50037633");
  // rfind with position 0 tests the beginning of the text. The length taken off below relies on
  // this head being there.
  ASSERT_EQ(read.rfind("50037633 ", 0), 0u) << read;
  // Cuts the nine characters of "50037633 " in front and the carriage return at the end, ten in
  // all.
  const std::string record = read.substr(9, read.size() - 10);
  EXPECT_TRUE(has("record.633=" + record)) << kev.device().StateText();
  EXPECT_TRUE(has("filter.1=R021"));
  kev.Send("50038633 1 2 3 4 5 6 7 8 9");
  kev.Send("5004211  A1");
  EXPECT_TRUE(has("record.633=1 2 3 4 5 6 7 8 9"));
  // The state shows the name without the two blanks that pad it on the line.
  EXPECT_TRUE(has("filter.11=A1"));
  // If the profile already held the values written above, the old and the new record would be the
  // same line, and its absence could not be asked for.
  if (record != "1 2 3 4 5 6 7 8 9") {
    EXPECT_FALSE(has("record.633=" + record));
  }
}

TEST(OlderStandTest, EightPositionFluorescenceReportsThroughItsOwnWord) {
  DeviceHarness qzhu("qzhu");
  // 50036 sets the mask of this word, with a single one in the third place. Unit 67 is absent on
  // this stand, and unit 12 answers in its stead.
  ExpectReplies(qzhu, {{"12001", "120011\r"}, {"67001", "670010\r"}, {"500360010000000", "50036\r"}});
  EXPECT_EQ(qzhu.Send("120027"), "");
  EXPECT_EQ(qzhu.Advance(30ms), "12002\r");
  // The move by command reports a 1 here, where the 50027 word would give a 2. Reading clears this
  // word too.
  ExpectReplies(qzhu, {{"12010", "120107\r"}, {"50034", "500340010000000\r"}, {"50034", "500340000000000\r"}});
}

TEST(OlderStandTest, BaudSwitchesOfTheOlderUnits) {
  struct Case {
    const char* profile;
    const char* command;
  };
  // The first five characters of each command are its head and the last three the rate code, which
  // lets the loop build the refused code and both replies from one string.
  const Case kCases[] = {{"kem", "50007192"}, {"qzho", "51051192"}, {"wuk28", "53051192"}, {"qzwu", "11062192"}};
  for (const Case& c : kCases) {
    DeviceHarness device(c.profile);
    // The refusal puts a 1 in the place of the third digit: 50007191 is answered with 50107.
    EXPECT_EQ(device.Send(std::string(c.command).substr(0, 5) + "191"),
              std::string(c.command).substr(0, 2) + "1" + std::string(c.command).substr(3, 2) + "\r");
    EXPECT_EQ(device.Send(c.command), std::string(c.command).substr(0, 5) + "\r") << c.profile;
    EXPECT_EQ(device.device().baud(), 19200u) << c.profile;
    // Feed gives the bytes a rate of their own here. The device has changed to 19200 baud and does
    // not answer a line sent at 9600; Send would follow the device's rate and hide this.
    EXPECT_EQ(device.Feed("  \r", 9600), "") << c.profile;
  }
}

TEST(OlderStandTest, StageControllerMovesBothAxesAndReportsChanges) {
  DeviceHarness stage("qzvud");
  ExpectReplies(stage, {{"  ", "10999\r"}, {"10001", "10001QZVUD\r"}, {"10043", "10043V1.4\r"}});
  // Both axes start with one command and are acknowledged once, when the move has ended. A query
  // in between is answered, still with the position at the start.
  EXPECT_EQ(stage.Send("10002100 -50"), "");
  EXPECT_EQ(stage.Send("10016"), "100160\r");
  EXPECT_EQ(stage.Advance(30ms), "10002\r");
  // The word of 10019 has the x axis in its first place and the y axis in its second, 2 for a move
  // by command, and is cleared by reading. The table sent with 10030 has three digits for each
  // entry: 61 entries of 000, then 005, 042 and 999 as entries 61, 62 and 63. Entry 62 is read
  // back as 42 without its leading zero, and a table of one entry is refused.
  ExpectReplies(stage, {
                           {"10016", "10016100\r"},
                           {"10017", "10017-50\r"},
                           {"10019", "100192200\r"},
                           {"10019", "100190000\r"},
                           {"100070", "10007\r"},  // no offset: nothing moves
                           {"10018", "1001800000\r"},
                           {"100341", "10034\r"},
                           {"10018", "1001800001\r"},
                           {"100084", "10108\r"},
                           {"10049 2 4", "10049\r"},
                           {"10050", "100502 4\r"},
                           {"10049 3 1", "10149\r"},
                           {"10030 1 0 " + std::string(61 * 3, '0') + "005042999", "10030\r"},
                           {"10031 1 0 62", "1003142\r"},
                           {"10031 1 0 63", "10031999\r"},
                           {"10030 1 0 123", "10130\r"},
                       });
  // A change by hand reports a 1 in the place where the move by command gave a 2.
  ASSERT_TRUE(stage.device().SetValue(10, "x", 7));
  EXPECT_EQ(stage.Send("10019"), "100191000\r");

  std::string error;
  std::optional<qzsim::Profile> profile = qzsim::LoadProfile("qzvud", &error);
  ASSERT_TRUE(profile) << error;
  // A stage that is not initialised answers '?' for its position and refuses a move with a 3 in
  // the third digit. 10011 initialises it and is acknowledged after the run, from when the
  // position reads 0.
  profile->Unit(10)->keys.Set("Initialised", "0");
  DeviceHarness fresh(std::move(*profile));
  ExpectReplies(fresh, {{"10016", "10016?\r"}, {"10002100 100", "10302\r"}, {"100251", "10025?\r"}, {"10011", ""}});
  EXPECT_EQ(fresh.Advance(30ms), "10011\r");
  EXPECT_EQ(fresh.Send("10016"), "100160\r");
}

TEST(OlderStandTest, PhotoUnitsAndZoomUnitAnswerTheirCommandTables) {
  DeviceHarness photo("qzwu");
  // Several entries work in pairs, so their order matters: 11053y reads the value stored by
  // 11052y-5, 110542 the one stored by 1105410.050, and 11068 05 the entry written by 11067. Entry
  // 06 was not written and comes back as "0 00 ". The neighbouring lines try limits: 39 is taken
  // and 40 refused by 11004, eight characters are taken and nine refused by 11005.
  ExpectReplies(photo, {
                           {"  ", "11999\r"},
                           {"1100440", "11104\r"},
                           {"1100439", "1100439\r"},
                           {"11002", "11102\r"},
                           {"110026", "11002\r"},
                           {"11001", "11001\r"},
                           {"110312", "1103120\r"},
                           {"110313250", "110313250\r"},
                           {"110321255", "110321255\r"},
                           {"110323255", "11132\r"},
                           {"11052y-5", "11052y-5\r"},
                           {"11053y", "11053y-5\r"},
                           {"11053z", "11153\r"},
                           {"1105410.050", "1105410.050\r"},
                           {"110542", "1105420.050\r"},
                           {"11061ABCDE", "11061ABCDE\r"},
                           {"11067 05 3 07 X", "11067\r"},
                           {"11068 05 0000000000000000000000", "1106805 3 07 X\r"},
                           {"11068 06 0000000000000000000000", "1106806 0 00 \r"},
                           {"1100512345678", "11005\r"},
                           {"11005123456789", "11105\r"},
                           {"11023", "110230\r"},
                           {"110701", "11070\r"},
                       });
  // A name of 32 characters must come back whole, with the blanks inside the field text kept.
  const std::string name(32, 'N');
  EXPECT_EQ(photo.Send("110650 " + name + " FIELD    1 2"), "11065\r");
  EXPECT_EQ(photo.Send("11066" + std::string(58, '0')), "110660 " + name + " FIELD    1 2\r");

  DeviceHarness tv("qzho");
  ExpectReplies(tv, {
                        {"  ", "51999\r"},
                        {"510063", "51006\r"},
                        {"51050AB", "51050AB\r"},
                        {"51056", "51056100\r"},
                        {"510461", "51046\r"},
                        {"510462", "51146\r"},
                        {"51040NAME", "51040\r"},
                        {"51063", "51063NAME\r"},
                        {"51062", "51062EPROM V1.2\r"},
                    });
  // The new value is acknowledged after the run and then read by 51056, which gave 100 above.
  EXPECT_EQ(tv.Send("51013500"), "");
  EXPECT_EQ(tv.Advance(30ms), "51013\r");
  EXPECT_EQ(tv.Send("51056"), "51056500\r");

  DeviceHarness zoom("wuk28");
  ExpectReplies(zoom, {{"  ", "53999\r"},
                       {"530072", "53007\r"},
                       {"530065", "53006\r"},
                       {"53052", "5305200025\r"},
                       {"53054", "53054V1.1\r"},
                       {"53050AB", "53050AB\r"},
                       {"5300710", "53107\r"}});
  EXPECT_EQ(zoom.Send("53002125"), "");
  // While the zoom runs, the second digit of the status is 1: 01025 against 00025 at rest. The
  // query is answered before the move is acknowledged.
  EXPECT_EQ(zoom.Send("53052"), "5305201025\r");
  EXPECT_EQ(zoom.Advance(30ms), "53002\r");
  EXPECT_EQ(zoom.Send("53053"), "53053125\r");
}

}  // namespace
