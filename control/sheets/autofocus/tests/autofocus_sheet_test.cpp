/*
 * Drives the autofocus sheet and its three pages against a scripted microscope API, with no
 * hardware and no real windows. AfRig builds a session on a logging fake, lets the sheet open, and
 * gives the tests the page views to click, type and scroll in. Each test then compares the API
 * calls made, their order and arguments, the message boxes and the state of the controls. The API
 * counts ranges in tenths of a micrometre and the page in whole ones, so 500 in a call is "50" in
 * an edit. Answers that the opening itself reads must be scripted before Open, and ClearCalls goes
 * right before the step under test.
 */
#include "control/sheets/autofocus/autofocus_sheet.h"

#include <gtest/gtest.h>


#include <cstring>
#include <map>

#include "app_common/ui/scroll_models.h"
#include "control/sheets/motion_light_testing/sheet_rig.h"
#include "control/sheets/testing/leaving_ways.h"
#include "control/stand_setup_data.h"

namespace pelvoran {
namespace {

using testing::Failure;
using testing::FakeCall;
using testing::Result;
using testing::SheetRig;

// Writes its creation, showing, hiding and destruction into the rig's log, so a test can check the
// window's whole life as one ordered list of strings.
struct FakeVideoWindow : VideoWindow {
  explicit FakeVideoWindow(std::vector<std::string>& log) : log_(log) { log_.push_back("video created"); }
  ~FakeVideoWindow() override { log_.push_back("video destroyed"); }
  void Show() override { log_.push_back("video shown"); }
  void Hide() override { log_.push_back("video hidden"); }
  // An arbitrary non-null value that is only compared, so a test can tell the window's own id from
  // the null passed on detaching.
  void* NativeId() const override { return reinterpret_cast<void*>(0x4711); }
  // Held by reference and written to even in the destructor, so the log must outlive the window.
  std::vector<std::string>& log_;
};

// A sheet wired to a fake API on which everything succeeds by default; a test overrides only the
// answers it is about. The members are built in the order they are declared, which matters here:
// akyr before asession, asession before setupData, and log before the sheet, whose video window
// still logs while the sheet is destroyed.
struct AfRig : SheetRig {
  // af_Control's data values written back per code (the fake logs the call).
  struct Kyr : qz::testing::FakeKyrApi {
    // The base call comes first, so the call is logged and the scripted result is kept; the value
    // in writes is then put into data whatever that result was. A refused command can therefore
    // still carry a value, which the camera signal test relies on.
    std::int32_t af_Control(std::int32_t command, void* data, ErrorRecord* rec) override {
      const std::int32_t result = FakeKyrApi::af_Control(command, data, rec);
      auto it = writes.find(command);
      // Treats data as a pointer to a 32-bit number, so writes may only hold codes whose data is
      // one. An entry for kVideoWindow would write through the window id.
      if (it != writes.end() && data != nullptr) *static_cast<std::int32_t*>(data) = it->second;
      // Keeps the null of a detach too, so the last entry tells which window, if any, the
      // autofocus was given last.
      if (command == afcode::kVideoWindow) videoIds.push_back(data);
      return result;
    }
    // Value to hand back per command code; a code without an entry leaves the caller's data as it
    // was.
    std::map<std::int32_t, std::int32_t> writes;
    std::vector<void*> videoIds;
  } akyr;
  CMicSession asession{akyr, ui, dialogs};
  CStandSetupData setupData{asession};

