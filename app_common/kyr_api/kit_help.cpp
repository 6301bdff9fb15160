/*
 * Builds a help file's path from the kit root the facade reports, or gives "" without a root.
 */
#include "app_common/kyr_api/kit_help.h"

#include <cstring>

#include "platform/paths.h"

namespace qz {

std::string KitHelpFile(KyrApi& kyr, std::string_view name) {
  char buffer[512] = {};
  kyr.GetOrviaRootDir(buffer, sizeof buffer);
  // The length is bounded by the buffer, even without a terminator.
  std::string root(buffer, strnlen(buffer, sizeof buffer));
  // GetOrviaRootDir gives "0" for no root.
  if (root.empty() || root == "0") return std::string();
  return plat::JoinKitPath(plat::JoinKitPath(root, "mic"), std::string(name));
}

}  // namespace qz
