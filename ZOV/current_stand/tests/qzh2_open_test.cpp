// Opening and closing components of Qzh2 on the simulated stands: the
// stand type from the data file, identification once per link, the unit
// check with absent units, the cache filled at open, the event silencing
// lines, and the configuration errors.
#include <gtest/gtest.h>

#include <filesystem>

#include "ZOV/current_stand/tests/qzh2_fixture.h"

namespace {

using qzh2test::KitOptions;
using qzh2test::Lines;
using qzh2test::Qzh2Test;

TEST_F(Qzh2Test, EveryComponentOfTheUprightStandOpensOnOneLink) {
  // The lines are compared in order. The order of the rows matters too: the first opens the port
  // and the link, and its data file is the one examined at the end.
  const struct {
    const char* component;
    std::int32_t typeId;
    Lines lines;  // after identification
  } cases[] = {
      {"Lamp1", 1, {"77021", "77003 0 0"}},  // the unit list: the identity's answer
      {"Lamp2", 1, {"77003 0 0"}},
      {"Focus", 2, {"71023", "71028", "71029", "76031", "76023", "76033 1 1 9", "71003 0 0 0 0 0 0 0 0"}},
      {"Turret", 3, {"76023", "76028", "76031", "76003 0 0 0 0 0 0 0 0"}},  // type and positions: one answer
      {"Stage", 5, {"72023", "73023", "72003 0 0 0 0 0 0", "73003 0 0 0 0 0 0"}},
      {"Fluomod", 8, {}},  // filter names: checked below
      {"Trdiamod", 9, {"84023", "83023", "81023", "84003 0 0 0", "81003 0 0", "83003 0 0"}},
      {"Tube", 6, {"80001"}},
      {"Tubeoptic", 7, {"79001"}},
      {"ICTurret", 12, {"85023"}},
  };
  std::int32_t count = 0;
  for (const auto& c : cases) {
    ASSERT_EQ(Open(c.component, c.typeId), 1) << c.component << ": " << rec.text;
    ExpectNoError();
    Lines sent = Sent();
    // The probe and the identity query belong to the link and not to the lamp, so they are cut off
    // before the comparison. Seeing them in a later row would mean the stand was identified again.
    if (count == 0) {
      ASSERT_GE(sent.size(), 2u);
      EXPECT_EQ((Lines{sent[0], sent[1]}), (Lines{"  ", "70001"})) << "identified once, by the first open";
      sent.erase(sent.begin(), sent.begin() + 2);
    }
    if (std::string(c.component) == "Fluomod") {
      // 43 lines: the position, 78026, forty name entries from 0 to 39, and the silencing line.
      // The entries fill places 2 to 41, so checking both ends and the total is enough.
      ASSERT_EQ(sent.size(), 43u);
      EXPECT_EQ((Lines{sent[0], sent[1], sent[2], sent[41], sent[42]}),
                (Lines{"78023", "78026", "78027 0", "78027 39", "78003 0"}));
    } else {
      EXPECT_EQ(sent, c.lines) << c.component;
    }
    EXPECT_EQ(Qzh2GetOpenCount(), ++count);
  }
  // Starts at 1, so one component stays open: with ten rows, nine closes return 1. The tenth
  // returns -1, and so does a close with nothing open, so -1 does not tell the two apart.
  for (int i = 1; i < count; ++i) EXPECT_EQ(Close(), 1);
  EXPECT_EQ(Close(), -1) << "the last close closes the port";
  EXPECT_EQ(Close(), -1) << "nothing open";
  EXPECT_EQ(Qzh2GetOpenCount(), 0);
  EXPECT_NE(qzh2test::SimulatedStand::ReadFile(stand.root() + "/mic/Lamp1_kev2.dat").find("CID=-1"), std::string::npos)
      << "the port is the first component's";
  ExpectNoError();
}

TEST_F(Qzh2Test, AFocusBelowItsRangeIsInitialisedAtOpen) {
  // Set below the range before the open, which reads the position, sends 71020 to initialise the
  // drive and reads again. Places 0 and 1 are the probe and the identity, so the check starts at
  // place 2.
  stand.sim().SetValue(71, "pos", -10);
  ASSERT_EQ(Open("Focus", 2), 1) << rec.text;
  const Lines sent = Sent();
  ASSERT_GE(sent.size(), 5u);
  EXPECT_EQ((Lines{sent[2], sent[3], sent[4]}), (Lines{"71023", "71020", "71023"}));
}

TEST_F(Qzh2Test, ARequiredValueMissingFromAShortReplyIsErroneousData) {
  // The lamp holds the link for the whole test. Identification is over, so an injected reply meets
  // only the component's own queries, and a failed open must leave the count at 1.
  ASSERT_EQ(Open("Lamp2", 1), 1) << rec.text;
  // The text repeats what followed the code, blank included, so "85023 " gives two blanks after
  // the colon. A byte that is no character is shown in hexadecimal, as <0x9A>. The string literal
  // is split after it because the digits of "10" would otherwise be read as part of the escape.
  const struct {
    const char* component;
    std::int32_t typeId;
    const char* code;
    const char* reply;
    const char* text;
  } cases[] = {
      {"ICTurret", 12, "85023", "85023\r", "Erroneous data received: "},
      {"ICTurret", 12, "85023", "85023 \r", "Erroneous data received:  "},
      {"Lamp1", 1, "77021", "77021 x\r", "Erroneous data received:  x"},
      {"Stage", 5, "73023", "73023\r", "Erroneous data received: "},
      // A filter-name entry read at open: another entry's echo, a name
      // without its type, a byte that is no character, never a logical error.
      {"Fluomod", 8, "78027", "78027 39 4 R050\r", "Erroneous data received:  39 4 R050"},
      {"Fluomod", 8, "78027", "78027 39 0 R\r", "Erroneous data received:  39 0 R"},
      {"Fluomod", 8, "78027", "78027 39 0 R\x9a" "10\r", "Erroneous data received:  39 0 R<0x9A>10"},
  };
  for (const auto& c : cases) {
    Clear();
    stand.sim().Inject(qzsim::Fault::Replace(c.reply).For(c.code));
    EXPECT_EQ(Open(c.component, c.typeId), 0) << c.component;
    ExpectError(c.typeId, 1, 523, c.text);
    EXPECT_EQ(Qzh2GetOpenCount(), 1);
  }
}

TEST_F(Qzh2Test, MissingConfigurationNamesTheComponent) {
  // Three stages of the lookup, each with its own error. Here the Focus entry names a device but
  // no port (517), and Lamp1 has no entry at all (10).
  stand.kit().WriteFile("kyr.ini", "[MicStand]\nStand=STAND COM1\n[Configuration]\nFocus=DEVFocus\n");
  EXPECT_EQ(Open("Focus", 2), 0);
  ExpectError(2, 1, 517, "Port name is undefined for component Focus.");
  Clear();
  EXPECT_EQ(Open("Lamp1", 1), 0);
  ExpectError(1, 3, 10, "File containing data of physical server for component Lamp1 is not defined.");
  Clear();
  // Now the port is given and the first lookup succeeds. The search gets as far as the section in
  // phys.ini, which holds a data file but no server name, and ends with 7. No line has gone to the
  // stand in any of the three.
  stand.kit().WriteFile("kyr.ini", "[MicStand]\nStand=STAND COM1\n[Configuration]\nFocus=DEVFocus COM1 1\n");
  stand.kit().WriteFile("phys.ini",
                        "[Focus]\nDEVFocus=F - M SecFocus G O\n[SecFocus]\nServerData=mic\\Focus_kev2.dat\n");
  EXPECT_EQ(Open("Focus", 2), 0);
  ExpectError(2, 3, 7, "Name of physical server for component Focus could not be found.");
  EXPECT_TRUE(Sent().empty());
}

TEST_F(Qzh2Test, ADeviceThatIsNoCurrentStandFailsTheOpenAndClosesThePort) {
  // The expected device comes from the marker in the data file's name, so writing the kit with
  // "qz6k." is enough to make it differ from the stand that answers.
  stand.WriteComponentKit("qz6k.");  // a QZ6000 is expected, the stand says QZKEV2
  EXPECT_EQ(Open("Focus", 2), 0);
  ExpectError(2, 1, 515,
              "Device QZ6000 expected, but QZKEV2 (a stand of the current generation, master unit 70) found.");
  EXPECT_EQ(Qzh2GetOpenCount(), 0);
  EXPECT_NE(qzh2test::SimulatedStand::ReadFile(stand.root() + "/mic/Focus_qz6k.dat").find("CID=-1"),
            std::string::npos);
}

class SmallStandTest : public Qzh2Test {
 protected:
  SmallStandTest() : Qzh2Test(KitOptions{"qz4000", "qz4k."}) {}
};

TEST_F(SmallStandTest, AbsentUnitsGive800AndLeaveTheLinkToTheOthers) {
  // The focus drive is present and keeps the link open, so each refused component can be seen to
  // leave the count at 1.
  ASSERT_EQ(Open("Focus", 2), 1) << rec.text;
  for (const char* component : {"Stage", "Trdiamod", "Photo", "Tube", "Tubeoptic", "ICTurret"}) {
    Clear();
    // Type 5 is passed for each name on purpose. The name alone decides which unit is looked for;
    // the type only comes back as the module of the error.
    EXPECT_EQ(Open(component, 5), 0) << component;
    ExpectError(5, 2, 800, std::string("No hardware present for component ") + component + ".");
    EXPECT_EQ(Qzh2GetOpenCount(), 1) << component;
  }
  Clear();
  // The same check without an open: it gives the same error 800 and needs no component to be
  // bound.
  EXPECT_EQ(Qzh2FunctionUnitPresent("Dial", 5, &flag, &rec), 0);
  ExpectError(5, 2, 800, "No hardware present for component Dial.");
  Sent();
  Clear();
  ASSERT_EQ(Open("Lamp1", 1), 1) << rec.text;
  EXPECT_EQ(Sent(), Lines{"77021"}) << "stand type 6 sends no lamp silencing; the unit list was read once";
}

// The unit list is the answer of the identity check, which the first open
// asks for once.
TEST_F(Qzh2Test, OneTimeOutOfTheUnitListDoesNotBreakLaterOpens) {
  stand.sim().Inject(qzsim::Fault::Swallow().For("70001"));  // the identity's answer does not come
  EXPECT_EQ(Open("Focus", 2), 0);
  ExpectError(2, 1, 503, "Device QZKEV2 timed out.");
  // The failed open must give up the link, so that the next one asks for the identity again.
  // Keeping the empty unit list instead would make each later open fail as if its unit were
  // absent.
  EXPECT_EQ(Qzh2GetOpenCount(), 0);
  Clear();
  ASSERT_EQ(Open("Focus", 2), 1) << rec.text;
  ExpectNoError();
}

class GykStandTest : public Qzh2Test {
 protected:
  GykStandTest() : Qzh2Test(KitOptions{"qzgyk", "qzgyk."}) {}
};

TEST_F(GykStandTest, OpensWithoutUnitCheckAndSilencing) {
  ASSERT_EQ(Open("Focus", 2), 1) << rec.text;
  // This stand is identified with 20001 instead of 70001, and the focus drive opens without
  // reading anything into the cache. On the upright stand the same open sends seven more lines.
  EXPECT_EQ(Sent(), (Lines{"  ", "20001"}));
  ASSERT_EQ(Open("Lamp1", 1), 1) << "no lamp unit, yet no unit check";
  char description[64] = {};
  // Answered without asking the stand: nothing has been sent since the focus drive was opened,
  // neither by the lamp's open nor by this call.
  EXPECT_EQ(Qzh2GetDescription(description, sizeof description, 1, &flag, &rec), 1);
  EXPECT_STREQ(description, "QZGYK");
  EXPECT_TRUE(Sent().empty());
  ExpectNoError();
}

struct StandTypeCase {
  const char* profile;
  const char* marker;
  const char* identity;  // the identity query
  std::int32_t settings;  // stand settings: 1 available, -1 not implemented
};

class StandTypeTest : public Qzh2Test, public ::testing::WithParamInterface<StandTypeCase> {
 protected:
  // GetParam can be used here because googletest sets the parameter before it constructs the
  // fixture. The kit has to be chosen this early, as the base is built with it.
  StandTypeTest() : Qzh2Test(KitOptions{GetParam().profile, GetParam().marker}) {}
};

TEST_P(StandTypeTest, TheDataFileMarkerChoosesTheDeviceTagAndModel) {
  ASSERT_EQ(Open("Focus", 2), 1) << rec.text;
  const Lines sent = Sent();
  ASSERT_GE(sent.size(), 2u);
  // Place 0 is the probe, so the identity query is the second line.
  EXPECT_EQ(sent[1], GetParam().identity);
  // A setting above 0 counts as available, and 0 or less as not implemented. The table thus needs
  // no figure for what the stand happens to hold.
  EXPECT_EQ(Qzh2GetStandSettings(10, &flag, &rec) > 0 ? 1 : -1, GetParam().settings) << rec.text;
}

// The two qzpe rows show the default: a file name without a known marker is opened like one with
// "pe.". As that profile appears twice, the index is added to the test name, because googletest
// requires the names to be unique.
INSTANTIATE_TEST_SUITE_P(Markers, StandTypeTest,
                         ::testing::Values(StandTypeCase{"qzkev2", "kev2.", "70001", 1},
                                           StandTypeCase{"revar2", "ujo2.", "70001", 1},
                                           StandTypeCase{"qzpgyv", "pgyv.", "70001", -1},
                                           StandTypeCase{"qzhu2", "hu2.", "70001", 1},
                                           StandTypeCase{"qzpe", "pe.", "70001", -1},
                                           StandTypeCase{"qzpe", "nomarker.", "70001", -1},
                                           StandTypeCase{"qz4000", "qz4k.", "70001", -1},
                                           StandTypeCase{"qz5000", "qz5k.", "70001", -1},
                                           StandTypeCase{"qz6000", "qz6k.", "70001", -1},
                                           StandTypeCase{"qzgyk", "qzgyk.", "20001", -1}),
                         [](const auto& info) { return std::string(info.param.profile) + "_" + std::to_string(info.index); });

}  // namespace
