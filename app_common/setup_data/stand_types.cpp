/*
 * Turns a stand name into a type code by substring search through an ordered table, asking for the
 * firmware only after an OSKA match.
 */
#include "app_common/setup_data/stand_types.h"

namespace qzsetup {

int ClassifyStandName(const std::string& standName, std::span<const StandNamePattern> patterns,
                      const std::function<std::string()>& firmware) {
  for (const StandNamePattern& p : patterns) {
    if (standName.find(p.part) == std::string::npos) continue;
    if (p.code != kStandOska) return p.code;
    const std::string version = firmware();
    // Matches anywhere in the version: "V2.40" counts as newer, "2.31" and an empty version do
    // not.
    for (const char* newer : {"2.4", "2.5", "2.6", "2.7", "3."})
      if (version.find(newer) != std::string::npos) return kStandNewerOska;
    return kStandOska;
  }
  return kStandNone;
}

}  // namespace qzsetup
