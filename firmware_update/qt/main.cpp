// Jorvekt: the firmware updater. Arguments: a package file to open (else
// firmware\firmware.dld beside the program) and "/plenx" for the expert
// mode. Exit status 1 when the start-up fails (its first document is
// refused), else 0.
#include <QApplication>
#include <QObject>

#include <string>
#include <vector>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/ui/qt/leak_check.h"
#include "app_common/ui/qt/qt_services.h"
#include "app_common/version/exit_status.h"
#include "firmware_update/app/jorvekt_strings.h"
#include "firmware_update/links/fenwold_saved_states.h"
#include "firmware_update/links/kyr_stand_link.h"
#include "firmware_update/qt/jorvekt_qt.h"

int main(int argc, char** argv) {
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
      services.windows.Register(jorvekt::MainFrame::kWindowId, &mainWindow);
      notes.SetParent(&mainWindow);
      dialogs.SetParent(&mainWindow);
      if (program.InitInstance(arguments)) {
        mainWindow.RefreshAll();
        mainWindow.show();
        result = application.exec();
      }
      program.CloseFrame();
    }
    program.ExitInstance();
  }
  return result;
}
