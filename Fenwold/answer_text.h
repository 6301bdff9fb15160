// Texts of the module: white space, and the stand answers read as whole
// numbers or scanned field by field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Fenwold/cl_error.h"

namespace fenwold {

// Without leading and trailing white space (blank, tab, CR, LF, VT, FF).
std::string Trimmed(std::string_view text);
std::string TrimmedLeft(std::string_view text);

// The whole number the answer begins with, read as the servers read reply
// fields (qzlink::LeadingNumber): blanks, an optional sign and decimal
// digits up to a blank or the end, within 32 bits. nullopt for anything
// else ("1Z0000", "12x", an empty answer).
std::optional<std::int32_t> WholeNumber(std::string_view answer);

// The failure of a reply that is not what its command answers (a garbled
// or cut reply): the catalogue's "Erroneous data received" with the reply,
// and in words which command's answer it was.
CLError GarbledAnswer(std::string_view line, std::string_view answer, std::string_view expected);

// Reads the fields of an answer in order, white space skipped before each;
// a field that cannot be read leaves its target as it was and stops the scan.
class AnswerScan {
 public:
  explicit AnswerScan(std::string_view answer) : text_(answer) {}
  // A whole number (WholeNumber) up to the next white space.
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
