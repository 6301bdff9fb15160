// The stage calibration: an affine map between the caller's coordinates and
// the stage's own, fitted by least squares from point pairs, one way
// (caller to stage) and back (stage to caller). Pure: no I/O, no errors
// reported; the servers that keep one decide what a failed fit tells.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace qzcal {

// One fitted plane: t = a*u + b*v + c.
struct Plane {
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;
  double At(double u, double v) const { return a * u + b * v + c; }
};

// The planes of two targets over the same regressor points.
struct PlanePair {
  Plane first;
  Plane second;
};

// The least-squares planes of the targets t1 and t2 over the regressor
// points (u[i], v[i]): the normal equations over all points, solved by
// Cramer's rule. nullopt when the points lie on one line or coincide (the
// determinant is zero, or no larger than the rounding of its own terms),
// when a value is not finite, or when the spans differ in length.
std::optional<PlanePair> StageCalibrationFit(std::span<const double> u, std::span<const double> v,
                                             std::span<const double> t1, std::span<const double> t2);

struct StagePoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const StagePoint&) const = default;
};

class StageCalibration {
 public:
  // Results of Fit.
  static constexpr std::int32_t kFitted = 1;
  static constexpr std::int32_t kTooFewPoints = 0;
  static constexpr std::int32_t kFitFailed = -1;
  static constexpr std::int32_t kMinPoints = 3;

  // Point pair i: the caller's position (callerX[i], callerY[i]) lies at the
  // stage position (stageX[i], stageY[i]). Fits both ways and puts the two
  // maps in force together: kFitted. Fewer than kMinPoints pairs (or an
  // array missing): kTooFewPoints; a fit that fails either way: kFitFailed.
  // Both failures leave the calibration as it was.
  std::int32_t Fit(std::int32_t count, const double* stageX, const double* stageY, const double* callerX,
                   const double* callerY);
  // Takes the calibration out of force; the maps stay until the next fit.
  void Reset() { active_ = false; }
  bool active() const { return active_; }

  // Caller to stage and stage to caller, each coordinate cut toward zero
  // to 32 bits (held at the limits); unchanged while no calibration is in
  // force.
  StagePoint ToStage(StagePoint caller) const;
  StagePoint ToCaller(StagePoint stage) const;

 private:
  bool active_ = false;
  PlanePair toStage_;
  PlanePair toCaller_;
};

}  // namespace qzcal
