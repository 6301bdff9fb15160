// The board interface at its ordinals, and the focus-score functions by name.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/dynload.h"
#include "platform/ordinals.h"

namespace {

// Ordinal -> export name from the "QZAPI PCXYZ_name(...);  // n" lines of the header.
std::map<int, std::string> HeaderOrdinals() {
  // If the header cannot be read, the text and the map stay empty, and the check for 70 entries in
  // the test fails.
  std::ifstream in(WENDRIX_HEADER);
  std::stringstream text;
  text << in.rdbuf();
  const std::string header = text.str();
  // Group 1 is the export name and group 2 its ordinal. The part up to the semicolon also matches
  // line breaks, so declarations spread over two lines are found too.
  const std::regex declaration(R"(QZAPI\s+(PCXYZ_\w+)\s*\([^;]*;\s*//\s*(\d+))");
  std::map<int, std::string> ordinals;
  // emplace reports false for an ordinal already in the map, so a number used twice fails here
  // with the name of the second export.
  for (auto it = std::sregex_iterator(header.begin(), header.end(), declaration); it != std::sregex_iterator(); ++it)
    EXPECT_TRUE(ordinals.emplace(std::stoi((*it)[2]), (*it)[1]).second) << (*it)[1];
  return ordinals;
}

TEST(WendrixOrdinals, SeventyBoardExportsAtTheirOrdinals) {
  const std::map<int, std::string> header = HeaderOrdinals();
  ASSERT_EQ(header.size(), 70u);
  std::set<int> expected;
  // The numbers 1 to 72 without the two gaps, 57 and 66, make the 70 ordinals.
  for (int n = 1; n <= 72; ++n)
    if (n != 57 && n != 66) expected.insert(n);
  std::set<int> declared;
  for (const auto& entry : header) declared.insert(entry.first);
  EXPECT_EQ(declared, expected);

  plat::HModule module = plat::LoadLibrary("Wendrix.dll");
  ASSERT_NE(module, nullptr) << plat::LastLoadError();
  const auto* table = static_cast<const QzOrdinalEntry*>(plat::GetProcAddress(module, QZ_ORDINAL_TABLE_SYMBOL));
  ASSERT_NE(table, nullptr);
  int count = 0;
  // An entry with ordinal 0 ends the table. The ordinal is asserted to be in the header first,
  // since at() would throw for an unknown one.
  for (const QzOrdinalEntry* e = table; e->ordinal != 0; ++e, ++count) {
    SCOPED_TRACE(e->ordinal);
    ASSERT_EQ(header.count(e->ordinal), 1u);
    EXPECT_EQ(std::string(e->name), header.at(e->ordinal));
  }
  EXPECT_EQ(count, 70);
  for (const auto& [ordinal, name] : header) {
    SCOPED_TRACE(name);
    void* byName = plat::GetProcAddress(module, name.c_str());
    ASSERT_NE(byName, nullptr);
    // Both lookups must give the same address, so that callers binding by ordinal and by name
    // reach one function.
    EXPECT_EQ(plat::GetProcAddressByOrdinal(module, ordinal), byName);
  }
  EXPECT_EQ(plat::GetProcAddressByOrdinal(module, 57), nullptr);
  EXPECT_EQ(plat::GetProcAddressByOrdinal(module, 66), nullptr);
  for (const char* name : {"GupFocOpen", "GupFocClose", "GupFocReadScore", "GupFocIsEnabled", "VBFocReadScore"})
    EXPECT_NE(plat::GetProcAddress(module, name), nullptr) << name;
  EXPECT_EQ(plat::GetProcAddress(module, "GupFocGetScoreList"), nullptr);
  EXPECT_EQ(plat::GetProcAddress(module, "GupFocControl"), nullptr);
  plat::FreeLibrary(module);
}

}  // namespace
