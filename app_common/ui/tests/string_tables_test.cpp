/*
 * Checks a string table's order of fallback: 59184 changes to the language's text, 109 stays
 * English and the unknown 1 is empty.
 */
#include <gmock/gmock.h>

#include "app_common/ui/ui_model.h"

using namespace qzui;

TEST(StringTables, LanguageTextsFirstThenEnglishThenEmpty) {
  BuiltInStringTable table{{59184, "Demo Mode"}, {109, "MIC could not initialize"}};
  EXPECT_EQ(table.Text(59184), "Demo Mode");
  table.SetLanguage({{59184, "Demomodus"}});
  EXPECT_EQ(table.Text(59184), "Demomodus");
  EXPECT_EQ(table.Text(109), "MIC could not initialize");
  EXPECT_EQ(table.Text(1), "");
}
