// Inside Wendrix: the module state, the register link and command exchange
// with the board (or with the remembered values while no board is open),
// the board commands shared by several exports, and the waits.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "ZOV/devices/Wendrix/board_driver.h"
#include "ZOV/devices/Wendrix/wendrix.h"

namespace wendrix {

constexpr std::int32_t kZeroCounts = 8000000;  // the board's zero position
constexpr std::int32_t kMaxSamples = 1000;     // auto-focus sample tables
constexpr std::int32_t kVersionSize = 128;
constexpr std::int32_t kLimitResult = 64;  // an end switch of the axis group is active
constexpr std::int32_t kAbortResult = 96;  // a wait aborted through the wait hook

// Board commands.
enum PcbCommandCode : std::uint16_t {
  kMoveXyz = 2,
  kMoveConst = 3,
  kAxisStatus = 4,
  kReadPositions = 5,
  kReadUserLimits = 6,
  kBoardStatus = 7,
  kSetBacklash = 8,
  kSetSpeeds = 9,
  kSetRamps = 10,
  kSetJoystickSense = 11,
  kSetCoordinates = 12,
  kSetUserLimits = 13,
  kJoystickOnOff = 14,
  kStopAxes = 15,
  kMoveXy = 16,
  kMoveZ = 19,
  kSetLamp = 27,
  kReadLampChannel = 28,
  kReadLamp = 29,
  kStartAutoFocus = 30,
  kStartTracking = 31,
  kReadFocusScore = 33,
  kSetVideoChannel = 34,
  kReadVideoLine = 35,
  kStopAll = 36,
  kSetXyUserLimits = 38,
  kSetZUserLimits = 39,
  kReadBacklash = 40,
  kReadSpeeds = 41,
  kReadRamps = 42,
  kReadJoystickSense = 43,
  kReadJoystick = 44,
  kReadSpeedEntry = 45,
  kMoveXyzAutoFocus = 46,
  kAutoFocusStatus = 47,
  kFocusStatus = 48,
  kSelectLookUpTable = 52,
  kSetAutoFocusMode = 56,
};

struct Xyz {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
};

// One user limit as command 13 sends it; the six in the order X first,
// X second, Y first, Y second, Z first, Z second.
struct Limit {
  std::int32_t enable = 0;
  std::int32_t counts = 0;
};
using Limits = std::array<Limit, 6>;

// What stands in for the board while it is not open.
struct Remembered {
  Xyz positions{0x40000000, 0x40000000, 0x40000000};
  Limits limits{};
  Xyz joystick{};
  std::map<std::uint16_t, std::uint16_t> lamps;  // lamp -> intensity word
  std::uint16_t lampChannel = 0;
};

struct AutoFocusWindow {
  std::int32_t a = 1;
  std::int32_t x = 2;
  std::int32_t width = 380;
  std::int32_t y = 2;
  std::int32_t height = 500;
  std::int32_t f = 0;
  std::int32_t g = 65535;
};

// The video channel as sent: levels in 0..255.
struct VideoChannel {
  std::int32_t channel = 65535;
  std::int32_t second = 56;
  std::int32_t level1 = 0;
  std::int32_t level2 = 127;
  std::int32_t fifth = 1;
};

// The library's state, one per process (no lock: one caller at a time).
struct Module {
  bool open = false;
  BoardDriver* driver = nullptr;  // nullptr: the device-node driver
  WendrixWaitHook waitHook = nullptr;
  void* waitContext = nullptr;
  char version[kVersionSize] = {};
  double xFactor = 0.078125;
  double yFactor = 0.078125;
  double zFactor = 0.0015625;
  std::int32_t overrideFlag = 0;  // PCXYZ_xtra_function 42
  double overrideRange = 0;       // the auto-focus range kept in override mode
  std::int32_t sampleCount = 0;
  std::array<double, kMaxSamples> sampleScores{};
  std::array<std::int32_t, kMaxSamples> samplePositions{};  // counts
  std::int32_t lookUpTable = 0;  // the selected video look-up table
  bool xyLimit = false;          // an end switch of X or Y at the last status read
  bool zLimit = false;
  AutoFocusWindow window;
  VideoChannel video;
  std::int32_t autoFocusMode = 0;
  Remembered remembered;
};

Module& M();
BoardDriver& Driver();

// ---------------------------------------------------------------- link

void PcbWriteWord(PcbRegister reg, std::uint16_t value);
std::uint16_t PcbReadWord(PcbRegister reg);

// Milliseconds on the driver's tick count since construction; wraps of the
// 32-bit count are absorbed.
class Stopwatch {
 public:
  Stopwatch();
  std::uint64_t Elapsed();

