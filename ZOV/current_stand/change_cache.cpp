/*
 * Tells a poller whether an item changed since the last poll, reading the stand only when the
 * program did not set it itself.
 */
#include "ZOV/current_stand/change_cache.h"

namespace qzh2 {

std::optional<std::int32_t> ChangeFlag(CachedItem& item, const std::function<std::optional<std::int32_t>()>& read) {
  if (item.setByProgram) {
    // The cached value stays as it is, and the next call compares against it.
    item.setByProgram = false;
    return 2;
  }
  const std::optional<std::int32_t> current = read();
  if (!current) return std::nullopt;
  if (*current == item.value) return 0;
  item.value = *current;
  return 1;
}

bool PollChange(CachedItem& item, const std::function<std::optional<std::int32_t>()>& read, std::int32_t* flag) {
  const std::optional<std::int32_t> change = ChangeFlag(item, read);
  if (change && flag != nullptr) *flag = *change;
  return change.has_value();
}

}  // namespace qzh2
