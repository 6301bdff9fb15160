// Test rig of Sarvik: the stereo stand's units as the pass-through sees
// them (hand units 71 and 61, zoom unit 60), scripted on the fake logical
// microscope, and recorded UI services.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app_common/kyr_api/testing/fake_kyr_api.h"
#include "app_common/ui/string_tables.h"
#include "app_common/ui/testing/recording_services.h"
#include "stereo_control/sarvik.h"

namespace sarvik::testing {

using qz::testing::FakeCall;
using qz::testing::FakeKyrApi;
using qz::testing::FakeOutcome;
using qz::testing::Failure;
using qz::testing::Result;

// The units behind the pass-through.
struct StereoUnits {
  std::string focusHandId = " ORVIA BUJ 2.1";
  std::string zoomHandId = " ORVIA BUJ 2.1";
  std::string zoomId = " ORVIA XJ16A";
  // Keyed by the recall command, not the store command: a test that presets stored[71045] fills
  // the memory that 71040 writes and 71045 reads. A key that is absent means an empty memory.
  std::map<int, std::int64_t> stored;  // 71041..71049, 61041..
  int zoomPos = 1000;
  int upper = 8000;
  int lower = 800;
  int listFactor = 1000;
  int objective = 1000;
  int extraFlag = 0;
  // Holds whole codes such as 60032, so failing one command leaves the unit's other commands
  // working.
  std::set<int> failing;  // commands whose exchange fails
  std::vector<std::string> sent;  // "60030 1500", "60032", ...

  FakeOutcome Answer(const FakeCall& call) {
    const int code = std::stoi(call.Arg("command"));
    const std::string params = call.Arg("params");
    sent.push_back(call.Arg("command") + (params == "null" ? "" : " " + params));
    // The command is already in sent at this point, so a test can see the attempt. Returning here
    // keeps a failed store or move from changing any state.
    if (failing.count(code) != 0) return Failure(10, 1, 514, "No connection possible with device.").Returns(0);
    // A missing parameter counts as 0, so 60030 sent without one puts the zoom at 0.
    const std::int64_t p = params == "null" ? 0 : std::stoll(params);
    // 71045 splits into unit 71 and command 45.
    const int unit = code / 1000, cmd = code % 1000;
    std::string answer;
    if (unit == 71 || unit == 61) {
      if (cmd == 1) answer = unit == 71 ? focusHandId : zoomHandId;
      // The shift by 5 files the value under its recall command: 71040 with 1500 sets
      // stored[71045], and 71044 sets stored[71049].
      if (cmd >= 40 && cmd <= 44) stored[unit * 1000 + cmd + 5] = p;
      if (cmd >= 45 && cmd <= 49) {
        const auto it = stored.find(code);
        // An empty memory answers the largest 32-bit number, which AnswerNumber passes on
        // unchanged. The leading blank is skipped by that conversion.
        answer = " " + std::to_string(it == stored.end() ? 2147483647 : it->second);
      }
    } else if (unit == 60) {
      // Moves are kept as given, without a check against lower and upper, so a test sees exactly
      // what the dialog sent.
      switch (cmd) {
        case 1: answer = zoomId; break;
        case 30: zoomPos = static_cast<int>(p); break;
        case 32: answer = " " + std::to_string(zoomPos); break;
        case 38: answer = " " + std::to_string(upper); break;
        case 39: answer = " " + std::to_string(lower); break;
        case 41: answer = " " + std::to_string(listFactor); break;
        case 42: objective = static_cast<int>(p); break;
        case 43: answer = " " + std::to_string(objective); break;
        case 96: answer = " " + std::to_string(extraFlag); break;
        default: break;
      }
    }
    // Stores, moves and unknown commands succeed with an empty text, which AnswerNumber reads as
    // 0.
    return Result(1).Text("answer", answer);
  }

