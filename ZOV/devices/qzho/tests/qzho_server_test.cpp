// Qzho.so on the simulated unit 51: open and close of both components,
// every export's exact command line, results that ignore the exchange,
// argument and text checks, the tube positions it remembers, exposure
// programs stored and recalled, answers copied within their buffers, and
// its server map.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "UTILS/QZ_UTILS/testing/expect_error.h"
#include "ZOV/devices/qzho/tests/qzho_unit.h"
#include "ZOV/devices/qzho/exposure_program.h"
#include "ZOV/server_test_rigs/garbled_replies.h"
#include "ZOV/server_test_rigs/late_reply.h"
#include "ZOV/stand_link/testing/byte_changes.h"
#include "logical_microscope/conformance/server_conformance.h"

namespace {

using Lines = std::vector<std::string>;
using qzhotest::QzhoUnit;

// Fixture for the server's exports, called directly without the logical microscope. The calls pass
// 11 for the photo unit and 6 for the tube, and report through the shared flag and record, so a
// test that expects an error must know what an earlier call left there.
class QzhoTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(unit.running()); }

  // Clears the transcript after both opens, so that tests compare just the lines of their own
  // calls. A test interested in the lines of the open calls the export itself.
  void OpenBoth() {
    ASSERT_EQ(open("Photo", 11, &flag, &record), 1) << record.text;
    ASSERT_EQ(open("Tube", 6, &flag, &record), 1) << record.text;
    unit.sim().ClearTranscript();
  }
  // The tube goes last, so its close is the one that ends the use of the link. Results are not
  // checked here; the tests about closing call the export themselves.
  void CloseBoth() {
    close(11, &flag, &record);
    close(6, &flag, &record);
  }
  // Puts back the error state and the transcript between steps. Injected faults and the positions
  // the server remembers stay as they are.
  void Clear() {
    flag = 0;
    record = ErrorRecord{};
    unit.sim().ClearTranscript();
  }
  void ExpectError(std::int32_t errClass, std::int32_t number) {
    qztest::ExpectErrorRecord(flag, record, {.errClass = errClass, .number = number});
  }

  // Members are initialised in the order of their declaration, so the unit must stand before the
  // two exports that are looked up in it.
  QzhoUnit unit;
  decltype(&OpenQzho) open = SERVER_EXPORT(unit, OpenQzho);
  decltype(&CloseQzho) close = SERVER_EXPORT(unit, CloseQzho);
  std::uint32_t flag = 0;
  ErrorRecord record{};
};

// Open gives 1 on success, but close tells whether the port is still in use: 1 while another
// component holds it, 0 for the last one.
TEST_F(QzhoTest, BothComponentsShareOneLinkAndEveryCloseAsksTheZoomWhileThePortHasOneUser) {
  auto openCount = SERVER_EXPORT(unit, QzhoGetOpenCount);
  ASSERT_EQ(open("Photo", 11, &flag, &record), 1) << record.text;
  EXPECT_EQ(unit.HostLines(), Lines{"  "}) << "the probe only: the unit keeps its rate";
  ASSERT_EQ(open("Tube", 6, &flag, &record), 1);
  EXPECT_EQ(unit.HostLines().size(), 1u) << "the second open sends nothing";
  // The count belongs to the shared link: asked with the photo unit's number it includes the tube,
  // and flag and record may be null.
  EXPECT_EQ(openCount(11, nullptr, nullptr), 2);

  Clear();
  EXPECT_EQ(close(11, &flag, &record), 1) << "the tube still uses the port";
  EXPECT_EQ(unit.HostLines(), Lines{"51056"});
  EXPECT_EQ(close(6, &flag, &record), 0);
  // The transcript was not cleared between the two closes, so it holds the zoom query of both.
  EXPECT_EQ(unit.HostLines(), (Lines{"51056", "51056"}));
  EXPECT_EQ(openCount(11, nullptr, nullptr), 0);
  EXPECT_EQ(flag, 0u);

  // Closing once more gives the same 0 as a last close, but without a zoom query, since there is
  // no link to ask over.
  Clear();
  EXPECT_EQ(close(6, &flag, &record), 0) << "a link that is not open";
  EXPECT_TRUE(unit.HostLines().empty());
}

TEST_F(QzhoTest, ALastCloseSwitchesTheUnitBackToItsInitialRate) {
  // A second unit with its own data file, because the rate is configured there; the fixture's unit
  // stays unopened in this test.
  QzhoUnit switching("Timeout=300\nServerOprBaudrate=19200\n");
  auto openQzho = SERVER_EXPORT(switching, OpenQzho);
  auto closeQzho = SERVER_EXPORT(switching, CloseQzho);
  ASSERT_EQ(openQzho("Photo", 11, &flag, &record), 1) << record.text;
  // The rate is sent in hundreds of baud: 19200 goes as 192 behind 51051, and 9600 as 96 when the
  // link is closed.
  EXPECT_EQ(switching.HostLines(), (Lines{"  ", "51051192"}));
  EXPECT_EQ(switching.sim().deviceBaud(), 19200u);
  EXPECT_EQ(closeQzho(11, &flag, &record), 0);
  // The zoom query comes before the switch back, so it is still exchanged at the working rate.
  // With one component open, its close is already the last and gives 0.
  EXPECT_EQ(switching.HostLines(), (Lines{"  ", "51051192", "51056", "5105196"}));
  EXPECT_EQ(switching.sim().deviceBaud(), 9600u);
  EXPECT_EQ(flag, 0u) << record.text;
}

TEST_F(QzhoTest, OpenFailuresNameTheComponent) {
  // Three ways for an open to fail: no data file, no port name and no server. Each is found before
  // anything is sent, so the transcript stays empty over the whole loop, and the record's text
  // must name the component so that a user can tell which entry is meant.
  const std::tuple<const char*, std::int32_t, std::int32_t> cases[] = {
      {"Focus", qz::kClassConfig, qz::kErrNoDataFile},
      {"Lamp1", qz::kClassPort, qz::kErrPortNameUndefined},
      {"Stage", qz::kClassConfig, qz::kErrNoServer},
  };
  for (const auto& [component, errClass, number] : cases) {
    Clear();
    EXPECT_EQ(open(component, 11, &flag, &record), 0) << component;
    ExpectError(errClass, number);
    EXPECT_NE(std::strstr(record.text, component), nullptr) << record.text;
  }
  EXPECT_TRUE(unit.HostLines().empty());
}

