// What the stand link keeps of its exchanges while a program starts, over a
// scripted port backend: a question asked again is answered from the answer
// kept, a setting the stand holds is not written again, and what a command,
// a message of the stand, a change poll, a pass-through, a shared port or a
// pause of the line may have changed is asked of the stand again.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "UTILS/QZ_UTILS/start_up.h"
#include "ZOV/stand_link/answer_memo.h"
#include "ZOV/stand_link/stand_link.h"
#include "ZOV/stand_link/testing/scripted_backend.h"

namespace {

using Lines = std::vector<std::string>;
using qzlinktest::ScriptedBackend;

class AnswerMemoTest : public ::testing::Test {
 protected:
  // Opens a link for the tag; every question is answered with its code
  // and " 1" unless the test answers it otherwise.
  void OpenAs(const std::string& tag) {
    port.onWrite["70001"] = {"70001 QZKEV2 70 71 72 76 77 82 84\r"};
    port.probeAnswer = tag == "KEM" ? "50999\r" : "70999\r";
    qzlink::Caller caller(1, &flag, &record);
    ASSERT_EQ(link.Open("C:\\kit\\Qzh2.dll", "mic\\focus_kev2.dat", "COM1", tag, caller), 1) << record.text;
    port.written.clear();
  }
  void Answer(const std::string& question, const std::string& data) {
    port.onWrite[question] = {question.substr(0, 5) + data + "\r"};
  }
  // Asks the question; its answer's data.
  std::string Ask(const std::string& question) {
    if (port.onWrite.count(question) == 0) Answer(question, " 1");
    qzlink::Caller caller(2, &flag, &record);
    std::string reply;
    EXPECT_EQ(link.Send(question.substr(0, 5), question.c_str() + 5, &reply, caller), 1) << question;
    return reply;
  }
  // Sends a command that the stand acknowledges.
  std::int32_t Tell(const std::string& command) {
    port.onWrite[command] = {command.substr(0, 5) + "\r"};
    qzlink::Caller caller(2, &flag, &record);
    return link.Send(command.substr(0, 5), command.c_str() + 5, nullptr, caller);
  }
  // The lines written since the last look.
  Lines Written() {
    Lines lines = port.written;
    port.written.clear();
    return lines;
  }

  ScriptedBackend port;
  qzlink::StandLink link{port};
  std::uint32_t flag = 0;
  ErrorRecord record{};
};

TEST_F(AnswerMemoTest, AQuestionAskedAgainWhileAProgramStartsIsAnsweredFromTheAnswerKept) {
  OpenAs("QZKEV2");
  Answer("71023", " 400000");
  Answer("76033 1 1 9", " 1 1 9 4");
  EXPECT_EQ(Ask("71023"), " 400000");
  EXPECT_EQ(Written(), Lines{"71023"}) << "no start-up: every question goes out";
  EXPECT_EQ(Ask("71023"), " 400000");
  EXPECT_EQ(Written(), Lines{"71023"});
  {
    const qzu::StartUpScope startUp;
    EXPECT_EQ(Ask("71023"), " 400000");
    EXPECT_EQ(Ask("76033 1 1 9"), " 1 1 9 4");
    EXPECT_EQ(Ask("71023"), " 400000");
    EXPECT_EQ(Ask("76033 1 1 9"), " 1 1 9 4");
    EXPECT_EQ(Ask("76033 1 1 8"), " 1");
    EXPECT_EQ(Written(), (Lines{"71023", "76033 1 1 9", "76033 1 1 8"})) << "each question once";
  }
  EXPECT_EQ(Ask("71023"), " 400000");
  EXPECT_EQ(Written(), Lines{"71023"}) << "after the start-up the stand is asked again";
  {
    const qzu::StartUpScope next;
    Answer("71023", " 5");
    EXPECT_EQ(Ask("71023"), " 5") << "nothing of an earlier start-up is used";
    EXPECT_EQ(Written(), Lines{"71023"});
  }
}

// Each case asks its questions, sends the command and asks them again:
// what the command may have changed goes to the stand again.
struct CommandCase {
  const char* tag;
  const char* command;
  Lines questions;
  Lines askedAgain;
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.tag << " " << c.command; }

class CommandDrops : public AnswerMemoTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandDrops, WhatTheCommandMayHaveChangedIsAskedAgain) {
  const CommandCase& c = GetParam();
  OpenAs(c.tag);
  const qzu::StartUpScope startUp;
  for (const std::string& q : c.questions) Ask(q);
  EXPECT_EQ(Written(), c.questions);
  EXPECT_EQ(Tell(c.command), 1);
  for (const std::string& q : c.questions) Ask(q);
  Lines expected{c.command};
  expected.insert(expected.end(), c.askedAgain.begin(), c.askedAgain.end());
  EXPECT_EQ(Written(), expected);
}

