// The status text of unit 53 ("53052"), read whole: five to seven digits;
// the whole text is the status word, its fourth character the
// three-position switch and the text from its fifth character on the
// second axis's position. Pure functions; a text that is not whole gives
// none of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace wuk28 {

// The whole text as a decimal number.
std::optional<std::int32_t> StatusWord(std::string_view status);
// The fourth character as a digit.
std::optional<std::int32_t> SwitchPosition(std::string_view status);
// The text from the fifth character on as a decimal number.
std::optional<std::int32_t> SecondAxisPosition(std::string_view status);

}  // namespace wuk28
