// Texts of the module: white space, and the stand's answers taken whole,
// field by field, as the stand servers take replies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Fenwold/cl_error.h"
#include "ZOV/stand_link/stand_codec.h"

namespace fenwold {

// Without leading and trailing white space (blank, tab, CR, LF, VT, FF).
std::string Trimmed(std::string_view text);
std::string TrimmedLeft(std::string_view text);

// The failure of a reply that is not what its command answers (a garbled
// or cut reply): the catalogue's "Erroneous data received" with the reply,
// and in words which command's answer it was.
CLError GarbledAnswer(std::string_view line, std::string_view answer, std::string_view expected);

// An answer taken whole, as the stand servers take replies
// (qzlink::WholeReply): every byte a printable character and exactly the
// blank-separated fields its command answers, each read where it belongs:
// numbers strictly, echoes equal to what the command named, texts within
// their width. Anything else is a line fault, never a value: it raises
// GarbledAnswer, naming the line and what the command answers.
class WholeAnswer {
 public:
  // Any number of fields, but at least one.
  static constexpr std::size_t kAnyFields = qzlink::WholeReply::kAnyFields;
  WholeAnswer(std::string_view line, std::string_view answer, std::size_t fields, std::string expected);
  WholeAnswer(const WholeAnswer&) = delete;
  WholeAnswer& operator=(const WholeAnswer&) = delete;

  std::size_t size() const { return reply_.size(); }
  std::string Field(std::size_t i) const;
  std::int32_t Number(std::size_t i) const;
  // Field i is the number the command named.
  const WholeAnswer& Echo(std::size_t i, std::int32_t value) const;
  // Field i as a text of at most maxWidth characters.
  std::string Text(std::size_t i, std::size_t maxWidth) const;
  [[noreturn]] void Garbled() const;

 private:
  std::string line_;
  std::string answer_;
  std::string expected_;
  qzlink::WholeReply reply_;  // over answer_
};

// An answer handed on as text (a description, an identity item): raises
// GarbledAnswer unless every byte is a printable character.
void RequirePrintable(std::string_view line, std::string_view answer, std::string_view expected);

// A text from a file that a stand command would carry as one field: 1 to
// maxWidth printable characters without a blank.
bool IsFieldText(std::string_view text, std::size_t maxWidth);

}  // namespace fenwold
