// The stand link over a scripted port backend: exchanges, identification
// and baud switch, open counting, the close sequence, the step handshake
// and the two-axis wait.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "UTILS/QZ_UTILS/testing/expect_error.h"
#include "ZOV/stand_link/stand_link.h"
#include "ZOV/stand_link/testing/scripted_backend.h"

namespace {

using Lines = std::vector<std::string>;
using qzlinktest::ScriptedBackend;

class StandLinkTest : public ::testing::Test {
 protected:
  // Opens for the tag with the answers of a current stand's identity.
  std::int32_t OpenAs(const std::string& tag, std::int32_t module = 1) {
    qzlink::Caller caller(module, &flag, &record);
    return link.Open("C:\\kit\\Qzh2.dll", "mic\\focus_kev2.dat", "COM1", tag, caller);
  }
  std::int32_t Send(const char* code, const char* params, std::string* reply) {
    qzlink::Caller caller(2, &flag, &record);
    return link.Send(code, params, reply, caller);
  }
  std::int32_t Close() {
    qzlink::Caller caller(2, &flag, &record);
    return link.Close(caller);
  }
  void ExpectError(std::int32_t errClass, std::int32_t number, const std::string& text) {
    qztest::ExpectErrorRecord(flag, record, {.errClass = errClass, .number = number, .text = text});
  }
  void Clear() {
    flag = 0;
    record = ErrorRecord{};
  }

