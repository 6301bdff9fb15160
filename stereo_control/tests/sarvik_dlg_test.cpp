// The stereo control dialog against a scripted stereo stand.
#include "stereo_control/sarvik_dlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "app_common/kyr_api/testing/failed_open_texts.h"
#include "platform/testsupport/qz_testsupport.h"
#include "stereo_control/tests/sarvik_test_support.h"

namespace {

using namespace sarvik;
using sarvik::testing::Failure;
using sarvik::testing::FakeCall;
using sarvik::testing::FakeKyrApi;
using sarvik::testing::FakeOutcome;
using sarvik::testing::Result;
using sarvik::testing::SarvikRig;

// Ticks in which a part's reads fail as on a line that stays silent, until
// the line counts as silent (a reply lost now and then is read again).
constexpr int kSilentTicks = qz::LineWatchKyrApi::kSilentAfter;

// The nine controls switched together with the focus drive, labels and group box included. Tests
// compare EnabledCount over this list with the literal 9, so adding an id here means changing
// those numbers as well.
const std::vector<qzui::ControlId> kFocusControls{ctl::kFocusGroup, ctl::kFocusText, ctl::kFocusUnit,
                                                  ctl::kInitialise, ctl::kFocusMinus, ctl::kFocusPlus,
                                                  ctl::kUpper,      ctl::kLower,     ctl::kThresholdsLabel};
// The focus hand unit's controls. 1014 to 1018 are the buttons of slots 1 to 5, and each carries
// its stored position as its text. The hand unit asks for slot n with command 71044+n and stores
// it with 71039+n, so slot 3 is read with 71047 and written with 71042.
const std::vector<qzui::ControlId> kFocusMemory{ctl::kFocusMemoryGroup, ctl::kFocusStore, ctl::kFocusGo, 1014, 1015,
                                                1016,                   1017,             1018};
// Thirteen controls that follow the zoom. The second objective's list is left out because it is
// shown for a two-position turret, so tests that need it check kObjective2List separately.
const std::vector<qzui::ControlId> kZoomControls{ctl::kZoomGroup,      ctl::kZoomText,       ctl::kPresetLabel,
                                                 ctl::kPresetGo,       ctl::kPresetList,     ctl::kZoomMinus,
                                                 ctl::kZoomPlus,       ctl::kZoomUnit,       ctl::kObjectivesLabel,
                                                 ctl::kObjective1List, ctl::kObjective1Radio, ctl::kObjectiveStore,
                                                 ctl::kObjective1Label};
// The zoom hand unit's controls, with 1023 to 1027 as slots 1 to 5. The commands follow the focus
// pattern: slot n is read with 61044+n and stored with 61039+n, so slot 2 uses 61046 and 61041.
const std::vector<qzui::ControlId> kZoomMemory{ctl::kZoomMemoryGroup, ctl::kZoomStore, ctl::kZoomGo, 1023, 1024,
                                               1025,                  1026,            1027};

// Counts the enabled controls, so that one comparison settles a whole group: 0 means the part is
// off throughout, and the size of the list means that no control was missed. A number in between
// points to a group switched only in part.
int EnabledCount(qzui::ControlView& view, const std::vector<qzui::ControlId>& ids) {
  int n = 0;
  for (qzui::ControlId id : ids) n += view.IsEnabled(id) ? 1 : 0;
  return n;
}

// The baseline the other tests deviate from: focus, zoom, both hand units and a two-position
// turret are present. Only slot 1 of the focus and slot 5 of the zoom hold a value, which shows
// that each answer reaches its own button.
TEST(SarvikDialog, StartsOnAStereoStandWithEverythingEnabled) {
  SarvikRig rig;
  rig.units.stored[71045] = 1234;
  rig.units.stored[61049] = 2500;
  rig.units.listFactor = 1000;
  rig.units.objective = 1000;
  CSarvikDlg& dlg = rig.Open();
  EXPECT_TRUE(rig.recorded.messages.shown.empty());
  EXPECT_TRUE(dlg.focusEnabled());
  EXPECT_TRUE(dlg.zoomEnabled());
  EXPECT_TRUE(dlg.focusHandUnitOpen());
  EXPECT_TRUE(dlg.zoomHandUnitOpen());
  EXPECT_TRUE(dlg.turretTwoPositions());
  EXPECT_EQ(rig.Calls("ZdrGetDescription")[0], "0x10200 <out> 30");
  EXPECT_EQ(rig.view().Check(1014), 1);
  EXPECT_EQ(rig.view().Check(1023), 1);
  // The bytes C2 B5 are the micro sign in UTF-8. The literal ends before the m because it is no
  // hex digit, so the escape cannot run on into it.
  EXPECT_EQ(rig.view().Text(1014), "1234 \xC2\xB5m");
  // A slot for which the unit has no value shows a dash padded with blanks. Later tests compare
  // with this exact text to prove that nothing was stored.
  EXPECT_EQ(rig.view().Text(1015), "       -");
  EXPECT_EQ(rig.view().Text(1027), "2.500 x");
  // The list starts and ends with the zoom's own limits, written with three decimals, and the
  // pre-set steps between them have two. That is why 0.80 and 8.00 appear twice in different
  // spelling.
  EXPECT_EQ(rig.Items(ctl::kPresetList),
            (std::vector<std::string>{"0.800x", "0.80x", "1.00x", "1.25x", "1.60x", "2.00x", "2.50x", "3.20x", "4.00x",
                                      "5.00x", "6.30x", "8.00x", "8.000x"}))
      << "10.00x is above the upper limit";
  EXPECT_EQ(rig.Selected(ctl::kPresetList), "0.800x");
  EXPECT_EQ(rig.Items(ctl::kObjective1List),
            (std::vector<std::string>{"Empty", "0.50", "0.63", "0.80", "1.00", "1.60", "2.00"}));
  // The turret stands at position 1, so the first list shows the 1000 that the zoom unit holds.
  // The second list shows the lens code the turret keeps for position 2, which is 3 and stands for
  // 1.60.
  EXPECT_EQ(rig.Selected(ctl::kObjective1List), "1.00");
  EXPECT_EQ(rig.Selected(ctl::kObjective2List), "1.60");
  EXPECT_EQ(rig.view().Check(ctl::kObjective1Radio), 1);
  EXPECT_TRUE(rig.view().IsVisible(ctl::kObjective2List));
  EXPECT_EQ(EnabledCount(rig.view(), kFocusControls), 9);
  EXPECT_EQ(EnabledCount(rig.view(), kZoomMemory), 8);
  EXPECT_TRUE(rig.recorded.timers.IsSet(CSarvikDlg::kDialogId, 1));
  EXPECT_EQ(rig.recorded.timers.Interval(CSarvikDlg::kDialogId, 1), 500u);
}

// The focus drive is recognised by its description text. With another text the focus controls and
// the focus memories both stay off, although the hand unit itself could answer, while the zoom
// starts as usual.
TEST(SarvikDialog, AForeignFocusDriveDisablesTheFocusPartOnly) {
  SarvikRig rig;
  rig.kyr.On("ZdrGetDescription").Default(FakeOutcome().Text("buf", "ORVIA BOQ 30"));
  CSarvikDlg& dlg = rig.Open();
  EXPECT_FALSE(dlg.focusEnabled());
  EXPECT_EQ(EnabledCount(rig.view(), kFocusControls), 0);
  EXPECT_EQ(EnabledCount(rig.view(), kFocusMemory), 0);
  // The first command sent to the units is already the zoom's, so no focus slot was read before
  // it.
  EXPECT_EQ(rig.units.sent.front(), "60001") << "the focus hand unit is not asked";
  EXPECT_TRUE(dlg.zoomEnabled());
  EXPECT_EQ(EnabledCount(rig.view(), kZoomControls), static_cast<int>(kZoomControls.size()));
  // A tick must leave a disabled focus alone: no position is asked for, and the zoom is still read
  // and shown in the same tick.
  rig.Tick();
  EXPECT_EQ(rig.kyr.CallCount("ZdrGetPos"), 0);
  EXPECT_EQ(rig.view().Text(ctl::kZoomText), "1.000");
}

// The zoom unit answers with a foreign identification. The objectives go off with the zoom,
// because they are stored in that unit, and the pre-set list stays empty since its limits and
// factors come from there too.
TEST(SarvikDialog, AZoomThatDoesNotIdentifyItselfDisablesZoomAndObjectives) {
  SarvikRig rig;
  rig.units.zoomId = " ORVIA BOQ";
  CSarvikDlg& dlg = rig.Open();
  EXPECT_FALSE(dlg.zoomEnabled());
  EXPECT_EQ(EnabledCount(rig.view(), kZoomControls), 0);
  EXPECT_EQ(EnabledCount(rig.view(), kZoomMemory), 0);
  EXPECT_FALSE(rig.view().IsEnabled(ctl::kObjective2List));
  EXPECT_EQ(rig.view().Count(ctl::kPresetList), 0);
  EXPECT_TRUE(dlg.focusEnabled());
}

// A hand unit is judged apart from the part whose positions it keeps. Without the zoom's hand unit
// the five slots, Store and Go are off, while moving the zoom and choosing objectives still work.
TEST(SarvikDialog, AHandUnitThatDoesNotAnswerLeavesItsMemoryDisabled) {
  SarvikRig rig;
  rig.units.zoomHandId = " nothing";
  rig.Open();
  EXPECT_EQ(EnabledCount(rig.view(), kZoomMemory), 0);
  EXPECT_EQ(EnabledCount(rig.view(), kFocusMemory), 8);
  EXPECT_EQ(EnabledCount(rig.view(), kZoomControls), static_cast<int>(kZoomControls.size()));
}

// Said as every program says a failed open: captioned by the connection to
// the stand, the written text, then what to do (a port or protocol failure:
// the stand and its port; another: the kit's configuration).
const std::string kConnectionAdvice = "\n\n" + qz::testing::kConnectionAdvice;
// Both constants carry the blank line that sets the advice apart from the message, so an expected
// text is simply the message plus one of them.
const std::string kConfigurationAdvice = "\n\n" + qz::testing::kConfigurationAdvice;

// The failure's arguments are module, error class, error number and text. Class 3 becomes the
// "General Error" line of the box. No part is identified after a failed open, so one box has to
// stand for the whole stand.
TEST(SarvikDialog, WithoutAMicroscopeOneErrorAndEverythingDisabled) {
  SarvikRig rig;
  rig.kyr.On("KyrOpn").Default(Failure(10, 3, 18, "No logical configuration file."));
  CSarvikDlg& dlg = rig.Open();
  ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
  EXPECT_EQ(rig.recorded.messages.shown[0].caption, "Connection to the stand");
  EXPECT_EQ(rig.recorded.messages.shown[0].text, "General Error\nNo logical configuration file." + kConfigurationAdvice);
  EXPECT_EQ(rig.recorded.messages.shown[0].icon, qzui::MessageIcon::Error);
  EXPECT_EQ(EnabledCount(rig.view(), kFocusControls) + EnabledCount(rig.view(), kFocusMemory) +
                EnabledCount(rig.view(), kZoomControls) + EnabledCount(rig.view(), kZoomMemory),
            0);
  EXPECT_FALSE(rig.view().IsEnabled(ctl::kObjective2List));
  // Forgets the calls made while opening, so that the empty list below speaks for the tick alone.
  rig.kyr.ClearCalls();
  EXPECT_TRUE(rig.Tick());
  EXPECT_TRUE(rig.kyr.calls().empty()) << "the timer does nothing";
  dlg.DestroyWindow();
  // An open that failed leaves nothing to close, so closing the dialog must not call KyrClo. The
  // timer is still removed.
  EXPECT_EQ(rig.kyr.CallCount("KyrClo"), 0);
  EXPECT_FALSE(rig.recorded.timers.IsSet(CSarvikDlg::kDialogId, 1));
}

// The rig's focus stands at 1200. Ticks 1 to 10 with + held give one move at 100 on the first tick
// and one at 1000 on the tenth; the speed changes without a stop in between, and the ticks from 2
// to 9 send no move.
TEST(SarvikDialog, AHeldFocusButtonSpeedsUpAtTheTenthTickAndStopsWhenReleased) {
  SarvikRig rig;
  rig.Open();
  rig.kyr.ClearCalls();
  rig.dlg().SetPressed(ctl::kFocusPlus, true);
  for (int tick = 1; tick <= 10; ++tick) rig.Tick();
  EXPECT_EQ(rig.Calls("ZdrMoveConst"), (std::vector<std::string>{"0x10200 100", "0x10200 1000"}));
  EXPECT_EQ(rig.kyr.CallCount("ZdrStopMoveConst"), 0);
  EXPECT_EQ(rig.view().Text(ctl::kFocusText), "1200");
  rig.dlg().SetPressed(ctl::kFocusPlus, false);
  rig.Tick();
  EXPECT_EQ(rig.kyr.CallCount("ZdrStopMoveConst"), 1);
  rig.Tick();
  EXPECT_EQ(rig.kyr.CallCount("ZdrStopMoveConst"), 1) << "stopped once";

  rig.kyr.ClearCalls();
  // The other direction uses the same speed with a minus sign. One tick is enough to start the
  // move, and since the button is let go before the tenth tick, the fast speed must not appear.
  rig.dlg().SetPressed(ctl::kFocusMinus, true);
  rig.Tick();
  rig.dlg().SetPressed(ctl::kFocusMinus, false);
  // Set after the release, so the next tick's read has to bring the new value. Positions below
  // zero are shown with their sign.
  rig.focusPos = -35;
  rig.Tick();
  EXPECT_EQ(rig.Calls("ZdrMoveConst"), (std::vector<std::string>{"0x10200 -100"}));
  EXPECT_EQ(rig.kyr.CallCount("ZdrStopMoveConst"), 1);
  EXPECT_EQ(rig.view().Text(ctl::kFocusText), "-35");
  // Each position read must ask for type 1, the same value that Go passes last to ZdrSetPos. A
  // read of another type could show a number that does not match the one stored and driven to.
  for (const auto& call : rig.kyr.CallsTo("ZdrGetPos")) EXPECT_EQ(call.IntArg("type"), 1);
}

// Letting go of a button whose move runs stops it at once, not at the next
// tick; a stop that a line gone silent may have dropped (a read failed
// after it) goes out again as soon as the part's reads work, once.
TEST(SarvikDialog, LettingGoStopsAtOnceAndAStopTheLineMayHaveDroppedGoesOutAgainWhenItAnswers) {
  // Focus and zoom reach the stand by different ways, the focus through kit calls and the zoom
  // through unit commands. Each row therefore brings its own way to count stops and to make the
  // position read work or fail, and the loop below can treat both parts alike.
  const struct {
    const char* part;
    qzui::ControlId button;
    std::function<int(SarvikRig&)> stops;
    std::function<void(SarvikRig&, bool)> answers;
  } parts[] = {
      {"focus", ctl::kFocusMinus, [](SarvikRig& rig) { return rig.kyr.CallCount("ZdrStopMoveConst"); },
       [](SarvikRig& rig, bool on) {
         if (on) {
           // The handler looks up focusPos at the time of each read, so a test can move the drive
           // later without setting the handler again. It keeps a reference to the rig, which must
           // outlive it.
           rig.kyr.On("ZdrGetPos").Handle([&rig](const FakeCall&) { return Result(rig.focusPos); });
         } else {
           rig.kyr.On("ZdrGetPos").Handle([](const FakeCall&) { return Failure(2, 1, 503, "Device timed out."); });
         }
       }},
      {"zoom", ctl::kZoomMinus,
       [](SarvikRig& rig) { return static_cast<int>(std::count(rig.units.sent.begin(), rig.units.sent.end(), "60012")); },
       [](SarvikRig& rig, bool on) { rig.units.failing = on ? std::set<int>{} : std::set<int>{60032}; }},
  };
  // Each part gets a fresh rig, so the stop counts start at 0. The first hold ends on a working
  // line and the second on a silent one.
  for (const auto& p : parts) {
    SCOPED_TRACE(p.part);
    SarvikRig rig;
    rig.Open();
    rig.dlg().SetPressed(p.button, true);
    rig.Tick();  // the move starts
    rig.Tick();
    rig.dlg().SetPressed(p.button, false);
    // Checked before the next tick runs, which proves that SetPressed itself sends the stop. A
    // drive would otherwise run on for up to a whole timer interval.
    EXPECT_EQ(p.stops(rig), 1) << "at once";
    rig.Tick();
    EXPECT_EQ(p.stops(rig), 1) << "a tick after a stop sends none";

    rig.dlg().SetPressed(p.button, true);
    rig.Tick();
    // The line must fail after the move has started and before the button is let go. The stop is
    // then sent into a silent line, and only the failing reads that follow tell the dialog that it
    // may be lost.
    p.answers(rig, false);  // the line goes silent
    rig.dlg().SetPressed(p.button, false);
    EXPECT_EQ(p.stops(rig), 2);
    // The reads fail: the stop may not have arrived.
    for (int tick = 0; tick < kSilentTicks; ++tick) rig.Tick();
    EXPECT_EQ(p.stops(rig), 2) << "nothing more while the line is silent";
    EXPECT_EQ(rig.recorded.messages.shown.size(), 1u) << "one box for the silent line";
    // The first read that works again triggers the repeated stop, bringing the count from 2 to 3.
    // The two ticks after it check that the repeat is not kept pending, since a further stop could
    // cut off a later move.
    p.answers(rig, true);
    rig.Tick();
    EXPECT_EQ(p.stops(rig), 3) << "sent again once the line answers";
    rig.Tick();
    rig.Tick();
    EXPECT_EQ(p.stops(rig), 3) << "once";
  }
}

// A held button when its part's read fails: the move is stopped before the
// error box comes up, and the box is the tick's last work, with the timer
// started anew so that it runs on while the box waits.
TEST(SarvikDialog, AFailingReadStopsTheHeldMoveBeforeItsBoxAndTheTimerRunsOnUnderTheBox) {
  // The order inside one tick matters here. An error box waits for the user, so a stop sent after
  // it would leave the drive running for as long as the box is open.
  SarvikRig rig;
  rig.Open();
  rig.dlg().SetPressed(ctl::kFocusPlus, true);
  rig.Tick();
  ASSERT_EQ(rig.kyr.CallCount("ZdrMoveConst"), 1);
  rig.kyr.On("ZdrGetPos").Handle([](const FakeCall&) { return Failure(2, 1, 503, "Device timed out."); });
  // The loop starts at 1 and so runs kSilentTicks - 1 failing ticks, one short of the limit. The
  // single tick further down is the one that makes the line count as silent.
  for (int tick = 1; tick < kSilentTicks; ++tick) rig.Tick();
  EXPECT_TRUE(rig.recorded.messages.shown.empty()) << "a reply lost now and then is read again";
  EXPECT_EQ(rig.kyr.CallCount("ZdrStopMoveConst"), 0) << "and the move goes on";
  std::vector<int> stopsWhileUp;
  std::vector<std::string> zoomReadsWhileUp;
  // Takes its readings while the box is up. Looking at the counts after the tick could not tell
  // whether the stop went out before or after the box.
  rig.recorded.messages.onShow = [&](const qzui::MessageRequest&) {
    stopsWhileUp.push_back(rig.kyr.CallCount("ZdrStopMoveConst"));
    zoomReadsWhileUp = rig.units.sent;
  };
  // Cleared just before the deciding tick, so the commands recorded at the box belong to that
  // tick. Finding 60032 there shows that the zoom was read before the box came up.
  rig.units.sent.clear();
  rig.Tick();
  ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
  // One entry of value 1 says two things: a single box was shown, and exactly one stop had gone
  // out by then.
  EXPECT_EQ(stopsWhileUp, std::vector<int>{1}) << "the stop went out before the box";
  EXPECT_EQ(zoomReadsWhileUp, std::vector<std::string>{"60032"}) << "the zoom's part of the tick was done";
  EXPECT_TRUE(rig.recorded.timers.IsSet(CSarvikDlg::kDialogId, CSarvikDlg::kTimerId));
}

// Unlike the focus, the zoom has no second speed, so holding the button sends 60011 once. A tick
// first reads the position with 60032 and then starts a move.
TEST(SarvikDialog, AHeldZoomButtonMovesOnceAndStopsWhenReleased) {
  SarvikRig rig;
  rig.Open();
  rig.units.sent.clear();
  rig.dlg().SetPressed(ctl::kZoomMinus, true);
  rig.Tick();
  rig.Tick();
  rig.dlg().SetPressed(ctl::kZoomMinus, false);
  rig.units.zoomPos = 2345;
  rig.Tick();
  // In order: the first tick's read and the start of the move, the second tick's read, the stop
  // 60012 from the release, and the third tick's read. A stop left to the tick would come after
  // the last 60032 instead.
  EXPECT_EQ(rig.units.sent, (std::vector<std::string>{"60032", "60011", "60032", "60012", "60032"}))
      << "stopped when let go, not at the next tick";
  EXPECT_EQ(rig.view().Text(ctl::kZoomText), "2.345");
  // From here the position read alone fails. The first lost reply keeps 2.345 on the display; with
  // the loop's kSilentTicks - 1 further ticks the limit is reached and the dash replaces the
  // value.
  rig.units.failing = {60032};
  rig.Tick();
  EXPECT_EQ(rig.view().Text(ctl::kZoomText), "2.345") << "a reply lost: the position last read";
  for (int tick = 1; tick < kSilentTicks; ++tick) rig.Tick();
  EXPECT_EQ(rig.view().Text(ctl::kZoomText), "-") << "a failed read shows no value";
}

// One read of the focus fails while + is held: a reply lost or garbled (or
// a unit that gave no answer, as the stereo stand's server says it) shows
// nothing, keeps the position last read and the controls, and the move goes
// on; the next tick reads again. A failure of another kind is the part's
// failure at once.
TEST(SarvikDialog, OneReplyLostOrGarbledIsReadAgainAtTheNextTick) {
  // The field missed tells whether the failure counts as a lost reply. The error class does not
  // decide it: 800 and 801 are both class 2, yet 800 is read again and 801 fails at once. The
  // garbled text is split into two literals because a hex escape takes all hex digits that follow,
  // and the 0 would otherwise become part of it.
  const struct {
    const char* what;
    FakeOutcome failure;
    bool missed;
  } cases[] = {
      {"timed out", Failure(2, 1, 503, "Device timed out."), true},
      {"garbled", Failure(2, 1, 523, "Erroneous data received: 12\xb3""0"), true},
      {"without its end", Failure(2, 1, 504, "No carriage return at the end of received string."), true},
      {"no answer from the unit", Failure(2, 2, 800, "No hardware present for component Orvia Motor Focus."), true},
      {"the stand's own error", Failure(2, 2, 801, "Focus blocked."), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SarvikRig rig;
    rig.Open();
    rig.dlg().SetPressed(ctl::kFocusPlus, true);
    rig.Tick();
    ASSERT_EQ(rig.kyr.CallCount("ZdrMoveConst"), 1);
    int failures = 1;
    // The counter is tested before it is lowered, so the first read after this line fails and
    // later ones give 1300. It starts at 1 for each case and is held by reference, which works
    // because it outlives the ticks below.
    rig.kyr.On("ZdrGetPos").Handle([&](const FakeCall&) { return failures-- > 0 ? c.failure : Result(1300); });
    rig.Tick();
    EXPECT_EQ(rig.recorded.messages.shown.size(), c.missed ? 0u : 1u);
    // A missed reply keeps the 1200 read before, with Store enabled and the move running. The
    // stand's own error shows the dash, disables Store and stops the move, all in this one tick.
    EXPECT_EQ(rig.view().Text(ctl::kFocusText), c.missed ? "1200" : "-");
    EXPECT_EQ(rig.dlg().focusReadFailing(), !c.missed);
    EXPECT_EQ(rig.view().IsEnabled(ctl::kFocusStore), c.missed);
    EXPECT_EQ(rig.kyr.CallCount("ZdrStopMoveConst"), c.missed ? 0 : 1);
    // Both kinds recover with the next good read. The part's own failure needs no restart either,
    // and its recovery brings no further box.
    rig.Tick();
    EXPECT_EQ(rig.view().Text(ctl::kFocusText), "1300") << "read again";
    EXPECT_TRUE(rig.view().IsEnabled(ctl::kFocusStore));
    EXPECT_EQ(rig.recorded.messages.shown.size(), c.missed ? 0u : 1u);
  }
}

// The focus drive's position read works, or fails as on a line that is gone.
void FocusAnswers(SarvikRig& rig, bool answers) {
  // Setting a handler again replaces the previous one, so a test can switch the line off and on.
  // The flag is captured by value because it is a parameter that ends with this call, while the
  // rig is captured by reference so that later changes of focusPos are seen.
  rig.kyr.On("ZdrGetPos").Handle([&rig, answers](const qz::testing::FakeCall&) {
    return answers ? Result(rig.focusPos) : Failure(2, 1, 514, "No connection possible with device.");
  });
}

// A tap shorter than a tick counts at the next tick and stops at the one
// after: focus and zoom alike.
TEST(SarvikDialog, ATapBetweenTwoTicksMovesFocusAndZoomAlike) {
  SarvikRig rig;
  rig.Open();
  rig.kyr.ClearCalls();
  rig.units.sent.clear();
  // Press and release both come before a tick, so no move is running at the release and no stop
  // may go out then. The press has to be remembered, or a quick tap would do nothing.
  for (qzui::ControlId button : {ctl::kFocusPlus, ctl::kZoomPlus}) {
    rig.dlg().SetPressed(button, true);
    rig.dlg().SetPressed(button, false);
  }
  rig.Tick();
  EXPECT_EQ(rig.Calls("ZdrMoveConst"), (std::vector<std::string>{"0x10200 100"}));
  EXPECT_EQ(rig.units.sent, (std::vector<std::string>{"60032", "60010"}));
  // The second tick finds the button up and ends the tapped move. For the zoom this stop follows
  // the tick's read, unlike the stop of a held button, which goes out between two ticks.
  rig.Tick();
  EXPECT_EQ(rig.kyr.CallCount("ZdrStopMoveConst"), 1);
  EXPECT_EQ(rig.units.sent, (std::vector<std::string>{"60032", "60010", "60032", "60012"}));
  rig.Tick();
  EXPECT_EQ(rig.kyr.CallCount("ZdrMoveConst"), 1) << "one tap, one move";
  EXPECT_EQ(rig.kyr.CallCount("ZdrStopMoveConst"), 1);
}

// The focus stops answering: one box for the episode, no value shown, no
// position stored, the focus part disabled; the zoom goes on. Once the
// focus answers again all comes back, and a new episode has a box again.
TEST(SarvikDialog, AFocusThatStopsAnsweringIsShownOncePerEpisodeAndNeverAsAValue) {
  SarvikRig rig;
  rig.Open();
  // The selected slot must survive the episode: the Store at the end still writes to slot 2, which
  // is command 71041.
  rig.view().UserClick(1015);  // slot 2
  FocusAnswers(rig, false);
  rig.units.sent.clear();
  rig.dlg().SetPressed(ctl::kFocusMinus, true);  // held as the focus goes away
  // Two ticks more than the silence needs, to show that neither the box nor the stop is repeated
  // while the drive stays away.
  for (int tick = 0; tick < kSilentTicks + 2; ++tick) rig.Tick();
  ASSERT_EQ(rig.recorded.messages.shown.size(), 1u) << "once for the episode";
  EXPECT_EQ(rig.kyr.CallCount("ZdrStopMoveConst"), 1) << "the held move stopped";
  // Starts the counts anew, so that the zero checks for thresholds and moves below are not
  // disturbed by the move and stop made before.
  rig.kyr.ClearCalls();
  EXPECT_EQ(rig.recorded.messages.shown[0].caption, "Focus Error");
  EXPECT_EQ(rig.recorded.messages.shown[0].text,
            "Communication Error\nNo connection possible with device.\n\nNo answer from the focus drive: its controls "
            "stay disabled until it answers again." +
                kConnectionAdvice);
  EXPECT_EQ(rig.view().Text(ctl::kFocusText), "-");
  EXPECT_TRUE(rig.dlg().focusReadFailing());
  EXPECT_EQ(EnabledCount(rig.view(), kFocusControls), 0);
  EXPECT_EQ(EnabledCount(rig.view(), kFocusMemory), 0);
  EXPECT_EQ(EnabledCount(rig.view(), kZoomControls), 13) << "the zoom answers";
  EXPECT_EQ(rig.view().Text(ctl::kZoomText), "1.000");

  // Store while failing (as the model is asked, whatever the buttons show).
  rig.dlg().OnFocusStore();
  // The handlers are called directly because the disabled buttons would not pass a click on. The
  // refusal must sit in the handler, or a dash could be stored as a position or threshold.
  rig.dlg().OnUpperThreshold();
  EXPECT_EQ(rig.view().Text(1015), "       -");
  // Searching backwards from position 0 tests for a prefix, so this rules out the commands 71040
  // to 71049, the focus hand unit's stores as well as its reads, since the drive went away.
  for (const std::string& line : rig.units.sent) EXPECT_NE(line.rfind("7104", 0), 0u) << line;
  EXPECT_EQ(rig.kyr.CallCount("ZdrSetUpperThreshold"), 0);
  // Pressed during the episode and never let go. The press must be dropped rather than kept, or
  // the drive would start to move by itself at the moment it answers again.
  rig.dlg().SetPressed(ctl::kFocusPlus, true);
  rig.Tick();
  EXPECT_EQ(rig.kyr.CallCount("ZdrMoveConst"), 0) << "no move while the focus does not answer";
  EXPECT_EQ(rig.recorded.messages.shown.size(), 1u);

  rig.focusPos = 2222;
  FocusAnswers(rig, true);
  // The first tick reads the drive and gives the controls back. The second would start a move if
  // the earlier press were still remembered.
  rig.Tick();
  rig.Tick();
  EXPECT_EQ(rig.kyr.CallCount("ZdrMoveConst"), 0) << "nothing held over from the episode";
  EXPECT_FALSE(rig.dlg().focusReadFailing());
  EXPECT_EQ(rig.view().Text(ctl::kFocusText), "2222");
  EXPECT_EQ(EnabledCount(rig.view(), kFocusControls), 9);
  EXPECT_EQ(EnabledCount(rig.view(), kFocusMemory), 8);
  rig.dlg().OnFocusStore();
  EXPECT_EQ(rig.units.sent.back(), "71041 2222");

  // The count of failed reads starts from zero after a recovery, so the full kSilentTicks are
  // needed again before the second box.
  FocusAnswers(rig, false);
  for (int tick = 0; tick < kSilentTicks; ++tick) rig.Tick();
  EXPECT_EQ(rig.recorded.messages.shown.size(), 2u) << "a new episode";
}

// A part that answered at start-up and gets no answer now is no hardware
// gone: the stand's server reports the silence as "no hardware present", and
// the box says that the part does not answer and what to check. Where the
// hardware is not there from the start, its message stays.
TEST(SarvikDialog, APartThatNoLongerAnswersIsSaidToNotAnswerNotToBeMissing) {
  // Ending used for failed ticks, where the controls go off. Initialise is a single action of the
  // user, so its box leaves this sentence out.
  const std::string disabled = ": its controls stay disabled until it answers again.";
  const struct {
    const char* what;
    std::function<void(SarvikRig&)> fail;  // before the dialog opens
    std::function<void(SarvikRig&)> act;   // after
    const char* caption;
    std::string text;
  } cases[] = {
      {"the focus read",
       [](SarvikRig& rig) {
         // Only the position read fails, and the drive still gives its description at the open. It
         // therefore counts as a part that once answered, and the server's "no hardware" text is
         // replaced.
         rig.kyr.On("ZdrGetPos").Handle([](const FakeCall&) {
           return Failure(2, 2, 800, "No hardware present for component Orvia Motor Focus.");
         });
       },
       [](SarvikRig& rig) {
         for (int tick = 0; tick < kSilentTicks; ++tick) rig.Tick();
       },
       "Connection to the stand", "No answer from the focus drive" + disabled + kConnectionAdvice},
      {"the zoom read",
       [](SarvikRig& rig) {
         // The zoom's commands share KyrByPass with the hand units. Failing 60032 alone and
         // passing the others on to the rig's units lets the zoom identify itself and give its
         // limits at start-up.
         rig.kyr.On("KyrByPass").Handle([&rig](const FakeCall& call) {
           if (call.Arg("command") == "60032")
             return Failure(10, 2, 800, "No hardware present for component Orvia Motor Zoom.").Returns(0);
           return rig.units.Answer(call);
         });
       },
       [](SarvikRig& rig) {
         for (int tick = 0; tick < kSilentTicks; ++tick) rig.Tick();
       },
       "Connection to the stand", "No answer from the zoom" + disabled + kConnectionAdvice},
      {"Initialise",
       [](SarvikRig& rig) {
         rig.kyr.On("ZdrInitialize").Default(Failure(2, 2, 800, "No hardware present for component Orvia Motor Focus."));
       },
       [](SarvikRig& rig) { rig.view().UserClick(ctl::kInitialise); }, "Connection to the stand",
       "No answer from the focus drive." + kConnectionAdvice},
      {"the microscope's open, a unit not there",
       [](SarvikRig& rig) {
         rig.kyr.On("KyrOpn").Default(Failure(10, 2, 800, "No hardware present for component Tube."));
       },
       [](SarvikRig&) {}, "Connection to the stand",
       "Hardware Error\nNo hardware present for component Tube." + kConfigurationAdvice},
      {"the focus drive, not there at start-up",
       [](SarvikRig& rig) {
         // Only the handle for the focus is refused, while the other components get theirs. A part
         // that was never there keeps the stand's own text under "Focus Error", and it gets no
         // advice about the connection, since that is not what failed.
         rig.kyr.On("KyrGetComponentHandle").Handle([](const FakeCall& call) {
           if (call.Arg("name") == "Focus") return Failure(2, 2, 800, "No hardware present for component Focus.");
           return Result(FakeKyrApi::Handle(call.Arg("name") == "Tubeoptic" ? 3 : 4));
         });
       },
       [](SarvikRig&) {}, "Focus Error", "Hardware Error\nNo hardware present for component Focus."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SarvikRig rig;
    c.fail(rig);
    rig.Open();
    c.act(rig);
    // Exactly one box, even for the rows that tick until the line counts as silent.
    ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
    EXPECT_EQ(rig.recorded.messages.shown[0].caption, c.caption);
    EXPECT_EQ(rig.recorded.messages.shown[0].text, c.text);
  }
}

// A line that goes silent: the one box names the line, with its device,
// and every unit that stopped answering before it was shown (a read of each
// part in the same tick), each part on the line the kit names for it. A
// unit's exchange that fails as a broken line keeps its module's title and
// text above.
TEST(SarvikDialog, TheBoxNamesTheLineAndEveryUnitThatStoppedAnswering) {
  // The variables give the device behind each port name, and the box puts it in brackets: COM1
  // (/dev/qz-line-1). Both are set for the length of this test.
  const qztest::ScopedEnv line1("QZ_COMPORT_1", "/dev/qz-line-1");
  const qztest::ScopedEnv line2("QZ_COMPORT_2", "/dev/qz-line-2");
  // The wording changes with the number of units: two parts get "their controls" and "they", one
  // part gets "its controls" and "it".
  const std::string both = " from the focus drive and the zoom: their controls stay disabled until they answer again.";
  const std::string one = ": its controls stay disabled until it answers again.";
  const std::string connection = "Connection to the stand";
  const std::string broken = "Communication Error\nNo connection possible with device.\n\n";
  const auto silent = [](SarvikRig& rig) {
    for (int tick = 0; tick < kSilentTicks; ++tick) rig.Tick();
  };
  const struct {
    // focusPort names the focus drive's line, while the zoom and the hand units are on the stand's
    // COM1. Equal ports must give one line in the box and different ports two, with the focus
    // drive's line first.
    const char* what;
    const char* focusPort;
    std::set<int> silent;  // unit commands without an answer
    bool focusSilent;
    std::function<void(SarvikRig&)> act;
    std::string caption;
    std::string text;
  } cases[] = {
      {"the whole line", "COM1", {60032, 71045, 61045}, true, silent, connection,
       "No answer on the stand's line COM1 (/dev/qz-line-1)" + both},
      {"the focus alone, on a line of its own", "COM2", {}, true, silent, connection,
       "No answer on the stand's line COM2 (/dev/qz-line-2) from the focus drive" + one},
      {"both lines", "COM2", {60032}, true, silent, connection,
       "No answer on the stand's lines COM2 (/dev/qz-line-2) and COM1 (/dev/qz-line-1)" + both},
      {"the zoom alone", "COM1", {60032}, false, silent, "Logmic Error",
       broken + "No answer on the stand's line COM1 (/dev/qz-line-1) from the zoom" + one},
      // The user's Go says its own failure at once; the ticks after it do
      // not find the line silent yet.
      {"Go on a focus memory", "COM1", {60032, 71045, 61045}, true,
       [](SarvikRig& rig) { rig.view().UserClick(ctl::kFocusGo); }, "Logmic Error",
       broken + "No answer on the stand's line COM1 (/dev/qz-line-1) from the focus hand control unit."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SarvikRig rig;
    // The ports have to be set before the open and the failures after it, so that each unit has
    // answered once and then falls silent.
    rig.focusPort = c.focusPort;
    rig.standPort = "COM1";
    rig.Open();
    rig.units.failing = c.silent;
    if (c.focusSilent) {
      // The focus fails with "no hardware present", whose text the box drops, whereas the failing
      // unit commands report a broken line and keep their text. This is why the zoom alone gives
      // "Logmic Error" and the rows starting with the focus give "Connection to the stand".
      rig.kyr.On("ZdrGetPos").Handle([](const FakeCall&) {
        return Failure(2, 2, 800, "No hardware present for component Orvia Motor Focus.");
      });
    }
    c.act(rig);
    // For the silent rows these ticks show that the box does not come again. For Go they add two
    // failed reads, which is below the limit, so its own box stays the only one.
    for (int tick = 0; tick < 2; ++tick) rig.Tick();
    ASSERT_EQ(rig.recorded.messages.shown.size(), 1u) << "one box for the episode";
    EXPECT_EQ(rig.recorded.messages.shown[0].caption, c.caption);
    EXPECT_EQ(rig.recorded.messages.shown[0].text, c.text + kConnectionAdvice);
  }
}

// The whole line gone: Go says so at once instead of doing nothing, the
// line that stays silent is one box, and neither part shows a value or
// stores one.
TEST(SarvikDialog, ALineThatStopsAnsweringDisablesBothPartsWithOneBox) {
  SarvikRig rig;
  rig.Open();
  FocusAnswers(rig, false);
  // Position read, slot reads and slot stores fail together with the focus. 61045 is what Go asks
  // for slot 1, so the click fails on its first exchange and shows its box without waiting for the
  // silence.
  rig.units.failing = {60032, 71045, 61045, 71041, 61041};
  rig.view().UserClick(ctl::kZoomGo);
  ASSERT_EQ(rig.recorded.messages.shown.size(), 1u) << "Go tells that the stand does not answer";
  for (int tick = 0; tick < kSilentTicks + 2; ++tick) rig.Tick();
  ASSERT_EQ(rig.recorded.messages.shown.size(), 2u) << "one box for the silent line";
  EXPECT_NE(rig.recorded.messages.shown[1].text.find("stay disabled until"), std::string::npos);
  EXPECT_EQ(rig.view().Text(ctl::kFocusText), "-");
  EXPECT_EQ(rig.view().Text(ctl::kZoomText), "-");
  EXPECT_TRUE(rig.dlg().zoomReadFailing());
  // Adding up the four groups and expecting 0 covers both parts at once, since no count can be
  // negative.
  EXPECT_EQ(EnabledCount(rig.view(), kFocusControls) + EnabledCount(rig.view(), kZoomControls) +
                EnabledCount(rig.view(), kFocusMemory) + EnabledCount(rig.view(), kZoomMemory),
            0);
  rig.units.sent.clear();
  // Store reads the zoom afresh instead of taking the displayed value. The lone 60032 shows that
  // the failed read ended it before any store command was sent.
  rig.dlg().OnZoomStore();
  EXPECT_EQ(rig.units.sent, (std::vector<std::string>{"60032"})) << "a failed read is not stored";
  EXPECT_EQ(rig.view().Text(1023), "       -");

  FocusAnswers(rig, true);
  rig.units.failing.clear();
  // One good tick brings both parts back, and the recovery itself is not announced: the count of
  // boxes stays at 2.
  rig.Tick();
  EXPECT_EQ(rig.view().Text(ctl::kZoomText), "1.000");
  EXPECT_EQ(EnabledCount(rig.view(), kZoomControls), 13);
  EXPECT_EQ(EnabledCount(rig.view(), kZoomMemory), 8);
  EXPECT_EQ(rig.recorded.messages.shown.size(), 2u);
}

TEST(SarvikDialog, FocusMemoriesStoreAndGo) {
  SarvikRig rig;
  rig.Open();
  rig.view().UserClick(1016);  // slot 3
  // No tick runs between this change and Store, so the value 4711 can come only from a read made
  // by Store itself.
  rig.focusPos = 4711;
  rig.view().UserClick(ctl::kFocusStore);
  EXPECT_EQ(rig.units.sent.back(), "71042 4711");
  EXPECT_EQ(rig.view().Text(1016), "4711 \xC2\xB5m");
  // Go asks the hand unit for the slot and passes the answer to the drive, so the value stored
  // above comes back as the target of ZdrSetPos.
  rig.view().UserClick(ctl::kFocusGo);
  EXPECT_EQ(rig.Calls("ZdrSetPos"), (std::vector<std::string>{"0x10200 4711 1"}));

  rig.view().UserClick(1018);  // slot 5: nothing stored
  rig.view().UserClick(ctl::kFocusGo);
  EXPECT_EQ(rig.units.sent.back(), "71049");
  EXPECT_EQ(rig.kyr.CallCount("ZdrSetPos"), 1) << "no move for a slot the unit does not know";
  ASSERT_EQ(rig.recorded.messages.shown.size(), 1u) << "the empty memory is said";
  EXPECT_EQ(rig.recorded.messages.shown[0].text, "Focus memory 5 is empty: no position is stored in it.");
  rig.recorded.messages.shown.clear();

  // Back to slot 3, which holds a position. Slot 5 would end at the "empty" message, and the
  // failing ZdrSetPos would never be reached.
  rig.view().UserClick(1016);
  rig.kyr.On("ZdrSetPos").Default(Failure(2, 2, 803, "Function error in microscope stand."));
  rig.view().UserClick(ctl::kFocusGo);
  ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
  EXPECT_EQ(rig.recorded.messages.shown[0].caption, "Focus Error");
  EXPECT_EQ(rig.recorded.messages.shown[0].text, "Hardware Error\nFunction error in microscope stand.");
}

TEST(SarvikDialog, ZoomMemoriesStoreAndGoWithinTheLimits) {
  SarvikRig rig;
  rig.Open();
  // Zoom positions are kept in thousandths: 3150 is stored as it stands and shown as 3.150 x.
  rig.units.zoomPos = 3150;
  rig.view().UserClick(1024);
  rig.view().UserClick(ctl::kZoomStore);
  EXPECT_EQ(rig.units.sent.back(), "61041 3150");
  EXPECT_EQ(rig.view().Text(1024), "3.150 x");
  // Moves the zoom away from the stored value, so that reaching 3150 again proves that Go moved
  // it.
  rig.units.zoomPos = 1000;
  rig.view().UserClick(ctl::kZoomGo);
  EXPECT_EQ(rig.units.sent.back(), "60030 3150");
  EXPECT_EQ(rig.units.zoomPos, 3150);

  // 61046 reads slot 2, the one selected above. The value 9999 exceeds the upper limit of 8000, so
  // Go stops after this read: no 60030 follows, and no box is shown.
  rig.units.stored[61046] = 9999;  // above the upper limit
  rig.view().UserClick(ctl::kZoomGo);
  EXPECT_EQ(rig.units.sent.back(), "61046");
  EXPECT_TRUE(rig.recorded.messages.shown.empty());

  rig.view().UserClick(1025);  // slot 3: nothing stored
  rig.view().UserClick(ctl::kZoomGo);
  EXPECT_EQ(rig.units.sent.back(), "61047") << "nothing moves";
  ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
  EXPECT_EQ(rig.recorded.messages.shown[0].text, "Zoom memory 3 is empty: no position is stored in it.");
  // An empty slot is a hint to the user and no failure, hence the information icon instead of the
  // error one.
  EXPECT_EQ(rig.recorded.messages.shown[0].icon, qzui::MessageIcon::Information);
}

// The list is built from the zoom unit's factors and the objective. The limits at both ends are
// not scaled, while the steps are: 0.80 becomes 0.80 * 2.01 = 1.608, shown as 1.61x.
TEST(SarvikDialog, PresetListScalesWithTheUnitsFactorsAndGoRoundsToTheNearest) {
  SarvikRig rig;
  rig.units.extraFlag = 1;
  rig.units.listFactor = 670;
  rig.units.objective = 2000;
  rig.Open();
  // 1.5 * 0.67 * 2.0 = 2.01 times each pre-set value; from 4.0 on (8.04x)
  // they are above the upper limit and not offered.
  EXPECT_EQ(rig.Items(ctl::kPresetList), (std::vector<std::string>{"0.800x", "1.61x", "2.01x", "2.51x", "3.22x", "4.02x",
                                                                   "5.03x", "6.43x", "8.000x"}));
  // Entry 2, counted from the lower limit as 0, is 2.01x. Go turns its text back into thousandths.
  // 2.01 has no exact binary form, so cutting off the product with 1000 could lose one step, and
  // rounding gives 2010.
  rig.view().UserSelect(ctl::kPresetList, 2);
  rig.view().UserClick(ctl::kPresetGo);
  EXPECT_EQ(rig.units.sent.back(), "60030 2010") << "2.01 is 2010, not 2009";
}

// Entries of 0 and entries outside the zoom's limits are not offered: with
// no objective stored in the zoom unit only the two limits remain, and the
// list follows the objective stored later.
TEST(SarvikDialog, PresetListOffersOnlyWhatTheZoomCanReach) {
  // Objective and limits are in thousandths. With objective 500 the step 6.30 becomes 3.15, and
  // steps below 1.60 fall under the lower limit of 0.80. With limits 1000 and 3200 the steps equal
  // to a limit, 1.00 and 3.20, are still offered.
  struct Case {
    int objective, lower, upper;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {0, 800, 8000, {"0.800x", "8.000x"}},
      {500,
       800,
       8000,
       {"0.800x", "0.80x", "1.00x", "1.25x", "1.60x", "2.00x", "2.50x", "3.15x", "4.00x", "5.00x", "8.000x"}},
      {1000, 1000, 3200, {"1.000x", "1.00x", "1.25x", "1.60x", "2.00x", "2.50x", "3.20x", "3.200x"}},
      {2000, 800, 8000, {"0.800x", "1.60x", "2.00x", "2.50x", "3.20x", "4.00x", "5.00x", "6.40x", "8.00x", "8.000x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.objective);
    SarvikRig rig;
    rig.units.objective = c.objective;
    rig.units.lower = c.lower;
    rig.units.upper = c.upper;
    rig.Open();
    EXPECT_EQ(rig.Items(ctl::kPresetList), c.items);
  }

  // Storing an objective refills the list from what the unit then holds.
  SarvikRig rig;
  // Objective 0 makes each scaled step 0, so the list holds just the two limits. Storing 1.00 must
  // then give the full list without opening the dialog again.
  rig.units.objective = 0;
  rig.Open();
  ASSERT_EQ(rig.view().Count(ctl::kPresetList), 2);
  rig.view().UserSelect(ctl::kObjective1List, 4);  // 1.00
  rig.view().UserClick(ctl::kObjectiveStore);
  EXPECT_EQ(rig.Items(ctl::kPresetList),
            (std::vector<std::string>{"0.800x", "0.80x", "1.00x", "1.25x", "1.60x", "2.00x", "2.50x", "3.20x", "4.00x",
                                      "5.00x", "6.30x", "8.00x", "8.000x"}));
}

TEST(SarvikDialog, MagnificationsConvertByRoundingToTheNearest) {
  // Values just below an entry test the rounding: 0.6299999 gives 630 thousandths and therefore
  // code 19. Code 0 stands both for an empty position and for a value without a code, so 2.01
  // gives code 0 but still 2010 thousandths.
  struct Case {
    double magnification;
    int code;
    std::int64_t thousandths;
  } cases[] = {{0.5, 18, 500},       {0.63, 19, 630},     {0.6299999, 19, 630}, {0.8, 20, 800},
               {1.0, 1, 1000},       {1.6, 3, 1600},      {1.5999999, 3, 1600}, {2.0, 21, 2000},
               {2.01, 0, 2010},      {0.0, 0, 0},         {1.25, 0, 1250}};
  for (const Case& c : cases) {
    EXPECT_EQ(MagnificationCode(c.magnification), c.code) << c.magnification;
    EXPECT_EQ(Thousandths(c.magnification), c.thousandths) << c.magnification;
  }
  EXPECT_EQ(MagnificationOfCode(19), 0.63);
  // A code without an entry reads as 0.0, the same as Empty, so an unknown lens never shows a
  // magnification that was made up.
  EXPECT_EQ(MagnificationOfCode(2), 0.0);
  EXPECT_EQ(ObjectiveEntry(0.0), "Empty");
  EXPECT_EQ(ObjectiveEntry(0.63), "0.63");
  EXPECT_EQ(NumberOfText("Empty"), 0.0);
  EXPECT_EQ(NumberOfText("1.60"), 1.6);
  // The number is read from the start of the text and the trailing x is ignored, so list entries
  // can be passed in as they are displayed. A text without a number gives 0.
  EXPECT_EQ(NumberOfText("2.01x"), 2.01);
}

// The turret's description decides how many positions it has. With one position there is nothing
// to choose between, so both radio buttons, both labels and the second list are hidden, and the
// second list is not filled.
TEST(SarvikDialog, AOnePositionTurretShowsOneObjectiveList) {
  SarvikRig rig;
  rig.kyr.On("TurGetDescription").Default(FakeOutcome().Text("buf", "Nosepiece"));
  rig.lensMag[1] = 20;  // 0.80
  rig.units.objective = 800;
  CSarvikDlg& dlg = rig.Open();
  EXPECT_FALSE(dlg.turretTwoPositions());
  for (qzui::ControlId id : {ctl::kObjective2List, ctl::kObjective1Radio, ctl::kObjective2Radio,
                             ctl::kObjective1Label, ctl::kObjective2Label})
    EXPECT_FALSE(rig.view().IsVisible(id)) << id;
  EXPECT_EQ(rig.view().Count(ctl::kObjective2List), 0);
  EXPECT_EQ(rig.Selected(ctl::kObjective1List), "0.80");

  // Entry 5 is 1.60, which the turret keeps as lens code 3 and the zoom unit as 1600 thousandths.
  // Storing has to write both forms.
  rig.view().UserSelect(ctl::kObjective1List, 5);  // 1.60
  rig.units.sent.clear();
  rig.view().UserClick(ctl::kObjectiveStore);
  EXPECT_EQ(rig.Calls("TurSetPos"), (std::vector<std::string>{"0x10400 1"}));
  EXPECT_EQ(rig.lensMag[1], 3);
  EXPECT_EQ(rig.lensMag[2], 3) << "position 2 untouched";
  // The set command comes second because storing first asks the unit which objective it holds, and
  // sends a new one only if it differs.
  EXPECT_EQ(rig.units.sent[1], "60042 1600");
}

// The list of the position in use, here 2, shows the objective from the zoom unit, and the other
// list shows the turret's lens code. Neither 1.25 nor code 5 has an entry, so both fall back to
// the first one.
TEST(SarvikDialog, AnUnknownLensCodeSelectsTheFirstEntry) {
  SarvikRig rig;
  rig.lensMag[1] = 5;
  rig.units.objective = 1250;  // no entry either
  rig.kyr.On("TurGetPos").Returns(2);
  rig.Open();
  EXPECT_EQ(rig.view().Check(ctl::kObjective2Radio), 1);
  EXPECT_EQ(rig.view().Check(ctl::kObjective1Radio), 0);
  EXPECT_EQ(rig.Selected(ctl::kObjective2List), "Empty") << "the zoom unit's 1.25";
  EXPECT_EQ(rig.Selected(ctl::kObjective1List), "Empty") << "lens code 5";
}

// A stereo stand without a turret keeps no lens data: the objective shown
// is the one the zoom unit holds, and storing it again sends nothing.
TEST(SarvikDialog, TheObjectiveShownIsTheOneTheZoomUnitHolds) {
  SarvikRig rig;
  // Only the turret is refused, so focus and zoom start normally. The dialog then behaves as with
  // one position and takes the objective from the zoom unit.
  rig.kyr.On("KyrGetComponentHandle").Handle([](const FakeCall& call) {
    const std::string& name = call.Arg("name");
    if (name == "Turret") return Failure(10, 3, 37, "Component is not configured.").Returns(nullptr);
    return Result(FakeKyrApi::Handle(name == "Focus" ? 2 : 3));
  });
  rig.units.objective = 1600;
  rig.Open();
  EXPECT_FALSE(rig.dlg().turretTwoPositions());
  EXPECT_EQ(rig.Selected(ctl::kObjective1List), "1.60");
  rig.units.sent.clear();
  rig.view().UserClick(ctl::kObjectiveStore);
  // With no lens data to go by, a fallback to Empty would be written as "60042 0" and would wipe
  // the 1600 the unit holds.
  EXPECT_EQ(std::count(rig.units.sent.begin(), rig.units.sent.end(), "60042 0"), 0) << "no Empty written";
  EXPECT_EQ(rig.units.objective, 1600);
}

TEST(SarvikDialog, ObjectiveStoreOfTheSecondObjectiveTellsTheZoomAndTheTurret) {
  SarvikRig rig;
  rig.units.stored[61045] = 1500;
  rig.Open();
  // Choosing in a list also makes its position the current one, so the radio buttons follow the
  // last list used. The click further down returns to position 2 without changing either choice.
  rig.view().UserSelect(ctl::kObjective2List, 2);  // 0.63
  EXPECT_EQ(rig.view().Check(ctl::kObjective2Radio), 1);
  EXPECT_EQ(rig.view().Check(ctl::kObjective1Radio), 0);
  rig.view().UserSelect(ctl::kObjective1List, 0);  // Empty: radio 1 again
  EXPECT_EQ(rig.view().Check(ctl::kObjective1Radio), 1);
  rig.view().UserClick(ctl::kObjective2Radio);
  rig.units.sent.clear();
  // Overwrites the text of slot 1, so that finding 1.500 x afterwards proves the memories were
  // read and shown again.
  rig.view().SetText(1023, "changed");
  rig.view().UserClick(ctl::kObjectiveStore);
  EXPECT_EQ(rig.Calls("TurSetPos"), (std::vector<std::string>{"0x10400 2"}));
  // Both lists are written to the turret, not just the current one: 0.63 as code 19 at position 2,
  // and Empty as 0 at position 1.
  EXPECT_EQ(rig.lensMag[2], 19);
  EXPECT_EQ(rig.lensMag[1], 0) << "Empty";
  // The objective must be set before the commands that follow it, since the list is refilled from
  // what the unit holds then. Only the first five are compared because the slot reads come after
  // them.
  const std::vector<std::string> expected{"60043", "60042 630", "60038", "60039", "60020"};
  EXPECT_EQ(std::vector<std::string>(rig.units.sent.begin(), rig.units.sent.begin() + 5), expected);
  EXPECT_EQ(rig.Items(ctl::kPresetList)[1], "1.01x") << "refilled with the new objective: 1.6 x 0.63, the first at "
                                                        "or above the lower limit";
  EXPECT_EQ(rig.view().Text(1023), "1.500 x") << "memories shown again";
  EXPECT_EQ(rig.recorded.waitCursor.begun, 1);
  // A depth of 0 shows that the wait cursor was ended as often as it was begun.
  EXPECT_EQ(rig.recorded.waitCursor.depth, 0);
}

TEST(SarvikDialog, StoringTheObjectiveTheZoomHoldsSendsNeitherSetNorFollowUp) {
  SarvikRig rig;
  rig.Open();  // objective 1.00 at position 1, the unit holds 1000
  rig.units.sent.clear();
  rig.view().UserClick(ctl::kObjectiveStore);
  // The first check is a prefix test and rules out 60042 with any value. The second rules out
  // 60020, which follows when the objective changes, as in the test above.
  for (const std::string& line : rig.units.sent) {
    EXPECT_NE(line.rfind("60042", 0), 0u) << line;
    EXPECT_NE(line, "60020");
  }
}

TEST(SarvikDialog, InitialiseAndThresholds) {
  SarvikRig rig;
  rig.Open();
  // Changed after the open and without a tick, so the thresholds must come from a read made at the
  // click and not from the position on display.
  rig.focusPos = 321;
  rig.view().UserClick(ctl::kUpper);
  rig.view().UserClick(ctl::kLower);
  EXPECT_EQ(rig.Calls("ZdrSetUpperThreshold"), (std::vector<std::string>{"0x10200 321"}));
  EXPECT_EQ(rig.Calls("ZdrSetLowThreshold"), (std::vector<std::string>{"0x10200 321"}));
  rig.kyr.On("ZdrSetUpperThreshold").Default(Failure(2, 3, 17, "Bad parameter."));
  rig.view().UserClick(ctl::kUpper);
  EXPECT_TRUE(rig.recorded.messages.shown.empty()) << "threshold errors are silent";

  rig.kyr.On("ZdrInitialize").Default(Failure(2, 1, 514, "No connection possible with device Orvia Motor Focus."));
  rig.view().UserClick(ctl::kInitialise);
  // Initialising can take a while, so it runs under the wait cursor. The threshold clicks before
  // it did not begin one, as the count of 1 shows.
  EXPECT_EQ(rig.recorded.waitCursor.begun, 1);
  ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
  EXPECT_EQ(rig.recorded.messages.shown[0].text,
            "Communication Error\nNo connection possible with device Orvia Motor Focus." + kConnectionAdvice);
}

TEST(SarvikDialog, ErrorReportCaptionsPrefixesAndLength) {
  // The module picks the caption and the error class picks the line above the text. Module 11 has
  // no caption, and class 9 adds no line, so its text stands alone; class 0 is named as unknown.
  struct Case {
    std::int32_t module, errClass;
    const char *caption, *text;
  } cases[] = {{7, 2, "Tubeoptic Error", "Hardware Error\nx"},
               {11, 3, "", "General Error\nx"},
               {65535, 9, "Unspecific Error", "x"},
               {3, 0, "Lens Turret Error", "Unknown Error Class\nx"}};
  for (const Case& c : cases) {
    SarvikRig rig;
    rig.kyr.On("KyrGetComponentHandle").Handle(
        [&](const qz::testing::FakeCall&) { return Failure(c.module, c.errClass, 37, "x"); });
    rig.Open();
    // The failure hits each component asked for, so more than one box may come up. The first one
    // is enough to check caption and prefix.
    ASSERT_GE(rig.recorded.messages.shown.size(), 1u);
    EXPECT_EQ(rig.recorded.messages.shown[0].caption, c.caption);
    EXPECT_EQ(rig.recorded.messages.shown[0].text, c.text);
  }
  // The written text is cut; what to do follows it.
  SarvikRig rig;
  // The prefix with its line break takes 20 characters, so of the 300 letters 239 remain within
  // the 259 allowed. The advice is added after the cut; cutting the whole text would lose the part
  // that tells the user what to do.
  rig.kyr.On("KyrOpn").Default(Failure(10, 1, 501, std::string(300, 'e')));
  rig.Open();
  EXPECT_EQ(rig.recorded.messages.shown[0].text, ("Communication Error\n" + std::string(300, 'e')).substr(0, 259) +
                                                     kConnectionAdvice);
}

// No stand on the port: the port named with its device and the system's
// reason, and what to check.
TEST(SarvikDialog, AStandThatIsNotThereIsAFailedConnection) {
  qztest::TestEnv env;
  // The path lies in the test's own directory, where nothing creates it, so opening it gives the
  // system's "No such file or directory" on whatever machine the test runs.
  const std::string gone = env.dir().Path("no-stand");
  const qztest::ScopedEnv port("QZ_COMPORT_1", gone.c_str());
  SarvikRig rig;
  rig.kyr.On("KyrOpn").Default(Failure(2, 1, 501, "Cannot open port COM1."));
  rig.Open();
  ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
  EXPECT_EQ(rig.recorded.messages.shown[0].caption, "Connection to the stand");
  EXPECT_EQ(rig.recorded.messages.shown[0].text, "Communication Error\nCannot open port COM1 (" + gone + "). " + gone +
                                                     ": No such file or directory." + kConnectionAdvice);
  EXPECT_EQ(rig.recorded.messages.shown[0].icon, qzui::MessageIcon::Error);
}

// A reply lost or garbled at the open: which unit's, on which line and its
// device, and what to do about it.
TEST(SarvikDialog, AReplyLostOrGarbledAtTheOpenNamesTheLine) {
  qztest::TestEnv env;
  // A pseudo-terminal gives the port a device that exists. The dialog can then blame the lost or
  // garbled reply and not a missing port.
  qztest::PtyPair line;
  const qztest::ScopedEnv port("QZ_COMPORT_1", line.slavePath().c_str());
  // The failure's module names the unit, 2 for the focus drive and 7 for the tube optic, and the
  // error number names the kind: 503 is a lost reply, 523 a garbled one. A garbled reply has
  // advice of its own, since the line did carry an answer.
  const struct {
    qz::testing::FakeOutcome failure;
    std::string text;
  } cases[] = {
      {Failure(2, 1, 503, "Device BOQ timed out."),
       "Communication Error\nDevice BOQ timed out.\nThe stand's line COM1 (" + line.slavePath() +
           "): the focus drive's reply was lost (no answer in time)." + kConnectionAdvice},
      {Failure(7, 1, 523, "Erroneous data received: 1<0xB3>0"),
       "Communication Error\nErroneous data received: 1<0xB3>0\nThe stand's line COM1 (" + line.slavePath() +
           "): the tube optic's reply came garbled (bytes changed on the line).\n\n" + qz::testing::kGarbledAdvice},
  };
  for (const auto& c : cases) {
    SarvikRig rig;
    rig.kyr.On("GetKyrPort").Default(Result(4).Text("dst", "COM1"));
    rig.kyr.On("KyrOpn").Default(c.failure);
    rig.Open();
    ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
    EXPECT_EQ(rig.recorded.messages.shown[0].caption, "Connection to the stand");
    EXPECT_EQ(rig.recorded.messages.shown[0].text, c.text);
  }
}

TEST(SarvikDialog, APortAnotherProgramHoldsNamesIt) {
  qztest::TestEnv env;
  qztest::HeldPort held;
  // Without a port that is really held the text below would be a different one, so the test ends
  // here if the setup failed.
  ASSERT_TRUE(held.ok());
  SarvikRig rig;
  // The same error as for a stand that is not there. What tells the two apart is the state of the
  // port itself, so the advice must name the holder.
  rig.kyr.On("KyrOpn").Default(Failure(2, 1, 501, "Cannot open port COM1."));
  rig.Open();
  ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
  EXPECT_EQ(rig.recorded.messages.shown[0].caption, "Connection to the stand");
  const std::string& text = rig.recorded.messages.shown[0].text;
  EXPECT_EQ(qz::testing::AdviceOf(text), qz::testing::HeldPortAdvice(held.Holder())) << text;
}

TEST(SarvikDialog, ClosingClosesTheMicroscopeAndStopsTheTimer) {
  SarvikRig rig;
  CSarvikDlg& dlg = rig.Open();
  // Set after the open, so only the close fails. The failure is reported, but it must not keep the
  // dialog from going away or leave its timer running.
  rig.kyr.On("KyrClo").Default(Failure(10, 1, 514, "Close failed."));
  dlg.DestroyWindow();
  EXPECT_EQ(rig.kyr.CallCount("KyrClo"), 1);
  ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
  EXPECT_EQ(rig.recorded.messages.shown[0].text, "Communication Error\nClose failed." + kConnectionAdvice);
  EXPECT_FALSE(rig.recorded.timers.IsSet(CSarvikDlg::kDialogId, 1));
}

}  // namespace
