// Conventions shared by every library of the kit: export macros, the
// 32-bit integer types of the stand-in platform and the 64-bit value pair.
// The macros are C as well as C++ (the chief headers include this file);
// the rest is C++ only.
#pragma once

#include <stdint.h>
#ifdef __cplusplus
#include <cstdint>
#endif

// Exports of the utility and logical-microscope libraries use the "standard"
// calling convention on the original platform; here every convention is the
// C one, so the macros are empty and only document intent.
#define QZAPI
#define QZCDECL

#ifdef __cplusplus
#define QZ_EXTERN_C extern "C"
#else
#define QZ_EXTERN_C extern
#endif
#define QZ_EXPORT QZ_EXTERN_C __attribute__((visibility("default")))

#ifdef __cplusplus
namespace qz {

// A Win32 "long" and "int" are 32 bits; pointers stay pointers.
using i32 = std::int32_t;
using u32 = std::uint32_t;
using i16 = std::int16_t;
using u16 = std::uint16_t;

// Two 32-bit values in one 64-bit integer: first value in the low half,
// second in the high half, composed through unsigned 32-bit casts.
constexpr std::int64_t MakeValuePair(std::int32_t first, std::int32_t second) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(second)) << 32) |
                                   static_cast<std::uint32_t>(first));
}
constexpr std::int32_t ValuePairFirst(std::int64_t pair) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(pair)));
}
constexpr std::int32_t ValuePairSecond(std::int64_t pair) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(pair) >> 32));
}

}  // namespace qz
#endif
