// Events end to end: the fake stand server posts with KyrEvtSetEvent, the
// dispatch thread calls the subscribers.
#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "logical_microscope/kyr_handle.h"
#include "logical_microscope/tests/kyr_test_kit.h"

using ::testing::HasSubstr;
using kyrtest::KitTest;
using kyrtest::StandInFamily;

namespace {

// What the callbacks saw, and a gate a callback can wait at.
struct Recorder {
  // Guards seen, gateOpen and inGate between the test thread and the dispatch thread. Each method
  // that changes one of them under the lock then notifies changed, so both kinds of waiting test
  // wake up.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<std::int32_t, std::int32_t>> seen;  // id, value
  bool gateOpen = true;
  bool inGate = false;

  void Add(std::int32_t id, std::int32_t value) {
    std::lock_guard<std::mutex> lock(mutex);
    seen.emplace_back(id, value);
    changed.notify_all();
  }
  // Gives up after five seconds instead of hanging. It is satisfied by n or more entries, so a
  // test that must exclude extra calls pauses afterwards and compares the whole list.
  bool WaitCount(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(5), [&] { return seen.size() >= n; });
  }
  // inGate is set and announced before the wait, which lets WaitInGate return while the callback
  // is held. This wait has no time limit: a test that closes the gate has to open it again, or the
  // dispatch thread stays here.
  void WaitAtGate() {
    std::unique_lock<std::mutex> lock(mutex);
    inGate = true;
    changed.notify_all();
    changed.wait(lock, [&] { return gateOpen; });
    inGate = false;
  }
  bool WaitInGate() {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(5), [&] { return inGate; });
  }
  void OpenGate() {
    std::lock_guard<std::mutex> lock(mutex);
    gateOpen = true;
    changed.notify_all();
  }
  // Returns a copy made under the lock, so the caller can compare it while callbacks still add
  // entries.
  std::vector<std::pair<std::int32_t, std::int32_t>> Seen() {
    std::lock_guard<std::mutex> lock(mutex);
    return seen;
  }
};

// Reads the value through KyrEvtGetData and so covers that function on a delivered record; the
// other callbacks take it from the record directly.
std::int32_t Record(std::int32_t id, KyrEvtRecord* record, void* user) {
  std::int32_t value = 0;
  EXPECT_EQ(KyrEvtGetData(record, &value), 1);
  static_cast<Recorder*>(user)->Add(id, value);
  return 0;
}

// Adds 1000 to the id so that the two subscribers of one event can be told apart: event 5 shows up
// as 1005.
std::int32_t RecordSecond(std::int32_t id, KyrEvtRecord* record, void* user) {
  static_cast<Recorder*>(user)->Add(id + 1000, record->value);
  return 0;
}

// Records after the gate, so the entry is missing from the list for as long as the callback is
// held.
std::int32_t BlockAtGate(std::int32_t id, KyrEvtRecord* record, void* user) {
  auto* r = static_cast<Recorder*>(user);
  r->WaitAtGate();
  r->Add(id, record->value);
  return 0;
}

class EventsTest : public KitTest {
 protected:
  // Close waits this long for a callback that is still running.
  static constexpr std::chrono::milliseconds kStopWait{300};
  // The stop wait is a setting outside the fixture, so the previous value is kept here and put
  // back in TearDown. A short wait keeps the tests with a blocked callback quick.
  void SetUp() override {
    KitTest::SetUp();
    previousStopWait_ = kyr::SetEventStopWait(static_cast<std::uint32_t>(kStopWait.count()));
  }
  void TearDown() override { kyr::SetEventStopWait(previousStopWait_); }
  std::uint32_t previousStopWait_ = 0;

  // Lamp1 is a stand device in mode 1, which gets a stand server bound; the event functions come
  // from that server. enabled is the configuration's word for switching events on.
  KyrHandle* Open(const std::string& enabled = "Yes") {
    WriteKit("Lamp1=DEV COM1 1\n", "", "KEV2", enabled);
    KyrHandle* h = family.Open(&err);
    EXPECT_NE(h, nullptr) << LastError().text;
    return h;
  }
  StandInFamily family{std::vector<int>{0}};
  Recorder recorder;
};

