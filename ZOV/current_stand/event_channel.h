// The event channel of a current stand: turns the stand's "$" messages into
// stand event codes posted to the logical microscope's event object, and
// switches the units' report masks ("UU003") as subscribers ask for codes.
//
// Masks and remembered values are written by the caller's threads and read
// by the port's reader thread: each is one atomic word. Enable and Close
// are serialised by the channel; Process never blocks.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "logical_microscope/kyr_event_server.h"

namespace qzh2 {

// Stand event codes.
enum StandEventCode : std::int32_t {
  kEvtFocusPosition = 1,
  kEvtFocusLowerLimit = 2,
  kEvtFocusUpperLimit = 3,
  kEvtFocusState2 = 4,
  kEvtFocusState3 = 5,
  kEvtFocusState4 = 6,
  kEvtFocusState5 = 7,
  kEvtFocusState1 = 8,
  kEvtStageXPosition = 101,
  kEvtStageXState1 = 108,
  kEvtStageYPosition = 151,
  kEvtStageYState1 = 158,
  kEvtNosepieceSecondField = 201,
  kEvtNosepieceState = 202,
  kEvtNosepieceImmersionDry = 203,
  kEvtNosepieceFirstField = 204,
  kEvtObjectiveMagnification = 205,
  kEvtObjectivePhase = 206,
  kEvtObjectiveImmersion = 207,
  kEvtObjectiveIcPrism = 208,
  kEvtObjectiveSetting8 = 209,
  kEvtObjectiveSetting9 = 210,
  kEvtLampIntensity = 301,
  kEvtFilterBlock = 401,
  kEvtShutter = 402,
  kEvtTubeOptic = 501,
  kEvtTubePrism = 601,
  kEvtTopLens = 701,
  kEvtFieldDiaphragm = 801,
  kEvtApertureDiaphragm = 901,
  kEvtIcTurret = 1001,
  kEvtUnit93 = 2001,
};

// Results of Process.
inline constexpr std::int32_t kMessageHandled = 1;
inline constexpr std::int32_t kMessageUnusable = -2;
inline constexpr std::int32_t kMessageUnknown = -1;

// Posts one event to the sink (KyrEvtSetEvent).
using EventPost = std::int32_t (*)(KyrEvtObject* sink, std::int32_t code, std::int32_t value);

// One unit's report mask.
struct UnitEnabler {
  UnitEnabler(std::int32_t command, int bitCount) : maskCommand(command), bits(bitCount) {}
  const std::int32_t maskCommand;  // e.g. 71003
  const int bits;
  std::atomic<std::uint32_t> mask{0};
  // Nosepiece: the last first and second fields of message 76033 and the use
  // count of bit 1. Fluorescence: the last filter block and shutter.
  std::atomic<std::int32_t> lastFirst{-1};
  std::atomic<std::int32_t> lastSecond{-1};
  int bit1Users = 0;

  bool Has(int bit) const { return (mask.load() >> bit) & 1u; }
};

// The magnification code (0 ... 17) of a magnification text, -1 unknown.
std::int32_t MagnificationCode(std::string_view text);
// Objective setting texts of message 76033 as event values, -1 unknown.
std::int32_t PhaseCode(std::string_view text);
std::int32_t ImmersionCode(std::string_view text);
std::int32_t IcPrismCode(std::string_view text);

class EventChannel {
 public:
  static constexpr int kSlots = 13;  // slot 13 (unit 93) stays empty

  // block: where the mask lines go (its command callback and port).
  EventChannel(KyrEvtServerOps* block, KyrEvtObject* sink, EventPost post);

  // 1 when the code's unit mask changed and the stand took it, 0 when it did
  // not change, the code has no enabler, or the stand did not take it (the
  // mask then stays as it was).
  std::int32_t Enable(std::int32_t code, bool on);
  // A "$" line without its CR: 1 handled, -2 unusable, -1 unknown or
  // malformed.
  std::int32_t Process(std::string_view line);
  // Sends mask 0 for every unit whose mask is not 0.
  void SwitchAllOff();

  // The slot's enabler (1 ... 13), nullptr for an empty slot.
  const UnitEnabler* Slot(int slot) const;
  KyrEvtServerOps* block() const { return block_; }

 private:
  UnitEnabler* MutableSlot(int slot) const;
  bool SendMask(const UnitEnabler& unit, std::uint32_t mask) const;
  void Post(std::int32_t code, std::int32_t value) const;
  friend struct MessageHandlers;

  KyrEvtServerOps* block_;
  KyrEvtObject* sink_;
  EventPost post_;
  std::array<std::unique_ptr<UnitEnabler>, kSlots> slots_;
  std::mutex enableMutex_;
};

}  // namespace qzh2
