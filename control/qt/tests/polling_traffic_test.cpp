// What the polling asks the stand in one tick, on the kit of every simulated
// stand (simulator/simulated_kit.sh) with every window the main dialog
// polls shown: the program's real sheets offscreen, the timers stepped by
// hand, the stand's transcript read per tick. A command line sent twice in
// one tick is a value read twice and fails the test, unless the table below
// names it: reads the library or a server makes of its own, which stay.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <map>
#include <string>
#include <vector>

#include "app_common/resources/toolkit_resources.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "control/qt/control_windows.h"
#include "control/qt/tests/program_on_kit.h"
#include "control/shell/tests/shell_test_support.h"
#include "platform/testsupport/scripted_kit.h"
#include "platform/testsupport/test_env.h"
#include "simulator/transcript.h"

namespace {

using namespace pelvoran;

// Lines the stand gets more than once a tick, at most so often, each read
// on its own by a call the polling makes.
const std::map<std::string, int>& Repeats() {
  static const std::map<std::string, int> repeats{
      // Current stands: the nosepiece's change poll reads the position and the
      // turret type, TurGetPos the position again, and on stand types 1, 2
      // and 5 the focus drive's change poll reads both for the focus step
      // of the objective in place.
      {"76023", 3},
      {"76031", 2},
      // The transmitted-light page's refresh (every tick) reads the top lens
      // and the aperture, and the module's change poll reads both again.
      {"81023", 2},
      {"84023", 2},
      // The simplest older stand: every change poll reads the change word,
      // the nosepiece's also the nosepiece (its identity), as TurGetPos does.
      {"50011", 3},
      {"50010", 2},
      // The other older stands: every change poll asks whether the change
      // word holds news.
      {"50028", 6},
  };
  return repeats;
}

// The buttons of the windows the polling refreshes.
constexpr qzui::ControlId kPolledWindows[] = {
    mainids::kFocusButton,     mainids::kLampButton,  mainids::kNosepieceButton,
    mainids::kFluorescenceButton, mainids::kStageButton, mainids::kTubeOpticButton,
    mainids::kTransmittedLightButton, mainids::kTubeButton, mainids::kInformation};

class PollingTraffic : public pelvoran::testing::OnSimulatedKit<std::string> {};

TEST_P(PollingTraffic, NoValueIsReadTwiceInATickUnlessACallReadsItOnItsOwn) {
  const auto simulated = MakeKit(GetParam());
  ASSERT_TRUE(simulated->ok()) << simulated->error();
  pelvoran::testing::ProgramOnKit program(env.dir().Path("micini.dat"));
  CTest1Dlg& model = program.model();
  ASSERT_EQ(model.OnInitDialog(), 1);
  int shown = 0;
  for (qzui::ControlId id : kPolledWindows) {
    if (!model.view().IsEnabled(id)) continue;
    model.view().UserClick(id);
    ++shown;
  }
  ASSERT_GT(shown, 0);
  qzui::testing::ProcessEvents();
  // Ticks that answer the changes of the start-up first.
  for (int i = 0; i < 3; ++i) model.OnTimer();

  qzsim::TranscriptFileReader transcript(kit + "/LOG/qzstandsim.transcript");
  transcript.Take();
  for (int tick = 0; tick < 2; ++tick) {
    model.OnTimer();
    std::map<std::string, int> sent;
    std::string lines;
    std::string pending;
    for (const qzsim::TranscriptEntry& entry : transcript.Take()) {
      if (entry.direction != qzsim::TranscriptEntry::Direction::kFromHost) continue;
      pending += entry.bytes;
      for (std::size_t cr; (cr = pending.find('\r')) != std::string::npos; pending.erase(0, cr + 1)) {
        const std::string line = pending.substr(0, cr);
        ++sent[line];
        lines += "  " + line + "\n";
      }
    }
    EXPECT_FALSE(sent.empty());
    for (const auto& [line, times] : sent) {
      const auto allowed = Repeats().find(line);
      EXPECT_LE(times, allowed == Repeats().end() ? 1 : allowed->second)
          << "\"" << line << "\" in tick " << tick << " of:\n" << lines;
    }
  }
  model.OnCancel();
}

INSTANTIATE_TEST_SUITE_P(Stands, PollingTraffic, ::testing::ValuesIn(pelvoran::testing::ControlledStands()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
