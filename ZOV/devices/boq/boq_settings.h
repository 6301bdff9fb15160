// Boq's settings file "mic\boq.i&i" under the kit root, section
// InputOutputOperData, and the kit paths Boq builds from the root (any
// length; a separator is put between root and name unless the root ends
// in one).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace boq {

inline constexpr char kSettingsFile[] = "mic\\boq.i&i";
inline constexpr char kLogDirectory[] = "LOG";

struct BoqSettings {
  std::int32_t baud = 9600;     // ServerIniBaudRate
  std::int32_t timeoutMs = 500;  // Timeout
  bool logTraffic = false;      // LogDataTraffic non-zero
};

// The kit root as GetOrviaRootDir gives it; nullopt when none is set.
std::optional<std::string> KitRoot();
// root, a backslash unless it ends in one, and the relative kit path.
std::string UnderRoot(std::string_view root, std::string_view relative);
// The settings of the file at that kit path (defaults for what it lacks).
BoqSettings ReadSettings(const std::string& kitPath);

}  // namespace boq
