// Boq.so on the simulated stereo line: open with its settings file and
// identity checks, exact command lines, moves and zoom limits, replies and
// error replies, a port that is not open, the pass-through with two- and
// five-digit commands, version and description copies, the traffic log,
// and the server map.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "UTILS/QZ_UTILS/testing/expect_error.h"
#include "ZOV/devices/boq/tests/boq_unit.h"
#include "ZOV/devices/boq/unit_line.h"
#include "ZOV/server_test_rigs/garbled_replies.h"
#include "ZOV/server_test_rigs/late_reply.h"
#include "logical_microscope/conformance/server_conformance.h"
#include "platform/safe_file.h"
#include "platform/testsupport/library_copy.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

using Lines = std::vector<std::string>;
using boqtest::BoqOptions;
using boqtest::BoqUnit;
using boqtest::Configured;

// Gives each test its own simulated unit with the library's open and close exports, and one flag
// and record that the calls share. The port is still closed when a test begins; tests that need it
// call Open first. The unit has to be declared before the two exports, because their initialisers
// take them from it.
class BoqTest : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running against a line that is not there.
  void SetUp() override { ASSERT_TRUE(unit.running()); }

  void Open() {
    // Opens as the focus, module 2, then clears the transcript, so the identity queries "70 01"
    // and "60 01" do not turn up in the lines a test expects.
    ASSERT_EQ(open("Focus", 2, &flag, &record), 1) << record.text;
    Clear();
  }
  // Forgets the last error and the lines sent so far. The device keeps its positions and
  // thresholds, so later steps can build on earlier ones.
  void Clear() {
    flag = 0;
    record = ErrorRecord{};
    unit.sim().ClearTranscript();
  }
  // The lines the host sent, once the device has handled the last one
  // expected: a line without a reply is read by the device in its time.
  Lines Sent(const Lines& expected) {
    // The transcript is compared without the CR, but the device is waited for with it. With
    // nothing expected there is no line to wait for, and the lines seen so far are returned at
    // once.
    if (!expected.empty()) unit.sim().WaitHandled(expected.back() + "\r", std::chrono::seconds(5));
    return unit.HostLines();
  }
  void ExpectError(std::int32_t errClass, std::int32_t number, const std::string& text) {
    qztest::ExpectErrorRecord(flag, record, {.errClass = errClass, .number = number, .text = text});
  }

  BoqUnit unit;
  decltype(&OpenBOQ) open = SERVER_EXPORT(unit, OpenBOQ);
  decltype(&CloseBOQ) close = SERVER_EXPORT(unit, CloseBOQ);
  std::uint32_t flag = 0;
  ErrorRecord record{};
};

TEST_F(BoqTest, OpenAsksBothUnitsAndCloseStopsTheFocus) {
  auto getTimeout = SERVER_EXPORT(unit, GetBOQTimeout);
  // 500 ms is the default in the library's state; the open below replaces it with the 50 ms of the
  // settings file.
  EXPECT_EQ(getTimeout(10, nullptr, nullptr), 500) << "before any open";
  EXPECT_EQ(open("Focus", 2, &flag, &record), 1) << record.text;
  EXPECT_EQ(unit.HostLines(), (Lines{"70 01", "60 01"}));
  EXPECT_EQ(getTimeout(10, nullptr, nullptr), 50) << "the settings file's time-out";
  EXPECT_EQ(open("Tubeoptic", 7, &flag, &record), 1);
  // The transcript was not cleared in between, so the second open shows as two more lines behind
  // the first two.
  EXPECT_EQ(unit.HostLines(), (Lines{"70 01", "60 01", "70 01", "60 01"})) << "a second open asks again";
  EXPECT_EQ(flag, 0u);
  unit.sim().ClearTranscript();
  EXPECT_EQ(close(7, &flag, &record), 0);
  EXPECT_EQ(Sent({"70 12"}), Lines{"70 12"});
  // The transcript still holds the first close's "70 12", so an unchanged single line proves that
  // this second close sent nothing, although it also returns 0.
  EXPECT_EQ(close(2, &flag, &record), 0);
  EXPECT_EQ(Sent({"70 12"}), Lines{"70 12"}) << "the port was closed for both";
}

TEST_F(BoqTest, OpenFailuresOfTheConfiguration) {
  // Each component lacks something different. Stage is not configured at all, Tubeoptic names no
  // port, and Focus has a port but its server section has no Server entry. The files are replaced
  // before the first open, which is when the library needs them.
  unit.kit().WriteFile("phys.ini", "[Stand]\nXJSTAND=XJ-SERIES Y\n\n[Focus]\nBOQFOCUS=XJ F M NoServer G O\n"
                                   "[Tubeoptic]\nBOQZOOM=XJ Z M BoqServer G O\n\n"
                                   "[NoServer]\nServerData=mic\\boq.dat\n\n"
                                   "[BoqServer]\nServer=x\nServerData=mic\\boq.dat\n");
  unit.kit().WriteFile("kyr.ini", "[Configuration]\nFocus=BOQFOCUS COM1 1\nTubeoptic=BOQZOOM\n");
  const std::tuple<const char*, std::int32_t, std::int32_t, const char*> cases[] = {
      {"Stage", qz::kClassConfig, qz::kErrNoDataFile,
       "File containing data of physical server for component Stage is not defined."},
      {"Tubeoptic", qz::kClassPort, qz::kErrPortNameUndefined, "Port name is undefined for component Tubeoptic."},
      {"Focus", qz::kClassConfig, qz::kErrNoServer, "Name of physical server for component Focus could not be found."},
  };
  for (const auto& [component, errClass, number, text] : cases) {
    Clear();
    EXPECT_EQ(open(component, 2, &flag, &record), 0);
    ExpectError(errClass, number, text);
  }
  // All three failures come before any port is used, so the units have heard nothing.
  EXPECT_TRUE(unit.HostLines().empty());
}

TEST(BoqPort, APortThatCannotBeOpenedIsNamed) {
  BoqUnit unit;
  ASSERT_TRUE(unit.running());
  unit.kit().WriteFile("kyr.ini", "[MicStand]\nStand=XJSTAND COM9\n\n[Configuration]\nFocus=BOQFOCUS COM9 1\n");
  // COM9 is led to a path that does not exist, so the configuration is complete and the failure
  // can only come from opening the port. The setting is undone when the variable goes out of
  // scope, so it must live until after the open.
  qztest::ScopedEnv noDevice("QZ_COMPORT_9", (unit.root() + "/no-such-device").c_str());
  std::uint32_t flag = 0;
  ErrorRecord record{};
  EXPECT_EQ(SERVER_EXPORT(unit, OpenBOQ)("Focus", 2, &flag, &record), 0);
  EXPECT_EQ(record.errClass, qz::kClassPort);
  EXPECT_EQ(record.number, qz::kErrPortOpen);
  EXPECT_STREQ(record.text, "Cannot open port COM9.");
}

// Who is configured and who answers: the result and error of each open.
TEST(BoqIdentity, ConfiguredUnitsMustIdentifyThemselves) {
  struct Present {
    bool focus;
    bool zoom;
  };
  // One row sets who answers properly, who is configured and which component is opened, and holds
  // the result and the name expected in the error text.
  struct Case {
    Present present;
    Configured configured;
    const char* component;
    std::int32_t result;
    const char* error;  // the insert of 1/513, nullptr: none
  };
  // When the opened component's own unit is absent and the other one is present, the error names
  // that unit. When both are configured and both are absent, it names the stand. With a single
  // unit configured the error names that unit, whatever the other one answers. In the last row
  // both units are there, yet Stage is refused under its own name.
  const Case cases[] = {
      {{true, true}, {true, true}, "Focus", 1, nullptr},
      {{true, true}, {true, true}, "Tubeoptic", 1, nullptr},
      {{true, false}, {true, true}, "Focus", 1, nullptr},
      {{true, false}, {true, true}, "Tubeoptic", 0, "Orvia Motor Zoom"},
      {{false, true}, {true, true}, "Focus", 0, "Orvia Motor Focus"},
      {{false, true}, {true, true}, "Tubeoptic", 1, nullptr},
      {{false, false}, {true, true}, "Focus", 0, "Stereo Microscope Stand"},
      {{false, false}, {true, true}, "Tubeoptic", 0, "Stereo Microscope Stand"},
      {{false, false}, {true, false}, "Focus", 0, "Orvia Motor Focus"},
      {{false, true}, {true, false}, "Focus", 0, "Orvia Motor Focus"},
      {{true, false}, {false, true}, "Tubeoptic", 0, "Orvia Motor Zoom"},
      {{false, false}, {false, true}, "Tubeoptic", 0, "Orvia Motor Zoom"},
      {{true, true}, {true, true, true}, "Stage", 0, "Stage"},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.component) + " focus " + (c.present.focus ? "present" : "absent") +
                             ", zoom " + (c.present.zoom ? "present" : "absent");
    BoqOptions options;
    options.configured = c.configured;
    // A unit that is not there answers as someone else.
    options.changeProfile = [present = c.present](qzsim::Profile& p) {
      if (!present.focus) boqtest::SetDescription(p, 70, "FOREIGN FOCUS");
      if (!present.zoom) boqtest::SetDescription(p, 60, "FOREIGN ZOOM");
    };
    // A new unit for each row keeps an open port or an error of one row from reaching the next.
    BoqUnit unit(options);
    ASSERT_TRUE(unit.running());
    std::uint32_t flag = 0;
    ErrorRecord record{};
    EXPECT_EQ(SERVER_EXPORT(unit, OpenBOQ)(c.component, 2, &flag, &record), c.result) << what;
    // Both units are asked in every row, also where only one is configured or the open fails.
    EXPECT_EQ(unit.HostLines(), (Lines{"70 01", "60 01"})) << what;
    if (c.error == nullptr) {
      EXPECT_EQ(flag, 0u) << what << ": " << record.text;
    } else {
      EXPECT_EQ(record.number, qz::kErrNotConnected) << what;
      EXPECT_EQ(std::string(record.text), std::string("Device ") + c.error + " is not connected with PC.") << what;
    }
  }
}

