/*
 * Trims white space and turns the stand's answers into checked values. A WholeAnswer keeps its own
 * copy of the reply and parses it once when built; its accessors then ask the parsed reply for one
 * field and raise through Garbled when that field does not fit, so a caller gets a checked value
 * or an exception. GarbledAnswer builds the exception for the class and for RequirePrintable
 * alike.
 */
#include "Fenwold/answer_text.h"

#include "Fenwold/fenwold.h"
#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/stand_link/stand_codec.h"
#include "platform/text.h"

namespace fenwold {

namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";

}  // namespace

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  // The second search cannot fail, since first already found a character to keep. For " ab " first
  // is 1 and the last is 2, so 2 - 1 + 1 = 2 characters remain.
  return std::string(text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1));
}

std::string TrimmedLeft(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kWhiteSpace);
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

CLError GarbledAnswer(std::string_view line, std::string_view answer, std::string_view expected) {
  // Blanks around it aside, every byte of it.
  const std::size_t first = answer.find_first_not_of(' ');
  // Only blanks are cut here, so a stray tab or CR still goes through EscapedText into the
  // message. An answer of blanks alone is shown as empty quotes.
  const std::string shown =
      first == std::string_view::npos ? std::string() : plat::EscapedText(answer.substr(first, answer.find_last_not_of(' ') - first + 1));
  ErrorRecord record{};
  std::uint32_t flag = 0;
  SetError(&flag, 0, qz::kClassPort, qz::kErrBadData, shown.c_str(), nullptr, nullptr, &record);
  return CLError(record, kResultFailed,
                 "the stand's answer to " + std::string(line) + " is \"" + shown + "\", not " +
                     std::string(expected));
}

// reply_ reads the member answer_, not the parameter, so answer_ must stay declared before reply_.
WholeAnswer::WholeAnswer(std::string_view line, std::string_view answer, std::size_t fields, std::string expected)
    : line_(line), answer_(answer), expected_(std::move(expected)), reply_(answer_, fields) {
  if (!reply_) Garbled();
}

std::string WholeAnswer::Field(std::size_t i) const {
  const std::optional<std::string_view> field = reply_.Field(i);
  if (!field) Garbled();
  return std::string(*field);
}

std::int32_t WholeAnswer::Number(std::size_t i) const {
  const std::optional<std::int32_t> number = reply_.Number(i);
  if (!number) Garbled();
  return *number;
}

const WholeAnswer& WholeAnswer::Echo(std::size_t i, std::int32_t value) const {
  if (!reply_.Echo(i, value)) Garbled();
  return *this;
}

std::string WholeAnswer::Text(std::size_t i, std::size_t maxWidth) const {
  const std::optional<std::string_view> text = reply_.Text(i, maxWidth);
  if (!text) Garbled();
  return std::string(*text);
}

void WholeAnswer::Garbled() const { throw GarbledAnswer(line_, answer_, expected_); }

void RequirePrintable(std::string_view line, std::string_view answer, std::string_view expected) {
  if (!qzlink::IsPrintable(answer)) throw GarbledAnswer(line, answer, expected);
}

bool IsFieldText(std::string_view text, std::size_t maxWidth) {
  // The blank needs its own test because it counts as printable, yet inside a command it would
  // split the text into two fields.
  return !text.empty() && text.size() <= maxWidth && qzlink::IsPrintable(text) &&
         text.find(' ') == std::string_view::npos;
}

}  // namespace fenwold
