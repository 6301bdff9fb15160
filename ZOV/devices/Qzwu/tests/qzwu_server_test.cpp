// Qzwu.so on the simulated photo unit: open and close, every export's exact
// command line (or its refusal before anything is sent), the acknowledge
// the commands without an answer wait for in every mode, the exposure
// program and film data through the unit, the answers shorter or other
// than expected, and the conformance of the server map.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/devices/Qzwu/qzwu.h"
#include "ZOV/server_test_rigs/garbled_replies.h"
#include "ZOV/server_test_rigs/late_reply.h"
#include "ZOV/server_test_rigs/reply_numbers.h"
#include "ZOV/server_test_rigs/unit_server.h"
#include "logical_microscope/conformance/server_conformance.h"
#include "platform/dynload.h"
#include "platform/ini.h"

namespace {

using Lines = std::vector<std::string>;
using Program = std::array<std::int32_t, 26>;
using qzservertest::UnitServer;

// Passed as the type id in the export calls. An error record carries the caller's id back as its
// module, as the open with id 5 below shows.
constexpr std::int32_t kPhoto = 11;
// The photo unit on COM1 as "Photo", on Qzwu with the demo kit's map.
const qzservertest::UnitKit kPhotoKit{"qzwu", "Qzwu.so", "Photo", "UNI QZWU S KitServer PhotoGlobal PhotoOper",
                                      "mic/photo.dat", "qzwu.api"};

// Tests on this fixture don't open the link themselves: the base class is given the names of the
// open and close exports. It also supplies the unit, the flag and error record that calls write
// to, and the helpers Clear and ExpectError.
class QzwuTest : public qzservertest::UnitServerTest {
 protected:
  QzwuTest() : UnitServerTest(kPhotoKit, kPhoto, "QzwuOpen", "QzwuClose") {}

  // Spreads the array over the 26 separate number arguments of the export, in order, so a test can
  // build and compare a program as one value.
  std::int32_t Store(const char* name, const char* field, const Program& n) {
    return store(name, field, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9], n[10], n[11], n[12],
                 n[13], n[14], n[15], n[16], n[17], n[18], n[19], n[20], n[21], n[22], n[23], n[24], n[25], kPhoto,
                 &flag, &record);
  }
  // Passes the address of each element, so the export writes straight into n. Whatever a failed
  // recall doesn't fill keeps the value the test put there, which the tests of partial answers
  // depend on.
  std::int32_t Recall(char* name, char* field, Program& n) {
    return recall(name, field, &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8], &n[9], &n[10], &n[11],
                  &n[12], &n[13], &n[14], &n[15], &n[16], &n[17], &n[18], &n[19], &n[20], &n[21], &n[22], &n[23],
                  &n[24], &n[25], kPhoto, &flag, &record);
  }

  // Looked up while the fixture is constructed. The unit belongs to the base class and so exists
  // before these members. The types follow the declarations in the header, so a changed signature
  // fails to compile in Store and Recall.
  decltype(&QzwuPCStore) store = SERVER_EXPORT(unit, QzwuPCStore);
  decltype(&QzwuPCRecall) recall = SERVER_EXPORT(unit, QzwuPCRecall);
};

// Works on a unit of its own instead of the fixture, because it counts opens and closes from the
// first one.
TEST(QzwuOpenTest, OpensTheLinkWithTheUnitsTagAndClosesIt) {
  // The data file names a rate of 19200, yet the first open is expected to send nothing but the
  // probe.
  UnitServer unit(kPhotoKit, "Timeout=300\nServerOprBaudrate=19200\n");
  ASSERT_TRUE(unit.running());
  auto open = SERVER_EXPORT(unit, QzwuOpen);
  auto close = SERVER_EXPORT(unit, QzwuClose);
  auto openCount = SERVER_EXPORT(unit, QzwuGetOpenCount);
  std::uint32_t flag = 0;
  ErrorRecord record{};
  ASSERT_EQ(open("Photo", kPhoto, &flag, &record), 1) << record.text;
  EXPECT_EQ(unit.HostLines(), Lines{"  "}) << "the probe only: the unit keeps its rate";
  EXPECT_EQ(open("Photo", kPhoto, &flag, &record), 1);
  // Flag and record may be null here: the count is returned without them.
  EXPECT_EQ(openCount(kPhoto, nullptr, nullptr), 2);
  EXPECT_EQ(unit.HostLines().size(), 1u) << "a later open sends nothing";
  // Each close gives the users that remain: two opens, then 1, then 0. A further close stays at 0
  // and raises no error, so the count can't go below zero.
  EXPECT_EQ(close(kPhoto, &flag, &record), 1) << "one user left on the port";
  EXPECT_EQ(close(kPhoto, &flag, &record), 0);
  EXPECT_EQ(unit.HostLines().size(), 1u) << "nothing at the last close";
  EXPECT_EQ(openCount(kPhoto, nullptr, nullptr), 0);
  EXPECT_EQ(close(kPhoto, &flag, &record), 0) << "a closed link only reports its users";
  EXPECT_EQ(flag, 0u);

  // A component without a port: error 1/517 with its name, nothing sent.
  EXPECT_EQ(open("NoPort", 5, &flag, &record), 0);
  EXPECT_EQ(record.errClass, qz::kClassPort);
  EXPECT_EQ(record.number, qz::kErrPortNameUndefined);
  EXPECT_STREQ(record.text, "Port name is undefined for component NoPort.");
  EXPECT_EQ(record.module, 5);
  EXPECT_EQ(unit.HostLines().size(), 1u);
}

