// The autofocus searches: short-range hill climb, stepped far-range search,
// constant-speed scan and the score-list scan with its peak fit.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "ZOV/stand_link/commands/current_stand_commands.h"
#include "logical_microscope/autofocus_internal.h"
#include "logical_microscope/objective_data.h"

namespace kyr::af {

namespace {

// Finds the focus by moving the drive, scoring images and going to the best position. The search
// exports get their early answers and the objective index from Enter, then run a hill climb over
// three probes, a stepped search, a constant-speed scan or, in scan mode 1, a score list with a
// fitted peak. A Stand object wraps the drive and keeps any error in a flag that stays set, which
// the searches test between steps. Position and samples go into the shared State, where they act
// as the fallback position for the final move and as the data handed out by af_GetData.
constexpr std::int32_t kUnitSize = 30;
constexpr std::int32_t kRememberedUnitSize = 10;
constexpr std::int32_t kAnswerSize = 512;
constexpr std::int32_t kMaxListSamples = 200;
constexpr std::int32_t kMinListSamples = 5;
constexpr std::int32_t kFurtherRuns = 4;
constexpr int kMaxFitWindow = 5;
constexpr std::int32_t kLastCombConstSpeedIndex = 10;

// ---- stand types and conversions

bool OlderStand(std::int32_t type) { return type == 1 || type == 2; }
bool CurrentStand(std::int32_t type) { return type >= 3 && type <= 8; }

// Autofocus units per control unit (reading) and control units per
// autofocus unit (moving), stand types 3 to 8.
double ReadingFactor(std::int32_t type) {
  switch (type) {
    case 3: return 0.0912109375;
    case 4: case 8: return 0.1521484375;
    case 5: case 7: return 0.1533203125;
    case 6: return 0.07666015625;
    default: return 1.0;
  }
}

// These are the reciprocals of the reading factors and must change together with them. For type 3,
// position 100 goes out as 1096 control units, which Read turns into 99.97 and rounds back to 100.
double MovingFactor(std::int32_t type) {
  switch (type) {
    case 3: return 10.963597430406853;
    case 4: case 8: return 6.572528883183568;
    case 5: case 7: return 6.522292993630573;
    case 6: return 13.044585987261145;
    default: return 1.0;
  }
}

struct SpeedConversion {
  double factor;
  double low;
  double high;
};

// The limits are those of the drive's speed value after scaling. A factor of 0 marks a stand
// without this move and makes StartConstMove give up.
SpeedConversion ConstSpeedConversion(std::int32_t type) {
  switch (type) {
    case 1: return {0.05434782608695653, 1, 255};
    case 2: return {0.2173913043478261, 1, 255};
    case 3: return {735.8119080809969, 1, 16777216};
    case 4: case 8: return {441.1093210190315, 1, 16777216};
    case 5: case 7: return {437.73778480742106, 1, 16777216};
    case 6: return {875.4755696148421, 1, 16777216};
    default: return {0, 0, 0};
  }
}

// To the nearest integer, halves toward zero.
std::int32_t RoundHalfTowardZero(double x) { return plat::TruncToInt32(x > 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5)); }

// The sum is formed in 64 bits and then limited, so a position near the end of the range stops
// there and does not wrap to the other side.
std::int32_t AddClamped(std::int64_t a, std::int64_t b) { return plat::SaturateToInt32(a + b); }

enum class Unit { Control, Microns, Other };

// Names are compared exactly; empty or unknown text becomes Other, which the searches refuse.
Unit UnitOf(const char* name) {
  if (std::strcmp(name, "Control") == 0) return Unit::Control;
  if (std::strcmp(name, "Microns") == 0 || std::strcmp(name, "um") == 0) return Unit::Microns;
  return Unit::Other;
}

// A score as the searches compare it.
using Score = std::uint32_t;

Score ReadUnsignedScore() { return static_cast<Score>(ReadScore()); }

// ---- the focus drive and the stand, with a local error flag

class Stand {
 public:
  // Works on the shared state and starts with a clear error flag. That is why the searches create
  // a second object for the way back after a failed run.
  Stand() : s_(St()), c_(St().stand) {}

  bool failed() const { return failed_; }
  std::int32_t type() const { return c_.standType; }

  // The drive's unit, read anew.
  Unit DriveUnit() {
    char unit[kUnitSize] = {};
    std::uint32_t flag = 0;
    if (ZdrGetUnits(c_.zdr, unit, sizeof unit, &flag) == nullptr || flag != 0) failed_ = true;
    return UnitOf(unit);
  }

