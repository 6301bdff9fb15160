#include "Fenwold/answer_text.h"

#include "Fenwold/fenwold.h"
#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/stand_link/stand_codec.h"
#include "platform/text.h"

namespace fenwold {

namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";

bool IsSpace(char c) { return kWhiteSpace.find(c) != std::string_view::npos; }

}  // namespace

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1));
}

std::string TrimmedLeft(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kWhiteSpace);
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::optional<std::int32_t> WholeNumber(std::string_view answer) { return qzlink::LeadingNumber(answer); }

CLError GarbledAnswer(std::string_view line, std::string_view answer, std::string_view expected) {
  const std::string shown = Trimmed(answer);
  ErrorRecord record{};
  std::uint32_t flag = 0;
  SetError(&flag, 0, qz::kClassPort, qz::kErrBadData, shown.c_str(), nullptr, nullptr, &record);
  return CLError(record, kResultFailed,
                 "the stand's answer to " + std::string(line) + " is \"" + plat::EscapedText(shown) + "\", not " +
                     std::string(expected));
}

bool AnswerScan::SkipSpace() {
  while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
  return !stopped_ && pos_ < text_.size();
}

AnswerScan& AnswerScan::Number(std::int32_t& value) {
  if (!SkipSpace()) {
    stopped_ = true;
    return *this;
  }
  std::size_t end = pos_;
  while (end < text_.size() && !IsSpace(text_[end])) ++end;
  const std::optional<std::int32_t> number = WholeNumber(std::string_view(text_).substr(pos_, end - pos_));
  if (!number) {
    stopped_ = true;
    return *this;
  }
  value = *number;
  pos_ = end;
  ++fields_;
  return *this;
}

AnswerScan& AnswerScan::Word(std::string& word) {
  if (!SkipSpace()) {
    stopped_ = true;
    return *this;
  }
  const std::size_t start = pos_;
  while (pos_ < text_.size() && !IsSpace(text_[pos_])) ++pos_;
  word = text_.substr(start, pos_ - start);
  ++fields_;
  return *this;
}

}  // namespace fenwold