// Runs a table of calls against one simulated unit. Accepted calls must give the expected result
// and exactly the expected lines; refused ones must leave the transcript empty and set the bad
// parameter error. Both sides of most limits are tried, for example 39 and 40 for Wind.
TEST_F(QzwuTest, EveryCommandSendsItsLineOrIsRefusedBeforeAnythingIsSent) {
  auto voskIni = SERVER_EXPORT(unit, QzwuVoskIni);
  auto dataCor = SERVER_EXPORT(unit, QzwuDataCor);
  auto dataCtl = SERVER_EXPORT(unit, QzwuDataCtl);
  auto wind = SERVER_EXPORT(unit, QzwuWind);
  auto data8 = SERVER_EXPORT(unit, QzwuData8);
  auto data32 = SERVER_EXPORT(unit, QzwuData32);
  auto statCam = SERVER_EXPORT(unit, QzwuStatCam);
  auto asaStat = SERVER_EXPORT(unit, QzwuAsaStat);
  auto rewindMode = SERVER_EXPORT(unit, QzwuRewindMode);
  auto defBelst = SERVER_EXPORT(unit, QzwuDefBelst);
  auto defMfb = SERVER_EXPORT(unit, QzwuDefMfb);
  auto anzMfb = SERVER_EXPORT(unit, QzwuAnzMfb);
  // The upper limit is 599999. A -1 counts as 2^32-1 and is refused as too large, not as negative.
  auto defTime = SERVER_EXPORT(unit, QzwuDefTime);
  auto startExpo = SERVER_EXPORT(unit, QzwuStartExpo);
  auto postExpo = SERVER_EXPORT(unit, QzwuPostExpo);
  auto preExpo = SERVER_EXPORT(unit, QzwuPreExpo);
  auto stopExpo = SERVER_EXPORT(unit, QzwuStopExpo);
  auto contiMess = SERVER_EXPORT(unit, QzwuContiMess);
  auto timeStat = SERVER_EXPORT(unit, QzwuTimeStat);
  auto status = SERVER_EXPORT(unit, QzwuStatus);
  // The position is sent as a character, not as the number given: 1 goes out as 0, 2 as S and 3 as
  // C. Values outside 1 to 3 are refused.
  auto posPrism = SERVER_EXPORT(unit, QzwuPosPrism);
  // Only kind 3 sends the second argument: 3 with 250 becomes 3250 behind 11031, while 2 with 99
  // sends just the 2. A refusal gives -1, because 0 is a valid result.
  auto posShutter = SERVER_EXPORT(unit, QzwuPosShutter);
  // Selector and brightness are written one after the other without a separator: 1 and 255 become
  // 1255 behind 11032. Brightness ends at 255.
  auto setLed = SERVER_EXPORT(unit, QzwuSetLED);
  auto photoInt = SERVER_EXPORT(unit, QzwuPhotoInt);
  auto set3200 = SERVER_EXPORT(unit, QzwuSet3200);
  auto lfMirror = SERVER_EXPORT(unit, QzwuLFMirror);
  auto hardStatus = SERVER_EXPORT(unit, QzwuHardStatus);
  auto defCor = SERVER_EXPORT(unit, QzwuDefCor);
  auto defFrame = SERVER_EXPORT(unit, QzwuDefFrame);
  auto defAsa = SERVER_EXPORT(unit, QzwuDefAsa);
  auto defSsf = SERVER_EXPORT(unit, QzwuDefSsf);
  auto defProg = SERVER_EXPORT(unit, QzwuDefProg);
  auto alignSpot = SERVER_EXPORT(unit, QzwuAlignSpot);
  // Takes the axis as a lower-case x or y. The value -128 is refused, and SysRecall returns that
  // same number on failure, so a stored value can't be mistaken for an error.
  auto sysStore = SERVER_EXPORT(unit, QzwuSysStore);
  auto sysRecall = SERVER_EXPORT(unit, QzwuSysRecall);
  // Kind 1 sets a value from 0.001 to 9.999 and sends it with three decimals. 9.9995 is refused
  // even though it is below 10, and so is NaN. Kinds 2 and 3 send only the kind and return a
  // sensitivity; the failure value is -1.0.
  auto defSens = SERVER_EXPORT(unit, QzwuDefSens);
  auto setCode = SERVER_EXPORT(unit, QzwuSetCode);
  // Sends at most five characters, so ABCDEF goes out as ABCDE and still succeeds when those five
  // come back.
  auto comTest = SERVER_EXPORT(unit, QzwuComTest);
  // Only refusals are in the table. An accepted rate would switch the unit in the middle of the
  // cases, so that has a test of its own.
  auto baudrate = SERVER_EXPORT(unit, QzwuBaudrate);
  auto epromChk = SERVER_EXPORT(unit, QzwuEpromChk);
  auto getCode = SERVER_EXPORT(unit, QzwuGetCode);
  // Needs room for at least 7 characters, where EpromChk takes smaller buffers: 6 is refused
  // before the command is sent.
  auto epromSens = SERVER_EXPORT(unit, QzwuEpromSens);
  // Slots run from 0 to 34, values to 7, sensitivities to 40 and names to 20 characters. The
  // numbers have fixed widths on the line, so slot 5 and sensitivity 7 are sent as 05 and 07.
  auto filmStore = SERVER_EXPORT(unit, QzwuFilmStore);
  auto filmRecall = SERVER_EXPORT(unit, QzwuFilmRecall);
  auto messPrg = SERVER_EXPORT(unit, QzwuMessPrg);
  std::uint32_t* f = &flag;
  ErrorRecord* r = &record;
  // Shared by EpromChk and EpromSens. The later EpromSens overwrites what EpromChk wrote, and the
  // refused call after it leaves the text alone, so the check below the loop sees the EpromSens
  // text.
  char text[64] = {};
  // Outputs of the calls in the table, captured by reference and checked after the loop. Their
  // start values differ from what is expected, so an output that was not written shows up.
  std::int32_t x = 7, y = 7, value = -1, sensitivity = -1;
  char film[32] = {};
  const std::string thirtyTwo(32, 'D');
  const std::string zeros(24, '0');
  // One call with what it must return and send. The result is a double so that integer and
  // sensitivity exports fit one table; a double holds each 32-bit integer exactly.
  struct Case {
    const char* what;
    std::function<double()> call;
    double result;
    Lines lines;  // empty with a refusal: nothing sent
    bool refused;
  };
  // The order matters, because the unit keeps what earlier cases set. AsaStat gives 40 from DefAsa
  // 40, StopExpo and TimeStat give 599999 from DefTime, SysRecall gives the -5 and 127 of
  // SysStore, GetCode the 999999 of SetCode, and FilmRecall 5 the film stored in slot 5. The
  // refused calls in between must not change these values, so they also show that a refusal leaves
  // the unit as it was. Keep a new setting from landing between a case and the read that relies on
  // it.
  const Case cases[] = {
      {"VoskIni", [&] { return voskIni(kPhoto, f, r); }, 1, {"11001"}, false},
      {"DataCor 6", [&] { return dataCor(6, kPhoto, f, r); }, 1, {"110026"}, false},
      {"DataCor 7", [&] { return dataCor(7, kPhoto, f, r); }, 0, {}, true},
      {"DataCor -1", [&] { return dataCor(-1, kPhoto, f, r); }, 0, {}, true},
      {"DataCtl 2", [&] { return dataCtl(2, kPhoto, f, r); }, 1, {"110032"}, false},
      {"DataCtl 3", [&] { return dataCtl(3, kPhoto, f, r); }, 0, {}, true},
      {"Wind 39", [&] { return wind(39, kPhoto, f, r); }, 1, {"1100439"}, false},
      {"Wind 40", [&] { return wind(40, kPhoto, f, r); }, 0, {}, true},
      {"Data8 of 8", [&] { return data8("12345678", kPhoto, f, r); }, 1, {"1100512345678"}, false},
      {"Data8 of 9", [&] { return data8("123456789", kPhoto, f, r); }, 0, {}, true},
      {"Data8 with CR", [&] { return data8("AB\rC", kPhoto, f, r); }, 0, {}, true},
      {"Data8 NULL", [&] { return data8(nullptr, kPhoto, f, r); }, 0, {}, true},
      {"Data32 of 32", [&] { return data32(thirtyTwo.c_str(), kPhoto, f, r); }, 1, {"11006" + thirtyTwo}, false},
      {"Data32 of 33", [&] { return data32((thirtyTwo + "D").c_str(), kPhoto, f, r); }, 0, {}, true},
      {"Data32 with LF", [&] { return data32("A\nB", kPhoto, f, r); }, 0, {}, true},
      {"Data32 with ESC", [&] { return data32("\x1b[2J", kPhoto, f, r); }, 0, {}, true},
      {"StatCam", [&] { return statCam(kPhoto, f, r); }, 0, {"11007"}, false},
      {"DefAsa 40", [&] { return defAsa(40, kPhoto, f, r); }, 1, {"1104240"}, false},
      {"DefAsa 41", [&] { return defAsa(41, kPhoto, f, r); }, 0, {}, true},
      {"AsaStat", [&] { return asaStat(kPhoto, f, r); }, 40, {"11008"}, false},
      {"RewindMode 1", [&] { return rewindMode(1, kPhoto, f, r); }, 1, {"110091"}, false},
      {"RewindMode 2", [&] { return rewindMode(2, kPhoto, f, r); }, 0, {}, true},
      {"DefBelst 5", [&] { return defBelst(5, kPhoto, f, r); }, 1, {"110105"}, false},
      {"DefBelst 6", [&] { return defBelst(6, kPhoto, f, r); }, 0, {}, true},
      {"DefMfb 3", [&] { return defMfb(3, kPhoto, f, r); }, 1, {"110113"}, false},
      {"DefMfb 4", [&] { return defMfb(4, kPhoto, f, r); }, 0, {}, true},
      {"AnzMfb 99", [&] { return anzMfb(99, kPhoto, f, r); }, 1, {"1101299"}, false},
      {"AnzMfb 100", [&] { return anzMfb(100, kPhoto, f, r); }, 0, {}, true},
      {"DefTime 599999", [&] { return defTime(599999, kPhoto, f, r); }, 1, {"11013599999"}, false},
      {"DefTime 600000", [&] { return defTime(600000, kPhoto, f, r); }, 0, {}, true},
      {"DefTime 2^32-1", [&] { return defTime(-1, kPhoto, f, r); }, 0, {}, true},
      {"StartExpo", [&] { return startExpo(kPhoto, f, r); }, 1, {"11014"}, false},
      {"PostExpo", [&] { return postExpo(kPhoto, f, r); }, 1, {"11015"}, false},
      {"PreExpo", [&] { return preExpo(kPhoto, f, r); }, 1, {"11016"}, false},
      {"StopExpo", [&] { return stopExpo(kPhoto, f, r); }, 599999, {"11017"}, false},
      {"ContiMess 1", [&] { return contiMess(1, kPhoto, f, r); }, 1, {"110201"}, false},
      {"ContiMess 2", [&] { return contiMess(2, kPhoto, f, r); }, 0, {}, true},
      {"TimeStat", [&] { return timeStat(kPhoto, f, r); }, 599999, {"11021"}, false},
      {"Status", [&] { return status(kPhoto, f, r); }, 0, {"11023"}, false},
      {"PosPrism 1", [&] { return posPrism(1, kPhoto, f, r); }, 1, {"110300"}, false},
      {"PosPrism 2", [&] { return posPrism(2, kPhoto, f, r); }, 1, {"11030S"}, false},
      {"PosPrism 3", [&] { return posPrism(3, kPhoto, f, r); }, 1, {"11030C"}, false},
      {"PosPrism 0", [&] { return posPrism(0, kPhoto, f, r); }, 0, {}, true},
      {"PosPrism 4", [&] { return posPrism(4, kPhoto, f, r); }, 0, {}, true},
      {"PosShutter 3, 250", [&] { return posShutter(3, 250, kPhoto, f, r); }, 250, {"110313250"}, false},
      {"PosShutter 2 without its value", [&] { return posShutter(2, 99, kPhoto, f, r); }, 0, {"110312"}, false},
      {"PosShutter 0", [&] { return posShutter(0, 0, kPhoto, f, r); }, 0, {"110310"}, false},
      {"PosShutter 4", [&] { return posShutter(4, 0, kPhoto, f, r); }, -1, {}, true},
      {"SetLED 1, 255", [&] { return setLed(1, 255, kPhoto, f, r); }, 1, {"110321255"}, false},
      {"SetLED 0, 0", [&] { return setLed(0, 0, kPhoto, f, r); }, 1, {"1103200"}, false},
      {"SetLED 3", [&] { return setLed(3, 0, kPhoto, f, r); }, 0, {}, true},
      {"SetLED brightness 256", [&] { return setLed(2, 256, kPhoto, f, r); }, 0, {}, true},
      {"PhotoInt 1", [&] { return photoInt(1, kPhoto, f, r); }, 1, {"110331"}, false},
      {"PhotoInt 2", [&] { return photoInt(2, kPhoto, f, r); }, 0, {}, true},
      {"Set3200 0", [&] { return set3200(0, kPhoto, f, r); }, 1, {"110340"}, false},
      {"Set3200 2", [&] { return set3200(2, kPhoto, f, r); }, 0, {}, true},
      {"LFMirror 1", [&] { return lfMirror(1, kPhoto, f, r); }, 1, {"110351"}, false},
      {"LFMirror -1", [&] { return lfMirror(-1, kPhoto, f, r); }, 0, {}, true},
      {"HardStatus", [&] { return hardStatus(kPhoto, f, r); }, 0, {"11037"}, false},
      {"DefCor 8", [&] { return defCor(8, kPhoto, f, r); }, 1, {"110408"}, false},
      {"DefCor 9", [&] { return defCor(9, kPhoto, f, r); }, 0, {}, true},
      {"DefFrame 1", [&] { return defFrame(1, kPhoto, f, r); }, 1, {"110411"}, false},
      {"DefFrame 2", [&] { return defFrame(2, kPhoto, f, r); }, 0, {}, true},
      {"DefSsf 7", [&] { return defSsf(7, kPhoto, f, r); }, 1, {"110437"}, false},
      {"DefSsf 8", [&] { return defSsf(8, kPhoto, f, r); }, 0, {}, true},
      {"DefProg 3", [&] { return defProg(3, kPhoto, f, r); }, 1, {"110443"}, false},
      {"DefProg 4", [&] { return defProg(4, kPhoto, f, r); }, 0, {}, true},
      {"AlignSpot", [&] { return alignSpot(&x, &y, kPhoto, f, r); }, 1, {"11051"}, false},
      {"SysStore y -5", [&] { return sysStore('y', -5, kPhoto, f, r); }, 1, {"11052y-5"}, false},
      {"SysStore x 127", [&] { return sysStore('x', 127, kPhoto, f, r); }, 1, {"11052x127"}, false},
      {"SysStore x -128", [&] { return sysStore('x', -128, kPhoto, f, r); }, 0, {}, true},
      {"SysStore z", [&] { return sysStore('z', 1, kPhoto, f, r); }, 0, {}, true},
      {"SysStore Y", [&] { return sysStore('Y', 1, kPhoto, f, r); }, 0, {}, true},
      {"SysRecall y", [&] { return sysRecall('y', kPhoto, f, r); }, -5, {"11053y"}, false},
      {"SysRecall x", [&] { return sysRecall('x', kPhoto, f, r); }, 127, {"11053x"}, false},
      {"SysRecall z", [&] { return sysRecall('z', kPhoto, f, r); }, -128, {}, true},
      {"DefSens 1, 0.001", [&] { return defSens(1, 0.001, kPhoto, f, r); }, 0.001, {"1105410.001"}, false},
      {"DefSens 1, 9.999", [&] { return defSens(1, 9.999, kPhoto, f, r); }, 9.999, {"1105419.999"}, false},
      {"DefSens 1, 0.05", [&] { return defSens(1, 0.05, kPhoto, f, r); }, 0.05, {"1105410.050"}, false},
      {"DefSens 2", [&] { return defSens(2, 0, kPhoto, f, r); }, 0.05, {"110542"}, false},
      {"DefSens 3", [&] { return defSens(3, 0, kPhoto, f, r); }, 0.05, {"110543"}, false},
      {"DefSens 1, 9.9995", [&] { return defSens(1, 9.9995, kPhoto, f, r); }, -1.0, {}, true},
      {"DefSens 1, 0.0009", [&] { return defSens(1, 0.0009, kPhoto, f, r); }, -1.0, {}, true},
      {"DefSens 1, NaN", [&] { return defSens(1, std::nan(""), kPhoto, f, r); }, -1.0, {}, true},
      {"DefSens 4", [&] { return defSens(4, 1.0, kPhoto, f, r); }, -1.0, {}, true},
      {"SetCode 999999", [&] { return setCode(999999, kPhoto, f, r); }, 1, {"11060999999"}, false},
      {"SetCode 1000000", [&] { return setCode(1000000, kPhoto, f, r); }, 0, {}, true},
      {"GetCode", [&] { return getCode(kPhoto, f, r); }, 999999, {"11064"}, false},
      {"ComTest of six letters", [&] { return comTest("ABCDEF", kPhoto, f, r); }, 1, {"11061ABCDE"}, false},
      {"ComTest of two", [&] { return comTest("AB", kPhoto, f, r); }, 1, {"11061AB"}, false},
      {"ComTest with CR", [&] { return comTest("AB\r", kPhoto, f, r); }, 0, {}, true},
      {"Baudrate 100", [&] { return baudrate(100, kPhoto, f, r); }, 0, {}, true},
      {"Baudrate 0", [&] { return baudrate(0, kPhoto, f, r); }, 0, {}, true},
      {"EpromChk", [&] { return epromChk(text, sizeof text, kPhoto, f, r); }, 1, {"11063"}, false},
      {"EpromChk without a buffer", [&] { return epromChk(nullptr, 10, kPhoto, f, r); }, 0, {}, true},
      {"EpromChk of size 0", [&] { return epromChk(text, 0, kPhoto, f, r); }, 0, {}, true},
      {"EpromSens of 7", [&] { return epromSens(text, 7, kPhoto, f, r); }, 1, {"11069"}, false},
      {"EpromSens of 6", [&] { return epromSens(text, 6, kPhoto, f, r); }, 0, {}, true},
      {"FilmStore 5, 3, 7, X", [&] { return filmStore(5, 3, 7, "X", kPhoto, f, r); }, 1, {"11067 05 3 07 X"}, false},
      {"FilmStore 34, 7, 40", [&] { return filmStore(34, 7, 40, "Agfachrome RSX 50", kPhoto, f, r); }, 1,
       {"11067 34 7 40 Agfachrome RSX 50"}, false},
      {"FilmStore slot 35", [&] { return filmStore(35, 0, 0, "X", kPhoto, f, r); }, 0, {}, true},
      {"FilmStore value 8", [&] { return filmStore(0, 8, 0, "X", kPhoto, f, r); }, 0, {}, true},
      {"FilmStore sensitivity 41", [&] { return filmStore(0, 0, 41, "X", kPhoto, f, r); }, 0, {}, true},
      {"FilmStore name of 21",
       [&] { return filmStore(0, 0, 0, std::string(21, 'F').c_str(), kPhoto, f, r); }, 0, {}, true},
      {"FilmStore name with a control character",
       [&] { return filmStore(0, 0, 0, "F\x01", kPhoto, f, r); }, 0, {}, true},
      {"FilmRecall 5", [&] { return filmRecall(5, &value, &sensitivity, film, kPhoto, f, r); }, 1,
       {"11068 05 " + zeros}, false},
      {"FilmRecall 35", [&] { return filmRecall(35, &value, &sensitivity, film, kPhoto, f, r); }, 0, {}, true},
      {"MessPrg", [&] { return messPrg(kPhoto, f, r); }, 1, {"11018"}, false},
  };
  for (const Case& c : cases) {
    // Drops the lines and the error of the previous case, so that each case is judged by its own.
    Clear();
    EXPECT_EQ(c.call(), c.result) << c.what;
    EXPECT_EQ(unit.HostLines(), c.lines) << c.what;
    if (c.refused) {
      // The result alone can't tell a refusal from success: StatCam succeeds with 0, the value
      // most refused calls return. The error, or its absence, decides.
      ExpectError(qz::kClassConfig, qz::kErrBadParameter, c.what);
    } else {
      EXPECT_EQ(flag, 0u) << c.what << ": " << record.text;
    }
  }
  // The spot answer has no separator. From 0012345, the first four characters give X = 12 and the
  // remaining 345 gives Y.
  EXPECT_EQ(x, 12) << "the spot's first four characters";
  EXPECT_EQ(y, 345) << "and the rest";
  // Six characters and the terminator fill the size of 7 that was passed, although the array
  // itself has 64.
  EXPECT_STREQ(text, "SENS O") << "cut to the buffer of 7";
  EXPECT_EQ(value, 3);
  EXPECT_EQ(sensitivity, 7);
  EXPECT_STREQ(film, "X");
}

