/*
 * Turns the stand's "$" messages into numbered events and keeps the stand's report masks in step
 * with the events switched on. Enable looks up a code in one table, changes its bit in the unit's
 * slot and sends the whole mask; Process picks a handler by message number, which reads the fields
 * and posts values as the slot's bits allow. The slots are shared: Enable and SwitchAllOff change
 * them under a mutex, handlers take no lock and use the atomic members. Slot numbers, mask table
 * and enabler table have to agree.
 */
#include "ZOV/current_stand/event_channel.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "ZOV/stand_link/commands/current_stand_commands.h"

namespace qzh2 {

namespace {

namespace cmd = qzcmd;

// A code as the number of a stand message ("$71023 ...": 71023) or of the
// mask command the channel writes.
constexpr std::int32_t Number(std::string_view code) { return cmd::AsInteger(code); }

// ---- the units' report masks

struct SlotShape {
  std::int32_t maskCommand;
  // How many fields the mask command carries. It has to cover the highest bit kEnablers names for
  // the slot, since SendMask writes no bit beyond it.
  int bits;
};

// Slots 1 ... 12; slot 13 (unit 93) has no settled mask and stays empty.
constexpr std::array<SlotShape, 12> kSlotShapes = {{
    {Number(cmd::focus::kSetReportMask), 8},            // 1
    {Number(cmd::nosepiece::kSetReportMask), 8},        // 2
    {Number(cmd::stage_x::kSetReportMask), 6},          // 3
    {Number(cmd::stage_y::kSetReportMask), 6},          // 4
    {Number(cmd::lamp::kSetReportMask), 2},             // 5
    {Number(cmd::fluorescence::kSetReportMask), 1},     // 6
    {Number(cmd::tube_optic::kSetReportMask), 1},       // 7
    {Number(cmd::tube::kSetReportMask), 1},             // 8
    {Number(cmd::top_lens::kSetReportMask), 2},         // 9
    {Number(cmd::field_diaphragm::kSetReportMask), 2},  // 10
    {Number(cmd::aperture::kSetReportMask), 3},         // 11
    {Number(cmd::ic_turret::kSetReportMask), 1},        // 12
}};

// Counted from 1 in the row order of kSlotShapes: the constructor puts row 1 into slots_[0] and
// MutableSlot subtracts 1. Moving a row without its constant would send a unit's mask to another
// unit.
constexpr int kFocusSlot = 1, kNosepieceSlot = 2, kStageXSlot = 3, kStageYSlot = 4, kLampSlot = 5,
              kFluoSlot = 6, kTubeOpticSlot = 7, kTubeSlot = 8, kTopLensSlot = 9, kFieldSlot = 10,
              kApertureSlot = 11, kIcSlot = 12, kUnit93Slot = 13;

// How a code switches its bit.
enum class EnableRule {
  // One code owns the bit, so switching it off clears the bit at once.
  kPlain,
  kCountedForgetFirst,   // nosepiece bit 1, shared by 201/204/205 with a count
  kCountedForgetSecond,
  // Takes part in the same count, but has no last reported value to forget.
  kCounted,
  // Switching off either of the two codes clears the bit for both.
  kSharedForgetFirst,    // fluorescence bit 0, shared by 401/402 without a count
  kSharedForgetSecond,
};

// Ties an event code to the mask bit that makes the stand report it, and to the rule for switching
// that bit.
struct EnablerEntry {
  std::int32_t code;
  int slot;
  int bit;
  EnableRule rule = EnableRule::kPlain;
};

// Codes that name the same bit of a slot carry a counted or shared rule; all other rows have a bit
// of their own. The bits of the state codes also follow the order of the fields in the state
// lines, because State tests bit n for field n.
constexpr EnablerEntry kEnablers[] = {
    {kEvtFocusPosition, kFocusSlot, 5},
    {kEvtFocusLowerLimit, kFocusSlot, 6},
    {kEvtFocusUpperLimit, kFocusSlot, 7},
    {kEvtFocusState1, kFocusSlot, 0},
    {kEvtFocusState2, kFocusSlot, 1},
    {kEvtFocusState3, kFocusSlot, 2},
    {kEvtFocusState4, kFocusSlot, 3},
    {kEvtFocusState5, kFocusSlot, 4},
    {kEvtStageXPosition, kStageXSlot, 5},
    {kEvtStageXState1, kStageXSlot, 0},
    {104, kStageXSlot, 1},
    {105, kStageXSlot, 2},
    {106, kStageXSlot, 3},
    {107, kStageXSlot, 4},
    {kEvtStageYPosition, kStageYSlot, 5},
    {kEvtStageYState1, kStageYSlot, 0},
    {154, kStageYSlot, 1},
    {155, kStageYSlot, 2},
    {156, kStageYSlot, 3},
    {157, kStageYSlot, 4},
    {kEvtNosepieceState, kNosepieceSlot, 0},
    {kEvtNosepieceImmersionDry, kNosepieceSlot, 6},
    {kEvtNosepieceFirstField, kNosepieceSlot, 1, EnableRule::kCountedForgetFirst},
    {kEvtNosepieceSecondField, kNosepieceSlot, 1, EnableRule::kCountedForgetSecond},
    {kEvtObjectiveMagnification, kNosepieceSlot, 1, EnableRule::kCounted},
    {kEvtObjectivePhase, kNosepieceSlot, 2},
    {kEvtObjectiveImmersion, kNosepieceSlot, 3},
    {kEvtObjectiveIcPrism, kNosepieceSlot, 4},
    {kEvtObjectiveSetting8, kNosepieceSlot, 5},
    {kEvtObjectiveSetting9, kNosepieceSlot, 7},
    {kEvtLampIntensity, kLampSlot, 1},
    {kEvtFilterBlock, kFluoSlot, 0, EnableRule::kSharedForgetFirst},
    {kEvtShutter, kFluoSlot, 0, EnableRule::kSharedForgetSecond},
    {kEvtTubeOptic, kTubeOpticSlot, 0},
    {kEvtTubePrism, kTubeSlot, 0},
    {kEvtTopLens, kTopLensSlot, 1},
    {kEvtFieldDiaphragm, kFieldSlot, 1},
    {kEvtApertureDiaphragm, kApertureSlot, 2},
    {kEvtIcTurret, kIcSlot, 0},
    {kEvtUnit93, kUnit93Slot, 0},
};

// Gives null for an unknown code. Enable tests for that, but Value does not, so each code
// ValueCode returns needs a row in the table.
const EnablerEntry* FindEnabler(std::int32_t code) {
  for (const EnablerEntry& entry : kEnablers) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

// ---- message fields

bool IsSeparator(char c) { return c == ' ' || c == '\r' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Gives data.size() when only separators are left, so callers compare the result with the size
// before they index.
std::size_t SkipSeparators(std::string_view data, std::size_t pos) {
  while (pos < data.size() && IsSeparator(data[pos])) ++pos;
  return pos;
}

// An optional sign and digits from pos (no digits: 0), saturated to int32.
std::int32_t SignedNumber(std::string_view text, std::size_t pos = 0) {
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
  std::int64_t value = 0;
  for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
    // Held at 2 to the power of 32, which lies outside int32 with either sign, so the clamp below
    // still gives the right limit: "99999999999" becomes 2147483647, and with a '-' -2147483648.
    // The cap also keeps long digit runs from overflowing 64 bits.
    value = std::min<std::int64_t>(value * 10 + (text[pos] - '0'), std::int64_t{1} << 32);
  }
  if (negative) value = -value;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                           std::numeric_limits<std::int32_t>::max()));
}

// Splits " 1 3 2 PH2\r" into "1", "3", "2" and "PH2". The words are views into data and must not
// outlive it. Runs of separators give no empty words.
std::vector<std::string_view> Words(std::string_view data) {
  std::vector<std::string_view> words;
  std::size_t pos = SkipSeparators(data, 0);
  while (pos < data.size()) {
    std::size_t end = pos;
    while (end < data.size() && !IsSeparator(data[end])) ++end;
    words.push_back(data.substr(pos, end - pos));
    pos = SkipSeparators(data, end);
  }
  return words;
}

constexpr std::size_t kMaxData = 63;

}  // namespace