TEST_F(EventsTest, DisabledOrMissingEnabledKeyGivesNoEventObject) {
  for (const char* enabled : {"No", "n", ""}) {
    KyrHandle* h = Open(enabled);
    // Without events the null object is a normal answer, so err stays 0.
    EXPECT_EQ(KyrGetEventHandle(h, &err), nullptr);
    EXPECT_EQ(err, 0u);
    KyrClo(h, &err);
  }
  EXPECT_THAT(Log(), ::testing::Not(HasSubstr("PhysEvt")));
}

TEST_F(EventsTest, MissingEventFunctionFailsTheOpenWithError9) {
  WriteKit("Lamp1=DEV COM1 1\n", "", "KEV2", "yes");
  // Leaves one event function out of the server's list while the rest of the stand still binds.
  kit.WriteFile("mic/fake.api", kyrtest::FakeApi({{"PhysEvtClose", nullptr}}));
  EXPECT_EQ(family.Open(&err), nullptr);
  const ErrorRecord rec = LastError();
  EXPECT_EQ(rec.number, 9);
  EXPECT_EQ(rec.module, 10);
  // The stand server was already open when the lookup failed, so the failed open has to close it
  // again.
  EXPECT_THAT(Log(), HasSubstr("Close() 10"));
}

TEST_F(EventsTest, SubscribersAreCalledInOrderWithTheLatestValue) {
  KyrHandle* h = Open();
  KyrEvtObject* events = KyrGetEventHandle(h, &err);
  ASSERT_NE(events, nullptr);
  EXPECT_THAT(Log(), HasSubstr("PhysEvtCreate(4097) 0"));
  // The subscriber of id 1 will hold the dispatch thread, so the later events pile up in the
  // queue.
  EXPECT_EQ(KyrEvtSubscribe(events, 1, BlockAtGate, &recorder, 0), 1);
  EXPECT_EQ(KyrEvtSubscribe(events, 5, Record, &recorder, 0), 1);
  EXPECT_EQ(KyrEvtSubscribe(events, 5, RecordSecond, &recorder, 0), 1);
  EXPECT_EQ(KyrEvtSubscribe(events, 6, Record, &recorder, 0), 1);
  EXPECT_EQ(KyrEvtSubscribe(events, -3, Record, &recorder, 0), 1) << "not added, still enabled";
  EXPECT_THAT(Log(), HasSubstr("PhysEvtEnableEvent(5,1) 0"));

  // The gate must be closed before the event is posted, or the callback would run straight
  // through.
  recorder.gateOpen = false;
  EXPECT_EQ(FakePostEvent(1, 10), 1);
  ASSERT_TRUE(recorder.WaitInGate());
  // While the dispatch thread waits, 5 is queued once with its last value.
  EXPECT_EQ(FakePostEvent(5, 1), 1);
  EXPECT_EQ(FakePostEvent(6, 7), 1);
  EXPECT_EQ(FakePostEvent(5, 2), 1);
  // A negative id is refused and does not enter the queue, although subscribing to one above
  // returned 1.
  EXPECT_EQ(FakePostEvent(-1, 2), 0);
  recorder.OpenGate();
  ASSERT_TRUE(recorder.WaitCount(4));
  // Four entries are already there; the pause gives a wrongly queued fifth call time to appear.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Posted were 5 with 1, 6 with 7 and 5 with 2. Event 5 keeps its place before 6 but carries the
  // later value 2, and its two subscribers are called in the order they subscribed.
  EXPECT_EQ(recorder.Seen(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 10}, {5, 2}, {1005, 2}, {6, 7}}));

  EXPECT_EQ(KyrEvtUnsubscribe(events, 5, 0), 1);
  // One unsubscribe removed both subscribers of id 5, so nothing is left for the second.
  EXPECT_EQ(KyrEvtUnsubscribe(events, 5, 0), -1);
  EXPECT_THAT(Log(), HasSubstr("PhysEvtEnableEvent(5,0) 0"));
  KyrClo(h, &err);
  EXPECT_EQ(err, 0u);
  EXPECT_THAT(Log(), HasSubstr("PhysEvtClose(handle) 0"));
}

