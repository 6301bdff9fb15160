// Pelvoran: the control program. Hands a stereo stand to its own program,
// otherwise runs the main dialog on the configured microscope.
#include <QApplication>

#include "control_strings.h"
#include "control_windows.h"
#include "pelvoran_sheet_factory.h"
#include "production_kyr_api.h"
#include "toolkit_resources.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  qzres::InitToolkitResources();
  qz::ProductionKyrApi kyr;
  pelvoran::ControlStringTable strings;
  qzui::QtServices services(strings);
  pelvoran::CTest1App app(kyr, services.processes);
  pelvoran::PelvoranSheetFactory sheets;
  pelvoran::InvertedStand invertedStand(kyr);
  return app.InitInstance([&] {
    pelvoran::MainDialogWindow dialog(kyr, services.view(), services.windows, app, sheets,
                                      invertedStand.Objects());
    dialog.DoModal();
  });
}
