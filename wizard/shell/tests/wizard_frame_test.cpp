#include "wizard/shell/wizard_frame.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app_common/ui/testing/recording_services.h"
#include "wizard/shell/busy_cursor.h"

namespace {

using sundrell::WizardFrame;
using sundrell::WizardPage;

// A page that logs its handlers and answers as scripted; with more than one
// item, Next and Back step through them and stay (-1) before leaving.
class ScriptPage : public WizardPage {
 public:
  ScriptPage(std::vector<std::string>& log, std::int32_t id)
      : WizardPage(id, "Page " + std::to_string(id)), log_(log) {}
  void OnInitDialog() override { log_.push_back(Name() + " init"); }
  bool OnSetActive() override {
    log_.push_back(Name() + " set");
    if (onSetActive) onSetActive();
    return acceptActive;
  }
  bool OnKillActive() override {
    log_.push_back(Name() + " kill");
    return allowLeave;
  }
  std::int32_t OnWizardNext() override {
    log_.push_back(Name() + " next");
    if (onNext) onNext();
    if (item < items) return ++item, -1;
    return nextAnswer;
  }
  std::int32_t OnWizardBack() override {
    log_.push_back(Name() + " back");
    if (item > 1) return --item, -1;
    return backAnswer;
  }
  bool HasItemBefore() const override { return item > 1; }
  bool OnWizardFinish() override {
    log_.push_back(Name() + " finish");
    return allowFinish;
  }
  void OnCancel() override { log_.push_back(Name() + " cancel"); }
  void OnShowWindow(bool show) override { log_.push_back(Name() + (show ? " shown" : " hidden")); }
  std::string Name() const { return std::to_string(templateId()); }

  bool acceptActive = true;
  bool allowLeave = true;
  bool allowFinish = true;
  std::int32_t nextAnswer = 0;
  std::int32_t backAnswer = 0;
  int items = 1;
  int item = 1;
  std::function<void()> onSetActive;
  std::function<void()> onNext;

