// The nosepiece on the simulated upright stand: positions and the busy
// recovery, relative turns round the nosepiece, modes, and the objective
// settings codec (stand settings 1 to 12 and the condenser settings kept
// per position), each as exact command lines and results.
#include <gtest/gtest.h>

#include <cstring>

#include <array>
#include <string>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/current_stand/tests/qzh2_fixture.h"

namespace {

using qzh2test::Lines;
using qzh2test::Qzh2Test;

// Six positions, the first in use; objective 2 is "10,PH1,D,A,6,8,1,0,1".
class Qzh2NosepieceTest : public Qzh2Test {
 protected:
  explicit Qzh2NosepieceTest(const qzh2test::KitOptions& options = {}) : Qzh2Test(options) {}
  void SetUp() override {
    Qzh2Test::SetUp();
    ASSERT_EQ(Open("Turret", 3), 1) << rec.text;
    Sent();
  }
  std::array<std::int32_t, 4> Poll() {
    std::array<std::int32_t, 4> c{7, 7, 7, 7};
    c[0] = Qzh2TurGetChanges(&c[1], &c[2], &c[3], 3, &flag, &rec);
    return c;
  }
  // The nine slots Mag, Phase, DIM, Parf, Step, ICPrism, ApertDia, FieldDia, ConTop.
  using Slots = std::array<std::int32_t, 9>;
  std::int32_t Get(std::int32_t position, Slots& s) {
    return Qzh2TurGetSettings(1, position, &s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &s[6], &s[7], &s[8], 3, &flag,
                              &rec);
  }
  std::int32_t Set(std::int32_t position, const Slots& s) {
    return Qzh2TurSetSettings(1, position, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], 3, &flag, &rec);
  }
  static constexpr std::int32_t L = -1;  // leave
};

TEST_F(Qzh2NosepieceTest, TurnsRoundTheNosepieceLeaveNoPhantomChange) {
  EXPECT_EQ(Qzh2TurSetActiveLens(5, 3, &flag, &rec), 1);
  EXPECT_EQ(Sent(), Lines{"76022 5"});
  EXPECT_EQ(Poll(), (std::array<std::int32_t, 4>{1, 2, 0, 0}));
  EXPECT_EQ(Sent(), (Lines{"76028", "76031"})) << "a marked position is not read";
  const struct {
    std::int32_t steps;
    Lines lines;
    std::int32_t position;
  } turns[] = {{2, {"76024 2"}, 1}, {-3, {"76024 -3"}, 4}, {-9, {"76024 -9"}, 1}, {6, {"76024 6"}, 1}};
  for (const auto& t : turns) {
    EXPECT_EQ(Qzh2TurSetPosRelative(t.steps, 3, &flag, &rec), 1);
    EXPECT_EQ(Sent(), t.lines);
    EXPECT_EQ(Poll()[1], 2) << t.steps;
    EXPECT_EQ(Poll()[1], 0) << "the cache followed the turn by " << t.steps;
    EXPECT_EQ(Qzh2TurGetActiveLens(3, &flag, &rec), t.position);
    Sent();
  }
  ExpectNoError();
  stand.sim().Inject(qzsim::Fault::Replace("76124\r").For("76024"));
  EXPECT_EQ(Qzh2TurSetPosRelative(1, 3, &flag, &rec), 0);
  ExpectError(3, 1, 509, "Command has illegal parameters.");
  Clear();
  Sent();
  EXPECT_EQ(Poll()[1], 1) << "a refused turn is not marked: the poll reads the stand";
}

TEST_F(Qzh2NosepieceTest, ABusyNosepieceIsWaitedForWithManualControlOff) {
  stand.sim().SetValue(76, "pos", 3);
  stand.sim().Inject(qzsim::Fault::Replace("76223\r").For("76023"));
  stand.sim().Inject(qzsim::Fault::Replace("76004 1 1 1 1\r").For("76004"));
  stand.sim().Inject(qzsim::Fault::Replace("76004 1 1 1 1\r").For("76004"));
  EXPECT_EQ(Qzh2TurGetActiveLens(3, &flag, &rec), 3);
  ExpectNoError();
  EXPECT_EQ(Sent(), (Lines{"76023", "76005 0", "76004", "76004", "76004", "76023", "76005 1"}));
  // A failed state read still switches manual control back on.
  stand.sim().Inject(qzsim::Fault::Replace("76223\r").For("76023"));
  stand.sim().Inject(qzsim::Fault::Swallow().For("76004"));
  EXPECT_EQ(Qzh2TurGetActiveLens(3, &flag, &rec), 0);
  ExpectError(3, 1, 503, "Device QZKEV2 timed out.");
  EXPECT_EQ(Sent(), (Lines{"76023", "76005 0", "76004", "76005 1"}));
}

