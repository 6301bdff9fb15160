/*
 * Tests the INI profile functions on real files in temporary folders: reading values, integers and
 * lists, editing text in place, and gathering edits in a write batch until it is committed. The
 * usual course is to write a known file, call a profile function and compare the file byte for
 * byte, so that layout an edit should leave alone is checked too. Child processes play the other
 * readers and writers: they hold locks, edit a file behind a cached read, drop their privileges or
 * die in mid-write, and they report through their exit status. A batch takes in the writes made by
 * its own thread after it is constructed; that thread reads them back at once, while other threads
 * and processes see the file as it is on disk.
 */
#include "platform/ini.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/lineio.h"
#include "platform/paths.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

using qztest::ReadFile;

// Truncates and rewrites the file in place, so an existing file keeps its inode and mode. Binary
// mode keeps CR and LF as given, and the temporary stream closes at the end of the statement, so
// the text is in the file before the caller goes on.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The names in a directory, sorted.
std::vector<std::string> DirNames(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  // A folder that cannot be opened gives an empty list, which then fails the caller's comparison
  // with the names it expects.
  if (d == nullptr) return names;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  // readdir promises no order. Sorting lets callers compare with fixed lists, and it puts names
  // that start with a dot ahead of those that start with a letter.
  std::sort(names.begin(), names.end());
  return names;
}

// Gives the permission bits without the file type. A failed stat gives 0, so a comparison with a
// nonzero mode also shows that the file exists.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Expects text with plain LF endings: each LF becomes the whole ending, so a CRLF already in the
// text would come out as CR CR LF.
std::string WithEnding(std::string text, const std::string& ending) {
  if (ending == "\n") return text;
  std::string out;
  for (char c : text) {
    if (c == '\n') out += ending;
    else out += c;
  }
  return out;
}

