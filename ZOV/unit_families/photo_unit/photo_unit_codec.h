// The photo unit's (unit 11) parameter texts and answers as pure functions:
// numbers as the unit writes them (locale-independent), the exposure
// program's two blocks, film data, the sensitivity, and the answers that
// carry more than one value. Answers are read whole: one that is not what
// its command answers gives nullopt, never a value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qzphoto {

// Fields of an exposure program: name, field, and its numbers, of which
// the first block carries two.
inline constexpr std::size_t kProgramNameLength = 32;
inline constexpr std::size_t kProgramFieldLength = 8;
inline constexpr std::size_t kProgramNumbers = 26;
inline constexpr std::size_t kFirstBlockNumbers = 2;
// Film data: slots, values, sensitivities, and a film name's characters.
inline constexpr std::int32_t kLastFilmSlot = 34;
inline constexpr std::int32_t kLastFilmValue = 7;
inline constexpr std::int32_t kLastFilmSensitivity = 40;
inline constexpr std::size_t kFilmNameLength = 20;
// The sensitivity of kind 1.
inline constexpr double kMinSensitivity = 0.001;
inline constexpr double kMaxSensitivity = 9.999;

// Decimal digits of a number, a minus sign in front of a negative one.
std::string Digits(std::int64_t value);
// Two digits, "0" in front below 10 (0 .. 99).
std::string TwoDigits(std::int32_t value);
// The text cut to width or filled with blanks to width.
std::string FixedWidth(std::string_view text, std::size_t width);

// The sensitivity parameter of kind 1: "1" and the value with three
// decimals and at least one digit before the point ("10.050" for 0.05).
std::string SensitivityParameter(double value);
// The exposure program's blocks (parameter texts of "11065"): block 0 the
// name, the field and the first two numbers (unsigned), block 1 the other
// 24 numbers.
std::string ProgramFirstBlock(std::string_view name, std::string_view field, std::int32_t first,
                              std::int32_t second);
std::string ProgramSecondBlock(std::span<const std::int32_t> numbers);
// The parameter of "11066" that asks for block 0 or 1.
std::string ProgramRecallParameter(std::int32_t block);

// A recalled block 0 read whole: "0", a blank, the name (32 characters), a
// blank, the field (8 characters), a blank, two numbers.
struct ProgramHead {
  std::string name;
  std::string field;
  std::vector<std::int32_t> numbers;
  bool operator==(const ProgramHead&) const = default;
};
std::optional<ProgramHead> ParseProgramHead(std::string_view data);
// A recalled block 1 read whole: "1", a blank, 24 numbers.
std::optional<std::vector<std::int32_t>> ParseProgramRest(std::string_view data);
// The blank-separated numbers of a printable text; nullopt when a word is
// no whole number of 32 bits. Numbers stored unsigned read back as the same
// 32 bits.
std::optional<std::vector<std::int32_t>> ProgramNumbers(std::string_view text);

// Film store (" ss v aa name") and film recall (" ss" and "0" up to 28
// characters) parameters of "11067" and "11068".
std::string FilmStoreParameter(std::int32_t slot, std::int32_t value, std::int32_t sensitivity,
                               std::string_view name);
std::string FilmRecallParameter(std::int32_t slot);

// A recalled film read whole: the slot's echo and the sensitivity in two
// digits, the value in one, then after one blank the name (the rest, at most
// kFilmNameLength characters, possibly empty).
struct FilmAnswer {
  std::int32_t value = 0;
  std::int32_t sensitivity = 0;
  std::string name;
  bool operator==(const FilmAnswer&) const = default;
};
std::optional<FilmAnswer> ParseFilmAnswer(std::string_view data, std::int32_t slot);

// An answer that repeats a character of its command (the shutter position,
// the axis) and then gives a number: the number (0 when there is none).
std::optional<std::int32_t> EchoedNumber(std::string_view data, char echo);
// As EchoedNumber, for a floating-point number (the sensitivity of kinds
// 2 and 3).
std::optional<double> EchoedReal(std::string_view data, char echo);
// The exposure-time status: -2 for a running time (a number or nothing,
// then "a"), else its one number (0 when there is nothing).
std::optional<std::int32_t> TimeStatus(std::string_view data);
// The spot alignment, digits and signs without a blank: X its first four
// characters, Y the rest, each a whole number.
struct SpotPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const SpotPosition&) const = default;
};
std::optional<SpotPosition> ParseSpotPosition(std::string_view data);

}  // namespace qzphoto
