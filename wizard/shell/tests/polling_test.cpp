// The sheet's polling tick, stepped by hand while the sheet runs: focus step
// width, nosepiece exchange, IC turret refresh and the stand setup change.
#include <gtest/gtest.h>

#include <optional>

#include "wizard/shell/tests/shell_test_support.h"

namespace {

using namespace wiztest;
using sundrell::kPollingTimer;
using sundrell::kSheetWindow;

// The usual order in a test is to script what opening the stand reads, call OpenAndBuild, script
// what the tick shall find, then tick inside Run, where the sheet is up and its timer set.
struct PollingRig : ShellRig {
  // Gives the turret three positions and the nosepiece identity 5, which later polls are measured
  // against. A test that wants another identity scripts it after this call.
  void OpenAndBuild(const std::string& name, const std::set<std::string>& slots) {
    kyr.On("TurGetUpperLimit").Returns(3);
    kyr.On("TurGetID").Returns(5);
    Open(name, slots);
    sheet.BuildPageList();
    // Forgets the calls made while opening and building, so that the tests count from here.
    kyr.ClearCalls();
  }
  bool Tick() { return recorded.timers.Fire(kSheetWindow, kPollingTimer); }
  // Runs the sheet with the actions, then cancels it.
  int Run(const std::function<void(sundrell::CWizSheet&)>& actions) {
    // Stands in for the message loop: DoModal runs the actions and comes back once the sheet has
    // ended. The actions are captured by copy, so the loop does not hang on the caller's
    // reference.
    sheet.SetModalLoop([actions](sundrell::WizardFrame& f) {
      auto& s = static_cast<sundrell::CWizSheet&>(f);
      actions(s);
      // A tick may already have ended the sheet, as an unconfirmed nosepiece does; Cancel is
      // pressed only when it has not.
      if (!s.HasEnded()) s.PressCancel();
    });
    return sheet.DoModal();
  }
};

TEST(SheetPolling, RunsEvery2500MsWhileTheSheetIsShownAndStopsAtTheEnd) {
  PollingRig rig;
  rig.OpenAndBuild("KEV", {"Turret"});
  rig.Run([&](sundrell::CWizSheet& s) {
    EXPECT_TRUE(rig.recorded.timers.IsSet(kSheetWindow, kPollingTimer));
    EXPECT_EQ(rig.recorded.timers.Interval(kSheetWindow, kPollingTimer), 2500u);
    EXPECT_TRUE(s.IsPolling());
  });
  // Checked after DoModal has returned, since the timer must go with the sheet.
  EXPECT_FALSE(rig.recorded.timers.IsSet(kSheetWindow, kPollingTimer));
}

// Any flag other than 0 counts as a change. With TurGetPos at 2 and a step width of 4,
// objectives[1].step becomes 4; with flag 0 it keeps the loaded value and the stand is not asked
// for a width.
TEST(SheetPolling, ChangedStepWidthGoesToTheObjectiveAndTheZWindow) {
  for (int flag : {0, 1, 2}) {
    SCOPED_TRACE(flag);
    PollingRig rig;
    rig.kyr.On("ZdrGetHardwareMode").Returns(1);
    rig.OpenAndBuild("KEV2", {"Turret", "Focus"});
    rig.kyr.On("ZdrGetChg").Default(Result(1).Out("stepWidth", flag));
    rig.kyr.On("TurGetPos").Returns(2);
    rig.kyr.On("ZdrGetStepWidth").Returns(4);
    rig.Run([&](sundrell::CWizSheet& s) {
      ASSERT_TRUE(s.zDriveWindow().IsCreated());
      // Showing the sheet and its Z window makes calls of its own; they are dropped so that the
      // counts below belong to the tick.
      rig.kyr.ClearCalls();
      rig.Tick();
    });
    const bool changed = flag != 0;
    EXPECT_EQ(rig.kyr.CallCount("ZdrGetStepWidth"), changed ? 1 : 0);
    EXPECT_EQ(rig.stand.turret.objectives[1].step, changed ? 4 : rig.stand.turret.loadedObjectives[1].step);
    // The Z window reads the current objective's step datum from the stand.
    int stepReads = 0;
    // The window may read other data too; only reads with the key "Step" add 1.
    for (const FakeCall& c : rig.kyr.CallsTo("TurGetLensPosData")) stepReads += c.Arg("key") == "Step";
    EXPECT_EQ(stepReads, changed ? 1 : 0);
  }
}

// The exchange is reported once and TurGetID still answers 5, the identity from opening, so the
// nosepiece counts as the same one and no box appears. The cancel result comes from Run, not from
// the tick.
TEST(SheetPolling, ExchangedNosepieceConfirmedKeepsPolling) {
  PollingRig rig;
  bool closed = false;
  rig.sheet.SetCloseMainWindow([&] { closed = true; });
  rig.OpenAndBuild("KEV", {"Turret"});
  rig.kyr.On("TurGetChg").Then(Result(1).Out("turretId", 1));
  const int result = rig.Run([&](sundrell::CWizSheet& s) {
    rig.Tick();
    EXPECT_FALSE(s.HasEnded());
    EXPECT_TRUE(s.IsPolling());
  });
  EXPECT_EQ(result, sundrell::kIdCancel);
  EXPECT_FALSE(closed);
  EXPECT_TRUE(rig.boxes().empty());
}

TEST(SheetPolling, ExchangedNosepieceNotConfirmedClosesTheMainWindowAndCancels) {
  PollingRig rig;
  int closes = 0;
  rig.sheet.SetCloseMainWindow([&] { ++closes; });
  rig.OpenAndBuild("KEV", {"Turret"});
  rig.kyr.On("TurGetChg").Default(Result(1).Out("turretId", 1));
  rig.kyr.On("TurGetID").Returns(7);  // another nosepiece, also after the prompt
  bool endedByTick = false;
  rig.Run([&](sundrell::CWizSheet& s) {
    rig.Tick();
    // Noted inside the run, because after Run the sheet has ended in either case.
    endedByTick = s.HasEnded();
    EXPECT_FALSE(s.IsPolling());
  });
  EXPECT_TRUE(endedByTick);
  EXPECT_EQ(closes, 1);
  ASSERT_EQ(rig.boxes().size(), 1u);
  EXPECT_EQ(rig.boxes()[0].text.rfind("Please switch the nosepiece back", 0), 0u);
}

// An identity that could not be read is none of 0 (no prompt, no end): the
// next poll reads it again, and once read it is checked as ever.
TEST(SheetPolling, AnExchangedNosepieceWhoseIdentityWasNotReadIsCheckedAtTheNextPoll) {
  PollingRig rig;
  int closes = 0;
  rig.sheet.SetCloseMainWindow([&] { ++closes; });
  rig.OpenAndBuild("KEV", {"Turret"});
  rig.kyr.On("TurGetChg").Then(Result(1).Out("turretId", 1));
  const auto lost = Result(0).Fails(3, 1, 503, "Device KEV timed out.");
  // Two failed reads, after which the identity 5 set by OpenAndBuild answers again. Ticks one to
  // three therefore each read once, the third gets 5, and the fourth has nothing left to check: 1,
  // 2, 3, 3.
  rig.kyr.On("TurGetID").Then(lost).Then(lost);
  std::vector<int> reads;
  rig.Run([&](sundrell::CWizSheet& s) {
    for (int tick = 0; tick < 3; ++tick) {
      rig.Tick();
      reads.push_back(rig.kyr.CallCount("TurGetID"));
      EXPECT_FALSE(s.HasEnded());
      EXPECT_TRUE(s.IsPolling());
    }
    rig.Tick();
    reads.push_back(rig.kyr.CallCount("TurGetID"));
  });
  EXPECT_EQ(reads, (std::vector<int>{1, 2, 3, 3})) << "read again until read, then no more";
  EXPECT_EQ(closes, 0);
  // Other boxes are allowed here; only the prompt for the nosepiece must not appear.
  for (const qzui::MessageRequest& box : rig.boxes())
    EXPECT_EQ(box.text.find("nosepiece into the microscope"), std::string::npos) << box.text;
}

TEST(SheetPolling, ChangedIcTurretReloadsOnlyTheActiveIcPage) {
  PollingRig rig;
  rig.OpenAndBuild("UJO2", {"ICTurret"});
  // The two PressNext calls below rely on this order to arrive at CWizPage21.
  ASSERT_EQ(rig.sheet.PageNames(),
            (std::vector<std::string>{"CWizPageFactorySettings", "CWizPage2", "CWizPage21", "CWizPageInfo2"}));
  // The flag stays at 1 over several ticks, so the first tick shows that a change alone does not
  // reload a page that is not active.
  rig.kyr.On("IctGetChg").Default(Result(1).Out("flag", 1));
  rig.Run([&](sundrell::CWizSheet& s) {
    rig.Tick();
    EXPECT_EQ(s.page21.reloads(), 0);
    s.DeliverPosted();
    s.PressNext();
    s.PressNext();
    ASSERT_EQ(s.GetActivePage(), &s.page21);
    rig.Tick();
    EXPECT_EQ(s.page21.reloads(), 1);
    rig.kyr.On("IctGetChg").Default(Result(1).Out("flag", 0));
    rig.Tick();
    EXPECT_EQ(s.page21.reloads(), 1);
  });
}

TEST(SheetPolling, SetupChangeReloadsTheShownPagesWhenObjectivesDiffer) {
  PollingRig rig;
  rig.ScriptObjectives({{1, {{"Mag", 7}}}, {2, {{"Mag", 9}}}});
  rig.OpenAndBuild("KEV", {"Turret", "Trdiamod"});
  // The stand reports a change at every tick; whether pages reload is then decided by comparing
  // the objectives.
  rig.kyr.On("KyrGetChg").Default(Result(1).Out("flag", 1));
  rig.Run([&](sundrell::CWizSheet& s) {
    s.DeliverPosted();
    s.PressNext();  // CWizPage2 -> CWizPage3
    ASSERT_EQ(s.GetActivePage(), &s.page3);
    EXPECT_EQ(s.objectivePageShowing, 1);
    // Nothing differs: no reload, polling goes on.
    rig.Tick();
    EXPECT_EQ(s.page3.reloads(), 0);
    EXPECT_TRUE(s.IsPolling());
    // The tick showed the wait cursor once and took it back, even though nothing differed.
    EXPECT_EQ(rig.recorded.waitCursor.begun, 1);
    EXPECT_EQ(rig.recorded.waitCursor.depth, 0);
    // The user changed objective 2 at the stand.
    rig.objectives[2]["Mag"] = 12;
    rig.Tick();
    EXPECT_EQ(s.page3.reloads(), 1);
    EXPECT_EQ(s.page6.reloads(), 0);  // the Koehler page is not showing
    EXPECT_TRUE(s.IsPolling());
  });
}

// "HU" is type 11, so its tick must not even ask the stand for a setup change.
TEST(SheetPolling, SetupChangeOnlyOnStandTypes1And6) {
  PollingRig rig;
  rig.OpenAndBuild("HU", {"Turret"});
  rig.Run([&](sundrell::CWizSheet&) { rig.Tick(); });
  EXPECT_EQ(rig.kyr.CallCount("KyrGetChg"), 0);
}

TEST(SheetPolling, AnErrorIsReportedAndATickNeverRunsInsideItself) {
  PollingRig rig;
  rig.OpenAndBuild("KEV", {"Turret"});
  rig.kyr.On("KyrGetChg").Default(Failure(10, 1, 501, "stand does not answer"));
  // The nosepiece exchanged for the same one: the tick sets its timer anew
  // before the error box, so that timer fires while the box is up.
  rig.kyr.On("TurGetChg").Then(Result(1).Out("turretId", 1));
  // Stays empty if no box came up, which a plain bool could not tell from a timer that did not
  // fire.
  std::optional<bool> firedUnderBox;
  rig.recorded.messages.onShow = [&](const qzui::MessageRequest&) { firedUnderBox = rig.Tick(); };
  rig.Run([&](sundrell::CWizSheet& s) {
    rig.Tick();
    EXPECT_TRUE(s.IsPolling());
  });
  EXPECT_EQ(firedUnderBox, std::optional<bool>(true));
  // The timer did fire under the box, yet the stand was asked once: the inner tick returned before
  // doing any work. Otherwise it would have met the same failure and raised a box of its own.
  EXPECT_EQ(rig.kyr.CallCount("KyrGetChg"), 1);
  ASSERT_EQ(rig.boxes().size(), 1u);
  EXPECT_EQ(rig.boxes()[0].text, "stand does not answer");
}

}  // namespace