  ScriptedBackend port;
  qzlink::StandLink link{port};
  std::uint32_t flag = 0;
  ErrorRecord record{};
};

class OpenStandLinkTest : public StandLinkTest {
 protected:
  void SetUp() override {
    port.onWrite["70001"] = {"70001 QZKEV2 70 71 72\r"};
    ASSERT_EQ(OpenAs("QZKEV2"), 1);
    port.written.clear();
    port.answers.clear();
  }
};

TEST_F(OpenStandLinkTest, ReplyDataIsWhatFollowsTheCodeAfterUnrelatedLines) {
  port.answers = {"72023 5\r", "\r71023 400000\r"};
  std::string reply;
  EXPECT_EQ(Send("71023", nullptr, &reply), 1);
  EXPECT_EQ(reply, " 400000");
  EXPECT_EQ(port.written, Lines{"71023"});

  port.answers = {"71029\r"};
  EXPECT_EQ(Send("71029", nullptr, &reply), 1);
  EXPECT_EQ(reply, "") << "a reply of the five code digits alone";
  EXPECT_EQ(flag, 0u);
}

TEST_F(OpenStandLinkTest, ALineCutAcrossAnswersIsJoinedBeforeItIsJudged) {
  port.answers = {"7102", "3 1234", "5\r"};
  std::string reply;
  EXPECT_EQ(Send("71023", nullptr, &reply), 1);
  EXPECT_EQ(reply, " 12345");
  port.answers = {"72023 1\r710", "23 7\r"};
  EXPECT_EQ(Send("71023", nullptr, &reply), 1);
  EXPECT_EQ(reply, " 7");
}

TEST_F(OpenStandLinkTest, AcknowledgeModesDecideWhetherASetWaits) {
  // Mode 1: the acknowledge is read.
  port.answers = {"71022\r"};
  EXPECT_EQ(Send("71022", " 100", nullptr), 1);
  EXPECT_TRUE(port.answers.empty());
  // Mode 2: the set returns at once; the later query passes the stale acknowledge.
  EXPECT_EQ(link.SetAckMode(2), 2);
  EXPECT_EQ(Send("71022", " 200", nullptr), 1);
  port.answers = {"71022\r", "71023 200\r"};
  std::string reply;
  EXPECT_EQ(Send("71023", nullptr, &reply), 1);
  EXPECT_EQ(reply, " 200");
  EXPECT_EQ(port.written, (Lines{"71022 100", "71022 200", "71023"}));
  // Mode 0: no acknowledge is read either.
  EXPECT_EQ(link.SetAckMode(0), 0);
  EXPECT_EQ(Send("71022", " 300", nullptr), 1);
  EXPECT_EQ(link.AckMode(), 0);
}

TEST_F(OpenStandLinkTest, LinesReceivedBeforeACommandAreNeverItsAnswer) {
  // A late reply of the same code, an acknowledge and another unit's line
  // were waiting when the query went out.
  port.waiting = {"71023 4444\r", "72022\r76023 1\r"};
  port.answers = {"71023 1300\r"};
  std::string reply;
  EXPECT_EQ(Send("71023", nullptr, &reply), 1);
  EXPECT_EQ(reply, " 1300");
  EXPECT_EQ(port.discarded, (Lines{"71023 4444", "72022", "76023 1"}));

  // An error line waiting is no error of the next command.
  port.waiting = {"71122\r"};
  port.answers = {"71022\r"};
  EXPECT_EQ(Send("71022", " 5", nullptr), 1);
  EXPECT_EQ(flag, 0u) << record.text;

  // The start of a line left by the last read goes with the rest of it.
  port.answers = {"71023 1300\r7102"};
  EXPECT_EQ(Send("71023", nullptr, &reply), 1);
  port.waiting = {"3 4444\r"};
  port.answers = {"71023 1400\r"};
  EXPECT_EQ(Send("71023", nullptr, &reply), 1);
  EXPECT_EQ(reply, " 1400");
  EXPECT_EQ(port.discarded, (Lines{"71023 4444", "72022", "76023 1", "71122", "3 4444"}));
  EXPECT_EQ(port.written, (Lines{"71023", "71022 5", "71023", "71023"}));
}

TEST_F(OpenStandLinkTest, AnswersOfCommandsNotWaitedForStayForTheirCollector) {
  EXPECT_EQ(link.SetAckMode(2), 2);
  EXPECT_EQ(Send("72022", " 1000", nullptr), 1);
  // X answered before Y went out, after a stale line of another unit.
  port.waiting = {"71023 4444\r72022\r"};
  EXPECT_EQ(Send("73022", " 2000", nullptr), 1);
  EXPECT_EQ(port.discarded, Lines{"71023 4444"});
  port.answers.push_back("73022\r");
  EXPECT_EQ(link.WaitForAxes("72022", "73022", qzlink::Caller(5, &flag, &record)), 1);
  EXPECT_EQ(flag, 0u) << record.text;

  // Collected: a later acknowledge of the same code is stale again.
  port.waiting = {"72022\r"};
  EXPECT_EQ(Send("71022", " 5", nullptr), 1);
  EXPECT_EQ(port.discarded, (Lines{"71023 4444", "72022"}));

  // A command waited for claims nothing for those sent before it.
  port.waiting = {"71022\r"};
  port.answers = {"72023 1000\r"};
  std::string reply;
  EXPECT_EQ(Send("72023", nullptr, &reply), 1);
  EXPECT_EQ(reply, " 1000");
  EXPECT_EQ(port.discarded, (Lines{"71023 4444", "72022", "71022"}));
}

TEST_F(OpenStandLinkTest, AnAnswerOfCrsAloneIsSuccessWithoutData) {
  port.answers = {"\r\r"};
  std::string reply = "old";
  EXPECT_EQ(link.ReadReply("71023", &reply, qzlink::Caller(2, &flag, &record)), 0);
  EXPECT_EQ(reply, "");
  port.answers = {"\r"};
  EXPECT_EQ(Send("71022", " 1", nullptr), 1);
  EXPECT_EQ(flag, 0u);
}

TEST_F(OpenStandLinkTest, ErrorLinesAndTimeOutsFailTheSend) {
  const struct {
    const char* answer;
    std::int32_t number;
    const char* text;
  } cases[] = {
      {"71122\r", 509, "Command has illegal parameters."},
      {"71222\r", 510, "Command was sent before WAIT was processed."},
      {"71322\r", 511, "Execution error."},
      {"71997\r", 507, "Function unit is not available."},
      {"71998\r", 506, "ID code unknown."},
      {"71999\r", 505, "Erroneous or incomplete command."},
      {"71950\r", 508, "Command code is unknown."},
  };
  port.logOn = true;
  for (const auto& c : cases) {
    Clear();
    port.answers = {c.answer};
    EXPECT_EQ(Send("71022", " 5", nullptr), -1) << c.answer;
    ExpectError(1, c.number, c.text);
    EXPECT_EQ(record.module, 2);
  }
  EXPECT_NE(port.log.find("Command code is unknown.\r\n"), std::string::npos) << port.log;

  Clear();
  std::string reply;
  EXPECT_EQ(Send("71023", nullptr, &reply), -1);
  ExpectError(1, 503, "Device TEST timed out.");
  EXPECT_EQ(link.OpenCount(), 1) << "a failed exchange leaves the link open";
}

// A read that timed out leaves its reply owed: when it comes after the
// next read's command, the line after it is that read's answer.
TEST_F(OpenStandLinkTest, ALateReplyIsNeverTheNextReadsAnswer) {
  std::string reply;
  const auto timedOut = [&] {
    Clear();
    port.answers.clear();
    EXPECT_EQ(Send("71023", nullptr, &reply), -1);
    ExpectError(1, 503, "Device TEST timed out.");
    Clear();
    port.answerReads = 0;
  };
  const struct {
    const char* what;
    std::deque<std::string> answers;
    std::int32_t result;
    const char* reply;
    int reads;
  } cases[] = {
      {"late, then its own", {"71023 1000\r", "71023 2000\r"}, 1, " 2000", 2},
      {"both in one answer", {"72023 5\r71023 1000\r71023 2000\r"}, 1, " 2000", 1},
      {"a late error line", {"71123\r", "71023 2000\r"}, 1, " 2000", 2},
      {"an error line after the late reply", {"71023 1000\r71123\r"}, -509, "", 1},
      // The late reply never came: the only one is its own, once a time-out
      // passed without another.
      {"its own alone", {"71023 2000\r"}, 1, " 2000", 2},
  };
  for (const auto& c : cases) {
    timedOut();
    port.answers = c.answers;
    EXPECT_EQ(link.ReadReply("71023", &reply, qzlink::Caller(2, &flag, &record)), c.result) << c.what;
    if (c.result == 1) {
      EXPECT_EQ(reply, c.reply) << c.what;
    }
    EXPECT_EQ(port.answerReads, c.reads) << c.what;
    EXPECT_TRUE(port.answers.empty()) << c.what;
    // Settled: the next read takes the first line of its code.
    Clear();
    port.answers = {"71023 3000\r", "71023 4000\r"};
    EXPECT_EQ(Send("71023", nullptr, &reply), 1) << c.what;
    EXPECT_EQ(reply, " 3000") << c.what;
  }

  // The late reply was waiting when the command went out, or came during a
  // read of another code: it is paid, and the read takes its line at once.
  timedOut();
  port.waiting = {"71023 1000\r"};
  port.answers = {"71023 2000\r"};
  EXPECT_EQ(Send("71023", nullptr, &reply), 1);
  EXPECT_EQ(reply, " 2000");
  EXPECT_EQ(port.answerReads, 1);
  timedOut();
  port.answers = {"71023 1000\r72023 7\r"};
  EXPECT_EQ(Send("72023", nullptr, &reply), 1);
  EXPECT_EQ(reply, " 7");
  port.answers = {"71023 2000\r"};
  port.answerReads = 0;
  EXPECT_EQ(Send("71023", nullptr, &reply), 1);
  EXPECT_EQ(reply, " 2000");
  EXPECT_EQ(port.answerReads, 1);

  // Two reads timed out in a row: two late replies are passed over.
  timedOut();
  EXPECT_EQ(Send("71023", nullptr, &reply), -1);
  Clear();
  port.answers = {"71023 1000\r71023 1500\r", "71023 2000\r"};
  EXPECT_EQ(Send("71023", nullptr, &reply), 1);
  EXPECT_EQ(reply, " 2000");
  // Owed per code, whatever the lines held after it.
  port.answers.clear();
  EXPECT_EQ(Send("71003 0 1", nullptr, &reply), -1);
  Clear();
  port.answers = {"71103\r", "71003\r"};
  EXPECT_EQ(Send("71003 1 0", nullptr, &reply), 1);
  EXPECT_EQ(flag, 0u) << record.text;
  // An acknowledge waited for is told the same way.
  port.answers.clear();
  EXPECT_EQ(Send("71022", " 5", nullptr), -1);
  Clear();
  port.answers = {"71022\r", "71122\r"};
  EXPECT_EQ(Send("71022", " 6", nullptr), -1);
  ExpectError(1, 509, "Command has illegal parameters.");
}

// A read whose answer does not come is lost, unless a garbled line came in
// its place: a reply with a byte that is no character, or whose code is
// garbled, is told as erroneous data naming the line, a line whose end
// never came as a reply without its carriage return. Either stays owed.
TEST_F(OpenStandLinkTest, ATimeOutAfterAGarbledLineIsAGarbledReplyNotALostOne) {
  const struct {
    std::deque<std::string> answers;
    std::int32_t number;
    std::string text;
  } cases[] = {
      {{}, 503, "Device TEST timed out."},
      {{"72023 5\r"}, 503, "Device TEST timed out."},  // another command's reply
      {{"$71 5\r"}, 503, "Device TEST timed out."},    // a message of the stand
      {{"7102Z 5\r"}, 523, "Erroneous data received: 7102Z 5"},
      {{"71\xb3" "23 5\r"}, 523, "Erroneous data received: 71<0xB3>23 5"},
      {{"7\r"}, 523, "Erroneous data received: 7"},
      {{"72023 5\r", "72023 \x1b[2J\r71023"}, 523, "Erroneous data received: 72023 <U+001B>[2J"},
      {{"71023 5"}, 504, "No carriage return at the end of received string."},
  };
  port.logOn = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Clear();
    port.answers = c.answers;
    std::string reply;
    EXPECT_EQ(Send("71023", nullptr, &reply), -1);
    ExpectError(1, c.number, c.text);
    EXPECT_EQ(record.module, 2);
    // The traffic log says what came (a time-out the port's own log says).
    if (c.number != 503) {
      EXPECT_NE(port.log.find(c.text + "\r\n"), std::string::npos) << port.log;
    }
    // Still owed: a late reply that comes now is passed over.
    Clear();
    port.answers = {"71023 1000\r71023 2000\r"};
    EXPECT_EQ(Send("71023", nullptr, &reply), 1);
    EXPECT_EQ(reply, " 2000");
  }
  // An acknowledge waited for, and a two-axis wait, are told the same way.
  Clear();
  port.answers = {"7102Z\r"};
  EXPECT_EQ(Send("71022", " 5", nullptr), -1);
  ExpectError(1, 523, "Erroneous data received: 7102Z");
  Clear();
  port.answers = {"73022\r7202\xb2\r"};
  EXPECT_EQ(link.WaitForAxes("72022", "73022", qzlink::Caller(5, &flag, &record)), 0);
  ExpectError(1, 523, "Erroneous data received: 7202<0xB2>");
}

