// The logical microscope handle: open, close and the slot-level exports.
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "UTILS/QZ_UTILS/start_up.h"
#include "logical_microscope/kyr_handle.h"
#include "platform/paths.h"

namespace kyr {

namespace {

// Shared by all handles of the process: closing the slot in one handle clears it for the others
// too.
std::atomic<bool> g_transmittedLightOpen{false};

// Both constants are positions in the slot table and must follow any change of its order.
constexpr int kTransmittedLightSlot = 9;
constexpr int kFocusSlot = 2;

// Keeps the process error record across clean-up work.
class ErrorRecordKeeper {
 public:
  ErrorRecordKeeper() : saved_(*ErrorRec()) {}
  // Runs on every way out of the scope and overwrites whatever the clean-up itself reported.
  ~ErrorRecordKeeper() { *ErrorRec() = saved_; }

 private:
  ErrorRecord saved_;
};

// Name and mode of a slot's component; false when the slot is not configured.
bool SlotConfiguration(const KyrHandle& handle, int index, char* name, std::int32_t size, std::int32_t* mode) {
  const SlotOps& ops = (*handle.slotOps)[index];
  plat::CopyText(name, size, "");
  *mode = 0;
  // A slot with its own openParams decides alone whether it is configured and supplies name and
  // mode; the enabled entry is not asked.
  if (ops.openParams != nullptr) return ops.openParams(name, size, mode) != 0;
  if (GetKyrServerEnabled(ops.name) == 0) return false;
  *mode = GetKyrMode(ops.name);
  plat::CopyText(name, size, index == kFocusSlot ? "Focus" : ops.name);
  return true;
}

// The flag for transmitted light is cleared even when there is no component to close, so it cannot
// stay set for an empty slot.
void CloseSlotComponent(const KyrHandle& handle, int index, void* component, std::uint32_t* err) {
  if (component != nullptr) (*handle.slotOps)[index].close(component, err);
  if (index == kTransmittedLightSlot) SetTransmittedLightOpen(false);
}

// Opens a slot's component. A handle that comes back with the error flag
// set is closed again, keeping the open's error record.
void* OpenSlotComponent(const KyrHandle& handle, int index, const char* name, std::int32_t mode,
                        std::uint32_t* err) {
  // The flag must start clear, because the test after the open would otherwise blame this
  // component for an older error and close it.
  ClearFlag(err);
  void* component = (*handle.slotOps)[index].open(name, mode, err);
  if (Failed(err)) {
    if (component != nullptr) {
      ErrorRecordKeeper keep;
      std::uint32_t ignored = 0;
      CloseSlotComponent(handle, index, component, &ignored);
    }
    return nullptr;
  }
  // Set only once the open has succeeded. An open may also return nullptr without an error; the
  // slot then stays empty and the flag stays unset.
  if (index == kTransmittedLightSlot && component != nullptr) SetTransmittedLightOpen(true);
  return component;
}

// Closes events, every slot and the stand server, then frees the handle.
// Every step runs; err reports the first failure and the record keeps it.
void CloseHandle(KyrHandle* handle, std::uint32_t* err) {
  ClearFlag(err);
  bool failed = false;
  ErrorRecord first{};
  // The record is copied at the step that fails, since a later failing step would overwrite it. If
  // slots 3 and 5 both fail, the caller sees the error of slot 3.
  auto note = [&](std::uint32_t stepFlag) {
    if (stepFlag != 0 && !failed) {
      failed = true;
      first = *ErrorRec();
    }
  };
  std::uint32_t stepFlag = 0;
  // Events are closed while the stand server is still loaded, because detaching them calls its
  // close function.
  CloseEventObject(*handle, &stepFlag);
  note(stepFlag);
  for (int i = 0; i < handle->slotCount; ++i) {
    ComponentSlot& slot = handle->slots[i];
    // Empty slots are skipped, which lets a half-finished open use the same close.
    if (slot.handle == nullptr) continue;
    stepFlag = 0;
    CloseSlotComponent(*handle, i, slot.handle, &stepFlag);
    slot.handle = nullptr;
    note(stepFlag);
  }
  stepFlag = 0;
  ReleaseStandServer(*handle, &stepFlag);
  note(stepFlag);
  DeleteRecord(handle);
  // Written last, after the record is deleted, so that no clean-up step can replace the reported
  // error.
  if (failed) {
    *ErrorRec() = first;
    if (err != nullptr) *err = 1;
  }
}

// Clean-up of a failed open: closes what was opened, keeps the error.
KyrHandle* FailOpen(KyrHandle* handle) {
  // The close works on a flag of its own, so the caller's err stays set by the failed open, and
  // the keeper does the same for the record.
  ErrorRecordKeeper keep;
  std::uint32_t ignored = 0;
  CloseHandle(handle, &ignored);
  return nullptr;
}

// Entries are numbered from 1 and hold a name followed by one token per device. With
// devicesPerPath 3, an entry needs at least 4 tokens; further ones are ignored. A failure leaves
// the paths read so far in the handle, which the caller then closes.
bool ReadImagePaths(KyrHandle& handle, std::uint32_t* err) {
  handle.imagePathCount = GetKyrImagePathCount();
  handle.devicesPerPath = GetKyrImagePathDeviceCount();
  for (std::int32_t n = 1; n <= handle.imagePathCount; ++n) {
    char entry[kPathSize] = {};
    if (GetKyrOpticalPath(n, entry, sizeof(entry)) == 0) {
      Fail(err, kTypeStand, kErrOpticalPath);
      return false;
    }
    const std::vector<std::string_view> tokens = plat::Tokens(entry, " \n\r");
    // The separate test for no tokens matters when devicesPerPath is negative: with -1 the
    // required count is 0, and an empty entry would reach tokens[0].
    if (tokens.empty() || static_cast<std::int32_t>(tokens.size()) < 1 + handle.devicesPerPath) {
      Fail(err, kTypeStand, kErrOpticalPath);
      return false;
    }
    ImagePath path;
    path.name = std::string(tokens[0].substr(0, kPathSize - 1));
    for (std::int32_t d = 1; d <= handle.devicesPerPath; ++d) {
      const std::string device(tokens[d]);
      const int index = device == "Null" ? -1 : SlotIndex(device.c_str());
      // An index of -1 is valid only for the word "Null", a place without a device. The same value
      // for another word means an unknown slot name and ends the open.
      if (index < 0 && device != "Null") {
        Fail(err, kTypeStand, kErrOpticalPath);
        return false;
      }
      path.devices.push_back(index);
    }
    handle.imagePaths.push_back(std::move(path));
  }
  return true;
}

// The slot of a name: error number (module 10, the name) and -1 when the
// name is no slot name of the handle (a download handle has no slots).
int FindSlot(const KyrHandle& handle, const char* name, std::int32_t errorNumber, std::uint32_t* err) {
  int index = SlotIndex(name);
  // SlotIndex knows the fixed table, not this handle. With slotCount 0 even index 0 is refused,
  // which keeps callers from indexing a slot array that was never allocated.
  if (index >= handle.slotCount) index = -1;
  if (index < 0) Fail(err, kTypeStand, errorNumber, name != nullptr ? name : "");
  return index;
}

}  // namespace

void SetTransmittedLightOpen(bool open) { g_transmittedLightOpen = open; }
bool TransmittedLightOpen() { return g_transmittedLightOpen; }

bool ApplyOverrides(const char* root, const char* logConfFile, const char* phyConfFile, const char* lang,
                    std::uint32_t* err) {
  // The changes are tried from left to right and stop at the first refusal. If the physical file
  // is refused, the language is not tried, and the root and logical file changes are not taken
  // back here.
  const bool ok = (root == nullptr || KVTSDKChangeRoot(root) != 0) &&
                  (logConfFile == nullptr || KVTSDKChangeLogConfFile(logConfFile) != 0) &&
                  (phyConfFile == nullptr || KVTSDKChangePhyConfFile(phyConfFile) != 0) &&
                  (lang == nullptr || KVTSDKChangeLang(lang) != 0);
  if (!ok) Fail(err, kTypeStand, kErrBadParameter);
  return ok;
}

bool LogicalConfigurationReadable(std::int32_t module, std::uint32_t* err) {
  char logConfFile[kPathSize] = {};
  GetOrviaLogConfFile(logConfFile, sizeof(logConfFile));
  // Without a configured file name there is no path to report, so the error names "kyr.ini"
  // instead.
  if (TestNoneString(logConfFile) != 0) {
    Fail(err, module, kErrFileNotFound, "kyr.ini");
    return false;
  }
  char root[kPathSize] = {};
  GetOrviaRootDir(root, sizeof(root));
  // Without a root the readers have no file at all: name the file alone.
  const std::string path = TestNoneString(root) != 0 || std::string_view(root) == "0"
                               ? std::string(logConfFile)
                               : plat::JoinKitPath(root, logConfFile);
  if (plat::FileReadable(path)) return true;
  Fail(err, module, kErrFileNotFound, path.c_str());
  return false;
}

// Slots are opened in table order, then image paths are read and events bound. Until the first
// slot is opened, deleting the record is enough to undo the work; from then on failures go through
// FailOpen, which closes the components and the stand server as well.
KyrHandle* OpenLogicalMicroscope(const SlotTable& slotOps, std::uint32_t* err) {
  ClearFlag(err);
  // The opens read what their components hold one after the other: a
  // question asked again among them is answered from the answer it got.
  const qzu::StartUpScope opening;
  auto* handle = NewRecord<KyrHandle>(kTypeStand, err);
  if (handle == nullptr) return nullptr;
  // Only the address is kept and every later close goes through it, so the table must outlive the
  // handle.
  handle->slotOps = &slotOps;
  handle->eventServer.marker = kKyrEvtServerMarker;
  handle->slots.reset(new (std::nothrow) ComponentSlot[kSlotCount]{});
  if (!handle->slots) {
    DeleteRecord(handle);
    Fail(err, kTypeStand, kErrNoMemory);
    return nullptr;
  }
  // Set only after the array exists, because the close loop and the name lookup trust this count
  // when they index the slots.
  handle->slotCount = kSlotCount;

  if (!LogicalConfigurationReadable(kTypeStand, err)) {
    DeleteRecord(handle);
    return nullptr;
  }
  // Another user holds the shared state's name: this process would not see
  // the others' state. Said once; the process then keeps its state alone.
  if (const std::string problem = TakeSharedStateProblem(); !problem.empty()) {
    DeleteRecord(handle);
    Fail(err, kTypeStand, kErrObjectExists, problem.c_str());
    return nullptr;
  }

  for (int i = 0; i < kSlotCount; ++i) {
    ComponentSlot& slot = handle->slots[i];
    const SlotOps& ops = slotOps[i];
    slot.index = i;
    plat::CopyText(slot.name, sizeof(slot.name), ops.name);
    char name[kNameSize] = {};
    std::int32_t mode = 0;
    if (!SlotConfiguration(*handle, i, name, sizeof(name), &mode)) {
      slot.mode = 0;
      slot.standComponent = -1;
      slot.handle = nullptr;
      continue;
    }
    // A failed open gives nullptr here, so FailOpen closes just the slots opened before this one.
    slot.handle = OpenSlotComponent(*handle, i, name, mode, err);
    if (Failed(err)) return FailOpen(handle);
    slot.mode = mode;
    // An opened slot holds 1 or 0; -1 is left for slots that are not configured.
    slot.standComponent = GetKyrStandComp(ops.name) == 1 ? 1 : 0;
    // The first stand component with a nonzero mode binds the stand server for the whole handle.
    // If slots 3 and 5 both qualify, slot 3 binds it and slot 5 finds standBound already set.
    if (slot.standComponent == 1 && mode != 0 && handle->standBound == 0) {
      if (!BindStandServer(*handle, ops.name, err)) return FailOpen(handle);
    }
  }

  if (!ReadImagePaths(*handle, err)) return FailOpen(handle);
  // Must follow the slot loop: without a bound stand server the event binding returns success and
  // does nothing.
  if (!BindEventServer(*handle, err)) return FailOpen(handle);
  return handle;
}

}  // namespace kyr

