/*
 * Turns the stand's reply texts into typed values. A parser typically wraps the data in a
 * WholeReply with the field count its command answers, compares the echoed arguments with those
 * the caller asked for, then converts the remaining fields by number or by table index. Failure
 * travels as an empty optional, from a single field lookup up to the parser's own result, so
 * callers have one case to handle. Nothing is kept between calls, so the parsers can run in any
 * order.
 */
#include "ZOV/current_stand/stand_replies.h"

#include <algorithm>

#include "ZOV/stand_link/stand_codec.h"

namespace qzh2 {

namespace {

using qzlink::WholeReply;

// The position of a character here is its value, so a letter lookup in this table yields the digit
// itself.
constexpr std::string_view kDigits = "0123456789";
constexpr std::size_t kUnitDigits = 2;
constexpr std::size_t kFilterNameLength = 3;
constexpr std::int32_t kCondenserSetGroup = 4;
constexpr std::size_t kCondenserSetBits = 16;
constexpr std::int32_t kMaxFourBitSet = 15;
constexpr std::size_t kGroupNumbers = 16;

// An absent index passes through as nullopt, so parsers can return a failed table lookup directly.
std::optional<std::int32_t> AsSlot(std::optional<std::size_t> index) {
  if (!index) return std::nullopt;
  return static_cast<std::int32_t>(*index);
}

// A filter's name directly followed by its type digit.
std::optional<FilterName> NameAndType(std::optional<std::string_view> field) {
  // One to three name characters plus the digit make 2 to 4 in all: "AB1" gives the name "AB" and
  // type 1, while a lone "1" has no name and is refused.
  if (!field || field->size() < 2 || field->size() > kFilterNameLength + 1) return std::nullopt;
  const char type = field->back();
  if (type != '0' && type != '1') return std::nullopt;
  const std::string name(field->substr(0, field->size() - 1));
  return FilterName{name, type == '1' ? 1 : 0, name};
}

}  // namespace

std::optional<UnitPresence> ParseUnitList(std::string_view data) {
  const WholeReply reply(data, WholeReply::kAnyFields);
  if (!reply) return std::nullopt;
  UnitPresence present{};
  // Field 0 is the stand's name, so the units start at field 1.
  for (std::size_t i = 1; i < reply.size(); ++i) {
    const std::optional<std::int32_t> unit = reply.Number(i);
    // The width is checked beside the value, because "076" or "7" may be a number but is no
    // two-digit unit.
    if (!unit || reply.Field(i)->size() != kUnitDigits) return std::nullopt;
    const auto listed = std::find(kListedUnits.begin(), kListedUnits.end(), *unit);
    // A unit outside the list is skipped and does not spoil the reply. Unit 76 is the fourth
    // listed one and sets present[3]; a unit named twice sets the same flag again.
    if (listed != kListedUnits.end()) present[static_cast<std::size_t>(listed - kListedUnits.begin())] = true;
  }
  return present;
}

std::optional<std::string> ParseText(std::string_view data) {
  if (!WholeReply(data, WholeReply::kAnyFields)) return std::nullopt;
  return std::string(data);
}

std::optional<std::vector<std::int32_t>> ParseStateWord(std::string_view data, std::size_t entries) {
  const WholeReply reply(data, WholeReply::kAnyFields);
  // `entries` is only a lower bound: further fields are read as well, so the result can be longer
  // than asked for.
  if (reply.size() < entries) return std::nullopt;
  std::vector<std::int32_t> word;
  for (std::size_t i = 0; i < reply.size(); ++i) {
    const std::optional<std::int32_t> digit = AsSlot(reply.Letter(i, kDigits));
    if (!digit) return std::nullopt;
    word.push_back(*digit);
  }
  return word;
}

std::optional<std::int32_t> ParseImmersion(std::string_view data) { return AsSlot(WholeReply(data, 1).Letter(0, "ID")); }

std::optional<bool> ParseSwitch(std::string_view data) {
  const std::optional<std::size_t> on = WholeReply(data, 1).Letter(0, "01");
  if (!on) return std::nullopt;
  return *on == 1;
}

std::optional<TurretIdentity> ParseTurretIdentity(std::string_view data) {
  const WholeReply reply(data, 2);
  const std::optional<std::int32_t> type = reply.Number(0);
  const std::optional<std::int32_t> positions = reply.Number(1);
  if (!type || !positions) return std::nullopt;
  // An unknown type does not refuse the reply: type 3 with 6 positions gives {0, 6}.
  return TurretIdentity{*type == 1 || *type == 2 ? *type : 0, *positions};
}

std::optional<std::int32_t> ParseObjectiveSetting(std::string_view data, std::int32_t turret, std::int32_t position,
                                                  std::int32_t setting) {
  const WholeReply reply(data, 4);
  // The echo ties the reply to its question; without it the value of another position or setting
  // could land in this slot.
  if (!reply.Echo(0, turret) || !reply.Echo(1, position) || !reply.Echo(2, setting)) return std::nullopt;
  switch (setting) {
    // Settings 1 and 2 are looked up as whole texts, 3, 4 and 7 as single letters. "2.5" is entry
    // 4 of kMagnifications, so its slot value is 4.
    case 1: return AsSlot(reply.Code(3, kMagnifications));
    case 2: return AsSlot(reply.Code(3, kPhases));
    case 3: return AsSlot(reply.Letter(3, kImmersionCodes));
    case 4: return AsSlot(reply.Letter(3, kPrismLetters));
    case 7: return AsSlot(reply.Letter(3, kConTopCodes));
    default: return reply.Number(3);
  }
}

std::optional<std::int32_t> ParseCondenserSet(std::string_view data, std::int32_t position) {
  const WholeReply reply(data, 3);
  const std::optional<std::string_view> bits = reply.Field(2);
  if (!reply.Echo(0, position) || !reply.Echo(1, kCondenserSetGroup) || !qzlink::IsWord(bits.value_or(""), kCondenserSetBits, "01"))
    return std::nullopt;
  std::int32_t set = 0;
  // The first digit weighs most: a word ending in 0101 gives 5. Sixteen digits reach at most
  // 65535, which fits the 32-bit sum.
  for (const char bit : *bits) set = set * 2 + (bit - '0');
  return set >= 1 && set <= kMaxFourBitSet ? set : 1;
}

std::optional<std::int32_t> ParseCondenserCode(std::string_view data) {
  const std::optional<std::int32_t> code = qzlink::WholeNumber(data);
  if (!code || *code < -1 || *code > 3) return std::nullopt;
  // The range check above keeps the shift between 0 and 3, so code 3 gives 8. The code -1 is
  // handed on as it is, since a shift by a negative count is undefined.
  return *code == -1 ? -1 : 1 << *code;
}

std::optional<std::array<std::int32_t, 5>> ParseCondenserGroup(std::string_view data, std::int32_t position,
                                                               std::int32_t group) {
  const WholeReply reply(data, 2 + kGroupNumbers);
  if (!reply.Echo(0, position) || !reply.Echo(1, group)) return std::nullopt;
  std::array<std::int32_t, 5> slots{};
  for (std::size_t i = 2; i < reply.size(); ++i) {
    const std::optional<std::int32_t> number = reply.Number(i);
    if (!number) return std::nullopt;
    // With 18 fields the last five begin at field 13, which goes to slots[0], and field 17 goes to
    // slots[4]. Fields 2 to 12 are dropped, but each must still be a number.
    if (i >= reply.size() - slots.size()) slots[i - (reply.size() - slots.size())] = *number;
  }
  return slots;
}

std::optional<std::int32_t> ParseFilterBlock(std::string_view data) {
  const WholeReply reply(data, 3);
  // The shutter is not returned, yet it must be a number for the reply to count; the second field
  // is not looked at.
  if (!reply.Number(2)) return std::nullopt;
  return reply.Number(0);
}

std::optional<ShutterMode> ParseShutterMode(std::string_view data) {
  const WholeReply reply(data, 3);
  struct Pair {
    std::int32_t codes[2];
    std::int32_t settings[2];
  };
  // Row i belongs to field i, and a code's place in its pair picks the setting: the reply "0 4 6"
  // gives 1, 4, 6.
  static constexpr Pair kPairs[] = {{{0, 1}, {1, 2}}, {{2, 4}, {3, 4}}, {{5, 6}, {5, 6}}};
  std::int32_t settings[3] = {};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::optional<std::int32_t> code = reply.Number(i);
    const Pair& pair = kPairs[i];
    // An empty optional differs from every number, so this test also refuses a field that did not
    // parse.
    if (code != pair.codes[0] && code != pair.codes[1]) return std::nullopt;
    settings[i] = pair.settings[code == pair.codes[0] ? 0 : 1];
  }
  return ShutterMode{settings[0], settings[1], settings[2]};
}

