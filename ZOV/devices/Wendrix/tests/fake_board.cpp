/*
 * Plays the board's side of the register protocol for the tests. Control takes each request: a
 * mode word decides whether the data register carries identity text, parameters and results, a
 * command with its status, or video samples. Parameters queue up until a command code is written;
 * Execute then logs them, consumes them, changes the simulated state and queues the results for
 * later reads. Moves and auto-focus runs advance by status commands rather than by time, so a test
 * fixes their length as a number of reads.
 */
#include "ZOV/devices/Wendrix/tests/fake_board.h"

#include <algorithm>

namespace wendrixtest {

using wendrix::kDataRegister;
using wendrix::kModeRegister;
using wendrix::kPcbReadWord;
using wendrix::kPcbWriteWord;

namespace {

constexpr std::uint16_t kModeIdentity = 0x4000;
constexpr std::uint16_t kModeCommand = 0x4080;
constexpr std::uint16_t kModeData = 0x4081;
constexpr std::uint16_t kModeVideo = 0x4082;
// The count value that stands for user position 0 on each axis after construction.
constexpr std::int64_t kZeroCounts = 8000000;

}  // namespace

FakeBoard::FakeBoard() {
  const std::int64_t travels[3] = {1000000, 1000000, 2000000};
  for (int i = 0; i < 3; ++i) {
    // For X this gives travel 1000000, physical 500000 and offset 7500000, so the counter starts
    // at 8000000.
    axes[i].travel = travels[i];
    axes[i].physical = travels[i] / 2;
    axes[i].offset = kZeroCounts - travels[i] / 2;  // user position 0 in the middle
  }
}

bool FakeBoard::Open() {
  // A failed open is not counted, so opens holds the successful ones.
  if (!present) return false;
  ++opens;
  isOpen = true;
  return true;
}

void FakeBoard::Close() {
  ++closes;
  isOpen = false;
}

bool FakeBoard::Control(wendrix::PcbIoRequest& request) {
  // Counting and logging come before the open check, so a request to a closed board still leaves a
  // trace that tests can look for.
  ++requests;
  transfers.push_back(request);
  if (!isOpen) return false;
  const auto value = static_cast<std::uint16_t>(request.value);
  if (request.operation == kPcbWriteWord && request.reg == kModeRegister) {
    mode_ = value;
    // Selecting the identity mode again restarts the text. Queued parameters and results survive a
    // mode change, which the protocol needs because it switches modes between writing parameters,
    // the command and reading results.
    if (mode_ == kModeIdentity) identityIndex_ = 0;
    return true;
  }
  if (request.reg != kDataRegister) return false;
  if (request.operation == kPcbWriteWord) {
    // A data write in another mode is accepted and dropped.
    if (mode_ == kModeData) params_.push_back(value);
    if (mode_ == kModeCommand) Execute(value);
    return true;
  }
  if (request.operation != kPcbReadWord) return false;
  std::uint16_t word = 0;
  switch (mode_) {
    case kModeIdentity:
      // Past the end of the text the reads give 0. The cast to unsigned char keeps a character
      // above 0x7F from being sign-extended into the high byte.
      word = identityIndex_ < identity.size() ? static_cast<unsigned char>(identity[identityIndex_]) : 0;
      ++identityIndex_;
      break;
    case kModeCommand:
      // Reading the status does not use it up; it stays the same until the next command.
      word = commandStatus_;
      break;
    case kModeData:
      // An empty queue reads as 0 and the request still succeeds, so reading too many results
      // shows up as zeros, not as a failure.
      if (!results_.empty()) {
        word = results_.front();
        results_.pop_front();
      }
      break;
    case kModeVideo:
      word = videoSample(videoCode_, videoIndex_++);
      break;
    default:
      break;
  }
  request.value = word;
  return true;
}

std::vector<Executed> FakeBoard::Commands(std::uint16_t code) const {
  std::vector<Executed> found;
  for (const Executed& e : executed)
    if (e.code == code) found.push_back(e);
  return found;
}

std::vector<std::uint16_t> FakeBoard::Codes() const {
  std::vector<std::uint16_t> codes;
  for (const Executed& e : executed) codes.push_back(e.code);
  return codes;
}

// Takes the next parameter from the front; a missing one counts as 0, so a command sent with too
// few words still executes.
std::uint16_t FakeBoard::ParamWord() {
  if (params_.empty()) return 0;
  const std::uint16_t w = params_.front();
  params_.pop_front();
  return w;
}

std::int32_t FakeBoard::ParamLong() {
  // The high word is taken in a statement of its own because the operands of | have no fixed
  // evaluation order. Words 0x007A and 0x1200 give 8000000.
  const std::uint32_t high = ParamWord();
  return static_cast<std::int32_t>(high << 16 | ParamWord());
}

void FakeBoard::ResultLong(std::int32_t v) {
  const auto bits = static_cast<std::uint32_t>(v);
  ResultWord(static_cast<std::uint16_t>(bits >> 16));
  ResultWord(static_cast<std::uint16_t>(bits));
}

// Turns counts into physical steps: 8001280 with an offset of 7500000 gives target 501280. The
// position itself does not change until FinishMove, so a position read during the move gives the
// starting point.
void FakeBoard::StartMove(int axis, std::int32_t counts) {
  FakeAxis& a = axes[axis];
  a.target = counts - a.offset;
  a.moving = true;
  a.readsLeft = moveReads;
  a.switches = 0;
}

void FakeBoard::FinishMove(int axis) {
  FakeAxis& a = axes[axis];
  a.moving = false;
  // A target outside the travel ends at the nearer end: 13300000 on an axis of 1000000 stops at
  // 1000000 with switch bit 0x04. A target exactly at either end sets no switch.
  a.physical = std::clamp<std::int64_t>(a.target, 0, a.travel);
  a.switches = a.target < 0 ? 0x01 : a.target > a.travel ? 0x04 : 0;
  // A user limit that is enabled learns the end switch the axis stopped at.
  auto& limit = limits[static_cast<std::size_t>(axis * 2 + (a.switches == 0x04 ? 1 : 0))];
  // Must follow the clamp, since Counts() has to be the counter value at the switch. Slots 2 *
  // axis and 2 * axis + 1 hold the lower and upper limit.
  if (a.switches != 0 && limit.first == 1) limit.second = a.Counts();
}

// With moveReads at 2 the first status read leaves the axis moving and the second ends the move; 0
// and 1 both end it at the first read.
void FakeBoard::AdvanceMoves() {
  for (int i = 0; i < 3; ++i)
    if (axes[i].moving && --axes[i].readsLeft <= 0) FinishMove(i);
}

std::uint16_t FakeBoard::StatusWord(int axis) const {
  const FakeAxis& a = axes[axis];
  return static_cast<std::uint16_t>((a.moving ? 0x100 : 0) | a.switches | a.extraStatus);
}

void FakeBoard::AutoFocusResults() {
  // With no run in progress the results count as done at once.
  bool done = !autoFocusRunning_;
  // The test for a positive count comes before the decrement, so a run started with -1 or 0 never
  // finishes. Started with 2, it is busy at the first read and done at the second.
  if (autoFocusRunning_ && autoFocusReadsLeft_ > 0 && --autoFocusReadsLeft_ == 0) {
    autoFocusRunning_ = false;
    done = true;
  }
  ResultWord(done ? 1 : 0);
  ResultWord(done ? autoFocusSecond : 7);
  ResultWord(done ? autoFocusCount : 9);
  if (!done) return;
  for (const FakeSample& s : samples) {
    // Scores go out low word first, unlike the position after them, which goes high word first;
    // each sample takes five words.
    ResultWord(static_cast<std::uint16_t>(s.score));
    ResultWord(static_cast<std::uint16_t>(s.score >> 16));
    ResultWord(static_cast<std::uint16_t>(s.score >> 32));
    ResultLong(s.position);
  }
}

void FakeBoard::Execute(std::uint16_t code) {
  // Logged before the handlers below consume the parameters. The tick is copied without a clock
  // reading, so logging costs no time.
  executed.push_back({code, std::vector<std::uint16_t>(params_.begin(), params_.end()), clock_});
  // Results left unread from the previous command must not be taken for those of this one.
  results_.clear();
  // The status echoes the code, with bit 15 as the done bit: 45 gives 0x802D, or 0x002D when
  // commandsDone is false. The command is carried out either way.
  commandStatus_ = static_cast<std::uint16_t>(commandsDone ? 0x8000 | code : code);
  auto threeWords = [&](std::array<std::uint16_t, 3>& into) {
    for (std::uint16_t& w : into) w = ParamWord();
  };
  auto giveWords = [&](const std::array<std::uint16_t, 3>& from) {
    for (std::uint16_t w : from) ResultWord(w);
  };
  switch (code) {
    case 2:
    case 46:
      for (int i = 0; i < 3; ++i) StartMove(i, ParamLong());
      if (code == 46) {
        autoFocusRunning_ = true;
        autoFocusReadsLeft_ = autoFocusReads;
      }
      break;
    case 16:
      StartMove(0, ParamLong());
      StartMove(1, ParamLong());
      break;
    case 19:
      StartMove(2, ParamLong());
      break;
    case 4:
      // Advancing before reporting means the read that ends a move already shows the axis stopped,
      // with its switch bits.
      AdvanceMoves();
      for (int i = 0; i < 3; ++i) ResultWord(StatusWord(i));
      break;
    case 5:
      for (const FakeAxis& a : axes) ResultLong(a.Counts());
      break;
    case 6:
      for (const auto& limit : limits) ResultLong(limit.second);
      break;
    case 7:
      ResultLong(static_cast<std::int32_t>(static_cast<std::uint32_t>(statusHigh) << 16 | statusLow));
      break;
    case 8:
      threeWords(backlash);
      break;
    case 9:
      threeWords(speeds);
      break;
    case 10:
      threeWords(ramps);
      break;
    case 11:
      threeWords(joystickSense);
      break;
    case 12:
      // New coordinates; the user limits stay where they are on the axis.
      for (int i = 0; i < 3; ++i) {
        // The offset is chosen so that the unmoved axis now counts what was sent. At physical
        // 500000, a sent 0 changes the offset from 7500000 to -500000, and a limit of 8100000
        // becomes 100000.
        const std::int64_t offset = ParamLong() - axes[i].physical;
        for (int k = 0; k < 2; ++k) {
          auto& limit = limits[static_cast<std::size_t>(2 * i + k)].second;
          limit = static_cast<std::int32_t>(limit + (offset - axes[i].offset));
        }
        // Stored only after both limits are shifted, because the shift needs the old offset.
        axes[i].offset = offset;
      }
      break;
    case 13:
      for (auto& limit : limits) {
        limit.first = ParamWord();
        limit.second = ParamLong();
      }
      break;
    case 15:
      // One word per axis in the order X, Y, Z. A stopped axis keeps the position it had before
      // the move, since only FinishMove changes it.
      for (FakeAxis& a : axes)
        if (ParamWord() == 1) a.moving = false;
      break;
    case 27: {
      lampChannel = ParamWord();
      lamps[lampChannel] = ParamWord();
      break;
    }
    case 28:
      ResultWord(lampChannel);
      break;
    case 29:
      // A lamp that was never set reads as 0, because the map creates the entry on access.
      ResultWord(lamps[ParamWord()]);
      break;
    case 30:
      autoFocusRunning_ = true;
      autoFocusReadsLeft_ = autoFocusReads;
      break;
    case 33: {
      // Called once, so the three words, low word first, belong to the same score.
      const std::uint64_t s = score();
      ResultWord(static_cast<std::uint16_t>(s));
      ResultWord(static_cast<std::uint16_t>(s >> 16));
      ResultWord(static_cast<std::uint16_t>(s >> 32));
      ResultLong(scoreSecond);
      break;
    }
    case 35:
      videoCode_ = ParamWord();
      videoIndex_ = 0;
      break;
    case 36:
      for (FakeAxis& a : axes) a.moving = false;
      autoFocusRunning_ = false;
      break;
    case 40:
      giveWords(backlash);
      break;
    case 41:
      giveWords(speeds);
      break;
    case 42:
      giveWords(ramps);
      break;
    case 43:
      giveWords(joystickSense);
      break;
    case 44:
      giveWords(joystick);
      break;
    case 45: {
      const std::uint16_t axis = ParamWord();
      const std::uint16_t index = ParamWord();
      // Entries exist for axis 3 alone; another axis or an index past the table gives two zeros.
      const bool known = axis == 3 && index < speedTable.size();
      ResultWord(known ? speedTable[index].first : 0);
      ResultWord(known ? speedTable[index].second : 0);
      break;
    }
    case 47:
      AutoFocusResults();
      break;
    case 48:
      ResultWord(focusStatus);
      break;
    case 52:
      lookUpTable = ParamWord();
      break;
    case 56:
      autoFocusMode = ParamWord();
      break;
    default:  // 3, 14, 31, 34, 38, 39: taken as they come
      break;
  }
  // Surplus parameters are dropped here, or they would be read as the first words of the next
  // command.
  params_.clear();
}

}  // namespace wendrixtest