using namespace kyr;

QZ_EXPORT KyrHandle* QZAPI KyrOpn(std::uint32_t* err) { return OpenLogicalMicroscope(kSlots, err); }

QZ_EXPORT KyrHandle* QZAPI KyrPrivateOpn(const char* root, const char* logConfFile, const char* phyConfFile,
                                         const char* lang, std::uint32_t* err) {
  ClearFlag(err);
  if (!ApplyOverrides(root, logConfFile, phyConfFile, lang, err)) return nullptr;
  return KyrOpn(err);
}

// A handle that is not a live stand handle is reported and left alone. After a close the pointer
// is dead even if err reports a failure, since the record is deleted in either case.
QZ_EXPORT void QZAPI KyrClo(KyrHandle* handle, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(handle, kTypeStand, err)) return;
  CloseHandle(handle, err);
}

QZ_EXPORT void QZAPI KyrClearUp(std::uint32_t*) {}

// Calls are counted: on, on, off leaves one start-up begun. Switching off with none begun changes
// nothing and still returns 1; only values other than 0 and 1 give 0.
QZ_EXPORT std::int32_t QZAPI KyrSetStartUp(std::int32_t on, std::uint32_t* err) {
  ClearFlag(err);
  if (on != 0 && on != 1) {
    Fail(err, kTypeStand, kErrBadParameter);
    return 0;
  }
  // Only the start-ups begun here are ended here, never an open's own.
  static std::mutex mutex;
  static int begun = 0;
  // Held across the begin or end call too, so the count and the start-ups really begun cannot
  // drift apart between threads.
  const std::lock_guard<std::mutex> lock(mutex);
  if (on == 1) {
    ++begun;
    qzu::BeginStartUp();
  } else if (begun > 0) {
    --begun;
    qzu::EndStartUp();
  }
  return 1;
}

