/*
 * Checks the text form of tube values and the choice of an exit from a writer kind and a tube
 * code, both as tables of inputs and expected results.
 */
#include "app_common/setup_data/tube_values.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatTwoDecimals, IntegerDigitsPointAndTwoDecimalsWithoutSign) {
  struct Case {
    double value;
    const char* text;
  };
  // A zero integer part leaves no digit before the point, but rounding comes first: 0.999 gives
  // "1.00", not ".00".
  for (const Case& c : {Case{1, "1.00"}, Case{0.5, ".50"}, Case{0.05, ".05"}, Case{12.5, "12.50"}, Case{0, ".00"},
                        Case{-2.345, "2.35"}, Case{0.999, "1.00"}, Case{100.004, "100.00"}})
    EXPECT_EQ(qzsetup::FormatTwoDecimals(c.value), c.text) << c.value;
}

TEST(ExitForWriterKind, NamesTheExitPerTubeCode) {
  struct Case {
    int kind, tube;
    const char* exit;  // nullptr: nothing written
    int record;
  };
  // The same kind can name different exits: kind 2 is WUK_LEFT_EXIT on tube 1, HO_LEFT_EXIT on
  // tube 2 and nothing on tube 4.
  const Case cases[] = {
      {1, 0, "VIS_EXIT", 1},       {1, 4, "VIS_EXIT", 1},        {2, 1, "WUK_LEFT_EXIT", 2},
      {2, 2, "HO_LEFT_EXIT", 2},   {2, 30, "GYV_TOP_EXIT", 0},   {2, 103, "GYV_TOP_EXIT", 0},
      {3, 1, "WUK_TOP_EXIT", 0},   {3, 2, nullptr, 0},           {3, 21, "GYV_BACK_EXIT", 2},
      {4, 102, "GYVMOT_PORT1", 3}, {5, 103, "GYVMOT_PORT2", 4},  {4, 3, nullptr, 0},
      {2, 4, nullptr, 0},          {6, 1, nullptr, 0},
  };
  for (const Case& c : cases) {
    const auto target = qzsetup::ExitForWriterKind(c.kind, c.tube);
    // An empty target must not be dereferenced, so these rows end here and their record value is
    // not compared.
    if (c.exit == nullptr) {
      EXPECT_FALSE(target) << c.kind << "/" << c.tube;
      continue;
    }
    ASSERT_TRUE(target) << c.kind << "/" << c.tube;
    EXPECT_STREQ(target->exitName, c.exit);
    EXPECT_EQ(target->record, c.record);
    EXPECT_STREQ(target->exitType, c.kind == 1 ? "VisualExit" : "StandardTvExit");
  }
}

}  // namespace
