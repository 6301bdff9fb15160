// The shell dialogs without windows: the start-up progress window, the About
// box's credits gesture and the main setup dialog with the stand user
// setting codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "control/shell/tests/shell_test_support.h"

namespace {

using namespace pelvoran;
using namespace pelvoran::testing;

// Every step is drawn as it comes, while the start-up goes on: no pause.
TEST(StartupProgress, EachMessageAdvancesTheBarByOneAndEveryStepIsDrawnWithoutAPause) {
  ShellRig rig;
  int repaints = 0;
  std::vector<std::string> drawn;
  CStartupProgressDlg p(rig.ui, "4.1.2.7");
  // The handler reads the view at the moment of each repaint, so drawn keeps the whole history as
  // message, space, bar position. It is set after construction, so the window's creation is not in
  // the list.
  p.SetRepaintHandler([&] {
    ++repaints;
    drawn.push_back(p.view().Text(progressids::kMessage) + " " +
                    std::to_string(p.view().Pos(progressids::kBar)));
  });
  EXPECT_TRUE(p.window().IsVisible()) << "shown as soon as it is made";
  EXPECT_EQ(p.view().Text(progressids::kVersion), "Version 4.1.2.7");
  EXPECT_EQ(p.view().Text(progressids::kTitle), "Microscope control application");
  EXPECT_EQ(p.firstPaint(), 1);

  // The message adds one to whatever the bar shows, so 20 becomes 21. Setting 20 by itself also
  // has to repaint, which the search for " 20" below relies on.
  p.SetPercentage(20);
  p.ShowMessage("Initialising Nosepiece");
  EXPECT_EQ(p.percentage(), 21);
  EXPECT_EQ(p.view().Pos(progressids::kBar), 21);
  EXPECT_EQ(p.view().Text(progressids::kMessage), "Initialising Nosepiece");
  EXPECT_EQ(p.firstPaint(), 0);
  EXPECT_GT(repaints, 0);
  EXPECT_TRUE(rig.recorded.clock.sleeps.empty()) << "no idle pause";
  EXPECT_EQ(drawn.back(), "Initialising Nosepiece 21") << "the step drawn before the work it names";
  // No message has been shown when the bar is set to 20, so that entry is an empty text, the
  // separating space and the number.
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), " 20"), drawn.end()) << "each step drawn";
  EXPECT_EQ(p.view().Text(progressids::kMicroscope), "") << "no microscope line until the stand is known";

  p.ShowMicroscopeLine("KEV2");
  EXPECT_EQ(p.view().Text(progressids::kMicroscope), "Microscope:  QZ KEV2");
  p.Hide();
  EXPECT_FALSE(p.window().IsVisible());
  p.Show();
  EXPECT_TRUE(p.window().IsVisible());
}

// The height is the width divided by 1.26: 378 gives exactly 300, 126 gives 100, and 400 gives
// 317.46, of which 317 remains.
TEST(StartupProgress, IsOnePointTwoSixTimesAsWideAsHigh) {
  EXPECT_EQ(CStartupProgressDlg::HeightForWidth(378), 300);
  EXPECT_EQ(CStartupProgressDlg::HeightForWidth(400), 317);
  EXPECT_EQ(CStartupProgressDlg::HeightForWidth(126), 100);
}

TEST(AboutBox, ShowsTheVersionAndTogglesTheCreditsOnlyWithCtrlShiftDoubleClickOnThePicture) {
  CAboutDlg about("4.1.2.7");
  about.OnInitDialog();
  EXPECT_EQ(about.view().Text(aboutids::kVersion), "Pelvoran Version 4.1.2.7");
  const qzui::Rect picture{10, 10, 74, 74};
  const qzui::Point inside{20, 20};
  // Level with the inside point but right of the picture's edge at 74, so only the horizontal
  // position rules it out.
  const qzui::Point outside{80, 20};
  const int gesture = kMouseLeft | kMouseShift | kMouseControl;
  struct Case {
    int keys;
    qzui::Point at;
  };
  // The rows leave out Ctrl, Shift or the left button, add a further mouse button, or move the
  // point off the picture. The flags must therefore match the gesture exactly: testing only that
  // its bits are set would let the rows with the right or middle button through.
  const Case ignored[] = {{kMouseLeft, inside},
                          {kMouseLeft | kMouseShift, inside},
                          {kMouseLeft | kMouseControl, inside},
                          {gesture | kMouseRight, inside},
                          {gesture | kMouseMiddle, inside},
                          {kMouseShift | kMouseControl, inside},
                          {gesture, outside}};
  for (const Case& c : ignored) {
    EXPECT_FALSE(about.OnLButtonDblClk(c.keys, c.at, picture)) << c.keys;
    EXPECT_EQ(about.creditsToggle(), 0) << c.keys;
  }
  EXPECT_TRUE(about.view().IsVisible(aboutids::kUpdateHeading));

  // While the toggle is 1 the four update controls are hidden; the next gesture sets it back to 0
  // and shows them again. The return value follows the new state of the toggle, so it is false the
  // second time although the gesture was recognised.
  EXPECT_TRUE(about.OnLButtonDblClk(gesture, inside, picture)) << "the credits start";
  EXPECT_EQ(about.creditsToggle(), 1);
  for (qzui::ControlId id :
       {aboutids::kUpdateHeading, aboutids::kUpdateServer, aboutids::kUpdateWeb, aboutids::kUpdateDirectory})
    EXPECT_FALSE(about.view().IsVisible(id)) << id;

  EXPECT_FALSE(about.OnLButtonDblClk(gesture, inside, picture)) << "the credits keep running";
  EXPECT_EQ(about.creditsToggle(), 0);
  for (qzui::ControlId id :
       {aboutids::kUpdateHeading, aboutids::kUpdateServer, aboutids::kUpdateWeb, aboutids::kUpdateDirectory})
    EXPECT_TRUE(about.view().IsVisible(id)) << id;
}

