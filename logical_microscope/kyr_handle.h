// The logical microscope handle and the stand server binding (core of
// QZ_KYR; also read by the image-path magnification).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logical_microscope/kyr_internal.h"
#include "logical_microscope/qz_kyr.h"
#include "platform/dynload.h"

namespace kyr {

struct ComponentSlot {
  char name[20] = {};
  std::int32_t mode = 0;
  std::int32_t index = 0;
  std::int32_t standComponent = -1;  // 1 served by the stand, 0 not, -1 not configured
  void* handle = nullptr;
};

struct ImagePath {
  std::string name;
  std::vector<std::int32_t> devices;  // slot indexes, -1 for "Null"
};

}  // namespace kyr

struct KyrHandle {
  std::int32_t slotCount = 0;  // 12, or 0 for a download handle
  const kyr::SlotTable* slotOps = &kyr::kSlots;  // the open and close operations of the slots
  std::unique_ptr<kyr::ComponentSlot[]> slots;
  std::int32_t imagePathCount = 0;
  std::int32_t devicesPerPath = 0;
  std::vector<kyr::ImagePath> imagePaths;
  std::int32_t standBound = 0;
  plat::HModule standModule = nullptr;
  std::string standLibrary;  // path the stand server was loaded from (error inserts)
  // The sixteen stand functions in their fixed order; on a download handle
  // Open and Close hold "OpenDownload" and "CloseDownload".
  qz::server::stand::Functions stand;
  std::shared_ptr<KyrEvtObject> events;  // shared with its dispatch thread
  KyrEvtServerOps eventServer = {};
};

namespace kyr {

// Opens a logical microscope whose slots open and close with slotOps
// (KyrOpn: kSlots).
KyrHandle* OpenLogicalMicroscope(const SlotTable& slotOps, std::uint32_t* err);

// The logical configuration file the registry names exists and reads as a
// file (an empty one will do); else error 18 (module) naming "kyr.ini" when
// no file is named, or the path looked for.
bool LogicalConfigurationReadable(std::int32_t module, std::uint32_t* err);

// Binds the stand server for the component of slotName and calls its
// "Open" (type id 10). False on failure (error set, or "Open" gave 0).
bool BindStandServer(KyrHandle& handle, const char* slotName, std::uint32_t* err);
// Loads library and binds the sixteen stand tags ("OpenDownload" and
// "CloseDownload" first for a download handle); errors 8 and 9 carry module.
bool LoadStandServer(KyrHandle& handle, const char* library, const char* apiFile, bool download,
                     std::int32_t module, std::uint32_t* err);
// Unloads the stand library and clears the stand binding.
void UnloadStandServer(KyrHandle& handle);
// "Close"(10) and unload when bound.
void ReleaseStandServer(KyrHandle& handle, std::uint32_t* err);

// Event binding at open (after the stand server) and teardown at close.
bool BindEventServer(KyrHandle& handle, std::uint32_t* err);
void CloseEventObject(KyrHandle& handle, std::uint32_t* err);
// How long closing the event object waits for a callback that is still
// running before it goes on without it (5000 ms); returns the previous wait.
// Tests shorten it.
std::uint32_t SetEventStopWait(std::uint32_t ms);

// Process flag: the transmitted-light component (slot 9) is open.
void SetTransmittedLightOpen(bool open);
bool TransmittedLightOpen();

// Applies the process overrides of a private open; false with error 17
// (module 10) when one is rejected.
bool ApplyOverrides(const char* root, const char* logConfFile, const char* phyConfFile, const char* lang,
                    std::uint32_t* err);

}  // namespace kyr
