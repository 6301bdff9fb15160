// The nosepiece step of the polling loop: position changes, the second
// read 2 s after a failed one (a timer), a failing read shown once per
// episode, the missing nosepiece counter and dialogs, an exchanged nosepiece, a nosepiece that
// cannot be reopened (the program closes and nothing runs after), and the
// autofocus after an objective change.
#include <gtest/gtest.h>

#include <algorithm>

#include "control/shell/tests/shell_test_support.h"

namespace {

using namespace pelvoran;
using namespace pelvoran::testing;

constexpr const char* kInsertText = "Please insert the nosepiece into the microscope\nthen press <OK> to continue ! ";

// Started with the nosepiece at hole 2, its identity 1.
bool StartAtHole2(ShellRig& r) {
  r.kyr.On("TurGetPos").Returns(2);
  r.kyr.On("TurGetID").Returns(1);
  return r.Start() == 1;
}

class NosepieceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartAtHole2(rig));  // the identity read by the stand setup data at start-up
    ASSERT_EQ(rig.dlg->session().nosepieceId, 1);
    ASSERT_EQ(rig.dlg->lastNosepiecePosition, 2);
    Reset();
  }
  void Reset() {
    rig.TakeLog();
    rig.kyr.ClearCalls();
    rig.recorded.messages.shown.clear();
    rig.recorded.clock.sleeps.clear();
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : rig.recorded.messages.shown) texts.push_back(box.text);
    return texts;
  }
  static bool Has(const Log& log, const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) != log.end();
  }

  ShellRig rig;
};

TEST_F(NosepieceTest, APositionChangeRefreshesTheNosepieceTransmittedLightAndInformationPages) {
  rig.dlg->view().UserClick(mainids::kTransmittedLightButton);
  rig.dlg->view().UserClick(mainids::kInformation);
  rig.factory.nosepiece->setupActive = true;
  rig.kyr.On("TurGetChg").Then(Result(1).Out("position", 1));
  rig.kyr.On("TurGetPos").Returns(2);
  Reset();
  rig.Tick();
  const Log log = rig.TakeLog();
  const Log expectedStart{"tur.OnNosepieceChanged", "tur.OnSetupNosepieceChanged", "trd.OnTrdChanged 4",
                          "info.UpdateValues"};
  ASSERT_GE(log.size(), expectedStart.size());
  EXPECT_EQ(Log(log.begin(), log.begin() + 4), expectedStart);

  rig.Tick();  // no change flag, same position
  EXPECT_FALSE(Has(rig.TakeLog(), "tur.OnNosepieceChanged"));
  rig.kyr.On("TurGetPos").Returns(5);  // another position without a change flag
  rig.Tick();
  EXPECT_TRUE(Has(rig.TakeLog(), "tur.OnNosepieceChanged"));
  EXPECT_EQ(rig.dlg->lastNosepiecePosition, 5);
}

TEST_F(NosepieceTest, AnImmersionChangePassesItsCode) {
  rig.kyr.On("TurGetChg").Then(Result(1).Out("immDry", 2));
  rig.Tick();
  EXPECT_EQ(rig.TakeLog(), (Log{"tur.OnImmDryModeChanged 2", "info.UpdateValues"}));
}

