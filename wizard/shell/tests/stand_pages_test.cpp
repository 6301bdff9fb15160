// The stand-level pages (factory settings, manual stand control, video
// autofocus) and the single-component pages (IC turret, top lens, Koehler,
// stage, filter cubes, tube optic) against the scripted logical microscope.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/ini.h"

#include "wizard/shell/tests/shell_test_support.h"

namespace {

using namespace wiztest;
using qzui::NotifyCode;
using Lines = std::vector<std::string>;

// ---- factory settings ----

struct FactoryCase {
  const char* what;
  const char* units;         // the "70001" answer
  // Makes the "70001" question itself fail, so the units stay unknown.
  bool queryFails;
  const char* failingCommand;  // a reset command that fails ("" none)
  Lines commands;            // every KyrByPass command sent, in order
  // Whether the picture and the done text appear; one failed command is enough to keep them
  // hidden.
  bool done;
  // Whether the stand timeout is raised and put back. The test expects the model to be reloaded in
  // the same cases.
  bool timeoutSet;
};

TEST(FactorySettingsPage, ResetSendsTheCommandsOfTheUnitsPresentAndReloads) {
  // Each unit in the answer adds its own command ending in 018, and 71020 closes the list. "71 76"
  // thus gives 71018, 76018, 71020, and a 78 unit puts 78018 before the last one. The units count
  // in the short form "71" as well as in the form "7100".
  const std::vector<FactoryCase> cases{
      {"units 71 and 76", "71 76", false, "", {"70001", "71018", "76018", "71020"}, true, true},
      {"all units", "7100 7600 7800", false, "", {"70001", "71018", "76018", "78018", "71020"}, true, true},
      {"empty answer: no command, still done", "", false, "", {"70001"}, true, true},
      {"query fails: nothing more", "71 76", true, "", {"70001"}, false, false},
      {"a failing command: the others still go", "71 76 78", false, "76018",
       {"70001", "71018", "76018", "78018", "71020"}, false, true},
  };
  for (const FactoryCase& c : cases) {
    SCOPED_TRACE(c.what);
    ShellRig rig;
    rig.Open("KEV2 stand");
    // Three nosepiece positions, hence the three lens writes expected below.
    rig.stand.turret.positionCount = 3;
    // The value the page has to put back after its own longer timeout.
    rig.kyr.On("KyrGetStandTimeout").Returns(5000);
    const std::string units = c.units;
    const bool queryFails = c.queryFails;
    const std::string failing = c.failingCommand;
    rig.kyr.On("KyrByPass").Handle([=](const FakeCall& call) {
      const std::string& cmd = call.Arg("command");
      if (cmd == "70001") return queryFails ? Failure(10, 3, 5, "no answer") : Result(1).Text("answer", units);
      // In the rows without a failing command this string is empty and matches no command sent.
      if (cmd == failing) return Failure(10, 3, 6, "reset failed");
      return Result(1);
    });
    sundrell::CWizPageFactorySettings& page = rig.sheet.pageFactory;
    page.OnInitDialog();
    EXPECT_TRUE(page.IsBold(sundrell::factoryctl::kAttention));
    page.OnSetActive();
    EXPECT_TRUE(page.view().IsEnabled(sundrell::factoryctl::kReset));
    // The confirmation gets Yes, without which no command would go out.
    rig.recorded.messages.answers = {qzui::MessageResult::Yes};
    page.view().UserClick(sundrell::factoryctl::kReset);

    Lines sent;
    for (const FakeCall& call : rig.kyr.CallsTo("KyrByPass")) sent.push_back(call.Arg("command"));
    EXPECT_EQ(sent, c.commands);
    // The lens entries are cleared in every row, even where the question about the units fails.
    EXPECT_EQ(rig.Calls("TurSetLensPosData"), (Lines{"1 1 Lens -1", "1 2 Lens -1", "1 3 Lens -1"}));
    // The timeout goes up to 80000 for the reset commands and back to the 5000 read before, also
    // when one of the commands fails.
    EXPECT_EQ(rig.Calls("KyrSetStandTimeout"), c.timeoutSet ? (Lines{"80000", "5000"}) : Lines{});
    // In the last row all commands are sent and the model is reloaded, yet success is not shown.
    EXPECT_EQ(page.view().IsVisible(sundrell::factoryctl::kPicture), c.done);
    EXPECT_EQ(page.view().IsVisible(sundrell::factoryctl::kDone), c.done);
    // The model is loaded again after the commands.
    EXPECT_EQ(rig.kyr.CallCount("KyrOpn"), c.timeoutSet ? 1 : 0);
    // Depth 0 means that each wait cursor was taken back, on the failing paths too.
    EXPECT_EQ(rig.recorded.waitCursor.depth, 0);
  }
}

// The reset erases what the stand stores: the button asks first, with No
// the default, and only Yes resets.
TEST(FactorySettingsPage, TheResetAsksFirstAndOnlyYesResets) {
  for (const qzui::MessageResult answer :
       {qzui::MessageResult::No, qzui::MessageResult::Cancel, qzui::MessageResult::Yes}) {
    SCOPED_TRACE(static_cast<int>(answer));
    ShellRig rig;
    rig.Open("KEV2 stand");
    rig.stand.turret.positionCount = 2;
    rig.kyr.On("KyrByPass").Handle([](const FakeCall& call) {
      return call.Arg("command") == "70001" ? Result(1).Text("answer", "71 76") : Result(1);
    });
    sundrell::CWizPageFactorySettings& page = rig.sheet.pageFactory;
    page.OnInitDialog();
    page.OnSetActive();
    rig.recorded.messages.answers = {answer};
    page.view().UserClick(sundrell::factoryctl::kReset);
    // An assertion that stops the test, because the next line reads the first box.
    ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
    const qzui::MessageRequest& box = rig.recorded.messages.shown[0];
    EXPECT_EQ(box.buttons, qzui::MessageButtons::YesNo);
    // Buttons count from 0, so 1 is the second button of Yes and No.
    EXPECT_EQ(box.defaultButton, 1) << "No is the default";
    EXPECT_NE(box.text.find("will be lost"), std::string::npos) << box.text;
    const bool reset = answer == qzui::MessageResult::Yes;
    EXPECT_EQ(rig.kyr.CallCount("KyrByPass"), reset ? 4 : 0) << "70001, 71018, 76018, 71020";
    // The lens entries are cleared only after the confirmation too, so No and Cancel leave the
    // nosepiece data alone.
    EXPECT_EQ(rig.kyr.CallCount("TurSetLensPosData") > 0, reset);
    EXPECT_EQ(rig.stand.HasRestorableChanges(), reset) << "a reset is for a restore to undo";
  }
}

// A reset loads the model again; what a restore writes back stays what the
// first load read, and the changes noted before the reset stay noted.
TEST(FactorySettingsPage, AfterTheResetTheRestoreKeepsWhatTheFirstLoadRead) {
  ShellRig rig;
  // These are the values of the first load, the ones a restore has to write back.
  rig.ScriptObjectives({{1, {{"Lens", 731003}, {"Mag", 7}, {"Parf", 30000}}}});
  rig.kyr.On("TurGetUpperLimit").Returns(1);
  rig.kyr.On("ZdrGetLowThreshold").Returns(1200);
  rig.Open("KEV2 stand");
  // Stands for a change made on another page earlier; the reset must not clear it when it loads
  // the model again.
  rig.stand.changeFlags[sundrell::kChangedTubeExits] = 1;
  ASSERT_EQ(rig.stand.turret.loadedObjectives[0].parfocality, 30000);
  // The reset leaves the stand with other values.
  rig.ScriptObjectives({{1, {{"Lens", -1}, {"Mag", 0}, {"Parf", 0}}}});
  rig.kyr.On("ZdrGetLowThreshold").Returns(0);
  rig.kyr.On("KyrByPass").Handle([](const FakeCall& call) {
    return call.Arg("command") == "70001" ? Result(1).Text("answer", "71 76") : Result(1);
  });
  // Called directly, so no confirmation has to be scripted.
  ASSERT_TRUE(rig.sheet.pageFactory.ResetMicroscope());
  EXPECT_EQ(rig.stand.turret.objectives[0].parfocality, 0) << "the pages show the reset values";
  // The turret keeps two sets: objectives follows the reload and drops to 0, while
  // loadedObjectives still holds 30000 from the first load.
  EXPECT_EQ(rig.stand.turret.loadedObjectives[0].parfocality, 30000);
  EXPECT_EQ(rig.stand.turret.loadedObjectives[0].magIndex, 7);
  // The stand now answers 0 for the threshold, but the field keeps the 1200 read first.
  EXPECT_EQ(rig.stand.fDrive.lowerThreshold, 1200);
  EXPECT_EQ(rig.stand.changeFlags[sundrell::kChangedTubeExits], 1);
  // The reset itself marks objectives and focus thresholds as changed; without these marks a
  // restore would have no sign that they need writing back.
  EXPECT_EQ(rig.stand.changeFlags[sundrell::kChangedObjectives], 1);
  EXPECT_EQ(rig.stand.changeFlags[sundrell::kChangedFocusThresholds], 1);
}

TEST(LastPage, BackFromItGivesNextAgainForAPageThatSetsNoButtons) {
  ShellRig rig;
  rig.SetStand(102, {});
  rig.sheet.AddPage(&rig.sheet.pageFactory);
  rig.sheet.AddPage(&rig.sheet.pageInfo2);
  // The function runs inside DoModal in place of a message loop, so it has to end the wizard
  // itself, here with Cancel.
  rig.sheet.SetModalLoop([](sundrell::WizardFrame& f) {
    f.PressNext();
    // Page changes post work to the frame; the button states are checked after that work has been
    // delivered.
    f.DeliverPosted();
    EXPECT_TRUE(f.FinishShown());
    f.PressBack();
    f.DeliverPosted();
    EXPECT_FALSE(f.FinishShown());
    // The factory page sets no buttons of its own, so the frame has to turn Finish back into an
    // enabled Next.
    EXPECT_TRUE(f.NextEnabled());
    f.PressCancel();
  });
  rig.sheet.DoModal();
}

TEST(FactorySettingsPage, WithoutLogicalMicroscopeTheButtonIsOffAndAPressDoesNothing) {
  ShellRig rig;
  // The last argument leaves the rig without a logical microscope.
  rig.SetStand(102, {"Turret"}, false);
  sundrell::CWizPageFactorySettings& page = rig.sheet.pageFactory;
  // An Asian language keeps the font of the attention text.
  page.SetAsianLanguage(true);
  page.OnInitDialog();
  EXPECT_FALSE(page.IsBold(sundrell::factoryctl::kAttention));
  page.OnSetActive();
  EXPECT_FALSE(page.view().IsEnabled(sundrell::factoryctl::kReset));
  // The direct call goes past the disabled button, and the method still refuses without a single
  // call to the stand.
  EXPECT_FALSE(page.ResetMicroscope());
  EXPECT_TRUE(rig.kyr.calls().empty());
  EXPECT_FALSE(page.view().IsVisible(sundrell::factoryctl::kDone));
  EXPECT_EQ(page.HelpContext(), 104);
}

// ---- manual stand control ----

TEST(ManualControlPage, SidesFollowEachOtherAndTheChoiceMapsToTheStandUserSetting) {
  namespace m = sundrell::manualctl;
  struct Case {
    const char* what;
    // What the user does on the page between its activation and leaving it.
    std::function<void(qzui::ControlView&)> act;
    // Leaves by Back instead of Next; both ways save the choice.
    bool back;
    Lines written;
  };
  // The written number combines the Z side with the handwheel entry. Z on the left gives 3 with
  // handwheel entry 1, the starting state, and 4 with entry 0. Z on the right with entry 0 gives
  // 2, and the factory button gives 1.
  const std::vector<Case> cases{
      {"factory settings give user setting 1", [](qzui::ControlView& v) { v.UserClick(m::kFactory); }, false, {"1"}},
      {"Z on the left, lower: 4 (by Back too)",
       [](qzui::ControlView& v) {
         v.UserSelect(m::kZSide, 0);
         v.UserSelect(m::kHandwheel, 0);
       },
       true,
       {"4"}},
      {"nosepiece on the left moves Z right: 2",
       [](qzui::ControlView& v) {
         v.UserSelect(m::kNosepieceSide, 0);
         v.UserSelect(m::kHandwheel, 0);
       },
       false,
       {"2"}},
      {"the handwheel as it was: nothing written", [](qzui::ControlView& v) { v.UserSelect(m::kHandwheel, 1); }, false,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShellRig rig;
    rig.SetStand(1, {});
    rig.stand.userSettings = {0, 1, 1};  // user setting 3
    sundrell::CWizPage2& page = rig.sheet.page2;
    page.OnInitDialog();
    page.OnSetActive();
    EXPECT_EQ(page.view().CurSel(m::kZSide), 0);
    EXPECT_EQ(page.view().CurSel(m::kNosepieceSide), 1);
    c.act(page.view());
    // Z and nosepiece cannot share a side: the entries are 0 and 1, so choosing one sets the other
    // to 1 minus it.
    EXPECT_EQ(page.view().CurSel(m::kNosepieceSide), 1 - page.view().CurSel(m::kZSide));
    if (c.back)
      page.OnWizardBack();
    else
      page.OnWizardNext();
    EXPECT_EQ(rig.Calls("KyrSetStandUserSettings"), c.written);
    // The change flag goes with the write: leaving with the old choice must not mark the settings
    // for a restore.
    EXPECT_EQ(rig.stand.changeFlags[sundrell::kChangedUserSettings], c.written.empty() ? 0 : 1);
  }
}

// Stand type 112 gives the second side list another label, set when the dialog is initialised.
TEST(ManualControlPage, TheHu2StandLabelsTheSecondButtonsForTheFilterCubes) {
  ShellRig rig;
  rig.SetStand(112, {});
  rig.sheet.page2.OnInitDialog();
  EXPECT_EQ(rig.sheet.page2.view().Text(sundrell::manualctl::kNosepieceLabel), "Fluorescence buttons should be on the:");
}

// ---- video autofocus ----

struct AfRig : ShellRig {
  // The faked server data call answers with the path of a file in the rig's own directory, so the
  // page's writes can be read back there. SystemType starts as "x", a value whose survival shows
  // that nothing was written.
  AfRig() {
    SetStand(102, {"Turret", "Focus"});
    std::ofstream(dir.Path("af.ini")) << "[AutoFocusOperData]\nSystemType=x\n";
    kyr.On("GetZovServerData").Default(Result(1).Text("dst", dir.Path("af.ini")));
  }
  // Reads the file itself, not the page or the model; a key that is absent gives an empty string.
  std::string Written(const char* key) {
    char value[260] = {};
    plat::GetPrivateProfileString("AutoFocusOperData", key, "", value, sizeof value, dir.Path("af.ini").c_str());
    return value;
  }
};

TEST(AutofocusPage, AStoredFilePathSelectsTheSpecialFormatAndAChoiceIsWrittenOnLeaving) {
  namespace a = sundrell::afctl;
  AfRig rig;
  rig.stand.afSystemType = "M_SYSTEM_ORION";
  rig.stand.afDigitizerNumber = "M_DEV1";
  // A format that is none of the named ones counts as a file path: the special entry 0 is
  // selected, and the path and its Browse button are shown.
  rig.stand.afVideoFormat = "C:\\cams\\my.dcf";
  sundrell::CWizAFMatrox& page = rig.sheet.pageAfMatrox;
  page.OnSetActive();
  EXPECT_EQ(page.view().CurSel(a::kSystem), 1);
  EXPECT_EQ(page.view().CurSel(a::kDigitizer), 1);
  EXPECT_EQ(page.view().CurSel(a::kFormat), 0);
  EXPECT_EQ(page.view().Text(a::kPath), "C:\\cams\\my.dcf");
  EXPECT_TRUE(page.view().IsVisible(a::kBrowse));

  // Leaving unchanged writes nothing.
  page.OnKillActive();
  EXPECT_EQ(rig.Written("SystemType"), "x");

  // Entry 1 is a named format, so the path no longer applies and is cleared along with the Browse
  // button.
  page.view().UserSelect(a::kFormat, 1);
  EXPECT_FALSE(page.view().IsVisible(a::kBrowse));
  EXPECT_EQ(page.view().Text(a::kPath), "");
  page.OnKillActive();
  EXPECT_EQ(rig.Written("VideoFormat"), "M_PAL");
  // One changed choice writes the others as well: the system replaces the "x" although only the
  // format was touched.
  EXPECT_EQ(rig.Written("SystemType"), "M_SYSTEM_ORION");
  EXPECT_EQ(rig.Written("SystemNumber"), "M_DEV1");
}

TEST(AutofocusPage, ABrowsedPathWithAControlCharacterIsRefused) {
  AfRig rig;
  rig.stand.afVideoFormat = "M_PAL";
  sundrell::CWizAFMatrox& page = rig.sheet.pageAfMatrox;
  page.OnSetActive();
  // The special format has to be chosen first, since a named format hides the Browse button.
  page.view().UserSelect(sundrell::afctl::kFormat, 0);
  // A line break inside the value would end its line in the ini file, and "[Other]" would then
  // read as the start of a new section.
  page.SetFileChooser([] { return std::string("C:\\a.dcf\n[Other]"); });
  page.view().UserClick(sundrell::afctl::kBrowse);
  EXPECT_EQ(page.view().Text(sundrell::afctl::kPath), "");
  // The refusal does not stick: the next clean path is taken by the same button.
  page.SetFileChooser([] { return std::string("C:\\a.dcf"); });
  page.view().UserClick(sundrell::afctl::kBrowse);
  EXPECT_EQ(page.view().Text(sundrell::afctl::kPath), "C:\\a.dcf");
}

TEST(AutofocusPage, TheCameraCheckWritesAChangeFirstAndGivesOneOfFourResults) {
  struct Case {
    const char* what;
    // What af_OpenEx returns, 1 for opened and 0 for failed. It is also the number of closes
    // expected.
    int opens;
    // 0 means that the control command was not accepted, which the page reports as the wrong
    // framegrabber.
    int controlResult;
    // The value the fake writes to the caller's data, read by the page as signal or no signal.
    int signal;
    std::string text;
    qzui::ColorRef color;
  };
  // The first failing stage decides the text: a failed open wins over everything, then a refused
  // command, then a missing signal. The third and fourth rows carry a signal of 1 to show that it
  // does not count there.
  const std::vector<Case> cases{
      {"signal", 1, 1, 1, "Camera connection status: OK !", qzui::Rgb(10, 190, 10)},
      {"no signal", 1, 1, 0,
       "ERROR: Could not detect a valid camera signal. Please check the camera and the connection cable.",
       qzui::Rgb(255, 0, 0)},
      {"not an ORION", 1, 0, 1, "Sorry, this function is only available for the Matrox ORION framegrabber !",
       qzui::Rgb(255, 0, 0)},
      {"not opened", 0, 1, 1, "ERROR: Could not start the AutoFocus subsystem ! Please check your configuration ! ",
       qzui::Rgb(255, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AfRig rig;
    rig.kyr.On("af_OpenEx").Returns(c.opens);
    const int result = c.controlResult, signal = c.signal;
    rig.kyr.On("af_Control").Handle([=](const FakeCall& call) {
      // The fake records arguments as text, so the caller's pointer arrives as hexadecimal digits.
      // It is turned back into an address to fill in the signal as the real call would.
      auto* data = reinterpret_cast<std::int32_t*>(std::stoull(call.Arg("data"), nullptr, 16));
      *data = signal;
      return Result(result);
    });
    sundrell::CWizAFMatrox& page = rig.sheet.pageAfMatrox;
    page.OnSetActive();
    // An unsaved choice: the file must hold it after the check, even where the open fails, since
    // the check writes changes before it opens anything.
    page.view().UserSelect(sundrell::afctl::kDigitizer, 2);
    page.view().UserClick(sundrell::afctl::kCheck);
    EXPECT_EQ(rig.Written("DigitizerNumber"), "M_DEV2");
    EXPECT_EQ(page.view().Text(sundrell::afctl::kStatus), c.text);
    EXPECT_EQ(page.TextColor(sundrell::afctl::kStatus), c.color);
    // An opened subsystem is closed exactly once, also after a refused command; a failed open is
    // not closed.
    EXPECT_EQ(rig.kyr.CallCount("af_Close"), c.opens);
    // Reading the first recorded call needs one to exist, so the row with the failed open is left
    // out.
    if (c.opens != 0) {
      EXPECT_EQ(rig.kyr.CallsTo("af_Control")[0].Arg("command"), "116");
    }
  }
}

// ---- IC turret and top lens ----

TEST(IcTurretPage, ShowsCodesMarksThePositionAndSavesOnlyAChange) {
  ShellRig rig;
  rig.SetStand(6, {"ICTurret"});
  // Each code is the index selected in its position's list: position 1 in list 1260 shows entry 1,
  // position 4 in list 1263 shows entry 7.
  rig.stand.icTurret.codes = {1, 2, 0, 7};
  // The labels begin at 1265 for position 1, so position 3 is marked at 1267, and 1265 holds just
  // a blank.
  rig.kyr.On("IctGetPos").Returns(3);
  rig.kyr.On("IctGetMaxPos").Returns(4);
  sundrell::CWizPage21& page = rig.sheet.page21;
  page.OnSetActive();
  EXPECT_EQ(page.view().CurSel(1260), 1);
  EXPECT_EQ(page.view().CurSel(1263), 7);
  EXPECT_EQ(page.view().Text(1267), "<-  Selected position");
  EXPECT_EQ(page.view().Text(1265), " ");
  page.OnWizardNext();
  EXPECT_TRUE(rig.Calls("IctSetPosData").empty());

  // List 1261 belongs to position 2, whose code goes from 2 to 4.
  page.view().UserSelect(1261, 4);
  page.OnWizardBack();
  // One changed list sends the codes of all four positions, the untouched ones with their old
  // values.
  EXPECT_EQ(rig.Calls("IctSetPosData"), (Lines{"1 1 1", "1 2 4", "1 3 0", "1 4 7"}));
  EXPECT_EQ(rig.stand.changeFlags[sundrell::kChangedIcTurret], 1);

  // The polling's refresh re-marks only while the page is shown.
  page.OnKillActive();
  // The turret now reports position 1, but the hidden page must keep its mark at position 3.
  rig.kyr.On("IctGetPos").Returns(1);
  page.ReloadDisplay();
  EXPECT_EQ(page.view().Text(1267), "<-  Selected position");
}

TEST(TopLensPage, TypeOutOfRangeSelectsTheFirstAndOnlyAClickWrites) {
  // The valid types are 1 to 3, so 0 and 4 lie just outside at either end.
  for (int type : {0, 4}) {
    ShellRig rig;
    rig.SetStand(1, {"Trdiamod"});
    rig.kyr.On("TrdGetTopLensType").Returns(type);
    sundrell::CWizPage51& page = rig.sheet.page51;
    page.OnSetActive();
    EXPECT_EQ(page.view().Check(sundrell::toplensctl::kR1), 1);
    // The first button is checked only for display. Leaving the page must not send it to the stand
    // as if the user had chosen it.
    page.OnWizardNext();
    EXPECT_TRUE(rig.Calls("TrdSetTopLensType").empty());
    // The third button writes type 3, and the write appears once although the page is then left by
    // Back.
    page.view().UserClick(sundrell::toplensctl::kR15);
    page.OnWizardBack();
    EXPECT_EQ(rig.Calls("TrdSetTopLensType"), (Lines{"3"}));
  }
}

// ---- stage ----

TEST(StagePage, SpeedTableAndOnlyAChangedChoiceIsWritten) {
  EXPECT_EQ(sundrell::CWizPage13::SpeedText(1, 1), "15 mm/s");
  EXPECT_EQ(sundrell::CWizPage13::SpeedText(2, 1), "7.5 mm/s");
  EXPECT_EQ(sundrell::CWizPage13::SpeedText(2, 2), "15 mm/s");
  EXPECT_EQ(sundrell::CWizPage13::SpeedText(1, 4), "30 mm/s");
  EXPECT_EQ(sundrell::CWizPage13::SpeedText(2, 4), "30 mm/s");
  EXPECT_EQ(sundrell::CWizPage13::SpeedText(3, 2), "????");
  EXPECT_EQ(sundrell::CWizPage13::SpeedText(1, 3), "??? mm/s");

  ShellRig rig;
  rig.SetStand(1, {"Stage"});
  // The stage reports motor type 1 with pitch 3, which the speed table does not know.
  rig.kyr.On("StgGetFactor").Default(Result(1).Out("x", 1).Out("y", 3));
  sundrell::CWizPage13& page = rig.sheet.page13;
  page.OnInitDialog();
  page.OnSetActive();
  // Pitch 3 falls back to list entry 1, while the speed text still follows the value read and
  // stays unknown.
  EXPECT_EQ(page.view().CurSel(sundrell::stagectl::kPitch), 1);
  EXPECT_EQ(page.view().Text(sundrell::stagectl::kSpeed), "??? mm/s");
  page.view().UserSelect(sundrell::stagectl::kMotor, 0);  // already type 1
  EXPECT_TRUE(rig.Calls("StgSetFactor").empty());
  page.view().UserSelect(sundrell::stagectl::kMotor, 1);
  page.view().UserSelect(sundrell::stagectl::kPitch, 0);
  // Each choice writes both values at once. The new motor goes out with the pitch the list shows,
  // entry 1 or pitch 2, giving "2 2"; pitch entry 0 then gives "2 1".
  EXPECT_EQ(rig.Calls("StgSetFactor"), (Lines{"2 2", "2 1"}));
  EXPECT_EQ(page.view().Text(sundrell::stagectl::kSpeed), "7.5 mm/s");
}

// A stage that does not report its factor (the current stands' answer 0,
// or a stand that no longer answers) shows no motor type or pitch and says
// so; a factor is written once both are chosen, and the speed shown is that
// of a factor the stage took.
TEST(StagePage, AStageThatDoesNotReportItsFactorShowsNoChoiceAndSaysSo) {
  // In the first outcome the call returns 0 but still fills in 400 and -1, which must not be shown
  // as a factor. In the second the call itself fails.
  for (const FakeOutcome& notRead :
       {Result(0).Out("x", 400).Out("y", -1), Failure(5, 1, 502, "Device QZ5000 reports port error 5.")}) {
    ShellRig rig;
    rig.SetStand(102, {"Stage"});
    rig.kyr.On("StgGetFactor").Default(notRead);
    sundrell::CWizPage13& page = rig.sheet.page13;
    page.OnInitDialog();
    page.OnSetActive();
    EXPECT_EQ(page.view().CurSel(sundrell::stagectl::kMotor), -1);
    EXPECT_EQ(page.view().CurSel(sundrell::stagectl::kPitch), -1);
    EXPECT_EQ(page.view().Text(sundrell::stagectl::kSpeed), "not reported by the stage");
    page.view().UserSelect(sundrell::stagectl::kMotor, 1);
    EXPECT_TRUE(rig.Calls("StgSetFactor").empty()) << "no pitch made up";
    EXPECT_EQ(page.view().Text(sundrell::stagectl::kSpeed), "(choose the motor type and the pitch)");
    // The write is made to fail before the pitch completes the pair, so the following choice is
    // one the stage rejects.
    rig.kyr.On("StgSetFactor").Default(Failure(5, 3, 28, "Function not implemented."));
    page.view().UserSelect(sundrell::stagectl::kPitch, 0);
    // The attempt is recorded although it fails, with both chosen values.
    EXPECT_EQ(rig.Calls("StgSetFactor"), (Lines{"2 1"}));
    EXPECT_EQ(page.view().Text(sundrell::stagectl::kSpeed), "not taken by the stage");
    // The speed field is the sole notice; neither the failed read nor the failed write opens a
    // message box.
    EXPECT_TRUE(rig.boxes().empty());
  }
}

// ---- filter cubes and tube optic ----

TEST(FilterCubePage, LoadingPositionsPerModuleAndStand) {
  using P = sundrell::CWizPage7;
  // The cube to be reached sits some places away from the one in the beam, counted round the
  // turret. With eight positions the offset is 4, so 1 gives 5 and 5 gives 1. With four it is 2,
  // or 1 on stand type 6, where 4 gives 1. Stand type 302 has no offset.
  std::vector<int> eight, four6, four, ujo2;
  for (int k = 1; k <= 8; ++k) eight.push_back(P::LoadingPosition(1, 8, k));
  for (int k = 1; k <= 4; ++k) {
    four6.push_back(P::LoadingPosition(6, 4, k));
    four.push_back(P::LoadingPosition(1, 4, k));
    ujo2.push_back(P::LoadingPosition(302, 8, k));
  }
  EXPECT_EQ(eight, (std::vector<int>{5, 6, 7, 8, 1, 2, 3, 4}));
  EXPECT_EQ(four6, (std::vector<int>{2, 3, 4, 1}));
  EXPECT_EQ(four, (std::vector<int>{3, 4, 1, 2}));
  EXPECT_EQ(ujo2, (std::vector<int>{1, 2, 3, 4}));
}

struct CubeRig : ShellRig {
  // Builds a module with four positions of which just the first holds a cube. The names come from
  // three places: the data file, the stand's name list and the scripted answer of the name call.
  explicit CubeRig(int type) {
    SetStand(type, {"Fluomod"});
    std::ofstream(dir.Path("fluochr.dat")) << "[FITC]\nNoE=2\nE1=GFP\nE2=FITC green\n";
    stand.listFile = dir.Path("fluochr.dat");
    // The last name carries a control character, for the test that such a designation is refused.
    // The order matters, as the tests select by index.
    stand.orviaFilterNames = {"Undefined", "FITC", "DAPI", "Bad\x01name"};
    kyr.On("FloGetAllOrviaNames").Default(Result(3).Text("buf", "--,FITC,DAPI,"));
    stand.fluoModule.positionCount = 4;
    stand.fluoModule.currentCubes.clear();
    for (int i = 0; i < 4; ++i) {
      // The records stay in the module and currentCubes points at them, so a test can alter a
      // record after construction and the page sees it.
      sundrell::CFiltercube& c = stand.fluoModule.cubeRecords[static_cast<std::size_t>(i)];
      c.stand = &stand;
      c.module = &stand.fluoModule;
      c.name = i == 0 ? "FITC" : "Undefined";
      c.description = i == 0 ? "GFP" : "Undefined";
      stand.fluoModule.currentCubes.push_back(&c);
    }
  }
};

TEST(FilterCubePage, TurnsEachCubeToTheOpeningAndSavesOnlyChangedCubes) {
  CubeRig rig(102);
  rig.stand.fluoModule.hardwareMode = 1;
  rig.kyr.On("FloGetShutterPos").Returns(0);
  // The position read back is 3 whatever is set. That suits cube 1, whose loading position is 3,
  // and makes the turn to cube 2 look failed.
  rig.kyr.On("FloGetPos").Returns(3);
  sundrell::CWizPage7& page = rig.sheet.page7;
  page.OnInitDialog();
  page.OnSetActive();
  page.OnShowWindow(true);
  // The shutter reported position 0 and is set to 1 when the page is shown.
  EXPECT_EQ(rig.Calls("FloSetShutterPos"), (Lines{"1"}));
  EXPECT_EQ(rig.Calls("FloSetPos"), (Lines{"3"}));
  EXPECT_TRUE(rig.boxes().empty());
  EXPECT_EQ(page.view().ItemText(sundrell::cubectl::kDesignation, page.view().CurSel(sundrell::cubectl::kDesignation)),
            "FITC");
  EXPECT_EQ(page.view().ItemText(sundrell::cubectl::kDescription, page.view().CurSel(sundrell::cubectl::kDescription)),
            "GFP");

  // Unchanged: nothing written; the next cube is turned in and the position
  // read back differs.
  EXPECT_EQ(page.OnWizardNext(), -1);
  EXPECT_TRUE(rig.Calls("FloSetPosName").empty());
  EXPECT_EQ(rig.BoxTexts(), (Lines{"Sundrell: filter cube positioning error"}));
  EXPECT_EQ(page.cube(), 2);

  // A designation with a control character is refused.
  page.view().UserSelect(sundrell::cubectl::kDesignation, 3);
  EXPECT_EQ(rig.stand.fluoModule.Cube(1)->name, "Undefined");
  page.view().UserSelect(sundrell::cubectl::kDesignation, 2);
  EXPECT_EQ(rig.stand.fluoModule.Cube(1)->name, "DAPI");
  // A new designation does not take a description along; it reads Undefined until one is chosen.
  EXPECT_EQ(rig.stand.fluoModule.Cube(1)->description, "Undefined");
  // Entry 0 means no cube. The record then holds "-", and the stand is sent "--".
  page.view().UserSelect(sundrell::cubectl::kDesignation, 0);
  EXPECT_EQ(rig.stand.fluoModule.Cube(1)->name, "-");
  EXPECT_EQ(page.OnWizardBack(), -1);
  // Cube 2 alone is saved, once for each destination; cube 1 was not changed and causes no write.
  EXPECT_EQ(rig.Calls("FloSetPosName"), (Lines{"2 2 --", "1 2 --"})) << "the stand, and the data file's record";
  EXPECT_EQ(rig.stand.changeFlags[sundrell::kChangedFilterCubes], 1);
  // Back on cube 1 there is no earlier cube, so this time the wizard may leave the page.
  EXPECT_EQ(page.OnWizardBack(), 0);
}

// A position without a cube shows no designation and no description, not
// those of the cube before it.
TEST(FilterCubePage, AnEmptyPositionShowsNoCube) {
  // An empty position can reach the page with no name at all or with the placeholder name, and
  // both must look the same.
  for (const char* empty : {"", "Undefined"}) {
    SCOPED_TRACE(std::string("name \"") + empty + "\"");
    CubeRig rig(1);
    rig.stand.fluoModule.cubeRecords[1].name = empty;
    rig.stand.fluoModule.cubeRecords[1].description = "Empty position";
    sundrell::CWizPage7& page = rig.sheet.page7;
    page.OnInitDialog();
    page.OnSetActive();
  page.OnShowWindow(true);
    page.OnShowWindow(true);
    // The first cube has to be on display, or the check for leftovers after Next would prove
    // nothing.
    ASSERT_EQ(page.view().ItemText(sundrell::cubectl::kDesignation, page.view().CurSel(sundrell::cubectl::kDesignation)),
              "FITC");
    EXPECT_EQ(page.OnWizardNext(), -1);
    EXPECT_EQ(page.view().CurSel(sundrell::cubectl::kDesignation), 0);
    EXPECT_EQ(page.view().ItemText(sundrell::cubectl::kDesignation, 0), "Undefined");
    EXPECT_EQ(page.view().Count(sundrell::cubectl::kDescription), 1) << "no list of another cube's descriptions";
    const int description = page.view().CurSel(sundrell::cubectl::kDescription);
    // No selection at all is acceptable too; an entry that is selected must not be the description
    // of the first cube.
    if (description >= 0) {
      EXPECT_NE(page.view().ItemText(sundrell::cubectl::kDescription, description), "GFP");
    }
  }
}

// A cube the stand names but the lists lack shows its own name, not the
// list's first entry, and leaving it unchanged writes nothing.
TEST(FilterCubePage, ACubeNameTheListsLackIsShownAsItIs) {
  CubeRig rig(6);
  // This name is in neither the data file nor the two name lists of the rig.
  rig.stand.fluoModule.cubeRecords[0].name = "BLU";
  rig.stand.fluoModule.cubeRecords[0].description = "Undefined";
  sundrell::CWizPage7& page = rig.sheet.page7;
  page.OnInitDialog();
  page.OnSetActive();
  page.OnShowWindow(true);
  ASSERT_GE(page.view().CurSel(sundrell::cubectl::kDesignation), 0);
  EXPECT_EQ(page.view().ItemText(sundrell::cubectl::kDesignation, page.view().CurSel(sundrell::cubectl::kDesignation)),
            "BLU");
  // Next moves on to the second cube, which is when a change to the first would have been saved.
  EXPECT_EQ(page.OnWizardNext(), -1);
  EXPECT_TRUE(rig.Calls("FloSetPosName").empty());
  EXPECT_EQ(rig.stand.fluoModule.Cube(0)->name, "BLU");
}

TEST(TubeOpticPage, ShowsTheExistingPositionsAndWritesEachNewClick) {
  ShellRig rig;
  rig.SetStand(1, {"Tubeoptic"});
  // Two positions exist, so the button for the second, 1032, is shown and 1033 stays hidden.
  rig.stand.top.positionCount = 2;
  rig.stand.top.positionNames = {"1.00", "Bertrand"};
  // Positions count from 1, so this checks button 1031.
  rig.stand.top.currentPosition = 1;
  sundrell::CWizPage8& page = rig.sheet.page8;
  page.OnSetActive();
  EXPECT_TRUE(page.view().IsVisible(1032));
  EXPECT_FALSE(page.view().IsVisible(1033));
  EXPECT_EQ(page.view().Text(1032), "Bertrand");
  EXPECT_EQ(page.view().Check(1031), 1);
  // A click on the position already in use moves nothing.
  page.view().UserClick(1031);
  EXPECT_TRUE(rig.Calls("TopSetCurrentPos").empty());
  page.view().UserClick(1032);
  // The second click finds position 2 already set, so a single write is expected for the two.
  page.view().UserClick(1032);
  EXPECT_EQ(rig.Calls("TopSetCurrentPos"), (Lines{"2"}));
}

}  // namespace
