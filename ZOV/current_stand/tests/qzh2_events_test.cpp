// The event channel of Qzh2 bound by the logical microscope on a simulated
// stand: subscriptions switch report masks on the wire, "$" messages reach
// subscribers on the dispatch thread, and commands keep their answers
// while messages arrive.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ZOV/current_stand/qzh2.h"
#include "ZOV/server_test_rigs/demo_kit_on_com1.h"
#include "ZOV/server_test_rigs/sim_stand.h"
#include "logical_microscope/qz_kyr.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Collects the events of one subscription.
class EventLog {
 public:
  static std::int32_t Receive(std::int32_t id, KyrEvtRecord* record, void* user) {
    auto* self = static_cast<EventLog*>(user);
    std::int32_t value = 0;
    KyrEvtGetData(record, &value);
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      self->events_.push_back({id, value, std::this_thread::get_id()});
    }
    self->arrived_.notify_all();
    return 1;
  }

  struct Event {
    std::int32_t id;
    std::int32_t value;
    std::thread::id thread;
  };

  // Waits until an event with this value came; whether it did.
  bool WaitForValue(std::int32_t value, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] {
      return std::any_of(events_.begin(), events_.end(), [&](const Event& e) { return e.value == value; });
    });
  }
  std::vector<Event> Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Event> events_;
};

// The demo kit with its stand on the simulator and events switched on.
class EventsOnSimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(stand.running());
    fs::remove_all(stand.root());
    ASSERT_TRUE(qzh2test::CopyDemoKitOnCom1(std::string(QZ_SOURCE_DIR) + "/kit", stand.root()));
    // The events' switch is in the data file of the first configured component.
    const std::string lamp = stand.root() + "/mic/lamp1_kev2.dat";
    std::string text = qzh2test::SimulatedStand::ReadFile(lamp);
    text.replace(text.find("Enabled=No"), 10, "Enabled=Yes");
    std::ofstream(lamp, std::ios::trunc) << text;
    handle = KyrOpn(&err);
    ASSERT_NE(handle, nullptr);
    events = KyrGetEventHandle(handle, &err);
    ASSERT_NE(events, nullptr);
    stand.sim().ClearTranscript();
  }
  void TearDown() override {
    if (handle != nullptr) KyrClo(handle, &err);
  }

  std::string ByPass(const char* command, const char* params) {
    char answer[256] = {};
    if (KyrByPassEx(handle, command, params, answer, sizeof answer, &err) != 1) return "failed";
    return answer;
  }

  qzh2test::SimulatedStand stand;
  KyrHandle* handle = nullptr;
  KyrEvtObject* events = nullptr;
  std::uint32_t err = 0;
};

TEST_F(EventsOnSimulatorTest, SubscriptionsSwitchTheMasksAndCloseSwitchesThemOff) {
  EventLog log;
  EXPECT_EQ(KyrEvtSubscribe(events, 1, &EventLog::Receive, &log, 0), 1);
  EXPECT_EQ(KyrEvtSubscribe(events, 4, &EventLog::Receive, &log, 0), 1);
  EXPECT_EQ(KyrEvtSubscribe(events, 1, &EventLog::Receive, &log, 0), 0);
  EXPECT_EQ(KyrEvtSubscribe(events, 301, &EventLog::Receive, &log, 0), 1);
  EXPECT_EQ(KyrEvtUnsubscribe(events, 301, 0), 1);
  EXPECT_EQ(stand.HostLines(), (Lines{"71003 0 0 0 0 0 1 0 0", "71003 0 1 0 0 0 1 0 0", "77003 0 1", "77003 0 0"}));
  stand.sim().ClearTranscript();
  KyrClo(handle, &err);
  handle = nullptr;
  const Lines sent = stand.HostLines();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "71003 0 0 0 0 0 0 0 0"), 1);
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const std::string& l) { return l.find("003 ") == 2; }), 1)
      << "only the focus mask was on";
}

