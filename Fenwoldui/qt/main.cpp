// fenwoldui: the save-and-restore window. Lists the saved states of the
// kit's save folder and saves, imports, restores and deletes them through
// the save-and-restore module (Fenwold.so, which must be registered). Exit
// status 1 when the start-up failed (the module not registered or not
// usable), else 0.
#include <QApplication>
#include <QTimer>

#include "Fenwoldui/fenwoldui_strings.h"
#include "Fenwoldui/qt/fenwoldui_dialogs_qt.h"
#include "Fenwoldui/qt/fenwoldui_window.h"
#include "app_common/kyr_api/kit_help.h"
#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/ui/qt/help_key.h"
#include "app_common/ui/qt/leak_check.h"
#include "app_common/ui/qt/qt_services.h"
#include "app_common/version/exit_status.h"
#include "app_common/version/program_help.h"
#include "platform/com/com.h"
#include "platform/usage.h"

namespace {

// What "fenwoldui --help" prints: the parts around the kit's files and serial ports.
constexpr const char* kHelpAbout = R"(fenwoldui - save and restore of the QZ microscope kit

Usage: fenwoldui
       fenwoldui --help

Lists the saved states in the save folder of the registered kit and saves,
imports, restores and deletes them through the save-and-restore module
Fenwold.so, which must be registered first: qzregsvr build/bin/Fenwold.so.
Saving and restoring are offered while the stand answers.

Options:
  --help       prints this text and ends

Files:
)";
constexpr const char* kHelpFiles = R"(  <root>/Data/*.QZS
               the saved states
  the registry stand-in also holds the module's registration and the
               window's settings (Software\Orvia Optics GmbH\Orvia Save &
               Restore, section Screen; ExpertMenu=1 gives the expert menu)
  <root>/mic/FenwolduiEng.html
               its help, shown by its Help buttons and F1 in a help window
               of its own (no browser needed)
)";
constexpr const char* kHelpEnd = R"(
Exit status: 0; 1 when the module is not registered or not usable.
)";

}  // namespace

int main(int argc, char** argv) {
  if (plat::AsksForHelp(argc, argv))
    return plat::PrintHelp({kHelpAbout, qzapp::kKitFilesHelp, kHelpFiles, qzapp::kSerialPortsHelp, kHelpEnd});
  const qzui::LeakCheckWhenMainEnds leakCheck;
  QApplication application(argc, argv);
  const qzui::BuiltInStringTable strings = fenwoldui::MakeFenwolduiStrings();
  qzui::QtServices services(strings);
  if (plat::com::Failed(plat::com::OleInitialize(nullptr))) {
    qzui::MessageRequest request;
    request.text = strings.Text(fenwoldui::kIdsOleInitFailed);
    request.caption = strings.Text(fenwoldui::kIdsAppName);
    services.messages.Show(request);
    return qzapp::kExitStartupFailed;
  }
  fenwoldui::RegistryScreenSettings settings;
  fenwoldui::RegistryScreenSettings toolbar(fenwoldui::kToolBarKey);
  const fenwoldui::FrameChoice frame = fenwoldui::ChooseFrame(settings, strings);
  qz::ProductionKyrApi kyr;
  // The program's help page: shown by its windows' Help and F1 (in a
  // window of none of its own, at the main window's context).
  const std::string helpFile = qz::KitHelpFile(kyr, "FenwolduiEng.hlp");
  const auto showHelp = [&](std::int32_t context) { services.help.ShowContext(helpFile, context); };
  qzui::SetProgramHelpKeyAnswer([&] {
    showHelp(fenwoldui::FenwolduiMainWindow::kHelpContext);
    return true;
  });
  fenwoldui::QtFenwoldDialogs dialogs;
  dialogs.SetHelp(showHelp);
  int result = qzapp::kExitStartupFailed;
  {
    fenwoldui::CFenwolduiView view(kyr, services.view(), dialogs, settings);
    view.SetDamagedFilesReporter([&](const std::string& intro, const std::vector<std::string>& lines) {
      fenwoldui::DamagedFilesWindow window(strings.Text(fenwoldui::kIdsAppName), intro, lines);
      window.exec();
    });
    if (view.Create()) {
      fenwoldui::FenwolduiMainWindow window(view, frame, settings, toolbar);
      window.SetHelp(showHelp);
      services.windows.Register(frame.resourceId, &window);
      dialogs.SetParent(&window);
      window.show();
      // Once the window is shown: a restore that did not end is told.
      QTimer::singleShot(0, &window, [&] {
        view.OfferInterruptedRestore();
        window.RefreshAll();
      });
      result = application.exec();
      services.windows.Unregister(frame.resourceId);
    }
  }
  qzui::SetProgramHelpKeyAnswer({});
  plat::com::OleUninitialize();
  return result;
}
