// Saturating conversions to int32 shared by the component families.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace kyr {

// A 64-bit integer clamped to the int32 range.
inline std::int32_t SaturateToInt32(std::int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

// A double as int32: truncated toward zero, clamped to the int32 range,
// 0 for NaN.
inline std::int32_t TruncToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (value <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

// Rounded half away from zero, clamped, 0 for NaN.
inline std::int32_t RoundToInt32(double value) {
  if (std::isnan(value)) return 0;
  return TruncToInt32(std::round(value));
}

// atol of a 32-bit platform: a decimal integer after leading white space,
// saturated instead of overflowing. end (may be nullptr) receives the first
// character after it (text itself when there is no number).
inline std::int32_t ParseInt32(const char* text, const char** end = nullptr) {
  char* stop = nullptr;
  const long long value = std::strtoll(text, &stop, 10);
  if (end != nullptr) *end = stop;
  return SaturateToInt32(value);
}

}  // namespace kyr
