// The main dialog's buttons and menu command, the services it gives the
// sheets, and its shutdown.
#include <gtest/gtest.h>

#include "control/shell/tests/shell_test_support.h"

namespace {

using namespace pelvoran;
using namespace pelvoran::testing;

// Fixture that drives the dialog through ShellRig. Clicks go in through the dialog's view, and
// their effects are read back from three places: the log shared by the fake sheets, engine and
// host, the fake microscope's call list, and the dialog's own flags. TakeLog empties the log as it
// returns it, so an expectation covers only what happened since the one before. Start has to run
// before Click, which uses rig.dlg.
class CommandsTest : public ::testing::Test {
 protected:
  void Start(const char* stand = "KEV2") {
    StandScript s;
    s.name = stand;
    ASSERT_EQ(rig.Start(s), 1);
    // What start-up logged and asked of the microscope is dropped here, so that exact comparisons
    // in the tests see the test's own actions alone.
    rig.TakeLog();
    rig.kyr.ClearCalls();
  }
  void Click(qzui::ControlId id) { rig.dlg->view().UserClick(id); }

  ShellRig rig;
};

TEST_F(CommandsTest, ComponentButtonsToggleTheirSheetsAndShownFlags) {
  Start();
  CTest1Dlg& d = *rig.dlg;
  struct Case {
    qzui::ControlId button;
    ComponentSheet* sheet;
    int* flag;
  };
  // The table is built after Start because it takes addresses inside the running dialog. The
  // autofocus row has no flag to compare, hence the null checks in the loop.
  const Case cases[] = {
      {mainids::kFocusButton, rig.factory.focus, &d.focusSheetShown},
      {mainids::kLampButton, rig.factory.lamp, &d.lampSheetShown},
      {mainids::kNosepieceButton, rig.factory.nosepiece, &d.nosepieceSheetShown},
      {mainids::kStageButton, rig.factory.stage, &d.stageSheetShown},
      {mainids::kTubeButton, rig.factory.tube, &d.tubeSheetShown},
      {mainids::kTransmittedLightButton, rig.factory.trd, &d.transmittedLightSheetShown},
      {mainids::kFluorescenceButton, rig.factory.fluo, &d.fluorescenceSheetShown},
      {mainids::kAutofocusButton, rig.factory.autofocus, nullptr},
  };
  for (const Case& c : cases) {
    Click(c.button);
    EXPECT_TRUE(c.sheet->IsVisible()) << c.button;
    if (c.flag != nullptr) {
      EXPECT_EQ(*c.flag, 1) << c.button;
    }
    Click(c.button);
    EXPECT_FALSE(c.sheet->IsVisible()) << c.button;
    if (c.flag != nullptr) {
      EXPECT_EQ(*c.flag, 0) << c.button;
    }
    // The third click shows the sheet again, so that the close box acts on a visible sheet and a
    // flag that is 1.
    Click(c.button);
    c.sheet->sheet().Close();  // the close box only hides and clears the flag
    EXPECT_FALSE(c.sheet->IsVisible()) << c.button;
    EXPECT_TRUE(c.sheet->IsCreated()) << c.button;
    if (c.flag != nullptr) {
      EXPECT_EQ(*c.flag, 0) << c.button;
    }
  }
  Click(mainids::kTubeOpticButton);
  EXPECT_TRUE(rig.factory.tubeOptic->IsVisible());
  Click(mainids::kTubeOpticButton);
  EXPECT_FALSE(rig.factory.tubeOptic->IsVisible());
}

TEST_F(CommandsTest, HidingTheFluorescenceSheetEndsItsDetailsDialogFirst) {
  Start();
  Click(mainids::kFluorescenceButton);
  // An open details dialog must be ended before the sheet reports itself closed. The log is taken
  // once for both clicks, so it starts with the ShowNormal of the first.
  rig.factory.fluo->detailsOpen = true;
  Click(mainids::kFluorescenceButton);
  EXPECT_EQ(rig.TakeLog(), (Log{"flo.ShowNormal", "flo.EndDetailsDialog", "flo.Closed"}));
}

TEST_F(CommandsTest, TheDicButtonDoesNothing) {
  Start("UJO2");
  rig.kyr.ClearCalls();
  Click(mainids::kDicButton);
  EXPECT_TRUE(rig.TakeLog().empty());
  EXPECT_TRUE(rig.CallNames().empty());
}

TEST_F(CommandsTest, OnTheInvertedStandTrdTogglesTheCondenserSheetAfterReadingItsSettings) {
  // The server entry is put in before Start, so that start-up already finds it.
  rig.configuredServers[{"Trdiamod", "Trdia8"}] = true;
  Start("UJO2");
  Click(mainids::kTransmittedLightButton);
  // The table is loaded before the sheet appears, so it opens on values just read. The second
  // click loads nothing and only closes.
  EXPECT_EQ(rig.TakeLog(), (Log{"table.LoadFromMicroscope", "con.Show"}));
  EXPECT_EQ(rig.dlg->condenserSheetShown, 1);
  Click(mainids::kTransmittedLightButton);
  EXPECT_EQ(rig.TakeLog(), Log{"con.Closed"}) << "as its close box closes it";
  EXPECT_EQ(rig.dlg->condenserSheetShown, 0);
}

// Showing the sheet reads the stand's procedure data and clears none of the
// preferred methods stored there.
TEST_F(CommandsTest, PcoLoadsTheProceduresUnderALoadingCaptionAndLeavesTheMainWindowDisabled) {
  Start("UJO2");
  // The title is kept because the loading caption replaces it for a while, and the last caption
  // set must be this same text again.
  const std::string title = rig.host.text;
  rig.host.captions.clear();
  Click(mainids::kPcoButton);
  // The order matters: the engine learns that the dialog is active and the main window is disabled
  // before the load begins, and the data counts as loaded before the sheet is shown.
  EXPECT_EQ(rig.TakeLog(),
            (Log{"engine.MicSetDialogActive 1", "engine.MicSetManualControl 0", "host.EnableWindow 0",
                 "engine.SetDialogVisible 1", "engine.LoadFromMicroscopeOneTime", "engine.SetDataLoaded 1",
                 "pco.Show"}));
  EXPECT_EQ(rig.host.captions, (std::vector<std::string>{"  Loading data from microscope ... ", title}));
  EXPECT_FALSE(rig.host.enabled);
  EXPECT_EQ(rig.dlg->procedureSheetShown, 1);

  // The click goes straight to the view, so it arrives although the main window is disabled.
  // Hiding takes back the active, loaded and visible states, but logs no EnableWindow 1: the
  // button does not enable the window again.
  Click(mainids::kPcoButton);
  EXPECT_EQ(rig.TakeLog(), (Log{"pco.Hide", "engine.MicSetDialogActive 0", "engine.SetDataLoaded 0",
                                "engine.SetDialogVisible 0"}));
  EXPECT_EQ(rig.dlg->procedureSheetShown, 0);
}

TEST_F(CommandsTest, NullProcedureSheetEnablesTheMainWindowWhenItCloses) {
  // This rig only lends its parts (microscope, ui, app, table, engine, directory). Its Start is
  // not called, because the dialog here needs another factory and is built by hand.
  ShellRig r;
  NullSheetFactory nulls;
  // The null procedure sheet through the real factory, the rest faked.
  struct Mixed : FakeSheetFactory {
    Mixed(Log& log, NullSheetFactory& n) : FakeSheetFactory(log), nulls(n) {}
    std::unique_ptr<ProcedureSheetHooks> MakeProcedureSheet() override { return nulls.MakeProcedureSheet(); }
    NullSheetFactory& nulls;
  };
  // Declaration order is destruction order reversed: the dialog, declared last, goes first, while
  // the host and factory it was given and the log they write to still exist.
  Log log;
  RecordingHost host(log);
  Mixed factory(log, nulls);
  CTest1Dlg dlg(MainDialogEnvironment{r.kyr, r.ui, host, factory, r.app,
                                      InvertedStandObjects{&r.table, &r.engine,
                                                           [](const std::string&, const std::string&) {
                                                             return true;
                                                           }},
                                      r.dir.Path("micini.dat")});
  // The host knows the dialog from before OnInitDialog until after OnCancel, and is detached at
  // the end so that it keeps no pointer to a destroyed dialog.
  host.SetDialog(&dlg);
  r.Script(StandScript{"UJO2", StandScript{}.components, true});
  ASSERT_EQ(dlg.OnInitDialog(), 1);
  EXPECT_EQ(dlg.procedureSheet()->sheet().Title(), "UJO2 Procedure Change Over");
  dlg.view().UserClick(mainids::kPcoButton);
  EXPECT_FALSE(host.enabled);
  // The sheet is closed by itself, not through the main dialog's button. This is the way that
  // enables the main window again.
  dlg.procedureSheet()->sheet().Close();
  EXPECT_TRUE(host.enabled);
  EXPECT_EQ(dlg.procedureSheetShown, 0);
  dlg.OnCancel();
  host.SetDialog(nullptr);
}

TEST_F(CommandsTest, InformationMainSetupAndHelp) {
  Start();
  Click(mainids::kInformation);
  // Showing the dialog fills in its values at once, without waiting for a polling tick.
  EXPECT_EQ(rig.TakeLog(), (Log{"info.Show", "info.UpdateValues"}));
  EXPECT_EQ(rig.dlg->informationDlgShown, 1);
  rig.factory.info->CloseBox();
  EXPECT_EQ(rig.dlg->informationDlgShown, 0);
  EXPECT_FALSE(rig.factory.info->IsVisible());

  Click(mainids::kMainSetup);
  EXPECT_TRUE(rig.dlg->mainSetup().window().IsVisible());
  // Start cleared the call list, so the one call counted belongs to the click and not to start-up.
  EXPECT_EQ(rig.kyr.CallCount("KyrGetStandUserSettings"), 1) << "the settings are read each time it is shown";
  Click(mainids::kMainSetup);
  EXPECT_FALSE(rig.dlg->mainSetup().window().IsVisible());

  rig.app.SetupLanguage();
  Click(mainids::kHelp);
  ASSERT_EQ(rig.recorded.help.requests.size(), 1u);
  EXPECT_EQ(rig.recorded.help.requests[0].first, "\\mic\\MicEng.HLP");
  EXPECT_EQ(rig.recorded.help.requests[0].second, 102);
}

TEST_F(CommandsTest, TheAboutCommandRunsTheAboutBoxWithPollingSuspended) {
  Start();
  // The value -1 is neither polling state, so the check below also fails if the about box never
  // ran. The callback reads the flag while the box is up.
  int pollingDuringAbout = -1;
  rig.host.onAbout = [&] { pollingDuringAbout = rig.dlg->pollingEnabled; };
  // With its low four bits cleared, 0x13 becomes 0x10, which is the command that matches. 0xF060
  // does not match: the answer is false and no second about box is logged.
  EXPECT_TRUE(rig.dlg->OnSysCommand(0x13)) << "the low four bits are ignored";
  EXPECT_EQ(pollingDuringAbout, 0);
  EXPECT_EQ(rig.dlg->pollingEnabled, 1);
  EXPECT_FALSE(rig.dlg->OnSysCommand(0xF060));
  EXPECT_EQ(rig.TakeLog(), Log{"host.RunAboutBox"});
}

TEST_F(CommandsTest, ServicesForTheSheets) {
  Start();
  Click(mainids::kTransmittedLightButton);
  Click(mainids::kFocusButton);
  rig.TakeLog();
  rig.dlg->RefreshComponentPages();
  // The code 4 sets this refresh apart from a polling tick, which passes the transmitted-light
  // sheet 1, 2 or 3. The Information dialog is updated although it was not shown.
  EXPECT_EQ(rig.TakeLog(), (Log{"trd.OnTrdChanged 4", "info.UpdateValues", "zdr.RefreshAll"}));
  rig.dlg->SetExpertMode(1);
  // Both sheets are told although neither is on screen, so their expert pages are right when they
  // are shown later.
  EXPECT_EQ(rig.TakeLog(), (Log{"flo.ShowExpertPages 1", "tube.ShowExpertPages 1"}));
  rig.dlg->ReinitInformationDlg();
  EXPECT_EQ(rig.TakeLog(), Log{"info.UpdateTubeAndExits"});
  rig.dlg->userSettings().alwaysInForeground = 1;
  rig.dlg->ApplyTopmostSetting();
  EXPECT_TRUE(rig.host.topmost.back());
  rig.dlg->SuspendPolling();
  EXPECT_EQ(rig.dlg->pollingEnabled, 0);
  rig.dlg->ResumePolling();
  EXPECT_EQ(rig.dlg->pollingEnabled, 1);
  rig.dlg->ShowStageDipSwitchWarning();
  EXPECT_EQ(rig.TakeLog(), Log{"host.RunStageDipSwitchWarning"});
}

TEST_F(CommandsTest, ShutdownClosesTheAutofocusDropsTheSheetsInOrderAndClosesTheMicroscopeOnce) {
  Start();
  // One sheet is left open so that shutdown has something to close. The Hide entries that follow
  // cover the other sheets too, shown or not.
  Click(mainids::kFocusButton);
  rig.TakeLog();
  rig.dlg->OnCancel();
  // The shown sheet is closed first, as its close box closes it.
  EXPECT_EQ(rig.TakeLog(), (Log{"zdr.Closed", "af.CloseAutofocus", "l1.OnProgramClosing", "af.Hide", "flo.Hide",
                                "tur.Hide", "l1.Hide", "stg.Hide", "trd.Hide", "zdr.Hide", "tube.Hide",
                                "host.EndDialog"}));
  EXPECT_EQ(rig.CallNames(), (std::vector<std::string>{"KyrClo", "KyrClearUp"}));
  // The polling timer has to be gone, or a tick could still reach a dialog that has dropped its
  // sheets.
  EXPECT_FALSE(rig.recorded.timers.IsSet(kMainDialogWindow, kPollTimerId));
  EXPECT_FALSE(rig.factory.focus->IsVisible());
  // The dialog gives up its pointers at shutdown, but the sheet objects live on until the dialog
  // is destroyed, which is why the fake focus sheet can still be asked above.
  EXPECT_EQ(rig.dlg->fluorescenceSheet(), nullptr);

  // From here on the dialog is closed: a second cancel, a click and the services must do nothing,
  // and ResumePolling must not turn polling on again.
  rig.kyr.ClearCalls();
  rig.dlg->OnCancel();
  Click(mainids::kFocusButton);
  rig.dlg->SetExpertMode(1);
  rig.dlg->ResumePolling();
  EXPECT_TRUE(rig.TakeLog().empty());
  EXPECT_TRUE(rig.CallNames().empty());
  EXPECT_EQ(rig.dlg->pollingEnabled, 0);

  rig.dlg.reset();
  // The sheets are deleted in the order they were hidden, followed by the tube optic and
  // Information dialogs, which logged no Hide.
  EXPECT_EQ(rig.TakeLog(), (Log{"af.deleted", "flo.deleted", "tur.deleted", "l1.deleted", "stg.deleted",
                                "trd.deleted", "zdr.deleted", "tube.deleted", "top.deleted", "info.deleted"}));
}

// A page that writes when it is left, or keeps itself (a value it refuses).
class LeavingPage : public qzui::PropertyPage {
 public:
  LeavingPage(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
  void OnSetActive() override { log_.push_back(name_ + ".entered"); }
  bool OnKillActive() override {
    log_.push_back(name_ + (stays ? ".kept" : ".written"));
    // False refuses the switch and keeps the page active. One entry is logged either way, so the
    // test can tell that the page was asked.
    return !stays;
  }
  bool stays = false;

 private:
  std::string name_;
  Log& log_;
};

// Every way the user leaves a shown sheet leaves its page as a page switch
// does: its button, its close box, and the program's end (Exit, Escape and
// the main window's close box, which reach OnCancel); a page that stays
// keeps its sheet and the program, unless the program must end.
TEST_F(CommandsTest, EveryWayOutLeavesTheShownSheetsPageAndAPageThatStaysKeepsTheProgram) {
  struct Way {
    const char* name;
    std::function<void(ShellRig&)> leave;
    // A way with endsProgram set is expected to close the dialog; forced means that it does so
    // even when the page refuses to be left.
    bool endsProgram;
    bool forced;
  };
  const Way ways[] = {
      {"its button", [](ShellRig& r) { r.dlg->view().UserClick(mainids::kNosepieceButton); }, false, false},
      {"its close box", [](ShellRig& r) { r.factory.nosepiece->CloseBox(); }, false, false},
      {"Exit", [](ShellRig& r) { r.dlg->view().UserClick(mainids::kExit); }, true, false},
      {"Escape or the main close box", [](ShellRig& r) { r.dlg->OnCancel(); }, true, false},
      {"a fatal close", [](ShellRig& r) { r.dlg->CloseMainWindow(); }, true, true},
  };
  for (const Way& way : ways) {
    for (const bool stays : {false, true}) {
      SCOPED_TRACE(std::string(way.name) + (stays ? ", the page stays" : ""));
      ShellRig r;
      StandScript s;
      s.name = "KEV2";
      ASSERT_EQ(r.Start(s), 1);
      r.host.SetDialog(r.dlg.get());
      // The page writes into the rig's own log, so its entries and those of the sheets and host
      // stand in one common order.
      LeavingPage setup("setup", r.log);
      setup.stays = stays;
      NosepieceSheetHooks& sheet = *r.factory.nosepiece;
      sheet.sheet().AddPage(&setup, "Setup");
      sheet.sheet().SetActivePage(&setup);
      r.dlg->view().UserClick(mainids::kNosepieceButton);
      ASSERT_TRUE(sheet.IsVisible());
      r.TakeLog();
      way.leave(r);
      Log log = r.TakeLog();
      // Some ways first ask the host to send a close. That entry is taken off, so that the first
      // one left shows whether the page was asked before anything closed.
      if (!log.empty() && log.front() == "host.SendClose") log.erase(log.begin());
      ASSERT_FALSE(log.empty());
      EXPECT_EQ(log.front(), stays ? "setup.kept" : "setup.written") << "before anything closes";
      if (way.endsProgram) {
        // A staying page stops Exit and OnCancel, but not CloseMainWindow: with stays true, ended
        // is false for the first two and true for the last.
        const bool ended = !stays || way.forced;
        EXPECT_EQ(r.dlg->closing(), ended);
        EXPECT_EQ(r.host.ended, ended ? 1 : 0);
        EXPECT_EQ(sheet.IsVisible(), !ended);
        r.host.SetDialog(nullptr);
        continue;
      }
      EXPECT_FALSE(r.dlg->closing());
      EXPECT_EQ(sheet.IsVisible(), stays);
      EXPECT_EQ(r.dlg->nosepieceSheetShown, stays ? 1 : 0);
      if (stays) {
        r.host.SetDialog(nullptr);
        continue;
      }
      // Shown again, the page is entered again, and left once more on the next way out.
      r.dlg->view().UserClick(mainids::kNosepieceButton);
      EXPECT_EQ(r.TakeLog(), (Log{"tur.Show", "setup.entered"}));
      r.dlg->OnCancel();
      // Leaving the page once does not settle it for good: after it was entered again, shutdown
      // asks it again.
      EXPECT_EQ(r.TakeLog().front(), "setup.written");
      r.host.SetDialog(nullptr);
    }
  }
}

TEST_F(CommandsTest, ShutdownOnTheInvertedStandDropsCondenserAndProcedureSheetsLast) {
  rig.configuredServers[{"Trdiamod", "Trdia8"}] = true;
  Start("UJO2");
  rig.dlg->OnCancel();
  const Log log = rig.TakeLog();
  // The iterator arithmetic below needs at least three entries; end() - 3 on a shorter log would
  // point before its start.
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(Log(log.end() - 3, log.end()), (Log{"con.Hide", "pco.Hide", "host.EndDialog"}));
}

TEST_F(CommandsTest, ShutdownOnStand91PutsTheNosepieceBackIntoItsOperationMode) {
  Start("PGYV");
  rig.dlg->OnCancel();
  const std::vector<FakeCall> calls = rig.kyr.calls();
  ASSERT_EQ(calls.size(), 3u);
  // The mode is set while the stand is still open, so this call has to come before KyrClo.
  EXPECT_EQ(calls[0].function, "TurSetOperMode");
  EXPECT_EQ(calls[0].Arg("mode"), "2");
  EXPECT_EQ(calls[1].function, "KyrClo");
}

}  // namespace
