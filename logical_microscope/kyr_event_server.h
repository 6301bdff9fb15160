// The event server block: the interface between QZ_KYR's event object and
// the stand server's event channel. QZ_KYR owns the block inside its handle,
// fills the marker and its three function pointers; the stand server fills
// the port and the two callback words.
#pragma once

#include <cstdint>

struct KyrEvtObject;     // the library's event object (the sink of events)
struct KyrEvtServerOps;  // the block below

// Stand server functions bound through the server API map.
// "PhysEvtCreate": the server event handle, nullptr for none.
using KyrPhysEvtCreateFn = void* (*)(KyrEvtObject* sink, KyrEvtServerOps* block);
// "PhysEvtEnableEvent": on is 1 or 0; the result goes to the subscriber.
using KyrPhysEvtEnableEventFn = std::int32_t (*)(void* serverHandle, std::int32_t eventId, std::int32_t on);
// "PhysEvtClose": result ignored.
using KyrPhysEvtCloseFn = std::int32_t (*)(void* serverHandle);

constexpr std::int32_t kKyrEvtServerMarker = 4097;  // 0x1001

struct KyrEvtServerOps {
  std::int32_t marker;  // kKyrEvtServerMarker; events only for a valid block
  void* port;           // reserved for the stand server: its port record
  KyrPhysEvtCreateFn physEvtCreate;
  KyrPhysEvtEnableEventFn physEvtEnableEvent;
  KyrPhysEvtCloseFn physEvtClose;
  void* channelCommand;     // written by the stand server
  void* channelSetHandler;  // written by the stand server
};
