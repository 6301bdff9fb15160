// Intel HEX reader, record validation and the version text of a HEX file.
#include "firmware_update/hex_reader.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

#include "firmware_update/package_language.h"
#include "firmware_update/tests/hex_fixtures.h"
#include "platform/testsupport/qz_testsupport.h"

namespace jorvekt {
namespace {

using test::HexFile;
using test::HexRecord;
using test::WriteText;
using ::testing::ElementsAre;

// Checks the reading of Intel HEX text against small files written for each case into a temporary
// directory. A reader from OpenHexFile is moved on by NextHexRecord, after which line(),
// GetHexAddress and GetHexData describe the current record, with -1 for one that does not decode.
// ValidateHexFile, CheckHexFileForSending and GetHexFileVersion take a path instead and open the
// file themselves. HexRecord supplies the records whose checksum has to be right, so such a case
// tests its own point.
class HexReaderTest : public ::testing::Test {
 protected:
  // Returns the path so that the call can stand inside the call under test. A name used again
  // replaces the earlier file, and line ends reach the reader exactly as written.
  std::string Write(const std::string& text, const std::string& name = "f.hex") {
    const std::string path = dir_.Path(name);
    WriteText(path, text);
    return path;
  }
  qztest::TempDir dir_;
};

TEST_F(HexReaderTest, DecodesTheSpecimenRecord) {
  // The two records differ in the checksum alone: 03+00+30+00+02+33+7A is E2, and 100-E2 gives 1E.
  // The comment, the empty line and the blank line before them must be passed over.
  const auto reader = OpenHexFile(Write("; header comment\r\n\r\n   \r\n:0300300002337A1E \t\r\n:0300300002337A1F\n"));
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->NextHexRecord());
  EXPECT_EQ(reader->line(), ":0300300002337A1E");
  EXPECT_EQ(reader->GetHexAddress(), 0x30);
  const std::uint8_t* data = nullptr;
  ASSERT_EQ(reader->GetHexData(data), 3);
  EXPECT_THAT(std::vector<std::uint8_t>(data, data + 3), ElementsAre(0x02, 0x33, 0x7A));
  ASSERT_TRUE(reader->NextHexRecord());
  EXPECT_EQ(reader->GetHexAddress(), -1);  // wrong checksum
  EXPECT_EQ(reader->GetHexData(data), -1);
  // At the end of the file the last record must not linger: line() is empty and a read into a
  // buffer gives 0 characters.
  EXPECT_FALSE(reader->NextHexRecord());
  EXPECT_EQ(reader->line(), "");
  char buffer[8];
  EXPECT_EQ(reader->ReadHexFileLine(buffer, sizeof buffer), 0u);
}

// The line check looks at form and checksum, not at the sense of a record: type 04 with 255 data
// bytes, the most a two-digit count can state, passes here but would be a fault for
// CheckHexFileForSending.
TEST_F(HexReaderTest, InvalidRecordsAndLineChecks) {
  const struct {
    std::string line;
    bool decodes;  // address and data available
    bool valid;    // what the update accepts
  } cases[] = {
      {":0300300002337A1E", true, true},
      {":0300300002337a1e", true, true},
      {":0300300002337A1F", false, false},
      {":0300300002337G1E", false, false},
      {":03003000023", false, false},
      {":0300300002337A1E00", false, false},  // characters after the checksum
      {HexRecord(0x1234, 4, std::string(255, '\x55')), true, true},
      {"0300300002337A1E", false, false},
      {":", false, false},
  };
  for (const auto& c : cases) {
    const auto reader = OpenHexFile(Write(c.line + "\n", "case.hex"));
    ASSERT_TRUE(reader);
    // The line without a colon is no record to the reader, so it goes to the line check alone.
    if (c.line[0] == ':') {
      ASSERT_TRUE(reader->NextHexRecord()) << c.line;
      EXPECT_EQ(reader->GetHexAddress() >= 0, c.decodes) << c.line;
    }
    EXPECT_EQ(IsValidHexRecordLine(c.line), c.valid) << c.line;
  }
}

// The reader decodes exactly the record lines the line check accepts: bytes
// after the checksum make a record invalid for both, and the version text of
// such a record is not read.
TEST_F(HexReaderTest, BytesAfterTheChecksumAreRefusedByTheReaderToo) {
  // This is ":0500000056312E3233E1", a valid record in itself, so whatever is refused below is
  // refused for its tail.
  const std::string version = HexRecord(0, 0, "V1.23");
  const std::string lines[] = {
      version + "00",     // a further byte
      version + "0",      // half a byte
      version + "x",      // no hexadecimal digit
      version + "\x01",   // a control character
      version + " 00",    // a blank, then more
      version + ";note",  // a comment
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    // The added blank and line end are trimmed, the tail before them is not, so line() must still
    // show the tail.
    const auto reader = OpenHexFile(Write(line + " \r\n", "tail.hex"));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->NextHexRecord());
    EXPECT_EQ(reader->line(), line);
    EXPECT_FALSE(IsValidHexRecordLine(reader->line()));
    EXPECT_EQ(reader->GetHexAddress(), -1);
    const std::uint8_t* data = nullptr;
    EXPECT_EQ(reader->GetHexData(data), -1);
    std::string found;
    // The version text stands in plain sight in the data, so finding it would mean that the record
    // was decoded in spite of its tail.
    EXPECT_FALSE(GetHexFileVersion(Write(line + "\n", "v.hex"), found));
  }
  // Trailing blanks and line ends are no part of the record line.
  const auto reader = OpenHexFile(Write(version + " \t\r\n", "blanks.hex"));
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->NextHexRecord());
  EXPECT_TRUE(IsValidHexRecordLine(reader->line()));
  EXPECT_EQ(reader->GetHexAddress(), 0);
  std::string found;
  EXPECT_TRUE(GetHexFileVersion(Write(version + "\r\n", "v.hex"), found));
  EXPECT_EQ(found, "V1.23");
}

