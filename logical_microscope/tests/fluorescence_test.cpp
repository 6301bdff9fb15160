// The fluorescence module: variants, positions and shutter, filter lists,
// cube names, the maker's filter names, with and without a server.
#include <gmock/gmock.h>

#include <filesystem>
#include <functional>

#include "UTILS/QZ_UTILS/testing/expect_error.h"
#include "logical_microscope/tests/fixtures/fake_flo_trd_pho.h"
#include "logical_microscope/tests/kyr_test_kit.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Forty maker's filter entries "M1" .. "M40" (element 4 the type 0).
std::string MakerEntries(int missing = 0) {
  // A missing value of 0 leaves nothing out, since the loop starts at 1. For i = 7 the line is
  // "FbAd7=M7,alias7,order7,0,range,exc,mirror,supp", so element 1 is the name, 2 the alias and 3
  // the order name. Tests rely on this numbering when they read an entry back with Element.
  std::string text;
  for (int i = 1; i <= 40; ++i) {
    if (i == missing) continue;
    text += "FbAd" + std::to_string(i) + "=M" + std::to_string(i) + ",alias" + std::to_string(i) +
            ",order" + std::to_string(i) + ",0,range,exc,mirror,supp\n";
  }
  return text;
}

// Three lists, each with its own count key: FbNf, FbPd and FbUd, which are listing types 1, 2 and
// 3. The elements have the same order as the maker's entries, so the order name is element 3, the
// excitation range element 5 and the suppression filter element 8. The counts have to match the
// entries, because a listing reports an error for a numbered entry that is not there.
const char* const kFileLists =
    "FbNfNo=2\nFbNf1=DAPI,dapi alias,N-1,1,UV,EX 360,DM 400,EM 460\nFbNf2=FITC,-,N-2,0,Blue,EX 480,DM 505,EM 535\n"
    "FbPdNo=1\nFbPd1=Cy5,-,P-1,0,Red,EX 635,DM 660,EM 695\n"
    "FbUdNo=2\nFbUd1=User1,Reddish,U-1,0,Green,EX 560,DM 590,EM 630\nFbUd2=User2,-,-,0,-,-,-,-\n";

// Fixture that turns two strings into the sections of the data file and opens the module on them.
// A test stores the result in handle, which is closed at the end. One that closes by hand has to
// assign a new handle or nullptr, or TearDown would close it a second time.
class FloTest : public kyrtest::KitTest {
 protected:
  // Writes the kit (Fluomod in the given mode, data file sections, server
  // map without the tags in omit) and opens the module.
  FloHandle* Open(const std::string& global, const std::string& oper, int mode = 0, const std::string& omit = "") {
    // The mode goes into the kit entry and again into FloOpn, so both agree. Mode 0 runs without a
    // server and keeps its state in the demo memory and the data file, while mode 1 binds the fake
    // server.
    WriteKit("Fluomod=PER COM1 " + std::to_string(mode));
    kit.WriteFile("mic/data.ini", "[FluomodGlobal]\n" + global + "\n[FluomodOper]\n" + oper);
    // Written after WriteKit so that these sections and this tag map are the ones the open reads.
    // Tags named in omit, separated by blanks, are left out of the map, which makes the server
    // look as if it did not offer them.
    kit.WriteFile("mic/fake.api",
                  kyrtest::FakeApi() + kyrtest::FakeApiLines(qz::server::fluorescence::kTags, "Fake", omit));
    return FloOpn("Fluomod", mode, &err);
  }
  FloHandle* OpenOrFail(const std::string& global, const std::string& oper, int mode = 0) {
    // EXPECT is used because the ASSERT macros need a function that returns void. A failed open
    // therefore still hands back null, and tests that go on to loop over cases check the handle
    // themselves.
    FloHandle* h = Open(global, oper, mode);
    EXPECT_NE(h, nullptr) << LastError().text;
    return h;
  }

  // Element n of a key of the operational section.
  std::string Element(const char* key, int n) {
    // Reads the data file directly and not through the handle, so it shows what a call really
    // wrote to disk. The separate readErr keeps err as the tested call left it.
    char buf[261] = {};
    std::uint32_t readErr = 0;
    GetNamedData("FluomodOper", key, n, buf, sizeof buf, (kit.root() + "/mic/data.ini").c_str(), 8, &readErr,
                 nullptr);
    return buf;
  }

  void ExpectError(int number) {
    // Module and class are fixed, which fits errors the module raises itself. An error handed on
    // from the server has class 2, as 812 does in the failed open further down, so tests of server
    // errors compare the number directly.
    qztest::ExpectErrorRecord(err, LastError(), {.module = 8, .errClass = 3, .number = number});
  }

  std::string Names(FloHandle* h, int type, int size, std::int32_t* result) {
    // The buffer starts with text so that a call that leaves it untouched cannot pass for one that
    // returns an empty list. The size given to the function may be smaller than the real buffer,
    // which is how the limits are tested, but must not exceed 1024.
    char buf[1024] = "junk";
    *result = FloGetAllOrviaNames(h, buf, size, type, &err);
    return buf;
  }

  void TearDown() override {
    if (handle != nullptr) FloClo(handle, &err);
  }

  FloHandle* handle = nullptr;
};

// ---------------------------------------------------------------- variants

struct VariantCase {
  const char* description;
  int makerNames;     // handling flag after the open without a server
  bool shutterFive;   // shutter positions 5 and 6 exist (variants 4 to 6)
};

