// Sarvik: the stereo microscope control program. Exit status 1 when the
// logical microscope did not open (the window then stays, disabled, until
// it is closed), else 0.
#include <QApplication>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/ui/qt/leak_check.h"
#include "app_common/ui/string_tables.h"
#include "app_common/version/exit_status.h"
#include "app_common/version/program_help.h"
#include "platform/usage.h"
#include "stereo_control/qt/sarvik_window.h"

namespace {

// What "sarvik --help" prints: the parts around the kit's files and serial ports.
constexpr const char* kHelpAbout = R"(sarvik - the stereo microscope control of the QZ microscope kit

Usage: sarvik
       sarvik --help

Controls the stereo stand of the registered kit: the focus drive with five
position memories and its thresholds, the zoom with five memories and its
pre-set magnifications, and the objectives' magnifications. pelvoran starts
it for a stereo stand.

Options:
  --help       prints this text and ends

Files:
)";
constexpr const char* kHelpFiles = R"(  <root>/mic/SarvikEng.html
               its help, shown by its Help buttons and F1 in a help window
               of its own (no browser needed)
)";
constexpr const char* kHelpEnd = R"(
Exit status: 0; 1 when the microscope could not be opened (the window then
stays, disabled, until it is closed).
)";

}  // namespace

int main(int argc, char** argv) {
  if (plat::AsksForHelp(argc, argv))
    return plat::PrintHelp({kHelpAbout, qzapp::kKitFilesHelp, kHelpFiles, qzapp::kSerialPortsHelp, kHelpEnd});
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