 private:
  std::vector<std::string>& log_;
};

struct FrameRig {
  FrameRig() {
    for (int id : {101, 102, 103, 104}) pages.push_back(std::make_unique<ScriptPage>(log, id));
    for (auto& p : pages) frame.AddPage(p.get());
  }
  ScriptPage& page(int i) { return *pages[static_cast<std::size_t>(i)]; }
  // Runs the frame with the script as its modal loop.
  int Run(const std::function<void(WizardFrame&)>& script) {
    frame.SetModalLoop(script);
    return frame.DoModal();
  }
  std::vector<std::string> log;
  std::vector<std::unique_ptr<ScriptPage>> pages;
  WizardFrame frame{"Wizard"};
};

TEST(WizardFrame, NextAndBackMoveOnePageWithKillActiveOnTheLeftPage) {
  FrameRig rig;
  rig.Run([&](WizardFrame& f) {
    EXPECT_EQ(f.GetActiveIndex(), 0);
    rig.log.clear();
    f.PressNext();
    EXPECT_EQ(f.GetActiveIndex(), 1);
    EXPECT_EQ(rig.log, (std::vector<std::string>{"101 next", "101 kill", "101 hidden", "102 init", "102 set",
                                                 "102 shown"}));
    rig.log.clear();
    f.PressBack();
    EXPECT_EQ(f.GetActiveIndex(), 0);
    // The page's window exists already: no second init.
    EXPECT_EQ(rig.log,
              (std::vector<std::string>{"102 back", "102 kill", "102 hidden", "101 set", "101 shown"}));
    f.PressCancel();
  });
}

TEST(WizardFrame, RefusedSetActiveIsSkippedInTheDirectionOfTheMove) {
  FrameRig rig;
  rig.page(1).acceptActive = false;
  rig.page(2).acceptActive = false;
  rig.Run([&](WizardFrame& f) {
    f.PressNext();
    EXPECT_EQ(f.GetActiveIndex(), 3);
    rig.log.clear();
    f.PressBack();
    EXPECT_EQ(f.GetActiveIndex(), 0);
    EXPECT_EQ(rig.log, (std::vector<std::string>{"104 back", "104 kill", "104 hidden", "103 set", "102 set",
                                                 "101 set", "101 shown"}));
    f.PressCancel();
  });
}

TEST(WizardFrame, FirstPageThatRefusesAtTheStartIsSkipped) {
  FrameRig rig;
  rig.page(0).acceptActive = false;
  rig.Run([&](WizardFrame& f) {
    EXPECT_EQ(f.GetActiveIndex(), 1);
    EXPECT_EQ(f.Title(), "Page 102");
    f.PressCancel();
  });
}

// Back on the first page would go nowhere: it is off there, whatever the
// page posts, the window told so; on the pages after it, it follows the
// posted flags. The first page is the one the run began on when the pages
// before it refused.
// The buttons as the window shows them.
class Buttons : public sundrell::WizardFrameEvents {
 public:
  void PageWindowCreated(WizardPage&) override {}
  void PageWindowDestroyed(WizardPage&) override {}
  void ActivePageChanged(WizardPage*) override {}
  void ButtonsChanged(int flags) override { shown = flags; }
  void TitleChanged(const std::string&) override {}
  void MessagePosted() override {}
  void Ended(int) override {}
  int shown = -1;
};

TEST(WizardFrame, BackIsOffOnTheFirstPageWhateverThePagePosts) {
  for (bool firstRefuses : {false, true}) {
    SCOPED_TRACE(firstRefuses ? "the first page of the list refuses" : "the first page of the list shows");
    FrameRig rig;
    Buttons window;
    rig.frame.SetWindowEvents(&window);
    rig.page(0).acceptActive = !firstRefuses;
    for (int i = 0; i < 4; ++i)
      rig.page(i).onSetActive = [&] { rig.frame.SetWizardButtons(sundrell::kWizBack | sundrell::kWizNext); };
    const int first = firstRefuses ? 1 : 0;
    rig.Run([&](WizardFrame& f) {
      f.DeliverPosted();
      EXPECT_EQ(f.GetActiveIndex(), first);
      EXPECT_FALSE(f.BackEnabled());
      EXPECT_EQ(window.shown, sundrell::kWizNext);
      f.PressBack();
      EXPECT_EQ(f.GetActiveIndex(), first);
      f.PressNext();
      f.DeliverPosted();
      EXPECT_TRUE(f.BackEnabled());
      EXPECT_EQ(window.shown, sundrell::kWizBack | sundrell::kWizNext);
      // Back to the first page, which posts nothing this time.
      rig.page(first).onSetActive = {};
      f.PressBack();
      f.DeliverPosted();
      EXPECT_EQ(f.GetActiveIndex(), first);
      EXPECT_FALSE(f.BackEnabled());
      EXPECT_EQ(window.shown, sundrell::kWizNext);
      f.PressCancel();
    });
    rig.frame.SetWindowEvents(nullptr);
  }
}

// The first page of the run steps through three items: Back is on past its
// first item (the window told at each step) and goes to the item before;
// back from the next page, it is on at the last item.
TEST(WizardFrame, BackOnTheFirstPageGoesToItsItemBefore) {
  FrameRig rig;
  Buttons window;
  rig.frame.SetWindowEvents(&window);
  rig.page(0).items = 3;
  const auto backShown = [&] { return (window.shown & sundrell::kWizBack) != 0; };
  rig.Run([&](WizardFrame& f) {
    EXPECT_FALSE(f.BackEnabled());
    EXPECT_FALSE(backShown());
    f.PressNext();
    ASSERT_EQ(f.GetActiveIndex(), 0);
    EXPECT_EQ(rig.page(0).item, 2);
    EXPECT_TRUE(f.BackEnabled());
    EXPECT_TRUE(backShown());
    f.PressBack();
    EXPECT_EQ(f.GetActiveIndex(), 0);
    EXPECT_EQ(rig.page(0).item, 1);
    EXPECT_FALSE(backShown());
    for (int i = 0; i < 3; ++i) f.PressNext();
    ASSERT_EQ(f.GetActiveIndex(), 1);
    f.PressBack();
    ASSERT_EQ(f.GetActiveIndex(), 0);
    EXPECT_EQ(rig.page(0).item, 3);
    EXPECT_TRUE(backShown());
    f.PressBack();
    EXPECT_EQ(rig.page(0).item, 2);
    EXPECT_TRUE(backShown());
    f.PressCancel();
  });
  rig.frame.SetWindowEvents(nullptr);
}

TEST(WizardFrame, NoPageAcceptsTheStepAndTheLeftPageStays) {
  FrameRig rig;
  rig.page(1).acceptActive = false;
  rig.page(2).acceptActive = false;
  rig.page(3).acceptActive = false;
  rig.Run([&](WizardFrame& f) {
    f.PressNext();
    EXPECT_EQ(f.GetActiveIndex(), 0);
    EXPECT_EQ(f.GetActivePage(), &rig.page(0));
    f.PressCancel();
  });
}

TEST(WizardFrame, HandlerAnswersStayJumpOrRefuseToLeave) {
  FrameRig rig;
  rig.Run([&](WizardFrame& f) {
    rig.page(0).nextAnswer = -1;
    rig.log.clear();
    f.PressNext();
    EXPECT_EQ(f.GetActiveIndex(), 0);
    EXPECT_EQ(rig.log, (std::vector<std::string>{"101 next"}));  // no kill-active when staying

    rig.page(0).nextAnswer = 104;  // a template id: go there
    f.PressNext();
    EXPECT_EQ(f.GetActiveIndex(), 3);

    rig.page(3).allowLeave = false;
    f.PressBack();
    EXPECT_EQ(f.GetActiveIndex(), 3);
    rig.page(3).backAnswer = 999;  // unknown template: stay
    rig.page(3).allowLeave = true;
    f.PressBack();
    EXPECT_EQ(f.GetActiveIndex(), 3);
    f.PressCancel();
  });
}

TEST(WizardFrame, SettingTheActivePageBeforeTheDefaultAdvanceSkipsAPage) {
  FrameRig rig;
  rig.page(0).onNext = [&] { rig.frame.SetActivePage(1); };
  rig.Run([&](WizardFrame& f) {
    rig.log.clear();
    f.PressNext();
    EXPECT_EQ(f.GetActiveIndex(), 2);
    EXPECT_EQ(rig.log, (std::vector<std::string>{"101 next", "101 kill", "101 hidden", "102 init", "102 set",
                                                 "102 shown", "102 kill", "102 hidden", "103 init", "103 set",
                                                 "103 shown"}));
    f.PressCancel();
  });
}

TEST(WizardFrame, ButtonsFollowPostedFlagsOnlyOnceDelivered) {
  FrameRig rig;
  rig.page(1).onSetActive = [&] { rig.frame.SetWizardButtons(sundrell::kWizBack | sundrell::kWizFinish); };
  const int result = rig.Run([&](WizardFrame& f) {
    EXPECT_TRUE(f.NextEnabled());
    f.PressNext();
    // Posted, not yet delivered: still Next.
    EXPECT_FALSE(f.FinishShown());
    f.DeliverPosted();
    EXPECT_TRUE(f.FinishShown());
    EXPECT_TRUE(f.FinishEnabled());
    EXPECT_TRUE(f.BackEnabled());
    f.PressNext();  // Finish stands where Next was: Next does nothing
    EXPECT_EQ(f.GetActiveIndex(), 1);
    f.SetWizardButtons(sundrell::kWizNext);
    f.DeliverPosted();
    f.PressBack();  // Back disabled
    EXPECT_EQ(f.GetActiveIndex(), 1);
    f.PressFinish();  // Finish not shown
    EXPECT_FALSE(f.HasEnded());
    f.SetWizardButtons(sundrell::kWizFinish);
    f.DeliverPosted();
    rig.page(1).allowFinish = false;
    f.PressFinish();
    EXPECT_FALSE(f.HasEnded());
    rig.page(1).allowFinish = true;
    f.PressFinish();
  });
  EXPECT_EQ(result, sundrell::kIdWizFinish);
  EXPECT_FALSE(rig.frame.IsRunning());
  EXPECT_FALSE(rig.frame.HasWindow(&rig.page(1)));
}

TEST(WizardFrame, CancelReachesEveryPageWithAWindowAndEndsWithCancel) {
  FrameRig rig;
  const int result = rig.Run([&](WizardFrame& f) {
    f.PressNext();
    rig.log.clear();
    f.PressCancel();
    f.PressCancel();  // ended already
  });
  EXPECT_EQ(result, sundrell::kIdCancel);
  EXPECT_EQ(rig.log, (std::vector<std::string>{"101 cancel", "102 cancel", "102 hidden"}));
}

TEST(WizardFrame, LoopThatReturnsWithoutAnEndCountsAsCancel) {
  FrameRig rig;
  EXPECT_EQ(rig.Run([](WizardFrame&) {}), sundrell::kIdCancel);
}

TEST(WizardFrame, PagesAddedAndRemovedWhileRunning) {
  FrameRig rig;
  ScriptPage extra(rig.log, 200);
  rig.Run([&](WizardFrame& f) {
    f.PressNext();
    ASSERT_EQ(f.GetActiveIndex(), 1);
    // Removing a page before the active one keeps the active page.
    f.RemovePage(&rig.page(0));
    EXPECT_EQ(f.GetActivePage(), &rig.page(1));
    f.AddPage(&extra);
    EXPECT_EQ(f.GetPageCount(), 4);
    // Removing the active page activates the page that took its place.
    f.RemovePage(&rig.page(1));
    EXPECT_EQ(f.GetActivePage(), &rig.page(2));
    // A removed and re-added page makes its window again.
    f.AddPage(&rig.page(1));
    rig.log.clear();
    f.SetActivePage(&rig.page(1));
    EXPECT_EQ(rig.log, (std::vector<std::string>{"103 kill", "103 hidden", "102 init", "102 set", "102 shown"}));
    // The last page removed: nothing active.
    f.PressCancel();
  });
}

TEST(WizardFrame, TitleIsThePageCaptionUntilThePageSetsItsOwn) {
  FrameRig rig;
  rig.page(1).onSetActive = [&] { rig.frame.SetTitle("Objective No. 3"); };
  rig.Run([&](WizardFrame& f) {
    EXPECT_EQ(f.Title(), "Page 101");
    f.PressNext();
    EXPECT_EQ(f.Title(), "Objective No. 3");
    f.PressNext();
    EXPECT_EQ(f.Title(), "Page 103");
    f.PressCancel();
  });
}

// What a page's activation shows (a failure, a question) stands over the
// page before it, which is still shown: under that page's title.
TEST(WizardFrame, ThePagesCaptionComesWhenItIsShown) {
  FrameRig rig;
  std::string titleWhileActivating;
  rig.page(1).onSetActive = [&] { titleWhileActivating = rig.frame.Title(); };
  rig.Run([&](WizardFrame& f) {
    f.PressNext();
    EXPECT_EQ(f.Title(), "Page 102");
    f.PressCancel();
  });
  EXPECT_EQ(titleWhileActivating, "Page 101");
}

TEST(WizardFrame, HelpGoesToTheActivePagesContext) {
  FrameRig rig;
  std::vector<std::int32_t> contexts;
  rig.frame.SetHelpHandler([&](std::int32_t c) { contexts.push_back(c); });
  rig.Run([&](WizardFrame& f) {
    f.PressHelp();
    f.PressNext();
    f.PressHelp();
    f.PressCancel();
  });
  EXPECT_EQ(contexts, (std::vector<std::int32_t>{101, 102}));
}

TEST(WizardFrame, EndFromInsideAHandlerStopsTheStep) {
  FrameRig rig;
  rig.page(0).onNext = [&] { rig.frame.EndDialog(sundrell::kIdCancel); };
  const int result = rig.Run([&](WizardFrame& f) {
    f.PressNext();
    EXPECT_TRUE(f.HasEnded());
    EXPECT_EQ(f.GetActiveIndex(), 0);
    f.EndDialog(sundrell::kIdWizFinish);  // once only
  });
  EXPECT_EQ(result, sundrell::kIdCancel);
}

TEST(BusyCursor, OffDiscardsQueuedInputFirstAndRestoresOnlyASavedCursor) {
  qzui::testing::RecordingWaitCursor cursor;
  std::vector<std::string> log;
  sundrell::BusyCursor busy(cursor, [&] { log.push_back(cursor.depth > 0 ? "discard while busy" : "discard"); });
  busy.SetBusyCursor(false);  // nothing saved: only the discard
  EXPECT_EQ(cursor.begun, 0);
  EXPECT_EQ(cursor.depth, 0);
  busy.SetBusyCursor(true);
  busy.SetBusyCursor(true);
  EXPECT_EQ(cursor.depth, 1);
  busy.SetBusyCursor(false);
  EXPECT_EQ(cursor.depth, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"discard", "discard while busy"}));
}

