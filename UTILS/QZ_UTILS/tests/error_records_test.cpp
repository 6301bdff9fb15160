// SetError: message texts, inserts, cutting and the language modules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "UTILS/QZ_UTILS/qz_utils.h"
#include "platform/dynload.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

// Checks what SetError leaves in the flag, the record and its text for known numbers, unknown
// numbers and overlong inserts. Report makes one call with a fresh flag and a record full of
// filler and hands everything back as one value, which the tests compare field by field. The
// wanted texts must match to the character, doubled blanks included, so they change together with
// the message texts.
struct Outcome {
  std::int32_t result;
  std::uint32_t flag;
  ErrorRecord rec;
};

Outcome Report(std::int32_t module, std::int32_t errClass, std::int32_t number, const char* i1 = nullptr,
               const char* i2 = nullptr, const char* i3 = nullptr) {
  Outcome o{};
  o.flag = 0;
  // The filler makes a field that SetError leaves alone differ from the expected value, where
  // zeros could pass by chance.
  std::memset(&o.rec, '#', sizeof o.rec);
  o.result = SetError(&o.flag, module, errClass, number, i1, i2, i3, &o.rec);
  return o;
}

class ErrorRecordsTest : public ::testing::Test {
 protected:
  // Sets the registry language (nullptr: no Lang value).
  static void SetLanguage(const char* code) {
    ASSERT_TRUE(qztest::TempKit::SetRegistry("C:\\Kit", "kyr.ini", "zov.ini", code, "TRUE"));
  }
  qztest::TestEnv env_;
};

// A null insert means that none was given, which is not the same as an empty one when all three
// are null: then the "%s" stays in the text.
struct TextCase {
  std::int32_t number;
  const char* i1;
  const char* i2;
  const char* i3;
  const char* want;
};

TEST_F(ErrorRecordsTest, EnglishTextsWithInserts) {
  const TextCase cases[] = {
      {9, "SetLamp", "C:\\Kit\\bin\\Qzh2.dll", nullptr,
       "Could not find function SetLamp in executable file C:\\Kit\\bin\\Qzh2.dll"},
      {0, nullptr, nullptr, nullptr, "There was no error detected."},
      {13, "Pos3", "Lamp", "C:\\Kit\\lamp.dat", "Could not find entry Pos3 in section Lamp of file C:\\Kit\\lamp.dat."},
      {20, "Lamp1", nullptr, nullptr, "Could not find units of Lamp1:"},
      {35, nullptr, nullptr, nullptr,
       "The number of holes of the revolving nosepiece of the stand and the selection done within the the "
       "configuration  program do not match."},
      {36, "C:\\a.ini", nullptr, nullptr, "Could not  write data into file C:\\a.ini."},
      {516, "QZHO", "9600", nullptr, "Device QZHO does not understande baud rate 9600."},
      {817, nullptr, nullptr, nullptr, "Phase ring is in condenser disk."},
      {60000, nullptr, nullptr, nullptr, "No error text found."},
      // Without inserts the text stands as it is; a missing one among given
      // inserts becomes empty text.
      {3, nullptr, nullptr, nullptr, "Component %s was not yet  open."},
      {9, "SetLamp", nullptr, nullptr, "Could not find function SetLamp in executable file "},
      {9, nullptr, "x.dll", nullptr, "Could not find function  in executable file x.dll"},
      // Inserts are copied as they are, never formatted again.
      {5, "%s%d%n%%", nullptr, nullptr, "%s%d%n%% is not a valid component name."},
      // Inserts come from outside (a stand's reply, a file name): their
      // control and direction characters and stray bytes are escaped.
      {523, " 2 1 1\x9a""5\r\nDevice QZKEV2 is ready.", nullptr, nullptr,
       "Erroneous data received:  2 1 1<0x9A>5<U+000D><U+000A>Device QZKEV2 is ready."},
      {18, "mic\\\xe2\x80\xaeini.lyk", nullptr, nullptr, "File mic\\<U+202E>ini.lyk could not be found."},
      // A surplus insert is ignored.
      {18, "kyr.ini", "extra", "more", "File kyr.ini could not be found."},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.number);
    const Outcome o = Report(4, 3, c.number, c.i1, c.i2, c.i3);
    // The result is only required to be nonzero, while the flag must be exactly 1.
    EXPECT_NE(o.result, 0);
    EXPECT_EQ(o.flag, 1u);
    EXPECT_EQ(o.rec.module, 4);
    EXPECT_EQ(o.rec.errClass, 3);
    EXPECT_EQ(o.rec.number, c.number);
    EXPECT_STREQ(o.rec.text, c.want);
  }
}

// The fallback text has no place for an insert, so "ignored" must not show up. The record keeps
// the number as passed, even -1, and not that of the fallback text.
TEST_F(ErrorRecordsTest, NumberWithoutTextKeepsItsNumber) {
  for (std::int32_t number : {34, 522, 805, 59, 1000, -1, 65535}) {
    SCOPED_TRACE(number);
    const Outcome o = Report(700, 2, number, "ignored");
    EXPECT_NE(o.result, 0);
    EXPECT_EQ(o.flag, 1u);
    EXPECT_EQ(o.rec.module, 700);
    EXPECT_EQ(o.rec.errClass, 2);
    EXPECT_EQ(o.rec.number, number);
    EXPECT_STREQ(o.rec.text, "No error text found.");
  }
}

TEST_F(ErrorRecordsTest, LongTextIsCutTo263Characters) {
  const std::string path = "C:\\" + std::string(257, 'p');  // 260 characters
  // The words around the inserts and the two short inserts take 52 characters, the path 260 and
  // the full stop 1: 313 in all, of which the last 50 are lost.
  const Outcome o = Report(10, 3, 13, "Key", "Section", path.c_str());
  const std::string full = "Could not find entry Key in section Section of file " + path + ".";
  EXPECT_EQ(std::strlen(o.rec.text), 263u);
  EXPECT_EQ(std::string(o.rec.text), full.substr(0, 263));

  // Text 5 begins with its insert, so the cut falls inside it and nothing of the message's own
  // words remains.
  const std::string huge(5000, 'x');
  const Outcome h = Report(10, 3, 5, huge.c_str());
  EXPECT_EQ(std::string(h.rec.text), huge.substr(0, 263));
}

TEST_F(ErrorRecordsTest, FlagAndRecordOnlyAreTouched) {
  // Starting from 7 shows that the flag is set to 1 and not merely combined with its old value,
  // since 7 | 1 would stay 7.
  std::uint32_t flag = 7;
  ErrorRecord rec{};
  SetError(&flag, 1, 1, 503, "QZHO", nullptr, nullptr, &rec);
  EXPECT_EQ(flag, 1u);
  EXPECT_STREQ(rec.text, "Device QZHO timed out.");
  // A record without a flag still gets its text.
  EXPECT_NE(SetError(nullptr, 1, 1, 504, nullptr, nullptr, nullptr, &rec), 0);
  EXPECT_STREQ(rec.text, "No carriage return at the end of received string.");
}

}  // namespace
