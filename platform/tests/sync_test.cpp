/*
 * Checks events, threads and the tick clock, mostly by timing them against a steady clock. Events
 * are tried in both kinds, one where a successful wait uses up the signal and one where it stays
 * until Reset, alone and through WaitAny. Threads are joined once, repeatedly, by several joiners
 * and with a timeout. Lower time bounds sit a little under the requested wait, while upper ones
 * are generous so that a busy machine does not fail them.
 */
#include "platform/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The cast drops fractions, so 79.9 ms counts as 79.
long ElapsedMs(Clock::time_point since) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// The thread keeps a reference to the event, so the event must outlive it. Callers declare the
// returned jthread after the event; it is then destroyed first, and its destructor joins.
std::jthread SetLater(plat::Event& event, int ms) {
  return std::jthread([&event, ms] {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    event.Set();
  });
}

TEST(Event, AutoResetIsConsumedByOneWaitManualStaysSet) {
  struct Case {
    bool manual;
    bool secondWait;  // what a second Wait(0) gives after one success
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(c.manual ? "manual" : "auto");
    plat::Event event(c.manual);
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_EQ(event.Wait(0), c.secondWait);
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
  }
  plat::Event initiallySet(false, true);
  EXPECT_TRUE(initiallySet.Wait(0));
  EXPECT_FALSE(initiallySet.Wait(0));
}

TEST(Event, WaitTimesOutOrWakesOnSet) {
  plat::Event event(false);
  auto start = Clock::now();
  EXPECT_FALSE(event.Wait(80));
  EXPECT_GE(ElapsedMs(start), 75);

  start = Clock::now();
  auto setter = SetLater(event, 50);
  EXPECT_TRUE(event.Wait(plat::kInfinite));
  EXPECT_LT(ElapsedMs(start), 5000);
}

TEST(Event, AutoResetSetWakesExactlyOneWaiter) {
  plat::Event event(false);
  std::atomic<int> woke{0};
  std::thread a([&] { woke += event.Wait(400) ? 1 : 0; });
  std::thread b([&] { woke += event.Wait(400) ? 1 : 0; });
  // Gives both threads time to be waiting. One takes the signal and the other runs out its 400 ms,
  // which leaves the count at 1.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  event.Set();
  a.join();
  b.join();
  EXPECT_EQ(woke, 1);
}

TEST(Event, WaitAnyGivesFirstSetAndConsumesOnlyIt) {
  plat::Event stop(true);
  plat::Event work(false);
  plat::Event* events[] = {&stop, &work};
  EXPECT_EQ(plat::Event::WaitAny(events, 0), plat::kWaitTimeout);

  work.Set();
  EXPECT_EQ(plat::Event::WaitAny(events, 0), 1);
  EXPECT_EQ(plat::Event::WaitAny(events, 0), plat::kWaitTimeout);  // auto reset consumed

  work.Set();
  stop.Set();
  EXPECT_EQ(plat::Event::WaitAny(events, 0), 0);  // lowest index first
  // WaitAny took index 0 and must leave the other event alone; this wait then uses up that signal,
  // so the later timeout is not cut short by it.
  EXPECT_TRUE(work.Wait(0));                      // still set
  EXPECT_EQ(plat::Event::WaitAny(events, 0), 0);  // manual stays set

  // Without this reset the manual event would end each following WaitAny at once with index 0.
  stop.Reset();
  auto start = Clock::now();
  EXPECT_EQ(plat::Event::WaitAny(events, 60), plat::kWaitTimeout);
  EXPECT_GE(ElapsedMs(start), 55);
  auto setter = SetLater(work, 30);
  EXPECT_EQ(plat::Event::WaitAny(events, 5000), 1);
}

TEST(Thread, JoinWaitsForTheFunction) {
  std::atomic<bool> ran{false};
  plat::Thread thread([&] { ran = true; });
  EXPECT_TRUE(thread.Join(5000));
  EXPECT_TRUE(ran);
  EXPECT_TRUE(thread.Finished());
  EXPECT_TRUE(thread.Join(0));  // joining again is harmless
}

TEST(Thread, SeveralThreadsMayJoinAtOnce) {
  for (int round = 0; round < 20; ++round) {
    // Declared before the thread that waits on it, so it is destroyed after the thread object.
    plat::Event go(true);
    plat::Thread thread([&go] { go.Wait(plat::kInfinite); });
    std::atomic<int> joined{0};
    std::vector<std::thread> joiners;
    // Joiners 0 and 2 wait without limit, 1 and 3 for up to 5000 ms, so both kinds of join overlap
    // on one thread.
    for (int j = 0; j < 4; ++j)
      joiners.emplace_back([&, j] { joined += thread.Join(j % 2 == 0 ? plat::kInfinite : 5000) ? 1 : 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    go.Set();
    for (auto& j : joiners) j.join();
    EXPECT_EQ(joined, 4);
  }
}

TEST(Thread, TimedOutJoinLeavesItRunningAndReleaseIsSafe) {
  // Both objects are shared by value with the thread, because it goes on using them after its
  // plat::Thread object is gone.
  auto go = std::make_shared<plat::Event>(true);
  auto done = std::make_shared<std::atomic<bool>>(false);
  {
    plat::Thread thread([go, done] {
      go->Wait(plat::kInfinite);
      *done = true;
    });
    const auto start = Clock::now();
    EXPECT_FALSE(thread.Join(50));
    EXPECT_GE(ElapsedMs(start), 45);
    EXPECT_FALSE(thread.Finished());
  }  // released while running
  // Only now can the thread finish, so leaving the scope above cannot have waited for it. The loop
  // below then allows about five seconds for the flag.
  go->Set();
  for (int i = 0; i < 500 && !*done; ++i) plat::Sleep(10);
  EXPECT_TRUE(*done);
}

TEST(Time, TickCountAdvancesWithSleep) {
  const std::uint32_t before = plat::GetTickCount();
  const auto start = Clock::now();
  plat::Sleep(60);
  const long slept = ElapsedMs(start);
  // Unsigned subtraction survives a wrap: from 4294967290 to 54 gives 60.
  const std::uint32_t ticks = plat::GetTickCount() - before;  // wraps correctly
  EXPECT_GE(slept, 60);
  EXPECT_GE(ticks, 59u);
  // For a sleep of 60 ms the limit is 560, while a count in microseconds would be near 60000.
  EXPECT_LE(ticks, static_cast<std::uint32_t>(slept) + 500);  // milliseconds, not a finer unit
}

}  // namespace
