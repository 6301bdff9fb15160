// The hand-stepped test timers: a timer whose call is still running (a box
// opened from it) does not fire; other timers, and one set anew from its
// own call, do.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app_common/ui/testing/recording_services.h"

namespace {

using qzui::testing::RecordingServices;

constexpr qzui::WindowId kWindow = 102;
constexpr std::int32_t kBoxTimer = 1;
constexpr std::int32_t kOtherTimer = 2;

// Under the box opened by the box timer's first call: which timers fire.
struct UnderTheBox {
  bool boxTimer = false;
  bool otherTimer = false;
  bool runningMark = false;
};

struct ReentryCase {
  const char* what;
  // What the box timer's call does before it opens the box.
  std::function<void(RecordingServices&, const std::function<void()>& tick)> beforeBox;
  UnderTheBox expected;
};

TEST(ManualTimers, ATimerDoesNotFireWhileItsOwnCallRunsUnlessSetAnewFromIt) {
  const ReentryCase cases[] = {
      {"left as it is", [](RecordingServices&, const std::function<void()>&) {}, {false, true, true}},
      {"set anew first",
       [](RecordingServices& s, const std::function<void()>& tick) { s.timers.Set(kWindow, kBoxTimer, 250, tick); },
       {true, true, false}},
      {"killed and set anew",
       [](RecordingServices& s, const std::function<void()>& tick) {
         s.timers.Kill(kWindow, kBoxTimer);
         s.timers.Set(kWindow, kBoxTimer, 250, tick);
       },
       {true, true, false}},
  };
  for (const ReentryCase& c : cases) {
    RecordingServices s;
    std::vector<std::string> calls;
    std::function<void()> tick;
    tick = [&] {
      calls.push_back("box timer");
      if (calls.size() > 1) return;
      c.beforeBox(s, tick);
      s.messages.Show(qzui::MessageRequest{});
      calls.push_back("box closed");
    };
    s.timers.Set(kWindow, kBoxTimer, 250, tick);
    s.timers.Set(kWindow, kOtherTimer, 100, [&] { calls.push_back("other timer"); });
    UnderTheBox seen;
    s.messages.onShow = [&](const qzui::MessageRequest&) {
      seen.runningMark = s.timers.IsRunning(kWindow, kBoxTimer);
      seen.boxTimer = s.timers.Fire(kWindow, kBoxTimer);
      seen.otherTimer = s.timers.Fire(kWindow, kOtherTimer);
    };
    ASSERT_TRUE(s.timers.Fire(kWindow, kBoxTimer)) << c.what;
    EXPECT_EQ(seen.boxTimer, c.expected.boxTimer) << c.what;
    EXPECT_EQ(seen.otherTimer, c.expected.otherTimer) << c.what;
    EXPECT_EQ(seen.runningMark, c.expected.runningMark) << c.what;
    std::vector<std::string> expected{"box timer"};
    if (c.expected.boxTimer) expected.push_back("box timer");
    expected.push_back("other timer");
    expected.push_back("box closed");
    EXPECT_EQ(calls, expected) << c.what;

    EXPECT_FALSE(s.timers.IsRunning(kWindow, kBoxTimer)) << c.what << ": the call is over";
    EXPECT_TRUE(s.timers.Fire(kWindow, kBoxTimer)) << c.what << ": it fires again once the box is closed";
  }
}

// A call that throws still ends: its timer fires again afterwards.
TEST(ManualTimers, ACallLeftByAnExceptionIsOver) {
  RecordingServices s;
  int calls = 0;
  s.timers.Set(kWindow, kBoxTimer, 250, [&] {
    ++calls;
    throw std::runtime_error("tick failed");
  });
  EXPECT_THROW(s.timers.Fire(kWindow, kBoxTimer), std::runtime_error);
  EXPECT_FALSE(s.timers.IsRunning(kWindow, kBoxTimer));
  EXPECT_THROW(s.timers.Fire(kWindow, kBoxTimer), std::runtime_error);
  EXPECT_EQ(calls, 2);
}

}  // namespace