// Shows that a command without an answer reports the unit's refusal in acknowledge modes 0, 1 and
// 2 alike, and that the port has its former mode again after failure and after success.
TEST_F(QzwuTest, CommandsWithoutAnAnswerWaitForTheAcknowledge) {
  auto dataCor = SERVER_EXPORT(unit, QzwuDataCor);
  // The serial library the server loaded: the port's acknowledge mode.
  plat::HModule serial = plat::LoadLibrary((unit.servers() + "/Qzcomsng.so").c_str());
  // Loading a path again gives the module already in the process, so the mode set through it is
  // the one the server's commands meet. A copy from another directory would keep a state of its
  // own.
  ASSERT_NE(serial, nullptr);
  auto getAck = reinterpret_cast<std::int32_t (*)(std::int32_t)>(plat::GetProcAddress(serial, "QzComGetAck"));
  auto setAck =
      reinterpret_cast<std::int32_t (*)(std::int32_t, std::int32_t)>(plat::GetProcAddress(serial, "QzComSetAck"));
  ASSERT_NE(getAck, nullptr);
  ASSERT_NE(setAck, nullptr);
  // The port's number is taken from the CID entry of the server's data file. If the entry is
  // absent the result is -1, and the first setAck check then fails.
  const std::int32_t port = plat::GetPrivateProfileInt("InputOutputOperData", "CID", -1, unit.dataFile().c_str());
  for (std::int32_t mode : {0, 1, 2}) {
    ASSERT_EQ(setAck(port, mode), mode);
    // The unit refuses the setting: only a command that waits sees it.
    Clear();
    // The third character of the answer carries the outcome: 11002 would accept the command, 11102
    // reports illegal parameters. The replacement is used up by one answer, so the next DataCor
    // gets the unit's own reply.
    unit.sim().Inject(qzsim::Fault::Replace("11102\r").For("11002"));
    EXPECT_EQ(dataCor(3, kPhoto, &flag, &record), 0) << "mode " << mode;
    ExpectError(qz::kClassPort, qz::kErrIllegalParameters, "mode " + std::to_string(mode));
    EXPECT_EQ(getAck(port), mode) << "restored after a failure";
    Clear();
    // The same command without the fault: it succeeds, and the mode check after it covers the
    // restoring on the successful path.
    EXPECT_EQ(dataCor(4, kPhoto, &flag, &record), 1) << "mode " << mode;
    EXPECT_EQ(flag, 0u);
    EXPECT_EQ(getAck(port), mode);
  }
  // Gives back only the reference taken above; the server goes on using the library.
  plat::FreeLibrary(serial);
}