// A two-axis wait that timed out leaves the axes' replies owed.
TEST_F(OpenStandLinkTest, ATwoAxisWaitAfterATimedOutOneTakesItsOwnReplies) {
  const qzlink::Caller caller(5, &flag, &record);
  port.answers = {"73022\r"};
  EXPECT_EQ(link.WaitForAxes("72022", "73022", caller), 0);
  ExpectError(1, 503, "Device TEST timed out.");
  Clear();
  // X's late reply and Y's come first; X's own after them.
  port.answers = {"72022\r73022\r", "72022\r"};
  EXPECT_EQ(link.WaitForAxes("72022", "73022", caller), 1);
  EXPECT_TRUE(port.answers.empty()) << "X's own reply was taken";
  EXPECT_EQ(flag, 0u) << record.text;
  // Settled: the next wait takes the first reply of each.
  port.answers = {"73122\r72022\r", "73022\r"};
  EXPECT_EQ(link.WaitForAxes("72022", "73022", caller), 0);
  ExpectError(1, 509, "Command has illegal parameters.");
  EXPECT_EQ(port.answers.size(), 1u);
}

TEST_F(OpenStandLinkTest, WhatCannotBeSentIsRefusedBeforeTheWrite) {
  EXPECT_EQ(Send("71022", std::string(258, '1').c_str(), nullptr), -1);
  ExpectError(3, 17, "Calling function has specified an invalid input parameter.");
  Clear();
  port.failWrites = true;
  EXPECT_EQ(Send("71022", " 1", nullptr), -1);
  EXPECT_EQ(record.number, 502);
  EXPECT_TRUE(port.written.empty());
  EXPECT_EQ(Close(), 1);
  Clear();
  EXPECT_EQ(Send("71023", nullptr, nullptr), -1) << "a closed link sends nothing";
  EXPECT_EQ(record.number, 3);
}

