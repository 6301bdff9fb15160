// Oska's exports: each one a call of the inverted stand (inverted_stand.h)
// with the caller's type id, error flag and record.
#include "error_catalogue.h"
#include "inverted_stand.h"
#include "oska.h"

using qzinv::Put;
using qzlink::Caller;

namespace {

qzinv::InvertedStand& Stand() {
  static qzinv::InvertedStand stand;
  return stand;
}

constexpr std::int32_t kBothPositionTypes = 2;
constexpr std::int32_t kNosepieceHoles = 6;

}  // namespace

qzphoto::PhotoUnit& qzphoto::ServerPhotoUnit() { return Stand().photo(); }
qzstage::StageController& qzstage::ServerStageController() { return Stand().stage(); }

// ---- stand

std::int32_t OpenOska(const char* component, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().Open(component, Caller(typeId, err, rec));
}

std::int32_t CloseOska(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().Close(Caller(typeId, err, rec));
}

std::int32_t OskaSetManualControl(std::int32_t mode, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzolder::SetManualControl(Stand().link(), mode, Caller(typeId, err, rec));
}

std::int32_t OskaSetAckMode(std::int32_t mode, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().SetAckMode(mode, Caller(typeId, err, rec));
}

std::int32_t OskaGetAckMode(std::int32_t, std::uint32_t*, ErrorRecord*) { return Stand().link().AckMode(); }

std::int32_t OskaByPass(const char* code, const char* params, char* answer, std::int32_t typeId, std::uint32_t* err,
                        ErrorRecord* rec) {
  return qzolder::ByPass(Stand().link(), code, params, answer, Caller(typeId, err, rec));
}

std::int32_t OskaSetTimeout(std::int32_t milliseconds, std::int32_t, std::uint32_t*, ErrorRecord*) {
  Stand().link().SetTimeout(milliseconds);
  return milliseconds;
}

std::int32_t OskaGetTimeout(std::int32_t, std::uint32_t*, ErrorRecord*) { return Stand().link().Timeout(); }

std::int32_t SetOskaStandSettings(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().SetStandSettings(value, Caller(typeId, err, rec));
}

std::int32_t GetOskaStandSettings(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().StandSettings(Caller(typeId, err, rec));
}

std::int32_t GetOskaEpromVersion(char* buffer, std::int32_t length, std::int32_t typeId, std::uint32_t* err,
                                 ErrorRecord* rec) {
  return qzolder::EpromVersion(Stand().link(), buffer, length, Caller(typeId, err, rec));
}

std::int32_t GetOskaSetupChanges(std::int32_t* changed, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().SetupChanges(changed, Caller(typeId, err, rec));
}

std::int32_t OskaGetOpenCount(std::int32_t, std::uint32_t*, ErrorRecord*) { return Stand().link().OpenCount(); }

std::int32_t OskaFunctionUnitPresent(const char* component, std::int32_t typeId, std::uint32_t* err,
                                     ErrorRecord* rec) {
  return Stand().Present(component, Caller(typeId, err, rec));
}

// ---- lamps

std::int32_t SetOskaLamp(std::int32_t intensity, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().SetLamp(intensity, Caller(typeId, err, rec));
}

std::int32_t GetOskaLamp(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().Lamp(Caller(typeId, err, rec));
}

std::int32_t GetOskaLmpError(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().ShortError(Caller(typeId, err, rec));
}

std::int32_t GetOskaLmpChanges(std::int32_t* changed, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().LampChanges(changed, Caller(typeId, err, rec));
}

// ---- focus drive

std::int32_t SetOskaZDrivePos(std::int32_t position, std::int32_t type, std::int32_t typeId, std::uint32_t* err,
                              ErrorRecord* rec) {
  return Stand().SetFocus(position, type, Caller(typeId, err, rec));
}

std::int32_t SetOskaZDriveOffs(std::int32_t offset, std::int32_t, std::int32_t typeId, std::uint32_t* err,
                               ErrorRecord* rec) {
  return Stand().SetFocusOffset(offset, Caller(typeId, err, rec));
}

std::int32_t GetOskaZDrivePos(std::int32_t type, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().Focus(type, Caller(typeId, err, rec));
}

