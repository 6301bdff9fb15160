/*
 * Builds CR-ended command lines and judges the bytes a stand sends back, without touching a port.
 * A received answer is cut into lines by AnswerLines, each line is classed against the command's
 * code by ParseReplyLine, and the data of an answer then goes either to the lenient LeadingNumber
 * family or to the strict WholeReply. The line and field views handed out point into the caller's
 * text, so that text must outlive them. Apart from this path, a constant table of device tags
 * steers how a device is identified and how its rate is switched.
 */
#include "ZOV/stand_link/stand_codec.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "ZOV/stand_link/commands/current_stand_commands.h"
#include "ZOV/stand_link/commands/older_stand_commands.h"
#include "ZOV/stand_link/commands/photo_tv_commands.h"
#include "ZOV/stand_link/commands/stage_controller_commands.h"
#include "ZOV/stand_link/commands/zoom_unit_commands.h"
#include "platform/text.h"

namespace qzlink {

namespace {

namespace qzgyk = qzcmd::qzgyk;
namespace stand = qzcmd::stand;
namespace older = qzcmd::older::stand;
namespace photo_tv = qzcmd::photo_tv;
namespace stage_controller = qzcmd::stage_controller;
namespace zoom_unit = qzcmd::zoom_unit;

// The tags, their identity checks and baud switches.
constexpr DeviceTag kDeviceTags[] = {
    // tag, check, query, expected, after identity, baud command, blank, DSR, retry, close sequence
    {"KEM", IdentityCheck::kProbeContains, "", {"50", ""}, AfterIdentity::kNothing, older::kSetBaudRate, false, false, true, false},
    {"OSKA", IdentityCheck::kQueryContains, older::kIdentity, {"OSKA", ""}, AfterIdentity::kAckOffWhenModeZero, older::kSetBaudRate, false,
     false, true, true},
    {"KEV", IdentityCheck::kQueryContains, older::kIdentity, {"KEV", ""}, AfterIdentity::kAckOffWhenModeZero, older::kSetBaudRate, false,
     false, true, true},
    {"QZHU", IdentityCheck::kQueryContains, older::kIdentity, {"QZHU", ""}, AfterIdentity::kAckOffWhenModeZero, older::kSetBaudRate, false,
     false, true, true},
    {"QZHO", IdentityCheck::kProbeContains, "", {"51", ""}, AfterIdentity::kNothing, photo_tv::kBaudrate, false, true, true, false},
    {"WUK28", IdentityCheck::kProbeContains, "", {"53", ""}, AfterIdentity::kNothing, zoom_unit::kBaudrate, false, false, true,
     false},
    {"QZVUD", IdentityCheck::kQueryContains, stage_controller::kIdentity, {"QZVUD", ""}, AfterIdentity::kTellAckMode, "", false, false,
     false, false},
    {"QZWU", IdentityCheck::kProbeContains, "", {"11", ""}, AfterIdentity::kNothing, "", false, true, false, false},
    {"QZKEV2", IdentityCheck::kQueryContains, stand::kDescription, {"QZKEV2", ""}, AfterIdentity::kNothing,
     stand::kSetBaudRate, true, false, true, false},
    {"REVAR2", IdentityCheck::kQueryContains, stand::kDescription, {"REVAR2", ""}, AfterIdentity::kNothing,
     stand::kSetBaudRate, true, false, true, false},
    {"QZPGYV", IdentityCheck::kQueryContains, stand::kDescription, {"QZPGY", ""}, AfterIdentity::kNothing,
     stand::kSetBaudRate, true, false, true, false},
    {"QZPE", IdentityCheck::kQueryContains, stand::kDescription, {"QZPE", ""}, AfterIdentity::kNothing,
     stand::kSetBaudRate, true, false, true, false},
    {"QZHU2", IdentityCheck::kQueryContains, stand::kDescription, {"QZHU2", ""}, AfterIdentity::kNothing,
     stand::kSetBaudRate, true, false, true, false},
    {"QZ4000", IdentityCheck::kQueryContains, stand::kDescription, {"QZ4000", ""}, AfterIdentity::kNothing,
     stand::kSetBaudRate, true, false, true, false},
    {"QZ5000", IdentityCheck::kQueryContains, stand::kDescription, {"QZ5000", ""}, AfterIdentity::kNothing,
     stand::kSetBaudRate, true, false, true, false},
    {"QZ6000", IdentityCheck::kQueryContains, stand::kDescription, {"QZ6000", ""}, AfterIdentity::kNothing,
     stand::kSetBaudRate, true, false, true, false},
    {"QZGYK", IdentityCheck::kQueryContainsUpper, qzgyk::kDescription, {"QZGYK", "SKERO"}, AfterIdentity::kNothing,
     qzgyk::kSetBaudRate, true, false, true, false},
};

// Two missing characters do not count as equal, so a line and a code that both end before position
// i are no match.
bool SameCharacter(std::string_view a, std::string_view b, std::size_t i) {
  const std::optional<char> x = CharAt(a, i);
  const std::optional<char> y = CharAt(b, i);
  return x && y && *x == *y;
}

// The whole number of the text's first field, from -2^31 up to highest.
std::optional<std::int64_t> LeadingWholeNumber(std::string_view text, std::int64_t highest) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return std::nullopt;
  const bool negative = text[i] == '-';
  if (text[i] == '-' || text[i] == '+') ++i;
  const std::size_t end = std::min(text.find(' ', i), text.size());
  // A sign without a digit right behind it is no number: for "-" and for "- 5" the position after
  // the sign is already the end of the field.
  if (i == end) return std::nullopt;
  // The magnitude is collected without its sign, so the limit depends on it: "-2147483648" passes,
  // while "2147483648" passes only when the caller's highest allows it.
  const std::int64_t most = negative ? -std::int64_t{std::numeric_limits<std::int32_t>::min()} : highest;
  std::int64_t magnitude = 0;
  for (; i < end; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    magnitude = magnitude * 10 + (text[i] - '0');
    // Tested after each digit, which also keeps the 64-bit sum from overflowing: it is at most
    // 4294967295 before it is multiplied by ten again.
    if (magnitude > most) return std::nullopt;
  }
  return negative ? -magnitude : magnitude;
}

}  // namespace