TEST_F(EventsTest, NullObjectAndRecord) {
  std::int32_t value = 0;
  EXPECT_EQ(KyrEvtSubscribe(nullptr, 1, Record, nullptr, 0), -1);
  EXPECT_EQ(KyrEvtUnsubscribe(nullptr, 1, 0), -1);
  EXPECT_EQ(KyrEvtSetEvent(nullptr, 1, 0), -1);
  EXPECT_EQ(KyrEvtGetData(nullptr, &value), 0);
  // The last member is the value. While kind is 0 the record is refused, and with kind 1 the 5 is
  // handed out.
  KyrEvtRecord record{1, 0, 0, 5};
  EXPECT_EQ(KyrEvtGetData(&record, &value), 0);
  record.kind = 1;
  EXPECT_EQ(KyrEvtGetData(&record, nullptr), 0);
  EXPECT_EQ(KyrEvtGetData(&record, &value), 1);
  EXPECT_EQ(value, 5);
}

// A callback that unsubscribes its own id and subscribes another one.
struct Resubscriber {
  // The callback gets no event object of its own, so it travels in the user pointer. The struct
  // lives in the test and has to outlast the deliveries.
  KyrEvtObject* events;
  Recorder* recorder;
};

std::int32_t SwapSubscription(std::int32_t id, KyrEvtRecord* record, void* user) {
  auto* r = static_cast<Resubscriber*>(user);
  r->recorder->Add(id, record->value);
  // Changes the subscriptions of the very id that is being delivered, so the dispatch must neither
  // hold a lock these calls need nor walk a list they change.
  KyrEvtUnsubscribe(r->events, id, 0);
  KyrEvtSubscribe(r->events, id + 1, Record, r->recorder, 0);
  return 0;
}

TEST_F(EventsTest, CallbackMayUnsubscribeAndSubscribe) {
  KyrHandle* h = Open();
  KyrEvtObject* events = KyrGetEventHandle(h, &err);
  ASSERT_NE(events, nullptr);
  Resubscriber swapper{events, &recorder};
  KyrEvtSubscribe(events, 7, SwapSubscription, &swapper, 0);
  KyrEvtSubscribe(events, 7, Record, &recorder, 0);  // still called for this event
  FakePostEvent(7, 1);
  ASSERT_TRUE(recorder.WaitCount(2));
  FakePostEvent(7, 2);  // nobody left for 7
  FakePostEvent(8, 3);
  ASSERT_TRUE(recorder.WaitCount(3));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Both subscribers saw the first event 7, although the first of them removed the id. The second
  // event 7 found nobody, and 8 reached the subscription made inside the callback.
  EXPECT_EQ(recorder.Seen(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{7, 1}, {7, 1}, {8, 3}}));
  KyrClo(h, &err);
}

TEST_F(EventsTest, CloseReturnsWhileACallbackBlocks) {
  KyrHandle* h = Open();
  KyrEvtObject* events = KyrGetEventHandle(h, &err);
  ASSERT_NE(events, nullptr);
  KyrEvtSubscribe(events, 2, BlockAtGate, &recorder, 0);
  KyrEvtSubscribe(events, 3, Record, &recorder, 0);
  recorder.gateOpen = false;
  FakePostEvent(2, 1);
  ASSERT_TRUE(recorder.WaitInGate());
  // Queued behind the held callback; closing the handle has to drop it.
  FakePostEvent(3, 1);
  const auto start = std::chrono::steady_clock::now();
  KyrClo(h, &err);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(err, 0u);
  EXPECT_LT(elapsed, std::chrono::seconds(3));
  // Close must really wait the 300 ms before it gives up; 10 ms are allowed for the clock, so 290
  // ms is the least accepted.
  EXPECT_GE(elapsed, kStopWait - std::chrono::milliseconds(10));
  // The callback finishes on memory that is still alive; nothing more is delivered.
  recorder.OpenGate();
  ASSERT_TRUE(recorder.WaitCount(1));
  // Gives the dropped event 3 time to appear if it were still delivered once the gate opens.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(recorder.Seen(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 1}}));
}