// A failed read is read again 2 s later from a one-shot timer: nothing
// sleeps, the rest of the tick waits for the second read, and main ticks
// meanwhile do nothing.
TEST_F(NosepieceTest, AFailedReadIsReadAgainFromATimerTwoSecondsLaterAndTheTickGoesOnAfterIt) {
  rig.dlg->view().UserClick(mainids::kTransmittedLightButton);
  Reset();
  rig.kyr.On("TurGetPos").Default(Result(-1).Fails(3, 2, 803, "nosepiece not answering"));
  rig.Tick();
  EXPECT_TRUE(rig.recorded.clock.sleeps.empty()) << "no blocking sleep";
  ASSERT_TRUE(rig.NosepieceRetrySet());
  EXPECT_EQ(rig.recorded.timers.Interval(kMainDialogWindow, kNosepieceRetryTimerId), 2000u);
  EXPECT_EQ(rig.kyr.CallCount("TurGetPos"), 1);
  EXPECT_TRUE(rig.recorded.messages.shown.empty());
  EXPECT_EQ(rig.TakeLog(), Log{}) << "the steps after the nosepiece wait for its second read";

  rig.kyr.ClearCalls();
  for (int i = 0; i < 7; ++i) rig.Tick();
  EXPECT_TRUE(rig.CallNames().empty()) << "main ticks during the wait ask nothing";
  EXPECT_TRUE(rig.TakeLog().empty());

  ASSERT_TRUE(rig.FireNosepieceRetry());
  EXPECT_FALSE(rig.NosepieceRetrySet()) << "one shot";
  EXPECT_EQ(rig.CallNames().front(), "TurGetPos");
  ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
  EXPECT_EQ(rig.recorded.messages.shown[0].caption, "Nosepiece");
  EXPECT_EQ(rig.dlg->nosepieceMissingCount, 1);
  EXPECT_EQ(rig.TakeLog(), (Log{"trd.OnTrdChanged 3", "info.UpdateValues"})) << "the rest of the tick";

  rig.kyr.On("TurGetPos").Default(Result(4).Fails(3, 2, 803));  // a failed read with a position
  rig.Tick();
  EXPECT_FALSE(rig.NosepieceRetrySet());
  EXPECT_TRUE(rig.recorded.clock.sleeps.empty());
}

TEST_F(NosepieceTest, ExitWhileTheSecondReadIsAwaitedEndsAtOnceAndNothingReadsAfter) {
  rig.kyr.On("TurGetPos").Default(Failure(3, 2, 5, "Device QZKEV2 reports port error 5."));
  rig.Tick();
  ASSERT_TRUE(rig.NosepieceRetrySet());
  rig.dlg->view().UserClick(mainids::kExit);
  EXPECT_EQ(rig.host.ended, 1);
  EXPECT_FALSE(rig.NosepieceRetrySet());
  EXPECT_EQ(rig.CallNames().back(), "KyrClearUp");
  rig.kyr.ClearCalls();
  rig.dlg->OnNosepieceRetry();  // a timer event already queued
  EXPECT_TRUE(rig.CallNames().empty());
  EXPECT_TRUE(rig.recorded.messages.shown.empty());
}

// A box or dialog that came up during the wait (here the About box) stopped
// polling: the second read is dropped with the rest of its tick, and the
// next tick starts afresh.
TEST_F(NosepieceTest, ASecondReadDueWhilePollingIsStoppedIsDropped) {
  rig.kyr.On("TurGetPos").Default(Failure(3, 2, 5, "Device QZKEV2 reports port error 5."));
  rig.Tick();
  ASSERT_TRUE(rig.NosepieceRetrySet());
  rig.kyr.ClearCalls();
  rig.host.onAbout = [&] { EXPECT_TRUE(rig.FireNosepieceRetry()); };
  EXPECT_TRUE(rig.dlg->OnSysCommand(kAboutCommand));
  EXPECT_TRUE(rig.CallNames().empty());
  EXPECT_TRUE(rig.recorded.messages.shown.empty());
  EXPECT_EQ(rig.dlg->nosepieceMissingCount, 0);
  EXPECT_FALSE(rig.dlg->nosepieceRetryPending());
  rig.Tick();
  EXPECT_EQ(rig.kyr.CallCount("TurGetPos"), 1);
  EXPECT_TRUE(rig.NosepieceRetrySet());
}

// The stand stops answering: its error is shown once; again only after a
// read succeeded or with another error.
TEST_F(NosepieceTest, AStandThatStopsAnsweringIsReportedOncePerEpisode) {
  const auto lost = Failure(3, 2, 5, "Device QZKEV2 reports port error 5.");
  const auto poll = [&] {
    rig.Tick();
    rig.FireNosepieceRetry();
  };
  rig.kyr.On("TurGetPos").Default(lost);
  for (int i = 0; i < 10; ++i) poll();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Device QZKEV2 reports port error 5."});
  EXPECT_EQ(rig.dlg->nosepieceMissingCount, 10);

  rig.kyr.On("TurGetPos").Default(Result(2));
  poll();
  EXPECT_EQ(rig.dlg->nosepieceMissingCount, 0);
  rig.kyr.On("TurGetPos").Default(lost);
  poll();
  poll();
  EXPECT_EQ(rig.recorded.messages.shown.size(), 2u) << "a new episode after a good read";

  rig.kyr.On("TurGetPos").Default(Failure(3, 2, 803, "nosepiece not answering"));
  poll();
  poll();
  EXPECT_EQ(rig.recorded.messages.shown.size(), 3u) << "another error";
  EXPECT_EQ(rig.recorded.messages.shown.back().text, "nosepiece not answering");
}

