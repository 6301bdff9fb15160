// Photo unit tags unit 51 has no command for: error 3/28, nothing sent.
#include "ZOV/devices/qzho/qzho.h"
#include "ZOV/devices/qzho/qzho_server.h"

using qzlink::Caller;

namespace {

// The other dummies hand back the scaffold's integer result; the sensitivity dummy returns a
// double and needs a failure value of its own.
constexpr double kNoSensitivity = -1.0;

std::int32_t NotImplemented(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // The namespace must be spelled out, because this helper bears the same name as the scaffold
  // function it calls.
  return qzolder::NotImplemented(Caller(typeId, err, rec));
}

}  // namespace

std::int32_t QzhoGetDummy(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return NotImplemented(typeId, err, rec);
}

// The value has no name because it is ignored: no range check is made, and every value ends in the
// same error.
std::int32_t QzhoSetDummy(std::int32_t, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return NotImplemented(typeId, err, rec);
}

std::int32_t QzhoTwoValuesDummy(std::int32_t, std::int32_t, std::int32_t typeId, std::uint32_t* err,
                                ErrorRecord* rec) {
  return NotImplemented(typeId, err, rec);
}

// The output pointers are neither read nor written. Null is accepted, and the caller's variables
// keep what they held before.
std::int32_t QzhoTwoOutputsDummy(std::int32_t*, std::int32_t*, std::int32_t typeId, std::uint32_t* err,
                                 ErrorRecord* rec) {
  return NotImplemented(typeId, err, rec);
}

double QzhoSensitivityDummy(std::int32_t, double, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // The integer result is dropped, since the error itself travels through err and rec.
  NotImplemented(typeId, err, rec);
  return kNoSensitivity;
}

// The buffer is not even terminated, so a caller must look at the result before reading it as a
// string.
std::int32_t QzhoBufferDummy(char*, std::int32_t, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return NotImplemented(typeId, err, rec);
}

// The text pointer is never followed, so null does no harm here.
std::int32_t QzhoFilmStoreDummy(std::int32_t, std::int32_t, std::int32_t, const char*, std::int32_t typeId,
                                std::uint32_t* err, ErrorRecord* rec) {
  return NotImplemented(typeId, err, rec);
}

// Numbers and text buffer stay as the caller left them.
std::int32_t QzhoFilmRecallDummy(std::int32_t, std::int32_t*, std::int32_t*, char*, std::int32_t typeId,
                                 std::uint32_t* err, ErrorRecord* rec) {
  return NotImplemented(typeId, err, rec);
}

// The unnamed parameters do nothing in the body but still make up the signature. Adding, dropping
// or reordering one means changing the declaration and the callers with it.
std::int32_t QzhoProgramStoreDummy(const char*, const char*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                   std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                   std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                   std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                   std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                   std::int32_t, std::int32_t, std::int32_t typeId, std::uint32_t* err,
                                   ErrorRecord* rec) {
  return NotImplemented(typeId, err, rec);
}

// As with the film recall, no output is filled, whatever pointers are passed.
std::int32_t QzhoProgramRecallDummy(char*, char*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*,
                                    std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*,
                                    std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*,
                                    std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*,
                                    std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*,
                                    std::int32_t*, std::int32_t*, std::int32_t typeId, std::uint32_t* err,
                                    ErrorRecord* rec) {
  return NotImplemented(typeId, err, rec);
}
