// Events: the stand server posts into the event object; its dispatch
// thread calls the subscribers. A pending id is queued once; a new value
// for it updates the queued record in place.
#include <atomic>
#include <cctype>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "logical_microscope/kyr_handle.h"
#include "platform/sync.h"

namespace {

// How long close waits for a callback that is still running (5 s).
std::atomic<std::uint32_t> g_stopWaitMs{5000};

struct Subscriber {
  KyrEvtCallback callback;
  void* user;
};

}  // namespace

struct KyrEvtObject {
  // Pending queue: oldest first, at most one record per id.
  std::mutex queueLock;
  std::deque<std::unique_ptr<KyrEvtRecord>> pending;
  std::unordered_map<std::int32_t, KyrEvtRecord*> pendingById;

  // Subscribers per id in subscription order. Recursive: a callback, which
  // runs under this lock, may subscribe or unsubscribe.
  std::recursive_mutex subscriberLock;
  std::unordered_map<std::int32_t, std::vector<Subscriber>> subscribers;

  plat::Event newEvent{false};
  plat::Event stop{true};
  std::unique_ptr<plat::Thread> thread;

  // The link to the stand server. The block lives in the logical microscope
  // handle and the functions in the stand server library: both go away at
  // close, while the object may live on under a callback that is still
  // running (and may still subscribe or unsubscribe). Close detaches the
  // link under this lock; later calls find no server handle.
  std::mutex serverLock;
  KyrEvtServerOps* block = nullptr;
  void* serverHandle = nullptr;

  // "PhysEvtEnableEvent"(server handle, id, on), or noServer without one.
  std::int32_t EnableEvent(std::int32_t id, std::int32_t on, std::int32_t noServer);
  // "PhysEvtClose"(server handle) when there is one; forgets the link.
  void DetachServer();
  bool Post(std::int32_t id, std::int32_t value);
  void Dispatch();
  std::unique_ptr<KyrEvtRecord> TakeOldest();
  void Deliver(KyrEvtRecord& record);

  // A live handle from creation until the last share goes (a callback still
  // running after close keeps it).
  ~KyrEvtObject() { kyr::ReleaseHandle(this); }
};

std::int32_t KyrEvtObject::EnableEvent(std::int32_t id, std::int32_t on, std::int32_t noServer) {
  std::lock_guard<std::mutex> lock(serverLock);
  if (serverHandle == nullptr || block == nullptr || block->physEvtEnableEvent == nullptr) return noServer;
  return block->physEvtEnableEvent(serverHandle, id, on);
}

void KyrEvtObject::DetachServer() {
  std::lock_guard<std::mutex> lock(serverLock);
  if (serverHandle != nullptr && block != nullptr && block->physEvtClose != nullptr) block->physEvtClose(serverHandle);
  serverHandle = nullptr;
  block = nullptr;
}

bool KyrEvtObject::Post(std::int32_t id, std::int32_t value) {
  if (id < 0) return false;
  {
    std::lock_guard<std::mutex> lock(queueLock);
    const std::uint32_t now = plat::GetTickCount();
    auto it = pendingById.find(id);
    if (it != pendingById.end()) {
      it->second->time = now;
      it->second->value = value;
    } else {
      auto record = std::make_unique<KyrEvtRecord>(KyrEvtRecord{id, 1, now, value});
      pendingById.emplace(id, record.get());
      pending.push_back(std::move(record));
    }
  }
  newEvent.Set();
  return true;
}

std::unique_ptr<KyrEvtRecord> KyrEvtObject::TakeOldest() {
  std::lock_guard<std::mutex> lock(queueLock);
  if (pending.empty()) return nullptr;
  std::unique_ptr<KyrEvtRecord> record = std::move(pending.front());
  pending.pop_front();
  pendingById.erase(record->id);
  return record;
}

void KyrEvtObject::Deliver(KyrEvtRecord& record) {
  std::lock_guard<std::recursive_mutex> lock(subscriberLock);
  auto it = subscribers.find(record.id);
  if (it == subscribers.end()) return;
  // A copy, so callbacks may change the table.
  const std::vector<Subscriber> list = it->second;
  for (const Subscriber& s : list) {
    if (s.callback != nullptr) s.callback(record.id, &record, s.user);
  }
}

void KyrEvtObject::Dispatch() {
  plat::Event* const events[] = {&newEvent, &stop};
  while (plat::Event::WaitAny(events, plat::kInfinite) == 0) {
    while (!stop.Wait(0)) {
      std::unique_ptr<KyrEvtRecord> record = TakeOldest();
      if (!record) break;
      Deliver(*record);
    }
  }
}

