// The hardware mode of a component: the mode its open stored, read from
// the first field of any family's live component record.
#include "logical_microscope/kyr_internal.h"
#include "logical_microscope/qz_kyr.h"

namespace {

// Each export passes its handle and its own family's type id to one shared reader, which checks
// that the handle is live and returns the mode stored in its record. The id only labels errors and
// is not matched against the handle: LmpGetHardwareMode given a live stage handle returns the
// stage's mode.
std::int32_t StoredMode(void* component, std::int32_t typeId, std::uint32_t* err) {
  kyr::ClearFlag(err);
  // Any family's component will do; anything else is error 17.
  if (!kyr::IsLiveComponentHandle(component)) {
    kyr::Fail(err, typeId, kyr::kErrBadParameter);
    // A stored mode is not range-checked here, so the error flag, not this value, marks a failure.
    return -1;
  }
  // A cast from void* adjusts no address, so ComponentBase must sit at the very start of every
  // family's record.
  return static_cast<kyr::ComponentBase*>(component)->mode;
}

}  // namespace

QZ_EXPORT std::int32_t QZAPI ZdrGetHardwareMode(void* c, std::uint32_t* err) { return StoredMode(c, kyr::kTypeFocus, err); }
QZ_EXPORT std::int32_t QZAPI LenGetHardwareMode(void* c, std::uint32_t* err) { return StoredMode(c, kyr::kTypeLens, err); }
QZ_EXPORT std::int32_t QZAPI LmpGetHardwareMode(void* c, std::uint32_t* err) { return StoredMode(c, kyr::kTypeLamp, err); }
QZ_EXPORT std::int32_t QZAPI StgGetHardwareMode(void* c, std::uint32_t* err) { return StoredMode(c, kyr::kTypeStage, err); }
QZ_EXPORT std::int32_t QZAPI TopGetHardwareMode(void* c, std::uint32_t* err) { return StoredMode(c, kyr::kTypeTubeoptic, err); }
QZ_EXPORT std::int32_t QZAPI TubGetHardwareMode(void* c, std::uint32_t* err) { return StoredMode(c, kyr::kTypeTube, err); }
QZ_EXPORT std::int32_t QZAPI TurGetHardwareMode(void* c, std::uint32_t* err) { return StoredMode(c, kyr::kTypeTurret, err); }
QZ_EXPORT std::int32_t QZAPI FloGetHardwareMode(void* c, std::uint32_t* err) { return StoredMode(c, kyr::kTypeFluomod, err); }
QZ_EXPORT std::int32_t QZAPI TrdGetHardwareMode(void* c, std::uint32_t* err) { return StoredMode(c, kyr::kTypeTrdiamod, err); }
QZ_EXPORT std::int32_t QZAPI PhoGetHardwareMode(void* c, std::uint32_t* err) { return StoredMode(c, kyr::kTypePhoto, err); }
// With a null err, -1 and the process error record are the only signs of failure.
QZ_EXPORT std::int32_t QZAPI IctGetHardwareMode(void* c, std::uint32_t* err) { return StoredMode(c, kyr::kTypeICTurret, err); }
