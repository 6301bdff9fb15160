#include "ZOV/stand_link/commands/wire_code.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// Usable where a constant is needed (a simulator's command table).
static_assert(qzcmd::UnitOf("71022") == 71);
static_assert(qzcmd::NumberOf("71022") == 22);
static_assert(qzcmd::AsInteger("71022") == 71022);

constexpr char kCode[] = "82044";
static_assert(std::string_view(qzcmd::WithBlank<kCode>::text) == "82044 ");
static_assert(std::string_view(qzcmd::WithParameter<kCode, '1'>::text) == "82044 1");

TEST(WireCode, UnitAndNumberOfACode) {
  const struct {
    std::string_view text;
    int unit, number;
  } cases[] = {
      {"71022", 71, 22},
      {"10001", 10, 1},
      {"98999", 98, 999},
      {"00000", 0, 0},
      {"50030 1", 50, 30},  // parameters after the code
      {"82038 ", 82, 38},
      {"123456", 12, 345},  // only the first five characters count
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(qzcmd::StartsWithWireCode(c.text)) << c.text;
    EXPECT_EQ(qzcmd::UnitOf(c.text), c.unit) << c.text;
    EXPECT_EQ(qzcmd::NumberOf(c.text), c.number) << c.text;
    EXPECT_EQ(qzcmd::AsInteger(c.text), c.unit * 1000 + c.number) << c.text;
  }
}

TEST(WireCode, TextWithoutACodeHasNoUnitOrNumber) {
  for (std::string_view text : {"", "7102", "71a22", " 71022", "7102 2", "-1022", "7102:", "7102/"}) {
    EXPECT_FALSE(qzcmd::StartsWithWireCode(text)) << text;
    EXPECT_EQ(qzcmd::UnitOf(text), -1) << text;
    EXPECT_EQ(qzcmd::NumberOf(text), -1) << text;
    EXPECT_EQ(qzcmd::AsInteger(text), -1) << text;
  }
}

// The texts are the code's own characters: the same object for one code,
// and usable as the constant entries of a table.
TEST(WireCode, PrefixTextsOfACode) {
  static constexpr char kOther[] = "98023";
  constexpr std::string_view kTable[] = {qzcmd::WithBlank<kCode>::text, qzcmd::WithBlank<kOther>::text,
                                         qzcmd::WithParameter<kCode, '0'>::text};
  EXPECT_EQ(kTable[0], "82044 ");
  EXPECT_EQ(kTable[1], "98023 ");
  EXPECT_EQ(kTable[2], "82044 0");
  EXPECT_EQ(kTable[0].data(), qzcmd::WithBlank<kCode>::text);
}

}  // namespace
