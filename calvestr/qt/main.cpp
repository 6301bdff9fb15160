// Calvestr: the configuration editor.
#include <QApplication>

#include "calvestr_windows.h"
#include "production_kyr_api.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  qz::ProductionKyrApi kyr;
  calvestr::CalvestrStringTable strings;
  calvestr::CCalvestrApp calvestrApp(kyr, strings);
  calvestrApp.LoadLanguageResources();
  qzui::QtServices services(strings);
  qzui::Services ui = services.view();
  calvestr::CalvestrEnvironment environment{nullptr, calvestr::KitProgramRunning, calvestr::ProgramDirectory(),
                                            calvestr::BuiltProgramVersion(), calvestrApp.languageList()};
  calvestr::CalvestrWindow window(kyr, ui, services.windows, std::move(environment));
  window.exec();
  return 0;
}
