/*
 * Runs the microscope session against a scripted KyrApi and checks the calls it makes, the fields
 * it fills and the message boxes it raises. The first tests cover plain functions that turn names
 * and descriptions into type codes; the later ones build a rig that holds the fake api, the
 * session, and recorders for boxes, beeps and progress events. A test scripts answers with On,
 * calls one session method, then reads back CallsTo, boxes() or the progress events. The answers
 * must be scripted before the method runs, because Open reads the stand and starts its components
 * in a single call. OpenRig supplies what Open needs, and ReferenceRig builds on it to lead the
 * stage into a reference run.
 */
#include "control/mic_session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app_common/kyr_api/testing/failed_open_texts.h"
#include "control/tests/control_test_support.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

using pelvoran::AckModeBracket;
using pelvoran::testing::ControlRig;
using qz::testing::FakeCall;
using qz::testing::FakeKyrApi;
using qz::testing::FakeOutcome;
using qz::testing::Failure;
using qz::testing::Result;

// Table order matters because the names overlap: "KEV2 upright" has to give 102 and not the 1 of
// KEV, and PEJ has to give 21 and not the 20 of PE. Matching is case-sensitive ("kev2" gives 0),
// and a name that fits no pattern, the empty one included, also gives 0.
TEST(StandTypeCode, FirstMatchingPatternInTableOrderDecides) {
  struct Case {
    const char* name;
    // Matters for OSKA alone: 2.31 gives 3, while 2.40, 3.10 and also 2.7 give 6. So 2.7 ranks
    // above 2.31, as decimals do, although 7 is less than 31.
    const char* firmware;
    int code;
  };
  const Case cases[] = {
      {"KEV2 upright", "", 102}, {"KEV", "", 1},        {"KEM", "", 2},          {"OSKA", "2.31", 3},
      {"OSKA", "2.40", 6},       {"OSKA", "3.10", 6},   {"OSKA", "2.7", 6},      {"SKA", "", 4},
      {"ZEB", "", 5},            {"HU2", "", 112},      {"HU", "", 11},          {"PEJ", "", 21},
      {"PE", "", 20},            {"PGYV", "", 91},      {"GY", "", 90},          {"UJO2", "", 302},
      {"kev2", "", 0},           {"Microscope", "", 0}, {"", "", 0},
  };
  for (const Case& c : cases) {
    int firmwareAsked = 0;
    // The firmware version is passed as a callable, so that it is read from the stand only when
    // the name needs it. The counter proves one read for OSKA and none for the other names.
    const int code = pelvoran::StandTypeCode(c.name, [&] {
      ++firmwareAsked;
      return std::string(c.firmware);
    });
    EXPECT_EQ(code, c.code) << c.name << " " << c.firmware;
    EXPECT_EQ(firmwareAsked, std::string(c.name) == "OSKA" ? 1 : 0) << c.name;
  }
}

