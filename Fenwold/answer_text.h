// Texts of the module: white space, and the stand answers read as decimal
// values or scanned field by field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fenwold {

// Without leading and trailing white space (blank, tab, CR, LF, VT, FF).
std::string Trimmed(std::string_view text);
std::string TrimmedLeft(std::string_view text);

// The answer as a decimal integer: white space skipped, a sign and digits,
// saturated to 32 bits; 0 when there are no digits.
std::int32_t AnswerValue(std::string_view answer);

// Reads the fields of an answer in order, white space skipped before each;
// a field that cannot be read leaves its target as it was and stops the scan.
class AnswerScan {
 public:
  explicit AnswerScan(std::string_view answer) : text_(answer) {}
  // A decimal integer with an optional sign.
  AnswerScan& Number(std::int32_t& value);
  // A run of characters that are not white space.
  AnswerScan& Word(std::string& word);
  // How many fields were read.
  int fields() const { return fields_; }

 private:
  bool SkipSpace();
  std::string text_;
  std::size_t pos_ = 0;
  int fields_ = 0;
  bool stopped_ = false;
};

}  // namespace fenwold
