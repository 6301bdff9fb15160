// The component windows: the Z slider's line, page and drag moves, the
// position formats, the step widths, the transmitted-light sliders and top
// lens, the lamp slider, their timers and the sheet's placement of them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app_common/ui/scroll_models.h"
#include "wizard/shell/component_windows.h"
#include "wizard/shell/tests/shell_test_support.h"

namespace {

using namespace wiztest;
using sundrell::CLampControlDlg;
using sundrell::CTransLightControlDlg;
using sundrell::CZDriveControlDlg;
namespace zctl = sundrell::zctl;
namespace tlctl = sundrell::tlctl;
namespace lampctl = sundrell::lampctl;

// Rig for the Z window. Its calibration of 100 to 1 turns a step of 0.7 um into 70 control units;
// a test that needs another scale replaces the answer for ZdrGetCal.
struct ZRig : ShellRig {
  // The focus drive counts hundredths of a micrometre.
  ZRig() { kyr.On("ZdrGetCal").Returns(qz::MakeValuePair(100, 1)); }
  // A stand of the type with a focus drive and a nosepiece at position 2
  // whose step datum is 2; the focus drive reports step width 3.
  void Make(int type) {
    // The two step sources differ on purpose of the tests below: stand 1 uses the drive's 3 and
    // stand 102 the objective's datum 2. Both lead to the radio S2, at 0.7 um on stand 1 and 0.1
    // um on stand 102.
    SetStand(type, {"Turret", "Focus"});
    kyr.On("ZdrGetStepWidth").Returns(3);
    kyr.On("TurGetPos").Returns(2);
    kyr.On("TurGetLensPosData").Default(Result(1).Out("value", 2));
    window = std::make_unique<CZDriveControlDlg>(links);
    window->Create();
    // Creating the window already makes calls; they are dropped so that a test sees just what its
    // own action causes.
    kyr.ClearCalls();
  }
  std::vector<std::string> Moves() const { return Calls("ZdrSetOffs"); }
  std::unique_ptr<CZDriveControlDlg> window;
};

// Stands 102 and 91 share their widths, 0.1 um times 100 = 10 a line and 10 um times 100 = 1000 a
// page, but 91 moves with the opposite sign. A change to the sign rule therefore shows up in the
// third case alone.
TEST(ZDriveWindow, LineAndPageMovesWithTheirSignPerStand) {
  struct Case {
    int type;
    int line;
    int page;
    std::vector<std::string> moves;  // line up, line down, page up, page down
  };
  // Step S2 of stand 1: 0.7 um a line, 7 um a page.
  for (const Case& c : {Case{1, 70, 700, {"70 0", "-70 0", "700 0", "-700 0"}},
                        Case{102, 10, 1000, {"10 0", "-10 0", "1000 0", "-1000 0"}},
                        Case{91, 10, 1000, {"-10 0", "10 0", "-1000 0", "1000 0"}}}) {
    SCOPED_TRACE(c.type);
    ZRig rig;
    rig.Make(c.type);
    if (c.type == 1) {
      EXPECT_EQ(rig.window->view().Text(zctl::kStepFirst + 2), "S2 (0.7\xC2\xB5m)");
    }
    EXPECT_EQ(rig.window->lineStep(), c.line);
    EXPECT_EQ(rig.window->pageStep(), c.page);
    for (int code : {0, 1, 2, 3}) rig.window->OnVScroll(code, 0);
    rig.window->OnVScroll(8, 0);  // end scroll: nothing
    EXPECT_EQ(rig.Moves(), c.moves);
  }
}

// Rest is 2500, so 2497 and 2503 are three units away and send nothing, while 2496 and 2504 are
// four away and send one move. Stand 1 moves by its line step of 70, stand 91 by its page step of
// 1000 with the sign reversed.
TEST(ZDriveWindow, DragMovesOneStepFromFourUnitsAwayFromRest) {
  struct Case {
    int type;
    int position;
    std::vector<std::string> moves;
  };
  for (const Case& c : {Case{1, 2497, {}}, Case{1, 2503, {}}, Case{1, 2496, {"70 0"}}, Case{1, 2504, {"-70 0"}},
                        Case{91, 2496, {"-1000 0"}}, Case{91, 2504, {"1000 0"}}}) {
    SCOPED_TRACE(std::to_string(c.type) + " at " + std::to_string(c.position));
    ZRig rig;
    rig.Make(c.type);
    rig.window->view().UserScroll(zctl::kSlider, 5, c.position);
    EXPECT_EQ(rig.Moves(), c.moves);
    // The thumb stays where the user left it.
    EXPECT_EQ(rig.window->view().Pos(zctl::kSlider), c.position);
  }
}

TEST(ZDriveWindow, ThumbAtAnEndGoesBackToRestAndTheMouseToTheMiddle) {
  ZRig rig;
  rig.Make(1);
  // A drag to the very end is 2500 units from rest and still sends no move: an end position resets
  // the thumb and centres the mouse on the slider instead.
  rig.window->view().UserScroll(zctl::kSlider, 5, 0);
  EXPECT_EQ(rig.window->view().Pos(zctl::kSlider), zctl::kRest);
  EXPECT_EQ(rig.cursorCentredOn, (std::vector<qzui::ControlId>{zctl::kSlider}));
  EXPECT_TRUE(rig.Moves().empty());
  // A line move from the far end: the thumb goes back, the focus moves.
  rig.window->view().SetPos(zctl::kSlider, zctl::kSliderMax);
  // Here the thumb was put at the end by code, not by a drag. The line move is carried out as
  // usual and the thumb returns to rest, but the mouse is left alone, so the list of centrings
  // below still has one entry.
  rig.window->OnVScroll(1, 0);
  EXPECT_EQ(rig.window->view().Pos(zctl::kSlider), zctl::kRest);
  EXPECT_EQ(rig.Moves(), (std::vector<std::string>{"-70 0"}));
  EXPECT_EQ(rig.cursorCentredOn.size(), 1u);
}

// The number has one decimal and keeps its leading zero, so -5 units read as -0.5. What follows it
// depends on the stand: a blank on 1 and 11, the unit on 20, and nothing on 102.
TEST(ZDriveWindow, PositionTextPerStand) {
  struct Case {
    int type;
    std::int32_t position;
    std::string text;
  };
  for (const Case& c : {Case{1, 1234, "123.4 "}, Case{1, -5, "-0.5 "}, Case{11, 0, "0.0 "},
                        Case{20, 1234, "123.4 \xC2\xB5m"}, Case{102, 1234, "123.4"}}) {
    SCOPED_TRACE(c.type);
    ZRig rig;
    // Ten control units to the micron.
    rig.kyr.On("ZdrGetCal").Returns(static_cast<std::int64_t>(10) | (static_cast<std::int64_t>(1) << 32));
    rig.Make(c.type);
    rig.kyr.On("ZdrGetPos").Returns(c.position);
    rig.window->UpdateDisplay();
    EXPECT_EQ(rig.window->view().Text(zctl::kPosition), c.text);
  }
}

TEST(ZDriveWindow, StepWidthRadiosWriteTheObjectiveOnlyOnMotorizedStands) {
  ZRig rig;
  rig.Make(102);
  EXPECT_EQ(rig.window->view().Check(zctl::kStepFirst + 2), 1);
  EXPECT_EQ(rig.window->view().Text(zctl::kStepFirst), "S0 (63-150x)");
  // The fifth radio is S4: 10 um times 100 gives 1000 a line, and 120 um gives 12000 a page. The
  // new step is also stored with the objective, as the 4 at the end of the logged call.
  rig.window->view().UserClick(zctl::kStepFirst + 4);
  EXPECT_EQ(rig.window->lineStep(), 1000);
  EXPECT_EQ(rig.window->pageStep(), 12000);
  EXPECT_EQ(rig.Calls("TurSetLensPosData"), (std::vector<std::string>{"2 2 Step 4"}));

  ZRig kev;
  kev.Make(1);
  EXPECT_EQ(kev.window->view().Text(zctl::kStepFirst), "S0 (0.05\xC2\xB5m)");
  // On stand 1 the choice changes the window's own steps, 1.5 um a line and 15 um a page, and
  // writes nothing to the nosepiece.
  kev.window->view().UserClick(zctl::kStepFirst + 3);
  EXPECT_EQ(kev.window->lineStep(), 150);  // 1.5 um in hundredths
  EXPECT_EQ(kev.window->pageStep(), 1500);
  EXPECT_EQ(kev.kyr.CallCount("TurSetLensPosData"), 0);
}

// The two buttons are decided separately: stand 91 loses just the lower threshold button, while
// stand 21 loses both.
TEST(ZDriveWindow, ButtonsHiddenPerStand) {
  for (const auto& [type, lowerShown, referenceShown] :
       std::vector<std::tuple<int, bool, bool>>{{1, true, true}, {91, false, true}, {21, false, false}}) {
    ZRig rig;
    rig.Make(type);
    EXPECT_EQ(rig.window->view().IsVisible(zctl::kLowerThreshold), lowerShown) << type;
    EXPECT_EQ(rig.window->view().IsVisible(zctl::kReference), referenceShown) << type;
  }
}

TEST(ZDriveWindow, ReferencePointAndLowerThresholdButtons) {
  ZRig rig;
  rig.Make(1);
  rig.kyr.On("ZdrGetUpperThreshold").Returns(5000);
  rig.kyr.On("ZdrGetLowThreshold").Returns(0);
  rig.window->view().UserClick(zctl::kReference);
  EXPECT_EQ(rig.Calls("ZdrSetPos"), (std::vector<std::string>{"0 1"}));
  rig.kyr.ClearCalls();
  rig.window->view().UserClick(zctl::kLowerThreshold);
  // The window refreshes after the move and selects Microns once more, so the list is longer than
  // the part under test. The first three calls matter: the units go to Control before the move and
  // back to Microns after it.
  const std::vector<std::string> lower = rig.CallsAmong({"ZdrSelectUnits", "ZdrSetPos"});
  ASSERT_GE(lower.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lower.begin(), lower.begin() + 3),
            (std::vector<std::string>{"ZdrSelectUnits Control", "ZdrSetPos 0 2", "ZdrSelectUnits Microns"}));
  // Two buttons were pressed, so two wait cursors were begun. A depth of 0 shows that both were
  // ended again.
  EXPECT_EQ(rig.recorded.waitCursor.begun, 2);
  EXPECT_EQ(rig.recorded.waitCursor.depth, 0);
  EXPECT_GE(rig.discards.size(), 2u);
  // No upper threshold, a negative lower threshold: no moves.
  rig.kyr.ClearCalls();
  // The limits differ by one value: the reference point needs an upper threshold other than 0, but
  // a lower threshold of 0 counts as set, as the move to 0 above shows. Hence -1 stands for the
  // unset one here.
  rig.kyr.On("ZdrGetUpperThreshold").Returns(0);
  rig.kyr.On("ZdrGetLowThreshold").Returns(-1);
  rig.window->OnReferencePoint();
  rig.window->OnLowerThreshold();
  EXPECT_EQ(rig.kyr.CallCount("ZdrSetPos"), 0);
}

