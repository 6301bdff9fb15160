// Parameter texts and answers of the photo unit.
#include "ZOV/unit_families/photo_unit/photo_unit_codec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "ZOV/stand_link/stand_codec.h"
#include "platform/text.h"

namespace qzphoto {

namespace {

// Builds the parameter texts sent with the photo unit's commands and takes its answers apart,
// keeping no state and never touching a link. The builders use their arguments as given, so ranges
// have to be checked before they are called. The parsers give nullopt instead of a partly read
// result. ProgramFirstBlock and ParseProgramHead rest on the same length constants, so a change to
// one of these moves both the stored and the recalled layout.
constexpr std::size_t kRecallParameterLength = 58;
constexpr std::size_t kFilmRecallParameterLength = 28;
constexpr std::size_t kSpotXLength = 4;
// Block 0 of a recalled program: where name, field and numbers begin.
constexpr std::size_t kNameStart = 2;
// The extra one is the blank behind the name: 2 + 32 + 1 = 35, and the numbers then begin at 35 +
// 8 + 1 = 44.
constexpr std::size_t kFieldStart = kNameStart + kProgramNameLength + 1;
constexpr std::size_t kNumbersStart = kFieldStart + kProgramFieldLength + 1;

}  // namespace

std::string Digits(std::int64_t value) { return std::to_string(value); }

// Callers must stay within 0 to 99: 100 would keep three digits, and -5 would become "0-5".
std::string TwoDigits(std::int32_t value) { return (value < 10 ? "0" : "") + Digits(value); }

std::string FixedWidth(std::string_view text, std::size_t width) {
  std::string fixed(text.substr(0, width));
  fixed.resize(width, ' ');
  return fixed;
}

std::string SensitivityParameter(double value) {
  char digits[32] = {};
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 3);
  // Reached when the fixed form needs more than 32 characters, as for 1e40; values up to
  // kMaxSensitivity need five.
  if (error != std::errc()) return "1";
  return "1" + std::string(digits, end);
}

std::string ProgramFirstBlock(std::string_view name, std::string_view field, std::int32_t first,
                              std::int32_t second) {
  // The cast comes before Digits widens to 64 bits, so -1 goes out as 4294967295 and not with a
  // minus sign.
  return "0 " + FixedWidth(name, kProgramNameLength) + " " + FixedWidth(field, kProgramFieldLength) + " " +
         Digits(static_cast<std::uint32_t>(first)) + " " + Digits(static_cast<std::uint32_t>(second));
}

std::string ProgramSecondBlock(std::span<const std::int32_t> numbers) {
  std::string block = "1";
  for (std::int32_t number : numbers) block += " " + Digits(number);
  return block;
}

std::string ProgramRecallParameter(std::int32_t block) {
  // The parameter is the block's digit repeated 58 times; every block but 0 asks for block 1.
  return std::string(kRecallParameterLength, block == 0 ? '0' : '1');
}

std::optional<ProgramHead> ParseProgramHead(std::string_view data) {
  // The size test stands before the two index accesses, which would otherwise read past a short
  // answer.
  if (!qzlink::IsPrintable(data) || data.size() <= kNumbersStart || data.substr(0, kNameStart) != "0 " ||
      data[kFieldStart - 1] != ' ' || data[kNumbersStart - 1] != ' ') {
    return std::nullopt;
  }
  std::optional<std::vector<std::int32_t>> numbers = ProgramNumbers(data.substr(kNumbersStart));
  if (!numbers || numbers->size() != kFirstBlockNumbers) return std::nullopt;
  return ProgramHead{std::string(data.substr(kNameStart, kProgramNameLength)),
                     std::string(data.substr(kFieldStart, kProgramFieldLength)), std::move(*numbers)};
}

std::optional<std::vector<std::int32_t>> ParseProgramRest(std::string_view data) {
  // A text shorter than two characters fails here too, so the substr below cannot throw.
  if (data.substr(0, kNameStart) != "1 ") return std::nullopt;
  std::optional<std::vector<std::int32_t>> numbers = ProgramNumbers(data.substr(kNameStart));
  if (!numbers || numbers->size() != kProgramNumbers - kFirstBlockNumbers) return std::nullopt;
  return numbers;
}