  explicit AfRig(bool extended = false, int standType = 102) {
    akyr.PassThrough(production, qz::testing::kPureHelperFunctions);
    asession.stand = qz::testing::FakeKyrApi::Handle<KyrHandle>(1);
    asession.focus = qz::testing::FakeKyrApi::Handle<ZdrHandle>(2);
    asession.turret = qz::testing::FakeKyrApi::Handle<TurHandle>(4);
    asession.standType = standType;
    settings.SetDefaults();
    setupData.objectives.resize(6);
    // Six turret places, of which the second (index 1) has magnification 0 and counts as empty.
    // Holes are numbered from 1, so hole 1 reads index 0 and has an objective, while hole 2 has
    // none.
    for (int i = 0; i < 6; ++i) setupData.objectives[static_cast<std::size_t>(i)].mag = i == 1 ? 0 : 7;
    akyr.On("GetKyrServerEnabled").Returns(1);
    akyr.On("af_IsExtended").Returns(extended ? 1 : 0);
    // Both ways of opening succeed, so the extended flag alone picks the variant a test gets.
    akyr.On("af_Open").Returns(1);
    akyr.On("af_OpenEx").Returns(1);
    akyr.On("af_Control").Returns(1);
    akyr.On("af_ShortRangeFocus").Returns(1);
    akyr.On("af_FarRangeFocus").Returns(1);
    akyr.On("af_FarCombFocus").Returns(1);
    // Tenths of a micrometre: the plain setup page shows these as 50 and 500, the values later
    // tests expect to see kept.
    akyr.On("af_GetShortRange").Returns(500);
    akyr.On("af_GetFarRange").Returns(5000);
    akyr.On("af_GetSensitivity").Returns(3);
    akyr.On("af_StoreSettings").Returns(1);
    // Reads hole at each call rather than once, so a test can turn the turret after the sheet is
    // open by assigning to it.
    akyr.On("TurGetPos").Handle([this](const FakeCall&) { return Result(hole); });
    sheet.SetLinks(SheetLinks{&settings, &asession, &setupData, nullptr});
    sheet.SetVideoWindowFactory([this] { return std::make_unique<FakeVideoWindow>(log); });
  }
  // Makes the pages only after a successful open, with the page pointers set before Create. Tests
  // that expect the open to fail call OpenAutofocus directly.
  int Open() {
    const int opened = sheet.OpenAutofocus();
    if (opened != 0) {
      sheet.SetPagePointers();
      sheet.Create();
    }
    return opened;
  }
  // The autofocus keeps the far range set, in `far`.
  void KeepFarRange(std::int32_t& far) {
    // Getter and setter share the caller's variable, so a range that is set reads back the same,
    // as the page checks after writing. With the fixed answer from the constructor, the read-back
    // would stay at 5000.
    akyr.On("af_GetFarRange").Handle([&far](const FakeCall&) { return Result(far); });
    akyr.On("af_SetFarRange").Handle([&far](const FakeCall& c) {
      far = static_cast<std::int32_t>(c.IntArg("range"));
      return Result(1);
    });
  }
  qzui::ControlView& control() { return sheet.controlPage().view(); }
  qzui::ControlView& setup() { return sheet.setupPage().view(); }
  std::vector<std::string> AfCalls() const {
    std::vector<std::string> names;
    // Keeps the order of the calls and drops those without the af_ prefix, such as turret queries,
    // so that the exact lists in the tests hold only autofocus calls.
    for (const std::string& n : akyr.CallNames())
      if (n.rfind("af_", 0) == 0) names.push_back(n);
    return names;
  }