// Follows a 26-number program out and back. Block 0 carries name, field and the first two numbers,
// block 1 the other 24. After the round trip come refusals, partial answers and a failing second
// block, to fix what the outputs hold in each case.
TEST_F(QzwuTest, ExposureProgramsGoInTwoBlocksAndComeBackInTwo) {
  Program numbers{};
  // Gives distinct values of both signs: index 2 is -30, index 5 is 0 and index 25 is 200. Swapped
  // or dropped arguments would therefore show.
  for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<std::int32_t>(i) * 10 - 50;
  // Sent as 4294967295 and expected back as -1, so the recall has to accept the full unsigned
  // range for this number.
  numbers[0] = -1;  // the first two numbers are unsigned on the wire
  numbers[1] = 100;
  const std::string name(40, 'N');
  ASSERT_EQ(Store(name.c_str(), "FLD", numbers), 1) << record.text;
  // Built as 11065, the block number 1, then each of the 24 numbers behind a space: 110651 -30 -20
  // and so on up to 200.
  std::string second = "110651";
  for (std::size_t i = 2; i < numbers.size(); ++i) second += " " + std::to_string(numbers[i]);
  // FLD is followed by six spaces: five fill the field to 8 characters and one separates it from
  // the first number.
  EXPECT_EQ(unit.HostLines(), (Lines{"110650 " + std::string(32, 'N') + " FLD      4294967295 100", second}))
      << "the name cut to 32 characters, the field filled to 8";

  Clear();
  // Room for 32 characters and the terminator; the field below has room for 8 and its terminator.
  char recalledName[33];
  char recalledField[9];
  // Filled without a terminator, so the recall has to write one itself for the strings compared
  // below to end in the right place.
  std::memset(recalledName, 'x', sizeof recalledName);
  std::memset(recalledField, 'x', sizeof recalledField);
  Program recalled{};
  // 12345 doesn't occur in the stored program, so an element the recall skips can't match by
  // chance.
  recalled.fill(12345);
  ASSERT_EQ(Recall(recalledName, recalledField, recalled), 1) << record.text;
  // The request repeats the block number over 58 characters: zeros ask for block 0, ones for block
  // 1.
  EXPECT_EQ(unit.HostLines(), (Lines{"11066" + std::string(58, '0'), "11066" + std::string(58, '1')}));
  EXPECT_EQ(std::string(recalledName), std::string(32, 'N'));
  // The filling spaces are part of what comes back; the recall doesn't trim the field to FLD.
  EXPECT_EQ(std::string(recalledField), "FLD     ");
  EXPECT_EQ(recalled, numbers);

  // A first block the unit refuses: the second is not sent.
  Clear();
  // Refuses block 0 only. Without the stop after it, the unit would receive the numbers of a
  // program whose name it had not accepted.
  unit.sim().Inject(qzsim::Fault::Replace("11165\r").For("11065"));
  EXPECT_EQ(Store("P", "F", numbers), 0);
  ExpectError(qz::kClassPort, qz::kErrIllegalParameters, "first block");
  EXPECT_EQ(unit.HostLines().size(), 1u);

  // Texts that may not reach the unit, and blocks too long for a line.
  Program huge{};
  // INT32_MIN takes eleven characters. With their spaces, 24 of them need 24 * 12 = 288
  // characters, plus 6 for the command and block number. Block 1 must be measured before block 0
  // is sent, or the unit would be left with half a program.
  huge.fill(INT32_MIN);
  // A carriage return or line feed in either text, and a null in either place, are each refused as
  // a bad parameter.
  const std::pair<const char*, const char*> texts[] = {{"P\r", "F"}, {"P", "F\n"}, {nullptr, "F"}, {"P", nullptr}};
  for (const auto& [n, fld] : texts) {
    Clear();
    EXPECT_EQ(Store(n, fld, numbers), 0);
    ExpectError(qz::kClassConfig, qz::kErrBadParameter, "text");
    EXPECT_TRUE(unit.HostLines().empty());
  }
  Clear();
  EXPECT_EQ(Store("P", "F", huge), 0);
  ExpectError(qz::kClassConfig, qz::kErrBadParameter, "24 numbers of eleven characters");
  EXPECT_TRUE(unit.HostLines().empty()) << "not even the first block";

  // A block not read whole (short, too few numbers) fills nothing of its
  // own: 1/523; a block 0 read whole stays given.
  const std::string wholeHead = "110660 " + std::string(32, 'Q') + " FIELD    1 2\r";
  // The two answers to one recall, and whether block 0 is complete enough to fill name, field and
  // the first two numbers.
  struct ShortAnswer {
    std::string head, rest;
    bool headGiven;
  };
  // The first head is too short, the second is whole but followed by three numbers where 24 are
  // due, and the third has one number instead of two. Only the second may leave anything in the
  // outputs.
  const ShortAnswer shortAnswers[] = {
      {"110660 Short\r", "110661" + std::string(48, ' ') + "\r", false},
      {wholeHead, "110661 1 2 3\r", true},
      {"110660 " + std::string(32, 'Q') + " FIELD    1\r", "110661 1 2 3\r", false}};
  for (const ShortAnswer& answer : shortAnswers) {
    Clear();
    unit.sim().ClearFaults();  // a block 1 answer left by a block 0 that failed
    // The sevens and the dash below mark outputs as untouched; neither occurs in the prepared
    // answers.
    recalled.fill(7);
    std::strcpy(recalledName, "-");
    unit.sim().Inject(qzsim::Fault::Replace(answer.head).For("11066"));
    // Both replacements are for 11066 and are used in the order injected: the first answers block
    // 0, the second block 1. If block 0 fails, block 1 is not requested and its replacement stays
    // waiting.
    unit.sim().Inject(qzsim::Fault::Replace(answer.rest).For("11066"));
    // The result is 0 even when block 0 was taken, so a caller can't treat filled outputs as a
    // complete program.
    EXPECT_EQ(Recall(recalledName, recalledField, recalled), 0) << answer.head;
    Program expected{};
    expected.fill(7);
    // With a whole head the first two numbers are 1 and 2. The 1 2 3 of the short block 1 must not
    // appear at index 2 and after.
    if (answer.headGiven) expected[0] = 1, expected[1] = 2;
    EXPECT_EQ(std::string(recalledName), answer.headGiven ? std::string(32, 'Q') : "-") << answer.head;
    EXPECT_EQ(recalled, expected) << answer.head;
    ExpectError(qz::kClassPort, qz::kErrBadData, "a block not read whole");
  }
  // A failed second exchange keeps what the first gave.
  Clear();
  // The last round failed at block 0 and left its second answer waiting; it would otherwise answer
  // the next recall first.
  unit.sim().ClearFaults();
  unit.sim().Inject(qzsim::Fault::Replace(wholeHead).For("11066"));
  // A 9 in the third place reports an unknown command. The name and both numbers from block 0 have
  // to survive it.
  unit.sim().Inject(qzsim::Fault::Replace("11966\r").For("11066"));
  EXPECT_EQ(Recall(recalledName, recalledField, recalled), 0);
  EXPECT_EQ(std::string(recalledName), std::string(32, 'Q'));
  EXPECT_EQ(recalled[0], 1);
  EXPECT_EQ(recalled[1], 2);
  ExpectError(qz::kClassPort, qz::kErrUnknownCommand, "second block");
}

