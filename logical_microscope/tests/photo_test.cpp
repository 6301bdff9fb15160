// The photo unit: fixed answers without a server, the pass-through of
// every tag to a bound server, and the exports that always return 1.
#include <gmock/gmock.h>

#include <filesystem>
#include <functional>

#include "logical_microscope/tests/fixtures/fake_flo_trd_pho.h"
#include "logical_microscope/tests/kyr_test_kit.h"
#include "platform/dynload.h"

namespace {

using ::testing::HasSubstr;

class PhoTest : public kyrtest::KitTest {
 protected:
  // Mode 0 runs without a server; mode 1 binds the fake server through the tags listed in
  // fake.api. The argument omit leaves one tag out of that map, and global replaces the lines
  // under [PhotoGlobal]. The handle goes into the member that TearDown closes, so a test that
  // opens again must first close a handle it got.
  PhoHandle* Open(int mode, const std::string& omit = "", const std::string& global = "Description=Photo unit\n") {
    WriteKit("Photo=PER COM2 " + std::to_string(mode));
    kit.WriteFile("mic/data.ini", "[PhotoGlobal]\n" + global + "\n[PhotoOper]\n");
    kit.WriteFile("mic/fake.api",
                  kyrtest::FakeApi() + kyrtest::FakeApiLines(qz::server::photo::kTags, "FakePho", omit));
    handle = PhoOpn("Photo", mode, &err);
    return handle;
  }
  void TearDown() override {
    if (handle != nullptr) PhoClo(handle, &err);
  }
  PhoHandle* handle = nullptr;
};

// Wraps one export with fixed arguments so that a list of them can run in a loop. The name in call
// must be the server's tag, because the tests use it to set the fake's result and to find the call
// in the log. The result is a double since DefSens and PcMess can give fractions; the integer
// results convert exactly.
struct Answer {
  const char* call;
  std::function<double(PhoHandle*, std::uint32_t*)> run;
  double withoutServer;
};

// One entry per export with a plain result: its fixed answer without a server.
std::vector<Answer> PlainAnswers() {
  // This list is used twice: without a server against withoutServer, and with one against the
  // value set in the fake. Exports that fill the caller's variables or buffers have tests of their
  // own, since one number cannot describe their result.
  return {
      {"VoskIni", [](PhoHandle* h, std::uint32_t* e) { return PhoVoskIni(h, e); }, 1},
      {"DataCor", [](PhoHandle* h, std::uint32_t* e) { return PhoDataCor(h, 5, e); }, 1},
      {"DataCtl", [](PhoHandle* h, std::uint32_t* e) { return PhoDataCtl(h, 5, e); }, 1},
      {"Data8", [](PhoHandle* h, std::uint32_t* e) { return PhoData8(h, "12345678", e); }, 1},
      {"Data32", [](PhoHandle* h, std::uint32_t* e) { return PhoData32(h, "text", e); }, 1},
      {"AsaStat", [](PhoHandle* h, std::uint32_t* e) { return PhoAsaStat(h, e); }, 135},
      {"RewindMode", [](PhoHandle* h, std::uint32_t* e) { return PhoRewindMode(h, 1, e); }, 1},
      {"DefBelst", [](PhoHandle* h, std::uint32_t* e) { return PhoDefBelst(h, 1, e); }, 1},
      {"DefMfb", [](PhoHandle* h, std::uint32_t* e) { return PhoDefMfb(h, 1, e); }, 1},
      {"AnzMfb", [](PhoHandle* h, std::uint32_t* e) { return PhoAnzMfb(h, 1, e); }, 1},
      {"DefTime", [](PhoHandle* h, std::uint32_t* e) { return PhoDefTime(h, 250, e); }, 1},
      {"StartExpo", [](PhoHandle* h, std::uint32_t* e) { return PhoStartExpo(h, e); }, 1},
      {"PostExpo", [](PhoHandle* h, std::uint32_t* e) { return PhoPostExpo(h, e); }, 1},
      {"PreExpo", [](PhoHandle* h, std::uint32_t* e) { return PhoPreExpo(h, e); }, 1},
      {"StopExpo", [](PhoHandle* h, std::uint32_t* e) { return PhoStopExpo(h, e); }, 100},
      {"ContiMess", [](PhoHandle* h, std::uint32_t* e) { return PhoContiMess(h, 1, e); }, 1},
      {"TimeStat", [](PhoHandle* h, std::uint32_t* e) { return PhoTimeStat(h, e); }, 53},
      {"Status", [](PhoHandle* h, std::uint32_t* e) { return PhoStatus(h, e); }, 0},
      {"PosPrism", [](PhoHandle* h, std::uint32_t* e) { return PhoPosPrism(h, 2, e); }, 1},
      {"PosShutter", [](PhoHandle* h, std::uint32_t* e) { return PhoPosShutter(h, 2, 3, e); }, 100},
      {"SetLED", [](PhoHandle* h, std::uint32_t* e) { return PhoSetLED(h, 2, 1, e); }, 1},
      {"PhotoInt", [](PhoHandle* h, std::uint32_t* e) { return PhoPhotoInt(h, 1, e); }, 1},
      {"Set3200", [](PhoHandle* h, std::uint32_t* e) { return PhoSet3200(h, 1, e); }, 1},
      {"LFMirror", [](PhoHandle* h, std::uint32_t* e) { return PhoLFMirror(h, 1, e); }, 1},
      {"HardStatus", [](PhoHandle* h, std::uint32_t* e) { return PhoHardStatus(h, e); }, 0},
      {"DefCor", [](PhoHandle* h, std::uint32_t* e) { return PhoDefCor(h, 1, e); }, 1},
      {"DefFrame", [](PhoHandle* h, std::uint32_t* e) { return PhoDefFrame(h, 1, e); }, 1},
      {"DefAsa", [](PhoHandle* h, std::uint32_t* e) { return PhoDefAsa(h, 100, e); }, 1},
      {"DefSsf", [](PhoHandle* h, std::uint32_t* e) { return PhoDefSsf(h, 1, e); }, 1},
      {"DefProg", [](PhoHandle* h, std::uint32_t* e) { return PhoDefProg(h, 1, e); }, 1},
      {"SysStore", [](PhoHandle* h, std::uint32_t* e) { return PhoSysStore(h, 1, 9, e); }, 1},
      {"SysRecall", [](PhoHandle* h, std::uint32_t* e) { return PhoSysRecall(h, 1, e); }, 0},
      {"DefSens", [](PhoHandle* h, std::uint32_t* e) { return PhoDefSens(h, 2, 0.5, e); }, 1.0},
      {"SetCode", [](PhoHandle* h, std::uint32_t* e) { return PhoSetCode(h, 7, e); }, 1},
      {"ComTest", [](PhoHandle* h, std::uint32_t* e) { return PhoComTest(h, "ping", e); }, 1},
      {"Baudrate", [](PhoHandle* h, std::uint32_t* e) { return PhoBaudrate(h, 96, e); }, 1},
      {"GetCode", [](PhoHandle* h, std::uint32_t* e) { return PhoGetCode(h, e); }, 0},
      {"FilmStore", [](PhoHandle* h, std::uint32_t* e) { return PhoFilmStore(h, 5, 3, 7, "X", e); }, 1},
      {"MessPrg", [](PhoHandle* h, std::uint32_t* e) { return PhoMessPrg(h, e); }, 1},
      {"FbTst", [](PhoHandle* h, std::uint32_t* e) { return PhoFbTst(h, e); }, 135},
      {"MbTst", [](PhoHandle* h, std::uint32_t* e) { return PhoMbTst(h, e); }, 135},
      {"BlenStat", [](PhoHandle* h, std::uint32_t* e) { return PhoBlenStat(h, e); }, 135},
      {"PcMess", [](PhoHandle* h, std::uint32_t* e) { return PhoPcMess(h, 4, e); }, 1.0},
      {"MessPrg1", [](PhoHandle* h, std::uint32_t* e) { return PhoMessPrg1(h, e); }, 1},
      {"MessPrg2", [](PhoHandle* h, std::uint32_t* e) { return PhoMessPrg2(h, e); }, 1},
      {"PhotoRef", [](PhoHandle* h, std::uint32_t* e) { return PhoPhotoRef(h, e); }, 1},
      {"DefLamp", [](PhoHandle* h, std::uint32_t* e) { return PhoDefLamp(h, 1, e); }, 1},
  };
}

// The exports that return 1 whatever the server gave.
std::vector<Answer> AlwaysOne() {
  // Kept apart from PlainAnswers because the pass-through test expects the server's 42, which
  // these exports would not return. Without a server both lists are checked in the same way.
  return {
      {"KalZoom", [](PhoHandle* h, std::uint32_t* e) { return PhoKalZoom(h, 2, e); }, 1},
      {"KalSpot", [](PhoHandle* h, std::uint32_t* e) { return PhoKalSpot(h, e); }, 1},
      {"SevU", [](PhoHandle* h, std::uint32_t* e) { return PhoSevU(h, 2, e); }, 1},
      {"DefRef", [](PhoHandle* h, std::uint32_t* e) { return PhoDefRef(h, 2, e); }, 1},
      {"PosSevFilm", [](PhoHandle* h, std::uint32_t* e) { return PhoPosSevFilm(h, 2, e); }, 1},
      {"PosFb1", [](PhoHandle* h, std::uint32_t* e) { return PhoPosFb1(h, 2, e); }, 1},
      {"PosFb2", [](PhoHandle* h, std::uint32_t* e) { return PhoPosFb2(h, 2, e); }, 1},
      {"PosMb1", [](PhoHandle* h, std::uint32_t* e) { return PhoPosMb1(h, 2, e); }, 1},
      {"PosMb2", [](PhoHandle* h, std::uint32_t* e) { return PhoPosMb2(h, 2, e); }, 1},
      {"Blenden", [](PhoHandle* h, std::uint32_t* e) { return PhoBlenden(h, 2, e); }, 1},
  };
}

TEST_F(PhoTest, FixedAnswersWithoutServer) {
  ASSERT_NE(Open(0), nullptr);
  for (const auto& list : {PlainAnswers(), AlwaysOne()}) {
    for (const Answer& a : list) {
      // Set before each call so that the call has to clear the flag itself; otherwise the 0 left
      // by the previous one would hide a missing reset.
      err = 7;
      EXPECT_EQ(a.run(handle, &err), a.withoutServer) << a.call;
      EXPECT_EQ(err, 0u) << a.call;
    }
  }
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(PhoGetHardwareMode(handle, &err), 0);
}

// The wind mode lives in the shared state, not in the handle. PhoWind stores 3 and PhoStatCamO
// answers 200 + 3 = 203. The child opens its own handle, sets no mode and still reads 203, which
// it hands back as 3; 99 would mean that its open failed.
TEST_F(PhoTest, WindModeIsSharedByAllProcesses) {
  ASSERT_NE(Open(0), nullptr);
  PhoWind(handle, 3, &err);
  EXPECT_EQ(PhoStatCamO(handle, &err), 203);
  const int status = qztest::RunInChild([] {
    std::uint32_t childErr = 0;
    PhoHandle* other = PhoOpn("Photo", 0, &childErr);
    return other != nullptr ? PhoStatCam(other, &childErr) - 200 : 99;
  });
  EXPECT_EQ(status, 3);
}

TEST_F(PhoTest, OutputsWithoutServer) {
  ASSERT_NE(Open(0), nullptr);
  // Nothing fills the two outputs without a server, yet the call returns 1. With both values kept,
  // x * 10 + y is -30 - 4 = -34.
  std::int32_t x = -3, y = -4;
  EXPECT_EQ(PhoAlignSpot(handle, &x, &y, &err), 1);
  EXPECT_EQ(x * 10 + y, -34) << "left as the caller set them";

  char text[40];
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(PhoEpromChk(handle, text, sizeof text, &err), 1);
  EXPECT_STREQ(text, "1234 1234 999 V9.99 29.02.99");
  std::memset(text, 'x', sizeof text);
  // The size counts the terminating zero, so 6 leaves room for five characters and the text ends
  // after the space. The x fill makes a write past the end visible: text[6] is the first byte
  // outside the given size. In the same way size 4 cuts V000.000 to V00.
  EXPECT_EQ(PhoEpromChk(handle, text, 6, &err), 1);
  EXPECT_STREQ(text, "1234 ") << "cut to the buffer";
  EXPECT_EQ(text[6], 'x');
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(PhoEpromSens(handle, text, 4, &err), 1);
  EXPECT_STREQ(text, "V00");
  EXPECT_EQ(PhoEpromSens(handle, text, sizeof text, &err), 1);
  EXPECT_STREQ(text, "V000.000");

  std::int32_t value = 0, sensitivity = 0;
  // PhoFilmRecall gets no buffer size, so the caller must provide enough room: the name expected
  // here needs 17 characters and the terminating zero.
  char film[20] = {};
  EXPECT_EQ(PhoFilmRecall(handle, 1, &value, &sensitivity, film, &err), 1);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(sensitivity, 20);
  EXPECT_STREQ(film, "Agfachrome RSX 50");
}

TEST_F(PhoTest, FixedExposureProgramsWithoutServer) {
  ASSERT_NE(Open(0), nullptr);
  char name[33] = {}, field[9] = {};
  std::int32_t n[35];
  // No result expected below is -1, so an output that a call skips shows up. PhoPCRecall fills 26
  // values, n[0] to n[25], and n[26] must still be -1 after it.
  std::fill(std::begin(n), std::end(n), -1);
  EXPECT_EQ(PhoPCRecall(handle, name, field, &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8], &n[9],
                        &n[10], &n[11], &n[12], &n[13], &n[14], &n[15], &n[16], &n[17], &n[18], &n[19], &n[20],
                        &n[21], &n[22], &n[23], &n[24], &n[25], &err),
            1);
  EXPECT_STREQ(name, "Test 32");
  EXPECT_STREQ(field, "Test 8");
  const std::vector<std::int32_t> program(n, n + 26);
  std::vector<std::int32_t> expected(26, 0);
  expected[0] = expected[1] = 100;
  expected[9] = 25;
  EXPECT_EQ(program, expected);
  EXPECT_EQ(n[26], -1);

