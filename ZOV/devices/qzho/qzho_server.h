// Qzho's state, one set per loaded library (its serial-client module and
// the tube positions it remembers), and the exchanges its exports share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ZOV/older_server_scaffold/older_stand.h"

namespace qzho {

using qzlink::Caller;

inline constexpr char kDeviceTag[] = "QZHO";

struct TubePositions {
  std::int32_t beamSplitter = 0;
  std::int32_t prism1 = 0;
  std::int32_t prism2 = 0;
};

qzclient::SerialClient& Client();
inline qzlink::StandLink& Link() { return Client().link(); }
TubePositions& Positions();

// code + the value in decimal; the exchange's result (1, or -1 with the
// error set).
std::int32_t SendValue(std::string_view code, std::int64_t value, const Caller& caller);
// code + text. A missing text, one with a control character or one too
// long for a command line is error 3/17 with nothing sent. 1 exchanged, 0
// refused, -1 the exchange failed (error set).
std::int32_t SendTextValue(std::string_view code, const char* text, std::string* reply, const Caller& caller);
// Sends code + params and gives the answer data; nullopt with the error set.
std::optional<std::string> Query(std::string_view code, std::string_view params, const Caller& caller);
// The answer data's leading decimal number; -1 when the command failed or
// (error 1/523) the data holds no whole number that fits.
std::int32_t StatusNumber(std::string_view code, const Caller& caller);

// 1 when the caller's error flag is clear, else 0.
inline std::int32_t ResultOfFlag(const Caller& caller) { return caller.Failed() ? 0 : 1; }

}  // namespace qzho
