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

constexpr std::size_t kRecallParameterLength = 58;
constexpr std::size_t kFilmRecallParameterLength = 28;
constexpr std::size_t kSpotXLength = 4;
// Block 0 of a recalled program: where name, field and numbers begin.
constexpr std::size_t kNameStart = 2;
constexpr std::size_t kFieldStart = kNameStart + kProgramNameLength + 1;
constexpr std::size_t kNumbersStart = kFieldStart + kProgramFieldLength + 1;

// What text has from pos on, at most length characters; empty past its end.
std::string_view Part(std::string_view text, std::size_t pos,
                      std::size_t length = std::string_view::npos) {
  if (pos >= text.size()) return {};
  return text.substr(pos, length);
}

}  // namespace

std::string Digits(std::int64_t value) { return std::to_string(value); }

std::string TwoDigits(std::int32_t value) { return (value < 10 ? "0" : "") + Digits(value); }

std::string FixedWidth(std::string_view text, std::size_t width) {
  std::string fixed(text.substr(0, width));
  fixed.resize(width, ' ');
  return fixed;
}

std::string SensitivityParameter(double value) {
  char digits[32] = {};
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 3);
  if (error != std::errc()) return "1";
  return "1" + std::string(digits, end);
}

std::optional<double> LeadingReal(std::string_view text) {
  const std::size_t start = std::min(text.find_first_not_of(' '), text.size());
  double value = 0.0;
  const char* begin = text.data() + start;
  const auto [stop, error] = std::from_chars(begin, text.data() + text.size(), value);
  // from_chars also reads "inf" and "nan", which are no number here.
  if (error != std::errc() || stop == begin || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string ProgramFirstBlock(std::string_view name, std::string_view field, std::int32_t first,
                              std::int32_t second) {
  return "0 " + FixedWidth(name, kProgramNameLength) + " " + FixedWidth(field, kProgramFieldLength) + " " +
         Digits(static_cast<std::uint32_t>(first)) + " " + Digits(static_cast<std::uint32_t>(second));
}

std::string ProgramSecondBlock(std::span<const std::int32_t> numbers) {
  std::string block = "1";
  for (std::int32_t number : numbers) block += " " + Digits(number);
  return block;
}

std::string ProgramRecallParameter(std::int32_t block) {
  return std::string(kRecallParameterLength, block == 0 ? '0' : '1');
}

ProgramHead ParseProgramHead(std::string_view data) {
  ProgramHead head;
  head.name = Part(data, kNameStart, kProgramNameLength);
  head.field = Part(data, kFieldStart, kProgramFieldLength);
  head.numbers = ProgramNumbers(Part(data, kNumbersStart));
  return head;
}

std::optional<std::vector<std::int32_t>> ProgramNumbers(std::string_view text) {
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
  return " " + TwoDigits(slot) + " " + Digits(value) + " " + TwoDigits(sensitivity) + " " + std::string(name);
}

std::string FilmRecallParameter(std::int32_t slot) {
  std::string parameter = " " + TwoDigits(slot) + " ";
  parameter.resize(std::max(parameter.size(), kFilmRecallParameterLength), '0');
  return parameter;
}

FilmAnswer ParseFilmAnswer(std::string_view data) {
  FilmAnswer film;
  std::optional<std::int32_t>* numbers[] = {&film.slot, &film.value, &film.sensitivity};
  std::size_t pos = 0;
  for (std::optional<std::int32_t>* number : numbers) {
    const std::string_view word = plat::NextToken(data, pos, " ");
    if (word.empty()) return film;
    *number = qzlink::LeadingNumber(word);
    if (!*number) {
      film.badData = true;
      return film;
    }
  }
  if (pos < data.size()) film.name = std::string(Part(data, pos + 1, kFilmNameLength));
  return film;
}

std::optional<std::int32_t> NumberAfterFirst(std::string_view data) { return qzlink::LeadingNumberOr(Part(data, 1), 0); }

std::optional<std::int32_t> TimeStatus(std::string_view data) {
  constexpr std::int32_t kTimeRunning = -2;
  if (data.find(" a") != std::string_view::npos) return kTimeRunning;
  return qzlink::LeadingNumberOr(data, 0);
}

std::optional<SpotPosition> ParseSpotPosition(std::string_view data) {
  const std::optional<std::int32_t> x = qzlink::LeadingNumberOr(Part(data, 0, kSpotXLength), 0);
  const std::optional<std::int32_t> y = qzlink::LeadingNumberOr(Part(data, kSpotXLength), 0);
  if (!x || !y) return std::nullopt;
  return SpotPosition{*x, *y};
}

}  // namespace qzphoto