TEST(ZDriveWindow, PolledOnlyWithHardwareWhileShown) {
  for (int hardware : {0, 1}) {
    ZRig rig;
    // The Z window takes its hardware mode from the stand's record. The other two windows ask the
    // Kyr interface for theirs, so their rigs set it as a call's answer.
    rig.stand.fDrive.hardwareMode = hardware;
    rig.Make(102);
    rig.window->Show();
    EXPECT_EQ(rig.recorded.timers.IsSet(131, zctl::kTimer), hardware != 0);
    if (hardware != 0) {
      EXPECT_EQ(rig.recorded.timers.Interval(131, zctl::kTimer), 500u);
      rig.kyr.On("ZdrGetChg").Default(Result(1).Out("position", 1).Out("stepWidth", 1));
      rig.kyr.On("ZdrGetStepWidth").Returns(5);
      rig.kyr.On("ZdrGetPos").Returns(77);
      // One tick with both change flags set reads the position once and stores the drive's new
      // step width 5 with the objective.
      rig.recorded.timers.Fire(131, zctl::kTimer);
      EXPECT_EQ(rig.Calls("TurSetLensPosData"), (std::vector<std::string>{"2 2 Step 5"}));
      EXPECT_EQ(rig.kyr.CallCount("ZdrGetPos"), 1);
    }
    rig.window->Hide();
    EXPECT_FALSE(rig.recorded.timers.IsSet(131, zctl::kTimer));
  }
}