// Stores one film and recalls it, then feeds in answers that don't belong to the slot or aren't
// complete. The recall takes an answer as a whole or not at all, unlike the program recall, which
// keeps a good first block.
TEST_F(QzwuTest, FilmDataComeBackForTheirSlotOnly) {
  auto filmStore = SERVER_EXPORT(unit, QzwuFilmStore);
  auto filmRecall = SERVER_EXPORT(unit, QzwuFilmRecall);
  ASSERT_EQ(filmStore(12, 6, 21, "Agfachrome RSX 50", kPhoto, &flag, &record), 1);
  std::int32_t value = -1;
  std::int32_t sensitivity = -1;
  // Room for a film name of 20 characters and its terminator.
  char name[21];
  EXPECT_EQ(filmRecall(12, &value, &sensitivity, name, kPhoto, &flag, &record), 1);
  EXPECT_EQ(value, 6);
  EXPECT_EQ(sensitivity, 21);
  EXPECT_STREQ(name, "Agfachrome RSX 50");

  // Another slot's data: garbled on the line, nothing taken.
  Clear();
  // Well formed, but it names slot 13 where 12 was asked for. Without the slot check this film
  // would pass as the requested one.
  unit.sim().Inject(qzsim::Fault::Replace("1106813 1 02 Other\r").For("11068"));
  value = sensitivity = -1;
  EXPECT_EQ(filmRecall(12, &value, &sensitivity, name, kPhoto, &flag, &record), 0);
  ExpectError(qz::kClassPort, qz::kErrBadData, "another slot");
  EXPECT_EQ(value, -1);
  // Still the name from the successful recall above, so the rejected answer did not touch the
  // buffer.
  EXPECT_STREQ(name, "Agfachrome RSX 50");

  // An answer that ends early, or a name longer than a film name, is no
  // film's: nothing is taken.
  for (const char* answer : {"1106812 4\r", "1106812 4 09\r", "1106812 4 09 ABCDEFGHIJKLMNOPQRSTUVWXYZ\r"}) {
    Clear();
    value = sensitivity = -1;
    unit.sim().Inject(qzsim::Fault::Replace(answer).For("11068"));
    EXPECT_EQ(filmRecall(12, &value, &sensitivity, name, kPhoto, &flag, &record), 0) << answer;
    EXPECT_EQ(value, -1) << answer;
    EXPECT_EQ(sensitivity, -1) << answer;
    EXPECT_STREQ(name, "Agfachrome RSX 50") << answer;
    ExpectError(qz::kClassPort, qz::kErrBadData, answer);
  }
  Clear();
  // Differs from the rejected 12 4 09 only by the space at the end. That separator is what tells
  // an empty name from an answer that stopped early.
  unit.sim().Inject(qzsim::Fault::Replace("1106812 4 09 \r").For("11068"));
  EXPECT_EQ(filmRecall(12, &value, &sensitivity, name, kPhoto, &flag, &record), 1);
  EXPECT_EQ(sensitivity, 9);
  EXPECT_STREQ(name, "") << "a film without a name";
}

