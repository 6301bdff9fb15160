// The control program's main dialog as its main() makes it, with the
// program's real sheets (offscreen), on recorded services and the kit the
// registry points at.
#pragma once

#include <string>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/ui/testing/recording_services.h"
#include "control/qt/control_windows.h"
#include "control/qt/pelvoran_sheet_factory.h"
#include "control/shell/inverted_stand.h"

namespace pelvoran::testing {

struct ProgramMainDialog {
  ProgramMainDialog(qzui::testing::RecordingServices& recorded, const std::string& userSettingsPath)
      : app(kyr, recorded.processes, recorded.messages),
        invertedStand(kyr),
        window(kyr, recorded.view(), windows, app, sheets, invertedStand.Objects(), userSettingsPath) {}
  CTest1Dlg& model() { return window.model(); }

  qz::ProductionKyrApi kyr;
  qzui::WindowRegistry windows;
  CTest1App app;
  PelvoranSheetFactory sheets;
  InvertedStand invertedStand;
  MainDialogWindow window;
};

}  // namespace pelvoran::testing