std::int32_t GetOskaZdrError(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().FocusError(Caller(typeId, err, rec));
}

std::int32_t GetOskaZdrChanges(std::int32_t* position, std::int32_t* upper, std::int32_t* lower, std::int32_t* step,
                               std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().FocusChanges(position, upper, lower, step, Caller(typeId, err, rec));
}

std::int32_t OskaMoveZDrive(std::int32_t speed, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().MoveFocus(speed, Caller(typeId, err, rec));
}

std::int32_t OskaStopZDriveMove(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().StopFocus(Caller(typeId, err, rec));
}

std::int32_t OskaIsZDriveMoving(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().FocusMoving(Caller(typeId, err, rec));
}

std::int32_t OskaGetZdriveModes(std::int32_t, std::uint32_t*, ErrorRecord*) { return kBothPositionTypes; }

std::int32_t SetOskaLowerThreshold(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().SetThreshold(false, value, Caller(typeId, err, rec));
}

std::int32_t SetOskaUpperThreshold(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().SetThreshold(true, value, Caller(typeId, err, rec));
}

std::int32_t GetOskaLowerThreshold(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().Threshold(false, Caller(typeId, err, rec));
}

std::int32_t GetOskaUpperThreshold(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().Threshold(true, Caller(typeId, err, rec));
}

std::int32_t SetOskaZDriveStepWidth(std::int32_t width, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().SetStepWidth(width, Caller(typeId, err, rec));
}

std::int32_t GetOskaZDriveStepWidth(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().StepWidth(Caller(typeId, err, rec));
}

// ---- nosepiece

std::int32_t GetOskaTurretID(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().TurretId(Caller(typeId, err, rec));
}

std::int32_t SetOskaActiveLens(std::int32_t position, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().SetActiveLens(position, Caller(typeId, err, rec));
}

std::int32_t GetOskaActiveLens(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().ActiveLens(Caller(typeId, err, rec));
}

std::int32_t SetOskaTurPosRelative(std::int32_t positions, std::int32_t typeId, std::uint32_t* err,
                                   ErrorRecord* rec) {
  return Stand().TurnTurret(positions, Caller(typeId, err, rec));
}

std::int32_t OskaSetTurretMode(std::int32_t mode, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().SetTurretMode(mode, Caller(typeId, err, rec));
}

std::int32_t OskaGetTurretMode(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().TurretMode(Caller(typeId, err, rec));
}

std::int32_t OskaTurGetMaxHoles(std::int32_t, std::uint32_t*, ErrorRecord*) { return kNosepieceHoles; }

std::int32_t SetOskaTurImmDryMode(std::int32_t mode, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().SetImmersionMode(mode, Caller(typeId, err, rec));
}

std::int32_t GetOskaTurImmDryMode(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().ImmersionMode(Caller(typeId, err, rec));
}

std::int32_t GetOskaTurError(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().ShortError(Caller(typeId, err, rec));
}

std::int32_t GetOskaTurChanges(std::int32_t* position, std::int32_t* immersion, std::int32_t* turretId,
                               std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().TurretChanges(position, immersion, turretId, Caller(typeId, err, rec));
}

std::int32_t GetOskaObjectiveSettings(std::int32_t turretId, std::int32_t position, std::int32_t* v1,
                                      std::int32_t* v2, std::int32_t* v3, std::int32_t* v4, std::int32_t* v5,
                                      std::int32_t* v6, std::int32_t* v7, std::int32_t* v8, std::int32_t* v9,
                                      std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  std::int32_t* const values[] = {v1, v2, v3, v4, v5, v6, v7, v8, v9};
  return Stand().ObjectiveSettings(turretId, position, values, Caller(typeId, err, rec));
}

std::int32_t SetOskaObjectiveSettings(std::int32_t turretId, std::int32_t position, std::int32_t v1, std::int32_t v2,
                                      std::int32_t v3, std::int32_t v4, std::int32_t v5, std::int32_t v6,
                                      std::int32_t v7, std::int32_t v8, std::int32_t v9, std::int32_t typeId,
                                      std::uint32_t* err, ErrorRecord* rec) {
  const std::int32_t values[] = {v1, v2, v3, v4, v5, v6, v7, v8, v9};
  return Stand().SetObjectiveSettings(turretId, position, values, Caller(typeId, err, rec));
}

