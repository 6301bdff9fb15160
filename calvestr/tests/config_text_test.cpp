// Tokens, fixed columns, kit paths and inserted texts.
#include "calvestr/config_text.h"

#include <gtest/gtest.h>

namespace {

using namespace calvestr;

TEST(ConfigText, RunsOfBlanksSeparateTokensAndTabsDoNot) {
  // Blanks before, between and after the tokens yield no empty entries, so padded columns read
  // back as plain fields.
  EXPECT_EQ(Tokens("   HAL     COM1  1  "), (std::vector<std::string>{"HAL", "COM1", "1"}));
  EXPECT_EQ(Tokens("a\tb c"), (std::vector<std::string>{"a\tb", "c"}));
  EXPECT_TRUE(Tokens("   ").empty());
  // Positions count from 1; 0 and a position past the end both give an empty string.
  EXPECT_EQ(Token("KEV  Halogen M", 2), "Halogen");
  EXPECT_EQ(Token("KEV", 3), "");
  EXPECT_EQ(Token("KEV", 0), "");
}

// Key, '=' and value give the columns 19 (server key or stand key), 36 and 45.
TEST(ConfigText, ValuesStartInFixedColumns) {
  const std::string line = "Focus=" + RowValue("Focus", "MOT", "COM1", true);
  EXPECT_EQ(line, "Focus=            MOT              COM1     1");
  // find() counts from 0, so 18 is column 19. RowValue needs the key's length to get there:
  // "Focus=" takes 6 characters, which leaves 12 blanks before MOT.
  EXPECT_EQ(line.find("MOT"), 18u);
  EXPECT_EQ(line.find("COM1"), 35u);
  EXPECT_EQ(line.rfind('1'), 44u);
  EXPECT_EQ("Stand=" + StandValue("S1", "COM2"), "Stand=            S1               COM2");
  EXPECT_EQ("Lens=" + LensValue("Lens1"), "Lens=             Lens1            None     0");
  EXPECT_EQ(RowValue("Turret2", kNone, kNone, false), "          None             None     0");
}

// Fields are padded to a width, 17 for a key and 9 for a port, but never cut here. A 17-character
// key runs straight into COM1, and the 10-character port into its flag, giving PORTNAME100.
TEST(ConfigText, LongFieldsGetNoBlankBeforeTheNextField) {
  struct Case {
    std::string name, key, port, expected;
  } cases[] = {
      {"ABCDEFGHIJKLMNOPQ", "K", "COM1", "K                COM1     0"},
      {"Lamp1", "SERVERKEY17CHARSX", "COM1", "            SERVERKEY17CHARSXCOM1     0"},
      {"Lamp1", "K", "PORTNAME10", "            K                PORTNAME100"},
  };
  for (const Case& c : cases) EXPECT_EQ(RowValue(c.name, c.key, c.port, false), c.expected) << c.name;
  EXPECT_EQ(StandValue("STANDKEY-17-CHARS", "COM1"), "            STANDKEY-17-CHARSCOM1");
}

TEST(ConfigText, RootAndFileAreJoinedByExactlyOneSeparator) {
  struct Case {
    const char *root, *file, *expected;
  } cases[] = {
      {"C:\\Orvia", "kyr.ini", "C:\\Orvia\\kyr.ini"},
      {"C:\\Orvia\\", "kyr.ini", "C:\\Orvia\\kyr.ini"},
      {"C:\\Orvia\\\\", "\\mic\\kyr.bak", "C:\\Orvia\\mic\\kyr.bak"},
      {"/home/me/kit/", "mic\\conf", "/home/me/kit\\mic\\conf"},
  };
  // Separators where the two parts meet, several or none, become one backslash, even after a root
  // ending in a slash; those inside a part stay as they are.
  for (const Case& c : cases) EXPECT_EQ(JoinKitPath(c.root, c.file), c.expected) << c.root << " + " << c.file;
  EXPECT_EQ(UsableRoot("0"), "");
  EXPECT_EQ(UsableRoot("None"), "");
  EXPECT_EQ(UsableRoot("C:\\Orvia"), "C:\\Orvia");
}

// A translated text can hold any conversion; only one %s or %d is filled.
TEST(ConfigText, FormatTextInsertsOnceAndNeverInterpretsOtherConversions) {
  EXPECT_EQ(FormatText("%d Baud", "9600"), "9600 Baud");
  EXPECT_EQ(FormatText("The component %s works properly!", "Focus"), "The component Focus works properly!");
  // The first %s becomes A, the second stays as text, and %% shrinks to one percent sign.
  EXPECT_EQ(FormatText("%s %s %n %x 100%%", "A"), "A %s %n %x 100%");
  EXPECT_EQ(FormatText("no insert", "A"), "no insert");
}

}  // namespace