TEST_F(StandLinkTest, OpenIdentifiesOnceCountsTheRestAndTheLastCloseSwitchesBack) {
  port.operational = 19200;
  port.onWrite["70001"] = {"70001 QZKEV2 70 71 72\r"};
  port.onWrite["70022 192 0"] = {"70022\r"};
  port.onWrite["70022 96 0"] = {"70022\r"};
  ASSERT_EQ(OpenAs("QZKEV2"), 1);
  EXPECT_EQ(port.written, (Lines{"  ", "70001", "70022 192 0"}));
  EXPECT_EQ(port.lineRates, (std::vector<std::int32_t>{9600, 19200}));
  EXPECT_EQ(OpenAs("QZKEV2"), 1);
  EXPECT_EQ(link.OpenCount(), 2);
  EXPECT_EQ(port.written.size(), 3u) << "a second open sends nothing";
  EXPECT_EQ(Close(), 1);
  EXPECT_EQ(port.written.size(), 3u);
  EXPECT_TRUE(port.open);
  EXPECT_EQ(Close(), 1);
  EXPECT_EQ(port.written.back(), "70022 96 0");
  EXPECT_FALSE(port.open);
  EXPECT_EQ(Close(), 0) << "not open";
  EXPECT_EQ(flag, 0u);
}