// ---- transmitted light ----

struct TlRig : ShellRig {
  // Builds the window with the field diaphragm at 40, the aperture at 30 and the top lens in,
  // which the module reports as 1. The hardware mode is a call's answer, so it has to be scripted
  // before the window is created.
  void Make(int hardware, int standType = 1) {
    SetStand(standType, {"Trdiamod"});
    kyr.On("TrdGetHardwareMode").Returns(hardware);
    kyr.On("TrdGetTopLensType").Returns(2);
    kyr.On("TrdGetFieldDiaPos").Returns(40);
    kyr.On("TrdGetApertureDiaPos").Returns(30);
    kyr.On("TrdGetTopLensPos").Returns(1);
    // The answer depends on the condenser type alone, so the aperture text tells which type the
    // window asked with: 0.055 means type 0, used with the top lens out, and 0.900 means another
    // type.
    kyr.On("TrdGetNumAp").Handle([](const FakeCall& call) {
      return Result(call.IntArg("condenserType") == 0 ? 0.055 : 0.9);
    });
    window = std::make_unique<CTransLightControlDlg>(links);
    window->Create();
    // Taken before the calls are cleared, as the count of reads during creation would be lost
    // otherwise.
    readsAtCreate = kyr.CallCount("TrdGetFieldDiaPos");
    kyr.ClearCalls();
  }
  std::unique_ptr<CTransLightControlDlg> window;
  int readsAtCreate = 0;
};

TEST(TransLightWindow, RefreshShowsDiaphragmsUpsideDownAndTheAperture) {
  TlRig rig;
  rig.Make(1);
  EXPECT_EQ(rig.readsAtCreate, 1);
  rig.window->Show();
  qzui::ControlView& v = rig.window->view();
  // The sliders run against the module's values. Field 40 sits at 97 - 40 = 57, and its text is
  // 100 - 57 = 43 %. Aperture 30 sits at 90 - 30 = 60.
  EXPECT_EQ(v.Pos(tlctl::kField), 57);
  EXPECT_EQ(v.Text(tlctl::kFieldText), "43 %");
  EXPECT_EQ(v.Pos(tlctl::kAperture), 60);
  EXPECT_EQ(v.Check(tlctl::kIn), 1);
  EXPECT_EQ(v.Text(tlctl::kApertureText), "0.900");
  EXPECT_EQ(rig.recorded.timers.Interval(132, tlctl::kTimer), 500u);
  rig.window->Hide();
  EXPECT_FALSE(rig.recorded.timers.IsSet(132, tlctl::kTimer));
}

// The inverted research stand's module has no field diaphragm, top lens or
// aperture table: the window neither asks for them nor shows a box.
// A stand without a field diaphragm or top lens (the PE stand drives the
// aperture alone): those parts are shown as not reported, with no box, and
// the aperture as the stand reports it; a part that fails otherwise is
// reported.
TEST(TransLightWindow, APartTheStandDoesNotHaveIsShownAsNotReported) {
  TlRig rig;
  rig.Make(1, 20);
  // Errors 507 and 28 both count as a part the stand lacks and bring no box. The aperture's 801
  // further down is a real failure, so it gives a box with the module's name in front and dashes
  // as the text.
  rig.kyr.On("TrdGetFieldDiaPos").Default(Failure(9, 1, 507, "Function unit is not available."));
  rig.kyr.On("TrdGetTopLensPos").Default(Failure(9, 3, 28, "Function not implemented."));
  rig.window->Show();
  qzui::ControlView& v = rig.window->view();
  EXPECT_TRUE(rig.boxes().empty());
  EXPECT_FALSE(v.IsEnabled(tlctl::kField));
  EXPECT_EQ(v.Text(tlctl::kFieldText), "---");
  EXPECT_FALSE(v.IsEnabled(tlctl::kIn));
  EXPECT_FALSE(v.IsEnabled(tlctl::kOut));
  EXPECT_TRUE(v.IsEnabled(tlctl::kAperture));
  EXPECT_EQ(v.Pos(tlctl::kAperture), tlctl::kApertureMax - 30);
  rig.kyr.On("TrdGetApertureDiaPos").Default(Failure(9, 2, 801, "Aperture blocked"));
  rig.window->Refresh();
  EXPECT_EQ(rig.BoxTexts(), (std::vector<std::string>{"Transmission diaphragm module: Aperture blocked"}));
  EXPECT_EQ(v.Text(tlctl::kApertureText), "---");
}

TEST(TransLightWindow, OnTheInvertedResearchStandOnlyTheApertureIsRead) {
  TlRig rig;
  // The refusals are in place before Make, so they also meet any call made while the window is
  // created.
  for (const char* refused : {"TrdGetFieldDiaPos", "TrdGetTopLensPos", "TrdGetNumAp", "TrdSetFieldDiaPos"})
    rig.kyr.On(refused).Default(Failure(5, 3, 28, "Function not implemented."));
  rig.Make(1, 302);
  rig.window->Show();
  const qzui::ControlView& v = rig.window->view();
  EXPECT_EQ(v.Pos(tlctl::kAperture), 60);
  // Without an aperture table the text is the plain position 30 and not a numeric aperture such as
  // 0.900.
  EXPECT_EQ(v.Text(tlctl::kApertureText), "30");
  rig.window->SetValues(20, 60, sundrell::kTopLensStoredIn);
  EXPECT_TRUE(rig.boxes().empty());
  EXPECT_FALSE(v.IsEnabled(tlctl::kField));
  EXPECT_FALSE(v.IsEnabled(tlctl::kIn));
  // A refusal with error 28 can pass without a box, so the empty box list would not prove that the
  // reads were skipped. The call counts do.
  EXPECT_EQ(rig.kyr.CallCount("TrdGetFieldDiaPos") + rig.kyr.CallCount("TrdGetTopLensPos"), 0);
}