// Moves the file's times into the past, so the reader may keep its parse.
void MakeOld(const std::string& path) {
  // The first entry is the access time and the second the modification time, both set to the same
  // fixed instant. A failed ASSERT leaves only this helper, and the calling test goes on.
  const timespec times[2] = {{1'000'000'000, 123}, {1'000'000'000, 123}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The buffer is one byte longer than the size passed on and is filled with 'x', so buf[n] can be
// read even if n equals size, and a NUL found there was put there by the call. The result is cut
// by the returned count, not at the first NUL. The size must be at least 1, because with 0 nothing
// is written, not even the NUL.
std::string Get(const char* section, const char* key, const char* def, const std::string& path,
                std::uint32_t size = 256) {
  std::vector<char> buf(size + 1, 'x');
  const std::uint32_t n = plat::GetPrivateProfileString(section, key, def, buf.data(), size, path.c_str());
  EXPECT_EQ(buf[n], '\0');
  return std::string(buf.data(), n);
}

std::string GetList(const char* section, std::uint32_t size, const std::string& path, std::uint32_t* copied) {
  std::vector<char> buf(size, 'x');
  *copied = plat::GetPrivateProfileString(section, nullptr, "unused", buf.data(), size, path.c_str());
  // Up to and including the double NUL that ends the list.
  const std::string all(buf.data(), size);
  // The length 2 is needed, since a string built from the bare literal would stop at its first NUL
  // and be empty. Without a double NUL the whole buffer comes back, 'x' filling included, and the
  // caller's comparison fails.
  const std::size_t end = all.find(std::string("\0\0", 2));
  return end == std::string::npos ? all : all.substr(0, end + 2);
}

// The lines each carry a parsing rule that the read tests rely on: blanks around names and values,
// matched and unmatched quotes, a repeated key, a value that starts with a semicolon, a second
// section of the same name. A key added to [General] also has to go into the list in
// ListsSectionsAndKeys.
const char kSample[] =
    "; kit data\n"
    "[General]\n"
    "  Name = Alpha  \n"
    "Quoted=\"  spaced  \"\n"
    "Single='x'\n"
    "Mixed=\"abc'\n"
    "Empty=\n"
    "Number=-1\n"
    "Text=abc\n"
    "Lead= 12abc\n"
    "Dup=first\n"
    "dup=second\n"
    "Comment=;kept\n"
    "[ general ]\n"
    "Late=hidden\n"
    "[Other]\n"
    "Name=Gamma\n";

// The test parameter is the line ending, so each read test runs once on an LF file and once on the
// same text with CRLF. A stray CR left in a value would show in the second run.
class IniRead : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { WriteFile(path_, WithEnding(kSample, GetParam())); }
  qztest::TempDir dir_;
  // Must stay below dir_: members are initialized in the order of declaration, and this one asks
  // dir_ for its path.
  std::string path_ = dir_.Path("sample.ini");
};

TEST_P(IniRead, ValuesAndDefaults) {
  struct Case {
    const char* section;
    const char* key;
    const char* def;
    std::uint32_t size;
    std::string expected;
  };
  // The size counts the terminating NUL: "Alpha" in 3 bytes gives "Al", in 1 byte an empty string,
  // and the default "fallback" in 5 bytes gives "fall". Quotes are stripped only as a matching
  // pair, so "abc' keeps both. A null default reads as an empty string.
  const Case cases[] = {
      {"General", "Name", "d", 256, "Alpha"},
      {" GENERAL ", " name ", "d", 256, "Alpha"},
      {"General", "Quoted", "d", 256, "  spaced  "},
      {"General", "Single", "d", 256, "x"},
      {"General", "Mixed", "d", 256, "\"abc'"},
      {"General", "Empty", "d", 256, ""},
      {"General", "DUP", "d", 256, "first"},
      {"General", "Comment", "d", 256, ";kept"},
      {"General", "Late", "d", 256, "d"},  // only the first section of a name counts
      {"Other", "Name", "d", 256, "Gamma"},
      {"General", "Missing", "fallback", 256, "fallback"},
      {"Missing", "Name", "fallback", 256, "fallback"},
      {"General", "Missing", nullptr, 256, ""},
      {"General", "Name", "d", 3, "Al"},
      {"General", "Name", "d", 1, ""},
      {"General", "Missing", "fallback", 5, "fall"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key + " size " + std::to_string(c.size));
    EXPECT_EQ(Get(c.section, c.key, c.def, path_, c.size), c.expected);
  }
  // With size 0 not even a terminator may be written. The call gets the address of a single byte,
  // whose value would show a write.
  char untouched = 'x';
  EXPECT_EQ(plat::GetPrivateProfileString("General", "Name", "d", &untouched, 0, path_.c_str()), 0u);
  EXPECT_EQ(untouched, 'x');
}

TEST_P(IniRead, IntegersReadLikeAtoi) {
  struct Case {
    const char* section;
    const char* key;
    std::int32_t expected;
  };
  // The default 77 comes back only if the key or its section is missing. A key that is there but
  // does not start with a number gives 0, as Text and Empty do, and " 12abc" gives 12 because
  // reading stops at the first character that is no digit.
  const Case cases[] = {
      {"General", "Number", -1}, {"General", "Text", 0},  {"General", "Lead", 12},
      {"General", "Empty", 0},   {"General", "Missing", 77}, {"Missing", "Number", 77},
      {"General", "Quoted", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(plat::GetPrivateProfileInt(c.section, c.key, 77, path_.c_str()), c.expected);
  }
}

TEST_P(IniRead, ListsSectionsAndKeys) {
  std::uint32_t n = 0;
  // The list takes 7 + 1 + 5 + 1 bytes for the two names with their NULs and one more NUL to end
  // it, 15 in all. The returned count leaves out that last NUL, hence 14. The second "[ general ]"
  // is not listed again.
  EXPECT_EQ(GetList(nullptr, 100, path_, &n), std::string("General\0Other\0\0", 15));
  EXPECT_EQ(n, 14u);
  EXPECT_EQ(GetList("other", 100, path_, &n), std::string("Name\0\0", 6));
  EXPECT_EQ(n, 5u);
  // Keys come in file order and in the spelling of their first appearance: "dup" is not repeated,
  // and "Late" is absent because it stands in the second section of that name.
  const char keyList[] = "Name\0Quoted\0Single\0Mixed\0Empty\0Number\0Text\0Lead\0Dup\0Comment\0";
  const std::string keys(keyList, sizeof keyList);  // the literal's own NUL is the list's last
  EXPECT_EQ(GetList("General", 100, path_, &n), keys);
  // Cut to fit: both terminators kept.
  EXPECT_EQ(GetList(nullptr, 8, path_, &n), std::string("Genera\0\0", 8));
  // A cut list returns the size less 2: 8 bytes hold "Genera" and two NULs, and 6 is returned.
  EXPECT_EQ(n, 6u);
  // A missing section still gives a well-formed empty list of two NULs, so a caller that walks the
  // list ends at once.
  EXPECT_EQ(GetList("Missing", 10, path_, &n), std::string("\0\0", 2));
  EXPECT_EQ(n, 0u);
}

// param[1] is the NUL after "\n" but the LF in "\r\n", which is enough to tell the two parameters
// apart for the test names.
INSTANTIATE_TEST_SUITE_P(LineEndings, IniRead, ::testing::Values("\n", "\r\n"),
                         [](const auto& info) { return std::string(info.param[1] ? "CRLF" : "LF"); });

TEST(IniReadFiles, MissingOrNamelessFilesGiveDefaults) {
  qztest::TempDir dir;
  // Besides an absent file in an existing folder, the list has bare names without a folder and an
  // empty path. For a reader none of these is an error: it hands back the default, a negative
  // integer included.
  for (const std::string& path : {dir.Path("absent.ini"), std::string("0"), std::string("kyr.ini"), std::string()}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Get("S", "K", "def", path), "def");
    EXPECT_EQ(plat::GetPrivateProfileInt("S", "K", -5, path.c_str()), -5);
  }
}

TEST(IniReadFiles, KitPathIsMapped) {
  qztest::TempDir dir;
  ASSERT_EQ(::mkdir(dir.Path("mic").c_str(), 0777), 0);
  WriteFile(dir.Path("mic/kyr.ini"), "[MicStand]\nStand=S1 COM1\n");
  // The path given has backslashes and upper case, while the file on disk is mic/kyr.ini. The
  // reader has to turn the separators and find each name without regard to case.
  EXPECT_EQ(Get("MicStand", "Stand", "", dir.path() + "\\MIC\\KYR.INI"), "S1 COM1");
}

// ---- writing ----------------------------------------------------------------

const char kLayout[] =
    "; header comment\n"
    "[Alpha]\n"
    "Pos   =  120   ; aligned\n"
    "Other=1\n"
    "\n"
    "[Beta]\n"
    "Key=b\n"
    "   ; indented comment\n";

// Has no SetUp: the tests write their own starting text, in the line ending that is the test
// parameter.
class IniWrite : public ::testing::TestWithParam<const char*> {
 protected:
  // Applied to the starting text and the expected text alike, so one LF literal serves both
  // endings and an edit that adds a line with the wrong ending shows up.
  std::string Eol(const std::string& text) const { return WithEnding(text, GetParam()); }
  qztest::TempDir dir_;
  std::string path_ = dir_.Path("layout.ini");
};

TEST_P(IniWrite, EditsKeepEveryOtherByte) {
  struct Case {
    const char* name;
    const char* section;
    const char* key;
    const char* value;
    std::string expected;
  };
  const std::string base = kLayout;
  // A replaced value runs to the end of its line: "Pos   =  120   ; aligned" set to "7" becomes
  // "Pos   =  7", the blanks before the value kept and the trailing remark gone. A value with
  // leading blanks of its own replaces those blanks too. A new key goes before the blank lines
  // that end its section, so "New=v" follows "Other=1". Deleting a section takes its trailing
  // blank line along.
  const Case cases[] = {
      {"replace in place", "ALPHA", "pos", "7",
       "; header comment\n[Alpha]\nPos   =  7\nOther=1\n\n[Beta]\nKey=b\n   ; indented comment\n"},
      {"append to section", "Alpha", "New", "v",
       "; header comment\n[Alpha]\nPos   =  120   ; aligned\nOther=1\nNew=v\n\n[Beta]\nKey=b\n   ; indented comment\n"},
      {"append to last section", "Beta", "New", "v", base + "New=v\n"},
      {"append section", "Gamma", "K", "v v", base + "[Gamma]\nK=v v\n"},
      {"delete key", "Alpha", "Other", nullptr,
       "; header comment\n[Alpha]\nPos   =  120   ; aligned\n\n[Beta]\nKey=b\n   ; indented comment\n"},
      {"delete section", "alpha", nullptr, nullptr, "; header comment\n[Beta]\nKey=b\n   ; indented comment\n"},
      {"delete missing key", "Alpha", "Nothing", nullptr, base},
      {"empty value", "Beta", "Key", "", "; header comment\n[Alpha]\nPos   =  120   ; aligned\nOther=1\n\n[Beta]\nKey=\n   ; indented comment\n"},
      {"value with its own leading blanks", "Alpha", "Pos", "   8",
       "; header comment\n[Alpha]\nPos   =   8\nOther=1\n\n[Beta]\nKey=b\n   ; indented comment\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path_, Eol(base));
    // Each case must report success, also the delete of a key that is not there: nothing to do is
    // no failure.
    EXPECT_TRUE(plat::WritePrivateProfileString(c.section, c.key, c.value, path_.c_str()));
    EXPECT_EQ(ReadFile(path_), Eol(c.expected));
  }
}

// Values laid out in columns by their writer keep those columns however
// often they are written.
TEST_P(IniWrite, BlankLedValuesKeepTheirColumnsOnRewrite) {
  WriteFile(path_, Eol("[Configuration]\nFocus=ZDRIVE COM1 0\n"));
  // One pass would not show blanks that pile up. The first write replaces a value without leading
  // blanks, and the next two meet the blanks that the write before them left.
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(plat::WritePrivateProfileString("Configuration", "Focus", "            ZDRIVE           COM1     0",
                                                path_.c_str()));
  EXPECT_EQ(ReadFile(path_), Eol("[Configuration]\nFocus=            ZDRIVE           COM1     0\n"));
}

TEST_P(IniWrite, LastLineWithoutNewline) {
  WriteFile(path_, Eol("[A]\nK=1\n[B]\nK=2"));
  ASSERT_TRUE(plat::WritePrivateProfileString("B", "L", "3", path_.c_str()));
  // The unfinished last line gets its line ending before the new key is added, and the added line
  // is finished too.
  EXPECT_EQ(ReadFile(path_), Eol("[A]\nK=1\n[B]\nK=2\nL=3\n"));
  WriteFile(path_, Eol("[A]\nK=1"));
  ASSERT_TRUE(plat::WritePrivateProfileString("A", "K", "22", path_.c_str()));
  // Replacing the value in an unfinished last line adds no ending: the file still stops right
  // after the value.
  EXPECT_EQ(ReadFile(path_), Eol("[A]\nK=22"));
}

// A last line ending in a lone CR keeps it as part of its value when text
// is added after it.
TEST(IniWriteFiles, LastLineEndingInCarriageReturnKeepsIt) {
  qztest::TempDir dir;
  const std::string path = dir.Path("cr.ini");
  // The lone CR belongs to the value, so it needs a full CR LF after it even in an LF file. With
  // LF alone, "x=1\r" would turn into "x=1\r\n", a CRLF line whose CR is no longer part of the
  // value. Hence "x=1\r\r\n" in the expected texts, while the lines added after it follow the
  // ending the file already uses.
  struct Case {
    const char* name;
    const char* text;
    const char* section;
    const char* expected;
  } cases[] = {
      {"new section, LF file", "[A]\nx=1\r", "New", "[A]\nx=1\r\r\n[New]\nk=v\n"},
      {"same section, LF file", "[A]\nx=1\r", "A", "[A]\nx=1\r\r\nk=v\n"},
      {"new section, CRLF file", "[A]\r\nx=1\r", "New", "[A]\r\nx=1\r\r\n[New]\r\nk=v\r\n"},
      {"only line", "[A]\r", "A", "[A]\r\r\nk=v\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path, c.text);
    char before[16];
    // The value is compared with what was read before the write, not with a literal, because the
    // rule is that it does not change. In the last case x is missing both times and "-" comes back
    // twice.
    plat::GetPrivateProfileString("A", "x", "-", before, sizeof before, path.c_str());
    ASSERT_TRUE(plat::WritePrivateProfileString(c.section, "k", "v", path.c_str()));
    EXPECT_EQ(ReadFile(path), c.expected);
    char after[16];
    plat::GetPrivateProfileString("A", "x", "-", after, sizeof after, path.c_str());
    EXPECT_STREQ(after, before);
    plat::GetPrivateProfileString(c.section, "k", "-", after, sizeof after, path.c_str());
    EXPECT_STREQ(after, "v");
  }
}

TEST_P(IniWrite, RefusedTextsLeaveTheFileAlone) {
  WriteFile(path_, Eol(kLayout));
  const std::string before = ReadFile(path_);
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  // These texts would not read back as what was written. A CR or LF would end the line early, so
  // "1\n[Forged]" would add a section; "Po=s" would read as key "Po"; "]" would close the section
  // name too soon; and a key starting with "[" or ";", even after a blank, would read as a header
  // or a comment. A delete with such a key is refused as well.
  const Case cases[] = {
      {"Alpha", "Pos", "1\n[Forged]"}, {"Alpha", "Pos", "1\r"}, {"Alpha", "P\nos", "1"},
      {"Al\r\npha", "Pos", "1"},       {"Alpha", "Po=s", "1"},  {"Al]pha", "Pos", "1"},
      {"Alpha", "N\nos", nullptr},
      {"Alpha", "[Forged", "1"},       {"Alpha", " ;hidden", "1"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(plat::WritePrivateProfileString(c.section, c.key, c.value, path_.c_str()));
    // A refused write must not touch the file at all, so its bytes are compared after each case.
    EXPECT_EQ(ReadFile(path_), before);
  }
}

INSTANTIATE_TEST_SUITE_P(LineEndings, IniWrite, ::testing::Values("\n", "\r\n"),
                         [](const auto& info) { return std::string(info.param[1] ? "CRLF" : "LF"); });

TEST(IniWriteFiles, CreatesFileButNotForDeletes) {
  qztest::TempDir dir;
  const std::string path = dir.Path("new.ini");
  // Deleting from a file that does not exist succeeds, since the key is already gone, and it must
  // not leave an empty file behind.
  EXPECT_TRUE(plat::WritePrivateProfileString("S", "K", nullptr, path.c_str()));
  EXPECT_TRUE(plat::WritePrivateProfileString("S", nullptr, nullptr, path.c_str()));
  EXPECT_NE(::access(path.c_str(), F_OK), 0);
  ASSERT_TRUE(plat::WritePrivateProfileString("S", "K", "v", path.c_str()));
  EXPECT_EQ(ReadFile(path), "[S]\nK=v\n");
  EXPECT_EQ(Get("S", "K", "", path), "v");
}

TEST(IniWriteFiles, UnwritablePlacesFail) {
  qztest::TempDir dir;
  WriteFile(dir.Path("plain"), "not a directory");
  // The writer creates files but not folders, so the first path fails on its missing folder, the
  // second on a plain file where a folder should be. The bare name "0" does not stand for a file.
  for (const std::string& path : {dir.Path("missing/x.ini"), dir.Path("plain/x.ini"), std::string("0")}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(plat::WritePrivateProfileString("S", "K", "v", path.c_str()));
  }
}

// Runs fn where permission bits count: directly, or for root in a child
// process that has become the unprivileged user 65534.
int RunUnprivileged(const std::function<int()>& fn) {
  if (::geteuid() != 0) return fn();
  // The group has to change first: once the user is no longer root, setgid would be refused.
  // Status 200 marks a failed change of user and lies far above the small failure counts that the
  // callers return.
  return qztest::RunInChild([&] { return ::setgid(65534) == 0 && ::setuid(65534) == 0 ? fn() : 200; });
}

TEST(IniWriteFiles, ReadOnlyDirectoryOrFileFails) {
  qztest::TempDir dir;
  ASSERT_EQ(::mkdir(dir.Path("ro").c_str(), 0777), 0);
  const std::string inDir = dir.Path("ro/x.ini");
  const std::string roFile = dir.Path("ro-file.ini");
  WriteFile(inDir, "[S]\nK=1\n");
  WriteFile(roFile, "[S]\nK=1\n");
  // Files made by root are handed to the user the child becomes. The child then owns them, and a
  // refusal comes from the permission bits, not from foreign ownership.
  if (::geteuid() == 0) {
    for (const std::string& p : {dir.path(), dir.Path("ro"), inDir, roFile}) ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
  }
  // The child must be able to pass through the top folder to reach the files, whatever mode it was
  // created with.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  // The two cases fail for different reasons. In ro/ the folder admits no new file, so no
  // replacement can be made beside x.ini. The other file lies in a writable folder, where a rename
  // over it would succeed, so the writer has to respect the read-only mode of the file itself.
  ASSERT_EQ(::chmod(dir.Path("ro").c_str(), 0555), 0);
  ASSERT_EQ(::chmod(roFile.c_str(), 0444), 0);
  const int status = RunUnprivileged([&] {
    // Checks in a child cannot report to the test runner in the parent, so failures are counted
    // and handed back as the exit status, 0 meaning none.
    int failures = 0;
    for (const std::string& path : {inDir, roFile}) {
      failures += plat::WritePrivateProfileString("S", "K", "2", path.c_str()) ? 1 : 0;
      failures += plat::GetPrivateProfileInt("S", "K", 0, path.c_str()) == 1 ? 0 : 1;  // still readable
    }
    return failures;
  });
  ::chmod(dir.Path("ro").c_str(), 0777);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFile(inDir), "[S]\nK=1\n");
  EXPECT_EQ(ReadFile(roFile), "[S]\nK=1\n");
}

TEST(IniWriteFiles, ReplacesAtomicallyKeepingModeAndNoLeftovers) {
  qztest::TempDir dir;
  const std::string path = dir.Path("a.ini");
  WriteFile(path, "[S]\nK=1\n");
  // A mode other than the 0644 that new files get, so a replacement that failed to take over the
  // old mode would be noticed.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  struct stat before;
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  ASSERT_TRUE(plat::WritePrivateProfileString("S", "K", "2", path.c_str()));
  struct stat after;
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);  // a new file renamed over the old one
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.path().c_str());
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  // A temporary file left beside the INI file would show up here as a second name.
  EXPECT_EQ(names, std::vector<std::string>{"a.ini"});
}

// A link at an INI file's path is never written through: a write replaces
// it by a regular file holding the edited text of the file it names, which
// stays as it was; a link that names nothing gives a new file and the name
// it points to is not created. A delete finds nothing to delete there.
TEST(IniWriteFiles, LinkAtThePathIsReplacedAndItsTargetStaysAsItWas) {
  using Target = qztest::PlantedLink::Target;
  // Has to equal the text the planted target holds, since the expected results are built on it. It
  // is no INI syntax: the edit keeps it as a stray first line and appends the section after it.
  constexpr char kTargetText[] = "planted target: must stay as it is\n";
  struct Case {
    const char* name;
    Target target;
    bool batched;
    const char* value;  // nullptr deletes the key
    bool replaced;      // else the link stays
    std::string text;   // what the path then reads
  };
  const std::string edited = std::string(kTargetText) + "[S]\nK=2\n";
  const Case cases[] = {
      {"single write, link to a file", Target::kExisting, false, "2", true, edited},
      {"single write, link to nothing", Target::kMissing, false, "2", true, "[S]\nK=2\n"},
      {"single delete, link to nothing", Target::kMissing, false, nullptr, false, ""},
      {"single write that changes nothing", Target::kExisting, false, nullptr, false, kTargetText},
      {"batch, link to a file", Target::kExisting, true, "2", true, edited},
      {"batch, link to nothing", Target::kMissing, true, "2", true, "[S]\nK=2\n"},
      {"batched delete, link to nothing", Target::kMissing, true, nullptr, false, ""},
  };
  // The replacement is expected to have mode 0644, so the umask is fixed here and not left to the
  // environment.
  qztest::ScopedUmask usual(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qztest::TempDir dir;
    ASSERT_EQ(::mkdir(dir.Path("elsewhere").c_str(), 0755), 0);
    const qztest::PlantedLink link(dir.Path("kyr.ini"), dir.Path("elsewhere/victim.ini"), c.target);
    ASSERT_TRUE(link.ok());
    // Shared by both branches, so that the same write runs once on its own and once with a batch
    // already open around it.
    const auto write = [&] { return plat::WritePrivateProfileString("S", "K", c.value, link.linkPath().c_str()); };
    if (c.batched) {
      plat::ProfileWriteBatch batch;
      EXPECT_TRUE(write());
      EXPECT_TRUE(batch.Commit());
      EXPECT_TRUE(batch.FailedFiles().empty());
    } else {
      EXPECT_TRUE(write());
    }
    EXPECT_TRUE(link.TargetUntouched());
    // Exactly one of the two must hold: either a regular file has taken the place of the link, or
    // the link is still there.
    EXPECT_EQ(link.ReplacedByFile(), c.replaced);
    EXPECT_EQ(link.LinkKept(), !c.replaced);
    if (c.replaced) {
      EXPECT_EQ(ReadFile(link.linkPath()), c.text);
      EXPECT_EQ(qztest::PermissionsOf(link.linkPath()), 0644);
      EXPECT_EQ(Get("S", "K", "", link.linkPath()), "2");
    }
    // Just the folder and the INI name may remain, which also rules out a leftover temporary file.
    EXPECT_EQ(DirNames(dir.path()), (std::vector<std::string>{"elsewhere", "kyr.ini"}));
  }
}

// The file that replaces a link holds the text of the file the link named:
// it is no more readable than that file, and writable by its owner.
TEST(IniWriteFiles, FileInPlaceOfALinkIsReadableNoMoreThanTheFileItNamed) {
  // The pairs are consistent with (named & 0644) | 0200. For 0444 that is 0444 with the owner's
  // write bit added, 0644; for 0666 the write bits of group and others go; for 0755 the execute
  // bits go.
  const std::pair<mode_t, int> cases[] = {{0600, 0600}, {0640, 0640}, {0444, 0644}, {0666, 0644}, {0755, 0644}};
  // With a umask of 0 no bit is dropped by the system, so a bit missing from the new file was
  // withheld by the writer.
  qztest::ScopedUmask open(0);
  for (const auto& [named, expected] : cases) {
    SCOPED_TRACE(named);
    qztest::TempDir dir;
    WriteFile(dir.Path("named.ini"), "[S]\nK=1\n");
    ASSERT_EQ(::chmod(dir.Path("named.ini").c_str(), named), 0);
    // The link's text is relative and is resolved from the folder that holds the link, not from
    // the working directory of the test.
    ASSERT_EQ(::symlink("named.ini", dir.Path("link.ini").c_str()), 0);
    ASSERT_TRUE(plat::WritePrivateProfileString("S", "K", "2", dir.Path("link.ini").c_str()));
    EXPECT_EQ(qztest::PermissionsOf(dir.Path("link.ini")), expected);
    EXPECT_EQ(ReadFile(dir.Path("link.ini")), "[S]\nK=2\n");
    EXPECT_EQ(ReadFile(dir.Path("named.ini")), "[S]\nK=1\n");
    EXPECT_EQ(qztest::PermissionsOf(dir.Path("named.ini")), static_cast<int>(named));
  }
}

// A pipe at an INI file's path, or a link to one, is no INI file: reads
// give the defaults and writes fail, at once. Run in a child that an alarm
// ends should anything wait for a writer at the pipe's other end.
TEST(IniWriteFiles, PipeAtThePathFailsWithoutWaiting) {
  qztest::TempDir dir;
  const std::string pipe = dir.Path("pipe.ini");
  const std::string linked = dir.Path("linked.ini");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(::symlink("pipe.ini", linked.c_str()), 0);
  // The calls run in a child, and wrong results are summed into its exit status, because a check
  // that failed there would not reach the parent's test runner.
  const int status = qztest::RunInChild([&] {
    ::alarm(10);
    int failures = 0;
    for (const std::string& path : {pipe, linked}) {
      const char* p = path.c_str();
      failures += plat::WritePrivateProfileString("S", "K", "v", p) ? 1 : 0;
      failures += plat::WritePrivateProfileString("S", "K", nullptr, p) ? 1 : 0;
      failures += plat::WritePrivateProfileString("S", nullptr, nullptr, p) ? 1 : 0;
      {
        plat::ProfileWriteBatch batch;
        // The batch must refuse the write at once instead of queueing it. Commit then has nothing
        // to do and succeeds.
        failures += plat::WritePrivateProfileString("S", "K", "v", p) ? 1 : 0;
        failures += batch.Commit() ? 0 : 1;
      }
      failures += Get("S", "K", "default", path) == "default" ? 0 : 1;
      failures += plat::GetPrivateProfileInt("S", "K", 7, p) == 7 ? 0 : 1;
      std::vector<plat::FileLine> lines;
      failures += plat::ReadLines(p, lines) ? 1 : 0;
      // Even an overwrite of zero bytes has to be refused at a pipe.
      failures += plat::OverwriteBytes(p, 0, "") ? 1 : 0;
    }
    return failures;
  });
  // A child ended by a signal is reported as 128 plus the signal number, so the alarm can be told
  // from a count of failed calls.
  EXPECT_EQ(status, 0) << (status == 128 + SIGALRM ? "waited for the pipe" : "failures");
  struct stat st {};
  // lstat looks at the path itself. For the link, stat would follow it and report the pipe.
  ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::lstat(linked.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// ---- the read cache and other processes ---------------------------------------

TEST(IniCache, SameSizeEditInPlaceIsSeenAtOnce) {
  qztest::TempDir dir;
  const std::string path = dir.Path("c.ini");
  WriteFile(path, "[S]\nK=1\n");
  // Offset 6 is the digit: "[S]\n" takes 4 bytes and "K=" two more. Each edit keeps size and
  // inode, and the edits may follow each other within one tick of the file's clock, so a cache
  // that went by size and modification time alone could give the digit before.
  for (char v = '2'; v <= '9'; ++v) {
    ASSERT_EQ(Get("S", "K", "", path), std::string(1, static_cast<char>(v - 1)));
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_EQ(::pwrite(fd, &v, 1, 6), 1);
    ::close(fd);
    EXPECT_EQ(Get("S", "K", "", path), std::string(1, v));
  }
}

TEST(IniCache, WriteInChildProcessIsSeenByNextRead) {
  qztest::TempDir dir;
  const std::string path = dir.Path("shared.ini");
  struct Case {
    const char* name;
    bool inPlace;
  };
  // The two cases change the file in different ways: the profile writer puts a new file in its
  // place, while the in-place edit keeps the inode and the size, as "old" and "new" are both three
  // bytes at offset 6.
  for (const Case c : {Case{"profile writer", false}, Case{"same-size in-place edit", true}}) {
    SCOPED_TRACE(c.name);
    WriteFile(path, "[S]\nK=old\n");
    MakeOld(path);
    ASSERT_EQ(Get("S", "K", "", path), "old");
    ASSERT_EQ(Get("S", "K", "", path), "old");  // now served from the cache
    const int status = qztest::RunInChild([&] {
      if (!c.inPlace) return plat::WritePrivateProfileString("S", "K", "new", path.c_str()) ? 0 : 1;
      const int fd = ::open(path.c_str(), O_WRONLY);
      return fd >= 0 && ::pwrite(fd, "new", 3, 6) == 3 ? 0 : 1;
    });
    ASSERT_EQ(status, 0);
    // The child's write cannot reach the parse kept in this process, so the parent has to notice
    // the change from the file itself.
    EXPECT_EQ(Get("S", "K", "", path), "new");
  }
}

// A signal caught (without restart) while the writer waits for the file's
// lock must not turn the write into a failure.
TEST(IniLocking, SignalWhileWaitingForTheLockIsNoFailure) {
  qztest::TempDir dir;
  const std::string path = dir.Path("held.ini");
  WriteFile(path, "[S]\nK=1\n");
  // The child locks the INI file itself, so the writer below has to wait. The descriptor stays
  // open until the release, and the lock ends with the child.
  qztest::BlockingChild holder([&path](qztest::ChildLink& link) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return 1;
    link.Ready("locked");
    link.WaitForRelease();
    return 0;
  });
  ASSERT_EQ(holder.WaitReady(), "locked");

  struct sigaction caught {};
  // An empty handler is enough to interrupt the wait, but there has to be one: the default action
  // of SIGUSR1 would end the test process.
  caught.sa_handler = [](int) {};
  sigemptyset(&caught.sa_mask);
  caught.sa_flags = 0;  // no SA_RESTART: a waiting flock gives EINTR
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGUSR1, &caught, &previous), 0);
  std::atomic<bool> written{false};
  std::thread writer([&] { written = plat::WritePrivateProfileString("S", "K", "2", path.c_str()); });
  // Five signals, 30 ms apart, so that retrying the lock just once is not enough; the first pause
  // gives the thread time to reach the lock. pthread_kill aims at the writer's thread, and its
  // handle stays valid because the thread is joined only after the loop.
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ::pthread_kill(writer.native_handle(), SIGUSR1);
  }
  // The lock has to be let go before the join, or the writer would wait for the lock and the test
  // for the writer.
  EXPECT_EQ(holder.Release(), 0);
  writer.join();
  ::sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_TRUE(written);
  EXPECT_EQ(ReadFile(path), "[S]\nK=2\n");
}

