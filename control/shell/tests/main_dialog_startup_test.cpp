// The main dialog's start-up: which sheets it builds on which stand and in
// which order, how it sets them up, which buttons it enables, and the fatal
// start-up without a logical microscope.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "control/shell/tests/shell_test_support.h"
#include "control/user_settings.h"

namespace {

using namespace pelvoran;
using namespace pelvoran::testing;

// Entries stay in log order, so the result is the creation order. "make tur" becomes "tur", as the
// five characters of "make " are cut off; calls such as "tur.Create" are left out.
std::vector<std::string> Made(const Log& log) {
  std::vector<std::string> made;
  for (const std::string& e : log)
    if (e.rfind("make ", 0) == 0) made.push_back(e.substr(5));
  return made;
}

// The calls of one fake, in order, without its name.
std::vector<std::string> CallsOf(const Log& log, const std::string& name) {
  std::vector<std::string> calls;
  // The dot belongs to the prefix, so that one name cannot match a longer one that begins with it.
  // For "tube" the entry "tube.ShowExpertPages 0" becomes "ShowExpertPages 0", with its argument
  // kept, while "make tube" does not match.
  const std::string prefix = name + ".";
  for (const std::string& e : log)
    if (e.rfind(prefix, 0) == 0) calls.push_back(e.substr(prefix.size()));
  return calls;
}

// Every case checks all of these, the disabled ones too. A button missing here goes unchecked even
// if a case lists it as enabled. The Dic button is in no case's enabled set, so it has to stay
// disabled throughout.
const qzui::ControlId kComponentButtons[] = {
    mainids::kFocusButton, mainids::kLampButton,  mainids::kNosepieceButton, mainids::kFluorescenceButton,
    mainids::kStageButton, mainids::kTubeOpticButton, mainids::kTransmittedLightButton, mainids::kTubeButton,
    mainids::kAutofocusButton, mainids::kDicButton, mainids::kPcoButton};

TEST(MainDialogStartup, BuildsTheSheetsTheStandHasInCreationOrderAndEnablesTheirButtons) {
  // The components of a default StandScript serve as the full set; the other cases name their few
  // components themselves.
  const std::set<std::string> all = StandScript{}.components;
  struct Case {
    const char* what;
    StandScript stand;
    // Handed to the sheet factory. With 0 the "af" sheet is still made, but it is dropped again
    // and its button stays disabled.
    int autofocusOpens;
    std::vector<std::string> made;
    std::set<qzui::ControlId> enabled;
  };
  using namespace mainids;
  // The two UJO2 cases differ in the last stand field alone: without the condenser server "con"
  // and "pco" go, and with them the transmitted light and procedure buttons. "trd" is not made on
  // UJO2 in either case, although the component set is the same as on KEV2.
  const Case cases[] = {
      {"motorised stand with everything", {"KEV2", all, true}, 1,
       {"info", "flo", "tur", "stg", "top", "l1", "trd", "zdr", "tube", "af"},
       {kFocusButton, kLampButton, kNosepieceButton, kFluorescenceButton, kStageButton, kTubeOpticButton,
        kTransmittedLightButton, kTubeButton, kAutofocusButton}},
      {"inverted research stand with its condenser server", {"UJO2", all, true}, 1,
       {"info", "flo", "tur", "stg", "top", "l1", "con", "pco", "zdr", "tube", "af"},
       {kFocusButton, kLampButton, kNosepieceButton, kFluorescenceButton, kStageButton, kTubeOpticButton,
        kTransmittedLightButton, kTubeButton, kAutofocusButton, kPcoButton}},
      {"inverted research stand without it", {"UJO2", all, false}, 1,
       {"info", "flo", "tur", "stg", "top", "l1", "zdr", "tube", "af"},
       {kFocusButton, kLampButton, kNosepieceButton, kFluorescenceButton, kStageButton, kTubeOpticButton,
        kTubeButton, kAutofocusButton}},
      {"autofocus that does not open", {"KEV2", {"Focus", "Turret"}, true}, 0,
       {"info", "tur", "zdr", "af"},
       {kFocusButton, kNosepieceButton}},
      {"stand type 1 gets an autofocus", {"KEV", {"Focus"}, true}, 1, {"info", "zdr", "af"},
       {kFocusButton, kAutofocusButton}},
      {"stand type 6 gets an autofocus", {"OSKA", {"Focus"}, true}, 1, {"info", "zdr", "af"},
       {kFocusButton, kAutofocusButton}},
      {"stand type 2 does not", {"KEM", {"Focus"}, true}, 1, {"info", "zdr"}, {kFocusButton}},
      {"stand type 3 has no fluorescence sheet", {"OSKA", {"Fluomod", "Lamp1"}, true}, 1, {"info", "l1"},
       {kLampButton}},
  };  // no component at all: AConfigurationWithoutComponentsIsSaidAndEndsTheProgram
  for (const Case& c : cases) {
    // A new rig for each case keeps log entries, scripted replies and boxes of one stand out of
    // the next.
    ShellRig rig;
    // Has to be set before Start, because the autofocus is opened during start-up.
    rig.factory.autofocusOpens = c.autofocusOpens;
    // The case is picked by its label: both OSKA cases name the same stand, and only the one with
    // "type 6" in its text gets version 3.10. Rewording that label would take the version away and
    // change which stand type is tested.
    if (std::string(c.what).find("type 6") != std::string::npos)
      rig.kyr.On("KyrGetStandEpromVersion").Default(Result(1).Text("buf", "3.10"));
    ASSERT_EQ(rig.Start(c.stand), 1) << c.what;
    EXPECT_EQ(Made(rig.log), c.made) << c.what;
    for (qzui::ControlId id : kComponentButtons) {
      // The set holds an id at most once, so the count is 0 or 1 and a button enabled by mistake
      // fails just like one left disabled.
      EXPECT_EQ(rig.dlg->view().IsEnabled(id), c.enabled.count(id) == 1) << c.what << ": button " << id;
      // Disabled buttons need their bitmaps as well, so this does not depend on the enabled set.
      EXPECT_EQ(rig.host.buttons.count(id), 1u) << c.what << ": button " << id << " gets its bitmaps";
    }
    EXPECT_EQ(rig.dlg->autofocusOpen, c.enabled.count(kAutofocusButton) == 1 ? 1 : 0) << c.what;
    // Covers two ways of having no autofocus: on KEM the sheet is never made, and where the
    // autofocus does not open it is made but not kept. Both must leave a null pointer.
    EXPECT_EQ(rig.dlg->autofocusSheet() != nullptr, c.enabled.count(kAutofocusButton) == 1) << c.what;
    // shown[0] is evaluated only when the expectation fails, that is when there is at least one
    // box to print.
    EXPECT_TRUE(rig.recorded.messages.shown.empty()) << c.what << ": " << rig.recorded.messages.shown[0].text;
  }
}

TEST(MainDialogStartup, EachSheetGetsItsLinksAndSetUpBeforeItsWindow) {
  ShellRig rig;
  // Replies have to be scripted before Start, which reads them; the 3 comes back below as
  // lastNosepiecePosition.
  rig.kyr.On("TurGetPos").Returns(3);
  rig.kyr.On("TubGetDescription").Default(FakeOutcome().Text("buf", "GYV tube"));  // tube code 3
  ASSERT_EQ(rig.Start(), 1);
  const Log& log = rig.log;
  // The whole list is compared, so an additional call fails as well as a wrong order. Links and
  // set-up come before Create, while "top" and "info" are filled after it.
  EXPECT_EQ(CallsOf(log, "tur"), (std::vector<std::string>{"InitSheet", "Create"}));
  EXPECT_EQ(CallsOf(log, "zdr"), (std::vector<std::string>{"InitSheet", "Create"}));
  EXPECT_EQ(CallsOf(log, "l1"), (std::vector<std::string>{"SetPagePointers", "Create"}));
  EXPECT_EQ(CallsOf(log, "top"), (std::vector<std::string>{"Create", "LoadPositions"}));
  EXPECT_EQ(CallsOf(log, "info"), (std::vector<std::string>{"Create", "InitList"}));
  EXPECT_EQ(CallsOf(log, "tube"),
            (std::vector<std::string>{"InitSheet", "Create", "ShowExpertPages 0", "RemoveExitPages 2"}))
      << "expert mode is off in the default settings";
  EXPECT_EQ(CallsOf(log, "af"), (std::vector<std::string>{"OpenAutofocus", "SetPagePointers", "Create"}));
  EXPECT_EQ(rig.dlg->lastNosepiecePosition, 3);

  CTest1Dlg& d = *rig.dlg;
  // The links are compared by address: a sheet has to work on the dialog's own objects, and a copy
  // with equal contents would fail here.
  EXPECT_EQ(rig.factory.nosepiece->links().setupData, &d.setupData());
  EXPECT_EQ(rig.factory.nosepiece->links().session, &d.session());
  EXPECT_EQ(rig.factory.nosepiece->links().userSettings, &d.userSettings());
  EXPECT_EQ(rig.factory.nosepiece->links().mainDialog, &d);
  EXPECT_EQ(rig.factory.stage->links().setupData, nullptr) << "the stage sheet gets no setup data";
  EXPECT_EQ(rig.factory.lamp->links().setupData, nullptr) << "the lamp sheet gets no setup data";
  EXPECT_EQ(rig.factory.fluo->links().setupData, &d.setupData());
  // The element type is spelled out because the factory's pointers have different sheet types,
  // from which no common list type could be deduced.
  for (ComponentSheet* s : std::initializer_list<ComponentSheet*>{
           rig.factory.nosepiece, rig.factory.focus, rig.factory.stage, rig.factory.lamp, rig.factory.trd,
           rig.factory.fluo, rig.factory.tube, rig.factory.autofocus}) {
    EXPECT_TRUE(s->IsCreated());
    EXPECT_FALSE(s->IsVisible()) << "sheets stay hidden until their button is pressed";
  }
}

TEST(MainDialogStartup, ExpertModeOnKeepsTheTubeSheetsExpertPagesAndOtherTubesKeepTheirExits) {
  ShellRig rig;
  // Written to the rig's directory before Start, so that the dialog finds this file instead of
  // creating one with defaults.
  CMICINIdata settings(rig.ui, rig.dir.Path("micini.dat"));
  settings.SetDefaults();
  settings.expertMode = 1;
  ASSERT_EQ(settings.Save(), 1);
  ASSERT_EQ(rig.Start(), 1);
  // Compared with the default settings and the GYV tube, both trailing calls are gone:
  // "ShowExpertPages 0" because expert mode is on, "RemoveExitPages 2" because no such tube is
  // described here.
  EXPECT_EQ(CallsOf(rig.log, "tube"), (std::vector<std::string>{"InitSheet", "Create"}));
}

TEST(MainDialogStartup, InvertedResearchStandLinksTheCondenserAndProcedureObjects) {
  ShellRig rig;
  ASSERT_EQ(rig.Start(StandScript{"UJO2", StandScript{}.components, true}), 1);
  CTest1Dlg& d = *rig.dlg;
  const Log& log = rig.log;
  // Gives the index of the first matching entry, or the log's size if there is none. A missing
  // left-hand entry therefore fails its EXPECT_LT, since no index lies above the size.
  const auto at = [&](const std::string& e) { return std::find(log.begin(), log.end(), e) - log.begin(); };
  // Each object gets its context before the sheet that works with it is made: the table before
  // "con", the engine before "pco".
  EXPECT_LT(at("table.SetContext"), at("make con"));
  EXPECT_LT(at("make con"), at("engine.SetContext"));
  EXPECT_LT(at("engine.SetContext"), at("make pco"));
  EXPECT_EQ(CallsOf(log, "con"), (std::vector<std::string>{"SetCondenserSettings", "SetupSheet", "Create"}));
  EXPECT_EQ(CallsOf(log, "pco"), (std::vector<std::string>{"SetEngine", "SetupSheet", "Create"}));
  // The contexts too must point at the dialog's own session, setup data and settings.
  EXPECT_EQ(rig.table.context.session, &d.session());
  EXPECT_EQ(rig.engine.context.setupData, &d.setupData());
  EXPECT_EQ(rig.engine.context.userSettings, &d.userSettings());
  EXPECT_EQ(rig.host.buttons.at(mainids::kTransmittedLightButton), (ButtonBitmapIds{387, 389, 388, 390}));
}

TEST(MainDialogStartup, TitleGroupBoxMenuTimerTooltipsAndProgress) {
  ShellRig rig;
  ASSERT_EQ(rig.Start(StandScript{"UJO2", StandScript{}.components, true}), 1);
  EXPECT_EQ(rig.host.text, "Pelvoran  [4.1.2]");
  EXPECT_TRUE(rig.host.iconSet);
  EXPECT_EQ(rig.dlg->view().Text(mainids::kGroup), "Microscope control - UJO2");
  ASSERT_EQ(rig.host.menu.size(), 1u);
  EXPECT_EQ(rig.host.menu[0], (std::pair<int, std::string>{16, "&About Pelvoran..."}));
  ASSERT_TRUE(rig.recorded.timers.IsSet(kMainDialogWindow, kPollTimerId));
  EXPECT_EQ(rig.recorded.timers.Interval(kMainDialogWindow, kPollTimerId), 250u);
  EXPECT_TRUE(rig.host.centred);
  EXPECT_EQ(rig.host.topmost, std::vector<bool>{false});

  // Stops the test before the indexed reads below if too few tooltips were recorded; the exact
  // number is checked separately.
  ASSERT_GE(rig.host.tooltips.size(), 3u);
  EXPECT_EQ(rig.host.tooltips[0], (std::pair<qzui::ControlId, std::string>{377, "Transmission light module"}));
  // The same control is given two tooltips on this stand, the general one first and the one for
  // UJO2 after it.
  EXPECT_EQ(rig.host.tooltips[1], (std::pair<qzui::ControlId, std::string>{377, "UJO2 Condensor Adjustment"}));
  EXPECT_EQ(rig.host.tooltips.size(), 14u);
  EXPECT_EQ(rig.host.tooltips.back(),
            (std::pair<qzui::ControlId, std::string>{357, "Global settings for the Pelvoran application"}));

  // The progress object outlives its window, so its last percentage and texts can still be read
  // after start-up.
  CStartupProgressDlg& p = rig.dlg->progress();
  EXPECT_FALSE(p.window().HasWindow()) << "the progress window is destroyed at the end of start-up";
  EXPECT_EQ(p.percentage(), 100);
  EXPECT_EQ(p.message(), "Initialising user interface");
  EXPECT_EQ(p.microscopeLine(), "Microscope:  QZ UJO2");
  EXPECT_TRUE(std::filesystem::exists(rig.dir.Path("micini.dat"))) << "missing settings are replaced by defaults";
  EXPECT_FALSE(rig.dlg->startupFailed());
}

// Without a logical microscope the program closes after one box: the
// failed open's own, which says why, or where the open said nothing, the
// fatal box.
TEST(MainDialogStartup, WithoutALogicalMicroscopeOneBoxSaysSoAndTheProgramCloses) {
  // Expected only where the open left no record. In the other case the single box carries the
  // record's text, so this one must not follow it.
  const std::string fatal =
      "MIC could not initialize the logical microscope server.\nPlease proofe your configuration/physical "
      "connections !\n\n....Shutdown application.";
  const struct {
    const char* what;
    FakeOutcome open;
    std::string caption, text;
  } cases[] = {
      {"a failure with its record", Failure(10, 3, 18, "no configuration"), "Connection to the stand",
       "no configuration\n\nCheck the kit's configuration: the setup wizard and the configuration editor set it up."},
      {"no stand and no record", Result(nullptr), "ERROR", fatal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShellRig rig;
    rig.kyr.On("KyrOpn").Default(c.open);
    // 0 is the failed counterpart of the 1 that a successful start returns.
    EXPECT_EQ(rig.dlg->OnInitDialog(), 0);
    EXPECT_TRUE(rig.dlg->startupFailed()) << "the program ends with status 1";
    const auto& boxes = rig.recorded.messages.shown;
    // Fatal, because the first box is read right below.
    ASSERT_EQ(boxes.size(), 1u) << qzui::testing::ShownBoxes(rig.recorded.messages);
    EXPECT_EQ(boxes[0].caption, c.caption);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_NE(boxes[0].icon, qzui::MessageIcon::None);
    EXPECT_TRUE(Made(rig.log).empty());
    EXPECT_TRUE(rig.dlg->closing());
    EXPECT_EQ(rig.host.ended, 1);
    EXPECT_FALSE(rig.dlg->progress().window().HasWindow());
    // A running poll timer would go on asking a microscope that was never opened.
    EXPECT_FALSE(rig.recorded.timers.IsSet(kMainDialogWindow, kPollTimerId));
    // Nothing was opened, so there is nothing to close. A start that fails after the open has to
    // close it once.
    EXPECT_EQ(rig.kyr.CallCount("KyrClo"), 0);

    rig.host.DeliverPostedCloses();
    EXPECT_EQ(rig.host.ended, 1) << "the queued second close does nothing";
  }
}

// A program that ended with the procedure sheet open left the inverted
// stand's manual controls off (the user settings say so): the start gives
// them back, and only then.
TEST(MainDialogStartup, ManualControlsLeftOffAreGivenBackAtStart) {
  // The value is both the stored setting and the expected number of calls: 0 expects none, 1
  // expects exactly one.
  for (int off : {0, 1}) {
    SCOPED_TRACE(off);
    ShellRig rig;
    {
      // The settings have to be on disk before Start, which reads them from this path.
      CMICINIdata left(rig.ui, rig.dir.Path("micini.dat"));
      left.SetDefaults();
      left.standManualControlOff = off;
      ASSERT_EQ(left.Save(), 1);
    }
    ASSERT_EQ(rig.Start(StandScript{"UJO2", StandScript{}.components, true}), 1);
    EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "engine.MicSetManualControl 1"), off);
  }
}

