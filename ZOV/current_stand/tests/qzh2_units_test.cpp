// The exports every unit has (description, version, state word, manual
// control, initialise, stop) and the stand's own functions, on the
// simulated upright stand: the lines sent and the results.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/current_stand/tests/qzh2_fixture.h"

namespace {

using qzh2test::KitOptions;
using qzh2test::Lines;
using qzh2test::Qzh2Test;
using qzh2test::StandOptions;

class OpenUnitsTest : public Qzh2Test {
 protected:
  explicit OpenUnitsTest(const KitOptions& options = {}) : Qzh2Test(options) {}
  void SetUp() override {
    Qzh2Test::SetUp();
    ASSERT_EQ(Open("Focus", 2), 1) << rec.text;
    Sent();
  }
  std::string Text(std::int32_t (*query)(char*, std::int32_t, std::int32_t, std::uint32_t*, ErrorRecord*),
                   std::int32_t typeId, std::int32_t size = 128) {
    std::string buffer(static_cast<std::size_t>(size), '#');
    if (query(buffer.data(), size, typeId, &flag, &rec) != 1) return "<failed>";
    return buffer.c_str();
  }
};

TEST_F(OpenUnitsTest, DescriptionsAndVersionsPerUnit) {
  const struct {
    std::int32_t typeId;
    const char* description;
    const char* version;
    Lines lines;
  } cases[] = {
      {1, " LAMP", " LAMP V1.0", {"77001", "77002"}},
      {2, " FOCUS DRIVE", " FOCUS V1.0", {"71001", "71002"}},
      {3, " NOSEPIECE", " NOSEPIECE V1.0", {"76001", "76002"}},
      {5, " STAGE AXIS X STAGE AXIS Y", " STAGEX V1.0 STAGEY V1.0", {"72001", "73001", "72002", "73002"}},
      {6, " TUBE", " TUBE V1.0", {"80001", "80002"}},
      {7, " MAGNIFICATION CHANGER", " MAGCHANGER V1.0", {"79001", "79002"}},
      {8, " FLUORESCENCE", " FLUO V1.0", {"78001", "78002"}},
      {9, " APERTURE DIAPHRAGM FIELD DIAPHRAGM CONDENSER TOP LENS", " APERTURE V1.0 FIELDDIA V1.0 TOPLENS V1.0",
       {"84001", "83001", "81001", "84002", "83002", "81002"}},
      {10, " QZKEV2 70 71 72 73 75 76 77 78 79 80 81 83 84 85 86", " QZKEV2 V3.2", {"70001", "70002"}},
      {12, " IC PRISM TURRET", " ICPRISM V1.0", {"85001", "85002"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Text(Qzh2GetDescription, c.typeId), c.description) << c.typeId;
    EXPECT_EQ(Text(Qzh2GetVersion, c.typeId), c.version) << c.typeId;
    EXPECT_EQ(Sent(), c.lines) << c.typeId;
  }
  ExpectNoError();
  for (std::int32_t typeId : {4, 11, 0, 13}) {
    Clear();
    EXPECT_EQ(Text(Qzh2GetDescription, typeId), "<failed>");
    ExpectError(typeId, 3, 17, "Calling function has specified an invalid input parameter.");
  }
  Clear();
  EXPECT_EQ(Text(Qzh2GetVersion, 2, 63), "<failed>");
  ExpectError(2, 3, 17, "Calling function has specified an invalid input parameter.");
  EXPECT_TRUE(Sent().empty());
}

class LongAxisNameTest : public OpenUnitsTest {
 protected:
  LongAxisNameTest()
      : OpenUnitsTest(KitOptions("qzkev2", "kev2.", "Timeout=300\n", StandOptions([](qzsim::Profile& p) {
                                   p.Unit(72)->keys.Set("Description", std::string(69, 'X'));
                                   p.Unit(73)->keys.Set("Description", std::string(40, 'Y'));
                                 }))) {}
};

TEST_F(LongAxisNameTest, JoinedTextsAreCutToTheCallersBuffer) {
  // The X answer (a blank and 69 characters) does not fit 64: cut, given alone.
  EXPECT_EQ(Text(Qzh2GetDescription, 5, 64), " " + std::string(62, 'X'));
  EXPECT_EQ(Sent(), Lines{"72001"});
  // It fits 100: the Y answer gets the room left.
  EXPECT_EQ(Text(Qzh2GetDescription, 5, 100), " " + std::string(69, 'X') + " " + std::string(28, 'Y'));
  EXPECT_EQ(Sent(), (Lines{"72001", "73001"}));
  ExpectNoError();
}

TEST_F(OpenUnitsTest, StateWordsPerUnit) {
  stand.sim().SetValue(71, "manual", 0);
  const struct {
    std::int32_t typeId;
    std::int32_t count;
    std::vector<std::int32_t> state;
    Lines lines;
  } cases[] = {
      {1, 1, {0}, {"77004"}},
      {2, 5, {0, 0, 0, 0, 1}, {"71004"}},
      {3, 4, {1, 0, 1, 1}, {"76004"}},
      {5, 10, {0, 1, 0, 0, 1, 0, 1, 0, 0, 1}, {"72004", "73004"}},
      {9, 7, {0, 1, 0, 0, 1, 0, 0}, {"84004", "83004", "81004"}},
  };
  for (const auto& c : cases) {
    std::vector<std::int32_t> state(static_cast<std::size_t>(c.count), 7);
    EXPECT_EQ(Qzh2GetState(state.data(), c.count, c.typeId, &flag, &rec), 1) << c.typeId;
    EXPECT_EQ(state, c.state) << c.typeId;
    EXPECT_EQ(Sent(), c.lines) << c.typeId;
  }
  ExpectNoError();
  // A word not read whole gives no state: 1/523.
  for (const char* word : {" 1 1", " 1 1 0 0 2x", " 1 10 0 0", " 1 1 0 0 \xb1"}) {
    Clear();
    stand.sim().Inject(qzsim::Fault::Replace(std::string("71004") + word + "\r").For("71004"));
    std::vector<std::int32_t> state(5, 7);
    EXPECT_EQ(Qzh2GetState(state.data(), 5, 2, &flag, &rec), 0) << word;
    EXPECT_EQ(state, std::vector<std::int32_t>(5, 7)) << word;
    EXPECT_EQ(rec.number, qz::kErrBadData) << word;
  }
  Clear();
  Sent();
  std::array<std::int32_t, 10> untouched{7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
  for (std::int32_t typeId : {4, 6, 7, 8, 10, 12}) {
    EXPECT_EQ(Qzh2GetState(untouched.data(), 3, typeId, &flag, &rec), 1) << "nothing for " << typeId;
  }
  EXPECT_EQ(untouched[0], 7);
  ExpectNoError();
  EXPECT_EQ(Qzh2GetState(untouched.data(), 4, 2, &flag, &rec), 0);
  ExpectError(2, 3, 17, "Calling function has specified an invalid input parameter.");
  Clear();
  EXPECT_EQ(Qzh2GetState(untouched.data(), 1, 11, &flag, &rec), 0);
  EXPECT_EQ(rec.number, 17);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(OpenUnitsTest, ManualControlPerUnit) {
  const struct {
    std::int32_t typeId;
    Lines onLines;
    Lines queryLines;
  } cases[] = {
      {1, {"77005 1"}, {"77006"}},
      {2, {"71005 1"}, {"71006"}},
      {3, {"76005 1"}, {"76006"}},
      {5, {"72005 1", "73005 1"}, {"72006", "73006"}},
      {7, {"79005 1"}, {"79006"}},
      {8, {"78005 1"}, {"78006"}},
      {9, {"81005 1", "83005 1", "84005 1"}, {"84006"}},
      {10, {"70005 1"}, {"70006"}},
      {12, {"85005 1"}, {"85005"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Qzh2SetManualControl(1, c.typeId, &flag, &rec), 1) << c.typeId;
    EXPECT_EQ(Sent(), c.onLines) << c.typeId;
    EXPECT_EQ(Qzh2GetManualControl(c.typeId, &flag, &rec), 1) << c.typeId;
    EXPECT_EQ(Sent(), c.queryLines) << c.typeId;
  }
  ExpectNoError();
  EXPECT_EQ(Qzh2SetManualControl(0, 2, &flag, &rec), 0);
  EXPECT_EQ(Qzh2GetManualControl(2, &flag, &rec), 0);
  EXPECT_EQ(Qzh2SetManualControl(2, 2, &flag, &rec), -1);
  Sent();
  EXPECT_EQ(Qzh2SetManualControl(2, 10, &flag, &rec), -1);
  EXPECT_TRUE(Sent().empty()) << "another value sends nothing";
  ExpectNoError();
  stand.sim().SetValue(73, "manual", 0);
  EXPECT_EQ(Qzh2GetManualControl(5, &flag, &rec), -1);
  ExpectError(5, 3, 29, "An unexpected result value was obtained.");
  Clear();
  EXPECT_EQ(Qzh2SetManualControl(1, 6, &flag, &rec), -1);
  ExpectError(6, 3, 17, "Calling function has specified an invalid input parameter.");
  Clear();
  EXPECT_EQ(Qzh2GetManualControl(6, &flag, &rec), -1);
  EXPECT_EQ(rec.number, 17);
}

TEST_F(OpenUnitsTest, InitialiseAndStopPerUnit) {
  const struct {
    std::int32_t typeId;
    Lines initialise;
  } cases[] = {
      {2, {"71020"}}, {3, {"76020"}}, {5, {"72020", "73020"}}, {10, {"70020"}}, {7, {}}, {8, {}}, {9, {}}, {12, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Qzh2Initialize(c.typeId, &flag, &rec), 1) << c.typeId;
    EXPECT_EQ(Sent(), c.initialise) << c.typeId;
    Lines stop = c.initialise;
    for (std::string& line : stop) line.back() = '1';
    EXPECT_EQ(Qzh2Break(c.typeId, &flag, &rec), 1) << c.typeId;
    EXPECT_EQ(Sent(), stop) << c.typeId;
  }
  ExpectNoError();
  for (std::int32_t typeId : {1, 4, 6, 11}) {
    Clear();
    EXPECT_EQ(Qzh2Initialize(typeId, &flag, &rec), 0) << typeId;
    EXPECT_EQ(rec.number, 17);
    Clear();
    EXPECT_EQ(Qzh2Break(typeId, &flag, &rec), 0) << typeId;
    EXPECT_EQ(rec.number, 17);
  }
  EXPECT_TRUE(Sent().empty());
  Clear();
  stand.sim().Inject(qzsim::Fault::Replace("71320\r").For("71020"));
  EXPECT_EQ(Qzh2Initialize(2, &flag, &rec), 0);
  ExpectError(2, 1, 511, "Execution error.");
}

TEST_F(OpenUnitsTest, StandSettingsAreTwoSwitchesOfUnit86) {
  const struct {
    std::int32_t setting;
    Lines lines;
  } cases[] = {
      {1, {"86022 0", "86020 0", "86023", "86021"}},
      {2, {"86022 0", "86020 1", "86023", "86021"}},
      {3, {"86022 1", "86020 0", "86023", "86021"}},
      {4, {"86022 1", "86020 1", "86023", "86021"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Qzh2SetStandSettings(c.setting, 10, &flag, &rec), 1);
    EXPECT_EQ(Qzh2GetStandSettings(10, &flag, &rec), c.setting);
    EXPECT_EQ(Sent(), c.lines);
  }
  ExpectNoError();
  EXPECT_EQ(Qzh2SetStandSettings(5, 10, &flag, &rec), -1);
  EXPECT_EQ(Qzh2SetStandSettings(0, 10, &flag, &rec), -1);
  EXPECT_TRUE(Sent().empty());
  ExpectNoError();
  stand.sim().Inject(qzsim::Fault::Replace("86023\r").For("86023"));
  EXPECT_EQ(Qzh2GetStandSettings(10, &flag, &rec), -1) << "an answer without its field";
  ExpectError(10, 1, 523, "Erroneous data received: ");
}

TEST_F(OpenUnitsTest, ByPassSendsAnyLineAndGivesTheReplyDataUpTo255Characters) {
  char answer[300];
  std::memset(answer, 'x', sizeof answer);
  EXPECT_EQ(Qzh2ByPass("71023", nullptr, answer, 10, &flag, &rec), 1);
  EXPECT_STREQ(answer, " 400000");
  EXPECT_EQ(Qzh2ByPass("71022 5000", nullptr, nullptr, 10, &flag, &rec), 1);
  EXPECT_EQ(Qzh2ByPass("71023", "", answer, 10, &flag, &rec), 1);
  EXPECT_STREQ(answer, " 5000");
  EXPECT_EQ(Sent(), (Lines{"71023", "71022 5000", "71023"}));
  ExpectNoError();

  stand.sim().Inject(qzsim::Fault::Replace("71023 " + std::string(290, '7') + "\r").For("71023"));
  std::memset(answer, 'x', sizeof answer);
  EXPECT_EQ(Qzh2ByPass("71023", nullptr, answer, 10, &flag, &rec), 1);
  EXPECT_EQ(std::string(answer), " " + std::string(254, '7'));
  EXPECT_EQ(answer[256], 'x') << "nothing written past 256 characters";

  EXPECT_EQ(Qzh2ByPass("71026", " -5", answer, 10, &flag, &rec), 0);
  ExpectError(10, 1, 509, "Command has illegal parameters.");
  Clear();
  EXPECT_EQ(Qzh2ByPass(nullptr, nullptr, answer, 10, &flag, &rec), 0);
  EXPECT_EQ(rec.number, 17);
}

TEST_F(OpenUnitsTest, AcknowledgeModeAndTimeOutActOnTheLink) {
  EXPECT_EQ(Qzh2GetAckMode(10, &flag, &rec), 1);
  EXPECT_EQ(Qzh2SetAckMode(0, 10, &flag, &rec), -1);
  EXPECT_EQ(Qzh2SetAckMode(3, 10, &flag, &rec), -1);
  EXPECT_EQ(Qzh2GetAckMode(10, &flag, &rec), 1) << "a refused mode changes nothing";
  EXPECT_EQ(Qzh2SetAckMode(2, 10, &flag, &rec), 2);
  EXPECT_EQ(Qzh2GetAckMode(5, &flag, &rec), 2);
  EXPECT_EQ(Qzh2GetTimeout(10, &flag, &rec), 300);
  EXPECT_EQ(Qzh2SetTimeout(5000, 10, &flag, &rec), 5000);
  EXPECT_EQ(Qzh2GetTimeout(2, &flag, &rec), 5000);
  EXPECT_EQ(Qzh2GetSetupChanges(nullptr, 10, &flag, &rec), 0);
  ExpectError(10, 3, 28, "Function not implemented.");
  Clear();
  EXPECT_EQ(Close(), -1);
  EXPECT_EQ(Qzh2GetTimeout(10, &flag, &rec), -1) << "no port";
  EXPECT_EQ(Qzh2GetAckMode(10, &flag, &rec), -1);
  EXPECT_EQ(Qzh2SetTimeout(700, 10, &flag, &rec), 700);
  ExpectNoError();
}

class InvertedStandTest : public OpenUnitsTest {
 protected:
  InvertedStandTest() : OpenUnitsTest(KitOptions{"revar2", "ujo2."}) {}
};

TEST_F(InvertedStandTest, TransmittedLightOfStandType2IsApertureAndCondenserDisk) {
  EXPECT_EQ(Text(Qzh2GetDescription, 9), " APERTURE DIAPHRAGM CONDENSER DISK");
  EXPECT_EQ(Sent(), (Lines{"84001", "82001"}));
  EXPECT_EQ(Qzh2SetManualControl(0, 9, &flag, &rec), 0);
  EXPECT_EQ(Sent(), (Lines{"84005 0", "82005 0"}));
  std::array<std::int32_t, 7> state{7, 7, 7, 7, 7, 7, 7};
  EXPECT_EQ(Qzh2GetState(state.data(), 7, 9, &flag, &rec), 1);
  EXPECT_EQ(state[0], 7) << "no state word";
  EXPECT_TRUE(Sent().empty());
  ExpectNoError();
}

class PhotoStandTest : public OpenUnitsTest {
 protected:
  PhotoStandTest() : OpenUnitsTest(KitOptions{"qzpe", "pe."}) {}
};

TEST_F(PhotoStandTest, TransmittedLightOfStandType4IsTheApertureAlone) {
  std::array<std::int32_t, 7> state{7, 7, 7, 7, 7, 7, 7};
  EXPECT_EQ(Qzh2GetState(state.data(), 7, 9, &flag, &rec), 1);
  EXPECT_EQ(state, (std::array<std::int32_t, 7>{0, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Sent(), Lines{"84004"});
  EXPECT_EQ(Text(Qzh2GetVersion, 9), " APERTURE V1.0");
  EXPECT_EQ(Qzh2GetStandSettings(10, &flag, &rec), -1);
  ExpectError(10, 3, 28, "Function not implemented.");
}

}  // namespace