// ---- objective settings of message 76033

std::int32_t MagnificationCode(std::string_view text) {
  // The index in this table is the code: "2.5" becomes 250 hundredths and gives 4. Inserting a
  // value would shift the codes after it.
  static constexpr std::int32_t kHundredths[] = {0,    100,  125,  160,  250,  400,   500,   1000,  1600,
                                                 2000, 2500, 3200, 4000, 5000, 6300, 10000, 15000, 25000};
  // The text as a decimal fraction, times 100, truncated: whole part and
  // the first two decimals, exactly.
  std::size_t pos = 0;
  if (pos >= text.size() || !(IsDigit(text[pos]) || text[pos] == '.')) return -1;
  std::int64_t hundredths = 0;
  for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
    // The cap times 100 still fits into 64 bits and matches no table value, so an overlong number
    // ends as -1.
    hundredths = std::min<std::int64_t>(hundredths * 10 + (text[pos] - '0'), 1'000'000'000);
  }
  hundredths *= 100;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    // The first decimal counts tens of hundredths and the second single ones; what follows is
    // ignored, so "1.259" is read as 125 and gives 2.
    if (pos < text.size() && IsDigit(text[pos])) hundredths += 10 * (text[pos++] - '0');
    if (pos < text.size() && IsDigit(text[pos])) hundredths += text[pos++] - '0';
  }
  for (std::size_t i = 0; i < std::size(kHundredths); ++i) {
    if (kHundredths[i] == hundredths) return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::int32_t PhaseCode(std::string_view text) {
  if (text == "-") return 0;
  // "PH0" gives 1 and "PH2" gives 3, as 0 is taken by "-". Only the first digit counts.
  if (text.size() >= 3 && text.substr(0, 2) == "PH" && IsDigit(text[2])) return text[2] - '0' + 1;
  return -1;
}

std::int32_t ImmersionCode(std::string_view text) {
  if (text == "I") return 0;
  if (text == "D") return 1;
  if (text == "C") return 2;
  return -1;
}

std::int32_t IcPrismCode(std::string_view text) {
  if (text == "-") return 0;
  if (text == "H") return 1;
  // 'A' gives 2 and 'F' gives 7, after the 0 and 1 used above.
  if (text.size() == 1 && text[0] >= 'A' && text[0] <= 'F') return text[0] - 'A' + 2;
  return -1;
}

// ---- the channel

EventChannel::EventChannel(KyrEvtServerOps* block, KyrEvtObject* sink, EventPost post)
    : block_(block), sink_(sink), post_(post) {
  for (std::size_t i = 0; i < kSlotShapes.size(); ++i) {
    // A slot that is not filled here stays null. Enable, SwitchAllOff and Unit93 test for null;
    // the other handlers use their slot untested and rely on this loop.
    slots_[i] = std::make_unique<UnitEnabler>(kSlotShapes[i].maskCommand, kSlotShapes[i].bits);
  }
}

// Const, yet it hands out a writable slot, because handlers get a const channel and still update
// the last reported values.
UnitEnabler* EventChannel::MutableSlot(int slot) const {
  if (slot < 1 || slot > kSlots) return nullptr;
  return slots_[static_cast<std::size_t>(slot - 1)].get();
}

const UnitEnabler* EventChannel::Slot(int slot) const { return MutableSlot(slot); }

bool EventChannel::SendMask(const UnitEnabler& unit, std::uint32_t mask) const {
  if (block_ == nullptr || block_->channelCommand == nullptr) return false;
  std::string line = std::to_string(unit.maskCommand);
  // Bit 0 goes first: a focus mask with only bit 5 set is written as " 0 0 0 0 0 1 0 0". The stand
  // gets the full mask each time, not just the changed bit.
  for (int bit = 0; bit < unit.bits; ++bit) line += (mask >> bit) & 1u ? " 1" : " 0";
  line += '\r';
  // The cast has to match the real signature of the function stored in the block.
  const auto command = reinterpret_cast<std::int32_t (*)(void*, const char*)>(block_->channelCommand);
  return command(block_->port, line.c_str()) == 1;
}

void EventChannel::Post(std::int32_t code, std::int32_t value) const {
  if (post_ != nullptr) post_(sink_, code, value);
}

// Gives 1 only when the mask changed and the command succeeded. 0 covers an unknown code, an empty
// slot and a failed command, but also a request that changes nothing, so it does not by itself
// mean an error.
std::int32_t EventChannel::Enable(std::int32_t code, bool on) {
  const EnablerEntry* entry = FindEnabler(code);
  if (entry == nullptr) return 0;
  UnitEnabler* unit = MutableSlot(entry->slot);
  if (unit == nullptr) return 0;

  // Held until the command has been sent, so two callers cannot lose each other's bits and masks
  // go out in the order they were stored.
  std::lock_guard<std::mutex> lock(enableMutex_);
  const std::uint32_t bit = 1u << entry->bit;
  const std::uint32_t before = unit->mask.load();
  const int usersBefore = unit->bit1Users;
  std::uint32_t after = before;
  const bool counted = entry->rule == EnableRule::kCounted || entry->rule == EnableRule::kCountedForgetFirst ||
                       entry->rule == EnableRule::kCountedForgetSecond;
  // With codes 201 and 204 on one bit: 201 on makes the count 1 and sends the mask, 204 on makes
  // it 2 and sends nothing, 201 off makes it 1 and sends nothing, 204 off makes it 0 and clears
  // the bit.
  if (counted) {
    // The count never goes below 0: a switch-off without users changes nothing.
    if (on && ++unit->bit1Users == 1) after |= bit;
    if (!on && unit->bit1Users > 0 && --unit->bit1Users == 0) after &= ~bit;
  } else {
    after = on ? before | bit : before & ~bit;
  }
  if (after == before) return 0;

  // Stored before sending, so a message that arrives while the command is still running already
  // finds the new bit.
  unit->mask.store(after);
  if (!SendMask(*unit, after)) {
    // Mask and count go back together. With the count left at 1, a repeated switch-on would raise
    // it to 2 and never send the mask.
    unit->mask.store(before);
    unit->bit1Users = usersBefore;
    return 0;
  }
  if (!on) {
    // A cleared bit forgets what its code last reported, so the next message
    // reports it again.
    if (entry->rule == EnableRule::kCountedForgetFirst || entry->rule == EnableRule::kSharedForgetFirst) {
      unit->lastFirst.store(-1);
    }
    if (entry->rule == EnableRule::kCountedForgetSecond || entry->rule == EnableRule::kSharedForgetSecond) {
      unit->lastSecond.store(-1);
    }
  }
  return 1;
}

void EventChannel::SwitchAllOff() {
  std::lock_guard<std::mutex> lock(enableMutex_);
  for (const auto& unit : slots_) {
    // Units with no bit set get no command.
    if (unit == nullptr || unit->mask.load() == 0) continue;
    SendMask(*unit, 0);
    // Cleared whatever the command returned, so handlers that test the mask from now on find no
    // bit set.
    unit->mask.store(0);
  }
}

// ---- message handlers

struct MessageHandlers {
  using Handler = std::int32_t (*)(const EventChannel&, std::int32_t message, std::string_view data);

  // One signed number, posted when its bit is set.
  static std::int32_t Value(const EventChannel& channel, std::int32_t message, std::string_view data) {
    // The result is not tested for null, as each code ValueCode can return has a row in kEnablers.
    const EnablerEntry* entry = FindEnabler(ValueCode(message));
    const UnitEnabler* unit = channel.Slot(entry->slot);
    // Data without digits counts as 0 here; only positions are checked beforehand.
    const std::int32_t value = SignedNumber(data, SkipSeparators(data, 0));
    if (unit->Has(entry->bit)) channel.Post(entry->code, value);
    return kMessageHandled;
  }

  // A position: the data starts with a digit or '-'.
  static std::int32_t Position(const EventChannel& channel, std::int32_t message, std::string_view data) {
    const std::size_t pos = SkipSeparators(data, 0);
    // A leading '+' is refused as well, although SignedNumber would accept it.
    if (pos >= data.size() || !(IsDigit(data[pos]) || data[pos] == '-')) return kMessageUnusable;
    return Value(channel, message, data);
  }

  // State lines: every character but the separators is one field.
  static std::int32_t State(const EventChannel& channel, std::int32_t message, std::string_view data) {
    // Entry n is the code for field n and belongs to bit n of the slot: the second X field posts
    // 104, which kEnablers puts on bit 1.
    static constexpr std::int32_t kFocus[] = {8, 4, 5, 6, 7};
    static constexpr std::int32_t kStageX[] = {108, 104, 105, 106, 107};
    static constexpr std::int32_t kStageY[] = {158, 154, 155, 156, 157};
    const bool focus = message == Number(cmd::focus::kState);
    const bool stageX = message == Number(cmd::stage_x::kState);
    const std::int32_t* codes = focus ? kFocus : stageX ? kStageX : kStageY;
    const UnitEnabler* unit = channel.Slot(focus ? kFocusSlot : stageX ? kStageXSlot : kStageYSlot);
    int field = 0;
    for (char c : data) {
      if (IsSeparator(c)) continue;
      if (field == 5) break;
      // Fields are single characters, so "102" and "1 0 2" both give 1, 0 and 2. A character below
      // '0', such as '-', is posted as -1.
      if (unit->Has(field)) channel.Post(codes[field], c < '0' ? -1 : c - '0');
      // Counts fields whose bit is off too, otherwise later fields would be posted under the wrong
      // code.
      ++field;
    }
    return kMessageHandled;
  }

  // Focus limits: posted when either limit bit (6 or 7) is set.
  static std::int32_t FocusLimit(const EventChannel& channel, std::int32_t message, std::string_view data) {
    const UnitEnabler* unit = channel.Slot(kFocusSlot);
    const std::int32_t value = SignedNumber(data, SkipSeparators(data, 0));
    if (unit->Has(6) || unit->Has(7)) {
      channel.Post(message == Number(cmd::focus::kLowerLimit) ? kEvtFocusLowerLimit : kEvtFocusUpperLimit, value);
    }
    return kMessageHandled;
  }

  static std::int32_t NosepieceState(const EventChannel& channel, std::int32_t, std::string_view data) {
    const UnitEnabler* unit = channel.Slot(kNosepieceSlot);
    // Tested before the data is split, so a line that is too short is called unusable only while
    // the event is on.
    if (!unit->Has(0)) return kMessageHandled;
    const std::vector<std::string_view> words = Words(data);
    if (words.size() < 2) return kMessageUnusable;
    channel.Post(kEvtNosepieceState, SignedNumber(words[1]));
    return kMessageHandled;
  }

  static std::int32_t ImmersionDry(const EventChannel& channel, std::int32_t, std::string_view data) {
    const std::size_t pos = SkipSeparators(data, 0);
    // Data without a character gives '\0' and so falls under unusable.
    const char c = pos < data.size() ? data[pos] : '\0';
    if (c != 'D' && c != 'I') return kMessageUnusable;
    if (channel.Slot(kNosepieceSlot)->Has(6)) channel.Post(kEvtNosepieceImmersionDry, c == 'D' ? 1 : 0);
    return kMessageHandled;
  }

  // The objective in the light path and one of its settings.
  static std::int32_t ObjectiveSetting(const EventChannel& channel, std::int32_t, std::string_view data) {
    UnitEnabler* unit = channel.MutableSlot(kNosepieceSlot);
    // Leaves out bits 0 and 6, which belong to the state and the immersion messages. One set bit
    // is enough to post all parts of the message, not only the part that bit stands for.
    constexpr std::uint32_t kAnyBit = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 7);
    if ((unit->mask.load() & kAnyBit) == 0) return kMessageHandled;
    const std::vector<std::string_view> words = Words(data);
    // For " 1 3 2 PH2" this posts 1 and then 3, each if it changed, and the switch below posts
    // phase code 3. Settings are posted every time, changed or not.
    PostIfChanged(channel, words, 0, unit->lastFirst, kEvtNosepieceFirstField);
    PostIfChanged(channel, words, 1, unit->lastSecond, kEvtNosepieceSecondField);
    // A shorter message has still reported its first two fields by now.
    if (words.size() < 4) return kMessageHandled;
    const std::string_view value = words[3];
    switch (SignedNumber(words[2])) {
      case 1: channel.Post(kEvtObjectiveMagnification, MagnificationCode(value)); break;
      case 2: channel.Post(kEvtObjectivePhase, PhaseCode(value)); break;
      case 3: channel.Post(kEvtObjectiveImmersion, ImmersionCode(value)); break;
      case 4: channel.Post(kEvtObjectiveIcPrism, IcPrismCode(value)); break;
      case 8: channel.Post(kEvtObjectiveSetting8, SignedNumber(value)); break;
      case 9: channel.Post(kEvtObjectiveSetting9, SignedNumber(value)); break;
      default: break;
    }
    return kMessageHandled;
  }

  // Filter block (word 1) and shutter (word 3), each when it changed.
  static std::int32_t Fluorescence(const EventChannel& channel, std::int32_t, std::string_view data) {
    UnitEnabler* unit = channel.MutableSlot(kFluoSlot);
    if (!unit->Has(0)) return kMessageHandled;
    const std::vector<std::string_view> words = Words(data);
    PostIfChanged(channel, words, 0, unit->lastFirst, kEvtFilterBlock);
    PostIfChanged(channel, words, 2, unit->lastSecond, kEvtShutter);
    return kMessageHandled;
  }

  // Unit 93: its slot is never filled, so its message cannot be used.
  static std::int32_t Unit93(const EventChannel& channel, std::int32_t, std::string_view data) {
    const UnitEnabler* unit = channel.Slot(kUnit93Slot);
    if (unit == nullptr) return kMessageUnusable;
    const std::size_t pos = SkipSeparators(data, 0);
    const bool digits = pos < data.size() && (IsDigit(data[pos]) || data[pos] == '-' || data[pos] == '+');
    if (unit->Has(0)) channel.Post(kEvtUnit93, digits ? SignedNumber(data, pos) : -1);
    return kMessageHandled;
  }

  static void PostIfChanged(const EventChannel& channel, const std::vector<std::string_view>& words, std::size_t index,
                            std::atomic<std::int32_t>& last, std::int32_t code) {
    if (index >= words.size()) return;
    const std::int32_t value = SignedNumber(words[index]);
    // Negative values are neither posted nor stored, which keeps -1 free as the mark for "nothing
    // reported yet" that Enable sets when it clears a bit.
    if (value < 0 || value == last.load()) return;
    last.store(value);
    channel.Post(code, value);
  }

  static std::int32_t ValueCode(std::int32_t message) {
    switch (message) {
      case Number(cmd::focus::kPosition): return kEvtFocusPosition;
      case Number(cmd::stage_x::kPosition): return kEvtStageXPosition;
      case Number(cmd::stage_y::kPosition): return kEvtStageYPosition;
      case Number(cmd::lamp::kIntensity): return kEvtLampIntensity;
      case Number(cmd::tube_optic::kPosition): return kEvtTubeOptic;
      case Number(cmd::tube::kPrismPosition): return kEvtTubePrism;
      case Number(cmd::top_lens::kPosition): return kEvtTopLens;
      case Number(cmd::field_diaphragm::kPosition): return kEvtFieldDiaphragm;
      case Number(cmd::aperture::kPosition): return kEvtApertureDiaphragm;
      // A message newly given to Value in Find needs its own case above, or it would be posted as
      // the IC turret's event.
      default: return kEvtIcTurret;  // the IC turret's position
    }
  }

  static Handler Find(std::int32_t message) {
    switch (message) {
      case Number(cmd::focus::kPosition):
      case Number(cmd::stage_x::kPosition):
      case Number(cmd::stage_y::kPosition): return &Position;
      case Number(cmd::lamp::kIntensity):
      case Number(cmd::tube_optic::kPosition):
      case Number(cmd::tube::kPrismPosition):
      case Number(cmd::top_lens::kPosition):
      case Number(cmd::field_diaphragm::kPosition):
      case Number(cmd::aperture::kPosition):
      case Number(cmd::ic_turret::kPosition): return &Value;
      case Number(cmd::focus::kState):
      case Number(cmd::stage_x::kState):
      case Number(cmd::stage_y::kState): return &State;
      case Number(cmd::focus::kLowerLimit):
      case Number(cmd::focus::kUpperLimit): return &FocusLimit;
      case Number(cmd::nosepiece::kState): return &NosepieceState;
      case Number(cmd::nosepiece::kImmersionDry): return &ImmersionDry;
      case Number(cmd::nosepiece::kObjectiveSetting): return &ObjectiveSetting;
      case Number(cmd::fluorescence::kFilterBlock): return &Fluorescence;
      case Number(cmd::unit93::kCommand004): return &Unit93;
      default: return nullptr;
    }
  }
};

std::int32_t EventChannel::Process(std::string_view line) {
  // Unknown means that no handler took the line; unusable means that a handler was found but could
  // not use the data.
  if (line.empty() || line[0] != '$') return kMessageUnknown;
  std::size_t pos = 1;
  std::int64_t message = 0;
  while (pos < line.size() && IsDigit(line[pos]) && message < 1'000'000'000) message = message * 10 + (line[pos++] - '0');
  // Refuses "$" without digits, a number of 0, and a number that still has digits left where the
  // loop stopped.
  if (pos == 1 || message <= 0 || (pos < line.size() && IsDigit(line[pos]))) return kMessageUnknown;
  const MessageHandlers::Handler handler = MessageHandlers::Find(static_cast<std::int32_t>(message));
  if (handler == nullptr) return kMessageUnknown;
  // For "$71023 1500\r" the handler gets " 1500\r" and posts 1500 as the focus position if bit 5
  // is set. When the line ends right after the number, pos equals its size and substr gives empty
  // data instead of throwing.
  return handler(*this, static_cast<std::int32_t>(message), line.substr(pos, kMaxData));
}

}  // namespace qzh2
