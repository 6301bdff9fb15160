// The wizard's polls on a noisy line: the kit of a simulated stand whose
// replies are lost or garbled at random (qzstandsim --fault-rate), the sheet
// on its first page with every component window it has shown, the sheet's
// and the windows' timers stepped by hand. A lost or garbled reply is read
// again by the next tick: ticks until the stand lost and garbled a score of
// replies each bring no box, no nosepiece
// prompt, no window stopped and no objective datum changed. A stand that
// then stops answering gives one box that says what to do, and no other
// while it stays away; once it answered in between, its next silence gives
// one box again.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/testsupport/file_text.h"
#include "wizard/shell/tests/simulated_kit_rig.h"
#include "wizard/wizard_strings.h"

namespace {

using sundrell::CWizSheet;
using wiztest::WizardProgram;

constexpr int kFaults = 20;          // lost and garbled replies each
constexpr int kMaxNoisyTicks = 2000;
constexpr int kSilentTicks = 5;  // ticks given to a stand that stopped answering

// What the model keeps of each objective from the stand, a line each.
std::string ObjectiveData(const sundrell::CTurret& turret) {
  std::string all;
  for (const sundrell::CObjective& o : turret.objectives) {
    for (const int value : {o.magIndex, o.immersion, o.phase, o.step, o.parfocality, o.icPrism, o.apertureDia,
                            o.fieldDia, o.conTop})
      all += std::to_string(value) + " ";
    all += "\n";
  }
  return all;
}

class WizardPollingLineFaults : public ::testing::TestWithParam<std::string> {
 protected:
  void SignalStand(int signal) {
    const int pid = std::atoi(qztest::ReadFile(root + "/simulator.pid").c_str());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, signal), 0);
  }
  // One tick of each component window's timer (500 ms), and every fifth
  // one of the sheet's poll (2500 ms).
  void Tick(CWizSheet& sheet) {
    qzui::testing::ManualTimers& timers = program->recorded.timers;
    if (ticks_++ % 5 == 0) timers.Fire(sundrell::kSheetWindow, sundrell::kPollingTimer);
    timers.Fire(sheet.zDriveWindow().templateId(), sundrell::zctl::kTimer);
    timers.Fire(sheet.transLightWindow().templateId(), sundrell::tlctl::kTimer);
    timers.Fire(sheet.lampWindow().templateId(), sundrell::lampctl::kTimer);
  }
  // Which timers run: the sheet's and each window's.
  std::string Running(CWizSheet& sheet) const {
    const qzui::testing::ManualTimers& timers = program->recorded.timers;
    return std::string(timers.IsSet(sundrell::kSheetWindow, sundrell::kPollingTimer) ? "sheet " : "") +
           (timers.IsSet(sheet.zDriveWindow().templateId(), sundrell::zctl::kTimer) ? "z " : "") +
           (timers.IsSet(sheet.transLightWindow().templateId(), sundrell::tlctl::kTimer) ? "light " : "") +
           (timers.IsSet(sheet.lampWindow().templateId(), sundrell::lampctl::kTimer) ? "lamp" : "");
  }

  int ticks_ = 0;
  qztest::TestEnv env;
  std::string root = env.dir().Path("kit");
  std::unique_ptr<WizardProgram> program;
};

TEST_P(WizardPollingLineFaults, ALostOrGarbledReplyIsReadAgainAndASilentLineIsOneBoxPerSilence) {
  qztest::ScopedEnv rate("QZ_SIM_FAULT_RATE", "3");
  qztest::ScopedEnv after("QZ_SIM_FAULTS_AFTER", "100000");  // begun by the test
  qztest::ScriptedKit simulated(wiztest::kKitScript, QZ_BIN_PARENT, root, GetParam());
  ASSERT_TRUE(simulated.ok()) << simulated.error();
  ASSERT_TRUE(simulated.SetReplyTimeout(150));
  program = std::make_unique<WizardProgram>();
  qzui::testing::RecordingMessageBoxes& messages = program->recorded.messages;
  const std::string doNext = program->strings.Text(sundrell::text::kStandDoesNotAnswer);
  bool ran = false;
  program->Run([&](CWizSheet& sheet) {
    ran = true;
    sheet.DeliverPosted();
    sheet.ShowZDriveWindow();
    sheet.ShowTransLightWindow();
    sheet.ShowLampWindow(true);
    const std::string running = Running(sheet);
    ASSERT_NE(running.find("sheet"), std::string::npos);
    ASSERT_NE(running.find("z"), std::string::npos) << "the focus window polls on this stand";
    const sundrell::CStand& stand = program->dialog->stand();
    const std::string objectives = ObjectiveData(stand.turret);
    const bool apertureEnabled = sheet.transLightWindow().view().IsEnabled(sundrell::tlctl::kAperture);
    messages.shown.clear();  // what the stand lacks is another matter

    ASSERT_TRUE(simulated.StartStandFaults());
    // Until the stand lost and garbled enough replies.
    int lost = 0;
    int garbled = 0;
    for (int tick = 1; tick <= kMaxNoisyTicks && !sheet.HasEnded() && (lost < kFaults || garbled < kFaults); ++tick) {
      Tick(sheet);
      if (tick % 50 != 0) continue;
      lost = simulated.StandFaults("lost");
      garbled = simulated.StandFaults("garbled");
    }
    EXPECT_GE(lost, kFaults);
    EXPECT_GE(garbled, kFaults);
    EXPECT_EQ(program->Boxes(), "") << lost << " replies lost and " << garbled << " garbled";
    EXPECT_FALSE(sheet.HasEnded());
    EXPECT_EQ(program->closes, 0);
    EXPECT_EQ(Running(sheet), running) << "a poll stopped";
    EXPECT_EQ(ObjectiveData(stand.turret), objectives) << "a failed read taken as an objective's datum";
    EXPECT_EQ(sheet.transLightWindow().view().IsEnabled(sundrell::tlctl::kAperture), apertureEnabled);

    // The stand stops answering, comes back, and stops again.
    for (std::size_t silence = 1; silence <= 2 && !sheet.HasEnded(); ++silence) {
      SCOPED_TRACE("silence " + std::to_string(silence));
      SignalStand(SIGSTOP);
      for (int tick = 0; tick < kSilentTicks && !sheet.HasEnded(); ++tick) Tick(sheet);
      SignalStand(SIGCONT);
      ASSERT_EQ(messages.shown.size(), silence) << program->Boxes();
      EXPECT_NE(messages.shown.back().text.find(doNext), std::string::npos) << messages.shown.back().text;
      for (int tick = 0; tick < 20 && !sheet.HasEnded(); ++tick) Tick(sheet);
      EXPECT_EQ(messages.shown.size(), silence) << program->Boxes();
      EXPECT_FALSE(sheet.HasEnded());
    }
    sheet.PressCancel();
  });
  EXPECT_TRUE(ran) << program->Boxes();
  program.reset();  // before its stand goes
}

// One stand of each kind of line: the current stands' and the older ones'.
INSTANTIATE_TEST_SUITE_P(Stands, WizardPollingLineFaults, ::testing::Values("qzkev2", "kem"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
