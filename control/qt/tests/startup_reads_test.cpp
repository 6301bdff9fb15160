// What the control program's start-up reads: on the kits of the simulated
// stands each question once and each value written once; on the current
// stands with a fluorescence module and a motorised nosepiece,
// through the program's main dialog with its real sheets (offscreen): the
// stand setup data read the cube position names and the objective records
// once after the connection was made, and the sheets use that copy. The
// fluorescence and nosepiece sheets opened after the start-up show what the
// stand answered then, and neither the start-up nor the opening asks the
// stand for a position's name or an objective's magnification again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app_common/resources/toolkit_resources.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "control/qt/control_windows.h"
#include "control/qt/tests/program_on_kit.h"
#include "control/sheets/fluorescence/fluorescence_sheet.h"
#include "control/sheets/nosepiece/nosepiece_sheet.h"
#include "platform/testsupport/scripted_kit.h"
#include "platform/testsupport/test_env.h"
#include "simulator/transcript.h"
#include "ZOV/stand_link/commands/current_stand_commands.h"

namespace {

using namespace pelvoran;
using Direction = qzsim::TranscriptEntry::Direction;

// The stand's lines each way since the last look.
class Lines {
 public:
  explicit Lines(const std::string& transcript) : reader_(transcript) {}
  void Take() {
    for (const qzsim::TranscriptEntry& entry : reader_.Take()) {
      std::string& pending = entry.direction == Direction::kFromHost ? host_ : device_;
      std::vector<std::string>& lines = entry.direction == Direction::kFromHost ? sent : answered;
      pending += entry.bytes;
      for (std::size_t cr; (cr = pending.find('\r')) != std::string::npos; pending.erase(0, cr + 1))
        lines.push_back(pending.substr(0, cr));
    }
  }
  void Clear() {
    Take();
    sent.clear();
    answered.clear();
  }
  int Times(const std::string& line) const {
    int n = 0;
    for (const std::string& s : sent) n += s == line ? 1 : 0;
    return n;
  }
  // The data of the stand's answer to a command ("78030 1" gives " 0 R011").
  std::string Answer(const std::string& command) const {
    for (const std::string& a : answered)
      if (a.rfind(command + " ", 0) == 0) return a.substr(command.size());
    return std::string();
  }

  std::vector<std::string> sent;
  std::vector<std::string> answered;