TEST(GuardedTimers, ATickNeverRunsInsideItselfButOtherTimersDo) {
  qzui::testing::ManualTimers manual;
  sundrell::GuardedTimers timers(manual);
  int aTicks = 0;
  int bTicks = 0;
  timers.Set(1, 7, 500, [&] {
    ++aTicks;
    // A message box in the tick: the other timers keep firing.
    manual.Fire(1, 7);
    manual.Fire(1, 8);
  });
  timers.Set(1, 8, 500, [&] { ++bTicks; });
  manual.Fire(1, 7);
  EXPECT_EQ(aTicks, 1);
  EXPECT_EQ(bTicks, 1);
  manual.Fire(1, 7);
  EXPECT_EQ(aTicks, 2);
  timers.Kill(1, 7);
  EXPECT_FALSE(manual.IsSet(1, 7));
}

TEST(GuardedTimers, ATimerRestartedInsideItsTickKeepsItsGuard) {
  qzui::testing::ManualTimers manual;
  sundrell::GuardedTimers timers(manual);
  int ticks = 0;
  std::function<void()> tick = [&] {
    ++ticks;
    timers.Kill(1, 9);
    timers.Set(1, 9, 500, tick);
    manual.Fire(1, 9);
  };
  timers.Set(1, 9, 500, tick);
  manual.Fire(1, 9);
  EXPECT_EQ(ticks, 1);
}

}  // namespace