TEST_F(QzhoTest, EveryCommandCarriesItsValueRightAfterTheCode) {
  OpenBoth();
  std::uint32_t* f = &flag;
  ErrorRecord* r = &record;
  char text[64] = {};
  // The two helpers turn exports of the common shapes, with and without a value, into calls
  // without arguments. The inner lambdas copy the export, the value and the two pointers, so they
  // stay valid in the table after the helper has returned.
  const auto value = [&](auto fn, std::int32_t v) { return [=] { return fn(v, 11, f, r); }; };
  const auto none = [&](auto fn) { return [=] { return fn(11, f, r); }; };
  // The lines are compared as the complete transcript of the call, so an export that sends an
  // additional line fails just like one that sends a wrong one.
  struct Case {
    const char* what;
    std::function<std::int32_t()> call;
    std::int32_t result;
    Lines lines;
  };
  // The rows run in order on one unit and some build on earlier ones: StartZoom1 moves the zoom to
  // the 999 that ZoomStat reads, and SetCode stores the 999999 that GetCode returns. Baudrate
  // sends 96, the 9600 baud the link already runs at, so the rows behind it are still understood.
  // PCMess returns a fraction, 0.5, which is doubled to 1 to fit the integer column.
  const Case cases[] = {
      {"DataCor", value(SERVER_EXPORT(unit, QzhoDataCor), 7), 1, {"510017"}},
      {"DataCtl", value(SERVER_EXPORT(unit, QzhoDataCtl), -99), 1, {"51002-99"}},
      {"Blenden", value(SERVER_EXPORT(unit, QzhoBlenden), 999), 1, {"51003999"}},
      {"PosTvFo", value(SERVER_EXPORT(unit, QzhoPosTvFo), 1), 1, {"510041"}},
      {"DefCamera", value(SERVER_EXPORT(unit, QzhoDefCamera), 0), 1, {"510050"}},
      {"Pos3Tp", value(SERVER_EXPORT(unit, QzhoPos3Tp), 3), 1, {"510063"}},
      {"PosSevFilm", value(SERVER_EXPORT(unit, QzhoPosSevFilm), 1234567), 1, {"510071234567"}},
      {"PosShutter", value(SERVER_EXPORT(unit, QzhoPosShutter), 2), 1, {"510082"}},
      {"PosFb1", value(SERVER_EXPORT(unit, QzhoPosFb1), 11), 1, {"5100911"}},
      {"PosFb2", value(SERVER_EXPORT(unit, QzhoPosFb2), 12), 1, {"5101012"}},
      {"PosMb1", value(SERVER_EXPORT(unit, QzhoPosMb1), 13), 1, {"5101113"}},
      {"PosMb2", value(SERVER_EXPORT(unit, QzhoPosMb2), 14), 1, {"5101214"}},
      {"PosZoom", value(SERVER_EXPORT(unit, QzhoPosZoom), 150), 1, {"51013150"}},
      {"StartZoom0", none(SERVER_EXPORT(unit, QzhoStartZoom0)), 1, {"51014"}},
      {"StartZoom1", none(SERVER_EXPORT(unit, QzhoStartZoom1)), 1, {"51015"}},
      {"StopZoom", none(SERVER_EXPORT(unit, QzhoStopZoom)), 1, {"51016"}},
      {"DefLamp", value(SERVER_EXPORT(unit, QzhoDefLamp), 1), 1, {"510171"}},
      {"DefBelst", value(SERVER_EXPORT(unit, QzhoDefBelst), 2), 1, {"510182"}},
      {"DefCor", value(SERVER_EXPORT(unit, QzhoDefCor), 3), 1, {"510193"}},
      {"DefAsa", value(SERVER_EXPORT(unit, QzhoDefAsa), 21), 1, {"5102021"}},
      {"DefSsf", value(SERVER_EXPORT(unit, QzhoDefSsf), 4), 1, {"510214"}},
      {"Wind", value(SERVER_EXPORT(unit, QzhoWind), 5), 1, {"510225"}},
      {"DefMfb", value(SERVER_EXPORT(unit, QzhoDefMfb), 6), 1, {"510236"}},
      {"AnzMfb", value(SERVER_EXPORT(unit, QzhoAnzMfb), 7), 1, {"510247"}},
      {"ContiMes", value(SERVER_EXPORT(unit, QzhoContiMes), 8), 1, {"510258"}},
      {"DefTime", value(SERVER_EXPORT(unit, QzhoDefTime), 599999), 1, {"51026599999"}},
      {"Data32", [&] { return SERVER_EXPORT(unit, QzhoData32)("FILM 12", 11, f, r); }, 1, {"51027FILM 12"}},
      {"Data8", [&] { return SERVER_EXPORT(unit, QzhoData8)("AB", 11, f, r); }, 1, {"51028AB"}},
      {"StartExpo", none(SERVER_EXPORT(unit, QzhoStartExpo)), 1, {"51029"}},
      {"PostExpo", none(SERVER_EXPORT(unit, QzhoPostExpo)), 1, {"51030"}},
      {"Set3200", value(SERVER_EXPORT(unit, QzhoSet3200), 1), 1, {"510311"}},
      {"KalZoom", value(SERVER_EXPORT(unit, QzhoKalZoom), 100), 1, {"51032100"}},
      {"KalSpot", none(SERVER_EXPORT(unit, QzhoKalSpot)), 1, {"51033"}},
      {"MessPrg1", none(SERVER_EXPORT(unit, QzhoMessPrg1)), 1, {"51034"}},
      {"SevU", value(SERVER_EXPORT(unit, QzhoSevU), 9), 1, {"510359"}},
      {"PreExpo", none(SERVER_EXPORT(unit, QzhoPreExpo)), 1, {"51036"}},
      {"VoskIni", none(SERVER_EXPORT(unit, QzhoVoskIni)), 1, {"51037"}},
      {"MessPrg2", none(SERVER_EXPORT(unit, QzhoMessPrg2)), 1, {"51038"}},
      {"La1La2", value(SERVER_EXPORT(unit, QzhoLa1La2), 1), 1, {"510391"}},
      {"PCStore", [&] { return SERVER_EXPORT(unit, QzhoPCStore)("P1 2 3", 11, f, r); }, 1, {"51040P1 2 3"}},
      {"PhotoRef", none(SERVER_EXPORT(unit, QzhoPhotoRef)), 1, {"51041"}},
      {"DefRef", value(SERVER_EXPORT(unit, QzhoDefRef), 42), 1, {"5104242"}},
      {"SetCode", value(SERVER_EXPORT(unit, QzhoSetCode), 999999), 1, {"51043999999"}},
      {"RewindMode", value(SERVER_EXPORT(unit, QzhoRewindMode), 1), 1, {"510461"}},
      {"ComTest", [&] { return SERVER_EXPORT(unit, QzhoComTest)("AB", 11, f, r); }, 1, {"51050AB"}},
      {"Baudrate", value(SERVER_EXPORT(unit, QzhoBaudrate), 96), 1, {"5105196"}},
      {"Status", none(SERVER_EXPORT(unit, QzhoStatus)), 0, {"51052"}},
      {"StatCamO", none(SERVER_EXPORT(unit, QzhoStatCamO)), 0, {"51053"}},
      {"StatCamR", none(SERVER_EXPORT(unit, QzhoStatCamR)), 0, {"51054"}},
      {"TimeStat", none(SERVER_EXPORT(unit, QzhoTimeStat)), 0, {"51055"}},
      {"ZoomStat: the upward sweep reached the end", none(SERVER_EXPORT(unit, QzhoZoomStat)), 999, {"51056"}},
      {"StopExpo", none(SERVER_EXPORT(unit, QzhoStopExpo)), 0, {"51057"}},
      {"AsaStat", none(SERVER_EXPORT(unit, QzhoAsaStat)), 0, {"51058"}},
      {"FbTst", none(SERVER_EXPORT(unit, QzhoFbTst)), 0, {"51059"}},
      {"MbTst", none(SERVER_EXPORT(unit, QzhoMbTst)), 0, {"51060"}},
      {"BlenStat", none(SERVER_EXPORT(unit, QzhoBlenStat)), 0, {"51061"}},
      {"EpromChk", [&] { return SERVER_EXPORT(unit, QzhoEpromChk)(text, sizeof text, 11, f, r); }, 1, {"51062"}},
      {"PCRecall", [&] { return SERVER_EXPORT(unit, QzhoPCRecall)(text, 11, f, r); }, 1, {"51063"}},
      {"PCMess", [&] { return static_cast<std::int32_t>(2 * SERVER_EXPORT(unit, QzhoPCMess)(12, 11, f, r)); }, 1,
       {"5106412"}},
      {"GetCode", none(SERVER_EXPORT(unit, QzhoGetCode)), 999999, {"51065"}},
  };
  for (const Case& c : cases) {
    // Without this reset, an error or a line from one row would be blamed on the rows after it.
    Clear();
    EXPECT_EQ(c.call(), c.result) << c.what;
    EXPECT_EQ(unit.HostLines(), c.lines) << c.what;
    EXPECT_EQ(flag, 0u) << c.what << ": " << record.text;
  }
  CloseBoth();
}

