// The stage controller's parameter texts and answers without a link: the
// status and change words (also shorter than they should be), dynamics
// tables, positions of a stage not initialised, factors.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/unit_families/stage_controller/stage_controller_codec.h"

namespace {

TEST(StageControllerCodecTest, StatusWordGivesTheEndSwitchByPriorityAndTheSpeedMode) {
  struct Case {
    const char* status;
    std::int32_t error;
    std::int32_t changed;  // the change poll's reading of the speed mode
    std::int32_t set;      // the speed-mode query's
  };
  const Case cases[] = {
      {"00000", 0, 0, 0},
      {"1111", qz::kErrStageLowerY, 0, 0},
      {"0110 ", qz::kErrStageUpperY, 1, 0},
      {"00101", qz::kErrStageLowerX, 1, 1},
      {"0001x", qz::kErrStageUpperX, 1, 0},
      {"0002", 0, 0, 0},
      {"01", qz::kErrStageUpperY, 0, 0},
      {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qzstage::EndSwitchError(c.status), c.error) << c.status;
    EXPECT_EQ(qzstage::SpeedModeChanged(c.status), c.changed) << c.status;
    EXPECT_EQ(qzstage::SpeedModeSet(c.status), c.set) << c.status;
  }
}

TEST(StageControllerCodecTest, ChangeWordGivesTheAxesAndTheSwitches) {
  struct Case {
    const char* changes;
    std::int32_t x, y;
    bool switch1, switch2;
  };
  const Case cases[] = {
      {"0000", 0, 0, false, false}, {"1201", 1, 2, false, true}, {"x?10", 2, 2, true, false},
      {"1", 1, 0, false, false},    {"", 0, 0, false, false},    {"0011", 0, 0, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qzstage::AxisChange(c.changes, 0), c.x) << c.changes;
    EXPECT_EQ(qzstage::AxisChange(c.changes, 1), c.y) << c.changes;
    EXPECT_EQ(qzstage::SwitchSet(c.changes, 1), c.switch1) << c.changes;
    EXPECT_EQ(qzstage::SwitchSet(c.changes, 2), c.switch2) << c.changes;
  }
  EXPECT_FALSE(qzstage::SwitchSet("0011", 0));
  EXPECT_FALSE(qzstage::SwitchSet("0011", 3));
}

TEST(StageControllerCodecTest, ParametersAndAnswers) {
  EXPECT_EQ(qzstage::PairParameter(100, -50), "100 -50");
  std::array<std::int32_t, 64> values{};
  values[0] = 0;
  values[1] = 5;
  values[2] = 42;
  values[3] = 999;
  std::string rest;
  for (int i = 0; i < 60; ++i) rest += "000";
  EXPECT_EQ(qzstage::DynamicsParameter(1, 0, values), "1 0 000005042999" + rest);
  EXPECT_EQ(qzstage::DynamicsQueryParameter(1, 0, 63), " 1 0 63");

  EXPECT_TRUE(qzstage::NotInitialised("?"));
  EXPECT_TRUE(qzstage::NotInitialised("?12"));
  EXPECT_FALSE(qzstage::NotInitialised("12?"));
  EXPECT_FALSE(qzstage::NotInitialised(""));

  const std::pair<const char*, std::optional<std::pair<int, int>>> factors[] = {
      {"2 4", std::pair{2, 4}}, {"1x1", std::pair{1, 1}}, {"2 ", std::nullopt},
      {"", std::nullopt},       {"a 1", std::nullopt},
  };
  for (const auto& [data, expected] : factors) {
    const std::optional<qzstage::Factors> parsed = qzstage::ParseFactors(data);
    ASSERT_EQ(parsed.has_value(), expected.has_value()) << data;
    if (parsed) {
      EXPECT_EQ(parsed->x, expected->first) << data;
      EXPECT_EQ(parsed->y, expected->second) << data;
    }
  }
}

}  // namespace