// A nosepiece that stays unreadable (an error of the stand, its line still
// answering) brings the nosepiece dialogs on the 31st poll. A nosepiece
// whose identity then reads 0 twice closes the program; an identity that
// cannot be read is no 0: the program goes on, the sheet back, and the
// polling asks for it again.
TEST_F(NosepieceTest, ALostStandBringsTheMissingNosepieceDialogsOnThe31stPoll) {
  struct Case {
    const char* what;
    FakeOutcome identity;
    std::vector<std::string> boxes;
    bool closes;
  };
  const Case cases[] = {
      {"identity 0", Result(0), {"Device QZKEV2 reports port error 5.", kInsertText, kInsertText}, true},
      {"identity not read", Result(0).Fails(3, 2, 5, "Device QZKEV2 reports port error 5."),
       {"Device QZKEV2 reports port error 5.", kInsertText}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShellRig r;
    ASSERT_TRUE(StartAtHole2(r));
    r.recorded.messages.shown.clear();
    r.kyr.On("TurGetPos").Default(Result(-1).Fails(3, 2, 5, "Device QZKEV2 reports port error 5."));
    r.kyr.On("TurGetID").Default(c.identity);
    for (int i = 1; i <= 30; ++i) {
      r.Tick();
      ASSERT_TRUE(r.FireNosepieceRetry());
      ASSERT_EQ(r.dlg->nosepieceMissingCount, i);
    }
    EXPECT_EQ(r.recorded.messages.shown.size(), 1u);
    r.Tick();
    r.FireNosepieceRetry();
    std::vector<std::string> texts;
    for (const auto& box : r.recorded.messages.shown) texts.push_back(box.text);
    EXPECT_EQ(texts, c.boxes);
    EXPECT_EQ(r.recorded.messages.shown[1].modality, qzui::MessageModality::Task);
    if (c.closes) {
      EXPECT_EQ(r.recorded.messages.shown[2].modality, qzui::MessageModality::System);
    }
    EXPECT_EQ(r.dlg->closing(), c.closes);
    EXPECT_EQ(r.host.ended, c.closes ? 1 : 0);
    if (c.closes) continue;
    EXPECT_EQ(r.dlg->nosepieceSheetShown, 1);
    EXPECT_EQ(r.dlg->pollingEnabled, 1);
    r.kyr.On("TurGetPos").Default(Result(2));
    for (int i = 0; i < 2; ++i) {
      r.kyr.ClearCalls();
      r.Tick();
      EXPECT_EQ(r.kyr.CallCount("TurGetID"), 1) << "asked for again while it cannot be read";
    }
    EXPECT_EQ(r.recorded.messages.shown.size(), 2u);
    EXPECT_FALSE(r.dlg->closing());
    r.kyr.On("TurGetID").Default(Result(0));
    r.Tick();
    EXPECT_EQ(r.recorded.messages.shown.size(), 4u) << "an identity read as 0 is a nosepiece gone";
    EXPECT_TRUE(r.dlg->closing());
  }
}

// A stand whose line no longer answers has not lost its nosepiece: no
// nosepiece dialog however long it stays away, one box that says what to do.
TEST_F(NosepieceTest, ALostLineAsksForNoNosepieceAndSaysToStartAgain) {
  struct Case {
    int number;
    const char* text;
  };
  for (const Case& c : {Case{502, "Device QZKEV2 reports port error 5."}, Case{503, "Device QZKEV2 timed out."},
                        Case{514, "No connection possible with device QZKEV2."}}) {
    SCOPED_TRACE(c.text);
    Reset();
    rig.kyr.On("TurGetPos").Default(Result(-1).Fails(3, 1, c.number, c.text));
    rig.kyr.On("TurGetID").Default(Result(0).Fails(3, 1, c.number, c.text));
    for (int i = 0; i < 40; ++i) {
      rig.Tick();
      rig.FireNosepieceRetry();
    }
    ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
    const std::string text = rig.recorded.messages.shown[0].text;
    EXPECT_EQ(text.rfind(c.text, 0), 0u) << text;
    EXPECT_NE(text.find("does not answer"), std::string::npos) << text;
    EXPECT_NE(text.find("start it again"), std::string::npos) << text;
    EXPECT_EQ(rig.recorded.messages.shown[0].caption, "Nosepiece");
    EXPECT_FALSE(rig.dlg->closing());
    EXPECT_EQ(rig.kyr.CallCount("KyrReopnComponent"), 0);
    rig.kyr.On("TurGetPos").Default(Result(2));
    rig.Tick();
  }
}

// A failed poll read that is not shown leaves no error behind: a failure of
// the user's next command without an error record of its own is not shown
// under the nosepiece's caption.
TEST_F(NosepieceTest, AnUnshownPollFailureLeavesNoErrorForTheNextReport) {
  rig.kyr.On("TurGetChg").Default(Result(0).Fails(3, 1, 503, "Device QZKEV2 timed out."));
  rig.Tick();
  ErrorRecord left{};
  rig.kyr.KyrGetLastError(&left);
  EXPECT_EQ(left.number, 0) << left.text;
}

// The nosepiece dialogs are not polling: their failures are shown even when
// the poll showed the same error before.
TEST_F(NosepieceTest, FailuresOfTheNosepieceDialogsAreShownAlthoughThePollShowedThemBefore) {
  const auto lost = Failure(3, 2, 5, "Device QZKEV2 reports port error 5.");
  rig.kyr.On("TurGetPos").Default(lost);
  rig.kyr.On("TurGetID").Default(Result(7));
  rig.kyr.On("KyrReopnComponent").Default(lost);
  for (int i = 0; i < 31; ++i) {
    rig.Tick();
    rig.FireNosepieceRetry();
  }
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                            "Device QZKEV2 reports port error 5.", kInsertText, "Device QZKEV2 reports port error 5.",
                            "Please insert the previous Nosepiece (or switch ID),\nthen press [OK] !",
                            "Device QZKEV2 reports port error 5.",
                            "Pelvoran could\u00b4nt resolve this error - shut down the application !"}));
  EXPECT_TRUE(rig.dlg->closing());
}