// The same description gets different codes depending on the flag: "GYVmot WOX" is 103 with
// automatic functions and 3 without, "binocular" is 0 with and 20 without. WOX raises a match by
// one in the automatic table, as in 102 to 103 for GYVmot and for UJO PRISM-CHANGER.
TEST(TubeTypeCode, AutomaticFunctionsSelectTheTable) {
  struct Case {
    const char* description;
    bool automatic;
    int code;
  };
  const Case cases[] = {
      {"WUK28 zoom", true, 1},          {"GYVmot tube", true, 102},    {"GYVmot WOX", true, 103},
      {"UJO PRISM-CHANGER", true, 102}, {"UJO PRISM-CHANGER WOX", true, 103}, {"QZHO", true, 2},
      {"binocular", true, 0},           {"GYVmot WOX", false, 3},      {"ZAV 3T", false, 30},
      {"ZAV", false, 31},               {"NUQ", false, 4},             {"Y3KJ", false, 3},
      {"binocular", false, 20},         {"trinocular", false, 21},     {"HO", false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pelvoran::TubeTypeCode(c.description, c.automatic), c.code) << c.description << " " << c.automatic;
}

// A more specific description has to win over a shorter one: "DAWMIC QZ" also contains QZ but
// gives 122. For a plain QZ stage the stand type decides, 90 on stand 90 and 1 on stand 91. An
// unknown description gives 0.
TEST(StageTypeCode, DescriptionAndStandDecide) {
  EXPECT_EQ(pelvoran::StageTypeCode("DAWMIC QZ", 1), 122);
  EXPECT_EQ(pelvoran::StageTypeCode("QZ stage", 90), 90);
  EXPECT_EQ(pelvoran::StageTypeCode("QZ stage", 91), 1);
  EXPECT_EQ(pelvoran::StageTypeCode("Lunem", 1), 2);
  EXPECT_EQ(pelvoran::StageTypeCode("Brenmouth", 1), 3);
  EXPECT_EQ(pelvoran::StageTypeCode("other", 1), 0);
}

TEST(ReportKyrError, RoutesEachRecordToItsCaptionBeepOrSilence) {
  struct Case {
    std::int32_t module, errClass, number;
    const char* caption;  // nullptr: no box
    bool beep;
  };
  // The module picks the caption, and numbers without a component of their own (0, 11, 13, 65535)
  // share one fallback. The last three rows are the exceptions: 10/3/37 stays silent, and 9/2/817
  // beeps without a box. The same 817 from module 3 still gets its box, so the number alone must
  // not decide.
  const Case cases[] = {
      {1, 3, 17, "Lamp", false},
      {2, 2, 803, "Focus", false},
      {3, 3, 16, "Nosepiece", false},
      {4, 3, 19, "Lens", false},
      {5, 1, 500, "Stage", false},
      {6, 3, 32, "Tube", false},
      {7, 3, 17, "Tube Optic", false},
      {8, 3, 13, "Fluorescence module", false},
      {9, 3, 17, "Transmission light module", false},
      {10, 3, 18, "Logical microscope", false},
      {12, 3, 17, "IC Turret", false},
      {11, 3, 17, "Not localizable component", false},
      {0, 0, 5, "Not localizable component", false},
      {13, 3, 17, "Not localizable component", false},
      {65535, 3, 17, "Not localizable component", false},
      {10, 3, 37, nullptr, false},
      {9, 2, 817, nullptr, true},
      {3, 2, 817, "Nosepiece", false},
  };
  for (const Case& c : cases) {
    ControlRig rig;
    // The switch is registered first so that the pause around the box can be seen. Without a box
    // polling is left untouched, which is why the changes stay empty in that branch.
    rig.session.SetPollingSwitch(&rig.polling);
    ErrorRecord record{c.module, c.errClass, c.number, "the text"};
    rig.kyr.SetPendingError(record);
    // The result is 1 for silent and beeping records too, so it does not tell a caller whether a
    // box was shown.
    EXPECT_EQ(rig.session.ReportKyrError(), 1);
    // The record is taken from the api even when nothing is shown; left pending, it could be
    // reported later for a call that did not cause it.
    EXPECT_EQ(rig.kyr.pendingError().number, 0) << "fetched";
    if (c.caption == nullptr) {
      EXPECT_TRUE(rig.boxes().empty()) << c.module << "/" << c.number;
      EXPECT_TRUE(rig.polling.changes.empty());
    } else {
      // ASSERT rather than EXPECT, because the lines below index boxes()[0] and would read past an
      // empty vector.
      ASSERT_EQ(rig.boxes().size(), 1u) << c.module << "/" << c.number;
      EXPECT_EQ(rig.boxes()[0].caption, c.caption);
      EXPECT_EQ(rig.boxes()[0].text, "the text");
      EXPECT_EQ(rig.boxes()[0].buttons, qzui::MessageButtons::Ok);
      EXPECT_EQ(rig.boxes()[0].owner, qzui::kNoOwner);
      EXPECT_EQ(rig.polling.changes, (std::vector<bool>{false, true})) << "polling paused around the box";
    }
    EXPECT_EQ(rig.recorded.beeper.beeps.size(), c.beep ? 1u : 0u);
  }
}

// A port that cannot be opened is named with its device; a line on which
// the stand no longer answers is said so, with what to do.
// A port error names the device; a reply lost now and then is shown as it
// is, and once the calls of a component have failed so kSilentAfter times
// in a row (its line stays silent), the box says what to do, until a call
// gets its answer again.
TEST(ReportKyrError, PortErrorsNameTheDeviceAndALineThatStaysSilentSaysWhatToDo) {
  const char* const before = std::getenv("QZ_COMPORT_7");
  // The value is copied because the pointer from getenv may no longer be valid once setenv changes
  // the same variable.
  const std::string saved = before != nullptr ? before : "";
  setenv("QZ_COMPORT_7", "/nonexistent-qz/tty77", 1);  // no such device on any machine
  struct Case {
    std::int32_t errClass, number;
    const char* text;
    const char* shown;  // the box's text up to the added lines
    // True for the port errors 502, 503 and 514, where no usable answer came back. Refused
    // parameters (509), garbled data (523) and a port that cannot be opened (501) do not count
    // towards a silent line.
    bool lineLost;
  };
  const Case cases[] = {
      // The device and why the system refuses it.
      {1, 501, "Cannot open port COM7.",
       "Cannot open port COM7 (/nonexistent-qz/tty77). /nonexistent-qz/tty77: No such file or directory.", false},
      {1, 501, "Cannot open port LPT1.", "Cannot open port LPT1.", false},
      {1, 502, "Device QZKEV2 reports port error 5.", "Device QZKEV2 reports port error 5.", true},
      {1, 503, "Device QZKEV2 timed out.", "Device QZKEV2 timed out.", true},
      {1, 514, "No connection possible with device QZKEV2.", "No connection possible with device QZKEV2.", true},
      {1, 509, "Command has illegal parameters.", "Command has illegal parameters.", false},
      {1, 523, "Erroneous data received: 71\xb3""22", "Erroneous data received: 71\xb3""22", false},
      {2, 803, "a stand error", "a stand error", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ControlRig rig;
    const auto focus = FakeKyrApi::Handle<ZdrHandle>(2);
    // Goes through session.call(), so each failed read is reported by the session itself and adds
    // one box; the test does not call ReportKyrError.
    const auto read = [&] { return rig.session.call()(&qz::KyrApi::ZdrGetPos, focus, ZDR_POS_ABSOLUTE); };
    rig.kyr.On("ZdrGetPos").Default(Failure(2, c.errClass, c.number, c.text));
    std::vector<bool> advised;
    // Runs one failure past the threshold, to show that the advice also stays on the box after the
    // one where it first appears.
    for (int i = 0; i < qz::LineWatchKyrApi::kSilentAfter + 1; ++i) {
      read();
      ASSERT_EQ(rig.boxes().size(), static_cast<std::size_t>(i + 1));
      const std::string& text = rig.boxes().back().text;
      EXPECT_EQ(text.substr(0, std::strlen(c.shown)), c.shown);
      EXPECT_EQ(rig.boxes().back().caption, "Focus");
      // Checks both directions at once: text beyond the expected start must be the advice, and
      // without the advice the text must end exactly where c.shown ends.
      EXPECT_EQ(text.size() > std::strlen(c.shown), text.find("does not answer") != std::string::npos) << text;
      advised.push_back(text.find("does not answer") != std::string::npos);
    }
    EXPECT_EQ(rig.session.LastErrorWasLineLost(), c.lineLost);
    std::vector<bool> silent;
    // Builds the expected pattern from the constant, so it holds if the threshold changes. With
    // kSilentAfter at 3, a lost line would give false, false, true, true; the other errors give
    // false throughout.
    for (int i = 0; i < qz::LineWatchKyrApi::kSilentAfter + 1; ++i)
      silent.push_back(c.lineLost && i + 1 >= qz::LineWatchKyrApi::kSilentAfter);
    EXPECT_EQ(advised, silent);

    // One good answer has to reset the count. The failure after it is the first in a new row, so
    // its box carries no advice, although the line had passed the threshold before.
    rig.kyr.On("ZdrGetPos").Default(Result(100));
    read();
    rig.kyr.On("ZdrGetPos").Default(Failure(2, c.errClass, c.number, c.text));
    read();
    EXPECT_EQ(rig.boxes().back().text.find("does not answer"), std::string::npos) << "the line answered meanwhile";
  }
  // The environment belongs to the whole process, so the variable is put back, or removed if it
  // was not set, before other tests run.
  if (before != nullptr) {
    setenv("QZ_COMPORT_7", saved.c_str(), 1);
  } else {
    unsetenv("QZ_COMPORT_7");
  }
}

// A port or protocol failure names the line it was on and its device; at
// start-up (the progress window up) it also says what to do about it.
TEST(ReportKyrError, ALineFaultNamesItsLineAndAtStartUpWhatToDo) {
  qztest::PtyPair line;
  const qztest::ScopedEnv port("QZ_COMPORT_7", line.slavePath().c_str());
  // Put together at run time because the path of the pseudo-terminal differs from run to run.
  // QZ_COMPORT_7 maps COM7 to that path, and both names have to appear in the text.
  const std::string named = "\nThe stand's line COM7 (" + line.slavePath() + "): the focus drive's reply ";
  // The error number picks the wording: 503 is a lost reply, 523 a garbled one, each with its own
  // advice. The last row is a logical error, which is no fault of the line, so its text stays bare
  // even at start-up.
  const struct {
    FakeOutcome failure;
    bool startup;
    std::string text;
  } cases[] = {
      {Failure(2, 1, 503, "Device QZKEV2 timed out."), false,
       "Device QZKEV2 timed out." + named + "was lost (no answer in time)."},
      {Failure(2, 1, 503, "Device QZKEV2 timed out."), true,
       "Device QZKEV2 timed out." + named + "was lost (no answer in time).\n\n" + qz::testing::kConnectionAdvice},
      {Failure(2, 1, 523, "Erroneous data received:  Z00000"), true,
       "Erroneous data received:  Z00000" + named + "came garbled (bytes changed on the line).\n\n" +
           qz::testing::kGarbledAdvice},
      {Failure(2, 3, 16, "Logical error."), true, "Logical error."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ControlRig rig;
    // Supplies the port name through the dst buffer, the COM7 that the expected texts carry.
    rig.kyr.On("GetKyrPort").Default(Result(4).Text("dst", "COM7"));
    // A registered progress window is what tells the session that it is starting up; without one
    // the advice is left out.
    if (c.startup) rig.session.SetProgressWindow(&rig.progress);
    rig.kyr.On("ZdrGetPos").Default(c.failure);
    rig.session.call()(&qz::KyrApi::ZdrGetPos, FakeKyrApi::Handle<ZdrHandle>(2), ZDR_POS_ABSOLUTE);
    ASSERT_EQ(rig.boxes().size(), 1u);
    EXPECT_EQ(rig.boxes()[0].caption, "Focus");
    EXPECT_EQ(rig.boxes()[0].text, c.text);
  }
}

TEST(ReportKyrError, HidesTheProgressWindowWhileTheBoxIsUp) {
  ControlRig rig;
  rig.session.SetProgressWindow(&rig.progress);
  std::vector<std::string> eventsWhileUp;
  // The events are copied while the box is being shown. The final list alone, hide then show,
  // could not prove that the window was hidden at that moment.
  rig.recorded.messages.onShow = [&](const qzui::MessageRequest&) { eventsWhileUp = rig.progress.events; };
  rig.kyr.SetPendingError(ErrorRecord{5, 2, 800, "x"});
  rig.session.ReportKyrError();
  EXPECT_EQ(eventsWhileUp, (std::vector<std::string>{"hide"}));
  EXPECT_EQ(rig.progress.events, (std::vector<std::string>{"hide", "show"}));
}

// With flag 0 the last error is not even fetched, so a call that went well can neither raise an
// empty box nor use up a pending record.
TEST(ReportIfFailed, ReportsOnlyWhenTheFlagIsSet) {
  ControlRig rig;
  EXPECT_FALSE(rig.session.ReportIfFailed(0));
  EXPECT_EQ(rig.kyr.CallCount("KyrGetLastError"), 0);
  EXPECT_TRUE(rig.boxes().empty()) << "no empty box for a call that did not fail";
  rig.kyr.SetPendingError(ErrorRecord{5, 2, 800, "x"});
  EXPECT_TRUE(rig.session.ReportIfFailed(1));
  EXPECT_EQ(rig.boxes().size(), 1u);
}

TEST(SessionCall, AFailedCallIsReportedByTheSessionsReporter) {
  ControlRig rig;
  ZdrHandle* focus = FakeKyrApi::Handle<ZdrHandle>(2);
  // The failing read returns 0, which could pass for a position. The result must therefore test
  // false because of the failure and not because of its value.
  rig.kyr.On("ZdrGetPos").Then(Result(700)).Then(Failure(2, 2, 801, "Focus drive does not answer").Returns(0));
  const auto read = rig.session.call()(&qz::KyrApi::ZdrGetPos, focus, ZDR_POS_ABSOLUTE);
  EXPECT_TRUE(read);
  EXPECT_EQ(read.value, 700);
  EXPECT_TRUE(rig.boxes().empty());
  EXPECT_FALSE(rig.session.call()(&qz::KyrApi::ZdrGetPos, focus, ZDR_POS_ABSOLUTE));
  ASSERT_EQ(rig.boxes().size(), 1u);
  EXPECT_EQ(rig.boxes()[0].text, "Focus drive does not answer");
  EXPECT_EQ(rig.boxes()[0].caption, "Focus");
  // The error record is fetched once, after the failed read; the good read costs no extra call.
  EXPECT_EQ(rig.kyr.CallNames(), (std::vector<std::string>{"ZdrGetPos", "ZdrGetPos", "KyrGetLastError"}));
}

// The bracket reads the mode found (2), sets its default of 1 and writes 2 back when its scope
// ends. The modes differ, so a missing or wrong restore shows up in the list.
TEST(AckModeBracket, SetsTheModeAndRestoresTheOneFound) {
  ControlRig rig;
  rig.session.stand = FakeKyrApi::Handle<KyrHandle>(1);
  rig.kyr.On("KyrGetStandAckMode").Returns(2);
  {
    AckModeBracket bracket(rig.session);
    // Any call will do here; it stands between the two mode changes, so the last recorded call can
    // be the restore only if the destructor made it.
    rig.kyr.TurSetPos(nullptr, 3, nullptr);
  }
  std::vector<std::string> modes;
  for (const FakeCall& c : rig.kyr.CallsTo("KyrSetStandAckMode")) modes.push_back(c.Arg("mode"));
  EXPECT_EQ(modes, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(rig.kyr.CallNames().back(), "KyrSetStandAckMode");
}

TEST(AckModeBracket, AModeThatCouldNotBeReadIsNotRestored) {
  ControlRig rig;
  // The read fails and returns -1. Writing that back would send a mode that was not read from the
  // stand, so the bracket must leave just its own single set call, here with the mode 0 passed to
  // it.
  rig.kyr.On("KyrGetStandAckMode").Then(Failure(10, 2, 800).Returns(-1));
  { AckModeBracket bracket(rig.session, 0); }
  ASSERT_EQ(rig.kyr.CallCount("KyrSetStandAckMode"), 1);
  EXPECT_EQ(rig.kyr.CallsTo("KyrSetStandAckMode")[0].Arg("mode"), "0");
}

// A stand scripted for Open: name, handles for every slot and descriptions.
struct OpenRig : ControlRig {
  // stageServer chooses the answer of StgGetHardwareMode. With false, Open treats the stage as the
  // demo stage and gives it default limits; the InitStage tests pass true to reach the real
  // start-up.
  explicit OpenRig(const std::string& standName, bool stageServer = false) {
    kyr.On("KyrOpn").Returns(FakeKyrApi::Handle(1));
    kyr.On("KyrGetStandName").Default(Result(1).Text("buf", standName));
    // Counting starts at 2 because 1 is the handle of the stand itself, so no slot shares a value
    // with it.
    int n = 2;
    for (const char* slot : {"Turret", "Focus", "Lamp1", "Lamp2", "Lens", "Tube", "Tubeoptic", "Trdiamod", "Fluomod",
                             "ICTurret", "Stage"})
      handles[slot] = FakeKyrApi::Handle(n++);
    // The map is searched when the call comes, so a test can set a slot to nullptr after
    // construction and before Open. Such a slot fails with 10/3/37, the record that ReportKyrError
    // keeps silent. The handler captures this, so the rig must not be copied or moved.
    kyr.On("KyrGetComponentHandle").Handle([this](const FakeCall& call) {
      auto it = handles.find(call.Arg("name"));
      if (it == handles.end() || it->second == nullptr) return Failure(10, 3, 37, "not configured");
      return Result(it->second);
    });
    kyr.On("StgGetHardwareMode").Returns(stageServer ? 1 : 0);
    session.SetProgressWindow(&progress);
  }
  std::map<std::string, void*> handles;
};

TEST(Open, OpensIdentifiesAndFetchesTheHandlesInOrder) {
  OpenRig rig("KEV2 COM1");
  rig.handles["ICTurret"] = nullptr;
  rig.kyr.On("FloGetMaxFiltercubes").Returns(8);
  rig.kyr.On("LmpGetDescription").Default(FakeOutcome().Text("buf", "LED lamp"));
  rig.kyr.On("TubGetDescription").Default(FakeOutcome().Text("buf", "GYVmot WOX"));
  rig.kyr.On("TubExistsAutoFuncs").Returns(1);
  // Thresholds other than 0 count as set, so Open has no need to derive them from the focus
  // position.
  rig.kyr.On("ZdrGetUpperThreshold").Returns(5000);
  rig.kyr.On("ZdrGetLowThreshold").Returns(1000);
  ASSERT_EQ(rig.session.Open(), 1);

  std::vector<std::string> slots;
  for (const FakeCall& c : rig.kyr.CallsTo("KyrGetComponentHandle")) slots.push_back(c.Arg("name"));
  EXPECT_EQ(slots, (std::vector<std::string>{"Turret", "Focus", "Lamp1", "Lamp2", "Lens", "Tube", "Tubeoptic",
                                             "Trdiamod", "Fluomod", "ICTurret", "Stage"}));
  EXPECT_TRUE(rig.boxes().empty()) << "an unconfigured slot is silent";
  EXPECT_EQ(rig.session.icTurret, nullptr);
  // The stand name "KEV2 COM1" still resolves to 102, so text after the model does not disturb the
  // match.
  EXPECT_EQ(rig.session.standType, 102);
  EXPECT_EQ(rig.session.ledLamp, 1);
  EXPECT_EQ(rig.session.fluorescencePositions, 8);
  // The description "GYVmot WOX" together with TubExistsAutoFuncs answering 1 selects the
  // automatic table, hence 103 and not 3.
  EXPECT_EQ(rig.session.tubeCode, 103);
  EXPECT_EQ(rig.kyr.CallsTo("KyrSetStandAckMode").at(0).Arg("mode"), "1");
  EXPECT_EQ(rig.kyr.CallsTo("TurSetOperMode").at(0).Arg("mode"), "0");
  EXPECT_EQ(rig.kyr.CallCount("TurSetImmDryMode"), 0);
  // The lens slot is fetched but has no message of its own, and the IC turret is announced
  // although its handle is null here.
  const std::vector<std::string> expectedProgress{
      "message Initialising Microscope Server",   "bar 40",
      "microscope KEV2 COM1",                     "message Initialising Nosepiece",
      "message Initialising Focus-Drive",         "message Initialising Lamp 1",
      "message Initialising Lamp 2",              "message Initialising Tube",
      "message Initialising Tube optic",          "message Initialising Transm. Light Module",
      "message Initialising Fluorescence Module", "message IC Turret",
      "message Initialising Stage"};
  // Guards the next line, which steps 13 events forward and would run off the end of a shorter
  // list.
  ASSERT_GE(rig.progress.events.size(), expectedProgress.size());
  EXPECT_EQ(std::vector<std::string>(rig.progress.events.begin(), rig.progress.events.begin() + 13), expectedProgress);
  // The demo stage gets its default limits.
  EXPECT_EQ(rig.kyr.CallsTo("StgSetUpperLimit").at(0).Arg("x"), "720000");
  EXPECT_EQ(rig.session.stageSpeed, 30000);
}

// ReportKyrError would caption the record 10/3/18 "Logical microscope". Open gives it the
// connection caption instead and adds where to mend the configuration, then returns 0 before
// asking for any component.
TEST(Open, NoLogicalMicroscopeReportsAndFails) {
  ControlRig rig;
  rig.kyr.On("KyrOpn").Then(Failure(10, 3, 18, "No configuration"));
  EXPECT_EQ(rig.session.Open(), 0);
  ASSERT_EQ(rig.boxes().size(), 1u);
  EXPECT_EQ(rig.boxes()[0].caption, "Connection to the stand");
  EXPECT_EQ(rig.boxes()[0].text,
            "No configuration\n\nCheck the kit's configuration: the setup wizard and the configuration editor set it up.");
  EXPECT_EQ(rig.kyr.CallCount("KyrGetComponentHandle"), 0);
}

// OSKA with firmware 2.31 is stand type 3. OpenRig does hand out a fluorescence handle, so the
// null afterwards shows that Open dropped it on purpose.
TEST(Open, StandThreeDropsTheFluorescenceModuleAndSetsAcknowledgeTwice) {
  OpenRig rig("OSKA");
  rig.kyr.On("KyrGetStandEpromVersion").Default(FakeOutcome().Text("buf", "2.31"));
  rig.session.Open();
  EXPECT_EQ(rig.session.standType, 3);
  EXPECT_EQ(rig.session.fluorescence, nullptr);
  EXPECT_EQ(rig.kyr.CallCount("KyrSetStandAckMode"), 2);
}

// PGYV is stand type 91 and gets operating mode 2, where KEV2 gets 0. Once that step fails, the
// dry mode must not be sent, and the failure is shown in a single box.
TEST(Open, NosepiecePreparationReportsTheFirstFailureAtOnce) {
  OpenRig rig("PGYV");
  rig.kyr.On("TurSetOperMode").Then(Failure(3, 2, 801, "oper mode"));
  rig.session.Open();
  ASSERT_EQ(rig.boxes().size(), 1u);
  EXPECT_EQ(rig.boxes()[0].text, "oper mode");
  EXPECT_EQ(rig.kyr.CallsTo("TurSetOperMode").at(0).Arg("mode"), "2");
  EXPECT_EQ(rig.kyr.CallCount("TurSetImmDryMode"), 0) << "stops after the failed step";
}

// Two thresholds of 0 mean that none are set. The upper one becomes the current position and the
// lower one lies 4000 below it, but not under 0: 10000 gives 6000, and 3000 gives 0. On PGYV the
// lower threshold is 0 whatever the position.
TEST(Open, FocusWithoutThresholdsGetsTheCurrentPositionAndFourThousandBelow) {
  struct Case {
    const char* stand;
    std::int32_t position;
    const char* lower;
  };
  for (const Case& c : {Case{"KEV2", 10000, "6000"}, Case{"KEV2", 3000, "0"}, Case{"PGYV", 10000, "0"}}) {
    OpenRig rig(c.stand);
    rig.kyr.On("ZdrGetUpperThreshold").Returns(0);
    rig.kyr.On("ZdrGetLowThreshold").Returns(0);
    rig.kyr.On("ZdrGetPos").Returns(c.position);
    rig.session.Open();
    EXPECT_EQ(rig.kyr.CallsTo("ZdrGetPos").at(0).Arg("type"), "2");
    EXPECT_EQ(rig.kyr.CallsTo("ZdrSetUpperThreshold").at(0).IntArg("threshold"), c.position);
    EXPECT_EQ(rig.kyr.CallsTo("ZdrSetLowThreshold").at(0).Arg("threshold"), c.lower) << c.stand << c.position;
    // Position and thresholds are handled in control units, so the unit is switched first. It has
    // to end on Microns, or later focus values would be taken in the wrong unit.
    const auto units = rig.kyr.CallsTo("ZdrSelectUnits");
    EXPECT_EQ(units.front().Arg("unit"), "Control");
    EXPECT_EQ(units.back().Arg("unit"), "Microns");
  }
}

TEST(InitStage, APositionedStageNeedsNoReferenceRunAndFactorsSetTheSpeed) {
  struct Case {
    const char* description;
    std::int32_t first, second;
    int speed;
  };
  // For QZ the speed is 15000 * second / first: factors 2 and 1 give 7500, 1 and 2 give 30000, and
  // equal factors cancel out. DAWMIC does not follow this, since 3 and 3 give 244942.
  for (const Case& c : {Case{"QZ", 2, 1, 7500}, Case{"QZ", 1, 1, 15000}, Case{"QZ", 2, 2, 15000},
                        Case{"QZ", 1, 2, 30000}, Case{"DAWMIC", 1, 1, 15000}, Case{"DAWMIC", 3, 3, 244942}}) {
    OpenRig rig("KEV", true);
    rig.kyr.On("StgGetDescription").Default(FakeOutcome().Text("buf", c.description));
    // Any position other than -1 means that the stage already knows where it is, so StgInit must
    // not be called and the stage does not travel.
    rig.kyr.On("StgGetPosX").Returns(5000);
    rig.kyr.On("StgGetFactor").Default(Result(1).Out("x", c.first).Out("y", c.second));
    rig.session.Open();
    EXPECT_EQ(rig.session.stageSpeed, c.speed) << c.description << c.first << c.second;
    EXPECT_EQ(rig.kyr.CallCount("StgInit"), 0);
  }
}

// A stand of type 1 whose stage reads -1: a reference run.
struct ReferenceRig : OpenRig {
  ReferenceRig() : OpenRig("KEV", true) {
    // The first read, -1, asks for the reference run. Later reads give 730000, the far end reached
    // in X, with 400000 as its counterpart in Y.
    kyr.On("StgGetPosX").Then(Result(-1)).Returns(730000);
    kyr.On("StgGetPosY").Returns(400000);
    // With 1 the program can lower the focus itself; with 0 the user is asked to do it, as in the
    // failing case below.
    kyr.On("ZdrGetHardwareMode").Returns(1);
    kyr.On("ZdrGetUnits").Default(FakeOutcome().Text("buf", "Microns"));
    // The low threshold is the height the focus is lowered to before the stage travels, and 8000
    // is the position it must return to afterwards.
    kyr.On("ZdrGetLowThreshold").Returns(1200);
    kyr.On("ZdrGetPos").Returns(8000);
  }
};

TEST(InitStage, ReferenceRunLowersTheFocusInControlUnitsAndRestoresEverything) {
  ReferenceRig rig;
  // X has no stored range (-1) and falls back to 720000 for the offset move, while Y uses its
  // stored 300000.
  rig.kyr.On("StgLoadRange").Default(Result(1).Out("x", -1).Out("y", 300000));
  rig.session.Open();
  EXPECT_TRUE(rig.boxes().empty()) << "the focus was lowered by the program, no request";

  // Reduces the call log to the steps that move or configure something, so that their order across
  // focus and stage can be compared as one list.
  std::vector<std::string> sequence;
  for (const FakeCall& c : rig.kyr.calls()) {
    if (c.function == "ZdrSelectUnits") sequence.push_back("units " + c.Arg("unit"));
    if (c.function == "ZdrSetPos") sequence.push_back("focus " + c.Arg("position"));
    if (c.function == "StgSetTimeout") sequence.push_back("timeout " + c.Arg("timeout"));
    if (c.function == "StgSetAckMode") sequence.push_back("ack " + c.Arg("mode"));
    if (c.function == "StgInit") sequence.push_back("init " + c.Arg("value"));
    if (c.function == "StgSetSpeed") sequence.push_back("speed " + c.Arg("x"));
    if (c.function == "StgSetPosXYOffs") sequence.push_back("offs " + c.Arg("dx") + " " + c.Arg("dy"));
    if (c.function == "StgSetPosXY") sequence.push_back("move " + c.Arg("x") + " " + c.Arg("y"));
    if (c.function == "StgSaveRange") sequence.push_back("save " + c.Arg("x") + " " + c.Arg("y"));
  }
  // The focus goes down before the stage moves and comes up last, so the objective is out of the
  // way during the travel. The long timeout and mode 1 cover the run and are undone before the
  // move to the middle, 365000 and 200000, half of the ends reached. The saved Y is 370000, 30000
  // short of its end; X is saved as -1 again.
  const std::vector<std::string> expected{
      "ack 1",         "units Control",  "focus 1200",   "units Microns", "timeout 4000000",
      "ack 1",         "init 1",         "speed 15000",  "offs 720000 300000", "init 2",
      "ack 0",         "timeout 40000",  "move 365000 200000", "save -1 370000",
      "units Control", "focus 8000",     "units Microns"};
  // The open's own focus preparation and unit switches come before the stage.
  ASSERT_GE(sequence.size(), expected.size());
  // Only the tail is compared, because the earlier part of Open also switches focus units.
  EXPECT_EQ(std::vector<std::string>(sequence.end() - static_cast<long>(expected.size()), sequence.end()), expected);
}

// The focus cannot be driven here, so the first box asks the user to lower it and the second
// reports the failed StgInit. Speed, offset and centring are skipped, but mode and timeout must
// still go back, or later stage calls would run with the settings of the reference run.
TEST(InitStage, AFailedReferenceStepStopsMovingButRestoresModeAndTimeout) {
  ReferenceRig rig;
  rig.kyr.On("ZdrGetHardwareMode").Returns(0);
  rig.kyr.On("StgInit").Then(Failure(5, 2, 805, "no reference"));
  rig.session.Open();
  ASSERT_EQ(rig.boxes().size(), 2u);
  EXPECT_EQ(rig.boxes()[0].text, rig.strings.Text(102)) << "asked to lower the focus";
  EXPECT_EQ(rig.boxes()[0].modality, qzui::MessageModality::Task);
  EXPECT_EQ(rig.boxes()[0].caption, "Information");
  EXPECT_EQ(rig.boxes()[1].text, "no reference");
  EXPECT_EQ(rig.kyr.CallCount("StgSetSpeed"), 0);
  EXPECT_EQ(rig.kyr.CallCount("StgSetPosXYOffs"), 0);
  EXPECT_EQ(rig.kyr.CallCount("StgSetPosXY"), 0);
  EXPECT_EQ(rig.kyr.CallsTo("StgSetAckMode").back().Arg("mode"), "0");
  EXPECT_EQ(rig.kyr.CallsTo("StgSetTimeout").back().Arg("timeout"), "40000");
}

// PGYV takes the simpler stage start-up. An origin of 3 leads to the DIP switch warning, and the
// stage handle is cleared so that nothing later drives a stage with a wrong origin.
TEST(InitStageSimple, AWrongOriginDropsTheStage) {
  OpenRig rig("PGYV", true);
  rig.kyr.On("StgGetPosX").Returns(-1);
  rig.kyr.On("StgGetOrigin").Returns(3);
  rig.session.Open();
  EXPECT_EQ(rig.dialogs.dipSwitchWarnings, 1);
  EXPECT_EQ(rig.session.stage, nullptr);
  EXPECT_EQ(rig.kyr.CallCount("StgInit"), 0);
}

// The speed kept in the session follows the factors (15000 * 1 / 2 = 7500), whereas the speed sent
// to the stage is the fixed 30000. The two must not be mixed up.
TEST(InitStageSimple, OriginFourInitialisesAtTheFixedSpeed) {
  OpenRig rig("PGYV", true);
  rig.kyr.On("StgGetPosX").Returns(-1);
  rig.kyr.On("StgGetOrigin").Returns(4);
  rig.kyr.On("StgGetFactor").Default(Result(1).Out("x", 2).Out("y", 1));
  rig.session.Open();
  EXPECT_NE(rig.session.stage, nullptr);
  EXPECT_EQ(rig.session.stageSpeed, 7500);
  EXPECT_EQ(rig.kyr.CallsTo("StgSetSpeed").at(0).Arg("x"), "30000");
  EXPECT_EQ(rig.kyr.CallsTo("StgSetUpperLimit").at(0).Arg("x"), "999999");
}

TEST(ReopenTurret, ANullHandleFails) {
  ControlRig rig;
  // The first answer fails and the second delivers handle 9, so the test shows both that a failure
  // returns 0 with one box and that a retry can still set the turret.
  rig.kyr.On("KyrReopnComponent").Then(Failure(10, 3, 3, "bad")).Then(Result(FakeKyrApi::Handle(9)));
  EXPECT_EQ(rig.session.ReopenTurret(), 0);
  EXPECT_EQ(rig.boxes().size(), 1u);
  EXPECT_EQ(rig.session.ReopenTurret(), 1);
  EXPECT_EQ(static_cast<void*>(rig.session.turret), FakeKyrApi::Handle(9));
}

}  // namespace