TEST(BoqIdentity, AUnitThatDoesNotAnswerIsNotThere) {
  BoqOptions options;
  // Unlike the foreign descriptions above, the zoom is taken off the line here, so its query gets
  // no byte at all.
  options.changeProfile = [](qzsim::Profile& p) {
    std::erase_if(p.units, [](const qzsim::UnitProfile& u) { return u.number == 60; });
  };
  BoqUnit unit(options);
  ASSERT_TRUE(unit.running());
  std::uint32_t flag = 0;
  ErrorRecord record{};
  auto open = SERVER_EXPORT(unit, OpenBOQ);
  EXPECT_EQ(open("Focus", 2, &flag, &record), 1) << record.text;
  EXPECT_EQ(flag, 0u) << "the zoom's silence is no error of the focus";
  // Only the second open is timed. The lower bound shows that silence uses up the whole deadline:
  // the 100 ms pause that ends a read counts only after a first byte has come.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(open("Tubeoptic", 7, &flag, &record), 0);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_STREQ(record.text, "Device Orvia Motor Zoom is not connected with PC.");
  // The silent unit's read ran to its deadline: the time-out (50 ms) and
  // 10 ms for each of the 96 bytes asked for.
  EXPECT_GE(waited, std::chrono::milliseconds(50 + 960));
}

TEST_F(BoqTest, FocusCommandsAndTheirLines) {
  Open();
  std::uint32_t* f = &flag;
  ErrorRecord* r = &record;
  // One row is a call with its result and the exact lines it has to put on the line; an empty list
  // means that it must send nothing.
  struct Case {
    const char* what;
    std::function<std::int32_t()> call;
    std::int32_t result;
    Lines lines;
  };
  // The rows run in this order on one device and build on each other: 1200 is set and read, the
  // offset of -200 then gives 1000, and the lower threshold reads back the 100 just written. For
  // the constant move the sign picks the direction and the amount is the speed: -300 sends "70 33
  // 300" and "70 11", while 500 sends "70 33 500" and "70 10". A speed of 0 sends nothing.
  const Case cases[] = {
      {"to 1200", [&] { return SERVER_EXPORT(unit, SetBOQZDrivePos)(1200, 1, 2, f, r); }, 1,
       {"70 33 1000", "70 30 1200"}},
      {"position", [&] { return SERVER_EXPORT(unit, GetBOQZDrivePos)(1, 2, f, r); }, 1200, {"70 32"}},
      {"by -200", [&] { return SERVER_EXPORT(unit, SetBOQZDriveOffs)(-200, 0, 2, f, r); }, 1,
       {"70 33 1000", "70 31 -200"}},
      {"position after the offset", [&] { return SERVER_EXPORT(unit, GetBOQZDrivePos)(1, 2, f, r); }, 1000,
       {"70 32"}},
      {"down at 300", [&] { return SERVER_EXPORT(unit, MoveBOQZDrive)(-300, 2, f, r); }, -300,
       {"70 33 300", "70 11"}},
      {"up at 500", [&] { return SERVER_EXPORT(unit, MoveBOQZDrive)(500, 2, f, r); }, 500, {"70 33 500", "70 10"}},
      {"no speed", [&] { return SERVER_EXPORT(unit, MoveBOQZDrive)(0, 2, f, r); }, 0, {}},
      {"stop", [&] { return SERVER_EXPORT(unit, StopBOQZDriveMove)(2, f, r); }, 1, {"70 12"}},
      {"moving", [&] { return SERVER_EXPORT(unit, IsBOQZDriveMoving)(2, f, r); }, 0, {"70 35"}},
      {"lower threshold", [&] { return SERVER_EXPORT(unit, SetBOQZDriveLowerThreshold)(100, 2, f, r); }, 1,
       {"70 37 100"}},
      {"its value", [&] { return SERVER_EXPORT(unit, GetBOQZDriveLowerThreshold)(2, f, r); }, 100, {"70 39"}},
      {"upper threshold", [&] { return SERVER_EXPORT(unit, SetBOQZDriveUpperThreshold)(30000, 2, f, r); }, 1,
       {"70 30 30000", "70 35", "70 13"}},
      {"initialise", [&] { return SERVER_EXPORT(unit, InitializeBOQ)(2, f, r); }, 1,
       {"70 33 1000", "70 10", "70 35", "70 13"}},
      {"break", [&] { return SERVER_EXPORT(unit, BreakBOQ)(2, f, r); }, 1, {"60 12", "70 12"}},
      {"modes", [&] { return SERVER_EXPORT(unit, GetBOQZDriveModes)(2, f, r); }, 1, {}},
      {"upper threshold read", [&] { return SERVER_EXPORT(unit, GetBOQZDriveUpperThreshold)(2, f, r); }, 0, {}},
      {"open count", [&] { return SERVER_EXPORT(unit, GetBOQOpenCount)(2, f, r); }, 0, {}},
      {"no queued error", [&] { return SERVER_EXPORT(unit, GetBOQZDriveError)(2, f, r); }, 0, {}},
  };
  for (const Case& c : cases) {
    Clear();
    EXPECT_EQ(c.call(), c.result) << c.what;
    EXPECT_EQ(Sent(c.lines), c.lines) << c.what;
    // Checked for every row, because several of them rightly return 0 and the result alone would
    // not show an error.
    EXPECT_EQ(flag, 0u) << c.what << ": " << record.text;
  }
  // Read after all rows. No row after the initialisation sends "70 13" again, so this is the value
  // the initialisation left, not the 30000 of the row before it.
  EXPECT_EQ(unit.sim().Value(70, "upper"), 50000) << "initialised at the upper end";
}

TEST_F(BoqTest, PositionsOfAnotherModeAreRefused) {
  Open();
  // The second argument is the mode. The other tests use 1; here 2 is refused when setting and 0
  // when reading, in both cases before anything is sent.
  EXPECT_EQ(SERVER_EXPORT(unit, SetBOQZDrivePos)(1200, 2, 2, &flag, &record), 0);
  ExpectError(qz::kClassConfig, qz::kErrBadParameter, "Calling function has specified an invalid input parameter.");
  EXPECT_EQ(SERVER_EXPORT(unit, GetBOQZDrivePos)(0, 2, &flag, &record), 0);
  EXPECT_TRUE(unit.HostLines().empty());
}

TEST_F(BoqTest, ALowerThresholdNotSetIsAnErrorOfItsOwn) {
  Open();
  // A threshold could be 0 as well, so the error is what tells "not set" from a value. No test
  // step has set one on this new device.
  EXPECT_EQ(SERVER_EXPORT(unit, GetBOQZDriveLowerThreshold)(2, &flag, &record), 0);
  ExpectError(qz::kClassStand, qz::kErrNoLowerThreshold, "Lower threshold is not set at microscope stand.");
  // The module in the record is the type id passed to the call.
  EXPECT_EQ(record.module, 2);
}

