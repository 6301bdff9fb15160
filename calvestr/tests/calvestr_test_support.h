// Test rig of the configuration editor: a kit root with small configuration
// files, a scripted logical microscope that names them, a port probe with
// chosen ports, recorded UI services and windows.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/kyr_api/testing/fake_kyr_api.h"
#include "app_common/ui/testing/recording_services.h"
#include "calvestr/calvestr.h"
#include "platform/testsupport/temp_kit.h"
#include "platform/testsupport/test_env.h"

namespace calvestr::testing {

// Answers from a fixed set instead of touching real ports. The set is public and read at each
// call, so a test can change it between building the rig and opening the dialog.
class ChosenPorts : public PortProbe {
 public:
  explicit ChosenPorts(std::set<std::string> ports = {"COM1", "COM2", "COM3", "COM4"}) : ports(std::move(ports)) {}
  bool CanOpen(const std::string& portName) override {
    // The name is noted before the answer, so refused ports are logged too, in order of asking and
    // with repeats.
    probed.push_back(portName);
    return ports.count(portName) != 0;
  }
  std::set<std::string> ports;
  std::vector<std::string> probed;
};

// Stands in for the editor's further windows: it opens nothing, keeps the stand name handed to
// each settings call and counts the About calls.
class RecordingWindows : public CalvestrWindows {
 public:
  void RunComSettings(const std::string& standName) override { comSettings.push_back(standName); }
  void RunAbout() override { ++about; }
  std::vector<std::string> comSettings;
  int about = 0;
};

// Physical configuration with three stands and devices of every port kind.
inline constexpr const char* kPhysical = R"([Stand]
S1=KEV Y
S2=UJO2 Y
S3=PLAIN N
S4=GY Y
S5=XJ-SERIES Y

[SKEV]
ServerData=mic\kev.dat

[Lamp1]
NONE=None None N
HAL=KEV Halogen M
[Lamp2]
NONE=None None N
HAL2=KEV Halogen2 M
[Focus]
NONE=None None N
MOT=KEV Motorized M
MOTU=UJO2 Motorized M
[Turret]
NONE=None None N
T7=KEV 7_Holes M
T6=UJO2 6_Holes M
[Turret2]
NONE=None None N
T7B=KEV 7_Holes M
T6B=UJO2 6_Holes M
[Stage]
NONE=None None N
VUD=UNI QZVUD S
PCB=UNI PCStage P
ODD=KEV Oddity X
[Tube]
NONE=None None N
TQZHO=UNI QZHO S
TUB=KEV Tube M
[Tubeoptic]
TOPT=UNI MagChanger N
[Fluomod]
FLU=KEV Reflector M
[Trdiamod]
NONE=None None N
[Photo]
NONE=None None N
PQZHO=UNI QZHO S
WU=UNI QZWU S
[ICTurret]
NONE=None None N
[Autofocus]
NONE=None None N
AF=UNI CameraAF N
)";

// The entries differ on purpose: Turret2 is the bare word None, Tube is empty, Trdiamod and
// ICTurret have a section in kPhysical but no line here, and Lens has a line but no section there.
// Photo is the one entry on COM3, so a probe without COM3 affects that row alone.
inline constexpr const char* kLogical = R"([MicStand]
Stand=S1 COM1

[Configuration]
Lamp1=HAL COM1 1
Lamp2=HAL2 COM1 0
Focus=MOT COM1 1
Turret=T7 COM1 1
Turret2=None
Stage=VUD COM2 0
Tube=
Tubeoptic=TOPT None 0
Fluomod=FLU COM1 0
Photo=WU COM3 0
Autofocus=AF None 0
Lens=OBJ COM1 0
)";

// Reads in binary mode, so line ends are compared byte for byte. A file that cannot be opened
// gives an empty string, the same as an empty file.
inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The members build on each other in the order they are declared: kit needs env, root needs kit,
// and ui and environment refer to members above them. The dialog comes last, so it is destroyed
// before the services it was given.
struct CalvestrRig {
  explicit CalvestrRig(std::string logical = kLogical, std::string physical = kPhysical) {
    kit.WriteFile("kyr.ini", logical);
    kit.WriteFile("phys.ini", physical);
    // The content does not matter; the file gives the kit a mic folder while kev.dat, which [SKEV]
    // names, is still absent.
    kit.WriteFile("mic/readme.txt", "");
    // Each answer has two parts: the return value 1 and the text placed in the output argument
    // dst.
    kyr.On("GetOrviaRootDir").Default(qz::testing::Result(1).Text("dst", root));
    kyr.On("GetOrviaLogConfFile").Default(qz::testing::Result(1).Text("dst", "kyr.ini"));
    kyr.On("GetOrviaPhyConfFile").Default(qz::testing::Result(1).Text("dst", "phys.ini"));
    kyr.On("GetOrviaLang").Default(qz::testing::Result(1).Text("dst", "ENG"));
    kyr.On("SetOrviaLang").Returns(1);
  }

