// The exports the inverted and the upright stand servers share: the same
// bodies over each server's InvertedStand, under each server's prefix
// (Oska, Kev). A server declares them in its header and defines them in one
// source file:
//
//   QZINV_DECLARE_SHARED_EXPORTS(Oska)          // SetOskaZDrivePos, ...
//   QZINV_DEFINE_SHARED_EXPORTS(Oska, Stand)    // Stand(): its InvertedStand&
//
// Tags (as the names say): "Open", "Close", "SetManualControl",
// "SetAckMode", "GetAckMode", "ByPass", "SetTimeout", "GetTimeout",
// "SetStandSettings", "GetStandSettings", "GetStandEpromVersion",
// "GetSetupChanges"; the lamp's "SetLamp", "GetLamp", "GetLampErr",
// "GetLampChng"; every tag of the focus drive; the nosepiece's
// "GetTurretID", "SetActiveLens", "GetActiveLens", "SetTurretPosRel",
// "SetTurretImmDryMode", "GetTurretImmDryMode", "GetTurretErr",
// "GetTurretChng", "GetObjSettings", "SetObjSettings"; "GetFloError".
// XxxGetDummy and XxxSetDummy serve tags the stand has no function for
// (3/28); XxxGetOpenCount and XxxFunctionUnitPresent serve none.
#pragma once

#include <cstdint>

#include "ZOV/older_stands/inverted_rules/inverted_stand.h"
#include "logical_microscope/server_contract.h"

namespace qzinv {
// The GetZdriveModes export returns this constant straight from its body, without asking the stand
// and without touching err or rec, so the answer is 2 for each server built on these macros. Being
// inline, it can sit in a header that several source files of one server include and still be a
// single entity. The macro body spells it with its namespace, qzinv::kBothPositionTypes, because
// the bodies are expanded outside qzinv, where the bare name would not be found.
inline constexpr std::int32_t kBothPositionTypes = 2;  // relative and absolute focus positions
}  // namespace qzinv

