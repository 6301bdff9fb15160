// Test rig of the stand model: a scripted logical microscope (the tokenizer
// passed through to the real utility library), recorded UI services with
// the wizard's string table, a recording main dialog and change-objective
// prompt, and helpers that script stands and objective data.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/kyr_api/testing/fake_kyr_api.h"
#include "app_common/ui/testing/recording_services.h"
#include "wizard/wizard_model.h"

namespace wiztest {

using qz::testing::Failure;
using qz::testing::FakeCall;
using qz::testing::FakeKyrApi;
using qz::testing::FakeOutcome;
using qz::testing::Result;

class RecordingMainDialog : public sundrell::WizardMainDialog {
 public:
  bool IsVisible() const override { return visible; }
  void ShowProgress(const std::string& text, int percent) override {
    events.push_back(std::to_string(percent) + " " + text);
  }
  void SetMicroscopeText(const std::string& text) override { events.push_back("microscope " + text); }
  void CloseMainWindow() override { events.push_back("close"); }
  bool visible = true;
  std::vector<std::string> events;
};

class RecordingPrompt : public sundrell::ChangeObjectivePrompt {
 public:
  explicit RecordingPrompt(std::vector<std::string>& log) : log_(log) {}
  void SetNosepiece(void* turret) override { log_.push_back(turret != nullptr ? "nosepiece" : "no nosepiece"); }
  void ShowRequest(int position) override { log_.push_back("show " + std::to_string(position)); }
  void Hide() override { log_.push_back("hide"); }

 private:
  std::vector<std::string>& log_;
};

inline const std::set<std::string>& AllSlots() {
  static const std::set<std::string> slots{"Turret", "Focus",     "Stage",    "Lamp1",   "Lamp2",   "Lens",
                                           "Tube",   "Tubeoptic", "Trdiamod", "Fluomod", "ICTurret"};
  return slots;
}

// Objective data per position (1-based) and key; keys not given read -1.
using ObjectiveTable = std::map<int, std::map<std::string, int>>;

struct WizardRig {
  WizardRig() {
    kyr.PassThrough(production, qz::testing::kPureHelperFunctions);
    stand.SetMainDialog(&dialog);
    stand.SetChangeObjectivePromptFactory([this] {
      ++promptsMade;
      return std::make_unique<RecordingPrompt>(promptLog);
    });
  }

  // The logical microscope opens with a stand of that name and the slots
  // given; every other slot is not configured (error 37).
  void ScriptStand(const std::string& standName, const std::set<std::string>& slots = AllSlots()) {
    kyr.On("KyrOpn").Returns(FakeKyrApi::Handle(10));
    kyr.On("KyrGetStandName").Default(Result(1).Text("buf", standName));
    kyr.On("KyrGetComponentHandle").Handle([slots](const FakeCall& call) {
      const std::string& slot = call.Arg("name");
      if (slots.count(slot) == 0) return Failure(10, 3, 37, "not configured");
      int n = 20;
      for (const std::string& s : AllSlots()) {
        if (s == slot) break;
        ++n;
      }
      return Result(FakeKyrApi::Handle(n));
    });
  }

  // Opens the model on a stand of that name, then forgets the calls and
  // boxes of the opening.
  void Open(const std::string& standName, const std::set<std::string>& slots = AllSlots()) {
    ScriptStand(standName, slots);
    ASSERT_TRUE(stand.Init());
    kyr.ClearCalls();
    recorded.messages.shown.clear();
    dialog.events.clear();
  }

  // TurGetLensPosData answers from the table (data set and all).
  void ScriptObjectives(const ObjectiveTable& table) {
    objectives = table;
    kyr.On("TurGetLensPosData").Handle([this](const FakeCall& call) {
      const int position = static_cast<int>(call.IntArg("position"));
      const std::string& key = call.Arg("key");
      int value = -1;
      auto row = objectives.find(position);
      if (row != objectives.end()) {
        auto cell = row->second.find(key);
        if (cell != row->second.end()) value = cell->second;
      }
      return Result(1).Out("value", value);
    });
  }

  // The calls to one function as "arg arg ..." lines (handles and
  // out-parameters left out).
  std::vector<std::string> Calls(const std::string& function) const {
    std::vector<std::string> lines;
    for (const FakeCall& call : kyr.CallsTo(function)) lines.push_back(Line(call, false));
    return lines;
  }

  // Every call among the functions given, each "Function arg arg ...".
  std::vector<std::string> CallsAmong(const std::set<std::string>& functions) const {
    std::vector<std::string> lines;
    for (const FakeCall& call : kyr.calls())
      if (functions.count(call.function) != 0) lines.push_back(Line(call, true));
    return lines;
  }

  // Every call of the facade in order, each "Function arg arg ..."; the
  // report of a failed call shows as its "KyrGetLastError".
  std::vector<std::string> CallLog() const {
    std::vector<std::string> lines;
    for (const FakeCall& call : kyr.calls()) lines.push_back(Line(call, true));
    return lines;
  }

  static std::string Line(const FakeCall& call, bool withName) {
    std::string line = withName ? call.function : std::string();
    for (const auto& arg : call.args) {
      if (arg.text == "<out>" || arg.text.rfind("0x", 0) == 0 || arg.text == "null") continue;
      if (!line.empty()) line += ' ';
      line += arg.text;
    }
    return line;
  }

  std::vector<qzui::MessageRequest>& boxes() { return recorded.messages.shown; }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : recorded.messages.shown) texts.push_back(box.caption + ": " + box.text);
    return texts;
  }

  qz::ProductionKyrApi production;
  FakeKyrApi kyr;
  qzui::testing::RecordingServices recorded;
  sundrell::SundrellStringTable strings;
  qzui::Services ui{recorded.messages,  recorded.beeper, recorded.help, recorded.waitCursor,
                    recorded.processes, recorded.clock,  strings,       recorded.timers};
  RecordingMainDialog dialog;
  sundrell::CStand stand{kyr, ui};
  ObjectiveTable objectives;
  std::vector<std::string> promptLog;
  int promptsMade = 0;
};

}  // namespace wiztest