// The component still belongs to the microscope handle. The pointer goes stale when the slot is
// reopened or the microscope is closed, so fetch it again after either.
QZ_EXPORT void* QZAPI KyrGetComponentHandle(KyrHandle* handle, const char* name, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckMicroscopeHandle(handle, err)) return nullptr;
  const int index = FindSlot(*handle, name, kErrBadComponentName, err);
  if (index < 0) return nullptr;
  void* component = handle->slots[index].handle;
  if (component == nullptr) Fail(err, kTypeStand, kErrNotConfigured, name);
  return component;
}

// The old component is closed before the new one is opened, so a failed reopen leaves the slot
// empty. An error from that close does not survive, because the open clears the flag.
QZ_EXPORT void* QZAPI KyrReopnComponent(KyrHandle* handle, const char* name, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckMicroscopeHandle(handle, err)) return nullptr;
  const int index = FindSlot(*handle, name, kErrNotOpen, err);
  if (index < 0) return nullptr;
  ComponentSlot& slot = handle->slots[index];
  if (slot.handle != nullptr) {
    CloseSlotComponent(*handle, index, slot.handle, err);
    slot.handle = nullptr;
  }
  char componentName[kNameSize] = {};
  plat::CopyText(componentName, sizeof(componentName), index == kFocusSlot ? "Focus" : slot.name);
  // A slot without openParams reuses the mode stored at the first open and does not read the
  // configuration again; a slot skipped then has mode 0.
  std::int32_t mode = slot.mode;
  const SlotOps& ops = (*handle->slotOps)[index];
  if (ops.openParams != nullptr) {
    // A component that is no longer configured is not an error: the result is nullptr with a clear
    // flag and the slot stays closed.
    if (ops.openParams(componentName, sizeof(componentName), &mode) == 0) {
      ClearFlag(err);
      return nullptr;
    }
    slot.mode = mode;
  }
  const qzu::StartUpScope opening;
  slot.handle = OpenSlotComponent(*handle, index, componentName, mode, err);
  return Failed(err) ? nullptr : slot.handle;
}