// A reply that comes after its read timed out never answers the next
// read, of the tube's zoom or of the photo unit.
TEST_F(QzhoTest, ALateReplyNeverAnswersTheNextRead) {
  OpenBoth();
  auto zoom = SERVER_EXPORT(unit, QzhoZoomStat);
  auto code = SERVER_EXPORT(unit, QzhoGetCode);
  // One read belongs to the tube and one to the photo unit, since both wait for answers on the
  // same link and a late one could reach either. Flag and record are handed over so that the
  // helper can judge the errors these calls leave.
  qzservertest::ExpectLateRepliesNeverAnswer(
      unit.sim(),
      {{"51056", [&] { return zoom(6, &flag, &record); }, 51, "zoom", 250, 100, 250},
       {"51065", [&] { return code(11, &flag, &record); }, 51, "c43", 777, 0, 777}},
      flag, record);
  CloseBoth();
}

TEST_F(QzhoTest, SettersReturnOneWhateverTheExchangeGaveAndQueriesMinusOne) {
  OpenBoth();
  auto dataCor = SERVER_EXPORT(unit, QzhoDataCor);
  auto startExpo = SERVER_EXPORT(unit, QzhoStartExpo);
  auto defSsf = SERVER_EXPORT(unit, QzhoDefSsf);
  auto voskIni = SERVER_EXPORT(unit, QzhoVoskIni);
  auto status = SERVER_EXPORT(unit, QzhoStatus);
  auto getCode = SERVER_EXPORT(unit, QzhoGetCode);
  auto pcMess = SERVER_EXPORT(unit, QzhoPCMess);
  struct Case {
    const char* code;
    const char* errorLine;  // the unit's answer
    // Returns double so that PCMess fits beside the integer exports; the small integers of the
    // other rows convert exactly.
    std::function<double()> call;
    double result;
    std::int32_t error;
  };
  // In an error answer the digit behind the unit number 51 is the error, while the last two still
  // name the command: 51001 is refused as 51101. Here 1 means illegal parameters, 3 an execution
  // error and 9 an unknown command. DefSsf and VoskIni differ from the other setters: they give 0
  // when the unit reports an error, where DataCor and StartExpo give 1.
  const Case cases[] = {
      {"51001", "51101\r", [&] { return dataCor(5, 11, &flag, &record); }, 1, qz::kErrIllegalParameters},
      {"51029", "51329\r", [&] { return startExpo(11, &flag, &record); }, 1, qz::kErrExecution},
      {"51021", "51121\r", [&] { return defSsf(5, 11, &flag, &record); }, 0, qz::kErrIllegalParameters},
      {"51037", "51937\r", [&] { return voskIni(11, &flag, &record); }, 0, qz::kErrUnknownCommand},
      {"51052", "51952\r", [&] { return status(11, &flag, &record); }, -1, qz::kErrUnknownCommand},
      {"51065", "51365\r", [&] { return getCode(11, &flag, &record); }, -1, qz::kErrExecution},
      {"51064", "51164\r", [&] { return pcMess(0, 11, &flag, &record); }, -1.0, qz::kErrIllegalParameters},
  };
  for (const Case& c : cases) {
    Clear();
    unit.sim().Inject(qzsim::Fault::Replace(c.errorLine).For(c.code));
    EXPECT_EQ(c.call(), c.result) << c.code;
    // The error is reported whatever the result, so after a setter that gives 1 the flag is the
    // sole sign of the refusal.
    ExpectError(qz::kClassPort, c.error);
    // Removes the row's replacement, so that nothing is left over for the next row or for the
    // closes.
    unit.sim().ClearFaults();
  }
  CloseBoth();
}