TEST_F(NosepieceTest, ThirtyOneMissingPollsRaiseTheDialogOnceAndTheCountStartsAgain) {
  rig.kyr.On("TurGetPos").Returns(0);
  for (int i = 1; i <= 30; ++i) {
    rig.Tick();
    ASSERT_EQ(rig.dlg->nosepieceMissingCount, i);
  }
  EXPECT_TRUE(rig.recorded.messages.shown.empty());
  int pollingDuringBox = -1;
  rig.recorded.messages.onShow = [&](const qzui::MessageRequest&) { pollingDuringBox = rig.dlg->pollingEnabled; };
  rig.TakeLog();
  rig.Tick();
  ASSERT_EQ(BoxTexts(), std::vector<std::string>{kInsertText});
  const qzui::MessageRequest& box = rig.recorded.messages.shown[0];
  EXPECT_EQ(box.caption, "ERROR:  Nosepiece is not available !");
  EXPECT_EQ(box.modality, qzui::MessageModality::Task);
  EXPECT_EQ(box.icon, qzui::MessageIcon::Error);
  EXPECT_EQ(pollingDuringBox, 0);
  EXPECT_EQ(rig.dlg->nosepieceMissingCount, 0);
  EXPECT_EQ(rig.dlg->pollingEnabled, 1);
  EXPECT_EQ(rig.dlg->nosepieceSheetShown, 1) << "the nosepiece sheet is shown again";
  EXPECT_TRUE(rig.factory.nosepiece->IsVisible());
  EXPECT_EQ(rig.kyr.CallCount("KyrReopnComponent"), 0) << "the same nosepiece is not reopened";

  for (int i = 0; i < 30; ++i) rig.Tick();
  EXPECT_EQ(rig.recorded.messages.shown.size(), 1u);
  rig.Tick();
  EXPECT_EQ(rig.recorded.messages.shown.size(), 2u);
}

