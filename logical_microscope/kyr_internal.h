// Internal interface of QZ_KYR shared by the core and the component families.
//
// A family plugs in by
//  - keeping its record derived from (or beginning with) kyr::ComponentBase,
//  - opening with kyr::OpenComponent and a tag table of its typed server
//    function pointers, closing with kyr::CloseComponentServer,
//  - setting its open and close adapters in the slot table (kyr_slots.cpp),
//  - adding its exports to qz_kyr.h and its ordinals to kyr_ordinals.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <new>
#include <span>

#include "dynload.h"
#include "qz_utils.h"

namespace kyr {

// ---------------------------------------------------------------- ids, errors

// Component type ids: module of every error and argument of every server call.
enum TypeId : std::int32_t {
  kTypeLamp = 1,
  kTypeFocus = 2,
  kTypeTurret = 3,
  kTypeLens = 4,
  kTypeStage = 5,
  kTypeTube = 6,
  kTypeTubeoptic = 7,
  kTypeFluomod = 8,
  kTypeTrdiamod = 9,
  kTypeStand = 10,
  kTypePhoto = 11,
  kTypeICTurret = 12,
  kTypeDownload = 100,
};

// Error class of configuration and program errors.
constexpr std::int32_t kClassConfig = 3;

// Message numbers used by the core and by every family.
enum ErrorNumber : std::int32_t {
  kErrNoMemory = 1,
  kErrOpticalPath = 2,
  kErrNotOpen = 3,
  kErrBufferTooSmall = 4,
  kErrBadComponentName = 5,
  kErrNoServerApi = 6,
  kErrNoServer = 7,
  kErrLoadFailed = 8,
  kErrNoFunction = 9,
  kErrNoDataFile = 10,
  kErrNoGlobalData = 11,
  kErrNoOperData = 12,
  kErrNoEntry = 13,
  kErrLogical = 16,
  kErrBadParameter = 17,
  kErrFileNotFound = 18,
  kErrNotImplemented = 28,
  kErrUnexpectedResult = 29,
  kErrNotConfigured = 37,
};

// The process's error record: every failure is written into it and every
// server call receives it.
ErrorRecord* ErrorRec();

// SetError with class 3 into the process record; sets *err to 1.
void Fail(std::uint32_t* err, std::int32_t module, std::int32_t number, const char* insert1 = nullptr,
          const char* insert2 = nullptr, const char* insert3 = nullptr);

// Sets the caller's error flag to 0 (every export does so on entry).
inline void ClearFlag(std::uint32_t* err) {
  if (err != nullptr) *err = 0;
}
inline bool Failed(const std::uint32_t* err) { return err != nullptr && *err != 0; }

// A NULL handle is error 17 (module = typeId): false then. Every export that
// takes a handle starts with this and returns its failure value on false.
bool CheckHandle(const void* handle, std::int32_t typeId, std::uint32_t* err);

// Copies at most size-1 characters and a terminator (nothing when size < 1).
void CopyText(char* dst, std::int32_t size, const char* src);
// CopyText into a caller's buffer: buf, or error 17 (module typeId) and
// nullptr when there is none (buf NULL or size < 1).
char* CopyTextOut(std::int32_t typeId, char* buf, std::int32_t size, const char* src, std::uint32_t* err);

// ---------------------------------------------------------------- components

constexpr int kNameSize = 51;     // component name (turret names up to 50)
constexpr int kPathSize = 261;    // file paths
constexpr int kSectionSize = 30;  // one data section name (at most 29 characters)
// The operational data section name as the physical configuration gives it
// (token 6 of the device entry). The XY stage's is "X section$Y section",
// two section names of kSectionSize each, so the field holds
// two names and the separator; shorter names of the other families fit.
constexpr int kOperSectionSize = 2 * kSectionSize;

// "Open" and "Close" of every server: (own args, type id, error flag, record).
using ServerOpenFn = std::int32_t (*)(const char* name, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec);
using ServerCloseFn = std::int32_t (*)(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec);

// Common part of every component record. mode must stay the first field:
// the hardware-mode exports read it from any family's handle.
struct ComponentBase {
  std::int32_t mode = 0;
  std::int32_t typeId = 0;
  std::int32_t bound = 0;  // 1 while a server is bound
  plat::HModule module = nullptr;
  ServerOpenFn serverOpen = nullptr;
  ServerCloseFn serverClose = nullptr;
  char name[kNameSize] = {};
  char dataFile[kPathSize] = {};
  char globalSection[kSectionSize] = {};
  char operSection[kOperSectionSize] = {};
  char serverApiFile[kPathSize] = {};
  char serverLibrary[kPathSize] = {};
};

// Allocates a value-initialised record; error 1 (module typeId) and nullptr
// when memory runs out.
template <typename Record>
Record* NewRecord(std::int32_t typeId, std::uint32_t* err) {
  Record* rec = new (std::nothrow) Record{};
  if (rec == nullptr) Fail(err, typeId, kErrNoMemory);
  return rec;
}

// One server function tag and the typed pointer it binds. One pointer type
// per tag with exact arity: own args, then int32 type id, uint32_t* error
// flag, ErrorRecord*. Example:
//   using SetLampFn = std::int32_t (*)(std::int32_t value, std::int32_t typeId,
//                                      std::uint32_t* err, ErrorRecord* rec);
//   const kyr::ServerTag tags[] = {{"Open", kyr::kRequired, rec->serverOpen},
//                                  {"Close", kyr::kRequired, rec->serverClose},
//                                  {"SetLamp", kyr::kRequired, rec->setLamp}, ...};
constexpr bool kRequired = true;
constexpr bool kOptional = false;

struct ServerTag {
  const char* tag;
  bool required;
  void* target;                                 // address of the typed pointer
  void (*assign)(void* target, void* symbol);  // stores symbol (or nullptr) there