TEST_F(QzhoTest, OnlyTheCodeAndTheRewindModeAreCheckedAndTextsMustFitALine) {
  OpenBoth();
  auto setCode = SERVER_EXPORT(unit, QzhoSetCode);
  auto rewind = SERVER_EXPORT(unit, QzhoRewindMode);
  auto data32 = SERVER_EXPORT(unit, QzhoData32);
  auto data8 = SERVER_EXPORT(unit, QzhoData8);
  auto comTest = SERVER_EXPORT(unit, QzhoComTest);
  auto pcStore = SERVER_EXPORT(unit, QzhoPCStore);
  // Long enough to be refused as more than a command line holds.
  const std::string tooLong(300, 'A');
  struct Case {
    const char* what;
    std::function<std::int32_t()> call;
  };
  // The code is compared as an unsigned number, so -1 becomes 4294967295 and fails the same upper
  // limit as 1000000; 999999 is still accepted. The rewind mode takes 0 and 1. In texts, control
  // characters are refused, above all CR, which ends a line and would split one command into two.
  const Case refused[] = {
      {"code 1000000", [&] { return setCode(1000000, 11, &flag, &record); }},
      {"code -1 (unsigned)", [&] { return setCode(-1, 11, &flag, &record); }},
      {"rewind mode 2", [&] { return rewind(2, 11, &flag, &record); }},
      {"rewind mode -1", [&] { return rewind(-1, 11, &flag, &record); }},
      {"CR", [&] { return data32("AB\rCD", 11, &flag, &record); }},
      {"LF", [&] { return data8("AB\n", 11, &flag, &record); }},
      {"control character", [&] { return comTest("A\x01", 11, &flag, &record); }},
      {"DEL", [&] { return pcStore("\x7f", 11, &flag, &record); }},
      {"no text", [&] { return data32(nullptr, 11, &flag, &record); }},
      {"longer than a line", [&] { return data32(tooLong.c_str(), 11, &flag, &record); }},
  };
  for (const Case& c : refused) {
    // A refused argument gives 0 with a configuration error, and nothing may have reached the unit
    // by then.
    Clear();
    EXPECT_EQ(c.call(), 0) << c.what;
    ExpectError(qz::kClassConfig, qz::kErrBadParameter);
    EXPECT_TRUE(unit.HostLines().empty()) << c.what;
  }
  Clear();
  EXPECT_EQ(setCode(0, 11, &flag, &record), 1);
  EXPECT_EQ(rewind(0, 11, &flag, &record), 1);
  // An empty text is allowed and sends the bare code, whereas a null pointer is refused above.
  EXPECT_EQ(data32("", 11, &flag, &record), 1);
  EXPECT_EQ(unit.HostLines(), (Lines{"510430", "510460", "51027"}));
  EXPECT_EQ(flag, 0u);
  CloseBoth();
}

TEST_F(QzhoTest, TheCommunicationTestComparesTheWholeEcho) {
  OpenBoth();
  auto comTest = SERVER_EXPORT(unit, QzhoComTest);
  EXPECT_EQ(comTest("AB", 11, &flag, &record), 1);
  // This echo begins with the text that was sent, so comparing just the first two characters would
  // accept it.
  unit.sim().Inject(qzsim::Fault::Replace("51050ABC\r").For("51050"));
  EXPECT_EQ(comTest("AB", 11, &flag, &record), 0);
  // The opposite case: comparing no further than the echo reaches would accept the single A.
  unit.sim().Inject(qzsim::Fault::Replace("51050A\r").For("51050"));
  EXPECT_EQ(comTest("AB", 11, &flag, &record), 0) << "a short echo";
  unit.sim().Inject(qzsim::Fault::Replace("51050\r").For("51050"));
  EXPECT_EQ(comTest("AB", 11, &flag, &record), 0);
  // Each replacement served one answer, so this call gets the real echo again without ClearFaults.
  // The flag checked next covers the mismatches too: a wrong echo gives 0 but is not an error.
  EXPECT_EQ(comTest("HELLO UNIT 51", 11, &flag, &record), 1);
  EXPECT_EQ(flag, 0u);
  CloseBoth();
}