TEST_F(NosepieceTest, ATickDuringTheMissingNosepieceBoxOnlyRefreshesTheInformationDialog) {
  rig.kyr.On("TurGetChg").Then(Result(1).Out("turretId", 1));
  rig.kyr.On("TurGetID").Then(Result(0)).Then(Result(1));
  Log duringBox;
  rig.recorded.messages.onShow = [&](const qzui::MessageRequest&) {
    rig.TakeLog();
    rig.kyr.ClearCalls();
    rig.Tick();
    duringBox = rig.TakeLog();
    EXPECT_TRUE(rig.CallNames().empty());
  };
  rig.Tick();
  EXPECT_EQ(duringBox, Log{"info.UpdateValues"});
}

TEST_F(NosepieceTest, ANewIdentityRebuildsTheNosepieceSheetAndShowsIt) {
  rig.kyr.On("TurGetChg").Then(Result(1).Out("turretId", 1));
  rig.kyr.On("TurGetID").Then(Result(0)).Then(Result(7)).Returns(7);
  rig.kyr.On("KyrReopnComponent").Returns(FakeKyrApi::Handle(40));
  rig.kyr.On("TurGetPos").Returns(3);
  FakeNosepieceSheet* old = rig.factory.nosepiece;
  rig.Tick();
  ASSERT_NE(rig.factory.nosepiece, old);
  EXPECT_FALSE(old->IsVisible());
  EXPECT_TRUE(rig.factory.nosepiece->IsVisible());
  EXPECT_EQ(rig.dlg->nosepieceSheet(), rig.factory.nosepiece);
  EXPECT_EQ(rig.dlg->session().nosepieceId, 7);
  EXPECT_EQ(rig.dlg->session().turret, FakeKyrApi::Handle<TurHandle>(40));
  const Log log = rig.TakeLog();
  const Log expected{"tur.Hide", "tur.Hide", "make tur", "tur.InitSheet", "tur.Create", "tur.Show",
                     "tur.OnNosepieceChanged"};
  const auto from = std::find(log.begin(), log.end(), "tur.Hide");
  ASSERT_GE(log.end() - from, 7);
  EXPECT_EQ(Log(from, from + 7), expected);
  EXPECT_GT(rig.kyr.CallCount("TurGetUpperLimit"), 0) << "the objective records are read again";
  EXPECT_EQ(rig.dlg->pollingEnabled, 1);
}

