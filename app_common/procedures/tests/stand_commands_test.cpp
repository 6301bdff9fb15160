// The raw command table: its texts, their endings and how they compose.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "stand_commands.h"

namespace {

using qz::StandCommandPrefixTable;

TEST(StandCommandPrefixTable, HoldsTheSixtyNineTextsInGroupOrder) {
  ASSERT_EQ(StandCommandPrefixTable.size(), 69u);
  EXPECT_EQ(StandCommandPrefixTable[0], "82031 ");
  EXPECT_EQ(StandCommandPrefixTable[9], "82044 1");
  EXPECT_EQ(StandCommandPrefixTable[10], "82044 0");
  EXPECT_EQ(StandCommandPrefixTable[12], "84020 ");
  EXPECT_EQ(StandCommandPrefixTable[21], "82020 ");
  EXPECT_EQ(StandCommandPrefixTable[30], "85020 ");
  EXPECT_EQ(StandCommandPrefixTable[42], "98020 ");
  EXPECT_EQ(StandCommandPrefixTable[49], "1 ");
  EXPECT_EQ(StandCommandPrefixTable[55], "4 ");
  EXPECT_EQ(StandCommandPrefixTable[62], "17 ");
  EXPECT_EQ(StandCommandPrefixTable[63], "0 0 0 0 0 0 0 0 0 0 0 0 ");
  EXPECT_EQ(StandCommandPrefixTable[64], "000000000000");
  EXPECT_EQ(StandCommandPrefixTable[68], "0");
  EXPECT_EQ(std::count(StandCommandPrefixTable.begin(), StandCommandPrefixTable.end(), "4 "), 2)
      << "objective 4 and item 4 are two entries";
}

TEST(StandCommandPrefixTable, PrefixesAndNumbersEndWithExactlyOneBlank) {
  for (std::size_t i = 0; i < StandCommandPrefixTable.size(); ++i) {
    const std::string_view entry = StandCommandPrefixTable[i];
    const bool noBlank = entry == "82044 1" || entry == "82044 0" || entry == "000000000000" || i == 68;
    SCOPED_TRACE(std::string(entry));
    if (noBlank) {
      EXPECT_NE(entry.back(), ' ');
    } else {
      ASSERT_GE(entry.size(), 2u);
      EXPECT_EQ(entry.back(), ' ');
      EXPECT_NE(entry[entry.size() - 2], ' ');
    }
  }
  // The 49 command prefixes: five digits, then the blank or parameter.
  for (std::size_t i = 0; i < 49; ++i) {
    EXPECT_EQ(StandCommandPrefixTable[i].find(' '), 5u) << StandCommandPrefixTable[i];
  }
}

TEST(StandCommandPrefixTable, PiecesComposeTheAllowedMethodCommand) {
  const std::string command = std::string(qz::kMethodTableCommand) + "3 " + std::string(qz::kItemAllowedMethods) +
                              std::string(qz::kAllowedMethodsLeadingDigits);
  EXPECT_EQ(command + "0101", "82031 3 4 0000000000000101");
  EXPECT_EQ(command.size() + 4, std::string("82031 3 4 0000000000000101").size());
}

}  // namespace