TEST_F(HexReaderTest, LongLinesAreCutAndTheirRestPassedOver) {
  // 1101 characters: 1023 are kept, and the remaining 78 must not turn up as a line of their own.
  const std::string longLine = ":" + std::string(1100, '0');
  const auto reader = OpenHexFile(Write(longLine + "\n:00000001FF\n"));
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->NextHexRecord());
  EXPECT_EQ(reader->line().size(), 1023u);
  ASSERT_TRUE(reader->NextHexRecord());
  EXPECT_EQ(reader->line(), ":00000001FF");
  char small[6];
  // A buffer of 6 takes 5 characters and the terminating zero. The file has no further line, so
  // the text is the start of the current record line.
  EXPECT_EQ(reader->ReadHexFileLine(small, sizeof small), 5u);
  EXPECT_STREQ(small, ":0000");
}

TEST_F(HexReaderTest, OpeningFails) {
  EXPECT_FALSE(OpenHexFile(""));
  EXPECT_FALSE(OpenHexFile(dir_.Path("absent.hex")));
  EXPECT_FALSE(OpenHexFile(dir_.path()));  // a directory
  EXPECT_FALSE(OpenHexFile("/dev/zero"));  // a device would never end
  const std::string fifo = dir_.Path("pipe.hex");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(OpenHexFile(fifo));  // opening a pipe would wait for a writer
  // A file without records opens all the same; the lack shows at the first NextHexRecord.
  const auto reader = OpenHexFile(Write("no records\n"));
  ASSERT_TRUE(reader);
  EXPECT_FALSE(reader->NextHexRecord());
}

TEST_F(HexReaderTest, ProgressReportsEachNewPercentageOnce) {
  std::string text;
  // Each line has 19 characters and a line end, 20 of 200 bytes, so each record moves the progress
  // by exactly 10 percent.
  for (int i = 0; i < 10; ++i) text += HexRecord(static_cast<std::uint16_t>(i * 4), 0, "abcd") + "\n";
  const auto reader = OpenHexFile(Write(text));
  ASSERT_TRUE(reader);
  std::vector<int> reported;
  reader->SetHexProgress([&](int percent) { reported.push_back(percent); });
  while (reader->NextHexRecord()) {
  }
  EXPECT_THAT(reported, ElementsAre(0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100));
}

TEST_F(HexReaderTest, ValidatingAWholeFile) {
  EXPECT_TRUE(ValidateHexFile(Write(HexFile({"abc", "def"}), "good.hex")));
  // The bad record stands behind the end record, so the check has to go on to the last line of the
  // file.
  EXPECT_FALSE(ValidateHexFile(Write(HexFile({"abc"}) + ":0300300002337A1F\n", "bad.hex")));
  EXPECT_FALSE(ValidateHexFile(Write("comment only\n", "empty.hex")));
  EXPECT_FALSE(ValidateHexFile(Write(":" + std::string(1100, '0') + "\n", "long.hex")));
  EXPECT_FALSE(ValidateHexFile(dir_.Path("absent.hex")));
  EXPECT_FALSE(ValidateHexFile(""));
}