TEST(IniLocking, ConcurrentWritersLoseNothing) {
  qztest::TempDir dir;
  const std::string path = dir.Path("busy.ini");
  WriteFile(path, "[S]\n");
  constexpr int kPerChild = 40;
  // Builds the loop for one writer: the path is captured by reference and the tag by value, as the
  // tag is gone once this call returns. The two writers use different first letters, so a missing
  // key is a lost write and not an overwritten one.
  auto writer = [&](char tag) {
    return [&path, tag] {
      for (int i = 0; i < kPerChild; ++i) {
        const std::string key = std::string(1, tag) + std::to_string(i);
        if (!plat::WritePrivateProfileString("S", key.c_str(), "1", path.c_str())) return 1;
      }
      return 0;
    };
  };
  // The first writer is forked by hand because RunInChild waits for its child: two calls of it
  // would run one after the other and not compete. _exit keeps the child from running the parent's
  // cleanup, which would remove the shared folder.
  const pid_t other = ::fork();
  if (other == 0) _exit(writer('a')());
  const int mine = qztest::RunInChild(writer('b'));
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  ASSERT_EQ(mine, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // All 80 keys must be there. A writer that read the file before taking its turn would write back
  // a text without the other's latest key.
  for (char tag : {'a', 'b'})
    for (int i = 0; i < kPerChild; ++i) {
      const std::string key = std::string(1, tag) + std::to_string(i);
      EXPECT_EQ(plat::GetPrivateProfileInt("S", key.c_str(), 0, path.c_str()), 1) << key;
    }
}

// Writers that meet a link at the path take turns as at a file: the first
// replaces the link, the others write to the file that replaced it, and no
// key is lost.
TEST(IniLocking, WritersMeetingALinkLoseNothing) {
  qztest::TempDir dir;
  const std::string path = dir.Path("busy.ini");
  WriteFile(dir.Path("named.ini"), "[S]\nseed=1\n");
  ASSERT_EQ(::symlink("named.ini", path.c_str()), 0);
  constexpr int kWriters = 6;
  constexpr int kPerWriter = 10;
  // A starting gate: nothing is written to this pipe, so read returns 0 once the last write end is
  // closed. Each child closes its inherited copy, or it would keep the gate shut itself. The
  // parent closes its own after the last fork, so the six writers meet the link together.
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> pids;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(start[1]);
      char c;
      if (::read(start[0], &c, 1) != 0) _exit(3);  // all start when the pipe closes
      for (int i = 0; i < kPerWriter; ++i) {
        const std::string key = "w" + std::to_string(w) + "k" + std::to_string(i);
        if (!plat::WritePrivateProfileString("S", key.c_str(), "1", path.c_str())) _exit(1);
      }
      _exit(0);
    }
    pids.push_back(pid);
  }
  ::close(start[0]);
  ::close(start[1]);
  for (const pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // The seed was in the file the link named, so it shows that the first writer carried that text
  // over into the new file.
  EXPECT_EQ(plat::GetPrivateProfileInt("S", "seed", 0, path.c_str()), 1);
  for (int w = 0; w < kWriters; ++w)
    for (int i = 0; i < kPerWriter; ++i) {
      const std::string key = "w" + std::to_string(w) + "k" + std::to_string(i);
      EXPECT_EQ(plat::GetPrivateProfileInt("S", key.c_str(), 0, path.c_str()), 1) << key;
    }
  // The named file must hold neither the keys of the first writer nor those of the writers after
  // it.
  EXPECT_EQ(ReadFile(dir.Path("named.ini")), "[S]\nseed=1\n");
  EXPECT_EQ(DirNames(dir.path()), (std::vector<std::string>{"busy.ini", "named.ini"}));
}

