// Calvestr: the configuration editor. Exit status 1 when the kit's root or
// configuration files were not found at start-up (the window stays until it
// is closed) or another editor edits the kit (the window never shows), else
// 0.
#include <QApplication>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/ui/qt/leak_check.h"
#include "app_common/version/exit_status.h"
#include "calvestr/qt/calvestr_windows.h"

int main(int argc, char** argv) {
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