// An identity the poll asks for after a change but cannot read is no
// nosepiece taken out: no nosepiece dialog, its sheet stays, a reply lost
// or garbled shows nothing (a stand's own error is shown), and the next
// poll asks again. The same in the nosepiece dialog: an identity not read
// after OK is neither 0 (no second box, the program goes on) nor another
// nosepiece (the sheet is not rebuilt).
TEST_F(NosepieceTest, AnIdentityThatCouldNotBeReadIsNoNosepieceGoneNorAnother) {
  struct Case {
    const char* what;
    FakeOutcome failed;
    std::size_t boxes;  // of the poll's failed read
  };
  const Case cases[] = {
      {"lost", Result(0).Fails(3, 1, 503, "Device QZKEV2 timed out."), 0},
      {"garbled", Result(0).Fails(3, 1, 523, "Erroneous data received: \xb3"), 0},
      {"the stand's error", Result(0).Fails(3, 2, 803, "Function error in microscope stand."), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShellRig r;
    ASSERT_TRUE(StartAtHole2(r));
    r.dlg->view().UserClick(mainids::kNosepieceButton);
    r.recorded.messages.shown.clear();
    FakeNosepieceSheet* sheet = r.factory.nosepiece;

    r.kyr.On("TurGetChg").Then(Result(1).Out("turretId", 1));
    r.kyr.On("TurGetID").Then(c.failed);
    r.Tick();
    EXPECT_EQ(r.recorded.messages.shown.size(), c.boxes);
    EXPECT_TRUE(sheet->IsVisible());
    EXPECT_EQ(r.dlg->nosepieceSheetShown, 1);
    r.kyr.ClearCalls();
    r.Tick();
    EXPECT_EQ(r.kyr.CallCount("TurGetID"), 1) << "asked again without a change";
    r.kyr.ClearCalls();
    r.Tick();
    EXPECT_EQ(r.kyr.CallCount("TurGetID"), 0) << "read: asked no more";

    // The dialog: taken out (identity 0), then not read after OK.
    r.recorded.messages.shown.clear();
    r.kyr.On("TurGetChg").Then(Result(1).Out("turretId", 1));
    r.kyr.On("TurGetID").Then(Result(0)).Then(c.failed).Then(c.failed).Returns(1);
    r.Tick();
    ASSERT_GE(r.recorded.messages.shown.size(), 1u);
    EXPECT_EQ(r.recorded.messages.shown[0].text, kInsertText);
    EXPECT_EQ(r.recorded.messages.shown.size(), 1u + c.boxes) << "no second box";
    EXPECT_FALSE(r.dlg->closing());
    EXPECT_EQ(r.factory.nosepiece, sheet) << "not rebuilt";
    EXPECT_EQ(r.kyr.CallCount("KyrReopnComponent"), 0);
    EXPECT_TRUE(sheet->IsVisible());
    EXPECT_EQ(r.dlg->pollingEnabled, 1);
    r.Tick();
    r.Tick();
    EXPECT_EQ(r.recorded.messages.shown.size(), 1u + c.boxes);
    EXPECT_EQ(r.dlg->session().nosepieceId, 1);
  }
}

// A position whose reply was lost or garbled (also 2 s later) is no turn
// of the nosepiece: the next one read, the same as before, refreshes
// nothing and runs no autofocus.
TEST_F(NosepieceTest, APositionNotReadIsNoTurnOfTheNosepiece) {
  for (const FakeOutcome& failed : {Result(-1).Fails(3, 1, 503, "Device QZKEV2 timed out."),
                                    Result(0).Fails(3, 1, 523, "Erroneous data received: \xb3")}) {
    ShellRig r;
    ASSERT_TRUE(StartAtHole2(r));
    r.TakeLog();
    r.kyr.On("TurGetPos").Then(failed).Then(failed).Returns(2);
    r.Tick();
    ASSERT_TRUE(r.FireNosepieceRetry());
    EXPECT_EQ(r.dlg->lastNosepiecePosition, 2);
    r.Tick();
    const Log log = r.TakeLog();
    EXPECT_FALSE(Has(log, "tur.OnNosepieceChanged")) << ::testing::PrintToString(log);
  }
}

TEST_F(NosepieceTest, TheSameIdentityShowsTheOldSheetAgain) {
  rig.kyr.On("TurGetChg").Then(Result(1).Out("turretId", 2));
  rig.kyr.On("TurGetID").Then(Result(0)).Then(Result(1));
  FakeNosepieceSheet* old = rig.factory.nosepiece;
  rig.Tick();
  EXPECT_EQ(rig.factory.nosepiece, old);
  EXPECT_TRUE(old->IsVisible());
  EXPECT_EQ(rig.kyr.CallCount("KyrReopnComponent"), 0);
}

// A nosepiece exchanged for one that cannot be opened: the program closes
// from inside the nosepiece recovery, and nothing touches the closed
// microscope or the dropped sheets afterwards; the queued second close does
// nothing.
TEST_F(NosepieceTest, AFatalReopenClosesTheProgramAndNothingRunsAfter) {
  rig.dlg->view().UserClick(mainids::kTransmittedLightButton);
  rig.dlg->view().UserClick(mainids::kInformation);
  rig.dlg->view().UserClick(mainids::kTubeOpticButton);
  Reset();
  rig.kyr.On("TurGetChg").Then(Result(1).Out("position", 1).Out("turretId", 1));
  rig.kyr.On("TurGetPos").Returns(3);
  rig.kyr.On("TurGetID").Then(Result(0)).Then(Result(7));
  rig.kyr.On("KyrReopnComponent").Default(Failure(3, 3, 16, "nosepiece cannot be opened"));
  rig.Tick();

  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                            kInsertText, "nosepiece cannot be opened",
                            "Please insert the previous Nosepiece (or switch ID),\nthen press [OK] !",
                            "nosepiece cannot be opened",
                            "Pelvoran could\u00b4nt resolve this error - shut down the application !"}));
  EXPECT_TRUE(rig.dlg->closing());
  EXPECT_EQ(rig.host.ended, 1);
  const std::vector<std::string> calls = rig.CallNames();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "KyrClo");
  EXPECT_EQ(calls.back(), "KyrClearUp") << "nothing calls the microscope after it is closed";
  Log log = rig.TakeLog();
  const auto closed = std::find(log.begin(), log.end(), "host.SendClose");
  ASSERT_NE(closed, log.end());
  for (auto it = closed + 1; it != log.end(); ++it) {
    // The shown sheets are closed first, as their close boxes close them.
    const bool shutdownStep = it->find(".Hide") != std::string::npos || it->find(".Closed") != std::string::npos ||
                              *it == "af.CloseAutofocus" ||
                              *it == "l1.OnProgramClosing" || *it == "host.EndDialog" || *it == "host.PostClose";
    EXPECT_TRUE(shutdownStep) << "after the close: " << *it;
  }
  EXPECT_EQ(rig.dlg->session().stand, nullptr);
  EXPECT_EQ(rig.dlg->session().turret, nullptr);
  EXPECT_EQ(rig.dlg->nosepieceSheet(), nullptr);
  EXPECT_EQ(rig.dlg->pollingEnabled, 0);

  rig.kyr.ClearCalls();
  rig.host.DeliverPostedCloses();
  EXPECT_FALSE(rig.Tick()) << "the timer is gone";
  rig.dlg->OnTimer();
  rig.dlg->OnNosepieceMissing();
  rig.dlg->ReinitNosepiece();
  rig.dlg->RunAutofocusAfterObjectiveChange();
  rig.dlg->RefreshComponentPages();
  rig.dlg->UpdateInformationDlg();
  EXPECT_TRUE(rig.CallNames().empty());
  EXPECT_TRUE(rig.TakeLog().empty());
  EXPECT_EQ(rig.host.ended, 1) << "the second close does nothing";
}

