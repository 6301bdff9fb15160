// Least-squares planes by Cramer's rule, and the calibration that keeps a
// fitted pair of maps.
#include "ZOV/common/stage_calibration/stage_calibration.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "platform/text.h"

namespace qzcal {

namespace {

// Sums of the regressors over all points.
struct RegressorSums {
  double n = 0.0;
  double su = 0.0;
  double sv = 0.0;
  double suu = 0.0;
  double svv = 0.0;
  double suv = 0.0;
};

// Sums of one target with the regressors.
struct TargetSums {
  double st = 0.0;
  double sut = 0.0;
  double svt = 0.0;
};

// These sums depend on the points alone, so one set serves both targets of a pair.
RegressorSums SumRegressors(std::span<const double> u, std::span<const double> v) {
  RegressorSums s;
  s.n = static_cast<double>(u.size());
  for (std::size_t i = 0; i < u.size(); ++i) {
    s.su += u[i];
    s.sv += v[i];
    s.suu += u[i] * u[i];
    s.svv += v[i] * v[i];
    s.suv += u[i] * v[i];
  }
  return s;
}

TargetSums SumTarget(std::span<const double> u, std::span<const double> v, std::span<const double> t) {
  TargetSums s;
  for (std::size_t i = 0; i < t.size(); ++i) {
    s.st += t[i];
    s.sut += u[i] * t[i];
    s.svt += v[i] * t[i];
  }
  return s;
}

// The determinant of the normal equations; nullopt when it is zero, or so
// small against its own terms that only rounding is left of it.
std::optional<double> Determinant(const RegressorSums& s) {
  // The expanded determinant of the symmetric matrix with rows (suu, suv, su), (suv, svv, sv) and
  // (su, sv, n). The terms stay apart so that their sizes can be added up too. The corners of a
  // unit square give 16 + 8 - 8 - 8 - 4 = 4 with a magnitude of 44.
  const double terms[] = {s.n * s.suu * s.svv, 2.0 * s.suv * s.su * s.sv, -s.svv * s.su * s.su,
                          -s.suu * s.sv * s.sv, -s.n * s.suv * s.suv};
  double d = 0.0;
  double magnitude = 0.0;
  for (double term : terms) {
    d += term;
    magnitude += std::fabs(term);
  }
  constexpr double kRoundingBound = 16.0 * std::numeric_limits<double>::epsilon();
  // The bound grows with the terms, so the test does not depend on the unit of the coordinates.
  // The isfinite test is needed because a NaN compares false with everything and would pass the
  // other two.
  if (!std::isfinite(d) || d == 0.0 || std::fabs(d) <= kRoundingBound * magnitude) return std::nullopt;
  return d;
}

// Each numerator is the determinant with one column replaced by the target sums; d must come from
// Determinant for the same sums, which rules out zero. For the unit square with targets 10, 12,
// 10, 12 the sums are st 44, sut 24, svt 22, giving a = 8 / 4 = 2, b = 0 and c = 40 / 4 = 10.
Plane SolvePlane(const RegressorSums& s, const TargetSums& t, double d) {
  Plane p;
  p.a = (s.n * s.svv * t.sut + t.st * s.suv * s.sv + s.sv * s.su * t.svt - t.st * s.svv * s.su -
         s.sv * s.sv * t.sut - s.n * s.suv * t.svt) /
        d;
  p.b = (s.n * s.suu * t.svt + s.su * s.sv * t.sut + t.st * s.suv * s.su - s.su * s.su * t.svt -
         t.st * s.suu * s.sv - s.n * s.suv * t.sut) /
        d;
  p.c = (s.suu * s.svv * t.st + s.su * s.suv * t.svt + s.sv * s.suv * t.sut - s.su * s.svv * t.sut -
         s.suv * s.suv * t.st - s.sv * s.suu * t.svt) /
        d;
  return p;
}

bool Finite(const Plane& p) { return std::isfinite(p.a) && std::isfinite(p.b) && std::isfinite(p.c); }

}  // namespace

std::optional<PlanePair> StageCalibrationFit(std::span<const double> u, std::span<const double> v,
                                             std::span<const double> t1, std::span<const double> t2) {
  // Empty spans pass this test, but all their sums are zero and Determinant turns them down.
  if (v.size() != u.size() || t1.size() != u.size() || t2.size() != u.size()) return std::nullopt;
  const RegressorSums sums = SumRegressors(u, v);
  const std::optional<double> d = Determinant(sums);
  if (!d) return std::nullopt;
  const PlanePair planes{SolvePlane(sums, SumTarget(u, v, t1), *d), SolvePlane(sums, SumTarget(u, v, t2), *d)};
  // Determinant sees only u and v; a NaN or an overflow that comes from the targets shows up first
  // in the planes.
  if (!Finite(planes.first) || !Finite(planes.second)) return std::nullopt;
  return planes;
}

std::int32_t StageCalibration::Fit(std::int32_t count, const double* stageX, const double* stageY,
                                   const double* callerX, const double* callerY) {
  // The count is tested before the cast below, which would turn a negative one into a huge length.
  if (count < kMinPoints || stageX == nullptr || stageY == nullptr || callerX == nullptr || callerY == nullptr) {
    return kTooFewPoints;
  }
  const std::size_t n = static_cast<std::size_t>(count);
  const std::span<const double> sx(stageX, n), sy(stageY, n), cx(callerX, n), cy(callerY, n);
  const std::optional<PlanePair> toStage = StageCalibrationFit(cx, cy, sx, sy);
  if (!toStage) return kFitFailed;
  // The way back is a fit of its own with the roles exchanged, not the inverse of toStage. With
  // noisy points the two maps need not undo each other exactly.
  const std::optional<PlanePair> toCaller = StageCalibrationFit(sx, sy, cx, cy);
  if (!toCaller) return kFitFailed;
  // Nothing is stored until both fits have succeeded, so an early return leaves the old pair and
  // its active state whole.
  toStage_ = *toStage;
  toCaller_ = *toCaller;
  active_ = true;
  return kFitted;
}

StagePoint StageCalibration::ToStage(StagePoint caller) const {
  if (!active_) return caller;
  return {plat::TruncToInt32(toStage_.first.At(caller.x, caller.y)),
          plat::TruncToInt32(toStage_.second.At(caller.x, caller.y))};
}

// Cutting loses fractions, so a round trip can move a point: with stage = (2x + 10, 3y + 20),
// stage (11, 21) gives caller (0, 0), which maps to stage (10, 20).
StagePoint StageCalibration::ToCaller(StagePoint stage) const {
  if (!active_) return stage;
  return {plat::TruncToInt32(toCaller_.first.At(stage.x, stage.y)),
          plat::TruncToInt32(toCaller_.second.At(stage.x, stage.y))};
}

}  // namespace qzcal
