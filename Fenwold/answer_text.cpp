#include "Fenwold/answer_text.h"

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

std::int32_t AnswerValue(std::string_view answer) { return plat::ParseInt32(std::string(answer).c_str()); }

bool AnswerScan::SkipSpace() {
  while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
  return !stopped_ && pos_ < text_.size();
}

AnswerScan& AnswerScan::Number(std::int32_t& value) {
  if (!SkipSpace()) {
    stopped_ = true;
    return *this;
  }
  const char* start = text_.c_str() + pos_;
  const char* end = start;
  const std::int32_t number = plat::ParseInt32(start, &end);
  if (end == start) {
    stopped_ = true;
    return *this;
  }
  value = number;
  pos_ += static_cast<std::size_t>(end - start);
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