TEST_F(StandLinkTest, EqualRatesSendNoBaudSwitch) {
  port.handshake = 1;
  port.onWrite["70001"] = {"70001 QZKEV2 70 71\r"};
  ASSERT_EQ(OpenAs("QZKEV2"), 1);
  EXPECT_EQ(Close(), 1);
  EXPECT_EQ(port.written, (Lines{"  ", "70001"}));
  EXPECT_EQ(port.lineRates, (std::vector<std::int32_t>{9600}));
}

TEST_F(StandLinkTest, IdentificationOutcomes) {
  const struct {
    const char* name;
    const char* tag;
    std::vector<std::int32_t> probes;  // results of the probes in turn
    const char* identity;               // answer of "70001"
    std::int32_t module;
    std::int32_t result;
    std::int32_t error;
    const char* text;
    Lines written;
    std::vector<std::int32_t> rates;
  } cases[] = {
      {"already at the operational rate", "QZKEV2", {-1, 0}, "70001 QZKEV2\r", 1, 1, 0, "",
       {"  ", "  ", "70001"}, {9600, 19200}},
      {"no answer at either rate", "QZKEV2", {-1, -1}, "", 1, 0, 514, "No connection possible with device QZKEV2.",
       {"  ", "  "}, {9600, 19200}},
      {"CTS off", "QZKEV2", {513}, "", 1, 0, 513, "Device QZKEV2 is not connected with PC.", {}, {9600}},
      {"CTS off at the second rate", "QZKEV2", {-1, 513}, "", 1, 0, 513, "Device QZKEV2 is not connected with PC.",
       {"  "}, {9600, 19200}},
      {"no retry for the photo unit", "QZWU", {-1}, "", 1, 0, 513, "Device QZWU is not connected with PC.", {"  "},
       {9600}},
      {"another stand", "QZKEV2", {0}, "70001 REVAR2 70 71\r", 1, 0, 515,
       "Device QZKEV2 expected, but REVAR2 (a stand of the current generation, master unit 70) found.",
       {"  ", "70001"}, {9600}},
      // A garbled identity names no device, not even another one.
      {"a garbled identity", "QZKEV2", {0}, "70001 QZ\xcb" "EV2 70 71\r", 1, 0, 523,
       "Erroneous data received:  QZ<0xCB>EV2 70 71", {"  ", "70001"}, {9600}},
      {"download link", "QZKEV2", {0}, "", qzlink::kDownloadModule, 1, 0, "", {"  ", "70022 192 0"}, {9600, 19200}},
      {"lower-case QZGYK", "QZGYK", {0}, "", 1, 1, 0, "", {"  ", "20001", "20022 192 0"}, {9600, 19200}},
  };
  for (const auto& c : cases) {
    ScriptedBackend backend;
    backend.operational = 19200;
    backend.probeResults.assign(c.probes.begin(), c.probes.end());
    backend.onWrite["70001"] = {c.identity};
    backend.onWrite["20001"] = {"20001 skero-qzgyk\r"};
    backend.onWrite["70022 192 0"] = {"70022\r"};
    backend.onWrite["20022 192 0"] = {"20022\r"};
    qzlink::StandLink probeLink(backend);
    Clear();
    const std::int32_t result =
        probeLink.Open("Qzh2.dll", "x.dat", "COM1", c.tag, qzlink::Caller(c.module, &flag, &record));
    EXPECT_EQ(result, c.result) << c.name;
    if (c.error == 0) {
      EXPECT_EQ(flag, 0u) << c.name << ": " << record.text;
    } else {
      ExpectError(1, c.error, c.text);
      EXPECT_EQ(record.module, c.module) << c.name;
    }
    std::erase(backend.written, "  ");
    Lines expected = c.written;
    std::erase(expected, "  ");
    EXPECT_EQ(backend.written, expected) << c.name;
    EXPECT_EQ(backend.lineRates, c.rates) << c.name;
    EXPECT_EQ(backend.open, c.result == 1) << c.name << ": a failed open closes the port";
  }
}