TEST(TransLightWindow, SlidersAndTopLensButtonsDriveTheModule) {
  TlRig rig;
  rig.Make(1);
  rig.window->Show();
  rig.kyr.ClearCalls();
  qzui::ControlView& v = rig.window->view();
  // Slider 17 stands for field 97 - 17 = 80, shown as 100 - 17 = 83 %. Slider 90 is the aperture's
  // far end and sends 0.
  v.UserScroll(tlctl::kField, 5, 17);
  v.UserScroll(tlctl::kAperture, 5, 90);
  v.UserClick(tlctl::kOut);
  // The text follows the top lens: out asks with condenser type 0 and gets 0.055, and in asks with
  // the reported type 2 and gets 0.900.
  EXPECT_EQ(v.Text(tlctl::kApertureText), "0.055");
  v.UserClick(tlctl::kIn);
  EXPECT_EQ(rig.CallsAmong({"TrdSetFieldDiaPos", "TrdSetApertureDiaPos", "TrdSetTopLensPos"}),
            (std::vector<std::string>{"TrdSetFieldDiaPos 80", "TrdSetApertureDiaPos 0", "TrdSetTopLensPos 2",
                                      "TrdSetTopLensPos 1"}));
  EXPECT_EQ(v.Text(tlctl::kFieldText), "83 %");
  EXPECT_EQ(v.Text(tlctl::kApertureText), "0.900");
}

TEST(TransLightWindow, LearnedInIsReplayedAsIn) {
  TlRig rig;
  rig.Make(0);
  rig.window->Show();
  for (int stored : {sundrell::kTopLensStoredIn, sundrell::kTopLensStoredOut}) {
    rig.window->SetValues(20, 60, stored);
    // The lens starts at -1, which is neither stored value, so a GetValues that left it unset
    // would fail the test.
    int aperture = 0, field = 0, lens = -1;
    rig.window->GetValues(aperture, field, lens);
    EXPECT_EQ(lens, stored);
    EXPECT_EQ(aperture, 20);
    EXPECT_EQ(field, 60);
  }
  // Both numbers are out of range: 91 is one above the aperture's 90 and -1 is below the field's
  // 0. The field falls back to 50. Its call is the last one because SetValues sends the aperture
  // first, and it is sent in demo mode too.
  rig.window->SetValues(91, -1, sundrell::kTopLensStoredIn);
  EXPECT_EQ(rig.window->view().Check(tlctl::kIn), 1);
  EXPECT_EQ(rig.CallsAmong({"TrdSetApertureDiaPos", "TrdSetFieldDiaPos", "TrdSetTopLensPos"}).back(),
            "TrdSetFieldDiaPos 50");
  EXPECT_EQ(rig.kyr.CallCount("TrdSetTopLensPos"), 0);  // only shown
}

TEST(TransLightWindow, DemoModeNeitherReadsPositionsNorPolls) {
  TlRig rig;
  rig.Make(0);
  EXPECT_EQ(rig.readsAtCreate, 0);
  rig.window->Show();
  EXPECT_EQ(rig.kyr.CallCount("TrdGetFieldDiaPos"), 0);
  EXPECT_FALSE(rig.recorded.timers.IsSet(132, tlctl::kTimer));
  // The module would report the top lens as in, so the checked Out button is further proof that it
  // was not asked.
  EXPECT_EQ(rig.window->view().Check(tlctl::kOut), 1);
}

TEST(TransLightWindow, TimerRefreshesOnAnyChange) {
  TlRig rig;
  rig.Make(1);
  rig.window->Show();
  rig.kyr.ClearCalls();
  // The first tick reports no change and reads nothing. The second reports a changed top lens
  // only, yet the field diaphragm is read as well: one flag refreshes the whole window.
  rig.kyr.On("TrdGetChg").Then(Result(1)).Then(Result(1).Out("topLensChg", 1));
  rig.recorded.timers.Fire(132, tlctl::kTimer);
  EXPECT_EQ(rig.kyr.CallCount("TrdGetFieldDiaPos"), 0);
  rig.recorded.timers.Fire(132, tlctl::kTimer);
  EXPECT_EQ(rig.kyr.CallCount("TrdGetFieldDiaPos"), 1);
}

// ---- lamp ----

struct LampRig : ShellRig {
  // Builds the lamp window at brightness 6000 between the given limits. With a thousand units to
  // the volt this shows as 6.0 V, and with limits 0 and 12000 the slider stands in the middle.
  void Make(int hardware, std::int32_t low, std::int32_t high) {
    SetStand(102, {"Lamp1"});
    kyr.On("LmpGetHardwareMode").Returns(hardware);
    kyr.On("LmpGetLowLimit").Returns(low);
    kyr.On("LmpGetUpperLimit").Returns(high);
    kyr.On("LmpGetBrightness").Returns(6000);
    // A thousand control units to the volt.
    kyr.On("LmpGetCal").Returns(static_cast<std::int64_t>(1000) | (static_cast<std::int64_t>(1) << 32));
    window = std::make_unique<CLampControlDlg>(links);
    // The window receives a pointer to the rig's own stand. The stand belongs to the base class
    // and so is destroyed after the window.
    window->SetStand(&stand);
    window->Create();
    kyr.ClearCalls();
  }
  std::unique_ptr<CLampControlDlg> window;
};

// The scale is upside down: the lower limit is at 1000 and the upper at 0, so 6000 of 12000 gives
// 1000 - 500 = 500. Equal limits leave no range to divide by and give 1000.
TEST(LampWindow, SliderPositionOfABrightness) {
  EXPECT_EQ(CLampControlDlg::SliderPosition(6000, 0, 12000), 500);
  EXPECT_EQ(CLampControlDlg::SliderPosition(0, 0, 12000), 1000);
  EXPECT_EQ(CLampControlDlg::SliderPosition(12000, 0, 12000), 0);
  EXPECT_EQ(CLampControlDlg::SliderPosition(500, 700, 700), 1000);  // equal limits
}

TEST(LampWindow, ShownWithHardwareSelectsVoltsRefreshesAndPolls) {
  LampRig rig;
  rig.Make(1, 0, 12000);
  rig.window->Show();
  EXPECT_EQ(rig.Calls("LmpSelectUnits"), (std::vector<std::string>{"Volts"}));
  EXPECT_EQ(rig.window->view().Text(lampctl::kVoltage), "6.0 V");
  EXPECT_EQ(rig.window->view().Pos(lampctl::kSlider), 500);
  EXPECT_EQ(rig.recorded.timers.Interval(168, lampctl::kTimer), 500u);
  // Position 250 is 750 thousandths up from the bottom, and 750 * 12000 / 1000 = 9000.
  rig.window->view().UserScroll(lampctl::kSlider, 5, 250);
  EXPECT_EQ(rig.Calls("LmpSetBrightness"), (std::vector<std::string>{"9000"}));
}

