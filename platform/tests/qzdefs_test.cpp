/*
 * Checks that two 32-bit values pack into one 64-bit integer, the first in the low half and the
 * second in the high half, and that both come back with their signs. The assertion on the integer
 * widths fails at build time.
 */
#include "platform/qzdefs.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

static_assert(sizeof(qz::i32) == 4 && sizeof(qz::u32) == 4 && sizeof(qz::i16) == 2 && sizeof(qz::u16) == 2);

TEST(ValuePair, RoundTripsAndKeepsHalvesApart) {
  struct Case {
    std::int32_t first, second;
    std::uint64_t bits;
  };
  // In the last row 123456 is 0x0001E240 and -654321 is 0xFFF6040F in two's complement, so both
  // halves can be read straight off the expected bits.
  const Case cases[] = {
      {0, 0, 0},
      {1, 0, 0x0000000000000001ull},
      {0, 1, 0x0000000100000000ull},
      {-1, 0, 0x00000000FFFFFFFFull},  // a negative first value must not spill into the second
      {0, -1, 0xFFFFFFFF00000000ull},
      {-1, -1, 0xFFFFFFFFFFFFFFFFull},
      {-2, 3, 0x00000003FFFFFFFEull},
      {INT32_MIN, INT32_MAX, 0x7FFFFFFF80000000ull},
      {123456, -654321, 0xFFF6040F0001E240ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ", " << c.second);
    const std::int64_t pair = qz::MakeValuePair(c.first, c.second);
    EXPECT_EQ(static_cast<std::uint64_t>(pair), c.bits);
    EXPECT_EQ(qz::ValuePairFirst(pair), c.first);
    EXPECT_EQ(qz::ValuePairSecond(pair), c.second);
  }
}

}  // namespace
