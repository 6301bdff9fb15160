// Jorvekt: the firmware updater. Arguments: a package file to open (else
// firmware\firmware.dld beside the program) and "/plenx" for the expert
// mode. Exit status 1 when the start-up fails (its first document is
// refused), else 0.
#include <QApplication>
#include <QObject>
#include <QTimer>

#include <csignal>
#include <functional>

#include <string>
#include <vector>

#include "app_common/kyr_api/kit_help.h"
#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/ui/qt/help_key.h"
#include "app_common/ui/qt/leak_check.h"
#include "app_common/ui/qt/qt_services.h"
#include "app_common/ui/qt/session_end.h"
#include "app_common/version/exit_status.h"
#include "app_common/version/program_help.h"
#include "firmware_update/app/jorvekt_strings.h"
#include "firmware_update/links/fenwold_saved_states.h"
#include "firmware_update/links/kyr_stand_link.h"
#include "firmware_update/qt/jorvekt_qt.h"
#include "platform/usage.h"

namespace {

constexpr int kEndRetryMs = 1000;  // a signal during an update: the window closes once it has ended

// What "jorvekt --help" prints: the parts around the kit's files and serial ports.
constexpr const char* kHelpAbout = R"(jorvekt - the firmware updater of the QZ microscope kit

Usage: jorvekt [<package.dld>] [/plenx]
       jorvekt --help

Reads a firmware package, compares its modules with those of the stand of
the registered kit and loads the chosen ones into the stand; the stand's
settings and the kit's configuration are saved before and written back
after (through Fenwold.so, registered with qzregsvr).

Arguments:
  <package.dld>
               the package to open; without one firmware/firmware.dld beside
               the program. Packages for a stand come from the
               Orvia technical service; firmware-demo/firmware.dld beside
               the program is a demonstration package for the simulated
               stands (./demo.sh --simulated qzkev2 jorvekt)
  /plenx       (anywhere, any letter case) expert mode: the package's notes
               are not shown when it opens, and modules of unknown state may
               be loaded after a question
  --help       prints this text and ends

Files:
)";
constexpr const char* kHelpFiles = R"(  <root>/LOG/jorvekt.lbo
               the update journal (the root of jorvekt-config.xml when it
               names one)
  histlog.txt  the history of the stand's last commands, in the working
               directory
  jorvekt-config.xml
               the private configuration beside the program, when there is
               one
  <root>/Data  the saved states of the configuration backup
  <root>/mic/JorvektEng.html
               its help, shown by its Help buttons and F1 in a help window
               of its own (no browser needed)
  $TMPDIR/jorvekt-notes.XXXXXX
               a package's note while it is open (removed at the end)
)";
constexpr const char* kHelpEnd = R"(
Exit status: 0; 1 when the start-up fails (its first package is refused).
)";

}  // namespace

int main(int argc, char** argv) {
  if (plat::AsksForHelp(argc, argv))
    return plat::PrintHelp({kHelpAbout, qzapp::kKitFilesHelp, kHelpFiles, qzapp::kSerialPortsHelp, kHelpEnd});
  const qzui::LeakCheckWhenMainEnds leakCheck;
  QApplication application(argc, argv);
  jorvekt::InitJorvektResources();

  qz::ProductionKyrApi kyr;
  jorvekt::KyrStandLink link(kyr);
  jorvekt::FenwoldSavedStates backup;
  qzui::BuiltInStringTable strings = jorvekt::MakeJorvektStrings();
  qzui::QtServices services(strings);
  jorvekt::QtNoteViewer notes;
  jorvekt::QtStartDialogRunner dialogs;
  jorvekt::RegistryRecentFiles recentFiles;
  // The program's help page: shown by its windows' Help and F1 (in a
  // window of none of its own, at the main window's context).
  const std::string helpFile = qz::KitHelpFile(kyr, "JorvektEng.hlp");
  const auto showHelp = [&](std::int32_t context) { services.help.ShowContext(helpFile, context); };
  qzui::SetProgramHelpKeyAnswer([&] {
    showHelp(jorvekt::JorvektMainWindow::kHelpContext);
    return true;
  });
  dialogs.SetHelp(showHelp);

  std::vector<std::string> arguments;
  for (const QString& argument : application.arguments().mid(1)) arguments.push_back(argument.toStdString());

  int result = qzapp::kExitStartupFailed;
  {
    QObject windowContext;
    jorvekt::QtWindowThread window(&windowContext);
    jorvekt::JorvektProgram program(jorvekt::ProgramSetting{
        kyr, link, backup, strings, services.view(), window, notes, dialogs, recentFiles,
        QCoreApplication::applicationFilePath().toStdString()});
    {
      jorvekt::JorvektMainWindow mainWindow(program);
      mainWindow.SetHelp(showHelp);
      services.windows.Register(jorvekt::MainFrame::kWindowId, &mainWindow);
      notes.SetParent(&mainWindow);
      dialogs.SetParent(&mainWindow);
      // SIGTERM, SIGINT and SIGHUP: the notes written go at once; the
      // window closes as its close box does once no box is open and no
      // update runs (an update cannot be stopped halfway).
      std::function<void()> closeWhenIdle = [&] {
        if (!program.CanClose()) {
          QTimer::singleShot(kEndRetryMs, &mainWindow, closeWhenIdle);
          return;
        }
        mainWindow.close();
      };
      const qzui::qt::SessionEndWatcher sessionEnd({SIGTERM, SIGINT, SIGHUP}, closeWhenIdle,
                                                   [&] { program.document().RemoveNotesFiles(); });
      if (program.InitInstance(arguments)) {
        mainWindow.RefreshAll();
        mainWindow.show();
        result = application.exec();
      }
      program.CloseFrame();
    }
    program.ExitInstance();
  }
  qzui::SetProgramHelpKeyAnswer({});
  return result;
}
