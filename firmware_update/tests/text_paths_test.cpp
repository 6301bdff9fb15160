// Path and text helpers.
#include "firmware_update/text_paths.h"

#include <gmock/gmock.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/testsupport/qz_testsupport.h"

namespace jorvekt {
namespace {

namespace fs = std::filesystem;

// Runs with the current directory in a fresh temporary directory.
class InTempDir : public ::testing::Test {
 protected:
  // dir_ is declared before previous_, so the temporary directory exists when the body moves into
  // it. The tests can then use relative names.
  InTempDir() : previous_(fs::current_path()) { fs::current_path(dir_.path()); }
  // Moves out first: the body of the destructor runs before dir_ is destroyed, so the directory is
  // no longer the current one when it is removed.
  ~InTempDir() override { fs::current_path(previous_); }
  void Touch(const std::string& name) { std::ofstream(dir_.Path(name)) << "x"; }
  qztest::TempDir dir_;
  fs::path previous_;
};

TEST(TextPathsTest, AbsolutePaths) {
  const struct {
    const char* text;
    bool absolute;
  } cases[] = {{"\\dir", true}, {"C:\\dir", true}, {"/tmp/x", true}, {"dir\\x", false},
               {"C:x", false},   {"", false},       {"C:", false},     {"c:/x", false}};
  // One leading slash or backslash is enough. A drive letter counts only with a backslash after
  // the colon, so both C:x and c:/x are relative.
  for (const auto& c : cases) EXPECT_EQ(IsAbsolutePath(c.text), c.absolute) << c.text;
  EXPECT_FALSE(IsAbsolutePath(nullptr));
}

// The base names a file, and its directory is what the name is joined to. An absolute name ignores
// the base, and an empty name gives the directory with its closing separator.
TEST_F(InTempDir, MakePathJoinsToTheBaseDirectory) {
  std::string out;
  ASSERT_TRUE(MakePath(out, "data\\x.hex", "C:\\pkg\\firmware.dld"));
  EXPECT_EQ(out, "C:\\pkg\\data\\x.hex");
  ASSERT_TRUE(MakePath(out, "\\abs\\x.hex", "C:\\pkg\\firmware.dld"));
  EXPECT_EQ(out, "\\abs\\x.hex");
  ASSERT_TRUE(MakePath(out, "", "C:\\pkg\\firmware.dld"));
  EXPECT_EQ(out, "C:\\pkg\\");
  ASSERT_TRUE(MakePath(out, "x.hex", "/tmp/pkg/firmware.dld"));
  // The base is split at slashes too, but the joint is written as a backslash, so the result can
  // hold both.
  EXPECT_EQ(out, "/tmp/pkg\\x.hex");
  ASSERT_TRUE(MakePath(out, "x.hex", "firmware.dld"));  // a relative base: the current directory
  EXPECT_EQ(out, fs::current_path().string() + "\\x.hex");
  EXPECT_FALSE(MakePath(out, "x.hex", "\\firmware.dld"));  // a file in the root of the drive
}

TEST(TextPathsTest, PathThatDoesNotFitIsAFailure) {
  std::string out = "unchanged";
  const std::string base = "C:\\" + std::string(250, 'd') + "\\p.dld";  // directory of 253 characters
  EXPECT_TRUE(MakePath(out, "abcde", base.c_str()));                 // 253 + 1 + 5 = 259 fits
  EXPECT_FALSE(MakePath(out, "abcdef", base.c_str()));               // 260 does not
  // An absolute name does not use the base but keeps to the same limit: 261 characters fail.
  EXPECT_FALSE(MakePath(out, ("\\" + std::string(260, 'a')).c_str(), base.c_str()));
}

TEST_F(InTempDir, CreateDirectoryPathMakesEveryLevel) {
  {
    // With the mask at 0 the system takes nothing away from the requested mode, so the 0755
    // checked below comes from the function itself.
    qztest::ScopedUmask open(0);  // the folders are not opened to others all the same
    EXPECT_TRUE(CreateDirectoryPath("A\\B\\C"));
  }
  EXPECT_TRUE(fs::is_directory(dir_.Path("A/B/C")));
  for (const char* level : {"A", "A/B", "A/B/C"}) EXPECT_EQ(qztest::PermissionsOf(dir_.Path(level)), 0755) << level;
  EXPECT_TRUE(CreateDirectoryPath("A\\B\\C"));  // already there
  EXPECT_TRUE(CreateDirectoryPath((dir_.path() + "\\D\\E").c_str()));
  EXPECT_TRUE(fs::is_directory(dir_.Path("D/E")));
  Touch("file");
  // A plain file stands where a directory is needed, so the path cannot be made.
  EXPECT_FALSE(CreateDirectoryPath("file\\sub"));
  EXPECT_FALSE(CreateDirectoryPath(nullptr));
  EXPECT_TRUE(IsDirectory("A\\B"));
  EXPECT_FALSE(IsDirectory("file"));
  EXPECT_TRUE(FileExists("file"));
  // A directory counts as existing here as well; IsDirectory is the call that tells the two apart.
  EXPECT_TRUE(FileExists("A"));
  EXPECT_FALSE(FileExists("absent"));
}

TEST_F(InTempDir, UniqueFileNames) {
  std::string out;
  ASSERT_TRUE(MakeUniqueFileName(out, "a.txt"));
  EXPECT_EQ(out, "a.txt");
  Touch("a.txt");
  ASSERT_TRUE(MakeUniqueFileName(out, "a.txt"));
  EXPECT_EQ(out, "a(1).txt");
  Touch("plain");
  ASSERT_TRUE(MakeUniqueFileName(out, "plain"));
  EXPECT_EQ(out, "plain(1)");
  fs::create_directory(dir_.Path("d.x"));
  std::ofstream(dir_.Path("d.x/name")) << "x";
  ASSERT_TRUE(MakeUniqueFileName(out, "d.x\\name"));
  EXPECT_EQ(out, "d(1).x\\name");  // the last dot starts the extension
  Touch("Firmware Notes.txt");
  // Takes every number from 1 to 99. The search ends there and fails instead of going on to 100.
  for (int i = 1; i <= 99; ++i) Touch("Firmware Notes(" + std::to_string(i) + ").txt");
  EXPECT_FALSE(MakeUniqueFileName(out, "Firmware Notes.txt"));
  // Fails although no such file exists, so the length is checked as well as the presence of the
  // file.
  EXPECT_FALSE(MakeUniqueFileName(out, std::string(255, 'n').c_str()));
  EXPECT_FALSE(MakeUniqueFileName(out, ""));
}

TEST(TextPathsTest, NextWordSplitsInPlace) {
  // An array and not a literal, since the words are terminated inside the buffer. Line ends
  // separate words just as blanks do.
  char text[] = "  12 34\r\n";
  char* cursor = text;
  EXPECT_STREQ(NextWord(cursor), "12");
  EXPECT_STREQ(NextWord(cursor), "34");
  EXPECT_EQ(NextWord(cursor), nullptr);
  char* none = nullptr;
  EXPECT_EQ(NextWord(none), nullptr);
  char last[] = "\tword";
  cursor = last;
  EXPECT_STREQ(NextWord(cursor), "word");
  // The last word ends at the terminator of the text, and the cursor must stay on it instead of
  // stepping past the buffer.
  EXPECT_EQ(*cursor, '\0');
}

TEST(TextPathsTest, NumbersAsTheCLibraryReadsThem) {
  EXPECT_DOUBLE_EQ(VersionNumber("V1.03"), 1.03);
  EXPECT_DOUBLE_EQ(VersionNumber("v1.2b3"), 1.2);
  EXPECT_DOUBLE_EQ(VersionNumber("V2.13"), 2.13);
  // Without a leading V or v there is no version and the result is 0. After it only decimal digits
  // count, so V0x10 stops at the x and gives 0, not 16.
  EXPECT_DOUBLE_EQ(VersionNumber("1.03"), 0.0);
  EXPECT_DOUBLE_EQ(VersionNumber("V"), 0.0);
  EXPECT_DOUBLE_EQ(VersionNumber("V0x10"), 0.0);
  EXPECT_DOUBLE_EQ(VersionNumber("Vinf"), 0.0);
  EXPECT_DOUBLE_EQ(VersionNumber(nullptr), 0.0);
  EXPECT_DOUBLE_EQ(AtofDecimal(" -1.5e1x"), -15.0);
  EXPECT_DOUBLE_EQ(AtofDecimal(".5"), 0.5);
  EXPECT_DOUBLE_EQ(AtofDecimal("1."), 1.0);
  EXPECT_DOUBLE_EQ(AtofDecimal("."), 0.0);
  EXPECT_EQ(AtoiDecimal("  -42abc"), -42);
  EXPECT_EQ(AtoiDecimal("+7"), 7);
  EXPECT_EQ(AtoiDecimal("x7"), 0);
  // Numbers out of range stop at the limits of a 32-bit int instead of wrapping round.
  EXPECT_EQ(AtoiDecimal("99999999999"), 2147483647);
  EXPECT_EQ(AtoiDecimal("-99999999999"), -2147483647 - 1);
}

}  // namespace
}  // namespace jorvekt
