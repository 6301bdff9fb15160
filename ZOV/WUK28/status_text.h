// The status text of unit 53 ("53052"), at most seven characters: the whole
// text is the status word, its fourth character the three-position switch
// and the text from its fifth character on the second axis's position.
// Pure functions; a character the text lacks is not read.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace wuk28 {

// The whole text read as a decimal number (0 for an empty text); nullopt
// when it is no whole number that fits.
std::optional<std::int32_t> StatusWord(std::string_view status);
// The fourth character as a digit; nullopt when it is missing or no digit.
std::optional<std::int32_t> SwitchPosition(std::string_view status);
// The text from the fifth character on read as a decimal number; nullopt
// when the text is shorter or that is no whole number that fits.
std::optional<std::int32_t> SecondAxisPosition(std::string_view status);

}  // namespace wuk28