// A key step sends once (its end-scroll sends nothing); a page is a tenth
// of the slider, and the groove is filled from the bottom (the brightest
// setting is at the top).
TEST(LampWindow, KeyStepsSendOnceAndPageByATenth) {
  LampRig rig;
  rig.Make(1, 0, 12000);
  // The fake lamp has to remember what it was sent. After each move the window reads the
  // brightness back and places the slider by it, so a fixed answer would put the second step at
  // the wrong start.
  std::int64_t brightness = 6000;
  rig.kyr.On("LmpSetBrightness").Handle([&](const FakeCall& c) {
    brightness = c.IntArg("brightness");
    return Result(1);
  });
  rig.kyr.On("LmpGetBrightness").Handle([&](const FakeCall&) { return Result(brightness); });
  rig.window->Show();
  const qzui::ScrollState& scroll = rig.window->view().State(lampctl::kSlider).scroll;
  EXPECT_TRUE(scroll.fillFromMax);
  EXPECT_EQ(scroll.page, 100);
  EXPECT_EQ(scroll.line, 10);
  // Page up goes from 500 to 400, which is 600 * 12 = 7200. The line down then starts from 400 and
  // goes to 410, which is 590 * 12 = 7080.
  qzui::UserTrackbar(rig.window->view(), lampctl::kSlider, qzui::TrackbarAction::PageUp);
  EXPECT_EQ(rig.Calls("LmpSetBrightness"), (std::vector<std::string>{"7200"}));
  rig.kyr.ClearCalls();
  qzui::UserTrackbar(rig.window->view(), lampctl::kSlider, qzui::TrackbarAction::LineDown);
  EXPECT_EQ(rig.Calls("LmpSetBrightness"), (std::vector<std::string>{"7080"}));
}

TEST(LampWindow, EqualLimitsSendNothingAndTheSliderSitsAt1000) {
  LampRig rig;
  rig.Make(1, 700, 700);
  rig.window->Show();
  EXPECT_EQ(rig.window->view().Pos(lampctl::kSlider), 1000);
  // With no range between the limits a drag has no brightness to stand for, so nothing is sent and
  // the thumb goes back to 1000.
  rig.window->view().UserScroll(lampctl::kSlider, 5, 300);
  EXPECT_EQ(rig.kyr.CallCount("LmpSetBrightness"), 0);
  EXPECT_EQ(rig.window->view().Pos(lampctl::kSlider), 1000);
}

TEST(LampWindow, FirstErrorIsReportedAndStopsTheWindowUntilShownAgain) {
  LampRig rig;
  rig.Make(1, 0, 12000);
  rig.window->Show();
  rig.kyr.On("LmpGetChg").Default(Failure(1, 1, 501, "lamp silent"));
  // The failed tick shows one box and stops the timer, so a silent lamp does not bring a new box
  // every 500 ms. Until the window is shown again, slider moves send nothing either.
  rig.recorded.timers.Fire(168, lampctl::kTimer);
  EXPECT_EQ(rig.boxes().size(), 1u);
  EXPECT_FALSE(rig.recorded.timers.IsSet(168, lampctl::kTimer));
  EXPECT_FALSE(rig.window->HasLamp());
  rig.window->view().UserScroll(lampctl::kSlider, 5, 100);
  EXPECT_EQ(rig.kyr.CallCount("LmpSetBrightness"), 0);
  rig.window->Hide();
  rig.kyr.On("LmpGetChg").Default(Result(1));
  // Showing the window anew is the way back: the lamp counts as present and the error count starts
  // from 0.
  rig.window->Show();
  EXPECT_TRUE(rig.window->HasLamp());
  EXPECT_EQ(rig.window->errorCount(), 0);
}

TEST(LampWindow, DemoModeDoesNothing) {
  LampRig rig;
  rig.Make(0, 0, 12000);
  rig.window->Show();
  EXPECT_EQ(rig.kyr.CallCount("LmpSelectUnits"), 0);
  EXPECT_FALSE(rig.recorded.timers.IsSet(168, lampctl::kTimer));
}

// ---- placement by the sheet ----

TEST(ComponentWindowPlacement, WindowsBesideTheSheetWithOnePixelGaps) {
  ShellRig rig;
  rig.SetStand(102, {"Focus", "Trdiamod", "Lamp1", "Turret"});
  // The sheet starts at 200 and is 500 wide, so its right() is 700 and the first window beside it
  // starts at 701. On the other side the lamp window's right() is 199.
  rig.sheet.SetSheetRect({200, 50, 500, 400});
  // The checks run inside the modal loop because the windows exist only while the dialog is open;
  // after DoModal the Z window is no longer created.
  rig.sheet.SetModalLoop([&](sundrell::WizardFrame&) {
    auto& s = rig.sheet;
    s.ShowZDriveWindow();
    EXPECT_EQ(s.zDriveWindow().rect().left, 701);
    EXPECT_EQ(s.zDriveWindow().rect().top, 50);
    EXPECT_EQ(s.zDriveWindow().view().Pos(zctl::kSlider), zctl::kRest);
    s.ShowTransLightWindow();
    EXPECT_EQ(s.transLightWindow().rect().left, s.zDriveWindow().rect().right() + 1);
    // Second generation: the lamp window comes along, left of the sheet.
    EXPECT_TRUE(s.lampWindow().IsVisible());
    EXPECT_EQ(s.lampWindow().rect().right(), 199);
    EXPECT_EQ(s.lampWindow().rect().top, 50);
    s.HideTransLightWindow();
    EXPECT_FALSE(s.lampWindow().IsVisible());
    // Shown by itself, the lamp window goes to the right: after the Z window if that is open,
    // otherwise directly beside the sheet at 701.
    s.ShowLampWindow(true);
    EXPECT_EQ(s.lampWindow().rect().left, s.zDriveWindow().rect().right() + 1);
    s.HideZDriveWindow();
    s.ShowLampWindow(true);
    EXPECT_EQ(s.lampWindow().rect().left, 701);
    s.ShowTransLightWindow();
    EXPECT_EQ(s.transLightWindow().rect().left, 701);
    s.PressCancel();
  });
  rig.sheet.BuildPageList();
  rig.sheet.DoModal();
  EXPECT_FALSE(rig.sheet.zDriveWindow().IsCreated());
}