TEST_F(FloTest, DescriptionSelectsTheVariant) {
  // The tag may stand anywhere in the description, as "Reflector QZKEV2" and "QZOSKA turret" show.
  // Handling of maker's names and the extra shutter positions are separate properties: QZHU has
  // the first without the second.
  const VariantCase cases[] = {
      {"Reflector QZKEV2", 1, true},  {"Reflector QZKEV", 0, false}, {"QZOSKA turret", 0, false},
      {"QZHU reflector", 1, false},   {"REVAR2", 1, true},           {"QZPE", 0, false},
      {"QZPGYV", 0, false},
  };
  for (const VariantCase& c : cases) {
    SCOPED_TRACE(c.description);
    handle = OpenOrFail(std::string("Description=") + c.description + "\nPosNo=4\n", MakerEntries());
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(FloAdvancedOrviaFilterNameHandling(handle, &err), c.makerNames);
    // The variant number is not readable through the interface, so shutter position 5 serves as a
    // probe for it. The shutter mode call is the second probe and has to agree with the first.
    EXPECT_EQ(FloSetShutterPos(handle, 5, &err), c.shutterFive ? 5 : -1);
    std::int32_t a = 0, b = 0, c3 = 0;
    EXPECT_EQ(FloGetShutterMode(handle, &a, &b, &c3, &err) != 0, c.shutterFive);
    FloClo(handle, &err);
    handle = nullptr;
  }
}

TEST_F(FloTest, LongerTagsWinAndAnUnknownDescriptionKeepsThePreviousVariant) {
  // "QZHU2" (variant 6) must not be taken for "QZHU" (3): 5 is a shutter position.
  handle = OpenOrFail("Description=QZHU2\nPosNo=4\n", MakerEntries());
  EXPECT_EQ(FloSetShutterPos(handle, 5, &err), 5);
  FloClo(handle, &err);
  // The order of the opens matters, because the variant outlives the closed handle. This open
  // finds no tag and still accepts position 6, which it can only have from the QZHU2 open before
  // it.
  handle = OpenOrFail("Description=Plain reflector\nPosNo=4\n", MakerEntries());
  EXPECT_EQ(FloSetShutterPos(handle, 6, &err), 6) << "still variant 6";
  FloClo(handle, &err);
  // A known tag replaces the variant that was carried over, so position 5 is refused again.
  handle = OpenOrFail("Description=QZKEV\nPosNo=4\n", MakerEntries());
  EXPECT_EQ(FloSetShutterPos(handle, 5, &err), -1);
}

TEST_F(FloTest, OpenFailures) {
  EXPECT_EQ(Open("PosNo=4\n", ""), nullptr);
  ExpectError(13);
  // Variant 4 without a server reads the forty maker's names from the file.
  EXPECT_EQ(Open("Description=QZKEV2\n", MakerEntries(17)), nullptr);
  // One gap among the forty entries, here number 17, is enough to fail the open. It is not skipped
  // as a missing entry of the file lists is.
  ExpectError(13);
}

TEST_F(FloTest, HardwareModeIsTheStoredMode) {
  // A device whose server name is empty, opened in mode 1. The extra sections have to be set
  // before WriteKit, which writes them, and the kit is put together by hand because Open names the
  // device with the server.
  extraDevices = "NOSRV=a b - Empty FluomodGlobal FluomodOper\n";
  extraPhys = "\n[Empty]\nServer=\nServerApi=mic\\fake.api\nServerData=mic\\data.ini\n";
  WriteKit("Fluomod=NOSRV COM1 1");
  kit.WriteFile("mic/data.ini", "[FluomodGlobal]\nDescription=QZKEV\n[FluomodOper]\n");
  handle = FloOpn("Fluomod", 1, &err);
  ASSERT_NE(handle, nullptr) << LastError().text;
  EXPECT_EQ(FloGetHardwareMode(handle, &err), 1);
  EXPECT_EQ(Log(), "") << "no server is bound";
  EXPECT_EQ(FloGetManualControl(handle, &err), 0);
}

// ---------------------------------------------------------------- positions without a server

TEST_F(FloTest, PositionsAndChangeFlagsWithoutServer) {
  handle = OpenOrFail("Description=QZKEV\nPosNo=8\n", "");
  EXPECT_EQ(FloGetMaxFiltercubes(handle, &err), 8);
  // With PosNo=8 the valid positions are 1 to 8, so 0 and 9 are the nearest values outside at
  // either end.
  for (int bad : {0, 9}) {
    EXPECT_EQ(FloSetPos(handle, bad, &err), -1);
    ExpectError(17);
  }
  EXPECT_EQ(FloSetPos(handle, 8, &err), 8);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(FloGetPos(handle, &err), 8);
  EXPECT_EQ(FloSetShutterPos(handle, 1, &err), 1);
  // The outputs start at -1 so that a flag of 0 is known to have been written. After one move of
  // the cube and one of the shutter both flags are 2.
  std::int32_t cube = -1, shutter = -1;
  EXPECT_EQ(FloGetChg(handle, &cube, &shutter, &err), 1);
  EXPECT_EQ(cube, 2);
  EXPECT_EQ(shutter, 2);
  // Reading the flags clears them: the second call still returns 1 but reports 0 for both. A
  // caller that drops the values of the first call cannot get them back.
  EXPECT_EQ(FloGetChg(handle, &cube, &shutter, &err), 1);
  EXPECT_EQ(cube, 0);
  EXPECT_EQ(shutter, 0);
  // Another client process sees the same demo state.
  const int seen = qztest::RunInChild([] {
    // The child opens its own handle on the same kit, so position 8 can reach it through the
    // shared state alone. The value 99 marks a failed open and cannot be mistaken for a position.
    std::uint32_t childErr = 0;
    FloHandle* other = FloOpn("Fluomod", 0, &childErr);
    const int pos = other != nullptr ? FloGetPos(other, &childErr) : 99;
    return pos;
  });
  EXPECT_EQ(seen, 8);
}

