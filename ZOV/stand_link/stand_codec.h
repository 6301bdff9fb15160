// The stand command protocol as pure functions: command lines, reply and
// error lines, the lines of an answer, reply fields, the device tags with
// their identity checks and baud switches, and the text parameters that may
// go into a command line. No I/O: the stand link (stand_link.h) uses these.
//
// A reply never gives more than it has: a character or field that a reply
// lacks counts as not set (nullopt), never as what lies behind it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ZOV/stand_link/commands/wire_code.h"

namespace qzlink {

constexpr std::size_t kCodeLength = 5;         // UUCCC
constexpr std::size_t kMaxCommandLine = qzcmd::kMaxCommandLine;  // the whole line, CR included
constexpr char kLineEnd = '\r';

// ---- command lines

// code + parameter text + CR; nullopt when the line would be longer than
// kMaxCommandLine characters.
std::optional<std::string> CommandLine(std::string_view code, std::string_view params);

// A text that may go into a command line as a parameter: at most maxLength
// characters and no control characters (below 0x20, and 0x7F).
bool IsCommandText(std::string_view text, std::size_t maxLength);

// Reply data as a stand sends it: every byte a printable character (0x20
// to 0x7E). A byte with the high bit set or a control character is a line
// fault (a garbled reply), whatever the locale.
bool IsPrintable(std::string_view text);

// ---- replies

enum class LineKind {
  kOther,   // not an answer to the command: passed over
  kAnswer,  // the command's reply; data is everything after the five digits
  kError,   // an error line of the command's unit
};

struct ParsedLine {
  LineKind kind = LineKind::kOther;
  std::string_view data;     // kAnswer: the line from its sixth character on
  std::int32_t error = 0;    // kError: 505 ... 511
};

// One reply line (without its CR) judged against the command's code (its
// first five characters count). An answer and an error line need all five
// characters.
ParsedLine ParseReplyLine(std::string_view line, std::string_view code);

// A line no device writes: one that does not begin with the five digits of
// a code (nor is a "$" message), or that holds a byte that is no printable
// character. It is a reply garbled on the line, whose command cannot be
// told.
bool IsGarbledLine(std::string_view line);

// The CR-terminated lines of an answer, one at a time. CR characters
// between lines are skipped; an empty line is no line. The bytes after the
// last CR (a line cut short) are not a line: Rest() gives them.
class AnswerLines {
 public:
  explicit AnswerLines(std::string_view answer) : rest_(answer) {}
  std::optional<std::string_view> Next();
  std::string_view Rest() const { return rest_; }

 private:
  std::string_view rest_;
};

// ---- reply fields

// The character at position i, or nullopt past the end.
std::optional<char> CharAt(std::string_view text, std::size_t i);
// The blank-separated fields of a reply's data.
std::vector<std::string_view> Fields(std::string_view data);
// The whole number of the field the text begins with: after the leading
// blanks an optional sign and decimal digits, up to a blank or the end of
// the text. nullopt when there is none, when anything but a blank follows
// the digits ("12x", "1e3", "0x10") or when it does not fit 32 bits. What
// follows the blank (the reply's later fields) is not looked at.
std::optional<std::int32_t> LeadingNumber(std::string_view text);
// As LeadingNumber, but a text without any field (empty or blanks only)
// gives `empty`.
std::optional<std::int32_t> LeadingNumberOr(std::string_view text, std::int32_t empty);
// As LeadingNumber, for a field that holds 32 bits written signed or
// unsigned: "4294967295" and "-1" both give -1.
std::optional<std::int32_t> Leading32Bits(std::string_view text);
// The number of the given field (from 0), nullopt when it is missing or no
// whole number that fits.
std::optional<std::int32_t> FieldNumber(std::string_view data, std::size_t field);

// ---- replies read whole

// A reply's data taken whole, as every server and the save-and-restore
// module take replies: every byte a printable character (IsPrintable) and
// exactly the blank-separated fields its command answers, each read where
// it belongs: numbers strictly (the field alone is the number), echoes
// equal to what the command named, texts within their width, codes from
// their table. Anything else is a line fault, never a value: a reply that
// is not whole gives no field at all, and a field that is not what belongs
// there gives nullopt (false).
class WholeReply {
 public:
  // Any number of fields, but at least one.
  static constexpr std::size_t kAnyFields = 0;
  WholeReply(std::string_view data, std::size_t fields);

