// The polling on a noisy line: the kit of a simulated stand whose replies
// are lost or garbled at random (qzstandsim --fault-rate), every window the
// main dialog polls shown (the program's real sheets offscreen), the poll
// timer and the nosepiece's second read stepped by hand. A lost or garbled
// reply is read again by the next poll: a few hundred ticks bring no box,
// no nosepiece dialog, and the program goes on. A stand that then stops
// answering gives one box that says to start the program again, and no
// other while it stays away; once it answered in between, its next silence
// gives one box again.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app_common/ui/qt/testing/qt_test_support.h"
#include "control/qt/tests/program_on_kit.h"
#include "platform/testsupport/file_text.h"
#include "platform/testsupport/scripted_kit.h"
#include "platform/testsupport/test_env.h"

namespace {

using namespace pelvoran;

constexpr int kNoisyTicks = 250;
constexpr int kSilentTicks = 3;  // ticks given to a stand that stopped answering

constexpr qzui::ControlId kPolledWindows[] = {
    mainids::kFocusButton,     mainids::kLampButton,  mainids::kNosepieceButton,
    mainids::kFluorescenceButton, mainids::kStageButton, mainids::kTubeOpticButton,
    mainids::kTransmittedLightButton, mainids::kTubeButton, mainids::kInformation};

class PollingLineFaults : public pelvoran::testing::OnSimulatedKit<std::string> {
 protected:
  // One tick of the poll timer, and the nosepiece's second read it waits for.
  void Tick(CTest1Dlg& model) {
    ASSERT_TRUE(program->recorded.timers.Fire(kMainDialogWindow, kPollTimerId));
    if (model.nosepieceRetryPending()) program->recorded.timers.Fire(kMainDialogWindow, kNosepieceRetryTimerId);
  }
  std::string Boxes() const {
    std::string all;
    for (const auto& box : program->recorded.messages.shown) all += "[" + box.caption + "] " + box.text + "\n";
    return all;
  }
  std::unique_ptr<pelvoran::testing::ProgramOnKit> program;
};

TEST_P(PollingLineFaults, ALostOrGarbledReplyIsReadAgainAndASilentLineIsOneBoxPerSilence) {
  qztest::ScopedEnv rate("QZ_SIM_FAULT_RATE", "3");
  qztest::ScopedEnv after("QZ_SIM_FAULTS_AFTER", "100000");  // begun by the test
  const auto kitOfStand = MakeKit(GetParam());
  qztest::ScriptedKit& simulated = *kitOfStand;
  ASSERT_TRUE(simulated.ok()) << simulated.error();
  // Replies are waited for 150 ms, so that the lost ones cost little.
  ASSERT_TRUE(simulated.SetReplyTimeout(150));
  program = std::make_unique<pelvoran::testing::ProgramOnKit>(env.dir().Path("micini.dat"));
  CTest1Dlg& model = program->model();
  qzui::testing::RecordingServices& recorded = program->recorded;
  ASSERT_EQ(model.OnInitDialog(), 1) << Boxes();
  for (qzui::ControlId id : kPolledWindows)
    if (model.view().IsEnabled(id)) model.view().UserClick(id);
  qzui::testing::ProcessEvents();
  const int nosepieceShown = model.nosepieceSheetShown;
  recorded.messages.shown.clear();  // what the stand lacks is another matter

  ASSERT_TRUE(simulated.StartStandFaults());
  for (int tick = 0; tick < kNoisyTicks && !model.closing(); ++tick) Tick(model);
  const int lost = simulated.StandFaults("lost");
  const int garbled = simulated.StandFaults("garbled");
  EXPECT_GT(lost, 10);
  EXPECT_GT(garbled, 10);
  EXPECT_EQ(Boxes(), "") << lost << " replies lost and " << garbled << " garbled";
  EXPECT_FALSE(model.closing());
  EXPECT_EQ(model.nosepieceSheetShown, nosepieceShown);
  EXPECT_EQ(model.pollingEnabled, 1);

  // The stand stops answering, comes back, and stops again.
  for (int silence = 1; silence <= 2; ++silence) {
    SCOPED_TRACE("silence " + std::to_string(silence));
    ASSERT_TRUE(simulated.SignalSimulator(SIGSTOP));
    for (int tick = 0; tick < kSilentTicks && !model.closing(); ++tick) Tick(model);
    ASSERT_TRUE(simulated.SignalSimulator(SIGCONT));
    ASSERT_EQ(recorded.messages.shown.size(), static_cast<std::size_t>(silence)) << Boxes();
    const std::string& text = recorded.messages.shown.back().text;
    EXPECT_NE(text.find("does not answer"), std::string::npos) << text;
    EXPECT_NE(text.find("start it again"), std::string::npos) << text;
    for (int tick = 0; tick < 20 && !model.closing(); ++tick) Tick(model);
    EXPECT_EQ(recorded.messages.shown.size(), static_cast<std::size_t>(silence)) << Boxes();
    EXPECT_FALSE(model.closing());
  }
  model.OnCancel();
  program.reset();  // before its stand goes
}

// One stand of each kind of line: the current stands' and the older ones'.
INSTANTIATE_TEST_SUITE_P(Stands, PollingLineFaults, ::testing::Values("qzkev2", "kem"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
