// Test rig of the wizard's program on a kit of a simulated stand (the kits
// of simulator/simulated_kit.sh, the stand played by qzstandsim): the real
// logical microscope and servers, recorded services, the main dialog as the
// program makes it, and what the kit and the stand hold (to compare after a
// run).
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/ui/testing/recording_services.h"
#include "platform/testsupport/scripted_kit.h"
#include "platform/testsupport/test_env.h"
#include "wizard/shell/main_dialog.h"
#include "wizard/shell/tests/program_environment.h"

namespace wiztest {

inline const std::string kKitScript = std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh";

// The stands the kit script makes kits for.
inline std::vector<std::string> SimulatedStands() { return qztest::ScriptedKit::Stands(kKitScript); }

// Every file of a kit by its path relative to the root, with its bytes;
// the stand's logs and the simulator's files are none of the kit.
inline std::map<std::string, std::string> KitFiles(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = std::filesystem::relative(entry.path(), root).string();
    if (name.rfind("LOG/", 0) == 0 || name.rfind("simulator.", 0) == 0) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[name] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

// The lines of old that now lacks ("  -line") and those of now that old
// lacks ("  +line"), a line each.
inline std::string LineChanges(const std::vector<std::string>& old, const std::vector<std::string>& now) {
  std::string report;
  for (const std::string& line : old)
    if (std::find(now.begin(), now.end(), line) == now.end()) report += "  -" + line + "\n";
  for (const std::string& line : now)
    if (std::find(old.begin(), old.end(), line) == old.end()) report += "  +" + line + "\n";
  return report;
}

// The files that differ between two pictures of a kit, with the lines that
// changed ("-" before, "+" after). The port handle the serial layer records
// in a port's settings as it opens and closes the port ("CID=") is none of
// what a program writes.
inline std::string KitDifferences(const std::map<std::string, std::string>& before,
                                  const std::map<std::string, std::string>& after) {
  auto lines = [](const std::string& text) {
    std::vector<std::string> all;
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = std::min(text.find('\n', at), text.size());
      const std::string line = text.substr(at, end - at);
      if (line.rfind("CID=", 0) != 0) all.push_back(line);
      at = end + 1;
    }
    return all;
  };
  std::string report;
  std::map<std::string, std::string> both = before;
  both.insert(after.begin(), after.end());
  for (const auto& [name, unused] : both) {
    const auto b = before.find(name);
    const auto a = after.find(name);
    const std::vector<std::string> old = b != before.end() ? lines(b->second) : std::vector<std::string>{};
    const std::vector<std::string> now = a != after.end() ? lines(a->second) : std::vector<std::string>{};
    if (b != before.end() && a != after.end() && old == now) continue;
    report += name + (b == before.end() ? " (new)" : a == after.end() ? " (gone)" : "") + ":\n";
    report += LineChanges(old, now);
  }
  return report;
}

// The lines of two stand states ("[UnitNN]" and "key=value" lines) that
// differ, as "-[UnitNN]key=old" and "+[UnitNN]key=new"; keys for which
// ignore(unit line, key) is true are left out.
template <class Ignore>
std::string StateDifferences(const std::string& before, const std::string& after, Ignore ignore) {
  auto lines = [&ignore](const std::string& text) {
    std::vector<std::string> all;
    std::string unit;
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = std::min(text.find('\n', at), text.size());
      const std::string line = text.substr(at, end - at);
      at = end + 1;
      if (!line.empty() && line[0] == '[') {
        unit = line;
      } else if (!ignore(unit, line.substr(0, line.find('=')))) {
        all.push_back(unit + line);
      }
    }
    return all;
  };
  const std::vector<std::string> old = lines(before);
  const std::vector<std::string> now = lines(after);
  return LineChanges(old, now);
}

// One program run on the kit: the services and the main dialog as main()
// makes them, with the restore run at once.
struct WizardProgram {
  // front: makes a facade the program calls, in front of the production
  // one (none: the program calls that one).
  explicit WizardProgram(std::function<std::unique_ptr<qz::KyrApi>(qz::KyrApi&)> front = {}) {
    if (front) facade = front(kyr);
    env = ProgramEnvironment(facade ? *facade : kyr, ui, app, busy, timers);
    dialog = MainDialogRestoringAtOnce(env, closes, restores);
  }
  // Every message box shown, "caption: text" a line.
  std::string Boxes(std::size_t from = 0) const {
    return qzui::testing::ShownBoxes(recorded.messages, from);
  }
  // Runs the program: Start, then actions while the sheet runs.
  void Run(std::function<void(sundrell::CWizSheet&)> actions) {
    dialog->sheet().SetModalLoop(
        [actions](sundrell::WizardFrame& frame) { actions(static_cast<sundrell::CWizSheet&>(frame)); });
    dialog->OnShowWindow(true);
    dialog->OnStart();
  }

  qz::ProductionKyrApi kyr;
  std::unique_ptr<qz::KyrApi> facade;
  qzui::testing::RecordingServices recorded;
  sundrell::SundrellStringTable strings;
  qzui::Services ui{recorded.messages,  recorded.beeper, recorded.help, recorded.waitCursor,
                    recorded.processes, recorded.clock,  strings,       recorded.timers};
  sundrell::GuardedTimers timers{recorded.timers};
  sundrell::BusyCursor busy{recorded.waitCursor, [] {}};
  sundrell::CSundrellApp app{kyr, strings, recorded.messages};
  sundrell::MainDialogEnvironment env;
  std::unique_ptr<sundrell::CSundrellDlg> dialog;
  int closes = 0;
  int restores = 0;
};

// A kit of one simulated stand with its stand running, below a test
// environment of its own.
class SimulatedKitRig : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    simulated = std::make_unique<qztest::ScriptedKit>(kKitScript, QZ_BIN_PARENT, root, GetParam());
    ASSERT_TRUE(simulated->ok()) << simulated->error();
  }
  std::map<std::string, std::string> Files() const { return KitFiles(root); }
  std::string StandState() const { return simulated->StandState(); }

  qztest::TestEnv env;
  std::string root = env.dir().Path("kit");
  std::unique_ptr<qztest::ScriptedKit> simulated;
};

}  // namespace wiztest