TEST_F(NosepieceTest, ANosepieceThatStaysAwayClosesTheProgramAfterTheSecondBox) {
  rig.kyr.On("TurGetChg").Then(Result(1).Out("turretId", 1));
  rig.kyr.On("TurGetID").Returns(0);
  rig.Tick();
  ASSERT_EQ(rig.recorded.messages.shown.size(), 2u);
  EXPECT_EQ(rig.recorded.messages.shown[1].text, kInsertText);
  EXPECT_EQ(rig.recorded.messages.shown[1].modality, qzui::MessageModality::System);
  EXPECT_TRUE(rig.dlg->closing());
  EXPECT_EQ(rig.CallNames().back(), "KyrClearUp");
  rig.host.DeliverPostedCloses();
  EXPECT_EQ(rig.kyr.CallCount("KyrClo"), 1);
}

class AutofocusAfterObjectiveChange : public NosepieceTest {
 protected:
  void SetUp() override {
    NosepieceTest::SetUp();
    ASSERT_EQ(rig.dlg->autofocusOpen, 1);
    rig.dlg->userSettings().autofocusAfterObjectiveChange = 1;
    rig.dlg->setupData().objectives.assign(6, ObjectiveRecord{});
    rig.dlg->setupData().objectives[3].mag = 8;
    rig.kyr.On("TurGetChg").Then(Result(1).Out("position", 1));
    rig.kyr.On("TurGetPos").Returns(4);
  }
  std::vector<std::string> AfCalls() const {
    std::vector<std::string> calls;
    for (const FakeCall& c : rig.kyr.calls()) {
      if (c.function.rfind("af_", 0) != 0) continue;
      std::string text = c.function;
      for (const auto& arg : c.args)
        if (arg.name != "rec" && arg.name != "data") text += " " + arg.text;
      calls.push_back(text);
    }
    return calls;
  }
  static Log AfLog(const Log& log) {
    Log af;
    for (const std::string& e : log)
      if (e.rfind("af.", 0) == 0) af.push_back(e);
    return af;
  }
};

