// The server contract of the logical microscope: for every component family
// the server function tags QZ_KYR binds, whether each is required, when it
// is bound, and the type of the function a server exports for it.
//
// A server library includes this header (it needs nothing else of QZ_KYR)
// and declares each export with the type of the tag it serves, so that the
// compiler checks its arguments:
//
//   extern "C" QZ_SERVER_EXPORT qz::server::lamp::SetLamp Qzh2LmpSet;
//   extern "C" std::int32_t Qzh2LmpSet(std::int32_t value, std::int32_t typeId,
//                                       std::uint32_t* err, ErrorRecord* rec) { ... }
//
// Its server map ("mic\<server>.api", section [ServerApi]) names the export
// of each tag; one export may serve tags of several families when their
// types agree. The conformance test (logical_microscope/conformance) checks
// a map and a library against these tables.
//
// Every family is one table. A row: tag (also the name of its type and of
// its pointer in the family's Functions), Required or Optional, the family
// condition under which the tag is bound (kAlways: on every open), and the
// function type. Required tags are bound first, then optional ones, each
// in table order; the first required tag that is missing fails the open
// with error 9.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "UTILS/QZ_UTILS/qz_utils.h"
#include "logical_microscope/kyr_event_server.h"

#define QZ_SERVER_EXPORT __attribute__((visibility("default")))

namespace qz::server {

// Component type ids: the module of every error a component reports and an
// argument of every server call.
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
  kTypeAutofocus = 700,
  kTypeFocusScore = 701,
};

// ---------------------------------------------------------------- function types

// A server function: its own arguments first, then the component type id,
// the caller's error flag and the process's error record. On failure it
// sets the flag to 1 and fills the record (SetError).
template <typename Result, typename... Own>
using ServerFunction = Result(Own..., std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec);

using NoArgs = ServerFunction<std::int32_t>;
using IntArg = ServerFunction<std::int32_t, std::int32_t>;
using TwoIntArgs = ServerFunction<std::int32_t, std::int32_t, std::int32_t>;
using TextArg = ServerFunction<std::int32_t, const char*>;                      // a name or a text
using BufferArg = ServerFunction<std::int32_t, char*, std::int32_t>;            // buffer, its size
using IntOut = ServerFunction<std::int32_t, std::int32_t*>;
using TwoIntOuts = ServerFunction<std::int32_t, std::int32_t*, std::int32_t*>;
using ThreeIntOuts = ServerFunction<std::int32_t, std::int32_t*, std::int32_t*, std::int32_t*>;
using FourIntOuts = ServerFunction<std::int32_t, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*>;
using IntArrayArg = ServerFunction<std::int32_t, std::int32_t*, std::int32_t>;  // array, its count
using IntAndIntOut = ServerFunction<std::int32_t, std::int32_t, std::int32_t*>;
using IntAndTwoIntOuts = ServerFunction<std::int32_t, std::int32_t, std::int32_t*, std::int32_t*>;
using IntAndBuffer = ServerFunction<std::int32_t, std::int32_t, char*, std::int32_t>;
using IntAndText = ServerFunction<std::int32_t, std::int32_t, const char*>;
using IntBufferAndIntOut = ServerFunction<std::int32_t, std::int32_t, char*, std::int32_t, std::int32_t*>;
using IntTextAndInt = ServerFunction<std::int32_t, std::int32_t, const char*, std::int32_t>;
// state, text buffer, its size, value
using StateWithText = ServerFunction<std::int32_t, std::int32_t*, char*, std::int32_t, std::int32_t*>;
// count, names (count slots of 4 characters), types (count integers)
using CountNamesAndTypes = ServerFunction<std::int32_t, std::int32_t, char*, std::int32_t*>;
// curve, part, values, count
using DynamicsArgs = ServerFunction<std::int32_t, std::int32_t, std::int32_t, std::int32_t*, std::int32_t>;
// the value pair: first value in the low 32 bits, second in the high 32 bits
using PairResult = ServerFunction<std::int64_t>;
// command code, parameters (may be NULL), answer buffer (may be NULL)
using ByPassArgs = ServerFunction<std::int32_t, const char*, const char*, char*>;
// turret id, control value, the nine fields of the objective settings
using GetObjectiveSettings =
    ServerFunction<std::int32_t, std::int32_t, std::int32_t, std::int32_t*, std::int32_t*, std::int32_t*,
                   std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*>;
using SetObjectiveSettings =
    ServerFunction<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                   std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t>;
