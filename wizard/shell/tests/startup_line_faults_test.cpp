// The wizard's start on the kit of a simulated stand with one reply lost or
// garbled at one of its reads: the box says what came, which component's
// reply was lost or garbled on which line and its device, and what to do
// about that; a garbled reply is never a time-out nor a fault of the kit's
// configuration. The wizard shows no sheet and ends.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app_common/kyr_api/testing/failed_open_texts.h"
#include "simulator/qz_simulator.h"
#include "wizard/shell/tests/simulated_kit_rig.h"

namespace {

struct StartupFault {
  const char* stand;
  qzsim::Fault fault;
  const char* record;  // the box's first line
  const char* line;    // after "The stand's line COM1 (<device>): "
  bool garbled;
};

const StartupFault kStartupFaults[] = {
    {"qzkev2", *qzsim::ParseGarbledReply("77021"), "Erroneous data received:  Z",
     "the lamp's reply came garbled (bytes changed on the line).", true},
    {"qzkev2", *qzsim::ParseHeldReply("78027,5"), "Device QZKEV2 timed out.",
     "the fluorescence module's reply was lost (no answer in time).", false},
    {"qzkev2", *qzsim::ParseGarbledReply("78027,5"), "Erroneous data received:  Z9 4 R050",
     "the fluorescence module's reply came garbled (bytes changed on the line).", true},
    {"qzkev2", qzsim::Fault::Replace("76\xb1" "31 2 6\r").For("76031"), "Erroneous data received: 76<0xB1>31 2 6",
     "the focus drive's reply came garbled (bytes changed on the line).", true},
    // The simplest older stand through the serial library: a read of the
    // lamp's open.
    {"kem", *qzsim::ParseGarbledReply("50020"), "Erroneous data received: Z",
     "the lamp's reply came garbled (bytes changed on the line).", true},
    {"kem", *qzsim::ParseHeldReply("50020"), "Device KEM timed out.", "the lamp's reply was lost (no answer in time).",
     false},
};

TEST(WizardStartup, AReplyLostOrGarbledIsNamedWithItsLineAndWhatToDo) {
  std::string kitStand;
  std::unique_ptr<qztest::TestEnv> env;
  std::unique_ptr<qztest::ScriptedKit> simulated;
  for (const StartupFault& c : kStartupFaults) {
    SCOPED_TRACE(std::string(c.stand) + ": " + c.record);
    if (kitStand != c.stand) {
      simulated.reset();
      env = std::make_unique<qztest::TestEnv>();
      simulated = std::make_unique<qztest::ScriptedKit>(wiztest::kKitScript, QZ_BIN_PARENT, env->dir().Path("kit"),
                                                        c.stand);
      ASSERT_TRUE(simulated->ok()) << simulated->error();
      ASSERT_TRUE(simulated->SetReplyTimeout(300));
      kitStand = c.stand;
    }
    // The kit's stand, with the fault, on a line of its own.
    std::string error;
    std::unique_ptr<qzsim::Simulator> stand = qzsim::Simulator::Start(c.stand, {}, &error);
    ASSERT_NE(stand, nullptr) << error;
    stand->Inject(c.fault);
    const qztest::ScopedEnv port("QZ_COMPORT_1", stand->slavePath().c_str());
    wiztest::WizardProgram program;
    int sheetRuns = 0;
    program.Run([&](sundrell::CWizSheet&) { ++sheetRuns; });
    EXPECT_EQ(sheetRuns, 0);
    EXPECT_EQ(program.closes, 1);
    ASSERT_EQ(program.recorded.messages.shown.size(), 1u) << program.Boxes();
    const qzui::MessageRequest& box = program.recorded.messages.shown[0];
    EXPECT_EQ(box.caption, "Connection to the stand");
    EXPECT_EQ(box.text, std::string(c.record) + "\nThe stand's line COM1 (" + stand->slavePath() + "): " + c.line +
                            "\n\n" + (c.garbled ? qz::testing::kGarbledAdvice : qz::testing::kConnectionAdvice));
  }
}

}  // namespace
