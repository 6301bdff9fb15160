// The updater's page models put together over a scripted stand: the kit's
// facade faked, the stand scripted (firmware_update/tests/fake_stand.h),
// the UI services recorded and the window thread run by hand. Packages are
// written into the test's folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app_common/kyr_api/testing/fake_kyr_api.h"
#include "app_common/ui/testing/recording_services.h"
#include "firmware_update/app/jorvekt_program.h"
#include "firmware_update/app/jorvekt_strings.h"
#include "firmware_update/app/tests/app_fixtures.h"
#include "firmware_update/journal.h"
#include "firmware_update/tests/fake_stand.h"
#include "firmware_update/tests/hex_fixtures.h"
#include "platform/testsupport/qz_testsupport.h"

namespace jorvekt::test {

// A module element with one bank file and a checksum file, both written.
struct PackageModule {
  std::string name;
  std::string attributes;  // id, version, ...
  std::string extra;       // further child elements
};

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() : kit_(env_.dir().path()), previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(env_.dir().path());  // the history log lands here
    ClearHistoryLog();
    ResetStandDisplay();
    EXPECT_TRUE(qztest::TempKit::SetRegistry(kit_.root().c_str(), "MIC\\KYR.INI", "MIC\\ZOV.INI", "ENG", "FALSE"));
    std::filesystem::create_directories(Path("bin"));
    kyr_.On("GetOrviaLang").Default(qz::testing::Result(1).Text("dst", "ENG"));
    kyr_.On("GetOrviaSDKVersion").Default(qz::testing::Result(1).Text("dst", "7.1"));
    stand_.modules[70] = MakeModule("Stand", "V1.00");
    stand_.modules[71] = MakeModule("Focus", "V1.40");
    std::filesystem::create_directories(kit_.root() + "/Data");
    backup_.savePath = kit_.root() + "\\Data";
  }
  ~ProgramTest() override {
    program_.reset();
    ClearHistoryLog();
    ResetStandDisplay();
    SetPackageLanguage("ENG");
    std::filesystem::current_path(previous_);
  }

  std::string Path(const std::string& relative) const { return env_.dir().Path(relative); }
  std::string ProgramPath() const { return Path("bin/jorvekt"); }

  qzui::Services Services() {
    return qzui::Services{rec_.messages, rec_.beeper, rec_.help, rec_.waitCursor, rec_.processes, rec_.clock, strings_,
                          rec_.timers};
  }

  JorvektProgram& Make(std::uint32_t workerRoundMs = 1000) {
    program_ = std::make_unique<JorvektProgram>(ProgramSetting{kyr_, stand_, backup_, strings_, Services(), window_,
                                                               notes_, dialogs_, recent_, ProgramPath(), &clock_,
                                                               workerRoundMs});
    return *program_;
  }

  // The package text: modules with bank 0 and a checksum file each.
  std::string PackageText(const std::vector<PackageModule>& modules, const std::string& configure = "",
                          const std::string& more = "", const std::string& format = "1.4") {
    std::string text = "<firmware version=\"" + format + "\"><package version=\"P-7\">" + configure + more;
    for (const PackageModule& m : modules) {
      text += "<module name=\"" + m.name + "\" " + m.attributes + "><hex-records><bank id=\"0\" file=\"" + m.name +
              "0.hex\"/><checksum file=\"" + m.name + "sum.hex\"/></hex-records>" + m.extra + "</module>";
    }
    return text + "</package></firmware>";
  }
  // Writes the package and its HEX files into the folder.
  std::string WritePackage(const std::string& folder, const std::vector<PackageModule>& modules,
                           const std::string& configure = "", const std::string& more = "") {
    std::filesystem::create_directories(Path(folder));
    for (const PackageModule& m : modules) {
      WriteText(Path(folder + "/" + m.name + "0.hex"), HexFile({m.name + " code", "more"}));
      WriteText(Path(folder + "/" + m.name + "sum.hex"), HexFile({"sum"}));
    }
    const std::string path = Path(folder + "/firmware.dld");
    WriteText(path, PackageText(modules, configure, more));
    return path;
  }
  // Stand 70 (package V2.00, stand V1.00) and Focus 71 (package V1.40, same).
  std::vector<PackageModule> StandardModules() const {
    return {{"Stand", "id=\"70\" version=\"V2.00\" priority=\"1\"", ""},
            {"Focus", "id=\"71\" version=\"V1.40\"", "<description>Focus drive</description>"}};
  }

  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& m : rec_.messages.shown) texts.push_back(m.text);
    return texts;
  }

  qztest::TestEnv env_;
  qztest::TempKit kit_;
  std::filesystem::path previous_;
  qz::testing::FakeKyrApi kyr_;
  FakeClock clock_;
  FakeStand stand_{&clock_};
  FakeSavedStates backup_;
  qzui::BuiltInStringTable strings_ = MakeJorvektStrings();
  qzui::testing::RecordingServices rec_;
  ManualWindowThread window_;
  RecordingNoteViewer notes_;
  ScriptedDialogRunner dialogs_;
  MemoryRecentFiles recent_;
  std::unique_ptr<JorvektProgram> program_;
};

}  // namespace jorvekt::test
