// Named lists in data files: count key, entries by prefix and index, the
// first element of each entry the object's name.
#include "logical_microscope/named_list.h"

#include <gmock/gmock.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "logical_microscope/kyr_internal.h"
#include "logical_microscope/qz_kyr.h"
#include "platform/testsupport/qz_testsupport.h"

using ::testing::HasSubstr;

namespace {

// One list operation on a freshly written file, with the result, the error and the file text
// expected afterwards.
struct ListCase {
  const char* what;
  const char* entries;  // lines of section [L] after its header
  // The list and the error flag are filled in by the loop; the object name is already bound.
  std::function<std::int32_t(const kyr::NamedList&, std::uint32_t*)> run;
  std::int32_t result;
  std::int32_t error;               // 0: none
  // Matched as substrings of the whole file. The closing newline matters: "N=1\n" does not match a
  // line "N=10".
  std::vector<const char*> expect;  // lines the file holds afterwards
  std::vector<const char*> absent;  // texts it no longer holds
};

// A new object takes the entry just after the counted ones, which must already exist: with N=2,
// "E3=Old,x,y" becomes "E3=New,x,y" and N becomes 3. Only the first element changes. Without such
// an entry the error is 13. The name is the last parameter so that the cases can bind it.
std::int32_t Create(const kyr::NamedList& l, std::uint32_t* e, const char* name) {
  return kyr::CreateListObject(l, name, e);
}
// The entries behind the deleted one move down and the count drops by one. Deleting B from A, B, C
// gives E2=C,3, while E3=C,3 stays in the file beyond the count, where a later create can reuse
// it.
std::int32_t Delete(const kyr::NamedList& l, std::uint32_t* e, const char* name) {
  return kyr::DeleteListObject(l, name, e);
}

const std::string kLong = "AnObjectNameOfMoreThanTwentyNineCharacters";  // 42 characters

class NamedListTest : public ::testing::Test {
 protected:
  void SetUp() override { KyrGetLastError(nullptr); }

  // The returned list points into the member path, so it is good only until the next Write. The 3
  // is the highest count allowed and the 6 the module number in its errors. Section [Other] has a
  // key N as well, to show that only [L] is touched.
  kyr::NamedList Write(const std::string& entries) {
    path = dir.Path("data.ini");
    std::ofstream(path) << "[Other]\nN=9\n\n[L]\n" << entries;
    return {"L", path.c_str(), "N", "E", 3, 6};
  }

