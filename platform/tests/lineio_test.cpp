/*
 * Runs ReadLines and OverwriteBytes on small files in temporary directories and compares results
 * byte for byte. WriteFile sets up the raw content, and Simplify turns the lines read into values
 * that gtest can compare and print. The offsets checked for ReadLines are byte positions, the same
 * unit OverwriteBytes takes. The later tests pair an edit with GetPrivateProfileString, to show
 * that a profile already read does not hide the new bytes, and with symbolic and hard links, to
 * show which file is changed.
 */
#include "platform/lineio.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ini.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

using qztest::ReadFile;

void WriteFile(const std::string& path, const std::string& text) {
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // caller goes on. Binary mode keeps CR and LF as given.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

struct Line {
  std::uint64_t offset;
  std::string text;
  // Bytes in the line end: 0 for none, 1 for LF, 2 for CRLF. Offset, text size and this add up to
  // the next line's offset, as in 0 + 1 + 2 = 3 for "a\r\n".
  std::size_t endLength;
  bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Line& l) {
  return os << "{" << l.offset << ", \"" << l.text << "\", " << l.endLength << "}";
}

std::vector<Line> Simplify(const std::vector<plat::FileLine>& lines) {
  std::vector<Line> out;
  for (const plat::FileLine& l : lines) out.push_back({l.offset, l.text, l.endLength});
  return out;
}

TEST(ReadLines, OffsetsTextsAndEnds) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<Line> expected;
  };
  const std::string longText(200000, 'v');
  const Case cases[] = {
      {"empty", "", {}},
      {"no newline", "a=1", {{0, "a=1", 0}}},
      {"LF", "a\nbc\n", {{0, "a", 1}, {2, "bc", 1}}},
      {"CRLF", "a\r\nbc\r\n", {{0, "a", 2}, {3, "bc", 2}}},
      {"CRLF, last without", "a\r\nbc", {{0, "a", 2}, {3, "bc", 0}}},
      {"blank lines", "\n\r\n\n", {{0, "", 1}, {1, "", 2}, {3, "", 1}}},
      {"lone CR stays text", "x\ry\n", {{0, "x\ry", 1}}},
      {"long line", longText + "\nz", {{0, longText, 1}, {200001, "z", 0}}},
  };
  qztest::TempDir dir;
  const std::string path = dir.Path("lines.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path, c.content);
    std::vector<plat::FileLine> lines{plat::FileLine{}};  // stale content must go
    ASSERT_TRUE(plat::ReadLines(path.c_str(), lines));
    EXPECT_EQ(Simplify(lines), c.expected);
  }
}

TEST(ReadLines, KitPathsAndMissingFiles) {
  qztest::TempDir dir;
  ASSERT_EQ(::mkdir(dir.Path("mic").c_str(), 0777), 0);
  WriteFile(dir.Path("mic/data.ini"), "[S]\n");
  std::vector<plat::FileLine> lines;
  // The file on disk is mic/data.ini, so this succeeds only if ReadLines maps backslashes and
  // letter case before opening.
  EXPECT_TRUE(plat::ReadLines((dir.path() + "\\MIC\\Data.INI").c_str(), lines));
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_FALSE(plat::ReadLines(dir.Path("absent.ini").c_str(), lines));
  EXPECT_FALSE(plat::ReadLines("0", lines));
}

TEST(OverwriteBytes, StaysInsideTheFile) {
  struct Case {
    const char* name;
    std::uint64_t offset;
    std::string bytes;
    bool ok;
    std::string expected;
  };
  // The base has 19 bytes: 11 in the first line, 8 in the second. The digit after "Next=" is at 11
  // + 5 = 16, so three bytes from there just fit and four do not.
  const std::string base = "Pos=  120\r\nNext=1\r\n";
  // In the huge case offset plus length wraps round to 0, so a bounds check on the plain sum would
  // let it through.
  const Case cases[] = {
      {"inside a line", 4, "    7", true, "Pos=    7\r\nNext=1\r\n"},
      {"up to the end", 16, "2\r\n", true, "Pos=  120\r\nNext=2\r\n"},
      {"nothing at the end", base.size(), "", true, base},
      {"one byte past the end", 16, "2\r\nX", false, base},
      {"offset past the end", base.size() + 1, "", false, base},
      {"huge offset", ~0ull - 1, "ab", false, base},
  };
  qztest::TempDir dir;
  const std::string path = dir.Path("data.ini");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path, base);
    EXPECT_EQ(plat::OverwriteBytes(path.c_str(), c.offset, c.bytes), c.ok);
    // A refused write must leave the file whole, without even the part that would have fitted.
    EXPECT_EQ(ReadFile(path), c.expected);
  }
  EXPECT_FALSE(plat::OverwriteBytes(dir.Path("absent.ini").c_str(), 0, ""));
}

