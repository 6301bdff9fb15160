// Unit 51's exposure programs as text: the parameter of "51040" and the
// answer of "51063". Pure functions, no I/O.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qzho {

inline constexpr std::size_t kProgramNameWidth = 32;
inline constexpr std::size_t kProgramFieldWidth = 8;
inline constexpr std::size_t kProgramNumbers = 35;
// The answer of "51063" is read into a field of this many characters.
inline constexpr std::size_t kProgramAnswerWidth = 512;

struct ExposureProgram {
  std::string name;   // kProgramNameWidth characters, blanks kept
  std::string field;  // kProgramFieldWidth characters, blanks kept
  std::array<std::int32_t, kProgramNumbers> numbers{};
};

// The name cut or filled with blanks to 32 characters, a blank, the field
// cut or filled to 8, then each number after a blank; the first two are
// written as unsigned numbers.
std::string ProgramText(std::string_view name, std::string_view field,
                        const std::array<std::int32_t, kProgramNumbers>& numbers);

// An answer as a field of 512 characters filled with blanks behind it:
// the name is characters 1 to 32, the field 34 to 41, and the numbers the
// blank-separated numbers from character 43 on, each a whole number of 32
// bits written signed or unsigned; every number not there is 0. nullopt
// when a word is no such number.
std::optional<ExposureProgram> ParseProgram(std::string_view answer);

}  // namespace qzho