TEST_F(AutofocusAfterObjectiveChange, NearRangeFailureRetriesThroughTheFarRangeAndReportsTheLastError) {
  rig.factory.autofocus->setupActive = true;
  rig.kyr.On("af_ShortRangeFocus").Then(Result(0)).Then(Result(0).Fails(700, 3, 701, "focus not found"));
  rig.kyr.On("af_GetShortRange").Returns(30);
  rig.kyr.On("af_GetFarRange").Returns(200);
  int pollingDuringRun = -1;
  rig.kyr.On("af_FarCombFocus").Handle([&](const FakeCall&) {
    pollingDuringRun = rig.dlg->pollingEnabled;
    return Result(1);
  });
  rig.Tick();
  EXPECT_EQ(AfCalls(), (std::vector<std::string>{"af_ShortRangeFocus 0", "af_GetShortRange", "af_GetFarRange",
                                                 "af_SetFarRange 30", "af_FarCombFocus 0", "af_ShortRangeFocus 0",
                                                 "af_SetFarRange 200"}));
  EXPECT_EQ(AfLog(rig.TakeLog()),
            (Log{"af.UpdateAutofocusButtons", "af.BeginAutofocusDisplay", "af.ReportAutofocusError 701",
                 "af.EndAutofocusDisplay 0", "af.ShowRangesForObjective"}));
  EXPECT_EQ(pollingDuringRun, 0);
  EXPECT_EQ(rig.dlg->pollingEnabled, 1);
}

TEST_F(AutofocusAfterObjectiveChange, NearRangeSuccessEndsThere) {
  rig.kyr.On("af_ShortRangeFocus").Returns(1);
  rig.Tick();
  EXPECT_EQ(AfCalls(), std::vector<std::string>{"af_ShortRangeFocus 0"});
  EXPECT_EQ(AfLog(rig.TakeLog()),
            (Log{"af.UpdateAutofocusButtons", "af.BeginAutofocusDisplay", "af.EndAutofocusDisplay 1"}));
}

TEST_F(AutofocusAfterObjectiveChange, ExtendedAutofocusSendsTheTriggerFlagFirst) {
  rig.factory.autofocus->extended = 1;
  rig.factory.autofocus->trigger = 1;
  int triggerSent = -1;
  rig.kyr.On("af_Control").Handle([&](const FakeCall& call) {
    triggerSent = *reinterpret_cast<const int*>(std::stoull(call.Arg("data"), nullptr, 16));
    return Result(1);
  });
  rig.kyr.On("af_ShortRangeFocus").Returns(1);
  rig.Tick();
  EXPECT_EQ(AfCalls(), (std::vector<std::string>{"af_Control 103", "af_ShortRangeFocus 1"}));
  EXPECT_EQ(triggerSent, 1);
}

TEST_F(AutofocusAfterObjectiveChange, RunsOnlyWhenAllowedSwitchedOnAndTheHoleHoldsAnObjective) {
  struct Case {
    const char* what;
    std::function<void(ShellRig&)> change;
  };
  const Case cases[] = {
      {"setting off", [](ShellRig& r) { r.dlg->userSettings().autofocusAfterObjectiveChange = 0; }},
      {"control page refuses", [](ShellRig& r) { r.factory.autofocus->allowed = false; }},
      {"empty hole", [](ShellRig& r) { r.dlg->setupData().objectives[3].mag = 0; }},
      {"autofocus closed", [](ShellRig& r) { r.dlg->autofocusOpen = 0; }},
  };
  for (const Case& c : cases) {
    ShellRig r;
    r.kyr.On("TurGetPos").Returns(2);
    ASSERT_EQ(r.Start(), 1);
    r.dlg->userSettings().autofocusAfterObjectiveChange = 1;
    r.dlg->setupData().objectives.assign(6, ObjectiveRecord{});
    r.dlg->setupData().objectives[3].mag = 8;
    r.kyr.On("TurGetChg").Then(Result(1).Out("position", 1));
    r.kyr.On("TurGetPos").Returns(4);
    c.change(r);
    r.kyr.ClearCalls();
    r.TakeLog();
    r.Tick();
    for (const FakeCall& call : r.kyr.calls()) EXPECT_NE(call.function.rfind("af_", 0), 0u) << c.what;
    EXPECT_FALSE(Has(r.TakeLog(), "af.BeginAutofocusDisplay")) << c.what;
  }
}

}  // namespace