TEST(ComponentWindowPlacement, WindowsMadeOnlyForTheStandsComponents) {
  struct Case {
    int type;
    std::set<std::string> slots;
    bool z, tl, lamp;
  };
  // The slots alone do not decide. Stand 1 has a lamp but gets no lamp window, and stand 3 gets
  // neither window for its focus and lamp, while stand 91 gets both.
  for (const Case& c : {Case{1, {"Focus", "Trdiamod", "Lamp1"}, true, true, false},
                        Case{3, {"Focus", "Lamp1"}, false, false, false},
                        Case{2, {"Focus"}, true, false, false}, Case{91, {"Focus", "Lamp1"}, true, false, true}}) {
    SCOPED_TRACE(c.type);
    ShellRig rig;
    rig.SetStand(c.type, c.slots);
    rig.sheet.SetModalLoop([&](sundrell::WizardFrame& f) {
      EXPECT_EQ(rig.sheet.zDriveWindow().IsCreated(), c.z);
      EXPECT_EQ(rig.sheet.transLightWindow().IsCreated(), c.tl);
      EXPECT_EQ(rig.sheet.lampWindow().IsCreated(), c.lamp);
      f.PressCancel();
    });
    rig.sheet.BuildPageList();
    rig.sheet.DoModal();
  }
}

// ---- call sequences ----

FakeOutcome Refused() { return Failure(2, 2, 800, "refused"); }

// One action's facade calls in order, each failure's report (its
// KyrGetLastError) right after the call that failed.
template <class Rig>
struct WindowCalls {
  const char* what;
  // May be left empty; otherwise it runs before the recording starts, so its own calls do not
  // appear in the log.
  std::function<void(Rig&)> prepare;
  std::function<void(Rig&)> act;
  std::vector<std::string> log;
};

// Gives every case a new rig, so a refusal scripted for one cannot reach the next. The log must
// match in full and in order, which means that an extra or repeated call fails the case too.
template <class Rig>
void CheckCalls(const std::function<void(Rig&)>& make, const WindowCalls<Rig>& c) {
  SCOPED_TRACE(c.what);
  Rig rig;
  make(rig);
  if (c.prepare) c.prepare(rig);
  // Must stand between prepare and act: earlier, the log would hold the preparation's calls, and
  // later, it would lose those under test.
  rig.kyr.ClearCalls();
  c.act(rig);
  EXPECT_EQ(rig.CallLog(), c.log);
}

// The function fails at every call (its script's handler replaced).
void Refuse(FakeKyrApi& kyr, const char* function) {
  kyr.On(function).Handle([](const FakeCall&) { return Refused(); });
}

template <class Rig>
std::function<void(Rig&)> Refusing(const char* function) {
  // The name is kept as a bare pointer, so pass a string literal or something else that outlives
  // the case.
  return [function](Rig& r) { Refuse(r.kyr, function); };
}

