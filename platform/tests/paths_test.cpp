/*
 * Checks how kit paths, with backslashes, drive letters and any letter case, are turned into names
 * on disk, joined, and shown to the user. The fixture builds a small tree whose real spelling
 * differs from most requests, and MapPath, FileReadable and MakeDirectory are run against it. The
 * JoinKitPath, ShownText and ShownPath tests only compare strings and need no files.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/testsupport/qz_testsupport.h"

namespace {

class Paths : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directories come first because the streams below create files but not their parents. The
    // two spellings in exact need a file system that tells letter case apart.
    for (const char* d : {"mic", "Data", "exact"}) ASSERT_EQ(::mkdir(dir_.Path(d).c_str(), 0777), 0);
    for (const char* f : {"mic/kyr.ini", "Data/Lens.DAT", "exact/File.ini", "exact/file.ini"})
      std::ofstream(dir_.Path(f)) << "x";
  }
  qztest::TempDir dir_;
  // Has to stay below dir_, since members are initialized in the order of declaration.
  const std::string root_ = dir_.path();
};

TEST_F(Paths, MapsSlashesAndLetterCase) {
  struct Case {
    std::string kitPath;  // below the root
    std::string expected;
  };
  // Each part is matched on its own: for "data\\\\LENS.dat" the doubled backslash counts as one
  // separator, data finds Data, and LENS.dat finds Lens.DAT. In the byte order case, "File.ini"
  // comes before "file.ini" because upper-case letters have the lower codes.
  const Case cases[] = {
      {"MIC\\KYR.INI", "mic/kyr.ini"},
      {"mic\\kyr.ini", "mic/kyr.ini"},
      {"mic/KYR.ini", "mic/kyr.ini"},
      {"data\\\\LENS.dat", "Data/Lens.DAT"},
      {"exact\\file.ini", "exact/file.ini"},   // the exact name wins
      {"exact\\File.ini", "exact/File.ini"},
      {"EXACT\\FILE.INI", "exact/File.ini"},   // several candidates: the first in byte order
      {"MIC\\New.ini", "mic/New.ini"},         // a new file keeps its name
      {"NOPE\\Sub\\X.ini", "NOPE/Sub/X.ini"},  // nothing below a missing directory is matched
      {"MIC\\..\\DATA\\LENS.DAT", "mic/../Data/Lens.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kitPath);
    EXPECT_EQ(plat::MapPath(root_ + "\\" + c.kitPath), root_ + "/" + c.expected);
  }
}

TEST_F(Paths, BareNamesNameNoFile) {
  // The last one is bare as well: once the drive is dropped, no separator is left in "kyr.ini".
  for (const char* bare : {"0", "kyr.ini", "", "C:kyr.ini"}) {
    SCOPED_TRACE(bare);
    EXPECT_EQ(plat::MapPath(bare), "");
    EXPECT_FALSE(plat::FileReadable(bare));
  }
}

TEST_F(Paths, RelativeToCurrentDirectoryAndDriveDropped) {
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(::chdir(root_.c_str()), 0);
  const std::string relative = plat::MapPath("MIC\\KYR.INI");
  const bool readable = plat::FileReadable(".\\Mic\\Kyr.ini");
  // The old directory is restored before the results are checked, so a failed check cannot leave
  // later tests in a directory that is about to go.
  ASSERT_EQ(::chdir(previous), 0);
  EXPECT_EQ(relative, "mic/kyr.ini");
  EXPECT_TRUE(readable);
  EXPECT_EQ(plat::MapPath("C:" + root_ + "\\MIC\\KYR.INI"), root_ + "/mic/kyr.ini");
}

TEST_F(Paths, FileReadable) {
  EXPECT_TRUE(plat::FileReadable(root_ + "\\MIC\\KYR.INI"));
  EXPECT_FALSE(plat::FileReadable(root_ + "\\MIC\\absent.ini"));
  EXPECT_FALSE(plat::FileReadable(root_ + "\\MIC"));  // a directory is no file
  // A pipe is no file either, and asking does not wait for a writer.
  ASSERT_EQ(::mkfifo(dir_.Path("mic/pipe.ini").c_str(), 0600), 0);
  ::alarm(10);
  // Should the call block on the pipe, the alarm ends the process after 10 seconds instead of
  // letting the run hang.
  EXPECT_FALSE(plat::FileReadable(root_ + "\\MIC\\pipe.ini"));
  ::alarm(0);
}

TEST_F(Paths, MakeDirectoryOneLevel) {
  EXPECT_TRUE(plat::MakeDirectory(root_ + "\\LOG"));
  struct stat st {};
  EXPECT_EQ(::stat(dir_.Path("LOG").c_str(), &st), 0);
  EXPECT_TRUE(plat::MakeDirectory(root_ + "\\LOG")) << "already there";
  // Data is already there under another spelling, so this counts as success.
  EXPECT_TRUE(plat::MakeDirectory(root_ + "\\DATA")) << "found ignoring case";
  EXPECT_FALSE(plat::MakeDirectory(root_ + "\\mic\\kyr.ini")) << "a file";
  EXPECT_FALSE(plat::MakeDirectory(root_ + "\\absent\\LOG")) << "one level only";
  EXPECT_FALSE(plat::MakeDirectory("LOG")) << "a bare name names nothing";
}

}  // namespace

TEST(JoinKitPath, JoinsWithExactlyOneBackslash) {
  struct Case {
    const char* directory;
    const char* name;
    const char* joined;
  };
  // Separators are trimmed at the joint only: all trailing ones of the directory, slash or
  // backslash, and the leading one of the name. An empty directory still gets the backslash,
  // giving "\\kyr.ini".
  for (const Case& c : {Case{"C:\\kit", "mic", "C:\\kit\\mic"}, Case{"C:\\kit\\", "mic", "C:\\kit\\mic"},
                        Case{"C:\\kit\\\\", "\\mic", "C:\\kit\\mic"}, Case{"/tmp/kit/", "\\fluochr.dat", "/tmp/kit\\fluochr.dat"},
                        Case{"C:\\kit", "mic\\fluochr.dat", "C:\\kit\\mic\\fluochr.dat"}, Case{"", "kyr.ini", "\\kyr.ini"}}) {
    SCOPED_TRACE(std::string(c.directory) + " + " + c.name);
    EXPECT_EQ(plat::JoinKitPath(c.directory, c.name), c.joined);
  }
}

// Every path in a message as ShownPath shows it; the rest of the text,
// slashes without a backslash among them too, as written.
TEST(ShownText, EveryPathInAMessageWithThePlatformSeparator) {
  struct Case {
    const char* text;
    const char* shown;
  };
  // A mixed run such as "/\\" shrinks to one slash inside a path that has a backslash. The web
  // address has none, so its double slashes survive.
  for (const Case& c : {
           Case{"/home/u/kit\\kyr.ini could not be found.", "/home/u/kit/kyr.ini could not be found."},
           Case{"Cannot read /k/demo/\\mic\\kev.dat or C:\\Orvia\\\\mic\\boq.dat.",
                "Cannot read /k/demo/mic/kev.dat or C:/Orvia/mic/boq.dat."},
           Case{"See http://host/a//b and 3/4 of the range.", "See http://host/a//b and 3/4 of the range."},
           Case{"No path here.", "No path here."}, Case{"\\", "/"}, Case{"", ""}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(plat::ShownText(c.text), c.shown);
    // The first pass leaves no backslash in these texts, so a second finds nothing to change.
    EXPECT_EQ(plat::ShownText(plat::ShownText(c.text)), c.shown) << "shown twice as once";
  }
}

TEST(ShownPath, ThePlatformSeparatorThroughout) {
  struct Case {
    const char* kitPath;
    const char* shown;
  };
  // The drive letter stays here, unlike in MapPath, and a bare name is shown as it is instead of
  // becoming empty.
  for (const Case& c : {Case{"/home/u/kits/demo\\kyr.ini", "/home/u/kits/demo/kyr.ini"},
                        Case{"/home/u/kits/demo/\\mic\\kyr.bak", "/home/u/kits/demo/mic/kyr.bak"},
                        Case{"C:\\Orvia\\\\mic\\boq.dat", "C:/Orvia/mic/boq.dat"}, Case{"kyr.ini", "kyr.ini"},
                        Case{"", ""}}) {
    SCOPED_TRACE(c.kitPath);
    EXPECT_EQ(plat::ShownPath(c.kitPath), c.shown);
  }
}