  EXPECT_EQ(PhoPCRecall2(handle, name, field, &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8], &n[9],
                         &n[10], &n[11], &n[12], &n[13], &n[14], &n[15], &n[16], &n[17], &n[18], &n[19], &n[20],
                         &n[21], &n[22], &n[23], &n[24], &n[25], &n[26], &n[27], &n[28], &n[29], &n[30], &n[31],
                         &n[32], &n[33], &n[34], &err),
            1);
  // The longer program is not the short one with nine values added: the 25 moves from index 9 to
  // 13, and indexes 2, 3 and 12 are set as well. As n still holds the first result, the second
  // call must also write its zeros, for example over the old 25 at index 9.
  std::vector<std::int32_t> expected2(35, 0);
  expected2[0] = expected2[1] = 100;
  expected2[2] = 2;
  expected2[3] = 1;
  expected2[12] = 1;
  expected2[13] = 25;
  EXPECT_EQ(std::vector<std::int32_t>(n, n + 35), expected2);
}

TEST_F(PhoTest, DescriptionFromTheDataFile) {
  ASSERT_NE(Open(0, "", "Description=Photo unit 35 mm\n"), nullptr);
  // Ten bytes hold nine characters and the terminating zero, so the text is cut to Photo uni. On
  // success the call returns the caller's own buffer.
  char buf[10] = {};
  EXPECT_EQ(PhoGetDescription(handle, buf, sizeof buf, &err), buf);
  EXPECT_STREQ(buf, "Photo uni");
  // Closed here because the next Open puts its handle into the same member and the first one would
  // be lost.
  PhoClo(handle, &err);
  ASSERT_NE(Open(0, "", "Other=1\n"), nullptr) << "the open reads no data keys";
  // The missing key shows up when it is asked for: the call returns null, sets the flag and
  // records number 13 with the key's name in the text.
  EXPECT_EQ(PhoGetDescription(handle, buf, sizeof buf, &err), nullptr);
  EXPECT_EQ(err, 1u);
  const ErrorRecord rec = LastError();
  EXPECT_EQ(rec.module, 11);
  EXPECT_EQ(rec.number, 13);
  EXPECT_THAT(rec.text, HasSubstr("Description"));
}

