// Calvestr: the configuration editor. Exit status 1 when the kit's root or
// configuration files were not found at start-up (the window stays until it
// is closed) or another editor edits the kit (the window never shows), else
// 0.
#include <QApplication>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/ui/qt/leak_check.h"
#include "app_common/version/exit_status.h"
#include "app_common/version/program_help.h"
#include "calvestr/qt/calvestr_windows.h"
#include "platform/usage.h"

namespace {

// What "calvestr --help" prints: the parts around the kit's files and serial ports.
constexpr const char* kHelpAbout = R"(calvestr - the configuration editor of the QZ microscope kit

Usage: calvestr
       calvestr --help

Edits which stand the registered kit drives, which server serves each of
its components and on which serial port, and the kit's language; tests
each component; Setup... starts the setup wizard sundrell.

Options:
  --help       prints this text and ends

Files:
)";
constexpr const char* kHelpFiles = R"(  <root>/kyr.ini
               written by Save! (and by Test and Setup...); Cancel puts back
               its copy <root>/mic/kyr.bak
  <root>/LOG   the serial traffic logs the COM settings switch on
  <root>/mic/confeng.html
               its help, shown by its Help buttons and F1 in a help window
               of its own (no browser needed)
)";
constexpr const char* kHelpEnd = R"(               COM1 to COM8 are probed at start-up

Exit status: 0; 1 when the kit's root or configuration files were not found
(the window stays until it is closed) or another editor edits the kit.
)";

}  // namespace

int main(int argc, char** argv) {
  if (plat::AsksForHelp(argc, argv))
    return plat::PrintHelp({kHelpAbout, qzapp::kKitFilesHelp, kHelpFiles, qzapp::kSerialPortsHelp, kHelpEnd});
  const qzui::LeakCheckWhenMainEnds leakCheck;
  QApplication app(argc, argv);
  qz::ProductionKyrApi kyr;
  calvestr::CalvestrStringTable strings;
  calvestr::CCalvestrApp calvestrApp(kyr, strings);
  calvestrApp.LoadLanguageResources();
  qzui::QtServices services(strings);
  qzui::Services ui = services.view();
  calvestr::CalvestrEnvironment environment{nullptr, calvestr::RunningKitPrograms, calvestr::ProgramDirectory(),
                                            calvestr::BuiltProgramVersion(), calvestrApp.languageList()};
  calvestr::CalvestrWindow window(kyr, ui, services.windows, std::move(environment));
  if (window.model().ended() == calvestr::DialogEnd::Open) window.exec();
  return window.model().startupFailed() ? qzapp::kExitStartupFailed : qzapp::kExitNormal;
}