  // The focus position in autofocus units.
  std::int32_t Read() {
    std::uint32_t flag = 0;
    // PositionType also serves MoveTo, so positions read and positions commanded share one
    // reference point.
    const std::int32_t value = ZdrGetPos(c_.zdr, PositionType(), &flag);
    if (flag != 0) {
      failed_ = true;
      return 0;
    }
    // Zero is passed on without asking for the unit or the calibration.
    if (value == 0) return 0;
    const Unit unit = DriveUnit();
    // Older stands already count in autofocus units, so their value needs no conversion.
    if (unit == Unit::Other || OlderStand(type())) return value;
    if (!CurrentStand(type())) return 0;
    if (unit == Unit::Control) return RoundHalfTowardZero(value * ReadingFactor(type()));
    const KyrCalPair pair = Calibration();
    // Ten autofocus units make a micron: 12.3 becomes 123, and MoveTo multiplies by 0.1 for the
    // way out.
    return RoundHalfTowardZero(LcvToDouble(value, &pair) * 10.0);
  }

  // Moves to a position in autofocus units; the drive's result.
  std::int32_t MoveTo(std::int32_t position) {
    // An unknown stand is not moved, but this sets no error, so a search on it carries on from the
    // same place.
    if (type() == 0) return 0;
    const Unit unit = DriveUnit();
    std::int32_t target = position;
    if (unit == Unit::Other) {
      failed_ = true;  // never an uncommanded move to position 0
      return 0;
    }
    if (CurrentStand(type())) {
      if (unit == Unit::Control) {
        // Moving truncates while reading rounds, so a position read back can differ slightly from
        // the one commanded.
        target = plat::TruncToInt32(position * MovingFactor(type()));
      } else {
        const KyrCalPair pair = Calibration();
        target = LcvFromDouble(position * 0.1, &pair);
      }
    }
    std::uint32_t flag = 0;
    const std::int32_t result = ZdrSetPos(c_.zdr, target, PositionType(), &flag);
    if (flag != 0) {
      failed_ = true;
      return 0;
    }
    return result;
  }

  // An absolute move in control units, the drive's unit kept.
  void MoveControl(std::int32_t control) {
    char unit[kRememberedUnitSize] = {};
    std::uint32_t flag = 0;
    ZdrGetUnits(c_.zdr, unit, sizeof unit, &flag);
    // The flag is used again for the next call, so each error is gathered here before it can be
    // overwritten.
    failed_ = failed_ || flag != 0;
    ZdrSelectUnits(c_.zdr, "Control", &flag);
    failed_ = failed_ || flag != 0;
    ZdrSetPos(c_.zdr, control, ZDR_POS_ABSOLUTE, &flag);
    failed_ = failed_ || flag != 0;
    // Reached even when the move failed, so that the drive does not stay in control units for
    // later callers.
    ZdrSelectUnits(c_.zdr, unit, &flag);
    failed_ = failed_ || flag != 0;
  }

  // Starts the constant-speed move; false when nothing started.
  bool StartConstMove(std::int32_t speed) {
    const SpeedConversion k = ConstSpeedConversion(type());
    // False without an error flag: ConstSpeedScan tells this case from a drive error, while
    // StartListMove treats both as failures.
    if (k.factor == 0) return false;
    const double scaled = speed * k.factor;
    double rounded = std::trunc(scaled);
    // On stand type 1, speed 10 scales to 0.54 and is rounded to 1; speed 5 scales to 0.27, is
    // rounded to 0 and then raised to 1 by the lower limit.
    if (scaled - rounded >= 0.5) rounded += 1.0;
    std::uint32_t flag = 0;
    ZdrMoveConst(c_.zdr, static_cast<std::int32_t>(std::clamp(rounded, k.low, k.high)), &flag);
    if (flag != 0) failed_ = true;
    return flag == 0;
  }

  void StopConstMove() {
    std::uint32_t flag = 0;
    ZdrStopMoveConst(c_.zdr, &flag);
    if (flag != 0) failed_ = true;
  }