  // Reads from disk again, so the checks see what was really written.
  std::string Text() const {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static ErrorRecord LastError() {
    ErrorRecord rec{};
    KyrGetLastError(&rec);
    return rec;
  }

  qztest::TestEnv env;
  qztest::TempDir dir;
  std::string path;
};

TEST_F(NamedListTest, CreateAndDelete) {
  using namespace std::placeholders;
  // Names are matched as parts of existing ones: creating Top beside LeftTop is refused with 31,
  // and deleting Top there gives 17 instead of the 32 of an unknown name. A list at its maximum
  // gives 30 even when a spare entry follows. Commas and line breaks are refused with 17, because
  // they would split the entry or add a line to the file.
  const ListCase cases[] = {
      {"create reuses the entry after the last counted one", "N=2\nE1=A,1\nE2=B,2\nE3=Old,x,y\n",
       std::bind(Create, _1, _2, "New"), 1, 0, {"N=3\n", "E3=New,x,y\n", "E1=A,1\n"}, {"Old"}},
      {"create into an empty list", "N=0\nE1=Spare,0\n", std::bind(Create, _1, _2, "First"), 1, 0,
       {"N=1\n", "E1=First,0\n"}, {}},
      {"create a name contained in an existing one", "N=1\nE1=LeftTop,1\nE2=S,2\n",
       std::bind(Create, _1, _2, "Top"), 0, 31, {"N=1\n", "E2=S,2\n"}, {}},
      {"create in a full list", "N=3\nE1=A\nE2=B\nE3=C\nE4=D\n", std::bind(Create, _1, _2, "Z"), 0, 30,
       {"N=3\n", "E4=D\n"}, {}},
      {"create without a reusable entry", "N=0\n", std::bind(Create, _1, _2, "A"), 0, 13, {"N=0\n"}, {"E1"}},
      {"create a name with a line break", "N=0\nE1=S\n", std::bind(Create, _1, _2, "A\nN=3"), 0, 17,
       {"N=0\n", "E1=S\n"}, {}},
      {"create a name with a comma", "N=0\nE1=S\n", std::bind(Create, _1, _2, "A,B"), 0, 17, {"E1=S\n"}, {}},
      {"delete the middle of three", "N=3\nE1=A,1\nE2=B,2\nE3=C,3\n", std::bind(Delete, _1, _2, "B"), 1, 0,
       {"N=2\n", "E1=A,1\n", "E2=C,3\n", "E3=C,3\n"}, {"B,2"}},
      {"delete the first of three", "N=3\nE1=A,1\nE2=B,2\nE3=C,3\n", std::bind(Delete, _1, _2, "A"), 1, 0,
       {"N=2\n", "E1=B,2\n", "E2=C,3\n", "E3=C,3\n"}, {"A,1"}},
      {"delete the last", "N=2\nE1=A,1\nE2=B,2\n", std::bind(Delete, _1, _2, "B"), 1, 0,
       {"N=1\n", "E1=A,1\n", "E2=B,2\n"}, {}},
      {"delete the only one", "N=1\nE1=A,1\n", std::bind(Delete, _1, _2, "A"), 1, 0, {"N=0\n", "E1=A,1\n"}, {}},
      {"delete a name only part of another", "N=2\nE1=LeftTop\nE2=B\n", std::bind(Delete, _1, _2, "Top"), 0, 17,
       {"N=2\n"}, {}},
      {"delete a part of the only name", "N=1\nE1=LeftTop\n", std::bind(Delete, _1, _2, "Top"), 0, 17, {"N=1\n"},
       {}},
      {"delete an unknown name", "N=2\nE1=A\nE2=B\n", std::bind(Delete, _1, _2, "Q"), 0, 32, {"N=2\n"}, {}},
      {"delete from an empty list", "N=0\nE1=A\n", std::bind(Delete, _1, _2, "A"), 0, 32, {"N=0\n"}, {}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.what);
    const kyr::NamedList list = Write(c.entries);
    std::uint32_t err = 0;
    EXPECT_EQ(c.run(list, &err), c.result);
    EXPECT_EQ(err, c.error != 0 ? 1u : 0u);
    // A successful case expects number 0, so the error of the case before it must not linger in
    // the record.
    const ErrorRecord rec = LastError();
    EXPECT_EQ(rec.number, c.error) << rec.text;
    if (c.error != 0) {
      EXPECT_EQ(rec.module, 6);
    }
    const std::string text = Text();
    for (const char* line : c.expect) EXPECT_THAT(text, HasSubstr(line));
    for (const char* gone : c.absent) EXPECT_THAT(text, ::testing::Not(HasSubstr(gone)));
    EXPECT_THAT(text, HasSubstr("[Other]\nN=9\n")) << "other sections stay";
  }
}

TEST_F(NamedListTest, ListingAndFinding) {
  std::uint32_t err = 0;
  kyr::NamedList list = Write("N=2\nE1=A,1\nE2=B,2\nE3=C,3\n");
  char buf[16] = "junk";
  // Each name is followed by a comma, the last one too, and E3 is left out because the count is 2.
  EXPECT_EQ(kyr::GetAllListObjects(list, buf, sizeof(buf), &err), 2);
  EXPECT_STREQ(buf, "A,B,");
  EXPECT_EQ(kyr::FindListObject(list, "B", &err), 2);
  EXPECT_EQ(kyr::FindListObject(list, "C", &err), 0) << "entries beyond the count are not objects";
  EXPECT_EQ(kyr::FindListObject(list, "b", &err), 0) << "case-sensitive";
  // A name that is not found gives 0 without raising the error flag.
  EXPECT_EQ(err, 0u);

  list = Write("N=2\nE1=X1\nE2=X2\n");
  // Four characters hold "X1," and the terminator, three hold just "X1". Both calls fail but leave
  // a terminated text. The full "X1,X2," needs seven.
  EXPECT_EQ(kyr::GetAllListObjects(list, buf, 4, &err), -1);
  EXPECT_EQ(LastError().number, 4);
  EXPECT_STREQ(buf, "X1,") << "what fitted";
  EXPECT_EQ(kyr::GetAllListObjects(list, buf, 3, &err), -1);
  EXPECT_STREQ(buf, "X1") << "the comma did not fit";
  EXPECT_EQ(kyr::GetAllListObjects(list, buf, 7, &err), 2);
  EXPECT_STREQ(buf, "X1,X2,");

  list = Write("N=0\n");
  EXPECT_EQ(kyr::GetAllListObjects(list, buf, sizeof(buf), &err), 0);
  EXPECT_STREQ(buf, "");

  list = Write("N=3\nE1=A\nE3=C\n");
  // Cleared because the calls with short buffers above have failed, and the next check is about
  // this search alone.
  err = 0;
  // E3 does hold C, but the search goes through the entries in order and stops at the missing E2.
  EXPECT_EQ(kyr::FindListObject(list, "C", &err), 0);
  EXPECT_EQ(err, 1u) << "a missing entry within the count ends the search with an error";
  const ErrorRecord rec = LastError();
  EXPECT_EQ(rec.number, 13);
  EXPECT_THAT(rec.text, HasSubstr("E2"));
  EXPECT_EQ(kyr::GetAllListObjects(list, buf, sizeof(buf), &err), -1);
}

TEST_F(NamedListTest, NamesLongerThan29CharactersWork) {
  std::uint32_t err = 0;
  const kyr::NamedList list = Write("N=1\nE1=Short,1,2\nE2=Spare,0,0\n");
  // With N=1 the new name replaces Spare in E2 and keeps its two zeros.
  EXPECT_EQ(kyr::CreateListObject(list, kLong.c_str(), &err), 1);
  EXPECT_EQ(kyr::FindListObject(list, kLong.c_str(), &err), 2);
  // Guards against a comparison that stops after 29 characters.
  EXPECT_EQ(kyr::FindListObject(list, kLong.substr(0, 29).c_str(), &err), 0) << "the whole name is compared";
  // Elements count from 1 and the first is the name, so element 3 is the second zero: ",0,0"
  // becomes ",0,7".
  EXPECT_EQ(kyr::SetListObjectElement(list, kLong.c_str(), 3, "7", &err), 1);
  EXPECT_THAT(Text(), HasSubstr("E2=" + kLong + ",0,7\n"));
  char buf[64] = {};
  EXPECT_EQ(kyr::ReadListElement(list, 2, 3, buf, sizeof(buf), &err), 1);
  EXPECT_STREQ(buf, "7");
  EXPECT_EQ(kyr::DeleteListObject(list, kLong.c_str(), &err), 1);
  EXPECT_EQ(err, 0u);
  EXPECT_THAT(Text(), HasSubstr("N=1\n"));
}

TEST_F(NamedListTest, CountWritesAreRangeChecked) {
  std::uint32_t err = 0;
  const kyr::NamedList list = Write("N=1\n");
  EXPECT_EQ(kyr::SetListCount(list, 4, &err), 0);
  EXPECT_EQ(LastError().number, 17);
  EXPECT_EQ(kyr::SetListCount(list, -1, &err), 0);
  // The count is checked against the range 0 to 3 only. None of the entries exists in this file,
  // and 3 is still accepted.
  EXPECT_EQ(kyr::SetListCount(list, 3, &err), 1);
  EXPECT_EQ(kyr::ListCount(list), 3);

  // A plain file stands where the path needs a directory, so the data file cannot be created. The
  // count of 1 is in range, which leaves the write as the only thing that can fail.
  const std::string blocked = dir.Path("file");
  std::ofstream(blocked) << "x";
  const std::string inside = blocked + "/data.ini";
  const kyr::NamedList unwritable{"L", inside.c_str(), "N", "E", 3, 6};
  err = 0;
  EXPECT_EQ(kyr::SetListCount(unwritable, 1, &err), 0);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(LastError().number, 36);
}

}  // namespace
