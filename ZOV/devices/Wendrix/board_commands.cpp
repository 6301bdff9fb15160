// Board commands used by several exports, and the waits for the axes.
#include <algorithm>

#include "ZOV/devices/Wendrix/wendrix_internal.h"

namespace wendrix {

namespace {

constexpr std::uint16_t kMovingBit = 0x100;
constexpr std::uint16_t kEndSwitchBits = 0x0F;

// For any value other than Axes::Z, movement of either X or Y counts.
bool Moving(const AxisWords& w, Axes axes) {
  if (axes == Axes::Z) return (w.z & kMovingBit) != 0;
  return ((w.x | w.y) & kMovingBit) != 0;
}

}  // namespace

// Besides returning the words, each call refreshes the limit flags that XyStatus and ZStatus
// report, so those two are only as recent as the last call.
AxisWords ReadAxisStatus() {
  const Xyz words = ReadThreeWords(kAxisStatus);
  const AxisWords w{static_cast<std::uint16_t>(words.x), static_cast<std::uint16_t>(words.y),
                    static_cast<std::uint16_t>(words.z)};
  M().xyLimit = ((w.x | w.y) & kEndSwitchBits) != 0;
  M().zLimit = (w.z & kEndSwitchBits) != 0;
  return w;
}

// Each group of bits adds a distinct value, so the sums never carry into one another. For example,
// 0x141 gives 0x84 + 0x40 + 0x10 = 0xD4.
std::int32_t LibraryAxisStatus(std::uint16_t word) {
  std::int32_t status = (word & kMovingBit) != 0 ? 0x84 : 0;
  if ((word & 0x03) != 0) status += 0x40;
  if ((word & 0x0C) != 0) status += 0x20;
  if ((word & 0x40) != 0) status += 0x10;
  return status;
}

std::int32_t XyStatus() { return M().xyLimit ? kLimitResult : 0; }
std::int32_t ZStatus() { return M().zLimit ? kLimitResult : 0; }

Xyz ReadPositions() {
  Command c(kReadPositions);
  c.Run();
  Xyz p;
  p.x = c.ResultLong();
  p.y = c.ResultLong();
  p.z = c.ResultLong();
  return p;
}

Xyz ReadThreeWords(PcbCommandCode code) {
  Command c(code);
  c.Run();
  const std::uint16_t x = c.ResultWord();
  const std::uint16_t y = c.ResultWord();
  return {x, y, c.ResultWord()};
}

Xyz ReadSpeeds() { return ReadThreeWords(kReadSpeeds); }

void SendThreeWords(PcbCommandCode code, const Xyz& words) {
  Command(code).Word(words.x).Word(words.y).Word(words.z).Run();
}

void SetSpeeds(const Xyz& speeds) { SendThreeWords(kSetSpeeds, speeds); }

void SetCoordinates(const Xyz& counts) {
  Command(kSetCoordinates).Long(counts.x).Long(counts.y).Long(counts.z).Run();
}

void SetUserLimits(const Limits& limits) {
  Command c(kSetUserLimits);
  // The enable word and the count of each limit go into one command, in array order, and are sent
  // together after the loop.
  for (const Limit& limit : limits) c.Word(limit.enable).Long(limit.counts);
  c.Run();
}

void MoveXy(std::int32_t x, std::int32_t y) { Command(kMoveXy).Long(x).Long(y).Run(); }
void MoveZ(std::int32_t z) { Command(kMoveZ).Long(z).Run(); }

void StopAxes(std::int32_t x, std::int32_t y, std::int32_t z) { SendThreeWords(kStopAxes, {x, y, z}); }
void StopAll() { Command(kStopAll).Run(); }

void SelectLookUpTable(std::int32_t table) {
  // The module remembers the table last selected, so repeating it costs no command. A table
  // selected by any other route must update this field too, or a needed command would be skipped.
  if (table == M().lookUpTable) return;
  Command(kSelectLookUpTable).Word(table).Run();
  M().lookUpTable = table;
}

BoardStatus ReadBoardStatus() {
  Command c(kBoardStatus);
  c.Run();
  // Made unsigned so that the shift below brings in zeros. 0x00040060 splits into low 0x60 and
  // high 0x04.
  const auto status = static_cast<std::uint32_t>(c.ResultLong());
  return {static_cast<std::uint16_t>(status), static_cast<std::uint16_t>(status >> 16)};
}

namespace {

AutoFocusStatus ReadAutoFocusWords(Command& c) {
  AutoFocusStatus s;
  s.done = c.ResultWord();
  s.second = c.ResultWord();
  s.count = c.ResultWord();
  return s;
}

}  // namespace

AutoFocusStatus ReadAutoFocusStatus() {
  Command c(kAutoFocusStatus);
  c.Run();
  return ReadAutoFocusWords(c);
}

// Shares the status command with ReadAutoFocusStatus but also takes the samples that follow the
// three status words, storing them in the module.
AutoFocusStatus ReadAutoFocusSamples() {
  Command c(kAutoFocusStatus);
  c.Run();
  AutoFocusStatus s = ReadAutoFocusWords(c);
  Module& m = M();
  // Until the run is done the count is forced to 0, so no samples are read and the stored sample
  // count drops to 0 on each such poll.
  if (s.done == 0) {
    s.second = 0;
    s.count = 0;
  }
  // Limits what is stored to the size of the sample arrays; the returned status keeps the board's
  // own count.
  const std::int32_t kept = std::min<std::int32_t>(s.count, kMaxSamples);
  for (std::int32_t i = 0; i < kept; ++i) {
    const double w1 = c.ResultWord();
    const double w2 = c.ResultWord();
    const double w3 = c.ResultWord();
    m.sampleScores[static_cast<std::size_t>(i)] = w1 + w2 * 65536.0 + w3 * 4294967296.0;
    m.samplePositions[static_cast<std::size_t>(i)] = c.ResultLong();
  }
  m.sampleCount = kept;
  return s;
}

// ---- waits

bool WaitAborted() {
  const Module& m = M();
  return m.waitHook != nullptr && m.waitHook(m.waitContext) != 0;
}

// The status is read at least once, so the limit flags are fresh even if the axes already stand
// still. On an abort only the axes waited for are stopped, and the function returns without
// waiting for them to come to rest.
std::int32_t WaitForAxes(Axes axes) {
  while (Moving(ReadAxisStatus(), axes)) {
    if (!WaitAborted()) continue;
    if (axes == Axes::Z) {
      StopAxes(0, 0, 1);
    } else {
      StopAxes(1, 1, 0);
    }
    return kAbortResult;
  }
  return axes == Axes::Z ? ZStatus() : XyStatus();
}

void ExtraDelay(std::int32_t wait) {
  if (wait <= 1) return;
  // Each step above 1 adds 55 ms: wait = 2 gives 55 and wait = 3 gives 110. The loop below does
  // not consult the wait hook, so this delay cannot be aborted.
  const std::uint64_t delay = static_cast<std::uint64_t>(wait) * 55 - 55;
  Stopwatch watch;
  while (watch.Elapsed() < delay) {
  }
}

std::int32_t FinishMove(Axes axes, std::int32_t wait) {
  // Without a wait no status is read, so the result reflects the limit flags from an earlier read.
  if (wait <= 0) return axes == Axes::Z ? ZStatus() : XyStatus();
  const std::int32_t result = WaitForAxes(axes);
  // A move that ended at a limit still gets the delay; an aborted one returns at once.
  if (result != kAbortResult) ExtraDelay(wait);
  return result;
}

// Completion is tested before abort and time, so a run found done at the deadline still succeeds.
// A limit of 0 allows exactly one poll, and a negative limit waits until done or aborted.
bool WaitForAutoFocus(std::int64_t limitMs) {
  Stopwatch watch;
  for (;;) {
    if (ReadAutoFocusSamples().done != 0) return true;
    if (WaitAborted()) return false;
    if (limitMs >= 0 && static_cast<std::int64_t>(watch.Elapsed()) >= limitMs) return false;
  }
}

}  // namespace wendrix
