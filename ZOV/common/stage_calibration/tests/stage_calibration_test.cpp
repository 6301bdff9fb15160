// The stage calibration: fitted planes against known maps, point sets that
// give no fit, both ways put in force together, truncation toward zero.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "ZOV/common/stage_calibration/stage_calibration.h"

namespace {

using qzcal::StageCalibration;
using qzcal::StagePoint;

struct Points {
  std::vector<double> stageX, stageY, callerX, callerY;
  std::int32_t count() const { return static_cast<std::int32_t>(stageX.size()); }
};

std::int32_t Fit(StageCalibration& calibration, const Points& p) {
  return calibration.Fit(p.count(), p.stageX.data(), p.stageY.data(), p.callerX.data(), p.callerY.data());
}

// Four corners of a unit square at stage positions 2 apart in X, 3 in Y.
const Points kSquare{{10, 12, 10, 12}, {20, 20, 23, 23}, {0, 1, 0, 1}, {0, 0, 1, 1}};

TEST(StageCalibrationFitTest, FindsTheAffineMapOfExactPoints) {
  struct Case {
    const char* what;
    std::vector<double> u, v;
    double a1, b1, c1, a2, b2, c2;  // t1 = a1 u + b1 v + c1, t2 = a2 u + b2 v + c2
  };
  const Case cases[] = {
      {"three points", {0, 1, 0}, {0, 0, 1}, 2, 0, 10, 0, 3, 20},
      {"rotation and offset", {0, 100, 0, 100, 50}, {0, 0, 100, 100, 50}, 0, -1, 500, 1, 0, -250},
      {"shear, scale, negative coordinates", {-1000, 2000, 500, -30}, {-7, 40, 3000, -600}, 4.5, 0.25, -12, -0.5, 2, 7},
  };
  for (const Case& c : cases) {
    std::vector<double> t1, t2;
    for (std::size_t i = 0; i < c.u.size(); ++i) {
      t1.push_back(c.a1 * c.u[i] + c.b1 * c.v[i] + c.c1);
      t2.push_back(c.a2 * c.u[i] + c.b2 * c.v[i] + c.c2);
    }
    const std::optional<qzcal::PlanePair> fit = qzcal::StageCalibrationFit(c.u, c.v, t1, t2);
    ASSERT_TRUE(fit.has_value()) << c.what;
    const double tolerance = 1e-9;
    EXPECT_NEAR(fit->first.a, c.a1, tolerance) << c.what;
    EXPECT_NEAR(fit->first.b, c.b1, tolerance) << c.what;
    EXPECT_NEAR(fit->first.c, c.c1, 1e-6) << c.what;
    EXPECT_NEAR(fit->second.a, c.a2, tolerance) << c.what;
    EXPECT_NEAR(fit->second.b, c.b2, tolerance) << c.what;
    EXPECT_NEAR(fit->second.c, c.c2, 1e-6) << c.what;
  }
}

TEST(StageCalibrationFitTest, SpreadsTheErrorOfNoisyPointsByLeastSquares) {
  // t = u + v with the errors +1, -1, +1, -1 at the square's corners: the
  // best plane is t = u + v (the errors cancel in every normal equation).
  const std::vector<double> u{0, 10, 0, 10}, v{0, 0, 10, 10}, t{1, 9, 9, 21};
  const std::optional<qzcal::PlanePair> fit = qzcal::StageCalibrationFit(u, v, t, t);
  ASSERT_TRUE(fit.has_value());
  EXPECT_NEAR(fit->first.a, 1.0, 1e-12);
  EXPECT_NEAR(fit->first.b, 1.0, 1e-12);
  EXPECT_NEAR(fit->first.c, 0.0, 1e-12);
}

TEST(StageCalibrationFitTest, PointsOnOneLineGiveNoFit) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<double> u, v;
  };
  const Case cases[] = {
      {"on a diagonal", {0, 1, 2}, {0, 1, 2}},
      {"on a vertical line", {5, 5, 5, 5}, {0, 1, 7, 9}},
      {"one point three times", {3, 3, 3}, {4, 4, 4}},
      // Exactly on a line, but the sums are rounded: the determinant is
      // left with rounding only.
      {"on a line through tenths", {0.1, 0.2, 0.3, 0.7}, {0.3, 0.6, 0.9, 2.1}},
      {"a coordinate that is no number", {0, 1, 0}, {0, 0, nan}},
      {"spans of different lengths", {0, 1, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    const std::vector<double> t(c.u.size(), 1.0);
    EXPECT_FALSE(qzcal::StageCalibrationFit(c.u, c.v, t, t).has_value()) << c.what;
  }
}

TEST(StageCalibrationTest, MapsBothWaysWithTruncationTowardZero) {
  StageCalibration calibration;
  EXPECT_EQ(calibration.ToStage({7, -3}), (StagePoint{7, -3})) << "unchanged before a fit";
  ASSERT_EQ(Fit(calibration, kSquare), StageCalibration::kFitted);
  EXPECT_TRUE(calibration.active());
  EXPECT_EQ(calibration.ToStage({1, 1}), (StagePoint{12, 23}));
  EXPECT_EQ(calibration.ToCaller({11, 21}), (StagePoint{0, 0})) << "0.5 and 0.333 cut";
  EXPECT_EQ(calibration.ToCaller({7, 14}), (StagePoint{-1, -2})) << "-1.5 and -2 cut toward zero";
  EXPECT_EQ(calibration.ToCaller({4, 20}), (StagePoint{-3, 0})) << "-3.0";

  // 3.9 and -3.9 are cut toward zero; past 32 bits values are held at the
  // limits.
  Points scale{{0, 3.9, 0}, {0, 0, -3.9}, {0, 1, 0}, {0, 0, 1}};
  ASSERT_EQ(Fit(calibration, scale), StageCalibration::kFitted);
  EXPECT_EQ(calibration.ToStage({1, 1}), (StagePoint{3, -3}));
  Points huge{{0, 4e9, 0}, {0, 0, -4e9}, {0, 1, 0}, {0, 0, 1}};
  ASSERT_EQ(Fit(calibration, huge), StageCalibration::kFitted);
  EXPECT_EQ(calibration.ToStage({1, 1}), (StagePoint{INT32_MAX, INT32_MIN}));

  calibration.Reset();
  EXPECT_FALSE(calibration.active());
  EXPECT_EQ(calibration.ToStage({1, 1}), (StagePoint{1, 1}));
  EXPECT_EQ(calibration.ToCaller({11, 21}), (StagePoint{11, 21}));
}

TEST(StageCalibrationTest, AFailedFitLeavesTheCalibrationInForceUnchanged) {
  StageCalibration calibration;
  ASSERT_EQ(Fit(calibration, kSquare), StageCalibration::kFitted);
  struct Case {
    const char* what;
    Points points;
    std::int32_t result;
  };
  const Case cases[] = {
      {"two pairs", {{0, 1}, {0, 1}, {0, 1}, {0, 1}}, StageCalibration::kTooFewPoints},
      {"caller points on one line", {{0, 5, 9}, {1, 3, 8}, {0, 1, 2}, {0, 1, 2}}, StageCalibration::kFitFailed},
      // The way to the stage fits, the way back does not: neither is taken.
      {"stage points on one line", {{0, 1, 2}, {0, 1, 2}, {0, 1, 0}, {0, 0, 1}}, StageCalibration::kFitFailed},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fit(calibration, c.points), c.result) << c.what;
    EXPECT_TRUE(calibration.active()) << c.what;
    EXPECT_EQ(calibration.ToStage({1, 1}), (StagePoint{12, 23})) << c.what;
    EXPECT_EQ(calibration.ToCaller({12, 20}), (StagePoint{1, 0})) << c.what;
  }
  EXPECT_EQ(calibration.Fit(3, nullptr, kSquare.stageY.data(), kSquare.callerX.data(), kSquare.callerY.data()),
            StageCalibration::kTooFewPoints);

  // Out of force, a failed fit does not put the old maps back in force.
  calibration.Reset();
  EXPECT_EQ(Fit(calibration, cases[2].points), StageCalibration::kFitFailed);
  EXPECT_FALSE(calibration.active());
}

}  // namespace
