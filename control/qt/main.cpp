// Pelvoran: the control program. Hands a stereo stand to its own program,
// otherwise runs the main dialog on the configured microscope. Exit status
// 1 when the start-up failed (no logical microscope), else 0.
#include <QApplication>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/resources/toolkit_resources.h"
#include "app_common/ui/qt/leak_check.h"
#include "app_common/version/exit_status.h"
#include "control/control_strings.h"
#include "control/qt/control_windows.h"
#include "control/qt/pelvoran_sheet_factory.h"

int main(int argc, char** argv) {
  const qzui::LeakCheckWhenMainEnds leakCheck;
  QApplication application(argc, argv);
  qzres::InitToolkitResources();
  qz::ProductionKyrApi kyr;
  pelvoran::ControlStringTable strings;
  qzui::QtServices services(strings);
  pelvoran::CTest1App app(kyr, services.processes);
  pelvoran::PelvoranSheetFactory sheets;
  pelvoran::InvertedStand invertedStand(kyr);
  int status = qzapp::kExitNormal;
  app.InitInstance([&] {
    pelvoran::MainDialogWindow dialog(kyr, services.view(), services.windows, app, sheets,
                                      invertedStand.Objects());
    dialog.DoModal();
    if (dialog.model().startupFailed()) status = qzapp::kExitStartupFailed;
  });
  return status;
}