using IntAndRealToReal = ServerFunction<double, std::int32_t, double>;
using IntToReal = ServerFunction<double, std::int32_t>;
// slot, value, sensitivity, film name
using FilmStoreArgs = ServerFunction<std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*>;
using FilmRecallArgs = ServerFunction<std::int32_t, std::int32_t, std::int32_t*, std::int32_t*, char*>;

// Exposure programs: name, field, then a fixed count of numbers (values to
// store, pointers to recall).
template <typename T, std::size_t>
using Repeat = T;
template <typename Text, typename Number, typename Sequence>
struct ProgramFunction;
template <typename Text, typename Number, std::size_t... I>
struct ProgramFunction<Text, Number, std::index_sequence<I...>> {
  using type = ServerFunction<std::int32_t, Text, Text, Repeat<Number, I>...>;
};
inline constexpr std::size_t kProgramNumbers = 26;
inline constexpr std::size_t kProgram2Numbers = 35;
using ProgramStore = ProgramFunction<const char*, std::int32_t, std::make_index_sequence<kProgramNumbers>>::type;
using ProgramRecall = ProgramFunction<char*, std::int32_t*, std::make_index_sequence<kProgramNumbers>>::type;
using ProgramStore2 = ProgramFunction<const char*, std::int32_t, std::make_index_sequence<kProgram2Numbers>>::type;
using ProgramRecall2 = ProgramFunction<char*, std::int32_t*, std::make_index_sequence<kProgram2Numbers>>::type;

// The stand server's event channel (no type id, flag or record).
using EventCreate = std::remove_pointer_t<KyrPhysEvtCreateFn>;
using EventEnable = std::remove_pointer_t<KyrPhysEvtEnableEventFn>;
using EventClose = std::remove_pointer_t<KyrPhysEvtCloseFn>;

// The focus-score server (plain functions: no type id, flag or record).
using ScoreOpen = std::int32_t(std::int32_t user);
using ScoreCall = std::int32_t();
using ScoreRead = std::int32_t(double* score, std::int32_t lookUpTable);
using ScoreList = std::int32_t(double* scores, std::int32_t samples, std::int32_t* count);
using ScoreControl = std::int32_t(std::int32_t command, void* data);

// ---------------------------------------------------------------- tables

enum class Need : std::uint8_t { Required, Optional };

// Bits of a family's conditions; kAlways: bound on every open.
using Conditions = std::uint32_t;
inline constexpr Conditions kAlways = 0;

struct Tag {
  const char* name;
  Need need;
  Conditions when;   // kAlways, or bound when one of these conditions holds
  const char* type;  // name of the function type above
};

struct Condition {
  Conditions bit;
  const char* name;
};

// The stand functions of a logical microscope handle. A download handle
// binds "OpenDownload" and "CloseDownload" in place of "Open" and "Close".
#define QZ_SERVER_STAND_COMMON(X)                             \
  X(SetManualControl, Required, kAlways, IntArg)              \
  X(SetAckMode, Required, kAlways, IntArg)                    \
  X(GetAckMode, Required, kAlways, NoArgs)                    \
  X(ByPass, Required, kAlways, ByPassArgs)                    \
  X(SetTimeout, Required, kAlways, IntArg)                    \
  X(GetTimeout, Required, kAlways, NoArgs)                    \
  X(SetStandSettings, Required, kAlways, IntArg)              \
  X(GetStandSettings, Required, kAlways, NoArgs)              \
  X(GetStandEpromVersion, Required, kAlways, BufferArg)       \
  X(GetSetupChanges, Required, kAlways, IntOut)               \
  X(GetStandDescription, Optional, kAlways, BufferArg)        \
  X(GetStandManualControl, Optional, kAlways, NoArgs)         \
  X(InitializeStand, Optional, kAlways, NoArgs)               \
  X(BreakStand, Optional, kAlways, NoArgs)

#define QZ_SERVER_STAND(X)           \
  X(Open, Required, kAlways, TextArg) \
  X(Close, Required, kAlways, NoArgs) \
  QZ_SERVER_STAND_COMMON(X)

#define QZ_SERVER_DOWNLOAD(X)                 \
  X(OpenDownload, Required, kAlways, TextArg) \
  X(CloseDownload, Required, kAlways, NoArgs) \
  QZ_SERVER_STAND_COMMON(X)

// Bound from the stand server when the stand component's data file enables
// events.
#define QZ_SERVER_EVENTS(X)                             \
  X(PhysEvtCreate, Required, kAlways, EventCreate)      \
  X(PhysEvtEnableEvent, Required, kAlways, EventEnable) \
  X(PhysEvtClose, Required, kAlways, EventClose)

