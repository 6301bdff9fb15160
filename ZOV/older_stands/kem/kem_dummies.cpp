// What the simplest older stand does not have: error 3/28, nothing sent.
#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/older_stands/kem/kem.h"
#include "ZOV/older_stands/kem/kem_server.h"

using qzlink::Caller;

namespace {

// GetKemThreshold returns this next to the error, where the other functions here pass on what
// NotImplemented returns.
constexpr std::int32_t kNoThreshold = -2;

}  // namespace

// The value to set is ignored; typeId, err and rec alone reach the error. SetKemThreshold below is
// an alias of this function, so the two signatures have to stay the same.
std::int32_t KemSetDummy(std::int32_t, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzolder::NotImplemented(Caller(typeId, err, rec));
}

// One function under both names.
extern "C" QZ_SERVER_EXPORT std::int32_t SetKemThreshold(std::int32_t, std::int32_t, std::uint32_t*, ErrorRecord*)
    __attribute__((alias("KemSetDummy")));

std::int32_t KemGetDummy(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzolder::NotImplemented(Caller(typeId, err, rec));
}

std::int32_t GetKemThreshold(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // Called for the error it records; its own result is dropped in favour of -2.
  qzolder::NotImplemented(Caller(typeId, err, rec));
  return kNoThreshold;
}

std::int32_t GetKemSetupChanges(std::int32_t* changed, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // Cleared before the error is reported, so a program that looks at the flag alone sees no
  // change.
  kem::Put(changed, 0);
  return qzolder::NotImplemented(Caller(typeId, err, rec));
}

// The nine out pointers are not written: the caller's variables keep the values they had.
std::int32_t GetKemObjectiveSettings(std::int32_t, std::int32_t, std::int32_t*, std::int32_t*, std::int32_t*,
                                     std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*,
                                     std::int32_t*, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzolder::NotImplemented(Caller(typeId, err, rec));
}

std::int32_t SetKemObjectiveSettings(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                     std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                     std::int32_t, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzolder::NotImplemented(Caller(typeId, err, rec));
}