TEST_F(BoqTest, ErrorRepliesStayQueuedUntilReadOrTheNextCommand) {
  Open();
  auto setPos = SERVER_EXPORT(unit, SetBOQZDrivePos);
  auto getPos = SERVER_EXPORT(unit, GetBOQZDrivePos);
  auto error = SERVER_EXPORT(unit, GetBOQZDriveError);
  // The unit refuses the target; the set itself reads nothing.
  EXPECT_EQ(setPos(99999, 1, 2, &flag, &record), 1);
  EXPECT_EQ(flag, 0u);
  // The unit's refusal "70 250 2" has been waiting unread since the set. This export fetches it
  // and returns the error's number, 17.
  EXPECT_EQ(error(2, &flag, &record), 17);
  ExpectError(qz::kClassConfig, qz::kErrBadParameter, "Calling function has specified an invalid input parameter.");
  EXPECT_TRUE(unit.HostLines().size() == 2) << "the error was read without sending";

  // Dropped by the next command once it came: no reply of a query.
  Clear();
  EXPECT_EQ(setPos(99999, 1, 2, &flag, &record), 1);
  // The refusal, nine bytes with its CR, has to be in the host's input before the query goes out.
  // If it came later, it would not be dropped and the query could read it in place of its own
  // reply.
  ASSERT_TRUE(unit.sim().WaitHostUnread(std::string("70 250 2\r").size(), std::chrono::seconds(5)));
  // The refused target moved nothing, so the focus still stands at its starting position of 20000.
  EXPECT_EQ(getPos(1, 2, &flag, &record), 20000);
  EXPECT_EQ(flag, 0u) << record.text;
  EXPECT_EQ(error(2, &flag, &record), 0) << "nothing left to read";
  EXPECT_EQ(flag, 0u) << record.text;

  Clear();
  // This error reply belongs to no command; it is put on the line directly. It is reported all the
  // same, because the export reads whatever waits without asking first.
  unit.sim().EmitRaw("70 250 4\r");
  EXPECT_EQ(error(2, &flag, &record), 803);
  ExpectError(qz::kClassStand, qz::kErrStandFunction, "Function error in microscope stand.");

  Clear();
  unit.sim().Inject(qzsim::Fault::Replace("70 250 7\r").For("70032"));
  EXPECT_EQ(getPos(1, 2, &flag, &record), 7) << "an error reply with other data is a reply";
  EXPECT_EQ(flag, 0u);
}

TEST_F(BoqTest, AMissingReplyIsNoHardwareOfTheUnitAsked) {
  Open();
  // The reply is lost altogether here. Further down the zoom's reply arrives cut to "60 3", which
  // does not name the command asked, and the outcome is the same error under the zoom's name.
  unit.sim().Inject(qzsim::Fault::Swallow().For("70032"));
  EXPECT_EQ(SERVER_EXPORT(unit, GetBOQZDrivePos)(1, 2, &flag, &record), 0);
  ExpectError(qz::kClassStand, qz::kErrNoHardware, "No hardware present for component Orvia Motor Focus.");
  Clear();
  unit.sim().Inject(qzsim::Fault::Replace("60 3\r").For("60032"));
  EXPECT_EQ(SERVER_EXPORT(unit, BoqTopGetPos)(7, &flag, &record), 0);
  ExpectError(qz::kClassStand, qz::kErrNoHardware, "No hardware present for component Orvia Motor Zoom.");
}

// A reply of another unit or another command is passed over: before the
// query's own reply, or in its place until the read's time-out (no
// hardware). Data that is no number where one is read is erroneous data.
TEST_F(BoqTest, OnlyTheAskedUnitsReplyToTheAskedCommandIsTheAnswerAndItsNumberMustBeOne) {
  Open();
  auto focusPos = SERVER_EXPORT(unit, GetBOQZDrivePos);
  auto zoomPos = SERVER_EXPORT(unit, BoqTopGetPos);
  auto lowerThreshold = SERVER_EXPORT(unit, GetBOQZDriveLowerThreshold);
  // Case keeps a reference to one of these three functions, so they are named objects that live as
  // long as the table.
  const std::function<std::int32_t()> readFocus = [&] { return focusPos(1, 2, &flag, &record); };
  const std::function<std::int32_t()> readZoom = [&] { return zoomPos(7, &flag, &record); };
  const std::function<std::int32_t()> readThreshold = [&] { return lowerThreshold(2, &flag, &record); };
  const std::string noFocus = "No hardware present for component Orvia Motor Focus.";
  struct Case {
    const char* what;
    qzsim::Fault fault;
    const std::function<std::int32_t()>& read;
    std::int32_t result;
    std::int32_t errClass, number;  // 0: no error
    std::string text;
  };
  // A foreign line put before the real reply is skipped and 20000 is read. The same kind of line
  // in place of the reply leaves the read without an answer. The error text shows how far a reply
  // was understood: "7A 32 20000" is quoted whole, because its unit cannot be read, but for "70 32
  // 200 00" only the data "200 00" is quoted. 3000000000 consists of digits alone, yet it is above
  // 2147483647, the largest 32-bit number.
  const Case cases[] = {
      {"the zoom's reply first", qzsim::Fault::Precede("60 32 555\r").For("70032"), readFocus, 20000, 0, 0, ""},
      {"another command's reply first", qzsim::Fault::Precede("70 39 7\r").For("70032"), readFocus, 20000, 0, 0, ""},
      {"a hand unit's reply first", qzsim::Fault::Precede("71 32 9\r").For("70032"), readFocus, 20000, 0, 0, ""},
      {"the zoom's reply alone", qzsim::Fault::Replace("60 32 555\r").For("70032"), readFocus, 0,
       qz::kClassStand, qz::kErrNoHardware, noFocus},
      {"the focus's reply to the zoom", qzsim::Fault::Replace("70 32 555\r").For("60032"), readZoom, 0,
       qz::kClassStand, qz::kErrNoHardware, "No hardware present for component Orvia Motor Zoom."},
      {"another command's reply alone", qzsim::Fault::Replace("70 33 555\r").For("70032"), readFocus, 0,
       qz::kClassStand, qz::kErrNoHardware, noFocus},
      // A garbled line is no reply lost but one garbled.
      {"a garbled line", qzsim::Fault::Garbage().For("70032"), readFocus, 0, qz::kClassPort, qz::kErrBadData,
       "Erroneous data received: <0x9F><0xE3><0xB4>"},
      {"a reply with a garbled unit", qzsim::Fault::Replace("7A 32 20000\r").For("70032"), readFocus, 0,
       qz::kClassPort, qz::kErrBadData, "Erroneous data received: 7A 32 20000"},
      {"a position with another field", qzsim::Fault::Replace("70 32 200 00\r").For("70032"), readFocus, 0,
       qz::kClassPort, qz::kErrBadData, "Erroneous data received: 200 00"},
      {"a position that is no number", qzsim::Fault::Replace("70 32 x1\r").For("70032"), readFocus, 0,
       qz::kClassPort, qz::kErrBadData, "Erroneous data received: x1"},
      {"a zoom position that is no number", qzsim::Fault::Replace("60 32 ?\r").For("60032"), readZoom, 0,
       qz::kClassPort, qz::kErrBadData, "Erroneous data received: ?"},
      {"a threshold that is no number", qzsim::Fault::Replace("70 39 -\r").For("70039"), readThreshold, 0,
       qz::kClassPort, qz::kErrBadData, "Erroneous data received: -"},
      // Digits with junk behind them, and numbers too large for 32 bits.
      {"a position with junk", qzsim::Fault::Replace("70 32 12x\r").For("70032"), readFocus, 0, qz::kClassPort,
       qz::kErrBadData, "Erroneous data received: 12x"},
      {"a position in exponent form", qzsim::Fault::Replace("70 32 1e3\r").For("70032"), readFocus, 0,
       qz::kClassPort, qz::kErrBadData, "Erroneous data received: 1e3"},
      {"a position too large", qzsim::Fault::Replace("70 32 99999999999\r").For("70032"), readFocus, 0,
       qz::kClassPort, qz::kErrBadData, "Erroneous data received: 99999999999"},
      {"a zoom position too large", qzsim::Fault::Replace("60 32 3000000000\r").For("60032"), readZoom, 0,
       qz::kClassPort, qz::kErrBadData, "Erroneous data received: 3000000000"},
      {"a threshold in hexadecimal", qzsim::Fault::Replace("70 39 0x10\r").For("70039"), readThreshold, 0,
       qz::kClassPort, qz::kErrBadData, "Erroneous data received: 0x10"},
  };
  for (const Case& c : cases) {
    Clear();
    // Injected after Clear and just before the read, so the fault meets the query of its own row.
    unit.sim().Inject(c.fault);
    EXPECT_EQ(c.read(), c.result) << c.what;
    if (c.number == 0) {
      EXPECT_EQ(flag, 0u) << c.what << ": " << record.text;
    } else {
      ExpectError(c.errClass, c.number, c.text);
    }
  }
  // The zoom's limits: no number, no move.
  Clear();
  // The upper limit is asked first, so an unreadable one ends the move after a single line:
  // neither "60 39" nor a target follows.
  unit.sim().Inject(qzsim::Fault::Replace("60 38 high\r").For("60038"));
  EXPECT_EQ(SERVER_EXPORT(unit, Boq2TopSetPos)(2000, 7, &flag, &record), 0);
  ExpectError(qz::kClassPort, qz::kErrBadData, "Erroneous data received: high");
  EXPECT_EQ(unit.HostLines(), Lines{"60 38"});
  Clear();
  unit.sim().Inject(qzsim::Fault::Replace("60 38 8000x\r").For("60038"));
  EXPECT_EQ(SERVER_EXPORT(unit, Boq2TopSetPos)(2000, 7, &flag, &record), 0);
  ExpectError(qz::kClassPort, qz::kErrBadData, "Erroneous data received: 8000x");
  EXPECT_EQ(unit.HostLines(), Lines{"60 38"});
}