TEST_F(Qzh2NosepieceTest, TurretTypeModesAndImmersion) {
  EXPECT_EQ(Qzh2TurGetID(3, &flag, &rec), 1);
  EXPECT_EQ(Qzh2TurGetMaxHoles(3, &flag, &rec), 6);
  const struct {
    std::int32_t mode;
    const char* line;
  } modes[] = {{0, "76025 1"}, {1, "76025 0"}, {2, "76025 2"}};
  for (const auto& m : modes) {
    EXPECT_EQ(Qzh2TurSetMode(m.mode, 3, &flag, &rec), 1);
    EXPECT_EQ(Qzh2TurGetMode(3, &flag, &rec), m.mode) << "the stand numbers 0 and 1 the other way round";
  }
  EXPECT_EQ(Sent(), (Lines{"76031", "76031", "76025 1", "76026", "76025 0", "76026", "76025 2", "76026"}));
  EXPECT_EQ(Qzh2TurSetImmDryMode(0, 3, &flag, &rec), 1);
  EXPECT_EQ(Qzh2TurGetImmDryMode(3, &flag, &rec), 0);
  EXPECT_EQ(Sent(), (Lines{"76027 I", "76028"}));
  EXPECT_EQ(Poll(), (std::array<std::int32_t, 4>{1, 0, 2, 0}));
  ExpectNoError();
  stand.sim().SetValue(76, "type", 2);
  EXPECT_EQ(Poll(), (std::array<std::int32_t, 4>{1, 0, 0, 1})) << "turret type changed";
  EXPECT_EQ(Qzh2TurSetImmDryMode(5, 3, &flag, &rec), 0);
  ExpectError(3, 1, 509, "Command has illegal parameters.");
  Sent();
  Clear();
  stand.sim().SetValue(76, "type", 0);
  EXPECT_EQ(Qzh2TurGetID(3, &flag, &rec), 0);
  ExpectError(3, 3, 14, "Turret is not inserted.");
  Clear();
  EXPECT_EQ(Qzh2TurGetError(3, &flag, &rec), 0);
  ExpectError(3, 3, 28, "Function not implemented.");
}

// A garbled reply is no value: no turret type 0 (no nosepiece), no
// immersion mode, no change seen by the poll; the next read answers.
TEST_F(Qzh2NosepieceTest, AGarbledTypeOrModeReplyIsBadDataNotAValue) {
  Poll();  // the cache holds the stand's values
  Sent();
  const struct {
    const char* code;
    const char* garbled;
    const char* shown;  // the record's text: the data with the garbled byte escaped
  } replies[] = {{"76031", "76031 1\x97" "6\r", "Erroneous data received:  1<0x97>6"},
                 {"76031", "76031 \xa0 6\r", "Erroneous data received:  <0xA0> 6"},
                 {"76031", "76031 Z 6\r", "Erroneous data received:  Z 6"},  // a digit garbled into a letter
                 {"76028", "76028 \xd0\r", ""}};
  for (const auto& r : replies) {
    SCOPED_TRACE(r.garbled);
    if (std::string(r.code) == "76031") {
      stand.sim().Inject(qzsim::Fault::Replace(r.garbled).For(r.code));
      EXPECT_EQ(Qzh2TurGetID(3, &flag, &rec), 0);
      ExpectError(3, 1, 523, r.shown);
      Clear();
    }
    stand.sim().Inject(qzsim::Fault::Replace(r.garbled).For(r.code));
    EXPECT_EQ(Poll()[0], 0);
    EXPECT_NE(flag, 0u);
    Clear();
    Sent();
    EXPECT_EQ(Poll(), (std::array<std::int32_t, 4>{1, 0, 0, 0})) << "the garbled reply changed nothing";
    ExpectNoError();
    Sent();
  }
}