TEST(AboutBox, CreditsEveryLineEndsInAHeadingMarker) {
  const CreditsSetup credits = AboutCredits();
  EXPECT_EQ(credits.delimiter, '|');
  EXPECT_EQ(credits.speedIndex, 1);
  EXPECT_EQ(credits.backgroundBitmap, 385);
  EXPECT_EQ(credits.colors[0], qzui::Rgb(255, 255, 255));
  EXPECT_EQ(credits.colors[1], qzui::Rgb(214, 4, 0));
  EXPECT_EQ(credits.colors[2], qzui::Rgb(0, 20, 214));
  EXPECT_EQ(credits.heights[0], 36);
  EXPECT_EQ(credits.heights[3], 16);
  std::size_t start = 0;
  // Walks the text from delimiter to delimiter. A closing delimiter puts start at the end of the
  // text and stops the loop, so it does not count as an empty last line. An empty line in the
  // middle does fail, and must fail by ASSERT, because back() on an empty string is undefined.
  while (start < credits.text.size()) {
    std::size_t end = credits.text.find('|', start);
    if (end == std::string::npos) end = credits.text.size();
    const std::string line = credits.text.substr(start, end - start);
    ASSERT_FALSE(line.empty());
    EXPECT_NE(std::string("\t\n\r").find(line.back()), std::string::npos) << line;
    start = end + 1;
  }
}

// The sides stand in the order focus keys, nosepiece keys, handwheel. Codes 1 and 2 put the focus
// keys on side 1 and the nosepiece keys on side 0, codes 3 and 4 the reverse; the even code of
// each pair has the handwheel at 1.
TEST(StandUserSettingCodes, CodesAndSidesMapBothWays) {
  struct Case {
    int code;
    StandUserSides sides;
  };
  const Case cases[] = {{1, {1, 0, 0}}, {2, {1, 0, 1}}, {3, {0, 1, 0}}, {4, {0, 1, 1}}};
  for (const Case& c : cases) {
    // No valid side is -1, so a field the function forgot to fill would show up in the comparison.
    StandUserSides sides{-1, -1, -1};
    ASSERT_TRUE(SidesOfStandUserSetting(c.code, sides)) << c.code;
    EXPECT_EQ(sides, c.sides) << c.code;
    EXPECT_EQ(StandUserSettingCode(c.sides), c.code) << c.code;
  }
  // A code outside 1 to 4 is refused and the caller's sides stay as they were; the setup dialog
  // keeps its previous selection in the same case.
  StandUserSides kept{0, 1, 1};
  for (int code : {0, 5, -1}) {
    EXPECT_FALSE(SidesOfStandUserSetting(code, kept)) << code;
    EXPECT_EQ(kept, (StandUserSides{0, 1, 1})) << code;
  }
  // Both key groups on side 1 match none of the four codes. The result is 1 and not 2 even though
  // the handwheel is at 1, so the handwheel is not considered here.
  EXPECT_EQ(StandUserSettingCode({1, 1, 1}), 1) << "keys on the same side give code 1";
}

// Joins the setup dialog to a scripted stand session, a settings file in the rig's directory and a
// recording owner. Tests call Connect first, then script the user setting code, then call
// UpdateFromSettings to bring it into the combos.
class MainSetupTest : public ::testing::Test {
 protected:
  // A connection identified as `stand` with its stand handle.
  void Connect(const char* stand) {
    // The stand's answers must be in place before Open asks for them. The empty component set
    // makes each component handle request fail as not configured.
    rig.Script(StandScript{stand, {}, false});
    ASSERT_EQ(rig.dlg->session().Open(), 1);
    dlg.SetLinks(&settings, &rig.dlg->session(), &owner);
    dlg.window().Create();
    dlg.OnInitDialog();
    // Drops the calls made while connecting, so that call counts in a test cover only what the
    // test itself triggers.
    rig.kyr.ClearCalls();
  }

