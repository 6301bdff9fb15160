// Text and number helpers shared by every library of the kit: copies into a
// caller's buffer, letter case, tokens, and the number conversions of a
// 32-bit platform that saturate instead of overflowing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// ---- caller buffers

// Copies at most size-1 characters of src and a terminator into dst; a
// NULL src copies the empty text, a NULL dst or a size below 1 copies
// nothing. Returns the copied length.
std::int32_t CopyText(char* dst, std::int32_t size, const char* src);
std::int32_t CopyText(char* dst, std::int32_t size, std::string_view src);

// ---- letter case (ASCII)

bool EqualsNoCase(std::string_view a, std::string_view b);
bool EndsWithNoCase(std::string_view text, std::string_view ending);
bool ContainsNoCase(std::string_view text, std::string_view word);
// The text in capitals: each character as std::toupper gives it in the
// current C locale (ASCII letters only in the "C" and the UTF-8 locales).
std::string Upper(std::string_view text);

// ---- search

// True when part occurs in text, letter case counting; the empty part
// occurs in every text.
bool Contains(std::string_view text, std::string_view part);
// Contains for C strings that may be null: false when either is null.
bool ContainsNullSafe(const char* text, const char* part);

// ---- tokens

// The tokens of text: runs of characters that are not separators.
std::vector<std::string_view> Tokens(std::string_view text, std::string_view separators);
// The n-th token (from 1); nothing when there are fewer tokens or n < 1.
std::optional<std::string_view> NthToken(std::string_view text, std::int32_t n, std::string_view separators);
// The token at or after pos; pos moves behind it. Empty at the end.
std::string_view NextToken(std::string_view text, std::size_t& pos, std::string_view separators);

// ---- numbers

// A 64-bit integer clamped to the int32 range.
std::int32_t SaturateToInt32(std::int64_t value);
// A double truncated toward zero, clamped to the int32 range, 0 for NaN.
std::int32_t TruncToInt32(double value);
// Rounded half away from zero, clamped, 0 for NaN.
std::int32_t RoundToInt32(double value);

// atol/strtol of a 32-bit platform: white space, a sign and digits of base
// (0: "0x" hexadecimal, leading "0" octal, else decimal), saturated instead
// of overflowing; 0 when there is no number. end (may be nullptr) receives
// the first character after it (text itself when there is none).
std::int32_t ParseInt32(const char* text, const char** end = nullptr, int base = 10);
// atof/strtod: 0.0 when there is no number.
double ParseDouble(const char* text, const char** end = nullptr);
// The value of a hexadecimal digit of either case; -1 for another character.
int HexDigitValue(char c);

// ---- text from outside

// Text from outside the program (a process name, a stand's reply, a file
// name) as a message shows it, so that it cannot rewrite the message: its
// UTF-8 characters as they are, but every control character (C0, DEL, C1)
// and every character that turns the text's direction or breaks or hides
// it (direction marks, embeddings, overrides and isolates, line and
// paragraph separators, zero-width characters, the byte order mark) as
// "<U+XXXX>", and every byte that is no part of a UTF-8 character as
// "<0xXX>". Escaped text is escaped as it is.
std::string EscapedText(std::string_view text);

// ---- times

// A time as local date and time to the minute: "2026-03-14 12:05".
std::string LocalMinuteText(std::time_t time);

}  // namespace plat