  template <typename R, typename... Args>
  ServerTag(const char* tagName, bool isRequired, R (*&fn)(Args...))
      : tag(tagName), required(isRequired), target(&fn), assign([](void* t, void* symbol) {
          *static_cast<R (**)(Args...)>(t) = reinterpret_cast<R (*)(Args...)>(symbol);
        }) {}
};

// Which modes call for a server.
bool CallsForServerAnyMode(std::int32_t mode);  // lamp, focus, turret, stage, tube optic, photo
bool CallsForServerModeOne(std::int32_t mode);  // IC turret, tube, fluorescence, transmitted light

struct OpenSpec {
  std::int32_t typeId = 0;
  std::span<const ServerTag> tags;  // table order: required and optional
  bool (*callsForServer)(std::int32_t mode) = CallsForServerAnyMode;
  bool checkServerApi = true;  // false: a "None" server API file is no error
  // Reads the family's data from rec.dataFile / sections (open step 5);
  // false with the error set fails the open. May be empty.
  std::function<bool(std::uint32_t* err)> readData;
};

// Open steps 2-4: stores name, mode and type id, then data file (error 10),
// global (11) and operational (12) data sections. False with the error set.
bool ReadComponentFiles(ComponentBase& rec, const char* name, std::int32_t mode, std::int32_t typeId,
                        std::uint32_t* err);

// Open steps 6-11: server API file (6), server library (7), then, when the
// mode calls for a server and the name is not empty: load (8), bind the
// required tags in order (9), the optional ones, bound = 1 and "Open".
// True when the component may go on (bound or emulated). False when it
// failed: the error is set, or "Open" returned 0 (its own error stays).
// Nothing stays loaded or bound after a failure.
bool BindComponentServer(ComponentBase& rec, const OpenSpec& spec, std::uint32_t* err);

// The whole common sequence (steps 2-11) with spec.readData as step 5.
bool OpenComponent(ComponentBase& rec, const char* name, std::int32_t mode, const OpenSpec& spec,
                   std::uint32_t* err);

// When bound: "Close"(typeId, err, record), unload, bound = 0. The caller
// sets the flag to 0 first where its close does.
void CloseComponentServer(ComponentBase& rec, std::uint32_t* err);

// Binds a server API map entry of an already loaded library: the export
// named by [ServerApi] tag of apiFile, nullptr when absent. exportName (may
// be nullptr) receives the name as read.
void* ResolveTag(plat::HModule module, const char* apiFile, const char* tag, char* exportName = nullptr,
                 std::int32_t exportNameSize = 0);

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
  ComponentOpenFn open;          // nullptr: family not built (open fails 3/28)
  ComponentCloseFn close;
  OpenParamsFn openParams;       // turret only; nullptr: the generic rule
};

// Slots in their fixed order Lamp1 ... ICTurret (kyr_slots.cpp).
extern SlotOps kSlots[kSlotCount];  // tests may install stand-in families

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

// This process's view of the block (opened on first use).
SharedState& Shared();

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
