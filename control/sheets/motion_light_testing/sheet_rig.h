// A connection on the scripted logical microscope, with recorded services
// and user settings in a temporary directory, for the sheets' page tests.
#pragma once

#include <string>

#include "control/shell/tests/shell_test_support.h"

namespace pelvoran::testing {

struct SheetRig {
  SheetRig() : settings(ui, dir.Path("micini.dat")) {
    kyr.PassThrough(production, qz::testing::kPureHelperFunctions);
    session.stand = FakeKyrApi::Handle<KyrHandle>(1);
    links = SheetLinks{&settings, &session, nullptr, nullptr};
  }
  ~SheetRig() { EXPECT_EQ(recorded.messages.withoutIcon, "") << "boxes without an icon"; }
  int Calls(const char* function) const { return kyr.CallCount(function); }

  qz::ProductionKyrApi production;
  FakeKyrApi kyr;
  qzui::testing::RecordingServices recorded;
  ControlStringTable strings;
  qzui::Services ui{recorded.messages, recorded.beeper,  recorded.help, recorded.waitCursor,
                    recorded.processes, recorded.clock, strings,       recorded.timers};
  struct NoDialogs : ConnectionDialogs {
    void ShowStageDipSwitchWarning() override {}
  } dialogs;
  CMicSession session{kyr, ui, dialogs};
  qztest::TempDir dir;
  CMICINIdata settings;
  SheetLinks links;
};

}  // namespace pelvoran::testing