// Gives 1 or 0 for an opened slot. A result of -1 with a clear flag means the slot is not
// configured; with the flag set, the handle or the name was wrong.
QZ_EXPORT std::int32_t QZAPI KyrIsStandComponent(KyrHandle* handle, const char* name, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckMicroscopeHandle(handle, err)) return -1;
  const int index = FindSlot(*handle, name, kErrBadComponentName, err);
  if (index < 0) return -1;
  return handle->slots[index].standComponent;
}

QZ_EXPORT std::int32_t QZAPI KyrGetStandName(KyrHandle* handle, char* buf, std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckMicroscopeHandle(handle, err)) return 0;
  return GetKyrStand(buf, size);
}

QZ_EXPORT std::int32_t QZAPI KyrGetPortName(KyrHandle* handle, const char* name, char* buf, std::int32_t size,
                                            std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckMicroscopeHandle(handle, err)) return 0;
  // The lookup only checks the name, and the port is then read by name. A handle without slots
  // therefore fails here for every name.
  if (FindSlot(*handle, name, kErrBadComponentName, err) < 0) return 0;
  return GetKyrPort(name, buf, size);
}

// Returns the text length, 0 when there are no paths or the handle is bad, and -1 when the buffer
// is too small. In the last case the buffer still holds the names that fit, uncut.
QZ_EXPORT std::int32_t QZAPI KyrGetImagePaths(KyrHandle* handle, char* buf, std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckMicroscopeHandle(handle, err)) return 0;
  plat::CopyText(buf, size, "");
  if (handle->imagePaths.empty()) {
    Fail(err, kTypeStand, kErrOpticalPath);
    return 0;
  }
  std::string joined;
  bool complete = true;
  for (const ImagePath& path : handle->imagePaths) {
    // Counts the separating space and leaves room for the terminator. For "AB" and "CDE", size 6
    // allows 5 characters but 2 + 1 + 3 = 6 are needed, so the buffer gets "AB" and the result is
    // -1; size 7 gives "AB CDE" and 6.
    const std::size_t needed = joined.size() + (joined.empty() ? 0 : 1) + path.name.size();
    // Sizes below 1 are caught first, since size - 1 would turn into a huge unsigned number and
    // let every name pass.
    if (size < 1 || needed > static_cast<std::size_t>(size - 1)) {
      complete = false;
      break;
    }
    if (!joined.empty()) joined += ' ';
    joined += path.name;
  }
  plat::CopyText(buf, size, joined);
  if (!complete) {
    Fail(err, kTypeStand, kErrBufferTooSmall);
    return -1;
  }
  return static_cast<std::int32_t>(joined.size());
}