TEST_F(Qzh2NosepieceTest, EachReadFillsTheOneSlotItAsks) {
  const struct {
    std::size_t slot;
    std::int32_t request;
    const char* line;
    std::int32_t value;
  } reads[] = {
      {0, 1, "76033 1 2 1", 7},   // "10"
      {1, 1, "76033 1 2 2", 2},   // "PH1"
      {2, 9, "76033 1 2 3", 1},   // "D"
      {5, 1, "76033 1 2 4", 1},   // "H"
      {6, 1, "76033 1 2 5", 30},
      {7, 1, "76033 1 2 6", 45},
      {8, 1, "76033 1 2 7", 1},
      {3, 1, "76033 1 2 8", 45000},  // Parf
      {4, 1, "76033 1 2 9", 3},   // Step
      {3, 2, "76033 1 2 10", 0},
      {3, 4, "76033 1 2 12", 0},
  };
  for (const auto& r : reads) {
    Slots s{};
    s[r.slot] = r.request;
    EXPECT_EQ(Get(2, s), 1) << r.line;
    Slots expected{};
    expected[r.slot] = r.value;
    EXPECT_EQ(s, expected) << r.line;
    EXPECT_EQ(Sent(), Lines{r.line});
  }
  Slots both{1, 1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Get(2, both), 1);
  EXPECT_EQ(Sent(), Lines{"76033 1 2 1"}) << "the first rule that applies chooses the one read";
  EXPECT_EQ(both[1], 1);
  Slots none{0, 0, 0, 14, 0, 0, 0, 0, 0};
  EXPECT_EQ(Get(2, none), 1);
  EXPECT_TRUE(Sent().empty());
  // A record of zeros asks for nothing: every slot comes back "leave", so
  // the record written back with one slot changed writes that one alone.
  Slots zeros{};
  EXPECT_EQ(Get(2, zeros), 1);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(zeros, (Slots{L, L, L, L, L, L, L, L, L}));
  zeros[1] = 3;
  EXPECT_EQ(Set(2, zeros), 1);
  EXPECT_EQ(Sent(), Lines{"76032 1 2 2 PH2"});
  ExpectNoError();
}

TEST_F(Qzh2NosepieceTest, EveryMagnificationAndPhaseTextGoesBothWays) {
  static const char* const kMagnifications[] = {"--", "1",  "1.25", "1.6", "2.5", "4",   "5",   "10",  "16",
                                                "20", "25", "32",   "40",  "50",  "63",  "100", "150", "250"};
  for (std::int32_t mag = 0; mag < 18; ++mag) {
    EXPECT_EQ(Set(4, {mag, L, L, L, L, L, L, L, L}), 1) << mag;
    EXPECT_EQ(Sent(), Lines{std::string("76032 1 4 1 ") + kMagnifications[mag]});
    Slots s{1, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Get(4, s), 1);
    EXPECT_EQ(s[0], mag) << kMagnifications[mag];
    EXPECT_EQ(Sent(), Lines{"76033 1 4 1"});
  }
  static const char* const kPhases[] = {"--", "PH0", "PH1", "PH2", "PH3"};
  for (std::int32_t phase = 0; phase < 5; ++phase) {
    Sent();
    EXPECT_EQ(Set(4, {L, phase, L, L, L, L, L, L, L}), 1) << phase;
    EXPECT_EQ(Sent(), Lines{std::string("76032 1 4 2 ") + kPhases[phase]});
    Slots s{0, 1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Get(4, s), 1);
    EXPECT_EQ(s[1], phase) << kPhases[phase];
  }
  ExpectNoError();
}

// A setting is read from a reply read whole: a code outside its table, a
// byte that is no character, another echo, a field missing or more is
// erroneous data (1/523 with the data), and the slot keeps what it held.
TEST_F(Qzh2NosepieceTest, ASettingOutsideItsCodesIsErroneousData) {
  const struct {
    std::size_t slot;
    const char* reply;
    std::int32_t value;
  } reads[] = {
      {0, "76033 1 2 1 1.25 \r", 2},  // blanks around the value are no field
      {2, "76033 1 2 3 C\r", 2},
  };
  for (const auto& r : reads) {
    Slots s{};
    s[r.slot] = 5;
    stand.sim().Inject(qzsim::Fault::Replace(r.reply).For("76033"));
    EXPECT_EQ(Get(2, s), 1) << r.reply;
    EXPECT_EQ(s[r.slot], r.value) << r.reply;
  }
  ExpectNoError();
  const struct {
    std::size_t slot;
    const char* data;
  } garbled[] = {
      {0, " 1 2 1 7"},     {1, " 1 2 2 PH9"},  {2, " 1 2 3 X"},     {5, " 1 2 4 Z"},     {8, " 1 2 7 x"},
      {6, " 1 2 5"},       {0, " 1 2 1 10 1"}, {0, " 1 3 1 10"},    {6, " 1 2 5 3x"},    {0, " 1 2 110"},
      {0, " 1 2 1 1\xb0" "0"},
  };
  for (const auto& g : garbled) {
    SCOPED_TRACE(g.data);
    Clear();
    Slots s{};
    s[g.slot] = 5;
    stand.sim().Inject(qzsim::Fault::Replace(std::string("76033") + g.data + "\r").For("76033"));
    EXPECT_EQ(Get(2, s), 0);
    EXPECT_EQ(s[g.slot], 5);
    EXPECT_EQ(rec.number, qz::kErrBadData);
    if (std::string_view(g.data).find('\xb0') == std::string_view::npos)
      ExpectError(3, 1, 523, std::string("Erroneous data received: ") + g.data);
  }
}

