/*
 * Copies, compares, splits and converts text and numbers, and escapes foreign text for display.
 * The token functions rest on NextToken and return views into the caller's text, which must
 * outlive them. Integer results pass through one of two clamps, SaturateToInt32 for 64-bit input
 * and TruncToInt32 for doubles. EscapedText decodes one UTF-8 character at a time and decides for
 * each whether to copy or spell it out. Nothing is kept between calls.
 */
#include "platform/text.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <utility>

namespace plat {

namespace {

// Works without the locale and leaves bytes from 0x80 up alone, so accented UTF-8 letters match in
// the same case but not across cases.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::int32_t CopyText(char* dst, std::int32_t size, const char* src) {
  if (dst == nullptr || size < 1) return 0;
  // strnlen looks at no more than size - 1 bytes, so a longer src needs no terminator within
  // reach. With size 1 the length is 0 and just the terminator is written.
  const std::size_t length = src == nullptr ? 0 : strnlen(src, static_cast<std::size_t>(size) - 1);
  if (length > 0) std::memcpy(dst, src, length);
  dst[length] = '\0';
  return static_cast<std::int32_t>(length);
}

std::int32_t CopyText(char* dst, std::int32_t size, std::string_view src) {
  if (dst == nullptr || size < 1) return 0;
  // A view may hold NUL bytes. They are copied and counted, so the returned length can exceed what
  // strlen finds in dst.
  const std::size_t length = std::min(src.size(), static_cast<std::size_t>(size) - 1);
  if (length > 0) std::memcpy(dst, src.data(), length);
  dst[length] = '\0';
  return static_cast<std::int32_t>(length);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

bool EndsWithNoCase(std::string_view text, std::string_view ending) {
  // The size test comes first because the subtraction would wrap around for an ending longer than
  // the text.
  return text.size() >= ending.size() && EqualsNoCase(text.substr(text.size() - ending.size()), ending);
}

bool ContainsNoCase(std::string_view text, std::string_view word) {
  if (word.size() > text.size()) return false;
  // An empty word matches at i = 0, even in an empty text.
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i)
    if (EqualsNoCase(text.substr(i, word.size()), word)) return true;
  return false;
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  // std::toupper is undefined for negative values, which a plain char above 0x7F can be, hence the
  // cast.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool ContainsNullSafe(const char* text, const char* part) {
  return text != nullptr && part != nullptr && Contains(text, part);
}

std::vector<std::string_view> Tokens(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> tokens;
  std::size_t pos = 0;
  // An empty token can end the loop because NextToken skips runs of separators and returns one at
  // the end alone.
  for (std::string_view token = NextToken(text, pos, separators); !token.empty();
       token = NextToken(text, pos, separators))
    tokens.push_back(token);
  return tokens;
}

std::optional<std::string_view> NthToken(std::string_view text, std::int32_t n, std::string_view separators) {
  if (n < 1) return std::nullopt;
  std::size_t pos = 0;
  for (std::int32_t i = 1;; ++i) {
    const std::string_view token = NextToken(text, pos, separators);
    if (token.empty()) return std::nullopt;
    if (i == n) return token;
  }
}

std::string_view NextToken(std::string_view text, std::size_t& pos, std::string_view separators) {
  // With "a, b" and the separators ", " the calls give "a" (pos 1), then "b" (pos 4), then the
  // empty view. A pos beyond the text counts as the end.
  const std::size_t begin = pos >= text.size() ? std::string_view::npos : text.find_first_not_of(separators, pos);
  if (begin == std::string_view::npos) {
    pos = text.size();
    return {};
  }
  std::size_t end = text.find_first_of(separators, begin);
  if (end == std::string_view::npos) end = text.size();
  pos = end;
  return text.substr(begin, end - begin);
}

std::int32_t SaturateToInt32(std::int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

std::int32_t TruncToInt32(double value) {
  if (std::isnan(value)) return 0;
  // The bounds are tested before the cast, since converting a double outside the int32 range is
  // undefined.
  if (value >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (value <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

std::int32_t RoundToInt32(double value) {
  if (std::isnan(value)) return 0;
  return TruncToInt32(std::round(value));
}

std::int32_t ParseInt32(const char* text, const char** end, int base) {
  if (text == nullptr) {
    if (end != nullptr) *end = text;
    return 0;
  }
  char* stop = nullptr;
  // strtoll saturates at the 64-bit ends and the clamp below narrows the rest: "4294967296" gives
  // INT32_MAX.
  const long long value = std::strtoll(text, &stop, base);
  if (end != nullptr) *end = stop;
  return SaturateToInt32(value);
}

double ParseDouble(const char* text, const char** end) {
  if (text == nullptr) {
    if (end != nullptr) *end = text;
    return 0.0;
  }
  char* stop = nullptr;
  const double value = std::strtod(text, &stop);
  if (end != nullptr) *end = stop;
  return value;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

namespace {

// The code point of the UTF-8 character at text[i] and its length in bytes;
// length 0 for a byte that begins no character (a stray continuation byte,
// a sequence cut short, an overlong form, a surrogate, beyond U+10FFFF).
std::pair<char32_t, std::size_t> Utf8CharacterAt(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t code = 0;
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    // least is the smallest code that needs this length. The bytes C0 80 decode to 0, below 0x80,
    // and are refused as overlong.
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return {0, 0};
  }
  if (i + length > text.size()) return {0, 0};
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return {0, 0};
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {0, 0};
  return {code, length};
}

// Control characters, and those that steer, break or hide the text around them.
bool Escapes(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

}  // namespace

std::string EscapedText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  char escape[16];
  for (std::size_t i = 0; i < text.size();) {
    const auto [code, length] = Utf8CharacterAt(text, i);
    if (length == 0) {
      std::snprintf(escape, sizeof escape, "<0x%02X>", static_cast<unsigned char>(text[i]));
      shown += escape;
      // Just one byte is passed over, so a good character right behind a broken sequence is still
      // decoded.
      ++i;
      continue;
    }
    if (Escapes(code)) {
      std::snprintf(escape, sizeof escape, "<U+%04X>", static_cast<unsigned>(code));
      shown += escape;
    } else {
      shown.append(text.substr(i, length));
    }
    i += length;
  }
  return shown;
}

std::string LocalMinuteText(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

}  // namespace plat
