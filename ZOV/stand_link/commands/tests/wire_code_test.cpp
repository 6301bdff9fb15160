#include "wire_code.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// Usable where a constant is needed (a simulator's command table).
static_assert(qzcmd::UnitOf("71022") == 71);
static_assert(qzcmd::NumberOf("71022") == 22);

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
  }
}

TEST(WireCode, TextWithoutACodeHasNoUnitOrNumber) {
  for (std::string_view text : {"", "7102", "71a22", " 71022", "7102 2", "-1022", "7102:", "7102/"}) {
    EXPECT_FALSE(qzcmd::StartsWithWireCode(text)) << text;
    EXPECT_EQ(qzcmd::UnitOf(text), -1) << text;
    EXPECT_EQ(qzcmd::NumberOf(text), -1) << text;
  }
}

}  // namespace