// ---- fluorescence module

std::int32_t SetOskaFilterblock(std::int32_t position, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().SetFilterBlock(position, Caller(typeId, err, rec));
}

std::int32_t GetOskaFilterblock(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().FilterBlock(Caller(typeId, err, rec));
}

std::int32_t SetOskaShutter(std::int32_t position, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().SetShutter(position, Caller(typeId, err, rec));
}

std::int32_t GetOskaShutter(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().Shutter(Caller(typeId, err, rec));
}

std::int32_t GetOskaFluoError(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().ShortError(Caller(typeId, err, rec));
}

std::int32_t GetOskaFluoChanges(std::int32_t* filterBlock, std::int32_t* shutter, std::int32_t typeId,
                                std::uint32_t* err, ErrorRecord* rec) {
  return Stand().FluoChanges(filterBlock, shutter, Caller(typeId, err, rec));
}

std::int32_t GetOskaFiltercubeName(std::int32_t position, char* buffer, std::int32_t length, std::int32_t typeId,
                                   std::uint32_t* err, ErrorRecord* rec) {
  return Stand().CubeNameOf(position, buffer, length, Caller(typeId, err, rec));
}

std::int32_t SetOskaFiltercubeName(std::int32_t position, const char* name, std::int32_t typeId, std::uint32_t* err,
                                   ErrorRecord* rec) {
  return Stand().SetCubeName(position, name, Caller(typeId, err, rec));
}

// ---- IC turret

std::int32_t GetOskaICTurretPos(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().IcTurretPosition(Caller(typeId, err, rec));
}

std::int32_t GetOskaICTurretError(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().ShortError(Caller(typeId, err, rec));
}

std::int32_t GetOskaICTurretChanges(std::int32_t* changed, std::int32_t typeId, std::uint32_t* err,
                                    ErrorRecord* rec) {
  return Stand().IcTurretChanges(changed, Caller(typeId, err, rec));
}

std::int32_t GetOskaICTurretSettings(std::int32_t position, std::int32_t* value, std::int32_t typeId,
                                     std::uint32_t* err, ErrorRecord* rec) {
  return Stand().IcTurretSettings(position, value, Caller(typeId, err, rec));
}

std::int32_t SetOskaICTurretSettings(std::int32_t position, std::int32_t value, std::int32_t typeId,
                                     std::uint32_t* err, ErrorRecord* rec) {
  return Stand().SetIcTurretSettings(position, value, Caller(typeId, err, rec));
}

// ---- what the stand has no function for

std::int32_t OskaGetDummy(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzolder::NotImplemented(Caller(typeId, err, rec));
}

std::int32_t OskaSetDummy(std::int32_t, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzolder::NotImplemented(Caller(typeId, err, rec));
}

std::int32_t OskaGetFilterNameDummy(std::int32_t, char* buffer, std::int32_t length, std::int32_t* type,
                                    std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  qzinv::CopyOut("", buffer, length);
  Put(type, 0);
  return qzolder::NotImplemented(Caller(typeId, err, rec));
}

std::int32_t OskaSetFilterNameDummy(std::int32_t, const char*, std::int32_t, std::int32_t typeId, std::uint32_t* err,
                                    ErrorRecord* rec) {
  return qzolder::NotImplemented(Caller(typeId, err, rec));
}

std::int32_t OskaFilterListDummy(std::int32_t, char*, std::int32_t*, std::int32_t typeId, std::uint32_t* err,
                                 ErrorRecord* rec) {
  return qzolder::NotImplemented(Caller(typeId, err, rec));
}

std::int32_t OskaIctMinMaxDummy(std::int32_t, std::int32_t* min, std::int32_t* max, std::int32_t typeId,
                                std::uint32_t* err, ErrorRecord* rec) {
  Put(min, 0);
  Put(max, 0);
  return qzolder::NotImplemented(Caller(typeId, err, rec));
}
