// Test rig of the tube sheet and dialogs: a connection on the fake logical
// microscope with recorded services, the program's strings, user settings in
// a temporary file and the stand setup data.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "control_strings.h"
#include "fake_kyr_api.h"
#include "mic_session.h"
#include "production_kyr_api.h"
#include "recording_services.h"
#include "sheet_hooks.h"
#include "stand_setup_data.h"
#include "temp_dir.h"
#include "user_settings.h"

namespace pelvoran::testing {

using qz::testing::FakeCall;
using qz::testing::FakeKyrApi;
using qz::testing::Failure;
using qz::testing::Result;

class TubeRig : public ConnectionDialogs {
 public:
  TubeRig() {
    session.stand = FakeKyrApi::Handle<KyrHandle>(1);
    session.tube = FakeKyrApi::Handle<TubHandle>(2);
    session.tubeOptic = FakeKyrApi::Handle<TopHandle>(3);
    session.turret = FakeKyrApi::Handle<TurHandle>(4);
    kyr.On("KyrGetStandAckMode").Returns(1);
    kyr.On("TubGetHardwareMode").Returns(1);
    kyr.PassThrough(production, qz::testing::kPureHelperFunctions);
  }
  void ShowStageDipSwitchWarning() override {}

  SheetLinks Links() { return SheetLinks{&settings, &session, &setupData, nullptr}; }

  // The calls since the last Clear, one line each: the function and its
  // number and text arguments (handles, buffers and sizes left out).
  std::vector<std::string> Calls(const std::vector<std::string>& only = {}) const {
    std::vector<std::string> lines;
    for (const FakeCall& call : kyr.calls()) {
      if (!only.empty() && std::find(only.begin(), only.end(), call.function) == only.end()) continue;
      std::string line = call.function;
      for (const auto& arg : call.args) {
        if (arg.text == "<out>" || arg.name == "handle" || arg.name == "buf" || arg.name == "size" ||
            arg.name == "component" || arg.name == "flo")
          continue;
        line += " " + arg.text;
      }
      lines.push_back(line);
    }
    return lines;
  }
  void Clear() { kyr.ClearCalls(); }
  int Reports() const { return static_cast<int>(recorded.messages.shown.size()); }

  // Named data of the tube's data file (exit, adapter and chip values)
  // served through the fake, keyed by (name, field).
  void ServeTubeData() {
    const auto get = [this](const FakeCall& call) {
      auto it = tubeData.find({call.Arg("name"), call.Arg("field")});
      if (it == tubeData.end()) return Failure(7, 3, 20, "unknown").Text("buf", "Undefined");
      return Result(1).Text("buf", it->second);
    };
    const auto set = [this](const FakeCall& call) {
      tubeData[{call.Arg("name"), call.Arg("field")}] = call.Arg("value");
      return Result(1);
    };
    kyr.On("TubGetExitData").Handle(get);
    kyr.On("TubGetConstAdapterData").Handle(get);
    kyr.On("TubGetChipData").Handle(get);
    kyr.On("TubSetExitData").Handle(set);
    kyr.On("TubSetConstAdapterData").Handle(set);
    kyr.On("TubSetChipData").Handle(set);
  }
  std::map<std::pair<std::string, std::string>, std::string> tubeData;

  qz::ProductionKyrApi production;
  FakeKyrApi kyr;
  qzui::testing::RecordingServices recorded;
  ControlStringTable strings;
  qzui::Services ui{recorded.messages, recorded.beeper,  recorded.help, recorded.waitCursor,
                    recorded.processes, recorded.clock, strings,       recorded.timers};
  CMicSession session{kyr, ui, *this};
  qztest::TempDir dir;
  CMICINIdata settings{ui, dir.Path("micini.dat")};
  CStandSetupData setupData{session};
};

}  // namespace pelvoran::testing
