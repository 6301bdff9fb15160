/*
 * Finds the kit's root directory, joins kit paths onto it and reads the settings stored at such a
 * path. A root that cannot be obtained whole gives no root rather than a shortened one, so a
 * caller never builds a path from a cut name. A settings key that the file lacks keeps its
 * default.
 */
#include "ZOV/devices/boq/boq_settings.h"

#include <vector>

#include "UTILS/QZ_UTILS/qz_utils.h"
#include "platform/ini.h"

namespace boq {

namespace {

constexpr char kSection[] = "InputOutputOperData";
constexpr std::int32_t kFirstRootRoom = 512;
constexpr std::int32_t kLargestRootRoom = 1 << 20;

bool Unset(const std::string& root) { return root.empty() || root == "0" || TestNoneString(root.c_str()) != 0; }

}  // namespace

std::optional<std::string> KitRoot() {
  // A root that does not fit the buffer is cut or not given at all: asked
  // again with more room.
  for (std::int32_t room = kFirstRootRoom; room <= kLargestRootRoom; room *= 2) {
    std::vector<char> buffer(static_cast<std::size_t>(room), '\0');
    GetOrviaRootDir(buffer.data(), room);
    const std::string root = buffer.data();
    // One place beyond the terminator must stay free: with room 512 a root of 510 characters is
    // taken, while one of 511 is asked for again with 1024.
    if (!Unset(root) && root.size() + 1 < static_cast<std::size_t>(room)) return root;
  }
  return std::nullopt;
}

std::string UnderRoot(std::string_view root, std::string_view relative) {
  std::string path(root);
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  return path.append(relative);
}

BoqSettings ReadSettings(const std::string& kitPath) {
  BoqSettings settings;
  settings.baud = plat::GetPrivateProfileInt(kSection, "ServerIniBaudRate", settings.baud, kitPath.c_str());
  settings.timeoutMs = plat::GetPrivateProfileInt(kSection, "Timeout", settings.timeoutMs, kitPath.c_str());
  settings.logTraffic = plat::GetPrivateProfileInt(kSection, "LogDataTraffic", 0, kitPath.c_str()) != 0;
  return settings;
}

}  // namespace boq