  // Builds the dialog at the first call and returns the same one afterwards. Until then a test can
  // still change the probe's ports, the scripted answers or the files.
  CCalvestrDlg& dlg() {
    if (!dialog) dialog.emplace(kyr, ui, windows, environment);
    return *dialog;
  }
  // Runs OnInitDialog at every call, so a test calls it once per rig and then uses dlg(), view()
  // or row().
  CCalvestrDlg& Open() {
    dlg().OnInitDialog();
    return dlg();
  }
  qzui::ControlView& view() { return dlg().view(); }
  ComponentRow& row(int index) { return dlg().row(index); }
  // Reads the disk anew each time, which lets a scripted call look at the file while the dialog is
  // still at work.
  std::string Logical() const { return ReadText(kit.root() + "/kyr.ini"); }
  // The [Configuration] line of a component as written.
  std::string Line(const std::string& key) const {
    std::istringstream in(Logical());
    std::string line;
    // The "=" belongs to the match: without it, "Turret" would also accept the line of Turret2.
    // The first match in the file wins, whatever its section, and "<missing>" keeps an absent line
    // apart from an empty entry such as "Tube=".
    while (std::getline(in, line))
      if (line.rfind(key + "=", 0) == 0) return line;
    return "<missing>";
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& box : recorded.messages.shown) texts.push_back(box.text);
    return texts;
  }
  // Uses the optional directly, because a const method cannot build the dialog through dlg(). The
  // dialog must exist before this or Selected is called.
  std::vector<std::string> Items(qzui::ControlId id) const {
    std::vector<std::string> items;
    for (int i = 0; i < dialog->view().Count(id); ++i) items.push_back(dialog->view().ItemText(id, i));
    return items;
  }
  std::string Selected(qzui::ControlId id) const {
    const int i = dialog->view().CurSel(id);
    return i < 0 ? "<none>" : dialog->view().ItemText(id, i);
  }
  void Choose(qzui::ControlId list, const std::string& text) {
    const int i = dialog->view().FindStringExact(list, -1, text);
    // A failed ASSERT leaves this helper only. The calling test goes on, with the selection
    // unchanged.
    ASSERT_GE(i, 0) << text;
    dialog->view().UserSelect(list, i);
  }

  qztest::TestEnv env;
  qztest::TempKit kit{env.dir().path()};
  std::string root = kit.root();
  qz::testing::FakeKyrApi kyr;
  qzui::testing::RecordingServices recorded;
  CalvestrStringTable strings;
  qzui::Services ui{recorded.messages, recorded.beeper,  recorded.help, recorded.waitCursor,
                    recorded.processes, recorded.clock, strings,       recorded.timers};
  ChosenPorts probe;
  RecordingWindows windows;
  // Holds the address of probe, not a copy, so later changes to probe.ports reach the dialog.
  CalvestrEnvironment environment{&probe, nullptr, std::string(), qzapp::ProgramVersion{true, 1, 2, 3, 4}, {}};
  std::optional<CCalvestrDlg> dialog;
};

// The editor's dialog over the real logical microscope (a kit the test
// sets up), with recorded services and windows and COM1 and COM2 to offer.
struct EditorOnARealKit {
  qz::ProductionKyrApi kyr;
  qzui::testing::RecordingServices recorded;
  CalvestrStringTable strings;
  qzui::Services ui{recorded.messages, recorded.beeper,  recorded.help, recorded.waitCursor,
                    recorded.processes, recorded.clock, strings,       recorded.timers};
  // Two ports instead of the four that ChosenPorts offers by default.
  ChosenPorts probe{{"COM1", "COM2"}};
  RecordingWindows windows;
  // Built together with the struct, unlike the rig's dialog, but not yet initialised: the test
  // calls OnInitDialog itself once its kit is ready.
  CCalvestrDlg dlg{kyr, ui, windows, CalvestrEnvironment{&probe, nullptr, "", {}, {}}};
};

}  // namespace calvestr::testing
