// The event channel's exports: one channel per event object of the logical
// microscope, registered with the stand's port as its message callback.
#include <algorithm>
#include <mutex>
#include <vector>

#include "ZOV/current_stand/event_channel.h"
#include "ZOV/current_stand/qzh2.h"
#include "logical_microscope/qz_kyr.h"

namespace qzh2 {

namespace {

constexpr std::uint32_t kChannelMarker = 0xBEEEEEEB;
constexpr std::int32_t kWrongMarker = -7001;

// The server event handle.
struct Qzh2EventChannel {
  Qzh2EventChannel(KyrEvtObject* sink, KyrEvtServerOps* block) : channel(block, sink, &KyrEvtSetEvent) {}
  std::uint32_t marker = kChannelMarker;
  EventChannel channel;
};

// Live channels: a handle is used only when it is one of them, so a closed
// or foreign pointer is refused without being read.
std::mutex g_liveMutex;
std::vector<Qzh2EventChannel*> g_live;

bool IsLive(const void* handle) {
  std::lock_guard<std::mutex> lock(g_liveMutex);
  return std::find(g_live.begin(), g_live.end(), handle) != g_live.end();
}

// -1 for no handle, -7001 for one that is not a live channel, else 0.
std::int32_t CheckHandle(const void* handle) {
  if (handle == nullptr) return -1;
  if (!IsLive(handle)) return kWrongMarker;
  return static_cast<const Qzh2EventChannel*>(handle)->marker == kChannelMarker ? 0 : kWrongMarker;
}

Qzh2ChannelSetHandlerFn HandlerRegistration(const KyrEvtServerOps* block) {
  return reinterpret_cast<Qzh2ChannelSetHandlerFn>(block->channelSetHandler);
}

}  // namespace

}  // namespace qzh2

using namespace qzh2;

void* Qzh2EvtCreate(KyrEvtObject* sink, KyrEvtServerOps* block) {
  if (block == nullptr || block->marker != kKyrEvtServerMarker) return nullptr;
  Qzh2EvtSetupPhysChannel(block);
  auto* handle = new Qzh2EventChannel(sink, block);
  {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    g_live.push_back(handle);
  }
  if (block->port != nullptr && block->channelSetHandler != nullptr) {
    HandlerRegistration(block)(block->port, handle, &Qzh2EvtProcessEventData);
  }
  return handle;
}

std::int32_t Qzh2EvtEnableEvent(void* handle, std::int32_t code, std::int32_t on) {
  if (const std::int32_t bad = CheckHandle(handle); bad != 0) return bad;
  return static_cast<Qzh2EventChannel*>(handle)->channel.Enable(code, on != 0);
}

std::int32_t Qzh2EvtClose(void* handle) {
  if (const std::int32_t bad = CheckHandle(handle); bad != 0) return bad;
  auto* channel = static_cast<Qzh2EventChannel*>(handle);
  channel->channel.SwitchAllOff();
  // Unregistering waits for a message callback in progress, so the channel
  // is freed only when the reader thread no longer uses it.
  KyrEvtServerOps* block = channel->channel.block();
  if (block->port != nullptr && block->channelSetHandler != nullptr) {
    HandlerRegistration(block)(block->port, nullptr, nullptr);
  }
  {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    g_live.erase(std::find(g_live.begin(), g_live.end(), channel));
  }
  channel->marker = 0;
  delete channel;
  return 1;
}

std::int32_t Qzh2EvtProcessEventData(void* handle, const char* line, std::int32_t length) {
  if (const std::int32_t bad = CheckHandle(handle); bad != 0) return bad;
  if (line == nullptr || length <= 0) return kMessageUnknown;
  return static_cast<Qzh2EventChannel*>(handle)->channel.Process(std::string_view(line, static_cast<std::size_t>(length)));
}