TEST_F(QzhoTest, TheTubeRemembersBeamSplitterAndPrisms) {
  OpenBoth();
  auto setSplitter = SERVER_EXPORT(unit, SetPosBeamSplitter);
  auto getSplitter = SERVER_EXPORT(unit, GetPosBeamSplitter);
  auto pos3Tp = SERVER_EXPORT(unit, QzhoPos3Tp);
  auto setPrism1 = SERVER_EXPORT(unit, SetPosPrism1);
  auto getPrism1 = SERVER_EXPORT(unit, GetPosPrism1);
  auto setPrism2 = SERVER_EXPORT(unit, SetPosPrism2);
  auto getPrism2 = SERVER_EXPORT(unit, GetPosPrism2);
  auto posTvFo = SERVER_EXPORT(unit, QzhoPosTvFo);
  auto defCamera = SERVER_EXPORT(unit, QzhoDefCamera);
  // The getters answer from the server's memory, so they take null for flag and record. Their 0
  // stands for nothing set yet and, for the beam splitter, also for position 0.
  EXPECT_EQ(getSplitter(6, nullptr, nullptr), 0) << "nothing set yet";
  EXPECT_EQ(getPrism1(6, nullptr, nullptr), 0);

  // Beam splitter position -> unit position sent, position remembered.
  const std::tuple<std::int32_t, const char*> splitter[] = {{0, "510061"}, {1, "510063"}, {2, "510060"},
                                                            {3, "510062"}, {4, "510064"}};
  // Positions are translated before they are sent, for example 0 to unit position 1 and 2 to unit
  // position 0, but the getter returns the position as the caller gave it. The loop ends at
  // position 4, which the next checks rely on.
  for (const auto& [position, line] : splitter) {
    Clear();
    EXPECT_EQ(setSplitter(position, 6, &flag, &record), 1) << position;
    EXPECT_EQ(unit.HostLines(), Lines{line}) << position;
    EXPECT_EQ(getSplitter(6, nullptr, nullptr), position);
  }
  Clear();
  // Positions outside 0 to 4 give 0 without an error or a line, and the 4 from the loop stays
  // remembered.
  EXPECT_EQ(setSplitter(5, 6, &flag, &record), 0);
  EXPECT_EQ(setSplitter(-1, 6, &flag, &record), 0);
  EXPECT_TRUE(unit.HostLines().empty());
  EXPECT_EQ(flag, 0u) << "no error";
  EXPECT_EQ(getSplitter(6, nullptr, nullptr), 4);

  // The unit's own positions leave the beam splitter at 2, 2, 3, 1, 3.
  const std::tuple<std::int32_t, std::int32_t> unitPositions[] = {{0, 2}, {1, 2}, {2, 3}, {3, 1}, {4, 3}};
  // This table is not the reverse of the one above, so neither can be derived from the other.
  // SetPosBeamSplitter sends position 0 as unit position 1 and remembers 0, but QzhoPos3Tp with 1
  // remembers 2; likewise unit position 4 is remembered as 3 here and as 4 there.
  for (const auto& [position, remembered] : unitPositions) {
    EXPECT_EQ(pos3Tp(position, 6, &flag, &record), 1);
    EXPECT_EQ(getSplitter(6, nullptr, nullptr), remembered) << position;
  }
  Clear();
  // A value outside the table still goes to the unit, and the 3 left by unit position 4 stays in
  // memory.
  EXPECT_EQ(pos3Tp(7, 6, &flag, &record), 1);
  EXPECT_EQ(unit.HostLines(), Lines{"510067"}) << "sent as given";
  EXPECT_EQ(getSplitter(6, nullptr, nullptr), 3) << "and not remembered";

  // Prisms: port p goes as p - 1; the prism commands remember value + 1.
  Clear();
  // On success these setters return the port itself and not 1: port 3 is sent as 2, remembered as
  // 3 and returned as 3.
  EXPECT_EQ(setPrism2(3, 6, &flag, &record), 3);
  EXPECT_EQ(setPrism1(2, 6, &flag, &record), 2);
  EXPECT_EQ(unit.HostLines(), (Lines{"510052", "510041"}));
  EXPECT_EQ(getPrism2(6, nullptr, nullptr), 3);
  EXPECT_EQ(getPrism1(6, nullptr, nullptr), 2);
  // The photo unit's commands move the same prisms, so a call with number 11 changes what the
  // tube's getters return with number 6: 0 is remembered as 1, and 6 as 7.
  EXPECT_EQ(posTvFo(0, 11, &flag, &record), 1);
  EXPECT_EQ(defCamera(6, 11, &flag, &record), 1);
  EXPECT_EQ(getPrism1(6, nullptr, nullptr), 1);
  EXPECT_EQ(getPrism2(6, nullptr, nullptr), 7);
  EXPECT_EQ(flag, 0u);
  // Port minus one would overflow a signed 32-bit number here. The call must still return its
  // argument; what is sent for it is not checked.
  EXPECT_EQ(setPrism1(INT32_MIN, 6, &flag, &record), INT32_MIN) << "no overflow";
  CloseBoth();
}

// What the tube remembers belongs to this use of the unit: the last close
// forgets it, the next open starts from nothing set.
TEST_F(QzhoTest, TheLastCloseForgetsThePositions) {
  auto getSplitter = SERVER_EXPORT(unit, GetPosBeamSplitter);
  auto getPrism1 = SERVER_EXPORT(unit, GetPosPrism1);
  OpenBoth();
  EXPECT_EQ(SERVER_EXPORT(unit, SetPosBeamSplitter)(4, 6, &flag, &record), 1);
  EXPECT_EQ(SERVER_EXPORT(unit, SetPosPrism1)(2, 6, &flag, &record), 2);
  // Closing the photo unit alone keeps the memory, because the link still has the tube as a user.
  // The tube's close is the last one and clears it.
  close(11, &flag, &record);
  EXPECT_EQ(getSplitter(6, nullptr, nullptr), 4) << "the tube is still open";
  close(6, &flag, &record);
  OpenBoth();
  EXPECT_EQ(getSplitter(6, nullptr, nullptr), 0);
  EXPECT_EQ(getPrism1(6, nullptr, nullptr), 0);
  EXPECT_EQ(flag, 0u) << record.text;
  CloseBoth();
}

TEST_F(QzhoTest, APositionIsRememberedAlsoWhenTheUnitRefusedIt) {
  OpenBoth();
  // 51104 is command 04 refused with error 1. The setter still returns the port and remembers it,
  // so the getter gives the last position asked for, not one the unit confirmed, and the error
  // record alone shows the refusal.
  unit.sim().Inject(qzsim::Fault::Replace("51104\r").For("51004"));
  auto setPrism1 = SERVER_EXPORT(unit, SetPosPrism1);
  EXPECT_EQ(setPrism1(2, 6, &flag, &record), 2);
  ExpectError(qz::kClassPort, qz::kErrIllegalParameters);
  EXPECT_EQ(SERVER_EXPORT(unit, GetPosPrism1)(6, nullptr, nullptr), 2);
  CloseBoth();
}

