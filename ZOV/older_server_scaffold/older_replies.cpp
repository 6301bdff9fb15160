/*
 * Turns a stand's reply data into a flag word, a number, a version, a record or a filter name,
 * without keeping state or touching the link. Each parser checks the data's form and gives up with
 * nullopt at the first mismatch, so a caller gets a complete value or nothing. Records are split
 * into fields; the key in field 0 is compared before the numbers behind it are read.
 */
#include "ZOV/older_server_scaffold/older_replies.h"

#include <cctype>
#include <charconv>
#include <system_error>

#include "ZOV/stand_link/stand_codec.h"

namespace qzolder {

namespace {

constexpr std::size_t kStandNameLength = 3;

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::optional<std::string> ParseWord(std::string_view data, WordShape shape) {
  if (!qzlink::IsWord(data, shape.length, shape.alphabet)) return std::nullopt;
  return std::string(data);
}

std::optional<std::int32_t> ParseNosepiecePosition(std::string_view data) {
  return qzlink::WholeNumberOr(data, 0);
}

std::optional<double> ParseFirmwareVersion(std::string_view data) {
  const std::optional<std::string_view> field = qzlink::WholeReply(data, 1).Field(0);
  // Two characters at least leave the number non-empty, which front() and back() below need.
  if (!field || field->size() < 2 || !std::isalpha(static_cast<unsigned char>(field->front()))) return std::nullopt;
  // Digits with one point among them, nothing else.
  const std::string_view number = field->substr(1);
  const std::size_t point = number.find('.');
  // Digits at both ends refuse "V.4" and "V2."; the character set refuses "V1e3", which from_chars
  // alone would read as 1000.
  if (!IsDigit(number.front()) || !IsDigit(number.back()) ||
      number.find_first_not_of("0123456789.") != std::string_view::npos ||
      (point != std::string_view::npos && number.find('.', point + 1) != std::string_view::npos)) {
    return std::nullopt;
  }
  double version = 0.0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), version);
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return version;
}

std::optional<std::vector<std::int32_t>> ParseRecord(std::string_view data, std::string_view key,
                                                     std::size_t count) {
  const qzlink::WholeReply reply(data, count + 1);
  if (!reply.EchoText(0, key)) return std::nullopt;
  std::vector<std::int32_t> values;
  for (std::size_t i = 1; i <= count; ++i) {
    const std::optional<std::int32_t> value = reply.Number(i);
    if (!value) return std::nullopt;
    values.push_back(*value);
  }
  return values;
}

std::optional<std::int32_t> ParseSwitchRecord(std::string_view data, std::string_view key) {
  const qzlink::WholeReply reply(data, 2);
  if (!reply.EchoText(0, key)) return std::nullopt;
  const std::optional<std::size_t> digit = reply.Letter(1, "01");
  if (!digit) return std::nullopt;
  // Letter gives the index in "01", which equals the digit's value.
  return static_cast<std::int32_t>(*digit);
}

std::optional<StandFilterName> ParseStandFilterName(std::string_view data, std::int32_t entry) {
  // Entries count from 1, the reply from 0: entry 12 expects "11", so "11R121" has 2 + 3 + 1
  // characters.
  const std::string number = std::to_string(entry - 1);
  if (!qzlink::IsPrintable(data) || data.size() != number.size() + kStandNameLength + 1 ||
      data.substr(0, number.size()) != number) {
    return std::nullopt;
  }
  // Right-aligned: blanks, then the name without a blank in it.
  const std::string_view field = data.substr(number.size(), kStandNameLength);
  // For a field of blanks the search gives npos; cut to the field's size, it makes substr return
  // an empty name instead of throwing.
  const std::size_t start = std::min(field.find_first_not_of(' '), field.size());
  const std::string_view name = field.substr(start);
  const char type = data.back();
  if (name.find(' ') != std::string_view::npos || (type != '0' && type != '1')) return std::nullopt;
  return StandFilterName{std::string(name), type == '1' ? 1 : 0};
}

}  // namespace qzolder
