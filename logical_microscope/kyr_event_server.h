// The event server block: the interface between QZ_KYR's event object and
// the stand server's event channel. QZ_KYR owns the block inside its handle,
// fills the marker and its three function pointers; the stand server fills
// the port and the two callback words.
#pragma once

#include <stdint.h>
#ifdef __cplusplus
#include <cstdint>
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KyrEvtObject KyrEvtObject;     // the library's event object (the sink of events)
typedef struct KyrEvtServerOps KyrEvtServerOps;  // the block below

// Stand server functions bound through the server API map.
// "PhysEvtCreate": the server event handle, nullptr for none.
typedef void* (*KyrPhysEvtCreateFn)(KyrEvtObject* sink, KyrEvtServerOps* block);
// "PhysEvtEnableEvent": on is 1 or 0; the result goes to the subscriber.
typedef int32_t (*KyrPhysEvtEnableEventFn)(void* serverHandle, int32_t eventId, int32_t on);
// "PhysEvtClose": result ignored.
typedef int32_t (*KyrPhysEvtCloseFn)(void* serverHandle);

enum { kKyrEvtServerMarker = 4097 };  // 0x1001

struct KyrEvtServerOps {
  int32_t marker;  // kKyrEvtServerMarker; events only for a valid block
  void* port;           // reserved for the stand server: its port record
  KyrPhysEvtCreateFn physEvtCreate;
  KyrPhysEvtEnableEventFn physEvtEnableEvent;
  KyrPhysEvtCloseFn physEvtClose;
  void* channelCommand;     // written by the stand server
  void* channelSetHandler;  // written by the stand server
};

#ifdef __cplusplus
}  // extern "C"
#endif
