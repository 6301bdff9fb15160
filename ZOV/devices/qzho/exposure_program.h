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
  bool operator==(const ExposureProgram&) const = default;
};

// The name cut or filled with blanks to 32 characters, a blank, the field
// cut or filled to 8, then each number after a blank; the first two are
// written as unsigned numbers.
std::string ProgramText(std::string_view name, std::string_view field,
                        const std::array<std::int32_t, kProgramNumbers>& numbers);

// An answer read whole (at most 512 characters, every byte printable): the
// name is characters 1 to 32, a blank, the field 34 to 41, a blank, and
// from character 43 on the 35 numbers, blank-separated, each a whole number
// of 32 bits written signed or unsigned. nullopt for anything else.
std::optional<ExposureProgram> ParseProgram(std::string_view answer);

}  // namespace qzho