TEST(WindowCalls, ZDriveWindow) {
  auto make = [](int type) {
    return std::function<void(ZRig&)>([type](ZRig& r) {
      r.Make(type);
      r.kyr.On("ZdrGetPos").Returns(1234);
      r.kyr.On("ZdrGetUpperThreshold").Returns(5000);
      r.kyr.On("ZdrGetLowThreshold").Returns(100);
      // Set after Make, so the window's steps still come from the pair 100 to 1. That is why stand
      // 1 logs a move of 70 for 0.7 um although later conversions show {10,1}.
      r.kyr.On("ZdrGetCal").Returns(static_cast<std::int64_t>(10) | (static_cast<std::int64_t>(1) << 32));
      r.kyr.On("ZdrGetChg").Default(Result(1).Out("position", 1).Out("stepWidth", 1));
    });
  };
  // Makes the window a second time, now with the case's refusals in force, since Make has already
  // created one without them.
  auto create = [](ZRig& r) {
    r.window = std::make_unique<CZDriveControlDlg>(r.links);
    r.window->Create();
  };
  // For the lower threshold the units go to Control first and back to Microns at the end, even
  // when reading the threshold was refused. Otherwise later positions would be read in the wrong
  // units.
  auto click = [](qzui::ControlId id) { return [id](ZRig& r) { r.window->view().UserClick(id); }; };
  // A refused move is reported, and the position is refreshed all the same. Refused units end the
  // refresh before ZdrGetPos, so no position is shown in unknown units.
  auto lineUp = [](ZRig& r) { r.window->OnVScroll(0, 0); };
  // On stand 102 the tick stores the drive's step 3 with the objective and then reads the datum
  // back. The fake still answers 2, so the steps worked out at the end are those of S2, 0.1 and 10
  // um.
  auto timer = [](ZRig& r) { r.window->OnTimer(); };
  // Asks with 2 where the display asks with 1, and needs no change of units around the call.
  auto absolute = [](ZRig& r) { r.window->GetAbsolutePosition(); };
  using Z = WindowCalls<ZRig>;
  // Each case carries its stand type because the call order depends on it. A refused calibration
  // is the exception to the reporting rule: no KyrGetLastError follows, and the conversion goes on
  // with {0,0}.
  const std::pair<int, Z> cases[] = {
      {1, Z{"made", {}, create,
       {"ZdrGetStepWidth", "ZdrGetCal", "LcvFromDouble 0.700000 {10,1}", "ZdrGetCal", "LcvFromDouble 7.000000 {10,1}",
        "ZdrGetPos 1"}}},
      {1, Z{"made, the step width refused", Refusing<ZRig>("ZdrGetStepWidth"), create,
       {"ZdrGetStepWidth", "KyrGetLastError", "ZdrGetPos 1"}}},
      {102, Z{"made, motorized", {}, create,
       {"TurGetPos", "TurGetLensPosData 2 2 Step", "ZdrGetCal", "LcvFromDouble 0.100000 {10,1}", "ZdrGetCal",
        "LcvFromDouble 10.000000 {10,1}", "ZdrGetPos 1"}}},
      {102, Z{"made, motorized, the objective refused", Refusing<ZRig>("TurGetPos"), create,
       {"TurGetPos", "KyrGetLastError", "ZdrGetPos 1"}}},
      {102, Z{"step width", {}, click(zctl::kStepFirst + 4),
       {"ZdrGetCal", "LcvFromDouble 10.000000 {10,1}", "ZdrGetCal", "LcvFromDouble 120.000000 {10,1}", "TurGetPos",
        "TurSetLensPosData 2 2 Step 4"}}},
      {102, Z{"step width refused", Refusing<ZRig>("TurSetLensPosData"), click(zctl::kStepFirst + 4),
       {"ZdrGetCal", "LcvFromDouble 10.000000 {10,1}", "ZdrGetCal", "LcvFromDouble 120.000000 {10,1}", "TurGetPos",
        "TurSetLensPosData 2 2 Step 4", "KyrGetLastError"}}},
      {1, Z{"line move", {}, lineUp,
       {"ZdrSetOffs 70 0", "ZdrGetUpperThreshold", "ZdrSelectUnits Microns", "ZdrGetPos 1"}}},
      {1, Z{"line move refused", Refusing<ZRig>("ZdrSetOffs"), lineUp,
       {"ZdrSetOffs 70 0", "KyrGetLastError", "ZdrGetUpperThreshold", "ZdrSelectUnits Microns", "ZdrGetPos 1"}}},
      {1, Z{"line move, the units refused", Refusing<ZRig>("ZdrSelectUnits"), lineUp,
       {"ZdrSetOffs 70 0", "ZdrGetUpperThreshold", "ZdrSelectUnits Microns", "KyrGetLastError"}}},
      {1, Z{"reference point", {}, click(zctl::kReference),
       {"ZdrGetUpperThreshold", "ZdrSetPos 0 1", "ZdrGetUpperThreshold", "ZdrSelectUnits Microns", "ZdrGetPos 1"}}},
      {1, Z{"reference point refused", Refusing<ZRig>("ZdrSetPos"), click(zctl::kReference),
       {"ZdrGetUpperThreshold", "ZdrSetPos 0 1", "KyrGetLastError", "ZdrGetUpperThreshold", "ZdrSelectUnits Microns",
        "ZdrGetPos 1"}}},
      {1, Z{"lower threshold", {}, click(zctl::kLowerThreshold),
       {"ZdrSelectUnits Control", "ZdrGetLowThreshold", "ZdrSetPos 100 2", "ZdrSelectUnits Microns",
        "ZdrGetUpperThreshold", "ZdrSelectUnits Microns", "ZdrGetPos 1"}}},
      {1, Z{"lower threshold refused", Refusing<ZRig>("ZdrGetLowThreshold"), click(zctl::kLowerThreshold),
       {"ZdrSelectUnits Control", "ZdrGetLowThreshold", "KyrGetLastError", "ZdrSelectUnits Microns",
        "ZdrGetUpperThreshold", "ZdrSelectUnits Microns", "ZdrGetPos 1"}}},
      {102, Z{"timer", {}, timer,
       {"ZdrGetChg", "ZdrGetUpperThreshold", "ZdrSelectUnits Microns", "ZdrGetPos 1", "ZdrGetCal",
        "LcvToDouble 1234 {10,1}", "ZdrGetStepWidth", "TurGetPos", "TurSetLensPosData 2 2 Step 3", "TurGetPos",
        "TurGetLensPosData 2 2 Step", "ZdrGetCal", "LcvFromDouble 0.100000 {10,1}", "ZdrGetCal",
        "LcvFromDouble 10.000000 {10,1}"}}},
      {102, Z{"timer, the changes refused", Refusing<ZRig>("ZdrGetChg"), timer, {"ZdrGetChg", "KyrGetLastError"}}},
      {102, Z{"timer, the step width refused", Refusing<ZRig>("ZdrGetStepWidth"), timer,
       {"ZdrGetChg", "ZdrGetUpperThreshold", "ZdrSelectUnits Microns", "ZdrGetPos 1", "ZdrGetCal",
        "LcvToDouble 1234 {10,1}", "ZdrGetStepWidth", "KyrGetLastError"}}},
      {1, Z{"absolute position", {}, absolute, {"ZdrGetPos 2"}}},
      {1, Z{"absolute position refused", Refusing<ZRig>("ZdrGetPos"), absolute, {"ZdrGetPos 2", "KyrGetLastError"}}},
      {20, Z{"position text", {}, lineUp,
       {"ZdrSetOffs 10 0", "ZdrGetUpperThreshold", "ZdrSelectUnits Microns", "ZdrGetPos 1", "ZdrGetCal",
        "LcvToDouble 1234 {10,1}"}}},
      {20, Z{"position text, the calibration refused", Refusing<ZRig>("ZdrGetCal"), lineUp,
       {"ZdrSetOffs 10 0", "ZdrGetUpperThreshold", "ZdrSelectUnits Microns", "ZdrGetPos 1", "ZdrGetCal",
        "LcvToDouble 1234 {0,0}"}}},
  };
  for (const auto& [type, c] : cases) CheckCalls<ZRig>(make(type), c);
}