// A stand of another type that answers the probe is named as its identity
// says (asked of its master unit when the device's own query is another),
// with its kind and master unit; without an identity by those alone. The
// kit's identity query first, then the one asked aside.
TEST(StandLinkIdentity, AnotherStandIsNamedAsItsIdentitySays) {
  const std::string longName(40, 'N');
  const struct {
    const char* name;
    const char* tag;
    const char* probe;
    std::map<std::string, std::vector<std::string>> answers;
    const char* found;
    Lines written;
  } cases[] = {
      {"current stand of another type", "QZKEV2", "70999\r", {{"70001", {"70001 QZ5000 70 71 76\r"}}},
       "QZ5000 (a stand of the current generation, master unit 70)", {"70001"}},
      {"older stand on a current stand's kit", "QZKEV2", "50999\r", {{"70001", {"50999\r"}}, {"50026", {"50026KEV\r"}}},
       "KEV (an older stand, master unit 50)", {"70001", "50026"}},
      {"older stand of another type", "KEV", "50999\r", {{"50026", {"50026OSKA\r"}}},
       "OSKA (an older stand, master unit 50)", {"50026"}},
      {"unit 20 on a kit whose probe is enough", "KEM", "20999\r", {{"20001", {"20001 SKERO-Qzgyk\r"}}},
       "SKERO-Qzgyk (a current stand, answering as unit 20)", {"20001"}},
      {"current stand whose identity is not given", "KEV", "70999\r", {},
       "a stand of the current generation (master unit 70)", {"50026", "70001"}},
      {"identity cut to 32 characters", "QZKEV2", "70999\r", {{"70001", {"70001 " + longName + " 70\r"}}},
       "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN (a stand of the current generation, master unit 70)", {"70001"}},
      {"a unit that is no stand", "KEM", "11999\r", {}, "11999", {}},
  };
  for (const auto& c : cases) {
    ScriptedBackend backend;
    backend.probeAnswer = c.probe;
    backend.onWrite = c.answers;
    qzlink::StandLink link(backend);
    std::uint32_t flag = 0;
    ErrorRecord record{};
    EXPECT_EQ(link.Open("Qzh2.dll", "x.dat", "COM1", c.tag, qzlink::Caller(1, &flag, &record)), 0) << c.name;
    const std::string text = std::string("Device ") + c.tag + " expected, but " + c.found + " found.";
    qztest::ExpectErrorRecord(flag, record, {.errClass = 1, .number = 515, .text = text, .context = c.name});
    std::erase(backend.written, "  ");
    EXPECT_EQ(backend.written, c.written) << c.name;
  }
}

// The error names the rate the settings gave, not the switch command's
// hundreds.
TEST_F(StandLinkTest, ABaudSwitchTheDeviceRefusesIs516WithTheRateOfTheSettings) {
  const struct {
    const char* tag;
    const char* identity;
    const char* identityAnswer;
    std::int32_t rate;
    const char* command;
    const char* refusal;
    const char* text;
  } cases[] = {
      {"QZKEV2", "70001", "70001 QZKEV2\r", 19200, "70022 192 0", "70122\r",
       "Device QZKEV2 does not understande baud rate 19200."},
      {"QZKEV2", "70001", "70001 QZKEV2\r", 12345, "70022 123 0", "70122\r",
       "Device QZKEV2 does not understande baud rate 12345."},
      {"QZKEV2", "70001", "70001 QZKEV2\r", 4000000, "70022 40000 0", "70122\r",
       "Device QZKEV2 does not understande baud rate 4000000."},
      {"OSKA", "50026", "50026 OSKA\r", 12345, "50007123", "50107\r",
       "Device OSKA does not understande baud rate 12345."},
  };
  for (const auto& c : cases) {
    ScriptedBackend backend;
    backend.operational = c.rate;
    backend.onWrite[c.identity] = {c.identityAnswer};
    backend.onWrite[c.command] = {c.refusal};
    qzlink::StandLink refusing(backend);
    Clear();
    EXPECT_EQ(refusing.Open("Qzh2.dll", "x.dat", "COM1", c.tag, qzlink::Caller(1, &flag, &record)), 0) << c.rate;
    ExpectError(1, 516, c.text);
    EXPECT_EQ(backend.written.back(), c.command);
    EXPECT_FALSE(backend.open) << c.rate;
  }
}

