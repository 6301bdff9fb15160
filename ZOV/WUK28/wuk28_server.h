// Wuk28's state, one set per loaded library: its serial-client module and
// the version text field.
#pragma once

#include <array>
#include <cstdint>

#include "ZOV/WUK28/wuk28.h"
#include "ZOV/older_server_scaffold/older_stand.h"

namespace wuk28 {

inline constexpr char kDeviceTag[] = "WUK28";

qzclient::SerialClient& Client();
inline qzlink::StandLink& Link() { return Client().link(); }
std::array<char, kWuk28VersionBytes>& VersionField();

}  // namespace wuk28
