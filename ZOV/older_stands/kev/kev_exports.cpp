// Kev's exports: the ones it shares with Oska (shared_exports.h) and its
// own, each a call of the upright stand (upright_stand.h) with the caller's
// type id, error flag and record.
#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/older_stands/inverted_rules/shared_exports.h"
#include "ZOV/older_stands/kev/kev.h"
#include "ZOV/older_stands/kev/upright_stand.h"

using qzinv::Put;
using qzlink::Caller;

namespace {

// Puts a flat C interface in front of one object: the local static in Stand() is built at the
// first call and then shared by the exports for as long as the library is loaded. An export packs
// type id, error flag and record into a Caller, passes its other arguments on in the same order
// and returns the stand's result unchanged. The photo unit and stage controller come from the same
// object, so an open, a poll or a close through one export affects what the others find. Functions
// the stand lacks end in NotImplemented and do not reach the object.
qzkev::UprightStand& Stand() {
  static qzkev::UprightStand stand;
  return stand;
}

}  // namespace

// The two unit families declare these accessors and the server defines them. Both must return
// parts of the object behind Stand(): a separate unit here would not share its state.
qzphoto::PhotoUnit& qzphoto::ServerPhotoUnit() { return Stand().photo(); }
qzstage::StageController& qzstage::ServerStageController() { return Stand().stage(); }

// The macro is given the accessor's name and not an object, so the shared exports work on the same
// stand as the ones written out below.
QZINV_DEFINE_SHARED_EXPORTS(Kev, Stand)

// ---- nosepiece

std::int32_t KevSetTurretMode(std::int32_t mode, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().SetTurretMode(mode, Caller(typeId, err, rec));
}

std::int32_t KevGetTurretMode(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().TurretMode(Caller(typeId, err, rec));
}

std::int32_t KevTurGetMaxHoles(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().MaxHoles(Caller(typeId, err, rec));
}

// ---- fluorescence module

std::int32_t SetKevFilterblock(std::int32_t position, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().SetFilterBlock(position, Caller(typeId, err, rec));
}

std::int32_t GetKevFilterblock(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().FilterBlock(Caller(typeId, err, rec));
}

// The position is the caller's number, not the stand's: with the four-position module 3 goes out
// as 2, while 4 stays 4.
std::int32_t SetKevShutter(std::int32_t position, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().SetShutter(position, Caller(typeId, err, rec));
}

std::int32_t GetKevShutter(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().Shutter(Caller(typeId, err, rec));
}

// The order of the two results is fixed by the tag's type: filter block first, shutter second.
std::int32_t GetKevFluoChanges(std::int32_t* filterBlock, std::int32_t* shutter, std::int32_t typeId,
                               std::uint32_t* err, ErrorRecord* rec) {
  return Stand().FluoChanges(filterBlock, shutter, Caller(typeId, err, rec));
}

std::int32_t GetKevFiltercubeName(std::int32_t position, char* buffer, std::int32_t length, std::int32_t typeId,
                                  std::uint32_t* err, ErrorRecord* rec) {
  return Stand().CubeNameOf(position, buffer, length, Caller(typeId, err, rec));
}

std::int32_t SetKevFiltercubeName(std::int32_t position, const char* name, std::int32_t typeId, std::uint32_t* err,
                                  ErrorRecord* rec) {
  return Stand().SetCubeName(position, name, Caller(typeId, err, rec));
}

// The parameters are unnamed because no query is made: the answer is what the stand object already
// holds from its filter-name probe, and the error flag and record keep what the caller had in
// them.
std::int32_t KevAdvOrviaFilterNameHandling(std::int32_t, std::uint32_t*, ErrorRecord*) {
  return Stand().standFilterNames() ? 1 : 0;
}

std::int32_t KevGetOrviaFilterNameAndType(std::int32_t entry, char* buffer, std::int32_t length, std::int32_t* type,
                                          std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().FilterName(entry, buffer, length, type, Caller(typeId, err, rec));
}

std::int32_t KevSetOrviaFilterNameAndType(std::int32_t entry, const char* name, std::int32_t type,
                                          std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().SetFilterName(entry, name, type, Caller(typeId, err, rec));
}

// ---- transmitted-light module

std::int32_t GetKevFieldDiaPos(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().FieldDiaphragm(Caller(typeId, err, rec));
}

std::int32_t SetKevFieldDiaPos(std::int32_t position, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().SetFieldDiaphragm(position, Caller(typeId, err, rec));
}

std::int32_t GetKevApertureDiaPos(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().Aperture(Caller(typeId, err, rec));
}

// Setting can fail although the position is valid: the stand is first asked for a phase ring, and
// with one in the condenser disk the aperture stays where it is.
std::int32_t SetKevApertureDiaPos(std::int32_t position, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().SetAperture(position, Caller(typeId, err, rec));
}

std::int32_t GetKevTopLensPos(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().TopLens(Caller(typeId, err, rec));
}

// Lens 2 is the stand's 0 and lens 1 its 1; another number such as 3 gives -1 with nothing sent.
std::int32_t SetKevTopLensPos(std::int32_t lens, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().SetTopLens(lens, Caller(typeId, err, rec));
}

std::int32_t GetKevTradiChanges(std::int32_t* aperture, std::int32_t* field, std::int32_t* topLens,
                                std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().TransmittedLightChanges(aperture, field, topLens, Caller(typeId, err, rec));
}

std::int32_t GetKevTradiError(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return Stand().ShortError(Caller(typeId, err, rec));
}

// ---- what the stand has no function for

std::int32_t KevFilterListDummy(std::int32_t, char*, std::int32_t*, std::int32_t typeId, std::uint32_t* err,
                                ErrorRecord* rec) {
  return qzolder::NotImplemented(Caller(typeId, err, rec));
}

std::int32_t KevTextDummy(char* buffer, std::int32_t length, std::int32_t typeId, std::uint32_t* err,
                          ErrorRecord* rec) {
  // The buffer is written before the error is reported, because a caller may read the text without
  // looking at the result.
  qzinv::CopyOut("", buffer, length);
  return qzolder::NotImplemented(Caller(typeId, err, rec));
}

// The state array is unnamed and stays as the caller passed it, so only the result and the error
// tell that no state was read.
std::int32_t KevTrdStateDummy(std::int32_t*, std::int32_t, std::int32_t typeId, std::uint32_t* err,
                              ErrorRecord* rec) {
  return qzolder::NotImplemented(Caller(typeId, err, rec));
}

std::int32_t KevTrdMinMaxDummy(std::int32_t, std::int32_t* min, std::int32_t* max, std::int32_t typeId,
                               std::uint32_t* err, ErrorRecord* rec) {
  // Both limits are set although the call fails, so a caller that ignores the error gets the range
  // 0 to 0 and not uninitialized numbers.
  Put(min, 0);
  Put(max, 0);
  return qzolder::NotImplemented(Caller(typeId, err, rec));
}

std::int32_t KevGetCondDiskNameDummy(std::int32_t, char* buffer, std::int32_t length, std::int32_t typeId,
                                     std::uint32_t* err, ErrorRecord* rec) {
  qzinv::CopyOut("", buffer, length);
  return qzolder::NotImplemented(Caller(typeId, err, rec));
}

std::int32_t KevSetCondDiskNameDummy(std::int32_t, const char*, std::int32_t typeId, std::uint32_t* err,
                                     ErrorRecord* rec) {
  return qzolder::NotImplemented(Caller(typeId, err, rec));
}
