// The control program's objects as main() makes them, on the real logical
// microscope of the kit the registry names, with recorded services (message
// boxes, hand-stepped timers) and the user settings in a file of the test's:
// the main dialog with its real sheets, offscreen; and the tests that run
// it on the kit of a simulated stand.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/resources/toolkit_resources.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/testing/recording_services.h"
#include "control/qt/control_windows.h"
#include "control/qt/pelvoran_sheet_factory.h"
#include "platform/testsupport/scripted_kit.h"
#include "platform/testsupport/test_env.h"

namespace pelvoran::testing {

struct ProgramOnKit {
  explicit ProgramOnKit(const std::string& userSettingsPath)
      : window(kyr, recorded.view(), windows, app, sheets, invertedStand.Objects(), userSettingsPath) {}

  CTest1Dlg& model() { return window.model(); }

  qz::ProductionKyrApi kyr;
  qzui::testing::RecordingServices recorded;
  qzui::WindowRegistry windows;
  CTest1App app{kyr, recorded.processes, recorded.messages};
  PelvoranSheetFactory sheets;
  InvertedStand invertedStand{kyr};
  MainDialogWindow window;
};

// A test on the kit of a simulated stand (simulator/simulated_kit.sh), in an
// environment of its own.
template <class Param>
class OnSimulatedKit : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    qzui::testing::EnsureApplication();
    qzres::InitToolkitResources();
  }
  // The stand's kit, its simulated stand running while it lives.
  std::unique_ptr<qztest::ScriptedKit> MakeKit(const std::string& stand) {
    return std::make_unique<qztest::ScriptedKit>(std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh",
                                                 QZ_BIN_PARENT, kit, stand);
  }

  qztest::TestEnv env;
  const std::string kit = env.dir().Path("kit");
};

}  // namespace pelvoran::testing
