// The program Jorvekt on the simulated current stand (the download link of
// QZ_KYR with Qzh2.so, Fenwold.so for the backup): a package of the master,
// the focus and the lamp written into pkg/, and the services of the window
// side recorded or run by hand.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app_common/ui/testing/recording_services.h"
#include "firmware_update/app/jorvekt_program.h"
#include "firmware_update/app/jorvekt_strings.h"
#include "firmware_update/app/tests/app_fixtures.h"
#include "firmware_update/links/tests/simulated_stand.h"

namespace jorvekt::simtest {

class ProgramOnSimulatedStand : public SimulatedKit {
 protected:
  // pkg/firmware.dld: the master V4.00, the focus V1.50 ("Focus drive") and
  // the lamp in the given version, the settings saved and restored around
  // the update.
  void WritePackage(const std::string& lampVersion) {
    std::filesystem::create_directories(Path("bin"));
    std::filesystem::create_directories(Path("pkg"));
    Hex("pkg/stand0.hex", {"QZKEV2 master V4.00", "master code"});
    Hex("pkg/standsum.hex", {"master sum"});
    Hex("pkg/focus0.hex", {"FOCUS V1.50 firmware", "focus code"});
    Hex("pkg/focussum.hex", {"focus sum"});
    Hex("pkg/lamp0.hex", {"LAMP " + lampVersion});
    Hex("pkg/lampsum.hex", {"lamp sum"});
    test::WriteText(Path("pkg/firmware.dld"),
                    "<firmware version=\"1.4\"><package version=\"P-9\">"
                    "<configure><save-and-restore enabled=\"yes\"/></configure>" +
                        Module("QZKEV2", "id=\"70\" version=\"V4.00\" priority=\"1\"", "stand") +
                        Module("FOCUS", "id=\"71\" version=\"V1.50\" priority=\"5\"", "focus",
                               "<description>Focus drive</description>") +
                        Module("LAMP", "id=\"77\" version=\"" + lampVersion + "\" priority=\"6\"", "lamp") +
                        "</package></firmware>");
  }

  static std::string Module(const std::string& name, const std::string& attributes, const std::string& stem,
                            const std::string& extra = "") {
    return "<module name=\"" + name + "\" " + attributes + "><hex-records><bank id=\"0\" file=\"" + stem +
           "0.hex\"/><checksum file=\"" + stem + "sum.hex\"/></hex-records>" + extra + "</module>";
  }

  qzui::Services Services() {
    return qzui::Services{rec_.messages, rec_.beeper, rec_.help, rec_.waitCursor, rec_.processes, rec_.clock, strings_,
                          rec_.timers};
  }
  // The program over the link; its worker's own rounds wait the given time.
  std::unique_ptr<JorvektProgram> MakeProgram(StandLink& link, std::uint32_t workerRoundMs) {
    return std::make_unique<JorvektProgram>(ProgramSetting{kyr_, link, backup_, strings_, Services(), window_, notes_,
                                                           dialogs_, recent_, Path("bin/jorvekt"), &clock_,
                                                           workerRoundMs});
  }
  // One round of the worker and what it handed to the window thread.
  void Poll() {
    program_->worker().RunRound();
    window_.RunAll();
  }

  qzui::BuiltInStringTable strings_ = MakeJorvektStrings();
  qzui::testing::RecordingServices rec_;
  test::ManualWindowThread window_;
  test::RecordingNoteViewer notes_;
  test::ScriptedDialogRunner dialogs_;
  test::MemoryRecentFiles recent_;
  std::unique_ptr<JorvektProgram> program_;
};

}  // namespace jorvekt::simtest
