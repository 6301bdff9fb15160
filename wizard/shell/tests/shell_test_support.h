// Test rig of the wizard's program: the stand model's rig, the guarded
// timers and busy cursor, and a sheet on a stand whose type and components
// a test sets directly.
#pragma once

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/testsupport/temp_dir.h"
#include "wizard/shell/busy_cursor.h"
#include "wizard/shell/main_dialog.h"
#include "wizard/shell/tests/program_environment.h"
#include "wizard/shell/wizard_sheet.h"
#include "wizard/tests/wizard_test_support.h"

namespace wiztest {

// One exit for SetTube; its place in the vector, not its name, picks the tube's exit record.
struct TubeExitSpec {
  std::string name;
  std::string exitType;
};

// Gives a non-null pointer that differs for each n (n = 1 gives 0x1001), enough for null checks
// and comparisons. No object lies behind it, so it must not be dereferenced.
template <class H>
H* FakeHandle(int n) {
  return reinterpret_cast<H*>(static_cast<std::uintptr_t>(0x1000 + n));
}

// The constructor body runs after sheet is built, so the links are not yet assigned while the
// sheet's own constructor runs. The cursor callback captures this and the links hold addresses of
// members, so a rig must stay where it was made.
struct ShellRig : WizardRig {
  ShellRig() {
    links.stand = &stand;
    links.ui = &ui;
    links.timers = &timers;
    links.busy = &busy;
    links.centreCursorOn = [this](qzui::ControlId id) { cursorCentredOn.push_back(id); };
    sheet.SetStand(&stand);
  }

  // A stand of that type with the components named (slot names), without
  // opening the logical microscope.
  void SetStand(int type, const std::set<std::string>& slots, bool micOpen = true) {
    stand.standType = type;
    stand.turret.stand = stand.fDrive.stand = stand.fluoModule.stand = stand.lamp.stand = &stand;
    stand.top.stand = stand.tube.stand = stand.stage.stand = stand.icTurret.stand = &stand;
    // With micOpen false only this handle is null; the component handles below still follow slots.
    stand.micHandle = micOpen ? static_cast<KyrHandle*>(FakeKyrApi::Handle(10)) : nullptr;
    // Names match exactly, case included: "TubeOptic" would silently leave the "Tubeoptic" handle
    // null.
    auto has = [&](const char* s) { return slots.count(s) != 0; };
    stand.turretHandle = has("Turret") ? FakeHandle<TurHandle>(1) : nullptr;
    stand.focusHandle = has("Focus") ? FakeHandle<ZdrHandle>(2) : nullptr;
    stand.stageHandle = has("Stage") ? FakeHandle<StgHandle>(3) : nullptr;
    stand.lamp1Handle = has("Lamp1") ? FakeHandle<LmpHandle>(4) : nullptr;
    stand.tubeHandle = has("Tube") ? FakeHandle<TubHandle>(5) : nullptr;
    stand.tubeOpticHandle = has("Tubeoptic") ? FakeHandle<TopHandle>(6) : nullptr;
    stand.trdiamodHandle = has("Trdiamod") ? FakeHandle<TrdHandle>(7) : nullptr;
    stand.fluomodHandle = has("Fluomod") ? FakeHandle<FloHandle>(8) : nullptr;
    stand.icTurretHandle = has("ICTurret") ? FakeHandle<IctHandle>(9) : nullptr;
  }

  void SetTube(int tubeType, const std::vector<TubeExitSpec>& exits, const std::vector<int>& tops) {
    stand.tube.tubeType = tubeType;
    stand.tube.topChoiceSelection = tops;
    // Every record is reset, so a second call leaves nothing of the first. With two exits given,
    // records 0 and 1 get inUse = 1 and the rest stay at their defaults, yet all pointers in
    // currentExits are set. Exits beyond kMaxTubeExits are dropped.
    for (std::size_t i = 0; i < sundrell::kMaxTubeExits; ++i) {
      sundrell::CTubeExit& e = stand.tube.exitRecords[i];
      e = sundrell::CTubeExit{};
      if (i < exits.size()) {
        e.name = exits[i].name;
        e.exitType = exits[i].exitType;
        e.inUse = 1;
      }
      stand.tube.currentExits[i] = &e;
    }
  }

  // The logical configuration serves "Trdiamod" by the server given.
  void ServeTrdiamodBy(const std::string& server) {
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // test reads it. Its folder and name must match the two answers below.
    std::ofstream(dir.Path("kyr.ini")) << "[Configuration]\nTrdiamod=" << server << " COM1 1\n";
    kyr.On("GetOrviaRootDir").Default(Result(1).Text("dst", dir.path()));
    kyr.On("GetOrviaLogConfFile").Default(Result(1).Text("dst", "kyr.ini"));
  }

  qztest::TempDir dir;
  sundrell::GuardedTimers timers{recorded.timers};
  std::vector<std::string> discards;
  sundrell::BusyCursor busy{recorded.waitCursor, [this] { discards.push_back("discard"); }};
  std::vector<qzui::ControlId> cursorCentredOn;
  sundrell::ComponentWindowLinks links;
  // Declared last, so it is destroyed before the links, busy cursor and timers it is wired to.
  sundrell::CWizSheet sheet{links, "C:\\QZ\\mic\\WizEng.hlp"};
};

// A main dialog on the scripted stand; the restore runs at once.
struct MainRig : ShellRig {
  MainRig() {
    kyr.On("GetOrviaLang").Default(Result(1).Text("dst", "ENG"));
    env = ProgramEnvironment(kyr, ui, app, busy, timers);
    dlg = MainDialogRestoringAtOnce(env, closes, restores);
  }
  // The sheet's user actions while it runs.
  void WhileSheetRuns(std::function<void(sundrell::CWizSheet&)> actions) {
    // This is the dialog's own sheet, not the rig's member sheet, which the environment never
    // receives.
    dlg->sheet().SetModalLoop([actions](sundrell::WizardFrame& f) { actions(static_cast<sundrell::CWizSheet&>(f)); });
  }
  // Texts in the order shown; boxes with another caption are skipped.
  std::vector<std::string> Questions() const {
    std::vector<std::string> out;
    for (const auto& box : recorded.messages.shown)
      if (box.caption == "SETUP interrupted") out.push_back(box.text);
    return out;
  }

  sundrell::CSundrellApp app{kyr, strings, recorded.messages};
  sundrell::MainDialogEnvironment env;
  // Null until the constructor body makes it, after app and env exist.
  std::unique_ptr<sundrell::CSundrellDlg> dlg;
  int closes = 0;
  int restores = 0;
};

}  // namespace wiztest
