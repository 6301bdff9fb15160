// Start-up of the wizard (language, help file, automatic mode, version) and
// the main dialog's one wizard run: the sheet, the restore question, the
// stereo-series step and the closing of the main window.
#include <gtest/gtest.h>

#include "wizard/shell/main_dialog.h"
#include "wizard/shell/tests/shell_test_support.h"

#include "platform/testsupport/abandoned_temporaries.h"

namespace {

using namespace wiztest;
using sundrell::CSundrellApp;
using sundrell::CSundrellDlg;
namespace mainctl = sundrell::mainctl;

// ---- start-up ----

struct AppRig : WizardRig {
  // Scripts the two library answers that start-up reads: the language code and the root directory,
  // both returned through the text argument "dst". The default root ends with a backslash; the
  // tests pass other roots where the ending or a real directory matters.
  AppRig(const std::string& lang, const std::string& root = "C:\\QZ\\") {
    kyr.On("GetOrviaLang").Default(Result(1).Text("dst", lang));
    kyr.On("GetOrviaRootDir").Default(Result(1).Text("dst", root));
  }
  // Both callbacks capture the rig by pointer, so the rig must outlive the application. It also
  // means that moduleLoads and existing are read when a callback runs, not when the application is
  // made.
  CSundrellApp MakeApp() {
    return CSundrellApp(
        kyr, strings, recorded.messages,
        [this](const std::string& path, sundrell::SundrellStringTable&) {
          // The path is recorded before the answer is given, so a load that fails is listed too.
          loaded.push_back(path);
          return moduleLoads;
        },
        [this](const std::string& path) { return existing.count(path) != 0; });
  }
  std::vector<std::string> loaded;
  bool moduleLoads = false;
  // A path counts as present only when it is in this set. Left empty, it makes the lookup of a
  // translated help file fail, and the English one is used.
  std::set<std::string> existing;
};

// Writers of the kit killed on the way (a restore's) left their temporary
// files; the start removes them.
TEST(SundrellApp, TheStartRemovesWhatKilledWritersOfTheKitLeft) {
  qztest::TempDir kit;
  ASSERT_TRUE(qztest::LeaveKilledRestoresTemporaries(kit.path()));
  // Guards the last check: if nothing had been left behind, an empty list after the start would
  // prove nothing.
  ASSERT_EQ(qztest::TemporariesBelow(kit.path()).size(), 3u);
  // The temporary directory is handed out as the root directory, which is how InitInstance comes
  // to clean it.
  AppRig rig("ENG", kit.path());
  CSundrellApp app = rig.MakeApp();
  app.InitInstance("", {});
  EXPECT_EQ(qztest::TemporariesBelow(kit.path()), std::vector<std::string>{});
}

TEST(SundrellApp, LanguageChoosesModuleHelpFileAndMessage) {
  // One language code with the state of the disk around it, then what SetupLanguage must make of
  // it: the modules asked for, the help file chosen, the number of messages and the Asian flag.
  struct Case {
    const char* lang;
    bool moduleLoads;
    std::set<std::string> existing;
    std::vector<std::string> loaded;
    std::string help;
    int messages;
    int asian;
  };
  const std::string english = "C:\\QZ\\mic\\WizEng.hlp";
  // Module and help file are decided separately. "GER" with a failing module gives one message but
  // still takes wizGER.hlp, because that file exists; "ger" loads its module, yet falls back to
  // the English help because no German file is there. The lower-case code is raised to capitals
  // before it enters the path.
  const std::vector<Case> cases{
      {"ENG", false, {}, {}, english, 0, 0},
      {"", false, {}, {}, english, 0, 0},
      {"0", false, {}, {}, english, 0, 0},  // not set: English, no message
      {"GER", false, {"C:\\QZ\\mic\\wizGER.hlp"}, {"C:\\QZ\\mic\\wizGER.so"}, "C:\\QZ\\mic\\wizGER.hlp", 1, 0},
      {"ger", true, {}, {"C:\\QZ\\mic\\wizGER.so"}, english, 0, 0},
      {"JAP", true, {}, {"C:\\QZ\\mic\\wizJAP.so"}, english, 0, 1},
      // Not a known code: no path is built from it.
      {"..\\..\\X", true, {}, {}, english, 1, 0},
      {"GERMAN", true, {}, {}, english, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    AppRig rig(c.lang);
    rig.moduleLoads = c.moduleLoads;
    rig.existing = c.existing;
    CSundrellApp app = rig.MakeApp();
    app.SetupLanguage();
    EXPECT_EQ(rig.loaded, c.loaded);
    EXPECT_EQ(app.helpFilePath(), c.help);
    EXPECT_EQ(static_cast<int>(rig.recorded.messages.shown.size()), c.messages);
    EXPECT_EQ(app.asianLanguage(), c.asian);
  }
}

TEST(SundrellApp, MissingModuleMessageAndOneSeparatorWhateverTheRootEndsWith) {
  // No, one and two trailing backslashes must all give the same module path with a single
  // separator before "mic".
  for (const char* root : {"C:\\QZ", "C:\\QZ\\", "C:\\QZ\\\\"}) {
    AppRig rig("GER", root);
    CSundrellApp app = rig.MakeApp();
    app.SetupLanguage();
    EXPECT_EQ(rig.loaded, (std::vector<std::string>{"C:\\QZ\\mic\\wizGER.so"}));
    EXPECT_EQ(app.helpFilePath(), "C:\\QZ\\mic\\WizEng.hlp");
    // The module cannot be loaded here, so exactly one message appears. It names the bare file,
    // not the full path.
    ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
    EXPECT_EQ(rig.recorded.messages.shown[0].text, "Could not find <WizGER.so>\nUse default 'ENG' language.");
  }
}

TEST(SundrellApp, AutomaticModeOnlyForTheWholeSwitch) {
  // The switch needs a leading slash or dash and may be in either case. A longer word, a further
  // argument or a missing prefix does not count.
  for (const auto& [line, expected] : std::vector<std::pair<std::string, bool>>{
           {"/AUTO", true}, {"/auto", true}, {"-Auto", true}, {"/AUTO X", false}, {"/AUTOMATIC", false},
           {"", false}, {"AUTO", false}}) {
    EXPECT_EQ(CSundrellApp::IsAutoCommandLine(line), expected) << line;
  }
  AppRig rig("ENG");
  CSundrellApp app = rig.MakeApp();
  int ran = 0;
  // In automatic mode the callback is run once, inside InitInstance, before it returns 0.
  EXPECT_EQ(app.InitInstance("/auto", [&] { ++ran; }), 0);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(app.autoMode(), 1);
}

TEST(SundrellApp, VersionTextFromTheBuild) {
  AppRig rig("ENG");
  qzapp::ProgramVersion v;
  v.present = true;
  v.major = 2;
  v.minor = 1;
  v.build = 7;
  v.revision = 3;
  v.prerelease = true;
  // The version text needs neither the module loader nor the file check, so both callbacks are
  // left empty.
  CSundrellApp app(rig.kyr, rig.strings, rig.recorded.messages, {}, {}, v);
  std::string text;
  std::uint16_t minor = 0;
  EXPECT_EQ(app.GetFileVersionText(text, nullptr, &minor), 1);
  EXPECT_EQ(text, "2.1.7.3 - beta");
  EXPECT_EQ(minor, 1);
  // A version that is not marked present returns 0 instead of a made-up text.
  CSundrellApp none(rig.kyr, rig.strings, rig.recorded.messages, {}, {}, qzapp::ProgramVersion{});
  EXPECT_EQ(none.GetFileVersionText(text), 0);
}

// ---- the main dialog ----

TEST(MainDialog, InitialisationShowsVersionAndTitleAndHidesTheProgress) {
  MainRig rig;
  qzui::ControlView& v = rig.dlg->view();
  EXPECT_EQ(v.Text(mainctl::kVersion), "Version 1.0.0.0");
  EXPECT_EQ(v.Text(mainctl::kTitle), "Microscope Setup Wizard");
  EXPECT_FALSE(v.IsVisible(mainctl::kStatus));
  EXPECT_FALSE(v.IsVisible(mainctl::kProgress));
  EXPECT_EQ(v.RangeMax(mainctl::kProgress), 100);
  EXPECT_TRUE(rig.dlg->boldFonts());
}

TEST(MainDialog, ExitBeforeStartNeverOpensTheMicroscope) {
  MainRig rig;
  rig.dlg->view().UserClick(mainctl::kExit);
  EXPECT_EQ(rig.kyr.CallCount("KyrOpn"), 0);
  EXPECT_EQ(rig.closes, 1);
  EXPECT_FALSE(rig.dlg->startupFailed());
}

TEST(MainDialog, FailedOpenShowsNoSheetAndClosesOnce) {
  MainRig rig;
  rig.kyr.On("KyrOpn").Default(Failure(10, 3, 18, "no configuration"));
  int sheetRuns = 0;
  rig.WhileSheetRuns([&](sundrell::CWizSheet&) { ++sheetRuns; });
  rig.dlg->OnShowWindow(true);
  rig.dlg->view().UserClick(mainctl::kStart);
  EXPECT_EQ(sheetRuns, 0);
  EXPECT_EQ(rig.closes, 1);
  // The busy cursor must be balanced on the failing path as well; a depth above zero would leave
  // it showing.
  EXPECT_EQ(rig.recorded.waitCursor.depth, 0);
  EXPECT_TRUE(rig.dlg->startupFailed()) << "the program ends with status 1";
}

TEST(MainDialog, CancelOnTheFirstPageWithoutChangesAsksNothingAndCloses) {
  MainRig rig;
  rig.ScriptStand("KEV", {"Turret"});
  // The actions run while the sheet is in its modal loop, so OnStart or the click on Start returns
  // only after they have ended the sheet.
  rig.WhileSheetRuns([](sundrell::CWizSheet& s) {
    EXPECT_EQ(s.GetActiveIndex(), 0);
    s.PressCancel();
  });
  rig.dlg->OnShowWindow(true);
  rig.dlg->view().UserClick(mainctl::kStart);
  EXPECT_EQ(rig.dlg->sheetResult(), sundrell::kIdCancel);
  EXPECT_TRUE(rig.Questions().empty());
  // A cancelled run still closes the microscope, and does so once.
  EXPECT_EQ(rig.kyr.CallCount("KyrClo"), 1);
  EXPECT_EQ(rig.closes, 1);
  EXPECT_FALSE(rig.dlg->view().IsVisible(mainctl::kStart));
  EXPECT_TRUE(rig.dlg->view().IsVisible(mainctl::kProgress));
  EXPECT_EQ(rig.dlg->microscopeText(), "Microscope: QZ KEV");
  EXPECT_FALSE(rig.dlg->startupFailed());
}

// Whatever a page wrote can be put back: the IC turret's codes too.
TEST(MainDialog, RestoreQuestionOnlyForRestorableChanges) {
  // Each row holds the changed flag, the answer given, whether the question is expected and the
  // number of restores. With the answer No the question is still asked, but nothing is restored.
  for (const auto& [flag, answer, asked, restored] :
       std::vector<std::tuple<int, qzui::MessageResult, bool, int>>{
           {sundrell::kChangedObjectives, qzui::MessageResult::Yes, true, 1},
           {sundrell::kChangedTubeExits, qzui::MessageResult::No, true, 0},
           {sundrell::kChangedIcTurret, qzui::MessageResult::Yes, true, 1}}) {
    MainRig rig;
    rig.ScriptStand("KEV", {"Turret"});
    rig.recorded.messages.answers = {answer};
    // The flag is copied into a capture of its own because a structured binding cannot be captured
    // directly before C++20.
    rig.WhileSheetRuns([&, f = flag](sundrell::CWizSheet& s) {
      s.stand()->changeFlags[static_cast<std::size_t>(f)] = 1;
      s.PressCancel();
    });
    rig.dlg->OnShowWindow(true);
    rig.dlg->OnStart();
    EXPECT_EQ(rig.Questions().size(), asked ? 1u : 0u) << flag;
    EXPECT_EQ(rig.restores, restored) << flag;
    EXPECT_EQ(rig.closes, 1);
  }
}

// Help (F1 in the question) while the restore question is up: the
// restore's section; before and after it the main window's.
TEST(MainDialog, HelpWhileTheRestoreQuestionIsUpIsTheRestores) {
  MainRig rig;
  rig.ScriptStand("KEV", {"Turret"});
  rig.recorded.messages.answers = {qzui::MessageResult::No};
  // The help button is pressed from inside the message call, that is, while OnStart is still
  // waiting for the answer. This is the moment at which the help context has to be the restore's.
  rig.recorded.messages.onShow = [&](const qzui::MessageRequest&) { rig.dlg->view().UserClick(mainctl::kHelp); };
  rig.WhileSheetRuns([&](sundrell::CWizSheet& s) {
    s.stand()->changeFlags[static_cast<std::size_t>(sundrell::kChangedObjectives)] = 1;
    s.PressCancel();
  });
  rig.dlg->view().UserClick(mainctl::kHelp);
  rig.dlg->OnShowWindow(true);
  rig.dlg->OnStart();
  ASSERT_EQ(rig.Questions().size(), 1u);
  rig.dlg->view().UserClick(mainctl::kHelp);
  std::vector<std::int32_t> contexts;
  for (const auto& request : rig.recorded.help.requests) contexts.push_back(request.second);
  EXPECT_EQ(contexts, (std::vector<std::int32_t>{sundrell::kMainDialogHelpContext, sundrell::kRestoreHelpContext,
                                                 sundrell::kMainDialogHelpContext}));
}

TEST(MainDialog, FinishAsksNothingEvenWithChanges) {
  MainRig rig;
  // With a lamp as the only component the sheet has just two pages, so one Next reaches the page
  // that can finish.
  rig.ScriptStand("KEV", {"Lamp1"});
  rig.WhileSheetRuns([](sundrell::CWizSheet& s) {
    s.stand()->changeFlags[sundrell::kChangedObjectives] = 1;
    EXPECT_EQ(s.PageNames(), (std::vector<std::string>{"CWizPage2", "CWizPageInfo2"}));
    // No real message loop runs in the test, so posted messages have to be delivered by hand
    // between the presses.
    s.DeliverPosted();
    s.PressNext();
    s.DeliverPosted();
    s.PressFinish();
  });
  rig.dlg->OnShowWindow(true);
  rig.dlg->OnStart();
  EXPECT_EQ(rig.dlg->sheetResult(), sundrell::kIdWizFinish);
  EXPECT_TRUE(rig.Questions().empty());
}

TEST(MainDialog, AutomaticModeStartsWhenShown) {
  MainRig rig;
  rig.kyr.On("GetOrviaLang").Default(Result(1).Text("dst", "ENG"));
  CSundrellApp app(rig.kyr, rig.strings, rig.recorded.messages);
  app.InitInstance("/AUTO", {});
  // The application must be in the environment before the dialog is built from it. The dialog made
  // here is a second one, so the modal loop is set on its own sheet and not on that of rig.dlg.
  rig.env.app = &app;
  CSundrellDlg dlg(rig.env);
  int sheetRuns = 0;
  dlg.sheet().SetModalLoop([&](sundrell::WizardFrame& f) {
    ++sheetRuns;
    f.PressCancel();
  });
  rig.ScriptStand("KEV", {"Lamp1"});
  dlg.OnShowWindow(true);
  EXPECT_EQ(sheetRuns, 1);
}

TEST(MainDialog, ClosingFromInsideTheSheetEndsItWithCancelAndClosesOnce) {
  MainRig rig;
  rig.ScriptStand("KEV", {"Lamp1"});
  rig.WhileSheetRuns([&](sundrell::CWizSheet& s) {
    // Called from inside the modal loop, this ends the sheet as a cancel. The second call below
    // finds the closing already under way and must not close again.
    rig.dlg->CloseMainWindow();
    EXPECT_TRUE(s.HasEnded());
    rig.dlg->CloseMainWindow();
    s.PressNext();  // the run is over: nothing moves
  });
  rig.dlg->OnShowWindow(true);
  rig.dlg->OnStart();
  EXPECT_EQ(rig.dlg->sheetResult(), sundrell::kIdCancel);
  EXPECT_EQ(rig.closes, 1);
  EXPECT_EQ(rig.kyr.CallCount("KyrClo"), 1);
}

// ---- stereo series ----

struct StereoCase {
  // The tube's two exit texts, its factor and the lens position's magnification index, with the
  // bypass commands they must lead to, in order.
  const char* what;
  std::string visual;
  std::string top;
  double factor;
  int magIndex;
  std::vector<std::string> commands;
};

TEST(MainDialog, StereoStepSendsTheMagnifications) {
  // Exit texts are sent in thousandths: "10.0" becomes 10000 and "0.63" becomes 630. A top exit of
  // "0" or an empty one sends no 044, and indexes 0 and 22 send no 042. The factor 1.5 gives 095 1
  // and the factor 1 gives 095 0; 020 ends each sequence.
  const std::vector<StereoCase> cases{
      {"all values", "10.0", "1.6", 1.5, 9, {"60 040 10000", "60 044 1600", "60 095 1", "60 042 20000", "60 020"}},
      {"top exit 0, factor 1, index 0", "12.5", "0", 1.0, 0, {"60 040 12500", "60 095 0", "60 020"}},
      {"index 22", "0.63", "", 1.0, 22, {"60 040 630", "60 095 0", "60 020"}},
  };
  for (const StereoCase& c : cases) {
    SCOPED_TRACE(c.what);
    MainRig rig;
    rig.ScriptStand("ORVIA XJ-SERIES", {"Tube", "Turret"});
    rig.kyr.On("TubGetExitData").Handle([c](const FakeCall& call) {
      return Result(1).Text("buf", call.Arg("name") == "VIS_EXIT" ? c.visual : c.top);
    });
    rig.kyr.On("TubGetMagFactor").Returns(c.factor);
    rig.WhileSheetRuns([&](sundrell::CWizSheet& s) {
      // Changed only once the sheet is up, so opening the stand reads the rig's usual answer.
      // Clearing the calls here leaves just those made after Cancel, where the stereo step runs.
      rig.kyr.On("TurGetLensPosData").Default(Result(1).Out("value", c.magIndex));
      rig.kyr.ClearCalls();
      s.PressCancel();
    });
    rig.dlg->OnShowWindow(true);
    rig.dlg->OnStart();
    std::vector<std::string> sent;
    for (const FakeCall& call : rig.kyr.CallsTo("KyrByPass")) {
      // The fake writes absent parameters as "null"; 020 has none and is listed without them.
      const std::string params = call.Arg("params");
      sent.push_back(call.Arg("command") + (params == "null" ? "" : " " + params));
    }
    EXPECT_EQ(sent, c.commands);
  }
}

TEST(MainDialog, StereoStepReportsAFailureAndGoesOn) {
  MainRig rig;
  // The name without the "ORVIA" prefix is taken as a stereo stand too. There is no turret, so no
  // 042 can be expected.
  rig.ScriptStand("XJ-SERIES", {"Tube"});
  rig.kyr.On("TubGetExitData").Default(Result(1).Text("buf", "1"));
  rig.kyr.On("TubGetMagFactor").Default(Failure(6, 3, 13, "no factor"));
  rig.WhileSheetRuns([&](sundrell::CWizSheet& s) {
    rig.kyr.ClearCalls();
    s.PressCancel();
  });
  rig.dlg->OnShowWindow(true);
  rig.dlg->OnStart();
  // The unreadable factor costs its own command, 095, and no other.
  EXPECT_EQ(rig.kyr.CallCount("KyrByPass"), 3);  // 040, 044, 020
  bool reported = false;
  for (const auto& box : rig.recorded.messages.shown) reported = reported || box.text == "no factor";
  EXPECT_TRUE(reported);
}

}  // namespace