// ---- new files and writers that died -------------------------------------------

TEST(IniWriteFiles, NewFilesAreNotWritableByOthersExistingKeepTheirMode) {
  qztest::TempDir dir;
  const std::string existing = dir.Path("existing.ini");
  WriteFile(existing, "[S]\nK=1\n");
  ASSERT_EQ(::chmod(existing.c_str(), 0666), 0);
  // Runs in a child because the umask belongs to the whole process and would otherwise stay at 0
  // for later tests.
  const int status = qztest::RunInChild([&] {
    ::umask(0);
    // One batch stays open over the three writes and is committed after each, so it must be usable
    // again after a commit.
    plat::ProfileWriteBatch batch;
    const bool batched = plat::WritePrivateProfileString("S", "K", "v", dir.Path("batched.ini").c_str()) &&
                         batch.Commit();
    const bool single = plat::WritePrivateProfileString("S", "K", "v", dir.Path("single.ini").c_str()) &&
                        batch.Commit();
    return batched && single && plat::WritePrivateProfileString("S", "K", "2", existing.c_str()) && batch.Commit()
               ? 0
               : 1;
  });
  ASSERT_EQ(status, 0);
  // The umask of 0 would let 0666 through, so 0644 shows that the writer itself withholds write
  // access from group and others. The existing file keeps its 0666, although it is replaced as
  // well.
  EXPECT_EQ(ModeOf(dir.Path("batched.ini")), 0644u);
  EXPECT_EQ(ModeOf(dir.Path("single.ini")), 0644u);
  EXPECT_EQ(ModeOf(existing), 0666u);
  EXPECT_EQ(ReadFile(existing), "[S]\nK=2\n");
}

