/*
 * Builds the version text from left to right: the numbers first, then a single dash before the
 * first of "debug" and "beta".
 */
#include "app_common/version/program_version.h"

namespace qzapp {

std::string FormatVersion(const ProgramVersion& v, bool fourParts) {
  if (!v.present) return std::string();
  std::string text = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.build);
  if (fourParts || v.prerelease) text += "." + std::to_string(v.revision);
  if (v.debug) text += " - debug";
  // "debug" has already brought the dash, so "beta" follows after a comma.
  if (v.debug && v.prerelease) text += ", ";
  if (v.prerelease && !v.debug) text += " - ";
  if (v.prerelease) text += "beta";
  return text;
}

}  // namespace qzapp
