// What a language module of the editor exports: a string table ended by an
// entry whose text is nullptr, and the language list's entries ended by
// nullptr. Ids the table lacks keep their English text.
#pragma once

#include <cstdint>

struct CalvestrStringEntry {
  std::int32_t id;
  const char* text;
};

#define CALVESTR_STRING_TABLE_SYMBOL "CalvestrStringTable"
#define CALVESTR_LANGUAGE_LIST_SYMBOL "CalvestrLanguageList"