#define QZ_SERVER_LAMP(X)                                \
  X(Open, Required, kAlways, TextArg)                    \
  X(Close, Required, kAlways, NoArgs)                    \
  X(SetLamp, Required, kAlways, IntArg)                  \
  X(GetLamp, Required, kAlways, NoArgs)                  \
  X(GetLampErr, Required, kAlways, NoArgs)               \
  X(GetLampChng, Required, kAlways, IntOut)              \
  X(GetLampDescription, Optional, kAlways, BufferArg)    \
  X(GetLampVersion, Optional, kAlways, BufferArg)        \
  X(GetLampState, Optional, kAlways, IntArrayArg)        \
  X(GetLampManualControl, Optional, kAlways, NoArgs)     \
  X(SetLampManualControl, Optional, kAlways, IntArg)

#define QZ_SERVER_FOCUS(X)                                  \
  X(Open, Required, kAlways, TextArg)                       \
  X(Close, Required, kAlways, NoArgs)                       \
  X(SetZDrivePos, Required, kAlways, TwoIntArgs)            \
  X(SetZDriveOffs, Required, kAlways, TwoIntArgs)           \
  X(GetZDrivePos, Required, kAlways, IntArg)                \
  X(GetZdriveErr, Required, kAlways, NoArgs)                \
  X(GetZdriveChng, Required, kAlways, FourIntOuts)          \
  X(MoveZdrive, Required, kAlways, IntArg)                  \
  X(StopZdriveMove, Required, kAlways, NoArgs)              \
  X(GetZDriveModes, Required, kAlways, NoArgs)              \
  X(IsZDriveMoving, Required, kAlways, NoArgs)              \
  X(SetZDriveLowerThreshold, Required, kAlways, IntArg)     \
  X(SetZDriveUpperThreshold, Required, kAlways, IntArg)     \
  X(GetZDriveLowerThreshold, Required, kAlways, NoArgs)     \
  X(GetZDriveUpperThreshold, Required, kAlways, NoArgs)     \
  X(SetZDriveStep, Required, kAlways, IntArg)               \
  X(GetZDriveStep, Required, kAlways, NoArgs)               \
  X(GetZDriveDescription, Optional, kAlways, BufferArg)     \
  X(GetZDriveVersion, Optional, kAlways, BufferArg)         \
  X(GetZDriveState, Optional, kAlways, IntArrayArg)         \
  X(GetZDriveManualControl, Optional, kAlways, NoArgs)      \
  X(SetZDriveManualControl, Optional, kAlways, IntArg)      \
  X(SetZDriveRamp, Optional, kAlways, IntArg)               \
  X(GetZDriveRamp, Optional, kAlways, NoArgs)               \
  X(SetZDriveMaxSpeed, Optional, kAlways, IntArg)           \
  X(GetZDriveMaxSpeed, Optional, kAlways, NoArgs)           \
  X(InitializeZDrive, Optional, kAlways, NoArgs)            \
  X(BreakZDrive, Optional, kAlways, NoArgs)

#define QZ_SERVER_TURRET(X)                                 \
  X(Open, Required, kAlways, TextArg)                       \
  X(Close, Required, kAlways, NoArgs)                       \
  X(GetTurretID, Required, kAlways, NoArgs)                 \
  X(SetActiveLens, Required, kAlways, IntArg)               \
  X(GetActiveLens, Required, kAlways, NoArgs)               \
  X(GetTurretErr, Required, kAlways, NoArgs)                \
  X(GetTurretChng, Required, kAlways, ThreeIntOuts)         \
  X(SetTurretMode, Required, kAlways, IntArg)               \
  X(GetTurretMode, Required, kAlways, NoArgs)               \
  X(GetObjSettings, Required, kAlways, GetObjectiveSettings) \
  X(SetObjSettings, Required, kAlways, SetObjectiveSettings) \
  X(GetMaxTurretHoles, Required, kAlways, NoArgs)           \
  X(SetTurretPosRel, Required, kAlways, IntArg)             \
  X(SetTurretImmDryMode, Required, kAlways, IntArg)         \
  X(GetTurretImmDryMode, Required, kAlways, NoArgs)         \
  X(GetTurretDescription, Optional, kAlways, BufferArg)     \
  X(GetTurretVersion, Optional, kAlways, BufferArg)         \
  X(GetTurretState, Optional, kAlways, IntArrayArg)         \
  X(GetTurretManualControl, Optional, kAlways, NoArgs)      \
  X(SetTurretManualControl, Optional, kAlways, IntArg)      \
  X(InitializeTurret, Optional, kAlways, NoArgs)            \
  X(BreakTurret, Optional, kAlways, NoArgs)