// Gives every number a different value, so that two swapped among the 35 arguments or outputs show
// up in the comparison.
std::array<std::int32_t, 35> OneToThirtyFive() {
  std::array<std::int32_t, 35> n{};
  for (std::size_t i = 0; i < n.size(); ++i) n[i] = static_cast<std::int32_t>(i + 1);
  return n;
}

TEST_F(QzhoTest, AnExposureProgramIsStoredAndRecalledByteForByte) {
  OpenBoth();
  auto store = SERVER_EXPORT(unit, QzhoPCStore2);
  auto recall = SERVER_EXPORT(unit, QzhoPCRecall2);
  // The array serves as the input of the store and as the expected output of the recall, so both
  // directions are checked against the same 35 values.
  auto n = OneToThirtyFive();
  n[0] = -1;  // the first two go as unsigned numbers
  n[34] = -35;
  EXPECT_EQ(store("A", "B", n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9], n[10], n[11], n[12], n[13],
                  n[14], n[15], n[16], n[17], n[18], n[19], n[20], n[21], n[22], n[23], n[24], n[25], n[26], n[27],
                  n[28], n[29], n[30], n[31], n[32], n[33], n[34], 11, &flag, &record),
            1)
      << record.text;
  // The name is padded with blanks to 32 characters and the field to 8, with one blank between,
  // which makes 41 characters of text. Each number follows behind a blank, and the first, -1, is
  // written as 4294967295.
  std::string program = "A" + std::string(31, ' ') + " B" + std::string(7, ' ') + " 4294967295";
  for (int i = 2; i <= 34; ++i) program += " " + std::to_string(i);
  program += " -35";
  EXPECT_EQ(unit.HostLines(), (Lines{"51040" + program, "51063"})) << "stored, then read back";

  Clear();
  char name[33];
  char field[9];
  // Filled with x so that a byte the recall does not write, including the terminator, shows up in
  // the comparison.
  std::memset(name, 'x', sizeof name);
  std::memset(field, 'x', sizeof field);
  std::array<std::int32_t, 35> got{};
  EXPECT_EQ(recall(name, field, &got[0], &got[1], &got[2], &got[3], &got[4], &got[5], &got[6], &got[7], &got[8],
                   &got[9], &got[10], &got[11], &got[12], &got[13], &got[14], &got[15], &got[16], &got[17], &got[18],
                   &got[19], &got[20], &got[21], &got[22], &got[23], &got[24], &got[25], &got[26], &got[27],
                   &got[28], &got[29], &got[30], &got[31], &got[32], &got[33], &got[34], 11, &flag, &record),
            1);
  EXPECT_EQ(unit.HostLines(), Lines{"51063"});
  // Compares all 33 bytes: the padding blanks come back as part of the name, and the terminator
  // stands right behind them.
  EXPECT_EQ(std::string(name, 33), "A" + std::string(31, ' ') + '\0');
  EXPECT_EQ(std::string(field, 9), "B" + std::string(7, ' ') + '\0');
  EXPECT_EQ(got, n) << "4294967295 comes back as the 32 bits it was written from";

  // A short answer, one with a number missing or more, a number with junk
  // behind its digits or beyond 32 bits: erroneous data, and the outputs
  // stay as they were.
  const std::string head = program.substr(0, 42);
  std::string numbers;
  for (int i = 1; i <= 34; ++i) numbers += " " + std::to_string(i);
  // In this order: too short for the texts, 34 numbers, 36 numbers, a last number with a letter
  // behind it, a last number of 2 to the 32nd, one more than fits, and 35 good numbers with an x
  // where the blank behind the field belongs.
  for (const std::string& bad : {std::string("NAME"), head + numbers, head + numbers + " 35 36", head + numbers + " 12x",
                                 head + numbers + " 4294967296", head.substr(0, 41) + "x" + numbers + " 35"}) {
    Clear();
    unit.sim().Inject(qzsim::Fault::Replace("51063" + bad + "\r").For("51063"));
    // 9 differs from the first number of these answers, so a parser that writes numbers before it
    // has checked the whole answer is caught. The name must still be the one from the good recall
    // above.
    got.fill(9);
    EXPECT_EQ(recall(name, field, &got[0], &got[1], &got[2], &got[3], &got[4], &got[5], &got[6], &got[7], &got[8],
                     &got[9], &got[10], &got[11], &got[12], &got[13], &got[14], &got[15], &got[16], &got[17],
                     &got[18], &got[19], &got[20], &got[21], &got[22], &got[23], &got[24], &got[25], &got[26],
                     &got[27], &got[28], &got[29], &got[30], &got[31], &got[32], &got[33], &got[34], 11, &flag,
                     &record),
              0)
        << bad;
    ExpectError(qz::kClassPort, qz::kErrBadData);
    EXPECT_EQ(got[0], 9) << bad;
    EXPECT_EQ(std::string(name), "A" + std::string(31, ' ')) << bad;
  }
  Clear();

  // A failed recall leaves the outputs alone.
  unit.sim().Inject(qzsim::Fault::Replace("51963\r").For("51063"));
  got.fill(9);
  EXPECT_EQ(recall(name, field, &got[0], &got[1], &got[2], &got[3], &got[4], &got[5], &got[6], &got[7], &got[8],
                   &got[9], &got[10], &got[11], &got[12], &got[13], &got[14], &got[15], &got[16], &got[17], &got[18],
                   &got[19], &got[20], &got[21], &got[22], &got[23], &got[24], &got[25], &got[26], &got[27],
                   &got[28], &got[29], &got[30], &got[31], &got[32], &got[33], &got[34], 11, &flag, &record),
            0);
  EXPECT_EQ(got[0], 9);
  CloseBoth();
}