 private:
  std::uint32_t last_;
  std::uint64_t elapsed_ = 0;
};

// One command exchange: parameters, the command with its done wait (at
// most 200 ms, outcome not reported), then results. Without an open board
// the remembered values answer and nothing is sent.
class Command {
 public:
  explicit Command(PcbCommandCode code);
  Command& Word(std::int32_t value);
  Command& Long(std::int32_t value);  // high word first
  Command& Run();
  std::uint16_t ResultWord();
  std::int32_t ResultLong();  // high word first
  std::uint16_t SampleWord();  // video line samples

 private:
  PcbCommandCode code_;
  bool online_;
  std::vector<std::uint16_t> params_;
  std::deque<std::uint16_t> offline_;  // the remembered answer
  std::uint16_t mode_ = 0;             // the mode word written last
  std::uint16_t NextWord(std::uint16_t mode);
};

// The answer without a board, word by word; updates the remembered values.
std::deque<std::uint16_t> OfflineAnswer(PcbCommandCode code, const std::vector<std::uint16_t>& params);

// Opens the board (0, 3 no driver, 6 another board) and closes it.
std::int32_t PcbOpenBoard();
void PcbCloseBoard();

// ---------------------------------------------------------------- outputs

// Stores a result where the caller asked for one (nullptr: not asked).
inline void Put(double* out, double value) {
  if (out != nullptr) *out = value;
}
inline void Put(PcxyzWord* out, std::int32_t value) {
  if (out != nullptr) *out = static_cast<PcxyzWord>(value);
}

// ---------------------------------------------------------------- positions

std::int32_t ToCounts(double user, double factor);
double ToUser(std::int32_t counts, double factor);
// The offset d in counts, cut toward zero.
std::int32_t OffsetCounts(double d, double factor);
std::int32_t AddCounts(std::int32_t counts, std::int32_t offset);

// ---------------------------------------------------------------- shared commands

struct AxisWords {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t z = 0;
};

// Command 4; sets the XY and Z limit flags.
AxisWords ReadAxisStatus();
// The axis status as the library reports it.
std::int32_t LibraryAxisStatus(std::uint16_t word);
std::int32_t XyStatus();  // 64 with the XY limit flag, else 0
std::int32_t ZStatus();

Xyz ReadPositions();
// The three result words of a command without parameters.
Xyz ReadThreeWords(PcbCommandCode code);
// A command with three parameter words and no results.
void SendThreeWords(PcbCommandCode code, const Xyz& words);
Xyz ReadSpeeds();
void SetSpeeds(const Xyz& speeds);
void SetCoordinates(const Xyz& counts);
void SetUserLimits(const Limits& limits);
void MoveXy(std::int32_t x, std::int32_t y);
void MoveZ(std::int32_t z);
void StopAxes(std::int32_t x, std::int32_t y, std::int32_t z);
void StopAll();
void SelectLookUpTable(std::int32_t table);

struct BoardStatus {
  std::uint16_t low = 0;
  std::uint16_t high = 0;
};
BoardStatus ReadBoardStatus();

struct AutoFocusStatus {
  std::uint16_t done = 0;
  std::uint16_t second = 0;
  std::uint16_t count = 0;
};
// Command 47, its three words only.
AutoFocusStatus ReadAutoFocusStatus();
// Command 47 with its samples into the sample tables (at most 1000).
AutoFocusStatus ReadAutoFocusSamples();

// ---------------------------------------------------------------- waits

enum class Axes { XY, Z };

// The wait hook asks to abort.
bool WaitAborted();
// Reads the axis status while the axes move; an abort sends the stop of
// the axes. The result is 96 after an abort, else the group's status.
std::int32_t WaitForAxes(Axes axes);
// The extra delay of wait mode n: (n x 55 - 55) ms on the tick count.
void ExtraDelay(std::int32_t wait);
// A move's result for wait mode n: wait, delay, the group's status or 96.
std::int32_t FinishMove(Axes axes, std::int32_t wait);
// Reads the auto-focus status with its samples, one wait-hook call after
// each read, until it is done (true), the hook aborts or limitMs has
// passed (false); a negative limit waits without a time limit.
bool WaitForAutoFocus(std::int64_t limitMs);

}  // namespace wendrix
