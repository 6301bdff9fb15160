// Message tables. A language module is a shared library "qz_ut<CODE>.so"
// beside QZ_UTILS that exports one table under QZ_MESSAGE_TABLE_SYMBOL:
// {number, text} entries ended by an entry whose text is nullptr. Texts use
// "%s" for an insert and "%%" for a percent sign.
#pragma once

#include <cstdint>

struct QzMessageEntry {
  std::int32_t number;
  const char* text;
};

#define QZ_MESSAGE_TABLE_SYMBOL "QzMessageTable"

namespace qzu {

// The English texts built into QZ_UTILS.
extern const QzMessageEntry kEnglishMessages[];

}  // namespace qzu
