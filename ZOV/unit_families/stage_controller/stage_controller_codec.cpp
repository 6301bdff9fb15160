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

std::optional<std::int32_t> DigitAt(std::string_view data, std::size_t i) {
  const std::optional<char> c = qzlink::CharAt(data, i);
  if (!c || !std::isdigit(static_cast<unsigned char>(*c))) return std::nullopt;
  return *c - '0';
}

}  // namespace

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

std::int32_t SpeedModeSet(std::string_view status) {
  return qzlink::CharAt(status, kSpeedModeCharacter) == '1' ? 1 : 0;
}

std::int32_t AxisChange(std::string_view changes, std::size_t axis) {
  const std::optional<char> flag = qzlink::CharAt(changes, axis);
  if (!flag || *flag == '0') return 0;
  return *flag == '1' ? 1 : 2;
}

bool SwitchSet(std::string_view changes, std::int32_t which) {
  return which >= 1 && qzlink::CharAt(changes, kFirstSwitchCharacter + static_cast<std::size_t>(which) - 1) == '1';
}

bool NotInitialised(std::string_view data) { return qzlink::CharAt(data, 0) == '?'; }

std::string PairParameter(std::int32_t x, std::int32_t y) { return std::to_string(x) + " " + std::to_string(y); }

std::string DynamicsParameter(std::int32_t first, std::int32_t second, std::span<const std::int32_t> values) {
  std::string parameter = PairParameter(first, second) + " ";
  for (std::int32_t value : values) {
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
  const std::optional<std::int32_t> x = DigitAt(data, 0);
  const std::optional<std::int32_t> y = DigitAt(data, 2);
  if (!x || !y) return std::nullopt;
  return Factors{*x, *y};
}

}  // namespace qzstage