  int hole = 1;
  std::vector<std::string> log;
  CAFsheet sheet;
};

TEST(AutofocusSheet, OpensOnlyWhenConfiguredAndReportsAFailedOpen) {
  AfRig none;
  none.akyr.On("GetKyrServerEnabled").Returns(0);
  EXPECT_EQ(none.sheet.OpenAutofocus(), 0);
  // With autofocus not configured, the open is not even tried, and the zero returned is no error
  // to report.
  EXPECT_EQ(none.akyr.CallCount("af_Open"), 0);

  AfRig plain;
  EXPECT_EQ(plain.Open(), 1);
  EXPECT_EQ(plain.sheet.IsExtendedAutofocus(), 0);
  EXPECT_EQ(plain.sheet.videoWindow(), nullptr);
  EXPECT_EQ(plain.sheet.sheet().Title(), "Autofocus");

  struct Case {
    int number;
    const char* text;
  };
  // Number 101 is shown as a code and its text ignored; 102 shows the record's own text. The %s
  // must come out unchanged, which shows that the text is not used as a format string.
  for (const Case c : {Case{101, "Initialize Error Code: 101"}, Case{102, "no %s camera"}}) {
    AfRig failing;
    failing.akyr.On("af_Open").Default(Failure(700, 3, c.number, "no %s camera"));
    EXPECT_EQ(failing.sheet.OpenAutofocus(), 0);
    ASSERT_EQ(failing.recorded.messages.shown.size(), 1u);
    EXPECT_EQ(failing.recorded.messages.shown[0].text, c.text);
    // A failed open is captioned "Autofocus"; errors reported later carry "Autofocus Error".
    EXPECT_EQ(failing.recorded.messages.shown[0].caption, "Autofocus");
  }
}

TEST(AutofocusSheet, FrameGrabberOpenMakesTheVideoWindowAndAsksForTheTrigger) {
  AfRig rig(true);
  ASSERT_EQ(rig.Open(), 1);
  EXPECT_EQ(rig.sheet.IsExtendedAutofocus(), 1);
  EXPECT_EQ(rig.sheet.IsTriggerAvailable(), 1);
  EXPECT_EQ(rig.sheet.IsTriggerAutofocus(), 1);
  EXPECT_EQ(rig.sheet.videoReady(), 1);
  EXPECT_EQ(rig.log, (std::vector<std::string>{"video created"}));
  // A score server that refuses the trigger: standard AF, ranges disabled.
  AfRig refusing(true);
  refusing.akyr.On("af_Control").Handle([](const FakeCall& c) {
    // Refuses only the trigger command and accepts the rest, so the sheet still opens and just
    // falls back to standard autofocus.
    return Result(c.IntArg("command") == afcode::kTrigger ? 0 : 1);
  });
  ASSERT_EQ(refusing.Open(), 1);
  EXPECT_EQ(refusing.sheet.IsTriggerAvailable(), 0);
  EXPECT_EQ(refusing.sheet.IsTriggerAutofocus(), 0);
  refusing.sheet.sheet().SetActivePage(2);
  EXPECT_FALSE(refusing.sheet.frameGrabberPage().view().IsEnabled(afctl::kTriggerAf));
  EXPECT_EQ(refusing.sheet.frameGrabberPage().view().Check(afctl::kStandardAf), 1);
  refusing.sheet.sheet().SetActivePage(1);
  EXPECT_FALSE(refusing.setup().IsEnabled(afctl::kNearEdit));
  EXPECT_FALSE(refusing.setup().IsVisible(afctl::kSensitivitySlider));
  EXPECT_EQ(refusing.setup().Text(afctl::kNearLabel), "Near range:");
}

TEST(AutofocusSheet, AutofocusRecordsAreShownWithTheirOwnText) {
  AfRig rig;
  rig.Open();
  // A different error is left pending in the API, so a sheet that fetched the last error instead
  // of using the record passed to it would show the wrong text.
  ErrorRecord pending{};
  pending.module = 3;
  std::strcpy(pending.text, "the process's last error");
  struct Case {
    int module, number;
    bool shown;
  };
  // A record counts as autofocus's own when its module is 700 or 701, or when module 3 reports a
  // number from 700 to 702. The last two cases, 703 and 12 from module 3, must stay silent.
  for (const Case c : {Case{700, 5, true}, Case{701, 12, true}, Case{3, 700, true}, Case{3, 701, true},
                       Case{3, 702, true}, Case{3, 703, false}, Case{3, 12, false}}) {
    rig.recorded.messages.shown.clear();
    rig.akyr.SetPendingError(pending);
    ErrorRecord record{};
    record.module = c.module;
    record.number = c.number;
    std::strcpy(record.text, "focus %d lost");
    rig.sheet.ReportAutofocusError(record);
    ASSERT_EQ(rig.recorded.messages.shown.size(), c.shown ? 1u : 0u) << c.module << " " << c.number;
    if (!c.shown) continue;
    EXPECT_EQ(rig.recorded.messages.shown[0].text, "focus %d lost");
    EXPECT_EQ(rig.recorded.messages.shown[0].caption, "Autofocus Error");
  }
}

TEST(AutofocusSheet, ButtonsNeedAnObjectiveAndACameraSignal) {
  AfRig rig;
  rig.Open();
  struct Case {
    int hole;
    bool allowed;
  };
  // Hole 2 is in the turret but empty; 0, 8 and -3 lie outside the six places and must be refused
  // without being used as an index.
  for (const Case c : {Case{1, true}, Case{2, false}, Case{0, false}, Case{8, false}, Case{-3, false}}) {
    rig.hole = c.hole;
    EXPECT_EQ(rig.sheet.UpdateAutofocusButtons(), c.allowed) << c.hole;
    EXPECT_EQ(rig.control().IsEnabled(afctl::kNearRange), c.allowed) << c.hole;
    EXPECT_EQ(rig.control().IsEnabled(afctl::kWideRange), c.allowed) << c.hole;
  }
  AfRig grabber(true);
  // The signal query succeeds and answers 0, meaning no signal, which is not the same as a query
  // that fails.
  grabber.akyr.writes[afcode::kCameraSignal] = 0;
  grabber.Open();
  EXPECT_TRUE(grabber.control().IsVisible(afctl::kCameraError));
  EXPECT_FALSE(grabber.sheet.UpdateAutofocusButtons());
  grabber.akyr.ClearCalls();
  // The button was just disabled, so it is enabled by hand to get the click through: the run has
  // to check the signal itself and not rely on the button's state.
  grabber.control().Enable(afctl::kNearRange, true);
  grabber.control().UserClick(afctl::kNearRange);
  EXPECT_EQ(grabber.akyr.CallCount("af_ShortRangeFocus"), 0) << "no run without a signal";
  // A server that does not answer the query: the label keeps its state,
  // autofocus is allowed and the check stays off for good.
  grabber.akyr.On("af_Control").Handle([](const FakeCall& c) {
    return Result(c.IntArg("command") == afcode::kCameraSignal ? 0 : 1);
  });
  // The fake still writes 0 into data here, yet autofocus is allowed: the command's result decides
  // first, and the value counts only when the query was answered.
  EXPECT_EQ(grabber.sheet.controlPage().CheckCameraSignal(), 1);
  EXPECT_EQ(grabber.sheet.controlPage().cameraCheck(), 0);
  EXPECT_TRUE(grabber.control().IsVisible(afctl::kCameraError));
  grabber.akyr.ClearCalls();
  EXPECT_TRUE(grabber.sheet.UpdateAutofocusButtons());
  EXPECT_EQ(grabber.sheet.controlPage().CheckCameraSignal(), 1);
  // The label goes only now, on the update after the check was switched off; the zero count below
  // shows that the server is not asked again.
  EXPECT_FALSE(grabber.control().IsVisible(afctl::kCameraError));
  EXPECT_EQ(grabber.akyr.CallCount("af_Control"), 0);
}

TEST(AutofocusSheet, PlainNearRangeMissSearchesTheNearRangeWideAndRestoresTheFarRange) {
  AfRig rig;
  rig.Open();
  // Two one-time answers: a plain miss, which opens no box, then a failure with a record, which
  // opens the only one. Once they are used up the constructor's answer 1 returns, so the second
  // click below hits at once.
  rig.akyr.On("af_ShortRangeFocus").Then(Result(0)).Then(Failure(700, 3, 702, "lost focus"));
  rig.akyr.ClearCalls();
  rig.control().UserClick(afctl::kNearRange);
  // After the miss the far range is narrowed to the near one, the coarse and the fine search run
  // inside it, and the far range is put back: 5000 becomes 500 and then 5000 again. The last
  // af_SetFarRange must come even though the fine search failed, or the user's far range would be
  // lost.
  EXPECT_EQ(rig.AfCalls(), (std::vector<std::string>{"af_ShortRangeFocus", "af_GetShortRange", "af_GetFarRange",
                                                     "af_SetFarRange", "af_FarCombFocus", "af_ShortRangeFocus",
                                                     "af_SetFarRange"}));
  const auto ranges = rig.akyr.CallsTo("af_SetFarRange");
  EXPECT_EQ(ranges[0].IntArg("range"), 500);
  EXPECT_EQ(ranges[1].IntArg("range"), 5000);
  ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
  EXPECT_EQ(rig.recorded.messages.shown[0].text, "lost focus");
  EXPECT_EQ(rig.control().Text(afctl::kStatus), "AF could not found new focus position.");
  EXPECT_EQ(rig.recorded.beeper.beeps.size(), 1u);
  // Back at zero, so each wait cursor that was set has been taken away on the failing path too.
  EXPECT_EQ(rig.recorded.waitCursor.depth, 0);
  EXPECT_FALSE(rig.sheet.controlPage().animationPlaying());
  EXPECT_EQ(rig.sheet.controlPage().animationFrame(), kBusyStillFrame);
  EXPECT_TRUE(rig.control().IsEnabled(afctl::kNearRange));
  // A hit at once needs nothing more.
  rig.akyr.ClearCalls();
  rig.control().UserClick(afctl::kNearRange);
  EXPECT_EQ(rig.AfCalls(), (std::vector<std::string>{"af_ShortRangeFocus"}));
  // A single space is the cleared status, so the earlier failure text does not stay beside a
  // successful run.
  EXPECT_EQ(rig.control().Text(afctl::kStatus), " ");
}

TEST(AutofocusSheet, WideRangeRunsTheCoarseThenTheFineSearch) {
  AfRig rig;
  rig.Open();
  rig.akyr.ClearCalls();
  rig.control().UserClick(afctl::kWideRange);
  EXPECT_EQ(rig.AfCalls(), (std::vector<std::string>{"af_FarCombFocus", "af_ShortRangeFocus"}));
  // Fails the coarse search once. The fine search must not follow, since there is no coarse
  // position for it to refine.
  rig.akyr.On("af_FarCombFocus").Then(Failure(700, 3, 701, "too far"));
  rig.akyr.ClearCalls();
  rig.control().UserClick(afctl::kWideRange);
  EXPECT_EQ(rig.AfCalls(), (std::vector<std::string>{"af_FarCombFocus"}));
  ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
  EXPECT_EQ(rig.recorded.messages.shown[0].text, "too far");
  // The frame-grabber variant: trigger mode first, live video off during the run.
  AfRig grabber(true);
  grabber.akyr.writes[afcode::kCameraSignal] = 1;
  grabber.Open();
  grabber.akyr.ClearCalls();
  grabber.control().UserClick(afctl::kWideRange);
  std::vector<std::int64_t> codes;
  for (const auto& c : grabber.akyr.CallsTo("af_Control")) codes.push_back(c.IntArg("command"));
  // The signal is checked before anything is changed, and live video is switched back on after the
  // search. Nothing clicked the live video box in this test, yet the off and on pair is still
  // expected.
  EXPECT_EQ(codes, (std::vector<std::int64_t>{afcode::kCameraSignal, afcode::kLiveOff, afcode::kTrigger,
                                              afcode::kLiveOn}));
  // The coarse search of this variant is af_FarRangeFocus, where the plain one uses
  // af_FarCombFocus.
  EXPECT_EQ(grabber.akyr.CallsTo("af_FarRangeFocus")[0].IntArg("unused"), 1);
  EXPECT_EQ(grabber.akyr.CallsTo("af_ShortRangeFocus")[0].IntArg("unused"), 1);
}

TEST(AutofocusSheet, SetupPageShowsAndStoresRangesInMicrometres) {
  AfRig rig;
  // 10000 tenths are 1000 micrometres, just on the upper limit and so shown as they are. 12345
  // gives 1234: the tenth is cut off, not rounded.
  rig.akyr.On("af_GetShortRange").Returns(10000);
  rig.akyr.On("af_GetFarRange").Returns(12345);
  rig.akyr.On("af_GetSensitivity").Returns(0);
  rig.Open();
  rig.sheet.sheet().SetActivePage(1);
  EXPECT_TRUE(rig.sheet.IsSetupPageActive());
  EXPECT_EQ(rig.setup().Text(afctl::kNearEdit), "1000");
  EXPECT_EQ(rig.setup().Text(afctl::kFarEdit), "1234");
  EXPECT_EQ(rig.setup().Text(afctl::kSensitivityEdit), "0");
  // Sensitivity 0 is outside the slider's 1 to 8. The edit shows it as read, but the slider stands
  // at 2 and not at 9 - 0 = 9, which would be off its scale.
  EXPECT_EQ(rig.setup().Pos(afctl::kSensitivitySlider), 2);
  EXPECT_FALSE(rig.setup().IsVisible(afctl::kAfterStage)) << "motorised stand";
  // Four tenths come to 0 whole micrometres, below the limit of 5, so the page shows its default
  // of 100.
  rig.akyr.On("af_GetShortRange").Returns(4);
  rig.sheet.ShowRangesForObjective();
  EXPECT_EQ(rig.setup().Text(afctl::kNearEdit), "100");
  // The slider runs from 8 at the top to 1 at the bottom.
  rig.setup().UserScroll(afctl::kSensitivitySlider, qzui::kSbThumbTrack, 1);
  EXPECT_EQ(rig.akyr.CallsTo("af_SetSensitivity").back().IntArg("sensitivity"), 8);
  rig.setup().UserScroll(afctl::kSensitivitySlider, qzui::kSbThumbTrack, 8);
  EXPECT_EQ(rig.akyr.CallsTo("af_SetSensitivity").back().IntArg("sensitivity"), 1);
  EXPECT_EQ(rig.setup().Text(afctl::kSensitivityEdit), "1");
  rig.setup().UserEdit(afctl::kNearEdit, "30");
  rig.setup().UserEdit(afctl::kFarEdit, "2500");
  rig.setup().UserClick(afctl::kAfterObjective);
  // Leaving the page is what applies the typed ranges, times ten: 30 becomes 300 and 2500 becomes
  // 25000.
  rig.sheet.sheet().SetActivePage(0);
  EXPECT_FALSE(rig.sheet.IsSetupPageActive());
  EXPECT_EQ(rig.akyr.CallsTo("af_SetShortRange").back().IntArg("range"), 300);
  EXPECT_EQ(rig.akyr.CallsTo("af_SetFarRange").back().IntArg("range"), 25000);
  EXPECT_EQ(rig.settings.autofocusAfterObjectiveChange, 1);
  EXPECT_EQ(rig.recorded.waitCursor.depth, 0);
}

// A range typed outside its limits, or no number at all, is refused with
// the limits: nothing is written, the page stays and shows again the range
// the autofocus keeps.
TEST(AutofocusSheet, ATypedRangeOutsideItsLimitsOrNoNumberIsRefusedWithTheLimits) {
  struct Case {
    bool extended;
    qzui::ControlId edit;
    const char* typed;
    const char* limits;
    const char* kept;
  };
  // The whole text must be a number: "12abc" is refused although 12 is within the limits, and so
  // is "2 000" with its space. The limits depend on the variant as well: 250 would pass on the
  // plain autofocus but is above the frame grabber's 200.
  for (const Case& c : {Case{false, afctl::kNearEdit, "3", "between 5 and 1000", "50"},
                        Case{false, afctl::kNearEdit, "1500", "between 5 and 1000", "50"},
                        Case{false, afctl::kNearEdit, "abc", "between 5 and 1000", "50"},
                        Case{false, afctl::kNearEdit, "12abc", "between 5 and 1000", "50"},
                        Case{false, afctl::kNearEdit, "", "between 5 and 1000", "50"},
                        Case{false, afctl::kFarEdit, "20000", "between 25 and 10000", "500"},
                        Case{false, afctl::kFarEdit, "2 000", "between 25 and 10000", "500"},
                        Case{true, afctl::kNearEdit, "250", "between 5 and 200", "10"},
                        Case{true, afctl::kNearEdit, "x", "between 5 and 200", "10"}}) {
    SCOPED_TRACE(c.typed);
    AfRig rig(c.extended);
    rig.Open();
    rig.sheet.sheet().SetActivePage(1);
    rig.setup().UserEdit(c.edit, c.typed);
    rig.akyr.ClearCalls();
    rig.sheet.sheet().SetActivePage(0);
    EXPECT_TRUE(rig.sheet.IsSetupPageActive()) << "the page stays";
    ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
    EXPECT_NE(rig.recorded.messages.shown[0].text.find(c.limits), std::string::npos)
        << rig.recorded.messages.shown[0].text;
    EXPECT_EQ(rig.akyr.CallCount("af_SetShortRange") + rig.akyr.CallCount("af_SetFarRange"), 0);
    // The extended variant sets its ranges through af_Control and not through the two setters, so
    // both paths are checked for writes.
    for (const auto& call : rig.akyr.CallsTo("af_Control"))
      EXPECT_TRUE(call.IntArg("command") != afcode::kSetNear && call.IntArg("command") != afcode::kSetFar);
    EXPECT_EQ(rig.setup().Text(c.edit), c.kept) << "the page shows what is kept";
    EXPECT_EQ(rig.setup().Pos(c.edit == afctl::kNearEdit ? afctl::kNearSpin : afctl::kFarSpin), std::stoi(c.kept));
    // Left again, the page goes and writes nothing.
    rig.sheet.sheet().SetActivePage(0);
    EXPECT_FALSE(rig.sheet.IsSetupPageActive());
    EXPECT_EQ(rig.akyr.CallCount("af_SetShortRange") + rig.akyr.CallCount("af_SetFarRange"), 0);
  }
}

// A range the autofocus does not take (it reads back another) is said, not
// shown again as if nothing had been typed: with the range it takes and the
// value it keeps, which the page then shows; an autofocus that keeps none
// the page can show (2 from a getter that refuses) is said so, not "keeps 0"
// beside a page that shows its default.
TEST(AutofocusSheet, ARangeTheAutofocusDoesNotTakeIsSaid) {
  struct Case {
    bool takes;
    std::int32_t kept;  // what the autofocus holds when it does not take it
    const char* said;   // empty: nothing
    const char* shown;
  };
  // The page types 150, sets 1500 and reads back. If 1500 comes back, nothing is said; 500 is
  // reported as 50; 2 is below the smallest range, so the message names no kept value and the page
  // shows 100.
  for (const Case& c : {Case{true, 0, "", "150"},
                        Case{false, 500, "Near range (\xC2\xB5m) takes 5 to 1000; the autofocus keeps 50.", "50"},
                        Case{false, 2, "Near range (\xC2\xB5m) takes 5 to 1000; the autofocus keeps none for this "
                                       "objective, and the page shows its default.", "100"}}) {
    SCOPED_TRACE(c.shown);
    AfRig rig;
    std::int32_t nearRange = c.kept;
    // Read at call time, so the read-back after the set sees what the setter did, or did not,
    // change.
    rig.akyr.On("af_GetShortRange").Handle([&](const FakeCall&) { return Result(nearRange); });
    rig.akyr.On("af_SetShortRange").Handle([&](const FakeCall& call) {
      if (c.takes) nearRange = static_cast<std::int32_t>(call.IntArg("range"));
      return Result(c.takes ? 1 : 0);
    });
    rig.Open();
    rig.sheet.sheet().SetActivePage(1);
    rig.setup().UserEdit(afctl::kNearEdit, "150");
    rig.sheet.sheet().SetActivePage(0);
    EXPECT_EQ(rig.akyr.CallsTo("af_SetShortRange").back().IntArg("range"), 1500);
    if (c.takes) {
      EXPECT_TRUE(rig.recorded.messages.shown.empty());
    } else {
      ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
      const std::string& text = rig.recorded.messages.shown[0].text;
      // The two escaped bytes are the micro sign in UTF-8. The hex escape ends before the m
      // because m is no hex digit; a letter from a to f there would be taken into it.
      EXPECT_NE(text.find("did not take Near range (\xC2\xB5m) 150"), std::string::npos) << text;
      EXPECT_NE(text.find(c.said), std::string::npos) << text;
    }
    EXPECT_EQ(rig.setup().Text(afctl::kNearEdit), c.shown) << "the page shows what the autofocus keeps";
  }
}

// On the plain autofocus the frame-grabber page's live video and options
// cannot work: both are disabled and say why.
TEST(AutofocusSheet, WhatCannotWorkOnTheFrameGrabberPageIsDisabledWithItsReason) {
  for (bool extended : {false, true}) {
    SCOPED_TRACE(extended);
    AfRig rig(extended);
    rig.Open();
    rig.sheet.sheet().SetActivePage(2);
    CAFMatroxSetup& page = rig.sheet.frameGrabberPage();
    EXPECT_EQ(page.view().IsEnabled(afctl::kLiveVideo), extended);
    // The reason is empty exactly when the control works, so a disabled live video button always
    // comes with an explanation.
    EXPECT_EQ(page.LiveVideoUnavailableReason().empty(), extended);
    EXPECT_FALSE(page.view().IsEnabled(afctl::kOptions)) << "the options have no action";
    EXPECT_FALSE(page.OptionsUnavailableReason().empty());
  }
}

// The page shows the ranges in whole micrometres and out-of-range values as
// defaults: a range the user left alone is not written back.
TEST(AutofocusSheet, LeavingTheSetupPageWritesOnlyTheRangesTheUserChanged) {
  for (bool extended : {false, true}) {
    SCOPED_TRACE(extended);
    AfRig rig(extended);
    // Writing back the 25 shown would store 250 and lose half a micrometre, just by opening and
    // leaving the page.
    rig.akyr.On("af_GetShortRange").Returns(255);     // shown 25
    rig.akyr.On("af_GetFarRange").Returns(20000000);  // beyond the range: the default shown
    rig.akyr.writes[afcode::kGetNear] = 1;            // below the grabber's range
    rig.akyr.writes[afcode::kGetFar] = 77;
    rig.Open();
    rig.sheet.sheet().SetActivePage(1);
    rig.akyr.ClearCalls();
    rig.sheet.sheet().SetActivePage(0);
    EXPECT_EQ(rig.akyr.CallCount("af_SetShortRange"), 0);
    EXPECT_EQ(rig.akyr.CallCount("af_SetFarRange"), 0);
    for (const auto& call : rig.akyr.CallsTo("af_Control"))
      EXPECT_TRUE(call.IntArg("command") != afcode::kSetNear && call.IntArg("command") != afcode::kSetFar);

  }
  // The far range edited: only it is written; closing the sheet afterwards
  // writes nothing more.
  AfRig rig;
  rig.akyr.On("af_GetShortRange").Returns(255);
  rig.Open();
  rig.sheet.sheet().SetActivePage(1);
  rig.setup().UserEdit(afctl::kFarEdit, "80");
  rig.akyr.ClearCalls();
  rig.sheet.sheet().SetActivePage(0);
  // Closing applies the setup page again; the count of one below shows that a range already
  // written no longer counts as changed.
  rig.sheet.sheet().Close();
  EXPECT_EQ(rig.akyr.CallCount("af_SetShortRange"), 0);
  ASSERT_EQ(rig.akyr.CallCount("af_SetFarRange"), 1);
  EXPECT_EQ(rig.akyr.CallsTo("af_SetFarRange")[0].IntArg("range"), 800);
}

// What the page has accepted goes into the autofocus's file at once, not
// only when the program ends: a range the page takes on leaving (either
// variant), the sensitivity when the slider's move ends. A file that does
// not take them is said, naming it.
TEST(AutofocusSheet, AcceptedSettingsAreStoredAtOnce) {
  // Gives, for each store, the autofocus call just before it: the size tells how often the file
  // was written, and the names tell that it came after the setting and not before.
  const auto stores = [](AfRig& rig) {
    std::vector<std::string> after;  // the af_ call before each store
    std::string last;
    for (const std::string& name : rig.AfCalls()) {
      if (name == "af_StoreSettings") after.push_back(last);
      last = name;
    }
    return after;
  };
  for (bool extended : {false, true}) {
    SCOPED_TRACE(extended);
    AfRig rig(extended);
    rig.Open();
    rig.sheet.sheet().SetActivePage(1);
    rig.akyr.ClearCalls();
    rig.sheet.sheet().SetActivePage(0);
    EXPECT_TRUE(stores(rig).empty()) << "nothing changed";
    rig.sheet.sheet().SetActivePage(1);
    // 60 is within the limits of both variants, so the same text is accepted in each round.
    rig.setup().UserEdit(afctl::kNearEdit, "60");
    rig.akyr.ClearCalls();
    rig.sheet.sheet().SetActivePage(0);
    EXPECT_EQ(stores(rig), std::vector<std::string>{extended ? "af_Control" : "af_GetSensitivity"})
        << "after the range is set and read back";
  }
  AfRig rig;
  std::int32_t far = 5000;
  // Without a far range that reads back as set, the page would also report a range not taken, and
  // the single box expected below would become two.
  rig.KeepFarRange(far);
  rig.Open();
  rig.sheet.sheet().SetActivePage(1);
  rig.akyr.ClearCalls();
  rig.setup().UserScroll(afctl::kSensitivitySlider, qzui::kSbThumbTrack, 3);
  EXPECT_TRUE(stores(rig).empty()) << "while the thumb is dragged";
  // The end of the scroll sets the sensitivity once more and then stores it, so a drag through
  // many positions writes the file once.
  rig.setup().UserScroll(afctl::kSensitivitySlider, qzui::kSbEndScroll, 3);
  EXPECT_EQ(stores(rig), std::vector<std::string>{"af_SetSensitivity"});
  EXPECT_TRUE(rig.recorded.messages.shown.empty());

  rig.akyr.On("af_StoreSettings").Default(Failure(700, 3, 36, "Could not  write data into file C:\\kit\\mic\\Afoc.ini."));
  // The slider goes first because it needs the setup page shown; the far range is accepted by
  // leaving that page.
  for (qzui::ControlId accepted : {afctl::kSensitivitySlider, afctl::kFarEdit}) {
    rig.recorded.messages.shown.clear();
    if (accepted == afctl::kFarEdit) {
      rig.setup().UserEdit(afctl::kFarEdit, "300");
      rig.sheet.sheet().SetActivePage(0);
    } else {
      rig.setup().UserScroll(afctl::kSensitivitySlider, qzui::kSbEndScroll, 3);
    }
    ASSERT_EQ(rig.recorded.messages.shown.size(), 1u) << accepted;
    EXPECT_EQ(rig.recorded.messages.shown[0].text, "Could not  write data into file C:\\kit\\mic\\Afoc.ini.");
    EXPECT_EQ(rig.recorded.messages.shown[0].caption, "Autofocus Error");
  }
  // A failed store is only reported, unlike a range outside its limits, which keeps the page. The
  // autofocus itself still has the new range, 300 typed and 3000 set.
  EXPECT_FALSE(rig.sheet.IsSetupPageActive()) << "the page is left all the same";
  EXPECT_EQ(far, 3000);
}

TEST(AutofocusSheet, LiveVideoFollowsTheSheetAndTheWindowGoesOnClose) {
  AfRig rig(true);
  rig.Open();
  rig.sheet.sheet().SetActivePage(2);
  rig.sheet.frameGrabberPage().view().UserClick(afctl::kLiveVideo);
  rig.sheet.sheet().SetActivePage(1);  // the setup page gets its window
  // One hand-over of the window although two page changes followed the click so far or are still
  // to come would be wrong to count later, so it is checked here, right after the first.
  ASSERT_EQ(rig.akyr.videoIds.size(), 1u);
  EXPECT_EQ(rig.akyr.videoIds[0], reinterpret_cast<void*>(0x4711));
  rig.sheet.sheet().SetActivePage(0);
  EXPECT_EQ(rig.sheet.liveVideoWanted, 1);
  rig.log.clear();
  rig.sheet.Show();
  rig.sheet.Hide();
  EXPECT_EQ(rig.log, (std::vector<std::string>{"video shown", "video hidden"}));
  EXPECT_EQ(rig.akyr.videoIds.back(), nullptr) << "detached when hidden";
  // Closing with the close box applies the setup page (the ranges were not
  // changed: none is written) and only hides.
  rig.sheet.Show();
  rig.akyr.ClearCalls();
  rig.sheet.sheet().Close();
  EXPECT_FALSE(rig.sheet.IsVisible());
  std::vector<std::int64_t> codes;
  for (const auto& c : rig.akyr.CallsTo("af_Control")) codes.push_back(c.IntArg("command"));
  // Live video is switched off before the window is taken away, so nothing is drawn into a window
  // that is being detached. No range command is in the list, as none was edited.
  EXPECT_EQ(codes, (std::vector<std::int64_t>{afcode::kLiveOff, afcode::kVideoWindow})) << "live video off";
  // The window is destroyed at shutdown whatever live video was.
  rig.sheet.liveVideoWanted = 0;
  rig.log.clear();
  rig.sheet.CloseAutofocus();
  EXPECT_EQ(rig.akyr.CallCount("af_Close"), 1);
  // The window goes straight away, with no hiding logged first, even though live video is no
  // longer wanted.
  EXPECT_EQ(rig.log, (std::vector<std::string>{"video destroyed"}));
  EXPECT_EQ(rig.sheet.videoWindow(), nullptr);
}


class AfSetupLeaving : public ::testing::TestWithParam<testing::LeavingWay> {};

// A range typed on the setup page reaches the autofocus however the page is
// left; one outside its limits keeps the page, and with it the sheet, shown.
TEST_P(AfSetupLeaving, ATypedRangeIsWrittenAndOneOutsideItsLimitsKeepsTheSheet) {
  // 80 is accepted and becomes 800. 20000 is above the far limit of 10000, so the range stays at
  // 5000 and one box appears.
  for (const char* typed : {"80", "20000"}) {
    SCOPED_TRACE(typed);
    const bool refused = std::strcmp(typed, "20000") == 0;
    AfRig rig;
    std::int32_t far = 5000;
    rig.KeepFarRange(far);
    rig.Open();
    rig.sheet.sheet().SetActivePage(1);
    rig.sheet.Show();
    rig.setup().UserEdit(afctl::kFarEdit, typed);
    GetParam().leave(rig.sheet, 0);
    EXPECT_EQ(far, refused ? 5000 : 800);
    EXPECT_EQ(rig.recorded.messages.shown.size(), refused ? 1u : 0u);
    // A refusal keeps the sheet shown even for the ways that close it; an accepted range leaves it
    // shown only where the way of leaving does not close.
    EXPECT_EQ(rig.sheet.IsVisible(), refused || !GetParam().closes);
    EXPECT_EQ(rig.sheet.IsSetupPageActive(), refused) << "the page stays only when it refuses";
  }
}

// Runs the test once for each way of leaving in the shared list, so a way added there is covered
// here without a change.
INSTANTIATE_TEST_SUITE_P(Ways, AfSetupLeaving, ::testing::ValuesIn(testing::kLeavingWays), testing::LeavingWayName);

}  // namespace
}  // namespace pelvoran