  // Waits the settle time by polling the clock.
  void Settle() const {
    if (s_.settleMs <= 0) return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(s_.settleMs);
    while (std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // The error flag is dropped, so a stand that refuses the mode does not end the search.
  void SetAckMode(std::int32_t mode) {
    std::uint32_t flag = 0;
    KyrSetStandAckMode(c_.kyr, mode, &flag);
  }

  // Acknowledge mode and settle time of the short and stepped searches.
  void PrepareStepping() {
    // An older stand with immersion set gets mode 0 and a fixed wait of 200 ms; otherwise it gets
    // mode 1 and no wait. Current stands use mode 1 and wait 100 ms only when the camera flag is
    // set.
    if (OlderStand(type())) {
      SetAckMode(c_.immersion != 0 ? 0 : 1);
      s_.settleMs = c_.immersion != 0 ? 200 : 0;
    } else if (CurrentStand(type())) {
      SetAckMode(1);
      s_.settleMs = s_.camera != 0 ? 100 : 0;
    }
  }

  // Acknowledge mode of the constant-speed scan.
  void PrepareConstSpeed() {
    if (OlderStand(type())) SetAckMode(0);
    if (CurrentStand(type())) SetAckMode(1);
  }

  // A stand command; false on error. answer may be nullptr.
  bool Command(const char* code, const char* params, char* answer) {
    std::uint32_t flag = 0;
    KyrByPass(c_.kyr, code, params, answer, &flag);
    if (flag != 0) failed_ = true;
    return flag == 0;
  }

  void Fail() { failed_ = true; }

 private:
  std::int32_t PositionType() const { return type() == 8 ? ZDR_POS_ABSOLUTE : ZDR_POS_RELATIVE_TO_UPPER; }

  // The drive returns both calibration values packed into one 64-bit number. After an error the
  // pair is still returned, but failed_ is set and the caller must test it.
  KyrCalPair Calibration() {
    std::uint32_t flag = 0;
    const std::int64_t pair = ZdrGetCal(c_.zdr, &flag);
    if (flag != 0) failed_ = true;
    return {qz::ValuePairFirst(pair), qz::ValuePairSecond(pair)};
  }

  State& s_;
  StandContext& c_;
  bool failed_ = false;
};

// ---- samples

// Every sample but the first and the last gets the average of its score
// and its neighbours'.
std::vector<Score> Smoothed(const std::vector<Sample>& samples) {
  std::vector<Score> out(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Widened to 64 bits so that the sum of three 32-bit scores cannot overflow.
    const auto score = [&](std::size_t k) { return static_cast<std::uint64_t>(static_cast<Score>(samples[k].score)); };
    // The ends lack a neighbour and keep their score, so a list of one or two samples is
    // unchanged. Scores 10, 90, 20, 60, 70 become 10, 40, 56, 50, 70, and the lone spike of 90 no
    // longer wins.
    if (i == 0 || i + 1 == samples.size()) {
      out[i] = static_cast<Score>(score(i));
    } else {
      out[i] = static_cast<Score>((score(i - 1) + score(i) + score(i + 1)) / 3);
    }
  }
  return out;
}

// The first sample with the greatest score above 0; -1 for none.
int BestSample(const std::vector<Score>& scores) {
  int best = -1;
  for (std::size_t i = 0; i < scores.size(); ++i)
    if (scores[i] > 0 && (best < 0 || scores[i] > scores[static_cast<std::size_t>(best)])) best = static_cast<int>(i);
  return best;
}

// ---- short-range hill climb

struct Probe {
  std::int32_t position = 0;
  Score score = 0;
};

// Moves to target, settles, reads the position back on the older stands
// and scores the image.
Probe Measure(Stand& stand, std::int32_t target) {
  stand.MoveTo(target);
  // The empty probe returned here is no measurement; callers must check failed() before they
  // compare scores.
  if (stand.failed()) return {};
  stand.Settle();
  Probe p{target, 0};
  if (OlderStand(stand.type())) p.position = stand.Read();
  if (stand.failed()) return {};
  p.score = ReadUnsignedScore();
  return p;
}

// The peak of the parabola through the three probes.
std::int32_t PeakOf(const Probe& down, const Probe& centre, const Probe& up, std::int32_t width) {
  return ShortSearchPeak(centre.position, down.score, centre.score, up.score, width);
}

// Keeps three probes one step width apart and shifts them toward the higher score until the centre
// beats both sides. Returns 1 with the fitted peak in the state's position, or 0 when the passes
// run out or the stand fails.
std::int32_t HillClimb(Stand& stand, int index) {
  State& s = St();
  const Tables& t = s.tables;
  const std::size_t i = static_cast<std::size_t>(index);
  std::int32_t width = t.stepWidth[i];
  s.stepWidth = width;
  s.stepCount = t.nearStepCount[i];
  stand.PrepareStepping();
  Probe centre{stand.Read(), 0};
  if (stand.failed()) return 0;
  // Until a peak is found the state's position is the starting point, so the caller's final move
  // brings the drive back there.
  s.position = centre.position;
  centre.score = ReadUnsignedScore();
  Probe up = Measure(stand, AddClamped(centre.position, width));
  Probe down = Measure(stand, AddClamped(centre.position, -width));
  if (stand.failed()) return 0;

  bool moved = false;
  bool widened = false;
  std::int32_t result = 0;
  // The number of passes is the near range divided by the step width, which limits how far the
  // climb can wander.
  for (std::int32_t pass = 0; pass < s.stepCount && result == 0; ++pass) {
    // Two of the three probes are reused, so a shift costs a single new measurement. With 40, 50
    // and 60 at 90, 100 and 110, the centre becomes 110 and only 120 is measured.
    if (down.score <= centre.score && up.score > centre.score) {
      down = centre;
      centre = up;
      up = Measure(stand, AddClamped(centre.position, width));
      moved = true;
    } else if (down.score > centre.score && up.score <= centre.score) {
      up = centre;
      centre = down;
      down = Measure(stand, AddClamped(centre.position, -width));
      moved = true;
    }
    if (stand.failed()) return 0;
    // Both sides must be strictly lower; a tie is no peak, since the maximum might lie beyond the
    // equal neighbour.
    if (down.score < centre.score && up.score < centre.score) {
      s.position = PeakOf(down, centre, up, width);
      result = 1;
    } else if (!moved && !widened) {
      width *= t.stepWidthMultiplier[i];
      widened = true;
      up = Measure(stand, AddClamped(centre.position, width));
      down = Measure(stand, AddClamped(centre.position, -width));
      if (stand.failed()) return 0;
    }
    // Leaves the last three probes for af_GetData, in order of position.
    s.samples = {{down.position, static_cast<std::int32_t>(down.score)},
                 {centre.position, static_cast<std::int32_t>(centre.score)},
                 {up.position, static_cast<std::int32_t>(up.score)}};
  }
  // Puts back mode 1, since PrepareStepping may have chosen 0.
  stand.SetAckMode(1);
  return result;
}

// ---- far searches

// Start p (the state's position), travel t and the position q read back
// after moving to p - t. False on an error.
struct FarStart {
  std::int32_t start = 0;
  std::int32_t travel = 0;
  std::int32_t from = 0;
  // Counted from the position actually reached. If the drive stops at start - 300 when travel is
  // 500, the end is start + 700, and the scan keeps its full length.
  std::int32_t end() const { return AddClamped(from, 2 * static_cast<std::int64_t>(travel)); }
};

bool PrepareFar(Stand& stand, int index, FarStart& far) {
  State& s = St();
  const std::size_t i = static_cast<std::size_t>(index);
  const std::int64_t fine = s.tables.fineStep[i];
  const std::int64_t steps = s.tables.farStepCount[i];
  s.stepWidth = static_cast<std::int32_t>(fine);
  s.stepCount = static_cast<std::int32_t>(steps);
  far.start = stand.Read();
  if (stand.failed()) return false;
  // Serves as the fallback when no sample scores above 0.
  s.position = far.start;
  // 400 steps of 50 make 20000, which the default coarse limit cuts to 10000. The outer clamp to a
  // quarter of the integer range keeps twice the travel within 32 bits.
  far.travel = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::min<std::int64_t>(steps * fine, s.coarseLimit),
                                                                  INT32_MIN / 4, INT32_MAX / 4));
  stand.MoveTo(AddClamped(far.start, -static_cast<std::int64_t>(far.travel)));
  if (stand.failed()) return false;
  far.from = stand.Read();
  return !stand.failed();
}

// The best sample of a scan becomes the state's position; its index or -1.
int TakeBest(const std::vector<Sample>& samples) {
  // Smoothing only decides which sample wins; the position taken is the one read for that sample.
  // Without a winner the state's position stays at the start.
  const int best = BestSample(Smoothed(samples));
  if (best >= 0) St().position = samples[static_cast<std::size_t>(best)].position;
  return best;
}

void SteppedSearch(Stand& stand, const FarStart& far, std::int32_t fine) {
  State& s = St();
  s.samples.clear();
  std::int32_t commanded = far.from;
  bool havePrevious = false;
  std::int32_t previous = 0;
  for (;;) {
    stand.MoveTo(commanded);
    if (stand.failed()) return;
    stand.Settle();
    const std::int32_t x = stand.Read();
    if (stand.failed()) return;
    s.samples.push_back({x, ReadScore()});
    // Ends past the far side, or when two readings agree because the drive no longer moves. The
    // flag keeps the first sample from being compared with the initial 0.
    if (x >= far.end() || (havePrevious && x == previous)) break;
    previous = x;
    havePrevious = true;
    // Steps are added to the commanded position, not to the one read back, so read-back rounding
    // does not add up.
    commanded = AddClamped(commanded, fine);
  }
  TakeBest(s.samples);
}

void ConstSpeedScan(Stand& stand, const FarStart& far, std::int32_t speed) {
  State& s = St();
  s.samples.clear();
  stand.PrepareConstSpeed();
  // Only a drive error ends the scan here. If the stand has no such move, the loop still runs and
  // stops once two readings agree.
  if (!stand.StartConstMove(speed) && stand.failed()) return;
  bool havePrevious = false;
  std::int32_t previous = 0;
  for (;;) {
    const std::int32_t x = stand.Read();
    // Leaves the loop, not the function, because the drive is still moving and must be stopped
    // below.
    if (stand.failed()) break;
    s.samples.push_back({x, ReadScore()});
    if (x >= far.end() || (havePrevious && x == previous)) break;
    previous = x;
    havePrevious = true;
  }
  stand.StopConstMove();
  if (stand.failed()) return;
  const int best = BestSample(Smoothed(s.samples));
  // A best sample at the first position is not taken, and the state's position then keeps the
  // starting point.
  if (best >= 0 && s.samples[static_cast<std::size_t>(best)].position != s.samples.front().position)
    s.position = s.samples[static_cast<std::size_t>(best)].position;
}

// ---- score-list scan

// The constant-speed move started by the score server ("FocControl" 102).
bool g_listMoveFailed = false;

extern "C" std::int32_t StartListMove(std::int32_t speed) {
  // The callback receives only a speed, so it needs a Stand of its own. Errors in it do not reach
  // the caller's object, which is why g_listMoveFailed carries the failure across.
  Stand stand;
  const bool started = stand.StartConstMove(speed);
  if (!started) g_listMoveFailed = true;
  return started ? 1 : 0;
}

// Good goes on to the fit and Error ends the scan at once. The other results use up one of the
// further runs, after Evaluate has possibly changed range, sample count or start.
enum class Run { Good, Failed, Widened, Incomplete, Shifted, Error };

struct ListScan {
  std::int32_t range = 0;
  std::int32_t samples = 0;
  std::int32_t start = 0;  // b
  // Runs allowed after the first one, so four of them make five in all.
  std::int32_t further = kFurtherRuns;
  double timePerSample = 0;
  double scores[kMaxListSamples] = {};
  std::int32_t count = 0;
  int windowFirst = 0;
  int windowLength = 0;
};

std::int32_t ControlCall(std::int32_t command, void* data) {
  // No null checks: ScoreListFocus has already made sure of the server and of both functions
  // before a scan begins.
  const ServerRecord* r = St().server;
  return r->server.FocControl(command, data);
}

// Fills the sample list with the normalised scores and chooses the fit
// window, or decides how the next run differs.
Run Evaluate(Stand& stand, ListScan& q) {
  int peak = 0;
  for (int k = 1; k < q.count; ++k)
    if (q.scores[k] > q.scores[peak]) peak = k;
  const double m = q.scores[peak];
  // Written as a negation so that a NaN fails as well. The division below needs a finite maximum
  // above 0.
  if (!(m > 0) || !std::isfinite(m)) return Run::Failed;
  State& s = St();
  s.samples.clear();
  bool flat = true;
  for (int k = 0; k < q.count; ++k) {
    const double normalised = q.scores[k] / m;
    // The first field is the index in the list, not a drive position; the score is a percentage of
    // the maximum.
    s.samples.push_back({k, plat::TruncToInt32(normalised * 100)});
    // Flat means that all scores lie above 80 percent of the best: 90, 100 and 85 are flat, while
    // 70, 100 and 85 show a usable slope.
    flat = flat && normalised > 0.8;
  }
  if (flat) {
    // Range and sample count double together, so the speed worked out in ScanRun stays about the
    // same and the scan simply covers more ground.
    q.samples *= 2;
    q.range = AddClamped(q.range, q.range);
    if (q.samples > kMaxListSamples) q.further = std::min(q.further, 1);  // the next run is the last
    // The wider range is centred on where the drive stands now, not on the former start.
    q.start = AddClamped(stand.Read(), -(q.range / 2));
    return stand.failed() ? Run::Error : Run::Widened;
  }
  // The peak must keep clear of the outer 5 percent. With 100 samples the edge is 5 and peaks from
  // 6 to 93 are accepted.
  const int edge = static_cast<int>(q.count * 0.05);
  if (edge < peak && peak < q.count - edge - 1) {
    // Next to either end only three points fit around the peak. With 10 samples, peak 1 takes 0 to
    // 2, peak 2 takes 0 to 4 and peak 8 takes 7 to 9.
    const bool narrow = peak == 1 || peak == q.count - 2;
    q.windowLength = narrow ? 3 : 5;
    q.windowFirst = narrow ? peak - 1 : peak - 2;
    // ScanRun fills the list with -1 beforehand, so a negative score marks a slot without a
    // result.
    for (int k = 0; k < q.windowLength; ++k)
      if (q.scores[q.windowFirst + k] < 0) return Run::Incomplete;
    return Run::Good;
  }
  // A peak at the rim suggests that the real one lies outside, so the window slides that way but
  // still overlaps. With range 400 and at least 10 samples it moves by 300, with fewer by 200.
  const std::int32_t shift = plat::TruncToInt32((q.count >= 10 ? 0.75 : 0.5) * q.range);
  q.start = AddClamped(q.start, peak <= edge ? -static_cast<std::int64_t>(shift) : shift);
  return Run::Shifted;
}

Run ScanRun(Stand& stand, ListScan& q) {
  stand.MoveTo(q.start);
  if (stand.failed()) return Run::Error;
  // Doubling can push the wanted count beyond the score array, so the request is capped at its 200
  // entries.
  const std::int32_t asked = std::min(q.samples, kMaxListSamples);
  // Range 1000 gives 100 after the division by 10; 50 samples of 0.04 take 2, so the speed is 50.
  std::int32_t speed = plat::TruncToInt32((q.range / 10) / (q.samples * q.timePerSample));
  // Speed and callback must be handed over before FocGetScoreList, during which the server starts
  // the move.
  ControlCall(101, &speed);
  ControlCall(102, reinterpret_cast<void*>(&StartListMove));
  std::fill(std::begin(q.scores), std::end(q.scores), -1.0);
  std::int32_t count = 0;
  g_listMoveFailed = false;
  const std::int32_t listed = St().server->server.FocGetScoreList(q.scores, asked, &count);
  // Stops the drive before any result is judged, so no failure path leaves it running.
  stand.StopConstMove();
  if (stand.failed() || g_listMoveFailed) return Run::Error;
  // Fewer than three scores cannot fill even the smallest fit window.
  if (listed < 0 || count < 3) return Run::Failed;
  q.count = std::min(count, asked);
  return Evaluate(stand, q);
}

// Neville's interpolation through n points at x; false for two equal X.
bool Interpolate(const float* xs, const float* ys, int n, double x, double& value) {
  double p[kMaxFitWindow];
  for (int i = 0; i < n; ++i) p[i] = ys[i];
  // After round m, p[i] is the value at x of the curve through points i to i + m. Working upward
  // in place is possible because p[i + 1] still holds the previous round's value. The last round
  // leaves the full result in p[0].
  for (int m = 1; m < n; ++m) {
    for (int i = 0; i < n - m; ++i) {
      const double d = static_cast<double>(xs[i]) - xs[i + m];
      if (d == 0) return false;
      p[i] = ((x - xs[i + m]) * p[i] + (xs[i] - x) * p[i + 1]) / d;
    }
  }
  value = p[0];
  return true;
}

// Asks the stand for the recorded positions of the window, fits the peak
// and moves there. False on a failure; no peak is no failure.
bool FitPeak(Stand& stand, const ListScan& q) {
  const int n = q.windowLength;
  char params[32] = {};
  std::snprintf(params, sizeof params, " %d %d", n, q.windowFirst);
  char answer[kAnswerSize] = {};
  if (!stand.Command(qzcmd::focus::kRecordedPositions, params, answer)) return false;
  int echoed = 0;
  int p[kMaxFitWindow] = {};
  const int read = std::sscanf(answer, "%d %d %d %d %d %d", &echoed, &p[0], &p[1], &p[2], &p[3], &p[4]);
  // The answer starts with the number of positions, which must match the request, so a window of 5
  // needs six numbers and one of 3 needs four.
  if (read < 1 || echoed != n || read - 1 < n) return false;

  float xs[kMaxFitWindow] = {};
  float ys[kMaxFitWindow] = {};
  // Equal neighbours would make Interpolate divide by zero. A repeated position is set half a unit
  // further in the direction of travel: 100, 104, 104 becomes 100, 104, 104.5.
  const float nudge = p[0] > p[n - 1] ? -0.5f : 0.5f;
  for (int k = 0; k < n; ++k) {
    ys[k] = static_cast<float>(plat::TruncToInt32(q.scores[q.windowFirst + k]));
    xs[k] = k > 0 && p[k] == p[k - 1] ? xs[k - 1] + nudge : static_cast<float>(p[k]);
  }
  // The curve is sampled in tenths of the first spacing: positions 100 and 104 give steps of 0.4.
  const double step = std::abs(static_cast<double>(p[1]) - p[0]) * 0.1;
  if (step <= 0) return true;  // no peak to search

  bool found = false;
  double peak = 0;
  double best = 0;
  for (long k = 0;; ++k) {
    const double x = xs[0] + k * step;
    if (!(x < xs[n - 1])) break;
    double value = 0;
    if (!Interpolate(xs, ys, n, x, value)) return false;
    // Strictly greater, so the first of several equal maxima is kept, and values of 0 or less are
    // no peak.
    if (value > 0 && (!found || value > best)) {
      found = true;
      best = value;
      peak = x;
    }
  }
  if (!found || peak < xs[0] || peak > xs[n - 1]) return true;
  const double meanStep = (static_cast<double>(xs[n - 1]) - xs[0]) / (n - 1);
  // The target is one mean sample spacing before the fitted peak. With positions from 100 to 116
  // in five points and a peak at 108.4, the spacing is 4 and the drive goes to 104.
  stand.MoveControl(plat::TruncToInt32(peak - meanStep + 0.5));
  return !stand.failed();
}

bool ScoreListScan(Stand& stand, std::int32_t range, std::int32_t samples) {
  State& s = St();
  ListScan q;
  q.range = range;
  q.samples = std::clamp(samples, kMinListSamples, kMaxListSamples);
  s.samples.clear();
  ControlCall(115, &q.timePerSample);
  // ScanRun divides by this time, so zero, negative and non-finite values must end the scan here.
  if (!(q.timePerSample > 0) || !std::isfinite(q.timePerSample)) return false;
  s.fastRange = q.range;
  s.fastSamples = q.samples;
  // Starts half a range below the present position, which puts that position in the middle of the
  // scan.
  q.start = AddClamped(stand.Read(), -(q.range / 2));
  if (stand.failed() || !stand.Command(qzcmd::focus::kCommand040, nullptr, nullptr)) return false;
  for (;;) {
    const Run run = ScanRun(stand, q);
    if (run == Run::Error) return false;
    if (run == Run::Good) break;
    if (q.further <= 0) return false;
    // When Evaluate has cut the count to 1, this leaves 0, and the coming run is the last whatever
    // its result.
    --q.further;
    if (!stand.Command(qzcmd::focus::kCommand040, nullptr, nullptr)) return false;
  }
  return FitPeak(stand, q);
}

// ---- exports

// Common entry checks of the searches: 0 or 1 to return, -1 to go on
// with the objective index in *index.
std::int32_t Enter(ErrorRecord* rec, std::int32_t* index) {
  const State& s = St();
  if (s.notConfigured != 0) return 0;
  // Mode 0 has no server to score with, so a search reports success without moving anything.
  if (s.mode == 0) return 1;
  *index = ReadObjectiveIndex();
  if (!ValidIndex(*index)) {
    Report(rec, kClassConfig, kErrIndexNotFound);
    return 0;
  }
  return -1;
}

// The drive's unit must be one the searches convert.
bool UnitUsable(Stand& stand, ErrorRecord* rec) {
  // Asked before the first move, because MoveTo fails on any other unit and the search would
  // otherwise break off midway.
  if (stand.DriveUnit() != Unit::Other && !stand.failed()) return true;
  Report(rec, kClassStand, kErrStandFunction);
  return false;
}

std::int32_t Failure(ErrorRecord* rec) {
  Report(rec, kClassStand, kErrStandFunction);
  return 0;
}

std::int32_t ScoreListFocus(ErrorRecord* rec, Table Tables::*range, Table Tables::*samples, std::int32_t index) {
  Stand stand;
  const ServerRecord* r = St().server;
  // The scan calls both functions without testing them again, so this check must stay ahead of it.
  if (OlderStand(stand.type()) || r == nullptr || r->server.FocGetScoreList == nullptr ||
      r->server.FocControl == nullptr) {
    Report(rec, kClassConfig, kErrNotImplemented);
    return 0;
  }
  if (!UnitUsable(stand, rec)) return 0;
  stand.SetAckMode(1);
  const std::int32_t start = stand.Read();
  if (stand.failed()) return Failure(rec);
  const std::size_t i = static_cast<std::size_t>(index);
  if (!ScoreListScan(stand, (St().tables.*range)[i], (St().tables.*samples)[i])) {
    // A fresh object, because the old one may carry the error that ended the scan. The way back is
    // attempted, but the result is a failure either way.
    Stand back;
    back.MoveTo(start);
    St().position = start;
    return Failure(rec);
  }
  // FitPeak has already moved the drive, or left it in place when it saw no peak, so the position
  // is read back here.
  St().position = stand.Read();
  return 1;
}

std::int32_t SteppedFocus(ErrorRecord* rec, std::int32_t index) {
  Stand stand;
  if (!UnitUsable(stand, rec)) return 0;
  stand.PrepareStepping();
  FarStart far;
  if (!PrepareFar(stand, index, far)) return Failure(rec);
  SteppedSearch(stand, far, St().tables.fineStep[static_cast<std::size_t>(index)]);
  const bool searchFailed = stand.failed();
  if (!searchFailed) stand.SetAckMode(1);
  Stand back;
  // Goes to the best sample, or to the starting point that PrepareFar stored if none was found or
  // the search broke off.
  back.MoveTo(St().position);
  return searchFailed || back.failed() ? Failure(rec) : 1;
}

std::int32_t ConstSpeedFocus(ErrorRecord* rec, std::int32_t index) {
  Stand stand;
  if (!UnitUsable(stand, rec)) return 0;
  FarStart far;
  if (!PrepareFar(stand, index, far)) return Failure(rec);
  // The acknowledge mode for the scan is set inside, after PrepareFar has driven to the lower end,
  // and goes back to 1 below.
  ConstSpeedScan(stand, far, St().tables.focSpeed[static_cast<std::size_t>(index)]);
  const bool scanFailed = stand.failed();
  if (!scanFailed) stand.SetAckMode(1);
  Stand back;
  back.MoveTo(St().position);
  return scanFailed || back.failed() ? Failure(rec) : 1;
}

}  // namespace