  // The handler keeps a pointer to this object, so it must stay at its address for as long as kyr
  // can be called.
  void Attach(FakeKyrApi& kyr) {
    kyr.On("KyrByPass").Handle([this](const FakeCall& call) { return Answer(call); });
  }
};

// A stereo stand: focus "ORVIA BOQ 31/34", zoom "ORVIA XJ16A", a turret
// with two positions; the kit names the ports of the stand and its focus
// (none unless a test gives them).
struct SarvikRig {
  // The handlers read the rig's fields at the time of each call, so a test may change a port,
  // focusPos or lensMag after construction. They capture this, so a copied rig would still answer
  // from the original.
  SarvikRig() {
    units.Attach(kyr);
    kyr.On("KyrGetPortName").Handle([this](const FakeCall& call) {
      return Result(1).Text("buf", call.Arg("name") == "Focus" ? focusPort : std::string("None"));
    });
    kyr.On("GetKyrStandPort").Handle([this](const FakeCall&) { return Result(1).Text("dst", standPort); });
    kyr.On("KyrOpn").Returns(static_cast<const void*>(FakeKyrApi::Handle(1)));
    // Handle 1 is the microscope; the focus gets 2, the tube optic 3 and any other component 4,
    // which keeps them apart in recorded calls.
    kyr.On("KyrGetComponentHandle").Handle([](const FakeCall& call) {
      const std::string& name = call.Arg("name");
      return Result(FakeKyrApi::Handle(name == "Focus" ? 2 : name == "Tubeoptic" ? 3 : 4));
    });
    kyr.On("ZdrGetDescription").Default(FakeOutcome().Text("buf", "ORVIA BOQ 31/34 V1.0"));
    kyr.On("TopGetDescription").Default(FakeOutcome().Text("buf", "ORVIA XJ16A"));
    kyr.On("TurGetDescription").Default(FakeOutcome().Text("buf", "Nosepiece 2 positions"));
    kyr.On("TurGetPos").Returns(1);
    // A position without an entry is added with 0 by the map's operator[].
    kyr.On("TurGetLensPosData").Handle([this](const FakeCall& call) {
      return Result(1).Out("value", lensMag[static_cast<int>(call.IntArg("position"))]);
    });
    // What the dialog writes here is what the next read returns, also for a dialog opened later on
    // the same rig.
    kyr.On("TurSetLensPosData").Handle([this](const FakeCall& call) {
      lensMag[static_cast<int>(call.IntArg("position"))] = static_cast<int>(call.IntArg("value"));
      return Result(1);
    });
    kyr.On("ZdrGetPos").Handle([this](const FakeCall&) { return Result(focusPos); });
  }

  // Calling it again destroys the present dialog and builds a new one on the same units and lens
  // data, which plays a restart of the program.
  CSarvikDlg& Open() {
    dialog.emplace(kyr, ui);
    dialog->OnInitDialog();
    return *dialog;
  }
  // Valid only after Open, as are view and the helpers built on it: until then the optional is
  // empty and must not be dereferenced.
  CSarvikDlg& dlg() { return *dialog; }
  qzui::ControlView& view() { return dialog->view(); }
  bool Tick() { return recorded.timers.Fire(CSarvikDlg::kDialogId, CSarvikDlg::kTimerId); }
  // One line per call, its arguments joined by blanks in call order. An empty argument at the
  // start leaves no blank behind.
  std::vector<std::string> Calls(const char* function) const {
    std::vector<std::string> calls;
    for (const auto& c : kyr.CallsTo(function)) {
      std::string line;
      for (const auto& a : c.args) line += (line.empty() ? "" : " ") + a.text;
      calls.push_back(line);
    }
    return calls;
  }
  std::vector<std::string> Items(qzui::ControlId id) {
    std::vector<std::string> items;
    for (int i = 0; i < view().Count(id); ++i) items.push_back(view().ItemText(id, i));
    return items;
  }
  std::string Selected(qzui::ControlId id) {
    const int i = view().CurSel(id);
    return i < 0 ? "<none>" : view().ItemText(id, i);
  }

  std::string focusPort = "None";
  std::string standPort = "None";
  FakeKyrApi kyr;
  StereoUnits units;
  std::map<int, int> lensMag{{1, 1}, {2, 3}};  // 1.00 and 1.60
  std::int32_t focusPos = 1200;
  qzui::testing::RecordingServices recorded;
  // Built from recorded, which therefore has to be declared above it.
  qzui::Services ui = recorded.view();
  // Declared last so that it is destroyed first, while the fake microscope, the units and the
  // recorded services still exist.
  std::optional<CSarvikDlg> dialog;
};

}  // namespace sarvik::testing
