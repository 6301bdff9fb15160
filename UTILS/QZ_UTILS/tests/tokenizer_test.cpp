// CreateStrTokEx / GetStrTokEx / CloseStrTokEx.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UTILS/QZ_UTILS/qz_utils.h"

namespace {

// Every token of text; the pointers are read only after the last call, so
// they must all stay valid until the handle is closed.
std::vector<std::string> Tokens(const char* text, const char* delimiters) {
  // The handle keeps the delimiters pointer rather than a copy of the set, so delimiters has to
  // outlive the handle as well.
  StrTokExHandle* handle = CreateStrTokEx(text, delimiters);
  EXPECT_NE(handle, nullptr);
  // Collecting bare pointers first shows that later calls leave earlier tokens alone: a call
  // writes zeros only into delimiter runs, not into token characters.
  std::vector<const char*> pointers;
  while (const char* token = GetStrTokEx(handle, nullptr)) pointers.push_back(token);
  EXPECT_EQ(GetStrTokEx(handle, nullptr), nullptr);  // the end stays the end
  // The strings have to be copied before the close below, which frees the text the pointers lead
  // into.
  std::vector<std::string> tokens(pointers.begin(), pointers.end());
  EXPECT_EQ(CloseStrTokEx(handle), 1);
  return tokens;
}

using V = std::vector<std::string>;

// Leading, trailing and repeated delimiters give no empty tokens. In the Pos1 row the blank,
// equals sign and blank form one run, so 10 follows Pos1 directly. An empty set matches nothing,
// and the whole text is one token.
TEST(TokenizerTest, SplitsAtRunsOfDelimiters) {
  const struct {
    const char* text;
    const char* delimiters;
    V want;
  } cases[] = {
      {",,a,,b,", ",", {"a", "b"}},
      {"", ",", {}},
      {",,,", ",", {}},
      {"single", ",", {"single"}},
      {"  Pos1 = 10\t20\r\n", " =\t\r\n", {"Pos1", "10", "20"}},
      {"a,b", "", {"a,b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Tokens(c.text, c.delimiters), c.want);
  }
}

// A set passed to one call replaces the stored one, and null keeps what is stored. After "a" the
// cursor is at "b c,d e"; the blank then cuts off "b", and the next call still cuts at blanks, so
// the comma stays inside "c,d".
TEST(TokenizerTest, NewDelimiterSetHoldsFromThatCallOn) {
  StrTokExHandle* handle = CreateStrTokEx("a,b c,d e", ",");
  ASSERT_NE(handle, nullptr);
  EXPECT_STREQ(GetStrTokEx(handle, nullptr), "a");
  EXPECT_STREQ(GetStrTokEx(handle, " "), "b");
  EXPECT_STREQ(GetStrTokEx(handle, nullptr), "c,d");
  EXPECT_STREQ(GetStrTokEx(handle, nullptr), "e");
  EXPECT_EQ(GetStrTokEx(handle, nullptr), nullptr);
  EXPECT_EQ(CloseStrTokEx(handle), 1);
}

TEST(TokenizerTest, HandlesAreIndependentAndKeepTheCallersText) {
  char first[] = "1,2,3";
  const char second[] = "x y";
  StrTokExHandle* a = CreateStrTokEx(first, ",");
  StrTokExHandle* b = CreateStrTokEx(second, " ");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  first[0] = '9';  // the handle works on its own copy
  EXPECT_STREQ(GetStrTokEx(a, nullptr), "1");
  EXPECT_STREQ(GetStrTokEx(b, nullptr), "x");
  EXPECT_STREQ(GetStrTokEx(a, nullptr), "2");
  EXPECT_STREQ(GetStrTokEx(b, nullptr), "y");
  EXPECT_STREQ(GetStrTokEx(a, nullptr), "3");
  EXPECT_EQ(GetStrTokEx(b, nullptr), nullptr);
  EXPECT_EQ(GetStrTokEx(a, nullptr), nullptr);
  // Only the test's own write shows here; the zeros that end the tokens went into the copy, so the
  // commas are still in place.
  EXPECT_STREQ(first, "9,2,3");
  EXPECT_EQ(CloseStrTokEx(a), 1);
  EXPECT_EQ(CloseStrTokEx(b), 1);
}

TEST(TokenizerTest, NullArguments) {
  EXPECT_EQ(CreateStrTokEx(nullptr, ","), nullptr);
  EXPECT_EQ(CreateStrTokEx("a", nullptr), nullptr);
  EXPECT_EQ(GetStrTokEx(nullptr, ","), nullptr);
  EXPECT_EQ(CloseStrTokEx(nullptr), 0);
}

}  // namespace
