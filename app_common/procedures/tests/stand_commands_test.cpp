// The raw command table: its texts, their endings and how they compose.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "app_common/procedures/stand_commands.h"

namespace {

using qz::StandCommandPrefixTable;

// The table as it read with every code written out. Built from the named
// codes, it keeps every text and its place.
constexpr std::array<std::string_view, 69> kWrittenOut = {
    "82031 ", "82032 ", "82033 ", "82034 ", "82035 ", "82036 ", "82037 ", "82038 ", "82039 ", "82044 1", "82044 0",
    "82045 ", "84020 ", "84021 ", "84022 ", "84023 ", "84024 ", "84025 ", "84026 ", "84029 ", "84030 ", "82020 ",
    "82021 ", "82022 ", "82023 ", "82024 ", "82027 ", "82028 ", "82029 ", "82030 ", "85020 ", "85021 ", "85022 ",
    "85023 ", "85024 ", "85025 ", "85026 ", "85027 ", "85028 ", "85029 ", "85030 ", "85031 ", "98020 ", "98021 ",
    "98022 ", "98023 ", "98024 ", "98027 ", "98028 ", "1 ", "2 ", "3 ", "4 ", "5 ", "6 ", "4 ", "11 ", "12 ",
    "13 ", "14 ", "15 ", "16 ", "17 ", "0 0 0 0 0 0 0 0 0 0 0 0 ", "000000000000", "0 ", "0 ", "0 ", "0"};

// The index of the first entry that differs; the size when none does.
constexpr std::size_t FirstDifference(const std::array<std::string_view, 69>& a,
                                      const std::array<std::string_view, 69>& b) {
  // Index order makes the result the lowest mismatch. string_view compares length as well as
  // characters, so "0" against "0 " counts as a difference and a lost trailing blank is found.
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return i;
  }
  return a.size();
}

// Evaluated while compiling, so a changed text stops the build. Equal tables give 69; a mismatch
// at index 3 gives 3 and the assertion fails. The fixed array type in the parameters also rejects
// a table of another length.
static_assert(FirstDifference(StandCommandPrefixTable, kWrittenOut) == kWrittenOut.size());
// The table comparison sees only texts and positions, so these two names are tied to their codes
// separately.
static_assert(qz::kMethodTableCommand == "82031 " && qz::kCurrentMethodCommand == "82035 ");

// Spot checks sit mostly where the leading digits change, such as 12, 21, 30 and 42, so an entry
// moved across a boundary shows up by index.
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
  // The two equal texts sit at indices 52 and 55, so a search by text alone finds only the first.
  EXPECT_EQ(std::count(StandCommandPrefixTable.begin(), StandCommandPrefixTable.end(), "4 "), 2)
      << "objective 4 and item 4 are two entries";
}

TEST(StandCommandPrefixTable, PrefixesAndNumbersEndWithExactlyOneBlank) {
  for (std::size_t i = 0; i < StandCommandPrefixTable.size(); ++i) {
    const std::string_view entry = StandCommandPrefixTable[i];
    // The last entry is exempted by index, not by its text "0"; otherwise a "0 " at 65 to 67 that
    // lost its blank would pass as exempt.
    const bool noBlank = entry == "82044 1" || entry == "82044 0" || entry == "000000000000" || i == 68;
    SCOPED_TRACE(std::string(entry));
    if (noBlank) {
      EXPECT_NE(entry.back(), ' ');
    } else {
      // Must be fatal and come first: size() - 2 is unsigned and would wrap for a shorter entry.
      ASSERT_GE(entry.size(), 2u);
      EXPECT_EQ(entry.back(), ' ');
      EXPECT_NE(entry[entry.size() - 2], ' ');
    }
  }
  // The 49 command prefixes: five digits, then the blank or parameter.
  for (std::size_t i = 0; i < 49; ++i) {
    // Position 5 also holds for "82044 1", where the blank separates code and parameter.
    EXPECT_EQ(StandCommandPrefixTable[i].find(' '), 5u) << StandCommandPrefixTable[i];
  }
}

TEST(StandCommandPrefixTable, PiecesComposeTheAllowedMethodCommand) {
  // Each piece brings its own blank, so none is added between them: "82031 ", "3 ", "4 ", then
  // twelve zeros.
  const std::string command = std::string(qz::kMethodTableCommand) + "3 " + std::string(qz::kItemAllowedMethods) +
                              std::string(qz::kAllowedMethodsLeadingDigits);
  EXPECT_EQ(command + "0101", "82031 3 4 0000000000000101");
  // The 4 stands for the digits "0101": 10 characters of prefix, 12 zeros and 4 digits make 26.
  EXPECT_EQ(command.size() + 4, std::string("82031 3 4 0000000000000101").size());
}

}  // namespace