// A reply that comes after its read timed out never answers the next read
// of the focus, the zoom, or the pass-through.
TEST_F(BoqTest, ALateReplyNeverAnswersTheNextRead) {
  Open();
  auto focus = SERVER_EXPORT(unit, GetBOQZDrivePos);
  auto zoom = SERVER_EXPORT(unit, BoqTopGetPos);
  auto byPass = SERVER_EXPORT(unit, ByPassBOQ);
  // The first and third rows both read the focus, once through its own export and once through the
  // pass-through. The third starts from 12345, the value the first row leaves behind, so the order
  // of the rows matters.
  qzservertest::ExpectLateRepliesNeverAnswer(
      unit.sim(),
      {{"70032", [&] { return focus(1, 2, &flag, &record); }, 70, "pos", 12345, 20000, 12345},
       {"60032", [&] { return zoom(7, &flag, &record); }, 60, "pos", 2500, 1000, 2500},
       {"70032", qzservertest::PassThroughRead(byPass, "70032", 10, flag, record), 70, "pos", 13000, 12345, 13000}},
      flag, record, qz::kErrNoHardware);
}

TEST_F(BoqTest, TheZoomMovesOnlyWithinItsLimits) {
  Open();
  auto setPos = SERVER_EXPORT(unit, Boq2TopSetPos);
  auto getPos = SERVER_EXPORT(unit, BoqTopGetPos);
  struct Case {
    std::int32_t position;
    std::int32_t result;
    Lines lines;
  };
  // The simulated zoom reports 630 and 8000 as its limits. Both ends are accepted, and one step
  // beyond either is refused. A refusal still costs the two limit queries, but no "60 30" follows
  // them.
  const Case cases[] = {
      {2000, 1, {"60 38", "60 39", "60 30 2000"}},
      {8000, 1, {"60 38", "60 39", "60 30 8000"}},
      {630, 1, {"60 38", "60 39", "60 30 630"}},
      {8001, 0, {"60 38", "60 39"}},
      {629, 0, {"60 38", "60 39"}},
  };
  for (const Case& c : cases) {
    Clear();
    EXPECT_EQ(setPos(c.position, 7, &flag, &record), c.result) << c.position;
    EXPECT_EQ(Sent(c.lines), c.lines) << c.position;
    EXPECT_EQ(flag, c.result == 1 ? 0u : 1u) << c.position;
    if (c.result == 0) {
      EXPECT_EQ(record.number, qz::kErrBadParameter);
    }
  }
  // 630 was the last target accepted, so this also shows that 8001 and 629 moved nothing.
  EXPECT_EQ(getPos(7, &flag, &record), 630);

  // An upper limit of 0 refuses every position.
  Clear();
  // The zoom answers 0 for its upper limit, and even the target 0, which is not above it, has to
  // be refused.
  unit.sim().Inject(qzsim::Fault::Replace("60 38 0\r").For("60038"));
  EXPECT_EQ(setPos(0, 7, &flag, &record), 0);
  EXPECT_EQ(record.number, qz::kErrBadParameter);
  // A limit that cannot be read stops it with that error.
  Clear();
  unit.sim().Inject(qzsim::Fault::Replace("60 250 4\r").For("60039"));
  // The upper limit was read properly and the unit answers the lower one with an error. That error
  // is passed on in place of a bad parameter, and no target is sent.
  EXPECT_EQ(setPos(2000, 7, &flag, &record), 0);
  EXPECT_EQ(record.number, qz::kErrStandFunction);
  EXPECT_EQ(unit.HostLines(), (Lines{"60 38", "60 39"}));
}

