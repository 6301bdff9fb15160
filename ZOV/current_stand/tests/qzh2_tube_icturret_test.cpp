// Tube, tube optic and IC turret on the simulated upright stand.
#include <gtest/gtest.h>

#include "ZOV/current_stand/tests/qzh2_fixture.h"

namespace {

using qzh2test::Lines;
using qzh2test::Qzh2Test;

class Qzh2TubeTest : public Qzh2Test {
 protected:
  void SetUp() override {
    Qzh2Test::SetUp();
    ASSERT_EQ(Open("Tube", 6), 1) << rec.text;
    ASSERT_EQ(Open("Tubeoptic", 7), 1) << rec.text;
    Sent();
  }
};

TEST_F(Qzh2TubeTest, PrismSensorAndMagnificationChanger) {
  EXPECT_EQ(Qzh2TubSetPrismPos(2, 6, &flag, &rec), 1);
  EXPECT_EQ(Qzh2TubGetPrismPos(6, &flag, &rec), 2);
  EXPECT_EQ(Qzh2TubSetPersonSensor(1, 6, &flag, &rec), 1);
  EXPECT_EQ(Qzh2TubGetPersonSensor(6, &flag, &rec), 1);
  EXPECT_EQ(Qzh2TopSetPos(3, 7, &flag, &rec), 1);
  EXPECT_EQ(Qzh2TopGetPos(7, &flag, &rec), 3);
  EXPECT_EQ(Sent(), (Lines{"80022 2", "80023", "80025 1", "80026", "79022 3", "79023"}));
  ExpectNoError();
  EXPECT_EQ(Qzh2TopSetPos(9, 7, &flag, &rec), 0);
  ExpectError(7, 1, 509, "Command has illegal parameters.");
  Clear();
  stand.sim().Inject(qzsim::Fault::Swallow().For("80023"));
  EXPECT_EQ(Qzh2TubGetPrismPos(6, &flag, &rec), -1);
  ExpectError(6, 1, 503, "Device QZKEV2 timed out.");
}

// Positions 1 to 4 with the prisms "-", "H", "A", "B"; fine -100 ... 100.
class Qzh2IcTurretTest : public Qzh2Test {
 protected:
  void SetUp() override {
    Qzh2Test::SetUp();
    ASSERT_EQ(Open("ICTurret", 12), 1) << rec.text;
    Sent();
  }
  std::int32_t Poll() {
    std::int32_t changed = 7;
    EXPECT_EQ(Qzh2GetICTurretChanges(&changed, 12, &flag, &rec), 1);
    return changed;
  }
};

TEST_F(Qzh2IcTurretTest, PrismLettersPerPosition) {
  const struct {
    std::int32_t position, type;
    const char* line;
    std::int32_t read;
  } cases[] = {
      {2, 9, "85025 2 -", 0}, {3, 7, "85025 3 F", 7}, {4, 1, "85025 4 H", 1}, {1, 0, "85025 1 -", 0},
      {1, -2, "85025 1 -", 0}, {2, 3, "85025 2 B", 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Qzh2SetICTurretSettings(c.position, c.type, 12, &flag, &rec), 1) << c.line;
    std::int32_t type = 99;
    EXPECT_EQ(Qzh2GetICTurretSettings(c.position, &type, 12, &flag, &rec), 1) << c.line;
    EXPECT_EQ(type, c.read) << c.line;
    EXPECT_EQ(Sent(), (Lines{c.line, "85024 " + std::to_string(c.position)}));
  }
  std::int32_t type = 99;
  EXPECT_EQ(Qzh2GetICTurretSettings(5, &type, 12, &flag, &rec), 0);
  EXPECT_EQ(Qzh2GetICTurretSettings(0, &type, 12, &flag, &rec), 0);
  EXPECT_EQ(Qzh2SetICTurretSettings(5, 1, 12, &flag, &rec), 0);
  EXPECT_EQ(type, 99);
  EXPECT_TRUE(Sent().empty());
  ExpectNoError();  // a position outside 1 to 4 is no error
  // A reply without its letter, another position's, or a letter of no prism.
  for (const char* data : {" 2", " 3 H", " 2 G", " 2 H A"}) {
    Clear();
    stand.sim().Inject(qzsim::Fault::Replace(std::string("85024") + data + "\r").For("85024"));
    EXPECT_EQ(Qzh2GetICTurretSettings(2, &type, 12, &flag, &rec), 0) << data;
    EXPECT_EQ(type, 99) << data;
    ExpectError(12, 1, 523, std::string("Erroneous data received: ") + data);
  }
}

TEST_F(Qzh2IcTurretTest, PositionsLimitsAndChanges) {
  EXPECT_EQ(Qzh2SetICTurretPos(3, 12, &flag, &rec), 1);
  EXPECT_EQ(Qzh2GetICTurretPos(12, &flag, &rec), 3);
  EXPECT_EQ(Qzh2SetICTurretFinePos(-20, 12, &flag, &rec), 1);
  EXPECT_EQ(Qzh2GetICTurretFinePos(12, &flag, &rec), -20);
  EXPECT_EQ(Sent(), (Lines{"85022 3", "85023", "85031 -20", "85033"}));
  const struct {
    std::int32_t item, result, low, high;
    Lines lines;
  } limits[] = {{1, 1, 1, 4, {"85026", "85027"}}, {2, 1, -100, 100, {"85034", "85035"}}, {3, -1, 7, 7, {}}};
  for (const auto& l : limits) {
    std::int32_t low = 7;
    std::int32_t high = 7;
    EXPECT_EQ(Qzh2IctGetMinMax(l.item, &low, &high, 12, &flag, &rec), l.result);
    EXPECT_EQ(low, l.low);
    EXPECT_EQ(high, l.high);
    EXPECT_EQ(Sent(), l.lines);
  }
  // No mark: the set above shows as a change at the stand, then none.
  EXPECT_EQ(Poll(), 1);
  EXPECT_EQ(Poll(), 0);
  EXPECT_EQ(Sent(), (Lines{"85023", "85023"}));
  ExpectNoError();
  std::int32_t changed = 7;
  stand.sim().Inject(qzsim::Fault::Swallow().For("85023"));
  EXPECT_EQ(Qzh2GetICTurretChanges(&changed, 12, &flag, &rec), 0);
  EXPECT_EQ(changed, 7) << "the flag is not written when the read failed";
  Clear();
  EXPECT_EQ(Qzh2GetICTurretError(12, &flag, &rec), 0);
  ExpectError(12, 3, 28, "Function not implemented.");
}

}  // namespace