  // Records the dialog's notifications as text in order. Tests compare the whole list, so an extra
  // or repeated call fails as well as a missing one.
  struct Owner : MainSetupOwner {
    void SetExpertMode(int expert) override { calls.push_back("SetExpertMode " + std::to_string(expert)); }
    void ApplyTopmostSetting() override { calls.push_back("ApplyTopmostSetting"); }
    void ShowHelp(std::int32_t context) override { calls.push_back("ShowHelp " + std::to_string(context)); }
    std::vector<std::string> calls;
  };

  // The order matters: settings is built from the rig's ui and directory, and dlg, declared last,
  // is destroyed before the objects it is linked to.
  ShellRig rig;
  CMICINIdata settings{rig.ui, rig.dir.Path("setup-micini.dat")};
  Owner owner;
  CMainSetupDlg dlg;
};

TEST_F(MainSetupTest, ReadsTheStandsCodeIntoTheThreeCombos) {
  Connect("KEV2");
  // Code 4 stands for the sides 0, 1, 1, which are the three combo selections expected below.
  rig.kyr.On("KyrGetStandUserSettings").Returns(4);
  dlg.UpdateFromSettings();
  EXPECT_EQ(dlg.view().CurSel(setupids::kFocusKeys), 0);
  EXPECT_EQ(dlg.view().CurSel(setupids::kNosepieceKeys), 1);
  EXPECT_EQ(dlg.view().CurSel(setupids::kHandwheel), 1);
  EXPECT_EQ(dlg.view().ItemText(setupids::kFocusKeys, 1), "Right side of microscope");
  EXPECT_EQ(dlg.view().ItemText(setupids::kHandwheel, 1), "Lower");
  EXPECT_TRUE(dlg.view().IsEnabled(setupids::kFocusKeys));
  EXPECT_EQ(dlg.view().Text(setupids::kSecondKeysLabel), "Objective keys :");
}

TEST_F(MainSetupTest, WhichStandsShowReadAndWriteTheirUserSettings) {
  struct Case {
    const char* stand;
    bool shown;
    bool written;
  };
  // Stand type 6 shows the settings but OK does not write them.
  const Case cases[] = {{"KEV", true, true},  {"KEV2", true, true},  {"HU2", true, true}, {"UJO2", true, true},
                        {"OSKA", true, false}, {"KEM", false, false}, {"PE", false, false}};
  for (const Case& c : cases) {
    // A new rig, settings object and dialog for each stand keep scripted answers, recorded calls
    // and selections from reaching the next case.
    ShellRig r;
    if (std::string(c.stand) == "OSKA") r.kyr.On("KyrGetStandEpromVersion").Default(Result(1).Text("buf", "2.5"));
    r.Script(StandScript{c.stand, {}, false});
    ASSERT_EQ(r.dlg->session().Open(), 1);
    CMICINIdata s(r.ui, r.dir.Path("m.dat"));
    CMainSetupDlg d;
    d.SetLinks(&s, &r.dlg->session(), nullptr);
    d.window().Create();
    d.OnInitDialog();
    r.kyr.On("KyrGetStandUserSettings").Returns(1);
    r.kyr.ClearCalls();
    d.UpdateFromSettings();
    EXPECT_EQ(r.kyr.CallCount("KyrGetStandUserSettings"), c.shown ? 1 : 0) << c.stand;
    EXPECT_EQ(d.view().IsEnabled(setupids::kFocusKeys), c.shown) << c.stand;
    EXPECT_EQ(d.view().IsEnabled(setupids::kStandardSettings), c.shown) << c.stand;
    // Starting from code 1, the standard settings give 1, 0, 0 and the handwheel then moves to 1.
    // The sides 1, 0, 1 are code 2, the value expected in the write.
    d.view().UserClick(setupids::kStandardSettings);
    d.view().UserSelect(setupids::kHandwheel, 1);
    d.view().UserClick(setupids::kOk);
    const auto writes = r.kyr.CallsTo("KyrSetStandUserSettings");
    ASSERT_EQ(writes.size(), c.written ? 1u : 0u) << c.stand;
    if (c.written) {
      EXPECT_EQ(writes[0].Arg("setting"), "2") << c.stand;
    }
  }
}

