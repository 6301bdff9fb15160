// Objective data per turret position: keys and ranges by stand group, the
// data file (source 1), the stand's objective settings record (source 2)
// with its fall-backs, and the contrast-method data.
#include <string>

#include "logical_microscope/tests/turret_test_kit.h"

namespace {

using kyrtest::TurretKitTest;

// Stands: KEV2 has motorised objectives, UJO2 also the contrast methods,
// BASIC neither.
class PositionDataTest : public TurretKitTest {
 protected:
  // Mode 0 runs without a server, mode 1 with one. The fake's hole count and active lens are set
  // before TurOpn. The FakeReset after it drops the calls made while opening, so a test can
  // compare Log() with the exact text of its own calls. The caller has to close the handle.
  TurHandle* Open(const char* standName, std::int32_t mode = 0) {
    WriteTurretKit(std::string("Turret=DEV COM1 ") + std::to_string(mode), standName);
    FakeSetResult("GetMaxTurretHoles", 6);
    FakeSetResult("GetActiveLens", 2);
    TurHandle* h = TurOpn("Turret", mode, &err);
    EXPECT_EQ(err, 0u) << LastErrorCode();
    FakeReset();
    return h;
  }

  // Element (from 1) of row O<control> of the data file.
  std::string Element(std::int32_t control, std::int32_t n) {
    char buf[64] = {};
    std::uint32_t flag = 0;
    GetNamedData("TurretOper", ("O" + std::to_string(control)).c_str(), n, buf, sizeof buf,
                 (kit.root() + "/mic/data.ini").c_str(), 3, &flag, nullptr);
    return buf;
  }