// Answers with one byte changed on the line: each read gives what the
// clean answer gives, or fails with error 1/523 naming the answer.
TEST_F(QzwuTest, AGarbledAnswerGivesTheCleanValueOrErroneousData) {
  // Turns integer and floating results into text, so that reads of different types can share one
  // table.
  const auto n = [](auto value) { return std::to_string(value); };
  // Each entry has the command, the data of a clean answer and the read. Reads with outputs add
  // them to the text: a clean 0012345 gives 1:12,345. A wrong output thus counts as a wrong value
  // even when the result itself is right.
  const std::vector<qzservertest::GarbledRead> reads{
      {"11031", "3250", [&] { return n(SERVER_EXPORT(unit, QzwuPosShutter)(3, 250, kPhoto, &flag, &record)); }},
      {"11053", "x-5", [&] { return n(SERVER_EXPORT(unit, QzwuSysRecall)('x', kPhoto, &flag, &record)); }},
      {"11054", "21.250", [&] { return n(SERVER_EXPORT(unit, QzwuDefSens)(2, 0.0, kPhoto, &flag, &record)); }},
      {"11021", "1250", [&] { return n(SERVER_EXPORT(unit, QzwuTimeStat)(kPhoto, &flag, &record)); }},
      {"11023", "0", [&] { return n(SERVER_EXPORT(unit, QzwuStatus)(kPhoto, &flag, &record)); }},
      {"11004", "17", [&] { return n(SERVER_EXPORT(unit, QzwuWind)(17, kPhoto, &flag, &record)); }},
      {"11051", "0012345",
       [&] {
         std::int32_t x = -1;
         std::int32_t y = -1;
         return n(SERVER_EXPORT(unit, QzwuAlignSpot)(&x, &y, kPhoto, &flag, &record)) + ":" + n(x) + "," + n(y);
       }},
      {"11068", "12 4 09 Film X",
       [&] {
         // Set to known values on each call, so that a failed read can't return what an earlier
         // one left behind.
         std::int32_t value = -1;
         std::int32_t sensitivity = -1;
         char name[21] = "-";
         const std::int32_t result =
             SERVER_EXPORT(unit, QzwuFilmRecall)(12, &value, &sensitivity, name, kPhoto, &flag, &record);
         return n(result) + ":" + n(value) + "," + n(sensitivity) + "," + name;
       },
       "Film X"},
      {"11063", "EPROM OK",
       [&] {
         char text[16] = "-";
         return n(SERVER_EXPORT(unit, QzwuEpromChk)(text, sizeof text, kPhoto, &flag, &record)) + ":" + text;
       },
       "EPROM OK"},
  };
  // The helper returns a count that must exceed 80; a run that tried few or no garbled answers
  // would not pass.
  EXPECT_GT(qzservertest::ExpectGarbledRepliesGiveNoValue(unit.sim(), reads, flag, record), 80u);
}

