/*
 * Looks an id up in the language table, then in English; an empty translation still counts as
 * found.
 */
#include "app_common/ui/string_tables.h"

namespace qzui {

std::string BuiltInStringTable::Text(std::int32_t id) const {
  if (auto it = language_.find(id); it != language_.end()) return it->second;
  if (auto it = english_.find(id); it != english_.end()) return it->second;
  return std::string();
}

}  // namespace qzui