// For QZKEV the highest shutter position follows the cube count: 2 with PosNo=4 and 4 with
// PosNo=8. QZKEV2 goes up to 6 even with PosNo=4. Zero is refused, so counting starts at 1.
TEST_F(FloTest, ShutterPositionsByVariantAndPositionCount) {
  struct Case {
    const char* global;
    int pos;
    bool accepted;
  } cases[] = {
      {"Description=QZKEV\nPosNo=4\n", 2, true},   {"Description=QZKEV\nPosNo=4\n", 3, false},
      {"Description=QZKEV\nPosNo=8\n", 3, true},   {"Description=QZKEV\nPosNo=8\n", 4, true},
      {"Description=QZKEV\nPosNo=8\n", 5, false},  {"Description=QZKEV2\nPosNo=4\n", 4, true},
      {"Description=QZKEV2\nPosNo=4\n", 6, true},  {"Description=QZKEV2\nPosNo=4\n", 7, false},
      {"Description=QZKEV2\nPosNo=4\n", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.global) + " shutter " + std::to_string(c.pos));
    // Each case gets the maker's entries, because the QZKEV2 rows could not open without them. The
    // QZKEV rows ignore them.
    handle = OpenOrFail(c.global, MakerEntries());
    EXPECT_EQ(FloSetShutterPos(handle, c.pos, &err), c.accepted ? c.pos : -1);
    if (c.accepted) {
      EXPECT_EQ(FloGetShutterPos(handle, &err), c.pos);
    } else {
      ExpectError(17);
    }
    FloClo(handle, &err);
    handle = nullptr;
  }
}

TEST_F(FloTest, ShutterModeWithoutServer) {
  handle = OpenOrFail("Description=QZKEV2\n", MakerEntries());
  FloSetShutterPos(handle, 4, &err);
  std::int32_t a = 0, b = 0, c = 0;
  EXPECT_EQ(FloGetShutterMode(handle, &a, &b, &c, &err), 4);
  // Packs the three outputs into one number so that a single comparison covers them: 2, 4 and 6
  // give 200 + 40 + 6 = 246.
  EXPECT_EQ(a * 100 + b * 10 + c, 246);
  FloClo(handle, &err);
  handle = OpenOrFail("Description=QZKEV\n", "");
  EXPECT_EQ(FloGetShutterMode(handle, &a, &b, &c, &err), 0);
  ExpectError(28);
}

// ---------------------------------------------------------------- filter lists

TEST_F(FloTest, ListingTheFileLists) {
  handle = OpenOrFail("Description=QZKEV\n", kFileLists);
  std::int32_t n = 0;
  // Type 4 joins the three lists in the order FbNf, FbPd, FbUd. Each name is followed by a comma,
  // the last one too, and the result is the number of names.
  EXPECT_EQ(Names(handle, 4, 100, &n), "DAPI,FITC,Cy5,User1,User2,");
  EXPECT_EQ(n, 5);
  EXPECT_EQ(Names(handle, 3, 100, &n), "User1,User2,");
  EXPECT_EQ(n, 2);
  // Types 0 and 6 are outside the range. Type 5 is the maker's list, which is refused here because
  // this variant runs without the maker's handling.
  for (int type : {0, 5, 6}) {
    Names(handle, type, 100, &n);
    EXPECT_EQ(n, -1);
    ExpectError(17);
  }
}

TEST_F(FloTest, ListingBufferLimits) {
  handle = OpenOrFail("Description=QZKEV\n", "FbNfNo=2\nFbNf1=A\nFbNf2=B\n");
  std::int32_t n = 0;
  // "A,B," takes four characters and the terminator, so 5 is the smallest size that holds it. With
  // 4 the last comma no longer fits and the call fails, although both names are in the buffer.
  EXPECT_EQ(Names(handle, 1, 5, &n), "A,B,");
  EXPECT_EQ(n, 2);
  EXPECT_EQ(Names(handle, 1, 4, &n), "A,B") << "the names that fitted";
  EXPECT_EQ(n, -1);
  ExpectError(4);
}

TEST_F(FloTest, ListingCountsAndMissingEntries) {
  // A zero count fails the whole listing with an empty text.
  handle = OpenOrFail("Description=QZKEV\n", "FbNfNo=1\nFbNf1=A\nFbPdNo=0\nFbUdNo=1\nFbUd1=U\n");
  // The FbNf list before the zero count is complete, yet its name "A" does not appear in the text.
  // The record is compared field by field because its text matters here as well.
  std::int32_t n = 0;
  EXPECT_EQ(Names(handle, 4, 100, &n), "");
  EXPECT_EQ(n, -1);
  EXPECT_EQ(err, 1u);
  const ErrorRecord rec = LastError();
  EXPECT_EQ(rec.number, 13);
  EXPECT_THAT(rec.text, HasSubstr("FbNo"));
  FloClo(handle, &err);
  // A negative count adds nothing; a missing entry is skipped and reported.
  handle = OpenOrFail("Description=QZKEV\n", "FbNfNo=-1\nFbPdNo=3\nFbPd1=P1\nFbPd3=P3\nFbUdNo=1\nFbUd1=U\n");
  // The result counts the names that were listed and is positive although err is set. A caller has
  // to look at err to learn that the list has a gap.
  EXPECT_EQ(Names(handle, 4, 100, &n), "P1,P3,U,");
  EXPECT_EQ(n, 3);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(LastError().number, 13);
}