// A writer killed while it writes its temporary file (here by the file-size
// limit) leaves it behind; the next writer of the file removes it, but not
// one a live writer holds, nor files of other names: a user's own hidden
// files beside it stay, however much they look like one.
TEST(IniWriteFiles, NextWriterRemovesTheTemporaryFileOfAWriterThatDied) {
  qztest::TempDir dir;
  const std::string path = dir.Path("kyr.ini");
  WriteFile(path, "[S]\nK=1\n");
  // Longer than the 4096-byte limit set in the child, so the write of the new text is cut off
  // partway by SIGXFSZ, whose default action ends the process.
  const std::string big(10000, 'x');
  const int killed = qztest::RunInChild([&] {
    const rlimit noCore{0, 0};
    const rlimit small{4096, 4096};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::setrlimit(RLIMIT_FSIZE, &small);
    plat::WritePrivateProfileString("S", "Big", big.c_str(), path.c_str());
    return 0;
  });
  ASSERT_EQ(killed, 128 + SIGXFSZ);
  std::vector<std::string> left = DirNames(dir.path());
  // What remains is the INI file, unchanged, and the unfinished temporary file. The latter sorts
  // first because of its leading dot.
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].rfind(".kyr.ini.qztmp-", 0), 0u) << left[0];
  EXPECT_EQ(ReadFile(path), "[S]\nK=1\n");

  // Near misses of the temporary name, which in this test is a dot, the file's name, ".qztmp-" and
  // twelve lower-case characters. They differ in one point or another: no leading dot, another
  // file's name, upper case, eleven or thirteen characters, or no ".qztmp-" at all.
  const std::vector<std::string> others = {
      ".kyr.ini.backup",  ".kyr.ini.Ab12Cd", ".kyr.ini.backup2", ".kyr.ini.bak",
      ".kyr.ini.AB-DEF",  ".other.ini.qztmp-0123456789ab",       "kyr.ini.qztmp-0123456789ab",
      ".kyr.ini.qztmp-0123456789AB", ".kyr.ini.qztmp-0123456789a", ".kyr.ini.qztmp-0123456789abc"};
  for (const std::string& name : others) WriteFile(dir.Path(name), "keep");
  // A link of the kit's naming is not followed, and stays.
  WriteFile(dir.Path("victim"), "keep");
  ASSERT_EQ(::symlink("victim", dir.Path(".kyr.ini.qztmp-00000000abcd").c_str()), 0);
  const std::string liveTemp = dir.Path(".kyr.ini.qztmp-0123456789ab");
  // The lock is what tells a live writer's file from a dead one's: the system drops a flock when
  // its holder dies. This child holds one on a file with a matching name, which the cleanup
  // therefore has to leave in place.
  qztest::BlockingChild live([&](qztest::ChildLink& link) {
    const int fd = ::open(liveTemp.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return 1;
    link.Ready("writing");
    link.WaitForRelease();
    return 0;
  });
  ASSERT_EQ(live.WaitReady(), "writing");

  ASSERT_TRUE(plat::WritePrivateProfileString("S", "K", "2", path.c_str()));
  // The list leaves out the dead writer's temporary file, so the comparison fails unless the write
  // just made has removed it.
  std::vector<std::string> expected = others;
  expected.push_back(".kyr.ini.qztmp-00000000abcd");
  expected.push_back("victim");
  expected.push_back(".kyr.ini.qztmp-0123456789ab");
  expected.push_back("kyr.ini");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(DirNames(dir.path()), expected);

  // From here on the same name is no longer locked and counts as left behind.
  ASSERT_EQ(live.Release(), 0);
  {
    // The second write goes through a batch, so cleaning up is checked for the commit as well as
    // for a single write.
    plat::ProfileWriteBatch batch;
    ASSERT_TRUE(plat::WritePrivateProfileString("S", "K", "3", path.c_str()));
    ASSERT_TRUE(batch.Commit());
  }
  expected.erase(std::find(expected.begin(), expected.end(), ".kyr.ini.qztmp-0123456789ab"));
  EXPECT_EQ(DirNames(dir.path()), expected);
  EXPECT_EQ(ReadFile(path), "[S]\nK=3\n");
  for (const std::string& name : others) EXPECT_EQ(ReadFile(dir.Path(name)), "keep") << name;
  EXPECT_EQ(ReadFile(dir.Path("victim")), "keep");
}

