// Named data: readers, the exact line scanner and the in-place writers,
// on LF and CRLF files.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "UTILS/QZ_UTILS/qz_utils.h"
#include "platform/ini.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

// Checks the functions that read and rewrite single values in section files, often by comparing
// the whole file byte by byte after a call. The fixtures write small files into a temporary
// directory, and the parameterized one repeats its tests with both line ends, since byte offsets
// depend on them. The in-place writers keep a line's length and refuse what does not fit, while
// RplNamedData and the profile writer may change it. The last test forks processes that mix these
// writers on one file and checks every line left behind.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// text with every "\n" replaced by eol.
std::string WithLineEnds(const std::string& text, const std::string& eol) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += eol;
    } else {
      out += c;
    }
  }
  return out;
}

class NamedData : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = env_.dir().Path(name);
    // Binary mode keeps the line ends as given. The stream is a temporary, so the file is closed
    // before the path is returned, and truncation lets a loop reuse one name.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
  }
  std::string Missing() const { return env_.dir().Path("absent.dat"); }

  qztest::TestEnv env_;
};

// Tests that run once with LF and once with CRLF line ends.
class NamedDataEol : public NamedData, public ::testing::WithParamInterface<const char*> {
 protected:
  std::string WriteLines(const std::string& text) { return Write("data.dat", WithLineEnds(text, GetParam())); }
  // Gives the expected contents the same line ends as the file, so that whole files can be
  // compared.
  std::string Lines(const std::string& text) const { return WithLineEnds(text, GetParam()); }
};

// Test names may not contain line breaks, so the length of the parameter picks the suffix: 1 is
// LF, 2 is CRLF.
INSTANTIATE_TEST_SUITE_P(LineEnds, NamedDataEol, ::testing::Values("\n", "\r\n"),
                         [](const auto& info) { return std::strlen(info.param) == 1 ? "LF" : "CRLF"; });

TEST_F(NamedData, ExistFileTellsReadableFiles) {
  EXPECT_EQ(ExistFile(Write("a.dat", "[S]\n").c_str()), 1);
  EXPECT_EQ(ExistFile(Missing().c_str()), 0);
  EXPECT_EQ(ExistFile(nullptr), 0);
  EXPECT_EQ(ExistFile("0"), 0);
}