// The parameter text follows the code directly. A command that wants a blank between the two must
// get it as part of params, as BaudParameter does for some devices.
std::optional<std::string> CommandLine(std::string_view code, std::string_view params) {
  if (code.size() + params.size() + 1 > kMaxCommandLine) return std::nullopt;
  std::string line;
  line.reserve(code.size() + params.size() + 1);
  line.append(code).append(params).push_back(kLineEnd);
  return line;
}

// An empty text passes, and so do bytes from 0x80 on, which IsPrintable refuses. The cast matters
// where char is signed: such a byte would be negative there and count as below 0x20.
bool IsCommandText(std::string_view text, std::size_t maxLength) {
  if (text.size() > maxLength) return false;
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

// An empty text passes, so a caller that needs data has to test for it separately, as WholeReply
// does by its field count.
bool IsPrintable(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F;
  });
}

ParsedLine ParseReplyLine(std::string_view line, std::string_view code) {
  ParsedLine parsed;
  if (!SameCharacter(line, code, 0) || !SameCharacter(line, code, 1)) return parsed;
  if (line.size() < kCodeLength || code.size() < kCodeLength) return parsed;
  // Tested before the error forms, because a command's own code may have 1, 2, 3 or 9 as its third
  // digit: for code "50130" the line "50130" is the answer and "50230" is error 510.
  if (line.substr(2, 3) == code.substr(2, 3)) {
    parsed.kind = LineKind::kAnswer;
    parsed.data = line.substr(kCodeLength);
    return parsed;
  }
  const char digit = line[2];
  const std::string_view last = line.substr(3, 2);
  // The third digit replaces the command's own and the last two must agree: for code "11070" the
  // line "11170" gives 509, "11270" gives 510 and "11370" gives 511.
  if ((digit == '1' || digit == '2' || digit == '3') && last == code.substr(3, 2)) {
    parsed.kind = LineKind::kError;
    parsed.error = digit == '1' ? 509 : digit == '2' ? 510 : 511;
  } else if (digit == '9') {
    // These lines carry only the unit and not the command, so they match any command sent to that
    // unit: "70998" gives 506 for each code that begins with "70". Endings other than 97, 98 and
    // 99 give 508.
    parsed.kind = LineKind::kError;
    parsed.error = last == "97" ? 507 : last == "98" ? 506 : last == "99" ? 505 : 508;
  }
  return parsed;
}