TEST_F(BoqTest, APortThatIsNotOpenIsReportedPerExport) {
  // Open is not called in this test, so every export below meets a closed port.
  std::uint32_t* f = &flag;
  ErrorRecord* r = &record;
  // Shared by the pass-through, version and description calls. The text must survive all of them,
  // which shows that a failed call leaves the caller's buffer alone.
  char buffer[32] = "keep";
  struct Case {
    const char* what;
    std::function<std::int32_t()> call;
    std::int32_t errClass;  // 0: no error
    std::int32_t number;
    const char* insert;
  };
  // There are three ways to report the closed port. Most exports give 3/800 with the name of the
  // unit they serve, the constant move gives 1/512 without a name, and version, description and
  // queued error return 0 without any error. The pass-through takes the unit's name from its
  // command: "60032" names the zoom.
  const Case cases[] = {
      {"focus to", [&] { return SERVER_EXPORT(unit, SetBOQZDrivePos)(5, 1, 2, f, r); }, 3, 800, "Orvia Motor Focus"},
      {"focus read", [&] { return SERVER_EXPORT(unit, GetBOQZDrivePos)(1, 2, f, r); }, 3, 800, "Orvia Motor Focus"},
      {"zoom read", [&] { return SERVER_EXPORT(unit, BoqTopGetPos)(7, f, r); }, 3, 800, "Orvia Motor Zoom"},
      {"stop", [&] { return SERVER_EXPORT(unit, StopBOQZDriveMove)(2, f, r); }, 3, 800, "Orvia Motor Focus"},
      {"move", [&] { return SERVER_EXPORT(unit, MoveBOQZDrive)(100, 2, f, r); }, 1, 512, nullptr},
      {"pass-through", [&] { return SERVER_EXPORT(unit, ByPassBOQ)("60032", nullptr, buffer, 10, f, r); }, 3, 800,
       "Orvia Motor Zoom"},
      {"version", [&] { return SERVER_EXPORT(unit, GetBOQVersion)(buffer, sizeof buffer, 2, f, r); }, 0, 0, nullptr},
      {"description", [&] { return SERVER_EXPORT(unit, GetBOQDescription)(buffer, sizeof buffer, 7, f, r); }, 0, 0,
       nullptr},
      {"queued error", [&] { return SERVER_EXPORT(unit, GetBOQZDriveError)(2, f, r); }, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    Clear();
    EXPECT_EQ(c.call(), 0) << c.what;
    EXPECT_EQ(record.errClass, c.errClass) << c.what;
    EXPECT_EQ(record.number, c.number) << c.what;
    if (c.insert != nullptr) {
      EXPECT_NE(std::strstr(record.text, c.insert), nullptr) << c.what << ": " << record.text;
    }
  }
  EXPECT_STREQ(buffer, "keep");
  EXPECT_TRUE(unit.HostLines().empty());
}

TEST_F(BoqTest, ThePassThroughTakesTwoAndFiveDigitCommands) {
  Open();
  auto byPass = SERVER_EXPORT(unit, ByPassBOQ);
  char answer[64];
  // One row holds the two arguments, whether an answer is wanted, and the line and data expected.
  struct Case {
    const char* command;
    const char* params;
    bool withAnswer;
    std::int32_t result;
    const char* line;  // nullptr: nothing written
    const char* data;
  };
  // The first row stores 1234 in the hand unit and the next three read it back, so they depend on
  // it. Five digits and two digits reach the same value. Where the parameters are null, the line
  // still ends in the blank that joins the two arguments.
  const Case cases[] = {
      {"71040", "1234", true, 1, "71040 1234", "1234"},
      {"71045", nullptr, true, 1, "71045 ", "1234"},
      {"71 45", nullptr, true, 1, "71 45 ", "1234"},
      {"71", "45", true, 1, "71 45", "1234"},
      {"71001", nullptr, true, 1, "71001 ", "ORVIA BUJ FOCUS HAND UNIT"},
      {"70", "32", true, 1, "70 32", "20000"},
  };
  for (const Case& c : cases) {
    Clear();
    // The filling has no terminator, so the text comparison holds only if the call wrote one
    // itself.
    std::memset(answer, 'x', sizeof answer);
    EXPECT_EQ(byPass(c.command, c.params, c.withAnswer ? answer : nullptr, 10, &flag, &record), c.result)
        << c.command;
    EXPECT_EQ(Sent({c.line}), Lines{c.line}) << c.command;
    if (c.withAnswer) {
      EXPECT_STREQ(answer, c.data) << c.command;
    }
    EXPECT_EQ(flag, 0u) << c.command << ": " << record.text;
  }
  // Without an answer buffer nothing is read: the move's echo waits for
  // whatever reads next, here a read without a line.
  Clear();
  EXPECT_EQ(byPass("60030", "2000", nullptr, 10, &flag, &record), 0);
  // Waiting until the device has handled the move makes sure that its echo is on the way before
  // the next call reads.
  EXPECT_EQ(Sent({"60030 2000"}), Lines{"60030 2000"});
  // With nothing to send, Send is not called and unread input is not dropped. That is why the echo
  // "2000" of the move before can still be read here.
  EXPECT_EQ(byPass(nullptr, nullptr, answer, 10, &flag, &record), 1);
  EXPECT_EQ(unit.HostLines(), Lines{"60030 2000"}) << "a single blank is not written";
  EXPECT_STREQ(answer, "2000");
  // A proper query after the echo was taken gets its own reply.
  EXPECT_EQ(byPass("60032", nullptr, answer, 10, &flag, &record), 1);
  EXPECT_STREQ(answer, "2000");
  EXPECT_EQ(flag, 0u) << record.text;
}

TEST_F(BoqTest, APassThroughLineHoldsSixtyThreeCharactersAtMost) {
  Open();
  auto byPass = SERVER_EXPORT(unit, ByPassBOQ);
  char answer[64];
  const std::string params62(57, '1');  // "71040 " + 57 = 63
  // Not tied to a command, so the device stays silent whatever this long line means to it.
  unit.sim().Inject(qzsim::Fault::Swallow());
  EXPECT_EQ(byPass("71040", params62.c_str(), nullptr, 10, &flag, &record), 0);
  EXPECT_EQ(Sent({"71040 " + params62}), Lines{"71040 " + params62});
  EXPECT_EQ(flag, 0u);
  Clear();
  // One character more makes 58 behind the six of "71040 ", 64 in all, and the line is refused
  // before the port is touched.
  const std::string params63 = params62 + "1";
  EXPECT_EQ(byPass("71040", params63.c_str(), answer, 10, &flag, &record), 0);
  ExpectError(qz::kClassConfig, qz::kErrBadParameter, "Calling function has specified an invalid input parameter.");
  EXPECT_TRUE(unit.sim().transcript().FromHost().empty()) << "nothing written";
  // The limit holds for a long command as well as for long parameters: 70 characters and the blank
  // make 71.
  const std::string command(70, '7');
  EXPECT_EQ(byPass(command.c_str(), nullptr, answer, 10, &flag, &record), 0);
  EXPECT_TRUE(unit.sim().transcript().FromHost().empty());
}

TEST_F(BoqTest, APassThroughAnswerIsCutToThirtyTwoCharacters) {
  Open();
  const std::string text(40, 'A');
  // The reply is 47 bytes long with its head and CR, well within the 96 bytes read, so the cut to
  // 32 comes from the pass-through and not from the read.
  unit.sim().Inject(qzsim::Fault::Replace("71 01 " + text + "\r").For("71001"));
  char answer[64];
  std::memset(answer, 'x', sizeof answer);
  EXPECT_EQ(SERVER_EXPORT(unit, ByPassBOQ)("71001", nullptr, answer, 10, &flag, &record), 1);
  EXPECT_EQ(std::string(answer), std::string(32, 'A'));
  // Place 32 holds the terminator, so 33 is the first one that must be left untouched.
  EXPECT_EQ(answer[33], 'x');
  // An error reply: the result is 0 with the error set.
  unit.sim().Inject(qzsim::Fault::Replace("71 250 1\r").For("71039"));
  // An error reply is no answer, so the refusal is reported through the record.
  EXPECT_EQ(SERVER_EXPORT(unit, ByPassBOQ)("71039", "5", answer, 10, &flag, &record), 0);
  EXPECT_EQ(record.number, qz::kErrBadParameter);
}

// A reply garbled on the line (a byte that is no printable character) is
// no answer: error 1/523, nothing handed on; the next one is read as ever.
TEST_F(BoqTest, AGarbledPassThroughAnswerIsBadData) {
  Open();
  auto byPass = SERVER_EXPORT(unit, ByPassBOQ);
  // The three samples hold a byte above the ASCII range, a control character and the delete
  // character. The first literal is split in two because a hexadecimal escape takes in all
  // hexadecimal digits behind it, so the zeros would otherwise become part of it.
  for (const char* garbled : {"60 32 1\xb3""00\r", "60 32 1000\x01\r", "61 45 ORVIA\x7f\r"}) {
    SCOPED_TRACE(garbled);
    // Builds the five-digit command from the head of the reply: "60 32" gives "60" + "0" + "32",
    // thus "60032", and "61 45" gives "61045".
    const std::string command = std::string(garbled, 2) + "0" + std::string(garbled + 3, 2);
    unit.sim().Inject(qzsim::Fault::Replace(garbled).For(command));
    char answer[64];
    std::memset(answer, 'x', sizeof answer);
    // Clears the flag, the record and the transcript but not the fault injected above, which has
    // to be in place for the call below.
    Clear();
    EXPECT_EQ(byPass(command.c_str(), nullptr, answer, 10, &flag, &record), 0);
    EXPECT_EQ(record.errClass, qz::kClassPort);
    EXPECT_EQ(record.number, qz::kErrBadData);
    EXPECT_EQ(answer[0], 'x') << "nothing handed on";
  }
  Clear();
  char answer[64] = {};
  // The garbled replies left nothing behind: the next query gets the zoom's real position.
  EXPECT_EQ(byPass("60032", nullptr, answer, 10, &flag, &record), 1);
  EXPECT_STREQ(answer, "1000");
  EXPECT_EQ(flag, 0u) << record.text;
}

// Replies with one byte changed on the line: each read gives what the
// clean reply gives, or fails with error 1/523 naming the reply.
TEST_F(BoqTest, AGarbledReplyGivesTheCleanValueOrErroneousData) {
  Open();
  // The results are compared as text, so numeric reads are turned into strings and fit the same
  // list as the version.
  const auto n = [](std::int32_t value) { return std::to_string(value); };
  // Fills in one read to be garbled. The lead is the reply's head with unit and command; it is
  // kept apart from the data behind it.
  const auto read = [](std::string code, std::string lead, std::string data, std::function<std::string()> call,
                       std::string text = {}) {
    qzservertest::GarbledRead garbled(std::move(code), std::move(data), std::move(call), std::move(text));
    garbled.lead = std::move(lead);
    return garbled;
  };
  const std::vector<qzservertest::GarbledRead> reads{
      read("70032", "70 32 ", "-20000", [&] { return n(SERVER_EXPORT(unit, GetBOQZDrivePos)(1, 2, &flag, &record)); }),
      read("60032", "60 32 ", "1600", [&] { return n(SERVER_EXPORT(unit, BoqTopGetPos)(7, &flag, &record)); }),
      read("70039", "70 39 ", "1250",
           [&] { return n(SERVER_EXPORT(unit, GetBOQZDriveLowerThreshold)(2, &flag, &record)); }),
      read("70002", "70 02 ", "BOQ: V1.3",
           [&] {
             // The text starts as "-", so a call that fails without writing gives "0:-", while a
             // good one gives "1:V1.3". The array is turned into text only after the export has
             // returned, since the string before it must be complete first.
             char text[16] = "-";
             return n(SERVER_EXPORT(unit, GetBOQVersion)(text, sizeof text, 2, &flag, &record)) + ":" + text;
           },
           "BOQ: V1.3"),
  };
  EXPECT_GT(qzservertest::ExpectGarbledRepliesGiveNoValue(unit.sim(), reads, flag, record), 30u);
  // The focus state is a number: 33 while the focus moves (each poll
  // waits half a second first).
  for (const auto& [data, moving, error] : {std::tuple{"33 ", 1, 0}, {"3\xb3", 0, qz::kErrBadData}, {"33x", 0, qz::kErrBadData}}) {
    // "33 " with a blank behind it still counts as the number 33 and means moving. "3\xb3" and
    // "33x" are not numbers, so they give 0 and the error.
    Clear();
    unit.sim().Inject(qzsim::Fault::Replace(std::string("70 35 ") + data + "\r").For("70035"));
    EXPECT_EQ(SERVER_EXPORT(unit, IsBOQZDriveMoving)(2, &flag, &record), moving) << data;
    // The result 0 would also mean a focus at rest; the error number tells the two apart. It is 0
    // after Clear unless the call reports something.
    EXPECT_EQ(record.number, error) << data;
  }
}

TEST_F(BoqTest, VersionAndDescriptionAreCutToTheirBuffers) {
  Open();
  auto version = SERVER_EXPORT(unit, GetBOQVersion);
  auto description = SERVER_EXPORT(unit, GetBOQDescription);
  char buffer[40];
  struct Case {
    const char* what;
    std::function<std::int32_t()> call;
    const char* text;
    Lines lines;
  };
  // Module 10, the stand, has its version answered by the focus with "70 02", while its
  // description comes from the library and sends nothing. Three bytes hold "V1" and the
  // terminator. One byte holds the terminator alone, yet the unit is asked and the call succeeds.
  const Case cases[] = {
      {"focus version", [&] { return version(buffer, sizeof buffer, 2, &flag, &record); }, "V1.3", {"70 02"}},
      {"stand version", [&] { return version(buffer, sizeof buffer, 10, &flag, &record); }, "V1.3", {"70 02"}},
      {"zoom version", [&] { return version(buffer, sizeof buffer, 7, &flag, &record); }, "V1.2", {"60 02"}},
      {"version in 3 bytes", [&] { return version(buffer, 3, 2, &flag, &record); }, "V1", {"70 02"}},
      {"version in 1 byte", [&] { return version(buffer, 1, 7, &flag, &record); }, "", {"60 02"}},
      {"focus", [&] { return description(buffer, sizeof buffer, 2, &flag, &record); }, "ORVIA BOQ 31/34 MOTOR FOCUS",
       {"70 01"}},
      {"zoom", [&] { return description(buffer, sizeof buffer, 7, &flag, &record); }, "ORVIA XJ16A MOTOR ZOOM",
       {"60 01"}},
      {"stand", [&] { return description(buffer, sizeof buffer, 10, &flag, &record); }, "Stereo Microscope Stand", {}},
      {"stand in 7 bytes", [&] { return description(buffer, 7, 10, &flag, &record); }, "Stereo", {}},
  };
  for (const Case& c : cases) {
    Clear();
    // Without a terminator in the filling, the comparison below would fail for a call that forgot
    // to write one.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(c.call(), 1) << c.what;
    EXPECT_STREQ(buffer, c.text) << c.what;
    EXPECT_EQ(unit.HostLines(), c.lines) << c.what;
    EXPECT_EQ(flag, 0u) << c.what;
  }
  // A version answer no longer than its name gives an empty version.
  Clear();
  // "ZOOM" has four characters, fewer than the six of the prefix that is cut off. The result is an
  // empty version and success, not an error.
  unit.sim().Inject(qzsim::Fault::Replace("60 02 ZOOM\r").For("60002"));
  EXPECT_EQ(version(buffer, sizeof buffer, 7, &flag, &record), 1);
  EXPECT_STREQ(buffer, "");

  Clear();
  // 5 is none of the modules 2, 7 and 10 that are served. The record names the module as it was
  // given, so the caller sees which id was refused.
  EXPECT_EQ(version(buffer, sizeof buffer, 5, &flag, &record), 0);
  EXPECT_EQ(record.number, qz::kErrBadParameter);
  EXPECT_EQ(record.module, 5);
  EXPECT_EQ(description(buffer, sizeof buffer, 3, &flag, &record), 0);
  EXPECT_EQ(record.number, qz::kErrBadParameter);
  Clear();
  EXPECT_EQ(description(nullptr, 10, 10, &flag, &record), 0);
  ExpectError(qz::kClassConfig, qz::kErrBufferTooSmall, "Result buffer was too small.");
  Clear();
  // A size of 0 is refused like a null buffer, although the unit has already been asked by then:
  // the buffer is looked at when the answer is copied.
  EXPECT_EQ(version(buffer, 0, 2, &flag, &record), 0);
  EXPECT_EQ(record.number, qz::kErrBufferTooSmall);
}

TEST_F(BoqTest, AcknowledgeModeTimeOutAndWhatTheUnitsLack) {
  Open();
  auto setAck = SERVER_EXPORT(unit, SetBOQAckMode);
  auto getAck = SERVER_EXPORT(unit, GetBOQAckMode);
  auto setTimeout = SERVER_EXPORT(unit, SetBOQTimeout);
  auto getTimeout = SERVER_EXPORT(unit, GetBOQTimeout);
  EXPECT_EQ(setAck(0, 10, &flag, &record), 0);
  // Mode 0 is the only one accepted. The refusal shows just as -1, and the flag checked further
  // down is still 0.
  EXPECT_EQ(setAck(1, 10, &flag, &record), -1);
  EXPECT_EQ(getAck(10, &flag, &record), 0);
  EXPECT_EQ(setTimeout(700, 10, &flag, &record), 700);
  EXPECT_EQ(getTimeout(10, &flag, &record), 700);
  EXPECT_EQ(flag, 0u);
  // Unlike a refused mode, a refused time-out also sets an error, and the 700 set before stays in
  // force.
  EXPECT_EQ(setTimeout(0, 10, &flag, &record), -1);
  EXPECT_EQ(record.number, qz::kErrBadParameter);
  EXPECT_EQ(getTimeout(10, &flag, &record), 700);

  // Filled with 9 so that the zeros expected at the end can only have been written by the calls.
  std::int32_t flags[4] = {9, 9, 9, 9};
  std::int32_t changed = 9;
  // Each call comes with its own result: the stand settings and the manual control give -1, the
  // others 0. The error is the same for all of them.
  const std::pair<std::function<std::int32_t()>, std::int32_t> lacking[] = {
      {[&] { return SERVER_EXPORT(unit, SetBOQStandSettings)(1, 10, &flag, &record); }, -1},
      {[&] { return SERVER_EXPORT(unit, GetBOQStandSettings)(10, &flag, &record); }, -1},
      {[&] { return SERVER_EXPORT(unit, SetBOQManualControl)(1, 10, &flag, &record); }, -1},
      {[&] { return SERVER_EXPORT(unit, GetBOQManualControl)(10, &flag, &record); }, -1},
      {[&] { return SERVER_EXPORT(unit, GetBOQSetupChanges)(&changed, 10, &flag, &record); }, 0},
      {[&] { return SERVER_EXPORT(unit, SetBOQZDriveStepWidth)(2, 2, &flag, &record); }, 0},
      {[&] { return SERVER_EXPORT(unit, GetBOQZDriveStepWidth)(2, &flag, &record); }, 0},
      {[&] {
         return SERVER_EXPORT(unit, GetBOQZDriveChanges)(&flags[0], &flags[1], &flags[2], &flags[3], 2, &flag,
                                                         &record);
       },
       0},
  };
  for (const auto& [call, result] : lacking) {
    Clear();
    EXPECT_EQ(call(), result);
    ExpectError(qz::kClassConfig, qz::kErrNotImplemented, "Function not implemented.");
  }
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(flags[3], 0);
  // What the units lack is answered by the library alone, so after the last call the line is still
  // silent.
  EXPECT_TRUE(unit.HostLines().empty());
}

TEST(BoqSettings, TheTimeOutComesFromTheSettingsFile) {
  // 800 differs from the default of 500, so the value read back must have come from the file.
  BoqUnit unit(boqtest::WithSettings("Timeout=800\n"));
  ASSERT_TRUE(unit.running());
  std::uint32_t flag = 0;
  ErrorRecord record{};
  ASSERT_EQ(SERVER_EXPORT(unit, OpenBOQ)("Focus", 2, &flag, &record), 1) << record.text;
  EXPECT_EQ(SERVER_EXPORT(unit, GetBOQTimeout)(10, &flag, &record), 800);
}

TEST(BoqSettings, TheBaudRateComesFromTheSettingsFile) {
  // The short time-out is there because both queries run to their deadline, about one second each:
  // 50 + 960 ms.
  BoqUnit unit(boqtest::WithSettings("Timeout=50\nServerIniBaudRate=19200\n"));
  ASSERT_TRUE(unit.running());
  std::uint32_t flag = 0;
  ErrorRecord record{};
  // The units listen at 9600: at 19200 none of them understands.
  EXPECT_EQ(SERVER_EXPORT(unit, OpenBOQ)("Focus", 2, &flag, &record), 0);
  // Both units are configured and neither can be understood, so the error names the stand as a
  // whole.
  EXPECT_STREQ(record.text, "Device Stereo Microscope Stand is not connected with PC.");
}

// The files below the kit's LOG directory.
std::vector<std::string> LogFiles(const std::string& root) {
  std::vector<std::string> files;
  const std::filesystem::path dir = std::filesystem::path(root) / "LOG";
  // A missing directory counts as no files, so a test can ask for the logs when none was ever
  // written. The order of the names is whatever the file system gives; tests with more than one
  // file have to sort them.
  if (!std::filesystem::is_directory(dir)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) files.push_back(entry.path().filename());
  return files;
}

// Boq with its traffic log on, its exports and the caller's flag and record.
struct LoggedBoq {
  // The time-out is passed as text because it goes straight into the settings file.
  explicit LoggedBoq(const std::string& timeout)
      : unit(boqtest::WithSettings("Timeout=" + timeout + "\nLogDataTraffic=1\n")) {}
  // Opens the focus; false when the line or the open failed.
  bool OpenFocus() { return unit.running() && open("Focus", 2, &flag, &record) == 1; }

  // Declared first because the exports below are taken from it. The tests unpack this struct by
  // position, so the order of the members is part of how it is used.
  BoqUnit unit;
  std::uint32_t flag = 0;
  ErrorRecord record{};
  decltype(&OpenBOQ) open = SERVER_EXPORT(unit, OpenBOQ);
  decltype(&CloseBOQ) close = SERVER_EXPORT(unit, CloseBOQ);
  decltype(&GetBOQZDrivePos) getPos = SERVER_EXPORT(unit, GetBOQZDrivePos);
};

TEST(BoqTrafficLog, OneFilePerProcessRewrittenAtEachOpen) {
  LoggedBoq boq("50");
  // The names are bound in the order in which LoggedBoq declares its members, and they refer to
  // those members themselves: an error set by OpenFocus is seen in record here too.
  auto& [unit, flag, record, open, close, getPos] = boq;
  ASSERT_TRUE(boq.OpenFocus()) << record.text;
  EXPECT_EQ(getPos(1, 2, &flag, &record), 20000);
  close(2, &flag, &record);
  const std::vector<std::string> files = LogFiles(unit.root());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].rfind("BOQ ", 0), 0u) << files[0];
  // Only the start and the length are compared, because the rest of the name is a time that the
  // test cannot know in advance.
  EXPECT_EQ(files[0].size(), std::string("BOQ 2003.12.06 (14.03.22).LOG").size()) << files[0];
  const std::string path = unit.root() + "/LOG/" + files[0];
  // The complete traffic, in order. Replies are logged as received, with their CR inside the
  // quotes, while commands are logged before their CR is added. The last line is the stop that the
  // close sends to the focus.
  EXPECT_EQ(qzh2test::SimulatedStand::ReadFile(path),
            "W: \"70 01\"\r\n"
            "R: \"70 01 ORVIA BOQ 31/34 MOTOR FOCUS\r\"\r\n"
            "W: \"60 01\"\r\n"
            "R: \"60 01 ORVIA XJ16A MOTOR ZOOM\r\"\r\n"
            "W: \"70 32\"\r\n"
            "R: \"70 32 20000\r\"\r\n"
            "W: \"70 12\"\r\n");

  // A later open in the same process, seconds later: the same file, new.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  ASSERT_EQ(open("Tubeoptic", 7, &flag, &record), 1);
  // More than a second has passed, so a name made from the time of this open would differ. The
  // same single file shows that the first name is kept.
  EXPECT_EQ(LogFiles(unit.root()), files);
  EXPECT_EQ(qzh2test::SimulatedStand::ReadFile(path).rfind("W: \"70 01\"\r\n", 0), 0u);
  // The position query of the first session is gone, so the file was emptied and not added to.
  EXPECT_EQ(qzh2test::SimulatedStand::ReadFile(path).find("70 32"), std::string::npos) << "written anew";
  close(7, &flag, &record);
}