TEST_F(StandLinkTest, UnknownTagsAreALogicalError) {
  EXPECT_EQ(OpenAs("QZ7000"), 0);
  ExpectError(3, 16, "Logical error.");
  EXPECT_FALSE(port.open);
}

TEST_F(StandLinkTest, TheLastCloseKeepsTheCallersEarlierError) {
  port.operational = 19200;
  port.onWrite["70001"] = {"70001 QZKEV2\r"};
  port.onWrite["70022 192 0"] = {"70022\r"};
  ASSERT_EQ(OpenAs("QZKEV2"), 1);
  qzlink::Caller(2, &flag, &record).Fail(1, 503, "EARLIER");
  // The switch back fails (no acknowledge): the caller still sees its error.
  EXPECT_EQ(Close(), 1);
  EXPECT_EQ(port.written.back(), "70022 96 0");
  ExpectError(1, 503, "Device EARLIER timed out.");
  EXPECT_FALSE(port.open);
}

TEST_F(StandLinkTest, OlderInvertedStandIdentifiesAndClosesWithItsSequence) {
  port.ack = 0;
  port.onWrite["50026"] = {"50026 OSKA-X\r"};
  port.onWrite["11023"] = {"11023 5\r"};
  ASSERT_EQ(OpenAs("OSKA"), 1);
  EXPECT_EQ(port.written, (Lines{"  ", "50026", "500300"}));
  port.written.clear();
  port.answers = {};
  port.onWrite["500301"] = {"50030\r"};
  port.onWrite["110700"] = {"11070\r"};
  EXPECT_EQ(Close(), 1);
  EXPECT_EQ(port.written, (Lines{"500301", "11023", "110700"}));
  EXPECT_EQ(port.ack, 1);
  EXPECT_EQ(flag, 0u);
}

TEST_F(StandLinkTest, StepHandshakeRounds) {
  const struct {
    std::string fromDevice;
    char first;
    std::int32_t rounds;
    std::int32_t result;
    std::string sent;
  } cases[] = {
      {"x6", '2', 5, 1, "22"},     // the device ends it
      {"xe6", '3', 5, 1, "336"},   // 'e' makes the next character '6'
      {"u6", '2', 5, 1, "26"},
      {"xxx", '2', 3, 0, "226"},   // the last round sends '6'; the rounds run out
      {"", '2', 2, 0, "2"},        // no byte
  };
  port.open = true;
  for (const auto& c : cases) {
    port.written.clear();
    port.bytes.assign(c.fromDevice.begin(), c.fromDevice.end());
    char character = c.first;
    EXPECT_EQ(link.Step(&character, c.rounds, qzlink::Caller(2, &flag, &record)), c.result) << c.fromDevice;
    std::string sent;
    for (const std::string& w : port.written) sent += w;
    EXPECT_EQ(sent, c.sent) << c.fromDevice;
  }
}

TEST_F(OpenStandLinkTest, TwoAxisWaitTakesBothRepliesInAnyOrder) {
  port.answers = {"73022\r76022\r", "72022\r"};
  EXPECT_EQ(link.WaitForAxes("72022", "73022", qzlink::Caller(5, &flag, &record)), 1);
  EXPECT_EQ(flag, 0u);
  port.answers = {"72122\r73022\r"};
  EXPECT_EQ(link.WaitForAxes("72022", "73022", qzlink::Caller(5, &flag, &record)), 0)
      << "a rejected axis is no success";
  ExpectError(1, 509, "Command has illegal parameters.");
  Clear();
  port.answers = {"72022\r"};
  EXPECT_EQ(link.WaitForAxes("72022", "73022", qzlink::Caller(5, &flag, &record)), 0);
  EXPECT_EQ(record.number, 503);
}

}  // namespace
