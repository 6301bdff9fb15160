// Register access, the command exchange and opening the board.
#include <cstring>

#include "ZOV/devices/Wendrix/wendrix_internal.h"
#include "platform/text.h"

namespace wendrix {

namespace {

constexpr std::uint16_t kDoneBit = 0x8000;
constexpr std::uint64_t kCommandTimeoutMs = 200;
constexpr int kIdentityLength = 127;
constexpr char kIdentityPrefix[] = "Orvia";

// The board version text: the identity from its third line on, its first
// line feed there made a blank, cut at the second.
void TakeVersion(const char* identity, char* version) {
  const char* rest = identity;
  // An identity of "Orvia\nB\nC\nD\nE" gives "C D". With fewer than two line feeds rest becomes
  // null and the version is left empty.
  for (int line = 0; line < 2 && rest != nullptr; ++line) {
    rest = std::strchr(rest, '\n');
    if (rest != nullptr) ++rest;
  }
  std::size_t n = 0;
  int feeds = 0;
  for (; rest != nullptr && rest[n] != '\0' && n < kVersionSize - 1; ++n) {
    if (rest[n] == '\n' && ++feeds == 2) break;
    version[n] = rest[n] == '\n' ? ' ' : rest[n];
  }
  version[n] = '\0';
}

}  // namespace

Module& M() {
  static Module module;
  return module;
}

BoardDriver& Driver() { return M().driver != nullptr ? *M().driver : DeviceNodeDriver(); }

void PcbWriteWord(PcbRegister reg, std::uint16_t value) {
  PcbIoRequest request{kPcbWriteWord, reg, value};
  Driver().Control(request);
}

std::uint16_t PcbReadWord(PcbRegister reg) {
  // The value starts at 0, and Control's result is not looked at, so a refused read gives 0 unless
  // the driver changed the field.
  PcbIoRequest request{kPcbReadWord, reg, 0};
  Driver().Control(request);
  return static_cast<std::uint16_t>(request.value);
}

Stopwatch::Stopwatch() : last_(Driver().TickCount()) {}

std::uint64_t Stopwatch::Elapsed() {
  const std::uint32_t now = Driver().TickCount();
  // The unsigned difference survives one wrap: from 4294967290 to 4 it is 10. Calls must therefore
  // be less than 2^32 ms apart.
  elapsed_ += static_cast<std::uint32_t>(now - last_);
  last_ = now;
  return elapsed_;
}

// Whether the board is open is fixed here, so a command built before opening stays offline even if
// it runs later.
Command::Command(PcbCommandCode code) : code_(code), online_(M().open) {}

Command& Command::Word(std::int32_t value) {
  params_.push_back(static_cast<std::uint16_t>(value));
  return *this;
}

Command& Command::Long(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  // High word first, the order in which ResultLong and the offline Params put them together:
  // 0x12345678 goes as 0x1234, then 0x5678.
  params_.push_back(static_cast<std::uint16_t>(bits >> 16));
  params_.push_back(static_cast<std::uint16_t>(bits));
  return *this;
}

Command& Command::Run() {
  if (!online_) {
    offline_ = OfflineAnswer(code_, params_);
    return *this;
  }
  if (!params_.empty()) {
    PcbWriteWord(kModeRegister, kModeData);
    for (std::uint16_t word : params_) PcbWriteWord(kDataRegister, word);
  }
  PcbWriteWord(kModeRegister, kModeCommand);
  PcbWriteWord(kDataRegister, code_);
  Stopwatch watch;
  // The mode is written again before each status read. After 200 ms without the done bit the loop
  // ends just as it does on success, and the caller is not told.
  for (;;) {
    PcbWriteWord(kModeRegister, kModeCommand);
    if ((PcbReadWord(kDataRegister) & kDoneBit) != 0 || watch.Elapsed() >= kCommandTimeoutMs) break;
  }
  // Remembers the register's mode so that NextWord switches it once. Another command run in
  // between changes the register without this object knowing, so take all results before running
  // the next one.
  mode_ = kModeCommand;
  return *this;
}

std::uint16_t Command::NextWord(std::uint16_t mode) {
  if (!online_) {
    // An offline answer that is too short reads on as 0.
    if (offline_.empty()) return 0;
    const std::uint16_t word = offline_.front();
    offline_.pop_front();
    return word;
  }
  if (mode_ != mode) {
    PcbWriteWord(kModeRegister, mode);
    mode_ = mode;
  }
  return PcbReadWord(kDataRegister);
}

std::uint16_t Command::ResultWord() { return NextWord(kModeData); }

std::int32_t Command::ResultLong() {
  const std::uint32_t high = NextWord(kModeData);
  const std::uint32_t low = NextWord(kModeData);
  return static_cast<std::int32_t>(high << 16 | low);
}

std::uint16_t Command::SampleWord() { return NextWord(kModeVideo); }

// 0 when open, also if it was open already; 3 when the driver does not open; 6 when the identity
// has another prefix.
std::int32_t PcbOpenBoard() {
  Module& m = M();
  if (m.open) return 0;
  if (!Driver().Open()) return 3;
  char identity[kIdentityLength + 1] = {};
  PcbWriteWord(kModeRegister, kModeIdentity);
  // Successive reads deliver successive characters in the low byte. The array has one byte more
  // than is read, which keeps the text terminated.
  for (int i = 0; i < kIdentityLength; ++i) identity[i] = static_cast<char>(PcbReadWord(kDataRegister) & 0xFF);
  if (std::strncmp(identity, kIdentityPrefix, sizeof kIdentityPrefix - 1) != 0) {
    Driver().Close();
    return 6;
  }
  TakeVersion(identity, m.version);
  m.open = true;
  return 0;
}

void PcbCloseBoard() {
  Module& m = M();
  if (m.open) Driver().Close();
  m.open = false;
}

// ---- positions

std::int32_t ToCounts(double user, double factor) { return plat::TruncToInt32(user / factor + kZeroCounts); }

double ToUser(std::int32_t counts, double factor) { return (static_cast<double>(counts) - kZeroCounts) * factor; }

std::int32_t OffsetCounts(double d, double factor) { return plat::TruncToInt32(d / factor); }

std::int32_t AddCounts(std::int32_t counts, std::int32_t offset) {
  // Added in 64 bits and then held to the 32-bit range: 2147483000 + 1000 gives 2147483647.
  return plat::SaturateToInt32(static_cast<std::int64_t>(counts) + offset);
}

}  // namespace wendrix