// The count of numbers is left to the two parsers, which need exactly 2 and 24.
std::optional<std::vector<std::int32_t>> ProgramNumbers(std::string_view text) {
  if (!qzlink::IsPrintable(text)) return std::nullopt;
  std::vector<std::int32_t> numbers;
  for (std::string_view word : plat::Tokens(text, " ")) {
    const std::optional<std::int32_t> number = qzlink::Leading32Bits(word);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  return numbers;
}

std::string FilmStoreParameter(std::int32_t slot, std::int32_t value, std::int32_t sensitivity,
                               std::string_view name) {
  // Slot 3, value 1, sensitivity 7 and "ABC" give " 03 1 07 ABC".
  return " " + TwoDigits(slot) + " " + Digits(value) + " " + TwoDigits(sensitivity) + " " + std::string(name);
}

std::string FilmRecallParameter(std::int32_t slot) {
  std::string parameter = " " + TwoDigits(slot) + " ";
  // The max keeps resize from ever cutting the slot; slot 5 gives " 05 " and 24 zeros.
  parameter.resize(std::max(parameter.size(), kFilmRecallParameterLength), '0');
  return parameter;
}

std::optional<FilmAnswer> ParseFilmAnswer(std::string_view data, std::int32_t slot) {
  if (!qzlink::IsPrintable(data)) return std::nullopt;
  // Slot and sensitivity in two digits, the value in one, as they are stored.
  static constexpr std::size_t kDigits[] = {2, 1, 2};
  std::int32_t numbers[3] = {};
  std::size_t pos = 0;
  for (std::size_t i = 0; i < std::size(numbers); ++i) {
    const std::string_view word = plat::NextToken(data, pos, " ");
    const std::optional<std::int32_t> read = qzlink::LeadingNumber(word);
    // The width alone would let "-5" pass as two digits, hence the test for signs.
    if (!read || word.size() != kDigits[i] || word.front() == '-' || word.front() == '+') return std::nullopt;
    numbers[i] = *read;
  }
  // The name is what follows the sensitivity's one blank.
  if (numbers[0] != slot || pos >= data.size() || data[pos] != ' ') return std::nullopt;
  const std::string_view name = data.substr(pos + 1);
  if (name.size() > kFilmNameLength) return std::nullopt;
  return FilmAnswer{numbers[1], numbers[2], std::string(name)};
}

std::optional<std::int32_t> EchoedNumber(std::string_view data, char echo) {
  if (data.empty() || data.front() != echo) return std::nullopt;
  return qzlink::WholeNumberOr(data.substr(1), 0);
}

std::optional<double> EchoedReal(std::string_view data, char echo) {
  if (data.empty() || data.front() != echo) return std::nullopt;
  return qzlink::WholeReal(data.substr(1));
}

std::optional<std::int32_t> TimeStatus(std::string_view data) {
  constexpr std::int32_t kTimeRunning = -2;
  const qzlink::WholeReply reply(data, qzlink::WholeReply::kAnyFields);
  // The "a" must be the last field, alone or behind one number; other answers are read as a plain
  // number.
  if (reply.EchoText(reply.size() - 1, "a") &&
      (reply.size() == 1 || (reply.size() == 2 && reply.Number(0)))) {
    return kTimeRunning;
  }
  return qzlink::WholeNumberOr(data, 0);
}

std::optional<SpotPosition> ParseSpotPosition(std::string_view data) {
  // Y needs at least one character, so five is the minimum: "-12345" gives X -123 and Y 45.
  if (data.size() <= kSpotXLength || data.find_first_not_of("-0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  const std::optional<std::int32_t> x = qzlink::WholeNumber(data.substr(0, kSpotXLength));
  const std::optional<std::int32_t> y = qzlink::WholeNumber(data.substr(kSpotXLength));
  if (!x || !y) return std::nullopt;
  return SpotPosition{*x, *y};
}

}  // namespace qzphoto