// What a stand takes: a command line of 263 characters leaves 256 for the
// record line after "<id>010 ".
TEST_F(HexReaderTest, AFileIsCheckedAgainstWhatTheSendingTakes) {
  // A record line has 11 + 2n characters for n data bytes: colon, count, address, type and
  // checksum make 11. The length is therefore odd, and 255 and 257 are the nearest to the limit of
  // 256 on either side.
  const std::string data122(122, 'a');  // 11 + 244 = 255 characters
  const std::string data123(123, 'a');  // 257
  const struct {
    std::string text;
    std::int32_t line;  // -1: no fault
    std::string reason;
  } cases[] = {
      {HexFile({"abc", "def"}), -1, ""},
      {HexFile({data122}), -1, ""},
      {"; header\r\n" + HexFile({"abc", data123}), 3,
       "the record line has 257 characters, the stand takes 256 at most"},
      {HexFile({std::string(200, 'a')}), 1, "the record line has 411 characters, the stand takes 256 at most"},
      {HexFile({std::string(255, 'a')}), 1, "the record line has 521 characters, the stand takes 256 at most"},
      {":" + std::string(1100, '0') + "\n", 1,
       "the record line has more than 1023 characters, the stand takes 256 at most"},
      {HexFile({"abc"}) + ":0300300002337A1F\n", 3, "not a valid record (digits, length or checksum)"},
      {HexRecord(0, 6, "ab") + "\n", 1, "unknown record type 06"},
      {HexRecord(0, 0xFF, "") + "\n", 1, "unknown record type FF"},
      {HexRecord(0, 1, "x") + "\n", 1, "record type 01 with 1 data bytes"},
      {HexRecord(0, 4, "abc") + "\n" + HexFile({"abc"}), 1, "record type 04 with 3 data bytes"},
      {HexRecord(0, 5, "ab") + "\n", 1, "record type 05 with 2 data bytes"},
      {HexRecord(0, 4, std::string("\0\1", 2)) + "\n" + HexRecord(0, 2, "ab") + "\n" + HexRecord(0, 3, "abcd") + "\n" +
           HexRecord(0, 5, "abcd") + "\n" + HexFile({"abc"}),
       -1, ""},
      {HexRecord(0xFFFE, 0, "ab") + "\n", -1, ""},
      {HexRecord(0xFFFE, 0, "abc") + "\n", 1, "the data runs past address FFFF of its segment"},
      {HexFile({"abc"}) + HexRecord(3, 0, "def") + "\n", 3, "a record after the end-of-file record"},
      {"comment only\n", 0, "the file holds no record line"},
  };
  // For the address limit, FFFE with 2 bytes ends at FFFF and fits, while 3 bytes would reach
  // 10000. The text "\0\1" is built with its length because a plain C string would end at the
  // zero.
  for (const auto& c : cases) {
    const std::optional<HexFileFault> fault = CheckHexFileForSending(Write(c.text, "send.hex"), 256);
    ASSERT_EQ(fault.has_value(), c.line >= 0) << c.text.substr(0, 80);
    if (!fault) continue;
    EXPECT_EQ(fault->line, c.line) << c.text.substr(0, 80);
    EXPECT_EQ(fault->reason, c.reason) << c.text.substr(0, 80);
  }
  const std::optional<HexFileFault> absent = CheckHexFileForSending(dir_.Path("absent.hex"), 256);
  ASSERT_TRUE(absent);
  EXPECT_EQ(absent->line, 0);
  EXPECT_EQ(absent->reason, "the file cannot be opened");
}

TEST_F(HexReaderTest, VersionTextOfAHexFile) {
  // Each text becomes a record of its own. A version starts at a capital V with a dot two or three
  // bytes on and ends before a blank or control character: "xxV1.23 more text" gives "V1.23".
  const struct {
    std::vector<std::string> data;
    bool found;
    std::string version;
  } cases[] = {
      {{"xxV1.23 more text"}, true, "V1.23"},
      {{"V10.2\r\n"}, true, "V10.2"},             // the dot three bytes after the V
      {{"Vx..", "V12"}, true, "Vx.."},            // the dot two bytes after the V
      {{"aV12b V1.5"}, true, "V1.5"},             // a V without a dot is passed over
      {{"no version", "then V2.01\tx"}, true, "V2.01"},
      {{"V1"}, false, ""},                        // the dot would lie behind the data
      {{"v1.23"}, false, ""},                     // only a capital V
      {{"V1.2" + std::string(200, 'x')}, true, "V1.2" + std::string(123, 'x')},  // cut to 127
  };
  for (const auto& c : cases) {
    std::string version;
    EXPECT_EQ(GetHexFileVersion(Write(HexFile(c.data), "v.hex"), version), c.found) << c.data[0];
    // Compared for the misses too: the text must still be empty when nothing was found.
    EXPECT_EQ(version, c.version) << c.data[0];
  }
  std::string version;
  // The data reads "V1.2", but 04+56+31+2E+32 is EB, which asks for the checksum 15 and not 00.
  EXPECT_FALSE(GetHexFileVersion(Write(":0400000056312E3200\n", "bad.hex"), version));  // invalid record
  EXPECT_FALSE(GetHexFileVersion(dir_.Path("absent.hex"), version));
}

}  // namespace
}  // namespace jorvekt