// A line flooded with replies of another unit, dropped before each command
// (a "D:" line each): the log grows to its limit, ends with a "!:" line
// saying so and takes nothing after it.
TEST(BoqTrafficLog, AFloodedLogStopsAtItsLimitWithALastLineSayingSo) {
  LoggedBoq boq("300");
  auto& [unit, flag, record, open, close, getPos] = boq;
  ASSERT_TRUE(boq.OpenFocus()) << record.text;
  // Serves as a command that goes out without a query's reply being needed. Sending it is what
  // drops and logs the flood.
  auto setLower = SERVER_EXPORT(unit, SetBOQZDriveLowerThreshold);
  std::string flood;
  // One reply has ten bytes, so 400 of them fill the 4000. Each gives a log line of 17 bytes,
  // which makes 6800 bytes a round.
  const std::string reply = "60 32 555\r";
  while (flood.size() + reply.size() <= 4000) flood += reply;  // what the line holds unread
  const std::vector<std::string> files = LogFiles(unit.root());
  ASSERT_EQ(files.size(), 1u);
  const std::string path = unit.root() + "/LOG/" + files[0];
  // The closing line as it must stand in the file, built from the same limit and text that the
  // library uses.
  const std::string stop = "!: \"" + plat::LogLimitText(plat::kTrafficLogLimit) + "\"\r\n";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Goes on until the log has ended itself. The 60 seconds keep a log that never ends from
  // blocking the test for good.
  while (!qzh2test::SimulatedStand::FileEndsWith(path, stop) && std::chrono::steady_clock::now() < deadline) {
    unit.sim().EmitRaw(flood);
    // The whole flood must lie unread before the command goes out, since only what has arrived by
    // then is dropped and logged.
    ASSERT_TRUE(unit.sim().WaitHostUnread(flood.size(), std::chrono::seconds(10)));
    setLower(100, 2, &flag, &record);
  }
  ASSERT_TRUE(qzh2test::SimulatedStand::FileEndsWith(path, stop)) << std::filesystem::file_size(path) << " bytes";
  close(2, &flag, &record);
  const std::string log = qzh2test::SimulatedStand::ReadFile(path);
  // The log may pass its limit by no more than the closing line itself. The close before this sent
  // "70 12", which must not show behind it.
  EXPECT_LE(log.size(), plat::kTrafficLogLimit + stop.size());
  EXPECT_EQ(log.substr(log.size() - stop.size()), stop) << "nothing after the last line, not the close's stop";
}

