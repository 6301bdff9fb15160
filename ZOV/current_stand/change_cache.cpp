#include "change_cache.h"

namespace qzh2 {

std::optional<std::int32_t> ChangeFlag(CachedItem& item, const std::function<std::optional<std::int32_t>()>& read) {
  if (item.setByProgram) {
    item.setByProgram = false;
    return 2;
  }
  const std::optional<std::int32_t> current = read();
  if (!current) return std::nullopt;
  if (*current == item.value) return 0;
  item.value = *current;
  return 1;
}

}  // namespace qzh2
