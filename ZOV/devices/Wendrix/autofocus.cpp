// The board's auto-focus and focus-score unit: the auto-focus run with its
// samples, the focus score, the auto-focus window and mode.
#include <algorithm>

#include "ZOV/devices/Wendrix/wendrix_internal.h"
#include "platform/text.h"

using namespace wendrix;

namespace {

// With 42 samples the simulated scores climb in steps of 1000 to 21000 at index 21, then fall to
// 1000 at index 41.
constexpr std::int32_t kOverrideSamples = 42;
constexpr std::int32_t kFailedSamples = 2;
constexpr std::int32_t kZAxis = 3;
constexpr std::uint64_t kFocusStatusTimeoutMs = 500;

// The speed-table entry chosen for a run at speed V (counts per second).
struct SpeedChoice {
  // Counts skipped entries too, so it is one more than the zero-based index of the entry chosen: a
  // match at i = 2 gives 3. An empty table leaves it at 0.
  std::int32_t entriesRead = 0;  // the speed index passed on
  double speed = 0;              // of the last entry read with a word a other than 0
};

// Reads the Z speed-table entries up to the first at least as fast as
// wanted; the Z speed word is the number of entries. An entry with a = 0
// has no speed and is passed over.
SpeedChoice ChooseSpeedEntry(double wanted) {
  // If no entry is fast enough, the result is the whole table's count with the speed of its last
  // usable entry. With no usable entry the speed stays 0, which the caller must test before
  // dividing by it.
  SpeedChoice choice;
  const std::int32_t entries = ReadSpeeds().z;
  for (std::int32_t i = 0; i < entries; ++i) {
    Command c(kReadSpeedEntry);
    c.Word(kZAxis).Word(i).Run();
    const std::uint16_t a = c.ResultWord();
    const std::uint16_t b = c.ResultWord();
    ++choice.entriesRead;
    if (a == 0) continue;
    // The 1024.0 makes the product a double, so it cannot overflow. For example, a = 1000 and b =
    // 1024 give 1000000 counts per second.
    choice.speed = b * 1e9 / (a * 1024.0);
    if (choice.speed >= wanted) break;
  }
  return choice;
}

// The time allowed for a run over range counts at speed counts per second.
std::int64_t AllowedMs(double range, double speed) {
  // This is about eight times the plain travel time, in milliseconds: 1000 counts at 500 per
  // second take 2 s and are allowed 16000 ms. Speed must not be 0.
  return static_cast<std::int64_t>(plat::TruncToInt32(range * 2000 / speed)) * 4;
}

}  // namespace