TEST_F(FloTest, MakerNamesWithoutServer) {
  handle = OpenOrFail("Description=QZKEV2\n", MakerEntries());
  std::int32_t n = 0;
  const std::string names = Names(handle, 5, 1024, &n);
  EXPECT_EQ(n, 40);
  // A find from the end limited to position 0 is a test for the beginning of the string. The
  // commas around M40 in the next check keep it from matching part of another name.
  EXPECT_EQ(names.rfind("M1,M2,M3,", 0), 0u);
  EXPECT_THAT(names, HasSubstr(",M40,"));
  // While the maker's handling is on, type 5 takes the place of the file lists, and asking for the
  // joined lists is an error.
  Names(handle, 4, 1024, &n);
  EXPECT_EQ(n, -1);
  ExpectError(17);

  char buf[8] = {};
  std::int32_t type = -5;
  // Size 4 just holds "M12" and its terminator. With 3 the call refuses and does not cut the name,
  // unlike FloGetData, which shortens its text to the buffer.
  EXPECT_EQ(FloGetOrviaFilterNameAndType(handle, 12, buf, 4, &type, &err), 1);
  EXPECT_STREQ(buf, "M12");
  EXPECT_EQ(FloGetOrviaFilterNameAndType(handle, 12, buf, 3, &type, &err), 0);
  ExpectError(17);
  for (int index : {0, 41}) {
    EXPECT_EQ(FloGetOrviaFilterNameAndType(handle, index, buf, 8, &type, &err), 0);
    ExpectError(17);
  }

  // Three characters is the longest name accepted and the type may be 0 or 1, so "ABCD" and type 2
  // are turned down. A successful call rewrites elements 1 and 4 of the entry and leaves the
  // others alone.
  EXPECT_EQ(FloSetOrviaFilterNameAndType(handle, 3, "XYZ", 1, &err), 1);
  EXPECT_EQ(Element("FbAd3", 1), "XYZ");
  EXPECT_EQ(Element("FbAd3", 4), "1");
  EXPECT_EQ(Element("FbAd3", 5), "range") << "the other elements stay";
  EXPECT_EQ(FloSetOrviaFilterNameAndType(handle, 3, "ABCD", 0, &err), 0);
  ExpectError(17);
  EXPECT_EQ(FloSetOrviaFilterNameAndType(handle, 3, "AB", 2, &err), 0);
  ExpectError(17);
}

// A name written into a slot without a server is the slot's name from then
// on: listed, and its data can be written and read under it.
TEST_F(FloTest, ANewMakerNameWithoutServerIsListedAndTakesItsData) {
  // The FbPd list is needed although the test is about maker's names: with the handling on,
  // FloGetData reads the predefined cubes first and fails when their count is zero.
  handle = OpenOrFail("Description=QZKEV2\n", "FbPdNo=1\nFbPd1=P1\n" + MakerEntries());
  ASSERT_EQ(FloSetOrviaFilterNameAndType(handle, 13, "TEX", 0, &err), 1);
  std::int32_t n = 0;
  EXPECT_THAT(Names(handle, 5, 1024, &n), HasSubstr(",M12,TEX,M14,"));
  EXPECT_EQ(FloSetUserDefinedData(handle, "TEX", "OrderName", "TR-1", &err), 1);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(Element("FbAd13", 3), "TR-1");
  char buf[64] = {};
  EXPECT_EQ(FloGetData(handle, "TEX", "OrderName", buf, sizeof buf, &err), 4);
  EXPECT_STREQ(buf, "TR-1");
}

TEST_F(FloTest, MakerFunctionsNeedTheHandling) {
  // All forty names are in the file, so the refusal comes from the variant and not from missing
  // data. Error 28 marks a function that is not available, where 17 marks a bad argument.
  handle = OpenOrFail("Description=QZKEV\n", MakerEntries());
  char buf[8] = {};
  std::int32_t type = 0;
  EXPECT_EQ(FloGetOrviaFilterNameAndType(handle, 1, buf, 8, &type, &err), 0);
  ExpectError(28);
  EXPECT_EQ(FloSetOrviaFilterNameAndType(handle, 1, "A", 0, &err), 0);
  ExpectError(28);
}

// ---------------------------------------------------------------- filter data

TEST_F(FloTest, FilterDataFromTheFileLists) {
  handle = OpenOrFail("Description=QZKEV\n", kFileLists);
  char buf[64] = {};
  // The result is the length of the copied text without the terminator: 10 for "dapi alias". With
  // a buffer of 3, "P-1" becomes "P-" and the result is 2, with no failure.
  EXPECT_EQ(FloGetData(handle, "DAPI", "AliasName", buf, sizeof buf, &err), 10);
  EXPECT_STREQ(buf, "dapi alias");
  EXPECT_EQ(FloGetData(handle, "User1", "SuppressionFilter", buf, sizeof buf, &err), 6);
  EXPECT_STREQ(buf, "EM 630");
  EXPECT_EQ(FloGetData(handle, "Cy5", "OrderName", buf, 3, &err), 2) << "cut to the buffer";
  EXPECT_STREQ(buf, "P-");
  // Filter and field names have to match exactly: "DAP" does not find DAPI and "aliasname" is not
  // AliasName. "Name" is refused as a field although the name is element 1 of the entry.
  struct Bad {
    const char* filter;
    const char* field;
  } bad[] = {{"DAPI", "Name"}, {"DAPI", "aliasname"}, {"Nope", "AliasName"}, {"DAP", "AliasName"}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(std::string(b.filter) + " " + b.field);
    EXPECT_EQ(FloGetData(handle, b.filter, b.field, buf, sizeof buf, &err), -1);
    ExpectError(17);
  }

  EXPECT_EQ(FloSetUserDefinedData(handle, "User2", "OrderName", "U-2", &err), 1);
  EXPECT_EQ(Element("FbUd2", 3), "U-2");
  EXPECT_EQ(FloSetUserDefinedData(handle, "DAPI", "OrderName", "x", &err), 0) << "not a user-defined cube";
  ExpectError(17);
  EXPECT_EQ(FloSetUserDefinedData(handle, "User2", "Bogus", "x", &err), 0);
  ExpectError(17);
}