  explicit operator bool() const { return whole_; }
  std::size_t size() const { return whole_ ? fields_.size() : 0; }
  std::optional<std::string_view> Field(std::size_t i) const;
  std::optional<std::int32_t> Number(std::size_t i) const;
  // Field i is the number the command named.
  bool Echo(std::size_t i, std::int32_t value) const;
  // Field i is exactly this text (a record's key the command named).
  bool EchoText(std::size_t i, std::string_view text) const;
  // Field i as a text of 1 to maxWidth characters.
  std::optional<std::string_view> Text(std::size_t i, std::size_t maxWidth) const;
  // The index of field i in the table of the texts it may hold.
  std::optional<std::size_t> Code(std::size_t i, std::span<const std::string_view> table) const;
  // The index of field i, one character, among the characters it may be.
  std::optional<std::size_t> Letter(std::size_t i, std::string_view letters) const;

 private:
  std::vector<std::string_view> fields_;
  bool whole_ = false;
};

// The one whole number a reply's data holds (blanks around it): nullopt
// for anything else, another field behind it included.
std::optional<std::int32_t> WholeNumber(std::string_view data);
// As WholeNumber, but data without any field (empty or blanks only) gives
// `empty`.
std::optional<std::int32_t> WholeNumberOr(std::string_view data, std::int32_t empty);
// The floating-point number a reply's data is (blanks around it; a point
// as decimal separator whatever the locale): digits with at most one point
// among them, a minus sign in front; nullopt for anything else.
std::optional<double> WholeReal(std::string_view data);
// A word of flag characters read whole: exactly `length` characters, each
// one of `alphabet` ("01": the stand's error and status words).
bool IsWord(std::string_view data, std::size_t length, std::string_view alphabet);

// ---- device tags

enum class IdentityCheck {
  kProbeContains,       // the probe's answer contains the expected text
  kQueryContains,       // the query's answer contains it
  kQueryContainsUpper,  // the query's answer, in upper case, contains one of the expected texts
};

// What follows a successful identity check.
enum class AfterIdentity {
  kNothing,
  kAckOffWhenModeZero,  // "50030" with "0" when the acknowledge mode is 0
  kTellAckMode,         // "10035" with "1" when the acknowledge mode is not 0, else "0"
};

struct DeviceTag {
  std::string_view tag;
  IdentityCheck check;
  std::string_view query;                     // kQuery*: the command asked
  std::array<std::string_view, 2> expected;   // texts of which one must occur (second may be empty)
  AfterIdentity after;
  std::string_view baudCommand;               // empty: the device never switches its rate
  bool blankBaudParameter;                    // current stands: " " baud/100 and the handshake digit
  bool waitsForDsr;                           // DSR is given 10 s before the probe
  bool retriesAtOperationalRate;              // a failed probe is repeated at the operational rate
  bool closeSequence;                         // acknowledge on, "50030 1", "11023", "11070 0" at the last close
};

// The row of a tag (exact, case-sensitive), or nullptr for no known tag.
const DeviceTag* FindDeviceTag(std::string_view tag);
// Whether an identity answer names the device.
bool IdentityMatches(const DeviceTag& device, std::string_view answer);
// The parameter of the baud-switch command: baud/100, preceded by a blank
// and followed by " 0" or " 1" (the handshake) on the current stands.
std::string BaudParameter(const DeviceTag& device, std::int32_t baud, std::int32_t handshake);

}  // namespace qzlink