// Covers answers whose meaning depends on the command: a time still running, a spot cut short, an
// echo that differs, a text longer than its buffer and a sensitivity behind the wrong kind. Each
// read has its own failure value, and some results that look like failures set no error.
TEST_F(QzwuTest, AnswersOfTheirOwnForm) {
  auto timeStat = SERVER_EXPORT(unit, QzwuTimeStat);
  auto alignSpot = SERVER_EXPORT(unit, QzwuAlignSpot);
  auto comTest = SERVER_EXPORT(unit, QzwuComTest);
  auto epromChk = SERVER_EXPORT(unit, QzwuEpromChk);
  auto status = SERVER_EXPORT(unit, QzwuStatus);
  auto defSens = SERVER_EXPORT(unit, QzwuDefSens);

  // The data 12 a is not a plain number like 599999; the letter behind it makes the result -2.
  unit.sim().Inject(qzsim::Fault::Replace("1102112 a\r").For("11021"));
  EXPECT_EQ(timeStat(kPhoto, &flag, &record), -2) << "a running time";
  // With no answer at all the read times out and gives -3, so a caller can tell a failed read from
  // the -2 of a running time.
  unit.sim().Inject(qzsim::Fault::Swallow().For("11021"));
  EXPECT_EQ(timeStat(kPhoto, &flag, &record), -3);
  ExpectError(qz::kClassPort, qz::kErrTimeout, "time status");

  Clear();
  std::int32_t x = 5;
  std::int32_t y = 5;
  // Only two characters, 01, where X alone takes four.
  unit.sim().Inject(qzsim::Fault::Replace("1105101\r").For("11051"));
  EXPECT_EQ(alignSpot(&x, &y, kPhoto, &flag, &record), 0);
  // Both outputs are set to 0 on failure and do not keep their 5. Film recall behaves the other
  // way and leaves its outputs alone.
  EXPECT_EQ(x, 0) << "a spot without its Y";
  EXPECT_EQ(y, 0);
  ExpectError(qz::kClassPort, qz::kErrBadData, "a spot without its Y");
  Clear();
  unit.sim().Inject(qzsim::Fault::Replace("11951\r").For("11051"));
  x = y = 5;
  EXPECT_EQ(alignSpot(&x, &y, kPhoto, &flag, &record), 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);

  Clear();
  // The exchange itself works, but ABCDX is not the ABCDE that was sent. The result is 0 with the
  // flag clear: a failed comparison is an answer, not a link error.
  unit.sim().Inject(qzsim::Fault::Replace("11061ABCDX\r").For("11061"));
  EXPECT_EQ(comTest("ABCDE", kPhoto, &flag, &record), 0) << "another text came back";
  EXPECT_EQ(flag, 0u);

  // Three characters of EPROM OK and the terminator fit; the shortened text still counts as
  // success.
  char text[4];
  EXPECT_EQ(epromChk(text, sizeof text, kPhoto, &flag, &record), 1);
  EXPECT_STREQ(text, "EPR") << "cut to the buffer";

  // The 9 in the third place is read as an unknown command even though the last two digits are 08
  // and not the 23 of the command sent.
  unit.sim().Inject(qzsim::Fault::Replace("11908\r").For("11023"));
  EXPECT_EQ(status(kPhoto, &flag, &record), -1);
  ExpectError(qz::kClassPort, qz::kErrUnknownCommand, "status");

  Clear();
  // Asked for kind 2, the answers carry the kind without a value, kind 3 in place of 2, and a
  // value with an x behind it. Each gives -1.0, which lies outside the accepted sensitivities.
  for (const char* answer : {"110542\r", "110543.5\r", "1105421.5x\r"}) {
    Clear();
    unit.sim().Inject(qzsim::Fault::Replace(answer).For("11054"));
    EXPECT_EQ(defSens(2, 0.0, kPhoto, &flag, &record), -1.0) << answer << ": no sensitivity behind the kind";
    ExpectError(qz::kClassPort, qz::kErrBadData, answer);
  }
  Clear();
  // A refusal of the setting form gives the same -1.0 as the unreadable answers, so the caller
  // needs the error record to tell them apart.
  unit.sim().Inject(qzsim::Fault::Replace("11154\r").For("11054"));
  EXPECT_EQ(defSens(1, 1.5, kPhoto, &flag, &record), -1.0);
}

