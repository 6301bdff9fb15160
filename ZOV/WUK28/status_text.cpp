#include "ZOV/WUK28/status_text.h"

#include "ZOV/stand_link/stand_codec.h"

namespace wuk28 {

namespace {

constexpr std::size_t kSwitchCharacter = 3;     // the fourth
constexpr std::size_t kSecondAxisStart = 4;     // from the fifth

}  // namespace

std::int32_t StatusWord(std::string_view status) { return qzlink::LeadingNumber(status).value_or(0); }

std::optional<std::int32_t> SwitchPosition(std::string_view status) {
  const std::optional<char> c = qzlink::CharAt(status, kSwitchCharacter);
  if (!c || *c < '0' || *c > '9') return std::nullopt;
  return *c - '0';
}

std::optional<std::int32_t> SecondAxisPosition(std::string_view status) {
  if (status.size() <= kSecondAxisStart) return std::nullopt;
  return qzlink::LeadingNumber(status.substr(kSecondAxisStart)).value_or(0);
}

}  // namespace wuk28