TEST_F(Qzh2NosepieceTest, EachWriteSendsTheOneSettingItsSlotsChoose) {
  const struct {
    Slots slots;
    const char* line;
    std::size_t readSlot;
    std::int32_t request;
    std::int32_t value;
  } writes[] = {
      {{7, 3, 2, 1, 1, 1, 1, 1, 1}, "76032 1 3 1 10", 0, 1, 7},
      {{17, L, L, L, L, L, L, L, L}, "76032 1 3 1 250", 0, 1, 17},
      {{0, L, L, L, L, L, L, L, L}, "76032 1 3 1 --", 0, 1, 0},
      {{-2, 1, 1, 15, 1, 1, 1, 1, 1}, "76032 1 3 8 15", 3, 1, 15},
      {{-3, L, L, 21, L, L, L, L, L}, "76032 1 3 10 21", 3, 2, 21},
      {{-5, L, L, -3, L, L, L, L, L}, "76032 1 3 12 -3", 3, 4, -3},
      {{L, 3, 2, 9, 9, 9, 9, 9, 9}, "76032 1 3 2 PH2", 1, 1, 3},
      {{L, L, 2, 9, 9, 9, 9, 9, 9}, "76032 1 3 3 C", 2, 1, 2},
      {{L, L, L, 9, 9, 7, 9, 9, 9}, "76032 1 3 4 F", 5, 1, 7},
      {{L, L, L, 9, 9, L, 12, 9, 9}, "76032 1 3 5 12", 6, 1, 12},
      {{L, L, L, 9, 9, L, L, 40, 9}, "76032 1 3 6 40", 7, 1, 40},
      {{L, L, L, 9, 9, L, L, L, 0}, "76032 1 3 7 0", 8, 1, 0},
      {{-20, L, L, 0, 1, L, L, L, L}, "76032 1 3 9 1", 4, 1, 1},
      {{L, L, L, 25000, L, L, L, L, L}, "76032 1 3 8 25000", 3, 1, 25000},  // Parf, when nothing else is set
  };
  for (const auto& w : writes) {
    EXPECT_EQ(Set(3, w.slots), 1) << w.line;
    EXPECT_EQ(Sent(), Lines{w.line});
    Slots s{};
    s[w.readSlot] = w.request;
    EXPECT_EQ(Get(3, s), 1) << w.line;
    EXPECT_EQ(s[w.readSlot], w.value) << w.line;
    Sent();
  }
  ExpectNoError();
  EXPECT_EQ(Set(3, {L, 5, L, L, L, L, L, L, L}), 0) << "a phase outside the table";
  EXPECT_EQ(Set(3, {L, L, L, L, L, L, L, L, L}), 1) << "nothing to write";
  EXPECT_TRUE(Sent().empty());
  ExpectNoError();
  // Codes outside the tables send the setting number alone; the stand refuses it.
  const struct {
    Slots slots;
    const char* line;
  } bare[] = {{{18, L, L, L, L, L, L, L, L}, "76032 1 3 1"},
              {{L, L, 3, L, L, L, L, L, L}, "76032 1 3 3"},
              {{L, L, L, L, L, 8, L, L, L}, "76032 1 3 4"},
              {{L, L, L, L, L, L, L, L, 2}, "76032 1 3 7"}};
  for (const auto& b : bare) {
    Clear();
    EXPECT_EQ(Set(3, b.slots), 0) << b.line;
    EXPECT_EQ(Sent(), Lines{b.line});
    ExpectError(3, 1, 509, "Command has illegal parameters.");
  }
}

// The inverted stand, whose condenser (unit 82) keeps settings per
// objective position.
class Qzh2CondenserSettingsTest : public Qzh2NosepieceTest {
 protected:
  Qzh2CondenserSettingsTest() : Qzh2NosepieceTest(qzh2test::KitOptions("revar2", "ujo2.")) {}
};

