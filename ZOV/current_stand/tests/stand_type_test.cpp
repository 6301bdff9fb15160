// The stand type from the data file name, and the change rule of the cache.
#include <gtest/gtest.h>

#include <optional>

#include "ZOV/current_stand/change_cache.h"
#include "ZOV/current_stand/stand_type.h"

namespace {

TEST(StandTypeTest, TheFirstMarkerInTableOrderDecides) {
  // Index 4 is both the type of "pe." and the answer when no marker matches, as for an empty path
  // or a marker in capitals.
  const struct {
    const char* path;
    std::int32_t index;
    const char* tag;
  } cases[] = {
      {"C:\\kit\\mic\\focus_kev2.dat", 1, "QZKEV2"},  {"C:\\kit\\mic\\focus_ujo2.dat", 2, "REVAR2"},
      {"C:\\kit\\mic\\focus_pgyv.dat", 3, "QZPGYV"},  {"C:\\kit\\mic\\focus_hu2.dat", 5, "QZHU2"},
      {"C:\\kit\\mic\\focus_pe.dat", 4, "QZPE"},      {"C:\\kit\\mic\\focus_qz4k.dat", 6, "QZ4000"},
      {"C:\\kit\\mic\\focus_qz5k.dat", 7, "QZ5000"},  {"C:\\kit\\mic\\focus_qz6k.dat", 9, "QZ6000"},
      {"C:\\kit\\mic\\focus_qzgyk.dat", 8, "QZGYK"},  {"C:\\kit\\mic\\focus.dat", 4, "QZPE"},
      {"C:\\pe.kit\\mic\\focus_hu2.dat", 5, "QZHU2"},  // "hu2." is tested before "pe."
      {"C:\\kit\\mic\\focus_KEV2.dat", 4, "QZPE"},     // case-sensitive
      {"C:\\kev2.\\mic\\focus_qzgyk.dat", 1, "QZKEV2"},  // anywhere in the path
      {"", 4, "QZPE"},
  };
  for (const auto& c : cases) {
    const qzh2::StandType type = qzh2::StandTypeOf(c.path);
    EXPECT_EQ(type.index, c.index) << c.path;
    EXPECT_EQ(type.deviceTag, c.tag) << c.path;
  }
}

TEST(ChangeCacheTest, AMarkGivesTwoWithoutAskingElseTheValueDecides) {
  qzh2::CachedItem item{5, false};
  int reads = 0;
  // Makes a reader that gives a fixed value and counts its calls, so the test can tell whether the
  // stand was asked.
  const auto read = [&reads](std::optional<std::int32_t> value) {
    return [&reads, value] {
      ++reads;
      return value;
    };
  };
  EXPECT_EQ(qzh2::ChangeFlag(item, read(5)), 0);
  // The 7 differs from the cached 5 and replaces it, which is why the same reading gives 0 two
  // lines on.
  EXPECT_EQ(qzh2::ChangeFlag(item, read(7)), 1);
  EXPECT_EQ(item.value, 7);
  EXPECT_EQ(qzh2::ChangeFlag(item, read(7)), 0);
  item.setByProgram = true;
  // The 9 is not looked at: the mark alone gives 2 and is used up by it.
  EXPECT_EQ(qzh2::ChangeFlag(item, read(9)), 2);
  EXPECT_FALSE(item.setByProgram);
  EXPECT_EQ(item.value, 7) << "the mark leaves the cached value";
  EXPECT_EQ(reads, 3) << "nothing was read for the mark";
  // A failed read gives no flag and keeps 7, so the next comparison still has the last good value.
  EXPECT_EQ(qzh2::ChangeFlag(item, read(std::nullopt)), std::nullopt);
  EXPECT_EQ(item.value, 7);
}

}  // namespace