// Every number read from the photo unit's answers is a whole number that
// fits 32 bits: junk behind the digits or a number too large is erroneous
// data, and the read gives its failure value. Where the number stands in
// the answer: the whole data, behind its first character, behind the spot's
// four X characters, behind the film's slot.
TEST_F(QzwuTest, ANumberWithJunkOrBeyondThirtyTwoBitsIsErroneousData) {
  auto status = SERVER_EXPORT(unit, QzwuStatus);
  auto statCam = SERVER_EXPORT(unit, QzwuStatCam);
  auto timeStat = SERVER_EXPORT(unit, QzwuTimeStat);
  auto posShutter = SERVER_EXPORT(unit, QzwuPosShutter);
  auto sysRecall = SERVER_EXPORT(unit, QzwuSysRecall);
  auto alignSpot = SERVER_EXPORT(unit, QzwuAlignSpot);
  auto filmRecall = SERVER_EXPORT(unit, QzwuFilmRecall);
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t value = 0;
  std::int32_t sensitivity = 0;
  char name[21] = {};
  using qzservertest::ExpectNoNumberIsErroneousData;
  using qzservertest::kNoWholeNumbers;
  // The number is the whole data here, so the text in front is empty. The time status fails with
  // -3, since -2 has a meaning of its own.
  ExpectNoNumberIsErroneousData(unit.sim(),
                                {{"11023", [&] { return status(kPhoto, &flag, &record); }, -1},
                                 {"11007", [&] { return statCam(kPhoto, &flag, &record); }, -1},
                                 {"11021", [&] { return timeStat(kPhoto, &flag, &record); }, -3}},
                                "", kNoWholeNumbers, flag, record);
  // The 0 in front repeats the kind that was asked for; the bad number follows directly.
  ExpectNoNumberIsErroneousData(unit.sim(), {{"11031", [&] { return posShutter(0, 0, kPhoto, &flag, &record); }, -1}},
                                "0", kNoWholeNumbers, flag, record);
  // Fails with -128, which SysStore doesn't accept as a value.
  ExpectNoNumberIsErroneousData(unit.sim(), {{"11053", [&] { return sysRecall('x', kPhoto, &flag, &record); }, -128}},
                                "x", kNoWholeNumbers, flag, record);
  // 0012 is a valid X, so the failure has to come from Y.
  ExpectNoNumberIsErroneousData(unit.sim(), {{"11051", [&] { return alignSpot(&x, &y, kPhoto, &flag, &record); }, 0}},
                                "0012", kNoWholeNumbers, flag, record);
  // The slot in front matches the 12 asked for; otherwise the slot check would reject the answer
  // before the number was looked at.
  ExpectNoNumberIsErroneousData(
      unit.sim(), {{"11068", [&] { return filmRecall(12, &value, &sensitivity, name, kPhoto, &flag, &record); }, 0}},
      " 12 ", kNoWholeNumbers, flag, record);
}

// A reply that comes after its read timed out never answers the next read.
TEST_F(QzwuTest, ALateReplyNeverAnswersTheNextRead) {
  auto code = SERVER_EXPORT(unit, QzwuGetCode);
  auto asa = SERVER_EXPORT(unit, QzwuAsaStat);
  qzservertest::ExpectLateRepliesNeverAnswer(
      unit.sim(),
      {{"11064", [&] { return code(kPhoto, &flag, &record); }, kPhoto, "c60", 4242, 0, 4242},
       {"11008", [&] { return asa(kPhoto, &flag, &record); }, kPhoto, "c42", 21, 0, 21}},
      flag, record);
}

// The argument is in hundreds of baud: 192 is sent as it stands, and the unit then runs at 19200.
TEST_F(QzwuTest, TheBaudRateIsTheUnitsToSwitch) {
  auto baudrate = SERVER_EXPORT(unit, QzwuBaudrate);
  EXPECT_EQ(baudrate(192, kPhoto, &flag, &record), 1) << record.text;
  EXPECT_EQ(unit.HostLines(), Lines{"11062192"});
  EXPECT_EQ(unit.sim().deviceBaud(), 19200u);
}

// These exports exist but end in the not implemented error without a line to the unit. The return
// value depends on the export: PcMess gives -1.0, the others 0.
TEST_F(QzwuTest, WhatTheUnitHasNoCommandsForIsNotImplemented) {
  auto setDummy = SERVER_EXPORT(unit, QzwuSetDummy);
  auto getDummy = SERVER_EXPORT(unit, QzwuGetDummy);
  auto pcMess = SERVER_EXPORT(unit, QzwuPcMess);
  auto store2 = SERVER_EXPORT(unit, QzwuPCStore2);
  auto recall2 = SERVER_EXPORT(unit, QzwuPCRecall2);
  // The second form of the exposure program has 35 numbers where PCStore and PCRecall have 26.
  std::int32_t n[35] = {};
  char name[33];
  char field[9];
  const std::pair<std::function<double()>, double> cases[] = {
      {[&] { return setDummy(1, kPhoto, &flag, &record); }, 0},
      {[&] { return getDummy(kPhoto, &flag, &record); }, 0},
      {[&] { return pcMess(1, kPhoto, &flag, &record); }, -1.0},
      {[&] {
         return store2("P", "F", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                       0, 0, 0, 0, 0, 0, 0, kPhoto, &flag, &record);
       },
       0},
      {[&] {
         return recall2(name, field, &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8], &n[9], &n[10],
                        &n[11], &n[12], &n[13], &n[14], &n[15], &n[16], &n[17], &n[18], &n[19], &n[20], &n[21], &n[22],
                        &n[23], &n[24], &n[25], &n[26], &n[27], &n[28], &n[29], &n[30], &n[31], &n[32], &n[33], &n[34],
                        kPhoto, &flag, &record);
       },
       0},
  };
  for (const auto& [call, result] : cases) {
    Clear();
    EXPECT_EQ(call(), result);
    ExpectError(qz::kClassConfig, qz::kErrNotImplemented, "not implemented");
  }
  EXPECT_TRUE(unit.HostLines().empty());
}

// Needs no simulated unit: it holds the demo kit's map against the built library, with the photo
// unit as the one component served.
TEST(QzwuConformance, ServesThePhotoUnit) {
  using qz::conformance::Serves;
  qz::conformance::ExpectConformingServer(std::string(QZ_SOURCE_DIR) + "/kit/mic/qzwu.api",
                                          std::string(QZ_BIN_DIR) + "/Qzwu.so", {Serves(qz::server::kPhoto)});
}

}  // namespace
