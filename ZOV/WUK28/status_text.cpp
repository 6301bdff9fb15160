#include "ZOV/WUK28/status_text.h"

#include "ZOV/stand_link/stand_codec.h"

namespace wuk28 {

namespace {

constexpr std::size_t kSwitchCharacter = 3;  // the fourth
constexpr std::size_t kSecondAxisStart = 4;  // from the fifth
constexpr std::size_t kMaxStatusLength = 7;

// The status text read whole: five to seven digits, the second axis's
// position among them.
bool IsStatusText(std::string_view status) {
  return status.size() > kSecondAxisStart && status.size() <= kMaxStatusLength &&
         status.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::optional<std::int32_t> StatusWord(std::string_view status) {
  if (!IsStatusText(status)) return std::nullopt;
  return qzlink::WholeNumber(status);
}

std::optional<std::int32_t> SwitchPosition(std::string_view status) {
  if (!IsStatusText(status)) return std::nullopt;
  return status[kSwitchCharacter] - '0';
}

std::optional<std::int32_t> SecondAxisPosition(std::string_view status) {
  if (!IsStatusText(status)) return std::nullopt;
  return qzlink::WholeNumber(status.substr(kSecondAxisStart));
}

}  // namespace wuk28
