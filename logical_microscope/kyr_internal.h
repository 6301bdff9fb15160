// Internal interface of QZ_KYR shared by the core and the component families.
//
// A family plugs in by
//  - deriving its record from kyr::Component<its qz::server Functions>
//    (server_contract.h): the mode comes first, the bound server's
//    functions are in record.server,
//  - opening with kyr::OpenComponent (or the steps it is made of) and
//    closing with kyr::CloseComponentServer,
//  - setting its open and close adapters in the slot table (kyr_slots.cpp),
//  - adding its exports to qz_kyr.h and its ordinals to kyr_ordinals.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <new>
#include <span>
#include <string>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "UTILS/QZ_UTILS/qz_utils.h"
#include "logical_microscope/server_contract.h"
#include "platform/dynload.h"
#include "platform/text.h"

namespace kyr {

// The catalogue's error classes and numbers (kErrNoMemory, kClassConfig ...).
using namespace qz;

// ---------------------------------------------------------------- ids, errors

// Component type ids (server_contract.h).
using TypeId = qz::server::TypeId;
using enum qz::server::TypeId;

// The process's error record: every failure is written into it and every
// server call receives it.
ErrorRecord* ErrorRec();

// Where a failure is reported: the reporting module, the caller's error
// flag (may be nullptr) and the record to fill.
struct ErrorSink {
  std::int32_t module = 0;
  std::uint32_t* err = nullptr;
  ErrorRecord* record = ErrorRec();
  // SetError with class 3; sets *err to 1.
  void Fail(std::int32_t number, const char* insert1 = nullptr, const char* insert2 = nullptr,
            const char* insert3 = nullptr) const;
};

// SetError with class 3 into the process record; sets *err to 1.
void Fail(std::uint32_t* err, std::int32_t module, std::int32_t number, const char* insert1 = nullptr,
          const char* insert2 = nullptr, const char* insert3 = nullptr);

// Sets the caller's error flag to 0 (every export does so on entry).
inline void ClearFlag(std::uint32_t* err) {
  if (err != nullptr) *err = 0;
}
inline bool Failed(const std::uint32_t* err) { return err != nullptr && *err != 0; }

// Live handles: every handle the library gives out is registered with its
// family (the component type id; the logical microscope 10, the download
// handle 100) from its allocation until it is freed. The check looks the
// pointer up and never dereferences it.
void RegisterHandle(const void* handle, std::int32_t family);
void ReleaseHandle(const void* handle);
bool IsLiveHandle(const void* handle, std::int32_t family);

// A handle that is not a live handle of family typeId (NULL, closed, of
// another family, or anything else) is error 17 (module = typeId): false
// then. Every export that takes a handle starts with this and returns its
// failure value on false.
bool CheckHandle(const void* handle, std::int32_t typeId, std::uint32_t* err);
// CheckHandle for the exports that take a logical microscope handle, which a
// download handle (no slots) also is: error 17 with module 10 otherwise.
bool CheckMicroscopeHandle(const void* handle, std::uint32_t* err);
// A live component handle of any of the twelve slots' families.
bool IsLiveComponentHandle(const void* handle);

// plat::CopyText into a caller's buffer: buf, or error 17 (module typeId)
// and nullptr when there is none (buf NULL or size < 1).
char* CopyTextOut(std::int32_t typeId, char* buf, std::int32_t size, const char* src, std::uint32_t* err);

// ---------------------------------------------------------------- server binding

// The export named by tag in section [ServerApi] of apiFile, looked up in
// module; nullptr when the map has no entry or the library no such export.
// exportName (may be nullptr) receives the name as read.
void* ResolveTag(plat::HModule module, const char* apiFile, const char* tag, char* exportName = nullptr,
                 std::int32_t exportNameSize = 0);

// Stores the symbol bound for row `row` of a family's table.
using AssignTag = std::function<void(std::size_t row, void* symbol)>;

// Binds the rows of `tags` that are bound under `holding`: the required
// ones first, then the optional ones, each in table order. False when a
// required tag cannot be bound; missingExport then holds its export name
// as read (empty when the map has no entry).
bool BindTags(plat::HModule module, const char* apiFile, std::span<const qz::server::Tag> tags,
              qz::server::Conditions holding, const AssignTag& assign, std::string& missingExport);

// Loads library and binds its tags: error 8 (the library path) when it
// cannot be loaded, 9 (the export name, the library path) when a required
// tag is missing. nullptr on failure, and nothing stays loaded.
plat::HModule LoadServer(const char* library, const char* apiFile, std::span<const qz::server::Tag> tags,
                         qz::server::Conditions holding, const AssignTag& assign, const ErrorSink& sink);

// The same into a family's Functions, which are all NULL after a failure.
template <typename Functions>
plat::HModule LoadServer(const char* library, const char* apiFile, qz::server::Conditions holding,
                         Functions& server, const ErrorSink& sink) {
  server = Functions{};
  plat::HModule module = LoadServer(library, apiFile, Functions::Table(), holding,
                                    [&server](std::size_t row, void* symbol) { server.Assign(row, symbol); }, sink);
  if (module == nullptr) server = Functions{};
  return module;
}

// ---------------------------------------------------------------- components

constexpr int kNameSize = 51;     // component name (turret names up to 50)
constexpr int kPathSize = 261;    // file paths
constexpr int kSectionSize = 30;  // one data section name (at most 29 characters)
// The operational data section name as the physical configuration gives it
// (token 6 of the device entry). The XY stage's is "X section$Y section",
// two section names of kSectionSize each, so the field holds
// two names and the separator; shorter names of the other families fit.
constexpr int kOperSectionSize = 2 * kSectionSize;

// Common part of every component record. mode must stay the first field:
// the hardware-mode exports read it from any family's handle.
struct ComponentBase {
  std::int32_t mode = 0;
  std::int32_t typeId = 0;
  std::int32_t bound = 0;  // 1 while a server is bound
  plat::HModule module = nullptr;
  char name[kNameSize] = {};
  char dataFile[kPathSize] = {};
  char globalSection[kSectionSize] = {};
  char operSection[kOperSectionSize] = {};
  char serverApiFile[kPathSize] = {};
  char serverLibrary[kPathSize] = {};
};

// A component record with the functions of its family's server
// (qz::server::<family>::Functions): all NULL while no server is bound.
template <typename Functions>
struct Component : ComponentBase {
  Functions server;
};

// Allocates a value-initialised record; error 1 (module typeId) and nullptr
// when memory runs out.
// The record is registered as a live handle of family typeId.
template <typename Record>
Record* NewRecord(std::int32_t typeId, std::uint32_t* err) {
  Record* rec = new (std::nothrow) Record{};
  if (rec == nullptr) {
    Fail(err, typeId, kErrNoMemory);
    return nullptr;
  }
  RegisterHandle(rec, typeId);
  return rec;
}

// Frees a record of NewRecord; its handle is no longer live.
template <typename Record>
void DeleteRecord(Record* rec) {
  ReleaseHandle(rec);
  delete rec;
}

// Which modes call for a server.
bool CallsForServerAnyMode(std::int32_t mode);  // lamp, focus, turret, stage, tube optic, photo
bool CallsForServerModeOne(std::int32_t mode);  // IC turret, tube, fluorescence, transmitted light

// How a family's open binds its server.
struct BindingRules {
  std::int32_t typeId = 0;
  bool (*callsForServer)(std::int32_t mode) = CallsForServerAnyMode;
  bool checkServerApi = true;  // false: a "None" server API file is no error
  qz::server::Conditions conditions = qz::server::kAlways;  // the family conditions that hold
};

// Reads the names of the data file (error 10), the global (11) and the
// operational (12) data section of component; the errors name errorName.
// False with the error set.
bool ReadDataSections(ComponentBase& rec, const char* component, const char* errorName, const ErrorSink& sink);

// Stores name, mode and type id, then ReadDataSections of name.
bool ReadComponentFiles(ComponentBase& rec, const char* name, std::int32_t mode, std::int32_t typeId,
                        const ErrorSink& sink);
bool ReadComponentFiles(ComponentBase& rec, const char* name, std::int32_t mode, std::int32_t typeId,
                        std::uint32_t* err);

// Reads the names of the server API file (error 6, unless checkServerApi is
// false) and of the server library (7) of component; the errors name
// errorName. False with the error set.
bool ReadServerNames(ComponentBase& rec, const char* component, bool checkServerApi, const char* errorName,
                     const ErrorSink& sink);
// The same for the record's own component.
bool ReadServerNames(ComponentBase& rec, bool checkServerApi, const ErrorSink& sink);

// A server name that names no library: empty, or the root prefix alone.
bool ServerNameEmpty(const char* path);

// The server names (6, 7), then, when the mode calls for a server and the
// name is not empty, the library loaded (8) and the tags bound (9); bound
// is then 1. True when the component may go on, bound or emulated.
bool LoadComponentServer(ComponentBase& rec, const BindingRules& rules, std::span<const qz::server::Tag> tags,
                         const AssignTag& assign, std::uint32_t* err);

// Unloads the library and clears bound.
void UnloadComponentServer(ComponentBase& rec);

// LoadComponentServer, then the server's "Open"(name, type id, flag, record).
// False when the open cannot go on: the error is set, or "Open" returned 0
// (its own error stays). Nothing stays loaded or bound after a failure.
template <typename Functions>
bool BindComponentServer(Component<Functions>& rec, const BindingRules& rules, std::uint32_t* err) {
  rec.server = Functions{};
  const AssignTag assign = [&rec](std::size_t row, void* symbol) { rec.server.Assign(row, symbol); };
  if (!LoadComponentServer(rec, rules, Functions::Table(), assign, err)) {
    rec.server = Functions{};
    return false;
  }
  if (rec.bound != 1 || rec.server.Open(rec.name, rules.typeId, err, ErrorRec()) != 0) return true;
  UnloadComponentServer(rec);
  rec.server = Functions{};
  return false;
}

// The common open sequence: ReadComponentFiles, readData (the family's data
// from the data file; may be empty; false with the error set fails the
// open), BindComponentServer.
template <typename Functions>
bool OpenComponent(Component<Functions>& rec, const char* name, std::int32_t mode, const BindingRules& rules,
                   std::uint32_t* err, const std::function<bool(std::uint32_t* err)>& readData = {}) {
  if (!ReadComponentFiles(rec, name != nullptr ? name : "", mode, rules.typeId, err)) return false;
  if (readData && !readData(err)) return false;
  return BindComponentServer(rec, rules, err);
}

// When bound: "Close"(type id, flag, record), unload, bound = 0. The caller
// sets the flag to 0 first where its close does.
template <typename Functions>
void CloseComponentServer(Component<Functions>& rec, std::uint32_t* err) {
  if (rec.bound != 1) return;
  if (rec.server.Close != nullptr) rec.server.Close(rec.typeId, err, ErrorRec());
  UnloadComponentServer(rec);
  rec.server = Functions{};
}

// Closes a bound server after a failed open, keeping the open's error.
template <typename Functions>
void AbandonServer(Component<Functions>& rec) {
  const ErrorRecord kept = *ErrorRec();
  std::uint32_t ignored = 0;
  CloseComponentServer(rec, &ignored);
  *ErrorRec() = kept;
}

// ---------------------------------------------------------------- slots

constexpr int kSlotCount = 12;

using ComponentOpenFn = void* (*)(const char* name, std::int32_t mode, std::uint32_t* err);
using ComponentCloseFn = void (*)(void* handle, std::uint32_t* err);
// The turret's choice of component name and mode (TurGetOpnParams): 1 when
// one is to be opened, else 0.
using OpenParamsFn = std::int32_t (*)(char* name, std::int32_t size, std::int32_t* mode);

struct SlotOps {
  const char* name;  // fixed slot name
  std::int32_t typeId;
  ComponentOpenFn open;
  ComponentCloseFn close;
  OpenParamsFn openParams;  // turret only; nullptr: the generic rule
};

// The twelve slots in their fixed order Lamp1 ... ICTurret (kyr_slots.cpp).
using SlotTable = SlotOps[kSlotCount];
extern const SlotTable kSlots;

// Slot index of a name (case-sensitive), -1 for no slot name.
int SlotIndex(const char* name);

// ---------------------------------------------------------------- shared state

// The machine-wide state block, 58 int32 words and one double.
struct SharedState {
  // fluorescence module
  std::int32_t fluoCubePos;
  std::int32_t fluoShutterPos;
  std::int32_t fluoPosCount;
  std::int32_t fluoCubeChg;
  std::int32_t fluoShutterChg;
  std::int32_t fluoMakerNames;
  // IC turret
  std::int32_t ictChg;
  std::int32_t ictPos;
  // stand
  std::int32_t standAckMode;
  std::int32_t standTimeout;
  std::int32_t standManualControl;
  std::int32_t standUserSetting;
  std::int32_t standSetupChg;
  // lamp
  std::int32_t lampChg;
  std::int32_t lampBrightness;
  // photo unit
  std::int32_t photoWindMode;
  // XY stage
  std::int32_t stgChgX;
  std::int32_t stgChgY;
  std::int32_t stgPosX;
  std::int32_t stgPosY;
  std::int32_t stgSpeedX;
  std::int32_t stgSpeedY;
  std::int32_t stgLowThresholdX;
  std::int32_t stgLowThresholdY;
  std::int32_t stgUpThresholdX;
  std::int32_t stgUpThresholdY;
  std::int32_t stgRangeX;
  std::int32_t stgRangeY;
  std::int32_t stgFactorY;
  std::int32_t stgFactorX;
  std::int32_t stgManualControl;
  std::int32_t stgControlUnit;
  std::int32_t stgAckMode;
  std::int32_t stgTimeout;
  std::int32_t stgRamp;
  // transmitted light
  std::int32_t trdFieldDiaPos;
  std::int32_t trdApertureDiaPos;
  std::int32_t trdTopLensPos;
  std::int32_t trdApertureChg;
  std::int32_t trdFieldChg;
  std::int32_t trdTopLensChg;
  // tube
  std::int32_t tubZoomPos;
  std::int32_t tubBeamSplitterPos;
  std::int32_t alignDouble;  // keeps the factor on an aligned 64-bit word
  double tubMagFactor;
  // objective turret
  std::int32_t turPosChg;
  std::int32_t turImmDryChg;
  std::int32_t turThirdChg;
  std::int32_t turImmDryMode;
  std::int32_t turOperMode;
  std::int32_t turPos;
  std::int32_t turId;
  // focus drive
  std::int32_t zdrPosChg;
  std::int32_t zdrThirdChg;
  std::int32_t zdrSecondChg;
  std::int32_t zdrStepWidthChg;
  std::int32_t zdrPos;
  std::int32_t zdrUpperThreshold;
  std::int32_t zdrLowThreshold;
  std::int32_t zdrStepWidth;
};

// This process's view of the block, attached on first use to the block the
// environment names then ($QZ_SHM_PREFIX, see sharedmem.h) and kept.
SharedState& Shared();
// Lets the next use attach to the block the environment names then. Tests
// call it after isolating their environment; blocks attached before stay
// mapped for references still held.
void DetachSharedState();
// Attaches; when another user's block or runtime directory kept this
// process from sharing the state, names it and its owner, once.
std::string TakeSharedStateProblem();

// Whole-word access; use these for every field.
std::int32_t Load(std::int32_t& field);
void Store(std::int32_t& field, std::int32_t value);
double Load(double& field);
void Store(double& field, double value);
// A change flag's value, cleared to 0.
std::int32_t TakeChange(std::int32_t& flag);
// Marks a quantity as set by the program (flag 2).
void MarkChanged(std::int32_t& flag);

}  // namespace kyr