const Lines kCurrentQuestions{"71023", "71029", "72023", "73023", "76023", "76026", "76033 1 1 8",
                              "76033 1 1 9", "77021", "82036", "84023"};
const Lines kOlderQuestions{"50008", "50009", "50010", "50020"};

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandDrops,
    ::testing::Values(
        // A report mask changes no answer.
        CommandCase{"QZKEV2", "77003 0 0", kCurrentQuestions, {}},
        // Settings change what their read gives alone.
        CommandCase{"QZKEV2", "76025 0", kCurrentQuestions, {"76026"}},
        CommandCase{"QZKEV2", "76032 1 1 9 5", kCurrentQuestions, {"76033 1 1 9"}},
        CommandCase{"QZKEV2", "72032 30000", kCurrentQuestions, {}},
        // A motion: its unit's answers, which are not kept while it may
        // still run.
        CommandCase{"QZKEV2", "71022 5000", kCurrentQuestions, {"71023", "71029"}},
        CommandCase{"QZKEV2", "72022 100", kCurrentQuestions, {"72023"}},
        // The nosepiece moves everything, the condenser the aperture too.
        CommandCase{"QZKEV2", "76022 3", kCurrentQuestions, kCurrentQuestions},
        CommandCase{"QZKEV2", "82035 0", kCurrentQuestions, {"82036", "84023"}},
        // The older stand's focus step width changes no answer; any other
        // command of its one master may change them all.
        CommandCase{"KEM", "500041", kOlderQuestions, {}},
        CommandCase{"KEM", "5000112000", kOlderQuestions, kOlderQuestions}),
    [](const ::testing::TestParamInfo<CommandCase>& info) {
      std::string name = std::string(info.param.tag) + "_" + info.param.command;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

TEST_F(AnswerMemoTest, AMotionsUnitIsAskedEveryTimeForTheRestOfTheStartUp) {
  OpenAs("QZKEV2");
  const qzu::StartUpScope startUp;
  EXPECT_EQ(Tell("71022 5000"), 1);
  Ask("71023");
  Ask("71023");
  Ask("77021");
  Ask("77021");
  EXPECT_EQ(Written(), (Lines{"71022 5000", "71023", "71023", "77021"}));
}

TEST_F(AnswerMemoTest, ASettingTheStandHoldsIsNotWrittenAndAChangedOneIsReadBackFromTheStand) {
  OpenAs("QZKEV2");
  const qzu::StartUpScope startUp;
  Answer("76033 1 1 9", " 1 1 9 4");
  Ask("76033 1 1 9");
  EXPECT_EQ(Tell("76032 1 1 9 4"), 1);
  EXPECT_EQ(Written(), Lines{"76033 1 1 9"}) << "the stand holds 4";
  EXPECT_EQ(Tell("76032 1 1 9 5"), 1);
  Answer("76033 1 1 9", " 1 1 9 5");
  EXPECT_EQ(Ask("76033 1 1 9"), " 1 1 9 5");
  EXPECT_EQ(Tell("76032 1 1 9 5"), 1);
  EXPECT_EQ(Written(), (Lines{"76032 1 1 9 5", "76033 1 1 9"})) << "a read-back after a change goes out";

  Answer("76026", " 1");
  Ask("76026");
  EXPECT_EQ(Tell("76025 1"), 1);
  EXPECT_EQ(Tell("76025 0"), 1);
  EXPECT_EQ(Tell("76025 0"), 1);
  EXPECT_EQ(Written(), (Lines{"76026", "76025 0"})) << "a value written once, none the stand holds";

  // A setting the stand did not take is written again.
  port.failWrites = true;
  EXPECT_EQ(Tell("72032 500"), -1);
  port.failWrites = false;
  flag = 0;
  EXPECT_EQ(Tell("72032 500"), 1);
  EXPECT_EQ(Tell("72032 500"), 1);
  EXPECT_EQ(Written(), Lines{"72032 500"});
}

TEST_F(AnswerMemoTest, AnOlderStandsSettingIsWrittenOnceUntilAnotherValueIsWritten) {
  OpenAs("KEM");
  const qzu::StartUpScope startUp;
  for (const char* command : {"500041", "500041", "500042", "500041", "500041"}) EXPECT_EQ(Tell(command), 1);
  EXPECT_EQ(Written(), (Lines{"500041", "500042", "500041"}));
}

TEST_F(AnswerMemoTest, WhatTheStandMayHaveChangedByItselfOrByHandIsAskedAgain) {
  OpenAs("QZKEV2");
  const qzu::StartUpScope startUp;
  Ask("71023");
  Ask("77021");
  Written();

  // A report of the stand.
  ++port.messages;
  Ask("71023");
  Ask("77021");
  EXPECT_EQ(Written(), (Lines{"71023", "77021"}));

  // A change poll looks at the stand; what it finds changed drops the rest.
  {
    const auto poll = link.AskTheStand();
    Ask("71023");
  }
  Ask("77021");
  EXPECT_EQ(Written(), Lines{"71023"}) << "the poll found what was kept";
  Answer("71023", " 777");
  {
    const auto poll = link.AskTheStand();
    EXPECT_EQ(Ask("71023"), " 777");
  }
  Ask("77021");
  Ask("71023");
  EXPECT_EQ(Written(), (Lines{"71023", "77021"})) << "the poll found the focus turned by hand";

  // A state word changes by itself.
  Ask("71004");
  Ask("71004");
  EXPECT_EQ(Written(), (Lines{"71004", "71004"}));

  // A client's raw command: never answered from what was kept, and it
  // may change what its unit answers.
  qzlink::Caller caller(2, &flag, &record);
  std::string reply;
  EXPECT_EQ(link.PassThrough("77021", nullptr, &reply, caller), 1);
  Ask("77021");
  Ask("71023");
  EXPECT_EQ(Written(), (Lines{"77021", "77021"}));
}

TEST_F(AnswerMemoTest, NothingIsKeptOnAPortOthersShareOrForADeviceOfAnotherFamily) {
  OpenAs("QZKEV2");
  const qzu::StartUpScope startUp;
  port.users = 2;
  Ask("71023");
  Ask("71023");
  EXPECT_EQ(Written(), (Lines{"71023", "71023"})) << "shared port";
  port.users = 1;
  qzlink::Caller caller(2, &flag, &record);
  link.Close(caller);

  port.probeAnswer = "53999\r";
  ASSERT_EQ(link.Open("C:\\kit\\Wuk28.dll", "mic\\wuk28.dat", "COM2", "WUK28", caller), 1) << record.text;
  port.written.clear();
  Ask("53010");
  Ask("53010");
  EXPECT_EQ(Written(), (Lines{"53010", "53010"})) << "zoom unit";
}

// The pause: what the stand did while the line was silent, nobody knows.
TEST(AnswerMemoPause, APauseOfTheLineDropsWhatWasKeptAndAnAnswerGivenCountsAsAnExchange) {
  using std::chrono::milliseconds;
  qzlink::AnswerMemo memo;
  memo.SetDevice("QZKEV2");
  const auto t0 = qzlink::AnswerMemo::Clock::now();
  const std::string answer = " 400000";
  memo.Check(1, 0, false, t0);
  memo.Sent("71023", &answer, true, qzlink::AnswerMemo::Origin::kServer, t0);
  const milliseconds pause = qzlink::AnswerMemo::kPause;
  auto t = t0 + pause - milliseconds(50);
  memo.Check(1, 0, false, t);
  ASSERT_NE(memo.Answer("71023", t), nullptr);
  t += pause - milliseconds(50);
  memo.Check(1, 0, false, t);
  EXPECT_NE(memo.Answer("71023", t), nullptr) << "the program was busy, answered from what was kept";
  t += pause + milliseconds(1);
  memo.Check(1, 0, false, t);
  EXPECT_EQ(memo.Answer("71023", t), nullptr);
}

}  // namespace