// Two processes whose first logged opens fall into one second (two copies
// of the library, one after the other on the port): the later takes the
// next free name, the earlier's log keeps what it wrote.
TEST(BoqTrafficLog, TwoProcessesOpeningInOneSecondKeepBothLogs) {
  BoqUnit unit(boqtest::WithSettings("Timeout=50\nLogDataTraffic=1\n"));
  ASSERT_TRUE(unit.running());
  // Retried when the two opens fall into different seconds.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // Removes the logs of an earlier attempt, which would otherwise be counted and would take up
    // names.
    std::filesystem::remove_all(std::filesystem::path(unit.root()) / "LOG");
    // Two copies at different paths are loaded as two libraries with their own state, which stands
    // in for two processes. The attempt's number keeps their directories apart.
    const qztest::LibraryCopy first(unit.root() + "/first" + std::to_string(attempt), "Boq.so");
    const qztest::LibraryCopy second(unit.root() + "/second" + std::to_string(attempt), "Boq.so");
    ASSERT_TRUE(first.loaded() && second.loaded()) << first.error() << second.error();
    std::uint32_t flag = 0;
    ErrorRecord record{};
    const std::time_t start = std::time(nullptr);
    // The first copy closes before the second opens, because they share one port.
    for (const qztest::LibraryCopy* copy : {&first, &second}) {
      ASSERT_EQ(copy->Export<decltype(OpenBOQ)>("OpenBOQ")("Focus", 2, &flag, &record), 1) << record.text;
      copy->Export<decltype(CloseBOQ)>("CloseBOQ")(2, &flag, &record);
    }
    // If the second has changed, the two opens may have got different names without any clash, so
    // this attempt proves nothing and is repeated.
    if (std::time(nullptr) != start) continue;
    std::tm local{};
    ::localtime_r(&start, &local);
    const std::string name = boq::TrafficLogName(local);
    // The last four characters, ".LOG", are taken off and put back behind " (2)".
    const std::string variant = name.substr(0, name.size() - 4) + " (2).LOG";
    std::vector<std::string> files = LogFiles(unit.root());
    std::vector<std::string> expected{name, variant};
    std::sort(files.begin(), files.end());
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(files, expected);
    for (const std::string& file : files) {
      // Each log begins with a first command of its own, so the second open neither emptied the
      // first file nor wrote into it.
      EXPECT_EQ(qzh2test::SimulatedStand::ReadFile(unit.root() + "/LOG/" + file).rfind("W: \"70 01\"\r\n", 0), 0u)
          << file;
    }
    return;
  }
  // Reached only when all five attempts ran across a change of the second.
  FAIL() << "no two opens within one second";
}