namespace kyr {

namespace {

// The live-handle family of event objects (no component type id).
constexpr std::int32_t kEventObjectFamily = -1;

// Creates the event object and starts its dispatch thread; nullptr when a
// resource cannot be had.
std::shared_ptr<KyrEvtObject> CreateEventObject(KyrEvtServerOps* block) {
  std::shared_ptr<KyrEvtObject> object;
  try {
    object = std::make_shared<KyrEvtObject>();
  } catch (...) {
    return nullptr;
  }
  RegisterHandle(object.get(), kEventObjectFamily);
  object->block = block;
  object->serverHandle = block->physEvtCreate(object.get(), block);
  try {
    // The thread owns a share: a thread that outlives close keeps the object.
    object->thread = std::make_unique<plat::Thread>([self = object]() mutable {
      std::shared_ptr<KyrEvtObject> keep = std::move(self);
      keep->Dispatch();
    });
  } catch (...) {
    // The server must not post into an object that is going away.
    object->DetachServer();
    return nullptr;
  }
  return object;
}

void DestroyEventObject(KyrEvtObject& object) {
  object.DetachServer();
  object.stop.Set();
  if (!object.thread->Join(g_stopWaitMs.load())) return;  // its share frees the object when it ends
  std::lock_guard<std::recursive_mutex> subscribersLock(object.subscriberLock);
  object.subscribers.clear();
  std::lock_guard<std::mutex> queueLock(object.queueLock);
  object.pending.clear();
  object.pendingById.clear();
}

// The slot whose component data file says whether events are enabled.
const char* EventConfigurationSlot() {
  for (const SlotOps& ops : kSlots) {
    if (GetKyrServerEnabled(ops.name) != 0) return ops.name;
  }
  return kSlots[0].name;
}

bool EventsEnabled(const char* dataFile) {
  char enabled[kPathSize] = "No";
  if (GetNamedString("Events", "Enabled", enabled, sizeof(enabled), dataFile) == nullptr) return false;
  return enabled[0] == 'Y' || enabled[0] == 'y';
}

}  // namespace

bool BindEventServer(KyrHandle& handle, std::uint32_t* err) {
  if (handle.standBound != 1) return true;
  const char* slotName = EventConfigurationSlot();
  char dataFile[kPathSize] = {};
  GetZovServerData(slotName, dataFile, sizeof(dataFile));
  if (TestNoneString(dataFile) != 0) {
    Fail(err, kTypeStand, kErrNoDataFile, slotName);
    return false;
  }
  if (!EventsEnabled(dataFile)) return true;
  char apiFile[kPathSize] = {};
  GetZovServerApi(slotName, apiFile, sizeof(apiFile));
  if (TestNoneString(apiFile) != 0) {
    Fail(err, kTypeStand, kErrNoServerApi, slotName);
    return false;
  }
  qz::server::events::Functions channel;
  std::string missing;
  if (!BindTags(handle.standModule, apiFile, channel.Table(), qz::server::kAlways,
                [&channel](std::size_t row, void* symbol) { channel.Assign(row, symbol); }, missing)) {
    Fail(err, kTypeStand, kErrNoFunction, missing.c_str(), handle.standLibrary.c_str());
    return false;
  }
  KyrEvtServerOps& block = handle.eventServer;
  block.physEvtCreate = channel.PhysEvtCreate;
  block.physEvtEnableEvent = channel.PhysEvtEnableEvent;
  block.physEvtClose = channel.PhysEvtClose;
  if (block.marker != kKyrEvtServerMarker) return true;
  handle.events = CreateEventObject(&block);
  if (!handle.events) {
    Fail(err, kTypeStand, kErrLogical, "Event Creation");
    return false;
  }
  return true;
}

std::uint32_t SetEventStopWait(std::uint32_t ms) { return g_stopWaitMs.exchange(ms); }

void CloseEventObject(KyrHandle& handle, std::uint32_t* err) {
  if (handle.standBound != 1 || !handle.events) return;
  DestroyEventObject(*handle.events);
  handle.events.reset();
}

}  // namespace kyr

using namespace kyr;

QZ_EXPORT KyrEvtObject* QZAPI KyrGetEventHandle(KyrHandle* handle, std::uint32_t* err) {
  // A logical microscope or download handle; the flag is not cleared first.
  if (!CheckMicroscopeHandle(handle, err)) return nullptr;
  return handle->events.get();
}

QZ_EXPORT std::int32_t QZAPI KyrEvtSubscribe(KyrEvtObject* object, std::int32_t eventId, KyrEvtCallback callback,
                                             void* user, std::int32_t) {
  if (!IsLiveHandle(object, kEventObjectFamily)) return -1;
  if (eventId >= 0) {
    std::lock_guard<std::recursive_mutex> lock(object->subscriberLock);
    object->subscribers[eventId].push_back(Subscriber{callback, user});
  }
  return object->EnableEvent(eventId, 1, 0);
}

QZ_EXPORT std::int32_t QZAPI KyrEvtUnsubscribe(KyrEvtObject* object, std::int32_t eventId, std::int32_t) {
  if (!IsLiveHandle(object, kEventObjectFamily)) return -1;
  const std::int32_t result = object->EnableEvent(eventId, 0, 1);
  std::vector<Subscriber> removed;
  {
    std::lock_guard<std::recursive_mutex> lock(object->subscriberLock);
    auto it = object->subscribers.find(eventId);
    if (it != object->subscribers.end()) {
      removed = std::move(it->second);
      object->subscribers.erase(it);
    }
  }
  return removed.empty() ? -1 : result;
}

QZ_EXPORT std::int32_t QZAPI KyrEvtSetEvent(KyrEvtObject* object, std::int32_t eventId, std::int32_t value) {
  if (!IsLiveHandle(object, kEventObjectFamily)) return -1;
  return object->Post(eventId, value) ? 1 : 0;
}

QZ_EXPORT std::int32_t QZAPI KyrEvtGetData(const KyrEvtRecord* record, std::int32_t* value) {
  if (record == nullptr || value == nullptr || record->kind != 1) return 0;
  *value = record->value;
  return 1;
}
