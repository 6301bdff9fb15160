// Test rig of the wizard on the bundled demo kit: a private copy of the kit,
// the real logical microscope, recorded services and the main dialog's
// environment wired to them.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/ui/testing/recording_services.h"
#include "platform/testsupport/temp_kit.h"
#include "platform/testsupport/test_env.h"
#include "wizard/shell/main_dialog.h"
#include "wizard/shell/tests/program_environment.h"

namespace wiztest {

class DemoKitRig : public ::testing::Test {
 protected:
  // discardInput: what the busy cursor runs to drop queued input.
  explicit DemoKitRig(std::function<void()> discardInput = {}) : busy{recorded.waitCursor, std::move(discardInput)} {}

  void SetUp() override {
    ASSERT_FALSE(root.empty());
    ErrorRecord ignored;
    kyr.KyrGetLastError(&ignored);
    env = ProgramEnvironment(kyr, ui, app, busy, timers);
  }
  // Every message box shown, "caption: text" a line.
  std::string Boxes() const {
    return qzui::testing::ShownBoxes(recorded.messages);
  }

  qztest::TestEnv testEnv;
  std::string root = qztest::TempKit::CopyKit(QZ_DEMO_KIT_DIR, testEnv.dir().path());
  qz::ProductionKyrApi kyr;
  qzui::testing::RecordingServices recorded;
  sundrell::SundrellStringTable strings;
  qzui::Services ui{recorded.messages,  recorded.beeper, recorded.help, recorded.waitCursor,
                    recorded.processes, recorded.clock,  strings,       recorded.timers};
  sundrell::GuardedTimers timers{recorded.timers};
  sundrell::BusyCursor busy;
  sundrell::CSundrellApp app{kyr, strings, recorded.messages};
  sundrell::MainDialogEnvironment env;
};

}  // namespace wiztest
