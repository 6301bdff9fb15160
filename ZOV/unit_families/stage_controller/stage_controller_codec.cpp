// Parameter texts and answers of the XY stage controller.
#include "ZOV/unit_families/stage_controller/stage_controller_codec.h"

#include <cctype>
#include <cstdio>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/stand_link/stand_codec.h"

namespace qzstage {

namespace {

// Characters of the status word (from 0).
constexpr std::size_t kSpeedModeCharacter = 4;
// Characters of the change word (from 0): X, Y, switch 1, switch 2.
constexpr std::size_t kFirstSwitchCharacter = 2;

// Five characters make index 4, the speed-mode flag, the last one, so a word that passed
// ParseStatus holds each index the status readers below ask for.
constexpr std::size_t kStatusLength = 5;
constexpr std::size_t kChangesLength = 4;

}  // namespace

std::optional<std::string> ParseStatus(std::string_view data) {
  if (!qzlink::IsWord(data, kStatusLength, "01")) return std::nullopt;
  return std::string(data);
}

// The first test admits "2" in all four places, and the second narrows the two switch places:
// "0020" passes the first and fails on "20". The order matters too: substr throws when the word is
// shorter than the start index, and the length test stops such a word before it gets there.
std::optional<std::string> ParseChanges(std::string_view data) {
  if (!qzlink::IsWord(data, kChangesLength, "012") || !qzlink::IsWord(data.substr(kFirstSwitchCharacter), 2, "01")) {
    return std::nullopt;
  }
  return std::string(data);
}

// The table order is the priority: "01100" stops at index 1 and reports upper Y although lower X
// is set as well. A word too short for an index has no character there, which compares unequal to
// "1".
std::int32_t EndSwitchError(std::string_view status) {
  static constexpr std::int32_t kByCharacter[] = {qz::kErrStageLowerY, qz::kErrStageUpperY, qz::kErrStageLowerX,
                                                  qz::kErrStageUpperX};
  for (std::size_t i = 0; i < std::size(kByCharacter); ++i) {
    if (qzlink::CharAt(status, i) == '1') return kByCharacter[i];
  }
  return 0;
}

std::int32_t SpeedModeChanged(std::string_view status) {
  const std::optional<char> flag = qzlink::CharAt(status, kSpeedModeCharacter);
  return flag && *flag != '0' ? 1 : 0;
}

// Differs from SpeedModeChanged just for a character other than "0" and "1", which ParseStatus
// refuses.
std::int32_t SpeedModeSet(std::string_view status) {
  return qzlink::CharAt(status, kSpeedModeCharacter) == '1' ? 1 : 0;
}

std::int32_t AxisChange(std::string_view changes, std::size_t axis) {
  const std::optional<char> flag = qzlink::CharAt(changes, axis);
  if (!flag || *flag == '0') return 0;
  return *flag == '1' ? 1 : 2;
}

bool SwitchSet(std::string_view changes, std::int32_t which) {
  // The lower bound comes before the cast because which = 0 would read index 1, the change of Y. A
  // 3 reads index 4, past the word, and gives false.
  return which >= 1 && qzlink::CharAt(changes, kFirstSwitchCharacter + static_cast<std::size_t>(which) - 1) == '1';
}

bool NotInitialised(std::string_view data) { return qzlink::WholeReply(data, 1).EchoText(0, "?"); }

std::string PairParameter(std::int32_t x, std::int32_t y) { return std::to_string(x) + " " + std::to_string(y); }

std::string DynamicsParameter(std::int32_t first, std::int32_t second, std::span<const std::int32_t> values) {
  std::string parameter = PairParameter(first, second) + " ";
  for (std::int32_t value : values) {
    // Three digits and the terminator. The fixed width is what separates the values in the text, 5
    // going out as "005"; a value outside 0 .. 999 would be cut to three characters.
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03d", static_cast<int>(value));
    parameter += digits;
  }
  return parameter;
}

std::string DynamicsQueryParameter(std::int32_t first, std::int32_t second, std::size_t index) {
  return " " + PairParameter(first, second) + " " + std::to_string(index);
}

std::optional<Factors> ParseFactors(std::string_view data) {
  const qzlink::WholeReply reply(data, 2);
  // Letter gives the place of the character in the list, and with the digits in order that place
  // is the digit's value: "2 4" gives 2 and 4, while "12 4" is refused.
  const std::optional<std::size_t> x = reply.Letter(0, "0123456789");
  const std::optional<std::size_t> y = reply.Letter(1, "0123456789");
  if (!x || !y) return std::nullopt;
  return Factors{static_cast<std::int32_t>(*x), static_cast<std::int32_t>(*y)};
}

}  // namespace qzstage
