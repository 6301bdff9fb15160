// Pelvoran: the control program. Hands a stereo stand to its own program,
// otherwise runs the main dialog on the configured microscope. Exit status
// 1 when the start-up failed (no logical microscope), else 0.
#include <QApplication>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/resources/toolkit_resources.h"
#include "app_common/ui/qt/leak_check.h"
#include "app_common/version/exit_status.h"
#include "app_common/version/program_help.h"
#include "control/control_strings.h"
#include "control/qt/control_windows.h"
#include "control/qt/pelvoran_sheet_factory.h"
#include "platform/usage.h"

namespace {

// What "pelvoran --help" prints: the parts around the kit's files and serial ports.
constexpr const char* kHelpAbout = R"(pelvoran - the control program of the QZ microscope kit

Usage: pelvoran
       pelvoran --help

Opens the microscope of the registered kit and shows its main window: a
button per component (focus drive, lamps, nosepiece, fluorescence, stage,
tube optic, transmitted light, tube, autofocus; on the inverted research
stand the DIC and procedure change-over sheets), each opening the
component's sheet. A stereo stand is handed over to sarvik, which is
started instead. Escape closes a sheet; Exit (or Escape on the main
window) ends the program.

Options:
  --help       prints this text and ends

Files:
)";
// Printed right after kKitFilesHelp, so these lines carry on the "Files:" list that kHelpAbout
// opens; keep the two-space indent.
constexpr const char* kHelpFiles = R"(  micini.dat   the user settings, in the working directory
  <root>/mic/MicEng.html
               its help, shown by its Help buttons and F1 in a help window
               of its own (no browser needed)
  <root>/LOG   the serial traffic logs, when the kit keeps them
)";
// The raw string starts with a line break, which sets a blank line between the serial port text
// and the exit status.
constexpr const char* kHelpEnd = R"(
Exit status: 0; 1 when the microscope could not be opened.
)";

}  // namespace

int main(int argc, char** argv) {
  // Help is answered before QApplication exists, so it can be printed where no display is
  // available.
  if (plat::AsksForHelp(argc, argv))
    return plat::PrintHelp({kHelpAbout, qzapp::kKitFilesHelp, kHelpFiles, qzapp::kSerialPortsHelp, kHelpEnd});
  // Declared ahead of the other objects in main, so its destructor runs last, after the
  // application, the services and kyr are gone.
  const qzui::LeakCheckWhenMainEnds leakCheck;
  QApplication application(argc, argv);
  qzres::InitToolkitResources();
  // Later objects are built on kyr, services and sheets, so the order of these declarations also
  // keeps each alive until its users are destroyed.
  qz::ProductionKyrApi kyr;
  pelvoran::ControlStringTable strings;
  qzui::QtServices services(strings);
  pelvoran::CTest1App app(kyr, services.processes, services.messages);
  pelvoran::PelvoranSheetFactory sheets;
  pelvoran::InvertedStand invertedStand(kyr);
  // Stays at this value when InitInstance returns without running the callback.
  int status = qzapp::kExitNormal;
  app.InitInstance([&] {
    pelvoran::MainDialogWindow dialog(kyr, services.view(), services.windows, app, sheets,
                                      invertedStand.Objects());
    dialog.DoModal();
    // Asked after DoModal returns but while the dialog still exists, because its model goes with
    // it; status lives outside the callback to carry the answer out.
    if (dialog.model().startupFailed()) status = qzapp::kExitStartupFailed;
  });
  return status;
}