// ---- the write batch ----------------------------------------------------------

// Profile writes over a few names, so that they meet each other's sections
// and keys; key or value nullptr deletes.
struct ProfileWrite {
  const char* section;
  const char* key;
  const char* value;
};

// The same seed gives the same writes, so a failing run can be repeated from the seed in its
// trace. The tables are static because the returned entries only point into them.
std::vector<ProfileWrite> RandomWrites(std::uint32_t seed, int count) {
  static const char* const kSections[] = {"A", "a", " B ", "C", "New"};
  static const char* const kKeys[] = {"K", "k", "L", " M", "Pos", "x"};
  static const char* const kValues[] = {"1", "", "   spaced", "x y", "v;c", "\"q\""};
  // The xorshift steps in next() would stay at 0 forever from a state of 0. The unsigned product
  // wraps, and for the seeds 1 to 8 used here the sum is not 0; seed 1 gives 2654435762.
  std::uint32_t state = seed * 2654435761u + 1;
  auto next = [&state](std::uint32_t n) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state % n;
  };
  std::vector<ProfileWrite> writes;
  for (int i = 0; i < count; ++i) {
    // Of the 20 kinds, 0 to 2 delete a key, 3 deletes the whole section, and the other 16 write a
    // value.
    const std::uint32_t kind = next(20);
    // Braces fix the order of the draws, section, then key, then value, so the sequence does not
    // depend on the compiler.
    ProfileWrite w{kSections[next(5)], kKeys[next(6)], kValues[next(6)]};
    if (kind < 3) w.value = nullptr;
    if (kind == 3) w.key = nullptr;
    writes.push_back(w);
  }
  return writes;
}

// What the profile reader gives of a file: a few values and both lists.
std::string Reads(const std::string& path) {
  std::string out;
  // The default "-" keeps a missing key apart from an empty value, and the bar keeps neighbouring
  // values from running together.
  for (const char* section : {"A", "B", "C", "New"})
    for (const char* key : {"K", "L", "M", "Pos", "x"}) out += Get(section, key, "-", path) + "|";
  std::uint32_t n = 0;
  out += GetList(nullptr, 200, path, &n) + GetList("A", 200, path, &n) + GetList("b", 200, path, &n);
  return out;
}

// The batch leaves the file byte for byte as the same writes one by one,
// its reads give at every step what reads give after the single writes, and
// each write has the same result.
TEST(IniWriteBatch, GivesWhatTheWritesOneByOneGive) {
  // Starting texts where an added line is delicate: an empty file, CRLF endings, a last line
  // without an ending or with a lone CR, a stray line and a section that appears twice, and a
  // header that is the whole file.
  const char* const starts[] = {
      "",
      "[A]\nK=1\n",
      "; head\r\n[A]\r\nPos   =  120   ; aligned\r\n\r\n[B]\r\nx=1\r\n",
      "[A]\nK=1",
      "[A]\nx=1\r",
      "stray\n[a]\nK=1\n\n\n[B]\n[A]\nK=2\n; tail\n",
      "[C]",
  };
  qztest::TempDir dir;
  const std::string single = dir.Path("single.ini");
  const std::string batched = dir.Path("batched.ini");
  int checked = 0;
  for (const char* start : starts) {
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
      SCOPED_TRACE(std::string("start ") + start + " seed " + std::to_string(seed));
      const std::vector<ProfileWrite> writes = RandomWrites(seed, 12);
      // The single writes have to be finished before the batch is constructed. An open batch takes
      // in the profile writes of this thread, and single.ini would be batched too.
      WriteFile(single, start);
      std::vector<bool> singleResults;
      std::vector<std::string> singleReads;
      for (const ProfileWrite& w : writes) {
        singleResults.push_back(plat::WritePrivateProfileString(w.section, w.key, w.value, single.c_str()));
        singleReads.push_back(Reads(single));
      }
      WriteFile(batched, start);
      plat::ProfileWriteBatch batch;
      for (std::size_t i = 0; i < writes.size(); ++i) {
        const ProfileWrite& w = writes[i];
        EXPECT_EQ(plat::WritePrivateProfileString(w.section, w.key, w.value, batched.c_str()), singleResults[i]) << i;
        // Compared after each write, not only at the end, so a pending state that differs for a
        // moment and then evens out is caught too.
        EXPECT_EQ(Reads(batched), singleReads[i]) << i;
      }
      EXPECT_EQ(ReadFile(batched), start);  // nothing written before the commit
      ASSERT_TRUE(batch.Commit());
      ASSERT_EQ(ReadFile(batched), ReadFile(single));
      ++checked;
    }
  }
  EXPECT_EQ(checked, 7 * 8);
}

TEST(IniWriteBatch, WritesTheFileOnceAtTheCommitOthersSeeItThen) {
  qztest::TempDir dir;
  const std::string path = dir.Path("table.ver");
  WriteFile(path, "[S]\nK0=old\n");
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  // K0 is replaced where it stands and the later keys are appended in turn, so the expected text
  // can be built along with the writes.
  std::string expected = "[S]\n";
  plat::ProfileWriteBatch batch;
  for (int i = 0; i < 400; ++i) {
    const std::string key = "K" + std::to_string(i);
    ASSERT_TRUE(plat::WritePrivateProfileString("S", key.c_str(), std::to_string(i).c_str(), path.c_str()));
    expected += key + "=" + std::to_string(i) + "\n";
  }
  struct stat during {};
  ASSERT_EQ(::stat(path.c_str(), &during), 0);
  // A write replaces the file by a new one, so an unchanged inode shows that the 400 writes have
  // not reached the disk.
  EXPECT_EQ(during.st_ino, before.st_ino);
  EXPECT_EQ(ReadFile(path), "[S]\nK0=old\n");
  EXPECT_EQ(Get("S", "K0", "", path), "0");
  EXPECT_EQ(Get("S", "K399", "", path), "399");
  // The child starts with a copy of this process's memory, pending writes included, and must still
  // answer from the disk.
  const int elsewhere = qztest::RunInChild([&] { return Get("S", "K0", "", path) == "old" ? 0 : 1; });
  EXPECT_EQ(elsewhere, 0);
  std::string other;
  // The batch belongs to the thread that opened it. Another thread of the same process does not
  // find K399, which is not on disk yet.
  std::thread([&] { other = Get("S", "K399", "none", path); }).join();
  EXPECT_EQ(other, "none");

  ASSERT_TRUE(batch.Commit());
  EXPECT_TRUE(batch.FailedFiles().empty());
  EXPECT_EQ(ReadFile(path), expected);
  EXPECT_EQ(DirNames(dir.path()), std::vector<std::string>{"table.ver"});
}