// Conditions: kMotorised, the description says "motorized".
#define QZ_SERVER_IC_TURRET(X)                               \
  X(Open, Required, kAlways, TextArg)                        \
  X(Close, Required, kAlways, NoArgs)                        \
  X(GetIctPos, Required, kAlways, NoArgs)                    \
  X(GetIctError, Required, kAlways, NoArgs)                  \
  X(GetIctChng, Required, kAlways, IntOut)                   \
  X(GetIctSettings, Required, kAlways, IntAndIntOut)         \
  X(SetIctSettings, Required, kAlways, TwoIntArgs)           \
  X(GetIctDescription, Optional, kAlways, BufferArg)         \
  X(GetIctVersion, Optional, kAlways, BufferArg)             \
  X(GetIctManualControl, Optional, kAlways, NoArgs)          \
  X(SetIctManualControl, Optional, kAlways, IntArg)          \
  X(SetIctPos, Required, kMotorised, IntArg)                 \
  X(SetIctFinePos, Required, kMotorised, IntArg)             \
  X(GetIctFinePos, Required, kMotorised, NoArgs)             \
  X(GetIctMinMax, Required, kMotorised, IntAndTwoIntOuts)

#define QZ_SERVER_STAGE(X)                                     \
  X(Open, Required, kAlways, TextArg)                          \
  X(Close, Required, kAlways, NoArgs)                          \
  X(StgSetPosition, Required, kAlways, TwoIntArgs)             \
  X(StgSetPositionXYOffs, Required, kAlways, TwoIntArgs)       \
  X(StgGetPosition, Required, kAlways, PairResult)             \
  X(StgGetErr, Required, kAlways, NoArgs)                      \
  X(StgGetChng, Required, kAlways, ThreeIntOuts)               \
  X(StgSetSpeed, Required, kAlways, TwoIntArgs)                \
  X(StgGetSpeed, Required, kAlways, TwoIntOuts)                \
  X(StgBreak, Required, kAlways, NoArgs)                       \
  X(StgSetLowerThresholdXY, Required, kAlways, TwoIntArgs)     \
  X(StgGetLowerThresholdXY, Required, kAlways, TwoIntOuts)     \
  X(StgSetUpperThresholdXY, Required, kAlways, TwoIntArgs)     \
  X(StgGetUpperThresholdXY, Required, kAlways, TwoIntOuts)     \
  X(StgSetControlMode, Required, kAlways, IntArg)              \
  X(StgGetControlMode, Required, kAlways, NoArgs)              \
  X(StgSetSpeedMode, Required, kAlways, IntArg)                \
  X(StgGetSpeedMode, Required, kAlways, NoArgs)                \
  X(StgSetAckMode, Required, kAlways, IntArg)                  \
  X(StgGetAckMode, Required, kAlways, NoArgs)                  \
  X(StgGetControlUnit, Required, kAlways, NoArgs)              \
  X(StgInit, Required, kAlways, IntArg)                        \
  X(StgSetTimeout, Required, kAlways, IntArg)                  \
  X(StgGetTimeout, Required, kAlways, NoArgs)                  \
  X(StgSetDynamics, Required, kAlways, DynamicsArgs)           \
  X(StgGetDynamics, Required, kAlways, DynamicsArgs)           \
  X(StgSetRamp, Required, kAlways, IntArg)                     \
  X(StgGetRamp, Required, kAlways, NoArgs)                     \
  X(StgGetFootswitchState, Required, kAlways, IntArg)          \
  X(StgResetFootswitch, Required, kAlways, IntArg)             \
  X(StgSetRange, Required, kAlways, TwoIntArgs)                \
  X(StgGetRange, Required, kAlways, TwoIntOuts)                \
  X(StgSetFactor, Required, kAlways, TwoIntArgs)               \
  X(StgGetFactor, Required, kAlways, TwoIntOuts)               \
  X(StgGetVersion, Required, kAlways, BufferArg)               \
  X(StgGetOrigin, Required, kAlways, NoArgs)                   \
  X(StgGetDescription, Optional, kAlways, BufferArg)           \
  X(StgGetState, Optional, kAlways, IntArrayArg)

