// Sarvik: the stereo microscope control program. Exit status 1 when the
// logical microscope did not open (the window then stays, disabled, until
// it is closed), else 0.
#include <QApplication>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/ui/qt/leak_check.h"
#include "app_common/ui/string_tables.h"
#include "app_common/version/exit_status.h"
#include "stereo_control/qt/sarvik_window.h"

int main(int argc, char** argv) {
  const qzui::LeakCheckWhenMainEnds leakCheck;
  QApplication app(argc, argv);
  qz::ProductionKyrApi kyr;
  qzui::BuiltInStringTable strings({});
  qzui::QtServices services(strings);
  qzui::Services ui = services.view();
  sarvik::SarvikWindow window(kyr, ui, services.windows);
  const bool opened = window.model().microscope() != nullptr;
  window.exec();
  return opened ? qzapp::kExitNormal : qzapp::kExitStartupFailed;
}