 private:
  qzsim::TranscriptFileReader reader_;
  std::string host_;
  std::string device_;
};

struct Stand {
  const char* name;
  bool objectivesOnTheStand;  // its objective records are read from the stand (else the kit's files)
};

class StartupReads : public pelvoran::testing::OnSimulatedKit<Stand> {};

TEST_P(StartupReads, SheetsOpenedAfterTheStartUpShowWhatItReadWithoutAskingAgain) {
  const auto simulated = MakeKit(GetParam().name);
  ASSERT_TRUE(simulated->ok()) << simulated->error();
  Lines lines(kit + "/LOG/qzstandsim.transcript");
  lines.Clear();  // the kit script's probe

  pelvoran::testing::ProgramOnKit program(env.dir().Path("micini.dat"));
  CTest1Dlg& model = program.model();
  ASSERT_EQ(model.OnInitDialog(), 1);
  qzui::testing::ProcessEvents();
  lines.Take();
  const std::vector<std::string> startUp = lines.sent;

  // The sheets opened as a user opens them, after the start-up.
  model.view().UserClick(mainids::kFluorescenceButton);
  model.view().UserClick(mainids::kNosepieceButton);
  qzui::testing::ProcessEvents();
  lines.Take();
  EXPECT_EQ(lines.sent.size(), startUp.size()) << "opening a sheet asks the stand nothing";

  const CStandSetupData& data = model.setupData();
  const int positions = model.session().fluorescencePositions;
  ASSERT_GT(positions, 0);
  auto* fluorescence = dynamic_cast<CFLOsheet*>(model.fluorescenceSheet());
  ASSERT_NE(fluorescence, nullptr);
  const CFLOcontrolPage& cubes = positions == 8 ? static_cast<const CFLOcontrolPage&>(fluorescence->control8Page())
                                                : fluorescence->controlPage();
  for (int p = 1; p <= positions; ++p) {
    const std::string ask = std::string(qzcmd::fluorescence::kCubeFilter) + " " + std::to_string(p);
    SCOPED_TRACE(ask);
    EXPECT_EQ(lines.Times(ask), 1) << "the position's name, read once";
    // " <position> <entry> <name><type digit>": the name the stand holds.
    const std::string answer = lines.Answer(ask);
    const std::string name = answer.substr(answer.rfind(' ') + 1, answer.size() - answer.rfind(' ') - 2);
    ASSERT_FALSE(name.empty()) << answer;
    EXPECT_EQ(data.positionNames[static_cast<std::size_t>(p - 1)], name);
    // The tab shows the position's description, kept for the name read.
    const std::string& description = data.positionDescriptions[static_cast<std::size_t>(p - 1)];
    EXPECT_NE(cubes.Label(p - 1).find(description.empty() ? name : description), std::string::npos)
        << cubes.Label(p - 1);
  }

  auto* nosepiece = dynamic_cast<CTURsheet*>(model.nosepieceSheet());
  ASSERT_NE(nosepiece, nullptr);
  ASSERT_GT(data.holeCount, 0);
  const int tabs = nosepiece->controlPage().view().Count(turids::kObjectiveTabs);
  EXPECT_GT(tabs, 0);
  int magnified = 0;
  for (int h = 1; h <= data.holeCount && GetParam().objectivesOnTheStand; ++h) {
    // The magnification class of each hole: setting 1 of turret 1.
    const std::string ask = std::string(qzcmd::nosepiece::kObjectiveSetting) + " 1 " + std::to_string(h) + " 1";
    SCOPED_TRACE(ask);
    EXPECT_EQ(lines.Times(ask), 1) << "the objective's magnification, read once";
    // The stand holds the magnification; the record its class.
    const double mag = std::atof(lines.Answer(ask).c_str());
    const int magClass = data.objectives[static_cast<std::size_t>(h - 1)].mag;
    ASSERT_GE(magClass, 0);
    EXPECT_EQ(data.magnifications[static_cast<std::size_t>(magClass)].value, mag);
    magnified += mag > 0 ? 1 : 0;
  }
  if (GetParam().objectivesOnTheStand) {
    EXPECT_LE(tabs, magnified) << "a tab for an objective the stand holds";
  }
  EXPECT_TRUE(program.recorded.messages.shown.empty());
  model.OnCancel();
}

// The start-up's commands, on the kits of the simulated stands of each
// family: no question is asked twice that gets the answer it got, no value
// is written twice (the library's opens, the servers and the pages read the
// same values one after the other: they are asked of the stand once, and a
// setting the stand holds is not written again).
class StartupTraffic : public pelvoran::testing::OnSimulatedKit<std::string> {};

TEST_P(StartupTraffic, NoQuestionIsAskedAgainForTheSameAnswerAndNoValueIsWrittenTwice) {
  const auto simulated = MakeKit(GetParam());
  ASSERT_TRUE(simulated->ok()) << simulated->error();
  qzsim::TranscriptFileReader transcript(kit + "/LOG/qzstandsim.transcript");
  transcript.Take();  // the kit script's probe

  pelvoran::testing::ProgramOnKit program(env.dir().Path("micini.dat"));
  CTest1Dlg& model = program.model();
  ASSERT_EQ(model.OnInitDialog(), 1);
  program.window.show();
  qzui::testing::ProcessEvents();
  qzsim::ExchangeSplitter split;
  for (const qzsim::TranscriptEntry& entry : transcript.Take()) split.Feed(entry);
  ASSERT_GT(split.exchanges.size(), 3u);

  std::map<std::string, int> times;  // a command with its answer
  std::string repeated;
  for (const qzsim::TranscriptExchange& e : split.exchanges) {
    std::string exchange = e.command;
    for (const std::string& reply : e.replies) exchange += " -> " + reply;
    if (++times[exchange] == 2) repeated += "  " + exchange + "\n";
  }
  EXPECT_TRUE(repeated.empty()) << "sent again for the same answer:\n" << repeated;
  EXPECT_TRUE(program.recorded.messages.shown.empty());
  model.OnCancel();
}

INSTANTIATE_TEST_SUITE_P(Stands, StartupTraffic, ::testing::Values("qzkev2", "revar2", "qz5000", "kem"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

INSTANTIATE_TEST_SUITE_P(Stands, StartupReads,
                         ::testing::Values(Stand{"qzkev2", true}, Stand{"qzhu2", true}, Stand{"qz5000", false}),
                         [](const ::testing::TestParamInfo<Stand>& info) { return std::string(info.param.name); });

}  // namespace
