// Test fixture of the sheet windows on the demo kit: the program's main
// dialog window, offscreen, on a private copy of the kit with the real
// logical microscope, the program's strings and its sheet factory.
#pragma once

#include <gtest/gtest.h>

#include <QTest>

#include <cstdint>
#include <memory>
#include <string>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/resources/toolkit_resources.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/testing/recording_services.h"
#include "control/control_strings.h"
#include "control/qt/control_windows.h"
#include "control/qt/pelvoran_sheet_factory.h"
#include "control/shell/tests/shell_test_support.h"

namespace pelvoran::testing {

class DemoKitWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qzui::testing::EnsureApplication();
    qzres::InitToolkitResources();
    ASSERT_TRUE(kit.registered());
    TakeProgramStrings(recorded.strings);
    window = std::make_unique<MainDialogWindow>(kyr, recorded.view(), windows, app, sheets, inverted.Objects(),
                                                kit.env.dir().Path("micini.dat"));
    ASSERT_EQ(window->model().OnInitDialog(), 1);
    window->show();
  }
  void TearDown() override { EXPECT_EQ(recorded.messages.withoutIcon, "") << "boxes without an icon"; }
  void Click(qzui::ControlId id) { QTest::mouseClick(qzui::FindControl(window.get(), id), Qt::LeftButton); }

  DemoKitCopy kit{QZ_DEMO_KIT_DIR};
  qz::ProductionKyrApi kyr;
  qzui::testing::RecordingServices recorded;
  ControlStringTable program;
  qzui::WindowRegistry windows;
  CTest1App app{kyr, recorded.processes, recorded.messages};
  PelvoranSheetFactory sheets;
  InvertedStand inverted{kyr};
  std::unique_ptr<MainDialogWindow> window;
};

}  // namespace pelvoran::testing