TEST(BoqTrafficLog, WhatCameBeforeAQueryIsDroppedAndLogged) {
  BoqUnit unit(boqtest::WithSettings("Timeout=50\nLogDataTraffic=1\n"));
  ASSERT_TRUE(unit.running());
  std::uint32_t flag = 0;
  ErrorRecord record{};
  ASSERT_EQ(SERVER_EXPORT(unit, OpenBOQ)("Focus", 2, &flag, &record), 1) << record.text;
  // A late reply of the same command and the start of another line.
  const std::string unread = "70 32 4444\r70 3";
  unit.sim().EmitRaw(unread);
  // All 15 bytes must have arrived before the query is sent. Otherwise the late reply could come
  // after the dropping and be taken for the answer.
  ASSERT_TRUE(unit.sim().WaitHostUnread(unread.size(), std::chrono::seconds(5)));
  // The result is the 20000 asked for, not the 4444 that waited on the line.
  EXPECT_EQ(SERVER_EXPORT(unit, GetBOQZDrivePos)(1, 2, &flag, &record), 20000);
  EXPECT_EQ(flag, 0u) << record.text;
  SERVER_EXPORT(unit, CloseBOQ)(2, &flag, &record);
  const std::vector<std::string> files = LogFiles(unit.root());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(qzh2test::SimulatedStand::ReadFile(unit.root() + "/LOG/" + files[0]),
            "W: \"70 01\"\r\n"
            "R: \"70 01 ORVIA BOQ 31/34 MOTOR FOCUS\r\"\r\n"
            "W: \"60 01\"\r\n"
            "R: \"60 01 ORVIA XJ16A MOTOR ZOOM\r\"\r\n"
            "D: \"70 32 4444\r\"\r\n"
            "D: \"70 3\"\r\n"
            "W: \"70 32\"\r\n"
            "R: \"70 32 20000\r\"\r\n"
            "W: \"70 12\"\r\n");
}

// A link planted at the log's name is never opened: the port works without
// a log and what the link names stays as it was. A new log is 0644.
TEST(BoqTrafficLog, ALinkAtTheLogsNameIsNotFollowed) {
  // With no bits masked, the permissions checked at the end are the ones the library asked for
  // itself.
  qztest::ScopedUmask open(0);
  {
    // The inner block ends this unit before the second one is started further down.
    BoqUnit unit(boqtest::WithSettings("Timeout=50\nLogDataTraffic=1\n"));
    ASSERT_TRUE(unit.running());
    const std::filesystem::path dir = std::filesystem::path(unit.root()) / "LOG";
    std::filesystem::create_directory(dir);
    // One link for each second the first open may fall into.
    std::vector<std::unique_ptr<qztest::PlantedLink>> links;
    const std::time_t now = std::time(nullptr);
    // The log's name holds the second of the open, which cannot be known beforehand, so the names
    // of five seconds in a row are taken. Links to an existing file would show a log written
    // through them; links to a missing one would show a file created through them. The two kinds
    // alternate.
    for (int second = 0; second < 5; ++second) {
      const std::time_t t = now + second;
      std::tm local{};
      ::localtime_r(&t, &local);
      links.push_back(std::make_unique<qztest::PlantedLink>(
          (dir / boq::TrafficLogName(local)).string(), unit.kit().root() + "/victim" + std::to_string(second),
          second % 2 == 0 ? qztest::PlantedLink::Target::kExisting : qztest::PlantedLink::Target::kMissing));
      ASSERT_TRUE(links.back()->ok());
    }
    std::uint32_t flag = 0;
    ErrorRecord record{};
    // The open succeeds although no log can be created: logging is an extra that must not stop the
    // port.
    ASSERT_EQ(SERVER_EXPORT(unit, OpenBOQ)("Focus", 2, &flag, &record), 1) << record.text;
    EXPECT_EQ(SERVER_EXPORT(unit, GetBOQZDrivePos)(1, 2, &flag, &record), 20000);
    SERVER_EXPORT(unit, CloseBOQ)(2, &flag, &record);
    for (const auto& link : links) {
      EXPECT_TRUE(link->TargetUntouched()) << link->linkPath();
      EXPECT_TRUE(link->LinkKept()) << link->linkPath();
    }
    // The count equals the number of links, so the library did not turn to another free name
    // either.
    EXPECT_EQ(LogFiles(unit.root()).size(), links.size()) << "nothing but the links";
  }
  BoqUnit unit(boqtest::WithSettings("Timeout=50\nLogDataTraffic=1\n"));
  std::uint32_t flag = 0;
  ErrorRecord record{};
  ASSERT_EQ(SERVER_EXPORT(unit, OpenBOQ)("Focus", 2, &flag, &record), 1) << record.text;
  SERVER_EXPORT(unit, CloseBOQ)(2, &flag, &record);
  const std::vector<std::string> files = LogFiles(unit.root());
  ASSERT_EQ(files.size(), 1u);
  // The owner may write and everyone may read, even though the umask would have allowed more.
  EXPECT_EQ(qztest::PermissionsOf(unit.root() + "/LOG/" + files[0]), 0644);
}

TEST(BoqTrafficLog, NoLogWithoutTheSetting) {
  BoqUnit unit;
  ASSERT_TRUE(unit.running());
  std::uint32_t flag = 0;
  ErrorRecord record{};
  ASSERT_EQ(SERVER_EXPORT(unit, OpenBOQ)("Focus", 2, &flag, &record), 1);
  // An empty list covers both a missing LOG directory and one without files.
  EXPECT_TRUE(LogFiles(unit.root()).empty());
}

TEST(BoqRoot, ALongKitRootIsUsedWhole) {
  BoqUnit unit;
  ASSERT_TRUE(unit.running());
  // A second kit root of well over 63 characters with the same files.
  const std::string root = unit.root() + "/" + std::string(80, 'r');
  qztest::TempKit kit(root);
  // The two configuration files and the server's data are copied as they are; the settings file is
  // written separately so that it differs.
  for (const char* file : {"kyr.ini", "phys.ini", "mic/boq.dat"}) {
    kit.WriteFile(file, qzh2test::SimulatedStand::ReadFile(unit.root() + "/" + file));
  }
  // The time-out of 900 marks this root: reading it back proves that the settings came from here
  // and not from the first root.
  kit.WriteFile("mic/boq.i&i", boqtest::Settings("Timeout=900\nLogDataTraffic=1\n"));
  ASSERT_GT(kit.root().size(), 63u);
  // From here on the registry names the long root. This has to happen before the open, which is
  // when the library looks it up.
  ASSERT_TRUE(qztest::TempKit::SetRegistry(kit.root().c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
  std::uint32_t flag = 0;
  ErrorRecord record{};
  ASSERT_EQ(SERVER_EXPORT(unit, OpenBOQ)("Focus", 2, &flag, &record), 1) << record.text;
  EXPECT_EQ(SERVER_EXPORT(unit, GetBOQTimeout)(10, &flag, &record), 900);
  // The log lies under the long root too, so the path was not cut on the way to the LOG directory.
  EXPECT_EQ(LogFiles(kit.root()).size(), 1u);
  SERVER_EXPORT(unit, CloseBOQ)(2, &flag, &record);
}

TEST(BoqConformance, ServesTheStandTheFocusAndTheTubeOptic) {
  using qz::conformance::Serves;
  // One library has to serve three roles: the stand, the focus and the tube optic. The interface
  // list comes from the source tree and the library from the build directory, so the two must
  // belong to the same build.
  qz::conformance::ExpectConformingServer(
      std::string(QZ_SOURCE_DIR) + "/kit/mic/boq.api", std::string(QZ_BIN_DIR) + "/Boq.so",
      {Serves(qz::server::kStand), Serves(qz::server::kFocus), Serves(qz::server::kTubeOptic)});
}

}  // namespace