// Each line declares a function through a function type from the contract header, so a definition
// whose parameters differ fails to compile instead of exporting a mismatched signature. P is
// pasted as written, without macro expansion, and its place varies: with Oska, Set##P##Lamp gives
// SetOskaLamp and P##MoveZDrive gives OskaMoveZDrive. Clients that look up exports by name depend
// on these exact spellings, irregular ones such as ZdrError included. The last declaration brings
// its own semicolon, so the invocation needs none. Keep line comments out of the body: the
// backslash joins lines first, and the comment would swallow the rest.
#define QZINV_DECLARE_SHARED_EXPORTS(P)                                                                                \
  extern "C" QZ_SERVER_EXPORT qz::server::stand::Open Open##P;                                                         \
  extern "C" QZ_SERVER_EXPORT qz::server::stand::Close Close##P;                                                       \
  extern "C" QZ_SERVER_EXPORT qz::server::stand::SetManualControl P##SetManualControl;                                 \
  extern "C" QZ_SERVER_EXPORT qz::server::stand::SetAckMode P##SetAckMode;                                             \
  extern "C" QZ_SERVER_EXPORT qz::server::stand::GetAckMode P##GetAckMode;                                             \
  extern "C" QZ_SERVER_EXPORT qz::server::stand::ByPass P##ByPass;                                                     \
  extern "C" QZ_SERVER_EXPORT qz::server::stand::SetTimeout P##SetTimeout;                                             \
  extern "C" QZ_SERVER_EXPORT qz::server::stand::GetTimeout P##GetTimeout;                                             \
  extern "C" QZ_SERVER_EXPORT qz::server::stand::SetStandSettings Set##P##StandSettings;                               \
  extern "C" QZ_SERVER_EXPORT qz::server::stand::GetStandSettings Get##P##StandSettings;                               \
  extern "C" QZ_SERVER_EXPORT qz::server::stand::GetStandEpromVersion Get##P##EpromVersion;                            \
  extern "C" QZ_SERVER_EXPORT qz::server::stand::GetSetupChanges Get##P##SetupChanges;                                 \
  extern "C" QZ_SERVER_EXPORT qz::server::NoArgs P##GetOpenCount;                                                      \
  extern "C" QZ_SERVER_EXPORT qz::server::TextArg P##FunctionUnitPresent;                                              \
  extern "C" QZ_SERVER_EXPORT qz::server::lamp::SetLamp Set##P##Lamp;                                                  \
  extern "C" QZ_SERVER_EXPORT qz::server::lamp::GetLamp Get##P##Lamp;                                                  \
  extern "C" QZ_SERVER_EXPORT qz::server::lamp::GetLampErr Get##P##LmpError;                                           \
  extern "C" QZ_SERVER_EXPORT qz::server::lamp::GetLampChng Get##P##LmpChanges;                                        \
  extern "C" QZ_SERVER_EXPORT qz::server::focus::SetZDrivePos Set##P##ZDrivePos;                                       \
  extern "C" QZ_SERVER_EXPORT qz::server::focus::SetZDriveOffs Set##P##ZDriveOffs;                                     \
  extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZDrivePos Get##P##ZDrivePos;                                       \
  extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZdriveErr Get##P##ZdrError;                                        \
  extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZdriveChng Get##P##ZdrChanges;                                     \
  extern "C" QZ_SERVER_EXPORT qz::server::focus::MoveZdrive P##MoveZDrive;                                             \
  extern "C" QZ_SERVER_EXPORT qz::server::focus::StopZdriveMove P##StopZDriveMove;                                     \
  extern "C" QZ_SERVER_EXPORT qz::server::focus::IsZDriveMoving P##IsZDriveMoving;                                     \
  extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZDriveModes P##GetZdriveModes;                                     \
  extern "C" QZ_SERVER_EXPORT qz::server::focus::SetZDriveLowerThreshold Set##P##LowerThreshold;                       \
  extern "C" QZ_SERVER_EXPORT qz::server::focus::SetZDriveUpperThreshold Set##P##UpperThreshold;                       \
  extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZDriveLowerThreshold Get##P##LowerThreshold;                       \
  extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZDriveUpperThreshold Get##P##UpperThreshold;                       \
  extern "C" QZ_SERVER_EXPORT qz::server::focus::SetZDriveStep Set##P##ZDriveStepWidth;                                \
  extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZDriveStep Get##P##ZDriveStepWidth;                                \
  extern "C" QZ_SERVER_EXPORT qz::server::turret::GetTurretID Get##P##TurretID;                                        \
  extern "C" QZ_SERVER_EXPORT qz::server::turret::SetActiveLens Set##P##ActiveLens;                                    \
  extern "C" QZ_SERVER_EXPORT qz::server::turret::GetActiveLens Get##P##ActiveLens;                                    \
  extern "C" QZ_SERVER_EXPORT qz::server::turret::SetTurretPosRel Set##P##TurPosRelative;                              \
  extern "C" QZ_SERVER_EXPORT qz::server::turret::SetTurretImmDryMode Set##P##TurImmDryMode;                           \
  extern "C" QZ_SERVER_EXPORT qz::server::turret::GetTurretImmDryMode Get##P##TurImmDryMode;                           \
  extern "C" QZ_SERVER_EXPORT qz::server::turret::GetTurretErr Get##P##TurError;                                       \
  extern "C" QZ_SERVER_EXPORT qz::server::turret::GetTurretChng Get##P##TurChanges;                                    \
  extern "C" QZ_SERVER_EXPORT qz::server::turret::GetObjSettings Get##P##ObjectiveSettings;                            \
  extern "C" QZ_SERVER_EXPORT qz::server::turret::SetObjSettings Set##P##ObjectiveSettings;                            \
  extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::GetFloError Get##P##FluoError;                                 \
  extern "C" QZ_SERVER_EXPORT qz::server::NoArgs P##GetDummy;                                                          \
  extern "C" QZ_SERVER_EXPORT qz::server::IntArg P##SetDummy;

