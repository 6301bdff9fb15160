/*
 * Writes an exposure program as one line of fixed-width text followed by its numbers, and reads
 * such a line back. Both directions rest on the same column positions, so a changed width moves
 * the writer and the parser together.
 */
#include "ZOV/devices/qzho/exposure_program.h"

#include "ZOV/stand_link/stand_codec.h"

namespace qzho {

namespace {

constexpr std::size_t kUnsignedNumbers = 2;
constexpr std::size_t kFieldStart = kProgramNameWidth + 1;
// Counted from 0: the field starts at 33 and the numbers at 42, behind one blank each.
constexpr std::size_t kNumbersStart = kFieldStart + kProgramFieldWidth + 1;

std::string Padded(std::string_view text, std::size_t width) {
  std::string padded(text.substr(0, width));
  padded.resize(width, ' ');
  return padded;
}

}  // namespace

std::string ProgramText(std::string_view name, std::string_view field,
                        const std::array<std::int32_t, kProgramNumbers>& numbers) {
  std::string text = Padded(name, kProgramNameWidth) + ' ' + Padded(field, kProgramFieldWidth);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    text += ' ';
    // A negative value among the first two is written as its 32-bit unsigned equal: -1 becomes
    // 4294967295, but stays -1 from the third number on.
    text += i < kUnsignedNumbers ? std::to_string(static_cast<std::uint32_t>(numbers[i]))
                                 : std::to_string(numbers[i]);
  }
  return text;
}

std::optional<ExposureProgram> ParseProgram(std::string_view answer) {
  // The length checks come before the two blank checks, which read positions 32 and 41.
  if (!qzlink::IsPrintable(answer) || answer.size() <= kNumbersStart || answer.size() > kProgramAnswerWidth ||
      answer[kFieldStart - 1] != ' ' || answer[kNumbersStart - 1] != ' ') {
    return std::nullopt;
  }
  ExposureProgram program;
  program.name = answer.substr(0, kProgramNameWidth);
  program.field = answer.substr(kFieldStart, kProgramFieldWidth);
  const std::vector<std::string_view> words = qzlink::Fields(answer.substr(kNumbersStart));
  if (words.size() != program.numbers.size()) return std::nullopt;
  for (std::size_t i = 0; i < program.numbers.size(); ++i) {
    const std::optional<std::int32_t> number = qzlink::Leading32Bits(words[i]);
    // One unreadable word rejects the whole answer, so no partly filled program gets out.
    if (!number) return std::nullopt;
    program.numbers[i] = *number;
  }
  return program;
}

}  // namespace qzho