// A callback that is still running when KyrClo gives up waiting for it and
// then unsubscribes its id and subscribes another one.
struct LateCaller {
  KyrEvtObject* events;
  Recorder* recorder;
  // -100 is none of the results the calls give here, so any other value shows that the callback
  // got that far.
  std::int32_t unsubscribed = -100;
  std::int32_t subscribed = -100;
};

std::int32_t CallBackAfterClose(std::int32_t id, KyrEvtRecord* record, void* user) {
  auto* c = static_cast<LateCaller*>(user);
  c->recorder->WaitAtGate();
  c->unsubscribed = KyrEvtUnsubscribe(c->events, id, 0);
  c->subscribed = KyrEvtSubscribe(c->events, id + 1, Record, c->recorder, 0);
  // Must stay last: the test waits for this entry and then reads both results, and the recorder's
  // lock makes them visible to its thread.
  c->recorder->Add(id, record->value);
  return 0;
}

TEST_F(EventsTest, CallbackOutlivingCloseNoLongerReachesTheServer) {
  KyrHandle* h = Open();
  KyrEvtObject* events = KyrGetEventHandle(h, &err);
  ASSERT_NE(events, nullptr);
  LateCaller caller{events, &recorder};
  KyrEvtSubscribe(events, 2, CallBackAfterClose, &caller, 0);
  recorder.gateOpen = false;
  FakePostEvent(2, 1);
  ASSERT_TRUE(recorder.WaitInGate());
  KyrClo(h, &err);  // gives up after the stop wait; the handle and its block are gone
  EXPECT_EQ(err, 0u);
  // Empties the log after the close, so an entry found later can come only from the late callback.
  FakeReset();
  recorder.OpenGate();
  ASSERT_TRUE(recorder.WaitCount(1));
  EXPECT_EQ(caller.unsubscribed, 1) << "the id had a subscriber; no server handle any more";
  EXPECT_EQ(caller.subscribed, 0) << "no server handle any more";
  EXPECT_EQ(Log(), "") << "nothing reaches the closed stand server";
}

TEST_F(EventsTest, MissingEventFunctionNamesTheStandServerLibrary) {
  // Events are configured through Lamp1 (the first configured slot), a
  // peripheral in mode 0 whose server section names another library; the
  // event functions are looked up in the stand server bound for Focus.
  extraDevices = "PER2=a b - PerSrv G O\n";
  extraPhys = "\n[PerSrv]\nServer=OtherServer.so\nServerApi=mic\\per.api\nServerData=mic\\data.ini\n";
  WriteKit("Lamp1=PER2 COM1 0\nFocus=DEV COM1 1\n", "", "KEV2", "Yes");
  kit.WriteFile("mic/per.api", kyrtest::FakeApi({{"PhysEvtEnableEvent", "NoEnable"}}));
  // The numbers are slot indexes: 0 is Lamp1 and 2 is Focus.
  StandInFamily both{std::vector<int>{0, 2}};
  EXPECT_EQ(both.Open(&err), nullptr);
  const ErrorRecord rec = LastError();
  EXPECT_EQ(rec.number, 9);
  EXPECT_EQ(rec.module, 10);
  EXPECT_THAT(rec.text, HasSubstr("NoEnable"));
  // Lamp1's section supplies the function name but Focus's stand server is searched, and the error
  // has to name the library that was searched.
  EXPECT_THAT(rec.text, HasSubstr("KyrFakeServer.so"));
  EXPECT_THAT(rec.text, ::testing::Not(HasSubstr("OtherServer.so")));
}

}  // namespace