// A writer that must be able to undo a batch keeps the files it names
// before the commit: each once, a new one too, none that only a write
// without effect reached.
TEST(IniWriteBatch, NamesTheFilesItWillWrite) {
  qztest::TempDir dir;
  WriteFile(dir.Path("a.ini"), "[S]\nK=1\n");
  WriteFile(dir.Path("b.ini"), "[S]\nK=1\n");
  plat::ProfileWriteBatch batch;
  ASSERT_TRUE(plat::WritePrivateProfileString("S", "K", "2", dir.Path("b.ini").c_str()));
  ASSERT_TRUE(plat::WritePrivateProfileString("S", "L", "3", dir.Path("new.ini").c_str()));
  ASSERT_TRUE(plat::WritePrivateProfileString("S", "K", "4", dir.Path("b.ini").c_str()));
  ASSERT_TRUE(plat::WritePrivateProfileString("S", "Gone", nullptr, dir.Path("missing.ini").c_str()));
  // b.ini is written twice and named once. missing.ini got only a delete with nothing to remove,
  // and a.ini was not written at all.
  EXPECT_EQ(batch.PendingFiles(), (std::vector<std::string>{dir.Path("b.ini"), dir.Path("new.ini")}));
  EXPECT_EQ(ReadFile(dir.Path("b.ini")), "[S]\nK=1\n");
  ASSERT_TRUE(batch.Commit());
  // A commit empties the list, so the batch starts afresh.
  EXPECT_TRUE(batch.PendingFiles().empty());
}

TEST(IniWriteBatch, KeysOtherWritersWroteMeanwhileSurvive) {
  qztest::TempDir dir;
  const std::string path = dir.Path("shared.ini");
  WriteFile(path, "[S]\nA=1\n");
  plat::ProfileWriteBatch batch;
  ASSERT_TRUE(plat::WritePrivateProfileString("S", "B", "2", path.c_str()));
  ASSERT_TRUE(plat::WritePrivateProfileString("S", "A", "3", path.c_str()));
  // Though the child starts while the batch is open, its writes must go to the file at once and
  // not join the parent's pending ones.
  const int other = qztest::RunInChild([&] {
    return plat::WritePrivateProfileString("S", "C", "4", path.c_str()) &&
                   plat::WritePrivateProfileString("S", "A", "9", path.c_str()) &&
                   plat::WritePrivateProfileString("T", "D", "5", path.c_str())
               ? 0
               : 1;
  });
  ASSERT_EQ(other, 0);
  // The commit applies its writes to the file as it is by then, not to the text it first read. The
  // child has left A=9 and C=4 in [S] and D=5 in [T]; B=2 goes in after C, and A becomes 3,
  // because for a key both have written the later commit counts.
  ASSERT_TRUE(batch.Commit());
  EXPECT_EQ(ReadFile(path), "[S]\nA=3\nC=4\nB=2\n[T]\nD=5\n");
}

TEST(IniWriteBatch, WritesASingleWriteWouldRefuseFailAtOnce) {
  qztest::TempDir dir;
  WriteFile(dir.Path("plain"), "not a directory");
  ASSERT_EQ(::mkdir(dir.Path("folder.ini").c_str(), 0777), 0);
  const std::string good = dir.Path("good.ini");
  WriteFile(good, "[S]\nK=1\n");
  plat::ProfileWriteBatch batch;
  struct Case {
    const char* name;
    std::string path;
    const char* key;
    const char* value;
    bool ok;
  };
  // The result must come from the write call and not wait for the commit, where the caller could
  // no longer tell which write was refused. Deletes succeed even in a missing folder, as there is
  // nothing to remove.
  const Case cases[] = {
      {"line break in value", good, "K", "1\n[X]", false},
      {"key like a section", good, "[K", "1", false},
      {"missing folder", dir.Path("missing/x.ini"), "K", "1", false},
      {"below a plain file", dir.Path("plain/x.ini"), "K", "1", false},
      {"a folder", dir.Path("folder.ini"), "K", "1", false},
      {"no file", "0", "K", "1", false},
      {"delete in a missing file", dir.Path("absent.ini"), "K", nullptr, true},
      {"delete in a missing folder", dir.Path("missing/x.ini"), "K", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plat::WritePrivateProfileString("S", c.key, c.value, c.path.c_str()), c.ok);
  }
  // Refused writes must leave nothing pending, or this commit would fail over them.
  EXPECT_TRUE(batch.Commit());
  EXPECT_EQ(ReadFile(good), "[S]\nK=1\n");
  EXPECT_EQ(DirNames(dir.path()), (std::vector<std::string>{"folder.ini", "good.ini", "plain"}));

  // Permission bits count for an unprivileged writer only.
  ASSERT_EQ(::mkdir(dir.Path("ro").c_str(), 0777), 0);
  const std::string inReadOnlyDir = dir.Path("ro/x.ini");
  const std::string readOnlyFile = dir.Path("ro-file.ini");
  WriteFile(inReadOnlyDir, "[S]\nK=1\n");
  WriteFile(readOnlyFile, "[S]\nK=1\n");
  if (::geteuid() == 0) {
    for (const std::string& p : {dir.path(), dir.Path("ro"), inReadOnlyDir, readOnlyFile})
      ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::chmod(dir.Path("ro").c_str(), 0555), 0);
  ASSERT_EQ(::chmod(readOnlyFile.c_str(), 0444), 0);
  const int status = RunUnprivileged([&] {
    plat::ProfileWriteBatch inner;
    int failures = 0;
    failures += plat::WritePrivateProfileString("S", "K", "2", inReadOnlyDir.c_str()) ? 1 : 0;
    // K already holds 1, so nothing has to be written and the read-only folder does not matter.
    // The line before asks for a real change and is refused.
    failures += plat::WritePrivateProfileString("S", "K", "1", inReadOnlyDir.c_str()) ? 0 : 1;  // changes nothing
    failures += plat::WritePrivateProfileString("S", "K", "2", readOnlyFile.c_str()) ? 1 : 0;
    failures += plat::WritePrivateProfileString("S", "K", "2", dir.Path("ro/new.ini").c_str()) ? 1 : 0;
    failures += Get("S", "K", "", inReadOnlyDir) == "1" ? 0 : 1;
    // 100 stands for a failed commit and cannot be mistaken for a count, as there are just five
    // checks.
    return inner.Commit() ? failures : 100;
  });
  ::chmod(dir.Path("ro").c_str(), 0777);
  EXPECT_EQ(status, 0);
}

TEST(IniWriteBatch, AFileThatCannotBeWrittenAtTheCommitStaysAndIsNamed) {
  qztest::TempDir dir;
  ASSERT_EQ(::mkdir(dir.Path("mic").c_str(), 0777), 0);
  const std::string lost = dir.Path("mic/kyr.ini");
  const std::string kept = dir.Path("other.ini");
  const std::string kitPath = dir.path() + "\\MIC\\KYR.INI";
  WriteFile(lost, "[S]\nK=1\n");
  plat::ProfileWriteBatch batch;
  ASSERT_TRUE(plat::WritePrivateProfileString("S", "K", "2", kitPath.c_str()));
  ASSERT_TRUE(plat::WritePrivateProfileString("S", "K", "2", kept.c_str()));
  // The file turns into a folder before the commit: no writer can replace it.
  ASSERT_EQ(::rename(lost.c_str(), dir.Path("mic/moved.ini").c_str()), 0);
  ASSERT_EQ(::mkdir(lost.c_str(), 0777), 0);
  EXPECT_FALSE(batch.Commit());
  // The failed file is named as the caller wrote it, with backslashes and upper case, not by the
  // path it was mapped to.
  EXPECT_EQ(batch.FailedFiles(), std::vector<std::string>{kitPath});
  // One file's failure must not keep the batch from writing the others.
  EXPECT_EQ(ReadFile(kept), "[S]\nK=2\n");
  EXPECT_EQ(ReadFile(dir.Path("mic/moved.ini")), "[S]\nK=1\n");
  // The failed commit must leave no temporary file beside the folder that took the file's place.
  EXPECT_EQ(DirNames(dir.Path("mic")), (std::vector<std::string>{"kyr.ini", "moved.ini"}));
  // The failed writes are dropped: the next commit has nothing to write.
  EXPECT_TRUE(batch.Commit());
  EXPECT_TRUE(batch.FailedFiles().empty());
}

