// Base of the sheets' test rigs: a connection on the fake logical microscope
// with recorded services, the program's strings, user settings in a
// temporary file and the stand setup data.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/kyr_api/testing/fake_kyr_api.h"
#include "app_common/ui/testing/recording_services.h"
#include "control/control_strings.h"
#include "control/mic_session.h"
#include "control/shell/sheet_hooks.h"
#include "control/stand_setup_data.h"
#include "control/user_settings.h"
#include "platform/testsupport/temp_dir.h"

namespace pelvoran::testing {

using qz::testing::FakeCall;
using qz::testing::FakeKyrApi;
using qz::testing::Failure;
using qz::testing::Result;

class NoDialogs : public ConnectionDialogs {
 public:
  void ShowStageDipSwitchWarning() override {}
};

class SessionRig {
 public:
  // The user settings start from the program's defaults, as with no micini.dat.
  SessionRig() { settings.SetDefaults(); }
  ~SessionRig() { EXPECT_EQ(recorded.messages.withoutIcon, "") << "boxes without an icon"; }
  SheetLinks Links() { return SheetLinks{&settings, &session, &setupData, nullptr}; }
  void Clear() { kyr.ClearCalls(); }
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

 protected:
  // The calls since the last Clear (of the functions in only, when given),
  // one line each: the function and its arguments but out-parameters and
  // the arguments named in skipped.
  std::vector<std::string> CallLines(const std::vector<std::string>& only,
                                     std::initializer_list<const char*> skipped) const {
    std::vector<std::string> lines;
    for (const FakeCall& call : kyr.calls()) {
      if (!only.empty() && std::find(only.begin(), only.end(), call.function) == only.end()) continue;
      std::string line = call.function;
      for (const auto& arg : call.args) {
        if (arg.text == "<out>" ||
            std::any_of(skipped.begin(), skipped.end(), [&](const char* name) { return arg.name == name; }))
          continue;
        line += " " + arg.text;
      }
      lines.push_back(line);
    }
    return lines;
  }
};

// The program's objects on the kit the registry points at, as the main dialog
// makes them: the real logical microscope behind the recorded calls, the
// microscope opened and the stand setup data loaded; closed at the end.
class KitSessionRig : public SessionRig {
 public:
  KitSessionRig() {
    kyr.PassThrough(production, FakeKyrApi::FunctionNames());
    opened = session.Open();
    if (opened == 1) setupData.Load();
  }
  ~KitSessionRig() {
    if (session.stand == nullptr) return;
    std::uint32_t err = 0;
    production.KyrClo(session.stand, &err);
  }

  // What opening the microscope gave (1: opened).
  int opened = 0;
};

}  // namespace pelvoran::testing