  static kyr::SharedState& S() { return kyr::Shared(); }
};

// Writes one row of the table per freshly opened stand, to source 1 and hole 5. Limits are probed
// from both sides: FieldDia takes 97 and refuses 98. TLPrefContMeth takes -1 and 8 but refuses 3,
// so its rule is more than a range. For the contrast keys the code tells the cause: 3/3/17 where
// the stand lacks the methods, 10/3/17 where the value is wrong.
TEST_F(PositionDataTest, WritesCheckKeyValueAndStand) {
  const struct {
    const char* stand;
    const char* key;
    std::int32_t value;
    const char* error;  // "" when accepted
  } cases[] = {
      {"KEV2", "Mag", 21, ""},           {"KEV2", "Mag", 22, "3/3/17"},
      {"KEV2", "Mag", -1, "3/3/17"},     {"KEV2", "ApertDia", 91, "3/3/17"},
      {"KEV2", "FieldDia", 98, "3/3/17"}, {"KEV2", "FieldDia", 97, ""},
      {"KEV2", "Parf", 10000000, "3/3/17"}, {"KEV2", "Parf", 9999999, ""},
      {"KEV2", "ConTop", 2, "3/3/17"},   {"KEV2", "Foo", 1, "3/3/17"},
      {"KEV2", "LmpSet", -50, ""},       {"BASIC", "LmpSet", 5, "3/3/17"},
      {"BASIC", "FocDip", 5, "3/3/17"},  {"KEV2", "TLContMeth", 3, "3/3/17"},
      {"UJO2", "TLContMeth", 15, ""},    {"UJO2", "TLContMeth", 16, "10/3/17"},
      {"UJO2", "TLPrefContMeth", 3, "10/3/17"}, {"BASIC", "TLPrefContMeth", 3, "3/3/17"},
      {"UJO2", "TLPrefContMeth", -1, ""}, {"UJO2", "TLPrefContMeth", 8, ""},
  };
  for (const auto& c : cases) {
    TurHandle* h = Open(c.stand);
    ASSERT_NE(h, nullptr);
    // Cleared after the open, so the value checked below can come only from the write.
    kyr::Store(S().standSetupChg, 0);
    const std::string what = std::string(c.stand) + " " + c.key + " " + std::to_string(c.value);
    const std::int32_t result = TurSetLensPosData(h, 1, 5, c.key, c.value, &err);
    if (c.error[0] == '\0') {
      EXPECT_EQ(result, 1) << what;
      // Starts at a number that no row writes, so a read that reports success without filling it
      // is caught.
      std::int32_t back = 12345;
      EXPECT_EQ(TurGetLensPosData(h, 1, 5, c.key, &back, &err), 1) << what;
      EXPECT_EQ(back, c.value) << what;
      EXPECT_EQ(kyr::Load(S().standSetupChg), 2) << what;
    } else {
      EXPECT_EQ(result, -1) << what;
      EXPECT_EQ(LastErrorCode(), c.error) << what;
      EXPECT_EQ(kyr::Load(S().standSetupChg), 0) << what;
    }
    TurClo(h, &err);
  }
}

TEST_F(PositionDataTest, SourceAndPositionAreChecked) {
  TurHandle* h = Open("KEV2");
  ASSERT_NE(h, nullptr);
  std::int32_t value = 77;
  // Sources 0 and 3 lie just outside the valid 1 and 2, as positions 0 and 7 below lie just
  // outside the six holes.
  for (std::int32_t source : {0, 3}) {
    EXPECT_EQ(TurSetLensPosData(h, source, 5, "Mag", 1, &err), -1);
    EXPECT_EQ(LastErrorCode(), "3/3/17");
    EXPECT_EQ(TurGetLensPosData(h, source, 5, "Mag", &value, &err), -1);
    EXPECT_EQ(LastErrorCode(), "3/3/17");
  }
  for (std::int32_t position : {0, 7}) {
    EXPECT_EQ(TurSetLensPosData(h, 1, position, "Mag", 1, &err), -1);
    EXPECT_EQ(LastErrorCode(), "3/3/17");
    EXPECT_EQ(TurGetLensPosData(h, 1, position, "Mag", &value, &err), -1);
    EXPECT_EQ(LastErrorCode(), "3/3/17");
  }
  EXPECT_EQ(value, 77) << "a failed read leaves the value";
  TurClo(h, &err);

  h = Open("BASIC");
  ASSERT_NE(h, nullptr);
  for (const char* key : {"LmpSet", "FocLow", "FocDip", "TLContMeth", "TLPrefContMeth"}) {
    EXPECT_EQ(TurGetLensPosData(h, 1, 5, key, &value, &err), -1) << key;
    EXPECT_EQ(LastErrorCode(), "3/3/17");
  }
  TurClo(h, &err);
}

// Hole 5 has control value 2 and hole 2 has control value 5. With the two crossed like this, code
// that picked the row by hole number would change O5 instead of O2 and be caught.
TEST_F(PositionDataTest, DataFileRowsAreKeyedByControlValue) {
  TurHandle* h = Open("KEV2");
  ASSERT_NE(h, nullptr);
  // Hole 5 has control value 2: row O2, "Mag" is its fourth element.
  EXPECT_EQ(TurSetLensPosData(h, 1, 5, "Mag", 8, &err), 1);
  EXPECT_EQ(Element(2, 4), "8");
  EXPECT_EQ(Element(5, 4), "14") << "row O5 (hole 2) untouched";
  std::int32_t value = 0;
  EXPECT_EQ(TurGetLensPosData(h, 1, 2, "Mag", &value, &err), 1);
  EXPECT_EQ(value, 14);
  EXPECT_EQ(TurGetLensPosData(h, 1, 5, "HoleID", &value, &err), 1) << "any column reads";
  EXPECT_EQ(value, 5);
  EXPECT_EQ(TurGetLensPosData(h, 1, 5, "Nope", &value, &err), -1);
  EXPECT_EQ(LastError().number, 23);
  // The result names the source really used, so 1 for a call that asked for source 2 shows that
  // the file took the value.
  EXPECT_EQ(TurSetLensPosData(h, 2, 5, "Lens", 506777, &err), 1) << "Lens always goes to the file";
  EXPECT_EQ(Element(2, 3), "506777");
  EXPECT_EQ(TurSetLensPosData(h, 2, 5, "Step", 2, &err), 1) << "source 2 without server: the file";
  EXPECT_EQ(TurGetLensPosData(h, 2, 5, "Step", &value, &err), 1);
  EXPECT_EQ(value, 2);
  TurClo(h, &err);

  // Renames the ConTop column in a copy of the kit data. The spaces make the search match the
  // whole column name and are counted in the length of 8. The key itself stays valid for this
  // stand, so the write below fails on the missing column.
  std::string noConTop = kyrtest::kNosepieceData;
  noConTop.replace(noConTop.find(" ConTop "), 8, " Other ");
  WriteTurretKit("Turret=DEV COM1 0", "KEV2", noConTop);
  h = TurOpn("Turret", 0, &err);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(TurSetLensPosData(h, 1, 5, "ConTop", 1, &err), -1);
  const ErrorRecord rec = LastError();
  EXPECT_EQ(rec.number, 23);
  EXPECT_NE(std::string(rec.text).find("ConTop"), std::string::npos) << rec.text;
  TurClo(h, &err);
}

TEST_F(PositionDataTest, FailedFileWritesAreReported) {
  TurHandle* h = Open("UJO2");
  ASSERT_NE(h, nullptr);
  {
    kyrtest::WriteProtectedDir locked(DataDir());
    ASSERT_TRUE(locked.active()) << "no way to make writes fail here";
    EXPECT_EQ(TurSetLensPosData(h, 1, 5, "Mag", 8, &err), -1);
    EXPECT_EQ(LastErrorCode(), "3/3/36");
    EXPECT_EQ(TurSetLensPosDataCM(h, 1, 3, "FluoPos", 1, 2, 3, 4, 5, &err), -1);
    EXPECT_EQ(err, 1u);
    EXPECT_EQ(LastErrorCode(), "3/3/36");
  }
  EXPECT_EQ(Element(2, 4), "7");
  TurClo(h, &err);
}

// This stand takes a partial record in which the fields that are not meant hold -1. Mag and ConTop
// have their own fields, 1 and 9. Parf, LmpSet and FocDip share field 4 and are told apart by a
// negative code in field 1: Parf 1234 is sent as -2 in field 1 and 1234 in field 4.
TEST_F(PositionDataTest, MotorisedStandWritesOnlyTheKeysField) {
  TurHandle* h = Open("KEV2", 1);
  ASSERT_NE(h, nullptr);
  const struct {
    const char* key;
    std::int32_t value;
    const char* record;  // turret id, control value, fields 1 to 9
  } cases[] = {
      {"Mag", 7, "1,2,7,-1,-1,-1,-1,-1,-1,-1,-1"},
      {"Parf", 1234, "1,2,-2,-1,-1,1234,-1,-1,-1,-1,-1"},
      {"ConTop", 0, "1,2,-1,-1,-1,-1,-1,-1,-1,-1,0"},
      {"LmpSet", 99, "1,2,-3,-1,-1,99,-1,-1,-1,-1,-1"},
      {"FocDip", 5, "1,2,-5,-1,-1,5,-1,-1,-1,-1,-1"},
  };
  for (const auto& c : cases) {
    FakeReset();
    EXPECT_EQ(TurSetLensPosData(h, 2, 5, c.key, c.value, &err), 2) << c.key;
    EXPECT_EQ(Log(), "SetObjSettings(" + std::string(c.record) + ") 3\n") << c.key;
  }
  EXPECT_EQ(Element(2, 4), "7") << "the file keeps its value";

  FakeReset();
  // Failure 28 counts as not supported: the write goes to the file, returns 1 and leaves err at 0.
  // Failure 5 is reported as 3/2/5, with the server's number last, and the file keeps its 9.
  FakeSetFailure("SetObjSettings", 28);
  EXPECT_EQ(TurSetLensPosData(h, 2, 5, "Mag", 9, &err), 1) << "not supported: the file";
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(Element(2, 4), "9");
  FakeSetFailure("SetObjSettings", 5);
  EXPECT_EQ(TurSetLensPosData(h, 2, 5, "Mag", 10, &err), -1);
  EXPECT_EQ(LastErrorCode(), "3/2/5");
  EXPECT_EQ(Element(2, 4), "9");

  FakeReset();
  // With a turret id of 0 source 2 fails outright. There is no fall-back to the file, and the
  // empty log shows that the server was not called.
  kyr::Store(S().turId, 0);
  EXPECT_EQ(TurSetLensPosData(h, 2, 5, "Mag", 9, &err), -1);
  EXPECT_EQ(LastErrorCode(), "3/3/14");
  std::int32_t value = 0;
  EXPECT_EQ(TurGetLensPosData(h, 2, 5, "Mag", &value, &err), -1);
  EXPECT_EQ(LastErrorCode(), "3/3/14");
  EXPECT_EQ(Log(), "");
  TurClo(h, &err);
}

// BASIC gets a complete record, so a write first fetches the stand's nine fields and then replaces
// one. In the first example field 1 changes from 5 to 9 and the other eight, such as 45000 in
// field 4, go back as they came.
TEST_F(PositionDataTest, OtherStandsCompleteTheRecordFromTheStand) {
  TurHandle* h = Open("BASIC", 1);
  ASSERT_NE(h, nullptr);
  FakeSetAnswer("GetObjSettings", "5,1,1,45000,2,3,40,50,1");
  EXPECT_EQ(TurSetLensPosData(h, 2, 5, "Mag", 9, &err), 2);
  EXPECT_EQ(Log(),
            "GetObjSettings(1,2,0,0,0,0,0,0,0,0,0) 3\n"
            "SetObjSettings(1,2,9,1,1,45000,2,3,40,50,1) 3\n");

  FakeReset();
  // Parf goes straight into field 4 here, without the code in field 1 that KEV2 uses. As nothing
  // could be fetched, the other fields are sent as 0.
  FakeSetFailure("GetObjSettings", 28);
  EXPECT_EQ(TurSetLensPosData(h, 2, 5, "Parf", 44000, &err), 2) << "not supported: the record stays zero";
  EXPECT_NE(Log().find("SetObjSettings(1,2,0,0,0,44000,0,0,0,0,0) 3"), std::string::npos) << Log();

  FakeReset();
  // Unlike 28, failure 6 ends the call before SetObjSettings, so no incomplete record reaches the
  // stand.
  FakeSetFailure("GetObjSettings", 6);
  EXPECT_EQ(TurSetLensPosData(h, 2, 5, "Mag", 9, &err), -1);
  EXPECT_EQ(Log().find("SetObjSettings"), std::string::npos);
  TurClo(h, &err);
}

// The request marks the wanted field, and the result is taken from the same field of the answer.
// FieldDia asks with 1 in field 8. LmpSet and FocLow both use field 4 and differ by the code in
// it, 2 or 3, so both return 14.
TEST_F(PositionDataTest, StandReadsAskForTheKeysField) {
  TurHandle* h = Open("KEV2", 1);
  ASSERT_NE(h, nullptr);
  const struct {
    const char* key;
    const char* request;  // turret id, control value, fields 1 to 9
    std::int32_t value;
  } cases[] = {
      {"Mag", "1,2,1,0,0,0,0,0,0,0,0", 11},
      {"FieldDia", "1,2,0,0,0,0,0,0,0,1,0", 18},
      {"LmpSet", "1,2,0,0,0,2,0,0,0,0,0", 14},
      {"FocLow", "1,2,0,0,0,3,0,0,0,0,0", 14},
  };
  FakeSetAnswer("GetObjSettings", "11,12,13,14,15,16,17,18,19");
  for (const auto& c : cases) {
    FakeReset();
    // The nine fields hold 11 to 19, so the value that comes back names its field: 18 means field
    // 8.
    FakeSetAnswer("GetObjSettings", "11,12,13,14,15,16,17,18,19");
    std::int32_t value = 0;
    EXPECT_EQ(TurGetLensPosData(h, 2, 5, c.key, &value, &err), 2) << c.key;
    EXPECT_EQ(value, c.value) << c.key;
    EXPECT_EQ(Log(), "GetObjSettings(" + std::string(c.request) + ") 3\n") << c.key;
  }

  FakeReset();
  FakeSetFailure("GetObjSettings", 28);
  std::int32_t value = 0;
  EXPECT_EQ(TurGetLensPosData(h, 2, 5, "Mag", &value, &err), 1) << "not supported: the file";
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(value, 7);
  FakeSetFailure("GetObjSettings", 6);
  value = 55;
  EXPECT_EQ(TurGetLensPosData(h, 2, 5, "Mag", &value, &err), -1);
  EXPECT_EQ(value, 55);

  FakeReset();
  EXPECT_EQ(TurGetLensPosData(h, 2, 5, "Lens", &value, &err), 1);
  EXPECT_EQ(value, 731005);
  EXPECT_EQ(Log(), "") << "Lens is never asked from the stand";
  TurClo(h, &err);
}

TEST_F(PositionDataTest, ContrastMethodDataInTheFile) {
  TurHandle* h = Open("KEV2");
  ASSERT_NE(h, nullptr);
  std::int32_t v[5] = {};
  // KEV2 lacks the contrast methods. The 28 in this code is the library's own number: mode 0 has
  // no server, so it is not the not-supported failure of the stand tests.
  EXPECT_EQ(TurSetLensPosDataCM(h, 1, 1, "FluoPos", 1, 2, 3, 4, 5, &err), -1);
  EXPECT_EQ(LastErrorCode(), "3/3/28");
  EXPECT_EQ(TurGetLensPosDataCM(h, 1, 1, "FluoPos", &v[0], &v[1], &v[2], &v[3], &v[4], &err), -1);
  EXPECT_EQ(LastErrorCode(), "3/3/28");
  TurClo(h, &err);

  h = Open("UJO2");
  ASSERT_NE(h, nullptr);
  // A missing entry is not an error: the read succeeds and sets the five outputs to -1.
  EXPECT_EQ(TurGetLensPosDataCM(h, 1, 3, "ApDiaPosTL", &v[0], &v[1], &v[2], &v[3], &v[4], &err), 1);
  for (std::int32_t x : v) EXPECT_EQ(x, -1) << "never written";
  kyr::Store(S().standSetupChg, 0);
  EXPECT_EQ(TurSetLensPosDataCM(h, 1, 3, "ApDiaPosTL", 10, -20, 30, 40, 2147483647, &err), 1);
  EXPECT_NE(DataText().find("Adp3=10,-20,30,40,2147483647"), std::string::npos);
  EXPECT_EQ(kyr::Load(S().standSetupChg), 2);
  EXPECT_EQ(TurGetLensPosDataCM(h, 2, 3, "ApDiaPosTL", &v[0], &v[1], &v[2], &v[3], &v[4], &err), 1)
      << "source 2 without server reads the file";
  EXPECT_EQ(v[1], -20);
  EXPECT_EQ(v[4], 2147483647);

  const struct {
    std::int32_t source;
    std::int32_t position;
    const char* key;
  } refused[] = {{1, 7, "FluoPos"}, {1, 0, "FluoPos"}, {3, 1, "FluoPos"}, {1, 1, "Fluo"}, {1, 1, nullptr}};
  for (const auto& r : refused) {
    EXPECT_EQ(TurSetLensPosDataCM(h, r.source, r.position, r.key, 1, 2, 3, 4, 5, &err), -1);
    EXPECT_EQ(LastErrorCode(), "3/3/17");
    EXPECT_EQ(TurGetLensPosDataCM(h, r.source, r.position, r.key, &v[0], &v[1], &v[2], &v[3], &v[4], &err), -1);
    EXPECT_EQ(LastErrorCode(), "3/3/17");
  }
  TurClo(h, &err);

  // A short entry fills only the values it has.
  std::string data = kyrtest::kNosepieceData;
  data.replace(data.find("TurretID=1"), 10, "TurretID=1\nLmp2=7,8");
  WriteTurretKit("Turret=DEV COM1 0", "UJO2", data);
  h = TurOpn("Turret", 0, &err);
  ASSERT_NE(h, nullptr);
  // The presets tell untouched outputs from filled ones. The entry 7,8 sets the first two and
  // leaves the rest, whereas a missing entry would give -1 in all five.
  std::int32_t w[5] = {0, 0, 33, 44, 55};
  EXPECT_EQ(TurGetLensPosDataCM(h, 1, 2, "LampValue", &w[0], &w[1], &w[2], &w[3], &w[4], &err), 1);
  EXPECT_EQ(w[0], 7);
  EXPECT_EQ(w[1], 8);
  EXPECT_EQ(w[2], 33);
  EXPECT_EQ(w[4], 55);
  TurClo(h, &err);
}

TEST_F(PositionDataTest, ContrastMethodDataOnTheStand) {
  TurHandle* h = Open("UJO2", 1);
  ASSERT_NE(h, nullptr);
  // The five values take fields 3 to 7, field 1 carries the key's code, here -10, and the unused
  // fields stay -1.
  EXPECT_EQ(TurSetLensPosDataCM(h, 2, 3, "ICTurPosCoarse", 1, 2, 3, 4, 5, &err), 2);
  EXPECT_EQ(Log(), "SetObjSettings(1,3,-10,-1,1,2,3,4,5,-1,-1) 3\n");
  FakeSetFailure("SetObjSettings", 28);
  EXPECT_EQ(TurSetLensPosDataCM(h, 2, 3, "ICTurPosCoarse", 1, 2, 3, 4, 5, &err), -1) << "no fall-back here";

  FakeReset();
  // The results are read from fields 3 to 7, so 21 to 25 must come back, while the request marks
  // the key with 13 in field 4. The call returns 1 although the stand answers, so it is the log
  // that shows the server was asked.
  FakeSetAnswer("GetObjSettings", "0,0,21,22,23,24,25,0,0");
  std::int32_t v[5] = {};
  EXPECT_EQ(TurGetLensPosDataCM(h, 2, 4, "LampValue", &v[0], &v[1], &v[2], &v[3], &v[4], &err), 1);
  EXPECT_EQ(Log(), "GetObjSettings(1,4,0,0,0,13,0,0,0,0,0) 3\n");
  EXPECT_EQ(v[0], 21);
  EXPECT_EQ(v[4], 25);
  FakeSetFailure("GetObjSettings", 28);
  EXPECT_EQ(TurGetLensPosDataCM(h, 2, 4, "LampValue", &v[0], &v[1], &v[2], &v[3], &v[4], &err), -1);

  FakeReset();
  EXPECT_EQ(TurSetLensPosDataCM(h, 1, 4, "PolarizerTL", 5, 4, 3, 2, 1, &err), 1);
  EXPECT_EQ(Log(), "") << "source 1 stays in the file";
  EXPECT_NE(DataText().find("Ptl4=5,4,3,2,1"), std::string::npos);
  TurClo(h, &err);
}

}  // namespace