std::int32_t ShortSearchPeak(std::int32_t centre, std::uint32_t down, std::uint32_t middle, std::uint32_t up,
                             std::int32_t width) {
  // With centre 500, scores 40, 90 and 60 and width 20, half is 10, the average 50 and the spread
  // 40, so the shift is 10 * 10 / 40 = 2 and the result 502. The shift stays within half a width
  // while the centre score is the highest.
  const std::int64_t half = width / 2;
  const bool downHigher = down > up;
  const std::int64_t m = downHigher ? down : up;
  const std::int64_t offset = downHigher ? -half : half;
  const std::int64_t average = (static_cast<std::int64_t>(down) + up) / 2;
  const std::int64_t spread = static_cast<std::int64_t>(middle) - average;
  // Also prevents a division by zero when the three scores are equal.
  if (spread <= 0) return centre;  // no maximum at the centre
  return AddClamped(centre, offset * (m - average) / spread);
}

}  // namespace kyr::af

using namespace kyr::af;

QZ_EXPORT std::int32_t QZAPI af_ShortRangeFocus(std::int32_t, ErrorRecord* rec) {
  std::int32_t index = -1;
  if (const std::int32_t early = Enter(rec, &index); early >= 0) return early;
  if (St().scanMode == 1) return ScoreListFocus(rec, &Tables::nearRangeFast, &Tables::nearSampleCount, index);
  Stand stand;
  if (!UnitUsable(stand, rec)) return 0;
  // A climb without a peak returns 0 and fills no error record; the drive is still sent back to
  // where it started.
  const std::int32_t found = HillClimb(stand, index);
  if (stand.failed()) return Failure(rec);
  Stand back;
  back.MoveTo(St().position);
  return back.failed() ? Failure(rec) : found;
}