// Blanks, tabs and control characters at the end of a value are dropped, and no carriage return
// may remain from a CRLF line. A value that starts with ";" reads as empty text and succeeds,
// whereas a value that is really empty fails like a missing key.
TEST_P(NamedDataEol, GetNamedStringReadsTheKitConventions) {
  std::string path = WriteLines(
      "[Data]\n"
      "Plain=abc def\n"
      "Trailing=a b \t \n"
      "Control=x\f\v\n"
      "Comment=;not a value\n"
      "Empty=\n"
      "Long=abcdef\n");
  struct Case {
    const char* key;
    const char* expected;  // nullptr: the call fails
  } cases[] = {
      {"Plain", "abc def"}, {"Trailing", "a b"}, {"Control", "x"}, {"Comment", ""},
      {"Empty", nullptr},   {"Absent", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    char buf[64] = "untouched";
    // On success the function returns the caller's own buffer, which the check below relies on.
    char* result = GetNamedString("Data", c.key, buf, sizeof buf, path.c_str());
    if (c.expected == nullptr) {
      EXPECT_EQ(result, nullptr);
    } else {
      ASSERT_EQ(result, buf);
      EXPECT_STREQ(buf, c.expected);
    }
  }
  char small[4];
  ASSERT_EQ(GetNamedString("Data", "Long", small, sizeof small, path.c_str()), small);
  EXPECT_STREQ(small, "abc");
  EXPECT_EQ(GetNamedString("Other", "Plain", small, sizeof small, path.c_str()), nullptr);
}

// The string readers signal failure through their result and don't touch the buffers. The integer
// reader has no such signal: its 0 looks the same as a stored 0.
TEST_F(NamedData, ReadersLeaveOutputsAloneWhenTheFileIsMissing) {
  char buf[16] = "untouched";
  EXPECT_EQ(GetNamedString("S", "K", buf, sizeof buf, Missing().c_str()), nullptr);
  EXPECT_EQ(GetNamedSubstringString("S", "K", 1, buf, sizeof buf, Missing().c_str()), nullptr);
  char buf2[16] = "untouched";
  EXPECT_EQ(GetNamedStringIndirect("S", "K", Missing().c_str(), nullptr, buf, sizeof buf, buf2, sizeof buf2), 0);
  EXPECT_STREQ(buf, "untouched");
  EXPECT_STREQ(buf2, "untouched");
  EXPECT_EQ(GetNamedInt("S", "K", Missing().c_str()), 0);
  EXPECT_EQ(GetNamedStringPos("S", "K", Missing().c_str()), 0);
}

// Leading blanks are skipped and reading stops at the first character that is no digit, so "
// -17abc" gives -17. Values beyond 32 bits stop at the nearest limit instead of wrapping.
TEST_F(NamedData, IntegerReaders) {
  std::string path = Write("i.dat",
                           "[N]\nPlain=42\nSigned= -17abc\nComment=;5\nHuge=99999999999\nTiny=-99999999999\n");
  struct Case {
    const char* key;
    std::int32_t expected;
  } cases[] = {{"Plain", 42}, {"Signed", -17}, {"Comment", 0}, {"Absent", 0}, {"Huge", INT32_MAX},
               {"Tiny", INT32_MIN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(GetNamedInt("N", c.key, path.c_str()), c.expected);
    EXPECT_EQ(LcvGetNamedInt("N", c.key, path.c_str()), c.expected);
  }
}

// Tokens count from 1, and a run of blanks or tabs is one separator. GetNamedSubstringIndex is the
// reverse lookup: it gives the token's number, or 0 when no token matches in exact letter case.
TEST_P(NamedDataEol, TokenReadersSplitAtBlanksAndTabs) {
  std::string path = WriteLines("[T]\nList=  alpha\tbeta   gamma\n");
  char buf[16];
  const char* expected[] = {"alpha", "beta", "gamma"};
  for (int n = 1; n <= 3; ++n) {
    ASSERT_EQ(GetNamedSubstringString("T", "List", n, buf, sizeof buf, path.c_str()), buf) << n;
    EXPECT_STREQ(buf, expected[n - 1]);
    EXPECT_EQ(GetNamedSubstringIndex("T", "List", expected[n - 1], path.c_str()), n);
  }
  EXPECT_EQ(GetNamedSubstringString("T", "List", 0, buf, sizeof buf, path.c_str()), nullptr);
  EXPECT_EQ(GetNamedSubstringString("T", "List", 4, buf, sizeof buf, path.c_str()), nullptr);
  char small[3];
  ASSERT_EQ(GetNamedSubstringString("T", "List", 3, small, sizeof small, path.c_str()), small);
  EXPECT_STREQ(small, "ga");
  EXPECT_EQ(GetNamedSubstringIndex("T", "List", "Beta", path.c_str()), 0);
  EXPECT_EQ(GetNamedSubstringIndex("T", "Absent", "beta", path.c_str()), 0);
}

TEST_F(NamedData, ArrayElementsUseNumberedKeysAndCConversion) {
  std::string longRest(45, 'k');
  // The two long keys hold their own cut length as value: 40 letters plus the index 3 give 40, 30
  // letters plus 3 give 30. The value read back thus tells where each function cut the key.
  std::string path = Write("a.dat", "[A]\n"
                                    "Pos12=5 0x10 010 abc -7\n"
                                    "Pos1=99 98\n"
                                    "Plain=1 2\n" +
                                        longRest.substr(0, 40) + "3=40\n" + longRest.substr(0, 30) + "3=30\n");
  // "%Pos" with index 12 becomes the key Pos12. Numbers follow C notation, so 0x10 is 16 and 010
  // is 8; text that is no number, a missing token and a missing key all give 0.
  struct Case {
    const char* key;
    std::int32_t index;
    std::int32_t n;
    std::int32_t expected;
  } cases[] = {
      {"%Pos", 12, 1, 5},  {"%Pos", 12, 2, 16}, {"%Pos", 12, 3, 8},  {"%Pos", 12, 4, 0},
      {"%Pos", 12, 5, -7}, {"%Pos", 12, 6, 0},  {"%Pos", 1, 2, 98},  {"%Pos", 2, 1, 0},
      {"Plain", 7, 2, 2},  // a key without "%" is used unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.index) + " " + std::to_string(c.n));
    EXPECT_EQ(GetNamedArrayElement("A", c.key, c.index, c.n, path.c_str()), c.expected);
    EXPECT_EQ(LcvGetNamedArrayElement("A", c.key, c.index, c.n, path.c_str()), c.expected);
  }
  // The rest after "%" is cut to 40 (30 for the long variant) characters.
  std::string numbered = "%" + longRest;
  EXPECT_EQ(GetNamedArrayElement("A", numbered.c_str(), 3, 1, path.c_str()), 40);
  EXPECT_EQ(LcvGetNamedArrayElement("A", numbered.c_str(), 3, 1, path.c_str()), 30);
}

// Without a second file the two tokens of the first entry are the result. With one, they serve as
// section and key there, and the first token of that value, "file.dat", ends up in the second
// buffer.
TEST_F(NamedData, IndirectLookupFollowsSectionAndKey) {
  std::string first = Write("first.dat", "[Map]\nLink=Target Entry\nOne=Single\n");
  std::string second = Write("second.dat", "[Target]\nEntry=file.dat extra\n[Other]\n");
  char a[16];
  char b[16];
  ASSERT_EQ(GetNamedStringIndirect("Map", "Link", first.c_str(), nullptr, a, sizeof a, b, sizeof b), 1);
  EXPECT_STREQ(a, "Target");
  EXPECT_STREQ(b, "Entry");
  ASSERT_EQ(GetNamedStringIndirect("Map", "Link", first.c_str(), second.c_str(), a, sizeof a, b, sizeof b), 1);
  EXPECT_STREQ(b, "file.dat");

  // One token is not enough, since both a section and a key are needed.
  EXPECT_EQ(GetNamedStringIndirect("Map", "One", first.c_str(), nullptr, a, sizeof a, b, sizeof b), 0);
  EXPECT_EQ(GetNamedStringIndirect("Map", "Link", nullptr, nullptr, a, sizeof a, b, sizeof b), 0);
  // A token needs room for its terminator and one spare character.
  EXPECT_EQ(GetNamedStringIndirect("Map", "Link", first.c_str(), nullptr, a, 7, b, sizeof b), 0);
  EXPECT_EQ(GetNamedStringIndirect("Map", "Link", first.c_str(), nullptr, a, 8, b, sizeof b), 1);
  // "file.dat" has 8 characters, so 9 bytes are refused and 10 accepted. "Entry", which passes
  // through on the way, needs only 7.
  EXPECT_EQ(GetNamedStringIndirect("Map", "Link", first.c_str(), second.c_str(), a, sizeof a, b, 9), 0);
  EXPECT_EQ(GetNamedStringIndirect("Map", "Link", first.c_str(), second.c_str(), a, sizeof a, b, 10), 1);
  std::string noEntry = Write("third.dat", "[Target]\nOther=x\n");
  EXPECT_EQ(GetNamedStringIndirect("Map", "Link", first.c_str(), noEntry.c_str(), a, sizeof a, b, sizeof b), 0);
  EXPECT_EQ(GetNamedStringIndirect("Map", "Link", first.c_str(), Missing().c_str(), a, sizeof a, b, sizeof b), 0);
}

// Both the comma and the apostrophe separate elements, and two separators in a row enclose an
// empty one: "a,b'c,,d" has five elements, the fourth empty. An empty element succeeds, but an
// empty value has no element at all and is an error.
TEST_F(NamedData, GetNamedDataSplitsElementsAndReportsErrors) {
  std::string path = Write("d.dat", "[D]\nList=a,b'c,,d\nEmpty=\n");
  struct Case {
    std::int32_t n;
    const char* expected;
  } cases[] = {{1, "a"}, {2, "b"}, {3, "c"}, {4, ""}, {5, "d"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    std::uint32_t flag = 0;
    ErrorRecord rec{};
    char buf[8] = "x";
    EXPECT_EQ(GetNamedData("D", "List", c.n, buf, sizeof buf, path.c_str(), 5, &flag, &rec), 1);
    EXPECT_STREQ(buf, c.expected);
    EXPECT_EQ(flag, 0u);
  }
  char small[2];
  std::uint32_t flag = 0;
  ErrorRecord rec{};
  std::string wide = Write("w.dat", "[D]\nList=wide,x\n");
  // An element too long for the buffer is cut and still counts as success.
  EXPECT_EQ(GetNamedData("D", "List", 1, small, sizeof small, wide.c_str(), 5, &flag, &rec), 1);
  EXPECT_STREQ(small, "w");

  struct Failure {
    const char* key;
    std::int32_t n;
    bool fileMissing;
  } failures[] = {{"List", 6, false}, {"List", 0, false}, {"Empty", 1, false}, {"Absent", 1, false},
                  {"List", 1, true}};
  for (const Failure& f : failures) {
    SCOPED_TRACE(std::string(f.key) + " " + std::to_string(f.n));
    std::string file = f.fileMissing ? Missing() : path;
    std::uint32_t errFlag = 0;
    ErrorRecord record{};
    char buf[8] = "keep";
    EXPECT_EQ(GetNamedData("D", f.key, f.n, buf, sizeof buf, file.c_str(), 7, &errFlag, &record), 0);
    EXPECT_EQ(errFlag, 1u);
    EXPECT_EQ(record.module, 7);
    EXPECT_EQ(record.errClass, 3);
    // Error 18 stands for a missing file, 13 for an entry or element that isn't there.
    EXPECT_EQ(record.number, f.fileMissing ? 18 : 13);
    EXPECT_NE(std::strstr(record.text, file.c_str()), nullptr) << record.text;
    // The message for a missing file names no key, so the key is looked for only in the other one.
    if (!f.fileMissing) {
      EXPECT_NE(std::strstr(record.text, f.key), nullptr) << record.text;
    }
    EXPECT_STREQ(buf, "keep");
  }
}

// The whole text must match: a blank before or after it is enough for 0, and so is a null pointer.
TEST_F(NamedData, TestNoneStringIgnoresLetterCaseOnly) {
  struct Case {
    const char* text;
    std::int32_t expected;
  } cases[] = {{"NONE", 1}, {"None", 1}, {"none", 1}, {"nOnE", 1}, {"none ", 0},
               {" none", 0}, {"non", 0},  {"nonee", 0}, {"", 0},    {nullptr, 0}};
  for (const Case& c : cases) EXPECT_EQ(TestNoneString(c.text), c.expected) << (c.text ? c.text : "NULL");
}

// The file is full of near misses: a section and a key that merely begin like the wanted ones, and
// a key in other letter case. The result is the byte offset of the line's start, before its
// leading blanks.
TEST_P(NamedDataEol, LineScannerMatchesSectionAndKeyExactly) {
  const std::string text =
      "[Lamp1]\n"
      "Pos1=1\n"
      "[Lamp]\n"
      "Pos10=10\n"
      "pos1=lower\n"
      "  Pos1 = 2\n"
      "[Lamp]\n"
      "Other=3\n";
  std::string path = WriteLines(text);
  // Offsets are taken from the text with its real line ends: Pos1=1 is at byte 8 with LF and at
  // byte 9 with CRLF.
  std::string content = Lines(text);
  EXPECT_EQ(GetNamedStringPos("Lamp", "Pos1", path.c_str()),
            static_cast<std::int32_t>(content.find("  Pos1 = 2")));
  EXPECT_EQ(GetNamedStringPos("Lamp", "Pos10", path.c_str()), static_cast<std::int32_t>(content.find("Pos10")));
  EXPECT_EQ(GetNamedStringPos("Lamp1", "Pos1", path.c_str()), static_cast<std::int32_t>(content.find("Pos1=1")));
  // A later section of the same name is searched too.
  EXPECT_EQ(GetNamedStringPos("Lamp", "Other", path.c_str()), static_cast<std::int32_t>(content.find("Other")));
  // 0 can mean "not found" because a key line always follows a section header and so never starts
  // at byte 0.
  EXPECT_EQ(GetNamedStringPos("Lamp", "Pos", path.c_str()), 0);
  EXPECT_EQ(GetNamedStringPos("Lam", "Pos1", path.c_str()), 0);
  EXPECT_EQ(GetNamedStringPos("lamp", "Pos10", path.c_str()), 0);
}

// The room is everything after "=", here the five characters "  120". A shorter value is padded on
// the left, an empty one blanks the room, and six characters are refused. The line keeps its
// length, so nothing behind it moves.
TEST_P(NamedDataEol, RplNamedStringRightAlignsInTheRoom) {
  const std::string text = "[A]\nPos=  120\nNext=1\n";
  struct Case {
    const char* value;
    std::int32_t result;
    const char* line;  // the line afterwards
  } cases[] = {{"7", 1, "Pos=    7"}, {"12345", 1, "Pos=12345"}, {"", 1, "Pos=     "}, {"123456", 0, "Pos=  120"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::string path = WriteLines(text);
    EXPECT_EQ(RplNamedString("A", "Pos", c.value, path.c_str()), c.result);
    EXPECT_EQ(Slurp(path), Lines(std::string("[A]\n") + c.line + "\nNext=1\n"));
  }
}

// The blank before "=" in "Pos1 =  11" belongs to the key side and stays. Its room is four
// characters, so -5 is written as "  -5", and Pos10 and the Pos1 of [Lamp1] keep their values.
TEST_P(NamedDataEol, RplNamedStringTouchesOnlyTheExactLine) {
  const std::string text =
      "[Lamp1]\n"
      "Pos1=   1\n"
      "[Lamp]\n"
      "Pos10=  10\n"
      "Pos1 =  11\n";
  std::string path = WriteLines(text);
  ASSERT_EQ(RplNamedInt("Lamp", "Pos1", -5, path.c_str()), 1);
  EXPECT_EQ(Slurp(path), Lines("[Lamp1]\nPos1=   1\n[Lamp]\nPos10=  10\nPos1 =  -5\n"));
  ASSERT_EQ(LcvRplNamedInt("Lamp1", "Pos1", 42, path.c_str()), 1);
  EXPECT_EQ(Slurp(path), Lines("[Lamp1]\nPos1=  42\n[Lamp]\nPos10=  10\nPos1 =  -5\n"));
  // The profile reader sees the rewritten values at once.
  EXPECT_EQ(GetNamedInt("Lamp", "Pos1", path.c_str()), -5);
  EXPECT_EQ(GetNamedInt("Lamp1", "Pos1", path.c_str()), 42);
}

// Here the room ends with the file. A longer value is refused even though nothing follows that it
// could overwrite.
TEST_F(NamedData, RplNamedStringUsesTheRoomOfALastLineWithoutNewline) {
  std::string path = Write("last.dat", "[A]\nPos=  120");
  ASSERT_EQ(RplNamedString("A", "Pos", "12345", path.c_str()), 1);
  EXPECT_EQ(Slurp(path), "[A]\nPos=12345");
  EXPECT_EQ(RplNamedString("A", "Pos", "123456", path.c_str()), 0);
  EXPECT_EQ(Slurp(path), "[A]\nPos=12345");
}

TEST_P(NamedDataEol, LongLinesAreReadAndRewrittenWhole) {
  // A long line whose tail looks like the key line must not be taken for it.
  std::string note = "Note=" + std::string(300, 'x') + "Pos=999";
  std::string longValue = std::string(300, ' ') + "1";
  std::string text = "[A]\n" + note + "\nPos=  5\nWide=" + longValue + "\n";
  std::string path = WriteLines(text);
  // "  5" is three characters of room, so 77 gets one blank. The room of Wide is 301 characters,
  // which leaves 300 blanks before the 2.
  ASSERT_EQ(RplNamedString("A", "Pos", "77", path.c_str()), 1);
  ASSERT_EQ(RplNamedString("A", "Wide", "2", path.c_str()), 1);
  EXPECT_EQ(Slurp(path), Lines("[A]\n" + note + "\nPos= 77\nWide=" + std::string(300, ' ') + "2\n"));
  std::string content = Slurp(path);
  const std::string eol = GetParam();
  // Searching with the line end in front finds the real key line only; its length is then added to
  // get from the line end to the key.
  EXPECT_EQ(GetNamedStringPos("A", "Pos", path.c_str()),
            static_cast<std::int32_t>(content.find(eol + "Pos= 77") + eol.size()));
}

// The reasons in turn: value too long, key missing, section missing, a line break in the value, no
// third token, and three characters for a field of two. The file is compared once at the end, so a
// write by any of them would show.
TEST_P(NamedDataEol, RefusedRewritesLeaveTheFileByteIdentical) {
  const std::string text = "[A]\nPos=  120\nList=1 22\n";
  std::string path = WriteLines(text);
  const std::string before = Slurp(path);
  EXPECT_EQ(RplNamedString("A", "Pos", "123456", path.c_str()), 0);
  EXPECT_EQ(RplNamedString("A", "Absent", "1", path.c_str()), 0);
  EXPECT_EQ(RplNamedString("B", "Pos", "1", path.c_str()), 0);
  EXPECT_EQ(RplNamedString("A", "Pos", "1\n2", path.c_str()), 0);
  EXPECT_EQ(RplNamedSubstringString("A", "List", 3, "1", path.c_str()), 0);
  EXPECT_EQ(RplNamedSubstringString("A", "List", 2, "333", path.c_str()), 0);
  EXPECT_EQ(Slurp(path), before);
  EXPECT_EQ(RplNamedString("A", "Pos", "1", Missing().c_str()), 0);
}

// A token's field reaches from one blank after the previous token to the token's own end. In "1
// 22 333" the second field is "  22", four wide: "4444" fits and "7" is written as "   7". The
// first field is one wide, so "10" is refused.
TEST_P(NamedDataEol, RplNamedSubstringStringUsesEachTokensField) {
  const std::string text = "[A]\nV=1   22 333\nC=;1 2\n";
  struct Case {
    std::int32_t n;
    const char* token;
    std::int32_t result;
    const char* value;  // the value afterwards
  } cases[] = {
      {2, "7", 1, "1    7 333"},  {2, "4444", 1, "1 4444 333"}, {3, "999", 1, "1   22 999"},
      {3, "4444", 0, "1   22 333"}, {1, "9", 1, "9   22 333"},  {1, "10", 0, "1   22 333"},
      {4, "1", 0, "1   22 333"},    {0, "1", 0, "1   22 333"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " " + c.token);
    std::string path = WriteLines(text);
    EXPECT_EQ(RplNamedSubstringString("A", "V", c.n, c.token, path.c_str()), c.result);
    EXPECT_EQ(Slurp(path), Lines(std::string("[A]\nV=") + c.value + "\nC=;1 2\n"));
  }
  std::string path = WriteLines(text);
  EXPECT_EQ(RplNamedSubstringString("A", "C", 1, "x", path.c_str()), 0);  // a comment has no tokens
}

// Unlike the in-place writers, this one may change the length of the line: "XY" for "b" makes it
// longer and an empty element makes it shorter.
TEST_P(NamedDataEol, RplNamedDataReplacesOneElement) {
  const std::string text = "[A]\nList=a,b,c\nEmpty=\n[B]\nx=1\n";
  struct Case {
    std::int32_t n;
    const char* element;
    const char* value;
  } cases[] = {{1, "Q", "Q,b,c"}, {2, "XY", "a,XY,c"}, {3, "", "a,b,"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    std::string path = WriteLines(text);
    std::uint32_t flag = 0;
    ErrorRecord rec{};
    ASSERT_EQ(RplNamedData("A", "List", c.n, c.element, path.c_str(), 4, &flag, &rec), 1);
    EXPECT_EQ(flag, 0u);
    char buf[32];
    ASSERT_NE(GetNamedString("A", "List", buf, sizeof buf, path.c_str()), nullptr);
    EXPECT_EQ(std::string(buf), c.value);
    // The section behind the changed line must have moved along unharmed.
    EXPECT_EQ(GetNamedInt("B", "x", path.c_str()), 1);
  }
}

// The value is over 400 characters long, so it would lose its end if the line were read into a
// short buffer and written back.
TEST_F(NamedData, RplNamedDataKeepsTheTailOfALongValue) {
  std::string tail = std::string(400, 't');
  std::string path = Write("long.dat", "[A]\nList=a,b," + tail + "\n");
  std::uint32_t flag = 0;
  ErrorRecord rec{};
  ASSERT_EQ(RplNamedData("A", "List", 1, "z", path.c_str(), 4, &flag, &rec), 1);
  EXPECT_NE(Slurp(path).find("List=z,b," + tail + "\n"), std::string::npos);
}

// The error number tells the cause: 13 for a missing entry or element, 18 for a missing file, 36
// for a failed write, provoked here by a line break in the element.
TEST_F(NamedData, RplNamedDataReportsErrorsAndWritesNothing) {
  const std::string text = "[A]\nList=a,b,c\nEmpty=\n";
  struct Case {
    const char* name;
    const char* key;
    std::int32_t n;
    const char* element;
    bool fileMissing;
    std::int32_t number;
  } cases[] = {
      {"past the end", "List", 4, "x", false, 13}, {"element 0", "List", 0, "x", false, 13},
      {"empty value", "Empty", 1, "x", false, 13}, {"missing key", "Absent", 1, "x", false, 13},
      {"missing file", "List", 1, "x", true, 18},  {"failed write", "List", 1, "x\ny", false, 36},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = c.fileMissing ? Missing() : Write("e.dat", text);
    std::uint32_t flag = 0;
    ErrorRecord rec{};
    EXPECT_EQ(RplNamedData("A", c.key, c.n, c.element, path.c_str(), 9, &flag, &rec), 0);
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(rec.module, 9);
    EXPECT_EQ(rec.errClass, 3);
    EXPECT_EQ(rec.number, c.number);
    EXPECT_NE(std::strstr(rec.text, path.c_str()), nullptr) << rec.text;
    if (!c.fileMissing) {
      EXPECT_EQ(Slurp(path), text);
    }
  }
}

// ---- writers of one file in several processes ------------------------------

std::string Field(const std::string& text, std::size_t width) {
  // The text must not be longer than width, because the unsigned difference would wrap to a huge
  // count.
  return std::string(width - text.size(), ' ') + text;
}

// Every kind of writer of one file works in its own process: the in-place
// writers on their own keys (a string, an int, a long, one token each of a
// shared key), the element writer on its own element of a shared key, the
// profile writer on its own new keys and one key it rewrites, and write
// batches; some of them are killed on the way. Each writer reports each
// write it saw succeed. Afterwards every acknowledged value is there (a
// killed writer's next one at most), and every line of the file is one of
// the lines the writers could have left: no garbled line, no lost header.
TEST_F(NamedData, WritersOfEveryKindInSeveralProcessesLoseNothing) {
  enum Kind { kString, kInt, kLong, kToken, kElement, kProfile, kBatch };
  struct Writer {
    Kind kind;
    int own;  // the key's number, the token's or the element's
    bool killed;
  };
  // Each writer has a key, token or element of its own, so its last value can be told exactly
  // afterwards. The tokens of t and the elements of d share one line, where a writer working from
  // old contents would undo the others' values.
  const Writer writers[] = {
      {kString, 0, false}, {kString, 1, true},  {kInt, 0, false},     {kInt, 1, false},    {kLong, 0, false},
      {kLong, 1, true},    {kToken, 1, false},  {kToken, 2, true},    {kToken, 3, false},  {kToken, 4, false},
      {kElement, 1, false}, {kElement, 2, false}, {kElement, 3, true}, {kElement, 4, false}, {kProfile, 0, false},
      {kProfile, 1, false}, {kProfile, 2, true}, {kBatch, 0, false},  {kBatch, 1, true},
  };
  // A round is sent as one char and checked as at most three digits, and it must fit the four-wide
  // token fields, so this number can't grow freely.
  constexpr int kRounds = 24;
  constexpr int kBatchKeys = 5;
  constexpr std::size_t kWidth = 8;
  // The fields of [B] are wide from the start because the in-place writers can't widen them. The
  // last section shows whether the end of the file survives.
  const std::string path = Write("shared.dat",
                                 "[A]\n"
                                 "a0=0\na1=0\na2=0\n"
                                 "[B]\n"
                                 "s0=" + Field("0", kWidth) + "\ns1=" + Field("0", kWidth) + "\n"
                                 "i0=" + Field("0", kWidth) + "\ni1=" + Field("0", kWidth) + "\n"
                                 "l0=" + Field("0", kWidth) + "\nl1=" + Field("0", kWidth) + "\n"
                                 "t=   0    0    0    0\n"
                                 "d=0,0,0,0\n"
                                 "[P]\n"
                                 "[Q]\n"
                                 "[Z]\n"
                                 "z=end\n");
  const char* file = path.c_str();
  // True means that the function under test reported success; only then is the round acknowledged.
  auto write = [file](const Writer& w, int round) -> bool {
    const std::string value = std::to_string(round);
    const std::string own = std::to_string(w.own);
    switch (w.kind) {
      case kString:
        return RplNamedString("B", ("s" + own).c_str(), ("v" + value).c_str(), file) == 1;
      case kInt:
        return RplNamedInt("B", ("i" + own).c_str(), round, file) == 1;
      case kLong:
        return LcvRplNamedInt("B", ("l" + own).c_str(), round, file) == 1;
      case kToken:
        return RplNamedSubstringString("B", "t", w.own, value.c_str(), file) == 1;
      case kElement: {
        std::uint32_t flag = 0;
        ErrorRecord rec{};
        return RplNamedData("B", "d", w.own, value.c_str(), file, 4, &flag, &rec) == 1;
      }
      case kProfile:
        // Going from a0=9 to a0=10 makes the file a byte longer and shifts all of [B], while other
        // processes write at offsets found there. The second call adds a new key in each round.
        return plat::WritePrivateProfileString("A", ("a" + own).c_str(), value.c_str(), file) &&
               plat::WritePrivateProfileString("P", ("p" + own + "_" + value).c_str(), value.c_str(), file);
      case kBatch: {
        // A batch counts as written only when Commit succeeds; the check at the end wants all its
        // keys or none.
        plat::ProfileWriteBatch batch;
        for (int k = 0; k < kBatchKeys; ++k) {
          const std::string key = "q" + own + "_" + value + "_" + std::to_string(k);
          if (!plat::WritePrivateProfileString("Q", key.c_str(), value.c_str(), file)) return false;
        }
        return batch.Commit();
      }
    }
    return false;
  };

  // Holds the writers back until all are forked. Their read returns 0 only when the last write end
  // is closed, so each child closes its own copy and the parent closes the original after the
  // loop.
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> pids;
  std::vector<int> reports;
  for (const Writer& w : writers) {
    // The parent closes its write end before the next fork, so no later child inherits it.
    // Otherwise readReports would not see the end of a finished writer's reports.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(start[1]);
      ::close(fds[0]);
      char c;
      if (::read(start[0], &c, 1) != 0) _exit(3);  // all start when the pipe closes
      for (int round = 1; round <= kRounds; ++round) {
        // Children leave through _exit, which skips the destructors and test framework code copied
        // from the parent. The exit codes tell a failed write (1), a failed report (2) and a
        // failed start (3) apart.
        if (!write(w, round)) _exit(1);
        const char done = static_cast<char>(round);
        if (::write(fds[1], &done, 1) != 1) _exit(2);
      }
      _exit(0);
    }
    ::close(fds[1]);
    pids.push_back(pid);
    reports.push_back(fds[0]);
  }
  ::close(start[0]);
  ::close(start[1]);

  const std::size_t count = std::size(writers);
  std::vector<int> acknowledged(count, 0);
  // Blocks until the writer has acknowledged atLeast rounds or its pipe is closed, and keeps the
  // last round read.
  auto readReports = [&](std::size_t i, int atLeast) {
    char round = 0;
    while (acknowledged[i] < atLeast && ::read(reports[i], &round, 1) == 1) acknowledged[i] = round;
  };
  for (std::size_t i = 0; i < count; ++i) {
    if (!writers[i].killed) continue;
    // A killed writer first gets some rounds done, from 2 to 6 depending on its index, and the
    // pause of 0 to 900 microseconds then varies the point in its work where it is hit. Writer 1
    // is killed after round 3 and 300 microseconds.
    readReports(i, 2 + static_cast<int>(i % 5));
    std::this_thread::sleep_for(std::chrono::microseconds(300 * (i % 4)));
    ::kill(pids[i], SIGKILL);
  }
  for (std::size_t i = 0; i < count; ++i) {
    int status = 0;
    ASSERT_EQ(::waitpid(pids[i], &status, 0), pids[i]);
    if (!writers[i].killed) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << i;
    }
    // Reports still in the pipe outlive their writer, so they are read after waitpid. Without this
    // a killed writer would seem to have got less far than it did.
    readReports(i, kRounds);
    ::close(reports[i]);
  }

  // A value a writer left: its last acknowledged one, or for a killed
  // writer possibly the one it was writing.
  auto acceptable = [&](std::size_t i, int value) {
    // One round more is allowed for a killed writer because it can die in the middle of a write,
    // or after the write but before its report.
    return value == acknowledged[i] || (writers[i].killed && value == acknowledged[i] + 1);
  };
  // Leads from a key, or from "t" or "d" with a number, to the index of its writer. A profile
  // writer has two entries, for the key it rewrites and for the start of its new keys.
  std::map<std::string, std::size_t> writerOf;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string own = std::to_string(writers[i].own);
    switch (writers[i].kind) {
      case kString: writerOf["s" + own] = i; break;
      case kInt: writerOf["i" + own] = i; break;
      case kLong: writerOf["l" + own] = i; break;
      case kToken: writerOf["t" + own] = i; break;
      case kElement: writerOf["d" + own] = i; break;
      case kProfile: writerOf["a" + own] = i; writerOf["p" + own] = i; break;
      case kBatch: writerOf["q" + own] = i; break;
    }
  }
  for (std::size_t i = 0; i < count; ++i)
    if (!writers[i].killed) {
      EXPECT_EQ(acknowledged[i], kRounds) << "writer " << i;
    }

  // Every line, section by section.
  std::istringstream text(Slurp(path));
  std::string line;
  std::string section;
  std::vector<std::string> headers;
  std::map<std::string, int> seen;  // key: how often
  std::map<std::size_t, std::set<int>> added;  // writer: rounds of its new keys
  auto number = [](std::string s, int* out) {
    // For text of blanks alone find_first_not_of gives npos, so the minimum erases everything and
    // the empty check below rejects it.
    s.erase(0, std::min(s.size(), s.find_first_not_of(' ')));
    if (s.empty() || s.size() > 3 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    *out = std::stoi(s);
    return true;
  };
  while (std::getline(text, line)) {
    SCOPED_TRACE("line \"" + line + "\"");
    if (!line.empty() && line.front() == '[') {
      section = line;
      headers.push_back(line);
      continue;
    }
    const std::size_t eq = line.find('=');
    ASSERT_NE(eq, std::string::npos);
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    ++seen[key];
    int v = -1;
    if (section == "[A]") {
      ASSERT_TRUE(writerOf.count(key) && number(value, &v));
      EXPECT_TRUE(acceptable(writerOf[key], v)) << v;
    } else if (section == "[B]" && key == "t") {
      // Four fields of 4 characters and three blanks between them make 19. Token n starts at 5 *
      // (n - 1), so token 2 starts at 5 and the blanks are at 4, 9 and 14.
      ASSERT_EQ(value.size(), 19u);
      for (int n = 1; n <= 4; ++n) {
        const std::string token = value.substr(static_cast<std::size_t>(5 * (n - 1)), 4);
        ASSERT_TRUE(number(token, &v));
        // Also rejects a token that has the right number but is not aligned to the right.
        EXPECT_EQ(token, Field(std::to_string(v), 4));
        EXPECT_TRUE(acceptable(writerOf["t" + std::to_string(n)], v)) << "token " << n;
        if (n < 4) {
          EXPECT_EQ(value[static_cast<std::size_t>(5 * n - 1)], ' ');
        }
      }
    } else if (section == "[B]" && key == "d") {
      std::istringstream elements(value);
      std::string element;
      int n = 0;
      while (std::getline(elements, element, ',')) {
        ++n;
        ASSERT_TRUE(n <= 4 && number(element, &v));
        EXPECT_TRUE(acceptable(writerOf["d" + std::to_string(n)], v)) << "element " << n;
      }
      // Catches a lost element, and an empty last one too, since getline gives nothing after a
      // trailing comma.
      EXPECT_EQ(n, 4);
    } else if (section == "[B]") {
      ASSERT_TRUE(writerOf.count(key) != 0);
      ASSERT_EQ(value.size(), kWidth);
      std::string shown = value.substr(std::min(value.size(), value.find_first_not_of(' ')));
      EXPECT_EQ(value, Field(shown, kWidth));
      // String writers put a "v" before the round; only the starting value 0 has none.
      if (key[0] == 's') {
        if (shown != "0") {
          ASSERT_EQ(shown[0], 'v');
          shown.erase(0, 1);
        }
      }
      ASSERT_TRUE(number(shown, &v));
      EXPECT_TRUE(acceptable(writerOf[key], v)) << v;
    } else if (section == "[P]" || section == "[Q]") {
      // p<own>_<round>=<round>, q<own>_<round>_<k>=<round>
      const std::size_t bar = key.find('_');
      ASSERT_NE(bar, std::string::npos);
      ASSERT_TRUE(writerOf.count(key.substr(0, bar)) != 0);
      const std::size_t i = writerOf[key.substr(0, bar)];
      ASSERT_TRUE(number(value, &v));
      const std::string rest = key.substr(bar + 1);
      // For q1_7_3=7 the rest is "7_3" and its first part "7" must equal the value. A p key has no
      // second underscore, so its whole rest is compared.
      EXPECT_EQ(rest.substr(0, rest.find('_')), value);
      EXPECT_EQ(section, key[0] == 'p' ? "[P]" : "[Q]");
      added[i].insert(v);
    } else {
      EXPECT_EQ(line, "z=end");
    }
  }
  // Each header must be there once and in the old order.
  EXPECT_EQ(headers, (std::vector<std::string>{"[A]", "[B]", "[P]", "[Q]", "[Z]"}));
  for (const auto& [key, times] : seen) EXPECT_EQ(times, 1) << key;
  // A lost key reads as 0, since operator[] adds it. This loop must therefore follow the one
  // above, which expects 1 for each entry.
  for (const char* key : {"a0", "a1", "a2", "s0", "s1", "i0", "i1", "l0", "l1", "t", "d", "z"})
    EXPECT_EQ(seen[key], 1) << key;
  // The new keys: every acknowledged round whole (a batch with all its keys).
  for (std::size_t i = 0; i < count; ++i) {
    if (writers[i].kind != kProfile && writers[i].kind != kBatch) continue;
    SCOPED_TRACE("writer " + std::to_string(i));
    // Checked both ways: no acknowledged round may be missing, and no round may be there that its
    // writer can't have reached.
    for (int round = 1; round <= acknowledged[i]; ++round) EXPECT_EQ(added[i].count(round), 1u) << round;
    for (int round : added[i]) EXPECT_TRUE(round <= acknowledged[i] || acceptable(i, round)) << round;
    if (writers[i].kind != kBatch) continue;
    for (int round : added[i]) {
      int keys = 0;
      // Goes over the unacknowledged round of a killed writer as well: if one key of that batch is
      // in the file, all must be.
      for (int k = 0; k < kBatchKeys; ++k)
        keys += seen.count("q" + std::to_string(writers[i].own) + "_" + std::to_string(round) + "_" +
                           std::to_string(k)) != 0;
      EXPECT_EQ(keys, kBatchKeys) << "batch " << round;
    }
  }
}

}  // namespace