// Conditions by tube type: kZoomTube ("QZHO", "WUK28"), kMotorizedTube
// ("GYVmotorized", "GYVmotorizedWOX"), kSecondPrism ("QZHO").
#define QZ_SERVER_TUBE(X)                                  \
  X(Open, Required, kAlways, TextArg)                      \
  X(Close, Required, kAlways, NoArgs)                      \
  X(GetZoomPos, Required, kZoomTube, NoArgs)               \
  X(SetZoomPos, Required, kZoomTube, IntArg)               \
  X(StartZoom0, Required, kZoomTube, NoArgs)               \
  X(StartZoom1, Required, kZoomTube, NoArgs)               \
  X(StopZoom, Required, kZoomTube, NoArgs)                 \
  X(GetPos3Tp, Required, kZoomTube, NoArgs)                \
  X(SetPos3Tp, Required, kZoomTube, IntArg)                \
  X(GetPosPrism1, Required, kAlways, NoArgs)               \
  X(SetPosPrism1, Required, kAlways, IntArg)               \
  X(GetTubDescription, Optional, kMotorizedTube, BufferArg) \
  X(GetTubVersion, Optional, kMotorizedTube, BufferArg)    \
  X(GetTubSensor, Optional, kMotorizedTube, NoArgs)        \
  X(SetTubSensor, Optional, kMotorizedTube, IntArg)        \
  X(GetPosPrism2, Required, kSecondPrism, NoArgs)          \
  X(SetPosPrism2, Required, kSecondPrism, IntArg)

#define QZ_SERVER_TUBE_OPTIC(X)                          \
  X(Open, Required, kAlways, TextArg)                    \
  X(Close, Required, kAlways, NoArgs)                    \
  X(SetTopPos, Required, kAlways, IntArg)                \
  X(GetTopPos, Required, kAlways, NoArgs)                \
  X(GetTopDescription, Optional, kAlways, BufferArg)     \
  X(GetTopVersion, Optional, kAlways, BufferArg)

// Conditions by the stand variant the description names: kNameHandling
// (every variant but 2), kExtended (variants 4 to 8), kMakerList (variants
// 4 to 6, which read the maker's filter list at open).
#define QZ_SERVER_FLUORESCENCE(X)                                             \
  X(Open, Required, kAlways, TextArg)                                         \
  X(Close, Required, kAlways, NoArgs)                                         \
  X(GetFbPos, Required, kAlways, NoArgs)                                      \
  X(SetFbPos, Required, kAlways, IntArg)                                      \
  X(GetShutterPos, Required, kAlways, NoArgs)                                 \
  X(SetShutterPos, Required, kAlways, IntArg)                                 \
  X(GetFloError, Required, kAlways, NoArgs)                                   \
  X(GetFloChng, Required, kAlways, TwoIntOuts)                                \
  X(GetFiltercubeName, Required, kAlways, IntAndBuffer)                       \
  X(SetFiltercubeName, Required, kAlways, IntAndText)                         \
  X(AdvOrviaFilterNameHandling, Required, kNameHandling, NoArgs)              \
  X(GetOrviaFilterNameAndType, Required, kNameHandling, IntBufferAndIntOut)   \
  X(SetOrviaFilterNameAndType, Required, kNameHandling, IntTextAndInt)        \
  X(GetFloDescription, Optional, kExtended, BufferArg)                        \
  X(GetFloVersion, Optional, kExtended, BufferArg)                            \
  X(GetFloManualControl, Optional, kExtended, NoArgs)                         \
  X(SetFloManualControl, Optional, kExtended, IntArg)                         \
  X(GetFloState, Optional, kExtended, StateWithText)                          \
  X(GetFloMaxFilterNo, Required, kMakerList, NoArgs)                          \
  X(GetFloAllOrviaFilerNamesAndType, Required, kMakerList, CountNamesAndTypes) \
  X(GetFloShutterMode, Optional, kExtended, ThreeIntOuts)