// The stand refused a mask, but said so only after the subscription had
// timed out: the next subscription, another mask of the same unit, takes
// the stand's answer to its own mask, not that late refusal.
TEST_F(EventsOnSimulatorTest, ALateAnswerToAMaskIsNeverTheNextMasksAnswer) {
  ASSERT_EQ(KyrSetStandTimeout(handle, 200, &err), 200);
  qzsim::Fault refusedLate = qzsim::Fault::HoldUntilNextCommand().For("71003");
  refusedLate.replaceWith = "71103\r";
  stand.sim().Inject(refusedLate);
  EventLog log;
  EXPECT_EQ(KyrEvtSubscribe(events, 4, &EventLog::Receive, &log, 0), 0) << "timed out";
  EXPECT_EQ(KyrEvtSubscribe(events, 1, &EventLog::Receive, &log, 0), 1) << "its own mask was taken";
  EXPECT_EQ(stand.sim().HeldReplies(), 0u);
  EXPECT_EQ(stand.HostLines(), (Lines{"71003 0 1 0 0 0 0 0 0", "71003 0 0 0 0 0 1 0 0"}));
  ASSERT_TRUE(stand.sim().SetValue(71, "pos", 4321));
  EXPECT_TRUE(log.WaitForValue(4321)) << "the stand reports the focus";
  // A mask answer that never comes costs the next one nothing.
  stand.sim().Inject(qzsim::Fault::Swallow().For("77003"));
  EXPECT_EQ(KyrEvtSubscribe(events, 301, &EventLog::Receive, &log, 0), 0);
  EXPECT_EQ(KyrEvtSubscribe(events, 301, &EventLog::Receive, &log, 0), 1);
}

TEST_F(EventsOnSimulatorTest, AFocusMoveReachesTheSubscriberOnTheDispatchThread) {
  EventLog log;
  ASSERT_EQ(KyrEvtSubscribe(events, 1, &EventLog::Receive, &log, 0), 1);
  std::string moved;
  std::thread client([&] { moved = ByPass("71022", " 5000"); });
  client.join();
  EXPECT_EQ(moved, "");
  ASSERT_TRUE(log.WaitForValue(5000));
  const auto received = log.Events();
  EXPECT_EQ(received.back().id, 1);
  EXPECT_NE(received.back().thread, std::this_thread::get_id());

  // A change by hand on the stand comes the same way.
  stand.sim().SetValue(71, "pos", 1234);
  EXPECT_TRUE(log.WaitForValue(1234));
}

TEST_F(EventsOnSimulatorTest, MessagesAtAHighRateNeitherGetLostNorStealAnswers) {
  EventLog log;
  ASSERT_EQ(KyrEvtSubscribe(events, 101, &EventLog::Receive, &log, 0), 1);
  constexpr int kMessages = 2000;
  std::atomic<bool> done{false};
  std::thread emitter([&] {
    for (int i = 1; i <= kMessages; ++i) {
      stand.sim().EmitRaw("$72023 " + std::to_string(i) + "\r");
      if (i % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    done = true;
  });
  int rounds = 0, roundsWhileEmitting = 0;
  std::vector<std::string> wrong;
  while (!done || rounds < 20) {
    const std::string target = std::to_string(1000 + rounds % 500);
    if (ByPass("71022", (" " + target).c_str()) != "") wrong.push_back("move " + target);
    const std::string read = ByPass("71023", nullptr);
    if (read != " " + target) wrong.push_back("read " + target + ": " + read);
    ++rounds;
    if (!done) ++roundsWhileEmitting;
  }
  emitter.join();
  EXPECT_TRUE(wrong.empty()) << wrong.front();
  EXPECT_GE(roundsWhileEmitting, 10);
  // Coalesced, but in order, whole, and the last one always arrives.
  ASSERT_TRUE(log.WaitForValue(kMessages));
  std::int32_t previous = 0;
  for (const auto& event : log.Events()) {
    EXPECT_EQ(event.id, 101);
    EXPECT_GT(event.value, previous);
    EXPECT_LE(event.value, kMessages);
    previous = event.value;
  }
}

TEST(Qzh2EventExports, HandlesAndBlocksAreChecked) {
  EXPECT_EQ(Qzh2EvtCreate(nullptr, nullptr), nullptr);
  KyrEvtServerOps block{};
  block.marker = 4096;
  EXPECT_EQ(Qzh2EvtCreate(nullptr, &block), nullptr);

  int notAChannel[4] = {};
  EXPECT_EQ(Qzh2EvtEnableEvent(nullptr, 1, 1), -1);
  EXPECT_EQ(Qzh2EvtClose(nullptr), -1);
  EXPECT_EQ(Qzh2EvtEnableEvent(notAChannel, 1, 1), -7001);
  EXPECT_EQ(Qzh2EvtClose(notAChannel), -7001);
  EXPECT_EQ(Qzh2EvtProcessEventData(notAChannel, "$71023 5", 8), -7001);

  // A channel without an open port: created, nothing can be sent, closed once.
  block.marker = kKyrEvtServerMarker;
  void* channel = Qzh2EvtCreate(nullptr, &block);
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(block.port, nullptr);
  EXPECT_EQ(Qzh2EvtEnableEvent(channel, 1, 1), 0);
  EXPECT_EQ(Qzh2EvtProcessEventData(channel, "$99999", 6), -1);
  EXPECT_EQ(Qzh2EvtClose(channel), 1);
  EXPECT_EQ(Qzh2EvtClose(channel), -7001);
}

}  // namespace