// A logical configuration that opens but has no component (a kyr.ini cut
// to its comments): the box names the file and what to do, the
// microscope is closed again and the program ends with status 1.
TEST(MainDialogStartup, AConfigurationWithoutComponentsIsSaidAndEndsTheProgram) {
  ShellRig rig;
  StandScript none;
  none.components.clear();
  // Only the component list is empty; the open itself succeeds, so the start gets past it and
  // fails on the missing components.
  rig.Script(none);
  // The box joins the two replies with a slash: "/kits/demo" and "kyr.ini" give
  // "/kits/demo/kyr.ini".
  rig.kyr.On("GetOrviaRootDir").Default(Result(1).Text("dst", "/kits/demo"));
  rig.kyr.On("GetOrviaLogConfFile").Default(Result(1).Text("dst", "kyr.ini"));
  EXPECT_EQ(rig.dlg->OnInitDialog(), 0);
  EXPECT_TRUE(rig.dlg->startupFailed()) << "the program ends with status 1";
  const auto& boxes = rig.recorded.messages.shown;
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "ERROR");
  EXPECT_EQ(boxes[0].text,
            "The configuration /kits/demo/kyr.ini has no components of the microscope.\nSet the microscope up with "
            "the setup wizard Sundrell, or choose its components with the configuration editor Calvestr.\n\n"
            "....Shutdown application.");
  // The components are checked before any sheet is built, so the shutdown has no sheets to take
  // down.
  EXPECT_TRUE(Made(rig.log).empty());
  EXPECT_EQ(rig.host.ended, 1);
  EXPECT_EQ(rig.kyr.CallCount("KyrClo"), 1) << "the logical microscope closed again";
}

}  // namespace