// Conditions by stand: kOtherStands (every stand but the inverted research
// stand), kInvertedResearchStand (a stand name containing "UJO2").
#define QZ_SERVER_TRANSMITTED_LIGHT(X)                                       \
  X(Open, Required, kAlways, TextArg)                                        \
  X(Close, Required, kAlways, NoArgs)                                        \
  X(GetFldDiaPos, Required, kOtherStands, NoArgs)                            \
  X(SetFldDiaPos, Required, kOtherStands, IntArg)                            \
  X(GetApeDiaPos, Required, kAlways, NoArgs)                                 \
  X(SetApeDiaPos, Required, kAlways, IntArg)                                 \
  X(GetTopLens, Required, kOtherStands, NoArgs)                              \
  X(SetTopLens, Required, kOtherStands, IntArg)                              \
  X(GetTrdError, Required, kAlways, NoArgs)                                  \
  X(GetTrdChng, Required, kAlways, ThreeIntOuts)                             \
  X(GetTrdDescription, Required, kAlways, BufferArg)                         \
  X(GetTrdVersion, Required, kAlways, BufferArg)                             \
  X(GetTrdManualControl, Required, kAlways, NoArgs)                          \
  X(SetTrdManualControl, Required, kAlways, IntArg)                          \
  X(GetTrdState, Required, kAlways, IntArrayArg)                             \
  X(TrdInitFieldDia, Required, kOtherStands, IntArg)                         \
  X(TrdStoreOffsetFieldDia, Required, kOtherStands, NoArgs)                  \
  X(TrdInitApertureDia, Required, kAlways, IntArg)                           \
  X(TrdStoreOffsetApertureDia, Required, kAlways, NoArgs)                    \
  X(GetTrdMinMax, Required, kInvertedResearchStand, IntAndTwoIntOuts)        \
  X(GetTrdCondDiskPos, Required, kInvertedResearchStand, NoArgs)             \
  X(SetTrdCondDiskPos, Required, kInvertedResearchStand, IntArg)             \
  X(GetTrdPolarizerPos, Required, kInvertedResearchStand, NoArgs)            \
  X(SetTrdPolarizerPos, Required, kInvertedResearchStand, IntArg)            \
  X(GetTrdCondDiskPosFiltername, Required, kInvertedResearchStand, IntAndBuffer) \
  X(SetTrdCondDiskPosFiltername, Required, kInvertedResearchStand, IntAndText)

// Every operation of the photo unit is the server function of the same
// name ("VoskIni" for PhoVoskIni).
#define QZ_SERVER_PHOTO(X)                          \
  X(Open, Required, kAlways, TextArg)               \
  X(Close, Required, kAlways, NoArgs)               \
  X(VoskIni, Required, kAlways, NoArgs)             \
  X(DataCor, Required, kAlways, IntArg)             \
  X(DataCtl, Required, kAlways, IntArg)             \
  X(Wind, Required, kAlways, IntArg)                \
  X(Data8, Required, kAlways, TextArg)              \
  X(Data32, Required, kAlways, TextArg)             \
  X(StatCam, Required, kAlways, NoArgs)             \
  X(AsaStat, Required, kAlways, NoArgs)             \
  X(RewindMode, Required, kAlways, IntArg)          \
  X(DefBelst, Required, kAlways, IntArg)            \
  X(DefMfb, Required, kAlways, IntArg)              \
  X(AnzMfb, Required, kAlways, IntArg)              \
  X(DefTime, Required, kAlways, IntArg)             \
  X(StartExpo, Required, kAlways, NoArgs)           \
  X(PostExpo, Required, kAlways, NoArgs)            \
  X(PreExpo, Required, kAlways, NoArgs)             \
  X(StopExpo, Required, kAlways, NoArgs)            \
  X(ContiMess, Required, kAlways, IntArg)           \
  X(TimeStat, Required, kAlways, NoArgs)            \
  X(Status, Required, kAlways, NoArgs)              \
  X(PosPrism, Required, kAlways, IntArg)            \
  X(PosShutter, Required, kAlways, TwoIntArgs)      \
  X(SetLED, Required, kAlways, TwoIntArgs)          \
  X(PhotoInt, Required, kAlways, IntArg)            \
  X(Set3200, Required, kAlways, IntArg)             \
  X(LFMirror, Required, kAlways, IntArg)            \
  X(HardStatus, Required, kAlways, NoArgs)          \
  X(DefCor, Required, kAlways, IntArg)              \
  X(DefFrame, Required, kAlways, IntArg)            \
  X(DefAsa, Required, kAlways, IntArg)              \
  X(DefSsf, Required, kAlways, IntArg)              \
  X(DefProg, Required, kAlways, IntArg)             \
  X(AlignSpot, Required, kAlways, TwoIntOuts)       \
  X(SysStore, Required, kAlways, TwoIntArgs)        \
  X(SysRecall, Required, kAlways, IntArg)           \
  X(DefSens, Required, kAlways, IntAndRealToReal)   \
  X(SetCode, Required, kAlways, IntArg)             \
  X(ComTest, Required, kAlways, TextArg)            \
  X(Baudrate, Required, kAlways, IntArg)            \
  X(EpromChk, Required, kAlways, BufferArg)         \
  X(GetCode, Required, kAlways, NoArgs)             \
  X(PCStore, Required, kAlways, ProgramStore)       \
  X(PCRecall, Required, kAlways, ProgramRecall)     \
  X(EpromSens, Required, kAlways, BufferArg)        \
  X(FilmStore, Required, kAlways, FilmStoreArgs)    \
  X(FilmRecall, Required, kAlways, FilmRecallArgs)  \
  X(MessPrg, Required, kAlways, NoArgs)             \
  X(PCStore2, Required, kAlways, ProgramStore2)     \
  X(PCRecall2, Required, kAlways, ProgramRecall2)   \
  X(KalZoom, Required, kAlways, IntArg)             \
  X(KalSpot, Required, kAlways, NoArgs)             \
  X(SevU, Required, kAlways, IntArg)                \
  X(DefRef, Required, kAlways, IntArg)              \
  X(StatCamO, Required, kAlways, NoArgs)            \
  X(PosSevFilm, Required, kAlways, IntArg)          \
  X(PosFb1, Required, kAlways, IntArg)              \
  X(PosFb2, Required, kAlways, IntArg)              \
  X(PosMb1, Required, kAlways, IntArg)              \
  X(PosMb2, Required, kAlways, IntArg)              \
  X(FbTst, Required, kAlways, NoArgs)               \
  X(MbTst, Required, kAlways, NoArgs)               \
  X(BlenStat, Required, kAlways, NoArgs)            \
  X(PcMess, Required, kAlways, IntToReal)           \
  X(Blenden, Required, kAlways, IntArg)             \
  X(MessPrg1, Required, kAlways, NoArgs)            \
  X(MessPrg2, Required, kAlways, NoArgs)            \
  X(PhotoRef, Required, kAlways, NoArgs)            \
  X(DefLamp, Required, kAlways, IntArg)