TEST_F(Qzh2CondenserSettingsTest, CondenserSettingsPerPosition) {
  const struct {
    Slots write;
    const char* line;
    Slots read;
    Lines readLines;
    Slots result;
  } cases[] = {
      {{-6, L, L, 5, L, L, L, L, L}, "82031 2 4 0000000000000101", {0, 0, 0, 5, 0, 0, 0, 0, 0}, {"82032 2 4"},
       {0, 0, 0, 5, 0, 0, 0, 0, 0}},
      {{-7, L, L, 4, L, L, L, L, L}, "82038 2 2", {0, 0, 0, 6, 0, 0, 0, 0, 0}, {"82039 2"},
       {0, 0, 0, 4, 0, 0, 0, 0, 0}},
      {{-7, L, L, 8, L, L, L, L, L}, "82038 2 3", {0, 0, 0, 6, 0, 0, 0, 0, 0}, {"82039 2"},
       {0, 0, 0, 8, 0, 0, 0, 0, 0}},
      {{-7, L, L, -1, L, L, L, L, L}, "82038 2 -1", {0, 0, 0, 6, 0, 0, 0, 0, 0}, {"82039 2"},
       {0, 0, 0, -1, 0, 0, 0, 0, 0}},
      {{-8, L, 1, 7, 2, 3, 40, L, L}, "82031 2 11 0 0 0 0 0 0 0 0 0 0 0 40 3 2 7 1",
       {0, 0, 0, 7, 0, 0, 0, 0, 0}, {"82032 2 11"}, {0, 0, 1, 7, 2, 3, 40, 0, 0}},
      {{-14, L, 2, 13, 5, 6, 7, L, L}, "82031 2 17 0 0 0 0 0 0 0 0 0 0 0 7 6 5 13 2",
       {0, 0, 0, 13, 0, 0, 0, 0, 0}, {"82032 2 17"}, {0, 0, 2, 13, 5, 6, 7, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Set(2, c.write), 1) << c.line;
    EXPECT_EQ(Sent(), Lines{c.line});
    Slots s = c.read;
    EXPECT_EQ(Get(2, s), 1) << c.line;
    EXPECT_EQ(s, c.result) << c.line;
    EXPECT_EQ(Sent(), c.readLines);
  }
  ExpectNoError();
  const struct {
    std::int32_t request;
    const char* reply;
    std::int32_t parf;
  } replies[] = {{5, "82032 2 4 0000000000010000\r", 1},
                 {5, "82032 2 4 11\r", 0},
                 {5, "82032 3 4 0000000000000011\r", 0},
                 {6, "82039 3\r", 8},
                 {6, "82039 4\r", 0},
                 {6, "82039 2 1\r", 0}};
  // A reply read whole or erroneous data (1/523): the slot keeps its request.
  for (const auto& r : replies) {
    Clear();
    Slots s{0, 0, 0, r.request, 0, 0, 0, 0, 0};
    stand.sim().Inject(qzsim::Fault::Replace(r.reply).For(r.request == 5 ? "82032" : "82039"));
    EXPECT_EQ(Get(2, s), r.parf == 0 ? 0 : 1) << r.reply;
    EXPECT_EQ(s[3], r.parf == 0 ? r.request : r.parf) << r.reply;
    EXPECT_EQ(rec.number, r.parf == 0 ? qz::kErrBadData : 0) << r.reply;
  }
  Clear();
  Slots group{0, 0, 0, 7, 0, 0, 0, 0, 0};
  stand.sim().Inject(qzsim::Fault::Replace("82032 2 11 0 0 0 0 0 0 0 0 0 0 0 40 3 2 7\r").For("82032"));
  EXPECT_EQ(Get(2, group), 0) << "a group that lacks its last number";
  EXPECT_EQ(group, (Slots{0, 0, 0, 7, 0, 0, 0, 0, 0}));
  ExpectError(3, 1, 523, "Erroneous data received:  2 11 0 0 0 0 0 0 0 0 0 0 0 40 3 2 7");
  Sent();
  EXPECT_EQ(Set(2, {-6, L, L, 16, L, L, L, L, L}), 0);
  EXPECT_EQ(Sent(), Lines{"82031 2 4"}) << "a set outside 1 to 15 goes without a value";
  Clear();
  EXPECT_EQ(Set(2, {-7, L, L, 3, L, L, L, L, L}), 0);
  EXPECT_EQ(Sent(), Lines{"82038 2"});
}

}  // namespace
