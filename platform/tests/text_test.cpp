/*
 * Pins down the edge behaviour of the plat text helpers: bounded copying, ASCII case folding,
 * searching, tokenising, saturating number parsing, minute timestamps and the escaping of control
 * characters. Larger tests run over a table of cases and add the row's text to the failure
 * message, so the failing row can be found. Text with embedded zeros or stray bytes is built with
 * explicit lengths or hex escapes. The tests share no state; order matters only inside a test that
 * carries a buffer or a position from one call to the next.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

TEST(CopyTextTest, CopiesAtMostSizeMinusOne) {
  char dst[8];
  // The '#' filling makes untouched bytes visible: size 0 must leave dst[0] alone, and the copy of
  // size 3 must leave dst[3] alone.
  std::memset(dst, '#', sizeof dst);
  EXPECT_EQ(plat::CopyText(dst, 0, "abc"), 0);
  EXPECT_EQ(dst[0], '#');
  EXPECT_EQ(plat::CopyText(dst, 1, "abc"), 0);
  EXPECT_STREQ(dst, "");
  // Size 3 holds two characters and the terminator, so "abc" becomes "ab" and the result 2 counts
  // what was copied, not the length of the source.
  EXPECT_EQ(plat::CopyText(dst, 3, "abc"), 2);
  EXPECT_STREQ(dst, "ab");
  EXPECT_EQ(dst[3], '#');
  EXPECT_EQ(plat::CopyText(dst, 8, "abc"), 3);
  EXPECT_STREQ(dst, "abc");
  // A null source still empties the destination; the "abc" of the call before must not stay
  // behind.
  EXPECT_EQ(plat::CopyText(dst, 8, nullptr), 0);
  EXPECT_STREQ(dst, "");
  EXPECT_EQ(plat::CopyText(nullptr, 8, "abc"), 0);
}

TEST(CopyTextTest, ViewNeedsNoTerminator) {
  const char bytes[] = {'a', 'b', 'c', 'd'};  // no terminator
  char dst[8];
  std::memset(dst, '#', sizeof dst);
  // The view covers the whole array, so a copy that searched for a terminator would read past its
  // end.
  EXPECT_EQ(plat::CopyText(dst, 3, std::string_view(bytes, 4)), 2);
  EXPECT_STREQ(dst, "ab");
  EXPECT_EQ(plat::CopyText(dst, 8, std::string_view(bytes, 4)), 4);
  EXPECT_STREQ(dst, "abcd");
}

TEST(LetterCaseTest, AsciiOnly) {
  EXPECT_TRUE(plat::EqualsNoCase("COM1", "com1"));
  EXPECT_FALSE(plat::EqualsNoCase("COM1", "COM"));
  // 0xC4 and 0xE4 differ by 0x20 just as 'A' and 'a' do, so folding by that bit without a check
  // for the letter range would wrongly match them.
  EXPECT_FALSE(plat::EqualsNoCase("\xC4", "\xE4")) << "only ASCII letters fold";
  EXPECT_TRUE(plat::EndsWithNoCase("Qzh2.DLL", ".dll"));
  // The suffix is longer than the text here: its start would be 3 - 4, which wraps around in
  // unsigned arithmetic unless the lengths are compared first.
  EXPECT_FALSE(plat::EndsWithNoCase("dll", ".dll"));
  EXPECT_TRUE(plat::ContainsNoCase("Camera iSight 2", "ISIGHT"));
  EXPECT_FALSE(plat::ContainsNoCase("iSigh", "isight"));
  EXPECT_TRUE(plat::ContainsNoCase("x", ""));
}

TEST(LetterCaseTest, UpperChangesOnlyLowerCaseAsciiLetters) {
  const struct {
    std::string_view text;
    const char* upper;
  } cases[] = {
      {"ger", "GER"},
      {"Pl Apo 63x/1.40 oil", "PL APO 63X/1.40 OIL"},
      {"az{}@[`", "AZ{}@[`"},           // the neighbours of the letters stay
      {"\xE4\xF6 \xC3\xA4", "\xE4\xF6 \xC3\xA4"},  // bytes above 127 stay
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::Upper(c.text), c.upper) << c.text;
  const char withZero[] = {'a', '\0', 'b'};
  // The expected string needs its length 3 as well, since building it from the literal alone would
  // stop after the 'A'.
  EXPECT_EQ(plat::Upper(std::string_view(withZero, 3)), std::string("A\0B", 3)) << "the whole view";
}

TEST(ContainsTest, IsCaseSensitiveAndFindsTheEmptyPart) {
  const struct {
    std::string_view text, part;
    bool contained;
  } cases[] = {
      {"HU2 PE", "PE", true},     {"HU2 PE", "pe", false},  {"GYVmot WOX", "WOX", true},
      {"GYV", "GYVmot", false},   {"trinocular", "", true}, {"", "", true},
      {"", "binocular", false},   {"ZAV 3T", "3T", true},   {"ZAV 3", "3T", false},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::Contains(c.text, c.part), c.contained) << c.text << " / " << c.part;
  const std::string text = "UJO PRISM-CHANGER";
  EXPECT_TRUE(plat::Contains(text, "PRISM")) << "a std::string and a literal, as the programs pass them";
}

TEST(ContainsTest, NullSafeFormIsFalseForANullPointerAndStopsAtTheTerminator) {
  const char* const none = nullptr;
  const struct {
    const char *text, *part;
    bool contained;
  } cases[] = {
      {"QZHU2 stand", "QZHU", true}, {"Manual", "manual", false}, {"UJO2", "", true}, {"", "", true},
      {none, "UJO2", false},         {"UJO2", none, false},       {none, none, false}, {"", "x", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plat::ContainsNullSafe(c.text, c.part), c.contained)
        << (c.text != nullptr ? c.text : "(null)") << " / " << (c.part != nullptr ? c.part : "(null)");
  }
  // "CD" lies in the array behind the first zero, so a search by the array's size would find it
  // and one by the C string must not.
  const char withZero[] = {'A', 'B', '\0', 'C', 'D', '\0'};
  EXPECT_FALSE(plat::ContainsNullSafe(withZero, "CD")) << "the text ends at its first terminator";
}

TEST(TokensTest, SplitsAtAnySeparator) {
  const std::vector<std::string_view> expected = {"Vis", "Lamp1", "Null"};
  // Leading, trailing and repeated separators make no empty tokens: the "\r\n" between Lamp1 and
  // Null counts as one gap.
  EXPECT_EQ(plat::Tokens("  Vis Lamp1\r\nNull \n", " \r\n"), expected);
  EXPECT_TRUE(plat::Tokens(" \r\n", " \r\n").empty());
  // Positions count from 1 and the double space adds no token, so 2 is "b". Position 4 is past the
  // three tokens and 0 is before the first, and both give nullopt.
  EXPECT_EQ(plat::NthToken("a  b c", 2, " "), std::optional<std::string_view>("b"));
  EXPECT_EQ(plat::NthToken("a  b c", 4, " "), std::nullopt);
  EXPECT_EQ(plat::NthToken("a b", 0, " "), std::nullopt);
  // The position runs through all four calls while the separators change: the quote ends "Exit"
  // only because the second call adds it to the set. An empty token with the position at the end
  // of the text means nothing is left.
  std::size_t pos = 0;
  const std::string text = "Entry, Exit'x";
  EXPECT_EQ(plat::NextToken(text, pos, ", "), "Entry");
  EXPECT_EQ(plat::NextToken(text, pos, ", '"), "Exit");
  EXPECT_EQ(plat::NextToken(text, pos, ", '"), "x");
  EXPECT_EQ(plat::NextToken(text, pos, ", '"), "");
  EXPECT_EQ(pos, text.size());
}

TEST(NumbersTest, SaturateInsteadOfOverflowing) {
  // The column consumed is the distance from the start to the end pointer: "  42x" gives 4, two
  // blanks and two digits. Base 0 goes by the prefix, so "010" is 8 there and 10 in base 10. A
  // number out of range is clamped, yet all its digits are consumed.
  const struct {
    const char* text;
    int base;
    std::int32_t value;
    std::size_t consumed;
  } cases[] = {
      {"  42x", 10, 42, 4},        {"-7", 10, -7, 2},          {"99999999999", 10, INT32_MAX, 11},
      {"-99999999999", 10, INT32_MIN, 12}, {"0x1F", 0, 31, 4}, {"010", 0, 8, 3},
      {"010", 10, 10, 3},          {"abc", 10, 0, 0},          {"", 10, 0, 0},
  };
  for (const auto& c : cases) {
    // Starts as null, so the call must set it even when nothing is parsed; for "abc" it has to
    // point back at the start.
    const char* end = nullptr;
    EXPECT_EQ(plat::ParseInt32(c.text, &end, c.base), c.value) << c.text;
    EXPECT_EQ(static_cast<std::size_t>(end - c.text), c.consumed) << c.text;
  }
  EXPECT_EQ(plat::ParseInt32(nullptr), 0);
  EXPECT_EQ(plat::ParseDouble(" 1.25 mm"), 1.25);
  EXPECT_EQ(plat::ParseDouble("x"), 0.0);
  // 2 to the power 40 has only zeros in its low 32 bits, so a plain narrowing cast would give 0
  // instead of the limit.
  EXPECT_EQ(plat::SaturateToInt32(std::int64_t{1} << 40), INT32_MAX);
  EXPECT_EQ(plat::TruncToInt32(-2.9), -2);
  EXPECT_EQ(plat::TruncToInt32(1e300), INT32_MAX);
  // NaN fails every ordered comparison, so clamping alone would let it through to a conversion
  // that is undefined.
  EXPECT_EQ(plat::TruncToInt32(std::nan("")), 0);
  // Halves go away from zero: -2.5 gives -3, where rounding half to even would give -2.
  EXPECT_EQ(plat::RoundToInt32(-2.5), -3);
  EXPECT_EQ(plat::RoundToInt32(2.4), 2);
}

TEST(NumbersTest, HexDigitsOfEitherCase) {
  const std::string digits = "0123456789abcdefABCDEF";
  const int values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
  for (std::size_t i = 0; i < digits.size(); ++i) EXPECT_EQ(plat::HexDigitValue(digits[i]), values[i]) << digits[i];
  // These are the characters right beside the digit and letter ranges. '\xff' is negative where
  // char is signed, so it must not be used directly as a table index.
  for (char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0', '\xff'}) EXPECT_EQ(plat::HexDigitValue(c), -1) << int(c);
}

TEST(LocalMinuteText, ALocalTimeToTheMinuteWithLeadingZeros) {
  std::tm local{};
  // Months count from 0, so 2 is March and shows as "03".
  local.tm_year = 2026 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 4;
  local.tm_hour = 9;
  local.tm_min = 5;
  // The seconds are cut off, not rounded: 09:05:59 stays 09:05.
  local.tm_sec = 59;
  // -1 lets mktime work out daylight saving time for that date.
  local.tm_isdst = -1;
  EXPECT_EQ(plat::LocalMinuteText(std::mktime(&local)), "2026-03-04 09:05");
}

}  // namespace

// Text from outside shows every character that could rewrite a message
// escaped, and nothing else changed.
TEST(EscapedText, ControlAndDirectionCharactersAndStrayBytesAreEscaped) {
  struct Case {
    std::string text;
    std::string shown;
  };
  // Two notations appear: a well-formed but unwanted character becomes <U+XXXX>, while bytes that
  // form no valid UTF-8 become <0xNN> one by one. ED A0 80 would decode to the surrogate D800 and
  // F4 90 80 80 to 110000, one past the last code point, so both count as stray bytes. The literal
  // "\x9a""5" is split because the hex escape would otherwise take the 5 as a further digit.
  const Case cases[] = {
      {"pelvoran", "pelvoran"},
      {"", ""},
      {"two\nlines", "two<U+000A>lines"},
      {"cr\r tab\t esc\x1b del\x7f nul" + std::string(1, '\0'), "cr<U+000D> tab<U+0009> esc<U+001B> del<U+007F> nul<U+0000>"},
      {"C1 \xc2\x85 \xc2\x9b", "C1 <U+0085> <U+009B>"},
      {"right\xe2\x80\x8fleft", "right<U+200F>left"},                // right-to-left mark
      {"\xe2\x80\xaeoverride\xe2\x80\xac", "<U+202E>override<U+202C>"},  // override and its end
      {"\xe2\x81\xa6isolate\xe2\x81\xa9", "<U+2066>isolate<U+2069>"},
      {"\xd8\x9c arabic mark", "<U+061C> arabic mark"},
      {"line\xe2\x80\xa8paragraph\xe2\x80\xa9", "line<U+2028>paragraph<U+2029>"},
      {"zero\xe2\x80\x8bwidth\xef\xbb\xbf", "zero<U+200B>width<U+FEFF>"},
      {"Z\xc3\xbcrich \xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x94\xac", "Z\xc3\xbcrich \xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x94\xac"},
      {"76033 2 1 1\x9a""5", "76033 2 1 1<0x9A>5"},  // a byte with the high bit set on the line
      {"85024 2 \xc8", "85024 2 <0xC8>"},            // a lead byte without its continuation
      {"cut \xe2\x80", "cut <0xE2><0x80>"},
      {"overlong \xc0\xaf", "overlong <0xC0><0xAF>"},
      {"surrogate \xed\xa0\x80", "surrogate <0xED><0xA0><0x80>"},
      {"beyond \xf4\x90\x80\x80", "beyond <0xF4><0x90><0x80><0x80>"},
      {"C:\\kit\\mic <b>bold</b> 100%", "C:\\kit\\mic <b>bold</b> 100%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(plat::EscapedText(c.text), c.shown);
    // The notation itself is plain ASCII and '<' is not escaped, so a text that passes through two
    // layers of escaping reads the same as after one.
    EXPECT_EQ(plat::EscapedText(c.shown), c.shown) << "escaped text is escaped as it is";
  }
}