// Access by other means than the profile functions finds the batched
// writes on disk: a check that the file exists, the line reader, the
// in-place writer.
TEST(IniWriteBatch, OtherAccessToTheFileFindsTheBatchedWrites) {
  qztest::TempDir dir;
  const std::string created = dir.Path("created.ini");
  const std::string existing = dir.Path("existing.ini");
  WriteFile(existing, "[S]\nK=1\n");
  plat::ProfileWriteBatch batch;
  ASSERT_TRUE(plat::WritePrivateProfileString("S", "K", "v", (dir.path() + "\\CREATED.INI").c_str()));
  // Neither spelling is on disk yet, but both must lead to the same pending file. Otherwise the
  // commit would create two files that differ only in case.
  ASSERT_TRUE(plat::WritePrivateProfileString("S", "L", "w", created.c_str()));
  // Asking whether the file can be read puts the pending writes on disk without a commit. The file
  // gets the spelling of the first write, CREATED.INI, and is found under the other.
  ASSERT_TRUE(plat::FileReadable(created));
  EXPECT_EQ(ReadFile(dir.Path("CREATED.INI")), "[S]\nK=v\nL=w\n");

  ASSERT_TRUE(plat::WritePrivateProfileString("S", "K", "22", existing.c_str()));
  std::vector<plat::FileLine> lines;
  ASSERT_TRUE(plat::ReadLines(existing.c_str(), lines));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].text, "K=22");
  ASSERT_TRUE(plat::WritePrivateProfileString("S", "K", "33", existing.c_str()));
  // Offset 7 is the second digit of the value: "[S]\n" and "K=" take 6 bytes. The pending "33" has
  // to reach the disk first, which gives "34"; on the old "22" the overwrite would give "24".
  ASSERT_TRUE(plat::OverwriteBytes(existing.c_str(), 7, "4"));
  EXPECT_EQ(ReadFile(existing), "[S]\nK=34\n");
  EXPECT_EQ(Get("S", "K", "", existing), "34");
  // The writes already put on disk must not be applied again, or the commit would turn "34" back
  // into "33".
  EXPECT_TRUE(batch.Commit());
  EXPECT_EQ(ReadFile(existing), "[S]\nK=34\n");
}

TEST(IniWriteBatch, ABatchInsideAnotherJoinsIt) {
  qztest::TempDir dir;
  const std::string path = dir.Path("a.ini");
  WriteFile(path, "[S]\n");
  {
    plat::ProfileWriteBatch outer;
    ASSERT_TRUE(plat::WritePrivateProfileString("S", "A", "1", path.c_str()));
    {
      plat::ProfileWriteBatch inner;
      ASSERT_TRUE(plat::WritePrivateProfileString("S", "B", "2", path.c_str()));
    }
    // The end of the inner batch writes nothing: its writes wait for the outer one.
    EXPECT_EQ(ReadFile(path), "[S]\n");
    ASSERT_TRUE(plat::WritePrivateProfileString("S", "C", "3", path.c_str()));
  }
  // No commit was called: the end of the outer batch's scope wrote the file, with the keys in the
  // order they were set across both batches.
  EXPECT_EQ(ReadFile(path), "[S]\nA=1\nB=2\nC=3\n");
  // Without a batch, writes go to the file at once again.
  ASSERT_TRUE(plat::WritePrivateProfileString("S", "D", "4", path.c_str()));
  EXPECT_EQ(ReadFile(path), "[S]\nA=1\nB=2\nC=3\nD=4\n");
}

// Eight processes commit batches of keys into one file while four of them
// are killed at some point: every batch a writer saw committed is there
// whole, no batch is there in part, the writers that lived lost nothing,
// and the next write leaves no temporary file behind.
TEST(IniLocking, BatchWritersLoseNothingWhenSomeAreKilled) {
  qztest::TempDir dir;
  const std::string path = dir.Path("busy.ini");
  WriteFile(path, "[S]\n");
  constexpr int kWriters = 8;
  constexpr int kBatches = 12;
  constexpr int kKeys = 15;
  // Letters between the numbers keep the names distinct: without them, batch 1 key 11 and batch 11
  // key 1 would both end in "111".
  auto key = [](int writer, int b, int k) {
    return "w" + std::to_string(writer) + "b" + std::to_string(b) + "k" + std::to_string(k);
  };
  std::vector<pid_t> pids;
  std::vector<int> reports;
  for (int w = 0; w < kWriters; ++w) {
    // One pipe per writer. The parent closes its copy of the write end before the next fork, so
    // the writer is the only one to hold it, and its exit or death gives the readers below an end
    // of file.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      for (int b = 0; b < kBatches; ++b) {
        plat::ProfileWriteBatch batch;
        for (int k = 0; k < kKeys; ++k)
          if (!plat::WritePrivateProfileString("S", key(w, b, k).c_str(), "1", path.c_str())) _exit(1);
        if (!batch.Commit()) _exit(2);
        // Reported only after Commit has returned, so a byte in the pipe proves a finished commit.
        // A writer killed between the two leaves a batch that is present but unreported, which the
        // checks allow.
        const char done = static_cast<char>(b);
        if (::write(fds[1], &done, 1) != 1) _exit(3);
      }
      _exit(0);
    }
    ::close(fds[1]);
    pids.push_back(pid);
    reports.push_back(fds[0]);
  }
  // Each writer to be killed is killed some time after a few of its commits.
  std::vector<std::set<int>> committed(kWriters);
  // Writers 1, 3, 5 and 7 are killed after 1, 2, 3 and 4 reports and a further 0.4, 1.2, 2.0 and
  // 2.8 ms, so that the kills fall at different points of their work.
  for (int w = 1; w < kWriters; w += 2) {
    std::set<int>& seen = committed[static_cast<std::size_t>(w)];
    char b = 0;
    while (static_cast<int>(seen.size()) < 1 + w / 2 && ::read(reports[static_cast<std::size_t>(w)], &b, 1) == 1)
      seen.insert(b);
    std::this_thread::sleep_for(std::chrono::microseconds(400 * w));
    ::kill(pids[static_cast<std::size_t>(w)], SIGKILL);
  }
  for (int w = 0; w < kWriters; ++w) {
    int status = 0;
    ASSERT_EQ(::waitpid(pids[static_cast<std::size_t>(w)], &status, 0), pids[static_cast<std::size_t>(w)]);
    // Only the even writers must have ended well. An odd one may have been killed or may have
    // finished before the signal came.
    if (w % 2 == 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << w;
    }
  }
  // Reports sent before a writer died are still in its pipe. They are collected after the
  // processes have ended, so the sets are complete before they are compared.
  for (int w = 0; w < kWriters; ++w) {
    char b = 0;
    while (::read(reports[static_cast<std::size_t>(w)], &b, 1) == 1) committed[static_cast<std::size_t>(w)].insert(b);
    ::close(reports[static_cast<std::size_t>(w)]);
  }
  // Uses a section of its own, so it cannot disturb the keys that are counted. It also clears away
  // the temporary files of the killed writers, which the last check relies on.
  ASSERT_TRUE(plat::WritePrivateProfileString("T", "after", "1", path.c_str()));
  for (int w = 0; w < kWriters; ++w) {
    for (int b = 0; b < kBatches; ++b) {
      int present = 0;
      // Each key holds 1 and a missing one reads as 0, so the sum is the number of keys present.
      for (int k = 0; k < kKeys; ++k) present += plat::GetPrivateProfileInt("S", key(w, b, k).c_str(), 0, path.c_str());
      SCOPED_TRACE("writer " + std::to_string(w) + " batch " + std::to_string(b));
      // 0 or 15 is a whole batch; a number between them would mean that a commit had reached the
      // file in part.
      EXPECT_TRUE(present == 0 || present == kKeys) << present;
      if (w % 2 == 0 || committed[static_cast<std::size_t>(w)].count(b) != 0) {
        EXPECT_EQ(present, kKeys);
      }
    }
  }
  EXPECT_EQ(DirNames(dir.path()), std::vector<std::string>{"busy.ini"});
}

}  // namespace