std::optional<FluorescenceState> ParseFluorescenceState(std::string_view data) {
  const WholeReply reply(data, 3);
  const std::optional<std::int32_t> state = reply.Number(0);
  const std::optional<std::int32_t> value = reply.Number(2);
  if (!state || !value) return std::nullopt;
  return FluorescenceState{*state, std::string(*reply.Field(1)), *value};
}

// `index` counts from 1 and the stand from 0: asking for entry 5 expects the echo 4 and a last
// number of at least 4.
std::optional<FilterEntry> ParseFilterEntry(std::string_view data, std::int32_t index) {
  const WholeReply reply(data, 3);
  const std::optional<std::int32_t> last = reply.Number(0);
  const std::optional<FilterName> name = NameAndType(reply.Field(2));
  // The last entry is at least the one asked for, and one can count on from it.
  if (!last || *last < index - 1 || *last == INT32_MAX || !reply.Echo(1, index - 1) || !name) return std::nullopt;
  return FilterEntry{*last + 1, *name};
}

std::optional<std::string> ParseCubeFilter(std::string_view data, std::int32_t position) {
  const WholeReply reply(data, 3);
  const std::optional<FilterName> name = NameAndType(reply.Field(2));
  // The middle number and the type digit are checked but not returned.
  if (!reply.Echo(0, position) || !reply.Number(1) || !name) return std::nullopt;
  return name->given;
}

std::optional<std::int32_t> ParseIcTurretPosition(std::string_view data) {
  return AsSlot(WholeReply(data, 1).Letter(0, kDigits));
}

std::optional<std::int32_t> ParsePrismType(std::string_view data, std::int32_t position) {
  const WholeReply reply(data, 2);
  if (!reply.Echo(0, position)) return std::nullopt;
  // The index in kPrismLetters is the type: "-" gives 0, "H" gives 1 and "A" gives 2.
  return AsSlot(reply.Letter(1, kPrismLetters));
}

}  // namespace qzh2