// The two key groups never share a side: moving one pushes the other across. From code 1, focus to
// 0 gives 0, 1, 0, and nosepiece to 0 then gives 1, 0, 0. The handwheel is independent and returns
// to 0 only through the standard settings.
TEST_F(MainSetupTest, TheKeySidesAreCoupledAndStandardSettingsRestoreTheDefaults) {
  Connect("KEV2");
  rig.kyr.On("KyrGetStandUserSettings").Returns(1);
  dlg.UpdateFromSettings();
  dlg.view().UserSelect(setupids::kFocusKeys, 0);
  EXPECT_EQ(dlg.view().CurSel(setupids::kNosepieceKeys), 1);
  EXPECT_EQ(dlg.sides(), (StandUserSides{0, 1, 0}));
  EXPECT_EQ(dlg.standSettingsChanged(), 1);
  dlg.view().UserSelect(setupids::kNosepieceKeys, 0);
  EXPECT_EQ(dlg.view().CurSel(setupids::kFocusKeys), 1);
  EXPECT_EQ(dlg.sides(), (StandUserSides{1, 0, 0}));
  dlg.view().UserSelect(setupids::kHandwheel, 1);
  dlg.view().UserClick(setupids::kStandardSettings);
  EXPECT_EQ(dlg.sides(), (StandUserSides{1, 0, 0}));
  EXPECT_EQ(dlg.view().CurSel(setupids::kHandwheel), 0);
}

TEST_F(MainSetupTest, OkWithoutChangesWritesNeitherTheSettingsFileNorTheStand) {
  Connect("KEV2");
  // Code 3 means focus keys on side 0, so selecting 0 below is a user action without a change. The
  // dialog must compare values instead of noting that a combo was touched.
  rig.kyr.On("KyrGetStandUserSettings").Returns(3);
  dlg.window().Show();
  dlg.UpdateFromSettings();
  dlg.view().UserSelect(setupids::kFocusKeys, 0);  // the side it already has
  dlg.view().UserClick(setupids::kOk);
  EXPECT_FALSE(std::filesystem::exists(rig.dir.Path("setup-micini.dat")));
  EXPECT_EQ(rig.kyr.CallCount("KyrSetStandUserSettings"), 0);
  EXPECT_TRUE(owner.calls.empty());
  EXPECT_FALSE(dlg.window().IsVisible()) << "OK hides the dialog";
}

TEST_F(MainSetupTest, OkSavesChangedSwitchesAndTellsTheMainDialog) {
  Connect("KEV2");
  dlg.UpdateFromSettings();
  dlg.view().UserClick(setupids::kExpertMode);
  dlg.view().UserClick(setupids::kOk);
  EXPECT_EQ(owner.calls, std::vector<std::string>{"SetExpertMode 1"});
  // A second settings object on the same file proves that the switch reached the disk and not just
  // the dialog's own copy.
  CMICINIdata reread(rig.ui, rig.dir.Path("setup-micini.dat"));
  ASSERT_EQ(reread.Load(), 1);
  EXPECT_EQ(reread.expertMode, 1);
  EXPECT_EQ(reread.alwaysInForeground, 0);

  // Expert mode is still on from the first round but did not change in this one, so only the
  // foreground switch may be reported.
  owner.calls.clear();
  dlg.UpdateFromSettings();
  dlg.view().UserClick(setupids::kForeground);
  dlg.view().UserClick(setupids::kOk);
  EXPECT_EQ(owner.calls, std::vector<std::string>{"ApplyTopmostSetting"});
}

TEST_F(MainSetupTest, HelpShowsTheHelpOfTheDialog) {
  Connect("KEV2");
  dlg.view().UserClick(setupids::kMainSetupHelp);
  EXPECT_EQ(owner.calls, std::vector<std::string>{"ShowHelp 268"});
}

TEST_F(MainSetupTest, UnreadableOrUnknownStandSettingsDisableThatPart) {
  Connect("KEV2");
  // 9 is outside the codes 1 to 4. The read itself succeeds, so the part is disabled without a
  // message.
  rig.kyr.On("KyrGetStandUserSettings").Returns(9);
  dlg.UpdateFromSettings();
  EXPECT_FALSE(dlg.view().IsEnabled(setupids::kFocusKeys));
  EXPECT_FALSE(dlg.view().IsEnabled(setupids::kHandwheelLabel));

  rig.kyr.On("KyrGetStandUserSettings").Default(Failure(10, 2, 803, "stand error"));
  dlg.UpdateFromSettings();
  // Exactly one box after both updates: the failed call reports its error text, the unknown code
  // before it reported nothing.
  ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
  EXPECT_EQ(rig.recorded.messages.shown[0].text, "stand error");
  EXPECT_EQ(dlg.sides(), (StandUserSides{1, 0, 0})) << "the previous selection stays";
}

// The label is already set when the dialog is initialised, before any settings are read; the KEV2
// stand has "Objective keys :" in the same place.
TEST_F(MainSetupTest, TheHu2StandLabelsTheSecondRowFluorescenceKeys) {
  Connect("HU2");
  EXPECT_EQ(dlg.view().Text(setupids::kSecondKeysLabel), "Fluorescence Keys:");
}

}  // namespace