// The autofocus's focus-score server (component "Autofocus").
#define QZ_SERVER_FOCUS_SCORE(X)                        \
  X(FocClose, Required, kAlways, ScoreCall)             \
  X(FocOpen, Required, kAlways, ScoreOpen)              \
  X(FocReadScore, Required, kAlways, ScoreRead)         \
  X(FocIsEnabled, Required, kAlways, ScoreCall)         \
  X(FocGetScoreList, Optional, kAlways, ScoreList)      \
  X(FocControl, Optional, kAlways, ScoreControl)

// ---------------------------------------------------------------- families

// QZ_SERVER_FAMILY(family, TABLE), expanded in namespace qz::server,
// declares in qz::server::<family>:
//  - one type per tag (qz::server::lamp::SetLamp),
//  - kTags, the table,
//  - Functions, one typed pointer per tag (named as the tag), its table,
//    and Assign(i, symbol), which stores the symbol of row i.
#define QZ_SERVER_TAG_TYPE_(tag, need, when, type) using tag = ::qz::server::type;
#define QZ_SERVER_TAG_ROW_(tag, need, when, type) {#tag, ::qz::server::Need::need, when, #type},
#define QZ_SERVER_POINTER_(tag, need, when, type) ::qz::server::type* tag = nullptr;
#define QZ_SERVER_ASSIGN_(tag, need, when, type) \
  if (index == row++) tag = reinterpret_cast<::qz::server::type*>(symbol);
#define QZ_SERVER_FAMILY(family, TABLE)                               \
  namespace family {                                                   \
  TABLE(QZ_SERVER_TAG_TYPE_)                                           \
  inline constexpr ::qz::server::Tag kTags[] = {TABLE(QZ_SERVER_TAG_ROW_)}; \
  struct Functions {                                                   \
    TABLE(QZ_SERVER_POINTER_)                                          \
    static std::span<const ::qz::server::Tag> Table() { return kTags; } \
    void Assign(std::size_t index, void* symbol) {                     \
      std::size_t row = 0;                                             \
      TABLE(QZ_SERVER_ASSIGN_)                                         \
    }                                                                  \
  };                                                                   \
  }

// The conditions of the families whose tags are bound on some opens only.
namespace ic_turret {
enum : Conditions { kMotorised = 1 };
}  // namespace ic_turret
namespace tube {
enum : Conditions { kZoomTube = 1, kMotorizedTube = 2, kSecondPrism = 4 };
}  // namespace tube
namespace fluorescence {
enum : Conditions { kNameHandling = 1, kExtended = 2, kMakerList = 4 };
}  // namespace fluorescence
namespace transmitted_light {
enum : Conditions { kOtherStands = 1, kInvertedResearchStand = 2 };
}  // namespace transmitted_light

