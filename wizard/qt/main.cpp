// Sundrell: the setup wizard. Reads the language, runs the main dialog and
// with it one wizard run on the configured microscope; "/AUTO" (or "-AUTO")
// as the whole command line starts the run without pressing Start. Exit
// status 1 when the logical microscope could not be opened, else 0.
#include <QApplication>

#include <string>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/procedure_pages/qt/page_widgets.h"
#include "app_common/procedure_pages/qt/qt_file_dialogs.h"
#include "app_common/resources/toolkit_resources.h"
#include "app_common/ui/qt/leak_check.h"
#include "app_common/version/exit_status.h"
#include "app_common/version/program_help.h"
#include "platform/usage.h"
#include "wizard/qt/sundrell_windows.h"

namespace {

// What "sundrell --help" prints: the parts around the kit's files and serial ports.
constexpr const char* kHelpAbout = R"(sundrell - the setup wizard of the QZ microscope kit

Usage: sundrell [/AUTO]
       sundrell --help

Identifies the stand of the registered kit and leads through its settings
page by page (objectives, focus drive, parfocality, Koehler illumination,
filter cubes, tube and exits), writing them into the stand and into the
kit's data files. A cancelled run offers to restore the original settings.

Options:
  /AUTO, -AUTO as the whole command line (any letter case): the run starts
               at once, without pressing Start
  --help       prints this text and ends

Files:
)";
constexpr const char* kHelpFiles = R"(               (the pages write the data files)
  <root>/mic/WizEng.html
               its help, shown by its Help buttons and F1 in a help window
               of its own (no browser needed)
)";
constexpr const char* kHelpEnd = R"(
Exit status: 0; 1 when the microscope could not be opened.
)";

}  // namespace

int main(int argc, char** argv) {
  if (plat::AsksForHelp(argc, argv))
    return plat::PrintHelp({kHelpAbout, qzapp::kKitFilesHelp, kHelpFiles, qzapp::kSerialPortsHelp, kHelpEnd});
  const qzui::LeakCheckWhenMainEnds leakCheck;
  QApplication application(argc, argv);
  qzres::InitToolkitResources();
  qz::qt::InitProcedurePageResources();
  qz::ProductionKyrApi kyr;
  sundrell::SundrellStringTable strings;
  qzui::QtServices services(strings);
  sundrell::GuardedTimers timers(services.timers);
  sundrell::BusyCursor busy(services.waitCursor, sundrell::qt::DiscardQueuedInput);
  qz::qt::QtFileDialogs fileDialogs;
  std::string commandLine;
  for (int i = 1; i < argc; ++i) commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
  sundrell::CSundrellApp app(kyr, strings, services.messages);
  qzui::Services ui = services.view();
  int status = qzapp::kExitNormal;
  app.InitInstance(commandLine, [&] {
    sundrell::MainDialogEnvironment env;
    env.kyr = &kyr;
    env.ui = &ui;
    env.app = &app;
    env.busy = &busy;
    env.timers = &timers;
    env.fileDialogs = &fileDialogs;
    sundrell::CSundrellDlg dialog(env);
    sundrell::qt::MainDialogWindow window(dialog);
    window.exec();
    if (dialog.startupFailed()) status = qzapp::kExitStartupFailed;
  });
  return status;
}
