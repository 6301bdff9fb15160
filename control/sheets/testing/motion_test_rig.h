// Test rig of the focus and nosepiece sheets: a connection on the fake
// logical microscope with recorded services, the program's strings, user
// settings in a temporary file and the stand setup data.
#pragma once

#include <gtest/gtest.h>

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

class NoDialogs : public ConnectionDialogs {
 public:
  void ShowStageDipSwitchWarning() override {}
};

class MotionRig {
 public:
  MotionRig() {
    session.stand = FakeKyrApi::Handle<KyrHandle>(1);
    session.focus = FakeKyrApi::Handle<ZdrHandle>(2);
    session.turret = FakeKyrApi::Handle<TurHandle>(3);
    kyr.On("KyrGetStandAckMode").Returns(1);
    kyr.On("ZdrGetHardwareMode").Returns(1);
    kyr.On("TurGetHardwareMode").Returns(1);
  }

  SheetLinks Links() { return SheetLinks{&settings, &session, &setupData, nullptr}; }

  // The calls since the last Clear, one line each: the function and its
  // number and text arguments (handles, buffers and out-parameters left out).
  std::vector<std::string> Calls(const std::vector<std::string>& only = {}) const {
    std::vector<std::string> lines;
    for (const FakeCall& call : kyr.calls()) {
      if (!only.empty() && std::find(only.begin(), only.end(), call.function) == only.end()) continue;
      std::string line = call.function;
      for (const auto& arg : call.args) {
        if (arg.text == "<out>" || arg.name == "handle" || arg.name == "zdr" || arg.name == "tur" ||
            arg.name == "ict" || arg.name == "trd" || arg.name == "lens" || arg.name == "buf" ||
            arg.name == "size" || arg.name == "kyr" || arg.name == "lamp")
          continue;
        line += " " + arg.text;
      }
      lines.push_back(line);
    }
    return lines;
  }
  void Clear() { kyr.ClearCalls(); }
  // The stand's objective data per (hole, key), read and written through
  // TurGetLensPosData and TurSetLensPosData; unknown keys read 0.
  void ServeObjectiveData() {
    kyr.On("TurGetLensPosData").Handle([this](const FakeCall& call) {
      auto it = standData.find({static_cast<int>(call.IntArg("position")), call.Arg("key")});
      return Result(2).Out("value", it == standData.end() ? 0 : it->second);
    });
    kyr.On("TurSetLensPosData").Handle([this](const FakeCall& call) {
      standData[{static_cast<int>(call.IntArg("position")), call.Arg("key")}] =
          static_cast<int>(call.IntArg("value"));
      return Result(1);
    });
  }
  std::map<std::pair<int, std::string>, int> standData;
  // Error boxes shown so far.
  int Reports() const { return static_cast<int>(recorded.messages.shown.size()); }

  qz::ProductionKyrApi production;
  FakeKyrApi kyr;
  qzui::testing::RecordingServices recorded;
  ControlStringTable strings;
  qzui::Services ui{recorded.messages, recorded.beeper,  recorded.help, recorded.waitCursor,
                    recorded.processes, recorded.clock, strings,       recorded.timers};
  NoDialogs dialogs;
  CMicSession session{kyr, ui, dialogs};
  qztest::TempDir dir;
  CMICINIdata settings{ui, dir.Path("micini.dat")};
  CStandSetupData setupData{session};
};

}  // namespace pelvoran::testing