// Expand this at global scope, after the declarations: the bodies repeat neither extern "C" nor
// the export mark and take both from there. STAND is called anew in each body that needs the
// stand, so it must yield the same object every time. Most bodies pack typeId, err and rec into a
// qzlink::Caller and forward; those that leave these parameters unnamed report nothing through
// them. SetTimeout returns its argument, not a value read back. In the threshold calls true means
// upper: SetOskaUpperThreshold(500, ...) becomes SetThreshold(true, 500, ...). The nine objective
// values travel in a local array, in order v1 to v9, valid during the call only.
#define QZINV_DEFINE_SHARED_EXPORTS(P, STAND)                                                                          \
  std::int32_t Open##P(const char* component, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {             \
    return STAND().Open(component, qzlink::Caller(typeId, err, rec));                                                  \
  }                                                                                                                    \
  std::int32_t Close##P(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {                                   \
    return STAND().Close(qzlink::Caller(typeId, err, rec));                                                            \
  }                                                                                                                    \
  std::int32_t P##SetManualControl(std::int32_t mode, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {     \
    return qzolder::SetManualControl(STAND().link(), mode, qzlink::Caller(typeId, err, rec));                          \
  }                                                                                                                    \
  std::int32_t P##SetAckMode(std::int32_t mode, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {           \
    return STAND().SetAckMode(mode, qzlink::Caller(typeId, err, rec));                                                 \
  }                                                                                                                    \
  std::int32_t P##GetAckMode(std::int32_t, std::uint32_t*, ErrorRecord*) { return STAND().link().AckMode(); }          \
  std::int32_t P##ByPass(const char* code, const char* params, char* answer, std::int32_t typeId, std::uint32_t* err,  \
                          ErrorRecord* rec) {                                                                          \
    return qzolder::ByPass(STAND().link(), code, params, answer, qzlink::Caller(typeId, err, rec));                    \
  }                                                                                                                    \
  std::int32_t P##SetTimeout(std::int32_t milliseconds, std::int32_t, std::uint32_t*, ErrorRecord*) {                  \
    STAND().link().SetTimeout(milliseconds);                                                                           \
    return milliseconds;                                                                                               \
  }                                                                                                                    \
  std::int32_t P##GetTimeout(std::int32_t, std::uint32_t*, ErrorRecord*) { return STAND().link().Timeout(); }          \
  std::int32_t Set##P##StandSettings(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {  \
    return STAND().SetStandSettings(value, qzlink::Caller(typeId, err, rec));                                          \
  }                                                                                                                    \
  std::int32_t Get##P##StandSettings(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {                      \
    return STAND().StandSettings(qzlink::Caller(typeId, err, rec));                                                    \
  }                                                                                                                    \
  std::int32_t Get##P##EpromVersion(char* buffer, std::int32_t length, std::int32_t typeId, std::uint32_t* err,        \
                                   ErrorRecord* rec) {                                                                 \
    return qzolder::EpromVersion(STAND().link(), buffer, length, qzlink::Caller(typeId, err, rec));                    \
  }                                                                                                                    \
  std::int32_t Get##P##SetupChanges(std::int32_t* changed, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) { \
    return STAND().SetupChanges(changed, qzlink::Caller(typeId, err, rec));                                            \
  }                                                                                                                    \
  std::int32_t P##GetOpenCount(std::int32_t, std::uint32_t*, ErrorRecord*) { return STAND().link().OpenCount(); }      \
  std::int32_t P##FunctionUnitPresent(const char* component, std::int32_t typeId, std::uint32_t* err,                  \
                                       ErrorRecord* rec) {                                                             \
    return STAND().Present(component, qzlink::Caller(typeId, err, rec));                                               \
  }                                                                                                                    \
  std::int32_t Set##P##Lamp(std::int32_t intensity, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {       \
    return STAND().SetLamp(intensity, qzlink::Caller(typeId, err, rec));                                               \
  }                                                                                                                    \
  std::int32_t Get##P##Lamp(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {                               \
    return STAND().Lamp(qzlink::Caller(typeId, err, rec));                                                             \
  }                                                                                                                    \
  std::int32_t Get##P##LmpError(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {                           \
    return STAND().ShortError(qzlink::Caller(typeId, err, rec));                                                       \
  }                                                                                                                    \
  std::int32_t Get##P##LmpChanges(std::int32_t* changed, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {  \
    return STAND().LampChanges(changed, qzlink::Caller(typeId, err, rec));                                             \
  }                                                                                                                    \
  std::int32_t Set##P##ZDrivePos(std::int32_t position, std::int32_t type, std::int32_t typeId, std::uint32_t* err,    \
                                ErrorRecord* rec) {                                                                    \
    return STAND().SetFocus(position, type, qzlink::Caller(typeId, err, rec));                                         \
  }                                                                                                                    \
  std::int32_t Set##P##ZDriveOffs(std::int32_t offset, std::int32_t, std::int32_t typeId, std::uint32_t* err,          \
                                 ErrorRecord* rec) {                                                                   \
    return STAND().SetFocusOffset(offset, qzlink::Caller(typeId, err, rec));                                           \
  }                                                                                                                    \
  std::int32_t Get##P##ZDrivePos(std::int32_t type, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {       \
    return STAND().Focus(type, qzlink::Caller(typeId, err, rec));                                                      \
  }                                                                                                                    \
  std::int32_t Get##P##ZdrError(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {                           \
    return STAND().FocusError(qzlink::Caller(typeId, err, rec));                                                       \
  }                                                                                                                    \
  std::int32_t Get##P##ZdrChanges(std::int32_t* position, std::int32_t* upper, std::int32_t* lower, std::int32_t* step, \
                                 std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {                          \
    return STAND().FocusChanges(position, upper, lower, step, qzlink::Caller(typeId, err, rec));                       \
  }                                                                                                                    \
  std::int32_t P##MoveZDrive(std::int32_t speed, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {          \
    return STAND().MoveFocus(speed, qzlink::Caller(typeId, err, rec));                                                 \
  }                                                                                                                    \
  std::int32_t P##StopZDriveMove(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {                          \
    return STAND().StopFocus(qzlink::Caller(typeId, err, rec));                                                        \
  }                                                                                                                    \
  std::int32_t P##IsZDriveMoving(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {                          \
    return STAND().FocusMoving(qzlink::Caller(typeId, err, rec));                                                      \
  }                                                                                                                    \
  std::int32_t P##GetZdriveModes(std::int32_t, std::uint32_t*, ErrorRecord*) { return qzinv::kBothPositionTypes; }     \
  std::int32_t Set##P##LowerThreshold(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) { \
    return STAND().SetThreshold(false, value, qzlink::Caller(typeId, err, rec));                                       \
  }                                                                                                                    \
  std::int32_t Set##P##UpperThreshold(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) { \
    return STAND().SetThreshold(true, value, qzlink::Caller(typeId, err, rec));                                        \
  }                                                                                                                    \
  std::int32_t Get##P##LowerThreshold(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {                     \
    return STAND().Threshold(false, qzlink::Caller(typeId, err, rec));                                                 \
  }                                                                                                                    \
  std::int32_t Get##P##UpperThreshold(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {                     \
    return STAND().Threshold(true, qzlink::Caller(typeId, err, rec));                                                  \
  }                                                                                                                    \
  std::int32_t Set##P##ZDriveStepWidth(std::int32_t width, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) { \
    return STAND().SetStepWidth(width, qzlink::Caller(typeId, err, rec));                                              \
  }                                                                                                                    \
  std::int32_t Get##P##ZDriveStepWidth(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {                    \
    return STAND().StepWidth(qzlink::Caller(typeId, err, rec));                                                        \
  }                                                                                                                    \
  std::int32_t Get##P##TurretID(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {                           \
    return STAND().TurretId(qzlink::Caller(typeId, err, rec));                                                         \
  }                                                                                                                    \
  std::int32_t Set##P##ActiveLens(std::int32_t position, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {  \
    return STAND().SetActiveLens(position, qzlink::Caller(typeId, err, rec));                                          \
  }                                                                                                                    \
  std::int32_t Get##P##ActiveLens(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {                         \
    return STAND().ActiveLens(qzlink::Caller(typeId, err, rec));                                                       \
  }                                                                                                                    \
  std::int32_t Set##P##TurPosRelative(std::int32_t positions, std::int32_t typeId, std::uint32_t* err,                 \
                                     ErrorRecord* rec) {                                                               \
    return STAND().TurnTurret(positions, qzlink::Caller(typeId, err, rec));                                            \
  }                                                                                                                    \
  std::int32_t Set##P##TurImmDryMode(std::int32_t mode, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {   \
    return STAND().SetImmersionMode(mode, qzlink::Caller(typeId, err, rec));                                           \
  }                                                                                                                    \
  std::int32_t Get##P##TurImmDryMode(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {                      \
    return STAND().ImmersionMode(qzlink::Caller(typeId, err, rec));                                                    \
  }                                                                                                                    \
  std::int32_t Get##P##TurError(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {                           \
    return STAND().ShortError(qzlink::Caller(typeId, err, rec));                                                       \
  }                                                                                                                    \
  std::int32_t Get##P##TurChanges(std::int32_t* position, std::int32_t* immersion, std::int32_t* turretId,             \
                                 std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {                          \
    return STAND().TurretChanges(position, immersion, turretId, qzlink::Caller(typeId, err, rec));                     \
  }                                                                                                                    \
  std::int32_t Get##P##ObjectiveSettings(std::int32_t turretId, std::int32_t position, std::int32_t* v1,               \
                                        std::int32_t* v2, std::int32_t* v3, std::int32_t* v4, std::int32_t* v5,        \
                                        std::int32_t* v6, std::int32_t* v7, std::int32_t* v8, std::int32_t* v9,        \
                                        std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {                   \
    std::int32_t* const values[] = {v1, v2, v3, v4, v5, v6, v7, v8, v9};                                               \
    return STAND().ObjectiveSettings(turretId, position, values, qzlink::Caller(typeId, err, rec));                    \
  }                                                                                                                    \
  std::int32_t Set##P##ObjectiveSettings(std::int32_t turretId, std::int32_t position, std::int32_t v1, std::int32_t v2, \
                                        std::int32_t v3, std::int32_t v4, std::int32_t v5, std::int32_t v6,            \
                                        std::int32_t v7, std::int32_t v8, std::int32_t v9, std::int32_t typeId,        \
                                        std::uint32_t* err, ErrorRecord* rec) {                                        \
    const std::int32_t values[] = {v1, v2, v3, v4, v5, v6, v7, v8, v9};                                                \
    return STAND().SetObjectiveSettings(turretId, position, values, qzlink::Caller(typeId, err, rec));                 \
  }                                                                                                                    \
  std::int32_t Get##P##FluoError(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {                          \
    return STAND().ShortError(qzlink::Caller(typeId, err, rec));                                                       \
  }                                                                                                                    \
  std::int32_t P##GetDummy(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {                                \
    return qzolder::NotImplemented(qzlink::Caller(typeId, err, rec));                                                  \
  }                                                                                                                    \
  std::int32_t P##SetDummy(std::int32_t, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {                  \
    return qzolder::NotImplemented(qzlink::Caller(typeId, err, rec));                                                  \
  }