TEST(OverwriteBytes, NextProfileReadSeesTheEdit) {
  qztest::TempDir dir;
  const std::string path = dir.Path("data.ini");
  WriteFile(path, "[S]\nPos=  120\n");
  char buf[16];
  for (const char* value : {"  121", "  122", "12345"}) {
    // Reading before the edit gives the profile code a chance to keep the old content. Each edit
    // swaps five bytes for five, so the file size gives no hint of the change.
    plat::GetPrivateProfileString("S", "Pos", "", buf, sizeof buf, path.c_str());
    // Offset 8 is the first byte after "Pos=": four bytes for "[S]\n" and four for the key and
    // equals sign.
    ASSERT_TRUE(plat::OverwriteBytes(path.c_str(), 8, value));
    plat::GetPrivateProfileString("S", "Pos", "", buf, sizeof buf, path.c_str());
    // The profile read drops leading blanks, so "  121" comes back as "121" while "12345" is
    // compared whole.
    EXPECT_STREQ(buf, std::string(value).substr(value[0] == ' ' ? 2 : 0).c_str());
  }
}

// The in-place writer does not write through a link or into a file with
// further names: the name gets a new file with the bytes overwritten, what
// the link named (or the other name) stays as it was. Where the write
// would fail in place, it fails and the link stays.
TEST(OverwriteBytes, LinkOrSecondNameIsReplacedNotWrittenThrough) {
  using Target = qztest::PlantedLink::Target;
  // Must equal the text PlantedLink puts into an existing target, since the expected results are
  // built from it. It is 35 bytes long: "IS\n" at 32 ends exactly at the end, "xx" at 34 would
  // need 36.
  const std::string planted = "planted target: must stay as it is\n";
  struct Case {
    const char* name;
    Target target;
    std::uint64_t offset;
    std::string bytes;
    bool ok;
  };
  const Case cases[] = {
      {"link to a file", Target::kExisting, 8, "TARGET", true},
      {"link to a file, up to its end", Target::kExisting, planted.size() - 3, "IS\n", true},
      {"link to a file, past its end", Target::kExisting, planted.size() - 1, "xx", false},
      {"link to nothing", Target::kMissing, 0, "", false},
  };
  // Fixes the umask so that the 0644 expected of the new file does not depend on the caller's
  // environment.
  qztest::ScopedUmask usual(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qztest::TempDir dir;
    ASSERT_EQ(::mkdir(dir.Path("elsewhere").c_str(), 0755), 0);
    const qztest::PlantedLink link(dir.Path("data.ini"), dir.Path("elsewhere/victim.ini"), c.target);
    ASSERT_TRUE(link.ok());
    std::vector<plat::FileLine> lines;
    // Reading, unlike writing, does follow the link, and fails only where it leads nowhere.
    EXPECT_EQ(plat::ReadLines(link.linkPath().c_str(), lines), c.target == Target::kExisting);
    EXPECT_EQ(plat::OverwriteBytes(link.linkPath().c_str(), c.offset, c.bytes), c.ok);
    EXPECT_TRUE(link.TargetUntouched());
    EXPECT_EQ(link.ReplacedByFile(), c.ok);
    EXPECT_EQ(link.LinkKept(), !c.ok);
    if (c.ok) {
      std::string expected = planted;
      expected.replace(c.offset, c.bytes.size(), c.bytes);
      EXPECT_EQ(ReadFile(link.linkPath()), expected);
      EXPECT_EQ(qztest::PermissionsOf(link.linkPath()), 0644);
    }
  }

  qztest::TempDir dir;
  const std::string path = dir.Path("data.ini");
  WriteFile(dir.Path("other.ini"), "[S]\nPos=  120\n");
  // Both names now lead to the same inode, so a plain write in place would show under either.
  ASSERT_EQ(::link(dir.Path("other.ini").c_str(), path.c_str()), 0);
  char buf[16];
  plat::GetPrivateProfileString("S", "Pos", "", buf, sizeof buf, path.c_str());  // cached
  ASSERT_TRUE(plat::OverwriteBytes(path.c_str(), 8, "    7"));
  EXPECT_EQ(ReadFile(path), "[S]\nPos=    7\n");
  EXPECT_EQ(ReadFile(dir.Path("other.ini")), "[S]\nPos=  120\n");
  plat::GetPrivateProfileString("S", "Pos", "", buf, sizeof buf, path.c_str());
  EXPECT_STREQ(buf, "7");
}

}  // namespace