// ---------------------------------------------------------------- with a server

TEST_F(PhoTest, EveryTagIsRequired) {
  // One missing tag is enough to refuse the open, with number 9, and the check comes before the
  // server's own Open is called. Each attempt gives null, so the test can open three times without
  // closing anything.
  EXPECT_EQ(Open(1, "DefLamp"), nullptr);
  EXPECT_EQ(err, 1u);
  const ErrorRecord rec = LastError();
  EXPECT_EQ(rec.module, 11);
  EXPECT_EQ(rec.number, 9);
  EXPECT_EQ(Log(), "") << "the server is not opened";
  EXPECT_EQ(Open(1, "VoskIni"), nullptr);
  EXPECT_EQ(Open(1, "PCRecall2"), nullptr);
}

TEST_F(PhoTest, ServerResultsArePassedThrough) {
  ASSERT_NE(Open(1), nullptr) << LastError().text;
  EXPECT_THAT(Log(), HasSubstr("Open(Photo) 11"));
  for (const Answer& a : PlainAnswers()) {
    // None of the fixed answers in the list is 42, so getting it back proves that the server was
    // asked. DefSens and PcMess return the fake's 10.5, whatever result is set here.
    FakeSetResult(a.call, 42);
    const double expected = std::string(a.call) == "DefSens" || std::string(a.call) == "PcMess" ? 10.5 : 42;
    EXPECT_EQ(a.run(handle, &err), expected) << a.call;
    // The bracket ends the name, so an entry for MessPrg1 cannot pass for a call of MessPrg.
    EXPECT_THAT(Log(), HasSubstr(std::string(a.call) + "(")) << a.call;
  }
  EXPECT_THAT(Log(), HasSubstr("PosShutter(2,3) 11"));
  EXPECT_THAT(Log(), HasSubstr("DefSens(2,0.5) 11"));
  EXPECT_THAT(Log(), HasSubstr("FilmStore(5,3,7,X) 11"));
  EXPECT_THAT(Log(), HasSubstr("Data8(12345678) 11"));

  // With a server PhoStatCam returns the server's answer unchanged, 7 and not 200 + 4. PhoWind
  // still stores the mode in the shared state, where a process that runs without a server finds
  // it.
  FakeSetResult("StatCam", 7);
  PhoWind(handle, 4, &err);
  EXPECT_THAT(Log(), HasSubstr("Wind(4) 11"));
  EXPECT_EQ(PhoStatCam(handle, &err), 7) << "the server answers";
  EXPECT_EQ(kyr::Load(kyr::Shared().photoWindMode), 4) << "stored with a server too";

  FakeSetAnswer("AlignSpot", "12,34");
  std::int32_t x = 0, y = 0;
  PhoAlignSpot(handle, &x, &y, &err);
  // Both outputs and their order are checked at once: 12 * 100 + 34 is 1234, while swapped values
  // would give 3412.
  EXPECT_EQ(x * 100 + y, 1234);
  FakeSetAnswer("EpromChk", "V2.00");
  char text[16] = {};
  PhoEpromChk(handle, text, sizeof text, &err);
  EXPECT_STREQ(text, "V2.00");
  EXPECT_THAT(Log(), HasSubstr("EpromChk(16) 11"));
}

