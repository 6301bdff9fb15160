// Oska's exports: the ones it shares with Kev (shared_exports.h) and its
// own, each a call of the inverted stand (inverted_stand.h) with the
// caller's type id, error flag and record.
#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/older_stands/inverted_rules/inverted_stand.h"
#include "ZOV/older_stands/inverted_rules/shared_exports.h"
#include "ZOV/older_stands/oska/oska.h"

using qzinv::Put;
using qzlink::Caller;

namespace {

// One stand object lives behind the whole library: the shared exports, the stand's own and those
// of the two families on its line all end here, so they work on the same link. It is built on the
// first call, not at load time, so no other static initialiser can meet it half built.
qzinv::InvertedStand& Stand() {
  static qzinv::InvertedStand stand;
  return stand;
}

// Known for this stand, so the answer needs no link and no query.
constexpr std::int32_t kNosepieceHoles = 6;

}  // namespace

// The families' exports reach their unit through these two functions. Returning members of Stand()
// puts the photo unit and the stage controller on the stand's own link instead of a second one on
// the same line.
qzphoto::PhotoUnit& qzphoto::ServerPhotoUnit() { return Stand().photo(); }
qzstage::StageController& qzstage::ServerStageController() { return Stand().stage(); }

// Takes the name Stand, so it has to come after that function.
QZINV_DEFINE_SHARED_EXPORTS(Oska, Stand)

// ---- nosepiece

std::int32_t OskaSetTurretMode(std::int32_t mode, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // The temporary Caller lives until this statement ends, which covers the call; nothing may keep
  // a reference to it afterwards.
  return Stand().SetTurretMode(mode, Caller(typeId, err, rec));
}

std::int32_t OskaGetTurretMode(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().TurretMode(Caller(typeId, err, rec));
}

// The error flag and record stay as they were, so an earlier error is not cleared by this call.
std::int32_t OskaTurGetMaxHoles(std::int32_t, std::uint32_t*, ErrorRecord*) { return kNosepieceHoles; }

// ---- fluorescence module

std::int32_t SetOskaFilterblock(std::int32_t position, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().SetFilterBlock(position, Caller(typeId, err, rec));
}

std::int32_t GetOskaFilterblock(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().FilterBlock(Caller(typeId, err, rec));
}

std::int32_t SetOskaShutter(std::int32_t position, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // Positions count from 1 here and from 0 on the line: 1 is sent as "670120", 2 as "670121".
  return Stand().SetShutter(position, Caller(typeId, err, rec));
}

std::int32_t GetOskaShutter(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // Adds the one back: a reply of 0 gives position 1.
  return Stand().Shutter(Caller(typeId, err, rec));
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
  // The name is looked up in the designation table and its index is written, not the text.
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
  // Position 3 is record "663"; a position such as 5 gives 0 with nothing sent.
  return Stand().IcTurretSettings(position, value, Caller(typeId, err, rec));
}

std::int32_t SetOskaICTurretSettings(std::int32_t position, std::int32_t value, std::int32_t typeId,
                                     std::uint32_t* err, ErrorRecord* rec) {
  return Stand().SetIcTurretSettings(position, value, Caller(typeId, err, rec));
}

// ---- what the stand has no function for

std::int32_t OskaGetFilterNameDummy(std::int32_t, char* buffer, std::int32_t length, std::int32_t* type,
                                    std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // The outputs are filled before the error is raised, so a caller that overlooks it reads an
  // empty name and type 0.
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
  // Unlike the single-name query above, this leaves the caller's buffer and count untouched.
  return qzolder::NotImplemented(Caller(typeId, err, rec));
}

std::int32_t OskaIctMinMaxDummy(std::int32_t, std::int32_t* min, std::int32_t* max, std::int32_t typeId,
                                std::uint32_t* err, ErrorRecord* rec) {
  // A range of 0 to 0 for callers that do not look at the error.
  Put(min, 0);
  Put(max, 0);
  return qzolder::NotImplemented(Caller(typeId, err, rec));
}