bool IsGarbledLine(std::string_view line) {
  // Comes before the "$" test, so a stand's own message that holds an unprintable byte counts as
  // garbled too.
  if (std::any_of(line.begin(), line.end(), [](char c) { return std::isprint(static_cast<unsigned char>(c)) == 0; }))
    return true;
  if (!line.empty() && line.front() == '$') return false;
  // The length is tested first, since the range of five characters behind it would otherwise run
  // past the end of a short line.
  return line.size() < kCodeLength ||
         !std::all_of(line.begin(), line.begin() + kCodeLength,
                      [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// For "\r\r70030 5\r71" the first call skips both CRs and returns "70030 5". The second finds no
// CR behind "71", returns nullopt and leaves "71" for Rest().
std::optional<std::string_view> AnswerLines::Next() {
  for (;;) {
    const std::size_t start = rest_.find_first_not_of(kLineEnd);
    if (start == std::string_view::npos) {
      rest_ = {};
      return std::nullopt;
    }
    const std::size_t end = rest_.find(kLineEnd, start);
    if (end == std::string_view::npos) {
      // Only the leading CRs go, so that Rest() begins with the first character of the line cut
      // short.
      rest_.remove_prefix(start);
      return std::nullopt;
    }
    const std::string_view line = rest_.substr(start, end - start);
    rest_.remove_prefix(end + 1);
    if (!line.empty()) return line;
  }
}

std::optional<char> CharAt(std::string_view text, std::size_t i) {
  if (i >= text.size()) return std::nullopt;
  return text[i];
}

std::vector<std::string_view> Fields(std::string_view data) { return plat::Tokens(data, " "); }

std::optional<std::int32_t> LeadingNumber(std::string_view text) {
  const std::optional<std::int64_t> number = LeadingWholeNumber(text, std::numeric_limits<std::int32_t>::max());
  if (!number) return std::nullopt;
  return static_cast<std::int32_t>(*number);
}

std::optional<std::int32_t> LeadingNumberOr(std::string_view text, std::int32_t empty) {
  // Has to be asked before LeadingNumber, whose nullopt does not tell a missing field from a
  // malformed one.
  if (text.find_first_not_of(' ') == std::string_view::npos) return empty;
  return LeadingNumber(text);
}

std::optional<std::int32_t> Leading32Bits(std::string_view text) {
  const std::optional<std::int64_t> number = LeadingWholeNumber(text, std::numeric_limits<std::uint32_t>::max());
  if (!number) return std::nullopt;
  // The step through the unsigned type keeps the bit pattern: "2147483648" becomes -2147483648,
  // and "-1" stays -1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(*number));
}

// Looks at the one field only: how many others there are and what they hold does not matter,
// unlike in WholeReply.
std::optional<std::int32_t> FieldNumber(std::string_view data, std::size_t field) {
  const std::vector<std::string_view> fields = Fields(data);
  if (field >= fields.size()) return std::nullopt;
  return LeadingNumber(fields[field]);
}

// Unprintable data is not even split. With a wrong number of fields whole_ stays false, which
// hides the fields found: "1 2" read as one field gives nothing, not 1. The fields are views into
// data.
WholeReply::WholeReply(std::string_view data, std::size_t fields) {
  if (!IsPrintable(data)) return;
  fields_ = Fields(data);
  whole_ = fields == kAnyFields ? !fields_.empty() : fields_.size() == fields;
}

// The gate for the other readers: each of them gets its field here or through Number, so none can
// give a value from a reply that is not whole.
std::optional<std::string_view> WholeReply::Field(std::size_t i) const {
  if (!whole_ || i >= fields_.size()) return std::nullopt;
  return fields_[i];
}

std::optional<std::int32_t> WholeReply::Number(std::size_t i) const {
  const std::optional<std::string_view> field = Field(i);
  if (!field) return std::nullopt;
  return LeadingNumber(*field);
}

// An absent or malformed number compares unequal and gives false. Values are compared, so "07"
// echoes 7, whereas EchoText takes "07" and "7" as different.
bool WholeReply::Echo(std::size_t i, std::int32_t value) const { return Number(i) == value; }

bool WholeReply::EchoText(std::size_t i, std::string_view text) const { return Field(i) == text; }

// A text that is too long is refused, not cut to the width.
std::optional<std::string_view> WholeReply::Text(std::size_t i, std::size_t maxWidth) const {
  const std::optional<std::string_view> field = Field(i);
  if (!field || field->size() > maxWidth) return std::nullopt;
  return field;
}

std::optional<std::size_t> WholeReply::Code(std::size_t i, std::span<const std::string_view> table) const {
  const std::optional<std::string_view> field = Field(i);
  if (!field) return std::nullopt;
  const auto found = std::find(table.begin(), table.end(), *field);
  if (found == table.end()) return std::nullopt;
  return static_cast<std::size_t>(found - table.begin());
}

// A field of several characters is refused before the search, so with the letters "AB" the field
// "B" gives 1 and "AB" gives nullopt.
std::optional<std::size_t> WholeReply::Letter(std::size_t i, std::string_view letters) const {
  const std::optional<std::string_view> field = Field(i);
  if (!field || field->size() != 1) return std::nullopt;
  const std::size_t at = letters.find(field->front());
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

std::optional<std::int32_t> WholeNumber(std::string_view data) { return WholeReply(data, 1).Number(0); }

std::optional<std::int32_t> WholeNumberOr(std::string_view data, std::int32_t empty) {
  if (data.find_first_not_of(' ') == std::string_view::npos) return empty;
  return WholeNumber(data);
}

std::optional<double> WholeReal(std::string_view text) {
  const std::optional<std::string_view> field = WholeReply(text, 1).Field(0);
  if (!field) return std::nullopt;
  const std::string_view digits = field->substr(field->front() == '-' ? 1 : 0);
  const std::size_t point = digits.find('.');
  // from_chars alone would also take "inf", "nan" and exponents such as "1e3", so the characters
  // are screened first. A lone "." or "-" fails because it has no digit, and "--5" fails because
  // its second minus is no digit.
  if (digits.empty() || digits.find_first_not_of("0123456789.") != std::string_view::npos ||
      (point != std::string_view::npos && digits.find('.', point + 1) != std::string_view::npos) ||
      digits.find_first_of("0123456789") == std::string_view::npos) {
    return std::nullopt;
  }
  double value = 0.0;
  const auto [stop, error] = std::from_chars(field->data(), field->data() + field->size(), value);
  // A number too large for a double is reported as an error by from_chars and gives nullopt, not
  // infinity.
  if (error != std::errc() || stop != field->data() + field->size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool IsWord(std::string_view data, std::size_t length, std::string_view alphabet) {
  return data.size() == length && data.find_first_not_of(alphabet) == std::string_view::npos;
}

// The pointer leads into the constant table, so it stays valid while the program runs and may be
// kept.
const DeviceTag* FindDeviceTag(std::string_view tag) {
  for (const DeviceTag& device : kDeviceTags) {
    if (device.tag == tag) return &device;
  }
  return nullptr;
}

bool IdentityMatches(const DeviceTag& device, std::string_view answer) {
  // The upper-case copy needs a name of its own: the view searched below points into it.
  const std::string upper = device.check == IdentityCheck::kQueryContainsUpper ? plat::Upper(answer) : std::string();
  const std::string_view text = device.check == IdentityCheck::kQueryContainsUpper ? std::string_view(upper) : answer;
  return std::any_of(device.expected.begin(), device.expected.end(), [text](std::string_view expected) {
    // An empty text is found in any answer at position 0, so without this test an unused second
    // entry would make each device match.
    return !expected.empty() && text.find(expected) != std::string_view::npos;
  });
}

// For 19200 baud this gives "192", or " 192 1" with the blank form and handshake 1. A handshake
// other than 0 and 1 leaves the last digit out.
std::string BaudParameter(const DeviceTag& device, std::int32_t baud, std::int32_t handshake) {
  const std::string hundreds = std::to_string(baud / 100);
  if (!device.blankBaudParameter) return hundreds;
  std::string parameter = " " + hundreds;
  if (handshake == 0) parameter += " 0";
  if (handshake == 1) parameter += " 1";
  return parameter;
}

}  // namespace qzlink