TEST_F(QzhoTest, AProgramNameIsCutToThirtyTwoCharactersAndItsTextsChecked) {
  OpenBoth();
  auto store = SERVER_EXPORT(unit, QzhoPCStore2);
  const std::string longName(40, 'N');
  // Texts that are too long are cut, not refused: 40 characters to 32, and the field to FIELD-TO,
  // its first 8.
  EXPECT_EQ(store(longName.c_str(), "FIELD-TOO-LONG", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11, &flag, &record),
            1);
  std::string zeros;
  for (int i = 0; i < 35; ++i) zeros += " 0";
  // Looks at the first line alone, because the store reads the program back with a second one.
  EXPECT_EQ(unit.HostLines().front(), "51040" + std::string(32, 'N') + " FIELD-TO" + zeros);

  Clear();
  // A control character refuses the whole program, unlike a text that is too long.
  EXPECT_EQ(store("A\rB", "F", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                  0, 0, 0, 0, 0, 0, 11, &flag, &record),
            0);
  ExpectError(qz::kClassConfig, qz::kErrBadParameter);
  Clear();
  // The longest numbers there are: 33 take 11 characters and a blank, the two unsigned ones 10 and
  // a blank, 418 together. With 41 characters of text and the 5 of the code the line would have
  // 464, so the store refuses it before sending anything.
  EXPECT_EQ(store("A", "F", INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN,
                  INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN,
                  INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN,
                  INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, 11,
                  &flag, &record),
            0)
      << "a program longer than a command line";
  ExpectError(qz::kClassConfig, qz::kErrBadParameter);
  EXPECT_TRUE(unit.HostLines().empty());
  CloseBoth();
}

// A recalled program with one byte changed as a line fault changes it, at
// any position: the same program or none (name and field are free texts).
TEST(QzhoExposureProgram, AChangedByteGivesTheSameProgramOrNone) {
  // The texts are handed over separately because a changed letter in a name is still a valid name
  // and cannot be detected. They keep the fixed layout of 32 characters, a blank and 8 more.
  const std::string texts = "Prog" + std::string(28, ' ') + " FLD" + std::string(5, ' ');
  std::string answer = texts + " 4294967295 100";
  // The numbers run from -41 to 55 in steps of 3, so that signs and numbers of one and two digits
  // are among the bytes changed.
  for (int i = 3; i <= 35; ++i) answer += " " + std::to_string(i * 3 - 50);
  // The lower limit on the returned count keeps the test from passing when hardly anything was
  // tried.
  EXPECT_GT(qzlinktest::ExpectWholeOrNothing(answer, qzho::ParseProgram, texts), 100u);
}

// Answers with one byte changed on the line: each read gives what the
// clean answer gives, or fails with error 1/523 naming the answer.
TEST_F(QzhoTest, AGarbledAnswerGivesTheCleanValueOrErroneousData) {
  OpenBoth();
  // Turns integer and floating-point results into text, so that reads of both kinds fit one table.
  const auto n = [](auto value) { return std::to_string(value); };
  const std::vector<qzservertest::GarbledRead> reads{
      {"51052", "0", [&] { return n(SERVER_EXPORT(unit, QzhoStatus)(11, &flag, &record)); }},
      {"51056", "125", [&] { return n(SERVER_EXPORT(unit, QzhoZoomStat)(6, &flag, &record)); }},
      {"51065", "4242", [&] { return n(SERVER_EXPORT(unit, QzhoGetCode)(11, &flag, &record)); }},
      {"51064", "0.5", [&] { return n(SERVER_EXPORT(unit, QzhoPCMess)(3, 11, &flag, &record)); }},
      {"51062", "EPROM V1.2",
       [&] {
         // Starts with a dash so that a buffer the call left alone can be told from one it filled.
         // Result and text are joined, so a change in either one counts.
         char text[16] = "-";
         return n(SERVER_EXPORT(unit, QzhoEpromChk)(text, sizeof text, 11, &flag, &record)) + ":" + text;
       },
       "EPROM V1.2"},
  };
  // As with the parser, a count that is too low fails, so the test cannot pass by trying almost
  // nothing.
  EXPECT_GT(qzservertest::ExpectGarbledRepliesGiveNoValue(unit.sim(), reads, flag, record), 30u);
  CloseBoth();
}

TEST_F(QzhoTest, AnswersAreCopiedWithinTheirBuffers) {
  OpenBoth();
  auto eprom = SERVER_EXPORT(unit, QzhoEpromChk);
  auto recall = SERVER_EXPORT(unit, QzhoPCRecall);
  char buffer[600];
  std::memset(buffer, 'x', sizeof buffer);
  // Size 4 leaves room for three characters and the terminator; the fifth byte must still be the x
  // from the fill.
  EXPECT_EQ(eprom(buffer, 4, 11, &flag, &record), 1);
  EXPECT_EQ(std::string(buffer, 5), std::string("EPR\0x", 5)) << "the size is honoured";
  EXPECT_EQ(eprom(buffer, sizeof buffer, 11, &flag, &record), 1);
  EXPECT_STREQ(buffer, "EPROM V1.2");

  Clear();
  // A size of 0 has no room even for the terminator, so it is refused like a null buffer, before
  // anything is sent.
  EXPECT_EQ(eprom(buffer, 0, 11, &flag, &record), 0);
  ExpectError(qz::kClassConfig, qz::kErrBadParameter);
  EXPECT_EQ(eprom(nullptr, 10, 11, &flag, &record), 0);
  EXPECT_TRUE(unit.HostLines().empty());

  // The recall's buffer has no size: at most 512 bytes are written.
  Clear();
  // Longer than the limit, so that the cut shows: 511 characters and the terminator make 512
  // bytes, and the byte at index 512 keeps its x. Callers of this export must therefore provide at
  // least 512 bytes.
  const std::string longAnswer(700, 'R');
  unit.sim().Inject(qzsim::Fault::Replace("51063" + longAnswer + "\r").For("51063"));
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(recall(buffer, 11, &flag, &record), 1);
  EXPECT_EQ(std::string(buffer), std::string(511, 'R'));
  EXPECT_EQ(buffer[512], 'x');
  EXPECT_EQ(flag, 0u) << record.text;
  // Null is accepted here, unlike in EpromChk: the command is carried out and its answer dropped.
  EXPECT_EQ(recall(nullptr, 11, &flag, &record), 1) << "no buffer: nothing copied";
  CloseBoth();
}