QZ_SERVER_FAMILY(stand, QZ_SERVER_STAND)
QZ_SERVER_FAMILY(download, QZ_SERVER_DOWNLOAD)
QZ_SERVER_FAMILY(events, QZ_SERVER_EVENTS)
QZ_SERVER_FAMILY(lamp, QZ_SERVER_LAMP)
QZ_SERVER_FAMILY(focus, QZ_SERVER_FOCUS)
QZ_SERVER_FAMILY(turret, QZ_SERVER_TURRET)
QZ_SERVER_FAMILY(ic_turret, QZ_SERVER_IC_TURRET)
QZ_SERVER_FAMILY(stage, QZ_SERVER_STAGE)
QZ_SERVER_FAMILY(tube, QZ_SERVER_TUBE)
QZ_SERVER_FAMILY(tube_optic, QZ_SERVER_TUBE_OPTIC)
QZ_SERVER_FAMILY(fluorescence, QZ_SERVER_FLUORESCENCE)
QZ_SERVER_FAMILY(transmitted_light, QZ_SERVER_TRANSMITTED_LIGHT)
QZ_SERVER_FAMILY(photo, QZ_SERVER_PHOTO)
QZ_SERVER_FAMILY(focus_score, QZ_SERVER_FOCUS_SCORE)

// A download handle binds its table into the stand's Functions, row by row.
static_assert(std::size(download::kTags) == std::size(stand::kTags), "download and stand tables run in parallel");

// Every family, for tools and tests that walk the contract.
struct Family {
  const char* name;
  std::span<const Tag> tags;
  std::span<const Condition> conditions;  // empty: every tag is bound on every open
};

inline constexpr Condition kIcTurretConditions[] = {{ic_turret::kMotorised, "motorised"}};
inline constexpr Condition kTubeConditions[] = {{tube::kZoomTube, "zoom tube"},
                                                {tube::kMotorizedTube, "motorized tube"},
                                                {tube::kSecondPrism, "second prism"}};
inline constexpr Condition kFluorescenceConditions[] = {{fluorescence::kNameHandling, "filter-name handling"},
                                                        {fluorescence::kExtended, "extended"},
                                                        {fluorescence::kMakerList, "maker's filter list"}};
inline constexpr Condition kTransmittedLightConditions[] = {
    {transmitted_light::kOtherStands, "other stands"},
    {transmitted_light::kInvertedResearchStand, "inverted research stand"}};

inline constexpr Family kStand{"Stand", stand::kTags, {}};
inline constexpr Family kDownload{"Download", download::kTags, {}};
inline constexpr Family kEvents{"Events", events::kTags, {}};
inline constexpr Family kLamp{"Lamp", lamp::kTags, {}};
inline constexpr Family kFocus{"Focus", focus::kTags, {}};
inline constexpr Family kTurret{"Turret", turret::kTags, {}};
inline constexpr Family kIcTurret{"ICTurret", ic_turret::kTags, kIcTurretConditions};
inline constexpr Family kStage{"Stage", stage::kTags, {}};
inline constexpr Family kTube{"Tube", tube::kTags, kTubeConditions};
inline constexpr Family kTubeOptic{"Tubeoptic", tube_optic::kTags, {}};
inline constexpr Family kFluorescence{"Fluomod", fluorescence::kTags, kFluorescenceConditions};
inline constexpr Family kTransmittedLight{"Trdiamod", transmitted_light::kTags, kTransmittedLightConditions};
inline constexpr Family kPhoto{"Photo", photo::kTags, {}};
inline constexpr Family kFocusScore{"Autofocus", focus_score::kTags, {}};

inline constexpr const Family* kFamilies[] = {&kStand,   &kDownload,  &kEvents,       &kLamp,         &kFocus,
                                              &kTurret,  &kIcTurret,  &kStage,        &kTube,         &kTubeOptic,
                                              &kFluorescence, &kTransmittedLight, &kPhoto, &kFocusScore};

// Every condition bit of a family.
constexpr Conditions AllConditions(const Family& family) {
  Conditions all = kAlways;
  for (const Condition& c : family.conditions) all |= c.bit;
  return all;
}

// A tag is bound on an open under `holding` when it is bound always or one
// of its conditions holds.
constexpr bool BoundUnder(const Tag& tag, Conditions holding) {
  return tag.when == kAlways || (tag.when & holding) != 0;
}

}  // namespace qz::server