TEST(WindowCalls, TransLightWindow) {
  auto make = [](TlRig& r) {
    r.Make(1);
    // Each tick reports a changed top lens, so the timer case runs a full refresh.
    r.kyr.On("TrdGetChg").Default(Result(1).Out("topLensChg", 1));
  };
  auto create = [](TlRig& r) {
    r.window = std::make_unique<CTransLightControlDlg>(r.links);
    r.window->Create();
  };
  auto show = [](TlRig& r) { r.window->Show(); };
  // Does the same as show but serves as the prepare step, so the calls of opening the window are
  // cleared before the action is recorded.
  auto shown = [](TlRig& r) {
    r.window->Show();
  };
  auto timer = [](TlRig& r) { r.window->OnTimer(); };
  // The aperture text is asked with condenser type 0 even when the module refused the move: it
  // follows the button and not the lens.
  auto out = [](TlRig& r) { r.window->view().UserClick(tlctl::kOut); };
  // The aperture goes before the field, and a refused aperture does not hold back the field. No
  // top lens call appears, as the stored lens state is only shown.
  auto values = [](TlRig& r) { r.window->SetValues(20, 60, sundrell::kTopLensStoredIn); };
  auto slide = [](TlRig& r) { r.window->view().UserScroll(tlctl::kField, 5, 17); };
  // Puts the refusal in place after the window has opened normally, so the action is the first to
  // meet it.
  auto then = [](std::function<void(TlRig&)> first, const char* function) {
    return [first, function](TlRig& r) {
      first(r);
      Refuse(r.kyr, function);
    };
  };
  using T = WindowCalls<TlRig>;
  // The top lens type is read on showing, not on creation. Until then, or if it is refused, the
  // numeric aperture is asked with type 1 instead of 2. A refused hardware mode at creation ends
  // the reads without a report, while a refused aperture drops just the numeric aperture that
  // depends on it.
  const T cases[] = {
      {"made", {}, create,
       {"TrdGetHardwareMode", "TrdGetFieldDiaPos", "TrdGetApertureDiaPos", "TrdGetTopLensPos", "TrdGetNumAp 30 1"}},
      {"made, the hardware mode refused", Refusing<TlRig>("TrdGetHardwareMode"), create, {"TrdGetHardwareMode"}},
      {"shown", {}, show,
       {"TrdGetTopLensType", "TrdGetHardwareMode", "TrdGetFieldDiaPos", "TrdGetApertureDiaPos", "TrdGetTopLensPos",
        "TrdGetNumAp 30 2"}},
      {"shown, the top lens type refused", Refusing<TlRig>("TrdGetTopLensType"), show,
       {"TrdGetTopLensType", "KyrGetLastError", "TrdGetHardwareMode", "TrdGetFieldDiaPos", "TrdGetApertureDiaPos",
        "TrdGetTopLensPos", "TrdGetNumAp 30 1"}},
      {"shown, the aperture refused: the rest is still read", Refusing<TlRig>("TrdGetApertureDiaPos"), show,
       {"TrdGetTopLensType", "TrdGetHardwareMode", "TrdGetFieldDiaPos", "TrdGetApertureDiaPos", "KyrGetLastError",
        "TrdGetTopLensPos"}},
      {"timer", shown, timer,
       {"TrdGetChg", "TrdGetFieldDiaPos", "TrdGetApertureDiaPos", "TrdGetTopLensPos", "TrdGetNumAp 30 2"}},
      {"timer refused", then(shown, "TrdGetChg"), timer, {"TrdGetChg", "KyrGetLastError"}},
      {"top lens out", shown, out, {"TrdSetTopLensPos 2", "TrdGetNumAp 30 0"}},
      {"top lens out refused", then(shown, "TrdSetTopLensPos"), out,
       {"TrdSetTopLensPos 2", "KyrGetLastError", "TrdGetNumAp 30 0"}},
      {"top lens out, the aperture text refused", then(shown, "TrdGetNumAp"), out,
       {"TrdSetTopLensPos 2", "TrdGetNumAp 30 0", "KyrGetLastError"}},
      {"values", shown, values, {"TrdSetApertureDiaPos 20", "TrdSetFieldDiaPos 60", "TrdGetNumAp 20 2"}},
      {"values refused", then(shown, "TrdSetApertureDiaPos"), values,
       {"TrdSetApertureDiaPos 20", "KyrGetLastError", "TrdSetFieldDiaPos 60", "TrdGetNumAp 20 2"}},
      {"field slider", shown, slide, {"TrdSetFieldDiaPos 80"}},
      {"field slider refused", then(shown, "TrdSetFieldDiaPos"), slide, {"TrdSetFieldDiaPos 80", "KyrGetLastError"}},
  };
  for (const T& c : cases) CheckCalls<TlRig>(make, c);
}

TEST(WindowCalls, LampWindow) {
  auto make = [](LampRig& r) {
    r.Make(1, 0, 12000);
    // The flag makes each tick read the lamp anew; without it the timer case would have no refresh
    // to record.
    r.kyr.On("LmpGetChg").Default(Result(1).Out("flag", 1));
  };
  auto show = [](LampRig& r) { r.window->Show(); };
  auto shown = [](LampRig& r) { r.window->Show(); };
  auto timer = [](LampRig& r) { r.window->OnTimer(); };
  // The limits are read for the move and again for the refresh after it. The slider sends 9000,
  // but this fake does not remember it, so the refresh converts the fixed 6000.
  auto slide = [](LampRig& r) { r.window->view().UserScroll(lampctl::kSlider, 5, 250); };
  auto then = [](std::function<void(LampRig&)> first, const char* function) {
    return [first, function](LampRig& r) {
      first(r);
      Refuse(r.kyr, function);
    };
  };
  using L = WindowCalls<LampRig>;
  // In every refused case the failing call and its report end the log, because the window stops at
  // its first error. The transmitted-light window, by contrast, goes on with its other parts.
  const L cases[] = {
      {"shown", {}, show,
       {"LmpGetHardwareMode", "LmpSelectUnits Volts", "LmpGetBrightness", "LmpGetCal", "LmpGetLowLimit",
        "LmpGetUpperLimit", "LcvToDouble 6000 {1000,1}"}},
      {"shown, the units refused", Refusing<LampRig>("LmpSelectUnits"), show,
       {"LmpGetHardwareMode", "LmpSelectUnits Volts", "KyrGetLastError"}},
      {"shown, the calibration refused", Refusing<LampRig>("LmpGetCal"), show,
       {"LmpGetHardwareMode", "LmpSelectUnits Volts", "LmpGetBrightness", "LmpGetCal", "KyrGetLastError"}},
      {"timer", shown, timer,
       {"LmpGetChg", "LmpGetBrightness", "LmpGetCal", "LmpGetLowLimit", "LmpGetUpperLimit",
        "LcvToDouble 6000 {1000,1}"}},
      {"timer refused", then(shown, "LmpGetChg"), timer, {"LmpGetChg", "KyrGetLastError"}},
      {"slider", shown, slide,
       {"LmpGetLowLimit", "LmpGetUpperLimit", "LmpSetBrightness 9000", "LmpGetBrightness", "LmpGetCal",
        "LmpGetLowLimit", "LmpGetUpperLimit", "LcvToDouble 6000 {1000,1}"}},
      {"slider refused", then(shown, "LmpSetBrightness"), slide,
       {"LmpGetLowLimit", "LmpGetUpperLimit", "LmpSetBrightness 9000", "KyrGetLastError"}},
      {"slider, the upper limit refused", then(shown, "LmpGetUpperLimit"), slide,
       {"LmpGetLowLimit", "LmpGetUpperLimit", "KyrGetLastError"}},
  };
  for (const L& c : cases) CheckCalls<LampRig>(make, c);
}

}  // namespace