QZ_EXPORT std::int32_t QZAPI af_FarRangeFocus(std::int32_t, ErrorRecord* rec) {
  std::int32_t index = -1;
  if (const std::int32_t early = Enter(rec, &index); early >= 0) return early;
  if (St().scanMode == 1) return ScoreListFocus(rec, &Tables::farRangeFast, &Tables::farSampleCount, index);
  return SteppedFocus(rec, index);
}

QZ_EXPORT std::int32_t QZAPI af_FarConstSpeedFocus(ErrorRecord* rec) {
  std::int32_t index = -1;
  if (const std::int32_t early = Enter(rec, &index); early >= 0) return early;
  // Does not consult the scan mode, unlike af_ShortRangeFocus and af_FarRangeFocus.
  return ConstSpeedFocus(rec, index);
}

QZ_EXPORT std::int32_t QZAPI af_FarCombFocus(std::int32_t, ErrorRecord* rec) {
  std::int32_t index = -1;
  if (const std::int32_t early = Enter(rec, &index); early >= 0) return early;
  // Objective indexes 0 to 10 use the constant-speed scan and 11 to 16 the stepped search,
  // whatever the scan mode.
  if (index <= kLastCombConstSpeedIndex) return ConstSpeedFocus(rec, index);
  return SteppedFocus(rec, index);
}

QZ_EXPORT std::int32_t QZAPI af_GetNumberOfData() { return static_cast<std::int32_t>(St().samples.size()); }

QZ_EXPORT std::int64_t QZAPI af_GetData(std::int32_t n) {
  const std::vector<Sample>& samples = St().samples;
  // An index out of range gives 0, which a sample at position 0 with score 0 could give too, so
  // callers should go by af_GetNumberOfData.
  if (n < 0 || static_cast<std::size_t>(n) >= samples.size()) return 0;
  const Sample& sample = samples[static_cast<std::size_t>(n)];
  // Position first, score second. After a score-list scan the position is a list index and the
  // score a percentage.
  return qz::MakeValuePair(sample.position, sample.score);
}
