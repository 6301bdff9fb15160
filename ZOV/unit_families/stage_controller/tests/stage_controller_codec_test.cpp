// The stage controller's parameter texts and answers without a link: the
// status and change words read whole, dynamics tables, positions of a
// stage not initialised, factors.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/stand_link/testing/byte_changes.h"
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
      {"11110", qz::kErrStageLowerY, 0, 0},
      {"01100", qz::kErrStageUpperY, 0, 0},
      {"00101", qz::kErrStageLowerX, 1, 1},
      {"00011", qz::kErrStageUpperX, 1, 1},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(qzstage::ParseStatus(c.status), c.status);
    EXPECT_EQ(qzstage::EndSwitchError(c.status), c.error) << c.status;
    EXPECT_EQ(qzstage::SpeedModeChanged(c.status), c.changed) << c.status;
    EXPECT_EQ(qzstage::SpeedModeSet(c.status), c.set) << c.status;
  }
  // A word not read whole is no status: shorter, longer, a character of no
  // flag.
  for (const char* status : {"1111", "0110 ", "0001x", "0002", "01", "", "000000", "0\xb1" "000"}) {
    EXPECT_EQ(qzstage::ParseStatus(status), std::nullopt) << status;
  }
}

TEST(StageControllerCodecTest, ChangeWordGivesTheAxesAndTheSwitches) {
  struct Case {
    const char* changes;
    std::int32_t x, y;
    bool switch1, switch2;
  };
  const Case cases[] = {
      {"0000", 0, 0, false, false},
      {"1201", 1, 2, false, true},
      {"0011", 0, 0, true, true},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(qzstage::ParseChanges(c.changes), c.changes);
    EXPECT_EQ(qzstage::AxisChange(c.changes, 0), c.x) << c.changes;
    EXPECT_EQ(qzstage::AxisChange(c.changes, 1), c.y) << c.changes;
    EXPECT_EQ(qzstage::SwitchSet(c.changes, 1), c.switch1) << c.changes;
    EXPECT_EQ(qzstage::SwitchSet(c.changes, 2), c.switch2) << c.changes;
  }
  EXPECT_FALSE(qzstage::SwitchSet("0011", 0));
  EXPECT_FALSE(qzstage::SwitchSet("0011", 3));
  for (const char* changes : {"x?10", "1", "", "00000", "0020", "0300"}) {
    EXPECT_EQ(qzstage::ParseChanges(changes), std::nullopt) << changes;
  }
}

// One answer of each kind with one byte changed as a line fault changes
// it, at any position: the same value or none.
TEST(StageControllerCodecTest, EveryAnswerKindIsTakenWholeOrNotAtAll) {
  std::size_t changed = qzlinktest::ExpectWholeOrNothing("00101", qzstage::ParseStatus);
  changed += qzlinktest::ExpectWholeOrNothing("1201", qzstage::ParseChanges);
  changed += qzlinktest::ExpectWholeOrNothing("2 4", [](std::string_view data) {
    const std::optional<qzstage::Factors> factors = qzstage::ParseFactors(data);
    return factors ? std::optional<std::pair<int, int>>({factors->x, factors->y}) : std::nullopt;
  });
  EXPECT_GT(changed, 30u);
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
  EXPECT_FALSE(qzstage::NotInitialised("?12"));
  EXPECT_FALSE(qzstage::NotInitialised("12?"));
  EXPECT_FALSE(qzstage::NotInitialised(""));

  const std::pair<const char*, std::optional<std::pair<int, int>>> factors[] = {
      {"2 4", std::pair{2, 4}}, {"1x1", std::nullopt}, {"2 ", std::nullopt}, {"", std::nullopt},
      {"a 1", std::nullopt},    {"2 4 1", std::nullopt}, {"12 4", std::nullopt},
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