// Range and speed come in user units and are divided by the Z factor to get counts. The look-up
// table is selected before the start command, so the run begins with it. The result is 0 even when
// the wait fails; a failed run shows only in the sample count.
QZ_EXPORT std::int32_t QZAPI PCXYZ_autofocus(double range, double speed, std::int32_t lookUpTable,
                                             std::int32_t mode, std::int32_t wait) {
  Module& m = M();
  if (m.overrideFlag != 0) {
    // The range stays in user units here, because PCXYZ_readautodata combines it with a position
    // already converted to user units.
    m.overrideRange = range;
    m.sampleCount = kOverrideSamples;
    return 0;
  }
  const double rangeCounts = range / m.zFactor;
  const SpeedChoice choice = ChooseSpeedEntry(speed / m.zFactor);
  SelectLookUpTable(lookUpTable);
  Command(kStartAutoFocus).Long(plat::TruncToInt32(rangeCounts)).Word(choice.entriesRead).Word(mode).Run();
  if (wait == 0) return 0;
  // The speed test comes first so that AllowedMs never divides by 0. The lower bound of 0 matters
  // because WaitForAutoFocus takes a negative limit as no limit at all, and a negative range would
  // produce one.
  if (!(choice.speed > 0) || !WaitForAutoFocus(std::max<std::int64_t>(0, AllowedMs(rangeCounts, choice.speed)))) {
    StopAll();
    // Replaces the count that the last poll of the wait stored.
    m.sampleCount = kFailedSamples;
  }
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_readautostatus(PcxyzWord* done, PcxyzWord* second, PcxyzWord* count) {
  const Module& m = M();
  if (m.overrideFlag != 0) {
    Put(done, 1);
    Put(second, 1);
    Put(count, m.sampleCount);
    return 0;
  }
  const AutoFocusStatus status = ReadAutoFocusStatus();
  Put(done, status.done);
  Put(second, status.second);
  Put(count, status.count);
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_readautodata(double* positions, double* scores, std::int32_t count) {
  const Module& m = M();
  if (positions == nullptr || scores == nullptr) return 0;
  const std::int32_t c = m.sampleCount;
  // Bounded by both the caller's count and the samples held; a negative count gives 0. With no
  // samples the loops are skipped, so the division by c below is never reached.
  const std::int32_t n = std::max(0, std::min(count, c));
  if (m.overrideFlag != 0) {
    const double z = ToUser(ReadPositions().z, m.zFactor);
    const double r = m.overrideRange;
    for (std::int32_t i = 0; i < n; ++i) {
      scores[i] = 1000.0 * (i < c / 2 ? i : c - i);
      // Spreads the samples evenly from z - r, with the score peak at the current position. For z
      // = 100, r = 10 and c = 42, index 0 gives 90, index 21 gives 100 and index 41 about 109.5; z
      // + r itself is not reached.
      positions[i] = z - r + 2 * r * i / c;
    }
    return 0;
  }
  for (std::int32_t i = 0; i < n; ++i) {
    positions[i] = ToUser(m.samplePositions[static_cast<std::size_t>(i)], m.zFactor);
    scores[i] = m.sampleScores[static_cast<std::size_t>(i)];
  }
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_readfocusscore(double* score, double* second, std::int32_t lookUpTable,
                                                  std::int32_t) {
  SelectLookUpTable(lookUpTable);
  Stopwatch watch;
  for (;;) {
    Command status(kFocusStatus);
    // The status is asked for at least once. After the timeout the score is still read, so a
    // result of 0 does not prove that the status became nonzero.
    if (status.Run().ResultWord() != 0 || watch.Elapsed() >= kFocusStatusTimeoutMs) break;
  }
  Command c(kReadFocusScore);
  c.Run();
  // The words arrive lowest first and are taken in separate statements to fix their order. Words
  // 1, 2, 0 make 131073; a double holds all 48 bits exactly.
  const double w1 = c.ResultWord();
  const double w2 = c.ResultWord();
  const double w3 = c.ResultWord();
  Put(score, w1 + w2 * 65536.0 + w3 * 4294967296.0);
  Put(second, c.ResultLong());
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_readfocusstatus(PcxyzWord* status) {
  Command c(kFocusStatus);
  Put(status, c.Run().ResultWord());
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_trackfocus(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
  Command(kStartTracking).Word(a).Word(b).Word(c).Long(d).Run();
  return 0;
}

// Only stores the window in the module; no board command is sent here.
QZ_EXPORT std::int32_t QZAPI PCXYZ_setautofocus(std::int32_t a, std::int32_t x, std::int32_t y, std::int32_t width,
                                                std::int32_t height, std::int32_t f, std::int32_t g) {
  AutoFocusWindow& w = M().window;
  w.a = a;
  // The upper bound of 510 leaves room for a width of at least 1, so the width clamp below always
  // has a valid range. At x = 500 the width is at most 11.
  w.x = std::clamp(x, 2, 510);
  // Vertical values are kept halved: y = 300 is stored as 150, and a height of 300 then becomes
  // 150 and is cut to 106.
  w.y = std::clamp(y >= 512 ? 255 : y / 2, 2, 255);
  w.width = std::clamp(width, 1, 511 - w.x);
  w.height = std::clamp(height / 2, 1, 256 - w.y);
  w.f = f;
  w.g = g;
  return 0;
}

// Returns the stored values, so y and height come back halved and clamped. The order differs from
// the setter: width comes before y.
QZ_EXPORT std::int32_t QZAPI PCXYZ_getautofocus(PcxyzWord* a, PcxyzWord* x, PcxyzWord* width, PcxyzWord* y,
                                                PcxyzWord* height, PcxyzWord* f, PcxyzWord* g) {
  const AutoFocusWindow& w = M().window;
  Put(a, w.a);
  Put(x, w.x);
  Put(width, w.width);
  Put(y, w.y);
  Put(height, w.height);
  Put(f, w.f);
  Put(g, w.g);
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_setautofocusmode(std::int32_t mode) {
  Command(kSetAutoFocusMode).Word(mode).Run();
  M().autoFocusMode = mode;
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_getautofocusmode(PcxyzWord* mode) {
  Put(mode, M().autoFocusMode);
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_corvattscore() {
  if (M().overrideFlag != 0) return 1;
  const BoardStatus status = ReadBoardStatus();
  // Both bits must be set; 0x40 alone gives 0.
  return (status.low & 0x60) == 0x60 ? 1 : 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_iscamerafitted() {
  if (M().overrideFlag != 0) return 1;
  const BoardStatus status = ReadBoardStatus();
  return (status.high & 0x04) != 0 && (status.low & 0x60) == 0x60 ? 1 : 0;
}
