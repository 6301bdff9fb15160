#include "ZOV/WUK28/status_text.h"

#include "ZOV/stand_link/stand_codec.h"

namespace wuk28 {

namespace {

constexpr std::size_t kSwitchCharacter = 3;     // the fourth
constexpr std::size_t kSecondAxisStart = 4;     // from the fifth

}  // namespace

std::optional<std::int32_t> StatusWord(std::string_view status) {
  // One field, the whole text: nothing may follow a blank.
  const std::size_t start = status.find_first_not_of(' ');
  if (start != std::string_view::npos && status.find(' ', start) != std::string_view::npos) return std::nullopt;
  return qzlink::LeadingNumberOr(status, 0);
}

std::optional<std::int32_t> SwitchPosition(std::string_view status) {
  const std::optional<char> c = qzlink::CharAt(status, kSwitchCharacter);
  if (!c || *c < '0' || *c > '9') return std::nullopt;
  return *c - '0';
}

std::optional<std::int32_t> SecondAxisPosition(std::string_view status) {
  if (status.size() <= kSecondAxisStart) return std::nullopt;
  return qzlink::LeadingNumber(status.substr(kSecondAxisStart));
}

}  // namespace wuk28