TEST_F(QzhoTest, ShortAnswersGiveNothingBehindTheirEnd) {
  OpenBoth();
  auto status = SERVER_EXPORT(unit, QzhoStatus);
  auto pcMess = SERVER_EXPORT(unit, QzhoPCMess);
  auto eprom = SERVER_EXPORT(unit, QzhoEpromChk);
  // An answer with nothing behind the code counts as 0 without an error; text that is not a number
  // gives -1 and an error.
  unit.sim().Inject(qzsim::Fault::Replace("51052\r").For("51052"));
  EXPECT_EQ(status(11, &flag, &record), 0);
  unit.sim().Inject(qzsim::Fault::Replace("51052 -7x\r").For("51052"));
  EXPECT_EQ(status(11, &flag, &record), -1) << "no number";
  ExpectError(qz::kClassPort, qz::kErrBadData);
  // Two blanks follow the colon: one belongs to the message, the other is the first character of
  // the answer, which is quoted as it came.
  EXPECT_STREQ(record.text, "Erroneous data received:  -7x");
  Clear();
  EXPECT_DOUBLE_EQ(pcMess(3, 11, &flag, &record), 0.5);
  unit.sim().Inject(qzsim::Fault::Replace("51064\r").For("51064"));
  EXPECT_DOUBLE_EQ(pcMess(3, 11, &flag, &record), 0.0);
  EXPECT_EQ(flag, 0u);
  // Each begins with something a lenient conversion would accept, such as 0.5 before the x or 0
  // before the comma. The whole answer must be one number with a decimal point, or the call gives
  // -1 with an error.
  for (const char* garbled : {"0.5x", "0.5 1", "0,5", "0.\xb5"}) {
    Clear();
    unit.sim().Inject(qzsim::Fault::Replace(std::string("51064") + garbled + "\r").For("51064"));
    EXPECT_DOUBLE_EQ(pcMess(3, 11, &flag, &record), -1.0) << garbled;
    ExpectError(qz::kClassPort, qz::kErrBadData);
  }
  Clear();
  // Filled beforehand, to show that an empty answer still writes the terminator and does not leave
  // the old text behind.
  char buffer[8] = "xxxxxxx";
  unit.sim().Inject(qzsim::Fault::Replace("51062\r").For("51062"));
  EXPECT_EQ(eprom(buffer, sizeof buffer, 11, &flag, &record), 1);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(flag, 0u);
  CloseBoth();
}

TEST_F(QzhoTest, PhotoUnitTagsTheUnitLacksAreNotImplemented) {
  OpenBoth();
  // The values the outputs hold before the calls; a function that is not implemented must leave
  // them alone, which the end of the test checks on x and text.
  std::int32_t x = 5;
  std::int32_t y = 6;
  char text[8] = "keep";
  std::int32_t n[26] = {};
  std::uint32_t* f = &flag;
  ErrorRecord* r = &record;
  // One call for each shape of argument list these placeholders come in, since several tags can
  // share an export when their arguments agree.
  const std::function<std::int32_t()> calls[] = {
      [&] { return SERVER_EXPORT(unit, QzhoGetDummy)(11, f, r); },
      [&] { return SERVER_EXPORT(unit, QzhoSetDummy)(1, 11, f, r); },
      [&] { return SERVER_EXPORT(unit, QzhoTwoValuesDummy)(1, 2, 11, f, r); },
      [&] { return SERVER_EXPORT(unit, QzhoTwoOutputsDummy)(&x, &y, 11, f, r); },
      [&] { return static_cast<std::int32_t>(SERVER_EXPORT(unit, QzhoSensitivityDummy)(1, 0.5, 11, f, r)); },
      [&] { return SERVER_EXPORT(unit, QzhoBufferDummy)(text, sizeof text, 11, f, r); },
      [&] { return SERVER_EXPORT(unit, QzhoFilmStoreDummy)(1, 2, 3, "FILM", 11, f, r); },
      [&] { return SERVER_EXPORT(unit, QzhoFilmRecallDummy)(1, &x, &y, text, 11, f, r); },
      [&] {
        return SERVER_EXPORT(unit, QzhoProgramStoreDummy)("N", "F", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                                        16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 11, f, r);
      },
      [&] {
        return SERVER_EXPORT(unit, QzhoProgramRecallDummy)(
            text, text, &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8], &n[9], &n[10], &n[11], &n[12],
            &n[13], &n[14], &n[15], &n[16], &n[17], &n[18], &n[19], &n[20], &n[21], &n[22], &n[23], &n[24], &n[25],
            11, f, r);
      },
  };
  for (const auto& call : calls) {
    Clear();
    // The placeholders need not agree on one failure value, so 0 and negative results both pass;
    // what counts is that none looks like success.
    EXPECT_LE(call(), 0);
    ExpectError(qz::kClassConfig, qz::kErrNotImplemented);
    // The record carries the component number of the call, so the error can be traced to the photo
    // unit.
    EXPECT_EQ(record.module, 11);
  }
  EXPECT_TRUE(unit.HostLines().empty());
  EXPECT_EQ(x, 5);
  EXPECT_STREQ(text, "keep");
  CloseBoth();
}

// Checks the map from the source tree against the built library, so an export renamed in just one
// of them is caught here. The tube is declared with a zoom and a second prism, the features behind
// its zoom query and the second pair of prism exports.
TEST(QzhoConformance, ServesThePhotoUnitAndTheQzhoTube) {
  using qz::conformance::Serves;
  using namespace qz::server;
  qz::conformance::ExpectConformingServer(std::string(QZ_SOURCE_DIR) + "/kit/mic/qzho.api",
                                          std::string(QZ_BIN_DIR) + "/Qzho.so",
                                          {Serves(kPhoto), Serves(kTube, tube::kZoomTube | tube::kSecondPrism)});
}

}  // namespace