TEST_F(FloTest, UserDataIsNotWrittenThroughAListingThatSkippedAnEntry) {
  struct Case {
    const char* lists;
    const char* filter;
    std::int32_t result;
    const char* key;       // entry checked afterwards
    const char* expected;  // its OrderName then
  } cases[] = {
      // FbUd1 missing: "B" is listed second but lives in FbUd3; FbUd2 is A's.
      {"FbUdNo=3\nFbUd2=A,-,a-order\nFbUd3=B,-,b-order\n", "B", 0, "FbUd2", "a-order"},
      {"FbUdNo=3\nFbUd2=A,-,a-order\nFbUd3=B,-,b-order\n", "B", 0, "FbUd3", "b-order"},
      {"FbUdNo=2\nFbUd1=A,-,a-order\nFbUd2=B,-,b-order\n", "B", 1, "FbUd2", "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lists) + c.key);
    handle = OpenOrFail("Description=QZKEV\n", c.lists);
    ASSERT_NE(handle, nullptr);
    // A place in the listing stands for an entry number only if no entry was skipped. In the first
    // lists B is second, so writing by place would overwrite A in FbUd2. The call refuses with 13,
    // and the two rows check that neither A's nor B's entry changed.
    EXPECT_EQ(FloSetUserDefinedData(handle, c.filter, "OrderName", "new", &err), c.result);
    if (c.result == 0) ExpectError(13);
    EXPECT_EQ(Element(c.key, 3), c.expected);
    FloClo(handle, &err);
    handle = nullptr;
  }
}

TEST_F(FloTest, FilterDataWithTheMakerHandling) {
  handle = OpenOrFail("Description=QZKEV2\n", std::string(kFileLists) + MakerEntries());
  char buf[64] = {};
  // With the maker's handling the search covers the predefined cubes and the maker's list. DAPI
  // stands in the FbNf list, so it is not found although the file contains it.
  EXPECT_EQ(FloGetData(handle, "Cy5", "ExcitationRange", buf, sizeof buf, &err), 3) << "predefined cube";
  EXPECT_STREQ(buf, "Red");
  EXPECT_EQ(FloGetData(handle, "M7", "OrderName", buf, sizeof buf, &err), 6) << "maker's list";
  EXPECT_STREQ(buf, "order7");
  EXPECT_EQ(FloGetData(handle, "DAPI", "OrderName", buf, sizeof buf, &err), -1) << "file lists are not searched";
  ExpectError(17);
  // The maker's entries can be edited like user-defined cubes while the handling is on.
  EXPECT_EQ(FloSetUserDefinedData(handle, "M7", "AliasName", "seven", &err), 1);
  EXPECT_EQ(Element("FbAd7", 2), "seven");
  FloClo(handle, &err);

  // M7 is present, but the predefined list is read before the maker's and its zero count ends the
  // search with error 13.
  handle = OpenOrFail("Description=QZKEV2\n", "FbPdNo=0\n" + MakerEntries());
  EXPECT_EQ(FloGetData(handle, "M7", "OrderName", buf, sizeof buf, &err), -1);
  ExpectError(13);
}

// ---------------------------------------------------------------- cube names and descriptions

TEST_F(FloTest, CubeNamesWithoutServer) {
  handle = OpenOrFail("Description=QZKEV\nPosNo=4\n", std::string(kFileLists) + "Pos1=DAPI,first\nPos2=FITC,second\n");
  // Cleared first so that the value 2 found after the write is known to come from FloSetPosName.
  // This shared mark tells other clients that the setup changed.
  kyr::Store(kyr::Shared().standSetupChg, 0);
  EXPECT_EQ(FloSetPosName(handle, 1, 2, "User1", &err), 1);
  EXPECT_EQ(Element("Pos2", 1), "User1");
  EXPECT_EQ(Element("Pos2", 2), "second");
  EXPECT_EQ(kyr::Load(kyr::Shared().standSetupChg), 2);
  EXPECT_EQ(FloSetPosName(handle, 2, 1, "Cy5", &err), 1) << "source 2 without a server writes the file";
  EXPECT_EQ(Element("Pos1", 1), "Cy5");

  // An unknown cube name gives -2, which keeps it apart from the -1 of a bad source, a bad
  // position or a failed write.
  EXPECT_EQ(FloSetPosName(handle, 1, 1, "Unknown", &err), -2);
  ExpectError(17);
  for (auto [source, pos] : {std::pair{0, 1}, std::pair{3, 1}, std::pair{1, 0}, std::pair{1, 5}}) {
    EXPECT_EQ(FloSetPosName(handle, source, pos, "DAPI", &err), -1);
    ExpectError(17);
  }

  char buf[8] = "junk";
  EXPECT_EQ(FloGetPosName(handle, 1, 2, buf, sizeof buf, &err), 1);
  EXPECT_STREQ(buf, "User1");
  // A name that is too long for the buffer is cut and still counts as success. Position 5 is
  // beyond PosNo=4 and gives 0 with an empty text and no error, while a bad source does set one.
  EXPECT_EQ(FloGetPosName(handle, 1, 2, buf, 4, &err), 1);
  EXPECT_STREQ(buf, "Use");
  EXPECT_EQ(FloGetPosName(handle, 1, 5, buf, sizeof buf, &err), 0);
  EXPECT_EQ(err, 0u);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(FloGetPosName(handle, 3, 1, buf, sizeof buf, &err), 0);
  ExpectError(17);
}

TEST_F(FloTest, CubeNameResultFollowsTheWriteNotASkippedListEntry) {
  // FbNf2 is missing: the listing skips it (reader's error 13) and goes on.
  const std::string lists = "FbNfNo=2\nFbNf1=A\nFbPdNo=1\nFbPd1=B\nFbUdNo=1\nFbUd1=C\n";
  struct Case {
    int source;
    int mode;
    const char* name;
    std::int32_t result;
    const char* written;
  } cases[] = {
      {1, 0, "C", 1, "C"},
      {2, 0, "B", 1, "B"},
      {1, 1, "A", 1, "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.source) + "/" + std::to_string(c.mode) + " " + c.name);
    FakeReset();
    // FakeReset drops earlier settings of the fake, so the result is set after it and before the
    // open, which asks for the handling. Zero keeps a bound module on the file lists, where the
    // names of this test are.
    FakeSetResult("AdvOrviaFilterNameHandling", 0);
    handle = OpenOrFail("Description=QZKEV\nPosNo=4\n", lists + "Pos1=X,first\n", c.mode);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(FloSetPosName(handle, c.source, 1, c.name, &err), c.result);
    EXPECT_EQ(Element("Pos1", 1), c.written);
    FloClo(handle, &err);
    handle = nullptr;
  }
  // A failing write still gives -1.
  FakeReset();
  FakeSetResult("AdvOrviaFilterNameHandling", 0);
  FakeSetFailure("SetFiltercubeName", 803);
  handle = OpenOrFail("Description=QZKEV\nPosNo=4\n", lists + "Pos1=X,first\n", 1);
  // "C" is a valid name, so the -1 comes from the server. Its 803 has to be the last error, not
  // the 13 that the gap in the list raised earlier.
  EXPECT_EQ(FloSetPosName(handle, 2, 1, "C", &err), -1);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(LastError().number, 803);
}

TEST_F(FloTest, PositionDescriptions) {
  handle = OpenOrFail("Description=QZKEV\nPosNo=4\n", "Pos1=DAPI,first\n");
  // An array and not a literal, so that a function that cut the text in place would be noticed. Of
  // the 40 characters, 25 reach the file.
  char text[] = "0123456789012345678901234567890123456789";
  EXPECT_EQ(FloSetPosDescription(handle, 1, text, &err), 1);
  EXPECT_EQ(Element("Pos1", 2), "0123456789012345678901234");
  EXPECT_EQ(std::strlen(text), 40u) << "the caller's text is left whole";
  EXPECT_EQ(Element("Pos1", 1), "DAPI");
  char buf[64] = {};
  EXPECT_EQ(FloGetPosDescription(handle, 1, buf, sizeof buf, &err), 1);
  EXPECT_STREQ(buf, "0123456789012345678901234");
  // A position out of range gives -1 when setting and 0 when getting, in both cases without an
  // error, so the result is the only sign of it.
  EXPECT_EQ(FloSetPosDescription(handle, 5, "x", &err), -1);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(FloGetPosDescription(handle, 0, buf, sizeof buf, &err), 0);
  EXPECT_EQ(err, 0u);
  // A position without an entry: 1, with the reader's error.
  EXPECT_EQ(FloGetPosDescription(handle, 3, buf, sizeof buf, &err), 1);
  ExpectError(13);
}

TEST_F(FloTest, OtherFunctionsWithoutServer) {
  handle = OpenOrFail("Description=QZKEV reflector\n", "");
  char buf[16] = {};
  EXPECT_EQ(FloGetDescription(handle, buf, sizeof buf, &err), buf);
  // The text has 15 characters, so with its terminator it fills the buffer of 16 exactly.
  EXPECT_STREQ(buf, "QZKEV reflector");
  FloGetVersion(handle, buf, sizeof buf, &err);
  EXPECT_STREQ(buf, "00");
  FloGetVersion(handle, buf, 2, &err);
  ExpectError(17);
  EXPECT_EQ(FloSetManualControl(handle, 1, &err), 0);
  EXPECT_EQ(FloSetManualControl(handle, 2, &err), -1);
  ExpectError(17);
  std::int32_t state = 0, value = 0;
  char text[3] = {};
  FloGetState(handle, &state, text, sizeof text, &value, &err);
  EXPECT_EQ(state, 1);
  EXPECT_STREQ(text, "SM");
  EXPECT_EQ(value, 1);
  EXPECT_EQ(FloGetHrdwError(handle, &err), 0);
}

// ---------------------------------------------------------------- with a server

TEST_F(FloTest, BoundPositionsGoToTheServer) {
  handle = OpenOrFail("Description=QZKEV\nPosNo=4\n", "", 1);
  EXPECT_THAT(Log(), HasSubstr("Open(Fluomod) 8"));
  EXPECT_THAT(Log(), HasSubstr("AdvOrviaFilterNameHandling() 8"));
  // The fake returns what is set here, so the result of FloSetPos is shown to be the server's
  // answer and not the requested position: asking for 2 gives -1 as soon as the server says so.
  FakeSetResult("SetFbPos", 3);
  EXPECT_EQ(FloSetPos(handle, 3, &err), 3);
  EXPECT_THAT(Log(), HasSubstr("SetFbPos(3) 8"));
  FakeSetResult("SetFbPos", -1);
  EXPECT_EQ(FloSetPos(handle, 2, &err), -1);
  FakeSetResult("GetFbPos", 4);
  EXPECT_EQ(FloGetPos(handle, &err), 4);
  // Seeds the shared position with a value that differs from both the last good answer, 4, and the
  // failing one, -1. If the module stored either of them, the check below would see it.
  kyr::Store(kyr::Shared().fluoCubePos, 1);
  FakeSetResult("GetFbPos", -1);
  FakeSetFailure("GetFbPos", 801);
  EXPECT_EQ(FloGetPos(handle, &err), -1);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(kyr::Load(kyr::Shared().fluoCubePos), 1) << "a failed read is not kept";

  // The fake's answer text fills the output values in order, so cube is 1 and shutter 2, packed as
  // 12. The result 7 is passed through unchanged.
  FakeSetAnswer("GetFloChng", "1,2");
  FakeSetResult("GetFloChng", 7);
  std::int32_t cube = 0, shutter = 0;
  EXPECT_EQ(FloGetChg(handle, &cube, &shutter, &err), 7);
  EXPECT_EQ(cube * 10 + shutter, 12);

  FakeSetFailure("GetFloError", 805);
  EXPECT_EQ(FloGetHrdwError(handle, &err), 805);

  FakeSetAnswer("GetFiltercubeName", "SRVNAME");
  char buf[5] = {};
  EXPECT_EQ(FloGetPosName(handle, 2, 3, buf, sizeof buf, &err), 1);
  EXPECT_STREQ(buf, "SRVN");
  EXPECT_THAT(Log(), HasSubstr("GetFiltercubeName(3,5) 8"));
  FloClo(handle, &err);
  handle = nullptr;
  EXPECT_THAT(Log(), HasSubstr("Close() 8"));
}

TEST_F(FloTest, OptionalTagsAreNotBoundOnTheOlderVariants) {
  // The fake has a version ready and the tag is in the map, so error 28 shows that this variant
  // does not bind the tag even when the server offers it.
  FakeSetAnswer("GetFloVersion", "9.9");
  handle = OpenOrFail("Description=QZKEV\n", "", 1);
  char buf[16] = {};
  FloGetVersion(handle, buf, sizeof buf, &err);
  ExpectError(28);
  EXPECT_EQ(FloGetManualControl(handle, &err), -1);
  ExpectError(28);
  std::int32_t state = 0, value = 0;
  FloGetState(handle, &state, buf, sizeof buf, &value, &err);
  ExpectError(28);
  EXPECT_EQ(FloGetDescription(handle, buf, sizeof buf, &err), buf) << "falls back to the file";
  EXPECT_STREQ(buf, "QZKEV");
}

TEST_F(FloTest, MakerVariantsNeedTheFilterListTags) {
  // Variant 1 opens without them; variant 4 fails like a missing required tag.
  handle = Open("Description=QZKEV\n", "", 1, "GetFloMaxFilterNo");
  ASSERT_NE(handle, nullptr);
  FloClo(handle, &err);
  handle = nullptr;
  for (const char* omit : {"GetFloMaxFilterNo", "GetFloAllOrviaFilerNamesAndType"}) {
    SCOPED_TRACE(omit);
    // Also empties the call log. The QZKEV open before the loop logged an Open call, which would
    // break the last check of the loop: tags are resolved before the server is opened.
    FakeReset();
    EXPECT_EQ(Open("Description=QZKEV2\n", "", 1, omit), nullptr);
    ExpectError(9);
    EXPECT_THAT(Log(), Not(HasSubstr("Open(")));
  }
  // Variant 2 binds no maker tags at all.
  handle = Open("Description=QZOSKA\n", "", 1,
                "AdvOrviaFilterNameHandling GetOrviaFilterNameAndType SetOrviaFilterNameAndType");
  EXPECT_NE(handle, nullptr);
}

TEST_F(FloTest, BoundVariantTwoWithoutMakerTagsWhenAnotherClientSetTheHandling) {
  handle = OpenOrFail("Description=QZOSKA\nPosNo=4\n", "FbPdNo=1\nFbPd1=P1\n" + MakerEntries(), 1);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(FloAdvancedOrviaFilterNameHandling(handle, &err), 0);
  // The handling flag is shared: a variant-4 module opened by another client turns it on.
  kyr::Store(kyr::Shared().fluoMakerNames, 1);
  char buf[64] = {};
  std::int32_t type = 0;
  // The calls are stored as functions so that they run after the shared flag is set. Each has its
  // own failure value, 0 or -1, but the same error 28, because the maker's tags are not bound on
  // this variant.
  struct Call {
    const char* what;
    std::function<std::int32_t()> run;
    std::int32_t failure;
  } calls[] = {
      {"get", [&] { return FloGetOrviaFilterNameAndType(handle, 1, buf, sizeof buf, &type, &err); }, 0},
      {"set", [&] { return FloSetOrviaFilterNameAndType(handle, 1, "NEW", 1, &err); }, 0},
      {"list", [&] { return FloGetAllOrviaNames(handle, buf, sizeof buf, 5, &err); }, -1},
      {"data", [&] { return FloGetData(handle, "M1", "OrderName", buf, sizeof buf, &err); }, -1},
      {"user data", [&] { return FloSetUserDefinedData(handle, "M1", "OrderName", "x", &err); }, 0},
      {"cube name", [&] { return FloSetPosName(handle, 1, 1, "M1", &err); }, -1},
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.run(), c.failure);
    ExpectError(28);
  }
  // Neither side may be touched: the entry in the file keeps its name and the server's log shows
  // no call of the maker's functions.
  EXPECT_EQ(Element("FbAd1", 1), "M1") << "nothing written";
  EXPECT_THAT(Log(), Not(HasSubstr("OrviaFilterNameAndType")));
}

TEST_F(FloTest, BoundMakerVariantReadsTheServersList) {
  // These have to be set before the open, which asks for the count and then the names and keeps
  // them. Later listings come from that copy.
  FakeSetResult("GetFloMaxFilterNo", 3);
  FakeSetAnswer("GetFloAllOrviaFilerNamesAndType", "AB,CDE,F");
  FakeSetAnswer("GetFloDescription", "served");
  handle = OpenOrFail("Description=QZKEV2\n", MakerEntries(), 1);
  EXPECT_THAT(Log(), HasSubstr("GetFloAllOrviaFilerNamesAndType(3) 8"));
  std::int32_t n = 0;
  EXPECT_EQ(Names(handle, 5, 100, &n), "AB,CDE,F,");
  EXPECT_EQ(n, 3);
  // One successful call changes three places: the server, the kept list and the entry in the data
  // file.
  EXPECT_EQ(FloSetOrviaFilterNameAndType(handle, 2, "NEW", 1, &err), 1);
  EXPECT_THAT(Log(), HasSubstr("SetOrviaFilterNameAndType(2,NEW,1) 8"));
  EXPECT_EQ(Names(handle, 5, 100, &n), "AB,NEW,F,") << "the cache follows the server";
  EXPECT_EQ(Element("FbAd2", 1), "NEW");
  // The server's count of 3 is the limit here, although the file holds forty entries.
  EXPECT_EQ(FloSetOrviaFilterNameAndType(handle, 4, "X", 1, &err), 0) << "beyond the server's count";
  ExpectError(17);
  char buf[16] = {};
  EXPECT_STREQ(FloGetDescription(handle, buf, sizeof buf, &err), "served");
  std::int32_t a = 0, b = 0, c = 0;
  FakeSetResult("GetFloShutterMode", 5);
  EXPECT_EQ(FloGetShutterMode(handle, &a, &b, &c, &err), 5);
  EXPECT_EQ(kyr::Load(kyr::Shared().fluoShutterPos), 5);
}

// The data file takes a name before the stand does: a stand that refuses
// leaves the file's entry as it was, and a file that cannot be written
// leaves the stand unasked.
TEST_F(FloTest, BoundMakerNameGoesToTheFileFirstAndBackWhenTheStandRefuses) {
  FakeSetResult("GetFloMaxFilterNo", 3);
  FakeSetAnswer("GetFloAllOrviaFilerNamesAndType", "AB,CDE,F");
  handle = OpenOrFail("Description=QZKEV2\n", MakerEntries(), 1);
  std::int32_t n = 0;
  FakeSetFailure("SetOrviaFilterNameAndType", 812);
  EXPECT_EQ(FloSetOrviaFilterNameAndType(handle, 2, "NEW", 1, &err), 0);
  EXPECT_EQ(LastError().number, 812) << "the stand's refusal is the error";
  EXPECT_EQ(Element("FbAd2", 1), "M2") << "the file's entry back as it was";
  EXPECT_EQ(Element("FbAd2", 4), "0");
  EXPECT_EQ(Names(handle, 5, 100, &n), "AB,CDE,F,");

  // Drops the failure and the log of the first half while the handle stays open. The count and
  // names are set again because the reset removed them too.
  FakeReset();
  FakeSetResult("GetFloMaxFilterNo", 3);
  FakeSetAnswer("GetFloAllOrviaFilerNamesAndType", "AB,CDE,F");
  const std::string data = kit.root() + "/mic/data.ini";
  // A directory in place of the file makes the write fail. The listing still works afterwards
  // because it comes from the kept list and not from the file.
  std::filesystem::remove(data);
  std::filesystem::create_directory(data);  // nothing can be written there
  EXPECT_EQ(FloSetOrviaFilterNameAndType(handle, 2, "NEW", 1, &err), 0);
  EXPECT_EQ(err, 1u);
  EXPECT_THAT(Log(), Not(HasSubstr("SetOrviaFilterNameAndType"))) << "the stand is not asked";
  EXPECT_EQ(Names(handle, 5, 100, &n), "AB,CDE,F,");
}

TEST_F(FloTest, ServerErrorInTheFilterListFailsTheOpen) {
  FakeSetResult("GetFloMaxFilterNo", 3);
  FakeSetFailure("GetFloAllOrviaFilerNamesAndType", 812);
  EXPECT_EQ(Open("Description=QZKEV2\n", "", 1), nullptr);
  EXPECT_EQ(err, 1u);
  const ErrorRecord rec = LastError();
  // Class 2 marks an error of the server. The open fails after the server was opened, so it has to
  // close it again before returning null, which the log confirms.
  EXPECT_EQ(rec.errClass, 2);
  EXPECT_EQ(rec.number, 812) << "the server's error stays";
  EXPECT_THAT(Log(), HasSubstr("Close() 8"));
}

TEST_F(FloTest, BoundCubeNameGoesToTheServer) {
  FakeSetResult("AdvOrviaFilterNameHandling", 0);  // the file lists hold the names
  handle = OpenOrFail("Description=QZKEV\nPosNo=4\n", std::string(kFileLists) + "Pos1=DAPI,first\n", 1);
  // Source 2 addresses the stand: with a server bound the name goes there and the file keeps DAPI.
  // Without a server the same source writes the file.
  EXPECT_EQ(FloSetPosName(handle, 2, 1, "FITC", &err), 1);
  EXPECT_THAT(Log(), HasSubstr("SetFiltercubeName(1,FITC) 8"));
  EXPECT_EQ(Element("Pos1", 1), "DAPI") << "the file is not written";
  FakeSetFailure("SetFiltercubeName", 803);
  EXPECT_EQ(FloSetPosName(handle, 2, 1, "FITC", &err), -1);
}

// ---------------------------------------------------------------- demo kit

TEST(FloDemoKit, OpensTheReflectorTurretInDemoMode) {
  // This test has no fixture, so it sets up its own environment and isolated shared state. It
  // works on a copy of the demo kit, which leaves the original files untouched.
  qztest::TestEnv env;
  kyrtest::IsolatedSharedState sharedState;
  const std::string root = env.dir().Path("kit");
  std::filesystem::copy(QZ_DEMO_KIT_DIR, root, std::filesystem::copy_options::recursive);
  ASSERT_TRUE(qztest::TempKit::SetRegistry(root.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
  std::uint32_t err = 0;
  FloHandle* h = FloOpn("Fluomod", 0, &err);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(FloGetMaxFiltercubes(h, &err), 8);
  EXPECT_EQ(FloAdvancedOrviaFilterNameHandling(h, &err), 1);
  char buf[512] = {};
  EXPECT_EQ(FloGetAllOrviaNames(h, buf, sizeof buf, 5, &err), 40);
  for (int pos = 1; pos <= 8; ++pos) {
    char name[8] = {};
    EXPECT_EQ(FloGetPosName(h, 1, pos, name, sizeof name, &err), 1);
    // The buffer still holds the list of all maker's names here. The FloGetData call after the
    // loop reuses it, so it has to stay behind these checks.
    EXPECT_THAT(buf, HasSubstr(name)) << "cube " << pos << " is one of the maker's filters";
  }
  EXPECT_GT(FloGetData(h, "R03", "DichromaticMirror", buf, sizeof buf, &err), 0);
  EXPECT_EQ(err, 0u);
  FloClo(h, &err);
}

}  // namespace