TEST_F(PhoTest, ExposureProgramsArePassedThrough) {
  ASSERT_NE(Open(1), nullptr);
  std::int32_t v[35];
  // The numbers 1 to 35 give each argument its own value, so two swapped arguments would show in
  // the log. PhoPCStore takes the first 26 and PhoPCStore2 all 35; for the longer call only the
  // end of the list is compared.
  for (int i = 0; i < 35; ++i) v[i] = i + 1;
  PhoPCStore(handle, "Prog", "F", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12],
             v[13], v[14], v[15], v[16], v[17], v[18], v[19], v[20], v[21], v[22], v[23], v[24], v[25], &err);
  EXPECT_THAT(Log(), HasSubstr("PCStore(Prog,F,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26) 11"));
  PhoPCStore2(handle, "P2", "G", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12],
              v[13], v[14], v[15], v[16], v[17], v[18], v[19], v[20], v[21], v[22], v[23], v[24], v[25], v[26], v[27],
              v[28], v[29], v[30], v[31], v[32], v[33], v[34], &err);
  EXPECT_THAT(Log(), HasSubstr(",33,34,35) 11"));

  // Three values are enough to check the order: 900 + 80 + 7 is 987. The text srv comes from the
  // fake server, not from this answer.
  FakeSetAnswer("PCRecall2", "9,8,7");
  std::int32_t n[35] = {};
  char name[33] = {}, field[9] = {};
  PhoPCRecall2(handle, name, field, &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8], &n[9], &n[10],
               &n[11], &n[12], &n[13], &n[14], &n[15], &n[16], &n[17], &n[18], &n[19], &n[20], &n[21], &n[22], &n[23],
               &n[24], &n[25], &n[26], &n[27], &n[28], &n[29], &n[30], &n[31], &n[32], &n[33], &n[34], &err);
  EXPECT_EQ(n[0] * 100 + n[1] * 10 + n[2], 987);
  EXPECT_STREQ(name, "srv");
}

