// The wizard's start on the kit of a simulated stand with one reply lost or
// garbled at one of its reads: the box says what came, which component's
// reply was lost or garbled on which line and its device, and what to do
// about that; a garbled reply is never a time-out nor a fault of the kit's
// configuration. The wizard shows no sheet and ends.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app_common/kyr_api/testing/startup_line_faults.h"
#include "wizard/shell/tests/simulated_kit_rig.h"

namespace {

const qz::testing::StartupLineFault kStartupFaults[] = {
    {"qzkev2", *qzsim::ParseGarbledReply("77021"), "Erroneous data received:  Z", "the lamp", true},
    {"qzkev2", *qzsim::ParseHeldReply("78027,5"), "Device QZKEV2 timed out.", "the fluorescence module", false},
    {"qzkev2", *qzsim::ParseGarbledReply("78027,5"), "Erroneous data received:  Z9 4 R050", "the fluorescence module",
     true},
    {"qzkev2", qzsim::Fault::Replace("76\xb1" "31 2 6\r").For("76031"), "Erroneous data received: 76<0xB1>31 2 6",
     "the focus drive", true},
    // The simplest older stand through the serial library: a read of the
    // lamp's open.
    {"kem", *qzsim::ParseGarbledReply("50020"), "Erroneous data received: Z", "the lamp", true},
    {"kem", *qzsim::ParseHeldReply("50020"), "Device KEM timed out.", "the lamp", false},
};

TEST(WizardStartup, AReplyLostOrGarbledIsNamedWithItsLineAndWhatToDo) {
  qztest::TestEnv env;
  qz::testing::StartupLineFaultKits kits(wiztest::kKitScript, QZ_BIN_PARENT, env.dir().path());
  for (const qz::testing::StartupLineFault& c : kStartupFaults) {
    SCOPED_TRACE(std::string(c.stand) + ": " + c.record);
    ASSERT_EQ(kits.Ready(c), "");
    const qz::testing::FaultyStand stand(c);
    ASSERT_TRUE(stand.ok()) << stand.error();
    wiztest::WizardProgram program;
    int sheetRuns = 0;
    program.Run([&](sundrell::CWizSheet&) { ++sheetRuns; });
    EXPECT_EQ(sheetRuns, 0);
    EXPECT_EQ(program.closes, 1);
    ASSERT_EQ(program.recorded.messages.shown.size(), 1u) << program.Boxes();
    EXPECT_EQ(program.recorded.messages.shown[0].caption, "Connection to the stand");
    EXPECT_EQ(program.recorded.messages.shown[0].text, qz::testing::StartupLineFaultBox(c, stand.device()));
  }
}

}  // namespace