TEST_F(PhoTest, AlwaysOneReportsServerFailuresInTheFlagOnly) {
  ASSERT_NE(Open(1), nullptr);
  for (const Answer& a : AlwaysOne()) {
    // The server reports both a result of 0 and failure 820, and the export still returns 1. A
    // caller who tests only the result misses the failure and has to look at err.
    FakeSetResult(a.call, 0);
    FakeSetFailure(a.call, 820);
    EXPECT_EQ(a.run(handle, &err), 1) << a.call;
    EXPECT_EQ(err, 1u) << a.call;
    EXPECT_THAT(Log(), HasSubstr(std::string(a.call) + "(")) << a.call;
  }
  PhoClo(handle, &err);
  // Cleared so that TearDown does not close the handle a second time.
  handle = nullptr;
  EXPECT_THAT(Log(), HasSubstr("Close() 11"));
}

// ---------------------------------------------------------------- ordinals

TEST(FamilyOrdinals, BindTheirExports) {
  // The addresses can match only if the library loaded by name is the one this test is linked
  // with; a second copy would have its exports at other addresses.
  plat::HModule library = plat::LoadLibrary("QZ_KYR.so");
  ASSERT_NE(library, nullptr);
  // Programs that bind by number depend on these pairs, so an export must keep its ordinal when
  // others are added. The table is a sample of the Flo, Trd and Pho exports plus KyrGetMagn.
  const struct {
    std::int32_t ordinal;
    void* address;
  } table[] = {
      {916, reinterpret_cast<void*>(&FloOpn)},          {925, reinterpret_cast<void*>(&FloGetShutterMode)},
      {918, reinterpret_cast<void*>(&FloAdvancedOrviaFilterNameHandling)},
      {1015, reinterpret_cast<void*>(&TrdOpn)},         {1012, reinterpret_cast<void*>(&TrdGetNumAp)},
      {1032, reinterpret_cast<void*>(&TrdSetPolarizerPos)},
      {1247, reinterpret_cast<void*>(&PhoOpn)},         {1248, reinterpret_cast<void*>(&PhoClo)},
      {1200, reinterpret_cast<void*>(&PhoGetDescription)}, {1234, reinterpret_cast<void*>(&PhoPhotoRef)},
      {1249, reinterpret_cast<void*>(&PhoDefProg)},     {1262, reinterpret_cast<void*>(&PhoBlenden)},
      {1274, reinterpret_cast<void*>(&PhoPCRecall2)},   {1275, reinterpret_cast<void*>(&PhoPCStore2)},
      {1276, reinterpret_cast<void*>(&PhoDefLamp)},     {6, reinterpret_cast<void*>(&KyrGetMagn)},
  };
  for (const auto& entry : table) {
    EXPECT_EQ(plat::GetProcAddressByOrdinal(library, entry.ordinal), entry.address) << entry.ordinal;
  }
  // These numbers lie within the range of the Pho ordinals, but a lookup must give null and not a
  // neighbouring export.
  for (std::int32_t unused : {1218, 1219, 1222, 1232, 1235}) {
    EXPECT_EQ(plat::GetProcAddressByOrdinal(library, unused), nullptr) << unused;
  }
  plat::FreeLibrary(library);
}

// ---------------------------------------------------------------- demo kit

TEST(PhoDemoKit, OpensThePhotoUnitInDemoMode) {
  qztest::TestEnv env;
  kyrtest::IsolatedSharedState sharedState;
  const std::string root = env.dir().Path("kit");
  // The test runs on a copy in its own directory, so whatever is written to the kit while the unit
  // is open does not reach the source kit.
  std::filesystem::copy(QZ_DEMO_KIT_DIR, root, std::filesystem::copy_options::recursive);
  ASSERT_TRUE(qztest::TempKit::SetRegistry(root.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
  std::uint32_t err = 0;
  PhoHandle* h = PhoOpn("Photo", 0, &err);
  ASSERT_NE(h, nullptr);
  char buf[64] = {};
  EXPECT_NE(PhoGetDescription(h, buf, sizeof buf, &err), nullptr);
  EXPECT_EQ(PhoStopExpo(h, &err), 100);
  PhoClo(h, &err);
  EXPECT_EQ(err, 0u);
}

}  // namespace
